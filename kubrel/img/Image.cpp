/*
 * Owns the pixel buffer of a picture and edits it in place. allocate and resize replace the buffer
 * and keep width, height and pixel_count in step with it, and the other operations derive their
 * loop limits and byte offsets from those fields. Positions pass between methods as byte indices,
 * so a pixel number has to be multiplied by bytes_per_pixel first. The region operations work by
 * colour: pixels are tagged, then find_boundary, find_neighbours and dilate recolour them
 * according to their neighbours. The bounding box is a stored result that later edits leave
 * unchanged until compute_bounding_box runs again.
 */
#include "img/Image.h"

#include "process/exit_program.h"

#include <GL/gl.h>


#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

// (dx, dy) of the neighbour types of get_nb_index.
const int kNeighbourOffsets[9][2] = {
    {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
// The eight distinct neighbours (type 4 repeats type 5).
const int kEightNeighbours[8] = {0, 1, 2, 3, 5, 6, 7, 8};
const int kFourNeighbours[4] = {1, 3, 5, 7};

// A byte from a real value: truncated toward zero, low 8 bits kept.
unsigned char low_byte(double v)
{
    // Going through long long gives values outside 0-255 a defined wrap, which a direct cast from
    // double would not: 300.7 becomes 300 and then 44, and -1.5 becomes -1 and then 255.
    return static_cast<unsigned char>(static_cast<long long>(v));
}

// Callers go on to use the pointer they tested without a branch of their own, so this must not
// return. A line of 0 leaves the line number out of the message.
[[noreturn]] void allocation_failed(const char* buffer, int line)
{
    std::cerr << "Assertion failed: " << buffer << ", file img/Image.cpp";
    if (line > 0)
        std::cerr << ", line " << line;
    std::cerr << std::endl;
    exit_program(1);
}

// A zeroed buffer of width * height * bpp bytes, or null when the size is
// negative, above INT_MAX or cannot be allocated.
unsigned char* allocate_pixels(int width, int height, int bpp)
{
    if (width < 0 || height < 0 || bpp < 0)
        return nullptr;
    // The leading 1ULL makes the multiplication 64 bits wide. 40000 x 40000 x 3 is 4,800,000,000,
    // which would overflow an int before it could be compared with INT_MAX.
    unsigned long long bytes = 1ULL * width * height * bpp;
    if (bytes > INT_MAX)
        return nullptr;
    // calloc may return null for 0 bytes, which callers would take for a failure, so an empty
    // picture gets one byte. The buffer has to be released with free, not delete.
    return static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1));
}

}  // namespace

Image::Image(int bpp)
    : name("(no name)"), pixels(nullptr), bytes_per_pixel(bpp), width(0), height(0), pixel_count(0),
      min_x(0), min_y(0), max_x(0), max_y(0)
{
}

Image::Image(int w, int h, int bpp)
    : pixels(nullptr), bytes_per_pixel(bpp), width(0), height(0), pixel_count(0), min_x(0), min_y(0),
      max_x(0), max_y(0)
{
    // The initializers have set pixels to null by now, which matters because allocate starts by
    // freeing the old buffer.
    allocate(w, h, bpp);
}

// The delegated constructor allocates a buffer of the same size, so copy_pixels has room to write.
// The bounding box is not copied and starts at 0.
Image::Image(const Image& other) : Image(other.width, other.height, other.bytes_per_pixel)
{
    copy_pixels(other);
}

Image::~Image()
{
    std::free(pixels);
}

void Image::allocate(int w, int h, int bpp)
{
    std::free(pixels);
    pixels = allocate_pixels(w, h, bpp);
    if (!pixels)
        allocation_failed("pixels", 0);
    // The size fields change only once the buffer exists. With at least one byte per pixel, w * h
    // fits an int because allocate_pixels has limited the whole byte count to INT_MAX.
    width = w;
    height = h;
    bytes_per_pixel = bpp;
    pixel_count = w * h;
}

void Image::copy_pixels(const Image& other)
{
    size_t bytes = static_cast<size_t>(bytes_per_pixel) * pixel_count;
    // An image built without a size has null pixels, and memcpy must not be given a null pointer
    // even for 0 bytes.
    if (bytes)
        std::memcpy(pixels, other.pixels, bytes);
}

void Image::set_pixel(int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    set_pixel_at(get_index(x, y), r, g, b, a);
}

// The index is that of the pixel's first byte, as get_index returns it. Bytes 0 to 2 are written
// regardless of the pixel size, so the image needs at least 3 bytes per pixel.
void Image::set_pixel_at(int index, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    pixels[index] = r;
    pixels[index + 1] = g;
    pixels[index + 2] = b;
    if (bytes_per_pixel == 4)
        pixels[index + 3] = a;
}

