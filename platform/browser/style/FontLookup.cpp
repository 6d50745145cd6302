#include "platform/browser/style/FontLookup.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <harfbuzz/hb.h>

#include <cctype>
#include <map>
#include <mutex>
#include <tuple>

namespace platform::browser {

bool IsGenericFamily(const std::string& lower) {
  for (const char* generic : {"serif", "sans-serif", "monospace", "cursive", "fantasy"}) {
    if (lower == generic) return true;
  }
  return false;
}

namespace {

// A family of a CSS list without its quotes and outer spaces; generic
// names in lower case, as fontconfig's aliases spell them.
std::string FamilyName(std::string name) {
  const size_t first = name.find_first_not_of(" \t\r\n\"'");
  const size_t last = name.find_last_not_of(" \t\r\n\"'");
  if (first == std::string::npos) return {};
  name = name.substr(first, last - first + 1);
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return IsGenericFamily(lower) ? lower : name;
}

struct FoundFace {
  cairo_font_face_t* drawing = nullptr;
  hb_face_t* shaping = nullptr;
};

// The file fontconfig matched, as the shaper reads it: once per file, for
// many family lists end at the same few files. Called under Find's lock.
hb_face_t* ShapingFace(FcPattern* match) {
  // Never destroyed: faces outlive every layout, to the process's end.
  static auto& files = *new std::map<std::pair<std::string, int>, hb_face_t*>;
  // A made-up bold is wider than the file says: cairo measures it alone.
  FcBool embolden = FcFalse;
  if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) return nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  auto [at, added] = files.try_emplace({reinterpret_cast<const char*>(file), index}, nullptr);
  if (!added) return at->second;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(reinterpret_cast<const char*>(file));
  if (!blob) return nullptr;
  hb_face_t* face = hb_face_create(blob, static_cast<unsigned>(index));
  hb_blob_destroy(blob);
  if (hb_face_get_glyph_count(face) == 0) {
    hb_face_destroy(face);
    return nullptr;
  }
  at->second = face;
  return face;
}

FoundFace Match(const std::string& families, int weight, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  for (const std::string& name : FontFamilies(families)) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return {};
  // cairo reads the file, and makes up bold and slant from the match's
  // embolden and matrix when the family lacks the face.
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    FcPatternDestroy(match);
    return {};
  }
  FoundFace found{face, ShapingFace(match)};
  FcPatternDestroy(match);
  return found;
}

const FoundFace& Find(const std::string& families, int weight, bool italic) {
  static std::mutex mutex;
  static auto& faces = *new std::map<std::tuple<std::string, int, bool>, FoundFace>;
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_tuple(families, weight, italic);
  // Pages naming ever new families share the default's faces past a bound.
  constexpr size_t kMaxFaces = 512;
  if (faces.size() >= kMaxFaces && !faces.count(key)) key = std::make_tuple(std::string("serif"), weight, italic);
  auto found = faces.find(key);
  if (found == faces.end()) found = faces.emplace(key, Match(families, weight, italic)).first;
  // Entries are never erased: the reference outlives the lock.
  return found->second;
}

}  // namespace

std::vector<std::string> FontFamilies(const std::string& families) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= families.size()) {
    size_t comma = families.find(',', start);
    if (comma == std::string::npos) comma = families.size();
    std::string name = FamilyName(families.substr(start, comma - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = comma + 1;
  }
  return names;
}

_cairo_font_face* FindFontFace(const std::string& families, int weight, bool italic) {
  return Find(families, weight, italic).drawing;
}

hb_face_t* FindShapingFace(const std::string& families, int weight, bool italic) {
  return Find(families, weight, italic).shaping;
}

}  // namespace platform::browser
