// The control wrapper on a page: scripts, page-function calls with the
// arguments the page sees and typed results, queries of the document,
// insertion, overflow styles, zoom, scroll sizes and the user agent.

#include <cstdio>
#include <map>

#include "BrowserFixture.h"
#include "LoopbackServer.h"
#include "halvane2/CallArguments.h"
#include "platform/browser/Text.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"
#include "platform/windows/Window.h"

using namespace platform;
using halvane2::BrowserControl;

namespace {

// Tag order matters here: html 0, head 1, title 2, body 3, the first div 4, p 5, the two later
// divs 6 and 7, span 8. The tests look elements up by these numbers, so a tag added before the
// span shifts them. The id a is repeated on purpose, so that id lookups have to filter by tag and
// count matches.
const char kPage[] = R"(<html><head><title>Control</title></head>
<body style="margin:0">
<div id="a" class="c">first</div><p id="a">para</p><div id="a" class="c">second</div><div id="b" class="c"></div>
<span class="c">span</span>
<script>
var ran = [];
function f() { ran.push(Array.prototype.slice.call(arguments).join('+') || 'none'); }
function log() { return ran.join(';'); }
function show() {
  var out = [];
  for (var i = 0; i < arguments.length; i++) {
    var a = arguments[i];
    out.push(a instanceof Date ? 'date:' + a.toISOString().slice(0, 10) : typeof a + ':' + String(a));
  }
  return out.join('|');
}
function retInt() { return 42; }
function retNegative() { return -3; }
function retFloat() { return 2.5; }
function retBig() { return 4294967296; }
function retStr() { return 'abc'; }
function retBool() { return true; }
function retNone() { }
function thrower() { throw new Error('boom'); }
function dialogs() { alert('hi'); return String(confirm('sure?')); }
</script>
</body></html>)";

// Each test gets its own control with kPage already loaded, so the page's `ran` list starts empty
// and changes to the document don't carry over.
class Control : public BrowserFixture {
 protected:
  // Synchronous completion is chosen before LoadURL, so the page's functions and elements are
  // there as soon as it returns. Setting it here each time also undoes the other mode that the
  // Stop test selects.
  void SetUp() override {
    BrowserFixture::SetUp();
    SetNavigationCompletion(NavigationCompletion::Synchronous);
    ASSERT_TRUE(MakeControl(control_));
    std::u16string page = U16(WriteFile("page.html", kPage));
    control_.LoadURL(page.c_str());
    TakeNotifications();
  }
  // The control goes first, while what the base fixture set up still exists.
  void TearDown() override {
    control_.Destroy();
    BrowserFixture::TearDown();
  }
  // Asks for text and reads lastText only when text was stored. A script error or a result of
  // another kind gives "(failed)", so a null text is never converted.
  std::string CallText(const char16_t* name, const std::u16string& args = u"") {
    if (control_.CallFunction(name, args.c_str(), halvane2::kCallText) != halvane2::kCallText) return "(failed)";
    return U8(control_.lastText());
  }

  BrowserControl control_;
};

// The cases share one page and run in order, so log() returns their combined trace. f() pushes
// "none", f(1,2) pushes "1+2" and f('x', 3) pushes "x+3". A case that should run nothing would
// show up as an extra entry between the semicolons.
TEST_F(Control, RunScriptBuildsNameParenthesisArgumentsParenthesisSemicolon) {
  struct Case {
    const char16_t* name;
    const char16_t* args;
    int32_t language;
  } cases[] = {
      {u"f", u"", 0},         // "f" alone: a reference, nothing runs
      {u"f()", u"", 0},       // none
      {u"f", u"1,2", 0},      // f(1,2);
      {u"f", u"'x', 3", 0},   // f('x', 3);
      {u"f", u"9", 1},        // another language: nothing runs
      {u"", u"7", 0},         // no name: nothing
  };
  for (const Case& c : cases) control_.RunScript(c.name, c.args, c.language);
  EXPECT_EQ(CallText(u"log"), "none;1+2;x+3");
}

