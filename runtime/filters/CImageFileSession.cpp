/*
 * Drives one filter object through reading and writing images; the methods check the session's
 * state and arguments, then leave the coding to that filter. Reading runs from an open call
 * through DetectFilter to SetReadFormat, which the first ReadImage makes itself if the caller did
 * not, then to ReadImage or GoToFrame. A still image is saved through a file of its own, while an
 * animation needs a selected filter, then a BeginSave call, SaveFrame or SaveFrameEx per frame,
 * and Close to finish. The owns flags tell which files the session deletes, and read_format_set
 * tells whether frames can be read without setting a format again.
 */
#include "runtime/filters/CImageFileSession.h"

#include <cstdlib>
#include <cstring>

#include "platform/files/Files.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/core/KorvexFiles.h"
#include "runtime/core/Memory.h"
#include "runtime/core/WideText.h"
#include "runtime/filters/CFilterImpl.h"
#include "runtime/filters/CFilterMgr.h"

namespace {

constexpr uint32_t kOutputBufferBytes = 4096;

// 8-bit paths use the library's conversion code page setting.
template <typename Call>
int32_t with_wide_path(const char* path, Call call) {
  char16_t* wide = path ? korvex::AnsiToWide(path, -1) : nullptr;
  if (path && !wide) return kFilterNoMemory;
  const int32_t result = call(wide);
  korvex::FreeConvertedString(wide);
  return result;
}

}  // namespace

// 15 and 16 have separate flags, so a filter can accept one and refuse the other. A depth such as
// 4 gives 0, which SaveImageFileW refuses before it asks the filter.
uint32_t DepthFlag(int32_t depth) {
  switch (depth) {
    case 8: return kDepthFlag8;
    case 15: return kDepthFlag15;
    case 16: return kDepthFlag16;
    case 24: return kDepthFlag24;
    case 32: return kDepthFlag32;
    default: return 0;
  }
}

// The manager is borrowed: the destructor leaves it alone, so it must outlive its use here. It may
// be null; then no filter can be selected or detected.
CImageFileSession::CImageFileSession(CImageFilterMgr* owner) : manager(owner) {}

// Releases the filter while the files still exist. EndSave and EndRead are not called here, only
// in Close, so a caller who wants the filter to finish its output calls Close first.
CImageFileSession::~CImageFileSession() {
  free_previous();
  release_filter();
  if (owns_output) delete output;
  if (owns_input) delete input;
}

// The heap call takes the address of a void pointer, hence the local copy; the member has to be
// cleared separately.
void CImageFileSession::free_previous() {
  void* block = previous_frame;
  korvex::FreeAndNull(&block);
  previous_frame = nullptr;
}

void CImageFileSession::release_filter() {
  if (filter) filter->Release();
  filter = nullptr;
}

// Clearing read_format_set together with the input keeps the rule that a set format implies an
// open input. GoToFrame relies on it and does not test input.
void CImageFileSession::drop_input() {
  if (owns_input) delete input;
  input = nullptr;
  owns_input = 0;
  read_format_set = 0;
}

// The filter ends its save and its read before the files go, because both calls are handed the
// file. The filter stays selected, so another file can be opened or saved with it; borrowed files
// are forgotten, not deleted.
void CImageFileSession::Close() {
  read_format_set = 0;
  free_previous();
  if (filter) {
    if (output) filter->EndSave(output);
    if (input) filter->EndRead(input);
  }
  if (owns_output) delete output;
  output = nullptr;
  owns_output = 0;
  drop_input();
}

// The new filter is created before the old one is released, so a failure returns 0 and leaves the
// earlier selection in place.
int32_t CImageFileSession::SelectFilterByID(uint32_t id) {
  CFilterImpl* fresh = manager ? manager->CreateImageFilterByID(id) : nullptr;
  if (!fresh) return 0;
  release_filter();
  filter = fresh;
  return 1;
}

int32_t CImageFileSession::SelectFilterByIndex(int32_t index) {
  if (!manager || index < 0 || index >= manager->GetFilterCount()) return 0;
  CFilterImpl* fresh = manager->CreateImageFilterByIndex(index);
  if (!fresh) return 0;
  release_filter();
  filter = fresh;
  return 1;
}

