// How pages look: small pages per feature of HTML's default rendering, drawn
// through the page into a memory DC, with the boxes they draw found by their
// colours in the picture.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"

using namespace platform;
using namespace platform::browser;

namespace {

// The picture of a page drawn at the engine's view size.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // rows top-down

  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Mostly red: red text's pixels, smoothed at its edges.
  bool Reddish(int x, int y) const {
    const COLORREF c = at(x, y);
    return GetRValue(c) > 200 && GetGValue(c) < 120 && GetBValue(c) < 120;
  }
  // The smallest rectangle holding every pixel of `color` (every reddish
  // one for `reddish`); empty when none.
  RECT Box(COLORREF color, bool reddish = false) const {
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (reddish ? !Reddish(x, y) : at(x, y) != color) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
    if (box.right == 0) box = RECT{0, 0, 0, 0};
    return box;
  }
  // Pixels of row `y` that are not white, from `left` up to `right`.
  int Inked(int y, int left, int right) const {
    int n = 0;
    for (int x = left; x < right; ++x) n += at(x, y) != RGB(255, 255, 255);
    return n;
  }
};

class PageDrawing : public Engine {
 protected:
  Picture Draw(const std::string& html, int width = 300, int height = 200) {
    engine_->SetViewSize(width, height);
    std::shared_ptr<Page> page = LoadPage(html);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = MakeSurface(dc, width, height);
    RECT bounds{0, 0, width, height};
    Picture picture;
    picture.width = width;
    picture.height = height;
    if (page && page->Draw(dc, bounds)) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.pixels.push_back(GetPixel(dc, x, y));
      }
    }
    DeleteDC(dc);
    DeleteObject(bitmap);
    if (const char* dump = std::getenv("PAGE_DUMP")) {
      FILE* f = std::fopen((std::string(dump) + std::to_string(pages_) + ".ppm").c_str(), "wb");
      std::fprintf(f, "P6 %d %d 255\n", width, height);
      for (COLORREF c : picture.pixels) {
        std::fputc(GetRValue(c), f);
        std::fputc(GetGValue(c), f);
        std::fputc(GetBValue(c), f);
      }
      std::fclose(f);
    }
    return picture;
  }
};

TEST_F(PageDrawing, PageIsLaidOutAtTheClientWidthLessTheScrollBar) {
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  Picture p = Draw("<body style=\"margin:0\"><div style=\"height:20px;background:#ff0000\"></div>", 300);
  RECT red = p.Box(RGB(255, 0, 0));
  EXPECT_EQ(red.left, 0);
  EXPECT_EQ(red.right, 300 - bar);
  EXPECT_EQ(engine_->current()->ScrollWidth(), 300 - bar);
  // The page scrolls by what it holds past the client width.
  Draw("<body style=\"margin:0\"><div style=\"width:600px;height:20px\"></div>", 300);
  engine_->current()->ScrollTo(10000, 0);
  EXPECT_EQ(engine_->current()->scrollX(), 300 + bar);
}


constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
const std::string kRedBox = "background-color:#ff0000";

// A box a page draws in red, where HTML's rendering puts it.
struct BoxCase {
  const char* name;
  const char* html;
  // In the 300 px view: 283 px of page, 8 px body margins. In quirks mode
  // (no doctype) a line of boxes without text is as tall as its boxes.
  RECT expected;
};

class RedBox : public PageDrawing, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(RedBox, IsWhereBrowsersPutIt) {
  Picture p = Draw(GetParam().html);
  RECT box = p.Box(kRed);
  const RECT& e = GetParam().expected;
  EXPECT_EQ(box.left, e.left);
  EXPECT_EQ(box.top, e.top);
  EXPECT_EQ(box.right, e.right);
  EXPECT_EQ(box.bottom, e.bottom);
}

