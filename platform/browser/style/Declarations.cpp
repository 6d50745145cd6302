/*
 * Turns CSS into the subset the layout library reads as browsers would, leaving out declarations
 * it cannot use, so that an earlier usable one still stands. UsableDeclarations takes a whole
 * block: it sets custom properties aside, maps prefixed names to standard ones, holds back values
 * with var() as pending entries and hands the rest to WriteUsable. WriteUsable splits the
 * shorthands that need it and asks UsableValue about other values, where an empty string means the
 * value cannot be used. UsableValue decides from constant tables of keywords and lengths, then
 * from a few checks on the text. The results go out as plain declarations, then pending entries,
 * then custom properties, then a list naming the last two.
 */
#include "platform/browser/style/Declarations.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/browser/document/CssSyntax.h"
#include "platform/browser/style/CssMath.h"
#include "platform/browser/style/CustomProperties.h"

namespace platform::browser {

namespace {

// Text that is all spaces leaves both ends equal and gives an empty string. The casts matter:
// std::isspace is undefined for a negative char, which a UTF-8 byte can be.
std::string Trim(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return std::string(text.substr(first, last - first));
}

// Works byte by byte and keeps the length. The lambda takes an unsigned char so that bytes above
// 127 do not reach std::tolower as negative numbers.
std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Compares whole words and minds case, so callers lower the text first.
bool OneOf(const std::string& value, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (value == word) return true;
  }
  return false;
}

// What the keywords of a property's value are read as: `from` as `to`
// (the same where it stands as it is).
struct Keyword {
  // The prefixed names below reuse this pair, with the prefixed name as `from` and the standard
  // one as `to`.
  const char* from;
  const char* to;
};

// Properties whose values are keywords, the ones the layout reads.
struct KeywordProperty {
  const char* name;
  std::vector<Keyword> words;
};

// Built once, on the first call. A property listed here takes nothing but its listed words,
// matched against the whole value: `display: -webkit-box` becomes flex, while `overflow: hidden
// auto` matches no entry and is refused.
const std::vector<KeywordProperty>& KeywordProperties() {
  static const std::vector<KeywordProperty> kProperties = {
      {"display",
       {{"none", "none"}, {"block", "block"}, {"inline", "inline"}, {"inline-block", "inline-block"},
        {"inline-table", "inline-table"}, {"list-item", "list-item"}, {"table", "table"},
        {"table-caption", "table-caption"}, {"table-cell", "table-cell"}, {"table-column", "table-column"},
        {"table-column-group", "table-column-group"}, {"table-footer-group", "table-footer-group"},
        {"table-header-group", "table-header-group"}, {"table-row", "table-row"},
        {"table-row-group", "table-row-group"}, {"flex", "flex"}, {"inline-flex", "inline-flex"}, {"grid", "grid"},
        {"inline-grid", "inline-grid"}, {"flow-root", "flow-root"}, {"-webkit-flex", "flex"},
        {"-webkit-inline-flex", "inline-flex"}, {"-ms-flexbox", "flex"}, {"-ms-inline-flexbox", "inline-flex"},
        {"-webkit-box", "flex"}, {"-webkit-inline-box", "inline-flex"}, {"-moz-box", "flex"},
        {"-moz-inline-box", "inline-flex"}}},
      {"position",
       {{"static", "static"}, {"relative", "relative"}, {"absolute", "absolute"}, {"fixed", "fixed"},
        {"sticky", "sticky"}, {"-webkit-sticky", "sticky"}}},
      {"float", {{"none", "none"}, {"left", "left"}, {"right", "right"}}},
      {"clear", {{"none", "none"}, {"left", "left"}, {"right", "right"}, {"both", "both"}}},
      {"visibility", {{"visible", "visible"}, {"hidden", "hidden"}, {"collapse", "collapse"}}},
      {"white-space",
       {{"normal", "normal"}, {"nowrap", "nowrap"}, {"pre", "pre"}, {"pre-line", "pre-line"},
        {"pre-wrap", "pre-wrap"}}},
      {"text-align",
       {{"left", "left"}, {"right", "right"}, {"center", "center"}, {"justify", "justify"}, {"start", "left"},
        {"end", "right"}, {"-webkit-center", "center"}, {"-moz-center", "center"}, {"-webkit-left", "left"},
        {"-webkit-right", "right"}}},
      {"overflow",
       {{"visible", "visible"}, {"hidden", "hidden"}, {"scroll", "scroll"}, {"auto", "auto"}, {"clip", "hidden"},
        {"overlay", "auto"}}},
      {"box-sizing", {{"content-box", "content-box"}, {"border-box", "border-box"}}},
      {"flex-direction",
       {{"row", "row"}, {"row-reverse", "row-reverse"}, {"column", "column"}, {"column-reverse", "column-reverse"},
        {"horizontal", "row"}, {"vertical", "column"}, {"inline-axis", "row"}, {"block-axis", "column"}}},
      {"flex-wrap", {{"nowrap", "nowrap"}, {"wrap", "wrap"}, {"wrap-reverse", "wrap-reverse"}}},
      {"justify-content",
       {{"flex-start", "flex-start"}, {"flex-end", "flex-end"}, {"center", "center"},
        {"space-between", "space-between"}, {"space-around", "space-around"}, {"space-evenly", "space-evenly"},
        {"start", "flex-start"}, {"end", "flex-end"}, {"left", "flex-start"}, {"right", "flex-end"},
        {"normal", "flex-start"}, {"stretch", "flex-start"}, {"justify", "space-between"},
        {"distribute", "space-around"}}},
      {"align-items",
       {{"flex-start", "flex-start"}, {"flex-end", "flex-end"}, {"center", "center"}, {"baseline", "baseline"},
        {"stretch", "stretch"}, {"normal", "stretch"}, {"start", "flex-start"}, {"end", "flex-end"},
        {"self-start", "flex-start"}, {"self-end", "flex-end"}}},
      {"align-self",
       {{"auto", "auto"}, {"flex-start", "flex-start"}, {"flex-end", "flex-end"}, {"center", "center"},
        {"baseline", "baseline"}, {"stretch", "stretch"}, {"normal", "auto"}, {"start", "flex-start"},
        {"end", "flex-end"}, {"self-start", "flex-start"}, {"self-end", "flex-end"}}},
      {"align-content",
       {{"flex-start", "flex-start"}, {"flex-end", "flex-end"}, {"center", "center"},
        {"space-between", "space-between"}, {"space-around", "space-around"}, {"space-evenly", "space-evenly"},
        {"stretch", "stretch"}, {"normal", "stretch"}, {"start", "flex-start"}, {"end", "flex-end"},
        {"justify", "space-between"}, {"distribute", "space-around"}}},
  };
  return kProperties;
}

// Prefixed names that mean a standard property.
const Keyword kPrefixedNames[] = {
    {"-ms-flex-direction", "flex-direction"}, {"-ms-flex-wrap", "flex-wrap"},
    {"-ms-flex-pack", "justify-content"},     {"-ms-flex-align", "align-items"},
    {"-ms-flex-item-align", "align-self"},    {"-ms-flex-line-pack", "align-content"},
    {"-ms-flex-order", "order"},              {"-ms-flex-positive", "flex-grow"},
    {"-ms-flex-negative", "flex-shrink"},     {"-ms-flex-preferred-size", "flex-basis"},
    {"-ms-flex-flow", "flex-flow"},           {"-ms-flex", "flex"},
    {"-webkit-box-orient", "flex-direction"}, {"-webkit-box-pack", "justify-content"},
    {"-webkit-box-align", "align-items"},     {"-webkit-box-flex", "flex-grow"},
    {"-webkit-box-ordinal-group", "order"},   {"-moz-box-orient", "flex-direction"},
    {"-moz-box-pack", "justify-content"},     {"-moz-box-align", "align-items"},
    {"-moz-box-flex", "flex-grow"},           {"-moz-box-sizing", "box-sizing"},
};

// Standard properties that WebKit's and IE's prefixes were also written on.
const char* const kPrefixable[] = {"flex", "flex-grow", "flex-shrink", "flex-basis", "flex-direction",
                                   "flex-wrap", "flex-flow", "justify-content", "align-items", "align-self",
                                   "align-content", "order", "box-sizing", "border-radius"};

bool IsNumber(const std::string& value, bool integer, bool negative) {
  // Without this test empty text would pass: strtod stops at once, and the character it stops at
  // is the terminating zero.
  if (value.empty()) return false;
  char* end = nullptr;
  const double n = std::strtod(value.c_str(), &end);
  if (*end || (!negative && n < 0)) return false;
  // With `integer` the spelling counts, not the amount: 2 passes, while 2.0 and 2e0 are refused.
  return !integer || value.find_first_of(".eE") == std::string::npos;
}

// A length the layout reads, or a percentage where `percent`.
bool IsLength(const std::string& value, bool percent, bool negative) {
  // Zero is the one number that may stand without a unit; further down, an empty unit matches
  // nothing in the list, so 5 is refused. The signed zeros pass even where negatives are not
  // allowed.
  if (value == "0" || value == "-0" || value == "+0") return true;
  const char* text = value.c_str();
  char* end = nullptr;
  const double n = std::strtod(text, &end);
  if (end == text || (!negative && n < 0)) return false;
  // An e before `end` was read as part of the number. In 1e2px it stands at 1 and `end` at 3, so
  // the value is refused; in 2em strtod stops at the e itself, so the unit passes.
  if (std::strchr(text, 'e') && std::strchr(text, 'e') < end) return false;  // no exponents: the library misreads them
  const std::string unit(end);
  if (unit == "%") return percent;
  return OneOf(unit, {"px", "em", "rem", "ex", "ch", "pt", "pc", "in", "cm", "mm", "vw", "vh", "vmin", "vmax"});
}

// A length in a unit the library does not know (ch) or reads as pixels (vw,
// vh, vmin, vmax) as calc() holds it: calc() is worked out per element,
// from its font and the view.
std::string UnitAsMath(const std::string& length) {
  // Text with a parenthesis is already a function, and wrapping it again would nest one calc() in
  // another.
  if (length.find('(') != std::string::npos) return length;
  const char* text = length.c_str();
  char* end = nullptr;
  std::strtod(text, &end);
  // Keywords such as auto hold no number and come back as they are. Otherwise 10vw becomes
  // calc(10vw), and 10px stays 10px.
  if (end == text) return length;
  return OneOf(end, {"ch", "vw", "vh", "vmin", "vmax"}) ? "calc(" + length + ")" : length;
}

// The prefix is a cheap first test; IsMathLength then has to accept the whole expression. The
// names are matched in lower case only.
bool IsMath(const std::string& value) {
  return (value.compare(0, 5, "calc(") == 0 || value.compare(0, 4, "min(") == 0 ||
          value.compare(0, 4, "max(") == 0 || value.compare(0, 6, "clamp(") == 0) &&
         IsMathLength(value);
}

// A content value with its strings in double quotes: the library reads
// no other. A double quote inside a single-quoted string is written as
// its escape, which the library reads.
std::string DoubleQuotedStrings(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  // The quote mark that opened the current string, or 0 outside strings.
  char quote = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // An escape is copied as a pair, so an escaped quote does not end the string. An escaped
    // single quote inside a single-quoted string loses its backslash, since it needs none between
    // double quotes.
    if (c == '\\' && i + 1 < value.size()) {
      out.append(quote == '\'' && value[i + 1] == '\'' ? "'" : value.substr(i, 2));
      ++i;
    } else if (!quote && (c == '"' || c == '\'')) {
      quote = c;
      out += '"';
    } else if (c == quote) {
      quote = 0;
      out += '"';
    } else {
      // The space after \22 ends the escape; without it a following hex digit would be read as
      // part of the code. So 'a"b' becomes "a\22 b".
      out.append(quote == '\'' && c == '"' ? "\\22 " : std::string(1, c));
    }
  }
  return out;
}

