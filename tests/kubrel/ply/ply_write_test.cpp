/*
 * Checks the bytes that the PLY writer produces for scalars, lists and strings, and copies unknown
 * elements from a reader to a writer. Writing follows a fixed order: begin_writing_ply with the
 * element names, the descriptions of elements and properties, ply_header_complete,
 * put_element_setup_ply to choose an element, then one write_element_ply per instance. The output
 * goes to a temporary stream and is compared as a whole, so header text, byte order and spacing
 * all count.
 */
#include "ply/ply_trallo.h"

#include "ply_test_streams.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct Point {
    float x;
    float y;
};

const PlyPropertyDesc kPointDescs[] = {
    {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(Point, x), PLY_SCALAR, 0, 0, 0},
    {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(Point, y), PLY_SCALAR, 0, 0, 0},
};

// Writes two points (1, 2) and (-0.123456789, 3) in the given file type.
std::string write_points(int file_type)
{
    FILE* stream = std::tmpfile();
    const char* names[] = {"vertex"};
    PlyHandle* handle = begin_writing_ply(stream, 1, names, file_type);
    describe_element_ply(handle, "vertex", 2);
    // Two ways to add a property: this call uses the element just described, while the next one
    // names its element.
    describe_current_property_ply(handle, &kPointDescs[0]);
    ply_describe_property(handle, "vertex", &kPointDescs[1]);
    ply_header_complete(handle);
    put_element_setup_ply(handle, "vertex");
    Point points[] = {{1.0f, 2.0f}, {-0.123456789f, 3.0f}};
    write_element_ply(handle, &points[0]);
    write_element_ply(handle, &points[1]);
    return bytes_of(stream);
}

// Type names are written in their new form, so a float appears as float32.
const std::string kPointHeader =
    "element vertex 2\nproperty float32 x\nproperty float32 y\nend_header\n";

TEST(PlyWrite, BinaryHeaderAndItemsInBothByteOrders)
{
    // 1.0f is 0x3f800000, written here as 00 00 80 3f and below as 3f 80 00 00. The lengths are
    // given because the data contains zero bytes.
    EXPECT_EQ(write_points(PLY_BINARY_LE),
              "ply\nformat binary_little_endian 1.0\n" + kPointHeader +
                  std::string("\x00\x00\x80\x3f\x00\x00\x00\x40", 8) +
                  std::string("\xea\xd6\xfc\xbd\x00\x00\x40\x40", 8));
    EXPECT_EQ(write_points(PLY_BINARY_BE),
              "ply\nformat binary_big_endian 1.0\n" + kPointHeader +
                  std::string("\x3f\x80\x00\x00\x40\x00\x00\x00", 8) +
                  std::string("\xbd\xfc\xd6\xea\x40\x40\x00\x00", 8));
}

TEST(PlyWrite, AsciiWithSixSignificantDigitsAndOldTypeNames)
{
    // The switch takes no handle and applies to the whole library, so it has to be set back to 0;
    // otherwise the headers expected by the other tests would no longer match.
    use_old_type_names_ply(1);
    std::string old_names = write_points(PLY_ASCII);
    use_old_type_names_ply(0);
    EXPECT_EQ(old_names,
              "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
              "end_header\n1 2 \n-0.123457 3 \n");
}

struct Labelled {
    uint8_t count;
    int32_t* indices;
    const char* label;
};

const PlyPropertyDesc kLabelledDescs[] = {
    {"vertex_indices", PLY_INT32, PLY_INT32, offsetof(Labelled, indices), PLY_LIST, PLY_UINT8,
     PLY_UINT8, offsetof(Labelled, count)},
    {"label", PLY_INT8, PLY_INT8, offsetof(Labelled, label), PLY_STRING, 0, 0, 0},
};

std::string write_labelled(int file_type)
{
    FILE* stream = std::tmpfile();
    const char* names[] = {"face"};
    PlyHandle* handle = begin_writing_ply(stream, 1, names, file_type);
    store_comment_ply(handle, "by hand");
    store_obj_info_ply(handle, "tex.jpg");
    // Does in one call what write_points does in three: it sets the instance count, 1, and
    // describes both properties.
    element_layout_ply(handle, "face", 1, 2, kLabelledDescs);
    ply_header_complete(handle);
    put_element_setup_ply(handle, "face");
    int32_t indices[] = {0, 1, 2};
    Labelled face{3, indices, "ab"};
    write_element_ply(handle, &face);
    return bytes_of(stream);
}

