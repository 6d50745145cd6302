/*
 * Checks reading of PLY files, from the header and the line splitter up to whole elements. A test
 * puts a complete file into a temporary stream, lets header_of parse the header, selects an
 * element with element_by_index_ply, requests the properties it wants together with their offsets
 * in a struct, and then has ply_get_element fill one struct per call. The descriptors, which pair
 * a type in the file with a type in memory, tie these steps together. Bad headers come back as a
 * null handle, whereas bad instance data ends the program, so those cases run as exit tests.
 */
#include "ply/ply_trallo.h"

#include "ply_test_streams.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Gives null for a refused header. Otherwise the handle keeps the stream, which now stands at the
// first byte after the header, so a test can go on to ply_get_element. The element count is
// dropped; tests that need it read handle->element_count.
PlyHandle* header_of(const std::string& text)
{
    int count;
    return read_header_ply(stream_with(text), &count, nullptr);
}

struct HeaderCase {
    const char* name;
    const char* text;
    bool readable;
    // Compared only when readable is true; the refused rows just put 0 here.
    int file_type;
};

// Tabs, CR LF line ends and blank lines inside the header are accepted. Keywords are matched with
// their case, the format line must have exactly three words, and the first line must be "ply", so
// even an empty line before it leads to refusal.
const HeaderCase kHeaderCases[] = {
    {"Ascii", "ply\nformat ascii 1.0\nend_header\n", true, PLY_ASCII},
    {"BigEndian", "ply\nformat binary_big_endian 1.0\nend_header\n", true, PLY_BINARY_BE},
    {"LittleEndian", "ply\nformat binary_little_endian 1.0\nend_header\n", true, PLY_BINARY_LE},
    {"CrLfAndTabs", "ply\r\nformat\tascii 1.0\r\n\r\nend_header\r\n", true, PLY_ASCII},
    {"FourthWordInFormat", "ply\nformat ascii 1.0 extra\nend_header\n", false, 0},
    {"FormatNameInCapitals", "ply\nformat ASCII 1.0\nend_header\n", false, 0},
    {"NotPly", "off\nformat ascii 1.0\nend_header\n", false, 0},
    {"EmptyFirstLine", "\nply\nformat ascii 1.0\nend_header\n", false, 0},
    {"EmptyFile", "", false, 0},
    {"ElementLineTooShort", "ply\nformat ascii 1.0\nelement vertex\nend_header\n", false, 0},
    {"NegativeElementCount", "ply\nformat ascii 1.0\nelement vertex -4\nend_header\n", false, 0},
    {"PropertyBeforeElement", "ply\nformat ascii 1.0\nproperty float x\nend_header\n", false, 0},
    {"ListPropertyTooShort",
     "ply\nformat ascii 1.0\nelement face 1\nproperty list uchar int\nend_header\n", false, 0},
};

