#include "platform/browser/style/StyleSheetText.h"

#include <algorithm>
#include <vector>

#include "platform/browser/Text.h"
#include "platform/browser/document/CssSyntax.h"
#include "platform/browser/document/CssTokenizer.h"

namespace platform::browser {

namespace {

// The features MediaMatches (style/StyleRules.h) evaluates itself.
bool EvaluatedFeature(const std::string& name) {
  static const char* const kKnown[] = {
      "width", "height", "device-width", "device-height", "orientation", "aspect-ratio", "device-aspect-ratio",
      "color", "color-index", "monochrome", "resolution"};
  std::string base = name;
  if (base.compare(0, 4, "min-") == 0 || base.compare(0, 4, "max-") == 0) base = base.substr(4);
  for (const char* known : kKnown) {
    if (base == known) return true;
  }
  return false;
}

// Whether the view matches feature `name` with `value` (empty: the
// feature's boolean form).
bool ViewMatches(const std::string& name, const std::string& value) {
  static const struct {
    const char* name;
    const char* value;  // the view's; "" where the boolean form is false
  } kAnswers[] = {{"prefers-color-scheme", "light"},
                  {"prefers-reduced-motion", ""},
                  {"prefers-reduced-transparency", ""},
                  {"prefers-reduced-data", ""},
                  {"prefers-contrast", ""},
                  {"forced-colors", ""},
                  {"inverted-colors", ""},
                  {"hover", "hover"},
                  {"any-hover", "hover"},
                  {"pointer", "fine"},
                  {"any-pointer", "fine"},
                  {"scripting", "enabled"},
                  {"display-mode", "browser"},
                  {"update", "fast"},
                  {"dynamic-range", "standard"}};
  for (const auto& answer : kAnswers) {
    if (name != answer.name) continue;
    if (value.empty()) return *answer.value != 0;
    // "no-preference" and "none" are what the boolean form is false for.
    if (!*answer.value) return value == "no-preference" || value == "none";
    return value == answer.value;
  }
  return false;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t\r\n\f");
  return text.substr(first, last - first + 1);
}

// Nested rules past this depth, and selectors that nesting would make
// longer than this, are dropped: a hostile sheet could multiply them. The
// flat text stays within four times the sheet's (and 64 KiB).
constexpr int kMaxNesting = 8;
constexpr size_t kMaxSelectorText = 4096;

std::vector<std::string> SelectorList(const std::string& text) {
  std::vector<std::string> list = SplitCssList(text, ',');
  std::erase_if(list, [](const std::string& one) { return one.empty(); });
  return list;
}

// The selectors of a rule nested in rules of `outer`: "&" stands for the
// outer selector, and a selector without one is the outer one's descendant.
std::string Nested(const std::vector<std::string>& outer, const std::string& inner) {
  if (outer.empty()) return inner;
  std::string out;
  for (const std::string& o : outer) {
    for (const std::string& i : SelectorList(inner)) {
      std::string one;
      if (i.find('&') == std::string::npos) {
        one = o + " " + i;
      } else {
        // Only a "&" token stands for it, not one in a string or a comment.
        bool any = false;
        CssTokenizer tokens(i);
        for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
          const bool amp = CssTokenIsDelim(i, token, '&');
          one += amp ? std::string_view(o) : CssTokenText(i, token);
          any = any || amp;
        }
        if (!any) one = o + " " + i;
      }
      if (!out.empty()) out += ", ";
      out += one;
      if (out.size() > kMaxSelectorText) return {};
    }
  }
  return out;
}

bool IsGrouping(const std::string& lowerPrelude) {
  return lowerPrelude.compare(0, 6, "@media") == 0 || lowerPrelude.compare(0, 9, "@supports") == 0 ||
         lowerPrelude.compare(0, 9, "@document") == 0 || lowerPrelude.compare(0, 6, "@layer") == 0;
}

// Writes the rules of `css` from `at` to `end` flat into `out`, each rule's
// selectors nested in `outer` (none at the top); whether any was nested.
bool Flatten(const std::string& css, size_t at, size_t end, const std::vector<std::string>& outer, int depth,
             size_t& budget, std::string& out) {
  bool nested = false;
  std::string declarations;
  std::string after;  // the nested rules, written after their parent's declarations
  for (const CssItem& item : ReadCssItems(css, at, end)) {
    if (!item.block) {
      // A declaration, or a statement at the top such as @import.
      if (outer.empty()) {
        out.append(css, item.start, item.preludeEnd - item.start);
        if (item.end > item.preludeEnd && css[item.preludeEnd] == ';') out += ';';
        out += '\n';
      } else {
        declarations.append(css, item.start, item.preludeEnd - item.start);
        declarations += ';';
      }
      continue;
    }
    const std::string prelude = Trimmed(css.substr(item.start, item.preludeEnd - item.start));
    if (!prelude.empty() && prelude[0] == '@') {
      std::string& to = outer.empty() ? out : after;
      if (IsGrouping(Lower(prelude)) && depth < kMaxNesting) {
        // Its rules stand where the group is; declarations straight in a
        // nested group belong to the outer rule.
        std::string inside;
        nested = Flatten(css, item.blockStart, item.blockEnd, outer, depth + 1, budget, inside) || nested ||
                 !outer.empty();
        to += prelude + " {\n" + inside + "}\n";
      } else if (outer.empty()) {
        out.append(css, item.start, item.end - item.start);
        out += '\n';
      }
    } else if (depth < kMaxNesting) {
      const std::string selectors = Nested(outer, prelude);
      nested = nested || !outer.empty();
      if (!selectors.empty()) {
        std::string inside;
        nested = Flatten(css, item.blockStart, item.blockEnd, SelectorList(selectors), depth + 1, budget, inside) ||
                 nested;
        (outer.empty() ? out : after) += inside;
      }
    }
  }
  if (!outer.empty() && !declarations.empty()) {
    std::string selectors;
    for (const std::string& o : outer) selectors += (selectors.empty() ? "" : ", ") + o;
    // Outer selectors repeated for many small rules could grow the text
    // past any bound: what is past the page's budget is dropped.
    const size_t rule = selectors.size() + declarations.size() + 6;
    if (rule <= budget) {
      budget -= rule;
      out += selectors + " { " + declarations + " }\n";
    }
  }
  out += after;
  return nested;
}

}  // namespace

