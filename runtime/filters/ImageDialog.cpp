/*
 * Runs the system's open and save dialogs for image files with a filter list built from a filter
 * manager's plug-ins, an information panel and a preview. OpenImageDialogW builds the lists, fills
 * the caller's record and blocks in the system dialog; meanwhile ImageDialogHook receives the
 * child dialog's messages and finds the same DialogContext through the window's user data, set at
 * WM_INITDIALOG. A selection change reads the file and leaves a preview surface in the context for
 * the next paint, and accepting a file records its format id there. The context and the text
 * buffers must therefore outlive the blocking call. OpenImageDialogA converts an 8-bit record,
 * runs the wide version and converts the results back.
 */
#include "runtime/filters/ImageDialog.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/Display.h"
#include "platform/files/Files.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/gdi_objects/HalftonePalette.h"
#include "platform/modules/Modules.h"
#include "platform/modules/Resources.h"
#include "platform/windows/Window.h"
#include "runtime/core/SharedPalette.h"
#include "runtime/core/WideCalls.h"
#include "runtime/core/WideText.h"
#include "runtime/filters/CFilterImpl.h"
#include "runtime/filters/CFilterMgr.h"
#include "runtime/filters/CImageFileSession.h"
#include "runtime/filters/ImageFiles.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"

using platform::HWND;
using platform::OPENFILENAMEW;
using platform::RECT;

