#include "platform/browser/layout/LayoutElements.h"

#include <algorithm>
#include <cstddef>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <utility>
#include <vector>

#include "platform/browser/layout/BoxPainter.h"
#include "platform/browser/style/StyleSheetText.h"

namespace platform::browser {


namespace {

// Whether two lengths are the same: a layout kept for one holds for the other.
bool SameLength(const litehtml::css_length& a, const litehtml::css_length& b) {
  if (a.is_predefined() != b.is_predefined()) return false;
  return a.is_predefined() ? a.predef() == b.predef() : a.val() == b.val() && a.units() == b.units();
}

bool IsCaseless(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

std::string TextOf(const litehtml::element& e) {
  std::string text;
  const_cast<litehtml::element&>(e).get_text(text);
  return text;
}

std::string Alphabetic(int index, char first) {
  std::string text;
  for (int n = index; n > 0; n = (n - 1) / 26) text.insert(text.begin(), static_cast<char>(first + (n - 1) % 26));
  return text;
}

std::string Roman(int index, bool upper) {
  static const struct {
    int value;
    const char* digits;
  } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string text;
  for (const auto& d : kDigits) {
    for (; index >= d.value; index -= d.value) text += d.digits;
  }
  if (upper) {
    for (char& c : text) c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The text of a counted marker without its dot: decimal, alphabetic
// (a..z, aa...) or roman (to 3999, decimal past it) by the library's
// list-style-type; empty for a type that is a shape or none.
std::string MarkerText(int type, int index) {
  switch (type) {
    case litehtml::list_style_type_lower_alpha:
    case litehtml::list_style_type_lower_latin:
      return index > 0 ? Alphabetic(index, 'a') : std::to_string(index);
    case litehtml::list_style_type_upper_alpha:
    case litehtml::list_style_type_upper_latin:
      return index > 0 ? Alphabetic(index, 'A') : std::to_string(index);
    case litehtml::list_style_type_lower_roman:
    case litehtml::list_style_type_upper_roman:
      if (index > 0 && index < 4000) return Roman(index, type == litehtml::list_style_type_upper_roman);
      return std::to_string(index);
    case litehtml::list_style_type_none:
    case litehtml::list_style_type_disc:
    case litehtml::list_style_type_circle:
    case litehtml::list_style_type_square: return {};
    case litehtml::list_style_type_decimal_leading_zero:
      return (index >= 0 && index < 10 ? "0" : "") + std::to_string(index);
    default: return std::to_string(index);
  }
}

// A control's placeholder, shown while its value is empty, as browsers grey it.
const litehtml::web_color kPlaceholderColor(0xA9, 0xA9, 0xA9);

// The container's drawing of `text` in `font` at the left of `box`,
// centred in its height and clipped to it.

void DrawLine(litehtml::document_container* container, litehtml::uint_ptr hdc, const std::string& text,
              litehtml::uint_ptr font, const litehtml::font_metrics& metrics, litehtml::web_color color,
              const litehtml::position& box, bool centred) {
  if (text.empty() || !font) return;
  litehtml::position line = box;
  line.height = metrics.height;
  line.y = box.y + (box.height - metrics.height) / 2;
  if (centred) line.x = box.x + (box.width - container->text_width(text.c_str(), font)) / 2;
  litehtml::border_radiuses none;
  container->set_clip(box, none, true, true);
  container->draw_text(hdc, text.c_str(), font, color, line);
  container->del_clip();
}

}  // namespace

double RootFontSize(const litehtml::element& element) {
  const litehtml::element* root = &element;
  while (root->parent()) root = root->parent().get();
  if (root == &element) return 16;
  const auto* hints = dynamic_cast<const RenderingHints*>(root);
  return hints && hints->exactFontSize > 0 ? hints->exactFontSize : root->get_font_size();
}

LengthBasis FontSizeBasis(litehtml::element& element, double parentFontPixels, const char* size) {
  const litehtml::element::ptr parent = element.parent();
  LengthBasis basis = LengthBasisOf(parent ? *parent : element, parentFontPixels,
                                    parent && std::strstr(size, "ch") != nullptr);
  basis.rootFontSize = RootFontSize(element);
  basis.percentOf = parentFontPixels;
  return basis;
}

void JustifyLine(litehtml::box& line, int right) {
  litehtml::elements_vector items;
  line.get_elements(items);
  // The words' span: spaces before the first and after the last stay as they are.
  size_t first = 0, last = items.size();
  while (first < last && items[first]->is_white_space()) ++first;
  while (last > first && items[last - 1]->is_white_space()) --last;
  if (last == first || items.back()->is_break()) return;
  int spaces = 0;
  for (size_t i = first; i < last; ++i) spaces += items[i]->is_white_space() ? 1 : 0;
  const int extra = right - items[last - 1]->right();
  if (spaces == 0 || extra <= 0) return;
  int shift = 0;
  int space = 0;
  for (size_t i = first; i < items.size(); ++i) {
    items[i]->get_position().x += shift;
    if (i < last && items[i]->is_white_space()) {
      const int grow = extra * (space + 1) / spaces - extra * space / spaces;
      items[i]->get_position().width += grow;
      shift += grow;
      ++space;
    }
  }
}

namespace {

// Children that take no part in the flow of blocks: nothing, white space,
// comments, floats and boxes positioned out of the flow.
bool OutOfFlow(const litehtml::element& child) {
  const litehtml::element_position position = child.get_element_position();
  return child.get_display() == litehtml::display_none || child.is_white_space() || child.is_comment() ||
         position == litehtml::element_position_absolute || position == litehtml::element_position_fixed ||
         child.get_float() != litehtml::float_none;
}

bool IsFlowBlock(const litehtml::element& child) { return IsFlowBlockDisplay(child.get_display()); }

}  // namespace

bool IsFlowBlockDisplay(litehtml::style_display display) {
  return display == litehtml::display_block || display == litehtml::display_list_item ||
         display == litehtml::display_table;
}

namespace {

// An inline holding nothing but white space makes no line: the library
// collapses margins past it, as browsers do.
bool IsBlankInline(const litehtml::element& child) {
  if (child.get_display() != litehtml::display_inline || child.is_replaced()) return false;
  for (size_t i = 0, n = child.get_children_count(); i < n; ++i) {
    if (!child.get_child(static_cast<int>(i))->is_white_space()) return false;
  }
  return true;
}

// Whether `element` has no children but white space and comments.
bool HoldsNothing(const litehtml::element& element) {
  for (size_t i = 0, n = element.get_children_count(); i < n; ++i) {
    const litehtml::element::ptr child = element.get_child(static_cast<int>(i));
    if (!child->is_white_space() && !child->is_comment()) return false;
  }
  return true;
}

// A block holding nothing, with no margins, borders, padding or height:
// the margins around it meet.
bool IsBareEmptyBlock(const litehtml::element& child) {
  return child.get_display() == litehtml::display_block && !child.is_break() && HoldsNothing(child) &&
         !child.margin_top() && !child.margin_bottom() && !child.border_top() && !child.border_bottom() &&
         !child.padding_top() && !child.padding_bottom() && child.get_css_height().is_predefined();
}

}  // namespace

size_t FlowHeadIndex(const litehtml::element& element, bool& pastEmpty) {
  pastEmpty = false;
  const size_t n = element.get_children_count();
  for (size_t i = 0; i < n; ++i) {
    litehtml::element::ptr child = element.get_child(static_cast<int>(i));
    if (OutOfFlow(*child) || IsBlankInline(*child)) continue;
    if (IsBareEmptyBlock(*child)) {
      pastEmpty = true;
      continue;
    }
    return i;
  }
  return n;
}

litehtml::element::ptr FirstFlowChild(const litehtml::element& element, bool& pastEmpty) {
  const size_t i = FlowHeadIndex(element, pastEmpty);
  if (i == element.get_children_count()) return nullptr;
  litehtml::element::ptr child = element.get_child(static_cast<int>(i));
  return IsFlowBlock(*child) ? child : nullptr;
}

bool TopMarginMeetsFirstChilds(const litehtml::element& el) {
  const litehtml::style_display display = el.get_display();
  const litehtml::element_position position = el.get_element_position();
  return (display == litehtml::display_block || display == litehtml::display_list_item) && !el.border_top() &&
         !el.padding_top() && el.get_overflow() == litehtml::overflow_visible &&
         el.get_float() == litehtml::float_none && position != litehtml::element_position_absolute &&
         position != litehtml::element_position_fixed;
}

void DropMarginsTaken(litehtml::element& first) {
  constexpr int kDeepest = 32;
  litehtml::element* el = &first;
  for (int depth = 0; el && depth < kDeepest; ++depth) {
    if (el->margin_top() > 0) {
      if (auto* hints = dynamic_cast<RenderingHints*>(el)) hints->SetMargin(true, 0);
    }
    if (!TopMarginMeetsFirstChilds(*el)) return;
    bool pastEmpty = false;
    el = FirstFlowChild(*el, pastEmpty).get();
  }
}

namespace {

// How far the widest of `boxes`' lines reaches past its last word with
// the white space that ends it, which browsers do not count in a cell's
// width; 0 when a line without such space, or anything else `width`
// wide, reaches as far.
int TrailingSpace(const litehtml::box::vector& boxes, int width) {
  int reach = 0, words = 0;
  for (const auto& box : boxes) {
    if (box->get_type() != litehtml::box_line) continue;
    litehtml::elements_vector items;
    box->get_elements(items);
    if (items.empty()) continue;
    reach = std::max(reach, items.back()->right());
    size_t last = items.size();
    while (last > 0 && items[last - 1]->is_white_space()) --last;
    if (last > 0) words = std::max(words, items[last - 1]->right());
  }
  return reach < width ? 0 : std::max(0, reach - words);
}

}  // namespace

int TableCell::render(int x, int y, int max_width, bool second_pass) {
  if (laidOut_ && max_width == lastMaxWidth_ && SameLength(get_css_width(), lastCssWidth_) && !second_pass) {
    UndoVerticalAlign();
    m_pos = lastPos_;
    m_pos.x = x + content_margins_left();
    m_pos.y = y + content_margins_top();
    return lastAnswer_;
  }
  aligned_ = 0;
  lastAnswer_ = HintedTag::render(x, y, max_width, second_pass);
  lastAnswer_ -= TrailingSpace(m_boxes, lastAnswer_ - content_margins_left() - content_margins_right());
  // Margins do not apply to cells, and a cell's content does not share its
  // margins with the cell's edges: what the library moved out of the
  // content into the cell's margins goes back inside it.
  if (m_margins.top > 0) {
    for (auto& box : m_boxes) box->y_shift(m_margins.top);
    m_pos.height += m_margins.top;
  }
  m_pos.height += std::max(0, m_margins.bottom);
  m_pos.y -= m_margins.top;
  m_margins.top = m_margins.bottom = 0;
  laidOut_ = true;
  lastMaxWidth_ = max_width;
  lastCssWidth_ = get_css_width();
  lastPos_ = m_pos;
  return lastAnswer_;
}

bool SizedToContent(const litehtml::element& element) {
  if (!element.get_css_width().is_predefined()) return false;
  const litehtml::element_position position = element.get_element_position();
  return element.get_float() != litehtml::float_none || element.get_display() == litehtml::display_inline_block ||
         position == litehtml::element_position_absolute || position == litehtml::element_position_fixed;
}

bool InMeasuredBox(const litehtml::element& element) {
  for (litehtml::element::ptr box = element.parent(); box; box = box->parent()) {
    if (box->get_display() == litehtml::display_inline) continue;
    if (const auto* hints = dynamic_cast<const RenderingHints*>(box.get()); hints && hints->measuring) return true;
    if (!box->get_css_width().is_predefined() || SizedToContent(*box) ||
        box->get_display() == litehtml::display_table_cell) {
      return false;
    }
  }
  return false;
}

int TableCell::Measure(int max_width) {
  if (laidOut_ && max_width == lastMaxWidth_) return lastAnswer_;
  // The narrowest is asked by every table around; it is kept for good.
  if (max_width <= 1 && narrowest_ >= 0) return narrowest_;
  for (size_t i = 0; i < answers_.size(); ++i) {
    if (answers_[i].first != max_width) continue;
    std::rotate(answers_.begin() + i, answers_.begin() + i + 1, answers_.end());
    return answers_.back().second;
  }
  measuring = true;
  const int answer = render(0, 0, max_width, false);
  measuring = false;
  if (max_width <= 1) {
    narrowest_ = answer;
    return answer;
  }
  // Other widths are asked again while the tables around are measured:
  // the few used last are kept.
  constexpr size_t kKeptAnswers = 4;
  if (answers_.size() == kKeptAnswers) answers_.erase(answers_.begin());
  answers_.emplace_back(max_width, answer);
  return answer;
}

void TableCell::UndoVerticalAlign() {
  if (aligned_) {
    for (auto& box : m_boxes) box->y_shift(-aligned_);
  }
  aligned_ = 0;
}

void TableCell::apply_vertical_align() {
  UndoVerticalAlign();
  if (m_boxes.empty()) return;
  const int before = m_boxes.back()->bottom();
  HintedTag::apply_vertical_align();
  aligned_ = m_boxes.back()->bottom() - before;
}

void Table::parse_styles(bool is_reparse) {
  HintedTag::parse_styles(is_reparse);
  // Browsers keep the whole pixels of a relative spacing, cut, where the
  // library rounds them (and keeps only its pixels).
  const double size = exactFontSize > 0 ? exactFontSize : m_font_size;
  for (auto [name, pixels] : {std::pair{"-litehtml-border-spacing-x", &m_border_spacing_x},
                              std::pair{"-litehtml-border-spacing-y", &m_border_spacing_y}}) {
    litehtml::css_length length;
    length.fromString(get_style_property(name, true, "0px"));
    ClampLength(length);
    if (length.units() == litehtml::css_units_em) *pixels = static_cast<int>(length.val() * size);
    if (length.units() == litehtml::css_units_ex) *pixels = static_cast<int>(length.val() * m_font_metrics.x_height);
  }
}

int Table::MeasureCell(litehtml::element& cell, int max_width) {
  if (auto* ours = dynamic_cast<TableCell*>(&cell)) return ours->Measure(max_width);
  return cell.render(0, 0, max_width);
}

bool Table::appendChild(const litehtml::element::ptr& el) {
  const char* tag = el ? el->get_tagName() : nullptr;
  if (tag && (std::strcmp(tag, "col") == 0 || std::strcmp(tag, "colgroup") == 0)) {
    columnElements_.push_back(el);
    return true;
  }
  return HintedTag::appendChild(el);
}

std::vector<litehtml::css_length> Table::ColumnElementWidths(int cols) const {
  std::vector<litehtml::css_length> widths(cols);
  for (auto& w : widths) w.predef(0);
  int col = 0;
  // Each column element stands for `span` columns; a group without any
  // stands for its own span.
  auto take = [&](const litehtml::element& e) {
    const int span = std::clamp(std::atoi(e.get_attr("span", "1")), 1, 1000);
    litehtml::css_length width;
    width.predef(0);
    const std::string text = HtmlDimension(e.get_attr("width"));
    if (!text.empty()) width.fromString(text.c_str());
    for (int i = 0; i < span && col < cols; ++i) widths[col++] = width;
  };
  for (const auto& element : columnElements_) {
    bool any = false;
    for (size_t i = 0, n = element->get_children_count(); i < n && col < cols; ++i) {
      const litehtml::element::ptr c = element->get_child(static_cast<int>(i));
      if (std::strcmp(c->get_tagName(), "col") != 0) continue;
      take(*c);
      any = true;
    }
    if (!any) take(*element);
  }
  return widths;
}

namespace {

// Wider than any line of a cell's content: the width its widest is measured at.
constexpr int kUnbrokenWidth = 1 << 16;

}  // namespace

std::vector<TableColumn> Table::MeasureColumns(int widest, int spacingX) {
  litehtml::table_grid& grid = *m_grid;
  const int cols = grid.cols_count();
  std::vector<TableColumn> columns(cols);
  const std::vector<litehtml::css_length> given = ColumnElementWidths(cols);
  for (int col = 0; col < cols; ++col) {
    TableColumn& column = columns[col];
    const litehtml::css_length& width = grid.column(col).css_width;
    if (!width.is_predefined()) {
      column.kind = width.units() == litehtml::css_units_percentage ? TableColumn::Kind::Percent : TableColumn::Kind::Fixed;
      column.percent = width.val();
    } else if (!given[col].is_predefined()) {
      // A column element's width is the column's own.
      const bool percent = given[col].units() == litehtml::css_units_percentage;
      column.kind = percent ? TableColumn::Kind::Percent : TableColumn::Kind::Fixed;
      column.percent = given[col].val();
      if (!percent) column.fixed = static_cast<int>(given[col].val());
    }
    for (int row = 0; row < grid.rows_count(); ++row) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (!cell->el) continue;
      cell->min_width = MeasureCell(*cell->el, 1);
      // Its widest is its content on unbroken lines, however wide; content
      // that fills any width (shares of it) asks for the table's room.
      int unbroken = MeasureCell(*cell->el, kUnbrokenWidth);
      if (unbroken >= kUnbrokenWidth - 1) unbroken = MeasureCell(*cell->el, widest);
      cell->max_width = std::max(cell->min_width, unbroken);
      if (cell->colspan > 1) continue;
      column.min = std::max(column.min, cell->min_width);
      column.max = std::max(column.max, cell->max_width);
      // The width a cell asks for is of its content box, as elsewhere, or
      // of its border box for border-box sizing. Its own, from its style:
      // the library gives every cell of the column the column's.
      litehtml::css_length own;
      own.fromString(cell->el->get_style_property("width", false, "auto"));
      if (column.kind == TableColumn::Kind::Fixed && !own.is_predefined() &&
          own.units() != litehtml::css_units_percentage) {
        const litehtml::margins padding = cell->el->get_paddings(), borders = cell->el->get_borders();
        const bool borderBox =
            std::strcmp(cell->el->get_style_property("box-sizing", false, "content-box"), "border-box") == 0;
        column.fixed = std::max(column.fixed,
                                static_cast<int>(own.val()) + (borderBox ? 0 : padding.width() + borders.width()));
      }
    }
    if (column.kind == TableColumn::Kind::Fixed) column.max = std::max(column.min, column.fixed);
  }
  // Cells spanning columns widen them, less the spacing they span.
  for (int row = 0; row < grid.rows_count(); ++row) {
    for (int col = 0; col < cols; ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (!cell->el || cell->colspan <= 1) continue;
      const int last = std::min(cols, col + cell->colspan) - 1;
      const int inside = (last - col) * spacingX;
      SpreadSpanningCell(columns, col, last, cell->min_width - inside, true);
      SpreadSpanningCell(columns, col, last, cell->max_width - inside, false);
    }
  }
  return columns;
}

int Table::PlaceRows() {
  litehtml::table_grid& grid = *m_grid;
  const int cols = grid.cols_count(), rows = grid.rows_count();
  bool rowSpans = false;
  for (int row = 0; row < rows; ++row) {
    grid.row(row).height = 0;
    for (int col = 0; col < cols; ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (!cell->el) continue;
      const int last = std::min(cols, col + cell->colspan) - 1;
      const int width = grid.column(last).right - grid.column(col).left;
      cell->el->render(grid.column(col).left, 0, width);
      cell->el->get_position().width = width - cell->el->content_margins_left() - cell->el->content_margins_right();
      // A cell's height is at least what it holds; the height it asks for
      // is of its content box, but of its border box in quirks mode.
      int height = cell->el->height();
      const litehtml::css_length asked = cell->el->get_css_height();
      if (!asked.is_predefined() && asked.units() != litehtml::css_units_percentage) {
        const litehtml::element& e = *cell->el;
        const bool borderBox =
            InQuirksMode(*this) || std::strcmp(e.get_style_property("box-sizing", false, "content-box"), "border-box") == 0;
        const int frame = borderBox ? 0 : e.padding_top() + e.padding_bottom() + e.border_top() + e.border_bottom();
        height = std::max(height, static_cast<int>(asked.val()) + frame);
      }
      cell->height = height;
      if (cell->rowspan <= 1) {
        grid.row(row).height = std::max(grid.row(row).height, height);
      } else {
        rowSpans = true;
      }
    }
  }
  for (int row = 0; rowSpans && row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (!cell->el || cell->rowspan <= 1) continue;
      const int last = std::min(rows, row + cell->rowspan) - 1;
      int height = 0;
      for (int r = row; r <= last; ++r) height += grid.row(r).height;
      if (height < cell->height) grid.row(last).height += cell->height - height;
    }
  }
  const bool separate = m_border_collapse == litehtml::border_collapse_separate;
  const int spacing = cols ? m_border_spacing_y : 0;
  int spacingY = separate ? spacing * (rows + 1) : 0;
  if (!separate && rows) {
    spacingY -= std::min(border_top(), grid.row(0).border_top) + std::min(border_bottom(), grid.row(rows - 1).border_bottom);
    for (int row = 1; row < rows; ++row) spacingY -= std::min(grid.row(row).border_top, grid.row(row - 1).border_bottom);
  }
  // (The library answers the height of the last layout when none is asked.)
  int asked = 0;
  if (!get_predefined_height(asked)) {
    asked = 0;
  } else if (m_box_sizing == litehtml::box_sizing_border_box) {
    asked -= m_padding.height() + m_borders.height();
  }
  if (const litehtml::css_length least = UsedMinHeight();
      !least.is_predefined() && least.units() != litehtml::css_units_percentage) {
    asked = std::max(asked, static_cast<int>(least.val()));
  }
  grid.calc_rows_height(asked - spacingY, spacing);
  grid.calc_vertical_positions(m_borders, m_border_collapse, spacing);
  int height = 0;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      litehtml::table_cell* cell = grid.cell(col, row);
      if (!cell->el) continue;
      const int last = std::min(rows, row + cell->rowspan) - 1;
      litehtml::position& pos = cell->el->get_position();
      pos.y = grid.row(row).top + cell->el->content_margins_top();
      pos.height = grid.row(last).bottom - grid.row(row).top - cell->el->content_margins_top() -
                   cell->el->content_margins_bottom();
      height = std::max(height, grid.row(last).bottom);
      cell->el->apply_vertical_align();
    }
  }
  if (rows) height = std::max(height, grid.row(rows - 1).bottom);
  if (separate) return height + spacing;
  return rows ? height - std::min(border_bottom(), grid.row(rows - 1).border_bottom) : height;
}

