#pragma once
// Internal to the browser engine: fonts found through fontconfig, as other
// programs of the system find them.

#include <string>
#include <vector>

struct _cairo_font_face;
struct hb_face_t;

namespace platform::browser {

// Whether `lower` (a family name in lower case) is one of CSS's generic families.
bool IsGenericFamily(const std::string& lower);

// The names of a CSS family list, in order, without quotes; generic names
// in lower case.
std::vector<std::string> FontFamilies(const std::string& families);

// The face fontconfig matches first for a CSS family list ("Georgia,
// 'Times New Roman', serif"; the generic families are fontconfig's own) in
// `weight` (100..900) and upright or italic, with bold and slant made up
// where the family has no such face. Made once per process for each such
// request and kept for the life of the process; null when fontconfig
// finds no font at all.
_cairo_font_face* FindFontFace(const std::string& families, int weight, bool italic);

// The font file of that face, read for shaping (its kerning and
// ligatures); null where it has none.
hb_face_t* FindShapingFace(const std::string& families, int weight, bool italic);

}  // namespace platform::browser
