/*
 * Checks how an Image is written to and read from PPM, PGM and BMP files, comparing both the bytes
 * on disk and the text printed on the way. Most calls run inside stdout_of, which yields the
 * printed text, while the return value, 1 for success and 0 for refusal, is checked within the
 * lambda. The raster expectations hang on one convention: image row 0 is the bottom of the
 * picture, so PPM and PGM hold it last and BMP holds it first.
 */
#include "InTempDir.h"
#include "stdout_of.h"
#include "test_files.h"

#include "img/Image.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

class ImageFilesTest : public InTempDir {};

TEST_F(ImageFilesTest, SavePpmColour)
{
    Image image(2, 1, 3);
    image.set_pixel(0, 0, 1, 2, 3);
    image.set_pixel(1, 0, 4, 5, 6);
    // A name without an extension gets .ppm when the last argument is 0 and .pgm when it is 1. The
    // single row keeps row order out of this test.
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.save_ppm_file("colour", "", 0), 1); }),
              "save_ppm_file(colour.ppm)\n");
    EXPECT_EQ(read_file("colour.ppm"), std::string("P6 \n2 1\n255\n\x01\x02\x03\x04\x05\x06"));
}

TEST_F(ImageFilesTest, SavePgmLastRowFirst)
{
    Image image(3, 2, 3);
    // The grey file has maximum value 1, so the 5 is stored as 1. Row 0 goes out last, which puts
    // it in the fourth raster byte. The expected string needs its explicit length of 15, 9 header
    // and 6 raster bytes, because it contains zeros.
    image.set_pixel(0, 0, 5, 0, 0);
    stdout_of([&] { EXPECT_EQ(image.save_ppm_file("grey.pgm", "", 1), 1); });
    EXPECT_EQ(read_file("grey.pgm"), std::string("P5\n3 2\n1\n\0\0\0\1\0\0", 15));
}

TEST_F(ImageFilesTest, SavePaths)
{
    mkdir("capture", 0755);
    Image image(1, 1, 3);
    struct Case { const char* name; const char* folder; int grey; const char* path; };
    // A folder turns into the prefix "./capture/", while an empty folder leaves the bare name. The
    // last case shows that .ppm inside the name is enough to stop another extension from being
    // appended.
    const Case cases[] = {
        {"cap.ppm", "capture", 0, "./capture/cap.ppm"},
        {"cap", "capture", 0, "./capture/cap.ppm"},
        {"cap", "", 1, "cap.pgm"},
        {"a.ppm.old", "", 0, "a.ppm.old"},
    };
    for (const Case& c : cases) {
        // The first two cases share a path, so without this removal the file from the first could
        // satisfy the check for the second.
        std::remove(c.path);
        EXPECT_EQ(stdout_of([&] { image.save_ppm_file(c.name, c.folder, c.grey); }),
                  std::string("save_ppm_file(") + c.path + ")\n");
        EXPECT_FALSE(read_file(c.path).empty()) << c.path;
    }
    // The folder is not created on demand: the save prints the path it tried, then the error, and
    // returns 0.
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.save_ppm_file("x", "no-such-folder", 0), 0); }),
              "save_ppm_file(./no-such-folder/x.ppm)\nerror creating [./no-such-folder/x.ppm]\n");
}

TEST_F(ImageFilesTest, RoundTripThroughPpm)
{
    Image image(3, 2, 3);
    // The 18 bytes run from 0 to 221 without repeating, so a swapped row or colour channel would
    // show up in the comparison.
    for (int i = 0; i < 18; i++)
        image.pixels[i] = static_cast<unsigned char>(i * 13);
    stdout_of([&] { image.save_ppm_file("round", "", 0); });
    Image loaded(3);
    stdout_of([&] { EXPECT_EQ(loaded.load_ppm_file("round.ppm", "", 0), 1); });
    // These must stop the test on failure, because the next line reads 18 bytes from the loaded
    // buffer.
    ASSERT_EQ(loaded.width, 3);
    ASSERT_EQ(loaded.height, 2);
    EXPECT_EQ(std::string(loaded.pixels, loaded.pixels + 18), std::string(image.pixels, image.pixels + 18));
}

