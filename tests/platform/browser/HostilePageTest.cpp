// Pages that would hurt the host: titles padded with whitespace, remote
// pages reaching for local files, elements nested a hundred thousand deep,
// tables nested deep or spanning without end, selectors that backtrack,
// tags with thousands of attributes, scripts that never end (also inside
// built-ins), recurse without end or allocate without end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "EngineFixture.h"
#include "LoopbackServer.h"
#include "platform/browser/layout/LayoutMarkup.h"
#include "platform/browser/script/Script.h"
#include "platform/clock/Clock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;
using namespace platform::browser;

namespace {

ScriptValue Evaluate(Page& page, const std::string& code) {
  ScriptValue value;
  page.script().Run(code, &value);
  return value;
}

std::string Repeat(const std::string& text, size_t count) {
  std::string out;
  out.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST_F(Engine, TitlesHaveTheirWhitespaceStrippedAndCollapsed) {
  const struct {
    const char* title;
    const char* expected;
  } cases[] = {
      {"\n a  b ", "a b"},
      {"one\ttwo\r\nthree\f four", "one two three four"},
      {"\t\r\n ", ""},
      {"&#32;x&#10;y&#9;", "x y"},
      {" a\u00a0 b", "a\u00a0 b"},  // a no-break space is no ASCII whitespace
  };
  for (const auto& c : cases) {
    listener_.titles.clear();
    auto page = LoadPage(std::string("<html><head><title>") + c.title + "</title></head><body></body></html>");
    EXPECT_EQ(page->dom().Title(), c.expected);
    EXPECT_EQ(Evaluate(*page, "document.title").text, c.expected);
    std::vector<std::string> told;
    if (*c.expected) told.push_back(c.expected);
    EXPECT_EQ(listener_.titles, told);
  }
}

TEST_F(RemotePage, LoadsNoLocalFileAsAScript) {
  std::string secret = WritePage("secret.js", "var leaked = 'secret';");
  Serve("remote.js", "var remote = 'remote';");
  std::string markup = "<script src=\"file://" + secret + "\"></script>" +
                       "<script src=\"FILE://" + secret + "\"></script>" +
                       "<script src=\"/redirect/file%3A%2F%2F" + secret + "\"></script>" +
                       "<script src=\"" + server_->Url("remote.js") + "\"></script>";
  engine_->Navigate(Serve("page.html", markup), false);
  auto page = engine_->current();
  EXPECT_EQ(Evaluate(*page, "typeof leaked").text, "undefined");
  EXPECT_EQ(Evaluate(*page, "remote").text, "remote");

  // A local page reaches local files and remote ones.
  page = LoadPage(markup);
  EXPECT_EQ(Evaluate(*page, "leaked").text, "secret");
  EXPECT_EQ(Evaluate(*page, "remote").text, "remote");
}

TEST_F(RemotePage, NavigatesToNoLocalFile) {
  std::string local = "file://" + WritePage("local.html", "<title>local</title>");
  std::string markup = "<a id=\"link\" href=\"" + local + "\">x</a>"
                       "<form id=\"form\" action=\"" + local + "\"><input name=\"q\" value=\"1\"></form>";
  std::string remote = Serve("page.html", markup);
  const char* scripts[] = {
      "document.getElementById('link').click()",
      "document.getElementById('form').submit()",
      "location.href = '$'",
      "location.assign('$')",
      "location.replace('$')",
      "window.location = '$'",
      "document.location = '$'",
  };
  for (const char* script : scripts) {
    std::string code = script;
    if (size_t at = code.find('$'); at != std::string::npos) code.replace(at, 1, local);
    engine_->Navigate(remote, false);
    listener_.navigations.clear();
    Evaluate(*engine_->current(), code);
    EXPECT_EQ(engine_->LocationUrl(), remote) << script;
    EXPECT_TRUE(listener_.navigations.empty()) << script;
  }

  // The host goes anywhere, and a local page goes to local files.
  engine_->Navigate(local, false);
  EXPECT_EQ(engine_->LocationUrl(), local);
  LoadPage(markup);
  Evaluate(*engine_->current(), "document.getElementById('link').click()");
  EXPECT_EQ(engine_->LocationUrl(), local);
}

// Relative URLs of pages and their scripts: against the URL a redirect ended
// at, against the first <base href>, and without the blanks around them.
TEST_F(RemotePage, RelativeUrlsResolveAgainstTheRedirectsEnd) {
  std::filesystem::create_directories(*served_ / "sub");
  Serve("rel.js", "var from = 'top';");
  Serve("sub/rel.js", "var from = 'sub';");
  Serve("sub/page.html", "<script src=\"rel.js\"></script>");
  engine_->Navigate(server_->Url("redirect/%2Fsub%2Fpage.html"), false);
  auto page = engine_->current();
  EXPECT_EQ(Evaluate(*page, "from").text, "sub");
  EXPECT_EQ(Evaluate(*page, "location.href").text, server_->Url("sub/page.html"));
  EXPECT_EQ(listener_.completed, std::vector<std::string>{server_->Url("sub/page.html")});
  Evaluate(*page, "location = 'next.html'");
  EXPECT_EQ(engine_->LocationUrl(), server_->Url("sub/next.html"));
}

TEST_F(RemotePage, TheFirstBaseWithAnHrefIsTheBaseOfThePageAndItsScripts) {
  std::filesystem::create_directories(*served_ / "sub");
  Serve("rel.js", "var from = 'top';");
  Serve("sub/rel.js", "var from = 'sub';");
  WritePage("rel.js", "var leaked = 'secret';");
  const struct {
    const char* name;
    std::string bases;
    const char* from;      // what rel.js set; null: nothing loaded
    std::string location;  // where location = 'next.html' goes
  } cases[] = {
      {"relative", "<base target=\"x\"><base href=\"sub/\"><base href=\"/\">", "sub", server_->Url("sub/next.html")},
      {"absolute", "<base href=\"" + server_->Url("sub/x.html") + "\">", "sub", server_->Url("sub/next.html")},
      {"empty is the page", "<base href=\"\">", "top", server_->Url("next.html")},
      // A remote page's base names a local folder: nothing local loads.
      {"local folder", "<base href=\"file://" + folder_.string() + "/\">", nullptr, server_->Url("page.html")},
  };
  for (const auto& c : cases) {
    engine_->Navigate(Serve("page.html", "<head>" + c.bases + "<script src=\"rel.js\"></script></head>"), false);
    auto page = engine_->current();
    EXPECT_EQ(Evaluate(*page, "typeof leaked").text, "undefined") << c.name;
    EXPECT_EQ(Evaluate(*page, "typeof from == 'string' ? from : ''").text, c.from ? c.from : "") << c.name;
    Evaluate(*page, "location = 'next.html'");
    EXPECT_EQ(engine_->LocationUrl(), c.location) << c.name;
  }
  // An href a script gives a base counts from then on.
  engine_->Navigate(Serve("page.html", "<base id=\"b\">"), false);
  Evaluate(*engine_->current(), "document.getElementById('b').setAttribute('href', 'sub/'); location = 'next.html'");
  EXPECT_EQ(engine_->LocationUrl(), server_->Url("sub/next.html"));
}

TEST_F(RemotePage, BlanksAroundUrlsAndLineBreaksInsideDoNotCount) {
  Serve("rel.js", "var from = 'rel';");
  const struct {
    const char* src;
    const char* location;  // in script string syntax
  } cases[] = {
      {"  rel.js\n", " next.html"},
      {"\t\frel.js\r\n ", "\\x01\\nnext.html\\r\\n\\x1f"},  // the parser keeps no other controls
      {"r\tel\n.js", "ne\\txt.h\\ntml"},
  };
  for (const auto& c : cases) {
    engine_->Navigate(Serve("page.html", std::string("<script src=\"") + c.src + "\"></script>"), false);
    auto page = engine_->current();
    EXPECT_EQ(Evaluate(*page, "typeof from == 'string' ? from : ''").text, "rel") << c.location;
    Evaluate(*page, std::string("location = '") + c.location + "'");
    EXPECT_EQ(engine_->LocationUrl(), server_->Url("next.html")) << c.location;
  }
}

// Pages that navigate from every load: within ten seconds the engine takes
// 200 of a page's navigations and drops the rest; the host's own always go.
TEST_F(Engine, APageNavigatingFromEveryLoadIsThrottled) {
  const char* pages[] = {
      "<script>location.href = location.href;</script>",
      "<form id=\"f\" action=\"self.html\"></form><script>document.getElementById('f').submit();</script>",
  };
  SetManualClock(0);
  for (const char* markup : pages) {
    AdvanceClock(kPageNavigationWindowMs);  // past the navigations of the page before
    std::string self = WritePage("self.html", markup);
    listener_.completed.clear();
    listener_.navigations.clear();
    engine_->Navigate(self, false);
    EXPECT_EQ(listener_.completed.size(), 1 + kMaxPageNavigations) << markup;
    EXPECT_EQ(listener_.navigations.size(), 1 + kMaxPageNavigations) << markup;
    for (uint32_t advance : {kPageNavigationWindowMs - 1, 1u}) {
      AdvanceClock(advance);
      listener_.completed.clear();
      engine_->Navigate(self, false);
      // Short of the window the page's 200 still count; past it, 200 more go.
      size_t expected = advance == 1 ? 1 + kMaxPageNavigations : 1;
      EXPECT_EQ(listener_.completed.size(), expected) << markup << " " << advance;
    }
  }
  ResetClock();
}

// Draws the page's view into a memory surface; whether it drew.
bool DrawsInto(Page& page) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = MakeSurface(dc, 300, 200);
  bool drawn = page.Draw(dc, RECT{0, 0, 300, 200});
  DeleteDC(dc);
  DeleteObject(bitmap);
  return drawn;
}

// Elements between the node and the document.
size_t DepthOf(const Node* node) {
  size_t depth = 0;
  for (const Node* n = node->parent; n && n->IsElement(); n = n->parent) ++depth;
  return depth;
}

TEST_F(Engine, NestingAHundredThousandDeepLoadsLaysOutAndDraws) {
  constexpr size_t kLevels = 100000;
  // On the manual clock: a loaded machine must not run the query past its budget.
  SetManualClock(0);
  // A tag the parser does not know keeps its name from the markup.
  auto page = LoadPage("<html><body>" + Repeat("<div>", kLevels) + "<x-deep>deep</x-deep>" + Repeat("</div>", kLevels) +
                       "<p>after</p></body></html>");
  Dom& dom = page->dom();
  size_t divs = 0, deepest = 0;
  const Node* paragraph = nullptr;
  for (const Node* n : dom.Elements()) {
    divs += n->tag == "div";
    deepest = std::max(deepest, DepthOf(n));
    if (n->tag == "p") paragraph = n;
  }
  // Every element is kept; those past the limit are children of the element there.
  EXPECT_EQ(divs, kLevels);
  EXPECT_EQ(deepest, kMaxTreeDepth);
  ASSERT_NE(paragraph, nullptr);
  EXPECT_EQ(paragraph->parent, dom.Body());
  EXPECT_EQ(InnerText(dom.Body()), "deepafter");
  EXPECT_EQ(Evaluate(*page, "document.getElementsByTagName('div').length").number, kLevels);
  EXPECT_GT(page->ScrollHeight(), 0);
  EXPECT_TRUE(DrawsInto(*page));
}

TEST(LaidOutPage, TheLayoutIsGivenTheFirstElementsAndWords) {
  // html, head, body and p come first.
  const struct {
    const char* name;
    size_t words;
    size_t elements;
    size_t wordsLaidOut;
    size_t elementsLaidOut;
  } cases[] = {
      {"all", 1000, 1000, 1000, 1000},
      {"elements past their limit", 10, 100000, 10, kMaxLaidOutElements - 4},
      {"elements past the limit with words", 140000, 20000, 140000, kMaxLaidOutItems - 140000 - 4},
      {"words past the limit", 250000, 10, kMaxLaidOutItems - 4, 0},
  };
  for (const auto& c : cases) {
    auto dom = Dom::Parse("<p>" + Repeat("w ", c.words) + "</p>" + Repeat("<b></b>", c.elements));
    std::string laidOut = LayoutMarkup(dom->root());
    EXPECT_EQ(static_cast<size_t>(std::count(laidOut.begin(), laidOut.end(), 'w')), c.wordsLaidOut) << c.name;
    size_t bold = 0;
    for (size_t at = laidOut.find("<b>"); at != std::string::npos; at = laidOut.find("<b>", at + 1)) ++bold;
    EXPECT_EQ(bold, c.elementsLaidOut) << c.name;
    // The page keeps them all.
    EXPECT_EQ(dom->Elements().size(), c.elements + 4) << c.name;
  }
}

TEST(LaidOutPage, TheLayoutIsGivenTextsUpToItsBudget) {
  // The budget ends inside the two bytes of the é: it is left out whole,
  // and the texts after it get the one byte left.
  auto dom = Dom::Parse("<p>" + std::string(kMaxLaidOutTextBytes - 1, 'x') + "</p><p>\xC3\xA9qqq</p><!--zzz-->");
  std::string laidOut = LayoutMarkup(dom->root());
  auto count = [&](char c) { return static_cast<size_t>(std::count(laidOut.begin(), laidOut.end(), c)); };
  EXPECT_EQ(count('x'), kMaxLaidOutTextBytes - 1);
  EXPECT_EQ(count('\xC3'), 0u);
  EXPECT_EQ(count('q') + count('z'), 1u);
}

TEST_F(Engine, MarkupAScriptSetsIsNestedToThePagesLimit) {
  // Its parse takes a script's time, which is not what is tested here.
  SetScriptBudget(std::chrono::minutes(5));
  constexpr size_t kLevels = 100000;
  const std::string deep = "new Array(" + std::to_string(kLevels + 1) + ").join('<div>') + 'deep'";
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"innerHTML", "document.getElementById('p').innerHTML = " + deep},
      {"insertAdjacentHTML", "document.getElementById('p').insertAdjacentHTML('beforeend', " + deep + ")"},
      {"document.write", "document.write(" + deep + ")"},
  };
  for (const auto& c : cases) {
    auto page = LoadPage("<body><div><p id=\"p\">p</p><script>" + c.script + ";</script></div></body>");
    size_t divs = 0, deepest = 0;
    for (const Node* n : page->dom().Elements()) {
      divs += n->tag == "div";
      deepest = std::max(deepest, DepthOf(n));
    }
    // As in a page, whatever element the markup goes into: no element below
    // more than the limit's elements, the rest children of the deepest.
    EXPECT_EQ(divs, kLevels + 1) << c.name;
    EXPECT_EQ(deepest, kMaxTreeDepth) << c.name;
    EXPECT_NE(InnerText(page->dom().Body()).find("deep"), std::string::npos) << c.name;
  }
  SetScriptBudget(kDefaultScriptBudget);
}