// Groups the length properties by what they accept besides a plain length: which keywords, whether
// percentages, whether negative values.
enum class LengthKind { Size, MaxSize, Margin, Padding, Offset, Indent, Spacing, Basis, LineHeight, FontSize };

struct LengthProperty {
  const char* name;
  LengthKind kind;
};

// Only properties that take a single value. The margin and padding shorthands are split in
// WriteUsable, which checks each side with the same kinds.
const LengthProperty kLengthProperties[] = {
    {"width", LengthKind::Size},           {"height", LengthKind::Size},
    {"min-width", LengthKind::Size},       {"min-height", LengthKind::Size},
    {"max-width", LengthKind::MaxSize},    {"max-height", LengthKind::MaxSize},
    {"margin-top", LengthKind::Margin},    {"margin-right", LengthKind::Margin},
    {"margin-bottom", LengthKind::Margin}, {"margin-left", LengthKind::Margin},
    {"padding-top", LengthKind::Padding},  {"padding-right", LengthKind::Padding},
    {"padding-bottom", LengthKind::Padding}, {"padding-left", LengthKind::Padding},
    {"top", LengthKind::Offset},           {"right", LengthKind::Offset},
    {"bottom", LengthKind::Offset},        {"left", LengthKind::Offset},
    {"text-indent", LengthKind::Indent},   {"letter-spacing", LengthKind::Spacing},
    {"word-spacing", LengthKind::Spacing}, {"flex-basis", LengthKind::Basis},
    {"line-height", LengthKind::LineHeight}, {"font-size", LengthKind::FontSize},
};

