// The contract of the optional display-driver modules, which supply surfaces
// that graphics hardware draws. The library looks for them only in its own
// folder; a build without them is complete.
//
// A module exports three entry points by name. SEInitialize is called once
// all three were found (nonzero: ready; 0: the module is unloaded again).
// SEFree is never called but must exist. SEGetSIPrototype(type) returns the
// module's prototype surface of prototype type 4-7, or null when it has none.
// A module's surfaces derive from cSurfaceImplementation: the library relies
// on GetType, Create, Delete, the driver hooks, the display operations, the
// blit, stretch and copy hooks and the effect and attach notifications.
#pragma once

#include <cstdint>

class cSurfaceImplementation;

namespace display_driver {

// Driver kinds, as GetDriverKind reports them.
constexpr int32_t kKindDirect3D9 = 5;
constexpr int32_t kKindDirect3D8 = 6;

constexpr const char* kDirect3D9ModuleName = "tzm2d3d9.dll";
constexpr const char* kDirect3D8ModuleName = "tzm2d3d8.dll";

constexpr const char* kInitializeEntry = "SEInitialize";
constexpr const char* kFreeEntry = "SEFree";
constexpr const char* kGetPrototypeEntry = "SEGetSIPrototype";

using InitializeFn = int32_t (*)();
using FreeFn = int32_t (*)();
using GetPrototypeFn = cSurfaceImplementation* (*)(int32_t prototype_type);

// Prototype types a module may supply.
constexpr int32_t kFirstPrototypeType = 4;
constexpr int32_t kLastPrototypeType = 7;

// GetType codes of module surfaces: 9-12 from the Direct3D 9 module, 13-16
// from the Direct3D 8 module, for prototype types 4-7.
constexpr int32_t kFirstDirect3D9Type = 9;
constexpr int32_t kFirstDirect3D8Type = 13;

constexpr int32_t TypeCodeOf(int32_t driver_kind, int32_t prototype_type) {
  return (driver_kind == kKindDirect3D9 ? kFirstDirect3D9Type : kFirstDirect3D8Type) + prototype_type -
         kFirstPrototypeType;
}

constexpr const char* ModuleNameOf(int32_t driver_kind) {
  return driver_kind == kKindDirect3D9 ? kDirect3D9ModuleName : kDirect3D8ModuleName;
}

static_assert(TypeCodeOf(kKindDirect3D9, 4) == 9 && TypeCodeOf(kKindDirect3D9, 7) == 12);
static_assert(TypeCodeOf(kKindDirect3D8, 4) == 13 && TypeCodeOf(kKindDirect3D8, 7) == 16);

}  // namespace display_driver