// GoogleTest finds this overload through the argument's type and uses it to show a parameter by
// name; without it a failure would print the raw bytes of the struct.
void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, ReadsOrRefuses)
{
    const HeaderCase& c = GetParam();
    PlyHandle* handle = header_of(c.text);
    // A fatal check, so the test ends here on a mismatch. The null test below is still needed,
    // since a null handle is the expected result for the refused rows.
    ASSERT_EQ(handle != nullptr, c.readable);
    if (handle != nullptr) {
        EXPECT_EQ(handle->file_type, c.file_type);
        EXPECT_FLOAT_EQ(handle->version, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Ply, HeaderTest, ::testing::ValuesIn(kHeaderCases), CaseName());

TEST(PlyHeader, ElementsPropertiesCommentsAndObjInfo)
{
    // The header mixes old and new type names and puts several spaces or a tab after comment and
    // obj_info, to show that the white space before the text is not kept.
    PlyHandle* handle = header_of(
        "ply\nformat ascii 1.0\n"
        "comment   made by hand\n"
        "obj_info\ttexture.jpg\n"
        "element vertex 8\nproperty float32 x\nproperty uchar red\nproperty uint8 green\n"
        "element face 6\nproperty list uchar int vertex_indices\nproperty string label\n"
        "end_header\n");
    ASSERT_NE(handle, nullptr);
    // Fatal, because the indexing further down would run past the arrays if fewer elements had
    // been read.
    ASSERT_EQ(handle->element_count, 2);
    int count;
    EXPECT_STREQ(comments_of_ply(handle, &count)[0], "made by hand");
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(obj_infos_of_ply(handle, &count)[0], "texture.jpg");

    int instances;
    EXPECT_STREQ(element_by_index_ply(handle, 0, &instances), "vertex");
    EXPECT_EQ(instances, 8);
    int property_count;
    PlyPropertyDesc** vertex = copy_element_description_ply(handle, "vertex", &instances,
                                                            &property_count);
    ASSERT_EQ(property_count, 3);
    EXPECT_EQ(vertex[0]->external_type, PLY_FLOAT32);
    // The old and the new name of a type are one type.
    EXPECT_EQ(vertex[1]->external_type, PLY_UINT8);
    EXPECT_EQ(vertex[2]->external_type, PLY_UINT8);

    PlyPropertyDesc** face = copy_element_description_ply(handle, "face", &instances,
                                                          &property_count);
    ASSERT_EQ(property_count, 2);
    EXPECT_EQ(face[0]->kind, PLY_LIST);
    EXPECT_EQ(face[0]->count_external_type, PLY_UINT8);
    EXPECT_EQ(face[0]->external_type, PLY_INT32);
    EXPECT_EQ(face[1]->kind, PLY_STRING);
    // Unknown names and indices past the end both give null; with two elements the valid indices
    // are 0 and 1.
    EXPECT_EQ(copy_element_description_ply(handle, "edge", &instances, &property_count), nullptr);
    EXPECT_EQ(element_by_index_ply(handle, 2, &instances), nullptr);
}

TEST(PlyHeader, EndOfFileInsideHeaderKeepsWhatWasRead)
{
    // Without end_header the end of the file closes the header. This differs from a wholly empty
    // file, which is refused.
    PlyHandle* handle = header_of("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n");
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(handle->element_count, 1);
    EXPECT_EQ(handle->elements[0]->property_count, 1);
}

TEST(PlySplitter, QuotedWordsLongLinesAndMissingLineEnd)
{
    std::string many_words;
    for (int i = 0; i < 3003; i++)
        many_words += std::to_string(i) + " ";
    // Five lines in one stream read in order: quoted words, one word of 50000 characters, 3003
    // words, and a last one that lacks a line end.
    FILE* stream = stream_with("3 \"a b\" 7\n" + std::string(50000, 'x') + "\n" + many_words +
                               "\nlast");
    int count;
    char* copy;
    // Quotes group words and are removed from the word itself, but the copy of the line keeps
    // them.
    char** words = read_line_words_ply(stream, &count, &copy);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(words[0], "3");
    EXPECT_STREQ(words[1], "a b");
    EXPECT_STREQ(words[2], "7");
    EXPECT_STREQ(copy, "3 \"a b\" 7");
    // The caller releases the word array, and does so before the variable is reused for the next
    // line.
    std::free(words);

    // A line of any length is one line, and so is its copy.
    words = read_line_words_ply(stream, &count, &copy);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::strlen(words[0]), 50000u);
    EXPECT_EQ(std::strlen(copy), 50000u);
    std::free(words);
    words = read_line_words_ply(stream, &count, &copy);
    // The space after the last number doesn't produce an empty extra word.
    ASSERT_EQ(count, 3003);
    EXPECT_STREQ(words[3002], "3002");
    std::free(words);

    words = read_line_words_ply(stream, &count, &copy);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(words[0], "last");
    std::free(words);
    // At the end of the file the result is null and count is reset to 0, so it doesn't keep the 1
    // from the line before.
    EXPECT_EQ(read_line_words_ply(stream, &count, &copy), nullptr);
    EXPECT_EQ(count, 0);
}

struct Sample {
    int16_t value;
};

// The fields are name, type in the file, type in memory, offset in the struct and kind; the last
// three describe the count of a list and stay 0 for a scalar.
const PlyPropertyDesc kValueDesc = {"v", PLY_INT16, PLY_INT16, offsetof(Sample, value), PLY_SCALAR,
                                    0, 0, 0};

// Reads the same two data bytes, 01 02, under the given format name and returns them as one int16,
// so that only the header decides the result.
int16_t read_int16(const char* format)
{
    std::string file = std::string("ply\nformat ") + format +
                       " 1.0\nelement s 1\nproperty int16 v\nend_header\n\x01\x02";
    PlyHandle* handle = header_of(file);
    int instances;
    // Has to come before the request: request_property_ply gets no element name and works on the
    // element selected here.
    element_by_index_ply(handle, 0, &instances);
    request_property_ply(handle, &kValueDesc);
    Sample sample{};
    ply_get_element(handle, &sample);
    return sample.value;
}

TEST(PlyItems, BinaryByteOrderFollowsTheHeader)
{
    // The bytes 01 02 are 0x0102 = 258 with the high byte first and 0x0201 = 513 with the low byte
    // first.
    EXPECT_EQ(read_int16("binary_big_endian"), 258);
    EXPECT_EQ(read_int16("binary_little_endian"), 513);
}

struct Converted {
    int32_t as_int;
    uint8_t as_uchar;
    double unused;
};

TEST(PlyItems, AsciiFloatStoredAsIntegersAndExtraWordsIgnored)
{
    PlyHandle* handle = header_of(
        "ply\nformat ascii 1.0\nelement e 1\nproperty float a\nproperty float b\n"
        "end_header\n-2.5 -2.5 99 100\n");
    int instances;
    element_by_index_ply(handle, 0, &instances);
    const PlyPropertyDesc descs[] = {
        {"a", PLY_FLOAT32, PLY_INT32, offsetof(Converted, as_int), PLY_SCALAR, 0, 0, 0},
        {"b", PLY_FLOAT32, PLY_UINT8, offsetof(Converted, as_uchar), PLY_SCALAR, 0, 0, 0},
    };
    // Takes the element by name and registers both descriptors at once, each with its own memory
    // type for a float in the file.
    request_element_properties_ply(handle, "e", 2, descs);
    Converted record{};
    ply_get_element(handle, &record);
    // Conversion to an integer cuts off the fraction, so -2.5 gives -2 and not -3.
    EXPECT_EQ(record.as_int, -2);
    EXPECT_EQ(record.as_uchar, 0xFE);  // low byte of 4294967294
}

TEST(PlyItems, ConversionTriples)
{
    int i;
    unsigned u;
    double d;
    // One word is delivered in three forms at once, and the caller picks the one that suits its
    // target type. The unsigned form of -1.7 is the int -1 taken modulo 2^32.
    get_ascii_item("-1.7", PLY_FLOAT32, &i, &u, &d);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(u, 4294967295u);
    get_ascii_item("4294967295", PLY_UINT32, &i, &u, &d);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(d, 4294967295.0);
    // Far beyond every integer range: defined, not undefined.
    get_ascii_item("1e300", PLY_FLOAT64, &i, &u, &d);
    unsigned char bytes[4];
    // A float target takes its value from the double argument. 1e300 is above the largest float,
    // about 3.4e38, so infinity is stored.
    store_item(bytes, PLY_FLOAT32, 0, 0, 1e300);
    EXPECT_TRUE(std::isinf(get_item_value(bytes, PLY_FLOAT32)));
}

TEST(PlyItems, MissingPropertyRequestWarnsAndChangesNothing)
{
    PlyHandle* handle = header_of("ply\nformat ascii 1.0\nelement e 1\nproperty float a\n"
                                  "end_header\n1\n");
    int instances;
    element_by_index_ply(handle, 0, &instances);
    const PlyPropertyDesc desc = {"zz", PLY_FLOAT32, PLY_FLOAT32, 0, PLY_SCALAR, 0, 0, 0};
    // Both failed requests only write a warning and return, so one capture can collect the two
    // messages in order.
    testing::internal::CaptureStderr();
    request_property_ply(handle, &desc);
    request_element_property_ply(handle, "nothing", &desc);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning:  Can't find property 'zz' in element 'e'\n"
              "request_element_property_ply: can't find element 'nothing'\n");
    EXPECT_EQ(handle->elements[0]->store_flags[0], 0);
}

