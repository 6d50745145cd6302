/*
 * Holds the prototype surfaces, by kind and depth class, and picks the one that suits a requested
 * depth and type. Buffer, DIB section and DIB DC prototypes are built together, while those of the
 * two Direct3D modules are fetched when a request first needs them. The records live in Globals(),
 * and an empty one points at the shared error surface rather than null. GetSurfacePrototype falls
 * back to a DIB kind when a module cannot serve the request.
 */
#include "runtime/surface/SurfacePrototypes.h"

#include <new>
#include <string>

#include "platform/modules/Modules.h"
#include "runtime/surface/BufferSurface.h"
#include "runtime/surface/DIBSectionSurface.h"
#include "runtime/surface/DisplayDriverModule.h"
#include "runtime/surface/ErrorSurface.h"
#include "runtime/surface/LibraryGlobals.h"

namespace surface_prototypes {
namespace {

constexpr int32_t kDepths[kDepthClassCount] = {8, 15, 16, 24, 32};

// Rounds up to the next supported depth, with 32 as the ceiling: 4 gives 8, 12 gives 15, 20 gives
// 24.
int32_t NormalisedDepth(int32_t depth) {
  if (depth <= 8) return 8;
  if (depth <= 15) return 15;
  if (depth == 16) return 16;
  if (depth <= 24) return 24;
  return 32;
}

const char* ModuleFileName(int32_t module) {
  return module == kDirect3D9 ? display_driver::kDirect3D9ModuleName : display_driver::kDirect3D8ModuleName;
}

bool HoldsPrototype(cSurfaceHandle* record) { return record->IsValid() != 0; }

// Drops the pointers without calling Delete on the module's surfaces, unlike ReleaseRecords.
void ClearDriverRecords(int32_t module) {
  for (int32_t type = display_driver::kFirstPrototypeType; type <= display_driver::kLastPrototypeType; ++type)
    ClearRecord(DriverPrototype(module, type));
}

void ReleaseRecords(cSurfaceHandle (&records)[kDepthClassCount]) {
  for (cSurfaceHandle& record : records) SetSurfacePrototype(&record, nullptr);
}

}  // namespace

cSurfaceHandle* MemoryPrototype(int32_t depth_class) { return &Globals().memoryPrototypes[depth_class]; }
cSurfaceHandle* DIBSectionPrototype(int32_t depth_class) { return &Globals().dibSectionPrototypes[depth_class]; }
cSurfaceHandle* DIBDCPrototype(int32_t depth_class) { return &Globals().dibDCPrototypes[depth_class]; }

// prototype_type must not be below kFirstPrototypeType, or the index would fall before the array.
cSurfaceHandle* DriverPrototype(int32_t module, int32_t prototype_type) {
  return &Globals().driverPrototypes[module][prototype_type - display_driver::kFirstPrototypeType];
}

DisplayDriverModule* DriverModule(int32_t module) { return &Globals().drivers.modules[module]; }

void ClearRecord(cSurfaceHandle* record) {
  record->implementation = SharedErrorSurface();
  record->originX = 0;
  record->originY = 0;
  record->lastError = 0;
}

void BuildSurfacePrototypes() {
  for (int32_t c = 0; c < kDepthClassCount; ++c) {
    // When memory is short, made is null and the record gets the error surface, so the remaining
    // classes are still built.
    cBufferSurface* made = new (std::nothrow) cBufferSurface;
    if (made) made->SetDepthAndPalette(kDepths[c]);
    SetSurfacePrototype(MemoryPrototype(c), made);
  }
  for (int32_t c = 0; c < kDepthClassCount; ++c) {
    cDIBSectionSurface* made = new (std::nothrow) cDIBSectionSurface;
    if (made) made->SetDepthAndPalette(kDepths[c]);
    SetSurfacePrototype(DIBSectionPrototype(c), made);
  }
  for (int32_t c = 0; c < kDepthClassCount; ++c) {
    cDIBDCSurface* made = new (std::nothrow) cDIBDCSurface;
    if (made) made->SetDepthAndPalette(kDepths[c]);
    SetSurfacePrototype(DIBDCPrototype(c), made);
  }
}

// The driver modules stay loaded here and only their records are emptied, so the next
// LoadDisplayDriver call takes its reload path.
void FreeSurfacePrototypes() {
  LibraryGlobals& globals = Globals();
  ReleaseRecords(globals.memoryPrototypes);
  ReleaseRecords(globals.dibSectionPrototypes);
  ReleaseRecords(globals.dibDCPrototypes);
  ClearDriverRecords(kDirect3D8);
  ClearDriverRecords(kDirect3D9);
}

void LoadDisplayDriverModule(DisplayDriverModule* record, const char* path) {
  // Keeps Windows from showing an error box when the file is missing. The mode applies to the
  // whole process, so it is restored straight after the load.
  const platform::UINT previous_mode =
      platform::SetErrorMode(platform::SEM_FAILCRITICALERRORS | platform::SEM_NOOPENFILEERRORBOX);
  record->module = platform::LoadLibraryA(path);
  platform::SetErrorMode(previous_mode);
  if (!record->module) {
    record->failed = 1;
    return;
  }
  // Each entry is looked up only if the one before was found, so testing getPrototype alone covers
  // all three.
  record->initialize = platform::GetProcAddress(record->module, display_driver::kInitializeEntry);
  record->free = record->initialize ? platform::GetProcAddress(record->module, display_driver::kFreeEntry) : nullptr;
  record->getPrototype =
      record->free ? platform::GetProcAddress(record->module, display_driver::kGetPrototypeEntry) : nullptr;
  if (!record->getPrototype ||
      reinterpret_cast<display_driver::InitializeFn>(record->initialize)() == 0) {
    platform::FreeLibrary(record->module);
    *record = DisplayDriverModule{};
    // Must follow the reset, which would wipe it. It makes later LoadDisplayDriver calls give up
    // without loading again.
    record->failed = 1;
  }
}

int32_t LoadDisplayDriver(int32_t module) {
  cSurfaceHandle* type_four = DriverPrototype(module, display_driver::kFirstPrototypeType);
  if (HoldsPrototype(type_four)) return 1;
  DisplayDriverModule* record = DriverModule(module);
  if (record->failed) return 0;

  // The module is expected beside this library: "/app/x.dll" is cut to "/app/" and the module's
  // file name is appended.
  std::string path = platform::GetOwnModulePath(reinterpret_cast<const void*>(&LoadDisplayDriver));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return 0;
  path.resize(slash + 1);
  path += ModuleFileName(module);

  // A module loaded before without a type-4 prototype is loaded and
  // initialised again; the record keeps one reference at a time.
  const platform::HMODULE previous = record->module;
  LoadDisplayDriverModule(record, path.c_str());
  if (previous) {
    // After a failed reload the records may still point at surfaces of the old module, so they are
    // emptied before its reference is dropped.
    if (!record->module) ClearDriverRecords(module);
    platform::FreeLibrary(previous);
  }
  if (!record->module) return 0;

  auto get_prototype = reinterpret_cast<display_driver::GetPrototypeFn>(record->getPrototype);
  for (int32_t type = display_driver::kFirstPrototypeType; type <= display_driver::kLastPrototypeType; ++type)
    if (cSurfaceImplementation* prototype = get_prototype(type))
      SetSurfacePrototype(DriverPrototype(module, type), prototype);
  // Only the type-4 record decides success, even if the module supplied other types.
  return HoldsPrototype(type_four) ? 1 : 0;
}

}  // namespace surface_prototypes

