// CSS text read once, one way, by every reader of the engine: sheets whose
// commented-out imports and pictures are neither fetched nor counted
// against the page's bounds, and url()s holding ";" and quotes through the
// host's and the scripts' style objects (the expected texts checked once
// against a browser).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/browser/Text.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/script/Script.h"
#include "platform/clock/Clock.h"

using namespace platform;
using namespace platform::browser;

// fontconfig leaves a few blocks unreachable while it reads the system's
// configuration, once per process; cairo's observer surfaces, through which
// the SVG pictures here are drawn, keep their callbacks' records.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:cairo_surface_observer_add_\n";
}

namespace {

// 16 x 8, all red.
constexpr const char* kRedPicture =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"8\">"
    "<rect width=\"16\" height=\"8\" fill=\"#ff0000\"/></svg>";

std::string Repeated(const std::string& before, size_t count, const std::string& after) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += before + std::to_string(i) + after;
  return out;
}

class CssReader : public Engine {};

TEST_F(CssReader, CommentedOutImportsAreNeitherFetchedNorCounted) {
  // More commented-out imports than a page may have sheets, then the one
  // that stands; and one in a string.
  static_assert(kMaxPageStyleSheets < 70);
  WritePage("green.css", "#one { background-color: #00ff00 }");
  WritePage("red.css", "#one { background-color: #ff0000 }");
  WritePage("a.css", "/* " + Repeated("@import 'missing", 70, ".css';\n") + " */\n@import 'green.css';\n" +
                         "#two:before { content: \"@import 'red.css';\" }\n");
  auto page = LoadPage("<html><head><link rel=stylesheet href=a.css></head><body style=\"margin:0\">"
                       "<div id=one style=\"height:10px\"></div></body></html>");
  EXPECT_EQ(ColorsAt(*page, {{5, 5}})[0], RGB(0, 255, 0));
}

TEST_F(CssReader, AStyleElementsImportIsFetchedWithThePage) {
  // Asked for with the page's own sheets, so that it is there when the page
  // is first drawn. Checked against chromium.
  WritePage("green.css", "#one { background-color: #00ff00 }");
  auto page = LoadPage("<html><head><style>@import 'green.css';</style></head><body style=\"margin:0\">"
                       "<div id=one style=\"height:10px\"></div></body></html>");
  EXPECT_EQ(ColorsAt(*page, {{5, 5}})[0], RGB(0, 255, 0));
}

TEST_F(CssReader, CommentedOutPicturesAreNeitherFetchedNorCounted) {
  // More commented-out generated pictures than a page may have pictures,
  // then the one that stands; a commented-out background in the sheet and
  // in a style attribute.
  static_assert(kMaxPageImages < 1100);
  WritePage("pic.svg", kRedPicture);
  const std::string rules = "body { margin: 0; line-height: 0; font-size: 0 }\n/* " +
                            Repeated(".n:before { content: url(missing", 1100, ".svg) }\n") +
                            "*/ .icon:before { content: url(pic.svg) }\n/* .b { background: url(pic.svg) } */\n";
  WritePage("generated.css", rules);
  const std::string heads[] = {"<link rel=stylesheet href=generated.css>", "<style>" + rules + "</style>"};
  for (const std::string& head : heads) {
    SCOPED_TRACE(head.substr(0, 40));
    auto page = LoadPage("<html><head>" + head + "</head><body><div class=icon></div>"
                         "<div class=b style=\"height:10px; /* background: url(pic.svg); */ width:20px\"></div>"
                         "</body></html>");
    std::vector<COLORREF> colors = ColorsAt(*page, {{3, 3}, {3, 12}});
    EXPECT_EQ(colors[0], RGB(255, 0, 0));
    EXPECT_EQ(colors[1], RGB(255, 255, 255));
  }
}

// The host's style object of the element with `id`: getAttribute's text.
std::string HostStyle(IHTMLStyle* style, const char* name) {
  BSTR n = MakeBstr(name);
  VARIANT value;
  VariantInit(&value);
  style->getAttribute(n, 0, &value);
  SysFreeString(n);
  std::string text = value.vt == VT_BSTR ? FromBstr(value.bstrVal) : "(not a text)";
  VariantClear(&value);
  return text;
}