uint32_t CImageFileSession::GetFilterID() { return filter ? filter->GetFilterID() : 0; }

int32_t CImageFileSession::GetFilterIndex() {
  if (!filter || !manager) return -1;
  return manager->GetFilterIndex(filter->GetFilterID());
}

// An index of 0 or more proves that the manager is there, since GetFilterIndex answers -1 without
// one.
const char* CImageFileSession::GetFilterNameA() {
  const int32_t index = GetFilterIndex();
  return index < 0 ? "" : manager->GetFilterNameA(index);
}

const char16_t* CImageFileSession::GetFilterNameW() {
  const int32_t index = GetFilterIndex();
  return index < 0 ? u"" : manager->GetFilterNameW(index);
}

// The file stays the caller's: if detection fails, the session only forgets it and the caller
// still has to delete it.
int32_t CImageFileSession::OpenInput(CInputFile* file) {
  if (input) return kFilterInputOpen;
  if (!file) return kFilterNoFile;
  input = file;
  owns_input = 0;
  return DetectFilter();
}

// With an input already open, the path is not looked at and detection runs again on that input. A
// file opened here belongs to the session and is deleted if detection fails.
int32_t CImageFileSession::OpenFileW(const char16_t* path) {
  if (!input) {
    if (!path) return kFilterNoFile;
    CInputBufFile* file = CInputBufFile::New();
    if (!file) return kFilterNoMemory;
    if (file->OpenW(path) != korvex::ErrNone) {
      delete file;
      return kFilterCannotOpen;
    }
    input = file;
    owns_input = 1;
  }
  return DetectFilter();
}

int32_t CImageFileSession::OpenFileA(const char* path) {
  return with_wide_path(path, [this](const char16_t* wide) { return OpenFileW(wide); });
}

int32_t CImageFileSession::DetectFilter() {
  if (!input) return kFilterNoFile;
  // A filter selected earlier gets the first try and is replaced only if it refuses the file. The
  // test may move the file position, so it is put back before the manager's search or BeginRead.
  if (filter) {
    const uint32_t at = input->Tell();
    if (!filter->CanReadFile(input)) release_filter();
    if (input->Tell() != at) input->Seek(int32_t(at), 0);
  }
  if (!filter && manager) filter = manager->CreateImageFilterForFile(input);
  int32_t result = kFilterUnknownFormat;
  if (filter) {
    result = filter->BeginRead(input);
    if (result == kFilterOk) {
      // Depths below 8 are refused even though the filter can read them: a 4-bit image ends as
      // kFilterDepthBelow8. Success clears read_format_set, because a format set earlier does not
      // apply to the newly begun read.
      if (filter->GetDepth() > 7) {
        read_format_set = 0;
        return kFilterOk;
      }
      result = kFilterDepthBelow8;
    }
    // Failure leaves neither filter nor input, so the next open call starts afresh. The filter is
    // released first, while the file it was reading still exists.
    release_filter();
  }
  drop_input();
  return result;
}

int32_t CImageFileSession::SetReadFormat(int32_t width, int32_t height, int32_t depth,
                                         const platform::LOGPALETTE* palette) {
  if (!filter || !input) return kFilterNotReady;
  // The size must equal the image's own; it is a check, not a request to scale.
  if (width != filter->GetWidth() || height != filter->GetHeight()) return kFilterBadSize;
  // Depth 0 means the image's own depth. This comes before the palette test so that, for an 8-bit
  // image, depth 0 becomes 8 and a null palette is then replaced by the filter's.
  if (depth == 0) depth = filter->GetDepth();
  if (depth == 8 && !palette) palette = filter->GetPalette();
  const int32_t result = filter->SetReadFormat(depth, palette);
  if (result == kFilterOk) read_format_set = 1;
  return result;
}

int32_t CImageFileSession::ReadImage(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int32_t depth,
                                     const platform::LOGPALETTE* palette, uint8_t* alpha, int32_t alpha_pitch) {
  if (!filter || !input) return kFilterNotReady;
  // Checked here too: a buffer of another size must not reach the filter
  // once the read format is set.
  if (width != filter->GetWidth() || height != filter->GetHeight()) return kFilterBadSize;
  // Depth and palette count only on the call that sets the format; later calls read in that format
  // whatever they pass, until it is set again or the input is closed or detected again.
  if (!read_format_set) {
    const int32_t result = SetReadFormat(width, height, depth, palette);
    if (result != kFilterOk) return result;
  }
  return filter->ReadFrame(input, pixels, pitch, alpha, alpha_pitch);
}

