// Image files: PPM/PGM read and write, BMP write, and the JPEG stand-ins.

#include "img/Image.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// BMP layout: a 14-byte file header and a 40-byte info header before the
// pixel rows, which are padded to whole 4-byte words.
const int kBmpFileHeaderSize = 14;
const int kBmpInfoHeaderSize = 40;
const int kBmpPixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize;
static_assert(kBmpPixelOffset == 54, "pixel rows start right after both headers");
const int16_t kBmpMagic = 19778;  // "BM"
const int32_t kBmpPixelsPerMetre = 2925;

std::string path_in_folder(const std::string& name, const std::string& folder)
{
    return folder.empty() ? name : "./" + folder + "/" + name;
}

bool ends_with(const std::string& text, const std::string& end)
{
    // The length test comes first because the unsigned subtraction would wrap for a text shorter
    // than the ending. The comparison is case-sensitive.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Reads the next non-empty line that is not a '#' comment; false at the end.
bool read_header_line(std::istream& in, std::string& line, int verbose)
{
    while (std::getline(in, line)) {
        if (verbose)
            std::cout << "read comment line [" << line << "]" << std::endl;
        if (!line.empty() && line[0] != '#')
            return true;
    }
    return false;
}

// One sample: a decimal number in text files, a raw byte in binary ones.
bool read_sample(std::istream& in, bool text, int& sample)
{
    if (text)
        return static_cast<bool>(in >> sample);
    // get() delivers the raw byte as 0-255, so white-space values such as 10 and 32 count as
    // samples and byte 255 stays distinct from end of file.
    int byte = in.get();
    if (byte == std::char_traits<char>::eof())
        return false;
    sample = byte;
    return true;
}

}  // namespace

void write_int32_le(std::ostream& out, int32_t value)
{
    // Shifting an unsigned copy gives the same bytes for any sign and any host byte order: 2925 is
    // 0x0B6D and is written as 6D 0B 00 00.
    uint32_t v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                           static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
    out.write(bytes, 4);
}

void write_int16_le(std::ostream& out, int16_t value)
{
    // kBmpMagic, 19778, is 0x4D42, so the low byte 0x42 'B' goes out first and 0x4D 'M' second.
    uint16_t v = static_cast<uint16_t>(value);
    const char bytes[2] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
    out.write(bytes, 2);
}

int Image::save_ppm_file(const std::string& file_name, const std::string& folder, int grey)
{
    std::string path = path_in_folder(file_name, folder);
    const char* extension = grey ? ".pgm" : ".ppm";
    // The extension is searched for anywhere in the path, folder included: "a.ppm.bak" is kept as
    // it is, whereas a grey save to "a.ppm" goes to "a.ppm.pgm".
    if (path.find(extension) == std::string::npos)
        path += extension;
    std::cout << "save_ppm_file(" << path << ")" << std::endl;
    // Binary mode keeps raster bytes of value 10 from being expanded to two bytes on Windows.
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        std::cout << "error creating [" << path << "]" << std::endl;
        return 0;
    }
    // Grey files declare a maximum of 1 to match the 0 and 1 bytes written below; load_ppm_file
    // scales them back to 0 and 255.
    out << (grey ? "P5" : "P6 ") << "\n" << width << " " << height << "\n" << (grey ? "1" : "255") << "\n";
    for (int y = height - 1; y >= 0; y--)
        for (int x = 0; x < width; x++) {
            const unsigned char* p = pixels + get_index(x, y);
            if (grey)
                out.put(p[0] ? 1 : 0);
            else
                out.write(reinterpret_cast<const char*>(p), bytes_per_pixel);
        }
    return 1;
}

