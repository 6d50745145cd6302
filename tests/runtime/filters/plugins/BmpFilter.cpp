// bmp.ift: uncompressed BMP files. Reads 1, 4 and 8 bits (delivered as 8-bit
// indices with the palette), 16 bits as 5:5:5 or 5:6:5 bit fields, 24 and 32
// bits, both row orders; saves 8, 15, 16, 24 and 32 bits (only 8 with
// BMP_SAVES_ONLY_8). Every header field is checked against the file's size.
#include <algorithm>
#include <new>

#include "PluginSupport.h"

#ifndef BMP_FILTER_ID
// Must be exactly four characters: FourCC takes an array of five, terminator included.
#define BMP_FILTER_ID "BMP "
#endif

namespace {

using plugin::Read16;
using plugin::Read32;

// With both sides at the limit and 32 bits a pixel, the pixel data is 2^34 bytes, which is why the
// size sums in BeginRead use 64 bits.
constexpr uint32_t kMaxSide = 1u << 16;

// BeginRead checks the headers and leaves the layout in the private fields; ReadFrame relies on
// them, so it needs a successful BeginRead first. SaveImage takes all it needs as arguments and
// uses none of that state.
class BmpFilter final : public CFilterImpl {
 public:
  void Release() override { delete this; }
  uint32_t GetFilterID() override { return plugin::FourCC(BMP_FILTER_ID); }
  int32_t FilterOp4() override { return 0; }
#ifdef BMP_SAVES_ONLY_8
  // SaveImage tests the requested depth against this mask, so narrowing it here is enough to
  // refuse the other depths.
  uint32_t GetSupportedDepths() override { return kDepthFlag8; }
#endif
  int32_t IsImageFormat() override { return 1; }
  int32_t CanSaveImage() override { return 1; }

  int32_t CanReadFile(CInputFile* file) override {
    uint8_t magic[2];
    return plugin::Read(file, magic, 2) && magic[0] == 'B' && magic[1] == 'M';
  }

