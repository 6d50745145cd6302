#pragma once
// Internal to the browser engine: an element's font worked out into its
// computed declarations, and the lengths that count in it made absolute,
// in the form the layout library reads. The library keeps font sizes in
// whole pixels, knows neither browsers' keyword sizes for the monospace
// family nor calc() in a font size, takes an ex for a pixel, an em for the
// font size rounded, cuts rem lengths down and applies a line height's
// factor to each descendant's own font. Its font is picked between the two
// steps: the first gives it the size, the second reads its x-height.

#include <litehtml/litehtml.h>

#include <string>

#include "platform/browser/style/CssMath.h"

namespace platform::browser {

// The most a box's length or font size may be, in pixels: the library
// sums lengths in int and turns floats into int, so `padding-left:
// 3000000000px` wrapped (a negative width) or was undefined. A few dozen
// such lengths still sum within int.
inline constexpr double kMaxLengthPixels = 1 << 20;
inline constexpr double kMaxFontPixels = 1 << 11;

// The library keeps font sizes in whole pixels. A font of a fractional
// size reaches the container with the size after this mark in its family
// name, so that it is drawn and measured at that size (and cached apart).
inline constexpr char kExactSizeMark = '\x01';

// What browsers keep of where a font size came from: a size by keyword,
// or relative to one, follows the generic monospace family's own default
// (13 px where the others have 16) when the family turns monospace or back;
// an absolute length on the element or above it stops that.
struct FontSizeOrigin {
  bool monospace = false;  // the family list is the generic monospace alone
  bool absolute = false;
  int keyword = 3;  // xx-small..xxx-large as 0..7, medium by default; -1 for none
};

// The font of an element's parent, which its own is worked out from.
struct ParentFont {
  FontSizeOrigin origin;
  int size = 16;          // whole pixels, as the library keeps it
  double exactSize = 16;  // before rounding
};

// What the first step settled, for the second.
struct FontDeclarations {
  FontSizeOrigin origin;   // for the element's children
  double fractional = 0;   // its size in pixels before rounding, where it is a length; 0 otherwise
  bool sizeSet = false;    // whether it declares a font size
  std::string size;        // that size, as the library reads it
};

// Rewrites the font declarations of the computed style of `element` into
// what the library reads: calc() and clamp() sizes in pixels of
// `mathBasis` (null: left as they are), sizes past kMaxFontPixels at it,
// keyword sizes and the monospace family's turns in browsers' pixels,
// fractional sizes rounded with the exact size marked on the family
// (`family`: the element's own or inherited; null for none), oblique as
// italic and numeric weights as numbers. `rootSize` is the root's font
// size before rounding.
FontDeclarations ComputeFontDeclarations(litehtml::style& computed, const ParentFont& parent, const char* family,
                                         double rootSize, const LengthBasis* mathBasis,
                                         const litehtml::element& element);

// The element's font size before rounding, once the library picked its
// font at `roundedSize` (whose x-height is `xHeight`); rewrites the
// lengths of `computed` in ex, em and rem into pixels, and a line height
// in percent or em into pixels its descendants inherit as such.
double ComputeLengthsInFont(litehtml::style& computed, const FontDeclarations& font, const ParentFont& parent,
                            int roundedSize, int xHeight, double rootSize);

// `family` without a mark and size; `exact` (0: none) marked on it.
std::string FamilyWithSize(const char* family, double exact);

// The line height, in pixels, that a line-height `value` of a number or of
// pixels makes at `fontSize`; 0 for any other. The library cuts them down
// (23.8 px lines of 23), so that long lists drift up.
double ExactLineHeight(const char* value, double fontSize);

}  // namespace platform::browser
