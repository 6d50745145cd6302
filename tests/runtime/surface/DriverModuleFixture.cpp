// A display-driver module for tests, built twice: as "tzm2d3d9.dll"
// (DRIVER_KIND 5) and "tzm2d3d8.dll" (DRIVER_KIND 6). Its surfaces of
// prototype types 4-7 record every hook they get; FixtureLog returns the
// records, one line each, and FixtureClearLog empties them. Fills and lines
// are recorded too (the surfaces have no pixels).
//
// Variants for the loading cases: FIXTURE_NO_FREE (no "SEFree"),
// FIXTURE_INIT_FAILS ("SEInitialize" answers 0), FIXTURE_NO_TYPE4 (no type-4
// surface; each "SEInitialize" makes fresh surfaces of types 5-7, which the
// library deletes as it replaces them). Every "SEInitialize" is logged.
#include <string>

#include "CallRecord.h"

#include "runtime/surface/DisplayDriverModule.h"
#include "runtime/surface/SurfaceImplementation.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& Log() {
  static std::string log;
  return log;
}

class FixtureSurface : public cSurfaceImplementation {
 public:
  FixtureSurface(int32_t type, int32_t w, int32_t h) : type_(type) {
    width = w;
    height = h;
    depth = 32;
    depthClass = 4;
    bytesPerPixel = 4;
  }

  cSurfaceImplementation* Create(int32_t w, int32_t h) override {
    Record("Create", w, h);
    return new FixtureSurface(type_, w, h);
  }
  void Delete() override {
    Record("Delete");
    delete this;
  }
  int32_t GetType() override { return type_; }
  int32_t DriverHook3() override { return Record("DriverHook3"); }
  int32_t DriverHook4() override { return Record("DriverHook4"); }
  void EnumDisplayModes(uintptr_t a, uintptr_t b) override { Record("EnumDisplayModes", a, b); }
  int32_t EnterFullScreen(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) override {
    return Record("EnterFullScreen", a, b, c, d);
  }
  void RestoreDisplayMode(uintptr_t a) override { Record("RestoreDisplayMode", a); }
  void CopyDisplaySettings(cSurfaceImplementation* other) override { Record("CopyDisplaySettings", other->GetType()); }
  int32_t WaitForSync() override { return Record("WaitForSync"); }
  int32_t DriverHook11(uintptr_t a) override { return Record("DriverHook11", a); }
  int32_t DriverHook16(uintptr_t a) override { return Record("DriverHook16", a); }
  void DriverHook75() override { Record("DriverHook75"); }
  int32_t DriverHook76(uintptr_t a, uintptr_t b) override { return Record("DriverHook76", a, b); }
  int32_t DriverHook77() override { return Record("DriverHook77"); }
  int32_t PresentFrame() override { return Record("PresentFrame"); }
  void DriverHook83() override { Record("DriverHook83"); }
  void DriverHook85(uintptr_t a) override { Record("DriverHook85", a); }
  void DriverHook86(uintptr_t a) override { Record("DriverHook86", a); }
  int32_t GradientFillHook(int32_t x, int32_t y, int32_t w, int32_t h, uintptr_t p, uintptr_t e) override {
    return Record("GradientFillHook", x, y, w, h, p, e);
  }
  int32_t BlitExHook(cSurfaceImplementation* source, float fx, float fy, float, float, int32_t sx, int32_t sy,
                     uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                     uintptr_t) override {
    return Record("BlitExHook", source->GetType(), fx, fy, sx, sy);
  }
  int32_t CopyFromSurface(cSurfaceImplementation* source) override {
    return Record("CopyFromSurface", source->GetType());
  }
  // Drawing through the facade: rectangles arrive as fills, lines whole.
  int32_t FillRectColor(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) override {
    return Record("FillRectColor", x, y, w, h, colour);
  }
  int32_t CanDrawLine() override { return 1; }
  int32_t DrawLine(uintptr_t x1, uintptr_t y1, uintptr_t x2, uintptr_t y2, uintptr_t w, uintptr_t colour) override {
    return Record("DrawLine", int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2), int32_t(w), uint32_t(colour));
  }
  void AttachEffect(CEffectEx* effect) override { Record("AttachEffect", reinterpret_cast<uintptr_t>(effect)); }
  void DetachEffect(CEffectEx* effect) override { Record("DetachEffect", reinterpret_cast<uintptr_t>(effect)); }
  int32_t BindEffect(uintptr_t a, uintptr_t b, uintptr_t c) override { return Record("BindEffect", a, b, c); }
  void OnEffectParamChanged(uintptr_t a, uintptr_t b) override { Record("OnEffectParamChanged", a, b); }
  int32_t AttachWindow(platform::HWND) override { return Record("AttachWindow"); }
  void OnAttach(uintptr_t a, cSurfaceHandle*, cSurfaceHandle*) override { Record("OnAttach", a); }
  void OnDetach(uintptr_t a, cSurfaceHandle*, cSurfaceHandle*) override { Record("OnDetach", a); }

 private:
  template <typename... Args>
  int32_t Record(const char* op, const Args&... args) {
    Log() += CallRecord(std::to_string(type_), op, args...) + "\n";
    return type_;
  }

  int32_t type_;
};

// The latest surfaces handed out; what is left goes with the module.
struct Prototypes {
  FixtureSurface* surfaces[4] = {};
  ~Prototypes() {
    for (FixtureSurface*& p : surfaces) {
      delete p;
      p = nullptr;
    }
  }
} prototypes;

}  // namespace

FIXTURE_EXPORT int32_t SEInitialize() {
  Log() += "SEInitialize\n";
#if defined(FIXTURE_INIT_FAILS)
  return 0;
#else
  for (int32_t t = display_driver::kFirstPrototypeType; t <= display_driver::kLastPrototypeType; ++t) {
#if defined(FIXTURE_NO_TYPE4)
    if (t == display_driver::kFirstPrototypeType) continue;
    prototypes.surfaces[t - 4] = nullptr;  // the library owns the previous one now
#endif
    if (!prototypes.surfaces[t - 4])
      prototypes.surfaces[t - 4] = new FixtureSurface(display_driver::TypeCodeOf(DRIVER_KIND, t), 0, 0);
  }
  return 1;
#endif
}

#if !defined(FIXTURE_NO_FREE)
FIXTURE_EXPORT int32_t SEFree() {
  for (FixtureSurface*& p : prototypes.surfaces) {
    delete p;
    p = nullptr;
  }
  return 1;
}
#endif

FIXTURE_EXPORT cSurfaceImplementation* SEGetSIPrototype(int32_t type) {
  if (type < display_driver::kFirstPrototypeType || type > display_driver::kLastPrototypeType) return nullptr;
  return prototypes.surfaces[type - 4];
}

FIXTURE_EXPORT const char* FixtureLog() { return Log().c_str(); }
FIXTURE_EXPORT void FixtureClearLog() { Log().clear(); }
