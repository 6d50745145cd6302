// Per-module resources other than strings: blocks registered under a module,
// a type and an id, found and locked as the module's own resources are.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"

namespace platform {

struct HRSRC__;
using HRSRC = HRSRC__*;

// Integer resource names and types.
inline const WCHAR* MAKEINTRESOURCEW(uintptr_t id) { return reinterpret_cast<const WCHAR*>(id); }
// A resource type number that reads as its integer resource name. Constant
// data, so a module's static initialisers can use the types at any time (a
// pointer made from an integer would be set only when its own file's
// initialisers run).
struct IntegerResource {
  uintptr_t id;
  operator const WCHAR*() const { return MAKEINTRESOURCEW(id); }
};
inline constexpr IntegerResource RT_BITMAP{2};
inline constexpr IntegerResource RT_DIALOG{5};
inline constexpr IntegerResource RT_RCDATA{10};

// Registers a copy of `bytes` as resource (type, id) of the module; a later
// registration replaces it, null bytes remove it. Types and names are
// integer resources.
void SetModuleResource(HMODULE module, const WCHAR* type, const WCHAR* name, const void* bytes, size_t size);
void ClearModuleResources();
// Forgets the resources of one type only.
void ClearModuleResources(const WCHAR* type);

// Null when the module has no such resource (names given as text are not
// registered and are never found).
HRSRC FindResourceW(HMODULE module, const WCHAR* name, const WCHAR* type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The resource's bytes; they live as long as the registration.
void* LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// The module handle of the shared object (or the program) holding
// `address`: the handle LoadLibrary gives for that object's path; null when
// not found. Safe while the object's static initialisers run.
HMODULE ModuleOfAddress(const void* address);

}  // namespace platform