// Expects lower case text. Math is accepted for each kind before the kind's own rules are looked
// at.
bool IsUsableLength(LengthKind kind, const std::string& value) {
  if (IsMath(value)) return true;
  // Only these kinds are worked out per element, where `ch` is known.
  const bool perElement = kind != LengthKind::Spacing && kind != LengthKind::LineHeight && kind != LengthKind::FontSize;
  // So `width: 2ch` passes and is later wrapped in calc(), while `letter-spacing: 2ch` is refused.
  // The test on the size comes first because size() - 2 would wrap around on shorter text and make
  // compare throw.
  if (!perElement && value.size() > 2 && value.compare(value.size() - 2, 2, "ch") == 0) return false;
  switch (kind) {
    case LengthKind::Size:
      return value == "auto" || IsLength(value, true, false);
    case LengthKind::MaxSize:
      return value == "none" || IsLength(value, true, false);
    case LengthKind::Margin:
    case LengthKind::Offset:
      return value == "auto" || IsLength(value, true, true);
    case LengthKind::Padding:
      return IsLength(value, true, false);
    case LengthKind::Indent:
      return IsLength(value, true, true);
    case LengthKind::Spacing:
      // Spacing may be negative but not a percentage.
      return value == "normal" || IsLength(value, false, true);
    case LengthKind::Basis:
      return value == "auto" || value == "content" || IsLength(value, true, false);
    case LengthKind::LineHeight:
      // A bare number such as 1.5 is a multiple of the font size here; IsLength alone would refuse
      // it for want of a unit.
      return value == "normal" || IsNumber(value, false, false) || IsLength(value, true, false);
    case LengthKind::FontSize:
      return OneOf(value, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large", "smaller",
                           "larger"}) ||
             IsLength(value, true, false);
  }
  // Each kind returns inside the switch; this only gives the function an end. A new kind needs its
  // own case, or its values are all refused.
  return false;
}

