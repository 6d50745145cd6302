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
};

INSTANTIATE_TEST_SUITE_P(Layout, Flex, ::testing::ValuesIn(kFlexCases),
                         [](const ::testing::TestParamInfo<FlexCase>& info) { return std::string(info.param.name); });

}  // namespace