  int32_t BeginRead(CInputFile* file) override {
    // Offsets in the headers count from the start of the picture, so they are added to this
    // position and the picture need not begin at byte 0.
    const uint32_t start = file->Tell();
    uint8_t magic[2];
    uint32_t file_size, reserved, offset, header, w, h, planes, bpp, compression, skip, used;
    if (!plugin::Read(file, magic, 2) || magic[0] != 'B' || magic[1] != 'M') return kFilterUnknownFormat;
    // Takes the 14-byte file header and the first 40 bytes of the info header. The fields read
    // into skip are ignored, and file_size is not relied on: the bounds check uses the file
    // object's own size.
    if (!Read32(file, &file_size) || !Read32(file, &reserved) || !Read32(file, &offset) || !Read32(file, &header) ||
        !Read32(file, &w) || !Read32(file, &h) || !Read16(file, &planes) || !Read16(file, &bpp) ||
        !Read32(file, &compression) || !Read32(file, &skip) || !Read32(file, &skip) || !Read32(file, &skip) ||
        !Read32(file, &used) || !Read32(file, &skip))
      return kFilterUnknownFormat;
    if (header != 40 && header != 52 && header != 56 && header != 108 && header != 124) return kFilterUnknownFormat;
    // A negative height marks rows stored top first. INT32_MIN is refused because its negation
    // does not fit in an int32_t.
    const int32_t signed_h = int32_t(h);
    if (planes != 1 || int32_t(w) < 1 || signed_h == 0 || signed_h == INT32_MIN) return kFilterUnknownFormat;
    const uint32_t rows = uint32_t(signed_h < 0 ? -signed_h : signed_h);
    if (w > kMaxSide || rows > kMaxSide) return kFilterUnknownFormat;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return kFilterUnknownFormat;
    if (compression != 0 && !(compression == 3 && (bpp == 16 || bpp == 32))) return kFilterUnknownFormat;

    // The masks lie right after the first 40 bytes, whether they follow a 40-byte header or are
    // part of a longer one, so one read serves both.
    uint32_t masks[3] = {0, 0, 0};
    if (compression == 3) {
      for (uint32_t& m : masks)
        if (!Read32(file, &m)) return kFilterUnknownFormat;
    }
    int32_t image_depth = int32_t(bpp);
    if (bpp <= 8) {
      image_depth = 8;
    } else if (bpp == 16) {
      // Plain 16-bit pixels are 5:5:5, hence depth 15; only the 5:6:5 masks raise it to 16.
      image_depth = 15;
      if (compression == 3) {
        if (masks[0] == 0xF800 && masks[1] == 0x7E0 && masks[2] == 0x1F) image_depth = 16;
        else if (!(masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F)) return kFilterUnknownFormat;
      }
    } else if (bpp == 32 && compression == 3 &&
               !(masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)) {
      return kFilterUnknownFormat;
    }

    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
    const uint64_t data = uint64_t(start) + offset;
    // Refuses a picture whose rows would run past the end of the file, before ReadFrame sizes a
    // buffer from the stride.
    if (data + stride * rows > file->GetSize()) return kFilterUnknownFormat;

    if (bpp <= 8) {
      // A count of zero means the full table, for example 16 entries at 4 bits.
      const uint32_t count = used ? used : 1u << bpp;
      if (count > (1u << bpp)) return kFilterUnknownFormat;
      const uint64_t table = uint64_t(start) + 14 + header + (compression == 3 && header == 40 ? 12 : 0);
      if (table + 4 * uint64_t(count) > data) return kFilterUnknownFormat;
      if (file->Seek(int32_t(table), 0) != table) return kFilterUnknownFormat;
      if (!SetPaletteSize(int32_t(count))) return kFilterNoMemory;
      for (uint32_t i = 0; i < count; ++i) {
        uint8_t quad[4];
        if (!plugin::Read(file, quad, 4)) return kFilterUnknownFormat;
        // The file stores blue, green, red and a spare byte; the palette entry wants red first.
        palette->palPalEntry[i] = {quad[2], quad[1], quad[0], 0};
      }
    }
    // The image fields are set only once every check has passed. Width and depth come before
    // ComputeLineSize, and pitch after it because it rounds line_bytes up to a multiple of 4, such
    // as 9 to 12.
    width = int32_t(w);
    height = int32_t(rows);
    depth = image_depth;
    ComputeLineSize();
    pitch = (line_bytes + 3) & ~3;
    bottom_up_ = signed_h > 0;
    file_bpp_ = int32_t(bpp);
    stride_ = uint32_t(stride);
    data_ = uint32_t(data);
    current_frame = -1;
    return kFilterOk;
  }

  int32_t ReadFrame(CInputFile* file, uint8_t* pixels, int32_t out_pitch, uint8_t*, int32_t) override {
    if (!pixels) return kFilterBadArguments;
    // Seeking each time lets the frame be read again, wherever the file position was left.
    if (file->Seek(int32_t(data_), 0) != data_) return kFilterUnknownFormat;
    std::vector<uint8_t> row(stride_);
    std::vector<uint8_t> expanded(static_cast<size_t>(width));
    for (int32_t i = 0; i < height; ++i) {
      // A failed read ends the frame with the file's own status; lines already converted stay in
      // the caller's block.
      const uint32_t status = file->ReadExact(row.data(), stride_);
      if (status) return int32_t(status);
      const uint8_t* source = row.data();
      if (file_bpp_ < 8) {
        for (int32_t x = 0; x < width; ++x) {
          const int32_t bit = x * file_bpp_;
          const uint8_t byte = row[size_t(bit / 8)];
          // The leftmost pixel is in the highest bits. At 4 bits, pixel 0 shifts by 8 - 4 - 0 = 4
          // and pixel 1 by 8 - 4 - 4 = 0, each then masked with 15.
          expanded[size_t(x)] = uint8_t((byte >> (8 - file_bpp_ - bit % 8)) & ((1 << file_bpp_) - 1));
        }
        source = expanded.data();
      }
      ConvertLine(plugin::Line(pixels, out_pitch, bottom_up_ ? height - 1 - i : i), source, width);
    }
    current_frame = 0;
    return kFilterOk;
  }