void Table::init() {
  if (m_grid) m_grid->captions().clear();
  HintedTag::init();
}

bool Table::PartBox(const litehtml::element& part, litehtml::position* box) const {
  if (!m_grid || !laidOut_) return false;
  litehtml::table_grid& grid = *m_grid;
  const int cols = grid.cols_count();
  bool found = false;
  int top = 0, bottom = 0;
  for (int row = 0; cols && row < grid.rows_count(); ++row) {
    const litehtml::table_row& r = grid.row(row);
    const litehtml::element* group = r.el_row ? r.el_row->parent().get() : nullptr;
    if (!r.el_row || (r.el_row.get() != &part && group != &part)) continue;
    top = found ? top : r.top;
    bottom = r.bottom;
    found = true;
  }
  if (!found) return false;
  *box = {grid.column(0).left, top + grid.captions_height(), grid.column(cols - 1).right - grid.column(0).left,
          bottom - top};
  return true;
}

int Table::PlaceCaptions(int width) {
  litehtml::table_grid& grid = *m_grid;
  // Captions stand above the table's border, which does not go round them.
  int height = -border_top();
  for (auto& caption : grid.captions()) {
    caption->render(-border_left(), height, width + border_left() + border_right());
    height += caption->height();
  }
  if (grid.captions().empty()) return 0;
  height += border_top();
  grid.captions_height(height);
  // The cells stand in the table's box (the rows and their groups hold none).
  for (int row = 0; row < grid.rows_count(); ++row) {
    for (int col = 0; col < grid.cols_count(); ++col) {
      if (litehtml::table_cell* cell = grid.cell(col, row); cell->el) cell->el->get_position().y += height;
    }
  }
  return height;
}

