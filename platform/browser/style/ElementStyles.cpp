/*
 * Turns the presentational attributes of an HTML element into CSS declaration text, and holds the
 * default style sheet that this text is laid over. PresentationalStyle picks a helper by tag name;
 * the helper reads attributes, passes them through small parsers (lengths, integers, colours, font
 * names, keywords) and appends the results to one Declarations object. A parser that finds nothing
 * usable returns no value, and the declaration is then left out, so the style sheet's default
 * stands. Some helpers depend on those defaults, such as the automatic side margins of hr. Nothing
 * here changes shared state: the tables and sheets are constants and the elements are read only.
 */
#include "platform/browser/style/ElementStyles.h"

#include <litehtml/litehtml.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform::browser {

// HTML's default rendering. Margins that quirks mode drops at the top and
// bottom of the body and of table cells are spelled with three decimals
// (IsQuirkyMargin). The library breaks lines at blocks only, so a br is
// one, as high as a line where it stands alone on one. The library does
// not shift sub and super baselines: those are moved by relative
// position. It matches neither :is() nor logical properties, so nested lists are spelled out pair by pair; every element
// sets its own vertical-align, since the library inherits it (a cell's
// middle would otherwise reach the images in it).
const char* const kMasterCss = R"(
* { vertical-align: baseline; }
html, address, blockquote, body, center, div, figure, figcaption, footer, form, header, hr, legend, listing, main,
p, plaintext, pre, xmp, article, aside, h1, h2, h3, h4, h5, h6, hgroup, nav, section, dir, dd, dl, dt, menu, ol, ul,
fieldset, details, summary, frameset, frame, noframes { display: block; }
li { display: list-item; }
br { display: block; }
iframe { display: inline-block; width: 300px; height: 150px; border: 2px inset; }
svg { width: 300px; height: 150px; overflow: hidden; }
head, script, style, title, meta, link, noscript, template, area, base, basefont, datalist, noembed, param, rp {
  display: none; }
