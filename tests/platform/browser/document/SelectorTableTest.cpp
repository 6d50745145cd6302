// One selector matcher answers style rules and a script's queries: each
// selector of the table, on one page, picks the same elements through a
// style rule (seen in their computed background colour) and through
// querySelectorAll, the elements chromium picked there (checked once). A
// selector the engine refuses is refused by both: the rule is dropped and
// the query throws a SyntaxError.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "EngineFixture.h"
#include "platform/browser/document/Selector.h"
#include "platform/browser/script/Script.h"

using namespace platform::browser;

namespace {

// Controls inside and outside a disabled fieldset (one in its legend), an
// option of a disabled group, empty elements (one holding a comment, one a
// space), paragraphs at several depths, list items with attributes.
constexpr const char* kBody =
    "<form id=f><fieldset id=fs disabled><legend id=lg><input id=in1></legend><input id=in2>"
    "<button id=bt>b</button><select id=sel2 multiple><option id=o3>c</option></select></fieldset>"
    "<input id=in3 disabled><input id=cb type=checkbox checked><input id=rd type=radio>"
    "<input id=tx type=text checked><select id=sel><optgroup id=og disabled><option id=o1>a</option></optgroup>"
    "<option id=o2 selected>b</option></select><textarea id=ta></textarea></form>"
    "<div id=d1><p id=p1></p><p id=p2>t</p><span id=ws> </span><b id=cm><!--c--></b></div>"
    "<div id=d2><span id=s2><p id=p3>x</p></span></div>"
    "<ul id=ul><li id=l1 class=\"a b\" title=\"Hello World\" lang=\"en-GB\" data-x=\"abc\">1</li>"
    "<li id=l2 class=b lang=en data-x=xbcx>2</li><li id=l3 title=hello data-x=ABC>3</li><li id=l4 lang=fr>4</li>"
    "<li id=l5>5</li></ul><p id=p4><a id=a1 href=\"#x\">l</a><a id=a2>n</a></p><ol id=ol><li id=m1>1</li></ol>";

// What the page answers: the elements (html, body and those in it, by id
// or tag) querySelectorAll(selector) gives, or the error it throws; then
// those a rule of the selector gave its background colour.
constexpr const char* kPicks =
    "function name(e) { return e.id || e.tagName.toLowerCase(); }"
    "var all = [document.documentElement, document.body].concat([].slice.call(document.body.querySelectorAll('*')));"
    "var q;"
    "try { var found = [].slice.call(document.querySelectorAll(selector));"
    "  q = all.filter(function (e) { return found.indexOf(e) >= 0; }).map(name).join(' '); }"
    "catch (e) { q = e.name; }"
    "q + '|' + all.filter(function (e) { return getComputedStyle(e).backgroundColor == 'rgb(1, 2, 3)'; })"
    "  .map(name).join(' ');";

struct SelectorCase {
  const char* name;
  const char* selector;
  const char* picks;  // chromium's, by id or tag; SyntaxError where it refused the selector
};

void PrintTo(const SelectorCase& c, std::ostream* os) { *os << c.selector; }

// The engine, with a page of `body` styled by a rule of the selector.
class SelectorPage : public Engine {
 protected:
  // Matching is bounded by steps, not time: a script run cut by a slow
  // machine's clock would answer nothing.
  void SetUp() override {
    Engine::SetUp();
    platform::SetManualClock(0);
  }
  std::string PicksOf(const std::string& selector, const std::string& body = kBody) {
    std::string quoted;
    for (char c : selector) {
      if (c == '\\' || c == '\'') quoted += '\\';
      quoted += c;
    }
    auto page = LoadPage("<!DOCTYPE html><html><head><style>" + selector +
                         " {background-color: rgb(1, 2, 3)}</style></head><body>" + body + "</body></html>");
    ScriptValue value;
    page->script().Run("var selector = '" + quoted + "';" + kPicks, &value);
    return value.text;
  }
};

// Both paths pick `picks`; a refused selector styles nothing.
std::string BothPick(const std::string& picks) { return picks + "|" + (picks == "SyntaxError" ? "" : picks); }

const SelectorCase kCases[] = {
    {"disabled", ":disabled", "fs in2 bt sel2 o3 in3 og o1"},
    {"enabled", ":enabled", "in1 cb rd tx sel o2 ta"},
    {"input_disabled", "input:disabled", "in2 in3"},
    {"checked", ":checked", "cb o2"},
    {"empty", ":empty", "in1 in2 in3 cb rd tx ta p1 cm"},
    {"p_empty", "p:empty", "p1"},
    {"div_has_p", "div:has(> p)", "d1"},
    {"div_has_p2", "div:has(p)", "d1 d2"},
    {"ul_has_p", "ul:has(+ p)", "ul"},
    {"li_has_li_lang_fr", "li:has(~ li[lang=fr])", "l1 l2 l3"},
    {"li_not_a_lang_en", "li:not(.a, [lang|=en])", "l3 l4 l5 m1"},
    {"li_not_first_child_not_last_child", "li:not(:first-child):not(:last-child)", "l2 l3 l4"},
    {"li_nth_child_2n_1", "li:nth-child(2n+1)", "l1 l3 l5 m1"},
    {"li_nth_child_even", "li:nth-child(even)", "l2 l4"},
    {"li_nth_child_n_2", "li:nth-child(-n+2)", "l1 l2 m1"},
    {"li_nth_child_3", "li:nth-child(3)", "l3"},
    {"li_nth_child_n_4", "li:nth-child(n+4)", "l4 l5"},
    {"li_nth_last_child_2", "li:nth-last-child(2)", "l4"},
    {"p_nth_of_type_2", "p:nth-of-type(2)", "p2"},
    {"p_nth_last_of_type_1", "p:nth-last-of-type(1)", "p2 p3 p4"},
    {"title", "[title]", "l1 l3"},
    {"title_hello", "[title=hello]", "l3"},
    {"title_Hello_World", "[title=\"Hello World\"]", "l1"},
    {"class_b", "[class~=b]", "l1 l2"},
    {"lang_en", "[lang|=en]", "l1 l2"},
    {"data_x_a", "[data-x^=a]", "l1"},
    {"data_x_c", "[data-x$=c]", "l1"},
    {"data_x_bc", "[data-x*=bc]", "l1 l2"},
    {"data_x_abc_i", "[data-x=abc i]", "l1 l3"},
    {"title_hello_i", "[title^=hello i]", "l1 l3"},
    {"a_link", "a:link", "a1"},
    {"link", ":link", "a1"},
    {"div_p", "div p", "p1 p2 p3"},
    {"div_p2", "div > p", "p1 p2"},
    {"p_span", "p + span", "ws"},
    {"p_span2", "p ~ span", "ws"},
    {"li_li", "li + li", "l2 l3 l4 l5"},
    {"ul_li_li", "ul > li ~ li", "l2 l3 l4 l5"},
    {"li_first_child", "li:first-child", "l1 m1"},
    {"li_last_child", "li:last-child", "l5 m1"},
    {"li_only_child", "li:only-child", "m1"},
    {"p_first_child", "p:first-child", "p1 p3"},
    {"root", ":root", "html"},
    {"p_foo", "p:foo", "SyntaxError"},
    {"p", "p[", "SyntaxError"},
    {"li_nth_child_x", "li:nth-child(x)", "SyntaxError"},
    {"div_has", "div:has()", "SyntaxError"},
    {"li_not", "li:not()", "SyntaxError"},
    {"p_foo2", "p::foo", "SyntaxError"},
    {"p_p_foo", "p, p:foo", "SyntaxError"},
    {"p2", "p!", "SyntaxError"},
    {"p_before", "p::before", ""},
    {"a_hover", "a:hover", ""},
    {"a_visited", "a:visited", ""},
    {"not_p_p", ":not(p) > p", "p1 p2 p3 p4"},
    {"p_not_has_a_nth_last_of_type_1", "p:not(:has(a)):nth-last-of-type(1)", "p2 p3"},
    {"p_first_line", "p::first-line", ""},
    {"li_first_child_a_selection", "li:first-child, a::selection", "l1 m1"},
    {"div_has_span_p", "div:has(span > p)", "d2"},
    {"ul_has_p_a_href", "ul:has(~ p a[href])", "ul"},
    {"form_has_fieldset_legend", "form:has(> fieldset legend)", "f"},
    {"p_first_letter", "p:first-letter", ""},
    {"li_only_child_p_first_line", "li:only-child, p:first-line", "m1"},
    // Comments, strings and escapes read as in any CSS text: a comment is
    // no white space, a comma in a string splits no list.
    {"comment_in_compound", "li/*x*/.b", "l1 l2"},
    {"comment_between_tags", "ul/**/li", "SyntaxError"},
    {"comment_before_white_space", "ul/**/ li", "l1 l2 l3 l4 l5"},
    {"comment_in_not", "li:not(/**/.a)", "l2 l3 l4 l5 m1"},
    {"comment_in_string", "[title=\"Hello/**/World\"]", ""},
    {"comma_in_string", "[title=\"a,b\"], #l5", "l5"},
    {"escaped_id", "#l\\31", "l1"},
    {"escaped_class", ".\\61.b", "l1"},
    {"escaped_tag", "\\6c i:first-child", "l1 m1"},
    {"escaped_digit_id", "#\\31 23", ""},
    {"id_of_a_digit", "#1a", "SyntaxError"},
    {"class_of_a_digit", ".1a", "SyntaxError"},
    {"attribute_number", "[data-x=1]", "SyntaxError"},
    {"nth_comment", "li:nth-child(2n/**/+1)", "l1 l3 l5 m1"},
    {"nth_spaced_sign", "li:nth-child(2n + 1)", "l1 l3 l5 m1"},
    {"nth_spaced_signed_b", "li:nth-child(2n +1)", "l1 l3 l5 m1"},
    {"nth_n_minus_b", "li:nth-child(n- 1)", "l1 l2 l3 l4 l5 m1"},
    {"nth_plus_n", "li:nth-child(+n)", "l1 l2 l3 l4 l5 m1"},
    {"nth_spaced", "li:nth-child( 3 )", "l3"},
    {"nth_space_in_an", "li:nth-child(2 n)", "SyntaxError"},
    {"nth_space_after_minus", "li:nth-child(- n+2)", "SyntaxError"},
    {"nth_space_after_plus", "li:nth-child(+ 2)", "SyntaxError"},
};

class SelectorTable : public SelectorPage, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(SelectorTable, StyleRulesAndQueriesPickWhatChromiumPicks) {
  EXPECT_EQ(PicksOf(GetParam().selector), BothPick(GetParam().picks));
}

INSTANTIATE_TEST_SUITE_P(Selectors, SelectorTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SelectorCase>& info) { return info.param.name; });

