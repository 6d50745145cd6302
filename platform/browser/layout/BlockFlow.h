// The layout of a block's flow and of a picture's box. The library's own
// routines for them read the element's style fields themselves; these read
// the lengths the element answers for the layout at hand (a flex line's
// width for one pass, a min-width that wins, calc() worked out in the
// containing block), so a layout never writes an element's style to steer
// them.
#pragma once

#include <litehtml/litehtml.h>
#include <litehtml/box.h>
#include <litehtml/el_image.h>

#include <algorithm>
#include <string>

namespace platform::browser {

// `Box` is an element of the library's kinds that answers, besides
// get_css_width() and get_css_height(), UsedMinWidth(), UsedMaxWidth(),
// UsedMinHeight(), UsedMaxHeight() and UsedTextIndent(lineWidth), and
// names this its friend.
template <class Box>
struct BlockFlow {
  // The box and what flows inside it laid out at `x`, `y` in `max_width`;
  // its width with margins, borders and padding, which a box sized to its
  // content is laid out again at.
  static int LayOut(Box& box, int x, int y, int max_width, bool second_pass);
  // A picture's box: its natural size, scaled to the lengths it is given.
  static int LayOutPicture(Box& box, int x, int y, int max_width);
  // `el` placed in the box's flow, on its last line where `ws` lets that
  // line hold it, floated or out of the flow; how wide the box must be
  // for it.
  static int Place(Box& box, const litehtml::element::ptr& el, int max_width, litehtml::white_space ws);
  // A line (or a block's place) opened below what the box holds, clear of
  // the floats `el` must clear and wide enough for it; its top.
  static int OpenLine(Box& box, const litehtml::element::ptr& el, int max_width, litehtml::line_context& line);

 private:
  // The frames that stay on the stack while what a box holds is laid out
  // (LayOut, PlaceChildren, PlaceInFlow) keep few locals: a page's boxes
  // nest hundreds deep. The work around them is done in these.
  struct Room {
    int width = 0;          // what its content is laid out in
    int widest = 0;         // the width it asks so far
    bool widthGiven = false;  // its width is set, not its content's
    bool collapsesSpace = false;  // runs of white space in it count once
  };
  [[gnu::noinline]] static Room Begin(Box& box, int x, int y, int max_width, bool second_pass);
  [[gnu::noinline]] static int Settle(Box& box, int x, int y, int containing, const Room& room);
  [[gnu::noinline]] static int Finish(Box& box, int x, int y, int containing, const Room& room, bool second_pass);
  static void PlaceChildren(Box& box, Room& room, bool second_pass);
  [[gnu::noinline]] static bool PassedOver(const Room& room, litehtml::element& child, bool second_pass,
                                           bool& afterSpace);
  [[gnu::noinline]] static void PlaceContent(Box& box, int x, int y);
  enum class Placing { None, Inline, OutOfFlow, Float, InFlow };
  [[gnu::noinline]] static Placing PlacingOf(const litehtml::element& el);
  [[gnu::noinline]] static int PlaceInline(Box& box, const litehtml::element::ptr& el, int max_width);
  [[gnu::noinline]] static int PlaceOutOfFlow(Box& box, const litehtml::element::ptr& el, int max_width);
  [[gnu::noinline]] static int PlaceFloat(Box& box, const litehtml::element::ptr& el, int max_width,
                                          litehtml::element_float side);
  static int PlaceInFlow(Box& box, const litehtml::element::ptr& el, int max_width, litehtml::white_space ws);
  [[gnu::noinline]] static int SizeBeforePlacing(Box& box, const litehtml::element::ptr& el,
                                                 const litehtml::line_context& line);
  [[gnu::noinline]] static void JoinLine(Box& box, const litehtml::element::ptr& el, int max_width,
                                         litehtml::white_space ws, litehtml::line_context& line);
  [[gnu::noinline]] static int Placed(Box& box, const litehtml::element::ptr& el, int max_width,
                                      const litehtml::line_context& line, int answer);