// The argument text is cut at commas, and each trimmed piece becomes a number, a date or a string.
// Quotes don't group or vanish; they stay part of the string. A number may lack digits before its
// point but not after it: -.5 is a number, 5. is text. An empty piece between commas is dropped
// but still counted, so 1,,2 passes 1 and 2 and leaves the third argument undefined. A piece of
// blanks alone is an empty string instead.
TEST_F(Control, CallFunctionArgumentsAsThePageSeesThem) {
  struct Case {
    const char16_t* args;
    const char* seen;
  } cases[] = {
      {u"3, 2.5, -7, 12/25/2020, x", "number:3|number:2.5|number:-7|date:2020-12-25|string:x"},
      {u"31/12/2020", "date:2020-12-31"},
      {u"30/02/2020", "string:30/02/2020"},
      {u"02/29/2021", "string:02/29/2021"},
      {u"2/29/2024", "date:2024-02-29"},
      {u"2/29/1900", "string:2/29/1900"},  // a century not divisible by 400 has no leap day
      {u"1/2/1581", "string:1/2/1581"},
      {u"99999999999999999999/1/2020", "string:99999999999999999999/1/2020"},
      {u"1,,2", "number:1|number:2|undefined:undefined"},
      {u",", "undefined:undefined|undefined:undefined"},
      {u"'hello', \"q\"", "string:'hello'|string:\"q\""},
      {u"4294967296, -2147483648, 2147483648", "number:4294967296|number:-2147483648|number:2147483648"},
      {u"-, ., 5., 1.2.3, -.5, 0.25", "string:-|string:.|string:5.|string:1.2.3|number:-0.5|number:0.25"},
      {u" , a b ", "string:|string:a b"},
      {u"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CallText(u"show", c.args), c.seen) << U8(c.args);
}

// The answer is the kind stored, which may differ from the kind asked for: 1 integer, 2 float, 3
// text, 0 nothing. Asking for an integer from retBig gives 2, because 4294967296 does not fit in
// 32 bits. An answer of 0 does not by itself mean failure: retBool and retNone give it with error
// 0, so lastError has to be read as well.
TEST_F(Control, CallFunctionAnswersTheKindOfTheResultItStored) {
  struct Case {
    const char16_t* name;
    int32_t asked;
    int32_t answer;
    int32_t error;
  } cases[] = {
      {u"retInt", 1, 1, 0},  {u"retNegative", 1, 1, 0}, {u"retFloat", 2, 2, 0}, {u"retBig", 1, 2, 0},
      {u"retStr", 3, 3, 0},  {u"retStr", 1, 3, 0},       {u"retBool", 1, 0, 0},  {u"retNone", 3, 0, 0},
      {u"thrower", 1, 0, -3},
      // Unknown names take the script-text route, which fails here.
      {u"nosuch", 1, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control_.CallFunction(c.name, u"", c.asked), c.answer) << U8(c.name);
    EXPECT_EQ(control_.lastError(), c.error) << U8(c.name);
  }
  // The loop overwrote the stored results, so each value is fetched by a fresh call just before it
  // is read.
  control_.CallFunction(u"retNegative", u"", 1);
  EXPECT_EQ(control_.lastInteger(), -3);
  control_.CallFunction(u"retBig", u"", 1);
  EXPECT_EQ(control_.lastFloat(), 4294967296.0);
  control_.CallFunction(u"retStr", u"", 3);
  EXPECT_EQ(U8(control_.lastText()), "abc");
  // A failed call leaves no text behind.
  control_.CallFunction(u"thrower", u"", 3);
  // The retStr call above had stored "abc", so null here shows that the failing call cleared it.
  EXPECT_EQ(control_.lastText(), nullptr);
  // Page dialogs answer cancel without blocking.
  EXPECT_EQ(CallText(u"dialogs"), "false");
}

// Several results share one code, so a code cannot be turned back into its result. The -3 here is
// the same code that the throwing page function leaves in lastError.
TEST(CallErrors, FailedCallsMapToTheirCodes) {
  struct Case {
    uint32_t hr;
    int32_t code;
  } cases[] = {{0x80020101, -3}, {0x80004005, -4}, {0x80040111, -5}, {0x80520015, -5},
               {0x80020009, -7}, {0x8007000E, -7}};
  for (const Case& c : cases) EXPECT_EQ(halvane2::CallErrorCode(MakeResult(c.hr)), c.code) << std::hex << c.hr;
}

// An OLE date counts days from 30 December 1899, so 1/1/1900 must be 2 and 7/4/1776 is negative.
// Python's calendar extends the Gregorian rules backwards, which gives a reference for 3/1/1582,
// before the calendar was introduced.
TEST(CallDates, OleDatesAgreeWithPythonsCalendar) {
  const char16_t* pieces[] = {u"12/25/2020", u"31/12/2020", u"1/1/1900", u"2/29/2000", u"3/1/1582",
                              u"12/31/9999", u"7/4/1776",   u"13/1/2021", u"10/15/1582"};
  std::vector<std::optional<DATE>> ours;
  for (const char16_t* piece : pieces) {
    ours.push_back(halvane2::ParseCallDate(piece));
    // Stops the test on a piece that did not parse, since the comparison below dereferences every
    // optional.
    ASSERT_TRUE(ours.back()) << browser::Utf8(piece);
  }
  // month/day/year first, else day/month/year, as the parser reads them.
  const int ymd[][3] = {{2020, 12, 25}, {2020, 12, 31}, {1900, 1, 1},  {2000, 2, 29}, {1582, 3, 1},
                        {9999, 12, 31}, {1776, 7, 4},   {2021, 1, 13}, {1582, 10, 15}};
  // The line break after the import is needed, as Python does not allow a for statement after a
  // semicolon on the same line. The comma left after the last tuple is valid in a list.
  std::string command = "python3 -c \"from datetime import date\nfor y,m,d in [";
  for (const auto& d : ymd) command += "(" + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," + std::to_string(d[2]) + "),";
  command += "]: print((date(y,m,d)-date(1899,12,30)).days)\"";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < std::size(pieces); ++i) {
    long days = 0;
    // Python prints one day count per line in the order of ymd, so that table must stay parallel
    // to pieces. Without a working python3 there is nothing to read and the test fails here.
    ASSERT_EQ(std::fscanf(p, "%ld", &days), 1);
    EXPECT_EQ(*ours[i], static_cast<DATE>(days)) << browser::Utf8(pieces[i]);
  }
  pclose(p);
  // Neither reading order works for these: 2/30 has no such day in February, and read the other
  // way 30 is no month. The year is required, but text after it is ignored.
  EXPECT_FALSE(halvane2::ParseCallDate(u"2/30/2020"));
  EXPECT_FALSE(halvane2::ParseCallDate(u"4/31/2020"));
  EXPECT_FALSE(halvane2::ParseCallDate(u"1/1"));
  EXPECT_TRUE(halvane2::ParseCallDate(u"1/1/2000 and more"));
}