using namespace surface_prototypes;

// Returns 1 when the depth matches, else 0; out receives a record either way. Depth 12 with type 0
// yields the 15-bit memory prototype and 0.
int32_t GetSurfacePrototype(cSurfaceHandle** out, int32_t depth, int32_t type, int32_t driver_kind) {
  const int32_t normalised = NormalisedDepth(depth);
  const int32_t depth_class = DepthClassOf(normalised);
  const bool exact = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
  if (out) *out = nullptr;

  cSurfaceHandle* chosen = nullptr;
  bool match = exact;
  // Types 1, 2 and 4 to 7 remain for the driver and DIB DC choices below.
  const bool section_type = type == 3 || type > 7 || type < 0;
  if (type == 0) {
    chosen = MemoryPrototype(depth_class);
  } else if (section_type) {
    chosen = DIBSectionPrototype(depth_class);
  } else if (driver_kind == 5 || driver_kind == 6) {
    const int32_t module = driver_kind == 6 ? kDirect3D8 : kDirect3D9;
    if (LoadDisplayDriver(module)) {
      // The range test comes first because DriverPrototype subtracts the first type from the
      // index.
      if (type >= display_driver::kFirstPrototypeType && HoldsPrototype(DriverPrototype(module, type)))
        chosen = DriverPrototype(module, type);
      else
        chosen = DIBSectionPrototype(depth_class);
      // The prototype's own depth now decides the match, against the normalised depth: a request
      // for 20 matches a 24-bit prototype.
      const int32_t chosen_depth = chosen->implementation->depth;
      match = chosen_depth == normalised;
      if (chosen_depth == 0) {
        // A module surface without a depth yet: fall back as for a failed load.
        chosen = type == 2 || type == 4 ? DIBDCPrototype(depth_class) : DIBSectionPrototype(depth_class);
        match = false;
      }
    } else {
      chosen = type == 2 || type == 4 ? DIBDCPrototype(depth_class) : DIBSectionPrototype(depth_class);
    }
  } else {
    // Type 4 gets a DIB section here, whereas after a failed driver load it gets a DIB DC.
    chosen = type == 2 ? DIBDCPrototype(depth_class) : DIBSectionPrototype(depth_class);
  }
  if (out) *out = chosen;
  return match ? 1 : 0;
}

// The record takes over the implementation and deletes the one it held. It must already point at a
// surface, if only the error surface, because previous is used unchecked.
void SetSurfacePrototype(cSurfaceHandle* record, cSurfaceImplementation* implementation) {
  cSurfaceImplementation* previous = record->implementation;
  // The error surface is shared between records and must survive. Setting the same pointer again
  // must not delete it, or the record would keep a dead surface.
  if (previous != SharedErrorSurface() && previous != implementation) previous->Delete();
  record->implementation = implementation ? implementation : SharedErrorSurface();
}

void UnloadDisplayDrivers() {
  for (int32_t module : {kDirect3D8, kDirect3D9}) {
    // Records go first, since they point at surfaces obtained from the module about to be
    // released. The reset below also clears failed, so a later request may try the load again.
    ClearDriverRecords(module);
    DisplayDriverModule* record = DriverModule(module);
    if (record->module) platform::FreeLibrary(record->module);
    *record = DisplayDriverModule{};
  }
}
