// GDI surfaces: DIB sections at every depth, their counted DCs, GDI blits and
// stretches to window DCs landing on the virtual screen, full screen through
// scripted display modes, the DC copy routine and the shape insets.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiShapes.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/DCSurface.h"
#include "runtime/surface/DIBSectionSurface.h"
#include "runtime/surface/GdiDrawing.h"
#include "runtime/surface/SurfaceLayer.h"
#include "runtime/surface/SurfacePrototypes.h"

namespace {

using platform::RGB;

struct Deleter {
  void operator()(cSurfaceImplementation* s) const { s->Delete(); }
};
using Surface = std::unique_ptr<cSurfaceImplementation, Deleter>;

// A DIB-section (type 1) or DIB-DC (type 2) surface made through the
// library's prototype table.
Surface Section(int32_t depth, int32_t w, int32_t h, bool keep_dc = false) {
  cSurfaceHandle* prototype = nullptr;
  EXPECT_EQ(GetSurfacePrototype(&prototype, depth, keep_dc ? 2 : 1, 0), 1);
  EXPECT_EQ(prototype->implementation->GetType(), keep_dc ? 4 : 3);
  EXPECT_EQ(prototype->implementation->depth, depth);
  return Surface(prototype->implementation->Create(w, h));
}

// Threads enter the surface layer, which builds the prototypes and registers
// the thread's palettes.
class GdiSurfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSurfaceThread();
    platform::SetScreenFormat(64, 48, 32);
  }
  void TearDown() override {
    platform::ResetDisplay();
    ExitSurfaceThread();
  }
};