TEST_F(Engine, TreesScriptsBuildDeepAreLaidOutToTheLimit) {
  SetScriptBudget(std::chrono::minutes(5));
  constexpr int kLevels = 20000;
  auto page = LoadPage("<html><body><script>var e = document.body;\n"
                       "for (var i = 0; i < " + std::to_string(kLevels) + "; ++i) {\n"
                       "  e.innerHTML = '<div>x</div>'; e = e.children[0]; }</script></body></html>");
  SetScriptBudget(kDefaultScriptBudget);
  EXPECT_TRUE(listener_.errors.empty());
  size_t deepest = 0;
  for (const Node* n : page->dom().Elements()) deepest = std::max(deepest, DepthOf(n));
  EXPECT_GT(deepest, static_cast<size_t>(kLevels));  // the script's tree as built
  EXPECT_GT(page->ScrollHeight(), 0);
  EXPECT_TRUE(DrawsInto(*page));
  EXPECT_EQ(InnerText(page->dom().Body()), "x");
}

TEST_F(Engine, TablesNestedPastTheBudgetAreLaidOutAsBlocks) {
  // Two cells side by side in a table, stacked once it is nested deeper
  // than the layout can afford for what it holds. Rows and cells without a
  // table count as one, as the layout makes one.
  const struct {
    const char* name;
    const char* open;
    const char* close;
    int levels;
    bool stacked;
  } cases[] = {
      {"tables 3 deep", "<table><tr><td>", "</td></tr></table>", 2, false},
      {"tables 8 deep", "<table><tr><td>", "</td></tr></table>", 7, false},
      {"loose cells 8 deep", "<div style=\"display: table-cell\">", "</div>", 7, false},
      {"tables 20 deep", "<table><tr><td>", "</td></tr></table>", 19, true},
      {"loose cells 20 deep", "<div style=\"display: table-cell\">", "</div>", 19, true},
  };
  for (const auto& c : cases) {
    auto page = LoadPage("<body style=\"margin: 0\">" + Repeat(c.open, c.levels) +
                         "<table><tr><td id=\"a\">a</td><td id=\"b\">b</td></tr></table>" + Repeat(c.close, c.levels));
    RECT a = BoxAt(*page, page->dom().ElementById("a"));
    RECT b = BoxAt(*page, page->dom().ElementById("b"));
    ASSERT_LT(a.left, a.right) << c.name;
    ASSERT_LT(b.left, b.right) << c.name;
    if (c.stacked) {
      EXPECT_GE(b.top, a.bottom) << c.name;
    } else {
      EXPECT_GE(b.left, a.right) << c.name;
      EXPECT_EQ(b.top, a.top) << c.name;
    }
  }
}

