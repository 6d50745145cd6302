#include "platform/browser/layout/Layout.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <litehtml/litehtml.h>
// The element kinds below need the library's main header first.
#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_cdata.h>
#include <litehtml/el_before_after.h>
#include <litehtml/el_comment.h>
#include <litehtml/el_script.h>
#include <litehtml/el_space.h>
#include <litehtml/el_text.h>
#include <gumbo.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>

#include <algorithm>
#include <initializer_list>
#include <functional>
#include <array>
#include <limits>
#include <optional>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <strings.h>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/browser/layout/BoxPainter.h"
#include "platform/browser/style/ElementStyles.h"
#include "platform/browser/style/FontLookup.h"
#include "platform/browser/layout/LayoutImages.h"
#include "platform/browser/layout/TextShaping.h"
#include "platform/browser/style/SheetReferences.h"
#include "platform/browser/style/StyleSheetText.h"
#include "platform/browser/style/WebFonts.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/layout/LayoutResources.h"
#include "platform/browser/layout/LayoutBudget.h"
#include "platform/browser/layout/LayoutElements.h"
#include "platform/browser/document/Selector.h"
#include "platform/browser/style/SelectorBounds.h"
#include "platform/browser/style/DocumentStyles.h"
#include "platform/browser/layout/LayoutMarkup.h"
#include "platform/browser/layout/FlexLayout.h"
#include "platform/browser/document/Dom.h"
#include "platform/browser/Text.h"

namespace platform::browser {

namespace {

// What one rule read from a sheet holds (its selector, declarations and
// their strings), roughly.
constexpr size_t kParsedRuleBytes = 512;

// Whether no line may break between a word ending in `last` and one
// beginning with `first`: letters, digits and most punctuation of the
// alphabetic scripts join; a hyphen and ideographic scripts break.
bool JoinsWithoutBreak(const std::string& before, const std::string& word) {
  if (before.empty() || word.empty()) return false;
  // Only the characters either side are decoded: a word may be long.
  size_t lead = before.size() - 1;
  while (lead > 0 && before.size() - lead < 4 && (static_cast<unsigned char>(before[lead]) & 0xC0) == 0x80) --lead;
  const std::u16string last = Utf16(before.substr(lead)), first = Utf16(word.substr(0, 4));
  if (last.empty() || first.empty()) return false;
  auto joins = [](char16_t c) { return c > u' ' && c != u'-' && c != u'\u00AD' && c < u'\u2000'; };
  return joins(last.back()) && joins(first.front());
}

// The x-height as browsers take it: the top of the "x" glyph's outline as
// hinted for the screen (slight hinting snaps it to whole pixels), 9 px for
// DejaVu Serif at 16 px where the outline itself is 8.3 px high. 0 for none.
int HintedXHeight(cairo_scaled_font_t* scaled) {
  FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
  if (!face) return 0;
  int height = 0;
  const FT_UInt glyph = FT_Get_Char_Index(face, 'x');
  if (glyph && FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) == 0 &&
      face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    height = static_cast<int>((box.yMax + 32) >> 6);
  }
  cairo_ft_scaled_font_unlock_face(scaled);
  return height;
}

// A style lookup of an inherited property walks up to the element that sets
// it, mostly the root, so the children of a wide element deep in the tree
// (the flattened content of a page nested past the depth limit) would each
// pay its depth for every property. Elements with many children keep the
// answers they have given; styles stay as parsed, since every change of the
// page builds a new layout.
constexpr size_t kAnswersKeptFromChildren = 8;

// Displays the library does not know, as the boxes they make stand among
// others: flex and grid containers are blocks or inline blocks around their
// items, a flow root a block.
const char* OuterDisplay(const char* display) {
  if (!display) return display;
  for (const char* block : {"flex", "grid", "flow-root"}) {
    if (strcasecmp(display, block) == 0) return "block";
  }
  for (const char* inlineBlock : {"inline-flex", "inline-grid"}) {
    if (strcasecmp(display, inlineBlock) == 0) return "inline-block";
  }
  return display;
}

// Whether an element lays its children out as flex items.
class FlexContainer {
 public:
  virtual bool LaysOutFlex() const = 0;

 protected:
  ~FlexContainer() = default;
};

// Each box asks its parent where the floats leave its lines, up to the box
// that holds the floats, which looks through all of them: every line of a
// box deep in blocks (the flattened content of a page nested past the depth
// limit, tables laid out as blocks) paid its depth, and every line beside
// or below a thousand floats paid for each. Where that box holds no floats
// yet, or the line is below them all, the answer is the whole width, known
// at once.
class FloatsLookup {
 public:
  // The box at or above this one that holds its floats; null where that
  // is not one of these.
  virtual FloatsLookup* FloatsHolder() = 0;
  virtual bool HoldsNoFloats() const = 0;
  // The lowest bottom of the floats it holds (in its content box); INT_MIN for none.
  virtual int FloatsBottom() = 0;

 protected:
  ~FloatsLookup() = default;
};

// The floats of one side of a box sorted by top, for the edge they leave
// at a height: the farthest in of those that reach it, found among the
// few around it.
class FloatsIndex {
 public:
  void Build(const litehtml::floated_box::vector& floats, bool left) {
    left_ = left;
    items_.clear();
    for (const litehtml::floated_box& box : floats) {
      items_.push_back({box.pos.top(), box.pos.bottom(), left ? box.pos.right() : box.pos.left()});
    }
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.top < b.top; });
    reach_.resize(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) reach_[i] = std::max(i ? reach_[i - 1] : items_[i].bottom, items_[i].bottom);
  }
  // The edge the floats reaching `y` leave; nothing where none does.
  std::optional<int> EdgeAt(int y) const {
    const auto end = std::upper_bound(items_.begin(), items_.end(), y, [](int at, const Item& item) { return at < item.top; });
    std::optional<int> edge;
    // Those before the first whose reach ends above `y` all end above it.
    for (size_t i = static_cast<size_t>(end - items_.begin()); i-- > 0 && reach_[i] > y;) {
      if (items_[i].bottom <= y) continue;
      edge = !edge ? items_[i].edge : left_ ? std::max(*edge, items_[i].edge) : std::min(*edge, items_[i].edge);
    }
    return edge;
  }
  int Bottom() const { return reach_.empty() ? std::numeric_limits<int>::min() : reach_.back(); }

 private:
  struct Item {
    int top, bottom, edge;
  };
  std::vector<Item> items_;
  std::vector<int> reach_;  // the lowest bottom of the items up to each
  bool left_ = true;
};

// The page's rules matched over its nodes, for the page `e` is in.
DocumentStyles& StylesOf(const litehtml::element& e);
// The node `e` was made from; null for none.
const Node* NodeOf(const litehtml::element& e);
// Its index among the layout's nodes; npos for none.
size_t NodeIndexOf(const litehtml::element& e);
// Matches the layout's nodes against the rules `sheet` names before the
// elements of the page `root` heads take them.
void MatchAhead(const litehtml::element& root, const litehtml::css& sheet);
// The node of the nearest element above `e` made from one; null for none.
const Node* NearestNodeAbove(const litehtml::element& e) {
  for (litehtml::element::ptr p = e.parent(); p; p = p->parent()) {
    if (const Node* node = NodeOf(*p)) return node;
  }
  return nullptr;
}
// Counts a line whose room a box looks up the long way, in the page `e` is in.
void CountLineLookup(const litehtml::element& e);
// The page's sheets as one, in their document order, in place of the
// document's own (which holds none: AddPageSheet keeps them) when `sheet`
// is that; otherwise `sheet`.
const litehtml::css& PageSheetFor(const litehtml::element& root, const litehtml::css& sheet);
// The rules the library's sheet `sheet` stands for: the master sheet's or
// the page's. The library is handed no rules; its sheets only name these.
const RuleSheet& RulesFor(const litehtml::element& e, const litehtml::css& sheet);

// Whether `sheet` is the page's sheets as one, as PageSheetFor gives them.
bool IsPageSheet(const litehtml::element& e, const litehtml::css& sheet);

// Notes that the layout budget laid the page of `e` out more simply.
void NoteLaidOutSimply(const litehtml::element& e);
// Whether the page of `e` was laid out since it was built: before that, no
// element kept a layout.
bool LaidOutSinceBuilt(const litehtml::element& e);
// Elements a script put in the root before or after the body, which the
// markup's parse moves into the body: while the page is built, the body
// holds them back (true: `child` is one), and the root takes them on each
// side of it as it takes the body.
bool HoldRootChild(const litehtml::element& body, const litehtml::element::ptr& child);
void TakeRootChildren(litehtml::element& root, const litehtml::element& body, bool before);

// An element whose attributes a script changed, styled again where it
// stands rather than with the page built anew.
class RestylableElement {
 public:
  // Sets attribute `name` to `value`; null: removes it.
  virtual void ChangeAttribute(const std::string& name, const std::string* value) = 0;
  // Forgets its worked-out style, to be worked out again.
  virtual void ForgetStyle() = 0;
  // Forgets the layouts it keeps (a table's, a cell's at the widths asked).
  virtual void ForgetLayouts() = 0;
  // What its parent's styling reads of it (its box's kind and position,
  // its top and bottom margins, borders and paddings, its heights and font
  // size): equal bytes when those are alike.
  virtual std::string Footprint() const = 0;
  // Whether it is hidden with its children left unstyled.
  virtual bool HoldsUnstyledChildren() const = 0;
  // Holds `children` in place of its children from `from` to `to`.
  virtual void ReplaceChildren(size_t from, size_t to, litehtml::elements_vector children) = 0;

 protected:
  ~RestylableElement() = default;
};

// An element whose children the page's rules were not matched against,
// because it is not shown: menus keep thousands of items hidden so.
class HidingElement {
 public:
  // Matches and works out the children's styles now, for a script asking.
  virtual void StyleHiddenChildren() = 0;

 protected:
  ~HidingElement() = default;
};

// An element that knows, until its styles or children change, that none
// below it is positioned: the library looks through the whole page for
// positioned boxes before each layout, and passes such a subtree by.
class PositionedBelow {
 public:
  bool nonePositioned = false;

 protected:
  ~PositionedBelow() = default;
};

// An element that keeps its last layout: the widths and surroundings it was
// laid out in, and where that put its box. Laid out again in the same, it
// takes its box back and leaves what it holds as it stands: on a page that
// scripts change, most of the page is as it was.
class KeptRender {
 public:
  bool renderKept = false;

 protected:
  ~KeptRender() = default;
};

// What `el` and the elements around it kept of their layouts goes: what it
// holds, or how it is styled, changed.
void ForgetRenderAbove(litehtml::element& el) {
  // A build appends and styles each element: it walks up from none of them.
  if (!LaidOutSinceBuilt(el)) return;
  for (litehtml::element* p = &el; p; p = p->parent().get()) {
    if (auto* kept = dynamic_cast<KeptRender*>(p)) kept->renderKept = false;
  }
}

// What `el` and its ancestors knew of the positioned boxes below them goes.
void ForgetPositionedAbove(litehtml::element& el) {
  for (litehtml::element* p = &el; p; p = p->parent().get()) {
    auto* known = dynamic_cast<PositionedBelow*>(p);
    if (!known) continue;
    // An ancestor of one that does not know does not either.
    if (!known->nonePositioned && p != &el) return;
    known->nonePositioned = false;
  }
}

// The box CSS makes round a run of text right inside a flex container, so
// that the run is an item of its own: no rule styles it, it inherits what
// its container passes on and stands as an inline block, as the items do
// (made as an AnswersKeepingTag, so that it takes a layout's widths for a pass).
class AnonymousFlexItem : public HintedTag<litehtml::html_tag> {
 public:
  using HintedTag::HintedTag;
  void apply_stylesheet(const litehtml::css&) override {}
  void init_font() override {
    HintedTag::init_font();
    m_style.add_property("display", "inline-block", nullptr, true, this);
  }
};

// A ::before or ::after box. Its declarations are worked out in style/ from
// the rules its element matched for it, its element's custom properties
// substituted; the library builds its content from them.
class PseudoBox final : public litehtml::el_before_after_base {
 public:
  PseudoBox(const std::shared_ptr<litehtml::document>& doc, bool before) : el_before_after_base(doc, before), before_(before) {}
  ElementCascade& Cascade() { return PseudoCascadeOf(*parent(), before_, *this); }
  // Its rules are noted in its cascade: its next styling takes them.
  void NoteRules() { noted_ = true; }
  void parse_styles(bool is_reparse) override {
    if (noted_) {
      noted_ = false;
      const litehtml::element::ptr owner = parent();
      const auto* hints = dynamic_cast<const RenderingHints*>(owner.get());
      Cascade().TakeComputed(m_style, "", hints ? hints->variables : VariableScope::ForPage(), *this);
      el_before_after_base::add_style("", "");
    }
    el_before_after_base::parse_styles(is_reparse);
  }

 private:
  bool before_;
  bool noted_ = false;
};

const char* const kOutlineNames[] = {"margin-left",  "margin-right",  "margin-top",  "margin-bottom",
                                     "padding-left", "padding-right", "padding-top", "padding-bottom"};

