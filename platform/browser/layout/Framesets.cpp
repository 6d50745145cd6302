#include "platform/browser/layout/Framesets.h"

#include <algorithm>
#include <cstdlib>

namespace platform::browser {

namespace {

// Framesets nested deeper than this in one document lay out nothing more.
constexpr int kMaxFramesetNesting = 32;
// Tracks past this many in one list are dropped: no view has room for them.
constexpr size_t kMaxTracks = 1000;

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
      tracks.push_back({Track::Weight, value < 0 ? 1 : value});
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
  std::vector<double> sizes(tracks.size(), 0);
  double fixed = 0, percent = 0, weights = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].kind == Track::Pixels) fixed += sizes[i] = tracks[i].value;
    if (tracks[i].kind == Track::Percent) percent += sizes[i] = tracks[i].value * total / 100;
    if (tracks[i].kind == Track::Weight) weights += tracks[i].value;
  }
  // Pixels first, then percentages, shrunk to what room is left; the
  // weights share the rest, or, with none, every track grows alike.
  auto scale = [&](Track::Kind kind, double sum, double room) {
    if (sum <= room || sum <= 0) return;
    for (size_t i = 0; i < tracks.size(); ++i) {
      if (tracks[i].kind == kind) sizes[i] = sizes[i] * room / sum;
    }
  };
  scale(Track::Pixels, fixed, total);
  fixed = std::min<double>(fixed, total);
  scale(Track::Percent, percent, total - fixed);
  percent = std::min<double>(percent, total - fixed);
  const double rest = total - fixed - percent;
  if (weights > 0) {
    for (size_t i = 0; i < tracks.size(); ++i) {
      if (tracks[i].kind == Track::Weight) sizes[i] = rest * tracks[i].value / weights;
    }
  } else if (rest > 0 && fixed + percent > 0) {
    for (double& size : sizes) size += rest * size / (fixed + percent);
  }
  // Whole pixels whose sum is the total: each track ends where its share does.
  std::vector<int32_t> result(tracks.size());
  double end = 0;
  int32_t placed = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    end += sizes[i];
    const int32_t edge = i + 1 == tracks.size() ? total : std::min<int32_t>(total, static_cast<int32_t>(end + 0.5));
    result[i] = std::max(0, edge - placed);
    placed += result[i];
  }
  return result;
}

namespace {

void Divide(const Node& frameset, int32_t x, int32_t y, int32_t width, int32_t height, size_t maxFrames, int nesting,
            std::vector<FrameCell>& cells) {
  const std::vector<int32_t> rows = FramesetTracks(frameset.Attribute("rows"), height);
  const std::vector<int32_t> cols = FramesetTracks(frameset.Attribute("cols"), width);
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
      Divide(*child, left, top, cols[col], rows[row], maxFrames, nesting + 1, cells);
    }
    left += cols[col];
    if (col + 1 == cols.size()) top += rows[row];
    ++cell;
  }
}

}  // namespace

std::vector<FrameCell> FramesetCells(const Node& frameset, int32_t x, int32_t y, int32_t width, int32_t height,
                                     size_t maxFrames) {
  std::vector<FrameCell> cells;
  Divide(frameset, x, y, width, height, maxFrames, 0, cells);
  return cells;
}

}  // namespace platform::browser