// Filled by position in braces throughout WriteUsable, so the order of the fields must stay name,
// value, important.
struct Declaration {
  std::string name;
  std::string value;
  bool important = false;
};

// Checks nothing: the value must already be usable. The closing semicolon lets calls follow one
// another on the same string.
void Write(std::string& out, const Declaration& d) {
  out += d.name;
  out += ':';
  out += d.value;
  if (d.important) out += " !important";
  out += ';';
}

// `value` split as the flex shorthand gives it, into grow, shrink, basis.
bool SplitFlex(const std::string& value, std::string parts[3]) {
  if (value == "none") return parts[0] = "0", parts[1] = "0", parts[2] = "auto", true;
  if (value == "auto") return parts[0] = "1", parts[1] = "1", parts[2] = "auto", true;
  // What stands for the parts left out, once at least one is given: `flex: 2` gives 2 1 0%, and
  // `flex: 100px` gives 1 1 100px.
  parts[0] = "1";
  parts[1] = "1";
  parts[2] = "0%";
  int numbers = 0;
  bool basis = false;
  for (const std::string& word : CssComponents(value)) {
    // Numbers are tried first, so a bare 0 counts as grow or shrink until both are taken. In `1 1
    // 0` the third word therefore becomes the basis. A third non-zero number, a second basis or an
    // unknown word makes the whole value invalid.
    if (IsNumber(word, false, false) && numbers < 2) {
      parts[numbers++] = word;
    } else if (!basis && IsUsableLength(LengthKind::Basis, word)) {
      parts[2] = UnitAsMath(word);
      basis = true;
    } else {
      return false;
    }
  }
  // Empty text has set nothing but the defaults and is refused.
  return numbers > 0 || basis;
}

