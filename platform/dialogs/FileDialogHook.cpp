/*
 * Runs a file dialog that has a hook by building windows from its dialog template and playing the
 * scripted steps against the hook. Each step changes the path or filter, notifies the hook, lets
 * it paint and stores a snapshot of the page. Questions the hook sends to the frame come back
 * through FrameProc, which finds the run's state in the frame's user data. That state lives on the
 * stack of the run, so the frame must be destroyed before the run returns.
 */
#include "platform/dialogs/FileDialogHook.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/modules/Resources.h"
#include "platform/windows/Window.h"

namespace platform {
namespace {

constexpr const char16_t* kFrameClass = u"PlatformFileDialog";
constexpr const char16_t* kPageClass = u"PlatformFileDialogPage";
constexpr const char16_t* kItemClass = u"PlatformDialogItem";
constexpr int kPageWords = 3 * int(sizeof(LONG_PTR));  // result, procedure, user
constexpr int kColorBtnShadow = 16, kColorBtnHighlight = 20, kColor3DDarkShadow = 21, kColor3DLight = 22;

struct TemplateItem {
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  // -1 stands for the template's 0xFFFF; Snapshot leaves such items out.
  int id = -1;
  std::u16string text;
};

struct Template {
  DWORD style = 0;
  int cx = 0, cy = 0;
  std::vector<TemplateItem> items;
};

// Reads a DLGTEMPLATE with its items; false when it runs past `size`.
class TemplateReader {
 public:
  // Keeps only the pointer, so the bytes must outlive the reader.
  TemplateReader(const uint8_t* bytes, size_t size) : p_(bytes), size_(size) {}

  // Fields are read strictly in the template's order, as each position depends on the sizes before
  // it. On false, out keeps what was read up to that point.
  bool Read(Template* out) {
    DWORD ex_style;
    uint16_t count;
    int16_t x, y, cx, cy;
    if (!Get(&out->style) || !Get(&ex_style) || !Get(&count) || !Get(&x) || !Get(&y) || !Get(&cx) || !Get(&cy))
      return false;
    out->cx = cx, out->cy = cy;
    std::u16string ignored;
    // Menu, class and title are read only to move past them.
    if (!NameOrOrdinal(&ignored) || !NameOrOrdinal(&ignored) || !Text(&ignored)) return false;
    // The point size and face name are present only with this style bit; reading them without it
    // would shift every item.
    if (out->style & DS_SETFONT) {
      uint16_t points;
      if (!Get(&points) || !Text(&ignored)) return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
      // Each item starts at a multiple of 4 counted from the template's start: 30 moves up to 32,
      // and 32 stays.
      at_ = (at_ + 3) & ~size_t(3);
      TemplateItem item;
      uint16_t id, extra;
      if (!Get(&item.style) || !Get(&ex_style) || !Get(&x) || !Get(&y) || !Get(&cx) || !Get(&cy) || !Get(&id))
        return false;
      item.x = x, item.y = y, item.cx = cx, item.cy = cy;
      item.id = id == 0xFFFF ? -1 : id;
      // The item's class is dropped, since every control is made with kItemClass. A text given as
      // an ordinal becomes empty. The last word counts the creation data bytes that follow.
      if (!NameOrOrdinal(&ignored) || !NameOrOrdinal(&item.text) || !Get(&extra)) return false;
      // This skip has no check of its own: a jump past the end makes the next item's first Get
      // fail or, after the last item, the final comparison.
      at_ += extra;
      out->items.push_back(item);
    }
    return at_ <= size_;
  }

