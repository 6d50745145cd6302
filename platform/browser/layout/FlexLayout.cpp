#include "platform/browser/layout/FlexLayout.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "platform/browser/layout/LayoutElements.h"
#include "platform/browser/style/CssMath.h"

namespace platform::browser {

void ResolveFlexibleLengths(std::vector<FlexItemSize>& items, double width) {
  if (items.empty()) return;
  double hypothetical = 0;
  for (FlexItemSize& item : items) hypothetical += std::clamp(item.base, item.least, std::max(item.least, item.most)) + item.extras;
  const bool growing = hypothetical < width;
  std::vector<bool> frozen(items.size(), false);
  for (size_t i = 0; i < items.size(); ++i) {
    FlexItemSize& item = items[i];
    item.target = std::clamp(item.base, item.least, std::max(item.least, item.most));
    const double factor = growing ? item.grow : item.shrink;
    if (factor <= 0 || (growing && item.base > item.target) || (!growing && item.base < item.target)) frozen[i] = true;
  }
  // Each round gives out the space left among the items not yet frozen,
  // then freezes those that a min or max size held back.
  for (size_t round = 0; round <= items.size(); ++round) {
    double free = width, factors = 0;
    bool any = false;
    for (size_t i = 0; i < items.size(); ++i) {
      free -= (frozen[i] ? items[i].target : items[i].base) + items[i].extras;
      if (frozen[i]) continue;
      any = true;
      factors += growing ? items[i].grow : items[i].shrink;
    }
    if (!any) break;
    if (factors < 1 && std::abs(free * factors) < std::abs(free)) free *= factors;
    double scaledShrink = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      if (!frozen[i]) scaledShrink += items[i].shrink * items[i].base;
    }
    double violation = 0;
    std::vector<double> clampedBy(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
      if (frozen[i]) continue;
      FlexItemSize& item = items[i];
      double size = item.base;
      if (growing && factors > 0) {
        size += free * item.grow / factors;
      } else if (!growing && scaledShrink > 0) {
        size += free * item.shrink * item.base / scaledShrink;
      }
      const double clamped = std::clamp(size, item.least, std::max(item.least, item.most));
      clampedBy[i] = clamped - size;
      violation += clampedBy[i];
      item.target = clamped;
    }
    bool froze = false;
    for (size_t i = 0; i < items.size(); ++i) {
      if (frozen[i]) continue;
      if (violation == 0 || (violation > 0 && clampedBy[i] > 0) || (violation < 0 && clampedBy[i] < 0)) {
        frozen[i] = true;
        froze = true;
      }
    }
    if (!froze) break;
  }
}