// ALGORITHM: browsers' automatic table layout. Each cell is laid out at its
// narrowest and widest; columns take the most their single cells ask, and
// spanning cells widen the columns they span. The table is as wide as it
// is asked to be, or as its columns' widest where there is room, never
// narrower than their narrowest; TableLayout shares that width among the
// columns. Cells are then laid out at their columns' widths, rows take
// their tallest cells, and the cells are aligned in them.
int Table::RenderBox(int x, int y, int max_width, bool second_pass) {
  if (!m_grid || !m_grid->rows_count() ||
      (m_display != litehtml::display_table && m_display != litehtml::display_inline_table)) {
    return HintedTag::RenderBox(x, y, max_width, second_pass);
  }
  // Nothing in the table changed since it was laid out at this width.
  const litehtml::css_length ownWidth = get_css_width();
  if (laidOut_ && max_width == lastMaxWidth_ && SameLength(ownWidth, lastCssWidth_)) {
    m_margins = lastMargins_;
    m_pos = lastPos_;
    m_pos.x = x + content_margins_left();
    m_pos.y = y + content_margins_top();
    return lastAnswer_;
  }
  litehtml::table_grid& grid = *m_grid;
  const int cols = grid.cols_count();
  calc_outlines(max_width);
  const int margins = m_margins.left + m_margins.right;
  const int frame = m_padding.width() + m_borders.width();
  // Rows without cells keep their heights; no spacing goes round no columns.
  int spacingX = cols ? m_border_spacing_x * (cols + 1) : 0;
  if (cols && m_border_collapse != litehtml::border_collapse_separate) {
    spacingX = -std::min(border_left(), grid.column(0).border_left) -
               std::min(border_right(), grid.column(cols - 1).border_right);
    for (int col = 1; col < cols; ++col) {
      spacingX -= std::min(grid.column(col).border_left, grid.column(col - 1).border_right);
    }
  }
  const int room = std::max(0, max_width - margins);
  const bool sized = !ownWidth.is_predefined();
  int asked = 0;
  if (sized) {
    asked = ownWidth.calc_percent(max_width);
    if (m_box_sizing != litehtml::box_sizing_border_box) asked += frame;
  }
  const int widest = std::max(1, (sized ? asked : room) - frame - spacingX);
  std::vector<TableColumn> columns = MeasureColumns(widest, m_border_collapse == litehtml::border_collapse_separate ? m_border_spacing_x : 0);
  int gridMin = 0, gridMax = 0;
  GridWidths(columns, gridMin, gridMax);
  const int minWidth = gridMin + spacingX + frame, maxWidth = gridMax + spacingX + frame;
  const int width = sized ? std::max(asked, minWidth) : std::max(minWidth, std::min(room, maxWidth));
  const std::vector<int> widths = ColumnWidths(columns, width - spacingX - frame);
  for (int col = 0; col < cols; ++col) grid.column(col).width = widths[col];
  grid.calc_horizontal_positions(m_borders, m_border_collapse, m_border_spacing_x);

  const int height = PlaceRows();
  m_pos.width = width - frame;
  const int captions = PlaceCaptions(m_pos.width);
  calc_auto_margins(max_width);
  m_pos.x = x + content_margins_left();
  m_pos.y = y + content_margins_top();
  m_pos.width = width - frame;
  m_pos.height = height + captions;
  // A table of a share of its container asks for no more than its content.
  const bool share = sized && ownWidth.units() == litehtml::css_units_percentage;
  laidOut_ = true;
  lastMaxWidth_ = max_width;
  lastCssWidth_ = ownWidth;
  lastPos_ = m_pos;
  lastMargins_ = m_margins;
  lastAnswer_ = (share ? std::min(width, std::max(minWidth, maxWidth)) : width) + margins;
  return lastAnswer_;
}

