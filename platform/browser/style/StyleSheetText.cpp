#include "platform/browser/style/StyleSheetText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/browser/Text.h"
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

// The CSS text without comments, strings kept as they are.
std::string WithoutComments(const std::string& css) {
  std::string out;
  out.reserve(css.size());
  for (size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      size_t end = i + 1;
      while (end < css.size() && css[end] != c && css[end] != '\n') end += css[end] == '\\' ? 2 : 1;
      end = std::min(end, css.size() - 1);
      out.append(css, i, end + 1 - i);
      i = end;
    } else if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const size_t end = css.find("*/", i + 2);
      if (end == std::string::npos) break;
      out += ' ';
      i = end + 1;
    } else {
      out += c;
    }
  }
  return out;
}

// Where the string opening at `open` closes (its quote), or `end`.
size_t StringEnd(const std::string& css, size_t open, size_t end) {
  size_t i = open + 1;
  while (i < end && css[i] != css[open]) i += css[i] == '\\' ? 2 : 1;
  return i;
}

// Where the first of `stops` stands at nesting level 0 from `at` up to
// `end`, skipping strings and bracketed parts; npos for none. The search
// ends at `end` so that an unclosed "(" or "[" costs its own block's
// length, not the rest of the text for each rule after it.
size_t FindAtLevel(const std::string& css, size_t at, const char* stops, size_t end = std::string::npos) {
  int depth = 0;
  end = std::min(end, css.size());
  for (size_t i = at; i < end; ++i) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      i = StringEnd(css, i, end);
    } else if (depth == 0 && std::strchr(stops, c)) {
      return i;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return std::string::npos;
}

// The end of the block whose "{" is at `open`: its "}", or the text's end.
size_t BlockEnd(const std::string& css, size_t open) {
  int depth = 0;
  for (size_t i = open; i < css.size(); ++i) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      i = StringEnd(css, i, css.size());
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i;
    }
  }
  return css.size();
}

std::vector<std::string> SelectorList(const std::string& text) {
  std::vector<std::string> list;
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = FindAtLevel(text, at, ",");
    if (comma == std::string::npos) comma = text.size();
    const std::string one = Trimmed(text.substr(at, comma - at));
    if (!one.empty()) list.push_back(one);
    at = comma + 1;
  }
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
        for (char c : i) {
          if (c == '&') {
            one += o;
          } else {
            one += c;
          }
        }
      }
      if (!out.empty()) out += ", ";
      out += one;
      if (out.size() > kMaxSelectorText) return {};
    }
  }
  return out;
}