// Indexes count all elements from 0 in document order, letter case does not matter, and -1 means
// no such tag.
TEST_F(Control, TagIndexUpperCasesACopyWithoutCuttingUnits) {
  EXPECT_EQ(control_.TagIndex(u"html"), 0);
  EXPECT_EQ(control_.TagIndex(u"div"), 4);  // html, head, title, body, div
  EXPECT_EQ(control_.TagIndex(u"P"), 5);
  EXPECT_EQ(control_.TagIndex(u"table"), -1);
  // Cutting each unit to a byte would turn this name into "div" and wrongly answer 4.
  char16_t name[] = u"\u0164iv";  // its low byte is "d"
  EXPECT_EQ(control_.TagIndex(name), -1);
  // The caller's buffer must keep its contents, because the upper-casing is done on a copy.
  EXPECT_EQ(name[0], u'\u0164');
  char16_t lower[] = u"span";
  EXPECT_EQ(control_.TagIndex(lower), 8);
  EXPECT_EQ(std::u16string(lower), u"span");
}

// Only elements matching both the tag and the id or class are counted. The p between the two divs
// with id a is skipped, so "second" is number 2 among the divs and "para" is number 1 among the p
// elements.
TEST_F(Control, InnerTextByIdAndClassCountFromOne) {
  EXPECT_EQ(U8(control_.InnerTextById(u"a", u"div", 1)), "first");
  EXPECT_EQ(U8(control_.InnerTextById(u"a", u"div", 2)), "second");
  EXPECT_EQ(control_.InnerTextById(u"a", u"div", 3), nullptr);
  EXPECT_EQ(U8(control_.InnerTextById(u"a", u"P", 1)), "para");
  EXPECT_EQ(U8(control_.InnerTextByClass(u"c", u"span", 1)), "span");
  EXPECT_EQ(U8(control_.InnerTextByClass(u"c", u"div", 2)), "second");
  // An empty match does not end the walk; nothing else matches after it.
  EXPECT_EQ(control_.InnerTextById(u"b", u"div", 1), nullptr);
  // An empty value keeps what was found last.
  EXPECT_EQ(U8(control_.InnerTextByClass(u"c", u"span", 1)), "span");
  // This depends on the call just before it, which made "span" the last text found.
  EXPECT_EQ(U8(control_.InnerTextById(u"", u"div", 1)), "span");
}

