#pragma once
// Internal to the browser engine: the pictures of a page's images, decoded
// from PNG, GIF (its first frame), JPEG, BMP and SVG files into cairo surfaces
// by the system's libraries (libpng, libjpeg, giflib, gdk-pixbuf for BMP,
// librsvg for SVG), on the fetch threads, as their bytes arrive.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/browser/net/ResourceLoader.h"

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
  // Gives back what a decoder held only while it worked, or what a failed
  // decode took.
  void Give(uint64_t bytes) { left_ += bytes; }
  uint64_t left() const { return left_; }

 private:
  std::atomic<uint64_t> left_;
};

// Decodes a picture, its format told by its signature (not by what a server
// calls it). Its size is read from its header first: a picture with a side
// past kMaxImageSide, or more pixels than the budget has left, is refused
// before anything is decoded. Null for a refused or broken picture; else an
// ARGB32 surface the caller owns (its bytes are taken from `budget`).
_cairo_surface* DecodeImage(std::string_view bytes, PixelBudget& budget);

// One picture decoded as its bytes arrive. Its size is read from the header
// as soon as that is in: a refused size, or what the decoder would hold
// (its output and working buffers) past the budget, refuses the picture at
// once, so that no further bytes come or are decoded. The decoding itself
// stops between rows and scans once `cancel` turns true.
class PictureDecoder final : public PictureSink {
 public:
  PictureDecoder(PixelBudget& budget, const std::atomic<bool>& cancel) : budget_(budget), cancel_(cancel) {}
  ~PictureDecoder() override;
  bool Feed(std::string_view bytes) override;
  _cairo_surface* Finish() override;

 private:
  bool Weigh();

  PixelBudget& budget_;
  const std::atomic<bool>& cancel_;
  std::string bytes_;
  int format_ = 0;
  int32_t width_ = 0, height_ = 0;
  uint64_t taken_ = 0;  // from the budget
  bool weighed_ = false;
  bool refused_ = false;
};

// Bytes that pictures' decoders have taken in, in this process (for tests:
// a refused picture's stop at its header).
uint64_t PictureBytesTakenIn();
// Sets up, once and on the calling (host's) thread, what the libraries
// built on GLib initialise on first use (their types, gdk-pixbuf's
// modules), so that fetch threads never do it at once.
void PreparePictureDecoders();

// Pictures whose decoding is under way, in this process.
size_t PicturesBeingDecoded();

}  // namespace platform::browser