const BoxCase kBoxCases[] = {
    {"TableSizeAndColour", "<table bgcolor=\"#ff0000\" width=100 height=40 cellspacing=0><tr><td></td></tr></table>",
     {8, 8, 108, 48}},
    {"TablePercentWidth", "<table bgcolor=ff0000 width=\"50%\" height=10><tr><td></td></tr></table>", {8, 8, 141, 18}},
    {"TableCentred", "<table bgcolor=\"#ff0000\" width=100 height=10 align=center><tr><td></td></tr></table>",
     {91, 8, 191, 18}},
    {"CellPaddingAndBorders",
     "<table border=1 cellpadding=5 cellspacing=0><tr><td><div style=\"width:10px;height:10px;background:#f00\">"
     "</div></td></tr></table>",
     {15, 15, 25, 25}},
    {"CellSpacing",
     "<table cellspacing=10 cellpadding=0><tr><td><div style=\"width:10px;height:10px;background:#f00\"></div>"
     "</td></tr></table>",
     {18, 18, 28, 28}},
    {"CellColourAndSize", "<table cellspacing=0 cellpadding=0><tr><td bgcolor=red width=50 height=30></td></tr></table>",
     {8, 8, 58, 38}},
    {"CellAlignsRightAndBottom",
     "<table cellspacing=0 cellpadding=0><tr><td width=100 height=50 align=right valign=bottom>"
     "<div style=\"display:inline-block;width:10px;height:10px;background:#f00\"></div></td></tr></table>",
     {98, 48, 108, 58}},
    {"RowAlignReachesItsCells",
     "<table cellspacing=0 cellpadding=0><tr valign=top><td width=100 height=50>"
     "<div style=\"width:10px;height:10px;background:#f00\"></div></td></tr></table>",
     {8, 8, 18, 18}},
    {"CellsCentreVertically",
     "<table cellspacing=0 cellpadding=0><tr><td height=50><div style=\"width:10px;height:10px;background:#f00\">"
     "</div></td></tr></table>",
     {8, 28, 18, 38}},
    {"HeaderCellsCentre",
     "<table cellspacing=0 cellpadding=0 width=100><tr><th><div style=\"display:inline-block;width:10px;"
     "height:10px;background:#f00\"></div></th></tr></table>",
     {53, 8, 63, 18}},
    {"CaptionCentred",
     "<table cellspacing=0 width=100><caption><img style=\"width:10px;height:10px;background:#f00\"></caption>"
     "<tr><td></td></tr></table>",
     {53, 8, 63, 18}},
    // One line of 20 px, as wide as its words in DejaVu Serif.
    {"CellKeepsItsLineWithNowrap",
     "<table cellspacing=0 cellpadding=0 width=50><tr><td nowrap style=\"background:#f00;line-height:20px\">"
     "word word word word</td></tr></table>",
     {8, 8, 187, 28}},
    // A cell's height attribute is of its border box, its width of its content box.
    {"CellHeightHoldsItsPadding",
     "<table cellspacing=0 cellpadding=5><tr><td height=50 style=\"background:#f00\"></td></tr></table>",
     {8, 8, 18, 58}},
    {"CellWidthAddsItsPadding",
     "<table cellspacing=0 cellpadding=5><tr><td width=50 style=\"background:#f00\"></td></tr></table>",
     {8, 8, 68, 18}},
    // A nested table asks its cell for its borders too: its words stay on one line.
    // In quirks mode the table's line height is normal, not its cell's 20 px
    // (checked against chromium).
    {"NestedTableKeepsItsLine",
     "<table cellspacing=0 cellpadding=0><tr><td style=\"background:#f00;line-height:20px\"><table border=5 "
     "cellspacing=0 cellpadding=0><tr><td>word word</td></tr></table></td></tr></table>",
     {14, 14, 101, 33}},
    // Width past the columns' widest goes to auto columns by their widest (20:60),
    // else to fixed ones by their widths (50:100).
    {"ExtraWidthGoesByContent",
     "<table width=200 cellspacing=0 cellpadding=0><tr><td style=\"background:#f00\"><div style=\"width:20px;"
     "height:10px\"></div></td><td><div style=\"width:60px;height:10px\"></div></td></tr></table>",
     {8, 8, 58, 18}},
    {"ExtraWidthGoesToFixedColumns",
     "<table width=300 cellspacing=0 cellpadding=0><tr><td width=50 style=\"background:#f00;height:10px\"></td>"
     "<td width=100 style=\"height:10px\"></td></tr></table>",
     {8, 8, 108, 18}},
    // A cell spanning columns is as wide as they are with the spacing
    // between them; what its content needs past theirs widens them by their
    // widest (40:20, then 20:20:40).
    {"SpanningCellIsItsColumnsAndTheSpacingBetween",
     "<table cellspacing=10 cellpadding=0><tr><td colspan=2 style=\"background:#f00\"><div style=\"width:190px;"
     "height:10px\"></div></td></tr><tr><td><div style=\"width:40px;height:10px\"></div></td><td><div style=\""
     "width:20px;height:10px\"></div></td></tr></table>",
     {18, 18, 208, 28}},
    {"SpannedColumnEndsWithTheSpanningCell",
     "<table cellspacing=10 cellpadding=0><tr><td colspan=2><div style=\"width:190px;height:10px\"></div></td></tr>"
     "<tr><td><div style=\"width:40px;height:10px\"></div></td><td style=\"background:#f00\"><div style=\""
     "width:20px;height:10px\"></div></td></tr></table>",
     {148, 38, 208, 48}},
    {"CellSpanningThreeColumns",
     "<table cellspacing=5 cellpadding=0><tr><td colspan=3><div style=\"width:170px;height:10px\"></div></td></tr>"
     "<tr><td><div style=\"width:20px;height:10px\"></div></td><td><div style=\"width:20px;height:10px\"></div>"
     "</td><td style=\"background:#f00\"><div style=\"width:40px;height:10px\"></div></td></tr></table>",
     {103, 28, 183, 38}},
    // A cell is as wide as its words; the space that ends a line is not counted.
    {"CellWidthLeavesOutTheSpaceAtTheEnd",
     "<table cellspacing=0 cellpadding=0><tr><td style=\"background:#f00\">Core Library </td></tr></table>",
     {8, 8, 112, 27}},
    {"ColumnKeepsItsTextOnOneLine",
     "<table cellspacing=0 cellpadding=0><tr><td style=\"background:#f00\">Core Library</td><td>"
     "<div style=\"display:inline-block;width:50px;height:10px\"></div> "
     "<div style=\"display:inline-block;width:50px;height:10px\"></div> "
     "<div style=\"display:inline-block;width:50px;height:10px\"></div> </td></tr></table>",
     {8, 8, 112, 27}},
    // Short of room, columns grow from their narrowest towards their widest
    // by how far apart those stand.
    {"ColumnsShareTheRoomByHowFarTheyGrow",
     "<table width=250 cellspacing=0 cellpadding=0><tr><td style=\"background:#f00\"><div style=\"width:20px;"
     "display:inline-block\"></div> <div style=\"width:20px;display:inline-block\"></div></td><td>ab cd ef "
     "gh ij kl mn op qr st uv wx yz ab cd ef gh ij kl mn op qr st uv wx</td></tr></table>",
     {8, 8, 37, 65}},
    {"RowOfThreeColumnsShortOfRoom",
     "<table cellspacing=0 cellpadding=0 style=\"background:#f00\"><tr><td>Core Library</td><td>The library of "
     "the core that holds many words and more words than fit</td><td>Another column of text words</td></tr></table>",
     {8, 8, 275, 122}},
    {"PercentColumnOfText",
     "<table cellspacing=0 cellpadding=0><tr><td width=\"30%\" style=\"background:#f00\">ab cd</td><td>The library "
     "of the core that holds many words and more words than fit</td></tr></table>",
     {8, 8, 88, 84}},
    {"FixedColumnBesideText",
     "<table cellspacing=0 cellpadding=0><tr><td width=100 style=\"background:#f00\">ab</td><td>The library of the "
     "core that holds many words and more words than fit here</td></tr></table>",
     {8, 8, 108, 103}},
    {"TableNarrowerThanItsContent",
     "<table width=50 cellspacing=0 cellpadding=0 style=\"background:#f00\"><tr><td>Libraryword</td><td>xx</td>"
     "</tr></table>",
     {8, 8, 127, 27}},
    // A full-width table in a cell asks for no more than its content.
    {"CellBesideAFullWidthTable",
     "<table cellspacing=0 cellpadding=0><tr><td style=\"background:#f00\">ab</td><td><table width=\"100%\">"
     "<tr><td>x</td></tr></table></td></tr></table>",
     {8, 8, 28, 33}},
    // A cell's content keeps its margins inside the cell.
    {"CellHoldsItsContentsMargins",
     "<!DOCTYPE html><table cellspacing=0 cellpadding=0><tr><td style=\"background:#f00\"><div style=\"margin:10px 0;"
     "width:20px;height:10px\"></div></td></tr></table>",
     {8, 8, 28, 38}},
    {"ColumnElementWidth",
     "<table width=200 cellspacing=0 cellpadding=1><colgroup><col width=\"150\"><col></colgroup><tr>"
     "<td style=\"background:#f00;height:10px\"></td><td>x</td></tr></table>",
     {8, 8, 158, 29}},
    // A row without cells keeps its height; no spacing goes round no columns.
    {"RowWithoutCells",
     "<body style=\"margin:0\"><table cellspacing=10 border=3 cellpadding=0><tr style=\"height:56px\"></tr></table>"
     "<div style=\"height:10px;background:#f00\"></div>",
     {0, 62, 283, 72}},
    {"SpacingInEmsIsCutToWholePixels",
     "<body style=\"margin:0\"><table cellpadding=0 style=\"border-spacing:1em 0.3em\"><tr><td><div style=\""
     "width:20px;height:20px\"></div></td></tr><tr><td><div style=\"width:20px;height:20px\"></div></td></tr><tr>"
     "<td><div style=\"width:20px;height:20px;background:#f00\"></div></td></tr></table>",
     {16, 52, 36, 72}},
    // Words of different elements with no space between break as one.
    {"JoinedWordsKeepTheirColumnWide",
     "<body style=\"margin:0\"><table cellspacing=0 cellpadding=0><tr><td style=\"background:#f00\"><b>Core</b>"
     "Library&nbsp;<i>x</i></td><td>ab cd ef gh ij kl mn op qr st uv wx yz ab cd ef gh ij kl mn op qr st uv wx ab cd "
     "ef gh ij kl mn op qr</td></tr></table>",
     {0, 0, 116, 95}},
    {"CellMarginsDoNotApply",
     "<body style=\"margin:0\"><table cellspacing=0 cellpadding=0><tr><td style=\"margin:10px;padding:0 0 0 8px\">"
     "<div style=\"width:20px;height:10px;background:#f00\"></div></td></tr></table>",
     {8, 0, 28, 10}},
    // Nor margins by calc() (checked against chromium).
    {"CellMarginsByCalcDoNotApply",
     "<body style=\"margin:0\"><table cellspacing=0 cellpadding=0><tr><td style=\"margin:calc(2% + 4px);"
     "padding:0 0 0 8px\"><div style=\"width:20px;height:10px;background:#f00\"></div></td></tr></table>",
     {8, 0, 28, 10}},
    // A drawn border without a width is medium; thin and thick as browsers
    // draw them (checked against chromium: 3 px, and 1 px and 5 px).
    {"BorderStyleAloneIsMedium",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"border-style:solid;border-color:#fff\">"
     "<div style=\"height:10px;background:#f00\"></div></div>",
     {3, 3, 280, 13}},
    {"BorderWidthKeywords",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"border-style:solid;border-width:thin thick;"
     "border-color:#fff\"><div style=\"height:10px;background:#f00\"></div></div>",
     {5, 1, 278, 11}},
    {"CenterElement", "<center><div style=\"display:inline-block;width:100px;height:10px;background:#f00\"></div>",
     {91, 8, 191, 18}},
    // center and align=center centre the blocks inside too, down to one
    // that sets its own text-align.
    {"CenterCentresTables",
     "<center><table bgcolor=\"#ff0000\" cellspacing=0 width=100 height=10><tr><td></td></tr></table></center>",
     {91, 8, 191, 18}},
    {"AlignedDivCentresBlocksInside",
     "<div align=center><div><div style=\"width:100px;height:10px;background:#f00\"></div></div></div>",
     {91, 8, 191, 18}},
    {"OwnTextAlignStopsCentring",
     "<center><div style=\"text-align:left\"><div style=\"width:100px;height:10px;background:#f00\"></div></div>"
     "</center>",
     {8, 8, 108, 18}},
    {"ParagraphAlign", "<p align=right style=\"margin:0\"><img style=\"width:50px;height:10px;background:#f00\">",
     {225, 8, 275, 18}},
    {"HeadingAlign", "<h3 align=center style=\"margin:0\"><img style=\"width:50px;height:10px;background:#f00\">",
     {116, 8, 166, 18}},
    {"HiddenAttribute", "<div hidden style=\"height:20px;background:#f00\"></div>", {0, 0, 0, 0}},
    {"HiddenInput", "<input type=hidden style=\"background:#f00\">", {0, 0, 0, 0}},
    {"BlockquoteIndent", "<!DOCTYPE html><blockquote><div style=\"height:10px;background:#f00\"></div></blockquote>",
     {48, 16, 235, 26}},
    {"DefinitionIndent", "<dl style=\"margin:0\"><dd><div style=\"height:10px;background:#f00\"></div></dl>",
     {48, 8, 275, 18}},
    {"ImageSpacing", "<img hspace=5 vspace=7 width=20 height=10 style=\"background:#f00\">", {13, 15, 33, 25}},
    {"ImageBorder", "<img border=3 width=20 height=10 style=\"border-color:#f00\">", {8, 8, 34, 24}},
    {"ImageFloatsRight", "<img align=right width=20 height=10 style=\"background:#f00\">", {255, 8, 275, 18}},
    // A rule's size and width are of its content, inside its 1 px border.
    {"RuleOfWidthAndSizeWithoutShade",
     "<hr noshade size=6 width=100 align=left style=\"margin-top:0;color:#f00;background-color:#f00\">",
     {9, 9, 109, 13}},
    {"HeadingSixMargins", "<!DOCTYPE html><body style=\"margin:0\"><h6 style=\"background:#f00;line-height:10px\">x</h6>",
     {0, 25, 283, 35}},
    // Quirks mode's lines without text: an empty inline block takes no
    // height; space between boxes counts as text. With a doctype the line
    // keeps its 19 px.
    {"QuirksLineWithoutTextHasNoStrut",
     "<body style=\"margin:0\"><div style=\"background:#f00\"><a name=x style=\"display:inline-block\"></a>"
     "<div style=\"height:10px\"></div></div>",
     {0, 0, 283, 10}},
    {"QuirksSpaceBetweenBoxesKeepsTheStrut",
     "<body style=\"margin:0\"><div style=\"background:#f00\"><img style=\"width:10px;height:15px\"> "
     "<img style=\"width:10px;height:15px\"></div>",
     {0, 0, 283, 19}},
    {"StandardLineWithoutTextKeepsItsStrut",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"background:#f00\"><a name=x style=\"display:"
     "inline-block\"></a><div style=\"height:10px\"></div></div>",
     {0, 0, 283, 29}},
    // Lengths round to the nearest pixel: a 23.8 px line; ems of a
    // 14.4 px font.
    {"NumberLineHeightRounds",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"font-size:17px;line-height:1.4;background:#f00\">ab</div>",
     {0, 0, 283, 24}},
    // A line of words is as wide as its text in fractions of a pixel: 14 px
    // spaces are 4.45 px, not 4.
    {"LineOfWordsIsItsExactWidth",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"float:left;font-family:sans-serif;font-size:14px;"
     "line-height:20px;background:#f00\">the cat is on the mat and it is a fat cat</div>",
     {0, 0, 269, 20}},
    // Words are set with their font's kerning: AV, VA, WA, AT and To close
    // up (checked against chromium: 98.75 px; 106 unkerned).
    {"KernedWordIsItsShapedWidth",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"float:left;font-family:serif;font-size:16px;"
     "line-height:20px;background:#f00\">AVAWAVATo</div>",
     {0, 0, 99, 20}},
    {"EmMarginRounds",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"font-size:90%;margin-top:2.5em;height:10px;"
     "background:#f00\"></div>",
     {0, 36, 283, 46}},
    {"MarginCollapsesThroughParents",
     "<body style=\"margin:0\"><div style=\"background:#f00\"><div><p style=\"margin:16px 0;line-height:20px\">x"
     "</p></div></div>",
     {0, 16, 283, 36}},
    {"BottomMarginCollapsesThroughParents",
     "<body style=\"margin:0\"><div><div><p style=\"margin:0 0 16px;line-height:20px\">x</p></div></div>"
     "<div style=\"margin-top:8px;height:10px;background:#f00\"></div>",
     {0, 36, 283, 46}},
    // A parent's negative top margin and its first child's positive one
    // collapse to their sum.
    {"NegativeMarginCollapsesWithItsFirstChilds",
     "<body style=\"margin:0\"><div style=\"height:10px\"></div><div style=\"margin-top:-20px\"><p style=\""
     "margin:30px 0 0;height:10px;background:#f00\"></p></div>",
     {0, 20, 283, 30}},
    // rem lengths rounded, not cut down: .7rem margins are 11 px.
    {"RemMarginsRounded",
     "<body style=\"margin:0\"><div style=\"height:10px;margin-bottom:.7rem\"></div><div style=\"height:10px;"
     "margin-bottom:.7rem\"></div><div style=\"height:10px;background:#f00\"></div>",
     {0, 42, 283, 52}},
    // A line height in percent or em is inherited as the pixels it made.
    {"PercentLineHeightInheritedAsPixels",
     "<body style=\"margin:0\"><div style=\"line-height:125%\"><div style=\"font-size:32px;background:#f00\">x</div>"
     "</div>",
     {0, 0, 283, 20}},
    // Of the font size before rounding: 125% of 14.4 px is 18 px.
    {"PercentLineHeightOfAFractionalFontSize",
     "<body style=\"margin:0\"><div style=\"font-size:90%;line-height:125%;background:#f00\">x</div>",
     {0, 0, 283, 18}},
    {"EmLineHeightInheritedAsPixels",
     "<body style=\"margin:0\"><div style=\"line-height:1.5em\"><div style=\"font-size:32px;background:#f00\">x</div>"
     "</div>",
     {0, 0, 283, 24}},
    // Lines of a fractional height stack in fractions, from block to block:
    // five of 21.6 px end at 108 px, five of 19.6 px at 98 px.
    {"EmLineHeightsAddUpInFractions",
     "<!DOCTYPE html><body style=\"margin:0;font:14.4px sans-serif\"><div style=\"line-height:1.5em\">"
     "<p style=\"margin:0\">a</p><p style=\"margin:0\">b</p><p style=\"margin:0\">c</p><p style=\"margin:0\">d</p>"
     "<p style=\"margin:0\">e</p></div><div style=\"height:10px;background:#f00\"></div>",
     {0, 108, 283, 118}},
    {"NumberLineHeightsAddUpInFractions",
     "<!DOCTYPE html><body style=\"margin:0;font:14px sans-serif;line-height:1.4\"><p style=\"margin:0\">a<br>b</p>"
     "<p style=\"margin:0\">c</p><p style=\"margin:0\">d<br>e</p><div style=\"height:10px;background:#f00\"></div>",
     {0, 98, 283, 108}},
    // Each inline box's line height is centred on its own font about the
    // baseline, the block's (the strut) among them: 22.5 and 21.5 px lines
    // where each line height is 21 px. Quirks mode leaves out the strut of
    // a line whose text is all in inline boxes: 21 and 21 px.
    {"LargerTextGrowsItsLine",
     "<!DOCTYPE html><body style=\"margin:0;font:14px sans-serif\"><p style=\"line-height:21px;margin:0\">"
     "<a style=\"font-size:18px\">A</a><br><i style=\"font-size:12.6px\">b</i></p><div style=\"height:10px;"
     "background:#f00\"></div>",
     {0, 44, 283, 54}},
    {"QuirksLineOfTextInBoxesHasNoStrut",
     "<body style=\"margin:0;font:14px sans-serif\"><p style=\"line-height:21px;margin:0\"><a style=\"font-size:"
     "18px\">A</a><br><i style=\"font-size:12.6px\">b</i></p><div style=\"height:10px;background:#f00\"></div>",
     {0, 42, 283, 52}},
    // A box sized to its content holds the right padding of the inline box
    // its last word ends: its line does not wrap.
    {"InlineBlockHoldsTheEndsOfItsInlineBoxes",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"display:inline-block;background:#f00\">ab <span style=\""
     "padding-right:20px\">cd</span></div>",
     {0, 0, 64, 19}},
    // A line grows to hold raised and lowered text with its own line height.
    {"SuperscriptGrowsItsLine",
     "<body style=\"margin:0;line-height:20px\"><p style=\"margin:0\">a</p><p style=\"margin:0;background:#f00\">"
     "line <sup>2</sup></p>",
     {0, 20, 283, 45}},
    {"SubscriptGrowsItsLine", "<body style=\"margin:0\"><p style=\"margin:0;background:#f00\">line <sub>2</sub></p>",
     {0, 0, 283, 22}},
    // Line breaks: a line each, and an empty line where one stands alone.
    {"LineBreak", "<body style=\"margin:0\"><p style=\"margin:0;background:#f00\">a<br>b</p>", {0, 0, 283, 38}},
    {"LineBreakAloneOnItsLine", "<body style=\"margin:0\"><p style=\"margin:0;background:#f00\">a<br>\n<br>b</p>",
     {0, 0, 283, 57}},
    {"LineBreaksFirstAndLast", "<body style=\"margin:0\"><p style=\"margin:0;background:#f00\"><br>b<br></p>",
     {0, 0, 283, 38}},
    // Sibling margins collapse after a block with a bottom border or padding too.
    {"MarginsCollapseAfterABorder",
     "<body style=\"margin:0\"><div style=\"border-bottom:1px solid #000;height:10px;margin-bottom:16px\"></div>"
     "<div style=\"margin-top:10px;height:10px;background:#f00\"></div>",
     {0, 27, 283, 37}},
    {"MarginsCollapseAfterPadding",
     "<body style=\"margin:0\"><div style=\"padding-bottom:5px;margin-bottom:10px\"></div>"
     "<div style=\"margin-top:16px;height:10px;background:#f00\"></div>",
     {0, 21, 283, 31}},
    {"MarginsCollapseAfterARule",
     "<body style=\"margin:0\"><hr><div style=\"margin-top:20px;height:10px;background:#f00\"></div>",
     {0, 30, 283, 40}},
    // A block inside an inline stands among the blocks, margins collapsing.
    {"BlockInsideAnInline",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"height:10px;margin-bottom:16px\"></div><div><div>\n"
     "<a id=x>\n<p style=\"margin:16px 0;height:10px;background:#f00\"></p>\n</a></div></div>",
     {0, 26, 283, 36}},
    // An inline holding only white space (an anchor the parser reopened)
    // stands before the block: the margins still collapse past it.
    {"MarginsCollapsePastABlankInline",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"height:10px;margin-bottom:20px\"></div><div><a>\n"
     "<div><h3 style=\"margin:16px 0;line-height:10px;background:#f00\">y</h3><a href=x>e</a></div></a></div>",
     {0, 30, 283, 40}},
    // An inline holding a block is split around it: what it holds after the
    // block begins the line after, with what follows it; what it holds
    // before ends the line before (checked against chromium).
    {"TheEndOfAnInlineAroundABlockJoinsTheLineAfter",
     "<!DOCTYPE html><body style=\"margin:0;line-height:20px\"><span><i style=\"display:inline-block;width:30px;"
     "height:10px;vertical-align:top\"></i><div style=\"height:10px\"></div><i style=\"display:inline-block;"
     "width:30px;height:10px;vertical-align:top\"></i></span><i style=\"display:inline-block;width:20px;height:10px;"
     "vertical-align:top;background:#f00\"></i>",
     {30, 30, 50, 40}},
    {"TheStartOfAnInlineAroundABlockJoinsTheLineBefore",
     "<!DOCTYPE html><body style=\"margin:0;line-height:20px\"><i style=\"display:inline-block;width:20px;"
     "height:10px;vertical-align:top\"></i><span><i style=\"display:inline-block;width:30px;height:10px;"
     "vertical-align:top;background:#f00\"></i><div style=\"height:10px\"></div></span>",
     {20, 0, 50, 10}},
    // A kept line break ends the line it stands on: first in a box, or
    // right after a block, that line is an empty one (checked against chromium).
    {"AKeptLineBreakFirstInAPreEndsAnEmptyLine",
     "<!DOCTYPE html><body style=\"margin:0;line-height:20px\"><pre style=\"margin:0\">\n\n<b>\nA</b></pre>"
     "<div style=\"height:10px;background:#f00\"></div>",
     {0, 60, 283, 70}},
    {"AKeptLineBreakAfterABlockEndsAnEmptyLine",
     "<!DOCTYPE html><body style=\"margin:0;line-height:20px\"><pre style=\"margin:0\">A<div>x</div>\n\nB</pre>"
     "<div style=\"height:10px;background:#f00\"></div>",
     {0, 100, 283, 110}},
    // A word wider than its line breaks where overflow-wrap (or word-wrap)
    // says break-word: its pieces fill lines of their own; the word after
    // it shares the last one (checked against chromium).
    {"ALongWordBreaksWhereWordWrapSaysBreakWord",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"width:50px;word-wrap:break-word;font:10px monospace;"
     "line-height:20px\">x aaaaaaaaaaaaaaaaaaaa</div><div style=\"height:10px;background:#f00\"></div>",
     {0, 80, 283, 90}},
    {"ALongWordInAnInlineBreaksWhereOverflowWrapSaysBreakWord",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"width:50px;overflow-wrap:break-word;font:10px monospace;"
     "line-height:20px\"><b>bbbbbbbbbbbbbbbbbbbbbbbbbb</b> c</div><div style=\"height:10px;background:#f00\"></div>",
     {0, 80, 283, 90}},
    {"MarginsCollapseThroughAnEmptyBlock",
     "<body style=\"margin:0\"><div style=\"height:10px;margin-bottom:20px\"></div><p style=\"margin:16px 0\"></p>"
     "<p></p><div style=\"margin-top:5px;height:10px;background:#f00\"></div>",
     {0, 30, 283, 40}},
    // A negative first margin joins its parent's.
    {"NegativeFirstChildMarginLeavesItsParent",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"height:30px\"></div><div style=\"background:#f00;"
     "margin-top:5px\"><div style=\"margin-top:-10px;height:10px\"></div></div>",
     {0, 25, 283, 35}},
    // A last child's bottom margin leaves its parent past the child's own
    // border or padding, but not a parent of fixed height.
    {"MarginLeavesAParentPastARule",
     "<!DOCTYPE html><body style=\"margin:0\"><div><div style=\"height:10px\"></div><hr></div>"
     "<div style=\"margin-top:16px;height:10px;background:#f00\"></div>",
     {0, 36, 283, 46}},
    {"MarginLeavesAParentPastPadding",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"background:#f00\"><pre style=\"line-height:10px;"
     "padding:2px\">x</pre></div>",
     {0, 13, 283, 27}},
    {"FixedHeightKeepsTheLastMargin",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"height:30px\"><div style=\"height:10px;"
     "margin-bottom:20px\"></div></div><div style=\"margin-top:5px;height:10px;background:#f00\"></div>",
     {0, 35, 283, 45}},
    // Boxes that hold their own floats keep their children's margins.
    {"OverflowHiddenKeepsMargins",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"background:#f00;overflow:hidden\"><div style=\""
     "margin:20px 0;height:10px\"></div></div>",
     {0, 0, 283, 50}},
    {"InlineBlockKeepsMargins",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"display:inline-block;width:50px;vertical-align:top;"
     "background:#f00\"><div style=\"margin:20px 0;height:10px\"></div></div>",
     {0, 0, 50, 50}},
    {"SiblingMarginsCollapse",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"margin-bottom:20px;height:10px\"></div><div style=\""
     "margin-top:10px;height:10px;background:#f00\"></div>",
     {0, 30, 283, 40}},
    // The largest positive margin and the most negative one.
    {"NegativeMarginsCollapse",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"height:10px;margin-bottom:20px\"></div><div style=\""
     "margin-top:-8px;height:10px;background:#f00\"></div>",
     {0, 22, 283, 32}},
    {"TwoNegativeMarginsCollapse",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"height:30px;margin-bottom:-5px\"></div><div style=\""
     "margin-top:-10px;height:10px;background:#f00\"></div>",
     {0, 20, 283, 30}},
    {"EmptyParagraphCollapsesThrough",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"height:10px\"></div><p></p><div style=\"height:10px;"
     "background:#f00\"></div>",
     {0, 26, 283, 36}},
    {"BorderAndPaddingStopCollapsing",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"background:#f00;border-top:1px solid #f00;"
     "padding-bottom:1px\"><div style=\"margin:20px 0;height:10px\"></div></div>",
     {0, 0, 283, 52}},
    // Quirks mode (no doctype) drops the default margins at the top and
    // bottom of the body and of table cells; the page's own stay.
    {"QuirksModeDropsMarginsAtTheBodyTop",
     "<body style=\"margin:0\"><div></div><div><h6 style=\"background:#f00;line-height:10px\">x</h6></div>",
     {0, 0, 283, 10}},
    {"QuirksModeDropsMarginsInCells",
     "<table cellspacing=0 cellpadding=0><tr><td style=\"background:#f00\"><p style=\"width:20px;height:10px\"></p>"
     "</td></tr></table>",
     {8, 8, 28, 18}},
    {"QuirksModeOfAnOldDoctype",
     "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><body style=\"margin:0\"><h6 style=\""
     "background:#f00;line-height:10px\">x</h6>",
     {0, 0, 283, 10}},
    {"MarginCollapsesThroughBody", "<h1 style=\"margin:20px 0;line-height:10px;background:#f00\">x</h1>",
     {8, 20, 275, 30}},
    {"NestedListsHaveNoGaps",
     "<body style=\"margin:0\"><ul style=\"margin:0\"><li style=\"line-height:20px\">a<ul style=\"background:"
     "#f00\"><li style=\"line-height:20px\">b</ul></ul>",
     {40, 20, 283, 40}},
    {"ClippedByOverflowHidden",
     "<div style=\"overflow:hidden;width:50px;height:20px\"><div style=\"width:200px;height:100px;background:"
     "#f00\"></div></div>",
     {8, 8, 58, 28}},
    {"StyleTextInCommentMarkers",
     "<style><!--\ndiv.a { background: #ff0000 }\n--></style><div class=a style=\"height:10px\"></div>",
     {8, 8, 275, 18}},
    {"BodyColour", "<body bgcolor=\"#ff0000\" style=\"margin:0\"><div style=\"height:300px\"></div>",
     {0, 0, 283, 200}},
    // Flex and grid containers are boxes of their own, their padding kept.
    {"FlexContainerIsABlock",
     "<body style=\"margin:0\"><div style=\"display:flex;padding-top:20px\"><div style=\"width:100px;"
     "height:10px;background:#f00\"></div></div>",
     {0, 20, 100, 30}},
    {"FlexRowItemsStandSideBySide",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"width:50px;height:10px\"></div>"
     "<div style=\"width:20px;height:10px;background:#f00\"></div></div>",
     {50, 0, 70, 10}},
    // The item of order 2 comes second and takes a row of its own; flex
    // lines are as tall as their items, whatever the line height.
    {"FlexRowItemsInOrderFromTheirBasis",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-wrap:wrap;line-height:15px\"><div style=\"order:2;"
     "flex-basis:100%;height:10px;background:#f00\"></div><div style=\"order:1;width:20px;height:10px\"></div>"
     "</div>",
     {0, 10, 283, 20}},
    {"InlineGridIsAnInlineBlock",
     "<body style=\"margin:0\"><span style=\"display:inline-grid;width:50px;height:10px;padding-left:5px;"
     "background:#f00\"></span>",
     {0, 0, 55, 10}},
    // A sidebar pulled back beside a float as wide as the page, as pages
    // with a side column place it; the space between them takes no line.
    {"FloatBesideAFullWidthFloat",
     "<body style=\"margin:0\"><div style=\"float:left;width:100%;height:30px\"></div>\n"
     "<div style=\"float:left;width:50px;margin-left:-100%;height:10px;background:#f00\"></div>",
     {0, 0, 50, 10}},
    // The view has a light scheme and a mouse, and no other preference;
    // features it does not know match nothing.
    {"MediaForTheViewsPreferences",
     "<style>@media screen and (prefers-color-scheme: light) and (hover: hover) and "
     "(prefers-reduced-motion: no-preference) { div { background: #f00 } }</style><div style=\"height:10px\">",
     {8, 8, 275, 18}},
    {"MediaForOtherPreferences",
     "<style>@media (prefers-color-scheme: dark) { div { background: #f00 } } @media (prefers-reduced-motion) {"
     " div { background: #f00 } } @media (some-feature) { div { background: #f00 } }</style>"
     "<div style=\"height:10px\">",
     {0, 0, 0, 0}},
    // Nested rules apply to what they select, their parent's declarations
    // to the parent only.
    {"NestedRules",
     "<style>body { margin: 0; /* { */ & > div.a { height: 10px; p, span { color: red } }\n"
     ".a { background: #f00 } }</style><div class=a></div>",
     {0, 0, 283, 10}},
    {"NestedRuleDeclarationsStayInIt",
     "<style>:not(.dark) { pre { display: block; padding: 1em } }</style>"
     "<div style=\"height:10px;background:#f00\"></div>",
     {8, 8, 275, 18}},
    // Check boxes: 13 px inside a border of the page's, without the
    // border and padding of text fields; 4 px of margin on the left.
    {"CheckBoxSize", "<body style=\"margin:0\"><input type=checkbox style=\"border:1px solid #f00\">",
     {4, 3, 19, 18}},
    // A text field stands on the line's baseline: 15 px above it, 6 below.
    {"TextFieldOnTheBaseline", "<div style=\"background:#f00\">x <input></div>", {8, 8, 275, 29}},
    {"MinWidthWinsOverMaxWidth",
     "<body style=\"margin:0\"><div style=\"min-width:100%;max-width:100px\"><div style=\"height:10px;"
     "background:#f00\"></div></div>",
     {0, 0, 283, 10}},
    // A min-width above the width: the content laid out at it, auto
    // margins centring the box at it, none below 0.
    {"AutoMarginsCentreAtTheMinWidth",
     "<body style=\"margin:0\"><div style=\"width:100px;min-width:201px;margin:auto\">"
     "<div style=\"height:10px;background:#f00\"></div></div>",
     {41, 0, 242, 10}},
    {"AutoMarginsOfABoxWiderThanItsContainer",
     "<body style=\"margin:0\"><div style=\"width:200px\"><div style=\"width:100px;min-width:250px;margin:0 auto;"
     "height:10px;background:#f00\"></div></div>",
     {0, 0, 250, 10}},
    // The generic monospace family's default is 13 px: lines of 15 (12 up,
    // 3 down), where 16 px would give 19. Relative sizes scale by 13/16,
    // keywords read its own table; absolute sizes and other families keep
    // theirs.
    {"PreIsThirteenPixels", "<body style=\"margin:0\"><pre style=\"margin:0;background:#f00\">a\nb</pre>",
     {0, 0, 283, 30}},
    {"MonospaceRelativeSizeScales",
     "<body style=\"margin:0\"><pre style=\"margin:0;font-size:200%;background:#f00\">a</pre>", {0, 0, 283, 30}},
    {"MonospaceKeywordSize",
     "<body style=\"margin:0\"><div style=\"font-family:monospace;font-size:small;background:#f00\">a</div>",
     {0, 0, 283, 14}},
    {"MonospaceUnderAbsoluteSize",
     "<body style=\"margin:0;font-size:16px\"><pre style=\"margin:0;background:#f00\">a</pre>", {0, 0, 283, 19}},
    {"SerifInsideMonospace",
     "<body style=\"margin:0\"><pre style=\"margin:0\"><div style=\"font-family:serif;background:#f00\">a</div>"
     "</pre>",
     {0, 0, 283, 19}},
    {"MonospaceAmongOtherFamilies",
     "<body style=\"margin:0\"><div style=\"font-family:monospace,monospace;background:#f00\">a</div>",
     {0, 0, 283, 19}},
    {"LegacyFontSizeInMonospace",
     "<body style=\"margin:0\"><pre style=\"margin:0\"><font size=2><div style=\"background:#f00\">a</div>"
     "</font></pre>",
     {0, 0, 283, 14}},
    // Fractional font sizes are kept: 8pt is 10.667 px, its line 13 px.
    {"FractionalFontSizeInPoints",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"font-size:8pt;background:#f00\">abc</div>",
     {0, 0, 283, 13}},
    {"FractionalFontSizeLine",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"font-size:10.667px;background:#f00\">abc</div>",
     {0, 0, 283, 13}},
    // rem counts in the root's size: 1.06rem of 20 px is 21.2 px, its 5em
    // line 106 px.
    {"RemFontSizeOfTheRoot",
     "<!DOCTYPE html><html style=\"font-size:20px\"><body style=\"margin:0;font-size:10px\"><div style=\""
     "font-size:1.06rem;line-height:5em;background:#f00\">x</div>",
     {0, 0, 283, 106}},
    {"ImportantFractionalFontSizeLine",
     "<!DOCTYPE html><style>div{font-size:1.06rem !important;line-height:1.3em}</style><body style=\"margin:0\">"
     "<div style=\"background:#f00\">x<br>x<br>x</div>",
     {0, 0, 283, 66}},
    // Numeric weights from 600 draw the bold face.
    {"NumericWeight700IsBold",
     "<!DOCTYPE html><body style=\"margin:0\"><span style=\"font-weight:700;background:#f00\">Apache</span>",
     {0, 0, 66, 19}},
    {"NumericWeight600IsBold",
     "<!DOCTYPE html><body style=\"margin:0\"><span style=\"font-weight:600 !important;background:#f00\">Apache"
     "</span>",
     {0, 0, 66, 19}},
    // A value the view cannot use leaves the one before it; prefixed
    // names and values that mean a standard one are read as it.
    {"UnusableWidthLeavesTheEarlierOne",
     "<body style=\"margin:0\"><div style=\"width:100px;width:-moz-fit-content;height:10px;background:#f00\"></div>",
     {0, 0, 100, 10}},
    {"UnusableValueInASheet",
     "<style>div{width:100px;width:-moz-available;height:10px;background:#f00}</style>"
     "<body style=\"margin:0\"><div></div>",
     {0, 0, 100, 10}},
    {"FillAvailableIsTheFullWidth",
     "<body style=\"margin:0\"><div style=\"width:100px;width:-webkit-fill-available;height:10px;"
     "background:#f00\"></div>",
     {0, 0, 283, 10}},
    {"PrefixedFlexDisplayAfterTheStandardOne",
     "<body style=\"margin:0\"><div style=\"display:flex;display:-webkit-flex;display:-ms-flexbox;width:280px\">"
     "<div style=\"flex:1;height:10px\"></div><div style=\"-webkit-flex:1;height:10px;background:#f00\"></div></div>",
     {140, 0, 280, 10}},
    {"OldBoxPacksItsItemsAtTheEnd",
     "<body style=\"margin:0\"><div style=\"display:-webkit-box;-webkit-box-pack:end;width:280px\">"
     "<div style=\"width:40px;height:10px;background:#f00\"></div></div>",
     {240, 0, 280, 10}},
    // Flex rows: free space shared by flex-grow, overflow taken back by
    // flex-shrink down to each item's narrowest content.
    {"FlexGrowSharesTheFreeSpace",
     "<body style=\"margin:0\"><div style=\"display:flex;width:280px\"><div style=\"width:40px\"></div>"
     "<div style=\"flex:1;height:10px;background:#f00\"></div><div style=\"flex:3\"></div></div>",
     {40, 0, 100, 10}},
    {"FlexShrinkTakesBackTheOverflow",
     "<body style=\"margin:0\"><div style=\"display:flex;width:200px\"><div style=\"flex:0 1 150px\"></div>"
     "<div style=\"flex:0 1 150px;height:10px;background:#f00\"></div></div>",
     {100, 0, 200, 10}},
    {"FlexShrinkStopsAtTheNarrowestContent",
     "<body style=\"margin:0\"><div style=\"display:flex;width:200px\"><div style=\"flex:0 1 200px\">"
     "<div style=\"width:150px;height:1px\"></div></div>"
     "<div style=\"flex:0 1 200px;height:10px;background:#f00\"></div></div>",
     {150, 0, 200, 10}},
    // An item's flex base size is its content's widest, past its
    // max-width: the wide second item takes most of the overflow back.
    {"FlexShrinkWeighsTheContentPastItsMaxWidth",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"width:200px;height:10px;background:#f00\">"
     "</div><div style=\"max-width:150px\"><i style=\"display:inline-block;width:100px\"></i> <i style=\""
     "display:inline-block;width:100px\"></i> <i style=\"display:inline-block;width:100px\"></i></div></div>",
     {0, 0, 133, 10}},
    // A percentage width inside an item counts as auto for its content size.
    {"FlexItemContentTakesPercentWidthsAsAuto",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"height:10px;background:#f00\">"
     "<div style=\"width:100%\"><div style=\"width:50px\"></div></div></div><div style=\"flex:1\"></div></div>",
     {0, 0, 50, 10}},
    // gap: the second value between items of a row, the first between its
    // lines; row-gap between the items of a column.
    {"FlexColumnGapBetweenItems",
     "<body style=\"margin:0\"><div style=\"display:flex;gap:10px 20px;flex-wrap:wrap;width:100px\"><div style=\""
     "width:50px;height:10px\"></div><div style=\"width:30px;height:10px;background:#f00\"></div>"
     "<div style=\"width:60px;height:10px\"></div></div>",
     {70, 0, 100, 10}},
    {"FlexRowGapBetweenLines",
     "<body style=\"margin:0\"><div style=\"display:flex;gap:10px 20px;flex-wrap:wrap;width:100px\"><div style=\""
     "width:50px;height:10px\"></div><div style=\"width:30px;height:10px\"></div>"
     "<div style=\"width:60px;height:10px;background:#f00\"></div></div>",
     {0, 20, 60, 30}},
    {"FlexRowGapInAColumn",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:column;row-gap:5px\"><div style=\""
     "height:10px\"></div><div style=\"height:10px;background:#f00\"></div></div>",
     {0, 15, 283, 25}},
    // A ::before that a rule matches but gives no content makes no item.
    {"FlexRowPassesOverBeforeBoxesWithoutContent",
     "<style>*:before{box-sizing:border-box}</style><body style=\"margin:0\"><div style=\"display:flex\">"
     "<div style=\"width:50px\"></div><div style=\"flex:1;height:10px;background:#f00\"></div></div>",
     {50, 0, 283, 10}},
    {"FlexBasisInPixelsUnderPadding",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"flex:0 0 50px;padding:0 5px\"></div>"
     "<div style=\"flex:0 0 30px;height:10px;background:#f00\"></div></div>",
     {60, 0, 90, 10}},
    {"JustifyContentCentres",
     "<body style=\"margin:0\"><div style=\"display:flex;justify-content:center;width:280px\">"
     "<div style=\"width:40px;height:10px;background:#f00\"></div></div>",
     {120, 0, 160, 10}},
    {"JustifyContentSpaceAround",
     "<body style=\"margin:0\"><div style=\"display:flex;justify-content:space-around;width:280px\">"
     "<div style=\"width:40px\"></div><div style=\"width:40px;height:10px;background:#f00\"></div></div>",
     {190, 0, 230, 10}},
    {"AutoMarginTakesTheFreeSpace",
     "<body style=\"margin:0\"><div style=\"display:flex;width:280px\">"
     "<div style=\"margin-left:auto;width:40px;height:10px;background:#f00\"></div></div>",
     {240, 0, 280, 10}},
    {"RowReverseStartsAtTheRight",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:row-reverse;width:280px\">"
     "<div style=\"width:40px;height:10px;background:#f00\"></div><div style=\"width:40px\"></div></div>",
     {240, 0, 280, 10}},
    {"AlignItemsCentres",
     "<body style=\"margin:0\"><div style=\"display:flex;align-items:center\"><div style=\"width:40px;"
     "height:30px\"></div><div style=\"width:40px;height:10px;background:#f00\"></div></div>",
     {40, 10, 80, 20}},
    {"ItemsStretchToTheirLine",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"width:40px;height:30px\"></div>"
     "<div style=\"width:40px;background:#f00\"></div></div>",
     {40, 0, 80, 30}},
    {"AlignSelfEnd",
     "<body style=\"margin:0\"><div style=\"display:flex;align-items:center\"><div style=\"width:40px;"
     "height:30px\"></div><div style=\"align-self:flex-end;width:40px;height:10px;background:#f00\"></div></div>",
     {40, 20, 80, 30}},
    {"FlexWrapOpensALine",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-flow:row wrap;width:100px\">"
     "<div style=\"width:60px;height:10px\"></div><div style=\"width:60px;height:10px;background:#f00\"></div></div>",
     {0, 10, 60, 20}},
    {"FlexRowIgnoresWhiteSpaceBetweenItems",
     "<body style=\"margin:0\"><div style=\"display:flex\">\n  <span style=\"width:40px\"></span>\n  "
     "<span style=\"width:40px;height:10px;background:#f00\"></span>\n</div>",
     {40, 0, 80, 10}},
    {"FlexItemDoesNotFloat",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"float:right;width:40px;height:10px;"
     "background:#f00\"></div></div>",
     {0, 0, 40, 10}},
    // Flex columns: items stacked down the container, their margins kept
    // apart, grown or shrunk against a height it sets.
    {"FlexColumnKeepsItemMarginsApart",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:column\"><div style=\"height:20px;"
     "margin-bottom:10px\"></div><div style=\"margin-top:10px;height:10px;background:#f00\"></div></div>",
     {0, 40, 283, 50}},
    {"FlexColumnGrowsIntoItsHeight",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:column;height:100px\">"
     "<div style=\"height:20px\"></div><div style=\"flex:1;background:#f00\"></div></div>",
     {0, 20, 283, 100}},
    {"FlexColumnShrinksToItsHeight",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:column;height:50px\">"
     "<div style=\"flex:0 1 40px\"></div><div style=\"flex:0 1 40px;background:#f00\"></div></div>",
     {0, 25, 283, 50}},
    {"FlexColumnReverseWithoutAHeight",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:column-reverse\">"
     "<div style=\"height:10px;background:#f00\"></div><div style=\"height:20px\"></div></div>",
     {0, 20, 283, 30}},
    {"FlexColumnCentresItsItemsAcross",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:column;align-items:center;width:280px\">"
     "<div style=\"width:40px;height:10px;background:#f00\"></div></div>",
     {120, 0, 160, 10}},
    {"FlexColumnSpaceBetween",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-direction:column;justify-content:space-between;"
     "height:100px\"><div style=\"height:10px\"></div><div style=\"height:10px;background:#f00\"></div></div>",
     {0, 90, 283, 100}},
    // Wrapped lines in a container of a set height: align-content.
    {"AlignContentCentresTheLines",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-wrap:wrap;align-content:center;width:100px;"
     "height:100px\"><div style=\"width:60px;height:10px\"></div><div style=\"width:60px;height:10px;"
     "background:#f00\"></div></div>",
     {0, 50, 60, 60}},
    {"AlignContentSpaceBetween",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-wrap:wrap;align-content:space-between;width:100px;"
     "height:100px\"><div style=\"width:60px;height:10px\"></div><div style=\"width:60px;height:10px;"
     "background:#f00\"></div></div>",
     {0, 90, 60, 100}},
    {"AlignContentStretchesTheLines",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-wrap:wrap;width:100px;height:100px\">"
     "<div style=\"width:60px;height:10px\"></div><div style=\"width:60px;background:#f00\"></div></div>",
     {0, 55, 60, 100}},
    {"WrapReverseStacksTheLinesUpwards",
     "<body style=\"margin:0\"><div style=\"display:flex;flex-wrap:wrap-reverse;width:100px\">"
     "<div style=\"width:60px;height:10px\"></div><div style=\"width:60px;height:10px;background:#f00\"></div>"
     "</div>",
     {0, 0, 60, 10}},
    {"AlignItemsBaseline",
     "<body style=\"margin:0\"><div style=\"display:flex;align-items:baseline\"><div style=\"padding-top:10px;"
     "font:20px/20px serif\">x</div><div style=\"width:20px;font:10px/10px serif;background:#f00\">x</div></div>",
     {11, 19, 31, 29}},
    // calc() wherever a length goes, shorthands included.
    // ch is the advance of the font's "0": 12 px in 20 px DejaVu Sans Mono.
    {"ChInWidthAndTheMarginShorthand",
     "<body style=\"margin:0\"><div style=\"font:20px monospace;margin:0 2ch;width:5ch;height:10px;"
     "background:#f00\"></div>",
     {24, 0, 84, 10}},
    {"ChInTheFlexShorthand",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"font:20px monospace;flex:0 0 5ch;"
     "height:10px;background:#f00\"></div></div>",
     {0, 0, 60, 10}},
    {"CalcWidth", "<body style=\"margin:0\"><div style=\"width:calc(100% - 83px);height:10px;background:#f00\"></div>",
     {0, 0, 200, 10}},
    {"CalcMarginOfEmAndPercent",
     "<body style=\"margin:0\"><div style=\"width:280px\"><div style=\"margin-left:calc(1em + 10%);width:20px;"
     "height:10px;background:#f00\"></div></div>",
     {44, 0, 64, 10}},
    {"CalcInTheMarginShorthand",
     "<body style=\"margin:0\"><div style=\"width:280px\"><div style=\"margin:0 calc(50% - 50px);height:10px;"
     "background:#f00\"></div></div>",
     {90, 0, 190, 10}},
    {"MinMaxAndClamp",
     "<body style=\"margin:0\"><div style=\"width:max(20px, min(50%, 100px));padding-left:clamp(5px, 1%, 9px);"
     "height:10px;background:#f00\"></div>",
     {0, 0, 105, 10}},
    // A sticky box at rest stays where the flow puts it.
    {"StickyStaysInTheFlow",
     "<body style=\"margin:0\"><div style=\"height:20px\"></div><div style=\"position:-webkit-sticky;"
     "position:sticky;top:0;height:10px;background:#f00\"></div>",
     {0, 20, 283, 30}},
    // A sticky flex item stays an item, beside the next; one that scrolls
    // on either axis may shrink below its content's width.
    {"StickyFlexItem",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"position:sticky;top:0;width:50px;"
     "height:10px\"></div><div style=\"width:30px;height:10px;background:#f00\"></div></div>",
     {50, 0, 80, 10}},
    {"ScrollingFlexItemShrinks",
     "<body style=\"margin:0\"><div style=\"display:flex;width:200px\"><div style=\"width:150px;overflow-y:auto;"
     "height:10px\">aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa</div><div style=\"width:150px;height:10px;"
     "background:#f00\"></div></div>",
     {100, 0, 200, 10}},
    // IE's -ms-flex stands only where no standard declaration sets the same.
    {"MsFlexUnderAStandardOne",
     "<body style=\"margin:0\"><div style=\"display:flex\"><div style=\"width:100px;flex-shrink:0;-ms-flex:1 0;"
     "height:10px;background:#f00\"></div><div style=\"flex:5 1\"></div></div>",
     {0, 0, 100, 10}},
    // Tabs of radio boxes: the content after the checked one shows.
    {"CheckedBoxShowsItsTab",
     "<style>body{margin:0}input,section{display:none}.u:checked~.cu,.w:checked~.cw{display:block;height:10px;"
     "background:#f00}</style><input class=w type=radio name=r><input class=u type=radio name=r checked>"
     "<div style=\"height:10px\"></div><section class=cw></section><section class=cu style=\"height:20px\">"
     "</section>",
     {0, 10, 283, 30}},
    // :has(> compound) asks of children, not of deeper descendants.
    {"HasChildSelector",
     "<style>div:has(> pre){background:#f00}</style><body style=\"margin:0\"><div style=\"height:10px\"><div><pre>"
     "</pre></div></div><div style=\"height:10px\"><pre style=\"margin:0\"></pre></div>",
     {0, 10, 283, 20}},
    {"CurrentColorBorder",
     "<body style=\"margin:0\"><div style=\"color:#f00;width:0;height:10px;border-left:10px solid currentColor\">"
     "</div>",
     {0, 0, 10, 10}},
    // Attribute selectors: the second of two boxes matches, the first
    // only looks as though it might.
    {"AttributeEndsWith",
     "<style>[title$=nd]{background:#f00}</style><body style=\"margin:0\"><div title=\"ndx\" "
     "style=\"height:10px\"></div><div title=\"the end\" style=\"height:10px\"></div>",
     {0, 10, 283, 20}},
    {"AttributeStartsWith",
     "<style>div[title^=\"ab\"]{background:#f00}</style><body style=\"margin:0\"><div title=\"cab\" "
     "style=\"height:10px\"></div><div title=\"abc\" style=\"height:10px\"></div>",
     {0, 10, 283, 20}},
    {"AttributeValueInSingleQuotes",
     "<style>div[title^='ab']{background:#f00}</style><body style=\"margin:0\"><div title=\"cab\" "
     "style=\"height:10px\"></div><div title=\"abc\" style=\"height:10px\"></div>",
     {0, 10, 283, 20}},
    {"AttributeContains",
     "<style>[title*=b]{background:#f00}</style><body style=\"margin:0\"><div title=\"ac\" "
     "style=\"height:10px\"></div><div title=\"abc\" style=\"height:10px\"></div>",
     {0, 10, 283, 20}},
    // An ::after box is not a child that :last-child counts.
    {"LastChildBeforeAfterBox",
     "<!DOCTYPE html><style>p{margin:0 0 20px;height:10px}.t{padding:1px;background:#f00}.t>:last-child{"
     "margin-bottom:0}.t::after{content:\"\";display:block}</style><body style=\"margin:0\"><div class=\"t\"><p></p>"
     "</div>",
     {0, 0, 283, 12}},
    {"AttributeHasTheWord",
     "<style>[class~=b]{background:#f00}</style><body style=\"margin:0\"><div class=\"ab\" "
     "style=\"height:10px\"></div><div class=\"a b\" style=\"height:10px\"></div>",
     {0, 10, 283, 20}},
    {"AttributeStartsWithTheWordAndDash",
     "<style>[lang|=en]{background:#f00}</style><body style=\"margin:0\"><div lang=\"english\" "
     "style=\"height:10px\"></div><div lang=\"en-GB\" style=\"height:10px\"></div>",
     {0, 10, 283, 20}},
    // A frame's box: 300 x 150 inside a 2 px border unless its attributes or styles size it.
    {"IframeDefaultSizeAndWidthAttribute", "<body style=\"margin:0\"><iframe width=100 style=\"background:#f00\">"
     "</iframe>", {2, 2, 102, 152}},
    {"IframeStylesOverAttributes",
     "<iframe width=100 height=100 style=\"width:50px;height:20px;border:0;background:#f00\"></iframe>", {8, 8, 58, 28}},
    // Custom properties: inherited, substituted where used, a fallback for
    // one undefined or invalid, and a value that cannot stand where it is
    // used taking the property's initial value, not an earlier declaration.
    {"VarFromAnAncestor",
     "<style>:root{--w:100px}</style><body style=\"margin:0\"><div style=\"width:var(--w);height:10px;"
     "background:#f00\"></div>",
     {0, 0, 100, 10}},
    {"VarFallback",
     "<body style=\"margin:0\"><div style=\"width:var(--missing, 50px);height:var(--h,10px);background:#f00\"></div>",
     {0, 0, 50, 10}},
    {"VarInvalidWhereUsedTakesTheInitialValue",
     "<style>div div{width:60px;width:var(--c)}</style><body style=\"margin:0;--c:red\"><div style=\"width:150px\">"
     "<div style=\"margin-left:50px;height:10px;background:#f00\"></div></div>",
     {50, 0, 150, 10}},
    {"VarCycleIsInvalid",
     "<body style=\"margin:0;--a:var(--b);--b:var(--a, 5px)\"><div style=\"width:var(--a, 60px);height:10px;"
     "background:#f00\"></div>",
     {0, 0, 60, 10}},
    {"VarInShorthandsAndCalc",
     "<style>body{margin:0;--m:30px;--w:20px;--red:#ff0000}</style><div style=\"margin:0 var(--m);"
     "width:calc(var(--w) * 2);height:10px;background:var(--red)\"></div>",
     {30, 0, 70, 10}},
    {"VarLosesToALaterDeclaration",
     "<style>body{margin:0;--w:100px}.a{width:var(--w);height:10px}.a.b{width:40px;background:#f00}</style>"
     "<div class=\"a b\"></div>",
     {0, 0, 40, 10}},
    // A font size by calc(), min(), max() or clamp(): its ems are the parent's.
    {"FontSizeByCalc",
     "<body style=\"margin:0\"><div style=\"font-size:calc(1.5em + 2px)\"><div style=\"width:2em;height:10px;"
     "background:#f00\"></div></div>",
     {0, 0, 52, 10}},
    {"FontSizeByClampOfEms",
     "<body style=\"margin:0\"><div style=\"font-size:clamp(10px, 2em, 20px)\"><div style=\"width:10em;"
     "height:10px;background:#f00\"></div></div>",
     {0, 0, 200, 10}},
    // ch is the advance of "0" to a fraction of a pixel: 20 of 9.67 px.
    {"ChIsFractional", "<body style=\"margin:0\"><div style=\"font-size:15.2px;width:20ch;height:10px;"
     "background:#f00\"></div>",
     {0, 0, 193, 10}},
    // A clearing ::after block is empty: the last child's bottom margin
    // passes through it and out of the box, not into its height.
    {"ClearingAfterBlockPassesTheMarginOn",
     "<style>body{margin:0}.c:after{display:block;clear:both;content:\"\"}</style><div class=c style=\"background:"
     "#f00\"><div style=\"height:10px;margin-bottom:20px\"></div></div>",
     {0, 0, 283, 10}},
    {"CustomPropertiesNameEachOther",
     "<style>body{margin:0}div{--a:10px;--b:calc(var(--a) * 3)}</style><div style=\"width:var(--b);height:10px;"
     "background:#f00\"></div>",
     {0, 0, 30, 10}},
    // The rows from here on were checked against chromium at 283 x 200.
    // Generated text given in single quotes draws as in double ones.
    {"ContentInSingleQuotes",
     "<!DOCTYPE html><style>body{margin:0;font:20px/20px sans-serif}span::after{content:' | ';background:#f00}"
     "</style><span>a</span>b",
     {12, 0, 32, 22}},
    // Viewport lengths outside calc(): 1vw is 2.83 px of the 283 px page,
    // 1vh 2 px of the 200 px view.
    {"CustomPropertyInABeforeBox",
     "<style>:root{--c:#f00} p::before{content:\"\";display:block;width:20px;height:10px;background:var(--c)}"
     "</style><p></p>",
     {8, 8, 28, 18}},
    {"TextIndentByCalcOfPercent",
     "<body style=\"margin:0\"><div style=\"width:200px;font-size:0;text-indent:calc(10% + 5px)\"><span "
     "style=\"display:inline-block;width:20px;height:10px;background:#f00\"></span></div>",
     {25, 0, 45, 10}},
    {"ViewportLengthsInBoxSides",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"margin-left:11vw;width:46vw;"
     "height:10vh;background:#f00\"></div>",
     {31, 0, 161, 20}},
    {"FontSizeInViewportWidths",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"font-size:5vw\"><div style=\"width:2em;height:10px;"
     "background:#f00\"></div></div>",
     {0, 0, 28, 10}},
    // An empty first block's margins collapse with each other and with the
    // next block's: the heading stands 30 px down, not 30 + 20.
    {"EmptyFirstBlockMarginsCollapseThrough",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"margin:30px 0 10px\"></div><h1 style=\"margin:20px 0;"
     "height:10px;background:#f00\"></h1>",
     {0, 30, 283, 40}},
    {"EmptyFirstBlockInPaddedParent",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"padding-top:1px\"><div style=\"margin:30px 0 10px\">"
     "</div><h1 style=\"margin:20px 0;height:10px;background:#f00\"></h1></div>",
     {0, 31, 283, 41}},
    // Text that does not wrap goes to the next line whole when the line
    // before it has too little room left.
    {"NowrapInlineMovesToTheNextLineWhole",
     "<!DOCTYPE html><body style=\"margin:0;width:100px;font:20px/20px monospace\">aaa <span style=\""
     "white-space:nowrap;background:#f00\">cc dd</span>",
     {0, 18, 60, 42}},
    // max-height cuts a box down; a hidden overflow hides what it held.
    {"MaxHeightClampsTheBox",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"max-height:0;overflow:hidden\">hidden<br>text</div>"
     "<div style=\"height:40px;max-height:15px;background:#f00\"></div>",
     {0, 0, 283, 15}},
    // font: inherit takes the parent's font, not the initial one.
    {"FontShorthandInherits",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"font:bold 30px serif\"><div style=\"font:inherit\">"
     "<div style=\"width:2em;height:10px;background:#f00\"></div></div></div>",
     {0, 0, 60, 10}},
    // Limited quirks mode (XHTML 1.0 and HTML 4.01 transitional with a
    // system identifier) keeps quirks mode's line heights: a line whose text
    // is all in a code element is as tall as the code's font, not the
    // block's 16 px serif (19 px); strict types are standards mode.
    {"LimitedQuirksXhtmlLineHeights",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"http://www.w3.org/TR/xhtml1/DTD/"
     "xhtml1-transitional.dtd\"><body style=\"margin:0\"><div style=\"background:#f00\"><span><code>x</code>"
     "</span></div>",
     {0, 0, 283, 15}},
    {"LimitedQuirksHtml401LineHeights",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">"
     "<body style=\"margin:0\"><div style=\"background:#f00\"><span><code>x</code></span></div>",
     {0, 0, 283, 15}},
    {"StrictXhtmlKeepsTheStrut",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"http://www.w3.org/TR/xhtml1/DTD/"
     "xhtml1-strict.dtd\"><body style=\"margin:0\"><div style=\"background:#f00\"><span><code>x</code></span>"
     "</div>",
     {0, 0, 283, 19}},
    // In quirks mode an inline around the text, without text of its own,
    // adds no height, padded or not.
    {"QuirksInlinesAroundTextSetNoHeight",
     "<body style=\"margin:0\"><div style=\"background:#f00\"><b style=\"padding-top:1px\"><tt>+</tt></b></div>",
     {0, 0, 283, 15}},
    // A block holding only a comment is empty: its margin passes out of
    // the block around it.
    {"BlockHoldingACommentIsEmpty",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"background:#f00;font:20px/20px sans-serif\">a"
     "<div style=\"margin-top:10px\"><!-- --></div></div>",
     {0, 0, 283, 20}},
    // Margins collapse through an empty block to a first child's, and
    // through that child to its own first child's.
    {"FirstChildMarginPassesAnEmptyBlock",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"background:#f00\"><div></div><div><h2 style=\""
     "margin:20px 0;height:10px\"></h2></div></div>",
     {0, 20, 283, 30}},
    // A table in quirks mode does not inherit the font's size: its text is
    // 16 px in a 13 px body; the page's own size for the table stands.
    {"QuirksTableResetsTheFontSize",
     "<body style=\"font:13px sans-serif;margin:0\"><table cellspacing=0 cellpadding=0><tr><td style=\""
     "background:#f00\">Integers.</td></tr></table>",
     {0, 0, 71, 19}},
    {"QuirksTableKeepsItsOwnFontSize",
     "<body style=\"font:13px sans-serif;margin:0\"><table cellspacing=0 cellpadding=0 style=\"font-size:10px\">"
     "<tr><td style=\"background:#f00\">Integers.</td></tr></table>",
     {0, 0, 44, 11}},
    // A block's width in percent, in a box sized to its content, asks for
    // its content's width.
    {"PercentWidthInAFloat",
     "<!DOCTYPE html><body style=\"margin:0\"><div style=\"float:left;background:#f00;height:10px\"><div style=\""
     "width:100%\"><div style=\"width:40px\"></div></div></div>",
     {0, 0, 40, 10}},
    {"PercentWidthInATableCell",
     "<!DOCTYPE html><body style=\"margin:0\"><table cellspacing=0 cellpadding=0><tr><td style=\"background:#f00;"
     "height:10px\"><div style=\"width:100%\"><div style=\"width:40px\"></div></div></td></tr></table>",
     {0, 0, 40, 10}},
    // A box a script put in the root after the body stands there, outside
    // the body's margins.
    {"RootChildAfterTheBody",
     "<!DOCTYPE html><body style=\"margin:20px\"><p style=\"margin:0\">x</p><script>var d = document.createElement("
     "'div'); d.style.cssText = 'width: 100px; height: 10px; margin: 6px 4px; background: #ff0000';"
     " document.documentElement.appendChild(d);</script>",
     {4, 59, 104, 69}},
};

