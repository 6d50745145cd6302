/*
 * Simulates one screen with its mode, mode list, palette, system colours and handed-out DCs, which
 * tests change through the setters. These settings are guarded by g_mutex, while the pixels belong
 * to GDI's screen bitmap and are read and written under the GDI table's mutex. Format changes
 * reach that bitmap through apply_format. Functions that use the mode list or the system colours
 * call ensure_defaults first, with g_mutex held.
 */
#include "platform/display/Display.h"

#include <climits>
#include <cstdio>
#include <set>
#include <mutex>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiInternal.h"

namespace platform {
namespace {

constexpr int kStartWidth = 1024, kStartHeight = 768, kStartBits = 32;

// Colours of the system colour indexes 0-30, as a plain grey desktop.
constexpr COLORREF kDefaultSysColors[31] = {
    RGB(200, 200, 200), RGB(58, 110, 165), RGB(0, 84, 227),   RGB(122, 150, 223), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(236, 233, 216)};

std::mutex g_mutex;
int g_width = kStartWidth, g_height = kStartHeight, g_bits = kStartBits;
bool g_dc_available = true;
PALETTEENTRY g_system_palette[256] = {};
std::vector<DisplayModeSize> g_modes;
bool g_query_fails = false;
// How many of the coming mode changes are still to fail.
int g_refusals = 0;
int g_changes = 0;
COLORREF g_sys_colors[31];
bool g_virtual_set = false;
RECT g_virtual{0, 0, 0, 0};
std::set<HDC> g_screen_dcs;  // handed out by GetScreenDC, not yet released
constexpr int kIconSide = 32;
SIZE g_icon_size{kIconSide, kIconSide};

// Takes g_mutex itself, so call it before locking.
bool is_screen_dc(HDC dc) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_screen_dcs.count(dc) != 0;
}

void default_modes() {
  g_modes.clear();
  // The order is what EnumDisplaySettingsA reports: three sizes for each depth, nine modes in all.
  // Index 0 is 640 x 480 at 8 bits and index 4 is 800 x 600 at 16.
  for (int bits : {8, 16, 32})
    for (auto [w, h] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) g_modes.push_back({w, h, bits});
}

// Runs once before the first use of the display's state.
void ensure_defaults() {
  // Callers hold g_mutex, as this writes the mode list and colours. Later calls do nothing, so
  // they cannot undo what a test has set.
  static bool done = [] {
    default_modes();
    for (int i = 0; i < 31; ++i) g_sys_colors[i] = kDefaultSysColors[i];
    return true;
  }();
  (void)done;
}

// Pushes the format to the screen's pixels (g_mutex held).
void apply_format() {
  gdi_internal::ConfigureScreen(g_width, g_height, g_bits);
  gdi_internal::SetScreenColors(g_system_palette, 256);
}

// Takes no lock despite its name: the caller must hold gdi_internal::Table().mutex.
gdi_internal::Bitmap& locked_screen() { return gdi_internal::Screen(); }

}  // namespace

HDC GetScreenDC() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_dc_available) return nullptr;
  }
  // The whole screen, whatever its size becomes.
  HDC dc = CreateScreenAreaDC(POINT{0, 0}, RECT{0, 0, INT_MAX, INT_MAX});
  std::lock_guard<std::mutex> lock(g_mutex);
  g_screen_dcs.insert(dc);
  return dc;
}

int ReleaseScreenDC(HDC dc) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only a DC that GetScreenDC handed out and that is still listed goes on to be deleted. A
    // second release of the same one answers 0.
    if (!g_screen_dcs.erase(dc)) return 0;
  }
  DeleteDC(dc);
  return 1;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!dc) return 0;
  // Memory DCs answer for their bitmap; the screen's and windows' DCs for the screen.
  if (IsMemoryDC(dc)) return MemoryDCCaps(dc, index);
  std::lock_guard<std::mutex> lock(g_mutex);
  switch (index) {
    case HORZRES: return g_width;
    case VERTRES: return g_height;
    case BITSPIXEL: return g_bits;
    case PLANES: return 1;
    // 8 bits give 1 << 8 = 256 colours; above 8 bits the answer is -1, and no palette is reported
    // below.
    case NUMCOLORS: return g_bits <= 8 ? 1 << g_bits : -1;
    case RASTERCAPS: return g_bits <= 8 ? RC_PALETTE : 0;
    case SIZEPALETTE: return g_bits <= 8 ? 1 << g_bits : 0;
    default: return 0;
  }
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out) {
  // This check comes before the lock, because is_screen_dc takes the same non-recursive mutex.
  if (!is_screen_dc(dc) || !out) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  UINT copied = 0;
  // Stops at the table's end: start 250 with count 10 copies 6 entries and returns 6.
  for (; copied < count && start + copied < 256; ++copied) out[copied] = g_system_palette[start + copied];
  return copied;
}

