/*
 * Turns the calls a surface receives into text that a test can compare. Most overrides pass an
 * operation name and their arguments to Record, which appends one line to a log shared through a
 * pointer and returns the configured answer; the void overrides drop that value. Surfaces are
 * written by name, so a test can spell out the expected lines in advance. Create makes further
 * recorders on the same log, which keeps the calls of a whole family in one sequence. The log, and
 * the deletion counter when set, must outlive the recorders that point at them.
 */
#pragma once
// A surface that records the operations it receives, as "name.Operation(args)"
// lines, and answers with fixed values. Used through the facade to check what
// reaches the implementation.

#include <string>
#include <vector>

#include "CallRecord.h"
#include "runtime/surface/SurfaceImplementation.h"

class RecordingSurface : public cSurfaceImplementation {
 public:
  // The format fields are fixed at 24 bits, three bytes per pixel, but no pixel memory is set up
  // here; the size and format only answer questions about the surface.
  RecordingSurface(std::string name, std::vector<std::string>* log, int32_t w, int32_t h, int32_t type = 1)
      : name_(std::move(name)), log_(log), type_(type) {
    width = w;
    height = h;
    depth = 24;
    depthClass = 3;
    bytesPerPixel = 3;
  }

  int32_t device_origin = 0;  // what HasDeviceOrigin answers
  // Zero also makes Create return null, which lets a test play through a failed creation.
  int32_t answer = 1;         // what most operations return
  int* deletions = nullptr;   // counts Delete calls when set

  // The cast gives null both for a null pointer and for another kind of surface, so s is tested
  // again to tell "null" from "other".
  static std::string NameOf(cSurfaceImplementation* s) {
    auto* r = dynamic_cast<RecordingSurface*>(s);
    return r ? r->name_ : s ? "other" : "null";
  }