namespace {

// Widest any measuring layout is given.
constexpr int kMeasureWidth = 1 << 20;

bool Is(const char* value, const char* word) { return value && std::strcmp(value, word) == 0; }

// A ::before or ::after box of no content makes no box at all: the library
// makes one wherever a rule matches it (`*:before { box-sizing: ... }`).
bool IsEmptyGenerated(const litehtml::element& el) {
  if (!Is(el.get_tagName(), "::before") && !Is(el.get_tagName(), "::after")) return false;
  const char* content = el.get_style_property("content", false, nullptr);
  return !content || Is(content, "none") || Is(content, "normal");
}

bool IsItem(const litehtml::element& child) {
  if (child.is_white_space() || child.is_comment() || IsEmptyGenerated(child)) return false;
  if (child.get_display() == litehtml::display_none) return false;
  return child.in_normal_flow();
}

// Whether `el` shows what overflows it on both axes: one axis that does
// not makes the other scroll too.
bool ShowsOverflow(const litehtml::element& el) {
  for (const char* name : {"overflow", "overflow-x", "overflow-y"}) {
    if (!Is(el.get_style_property(name, false, "visible"), "visible")) return false;
  }
  return true;
}

// A length of `value` in pixels of `percentOf`; false for auto, content
// and anything else that is not one.
bool Definite(litehtml::element& el, const char* value, int percentOf, double* pixels) {
  if (!value || Is(value, "auto") || Is(value, "content") || Is(value, "none")) return false;
  if (std::strchr(value, '(')) {
    LengthBasis basis = LengthBasisOf(el, 0, std::strstr(value, "ch") != nullptr);
    basis.percentOf = percentOf;
    return EvaluateMathLength(value, basis, pixels);
  }
  litehtml::css_length length;
  length.fromString(value, "auto", -1);
  if (length.is_predefined()) return false;
  *pixels = el.get_document()->cvt_units(length, el.get_font_size(), percentOf);
  return true;
}

double Number(const litehtml::element& el, const char* name, double def) {
  const char* value = el.get_style_property(name, false, nullptr);
  return value ? std::max(0.0, std::strtod(value, nullptr)) : def;
}

// The container's `align-items`, or the item's own `align-self`.
const char* AlignOf(const litehtml::element& el, const char* alignItems) {
  const char* align = el.get_style_property("align-self", false, "auto");
  return Is(align, "auto") ? alignItems : align;
}

// Lays `el` out at `x`, `y` in `max_width` with `pass` in place of the
// widths its style gives; its outer width. What the element had for its
// passes is put back after (a measure inside another keeps the outer's).
// Boxes the library makes itself (::before, ::after) take no pass.
int RenderWith(litehtml::element& el, int x, int y, int max_width, const WidthsForPass& pass) {
  auto* hints = dynamic_cast<RenderingHints*>(&el);
  if (!hints) return el.render(x, y, max_width);
  WidthsForPass before = std::exchange(hints->pass, pass);
  const int outer = el.render(x, y, max_width);
  hints->pass = std::move(before);
  return outer;
}

litehtml::css_length Pixels(double pixels) {
  litehtml::css_length length;
  length.set_value(static_cast<float>(pixels), litehtml::css_units_px);
  return length;
}

// The item's outer width laid out in `width` with no width of its own,
// and without its max-width where `noMaxWidth`.
int ContentWidth(litehtml::element& el, int width, bool noMaxWidth = false) {
  return RenderWith(el, 0, 0, width, WidthsForPass{AutoLength(), noMaxWidth});
}

// Percentage widths inside an item set aside while its content is
// measured: they take a share of the room the item is given, which is not
// known yet, so they count as auto, as browsers count them. A box of a
// fixed width keeps those inside it.
class PercentWidthsAsAuto {
 public:
  explicit PercentWidthsAsAuto(litehtml::element& item) { SetAside(item); }
  ~PercentWidthsAsAuto() {
    for (auto& [hints, pass] : saved_) hints->pass = std::move(pass);
  }
  PercentWidthsAsAuto(const PercentWidthsAsAuto&) = delete;
  PercentWidthsAsAuto& operator=(const PercentWidthsAsAuto&) = delete;