 private:
  template <typename T>
  bool Get(T* out) {
    if (at_ + sizeof(T) > size_) return false;
    // Copying instead of casting lets a value be read at any address, aligned or not.
    memcpy(out, p_ + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  bool Text(std::u16string* out) {
    out->clear();
    for (char16_t c; Get(&c) && c;) out->push_back(c);
    return at_ <= size_;
  }
  // 0xFFFF and an ordinal, or a text.
  bool NameOrOrdinal(std::u16string* out) {
    uint16_t first;
    if (!Get(&first)) return false;
    if (first == 0xFFFF) {
      out->clear();
      return Get(&first);
    }
    if (first == 0) {
      out->clear();
      return true;
    }
    // The word just read was the first character of a text, so go back over it and let Text read
    // it whole.
    at_ -= 2;
    return Text(out);
  }

  const uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
};

std::string Utf8(const std::u16string& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(strlen(out.c_str()));
  return out;
}

std::u16string Utf16(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), int(out.size()));
  out.resize(size_t(n > 0 ? n : 0));
  return out;
}

// The state of one running dialog, reached by the frame's procedure.
struct Running {
  bool ansi = false;  // an A call: 8-bit texts for the hook
  FileDialogRecord* log = nullptr;
  // Set by select and OK steps before the hook is notified, so CDM_GETFILEPATH answers with the
  // newest path. Empty until then.
  std::u16string path;
};

// Copies what fits of the text with its NUL into room units; answers the
// units the whole text needs.
template <typename Char>
LRESULT CopyOut(const std::basic_string<Char>& text, Char* out, size_t room) {
  if (out && room > 0) {
    // "abc" with room 3 writes "ab" and a NUL but answers 4, which tells the caller that the text
    // was cut.
    const size_t n = std::min(text.size(), room - 1);
    memcpy(out, text.data(), n * sizeof(Char));
    out[n] = 0;
  }
  return LRESULT(text.size() + 1);
}

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until RunHooked stores it, so messages sent while the frame is being created take the
  // default path.
  auto* running = reinterpret_cast<Running*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (running && message == CDM_GETFILEPATH) {
    // wParam is the buffer's room in units of the hook's own character type, and lParam is the
    // buffer.
    if (running->ansi) return CopyOut(Utf8(running->path), reinterpret_cast<char*>(lParam), wParam);
    return CopyOut(running->path, reinterpret_cast<char16_t*>(lParam), wParam);
  }
  if (running && message == CDM_SETDEFEXT) {
    // A null lParam is recorded as an empty text.
    std::string utf8;
    if (running->ansi && lParam) utf8 = reinterpret_cast<const char*>(lParam);
    else if (lParam) utf8 = Utf8(reinterpret_cast<const char16_t*>(lParam));
    running->log->default_exts_set.push_back(utf8);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses() {
  // The static's initialiser runs once per process, so later dialogs reuse the classes.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kFrameClass;
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    // Gives each page the bytes that DWLP_MSGRESULT is stored in; the item class sets this back to
    // zero.
    wc.cbWndExtra = kPageWords;
    wc.lpszClassName = kPageClass;
    RegisterClassW(&wc);
    wc.cbWndExtra = 0;
    wc.lpszClassName = kItemClass;
    RegisterClassW(&wc);
    return true;
  }();
  (void)registered;
}

// The second parameter is there only so that FindTemplate can call either overload in the same
// way.
const WCHAR* ResourceName(const WCHAR* name, std::u16string*) { return name; }
// A number stays a number; a text is converted.
const WCHAR* ResourceName(const char* name, std::u16string* text) {
  if (reinterpret_cast<uintptr_t>(name) < 0x10000) return reinterpret_cast<const WCHAR*>(name);
  *text = Utf16(name);
  // The pointer goes into text, so the caller must keep text alive while using it.
  return text->c_str();
}

// The template the record names: its own block, a dialog resource, or none.
template <typename Dialog>
bool FindTemplate(const Dialog* d, Template* out) {
  // Checked first, so it wins when both template flags are set. With this flag hInstance holds the
  // template block itself, not a module.
  if (d->Flags & OFN_ENABLETEMPLATEHANDLE) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(d->hInstance);
    // The block's size is not given: items are read as far as they go.
    return bytes && TemplateReader(bytes, SIZE_MAX / 2).Read(out);
  }
  if (d->Flags & OFN_ENABLETEMPLATE) {
    std::u16string text;
    HRSRC resource = FindResourceW(d->hInstance, ResourceName(d->lpTemplateName, &text), RT_DIALOG);
    const void* bytes = resource ? LockResource(LoadResource(d->hInstance, resource)) : nullptr;
    return bytes &&
           TemplateReader(static_cast<const uint8_t*>(bytes), SizeofResource(d->hInstance, resource)).Read(out);
  }
  return false;
}

DialogSnapshot Snapshot(HWND page, const Template& layout) {
  DialogSnapshot shot;
  RECT page_rect{};
  GetWindowRect(page, &page_rect);
  for (const TemplateItem& item : layout.items) {
    // The maps are keyed by id, so items without one cannot be listed. Items that share an id give
    // one entry, for the first child found.
    if (item.id < 0) continue;
    HWND control = GetDlgItem(page, item.id);
    if (!control) continue;
    // Longer texts are cut to 511 units and the NUL.
    char16_t text[512];
    GetWindowTextW(control, text, 512);
    shot.texts[item.id] = Utf8(text);
    // Reads the control's own style bit, so the answer does not depend on the frame, which is
    // created without WS_VISIBLE.
    shot.visible[item.id] = (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
    RECT r{};
    GetWindowRect(control, &r);
    // Both rectangles are in screen coordinates; subtracting the page's corner gives page
    // coordinates. With the page at 100 and a control at 110, left becomes 10.
    shot.rects[item.id] = {r.left - page_rect.left, r.top - page_rect.top, r.right - page_rect.left,
                           r.bottom - page_rect.top};
  }
  shot.width = layout.cx;
  shot.height = layout.cy;
  HDC dc = GetDC(page);
  shot.pixels.resize(size_t(shot.width) * size_t(shot.height));
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) shot.pixels[size_t(y * shot.width + x)] = GetPixel(dc, x, y);
  ReleaseDC(page, dc);
  return shot;
}

void Put(const std::u16string& text, WCHAR* buffer, DWORD size) {
  if (!buffer || size < 1) return;
  CopyOut(text, buffer, size);
}

// Cut to whole characters.
void Put(const std::u16string& text, char* buffer, DWORD size) {
  if (!buffer || size < 1) return;
  const std::string utf8 = Utf8(text);
  size_t n = std::min<size_t>(utf8.size(), size - 1);
  while (n < utf8.size() && n > 0 && (uint8_t(utf8[n]) & 0xC0) == 0x80) --n;
  // n is at most size - 1, so a room of n + 1 stays within the buffer.
  CopyOut(utf8.substr(0, n), buffer, n + 1);
}

// Picks the note type whose lpOFN matches the record type. There is no general definition, so
// another record type would not compile.
template <typename Dialog>
struct NoteOf;
template <>
struct NoteOf<OPENFILENAMEW> {
  using type = OFNOTIFYW;
};
template <>
struct NoteOf<OPENFILENAMEA> {
  using type = OFNOTIFYA;
};

}  // namespace

