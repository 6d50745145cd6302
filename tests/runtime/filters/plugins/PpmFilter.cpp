// ppm.ift: a stream of binary PPM images, one per frame (animated when there
// is more than one). Saves stills and animations; each saved frame carries
// the comment "# prev XXXXXXXX", the checksum of the previous frame it was
// given ("# prev none" for the first), so tests can see what the library
// passed.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "PluginSupport.h"

namespace {

// Filled by ReadHeader, which keeps both sides at 65536 or less and maxval within one byte.
struct Header {
  uint32_t width = 0, height = 0, maxval = 0;
  uint32_t data = 0;  // offset of the first pixel byte
};

// Reads "P6", width, height and maxval with comments and whitespace between,
// then exactly one whitespace byte; false on anything else.
bool ReadHeader(CInputFile* file, Header* out) {
  uint8_t magic[2];
  if (!plugin::Read(file, magic, 2) || magic[0] != 'P' || magic[1] != '6') return false;
  uint32_t values[3];
  uint8_t c = 0;
  // From here on, c holds the one character read but not yet dealt with.
  if (file->ReadByte(&c)) return false;
  for (uint32_t& value : values) {
    for (;;) {
      // Skips to the newline that ends the comment; the read at the foot of the loop then moves
      // past it.
      if (c == '#') {
        while (c != '\n')
          if (file->ReadByte(&c)) return false;
      } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        break;
      }
      if (file->ReadByte(&c)) return false;
    }
    if (c < '0' || c > '9') return false;
    value = 0;
    while (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // Checked after every digit, so the value never exceeds 655369 and cannot overflow.
      if (value > (1u << 16)) return false;
      if (file->ReadByte(&c)) return false;
    }
  }
  // The character that ended maxval is already consumed and counts as the single whitespace byte,
  // so Tell gives the first pixel byte: "P6", "4 2" and "255", each ended by a newline, put it 11
  // bytes from the start. A comment directly after maxval is refused.
  if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  out->width = values[0];
  out->height = values[1];
  out->maxval = values[2];
  out->data = file->Tell();
  return out->width >= 1 && out->height >= 1 && out->maxval >= 1 && out->maxval <= 255;
}

// For reading, BeginRead lists where each frame's pixels start and ReadFrame steps through that
// list. For saving, BeginSave checks the format and SaveFrame appends one complete PPM per call.
// Both ways keep their place in current_frame, where -1 means before the first frame.
class PpmFilter final : public CFilterImpl {
 public:
  ~PpmFilter() override { delete[] saved_palette_; }
  void Release() override { delete this; }
  uint32_t GetFilterID() override { return plugin::FourCC("PPM "); }
  int32_t FilterOp4() override { return 0; }
  int32_t IsImageFormat() override { return 1; }
  int32_t IsAnimationFormat() override { return 1; }
  int32_t CanSaveImage() override { return 1; }
  int32_t CanSaveAnimation() override { return 1; }
  int32_t IsAnimated() override { return frame_count > 1; }
  // ReadFrame takes the frame after current_frame, so -1 makes frame 0 the next.
  void RewindRead() override { current_frame = -1; }

  int32_t CanReadFile(CInputFile* file) override {
    Header h;
    return ReadHeader(file, &h);
  }

  int32_t BeginRead(CInputFile* file) override {
    Header first;
    if (!ReadHeader(file, &first)) return kFilterUnknownFormat;
    // In 64 bits because 65536 x 65536 x 3 does not fit in 32.
    const uint64_t bytes = uint64_t(first.width) * first.height * 3;
    const uint32_t size = file->GetSize();
    if (first.data + bytes > size) return kFilterUnknownFormat;
    frames_.assign(1, first.data);
    // Further frames of the same size follow directly; anything else ends the stream.
    for (uint64_t next = first.data + bytes; next < size;) {
      Header h;
      // A header that does not parse ends the list without failing the file, and the frames found
      // so far are kept. With 4 x 2 pictures and 11-byte headers, pixels start at 11, the next
      // header at 11 + 24 = 35 and its pixels at 46.
      if (file->Seek(int32_t(next), 0) != next || !ReadHeader(file, &h)) break;
      if (h.width != first.width || h.height != first.height || h.maxval != first.maxval) break;
      if (h.data + bytes > size) break;
      frames_.push_back(h.data);
      next = h.data + bytes;
    }
    width = int32_t(first.width);
    height = int32_t(first.height);
    maxval_ = first.maxval;
    depth = 24;
    ComputeLineSize();
    pitch = (line_bytes + 3) & ~3;
    frame_count = int32_t(frames_.size());
    current_frame = -1;
    return kFilterOk;
  }

  int32_t ReadFrame(CInputFile* file, uint8_t* pixels, int32_t out_pitch, uint8_t*, int32_t) override {
    if (!pixels) return kFilterBadArguments;
    // current_frame moves on only after the last row, so a frame that failed midway is tried again
    // by the next call.
    const int32_t frame = current_frame + 1;
    if (frame >= frame_count) return int32_t(0x40000002);
    if (file->Seek(int32_t(frames_[size_t(frame)]), 0) != frames_[size_t(frame)]) return int32_t(0x40000001);
    std::vector<uint8_t> rgb(size_t(width) * 3), bgr(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
      const uint32_t status = file->ReadExact(rgb.data(), uint32_t(rgb.size()));
      if (status) return int32_t(status);
      // Scales each sample to 0..255 and swaps red and blue: with maxval 15, a sample of 7 becomes
      // 7 * 255 / 15 = 119, and red (k = 0) lands in byte 2 of the pixel.
      for (int32_t x = 0; x < width; ++x)
        for (int32_t k = 0; k < 3; ++k) bgr[size_t(3 * x + 2 - k)] = uint8_t(rgb[size_t(3 * x + k)] * 255u / maxval_);
      ConvertLine(plugin::Line(pixels, out_pitch, y), bgr.data(), width);
    }
    current_frame = frame;
    return kFilterOk;
  }