 private:
  void SetAside(litehtml::element& parent) {
    for (size_t i = 0, n = parent.get_children_count(); i < n; ++i) {
      litehtml::element& child = *parent.get_child(static_cast<int>(i));
      if (child.get_display() == litehtml::display_inline_text) continue;
      litehtml::css_length width = child.get_css_width();
      if (!width.is_predefined() && width.units() == litehtml::css_units_percentage) {
        if (auto* hints = dynamic_cast<RenderingHints*>(&child)) {
          saved_.emplace_back(hints, hints->pass);
          hints->pass.width = AutoLength();
        }
      } else if (!width.is_predefined()) {
        continue;
      }
      SetAside(child);
    }
  }
  std::vector<std::pair<RenderingHints*, WidthsForPass>> saved_;
};

// The item's outer width with its content on the longest lines it can
// have: the room of `width` where what it holds takes all the room given.
int MaxContentWidth(litehtml::element& el, int width) {
  int outer = 0;
  {
    PercentWidthsAsAuto percentages(el);
    // Its max-width holds back its main size, not the content measured.
    outer = ContentWidth(el, kMeasureWidth, true);
  }
  return outer < kMeasureWidth / 2 ? outer : ContentWidth(el, width);
}

// An item, measured along the main axis; "start" and "end" are the sides
// of an axis the items and lines run from and to.
struct Item {
  litehtml::element* el;
  FlexItemSize size;
  bool borderBox = false;  // its width holds its padding and borders
  double sidesWidth = 0;   // its padding and borders, across a row
  bool autoStart = false, autoEnd = false;            // its margins along the main axis are auto
  bool autoCrossStart = false, autoCrossEnd = false;  // and across it
  int crossOuter = 0;      // of a column's item: its outer width, as laid out
  double at = 0, along = 0;  // of a column's item: its top and height in its line
};

// A row's item: its width from its flex basis, its width or its content,
// laid out in the container's `width`.
Item RowItem(litehtml::element& el, int width) {
  Item item{&el, {}};
  item.borderBox = Is(el.get_style_property("box-sizing", false, "content-box"), "border-box");
  item.sidesWidth = el.padding_left() + el.padding_right() + el.border_left() + el.border_right();
  item.autoStart = Is(el.get_style_property("margin-left", false, nullptr), "auto");
  item.autoEnd = Is(el.get_style_property("margin-right", false, nullptr), "auto");
  item.autoCrossStart = Is(el.get_style_property("margin-top", false, nullptr), "auto");
  item.autoCrossEnd = Is(el.get_style_property("margin-bottom", false, nullptr), "auto");
  item.size.extras = item.sidesWidth + (item.autoStart ? 0 : el.margin_left()) + (item.autoEnd ? 0 : el.margin_right());
  item.size.grow = Number(el, "flex-grow", 0);
  item.size.shrink = Number(el, "flex-shrink", 1);
  const double boxAdjust = item.borderBox ? item.sidesWidth : 0;
  double pixels = 0;
  const char* basis = el.get_style_property("flex-basis", false, "auto");
  const char* ownWidth = el.get_style_property("width", false, "auto");
  if (Definite(el, basis, width, &pixels)) {
    item.size.base = std::max(0.0, pixels - boxAdjust);
  } else if (!Is(basis, "content") && Definite(el, ownWidth, width, &pixels)) {
    item.size.base = std::max(0.0, pixels - boxAdjust);
  } else {
    item.size.base = std::max(0.0, MaxContentWidth(el, width) - item.size.extras);
  }
  if (Definite(el, el.get_style_property("max-width", false, nullptr), width, &pixels)) {
    item.size.most = std::max(0.0, pixels - boxAdjust);
  }
  if (Definite(el, el.get_style_property("min-width", false, nullptr), width, &pixels)) {
    item.size.least = std::max(0.0, pixels - boxAdjust);
  } else if (ShowsOverflow(el)) {
    // The automatic minimum: no narrower than its content's narrowest,
    // nor than a width it sets; none where its overflow is clipped.
    double minContent = std::max(0.0, ContentWidth(el, 0) - item.size.extras);
    if (Definite(el, ownWidth, width, &pixels)) minContent = std::min(minContent, std::max(0.0, pixels - boxAdjust));
    item.size.least = std::min(minContent, item.size.most);
  }
  return item;
}

// A column's item, laid out at its width across (the container's `width`,
// stretched, or its content's), which gives its height: the base of its
// size along. Percentages along are of `definiteHeight` where it is one.
Item ColumnItem(litehtml::element& el, int width, int definiteHeight, const char* alignItems, bool wraps) {
  Item item{&el, {}};
  item.autoCrossStart = Is(el.get_style_property("margin-left", false, nullptr), "auto");
  item.autoCrossEnd = Is(el.get_style_property("margin-right", false, nullptr), "auto");
  item.autoStart = Is(el.get_style_property("margin-top", false, nullptr), "auto");
  item.autoEnd = Is(el.get_style_property("margin-bottom", false, nullptr), "auto");
  const bool borderBox = Is(el.get_style_property("box-sizing", false, "content-box"), "border-box");
  const bool stretched = Is(AlignOf(el, alignItems), "stretch") && !item.autoCrossStart && !item.autoCrossEnd &&
                         el.get_css_width().is_predefined() && !wraps;
  int outer;
  if (stretched) {
    item.borderBox = borderBox;
    const int sides = el.padding_left() + el.padding_right() + el.border_left() + el.border_right();
    const int content = std::max(0, width - el.margin_left() - el.margin_right() - sides);
    outer = RenderWith(el, 0, 0, width, WidthsForPass{Pixels(content + (borderBox ? sides : 0))});
  } else {
    outer = std::min(width, el.render(0, 0, width));
  }
  item.crossOuter = std::max(outer, el.width());
  const double sides = el.padding_top() + el.padding_bottom() + el.border_top() + el.border_bottom();
  const double boxAdjust = borderBox ? sides : 0;
  item.size.extras = sides + el.margin_top() + el.margin_bottom();
  item.size.grow = Number(el, "flex-grow", 0);
  item.size.shrink = Number(el, "flex-shrink", 1);
  const double content = el.get_position().height;
  const int percentOf = std::max(0, definiteHeight);
  double pixels = 0;
  const char* basis = el.get_style_property("flex-basis", false, "auto");
  if (Definite(el, basis, percentOf, &pixels) && (definiteHeight >= 0 || !std::strchr(basis, '%'))) {
    item.size.base = std::max(0.0, pixels - boxAdjust);
  } else {
    item.size.base = content;  // its height property, where it has one, gave this
  }
  if (Definite(el, el.get_style_property("max-height", false, nullptr), percentOf, &pixels)) {
    item.size.most = std::max(0.0, pixels - boxAdjust);
  }
  if (Definite(el, el.get_style_property("min-height", false, nullptr), percentOf, &pixels)) {
    item.size.least = std::max(0.0, pixels - boxAdjust);
  } else if (ShowsOverflow(el)) {
    item.size.least = std::min(content, item.size.most);  // no shorter than its content
  }
  return item;
}

}  // namespace