// The reader sets indices and label to memory of its own; the struct only holds the pointers.
struct Face {
    uint8_t count;
    int32_t* indices;
    char* label;
};

// A list needs two places in the struct: the pointer to its items and, through the last three
// fields, the count with its own types and offset. A string needs only the pointer.
const PlyPropertyDesc kFaceDescs[] = {
    {"vertex_indices", PLY_INT32, PLY_INT32, offsetof(Face, indices), PLY_LIST, PLY_UINT8,
     PLY_UINT8, offsetof(Face, count)},
    {"label", PLY_INT8, PLY_INT8, offsetof(Face, label), PLY_STRING, 0, 0, 0},
};

TEST(PlyElements, ListsAndStringsInAsciiAndBinary)
{
    PlyHandle* ascii = header_of(
        "ply\nformat ascii 1.0\nelement face 2\nproperty list uchar int vertex_indices\n"
        "property string label\nend_header\n3 0 1 2 \"a b\"\n0 \"\"\n");
    int instances;
    element_by_index_ply(ascii, 0, &instances);
    request_element_properties_ply(ascii, "face", 2, kFaceDescs);
    Face face{};
    ply_get_element(ascii, &face);
    ASSERT_EQ(face.count, 3);
    EXPECT_EQ(face.indices[2], 2);
    EXPECT_STREQ(face.label, "a b");
    // The same struct is filled again, so the second instance has to overwrite what the first one
    // left. An empty list gives a null pointer, but an empty string gives a pointer to "".
    ply_get_element(ascii, &face);
    EXPECT_EQ(face.count, 0);
    EXPECT_EQ(face.indices, nullptr);
    EXPECT_STREQ(face.label, "");

    // The string length is little-endian even in a big-endian file; a string
    // without its terminating zero still comes out terminated.
    std::string binary =
        "ply\nformat binary_big_endian 1.0\nelement face 1\n"
        "property list uchar int vertex_indices\nproperty string label\nend_header\n";
    // Count 2, then 00000007 = 7 and 00000100 = 256 with the high byte first. The explicit length
    // is needed because the data contains zero bytes, at which a plain literal would end.
    binary += std::string("\x02\x00\x00\x00\x07\x00\x00\x01\x00", 9);
    // Length 2 in four bytes, low byte first, followed by just the two letters.
    binary += std::string("\x02\x00\x00\x00xy", 6);
    PlyHandle* handle = header_of(binary);
    element_by_index_ply(handle, 0, &instances);
    request_element_properties_ply(handle, "face", 2, kFaceDescs);
    ply_get_element(handle, &face);
    ASSERT_EQ(face.count, 2);
    EXPECT_EQ(face.indices[0], 7);
    EXPECT_EQ(face.indices[1], 256);
    EXPECT_STREQ(face.label, "xy");
}

