// Probe plug-ins for the manager and the session, one per set of compile
// definitions:
//   PROBE_ID "abcd"      the id (required)
//   PROBE_PRIORITY n     export GetPriority
//   PROBE_NAME_A_ONLY    export only GetFilterName (else both forms)
//   PROBE_EXTS_W_ONLY    export only GetFilterExtsW (else both forms)
//   PROBE_NO_CREATE      export no CreateFilter
//   PROBE_DEPTH n        the depth its reader reports (default 24)
//   PROBE_RECORDS        answers every operation a session passes through
//                        with a value of its own (see RecordingOps)
// The reader accepts files starting with "PRB"; its image is 2 x 2.
#include <new>

#include "PluginSupport.h"

#ifndef PROBE_DEPTH
#define PROBE_DEPTH 24
#endif

namespace {

bool Accepts(CInputFile* file) {
#ifdef PROBE_RECORDS
  file->Seek(0, 0);  // from the start, wherever the file stands
#endif
  uint8_t magic[3];
  return plugin::Read(file, magic, 3) && magic[0] == 'P' && magic[1] == 'R' && magic[2] == 'B';
}

#ifdef PROBE_RECORDS
// Answers a session can only have from the filter: an image of 3 frames
// (the second read, lines of 8 bytes) with alpha and a transparent colour,
// read from the start of a file whatever its position, saved as "PRB" and a
// byte;
// FilterOp31-33 answer their number, FilterOp34 its number plus its value,
// FilterOp35 and 36 the last values FilterOp7 and FilterOp40 (with a file)
// were given; SaveFrame answers 16 e1 + e2.
class RecordingOps : public CFilterImpl {
 public:
  uint32_t GetSupportedDepths() override { return 0x20; }
  int32_t CanSaveImage() override { return 1; }
  int32_t CanSaveAnimation() override { return 1; }
  int32_t IsAnimated() override { return 1; }
  int32_t HasAlpha() override { return 1; }
  int32_t GetTransparentColor(uint32_t* colour) override {
    *colour = 0x00ABCDEF;
    return 1;
  }
  void RewindRead() override { current_frame = -1; }
  void FilterOp7(uintptr_t value) override { op7_ = value; }
  int32_t FilterOp31() override { return 31; }
  int32_t FilterOp32() override { return 32; }
  int32_t FilterOp33() override { return 33; }
  int32_t FilterOp34(uintptr_t value) override { return int32_t(34 + value); }
  int32_t FilterOp35() override { return int32_t(op7_); }
  int32_t FilterOp36() override { return int32_t(op40_); }
  void FilterOp40(COutputFile* file, uintptr_t value) override { op40_ = file ? value : 0; }
  int32_t SaveImage(COutputFile* file, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                    const platform::LOGPALETTE*, const void*, int32_t) override {
    return plugin::Write(file, {'P', 'R', 'B', '1'});
  }
  int32_t BeginSave(COutputFile* file, uintptr_t a1, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                    uintptr_t, uintptr_t, uintptr_t) override {
    width = height = 2;
    depth = 24;
    return plugin::Write(file, {'P', 'R', 'B', uint8_t(a1)});
  }
  int32_t SaveFrame(COutputFile*, const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                    const platform::LOGPALETTE*, uintptr_t e1, uintptr_t e2, uintptr_t, uintptr_t,
                    uintptr_t) override {
    return int32_t(16 * e1 + e2);
  }

 protected:
  void BeganReading() { frame_count = 3, current_frame = 1, pitch = 8; }

 private:
  uintptr_t op7_ = 0;
  uintptr_t op40_ = 0;
};
using ProbeBase = RecordingOps;
#else
class ProbeBase : public CFilterImpl {
 protected:
  void BeganReading() {}
};
#endif

class ProbeFilter final : public ProbeBase {
 public:
  void Release() override { delete this; }
  uint32_t GetFilterID() override { return plugin::FourCC(PROBE_ID); }
  int32_t FilterOp4() override { return 0; }
  int32_t IsImageFormat() override { return 1; }
  int32_t CanReadFile(CInputFile* file) override { return Accepts(file); }
  int32_t BeginRead(CInputFile* file) override {
    if (!Accepts(file)) return kFilterUnknownFormat;
    width = height = 2;
    depth = PROBE_DEPTH;
    ComputeLineSize();
    BeganReading();
    return kFilterOk;
  }
  int32_t ReadFrame(CInputFile*, uint8_t*, int32_t, uint8_t*, int32_t) override { return kFilterOk; }
};

const char* const kExtsA[] = {"prb", "probe", nullptr};
const char16_t* const kExtsW[] = {u"prb", u"probe", nullptr};
const char* const kDepsA[] = {"dep-a.dll", nullptr};

}  // namespace

#ifndef PROBE_NO_CREATE
PLUGIN_EXPORT void* CreateFilter(uint32_t) { return new (std::nothrow) ProbeFilter(); }
#endif
PLUGIN_EXPORT int32_t CanReadFile(CInputFile* file) { return Accepts(file); }
PLUGIN_EXPORT uint32_t GetFilterID() { return plugin::FourCC(PROBE_ID); }
#ifdef PROBE_PRIORITY
PLUGIN_EXPORT uint32_t GetPriority() { return PROBE_PRIORITY; }
#endif
PLUGIN_EXPORT const char* GetFilterName() { return "Probe " PROBE_ID; }
#ifndef PROBE_NAME_A_ONLY
PLUGIN_EXPORT const char16_t* GetFilterNameW() { return u"Wide probe"; }
#endif
PLUGIN_EXPORT const char16_t* const* GetFilterExtsW() { return kExtsW; }
#ifndef PROBE_EXTS_W_ONLY
PLUGIN_EXPORT const char* const* GetFilterExts() { return kExtsA; }
#endif
PLUGIN_EXPORT const char* const* GetDependencies() { return kDepsA; }
