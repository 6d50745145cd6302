// Platform calls with wide texts: straight to the wide call once
// DetectWideApi found it working, else through the ANSI call with the texts
// converted (names with the conversion code page, results back with the
// system ANSI code page).
#pragma once
#include <cstdint>

#include "platform/dialogs/Dialogs.h"
#include "platform/files/Files.h"
#include "platform/gdi_objects/GdiObjects.h"

// The records as exported calls name them (same layouts).
struct LogFontA : platform::LOGFONTA {};
struct LogFontW : platform::LOGFONTW {};
struct FindDataW : platform::WIN32_FIND_DATAW {};
static_assert(sizeof(LogFontA) == 60 && sizeof(LogFontW) == 92 && sizeof(FindDataW) == 592);

namespace korvex {

// Five numbers and eight bytes copied; the 32-unit face name converted with
// the system ANSI code page, read within its size and ended inside it.
void LogFontToWide(platform::LOGFONTW* out, const platform::LOGFONTA* in);
void LogFontToAnsi(platform::LOGFONTA* out, const platform::LOGFONTW* in);

platform::HFONT CreateFontIndirectU(const platform::LOGFONTW* font);
platform::HANDLE FindFirstFileU(const char16_t* pattern, platform::WIN32_FIND_DATAW* data);
platform::BOOL FindNextFileU(platform::HANDLE search, platform::WIN32_FIND_DATAW* data);
platform::HMODULE LoadLibraryU(const char16_t* path);
// String `id` into `buffer` of `size` characters (NUL inside; a size below 1
// writes nothing); returns the count the underlying call gave.
int32_t LoadStringU(platform::HMODULE module, uint32_t id, char16_t* buffer, int32_t size);
// On the ANSI path a null text returns 0 without a call.
platform::BOOL SetDlgItemTextU(platform::HWND dialog, int32_t item, const char16_t* text);
// The file dialog (open when `open` is nonzero). On the ANSI path the
// record's texts and buffers are converted both ways (buffers get room for
// UTF-8); other fields, the hook among them, pass unchanged.
platform::BOOL FileDialogU(platform::OPENFILENAMEW* dialog, int32_t open);
platform::BOOL GetOpenFileNameU(platform::OPENFILENAMEW* dialog);
platform::BOOL GetSaveFileNameU(platform::OPENFILENAMEW* dialog);

}  // namespace korvex
