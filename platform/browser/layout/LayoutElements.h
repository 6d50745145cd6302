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
#include <litehtml/el_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/browser/layout/BlockFlow.h"
#include "platform/browser/layout/BoxPainter.h"
#include "platform/browser/style/BoxDeclarations.h"
#include "platform/browser/style/ElementStyles.h"
#include "platform/browser/layout/TableLayout.h"
#include "platform/browser/style/CssMath.h"
#include "platform/browser/style/CustomProperties.h"
#include "platform/browser/style/Declarations.h"
#include "platform/browser/style/ElementCascade.h"
#include "platform/browser/style/FontSizes.h"

namespace platform::browser {

// A style one child worked out, which its later siblings of the same
// kind, tag and declared style take over; the tree holds `donor`. What the
// donor's own children changed afterwards is kept as it was.
struct SharedStyle {
  const std::type_info* kind = nullptr;
  std::string key;
  const litehtml::element* donor = nullptr;
  litehtml::style_display display = litehtml::display_inline;
  int marginTop = 0;
};

// The last few styles among one parent's children, so that siblings
// styled in turns (rows striped by :nth-child) find theirs too.
class SharedStyles {
 public:
  const SharedStyle* Find(const std::type_info& kind, const std::string& key) const {
    for (const SharedStyle& style : kept_) {
      if (style.kind == &kind && style.key == key) return &style;
    }
    return nullptr;
  }
  SharedStyle& Next() { return kept_[next_++ % std::size(kept_)]; }

 private:
  SharedStyle kept_[4];
  size_t next_ = 0;
};

// The widths a layout lays an element out at for one pass in place of
// those its style gives: a flex item at the width its line gives it, or
// measured at its content's. The style itself is never written.
struct WidthsForPass {
  std::optional<litehtml::css_length> width;  // in place of its width; unset: its style's
  bool noMaxWidth = false;                    // its max-width left out
};

// The widths of the pass an element is being laid out in, as it settles
// them from its WidthsForPass and its style.
struct PassWidths {
  std::optional<litehtml::css_length> width;  // in place of its width; unset outside a pass
  bool noMaxWidth = false;                    // its max-width left out
  bool minWidthWins = false;                  // its min-width stands for its width
};

// A length of `auto`.
inline litehtml::css_length AutoLength() {
  litehtml::css_length length;
  length.predef(0);
  return length;
}

// What an element keeps for HTML's rendering beyond the library's own.
class RenderingHints {
 public:
  virtual ~RenderingHints() = default;
  FontSizeOrigin fontOrigin;  // for its children's fonts
  double exactFontSize = 0;   // its font size before the library rounds it
  double exactLineHeight = 0;  // its line height before the library rounds it; 0: the library's own
  // The block in the flow right before it, when nothing inline comes
  // between them; the tree holds it.
  const litehtml::element* blockBefore = nullptr;
  bool onEmptyLine = false;  // nothing inline before it since the last line ended
  bool measuring = false;  // laid out to find the width its content asks, or inside such a box
  // Its text-align centres the blocks inside it too, as HTML's align and
  // center do; inherited where a descendant sets no text-align of its own.
  bool centresBlocks = false;
  // Its top and bottom margins are the master sheet's, which quirks mode
  // drops at the edges of the body and of table cells.
  bool quirkyTopMargin = false;
  bool quirkyBottomMargin = false;
  std::shared_ptr<const VariableScope> variables;  // its custom properties, for its children
  std::unique_ptr<SharedStyles> childStyles;  // while its children are styled
  // An inline holding a block, laid out as a block (see parse_styles).
  bool inlineAroundBlock = false;
  // The inline whose content before or after its blocks this element
  // carries on the lines around it; null for an element of the markup.
  const litehtml::element* continues = nullptr;
  bool continued = false;  // an inline some of whose content such an element carries

  // What its next layout passes are laid out at; the layout sets it
  // around a pass of its own and puts back what was there.
  WidthsForPass pass;
  PassWidths passWidths;  // of the pass it is being laid out in