TEST_F(Control, InsertHtmlAtEachPositionAndSource) {
  // The first div is 4, so this is 7.
  int32_t b = control_.TagIndex(u"div") + 3;  // the div with id b
  control_.InsertHTML(b, 0, u"<i>0</i>");
  // The i element just inserted before the div pushed it from 7 to 8. The later insertions land
  // inside or after the div, so its index holds from here on.
  b = b + 1;
  control_.InsertHTML(b, 1, u"<i>1</i>");
  control_.InsertHTML(b, 2, u"<i>2</i>");
  control_.InsertHTML(b, 3, u"<i>3</i>");
  // Positions 0 to 3 mean before the element, first inside it, last inside it and after it.
  // Position 4 is none of these and must insert nothing.
  control_.InsertHTML(b, 4, u"<i>4</i>");
  control_.InsertHTML(-1, 0, u"<i>5</i>");
  control_.InsertHTML(1000, 0, u"<i>6</i>");
  std::string source = U8(control_.Source());
  EXPECT_NE(source.find("<i>0</i><div id=\"b\" class=\"c\"><i>1</i><i>2</i></div><i>3</i>"), std::string::npos)
      << source;
  EXPECT_EQ(source.find("<i>4</i>"), std::string::npos);
  // Searching backwards from position 0 can only match at the very start, so this checks that
  // nothing was put ahead of the html tag.
  EXPECT_EQ(source.rfind("<html>", 0), 0u);
}

// Byte E9 is é in both Latin-1 and windows-1252, but 80 is the euro sign only in windows-1252. The
// page declares iso-8859-1, so the test expects that label to be read as windows-1252, as browsers
// do.
TEST_F(Control, SourceIsThePageDecodedAsItDeclares) {
  std::u16string page = U16(WriteFile("latin1.html", "<html><head><meta charset=\"iso-8859-1\"></head>"
                                                     "<body>Caf\xe9 \x80</body></html>"));
  control_.LoadURL(page.c_str());
  EXPECT_NE(U8(control_.Source()).find("<body>Caf\u00e9 \u20ac</body>"), std::string::npos) << U8(control_.Source());
}