TEST_F(ImageFilesTest, LoadSamples)
{
    struct Case { const char* text; int bpp; unsigned char expected[4]; };
    // Grey samples are scaled to 0..255 and copied into three colour bytes; a fourth byte stays 0.
    const Case cases[] = {
        {"P2\n1 1\n15\n15\n", 3, {255, 255, 255, 0}},
        {"P2\n1 1\n15\n7\n", 4, {119, 119, 119, 0}},  // floor(7/15 * 255 + 0.5)
        {"P3\n1 1\n15\n15 3 0\n", 3, {15, 3, 0, 0}},  // colour is not scaled
        {"P5\n1 1\n1\n\x01", 3, {255, 255, 255, 0}},
        {"P6\n1 1\n255\n\x09\x08\x07", 4, {9, 8, 7, 0}},
        {"P2\n1 1\n15\n99\n", 3, {255, 255, 255, 0}},  // above maxval saturates
    };
    for (const Case& c : cases) {
        write_file("sample.pnm", c.text);
        Image image(c.bpp);
        stdout_of([&] { EXPECT_EQ(image.load_ppm_file("sample.pnm", "", 0), 1) << c.text; });
        for (int k = 0; k < c.bpp; k++)
            EXPECT_EQ(image.pixels[k], c.expected[k]) << c.text << " byte " << k;
    }
}

TEST_F(ImageFilesTest, LoadRowsBottomUpAndVerboseHeader)
{
    // The blank line counts as a comment, and the size line is reported as one too, since it is
    // the line that ends the search. The 12 bytes are 2 x 2 pixels of 3 bytes.
    write_file("header.ppm", "P3\n# one\n\n# two\n2 2\n255\n1 0 0 2 0 0\n3 0 0 4 0 0\n");
    Image image(3);
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.load_ppm_file("header.ppm", "", 1), 1); }),
              "load_ppm_file(header.ppm)\n"
              "read image type [P3]\n"
              "read comment line [# one]\n"
              "read comment line []\n"
              "read comment line [# two]\n"
              "read comment line [2 2]\n"
              "  image dimensions: 2 x 2\n"
              "  allocating 12 bytes\n");
    EXPECT_EQ(image.pixel_count, 4);
    unsigned char c[3];
    // The file's first row is the top one and lands in y = 1, so (0, 1) holds 1 and (1, 0) holds
    // the last pixel, 4.
    image.get_pixel(0, 1, c);
    EXPECT_EQ(c[0], 1);
    image.get_pixel(1, 0, c);
    EXPECT_EQ(c[0], 4);
}

TEST_F(ImageFilesTest, LoadRefusals)
{
    Image image(2, 2, 3);
    image.pixels[0] = 42;
    struct Case { const char* name; const char* text; const char* message; };
    // A file that ends before its size line is refused without a message. The huge size means
    // 10000000000 pixels, more than a 32-bit int can count, and is refused as a bad size.
    const Case cases[] = {
        {"p4.pbm", "P4\n1 1\n\x01", "error: binary/ascii PPM (P6/P3) or binary/ascii PGM only (P5/P2)\n"},
        {"nosize.ppm", "P6\n# only a comment\n", ""},
        {"badsize.ppm", "P6\n0 4\n255\n", "error: bad image dimensions [0 4]\n"},
        {"halfsize.ppm", "P6\n4\n255\n", "error: bad image dimensions [4]\n"},
        {"huge.ppm", "P6\n100000 100000\n255\n", "error: bad image dimensions [100000 100000]\n"},
    };
    for (const Case& c : cases) {
        write_file(c.name, c.text);
        EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.load_ppm_file(c.name, "", 0), 0); }), c.message) << c.name;
        // The image keeps its pixels.
        EXPECT_EQ(image.pixels[0], 42);
        EXPECT_EQ(image.width, 2);
    }
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.load_ppm_file("missing.ppm", "nowhere", 0), 0); }),
              "error opening [./nowhere/missing.ppm]\n");
}

