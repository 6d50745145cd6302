/*
 * Answers file dialogs, message boxes and dialog item texts from scripts, and records what the
 * caller passed. The four file dialog calls share one template, which copies the record's inputs
 * and the script, then either hands over to the hook's run or writes the scripted answer into the
 * caller's buffers. All state sits in globals guarded by one non-recursive mutex, so nothing that
 * can call back here may run while it is held.
 */
#include "platform/dialogs/Dialogs.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/codepage/CodePage.h"
#include "platform/dialogs/FileDialogHook.h"
#include "platform/windows/Window.h"

namespace platform {
namespace {
std::mutex g_mutex;
FileDialogScript g_script;
std::vector<FileDialogStep> g_steps;
std::vector<FileDialogRecord> g_calls;
std::vector<MessageBoxRecord> g_boxes;
// Keyed by dialog and item, and written even when the dialog has no such control, so a text can be
// read back without real windows.
std::map<std::pair<HWND, int>, std::string> g_items;

std::string utf8_of(const char* s) { return s ? s : ""; }
std::string utf8_of(const WCHAR* s) {
  if (!s) return {};
  // The length -1 makes the count include the NUL: for "ab" n is 3, the buffer gets 3 bytes and
  // the last resize cuts it to 2. A failed conversion ends as an empty text.
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  out.resize(strlen(out.c_str()));
  return out;
}

template <typename Char>
size_t text_length(const Char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Every text of a double-NUL-ended list.
template <typename Char>
std::vector<std::string> list_of(const Char* s) {
  std::vector<std::string> out;
  if (!s) return out;
  // An empty text ends the list, so "a\0b\0\0" gives "a" and "b".
  while (*s) {
    out.push_back(utf8_of(s));
    s += text_length(s) + 1;
  }
  return out;
}

void put(const std::string& text, char* buffer, DWORD size) {
  if (!buffer || size < 1) return;
  // Keeps one byte for the NUL, then steps back while the first byte left out is a UTF-8
  // continuation byte. A two-byte character with size 2 starts at n = 1 and ends at 0, so no half
  // character is written.
  size_t n = std::min<size_t>(text.size(), size - 1);
  while (n < text.size() && n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

void put(const std::string& text, WCHAR* buffer, DWORD size) {
  if (!buffer || size < 1) return;
  // UTF-16 never needs more units than the UTF-8 text has bytes, so this size is enough.
  std::u16string wide(text.size() + 1, u'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
  size_t keep = std::min<size_t>(size_t(n > 0 ? n : 0), size - 1);
  memcpy(buffer, wide.data(), keep * sizeof(WCHAR));
  buffer[keep] = 0;
}

template <typename Dialog>
BOOL run(Dialog* d, bool open, bool wide) {
  if (!d) return FALSE;
  FileDialogRecord r;
  r.open = open;
  r.wide = wide;
  r.filters = list_of(d->lpstrFilter);
  r.title = utf8_of(d->lpstrTitle);
  r.initial_dir = utf8_of(d->lpstrInitialDir);
  r.default_ext = utf8_of(d->lpstrDefExt);
  // A buffer of size zero counts as not given. The inputs are recorded before any output, because
  // lpstrFile and nFilterIndex serve both ways.
  r.file_given = d->lpstrFile && d->nMaxFile ? utf8_of(d->lpstrFile) : std::string();
  r.custom_filter_given = d->lpstrCustomFilter && d->nMaxCustFilter ? utf8_of(d->lpstrCustomFilter) : std::string();
  r.filter_index_given = d->nFilterIndex;
  r.max_file = d->nMaxFile;
  r.hook = d->lpfnHook;
  r.flags = d->Flags;
  FileDialogScript script;
  std::vector<FileDialogStep> steps;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    script = g_script;
    steps = g_steps;
  }
  BOOL result = FALSE;
  bool hooked = false;
  // The hook runs without the lock: it calls back into this service.
  if ((d->Flags & OFN_ENABLEHOOK) && d->lpfnHook) {
    result = dialogs_internal::RunHookedDialog(d, steps, &r);
    hooked = true;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  // Added after the hook's run, so that the stored record includes its steps.
  g_calls.push_back(r);
  // A hooked run has already filled the buffers; the plain script's result is not used for it.
  if (hooked) return result;
  if (!script.result) return FALSE;
  put(script.file, d->lpstrFile, d->nMaxFile);
  put(script.file_title, d->lpstrFileTitle, d->nMaxFileTitle);
  d->nFilterIndex = script.filter_index;
  return TRUE;
}
}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* dialog) { return run(dialog, true, false); }
BOOL GetOpenFileNameW(OPENFILENAMEW* dialog) { return run(dialog, true, true); }
BOOL GetSaveFileNameA(OPENFILENAMEA* dialog) { return run(dialog, false, false); }
BOOL GetSaveFileNameW(OPENFILENAMEW* dialog) { return run(dialog, false, true); }

BOOL SetDlgItemTextA(HWND dialog, int item, const char* text) {
  if (HWND control = GetDlgItem(dialog, item)) {
    // Null text leaves the single NUL, which sets the control empty.
    std::u16string wide(text ? strlen(text) + 1 : 1, u'\0');
    if (text) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), int(wide.size()));
    SetWindowTextW(control, wide.c_str());
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_items[{dialog, item}] = utf8_of(text);
  return TRUE;
}

BOOL SetDlgItemTextW(HWND dialog, int item, const WCHAR* text) {
  if (HWND control = GetDlgItem(dialog, item)) SetWindowTextW(control, text ? text : u"");
  std::lock_guard<std::mutex> lock(g_mutex);
  g_items[{dialog, item}] = utf8_of(text);
  return TRUE;
}

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_boxes.push_back({owner, utf8_of(text), utf8_of(caption), type});
  return IDOK;
}

// Hands out the live list, not a copy: later calls and ResetDialogs change it.
const std::vector<MessageBoxRecord>& MessageBoxCalls() { return g_boxes; }

void ScriptFileDialog(const FileDialogScript& script) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_script = script;
}

void ScriptFileDialogSteps(const std::vector<FileDialogStep>& steps) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_steps = steps;
}

const std::vector<FileDialogRecord>& FileDialogCalls() { return g_calls; }

bool DialogItemText(HWND dialog, int item, std::string* text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_items.find({dialog, item});
  // An item set to an empty text is still found; false means it was not set since the last reset.
  // A null text pointer only asks whether it exists.
  if (it == g_items.end()) return false;
  if (text) *text = it->second;
  return true;
}

void ResetDialogs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_script = FileDialogScript{};
  g_steps.clear();
  g_calls.clear();
  g_items.clear();
  g_boxes.clear();
}

}  // namespace platform
