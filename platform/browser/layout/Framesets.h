#pragma once
// Internal to the browser engine: how a frameset divides its rectangle
// among its frames, by its rows and cols (pixels, percentages and * weights),
// with its border (6 px unless it or an outer frameset sets another) between
// them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/browser/document/Dom.h"

namespace platform::browser {

struct FrameCell {
  const Node* frame;
  int32_t x, y, width, height;
};

// A border between a frameset's tracks, as browsers draw it: filled light
// grey, with a lighter first and a black last line along it once it is 3 px
// or more across.
struct FrameGap {
  int32_t x, y, width, height;
  bool vertical;  // between columns: its lines run down its left and right
};

// The sizes a rows or cols list (null: one track) gives tracks sharing `total`.
std::vector<int32_t> FramesetTracks(const std::string* list, int32_t total);

// The frame elements of `frameset` and of the framesets nested in it, each
// with its cell of the rectangle, in document order; at most `maxFrames`.
// `gaps` (null allowed) gets the borders between them in the order they are
// drawn: a frameset's column borders, then its row borders over them.
std::vector<FrameCell> FramesetCells(const Node& frameset, int32_t x, int32_t y, int32_t width, int32_t height,
                                     size_t maxFrames, std::vector<FrameGap>* gaps = nullptr);

}  // namespace platform::browser