// The header each depth gets, and GDI reading back what the memory side
// stored: both see the same pixels in the same order.
TEST_F(GdiSurfaces, DibSectionHeadersAtEachDepth) {
  struct Case {
    int32_t depth;
    int bit_count;
    uint32_t compression;
    uint32_t native;    // stored at (1, 0) by the memory side
    uint32_t expected;  // what GDI reads there; 0: the palette's entry 1
  } cases[] = {
      {8, 8, platform::BI_RGB, 1, 0},
      {15, 16, platform::BI_RGB, 0x7C00, RGB(248, 0, 0)},
      {16, 16, platform::BI_BITFIELDS, 0x07E0, RGB(0, 252, 0)},
      {24, 24, platform::BI_RGB, 0x0000FF, RGB(0, 0, 255)},
      {32, 32, platform::BI_RGB, 0x00FF00, RGB(0, 255, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Surface s = Section(c.depth, 3, 2);
    ASSERT_NE(s, nullptr);
    auto* dib = static_cast<cDIBSectionSurface*>(s.get());
    EXPECT_EQ(dib->header.biSize, 40u);
    EXPECT_EQ(dib->header.biPlanes, 1);
    EXPECT_EQ(dib->header.biBitCount, c.bit_count);
    EXPECT_EQ(dib->header.biCompression, c.compression);
    EXPECT_EQ(dib->header.biHeight, 2);  // bottom-up
    EXPECT_EQ(dib->header.biSizeImage, uint32_t(dib->pitch * 2));
    EXPECT_EQ(s->GetType(), 3);
    s->SetPixel(1, 0, c.native);
    platform::HDC dc = s->GetDC();
    ASSERT_NE(dc, nullptr);
    const uint32_t expected = c.expected ? c.expected : s->GetPaletteEntryColor(1) & 0xFFFFFF;
    EXPECT_EQ(platform::GetPixel(dc, 1, 0), expected);
    // GDI writes land where the memory side reads.
    platform::SetPixel(dc, 2, 1, RGB(255, 255, 255));
    EXPECT_NE(s->PixelAt(2, 1)[0], 0);
    EXPECT_EQ(s->PixelAt(1, 1)[0], 0);
    s->ReleaseDC(dc);
  }
}

TEST_F(GdiSurfaces, DCsAreCountedAndReleasedOnce) {
  const size_t before = platform::BitmapAndDCCount();
  Surface s = Section(24, 4, 4);
  EXPECT_EQ(platform::BitmapAndDCCount(), before + 1);  // the section, no DC yet
  s->ReleaseDC(nullptr);                                 // nothing open: nothing happens
  platform::HDC first = s->GetDC();
  platform::HDC second = s->GetDC();
  EXPECT_EQ(first, second);
  s->ReleaseDC(second);
  EXPECT_EQ(platform::BitmapAndDCCount(), before + 2);
  s->ReleaseDC(first);
  EXPECT_EQ(platform::BitmapAndDCCount(), before + 1);
  s->ReleaseDC(first);
  EXPECT_EQ(platform::BitmapAndDCCount(), before + 1);

  // The DIB-DC kind keeps one DC for life.
  Surface kept = Section(32, 4, 4, true);
  EXPECT_EQ(kept->GetType(), 4);
  platform::HDC dc = kept->GetDC();
  ASSERT_NE(dc, nullptr);
  kept->ReleaseDC(dc);
  kept->ReleaseDC(dc);
  EXPECT_EQ(kept->GetDC(), dc);
  kept.reset();
  s.reset();
  EXPECT_EQ(platform::BitmapAndDCCount(), before);
}

TEST_F(GdiSurfaces, SectionsThatCannotBeMade) {
  cSurfaceHandle* record = nullptr;
  GetSurfacePrototype(&record, 32, 1, 0);
  cSurfaceImplementation* prototype = record->implementation;
  // width x height x 4 beyond 32 bits, and beyond 2^31 bytes.
  EXPECT_EQ(prototype->Create(1 << 20, 1 << 20), nullptr);
  EXPECT_EQ(prototype->Create(40000, 40000), nullptr);
  EXPECT_EQ(prototype->Create(0, 5), nullptr);
  // The prototype's window (the screen) must give a DC.
  platform::SetScreenDCAvailable(false);
  EXPECT_EQ(prototype->Create(2, 2), nullptr);
}

// A window-DC surface over the screen area at (10, 5).
Surface ScreenSurface() {
  return Surface(NewDCSurface(platform::CreateScreenAreaDC(platform::POINT{10, 5}, platform::RECT{10, 5, 40, 35})));
}

TEST_F(GdiSurfaces, BlitsToWindowDCsLandOnTheScreenWhateverTheEffect) {
  Surface screen = ScreenSurface();
  Surface s = Section(32, 3, 3);
  s->SetTransparentColor(RGB(0, 0, 0));
  s->FillRectColor(0, 0, 3, 3, RGB(0, 0, 0));
  s->SetPixelColor(1, 1, RGB(200, 10, 10));
  // Transparent mode and an effect are ignored: black is copied too.
  platform::SetScreenPixel(12, 7, RGB(1, 2, 3));
  EXPECT_NE(s->Blit(screen.get(), 2, 2, 0, 0, 3, 3, 1, 3, 0, 0), 0);
  EXPECT_EQ(platform::GetScreenPixel(13, 8), RGB(200, 10, 10));
  EXPECT_EQ(platform::GetScreenPixel(12, 7), RGB(0, 0, 0));
  // Device origins are added to the points and set as the DCs' window
  // origins: the copy still lands at the same pixels.
  screen->SetDeviceOrigin(20, 3);
  s->SetDeviceOrigin(1, 1);
  EXPECT_EQ(screen->GetDeviceOrigin(), (3 << 16) | 20);
  EXPECT_NE(s->Blit(screen.get(), 0, 0, 1, 1, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(platform::GetScreenPixel(10, 5), RGB(200, 10, 10));
  // Stretched twice as large.
  screen->SetDeviceOrigin(0, 0);
  s->SetDeviceOrigin(0, 0);
  EXPECT_NE(s->Stretch(screen.get(), 0, 20, 6, 6, 0, 0, 3, 3, 0, 0, 0, 0), 0);
  EXPECT_EQ(platform::GetScreenPixel(12, 27), RGB(200, 10, 10));
  EXPECT_EQ(platform::GetScreenPixel(13, 28), RGB(200, 10, 10));
  EXPECT_EQ(platform::GetScreenPixel(14, 29), RGB(0, 0, 0));

  // A window-DC source copies through GDI into a memory-backed section.
  Surface back = Section(24, 4, 4);
  EXPECT_NE(screen->Blit(back.get(), 0, 0, 3, 3, 2, 2, 0, 0, 0, 0), 0);
  uint32_t colour = 0;
  back->GetPixelColor(0, 0, &colour);
  EXPECT_EQ(colour, RGB(200, 10, 10));
}

// Shrinking both ways onto a window DC goes through a temporary with the
// memory stretch (so resampling mixes colours); shrinking one way only is
// GDI's nearest-pixel stretch.
TEST_F(GdiSurfaces, ShrinkingToAWindowDCResamplesInMemory) {
  constexpr uint32_t kResample = 1;
  Surface screen = ScreenSurface();
  Surface s = Section(32, 8, 8);
  for (int32_t x = 0; x < 8; ++x) s->FillRectColor(x, 0, 1, 8, x % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
  const size_t objects = platform::BitmapAndDCCount();
  platform::SetScreenPixel(14, 5, RGB(1, 2, 3));

  EXPECT_NE(s->Stretch(screen.get(), 0, 0, 4, 4, 0, 0, 8, 8, 0, 0, 0, kResample), 0);
  EXPECT_EQ(platform::BitmapAndDCCount(), objects);  // the temporary is gone
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t c = platform::GetScreenPixel(10 + x, 5 + y);
      const uint32_t red = c & 0xFF;
      EXPECT_TRUE(red > 0 && red < 255 && c == RGB(red, red, red)) << x << "," << y << " " << std::hex << c;
    }
  EXPECT_EQ(platform::GetScreenPixel(14, 5), RGB(1, 2, 3));  // nothing beyond the 4 x 4

  EXPECT_NE(s->Stretch(screen.get(), 10, 0, 4, 8, 0, 0, 8, 8, 0, 0, 0, kResample), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t c = platform::GetScreenPixel(20 + x, 5 + y);
      EXPECT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255)) << x << "," << y << " " << std::hex << c;
    }
}

TEST_F(GdiSurfaces, BlitsToMemorySurfacesKeepModeAndEffect) {
  Surface s = Section(32, 2, 1);
  s->SetTransparentColor(RGB(0, 0, 0));
  s->SetPixelColor(1, 0, RGB(9, 9, 9));
  cBufferSurface target;
  target.SetDepthAndPalette(32);
  Surface dest(target.Create(2, 1));
  dest->FillRectColor(0, 0, 2, 1, RGB(50, 50, 50));
  EXPECT_NE(s->Blit(dest.get(), 0, 0, 0, 0, 2, 1, 1, 0, 0, 0), 0);
  uint32_t left = 0, right = 0;
  dest->GetPixelColor(0, 0, &left);
  dest->GetPixelColor(1, 0, &right);
  EXPECT_EQ(left, RGB(50, 50, 50));  // the transparent black is skipped
  EXPECT_EQ(right, RGB(9, 9, 9));
}

TEST_F(GdiSurfaces, WindowDCClipOnlyShrinks) {
  Surface screen = ScreenSurface();
  int32_t x, y, w, h;
  screen->GetClipRect(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({0, 0, 32767, 32767}));
  screen->SetClipRect(2, 3, 10, 10);
  screen->SetClipRect(0, 0, 100, 100);
  screen->ResetClipRect();
  screen->GetClipRect(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h}), std::vector<int32_t>({2, 3, 10, 10}));
  screen->SetPixelColor(1, 1, RGB(5, 5, 5));
  EXPECT_EQ(platform::GetScreenPixel(11, 6), RGB(0, 0, 0));
  screen->SetPixelColor(4, 4, RGB(5, 5, 5));
  EXPECT_EQ(platform::GetScreenPixel(14, 9), RGB(5, 5, 5));
  EXPECT_EQ(screen->Create(4, 4), nullptr);
  EXPECT_EQ(screen->GetType(), 2);
}

