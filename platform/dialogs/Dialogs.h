// Common file dialogs and dialog item texts, scripted and recorded: a test
// sets what the user "picks" and reads back what the dialog was given.
#pragma once

#include <map>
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

// Hooks and templates of the file dialogs. A record with OFN_ENABLEHOOK
// runs the scripted steps below: the template's static controls are made
// (one dialog unit is one pixel: fixed base units 4 x 8) as children of a
// dialog window that the hook receives, inside a frame window that answers
// CDM_GETFILEPATH and CDM_SETDEFEXT.
constexpr DWORD OFN_ENABLEHOOK = 0x20;
constexpr DWORD OFN_ENABLETEMPLATE = 0x40;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x80;
constexpr DWORD OFN_ENABLESIZING = 0x800000;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT CDN_SELCHANGE = UINT(-602);
constexpr UINT CDN_FILEOK = UINT(-606);
constexpr UINT CDN_TYPECHANGE = UINT(-607);
constexpr UINT CDM_GETFILEPATH = 0x0465;
constexpr UINT CDM_SETDEFEXT = 0x046A;
constexpr int DWLP_MSGRESULT = 0;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD WS_CLIPSIBLINGS_STYLE = 0x04000000;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ETCHEDFRAME = 0x12;
constexpr DWORD BS_GROUPBOX = 0x7;

struct NMHDR {
  HWND hwndFrom;
  uintptr_t idFrom;
  UINT code;
};
// The A calls' hooks get OPENFILENAMEA records and OFNOTIFYA notes, and
// their CDM_GETFILEPATH and CDM_SETDEFEXT texts are 8-bit.
struct OFNOTIFYA {
  NMHDR hdr;
  OPENFILENAMEA* lpOFN;
  char* pszFile;
};
struct OFNOTIFYW {
  NMHDR hdr;
  OPENFILENAMEW* lpOFN;
  WCHAR* pszFile;
};
using LPOFNHOOKPROC = uintptr_t (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The child of `dialog` with that id; null when none.
HWND GetDlgItem(HWND dialog, int id);

// Edges drawn with the system colours (sunken: shadow, then dark shadow, at
// the top and left; highlight, then light, at the bottom and right).
constexpr UINT EDGE_SUNKEN = 0x000A;
constexpr UINT BF_RECT = 0x000F;
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);

// A user step of a hooked dialog.
struct FileDialogStep {
  enum Kind { kSelect, kType, kOk, kCancel } kind = kCancel;
  std::string path;        // kSelect, kOk
  DWORD filter_index = 0;  // kType
};

// Test seam; texts are UTF-8.
struct FileDialogScript {
  BOOL result = FALSE;
  std::string file, file_title;
  DWORD filter_index = 0;
};
// The dialog after a hooked step: control texts and visibility by id, and
// its client pixels (rows top-down).
struct DialogSnapshot {
  std::map<int, std::string> texts;
  std::map<int, bool> visible;
  std::map<int, RECT> rects;  // in dialog coordinates
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  bool refused = false;  // an OK step the hook refused
  bool painted = false;  // the step left something invalid: the hook got WM_PAINT
};
struct FileDialogRecord {
  bool open = false;  // GetOpenFileName rather than GetSaveFileName
  bool wide = false;  // the W call
  std::vector<std::string> filters;  // every text of the filter list in order
  std::string title, initial_dir, default_ext, file_given, custom_filter_given;
  DWORD filter_index_given = 0;
  DWORD max_file = 0;
  void* hook = nullptr;
  DWORD flags = 0;
  std::vector<std::string> default_exts_set;  // CDM_SETDEFEXT texts
  std::vector<DialogSnapshot> steps;          // one per hooked step
};
void ScriptFileDialog(const FileDialogScript& script);
// The user's steps in dialogs with a hook, in order; running out of steps
// cancels. Cleared by ResetDialogs.
void ScriptFileDialogSteps(const std::vector<FileDialogStep>& steps);
// Calls since the last reset, oldest first.
const std::vector<FileDialogRecord>& FileDialogCalls();
// The item's text and whether it was ever set.
bool DialogItemText(HWND dialog, int item, std::string* text);
void ResetDialogs();

}  // namespace platform
