/*
 * Turns style sheet text into a flat list of rules, then picks those that hold for a given view.
 * Read flattens nesting and hands the text to ReadRules, which calls itself for imports and @media
 * groups and gives each rule the media lists gathered on the way, all of which must hold. Media is
 * not judged while reading: Applying does that later, so the same read sheets can serve another
 * view. It joins the sheets in the order given, sorts by specificity and gives the result a fresh
 * serial, by which an index of the rules can tell it is out of date.
 */
#include "platform/browser/style/StyleRules.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/browser/Text.h"
#include "platform/browser/document/CssSyntax.h"
#include "platform/browser/document/CssTokenizer.h"
#include "platform/browser/style/Declarations.h"
#include "platform/browser/style/StyleSheetText.h"

namespace platform::browser {

namespace {

// @media groups nested past this depth are left out, as nesting is.
constexpr int32_t kMaxGroupDepth = 16;

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n\f");
  // Blank text has to leave here, as substr throws for a start past the end.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\f") - first + 1);
}

// An empty list and "all" set no condition, so callers store no media list for them.
bool IsAll(std::string_view media) {
  const std::string lower = Lower(std::string(Trimmed(media)));
  return lower.empty() || lower == "all";
}

// A length or plain number in a media feature's value, in pixels (ems of
// the initial 16 px font); false for none.
bool MediaPixels(std::string_view text, const CssToken& token, double* pixels) {
  if (token.kind == CssTokenKind::Number) {
    *pixels = CssTokenNumber(text, token);
    return std::isfinite(*pixels);
  }
  if (token.kind != CssTokenKind::Dimension) return false;
  const double n = CssTokenNumber(text, token);
  const std::string unit = Lower(CssTokenValue(text, token));
  // Resolutions are put in dots per inch, to compare with the 96 that FeatureHolds gives the view:
  // `2dppx` becomes 192. Lengths become pixels: `10cm` is about 377.95.
  static const struct {
    const char* unit;
    double pixels;
  } kUnits[] = {{"px", 1},       {"em", 16},         {"rem", 16},       {"ex", 8},        {"ch", 8},
                {"pt", 96.0 / 72}, {"pc", 16},       {"in", 96},        {"cm", 96 / 2.54}, {"mm", 9.6 / 2.54},
                {"q", 2.4 / 2.54}, {"dpi", 1},       {"dpcm", 2.54},    {"dppx", 96},     {"x", 96}};
  for (const auto& u : kUnits) {
    if (unit == u.unit) {
      *pixels = n * u.pixels;
      return std::isfinite(*pixels);
    }
  }
  return false;
}

// Whether the view meets one feature expression (the text inside its
// parentheses); false for one it cannot read.
bool FeatureHolds(std::string_view expression, const MediaView& view) {
  const size_t colon = expression.find(':');
  std::string name = Lower(std::string(Trimmed(expression.substr(0, colon))));
  const std::string_view value = colon == std::string_view::npos ? std::string_view() : Trimmed(expression.substr(colon + 1));
  int32_t compare = 0;  // 1: min-, -1: max-
  // The prefix is cut off and kept as a direction: `min-width` becomes `width` with compare at 1.
  // A prefix without a value is refused below, as there is nothing to compare with.
  if (name.compare(0, 4, "min-") == 0) compare = 1;
  if (name.compare(0, 4, "max-") == 0) compare = -1;
  if (compare != 0) name.erase(0, 4);
  if (compare != 0 && value.empty()) return false;
  const double width = view.width, height = view.height;
  if (name == "orientation") {
    if (value.empty()) return compare == 0;
    const std::string v = Lower(std::string(value));
    // A square view counts as portrait.
    return compare == 0 && v == (height >= width ? "portrait" : "landscape");
  }
  // The view's value, and the expression's in the same terms.
  double actual = 0, wanted = 0;
  CssTokenizer tokens(value);
  const CssToken first = tokens.NextSignificant();
  if (name == "aspect-ratio" || name == "device-aspect-ratio") {
    // A view of no height gets the ratio 0 rather than a division by zero.
    actual = height > 0 ? width / height : 0;
    if (!value.empty()) {
      // A lone number is a ratio to 1. For `16/9` the wanted value is about 1.778, which a view of
      // 1600 by 900 meets.
      double a = 0, b = 1;
      if (first.kind != CssTokenKind::Number) return false;
      a = CssTokenNumber(value, first);
      const CssToken slash = tokens.NextSignificant();
      if (CssTokenIsDelim(value, slash, '/')) {
        const CssToken second = tokens.NextSignificant();
        if (second.kind != CssTokenKind::Number) return false;
        b = CssTokenNumber(value, second);
      } else if (slash.kind != CssTokenKind::End) {
        return false;
      }
      // Written as a negation so that a NaN divisor is refused along with zero and negative ones.
      if (!(b > 0) || !std::isfinite(a)) return false;
      wanted = a / b;
    }
  } else {
    if (name == "width" || name == "device-width") {
      actual = width;
    } else if (name == "height" || name == "device-height") {
      actual = height;
    } else if (name == "color") {
      actual = 8;
    } else if (name == "color-index") {
      actual = 256;
    } else if (name == "monochrome") {
      actual = 0;
    } else if (name == "resolution") {
      actual = 96;
    } else {
      return false;
    }
    // The value must be a single number or dimension with nothing after it, so `600px 2` makes the
    // feature fail.
    if (!value.empty() && (!MediaPixels(value, first, &wanted) || tokens.NextSignificant().kind != CssTokenKind::End)) {
      return false;
    }
  }
  // Without a value the feature asks whether the view has any of it: `(color)` holds with 8,
  // `(monochrome)` does not with 0.
  if (value.empty()) return actual != 0;
  // Lengths compare within a hundredth of a pixel, as fractions do.
  constexpr double kSlack = 1e-6;
  // Both bounds are inclusive: a view 600 wide meets `min-width: 600px` and `max-width: 600px`
  // alike. The slack keeps rounding in a unit's conversion from failing a size that is equal.
  if (compare > 0) return actual >= wanted - kSlack;
  if (compare < 0) return actual <= wanted + kSlack;
  return std::fabs(actual - wanted) <= kSlack;
}

// Whether the view answers one query of a list.
bool QueryHolds(std::string_view query, const MediaView& view) {
  CssTokenizer tokens(query);
  // expectCondition is true where a type or a parenthesis may stand, at the start and after "and".
  // A condition that fails only clears holds and reading goes on, because "not" may turn the
  // answer round at the end; bad syntax returns false at once, negated or not.
  bool negated = false, typed = false, holds = true, expectCondition = true;
  for (CssToken token = tokens.NextSignificant(); token.kind != CssTokenKind::End; token = tokens.NextSignificant()) {
    if (token.kind == CssTokenKind::OpenParen) {
      if (!expectCondition) return false;
      int32_t depth = 1;
      CssToken inner = tokens.Next();
      for (; inner.kind != CssTokenKind::End; inner = tokens.Next()) {
        // A function's token includes its opening parenthesis, so it counts as one; otherwise the
        // feature would end at the function's own closing one.
        if (inner.kind == CssTokenKind::OpenParen || inner.kind == CssTokenKind::Function) ++depth;
        if (inner.kind == CssTokenKind::CloseParen && --depth == 0) break;
      }
      if (inner.kind == CssTokenKind::End) return false;
      holds = holds && FeatureHolds(query.substr(token.end(), inner.offset - token.end()), view);
      expectCondition = false;
      continue;
    }
    if (token.kind != CssTokenKind::Ident) return false;
    const std::string word = Lower(CssTokenValue(query, token));
    if (word == "and") {
      if (expectCondition) return false;
      expectCondition = true;
    } else if ((word == "not" || word == "only") && !typed && expectCondition && !negated) {
      negated = word == "not";
    } else if (!typed && expectCondition) {
      typed = true;
      // Another type clears holds instead of returning, so that `not print` comes out true.
      holds = holds && (word == "all" || word == "screen");
      expectCondition = false;
    } else {
      return false;
    }
  }
  if (expectCondition && (typed || negated)) return false;  // "screen and", a lone "not"
  return negated ? !holds : holds;
}

}  // namespace

