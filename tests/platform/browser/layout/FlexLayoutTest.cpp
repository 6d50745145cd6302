// Flex rows and columns laid out as browsers lay them out: each page marks
// its boxes with ids, and each box's place and size as the page's script
// reads them (getBoundingClientRect, rounded) is what chromium gives.

#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "platform/browser/script/Script.h"

using namespace platform;
using namespace platform::browser;

namespace {

struct FlexCase {
  const char* name;
  const char* body;      // inside <body style="margin:0">
  const char* expected;  // "id:left,top,width,height" of each box with an id
};

class Flex : public Engine, public ::testing::WithParamInterface<FlexCase> {};

TEST_P(Flex, BoxesAreWhereBrowsersPutThem) {
  auto page = LoadPage(std::string("<!DOCTYPE html><body style=\"margin:0\">") + GetParam().body);
  ScriptValue boxes;
  page->script().Run(
      "var a = document.querySelectorAll('[id]'), o = [];"
      "for (var i = 0; i < a.length; i++) {"
      "  var b = a[i].getBoundingClientRect();"
      "  o.push(a[i].id + ':' + [b.left, b.top, b.width, b.height].map(Math.round).join());"
      "}"
      "o.join(' ')",
      &boxes);
  EXPECT_EQ(boxes.text, GetParam().expected);
}

const FlexCase kFlexCases[] = {
    // A grid column's percentages are of its row, not of itself: a column
    // of 25% at most 25% wide is a quarter of the row.
    {"PercentMaxWidthOfTheRow",
     "<div style=\"display:flex;flex-wrap:wrap;width:280px\"><div id=a style=\"flex:0 0 25%;max-width:25%;"
     "padding:0 15px;box-sizing:border-box;height:10px\"></div>"
     "<div id=c style=\"flex:0 0 75%;max-width:75%;height:10px\"></div></div>",
     "a:0,0,70,10 c:70,0,210,10"},
    // The width an item's line gives it holds over a width of its own,
    // calc() or not.
    {"LineWidthOverCalcWidth",
     "<div style=\"display:flex;width:200px\"><div id=a style=\"flex:1;width:calc(20% + 5px);height:10px\"></div>"
     "<div id=b style=\"width:50px;height:10px\"></div></div>",
     "a:0,0,150,10 b:150,0,50,10"},
    // Auto margins across take the free space before align-self does.
    {"AutoMarginAcrossBeforeAlignSelf",
     "<div style=\"display:flex;height:60px;align-items:center\"><div id=a style=\"width:20px;height:10px;"
     "margin-bottom:auto\"></div><div id=b style=\"width:20px;height:10px;align-self:flex-end;margin-top:auto;"
     "margin-bottom:auto\"></div></div>",
     "a:0,0,20,10 b:20,25,20,10"},
    {"AutoMarginAcrossUnderWrapReverse",
     "<div style=\"display:flex;flex-wrap:wrap-reverse;height:60px;width:100px\"><div id=a style=\"width:20px;"
     "height:10px;margin-bottom:auto\"></div><div id=b style=\"width:20px;height:10px\"></div></div>",
     "a:0,0,20,10 b:20,50,20,10"},
    // wrap-reverse swaps a column's sides: its items start at the right.
    {"ColumnWrapReverseStartsAtTheRight",
     "<div style=\"display:flex;flex-direction:column;flex-wrap:wrap-reverse;width:100px\"><div id=a style=\""
     "width:20px;height:10px\"></div><div id=b style=\"width:30px;height:10px;align-self:flex-end\"></div></div>",
     "a:80,0,20,10 b:0,10,30,10"},
    // A run of text right inside a flex container is an item of its own:
    // an auto margin of the item after it pushes that to the far end.
    {"TextRunIsAnItem",
     "<div id=f style=\"display:flex;width:280px;line-height:10px\">Instance methods<i id=a style=\"width:20px;"
     "height:10px;margin-left:auto\"></i></div>",
     "f:0,0,280,10 a:260,0,20,10"},
    // A table laid out before at the same room, at another width, is laid
    // out again at the width its line gives it.
    {"TableAtItsLineWidth",
     "<div style=\"display:flex;width:280px\"><table id=t style=\"flex:1 1 0px;min-width:0\" cellspacing=0><tr>"
     "<td style=\"padding:0\"><div style=\"width:5px;height:10px\"></div></td></tr></table></div>"
     "<div style=\"display:flex;width:280px\"><table id=u style=\"flex:1 1 0px;min-width:0\" cellspacing=0><tr>"
     "<td style=\"padding:0\"><div style=\"width:5px;height:10px\"></div></td></tr></table>"
     "<div id=v style=\"width:30px;height:5px\"></div></div>",
     "t:0,0,280,10 u:0,10,250,10 v:250,10,30,5"},
    // It shrinks as the items do: its words wrap in the width left.
    {"TextRunShrinks",
     "<div id=f style=\"display:flex;width:100px;font:10px/10px monospace\">aaaa bbbb cccc dddd eeee ffff"
     "<i id=a style=\"width:20px;height:10px;flex:none\"></i></div>",
     "f:0,0,100,30 a:80,0,20,10"},
};

INSTANTIATE_TEST_SUITE_P(Layout, Flex, ::testing::ValuesIn(kFlexCases),
                         [](const ::testing::TestParamInfo<FlexCase>& info) { return std::string(info.param.name); });

// The words of a run of text inside a flex container keep the spaces
// between them: the container is as wide as the run in an inline block
// and its other item.
TEST_F(Engine, TextRunInAFlexContainerKeepsItsSpaces) {
  auto page = LoadPage(
      "<!DOCTYPE html><body><div id=f style=\"display:inline-flex\">Instance methods<i style=\"width:20px\"></i>"
      "</div><br><span id=s style=\"display:inline-block\">Instance methods</span>");
  ScriptValue widths;
  page->script().Run(
      "var w = function (id) { return document.getElementById(id).getBoundingClientRect().width; };"
      "w('f') + ' ' + (w('s') + 20)",
      &widths);
  const size_t space = widths.text.find(' ');
  ASSERT_NE(space, std::string::npos);
  EXPECT_EQ(widths.text.substr(0, space), widths.text.substr(space + 1));
}

}  // namespace
