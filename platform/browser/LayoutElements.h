#pragma once
// Internal to the browser engine: the layout library's elements as the page
// is given them, with what HTML's rendering adds: presentational
// attributes, browsers' font size keywords, list items numbered as HTML
// numbers them, style text with comment markers, and form controls that
// show their values. Layout.cpp makes them.

#include <litehtml/litehtml.h>
// The boxes below need the library's main header first.
#include <litehtml/box.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser/ElementStyles.h"
#include "platform/browser/TableLayout.h"

namespace platform::browser {

// Browsers' pixels for the font size keywords, "smaller" and "larger" as
// of the parent's size; 0 for another value.
int KeywordFontSize(const char* value, int parentSize);

// Rewrites the lengths of `style` given in ex into pixels of `xHeight`:
// the library takes an ex for a pixel.
void ExLengthsToPixels(litehtml::style& style, int xHeight);

// Widens the spaces between the words of `line` so that its last word
// ends at `right`; nothing for a line that ends in a break or has no space.
void JustifyLine(litehtml::box& line, int right);

// The first child of `element` that the library lays out as a block in
// the flow, when nothing inline comes before it; null for none.
litehtml::element::ptr FirstFlowChild(const litehtml::element& element);

// An element of the library's kind `Tag` with its presentational
// attributes as styles and browsers' font size keywords.
template <class Tag>
class HintedTag : public Tag {
 public:
  using Tag::Tag;

  // The library parses attributes after the master sheet and before the
  // page's styles: hints go between them.
  void parse_attributes() override {
    Tag::parse_attributes();
    std::string hints = PresentationalStyle(*this);
    if (!hints.empty()) this->m_style.add(hints.c_str(), nullptr, this);
  }

  void parse_styles(bool is_reparse) override {
    Tag::parse_styles(is_reparse);
    CollapseFirstChildMargin();
  }

  // The library aligns justified lines to the left: their spaces are
  // widened here once the lines are laid out.
  int render(int x, int y, int max_width, bool second_pass) override {
    const int width = Tag::render(x, y, max_width, second_pass);
    if (this->m_text_align == litehtml::text_align_justify) {
      for (size_t i = 0; i + 1 < this->m_boxes.size(); ++i) {
        if (this->m_boxes[i]->get_type() != litehtml::box_line) continue;
        const int right = this->get_line_right(this->m_boxes[i]->top(), this->m_pos.width);
        JustifyLine(*this->m_boxes[i], right);
      }
    }
    return width;
  }

  // The library collapses a block's top margin with the bottom margin of
  // the block before it only when that one has no bottom border or
  // padding; browsers collapse the margins of siblings whatever their
  // borders.
  int place_element(const litehtml::element::ptr& el, int max_width) override {
    const size_t before = this->m_boxes.size();
    const int width = Tag::place_element(el, max_width);
    const size_t n = this->m_boxes.size();
    if (n < 2 || n == before || this->m_boxes[n - 1]->get_type() != litehtml::box_block ||
        this->m_boxes[n - 2]->get_type() != litehtml::box_block) {
      return width;
    }
    litehtml::elements_vector previous;
    this->m_boxes[n - 2]->get_elements(previous);
    if (previous.size() != 1 || previous[0]->collapse_bottom_margin() || !previous[0]->in_normal_flow()) return width;
    const int shift = std::min(previous[0]->margin_bottom(), el->margin_top());
    if (shift > 0) this->m_boxes[n - 1]->y_shift(-shift);
    return width;
  }

  void init_font() override {
    const litehtml::element::ptr parent = this->parent();
    const int parentSize = parent ? parent->get_font_size() : 16;
    if (int px = KeywordFontSize(this->m_style.get_property("font-size"), parentSize)) {
      this->m_style.add_property("font-size", (std::to_string(px) + "px").c_str(), nullptr, false, this);
    }
    // The library knows italic only; fonts' oblique faces answer for it.
    const char* style = this->m_style.get_property("font-style");
    if (style && std::strcmp(style, "oblique") == 0) this->m_style.add_property("font-style", "italic", nullptr, false, this);
    Tag::init_font();
    ExLengthsToPixels(this->m_style, this->m_font_metrics.x_height);
  }