std::string Repeat(const std::string& text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST_F(SelectorPage, SelectorsPastTheMatchersBoundsAreRefusedByBoth) {
  // An even nesting of :not() is the selector inside.
  auto nested = [](size_t depth) { return "p" + Repeat(":not(", depth) + "#p1" + Repeat(")", depth); };
  const std::string deep = Repeat("<div>", 40) + "<p id=p1>x</p>";
  const struct {
    std::string selector;
    const char* picks;
  } cases[] = {
      {Repeat("* ", kMaxSelectorParts - 1) + "#p1", "p1"},
      {Repeat("* ", kMaxSelectorParts) + "#p1", "SyntaxError"},
      {nested(kMaxSelectorNesting), "p1"},
      {nested(kMaxSelectorNesting + 1), "SyntaxError"},
      {"div:has(span:has(p))", "SyntaxError"},
      {"p:not(::before)", "SyntaxError"},
      {"p::before span", "SyntaxError"},
  };
  for (const auto& c : cases) EXPECT_EQ(PicksOf(c.selector, deep), BothPick(c.picks)) << c.selector;
}

TEST_F(SelectorPage, NestedRulesReadTheirSelectorsAsAnyOther) {
  // A comment in a nested selector is no white space, and a "&" in a
  // string or a comment stands for no outer selector; chromium styled
  // x1 x2 x3 (checked once).
  auto page = LoadPage(
      "<style>ul { li/**/.b, & > [title=\"a&b\"], /* & */ [lang=fr] {background-color: rgb(1, 2, 3)} }</style>"
      "<ul><li id=x1 class=b>1</li><li id=x2 title=\"a&amp;b\">2</li><li id=x3 lang=fr>3</li><li id=x5>5</li></ul>"
      "<p id=x4 lang=fr title=\"a&amp;b\" class=b>4</p>");
  ScriptValue value;
  page->script().Run(
      "[].slice.call(document.querySelectorAll('*')).filter(function (e) {"
      "  return getComputedStyle(e).backgroundColor == 'rgb(1, 2, 3)'; }).map(function (e) { return e.id; }).join(' ')",
      &value);
  EXPECT_EQ(value.text, "x1 x2 x3");
}

TEST_F(SelectorPage, StyleRulesPastThePagesMatchingStepsMatchNothing) {
  // Each item's :has() walks the items after it (no answer is kept for a
  // relative selector of two compounds): 32 million steps for 8000 items,
  // past the page's steps; the paragraph after the list is matched once
  // they are spent.
  auto page = LoadPage("<style>li:has(~ li + b) {color: red} p {background-color: rgb(1, 2, 3)}</style><ul>" +
                       Repeat("<li>x</li>", 8000) + "</ul><p id=after>x</p>");
  ScriptValue value;
  page->script().Run("var p = document.querySelector('p'); p.id + ',' + getComputedStyle(p).backgroundColor", &value);
  EXPECT_EQ(value.text, "after,rgba(0, 0, 0, 0)");  // no rule, the initial value
}

}  // namespace