  // `line` at `top`, between the floats there in the box's `max_width`.
  static void LineAt(Box& box, litehtml::line_context& line, int top, int max_width) {
    line.top = top;
    line.left = 0;
    line.right = max_width;
    line.fix_top();
    box.get_line_left_right(line.top, max_width, line.left, line.right);
  }
};

template <class Box>
int BlockFlow<Box>::LayOut(Box& box, int x, int y, int max_width, bool second_pass) {
  Room room = Begin(box, x, y, max_width, second_pass);
  PlaceChildren(box, room, second_pass);
  return Finish(box, x, y, max_width, room, second_pass);
}

template <class Box>
int BlockFlow<Box>::Finish(Box& box, int x, int y, int containing, const Room& room, bool second_pass) {
  const int widest = Settle(box, x, y, containing, room);
  // A box sized to its content is laid out again at the width it found.
  if (widest < room.width && !second_pass && box.have_parent()) {
    const bool outOfFlow = box.m_el_position == litehtml::element_position_absolute ||
                           box.m_el_position == litehtml::element_position_fixed;
    if (box.m_display == litehtml::display_inline_block ||
        (box.get_css_width().is_predefined() &&
         (box.m_float != litehtml::float_none || box.m_display == litehtml::display_table || outOfFlow))) {
      box.render(x, y, widest, true);
      box.m_pos.width = widest - (box.content_margins_left() + box.content_margins_right());
    }
  }
  if (box.is_floats_holder() && !second_pass) {
    for (const litehtml::floated_box& placed : box.m_floats_left) {
      placed.el->apply_relative_shift(placed.el->parent()->calc_width(box.m_pos.width));
    }
  }
  return widest;
}

template <class Box>
void BlockFlow<Box>::PlaceContent(Box& box, int x, int y) {
  box.m_pos.move_to(x, y);
  box.m_pos.x += box.content_margins_left();
  box.m_pos.y += box.content_margins_top();
}

template <class Box>
typename BlockFlow<Box>::Room BlockFlow<Box>::Begin(Box& box, int x, int y, int max_width, bool second_pass) {
  const int containing = max_width;
  box.calc_outlines(containing);
  box.m_pos.clear();
  PlaceContent(box, x, y);

  const litehtml::document::ptr doc = box.get_document();
  const bool borderBox = box.m_box_sizing == litehtml::box_sizing_border_box;
  const int frameWidth = box.m_padding.left + box.m_padding.right + box.m_borders.left + box.m_borders.right;
  Room room;
  if (box.m_display != litehtml::display_table_cell && !box.get_css_width().is_predefined()) {
    room.widest = max_width = box.calc_width(containing) - (borderBox ? frameWidth : 0);
    room.widthGiven = true;
  } else if (max_width) {
    max_width -= box.content_margins_left() + box.content_margins_right();
  }
  // A second pass is at a width the first found, within the max-width.
  if (litehtml::css_length most = box.UsedMaxWidth(); !most.is_predefined() && !second_pass) {
    max_width = std::min(max_width, doc->cvt_units(most, box.m_font_size, containing) - (borderBox ? frameWidth : 0));
  }
  room.width = max_width;
  const litehtml::white_space ws = box.get_white_space();
  room.collapsesSpace = ws == litehtml::white_space_normal || ws == litehtml::white_space_nowrap ||
                        ws == litehtml::white_space_pre_line;

  box.m_floats_left.clear();
  box.m_floats_right.clear();
  box.m_boxes.clear();
  box.m_cache_line_left.invalidate();
  box.m_cache_line_right.invalidate();
  int height = 0;
  box.m_pos.height = box.get_predefined_height(height) ? height : 0;
  return room;
}

template <class Box>
void BlockFlow<Box>::PlaceChildren(Box& box, Room& room, bool second_pass) {
  bool afterSpace = false;
  for (size_t i = 0; i < box.m_children.size(); ++i) {
    if (PassedOver(room, *box.m_children[i], second_pass, afterSpace)) continue;
    const int wide = box.place_element(box.m_children[i], room.width);
    if (wide > room.widest) room.widest = wide;
  }
}

// Whether `child` takes no place in this pass: out of the flow in a second
// pass, or white space after white space where white space collapses.
template <class Box>
bool BlockFlow<Box>::PassedOver(const Room& room, litehtml::element& child, bool second_pass, bool& afterSpace) {
  if (second_pass) {
    const litehtml::element_position position = child.get_element_position();
    if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed) return true;
  }
  if (!room.collapsesSpace) return false;
  const bool space = child.is_white_space();
  if (space && afterSpace) {
    child.skip(true);
    return true;
  }
  afterSpace = space;
  return false;
}

