// Common file dialogs and dialog item texts, scripted and recorded: a test
// sets what the user "picks" and reads back what the dialog was given.
#pragma once

#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace platform {

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;   // pairs of NUL-ended texts, ended by an empty one
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;        // 1-based pair
  char* lpstrFile;
  DWORD nMaxFile;
  char* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const char* lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  const char* lpTemplateName;
};
struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const WCHAR* lpstrFilter;
  WCHAR* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  WCHAR* lpstrFile;
  DWORD nMaxFile;
  WCHAR* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const WCHAR* lpstrInitialDir;
  const WCHAR* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const WCHAR* lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  const WCHAR* lpTemplateName;
};
static_assert(sizeof(OPENFILENAMEA) == sizeof(OPENFILENAMEW));
static_assert(offsetof(OPENFILENAMEA, nFilterIndex) == 44 && offsetof(OPENFILENAMEW, nFilterIndex) == 44);
static_assert(offsetof(OPENFILENAMEA, Flags) == 96 && offsetof(OPENFILENAMEA, lpTemplateName) == 128);

// TRUE when the scripted user picked a file: the file and title buffers get
// the picked texts (cut to their sizes, NUL inside) and nFilterIndex the
// picked pair; FALSE (nothing written) when the script says cancel.
BOOL GetOpenFileNameA(OPENFILENAMEA* dialog);
BOOL GetOpenFileNameW(OPENFILENAMEW* dialog);
BOOL GetSaveFileNameA(OPENFILENAMEA* dialog);
BOOL GetSaveFileNameW(OPENFILENAMEW* dialog);

// Sets the text of a dialog item (a null text sets it empty); TRUE.
BOOL SetDlgItemTextA(HWND dialog, int item, const char* text);
BOOL SetDlgItemTextW(HWND dialog, int item, const WCHAR* text);

// Message boxes: recorded (cleared by ResetDialogs) and answered IDOK.
constexpr UINT MB_OK = 0x0;
constexpr int IDOK = 1;
int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);
struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string text, caption;  // UTF-8
  UINT type = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxCalls();

// Test seam; texts are UTF-8.
struct FileDialogScript {
  BOOL result = FALSE;
  std::string file, file_title;
  DWORD filter_index = 0;
};
struct FileDialogRecord {
  bool open = false;  // GetOpenFileName rather than GetSaveFileName
  bool wide = false;  // the W call
  std::vector<std::string> filters;  // every text of the filter list in order
  std::string title, initial_dir, default_ext, file_given, custom_filter_given;
  DWORD filter_index_given = 0;
  DWORD max_file = 0;
  void* hook = nullptr;
};
void ScriptFileDialog(const FileDialogScript& script);
// Calls since the last reset, oldest first.
const std::vector<FileDialogRecord>& FileDialogCalls();
// The item's text and whether it was ever set.
bool DialogItemText(HWND dialog, int item, std::string* text);
void ResetDialogs();

}  // namespace platform