int Image::load_ppm_file(const std::string& file_name, const std::string& folder, int verbose)
{
    std::string path = path_in_folder(file_name, folder);
    if (verbose)
        std::cout << "load_ppm_file(" << path << ")" << std::endl;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cout << "error opening [" << path << "]" << std::endl;
        return 0;
    }
    std::string line;
    std::getline(in, line);
    // Only the first two characters decide the type. The rest of this line is ignored, so the
    // dimensions have to come on a later one.
    std::string type = line.substr(0, 2);
    if (verbose)
        std::cout << "read image type [" << type << "]" << std::endl;
    if (type != "P5" && type != "P2" && type != "P6" && type != "P3") {
        std::cout << "error: binary/ascii PPM (P6/P3) or binary/ascii PGM only (P5/P2)" << std::endl;
        return 0;
    }
    bool text = type == "P2" || type == "P3";
    bool is_grey = type == "P5" || type == "P2";

    if (!read_header_line(in, line, verbose))
        return 0;
    // Refuse sizes that are missing, not positive or too large to hold.
    int w = 0, h = 0;
    // Width and height must both be on this one line. The sign tests come before the product, so a
    // negative size is not turned into a huge unsigned number.
    if (std::sscanf(line.c_str(), "%d %d", &w, &h) != 2 || w <= 0 || h <= 0 ||
        1ULL * w * h * bytes_per_pixel > INT_MAX) {
        std::cout << "error: bad image dimensions [" << line << "]" << std::endl;
        return 0;
    }
    if (bytes_per_pixel != 3 && bytes_per_pixel != 4) {
        std::cout << "error: PPM/PGM files load into 3 or 4 bytes per pixel only" << std::endl;
        return 0;
    }
    if (verbose) {
        std::cout << "  image dimensions: " << w << " x " << h << std::endl;
        std::cout << "  allocating " << bytes_per_pixel * w * h << " bytes" << std::endl;
    }
    // Up to here a refused file leaves the old picture untouched. After this call the old pixels
    // are gone, and a bad maximum value returns 0 with a zeroed picture of the new size.
    allocate(w, h, bytes_per_pixel);

    int maxval = 0;
    if (!(in >> maxval) || maxval <= 0) {
        std::cout << "error: bad maximum value in [" << path << "]" << std::endl;
        return 0;
    }
    // Left in the stream, this byte would be taken as the first sample and shift the whole raster
    // by one. Text files don't need the step because >> skips white space.
    if (!text)
        in.get();  // the one white-space byte before the raster

    // Rows top first; a raster cut short leaves the rest as allocated.
    for (int y = height - 1; y >= 0; y--)
        for (int x = 0; x < width; x++) {
            unsigned char* p = pixels + get_index(x, y);
            int sample[3];
            for (int k = 0; k < (is_grey ? 1 : 3); k++)
                if (!read_sample(in, text, sample[k]))
                    return 1;
            if (is_grey) {
                // Scales 0..maxval to 0..255 and rounds: with a maximum of 100, sample 50 gives
                // 127.5 and is stored as 128.
                double v = std::floor(static_cast<double>(sample[0]) / maxval * 255 + 0.5);
                // Samples in text files can be negative or exceed maxval, so the result is clamped
                // before the cast.
                unsigned char grey_value = v < 0 ? 0 : v > 255 ? 255 : static_cast<unsigned char>(v);
                set_pixel_at(get_index(x, y), grey_value, grey_value, grey_value, 0);
            } else {
                for (int k = 0; k < 3; k++)
                    p[k] = static_cast<unsigned char>(sample[k]);
            }
        }
    return 1;
}

int Image::load_file(const std::string& file_name)
{
    // The endings are compared without a dot and in lower case only, so "PPM" ends up at the
    // unknown extension message.
    if (ends_with(file_name, "ppm") || ends_with(file_name, "pgm"))
        return load_ppm_file(file_name, "", 0);
    if (ends_with(file_name, "jpg"))
        return load_jpg_file(file_name);
    std::cout << "Image::load_file: unknown extension in [" << file_name << "]" << std::endl;
    return 0;
}

int Image::load_jpg_file(const std::string& file_name)
{
    std::cout << "Image::load_jpg_file(" << file_name << ")" << std::endl;
    std::cout << "Error: Image class was compiled with JPEG support disabled" << std::endl;
    return 0;
}

int Image::save_jpg_file(const std::string&, int)
{
    std::cout << "Error: Image class was compiled with JPEG support disabled" << std::endl;
    return 0;
}

int Image::save_bmp_file(const std::string& file_name)
{
    std::cout << "Image::save_bmp_file(" << file_name << ")" << std::endl;
    if (bytes_per_pixel != 3 && bytes_per_pixel != 4) {
        std::cout << "error: BMP files are written from 3 or 4 bytes per pixel only" << std::endl;
        return 0;
    }
    std::ofstream out(file_name, std::ios::binary);
    if (!out) {
        std::cout << "error creating [" << file_name << "]" << std::endl;
        return 0;
    }
    // Rounds the row up to a multiple of 4 bytes: width 5 needs 15 bytes and gets (15 + 3) / 4 * 4
    // = 16, while width 4 stays at 12.
    int row_size = (3 * width + 3) / 4 * 4;
    int data_size = row_size * height;

    write_int16_le(out, kBmpMagic);
    // The file size covers both headers and the padded rows: a 5 x 2 picture has 2 * 16 + 54 = 86
    // bytes. The header fields have no names in the file, so the order and width of these writes
    // must stay as they are.
    write_int32_le(out, data_size + kBmpPixelOffset);
    write_int16_le(out, 0);
    write_int16_le(out, 0);
    write_int32_le(out, kBmpPixelOffset);

    write_int32_le(out, kBmpInfoHeaderSize);
    write_int32_le(out, width);
    // A positive height tells BMP readers that the bottom row comes first, which matches row 0 of
    // the picture and lets the loop below count upward.
    write_int32_le(out, height);
    write_int16_le(out, 1);   // planes
    write_int16_le(out, 24);  // bits per pixel
    write_int32_le(out, 0);   // no compression
    write_int32_le(out, data_size);
    write_int32_le(out, kBmpPixelsPerMetre);
    write_int32_le(out, kBmpPixelsPerMetre);
    write_int32_le(out, 0);   // colours used
    write_int32_le(out, 0);   // important colours

    const char padding[3] = {0, 0, 0};
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const unsigned char* p = pixels + get_index(x, y);
            // BMP stores each pixel as blue, green, red, the reverse of the order in memory.
            const char bgr[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            out.write(bgr, 3);
        }
        // Writes 0 to 3 zero bytes, one for width 5, so the three-byte array is enough for any
        // width.
        out.write(padding, row_size - 3 * width);
    }
    return 1;
}