// The box's size once what it holds is placed; the width it asks, with its
// margins, borders and padding.
template <class Box>
int BlockFlow<Box>::Settle(Box& box, int x, int y, int containing, const Room& room) {
  box.finish_last_box(true);
  int widest = room.widest;
  box.m_pos.width = !room.widthGiven && box.is_inline_box() ? widest : room.width;
  box.calc_auto_margins(containing);
  if (!box.m_boxes.empty()) {
    if (box.collapse_top_margin()) {
      const int was = box.m_margins.top;
      box.m_margins.top = std::max(box.m_boxes.front()->top_margin(), was);
      if (box.m_margins.top != was) box.update_floats(box.m_margins.top - was, box.shared_from_this());
    }
    const litehtml::box& last = *box.m_boxes.back();
    if (box.collapse_bottom_margin()) {
      box.m_margins.bottom = std::max(last.bottom_margin(), box.m_margins.bottom);
      box.m_pos.height = last.bottom() - last.bottom_margin();
    } else {
      box.m_pos.height = last.bottom();
    }
  }
  if (box.is_floats_holder()) box.m_pos.height = std::max(box.m_pos.height, box.get_floats_height());

  PlaceContent(box, x, y);
  int height = 0;
  if (box.get_predefined_height(height)) box.m_pos.height = height;
  // min-height: a percentage counts only of a parent's height that is set.
  const bool borderBox = box.m_box_sizing == litehtml::box_sizing_border_box;
  const litehtml::css_length least = box.UsedMinHeight();
  int minHeight = 0;
  if (!least.is_predefined() && least.units() == litehtml::css_units_percentage) {
    const litehtml::element::ptr parent = box.parent();
    if (parent && parent->get_predefined_height(height)) minHeight = least.calc_percent(height);
  } else {
    minHeight = static_cast<int>(least.val());
  }
  if (minHeight != 0 && borderBox) {
    minHeight = std::max(minHeight - (box.m_padding.top + box.m_padding.bottom + box.m_borders.top + box.m_borders.bottom), 0);
  }
  if (box.m_display == litehtml::display_list_item) {
    // A list item is at least as tall as its marker's picture.
    if (const char* image = box.get_style_property("list-style-image", true, nullptr)) {
      std::string url;
      litehtml::css::parse_css_url(image, url);
      litehtml::size size;
      box.get_document()->container()->get_image_size(
          url.c_str(), box.get_style_property("list-style-image-baseurl", true, nullptr), size);
      minHeight = std::max(minHeight, size.height);
    }
  }
  box.m_pos.height = std::max(box.m_pos.height, minHeight);

  int minWidth = box.UsedMinWidth().calc_percent(containing);
  if (minWidth != 0 && borderBox) {
    minWidth = std::max(minWidth - (box.m_padding.left + box.m_padding.right + box.m_borders.left + box.m_borders.right), 0);
  }
  if (minWidth != 0) {
    box.m_pos.width = std::max(box.m_pos.width, minWidth);
    widest = std::max(widest, minWidth);
  }
  return widest + box.content_margins_left() + box.content_margins_right();
}