INSTANTIATE_TEST_SUITE_P(Html, RedBox, ::testing::ValuesIn(kBoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

// A picture sized in percent inside a box sized to its content: the box
// takes the picture's own width (by its ratio where its height is given),
// then the picture the percentage of it. A 40 x 20 green picture at 50%
// leaves the box's red showing beside it and below. Checked against
// chromium at 283 x 200.
TEST_F(PageDrawing, PercentPictureInBoxSizedToContent) {
  // A 24-bit bitmap, 40 x 20, rows of 120 bytes (no padding needed).
  std::string bmp = "BM";
  auto le = [&bmp](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(value >> (8 * i) & 0xFF);
  };
  le(54 + 2400, 4), le(0, 4), le(54, 4);
  le(40, 4), le(40, 4), le(20, 4), le(1, 2), le(24, 2), le(0, 4), le(2400, 4), le(2835, 4), le(2835, 4), le(0, 4),
      le(0, 4);
  for (int i = 0; i < 40 * 20; ++i) bmp += std::string("\x00\x80\x00", 3);
  WritePage("pic.bmp", bmp);
  const std::string page = "<!DOCTYPE html><body style=\"margin:0\">";
  const std::string picture = "<img src=\"pic.bmp\" style=\"vertical-align:top;width:50%";
  const struct {
    const char* name;
    std::string html;
    RECT expected;
  } cases[] = {
      {"float", page + "<div style=\"float:left;height:30px;background:#f00\">" + picture + "\"></div>", {0, 0, 40, 30}},
      {"float, picture's height given",
       page + "<div style=\"float:left;height:30px;background:#f00\">" + picture + ";height:5px\"></div>",
       {0, 0, 10, 30}},
      {"inline block around a block",
       page + "<span style=\"display:inline-block;height:30px;background:#f00\"><div>" + picture + "\"></div></span>",
       {0, 0, 40, 30}},
      {"table cell",
       page + "<table cellspacing=0 cellpadding=0><tr><td style=\"height:30px;background:#f00\">" + picture +
           "\"></td></tr></table>",
       {0, 0, 40, 30}},
  };
  for (const auto& c : cases) {
    Picture p = Draw(c.html);
    RECT box = p.Box(kRed);
    EXPECT_EQ(box.left, c.expected.left) << c.name;
    EXPECT_EQ(box.top, c.expected.top) << c.name;
    EXPECT_EQ(box.right, c.expected.right) << c.name;
    EXPECT_EQ(box.bottom, c.expected.bottom) << c.name;
  }
}

// A frame's document is drawn inside its element's border, clipped to it.
// Each level names the one before ten times: the ninth would be 10^9
// copies, which is invalid, so its fallback stands; the second is 100px.
TEST_F(PageDrawing, ExpandingCustomPropertiesAreBounded) {
  std::string levels = "--l0:1px;";
  for (int i = 1; i < 10; ++i) {
    std::string sum;
    for (int n = 0; n < 10; ++n) sum += (n ? " + var(--l" : "var(--l") + std::to_string(i - 1) + ")";
    levels += "--l" + std::to_string(i) + ":calc(" + sum + ");";
  }
  Picture p = Draw("<style>body{margin:0;" + levels + "}</style><div style=\"width:var(--l2);height:10px;"
                   "background:#f00\"></div><div style=\"width:var(--l9, 50px);height:10px;background:#00f\"></div>");
  const RECT red = p.Box(kRed), blue = p.Box(kBlue);
  EXPECT_EQ(red.right, 100);
  EXPECT_EQ(blue.top, 10);
  EXPECT_EQ(blue.right, 50);
}

TEST_F(PageDrawing, FixedBoxesAreDrawnAgainstTheViewWhateverTheirParentsAndScroll) {
  // The box is 40 px high from 10 px down the view, 100 px wide at its left
  // edge, inside parents that stand 200 and 250 px in. Checked against
  // chromium.
  for (const char* scroll : {"", "window.scrollTo(0, 100);"}) {
    for (const char* parent : {"", "max-width: 300px; margin-left: 50px", "position: relative"}) {
      SCOPED_TRACE(std::string(parent) + scroll);
      auto page = LoadPage(std::string("<html><head><style>body { margin: 0 0 0 200px }"
                                       " .t { position: fixed; top: 10px; height: 40px; left: 0; width: 100px;"
                                       " background: #ff0000 }</style></head><body><div style=\"") +
                           parent + "\"><div style=\"height: 3000px\"></div><div class=t>x</div></div><script>" +
                           scroll + "</script></body></html>");
      std::string drawn;
      for (COLORREF c : ColorsAt(*page, {{5, 5}, {5, 15}, {5, 45}, {5, 55}, {105, 15}})) {
        drawn += c == RGB(255, 0, 0) ? '1' : '0';
      }
      EXPECT_EQ(drawn, "01100");
    }
  }
}

TEST_F(PageDrawing, FramesDrawTheirDocumentsInsideTheirBoxes) {
  WritePage("big.html", "<body style=\"margin:0\"><div style=\"width:500px;height:500px;background:#f00\"></div>");
  Picture p = Draw("<body style=\"margin:0\"><div style=\"height:10px\"></div>"
                   "<iframe src=\"big.html\" width=100 height=50 style=\"border:3px solid #00f\"></iframe>");
  const RECT red = p.Box(kRed), blue = p.Box(kBlue);
  EXPECT_EQ(red.left, 3);
  EXPECT_EQ(red.top, 13);
  EXPECT_EQ(red.right, 103);
  EXPECT_EQ(red.bottom, 63);
  EXPECT_EQ(blue.left, 0);
  EXPECT_EQ(blue.top, 10);
  EXPECT_EQ(blue.right, 106);
  EXPECT_EQ(blue.bottom, 66);
  // What the element holds for browsers without frames is not drawn.
  p = Draw("<body style=\"margin:0\"><iframe style=\"border:0;color:#f00;font-size:40px\">no frames</iframe>");
  EXPECT_EQ(p.Box(kRed, true).right, 0);
}

// A frameset divides the whole view by its rows and cols, less 6 px between
// them, nested ones their cell; boxes as chromium gives them.
TEST_F(PageDrawing, FramesetsDivideTheView) {
  const char* const colours[] = {"#f00", "#00f", "#0f0", "#ff0"};
  for (int i = 0; i < 4; ++i) {
    WritePage("cell" + std::to_string(i) + ".html", std::string("<body style=\"margin:0\"><div style=\"height:900px;") +
                                                        "background:" + colours[i] + "\"></div>");
  }
  const struct {
    const char* frameset;
    RECT cells[4];  // empty: that colour is not drawn
  } cases[] = {
      {"<frameset cols=\"100,*\"><frame src=cell0.html><frameset rows=\"25%,*\"><frame src=cell1.html>"
       "<frame src=cell2.html></frameset></frameset>",
       {{0, 0, 100, 200}, {106, 0, 300, 48}, {106, 54, 300, 200}, {0, 0, 0, 0}}},
      // Weights share what pixels and percentages leave, the last one what
      // rounding leaves; cells fill row by row.
      {"<frameset rows=\"2*,20%,*\" cols=\"50%,50%\"><frame src=cell0.html><frame src=cell1.html>"
       "<frame src=cell2.html><frame src=cell3.html></frameset>",
       {{0, 0, 147, 100}, {153, 0, 300, 100}, {0, 106, 147, 143}, {153, 106, 300, 143}}},
      // Pixels past the view shrink alike; frames past the cells are not shown.
      {"<frameset cols=\"200,400\"><frame src=cell0.html><frame src=cell1.html><frame src=cell2.html></frameset>",
       {{0, 0, 98, 200}, {104, 0, 300, 200}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      // With no weights, the percentages take the room left; a border of the
      // outer frameset's, none with frameborder 0.
      {"<frameset cols=\"100,10%\" border=10><frame src=cell0.html><frameset rows=\"50,50\" frameborder=0>"
       "<frame src=cell1.html><frame src=cell2.html></frameset></frameset>",
       {{0, 0, 100, 200}, {110, 0, 300, 100}, {110, 100, 300, 200}, {0, 0, 0, 0}}},
  };
  const COLORREF drawn[] = {kRed, kBlue, RGB(0, 255, 0), RGB(255, 255, 0)};
  for (const auto& c : cases) {
    Picture p = Draw(c.frameset);
    for (int i = 0; i < 4; ++i) {
      const RECT box = p.Box(drawn[i]);
      EXPECT_EQ(box.left, c.cells[i].left) << c.frameset << " " << i;
      EXPECT_EQ(box.top, c.cells[i].top) << c.frameset << " " << i;
      EXPECT_EQ(box.right, c.cells[i].right) << c.frameset << " " << i;
      EXPECT_EQ(box.bottom, c.cells[i].bottom) << c.frameset << " " << i;
    }
  }
}

// A rule: 2 px of the rule's grey, half a line below what is above it.
TEST_F(PageDrawing, RuleIsTwoPixelsHalfAnEmBelow) {
  Picture p = Draw("<body style=\"margin:0\"><div style=\"height:50px\"></div><hr>");
  for (int y = 50; y < 64; ++y) {
    const bool rule = y == 58 || y == 59;
    EXPECT_EQ(p.Inked(y, 0, 283) == 283, rule) << y;
    EXPECT_EQ(p.Inked(y, 0, 283) == 0, !rule) << y;
  }
}


// Ink of a red run of text in the picture.
RECT Ink(const Picture& p) { return p.Box(kRed); }

// Fonts: a face from fontconfig for each family, style and size.
TEST_F(PageDrawing, MonospaceLinesOfEqualLengthHaveEqualWidths) {
  // The family list's first name is no font: the generic family stands in.
  for (const char* tag : {"pre", "tt", "code", "kbd", "samp", "font face=\"Nowhere, monospace\""}) {
    const std::string name = std::string(tag).substr(0, std::string(tag).find(' '));
    std::string html = std::string("<") + tag + "><span style=\"background:#f00\">iiii</span>\n<br>" +
                       "<span style=\"background:#00f\">WWWW</span></" + name + ">";
    Picture p = Draw(html);
    RECT a = p.Box(kRed), b = p.Box(kBlue);
    EXPECT_GT(a.right - a.left, 20) << tag;
    EXPECT_EQ(a.right - a.left, b.right - b.left) << tag;
  }
}

// A slanted face: the top of an "l" stands right of its foot.
bool Slanted(const Picture& p) {
  RECT l = Ink(p);
  auto leftmost = [&](int y) {
    for (int x = l.left; x < l.right; ++x) {
      if (p.at(x, y) == kRed) return x;
    }
    return -1;
  };
  return leftmost(l.top + 2) > leftmost(l.bottom - 3) + 3;
}

TEST_F(PageDrawing, ItalicAndObliqueTextIsSlanted) {
  const struct {
    const char* html;
    bool slanted;
  } cases[] = {
      {"<span>l</span>", false},
      {"<i>l</i>", true},
      {"<em>l</em>", true},
      {"<span style=\"font-style:oblique\">l</span>", true},
      {"<address>l</address>", true},
  };
  for (const auto& c : cases) {
    Picture p = Draw(std::string("<div style=\"font:60px sans-serif;color:#f00\">") + c.html + "</div>");
    EXPECT_EQ(Slanted(p), c.slanted) << c.html;
  }
}

// Sizes: legacy font sizes, keywords, small, big, sub and sup against the
// pixel sizes browsers give them (an "H" as tall as the size's).
TEST_F(PageDrawing, FontSizesAreBrowsersPixels) {
  const struct {
    const char* html;
    const char* pixels;
  } cases[] = {
      {"<font size=1>H</font>", "10"},  {"<font size=+1>H</font>", "18"},
      {"<font size=-1>H</font>", "13"}, {"<font size=7>H</font>", "48"},
      {"<font size=+4>H</font>", "48"}, {"<span style=\"font-size:large\">H</span>", "18"},
      {"<span style=\"font-size:x-small\">H</span>", "10"}, {"<big>H</big>", "19"},
      {"<small>H</small>", "13"},      {"<h5>H</h5>", "13.28"},
      {"<h4>H</h4>", "16"},
  };
  for (const auto& c : cases) {
    Picture ours = Draw(std::string("<div style=\"color:#f00\">") + c.html + "</div>");
    Picture theirs = Draw("<div style=\"color:#f00;font-weight:" + std::string(c.html[1] == 'h' ? "bold" : "normal") +
                          ";font-size:" + c.pixels + "px\">H</div>");
    RECT a = Ink(ours), b = Ink(theirs);
    EXPECT_EQ(a.bottom - a.top, b.bottom - b.top) << c.html;
    EXPECT_EQ(a.right - a.left, b.right - b.left) << c.html;
  }
}

TEST_F(PageDrawing, SubscriptsSitLowerAndSuperscriptsHigher) {
  auto inkOf = [&](const char* inner) {
    return Ink(Draw(std::string("<div style=\"color:#00f\">x<span style=\"color:#f00\">") + inner + "</span></div>"));
  };
  RECT plain = inkOf("x");
  RECT sub = Ink(Draw("<div style=\"color:#00f\">x<sub style=\"color:#f00\">x</sub></div>"));
  RECT sup = Ink(Draw("<div style=\"color:#00f\">x<sup style=\"color:#f00\">x</sup></div>"));
  EXPECT_GT(sub.bottom, plain.bottom);
  EXPECT_LT(sup.bottom, plain.bottom - 2);
  EXPECT_LT(sub.bottom - sub.top, plain.bottom - plain.top);
}

TEST_F(PageDrawing, UnderlinesAndStrikesDrawLines) {
  // A line as wide as the word, under it or through the middle of an "x".
  const struct {
    const char* tag;
    bool under;
  } cases[] = {{"u", true}, {"ins", true}, {"s", false}, {"strike", false}, {"del", false}};
  RECT plain = Ink(Draw("<div style=\"color:#f00;font-size:40px\">xxxx</div>"));
  for (const auto& c : cases) {
    std::string html = std::string("<div style=\"color:#f00;font-size:40px\"><") + c.tag + ">xxxx</" + c.tag + "></div>";
    Picture p = Draw(html);
    RECT ink = Ink(p);
    const int y = c.under ? ink.bottom - 1 : (plain.top + plain.bottom) / 2;
    EXPECT_EQ(c.under, ink.bottom > plain.bottom) << c.tag;
    int run = 0;
    for (int x = plain.left + 1; x < plain.right - 1; ++x) run += p.at(x, y) == kRed || p.at(x, y - 1) == kRed;
    EXPECT_EQ(run, plain.right - plain.left - 2) << c.tag;
  }
}

// Text colours: links, named anchors (not links) and the body's and
// font's colour attributes.
TEST_F(PageDrawing, TextTakesItsColourAttributes) {
  const struct {
    const char* html;
    COLORREF color;  // mostly of this colour; black otherwise
  } cases[] = {
      {"<a href=x>WWW</a>", RGB(0, 0, 0xee)},
      {"<a name=x>WWW</a>", RGB(0, 0, 0)},
      {"<body link=\"#ff0000\"><a href=x>WWW</a>", kRed},
      {"<body text=\"#ff0000\">WWW", kRed},
      {"<body text=ff0000>WWW", kRed},
      {"<font color=\"#ff0000\">WWW</font>", kRed},
  };
  for (const auto& c : cases) {
    Picture p = Draw(std::string("<div style=\"font-size:40px\">") + c.html + "</div>");
    int ofColor = 0, black = 0;
    for (COLORREF pixel : p.pixels) {
      ofColor += pixel == c.color;
      black += pixel == RGB(0, 0, 0);
    }
    EXPECT_GT(ofColor, 100) << c.html;
    if (c.color != RGB(0, 0, 0)) {
      EXPECT_EQ(black, 0) << c.html;
    }
  }
}

// Justified lines end at the right edge, all but the last.
TEST_F(PageDrawing, JustifiedLinesReachTheRightEdge) {
  const std::string words = "ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii ii";
  Picture p = Draw("<body style=\"margin:0\"><p style=\"margin:0;width:200px;line-height:20px;color:#f00;"
                   "text-align:justify\">" + words + "</p>");
  auto rightmost = [&](int line) {
    int right = 0;
    for (int y = line * 20; y < line * 20 + 20; ++y) {
      for (int x = 0; x < p.width; ++x) right = p.Reddish(x, y) ? std::max(right, x + 1) : right;
    }
    return right;
  };
  const int last = p.Box(kRed, true).bottom / 20;
  ASSERT_GE(last, 2);
  for (int line = 0; line < last; ++line) EXPECT_NEAR(rightmost(line), 200, 2) << line;
  EXPECT_LT(rightmost(last), 190);
}

// Line height "normal" is the font's ascent and descent; ex its x-height.
TEST_F(PageDrawing, LineHeightAndExComeFromTheFont) {
  RECT line = Draw("<div style=\"background:#f00\">x</div>").Box(kRed);
  EXPECT_EQ(line.bottom - line.top, 19);  // DejaVu at 16 px: 15 up, 4 down
  // The x as hinted for the screen: 9 px at 16 px, where its outline is 8.3.
  RECT ex = Draw("<div style=\"width:10ex;height:4px;background:#f00\"></div>").Box(kRed);
  EXPECT_EQ(ex.right - ex.left, 90);
}

// Markers: the item's own number in its list's style, right-aligned a
// space before the item's text, as the same text drawn there would be.
struct MarkerCase {
  const char* name;
  const char* list;  // the list, whose last item is the one compared
  const char* text;
};

class Marker : public PageDrawing, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(Marker, ReadsAsItsText) {
  const std::string style = "<body style=\"margin:0\"><style>ol,ul{margin:0;padding-left:100px}"
                            "li{color:#f00;line-height:20px}</style>";
  Picture list = Draw(style + GetParam().list);
  Picture text = Draw(style + "<div style=\"width:100px;line-height:20px;color:#f00;text-align:right;"
                              "white-space:pre\">" + GetParam().text + "</div>");
  // The last item's line, left of the content.
  RECT last = list.Box(kRed);
  const int top = last.bottom > 20 ? (last.bottom - 1) / 20 * 20 : 0;
  int differences = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 100; ++x) differences += list.at(x, top + y) != text.at(x, y);
  }
  EXPECT_EQ(differences, 0);
}

const MarkerCase kMarkerCases[] = {
    {"Decimal", "<ol><li></ol>", "1. "},
    {"DecimalCounts", "<ol><li>a<li>b<li>c</ol>", "3. "},
    {"Start", "<ol start=7><li>a<li>b</ol>", "8. "},
    {"OwnValue", "<ol><li>a<li value=12>b</ol>", "12. "},
    {"ValueCountsOn", "<ol><li value=20>a<li>b</ol>", "21. "},
    {"LowerAlpha", "<ol type=a><li>a<li>b<li>c</ol>", "c. "},
    {"UpperAlpha", "<ol type=A><li>a<li>b</ol>", "B. "},
    {"AlphaPastZ", "<ol type=a start=27><li>a</ol>", "aa. "},
    {"LowerRoman", "<ol type=i start=4><li>a</ol>", "iv. "},
    {"UpperRoman", "<ol type=I start=9><li>a</ol>", "IX. "},
    {"StyleRoman", "<ol style=\"list-style-type:upper-roman\"><li>a<li>b</ol>", "II. "},
    {"ItemType", "<ol><li>a<li type=a>b</ol>", "b. "},
};

INSTANTIATE_TEST_SUITE_P(Lists, Marker, ::testing::ValuesIn(kMarkerCases),
                         [](const ::testing::TestParamInfo<MarkerCase>& info) { return info.param.name; });

// Shapes: a disc is filled, a circle hollow, a square fills its box.
TEST_F(PageDrawing, ListShapesAreDiscCircleAndSquare) {
  const struct {
    const char* list;
    bool centreInked;
    bool cornerInked;
  } cases[] = {{"<ul><li>a</ul>", true, false},
               {"<ul type=circle><li>a</ul>", false, false},
               {"<ul style=\"margin:0;padding:0\"><li>a<ul><li>b</ul></ul>", false, false},  // nested: circle
               {"<ul type=square><li>a</ul>", true, true}};
  for (const auto& c : cases) {
    Picture p = Draw(std::string("<body style=\"margin:0\"><style>ul{padding-left:60px;margin:0}li{color:#f00;"
                                 "font-size:48px;line-height:60px}</style>") + c.list);
    // The marker: red left of the (innermost) item's text, in its line.
    const int line = std::string(c.list).find("<ul><li>b") != std::string::npos ? 60 : 0;
    const int textLeft = line ? 120 : 60;
    RECT m{p.width, p.height, 0, 0};
    for (int y = line; y < line + 60; ++y) {
      for (int x = textLeft - 60; x < textLeft; ++x) {
        if (p.at(x, y) == RGB(255, 255, 255)) continue;
        m.left = std::min<LONG>(m.left, x);
        m.top = std::min<LONG>(m.top, y);
        m.right = std::max<LONG>(m.right, x + 1);
        m.bottom = std::max<LONG>(m.bottom, y + 1);
      }
    }
    ASSERT_GT(m.right, m.left) << c.list;
    EXPECT_GE(m.right - m.left, 12) << c.list;
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(p.at((m.left + m.right) / 2, (m.top + m.bottom) / 2) != white, c.centreInked) << c.list;
    EXPECT_EQ(p.at(m.left, m.top) == kRed, c.cornerInked) << c.list;
  }
}

// Border styles along the top side of a 100 px box with 6 px red borders.
TEST_F(PageDrawing, BorderStylesDrawTheirPatterns) {
  const struct {
    const char* style;
    int runsAlongTop;     // separate red runs along the outer row of the top side
    bool middleInked;     // the middle row of the top side
    bool shadedSides;     // top and bottom in different shades
  } cases[] = {{"solid", 1, true, false},  {"dashed", 2, true, false}, {"dotted", 4, true, false},
               {"double", 1, false, false}, {"inset", 0, true, true},   {"outset", 1, true, true},
               {"groove", 0, true, true},   {"ridge", 1, true, true}};
  for (const auto& c : cases) {
    Picture p = Draw(std::string("<div style=\"width:100px;height:30px;border:6px ") + c.style +
                     " #ff0000\"></div>");
    RECT box{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        if (p.at(x, y) == RGB(255, 255, 255)) continue;
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
    EXPECT_EQ(box.right - box.left, 112) << c.style;
    EXPECT_EQ(box.bottom - box.top, 42) << c.style;
    const int y = box.top + 1;
    int runs = 0;
    for (int x = box.left + 6; x < box.right - 6; ++x) {
      runs += p.at(x, y) == kRed && (x == box.left + 6 || p.at(x - 1, y) != kRed);
    }
    if (c.runsAlongTop > 1) {
      EXPECT_GE(runs, c.runsAlongTop) << c.style;
    } else {
      EXPECT_EQ(runs, c.runsAlongTop) << c.style;
    }
    EXPECT_EQ(p.at(box.left + 56, box.top + 2) != RGB(255, 255, 255), c.middleInked) << c.style;
    EXPECT_EQ(p.at(box.left + 56, box.top + 1) != p.at(box.left + 56, box.bottom - 2), c.shadedSides) << c.style;
  }
}

// Form controls: the size browsers give them and what they show.
TEST_F(PageDrawing, TextFieldShowsItsValueInItsBox) {
  const std::string style = "<body style=\"margin:0\"><style>input{border:2px solid #00f}</style>";
  RECT empty = Draw(style + "<input>").Box(kBlue);
  Picture valued = Draw(style + "<input value=\"WWW\" style=\"color:#f00\">");
  RECT box = valued.Box(kBlue), text = valued.Box(kRed, true);
  EXPECT_EQ(box.right - box.left, empty.right - empty.left);
  EXPECT_GT(box.right - box.left, 120);  // twenty characters
  EXPECT_LT(box.bottom - box.top, 30);   // one line
  EXPECT_GT(text.right, text.left);
  EXPECT_GT(text.left, box.left);
  EXPECT_LT(text.bottom, box.bottom);
  RECT wide = Draw(style + "<input size=30>").Box(kBlue);
  EXPECT_GT(wide.right - wide.left, (empty.right - empty.left) * 14 / 10);
}

TEST_F(PageDrawing, SelectShowsItsChosenOptionOnly) {
  const std::string style = "<body style=\"margin:0\"><style>select{color:#f00;border:2px solid #00f}</style>";
  Picture chosen = Draw(style + "<select><option>ab<option selected>ba</select>");
  Picture first = Draw(style + "<select><option>ab<option>ba</select>");
  Picture other = Draw(style + "<select><option>ba<option>ab</select>");
  RECT box = chosen.Box(kBlue);
  EXPECT_LT(box.bottom - box.top, 30);  // one line, not two options
  EXPECT_EQ(chosen.pixels, other.pixels);
  EXPECT_NE(chosen.pixels, first.pixels);
}

TEST_F(PageDrawing, TextAreaKeepsItsLines) {
  Picture p = Draw("<body style=\"margin:0\"><textarea rows=4 style=\"color:#f00\">x\nx\n\nx</textarea>");
  RECT text = p.Box(kRed, true);
  // Three inked bands of rows, with the blank line between the second and third.
  int bands = 0;
  bool inked = false;
  for (int y = text.top; y <= text.bottom; ++y) {
    bool row = false;
    for (int x = text.left; x < text.right; ++x) row = row || p.Reddish(x, y);
    bands += row && !inked;
    inked = row;
  }
  EXPECT_EQ(bands, 3);
  EXPECT_GT(text.bottom - text.top, 3 * 13);
}

TEST_F(PageDrawing, ListBoxShowsItsRows) {
  const std::string style = "<body style=\"margin:0\"><style>select{color:#f00}</style>";
  RECT box = Draw(style + "<select size=3><option>a<option>b<option>c<option>d</select>").Box(kRed, true);
  RECT one = Draw(style + "<select><option>a<option>b<option>c<option>d</select>").Box(kRed, true);
  // Three rows of 15 px from the top of the first letter; a dropdown shows one.
  EXPECT_GT(box.bottom - box.top, 30);
  EXPECT_LT(box.bottom - box.top, 45);
  EXPECT_LT(one.bottom - one.top, 15);
  RECT multiple = Draw(style + "<select multiple><option>a<option>b<option>c<option>d<option>e</select>")
                      .Box(kRed, true);
  EXPECT_GT(multiple.bottom - multiple.top, 45);  // four rows
}

TEST_F(PageDrawing, FileChooserShowsItsButtonAndName) {
  Picture p = Draw("<body style=\"margin:0\"><input type=file style=\"color:#f00\">");
  RECT text = p.Box(kRed, true);
  EXPECT_GT(text.right - text.left, 150);  // "Choose File" and "No file chosen"
  EXPECT_EQ(p.at(text.left - 2, text.top), RGB(0xef, 0xef, 0xef));  // inside the button
}

TEST_F(PageDrawing, CheckBoxesAndRadioButtonsShowTheirState) {
  const char* controls[] = {"<input type=checkbox>", "<input type=checkbox checked>", "<input type=radio>",
                            "<input type=radio checked>"};
  std::vector<int> ink;
  for (const char* control : controls) {
    Picture p = Draw(std::string("<body style=\"margin:0\">") + control);
    int all = 0;
    for (int y = 0; y < 30; ++y) all += p.Inked(y, 0, 30);
    ink.push_back(all);
    EXPECT_GT(all, 20) << control;  // the box or ring itself
  }
  EXPECT_GT(ink[1], ink[0]);
  EXPECT_GT(ink[3], ink[2]);
}

TEST_F(PageDrawing, ControlsShowTheValuesScriptsSet) {
  const std::string style = "<body style=\"margin:0\"><style>*{color:#f00}</style>";
  auto controls = [&](const char* value, const char* text, const char* checked, const char* selected) {
    return style + "<input id=i value=\"" + value + "\"><textarea id=t>" + text + "</textarea><br>" +
           "<input type=checkbox id=c" + checked + "><select id=s><option>ab<option" + selected + ">ba</select>";
  };
  Picture set = Draw(controls("WW", "x", "", "") +
                     "<script>document.getElementById('i').value = 'MMMM';"
                     "document.getElementById('t').value = 'line\\n\\nnext';"
                     "document.getElementById('c').checked = true;"
                     "document.getElementById('s').selectedIndex = 1;</script>");
  Picture written = Draw(controls("MMMM", "line\n\nnext", " checked", " selected"));
  Picture unchanged = Draw(controls("WW", "x", "", ""));
  EXPECT_EQ(set.pixels, written.pixels);
  EXPECT_NE(set.pixels, unchanged.pixels);
}

TEST_F(PageDrawing, ButtonsShowTheirLabels) {
  const std::string style = "<body style=\"margin:0\"><style>input{color:#f00}</style>";
  RECT submit = Draw(style + "<input type=submit>").Box(kRed, true);
  RECT labelled = Draw(style + "<input type=button value=\"A much longer label\">").Box(kRed, true);
  EXPECT_GT(submit.right - submit.left, 20);
  EXPECT_GT(labelled.right - labelled.left, 2 * (submit.right - submit.left));
}

}  // namespace

// fontconfig leaves a few blocks unreachable while it reads the system's
// configuration, once per process, at the first font looked up.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// A placeholder is drawn grey while the control's value is empty, and gives
// way to the value. Checked against chromium: grey text inside the box.
TEST_F(PageDrawing, PlaceholderShowsWhileTheValueIsEmpty) {
  const std::string style = "<body style=\"margin:0\"><style>input,textarea{border:2px solid #00f}</style>";
  auto grey = [](const Picture& p) {
    int n = 0;
    for (COLORREF c : p.pixels) {
      n += GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) > 100 && GetRValue(c) < 230;
    }
    return n;
  };
  const struct {
    const char* html;
    bool shown;
  } cases[] = {
      {"<input placeholder=\"Search docs\">", true},
      {"<input type=password placeholder=\"Secret word\">", true},
      {"<textarea placeholder=\"Say something\"></textarea>", true},
      {"<input placeholder=\"Search docs\" value=\"\">", true},
      {"<input placeholder=\"Search docs\" value=\"x\">", false},
      {"<textarea placeholder=\"Say something\">x</textarea>", false},
      {"<input>", false},
  };
  for (const auto& c : cases) {
    Picture p = Draw(style + c.html);
    const RECT box = p.Box(kBlue);
    EXPECT_EQ(grey(p) > 20, c.shown) << c.html;
    // The control keeps its size either way.
    EXPECT_GT(box.right - box.left, 100) << c.html;
  }
  // Drawn in the control's font, at its left, as its value would be.
  Picture holder = Draw(style + "<input placeholder=\"WWW\" style=\"color:#f00\">");
  Picture valued = Draw(style + "<input value=\"WWW\" style=\"color:#a9a9a9\">");
  EXPECT_EQ(holder.pixels, valued.pixels);
}

// A TrueType file made here: 1000 units to the em, ascent 800 and descent
// 200, and three glyphs: .notdef (empty, 500 wide), U+E000 a box from
// (100, 0) to (900, 800) 1000 wide, U+E001 a box from (0, 0) to (500, 500)
// 600 wide: an icon font's few tables and nothing more.
std::string BoxFont() {
  auto u16 = [](std::string& s, int v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
  };
  auto u32 = [&u16](std::string& s, uint32_t v) {
    u16(s, static_cast<int>(v >> 16));
    u16(s, static_cast<int>(v & 0xFFFF));
  };
  std::string head;
  u32(head, 0x00010000), u32(head, 0x00010000), u32(head, 0), u32(head, 0x5F0F3CF5), u16(head, 0x000B),
      u16(head, 1000);
  head += std::string(16, '\0');  // created, modified
  u16(head, 0), u16(head, 0), u16(head, 1000), u16(head, 800), u16(head, 0), u16(head, 8), u16(head, 2),
      u16(head, 0), u16(head, 0);
  std::string hhea;
  u32(hhea, 0x00010000), u16(hhea, 800), u16(hhea, -200), u16(hhea, 0), u16(hhea, 1000), u16(hhea, 0),
      u16(hhea, 0), u16(hhea, 900), u16(hhea, 1), u16(hhea, 0), u16(hhea, 0);
  hhea += std::string(8, '\0');
  u16(hhea, 0), u16(hhea, 3);
  std::string maxp;
  u32(maxp, 0x00010000), u16(maxp, 3), u16(maxp, 4), u16(maxp, 1), u16(maxp, 0), u16(maxp, 0), u16(maxp, 2);
  maxp += std::string(18, '\0');
  std::string hmtx;
  u16(hmtx, 500), u16(hmtx, 0), u16(hmtx, 1000), u16(hmtx, 100), u16(hmtx, 600), u16(hmtx, 0);
  // Format 4: E000..E001 to glyphs 1 and 2, and the closing segment.
  std::string cmap;
  u16(cmap, 0), u16(cmap, 1), u16(cmap, 3), u16(cmap, 1), u32(cmap, 12);
  u16(cmap, 4), u16(cmap, 32), u16(cmap, 0), u16(cmap, 4), u16(cmap, 4), u16(cmap, 1), u16(cmap, 0);
  u16(cmap, 0xE001), u16(cmap, 0xFFFF), u16(cmap, 0), u16(cmap, 0xE000), u16(cmap, 0xFFFF);
  u16(cmap, (1 - 0xE000) & 0xFFFF), u16(cmap, 1), u16(cmap, 0), u16(cmap, 0);
  // A box glyph: one contour of four points on the curve, coordinates as
  // 16-bit deltas.
  auto box = [&u16](int x0, int y0, int x1, int y1) {
    std::string g;
    u16(g, 1), u16(g, x0), u16(g, y0), u16(g, x1), u16(g, y1), u16(g, 3), u16(g, 0);
    g += std::string(4, '\x01');
    for (int dx : {x0, 0, x1 - x0, 0}) u16(g, dx);
    for (int dy : {y0, y1 - y0, 0, y0 - y1}) u16(g, dy);
    return g;
  };
  const std::string glyf = box(100, 0, 900, 800) + box(0, 0, 500, 500);
  std::string loca;
  u16(loca, 0), u16(loca, 0), u16(loca, static_cast<int>(glyf.size() / 4)), u16(loca, static_cast<int>(glyf.size() / 2));
  std::string post;
  u32(post, 0x00030000), u32(post, 0), u16(post, -100), u16(post, 50);
  post += std::string(20, '\0');
  std::string name;
  u16(name, 0), u16(name, 0), u16(name, 6);
  std::string os2;
  u16(os2, 1), u16(os2, 700), u16(os2, 400), u16(os2, 5), u16(os2, 0);
  os2 += std::string(20 + 2 + 10 + 16, '\0');
  os2 += "none";
  u16(os2, 0x40), u16(os2, 0xE000), u16(os2, 0xE001), u16(os2, 800), u16(os2, -200), u16(os2, 0), u16(os2, 800),
      u16(os2, 200);
  os2 += std::string(8, '\0');
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"OS/2", os2}, {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
      {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"name", name}, {"post", post}};
  std::string font;
  u32(font, 0x00010000), u16(font, 10), u16(font, 128), u16(font, 3), u16(font, 32);
  std::string data;
  uint32_t offset = 12 + 16 * 10;
  for (const auto& [tag, table] : tables) {
    std::string padded = table + std::string((4 - table.size() % 4) % 4, '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4) {
      sum += static_cast<uint32_t>(static_cast<unsigned char>(padded[i])) << 24 |
             static_cast<uint32_t>(static_cast<unsigned char>(padded[i + 1])) << 16 |
             static_cast<uint32_t>(static_cast<unsigned char>(padded[i + 2])) << 8 |
             static_cast<unsigned char>(padded[i + 3]);
    }
    font += tag;
    u32(font, sum), u32(font, offset), u32(font, static_cast<uint32_t>(table.size()));
    offset += static_cast<uint32_t>(padded.size());
    data += padded;
  }
  return font + data;
}