namespace image_dialog {

namespace {

// Resource id of the dialog; the control ids below and the string ids of kStrings also start at
// 100 but are separate number spaces.
constexpr uint32_t kTemplateId = 100;
// These must match the ids written as plain numbers in DialogTemplate's item table.
constexpr int kTypeText = 100, kWidthText = 101, kHeightText = 102, kDepthText = 103, kPane = 104,
              kFramesLabel = 105, kFramesText = 106;
// System colour indices: GetSysColor takes them as they are, while FillRect wants the index plus
// one in place of a brush.
constexpr int kColorBtnFace = 15, kColorBtnShadow = 16, kColorBtnHighlight = 20;
constexpr uint32_t kPathUnits = 260;

// The position gives the string id, 100 plus the index, so the order is fixed: 104 is the entry
// format and 105 the unknown-format message. String 103 carries its own bars, which later become
// the separators and the end of the filter list.
const char16_t* const kStrings[] = {u"Image files", u"Animation files", u"Graphic files", u"All files (*.*)|*.*||",
                                    u"%s files (%s)", u"Unknown format"};

// The text is cut to the count the load reports, so a missing string (0 or less) gives an empty
// one. Going through LibraryResources first ensures the strings are registered before they are
// looked up.
std::u16string LibraryString(uint32_t id) {
  const platform::HMODULE module = LibraryResources();
  std::u16string text(512, u'\0');
  const int32_t n = korvex::LoadStringU(module, id, text.data(), int32_t(text.size()));
  text.resize(size_t(std::max(n, 0)));
  return text;
}

// Digits and the minus sign are ASCII, so widening each char by itself gives valid UTF-16.
std::u16string Number(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// "%s files (%s)" with its two texts put in.
std::u16string Entry(const std::u16string& format, const std::u16string& name, const std::u16string& list) {
  // Scans the format alone, so a "%s" inside a name or list is copied as it stands, and a third
  // "%s" in the format stays literal. With "%s files (%s)", "JPEG" and "*.jpg, *.jpeg" the result
  // is "JPEG files (*.jpg, *.jpeg)".
  std::u16string out;
  int used = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's' && used < 2) {
      out += used++ == 0 ? name : list;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The buffers a running dialog points into; freed when it ends.
struct DialogState {
  DialogContext context{};
  std::u16string filter_text;
  std::u16string default_extensions;  // NUL-separated, one per entry
  std::vector<uint32_t> entry_ids;     // the id of each listed filter
};

// Null until WM_INITDIALOG has stored the pointer, so the hook tests it before use.
DialogContext* ContextOf(HWND dialog) {
  return reinterpret_cast<DialogContext*>(platform::GetWindowLongPtrW(dialog, platform::GWLP_USERDATA));
}

// True for files but not for folders, which can also be the current selection in the dialog.
bool FileExists(const char16_t* path) {
  platform::WIN32_FIND_DATAW found;
  platform::HANDLE search = korvex::FindFirstFileU(path, &found);
  if (search == platform::INVALID_HANDLE_VALUE) return false;
  platform::FindClose(search);
  return !(found.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY);
}

// The dialog's answer to CDM_GETFILEPATH in units of Char, asked again with
// the size it needs when the first buffer was short.
template <typename Char>
std::basic_string<Char> AskPath(HWND frame) {
  // The buffer starts zero-filled, so a failed request that writes nothing ends as an empty path.
  // A request needing 300 units returns 300, which is more than 260, and the second pass asks
  // again with a buffer of 300. The final resize drops the unused tail after the first NUL.
  std::basic_string<Char> path(kPathUnits, Char(0));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const platform::LRESULT need = platform::SendMessageW(frame, platform::CDM_GETFILEPATH, path.size(),
                                                          reinterpret_cast<platform::LPARAM>(path.data()));
    if (need <= platform::LRESULT(path.size())) break;
    path.assign(size_t(need), Char(0));
  }
  path.resize(std::char_traits<Char>::length(path.c_str()));
  return path;
}

// Without the wide calls the dialog ran through the 8-bit call: its texts
// are 8-bit.
bool EightBitDialog() { return korvex::GetWideApiAvailable() == 0; }

// The hook's window is a child of the real file dialog, and it is that parent which answers the
// CDM messages. A failed conversion gives an empty path, which the callers treat as no file.
std::u16string SelectedPath(HWND dialog) {
  const HWND frame = platform::GetParent(dialog);
  if (!EightBitDialog()) return AskPath<char16_t>(frame);
  char16_t* wide = korvex::AnsiToWide(AskPath<char>(frame).c_str(), 0);
  std::u16string path = wide ? wide : u"";
  korvex::FreeConvertedString(wide);
  return path;
}

// Clearing the pointer lets this run again without deleting twice: it runs at each selection
// change and once more after the dialog ends.
void DeletePreview(DialogContext* context) {
  if (context->preview) DeleteSurface(context->preview);
  context->preview = nullptr;
}

void SetText(HWND dialog, int item, const std::u16string& text) {
  korvex::SetDlgItemTextU(dialog, item, text.c_str());
}

// Clears the texts and the old preview before looking at the new selection, so a folder, an empty
// selection or an unreadable file never shows the previous image's data. ImageDialogHook
// invalidates the pane afterwards, which brings the stored preview to the screen.
void SelectionChanged(HWND dialog, DialogContext* context) {
  const std::u16string path = SelectedPath(dialog);
  for (int item : {kTypeText, kWidthText, kHeightText, kDepthText}) SetText(dialog, item, u"");
  // The frames label is created hidden in the template and appears only when the dialog kind
  // includes animations.
  if (context->kind & kAnimations) {
    platform::ShowWindow(platform::GetDlgItem(dialog, kFramesLabel), platform::SW_SHOW);
    platform::ShowWindow(platform::GetDlgItem(dialog, kFramesText), platform::SW_SHOW);
    SetText(dialog, kFramesText, u"");
  }
  DeletePreview(context);
  if (path.empty() || !FileExists(path.c_str())) return;

  CImageFileSession session(context->manager);
  if (session.OpenFileW(path.c_str()) != 0) {
    SetText(dialog, kTypeText, LibraryString(105));
    return;
  }
  const int32_t width = session.GetWidth(), height = session.GetHeight(), depth = session.GetDepth();
  SetText(dialog, kWidthText, Number(width));
  SetText(dialog, kHeightText, Number(height));
  SetText(dialog, kDepthText, Number(depth));
  if (context->kind & kAnimations) SetText(dialog, kFramesText, Number(session.IsAnimated() ? session.GetFrameCount() : 1));
  SetText(dialog, kTypeText, session.GetFilterNameW());

  // A preview only for sizes a buffer may hold.
  if (image_files::ImageSizeAllowed(width, height)) {
    // A DIB section; a memory surface where none can be made.
    cSurfaceHandle* preview = NewSurface();
    // The second pass creates a surface only if the first left none valid. Depths below 9 all use
    // an 8-bit prototype, so a 1-bit or 4-bit image is previewed at 8 bits.
    for (int32_t type : {1, 0}) {
      cSurfaceHandle* prototype = nullptr;
      GetSurfacePrototype(&prototype, depth < 9 ? 8 : depth, type, 0);
      if (preview && prototype && !preview->IsValid()) preview->Create(width, height, prototype);
    }
    if (preview && preview->IsValid()) {
      // Pixels of 8 bits or less are indices, so the surface needs the file's palette to show the
      // right colours.
      if (depth <= 8 && session.GetPalette()) preview->SetPaletteEntries(session.GetPalette(), 0);
      if (uint8_t* pixels = preview->Lock()) {
        // The pitch and depth passed are the surface's, not the file's, as the two can differ: a
        // 4-bit file is read into an 8-bit surface.
        session.ReadImage(pixels, width, height, preview->GetPitch(), preview->GetDepth(), nullptr, nullptr, 0);
        preview->Unlock();
      }
      // The context owns the surface from here on; DeletePreview releases it.
      context->preview = preview;
    } else if (preview) {
      DeleteSurface(preview);
    }
  }
  session.Close();
}

// Returning 0 lets the dialog close. A path that names no existing file is accepted without a
// check, as a new name in a save dialog must be; an existing file has to open as an image, and its
// detected format id is kept for OpenImageDialogW.
uintptr_t FileOk(HWND dialog, DialogContext* context) {
  const std::u16string path = SelectedPath(dialog);
  if (path.empty() || !FileExists(path.c_str())) return 0;
  CImageFileSession session(context->manager);
  if (session.OpenFileW(path.c_str()) != 0) {
    const std::u16string message = LibraryString(105);
    platform::MessageBoxW(dialog, message.c_str(), nullptr, platform::MB_OK);
    // A dialog procedure answers a notification through DWLP_MSGRESULT; both this nonzero value
    // and the nonzero return are needed to keep the dialog open.
    platform::SetWindowLongPtrW(dialog, platform::DWLP_MSGRESULT, 1);
    return 1;
  }
  context->filter_id = session.GetFilterID();
  session.Close();
  return 0;
}

// Sets the default extension that belongs to the chosen filter. The index counts from 1 and the
// list is a run of NUL-ended texts closed by an empty one: for bmp, gif, png and index 3 the loop
// steps over two texts and stops at png. An index past the end reaches the empty text and changes
// nothing.
void TypeChanged(HWND dialog, DialogContext* context, intptr_t lParam) {
  uint32_t n = 0;
  if (EightBitDialog()) {
    const auto* note = reinterpret_cast<const platform::OFNOTIFYA*>(lParam);
    n = note->lpOFN ? note->lpOFN->nFilterIndex : 0;
  } else {
    const auto* note = reinterpret_cast<const platform::OFNOTIFYW*>(lParam);
    n = note->lpOFN ? note->lpOFN->nFilterIndex : 0;
  }
  if (n == 0 || !context->default_extensions) return;
  const char16_t* ext = context->default_extensions;
  for (uint32_t i = 1; i < n && *ext; ++i) ext += std::char_traits<char16_t>::length(ext) + 1;
  if (!*ext) return;
  const HWND frame = platform::GetParent(dialog);
  if (!EightBitDialog()) {
    platform::SendMessageW(frame, platform::CDM_SETDEFEXT, 0, reinterpret_cast<platform::LPARAM>(ext));
    return;
  }
  char* ansi = korvex::WideToAnsi(ext, -1);
  if (ansi) platform::SendMessageW(frame, platform::CDM_SETDEFEXT, 0, reinterpret_cast<platform::LPARAM>(ansi));
  korvex::FreeConvertedString(ansi);
}

// Both rectangles are in screen coordinates, so the difference is the pane's place relative to the
// page's window corner. It serves as client coordinates because the library's template has no
// border or caption.
RECT PaneRect(HWND dialog) {
  RECT pane{}, page{};
  platform::GetWindowRect(platform::GetDlgItem(dialog, kPane), &pane);
  platform::GetWindowRect(dialog, &page);
  return {pane.left - page.left, pane.top - page.top, pane.right - page.left, pane.bottom - page.top};
}

// Draws through GetDC, which leaves the update region alone; the hook returns 0 after this, so the
// dialog's own WM_PAINT handling still follows.
void Paint(HWND dialog, DialogContext* context) {
  RECT pane = PaneRect(dialog);
  const int32_t pw = pane.right - pane.left, ph = pane.bottom - pane.top;
  if (pw < 1 || ph < 1) return;
  platform::HDC dc = platform::GetDC(dialog);
  if (!dc) return;
  if (!context->preview) {
    platform::FillRect(dc, &pane, reinterpret_cast<platform::HBRUSH>(uintptr_t(kColorBtnFace + 1)));
    platform::DrawEdge(dc, &pane, platform::EDGE_SUNKEN, platform::BF_RECT);
    platform::ReleaseDC(dialog, dc);
    return;
  }
  cSurfaceHandle* preview = context->preview;
  // Screens of 8 bits or less show the preview through its own palette, or a
  // halftone one when it has none.
  platform::HPALETTE halftone = nullptr, earlier = nullptr, shown = nullptr;
  // "halftone" is kept apart from "shown" because only a palette created here may be deleted at
  // the end; one taken from the preview stays with it.
  if (platform::GetDeviceCaps(dc, platform::BITSPIXEL) <= 8) {
    korvex::SharedPalette* own = preview->GetPalette();
    shown = own ? korvex::GetPaletteHandle(own) : nullptr;
    if (!shown) shown = halftone = platform::CreateHalftonePalette(dc);
    if (shown) {
      earlier = platform::SelectPalette(dc, shown, platform::FALSE);
      platform::RealizePalette(dc);
    }
  }
  // The pane is composed off screen at its full size, with the preview as prototype, so
  // background, image and border reach the screen in one step.
  cSurfaceHandle work;
  work.Create(pw, ph, preview);
  if (work.IsValid()) {
    work.FillColor(platform::GetSysColor(kColorBtnFace));
    const int32_t w = preview->GetWidth(), h = preview->GetHeight();
    int32_t fw, fh;
    FitPreview(w, h, pw, ph, &fw, &fh);
    // Centres the fitted image: 200 x 100 in a 100 x 80 pane fits as 100 x 50 and lands at 0, 15.
    preview->Stretch(&work, (pw - fw) / 2, (ph - fh) / 2, fw, fh, 0, 0, w, h, 0, 0, 0, 0);
    // Light top and left edges with dark bottom and right ones make a raised frame. The dark lines
    // are drawn last and so take the two corners they share with the light ones.
    work.FillRectColor(0, 0, pw, 1, platform::GetSysColor(kColorBtnHighlight));
    work.FillRectColor(0, 0, 1, ph, platform::GetSysColor(kColorBtnHighlight));
    work.FillRectColor(0, ph - 1, pw, 1, platform::GetSysColor(kColorBtnShadow));
    work.FillRectColor(pw - 1, 0, 1, ph, platform::GetSysColor(kColorBtnShadow));
    // Out through a 32-bit copy, whatever the preview's depth.
    cSurfaceHandle* prototype = nullptr;
    GetSurfacePrototype(&prototype, 32, 0, 0);
    cSurfaceHandle out;
    out.Create(pw, ph, prototype);
    if (out.IsValid() && work.CopyTo(&out)) {
      if (uint8_t* pixels = out.Lock()) {
        platform::BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        // The width is the pitch in pixels, so any padding at the row ends is stepped over, while
        // just pw columns are drawn. The negative height marks the rows as top-down.
        info.bmiHeader.biWidth = out.GetPitch() / 4;
        info.bmiHeader.biHeight = -ph;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        platform::SetDIBitsToDevice(dc, pane.left, pane.top, platform::DWORD(pw), platform::DWORD(ph), 0, 0, 0,
                                    platform::UINT(ph), pixels, &info,
                                    0);
        out.Unlock();
      }
    }
  }
  // The earlier palette goes back first, since a palette must not be deleted while it is selected
  // into a device context.
  if (shown) platform::SelectPalette(dc, earlier, platform::FALSE);
  if (halftone) platform::DeleteObject(halftone);
  platform::ReleaseDC(dialog, dc);
}

// Appends a template text (UTF-16, NUL-ended) to the WORD stream.
void PutText(std::u16string& out, const char16_t* text) {
  out += text;
  out += u'\0';
}

// Low word first, the little-endian order of a DWORD in memory: 0x10000000 goes out as 0x0000,
// then 0x1000.
void PutDword(std::u16string& out, uint32_t v) {
  out += char16_t(v & 0xFFFF);
  out += char16_t(v >> 16);
}

}  // namespace

// Builds a standard dialog template as a stream of 16-bit units. The fields have no names or
// offsets in it, so their order and widths are the format itself: header, font, then the items one
// after another.
std::u16string DialogTemplate() {
  using namespace platform;
  constexpr uint32_t kChild = WS_CHILD, kVisible = WS_VISIBLE;
  struct Item {
    uint32_t style;
    int16_t x, y, cx, cy;
    uint16_t id;
    uint16_t kind;  // 0x80 button, 0x82 static
    const char16_t* text;
  };
  // Controls the code never addresses have id 0xFFFF; ids 100 to 106 are those of the constants at
  // the top.
  const Item items[] = {
      {kChild | kVisible, 0, 0, 280, 153, 1119, 0x82, u""},
      {kChild | kVisible | SS_RIGHT, 15, 167, 41, 8, 0xFFFF, 0x82, u"Type :"},
      {kChild | kVisible | SS_RIGHT, 15, 177, 41, 8, 0xFFFF, 0x82, u"Width :"},
      {kChild | kVisible | SS_RIGHT, 15, 187, 41, 8, 0xFFFF, 0x82, u"Height :"},
      {kChild | kVisible | SS_RIGHT, 15, 197, 41, 8, 0xFFFF, 0x82, u"Depth :"},
      {kChild | kVisible, 63, 167, 111, 8, 100, 0x82, u"..."},
      {kChild | kVisible, 63, 177, 111, 8, 101, 0x82, u"..."},
      {kChild | kVisible, 63, 187, 111, 8, 102, 0x82, u"..."},
      {kChild | kVisible, 63, 198, 111, 8, 103, 0x82, u"..."},
      {kChild | kVisible | SS_ETCHEDFRAME, 193, 159, 80, 60, 104, 0x82, u""},
      {kChild | kVisible | BS_GROUPBOX, 7, 155, 177, 64, 0xFFFF, 0x80, u"Information"},
      {kChild | SS_RIGHT, 15, 207, 41, 8, 105, 0x82, u"# frames :"},
      {kChild | kVisible, 63, 208, 111, 8, 106, 0x82, u"..."},
  };
  std::u16string out;
  PutDword(out, kChild | kVisible | WS_CLIPSIBLINGS_STYLE | DS_SETFONT);
  PutDword(out, 0);
  // The count comes from the table, so adding a row needs no other change here.
  out += char16_t(std::size(items));
  for (int16_t v : {0, 0, 280, 226}) out += char16_t(v);
  out += u'\0';  // no menu
  out += u'\0';  // the standard class
  out += u'\0';  // no title
  // Point size and face name are present because DS_SETFONT is in the style; without that flag a
  // reader would take them for the first item.
  out += char16_t(8);
  PutText(out, u"Tahoma");
  for (const Item& item : items) {
    // Units are 2 bytes, so an odd count is 2 bytes off the boundary. The header takes 20 units
    // and needs no padding; the first item, with its empty text, adds 13, and the second is moved
    // from 33 to 34.
    if (out.size() % 2) out += u'\0';  // items start on 4-byte boundaries
    PutDword(out, item.style);
    PutDword(out, 0);
    for (int16_t v : {item.x, item.y, item.cx, item.cy}) out += char16_t(v);
    out += char16_t(item.id);
    // 0xFFFF announces that the class follows as a predefined number instead of a name.
    out += char16_t(0xFFFF);
    out += char16_t(item.kind);
    PutText(out, item.text);
    out += u'\0';  // no creation data
  }
  return out;
}

// Finds the module from the address of this very function, so the resources are registered under
// the module that holds this code, be it a program or a library. call_once makes concurrent first
// calls wait until the registration is complete.
platform::HMODULE LibraryResources() {
  static std::once_flag once;
  static platform::HMODULE module = nullptr;
  std::call_once(once, [] {
    module = platform::ModuleOfAddress(reinterpret_cast<const void*>(&LibraryResources));
    const std::u16string bytes = DialogTemplate();
    platform::SetModuleResource(module, platform::RT_DIALOG, platform::MAKEINTRESOURCEW(kTemplateId), bytes.data(),
                                bytes.size() * sizeof(char16_t));
    for (uint32_t i = 0; i < std::size(kStrings); ++i) platform::SetModuleString(module, 100 + i, kStrings[i]);
  });
  return module;
}

// Shrinks by the side that exceeds the pane more and keeps the proportions; an image that fits
// keeps its size. For 100 x 400 in 80 x 60 the scaled ratios are 436906 for the height and 81920
// for the width, so the height becomes 60 and the width 100 * 60 / 400 = 15. The products are
// 64-bit so that they cannot overflow. pw and ph must be at least 1, which Paint checks first.
void FitPreview(int32_t w, int32_t h, int32_t pw, int32_t ph, int32_t* out_w, int32_t* out_h) {
  int64_t fw = w, fh = h;
  if (w > pw && h <= ph) {
    fw = pw, fh = int64_t(h) * pw / w;
  } else if (w > pw && h > ph) {
    if (int64_t(h) * 65536 / ph < int64_t(w) * 65536 / pw) fw = pw, fh = int64_t(h) * pw / w;
    else fh = ph, fw = int64_t(w) * ph / h;
  } else if (h > ph) {
    fh = ph, fw = int64_t(w) * ph / h;
  }
  *out_w = int32_t(fw);
  *out_h = int32_t(fh);
}

// Returns 0 for a null record, otherwise the system dialog's answer. The manager may be null,
// which leaves the list without plug-in entries, and so may filter_id.
int32_t OpenImageDialogW(OPENFILENAMEW* d, int32_t open, CImageFilterMgr* manager, uint32_t* filter_id,
                         int32_t kind) {
  if (!d) return 0;
  const platform::HMODULE library = LibraryResources();
  // Holds everything the record and the hook point to while the dialog runs, so it must live until
  // the call below returns.
  auto state = std::make_unique<DialogState>();

  std::u16string heading = LibraryString(kind == 1 ? 100 : kind == 2 ? 101 : 102) + u"|";
  const std::u16string format = LibraryString(104);
  std::u16string patterns, entries;
  d->nFileExtension = 0;
  uint32_t counter = 1;
  const int32_t count = manager ? manager->GetFilterCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    bool eligible = ((kind & kImages) && manager->IsImageFormat(i)) || ((kind & kAnimations) && manager->IsAnimationFormat(i));
    // A save dialog lists only formats that can be written, which a session must be asked about
    // with the filter selected.
    if (eligible && !open) {
      CImageFileSession probe(manager);
      eligible = probe.SelectFilterByIndex(i) &&
                 (((kind & kImages) && probe.CanSaveImage()) || ((kind & kAnimations) && probe.CanSaveAnimation()));
    }
    const char16_t* const* exts = manager->GetFilterExtsW(i);
    // A filter without extensions is left out, as its first one is needed for the default
    // extension list.
    if (!eligible || !exts || !exts[0]) continue;
    const uint32_t id = manager->GetFilterID(i);
    if (filter_id && *filter_id == id) d->nFilterIndex = counter;
    // The same extensions in two forms: "*.jpg, *.jpeg" for the user to read and "*.jpg;*.jpeg"
    // for the dialog to match.
    std::u16string display, pattern;
    for (const char16_t* const* e = exts; *e; ++e) {
      display += (display.empty() ? u"*." : u", *.") + std::u16string(*e);
      pattern += (pattern.empty() ? u"*." : u";*.") + std::u16string(*e);
    }
    patterns += (patterns.empty() ? u"" : u";") + pattern;
    state->default_extensions += std::u16string(exts[0]) + u'\0';
    entries += Entry(format, manager->GetFilterNameW(i), display) + u"|" + pattern + u"|";
    state->entry_ids.push_back(id);
    ++counter;
  }
  // With one JPEG filter an open dialog gets "Image files|*.jpg|JPEG files (*.jpg)|*.jpg|All files
  // (*.*)|*.*||", a save dialog just the JPEG pair and the closing bars. Turning bars into NULs
  // then gives the name and pattern pairs, and the doubled bar becomes the double NUL that ends
  // the list.
  state->filter_text = open ? heading + patterns + u"|" + entries + LibraryString(103) : entries + u"||";
  std::replace(state->filter_text.begin(), state->filter_text.end(), u'|', u'\0');
  // The empty text that ends the list for TypeChanged. Both strings must be final here: appending
  // after their pointers are taken below could move the buffers.
  state->default_extensions += u'\0';