// (width, height, bits) of each listed mode until the callback says stop.
int32_t CollectTwo(const int32_t* mode, uintptr_t user) {
  auto* seen = reinterpret_cast<std::vector<int32_t>*>(user);
  seen->insert(seen->end(), mode, mode + 3);
  return seen->size() < 6 ? 1 : 0;
}

platform::LRESULT PlainProc(platform::HWND w, platform::UINT m, platform::WPARAM wp, platform::LPARAM lp) {
  return platform::DefWindowProcW(w, m, wp, lp);
}

class FullScreen : public GdiSurfaces {
 protected:
  void SetUp() override {
    GdiSurfaces::SetUp();
    platform::ResetDisplay();
    const platform::DisplayModeSize modes[] = {{640, 480, 16}, {800, 600, 32}, {1024, 768, 32}};
    platform::SetDisplayModes(modes, 3);
    platform::WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"FullScreenTest";
    platform::RegisterClassW(&wc);
    window = platform::CreateWindowExW(0, u"FullScreenTest", u"", 0x00CF0000, 30, 40, 200, 100, nullptr, nullptr,
                                       nullptr, nullptr);
    surface = Section(32, 4, 4);
  }
  void TearDown() override {
    surface.reset();
    platform::DestroyWindow(window);
    platform::UnregisterClassW(u"FullScreenTest", nullptr);
    GdiSurfaces::TearDown();
  }
  uintptr_t Window() const { return reinterpret_cast<uintptr_t>(window); }
  platform::LONG_PTR Style() const { return platform::GetWindowLongPtrW(window, platform::GWL_STYLE); }
  platform::RECT Rect() const {
    platform::RECT r{};
    platform::GetWindowRect(window, &r);
    return r;
  }
  int Bits() const {
    platform::DEVMODEA mode{};
    platform::EnumDisplaySettingsA(nullptr, platform::ENUM_CURRENT_SETTINGS, &mode);
    return int(mode.dmBitsPerPel);
  }
  platform::HWND window = nullptr;
  Surface surface;
};