HWND GetDlgItem(HWND dialog, int id) {
  if (!dialog) return nullptr;
  // Looks at direct children only and answers the first match in sibling order.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongPtrW(child, GWLP_ID) == id) return child;
  return nullptr;
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  // Only a sunken edge on all four sides is drawn; other requests return FALSE and draw nothing.
  if (!dc || !rect || edge != EDGE_SUNKEN || (flags & BF_RECT) != BF_RECT) return FALSE;
  auto line = [&](int left, int top, int right, int bottom, int colour) {
    const RECT r{left, top, right, bottom};
    // FillRect accepts a system colour index plus one in place of a brush, so index 16 is passed
    // as 17.
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(uintptr_t(colour + 1)));  // a system colour brush
  };
  RECT r = *rect;
  // Outer, then inner: top and left first, bottom and right over them.
  const int colours[2][2] = {{kColorBtnShadow, kColorBtnHighlight}, {kColor3DDarkShadow, kColor3DLight}};
  for (const auto& c : colours) {
    // Below 2 pixels a ring has no room for opposite sides. A 3 x 3 rectangle gets the outer ring
    // only, as the inner one would be 1 x 1.
    if (r.right - r.left < 2 || r.bottom - r.top < 2) break;
    line(r.left, r.top, r.right, r.top + 1, c[0]);
    line(r.left, r.top, r.left + 1, r.bottom, c[0]);
    line(r.left, r.bottom - 1, r.right, r.bottom, c[1]);
    line(r.right - 1, r.top, r.right, r.bottom, c[1]);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  return TRUE;
}