  // Sets its used top or bottom margin in pixels, in place of its style's:
  // a margin the flow collapsed into it or quirks mode dropped. Its layouts
  // keep it until its style is worked out again; the style stays as it is.
  virtual void SetMargin(bool top, int pixels) = 0;
  // Its margins as SetMargin left them (top, bottom), and those put back:
  // a style worked out again in place keeps what its parent's set.
  virtual std::array<std::optional<int>, 2> SetMargins() const = 0;
  virtual void PutSetMargins(const std::array<std::optional<int>, 2>& margins) = 0;
  // Its style is to be worked out again: what its last layouts kept of
  // its margins goes.
  virtual void ForgetLaidOutMargins() = 0;
};

// Adds a style sheet's text to the page of `element` after those before
// it, with the URL its references are read against (empty: the page's) and
// its media (empty: all). The page parses each text once and keeps it.
void AddPageSheet(const litehtml::element& element, const std::string& text, const std::string& base,
                  const std::string& media);
// The text of the sheet `url` names, as far as it has arrived, for the page
// of `element`, with its own URL in `base`; false for none.
bool ImportPageSheet(const litehtml::element& element, const std::string& url, std::string* text, std::string* base);

// Whether the page of `element` is laid out in quirks mode.
bool InQuirksMode(const litehtml::element& element);
// Whether its lines take quirks mode's heights (DropTextlessLineStruts): in
// quirks and limited quirks mode.
bool KeepsOldLineHeights(const litehtml::element& element);
// What draws the parts of `element`'s boxes, as its layout was given it.
const BoxPainter& PainterOf(const litehtml::element& element);

// Quirks mode's margins of the body and of table cells: the master sheet's
// margins of the first and last blocks inside `container` (and of the
// blocks whose margins collapse into theirs) are dropped.
void DropQuirkyMargins(const litehtml::element& container);

// Whether `element`'s width is that of its content: a float, inline block
// or absolutely placed box of auto width.
bool SizedToContent(const litehtml::element& element);
// Whether the nearest box around `element` that is sized to its content or
// has a width of its own is being measured (RenderingHints::measuring).
bool InMeasuredBox(const litehtml::element& element);

// Whether `display` stands in the flow of blocks: block, list item, table.
bool IsFlowBlockDisplay(litehtml::style_display display);

// Quirks mode's line heights: a line holding no text (images, inline
// blocks, white space) is as tall as the boxes on it, without the strut of
// its block's font. Moves the boxes after such lines up; the height taken
// out of `boxes` in all.
int DropTextlessLineStruts(litehtml::box::vector& boxes);

// The items of a line box (of type box_line), read in place.
const litehtml::elements_vector& LineBoxItems(const litehtml::box& line);
// The pixels a line box (of type box_line) has left for more items.
int LineRoomLeft(const litehtml::box& line);

// Grows each of the lines in `boxes`, of `block`, that holds text raised or
// lowered by vertical-align super or sub past its edges, as browsers hold
// it; the pixels added to all of them.
int GrowLinesForShiftedText(litehtml::box::vector& boxes, const litehtml::element& block);

// Whether a block stands in the flow among the children of `element`.
bool HasFlowBlock(const litehtml::element& element);
// Whether `child` is a block in its parent's flow (not a line break).
bool InFlowBlock(const litehtml::element& child);

// Sets `blockBefore` and `onEmptyLine` of the children of `element`.
void LinkFlowSiblings(const litehtml::element& element);

// How a block just laid out moves up, and the bottom margin it takes, for
// its margins to collapse where the library leaves them apart: with the
// bottom margin of the block `before` it when that one has a bottom border
// or padding (the library takes the margin a block passes through its
// parent's bottom for the one it shares with its next sibling), and through
// the block itself when it is empty (`height` 0, no border or padding).
struct CollapsedMargins {
  int lift = 0;
  int bottom = 0;
};
CollapsedMargins CollapseMargins(const litehtml::element& element, const litehtml::element* before, int height);

// Sets the height of each line of text in `boxes`, of `block`, as browsers
// work it out: each inline box's line height centred on its font about the
// shared baseline, the block's own (the strut) among them, where the library
// takes the tallest line height alone. Fractions carry in `carry` from line
// to line in the order they are laid out, so that lines of 21.6 px stack as
// they do in browsers rather than at 22 px each. Moves the boxes after a line
// that changed; the pixels added to all of them (fewer than none when they
// got shorter).
int FitLineHeights(litehtml::box::vector& boxes, const litehtml::element& block, double& carry);
// The fraction of a pixel the lines of the page `element` is in carry.
double& LineHeightCarry(const litehtml::element& element);

// The font size before rounding of the root of `element`'s tree, which
// rem lengths count in; 16 px for the root itself.
double RootFontSize(const litehtml::element& element);

// What calc() and the like in the font size `size` of `element` count in:
// its parent's font (`parentFontPixels` before rounding), the root's, the
// view.
LengthBasis FontSizeBasis(litehtml::element& element, double parentFontPixels, const char* size);

// Widens the spaces between the words of `line` so that its last word
// ends at `right`; nothing for a line that ends in a break or has no space.
void JustifyLine(litehtml::box& line, int right);

// A length given by calc(), min(), max() or clamp(), which the library
// cannot read: worked out each time its element is laid out.
struct MathLength {
  litehtml::css_length* slot;
  std::string text;
  bool vertical;  // its percentages are of the containing block's height
};

// The lengths of `element` whose `values` (in the order of `names`) are
// such expressions, for its `slots`.
std::vector<MathLength> FindMathLengths(const litehtml::element& element, litehtml::css_length* const* slots,
                                        size_t count);

// What the relative units of `element`'s lengths are worth, in a font of
// `fontSize` pixels (its own where not above 0); percentages of nothing,
// and ch half an em unless `needsZeroWidth`.
LengthBasis LengthBasisOf(litehtml::element& element, double fontSize, bool needsZeroWidth);

// Sets each of `lengths` in pixels, percentages of `width` (or of the
// parent's height for vertical ones).
void ResolveMathLengths(litehtml::element& element, std::vector<MathLength>& lengths, int width,
                        double fontSize);

// Whether `element` is a ::before or ::after block with nothing in the flow
// inside it and no height, whose margins collapse through it.
bool IsEmptyGeneratedBlock(const litehtml::element& element);

// The first child of `element` that the library lays out as a block in
// the flow, when nothing inline comes before it; null for none. Empty
// blocks without margins before it are passed over (`pastEmpty`).
litehtml::element::ptr FirstFlowChild(const litehtml::element& element, bool& pastEmpty);
// The index of the child FirstFlowChild stops at, block or not; the count
// of children where it passes them all.
size_t FlowHeadIndex(const litehtml::element& element, bool& pastEmpty);
// Whether the top margin of `el` meets its first child's: a block in the
// flow with no top border or padding that holds its own flow.
bool TopMarginMeetsFirstChilds(const litehtml::element& el);
// Past empty blocks the library collapses no margin with the first child
// `first`, nor with the first children whose margins `first` took: their
// positive top margins, taken by the block around, are dropped.
void DropMarginsTaken(litehtml::element& first);

// The style rules' declarations parsed for the page `e` is in.
DeclarationCache& DeclarationsOf(const litehtml::element& e);
// The cascade style/ keeps for `e`: the rules it matched and its hints,
// until its computed declarations are handed to the library's style.
ElementCascade& CascadeOf(const litehtml::element& e);
// The cascade style/ keeps for `box`, the ::before (`before`) or ::after
// box of `owner`.
ElementCascade& PseudoCascadeOf(const litehtml::element& owner, bool before, const litehtml::element& box);
// Notes, for the page `e` is in, an inline laid out as a block because it
// holds one, and an element whose own style sets overflow-wrap or
// word-wrap: the layout looks for the lines they need only where some are.
void NoteInlineAroundBlock(const litehtml::element& e);
void NoteWordWrap(litehtml::element& e);

// An element of the library's kind `Tag` with its presentational
// attributes as styles and browsers' font size keywords.
template <class Tag>
class HintedTag : public Tag, public RenderingHints {
  friend struct BlockFlow<HintedTag>;