TEST_F(CssReader, TheHostsStyleObjectKeepsAUrlHoldingASemicolonAndQuotes) {
  IDispatch* dispatch = NewHtmlDocument(
      engine_, LoadPage("<body><div id=d style=\"background: url('a;b.png') no-repeat; color: red\"></div></body>"));
  IHTMLDocument2* document = nullptr;
  dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
  dispatch->Release();
  IHTMLElementCollection* all = nullptr;
  document->get_all(&all);
  VARIANT id, none;
  VariantInit(&none);
  id.vt = VT_BSTR;
  id.bstrVal = MakeBstr("d");
  IUnknown* item = nullptr;
  all->item(id, none, &item);
  VariantClear(&id);
  IHTMLElement* element = nullptr;
  item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
  IHTMLStyle* style = nullptr;
  element->get_style(&style);
  ASSERT_NE(style, nullptr);

  EXPECT_EQ(HostStyle(style, "background"), "url(\"a;b.png\") no-repeat");
  BSTR color = MakeBstr("color");
  VARIANT blue;
  blue.vt = VT_BSTR;
  blue.bstrVal = MakeBstr("blue");
  EXPECT_EQ(style->setAttribute(color, blue, 0), S_OK);
  VariantClear(&blue);
  SysFreeString(color);
  EXPECT_EQ(HostStyle(style, "background"), "url(\"a;b.png\") no-repeat");
  EXPECT_EQ(HostStyle(style, "color"), "blue");
  BSTR attribute = MakeBstr("style");
  VARIANT text;
  VariantInit(&text);
  element->getAttribute(attribute, 0, &text);
  EXPECT_EQ(FromBstr(text.bstrVal), "background: url(\"a;b.png\") no-repeat; color: blue;");
  VariantClear(&text);
  SysFreeString(attribute);

  style->Release();
  element->Release();
  item->Release();
  all->Release();
  document->Release();
}

TEST_F(CssReader, EveryPrefixOfASheetIsReadCleanlyByEachReader) {
  // Cut anywhere, within a string, an escape, a comment or a url(): the
  // style objects, the sheet's rules and the layout each read what is
  // there, and the whole text still reads as a whole. Its one script run
  // lays out hundreds of times: on the manual clock, so that a slow
  // machine's clock does not cut it.
  platform::SetManualClock(0);
  const std::string sheet =
      "@import url( \"a\\\"b.css\" ) ; /* c */ p[title~='x;y'], q { background: url(a\\;b.png) no-repeat;"
      " content: \"\\41 b\\\n c\"; width: calc(100% - 10px) !important; --v: { a } }"
      " @media (min-width: 1px) and (prefers-color-scheme: dark) { q { color: var(--x, red) } }"
      " u { x: url(bad url); y: 'open";
  auto page = LoadPage("<html><head><style id=s></style><script type=text/x-css id=t>" + sheet +
                       "</script></head><body><p id=p title=x>p</p></body></html>");
  ScriptValue value;
  page->script().Run(
      "var text = document.getElementById('t').textContent, s = document.getElementById('s'),"
      " p = document.getElementById('p'), answers = 0;"
      "for (var i = 0; i <= text.length; ++i) {"
      "  var prefix = text.slice(0, i);"
      "  p.setAttribute('style', prefix); p.style.color = 'red';"
      "  s.textContent = prefix;"
      "  answers += typeof (p.style.cssText + s.sheet.cssRules.length + p.offsetHeight) === 'string' ? 1 : 0;"
      "}"
      "answers === text.length + 1 ? s.sheet.cssRules.length + '|' + s.sheet.cssRules[0].href : 'failed'",
      &value);
  ASSERT_TRUE(listener_.errors.empty()) << listener_.errors.front();
  EXPECT_EQ(value.text, "4|a\"b.css");  // as a browser reads the whole
}

TEST_F(CssReader, SheetRulesHoldUnderTheMediaTheViewAnswers) {
  // The view is 283 x 200 (300 less its scroll bar): landscape, a screen,
  // 17.7 em wide. Each case's <i> is 1 px high unless a rule that holds
  // says otherwise; a.css makes it 7 px. Checked against chromium in a
  // frame of that size.
  WritePage("a.css", "i {height: 7px}");
  WritePage("narrow.css", "@import 'a.css' (max-width: 50px);");
  WritePage("wide.css", "@import url(a.css) screen and (min-width: 100px);");
  const struct {
    const char* name;
    const char* head;
    int height;
  } cases[] = {
      {"an outer group that fails", "<style>@media (max-width: 50px) { @media (min-width: 100px) { i {height: 5px} } }</style>", 1},
      {"both groups hold", "<style>@media (min-width: 100px) { @media screen { i {height: 5px} } }</style>", 5},
      {"an import whose media fail", "<link rel=stylesheet href=narrow.css>", 1},
      {"an import whose media hold", "<link rel=stylesheet href=wide.css>", 7},
      {"a link whose media fail", "<link rel=stylesheet href=a.css media=\"(max-width: 50px)\">", 1},
      {"print", "<style>@media print { i {height: 5px} }</style>", 1},
      {"not print", "<style>@media not print { i {height: 6px} }</style>", 6},
      {"landscape", "<style>@media screen and (orientation: landscape) { i {height: 8px} }</style>", 8},
      {"portrait", "<style>@media (orientation: portrait) { i {height: 8px} }</style>", 1},
      {"the view's aspect ratio", "<style>@media (min-aspect-ratio: 4/3) { i {height: 9px} }</style>", 9},
      {"ems of the initial font", "<style>@media (min-width: 17em) { i {height: 5px} }</style>", 5},
      {"ems past the view", "<style>@media (min-width: 18em) { i {height: 5px} }</style>", 1},
      {"one of a list", "<style>@media print, (max-height: 200px) { i {height: 4px} }</style>", 4},
      {"a query it cannot read", "<style>@media screen and { i {height: 4px} }</style>", 1},
      {"braces in strings", "<style>b::before {content: \"}\"} i[title=\"{\"] {height: 3px}</style>", 3},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(std::string("<html><head><style>body {margin: 0} i {display: block; height: 1px}</style>") +
                         c.head + "</head><body><i title=\"{\"></i></body></html>");
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.name;
  }
}

