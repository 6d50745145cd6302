// The image operations of the flat interface: adding images to bank table 0
// from raw, byte-run packed or run-length sources, deleting them with their
// masks and cached surface, their masks, information and pixel export.
// Every operation accepts a null context and then fails (0 or null).
#pragma once

#include <cstdint>

#include "runtime/core/CollisionMask.h"
#include "runtime/core/ImageBank.h"
#include "platform/base/Types.h"

namespace korvex {

// AddImage flags besides the source mode in bits 0-3.
inline constexpr uint32_t kAddSecondPlane = 0x10;    // 4-bit sources: a second plane
inline constexpr uint32_t kAddShared = 0x20;         // reuse an identical image
inline constexpr uint32_t kAddRunLength = 0x80;      // store in the run-length form
inline constexpr uint32_t kAddAlpha = 0x1000;        // an alpha plane follows the source pixels
inline constexpr uint32_t kAddSourceRunLength = 0x4000;  // the source is a run-length block

// Export 162: width and height are taken as 16-bit values and must not be 0;
// the image number, 0 on failure. source may be null (a blank image);
// palette_or_table is a LOGPALETTE (8-bit source into another mode) or a
// 256-byte remap table (8-bit source into an 8-bit bank), or null.
int32_t AddImage(AppContext* context, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y, int32_t action_x,
                 int32_t action_y, uint32_t transparent, uint32_t flags, const void* source,
                 const void* palette_or_table);
// Export 163: the reference count left; at 0 the masks and cached surface go too.
int32_t DeleteImage(AppContext* context, int32_t number);
int32_t LockImage(AppContext* context, int32_t number);
int32_t FreeImageMasks(AppContext* context, int32_t number);
// Export 164: builds mask kind (flags bit 0) of image n into table 2 or 3; null on failure.
CollisionMask* CreateImageMask(AppContext* context, int32_t number, uint32_t flags);
// Export 171: the stored mask, else CreateImageMask.
CollisionMask* GetImageMask(AppContext* context, int32_t number, uint32_t flags);
// Export 153: 1, or 0 for no such image.
int32_t GetImageInfo(AppContext* context, int32_t number, ImageInfo* out);
// Export 155: the image's pixel bytes (raw with depth flags 0 or an alpha
// plane, else byte-run packed) into out, or with out null the size needed.
uint32_t ExportImagePixels(AppContext* context, int32_t number, uint32_t depth_flags, void* out);
// Export 154: 1 when every pixel of image n is transparent.
int32_t IsImageTransparent(AppContext* context, int32_t number);

// Export 786: the image's information after scaling (truncated toward zero)
// and turning by angle degrees; checksum and data size 0. 0 for no image or
// a non-finite angle or scale.
int32_t GetTransformedImageInfo(AppContext* context, int32_t number, float angle, float scale_x, float scale_y,
                                ImageInfo* out);
// Export 161: an image from a packed DIB (with 0x1000 an alpha plane follows
// it); the placement record gives hot spot and action point at offsets 20-26
// (the ImageInfo layout), null for none.
int32_t AddImageFromDIB(AppContext* context, const ImageInfo* placement, const platform::BITMAPINFO* dib,
                        uint32_t transparent, uint32_t flags);
// Export 160: shared, transparent colour 0.
int32_t AddImageFromDIBShared(AppContext* context, const ImageInfo* placement, const platform::BITMAPINFO* dib);
// Export 159: the image as a packed DIB of a display mode (0: 8 bits for mode
// 3, 24 bits for modes 4, 6, 7 and 8); with out null the size needed.
uint32_t ImageToDIB(AppContext* context, int32_t number, int32_t mode, void* out);
// Export 156: image n stretched over a width x height buffer in the
// context's format (bank row layout; mode 7 taken as 15 bits).
int32_t DrawImageToBuffer(AppContext* context, int32_t number, int32_t width, int32_t height, void* buffer);
// Export 151: an uncompressed 8- to 32-bit packed DIB filled with the colour.
int32_t FillDIB(platform::BITMAPINFO* dib, uint32_t colour);
// Export 152: an uncompressed 8-bit packed DIB remapped through the table
// (or to the context's palette), its colour table then the context palette's.
int32_t RemapDIB8(platform::BITMAPINFO* dib, AppContext* context, const uint8_t* table);

}  // namespace korvex
