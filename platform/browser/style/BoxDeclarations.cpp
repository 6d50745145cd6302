#include "platform/browser/style/BoxDeclarations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

#include "platform/browser/style/FontSizes.h"

namespace platform::browser {

namespace {

// The pixels one unit of `units` is, at most: relative units of the
// largest font, percentages of 10,000 px.
double MostPixelsPerUnit(litehtml::css_units units) {
  switch (units) {
    case litehtml::css_units_in: return 96;
    case litehtml::css_units_cm: return 96 / 2.54;
    case litehtml::css_units_mm: return 9.6 / 2.54;
    case litehtml::css_units_pt: return 4.0 / 3;
    case litehtml::css_units_pc: return 16;
    case litehtml::css_units_em:
    case litehtml::css_units_ex:
    case litehtml::css_units_rem: return kMaxFontPixels;
    case litehtml::css_units_percentage:
    case litehtml::css_units_vw:
    case litehtml::css_units_vh:
    case litehtml::css_units_vmin:
    case litehtml::css_units_vmax: return 100;
    default: return 1;
  }
}

// The lengths the library reads as ints once worked out.
const char* const kClampedLengths[] = {
    "width",          "height",         "min-width",         "min-height",        "max-width",
    "max-height",     "margin-left",    "margin-right",      "margin-top",        "margin-bottom",
    "padding-left",   "padding-right",  "padding-top",       "padding-bottom",    "text-indent",
    "left",           "right",          "top",               "bottom",            "border-left-width",
    "border-right-width", "border-top-width", "border-bottom-width", "-litehtml-border-spacing-x",
    "-litehtml-border-spacing-y"};

// The library's name of `units`.
std::string UnitName(litehtml::css_units units) {
  const char* names = css_units_strings;
  for (int i = 0; i < units && names; ++i) {
    names = std::strchr(names, ';');
    if (names) ++names;
  }
  if (!names) return {};
  return std::string(names, std::strcspn(names, ";"));
}

// The pixels of a physical unit; 0 for others.
double PixelsPerPhysicalUnit(litehtml::css_units units) {
  switch (units) {
    case litehtml::css_units_in:
    case litehtml::css_units_cm:
    case litehtml::css_units_mm:
    case litehtml::css_units_pt:
    case litehtml::css_units_pc: return MostPixelsPerUnit(units);
    default: return 0;
  }
}

// A length declared past the bounds, as the library reads it, at the bound;
// one in physical units in the nearest whole pixels, as browsers lay it
// out (the library goes through whole points, and knows no picas).
void ClampDeclaredLength(litehtml::style& computed, const char* name) {
  const char* value = computed.get_property(name);
  if (!value) return;
  litehtml::css_length length;
  length.fromString(value);
  if (length.is_predefined()) return;
  const double perUnit = PixelsPerPhysicalUnit(length.units());
  if (perUnit) length.set_value(static_cast<float>(std::round(length.val() * perUnit)), litehtml::css_units_px);
  const float declared = length.val();
  ClampLength(length);
  if (length.val() == declared && !perUnit) return;
  // Nine digits keep a float exact.
  char text[64];
  std::snprintf(text, sizeof text, "%.9g%s", static_cast<double>(length.val()), UnitName(length.units()).c_str());
  computed.add_property(name, text, nullptr, true, nullptr);
}

// A drawn border's width as a keyword, or left to its initial medium, in
// pixels as browsers draw them (the library reads the keywords as 0); a
// border of no style is none wide, whatever width it was given.
void BorderWidthsInPixels(litehtml::style& computed) {
  static const char* const kSides[][2] = {{"border-left-style", "border-left-width"},
                                          {"border-top-style", "border-top-width"},
                                          {"border-right-style", "border-right-width"},
                                          {"border-bottom-style", "border-bottom-width"}};
  for (const auto& [styleName, widthName] : kSides) {
    const char* style = computed.get_property(styleName);
    const char* width = computed.get_property(widthName);
    if (!style || strcasecmp(style, "none") == 0 || strcasecmp(style, "hidden") == 0) {
      if (width) computed.add_property(widthName, "0px", nullptr, true, nullptr);
      continue;
    }
    const char* pixels = !width || strcasecmp(width, "medium") == 0 ? "3px"
                         : strcasecmp(width, "thin") == 0           ? "1px"
                         : strcasecmp(width, "thick") == 0          ? "5px"
                                                                    : nullptr;
    if (pixels) computed.add_property(widthName, pixels, nullptr, true, nullptr);
  }
}

}  // namespace

void ClampLength(litehtml::css_length& length) {
  if (length.is_predefined()) return;
  const double most = kMaxLengthPixels / MostPixelsPerUnit(length.units());
  if (std::fabs(length.val()) > most) length.set_value(static_cast<float>(std::copysign(most, length.val())), length.units());
}

void HandOverBoxDeclarations(litehtml::style& computed, const litehtml::element& element) {
  BorderWidthsInPixels(computed);
  for (const char* name : kClampedLengths) ClampDeclaredLength(computed, name);
  for (const char* name : {"border-left-color", "border-top-color", "border-right-color", "border-bottom-color"}) {
    const char* color = computed.get_property(name);
    if (!color || strcasecmp(color, "currentcolor") != 0) continue;
    const char* own = element.get_style_property("color", true, nullptr);
    computed.add_property(name, own ? own : "black", nullptr, true, nullptr);
  }
  const char* position = computed.get_property("position");
  if (position && std::strcmp(position, "sticky") == 0) {
    computed.add_property("position", "relative", nullptr, true, nullptr);
    for (const char* offset : {"left", "top", "right", "bottom"}) computed.add_property(offset, "auto", nullptr, true, nullptr);
  }
  const char* tag = element.get_tagName();
  if (std::strcmp(tag, "td") == 0 || std::strcmp(tag, "th") == 0) {
    for (const char* side : {"margin-left", "margin-right", "margin-top", "margin-bottom"}) {
      computed.add_property(side, "0px", nullptr, true, nullptr);
    }
  }
}

std::vector<const char*> FixedMathLengths(const litehtml::style& computed) {
  std::vector<const char*> names;
  for (const char* name : kMathLengthNames) {
    const char* value = computed.get_property(name);
    if (!value || !std::strchr(value, '(') || !IsMathLength(value)) continue;
    const std::string_view text = value;
    bool fixed = text.find('%') == std::string_view::npos;
    for (const char* view : {"vw", "vh", "vmin", "vmax"}) fixed = fixed && text.find(view) == std::string_view::npos;
    if (fixed) names.push_back(name);
  }
  return names;
}

void ResolveMathDeclarations(litehtml::style& computed, const std::vector<const char*>& names, const LengthBasis& basis) {
  for (const char* name : names) {
    double pixels = 0;
    const char* value = computed.get_property(name);
    if (!value || !EvaluateMathLength(value, basis, &pixels)) continue;
    // The library keeps a float: nine digits keep it exact.
    char text[64];
    std::snprintf(text, sizeof text, "%.9gpx", static_cast<double>(static_cast<float>(pixels)));
    computed.add_property(name, text, nullptr, true, nullptr);
  }
}

}  // namespace platform::browser
