/*
 * Tests what Image does in memory: construction and copying, pixel addressing, byte-wise changes,
 * drawing, resizing and operations on neighbouring pixels. Pixels lie row by row from y = 0, the
 * bottom of the picture, with bytes_per_pixel bytes each. The helpers sketch and from_sketch
 * translate between that layout and text whose first line is the top row, so that expectations
 * read like pictures. Where printed text matters or would clutter the output, a call sits between
 * CaptureStdout and GetCapturedStdout; these must stay paired, since gtest allows one stdout
 * capture at a time.
 */
#include "img/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The picture as text, top row first: '#' where the first byte is non-zero.
std::string sketch(const Image& image)
{
    std::string text;
    for (int y = image.height - 1; y >= 0; y--) {
        for (int x = 0; x < image.width; x++)
            text += image.pixels[image.get_index(x, y)] ? '#' : '.';
        text += '\n';
    }
    return text;
}

// A 3-byte image from a sketch (top row first) with '#' in the given colour.
Image from_sketch(const std::vector<std::string>& rows, unsigned char r, unsigned char g, unsigned char b)
{
    // The width comes from the first string, so rows must not be empty, and no string may be
    // shorter than the first, or the loop below would read past its end.
    int height = static_cast<int>(rows.size()), width = static_cast<int>(rows[0].size());
    Image image(width, height, 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (rows[height - 1 - y][x] == '#')
                image.set_pixel(x, y, r, g, b);
    return image;
}

TEST(ImageTest, Construction)
{
    // Given only a pixel size, the constructor allocates nothing and pixels stays null. The sized
    // constructor allocates zeroed pixels and leaves the name empty.
    Image empty(3);
    EXPECT_EQ(empty.name, "(no name)");
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.bytes_per_pixel, 3);

    Image image(4, 2, 4);
    EXPECT_EQ(image.name, "");
    EXPECT_EQ(image.pixel_count, 8);
    for (int i = 0; i < 32; i++)
        ASSERT_EQ(image.pixels[i], 0);

    image.set_pixel(3, 1, 1, 2, 3, 4);
    image.name = "named";
    // A copy gets its own buffer with the same bytes, but not the name. Pixel (3, 1) starts at
    // byte (1 * 4 + 3) * 4 = 28, so its alpha is byte 31.
    Image copy(image);
    EXPECT_EQ(copy.name, "");
    EXPECT_EQ(copy.width, 4);
    EXPECT_EQ(copy.get_index(3, 1), 28);
    EXPECT_EQ(copy.pixels[31], 4);
    EXPECT_NE(copy.pixels, image.pixels);
}

TEST(ImageDeathTest, AllocationFailureEndsTheProgram)
{
    // When the 40000000000 bytes cannot be had, the constructor ends the process with exit code 1
    // instead of throwing. EXPECT_EXIT runs it in a child process and matches the text against its
    // stderr.
    EXPECT_EXIT(Image(100000, 100000, 4), testing::ExitedWithCode(1), "pixels, file img/Image");
}