body { margin: 8px; }
blockquote, listing, p, plaintext, pre, xmp { margin-top: 1.000em; margin-bottom: 1.000em; }
figure { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
address, cite, dfn, em, i, var { font-style: italic; }
b, strong, th { font-weight: bold; }
listing, plaintext, pre, xmp { font-family: monospace; white-space: pre; }
code, kbd, samp, tt { font-family: monospace; }
big { font-size: larger; }
small { font-size: smaller; }
sub { vertical-align: sub; position: relative; top: .3em; font-size: smaller; }
sup { vertical-align: super; position: relative; top: -.5em; font-size: smaller; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
mark { background-color: yellow; color: black; }
a:link { color: #0000ee; text-decoration: underline; cursor: pointer; }
nobr { white-space: nowrap; }
center { text-align: center; }
h1 { font-size: 2em; margin-top: 0.670em; margin-bottom: 0.670em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.830em; margin-bottom: 0.830em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1.000em; margin-bottom: 1.000em; font-weight: bold; }
h4 { font-size: 1em; margin-top: 1.330em; margin-bottom: 1.330em; font-weight: bold; }
h5 { font-size: .83em; margin-top: 1.670em; margin-bottom: 1.670em; font-weight: bold; }
h6 { font-size: .67em; margin-top: 2.330em; margin-bottom: 2.330em; font-weight: bold; }
dir, dl, menu, ol, ul { margin-top: 1.000em; margin-bottom: 1.000em; }
dir dir, dir dl, dir menu, dir ol, dir ul, dl dir, dl dl, dl menu, dl ol, dl ul, menu dir, menu dl, menu menu,
menu ol, menu ul, ol dir, ol dl, ol menu, ol ol, ol ul, ul dir, ul dl, ul menu, ul ol, ul ul {
  margin-top: 0; margin-bottom: 0; }
dd { margin-left: 40px; }
dir, menu, ol, ul { padding-left: 40px; }
ol { list-style-type: decimal; }
dir, menu, ul { list-style-type: disc; }
dir ul, dir menu, dir dir, menu ul, menu menu, menu dir, ol ul, ol menu, ol dir, ul ul, ul menu, ul dir {
  list-style-type: circle; }
ol ol ul, ol ul ul, ul ol ul, ul ul ul, ol ol menu, ol ul menu, ul ol menu, ul ul menu { list-style-type: square; }
table { display: table; border-spacing: 2px; border-collapse: separate; box-sizing: border-box; text-indent: 0; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
colgroup { display: table-column-group; }
col { display: table-column; }
tr { display: table-row; vertical-align: middle; }
td, th { display: table-cell; padding: 1px; vertical-align: middle; }
th { text-align: center; }
table, td, th { border-color: gray; }
hr { color: gray; border-style: inset; border-width: 1px; margin: .5em auto; }
fieldset { margin-left: 2px; margin-right: 2px; border: 2px groove #c0c0c0; padding: .35em .75em .625em .75em; }
legend { padding-left: 2px; padding-right: 2px; }
img { display: inline-block; }
input, button, select, textarea { display: inline-block; font-size: 13.333px; font-family: sans-serif;
  font-weight: normal; font-style: normal; text-indent: 0; text-align: left; white-space: pre; color: black; }
input, textarea, select { border: 2px inset #767676; padding: 1px 2px; background-color: white; }
input, select { margin: 0; }
textarea { margin: 0; font-family: monospace; white-space: pre-wrap; overflow: hidden; vertical-align: text-bottom; }
button { border: 2px outset #767676; padding: 1px 6px; background-color: #efefef; text-align: center; }
select option, select optgroup { display: none; }
input[type=checkbox], input[type=radio] { margin: 3px 3px 3px 4px; padding: 0; border: 0; background-color: transparent; }
input[type=image], input[type=file] { padding: 0; border: 0; background-color: transparent; }
)";

namespace {

// Null equals nothing here, not even another null, so tag names and attributes can be passed in
// unchecked.
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Compares without regard to ASCII case; a null on either side is no match.
bool IsCaseless(const char* a, const char* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  // The loop ends at the shorter string, so both must be at their terminator here: "to" against
  // "top" compares the terminator with 'p' and fails.
  return *a == *b;
}

// HTML's rules for dimension values: digits, an optional fraction, then "%"
// or pixels; anything after is ignored. Nothing for a value without digits.
std::optional<std::string> Dimension(const char* value, bool allowZero = true) {
  if (!value) return std::nullopt;
  while (*value == ' ' || *value == '\t' || *value == '\n' || *value == '\r') ++value;
  char* end = nullptr;
  // Checked before strtod, which would also take signs, "inf" and "nan": "-5" and ".5" both give
  // nothing.
  if (!std::isdigit(static_cast<unsigned char>(*value))) return std::nullopt;
  double number = std::strtod(value, &end);
  // Widths and heights pass allowZero as false, so a zero there adds no declaration; spacing,
  // padding and borders may be zero.
  if (!allowZero && number == 0) return std::nullopt;
  // Also catches the infinity strtod returns for a number too large for a double.
  if (number > 1e6) number = 1e6;
  std::string text = std::to_string(number);
  // to_string writes six decimals: "12.500000" becomes "12.5" and "150.000000" becomes "150.". The
  // point shields the zeros of the whole part, and the next line removes it where it is left at
  // the end.
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  // end stands right after the number, so "25%" stays a percentage, while "150", "150px" and "150
  // %" all come out in pixels.
  return text + (*end == '%' ? "%" : "px");
}

// A non-negative integer as HTML parses one; `fallback` for none.
int Integer(const char* value, int fallback) {
  if (!value) return fallback;
  while (*value == ' ' || *value == '\t' || *value == '\n' || *value == '\r') ++value;
  // A sign is not a digit, so "-1" gives the fallback and the parsed result is never negative.
  if (!std::isdigit(static_cast<unsigned char>(*value))) return fallback;
  long number = std::strtol(value, nullptr, 10);
  // strtol stops at the largest long on overflow, so the cap holds for any run of digits and the
  // cast to int loses nothing.
  return number > 100000 ? 100000 : static_cast<int>(number);
}

// A legacy colour: a name or "#rgb"/"#rrggbb", or six hex digits without
// the "#", kept to the characters a colour has.
std::optional<std::string> Color(const char* value) {
  if (!value) return std::nullopt;
  std::string color;
  // Other characters are skipped, not treated as the end: "#ff 00 00" becomes "#ff0000". Dropping
  // punctuation also keeps a value from closing its declaration and starting another.
  for (const char* c = value; *c && color.size() < 32; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '#') color += *c;
  }
  if (color.empty()) return std::nullopt;
  // "ff0000" becomes "#ff0000"; a name such as "red" and a short "f00" pass through as they are.
  if (color[0] != '#' && color.size() == 6 && std::all_of(color.begin(), color.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
      })) {
    color = "#" + color;
  }
  return color;
}

// Font names as a family list, without what would end the declaration.
std::string Families(const char* value) {
  std::string families;
  for (const char* c = value; *c && families.size() < 256; ++c) {
    // Commas and spaces stay, so the list still splits into names, now without quotes: "'Times New
    // Roman', serif" becomes "Times New Roman, serif". The caller must rule out a null value.
    if (*c != ';' && *c != '{' && *c != '}' && *c != '"' && *c != '\'' && *c != '\\' && *c != ':') families += *c;
  }
  return families;
}

// The nearest ancestor named `tag` that is inside the same table, row or
// list as `element` (a cell's row, a row's table); null past `stop` tags.
const litehtml::element* Ancestor(const litehtml::element& element, const char* tag, const char* stop = "table") {
  for (auto p = element.parent(); p; p = p->parent()) {
    // The wanted tag is tested before the stop tag, so a search for "table" finds one even with
    // the default stop. An empty stop names no tag and lets the search run up to the root. The
    // pointer returned is borrowed from the tree and must not be kept beyond it.
    if (Is(p->get_tagName(), tag)) return p.get();
    if (Is(p->get_tagName(), stop)) return nullptr;
  }
  return nullptr;
}

// Gathers declarations in the order they are added. Order matters where two set the same property,
// since the later one wins in CSS.
class Declarations {
 public:
  // The value is written as it is, so callers must pass cleaned text. Literals are wrapped in
  // std::string at the calls because a bare one would convert equally well to either overload and
  // be ambiguous.
  void Add(const char* name, const std::string& value) { text_.append(name).append(": ").append(value).append("; "); }
  // Lets a parser's result be passed straight in: no value, no declaration.
  void Add(const char* name, const std::optional<std::string>& value) {
    if (value) Add(name, *value);
  }
  // Not const, so that the finished text can be moved out.
  std::string& text() { return text_; }

 private:
  std::string text_;
};

// Returns one of its own literals, not the attribute's text, so nothing a page wrote passes
// through. "middle" counts as "center"; null or an unknown word gives null.
const char* TextAlign(const char* align) {
  for (const char* a : {"left", "right", "center", "justify"}) {
    if (IsCaseless(align, a)) return a;
  }
  if (IsCaseless(align, "middle")) return "center";
  return nullptr;
}

// Works as TextAlign does, for the vertical keywords; Image uses it for an img's align as well.
const char* VerticalAlign(const char* valign) {
  for (const char* a : {"top", "middle", "bottom", "baseline"}) {
    if (IsCaseless(valign, a)) return a;
  }
  return nullptr;
}

// Any value but left and right, null included, adds nothing, so callers can pass align on
// unchecked.
void Float(Declarations& d, const char* align) {
  if (IsCaseless(align, "left")) d.Add("float", std::string("left"));
  if (IsCaseless(align, "right")) d.Add("float", std::string("right"));
}

void Sizes(Declarations& d, const litehtml::element& e) {
  d.Add("width", Dimension(e.get_attr("width"), false));
  d.Add("height", Dimension(e.get_attr("height"), false));
}

void Table(Declarations& d, const litehtml::element& e) {
  Sizes(d, e);
  d.Add("background-color", Color(e.get_attr("bgcolor")));
  const char* align = e.get_attr("align");
  // A table's align places the table itself: automatic side margins centre it, and left or right
  // make it float.
  if (IsCaseless(align, "center")) {
    d.Add("margin-left", std::string("auto"));
    d.Add("margin-right", std::string("auto"));
  }
  Float(d, align);
  if (const char* spacing = e.get_attr("cellspacing")) d.Add("border-spacing", Dimension(spacing));
  if (const char* border = e.get_attr("border")) {
    // A border attribute without a number counts as 1, while "0" adds no border: border="3" gives
    // "3px outset gray".
    int width = Integer(border, 1);
    if (width > 0) d.Add("border", std::to_string(width) + "px outset gray");
  }
}

void Cell(Declarations& d, const litehtml::element& e) {
  Sizes(d, e);
  // Null when a table comes before any row on the way up, so a cell does not take values from the
  // row of an outer table.
  const litehtml::element* row = Ancestor(e, "tr");
  const litehtml::element* table = Ancestor(e, "table", "");
  auto fromRow = [&](const char* name) {
    const char* value = e.get_attr(name);
    // The row is asked only when the cell lacks the attribute. A cell with an unknown align adds
    // no text-align and still hides the row's value.
    if (!value && row) value = row->get_attr(name);
    return value;
  };
  const char* align = TextAlign(fromRow("align"));
  if (align) d.Add("text-align", std::string(align));
  if (const char* valign = VerticalAlign(fromRow("valign"))) d.Add("vertical-align", std::string(valign));
  if (e.get_attr("nowrap")) d.Add("white-space", std::string("nowrap"));
  d.Add("background-color", Color(e.get_attr("bgcolor")));
  // What follows comes from the table's attributes, so a cell outside any table ends here.
  if (!table) return;
  if (const char* padding = table->get_attr("cellpadding")) d.Add("padding", Dimension(padding));
  // The table's border only switches the cells' borders on; their width stays at 1px. With
  // border="5" the table gets 5px and its cells 1px.
  if (const char* border = table->get_attr("border"); border && Integer(border, 1) > 0) {
    d.Add("border", std::string("1px inset gray"));
  }
}

void Font(Declarations& d, const litehtml::element& e) {
  d.Add("color", Color(e.get_attr("color")));
  // The keyword is an absolute size, so "+1" counts from the default 3 and not from the size of
  // the surrounding text.
  if (const char* size = LegacyFontSize(e.get_attr("size"))) d.Add("font-size", std::string(size));
  if (const char* face = e.get_attr("face")) d.Add("font-family", Families(face));
}

void Rule(Declarations& d, const litehtml::element& e) {
  d.Add("width", Dimension(e.get_attr("width"), false));
  const char* align = e.get_attr("align");
  // The master sheet gives hr automatic side margins. Setting one side to zero leaves the other to
  // take up the free space, which pushes the rule to that side.
  if (IsCaseless(align, "left")) d.Add("margin-left", std::string("0"));
  if (IsCaseless(align, "right")) d.Add("margin-right", std::string("0"));
  const bool noshade = e.get_attr("noshade") != nullptr;
  if (noshade) {
    d.Add("border-style", std::string("solid"));
    d.Add("background-color", std::string("gray"));
  }
  if (const char* size = e.get_attr("size")) {
    // The fallback of -1 passes neither test below, so a size without digits changes nothing.
    int pixels = Integer(size, -1);
    // The size includes the 1px borders at top and bottom: size="10" gives a height of 8px, and
    // "2" gives 0px, leaving just the borders.
    if (pixels > 1) d.Add("height", std::to_string(pixels - 2) + "px");
    // Without its bottom border the rule is down to the 1px line at the top.
    if (pixels == 0 || pixels == 1) d.Add("border-bottom-width", std::string("0"));
  }
}

void Image(Declarations& d, const litehtml::element& e) {
  Sizes(d, e);
  const char* align = e.get_attr("align");
  Float(d, align);
  if (IsCaseless(align, "top") || IsCaseless(align, "bottom") || IsCaseless(align, "middle")) {
    // The three words tested above are all known to VerticalAlign, so it cannot return null here.
    // A word added to the test must be added there too, as a std::string cannot be made from null.
    d.Add("vertical-align", std::string(VerticalAlign(align)));
  }
  if (IsCaseless(align, "absmiddle") || IsCaseless(align, "center")) d.Add("vertical-align", std::string("middle"));
  if (const char* border = e.get_attr("border")) {
    d.Add("border-width", Dimension(border));
    // Borders have no style by default in CSS, so a width alone would draw nothing.
    d.Add("border-style", std::string("solid"));
  }
  // One attribute sets both sides; zero is a valid value here and is written out.
  if (auto h = Dimension(e.get_attr("hspace"))) {
    d.Add("margin-left", *h);
    d.Add("margin-right", *h);
  }
  if (auto v = Dimension(e.get_attr("vspace"))) {
    d.Add("margin-top", *v);
    d.Add("margin-bottom", *v);
  }
}

// A frame's size and float, and its border gone with frameborder 0 or "no".
void FrameBox(Declarations& d, const litehtml::element& e) {
  Sizes(d, e);
  Float(d, e.get_attr("align"));
  const char* border = e.get_attr("frameborder");
  // Takes away the inset border the master sheet gives an iframe; any other value leaves it in
  // place.
  if (border && (std::strcmp(border, "0") == 0 || IsCaseless(border, "no"))) d.Add("border-style", std::string("none"));
}

// Lists' type attribute: ol's are case-sensitive letters, ul's names.
void ListType(Declarations& d, const char* type) {
  if (!type) return;
  static const struct {
    const char* type;
    const char* style;
  } kTypes[] = {{"1", "decimal"},    {"a", "lower-alpha"}, {"A", "upper-alpha"}, {"i", "lower-roman"},
                {"I", "upper-roman"}, {"disc", "disc"},     {"circle", "circle"}, {"square", "square"}};
  for (const auto& t : kTypes) {
    // One-character types must match exactly, since "a" and "A" mean different styles; the longer
    // names match in any case, so "DISC" is disc.
    if (std::strlen(t.type) == 1 ? Is(type, t.type) : IsCaseless(type, t.type)) d.Add("list-style-type", std::string(t.style));
  }
}

}  // namespace

// Accepts exactly three decimals followed by "em": "1.000em" passes, "1em" and ".5em" do not. The
// tests run left to right and stop at the terminator, so a short value is not read past its end.
// Changing how the master sheet spells these margins changes the answer.
bool IsQuirkyMargin(const char* value) {
  if (!value) return false;
  const char* point = std::strchr(value, '.');
  return point && std::isdigit(static_cast<unsigned char>(point[1])) &&
         std::isdigit(static_cast<unsigned char>(point[2])) && std::isdigit(static_cast<unsigned char>(point[3])) &&
         std::strcmp(point + 4, "em") == 0;
}

bool CentresDescendants(const litehtml::element& e) {
  const char* tag = e.get_tagName();
  if (Is(tag, "center")) return true;
  // Paragraphs and headings are not listed, as their align moves text alone; nor is table, whose
  // align places the table itself.
  for (const char* aligned : {"div", "caption", "thead", "tbody", "tfoot", "tr", "td", "th"}) {
    if (Is(tag, aligned)) return IsCaseless(e.get_attr("align"), "center") || IsCaseless(e.get_attr("align"), "middle");
  }
  return false;
}

const char* LegacyFontSize(const char* size) {
  if (!size) return nullptr;
  while (*size == ' ') ++size;
  const char sign = *size;
  if (sign == '+' || sign == '-') ++size;
  // Reached after spaces and one sign are skipped, so "+" alone or a word gives null.
  if (!std::isdigit(static_cast<unsigned char>(*size))) return nullptr;
  long n = std::strtol(size, nullptr, 10);
  // Capped before the sum below, which could otherwise overflow a long.
  if (n > 7) n = 7;
  // A signed size is relative to 3: "+1" gives 4, "large", and "-2" gives 1, "x-small"; unsigned
  // "3" is "medium".
  long value = sign == '+' ? 3 + n : sign == '-' ? 3 - n : n;
  static const char* const kKeywords[] = {"x-small", "small", "medium", "large", "x-large", "xx-large", "xxx-large"};
  // Keeps the index below inside the table: "0" and "-5" end at 1, "+7" at 7.
  value = value < 1 ? 1 : value > 7 ? 7 : value;
  return kKeywords[value - 1];
}

std::string HtmlDimension(const char* value) { return Dimension(value, false).value_or(std::string()); }

std::string WithoutCommentMarkers(std::string css) {
  for (const char* marker : {"<!--", "-->"}) {
    for (size_t at = css.find(marker); at != std::string::npos; at = css.find(marker, at)) {
      // Each marker is overwritten with as many spaces, so the text keeps its length and character
      // positions. The rules between the markers stay, and since a blanked marker cannot match
      // again, the search can resume from the same place.
      css.replace(at, std::strlen(marker), std::strlen(marker), ' ');
    }
  }
  return css;
}

// The family is left out on purpose, as it is still inherited. There is no semicolon at the end,
// so text appended to this needs one first.
const char* const kQuirksTableStyle =
    "font-size: medium; font-weight: normal; font-style: normal; font-variant: normal; line-height: normal; "
    "white-space: normal";

// The presence of hidden is what counts: an empty value or "false" hides too. The type matters for
// input alone, in any case.
bool HiddenByAttributes(const char* tag, const char* hidden, const char* type) {
  return hidden || (Is(tag, "input") && IsCaseless(type, "hidden"));
}

std::string PresentationalStyle(const litehtml::element& e) {
  Declarations d;
  const char* tag = e.get_tagName();
  // Hiding does not end the work: the element's other attributes are still turned into
  // declarations below.
  if (HiddenByAttributes(tag, e.get_attr("hidden"), e.get_attr("type"))) {
    d.Add("display", std::string("none"));
  }
  if (Is(tag, "table")) {
    Table(d, e);
  } else if (Is(tag, "td") || Is(tag, "th")) {
    Cell(d, e);
  } else if (Is(tag, "tr")) {
    d.Add("background-color", Color(e.get_attr("bgcolor")));
    d.Add("height", Dimension(e.get_attr("height"), false));
  } else if (Is(tag, "body")) {
    d.Add("background-color", Color(e.get_attr("bgcolor")));
    d.Add("color", Color(e.get_attr("text")));
  } else if (Is(tag, "a")) {
    // Links take the body's colour for them; unvisited, since pages keep no history.
    const litehtml::element* body = Ancestor(e, "body", "");
    // An anchor without href is no link and keeps its colour; a body without a usable link
    // attribute adds nothing.
    if (e.get_attr("href") && body) d.Add("color", Color(body->get_attr("link")));
  } else if (Is(tag, "font")) {
    Font(d, e);
  } else if (Is(tag, "hr")) {
    Rule(d, e);
  } else if (Is(tag, "img")) {
    Image(d, e);
  } else if (Is(tag, "iframe")) {
    FrameBox(d, e);
  } else if (Is(tag, "svg")) {
    Sizes(d, e);
  } else if (Is(tag, "ol") || Is(tag, "ul") || Is(tag, "li")) {
    // An li may carry its own type, which then applies to that item instead of the list's.
    ListType(d, e.get_attr("type"));
  } else if (Is(tag, "p") || Is(tag, "div") || Is(tag, "caption") ||
             (tag && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6' && !tag[2])) {
    // The test above takes in h1 to h6 but not hr or longer names, because the second character
    // must be a digit and the third the terminator.
    if (const char* align = TextAlign(e.get_attr("align"))) d.Add("text-align", std::string(align));
  }
  // text() returns a reference, so without the move the string would be copied; d is about to go
  // out of scope. Empty when no attribute applied.
  return std::move(d.text());
}

}  // namespace platform::browser
