/*
 * Rewrites media queries as text, so that the layout library meets only features it can evaluate.
 * WithKnownMediaFeatures copies a style sheet through and hands what follows each @media, up to
 * its brace or semicolon, to KnownMediaFeatures. That takes the parenthesised expressions one by
 * one: those on features the library knows pass unchanged, the others are answered from a fixed
 * table and become a width test that either holds at every width or at none.
 */
#include "platform/browser/MediaFeatures.h"

#include <cctype>
#include <cstring>

#include "platform/browser/Text.h"

namespace platform::browser {

namespace {

// The features the library evaluates itself.
bool LibraryKnows(const std::string& name) {
  static const char* const kKnown[] = {
      "width", "height", "device-width", "device-height", "orientation", "aspect-ratio", "device-aspect-ratio",
      "color", "color-index", "monochrome", "resolution"};
  std::string base = name;
  // One range prefix is dropped, so "min-width" is looked up as "width"; a name shorter than four
  // characters just fails to match.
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
    // So "(hover)" holds, while "(prefers-contrast)" does not.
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

}  // namespace

std::string KnownMediaFeatures(const std::string& media) {
  std::string out;
  out.reserve(media.size());
  size_t at = 0;
  while (at < media.size()) {
    const size_t open = media.find('(', at);
    const size_t close = open == std::string::npos ? std::string::npos : media.find(')', open);
    // An unclosed parenthesis ends the rewriting; the append after the loop copies the rest as it
    // stands.
    if (close == std::string::npos) break;
    out.append(media, at, open - at);
    const std::string expression = media.substr(open + 1, close - open - 1);
    const size_t colon = expression.find(':');
    // Without a colon the count is npos, which takes the whole expression as the name. Lower case
    // is needed because the tables are compared exactly.
    const std::string name = Lower(Trimmed(expression.substr(0, colon)));
    if (LibraryKnows(name)) {
      out.append(media, open, close + 1 - open);
    } else {
      const std::string value = colon == std::string::npos ? std::string() : Lower(Trimmed(expression.substr(colon + 1)));
      // The parentheses stay, so the words around them still combine: "screen and
      // (prefers-color-scheme: dark)" becomes "screen and (max-width: -1px)".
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
    // Other at-rules are stepped over with p alone; at stays put, so their text is still copied.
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
    // Resuming at the brace, not past the block, lets @media rules nested inside be found too.
    at = brace;
  }
  out.append(css, at, std::string::npos);
  return out;
}

}  // namespace platform::browser
