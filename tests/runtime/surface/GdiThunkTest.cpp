// The GDI surface exports through the ordinal thunks: window-DC surfaces on a
// handle (373, 374) and the DC copy routine (351).
#include <gtest/gtest.h>

#include "korvex/KorvexOrdinals.h"
#include "platform/display/Display.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "runtime/core/ErrorCodes.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfaceImplementation.h"

namespace {

// Ordinal 264 builds the handle in raw, 8-byte aligned storage and 286 tears it down, so cleanup
// still runs when an ASSERT leaves a test early.
struct Handle {
  alignas(8) unsigned char storage[24];
  Handle() { korvex_ord_264(get()); }
  ~Handle() { korvex_ord_286(get()); }
  cSurfaceHandle* get() { return reinterpret_cast<cSurfaceHandle*>(storage); }
};

TEST(GdiThunks, WindowDCSurfacesOnHandles) {
  platform::SetScreenFormat(32, 32, 32);
  Handle h;
  // Null: the screen's own DC, owned and released with the surface.
  const size_t before = platform::BitmapAndDCCount();
  // The object count was taken after the handle was built, so any difference after the reset comes
  // from this surface and its DC.
  cSurfaceImplementation* made = korvex_ord_373(h.get(), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetType(), 2);
  EXPECT_EQ(korvex_ord_610(h.get()), 1);
  made->SetPixelColor(3, 4, platform::RGB(7, 8, 9));
  EXPECT_EQ(platform::GetScreenPixel(3, 4), platform::RGB(7, 8, 9));
  korvex_ord_387(h.get());  // Reset releases it
  EXPECT_EQ(platform::BitmapAndDCCount(), before);

  // The reset left the handle without a surface, so the 0 from ordinal 610 below shows that the
  // failed call attached none.
  platform::SetScreenDCAvailable(false);
  EXPECT_EQ(korvex_ord_373(h.get(), nullptr), nullptr);
  EXPECT_EQ(h.get()->GetLastError(), uint32_t(korvex::ErrNoMemory));
  EXPECT_EQ(korvex_ord_610(h.get()), 0);
  // No window: no DC, no surface.
  EXPECT_EQ(korvex_ord_374(h.get(), nullptr, 1), nullptr);
  // Screen format and DC availability are global, so they are put back for later tests.
  platform::ResetDisplay();
}

TEST(GdiThunks, CopyDCThroughDIB) {
  platform::HDC source = platform::CreateCompatibleDC(nullptr);
  platform::HBITMAP from = platform::CreateCompatibleBitmap(nullptr, 2, 2);
  platform::SelectObject(source, from);
  platform::SetPixel(source, 1, 1, platform::RGB(10, 20, 30));
  platform::HDC dest = platform::CreateCompatibleDC(nullptr);
  platform::HBITMAP to = platform::CreateCompatibleBitmap(nullptr, 4, 4);
  platform::SelectObject(dest, to);
  // Doubling 2 x 2 to 4 x 4 spreads source pixel (1, 1) over (2, 2) to (3, 3); the result is the
  // height copied, 4.
  EXPECT_EQ(korvex_ord_351(source, dest, 0, 0, 0, 0, 2, 2, 4, 4, 0, 0), 4);
  EXPECT_EQ(platform::GetPixel(dest, 3, 3), platform::RGB(10, 20, 30));
  EXPECT_EQ(korvex_ord_351(nullptr, dest, 0, 0, 0, 0, 2, 2, 4, 4, 0, 0), 0);
  // DCs go first, because GDI does not delete a bitmap still selected into one.
  platform::DeleteDC(source);
  platform::DeleteDC(dest);
  platform::DeleteObject(from);
  platform::DeleteObject(to);
}

}  // namespace