 public:
  using Tag::Tag;

  // The library parses attributes after the master sheet and before the
  // page's styles: hints go between them. What it reads from attributes
  // itself it writes as styles of its own, which are hints too.
  void parse_attributes() override {
    if (const char* style = this->get_attr("style")) this->set_attr("style", UsableDeclarations(style).c_str());
    Tag::parse_attributes();
    ElementCascade& cascade = CascadeOf(*this);
    cascade.AddDeclared(this->m_style);
    this->m_style.clear();
    std::string hints = PresentationalStyle(*this);
    if (std::strcmp(this->get_tagName(), "table") == 0 && InQuirksMode(*this)) {
      hints += hints.empty() ? kQuirksTableStyle : std::string("; ") + kQuirksTableStyle;
    }
    if (!hints.empty()) cascade.AddHints(hints, *this);
  }

  void parse_styles(bool is_reparse) override {
    // Siblings alike in all that styles them compute the same style: each
    // after the first takes it over, which on pages of 10^5 like elements
    // is most of the work of a layout.
    const auto* parentHints = is_reparse ? nullptr : dynamic_cast<const RenderingHints*>(this->parent().get());
    SharedStyles* siblings = parentHints ? parentHints->childStyles.get() : nullptr;
    std::string key;
    const bool keyed = siblings && SharesStyle() && StyleKey(key);
    if (const SharedStyle* donor = keyed ? siblings->Find(typeid(*this), key) : nullptr) {
      TakeStyle(*donor);
      StyleChildren();
    } else {
      ComputeStyle(is_reparse);
      if (keyed && mathLengths_.empty() && outlineMath_.empty() && this->m_bg.m_image.empty() &&
          !this->get_style_property("list-style-image", true, nullptr)) {
        SharedStyle& kept = siblings->Next();
        kept.kind = &typeid(*this);
        kept.key = std::move(key);
        kept.donor = this;
        kept.display = this->m_display;
        kept.marginTop = this->m_margins.top;
      }
    }
    // An inline holding a block is laid out as browsers split it: the block
    // between lines of what comes before and after it. A build carries what
    // it holds before and after its blocks on those lines (see
    // ContinueInlinesAroundBlocks).
    inlineAroundBlock = this->m_display == litehtml::display_inline && HasFlowBlock(*this);
    if (inlineAroundBlock) {
      this->m_display = litehtml::display_block;
      NoteInlineAroundBlock(*this);
    }
    if (this->get_style_property("overflow-wrap", false, nullptr) || this->get_style_property("word-wrap", false, nullptr)) {
      NoteWordWrap(*this);
    }
    // The library's table grid takes its rows from row groups alone: a
    // header or footer group (a table's head and foot) is laid out as one,
    // where it stands.
    if (this->m_display == litehtml::display_table_header_group ||
        this->m_display == litehtml::display_table_footer_group) {
      this->m_display = litehtml::display_table_row_group;
    }
    const char* tag = this->get_tagName();
    if ((std::strcmp(tag, "body") == 0 || std::strcmp(tag, "td") == 0 || std::strcmp(tag, "th") == 0) &&
        InQuirksMode(*this)) {
      DropQuirkyMargins(*this);
    }
    CollapseFirstChildMargin();
    LinkFlowSiblings(*this);
  }

  // Whether a sibling alike may take over this kind's style: not where
  // the kind changes it after it is worked out.
  virtual bool SharesStyle() const { return !std::is_base_of_v<litehtml::el_image, Tag>; }
  // Whether its height is one it gave itself (a form control's), a content
  // height whatever its box sizing.
  virtual bool HeightIsItsOwn() const { return false; }

 private:
  // The element's own style worked out, and its children's after it.
  void ComputeStyle(bool is_reparse) {
    // A style attribute with var()s comes after the rules from the cascade,
    // and is kept from the library meanwhile, which adds any other itself.
    const char* attribute = this->get_attr("style");
    const std::string own = attribute && std::strchr(attribute, kPendingMark) ? attribute : std::string();
    if (!own.empty()) this->set_attr("style", "");
    setMargins_[0].reset();
    setMargins_[1].reset();
    variables = CascadeOf(*this).TakeComputed(this->m_style, own, InheritedVariables(), *this);
    if (!is_reparse && this->m_children.size() > 1) childStyles = std::make_unique<SharedStyles>();
    Tag::parse_styles(is_reparse);
    childStyles.reset();
    if (!own.empty()) this->set_attr("style", own.c_str());
    exactLineHeight = ExactLineHeight(this->get_style_property("line-height", true, nullptr),
                                      exactFontSize > 0 ? exactFontSize : this->m_font_size);
    if (exactLineHeight > 0) this->m_line_height = static_cast<int>(std::lround(exactLineHeight));
    FindOwnMathLengths();
  }

  // Its lengths by calc() and the like, each kept in its slot of
  // mathSlots_, read as auto (as the library reads them) until a layout
  // works it out. Margins and paddings are worked out with the library's
  // (calc_outlines), the others at each layout of the box.
  void FindOwnMathLengths() {
    litehtml::css_length* slots[kMathSlots];
    for (size_t i = 0; i < kMathSlots; ++i) slots[i] = &mathSlots_[i];
    mathLengths_ = FindMathLengths(*this, slots, kMathSlots);
    byMath_ = 0;
    outlineMath_.clear();
    indentMath_.clear();
    std::erase_if(mathLengths_, [this](const MathLength& length) {
      const auto slot = static_cast<size_t>(length.slot - mathSlots_);
      byMath_ |= 1u << slot;
      *length.slot = AutoLength();
      // A text indent in percent is of the box's own width, known as its lines are laid.
      if (slot == kMathTextIndent) {
        indentMath_.assign(1, length);
        return true;
      }
      const bool outline = slot >= kMathMarginLeft && slot <= kMathPaddingBottom;
      if (outline) outlineMath_.push_back(length);
      return outline;
    });
  }

