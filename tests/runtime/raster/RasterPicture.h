#pragma once
// A picture for raster routine tests: rows of a given depth with guard bytes
// around every row, stored top-down or bottom-up, described by a SurfaceState.

#include <cstdint>
#include <random>
#include <vector>

#include "runtime/raster/RasterRow.h"

constexpr int32_t kGuardBytes = 8;  // before and after every row
constexpr uint8_t kGuardValue = 0xA5;

class RasterPicture {
 public:
  RasterPicture(int32_t width, int32_t height, int32_t depth, bool bottom_up, uint32_t flags = 0);
  RasterPicture(const RasterPicture& other);
  RasterPicture& operator=(const RasterPicture&) = delete;

  SurfaceState* state() { return &state_; }
  const SurfaceState* state() const { return &state_; }
  uint8_t* pixel(int32_t x, int32_t y) { return state_.PixelAt(x, y); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  bool GuardsIntact() const;

  // Pixels drawn from a few colours (so that keys match often); at 32 bits the
  // fourth byte is 0 or 1 unless zero_fourth.
  void FillRandom(std::mt19937& rng, bool zero_fourth = false);
  // A plane of random alpha values, mostly 0, 255 and a few in between.
  void AddAlphaPlane(std::mt19937& rng, bool bottom_up);
  uint32_t Pixel(int32_t x, int32_t y) const;  // the native bytes as a number

 private:
  void Rebase();

  SurfaceState state_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> alpha_;
  int32_t row_bytes_;
  bool alpha_bottom_up_ = false;
};

// Colours the random pictures are drawn from, as native 0x00RRGGBB.
constexpr uint32_t kPictureColours[] = {0x000000, 0xFF00FF, 0x123456, 0xFFFFFF, 0x808080};
