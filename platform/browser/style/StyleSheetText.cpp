#include "platform/browser/style/StyleSheetText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/browser/Text.h"
#include "platform/browser/document/CssSyntax.h"
#include "platform/browser/document/CssTokenizer.h"
#include "platform/browser/document/Selector.h"
#include "platform/browser/style/Declarations.h"

namespace platform::browser {

namespace {

// The features the library evaluates itself.
bool LibraryKnows(const std::string& name) {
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

std::string WithRuleSelectors(const std::string& selectors) {
  // A list is parsed whole here, so that a refused selector drops the
  // rule; one alone is refused where the layout reads it.
  std::vector<std::string> list;
  if (selectors.find(',') != std::string::npos && Selector::Parse(selectors)) {
    list = SelectorList(selectors);
  } else {
    list.push_back(Trimmed(selectors));
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const std::string& one : list) {
    if (!out.empty()) out += ", ";
    out += kRuleSelectorMark;
    for (char c : one) {
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
        out += c;
      } else {
        const auto byte = static_cast<unsigned char>(c);
        out += '_';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
      }
    }
  }
  return out;
}

bool RuleSelectorText(const std::string& tag, std::string* text) {
  const size_t mark = std::strlen(kRuleSelectorMark);
  if (tag.compare(0, mark, kRuleSelectorMark) != 0) return false;
  auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  text->clear();
  for (size_t i = mark; i < tag.size(); ++i) {
    if (tag[i] != '_') {
      *text += tag[i];
      continue;
    }
    const int high = i + 2 < tag.size() ? digit(tag[i + 1]) : -1;
    const int low = high >= 0 ? digit(tag[i + 2]) : -1;
    if (low < 0) return false;
    *text += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

namespace {

// The library drops comments without reading strings: they reach it
// dropped here, but for a rule's selectors, which reach it written as tag
// names and keep theirs for the matcher ("a/**/.b" is "a.b", not "a .b").
std::string UsableRules(const std::string& css, int depth) {
  std::string out;
  out.reserve(css.size());
  size_t copied = 0;
  for (const CssItem& item : ReadCssItems(css)) {
    if (!item.block) continue;  // statements (such as @import) stay as they are
    out += WithoutCssComments(std::string_view(css).substr(copied, item.start - copied));
    const std::string written = css.substr(item.start, item.preludeEnd - item.start);
    const bool style = written.empty() || written[0] != '@';
    const std::string head = style ? written : WithoutCssComments(written);
    const std::string prelude = Lower(Trimmed(head));
    if (style) {
      out += WithRuleSelectors(head);
    } else if (prelude.compare(0, 6, "@media") == 0) {
      // Its query's unknown features written as the library reads them.
      CssTokenizer tokens(head);
      const CssToken keyword = tokens.NextSignificant();
      out.append(head, 0, keyword.end());
      out += KnownMediaFeatures(head.substr(keyword.end()));
    } else {
      out += head;
    }
    out += '{';
    const std::string inside = css.substr(item.blockStart, item.blockEnd - item.blockStart);
    if (style) {
      out += UsableDeclarations(inside);
    } else if (depth < kMaxNesting && IsGrouping(prelude)) {
      out += UsableRules(inside, depth + 1);
    } else {
      out += WithoutCssComments(inside);
    }
    if (item.end > item.blockEnd) out += '}';
    copied = item.end;
  }
  out += WithoutCssComments(std::string_view(css).substr(copied));
  return out;
}

}  // namespace

std::string ReadableStyleSheet(const std::string& css) {
  return UsableRules(WithoutNesting(css), 0);
}

namespace {

// One media feature's expression ("name: value" or "name") as the library
// reads it, in its parentheses.
std::string KnownExpression(std::string_view expression) {
  const size_t colon = expression.find(':');
  const std::string name = Lower(Trimmed(std::string(expression.substr(0, colon))));
  if (LibraryKnows(name)) return "(" + std::string(expression) + ")";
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