template <class Box>
int BlockFlow<Box>::LayOutPicture(Box& box, int x, int y, int max_width) {
  const int containing = max_width;
  box.calc_outlines(containing);
  box.m_pos.move_to(x, y);
  const litehtml::document::ptr doc = box.get_document();
  litehtml::size natural;
  doc->container()->get_image_size(box.get_attr("src", ""), nullptr, natural);
  litehtml::position& pos = box.m_pos;
  pos.width = natural.width;
  pos.height = natural.height;

  const litehtml::css_length width = box.get_css_width();
  const litehtml::css_length height = box.get_css_height();
  litehtml::css_length mostWide = box.UsedMaxWidth();
  litehtml::css_length mostTall = box.UsedMaxHeight();
  const auto clampWidth = [&] {
    if (!mostWide.is_predefined()) pos.width = std::min(pos.width, doc->cvt_units(mostWide, box.m_font_size, containing));
  };
  // A percentage max-height of a parent without a set height holds nothing.
  const auto clampHeight = [&] {
    if (mostTall.is_predefined()) return;
    int of = 0;
    const litehtml::element::ptr parent = box.parent();
    if (mostTall.units() == litehtml::css_units_percentage && parent && !parent->get_predefined_height(of)) return;
    pos.height = std::min(pos.height, doc->cvt_units(mostTall, box.m_font_size, of));
  };
  const auto heightByRatio = [&] {
    pos.height = natural.width
                     ? static_cast<int>(static_cast<float>(pos.width) * static_cast<float>(natural.height) /
                                        static_cast<float>(natural.width))
                     : natural.height;
  };
  const auto widthByRatio = [&] {
    pos.width = natural.height ? static_cast<int>(static_cast<float>(pos.height) * static_cast<float>(natural.width) /
                                                  static_cast<float>(natural.height))
                               : natural.width;
  };
  const auto ownHeight = [&] {
    if (!box.get_predefined_height(pos.height)) pos.height = static_cast<int>(height.val());
  };
  if (height.is_predefined() && width.is_predefined()) {
    if (!mostWide.is_predefined()) {
      clampWidth();
      heightByRatio();
    }
    if (!mostTall.is_predefined()) {
      clampHeight();
      widthByRatio();
    }
  } else if (width.is_predefined()) {
    ownHeight();
    clampHeight();
    widthByRatio();
  } else if (height.is_predefined()) {
    pos.width = static_cast<int>(width.calc_percent(containing));
    clampWidth();
    heightByRatio();
  } else {
    pos.width = static_cast<int>(width.calc_percent(containing));
    pos.height = 0;
    ownHeight();
    clampHeight();
    clampWidth();
  }
  box.calc_auto_margins(containing);
  pos.x += box.content_margins_left();
  pos.y += box.content_margins_top();
  return pos.width + box.content_margins_left() + box.content_margins_right();
}

template <class Box>
int BlockFlow<Box>::Place(Box& box, const litehtml::element::ptr& el, int max_width, litehtml::white_space ws) {
  switch (PlacingOf(*el)) {
    case Placing::None:
      return 0;
    case Placing::Inline:
      return PlaceInline(box, el, max_width);
    case Placing::OutOfFlow:
      return PlaceOutOfFlow(box, el, max_width);
    case Placing::Float:
      return PlaceFloat(box, el, max_width, el->get_float());
    case Placing::InFlow:
      break;
  }
  return PlaceInFlow(box, el, max_width, ws);
}

template <class Box>
typename BlockFlow<Box>::Placing BlockFlow<Box>::PlacingOf(const litehtml::element& el) {
  const litehtml::style_display display = el.get_display();
  if (display == litehtml::display_none) return Placing::None;
  if (display == litehtml::display_inline) return Placing::Inline;
  const litehtml::element_position position = el.get_element_position();
  if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed) {
    return Placing::OutOfFlow;
  }
  const litehtml::element_float side = el.get_float();
  return side == litehtml::float_left || side == litehtml::float_right ? Placing::Float : Placing::InFlow;
}