std::vector<MathLength> FindMathLengths(const litehtml::element& element, litehtml::css_length* const* slots,
                                        size_t count) {
  std::vector<MathLength> lengths;
  for (size_t i = 0; i < count && i < std::size(kMathLengthNames); ++i) {
    const char* value = element.get_style_property(kMathLengthNames[i], false, nullptr);
    if (!value || !std::strchr(value, '(') || !IsMathLength(value)) continue;
    lengths.push_back({slots[i], value, i >= kFirstVerticalMathLength});
  }
  return lengths;
}

LengthBasis LengthBasisOf(litehtml::element& element, double fontSize, bool needsZeroWidth) {
  LengthBasis basis;
  basis.fontSize = fontSize > 0 ? fontSize : element.get_font_size();
  litehtml::document::ptr doc = element.get_document();
  if (doc && doc->root()) basis.rootFontSize = doc->root()->get_font_size();
  litehtml::position view;
  if (doc) {
    doc->container()->get_client_rect(view);
    // Measured only for lengths that need it: text is measured at a cost.
    if (needsZeroWidth) {
      // Widths come in whole pixels: a hundred zeros give the advance to a hundredth.
      if (const litehtml::uint_ptr font = element.get_font()) {
        basis.zeroWidth = doc->container()->text_width(std::string(100, '0').c_str(), font) / 100.0;
      }
    }
  }
  basis.viewWidth = view.width;
  basis.viewHeight = view.height;
  return basis;
}

