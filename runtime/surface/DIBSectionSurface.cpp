/*
 * Keeps pixels in a GDI DIB section, so that the same memory can be drawn on directly through row0
 * and by GDI through a memory DC. A surface acts as a template: SetDepthAndPalette fixes the
 * format, and Create builds a sized surface from it by way of CreateSection. The plain class opens
 * its memory DC on demand and counts the users, while cDIBDCSurface keeps one selected for its
 * whole life. Copies to window DCs go through GDI and the rest fall to the base class. The
 * display-mode methods share saved state that EnterFullScreen fills and RestoreDisplayMode uses
 * up.
 */
#include "runtime/surface/DIBSectionSurface.h"

#include <climits>
#include <cstring>
#include <new>

#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"
#include "runtime/surface/DCSurface.h"

namespace {

constexpr uint32_t kFullScreenStyle = 0x86000000;  // WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
constexpr platform::UINT kShowNoZOrder = 0x40 | platform::SWP_NOZORDER;  // SWP_SHOWWINDOW | SWP_NOZORDER
// Red has 5 bits, green 6 and blue 5, which together fill all 16 bits.
constexpr uint32_t kMasks565[3] = {0xF800, 0x7E0, 0x1F};

// A BITMAPINFO with room for 256 colours: 40 + 256 * 4 = 1064 bytes.
struct InfoBlock {
  platform::BITMAPINFOHEADER header;
  // Holds one of three things, as CreateSection decides: RGB colours, the three channel masks, or
  // 16-bit palette indexes packed two to an entry.
  uint32_t colors[256];
  platform::BITMAPINFO* info() { return reinterpret_cast<platform::BITMAPINFO*>(this); }
};
static_assert(sizeof(InfoBlock) == 1064);

}  // namespace

// biBitCount stays 0 until SetDepthAndPalette is called, and CreateSection refuses a header in
// that state.
cDIBSectionSurface::cDIBSectionSurface() {
  header.biSize = sizeof(platform::BITMAPINFOHEADER);
  header.biPlanes = 1;
}

cDIBSectionSurface::~cDIBSectionSurface() {
  if (memoryDC) {
    // GDI does not delete a bitmap that is still selected into a DC, so the old bitmap goes back
    // first, then the DC goes, then the section.
    platform::SelectObject(memoryDC, previousBitmap);
    platform::DeleteDC(memoryDC);
  }
  if (dibSection) {
    platform::DeleteObject(dibSection);
    // The bits belong to the section and go with it, so the pointers are cleared before the base
    // destructor runs.
    buffer = row0 = nullptr;
  }
}

