// Base of the filter objects that image filter plug-ins create.
//
// A filter reads one image file (header, then frames) into the caller's
// buffers and may write stills or animations. Plug-ins derive from this class
// and link the library; the order of the virtual operations and of the fields
// is part of the plug-in interface. The base converts lines from the file's
// depth to the read format asked by SetReadFormat, with a 64K inverse table
// for 8-bit output. Copies are shallow: a copy shares the buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/core/KorvexApi.h"

class CInputFile;
class COutputFile;

// The palette block of a filter: version 0x300, entry count, 256 entries.
inline constexpr uint32_t kFilterPaletteBytes = 4 + 256 * 4;
// Marks an inverse-table entry not computed yet.
inline constexpr uint8_t kInverseUnknown = 253;

// Result codes shared by filters and image file sessions.
enum FilterResult : int32_t {
  kFilterOk = 0,
  kFilterNoMemory = 1,
  kFilterCannotOpen = 2,
  kFilterCannotCreate = 3,
  kFilterUnknownFormat = 5,
  kFilterNoFile = 7,
  kFilterNotSupported = 8,
  kFilterNotReady = 9,
  kFilterBadDepth = 10,
  kFilterDepthBelow8 = 12,
  kFilterBadSize = 13,
  kFilterBadArguments = 14,
  kFilterNoFormat = 15,
  kFilterInputOpen = 17,
};

// Depth bits of GetSupportedDepths.
inline constexpr uint32_t kDepthFlag8 = 4, kDepthFlag15 = 8, kDepthFlag16 = 0x10, kDepthFlag24 = 0x20,
                          kDepthFlag32 = 0x40;

class KORVEX_CLASS_API CFilterImpl {
 public:
  CFilterImpl();
  CFilterImpl(const CFilterImpl&) = default;
  CFilterImpl& operator=(const CFilterImpl&) = default;

  // Slot order, binding for plug-ins.
  virtual ~CFilterImpl();
  virtual void Release() = 0;
  virtual void FilterOp2(uintptr_t a, uintptr_t b);
  virtual uint32_t GetFilterID() = 0;
  virtual int32_t FilterOp4() = 0;
  virtual uint32_t GetSupportedDepths();
  virtual int32_t FilterOp6();
  virtual void FilterOp7(uintptr_t value);
  virtual int32_t CanReadFile(CInputFile* file) = 0;
  virtual int32_t IsImageFormat();
  virtual int32_t IsAnimationFormat();
  virtual int32_t CanSaveImage();
  virtual int32_t CanSaveAnimation();
  // Reads the header and sets the fields; 0 on success.
  virtual int32_t BeginRead(CInputFile* file) = 0;
  // The next frame into the caller's buffer in the read format; 0 on success.
  virtual int32_t ReadFrame(CInputFile* file, uint8_t* pixels, int32_t pitch, uint8_t* alpha,
                            int32_t alpha_pitch) = 0;
  // alpha: the alpha plane, or (alpha pitch 0) a pointer to the transparent colour.
  virtual int32_t SaveImage(COutputFile* file, const uint8_t* pixels, int32_t width, int32_t height,
                            int32_t depth, int32_t pitch, const platform::LOGPALETTE* palette, const void* alpha,
                            int32_t alpha_pitch);
  virtual void EndRead(CInputFile* file);
  virtual void EndSave(COutputFile* file);
  virtual int32_t GetWidth();
  virtual int32_t GetHeight();
  virtual int32_t GetPitch();
  virtual int32_t GetDepth();
  virtual int32_t GetImageSize();
  virtual platform::LOGPALETTE* GetPalette();
  // Nonzero when the file names a transparent colour (0x00BBGGRR into *colour).
  virtual int32_t GetTransparentColor(uint32_t* colour);
  virtual int32_t HasAlpha();
  virtual int32_t SetReadFormat(int32_t depth, const platform::LOGPALETTE* palette);
  virtual int32_t IsAnimated();
  virtual int32_t GetFrameCount();
  virtual int32_t GetCurrentFrame();
  virtual void GetRect(platform::RECT* rect);
  virtual int32_t FilterOp31();
  virtual int32_t FilterOp32();
  virtual int32_t FilterOp33();
  virtual int32_t FilterOp34(uintptr_t value);
  virtual int32_t FilterOp35();
  virtual int32_t FilterOp36();
  virtual void RewindRead();
  virtual int32_t BeginSave(COutputFile* file, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                            uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9);
  virtual int32_t SaveFrame(COutputFile* file, const uint8_t* previous, const uint8_t* pixels, int32_t width,
                            int32_t height, int32_t pitch, int32_t depth, const platform::LOGPALETTE* palette,
                            uintptr_t e1, uintptr_t e2, uintptr_t e3, uintptr_t e4, uintptr_t e5);
  virtual void FilterOp40(COutputFile* file, uintptr_t value);

  // Non-virtual helpers for plug-ins.
  // A zeroed palette block (made when missing) with `count` entries; 1, or 0
  // when memory is short or count lies outside 0..256.
  int32_t SetPaletteSize(int32_t count);
  // Bytes per pixel and line bytes from width and depth.
  void ComputeLineSize();
  // One line of `count` pixels from the file depth into the read format.
  void ConvertLine(uint8_t* destination, const uint8_t* source, int32_t count);
  static int32_t FindNearestIndex(const platform::LOGPALETTE* palette, int32_t red, int32_t green, int32_t blue);
  int32_t UpdateConversion();
  int32_t BuildPaletteMap();

  // For callers that build the base part through the exports.
  static CFilterImpl* ConstructAt(void* where);
  static CFilterImpl* CopyConstructAt(void* where, const CFilterImpl& other);

  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t line_bytes = 0;
  int32_t pitch = 0;
  int32_t bytes_per_pixel = 0;
  int32_t alpha = 0;
  uint32_t plugin_words[3] = {0, 0, 0};
  int32_t frame_count = 1;
  int32_t current_frame = -1;  // -1: no frame read or written yet; the plug-in keeps it
  uint32_t op34_word = 0;
  uint32_t op33_word = 0;
  platform::LOGPALETTE* palette = nullptr;
  int32_t converting = 0;
  int32_t palette_changed = 0;
  int32_t read_depth = 0;  // 0 until SetReadFormat sets it
  int32_t read_bytes_per_pixel = 0;
  platform::LOGPALETTE* target_palette = nullptr;
  platform::LOGPALETTE* source_palette = nullptr;
  uint8_t* index_map = nullptr;
  uint8_t* inverse_table = nullptr;

 private:
  uint8_t inverse_lookup(uint32_t key, int32_t red, int32_t green, int32_t blue);
  void free_read_tables();
};

// The field offsets are pinned in CFilterImpl.cpp.