  // What the element's style is worked out from, beyond its parent: its
  // kind's tag and alignment, and its declared style with presentational
  // attributes; false where more goes in (a style attribute, var()s).
  bool StyleKey(std::string& key) const {
    const char* attribute = this->get_attr("style");
    const ElementCascade& cascade = CascadeOf(*this);
    if ((attribute && *attribute) || cascade.HoldsVariables()) return false;
    key = this->m_tag;
    key += '\0';
    if (const char* align = this->get_attr("align")) key += align;
    key += '\0';
    AppendDeclared(cascade.Declared(), key);
    return true;
  }

  // The style of `shared`'s donor, a sibling of the same kind.
  void TakeStyle(const SharedStyle& shared) {
    const auto& from = static_cast<const HintedTag&>(*shared.donor);
    CascadeOf(*this).Drop();
    this->m_style = from.m_style;
    this->m_vertical_align = from.m_vertical_align;
    this->m_text_align = from.m_text_align;
    this->m_display = shared.display;
    this->m_list_style_type = from.m_list_style_type;
    this->m_list_style_position = from.m_list_style_position;
    this->m_white_space = from.m_white_space;
    this->m_float = from.m_float;
    this->m_clear = from.m_clear;
    this->m_bg = from.m_bg;
    this->m_el_position = from.m_el_position;
    this->m_line_height = from.m_line_height;
    this->m_lh_predefined = from.m_lh_predefined;
    this->m_font = from.m_font;
    this->m_font_size = from.m_font_size;
    this->m_font_metrics = from.m_font_metrics;
    this->m_css_margins = from.m_css_margins;
    this->m_css_padding = from.m_css_padding;
    this->m_css_borders = from.m_css_borders;
    this->m_css_width = from.m_css_width;
    this->m_css_height = from.m_css_height;
    this->m_css_min_width = from.m_css_min_width;
    this->m_css_min_height = from.m_css_min_height;
    this->m_css_max_width = from.m_css_max_width;
    this->m_css_max_height = from.m_css_max_height;
    this->m_css_offsets = from.m_css_offsets;
    this->m_css_text_indent = from.m_css_text_indent;
    this->m_overflow = from.m_overflow;
    this->m_visibility = from.m_visibility;
    this->m_z_index = from.m_z_index;
    this->m_box_sizing = from.m_box_sizing;
    this->m_css_border_spacing_x = from.m_css_border_spacing_x;
    this->m_css_border_spacing_y = from.m_css_border_spacing_y;
    this->m_border_spacing_x = from.m_border_spacing_x;
    this->m_border_spacing_y = from.m_border_spacing_y;
    this->m_border_collapse = from.m_border_collapse;
    this->m_margins = from.m_margins;
    this->m_margins.top = shared.marginTop;
    mathLengths_.clear();
    outlineMath_.clear();
    indentMath_.clear();
    byMath_ = 0;
    setMargins_[0].reset();
    setMargins_[1].reset();
    this->m_padding = from.m_padding;
    this->m_borders = from.m_borders;
    fontOrigin = from.fontOrigin;
    exactFontSize = from.exactFontSize;
    exactLineHeight = from.exactLineHeight;
    centresBlocks = from.centresBlocks;
    quirkyTopMargin = from.quirkyTopMargin;
    quirkyBottomMargin = from.quirkyBottomMargin;
    variables = from.variables;
    inCentringParent_ = from.inCentringParent_;
  }

  void StyleChildren() {
    if (this->m_children.size() > 1) childStyles = std::make_unique<SharedStyles>();
    for (const litehtml::element::ptr& child : this->m_children) child->parse_styles(false);
    childStyles.reset();
  }

 public:

  // The library aligns justified lines to the left: their spaces are
  // widened here once the lines are laid out.
  int render(int x, int y, int max_width, bool second_pass) override {
    if (marginsFixed_) this->m_margins = laidOutMargins_;
    const int width = RenderBox(x, y, max_width, second_pass);
    SettleRendered(max_width);
    return width;
  }

 private:
  // Its box once laid out in `max_width`, by browsers' rules the library
  // lacks. (Apart from render, whose frame stays on the stack while what
  // the box holds is laid out.)
  [[gnu::noinline]] void SettleRendered(int max_width) {
    ApplyBorderBoxHeight();
    if (const int fitted = FitLineHeights(this->m_boxes, *this, LineHeightCarry(*this));
        fitted && StyleHeight().is_predefined()) {
      int least = 0;
      if (litehtml::css_length atLeast = UsedMinHeight(); !atLeast.is_predefined()) {
        least = this->get_document()->cvt_units(atLeast, this->m_font_size, 0);
      }
      this->m_pos.height = std::max({this->m_pos.height + fitted, least, 0});
    }
    if (const int grown = GrowLinesForShiftedText(this->m_boxes, *this); grown && StyleHeight().is_predefined()) {
      this->m_pos.height += grown;
    }
    if (KeepsOldLineHeights(*this) && !this->m_boxes.empty()) {
      const int removed = DropTextlessLineStruts(this->m_boxes);
      if (removed && StyleHeight().is_predefined()) this->m_pos.height = std::max(0, this->m_pos.height - removed);
    }
    FixChildMargins(max_width);
    // Paddings and borders wider than the room leave a content box of
    // nothing, not of less (the flow works a negative width out).
    this->m_pos.width = std::max(this->m_pos.width, 0);
    // Margins the library left apart collapse here: the block moves up and
    // its box, which the next block follows, gets shorter.
    laidOutMargins_ = this->m_margins;
    const CollapsedMargins fix = CollapseMargins(*this, blockBefore, this->m_pos.height);
    marginsFixed_ = fix.lift != 0 || fix.bottom != this->m_margins.bottom;
    this->m_margins.top -= fix.lift;
    this->m_margins.bottom = fix.bottom;
    this->m_pos.y -= fix.lift;
    ClampToMaxHeight();
    if (inCentringParent_) CentreBlock(max_width);
    // A line break alone on its line makes an empty line.
    if (this->is_break() && onEmptyLine) this->m_pos.height = this->line_height();
    if (this->m_text_align == litehtml::text_align_justify) {
      for (size_t i = 0; i + 1 < this->m_boxes.size(); ++i) {
        if (this->m_boxes[i]->get_type() != litehtml::box_line) continue;
        const int right = this->get_line_right(this->m_boxes[i]->top(), this->m_pos.width);
        JustifyLine(*this->m_boxes[i], right);
      }
    }
  }

