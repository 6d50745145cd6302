// The library's surface prototypes: memory, DIB-section and DIB-DC prototypes
// for each depth class, and four records per display-driver module, filled
// when the module is first asked for. New surfaces are made by Create on a
// handle with one of these records as prototype.
#pragma once

#include <cstdint>

#include "platform/base/Types.h"
#include "runtime/raster/RasterRow.h"
#include "runtime/surface/SurfaceHandle.h"

// One display-driver module: handle, failed flag, entry points.
struct DisplayDriverModule {
  platform::HMODULE module = nullptr;  // null when not loaded
  int32_t failed = 0;                  // set by a failed load; no retry until unloaded
  void* initialize = nullptr;          // "SEInitialize"
  void* free = nullptr;                // "SEFree"
  void* getPrototype = nullptr;        // "SEGetSIPrototype"
};

namespace surface_prototypes {

// Module numbers of LoadDisplayDriver and the driver records.
constexpr int32_t kDirect3D8 = 0;
constexpr int32_t kDirect3D9 = 1;

// The records themselves (library globals).
cSurfaceHandle* MemoryPrototype(int32_t depth_class);
cSurfaceHandle* DIBSectionPrototype(int32_t depth_class);
cSurfaceHandle* DIBDCPrototype(int32_t depth_class);
cSurfaceHandle* DriverPrototype(int32_t module, int32_t prototype_type);  // types 4-7
DisplayDriverModule* DriverModule(int32_t module);

// The library prototypes, under the surface-layer lock (first thread in,
// last thread out). Freeing clears the driver records without deleting their
// surfaces, which belong to their modules.
void BuildSurfacePrototypes();
void FreeSurfacePrototypes();

// 1 when the module's type-4 record holds a prototype afterwards.
int32_t LoadDisplayDriver(int32_t module);
// Loads, looks up the entry points and initialises; on any failure the
// module is freed again and the failed flag set.
void LoadDisplayDriverModule(DisplayDriverModule* record, const char* path);

// Points a record back at the error surface (origin and error 0) without
// deleting what it held.
void ClearRecord(cSurfaceHandle* record);

}  // namespace surface_prototypes

// The prototype for a depth, prototype type and driver kind into *out (null
// out: nothing stored); 1 when its depth is the one asked for.
int32_t GetSurfacePrototype(cSurfaceHandle** out, int32_t depth, int32_t type, int32_t driver_kind);
// Puts implementation into the record, deleting the previous one unless it is
// the error surface or the same; null leaves the error surface.
void SetSurfacePrototype(cSurfaceHandle* record, cSurfaceImplementation* implementation);
// Clears both modules' records (nothing deleted) and frees the modules; the
// next request loads again.
void UnloadDisplayDrivers();