// A page's function f over a markup, and the text it returns (checked once
// against a browser).
struct StyleCase {
  const char* name;
  const char* markup;
  const char* body;
  const char* expected;
};

const StyleCase kStyleCases[] = {
    {"UrlHoldingASemicolon", "<div id=d style=\"background: url('a;b.png') no-repeat; color: red\"></div>",
     "var d = document.getElementById('d'); return [d.style.background, d.style.cssText].join('|');",
     "url(\"a;b.png\") no-repeat|background: url(\"a;b.png\") no-repeat; color: red;"},
    {"SettingTheColourKeepsTheBackground",
     "<div id=d style=\"background: url('a;b.png') no-repeat; color: red\"></div>",
     "var d = document.getElementById('d'); d.style.color = 'blue';"
     "return d.getAttribute('style') + '|' + d.style.background;",
     "background: url(\"a;b.png\") no-repeat; color: blue;|url(\"a;b.png\") no-repeat"},
    {"CssTextThenAColour", "",
     "var f = document.createElement('div'); f.style.cssText = \"background: url('a;b.png') no-repeat; color: red\";"
     "f.style.color = 'blue'; return f.style.cssText;",
     "background: url(\"a;b.png\") no-repeat; color: blue;"},
    {"CommentsEscapesAndImportance", "",
     "var e = document.createElement('div');"
     "e.setAttribute('style', 'color: red /* x; */; /* y */ width: 1px !important; background: url(a\\\\;b.png)');"
     "return [e.style.color, e.style.width, e.style.background, e.style.getPropertyValue('width')].join('|');",
     "red|1px|url(\"a;b.png\")|1px"},
    {"EmptyDeclarationsAreSkippedAlone", "<div id=d style=\"margin-left:11%;;color: red; ; width: 1px\"></div>",
     "var d = document.getElementById('d'); return [d.style.marginLeft, d.style.color, d.style.width,"
     "d.style.cssText, getComputedStyle(d).width, getComputedStyle(d).color].join('|');",
     "11%|red|1px|margin-left: 11%; color: red; width: 1px;|1px|rgb(255, 0, 0)"},
    {"SheetRulesWithoutTheirComments",
     "<style>/* a { color: red } @import 'x.css'; */ p { color: red; /* ; */ background: url('x;y.png') }"
     " /* q { color: blue } */</style>",
     "var r = document.querySelector('style').sheet.cssRules; return r.length + '|' + r[0].cssText;",
     "1|p { color: red; background: url(\"x;y.png\"); }"},
    {"SheetImportsGroupsAndFontsWithCommentsAndStrings",
     "<style>@import url( \"a b.css\" ) /* c */; @MEDIA /* x */ screen { p { color: red } }"
     " @font-face { font-family: \"x;y\" }</style>",
     "var r = document.querySelector('style').sheet.cssRules;"
     "return [r.length, r[0].href, r[0].cssText, r[1].cssText, r[2].cssText].join('|');",
     "3|a b.css|@import url(\"a b.css\");|@media screen {\n  p { color: red; }\n}|"
     "@font-face { font-family: \"x;y\"; }"},
};

class StyleObjects : public CssReader, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleObjects, ReadCssAsTheEngineDoes) {
  const StyleCase& c = GetParam();
  auto page = LoadPage(std::string("<!DOCTYPE html><html><head></head><body>") + c.markup +
                       "<script>function f() {" + c.body + "}</script></body></html>");
  ScriptValue value;
  if (listener_.errors.empty()) page->script().Call("f", {}, &value);
  ASSERT_TRUE(listener_.errors.empty()) << listener_.errors.front();
  EXPECT_EQ(value.text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StyleObjects, ::testing::ValuesIn(kStyleCases),
                         [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

}  // namespace
