// Pages whose style rules or boxes would make the layout's work grow
// without bound: sibling and structural selectors over thousands of
// siblings, selectors chained or nested past their caps, floats past the
// page's count, and tables nested past what the layout can afford. Each
// page's rules make blocks of a known height, so whether and where they
// matched shows in the page's height.

#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "platform/browser/document/Dom.h"
#include "platform/browser/layout/Layout.h"
#include "platform/browser/layout/LayoutBudget.h"
#include "platform/browser/script/Script.h"
#include "platform/browser/document/Selector.h"
#include "platform/browser/style/SelectorBounds.h"
#include "platform/browser/style/StyleSheetText.h"

using namespace platform;
using namespace platform::browser;

namespace {

std::string Repeat(const std::string& text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

// A page of `body` whose matched <i> elements are blocks 1 px high.
std::string Matching(const std::string& selector, const std::string& body) {
  return "<style>body {margin: 0} " + selector + " {display: block; height: 1px}</style><body>" + body + "</body>";
}

// A selector over a body, and the height its matched elements add up to.
struct MatchCase {
  const char* name;
  std::string selector;
  std::string body;
  int height;
};

TEST_F(Engine, SiblingSelectorsOverThousandsOfSiblings) {
  // Tried sibling by sibling from the front, each rule below took hours.
  const MatchCase cases[] = {
      // Every <i> from the 30th on has 29 before it.
      {"i+i chain of 30 parts", Repeat("i+", 29) + "i", Repeat("<i></i>", 8000), 8000 - 29},
      {"chain after a sibling that is not there", "s+" + Repeat("i+", 29) + "i", Repeat("<i></i>", 8000), 0},
      // Each <i> after a <b> after an <s>: every one but the first two.
      {"s ~ b ~ i", "s ~ b ~ i", "<s></s><i></i><b></b>" + Repeat("<i></i>", 3000), 3000},
      {"~ after a sibling that is not there", "u ~ b ~ i ~ i", "<b></b>" + Repeat("<i></i>", 3000), 0},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(Matching(c.selector, c.body));
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.name;
  }
}

TEST_F(Engine, StructuralSelectorsOverThousandsOfSiblings) {
  constexpr int kItems = 8000;
  const struct {
    const char* name;
    const char* selector;
    int height;
  } cases[] = {
      {"stacked", "i:nth-child(3n+1):nth-last-child(2n+1):not(:first-child):first-of-type", 0},
      {"nth-child and nth-last-child", "i:nth-child(3n+1):nth-last-child(2n+1)", kItems / 6},
      {"nth-of-type", "i:nth-of-type(4n)", kItems / 4},
      {"last-child", "i:last-child", 1},
      {"only-child", "i:only-child", 0},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(Matching(c.selector, Repeat("<i></i>", kItems)));
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.name;
  }
  // 650 rules of structural pseudo-classes over the siblings.
  std::string rules;
  for (int i = 0; i < 650; ++i) {
    rules += "i:nth-child(" + std::to_string(i % 7 + 2) + "n+1):nth-last-child(" + std::to_string(i % 5 + 2) +
             "n):not(:last-child):first-of-type {color: red}\n";
  }
  auto page = LoadPage("<style>" + rules + "</style><body>" + Repeat("<i></i>", 2000) + "</body>");
  EXPECT_GT(page->ScrollHeight(), 0);
}

TEST_F(Engine, StructuralPseudoClassesMatchTheirSiblings) {
  // Children i b i i b i: the <i> are 1st, 3rd, 4th and 6th (of their type
  // 1st to 4th), the <b> 2nd and 5th. Each is answered before the library
  // tries the rule, and must answer as it would.
  const std::string siblings = "<i></i><b></b><i></i><i></i><b></b><i></i>";
  const MatchCase cases[] = {
      {"first-child", "i:first-child", siblings, 1},
      {"first-child of another tag", "b:first-child", siblings, 0},
      {"last-child", "i:last-child", siblings, 1},
      {"first-of-type", "b:first-of-type", siblings, 1},
      {"last-of-type", "b:last-of-type", siblings, 1},
      {"odd", "i:nth-child(odd)", siblings, 2},
      {"even", "i:nth-child(even)", siblings, 2},
      {"3n+1", "i:nth-child(3n+1)", siblings, 2},
      {"spaced", "i:nth-child( 2n + 1 )", siblings, 2},
      {"a number", "b:nth-child(5)", siblings, 1},
      {"nth-last-child", "b:nth-last-child(2)", siblings, 1},
      {"nth-of-type", "i:nth-of-type(2n)", siblings, 2},
      {"nth-last-of-type", "i:nth-last-of-type(3)", siblings, 1},
      {"only-child", "i:only-child", siblings + "<div><i></i></div>", 1},
      {"only-of-type", "i:only-of-type", "<div><i></i><b></b></div><div><i></i><i></i></div>", 1},
      {"not", "i:not(:first-child)", siblings, 3},
      {"not nth-of-type", "i:not(:nth-of-type(odd))", siblings, 2},
      {"not last-child", "b:not(:last-child)", siblings, 2},
      {"two of them", "i:not(:first-child):not(:last-child)", siblings, 2},
      {"on an ancestor", "div:first-child i", "<div><i></i></div><div><i></i></div>", 1},
      {"not on an ancestor", "div:not(:first-child) > i", "<div><i></i></div><div><i></i></div>", 1},
      {"with a class", "i.a:last-of-type", "<i class=a></i><i></i><b class=a></b>", 0},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(Matching(c.selector, c.body));
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.name;
  }
}

TEST_F(Engine, NotExcludesTheCompoundInside) {
  // Compounds inside :not() are parsed once for the page, not at each test.
  const MatchCase cases[] = {
      {"class", "i:not(.a)", "<i class=a></i><i></i><i class=b></i>", 2},
      {"two classes", "i:not(.a.b)", "<i class=\"b a\"></i><i class=a></i>", 1},
      {"id", "i:not(#p)", "<i id=p></i><i id=q></i>", 1},
      {"tag", "i:not(b)", "<i></i><i></i>", 2},
      {"quoted attribute", "i:not([title=\"x y\"])", "<i title=\"x y\"></i><i title=x></i><i></i>", 2},
      {"word of an attribute", "i:not([title~=a])", "<i title=\"b a\"></i><i title=ab></i>", 1},
      {"two of them", "i:not(.a):not(.b)", "<i class=a></i><i class=b></i><i></i>", 1},
      {"on an ancestor", "div:not(.a) i", "<div class=a><i></i></div><div><i></i></div>", 1},
      {"with a structural one", "i:not(.a):first-child", "<i class=a></i><i></i>", 0},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(Matching(c.selector, c.body));
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.name;
  }
}

TEST_F(Engine, SelectorsPastTheirCapsAreNotApplied) {
  auto nested = [](size_t depth) { return "i" + Repeat(":not(", depth) + ".x" + Repeat(")", depth); };
  const MatchCase cases[] = {
      {"descendants at the cap", Repeat("div ", kMaxSelectorParts - 1) + "i", Repeat("<div>", 40) + "<i></i>", 1},
      {"descendants past the cap", Repeat("div ", kMaxSelectorParts) + "i", Repeat("<div>", 40) + "<i></i>", 0},
      // An even nesting of :not is the class itself.
      {":not nested to the cap", nested(kMaxSelectorNesting), "<i class=\"x\"></i>", 1},
      {":not nested past the cap", nested(kMaxSelectorNesting + 2), "<i class=\"x\"></i>", 0},
      {":not nested 5000 deep", nested(5000), "<i class=\"x\"></i>", 0},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(Matching(c.selector, c.body));
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.name;
  }
}

TEST_F(Engine, NestedRulesPastTheirBoundsAreDropped) {
  auto nested = [](size_t depth) {
    return "<style>body {margin: 0} " + Repeat("b { ", depth) + "i {display: block; height: 1px}" +
           Repeat(" }", depth) + "</style><body>" + Repeat("<b>", depth) + "<i></i>";
  };
  EXPECT_EQ(LoadPage(nested(3))->layout().ContentHeight(), 1);
  EXPECT_EQ(LoadPage(nested(12))->layout().ContentHeight(), 0);
  // A long selector list over many small nested rules would be repeated
  // for each of them: the flat sheet keeps to four times the sheet's size.
  std::string list = "i.a0";
  for (int n = 1; n < 400; ++n) list += ", i.a" + std::to_string(n);
  const std::string sheet = list + " { " + Repeat("&.b {height: 1px} ", 20000) + "}";
  const std::string flat = WithoutNesting(sheet);
  EXPECT_LE(flat.size(), sheet.size() * 4 + (size_t{64} << 10));
  EXPECT_NE(flat.find("i.a399.b"), std::string::npos);
}

TEST(StyleSheetText, OnlyRulesInsideRulesAreFlattened) {
  // Braces in comments and strings open no block.
  for (const char* plain : {"a { color: red } @font-face { src: x }", "a { /* { */ color: red }",
                            "a { content: \"{\" } b { c: d }", "a { b: '}' }"}) {
    EXPECT_EQ(WithoutNesting(plain), plain);
  }
  EXPECT_NE(WithoutNesting("a { /* } */ b { c: d } }").find("a b {"), std::string::npos);
  EXPECT_NE(WithoutNesting("a { content: \"}\"; b { c: d } }").find("a b {"), std::string::npos);
}

TEST(StyleSheetText, AnUnclosedBracketCostsOnlyItsOwnRule) {
  // Each rule's search for its end went on to the end of the text, past the
  // bracket that never closed: some hundred thousand rules took minutes.
  for (const char* rule : {"a{b:(}", "a{b:[}", "a{b:(;c:[;}"}) {
    const std::string flat = WithoutNesting(Repeat(rule, 150000) + "c { d { height: 1px } }");
    EXPECT_NE(flat.find("c d {"), std::string::npos) << rule;
  }
}

TEST_F(Engine, HugeLengthsAreBoundedBeforeTheLayoutSumsThem) {
  // The layout sums lengths in int: these wrapped past its range.
  constexpr int kMost = 1 << 20;
  const struct {
    const char* style;
    int minWidth, maxWidth, minHeight, maxHeight;
  } cases[] = {
      {"padding-left: 3000000000px; padding-right: 3000000000px", 2 * kMost, 2 * kMost + 300, 1, 100},
      {"border-left: 3000000000px solid; margin-left: -3000000000px", kMost, kMost + 300, 1, 100},
      // Ems as of the largest font (2048 px), percentages as of 10,000 px.
      {"padding-top: 100000000em; padding-bottom: 10000000in", 1, 300, 2 * kMost, 2 * kMost + 100},
      {"width: 1000000000000%", kMost / 100 * 2, kMost / 100 * 3 + 1, 1, 100},
      {"font-size: 3000000000px", 1, 300, 1000, 4 * 2048},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(std::string("<body style=\"margin: 0\"><div id=\"d\" style=\"") + c.style +
                         "\">x</div></body>");
    ScriptValue width, height;
    page->script().Run("document.getElementById('d').offsetWidth", &width);
    page->script().Run("document.getElementById('d').offsetHeight", &height);
    EXPECT_GE(width.number, c.minWidth) << c.style;
    EXPECT_LE(width.number, c.maxWidth) << c.style;
    EXPECT_GE(height.number, c.minHeight) << c.style;
    EXPECT_LE(height.number, c.maxHeight) << c.style;
  }
}

TEST_F(Engine, WordsDeepInInlineElementsAreChargedForTheirDepth) {
  // Each word inside inline elements is laid out again for each of them:
  // words 500 inline elements deep took seconds a thousand. Past the
  // budget the deepest inline elements are blocks, and their words stand
  // on lines of their own.
  auto nested = [](int words) {
    return "<body><script>var e = document.body; for (var i = 0; i < 500; ++i) "
           "{ e = e.appendChild(document.createElement('i')); e.appendChild(document.createTextNode('a ')); }\n"
           "e.appendChild(document.createTextNode('w '.repeat(" + std::to_string(words) + ")));</script>";
  };
  auto flat = [](int words) { return "<body>" + Repeat("a ", 500) + Repeat("w ", words); };
  for (int words : {100, 5000}) {
    const int nestedHeight = LoadPage(nested(words))->layout().ContentHeight();
    const int flatHeight = LoadPage(flat(words))->layout().ContentHeight();
    if (words * 500 < kLayoutBudget) {
      EXPECT_EQ(nestedHeight, flatHeight) << words;
    } else {
      EXPECT_GT(nestedHeight, flatHeight + 100) << words;
    }
  }
}

TEST_F(Engine, LinesAreNotChargedForTheirDepthOrForFloatsAboveThem) {
  // Each line asked every block above it, up to the one holding floats,
  // where floats leave it, and that one looked through all its floats:
  // words 400 blocks deep took seconds, and so did blocks below a
  // thousand floats. A float beside the words still narrows their lines.
  constexpr size_t kDepth = 400, kWords = 3000;
  const std::string words = Repeat("w ", kWords);
  const std::string beside = "<p style=\"float: left; width: 50%; height: 200px\"></p>";
  for (const std::string& before : {std::string(), beside}) {
    auto nested = LoadPage("<body>" + before + Repeat("<div>", kDepth) + words);
    const int nestedHeight = nested->layout().ContentHeight();
    if (before.empty()) {
      EXPECT_EQ(nested->layout().LineLookups(), 0u);
    }
    auto flat = LoadPage("<body>" + before + "<div>" + words);
    EXPECT_EQ(nestedHeight, flat->layout().ContentHeight()) << before;
  }
  // Lines of the body below its floats, however many: only those beside
  // them look through the floats.
  auto lookups = [&](size_t lines) {
    auto page = LoadPage("<body>" + Repeat("<p style=\"float: left; width: 60%; height: 2px; margin: 0\"></p>", 300) +
                         Repeat("w<br>", lines));
    EXPECT_GT(page->layout().ContentHeight(), static_cast<int>(lines) * 10);
    return page->layout().LineLookups();
  };
  EXPECT_EQ(lookups(3000), lookups(300));
}

TEST_F(Engine, FloatsLeaveLinesTheRoomOfEveryFloatBesideThem) {
  // In a page 283 px wide (the view's 300 less its scroll bar): a float
  // 200 px wide and 100 px tall, two of 50 x 10 px beside it, one below the
  // other, and one 70 px wide, which fits beside the tall one only, below
  // both small ones.
  const struct {
    const char* side;
    int left, top;
  } cases[] = {{"left", 200, 20}, {"right", 283 - 200 - 70, 20}};
  for (const auto& c : cases) {
    auto box = [&](int width, int height) {
      return "<p style=\"float: " + std::string(c.side) + "; width: " + std::to_string(width) +
             "px; height: " + std::to_string(height) + "px; margin: 0\"></p>";
    };
    auto page = LoadPage("<body style=\"margin: 0\">" + box(200, 100) + box(50, 10) + box(50, 10) +
                         "<div id=\"t\" style=\"float: " + c.side + "; width: 70px; height: 5px\"></div>");
    ScriptValue left, top;
    page->script().Run("document.getElementById('t').offsetLeft", &left);
    page->script().Run("document.getElementById('t').offsetTop", &top);
    EXPECT_EQ(left.number, c.left) << c.side;
    EXPECT_EQ(top.number, c.top) << c.side;
  }
}

TEST_F(Engine, RulesApplyByTagClassIdAndAttribute) {
  // Each element is tried only with the rules that may match it.
  const struct {
    const char* selector;
    const char* body;
    int height;
  } cases[] = {
      {"i", "<i></i><b></b>", 1},
      {".a", "<i class=\"b a\"></i><i class=\"ab\"></i>", 1},
      {"i.a.b", "<i class=\"b a\"></i><i class=\"a\"></i>", 1},
      {"#n", "<i id=\"n\"></i><i id=\"m\"></i>", 1},
      {"i#n.a", "<i id=\"n\" class=\"a\"></i><i id=\"n\"></i>", 1},
      {"[title]", "<i title=\"t\"></i><i></i>", 1},
      {"div > i", "<div><i></i></div><i></i>", 1},
      {"b + i", "<b></b><i></i><i></i>", 1},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(Matching(c.selector, c.body));
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.selector;
  }
}

TEST_F(Engine, RulesNeedingAnAncestorApplyUnderIt) {
  // A rule is tried only where the element's ancestors have the tags, ids
  // and classes its parts left of a descendant or child combinator name.
  const MatchCase cases[] = {
      {"class", "div.a i", "<div class=\"b a\"><i></i></div><div class=b><i></i></div>", 1},
      {"two classes", "div.a.b i", "<div class=\"b a\"><i></i></div><div class=a><i></i></div>", 1},
      {"id as a parent", "#p > i", "<div id=p><i></i></div><div id=q><i></i></div>", 1},
      {"through another element", "div > span i", "<div><span><b><i></i></b></span></div><span><i></i></span>", 1},
      {"the root and body", "html body i", "<i></i>", 1},
      {"an ancestor's sibling", "b + div i", "<b></b><div><i></i></div><div><i></i></div>", 1},
      {"a sibling's ancestor", "div b ~ i", "<div><b></b><i></i></div><b></b><i></i>", 1},
      {"a sibling is no ancestor", "s i", "<s></s><i></i>", 0},
      {"the element itself is no ancestor", "i i", "<i></i>", 0},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(Matching(c.selector, c.body));
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.name;
  }
}

TEST_F(Engine, DescendantRulesWithoutTheirAncestorsAreNotTried) {
  // 100 rules over 50 nested divs: each one's first part names a tag the
  // page lacks. Tried by walking up the ancestors, such sheets took seconds.
  const std::string divs = Repeat("<div>", 50) + "x";
  const size_t bare = LoadPage(divs)->layout().RulesTried();
  std::string rules;
  for (int i = 0; i < 100; ++i) rules += "x" + std::to_string(i) + " div div div {color: red}\n";
  auto page = LoadPage("<style>" + rules + "</style>" + divs);
  EXPECT_LT(page->layout().RulesTried() - bare, 100u);
}

TEST_F(Engine, RulesOfEveryKeyCascadeInSheetOrder) {
  // The rules an element matches come from the lists of its tag, id and
  // each class; the winner is the same whatever list or order they came in.
  // a.css is linked where a case's head names it.
  WritePage("a.css", ".a {height: 1px} #q {height: 1px}");
  const struct {
    const char* name;
    const char* head;
    const char* body;
    int height;
  } cases[] = {
      {"an id beats a later class", "<style>#p {height: 1px} .a {height: 2px}</style>", "<i id=p class=a></i>", 1},
      {"the later class wins, listed first", "<style>.a {height: 1px} .b {height: 2px}</style>",
       "<i class=\"b a\"></i>", 2},
      {"the later class wins, listed last", "<style>.a {height: 1px} .b {height: 2px}</style>",
       "<i class=\"a b\"></i>", 2},
      {"an attribute after a class", "<style>.a {height: 1px} [title] {height: 2px}</style>",
       "<i class=a title=t></i>", 2},
      {"a tag under an id beats the element's id", "<style>#p i {height: 2px} #q {height: 1px}</style>",
       "<div id=p><i id=q></i></div>", 2},
      {"a style after a linked sheet", "<link rel=stylesheet href=a.css><style>.b {height: 2px}</style>",
       "<i class=\"b a\"></i>", 2},
      {"a linked sheet after a style", "<style>.b {height: 2px}</style><link rel=stylesheet href=a.css>",
       "<i class=\"a b\"></i>", 1},
      {"a linked id beats a later class", "<link rel=stylesheet href=a.css><style>.b {height: 2px}</style>",
       "<i id=q class=b></i>", 1},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(std::string("<html><head><style>body {margin: 0} i {display: block}</style>") + c.head +
                         "</head><body>" + c.body + "</body></html>");
    EXPECT_EQ(page->layout().ContentHeight(), c.height) << c.name;
  }
}

// A page parses each sheet text once, however often it is linked (under any
// name) and however often its layout is rebuilt; the kept rules still cascade
// in document order and still follow the view's media.
TEST_F(Engine, EachSheetTextIsParsedOncePerPage) {
  const std::string sheet = "i {display: block; height: 3px} @media (max-width: 200px) {i {height: 5px}}";
  WritePage("a.css", sheet);
  WritePage("b.css", sheet);
  auto page = LoadPage("<html><head><style>body {margin: 0}</style><link rel=stylesheet href=a.css>"
                       "<link rel=stylesheet href=b.css><link rel=stylesheet href=a.css?again>"
                       "<style>i + i {height: 1px}</style></head><body><i></i></body></html>");
  EXPECT_EQ(page->layout().ContentHeight(), 3);
  page->script().Run("document.body.appendChild(document.createElement('i'))", nullptr);
  EXPECT_EQ(page->layout().ContentHeight(), 4);
  engine_->SetViewSize(150, 200);
  EXPECT_EQ(page->layout().ContentHeight(), 6);
  EXPECT_EQ(page->layout().SheetsParsed(), 3u);
}

TEST_F(Engine, FloatsPastThePagesCountAreLaidOutInTheFlow) {
  // Each float is as wide as the page, so they stack; a tall last one
  // below them all, or, past the count, in the flow from the top.
  auto page = [&](size_t floats) {
    return LoadPage("<style>body {margin: 0} p {float: left; width: 100%; height: 1px; margin: 0}</style><body>" +
                    Repeat("<p></p>", floats) + "<p style=\"height: 3000px\"></p></body>");
  };
  EXPECT_EQ(page(kMaxFloats - 1)->layout().ContentHeight(), static_cast<int>(kMaxFloats) - 1 + 3000);
  EXPECT_EQ(page(kMaxFloats)->layout().ContentHeight(), 3000);
}

// Each flex row measures its items before it lays them out, so rows nested
// in rows would multiply the work a level: past the budget their items
// are laid out inline, and the page is laid out at all.
TEST_F(Engine, FlexRowsNestedPastTheBudgetAreLaidOutSimply) {
  const std::string row = "<div style=\"display:flex\"><i style=\"width:5px;height:5px\"></i>";
  auto page = LoadPage("<body style=\"margin:0\">" + Repeat(row, 40) + "x" + Repeat("</div>", 40));
  ASSERT_TRUE(page->layout().built());
  EXPECT_GT(page->layout().ContentHeight(), 0);
  EXPECT_LT(page->layout().ContentHeight(), 100);
}

TEST_F(Engine, WhatHiddenBoxesHoldIsStyledOnlyWhenAScriptAsks) {
  // Menus keep thousands of items in hidden lists, and scripts lay the
  // page out again and again: the items' rules are not tried at each build.
  const std::string css =
      "<style>li a {color: #010203; margin-left: 7px} ul.m {display: none} li.s ul {display: none}"
      " li.s b {color: rgb(4, 5, 6)} .m.v {display: var(--d)}</style>";
  const std::string items = Repeat("<li><a href=\"#\">x</a></li>", 1000);
  const size_t shown = LoadPage(css + "<ul>" + items + "</ul>")->layout().RulesTried();
  auto page = LoadPage(css + "<ul class=m>" + items + "<li class=s id=s>y<ul><li><b id=b>z</b></ul></ul>" +
                       "<ul style=\"--d: block\" class=\"m v\"><li id=v>v</li></ul>");
  EXPECT_GT(shown, page->layout().RulesTried() + 900);
  // Asked for, their styles are those the rules give, however deep.
  ScriptValue value;
  page->script().Run(
      "var s = getComputedStyle(document.querySelector('.m a'));"
      "[s.color, s.marginLeft, getComputedStyle(document.getElementById('b')).color,"
      " getComputedStyle(document.getElementById('s')).display, document.getElementById('v').offsetHeight > 0].join()",
      &value);
  EXPECT_EQ(value.text, "rgb(1, 2, 3),7px,rgb(4, 5, 6),list-item,true");
}

TEST_F(Engine, HiddenBoxesAskedForAfterAValueSetAgainKeepTheirCascade) {
  // A value set again leaves the markup as it was: the layout stands, with
  // the nodes of the document as it is now. What a hidden item was given
  // while it was built (the master sheet's list-item, a hint's colour)
  // still reaches a script that asks afterwards (checked against chromium).
  auto page = LoadPage("<style>ul.m {display: none} li a {margin-left: 7px}</style>"
                       "<ul class=m><li><a href=\"#\"><font color=#010203>x</font></a></li></ul>");
  ScriptValue value;
  page->script().Run(
      "document.body.offsetHeight; var ul = document.querySelector('ul'); ul.setAttribute('class', 'm');"
      "document.body.offsetHeight;"
      "[getComputedStyle(document.querySelector('li')).display, getComputedStyle(document.querySelector('a')).marginLeft,"
      " getComputedStyle(document.querySelector('font')).color].join()",
      &value);
  EXPECT_EQ(value.text, "list-item,7px,rgb(1, 2, 3)");
}

TEST_F(Engine, SiblingsTakeOverOnlyTheStylesTheyWouldWorkOut) {
  // Siblings alike take over the style of the first: each case has siblings
  // that differ in one thing only, which their boxes show.
  const char* heights = "[].map.call(document.body.children, function (e) { return e.offsetHeight; }).join()";
  const std::string nine = Repeat("<i></i>", 9);
  const struct {
    const char* name;
    const char* css;
    const char* body;
    const char* expression;
    const char* expected;
  } cases[] = {
      {"an attribute a rule matches", "i {height: 1px} i[title=a] {height: 2px}",
       "<i></i><i title=a></i><i title=b></i><i title=a></i><i></i>", heights, "1,2,1,2,1"},
      {"a style attribute", "i {height: 1px}", "<i></i><i style=\"height: 3px\"></i><i></i><i></i>", heights,
       "1,3,1,1"},
      {"nth-child", "i {height: 1px} i:nth-child(3n) {height: 2px} i:nth-child(4n) {height: 4px}",
       nine.c_str(), heights, "1,1,2,4,1,2,1,4,2"},
      // The first <s> holds a block and is split around it; the others stay inline and share
      // the line its end begins (checked against chromium).
      {"a block inside an inline", "s {display: inline}", "<s>a<i>b</i>c</s><s>d</s><s>e</s>",
       "'' + document.body.offsetHeight", "60"},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(std::string("<style>body {margin: 0; line-height: 20px} i {display: block} ") + c.css +
                         "</style><body>" + c.body + "</body>");
    ScriptValue value;
    page->script().Run(c.expression, &value);
    EXPECT_EQ(value.text, c.expected) << c.name;
  }
  // A control sized by its own attribute.
  auto page = LoadPage("<body><input size=5><input size=50><input size=5></body>");
  ScriptValue value;
  page->script().Run("[].map.call(document.body.children, function (e) { return e.offsetWidth; }).join()", &value);
  const std::string widths = value.text;
  const std::string first = widths.substr(0, widths.find(','));
  EXPECT_EQ(widths.substr(widths.rfind(',') + 1), first) << widths;
  EXPECT_NE(widths.substr(widths.find(',') + 1, widths.rfind(',') - widths.find(',') - 1), first) << widths;
}

}  // namespace