// Tables keep their cells' layouts, so pages of text in tables nested as
// documentation pages nest them keep their tables: here 7 deep, 2000 words
// at each level, which past the factor of floats' nesting would be stacked.
TEST_F(Engine, TablesOfTextNestedSevenDeepKeepTheirCellsSideBySide) {
  const std::string level = "<table><tr><td>" + Repeat("word ", 2000);
  auto page = LoadPage("<body style=\"margin: 0\">" + Repeat(level, 6) +
                       "<table><tr><td id=\"a\">a</td><td id=\"b\">b</td></tr></table>" +
                       Repeat("</td></tr></table>", 6));
  const LaidOutBox a = page->BoxOf(page->dom().ElementById("a"));
  const LaidOutBox b = page->BoxOf(page->dom().ElementById("b"));
  ASSERT_TRUE(a.shown && b.shown);
  EXPECT_GE(b.x, a.x + a.width);
  EXPECT_EQ(b.y, a.y);
}

TEST_F(Engine, TableSpansReachTheLayoutClamped) {
  const struct {
    const char* attribute;
    const char* value;
    const char* laidOut;
  } cases[] = {
      {"colspan", "2147483647", "1000"}, {"colspan", "1001", "1000"}, {"colspan", "1000", "1000"},
      {"colspan", "0", "1"},             {"colspan", "-3", "1"},      {"colspan", " +7x", "7"},
      {"colspan", "x", "1"},             {"rowspan", "99999999999", "65534"}, {"rowspan", "65535", "65534"},
      {"rowspan", "3", "3"},             {"rowspan", "x", "1"},       {"rowspan", "-1", "1"},
      {"rowspan", "0", "3"},  // the rows to the end of the group: this one and two after it
  };
  for (const auto& c : cases) {
    std::string cell = std::string("<td id=\"c\" ") + c.attribute + "=\"" + c.value + "\">c</td>";
    auto page = LoadPage("<table><tr><td>a</td></tr><tr>" + cell + "</tr><tr><td>d</td></tr><tr><td>e</td></tr>"
                         "<tbody><tr><td>f</td></tr></tbody></table>");
    Node* node = page->dom().ElementById("c");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(*node->Attribute(c.attribute), c.value);  // the page's scripts see the value as written
    std::string laidOut = LayoutMarkup(node);
    std::string expected = std::string(" ") + c.attribute + "=\"" + c.laidOut + "\"";
    ASSERT_NE(laidOut.find(expected), std::string::npos) << c.attribute << "=" << c.value << ": " << laidOut;
    EXPECT_GT(page->ScrollHeight(), 0);
    EXPECT_TRUE(DrawsInto(*page));
  }
}