bool HasOnlyFlexItems(const litehtml::element& container) {
  for (size_t i = 0, n = container.get_children_count(); i < n; ++i) {
    const litehtml::element::ptr child = container.get_child(static_cast<int>(i));
    if (child->get_display() == litehtml::display_inline_text && !child->is_white_space()) return false;
    // Items the layout budget made inline are left to the library.
    if (IsItem(*child) && child->get_display() != litehtml::display_inline_block &&
        child->get_display() != litehtml::display_inline_table) {
      return false;
    }
  }
  return true;
}

namespace {

// Where `how` (justify-content or align-content) puts `count` things in
// `free` pixels: before the first and between each two.
void Distribute(const char* how, double free, size_t count, double* lead, double* gap) {
  *lead = *gap = 0;
  if (Is(how, "flex-end")) {
    *lead = free;
  } else if (Is(how, "center")) {
    *lead = free / 2;
  } else if (free <= 0 || count == 0) {
    if (free < 0 && (Is(how, "space-around") || Is(how, "space-evenly"))) *lead = free / 2;
  } else if (Is(how, "space-between")) {
    if (count > 1) *gap = free / static_cast<double>(count - 1);
  } else if (Is(how, "space-around")) {
    *gap = free / static_cast<double>(count);
    *lead = *gap / 2;
  } else if (Is(how, "space-evenly")) {
    *gap = free / static_cast<double>(count + 1);
    *lead = *gap;
  }
}

// Where the free space of a line of `count` items goes: to its auto
// margins when it has any and room is left, else as justify-content says.
void SpreadOnMainAxis(const char* justify, double free, int autoMargins, size_t count, double* lead,
                      double* gap, double* autoShare) {
  *lead = *gap = *autoShare = 0;
  if (free > 0 && autoMargins > 0) {
    *autoShare = free / autoMargins;
  } else {
    Distribute(justify, free, count, lead, gap);
  }
}

// The items of the next line from `first`: as many as fit in `room`, at
// least one; all when the container does not wrap.
size_t LineEnd(const std::vector<FlexItemSize>& sizes, size_t first, bool wraps, double room, double gap) {
  if (!wraps) return sizes.size();
  auto hypothetical = [](const FlexItemSize& s) { return std::clamp(s.base, s.least, std::max(s.least, s.most)) + s.extras; };
  double used = hypothetical(sizes[first]);
  size_t end = first + 1;
  for (; end < sizes.size(); ++end) {
    const double next = gap + hypothetical(sizes[end]);
    if (used + next > room + 0.01) break;
    used += next;
  }
  return end;
}

// The distance from an item's top margin edge to its first line's
// baseline; its bottom border edge where it holds no text.
int FirstBaseline(litehtml::element& item) {
  const litehtml::position top = item.get_placement();
  std::vector<litehtml::element*> stack{&item};
  while (!stack.empty()) {
    litehtml::element* el = stack.back();
    stack.pop_back();
    if (el->get_display() == litehtml::display_inline_text && !el->is_white_space() && !el->skip()) {
      litehtml::font_metrics fm;
      el->get_font(&fm);
      return el->get_placement().y + fm.ascent - top.y + item.content_margins_top();
    }
    for (size_t i = el->get_children_count(); i-- > 0;) {
      litehtml::element::ptr child = el->get_child(static_cast<int>(i));
      if (child->get_display() != litehtml::display_none && child->in_normal_flow()) stack.push_back(child.get());
    }
  }
  return item.height() - item.margin_bottom();
}

// The container's gap between items along its main axis (`columns` for a
// row) or between its lines; percentages of `percentOf`.
double GapOf(litehtml::element& container, bool columns, int percentOf) {
  const char* value = container.get_style_property(columns ? "column-gap" : "row-gap", false, nullptr);
  std::string own;
  if (!value) {
    const char* both = container.get_style_property("gap", false, nullptr);
    if (!both) return 0;
    own = both;
    const size_t space = own.find(' ');
    if (space != std::string::npos) own = columns ? own.substr(own.find_first_not_of(' ', space)) : own.substr(0, space);
    value = own.c_str();
  }
  double pixels = 0;
  return Definite(container, value, percentOf, &pixels) ? std::max(0.0, pixels) : 0;
}

struct Line {
  size_t first, end;
  double cross = 0;    // its size across the main axis
  double baseline = 0; // of its baseline-aligned items, from its top
};

// Places each line's items across it: the lines stand one after another
// from `start`, spread by align-content where the container has a definite
// size across; wrap-reverse stacks them from the far side.
double PlaceLines(litehtml::element& container, std::vector<Line>& lines, double definiteCross, bool wraps,
                  bool reverseLines, double lineGap, const std::function<void(const Line&, double at)>& place) {
  double used = lineGap * static_cast<double>(lines.size() - 1);
  for (const Line& line : lines) used += line.cross;
  double lead = 0, gap = 0;
  if (wraps && definiteCross >= 0) {
    const char* how = container.get_style_property("align-content", false, "stretch");
    const double free = definiteCross - used;
    if (Is(how, "stretch")) {
      if (free > 0) {
        for (Line& line : lines) line.cross += free / static_cast<double>(lines.size());
      }
    } else {
      Distribute(how, free, lines.size(), &lead, &gap);
    }
  } else if (!wraps && definiteCross >= 0 && lines.size() == 1) {
    lines[0].cross = definiteCross;  // a single line fills its container
  }
  const double total = definiteCross >= 0 ? definiteCross : used;
  double at = lead;
  for (const Line& line : lines) {
    place(line, reverseLines ? total - at - line.cross : at);
    at += line.cross + gap + lineGap;
  }
  return used;
}

}  // namespace

