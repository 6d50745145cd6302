// Shared pieces of the test plug-ins: little-endian reads through the
// library's file objects, line access for both row orders, and the exported
// entry points every plug-in has.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/core/KorvexFiles.h"
#include "runtime/filters/CFilterImpl.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace plugin {

constexpr uint32_t FourCC(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}

inline bool Read(CInputFile* file, void* out, uint32_t bytes) { return file->ReadExact(out, bytes) == 0; }

inline bool Read16(CInputFile* file, uint32_t* out) {
  uint8_t b[2];
  if (!Read(file, b, 2)) return false;
  *out = b[0] | b[1] << 8;
  return true;
}

inline bool Read32(CInputFile* file, uint32_t* out) {
  uint8_t b[4];
  if (!Read(file, b, 4)) return false;
  *out = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
  return true;
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

inline int32_t Write(COutputFile* file, const std::vector<uint8_t>& bytes) {
  return bytes.empty() ? 0 : int32_t(file->Write(bytes.data(), uint32_t(bytes.size())));
}

// Line y (0 = top) of a caller's pixel block.
inline const uint8_t* Line(const uint8_t* pixels, int32_t pitch, int32_t y) {
  return pixels + int64_t(pitch) * y;
}
inline uint8_t* Line(uint8_t* pixels, int32_t pitch, int32_t y) { return pixels + int64_t(pitch) * y; }

// Red, green and blue of pixel x of a line at a save depth.
inline void PixelRGB(const uint8_t* line, int32_t x, int32_t depth, const platform::LOGPALETTE* palette,
                     uint8_t* rgb) {
  switch (depth) {
    case 8: {
      const uint8_t i = line[x];
      if (palette && i < palette->palNumEntries) {
        rgb[0] = palette->palPalEntry[i].peRed;
        rgb[1] = palette->palPalEntry[i].peGreen;
        rgb[2] = palette->palPalEntry[i].peBlue;
      } else {
        rgb[0] = rgb[1] = rgb[2] = 0;
      }
      break;
    }
    case 15:
    case 16: {
      const uint32_t p = line[2 * x] | line[2 * x + 1] << 8;
      if (depth == 15) {
        rgb[0] = uint8_t((p >> 7) & 0xF8), rgb[1] = uint8_t((p >> 2) & 0xF8), rgb[2] = uint8_t((p << 3) & 0xF8);
      } else {
        rgb[0] = uint8_t((p >> 8) & 0xF8), rgb[1] = uint8_t((p >> 3) & 0xFC), rgb[2] = uint8_t((p << 3) & 0xF8);
      }
      break;
    }
    default: {
      const uint8_t* px = line + x * (depth / 8);
      rgb[0] = px[2], rgb[1] = px[1], rgb[2] = px[0];
    }
  }
}

// FNV-1a over the lines of a frame as the caller laid them out.
inline uint32_t FrameChecksum(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t depth) {
  uint32_t hash = 2166136261u;
  const int32_t bytes = width * ((depth + 1) / 8);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* line = Line(pixels, pitch, y);
    for (int32_t i = 0; i < bytes; ++i) hash = (hash ^ line[i]) * 16777619u;
  }
  return hash;
}

}  // namespace plugin
