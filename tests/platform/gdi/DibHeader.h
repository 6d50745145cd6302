// DIB headers for the GDI tests.
#pragma once

#include "platform/base/Types.h"

namespace gdi_test {

// A header with room for 256 colours or three masks.
struct Header {
  platform::BITMAPINFOHEADER h;
  uint32_t colors[256];
  platform::BITMAPINFO* info() { return reinterpret_cast<platform::BITMAPINFO*>(this); }
};

inline Header Info(int width, int height, int bits, platform::DWORD compression = platform::BI_RGB) {
  Header info{};
  info.h.biSize = sizeof(platform::BITMAPINFOHEADER);
  info.h.biWidth = width;
  info.h.biHeight = height;
  info.h.biPlanes = 1;
  info.h.biBitCount = static_cast<platform::WORD>(bits);
  info.h.biCompression = compression;
  return info;
}

}  // namespace gdi_test