namespace {

// Where an item stands across a line `space` pixels wider than it (its
// margins included): its offset from the line's start, or `stretch` where
// it is stretched to fill the line (and its size across is not set). Auto
// margins across take the space first; wrap-reverse swaps the line's ends.
struct CrossPlace {
  double offset = 0;
  bool stretch = false;
};
CrossPlace CrossPlaceOf(const char* align, double space, const Item& item, bool wrapReverse) {
  if (space <= 0) return {};
  if (wrapReverse && (Is(align, "flex-start") || Is(align, "flex-end"))) align = Is(align, "flex-start") ? "flex-end" : "flex-start";
  if (item.autoCrossStart) return {item.autoCrossEnd ? space / 2 : space};
  if (item.autoCrossEnd) return {};
  if (Is(align, "flex-end")) return {space};
  if (Is(align, "center")) return {space / 2};
  if (Is(align, "stretch")) return {wrapReverse ? space : 0, true};
  return {};
}

// A row lays each item out as soon as its line gives it its width: its
// margin box from `at` (of the row's `width`, from its far side where the
// row runs in reverse), its top at the line's; its height and baseline
// grow the line's.
void LayOutInRow(Item& item, const FlexItemSize& s, double at, int width, bool reverse, const char* alignItems,
                 Line& line, double* below) {
  const int left = static_cast<int>(std::lround(at));
  const int right = static_cast<int>(std::lround(at + s.target + s.extras));
  const int contentWidth = std::max(0, right - left - static_cast<int>(std::lround(s.extras)));
  const double used = contentWidth + (item.borderBox ? item.sidesWidth : 0);
  // Its percentages (a max-width of 25%) are of the row's width, not of its own.
  litehtml::element& el = *item.el;
  RenderWith(el, reverse ? width - right : left, 0, width, WidthsForPass{Pixels(used)});
  if (Is(AlignOf(el, alignItems), "baseline")) {
    const int baseline = FirstBaseline(el);
    line.baseline = std::max(line.baseline, static_cast<double>(baseline));
    *below = std::max(*below, static_cast<double>(el.height() - baseline));
  } else {
    line.cross = std::max(line.cross, static_cast<double>(el.height()));
  }
}

// Across a row's line from `at`: each item moved down to where its
// align-self puts it, or stretched to the line's height.
void PlaceRowLine(std::vector<Item>& items, const Line& line, double at, const char* alignItems, bool wrapReverse) {
  const int top = static_cast<int>(std::lround(at));
  const int lineHeight = static_cast<int>(std::lround(at + line.cross)) - top;
  for (size_t i = line.first; i < line.end; ++i) {
    litehtml::element& el = *items[i].el;
    const char* align = AlignOf(el, alignItems);
    litehtml::position& pos = el.get_position();
    pos.y += top;
    if (Is(align, "baseline")) {
      pos.y += static_cast<int>(std::lround(line.baseline)) - FirstBaseline(el);
      continue;
    }
    const int space = lineHeight - el.height();
    const CrossPlace place = CrossPlaceOf(align, space, items[i], wrapReverse);
    if (place.stretch && el.get_css_height().is_predefined()) {
      pos.height += space;
    } else {
      pos.y += static_cast<int>(place.offset);
    }
  }
}

// Across a column's line from `at`, `lineWidth` wide: each item, laid out
// at its width, where its align-self puts it, at its top and height along.
void PlaceColumnLine(std::vector<Item>& items, const Line& line, double at, double lineWidth, const char* alignItems,
                     bool wrapReverse) {
  for (size_t i = line.first; i < line.end; ++i) {
    const Item& item = items[i];
    litehtml::element& el = *item.el;
    const CrossPlace place = CrossPlaceOf(AlignOf(el, alignItems), lineWidth - item.crossOuter, item, wrapReverse);
    litehtml::position& pos = el.get_position();
    const int top = static_cast<int>(std::lround(item.at));
    pos.x += static_cast<int>(std::lround(at + place.offset));
    pos.y = top + el.content_margins_top();  // it was laid out at the top
    pos.height = static_cast<int>(std::lround(item.at + item.along)) - top;
  }
}

}  // namespace

