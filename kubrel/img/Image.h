#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// A raster picture of 1 (grey), 3 (red, green, blue) or 4 (plus alpha) bytes
// per pixel, read from and written to PPM/PGM files and written to BMP files.
//
// Pixel (x, y) starts at byte (x + y * width) * bytes_per_pixel. Row 0 is the
// bottom row of the picture (the order in which OpenGL reads a frame buffer):
// PPM/PGM files hold the last row first, BMP files row 0 first.
//
// Pixel access does not test bounds; callers keep coordinates inside the
// picture. Every message goes to standard output with a line end.
class Image
{
public:
    // Colours of the region operations.
    static constexpr unsigned char tag_red = 100;
    static constexpr unsigned char tag_green = 0;
    static constexpr unsigned char tag_blue = 30;
    static constexpr unsigned char boundary_blue = 190;

    std::string name;
    unsigned char* pixels;  // bytes_per_pixel * pixel_count bytes, owned, or null
    int bytes_per_pixel;
    int width;
    int height;
    int pixel_count;        // width * height
    int min_x, min_y, max_x, max_y;  // filled by compute_bounding_box

    // No pixels and a size of 0 until an image is loaded; name "(no name)".
    explicit Image(int bytes_per_pixel);
    Image(int width, int height, int bytes_per_pixel);
    // Copies size and pixels; the name stays empty.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    ~Image();

    // Replaces the pixels by a zeroed buffer of the given size. A buffer that
    // cannot be allocated ends the program with status 1.
    void allocate(int width, int height, int bytes_per_pixel);
    // Copies this image's byte count from other, which must hold as many.
    void copy_pixels(const Image& other);

    // r, g, b into bytes 0-2; a into byte 3 of a 4-byte image only.
    void set_pixel(int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a = 0);
    void set_pixel_at(int index, unsigned char r, unsigned char g, unsigned char b, unsigned char a = 0);
    // Byte 3 of the pixel; nothing for images without alpha.
    void set_alpha(int x, int y, unsigned char a);
    void get_pixel(int x, int y, unsigned char& r, unsigned char& g, unsigned char& b) const;
    void get_pixel(int x, int y, unsigned char rgb[3]) const;

    // Byte index of (x, y) at bpp bytes per pixel; -1 means bytes_per_pixel.
    int get_index(int x, int y, int bpp = -1) const;
    // The same for the nearest pixel of real coordinates.
    int get_index(double x, double y, int bpp = -1) const;
    void get_xy(int index, int& x, int& y) const;
    // Byte index of a neighbour: type 0 (x+1, y-1), 1 (x, y-1), 2 (x-1, y-1),
    // 3 (x-1, y), 4 and 5 (x+1, y), 6 (x-1, y+1), 7 (x, y+1), 8 (x+1, y+1).
    // Only the byte index is tested (a neighbour across the left or right
    // edge lands on the adjacent row); outside the picture or a bad type
    // prints an error and gives -1.
    int get_nb_index(int index, int type, int bpp = -1) const;
    // n = 0 up, 1 left, 2 right, 3 down.
    int get_nb4_index(int index, int n, int bpp = -1) const;

    void fill(unsigned char value);
    void invert();
    // 255 for bytes of 128 and above, else 0.
    void threshold();
    // Every byte times f, truncated toward zero; the low 8 bits are kept.
    void scale_values(double f);
    // Every byte becomes byte (1 - t) + o t, truncated, low 8 bits; o is
    // other's byte at the same index, or at index / 3 when other is grey.
    void blend(const Image& other, double t);
    void replace_colour(unsigned char r, unsigned char g, unsigned char b,
                        unsigned char r2, unsigned char g2, unsigned char b2);
    // The tag colour, and alpha 0 in a 4-byte image.
    void tag_pixel(int index);
    // The box of the pixels whose first byte is non-zero; empty is
    // min = size + 1, max = -1.
    void compute_bounding_box();
    void get_bounding_box(int& box_min_x, int& box_min_y, int& box_max_x, int& box_max_y) const;
    void vertical_flip();
    // One line per row, top row first: 1 where the blue byte is non-zero.
    void print_blue();
    // Bresenham line, both ends included; both ends inside the picture.
    void draw_line(int x0, int y0, int x1, int y1, unsigned char r, unsigned char g, unsigned char b);
    void draw_line(int x0, int y0, int x1, int y1);
    // Nearest-pixel resampling; returns the new pixel count.
    int resize(int new_width, int new_height);
    // A new image (the caller owns it) of width / f by height / f pixels:
    // 255 in all bytes where any pixel of the f x f block has a non-zero
    // first byte. width and height must be multiples of f.
    Image* sub_sample(int f);

    // Region operations on 3-byte images. Neighbours outside the picture
    // count as empty.
    void find_boundary();
    void find_neighbours(const unsigned char colour_a[3], const unsigned char colour_b[3]);
    void dilate(const unsigned char colour[3]);

    // "./" + folder + "/" + name (name alone when folder is empty), with
    // ".pgm" or ".ppm" appended unless the path contains it. Grey files hold
    // 1 for pixels whose first byte is non-zero. 1 written, 0 failed.
    int save_ppm_file(const std::string& file_name, const std::string& folder, int grey);
    // P2, P3, P5 and P6 files into this image, which keeps its 3 or 4 bytes
    // per pixel. Grey samples are scaled to 0-255, colour samples stored as
    // read. 1 read, 0 failed.
    int load_ppm_file(const std::string& file_name, const std::string& folder, int verbose);
    // By the end of the name: ppm/pgm or jpg.
    int load_file(const std::string& file_name);
    // JPEG support is not built in: both print why and return 0.
    int load_jpg_file(const std::string& file_name);
    int save_jpg_file(const std::string& file_name, int quality);
    // 24-bit BMP of a 3- or 4-byte image (alpha is not written).
    int save_bmp_file(const std::string& file_name);

    void prepare_texture();
    // Reads the current read buffer of the current OpenGL context into the
    // pixels, bottom row first.
    void read_frame_buffer();

private:
    unsigned char* pixel(int x, int y) { return pixels + get_index(x, y); }
    bool has_colour(int index, const unsigned char colour[3]) const;
    void set_colour(int index, const unsigned char colour[3]);
    // Byte indices of the pixels of that colour off the picture's border.
    std::vector<int> interior_pixels_of(const unsigned char colour[3]) const;
};

// Little-endian integers for the BMP header.
void write_int32_le(std::ostream& out, int32_t value);
void write_int16_le(std::ostream& out, int16_t value);