  // The caller's pointers come back after the run: the lists die with it.
  const OPENFILENAMEW caller = *d;
  d->lpstrFilter = state->filter_text.c_str();
  // Read as a plain string this is the first entry's extension, as it ends at the first NUL;
  // TypeChanged moves it along when the user picks another type.
  if (!open) d->lpstrDefExt = state->default_extensions.c_str();
  platform::OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // A dialog with a hook or template is resizable only when this flag asks for it, and the flag
  // exists from Windows major version 5 on.
  if (platform::GetVersionExW(&version) && version.dwMajorVersion >= 5) d->Flags |= platform::OFN_ENABLESIZING;
  d->Flags |= platform::OFN_ENABLEHOOK | platform::OFN_ENABLETEMPLATE;
  d->lpfnHook = reinterpret_cast<void*>(&ImageDialogHook);
  // Tests the saved flags, because d->Flags has just been given OFN_ENABLETEMPLATE whether or not
  // the caller had a template.
  const bool caller_template = (caller.Flags & (platform::OFN_ENABLETEMPLATE | platform::OFN_ENABLETEMPLATEHANDLE)) &&
                               caller.lpTemplateName;
  if (!caller_template) {
    d->hInstance = library;
    d->lpTemplateName = platform::MAKEINTRESOURCEW(kTemplateId);
    platform::HRSRC resource = platform::FindResourceW(library, d->lpTemplateName, platform::RT_DIALOG);
    // With the handle flag hInstance carries the template's bytes and the name is ignored. If the
    // resource cannot be found or locked, the module and id set above stay in use.
    if (void* bytes = resource ? platform::LockResource(platform::LoadResource(library, resource)) : nullptr) {
      d->hInstance = reinterpret_cast<platform::HINSTANCE>(bytes);
      d->Flags = (d->Flags & ~platform::OFN_ENABLETEMPLATE) | platform::OFN_ENABLETEMPLATEHANDLE;
    }
  }
  // Starting from the caller's id means an open dialog that records no format hands back the same
  // value.
  state->context = {manager, nullptr, kind, filter_id ? *filter_id : 0, state->default_extensions.c_str()};
  d->lCustData = reinterpret_cast<platform::LPARAM>(&state->context);