void ResolveMathLengths(litehtml::element& element, std::vector<MathLength>& lengths, int width,
                        double fontSize) {
  const bool ch = std::any_of(lengths.begin(), lengths.end(),
                              [](const MathLength& length) { return length.text.find("ch") != std::string::npos; });
  LengthBasis basis = LengthBasisOf(element, fontSize, ch);
  int height = 0;
  const litehtml::element::ptr parent = element.parent();
  const bool heightKnown = parent && parent->get_predefined_height(height);
  for (MathLength& length : lengths) {
    basis.percentOf = length.vertical ? (heightKnown ? height : 0) : width;
    double pixels = 0;
    if (EvaluateMathLength(length.text, basis, &pixels)) {
      length.slot->set_value(static_cast<float>(pixels), litehtml::css_units_px);
    }
  }
}

namespace {

// A block with nothing in the flow inside it, whose margins collapse through it.
bool IsEmptyBlock(const litehtml::element& e) {
  if (e.get_display() != litehtml::display_block || e.border_top() || e.border_bottom() || e.padding_top() ||
      e.padding_bottom() || !e.get_css_height().is_predefined()) {
    return false;
  }
  for (size_t i = 0, n = e.get_children_count(); i < n; ++i) {
    if (!OutOfFlow(*e.get_child(static_cast<int>(i)))) return false;
  }
  return true;
}

}  // namespace

bool IsEmptyGeneratedBlock(const litehtml::element& element) {
  const char* tag = element.get_tagName();
  return (std::strcmp(tag, "::before") == 0 || std::strcmp(tag, "::after") == 0) && element.height() == 0 &&
         IsEmptyBlock(element);
}

namespace {

// The blocks inside `container` whose margins collapse into its top (or
// bottom) edge, down to the first with a margin the page set itself, or
// with content; the margin they share is that one's, or none.
void SetEdgeMargins(const litehtml::element& container, bool top) {
  std::vector<RenderingHints*> chain;
  int kept = 0;
  const litehtml::element* parent = &container;
  for (size_t step = 0, n = parent->get_children_count(); step < n;) {
    litehtml::element::ptr child = parent->get_child(static_cast<int>(top ? step : n - 1 - step));
    ++step;
    if (OutOfFlow(*child)) continue;
    auto* hints = dynamic_cast<RenderingHints*>(child.get());
    if (!hints || !IsFlowBlock(*child)) break;
    const char* own = child->get_style_property(top ? "margin-top" : "margin-bottom", false, nullptr);
    if (own && !(top ? hints->quirkyTopMargin : hints->quirkyBottomMargin) && std::strtod(own, nullptr) != 0) {
      kept = top ? child->margin_top() : child->margin_bottom();
      break;
    }
    chain.push_back(hints);
    // Past an empty block to the next; into a block without a border or
    // padding on that edge.
    if (IsEmptyBlock(*child)) continue;
    if (top ? child->border_top() || child->padding_top() : child->border_bottom() || child->padding_bottom()) break;
    parent = child.get();
    step = 0;
    n = parent->get_children_count();
  }
  for (RenderingHints* hints : chain) hints->SetMargin(top, kept);
}

}  // namespace

void DropQuirkyMargins(const litehtml::element& container) {
  SetEdgeMargins(container, true);
  SetEdgeMargins(container, false);
}

namespace {

// The library's line box, member for member after its table of virtual
// functions, to reach the height and baseline it keeps private. Never
// made: written through bytes at its members' offsets.
struct LineBoxFields {
  void* functions;
  int boxTop, boxLeft, boxRight;
  litehtml::elements_vector items;
  int height;
  int width;
  int lineHeight;
  litehtml::font_metrics metrics;
  int baseline;
  litehtml::text_align align;
};
static_assert(sizeof(LineBoxFields) == sizeof(litehtml::line_box));

void SetLineBoxField(litehtml::box& box, size_t offset, int value) {
  std::memcpy(reinterpret_cast<char*>(&box) + offset, &value, sizeof value);
}

int LineBoxField(const litehtml::box& box, size_t offset) {
  int value = 0;
  std::memcpy(&value, reinterpret_cast<const char*>(&box) + offset, sizeof value);
  return value;
}

// The vertical offset a relatively positioned box stands at, in pixels.
int RelativeOffset(const litehtml::element& el) {
  if (el.get_element_position() != litehtml::element_position_relative) return 0;
  const litehtml::css_offsets offsets = el.get_css_offsets();
  auto pixels = [](const litehtml::css_length& length) {
    return length.is_predefined() || length.units() == litehtml::css_units_percentage ? 0
                                                                                        : static_cast<int>(length.val());
  };
  return !offsets.top.is_predefined() ? pixels(offsets.top) : -pixels(offsets.bottom);
}

}  // namespace