// Moves by decoding, since frames are read in sequence: every frame on the way is written to the
// same pixels. A frame past the end means the last one, and a failing read stops the move with its
// code.
int32_t CImageFileSession::GoToFrame(uint8_t* pixels, int32_t pitch, int32_t frame) {
  if (!read_format_set || !filter) return kFilterNoFormat;
  if (!filter->IsAnimated()) return kFilterNotSupported;
  const int32_t count = filter->GetFrameCount();
  if (frame >= count) frame = count - 1;
  int32_t current = filter->GetCurrentFrame();
  // Going from frame 2 to 5 takes three reads, for 3, 4 and 5. Asking for the current frame reads
  // nothing and leaves pixels as they are.
  if (frame >= current) {
    for (; current < frame; ++current) {
      const int32_t result = filter->ReadFrame(input, pixels, pitch, nullptr, 0);
      if (result != kFilterOk) return result;
    }
    return kFilterOk;
  }
  // Going back restarts from the beginning: from frame 5 to 2 means a rewind and three reads, for
  // 0, 1 and 2. A negative frame stops after the rewind, before the first frame.
  filter->RewindRead();
  if (frame < 0) return kFilterOk;
  int32_t result = kFilterOk;
  for (int32_t i = 0; i <= frame && result == kFilterOk; ++i) result = filter->ReadFrame(input, pixels, pitch, nullptr, 0);
  return result;
}

void CImageFileSession::Rewind() {
  if (filter && filter->IsAnimated()) filter->RewindRead();
}

// Uses a file of its own and leaves the session's input and output alone, so a still can be saved
// while either is open.
int32_t CImageFileSession::SaveImageFileW(const char16_t* path, const uint8_t* pixels, int32_t width, int32_t height,
                                          int32_t depth, int32_t pitch, const platform::LOGPALETTE* palette,
                                          const void* alpha, int32_t alpha_pitch) {
  if (!filter) return kFilterNoFormat;
  if (!path || !pixels || width < 1 || height < 1) return kFilterBadArguments;
  const uint32_t flag = DepthFlag(depth);
  if (!flag || !(filter->GetSupportedDepths() & flag)) return kFilterBadDepth;
  auto* file = new COutputBufFile();
  if (!file) return kFilterNoMemory;
  if (file->CreateW(path, kOutputBufferBytes) != korvex::ErrNone) {
    delete file;
    return kFilterCannotCreate;
  }
  int32_t result = filter->SaveImage(file, pixels, width, height, depth, pitch, palette, alpha, alpha_pitch);
  // Buffered bytes must be written while the handle is open. The first error is the one returned;
  // a later flush or close does not replace it.
  if (result == kFilterOk) result = int32_t(file->Flush());
  // Closed here so that a failing close is reported, not lost in the destructor.
  platform::HANDLE handle = file->handle;
  // Takes the handle away from the object, so that deleting it does not close the same handle
  // twice.
  file->handle = platform::INVALID_HANDLE_VALUE;
  if (!platform::CloseHandle(handle) && result == kFilterOk) result = int32_t(korvex::ErrWrite);
  delete file;
  return result;
}

int32_t CImageFileSession::SaveImageFileA(const char* path, const uint8_t* pixels, int32_t width, int32_t height,
                                          int32_t depth, int32_t pitch, const platform::LOGPALETTE* palette,
                                          const void* alpha, int32_t alpha_pitch) {
  // Tested before the conversion, so a missing filter is reported as such and not hidden by
  // kFilterNoMemory.
  if (!filter) return kFilterNoFormat;
  if (!path) return kFilterBadArguments;
  return with_wide_path(path, [&](const char16_t* wide) {
    return SaveImageFileW(wide, pixels, width, height, depth, pitch, palette, alpha, alpha_pitch);
  });
}

