// Probe plug-ins for the manager and the session, one per set of compile
// definitions:
//   PROBE_ID "abcd"      the id (required)
//   PROBE_PRIORITY n     export GetPriority
//   PROBE_NAME_A_ONLY    export only GetFilterName (else both forms)
//   PROBE_EXTS_W_ONLY    export only GetFilterExtsW (else both forms)
//   PROBE_NO_CREATE      export no CreateFilter
//   PROBE_DEPTH n        the depth its reader reports (default 24)
// The reader accepts files starting with "PRB"; its image is 2 x 2.
#include <new>

#include "PluginSupport.h"

#ifndef PROBE_DEPTH
#define PROBE_DEPTH 24
#endif

namespace {

bool Accepts(CInputFile* file) {
  uint8_t magic[3];
  return plugin::Read(file, magic, 3) && magic[0] == 'P' && magic[1] == 'R' && magic[2] == 'B';
}

class ProbeFilter final : public CFilterImpl {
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