TEST(PlyWrite, ListsStringsCommentsAndObjInfo)
{
    const std::string header =
        "comment by hand\nobj_info tex.jpg\nelement face 1\n"
        "property list uint8 int32 vertex_indices\nproperty string label\nend_header\n";
    EXPECT_EQ(write_labelled(PLY_ASCII), "ply\nformat ascii 1.0\n" + header + "3 0 1 2 \"ab\"\n");
    // 20 bytes: 1 for the count, 12 for the three items, 4 for the string length and 3 for the
    // string. The length is 3 for "ab" because the terminating zero is counted and written.
    EXPECT_EQ(write_labelled(PLY_BINARY_LE),
              "ply\nformat binary_little_endian 1.0\n" + header +
                  std::string("\x03\0\0\0\0\x01\0\0\0\x02\0\0\0\x03\0\0\0ab\0", 20));
}

TEST(PlyWrite, JoinArguments)
{
    const char* args[] = {"a", "b", "c"};
    EXPECT_STREQ(join_arguments_ply(3, args), "a b c");
    // No arguments give an empty string, not null.
    EXPECT_STREQ(join_arguments_ply(0, args), "");
}

TEST(PlyWriteDeathTest, BadDescriptionsStop)
{
    const char* names[] = {"vertex"};
    // The bad file type 7 is taken without complaint here and noticed only when the header is
    // written. Each stop below happens in a child process, so the handle can be used again.
    PlyHandle* handle = begin_writing_ply(std::tmpfile(), 1, names, 7);
    EXPECT_EXIT(ply_header_complete(handle), ::testing::ExitedWithCode(1),
                "ply_header_complete: bad file type = 7");
    EXPECT_EXIT(put_element_setup_ply(handle, "face"), ::testing::ExitedWithCode(1),
                "put_element_setup_ply: can't find element 'face'");
    EXPECT_EXIT(describe_element_ply(handle, "face", 1), ::testing::ExitedWithCode(1),
                "describe_element_ply: can't find element 'face'");
    EXPECT_EXIT(write_scalar_type(stdout, 9), ::testing::ExitedWithCode(1),
                "write_scalar_type: bad data code = 9");
    testing::internal::CaptureStderr();
    // Unlike describe_element_ply, this call only warns about an unknown element and returns, so
    // it can run in the test process itself.
    ply_describe_property(handle, "face", &kPointDescs[0]);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ply_describe_property: can't find element 'face'\n");
}

TEST(PlyKept, ElementsCopyUnchangedFromOneFileToAnother)
{
    const std::string body =
        "element edge 2\nproperty int a\nproperty list uchar short b\nproperty string c\n"
        "end_header\n";
    // The first instance takes 16 bytes: 5, a list of 1 and -2, and "hi" with length 3. The second
    // takes 10: -1, an empty list and an empty string of length 1. String lengths have their low
    // byte first even in this big-endian file.
    std::string input = "ply\nformat binary_big_endian 1.0\n" + body +
                        std::string("\x00\x00\x00\x05\x02\x00\x01\xff\xfe\x03\x00\x00\x00hi\0",
                                    16) +
                        std::string("\xff\xff\xff\xff\x00\x01\x00\x00\x00\0", 10);
    int count;
    PlyHandle* in = read_header_ply(stream_with(input), &count, nullptr);
    int instances;
    element_by_index_ply(in, 0, &instances);
    // Reads all instances of the selected element into memory, so that they can be written without
    // a struct that describes them.
    PlyKeptElements* kept = keep_other_element_ply(in);
    ASSERT_EQ(kept->count, 1);
    EXPECT_EQ(kept->entries[0].instance_count, 2);

    FILE* stream = std::tmpfile();
    const char* names[] = {"edge"};
    PlyHandle* out = begin_writing_ply(stream, 1, names, PLY_BINARY_BE);
    // Also ties the kept elements to the output handle: write_kept_elements_ply gets no list of
    // its own, so this call has to come first.
    describe_kept_elements_ply(out, kept);
    ply_header_complete(out);
    write_kept_elements_ply(out);
    // The header changes, as old type names come out as new ones, but the data must be the same:
    // the last 16 + 10 = 26 bytes of the input.
    EXPECT_EQ(bytes_of(stream),
              "ply\nformat binary_big_endian 1.0\n"
              "element edge 2\nproperty int32 a\nproperty list uint8 int16 b\n"
              "property string c\nend_header\n" +
                  input.substr(input.size() - 26));
}

}  // namespace
