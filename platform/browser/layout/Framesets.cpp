#include "platform/browser/layout/Framesets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::browser {

namespace {

// Framesets nested deeper than this in one document lay out nothing more.
constexpr int kMaxFramesetNesting = 32;
// The room between frames where no frameset sets it.
constexpr int32_t kDefaultFrameBorder = 6;
// Tracks past this many in one list are dropped: no view has room for them.
constexpr size_t kMaxTracks = 1000;
// Borders past this many in one document are not drawn: none has room for them.
constexpr size_t kMaxGaps = 4096;

struct Track {
  enum Kind { Pixels, Percent, Weight } kind;
  double value;
};

std::vector<Track> ParseTracks(const std::string& list) {
  std::vector<Track> tracks;
  size_t at = 0;
  while (at <= list.size() && tracks.size() < kMaxTracks) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(at, end - at);
    at = end + 1;
    item.erase(std::remove_if(item.begin(), item.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }),
               item.end());
    char* rest = nullptr;
    double value = std::strtod(item.c_str(), &rest);
    if (rest == item.c_str() || !(value >= 0) || value > 1e9) value = -1;
    if (item.find('*') != std::string::npos) {
      tracks.push_back({Track::Weight, value < 0 ? 1 : std::floor(value)});
    } else if (item.find('%') != std::string::npos) {
      tracks.push_back({Track::Percent, std::max(value, 0.0)});
    } else {
      tracks.push_back({Track::Pixels, std::max(value, 0.0)});
    }
    if (end == list.size()) break;
  }
  return tracks;
}

}  // namespace

std::vector<int32_t> FramesetTracks(const std::string* list, int32_t total) {
  total = std::max(total, 0);
  std::vector<Track> tracks = list ? ParseTracks(*list) : std::vector<Track>{};
  if (tracks.empty()) return {total};
  // Whole pixels as browsers give them: pixels first, then percentages,
  // each kind shrunk to the room left; the weights share the rest, or, with
  // none, the percentages (else the pixels) grow into it. What rounding
  // leaves goes to the last track of the kind that took the room.
  std::vector<int64_t> sizes(tracks.size(), 0);
  int64_t sums[3] = {0, 0, 0};
  for (size_t i = 0; i < tracks.size(); ++i) {
    const double value = tracks[i].value;
    sizes[i] = tracks[i].kind == Track::Percent ? static_cast<int64_t>(value * total / 100)
                                                : static_cast<int64_t>(value);
    sums[tracks[i].kind] += sizes[i];
  }
  auto share = [&](Track::Kind kind, int64_t room, bool grow) {
    const int64_t sum = sums[kind];
    if (sum <= 0) return false;
    int64_t given = 0;
    size_t last = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
      if (tracks[i].kind != kind) continue;
      const int64_t part = sizes[i] * room / sum;
      sizes[i] = grow ? sizes[i] + part : part;
      given += part;
      last = i;
    }
    sizes[last] += room - given;
    sums[kind] = grow ? sum + room : room;
    return true;
  };
  int64_t room = total;
  if (sums[Track::Pixels] > room) share(Track::Pixels, room, false);
  room -= sums[Track::Pixels];
  if (sums[Track::Percent] > room) share(Track::Percent, room, false);
  room -= sums[Track::Percent];
  if (room > 0 && !share(Track::Weight, room, false) && !share(Track::Percent, room, true)) {
    share(Track::Pixels, room, true);
  }
  std::vector<int32_t> result;
  for (int64_t size : sizes) result.push_back(static_cast<int32_t>(std::max<int64_t>(size, 0)));
  return result;
}

namespace {

// The room between tracks: the frameset's border, else its parent's; none
// with frameborder 0 or "no".
int32_t BorderOf(const Node& frameset, int32_t outer) {
  if (const std::string* frameborder = frameset.Attribute("frameborder")) {
    if (*frameborder == "0" || *frameborder == "no" || *frameborder == "NO" || *frameborder == "No") return 0;
  }
  if (const std::string* border = frameset.Attribute("border")) {
    const long value = std::strtol(border->c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, 0, 100));
  }
  return outer;
}

// Tracks of `list` sharing `total` less the borders between them.
std::vector<int32_t> TracksWithBorders(const std::string* list, int32_t total, int32_t border) {
  const size_t count = std::max<size_t>(FramesetTracks(list, 0).size(), 1);
  const int64_t borders = int64_t{border} * static_cast<int64_t>(count - 1);
  return FramesetTracks(list, static_cast<int32_t>(std::max<int64_t>(0, total - borders)));
}

void Divide(const Node& frameset, int32_t x, int32_t y, int32_t width, int32_t height, size_t maxFrames, int nesting,
            int32_t outerBorder, std::vector<FrameCell>& cells, std::vector<FrameGap>* gaps) {
  const int32_t border = BorderOf(frameset, outerBorder);
  const std::vector<int32_t> rows = TracksWithBorders(frameset.Attribute("rows"), height, border);
  const std::vector<int32_t> cols = TracksWithBorders(frameset.Attribute("cols"), width, border);
  size_t cell = 0;
  int32_t top = y, left = x;
  for (const Node* child : frameset.children) {
    if (cell >= rows.size() * cols.size() || cells.size() >= maxFrames) break;
    if (!child->IsElement() || (child->tag != "frame" && child->tag != "frameset")) continue;
    const size_t row = cell / cols.size(), col = cell % cols.size();
    if (col == 0) left = x;
    if (child->tag == "frame") {
      cells.push_back({child, left, top, cols[col], rows[row]});
    } else if (nesting < kMaxFramesetNesting) {
      Divide(*child, left, top, cols[col], rows[row], maxFrames, nesting + 1, border, cells, gaps);
    }
    left += cols[col] + border;
    if (col + 1 == cols.size()) top += rows[row] + border;
    ++cell;
  }
  // The borders stand whether or not a frame fills each cell; the rows'
  // are drawn over the columns' where they cross.
  if (!gaps || border <= 0) return;
  int32_t at = x;
  for (size_t col = 0; col + 1 < cols.size() && gaps->size() < kMaxGaps; ++col) {
    at += cols[col];
    gaps->push_back({at, y, border, height, true});
    at += border;
  }
  at = y;
  for (size_t row = 0; row + 1 < rows.size() && gaps->size() < kMaxGaps; ++row) {
    at += rows[row];
    gaps->push_back({x, at, width, border, false});
    at += border;
  }
}

}  // namespace

std::vector<FrameCell> FramesetCells(const Node& frameset, int32_t x, int32_t y, int32_t width, int32_t height,
                                     size_t maxFrames, std::vector<FrameGap>* gaps) {
  std::vector<FrameCell> cells;
  Divide(frameset, x, y, width, height, maxFrames, 0, kDefaultFrameBorder, cells, gaps);
  return cells;
}

}  // namespace platform::browser
