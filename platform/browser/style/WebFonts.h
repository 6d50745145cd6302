#pragma once
// Internal to the browser engine: fonts a page brings with it (@font-face
// rules), as the era's browsers read them: TrueType and OpenType files, and
// WOFF 1.0 (its tables zlib-packed); not WOFF 2.0 nor the others. The
// bytes are the page's, so nothing is taken on trust: sizes are checked
// before anything is unpacked, and FreeType and HarfBuzz check the tables.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct _cairo_font_face;
struct hb_face_t;

namespace platform::browser {

// Bytes of a font file (packed or not) the page may have, and of the file
// a WOFF unpacks to; past them the face is left out.
inline constexpr size_t kMaxWebFontBytes = size_t{8} << 20;
// Bytes of font files (as unpacked) one page may make faces of: unpacking
// takes time, and a small file may unpack to the most.
inline constexpr size_t kMaxPageWebFontBytes = size_t{32} << 20;
// Faces a page may declare; those past it are left out.
inline constexpr size_t kMaxFontFaceRules = 256;

// One @font-face rule of a sheet's top level.
struct FontFaceRule {
  std::string family;  // without quotes; compared without regard to case
  // The first source in a format the view reads, as written (escapes
  // decoded); empty when it has none.
  std::string source;
  int weight = 400;  // 100..900
  bool italic = false;
};

// The @font-face rules of `css`, in order; those without a family are left out.
std::vector<FontFaceRule> FontFaceRules(std::string_view css);

// Of `rules`, the one a text of `family` in `weight` and upright or italic
// is set in, as CSS matches a family's faces: its own slant first, then
// the nearest weight (lighter ones first up to 500, else heavier); null
// when none names the family.
const FontFaceRule* MatchFontFace(const std::vector<FontFaceRule>& rules, const std::string& family, int weight,
                                  bool italic);

// The TrueType or OpenType file a WOFF 1.0 file packs; empty when `woff` is
// no WOFF, is malformed, or would unpack past `most` bytes.
std::string UnpackWoff(std::string_view woff, size_t most = kMaxWebFontBytes);

// A font file made into what cairo draws with and HarfBuzz shapes with; both
// null when the bytes are no font the view reads, or when the file (as
// unpacked) is larger than `room`, which it takes its bytes from. Each
// holds its own reference to the bytes: Release drops the caller's.
struct WebFontFace {
  _cairo_font_face* drawing = nullptr;
  hb_face_t* shaping = nullptr;

  static WebFontFace Load(std::string_view bytes, size_t& room);
  void Release();
};

}  // namespace platform::browser