template <class Tag>
class AnswersKeepingTag final : public Tag,
                                public BudgetedElement,
                                public FlexContainer,
                                public FloatsLookup,
                                public HidingElement,
                                public KeptRender,
                                public PositionedBelow,
                                public RestylableElement {
 public:
  using Tag::Tag;

  bool appendChild(const litehtml::element::ptr& el) override {
    ForgetRenderAbove(*this);
    if (HoldRootChild(*this, el)) return true;
    TakeRootChildren(*this, *el, true);
    const bool appended = Tag::appendChild(el);
    TakeRootChildren(*this, *el, false);
    return appended;
  }
  bool removeChild(const litehtml::element::ptr& el) override {
    ForgetRenderAbove(*this);
    return Tag::removeChild(el);
  }

  bool fetch_positioned() override {
    if (this->nonePositioned) return false;
    const bool outOfFlow = Tag::fetch_positioned();
    bool none = true;
    for (const litehtml::element::ptr& child : this->m_children) {
      const auto* known = dynamic_cast<const PositionedBelow*>(child.get());
      none = child->get_element_position() == litehtml::element_position_static &&
             (known ? known->nonePositioned : child->get_children_count() == 0);
      if (!none) break;
    }
    this->nonePositioned = none;
    return outOfFlow;
  }

  void ChangeAttribute(const std::string& name, const std::string* value) override {
    if (name != kLayoutNodeAttribute) ForgetRenderAbove(*this);
    if (value) {
      this->m_attrs[name] = *value;
    } else {
      this->m_attrs.erase(name);
    }
  }
  void ForgetStyle() override {
    ForgetRenderAbove(*this);
    answers_.clear();
    this->m_style.clear();
    if constexpr (std::is_base_of_v<RenderingHints, Tag>) this->ForgetLaidOutMargins();
  }
  void ForgetLayouts() override {
    ForgetRenderAbove(*this);
    if constexpr (std::is_base_of_v<TableCell, Tag> || std::is_base_of_v<Table, Tag>) this->ForgetLaidOut();
  }
  std::string Footprint() const override {
    std::string bytes;
    auto put = [&bytes](const auto& value) {
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    auto length = [&put](const litehtml::css_length& l) {
      put(l.is_predefined());
      if (l.is_predefined()) {
        put(l.predef());
      } else {
        put(l.val());
        put(l.units());
      }
    };
    put(this->m_display);
    put(this->m_float);
    put(this->m_el_position);
    put(this->m_overflow);
    put(this->m_font_size);
    put(this->m_line_height);
    put(this->m_box_sizing);
    put(LaysOutFlex());
    for (const litehtml::css_margins* box : {&this->m_css_margins, &this->m_css_padding}) {
      length(box->top);
      length(box->bottom);
    }
    for (const litehtml::css_border* border : {&this->m_css_borders.top, &this->m_css_borders.bottom}) {
      length(border->width);
      put(border->style);
    }
    length(this->m_css_height);
    length(this->m_css_min_height);
    length(this->m_css_max_height);
    if constexpr (std::is_base_of_v<RenderingHints, Tag>) bytes += this->MathFootprint();
    return bytes;
  }
  bool HoldsUnstyledChildren() const override { return hiddenSheet_ != nullptr; }
  void ReplaceChildren(size_t from, size_t to, litehtml::elements_vector children) override {
    ForgetPositionedAbove(*this);
    ForgetRenderAbove(*this);
    auto begin = this->m_children.begin() + static_cast<long>(from), end = this->m_children.begin() + static_cast<long>(to);
    for (auto it = begin; it != end; ++it) (*it)->parent(nullptr);
    for (const litehtml::element::ptr& child : children) child->parent(this->shared_from_this());
    this->m_children.insert(this->m_children.erase(begin, end), children.begin(), children.end());
  }

  FloatsLookup* FloatsHolder() override {
    if (!holderKnown_) {
      holderKnown_ = true;
      auto* parent = dynamic_cast<FloatsLookup*>(this->parent().get());
      holder_ = this->is_floats_holder() ? this : parent ? parent->FloatsHolder() : nullptr;
    }
    return holder_;
  }
  bool HoldsNoFloats() const override { return this->m_floats_left.empty() && this->m_floats_right.empty(); }
  int FloatsBottom() override {
    if (!floatsBottomKnown_) {
      floatsBottom_ = std::numeric_limits<int>::min();
      for (const auto* side : {&this->m_floats_left, &this->m_floats_right}) {
        for (const litehtml::floated_box& box : *side) floatsBottom_ = std::max(floatsBottom_, box.pos.bottom());
      }
      floatsBottomKnown_ = true;
    }
    return floatsBottom_;
  }
  // The box holding the floats answers as the library does, from its
  // floats sorted, and keeps the answer as the library keeps it.
  int get_line_left(int y) override {
    if (WholeLine(y)) return 0;
    CountLineLookup(*this);
    if (FloatsHolder() != this) return Tag::get_line_left(y);
    litehtml::int_int_cache& cache = this->m_cache_line_left;
    if (cache.is_valid && cache.hash == y) return cache.val;
    IndexFloats();
    const int w = std::max(0, leftFloats_.EdgeAt(y).value_or(0));
    cache.set_value(y, w);
    return w;
  }
  int get_line_right(int y, int def_right) override {
    if (WholeLine(y)) return def_right;
    CountLineLookup(*this);
    if (FloatsHolder() != this) return Tag::get_line_right(y, def_right);
    litehtml::int_int_cache& cache = this->m_cache_line_right;
    if (cache.is_valid && cache.hash == y) return cache.is_default ? def_right : std::min(cache.val, def_right);
    IndexFloats();
    const std::optional<int> edge = rightFloats_.EdgeAt(y);
    const int w = edge ? std::min(*edge, def_right) : def_right;
    cache.is_default = !edge;
    cache.set_value(y, w);
    return w;
  }
  void get_line_left_right(int y, int def_right, int& ln_left, int& ln_right) override {
    if (WholeLine(y)) {
      ln_left = 0;
      ln_right = def_right;
      return;
    }
    CountLineLookup(*this);
    Tag::get_line_left_right(y, def_right, ln_left, ln_right);
  }
  void add_float(const litehtml::element::ptr& el, int x, int y) override {
    floatsMoved_ = true;
    Tag::add_float(el, x, y);
    // The library holds it as its margin box moved by (x, y).
    if (this->is_floats_holder() && floatsBottomKnown_) floatsBottom_ = std::max(floatsBottom_, y + el->bottom());
  }
  void update_floats(int dy, const litehtml::element::ptr& parent) override {
    floatsMoved_ = true;
    floatsBottomKnown_ = false;
    Tag::update_floats(dy, parent);
  }

  bool LaysOutFlex() const override {
    const char* display = Tag::get_style_property("display", false, nullptr);
    return display && (strcasecmp(display, "flex") == 0 || strcasecmp(display, "inline-flex") == 0);
  }
  bool LaysOutFlexColumn() const {
    return strncasecmp(Tag::get_style_property("flex-direction", false, "row"), "column", 6) == 0;
  }

  void parse_styles(bool is_reparse) override {
    ForgetPositionedAbove(*this);
    ForgetRenderAbove(*this);
    holderKnown_ = false;
    answers_.clear();
    // The element's own display, then its children's, unless they are hidden.
    if (hiddenSheet_) {
      litehtml::elements_vector children;
      children.swap(this->m_children);
      Tag::parse_styles(is_reparse);
      this->m_children.swap(children);
      if (LaysOutFlex()) WrapTextRuns(false);
    } else {
      Tag::parse_styles(is_reparse);
      if (LaysOutFlex()) WrapTextRuns(true);
    }
    if (!this->parent()) SpendLayoutBudget(*this);
  }

  void StyleHiddenChildren() override {
    const litehtml::css* sheet = hiddenSheet_;
    if (!sheet) return;
    ForgetRenderAbove(*this);
    hiddenSheet_ = nullptr;
    for (const litehtml::element::ptr& child : this->m_children) {
      if (child->get_display() == litehtml::display_inline_text) continue;
      const char* tag = child->get_tagName();
      if (std::strcmp(tag, "::before") != 0 && std::strcmp(tag, "::after") != 0) child->apply_stylesheet(*sheet);
      child->parse_styles(false);
    }
  }

  void LayOutSimply() override {
    ForgetRenderAbove(*this);
    NoteLaidOutSimply(*this);
    this->m_display = SimplerDisplay(this->m_display);
    this->m_float = litehtml::float_none;
  }
  void LayOutAsBlock() override {
    ForgetRenderAbove(*this);
    NoteLaidOutSimply(*this);
    this->m_display = litehtml::display_block;
  }
  bool KeepsLayouts() const override { return std::is_base_of_v<Table, Tag> || std::is_base_of_v<TableCell, Tag>; }
  bool InFlexRow() const override {
    const auto* flex = dynamic_cast<const FlexContainer*>(this->parent().get());
    return flex && flex->LaysOutFlex();
  }

  // The element takes the rules its node matched (style/ matches them over
  // the document's nodes, ahead of the elements where it can), and its
  // children after it. The library would match every rule over its own
  // elements, and pass its children the sheet it was given.
  void apply_stylesheet(const litehtml::css& sheet) override {
    ForgetPositionedAbove(*this);
    ForgetRenderAbove(*this);
    this->remove_before_after();
    hiddenSheet_ = nullptr;
    if (!this->parent()) {
      const litehtml::css& page = PageSheetFor(*this, sheet);
      if (&page != &sheet) return apply_stylesheet(page);
      MatchAhead(*this, sheet);
    }
    litehtml::elements_vector children;
    children.swap(this->m_children);
    DocumentStyles& styles = StylesOf(*this);
    const RuleSheet& sheetRules = RulesFor(*this, sheet);
    const size_t index = NodeIndexOf(*this);
    const MatchedRules* matched = index == std::string::npos ? nullptr : styles.TakeMatched(index, sheetRules);
    if (!matched) {
      const Node* node = NodeOf(*this);
      if (!node) {
        std::vector<std::pair<std::string, std::string>> attributes(this->m_attrs.begin(), this->m_attrs.end());
        node = &styles.StandIn(this->get_tagName(), std::move(attributes), NearestNodeAbove(*this));
      }
      matched = &styles.Match(*node, sheetRules);
    }
    const MatchedRules& rules = *matched;
    for (const StyleRule* rule : rules.element) AddRule(*rule->block);
    AddPseudoBox(rules.before, true);
    AddPseudoBox(rules.after, false);
    // What was made meanwhile: the ::before and ::after boxes.
    litehtml::elements_vector made;
    made.swap(this->m_children);
    this->m_children = std::move(children);
    size_t first = 0, end = this->m_children.size();
    for (const litehtml::element::ptr& box : made) {
      if (std::strcmp(box->get_tagName(), "::before") == 0) {
        this->m_children.insert(this->m_children.begin(), box);
        ++first;
        ++end;
      } else {
        this->m_children.push_back(box);
      }
    }
    // What a hidden element holds is not laid out: its children's styles
    // wait for a script to ask for them. A style attribute with var()s is
    // only added later, and may show it. The style attribute is added after
    // the rules, and may show what they hide.
    if (this->parent() && IsPageSheet(*this, sheet)) {
      const char* cascaded = CascadedDisplay();
      const char* own = this->get_attr("style");
      std::string display = cascaded ? cascaded : "";
      if (own && strcasecmp(display.c_str(), "none") == 0) {
        bool important = false;
        if constexpr (std::is_base_of_v<RenderingHints, Tag>) {
          important = CascadedImportant(CascadeOf(*this).Declared(), "display");
        }
        StyleAttributeDisplayAfter(own, display, important);
      }
      if (strcasecmp(display.c_str(), "none") == 0 && !(own && std::strchr(own, kPendingMark))) {
        hiddenSheet_ = &sheet;
        return;
      }
    }
    for (size_t i = first; i < end; ++i) {
      const litehtml::element::ptr& child = this->m_children[i];
      if (child->get_display() != litehtml::display_inline_text) child->apply_stylesheet(sheet);
    }
  }

  // Its ::before (`before`) or ::after box, where it matched rules for one,
  // with those rules noted in the box's cascade.
  void AddPseudoBox(const std::vector<const StyleRule*>& rules, bool before) {
    if (rules.empty()) return;
    auto box = std::make_shared<PseudoBox>(this->get_document(), before);
    box->parent(this->shared_from_this());
    if (before) {
      this->m_children.insert(this->m_children.begin(), box);
    } else {
      this->m_children.push_back(box);
    }
    ElementCascade& cascade = box->Cascade();
    cascade.Drop();
    for (const StyleRule* rule : rules) {
      cascade.AddRule(rule->block->declarations, rule->block->base, &DeclarationsOf(*this), *box);
    }
    box->NoteRules();
  }

  // A rule the element matched, noted in its cascade; the library's own
  // elements (links, titles) take it as the library does.
  void AddRule(const RuleBlock& rule) {
    if constexpr (std::is_base_of_v<RenderingHints, Tag>) {
      CascadeOf(*this).AddRule(rule.declarations, rule.base, &DeclarationsOf(*this), *this);
    } else {
      this->add_style(rule.declarations, rule.base);
    }
  }
  // The display its cascade gives it so far.
  const char* CascadedDisplay() const {
    if constexpr (std::is_base_of_v<RenderingHints, Tag>) {
      return CascadeOf(*this).Cascaded("display");
    } else {
      return Tag::get_style_property("display", false, nullptr);
    }
  }

  // White space that would begin a line collapses away, as CSS removes it.
  // The library opens a line for it all the same, and moves that line below
  // any float that leaves less room than a space: a sidebar pulled beside a
  // full-width float by a negative margin then fell under it. Only such
  // space is dropped: the library's floats re-place what the last line holds.
  int place_element(const litehtml::element::ptr& el, int max_width) override {
    // The library opens a line with a kept line break; browsers end the line
    // the break stands on. Where none stands before it (at the start of the
    // box, or after a block) that line is an empty one of its own.
    if (el->is_break() && el->get_display() == litehtml::display_inline_text &&
        (this->m_boxes.empty() || this->m_boxes.back()->get_type() != litehtml::box_line)) {
      Tag::place_element(el, max_width);
    }
    // White space between flex items makes no item.
    if (OpensLineWithoutRoom(*el, max_width) || (el->is_white_space() && LaysOutFlex())) {
      el->skip(true);
      return 0;
    }
    // Browsers break lines only where a space or the script allows it: a
    // word joined to the words before it, which began its line, overflows
    // that line with them rather than open a line of its own.
    if constexpr (std::is_base_of_v<RenderingHints, Tag>) {
      if (StartsUnbrokenRunPastLine(*el)) {
        litehtml::line_context line{};
        this->OpenLine(el, max_width, line);
      }
      if (ContinuesLineOfJoinedWords(*el) || ContinuesUnbrokenRun(*el)) {
        return WithInlineEnds(*el, this->PlaceOnLastLine(el, max_width));
      }
    }
    return WithInlineEnds(*el, Tag::place_element(el, max_width));
  }
  // The width a box shrinks to holds the right padding, border and margin
  // of the inline boxes a word ends: the library left them out, so that
  // an inline block's last line wrapped.
  static int WithInlineEnds(litehtml::element& el, int width) {
    if (el.skip() || el.get_display() != litehtml::display_inline_text) return width;
    const int ends = el.get_inline_shift_right();
    return ends > 0 ? std::max(width, el.right() + ends) : width;
  }
  bool ContinuesLineOfJoinedWords(litehtml::element& el) {
    if (el.get_display() != litehtml::display_inline_text || el.is_white_space() || el.is_break() ||
        this->m_boxes.empty() || this->m_boxes.back()->get_type() != litehtml::box_line) {
      return false;
    }
    const litehtml::white_space ws = el.get_white_space();
    if (ws != litehtml::white_space_normal && ws != litehtml::white_space_pre_line) return false;
    // Longer runs break as before, which keeps the work per word bounded.
    constexpr size_t kLongestRun = 64;
    const litehtml::elements_vector& items = LineBoxItems(*this->m_boxes.back());
    if (items.empty() || items.size() > kLongestRun) return false;
    std::string before, word;
    el.get_text(word);
    for (size_t i = items.size(); i-- > 0;) {
      litehtml::element& item = *items[i];
      if (item.get_display() != litehtml::display_inline_text || item.is_white_space() || item.is_break()) {
        return false;
      }
      before.clear();
      item.get_text(before);
      if (!JoinsWithoutBreak(before, word)) return false;
      word = std::move(before);
    }
    return true;
  }
  // Text of an inline box that does not wrap (white-space: nowrap inside a
  // block that does) stays on the line of the text before it in the box: the
  // library asks only the block whether its lines may break. A break stays
  // open at a space outside the box.
  bool ContinuesUnbrokenRun(litehtml::element& el) {
    if (el.get_display() != litehtml::display_inline_text || el.is_break() ||
        el.get_white_space() != litehtml::white_space_nowrap ||
        (this->m_white_space != litehtml::white_space_normal && this->m_white_space != litehtml::white_space_pre_line) ||
        this->m_boxes.empty() || this->m_boxes.back()->get_type() != litehtml::box_line) {
      return false;
    }
    const litehtml::elements_vector& items = LineBoxItems(*this->m_boxes.back());
    if (items.empty()) return false;
    const litehtml::element& last = *items.back();
    return el.is_white_space() || (last.get_display() == litehtml::display_inline_text &&
                                   last.get_white_space() == litehtml::white_space_nowrap);
  }
  // Whether `el` begins text that does not wrap, after a space where the
  // line may break, and the words up to the next such space leave the line
  // too little room: they go to the next line together, as browsers put them.
  bool StartsUnbrokenRunPastLine(litehtml::element& el) {
    if (el.get_display() != litehtml::display_inline_text || el.is_white_space() || el.is_break() ||
        el.get_white_space() != litehtml::white_space_nowrap ||
        (this->m_white_space != litehtml::white_space_normal && this->m_white_space != litehtml::white_space_pre_line) ||
        this->m_boxes.empty() || this->m_boxes.back()->get_type() != litehtml::box_line) {
      return false;
    }
    const litehtml::elements_vector& items = LineBoxItems(*this->m_boxes.back());
    if (items.empty() || !items.back()->is_white_space() ||
        items.back()->get_white_space() == litehtml::white_space_nowrap) {
      return false;
    }
    // The run's words and spaces, in the order of the page, within a bound.
    constexpr int kLongestRun = 64;
    litehtml::document_container* container = this->get_document()->container();
    int width = 0;
    litehtml::element* at = &el;
    for (int n = 0; at && n < kLongestRun; ++n) {
      if (at->get_display() == litehtml::display_inline_text) {
        if (at->is_break() || at->get_white_space() != litehtml::white_space_nowrap) break;
        std::string text;
        at->get_text(text);
        width += container->text_width(text.c_str(), at->get_font());
      } else if (at->get_display() != litehtml::display_inline || at->get_children_count() == 0) {
        break;
      }
      at = NextInline(*at);
    }
    return width > LineRoomLeft(*this->m_boxes.back());
  }
  // The element after `el` in the order of the page among the inline
  // content of this block: its first child, its next sibling or an
  // ancestor's; null past the block.
  litehtml::element* NextInline(litehtml::element& el) const {
    if (el.get_display() == litehtml::display_inline && el.get_children_count() > 0) return el.get_child(0).get();
    for (litehtml::element* e = &el; e && e != this;) {
      litehtml::element::ptr parent = e->parent();
      if (!parent) return nullptr;
      for (size_t i = 0, n = parent->get_children_count(); i + 1 < n; ++i) {
        if (parent->get_child(static_cast<int>(i)).get() == e) return parent->get_child(static_cast<int>(i + 1)).get();
      }
      e = parent.get();
      if (e != this && e->get_display() != litehtml::display_inline) return nullptr;
    }
    return nullptr;
  }
  bool OpensLineWithoutRoom(litehtml::element& el, int max_width) {
    if (!el.is_white_space()) return false;
    const litehtml::white_space ws = el.get_white_space();
    if (ws != litehtml::white_space_normal && ws != litehtml::white_space_nowrap &&
        ws != litehtml::white_space_pre_line) {
      return false;
    }
    int top = 0;
    if (!this->m_boxes.empty()) {
      const litehtml::box& last = *this->m_boxes.back();
      if (last.get_type() == litehtml::box_line && !last.is_empty()) return false;
      top = last.get_type() == litehtml::box_line ? last.top() : last.bottom();
    }
    int left = 0, right = max_width;
    this->get_line_left_right(top, max_width, left, right);
    return right - left < this->get_document()->container()->text_width(" ", el.get_font());
  }

  // The items of a flex row stand side by side, each a block sized to its
  // content: as inline blocks, they do so until the row is full.
  const char* DisplayOf(const char* display) const {
    display = OuterDisplay(display);
    const litehtml::element::ptr parent = this->parent();
    const auto* flex = dynamic_cast<const FlexContainer*>(parent.get());
    if (!display || !flex || strcasecmp(display, "none") == 0 || !flex->LaysOutFlex()) return display;
    return strcasecmp(display, "table") == 0 || strcasecmp(display, "inline-table") == 0 ? "inline-table"
                                                                                         : "inline-block";
  }

  // Where a flex row's item stands in its line, as its align-self or the
  // row's align-items puts it; null for an element that is no such item.
  const char* FlexItemAlign() const {
    const litehtml::element::ptr parent = this->parent();
    const auto* flex = dynamic_cast<const FlexContainer*>(parent.get());
    if (!flex || !flex->LaysOutFlex()) return nullptr;
    const char* align = Tag::get_style_property("align-self", false, "auto");
    if (strcasecmp(align, "auto") == 0) align = parent->get_style_property("align-items", false, "stretch");
    if (strcasecmp(align, "center") == 0) return "middle";
    if (strcasecmp(align, "baseline") == 0) return "baseline";
    if (strcasecmp(align, "flex-end") == 0 || strcasecmp(align, "end") == 0) return "bottom";
    return "top";
  }

  // A flex row lays its items out in the order their `order` gives, those
  // of equal order as the page has them.
  void PutItemsInOrder() {
    auto order = [](const litehtml::element::ptr& item) {
      const char* value = item->get_display() == litehtml::display_inline_text
                              ? nullptr
                              : item->get_style_property("order", false, nullptr);
      return value ? std::atoi(value) : 0;
    };
    if (std::all_of(this->m_children.begin(), this->m_children.end(),
                    [&](const litehtml::element::ptr& item) { return order(item) == 0; })) {
      return;
    }
    std::stable_sort(this->m_children.begin(), this->m_children.end(),
                     [&](const litehtml::element::ptr& a, const litehtml::element::ptr& b) { return order(a) < order(b); });
  }

  // Each run of text among a flex container's children, other than white
  // space alone, goes into a box of its own, which is laid out as an item;
  // the box is styled now where `style` (its container's children are).
  void WrapTextRuns(bool style) {
    litehtml::elements_vector children;
    children.swap(this->m_children);
    for (size_t first = 0; first < children.size();) {
      size_t end = first;
      bool words = false;
      while (end < children.size() && children[end]->get_display() == litehtml::display_inline_text) {
        words = words || !children[end]->is_white_space();
        ++end;
      }
      if (!words) {
        // An element, or white space alone, stays as it is.
        const size_t next = std::max(end, first + 1);
        this->m_children.insert(this->m_children.end(), children.begin() + static_cast<long>(first),
                                children.begin() + static_cast<long>(next));
        first = next;
        continue;
      }
      auto run = std::make_shared<AnswersKeepingTag<AnonymousFlexItem>>(this->get_document());
      run->parent(this->shared_from_this());
      for (size_t i = first; i < end; ++i) run->appendChild(children[i]);
      if (style) run->parse_styles(false);
      this->m_children.push_back(std::move(run));
      first = end;
    }
  }

  // The box is laid out at the widths WidthsForPass settles for the pass,
  // and at its style's again after it.
  int render(int x, int y, int max_width, bool second_pass) override {
    RenderKey key;
    const bool keepable = KeepableRender(y, max_width, second_pass, &key);
    if (keepable && this->renderKept && key == kept_.key) {
      this->m_pos = kept_.pos;
      this->m_pos.x += x;
      this->m_pos.y += y;
      this->m_margins = kept_.margins;
      LineHeightCarry(*this) = kept_.carryAfter;
      return kept_.answer;
    }
    this->renderKept = false;
    floatsBottomKnown_ = false;
    const int answer = RenderAnew(x, y, max_width, second_pass);
    // Kept where the floats it holds end inside it, so that what follows
    // meets none of them.
    if (keepable && (!key.holderBelow ||
                     key.holderBelow->FloatsBottom() <= key.top - y + this->m_pos.y + this->m_pos.height +
                                                            this->m_padding.bottom + this->m_borders.bottom)) {
      kept_.key = key;
      kept_.pos = this->m_pos;
      kept_.pos.x -= x;
      kept_.pos.y -= y;
      kept_.margins = this->m_margins;
      kept_.carryAfter = LineHeightCarry(*this);
      kept_.answer = answer;
      this->renderKept = true;
    }
    return answer;
  }

 private:
  // What a block's layout reads besides what it holds: the widths it is
  // laid out in, the line heights' carry, the block before it (whose
  // margins its own collapse with), its parent's height (for heights in
  // percent), and whether floats outside reach it. Its place is read
  // only as far as floats outside go.
  struct RenderKey {
    int maxWidth = 0;
    bool secondPass = false;
    double carry = 0;
    bool blockBefore = false;
    int beforeMargin = 0;
    bool beforeFramed = false;
    bool onEmptyLine = false;
    int parentHeight = 0;
    FloatsLookup* holderBelow = nullptr;  // the box holding its floats, when not itself
    int top = 0;                          // its top in that box, for floats outside
    bool operator==(const RenderKey& o) const {
      return maxWidth == o.maxWidth && secondPass == o.secondPass && carry == o.carry && blockBefore == o.blockBefore &&
             beforeMargin == o.beforeMargin && beforeFramed == o.beforeFramed && onEmptyLine == o.onEmptyLine &&
             parentHeight == o.parentHeight && holderBelow == o.holderBelow;
    }
  };
  struct Kept {
    RenderKey key;
    litehtml::position pos;  // from where it was laid out
    litehtml::margins margins;
    double carryAfter = 0;
    int answer = 0;
  };

  // Whether its layout may be kept, with what it reads in `key`: a block
  // in the flow, not a flex box nor an item of one, with nothing
  // positioned below it, not measured for a box around, and (unless it
  // holds its floats) with no float outside reaching below its top.
  bool KeepableRender(int y, int max_width, bool second_pass, RenderKey* key) {
    if constexpr (!std::is_base_of_v<RenderingHints, Tag> || std::is_base_of_v<Table, Tag> ||
                  std::is_base_of_v<TableCell, Tag> || std::is_base_of_v<FormControl, Tag> ||
                  std::is_base_of_v<litehtml::el_image, Tag>) {
      return false;
    } else {
      const litehtml::element::ptr parent = this->parent();
      if (!parent || parent->get_display() == litehtml::display_inline || !this->nonePositioned ||
          (this->m_display != litehtml::display_block && this->m_display != litehtml::display_list_item) ||
          this->m_float != litehtml::float_none || this->m_el_position != litehtml::element_position_static ||
          this->pass.width || this->pass.noMaxWidth || this->measuring || LaysOutFlex() || InFlexRow() ||
          InMeasuredBox(*this)) {
        return false;
      }
      key->maxWidth = max_width;
      key->secondPass = second_pass;
      key->carry = LineHeightCarry(*this);
      key->blockBefore = this->blockBefore != nullptr;
      if (this->blockBefore) {
        key->beforeMargin = this->blockBefore->margin_bottom();
        key->beforeFramed = this->blockBefore->border_bottom() || this->blockBefore->padding_bottom();
      }
      key->onEmptyLine = this->onEmptyLine;
      int height = 0;
      key->parentHeight = parent->get_predefined_height(height) ? height : std::numeric_limits<int>::min();
      if (this->is_floats_holder()) return true;
      FloatsLookup* holder = FloatsHolder();
      if (!holder) return false;
      int top = y;
      for (litehtml::element* p = parent.get(); p && dynamic_cast<FloatsLookup*>(p) != holder; p = p->parent().get()) {
        top += p->get_position().y;
      }
      key->holderBelow = holder;
      key->top = std::min(top, top + this->content_margins_top());
      return holder->FloatsBottom() <= key->top;
    }
  }

  // (Its frame stays on the stack while what the box holds is laid out:
  // it keeps few locals.)
  int RenderAnew(int x, int y, int max_width, bool second_pass) {
    floatsMoved_ = true;
    if constexpr (!std::is_base_of_v<RenderingHints, Tag>) {
      return Tag::render(x, y, max_width, second_pass);
    } else {
      if (LaysOutFlex()) PutItemsInOrder();
      this->ResolveBoxMathLengths(max_width);
      const PassWidths outer = std::exchange(this->passWidths, WidthsForPass(max_width));
      const int width = Tag::render(x, y, max_width, second_pass);
      this->passWidths = outer;
      if (LaysOutFlex()) LayOutFlexItems();
      return width;
    }
  }
  [[gnu::noinline]] void LayOutFlexItems() {
    // The items stand as inline blocks now, which gave the box its width;
    // they are sized and placed as flex items in it.
    if (HasOnlyFlexItems(*this)) {
      const int definiteHeight = this->StyleHeight().is_predefined() ? -1 : this->m_pos.height;
      const int lines = LayOutFlex(*this, LaysOutFlexColumn() ? FlexAxis::Column : FlexAxis::Row, this->m_pos.width,
                                   definiteHeight);
      if (this->StyleHeight().is_predefined()) {
        int least = 0;
        if (litehtml::css_length atLeast = this->UsedMinHeight(); !atLeast.is_predefined()) {
          least = this->get_document()->cvt_units(atLeast, this->m_font_size, 0);
        }
        this->m_pos.height = std::max(lines, least);
      }
    }
  }

 public:
  // The library gives a box taken out of the flow a share of its parent's
  // margin box, as its content box whatever its sizing. The share is of its
  // containing block's padding box (this box's, or the view's for a fixed
  // one), and a border-box one keeps its padding and borders inside it; its
  // content is laid out again at that width.
  void render_positioned(litehtml::render_type rt) override {
    Tag::render_positioned(rt);
    litehtml::position view;
    this->get_document()->container()->get_client_rect(view);
    for (const auto& el : this->m_positioned) {
      const litehtml::element_position position = el->get_element_position();
      if (el->get_display() == litehtml::display_none ||
          (position != litehtml::element_position_absolute && position != litehtml::element_position_fixed)) {
        continue;
      }
      const litehtml::css_length width = el->get_css_width();
      const litehtml::css_length height = el->get_css_height();
      const bool wide = width.units() == litehtml::css_units_percentage;
      const bool tall = height.units() == litehtml::css_units_percentage;
      if (!wide && !tall) continue;
      const bool fixed = position == litehtml::element_position_fixed;
      const int blockWidth = fixed ? view.width : this->m_pos.width + this->m_padding.left + this->m_padding.right;
      const int blockHeight = fixed ? view.height : this->m_pos.height + this->m_padding.top + this->m_padding.bottom;
      const char* sizing = el->get_style_property("box-sizing", false, nullptr);
      const bool borderBox = sizing && std::strcmp(sizing, "border-box") == 0;
      litehtml::position placed = el->get_position();
      const litehtml::position was = placed;
      if (wide) {
        const int frame = borderBox ? el->padding_left() + el->padding_right() + el->border_left() + el->border_right() : 0;
        placed.width = std::max(width.calc_percent(blockWidth) - frame, 0);
      }
      if (tall) {
        const int frame = borderBox ? el->padding_top() + el->padding_bottom() + el->border_top() + el->border_bottom() : 0;
        placed.height = std::max(height.calc_percent(blockHeight) - frame, 0);
      }
      // The library works margins and paddings in percent out of the box's
      // own width when it sizes it.
      const bool shares = std::any_of(std::begin(kOutlineNames), std::end(kOutlineNames), [&](const char* name) {
        const char* value = el->get_style_property(name, false, nullptr);
        return value && std::strchr(value, '%');
      });
      if (placed.width == was.width && placed.height == was.height && !shares) continue;
      // Laid out in the containing block's width, its width is the share
      // again; it is placed against its offsets anew.
      el->render(el->left(), el->top(), blockWidth, true);
      litehtml::css_offsets offsets;
      el->get_element_position(&offsets);
      const auto doc = this->get_document();
      const int font = el->get_font_size();
      // The containing block's padding box from the parent's content box.
      int left = fixed ? 0 : -this->m_padding.left, top = fixed ? 0 : -this->m_padding.top;
      for (auto p = el->parent(); !fixed && p && p.get() != this; p = p->parent()) {
        left -= p->get_position().x;
        top -= p->get_position().y;
      }
      if (!offsets.left.is_predefined()) {
        placed.x = left + doc->cvt_units(offsets.left, font, blockWidth) + el->content_margins_left();
      } else if (!offsets.right.is_predefined()) {
        placed.x = left + blockWidth - doc->cvt_units(offsets.right, font, blockWidth) - el->content_margins_right() -
                   placed.width;
      }
      if (!offsets.top.is_predefined()) {
        placed.y = top + doc->cvt_units(offsets.top, font, blockHeight) + el->content_margins_top();
      } else if (!offsets.bottom.is_predefined()) {
        placed.y = top + blockHeight - doc->cvt_units(offsets.bottom, font, blockHeight) -
                   el->content_margins_bottom() - placed.height;
      }
      el->get_position() = placed;
      el->render_positioned(rt);
    }
  }

  // Its width as the layout reads it: in a pass, its min-width where that
  // wins over its width, else its width for the pass; else the one a
  // layout gave it for its passes, else its style's.
  litehtml::css_length get_css_width() const override {
    if constexpr (std::is_base_of_v<RenderingHints, Tag>) {
      if (this->passWidths.minWidthWins) return this->UsedMinWidth();
      if (this->passWidths.width) return *this->passWidths.width;
      if (this->pass.width) return *this->pass.width;
    }
    return Tag::get_css_width();
  }

  const litehtml::tchar_t* get_style_property(const litehtml::tchar_t* name, bool inherited,
                                             const litehtml::tchar_t* def) const override {
    if (std::strcmp(name, "display") == 0) return DisplayOf(Tag::get_style_property(name, inherited, def));
    // A flex item does not float.
    if (std::strcmp(name, "float") == 0 && InFlexRow()) return "none";
    if (std::strcmp(name, "vertical-align") == 0) {
      if (const char* align = FlexItemAlign()) return align;
    }
    if (this->m_children.size() < kAnswersKeptFromChildren) return Tag::get_style_property(name, inherited, def);
    std::string key = name;
    key += inherited ? '\1' : '\0';
    if (def) key.append("=").append(def);
    auto found = answers_.find(key);
    if (found == answers_.end()) {
      const litehtml::tchar_t* value = Tag::get_style_property(name, inherited, def);
      // The default is the caller's, so it is kept as such, not as its address.
      found = answers_.emplace(std::move(key), value == def ? nullptr : value).first;
    }
    return found->second ? found->second : def;
  }

 private:
  // The widths it is laid out at in a pass in `max_width`, from those of
  // the pass it is laid out inside (its style's outside any): what a layout
  // gave it for the pass, and min-width winning over a smaller max-width or
  // width (laid out at the narrower width, the box would widen after).
  PassWidths WidthsForPass(int max_width) const {
    PassWidths next;
    next.width = this->pass.width ? this->pass.width : this->passWidths.width;
    next.noMaxWidth = this->passWidths.noMaxWidth || this->pass.noMaxWidth;
    const litehtml::css_length width = next.width ? *next.width : Tag::get_css_width();
    // A block's width in percent, while a box around is measured, asks for
    // its content's; the box's next pass gives the percentage of the width
    // found (pictures: MeasuredPicture).
    if constexpr (!std::is_base_of_v<litehtml::el_image, Tag>) {
      if ((this->m_display == litehtml::display_block || this->m_display == litehtml::display_list_item) &&
          !width.is_predefined() && width.units() == litehtml::css_units_percentage && InMeasuredBox(*this)) {
        next.width = AutoLength();
      }
    }
    litehtml::css_length least = this->UsedMinWidth();
    if (least.is_predefined()) return next;
    const litehtml::document::ptr doc = this->get_document();
    const int leastPixels = doc->cvt_units(least, this->m_font_size, max_width);
    litehtml::css_length most = this->UsedMaxWidth();
    if (!most.is_predefined() && leastPixels > 0 && leastPixels >= doc->cvt_units(most, this->m_font_size, max_width)) {
      next.noMaxWidth = true;
    }
    litehtml::css_length wide = next.width ? *next.width : width;
    next.minWidthWins = !wide.is_predefined() && leastPixels > doc->cvt_units(wide, this->m_font_size, max_width);
    return next;
  }

  // Whether a line of this box at `y` has its whole width beside floats.
  bool WholeLine(int y) {
    FloatsLookup* holder = FloatsHolder();
    if (!holder) return false;
    if (holder->HoldsNoFloats()) return true;
    if (holder != this) return false;
    IndexFloats();
    return y >= std::max(leftFloats_.Bottom(), rightFloats_.Bottom());
  }
  // Sorts the floats it holds again once they moved.
  void IndexFloats() {
    const size_t count = this->m_floats_left.size() + this->m_floats_right.size();
    if (!floatsMoved_ && count == floatsCounted_) return;
    leftFloats_.Build(this->m_floats_left, true);
    rightFloats_.Build(this->m_floats_right, false);
    floatsCounted_ = count;
    floatsMoved_ = false;
  }
  FloatsLookup* holder_ = nullptr;  // the tree holds it
  bool holderKnown_ = false;
  Kept kept_;
  int floatsBottom_ = std::numeric_limits<int>::min();  // FloatsBottom's
  bool floatsBottomKnown_ = false;
  bool floatsMoved_ = true;
  size_t floatsCounted_ = 0;
  FloatsIndex leftFloats_, rightFloats_;
  mutable std::unordered_map<std::string, const litehtml::tchar_t*> answers_;
  // The sheet its children are still to be matched against, while hidden.
  const litehtml::css* hiddenSheet_ = nullptr;
};

// A link, applied where the page has it when it names a style sheet: rel
// read as words in any case (the library takes "stylesheet" alone), its
// media as the view answers them.
class StyleSheetLink : public litehtml::html_tag {
 public:
  using html_tag::html_tag;
  void parse_attributes() override {
    const char* rel = get_attr("rel");
    const char* href = get_attr("href");
    if (!rel || !href || !*href || !RelNamesStyleSheet(rel)) return;
    std::string text, base;
    if (!ImportPageSheet(*this, href, &text, &base)) return;
    const char* media = get_attr("media");
    AddPageSheet(*this, text, base, media ? KnownMediaFeatures(media) : std::string());
  }
};

// A frame's box: its document is drawn into it by the page, so what the
// element holds (text for browsers without frames) is left out.
class FrameBox : public HintedTag<litehtml::html_tag> {
 public:
  using HintedTag::HintedTag;
  bool appendChild(const litehtml::element::ptr&) override { return false; }
};

// A drawing stands in its line as a picture does, of the size its style
// and attributes give it (its display reads as written); what it draws is
// not laid out.
class SvgBox : public HintedTag<litehtml::html_tag> {
 public:
  using HintedTag::HintedTag;
  bool appendChild(const litehtml::element::ptr&) override { return false; }
  void parse_styles(bool is_reparse) override {
    HintedTag::parse_styles(is_reparse);
    if (m_display == litehtml::display_inline) m_display = litehtml::display_inline_block;
  }
};

template <class Tag>
std::shared_ptr<litehtml::element> NewTag(const std::shared_ptr<litehtml::document>& doc) {
  return std::make_shared<AnswersKeepingTag<Tag>>(doc);
}

// The elements that hold others, as the layout library would make them,
// with HTML's rendering of their attributes.
std::shared_ptr<litehtml::element> NewContainerTag(const char* tag, const std::shared_ptr<litehtml::document>& doc) {
  if (std::strcmp(tag, "div") == 0) return NewTag<HintedTag<litehtml::el_div>>(doc);
  if (std::strcmp(tag, "p") == 0) return NewTag<HintedTag<litehtml::el_para>>(doc);
  if (std::strcmp(tag, "body") == 0) return NewTag<HintedTag<litehtml::el_body>>(doc);
  if (std::strcmp(tag, "table") == 0) return NewTag<Table>(doc);
  if (std::strcmp(tag, "tr") == 0) return NewTag<HintedTag<litehtml::el_tr>>(doc);
  if (std::strcmp(tag, "td") == 0 || std::strcmp(tag, "th") == 0) return NewTag<TableCell>(doc);
  if (std::strcmp(tag, "a") == 0) return NewTag<HintedTag<litehtml::el_anchor>>(doc);
  if (std::strcmp(tag, "font") == 0) return NewTag<HintedTag<litehtml::el_font>>(doc);
  if (std::strcmp(tag, "li") == 0) return NewTag<ListItem>(doc);
  if (std::strcmp(tag, "input") == 0 || std::strcmp(tag, "select") == 0 || std::strcmp(tag, "textarea") == 0) {
    return NewTag<FormControl>(doc);
  }
  if (std::strcmp(tag, "br") == 0) return NewTag<HintedTag<litehtml::el_break>>(doc);
  if (std::strcmp(tag, "img") == 0) return NewTag<HintedTag<litehtml::el_image>>(doc);
  if (std::strcmp(tag, "link") == 0) return NewTag<StyleSheetLink>(doc);
  if (std::strcmp(tag, "iframe") == 0) return NewTag<FrameBox>(doc);
  if (std::strcmp(tag, "svg") == 0) return NewTag<SvgBox>(doc);
  if (std::strcmp(tag, "title") == 0) return NewTag<litehtml::el_title>(doc);
  if (std::strcmp(tag, "base") == 0) return NewTag<litehtml::el_base>(doc);
  // Style text read as CSS reads it (no tag to style either); scripts: the library's.
  if (std::strcmp(tag, "style") == 0) return std::make_shared<StyleText>(doc);
  if (std::strcmp(tag, "script") == 0) return nullptr;
  return NewTag<HintedTag<litehtml::html_tag>>(doc);
}

}  // namespace