 public:

  // A height-like length in pixels: a percentage counts only of a parent's
  // height that is a length. False where it resolves to nothing.
  bool VerticalPixels(litehtml::css_length length, int* pixels) {
    const litehtml::document::ptr document = this->get_document();
    if (length.units() != litehtml::css_units_percentage) {
      *pixels = document->cvt_units(length, this->m_font_size);
      return true;
    }
    const litehtml::element::ptr parent = this->parent();
    litehtml::css_length of = parent ? parent->get_css_height() : litehtml::css_length();
    if (!parent || of.is_predefined() || of.units() == litehtml::css_units_percentage) return false;
    *pixels = length.calc_percent(document->cvt_units(of, parent->get_font_size()));
    return true;
  }

  // The library lays a block out at the height it asks for as its content
  // box's whatever its sizing: border-box sizing takes its padding and
  // borders from it. A percentage counts only of a parent's length.
  void ApplyBorderBoxHeight() {
    litehtml::css_length asked = StyleHeight();
    const litehtml::style_display display = this->m_display;
    if (this->m_box_sizing != litehtml::box_sizing_border_box || asked.is_predefined() || this->is_replaced() ||
        HeightIsItsOwn() ||
        (display != litehtml::display_block && display != litehtml::display_inline_block &&
         display != litehtml::display_list_item)) {
      return;
    }
    int height = 0;
    if (!VerticalPixels(asked, &height) || this->m_pos.height != height) return;
    const int frame = this->m_padding.top + this->m_padding.bottom + this->m_borders.top + this->m_borders.bottom;
    this->m_pos.height = std::max(height - frame, 0);
  }

  // The library reads max-height but lays a box out as tall as its content
  // all the same. A percentage is of the parent's height where that is a
  // length; none otherwise.
  void ClampToMaxHeight() {
    litehtml::css_length most = UsedMaxHeight();
    if (most.is_predefined()) return;
    int limit = 0;
    if (!VerticalPixels(most, &limit)) return;
    if (this->m_box_sizing == litehtml::box_sizing_border_box) {
      limit -= this->m_padding.top + this->m_padding.bottom + this->m_borders.top + this->m_borders.bottom;
    }
    // min-height wins over max-height.
    if (litehtml::css_length least = UsedMinHeight();
        !least.is_predefined() && least.units() != litehtml::css_units_percentage) {
      limit = std::max(limit, this->get_document()->cvt_units(least, this->m_font_size, 0));
    }
    this->m_pos.height = std::min(this->m_pos.height, std::max(limit, 0));
  }

  // The layout of the element's own box and content, in `max_width`. A box
  // sized to its content is first laid out to find that width (a second
  // pass lays it out at the width found).
  virtual int RenderBox(int x, int y, int max_width, bool second_pass) {
    const bool wasMeasuring = measuring;
    // The library lays the second pass out inside the first.
    measuring = !second_pass && (wasMeasuring || SizedToContent(*this));
    int width = 0;
    if constexpr (std::is_base_of_v<litehtml::el_image, Tag>) {
      width = BlockFlow<HintedTag>::LayOutPicture(*this, x, y, max_width);
    } else if (this->m_display == litehtml::display_table || this->m_display == litehtml::display_inline_table) {
      width = Tag::render(x, y, max_width, second_pass);
    } else {
      width = BlockFlow<HintedTag>::LayOut(*this, x, y, max_width, second_pass);
    }
    measuring = wasMeasuring;
    if constexpr (std::is_base_of_v<litehtml::el_image, Tag>) width = MeasuredPicture(width);
    return width;
  }

  // What flows inside it, placed by BlockFlow as the library would place
  // it, at the lengths it answers.
  int place_element(const litehtml::element::ptr& el, int max_width) override {
    return BlockFlow<HintedTag>::Place(*this, el, max_width, this->m_white_space);
  }
  // `el` placed on the last line whether or not the box's white space
  // would break the line before it.
  int PlaceOnLastLine(const litehtml::element::ptr& el, int max_width) {
    return BlockFlow<HintedTag>::Place(*this, el, max_width, litehtml::white_space_nowrap);
  }
  int OpenLine(const litehtml::element::ptr& el, int max_width, litehtml::line_context& line) {
    return BlockFlow<HintedTag>::OpenLine(*this, el, max_width, line);
  }
  // Its text indent for lines `width` wide.
  litehtml::css_length UsedTextIndent(int width) {
    if (indentMath_.empty()) return this->m_css_text_indent;
    ResolveMathLengths(*this, indentMath_, width, exactFontSize);
    return mathSlots_[kMathTextIndent];
  }

  // Works out its lengths by calc() and the like but margins and paddings
  // (calc_outlines), for a layout in `width`, before any is read.
  void ResolveBoxMathLengths(int width) {
    if (!mathLengths_.empty()) ResolveMathLengths(*this, mathLengths_, width, exactFontSize);
  }

