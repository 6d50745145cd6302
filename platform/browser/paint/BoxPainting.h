#pragma once
// Internal to the browser engine: the layout's painter: text, backgrounds
// and pictures, list markers, borders in their styles (dotted and dashed as
// runs, double as two lines, inset/outset/groove/ridge in two shades), the
// form controls' own parts and the clips between them, drawn with cairo.

#include "platform/browser/layout/BoxPainter.h"

namespace platform::browser {

// The drawing above, as a layout is handed it.
extern const BoxPainter kBoxPainting;

}  // namespace platform::browser