// The page's resources as a build reads them, with what it was told that
// shaped its boxes: a picture's size or failure, a sheet's text. Pictures
// only drawn (backgrounds) are not noted: their arrival needs no new build.
class AskedResources final : public LayoutResources {
 public:
  LayoutResources* source = nullptr;

  _cairo_surface* Image(const std::string& src, const std::string& base) override { return source->Image(src, base); }
  bool ImageBroken(const std::string& src, const std::string& base) override {
    const bool broken = source->ImageBroken(src, base);
    answers_.push_back({Kind::Broken, src, base, broken, 0, 0});
    return broken;
  }
  bool StyleSheet(const std::string& href, const std::string& base, SheetText* sheet) override {
    const bool here = source->StyleSheet(href, base, sheet);
    answers_.push_back({Kind::Sheet, href, base, here, here ? sheet->hash : 0, here ? sheet->text->size() : 0});
    return here;
  }
  // A font file's bytes: its arrival sets text in it.
  const std::string* Font(const std::string& src, const std::string& base) override {
    const std::string* bytes = source->Font(src, base);
    answers_.push_back({Kind::Font, src, base, bytes != nullptr, bytes ? bytes->size() : 0, 0});
    return bytes;
  }
  // A picture's size as the layout read it: null while it loads.
  _cairo_surface* Sized(const std::string& src, const std::string& base) {
    _cairo_surface* picture = source->Image(src, base);
    answers_.push_back({Kind::Size, src, base, picture != nullptr, Width(picture), Height(picture)});
    return picture;
  }
  void Forget() { answers_.clear(); }
  // Whether any answer noted would now be another.
  bool Changed() const {
    for (const Answer& a : answers_) {
      Answer now = a;
      switch (a.kind) {
        case Kind::Broken: now.yes = source->ImageBroken(a.ref, a.base); break;
        case Kind::Sheet: {
          SheetText sheet;
          now.yes = source->StyleSheet(a.ref, a.base, &sheet);
          now.first = now.yes ? sheet.hash : 0;
          now.second = now.yes ? sheet.text->size() : 0;
          break;
        }
        case Kind::Font: {
          const std::string* bytes = source->Font(a.ref, a.base);
          now.yes = bytes != nullptr;
          now.first = bytes ? bytes->size() : 0;
          break;
        }
        case Kind::Size: {
          _cairo_surface* picture = source->Image(a.ref, a.base);
          now.yes = picture != nullptr;
          now.first = Width(picture);
          now.second = Height(picture);
          break;
        }
      }
      if (now.yes != a.yes || now.first != a.first || now.second != a.second) return true;
    }
    return false;
  }

 private:
  enum class Kind { Broken, Sheet, Size, Font };
  struct Answer {
    Kind kind;
    std::string ref, base;
    bool yes;      // broken; sheet here; picture here; font here
    size_t first;  // the sheet's hash; the picture's width; the font's bytes
    size_t second; // the sheet's length; the picture's height
  };
  static size_t Width(_cairo_surface* p) { return p ? static_cast<size_t>(cairo_image_surface_get_width(p)) : 0; }
  static size_t Height(_cairo_surface* p) { return p ? static_cast<size_t>(cairo_image_surface_get_height(p)) : 0; }
  std::vector<Answer> answers_;
};

class LayoutContainer final : public litehtml::document_container {
 public:
  explicit LayoutContainer(const BoxPainter& painter) : painter(painter) {
    RuleSheet read;
    read.Read(kMasterCss, std::string(), std::string(), {});
    masterRules = RuleSheet::Applying({&read}, MediaView());
  }