namespace {

// What a flex container asks of its items' layout, read once.
struct Flow {
  bool column = false;
  bool wraps = false, wrapReverse = false;
  bool reverse = false;  // its items run from the end of the main axis
  const char* justify = nullptr;
  const char* alignItems = nullptr;
  int width = 0;       // of its content box
  double itemGap = 0;  // between items along the main axis
};

Flow FlowOf(litehtml::element& container, FlexAxis main, int width, int definiteHeight) {
  Flow flow;
  flow.column = main == FlexAxis::Column;
  const char* wrap = container.get_style_property("flex-wrap", false, "nowrap");
  // A column wraps only where its height is known.
  flow.wraps = !Is(wrap, "nowrap") && (!flow.column || definiteHeight >= 0);
  flow.wrapReverse = Is(wrap, "wrap-reverse");
  flow.reverse = Is(container.get_style_property("flex-direction", false, flow.column ? "column" : "row"),
                    flow.column ? "column-reverse" : "row-reverse");
  flow.justify = container.get_style_property("justify-content", false, "flex-start");
  flow.alignItems = container.get_style_property("align-items", false, "stretch");
  flow.width = width;
  return flow;
}

// Lays out the line of `items` from `first` to `end` along `room`: their
// sizes resolved, the free space spread, a row's items laid out at their
// widths (at the line's top for now), a column's given their tops and
// heights, whole pixels kept in step. The line, with its size across.
Line LayOutLine(const Flow& flow, std::vector<Item>& items, const std::vector<FlexItemSize>& sizes, size_t first,
                size_t end, double room, bool roomFromItems) {
  std::vector<FlexItemSize> line(sizes.begin() + static_cast<long>(first), sizes.begin() + static_cast<long>(end));
  const double gaps = flow.itemGap * static_cast<double>(end - first - 1);
  if (roomFromItems) {
    room = gaps;
    for (const FlexItemSize& s : line) room += std::clamp(s.base, s.least, std::max(s.least, s.most)) + s.extras;
  }
  ResolveFlexibleLengths(line, room - gaps);
  double free = room - gaps;
  int autoMargins = 0;
  for (size_t i = first; i < end; ++i) {
    free -= line[i - first].target + line[i - first].extras;
    autoMargins += items[i].autoStart + items[i].autoEnd;
  }
  double lead = 0, gap = 0, autoShare = 0;
  SpreadOnMainAxis(flow.justify, free, autoMargins, end - first, &lead, &gap, &autoShare);
  Line placed{first, end};
  double at = lead;
  double below = 0;  // of a row's baseline-aligned items, below the baseline
  for (size_t i = first; i < end; ++i) {
    Item& item = items[i];
    const FlexItemSize& s = line[i - first];
    if (item.autoStart) at += autoShare;
    if (flow.column) {
      item.at = flow.reverse ? room - at - s.target - s.extras : at;
      item.along = s.target;
      placed.cross = std::max(placed.cross, static_cast<double>(item.crossOuter));
    } else {
      LayOutInRow(item, s, at, flow.width, flow.reverse, flow.alignItems, placed, &below);
    }
    at += s.target + s.extras + gap + flow.itemGap;
    if (item.autoEnd) at += autoShare;
  }
  placed.cross = std::max(placed.cross, placed.baseline + below);
  return placed;
}

}  // namespace

