#include "platform/gdi_objects/GdiObjects.h"

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/codepage/CodePage.h"

namespace platform {
namespace {

struct GdiObject {
  enum Kind { kPalette, kFont } kind;
  std::vector<PALETTEENTRY> entries;
  LOGFONTW font{};
};

std::mutex g_mutex;
std::set<GdiObject*> g_objects;
char g_last_font_call = 0;

GdiObject* find(const void* handle) {
  auto it = g_objects.find(static_cast<GdiObject*>(const_cast<void*>(handle)));
  return it == g_objects.end() ? nullptr : *it;
}

HFONT add_font(const LOGFONTW& font, char call) {
  auto* object = new GdiObject{GdiObject::kFont, {}, font};
  std::lock_guard<std::mutex> lock(g_mutex);
  g_objects.insert(object);
  g_last_font_call = call;
  return reinterpret_cast<HFONT>(object);
}
}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 256) return nullptr;
  auto* object = new GdiObject{GdiObject::kPalette, {}, {}};
  object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_objects.insert(object);
  return reinterpret_cast<HPALETTE>(object);
}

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
  memset(copy.lfFaceName + n, 0, (LF_FACESIZE - n) * sizeof(WCHAR));
  return add_font(copy, 'W');
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  LOGFONTW wide{};
  memcpy(&wide, font, offsetof(LOGFONTA, lfFaceName));
  size_t n = 0;
  while (n < LF_FACESIZE && font->lfFaceName[n]) ++n;
  WCHAR face[LF_FACESIZE + 1] = {};
  const int units = n ? MultiByteToWideChar(CP_ACP, 0, font->lfFaceName, int(n), nullptr, 0) : 0;
  if (units > 0 && units <= LF_FACESIZE) MultiByteToWideChar(CP_ACP, 0, font->lfFaceName, int(n), face, units);
  memcpy(wide.lfFaceName, face, (LF_FACESIZE - 1) * sizeof(WCHAR));
  return add_font(wide, 'A');
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(object);
  if (!found || found->kind != GdiObject::kFont || !out || size < int(sizeof(LOGFONTW))) return 0;
  memcpy(out, &found->font, sizeof(LOGFONTW));
  return int(sizeof(LOGFONTW));
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  GdiObject* found = find(object);
  if (!found) return FALSE;
  g_objects.erase(found);
  delete found;
  return TRUE;
}

int GdiObjectCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return int(g_objects.size());
}

char LastFontCall() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_last_font_call;
}

}  // namespace platform