namespace {

template <typename Dialog>
BOOL RunHooked(Dialog* d, const std::vector<FileDialogStep>& steps, FileDialogRecord* log) {
  RegisterClasses();
  auto hook = reinterpret_cast<LPOFNHOOKPROC>(d->lpfnHook);
  Template layout;
  // Without a template the layout stays empty and the steps still run, against a page of 0 x 0.
  FindTemplate(d, &layout);
  Running running;
  running.ansi = std::is_same_v<Dialog, OPENFILENAMEA>;
  running.log = log;

  HWND frame = CreateWindowExW(0, kFrameClass, u"", 0, 0, 0, layout.cx + 8, layout.cy + 8, nullptr, nullptr,
                               nullptr, nullptr);
  if (!frame) return FALSE;
  // Must come before the hook's first message, because the hook may query the frame from
  // WM_INITDIALOG on.
  SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&running));
  HWND page = CreateWindowExW(0, kPageClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, layout.cx, layout.cy, frame,
                              nullptr, nullptr, nullptr);
  for (const TemplateItem& item : layout.items) {
    // For a child window the menu argument carries its id, which is how GetDlgItem finds it later.
    HWND control = CreateWindowExW(0, kItemClass, item.text.c_str(), item.style & ~WS_VISIBLE, item.x, item.y,
                                   item.cx, item.cy, page, reinterpret_cast<HMENU>(intptr_t(item.id)), nullptr,
                                   nullptr);
    if (control && (item.style & WS_VISIBLE)) ShowWindow(control, SW_SHOW);
  }

  hook(page, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(d));
  // The hook paints first; the dialog's own painting then validates.
  auto paint = [&] {
    if (!GetUpdateRect(page, nullptr, FALSE)) return false;
    // BeginPaint validates the page, so calling it before the hook would leave the hook nothing to
    // paint. Calling it afterwards clears the region even if the hook did not.
    hook(page, WM_PAINT, 0, 0);
    PAINTSTRUCT ps;
    if (BeginPaint(page, &ps)) EndPaint(page, &ps);
    return true;
  };
  InvalidateRect(page, nullptr, FALSE);  // shown
  paint();
  auto notify = [&](UINT code) {
    typename NoteOf<Dialog>::type note{{frame, 0, code}, d, nullptr};
    // Cleared first, so that a result left by an earlier note is not taken for a refusal.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    const uintptr_t handled = hook(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    // A refusal needs both a nonzero return and a nonzero message result.
    return handled && GetWindowLongPtrW(page, DWLP_MSGRESULT) != 0;
  };

  BOOL result = FALSE;
  for (const FileDialogStep& step : steps) {
    bool done = false, refused = false;
    switch (step.kind) {
      case FileDialogStep::kSelect:
        running.path = Utf16(step.path);
        notify(CDN_SELCHANGE);
        break;
      case FileDialogStep::kType:
        // Stored before the note, as the hook reads the new index from the record.
        d->nFilterIndex = step.filter_index;
        notify(CDN_TYPECHANGE);
        break;
      case FileDialogStep::kOk:
        running.path = Utf16(step.path);
        // The buffer is filled before the note, so the hook can inspect the file through lpOFN. A
        // refused OK leaves the text there.
        Put(running.path, d->lpstrFile, d->nMaxFile);
        refused = notify(CDN_FILEOK);
        // A refused OK keeps the dialog open, and the next step goes on from here.
        done = !refused;
        result = done;
        break;
      case FileDialogStep::kCancel:
        done = true;
        break;
    }
    // Comes before the snapshot, so that its pixels show the effect of this step.
    const bool painted = paint();
    DialogSnapshot shot = Snapshot(page, layout);
    shot.refused = refused;
    shot.painted = painted;
    log->steps.push_back(std::move(shot));
    if (done) break;
  }
  if (result) {
    // The title is what follows the last slash of either kind: "a/b\c.txt" gives "c.txt". A path
    // without one is used whole.
    const size_t slash = running.path.find_last_of(u"/\\");
    Put(slash == std::u16string::npos ? running.path : running.path.substr(slash + 1), d->lpstrFileTitle,
        d->nMaxFileTitle);
  }
  // Takes the page and its controls with it, while the state that the frame points to still
  // exists.
  DestroyWindow(frame);
  return result;
}

}  // namespace

namespace dialogs_internal {

// Plain overloads let the template in Dialogs.cpp call by record type with only the header's
// declarations.
BOOL RunHookedDialog(OPENFILENAMEW* d, const std::vector<FileDialogStep>& steps, FileDialogRecord* log) {
  return RunHooked(d, steps, log);
}

BOOL RunHookedDialog(OPENFILENAMEA* d, const std::vector<FileDialogStep>& steps, FileDialogRecord* log) {
  return RunHooked(d, steps, log);
}

}  // namespace dialogs_internal
}  // namespace platform
