/*
 * Stores bitmaps as ordinary module resources, so they share the resource table and its lifetime
 * rules.
 */
#include "platform/modules/BitmapResources.h"

#include "platform/modules/Resources.h"

namespace platform {

// Bitmaps are the module resources of type RT_BITMAP.

void SetModuleBitmap(HMODULE module, uint16_t id, const void* bytes, size_t size) {
  // Null bytes pass through and remove the entry.
  SetModuleResource(module, RT_BITMAP, MAKEINTRESOURCEW(id), bytes, bytes ? size : 0);
}

void ClearModuleBitmaps() { ClearModuleResources(RT_BITMAP); }

const void* FindModuleBitmap(HMODULE module, uint16_t id, size_t* size) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP);
  // An entry of zero length counts as missing, and *size is then left unchanged.
  if (!found || SizeofResource(module, found) == 0) return nullptr;
  if (size) *size = SizeofResource(module, found);
  return LockResource(LoadResource(module, found));
}

}  // namespace platform
