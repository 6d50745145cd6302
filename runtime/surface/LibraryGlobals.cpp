/*
 * Builds the single LibraryGlobals object and takes it down. Globals() makes it on first call,
 * which the reference at the end forces at load. Its constructor hands the facade two lookups that
 * return prototype records, or null for an invalid DIB section record or a driver kind other than
 * 5 or 6.
 */
#include "runtime/surface/LibraryGlobals.h"

#include "platform/modules/Modules.h"
#include "runtime/core/Memory.h"

void SurfaceThreadRecords::Free() {
  for (int32_t i = 0; i < block.count; ++i) {
    void* record = block.Get(i);
    korvex::FreeAndNull(&record);
  }
  block.Free();
}

SurfaceThreadRecords::~SurfaceThreadRecords() { Free(); }

DisplayDriverModules::~DisplayDriverModules() {
  for (DisplayDriverModule& record : modules)
    if (record.module) platform::FreeLibrary(record.module);
}

LibraryGlobals::LibraryGlobals() {
  // The facade makes tiny driver surfaces from these records.
  SetPrototypeLookup(PrototypeLookup{
      [](int32_t depth_class) -> cSurfaceHandle* {
        cSurfaceHandle* record = surface_prototypes::DIBSectionPrototype(depth_class);
        return record && record->IsValid() ? record : nullptr;
      },
      [](int32_t driver_kind) -> cSurfaceHandle* {
        if (driver_kind != 5 && driver_kind != 6) return nullptr;
        return surface_prototypes::DriverPrototype(
            driver_kind == 5 ? surface_prototypes::kDirect3D9 : surface_prototypes::kDirect3D8, 5);
      }});
}

// Members are destroyed after this body in reverse order, drivers first, so records cleared any
// later would hold surfaces of unloaded modules.
LibraryGlobals::~LibraryGlobals() {
  for (auto& module_records : driverPrototypes)
    for (cSurfaceHandle& record : module_records) surface_prototypes::ClearRecord(&record);
}

LibraryGlobals& Globals() {
  static LibraryGlobals globals;
  return globals;
}

namespace {
// Made when the library loads.
[[maybe_unused]] LibraryGlobals& made_at_load = Globals();
}  // namespace
