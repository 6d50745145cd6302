// calc(), min(), max() and clamp() lengths as the layout works them out,
// read back through a page script's offsets: rem of the root's font size
// (20 px) in a box of 10 px, several units in one sum, declarations whose
// sums mix lengths and numbers dropped for the one before, and the margin
// and padding shorthands of one to four values. Each expected box is a
// browser's for the same page (checked once).

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "EngineFixture.h"
#include "platform/browser/script/Script.h"

using namespace platform;
using namespace platform::browser;

namespace {

struct MathCase {
  const char* name;
  const char* style;  // of the 10 px high box measured, in a block 200 px wide
  const char* inner;  // of a 10 px high block inside it
  // "margin top right bottom left / padding top right bottom left /
  // offset width x height / the inner block's width"
  const char* expected;
};

void PrintTo(const MathCase& c, std::ostream* out) { *out << c.style; }

// Where the box and its neighbours stand gives its margins and paddings:
// a block 1 px high above it, the inner block, a block below it.
std::string MathPage(const MathCase& c) {
  return std::string("<!DOCTYPE html><html style=\"font-size:20px\"><body style=\"margin:0\">"
                     "<div style=\"width:200px;font-size:10px\"><div id=\"a\" style=\"height:1px\"></div>"
                     "<div id=\"t\" style=\"height:10px;") +
         c.style + "\"><div id=\"c\" style=\"height:10px;" + c.inner +
         "\"></div></div><div id=\"n\" style=\"height:10px\"></div></div>"
         "<script>function f() {"
         "  var a = document.getElementById('a'), t = document.getElementById('t'), c = document.getElementById('c'),"
         "    n = document.getElementById('n');"
         "  var mT = t.offsetTop - a.offsetTop - 1, mL = t.offsetLeft, mR = 200 - mL - t.offsetWidth,"
         "    mB = n.offsetTop - t.offsetTop - t.offsetHeight;"
         "  var pT = c.offsetTop - t.offsetTop, pL = c.offsetLeft - t.offsetLeft, pR = t.offsetWidth - pL - c.offsetWidth,"
         "    pB = t.offsetHeight - pT - c.offsetHeight;"
         "  return [mT, mR, mB, mL].join(' ') + ' / ' + [pT, pR, pB, pL].join(' ') + ' / ' + t.offsetWidth + 'x' +"
         "    t.offsetHeight + ' / ' + c.offsetWidth; }</script></body></html>";
}

class MathLengths : public Engine, public ::testing::WithParamInterface<MathCase> {};

TEST_P(MathLengths, LayOutAsABrowserDoes) {
  auto page = LoadPage(MathPage(GetParam()));
  ScriptValue value;
  page->script().Call("f", {}, &value);
  EXPECT_EQ(value.text, GetParam().expected);
  EXPECT_TRUE(listener_.errors.empty());
}

// What a dropped width leaves: the 50 px declared before it.
constexpr const char* kDropped = "0 150 0 0 / 0 0 0 0 / 50x10 / 50";

const MathCase kMathCases[] = {
    {"RemInCalc", "margin-left:calc(1rem + 5px)", "", "0 0 0 25 / 0 0 0 0 / 175x10 / 175"},
    {"RemEmPercentAndPixelsInOneSum", "width:calc(50% + 1rem - 1em + 5px)", "", "0 85 0 0 / 0 0 0 0 / 115x10 / 115"},
    {"RemInMin", "width:min(3rem, 100px)", "", "0 140 0 0 / 0 0 0 0 / 60x10 / 60"},
    {"RemInMax", "width:max(2rem, 10px)", "", "0 160 0 0 / 0 0 0 0 / 40x10 / 40"},
    {"RemInClamp", "padding-left:clamp(1rem, 50px, 2rem)", "", "0 0 0 0 / 0 0 0 40 / 200x10 / 160"},
    {"FontSizeByCalcOfRem", "font-size:calc(1rem + 2px)", "width:2em", "0 0 0 0 / 0 156 0 0 / 200x10 / 44"},
    {"FontSizeByMaxOfRem", "font-size:max(1rem, 5px)", "width:2em", "0 0 0 0 / 0 160 0 0 / 200x10 / 40"},
    {"InchesLessPixels", "width:calc(1in - 16px)", "", "0 120 0 0 / 0 0 0 0 / 80x10 / 80"},
    {"PercentTimesANumberPlusEms", "width:calc(2 * 10% + 3em)", "", "0 130 0 0 / 0 0 0 0 / 70x10 / 70"},
    {"BracketedSumDivided", "width:calc((100% - 20px) / 3)", "", "0 140 0 0 / 0 0 0 0 / 60x10 / 60"},
    {"NestedCalcAndMin", "width:calc(calc(10px * 3) + min(5%, 1em))", "", "0 160 0 0 / 0 0 0 0 / 40x10 / 40"},
    {"UpperCase", "width:CALC(1REM + 10PX)", "", "0 170 0 0 / 0 0 0 0 / 30x10 / 30"},
    {"LengthPlusNumberDropped", "width:50px;width:calc(10px + 5)", "", kDropped},
    {"NumberDropped", "width:50px;width:calc(5)", "", kDropped},
    {"ZeroNumberDropped", "width:50px;width:calc(0)", "", kDropped},
    {"LengthTimesLengthDropped", "width:50px;width:calc(10px * 2px)", "", kDropped},
    {"LengthByLengthDropped", "width:50px;width:calc(10px / 2px)", "", kDropped},
    {"MaxOfLengthAndNumberDropped", "width:50px;width:max(10px, 5)", "", kDropped},
    {"MinOfLengthAndNumberDropped", "width:50px;width:min(10px, 5)", "", kDropped},
    {"ClampOfLengthsAndANumberDropped", "width:50px;width:clamp(5px, 1, 9px)", "", kDropped},
    {"PlusWithoutBlanksDropped", "width:50px;width:calc(10px+5px)", "", kDropped},
    {"NegativeLengthAfterALengthDropped", "width:50px;width:calc(10px -5px)", "", kDropped},
    {"MissingTermDropped", "width:50px;width:calc(10px + )", "", kDropped},
    {"ShorthandWithAnInvalidSumDropped", "margin:3px;margin:10px calc(10px + 5)", "",
     "3 3 3 3 / 0 0 0 0 / 194x10 / 194"},
    {"MarginOfOne", "margin:calc(5px + 5px)", "", "10 10 10 10 / 0 0 0 0 / 180x10 / 180"},
    {"MarginOfTwo", "margin:calc(2px * 3) calc(10% + 1rem)", "", "6 40 6 40 / 0 0 0 0 / 120x10 / 120"},
    {"MarginOfThree", "margin:calc(1px + 1px) calc(2px + 2px) calc(3px + 3px)", "",
     "2 4 6 4 / 0 0 0 0 / 192x10 / 192"},
    {"MarginOfFour", "margin:calc(1px) calc(2px) calc(3px) calc(4px)", "", "1 2 3 4 / 0 0 0 0 / 194x10 / 194"},
    {"NegativeMargins", "margin:0 calc(10px - 20px)", "", "0 -10 0 -10 / 0 0 0 0 / 220x10 / 220"},
    {"PaddingOfOne", "padding:calc(1rem / 4)", "", "0 0 0 0 / 5 5 5 5 / 200x20 / 190"},
    {"PaddingOfTwo", "padding:calc(1em) calc(1rem)", "", "0 0 0 0 / 10 20 10 20 / 200x30 / 160"},
    {"PaddingOfThree", "padding:calc(1px + 1px) calc(2px + 2px) calc(3px + 3px)", "",
     "0 0 0 0 / 2 4 6 4 / 200x18 / 192"},
    {"PaddingOfThreeWithPlainLengths", "padding:5px calc(1rem - 5px) 7px", "", "0 0 0 0 / 5 15 7 15 / 200x22 / 170"},
    {"PaddingOfFour", "padding:calc(1rem) 2px calc(1em + 1px) min(3px, 1em)", "",
     "0 0 0 0 / 20 2 11 3 / 200x41 / 195"},
    // Lengths of the containing block, worked out at each layout.
    {"WidthByCalcWithLeftMarginAuto", "width:calc(50% - 20px);margin-left:auto", "", "0 0 0 120 / 0 0 0 0 / 80x10 / 80"},
    {"LeftMarginByCalcIsNotAuto", "width:100px;margin-left:calc(10% - 10px);margin-right:auto", "",
     "0 90 0 10 / 0 0 0 0 / 100x10 / 100"},
    {"RightMarginByCalcWithLeftAuto", "width:100px;margin-left:auto;margin-right:calc(25% - 10px)", "",
     "0 40 0 60 / 0 0 0 0 / 100x10 / 100"},
    {"MinWidthByCalcOverWidthByCalc", "width:calc(10% + 5px);min-width:calc(25% + 10px)", "",
     "0 140 0 0 / 0 0 0 0 / 60x10 / 60"},
    {"MaxWidthByCalc", "max-width:calc(50% - 50px)", "", "0 150 0 0 / 0 0 0 0 / 50x10 / 50"},
    {"InnerWidthByCalcOfACalcWidth", "width:calc(50% + 20px)", "width:calc(50% - 10px)",
     "0 80 0 0 / 0 70 0 0 / 120x10 / 50"},
    {"MinHeightByCalc", "min-height:calc(1rem + 5px)", "", "0 0 0 0 / 0 0 15 0 / 200x25 / 200"},
    {"MaxHeightByCalc", "max-height:calc(1rem - 15px)", "", "0 0 0 0 / 0 0 -5 0 / 200x5 / 200"},
    // The inner block's offsets are of the box, its offset parent.
    {"OffsetsByCalc", "position:relative;left:calc(10% + 5px);top:calc(1rem / 4)", "",
     "5 -25 -5 25 / -6 25 6 -25 / 200x10 / 200"},
};

INSTANTIATE_TEST_SUITE_P(Css, MathLengths, ::testing::ValuesIn(kMathCases),
                         [](const ::testing::TestParamInfo<MathCase>& info) { return info.param.name; });

}  // namespace