  // The object frees itself, so it must come from new and must not be touched after this call. The
  // counter is raised first, while the member pointer can still be read.
  void Delete() override {
    if (deletions) ++*deletions;
    delete this;
  }
  cSurfaceImplementation* Create(int32_t w, int32_t h) override {
    // Logged before the answer is looked at, so a refused creation leaves a line too.
    Record("Create", w, h);
    if (!answer) return nullptr;
    // The "+" marks descent: a surface made from "a" is "a+", and one made from that is "a++". The
    // type, log and deletion counter carry over, while answer and device_origin start again at
    // their defaults.
    auto* made = new RecordingSurface(name_ + "+", log_, w, h, type_);
    made->deletions = deletions;
    return made;
  }
  // This query and HasDeviceOrigin leave no line in the log, so a facade may ask them any number
  // of times without changing what a test expects.
  int32_t GetType() override { return type_; }
  int32_t HasDeviceOrigin() override { return device_origin; }
  void SetDeviceOrigin(int32_t x, int32_t y) override { Record("SetDeviceOrigin", x, y); }
  int32_t DriverHook4() override { return Record("DriverHook4"); }
  int32_t DriverHook11(uintptr_t a) override { return Record("DriverHook11", a); }
  int32_t DriverHook16(uintptr_t a) override { return Record("DriverHook16", a); }
  void DriverHook75() override { Record("DriverHook75"); }
  int32_t DriverHook76(uintptr_t a, uintptr_t b) override { return Record("DriverHook76", a, b); }
  int32_t DriverHook77() override { return Record("DriverHook77"); }
  void DriverHook83() override { Record("DriverHook83"); }
  void DriverHook85(uintptr_t a) override { Record("DriverHook85", a); }
  void DriverHook86(uintptr_t a) override { Record("DriverHook86", a); }
  void EnumDisplayModes(uintptr_t a, uintptr_t b) override { Record("EnumDisplayModes", a, b); }
  int32_t EnterFullScreen(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d) override {
    return Record("EnterFullScreen", a, b, c, d);
  }
  void RestoreDisplayMode(uintptr_t a) override { Record("RestoreDisplayMode", a); }
  void CopyDisplaySettings(cSurfaceImplementation* other) override { Record("CopyDisplaySettings", NameOf(other)); }
  int32_t WaitForSync() override { return Record("WaitForSync"); }
  int32_t PresentFrame() override { return Record("PresentFrame"); }
  // The window handle is left out of the line; only the fact of the call is recorded.
  int32_t AttachWindow(platform::HWND) override { return Record("AttachWindow"); }
  int32_t CopyFromSurface(cSurfaceImplementation* source) override { return Record("CopyFromSurface", NameOf(source)); }
  // Four different values, so a caller that mixes up the outputs is noticed. All four pointers are
  // written without a check and must be valid.
  void GetClipRect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) override {
    Record("GetClipRect");
    *x = 1, *y = 2, *w = 3, *h = 4;
  }
  void SetClipRect(int32_t x, int32_t y, int32_t w, int32_t h) override { Record("SetClipRect", x, y, w, h); }
  void ResetClipRect() override { Record("ResetClipRect"); }
  void SetPixel(int32_t x, int32_t y, uint32_t v) override { Record("SetPixel", x, y, v); }
  void SetPixelColor(int32_t x, int32_t y, uint32_t c) override { Record("SetPixelColor", x, y, c); }
  // The output is written even when answer is 0, and the log line holds only the coordinates, not
  // the pointer.
  int32_t GetPixel(int32_t x, int32_t y, uint32_t* v) override {
    *v = 0x42;
    return Record("GetPixel", x, y);
  }
  // The three low bytes differ (1, 2, 3), so a swap of colour channels on the way back would show.
  int32_t GetPixelColor(int32_t x, int32_t y, uint32_t* c) override {
    *c = 0x00030201;
    return Record("GetPixelColor", x, y);
  }
  int32_t Blit(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
               int32_t mode, int32_t effect, uintptr_t parameter, uint32_t flags) override {
    return Record("Blit", NameOf(dest), dx, dy, sx, sy, w, h, mode, effect, parameter, flags);
  }
  int32_t BlitExHook(cSurfaceImplementation* source, float fx, float fy, float f3, float f4, int32_t sx, int32_t sy,
                     uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                     uintptr_t h) override {
    return Record("BlitExHook", NameOf(source), fx, fy, f3, f4, sx, sy, a, b, c, d, e, f, g, h);
  }
  int32_t CopyRect(int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) override {
    return Record("CopyRect", dx, dy, sx, sy, w, h);
  }
  // The callback is reduced to "cb" or "none", because its address is nothing a test could write
  // down beforehand; user is logged as passed.
  int32_t BlitWithCallback(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                           int32_t h, int32_t mode, BlitCallback callback, uintptr_t user) override {
    return Record("BlitWithCallback", NameOf(dest), dx, dy, sx, sy, w, h, mode, callback ? "cb" : "none", user);
  }
  // These trailing arguments are all plain integers, so they are logged as numbers, without the
  // "cb" or "none" used in BlitWithCallback.
  int32_t BlitWithCallbackEx(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                             uintptr_t e, uintptr_t f, uintptr_t g, uintptr_t h, uintptr_t l1, uintptr_t m1,
                             uintptr_t l2, uintptr_t m2, uintptr_t o, uintptr_t r) override {
    return Record("BlitWithCallbackEx", NameOf(dest), dx, dy, sx, sy, e, f, g, h, l1, m1, l2, m2, o, r);
  }
  int32_t Stretch(cSurfaceImplementation* dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                  int32_t sy, int32_t sw, int32_t sh, uintptr_t a, uintptr_t b, uintptr_t c,
                  uint32_t flags) override {
    return Record("Stretch", NameOf(dest), dx, dy, dw, dh, sx, sy, sw, sh, a, b, c, flags);
  }
  int32_t MirrorX(int32_t x, int32_t y, int32_t w, int32_t h) override { return Record("MirrorX", x, y, w, h); }
  int32_t MirrorY(int32_t x, int32_t y, int32_t w, int32_t h) override { return Record("MirrorY", x, y, w, h); }
  int32_t GradientFillHook(int32_t x, int32_t y, int32_t w, int32_t h, uintptr_t p, uintptr_t e) override {
    return Record("GradientFillHook", x, y, w, h, p, e);
  }
  int32_t FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t v) override {
    return Record("FillRect", x, y, w, h, v);
  }
  int32_t FillRectColor(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) override {
    return Record("FillRectColor", x, y, w, h, c);
  }
  int32_t Rotate90(cSurfaceImplementation* dest, int32_t turns) override {
    return Record("Rotate90", NameOf(dest), turns);
  }
  int32_t TextOutA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                   uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l) override {
    return Record("TextOutA", a, b, c, d, e, f, g, h, i, j, k, l);
  }
  int32_t DrawTextA(uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t d, uintptr_t e, uintptr_t f, uintptr_t g,
                    uintptr_t h, uintptr_t i, uintptr_t j, uintptr_t k, uintptr_t l, uintptr_t m) override {
    return Record("DrawTextA", a, b, c, d, e, f, g, h, i, j, k, l, m);
  }
  // Only remap reaches the log; the palette pointer is dropped and its reference handling is not
  // touched here.
  int32_t SetPalette(korvex::SharedPalette*, int32_t remap) override { return Record("SetPalette", remap); }
  void SetTransparentColor(uint32_t colour) override { Record("SetTransparentColor", colour); }
  void SetNoTransparency(int32_t a) override { Record("SetNoTransparency", a); }
  // The first handle is ignored and the second is noted only as present or absent, since NameOf
  // works on implementations and not on handles.
  void OnAttach(uintptr_t a, cSurfaceHandle*, cSurfaceHandle* other) override {
    Record("OnAttach", a, other ? "other" : "null");
  }
  void OnDetach(uintptr_t a, cSurfaceHandle*, cSurfaceHandle* other) override {
    Record("OnDetach", a, other ? "other" : "null");
  }

 private:
  // Single exit for the recorded operations: CallRecord builds the line from the surface's current
  // name, and the return value is read from answer at the time of the call, so a test can change
  // it between two calls.
  template <typename... Args>
  int32_t Record(const char* op, const Args&... args) {
    log_->push_back(CallRecord(name_, op, args...));
    return answer;
  }

  std::string name_;
  // Not owned; recorders made by Create hold the same pointer.
  std::vector<std::string>* log_;
  int32_t type_;
};
