#pragma once
// Internal to the browser engine: what the control draws around its pages'
// layouts: the view's picture, the frames laid into it and the borders of
// a frameset.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/Types.h"
#include "platform/browser/layout/Framesets.h"

struct _cairo;

namespace platform::browser {

// Has `paint` draw a view of `viewWidth` x `viewHeight` page pixels over
// white, scaled into `bounds` of `dc`. False when the picture cannot be
// made or set into `dc`; nothing is drawn for empty bounds or view.
bool PaintView(HDC dc, const RECT& bounds, int32_t viewWidth, int32_t viewHeight,
               const std::function<void(_cairo*)>& paint);

// Has `paint` draw a frame's page with the frame's top left corner at
// (left, top) of `cr` as its origin, clipped to the frame's `width` x `height`.
void PaintFrame(_cairo* cr, int32_t left, int32_t top, int32_t width, int32_t height,
                const std::function<void(_cairo*)>& paint);

// A frameset's borders, at `gaps` less (x, y): light grey, with a lighter
// first line and a black last one along each where there is room for them.
void PaintFrameGaps(_cairo* cr, const std::vector<FrameGap>& gaps, int32_t x, int32_t y);

}  // namespace platform::browser