// One query that holds is enough: `print, (min-width: 600px)` matches a view 800 wide through its
// second part. Empty parts between commas are passed over.
bool MediaMatches(std::string_view media, const MediaView& view) {
  if (IsAll(media)) return true;
  for (const std::string& query : SplitCssList(media, ',')) {
    if (!query.empty() && QueryHolds(query, view)) return true;
  }
  return false;
}

// Adds to the rules already held, so several texts can be read into one sheet in turn. The sheet's
// own media becomes the outermost condition on each rule read here.
void RuleSheet::Read(const std::string& css, const std::string& base, const std::string& media,
                     const SheetImporter& import) {
  std::vector<std::string> lists;
  if (!IsAll(media)) lists.push_back(media);
  const std::string flat = WithoutNesting(css);
  ReadRules(flat, 0, flat.size(), base, lists, import, 0);
  Changed();
}

// The counter is shared by all sheets, so no two calls get the same number, even on different
// sheets. Relaxed order is enough, as only the number's uniqueness counts. Call this after the
// rules change, or StyleMatching keeps using positions from its old index.
void RuleSheet::Changed() {
  static std::atomic<uint64_t> serials{0};
  serial_ = serials.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Reads the items of `css` between `from` and `to` and appends their rules in source order.
// `media` holds the lists around them and `depth` counts @media groups only: an import passes it
// on unchanged.
void RuleSheet::ReadRules(const std::string& css, size_t from, size_t to, const std::string& base,
                          const std::vector<std::string>& media, const SheetImporter& import, int32_t depth) {
  const std::vector<CssItem> items = ReadCssItems(css, from, to);
  // A rule a selector, most of them; groups' rules grow it as they come.
  if (depth == 0) rules_.reserve(rules_.size() + items.size());
  // A rule with the selectors of the one before it (sheets repeat rules)
  // shares their parse.
  std::string_view lastPrelude;
  std::shared_ptr<const Selector> lastList;
  for (const CssItem& item : items) {
    const std::string_view prelude = std::string_view(css).substr(item.start, item.preludeEnd - item.start);
    CssTokenizer tokens(prelude);
    const CssToken keyword = tokens.NextSignificant();
    if (keyword.kind == CssTokenKind::AtKeyword) {
      if (!item.block && import && CssTokenNamed(prelude, keyword, "import")) {
        CssToken after = tokens.NextSignificant();
        const bool function = after.kind == CssTokenKind::Function;
        const CssToken reference = CssReference(tokens, after);
        if (reference.kind == CssTokenKind::End) continue;
        // Past the url()'s closing parenthesis, the import's media.
        if (function) {
          // The tokenizer still stands inside the url() here. Without this step the closing
          // parenthesis would lead the media text: after `url("a.css") print` only ` print` must
          // be left.
          for (after = tokens.Next(); after.kind != CssTokenKind::End && after.kind != CssTokenKind::CloseParen;) {
            after = tokens.Next();
          }
        }
        // The importer may replace `imported` with the fetched sheet's own base; until then it is
        // that of the importing sheet. When it returns false, only this import is skipped.
        std::string text, imported = base;
        if (!import(CssTokenValue(prelude, reference), &text, &imported)) continue;
        std::vector<std::string> lists = media;
        const std::string own = WithoutCssComments(prelude.substr(tokens.position()));
        if (!IsAll(own)) lists.push_back(KnownMediaFeatures(own));
        const std::string flat = WithoutNesting(text);
        // The imported rules go in at the place of the statement, ahead of what follows it, which
        // keeps source order right for rules of equal specificity. Fetched text is flattened
        // first; a group's block below is part of text that already was.
        ReadRules(flat, 0, flat.size(), imported, lists, import, depth);
      } else if (item.block && depth < kMaxGroupDepth && CssTokenNamed(prelude, keyword, "media")) {
        // A copy, so that the group's condition does not reach the rules after it. At the depth
        // limit the whole group is passed over, its rules with it.
        std::vector<std::string> lists = media;
        const std::string own = WithoutCssComments(prelude.substr(keyword.end()));
        if (!IsAll(own)) lists.push_back(KnownMediaFeatures(own));
        ReadRules(css, item.blockStart, item.blockEnd, base, lists, import, depth + 1);
      }
      continue;
    }
    if (!item.block || keyword.kind == CssTokenKind::End) continue;
    std::shared_ptr<const Selector> list;
    if (lastList && prelude == lastPrelude) {
      list = lastList;
    } else {
      list = Selector::Parse(prelude);
      if (!list) continue;  // one selector it cannot read drops the rule
      lastPrelude = prelude;
      lastList = list;
    }
    // One block serves every selector of the rule, so the declarations, base and media are kept
    // once.
    auto block = std::make_shared<RuleBlock>();
    block->declarations = UsableDeclarations(std::string_view(css).substr(item.blockStart, item.blockEnd - item.blockStart));
    if (block->declarations.empty()) continue;
    block->base = base;
    block->media = media;
    // Each selector becomes a rule of its own, since specificity and target belong to the
    // selector: `h1, .note` gives two rules that share a block.
    auto add = [&](std::shared_ptr<const Selector> selector) {
      const PseudoElement target = selector->Target();
      // A part of the element the view does not draw takes nothing.
      if (target == PseudoElement::Other) return;
      const Selector::Specificity s = selector->SpecificityOf();
      auto part = [](int32_t n) { return static_cast<uint64_t>(std::clamp<int32_t>(n, 0, (1 << 20) - 1)); };
      StyleRule& rule = rules_.emplace_back();
      rule.selector = std::move(selector);
      rule.block = block;
      rule.target = target;
      // Packs three counts of 20 bits each, so that one integer comparison ranks ids over classes
      // over tags: `#a .b p` is 1 << 40 | 1 << 20 | 1. The clamp stops a huge count from spilling
      // into the field above.
      rule.specificity = part(s.ids) << 40 | part(s.classes) << 20 | part(s.tags);
      rule.order = static_cast<uint32_t>(rules_.size() - 1);
    };
    if (list->size() == 1) {
      // Gives up only this turn's own pointer; lastList still holds the parse for a repeat of the
      // same selectors.
      add(std::move(list));
      continue;
    }
    for (const std::string& one : SplitCssList(prelude, ',')) {
      if (std::shared_ptr<const Selector> selector = Selector::Parse(one); selector && selector->size() == 1) {
        add(std::move(selector));
      }
    }
  }
}

// Copies the rules that hold into a new sheet and leaves the given ones untouched. The order of
// `sheets` decides between rules of equal specificity.
RuleSheet RuleSheet::Applying(const std::vector<const RuleSheet*>& sheets, const MediaView& view) {
  RuleSheet out;
  size_t count = 0;
  for (const RuleSheet* sheet : sheets) count += sheet->rules_.size();
  out.rules_.reserve(count);
  std::unordered_map<std::string, bool> answers;  // by media list
  for (const RuleSheet* sheet : sheets) {
    for (const StyleRule& rule : sheet->rules_) {
      bool holds = true;
      for (const std::string& list : rule.block->media) {
        // Many rules carry the same list, so each distinct text is judged once a call. The false
        // put in is a placeholder, replaced at once when the entry is new.
        auto [at, added] = answers.try_emplace(list, false);
        if (added) at->second = MediaMatches(list, view);
        holds = holds && at->second;
      }
      if (!holds) continue;
      StyleRule& kept = out.rules_.emplace_back(rule);
      // Numbered anew over all the sheets: if three rules of the first are kept, the second's
      // start at 3. The sort below moves rules but not these numbers, so they still tell the
      // source order.
      kept.order = static_cast<uint32_t>(out.rules_.size() - 1);
    }
  }
  // The sort must be stable, as it compares specificity alone and equal rules have to stay in
  // source order.
  std::stable_sort(out.rules_.begin(), out.rules_.end(),
                   [](const StyleRule& a, const StyleRule& b) { return a.specificity < b.specificity; });
  // Comes after the sort, so that an index made for this serial has the final positions.
  out.Changed();
  return out;
}

}  // namespace platform::browser