  // Its lengths as the layout reads them: the style's, those by calc() and
  // the like as last worked out, and no max-width where the pass leaves it out.
  litehtml::css_length get_css_width() const override { return MathOr(kMathWidth, this->m_css_width); }
  litehtml::css_length get_css_height() const override { return StyleHeight(); }
  litehtml::css_length UsedMaxWidth() const {
    return this->passWidths.noMaxWidth ? AutoLength() : MathOr(kMathMaxWidth, this->m_css_max_width);
  }
  // Its height as its style gives it (a kind may answer another to the library).
  litehtml::css_length StyleHeight() const { return MathOr(kMathHeight, this->m_css_height); }
  litehtml::css_length UsedMinWidth() const { return MathOr(kMathMinWidth, this->m_css_min_width); }
  litehtml::css_length UsedMinHeight() const { return MathOr(kMathMinHeight, this->m_css_min_height); }
  litehtml::css_length UsedMaxHeight() const { return MathOr(kMathMaxHeight, this->m_css_max_height); }
  litehtml::css_length get_css_left() const override { return MathOr(kMathLeft, this->m_css_offsets.left); }
  litehtml::css_length get_css_right() const override { return MathOr(kMathRight, this->m_css_offsets.right); }
  litehtml::css_length get_css_top() const override { return MathOr(kMathTop, this->m_css_offsets.top); }
  litehtml::css_length get_css_bottom() const override { return MathOr(kMathBottom, this->m_css_offsets.bottom); }
  litehtml::css_offsets get_css_offsets() const override {
    litehtml::css_offsets offsets;
    offsets.left = get_css_left();
    offsets.top = get_css_top();
    offsets.right = get_css_right();
    offsets.bottom = get_css_bottom();
    return offsets;
  }
  litehtml::element_position get_element_position(litehtml::css_offsets* offsets = nullptr) const override {
    const litehtml::element_position position = Tag::get_element_position(offsets);
    if (offsets && position != litehtml::element_position_static) *offsets = get_css_offsets();
    return position;
  }
  // Whether its left or right margin is auto.
  bool AutoMargin(bool left) const {
    return (left ? this->m_css_margins.left : this->m_css_margins.right).is_predefined() &&
           !ByMath(left ? kMathMarginLeft : kMathMarginRight);
  }
  // A margin by calc() is not auto, as the library would take it.
  void calc_auto_margins(int parent_width) override {
    if (!ByMath(kMathMarginLeft) && !ByMath(kMathMarginRight)) return Tag::calc_auto_margins(parent_width);
    if (this->get_element_position() == litehtml::element_position_absolute ||
        (this->m_display != litehtml::display_block && this->m_display != litehtml::display_table)) {
      return;
    }
    litehtml::margins& used = this->m_margins;
    const int box = this->m_pos.width + this->m_borders.left + this->m_borders.right + this->m_padding.left +
                    this->m_padding.right;
    if (AutoMargin(true) && AutoMargin(false)) {
      used.left = box <= parent_width ? (parent_width - box) / 2 : 0;
      used.right = box <= parent_width ? parent_width - box - used.left : 0;
    } else if (AutoMargin(true)) {
      used.left = std::max(parent_width - box - used.right, 0);
    } else if (AutoMargin(false)) {
      used.right = std::max(parent_width - box - used.left, 0);
    }
  }
  // What its lengths by calc() and the like are worked out from.
  std::string MathFootprint() const {
    std::string texts;
    for (const auto* lengths : {&mathLengths_, &outlineMath_, &indentMath_}) {
      for (const MathLength& length : *lengths) texts.append(length.text).append(1, '\0');
    }
    return texts;
  }

  // A picture sized in percent, while a box sized to its content is measured,
  // is as wide as its own width (by its ratio where its height is a length),
  // as browsers take it, not the percentage of the room the box was offered;
  // the box's next pass gives the percentage of the width found. `laidOut`
  // is the width it took with its margins, borders and padding; the width
  // it asks is returned.
  int MeasuredPicture(int laidOut) {
    const litehtml::css_length ownWidth = this->get_css_width();
    if (ownWidth.is_predefined() || ownWidth.units() != litehtml::css_units_percentage || !InMeasuredBox(*this)) {
      return laidOut;
    }
    const char* src = this->get_attr("src");
    litehtml::size natural;
    if (src) this->get_document()->container()->get_image_size(src, nullptr, natural);
    int width = natural.width;
    litehtml::css_length height = StyleHeight();
    const bool heightGiven = !height.is_predefined() && height.units() != litehtml::css_units_percentage;
    if (heightGiven && natural.height > 0) {
      width = static_cast<int>(static_cast<int64_t>(this->get_document()->cvt_units(height, this->m_font_size)) *
                               natural.width / natural.height);
    } else if (natural.width > 0) {
      this->m_pos.height = natural.height;
    }
    width = std::max(width, 0);
    const int asked = laidOut - this->m_pos.width + width;
    this->m_pos.width = width;
    return asked;
  }

  // The element's font declarations worked out by style/ from its
  // parent's font, the library's font picked, then its lengths in that font.
  void init_font() override {
    const litehtml::element::ptr parent = this->parent();
    const auto* sized = dynamic_cast<const RenderingHints*>(parent.get());
    ParentFont parentFont;
    parentFont.size = parent ? parent->get_font_size() : 16;
    if (sized) parentFont.origin = sized->fontOrigin;
    // A fractional size reaches the font as such, the library rounding it.
    parentFont.exactSize = sized && sized->exactFontSize > 0 ? sized->exactFontSize : parentFont.size;
    inCentringParent_ = sized && sized->centresBlocks;
    const char* align = this->m_style.get_property("text-align");
    centresBlocks = CentresDescendants(*this) ? align && std::strcmp(align, "center") == 0
                                              : inCentringParent_ && !align;
    const double rootExact = RootFontSize(*this);
    LengthBasis basis;
    const char* size = this->m_style.get_property("font-size");
    const bool math = size && std::strchr(size, '(');
    if (math) basis = FontSizeBasis(*this, parentFont.exactSize, size);
    const FontDeclarations font =
        ComputeFontDeclarations(this->m_style, parentFont, this->get_style_property("font-family", true, nullptr),
                                rootExact, math ? &basis : nullptr, *this);
    fontOrigin = font.origin;
    quirkyTopMargin = IsQuirkyMargin(this->m_style.get_property("margin-top"));
    quirkyBottomMargin = IsQuirkyMargin(this->m_style.get_property("margin-bottom"));
    Tag::init_font();
    exactFontSize = ComputeLengthsInFont(this->m_style, font, parentFont, this->m_font_size,
                                         this->m_font_metrics.x_height, rootExact);
    HandOverBoxDeclarations(this->m_style, *this);
    // Lengths by calc() and the like in the font alone are pixels from now on;
    // those of the containing block or the view are worked out at each layout.
    if (const std::vector<const char*> fixed = FixedMathLengths(this->m_style); !fixed.empty()) {
      const bool ch = std::any_of(fixed.begin(), fixed.end(), [this](const char* name) {
        return std::strstr(this->m_style.get_property(name), "ch") != nullptr;
      });
      ResolveMathDeclarations(this->m_style, fixed, LengthBasisOf(*this, exactFontSize, ch));
    }
  }

