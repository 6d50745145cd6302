#pragma once
// Internal to the browser engine: an element's box as the page's layout
// reports it to the document's readers (scripts' offset and client sizes).

#include <cstdint>

namespace platform::browser {

// An element's laid-out border box in page coordinates, and the size inside
// its borders; `shown` is false for an element that was not laid out.
struct LaidOutBox {
  bool shown = false;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t clientWidth = 0, clientHeight = 0;
  int32_t clientLeft = 0, clientTop = 0;  // its left and top borders
};

}  // namespace platform::browser