const litehtml::elements_vector& LineBoxItems(const litehtml::box& line) {
  return *reinterpret_cast<const litehtml::elements_vector*>(reinterpret_cast<const char*>(&line) +
                                                             offsetof(LineBoxFields, items));
}

int LineRoomLeft(const litehtml::box& line) {
  return LineBoxField(line, offsetof(LineBoxFields, boxRight)) - LineBoxField(line, offsetof(LineBoxFields, boxLeft)) -
         LineBoxField(line, offsetof(LineBoxFields, width));
}

int DropTextlessLineStruts(litehtml::box::vector& boxes) {
  int removed = 0;
  for (auto& box : boxes) {
    if (removed) box->y_shift(-removed);
    if (box->get_type() != litehtml::box_line) continue;
    litehtml::elements_vector items;
    box->get_elements(items);
    bool text = items.empty();
    int top = 0, bottom = 0;
    bool any = false;
    // Space between two boxes counts as text; at the ends of the line it collapses.
    size_t first = 0, last = items.size();
    while (first < last && items[first]->is_white_space()) ++first;
    while (last > first && items[last - 1]->is_white_space()) --last;
    for (size_t i = first; i < last && !text; ++i) {
      const litehtml::element::ptr& el = items[i];
      if (el->is_white_space()) {
        text = true;
        break;
      }
      const litehtml::style_display display = el->get_display();
      if (el->is_break() || (!el->is_replaced() && display != litehtml::display_inline_block &&
                             display != litehtml::display_inline_table)) {
        text = true;
        break;
      }
      const int at = el->top() - RelativeOffset(*el);
      top = any ? std::min(top, at) : at;
      bottom = any ? std::max(bottom, at + el->height()) : at + el->height();
      any = true;
    }
    if (text) continue;
    const int height = any ? bottom - top : 0;
    const int cut = box->height() - height;
    if (cut <= 0) continue;
    const int up = any ? top - box->top() : 0;
    for (const auto& el : items) el->get_position().y -= up;
    SetLineBoxField(*box, offsetof(LineBoxFields, height), height);
    SetLineBoxField(*box, offsetof(LineBoxFields, baseline), LineBoxField(*box, offsetof(LineBoxFields, baseline)) - up);
    removed += cut;
  }
  return removed;
}

int GrowLinesForShiftedText(litehtml::box::vector& boxes, const litehtml::element& block) {
  int added = 0;
  for (auto& box : boxes) {
    if (added) box->y_shift(added);
    if (box->get_type() != litehtml::box_line) continue;
    const litehtml::elements_vector& items = LineBoxItems(*box);
    const int height = box->height();
    // The library keeps the baseline as a distance from the line's bottom.
    const int baseline = height - LineBoxField(*box, offsetof(LineBoxFields, baseline));
    double above = 0, below = 0;
    litehtml::element* last = nullptr;
    for (const auto& item : items) {
      litehtml::element::ptr el = item->parent();
      while (el && el.get() != &block && el->get_display() == litehtml::display_inline &&
             el->get_vertical_align() != litehtml::va_super && el->get_vertical_align() != litehtml::va_sub) {
        el = el->parent();
      }
      if (!el || el.get() == &block || el->get_display() != litehtml::display_inline || el.get() == last) continue;
      last = el.get();
      litehtml::font_metrics metrics;
      el->get_font(&metrics);
      const litehtml::element::ptr parent = el->parent();
      const double parentSize = parent ? parent->get_font_size() : el->get_font_size();
      // Its own line height centred on its font, about a baseline moved as browsers move it.
      const double half = (el->line_height() - metrics.ascent - metrics.descent) / 2.0;
      if (el->get_vertical_align() == litehtml::va_super) {
        above = std::max(above, metrics.ascent + half + parentSize / 3 + 1 - baseline);
      } else {
        below = std::max(below, metrics.descent + half + parentSize / 5 + 1 - (height - baseline));
      }
    }
    const int up = static_cast<int>(std::lround(above)), down = static_cast<int>(std::lround(below));
    if (up <= 0 && down <= 0) continue;
    const int top = std::max(up, 0), grow = top + std::max(down, 0);
    for (const auto& item : items) item->get_position().y += top;
    SetLineBoxField(*box, offsetof(LineBoxFields, height), height + grow);
    const size_t baselineAt = offsetof(LineBoxFields, baseline);
    SetLineBoxField(*box, baselineAt, LineBoxField(*box, baselineAt) + std::max(down, 0));
    added += grow;
  }
  return added;
}

namespace {

// How far an inline box reaches above and below its baseline: its line
// height centred on its font's ascent and descent.
struct LineReach {
  double above = 0;
  double below = 0;
};

LineReach ReachOf(litehtml::element& el) {
  litehtml::font_metrics metrics;
  el.get_font(&metrics);
  const auto* hints = dynamic_cast<const RenderingHints*>(&el);
  const double height = hints && hints->exactLineHeight > 0 ? hints->exactLineHeight : el.line_height();
  const double half = (height - metrics.ascent - metrics.descent) / 2;
  return {metrics.ascent + half, metrics.descent + half};
}

}  // namespace

int FitLineHeights(litehtml::box::vector& boxes, const litehtml::element& block, double& carry) {
  // Inline boxes deeper than this leave their line as the library made it.
  constexpr int kDeepest = 32;
  int added = 0;
  const LineReach strut = ReachOf(const_cast<litehtml::element&>(block));
  // Quirks mode counts the strut only on lines with text of the block's own.
  const bool quirks = KeepsOldLineHeights(block);
  for (auto& box : boxes) {
    if (added) box->y_shift(added);
    const int height = box->get_type() == litehtml::box_line ? box->height() : 0;
    if (height <= 0) continue;
    // Lines of text alone, every box on the baseline; others stay as they are.
    // A line height below the font's reaches less than nothing on one side.
    constexpr double kNone = -kMaxLengthPixels;
    double above = quirks ? kNone : strut.above, below = quirks ? kNone : strut.below;
    bool fits = true, reached = !quirks;
    const litehtml::element* lastParent = nullptr;
    for (const auto& item : LineBoxItems(*box)) {
      if (item->is_break() || item->skip()) continue;
      if (item->get_display() != litehtml::display_inline_text) {
        fits = false;
        break;
      }
      litehtml::element::ptr el = item->parent();
      if (el.get() == lastParent) continue;
      lastParent = el.get();
      reached = true;
      if (el.get() == &block) {
        above = std::max(above, strut.above);
        below = std::max(below, strut.below);
      }
      for (int depth = 0; fits && el && el.get() != &block; el = el->parent(), ++depth) {
        fits = depth < kDeepest && el->get_display() == litehtml::display_inline &&
               el->get_vertical_align() == litehtml::va_baseline;
        // Quirks mode: an inline around the text's own, with no text of its
        // own here, sets no height (padding or border or not).
        if (quirks && depth > 0) continue;
        const LineReach reach = ReachOf(*el);
        above = std::max(above, reach.above);
        below = std::max(below, reach.below);
      }
      if (!el) fits = false;
      if (!fits) break;
    }
    if (!fits || !reached) continue;
    const double exact = above + below;
    const int fitted = static_cast<int>(std::lround(exact + carry));
    carry += exact - fitted;
    // The library keeps the baseline as a distance from the line's bottom.
    const size_t baselineAt = offsetof(LineBoxFields, baseline);
    const int baseline = height - LineBoxField(*box, baselineAt);
    // Text stays where the library put it on a line its block's font sets.
    const int fittedBaseline = std::abs(above - strut.above) > 0.01 ? static_cast<int>(std::lround(above)) : baseline;
    if (fitted == height && fittedBaseline == baseline) continue;
    for (const auto& item : LineBoxItems(*box)) item->get_position().y += fittedBaseline - baseline;
    SetLineBoxField(*box, offsetof(LineBoxFields, height), fitted);
    SetLineBoxField(*box, baselineAt, fitted - fittedBaseline);
    added += fitted - height;
  }
  return added;
}

