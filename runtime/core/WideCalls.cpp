/*
 * Gives callers one wide-text interface by choosing the route on each call through wide_path. The
 * flag behind it starts at 0, so calls take the ANSI route until DetectWideApi has succeeded. On
 * that route input texts become temporary heap copies that live until the platform call returns,
 * while results come back through AnsiToWideFixed, cut to the caller's buffer. FileDialogU does
 * both, because its buffers carry text in and out.
 */
#include "WideCalls.h"

#include <cstring>

#include "platform/codepage/CodePage.h"
#include "platform/modules/Modules.h"
#include "runtime/core/Memory.h"
#include "runtime/core/WideText.h"

namespace korvex {
namespace {
using platform::CP_ACP;

constexpr size_t kLogFontNumbers = offsetof(platform::LOGFONTA, lfFaceName);  // 5 numbers, 8 bytes
static_assert(kLogFontNumbers == offsetof(platform::LOGFONTW, lfFaceName));

bool wide_path() { return GetWideApiAvailable() != 0; }

// A heap copy of a list of NUL-ended texts ended by an empty one, converted
// whole with the conversion code page; null for null or no memory.
char* convert_list(const char16_t* list) {
  if (!list) return nullptr;
  // Counts every unit, inner NULs included, because a length of -1 would stop at the first text:
  // "A", NUL, "B", NUL, NUL gives n = 5.
  size_t n = 0;
  while (list[n]) {
    while (list[n]) ++n;
    ++n;  // past the text's NUL
  }
  ++n;  // the empty text that ends the list
  // Read once, so that measuring and converting use the same page even if another thread changes
  // it in between.
  const uint32_t cp = GetConversionCodePage();
  const int bytes = platform::WideCharToMultiByte(cp, 0, list, int(n), nullptr, 0, nullptr, nullptr);
  void* block = nullptr;
  if (bytes <= 0 || !MemAlloc(uint32_t(bytes), &block)) return nullptr;
  platform::WideCharToMultiByte(cp, 0, list, int(n), static_cast<char*>(block), bytes, nullptr, nullptr);
  return static_cast<char*>(block);
}

// ANSI copy of a caller's wide buffer of `size` characters: room for its
// content in UTF-8; null when there is no buffer.
char* ansi_buffer(const char16_t* wide, uint32_t size, uint32_t* ansi_size) {
  *ansi_size = 0;
  if (!wide || size == 0) return nullptr;
  // A buffer of 260 characters gets 781 zeroed bytes but is reported as 780, so the last byte
  // stays a NUL beyond what the dialog may write.
  const uint64_t room = uint64_t(size) * 3 + 1;
  void* block = nullptr;
  if (room > 0x7FFFFFFF || !MemAllocZeroed(uint32_t(room), &block)) return nullptr;
  *ansi_size = uint32_t(room - 1);
  WideToAnsiFixed(static_cast<char*>(block), int32_t(room - 1), wide, int32_t(size), CP_ACP);
  return static_cast<char*>(block);
}

void back_to_wide(char16_t* wide, uint32_t size, const char* ansi, uint32_t ansi_size) {
  if (!wide || size == 0) return;
  // Clearing first leaves an empty text, not stale content, when there is no ANSI buffer to
  // convert.
  wide[0] = 0;
  if (ansi) AnsiToWideFixed(wide, int32_t(size > 0x7FFFFFFF ? 0x7FFFFFFF : size), ansi, int32_t(ansi_size), CP_ACP);
}

void free_text(void* text) { FreeAndNull(&text); }

void copy_found(platform::WIN32_FIND_DATAW* out, const platform::WIN32_FIND_DATAA& in) {
  out->dwFileAttributes = in.dwFileAttributes;
  out->ftCreationTime = in.ftCreationTime;
  out->ftLastAccessTime = in.ftLastAccessTime;
  out->ftLastWriteTime = in.ftLastWriteTime;
  out->nFileSizeHigh = in.nFileSizeHigh;
  out->nFileSizeLow = in.nFileSizeLow;
  AnsiToWideFixed(out->cFileName, platform::MAX_PATH, in.cFileName, platform::MAX_PATH, CP_ACP);
  AnsiToWideFixed(out->cAlternateFileName, 14, in.cAlternateFileName, 14, CP_ACP);
}
}  // namespace

void LogFontToWide(platform::LOGFONTW* out, const platform::LOGFONTA* in) {
  if (!out || !in) return;
  memcpy(out, in, kLogFontNumbers);
  // The conversion writes only the text and one NUL; zeroing first gives the rest of the face name
  // a defined value.
  memset(out->lfFaceName, 0, sizeof out->lfFaceName);
  AnsiToWideFixed(out->lfFaceName, platform::LF_FACESIZE, in->lfFaceName, platform::LF_FACESIZE, CP_ACP);
}

void LogFontToAnsi(platform::LOGFONTA* out, const platform::LOGFONTW* in) {
  if (!out || !in) return;
  memcpy(out, in, kLogFontNumbers);
  memset(out->lfFaceName, 0, sizeof out->lfFaceName);
  // At most 31 bytes fit before the NUL, and a cut falls between characters: a name of 20
  // double-byte characters keeps 15, which is 30 bytes.
  WideToAnsiFixed(out->lfFaceName, platform::LF_FACESIZE, in->lfFaceName, platform::LF_FACESIZE, CP_ACP);
}

platform::HFONT CreateFontIndirectU(const platform::LOGFONTW* font) {
  if (!font) return nullptr;
  if (wide_path()) return platform::CreateFontIndirectW(font);
  platform::LOGFONTA ansi;
  LogFontToAnsi(&ansi, font);
  return platform::CreateFontIndirectA(&ansi);
}

platform::HANDLE FindFirstFileU(const char16_t* pattern, platform::WIN32_FIND_DATAW* data) {
  if (wide_path()) return platform::FindFirstFileW(pattern, data);
  // The -1 selects the conversion code page, whereas found names come back through CP_ACP in
  // copy_found.
  char* ansi_pattern = WideToAnsi(pattern, -1);
  platform::WIN32_FIND_DATAA found;
  platform::HANDLE search = platform::FindFirstFileA(ansi_pattern, &found);
  // The record is filled only when the search succeeds, so a failed search leaves the caller's
  // data untouched.
  if (search != platform::INVALID_HANDLE_VALUE && data) copy_found(data, found);
  free_text(ansi_pattern);
  return search;
}

platform::BOOL FindNextFileU(platform::HANDLE search, platform::WIN32_FIND_DATAW* data) {
  if (wide_path()) return platform::FindNextFileW(search, data);
  platform::WIN32_FIND_DATAA found;
  if (!platform::FindNextFileA(search, &found)) return platform::FALSE;
  if (data) copy_found(data, found);
  return platform::TRUE;
}

platform::HMODULE LoadLibraryU(const char16_t* path) {
  if (wide_path()) return platform::LoadLibraryW(path);
  char* ansi = WideToAnsi(path, -1);
  platform::HMODULE module = platform::LoadLibraryA(ansi);
  free_text(ansi);
  return module;
}

int32_t LoadStringU(platform::HMODULE module, uint32_t id, char16_t* buffer, int32_t size) {
  // A size of 0 would make LoadStringW store a pointer to the resource in the buffer instead of
  // copying text.
  if (size < 1) return 0;
  if (wide_path()) return platform::LoadStringW(module, id, buffer, size);
  // UTF-8 needs up to 3 bytes per character of the caller's buffer.
  const int64_t bytes = int64_t(size) * 3 + 1;
  void* block = nullptr;
  // Emptied before the allocation, so running out of memory or a missing string leaves an empty
  // text.
  if (buffer) buffer[0] = 0;
  if (bytes > 0x7FFFFFFF || !MemAlloc(uint32_t(bytes), &block)) return 0;
  const int count = platform::LoadStringA(module, id, static_cast<char*>(block), int(bytes - 1));
  if (buffer && count > 0) AnsiToWideFixed(buffer, size, static_cast<char*>(block), count, CP_ACP);
  FreeAndNull(&block);
  // On this route the count is in ANSI bytes and can exceed the characters stored: ten double-byte
  // characters return 20.
  return count;
}

platform::BOOL SetDlgItemTextU(platform::HWND dialog, int32_t item, const char16_t* text) {
  if (wide_path()) return platform::SetDlgItemTextW(dialog, item, text);
  if (!text) return 0;
  char* ansi = WideToAnsi(text, -1);
  const platform::BOOL result = platform::SetDlgItemTextA(dialog, item, ansi);
  free_text(ansi);
  return result;
}

platform::BOOL FileDialogU(platform::OPENFILENAMEW* dialog, int32_t open) {
  if (!dialog) return platform::FALSE;
  if (wide_path()) return open ? platform::GetOpenFileNameW(dialog) : platform::GetSaveFileNameW(dialog);
  platform::OPENFILENAMEA ansi;
  // The copy brings the caller's pointers along, so the seven text pointers set below must replace
  // the wide ones before the ANSI call.
  memcpy(&ansi, dialog, sizeof ansi);
  char* filter = convert_list(dialog->lpstrFilter);
  char* title = WideToAnsi(dialog->lpstrTitle, -1);
  char* folder = WideToAnsi(dialog->lpstrInitialDir, -1);
  char* extension = WideToAnsi(dialog->lpstrDefExt, -1);
  ansi.lpstrFilter = filter;
  ansi.lpstrTitle = title;
  ansi.lpstrInitialDir = folder;
  ansi.lpstrDefExt = extension;
  uint32_t custom_size, file_size, title_size;
  // Each buffer travels with its size in bytes; an absent buffer gives null and 0.
  ansi.lpstrCustomFilter = ansi_buffer(dialog->lpstrCustomFilter, dialog->nMaxCustFilter, &custom_size);
  ansi.nMaxCustFilter = custom_size;
  ansi.lpstrFile = ansi_buffer(dialog->lpstrFile, dialog->nMaxFile, &file_size);
  ansi.nMaxFile = file_size;
  ansi.lpstrFileTitle = ansi_buffer(dialog->lpstrFileTitle, dialog->nMaxFileTitle, &title_size);
  ansi.nMaxFileTitle = title_size;

  const platform::BOOL result = open ? platform::GetOpenFileNameA(&ansi) : platform::GetSaveFileNameA(&ansi);
  // When the dialog is cancelled or fails, the caller's buffers and filter index keep their
  // earlier content, since back_to_wide would overwrite them.
  if (result) {
    back_to_wide(dialog->lpstrCustomFilter, dialog->nMaxCustFilter, ansi.lpstrCustomFilter, custom_size);
    back_to_wide(dialog->lpstrFile, dialog->nMaxFile, ansi.lpstrFile, file_size);
    back_to_wide(dialog->lpstrFileTitle, dialog->nMaxFileTitle, ansi.lpstrFileTitle, title_size);
    dialog->nFilterIndex = ansi.nFilterIndex;
  }
  // Freed only after the copy back, which still reads three of these blocks, and on either result.
  for (void* text : {static_cast<void*>(filter), static_cast<void*>(title), static_cast<void*>(folder),
                     static_cast<void*>(extension), static_cast<void*>(ansi.lpstrCustomFilter),
                     static_cast<void*>(ansi.lpstrFile), static_cast<void*>(ansi.lpstrFileTitle)})
    free_text(text);
  return result;
}

platform::BOOL GetOpenFileNameU(platform::OPENFILENAMEW* dialog) { return FileDialogU(dialog, 1); }
platform::BOOL GetSaveFileNameU(platform::OPENFILENAMEW* dialog) { return FileDialogU(dialog, 0); }

}  // namespace korvex