  const BoxPainter& painter;
  litehtml::document::ptr document;
  litehtml::context context_;
  RuleSheet masterRules;  // in cascade order
  StyleMatching matching;
  DocumentStyles styles{matching};
  // The nodes the elements came from, by the index each carries; kept, not
  // owned: the page's, or `ownDom`'s for markup laid out alone.
  const std::vector<Node*>* nodes = nullptr;
  std::unique_ptr<Dom> ownDom;
  std::vector<Node*> ownNodes;
  int viewWidth = 0;
  int viewHeight = 0;
  cairo_t* drawing = nullptr;  // the context of the drawing under way
  // The boxes of position: fixed this build placed against the view at no
  // scroll; a drawing moves them by its scroll.
  std::vector<litehtml::element::ptr> fixedBoxes;
  LayoutResources* resources = nullptr;  // the page's through `asked`, or null
  AskedResources asked;
  size_t importedSheets = 0;  // this build's, imports of imports (and cycles) included
  // The sheets this build applied, by a hash of their text: a text linked
  // or imported again, under any URL, is not parsed again (a 4 MiB sheet
  // linked 64 times would be held 64 times).
  std::unordered_set<size_t> appliedSheets;
  bool quirks = false;        // the page's doctype asks for quirks mode
  bool lineHeightQuirks = false;  // for quirks or limited quirks mode
  // While the page is read, its spaces are measured in document order:
  // each takes the whole pixels that keep the sum of those before it within
  // half a pixel of their exact widths, so that a line is about as wide as
  // its text laid out in fractions (a 17 px space is 5.4 px: rounded alone,
  // a line loses 0.4 px a word). Words round on their own, their errors
  // cancelling out.
  bool carryWidths = false;
  double widthCarry = 0;
  double lineHeightCarry = 0;  // FitLineHeights's, from the top of the page
  PageMemory* memory = nullptr;

  // A sheet's text read, kept for the page: a rebuild, or a link to the
  // same text, does not read it again.
  struct ParsedSheet {
    RuleSheet rules;
    size_t bytes = 0;  // charged to the page
  };
  // By text, base and media.
  std::unordered_map<std::string, std::unique_ptr<ParsedSheet>> parsedSheets;
  size_t sheetsParsed = 0;
  size_t lineLookups = 0;  // this build's
  // The document is laid out on the first ask for what the layout placed,
  // not when built: a script's style reads after a change need no layout.
  bool rendered = false;
  bool renderedSinceBuilt = false;
  // The root's children the body held back while the page is built
  // (HoldRootChild), before and after it.
  litehtml::elements_vector rootBeforeBody, rootAfterBody;
  bool laidOutSimply = false;  // the budget laid some box of this build out more simply
  // Whether some rule's match may turn on a sibling's or a descendant's
  // class or id, and whether some rule reads style attributes: asked at a
  // build's first restyle.
  std::optional<bool> rulesReachPast, rulesReadStyle;
  int siblingReach = 0;  // the farthest of the rules' (Selector::SiblingReach)
  std::vector<std::shared_ptr<const Selector>> siblingSelectors;  // the rules' that read siblings
  // The document's elements by the index they carry in the layout
  // attribute, found on the first lookup after a build. The document owns
  // them.
  std::unordered_map<long, litehtml::element*> tagged;
  std::unordered_map<long, int> taggedCounts;  // elements carrying each index
  // Words the last layout broke to fit their lines, with the pieces that
  // stand for them, put back before the next (BreakOverflowingWords).
  struct BrokenWord {
    std::weak_ptr<litehtml::element> parent;
    litehtml::element::ptr word;
    litehtml::elements_vector pieces;
  };
  std::vector<BrokenWord> brokenWords;
  // Inlines laid out as blocks so far (NoteInlineAroundBlock), and the
  // elements of this build whose own style sets overflow-wrap or word-wrap.
  size_t inlinesAroundBlocks = 0;
  std::vector<std::weak_ptr<litehtml::element>> wordWraps;
  std::string taggedBy;  // the attribute
  bool taggedFound = false;
  // This build's sheets in document order; those whose imports had not all
  // arrived are parsed for this build alone.
  std::vector<const ParsedSheet*> buildSheets;
  std::vector<std::unique_ptr<ParsedSheet>> buildOnlySheets;
  bool importMissing = false;  // during a parse
  // The library's sheet that names the page's rules, and those rules: the
  // build's sheets' whose media hold, in cascade order.
  litehtml::css pageSheet;
  RuleSheet pageRules;

  // Rules' declarations parsed, while the sheets they come from stay.
  DeclarationCache declarations;

  // This build's @font-face rules, their sources resolved where their sheet's
  // URL is known (else against the page's base).
  std::vector<FontFaceRule> fontFaces;
  // The page's fonts, by the URL asked for, each made once (a file that is
  // no font: empty). Its bytes do not change while the resources stay.
  std::unordered_map<std::string, WebFontFace> webFonts;
  size_t webFontRoom = kMaxPageWebFontBytes;  // what faces may yet be made of

  ~LayoutContainer() {
    for (auto& [key, sheet] : parsedSheets) Give(sheet->bytes);
    DropWebFonts();
  }

  void DropWebFonts() {
    for (auto& [url, face] : webFonts) face.Release();
    webFonts.clear();
    webFontRoom = kMaxPageWebFontBytes;
  }

  void AddFontFaces(const std::string& css, const std::string& base) {
    for (FontFaceRule& rule : FontFaceRules(css)) {
      if (fontFaces.size() >= kMaxFontFaceRules) return;
      if (!base.empty() && !rule.source.empty()) rule.source = ResolveUrl(base, rule.source);
      fontFaces.push_back(std::move(rule));
    }
  }

  // The page's own face for the first family of `families` an @font-face
  // rule names whose file has arrived and reads as a font; before a
  // generic family, the system's are asked for.
  const WebFontFace* WebFace(const std::string& families, int weight, bool italic) {
    if (fontFaces.empty() || !resources) return nullptr;
    for (const std::string& family : FontFamilies(families)) {
      if (IsGenericFamily(family)) return nullptr;
      const FontFaceRule* rule = MatchFontFace(fontFaces, family, weight, italic);
      if (!rule || rule->source.empty()) continue;
      const std::string* bytes = resources->Font(rule->source, std::string());
      if (!bytes) continue;
      auto [at, added] = webFonts.try_emplace(rule->source);
      if (added) at->second = WebFontFace::Load(*bytes, webFontRoom);
      if (at->second.drawing) return &at->second;
    }
    return nullptr;
  }

  void Give(size_t bytes) {
    if (memory) memory->Give(bytes);
  }

  void AddSheet(const std::string& text, const std::string& base, const std::string& media) {
    // A linked sheet's fonts were read as it was imported; a style element's
    // (no base of its own) here.
    if (base.empty()) AddFontFaces(text, base);
    std::string key = std::to_string(std::hash<std::string>()(text)) + ' ' + std::to_string(text.size()) + ' ' +
                      base + '\n' + media;
    const ParsedSheet* sheet = nullptr;
    if (auto found = parsedSheets.find(key); found != parsedSheets.end()) {
      sheet = found->second.get();
    } else {
      auto parsed = std::make_unique<ParsedSheet>();
      // Its text and rules, roughly, as the library holds them.
      parsed->bytes = text.size() * 2;
      if (memory && !memory->TryTake(parsed->bytes)) return;  // past the page's cap: left out
      importMissing = false;
      parsed->rules.Read(text, base, media, [this](const std::string& url, std::string* text, std::string* base) {
        return ImportSheet(url, text, base);
      });
      ++sheetsParsed;
      const size_t rulesBytes = parsed->rules.rules().size() * kParsedRuleBytes;
      if (memory && !memory->TryTake(rulesBytes)) {
        Give(parsed->bytes);
        return;
      }
      parsed->bytes += rulesBytes;
      sheet = parsed.get();
      if (importMissing) {
        // Parsed again once they arrive.
        Give(parsed->bytes);
        parsed->bytes = 0;
        buildOnlySheets.push_back(std::move(parsed));
      } else {
        parsedSheets.emplace(std::move(key), std::move(parsed));
      }
    }
    buildSheets.push_back(sheet);
  }

  // Sheets this build did not use go, with their charge: a page that keeps
  // changing its style text holds only the sheets it has.
  void DropUnusedSheets() {
    std::unordered_set<const ParsedSheet*> used(buildSheets.begin(), buildSheets.end());
    for (auto it = parsedSheets.begin(); it != parsedSheets.end();) {
      if (used.count(it->second.get())) {
        ++it;
      } else {
        Give(it->second->bytes);
        it = parsedSheets.erase(it);
        // Their rules' declarations go with them (the others are parsed again).
        declarations.Clear();
      }
    }
  }

  const litehtml::css& PageSheet() {
    std::vector<const RuleSheet*> sheets;
    for (const ParsedSheet* sheet : buildSheets) sheets.push_back(&sheet->rules);
    pageRules = RuleSheet::Applying(sheets, MediaView{viewWidth, viewHeight});
    return pageSheet;
  }

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style style, unsigned int decoration,
                                 litehtml::font_metrics* fm) override {
    auto* font = new TextFont;
    font->size = size;
    // A fractional size comes after the mark in the family's name.
    std::string family = faceName ? faceName : "serif";
    double exact = size;
    if (const size_t mark = family.find(kExactSizeMark); mark != std::string::npos) {
      exact = std::strtod(family.c_str() + mark + 1, nullptr);
      if (!(exact > 0 && std::abs(exact - size) < 1)) exact = size;
      family.erase(mark);
    }
    font->underline = (decoration & litehtml::font_decoration_underline) != 0;
    font->strike = (decoration & litehtml::font_decoration_linethrough) != 0;
    const bool italic = style != litehtml::fontStyleNormal;
    const WebFontFace* web = WebFace(family, weight, italic);
    cairo_font_face_t* face = web ? web->drawing : FindFontFace(family, weight, italic);
    if (face) {
      cairo_matrix_t matrix, identity;
      cairo_matrix_init_scale(&matrix, exact, exact);
      cairo_matrix_init_identity(&identity);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
      font->scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
      cairo_font_options_destroy(options);
      if (hb_face_t* shaping = web ? web->shaping : FindShapingFace(family, weight, italic)) {
        font->shaper = new TextShaper(shaping, exact);
      }
    }
    if (fm) {
      if (font->scaled) {
        cairo_font_extents_t ext;
        cairo_scaled_font_extents(font->scaled, &ext);
        // Lines are as tall as at the whole size, as browsers make them.
        const double whole = size / exact;
        fm->ascent = static_cast<int>(std::lround(ext.ascent * whole));
        fm->descent = static_cast<int>(std::lround(ext.descent * whole));
        // Line height "normal" as browsers take it: the font's own ascent
        // and descent, each rounded.
        fm->height = fm->ascent + fm->descent;
        fm->x_height = HintedXHeight(font->scaled);
        if (fm->x_height <= 0) fm->x_height = size / 2;
      } else {
        fm->ascent = size * 4 / 5;
        fm->descent = size / 5;
        fm->height = size;
        fm->x_height = size / 2;
      }
      fm->draw_spaces = font->underline || font->strike;
    }
    if (font->scaled) {
      cairo_font_extents_t ext;
      cairo_scaled_font_extents(font->scaled, &ext);
      font->descent = static_cast<int>(std::lround(ext.descent * size / exact));
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
  }

  void delete_font(litehtml::uint_ptr handle) override {
    auto* font = reinterpret_cast<TextFont*>(handle);
    if (font && font->scaled) cairo_scaled_font_destroy(font->scaled);
    if (font) delete font->shaper;
    delete font;
  }

  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
    auto* font = reinterpret_cast<TextFont*>(handle);
    if (!font || !font->scaled) return static_cast<int>(std::char_traits<char>::length(text)) * (font ? font->size / 2 : 8);
    double width = 0;
    ForEachTextPiece(text, [&](const char* piece) {
      if (font->shaper) {
        width += font->shaper->Width(piece, std::char_traits<char>::length(piece));
        return true;
      }
      cairo_text_extents_t ext;
      cairo_scaled_font_text_extents(font->scaled, piece, &ext);
      width += ext.x_advance;
      return true;
    });
    if (carryWidths && text[0] == ' ' && text[std::strspn(text, " ")] == '\0') {
      const long whole = std::lround(width + widthCarry);
      widthCarry += width - static_cast<double>(whole);
      return static_cast<int>(std::clamp<double>(whole, 0, kMaxLengthPixels));
    }
    return static_cast<int>(std::clamp<double>(std::lround(width), 0, kMaxLengthPixels));
  }

  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                 litehtml::web_color color, const litehtml::position& pos) override {
    auto* font = reinterpret_cast<TextFont*>(handle);
    if (!font || !font->scaled) return;
    // Lines under or through the text are as long as the layout measured it.
    const int width = font->underline || font->strike ? text_width(text, handle) : 0;
    painter.text(reinterpret_cast<cairo_t*>(hdc), text, *font, color, pos, width);
  }

  // In 64 bits and within the lengths' bound: a length in inches or points
  // past int reaches here wrapped.
  int pt_to_px(int pt) const override {
    constexpr auto kMost = static_cast<int64_t>(kMaxLengthPixels);
    return static_cast<int>(std::clamp<int64_t>(int64_t{pt} * 96 / 72, -kMost, kMost));
  }
  int get_default_font_size() const override { return 16; }
  // Browsers' default family.
  const litehtml::tchar_t* get_default_font_name() const override { return "serif"; }

  // The library draws counted markers as text; these are its shapes.
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    painter.shapeMarker(reinterpret_cast<cairo_t*>(hdc), marker);
  }

  cairo_surface_t* Picture(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) {
    return resources && src ? resources->Image(src, baseurl ? baseurl : "") : nullptr;
  }
  // A picture still loading takes the size its attributes give.
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
    Picture(src, baseurl);
  }
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override {
    cairo_surface_t* picture = drawing || !resources || !src ? Picture(src, baseurl)
                                                               : asked.Sized(src, baseurl ? baseurl : "");
    sz.width = picture ? cairo_image_surface_get_width(picture) : 0;
    sz.height = picture ? cairo_image_surface_get_height(picture) : 0;
  }

  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    painter.background(reinterpret_cast<cairo_t*>(hdc), bg,
                       bg.image.empty() ? nullptr : Picture(bg.image.c_str(), bg.baseurl.c_str()));
  }

  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos,
                    bool) override {
    painter.borders(reinterpret_cast<cairo_t*>(hdc), b, pos);
  }

  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t*) override {}
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    for (char& c : text) {
      if (tt == litehtml::text_transform_uppercase) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (tt == litehtml::text_transform_lowercase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  // Linked and imported sheets, as far as they have arrived: the text of
  // the one `url` names, read against `base`, and its own URL in `base`.
  // A sheet that imports itself stops at the page's count of sheets.
  bool ImportSheet(const std::string& url, std::string* text, std::string* base) {
    text->clear();
    if (!resources || ++importedSheets > kMaxPageStyleSheets) return false;
    LayoutResources::SheetText sheet;
    if (!resources->StyleSheet(url, *base, &sheet)) {
      importMissing = true;
      return false;
    }
    if (!appliedSheets.insert(sheet.hash).second) return false;
    *text = *sheet.text;
    AddFontFaces(*text, sheet.url);
    // The pictures of its ::before and ::after boxes are named from it.
    const auto pictures = ContentPictureSpans(*text);
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
      text->replace(it->first, it->second, ResolveUrl(sheet.url, text->substr(it->first, it->second)));
    }
    *base = std::move(sheet.url);
    return !text->empty();
  }
  // The library reads no sheet: its document is handed none.
  void import_css(litehtml::tstring& text, const litehtml::tstring&, litehtml::tstring&) override { text.clear(); }
  // Clips nest: the library pairs each set_clip with a del_clip while it draws.
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
    if (drawing) painter.pushClip(drawing, pos);
  }
  void del_clip() override {
    if (drawing) painter.popClip(drawing);
  }
  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, viewWidth, viewHeight);
  }
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag, const litehtml::string_map& attributes,
                                                    const std::shared_ptr<litehtml::document>& doc) override {
    if (resources && std::strcmp(tag, "img") == 0) {
      if (auto alt = NewBrokenImage(*resources, attributes, doc, NewTag<BrokenImage>)) return alt;
    }
    // An image button shows its picture as an image does.
    auto type = attributes.find("type");
    if (std::strcmp(tag, "input") == 0 && type != attributes.end() && strcasecmp(type->second.c_str(), "image") == 0) {
      return NewTag<HintedTag<litehtml::el_image>>(doc);
    }
    return NewContainerTag(tag, doc);
  }
  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = viewWidth;
    media.height = viewHeight;
    media.device_width = viewWidth;
    media.device_height = viewHeight;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
  }
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "en";
    culture.clear();
  }
};

DeclarationCache& DeclarationsOf(const litehtml::element& e) {
  return static_cast<LayoutContainer*>(e.get_document()->container())->declarations;
}

namespace {

size_t NodeIndexOf(const litehtml::element& e) {
  const auto* container = static_cast<LayoutContainer*>(e.get_document()->container());
  const char* value = e.get_attr(kLayoutNodeAttribute);
  if (!value || !container->nodes) return std::string::npos;
  char* end = nullptr;
  const uint64_t index = std::strtoull(value, &end, 10);
  if (end == value || *end || index >= container->nodes->size()) return std::string::npos;
  return static_cast<size_t>(index);
}

}  // namespace

ElementCascade& CascadeOf(const litehtml::element& e) {
  DocumentStyles& styles = static_cast<LayoutContainer*>(e.get_document()->container())->styles;
  const size_t index = NodeIndexOf(e);
  return index == std::string::npos ? styles.Cascade(static_cast<const void*>(&e)) : styles.Cascade(index);
}

ElementCascade& PseudoCascadeOf(const litehtml::element& owner, bool before, const litehtml::element& box) {
  DocumentStyles& styles = static_cast<LayoutContainer*>(owner.get_document()->container())->styles;
  const size_t index = NodeIndexOf(owner);
  return index == std::string::npos ? styles.Cascade(static_cast<const void*>(&box))
                                    : styles.PseudoCascade(index, before);
}

