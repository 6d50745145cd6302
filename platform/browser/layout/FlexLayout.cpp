#include "platform/browser/layout/FlexLayout.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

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

bool IsItem(const litehtml::element& child) {
  if (child.is_white_space() || child.is_comment()) return false;
  if (child.get_display() == litehtml::display_none) return false;
  return child.in_normal_flow();
}

bool Is(const char* value, const char* word) { return value && std::strcmp(value, word) == 0; }

// A length of `value` in pixels of `percentOf`; false for auto, content
// and anything else that is not one.
bool Definite(const litehtml::element& el, const char* value, int percentOf, double* pixels) {
  if (!value || Is(value, "auto") || Is(value, "content") || Is(value, "none")) return false;
  if (std::strchr(value, '(')) {
    LengthBasis basis;
    basis.percentOf = percentOf;
    basis.fontSize = el.get_font_size();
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

// The item's outer width laid out in `width` with no width of its own.
int ContentWidth(litehtml::element& el, int width) {
  litehtml::css_length saved = el.get_css_width();
  litehtml::css_length none;
  none.predef(0);
  el.set_css_width(none);
  const int outer = el.render(0, 0, width);
  el.set_css_width(saved);
  return outer;
}

struct Item {
  litehtml::element* el;
  FlexItemSize size;
  bool borderBox = false;  // its width holds its padding and borders
  double sidesWidth = 0;   // its padding and borders
  bool autoLeft = false, autoRight = false;
};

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

int LayOutFlexRow(litehtml::element& container, int width) {
  std::vector<Item> items;
  for (size_t i = 0, n = container.get_children_count(); i < n; ++i) {
    const litehtml::element::ptr child = container.get_child(static_cast<int>(i));
    if (!IsItem(*child)) continue;
    litehtml::element& el = *child;
    Item item{&el, {}};
    item.borderBox = Is(el.get_style_property("box-sizing", false, "content-box"), "border-box");
    item.sidesWidth = el.padding_left() + el.padding_right() + el.border_left() + el.border_right();
    item.autoLeft = Is(el.get_style_property("margin-left", false, nullptr), "auto");
    item.autoRight = Is(el.get_style_property("margin-right", false, nullptr), "auto");
    item.size.extras = item.sidesWidth + (item.autoLeft ? 0 : el.margin_left()) + (item.autoRight ? 0 : el.margin_right());
    item.size.grow = Number(el, "flex-grow", 0);
    item.size.shrink = Number(el, "flex-shrink", 1);
    const double boxAdjust = item.borderBox ? item.sidesWidth : 0;
    double pixels = 0;
    const char* basis = el.get_style_property("flex-basis", false, "auto");
    const char* ownWidth = el.get_style_property("width", false, "auto");
    double minContent = -1;
    if (Definite(el, basis, width, &pixels)) {
      item.size.base = std::max(0.0, pixels - boxAdjust);
    } else if (!Is(basis, "content") && Definite(el, ownWidth, width, &pixels)) {
      item.size.base = std::max(0.0, pixels - boxAdjust);
    } else {
      item.size.base = std::max(0.0, ContentWidth(el, width) - item.size.extras);
    }
    if (Definite(el, el.get_style_property("max-width", false, nullptr), width, &pixels)) {
      item.size.most = std::max(0.0, pixels - boxAdjust);
    }
    if (Definite(el, el.get_style_property("min-width", false, nullptr), width, &pixels)) {
      item.size.least = std::max(0.0, pixels - boxAdjust);
    } else {
      // The automatic minimum: no narrower than its content's narrowest,
      // nor than a width it sets; none where its overflow is clipped.
      const char* overflow = el.get_style_property("overflow", false, "visible");
      if (Is(overflow, "visible")) {
        minContent = std::max(0.0, ContentWidth(el, 0) - item.size.extras);
        if (Definite(el, ownWidth, width, &pixels)) minContent = std::min(minContent, std::max(0.0, pixels - boxAdjust));
        item.size.least = std::min(minContent, item.size.most);
      }
    }
    items.push_back(item);
  }
  if (items.empty()) return 0;

  const char* wrap = container.get_style_property("flex-wrap", false, "nowrap");
  const bool wraps = !Is(wrap, "nowrap");
  const bool reverse = Is(container.get_style_property("flex-direction", false, "row"), "row-reverse");
  const char* justify = container.get_style_property("justify-content", false, "flex-start");
  const char* alignItems = container.get_style_property("align-items", false, "stretch");

  int top = 0;
  for (size_t first = 0; first < items.size();) {
    // The items of this line: as many as fit, at least one.
    size_t end = first + 1;
    if (wraps) {
      double used = std::clamp(items[first].size.base, items[first].size.least,
                               std::max(items[first].size.least, items[first].size.most)) +
                    items[first].size.extras;
      while (end < items.size()) {
        const FlexItemSize& s = items[end].size;
        const double next = std::clamp(s.base, s.least, std::max(s.least, s.most)) + s.extras;
        if (used + next > width + 0.01) break;
        used += next;
        ++end;
      }
    } else {
      end = items.size();
    }
    std::vector<FlexItemSize> line;
    for (size_t i = first; i < end; ++i) line.push_back(items[i].size);
    ResolveFlexibleLengths(line, width);
    double free = width;
    int autoMargins = 0;
    for (size_t i = first; i < end; ++i) {
      free -= line[i - first].target + line[i - first].extras;
      autoMargins += items[i].autoLeft + items[i].autoRight;
    }
    const size_t count = end - first;
    double lead = 0, gap = 0, autoShare = 0;
    if (free > 0 && autoMargins > 0) {
      autoShare = free / autoMargins;
    } else if (Is(justify, "flex-end")) {
      lead = free;
    } else if (Is(justify, "center")) {
      lead = free / 2;
    } else if (Is(justify, "space-between") && free > 0 && count > 1) {
      gap = free / static_cast<double>(count - 1);
    } else if (Is(justify, "space-around") && free > 0) {
      gap = free / static_cast<double>(count);
      lead = gap / 2;
    } else if (Is(justify, "space-evenly") && free > 0) {
      gap = free / static_cast<double>(count + 1);
      lead = gap;
    }
    // Laid out at their widths, side by side, whole pixels kept in step.
    double x = lead;
    int lineHeight = 0;
    for (size_t i = first; i < end; ++i) {
      Item& item = items[i];
      const FlexItemSize& s = line[i - first];
      if (item.autoLeft) x += autoShare;
      const int left = static_cast<int>(std::lround(x));
      const int right = static_cast<int>(std::lround(x + s.target + s.extras));
      const int contentWidth = std::max(0, right - left - static_cast<int>(std::lround(s.extras)));
      litehtml::css_length forced;
      forced.set_value(static_cast<float>(contentWidth + (item.borderBox ? item.sidesWidth : 0)), litehtml::css_units_px);
      litehtml::css_length saved = item.el->get_css_width();
      item.el->set_css_width(forced);
      const int at = reverse ? width - right : left;
      item.el->render(at, top, right - left);
      item.el->set_css_width(saved);
      lineHeight = std::max(lineHeight, item.el->height());
      x += s.target + s.extras + gap;
      if (item.autoRight) x += autoShare;
    }
    // Across the line: each item where its align-self puts it.
    for (size_t i = first; i < end; ++i) {
      litehtml::element& el = *items[i].el;
      const char* align = el.get_style_property("align-self", false, "auto");
      if (Is(align, "auto")) align = alignItems;
      const int space = lineHeight - el.height();
      if (space <= 0) continue;
      litehtml::position& pos = el.get_position();
      if (Is(el.get_style_property("margin-top", false, nullptr), "auto")) {
        pos.y += Is(el.get_style_property("margin-bottom", false, nullptr), "auto") ? space / 2 : space;
      } else if (Is(align, "flex-end")) {
        pos.y += space;
      } else if (Is(align, "center")) {
        pos.y += space / 2;
      } else if (Is(align, "stretch") && el.get_css_height().is_predefined() &&
                 !Is(el.get_style_property("margin-bottom", false, nullptr), "auto")) {
        pos.height += space;
      }
    }
    top += lineHeight;
    first = end;
  }
  return top;
}

}  // namespace platform::browser
