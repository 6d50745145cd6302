#include "platform/browser/style/FontSizes.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/browser/style/ElementStyles.h"

namespace platform::browser {

namespace {

bool IsCaseless(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Browsers' pixels for xx-small..xxx-large where the default size is 16 px
// (serif, sans-serif) and 13 px (the generic monospace family).
constexpr int kKeywordPixels[2][8] = {{9, 10, 13, 16, 18, 24, 32, 48}, {9, 10, 12, 13, 16, 20, 26, 39}};
constexpr const char* kKeywords[8] = {"xx-small", "x-small", "small", "medium",
                                      "large",    "x-large", "xx-large", "xxx-large"};

int KeywordIndex(const char* value) {
  for (int i = 0; i < 8; ++i) {
    if (IsCaseless(value, kKeywords[i])) return i;
  }
  return -1;
}

// A family list that is the generic monospace family alone, unquoted.
bool IsGenericMonospace(const char* family) {
  if (!family) return false;
  while (std::isspace(static_cast<unsigned char>(*family))) ++family;
  if (strncasecmp(family, "monospace", 9) != 0) return false;
  for (family += 9; *family; ++family) {
    if (!std::isspace(static_cast<unsigned char>(*family))) return false;
  }
  return true;
}


// The origin of an element's font size under `parent` (whose font is
// `parentSize` px), given its own `family` list and `size` (null where it
// inherits them); `pixels` gets the size to set in their place, or 0 for
// the one the library reads from `size`.
FontSizeOrigin ResolveFontSize(const FontSizeOrigin& parent, int parentSize, const char* family, const char* size,
                               int* pixels) {
  FontSizeOrigin own = parent;
  *pixels = 0;
  if (family) own.monospace = IsGenericMonospace(family);
  const bool turned = own.monospace != parent.monospace;
  double base = parentSize;  // the size before the family's turn
  if (size && !IsCaseless(size, "inherit")) {
    own.keyword = KeywordIndex(size);
    if (own.keyword >= 0) {
      own.absolute = false;
      *pixels = kKeywordPixels[own.monospace ? 1 : 0][own.keyword];
      return own;
    }
    char* end = nullptr;
    const double number = std::strtod(size, &end);
    if (IsCaseless(size, "smaller") || IsCaseless(size, "larger")) {
      base = IsCaseless(size, "smaller") ? std::max(1.0, parentSize / 1.2) : parentSize * 1.2;
      *pixels = static_cast<int>(std::lround(base));
    } else if (end != size && IsCaseless(end, "em")) {
      base = parentSize * number;
    } else if (end != size && IsCaseless(end, "%")) {
      base = parentSize * number / 100;
    } else {
      own.absolute = true;
      return own;
    }
  } else if (turned && !own.absolute && own.keyword >= 0) {
    *pixels = kKeywordPixels[own.monospace ? 1 : 0][own.keyword];
    return own;
  }
  // A family turned monospace or back under a size that is not absolute:
  // the size scales by the ratio of the two defaults.
  if (turned && !own.absolute) {
    const double scaled = own.monospace ? base * 13 / 16 : base * 16 / 13;
    *pixels = std::clamp(static_cast<int>(std::lround(scaled)), 1, 10000);
  }
  return own;
}

const char* const kBoxLengths[] = {
      "width",          "height",        "min-width",          "min-height",         "max-width",
      "max-height",     "margin-left",   "margin-right",       "margin-top",         "margin-bottom",
      "padding-left",   "padding-right", "padding-top",        "padding-bottom",     "text-indent",
      "left",           "right",         "top",                "bottom",             "line-height",
      "border-left-width", "border-right-width", "border-top-width", "border-bottom-width"};

// Rewrites a font size of `style` past kMaxFontPixels to it; one in ems or
// percent is of the parent's `parentFontPixels`.
void ClampFontSize(litehtml::style& style, double parentFontPixels) {
  const char* value = style.get_property("font-size");
  if (!value) return;
  char* end = nullptr;
  const double number = std::strtod(value, &end);
  if (end == value) return;
  // Relative sizes are of the parent's.
  double perUnit = 0;
  if (IsCaseless(end, "em") || IsCaseless(end, "rem") || IsCaseless(end, "ex")) perUnit = parentFontPixels;
  if (IsCaseless(end, "%")) perUnit = parentFontPixels / 100;
  if (IsCaseless(end, "px")) perUnit = 1;
  if (IsCaseless(end, "pt")) perUnit = 4.0 / 3;
  if (IsCaseless(end, "pc")) perUnit = 16;
  if (IsCaseless(end, "in")) perUnit = 96;
  if (IsCaseless(end, "cm")) perUnit = 96 / 2.54;
  if (IsCaseless(end, "mm")) perUnit = 9.6 / 2.54;
  if (perUnit <= 0 || std::fabs(number) * perUnit <= kMaxFontPixels) return;
  const std::string clamped = std::to_string(std::copysign(kMaxFontPixels / perUnit, number)) + end;
  style.add_property("font-size", clamped.c_str(), nullptr, false, nullptr);
}

// Rewrites a font size of `style` given by calc(), min(), max() or clamp()
// in pixels of `basis`.
void MathFontSizeToPixels(litehtml::style& style, const LengthBasis& basis) {
  const char* value = style.get_property("font-size");
  if (!value || !std::strchr(value, '(') || !IsMathLength(value)) return;
  double pixels = 0;
  if (!EvaluateMathLength(value, basis, &pixels)) return;
  char text[32];
  std::snprintf(text, sizeof text, "%.4fpx", std::clamp(pixels, 0.0, kMaxFontPixels));
  style.add_property("font-size", text, nullptr, false, nullptr);
}

// Rewrites the lengths of `style` given in ex, em or rem into whole pixels
// of `xHeight`, `fontSize` or the root's `rootSize`, rounded: the library
// takes an ex for a pixel, an em for the font size rounded (14 px where it
// is 14.4) and cuts rem lengths down.
void RelativeLengthsToPixels(litehtml::style& style, int xHeight, double fontSize, double rootSize) {
  for (const char* name : kBoxLengths) {
    const char* value = style.get_property(name);
    if (!value) continue;
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    if (end == value) continue;
    double pixels = 0;
    if (std::strcmp(end, "ex") == 0) {
      pixels = number * xHeight;
    } else if (std::strcmp(end, "em") == 0) {
      pixels = number * fontSize;
    } else if (std::strcmp(end, "rem") == 0) {
      pixels = number * rootSize;  // the library cuts it down to whole pixels
    } else {
      continue;
    }
    // Line heights keep their fractions: lines carry them (FitLineHeights).
    char text[48];
    if (std::strcmp(name, "line-height") == 0) {
      std::snprintf(text, sizeof text, "%.4fpx", pixels);
    } else {
      std::snprintf(text, sizeof text, "%ldpx", std::lround(pixels));
    }
    style.add_property(name, text, nullptr, false, nullptr);
  }
}

// The font size, before rounding, that a `size` in em or percent makes of
// the parent's `parentSize` (in rem of the root's `rootSize`); the
// library's `rounded` one for any other.
double ExactFontSize(double parentSize, const char* size, int rounded, double rootSize) {
  if (!size) return parentSize > 0 && std::lround(parentSize) == rounded ? parentSize : rounded;
  char* end = nullptr;
  const double number = std::strtod(size, &end);
  double exact = rounded;
  if (end != size && IsCaseless(end, "em")) exact = parentSize * number;
  if (end != size && IsCaseless(end, "rem")) exact = rootSize * number;
  if (end != size && IsCaseless(end, "%")) exact = parentSize * number / 100;
  // Sizes set in the library's place (keywords, a family's turn) stay as set.
  return std::lround(exact) == rounded ? exact : rounded;
}

// The size, in pixels before rounding, that `size` (a length in absolute
// units, em, rem or percent) makes under `parentSize` and the root's
// `rootSize`; 0 for any other.
double FractionalFontSize(double parentSize, const char* size, double rootSize) {
  if (!size) return 0;
  char* end = nullptr;
  const double number = std::strtod(size, &end);
  if (end == size || number <= 0) return 0;
  const struct {
    const char* unit;
    double pixels;
  } kUnits[] = {{"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4}};
  for (const auto& u : kUnits) {
    if (IsCaseless(end, u.unit)) return number * u.pixels;
  }
  if (IsCaseless(end, "em")) return parentSize * number;
  if (IsCaseless(end, "rem")) return rootSize * number;
  if (IsCaseless(end, "%")) return parentSize * number / 100;
  return 0;
}

// Rewrites a line height of `style` given in percent or em into pixels of
// `fontSize`, which descendants inherit as such (the library would apply
// the factor to each descendant's own font size).
void RelativeLineHeightToPixels(litehtml::style& style, double fontSize) {
  const char* value = style.get_property("line-height");
  if (!value) return;
  char* end = nullptr;
  const double number = std::strtod(value, &end);
  if (end == value || (!IsCaseless(end, "%") && !IsCaseless(end, "em"))) return;
  const double pixels = IsCaseless(end, "%") ? number * fontSize / 100 : number * fontSize;
  // Kept in fractions: lines carry them (FitLineHeights).
  char text[48];
  std::snprintf(text, sizeof text, "%.4fpx", std::min(pixels, kMaxLengthPixels));
  style.add_property("line-height", text, nullptr, true, nullptr);
}

}  // namespace

FontDeclarations ComputeFontDeclarations(litehtml::style& computed, const ParentFont& parent, const char* family,
                                         double rootSize, const LengthBasis* mathBasis,
                                         const litehtml::element& element) {
  if (mathBasis) MathFontSizeToPixels(computed, *mathBasis);
  ClampFontSize(computed, parent.size);
  FontDeclarations font;
  int px = 0;
  const char* ownFamily = computed.get_property("font-family");
  const std::string plainFamily = ownFamily ? FamilyWithSize(ownFamily, 0) : std::string();
  font.origin = ResolveFontSize(parent.origin, parent.size, ownFamily ? plainFamily.c_str() : nullptr,
                                computed.get_property("font-size"), &px);
  const double fractional = px ? 0 : FractionalFontSize(parent.exactSize, computed.get_property("font-size"), rootSize);
  if (fractional > 0 && std::abs(fractional - std::round(fractional)) > 0.01) {
    px = static_cast<int>(std::lround(fractional));
  }
  font.fractional = fractional;
  const bool marked = family && std::strchr(family, kExactSizeMark);
  // Marked important: the values they stand for may be, and the cascade
  // is over.
  if (px && fractional > 0 && px == std::lround(fractional) && std::abs(fractional - px) > 0.01) {
    computed.add_property("font-family", FamilyWithSize(family, fractional).c_str(), nullptr, true, &element);
  } else if (marked && (px || computed.get_property("font-size"))) {
    computed.add_property("font-family", FamilyWithSize(family, 0).c_str(), nullptr, true, &element);
  }
  if (px) computed.add_property("font-size", (std::to_string(px) + "px").c_str(), nullptr, true, &element);
  // The library knows italic only; fonts' oblique faces answer for it.
  const char* style = computed.get_property("font-style");
  if (style && std::strcmp(style, "oblique") == 0) computed.add_property("font-style", "italic", nullptr, false, &element);
  // The library takes the weights it lists as words (100 to 700) for
  // normal, and reads other numbers as numbers: "700.0" is 700.
  const char* weight = computed.get_property("font-weight");
  if (weight && std::strlen(weight) == 3 && weight[0] >= '1' && weight[0] <= '7' && std::strcmp(weight + 1, "00") == 0) {
    computed.add_property("font-weight", (std::string(weight) + ".0").c_str(), nullptr, true, &element);
  }
  const char* size = computed.get_property("font-size");
  font.sizeSet = size != nullptr;
  if (size) font.size = size;
  return font;
}

double ComputeLengthsInFont(litehtml::style& computed, const FontDeclarations& font, const ParentFont& parent,
                            int roundedSize, int xHeight, double rootSize) {
  const double exact = font.fractional > 0 && std::lround(font.fractional) == roundedSize
                           ? font.fractional
                           : ExactFontSize(parent.exactSize, font.sizeSet ? font.size.c_str() : nullptr, roundedSize,
                                           rootSize);
  RelativeLengthsToPixels(computed, xHeight, exact, rootSize);
  RelativeLineHeightToPixels(computed, exact);
  return exact;
}

std::string FamilyWithSize(const char* family, double exact) {
  std::string out = family ? family : "";
  const size_t mark = out.find(kExactSizeMark);
  if (mark != std::string::npos) out.erase(mark);
  if (exact > 0) {
    char size[32];
    std::snprintf(size, sizeof size, "%c%.4f", kExactSizeMark, exact);
    out += size;
  }
  return out;
}

double ExactLineHeight(const char* value, double fontSize) {
  if (!value) return 0;
  char* end = nullptr;
  const double number = std::strtod(value, &end);
  if (end == value || !(number > 0)) return 0;
  if (*end == '\0') return std::min(number * fontSize, kMaxLengthPixels);
  if (IsCaseless(end, "px")) return std::min(number, kMaxLengthPixels);
  return 0;
}

}  // namespace platform::browser