TEST(PlyElements, OtherPropertiesBlockPacksLargestFirst)
{
    PlyHandle* handle = header_of(
        "ply\nformat ascii 1.0\nelement e 1\nproperty double a\nproperty int b\n"
        "property uchar c\nproperty list uchar int d\nend_header\n1.5 -7 9 2 10 11\n");
    int instances;
    element_by_index_ply(handle, 0, &instances);
    // The last argument is the offset, within the record passed to ply_get_element, of the pointer
    // to the block; PlyOtherRecord has that pointer at its start.
    PlyOtherProps* other = ply_get_other_properties(handle, "e", 0);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->property_count, 4);
    // 8-byte pass: a and the list pointer; 4: b; 1: c and the list count.
    EXPECT_EQ(other->properties[0]->offset, 0);
    EXPECT_EQ(other->properties[3]->offset, 8);
    EXPECT_EQ(other->properties[1]->offset, 16);
    EXPECT_EQ(other->properties[2]->offset, 20);
    EXPECT_EQ(other->properties[3]->count_offset, 21);
    EXPECT_EQ(other->size, 22);

    PlyOtherRecord record{};
    ply_get_element(handle, &record);
    const char* block = static_cast<const char*>(record.other_props);
    EXPECT_EQ(get_item_value(block + 0, PLY_FLOAT64), 1.5);
    EXPECT_EQ(get_item_value(block + 16, PLY_INT32), -7);
    EXPECT_EQ(get_item_value(block + 21, PLY_UINT8), 2);
    int32_t* items;
    // The block is untyped memory, so the list pointer is copied out of its 8 bytes rather than
    // read through a cast.
    std::memcpy(&items, block + 8, sizeof items);
    EXPECT_EQ(items[1], 11);

    EXPECT_EQ(ply_get_other_properties(handle, "nothing", 0), nullptr);
}

