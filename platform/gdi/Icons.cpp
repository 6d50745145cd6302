/*
 * Keeps icons and cursors in one map, each under the address of its own record, which is also its
 * handle. Creation looks up the caller's bitmaps in the GDI table and stores detached copies;
 * reading an icon back puts new copies into that table under new handles. Map and table share the
 * table's mutex, which each public call takes before it touches either.
 */
#include "platform/gdi/Icons.h"

#include <map>
#include <memory>

#include "platform/gdi/GdiInternal.h"

namespace platform {

using gdi_internal::Bitmap;
using gdi_internal::FindBitmap;
using gdi_internal::Table;

namespace {

// The color member has meaning only when hasColor is set.
struct Icon {
  bool icon = true;
  DWORD hotX = 0;
  DWORD hotY = 0;
  Bitmap mask;
  bool hasColor = false;
  Bitmap color;
};

// Guarded by the GDI table's lock, since every call copies bitmaps.
std::map<void*, std::unique_ptr<Icon>>& Icons() {
  static std::map<void*, std::unique_ptr<Icon>> icons;
  return icons;
}

// Clears the selection mark, since the copy is not selected into the DC that may hold the source.
Bitmap Detached(const Bitmap& bm) {
  Bitmap copy = bm;
  copy.selectedInto = nullptr;
  return copy;
}

// Needs the table lock held. The address is taken before the move, which empties the pointer.
HBITMAP Publish(const Bitmap& bm) {
  auto made = std::make_unique<Bitmap>(Detached(bm));
  void* handle = made.get();
  Table().bitmaps[handle] = std::move(made);
  return static_cast<HBITMAP>(handle);
}

// Icons and cursors are not told apart here; null or an unknown handle is simply not found.
BOOL Destroy(void* handle) {
  std::lock_guard lock(Table().mutex);
  return Icons().erase(handle) ? TRUE : FALSE;
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info) return nullptr;
  std::lock_guard lock(Table().mutex);
  const Bitmap* mask = FindBitmap(info->hbmMask);
  if (!mask || mask->bitsPerPixel != 1) return nullptr;
  const Bitmap* color = info->hbmColor ? FindBitmap(info->hbmColor) : nullptr;
  // A colour handle that is given but unknown refuses the whole icon, rather than making one
  // without colour.
  if (info->hbmColor && (!color || color->width != mask->width || color->height != mask->height)) return nullptr;
  auto icon = std::make_unique<Icon>();
  icon->icon = info->fIcon != FALSE;
  icon->hotX = info->xHotspot;
  icon->hotY = info->yHotspot;
  icon->mask = Detached(*mask);
  if (color) {
    icon->hasColor = true;
    icon->color = Detached(*color);
  }
  void* handle = icon.get();
  Icons()[handle] = std::move(icon);
  return static_cast<HICON>(handle);
}

// Each successful call adds one or two bitmaps to the table; an unknown handle returns before any
// is made.
BOOL GetIconInfo(HICON handle, ICONINFO* info) {
  if (!info) return FALSE;
  std::lock_guard lock(Table().mutex);
  auto it = Icons().find(handle);
  if (it == Icons().end()) return FALSE;
  const Icon& icon = *it->second;
  *info = ICONINFO{icon.icon ? TRUE : FALSE, icon.hotX, icon.hotY, Publish(icon.mask),
                   icon.hasColor ? Publish(icon.color) : nullptr};
  return TRUE;
}

BOOL DestroyIcon(HICON icon) { return Destroy(icon); }
BOOL DestroyCursor(HCURSOR cursor) { return Destroy(cursor); }

size_t IconCount() {
  std::lock_guard lock(Table().mutex);
  return Icons().size();
}

}  // namespace platform