void Image::set_alpha(int x, int y, unsigned char a)
{
    // Byte 3 of a smaller pixel belongs to the next pixel, or lies past the
    // end of the buffer.
    if (bytes_per_pixel == 4)
        pixel(x, y)[3] = a;
}

void Image::get_pixel(int x, int y, unsigned char& r, unsigned char& g, unsigned char& b) const
{
    const unsigned char* p = pixels + get_index(x, y);
    r = p[0];
    g = p[1];
    b = p[2];
}

void Image::get_pixel(int x, int y, unsigned char rgb[3]) const
{
    get_pixel(x, y, rgb[0], rgb[1], rgb[2]);
}

int Image::get_index(int x, int y, int bpp) const
{
    if (bpp == -1)
        bpp = bytes_per_pixel;
    // Plain int arithmetic is enough for positions inside the picture, since allocate_pixels keeps
    // the buffer within INT_MAX bytes.
    return (x + y * width) * bpp;
}

int Image::get_index(double x, double y, int bpp) const
{
    // floor(x + 0.5) rounds halves upward for negative values too: 2.5 gives 3, -0.5 gives 0 and
    // -0.6 gives -1. A plain cast would pull -0.6 to 0.
    return get_index(static_cast<int>(std::floor(x + 0.5)), static_cast<int>(std::floor(y + 0.5)), bpp);
}

// Inverse of get_index at the image's own pixel size; any byte of the pixel will do. With width 4
// and 3 bytes per pixel, index 17 is pixel 5, which is (1, 1). The width must not be 0.
void Image::get_xy(int index, int& x, int& y) const
{
    x = (index / bytes_per_pixel) % width;
    y = (index / bytes_per_pixel) / width;
}

int Image::get_nb_index(int index, int type, int bpp) const
{
    if (bpp == -1)
        bpp = bytes_per_pixel;
    int result = -1;
    // With width 4 and 3 bytes per pixel, (1, 1) is at index 15. Type 0 adds (1 - 4) * 3 = -9 and
    // gives 6, the index of (2, 0).
    if (type >= 0 && type <= 8)
        result = index + (kNeighbourOffsets[type][0] + kNeighbourOffsets[type][1] * width) * bpp;
    if (type < 0 || type > 8 || result < 0 || result >= bpp * pixel_count) {
        std::cout << "  error: Image::get_nb_index would return " << result << std::endl;
        return -1;
    }
    return result;
}

int Image::get_nb4_index(int index, int n, int bpp) const
{
    // An n outside 0-3 becomes type 9, which get_nb_index rejects with its error message and -1.
    int type = n >= 0 && n < 4 ? kFourNeighbours[n] : 9;
    return get_nb_index(index, type, bpp);
}

void Image::fill(unsigned char value)
{
    // The test covers an image that has no buffer yet.
    if (pixels)
        std::memset(pixels, value, static_cast<size_t>(bytes_per_pixel) * pixel_count);
}

void Image::invert()
{
    std::cout << "Image::invert" << std::endl;
    int bytes = bytes_per_pixel * pixel_count;
    // The complement equals 255 minus the value, so 30 becomes 225. The loop runs over bytes, not
    // pixels, and therefore inverts alpha as well.
    for (int i = 0; i < bytes; i++)
        pixels[i] = static_cast<unsigned char>(~pixels[i]);
}

void Image::threshold()
{
    int bytes = bytes_per_pixel * pixel_count;
    for (int i = 0; i < bytes; i++)
        pixels[i] = pixels[i] >= 128 ? 255 : 0;
}

void Image::scale_values(double f)
{
    for (int i = bytes_per_pixel * pixel_count - 1; i >= 0; i--)
        pixels[i] = low_byte(pixels[i] * f);
}

void Image::blend(const Image& other, double t)
{
    int bytes = bytes_per_pixel * pixel_count;
    for (int i = 0; i < bytes; i++) {
        // Dividing by 3 gives the three bytes of a colour pixel the same grey byte: bytes 6, 7 and
        // 8 all read grey byte 2. Both pictures need the same number of pixels. With t = 0.25, 100
        // blended with 200 gives 75 + 50 = 125.
        double o = other.bytes_per_pixel == 1 ? other.pixels[i / 3] : other.pixels[i];
        pixels[i] = low_byte(pixels[i] * (1 - t) + o * t);
    }
}

