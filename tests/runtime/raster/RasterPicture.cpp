/*
 * Builds pictures for the raster tests, each row set between guard bytes that reveal writes
 * outside it. A surface state describes the picture to the raster routines and points into buffers
 * held here. Those pointers must be worked out again whenever a buffer is created, copied or
 * resized, and a single routine does this for pixels and alpha alike. Random filling favours the
 * values that blits treat specially.
 */
#include "RasterPicture.h"

#include <cstring>

RasterPicture::RasterPicture(int32_t width, int32_t height, int32_t depth, bool bottom_up, uint32_t flags) {
  state_.width = width;
  state_.height = height;
  state_.depth = depth;
  state_.depthClass = DepthClassOf(depth);
  state_.bytesPerPixel = (depth + 7) / 8;
  state_.flags = flags;
  state_.rasterRow = &RasterRowOf(state_.depthClass);
  row_bytes_ = width * state_.bytesPerPixel;
  state_.pitch = row_bytes_ + 2 * kGuardBytes;
  state_.bottomUp = bottom_up;
  state_.rowStep = bottom_up ? -state_.pitch : state_.pitch;
  state_.clipRight = width;
  state_.clipBottom = height;
  // Pixels start out with the guard value too, not as zero.
  bytes_.assign(size_t(state_.pitch) * height, kGuardValue);
  Rebase();
}

RasterPicture::RasterPicture(const RasterPicture& other)
    : state_(other.state_), bytes_(other.bytes_), alpha_(other.alpha_), row_bytes_(other.row_bytes_),
      alpha_bottom_up_(other.alpha_bottom_up_) {
  // The copied state still points into the other picture's buffers. An alpha pointer that a test
  // set by hand, with alpha_ empty, is not redirected and stays shared.
  Rebase();
}

void RasterPicture::Rebase() {
  state_.buffer = bytes_.data();
  uint8_t* top = bytes_.data() + kGuardBytes;
  // Bottom-up pictures start at the last row in memory and step back: with a pitch of 40 and 3
  // rows, row 0 lies 80 bytes after top.
  state_.row0 = state_.bottomUp ? top + size_t(state_.pitch) * (state_.height - 1) : top;
  if (!alpha_.empty()) {
    state_.alphaBuffer = alpha_.data();
    state_.alphaRow0 = alpha_bottom_up_ ? alpha_.data() + size_t(state_.width) * (state_.height - 1) : alpha_.data();
    state_.alphaPitch = state_.width;
    state_.alphaRowStep = alpha_bottom_up_ ? -state_.width : state_.width;
  }
}

bool RasterPicture::GuardsIntact() const {
  for (int32_t y = 0; y < state_.height; ++y) {
    const uint8_t* row = bytes_.data() + size_t(state_.pitch) * y;
    for (int32_t i = 0; i < kGuardBytes; ++i)
      if (row[i] != kGuardValue || row[kGuardBytes + row_bytes_ + i] != kGuardValue) return false;
  }
  return true;
}

void RasterPicture::FillRandom(std::mt19937& rng, bool zero_fourth) {
  std::uniform_int_distribution<size_t> pick(0, std::size(kPictureColours) - 1);
  std::uniform_int_distribution<int> coin(0, 1);
  for (int32_t y = 0; y < state_.height; ++y)
    for (int32_t x = 0; x < state_.width; ++x) {
      uint32_t v = kPictureColours[pick(rng)];
      if (coin(rng) == 0) v ^= uint32_t(rng()) & 0x00FFFFFF;  // also colours of their own
      // The fourth byte becomes 0 or 1, so a key colour turns up both as the exact key and as a
      // near miss.
      if (state_.bytesPerPixel == 4 && !zero_fourth) v |= uint32_t(coin(rng)) << 24;
      std::memcpy(pixel(x, y), &v, size_t(state_.bytesPerPixel));
    }
}

void RasterPicture::AddAlphaPlane(std::mt19937& rng, bool bottom_up) {
  alpha_.resize(size_t(state_.width) * state_.height);
  std::uniform_int_distribution<int> kind(0, 3);
  for (uint8_t& a : alpha_) {
    int k = kind(rng);
    // About a quarter of the values are 0 and a quarter 255, the two that blits handle without
    // mixing.
    a = k == 0 ? 0 : k == 1 ? 255 : uint8_t(rng());
  }
  alpha_bottom_up_ = bottom_up;
  // Resizing may have moved the plane, and the state has no pointer to it until now.
  Rebase();
}

uint32_t RasterPicture::Pixel(int32_t x, int32_t y) const {
  uint32_t v = 0;
  std::memcpy(&v, state_.PixelAt(x, y), size_t(state_.bytesPerPixel));
  return v;
}
