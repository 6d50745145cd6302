#pragma once
// Internal to the browser engine: the box declarations of an element's
// computed style put in the form the layout library reads, before it reads
// them, so that the layout takes them as they are.

#include <litehtml/litehtml.h>

#include <string>
#include <vector>

#include "platform/browser/style/CssMath.h"

namespace platform::browser {

// A length past the bounds of style/FontSizes.h at the bound (ems as of
// the largest font, percentages as of 10,000 px).
void ClampLength(litehtml::css_length& length);

// Rewrites the computed box declarations of `element` (lengths already in
// pixels where given in ems) into what the library reads as browsers do:
// lengths within ClampLength's bounds, a border colour of currentcolor as
// the element's colour (the library reads it as black), and a sticky
// position as relative without offsets (the library reads it as fixed):
// laid out as at rest, in the flow where it stands. Margins do not apply
// to table cells: a cell's are handed over as none.
void HandOverBoxDeclarations(litehtml::style& computed, const litehtml::element& element);

// The box lengths that may be given by calc(), min(), max() or clamp(),
// which the library cannot read; those from kFirstVerticalMathLength on
// take percentages of the containing block's height.
inline constexpr const char* kMathLengthNames[] = {
    "width",         "min-width",   "max-width",     "margin-left", "margin-right", "margin-top",    "margin-bottom",
    "padding-left",  "padding-right", "padding-top", "padding-bottom", "text-indent", "left",         "right",
    "height",        "min-height",  "max-height",    "top",         "bottom"};
inline constexpr size_t kFirstVerticalMathLength = 14;

// The names of the lengths of `computed` given by such expressions whose
// pixels depend neither on the containing block nor on the view (no
// percentages, no viewport units): worked out once, at style time.
std::vector<const char*> FixedMathLengths(const litehtml::style& computed);

// Rewrites each of `names` of `computed` in pixels of `basis`.
void ResolveMathDeclarations(litehtml::style& computed, const std::vector<const char*>& names, const LengthBasis& basis);

}  // namespace platform::browser