TEST_F(Engine, DescendantSelectorsDoNotBacktrackThroughDeepTrees) {
  // Ten descendant steps over 200 nested divs: matching by trying every
  // chain of ancestors would not end. The rule hides a tall block, so
  // whether it matched shows in the page's height.
  const std::string tree = Repeat("<div>", 200) + "<div class=\"t\" style=\"height: 3000px\"></div>" +
                           Repeat("</div>", 200);
  const std::string steps = Repeat(" div", 10) + " .t { display: none }";
  auto unmatched = LoadPage("<style>p" + steps + "</style><body>" + tree + "</body>");
  EXPECT_GT(unmatched->ScrollHeight(), 3000);
  auto matched = LoadPage("<style>body" + steps + "</style><body>" + tree + "</body>");
  EXPECT_EQ(matched->ScrollHeight(), 200);
}

TEST_F(Engine, TagsKeepTheirFirstAttributes) {
  auto attributes = [](size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return out;
  };
  const std::string many = attributes(5000);
  auto page = LoadPage("<div id=\"x\"" + many + ">one</div><br" + many + "/><p" + many + ">two</p" + many +
                       "><span id=\"after\">three</span>");
  for (const char* tag : {"div", "br", "p"}) {
    Node* node = page->dom().FindElement([&](const Node* n) { return n->tag == tag; });
    ASSERT_NE(node, nullptr) << tag;
    EXPECT_EQ(node->attributes.size(), kMaxAttributes) << tag;
    EXPECT_EQ(node->attributes.back().first, "a" + std::to_string(kMaxAttributes - (tag == std::string("div") ? 2 : 1)))
        << tag;
  }
  EXPECT_EQ(InnerText(page->dom().Body()), "one\ntwothree");
  EXPECT_NE(page->dom().ElementById("after"), nullptr);

  // A script may set more; the layout is given the first ones.
  Evaluate(*page, "var e = document.getElementById('after');\n"
                  "for (var i = 0; i < 5000; ++i) e.setAttribute('b' + i, i);");
  Node* after = page->dom().ElementById("after");
  EXPECT_EQ(after->attributes.size(), 5001u);
  std::string laidOut = LayoutMarkup(after);
  EXPECT_NE(laidOut.find(" b" + std::to_string(kMaxAttributes - 2) + "="), std::string::npos);
  EXPECT_EQ(laidOut.find(" b" + std::to_string(kMaxAttributes - 1) + "="), std::string::npos);
  EXPECT_TRUE(DrawsInto(*page));
}