  int32_t SaveImage(COutputFile* file, const uint8_t* pixels, int32_t w, int32_t h, int32_t save_depth,
                    int32_t in_pitch, const platform::LOGPALETTE* pal, const void*, int32_t) override {
    if (!file || !pixels || w < 1 || h < 1) return kFilterBadArguments;
    // A depth not listed leaves the flag at 0, which matches no mask and is refused below.
    uint32_t flag = 0;
    switch (save_depth) {
      case 8: flag = kDepthFlag8; break;
      case 15: flag = kDepthFlag15; break;
      case 16: flag = kDepthFlag16; break;
      case 24: flag = kDepthFlag24; break;
      case 32: flag = kDepthFlag32; break;
    }
    if (!(flag & GetSupportedDepths())) return kFilterBadDepth;
    // Depth 15 is stored as plain 16-bit pixels, which readers take as 5:5:5, while depth 16 needs
    // compression 3 and the three masks to say 5:6:5.
    const uint32_t bpp = save_depth == 15 ? 16 : uint32_t(save_depth);
    const uint32_t line = uint32_t(w) * bpp / 8;
    const uint32_t stride = (line + 3) & ~3u;
    // 1024 is 256 palette entries of 4 bytes and 12 is three 4-byte masks. This must match what is
    // appended below, or the pixel offset in the header would be wrong.
    const uint32_t extra = save_depth == 8 ? 1024 : save_depth == 16 ? 12 : 0;
    const uint32_t offset = 14 + 40 + extra;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    plugin::Put32(out, offset + stride * uint32_t(h));
    plugin::Put32(out, 0);
    plugin::Put32(out, offset);
    plugin::Put32(out, 40);
    plugin::Put32(out, uint32_t(w));
    plugin::Put32(out, uint32_t(h));
    plugin::Put16(out, 1);
    plugin::Put16(out, bpp);
    plugin::Put32(out, save_depth == 16 ? 3 : 0);
    plugin::Put32(out, stride * uint32_t(h));
    plugin::Put32(out, 2835);
    plugin::Put32(out, 2835);
    plugin::Put32(out, save_depth == 8 ? 256 : 0);
    plugin::Put32(out, 0);
    if (save_depth == 16) {
      plugin::Put32(out, 0xF800);
      plugin::Put32(out, 0x7E0);
      plugin::Put32(out, 0x1F);
    }
    if (save_depth == 8) {
      // The table always has 256 entries, as the header says; those beyond the caller's palette,
      // or all of them without one, are black.
      const int32_t count = pal ? std::min<int32_t>(pal->palNumEntries, 256) : 0;
      for (int32_t i = 0; i < 256; ++i) {
        const platform::PALETTEENTRY e = i < count ? pal->palPalEntry[i] : platform::PALETTEENTRY{0, 0, 0, 0};
        out.insert(out.end(), {e.peBlue, e.peGreen, e.peRed, 0});
      }
    }
    int32_t status = plugin::Write(file, out);
    // Only the first line bytes are overwritten for each row, so the padding stays zero.
    std::vector<uint8_t> row(stride, 0);
    // The height was written as positive, so the bottom row goes first. The first failed write
    // stops the loop and its status is returned.
    for (int32_t y = h - 1; y >= 0 && status == 0; --y) {
      memcpy(row.data(), plugin::Line(pixels, in_pitch, y), line);
      status = int32_t(file->Write(row.data(), stride));
    }
    return status;
  }

 private:
  bool bottom_up_ = true;
  int32_t file_bpp_ = 0;
  uint32_t stride_ = 0;
  uint32_t data_ = 0;
};

const char16_t* const kExtensions[] = {u"bmp", u"dib", nullptr};

}  // namespace

// Running out of memory gives null instead of an exception leaving a C entry point. The object is
// freed by its Release.
PLUGIN_EXPORT void* CreateFilter(uint32_t) { return new (std::nothrow) BmpFilter(); }
PLUGIN_EXPORT int32_t CanReadFile(CInputFile* file) {
  uint8_t magic[2];
  return plugin::Read(file, magic, 2) && magic[0] == 'B' && magic[1] == 'M';
}
PLUGIN_EXPORT uint32_t GetFilterID() { return plugin::FourCC(BMP_FILTER_ID); }
PLUGIN_EXPORT const char16_t* GetFilterNameW() { return u"Windows Bitmap"; }
PLUGIN_EXPORT const char16_t* const* GetFilterExtsW() { return kExtensions; }
#ifdef BMP_PRIORITY
PLUGIN_EXPORT uint32_t GetPriority() { return BMP_PRIORITY; }
#endif