// Writes declaration `d` (name lower case, unprefixed) into `out` as the
// layout reads it; nothing when it cannot use it.
void WriteUsable(std::string& out, Declaration d) {
  const std::string lower = LowerCase(d.value);
  // A shorthand that inherits inherits each of its longhands: the library
  // reads the word as one of their values (`font: inherit` as a family).
  if (Trim(lower) == "inherit") {
    const std::vector<std::string_view> longhands = LonghandsOf(d.name);
    // A property with one longhand, or none known, goes on below, where UsableValue lets inherit
    // through.
    if (longhands.size() > 1) {
      for (std::string_view longhand : longhands) {
        // Longhands ending in -baseurl are passed over. The size is tested first because substr
        // throws when its start lies beyond the end.
        if (longhand.size() < 8 || longhand.substr(longhand.size() - 8) != "-baseurl") {
          Write(out, {std::string(longhand), "inherit", d.important});
        }
      }
      return;
    }
  }
  if (d.name == "flex") {
    std::string parts[3];
    // The split is finished before anything is written, so an invalid shorthand leaves no part of
    // itself behind.
    if (!SplitFlex(lower, parts)) return;
    Write(out, {"flex-grow", parts[0], d.important});
    Write(out, {"flex-shrink", parts[1], d.important});
    Write(out, {"flex-basis", parts[2], d.important});
    return;
  }
  if (d.name == "flex-flow") {
    std::string direction, wrap;
    for (const std::string& word : CssComponents(lower)) {
      // Each wrap keyword contains "wrap" and no direction does, so the two may come in either
      // order. One bad word returns before either longhand is written: `row foo` writes nothing.
      std::string& to = word.find("wrap") != std::string::npos ? wrap : direction;
      to = UsableValue(word.find("wrap") != std::string::npos ? "flex-wrap" : "flex-direction", word);
      if (to.empty()) return;
    }
    if (!direction.empty()) Write(out, {"flex-direction", direction, d.important});
    if (!wrap.empty()) Write(out, {"flex-wrap", wrap, d.important});
    return;
  }
  if (d.name == "margin" || d.name == "padding") {
    const std::vector<std::string> sides = CssComponents(lower);
    if (sides.empty() || sides.size() > 4) return;
    bool math = false;
    std::vector<std::string> lengths;
    for (const std::string& side : sides) {
      // One unusable side drops the whole shorthand, as a browser would.
      if (!IsUsableLength(d.name == "margin" ? LengthKind::Margin : LengthKind::Padding, side)) return;
      lengths.push_back(UnitAsMath(side));
      // Set by calc() as written and also by units that UnitAsMath wrapped, such as 5vw.
      math = math || lengths.back().find('(') != std::string::npos;
    }
    if (!math) return Write(out, d);
    // The library splits the shorthand at spaces, calc's own among them.
    static const char* const kSides[] = {"-top", "-right", "-bottom", "-left"};
    // The row is the number of values less one, the column the side, and the entry which value
    // that side takes. With two values the row is 0 1 0 1: `margin: 10px 5vw` gives 10px to top
    // and bottom and calc(5vw) to right and left.
    static const size_t kFrom[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    for (size_t i = 0; i < 4; ++i) Write(out, {d.name + kSides[i], lengths[kFrom[sides.size() - 1][i]], d.important});
    return;
  }
  const std::string usable = UsableValue(d.name, d.value);
  // Writes nothing, which UsableDeclarations notices by the unchanged length of `out`.
  if (usable.empty()) return;
  d.value = usable;
  Write(out, d);
}

}  // namespace