// Needs the section selected into dc, since SetDIBColorTable acts on the selected bitmap, and at
// most 8 bits, since the arrays hold 256 entries: 4 bits load 16. Palette entries run red, green,
// blue while RGBQUAD runs blue, green, red, hence the swap.
void cDIBSectionSurface::LoadColorTable(platform::HDC dc) {
  const int32_t count = 1 << header.biBitCount;
  platform::PALETTEENTRY entries[256] = {};
  GetPaletteEntries(entries, 0, count);
  platform::RGBQUAD quads[256];
  for (int32_t i = 0; i < count; ++i) quads[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  platform::SetDIBColorTable(dc, 0, platform::UINT(count), quads);
}

cSurfaceImplementation* cDIBSectionSurface::Create(int32_t new_width, int32_t new_height) {
  auto* made = new (std::nothrow) cDIBSectionSurface;
  return made ? CreateSection(made, new_width, new_height, false) : nullptr;
}

// Takes over made: on failure it is deleted and null is returned, so callers must not touch it
// again. Format, palette and window come from this surface, the size from the arguments. With
// keep_dc the memory DC stays open with the section selected; otherwise it serves only to create
// the section.
cSurfaceImplementation* cDIBSectionSurface::CreateSection(cDIBSectionSurface* made, int32_t new_width,
                                                          int32_t new_height, bool keep_dc) {
  // Rows are padded to 32 bits: 5 pixels at 24 bits are 120 bits, which take 4 units or 16 bytes.
  const int64_t new_pitch = (int64_t{new_width} * header.biBitCount + 31) / 32 * 4;
  // The image size is a 32-bit field: larger sections are refused.
  if (new_width <= 0 || new_height <= 0 || header.biBitCount == 0 || new_pitch * new_height > INT32_MAX) {
    made->Delete();
    return nullptr;
  }
  made->InitLike(this, new_width, new_height, int32_t(new_pitch));
  // The whole header is copied so that the new surface can in turn act as a template for Create.
  made->header = header;
  made->header.biWidth = new_width;
  made->header.biHeight = new_height;
  made->header.biSizeImage = platform::DWORD(new_pitch * new_height);

  platform::HDC screen = platform::GetDC(window);
  platform::HDC dc = screen ? platform::CreateCompatibleDC(screen) : nullptr;
  InfoBlock block{};
  block.header = made->header;
  platform::UINT usage = platform::DIB_RGB_COLORS;
  if (header.biBitCount > 8) {
    // GDI reads plain 16-bit BI_RGB as 5-5-5, so 5-6-5 has to be declared with masks. Depth 15
    // also has a biBitCount of 16 but needs none, which is why depth is tested here.
    if (depth == 16) {
      block.header.biCompression = made->header.biCompression = platform::BI_BITFIELDS;
      std::memcpy(block.colors, kMasks565, sizeof kMasks565);
    }
  } else if (palette) {
    // Each colour is packed as 0x00RRGGBB, which in little-endian memory is the blue, green, red,
    // zero order of an RGBQUAD.
    platform::PALETTEENTRY entries[256] = {};
    GetPaletteEntries(entries, 0, 1 << header.biBitCount);
    for (int32_t i = 0; i < (1 << header.biBitCount); ++i)
      block.colors[i] = uint32_t(entries[i].peRed) << 16 | uint32_t(entries[i].peGreen) << 8 | entries[i].peBlue;
  } else {
    // Without a palette the table holds 16-bit indexes into the DC's logical palette, here each
    // index mapped to itself.
    usage = platform::DIB_PAL_COLORS;
    auto* indexes = reinterpret_cast<uint16_t*>(block.colors);
    for (int32_t i = 0; i < (1 << header.biBitCount); ++i) indexes[i] = uint16_t(i);
  }
  void* bits = nullptr;
  platform::HBITMAP section = dc ? platform::CreateDIBSection(dc, block.info(), usage, &bits, nullptr, 0) : nullptr;
  if (section) {
    made->dibSection = section;
    made->buffer = static_cast<uint8_t*>(bits);
    // A positive biHeight makes the section bottom-up, so row 0 is the last one in memory: with 3
    // rows of 16 bytes it starts at byte 32.
    made->row0 = made->buffer + (int64_t{new_height} - 1) * new_pitch;
  }
  if (section && keep_dc) {
    // The bitmap that was selected before is kept because the destructor must put it back before
    // deleting the DC.
    made->previousBitmap = platform::SelectObject(dc, section);
    made->memoryDC = dc;
    if (header.biBitCount <= 8 && palette) made->LoadColorTable(dc);
  } else if (dc) {
    platform::DeleteDC(dc);
  }
  if (screen) platform::ReleaseDC(window, screen);
  if (!section) {
    made->Delete();
    return nullptr;
  }
  return made;
}

int32_t cDIBSectionSurface::SetDepthAndPalette(int32_t new_depth) {
  cSurfaceImplementation::SetDepthAndPalette(new_depth);
  // A depth of 15 is stored in 16 bits per pixel. bottomUp is set to agree with the positive
  // biHeight that CreateSection writes.
  header.biBitCount = platform::WORD(depth == 15 ? 16 : depth);
  bottomUp = 1;
  return 1;
}

int32_t cDIBSectionSurface::GetType() { return 3; }

void cDIBSectionSurface::SetDeviceOrigin(int32_t x, int32_t y) {
  originX = x;
  originY = y;
  // With no DC open the origin is just remembered, and GetDC applies it when it opens one.
  if (memoryDC) platform::SetWindowOrgEx(memoryDC, x, y, nullptr);
}

int32_t cDIBSectionSurface::GetDeviceOrigin() { return PackDeviceOrigin(originX, originY); }
int32_t cDIBSectionSurface::HasDeviceOrigin() { return 1; }

int32_t cDIBSectionSurface::AttachWindow(platform::HWND new_window) {
  cSurfaceImplementation::AttachWindow(new_window);
  window = new_window;
  return 1;
}

// Opens the memory DC for the first user and counts the later ones, so each successful call needs
// one ReleaseDC. The window's DC serves only as a model for the compatible one and is returned at
// once.
platform::HDC cDIBSectionSurface::GetDC() {
  if (memoryDC) {
    ++dcUseCount;
    return memoryDC;
  }
  platform::HDC screen = platform::GetDC(window);
  if (!screen) return nullptr;
  memoryDC = platform::CreateCompatibleDC(screen);
  if (memoryDC) previousBitmap = platform::SelectObject(memoryDC, dibSection);
  // A null result means the section could not be selected, and a DC without it would draw
  // elsewhere, so it is dropped and the call fails.
  if (memoryDC && !previousBitmap) {
    platform::DeleteDC(memoryDC);
    memoryDC = nullptr;
  }
  // Loaded at each opening, because SetPalette can update the colour table only while a DC is
  // open.
  if (memoryDC && header.biBitCount <= 8 && palette) LoadColorTable(memoryDC);
  platform::ReleaseDC(window, screen);
  if (!memoryDC) return nullptr;
  platform::SetWindowOrgEx(memoryDC, originX, originY, nullptr);
  dcUseCount = 1;
  return memoryDC;
}

void cDIBSectionSurface::ReleaseDC(platform::HDC) {
  // After two GetDC calls the count is 2: the first release lowers it to 1 and keeps the DC, the
  // second takes it to 0 and closes it. Extra releases cannot push the count below 0.
  if (dcUseCount >= 2) {
    --dcUseCount;
    return;
  }
  if (dcUseCount > 0) --dcUseCount;
  // Nothing open: nothing to release.
  if (!memoryDC) return;
  platform::SelectObject(memoryDC, previousBitmap);
  platform::DeleteDC(memoryDC);
  memoryDC = nullptr;
}

int32_t cDIBSectionSurface::SetPalette(korvex::SharedPalette* new_palette, int32_t remap) {
  cSurfaceImplementation::SetPalette(new_palette, remap);
  if (depth <= 8 && memoryDC) LoadColorTable(memoryDC);
  return 1;
}

int32_t cDIBSectionSurface::BlitFromDC(platform::HDC source, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                       int32_t w, int32_t h, uintptr_t, uintptr_t, uintptr_t) {
  // Taken through the counted pair, so a DC that a caller already holds stays open after the copy.
  platform::HDC own = GetDC();
  if (!own) return 0;
  const int32_t result = platform::BitBlt(own, dx, dy, w, h, source, sx, sy, platform::SRCCOPY);
  ReleaseDC(own);
  return result;
}

int32_t cDIBSectionSurface::StretchFromDC(platform::HDC source, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                                          int32_t sx, int32_t sy, int32_t sw, int32_t sh, uintptr_t, uintptr_t,
                                          uintptr_t) {
  platform::HDC own = GetDC();
  if (!own) return 0;
  const int32_t result = platform::StretchBlt(own, dx, dy, dw, dh, source, sx, sy, sw, sh, platform::SRCCOPY);
  ReleaseDC(own);
  return result;
}

int32_t cDIBSectionSurface::Blit(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                 int32_t w, int32_t h, int32_t mode, int32_t effect, uintptr_t parameter,
                                 uint32_t flags) {
  if (!dest || !dest->IsWindowDC())
    return cSurfaceImplementation::Blit(dest, dx, dy, sx, sy, w, h, mode, effect, parameter, flags);
  platform::HDC own = GetDC();
  const WindowDCTarget t = WindowDCTargetOf(dest, dx, dy);
  int32_t result = 0;
  if (own && t.dc)
    result = platform::BitBlt(t.dc, t.dx, t.dy, w, h, own, sx + originX, sy + originY, platform::SRCCOPY);
  // The two DCs are released separately, since either may have been obtained without the other.
  dest->ReleaseDC(t.dc);
  if (own) ReleaseDC(own);
  return result;
}

int32_t cDIBSectionSurface::Stretch(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b,
                                    uintptr_t c, uint32_t flags) {
  if (!dest || !dest->IsWindowDC())
    return cSurfaceImplementation::Stretch(dest, dx, dy, dw, dh, sx, sy, sw, sh, a, b, c, flags);
  // Both sides must shrink: 100 x 100 to 50 x 50 is resampled here, but 100 x 100 to 50 x 100 goes
  // to StretchBlt.
  if (dw < sw && dh < sh) {
    // Shrinking: resample in memory, then copy the result through GDI.
    cSurfaceImplementation* temporary = Create(dw, dh);
    if (!temporary) return 0;
    // The qualified call runs the base resampling with all its options. The zeros in the Blit that
    // follows lose nothing, because the copy to a window DC ignores those arguments.
    cSurfaceImplementation::Stretch(temporary, 0, 0, dw, dh, sx, sy, sw, sh, a, b, c, flags);
    const int32_t result = temporary->Blit(dest, dx, dy, 0, 0, dw, dh, 0, 0, 0, 0);
    temporary->Delete();
    return result;
  }
  platform::HDC own = GetDC();
  const WindowDCTarget t = WindowDCTargetOf(dest, dx, dy);
  int32_t result = 0;
  if (own && t.dc)
    result = platform::StretchBlt(t.dc, t.dx, t.dy, dw, dh, own, sx + originX, sy + originY, sw, sh,
                                  platform::SRCCOPY);
  dest->ReleaseDC(t.dc);
  if (own) ReleaseDC(own);
  return result;
}

// Hands the callback width, height and bits per pixel for each mode until it returns 0 or the
// modes run out. The array lives only for that call, so the callback must copy what it wants to
// keep.
void cDIBSectionSurface::EnumDisplayModes(uintptr_t callback, uintptr_t user_value) {
  auto call = reinterpret_cast<DisplayModeCallback>(callback);
  if (!call) return;
  for (platform::DWORD i = 0;; ++i) {
    platform::DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    if (!platform::EnumDisplaySettingsA(nullptr, i, &mode)) return;
    const int32_t size[3] = {int32_t(mode.dmPelsWidth), int32_t(mode.dmPelsHeight), int32_t(mode.dmBitsPerPel)};
    if (call(size, user_value) == 0) return;
  }
}

int32_t cDIBSectionSurface::EnterFullScreen(uintptr_t window_value, uintptr_t width_value, uintptr_t height_value,
                                            uintptr_t bits_value) {
  auto target = reinterpret_cast<platform::HWND>(window_value);
  const auto w = int32_t(width_value), h = int32_t(height_value);
  // Position and mode are saved on the first entry only. A later call, say to change resolution,
  // would otherwise record the full-screen state as the one to go back to.
  const bool first = !fullScreen;
  if (first) {
    if (target) platform::GetWindowRect(target, &savedWindowRect);
    savedMode = platform::DEVMODEA{};
    savedMode.dmSize = sizeof savedMode;
    platform::EnumDisplaySettingsA(nullptr, platform::ENUM_CURRENT_SETTINGS, &savedMode);
  }
  platform::DEVMODEA mode{sizeof(platform::DEVMODEA),
                          platform::DM_BITSPERPEL | platform::DM_PELSWIDTH | platform::DM_PELSHEIGHT,
                          platform::DWORD(bits_value), platform::DWORD(w), platform::DWORD(h)};
  // A refused mode returns before the window or fullScreen is touched.
  if (platform::ChangeDisplaySettingsA(&mode, platform::CDS_FULLSCREEN) != platform::DISP_CHANGE_SUCCESSFUL) return 0;
  if (target) {
    // A second call finds the full-screen style: the first one's is kept.
    if (first) savedStyle = int32_t(platform::GetWindowLongPtrW(target, platform::GWL_STYLE));
    platform::SetWindowLongPtrW(target, platform::GWL_STYLE, platform::LONG_PTR(kFullScreenStyle));
    platform::SetWindowPos(target, nullptr, 0, 0, w, h, kShowNoZOrder);
  }
  fullScreen = 1;
  return 1;
}

void cDIBSectionSurface::RestoreDisplayMode(uintptr_t window_value) {
  if (!fullScreen) return;
  // On failure fullScreen stays set, so a later call can try again. The mode is restored before
  // the window, whose saved rectangle belongs to the old desktop.
  if (platform::ChangeDisplaySettingsA(&savedMode, 0) != platform::DISP_CHANGE_SUCCESSFUL) return;
  if (auto target = reinterpret_cast<platform::HWND>(window_value)) {
    // Going through uint32_t stops a style with its top bit set from being sign-extended into a
    // 64-bit LONG_PTR.
    platform::SetWindowLongPtrW(target, platform::GWL_STYLE, platform::LONG_PTR(uint32_t(savedStyle)));
    const platform::RECT& r = savedWindowRect;
    platform::SetWindowPos(target, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, kShowNoZOrder);
  }
  fullScreen = 0;
}

void cDIBSectionSurface::CopyDisplaySettings(cSurfaceImplementation* other) {
  // Types 3 and 4 are the two classes here, which makes the cast below valid. Taking over the
  // saved state lets this surface restore a mode that the other one changed.
  if (!other || (other->GetType() != 3 && other->GetType() != 4)) return;
  auto* from = static_cast<cDIBSectionSurface*>(other);
  fullScreen = from->fullScreen;
  savedWindowRect = from->savedWindowRect;
  savedMode = from->savedMode;
  savedStyle = from->savedStyle;
}

cSurfaceImplementation* cDIBDCSurface::Create(int32_t new_width, int32_t new_height) {
  auto* made = new (std::nothrow) cDIBDCSurface;
  return made ? CreateSection(made, new_width, new_height, true) : nullptr;
}

int32_t cDIBDCSurface::GetType() { return 4; }

void cDIBDCSurface::SetDeviceOrigin(int32_t x, int32_t y) {
  originX = x;
  originY = y;
  platform::SetWindowOrgEx(memoryDC, x, y, nullptr);
}

// Hands out the DC that CreateSection left open, uncounted. ReleaseDC must stay empty, since the
// inherited one would close that DC at a count of 0; the destructor deletes it.
platform::HDC cDIBDCSurface::GetDC() { return memoryDC; }
void cDIBDCSurface::ReleaseDC(platform::HDC) {}
