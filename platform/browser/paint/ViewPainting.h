#pragma once
// Internal to the browser engine: what the control draws around its pages'
// layouts: the view's picture, the frames laid into it and the borders of
// a frameset.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/browser/layout/Framesets.h"

struct _cairo;

namespace platform::browser {

// Makes a white picture `width` x `height` pixels, has `paint` draw a view
// of `viewWidth` x `viewHeight` page pixels scaled over it, then hands its
// rows to `take`: top-down, 32 bits a pixel (blue, green, red, unused),
// `width` * 4 bytes a row, valid during the call. False when the picture
// cannot be made or `take` returns false; `take` is not called for a
// picture whose rows are not `width` * 4 bytes.
bool PaintView(int32_t width, int32_t height, int32_t viewWidth, int32_t viewHeight,
               const std::function<void(_cairo*)>& paint, const std::function<bool(const void* rows)>& take);

// Has `paint` draw a frame's page with the frame's top left corner at
// (left, top) of `cr` as its origin, clipped to the frame's `width` x `height`.
void PaintFrame(_cairo* cr, int32_t left, int32_t top, int32_t width, int32_t height,
                const std::function<void(_cairo*)>& paint);

// A frameset's borders, at `gaps` less (x, y): light grey, with a lighter
// first line and a black last one along each where there is room for them.
void PaintFrameGaps(_cairo* cr, const std::vector<FrameGap>& gaps, int32_t x, int32_t y);

}  // namespace platform::browser