int LayOutFlex(litehtml::element& container, FlexAxis main, int width, int definiteHeight) {
  Flow flow = FlowOf(container, main, width, definiteHeight);
  std::vector<Item> items;
  std::vector<FlexItemSize> sizes;
  for (size_t i = 0, n = container.get_children_count(); i < n; ++i) {
    const litehtml::element::ptr child = container.get_child(static_cast<int>(i));
    if (!IsItem(*child)) continue;
    items.push_back(flow.column ? ColumnItem(*child, width, definiteHeight, flow.alignItems, flow.wraps)
                                : RowItem(*child, width));
    sizes.push_back(items.back().size);
  }
  if (items.empty()) return 0;

  // The room along: a row's width; a column's height, or what its items
  // ask for where it has none.
  flow.itemGap = flow.column ? GapOf(container, false, std::max(0, definiteHeight)) : GapOf(container, true, width);
  const bool roomFromItems = flow.column && definiteHeight < 0;
  double mainSize = flow.column ? definiteHeight : width;
  if (roomFromItems) {
    mainSize = 0;
    for (const FlexItemSize& s : sizes) mainSize += std::clamp(s.base, s.least, std::max(s.least, s.most)) + s.extras;
    mainSize += flow.itemGap * static_cast<double>(items.size() - 1);
  }
  std::vector<Line> lines;
  for (size_t first = 0; first < items.size();) {
    const size_t end = LineEnd(sizes, first, flow.wraps, mainSize, flow.itemGap);
    lines.push_back(LayOutLine(flow, items, sizes, first, end, mainSize, roomFromItems));
    first = end;
  }
  // Across: the lines one after another (a row's from its bottom where
  // they wrap in reverse), each item where its align-self puts it.
  const double definiteCross = flow.column ? (flow.wraps ? width : -1) : definiteHeight;
  const double lineGap = flow.column ? GapOf(container, true, width) : GapOf(container, false, 0);
  const double used = PlaceLines(container, lines, definiteCross, flow.wraps, flow.wrapReverse, lineGap,
                                 [&](const Line& line, double at) {
    if (flow.column) {
      PlaceColumnLine(items, line, at, flow.wraps ? line.cross : width, flow.alignItems, flow.wrapReverse);
    } else {
      PlaceRowLine(items, line, at, flow.alignItems, flow.wrapReverse);
    }
  });
  return static_cast<int>(std::lround(flow.column ? mainSize : used));
}

}  // namespace platform::browser