void Image::replace_colour(unsigned char r, unsigned char g, unsigned char b,
                           unsigned char r2, unsigned char g2, unsigned char b2)
{
    const unsigned char from[3] = {r, g, b};
    const unsigned char to[3] = {r2, g2, b2};
    // i counts pixels, so it is scaled to a byte index. Only bytes 0 to 2 are compared and
    // replaced; an alpha byte keeps its value.
    for (int i = 0; i < pixel_count; i++)
        if (has_colour(i * bytes_per_pixel, from))
            set_colour(i * bytes_per_pixel, to);
}

void Image::tag_pixel(int index)
{
    set_pixel_at(index, tag_red, tag_green, tag_blue, 0);
}

void Image::compute_bounding_box()
{
    // The start values lie beyond every coordinate, so the first pixel found sets all four limits.
    // If none is found, min stays greater than max, which is how a caller can recognise an empty
    // box.
    min_x = width + 1;
    min_y = height + 1;
    max_x = -1;
    max_y = -1;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Only byte 0 counts here: a pixel of (0, 0, 30) is ignored, while the tag colour with
            // its red of 100 is included.
            if (!*pixel(x, y))
                continue;
            if (x < min_x) min_x = x;
            if (x > max_x) max_x = x;
            if (y < min_y) min_y = y;
            if (y > max_y) max_y = y;
        }
}

void Image::get_bounding_box(int& box_min_x, int& box_min_y, int& box_max_x, int& box_max_y) const
{
    // Hands out the stored values without computing them, so compute_bounding_box has to run
    // first; until then all four are 0.
    box_min_x = min_x;
    box_min_y = min_y;
    box_max_x = max_x;
    box_max_y = max_y;
}

void Image::vertical_flip()
{
    std::cout << "Image::vertical_flip" << std::endl;
    int row_bytes = width * bytes_per_pixel;
    std::vector<unsigned char> row(row_bytes);
    // Half the height is enough because each step swaps two rows. With 5 rows, 0 and 4 then 1 and
    // 3 change places, and row 2 stays where it is.
    for (int i = 0; i < height / 2; i++) {
        unsigned char* a = pixel(0, i);
        unsigned char* b = pixel(0, height - 1 - i);
        std::memcpy(row.data(), a, row_bytes);
        std::memcpy(a, b, row_bytes);
        std::memcpy(b, row.data(), row_bytes);
    }
}

void Image::print_blue()
{
    std::cout << "Image::print_blue" << std::endl;
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++)
            std::cout << (pixel(x, y)[2] ? "1" : "0");
        std::cout << std::endl;
    }
}

void Image::draw_line(int x0, int y0, int x1, int y1, unsigned char r, unsigned char g, unsigned char b)
{
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Step along the longer axis; err decides when the other one moves.
    int major = dx >= dy ? dx : dy, minor = dx >= dy ? dy : dx;
    // From (0, 0) to (4, 2), major is 4, minor is 2 and err starts at 0. The loop plots (0, 0),
    // (1, 0), (2, 1), (3, 1) and (4, 2), with y moving whenever err has reached 4.
    int err = 2 * minor - major;
    int x = x0, y = y0;
    // Running to major inclusive plots major + 1 pixels, so a line whose ends coincide still draws
    // one.
    for (int i = 0; i <= major; i++) {
        set_pixel(x, y, r, g, b, 0);
        if (err > 0) {
            if (dx >= dy) y += sy; else x += sx;
            err -= 2 * major;
        }
        err += 2 * minor;
        if (dx >= dy) x += sx; else y += sy;
    }
}

void Image::draw_line(int x0, int y0, int x1, int y1)
{
    draw_line(x0, y0, x1, y1, 255, 255, 255);
}

int Image::resize(int new_width, int new_height)
{
    std::cout << "Image::resize(" << new_width << ", " << new_height << ")" << std::endl;
    unsigned char* new_pixels = allocate_pixels(new_width, new_height, bytes_per_pixel);
    if (!new_pixels)
        allocation_failed("new_pixels", 816);
    for (int i = 0; i < new_height; i++) {
        // Enlarging can round to one past the last row or column.
        int row = static_cast<int>(std::floor(static_cast<double>(height) * i / new_height + 0.5));
        // Going from 2 rows to 4, i = 3 gives floor(1.5 + 0.5) = 2, which is past the last row and
        // is brought back to 1.
        if (row > height - 1) row = height - 1;
        for (int j = 0; j < new_width; j++) {
            int column = static_cast<int>(std::floor(static_cast<double>(width) * j / new_width + 0.5));
            if (column > width - 1) column = width - 1;
            // pixel() still uses the old width and buffer, so the target offset is worked out by
            // hand with new_width. For the same reason the fields may change only after both
            // loops.
            std::memcpy(new_pixels + (j + i * new_width) * bytes_per_pixel, pixel(column, row), bytes_per_pixel);
        }
    }
    std::free(pixels);
    pixels = new_pixels;
    width = new_width;
    height = new_height;
    pixel_count = width * height;
    return pixel_count;
}