  const platform::BOOL result = open ? korvex::GetOpenFileNameU(d) : korvex::GetSaveFileNameU(d);
  // Opening reports the format detected in the accepted file, whatever filter was chosen in the
  // list. Saving goes by the list, which counts from 1: index 2 gives entry_ids[1]. A cancelled
  // dialog leaves the caller's id alone.
  if (result && filter_id) {
    if (open) {
      *filter_id = state->context.filter_id;
    } else if (d->nFilterIndex >= 1 && d->nFilterIndex <= state->entry_ids.size()) {
      *filter_id = state->entry_ids[d->nFilterIndex - 1];
    }
  }
  // Runs after a cancel as well, since a preview may exist whichever way the dialog ended.
  DeletePreview(&state->context);
  d->lpstrFilter = caller.lpstrFilter;
  d->lpstrDefExt = caller.lpstrDefExt;
  d->lCustData = caller.lCustData;
  return result;
}

// At WM_INITDIALOG lParam is the record itself, whose custom data is kept in the window for later
// messages. Returning 0 passes a message on to the dialog's default handling.
uintptr_t ImageDialogHook(HWND dialog, uint32_t message, uintptr_t, intptr_t lParam) {
  if (message == platform::WM_INITDIALOG) {
    // The 8-bit record keeps the custom data at the same place.
    static_assert(offsetof(platform::OPENFILENAMEA, lCustData) == offsetof(OPENFILENAMEW, lCustData));
    const auto* record = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    platform::SetWindowLongPtrW(dialog, platform::GWLP_USERDATA, record ? record->lCustData : 0);
    return 1;
  }
  // Messages can arrive before WM_INITDIALOG, when no context is stored yet.
  DialogContext* context = ContextOf(dialog);
  if (!context) return 0;
  if (message == platform::WM_NOTIFY) {
    // Both note forms start with the header.
    const auto* header = reinterpret_cast<const platform::NMHDR*>(lParam);
    if (!header) return 0;
    switch (header->code) {
      case platform::CDN_SELCHANGE: {
        SelectionChanged(dialog, context);
        // The pane shows the new preview (or none) at the next paint.
        const RECT pane = PaneRect(dialog);
        platform::InvalidateRect(dialog, &pane, platform::FALSE);
        return 0;
      }
      case platform::CDN_FILEOK: return FileOk(dialog, context);
      case platform::CDN_TYPECHANGE: TypeChanged(dialog, context, lParam); return 0;
      default: return 0;
    }
  }
  if (message == platform::WM_PAINT) Paint(dialog, context);
  return 0;
}

namespace {

// A wide copy of an 8-bit buffer, one unit longer than its size.
std::u16string WideBuffer(const char* text, uint32_t size) {
  // One byte of 8-bit text never needs more than one UTF-16 unit, so size units plus a NUL are
  // enough.
  std::u16string out(size_t(size) + 1, u'\0');
  if (text && size) korvex::AnsiToWideFixed(out.data(), int32_t(out.size()), text, int32_t(size), 0);
  return out;
}

// Converts back; false when the text does not fit the caller's buffer.
bool BackToAnsi(const std::u16string& wide, char* out, uint32_t size) {
  // A missing or zero-sized buffer counts as success, as there is nothing to fill. The text must
  // be shorter than the buffer to leave room for the NUL: 8 bytes need a size of 9. When it does
  // not fit, the buffer is left untouched.
  if (!out || size == 0) return true;
  char* converted = korvex::WideToAnsi(wide.c_str(), 0);
  if (!converted) return false;
  const size_t length = std::char_traits<char>::length(converted);
  const bool fits = length < size;
  if (fits) std::memcpy(out, converted, length + 1);
  korvex::FreeConvertedString(converted);
  return fits;
}

}  // namespace

int32_t OpenImageDialogA(platform::OPENFILENAMEA* d, int32_t open, CImageFilterMgr* manager, uint32_t* filter_id,
                         int32_t kind) {
  if (!d) return 0;
  OPENFILENAMEW wide{};
  // The two records differ only in the character type of their pointers, so a byte copy carries
  // over the plain fields; the text pointers, still 8-bit after it, are replaced below.
  std::memcpy(&wide, d, sizeof wide);
  auto convert = [](const char* text) { return text ? korvex::AnsiToWide(text, 0) : nullptr; };
  std::u16string filter;
  // Walks a list of NUL-ended texts up to the empty one that closes it, converting each by itself
  // because a single conversion would end at the first NUL.
  for (const char* s = d->lpstrFilter; s && *s; s += std::char_traits<char>::length(s) + 1) {
    char16_t* part = korvex::AnsiToWide(s, 0);
    if (part) filter += std::u16string(part) + u'\0';
    korvex::FreeConvertedString(part);
  }
  filter += u'\0';
  char16_t* title = convert(d->lpstrTitle);
  char16_t* folder = convert(d->lpstrInitialDir);
  char16_t* extension = convert(d->lpstrDefExt);
  std::u16string custom = WideBuffer(d->lpstrCustomFilter, d->nMaxCustFilter);
  std::u16string file = WideBuffer(d->lpstrFile, d->nMaxFile);
  std::u16string file_title = WideBuffer(d->lpstrFileTitle, d->nMaxFileTitle);
  wide.lpstrFilter = d->lpstrFilter ? filter.c_str() : nullptr;
  wide.lpstrTitle = title;
  wide.lpstrInitialDir = folder;
  wide.lpstrDefExt = extension;
  wide.lpstrCustomFilter = d->lpstrCustomFilter ? custom.data() : nullptr;
  // The limits grow by one to match WideBuffer's extra unit; an absent buffer is passed on as null
  // with size 0.
  wide.nMaxCustFilter = d->lpstrCustomFilter ? d->nMaxCustFilter + 1 : 0;
  wide.lpstrFile = d->lpstrFile ? file.data() : nullptr;
  wide.nMaxFile = d->lpstrFile ? d->nMaxFile + 1 : 0;
  wide.lpstrFileTitle = d->lpstrFileTitle ? file_title.data() : nullptr;
  wide.nMaxFileTitle = d->lpstrFileTitle ? d->nMaxFileTitle + 1 : 0;
  wide.lpTemplateName = nullptr;  // an 8-bit template name is not carried over

  int32_t result = OpenImageDialogW(&wide, open, manager, filter_id, kind);
  // Nothing is copied back after a cancel, so the caller's buffers then keep their contents.
  if (result) {
    // A name that does not fit the caller's buffer fails the call.
    result = BackToAnsi(custom, d->lpstrCustomFilter, d->nMaxCustFilter) &&
             BackToAnsi(file, d->lpstrFile, d->nMaxFile) && BackToAnsi(file_title, d->lpstrFileTitle, d->nMaxFileTitle);
    d->nFilterIndex = wide.nFilterIndex;
    d->nFileOffset = wide.nFileOffset;
    d->nFileExtension = wide.nFileExtension;
  }
  // The wide record points to these three during the run, so they are freed only after it, on
  // success and cancel alike.
  korvex::FreeConvertedString(title);
  korvex::FreeConvertedString(folder);
  korvex::FreeConvertedString(extension);
  return result;
}

}  // namespace image_dialog