namespace {

DocumentStyles& StylesOf(const litehtml::element& e) {
  return static_cast<LayoutContainer*>(e.get_document()->container())->styles;
}

const Node* NodeOf(const litehtml::element& e) {
  // A continuation is styled as the inline it continues.
  if (const auto* hints = dynamic_cast<const RenderingHints*>(&e); hints && hints->continues) {
    return NodeOf(*hints->continues);
  }
  const size_t index = NodeIndexOf(e);
  return index == std::string::npos ? nullptr : (*static_cast<LayoutContainer*>(e.get_document()->container())->nodes)[index];
}

void CountLineLookup(const litehtml::element& e) {
  ++static_cast<LayoutContainer*>(e.get_document()->container())->lineLookups;
}

bool IsPageSheet(const litehtml::element& e, const litehtml::css& sheet) {
  return &sheet == &static_cast<LayoutContainer*>(e.get_document()->container())->pageSheet;
}

const litehtml::css& PageSheetFor(const litehtml::element& root, const litehtml::css& sheet) {
  auto* container = static_cast<LayoutContainer*>(root.get_document()->container());
  if (&sheet == &container->context_.master_css() || &sheet == &container->pageSheet) return sheet;
  return container->PageSheet();
}

// Where a box taken out of the flow stands on one axis, as the move of its
// content box: the library counts its margin, border and padding twice on
// an axis where both offsets are auto (at its place in the flow), and
// places a fixed box against its positioned ancestor, not the view (here
// at no scroll: `view` is its length on that axis).
int PositionedShift(const litehtml::element& el, litehtml::css_length& start, litehtml::css_length& end,
                    int contentStart, int borderStart, int borderSize, int marginStart, int marginEnd, bool fixed,
                    int view) {
  if (start.is_predefined() && end.is_predefined()) return -contentStart;
  if (!fixed) return 0;
  const auto doc = el.get_document();
  const int want = !start.is_predefined()
                       ? doc->cvt_units(start, el.get_font_size(), view) + marginStart
                       : view - doc->cvt_units(end, el.get_font_size(), view) - marginEnd - borderSize;
  return want - borderStart;
}

// The move of a relative or absolute root by its offsets on one axis: the
// library moves a box by its parent's, and the root has none.
int RootShift(const litehtml::element& root, litehtml::css_length& start, litehtml::css_length& end, int size) {
  const auto doc = root.get_document();
  if (!start.is_predefined()) return doc->cvt_units(start, root.get_font_size(), size);
  return end.is_predefined() ? 0 : -doc->cvt_units(end, root.get_font_size(), size);
}

// Whether an ancestor of `el` is positioned, the root included.
bool HasPositionedAncestor(const litehtml::element& el) {
  for (litehtml::element::ptr p = el.parent(); p; p = p->parent()) {
    if (p->get_element_position() != litehtml::element_position_static) return true;
  }
  return false;
}

// Fixed boxes stay where the view shows them, whatever its scroll. The
// library draws them from the view's origin but hits them from the page's:
// they are moved by the scroll while the page is hit.
class ScrolledFixedBoxes {
 public:
  ScrolledFixedBoxes(const std::vector<litehtml::element::ptr>& boxes, int x, int y) : boxes_(boxes), x_(x), y_(y) {
    Move(1);
  }
  ~ScrolledFixedBoxes() { Move(-1); }
  ScrolledFixedBoxes(const ScrolledFixedBoxes&) = delete;
  ScrolledFixedBoxes& operator=(const ScrolledFixedBoxes&) = delete;

 private:
  void Move(int sign) {
    for (const auto& el : boxes_) {
      el->get_position().x += sign * x_;
      el->get_position().y += sign * y_;
    }
  }
  const std::vector<litehtml::element::ptr>& boxes_;
  const int x_, y_;
};

// Moves the boxes taken out of the flow to where they stand (above), in
// document order so that each is placed after its ancestors; the fixed ones
// go to `fixed`. An absolute box with no positioned ancestor stands against
// the page's origin, where the library takes the root's padding box.
void PlacePositioned(const litehtml::element::ptr& root, int viewWidth, int viewHeight,
                     std::vector<litehtml::element::ptr>& fixed) {
  std::vector<litehtml::element::ptr> pending{root};
  while (!pending.empty()) {
    litehtml::element::ptr el = std::move(pending.back());
    pending.pop_back();
    if (el->get_display() == litehtml::display_none || el->skip()) continue;
    for (size_t i = el->get_children_count(); i-- > 0;) pending.push_back(el->get_child(static_cast<int>(i)));
    litehtml::css_offsets offsets;
    const litehtml::element_position position = el->get_element_position(&offsets);
    litehtml::position& pos = el->get_position();
    if (el == root) {
      if (position == litehtml::element_position_relative || position == litehtml::element_position_absolute) {
        pos.x += RootShift(*el, offsets.left, offsets.right, viewWidth);
        pos.y += RootShift(*el, offsets.top, offsets.bottom, viewHeight);
      }
      if (position != litehtml::element_position_fixed) continue;
    }
    if (position != litehtml::element_position_absolute && position != litehtml::element_position_fixed) continue;
    const bool isFixed = position == litehtml::element_position_fixed;
    // The library draws a fixed box at its own place from the view's origin,
    // not from its parent's.
    const litehtml::position placed = isFixed ? pos : el->get_placement();
    const int borderX = placed.x - el->padding_left() - el->border_left();
    const int borderY = placed.y - el->padding_top() - el->border_top();
    const int borderWidth = placed.width + el->padding_left() + el->padding_right() + el->border_left() +
                            el->border_right();
    const int borderHeight = placed.height + el->padding_top() + el->padding_bottom() + el->border_top() +
                             el->border_bottom();
    pos.x += PositionedShift(*el, offsets.left, offsets.right, el->content_margins_left(), borderX, borderWidth,
                             el->margin_left(), el->margin_right(), isFixed, viewWidth);
    pos.y += PositionedShift(*el, offsets.top, offsets.bottom, el->content_margins_top(), borderY, borderHeight,
                             el->margin_top(), el->margin_bottom(), isFixed, viewHeight);
    if (!isFixed && !HasPositionedAncestor(*el)) {
      if (!offsets.left.is_predefined()) pos.x -= root->margin_left() + root->border_left();
      if (!offsets.top.is_predefined()) pos.y -= root->margin_top() + root->border_top();
    }
    if (isFixed) fixed.push_back(el);
  }
}

const RuleSheet& RulesFor(const litehtml::element& e, const litehtml::css& sheet) {
  auto* container = static_cast<LayoutContainer*>(e.get_document()->container());
  return &sheet == &container->pageSheet ? container->pageRules : container->masterRules;
}

void MatchAhead(const litehtml::element& root, const litehtml::css& sheet) {
  auto* container = static_cast<LayoutContainer*>(root.get_document()->container());
  if (!container->nodes) return;
  container->styles.MatchAhead(*container->nodes, RulesFor(root, sheet), container->declarations,
                               IsPageSheet(root, sheet));
}

}  // namespace

void AddPageSheet(const litehtml::element& e, const std::string& text, const std::string& base,
                  const std::string& media) {
  if (text.empty()) return;
  static_cast<LayoutContainer*>(e.get_document()->container())->AddSheet(text, base, media);
}

bool ImportPageSheet(const litehtml::element& e, const std::string& url, std::string* text, std::string* base) {
  base->clear();
  return static_cast<LayoutContainer*>(e.get_document()->container())->ImportSheet(url, text, base);
}

bool InQuirksMode(const litehtml::element& e) {
  return static_cast<LayoutContainer*>(e.get_document()->container())->quirks;
}

bool KeepsOldLineHeights(const litehtml::element& e) {
  return static_cast<LayoutContainer*>(e.get_document()->container())->lineHeightQuirks;
}

double& LineHeightCarry(const litehtml::element& e) {
  return static_cast<LayoutContainer*>(e.get_document()->container())->lineHeightCarry;
}

namespace {
void ContinueInlinesAroundBlocks(LayoutContainer& c);
bool BreakOverflowingWords(LayoutContainer& c);
void MendBrokenWords(LayoutContainer& c);
bool HoldsRunsAroundBlocks(litehtml::element& root);
bool SplitAroundBlocks(const litehtml::element& el);

bool LaidOutSinceBuilt(const litehtml::element& e) {
  return static_cast<LayoutContainer*>(e.get_document()->container())->renderedSinceBuilt;
}

bool HoldRootChild(const litehtml::element& body, const litehtml::element::ptr& child) {
  // The body takes its children before the root takes it.
  if (body.parent() || std::strcmp(body.get_tagName(), "body") != 0) return false;
  const Node* node = NodeOf(*child);
  const Node* bodyNode = NodeOf(body);
  if (!node || !bodyNode || !bodyNode->parent || node->parent != bodyNode->parent) return false;
  auto* c = static_cast<LayoutContainer*>(body.get_document()->container());
  (Dom::IndexInParent(node) < Dom::IndexInParent(bodyNode) ? c->rootBeforeBody : c->rootAfterBody).push_back(child);
  return true;
}

void TakeRootChildren(litehtml::element& root, const litehtml::element& body, bool before) {
  auto* c = static_cast<LayoutContainer*>(root.get_document()->container());
  litehtml::elements_vector& held = before ? c->rootBeforeBody : c->rootAfterBody;
  if (held.empty() || root.parent() || std::strcmp(body.get_tagName(), "body") != 0) return;
  for (const litehtml::element::ptr& child : held) root.appendChild(child);
  held.clear();
}

void NoteLaidOutSimply(const litehtml::element& e) {
  static_cast<LayoutContainer*>(e.get_document()->container())->laidOutSimply = true;
}
}  // namespace

void NoteInlineAroundBlock(const litehtml::element& e) {
  ++static_cast<LayoutContainer*>(e.get_document()->container())->inlinesAroundBlocks;
}
void NoteWordWrap(litehtml::element& e) {
  static_cast<LayoutContainer*>(e.get_document()->container())->wordWraps.push_back(e.shared_from_this());
}

const BoxPainter& PainterOf(const litehtml::element& e) {
  return static_cast<LayoutContainer*>(e.get_document()->container())->painter;
}

Layout::Layout(const BoxPainter& painter) : container_(std::make_unique<LayoutContainer>(painter)) {}

Layout::~Layout() {
  // The document's fonts go back to the container before it goes.
  if (container_) container_->document.reset();
}

void Layout::SetResources(LayoutResources* resources) {
  // Another page's fonts may stand at the same addresses.
  if (resources != container_->asked.source) container_->DropWebFonts();
  container_->asked.source = resources;
  container_->resources = resources ? &container_->asked : nullptr;
}

bool Layout::ResourcesChangedIt() const { return container_->asked.source && container_->asked.Changed(); }

void Layout::SetMemory(PageMemory* memory) {
  container_->memory = memory;
  container_->declarations.SetMemory(memory);
}

size_t Layout::BytesFor(const std::string& html) {
  // An element holds about a kilobyte, a word half that, and the text is
  // copied a few times over.
  // Counted in byte-wide sums over blocks of 255, which the compiler turns
  // into sums of 16 bytes at a time: the markup is counted at each layout.
  const char* text = html.data();
  const size_t size = html.size();
  size_t tags = 0, words = 0;
  for (size_t block = 0; block + 1 < size; block += 255) {
    const size_t end = std::min(block + 255, size - 1);
    unsigned char blockTags = 0, blockWords = 0;
    for (size_t i = block; i < end; ++i) {
      blockTags += text[i] == '<';
      blockWords += (text[i] == ' ') & (text[i + 1] != ' ');
    }
    tags += blockTags;
    words += blockWords;
  }
  if (size > 0) tags += text[size - 1] == '<';
  return html.size() * 4 + tags * 1024 + words * 512;
}

size_t Layout::SheetsParsed() const { return container_->sheetsParsed; }

size_t Layout::RulesTried() const { return container_->matching.handedOn(); }

size_t Layout::LineLookups() const {
  Render();
  return container_->lineLookups;
}

void Layout::Build(const std::string& html, int viewWidth, int viewHeight, bool quirks, bool limitedQuirks) {
  // Its elements' rules are matched over a document of its own.
  container_->ownNodes.clear();
  container_->ownDom = Dom::Parse(html);
  const std::string marked = LayoutMarkup(container_->ownDom->root(), [&](const Node* n, std::string& out) {
    container_->ownNodes.push_back(const_cast<Node*>(n));
    AppendNodeIndex(out, static_cast<long>(container_->ownNodes.size() - 1));
  });
  Build(marked, &container_->ownNodes, viewWidth, viewHeight, quirks, limitedQuirks);
}

void Layout::SetNodes(const std::vector<Node*>* nodes) {
  container_->styles.Forget();
  container_->nodes = nodes;
}

void Layout::Build(const std::string& html, const std::vector<Node*>* nodes, int viewWidth, int viewHeight,
                   bool quirks, bool limitedQuirks) {
  SetNodes(nodes);
  if (nodes != &container_->ownNodes) {
    container_->ownNodes.clear();
    container_->ownDom.reset();
  }
  container_->tagged.clear();
  container_->taggedFound = false;
  container_->brokenWords.clear();
  container_->inlinesAroundBlocks = 0;
  container_->wordWraps.clear();
  container_->rendered = false;
  container_->renderedSinceBuilt = false;
  container_->rootBeforeBody.clear();
  container_->rootAfterBody.clear();
  container_->laidOutSimply = false;
  container_->rulesReachPast.reset();
  container_->rulesReadStyle.reset();
  container_->fixedBoxes.clear();
  container_->document.reset();
  container_->styles.ForgetCascades();
  container_->asked.Forget();
  container_->importedSheets = 0;
  container_->lineLookups = 0;
  container_->appliedSheets.clear();
  container_->buildSheets.clear();
  container_->fontFaces.clear();
  container_->buildOnlySheets.clear();
  container_->pageRules.Clear();
  container_->matching.Reset();
  container_->viewWidth = viewWidth;
  container_->viewHeight = viewHeight;
  container_->quirks = quirks;
  container_->lineHeightQuirks = quirks || limitedQuirks;
  container_->widthCarry = 0;
  container_->carryWidths = true;
  container_->document =
      litehtml::document::createFromUTF8(html.c_str(), container_.get(), &container_->context_);
  ContinueInlinesAroundBlocks(*container_);
  container_->carryWidths = false;
  container_->matching.ForgetRules();
  container_->DropUnusedSheets();
}

void Layout::Render() const {
  if (container_->rendered || !container_->document) return;
  container_->rendered = true;
  container_->renderedSinceBuilt = true;
  // Each layout rounds its lines from the top of the page, as the first did.
  container_->lineHeightCarry = 0;
  MendBrokenWords(*container_);
  container_->document->render(container_->viewWidth > 0 ? container_->viewWidth : 1);
  if (BreakOverflowingWords(*container_)) {
    container_->lineHeightCarry = 0;
    container_->document->render(container_->viewWidth > 0 ? container_->viewWidth : 1);
  }
  PlacePositioned(container_->document->root(), container_->viewWidth, container_->viewHeight,
                  container_->fixedBoxes);
}

namespace {

// The elements of the tree under `root`, itself first, as styles are
// worked out for them: not text, nor ::before and ::after boxes (made
// again), nor comments and scripts.
void ElementsBelow(litehtml::element& root, std::vector<litehtml::element*>& out) {
  std::vector<litehtml::element*> stack{&root};
  while (!stack.empty()) {
    litehtml::element* el = stack.back();
    stack.pop_back();
    if (el->get_display() == litehtml::display_inline_text && el != &root) continue;
    if (dynamic_cast<litehtml::el_comment*>(el) || dynamic_cast<litehtml::el_cdata*>(el) ||
        dynamic_cast<litehtml::el_script*>(el)) {
      continue;
    }
    const char* tag = el->get_tagName();
    if (std::strcmp(tag, "::before") == 0 || std::strcmp(tag, "::after") == 0) continue;
    out.push_back(el);
    for (size_t i = el->get_children_count(); i > 0; --i) stack.push_back(el->get_child(static_cast<int>(i - 1)).get());
  }
}

// Whether the table part `el`, whose display was `was`, only went from
// hidden to its tag's own display or back, below its own table parts.
bool ShownOrHiddenTablePart(const litehtml::element& el, litehtml::style_display was) {
  struct Part {
    const char* tag;
    litehtml::style_display display;
    std::initializer_list<litehtml::style_display> parents;
  };
  const Part parts[] = {
      {"tr", litehtml::display_table_row,
       {litehtml::display_table_row_group, litehtml::display_table_header_group, litehtml::display_table_footer_group}},
      {"td", litehtml::display_table_cell, {litehtml::display_table_row}},
      {"th", litehtml::display_table_cell, {litehtml::display_table_row}},
      {"tbody", litehtml::display_table_row_group, {litehtml::display_table}},
      {"thead", litehtml::display_table_header_group, {litehtml::display_table}},
      {"tfoot", litehtml::display_table_footer_group, {litehtml::display_table}},
  };
  const litehtml::style_display now = el.get_display();
  const litehtml::element::ptr parent = el.parent();
  for (const Part& part : parts) {
    if (std::strcmp(el.get_tagName(), part.tag) != 0 || !parent) continue;
    const bool toggled = (was == litehtml::display_none && now == part.display) ||
                         (was == part.display && now == litehtml::display_none);
    const litehtml::style_display around = parent->get_display();
    return toggled && std::find(part.parents.begin(), part.parents.end(), around) != part.parents.end();
  }
  return false;
}

bool IsTableDisplay(litehtml::style_display display) { return TableRank(display) >= 0; }

// Whether `el` is a box the library made round table parts that lack their
// own (a row round a block in a table's body).
bool IsMadeTableBox(const litehtml::element& el) {
  return el.get_tagName()[0] == '\0' && IsTableDisplay(el.get_display()) &&
         !dynamic_cast<const RestylableElement*>(&el) && !dynamic_cast<const AnonymousFlexItem*>(&el);
}

litehtml::elements_vector ChildrenOf(const litehtml::element& el) {
  litehtml::elements_vector children;
  for (size_t i = 0, n = el.get_children_count(); i < n; ++i) children.push_back(el.get_child(static_cast<int>(i)));
  return children;
}

void SetChildren(litehtml::element& el, const litehtml::elements_vector& children) {
  if (auto* restylable = dynamic_cast<RestylableElement*>(&el)) {
    restylable->ReplaceChildren(0, el.get_children_count(), children);
    return;
  }
  ForgetPositionedAbove(el);
  ForgetRenderAbove(el);
  for (const litehtml::element::ptr& child : ChildrenOf(el)) el.removeChild(child);
  for (const litehtml::element::ptr& child : children) el.appendChild(child);
}

// The table `el` is a part of: its nearest ancestor shown as a table that
// is not a box the library made; null for none.
litehtml::element* TableAround(const litehtml::element& el) {
  litehtml::element* table = el.parent().get();
  while (table && (TableRank(table->get_display()) != 0 || IsMadeTableBox(*table))) table = table->parent().get();
  return table;
}

// The hidden table element that `part` (a table part, or a box the library
// made) is in; null for none.
litehtml::element* HiddenTableAround(const litehtml::element& part) {
  litehtml::element* p = part.parent().get();
  while (p && (IsMadeTableBox(*p) || TableRank(p->get_display()) > 0)) p = p->parent().get();
  return p && p->get_display() == litehtml::display_none && std::strcmp(p->get_tagName(), "table") == 0 ? p : nullptr;
}

// Takes out the boxes the library made round the parts of `table`: their
// children take their places. False where a build might have made them
// otherwise than CompleteTableParts does (captions, columns, inline tables).
bool UnmakeTableBoxes(litehtml::element& table) {
  if (table.get_display() != litehtml::display_table && table.get_display() != litehtml::display_none) return false;
  std::vector<litehtml::element*> stack{&table};
  while (!stack.empty()) {
    litehtml::element* el = stack.back();
    stack.pop_back();
    litehtml::elements_vector kept, open = ChildrenOf(*el);
    bool made = false;
    std::reverse(open.begin(), open.end());
    while (!open.empty()) {
      const litehtml::element::ptr child = open.back();
      open.pop_back();
      if (IsMadeTableBox(*child)) {
        made = true;
        const litehtml::elements_vector inside = ChildrenOf(*child);
        for (auto it = inside.rbegin(); it != inside.rend(); ++it) open.push_back(*it);
        continue;
      }
      const litehtml::style_display display = child->get_display();
      if (display == litehtml::display_table_caption || display == litehtml::display_inline_table ||
          display == litehtml::display_table_column || display == litehtml::display_table_column_group) {
        return false;
      }
      kept.push_back(child);
    }
    if (made) SetChildren(*el, kept);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) stack.push_back(it->get());
  }
  return true;
}