// Mode 1 writes hidden and mode 2 auto into the html element's style. Restoring after 1 then 2
// brings back hidden, the value before the last change. The final check shows that a second
// restore in a row does not lose it.
TEST_F(Control, OverflowIsSetAndRestored) {
  control_.SetOverflow(1);
  EXPECT_NE(U8(control_.Source()).find("<html style=\"overflow-x: hidden; overflow-y: hidden;\">"), std::string::npos);
  control_.SetOverflow(2);
  EXPECT_NE(U8(control_.Source()).find("overflow-x: auto; overflow-y: auto;"), std::string::npos);
  control_.RestoreOverflow();
  EXPECT_NE(U8(control_.Source()).find("overflow-x: hidden; overflow-y: hidden;"), std::string::npos);
  control_.SetOverflow(0);
  control_.RestoreOverflow();
  control_.RestoreOverflow();
  EXPECT_NE(U8(control_.Source()).find("overflow-x: hidden"), std::string::npos);
}

// A value out of range is refused rather than clamped: 801 and -50 both leave 100 in place. The
// upper limit 800 itself is accepted.
TEST_F(Control, ZoomKeepsPercentsUpTo800) {
  EXPECT_EQ(control_.Zoom(), 100);
  control_.SetZoom(801);
  EXPECT_EQ(control_.Zoom(), 100);
  control_.SetZoom(-50);
  EXPECT_EQ(control_.Zoom(), 100);
  control_.SetZoom(200);
  EXPECT_EQ(control_.Zoom(), 200);
  control_.SetZoom(800);
  EXPECT_EQ(control_.Zoom(), 800);
}

TEST_F(Control, UserAgentIsTheProcessOptionAndPagesAreFetchedWithIt) {
  // The agent is shared by the whole process, so it is saved here and put back at the end;
  // otherwise later tests would fetch pages with the test's agent.
  std::u16string before = halvane2::UserAgent();
  EXPECT_FALSE(before.empty());
  // The 3003 units, one of them outside ASCII, must come back complete and unchanged.
  std::u16string agent(3000, u'a');
  agent += u"\u00e9nd";
  halvane2::SetUserAgent(agent.c_str());
  EXPECT_EQ(halvane2::UserAgent(), agent);

  LoopbackServer server(folder_.string());
  ASSERT_TRUE(server.running());
  halvane2::SetUserAgent(u"TestAgent/1.0 (loopback)");
  std::u16string url = U16(server.Url("user-agent"));
  control_.LoadURL(url.c_str());
  // The server's page carries the agent it received in its body, so this checks what was sent with
  // the request and not just the stored option.
  EXPECT_NE(U8(control_.Source()).find("<body>TestAgent/1.0 (loopback)</body>"), std::string::npos);
  halvane2::SetUserAgent(before.c_str());
  EXPECT_EQ(halvane2::UserAgent(), before);
}

}  // namespace

namespace {

// 0,0 ┌──────┬──────┐
//     │ red  │green │ 100 x 100 each; below them blue, then a black
//     └──────┴──────┘ box making the page 600 x 700
const char kBoxes[] =
    "<html><head></head><body style=\"margin:0\">"
    "<div style=\"width:200px;height:100px\">"
    "<div style=\"float:left;width:100px;height:100px;background-color:#ff0000\"></div>"
    "<div style=\"float:left;width:100px;height:100px;background-color:#00ff00\"></div></div>"
    "<div style=\"width:100px;height:100px;background-color:#0000ff\"></div>"
    "<div style=\"width:600px;height:500px;background-color:#000000\"></div>"
    "</body></html>";

// The view drawn at its window's size into a 24-bit memory DC; the colour at (x, y).
COLORREF ViewPixel(BrowserControl& control, int x, int y) {
  auto* document = reinterpret_cast<IHTMLDocument2*>(SendMessageW(control.window(), WM_USER + 4, 0, 0));
  IViewObject* view = nullptr;
  document->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view));
  // QueryInterface took its own reference for the view, so the document reference received from
  // the window can be given up here.
  document->Release();
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 400, 300, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  SelectObject(dc, bitmap);
  RECT bounds{0, 0, 400, 300};
  view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
  view->Release();
  // The pixel has to be read while the bitmap is still selected. The DC is then deleted before the
  // bitmap, because a bitmap selected into a DC cannot be deleted.
  COLORREF color = GetPixel(dc, x, y);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return color;
}