// `sfnt` packed as WOFF 1.0, each table zlib-packed where that is smaller.
std::string Woff(const std::string& sfnt) {
  auto at32 = [&sfnt](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(sfnt[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(sfnt[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(sfnt[at + 2])) << 8 |
           static_cast<unsigned char>(sfnt[at + 3]);
  };
  auto put32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  const size_t tables = static_cast<unsigned char>(sfnt[4]) << 8 | static_cast<unsigned char>(sfnt[5]);
  std::string directory, data;
  size_t offset = 44 + 20 * tables;
  for (size_t i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * i;
    const std::string table = sfnt.substr(at32(entry + 8), at32(entry + 12));
    uLongf packedSize = compressBound(static_cast<uLong>(table.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(table.data()),
              static_cast<uLong>(table.size()), 9);
    packed.resize(packedSize);
    if (packed.size() >= table.size()) packed = table;
    directory += sfnt.substr(entry, 4);
    put32(directory, static_cast<uint32_t>(offset)), put32(directory, static_cast<uint32_t>(packed.size()));
    put32(directory, static_cast<uint32_t>(table.size())), put32(directory, at32(entry + 4));
    packed += std::string((4 - packed.size() % 4) % 4, '\0');
    offset += packed.size();
    data += packed;
  }
  std::string woff = "wOFF";
  put32(woff, 0x00010000), put32(woff, static_cast<uint32_t>(offset));
  woff += static_cast<char>(tables >> 8), woff += static_cast<char>(tables & 0xFF), woff += std::string(2, '\0');
  put32(woff, static_cast<uint32_t>(sfnt.size()));
  woff += std::string("\x00\x01\x00\x00", 4);
  woff += std::string(20, '\0');  // no metadata, no private data
  return woff + directory + data;
}

// Fonts a page brings: its @font-face rules' files, fetched as its pictures
// are and set in where its text names their family. A 50 px box glyph,
// one line high, stands red at (5, 0)-(45, 40); the blue box after it at
// its advance. A file the view cannot read leaves the family to the
// system's fonts, whose advance for the glyph is another. Checked against
// chromium at 283 x 200.
TEST_F(PageDrawing, WebFontsSetTheirFamily) {
  const std::string font = BoxFont();
  WritePage("boxes.ttf", font);
  WritePage("boxes.woff", Woff(font));
  WritePage("truncated.ttf", font.substr(0, font.size() / 2));
  WritePage("junk.woff", "wOFF" + std::string(60, '\x7f'));
  WritePage("noise.woff2", "wOF2" + std::string(60, '\x01'));
  WritePage("huge.ttf", font + std::string((size_t{8} << 20) - font.size() + 1, '\0'));  // past a font's 8 MB
  const std::string text =
      "<body style=\"margin:0\"><div style=\"font:50px/1 Boxes, serif\"><span style=\"color:#f00\">&#xE000;</span>"
      "<span style=\"display:inline-block;width:10px;height:10px;background:#00f\"></span></div>";
  const struct {
    const char* name;
    std::string rule;
    bool set;
  } cases[] = {
      {"TrueType", "src:url(boxes.ttf) format(\"truetype\")", true},
      {"WOFF", "src:url('boxes.woff') format('woff')", true},
      {"without a format", "src:url(boxes.ttf)", true},
      {"WOFF 2.0 and local ones passed over", "src:local(Boxes), url(noise.woff2) format(\"woff2\"), url(boxes.woff)",
       true},
      {"the last src", "src:url(truncated.ttf);src:url(boxes.ttf)", true},
      {"WOFF 2.0 alone", "src:url(noise.woff2) format(\"woff2\")", false},
      {"truncated", "src:url(truncated.ttf)", false},
      {"malformed WOFF", "src:url(junk.woff)", false},
      {"missing file", "src:url(none.ttf)", false},
      {"too large", "src:url(huge.ttf)", false},
      {"another family", "src:url(boxes.ttf);font-family:Other", false},
  };
  for (const auto& c : cases) {
    Picture p = Draw("<style>@font-face{font-family:\"Boxes\";" + c.rule + "}</style>" + text);
    const RECT glyph = p.Box(kRed), after = p.Box(kBlue);
    if (c.set) {
      EXPECT_EQ(glyph.left, 5) << c.name;
      EXPECT_EQ(glyph.top, 0) << c.name;
      EXPECT_EQ(glyph.right, 45) << c.name;
      EXPECT_EQ(glyph.bottom, 40) << c.name;
      EXPECT_EQ(after.left, 50) << c.name;
    } else {
      EXPECT_NE(after.left, 50) << c.name;
    }
  }
}

// A linked sheet's fonts are read against its own address; a family's
// faces are matched by weight, a bold face standing in for the normal one
// the family lacks. Checked against chromium at 283 x 200.
TEST_F(PageDrawing, WebFontsOfLinkedSheetsAndTheirFaces) {
  std::filesystem::create_directories(folder_ / "css");
  std::filesystem::create_directories(folder_ / "fonts");
  WritePage("fonts/boxes.woff", Woff(BoxFont()));
  WritePage("css/sheet.css",
            "@font-face{font-family:Icons;src:url(../fonts/boxes.woff?v=1#x) format(\"woff\");font-weight:700}"
            ".i{font:50px/1 Icons;color:#f00}");
  Picture p = Draw("<link rel=stylesheet href=\"css/sheet.css\"><body style=\"margin:0\"><div><span class=i>"
                   "&#xE001;</span><span style=\"display:inline-block;width:10px;height:10px;background:#00f\">"
                   "</span></div>");
  const RECT glyph = p.Box(kRed), after = p.Box(kBlue);
  EXPECT_EQ(glyph.left, 0);
  EXPECT_EQ(glyph.top, 15);
  EXPECT_EQ(glyph.right, 25);
  EXPECT_EQ(glyph.bottom, 40);
  EXPECT_EQ(after.left, 30);
}
