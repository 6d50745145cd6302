/*
 * Creates, reads and deletes palettes, fonts, pens, brushes and rectangular regions. A handle is
 * the address of a GdiObject: created ones are listed in g_objects, while stock ones are static
 * and stay outside it. Calls that take a handle pass it through find, which checks the address
 * before anything is read through it, and then compare the kind. The Read functions copy the data
 * out under g_mutex, so callers never hold a pointer into an object that another thread may
 * delete. Bitmaps live elsewhere, so GetObject and DeleteObject ask IsBitmap first and pass them
 * on.
 */
#include "platform/gdi_objects/GdiObjects.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/gdi/Gdi.h"

namespace platform {
namespace {

// One record serves all kinds, and kind tells which fields count. The stock table and the creators
// initialise it by position, so the order of the members must not change without them.
struct GdiObject {
  enum Kind { kPalette, kFont, kPen, kBrush, kRegion } kind;
  std::vector<PALETTEENTRY> entries;
  LOGFONTW font{};
  bool draws = true;  // pens and brushes: false for the null ones
  INT width = 1;      // pens
  COLORREF color = 0;
  RECT rect{0, 0, 0, 0};  // regions
};

// Guards the set, the last font call and the contents of created objects. It is not recursive:
// code that holds it must use find, not the public readers or add.
std::mutex g_mutex;
std::set<GdiObject*> g_objects;
char g_last_font_call = 0;

// Stock objects in the order of their indexes 0-8 (1-3 are grey brushes).
GdiObject g_stock[9] = {
    {GdiObject::kBrush, {}, {}, true, 1, RGB(255, 255, 255)}, {GdiObject::kBrush, {}, {}, true, 1, RGB(192, 192, 192)},
    {GdiObject::kBrush, {}, {}, true, 1, RGB(128, 128, 128)}, {GdiObject::kBrush, {}, {}, true, 1, RGB(64, 64, 64)},
    {GdiObject::kBrush, {}, {}, true, 1, RGB(0, 0, 0)},       {GdiObject::kBrush, {}, {}, false, 1, 0},
    {GdiObject::kPen, {}, {}, true, 1, RGB(255, 255, 255)},   {GdiObject::kPen, {}, {}, true, 1, RGB(0, 0, 0)},
    {GdiObject::kPen, {}, {}, false, 1, 0},
};

// The DCs' default font: the default face at cell height 16.
GdiObject g_system_font{GdiObject::kFont, {}, LOGFONTW{16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, {}}, true, 1, 0};

// The addresses may belong to unrelated objects; std::less orders such pointers reliably, which
// the plain operators do not promise.
bool is_stock(const void* handle) {
  auto* p = static_cast<const GdiObject*>(handle);
  return p == &g_system_font || (std::less_equal<const GdiObject*>()(g_stock, p) && std::less<const GdiObject*>()(p, g_stock + 9));
}

// Call with g_mutex held. Null, deleted and foreign handles are only compared as addresses and
// give null.
GdiObject* find(const void* handle) {
  if (is_stock(handle)) return static_cast<GdiObject*>(const_cast<void*>(handle));
  auto it = g_objects.find(static_cast<GdiObject*>(const_cast<void*>(handle)));
  return it == g_objects.end() ? nullptr : *it;
}

GdiObject* add(GdiObject object) {
  auto* made = new GdiObject(std::move(object));
  std::lock_guard<std::mutex> lock(g_mutex);
  g_objects.insert(made);
  return made;
}

// Records the object and the creating call ('A' or 'W') under one lock, so the two cannot get out
// of step between threads.
HFONT add_font(const LOGFONTW& font, char call) {
  auto* object = new GdiObject{GdiObject::kFont, {}, font};
  std::lock_guard<std::mutex> lock(g_mutex);
  g_objects.insert(object);
  g_last_font_call = call;
  return reinterpret_cast<HFONT>(object);
}
}  // namespace

// Reads palNumEntries entries from the caller's memory, which must really follow the header; 0 or
// more than 256 is refused.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 256) return nullptr;
  auto* object = new GdiObject{GdiObject::kPalette, {}, {}};
  object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_objects.insert(object);
  return reinterpret_cast<HPALETTE>(object);
}

// Stops at the end of the palette: with 16 entries, start 10 and count 20 copy 6. A start past the
// end copies none.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* object = find(palette);
  if (!object || object->kind != GdiObject::kPalette || !out) return 0;
  UINT copied = 0;
  for (; copied < count && start + copied < object->entries.size(); ++copied)
    out[copied] = object->entries[start + copied];
  return copied;
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) return nullptr;
  LOGFONTW copy = *font;
  size_t n = 0;
  while (n < LF_FACESIZE - 1 && font->lfFaceName[n]) ++n;
  // Clears everything after the name, so the stored name always ends in a NUL and holds no
  // leftovers from the caller; a longer name is cut to LF_FACESIZE - 1 units.
  memset(copy.lfFaceName + n, 0, (LF_FACESIZE - n) * sizeof(WCHAR));
  return add_font(copy, 'W');
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  LOGFONTW wide{};
  // The fields before the face name have the same layout in both structures, so they are copied as
  // one block.
  memcpy(&wide, font, offsetof(LOGFONTA, lfFaceName));
  size_t n = 0;
  while (n < LF_FACESIZE && font->lfFaceName[n]) ++n;
  // A UTF-8 byte yields at most one UTF-16 unit, so the buffer holds any converted name. If
  // conversion fails the name stays empty and the font is still created. The copy below leaves out
  // the last unit, which keeps the zeroed terminator.
  WCHAR face[LF_FACESIZE + 1] = {};
  const int units = n ? MultiByteToWideChar(CP_ACP, 0, font->lfFaceName, int(n), nullptr, 0) : 0;
  if (units > 0 && units <= LF_FACESIZE) MultiByteToWideChar(CP_ACP, 0, font->lfFaceName, int(n), face, units);
  memcpy(wide.lfFaceName, face, (LF_FACESIZE - 1) * sizeof(WCHAR));
  return add_font(wide, 'A');
}