BOOL EnumDisplaySettingsA(const char*, DWORD index, DEVMODEA* mode) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ensure_defaults();
  if (!mode) return FALSE;
  DisplayModeSize m;
  // Tested before the range check, which would otherwise reject this special value as past the
  // list.
  if (index == ENUM_CURRENT_SETTINGS) {
    if (g_query_fails) return FALSE;
    m = {g_width, g_height, g_bits};
  } else {
    // FALSE past the last mode is what ends a caller's loop over the indexes.
    if (index >= g_modes.size()) return FALSE;
    m = g_modes[index];
  }
  *mode = DEVMODEA{sizeof(DEVMODEA), DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT, DWORD(m.bits_per_pixel),
                   DWORD(m.width), DWORD(m.height)};
  return TRUE;
}

LONG ChangeDisplaySettingsA(const DEVMODEA* mode, DWORD) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ensure_defaults();
  // Counts each attempt, including refused ones and modes that are not listed.
  ++g_changes;
  // A refusal is used up before the mode is looked at, so a return to the start mode can fail too.
  if (g_refusals > 0) {
    --g_refusals;
    return DISP_CHANGE_FAILED;
  }
  // A null mode goes back to the start mode, without a look at the list.
  DisplayModeSize wanted{kStartWidth, kStartHeight, kStartBits};
  if (mode) {
    // Starting from the current mode keeps the fields that dmFields does not mark. At 1024 x 768 x
    // 32, marking only the depth with 16 asks for 1024 x 768 x 16.
    wanted = {g_width, g_height, g_bits};
    if (mode->dmFields & DM_PELSWIDTH) wanted.width = int(mode->dmPelsWidth);
    if (mode->dmFields & DM_PELSHEIGHT) wanted.height = int(mode->dmPelsHeight);
    if (mode->dmFields & DM_BITSPERPEL) wanted.bits_per_pixel = int(mode->dmBitsPerPel);
    bool listed = false;
    for (const DisplayModeSize& m : g_modes)
      listed = listed || (m.width == wanted.width && m.height == wanted.height && m.bits_per_pixel == wanted.bits_per_pixel);
    // Width, height and depth must all match one listed mode; otherwise the screen stays as it
    // was.
    if (!listed) return DISP_CHANGE_BADMODE;
  }
  g_width = wanted.width;
  g_height = wanted.height;
  g_bits = wanted.bits_per_pixel;
  apply_format();
  return DISP_CHANGE_SUCCESSFUL;
}

RECT GetVirtualScreenBounds() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Until a test sets bounds, they follow the current mode.
  return g_virtual_set ? g_virtual : RECT{0, 0, g_width, g_height};
}

void SetVirtualScreenBounds(const RECT* bounds) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Null drops the set bounds, so the answer follows the mode again.
  g_virtual_set = bounds != nullptr;
  if (bounds) g_virtual = *bounds;
}

COLORREF GetSysColor(int index) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ensure_defaults();
  // Indexes outside 0 to 30 answer 0, which is also the value of black.
  return index >= 0 && index < 31 ? g_sys_colors[index] : 0;
}

void SetSysColor(int index, COLORREF color) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ensure_defaults();
  if (index >= 0 && index < 31) g_sys_colors[index] = color;
}

SIZE GetSystemIconSize() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_icon_size;
}

void SetSystemIconSize(int width, int height) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Sizes below 1 are raised to 1, so the icon size is never zero or negative.
  g_icon_size = SIZE{width < 1 ? 1 : width, height < 1 ? 1 : height};
}