  int32_t SaveImage(COutputFile* file, const uint8_t* pixels, int32_t w, int32_t h, int32_t save_depth,
                    int32_t in_pitch, const platform::LOGPALETTE* pal, const void*, int32_t) override {
    if (!file || !pixels || w < 1 || h < 1) return kFilterBadArguments;
    // A still needs no BeginSave, since WriteFrame is static and works from its arguments alone;
    // the empty comment leaves the checksum line out.
    return WriteFrame(file, "", pixels, w, h, in_pitch, save_depth, pal);
  }

  // a1..a3: width, height and depth of the frames.
  int32_t BeginSave(COutputFile*, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t, uintptr_t, uintptr_t,
                    uintptr_t, uintptr_t, uintptr_t) override {
    // Nothing is written yet: each frame brings its own header in SaveFrame, which also takes its
    // size and depth from its own arguments.
    const int32_t d = int32_t(a3);
    if (d != 8 && d != 15 && d != 16 && d != 24 && d != 32) return kFilterBadDepth;
    if (int32_t(a1) < 1 || int32_t(a2) < 1) return kFilterBadArguments;
    width = int32_t(a1);
    height = int32_t(a2);
    depth = d;
    ComputeLineSize();
    current_frame = -1;
    return kFilterOk;
  }

  int32_t SaveFrame(COutputFile* file, const uint8_t* previous, const uint8_t* pixels, int32_t w, int32_t h,
                    int32_t in_pitch, int32_t frame_depth, const platform::LOGPALETTE* pal, uintptr_t, uintptr_t,
                    uintptr_t, uintptr_t, uintptr_t) override {
    if (!file || !pixels) return kFilterBadArguments;
    // The palette is copied and kept, so a later frame that comes without one uses the last one
    // given. The copy is a 4-byte head and 4 bytes per entry, at most 1028 bytes.
    if (pal) {
      if (!saved_palette_) saved_palette_ = new uint8_t[kFilterPaletteBytes];
      memcpy(saved_palette_, pal, 4 + 4 * size_t(std::min<int>(pal->palNumEntries, 256)));
    }
    char comment[32];
    // The previous frame is hashed with this frame's size, pitch and depth, so it must be laid out
    // the same way.
    if (previous)
      snprintf(comment, sizeof comment, "# prev %08x\n", plugin::FrameChecksum(previous, w, h, in_pitch, frame_depth));
    else
      snprintf(comment, sizeof comment, "# prev none\n");
    const int32_t status = WriteFrame(file, comment, pixels, w, h, in_pitch, frame_depth,
                                      reinterpret_cast<const platform::LOGPALETTE*>(saved_palette_));
    // Counts only frames that were written in full.
    if (status == 0) ++current_frame;
    return status;
  }

 private:
  static int32_t WriteFrame(COutputFile* file, const char* comment, const uint8_t* pixels, int32_t w, int32_t h,
                            int32_t in_pitch, int32_t frame_depth, const platform::LOGPALETTE* pal) {
    // Maxval is 255 because PixelRGB gives 8-bit values. It shifts the narrower channels up
    // without filling the low bits, so white at depth 16 is saved as 248, 252, 248.
    const std::string head = "P6\n" + std::string(comment) + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    int32_t status = plugin::Write(file, out);
    std::vector<uint8_t> line(size_t(w) * 3);
    // Rows go out top first and without padding. A failed header write skips them all, and a
    // failed row stops the rest.
    for (int32_t y = 0; y < h && status == 0; ++y) {
      for (int32_t x = 0; x < w; ++x) plugin::PixelRGB(plugin::Line(pixels, in_pitch, y), x, frame_depth, pal, &line[size_t(3 * x)]);
      status = plugin::Write(file, line);
    }
    return status;
  }

  // File offsets of each frame's first pixel byte; all frames share one size and maxval.
  std::vector<uint32_t> frames_;
  uint32_t maxval_ = 255;
  // Null until a frame brings a palette; owned here and freed by the destructor.
  uint8_t* saved_palette_ = nullptr;
};

// Narrow strings, to match the return types of GetFilterName and GetFilterExts; the null ends the
// list.
const char* const kExtensions[] = {"ppm", "pnm", nullptr};

}  // namespace

PLUGIN_EXPORT void* CreateFilter(uint32_t) { return new (std::nothrow) PpmFilter(); }
// Parses the whole header, not just the magic, so a file with a bad size or maxval is turned down
// here already.
PLUGIN_EXPORT int32_t CanReadFile(CInputFile* file) {
  Header h;
  return ReadHeader(file, &h);
}
PLUGIN_EXPORT uint32_t GetFilterID() { return plugin::FourCC("PPM "); }
PLUGIN_EXPORT const char* GetFilterName() { return "Portable Pixmap"; }
PLUGIN_EXPORT const char* const* GetFilterExts() { return kExtensions; }
PLUGIN_EXPORT uint32_t GetPriority() { return 200; }