class PageScripts : public Engine {
 protected:
  void TearDown() override {
    ResetClock();
    SetScriptBudget(kDefaultScriptBudget);
    Engine::TearDown();
  }
};

struct EndlessCase {
  const char* name;
  const char* markup;
  std::function<void(Page&)> host;  // what the host does after the load
};

TEST_F(PageScripts, ScriptsPastTheBudgetStopWithAScriptError) {
  // Time is counted in reads of the clock, a millisecond each: a loop ends
  // after 100 of the budget's checks, and a short run (a page's `var after
  // = 1`, which reads it a few times) stays within the budget, however fast
  // the machine.
  SetManualClock(0, 1);
  SetScriptBudget(std::chrono::milliseconds(100));
  const EndlessCase cases[] = {
      {"page script", "<script>var after = 1;</script><script>while (true) {}</script>", nullptr},
      {"caught", "<script>var after = 1;</script><script>for (;;) { try { for (;;) {} } catch (e) {} }</script>",
       nullptr},
      {"finally", "<script>var after = 1;</script><script>for (;;) { try { for (;;) {} } finally { continue; } }</script>",
       nullptr},
      {"onload", "<body onload=\"for (;;) {}\"><script>var after = 1;</script></body>", nullptr},
      {"host call", "<script>function spin() { for (;;) {} } var after = 1;</script>",
       [](Page& page) { page.script().Call("spin", {}, nullptr); }},
      {"click handler", "<a id=\"a\" onclick=\"for (;;) {}\">a</a><script>var after = 1;</script>",
       [](Page& page) { page.script().Run("document.getElementById('a').click()", nullptr); }},
      {"getter", "<script>Object.defineProperty(window, 'spin', {get: function () { for (;;) {} }});\n"
                 "var after = 1;</script>",
       [](Page& page) { EXPECT_FALSE(page.script().HasFunction("spin")); }},
  };
  for (const EndlessCase& c : cases) {
    listener_.errors.clear();
    auto page = LoadPage(c.markup);
    if (c.host) c.host(*page);
    ASSERT_FALSE(listener_.errors.empty() && c.host == nullptr) << c.name;
    for (const std::string& error : listener_.errors) EXPECT_EQ(error, "RangeError: execution timeout") << c.name;
    // The page goes on, with a budget of its own for each run after its load.
    EXPECT_EQ(Evaluate(*page, "after").number, 1) << c.name;
  }
}