TEST_F(ImageFilesTest, ShortRasterLeavesZeros)
{
    // The raster needs 6 bytes and has 2. The load still returns 1, but the two bytes present are
    // not kept.
    write_file("short.ppm", "P6\n2 1\n255\n\x05\x06");
    Image image(3);
    stdout_of([&] { EXPECT_EQ(image.load_ppm_file("short.ppm", "", 0), 1); });
    EXPECT_EQ(std::string(image.pixels, image.pixels + 6), std::string("\0\0\0\0\0\0", 6));

    // Text samples are stored one by one, so here the 9 survives, and only the second pixel stays
    // 0.
    write_file("short.pgm", "P2\n2 1\n255\n9");
    stdout_of([&] { EXPECT_EQ(image.load_ppm_file("short.pgm", "", 0), 1); });
    EXPECT_EQ(image.pixels[2], 9);
    EXPECT_EQ(image.pixels[3], 0);
}

TEST_F(ImageFilesTest, LoadFileByExtension)
{
    Image image(3);
    // The extension alone decides: no picture.gif is written here, yet the message concerns the
    // name. The JPEG expectations hold only for a build with JPEG support disabled.
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.load_file("picture.gif"), 0); }),
              "Image::load_file: unknown extension in [picture.gif]\n");
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.load_file("photo.jpg"), 0); }),
              "Image::load_jpg_file(photo.jpg)\nError: Image class was compiled with JPEG support disabled\n");
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.save_jpg_file("photo.jpg", 75), 0); }),
              "Error: Image class was compiled with JPEG support disabled\n");
    write_file("byname.pgm", "P2\n1 1\n1\n1\n");
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.load_file("byname.pgm"), 1); }), "");
    EXPECT_EQ(image.pixels[0], 255);
}

TEST_F(ImageFilesTest, BmpLayout)
{
    // Five pixels take 15 bytes, so each row needs one byte of padding. Two rows of 16 plus 54
    // header bytes make 86. The alpha value 99 is not stored.
    Image image(5, 2, 4);
    image.set_pixel(0, 0, 1, 2, 3, 99);
    image.set_pixel(4, 1, 7, 8, 9, 99);
    EXPECT_EQ(stdout_of([&] { EXPECT_EQ(image.save_bmp_file("five.bmp"), 1); }), "Image::save_bmp_file(five.bmp)\n");
    std::string bytes = read_file("five.bmp");
    ASSERT_EQ(bytes.size(), 86u);
    // Numbers are little-endian: 0x56 is the file size 86, 0x36 the raster offset 54, 0x18 the 24
    // bits per pixel and 0x20 the raster size 32.
    const std::string header(
        "BM" "\x56\0\0\0" "\0\0" "\0\0" "\x36\0\0\0"
        "\x28\0\0\0" "\x05\0\0\0" "\x02\0\0\0" "\x01\0" "\x18\0" "\0\0\0\0" "\x20\0\0\0"
        "\x6d\x0b\0\0" "\x6d\x0b\0\0" "\0\0\0\0" "\0\0\0\0",
        54);
    EXPECT_EQ(bytes.substr(0, 54), header);
    // Row 0 first, blue green red, padded to 16 bytes.
    std::string row0 = std::string("\x03\x02\x01", 3) + std::string(13, '\0');
    std::string row1 = std::string(12, '\0') + "\x09\x08\x07" + std::string(1, '\0');
    EXPECT_EQ(bytes.substr(54), row0 + row1);

    std::ostringstream out;
    write_int32_le(out, -2);
    write_int16_le(out, 0x1234);
    EXPECT_EQ(out.str(), std::string("\xfe\xff\xff\xff\x34\x12"));
}

}  // namespace