TEST(ImageTest, PixelAccess)
{
    Image rgb(3, 2, 3);
    rgb.set_pixel(2, 1, 10, 20, 30, 40);
    // Pixel (2, 1) is number 1 * 3 + 2 = 5, at byte 15. The third argument replaces the pixel
    // size, so 1 gives the plain pixel number.
    EXPECT_EQ(rgb.get_index(2, 1), 15);
    EXPECT_EQ(rgb.get_index(2, 1, 1), 5);
    EXPECT_EQ(rgb.get_index(1.6, 0.5), 15);  // the nearest pixel, (2, 1)
    unsigned char c[3];
    rgb.get_pixel(2, 1, c);
    EXPECT_EQ(c[0], 10);
    EXPECT_EQ(c[2], 30);
    int x, y;
    // The inverse of get_index: 15 / 3 is pixel 5, which is x = 5 % 3 = 2 and y = 5 / 3 = 1.
    rgb.get_xy(15, x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    // Without alpha the fourth value goes nowhere.
    rgb.set_alpha(2, 1, 99);
    // With 3 bytes per pixel, an alpha written after pixel (0, 0) would land in byte 3, the red of
    // its right neighbour.
    rgb.set_pixel(0, 0, 1, 1, 1, 99);
    EXPECT_EQ(rgb.pixels[3], 0);

    Image rgba(2, 1, 4);
    rgba.set_pixel(1, 0, 1, 2, 3, 4);
    EXPECT_EQ(rgba.pixels[7], 4);
    rgba.set_alpha(1, 0, 9);
    EXPECT_EQ(rgba.pixels[7], 9);
}

TEST(ImageTest, NeighbourIndices)
{
    Image image(3, 3, 3);
    int centre = image.get_index(1, 1);
    // Types 0 to 2 walk the row below from right to left, 3 is the left neighbour, 4 and 5 are
    // both the right one, and 6 to 8 walk the row above from left to right.
    const int expected[9][2] = {{2, 0}, {1, 0}, {0, 0}, {0, 1}, {2, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (int type = 0; type < 9; type++)
        EXPECT_EQ(image.get_nb_index(centre, type), image.get_index(expected[type][0], expected[type][1]))
            << type;
    EXPECT_EQ(image.get_nb4_index(centre, 0), image.get_index(1, 0));
    EXPECT_EQ(image.get_nb4_index(centre, 3), image.get_index(1, 2));
    // Across the right edge onto the next row: only the index is tested.
    EXPECT_EQ(image.get_nb_index(image.get_index(2, 0), 4), image.get_index(0, 1));

    // Valid indices run from 0 to 26. Below index 0 lies 0 - 9 = -9, and up and right of (2, 2)
    // lies 24 + 9 + 3 = 36; both are reported and become -1, as does the unknown type 9.
    testing::internal::CaptureStdout();
    EXPECT_EQ(image.get_nb_index(0, 1), -1);
    EXPECT_EQ(image.get_nb_index(centre, 9), -1);
    EXPECT_EQ(image.get_nb_index(image.get_index(2, 2), 8), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  error: Image::get_nb_index would return -9\n"
              "  error: Image::get_nb_index would return -1\n"
              "  error: Image::get_nb_index would return 36\n");
}

TEST(ImageTest, ByteOperations)
{
    Image image(2, 1, 3);
    // The values straddle the threshold: 127 drops to 0 and 128 rises to 255. Each byte is judged
    // alone, not each pixel as a whole.
    const unsigned char start[6] = {0, 127, 128, 200, 255, 3};
    // The operations work in place, so each one has to start from freshly restored bytes.
    auto reset = [&] { std::copy(start, start + 6, image.pixels); };
    auto bytes = [&] { return std::vector<int>(image.pixels, image.pixels + 6); };

    reset();
    image.threshold();
    EXPECT_EQ(bytes(), (std::vector<int>{0, 0, 255, 255, 255, 0}));

    reset();
    testing::internal::CaptureStdout();
    image.invert();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image::invert\n");
    EXPECT_EQ(bytes(), (std::vector<int>{255, 128, 127, 55, 0, 252}));

    reset();
    image.scale_values(1.5);  // truncated, low 8 bits: 300 -> 44, 382 -> 126
    EXPECT_EQ(bytes(), (std::vector<int>{0, 190, 192, 44, 126, 4}));

    reset();
    Image grey(2, 1, 1);
    grey.pixels[0] = 100;
    grey.pixels[1] = 0;
    // At 0.5 a byte becomes the mean of both values, truncated: 127 and 100 give 113.5, stored as
    // 113.
    image.blend(grey, 0.5);  // bytes 0-2 blend with grey pixel 0, 3-5 with pixel 1
    EXPECT_EQ(bytes(), (std::vector<int>{50, 113, 114, 100, 127, 1}));

    image.fill(7);
    image.replace_colour(7, 7, 7, 1, 2, 3);
    EXPECT_EQ(bytes(), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    // The argument is a byte index, so 3 means the second pixel, not the fourth.
    image.tag_pixel(3);
    EXPECT_EQ(bytes(), (std::vector<int>{1, 2, 3, 100, 0, 30}));
}

TEST(ImageTest, BoundingBox)
{
    Image image = from_sketch({"....",
                               ".#..",
                               "...#",
                               "...."}, 1, 0, 0);
    // This has to run before get_bounding_box. The marks lie at (1, 2) and (3, 1), and the limits
    // include them.
    image.compute_bounding_box();
    int x0, y0, x1, y1;
    image.get_bounding_box(x0, y0, x1, y1);
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(y0, 1);
    EXPECT_EQ(x1, 3);
    EXPECT_EQ(y1, 2);

    // With nothing set, the minima end at width + 1 and height + 1 and the maxima at -1, so min_x
    // > max_x marks an empty box.
    Image blank(3, 2, 1);
    blank.compute_bounding_box();
    EXPECT_EQ(blank.min_x, 4);
    EXPECT_EQ(blank.min_y, 3);
    EXPECT_EQ(blank.max_x, -1);
    EXPECT_EQ(blank.max_y, -1);
}

TEST(ImageTest, FlipAndPrintBlue)
{
    // Only the blue byte is set, so sketch, which looks at the first byte, would show an empty
    // picture here.
    Image image = from_sketch({"#..",
                               ".#.",
                               "..."}, 0, 0, 5);
    testing::internal::CaptureStdout();
    image.print_blue();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image::print_blue\n100\n010\n000\n");
    testing::internal::CaptureStdout();
    image.vertical_flip();
    image.print_blue();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image::vertical_flip\nImage::print_blue\n000\n010\n100\n");
}

TEST(ImageTest, DrawLine)
{
    struct Case { int x0, y0, x1, y1; std::string picture; };
    // Direction matters. From (0, 0) to (4, 2) the height at x = 1 is exactly 0.5, and the pixel
    // stays in the row nearer the start; drawn from the other end, the same tie goes to the upper
    // row. Equal end points still draw one pixel.
    const Case cases[] = {
        {0, 0, 4, 2, "....#\n..##.\n##...\n"},
        {4, 2, 0, 0, "...##\n.##..\n#....\n"},
        {1, 0, 1, 2, ".#...\n.#...\n.#...\n"},
        {0, 2, 2, 0, "#....\n.#...\n..#..\n"},
        {3, 1, 3, 1, ".....\n...#.\n.....\n"},
    };
    for (const Case& c : cases) {
        Image image(5, 3, 4);
        // A new image is already zero, so alpha 0 on the line would prove nothing. The fill writes
        // 9 first, and replace_colour takes the colour back to 0 so that sketch shows just the
        // line.
        image.fill(9);
        image.replace_colour(9, 9, 9, 0, 0, 0);
        image.draw_line(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(sketch(image), c.picture) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        // White, and alpha 0 on the line.
        EXPECT_EQ(image.pixels[image.get_index(c.x0, c.y0) + 2], 255);
        EXPECT_EQ(image.pixels[image.get_index(c.x0, c.y0) + 3], 0);
    }
}

TEST(ImageTest, Resize)
{
    Image image = from_sketch({"#.",
                               ".#"}, 1, 2, 3);
    testing::internal::CaptureStdout();
    // The return value is the new pixel count, 4 * 4.
    EXPECT_EQ(image.resize(4, 4), 16);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image::resize(4, 4)\n");
    // Rounding picks source 0, 1, 1, 1 (clamped) for targets 0 to 3.
    EXPECT_EQ(sketch(image), "#...\n#...\n#...\n.###\n");
    EXPECT_EQ(image.pixels[image.get_index(3, 0) + 2], 3);

    testing::internal::CaptureStdout();
    // This shrinks the enlarged picture, not the original: targets 0 and 1 take columns 0 and 2 of
    // the bottom row ".###".
    image.resize(2, 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(sketch(image), ".#\n");
}

TEST(ImageTest, SubSample)
{
    Image image = from_sketch({"....",
                               "...#",
                               "....",
                               "#..."}, 5, 0, 0);
    testing::internal::CaptureStdout();
    // A 2 x 2 block is set when a pixel in it is, not just its corner: (3, 2) marks the block
    // starting at (2, 2). The result is white instead of the source colour, hence 255 in the
    // second byte. The caller owns the returned image.
    Image* small = image.sub_sample(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image::sub_sample\n  new dimensions: (2 x 2)\n");
    EXPECT_EQ(sketch(*small), ".#\n#.\n");
    EXPECT_EQ(small->pixels[small->get_index(0, 0) + 1], 255);
    delete small;
}

TEST(ImageTest, FindBoundary)
{
    Image image = from_sketch({"....#",
                               ".###.",
                               ".###.",
                               ".###."}, Image::tag_red, Image::tag_green, Image::tag_blue);
    testing::internal::CaptureStdout();
    // Tagged pixels that touch an untagged one or the picture's edge change to the boundary
    // colour; here only (2, 1) is enclosed and keeps its tag.
    image.find_boundary();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image::find_boundary\n");
    std::string blues;
    for (int y = image.height - 1; y >= 0; y--) {
        for (int x = 0; x < image.width; x++) {
            int b = image.pixels[image.get_index(x, y) + 2];
            blues += b == Image::boundary_blue ? 'B' : b == Image::tag_blue ? 'T' : '.';
        }
        blues += '\n';
    }
    // The bottom row lies on the picture's edge.
    EXPECT_EQ(blues, "....B\n.BBB.\n.BTB.\n.BBB.\n");
}

TEST(ImageTest, FindNeighboursAndDilate)
{
    const unsigned char red[3] = {255, 0, 0}, green[3] = {0, 255, 0};
    Image image(5, 5, 3);
    image.set_pixel(1, 1, 255, 0, 0);
    image.set_pixel(2, 2, 255, 0, 0);
    image.set_pixel(3, 3, 0, 255, 0);
    testing::internal::CaptureStdout();
    // Red pixels touching a green one are recoloured, and diagonal contact counts: (2, 2) touches
    // (3, 3) and loses its red, while (1, 1) is two steps away and keeps it.
    image.find_neighbours(red, green);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image::find_neighbours\ncolouring up to 1 pixels\n");
    unsigned char c[3];
    image.get_pixel(2, 2, c);
    EXPECT_EQ(c[0], 0);
    image.get_pixel(1, 1, c);
    EXPECT_EQ(c[0], 255);

    testing::internal::CaptureStdout();
    // The one red pixel left, (1, 1), spreads to its 8 neighbours, including the just recoloured
    // (2, 2).
    image.dilate(red);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image::dilate(255, 0, 0)\nadding up to 8 pixels\n");
    EXPECT_EQ(sketch(image), ".....\n.....\n###..\n###..\n###..\n");
}

}  // namespace
