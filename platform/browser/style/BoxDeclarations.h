#pragma once
// Internal to the browser engine: the box declarations of an element's
// computed style put in the form the layout library reads, before it reads
// them, so that the layout takes them as they are.

#include <litehtml/litehtml.h>

namespace platform::browser {

// A length past the bounds of style/FontSizes.h at the bound (ems as of
// the largest font, percentages as of 10,000 px).
void ClampLength(litehtml::css_length& length);

// Rewrites the computed box declarations of `element` (lengths already in
// pixels where given in ems) into what the library reads as browsers do:
// lengths within ClampLength's bounds, a border colour of currentcolor as
// the element's colour (the library reads it as black), and a sticky
// position as relative without offsets (the library reads it as fixed):
// laid out as at rest, in the flow where it stands.
void HandOverBoxDeclarations(litehtml::style& computed, const litehtml::element& element);

}  // namespace platform::browser