// What an inline holds, placed in the box's lines.
template <class Box>
int BlockFlow<Box>::PlaceInline(Box& box, const litehtml::element::ptr& el, int max_width) {
  return el->render_inline(box.shared_from_this(), max_width);
}

// Where it would stand in the flow: below the last line's text, or the last block.
template <class Box>
int BlockFlow<Box>::PlaceOutOfFlow(Box& box, const litehtml::element::ptr& el, int max_width) {
  int top = 0;
  if (!box.m_boxes.empty()) {
    litehtml::box& last = *box.m_boxes.back();
    top = last.get_type() == litehtml::box_line ? last.top() + (last.is_empty() ? 0 : box.line_height())
                                                : last.bottom();
  }
  el->render(0, top, max_width);
  litehtml::position& placed = el->get_position();
  placed.x += el->content_margins_left();
  placed.y += el->content_margins_top();
  return 0;
}

template <class Box>
int BlockFlow<Box>::PlaceFloat(Box& box, const litehtml::element::ptr& el, int max_width,
                               litehtml::element_float side) {
  const litehtml::box::vector& boxes = box.m_boxes;
  litehtml::position& placed = el->get_position();
  int top = 0;
  if (!boxes.empty()) top = boxes.back()->get_type() == litehtml::box_line ? boxes.back()->top() : boxes.back()->bottom();
  top = box.get_cleared_top(el, top);
  int left = 0, right = max_width;
  box.get_line_left_right(top, max_width, left, right);
  if (side == litehtml::float_left) {
    el->render(left, top, right);
    if (el->right() > right) {
      const int below = box.find_next_line_top(el->top(), el->width(), max_width);
      placed.x = box.get_line_left(below) + el->content_margins_left();
      placed.y = below + el->content_margins_top();
    }
    box.add_float(el, 0, 0);
    const int answer = box.fix_line_width(max_width, litehtml::float_left);
    return answer ? answer : el->right();
  }
  el->render(0, top, right);
  if (left + el->width() > right) {
    const int below = box.find_next_line_top(el->top(), el->width(), max_width);
    placed.x = box.get_line_right(below, max_width) - el->width() + el->content_margins_left();
    placed.y = below + el->content_margins_top();
  } else {
    placed.x = right - el->width() + el->content_margins_left();
  }
  box.add_float(el, 0, 0);
  if (const int answer = box.fix_line_width(max_width, litehtml::float_right)) return answer;
  left = 0;
  right = max_width;
  box.get_line_left_right(top, max_width, left, right);
  return max_width - right;
}

template <class Box>
int BlockFlow<Box>::PlaceInFlow(Box& box, const litehtml::element::ptr& el, int max_width, litehtml::white_space ws) {
  litehtml::line_context line{};
  LineAt(box, line, box.m_boxes.empty() ? 0 : box.m_boxes.back()->top(), max_width);
  int answer = SizeBeforePlacing(box, el, line);
  JoinLine(box, el, max_width, ws, line);
  switch (el->get_display()) {
    case litehtml::display_table:
    case litehtml::display_list_item:
      answer = el->render(line.left, line.top, line.width());
      break;
    case litehtml::display_block:
    case litehtml::display_table_cell:
    case litehtml::display_table_caption:
    case litehtml::display_table_row:
      answer = el->is_replaced() || el->is_floats_holder()
                   ? el->render(line.left, line.top, line.width()) + line.left + (max_width - line.right)
                   : el->render(0, line.top, max_width);
      break;
    default:
      answer = 0;
      break;
  }
  return Placed(box, el, max_width, line, answer);
}

