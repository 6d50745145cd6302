#pragma once
// Internal to the browser engine: an element's box as scripts ask the page
// for it (offset and client sizes). Declared here, where it is asked; the
// page answers it from its layout, which reports its boxes in this form.

#include <cstdint>

namespace platform::browser {

// An element's laid-out border box in page coordinates, and the size inside
// its borders; `shown` is false for an element that was not laid out.
// A `fixed` box (position: fixed, or inside one) is placed against the view
// at no scroll: the view's scroll is added to it for page coordinates.
struct LaidOutBox {
  bool shown = false;
  bool fixed = false;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t clientWidth = 0, clientHeight = 0;
  int32_t clientLeft = 0, clientTop = 0;  // its left and top borders
};

}  // namespace platform::browser
