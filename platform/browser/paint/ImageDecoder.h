#pragma once
// Internal to the browser engine: the pictures of a page's images, decoded
// from PNG, GIF (its first frame), JPEG and BMP files into cairo surfaces by
// the system's libraries (gdk-pixbuf, and giflib for GIF).

#include <atomic>
#include <cstdint>
#include <string_view>

struct _cairo_surface;

namespace platform::browser {

// No side of a picture past this many pixels is decoded.
inline constexpr int32_t kMaxImageSide = 16384;
// What the decoded pictures of one page may hold together (4 bytes a pixel).
inline constexpr uint64_t kMaxPagePixelBytes = uint64_t{256} << 20;

// Bytes of decoded pixels a page has left; decoding threads take from it.
class PixelBudget {
 public:
  explicit PixelBudget(uint64_t bytes) : left_(bytes) {}
  // Takes `bytes`; false (taking nothing) when fewer are left.
  bool Take(uint64_t bytes);

 private:
  std::atomic<uint64_t> left_;
};

// Decodes a picture, its format told by its signature (not by what a server
// calls it). Its size is read from its header first: a picture with a side
// past kMaxImageSide, or more pixels than the budget has left, is refused
// before anything is decoded. Null for a refused or broken picture; else an
// ARGB32 surface the caller owns (its bytes are taken from `budget`).
_cairo_surface* DecodeImage(std::string_view bytes, PixelBudget& budget);

}  // namespace platform::browser