  void SetMargin(bool top, int pixels) override {
    (top ? this->m_margins.top : this->m_margins.bottom) = pixels;
    setMargins_[top ? 0 : 1] = pixels;
  }
  std::array<std::optional<int>, 2> SetMargins() const override { return {setMargins_[0], setMargins_[1]}; }
  void PutSetMargins(const std::array<std::optional<int>, 2>& margins) override {
    setMargins_[0] = margins[0];
    setMargins_[1] = margins[1];
  }
  void ForgetLaidOutMargins() override { marginsFixed_ = false; }

  // The library works the used margins and paddings out of the style at
  // each layout, in a containing block `parent_width` wide; those given by
  // calc() and the like are worked out here, and the margins the flow set
  // stand in for the style's.
  void calc_outlines(int parent_width) override {
    Tag::calc_outlines(parent_width);
    if (!outlineMath_.empty()) {
      ResolveMathLengths(*this, outlineMath_, parent_width, exactFontSize);
      int* const used[] = {&this->m_margins.left, &this->m_margins.right, &this->m_margins.top,
                           &this->m_margins.bottom, &this->m_padding.left, &this->m_padding.right,
                           &this->m_padding.top, &this->m_padding.bottom};
      for (const MathLength& length : outlineMath_) {
        if (!length.slot->is_predefined()) {
          *used[length.slot - mathSlots_ - kMathMarginLeft] = length.slot->calc_percent(parent_width);
        }
      }
    }
    if (setMargins_[0]) this->m_margins.top = *setMargins_[0];
    if (setMargins_[1]) this->m_margins.bottom = *setMargins_[1];
  }

 private:
  std::shared_ptr<const VariableScope> InheritedVariables() const {
    for (auto p = this->parent(); p; p = p->parent()) {
      if (const auto* hints = dynamic_cast<const RenderingHints*>(p.get())) return hints->variables;
    }
    return VariableScope::ForPage();
  }

  // Its top and bottom margins as SetMargin set them; unset: its style's.
  std::optional<int> setMargins_[2];
  // Its lengths given by calc() and the like, by kMathLengthNames' order,
  // in pixels as of its last layout; which they are (bits by slot); and what
  // its margins and paddings among them are worked out from.
  enum : size_t {
    kMathWidth, kMathMinWidth, kMathMaxWidth, kMathMarginLeft, kMathMarginRight, kMathMarginTop,
    kMathMarginBottom, kMathPaddingLeft, kMathPaddingRight, kMathPaddingTop, kMathPaddingBottom, kMathTextIndent,
    kMathLeft, kMathRight, kMathHeight, kMathMinHeight, kMathMaxHeight, kMathTop, kMathBottom, kMathSlots
  };
  static_assert(kMathSlots == std::size(kMathLengthNames) && kMathHeight == kFirstVerticalMathLength);
  bool ByMath(size_t slot) const { return (byMath_ >> slot) & 1u; }
  litehtml::css_length MathOr(size_t slot, const litehtml::css_length& style) const {
    return ByMath(slot) ? mathSlots_[slot] : style;
  }
  litehtml::css_length mathSlots_[kMathSlots];
  uint32_t byMath_ = 0;
  std::vector<MathLength> outlineMath_;
  std::vector<MathLength> indentMath_;
  // The margins the library gave the last render, before they were fixed.
  litehtml::margins laidOutMargins_;
  std::vector<MathLength> mathLengths_;
  bool marginsFixed_ = false;
  bool inCentringParent_ = false;

  // The library collapses a block's margins with its first and last
  // children's by rules of its own; this puts back what browsers do. A box
  // that holds its own floats (overflow other than visible, an inline
  // block) keeps its children's margins inside; a fixed height keeps the
  // last child's; a last child with a bottom border or padding still
  // passes its margin out.
  void FixChildMargins(int width) {
    const bool inlineBlock = this->m_display == litehtml::display_inline_block;
    if (this->m_boxes.empty() || (!inlineBlock && this->m_display != litehtml::display_block &&
                                  this->m_display != litehtml::display_list_item)) {
      return;
    }
    const bool ownContext = inlineBlock || this->m_overflow != litehtml::overflow_visible;
    const bool autoHeight = StyleHeight().is_predefined();
    litehtml::box& first = *this->m_boxes.front();
    litehtml::box& last = *this->m_boxes.back();
    if (ownContext && this->collapse_top_margin() && first.get_type() == litehtml::box_block && first.top_margin() > 0) {
      const int own = OwnMargin(true, width);
      const int shift = first.top_margin();
      for (auto& box : this->m_boxes) box->y_shift(shift);
      if (autoHeight) this->m_pos.height += shift;
      this->m_pos.y -= this->m_margins.top - own;
      this->m_margins.top = own;
    }
    if (!this->collapse_bottom_margin() || last.get_type() != litehtml::box_block) return;
    const int own = OwnMargin(false, width);
    if (ownContext || !autoHeight) {
      if (last.bottom_margin() <= 0) return;
      if (autoHeight) this->m_pos.height += last.bottom_margin();
      this->m_margins.bottom = own;
      return;
    }
    litehtml::elements_vector inside;
    last.get_elements(inside);
    // The library puts an empty ::after block (one that clears floats) below
    // the bottom margin of the block before it; that margin passes through
    // it, as through an empty block of the page.
    if (inside.size() == 1 && this->m_boxes.size() > 1 && last.bottom_margin() == 0 &&
        IsEmptyGeneratedBlock(*inside.back())) {
      const litehtml::box& before = *this->m_boxes[this->m_boxes.size() - 2];
      const int through = before.get_type() == litehtml::box_block ? before.bottom_margin() : 0;
      if (through <= 0) return;
      inside.back()->get_position().y -= through;
      this->m_pos.height -= through;
      this->m_margins.bottom = std::max(this->m_margins.bottom, through);
      return;
    }
    if (last.bottom_margin() != 0 || inside.empty()) return;
    const int passed = inside.back()->margin_bottom();
    if (passed <= 0) return;
    this->m_pos.height -= passed;
    this->m_margins.bottom = std::max(this->m_margins.bottom, passed);
  }

