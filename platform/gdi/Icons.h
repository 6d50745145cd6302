// Icons and cursors: a monochrome AND mask and a colour bitmap, copied from
// the bitmaps they are made of, and a hot spot. Tests read them back through
// GetIconInfo.
#pragma once

#include <cstddef>

#include "platform/base/Types.h"

namespace platform {

struct ICONINFO {
  BOOL fIcon;  // TRUE: an icon; FALSE: a cursor
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
static_assert(sizeof(ICONINFO) == 32 && offsetof(ICONINFO, hbmMask) == 16 && offsetof(ICONINFO, hbmColor) == 24);

// Copies both bitmaps (the caller still owns and deletes its own). The mask
// must be a 1-bit bitmap; the colour bitmap, when given, of the mask's size.
// The hot spot is kept as given for icons and cursors alike. Null on refusal.
HICON CreateIconIndirect(const ICONINFO* info);
// Fresh copies of the icon's bitmaps (hbmColor null when it has none), which
// the caller deletes; FALSE for a handle that is not an icon or cursor.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// Either destroys an icon or a cursor; FALSE for anything else (stock cursors
// included, which live for ever).
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

// Test seam: icons and cursors alive.
size_t IconCount();

}  // namespace platform