// Hostile instances stop the program with 1 and a message; none of them may
// read or write out of bounds (the sanitizer build checks that).
struct StopCase {
    const char* name;
    std::string body;  // after the header below
    const char* format;
    // Matched as a regular expression against standard error, hence the escaped parentheses in the
    // table.
    const char* message;
};

const std::string kFaceHeader =
    "element face 1\nproperty list uchar int vertex_indices\nproperty string label\nend_header\n";

// The counts promise more than the data holds: 200 items with two present, three 4-byte items with
// 4 bytes left, or a string length of 0x7fffffff with 3 bytes behind it. That last literal is
// split before "abc" because a, b and c are hex digits and would otherwise become part of the \x7f
// escape.
const StopCase kStopCases[] = {
    {"AsciiEndOfFile", "", "ascii", "ply_get_element: unexpected end of file"},
    {"AsciiTooFewItems", "3 0 1\n", "ascii", "too few values for element 'face'"},
    {"AsciiMissingString", "1 0\n", "ascii", "too few values for element 'face'"},
    {"AsciiHugeCount", "200 1 2\n", "ascii", "too few values for element 'face'"},
    {"BinaryShortList", std::string("\x03\x00\x00\x00\x00", 5), "binary_little_endian",
     "fread\\(\\) failed"},
    {"BinaryHugeString", std::string("\x00\xff\xff\xff\x7f" "abc", 8), "binary_little_endian",
     "fread\\(\\) failed"},
    {"BinaryEmpty", "", "binary_big_endian", "fread\\(\\) failed"},
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlyStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(PlyStopTest, StopsWithOne)
{
    const StopCase& c = GetParam();
    PlyHandle* handle =
        header_of(std::string("ply\nformat ") + c.format + " 1.0\n" + kFaceHeader + c.body);
    ASSERT_NE(handle, nullptr);
    int instances;
    element_by_index_ply(handle, 0, &instances);
    request_element_properties_ply(handle, "face", 2, kFaceDescs);
    Face face{};
    // The call runs in a child process, so the exit doesn't end the test program, and nothing the
    // reader does there reaches this face.
    EXPECT_EXIT(ply_get_element(handle, &face), ::testing::ExitedWithCode(1), c.message);
}

INSTANTIATE_TEST_SUITE_P(Ply, PlyStopTest, ::testing::ValuesIn(kStopCases), CaseName());

TEST(PlyStop, NegativeListCountAndUnknownTypes)
{
    // The count type is the signed char, so -1 can be expressed and has to be caught as a negative
    // count.
    PlyHandle* handle = header_of("ply\nformat ascii 1.0\nelement face 1\n"
                                  "property list char int vertex_indices\nend_header\n-1 5\n");
    int instances;
    element_by_index_ply(handle, 0, &instances);
    PlyOtherRecord record{};
    ply_get_other_properties(handle, "face", 0);
    EXPECT_EXIT(ply_get_element(handle, &record), ::testing::ExitedWithCode(1),
                "ply_get_element: bad list count = -1");

    // An unknown type name doesn't make the header unreadable; it is noted as type 0 and the stop
    // comes only when an instance is read. The text starts after the format name so that both
    // formats can share it.
    const char* header = " 1.0\nelement e 1\nproperty real a\nend_header\n1\n";
    handle = header_of(std::string("ply\nformat ascii") + header);
    element_by_index_ply(handle, 0, &instances);
    // No property has been requested on this handle, yet its item is still decoded, as the reader
    // has to pass over it.
    EXPECT_EXIT(ply_get_element(handle, &record), ::testing::ExitedWithCode(1),
                "get_ascii_item: bad type = 0");
    handle = header_of(std::string("ply\nformat binary_little_endian") + header);
    element_by_index_ply(handle, 0, &instances);
    EXPECT_EXIT(ply_get_element(handle, &record), ::testing::ExitedWithCode(1),
                "PLY ERROR: fread\\(\\) failed -- aborting.");
}

}  // namespace