bool InFlowBlock(const litehtml::element& child) { return !OutOfFlow(child) && IsFlowBlock(child) && !child.is_break(); }

bool HasFlowBlock(const litehtml::element& element) {
  for (size_t i = 0, n = element.get_children_count(); i < n; ++i) {
    if (InFlowBlock(*element.get_child(static_cast<int>(i)))) return true;
  }
  return false;
}

void LinkFlowSiblings(const litehtml::element& element) {
  const litehtml::element* before = nullptr;
  bool lineStart = true;
  for (size_t i = 0, n = element.get_children_count(); i < n; ++i) {
    litehtml::element::ptr child = element.get_child(static_cast<int>(i));
    if (OutOfFlow(*child)) continue;
    if (auto* hints = dynamic_cast<RenderingHints*>(child.get())) {
      hints->blockBefore = before;
      hints->onEmptyLine = lineStart;
    }
    before = IsFlowBlock(*child) && !child->is_break() ? child.get() : nullptr;
    lineStart = IsFlowBlock(*child);
  }
}

CollapsedMargins CollapseMargins(const litehtml::element& element, const litehtml::element* before, int height) {
  const litehtml::margins margins = element.get_margins();
  CollapsedMargins fix;
  fix.bottom = margins.bottom;
  if (!IsFlowBlock(element)) return fix;
  const int beforeBottom = before ? before->margin_bottom() : 0;
  // The library adds two negative margins; they collapse to the most negative.
  if (margins.top < 0 && beforeBottom < 0) fix.lift = std::max(margins.top, beforeBottom);
  if (margins.top < 0 || margins.bottom < 0 || beforeBottom < 0) return fix;
  if (before && (before->border_bottom() || before->padding_bottom())) fix.lift = std::min(margins.top, beforeBottom);
  // An empty block stands where the block before it ends (or, holding
  // nothing at all, where its parent's content or the line before it does:
  // floats inside give a box the library makes 0 high a height), its
  // margins joined with that block's into its bottom one, which the next
  // block's joins.
  if (height == 0 && (before || HoldsNothing(element)) && element.get_display() == litehtml::display_block &&
      !element.is_break() && !element.border_top() && !element.border_bottom() && !element.padding_top() &&
      !element.padding_bottom()) {
    const int through = std::max(margins.top, beforeBottom);
    fix.lift += through;
    fix.bottom = std::max(through, margins.bottom);
  }
  return fix;
}

void ListItem::NumberSiblings() {
  const litehtml::element::ptr list = parent();
  if (!list) return;
  const char* start = list->get_attr("start");
  int next = start ? std::atoi(start) : 1;
  bool found = false;
  for (size_t i = 0, n = list->get_children_count(); i < n; ++i) {
    auto* item = dynamic_cast<ListItem*>(list->get_child(static_cast<int>(i)).get());
    if (!item) continue;
    if (item == this) found = true;
    if (const char* value = item->get_attr("value")) next = std::atoi(value);
    if (found) {
      item->number_ = next;
      item->numbered_ = true;
    }
    next = next == INT32_MAX ? next : next + 1;
  }
}

void ListItem::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
  const litehtml::list_style_type type = m_list_style_type;
  if (m_display != litehtml::display_list_item || MarkerText(type, 0).empty()) {
    HintedTag::draw(hdc, x, y, clip);
    return;
  }
  // The library draws an item as its background and then its marker, which
  // it would number 0: the background is drawn alone, the marker here.
  draw_background(hdc, x, y, clip);
  if (!numbered_) NumberSiblings();
  litehtml::document_container* container = get_document()->container();
  const std::string text = MarkerText(type, number_) + ".";
  litehtml::position pos = m_pos;
  pos.x += x;
  pos.y += y;
  const int space = container->text_width(" ", m_font);
  litehtml::position at = pos;
  at.height = line_height();
  at.width = container->text_width(text.c_str(), m_font);
  at.x = m_list_style_position == litehtml::list_style_position_inside ? pos.x : pos.x - space - at.width;
  container->draw_text(hdc, text.c_str(), m_font, get_color("color", true, litehtml::web_color(0, 0, 0)), at);
}

bool StyleText::appendChild(const litehtml::element::ptr& child) {
  children_.push_back(child);
  return true;
}

void StyleText::set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* value) {
  if (name && value) attributes_[name] = value;
}

const litehtml::tchar_t* StyleText::get_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* def) const {
  auto found = attributes_.find(name);
  return found == attributes_.end() ? def : found->second.c_str();
}

void StyleText::parse_attributes() {
  std::string text;
  for (const auto& child : children_) child->get_text(text);
  const char* media = get_attr("media", nullptr);
  AddPageSheet(*this, WithoutCommentMarkers(std::move(text)), std::string(),
               media ? KnownMediaFeatures(media) : std::string());
}

namespace {

constexpr const char* kFileButton = "Choose File";
constexpr const char* kNoFile = "No file chosen";
// The chooser's button: its padding and border on each side, and the gap
// to the name.
constexpr int kFileButtonPadding = 6, kFileButtonBorder = 2, kFileGap = 4;

// The rows a list box shows: its size, 4 for a multiple select without one.
int ListRows(const litehtml::element& select) {
  const char* size = select.get_attr("size");
  const int rows = size ? std::atoi(size) : 0;
  if (rows > 1) return std::min(rows, 1000);
  return select.get_attr("multiple") ? 4 : 1;
}

}  // namespace

FormControl::Kind FormControl::kind() const {
  if (std::strcmp(m_tag.c_str(), "select") == 0) return ListRows(*this) > 1 ? Kind::ListBox : Kind::Select;
  if (std::strcmp(m_tag.c_str(), "textarea") == 0) return Kind::TextArea;
  const char* type = get_attr("type");
  if (IsCaseless(type, "checkbox") || IsCaseless(type, "radio")) return Kind::Toggle;
  if (IsCaseless(type, "file")) return Kind::File;
  for (const char* button : {"submit", "reset", "button"}) {
    if (IsCaseless(type, button)) return Kind::Button;
  }
  return Kind::Field;
}

