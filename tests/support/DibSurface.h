// A 24-bit surface of the platform's GDI for the programs that draw pages
// into memory (benchmark drivers).
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"

// A width x height surface selected into `dc`; *bits receives its pixels, rows
// bottom-up, blue-green-red, each row padded to a multiple of 4 bytes. The
// caller deletes it after the DC.
inline platform::HBITMAP MakeDibSurface(platform::HDC dc, int32_t width, int32_t height, void** bits) {
  platform::BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(platform::BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  *bits = nullptr;
  platform::HBITMAP bitmap = platform::CreateDIBSection(dc, &info, platform::DIB_RGB_COLORS, bits, nullptr, 0);
  platform::SelectObject(dc, bitmap);
  return bitmap;
}
