// Internal to runtime/raster: 15- and 16-bit words and their colours. Unpacking
// shifts each channel to the top of its byte without repeating bits; packing
// drops the low bits.
#pragma once

#include <cstdint>

// Colour values 0x00BBGGRR.
constexpr uint32_t Unpack15(uint32_t v) { return (v & 0x1F) << 19 | (v & 0x3E0) << 6 | (v & 0x7C00) >> 7; }
constexpr uint32_t Unpack16(uint32_t v) { return (v & 0x1F) << 19 | (v & 0x7E0) << 5 | (v & 0xF800) >> 8; }
constexpr uint32_t Pack15(uint32_t c) { return (c & 0xF80000) >> 19 | (c & 0xF800) >> 6 | (c & 0xF8) << 7; }
constexpr uint32_t Pack16(uint32_t c) { return (c & 0xF80000) >> 19 | (c & 0xFC00) >> 5 | (c & 0xF8) << 8; }

// The same in the 24-bit native order 0x00RRGGBB, which the effect arithmetic uses.
constexpr uint32_t UnpackNative(uint32_t v, bool is16) {
  return is16 ? (v & 0x1F) << 3 | (v & 0x7E0) << 5 | (v & 0xF800) << 8
              : (v & 0x1F) << 3 | (v & 0x3E0) << 6 | (v & 0x7C00) << 9;
}
constexpr uint32_t PackNative(uint32_t n, bool is16) {
  return is16 ? (n >> 8 & 0xF800) | (n >> 5 & 0x7E0) | (n >> 3 & 0x1F)
              : (n >> 9 & 0x7C00) | (n >> 6 & 0x3E0) | (n >> 3 & 0x1F);
}
static_assert(PackNative(UnpackNative(0xFFFF, true), true) == 0xFFFF);
static_assert(PackNative(UnpackNative(0x7FFF, false), false) == 0x7FFF);