TEST_F(PageScripts, BuiltInsStopAtTheBudget) {
  // Each would run for many seconds at full size (a billion holes, an
  // array-like of length 1e10, 25 a's and a b); here they are small enough
  // to end at once without the budget. The host calls each on a spent
  // budget (the clock stands still): bound, it runs no instruction, so only
  // the built-in can look at the clock.
  const struct {
    const char* name;
    const char* bound;
  } cases[] = {
      {"join over holes", "Array.prototype.join.bind(new Array(1e6), '')"},
      {"indexOf over an array-like", "Array.prototype.indexOf.bind({length: 1e6}, 1)"},
      {"backtracking pattern", "RegExp.prototype.test.bind(/^(a+)+$/, 'aaaaaaaaaaaaaaaaaab')"},
      {"sort of an array-like", "Array.prototype.sort.bind({length: 1e5})"},
  };
  SetManualClock(0);
  for (const auto& c : cases) {
    auto page = LoadPage(std::string("<script>var spin = ") + c.bound + ";</script>");
    ASSERT_TRUE(listener_.errors.empty()) << c.name;
    SetScriptBudget(std::chrono::milliseconds(0));
    page->script().Call("spin", {}, nullptr);
    SetScriptBudget(kDefaultScriptBudget);
    EXPECT_EQ(listener_.errors, std::vector<std::string>{"RangeError: execution timeout"}) << c.name;
    listener_.errors.clear();
    EXPECT_EQ(Evaluate(*page, "1 + 1").number, 2) << c.name;
  }
}