std::string WithoutNesting(const std::string& css) {
  // Most sheets nest nothing: they reach the library as they are.
  if (!HasNestedCssRule(css)) return css;
  std::string out;
  out.reserve(css.size());
  size_t budget = css.size() * 4 + (size_t{64} << 10);
  return Flatten(css, 0, css.size(), {}, 0, budget, out) ? out : css;
}

namespace {

// One media feature's expression ("name: value" or "name") as the view
// evaluates it, in its parentheses.
std::string KnownExpression(std::string_view expression) {
  const size_t colon = expression.find(':');
  const std::string name = Lower(Trimmed(std::string(expression.substr(0, colon))));
  if (EvaluatedFeature(name)) return "(" + std::string(expression) + ")";
  const std::string value =
      colon == std::string_view::npos ? std::string() : Lower(Trimmed(std::string(expression.substr(colon + 1))));
  return ViewMatches(name, value) ? "(min-width: 0px)" : "(max-width: -1px)";
}

}  // namespace

std::string KnownMediaFeatures(const std::string& media) {
  std::string out;
  out.reserve(media.size());
  size_t copied = 0;
  size_t open = std::string::npos;  // the innermost "(" not yet closed
  int32_t functions = 0;            // function parentheses open inside it
  CssTokenizer tokens(media);
  for (CssToken token = tokens.Next(); token.kind != CssTokenKind::End; token = tokens.Next()) {
    if (token.kind == CssTokenKind::OpenParen) {
      open = token.offset;
      functions = 0;
    } else if (token.kind == CssTokenKind::Function) {
      ++functions;
    } else if (token.kind == CssTokenKind::CloseParen && functions > 0) {
      --functions;
    } else if (token.kind == CssTokenKind::CloseParen && open != std::string::npos) {
      out.append(media, copied, open - copied);
      out += KnownExpression(std::string_view(media).substr(open + 1, token.offset - open - 1));
      copied = token.end();
      open = std::string::npos;
    }
  }
  out.append(media, copied, std::string::npos);
  return out;
}

}  // namespace platform::browser