// Other styles are refused. A null pen is still a real object, only with draws false; widths below
// 1 become 1, and the colour keeps its low 24 bits.
HPEN CreatePen(INT style, INT width, COLORREF color) {
  if (style != PS_SOLID && style != PS_NULL) return nullptr;
  GdiObject pen{GdiObject::kPen, {}, {}, style == PS_SOLID, width < 1 ? 1 : width, color & 0xFFFFFF};
  return reinterpret_cast<HPEN>(add(std::move(pen)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(add(GdiObject{GdiObject::kBrush, {}, {}, true, 1, color & 0xFFFFFF}));
}

// The edges are stored as given, without being put in order.
HRGN CreateRectRgn(INT left, INT top, INT right, INT bottom) {
  GdiObject region{GdiObject::kRegion, {}, {}};
  region.rect = RECT{left, top, right, bottom};
  return reinterpret_cast<HRGN>(add(std::move(region)));
}

// Changes the region in place, so its handle stays valid.
BOOL SetRectRgn(HRGN region, INT left, INT top, INT right, INT bottom) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(region);
  if (!found || found->kind != GdiObject::kRegion) return FALSE;
  found->rect = RECT{left, top, right, bottom};
  return TRUE;
}

bool ReadRegion(HGDIOBJ region, RECT* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(region);
  if (!found || found->kind != GdiObject::kRegion) return false;
  *out = found->rect;
  return true;
}

// Needs no lock: the stock objects have fixed addresses and are not changed after start-up.
HGDIOBJ GetStockObject(INT index) {
  if (index == SYSTEM_FONT) return &g_system_font;
  return index >= 0 && index < 9 ? &g_stock[index] : nullptr;
}

bool ReadPen(HGDIOBJ pen, PenInfo* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(pen);
  if (!found || found->kind != GdiObject::kPen) return false;
  *out = PenInfo{found->draws, found->width, found->color};
  return true;
}

bool ReadBrush(HGDIOBJ brush, BrushInfo* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(brush);
  if (!found || found->kind != GdiObject::kBrush) return false;
  *out = BrushInfo{found->draws, found->color};
  return true;
}

bool IsFont(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(object);
  return found && found->kind == GdiObject::kFont;
}

bool IsPalette(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(object);
  return found && found->kind == GdiObject::kPalette;
}

// Leaves out untouched on failure; text drawing relies on this to keep its default font.
bool ReadFont(HGDIOBJ font, LOGFONTW* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(font);
  if (!found || found->kind != GdiObject::kFont) return false;
  *out = found->font;
  return true;
}

// ReadFont locks and unlocks by itself, so the conversion runs on a private copy outside the lock.
int GetObjectA(HGDIOBJ object, int size, void* out) {
  if (IsBitmap(object)) return GetBitmapObject(object, size, out);
  LOGFONTW wide;
  if (!ReadFont(object, &wide) || !out || size < int(sizeof(LOGFONTA))) return 0;
  LOGFONTA narrow{};
  memcpy(&narrow, &wide, offsetof(LOGFONTA, lfFaceName));
  // The limit is in bytes, not characters: with a 32-byte field, 20 letters of two bytes each are
  // cut to 15, as 30 bytes fit in 31 and 32 do not. The zeroed structure supplies the NUL.
  int units = 0;
  while (units < LF_FACESIZE && wide.lfFaceName[units]) ++units;
  // Whole characters only: drop trailing ones until the bytes fit with the NUL.
  while (units > 0 && WideCharToMultiByte(CP_ACP, 0, wide.lfFaceName, units, nullptr, 0, nullptr, nullptr) >
                          LF_FACESIZE - 1)
    --units;
  if (units > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.lfFaceName, units, narrow.lfFaceName, LF_FACESIZE - 1, nullptr, nullptr);
  memcpy(out, &narrow, sizeof narrow);
  return int(sizeof(LOGFONTA));
}

// Looks the font up directly, since calling ReadFont here would lock the same mutex twice. A
// larger buffer is accepted, but only the structure's size is written and returned.
int GetObjectW(HGDIOBJ object, int size, void* out) {
  if (IsBitmap(object)) return GetBitmapObject(object, size, out);
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(object);
  if (!found || found->kind != GdiObject::kFont || !out || size < int(sizeof(LOGFONTW))) return 0;
  memcpy(out, &found->font, sizeof(LOGFONTW));
  return int(sizeof(LOGFONTW));
}

BOOL DeleteObject(HGDIOBJ object) {
  if (IsBitmap(object)) return DeleteBitmap(object);
  std::lock_guard<std::mutex> lock(g_mutex);
  // Must come before find, which also returns stock objects: those are static and may not be
  // deleted. The call succeeds and changes nothing.
  if (is_stock(object)) return TRUE;
  GdiObject* found = find(object);
  if (!found) return FALSE;
  // Taken out of the set before it is freed, under the same lock, so no lookup can return a dead
  // object.
  g_objects.erase(found);
  delete found;
  return TRUE;
}

// Stock objects and bitmaps are not counted, as neither is in the set.
int GdiObjectCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return int(g_objects.size());
}

// Answers 0 until a font has been created.
char LastFontCall() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_last_font_call;
}

}  // namespace platform