  // Its top or bottom margin in a containing block `width` wide, before
  // its children's collapse through it.
  int OwnMargin(bool top, int width) const {
    if (const std::optional<int>& set = setMargins_[top ? 0 : 1]) return *set;
    return MathOr(top ? kMathMarginTop : kMathMarginBottom, top ? this->m_css_margins.top : this->m_css_margins.bottom)
        .calc_percent(width);
  }

  // A block narrower than `width` whose parent centres blocks stands in the
  // middle, margins and all, unless its own auto margins place it.
  void CentreBlock(int width) {
    if (!IsFlowBlockDisplay(this->m_display) || this->m_display == litehtml::display_list_item ||
        this->m_float != litehtml::float_none || AutoMargin(true) || AutoMargin(false)) {
      return;
    }
    const int used = this->m_pos.width + this->m_padding.left + this->m_padding.right + this->m_borders.left +
                     this->m_borders.right + this->m_margins.left + this->m_margins.right;
    if (used < width) this->m_pos.x += (width - used) / 2;
  }

  // The library collapses a block's top margin with its first child's, but
  // moves the child by the margin the child had before its own children's
  // collapsed into it, so margins collapsing through two levels counted
  // twice. A block takes its first child's margin here, after the children
  // parsed theirs, so that the margin the library reads is already the
  // collapsed one.
  void CollapseFirstChildMargin() {
    if (!TopMarginMeetsFirstChilds(*this) || !this->parent() ||
        (!setMargins_[0] && this->m_css_margins.top.units() == litehtml::css_units_percentage)) {
      return;
    }
    bool pastEmpty = false;
    const litehtml::element::ptr first = FirstFlowChild(*this, pastEmpty);
    if (!first) return;
    // The largest positive margin and the most negative one.
    const int own = this->m_margins.top, child = first->margin_top();
    const int collapsed = std::max({own, child, 0}) + std::min({own, child, 0});
    if (collapsed == own && !pastEmpty) return;
    SetMargin(true, collapsed);
    // The child's margin is its parent's now: a negative one left inside
    // would move the child out of its parent's top, and the library takes
    // the larger of the two, so a positive one would undo the collapse.
    if (pastEmpty) {
      DropMarginsTaken(*first);
    } else if (child < 0 || child > collapsed) {
      if (auto* hints = dynamic_cast<RenderingHints*>(first.get())) hints->SetMargin(true, std::max(collapsed, 0));
    }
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
  // Its content's styles changed: what it kept is laid out anew.
  void ForgetLaidOut() {
    laidOut_ = false;
    narrowest_ = -1;
    answers_.clear();
  }

 private:
  void UndoVerticalAlign();
  bool laidOut_ = false;
  int lastMaxWidth_ = 0;  // of the layout it holds
  litehtml::css_length lastCssWidth_;  // its width then: a pass of a layout may give it another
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
  void parse_styles(bool is_reparse) override;
  // Lays the table out in `max_width` (its margins' containing width);
  // returns the width it asks for there, margins included.
  int RenderBox(int x, int y, int max_width, bool second_pass) override;
  // Its content's styles changed: what it kept is laid out anew.
  void ForgetLaidOut() { laidOut_ = false; }
  // Makes its grid from its rows and cells as they are styled now; the
  // library's keeps the captions of the grid before.
  void init() override;
  // The content box of `part`, one of its rows or row groups, from its
  // own content box's origin (the library places none); false where it
  // has no row in the grid laid out.
  bool PartBox(const litehtml::element& part, litehtml::position* box) const;
  // Keeps column elements aside (the library drops them): their widths
  // size the columns.
  bool appendChild(const litehtml::element::ptr& el) override;

 private:
  // Each column's narrowest and widest from the cells of the grid, each
  // cell laid out at both; content that fills any width is measured `widest` wide.
  std::vector<TableColumn> MeasureColumns(int widest, int spacingX);
  // A cell's width in `max_width`, kept by cells of ours.
  static int MeasureCell(litehtml::element& cell, int max_width);
  // The widths the table's column elements give its first `cols` columns;
  // auto where none does.
  std::vector<litehtml::css_length> ColumnElementWidths(int cols) const;
  litehtml::elements_vector columnElements_;  // col and colgroup, in order
  // The layout it holds: laid out at `lastMaxWidth_` and `lastCssWidth_`,
  // asking `lastAnswer_`.
  bool laidOut_ = false;
  int lastMaxWidth_ = 0;
  litehtml::css_length lastCssWidth_;
  int lastAnswer_ = 0;
  litehtml::position lastPos_;
  litehtml::margins lastMargins_;
  // Lays out the cells at their columns' widths and places the rows;
  // the grid's height.
  int PlaceRows();
  // The captions above the grid, `width` wide; their height.
  int PlaceCaptions(int width);
};

// A list item numbered from its list's start, its own value or the item
// before it. Its counted marker is worked out here from its style, a shape
// by the library; the painter draws both.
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
// radio button, a select's chosen option or, for a list box, its rows of
// options, and a file chooser's button.
class FormControl : public HintedTag<litehtml::html_tag> {
 public:
  using HintedTag::HintedTag;
  // Its size where its style leaves it auto, handed to the library with
  // the computed declarations once its font is known.
  void init_font() override;
  bool SharesStyle() const override { return false; }
  bool HeightIsItsOwn() const override { return ownHeight_; }
  void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position* clip) override;
  // A control that shows a line of text stands on that text's baseline.
  int get_base_line() override;

 private:
  // ListBox: a select of more than one row; File: a file chooser's button
  // and the name it chose.
  enum class Kind { Field, Toggle, Button, Select, ListBox, File, TextArea };
  Kind kind() const;
  // The text the control shows in one line; empty for none.
  std::string ShownText() const;

  bool ownHeight_ = false;  // its style left the height auto
};

}  // namespace platform::browser
