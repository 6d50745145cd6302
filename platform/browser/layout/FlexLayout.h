#pragma once
// Internal to the browser engine: flex rows and columns as CSS lays them out. The
// library knows no flex boxes: their items are laid out as inline blocks
// first (Layout.cpp, which also puts each run of text into a box of its
// own), which gives the container its box; the items are then sized and
// placed here in its content box, and its height set.

#include <vector>

namespace litehtml {
class element;
}

namespace platform::browser {

// One item of a line, in pixels of the main axis (its content box).
struct FlexItemSize {
  double base = 0;       // its flex base size
  double least = 0;      // its min-width (the min-content floor for auto)
  double most = 1e9;     // its max-width
  double grow = 0, shrink = 1;
  double extras = 0;     // margins, borders and padding
  double target = 0;     // what the line gives it
};

// Sets each item's `target` for a line `width` wide, as CSS resolves
// flexible lengths (growing or shrinking, min and max sizes frozen in turn).
void ResolveFlexibleLengths(std::vector<FlexItemSize>& items, double width);

// The axis a flex container lays its items out along.
enum class FlexAxis { Row, Column };

// Lays out the items of `container` (its children laid out once as inline
// blocks) along `main` in its content box `width` wide and
// `definiteHeight` high (-1 where its height comes from its content); its
// content height unless it sets one.
int LayOutFlex(litehtml::element& container, FlexAxis main, int width, int definiteHeight);

// Whether every child of `container` the flex layout would place is an
// element laid out as an inline block (items the layout budget made
// inline, and text no box holds, are left to the library).
bool HasOnlyFlexItems(const litehtml::element& container);

}  // namespace platform::browser