// Callers have checked filter and set output. The nine values pass through uninterpreted; their
// meaning is the filter's.
int32_t CImageFileSession::begin_save(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                                      uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9) {
  return filter->BeginSave(output, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

int32_t CImageFileSession::BeginSave(COutputFile* file, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                     uintptr_t a5, uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9) {
  if (!filter) return kFilterNoFormat;
  if (!filter->CanSaveAnimation()) return kFilterNotSupported;
  // Close ends the earlier save properly, but it also ends and drops an input that is open.
  if (output) Close();
  output = file;
  owns_output = 0;
  return begin_save(a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

int32_t CImageFileSession::BeginSaveW(const char16_t* path, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                      uintptr_t a5, uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9) {
  if (!filter) return kFilterNoFormat;
  if (!filter->CanSaveAnimation()) return kFilterNotSupported;
  // With an output already set, the path is ignored and the save begins on that output. The
  // animation test above comes first so that no file is created for a filter that cannot write
  // one.
  if (!output) {
    if (!path) return kFilterNoFile;
    auto* file = new COutputBufFile();
    if (!file) return kFilterNoMemory;
    if (file->CreateW(path, kOutputBufferBytes) != korvex::ErrNone) {
      delete file;
      return kFilterCannotCreate;
    }
    output = file;
    owns_output = 1;
  }
  return begin_save(a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

int32_t CImageFileSession::BeginSaveA(const char* path, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                      uintptr_t a5, uintptr_t a6, uintptr_t a7, uintptr_t a8, uintptr_t a9) {
  return with_wide_path(path, [&](const char16_t* wide) {
    return BeginSaveW(wide, a1, a2, a3, a4, a5, a6, a7, a8, a9);
  });
}

int32_t CImageFileSession::SaveFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                     int32_t depth, const platform::LOGPALETTE* palette, uintptr_t a, uintptr_t b,
                                     uintptr_t c, uintptr_t d) {
  if (!filter || !output) return kFilterNotReady;
  if (!filter->CanSaveAnimation()) return kFilterNotSupported;
  if (width != filter->GetWidth() || height != filter->GetHeight()) return kFilterBadSize;
  if (depth != filter->GetDepth()) return kFilterBadDepth;
  if (!pixels || height < 1) return kFilterBadArguments;
  // -1 means that no frame has been written yet, so a frame kept from an earlier animation is
  // dropped and the filter gets a null previous frame.
  if (filter->GetCurrentFrame() == -1) free_previous();

  // The pitch is negative for bottom-up images, so its size is taken, in 64 bits to avoid
  // overflow: pitch -400 and height 100 give 400 and 40000 bytes. Heap sizes are 32-bit, hence the
  // limit.
  const uint64_t line = uint64_t(std::llabs(int64_t(pitch)));
  const uint64_t bytes = line * uint64_t(height);
  if (bytes > 0xFFFFFFFFu) return kFilterNoMemory;
  // The filter reads the kept frame with this frame's pitch: a block kept
  // from narrower frames grows (zero-filled) before it is handed over.
  if (previous_frame) {
    const uint32_t held = korvex::MemSize(previous_frame);
    if (held < bytes) {
      void* block = previous_frame;
      if (!korvex::MemRealloc(uint32_t(bytes), &block)) return kFilterNoMemory;
      previous_frame = static_cast<uint8_t*>(block);
      memset(previous_frame + held, 0, size_t(bytes - held));
    }
  }
  const uint8_t* previous = previous_frame;
  // The kept block starts at its lowest address, but with a negative pitch the filter expects the
  // first row, which lies highest: 400 * 99 = 39600 bytes in.
  if (previous && pitch < 0) previous += line * uint64_t(height - 1);
  const int32_t result = filter->SaveFrame(output, previous, pixels, width, height, pitch, depth, palette, 0, a, b, c, d);
  // On failure the kept frame is unchanged, still the last one written successfully.
  if (result != kFilterOk) return result;

  if (!previous_frame) {
    void* block = nullptr;
    if (!korvex::MemAlloc(uint32_t(bytes), &block)) return kFilterNoMemory;
    previous_frame = static_cast<uint8_t*>(block);
  }
  // The reverse step: pixels points to the first row, so with pitch -400 and height 100 the copy
  // starts 39600 bytes below it. Without this, memcpy would run past the end of the image.
  const uint8_t* lowest = pitch < 0 ? pixels - line * uint64_t(height - 1) : pixels;
  memcpy(previous_frame, lowest, size_t(bytes));
  return kFilterOk;
}

// The caller supplies the previous frame, so the kept copy is dropped; a SaveFrame that follows
// passes null as previous. Note the order: e2 goes where SaveFrame passes 0, and e1 where it
// passes a.
int32_t CImageFileSession::SaveFrameEx(const uint8_t* pixels, const uint8_t* previous, int32_t width, int32_t height,
                                       int32_t pitch, int32_t depth, const platform::LOGPALETTE* palette,
                                       uintptr_t e1, uintptr_t e2, uintptr_t e3, uintptr_t e4, uintptr_t e5) {
  if (!filter || !output) return kFilterNotReady;
  if (!filter->CanSaveAnimation()) return kFilterNotSupported;
  if (width != filter->GetWidth() || height != filter->GetHeight()) return kFilterBadSize;
  if (depth != filter->GetDepth()) return kFilterBadDepth;
  free_previous();
  return filter->SaveFrame(output, previous, pixels, width, height, pitch, depth, palette, e2, e1, e3, e4, e5);
}

int32_t CImageFileSession::CanSaveImage() { return filter ? filter->CanSaveImage() : 0; }
int32_t CImageFileSession::CanSaveAnimation() { return filter ? filter->CanSaveAnimation() : 0; }

uint32_t CImageFileSession::GetOutputSize() {
  // Without a filter or output the answer is an error code cast to unsigned, not a size; callers
  // must compare with kFilterNotReady first.
  return filter && output ? output->GetSize() : uint32_t(kFilterNotReady);
}

int32_t CImageFileSession::GetWidth() { return filter ? filter->GetWidth() : 0; }
int32_t CImageFileSession::GetHeight() { return filter ? filter->GetHeight() : 0; }
int32_t CImageFileSession::GetPitch() { return filter ? filter->GetPitch() : 0; }
int32_t CImageFileSession::GetDepth() { return filter ? filter->GetDepth() : 0; }
int32_t CImageFileSession::GetImageSize() { return filter ? filter->GetImageSize() : 0; }
platform::LOGPALETTE* CImageFileSession::GetPalette() { return filter ? filter->GetPalette() : nullptr; }
int32_t CImageFileSession::GetFrameCount() { return filter ? filter->GetFrameCount() : 0; }
// 0 without a filter differs from a filter's own -1, which means that no frame has been handled
// yet.
int32_t CImageFileSession::GetCurrentFrame() { return filter ? filter->GetCurrentFrame() : 0; }
void CImageFileSession::GetRect(platform::RECT* rect) {
  // Without a filter the rectangle is not written, so the caller sets it beforehand.
  if (filter) filter->GetRect(rect);
}
uint32_t CImageFileSession::GetSupportedDepths() { return filter ? filter->GetSupportedDepths() : 0; }
int32_t CImageFileSession::HasAlpha() { return filter ? filter->HasAlpha() : 0; }
int32_t CImageFileSession::IsAnimated() { return filter ? filter->IsAnimated() : 0; }
int32_t CImageFileSession::GetTransparentColor(uint32_t* colour) {
  return filter ? filter->GetTransparentColor(colour) : 0;
}
void CImageFileSession::FilterOp7(uintptr_t value) {
  if (filter) filter->FilterOp7(value);
}
void CImageFileSession::FilterOp40(uintptr_t value) {
  // Needs an open output as well, because the filter is handed that file; otherwise the call does
  // nothing.
  if (filter && output) filter->FilterOp40(output, value);
}
int32_t CImageFileSession::FilterOp31() { return filter ? filter->FilterOp31() : 0; }
int32_t CImageFileSession::FilterOp32() { return filter ? filter->FilterOp32() : 0; }
int32_t CImageFileSession::FilterOp33() { return filter ? filter->FilterOp33() : 0; }
int32_t CImageFileSession::FilterOp34(uintptr_t value) { return filter ? filter->FilterOp34(value) : 0; }
int32_t CImageFileSession::FilterOp35() { return filter ? filter->FilterOp35() : 0; }
int32_t CImageFileSession::FilterOp36() { return filter ? filter->FilterOp36() : 0; }
