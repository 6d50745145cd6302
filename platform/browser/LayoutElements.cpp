/*
 * Fills gaps between the layout library and browsers, in two halves. Free functions work out font
 * sizes, margins and line spacing from the library's elements and either return the result or
 * write it back into them. The element kinds override the library's hooks: at style parsing a form
 * control gets its default size and style text becomes a sheet, and at drawing list numbers and
 * control contents are painted over the box that the base class draws. The control's size and its
 * painting share one classification and one shown text, so a change to either affects both.
 */
#include "platform/browser/LayoutElements.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <vector>

#include "platform/browser/BoxPainting.h"

namespace platform::browser {

namespace {

// False when either side is null, so the result of a missing attribute can be passed in unchecked.
bool IsCaseless(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// The cast is needed because the library's get_text is not const; the text is appended to a fresh
// string.
std::string TextOf(const litehtml::element& e) {
  std::string text;
  const_cast<litehtml::element&>(e).get_text(text);
  return text;
}

// The container's drawing of `text` in `font` at the left of `box`,
// centred in its height and clipped to it.
void DrawLine(litehtml::document_container* container, litehtml::uint_ptr hdc, const std::string& text,
              litehtml::uint_ptr font, const litehtml::font_metrics& metrics, litehtml::web_color color,
              const litehtml::position& box, bool centred) {
  if (text.empty() || !font) return;
  litehtml::position line = box;
  line.height = metrics.height;
  // A box shorter than the line gives a negative offset, so the text sticks out evenly above and
  // below and the clip cuts it.
  line.y = box.y + (box.height - metrics.height) / 2;
  if (centred) line.x = box.x + (box.width - container->text_width(text.c_str(), font)) / 2;
  litehtml::border_radiuses none;
  // The clip is pushed and popped around the one drawing call; a return between them would leave
  // it on for whatever is drawn next.
  container->set_clip(box, none, true, true);
  container->draw_text(hdc, text.c_str(), font, color, line);
  container->del_clip();
}

}  // namespace

namespace {

// Browsers' pixels for xx-small..xxx-large where the default size is 16 px
// (serif, sans-serif) and 13 px (the generic monospace family).
constexpr int kKeywordPixels[2][8] = {{9, 10, 13, 16, 18, 24, 32, 48}, {9, 10, 12, 13, 14, 19, 26, 39}};
// In the same order as the columns of kKeywordPixels: the index found here picks the pixel size
// there.
constexpr const char* kKeywords[8] = {"xx-small", "x-small", "small", "medium",
                                      "large",    "x-large", "xx-large", "xxx-large"};
constexpr int kMedium = 3;

int KeywordIndex(const char* value) {
  for (int i = 0; i < 8; ++i) {
    if (IsCaseless(value, kKeywords[i])) return i;
  }
  return -1;
}

// A family list that is the generic monospace family alone, unquoted.
bool IsGenericMonospace(const char* family) {
  if (!family) return false;
  while (std::isspace(static_cast<unsigned char>(*family))) ++family;
  // Matches the first nine characters, then accepts nothing but white space after them: "monospace
  // " passes, while "monospace, serif" and a quoted name fail.
  if (strncasecmp(family, "monospace", 9) != 0) return false;
  for (family += 9; *family; ++family) {
    if (!std::isspace(static_cast<unsigned char>(*family))) return false;
  }
  return true;
}

}  // namespace

// Returns the origin that the element's children inherit, and in `pixels` the size to use, or 0
// when the declared or inherited size can stand as it is. A keyword size is looked up in the
// table; a relative one is worked out from the parent and then scaled if the family turned. With a
// 16 px parent, "2em" together with a turn to monospace gives 32 * 13 / 16 = 26.
FontSizeOrigin ResolveFontSize(const FontSizeOrigin& parent, int parentSize, const char* family, const char* size,
                               int* pixels) {
  FontSizeOrigin own = parent;
  *pixels = 0;
  if (family) own.monospace = IsGenericMonospace(family);
  const bool turned = own.monospace != parent.monospace;
  double base = parentSize;  // the size before the family's turn
  if (size && !IsCaseless(size, "inherit")) {
    // Becomes -1 for a size that is no keyword, so a later turn of family in a child scales by
    // ratio instead of reading the table.
    own.keyword = KeywordIndex(size);
    if (own.keyword >= 0) {
      own.absolute = false;
      *pixels = kKeywordPixels[own.monospace ? 1 : 0][own.keyword];
      return own;
    }
    char* end = nullptr;
    const double number = std::strtod(size, &end);
    if (IsCaseless(size, "smaller") || IsCaseless(size, "larger")) {
      // "smaller" and "larger" set pixels even when the family did not turn: from 16 they give 13
      // and 19. The em and percentage cases only set the base, leaving pixels at 0 unless the
      // scaling below applies.
      base = IsCaseless(size, "smaller") ? std::max(1.0, parentSize / 1.2) : parentSize * 1.2;
      *pixels = static_cast<int>(std::lround(base));
    } else if (end != size && IsCaseless(end, "em")) {
      base = parentSize * number;
    } else if (end != size && IsCaseless(end, "%")) {
      base = parentSize * number / 100;
    } else {
      // Any other size, such as one in px, is marked absolute, which keeps a change of family from
      // scaling it here or in children that inherit it.
      own.absolute = true;
      return own;
    }
  } else if (turned && !own.absolute && own.keyword >= 0) {
    *pixels = kKeywordPixels[own.monospace ? 1 : 0][own.keyword];
    return own;
  }
  // A family turned monospace or back under a size that is not absolute:
  // the size scales by the ratio of the two defaults.
  if (turned && !own.absolute) {
    const double scaled = own.monospace ? base * 13 / 16 : base * 16 / 13;
    *pixels = std::clamp(static_cast<int>(std::lround(scaled)), 1, 10000);
  }
  return own;
}

void ExLengthsToPixels(litehtml::style& style, int xHeight) {
  static const char* const kLengths[] = {
      "width",          "height",        "min-width",          "min-height",         "max-width",
      "max-height",     "margin-left",   "margin-right",       "margin-top",         "margin-bottom",
      "padding-left",   "padding-right", "padding-top",        "padding-bottom",     "text-indent",
      "left",           "right",         "top",                "bottom",             "line-height",
      "border-left-width", "border-right-width", "border-top-width", "border-bottom-width"};
  for (const char* name : kLengths) {
    const char* value = style.get_property(name);
    if (!value) continue;
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    // Takes a number directly followed by lower-case "ex" and nothing else; keywords such as
    // "auto" leave `end` at the start and are skipped. With an x-height of 7, "2ex" becomes 14 px.
    if (end == value || std::strcmp(end, "ex") != 0) continue;
    const std::string pixels = std::to_string(number * xHeight) + "px";
    style.add_property(name, pixels.c_str(), nullptr, false, nullptr);
  }
}

void JustifyLine(litehtml::box& line, int right) {
  litehtml::elements_vector items;
  line.get_elements(items);
  // The words' span: spaces before the first and after the last stay as they are.
  size_t first = 0, last = items.size();
  while (first < last && items[first]->is_white_space()) ++first;
  while (last > first && items[last - 1]->is_white_space()) --last;
  // The first test also covers an empty line, and must come first because back() needs an item.
  if (last == first || items.back()->is_break()) return;
  int spaces = 0;
  for (size_t i = first; i < last; ++i) spaces += items[i]->is_white_space() ? 1 : 0;
  const int extra = right - items[last - 1]->right();
  if (spaces == 0 || extra <= 0) return;
  int shift = 0;
  int space = 0;
  // Runs past `last` so that trailing spaces move along with the words, though they are not
  // widened.
  for (size_t i = first; i < items.size(); ++i) {
    items[i]->get_position().x += shift;
    if (i < last && items[i]->is_white_space()) {
      // Differences of running totals spread the rounding, so the parts add up to exactly `extra`:
      // 10 pixels over 3 spaces give 3, 3 and 4.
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

// The first child in the flow decides: if it is inline the answer is null, even when blocks follow
// it.
litehtml::element::ptr FirstFlowChild(const litehtml::element& element) {
  for (size_t i = 0, n = element.get_children_count(); i < n; ++i) {
    litehtml::element::ptr child = element.get_child(static_cast<int>(i));
    if (OutOfFlow(*child)) continue;
    return IsFlowBlock(*child) ? child : nullptr;
  }
  return nullptr;
}

namespace {

litehtml::element::ptr LastFlowChild(const litehtml::element& element) {
  for (size_t i = element.get_children_count(); i > 0; --i) {
    litehtml::element::ptr child = element.get_child(static_cast<int>(i - 1));
    if (OutOfFlow(*child)) continue;
    return IsFlowBlock(*child) ? child : nullptr;
  }
  return nullptr;
}

}  // namespace

// Handles the top edge and then the bottom one. Blocks passed on the way down are collected, and
// all get the same margin at the end: for a div around a paragraph with a 20 px margin of the
// page's own, the div gets 20; if the paragraph's margin is quirky, both get 0.
void DropQuirkyMargins(const litehtml::element& container) {
  for (const bool top : {true, false}) {
    // Down the blocks whose margins collapse into the container's edge, to
    // the first with a margin the page set itself: the margin they share
    // is that one's, or none.
    std::vector<RenderingHints*> chain;
    int kept = 0;
    litehtml::element::ptr child = top ? FirstFlowChild(container) : LastFlowChild(container);
    // A null child, or one without hints, ends the descent here.
    while (auto* hints = dynamic_cast<RenderingHints*>(child.get())) {
      const char* own = child->get_style_property(top ? "margin-top" : "margin-bottom", false, nullptr);
      // A margin of zero, or a value that does not start with a number such as "auto", does not
      // stop the search.
      if (own && !IsQuirkyMargin(own) && std::strtod(own, nullptr) != 0) {
        kept = top ? child->margin_top() : child->margin_bottom();
        break;
      }
      chain.push_back(hints);
      // A border or padding at this edge separates the block from its children's margins, so the
      // descent ends, but the block itself is already in the chain.
      if (top ? child->border_top() || child->padding_top() : child->border_bottom() || child->padding_bottom()) break;
      child = top ? FirstFlowChild(*child) : LastFlowChild(*child);
    }
    for (RenderingHints* hints : chain) hints->SetMargin(top, kept);
  }
}

// Tells each child in the flow which block directly precedes it and whether it starts on an empty
// line. Inline content or a break in between clears the block before; children out of the flow
// change neither.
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

// `lift` is how far to move the element up and `bottom` the bottom margin it should then have.
// Take a block before with a bottom margin of 16 and an empty block with margins 10 and 30: the
// lift is 16, or 10 + 16 = 26 when the block before has a bottom border or padding, and the bottom
// margin is 30.
CollapsedMargins CollapseMargins(const litehtml::element& element, const litehtml::element* before, int height) {
  const litehtml::margins margins = element.get_margins();
  CollapsedMargins fix;
  fix.bottom = margins.bottom;
  // With a negative margin on either side, or no block directly before, nothing is lifted and the
  // element keeps its own bottom margin.
  if (!before || !IsFlowBlock(element) || margins.top < 0 || margins.bottom < 0 || before->margin_bottom() < 0) {
    return fix;
  }
  if (before->border_bottom() || before->padding_bottom()) fix.lift = std::min(margins.top, before->margin_bottom());
  // An empty block stands where the block before it ends, its margins
  // joined with that block's into its bottom one.
  if (height == 0 && element.get_display() == litehtml::display_block && !element.is_break() &&
      !element.border_top() && !element.border_bottom() && !element.padding_top() && !element.padding_bottom()) {
    const int through = std::max(margins.top, before->margin_bottom());
    fix.lift += through;
    fix.bottom = std::max(through, margins.bottom);
  }
  return fix;
}

// Counts from the start of the list, since values on earlier items shift later ones, but stores
// numbers only from this item on. With start="3" and value="7" on the second of three items, they
// are 3, 7 and 8.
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
    // Stays at the largest value, as adding one would overflow a signed int.
    next = next == INT32_MAX ? next : next + 1;
  }
}

void ListItem::draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) {
  const litehtml::list_style_type type = m_list_style_type;
  // The number 0 is a probe: an empty result means the type has no counted marker, and the base
  // class draws the item unchanged.
  std::string text = m_display == litehtml::display_list_item ? MarkerText(type, 0) : std::string();
  if (text.empty()) {
    HintedTag::draw(hdc, x, y, clip);
    return;
  }
  // The library numbers every item 0: it draws no marker, and this one does.
  m_list_style_type = litehtml::list_style_type_none;
  HintedTag::draw(hdc, x, y, clip);
  // Restored at once, or the next draw would find no marker type.
  m_list_style_type = type;
  // Done at the first draw and kept; one walk also numbers the following items, so they need none
  // of their own.
  if (!numbered_) NumberSiblings();
  litehtml::document_container* container = get_document()->container();
  text = MarkerText(type, number_) + ".";
  litehtml::position pos = m_pos;
  pos.x += x;
  pos.y += y;
  const int space = container->text_width(" ", m_font);
  litehtml::position at = pos;
  at.height = line_height();
  at.width = container->text_width(text.c_str(), m_font);
  // Outside, the marker ends one space left of the content: content at 40, a marker 14 wide and a
  // space of 4 put it at 22.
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

// Needs the children to have been appended already. Their texts are joined before parsing, so a
// rule split between two of them stays whole.
void StyleText::parse_attributes() {
  std::string text;
  for (const auto& child : children_) child->get_text(text);
  get_document()->add_stylesheet(WithoutCommentMarkers(std::move(text)).c_str(), nullptr, get_attr("media", nullptr));
}

// Tag names are compared exactly, type values without regard to case. A missing or unlisted type
// falls through to a one-line field.
FormControl::Kind FormControl::kind() const {
  if (std::strcmp(m_tag.c_str(), "select") == 0) return Kind::Select;
  if (std::strcmp(m_tag.c_str(), "textarea") == 0) return Kind::TextArea;
  const char* type = get_attr("type");
  if (IsCaseless(type, "checkbox") || IsCaseless(type, "radio")) return Kind::Toggle;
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
          // Skips UTF-8 continuation bytes, so a password shows one bullet per code point, not per
          // byte.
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
      // Looks at direct children only; the first option marked selected wins, otherwise the first
      // option is shown.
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

// The base class runs first because the measurements below need the font and its metrics.
void FormControl::parse_styles(bool is_reparse) {
  HintedTag::parse_styles(is_reparse);
  if (m_display == litehtml::display_none || !m_font) return;
  litehtml::document_container* container = get_document()->container();
  const int digit = std::max(1, container->text_width("0", m_font));
  const int line = m_font_metrics.height;
  int width = 0;
  int height = line;
  switch (kind()) {
    case Kind::Field:
      // The clamp turns zero, negative or non-numeric sizes into 1 and bounds the product: a digit
      // 8 px wide and the default 20 give 160.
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
    case Kind::TextArea:
      width = digit * std::clamp(std::atoi(get_attr("cols", "20")), 1, 1000);
      height = line * std::clamp(std::atoi(get_attr("rows", "2")), 1, 1000);
      break;
  }
  // Only a width or height that the page left open is filled in, each independently of the other.
  if (m_css_width.is_predefined()) m_css_width.set_value(static_cast<float>(width), litehtml::css_units_px);
  if (m_css_height.is_predefined()) m_css_height.set_value(static_cast<float>(height), litehtml::css_units_px);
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
      DrawToggle(reinterpret_cast<_cairo*>(hdc), content, IsCaseless(get_attr("type"), "radio"),
                 get_attr("checked") != nullptr);
      break;
    case Kind::Select: {
      litehtml::position text = content;
      // The same 20 pixels that parse_styles adds for the arrow; the two must change together, or
      // the text would run under it or be cut short.
      text.width = std::max(0, content.width - 20);
      DrawLine(container, hdc, ShownText(), m_font, m_font_metrics, color, text, false);
      DrawDropArrow(reinterpret_cast<_cairo*>(hdc), content);
      break;
    }
    case Kind::Field:
    case Kind::Button:
      DrawLine(container, hdc, ShownText(), m_font, m_font_metrics, color, content, kind() == Kind::Button);
      break;
    case Kind::TextArea: break;  // its text is laid out as its content
  }
}

}  // namespace platform::browser