// `el` joins the last line where that can hold it, else a line (or a
// block's place) opened for it; a block's top margin collapses with the
// margin above it.
template <class Box>
void BlockFlow<Box>::JoinLine(Box& box, const litehtml::element::ptr& el, int max_width, litehtml::white_space ws,
                              litehtml::line_context& line) {
  const litehtml::box::vector& boxes = box.m_boxes;
  if (boxes.empty() || !boxes.back()->can_hold(el, ws)) {
    OpenLine(box, el, max_width, line);
  } else {
    line.top = boxes.back()->top();
  }
  if (line.top != line.calculatedTop) LineAt(box, line, line.top, max_width);
  if (el->is_inline_box()) return;
  int shift = 0;
  if (boxes.size() == 1) {
    shift = box.collapse_top_margin() ? el->margin_top() : -1;
  } else {
    shift = std::min(boxes[boxes.size() - 2]->bottom_margin(), el->margin_top());
  }
  if (shift >= 0) {
    line.top -= shift;
    boxes.back()->y_shift(-shift);
  }
}

// `el`, laid out, added to its line or place; how wide the box must be for it.
template <class Box>
int BlockFlow<Box>::Placed(Box& box, const litehtml::element::ptr& el, int max_width,
                           const litehtml::line_context& line, int answer) {
  box.m_boxes.back()->add_element(el);
  if (el->is_inline_box() && !el->skip()) return el->right() + (max_width - line.right);
  return answer;
}

// Sized where it would stand, to find whether the last line holds it; the
// width an inline block asks.
template <class Box>
int BlockFlow<Box>::SizeBeforePlacing(Box&, const litehtml::element::ptr& el, const litehtml::line_context& line) {
  const litehtml::style_display display = el->get_display();
  if (display == litehtml::display_inline_block || display == litehtml::display_inline_table) {
    return el->render(line.left, line.top, line.right);
  }
  litehtml::position& placed = el->get_position();
  if (display == litehtml::display_block) {
    if (el->is_replaced() || el->is_floats_holder()) {
      const litehtml::element::ptr parent = el->parent();
      placed.width = el->get_css_width().calc_percent(line.right - line.left);
      placed.height = el->get_css_height().calc_percent(parent ? parent->get_position().height : 0);
    }
    el->calc_outlines(line.right - line.left);
  } else if (display == litehtml::display_inline_text) {
    litehtml::size size;
    el->get_content_size(size, line.right);
    placed = size;
  }
  return 0;
}

template <class Box>
int BlockFlow<Box>::OpenLine(Box& box, const litehtml::element::ptr& el, int max_width, litehtml::line_context& line) {
  LineAt(box, line, box.get_cleared_top(el, box.finish_last_box()), max_width);
  if ((el->is_inline_box() || el->is_floats_holder()) && el->width() > line.right - line.left) {
    LineAt(box, line, box.find_next_line_top(line.top, el->width(), max_width), max_width);
  }
  litehtml::box::vector& boxes = box.m_boxes;
  if (!el->is_inline_box()) {
    boxes.emplace_back(std::make_unique<litehtml::block_box>(line.top, line.left, line.right));
    return line.top;
  }
  // The first line leaves room for a marker inside it, and is indented.
  int indent = 0;
  if (boxes.empty() && box.m_list_style_type != litehtml::list_style_type_none &&
      box.m_list_style_position == litehtml::list_style_position_inside) {
    indent = box.get_font_size();
  }
  const bool firstLine = std::none_of(boxes.begin(), boxes.end(), [](const litehtml::box::ptr& b) {
    return b->get_type() == litehtml::box_line;
  });
  if (firstLine) indent += box.UsedTextIndent(max_width).calc_percent(max_width);
  litehtml::font_metrics metrics;
  box.get_font(&metrics);
  boxes.emplace_back(std::make_unique<litehtml::line_box>(line.top, line.left + indent, line.right, box.line_height(),
                                                          metrics, box.m_text_align));
  return line.top;
}

}  // namespace platform::browser