// Makes again the boxes the library makes round the parts of `table` that
// lack their own, after their displays changed, as a build makes them: its
// last ones go, then each part, in the order a build styles them, takes the
// parent and children its display needs. False where a build might make
// them otherwise.
bool CompleteTableParts(litehtml::element& table) {
  if (!UnmakeTableBoxes(table)) return false;
  std::vector<litehtml::element::ptr> parts;
  // The parts in the order a build styles them; the boxes made join the end.
  std::vector<litehtml::element*> order;
  ElementsBelow(table, order);
  for (litehtml::element* el : order) {
    if (TableRank(el->get_display()) >= 0) parts.push_back(el->shared_from_this());
  }
  auto makeBox = [&](const litehtml::element::ptr& parent, const char* display) {
    auto box = std::make_shared<litehtml::html_tag>(parent->get_document());
    box->add_style(std::string("display:") + display, "");
    box->parent(parent);
    box->parse_styles(false);
    parts.push_back(box);
    return box;
  };
  // Runs of its children not of `display` go into boxes of it; what takes
  // no part in a table (blanks, hidden parts) stays before a run.
  auto fixChildren = [&](const litehtml::element::ptr& el, litehtml::style_display display, const char* name) {
    litehtml::elements_vector children = ChildrenOf(*el), out, run;
    // The boxes are filled once their children have left `el`.
    std::vector<std::pair<litehtml::element::ptr, litehtml::elements_vector>> boxes;
    auto flush = [&] {
      boxes.emplace_back(makeBox(el, name), std::move(run));
      out.push_back(boxes.back().first);
      run.clear();
    };
    for (const litehtml::element::ptr& child : children) {
      if (child->get_display() == display) {
        if (!run.empty()) flush();
        out.push_back(child);
      } else if (!child->is_table_skip() || !run.empty()) {
        run.push_back(child);
      } else {
        out.push_back(child);
      }
    }
    if (!run.empty()) flush();
    if (boxes.empty()) return;
    SetChildren(*el, out);
    for (const auto& [box, inside] : boxes) {
      for (const litehtml::element::ptr& child : inside) box->appendChild(child);
    }
  };
  // A part whose parent is not of `display` goes, with the siblings of its
  // display and what takes no part in a table round it, into a box of it.
  auto fixParent = [&](const litehtml::element::ptr& el, litehtml::style_display display, const char* name) {
    const litehtml::element::ptr parent = el->parent();
    if (!parent || parent->get_display() == display) return;
    litehtml::elements_vector children = ChildrenOf(*parent);
    const auto at = std::find(children.begin(), children.end(), el);
    if (at == children.end()) return;
    const litehtml::style_display own = el->get_display();
    auto first = at, last = at;
    while (first != children.begin() && ((*(first - 1))->is_table_skip() || (*(first - 1))->get_display() == own)) --first;
    while (last + 1 != children.end() && ((*(last + 1))->is_table_skip() || (*(last + 1))->get_display() == own)) ++last;
    const litehtml::element::ptr box = makeBox(parent, name);
    const litehtml::elements_vector inside(first, last + 1);
    const auto rest = children.erase(first, last + 1);
    children.insert(rest, box);
    SetChildren(*parent, children);
    for (const litehtml::element::ptr& child : inside) box->appendChild(child);
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    const litehtml::element::ptr el = parts[i];
    switch (el->get_display()) {
      case litehtml::display_table:
        fixChildren(el, litehtml::display_table_row_group, "table-row-group");
        break;
      case litehtml::display_table_footer_group:
      case litehtml::display_table_row_group:
      case litehtml::display_table_header_group:
        fixParent(el, litehtml::display_table, "table");
        fixChildren(el, litehtml::display_table_row, "table-row");
        break;
      case litehtml::display_table_row:
        fixParent(el, litehtml::display_table_row_group, "table-row-group");
        fixChildren(el, litehtml::display_table_cell, "table-cell");
        break;
      case litehtml::display_table_cell:
        fixParent(el, litehtml::display_table_row, "table-row");
        break;
      default:
        break;
    }
  }
  return true;
}

// Whether the hidden table part `el` stands where its own display would
// need no boxes round it.
bool HiddenTablePartInPlace(const litehtml::element& el) {
  for (const litehtml::style_display own :
       {litehtml::display_table_row, litehtml::display_table_cell, litehtml::display_table_row_group,
        litehtml::display_table_header_group, litehtml::display_table_footer_group}) {
    if (ShownOrHiddenTablePart(el, own)) return true;
  }
  // A table, where no table part around would want boxes round it.
  const litehtml::element::ptr parent = el.parent();
  return std::strcmp(el.get_tagName(), "table") == 0 && el.get_display() == litehtml::display_none && parent &&
         (TableRank(parent->get_display()) < 0 || parent->get_display() == litehtml::display_table_cell);
}

// Whether `el` is its parent's child at or before the one the parent's
// top margin meets (its margins may collapse with the parent's).
bool AtFlowHead(const litehtml::element& parent, const litehtml::element& el) {
  bool pastEmpty = false;
  const size_t head = FlowHeadIndex(parent, pastEmpty);
  for (size_t i = 0; i <= head && i < parent.get_children_count(); ++i) {
    if (parent.get_child(static_cast<int>(i)).get() == &el) return true;
  }
  return false;
}

bool IsAnyOf(const char* tag, std::initializer_list<const char*> tags) {
  for (const char* t : tags) {
    if (std::strcmp(tag, t) == 0) return true;
  }
  return false;
}

bool IsTableTag(const char* tag) {
  return IsAnyOf(tag, {"table", "caption", "colgroup", "col", "thead", "tbody", "tfoot", "tr", "td", "th"});
}

bool IsUnstyledHolder(const litehtml::element& el) {
  const auto* restylable = dynamic_cast<const RestylableElement*>(&el);
  return restylable && restylable->HoldsUnstyledChildren();
}

// Forgets the styles worked out for `el` and the elements under it.
void ForgetStylesBelow(litehtml::element& el) {
  std::vector<litehtml::element*> below;
  ElementsBelow(el, below);
  for (litehtml::element* e : below) {
    if (auto* restylable = dynamic_cast<RestylableElement*>(e)) restylable->ForgetStyle();
  }
}

// Styles `el` as a build styles the page: the master sheet's rules, its
// attributes' hints and, where `shown`, the page's rules, the styles worked
// out and its tables' grids.
void StyleAsBuilt(LayoutContainer& c, litehtml::element& el, bool shown) {
  const bool text = el.get_display() == litehtml::display_inline_text;
  if (!text) el.apply_stylesheet(c.context_.master_css());
  el.parse_attributes();
  if (!shown) return;
  if (!text) el.apply_stylesheet(c.pageSheet);
  el.parse_styles(false);
  el.init();
}

// The runs an inline laid out as a block (`el`, inlineAroundBlock) holds
// before its first block and after its last, as [from, to) of its
// children; empty where a run holds only blanks, and both empty where it
// has a ::before or ::after box, which stays with it.
std::array<std::pair<size_t, size_t>, 2> RunsAroundBlocks(const litehtml::element& el) {
  const size_t count = el.get_children_count();
  size_t first = count, last = 0;
  for (size_t i = 0; i < count; ++i) {
    const litehtml::element& child = *el.get_child(static_cast<int>(i));
    const char* tag = child.get_tagName();
    if (std::strcmp(tag, "::before") == 0 || std::strcmp(tag, "::after") == 0) return {};
    if (!InFlowBlock(child)) continue;
    first = std::min(first, i);
    last = i;
  }
  if (first == count) return {};
  auto blank = [&el](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      if (!el.get_child(static_cast<int>(i))->is_white_space()) return false;
    }
    return true;
  };
  std::array<std::pair<size_t, size_t>, 2> runs{std::pair<size_t, size_t>{0, first}, {last + 1, count}};
  for (auto& run : runs) {
    if (blank(run.first, run.second)) run = {};
  }
  return runs;
}

// Whether `el` is an inline split around its blocks, or a continuation of one.
bool SplitAroundBlocks(const litehtml::element& el) {
  const auto* hints = dynamic_cast<const RenderingHints*>(&el);
  return hints && (hints->continued || hints->continues);
}

// Whether a styled inline under `root` (itself too) holds a block with
// lines of its own before or after it, which only a build carries on the
// lines around.
bool HoldsRunsAroundBlocks(litehtml::element& root) {
  std::vector<litehtml::element*> below;
  ElementsBelow(root, below);
  return std::any_of(below.begin(), below.end(), [](litehtml::element* e) {
    const auto* hints = dynamic_cast<const RenderingHints*>(e);
    if (!hints || !hints->inlineAroundBlock) return false;
    const auto runs = RunsAroundBlocks(*e);
    return runs[0].first != runs[0].second || runs[1].first != runs[1].second;
  });
}

// Browsers split an inline holding a block around it: what it holds before
// the block ends the line before, and what it holds after begins the line
// after, with what follows the inline. Each run moves into an element of
// its own beside the inline (its continuation: the same tag, attributes
// and rules), which joins those lines.
void ContinueInlinesAroundBlocks(LayoutContainer& c) {
  if (!c.document || !c.document->root() || c.laidOutSimply || c.inlinesAroundBlocks == 0) return;
  std::vector<litehtml::element*> all;
  ElementsBelow(*c.document->root(), all);
  // Inner inlines first: their continuations are inline runs of the outer.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    litehtml::element& el = **it;
    auto* hints = dynamic_cast<RenderingHints*>(&el);
    const litehtml::element::ptr parent = el.parent();
    auto* restylable = dynamic_cast<RestylableElement*>(&el);
    auto* parentRestylable = dynamic_cast<RestylableElement*>(parent.get());
    const Node* node = NodeOf(el);
    if (!hints || !hints->inlineAroundBlock || !restylable || !parentRestylable || !node) continue;
    const auto runs = RunsAroundBlocks(el);
    // The run after first, so that the one before keeps its indexes.
    for (int side = 1; side >= 0; --side) {
      const auto [from, to] = runs[static_cast<size_t>(side)];
      if (from == to) continue;
      litehtml::string_map attributes;
      for (const auto& [name, value] : node->attributes) attributes[name] = value;
      litehtml::element::ptr continuation = c.document->create_element(el.get_tagName(), attributes);
      auto* made = dynamic_cast<RestylableElement*>(continuation.get());
      auto* madeHints = dynamic_cast<RenderingHints*>(continuation.get());
      if (!made || !madeHints) continue;
      madeHints->continues = &el;
      hints->continued = true;
      litehtml::elements_vector run;
      for (size_t i = from; i < to; ++i) run.push_back(el.get_child(static_cast<int>(i)));
      restylable->ReplaceChildren(from, to, {});
      made->ReplaceChildren(0, 0, std::move(run));
      size_t at = 0;
      while (parent->get_child(static_cast<int>(at)).get() != &el) ++at;
      parentRestylable->ReplaceChildren(at + static_cast<size_t>(side), at + static_cast<size_t>(side), {continuation});
      ForgetStylesBelow(*continuation);
      StyleAsBuilt(c, *continuation, true);
    }
    LinkFlowSiblings(el);
    LinkFlowSiblings(*parent);
  }
}

// Whether the words of `el` may break where no space is, when one would
// not fit a line of its own (overflow-wrap, or its older name word-wrap).
bool BreaksWords(const litehtml::element& el) {
  const char* wrap = el.get_style_property("overflow-wrap", true, nullptr);
  if (!wrap) wrap = el.get_style_property("word-wrap", true, nullptr);
  return wrap && std::strcmp(wrap, "break-word") == 0;
}

// The longest words a laid-out page breaks; longer ones overflow.
constexpr size_t kMostBrokenWordBytes = 512;

// Where overflow-wrap allows it, a laid-out word wider than the box whose
// lines hold it is broken as browsers break it: into pieces as wide as
// those lines, each after the first on a line of its own. The pieces
// replace the word, with an empty space between each two that lets the
// lines end there. True where a word was broken: the page is laid out again.
bool BreakOverflowingWords(LayoutContainer& c) {
  if (!c.document || !c.document->root() || c.laidOutSimply) return false;
  struct Word {
    litehtml::element* parent;
    size_t index;
    int room;
  };
  std::vector<Word> words;
  // Only what the elements setting overflow-wrap hold can break; each once.
  std::vector<litehtml::element*> all;
  std::unordered_set<const litehtml::element*> setting;
  std::vector<std::weak_ptr<litehtml::element>> live;
  for (const auto& weak : c.wordWraps) {
    const litehtml::element::ptr el = weak.lock();
    if (el && setting.insert(el.get()).second) live.push_back(el);
  }
  c.wordWraps = std::move(live);
  for (const litehtml::element* el : setting) {
    bool inner = false;
    for (litehtml::element::ptr p = el->parent(); p && !inner; p = p->parent()) inner = setting.count(p.get()) > 0;
    if (!inner) ElementsBelow(*const_cast<litehtml::element*>(el), all);
  }
  for (litehtml::element* el : all) {
    if (el->get_display() == litehtml::display_none || !dynamic_cast<RestylableElement*>(el)) continue;
    // The box whose lines hold its words: itself, or the nearest block around an inline.
    litehtml::element* lines = el;
    while (lines && lines->get_display() == litehtml::display_inline) lines = lines->parent().get();
    if (!lines || lines->get_position().width <= 0) continue;
    const int room = lines->get_position().width;
    const size_t found = words.size();
    for (size_t i = 0, n = el->get_children_count(); i < n; ++i) {
      const litehtml::element::ptr child = el->get_child(static_cast<int>(i));
      if (!dynamic_cast<litehtml::el_text*>(child.get()) || dynamic_cast<litehtml::el_space*>(child.get()) ||
          child->skip() || child->width() <= room) {
        continue;
      }
      words.push_back({el, i, room});
    }
    // The style is asked only where a word overflows: few do.
    if (words.size() > found && !BreaksWords(*el)) words.resize(found);
  }
  // From the last, so that the indexes of the words before stand.
  bool broke = false;
  for (auto it = words.rbegin(); it != words.rend(); ++it) {
    const litehtml::element::ptr word = it->parent->get_child(static_cast<int>(it->index));
    std::string text;
    word->get_text(text);
    if (text.size() > kMostBrokenWordBytes) continue;
    const litehtml::uint_ptr font = word->get_font();
    litehtml::elements_vector pieces;
    auto after = [&text](size_t at) {
      ++at;
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
      return at;
    };
    for (size_t start = 0; start < text.size();) {
      // The longest run of whole characters that fits, at least one.
      size_t end = after(start);
      while (end < text.size() && c.text_width(text.substr(start, after(end) - start).c_str(), font) <= it->room) {
        end = after(end);
      }
      if (!pieces.empty()) pieces.push_back(std::make_shared<litehtml::el_space>("", c.document));
      pieces.push_back(std::make_shared<litehtml::el_text>(text.substr(start, end - start).c_str(), c.document));
      start = end;
    }
    if (pieces.size() < 2) continue;
    c.brokenWords.push_back({it->parent->shared_from_this(), word, pieces});
    dynamic_cast<RestylableElement*>(it->parent)->ReplaceChildren(it->index, it->index + 1, pieces);
    for (const litehtml::element::ptr& piece : pieces) piece->parse_styles(false);
    broke = true;
  }
  return broke;
}

// Puts back the words the last layout broke, where their pieces still
// stand: each layout breaks the words its own lines need.
void MendBrokenWords(LayoutContainer& c) {
  for (auto it = c.brokenWords.rbegin(); it != c.brokenWords.rend(); ++it) {
    const litehtml::element::ptr parent = it->parent.lock();
    auto* restylable = dynamic_cast<RestylableElement*>(parent.get());
    if (!restylable) continue;
    const size_t count = parent->get_children_count(), pieces = it->pieces.size();
    size_t at = 0;
    while (at < count && parent->get_child(static_cast<int>(at)) != it->pieces.front()) ++at;
    if (at + pieces > count) continue;
    bool standing = true;
    for (size_t i = 0; i < pieces && standing; ++i) standing = parent->get_child(static_cast<int>(at + i)) == it->pieces[i];
    if (!standing) continue;
    restylable->ReplaceChildren(at, at + pieces, {it->word});
    it->word->parse_styles(false);  // as its parent's style stands now
  }
  c.brokenWords.clear();
}

// Those of `elements` (in document order, parents first) left unstyled
// inside a hidden element, as a build leaves what a hidden element holds.
std::unordered_set<const litehtml::element*> UnstyledAmong(const std::vector<litehtml::element*>& elements) {
  std::unordered_set<const litehtml::element*> unstyled;
  for (const litehtml::element* e : elements) {
    const litehtml::element::ptr parent = e->parent();
    if (parent && (unstyled.count(parent.get()) > 0 || IsUnstyledHolder(*parent))) unstyled.insert(e);
  }
  return unstyled;
}

// Whether the table parts under `el` (itself too, with `self`) are HTML's
// own, which need none of the boxes the library adds round others at a build:
// shown, or hidden where they stand. What a hidden element holds is left
// unstyled, as a build leaves it.
bool OwnTablePartsBelow(litehtml::element& el, bool self) {
  std::vector<litehtml::element*> below;
  ElementsBelow(el, below);
  const std::unordered_set<const litehtml::element*> unstyled = UnstyledAmong(below);
  for (litehtml::element* e : below) {
    if (unstyled.count(e) > 0 || (e == &el && !self)) continue;
    const bool own = IsTableDisplay(e->get_display()) == IsTableTag(e->get_tagName());
    if (!own && !(e->get_display() == litehtml::display_none && HiddenTablePartInPlace(*e))) return false;
  }
  return true;
}

// Whether HTML's parser reads `tags` (those of new content) inside an element
// whose ancestors and itself are `around` otherwise than it reads them alone
// inside that element: a list item, a paragraph, a link or a table part
// around closes where the content opens another; some elements parse what
// they hold by rules of their own.
bool ParsedOtherwiseAround(const std::vector<std::string>& tags, const std::vector<std::string>& around) {
  auto holds = [](const std::vector<std::string>& list, std::initializer_list<const char*> names) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& t) { return IsAnyOf(t.c_str(), names); });
  };
  // The title's text, and scripts coming and going in the head, are read
  // alike there: their parse is plain (the title's text is escaped).
  if (!around.empty() && around[0] == "title") return !tags.empty();
  if (!around.empty() && around[0] == "head" &&
      std::all_of(tags.begin(), tags.end(), [](const std::string& t) { return t == "script"; })) {
    return false;
  }
  if (holds(around, {"svg", "math", "head", "textarea", "title", "style", "script", "xmp", "iframe", "noembed",
                     "noframes", "noscript", "plaintext", "template", "frameset", "select", "option", "optgroup",
                     "caption", "colgroup", "col", "ruby"})) {
    return true;
  }
  // What makes the page's sheets or its frame.
  if (holds(tags, {"html", "head", "body", "frameset", "frame", "base", "link", "meta", "style", "title"})) return true;
  // Inside a table, below its cells, content is read as in the body. Right
  // inside a table's own part, it is read alike where it is all parts of it
  // (FitsTablePart); forms there are read otherwise, and the library's
  // completion of captions and columns is not made again in place.
  for (size_t i = 0; i < around.size(); ++i) {
    if (IsAnyOf(around[i].c_str(), {"td", "th"})) break;
    if (!IsAnyOf(around[i].c_str(), {"table", "thead", "tbody", "tfoot", "tr"})) continue;
    if (i > 0 || holds(tags, {"form", "caption", "colgroup", "col"})) return true;
    break;
  }
  const std::initializer_list<const char*> kBlocks = {
      "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl", "fieldset",
      "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "li",
      "main", "menu", "nav", "ol", "p", "pre", "section", "summary", "table", "ul", "listing", "xmp", "plaintext",
      "dd", "dt", "search"};
  const std::initializer_list<const char*> kHeadings = {"h1", "h2", "h3", "h4", "h5", "h6"};
  struct Pair {
    std::initializer_list<const char*> inside, around;
  };
  const Pair pairs[] = {{{"a"}, {"a"}},
                        {{"dd", "dt"}, {"dd", "dt"}},
                        {{"form"}, {"form"}},
                        {{"button"}, {"button"}},
                        {{"nobr"}, {"nobr"}},
                        {kHeadings, kHeadings},
                        {kBlocks, {"p"}},
                        {{"td", "th", "tr", "tbody", "thead", "tfoot", "caption", "col", "colgroup"}, {"td", "th"}},
                        {{"rb", "rt", "rtc", "rp"}, {"rb", "rt", "rtc", "rp"}}};
  for (const Pair& pair : pairs) {
    if (holds(tags, pair.inside) && holds(around, pair.around)) return true;
  }
  // A list item closes the one around unless a list stands between.
  if (holds(tags, {"li"})) {
    for (const std::string& tag : around) {
      if (IsAnyOf(tag.c_str(), {"ol", "ul", "menu"})) break;
      if (tag == "li") return true;
    }
  }
  return false;
}