TEST_F(PageScripts, ALoadsScriptsShareOneBudgetWithTheirDialogs) {
  // On the manual clock each dialog takes 400 ms of a 1 s budget: the third
  // spends it, for the script it is in and those after it; one error is
  // reported. Runs after the load have a budget of their own.
  SetManualClock(0);
  SetScriptBudget(std::chrono::seconds(1));
  listener_.onMessage = [] { AdvanceClock(400); };
  auto page = LoadPage("<body onload=\"var onload = 1\"><script>alert(1); var a = 1;</script>"
                       "<script>alert(2); var b = 1;</script><script>alert(3); var c = 1;</script>"
                       "<script>var d = 1;</script></body>");
  EXPECT_EQ(listener_.errors, std::vector<std::string>{"RangeError: execution timeout"});
  EXPECT_EQ(Evaluate(*page, "[typeof a, typeof b, typeof c, typeof d, typeof onload].join()").text,
            "number,number,undefined,undefined,function");
  // A dialog loop of the host's own run ends once its dialogs took the budget.
  listener_.errors.clear();
  Evaluate(*page, "var shown = 0; for (var i = 0; i < 100; ++i) { alert(i); ++shown; }");
  EXPECT_EQ(listener_.errors, std::vector<std::string>{"RangeError: execution timeout"});
  EXPECT_EQ(Evaluate(*page, "shown").number, 2);
}

TEST_F(PageScripts, RecursionAndAllocationWithoutEndAreScriptErrors) {
  const struct {
    const char* name;
    const char* code;
    const char* error;  // the start of the message
  } cases[] = {
      {"recursion", "function f() { return f() + 1; } f();", "RangeError"},
      {"through a native call", "function g() { [1].forEach(g); } g();", "RangeError"},
      {"through clicks", "document.getElementById('a').click();", "RangeError"},
      {"nested expression", "eval(new Array(100001).join('(') + '1' + new Array(100001).join(')'));", "RangeError"},
      {"nested pattern", "new RegExp(new Array(100001).join('(') + new Array(100001).join(')'));", "RangeError"},
      {"pattern matched deep", "/(?:a|b)*c/.exec(new Array(100001).join('ab'));", "RangeError"},
      {"nested JSON", "JSON.parse(new Array(100001).join('[') + new Array(100001).join(']'));", "RangeError"},
      {"doubling string", "var s = 'x'; for (;;) s += s;", "Error: alloc failed"},
  };
  for (const auto& c : cases) {
    auto page = LoadPage("<a id=\"a\" onclick=\"this.click()\">a</a>");
    listener_.errors.clear();
    // Only the engine's limits end these, not the clock.
    SetScriptBudget(std::chrono::minutes(5));
    page->script().Run(c.code, nullptr);
    SetScriptBudget(kDefaultScriptBudget);
    ASSERT_FALSE(listener_.errors.empty()) << c.name;
    EXPECT_EQ(listener_.errors.front().rfind(c.error, 0), 0u) << c.name << ": " << listener_.errors.front();
    EXPECT_EQ(Evaluate(*page, "1 + 1").number, 2) << c.name;
  }
}

TEST_F(PageScripts, AnErrorThrownByAHandlerIsReportedAndTheLoadCompletes) {
  auto page = LoadPage("<body onload=\"throw new Error('boom')\"><script>var after = 1;</script></body>");
  EXPECT_EQ(listener_.errors, std::vector<std::string>{"Error: boom"});
  EXPECT_EQ(listener_.completed.size(), 1u);
  EXPECT_EQ(Evaluate(*page, "after").number, 1);
}

}  // namespace
