// The library's global objects, made together in one place in this order and
// destroyed in reverse, never through static-initialisation order across
// files. Further globals (the sound side) join here.
#pragma once

#include <cstdint>
#include <mutex>

#include "runtime/core/PtrArray.h"
#include "runtime/raster/RasterRow.h"
#include "runtime/surface/DCSurface.h"
#include "runtime/surface/SurfaceHandle.h"
#include "runtime/surface/SurfacePrototypes.h"

struct SurfaceThreadRecord {
  uint32_t threadId;
  uint32_t enterCount;
};

// Pointer block of SurfaceThreadRecord; destroying it deletes every record.
struct SurfaceThreadRecords {
  PtrArray block;
  ~SurfaceThreadRecords();
  void Free();
};

// Frees the modules still loaded.
struct DisplayDriverModules {
  DisplayDriverModule modules[2];  // Direct3D 8, Direct3D 9
  ~DisplayDriverModules();
};

struct LibraryGlobals {
  // Makes the surfaces of CreateOnWindow.
  cDCSurface windowDCSurface;
  // The surface lock: thread records, thread count, CpuFeatures, the NT
  // flag, building and freeing the library prototypes.
  std::mutex surfaceLock;
  SurfaceThreadRecords threads;
  int32_t threadCount = 0;  // threads entered since the prototypes were built
  int32_t ntFamily = 0;
  // Driver records, [module][type - 4]; their surfaces belong to the modules.
  cSurfaceHandle driverPrototypes[2][4];
  cSurfaceHandle memoryPrototypes[kDepthClassCount];
  cSurfaceHandle dibDCPrototypes[kDepthClassCount];
  cSurfaceHandle dibSectionPrototypes[kDepthClassCount];
  DisplayDriverModules drivers;

  LibraryGlobals();
  // Clears the driver records before their modules go.
  ~LibraryGlobals();
};

LibraryGlobals& Globals();