TEST_F(Control, PageSizeScrollingAndTheDrawnView) {
  std::u16string page = U16(WriteFile("boxes.html", kBoxes));
  control_.LoadURL(page.c_str());
  // The widest box gives 600, and the rows of 100, 100 and 500 add up to 700.
  EXPECT_EQ(control_.PageWidth(), 600);
  EXPECT_EQ(control_.PageHeight(), 700);
  EXPECT_EQ(ViewPixel(control_, 150, 50), RGB(0, 255, 0));
  control_.ScrollTo(1, 100);
  // After scrolling down 100, row 50 of the view is row 150 of the page, inside the blue box. That
  // box is 100 wide, so x 150 shows the white background.
  EXPECT_EQ(ViewPixel(control_, 0, 50), RGB(0, 0, 255));
  EXPECT_EQ(ViewPixel(control_, 150, 50), RGB(255, 255, 255));
  control_.ScrollToEnd();  // as far as the page goes: 700 - 300
  // The view starts at row 400, so its row 299 is row 699, the last row of the black box.
  EXPECT_EQ(ViewPixel(control_, 10, 299), RGB(0, 0, 0));
  control_.ScrollToTop();
  EXPECT_EQ(ViewPixel(control_, 10, 10), RGB(255, 0, 0));
}

TEST_F(Control, BackForwardHomeAndRefreshThroughTheWindow) {
  // Go replaces the current entry; a followed link adds one.
  WriteFile("second.html", "<html><head><title>Second</title></head><body></body></html>");
  std::u16string first = U16(WriteFile("first.html",
      "<html><body><a id=\"l\" href=\"second.html\">x</a><script>function go(){document.getElementById('l').click();}"
      "</script></body></html>"));
  control_.LoadURL(first.c_str());
  // go() clicks the link, which adds a history entry and gives Back and Forward somewhere to go.
  // The relative link resolves because both files are in the same folder.
  control_.RunScript(u"go()", u"", 0);
  std::string second = "file://" + (folder_ / "second.html").string();
  EXPECT_EQ(U8(control_.Location()), second);
  control_.Back();
  EXPECT_EQ(U8(control_.Location()), "file://" + (folder_ / "first.html").string());
  control_.Forward();
  EXPECT_EQ(U8(control_.Location()), second);
  SendMessageW(control_.window(), WM_USER + 12, 0, 0);  // home
  EXPECT_EQ(U8(control_.Location()), "about:blank");
  control_.LoadURL(first.c_str());
  control_.InsertHTML(control_.TagIndex(u"body"), 2, u"<p id=\"added\">added</p>");
  EXPECT_EQ(U8(control_.InnerTextById(u"added", u"p", 1)), "added");
  control_.Refresh();
  // The paragraph existed only in the loaded document, so its absence shows that Refresh read the
  // file again.
  EXPECT_EQ(control_.InnerTextById(u"added", u"p", 1), nullptr);
}

TEST_F(Control, StopDropsANavigationWaitingForThePump) {
  // SetUp has already loaded page.html synchronously, so only the next navigation waits for the
  // pump.
  SetNavigationCompletion(NavigationCompletion::AtNextPump);
  WriteFile("later.html", "<html><body>later</body></html>");
  std::u16string later = U16((folder_ / "later.html").string());
  control_.LoadURL(later.c_str());
  control_.Stop();
  // Pumping after Stop is what makes the check count: a navigation still waiting would complete
  // here and change the location.
  PumpMessages();
  EXPECT_EQ(U8(control_.Location()), "file://" + (folder_ / "page.html").string());
}

}  // namespace