// Expects a standard name in lower case; the value may be in any case. Tabled keywords, lengths
// and numbers come back in lower case, other values as they were spelled. The order of the checks
// matters, since the first one that applies decides.
std::string UsableValue(const std::string& name, const std::string& value) {
  std::string lower = LowerCase(Trim(value));
  if (lower.empty()) return {};
  // Values that depend on what the layout does not keep (var() reaches
  // here substituted).
  if (HoldsVariables(lower) || lower.find("env(") != std::string::npos) return {};
  // Must come before the tables, which do not list these words and would refuse inherit. The other
  // three give an empty string, so their declarations are dropped.
  if (OneOf(lower, {"inherit", "initial", "unset", "revert"})) return lower == "inherit" ? lower : std::string();
  for (const char* prefixed : {"-webkit-calc(", "-moz-calc("}) {
    for (size_t at = lower.find(prefixed); at != std::string::npos; at = lower.find(prefixed)) {
      // Cuts only the vendor prefix: "-webkit-calc(" is 13 characters, so 8 go and "calc(" stays.
      // Each round shortens the text, so the search comes to an end.
      lower.erase(at, std::strlen(prefixed) - 5);
    }
  }
  for (const KeywordProperty& property : KeywordProperties()) {
    if (name != property.name) continue;
    for (const Keyword& word : property.words) {
      if (lower == word.from) return word.to;
    }
    // The property is known but the word is not, so the later checks must not let it through.
    return {};
  }
  // A width that fills its containing block is a block's auto width.
  if (name == "width" && OneOf(lower, {"-webkit-fill-available", "stretch"})) return "auto";
  for (const LengthProperty& property : kLengthProperties) {
    if (name == property.name) return IsUsableLength(property.kind, lower) ? UnitAsMath(lower) : std::string();
  }
  if (name == "flex-grow" || name == "flex-shrink") return IsNumber(lower, false, false) ? lower : std::string();
  // Whole numbers of either sign: -1 passes, 1.5 does not.
  if (name == "order") return IsNumber(lower, true, true) ? lower : std::string();
  if (name == "z-index") return lower == "auto" || IsNumber(lower, true, true) ? lower : std::string();
  // Pictures the view cannot draw leave the colour or picture before them.
  if (name == "background" || name == "background-image") {
    // Searching for the end of the name finds linear-gradient(, radial-gradient( and their
    // repeating forms alike.
    if (lower.find("gradient(") != std::string::npos || lower.find("image-set(") != std::string::npos) return {};
  }
  // Both spellings are needed, as "hsla(" does not contain "hsl(". The search covers the whole
  // value, so a colour inside a shorthand such as border is found too.
  if (lower.find("hsl(") != std::string::npos || lower.find("hsla(") != std::string::npos) return {};
  // Any other value whose keyword is another engine's own (font names
  // may look like one).
  if (name == "content") return DoubleQuotedStrings(Trim(value));
  if (name == "font" || name == "font-family") return Trim(value);
  // Each component is tested at its start only. One such word makes the whole value unusable.
  for (const std::string& word : CssComponents(lower)) {
    if (word.compare(0, 5, "-moz-") == 0 || word.compare(0, 8, "-webkit-") == 0 || word.compare(0, 4, "-ms-") == 0 ||
        word.compare(0, 3, "-o-") == 0) {
      return {};
    }
  }
  // The original spelling is kept because parts of it, such as the path in a url(), may depend on
  // case.
  return Trim(value);
}