std::string FormControl::ShownText() const {
  switch (kind()) {
    case Kind::Field: {
      std::string value = get_attr("value", "");
      if (IsCaseless(get_attr("type"), "password")) {
        std::string dots;
        for (size_t i = 0; i < value.size(); ++i) {
          if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) dots += "\xE2\x80\xA2";
        }
        return dots;
      }
      return value;
    }
    case Kind::Button: {
      if (const char* value = get_attr("value")) return value;
      return IsCaseless(get_attr("type"), "reset") ? "Reset" : IsCaseless(get_attr("type"), "submit") ? "Submit" : "";
    }
    case Kind::Select: {
      std::string first;
      bool haveFirst = false;
      for (const auto& option : m_children) {
        if (std::strcmp(option->get_tagName(), "option") != 0) continue;
        if (option->get_attr("selected")) return TextOf(*option);
        if (!haveFirst) first = TextOf(*option);
        haveFirst = true;
      }
      return first;
    }
    default: return {};
  }
}

void FormControl::init_font() {
  HintedTag::init_font();
  // Read past the answers a layout element keeps, which the size changes.
  if (!m_font || std::strcmp(html_tag::get_style_property("display", false, "inline"), "none") == 0) return;
  litehtml::document_container* container = get_document()->container();
  const int digit = std::max(1, container->text_width("0", m_font));
  const int line = m_font_metrics.height;
  int width = 0;
  int height = line;
  switch (kind()) {
    case Kind::Field:
      width = digit * std::clamp(std::atoi(get_attr("size", "20")), 1, 1000);
      break;
    case Kind::Toggle:
      width = height = 13;
      break;
    case Kind::Button:
      width = container->text_width(ShownText().c_str(), m_font);
      break;
    case Kind::Select:
      for (const auto& option : m_children) {
        if (std::strcmp(option->get_tagName(), "option") != 0) continue;
        width = std::max(width, container->text_width(TextOf(*option).c_str(), m_font));
      }
      width += 20;  // the arrow and its gap
      break;
    case Kind::ListBox:
      for (const auto& option : m_children) {
        if (std::strcmp(option->get_tagName(), "option") != 0) continue;
        width = std::max(width, container->text_width(TextOf(*option).c_str(), m_font));
      }
      height = line * ListRows(*this);
      break;
    case Kind::File:
      width = container->text_width(kFileButton, m_font) + 2 * (kFileButtonPadding + kFileButtonBorder) + kFileGap +
              container->text_width(kNoFile, m_font);
      height = line + 2 * (1 + kFileButtonBorder);
      break;
    case Kind::TextArea:
      width = digit * std::clamp(std::atoi(get_attr("cols", "20")), 1, 1000);
      height = line * std::clamp(std::atoi(get_attr("rows", "2")), 1, 1000);
      break;
  }
  // A width or height of auto is the control's own.
  ownHeight_ = false;
  for (auto [name, pixels] : {std::pair{"width", width}, std::pair{"height", height}}) {
    litehtml::css_length declared;
    declared.fromString(html_tag::get_style_property(name, false, "auto"), "auto");
    if (!declared.is_predefined()) continue;
    m_style.add_property(name, (std::to_string(pixels) + "px").c_str(), nullptr, true, this);
    if (std::strcmp(name, "height") == 0) ownHeight_ = true;
  }
}

void FormControl::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
  HintedTag::draw(hdc, x, y, clip);
  if (m_display == litehtml::display_none || !is_visible()) return;
  litehtml::position content = m_pos;
  content.x += x;
  content.y += y;
  litehtml::document_container* container = get_document()->container();
  const litehtml::web_color color = get_color("color", true, litehtml::web_color(0, 0, 0));
  switch (kind()) {
    case Kind::Toggle:
      PainterOf(*this).toggle(reinterpret_cast<_cairo*>(hdc), content, IsCaseless(get_attr("type"), "radio"),
                 get_attr("checked") != nullptr);
      break;
    case Kind::Select: {
      litehtml::position text = content;
      text.width = std::max(0, content.width - 20);
      DrawLine(container, hdc, ShownText(), m_font, m_font_metrics, color, text, false);
      PainterOf(*this).dropArrow(reinterpret_cast<_cairo*>(hdc), content);
      break;
    }
    case Kind::Field:
    case Kind::Button: {
      const std::string shown = ShownText();
      if (kind() == Kind::Field && shown.empty()) {
        DrawLine(container, hdc, get_attr("placeholder", ""), m_font, m_font_metrics, kPlaceholderColor, content,
                 false);
        break;
      }
      DrawLine(container, hdc, shown, m_font, m_font_metrics, color, content, kind() == Kind::Button);
      break;
    }
    case Kind::ListBox: {
      // One option a row from the first, the chosen ones on grey.
      litehtml::position row = content;
      row.height = m_font_metrics.height;
      for (const auto& option : m_children) {
        if (std::strcmp(option->get_tagName(), "option") != 0) continue;
        if (row.y >= content.bottom()) break;
        litehtml::position text = row;
        text.height = std::min(row.height, content.bottom() - row.y);
        if (option->get_attr("selected")) PainterOf(*this).chosenRow(reinterpret_cast<_cairo*>(hdc), text);
        DrawLine(container, hdc, TextOf(*option), m_font, m_font_metrics, color, text, false);
        row.y += row.height;
      }
      break;
    }
    case Kind::File: {
      // A button as buttons are drawn by default, then the name.
      litehtml::position button = content;
      button.width = container->text_width(kFileButton, m_font) + 2 * (kFileButtonPadding + kFileButtonBorder);
      PainterOf(*this).buttonFace(reinterpret_cast<_cairo*>(hdc), button, kFileButtonBorder);
      DrawLine(container, hdc, kFileButton, m_font, m_font_metrics, color, button, true);
      litehtml::position name = content;
      name.x = button.right() + kFileGap;
      name.width = std::max(0, content.right() - name.x);
      DrawLine(container, hdc, kNoFile, m_font, m_font_metrics, color, name, false);
      break;
    }
    case Kind::TextArea: {
      // Its text is laid out as its content; without any, its placeholder
      // stands on the first line.
      if (!m_children.empty()) break;
      litehtml::position line = content;
      line.height = std::min(content.height, m_font_metrics.height);
      DrawLine(container, hdc, get_attr("placeholder", ""), m_font, m_font_metrics, kPlaceholderColor, line, false);
      break;
    }
  }
}

int FormControl::get_base_line() {
  switch (kind()) {
    case Kind::Field:
    case Kind::Button:
    case Kind::Select:
    case Kind::File:
      // The line is drawn centred in the content box.
      return content_margins_bottom() + (m_pos.height - m_font_metrics.height) / 2 + m_font_metrics.descent;
    default: return HintedTag::get_base_line();
  }
}

}  // namespace platform::browser