// Writes the rules of `css` from `at` to `end` flat into `out`, each rule's
// selectors nested in `outer` (none at the top); whether any was nested.
bool Flatten(const std::string& css, size_t at, size_t end, const std::vector<std::string>& outer, int depth,
             size_t& budget, std::string& out) {
  bool nested = false;
  std::string declarations;
  std::string after;  // the nested rules, written after their parent's declarations
  while (at < end) {
    while (at < end && std::isspace(static_cast<unsigned char>(css[at]))) ++at;
    if (at >= end) break;
    const size_t stop = FindAtLevel(css, at, ";{}", end);
    if (stop == std::string::npos || stop >= end || css[stop] != '{') {
      // A declaration, or a statement at the top such as @import.
      const size_t last = stop == std::string::npos || stop > end ? end : stop;
      if (outer.empty()) {
        out.append(css, at, last + (last < end && css[last] == ';' ? 1 : 0) - at);
        out += '\n';
      } else {
        declarations.append(css, at, last - at);
        declarations += ';';
      }
      at = last + 1;
      continue;
    }
    const size_t close = std::min(BlockEnd(css, stop), end);
    const std::string prelude = Trimmed(css.substr(at, stop - at));
    if (!prelude.empty() && prelude[0] == '@') {
      std::string lower = Lower(prelude);
      const bool grouping = lower.compare(0, 6, "@media") == 0 || lower.compare(0, 9, "@supports") == 0 ||
                            lower.compare(0, 9, "@document") == 0 || lower.compare(0, 6, "@layer") == 0;
      std::string& to = outer.empty() ? out : after;
      if (grouping && depth < kMaxNesting) {
        // Its rules stand where the group is; declarations straight in a
        // nested group belong to the outer rule.
        std::string inside;
        nested = Flatten(css, stop + 1, close, outer, depth + 1, budget, inside) || nested || !outer.empty();
        to += prelude + " {\n" + inside + "}\n";
      } else if (outer.empty()) {
        out.append(css, at, close + 1 - at);
        out += '\n';
      }
    } else if (depth < kMaxNesting) {
      const std::string selectors = Nested(outer, prelude);
      nested = nested || !outer.empty();
      if (!selectors.empty()) {
        std::string inside;
        nested = Flatten(css, stop + 1, close, SelectorList(selectors), depth + 1, budget, inside) || nested;
        (outer.empty() ? out : after) += inside;
      }
    }
    at = close + 1;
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

// Whether a block opens inside another, as nested rules and groups do.
bool HasBlockInBlock(const std::string& css) {
  int depth = 0;
  for (size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (c == '"' || c == '\'') {
      i = StringEnd(css, i, css.size());
    } else if (c == '{') {
      if (++depth > 1) return true;
    } else if (c == '}' && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::string WithoutNesting(const std::string& css) {
  const std::string plain = WithoutComments(css);
  // Most sheets nest nothing: they reach the library as they are.
  if (!HasBlockInBlock(plain)) return css;
  std::string out;
  out.reserve(plain.size());
  size_t budget = plain.size() * 4 + (size_t{64} << 10);
  return Flatten(plain, 0, plain.size(), {}, 0, budget, out) ? out : css;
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

std::string UsableRules(const std::string& css, int depth) {
  std::string out;
  out.reserve(css.size());
  size_t at = 0;
  while (at < css.size()) {
    const size_t open = FindAtLevel(css, at, "{");
    if (open == std::string::npos) break;
    const size_t close = BlockEnd(css, open);
    // The prelude after any statement (such as @import) before it.
    std::string prelude = css.substr(at, open - at);
    const size_t statement = prelude.rfind(';');
    if (statement != std::string::npos) prelude.erase(0, statement + 1);
    const std::string selectors = prelude;
    prelude = Lower(Trimmed(prelude));
    if (prelude.empty() || prelude[0] != '@') {
      out.append(css, at, open - at - selectors.size());
      out += WithRuleSelectors(selectors);
    } else {
      out.append(css, at, open - at);
    }
    out += '{';
    const std::string inside = css.substr(open + 1, close - open - 1);
    if (prelude.empty() || prelude[0] != '@') {
      out += UsableDeclarations(inside);
    } else if (depth < kMaxNesting &&
               (prelude.compare(0, 6, "@media") == 0 || prelude.compare(0, 9, "@supports") == 0 ||
                prelude.compare(0, 9, "@document") == 0 || prelude.compare(0, 6, "@layer") == 0)) {
      out += UsableRules(inside, depth + 1);
    } else {
      out += inside;
    }
    if (close < css.size()) out += '}';
    at = close + 1;
  }
  if (at < css.size()) out.append(css, at, std::string::npos);
  return out;
}

}  // namespace

std::string WithUsableDeclarations(const std::string& css) { return UsableRules(WithoutComments(css), 0); }

std::string ReadableStyleSheet(const std::string& css) {
  return WithKnownMediaFeatures(WithUsableDeclarations(WithoutNesting(css)));
}

std::string KnownMediaFeatures(const std::string& media) {
  std::string out;
  out.reserve(media.size());
  size_t at = 0;
  while (at < media.size()) {
    const size_t open = media.find('(', at);
    const size_t close = open == std::string::npos ? std::string::npos : media.find(')', open);
    if (close == std::string::npos) break;
    out.append(media, at, open - at);
    const std::string expression = media.substr(open + 1, close - open - 1);
    const size_t colon = expression.find(':');
    const std::string name = Lower(Trimmed(expression.substr(0, colon)));
    if (LibraryKnows(name)) {
      out.append(media, open, close + 1 - open);
    } else {
      const std::string value = colon == std::string::npos ? std::string() : Lower(Trimmed(expression.substr(colon + 1)));
      out += ViewMatches(name, value) ? "(min-width: 0px)" : "(max-width: -1px)";
    }
    at = close + 1;
  }
  out.append(media, at, std::string::npos);
  return out;
}

std::string WithKnownMediaFeatures(const std::string& css) {
  std::string out;
  out.reserve(css.size());
  size_t at = 0;
  while (at < css.size()) {
    size_t rule = std::string::npos;
    for (size_t p = css.find('@', at); p != std::string::npos; p = css.find('@', p + 1)) {
      if (strncasecmp(css.c_str() + p, "@media", 6) == 0) {
        rule = p;
        break;
      }
    }
    const size_t brace = rule == std::string::npos ? std::string::npos : css.find_first_of("{;", rule);
    if (brace == std::string::npos) break;
    out.append(css, at, rule + 6 - at);
    out += KnownMediaFeatures(css.substr(rule + 6, brace - rule - 6));
    at = brace;
  }
  out.append(css, at, std::string::npos);
  return out;
}

}  // namespace platform::browser