// Goes over the declarations twice: first to learn which longhands have standard names, then to
// write. A block with nothing usable gives an empty string.
std::string UsableDeclarations(std::string_view block) {
  std::string out;
  out.reserve(block.size());
  // Declarations holding var(), by longhand (a later one of the same
  // longhand replaces them), and what the block holds of them and of custom
  // properties.
  std::map<std::string, std::string, std::less<>> pending;
  std::string customs, names;
  const std::vector<CssDeclaration> declarations = ReadDeclarations(block);
  // The longhands the block sets by standard names: browsers other than
  // IE read those and pass over -ms- ones, which stand only where no
  // standard one sets the same.
  std::vector<std::string_view> standard;
  // Needs a pass of its own, because a standard declaration also overrules an -ms- one that comes
  // before it.
  for (const CssDeclaration& read : declarations) {
    for (std::string_view longhand : LonghandsOf(read.name)) standard.push_back(longhand);
  }
  for (const CssDeclaration& read : declarations) {
    // A copy, so that renaming and moving it below leave `read` as it was.
    Declaration d{read.name, read.value, read.important};
    if (d.name.empty() || d.value.empty()) continue;
    // A bare "--" is too short to be a custom property; it falls to the prefix handling below and
    // is skipped there.
    if (d.name.size() > 2 && d.name.compare(0, 2, "--") == 0) {
      if (d.name.find(kPendingMark) != std::string::npos) continue;  // an escape could write the mark
      // Kept in block order, duplicates included, each with its own importance.
      customs.append(d.name).append(":").append(MaskVariables(d.value));
      customs.append(d.important ? " !important;" : ";");
      names.append(d.name).append(" ");
      continue;
    }
    if (d.name[0] == '-') {
      const std::string prefixed = d.name;
      for (const Keyword& alias : kPrefixedNames) {
        // Compares with the name as it was read, not with d.name, so one renaming cannot lead to
        // another.
        if (prefixed == alias.from) d.name = alias.to;
      }
      if (d.name == prefixed) {
        for (const char* prefix : {"-webkit-", "-ms-"}) {
          const size_t n = std::strlen(prefix);
          if (d.name.compare(0, n, prefix) != 0) continue;
          // This string hides the vector of the same name inside the loop only; the -ms- test
          // further down uses the vector again.
          const std::string standard = d.name.substr(n);
          for (const char* known : kPrefixable) {
            // For instance -webkit-border-radius becomes border-radius. A name not in the list
            // keeps its prefix and is skipped just below.
            if (standard == known) d.name = standard;
          }
        }
      }
      // Other engines' own properties: nothing here reads them.
      if (d.name[0] == '-') continue;
      // Runs after the renaming, because the longhands are looked up by the standard name. With
      // `-ms-flex-direction: column` and `flex-direction: row` in one block, only row is written,
      // whichever comes first.
      if (prefixed.compare(0, 4, "-ms-") == 0 && std::any_of(standard.begin(), standard.end(), [&](std::string_view set) {
            const std::vector<std::string_view> own = LonghandsOf(d.name);
            return std::find(own.begin(), own.end(), set) != own.end();
          })) {
        continue;
      }
    }
    // Looked up before `d` is moved from, and used again after the move, so these views must not
    // point into d.name.
    const std::vector<std::string_view> longhands = LonghandsOf(d.name);
    if (HoldsVariables(d.value)) {
      // Worked out per element, once its custom properties are known.
      for (std::string_view longhand : longhands) {
        // A shorthand is entered whole under each longhand it sets: `margin: var(--a)` makes four
        // entries. A later declaration can then replace one side and leave the other three.
        pending[std::string(longhand)] = PendingEntry(d.name, d.value, d.important);
      }
      continue;
    }
    const size_t before = out.size();
    WriteUsable(out, std::move(d));
    // A declaration that wrote nothing must not cancel an earlier pending one, just as a browser
    // passes over what it cannot read.
    if (out.size() == before) continue;
    for (std::string_view longhand : longhands) {
      // The plain value comes later in the block and wins: `color: var(--a); color: red` leaves
      // only red. The other way round both are written, the pending one to be worked out per
      // element.
      if (auto found = pending.find(longhand); found != pending.end()) pending.erase(found);
    }
  }
  // The map holds one entry per longhand, so going through them by name rather than in block order
  // changes nothing.
  for (const auto& [longhand, entry] : pending) {
    out.append(1, kPendingMark).append(longhand).append(":").append(entry).append(";");
    names.append(longhand).append(" ");
  }
  out += customs;
  // Lists the custom properties first, then the pending longhands, each followed by a space. `--a:
  // red; color: var(--a)` lists "--a color ". A block with neither gets no such entry.
  if (!names.empty()) out.append(kVariablesMark).append(":").append(names).append(";");
  return out;
}

}  // namespace platform::browser
