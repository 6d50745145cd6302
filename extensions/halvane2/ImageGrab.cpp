/*
 * Draws the browser's page into an off-screen surface and exports that surface through an image
 * filter picked from the file name. GrabImage runs the steps in a fixed order: get the page's
 * view, size the surface from the window and the zoom, draw, give back the surface's DC, then
 * choose a filter and write. GrabResources holds what has been acquired so far, so each early
 * return cleans up by itself.
 */
#include "halvane2/ImageGrab.h"

#include <limits>
#include <new>

#include "halvane2/BrowserControl.h"
#include "halvane2/FilterChoice.h"
#include "korvex/KorvexOrdinals.h"
#include "platform/windows/Window.h"
#include "runtime/filters/CImageFileSession.h"
#include "runtime/surface/SurfaceHandle.h"

namespace halvane2 {

namespace {

constexpr int32_t kGrabDepth = 24;
constexpr int32_t kGrabSurfaceType = 1;
constexpr int32_t kGrabDriverKind = 0;

// The lambdas keep the bare manager pointer, so the queries must not be used after the manager is
// gone.
FilterQueries QueriesOf(CImageFilterMgr* manager) {
  CFilterMgr* base = reinterpret_cast<CFilterMgr*>(manager);
  return {
      [base] { return korvex_ord_502(base); },
      [manager](int32_t index) { return korvex_ord_408(manager, index) != 0; },
      [base](int32_t index) { return korvex_ord_1044(base, index); },
      [base](int32_t index) { return korvex_ord_506(base, index); },
  };
}

// The id to export with: the chosen filter when it can save, else the
// fallback, else the library's own bitmap filter.
uint32_t SavingId(CImageFilterMgr* manager, const char16_t* fileName) {
  // Without a manager there is nothing to ask, so no session is opened.
  if (!manager) return kGrabFallbackId;
  uint32_t id = ChooseFilter(QueriesOf(manager), fileName);
  alignas(CImageFileSession) unsigned char storage[sizeof(CImageFileSession)];
  auto* session = reinterpret_cast<CImageFileSession*>(storage);
  // The session lives in raw aligned bytes, so C++ neither builds nor destroys it. This call has
  // to come before the other uses and korvex_ord_272 after them; the single way out below keeps
  // that pairing.
  korvex_ord_241(session, manager);
  korvex_ord_769(session, id);
  // Two ids are tested at most: the chosen one, then "BMP0". If both are refused, "BMP " is
  // returned without a test of its own.
  if (!korvex_ord_348(session)) {
    id = kGrabFallbackId;
    korvex_ord_769(session, id);
    if (!korvex_ord_348(session)) id = kGrabBitmapId;
  }
  korvex_ord_272(session);
  return id;
}

// Releases what the grab holds, in reverse order, on every path.
struct GrabResources {
  IViewObject* view = nullptr;
  cSurfaceHandle* surface = nullptr;
  HDC surfaceDC = nullptr;
  // Kept apart from surface because the surface object exists before korvex_ord_372 gives it its
  // size; korvex_ord_401 is due only after that call succeeded.
  bool created = false;
  alignas(cSurfaceHandle) unsigned char storage[sizeof(cSurfaceHandle)];

  ~GrabResources() {
    if (view) view->Release();
    // The DC belongs to the surface, so it goes back before the surface is taken down.
    if (surfaceDC) korvex_ord_682(surface, surfaceDC);
    if (created) korvex_ord_401(surface);
    if (surface) korvex_ord_286(surface);
  }
};

// A side of the image: the window's side scaled by the zoom, when it makes a
// surface side at all.
std::optional<int32_t> ScaledSide(int32_t low, int32_t high, int32_t zoom) {
  // Zoom is a percentage: edges 100 and 900 at zoom 150 give 800 * 150 / 100 = 1200. Widening to
  // 64 bits first keeps the difference and the product from overflowing, and fractions are cut
  // off, so 333 at 50 gives 166. A zero zoom or an empty window gives no side.
  const int64_t side = (static_cast<int64_t>(high) - low) * zoom / 100;
  if (side <= 0 || side > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(side);
}

}  // namespace

std::optional<int32_t> GrabImage(BrowserControl& control, CImageFilterMgr* manager, const char16_t* fileName) {
  GrabResources grab;
  grab.view = control.PageView();
  if (!grab.view) return std::nullopt;

  grab.surface = korvex_ord_264(reinterpret_cast<cSurfaceHandle*>(grab.storage));
  HWND window = control.WindowHandle();
  SetFocus(window);
  RECT frame{};
  GetWindowRect(window, &frame);
  cSurfaceHandle* prototype = nullptr;
  korvex_ord_172(&prototype, kGrabDepth, kGrabSurfaceType, kGrabDriverKind);

  const int32_t zoom = control.Zoom();
  const std::optional<int32_t> width = ScaledSide(frame.left, frame.right, zoom);
  const std::optional<int32_t> height = ScaledSide(frame.top, frame.bottom, zoom);
  if (!width || !height || !prototype) return kGrabFailed;
  grab.created = korvex_ord_372(grab.surface, *width, *height, prototype) != nullptr;
  if (!grab.created) return kGrabFailed;
  grab.surfaceDC = korvex_ord_484(grab.surface);
  if (!grab.surfaceDC) return kGrabFailed;

  HDC windowDC = GetDC(window);
  // The rectangle is in the surface's coordinates, so the page starts at its top left corner
  // wherever the window stands on the screen.
  const RECT bounds{0, 0, *width, *height};
  const HRESULT drawn = grab.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, windowDC, grab.surfaceDC, &bounds,
                                        nullptr, nullptr, 0);
  // Given back before the result is looked at, so a failed draw does not keep the window's DC.
  ReleaseDC(window, windowDC);
  if (FAILED(drawn)) return std::nullopt;

  // The file is written from the surface's pixels: let go of its DC first.
  korvex_ord_682(grab.surface, grab.surfaceDC);
  // Cleared so that the destructor does not release the DC a second time.
  grab.surfaceDC = nullptr;
  const uint32_t id = SavingId(manager, fileName);
  return korvex_ord_1030(manager, fileName, grab.surface, id) ? 0 : kGrabFailed;
}

}  // namespace halvane2