COLORREF GetScreenPixel(int x, int y) {
  std::lock_guard lock(gdi_internal::Table().mutex);
  gdi_internal::Bitmap& s = locked_screen();
  // CLR_INVALID is not a real colour, so callers can tell a point off the screen from a black one.
  return s.Contains(x, y) ? s.Read(x, y) : CLR_INVALID;
}

uint32_t GetScreenValue(int x, int y) {
  std::lock_guard lock(gdi_internal::Table().mutex);
  gdi_internal::Bitmap& s = locked_screen();
  // Here 0 can also be a pixel's own value, so it does not prove that the point is outside.
  return s.Contains(x, y) ? s.ReadNative(x, y) : 0;
}

void SetScreenPixel(int x, int y, COLORREF color) {
  std::lock_guard lock(gdi_internal::Table().mutex);
  gdi_internal::Bitmap& s = locked_screen();
  if (s.Contains(x, y)) s.Write(x, y, color);
}

// Writes a binary PPM: a text header, then three bytes per pixel in red, green, blue order, rows
// from y = 0 down. The table's mutex is held throughout, so the picture shows one state of the
// screen.
bool DumpScreen(const char* path) {
  std::lock_guard lock(gdi_internal::Table().mutex);
  gdi_internal::Bitmap& s = locked_screen();
  // Binary mode keeps pixel bytes that equal a newline from being translated.
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", s.width, s.height);
  std::vector<uint8_t> row(size_t(s.width) * 3);
  bool ok = true;
  for (int y = 0; y < s.height && ok; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const COLORREF c = s.Read(x, y);
      row[3 * size_t(x)] = GetRValue(c);
      row[3 * size_t(x) + 1] = GetGValue(c);
      row[3 * size_t(x) + 2] = GetBValue(c);
    }
    // A short write ends the loop and makes the result false.
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  // fclose stands first so that the file is closed even after a failed write. It also flushes, so
  // an error found only then gives false as well.
  return std::fclose(f) == 0 && ok;
}

void SetDisplayModes(const DisplayModeSize* modes, int count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Needed before the assignment: if the defaults were first set later, they would overwrite this
  // list.
  ensure_defaults();
  // A count of zero or less empties the list; enumeration by index then fails, and a change to a
  // given mode answers DISP_CHANGE_BADMODE.
  g_modes.assign(modes, modes + (count > 0 ? count : 0));
}

void SetCurrentModeQueryFails(bool fails) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_query_fails = fails;
}

void RefuseDisplayChanges(int count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_refusals = count;
}

int DisplayChangeCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_changes;
}

// Sets the format directly: the mode list is not consulted, and neither the change count nor the
// pending refusals move.
void SetScreenFormat(int width, int height, int bits_per_pixel) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_width = width;
  g_height = height;
  g_bits = bits_per_pixel;
  apply_format();
}

void SetScreenDCAvailable(bool available) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_dc_available = available;
}

void SetSystemPaletteEntry(UINT index, PALETTEENTRY entry) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (index >= 256) return;
  g_system_palette[index] = entry;
  // The whole table is pushed at once, so the screen's colours follow each single entry.
  gdi_internal::SetScreenColors(g_system_palette, 256);
}

// DCs still handed out stay listed, so they can be released after a reset.
void ResetDisplay() {
  std::lock_guard<std::mutex> lock(g_mutex);
  ensure_defaults();
  g_width = kStartWidth;
  g_height = kStartHeight;
  g_bits = kStartBits;
  g_dc_available = true;
  for (PALETTEENTRY& e : g_system_palette) e = PALETTEENTRY{};
  // Set again here, because ensure_defaults does its work only once.
  default_modes();
  g_query_fails = false;
  g_refusals = 0;
  g_changes = 0;
  for (int i = 0; i < 31; ++i) g_sys_colors[i] = kDefaultSysColors[i];
  // Clearing the flag is enough, as g_virtual is read only while it is set.
  g_virtual_set = false;
  g_icon_size = SIZE{kIconSide, kIconSide};
  apply_format();
}

}  // namespace platform