Image* Image::sub_sample(int f)
{
    int w = width / f, h = height / f;
    std::cout << "Image::sub_sample" << std::endl;
    std::cout << "  new dimensions: (" << w << " x " << h << ")" << std::endl;
    // The new buffer is zeroed, so blocks without a set pixel need no writing below.
    Image* result = new Image(w, h, bytes_per_pixel);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool set = false;
            // With f = 2, result pixel (1, 2) looks at x 2-3 and y 4-5. Both loops stop at the
            // first pixel whose first byte is non-zero.
            for (int by = 0; by < f && !set; by++)
                for (int bx = 0; bx < f && !set; bx++)
                    set = *pixel(x * f + bx, y * f + by) != 0;
            if (set)
                std::memset(result->pixel(x, y), 255, bytes_per_pixel);
        }
    return result;
}

bool Image::has_colour(int index, const unsigned char colour[3]) const
{
    return pixels[index] == colour[0] && pixels[index + 1] == colour[1] && pixels[index + 2] == colour[2];
}

void Image::set_colour(int index, const unsigned char colour[3])
{
    pixels[index] = colour[0];
    pixels[index + 1] = colour[1];
    pixels[index + 2] = colour[2];
}

void Image::find_boundary()
{
    std::cout << "Image::find_boundary" << std::endl;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char* p = pixel(x, y);
            if (p[2] != tag_blue)
                continue;
            for (int type : kFourNeighbours) {
                int nx = x + kNeighbourOffsets[type][0], ny = y + kNeighbourOffsets[type][1];
                bool outside = nx < 0 || nx >= width || ny < 0 || ny >= height;
                // The test reads byte 0 while the marking changes byte 2, so pixels already marked
                // in this pass do not affect their neighbours. Marking in place is therefore
                // independent of the scan order.
                if (outside || *pixel(nx, ny) == 0) {
                    p[2] = boundary_blue;
                    break;
                }
            }
        }
}

std::vector<int> Image::interior_pixels_of(const unsigned char colour[3]) const
{
    std::vector<int> result;
    // Leaving out the border rows and columns guarantees that all eight neighbours exist.
    // find_neighbours and dilate depend on this, as they use the result of get_nb_index without
    // testing for -1. A picture narrower or lower than 3 pixels gives an empty list.
    for (int y = 1; y < height - 1; y++)
        for (int x = 1; x < width - 1; x++)
            if (has_colour(get_index(x, y), colour))
                result.push_back(get_index(x, y));
    return result;
}

void Image::find_neighbours(const unsigned char colour_a[3], const unsigned char colour_b[3])
{
    std::cout << "Image::find_neighbours" << std::endl;
    std::vector<int> found;
    for (int index : interior_pixels_of(colour_a))
        for (int type : kEightNeighbours)
            if (has_colour(get_nb_index(index, type), colour_b))
                found.push_back(index);
    std::cout << "colouring up to " << found.size() << " pixels" << std::endl;
    const unsigned char black[3] = {0, 0, 0};
    for (int index : found)
        set_colour(index, black);
}

void Image::dilate(const unsigned char colour[3])
{
    std::cout << "Image::dilate(" << int(colour[0]) << ", " << int(colour[1]) << ", " << int(colour[2]) << ")"
              << std::endl;
    // Collect first, so one call grows the regions by one pixel.
    std::vector<int> found;
    for (int index : interior_pixels_of(colour))
        for (int type : kEightNeighbours)
            found.push_back(get_nb_index(index, type));
    std::cout << "adding up to " << found.size() << " pixels" << std::endl;
    for (int index : found)
        set_colour(index, colour);
}

void Image::prepare_texture() {}

void Image::read_frame_buffer()
{
    // Indexed by bytes_per_pixel; a 0 marks a size without a matching format, for which the
    // function returns with the pixels unchanged.
    static const GLenum kFormats[] = {0, GL_RED, 0, GL_RGB, GL_RGBA};
    if (!pixels || bytes_per_pixel < 1 || bytes_per_pixel > 4 || !kFormats[bytes_per_pixel])
        return;
    // Rows are packed without padding; row 0 is the bottom row, as OpenGL
    // reads it.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // With an alignment of 4, rows of 5 RGB pixels would take 16 bytes instead of 15, shifting
    // each following row and needing more room than the buffer has. The previous setting is put
    // back afterwards because it is shared by the whole context.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, kFormats[bytes_per_pixel], GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}