// The library's elements for the parsed node `node`, as it makes them
// when it reads a page: a text as its words and each of its blanks (and
// each CJK character) apart.
void MakeElements(const std::shared_ptr<litehtml::document>& doc, GumboNode* node, litehtml::elements_vector& out) {
  switch (node->type) {
    case GUMBO_NODE_ELEMENT: {
      litehtml::string_map attributes;
      for (unsigned i = 0; i < node->v.element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(node->v.element.attributes.data[i]);
        attributes[attribute->name] = attribute->value;
      }
      litehtml::element::ptr made;
      const char* tag = gumbo_normalized_tagname(node->v.element.tag);
      if (tag[0]) {
        made = doc->create_element(tag, attributes);
      } else if (node->v.element.original_tag.data && node->v.element.original_tag.length) {
        GumboStringPiece original = node->v.element.original_tag;
        gumbo_tag_from_original_text(&original);
        made = doc->create_element(std::string(original.data, original.length).c_str(), attributes);
      }
      if (!made) break;
      litehtml::elements_vector children;
      for (unsigned i = 0; i < node->v.element.children.length; ++i) {
        children.clear();
        MakeElements(doc, static_cast<GumboNode*>(node->v.element.children.data[i]), children);
        for (const litehtml::element::ptr& child : children) made->appendChild(child);
      }
      out.push_back(made);
      break;
    }
    case GUMBO_NODE_TEXT: {
      const std::string_view text = node->v.text.text;
      std::string word;
      auto flush = [&] {
        if (!word.empty()) out.push_back(std::make_shared<litehtml::el_text>(word.c_str(), doc));
        word.clear();
      };
      for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view piece = text.substr(i, length);
        i += length;
        uint32_t code = lead;
        if (length == 3 && piece.size() == 3) {
          code = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(piece[1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(piece[2]) & 0x3Fu);
        }
        if (length == 1 && (lead == ' ' || lead == '\t' || lead == '\n' || lead == '\r' || lead == '\f')) {
          flush();
          out.push_back(std::make_shared<litehtml::el_space>(std::string(piece).c_str(), doc));
        } else if (code >= 0x4E00 && code <= 0x9FCC) {
          flush();
          out.push_back(std::make_shared<litehtml::el_text>(std::string(piece).c_str(), doc));
        } else {
          word += piece;
        }
      }
      flush();
      break;
    }
    case GUMBO_NODE_CDATA: {
      auto made = std::make_shared<litehtml::el_cdata>(doc);
      made->set_data(node->v.text.text);
      out.push_back(made);
      break;
    }
    case GUMBO_NODE_COMMENT: {
      auto made = std::make_shared<litehtml::el_comment>(doc);
      made->set_data(node->v.text.text);
      out.push_back(made);
      break;
    }
    case GUMBO_NODE_WHITESPACE:
      for (const char* at = node->v.text.text; *at; ++at) {
        out.push_back(std::make_shared<litehtml::el_space>(std::string(1, *at).c_str(), doc));
      }
      break;
    default: break;
  }
}

// The tags of the elements under `node`, but for list items inside a list
// of their own there (`inList`), which close no item around the content.
void TagsBelow(const GumboNode* node, std::vector<std::string>& tags, bool inList = false) {
  if (node->type != GUMBO_NODE_ELEMENT) return;
  const GumboTag kind = node->v.element.tag;
  const char* tag = gumbo_normalized_tagname(kind);
  if (!inList || kind != GUMBO_TAG_LI) tags.emplace_back(tag[0] ? tag : "");
  inList = inList || kind == GUMBO_TAG_OL || kind == GUMBO_TAG_UL || kind == GUMBO_TAG_MENU;
  for (unsigned i = 0; i < node->v.element.children.length; ++i) {
    TagsBelow(static_cast<const GumboNode*>(node->v.element.children.data[i]), tags, inList);
  }
}

// Whether the parse of content inside the table part `context` (a table, row
// group or row) put all of it in parts of that (else the page's parse moves
// what is not out before the table): rows of a group, cells of a row, row
// groups of a table (made round rows too), white space and comments.
bool FitsTablePart(const GumboVector& nodes, GumboTag context) {
  for (unsigned i = 0; i < nodes.length; ++i) {
    const auto* node = static_cast<const GumboNode*>(nodes.data[i]);
    if (node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_COMMENT) continue;
    if (node->type != GUMBO_NODE_ELEMENT) return false;
    const GumboTag tag = node->v.element.tag;
    const bool fits = context == GUMBO_TAG_TR ? tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH
                      : context == GUMBO_TAG_TABLE
                          ? tag == GUMBO_TAG_TBODY || tag == GUMBO_TAG_THEAD || tag == GUMBO_TAG_TFOOT
                          : tag == GUMBO_TAG_TR;
    if (!fits) return false;
  }
  return true;
}

// Calls `visit` on every element below `root` (and on it) carrying `attribute`, with its value.
template <class Visit>
void VisitTagged(const litehtml::element::ptr& root, const char* attribute, Visit&& visit) {
  std::vector<litehtml::element::ptr> stack{root};
  while (!stack.empty()) {
    litehtml::element::ptr el = stack.back();
    stack.pop_back();
    if (const char* value = el->get_attr(attribute)) {
      if (!visit(std::strtol(value, nullptr, 10), el)) return;
    }
    for (size_t i = el->get_children_count(); i > 0; --i) stack.push_back(el->get_child(static_cast<int>(i - 1)));
  }
}

// Keeps the index of tagged elements as children are replaced in place:
// exact while every value is carried once; a value carried twice (a node
// moved, its old place not yet gone) sends the next lookup to a walk.
void UntagBelow(LayoutContainer& c, const litehtml::element::ptr& root) {
  if (!c.taggedFound) return;
  VisitTagged(root, c.taggedBy.c_str(), [&](long at, const litehtml::element::ptr& el) {
    auto found = c.tagged.find(at);
    const int left = --c.taggedCounts[at];
    if (found != c.tagged.end() && found->second == el.get()) {
      if (left > 0) {
        c.taggedFound = false;
        return false;
      }
      c.tagged.erase(found);
    }
    if (left <= 0) c.taggedCounts.erase(at);
    return true;
  });
}
void TagBelow(LayoutContainer& c, const litehtml::element::ptr& root) {
  if (!c.taggedFound) return;
  VisitTagged(root, c.taggedBy.c_str(), [&](long at, const litehtml::element::ptr& el) {
    if (++c.taggedCounts[at] > 1) {
      c.taggedFound = false;
      return false;
    }
    c.tagged[at] = el.get();
    return true;
  });
}

// Whether `child` of the root is its body or stands after it.
bool FollowsBody(const litehtml::element& root, const litehtml::element& child) {
  for (size_t i = 0, n = root.get_children_count(); i < n; ++i) {
    const litehtml::element* at = root.get_child(static_cast<int>(i)).get();
    if (std::strcmp(at->get_tagName(), "body") == 0) return true;
    if (at == &child) return false;
  }
  return false;
}

}  // namespace

bool Layout::ReplaceContent(long index, long after, long before, const std::string& content) {
  LayoutContainer& c = *container_;
  if (!c.document || !c.document->root() || c.laidOutSimply || c.quirks || content.size() > kMostReplacedBytes) {
    return false;
  }
  litehtml::element* el = Tagged(kLayoutNodeAttribute, index);
  auto* restylable = dynamic_cast<RestylableElement*>(el);
  if (!restylable) return false;
  litehtml::element* first = after >= 0 ? Tagged(kLayoutNodeAttribute, after) : nullptr;
  litehtml::element* last = before >= 0 ? Tagged(kLayoutNodeAttribute, before) : nullptr;
  if ((after >= 0 && (!first || first->parent().get() != el)) || (before >= 0 && (!last || last->parent().get() != el))) {
    return false;
  }
  // In the root, only what follows the body: its markup reads as the
  // body's content would.
  const bool inRoot = !el->parent();
  if (inRoot && !(first && FollowsBody(*el, *first))) return false;
  const GumboTag context = inRoot ? GUMBO_TAG_BODY : gumbo_tag_enum(el->get_tagName());
  if (context == GUMBO_TAG_UNKNOWN) return false;
  std::vector<std::string> around;
  if (inRoot) around.emplace_back("body");
  for (litehtml::element* p = el; p; p = p->parent().get()) around.emplace_back(p->get_tagName());
  KnowRules();
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = context;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  GumboOutput* parsed = gumbo_parse_with_options(&options, content.data(), content.size());
  if (!parsed) return false;
  std::vector<std::string> tags;
  const GumboVector& nodes = parsed->root->v.element.children;
  for (unsigned i = 0; i < nodes.length; ++i) TagsBelow(static_cast<const GumboNode*>(nodes.data[i]), tags);
  litehtml::elements_vector made;
  const bool tablePart = context == GUMBO_TAG_TABLE || context == GUMBO_TAG_TBODY || context == GUMBO_TAG_THEAD ||
                         context == GUMBO_TAG_TFOOT || context == GUMBO_TAG_TR;
  const bool parsedAlike = !ParsedOtherwiseAround(tags, around) && (!tablePart || FitsTablePart(nodes, context));
  if (parsedAlike) {
    for (unsigned i = 0; i < nodes.length; ++i) MakeElements(c.document, static_cast<GumboNode*>(nodes.data[i]), made);
  }
  gumbo_destroy_output(&options, parsed);
  if (!parsedAlike) return false;
  // The children replaced: those between `first` and `last`, past the
  // ::before box and short of the ::after box.
  size_t from = 0, to = el->get_children_count();
  for (size_t i = 0; i < to; ++i) {
    const litehtml::element* child = el->get_child(static_cast<int>(i)).get();
    if (first ? child == first : std::strcmp(child->get_tagName(), "::before") == 0) from = i + 1;
    if (last ? child == last : std::strcmp(child->get_tagName(), "::after") == 0) {
      to = i;
      break;
    }
  }
  if (from > to || SplitAroundBlocks(*el)) return false;
  // The parts of a split inline go and come together.
  for (size_t i = from; i < to; ++i) {
    if (SplitAroundBlocks(*el->get_child(static_cast<int>(i)))) return false;
  }
  // Gone: what adds a sheet to the page is not taken back. Boxes the
  // library made in what goes (round a table's rows, or where the markup's
  // parse split a script's nesting) go with it.
  for (size_t i = from; i < to; ++i) {
    std::vector<litehtml::element*> gone;
    ElementsBelow(*el->get_child(static_cast<int>(i)), gone);
    for (litehtml::element* e : gone) {
      const char* tag = e->get_tagName();
      if (std::strcmp(tag, "style") == 0 || std::strcmp(tag, "link") == 0) return false;
    }
  }
  const size_t count = made.size();
  auto splice = [&] {
    for (size_t i = from; i < to; ++i) UntagBelow(c, el->get_child(static_cast<int>(i)));
    const litehtml::elements_vector added = made;
    restylable->ReplaceChildren(from, to, std::move(made));
    for (const litehtml::element::ptr& child : added) TagBelow(c, child);
    return true;
  };
  bool hidden = false;
  for (litehtml::element* p = el; p && !hidden; p = p->parent().get()) {
    auto* hiding = dynamic_cast<RestylableElement*>(p);
    hidden = hiding && hiding->HoldsUnstyledChildren();
  }
  if (tablePart) {
    // Its table's grid is made again; boxes the library made round its
    // parts are made again by a build.
    for (litehtml::element* p = el; p && TableRank(p->get_display()) != 0; p = p->parent().get()) {
      if (IsMadeTableBox(*p) || TableRank(p->get_display()) < 0) return false;
    }
  }
  const auto* flex = dynamic_cast<const FlexContainer*>(el);
  bool done = false;
  if (c.siblingReach == 2 || hidden || tablePart || (flex && flex->LaysOutFlex())) {
    const Restyled restyled = RestyleBelow(*el, splice, false);
    done = restyled == Restyled::Done || (restyled == Restyled::Above && RestyleUp(el->parent().get(), true));
  } else {
    const Restyled restyled = StyleNewChildren(*el, from, count, splice);
    done = restyled == Restyled::Done || (restyled == Restyled::Above && RestyleUp(el, true));
    // Siblings right before and after may match otherwise now, where a
    // rule that reads siblings may stand for them or what they hold.
    auto mayMatchOtherwise = [&c](const litehtml::element& sibling) {
      const char* id = sibling.get_attr("id", "");
      const char* classes = sibling.get_attr("class", "");
      auto ancestorsHave = [&sibling](std::string_view key) {
        const std::string name(key);
        for (litehtml::element::ptr p = sibling.parent(); p; p = p->parent()) {
          if (strcasecmp(p->get_tagName(), name.c_str()) == 0 || name == p->get_attr("id", "") ||
              HasToken(p->get_attr("class", ""), key)) {
            return true;
          }
        }
        return false;
      };
      return std::any_of(c.siblingSelectors.begin(), c.siblingSelectors.end(), [&](const auto& selector) {
        return selector->SiblingsMayDecideFor(sibling.get_tagName(), id, classes, ancestorsHave);
      });
    };
    if (done && c.siblingReach == 1) {
      done = (!first || !mayMatchOtherwise(*first) || RestyleUp(first, false)) &&
             (!last || !mayMatchOtherwise(*last) || RestyleUp(last, false));
    }
  }
  if (!done) return false;
  c.rendered = false;
  c.fixedBoxes.clear();
  c.lineLookups = 0;
  return true;
}

Layout::Restyled Layout::StyleNewChildren(litehtml::element& el, size_t from, size_t count, const std::function<bool()>& splice) {
  LayoutContainer& c = *container_;
  bool pastEmptyBefore = false, pastEmpty = false;
  const litehtml::element::ptr headBefore = FirstFlowChild(el, pastEmptyBefore);
  const bool flowBlockBefore = HasFlowBlock(el);
  if (!splice()) return Restyled::Anew;
  for (size_t i = from; i < from + count; ++i) {
    const litehtml::element::ptr child = el.get_child(static_cast<int>(i));
    ForgetStylesBelow(*child);
    const size_t inlinesAroundBlocks = c.inlinesAroundBlocks;
    StyleAsBuilt(c, *child, true);
    if (!OwnTablePartsBelow(*child, true) ||
        (c.inlinesAroundBlocks != inlinesAroundBlocks && HoldsRunsAroundBlocks(*child))) {
      return Restyled::Anew;
    }
  }
  LinkFlowSiblings(el);
  if (HasFlowBlock(el) != flowBlockBefore) return Restyled::Above;
  // Its top margin may meet another first child now.
  if ((FirstFlowChild(el, pastEmpty) != headBefore || pastEmpty != pastEmptyBefore) && TopMarginMeetsFirstChilds(el)) {
    return Restyled::Above;
  }
  for (litehtml::element* p = &el; p; p = p->parent().get()) {
    if (auto* restylable = dynamic_cast<RestylableElement*>(p)) restylable->ForgetLayouts();
  }
  return Restyled::Done;
}

Layout::Restyled Layout::RestyleBelow(litehtml::element& el, const std::function<bool()>& replaceChildren,
                                      bool childrenRestyled) {
  LayoutContainer& c = *container_;
  // Styled when a script asks or it is shown: what a hidden element holds,
  // and what replaces the content of one (the head's scripts).
  for (litehtml::element* p = replaceChildren ? &el : el.parent().get(); p; p = p->parent().get()) {
    if (auto* hiding = dynamic_cast<RestylableElement*>(p); hiding && hiding->HoldsUnstyledChildren()) {
      if (!replaceChildren) return Restyled::Done;
      if (!replaceChildren()) return Restyled::Anew;
      // As a build leaves them: the master sheet's rules and their hints taken.
      for (size_t i = 0, n = el.get_children_count(); i < n; ++i) {
        const litehtml::element::ptr child = el.get_child(static_cast<int>(i));
        ForgetStylesBelow(*child);
        StyleAsBuilt(c, *child, false);
      }
      return Restyled::Done;
    }
  }
  // Boxes the library made round table parts below go while it is styled,
  // and are made again after.
  std::unordered_set<litehtml::element*> tables, completedTables;
  std::vector<litehtml::element*> below;
  ElementsBelow(el, below);
  for (litehtml::element* e : below) {
    if (!IsMadeTableBox(*e)) continue;
    litehtml::element* table = TableAround(*e);
    // A hidden table holds boxes made round what it held unstyled.
    if (!table) table = HiddenTableAround(*e);
    if (!table || e == &el) return Restyled::Anew;
    completedTables.insert(table);
  }
  for (litehtml::element* table : completedTables) {
    if (!UnmakeTableBoxes(*table)) return Restyled::Anew;
  }
  if (!completedTables.empty()) {
    below.clear();
    ElementsBelow(el, below);
  }
  const litehtml::element::ptr parent = el.parent();
  if (!parent) return Restyled::Anew;
  struct Was {
    std::string footprint;
    litehtml::style_display display;
    std::array<std::optional<int>, 2> margins;
  };
  std::unordered_map<litehtml::element*, Was> was;
  for (litehtml::element* e : below) {
    auto* restylable = dynamic_cast<RestylableElement*>(e);
    const char* tag = e->get_tagName();
    // What its styling adds to the page (sheets) is not taken back.
    if (!restylable || std::strcmp(tag, "style") == 0 || std::strcmp(tag, "link") == 0) return Restyled::Anew;
    if (replaceChildren && e != &el) continue;
    auto* hints = dynamic_cast<RenderingHints*>(e);
    was.emplace(e, Was{restylable->Footprint(), e->get_display(),
                       hints ? hints->SetMargins() : std::array<std::optional<int>, 2>{}});
  }
  const bool headBefore = AtFlowHead(*parent, el);
  const bool flowBlockBefore = HasFlowBlock(*parent);
  if (replaceChildren) {
    if (!replaceChildren()) return Restyled::Anew;
    below.clear();
    ElementsBelow(el, below);
  }
  for (litehtml::element* e : below) {
    auto* restylable = dynamic_cast<RestylableElement*>(e);
    if (!restylable) return Restyled::Anew;
    restylable->ForgetStyle();
    restylable->ForgetLayouts();
  }
  // The tables around keep layouts of what it held.
  for (litehtml::element::ptr p = parent; p; p = p->parent()) {
    if (auto* restylable = dynamic_cast<RestylableElement*>(p.get())) restylable->ForgetLayouts();
  }
  const size_t inlinesAroundBlocks = c.inlinesAroundBlocks;
  StyleAsBuilt(c, el, true);
  if (c.inlinesAroundBlocks != inlinesAroundBlocks && HoldsRunsAroundBlocks(el)) return Restyled::Anew;
  bool alike = true;
  // The tables whose grids are made again: a grid keeps the heights and
  // widths its rows and cells asked for when it was made.
  for (litehtml::element* table : completedTables) tables.insert(table);
  // What a hidden element holds takes no part in a table.
  const std::unordered_set<const litehtml::element*> unstyled = UnstyledAmong(below);
  for (const auto& [e, before] : was) {
    if (unstyled.count(e) > 0) continue;
    const litehtml::style_display now = e->get_display();
    const bool shownOrHidden = before.display != now && (IsTableDisplay(before.display) || IsTableDisplay(now));
    // A table's own part shown or hidden where it stands: its table counts
    // its rows and cells again. Otherwise the boxes the library completes
    // round table parts are made again too.
    const bool completed = shownOrHidden && !ShownOrHiddenTablePart(*e, before.display);
    // A table shown has its parts completed and its grid made; one hidden
    // needs neither.
    const bool tableShownOrHidden = (before.display == litehtml::display_none && TableRank(now) == 0) ||
                                    (TableRank(before.display) == 0 && now == litehtml::display_none);
    if (tableShownOrHidden) {
      // One whose parts the library would complete is built anew.
      if (now != litehtml::display_none) {
        if (!OwnTablePartsBelow(*e, false)) return Restyled::Anew;
        tables.insert(e);
        completedTables.insert(e);
      }
    } else if (shownOrHidden || TableRank(now) > 0) {
      litehtml::element* table = TableAround(*e);
      // A hidden table's parts need no grid.
      if (!table && HiddenTableAround(*e)) continue;
      if (!table) return Restyled::Anew;
      tables.insert(table);
      if (completed) completedTables.insert(table);
    }
    alike = alike && before.footprint == dynamic_cast<RestylableElement*>(e)->Footprint();
  }
  for (litehtml::element* table : completedTables) {
    if (!CompleteTableParts(*table)) return Restyled::Anew;
  }
  for (litehtml::element* table : tables) table->init();
  // Now inside a box made round it, or out of one: its parent is a table
  // part, whose margins its own do not meet.
  if (el.parent() != parent) return Restyled::Done;
  LinkFlowSiblings(*parent);
  // What the parent worked out from its children would change: it is
  // styled again.
  if (HasFlowBlock(*parent) != flowBlockBefore) return Restyled::Above;
  // New parts of tables go without the library's completion of them.
  if (replaceChildren && !OwnTablePartsBelow(el, false)) return Restyled::Anew;
  if (!TopMarginMeetsFirstChilds(*parent) || (!headBefore && !AtFlowHead(*parent, el))) return Restyled::Done;
  // Its margins may collapse with its parent's, which set some of theirs:
  // alike, they are as they were. Its first child's may collapse through
  // it, and change with what it holds.
  if (!alike || ((replaceChildren || childrenRestyled) && TopMarginMeetsFirstChilds(el))) return Restyled::Above;
  for (const auto& [e, before] : was) {
    if (auto* hints = dynamic_cast<RenderingHints*>(e)) hints->PutSetMargins(before.margins);
  }
  return Restyled::Done;
}

