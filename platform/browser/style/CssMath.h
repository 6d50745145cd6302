#pragma once
// Internal to the browser engine: calc(), min(), max() and clamp() lengths,
// worked out once the layout knows what their percentages and font-relative
// units stand for.

#include <string_view>

namespace platform::browser {

// What a length's relative units are worth, in pixels.
struct LengthBasis {
  double percentOf = 0;  // what 100% is
  double fontSize = 16;  // em (and half of it for ex)
  double zeroWidth = -1;  // ch: the advance of "0" in the font; half an em where below 0
  double rootFontSize = 16;
  double viewWidth = 0;
  double viewHeight = 0;
};

// Whether `text` is a calc(), min(), max() or clamp() expression (any case,
// nested freely up to a bound) that gives a length.
bool IsMathLength(std::string_view text);

// The pixels of such an expression in `basis`; false when `text` is none.
bool EvaluateMathLength(std::string_view text, const LengthBasis& basis, double* pixels);

}  // namespace platform::browser