TEST_F(FullScreen, EnteredAndRestored) {
  std::vector<int32_t> seen;
  surface->EnumDisplayModes(reinterpret_cast<uintptr_t>(&CollectTwo), reinterpret_cast<uintptr_t>(&seen));
  EXPECT_EQ(seen, std::vector<int32_t>({640, 480, 16, 800, 600, 32}));

  const platform::LONG_PTR style = Style();
  ASSERT_EQ(surface->EnterFullScreen(Window(), 640, 480, 16), 1);
  EXPECT_EQ(Style(), platform::LONG_PTR(0x86000000));
  EXPECT_EQ(Rect().right, 640);
  EXPECT_EQ(Bits(), 16);
  // Again at another mode: the first saved state stays.
  ASSERT_EQ(surface->EnterFullScreen(Window(), 800, 600, 32), 1);
  EXPECT_EQ(Bits(), 32);
  surface->RestoreDisplayMode(Window());
  EXPECT_EQ(Style(), style);
  EXPECT_EQ(Rect().left, 30);
  EXPECT_EQ(Rect().bottom, 140);
  EXPECT_EQ(platform::GetDeviceCaps(platform::GetDC(nullptr), platform::HORZRES), 1024);
  // Nothing to restore now.
  const int changes = platform::DisplayChangeCount();
  surface->RestoreDisplayMode(Window());
  EXPECT_EQ(platform::DisplayChangeCount(), changes);
}

TEST_F(FullScreen, RefusalsLeaveTheWindowAlone) {
  const platform::LONG_PTR style = Style();
  platform::RefuseDisplayChanges(1);
  EXPECT_EQ(surface->EnterFullScreen(Window(), 640, 480, 16), 0);
  EXPECT_EQ(Style(), style);
  EXPECT_EQ(surface->EnterFullScreen(Window(), 999, 480, 16), 0);  // not a listed mode
  ASSERT_EQ(surface->EnterFullScreen(Window(), 640, 480, 16), 1);
  // A refused restore stays in full screen; the next one succeeds.
  platform::RefuseDisplayChanges(1);
  surface->RestoreDisplayMode(Window());
  EXPECT_EQ(Style(), platform::LONG_PTR(0x86000000));
  EXPECT_EQ(static_cast<cDIBSectionSurface*>(surface.get())->fullScreen, 1);
  // Another surface of the kind takes the state over and restores it.
  Surface other = Section(32, 2, 2);
  other->CopyDisplaySettings(surface.get());
  other->RestoreDisplayMode(Window());
  EXPECT_EQ(Style(), style);
  EXPECT_EQ(Bits(), 32);
}