bool Layout::RestyleUp(litehtml::element* el, bool childrenRestyled) {
  // An ancestor's styling reads its children's: each is styled again in
  // turn until one leaves its parent's as it was.
  constexpr int kMostLevels = 64;
  for (int level = 0; el && level < kMostLevels; ++level) {
    switch (RestyleBelow(*el, nullptr, childrenRestyled || level > 0)) {
      case Restyled::Done: return true;
      case Restyled::Anew: return false;
      case Restyled::Above: el = el->parent().get(); break;
    }
  }
  return false;
}

bool Layout::Retag(const std::vector<std::pair<long, long>>& retags) {
  LayoutContainer& c = *container_;
  struct Move {
    RestylableElement* el;
    long from, to;
  };
  std::vector<Move> moves;
  for (const auto& [from, to] : retags) {
    litehtml::element* tagged = Tagged(kLayoutNodeAttribute, from);
    // Where no element stands for it (a script's), none is to stand for the other.
    if (!tagged && !Tagged(kLayoutNodeAttribute, to)) continue;
    auto* el = dynamic_cast<RestylableElement*>(tagged);
    if (!el || c.taggedCounts[from] != 1) return false;
    moves.push_back({el, from, to});
  }
  // All leave their numbers before any takes one: two may swap.
  for (const Move& move : moves) {
    c.tagged.erase(move.from);
    c.taggedCounts.erase(move.from);
  }
  for (const Move& move : moves) {
    if (c.tagged.count(move.to) > 0) {
      c.taggedFound = false;
      return false;
    }
    const std::string value = std::to_string(move.to);
    move.el->ChangeAttribute(kLayoutNodeAttribute, &value);
    c.tagged[move.to] = dynamic_cast<litehtml::element*>(move.el);
    c.taggedCounts[move.to] = 1;
  }
  return true;
}

void Layout::KnowRules() {
  LayoutContainer& c = *container_;
  if (c.rulesReachPast) return;
  bool reach = false, style = false;
  int siblings = 0;
  c.siblingSelectors.clear();
  for (const RuleSheet* sheet : {&c.masterRules, &c.pageRules}) {
    for (const StyleRule& rule : sheet->rules()) {
      reach = reach || rule.selector->ReachesPastDescendants();
      style = style || rule.selector->ReadsAttribute("style");
      const int reachOfRule = rule.selector->SiblingReach();
      siblings = std::max(siblings, reachOfRule);
      if (reachOfRule > 0) c.siblingSelectors.push_back(rule.selector);
    }
  }
  c.rulesReachPast = reach;
  c.rulesReadStyle = style;
  c.siblingReach = siblings;
}

bool Layout::Restyle(const std::vector<AttributeChange>& changes) {
  LayoutContainer& c = *container_;
  if (!c.document || !c.document->root() || c.laidOutSimply || c.quirks) return false;
  KnowRules();
  std::vector<std::pair<litehtml::element*, const AttributeChange*>> changed;
  for (const AttributeChange& change : changes) {
    litehtml::element* el = Tagged(kLayoutNodeAttribute, change.index);
    // A split inline's continuations would keep its old attributes.
    if (!dynamic_cast<RestylableElement*>(el) || SplitAroundBlocks(*el)) return false;
    for (const auto& [name, value] : change.attributes) {
      const bool restyles = name == "style" ? !*c.rulesReadStyle
                                            : (name == "class" || name == "id") && !*c.rulesReachPast;
      if (!restyles) return false;
    }
    changed.emplace_back(el, &change);
  }
  std::unordered_set<const litehtml::element*> roots;
  for (const auto& [el, change] : changed) {
    for (const auto& [name, value] : change->attributes) {
      dynamic_cast<RestylableElement*>(el)->ChangeAttribute(name, value ? &*value : nullptr);
    }
    roots.insert(el);
  }
  c.matching.Reset();
  bool done = true;
  for (const auto& [el, change] : changed) {
    bool inner = false;
    for (litehtml::element::ptr p = el->parent(); p && !inner; p = p->parent()) inner = roots.count(p.get()) > 0;
    if (!inner && !RestyleUp(el, false)) {
      done = false;
      break;
    }
  }
  if (!done) return false;
  c.rendered = false;
  c.fixedBoxes.clear();
  c.lineLookups = 0;
  return true;
}

bool Layout::built() const { return container_->document != nullptr; }

int Layout::ContentWidth() const {
  Render();
  return container_->document ? container_->document->width() : 0;
}

int Layout::ContentHeight() const {
  Render();
  return container_->document ? container_->document->height() : 0;
}

void Layout::Draw(_cairo* cr, int x, int y, int width, int height) {
  if (!container_->document) return;
  Render();
  litehtml::position clip(0, 0, width, height);
  container_->drawing = cr;
  container_->document->draw(reinterpret_cast<litehtml::uint_ptr>(cr), -x, -y, &clip);
  container_->drawing = nullptr;
}

long Layout::ElementAt(int x, int y, int scrollX, int scrollY, const char* attribute) const {
  if (!container_->document) return -1;
  Render();
  litehtml::element::ptr root = container_->document->root();
  if (!root) return -1;
  const ScrolledFixedBoxes scrolled(container_->fixedBoxes, scrollX, scrollY);
  const litehtml::element::ptr hit = root->get_element_by_point(x, y, x, y);
  for (const litehtml::element* el = hit.get(); el;) {
    if (const char* value = el->get_attr(attribute)) return std::strtol(value, nullptr, 10);
    const auto* hints = dynamic_cast<const RenderingHints*>(el);
    el = hints && hints->continues ? hints->continues : el->parent().get();
  }
  return -1;
}

namespace {

// Works out the styles of the hidden elements above `el` and of `el`,
// which were left for a script to ask for.
void StyleHiddenPath(const litehtml::element& el) {
  std::vector<HidingElement*> path;
  for (litehtml::element::ptr p = el.parent(); p; p = p->parent()) {
    if (auto* hiding = dynamic_cast<HidingElement*>(p.get())) path.push_back(hiding);
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) (*it)->StyleHiddenChildren();
}
// Laid out: not under display: none (the library keeps the descendants'
// own display), and unlike the library's visible, also when only
// visibility hides it, as it still takes its place.
bool LaidOut(const litehtml::element& el) {
  for (const litehtml::element* p = &el; p; p = p->parent().get()) {
    if (p->skip() || p->get_display() == litehtml::display_none) return false;
  }
  return true;
}
// Whether `el` is one of the `fixed` boxes or inside one.
bool InFixedBox(const litehtml::element& el, const std::vector<litehtml::element::ptr>& fixed) {
  for (const litehtml::element* p = &el; p; p = p->parent().get()) {
    if (p->get_element_position() == litehtml::element_position_fixed &&
        std::find_if(fixed.begin(), fixed.end(), [&](const auto& f) { return f.get() == p; }) != fixed.end()) {
      return true;
    }
  }
  return false;
}
// Where an element's content box stands: from the view's origin at no
// scroll within a fixed box (the library places those from there), else
// from the page's.
litehtml::position ViewPlacement(const litehtml::element& el) {
  litehtml::position placed = const_cast<litehtml::element&>(el).get_position();
  for (const litehtml::element* p = &el; p->get_element_position() != litehtml::element_position_fixed;) {
    const litehtml::element::ptr parent = p->parent();
    if (!parent) break;
    placed.x += parent->get_position().x;
    placed.y += parent->get_position().y;
    p = parent.get();
  }
  return placed;
}
bool IsRowOrGroup(litehtml::style_display display) {
  return display == litehtml::display_table_row || display == litehtml::display_table_row_group ||
         display == litehtml::display_table_header_group || display == litehtml::display_table_footer_group;
}
// A table's row or row group stands where its rows do in its table's grid.
void RowBox(const litehtml::element& el, litehtml::position& content) {
  for (litehtml::element::ptr p = el.parent(); p; p = p->parent()) {
    const auto* table = dynamic_cast<const Table*>(p.get());
    if (!table) continue;
    litehtml::position part;
    if (!table->PartBox(el, &part)) return;
    const litehtml::position origin = ViewPlacement(*p);
    content = {origin.x + part.x, origin.y + part.y, part.width, part.height};
    return;
  }
}
// An element's border box around the content box the library placed.
litehtml::position BorderBox(const litehtml::element& el, const litehtml::position& content) {
  return {content.x - el.padding_left() - el.border_left(), content.y - el.padding_top() - el.border_top(),
          content.width + el.padding_left() + el.padding_right() + el.border_left() + el.border_right(),
          content.height + el.padding_top() + el.padding_bottom() + el.border_top() + el.border_bottom()};
}

// The library places an inline element's text and boxes, not the element:
// its content box is the union of their border boxes (their margins are
// outside it), as a browser's bounding box of an inline's fragments is.
// Left as it is for an inline that holds nothing placed.
void InlineContentBox(const litehtml::element& inline_el, litehtml::position& content) {
  std::optional<litehtml::position> found;
  std::vector<const litehtml::element*> pending{&inline_el};
  while (!pending.empty()) {
    const litehtml::element* el = pending.back();
    pending.pop_back();
    for (size_t i = el->get_children_count(); i-- > 0;) {
      const litehtml::element::ptr child = el->get_child(static_cast<int>(i));
      if (!child->is_visible() || child->get_element_position() == litehtml::element_position_absolute ||
          child->get_element_position() == litehtml::element_position_fixed) {
        continue;
      }
      if (child->get_display() == litehtml::display_inline && child->get_children_count() > 0) {
        pending.push_back(child.get());
        continue;
      }
      const litehtml::position placed = child->get_placement();
      if (placed.width <= 0 && placed.height <= 0) continue;
      const litehtml::position box = BorderBox(*child, placed);
      if (!found) {
        found = box;
        continue;
      }
      const int right = std::max(found->right(), box.right()), bottom = std::max(found->bottom(), box.bottom());
      found->x = std::min(found->x, box.x);
      found->y = std::min(found->y, box.y);
      found->width = right - found->x;
      found->height = bottom - found->y;
    }
  }
  if (found) content = *found;
}

}  // namespace

litehtml::element* Layout::Tagged(const char* attribute, long index) const {
  if (!container_->document || !container_->document->root()) return nullptr;
  if (!container_->taggedFound || container_->taggedBy != attribute) {
    container_->taggedFound = true;
    container_->taggedBy = attribute;
    container_->tagged.clear();
    container_->taggedCounts.clear();
    // The first in document order where a value repeats, as a walk finds it.
    VisitTagged(container_->document->root(), attribute, [&](long at, const litehtml::element::ptr& el) {
      container_->tagged.emplace(at, el.get());
      ++container_->taggedCounts[at];
      return true;
    });
  }
  auto found = container_->tagged.find(index);
  return found == container_->tagged.end() ? nullptr : found->second;
}

LaidOutBox Layout::Box(const char* attribute, long index) const {
  LaidOutBox box;
  litehtml::element* el = Tagged(attribute, index);
  if (!el) return box;
  Render();
  if (!LaidOut(*el)) return box;
  litehtml::position content = ViewPlacement(*el);
  if (el->get_display() == litehtml::display_inline) InlineContentBox(*el, content);
  // A table's rows and their groups draw no borders or padding of their own.
  const bool row = IsRowOrGroup(el->get_display());
  if (row) RowBox(*el, content);
  const litehtml::position border = row ? content : BorderBox(*el, content);
  box.shown = true;
  box.fixed = !container_->fixedBoxes.empty() && InFixedBox(*el, container_->fixedBoxes);
  box.x = border.x;
  box.y = border.y;
  box.width = border.width;
  box.height = border.height;
  box.clientLeft = row ? 0 : el->border_left();
  box.clientTop = row ? 0 : el->border_top();
  box.clientWidth = border.width - (row ? 0 : el->border_left() + el->border_right());
  box.clientHeight = border.height - (row ? 0 : el->border_top() + el->border_bottom());
  return box;
}

namespace {

// The block `el` is placed against, taken out of the flow (`absolute`) or
// in it: its padding box, or its content box, in page coordinates.
litehtml::position ContainingBlock(const litehtml::element& el, bool absolute) {
  litehtml::element::ptr block = el.parent();
  if (absolute) {
    while (block && block->have_parent() && block->get_element_position() == litehtml::element_position_static) {
      block = block->parent();
    }
  }
  if (!block) return {};
  litehtml::position box = ViewPlacement(*block);
  if (absolute) {
    box.x -= block->padding_left();
    box.y -= block->padding_top();
    box.width += block->padding_left() + block->padding_right();
    box.height += block->padding_top() + block->padding_bottom();
  }
  return box;
}

}  // namespace

// A laid-out box's margins that are auto or in percent, and the offsets of
// a positioned one that are auto or in percent, read as the lengths they
// came to; a relative box's auto offset is the other side's, turned.
std::optional<double> Layout::UsedLength(const litehtml::element& el, const std::string& property,
                                         const std::string& value) const {
  static const char* const kSides[] = {"left", "right", "top", "bottom"};
  const bool margin = property.rfind("margin-", 0) == 0;
  const std::string_view name = std::string_view(property).substr(margin ? 7 : 0);
  int side = -1;
  for (int i = 0; i < 4; ++i) {
    if (name == kSides[i]) side = i;
  }
  if (side < 0 || (margin && value.empty())) return std::nullopt;
  const bool percent = !value.empty() && value.back() == '%';
  if (!percent && value != "auto" && !value.empty()) return std::nullopt;
  const litehtml::element_position position = el.get_element_position();
  if (!margin && position == litehtml::element_position_static) return std::nullopt;
  Render();
  if (!LaidOut(el)) return std::nullopt;
  if (margin) {
    const int used[] = {el.margin_left(), el.margin_right(), el.margin_top(), el.margin_bottom()};
    return used[side];
  }
  const bool across = side < 2;
  if (position == litehtml::element_position_relative) {
    const litehtml::position block = ContainingBlock(el, false);
    if (percent) return std::strtod(value.c_str(), nullptr) * (across ? block.width : block.height) / 100;
    const char* other = el.get_style_property(kSides[side ^ 1], false, nullptr);
    if (!other || std::strcmp(other, "auto") == 0) return 0.0;
    std::optional<double> opposite = UsedLength(el, kSides[side ^ 1], other);
    if (!opposite) {
      litehtml::css_length length;
      length.fromString(other);
      opposite = el.get_document()->cvt_units(length, el.get_font_size());
    }
    return -*opposite;
  }
  litehtml::position block;
  if (position == litehtml::element_position_fixed) {
    container_->get_client_rect(block);
    block.x = block.y = 0;
  } else {
    block = ContainingBlock(el, true);
  }
  if (percent) return std::strtod(value.c_str(), nullptr) * (across ? block.width : block.height) / 100;
  const litehtml::position border = BorderBox(el, ViewPlacement(el));
  switch (side) {
    case 0: return border.x - el.margin_left() - block.x;
    case 1: return block.x + block.width - (border.x + border.width + el.margin_right());
    case 2: return border.y - el.margin_top() - block.y;
    default: return block.y + block.height - (border.y + border.height + el.margin_bottom());
  }
}

std::string Layout::StyleOf(const char* attribute, long index, const std::string& property) const {
  std::string value;
  litehtml::element* el = Tagged(attribute, index);
  if (!el) {
    // A node the markup's reading left out still has the display its rules give it.
    LayoutContainer& c = *container_;
    const Node* node = c.nodes && index >= 0 && static_cast<size_t>(index) < c.nodes->size()
                           ? (*c.nodes)[static_cast<size_t>(index)]
                           : nullptr;
    if (property != "display" || !node || !node->IsElement() || !c.document) return value;
    return c.styles.DeclaredDisplay(*node, c.masterRules, c.pageRules, c.declarations);
  }
  StyleHiddenPath(*el);
  static const char* const kInherited[] = {"color", "font-family", "font-size", "font-style", "font-weight",
                                           "visibility", "text-align", "line-height", "white-space", "cursor",
                                           "list-style-type", "direction", "text-indent"};
  bool inherited = std::find_if(std::begin(kInherited), std::end(kInherited),
                                [&](const char* name) { return property == name; }) != std::end(kInherited);
  if (const char* v = el->get_style_property(property.c_str(), inherited)) value = v;
  if (property == "font-family") value = FamilyWithSize(value.c_str(), 0);
  if (std::optional<double> used = UsedLength(*el, property, value)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6gpx", *used);
    value = text;
  }
  // Colours read back as a browser gives them: rgb(), or rgba() when not opaque.
  const bool colour = property.size() >= 5 && property.compare(property.size() - 5, 5, "color") == 0;
  if (colour && !value.empty() && litehtml::web_color::is_color(value.c_str())) {
    const litehtml::web_color c = litehtml::web_color::from_string(value.c_str(), container_.get());
    char text[64];
    if (c.alpha == 255) {
      std::snprintf(text, sizeof text, "rgb(%d, %d, %d)", c.red, c.green, c.blue);
    } else {
      // The alpha to two places, as a browser keeps the 0.5 a page wrote.
      char alpha[16];
      std::snprintf(alpha, sizeof alpha, "%.2f", c.alpha / 255.0);
      std::string a = alpha;
      while (a.back() == '0') a.pop_back();
      if (a.back() == '.') a.pop_back();
      std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %s)", c.red, c.green, c.blue, a.c_str());
    }
    value = text;
  }
  return value;
}

}  // namespace platform::browser