namespace {

// Whether an element's siblings may decide a match for it or what it holds:
// where they can not, new content beside it leaves it as it was styled.
TEST(SelectorSiblings, DecideOnlyWhereTheElementMayBeWhatReadsThem) {
  struct Case {
    const char* selector;
    const char* tag;
    const char* id;
    const char* classes;
    bool decide;
    const char* ancestors = "qunit-tests ul";  // what its ancestors have
  };
  const Case cases[] = {
      {"#qunit-tests > li:last-child", "div", "qunit", "", false},
      {"#qunit-tests > li:last-child", "li", "", "pass", true},
      {"LI:first-child", "li", "", "", true},
      {".a.b:last-child", "p", "", "b  a", true},
      {".a.b:last-child", "p", "", "a c", false},
      {"p#x:only-child", "p", "y", "", false},
      {"h1 + p", "p", "", "", true},
      {"h1 + p", "div", "", "", false},
      {"h1 ~ p", "p", "", "", true},
      // Read in an ancestor's place, or inside :not() or :has(): anything may be below.
      {"div:first-child p", "section", "", "", true},
      {"h1 + div p", "section", "", "", true},
      {"p:not(:last-child)", "div", "", "", false},
      {"div:not(:last-child)", "div", "", "", true},
      {"p, div:nth-child(2)", "div", "", "", true},
      {"p, div:nth-child(2)", "span", "", "", false},
      {"p.x", "p", "", "x", false},
      {"#menu > :last-child", "div", "", "", false, "body"},
      {"#menu > :last-child", "div", "", "", true, "menu body"},
      {"#menu .item:first-child", "a", "", "item", false, "nav"},
      {"ul.x li:first-child", "li", "", "", false, "ul"},
  };
  for (const Case& c : cases) {
    auto selector = Selector::Parse(c.selector);
    ASSERT_NE(selector, nullptr) << c.selector;
    const std::string ancestors = std::string(" ") + c.ancestors + " ";
    auto have = [&](std::string_view key) { return ancestors.find(" " + std::string(key) + " ") != std::string::npos; };
    EXPECT_EQ(selector->SiblingsMayDecideFor(c.tag, c.id, c.classes, have), c.decide)
        << c.selector << " for " << c.tag << "#" << c.id << "." << c.classes;
  }
}

}  // namespace