// The screen area at (10, 5) copied through a DIB into a memory DC.
TEST_F(GdiSurfaces, CopyDCThroughDIB) {
  platform::HDC source = platform::CreateScreenAreaDC(platform::POINT{10, 5}, platform::RECT{10, 5, 40, 35});
  platform::SetScreenPixel(10, 5, RGB(1, 2, 3));
  platform::SetScreenPixel(13, 6, RGB(4, 5, 6));
  platform::HDC dest = platform::CreateCompatibleDC(nullptr);
  platform::HBITMAP bitmap = platform::CreateCompatibleBitmap(nullptr, 16, 16);
  platform::SelectObject(dest, bitmap);
  struct Case {
    const char* name;
    int32_t width, height, dest_width, dest_height, fit;
    int32_t result;
    platform::POINT probe;  // where (13, 6) of the screen lands
  } cases[] = {
      {"one to one", 4, 2, 4, 2, 0, 2, {3, 1}},
      {"stretched", 4, 2, 8, 4, 0, 4, {6, 2}},
      {"fitted", 4, 2, 16, 4, 1, 4, {6, 2}},  // scale 2, limited by the height
      {"no width", 0, 2, 8, 8, 1, 0, {-1, -1}},
      {"no height", 4, -1, 8, 8, 0, 0, {-1, -1}},
      {"oversized", 40000, 40000, 8, 8, 0, 0, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RECT all{0, 0, 16, 16};
    platform::FillRect(dest, &all, static_cast<platform::HBRUSH>(platform::GetStockObject(platform::WHITE_BRUSH)));
    const size_t before = platform::BitmapAndDCCount();
    EXPECT_EQ(CopyDCThroughDIB(source, dest, 0, 0, 0, 0, c.width, c.height, c.dest_width, c.dest_height, 0, c.fit),
              c.result);
    EXPECT_EQ(platform::BitmapAndDCCount(), before);  // temporaries freed
    if (c.result) {
      EXPECT_EQ(platform::GetPixel(dest, 0, 0), RGB(1, 2, 3));
      EXPECT_EQ(platform::GetPixel(dest, c.probe.x, c.probe.y), RGB(4, 5, 6));
      EXPECT_EQ(platform::GetPixel(dest, c.probe.x + 2, c.probe.y), RGB(255, 255, 255));  // past the copy
    }
  }
  platform::DeleteDC(dest);
  platform::DeleteObject(bitmap);
  platform::ReleaseDC(nullptr, source);
}

int g_pumped = 0;
platform::LRESULT CountingProc(platform::HWND w, platform::UINT m, platform::WPARAM wp, platform::LPARAM lp) {
  if (m == platform::WM_USER) ++g_pumped;
  return platform::DefWindowProcW(w, m, wp, lp);
}

// An 8-bit source: its colours are realised in the destination, so an 8-bit
// screen takes them into its system palette. Pending messages go first.
TEST_F(GdiSurfaces, CopyDCThroughDIBRealisesEightBitColours) {
  platform::SetScreenFormat(16, 16, 8);
  platform::WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = u"CopyPump";
  platform::RegisterClassW(&wc);
  platform::HWND window =
      platform::CreateWindowExW(0, u"CopyPump", u"", 0, 0, 0, 4, 4, nullptr, nullptr, nullptr, nullptr);
  platform::PostMessageW(window, platform::WM_USER, 0, 0);
  platform::PostMessageW(window, platform::WM_USER, 0, 0);

  struct {
    platform::BITMAPINFOHEADER header;
    platform::RGBQUAD colors[256];
  } info{};
  info.header = {40, 2, -2, 1, 8, platform::BI_RGB, 0, 0, 0, 256, 0};
  info.colors[9] = {30, 20, 10, 0};  // blue, green, red
  platform::HDC source = platform::CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  platform::HBITMAP section = platform::CreateDIBSection(
      source, reinterpret_cast<platform::BITMAPINFO*>(&info), platform::DIB_RGB_COLORS, &bits, nullptr, 0);
  platform::SelectObject(source, section);
  static_cast<uint8_t*>(bits)[1] = 9;  // (1, 0)
  platform::HDC dest = platform::CreateScreenAreaDC(platform::POINT{0, 0}, platform::RECT{0, 0, 16, 16});
  EXPECT_EQ(CopyDCThroughDIB(source, dest, 0, 0, 4, 4, 2, 2, 2, 2, 1, 0), 2);
  EXPECT_EQ(g_pumped, 2);
  EXPECT_EQ(platform::GetScreenPixel(5, 4), RGB(10, 20, 30));
  platform::PALETTEENTRY entry{};
  platform::HDC screen = platform::GetDC(nullptr);
  platform::GetSystemPaletteEntries(screen, 9, 1, &entry);
  platform::ReleaseDC(nullptr, screen);
  EXPECT_EQ(entry.peRed, 10);
  EXPECT_EQ(entry.peBlue, 30);
  platform::ReleaseDC(nullptr, dest);
  platform::DeleteDC(source);
  platform::DeleteObject(section);
  platform::DestroyWindow(window);
  platform::UnregisterClassW(u"CopyPump", nullptr);
}

// Shapes stay inside their box whatever the pen width; a filled rectangle
// without a pen draws nothing, a filled ellipse without one fills the box.
TEST_F(GdiSurfaces, ShapeInsets) {
  platform::HDC dc = platform::CreateCompatibleDC(nullptr);
  platform::HBITMAP bitmap = platform::CreateCompatibleBitmap(nullptr, 12, 12);
  platform::SelectObject(dc, bitmap);
  auto clear = [&] {
    platform::RECT all{0, 0, 12, 12};
    GDIFillRect(dc, &all, RGB(255, 255, 255));
  };
  // Box of everything drawn.
  auto drawn = [&] {
    platform::RECT box{12, 12, 0, 0};
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        if (platform::GetPixel(dc, x, y) != RGB(255, 255, 255))
          box = {std::min<int>(box.left, x), std::min<int>(box.top, y), std::max<int>(box.right, x + 1),
                 std::max<int>(box.bottom, y + 1)};
    return std::vector<int>({box.left, box.top, box.right, box.bottom});
  };
  for (int pen : {1, 2, 3, 4}) {
    SCOPED_TRACE(pen);
    clear();
    GDIRectangle(dc, 2, 2, 10, 9, RGB(0, 0, 255), pen, RGB(255, 0, 0), 1);
    EXPECT_EQ(drawn(), std::vector<int>({2, 2, 10, 9}));
    EXPECT_EQ(platform::GetPixel(dc, 2, 2), RGB(255, 0, 0));
    clear();
    GDIEllipse(dc, 2, 2, 10, 10, RGB(0, 0, 255), pen, RGB(255, 0, 0), 0);
    EXPECT_EQ(drawn(), std::vector<int>({2, 2, 10, 10}));
    if (pen <= 2) {
      EXPECT_EQ(platform::GetPixel(dc, 6, 6), RGB(255, 255, 255));  // not filled
    }
  }
  clear();
  EXPECT_EQ(GDIRectangle(dc, 2, 2, 10, 9, RGB(0, 0, 255), 0, RGB(255, 0, 0), 1), 0);
  EXPECT_EQ(drawn(), std::vector<int>({12, 12, 0, 0}));
  // No pen: the brush alone, one row and column inside the box as GDI fills.
  GDIEllipse(dc, 2, 2, 10, 10, RGB(0, 0, 255), 0, RGB(255, 0, 0), 1);
  EXPECT_EQ(drawn(), std::vector<int>({2, 2, 9, 9}));
  EXPECT_EQ(platform::GetPixel(dc, 2, 6), RGB(0, 0, 255));  // brush to the edge: no pen
  clear();
  GDILine(dc, 1, 1, 5, 1, 1, RGB(0, 255, 0));
  EXPECT_EQ(drawn(), std::vector<int>({1, 1, 5, 2}));
  // The DC's own pen and brush come back.
  EXPECT_EQ(platform::GetCurrentObject(dc, platform::OBJ_PEN), platform::GetStockObject(platform::BLACK_PEN));
  EXPECT_EQ(platform::GetCurrentObject(dc, platform::OBJ_BRUSH), platform::GetStockObject(platform::WHITE_BRUSH));
  platform::DeleteDC(dc);
  platform::DeleteObject(bitmap);
}

}  // namespace
