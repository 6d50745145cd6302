// cImageSurface: a surface laid over the pixels of an image bank entry, raw
// or in the run-length transparency form (drawn by the run-length routine
// row; a plain copy is made with Create and an opaque blit when addressable
// pixels are needed). A view never frees the entry and must not outlive its
// lock. Also: the cache of display-driver copies of images (table 4).
#pragma once

#include <cstdint>

#include "runtime/core/AppContext.h"
#include "runtime/core/ImageBank.h"
#include "runtime/surface/SurfaceImplementation.h"

class cSurfaceHandle;

class cImageSurface : public cSurfaceImplementation {
 public:
  // Depth, palette (8 bits: the context's, one reference) and routine row from
  // the context's display mode; no pixels.
  explicit cImageSurface(AppContext* context);
  cImageSurface(AppContext* context, ImageEntry* entry);
  ~cImageSurface() override;

  // Plain pixels, 4-byte aligned rows, owned; null on failure.
  cSurfaceImplementation* Create(int32_t width, int32_t height) override;
  // 1 when the pixels are run-length compressed.
  int32_t HasCustomPixels() override;

  void AttachImage(ImageEntry* entry);
  // Views outside pixels in the bank row layout (or a run-length block) of
  // this surface's depth; no alpha plane.
  void AttachPixels(uint8_t* data, int32_t width, int32_t height, bool run_length);
  void SetFormat(int32_t depth, korvex::SharedPalette* palette);
  // Pixel bytes plus alpha plane bytes.
  uint32_t GetPackedImageSize();
  // Pixel bytes then alpha bytes into buffer; the total, 0 without buffer or pixels.
  uint32_t CopyImageBytes(uint8_t* buffer);
  // The bank's byte-run packing over pixel bytes then alpha bytes.
  uint32_t PackImage(uint8_t* buffer, uint32_t depth_flags);
  uint32_t PackedImageSize(uint32_t depth_flags);
  // The row's run-length size header (three words) and block.
  void MeasureRle(uint32_t* header_out);
  void EncodeRle(uint8_t* block);

  int32_t ownsPixels = 0;  // nonzero: buffer was allocated by Create and is freed here
};

namespace image_surfaces {

// Export 981: the cached display-driver copy of image n (its last use now);
// null when there is none and none can be made.
cSurfaceImplementation* GetImageSurface(AppContext* context, int32_t number);
// Export 169: a surface for image n into the handle (kind 1: compressed images
// decompressed; kind 2 with a driver module: a driver surface); 0 when the
// image is missing or memory runs out.
int32_t AttachImageToHandle(AppContext* context, int32_t number, cSurfaceHandle* handle, int32_t kind);
// Export 170.
void ReleaseImageHandle(cSurfaceHandle* handle);
// Drops cached copies unused for more than 10 s, at most once a second.
void PurgeImageSurfaceCache(AppContext* context);
// Export 980: deletes the cached copy of image n and frees its entry; 0 when none.
int32_t FreeImageSurface(AppContext* context, int32_t number);

}  // namespace image_surfaces