 private:
  // The library collapses a block's top margin with its first child's, but
  // moves the child by the margin the child had before its own children's
  // collapsed into it, so margins collapsing through two levels counted
  // twice. A block takes its first child's margin here, after the children
  // parsed theirs, so that the margin the library reads is already the
  // collapsed one.
  void CollapseFirstChildMargin() {
    if ((this->m_display != litehtml::display_block && this->m_display != litehtml::display_list_item) ||
        this->m_borders.top || this->m_padding.top || this->m_float != litehtml::float_none ||
        this->m_el_position == litehtml::element_position_absolute ||
        this->m_el_position == litehtml::element_position_fixed || this->m_margins.top < 0 || !this->parent() ||
        this->m_css_margins.top.units() == litehtml::css_units_percentage) {
      return;
    }
    const litehtml::element::ptr first = FirstFlowChild(*this);
    if (!first || first->margin_top() <= this->m_margins.top) return;
    this->m_margins.top = first->margin_top();
    this->m_css_margins.top.set_value(static_cast<float>(first->margin_top()), litehtml::css_units_px);
  }
};

// A table cell as tall as what it holds: its table makes its row at least
// as tall as the height the page asks of the cell, which browsers take for
// the cell's border box.
//
// A table lays each of its cells out at its narrowest, its widest and its
// width, and a table nested in a cell is laid out at each of those of the
// cell, so the work of nested tables would grow threefold a level. The
// layout of a page does not change while it is laid out: a cell asked to
// lay itself out at the width it last had keeps that layout, and it keeps
// the widths it answered at others.
class TableCell : public HintedTag<litehtml::el_td> {
 public:
  using HintedTag::HintedTag;
  bool get_predefined_height(int& height) const override {
    height = m_pos.height;
    return false;
  }
  int render(int x, int y, int max_width, bool second_pass) override;
  // The table's alignment of the cell's content in its row, undone first
  // when the cell keeps its layout.
  void apply_vertical_align() override;
  // The width the cell asks for in `max_width`, laid out there only when
  // it has not been before.
  int Measure(int max_width);

 private:
  void UndoVerticalAlign();
  bool laidOut_ = false;
  int lastMaxWidth_ = 0;  // of the layout it holds
  int lastAnswer_ = 0;
  litehtml::position lastPos_;  // its content box's size then
  int aligned_ = 0;  // how far its content is moved down in its row
  int narrowest_ = -1;  // its answer at the narrowest width; -1 until asked
  // Widths asked at other widths: (max_width, answer), the newest last.
  std::vector<std::pair<int, int>> answers_;
};

// A table laid out as browsers lay out tables whose columns are sized by
// their content (TableLayout.h); past the layout budget, as a block.
class Table : public HintedTag<litehtml::el_table> {
 public:
  using HintedTag::HintedTag;
  // Lays the table out in `max_width` (its margins' containing width);
  // returns the width it asks for there, margins included.
  int render(int x, int y, int max_width, bool second_pass) override;
  // Keeps column elements aside (the library drops them): their widths
  // size the columns.
  bool appendChild(const litehtml::element::ptr& el) override;

 private:
  // Each column's narrowest and widest from the cells of the grid, each
  // cell laid out at both; cells are measured at most `widest` wide.
  std::vector<TableColumn> MeasureColumns(int widest, int spacingX);
  // A cell's width in `max_width`, kept by cells of ours.
  static int MeasureCell(litehtml::element& cell, int max_width);
  // The widths the table's column elements give its first `cols` columns;
  // auto where none does.
  std::vector<litehtml::css_length> ColumnElementWidths(int cols) const;
  litehtml::elements_vector columnElements_;  // col and colgroup, in order
  // The layout it holds: laid out at `lastMaxWidth_`, asking `lastAnswer_`.
  bool laidOut_ = false;
  int lastMaxWidth_ = 0;
  int lastAnswer_ = 0;
  litehtml::position lastPos_;
  // Lays out the cells at their columns' widths and places the rows;
  // the grid's height.
  int PlaceRows();
  // The captions above the grid, `width` wide; their height.
  int PlaceCaptions(int width);
};

// A list item numbered from its list's start, its own value or the item
// before it; its counted markers are drawn here, its shapes by the container.
class ListItem : public HintedTag<litehtml::html_tag> {
 public:
  using HintedTag::HintedTag;
  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;

 private:
  // Numbers this item and the items after it in its parent.
  void NumberSiblings();
  int number_ = 0;
  bool numbered_ = false;
};

// Style text, read as the library's own style element does, without the
// comment markers that would hide its first rule.
class StyleText final : public litehtml::element {
 public:
  using litehtml::element::element;
  bool appendChild(const litehtml::element::ptr& child) override;
  const litehtml::tchar_t* get_tagName() const override { return "style"; }
  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) override;
  const litehtml::tchar_t* get_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* def) const override;
  void parse_attributes() override;

 private:
  litehtml::elements_vector children_;
  litehtml::string_map attributes_;
};

// input, select and textarea: sized as browsers size them where the page
// does not, showing a text field's value, a button's label, a check box or
// radio button, a select's chosen option.
class FormControl : public HintedTag<litehtml::html_tag> {
 public:
  using HintedTag::HintedTag;
  void parse_styles(bool is_reparse) override;
  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;

 private:
  enum class Kind { Field, Toggle, Button, Select, TextArea };
  Kind kind() const;
  // The text the control shows in one line; empty for none.
  std::string ShownText() const;
};

}  // namespace platform::browser
