// An image file session: one image filter manager, an input and/or output
// file and the selected filter object. It detects which plug-in reads a
// file, reads images and frames in the asked format, saves stills in one
// call and writes animations frame by frame, keeping the previous frame for
// the filter. Answers are the FilterResult codes; codes of the filters and
// of the file layer pass through unchanged. A plain record: callers place it
// anywhere and construct and destroy it through the exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Types.h"

class CImageFilterMgr;
class CFilterImpl;
class CInputFile;
class COutputFile;

class CImageFileSession {
 public:
  explicit CImageFileSession(CImageFilterMgr* manager);
  ~CImageFileSession();
  CImageFileSession(const CImageFileSession&) = delete;
  CImageFileSession& operator=(const CImageFileSession&) = delete;

  void Close();
  int32_t SelectFilterByID(uint32_t id);
  int32_t SelectFilterByIndex(int32_t index);
  uint32_t GetFilterID();
  int32_t GetFilterIndex();
  const char* GetFilterNameA();
  const char16_t* GetFilterNameW();

  int32_t OpenInput(CInputFile* file);
  int32_t OpenFileW(const char16_t* path);
  int32_t OpenFileA(const char* path);
  int32_t DetectFilter();
  int32_t SetReadFormat(int32_t width, int32_t height, int32_t depth, const platform::LOGPALETTE* palette);
  int32_t ReadImage(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t depth,
                    const platform::LOGPALETTE* palette, uint8_t* alpha, int32_t alpha_pitch);
  int32_t GoToFrame(uint8_t* pixels, int32_t pitch, int32_t frame);
  void Rewind();

  int32_t SaveImageFileW(const char16_t* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t depth,
                         int32_t pitch, const platform::LOGPALETTE* palette, const void* alpha, int32_t alpha_pitch);
  int32_t SaveImageFileA(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t depth,
                         int32_t pitch, const platform::LOGPALETTE* palette, const void* alpha, int32_t alpha_pitch);
  int32_t BeginSave(COutputFile* file, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                    uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9);
  int32_t BeginSaveW(const char16_t* path, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                     uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9);
  int32_t BeginSaveA(const char* path, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                     uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9);
  int32_t SaveFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t depth,
                    const platform::LOGPALETTE* palette, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d);
  int32_t SaveFrameEx(const uint8_t* pixels, const uint8_t* previous, int32_t width, int32_t height, int32_t pitch,
                      int32_t depth, const platform::LOGPALETTE* palette, uintptr_t e1, uintptr_t e2, uintptr_t e3,
                      uintptr_t e4, uintptr_t e5);
  int32_t CanSaveImage();
  int32_t CanSaveAnimation();
  void SetUserValue(uint32_t value) { user_value = value; }
  uint32_t GetOutputSize();

  // The selected filter's operations; 0 (nothing for GetRect) without one.
  int32_t GetWidth();
  int32_t GetHeight();
  int32_t GetPitch();
  int32_t GetDepth();
  int32_t GetImageSize();
  platform::LOGPALETTE* GetPalette();
  int32_t GetFrameCount();
  int32_t GetCurrentFrame();
  void GetRect(platform::RECT* rect);
  uint32_t GetSupportedDepths();
  int32_t HasAlpha();
  int32_t IsAnimated();
  int32_t GetTransparentColor(uint32_t* colour);
  void FilterOp7(uintptr_t value);
  void FilterOp40(uintptr_t value);
  int32_t FilterOp31();
  int32_t FilterOp32();
  int32_t FilterOp33();
  int32_t FilterOp34(uintptr_t value);
  int32_t FilterOp35();
  int32_t FilterOp36();

  CImageFilterMgr* manager;
  CInputFile* input = nullptr;
  int32_t owns_input = 0;
  int32_t read_format_set = 0;
  COutputFile* output = nullptr;
  int32_t owns_output = 0;
  uint8_t* previous_frame = nullptr;  // on the library heap; its size is the heap's
  uint32_t user_value = 0;
  CFilterImpl* filter = nullptr;

 private:
  void release_filter();
  void drop_input();
  void free_previous();
  int32_t begin_save(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5, uintptr_t a6,
                     uintptr_t a7, uintptr_t a8, uintptr_t a9);
};

static_assert(offsetof(CImageFileSession, input) == 8 && offsetof(CImageFileSession, read_format_set) == 20);
static_assert(offsetof(CImageFileSession, output) == 24 && offsetof(CImageFileSession, previous_frame) == 40);
static_assert(offsetof(CImageFileSession, filter) == 56 && sizeof(CImageFileSession) == 64);

// Depth flag of GetSupportedDepths for a depth; 0 for other depths.
uint32_t DepthFlag(int32_t depth);
