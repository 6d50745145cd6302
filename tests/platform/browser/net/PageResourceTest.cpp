// A page's pictures, linked style sheets and fetches: pictures of each
// format drawn scaled into their boxes (written by Python's imaging library,
// not by the decoders under test), broken and oversized pictures, sheets and
// imports in document order, the page's rules for files, local files up to
// the fetch bound, and loads that do not hold the host while servers stall or
// never end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "InTempDir.h"
#include "LoopbackServer.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/net/Fetch.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/paint/ImageDecoder.h"
#include "platform/clock/Clock.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi_objects/GdiObjects.h"

using namespace platform;
using namespace platform::browser;

// fontconfig leaves a few blocks unreachable while it reads the system's
// configuration, once per process. cairo's observer surfaces, through which
// SVG pictures are drawn so that they stop with their page, keep their
// callbacks' records (five of 32 bytes a picture) when they are destroyed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:cairo_surface_observer_add_\n";
}

namespace {

// 16 x 8 pixels, the left half red and the right half blue:
//   RRRRRRRRBBBBBBBB  (8 rows)
// saved in every format; the animated GIF's second frame is all green. Also
// a picture wider than any side may be, one whose pixels (72 million,
// 288 MB at 4 bytes each) are more than a page may hold, and a green
// square of 1024 x 1024 (4 MiB decoded).
constexpr const char* kPictures = R"(
import struct, sys, zlib
from PIL import Image
folder = sys.argv[1]
halves = Image.new('RGB', (16, 8), (255, 0, 0))
halves.paste((0, 0, 255), (8, 0, 16, 8))
halves.save(folder + '/pic.png')
halves.save(folder + '/pic.gif')
halves.save(folder + '/pic.jpg', quality=95, subsampling=0)
halves.save(folder + '/pic.bmp')
halves.save(folder + '/animated.gif', save_all=True, append_images=[Image.new('RGB', (16, 8), (0, 255, 0))])
Image.new('RGB', (20000, 1), (255, 0, 0)).save(folder + '/wide.png')
Image.new('RGB', (1024, 1024), (0, 255, 0)).save(folder + '/square.png')
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = (b'\0' * (1 + 9000 // 8)) * 8000  # 1 bit a pixel, black
with open(folder + '/huge.png', 'wb') as f:
    f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 9000, 8000, 1, 0, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
)";

// The system's Python, where the imaging library is installed.
std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

class PageResource : public RemotePage {
 protected:
  static void SetUpTestSuite() {
    RemotePage::SetUpTestSuite();
    std::ofstream(*served_ / "pictures.py") << kPictures;
    made_ = std::system((Python() + " " + (*served_ / "pictures.py").string() + " " + served_->string()).c_str()) == 0;
  }
  void SetUp() override {
    RemotePage::SetUp();
    ASSERT_TRUE(made_) << "pictures need python3-pil";
  }
  void TearDown() override {
    ResetClock();
    RemotePage::TearDown();
  }

  // A file in the served folder: its path.
  static std::string Shared(const std::string& name, const std::string& bytes) {
    std::ofstream(*served_ / name, std::ios::binary) << bytes;
    return (*served_ / name).string();
  }
  // Loads a page from the served folder (where the pictures are) as a file.
  std::shared_ptr<Page> LoadShared(const std::string& markup) {
    engine_->Navigate(Shared("page" + std::to_string(++shared_) + ".html", markup), false);
    return engine_->current();
  }

  // Lays the page out, waits for the pictures that asked for, and pumps:
  // they are drawn from then on.
  void Arrive(Page& page) {
    page.ScrollHeight();
    ASSERT_TRUE(page.resources().WaitAll(WaitClock::now() + std::chrono::seconds(20)));
    engine_->RunTimers();
  }
  // Loads `markup` (a page whose script sets `after`) on the manual clock,
  // pumped: each pump takes what has come and returns while what the load
  // waits for does not come; past the load's time the page completes
  // without it, and the script ran.
  void PumpPastTheLoadsTime(const std::string& markup) {
    SetManualClock(0);
    listener_.pumped = true;
    engine_->Navigate(WritePage("stalled.html", markup), false);
    for (int pump = 0; pump < 2; ++pump) {
      engine_->CompletePending();
      EXPECT_TRUE(listener_.completed.empty());
      EXPECT_TRUE(engine_->pending());
      AdvanceClock(kResourceTimeMs / 4);
    }
    AdvanceClock(kResourceTimeMs);
    engine_->CompletePending();
    ASSERT_EQ(listener_.completed.size(), 1u);
    EXPECT_FALSE(engine_->pending());
    ScriptValue ran;
    engine_->current()->script().Run("typeof after", &ran);
    EXPECT_EQ(ran.text, "number");
  }
  // Whether anything but white is drawn in the rectangle.
  static bool Inked(Page& page, RECT r) {
    std::vector<POINT> points;
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) points.push_back(POINT{x, y});
    }
    for (COLORREF c : ColorsAt(page, points)) {
      if (c != RGB(255, 255, 255)) return true;
    }
    return false;
  }

  static inline bool made_ = false;
  int shared_ = 0;
};

// Within JPEG's loss of each expected channel.
::testing::AssertionResult Near(COLORREF actual, COLORREF expected) {
  for (int shift : {0, 8, 16}) {
    int a = static_cast<int>((actual >> shift) & 255), e = static_cast<int>((expected >> shift) & 255);
    if (std::abs(a - e) > 24) return ::testing::AssertionFailure() << std::hex << "0x" << actual << " for 0x" << expected;
  }
  return ::testing::AssertionSuccess();
}

constexpr const char* kBody = "<html><body style=\"margin:0\">";

TEST_F(PageResource, PicturesOfEachFormatAreDrawnScaledIntoTheirBoxes) {
  for (const char* name : {"pic.png", "pic.gif", "pic.jpg", "pic.bmp", "animated.gif"}) {
    SCOPED_TRACE(name);
    // 16 x 8 drawn at 40 x 20; the second one takes the picture's own size.
    auto page = LoadShared(std::string(kBody) + "<div><img src=\"" + name + "\" width=40 height=20></div>" +
                           "<div><img src=\"" + name + "\"></div>");
    std::vector<COLORREF> colors = ColorsAt(*page, {{0, 0}, {15, 19}, {25, 0}, {39, 19}, {44, 10}, {20, 40}});
    EXPECT_TRUE(Near(colors[0], RGB(255, 0, 0)));
    EXPECT_TRUE(Near(colors[1], RGB(255, 0, 0)));
    EXPECT_TRUE(Near(colors[2], RGB(0, 0, 255)));
    EXPECT_TRUE(Near(colors[3], RGB(0, 0, 255)));
    EXPECT_EQ(colors[4], RGB(255, 255, 255));  // right of the box
    EXPECT_EQ(colors[5], RGB(255, 255, 255));  // below the second picture's row
    // The second, at 16 x 8 on the next line of boxes.
    LONG top = 20;
    while (top < 60 && !Near(ColorsAt(*page, {{3, top}})[0], RGB(255, 0, 0))) ++top;
    std::vector<COLORREF> own = ColorsAt(*page, {{3, top + 4}, {12, top + 4}, {18, top + 4}, {3, top + 9}});
    EXPECT_TRUE(Near(own[0], RGB(255, 0, 0)));
    EXPECT_TRUE(Near(own[1], RGB(0, 0, 255)));
    EXPECT_EQ(own[2], RGB(255, 255, 255));
    EXPECT_EQ(own[3], RGB(255, 255, 255));
  }
}

TEST_F(PageResource, ABrokenPictureShowsItsAltTextOrNothing) {
  Shared("text.png", "not a picture at all");
  for (const char* src : {"missing.png", "text.png"}) {
    SCOPED_TRACE(src);
    auto with = LoadShared(std::string(kBody) + "<img src=\"" + src + "\" alt=\"WWWW\">");
    EXPECT_TRUE(Inked(*with, RECT{0, 0, 60, 20}));
    auto without = LoadShared(std::string(kBody) + "<img src=\"" + src + "\">");
    EXPECT_FALSE(Inked(*without, RECT{0, 0, 60, 20}));
  }
  // Its words wrap where its box is narrow.
  auto narrow = LoadShared(std::string(kBody) + "<div style=\"width:60px\"><img src=\"missing.png\" "
                           "alt=\"WW WW WW\"></div>");
  EXPECT_TRUE(Inked(*narrow, RECT{0, 20, 60, 40}));
  EXPECT_FALSE(Inked(*narrow, RECT{70, 0, 200, 20}));
  // A broken picture of a given size keeps its alt text inside that box.
  auto sized = LoadShared(std::string(kBody) + "<img src=\"missing.png\" alt=\"WWWW WWWW WWWW\" width=40 height=60>");
  EXPECT_TRUE(Inked(*sized, RECT{0, 0, 40, 60}));
  EXPECT_FALSE(Inked(*sized, RECT{40, 0, 140, 60}));
  // A picture that arrived draws, and its alt text does not stand beside it.
  auto good = LoadShared(std::string(kBody) + "<img src=\"pic.png\" alt=\"WWWW\">");
  EXPECT_FALSE(Inked(*good, RECT{20, 0, 60, 20}));
}

TEST_F(PageResource, AnImageButtonShowsItsPicture) {
  auto page = LoadShared(std::string(kBody) + "<input type=image src=\"pic.png\" width=40 height=20>");
  Arrive(*page);
  std::vector<COLORREF> colors = ColorsAt(*page, {{3, 3}, {36, 16}});
  EXPECT_TRUE(Near(colors[0], RGB(255, 0, 0)));
  EXPECT_TRUE(Near(colors[1], RGB(0, 0, 255)));
}

TEST_F(PageResource, APictureAScriptAddsIsDrawnOnceItArrived) {
  auto page = LoadShared(std::string(kBody) + "<script>var i = document.createElement('img'); i.src = 'pic.png';" +
                         " i.width = 40; i.height = 20; document.body.appendChild(i);</script>");
  Arrive(*page);
  EXPECT_TRUE(Near(ColorsAt(*page, {{3, 3}})[0], RGB(255, 0, 0)));
}

TEST_F(PageResource, PicturesPastTheBoundsAreRefusedBeforeDecoding) {
  // Each sized box stays empty; a small picture after them still draws.
  auto page = LoadShared(std::string(kBody) + "<div><img src=\"wide.png\" width=40 height=20></div>" +
                         "<div><img src=\"huge.png\" width=40 height=20></div>" +
                         "<div><img src=\"pic.png\" width=40 height=20></div>");
  EXPECT_FALSE(Inked(*page, RECT{0, 0, 40, 40}));
  EXPECT_TRUE(Near(ColorsAt(*page, {{3, 50}})[0], RGB(255, 0, 0)));
}

// A decoded picture counts against its page's memory once the page takes
// it in; one the page's cap cannot take is left out, and the page shows.
TEST_F(PageResource, DecodedPicturesCountAgainstThePagesMemory) {
  auto markup = [](const char* picture) {
    return std::string(kBody) + "<img src=\"" + picture + "\" width=40 height=20><p>after</p>";
  };
  auto small = LoadShared(markup("pic.png"));
  Arrive(*small);
  const size_t base = small->dom().memory().used();
  auto page = LoadShared(markup("square.png"));
  Arrive(*page);
  EXPECT_GE(page->dom().memory().used(), base + (size_t{3} << 20));
  EXPECT_TRUE(Near(ColorsAt(*page, {{3, 3}})[0], RGB(0, 255, 0)));
  SetPageMemoryLimit(base + (size_t{2} << 20));
  auto capped = LoadShared(markup("square.png"));
  Arrive(*capped);
  SetPageMemoryLimit(kPageMemoryLimitBytes);
  EXPECT_LT(capped->dom().memory().used(), base + (size_t{2} << 20));
  EXPECT_FALSE(Inked(*capped, RECT{0, 0, 40, 20}));
  EXPECT_TRUE(Inked(*capped, RECT{0, 20, 100, 60}));
}

// The same halves as an SVG picture, written by hand.
constexpr const char* kHalvesSvg =
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"8\">"
    "<rect width=\"8\" height=\"8\" fill=\"#f00\"/><rect x=\"8\" width=\"8\" height=\"8\" fill=\"#00f\"/></svg>";

TEST_F(PageResource, SvgPicturesAreDrawnInImagesAndBackgrounds) {
  Shared("pic.svg", kHalvesSvg);
  // Only a view box: 300 px wide by default, as tall as its shape.
  Shared("boxed.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 1\"><rect width=\"2\" "
                      "height=\"1\" fill=\"#0f0\"/></svg>");
  auto page = LoadShared(std::string(kBody) + "<img style=\"display:block\" src=\"pic.svg\" width=40 height=20>" +
                         "<div style=\"width:16px;height:8px;background:url(pic.svg)\"></div>" +
                         "<img style=\"display:block\" src=\"boxed.svg\">");
  std::vector<COLORREF> colors = ColorsAt(*page, {{3, 3}, {36, 16}, {44, 10}, {3, 24}, {12, 24}, {18, 24},
                                                  {3, 30}, {299, 30}, {150, 177}, {150, 178}});
  EXPECT_EQ(colors[0], RGB(255, 0, 0));
  EXPECT_EQ(colors[1], RGB(0, 0, 255));
  EXPECT_EQ(colors[2], RGB(255, 255, 255));
  EXPECT_EQ(colors[3], RGB(255, 0, 0));  // the background, at the picture's own size
  EXPECT_EQ(colors[4], RGB(0, 0, 255));
  EXPECT_EQ(colors[5], RGB(255, 255, 255));
  EXPECT_EQ(colors[6], RGB(0, 255, 0));  // 300 x 150 from y 28
  EXPECT_EQ(colors[7], RGB(0, 255, 0));
  EXPECT_EQ(colors[8], RGB(0, 255, 0));
  EXPECT_EQ(colors[9], RGB(255, 255, 255));
}

TEST_F(PageResource, HostileSvgPicturesAreBounded) {
  // Past the side any picture may have; a flood of nested references; a
  // picture it would fetch from beside it; 300 rectangles each through 500
  // filter steps. Each box stays empty, and a picture after them still draws.
  Shared("huge.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" height=\"10\">"
                     "<rect width=\"100000\" height=\"10\" fill=\"#f00\"/></svg>");
  std::string flood = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"http://www.w3.org/1999/xlink\" "
                      "width=\"40\" height=\"20\"><defs><rect id=\"l0\" width=\"40\" height=\"20\" fill=\"#f00\"/>";
  // Ten references a level, six levels: a million drawn rectangles.
  for (int level = 1; level < 7; ++level) {
    const std::string below = "#l" + std::to_string(level - 1);
    flood += "<g id=\"l" + std::to_string(level) + "\">";
    for (int i = 0; i < 10; ++i) flood += "<use x:href=\"" + below + "\"/>";
    flood += "</g>";
  }
  Shared("flood.svg", flood + "</defs><use x:href=\"#l6\"/></svg>");
  Shared("fetches.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"http://www.w3.org/1999/xlink\" "
                        "width=\"40\" height=\"20\"><image x:href=\"pic.png\" width=\"40\" height=\"20\"/></svg>");
  std::string filters = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><filter id=\"f\">";
  for (int i = 0; i < 500; ++i) filters += "<feOffset dx=\"0\"/>";
  filters += "</filter>";
  for (int i = 0; i < 300; ++i) filters += "<rect width=\"40\" height=\"20\" fill=\"#f00\" filter=\"url(#f)\"/>";
  Shared("filters.svg", filters + "</svg>");
  Shared("pic.svg", kHalvesSvg);
  std::string markup = kBody;
  for (const char* name : {"huge.svg", "flood.svg", "fetches.svg", "filters.svg", "pic.svg"}) {
    markup += std::string("<img style=\"display:block\" src=\"") + name + "\" width=40 height=20>";
  }
  auto page = LoadShared(markup);
  EXPECT_FALSE(Inked(*page, RECT{0, 0, 40, 80}));
  EXPECT_EQ(ColorsAt(*page, {{3, 83}})[0], RGB(255, 0, 0));
}

TEST_F(PageResource, LinkedSheetsAndImportsApplyInDocumentOrder) {
  // One: a.css imports b.css (red), then sets green itself. Two: a style
  // element (blue), then c.css (green). Three: d.css (red), then a style
  // element (blue).
  Shared("a.css", "@import url(\"sub/b.css\");\n#one { background-color: #00ff00 }");
  std::filesystem::create_directories(*served_ / "sub");
  Shared("sub/b.css", "@import 'c.css';\n#one { background-color: #ff0000; height: 10px }");
  Shared("sub/c.css", "#one { width: 30px }");  // read against b.css, as imports are
  Shared("c.css", "#two { background-color: #00ff00 }");
  Shared("d.css", "#three { background-color: #ff0000 }");
  auto page = LoadShared(std::string("<html><head><link rel=stylesheet href=a.css>") +
                         "<style>#two { background-color: #0000ff }</style><link rel=\"stylesheet\" href=\"c.css\">" +
                         "<link rel=stylesheet href=d.css><style>#three { background-color: #0000ff }</style>" +
                         "<style>div { height: 10px; width: 50px }</style></head><body style=\"margin:0\">" +
                         "<div id=one></div><div id=two></div><div id=three></div></body></html>");
  std::vector<COLORREF> colors = ColorsAt(*page, {{5, 5}, {40, 5}, {5, 15}, {5, 25}});
  EXPECT_EQ(colors[0], RGB(0, 255, 0));
  EXPECT_EQ(colors[1], RGB(255, 255, 255));  // one is 30 px wide, from the import's import
  EXPECT_EQ(colors[2], RGB(0, 255, 0));
  EXPECT_EQ(colors[3], RGB(0, 0, 255));
}

TEST_F(PageResource, ARulesPictureIsReadAgainstItsOwnSheet) {
  // The same declarations in two sheets name two pictures; the one beside
  // the second sheet is missing.
  std::filesystem::create_directories(*served_ / "sub");
  Shared("here.css", ".a{background:url(pic.png)}");
  Shared("sub/there.css", ".b{background:url(pic.png)}");
  auto page = LoadShared(std::string("<html><head><link rel=stylesheet href=here.css>") +
                         "<link rel=stylesheet href=sub/there.css></head><body style=\"margin:0\">" +
                         "<div class=a style=\"width:16px;height:8px\"></div><div class=b style=\"width:16px;height:8px\"></div>");
  Arrive(*page);
  std::vector<COLORREF> colors = ColorsAt(*page, {{3, 3}, {3, 11}});
  EXPECT_EQ(colors[0], RGB(255, 0, 0));
  EXPECT_EQ(colors[1], RGB(255, 255, 255));
}

TEST_F(PageResource, GeneratedPicturesAreReadAgainstTheirSheetAndComeWithTheLoad) {
  // Drawn at the first layout, without a pump: the load waited for them.
  std::filesystem::create_directories(*served_ / "css");
  const std::string rules = "body { margin: 0; line-height: 0; font-size: 0 }\n.icon:before { content: url(\"";
  Shared("css/generated.css", rules + "../pic.png\") }");
  const std::string heads[] = {"<link rel=stylesheet href=css/generated.css>", "<style>" + rules + "pic.png\") }</style>"};
  for (const std::string& head : heads) {
    SCOPED_TRACE(head);
    auto page = LoadShared("<html><head>" + head + "</head><body><div class=icon></div>"
                           "<div style=\"height:10px;background:#00ff00\"></div></body></html>");
    std::vector<COLORREF> colors = ColorsAt(*page, {{3, 3}, {12, 3}, {3, 12}});
    EXPECT_EQ(colors[0], RGB(255, 0, 0));
    EXPECT_EQ(colors[1], RGB(0, 0, 255));
    EXPECT_EQ(colors[2], RGB(0, 255, 0));  // the next block follows the picture's line
  }
}

TEST_F(PageResource, LinkRelIsWordsInAnyCase) {
  Shared("e.css", "div { background-color: #00ff00 }");
  Shared("f.css", "div { background-color: #ff0000 }");
  // Applied: rel in another case, and among other words. Not applied: an
  // alternate sheet.
  for (const char* rel : {"StyleSheet", "preload  STYLESHEET"}) {
    SCOPED_TRACE(rel);
    auto page = LoadShared(std::string("<html><head><link rel=\"") + rel + "\" href=e.css></head>" + kBody +
                           "<div style=\"height:10px\"></div>");
    EXPECT_EQ(ColorsAt(*page, {{5, 5}})[0], RGB(0, 255, 0));
  }
  auto alternate = LoadShared(std::string("<html><head><link rel=\"Alternate StyleSheet\" href=f.css></head>") +
                              kBody + "<div style=\"height:10px\"></div>");
  EXPECT_EQ(ColorsAt(*alternate, {{5, 5}})[0], RGB(255, 255, 255));
  // A sheet for a dark scheme is not the view's.
  auto dark = LoadShared(std::string("<html><head><link rel=stylesheet media=\"(prefers-color-scheme: dark)\" ") +
                         "href=f.css></head>" + kBody + "<div style=\"height:10px\"></div>");
  EXPECT_EQ(ColorsAt(*dark, {{5, 5}})[0], RGB(255, 255, 255));
}

TEST_F(PageResource, AnHttpPageGetsNoFilePicture) {
  std::string local = "file://" + (*served_ / "pic.png").string();
  Shared("remote.html", std::string(kBody) + "<div><img src=\"" + local + "\" width=40 height=20></div>" +
                            "<div><img src=\"pic.png\" width=40 height=20></div>");
  engine_->Navigate(server_->Url("remote.html"), false);
  auto page = engine_->current();
  EXPECT_FALSE(Inked(*page, RECT{0, 0, 40, 20}));
  EXPECT_TRUE(Near(ColorsAt(*page, {{3, 30}})[0], RGB(255, 0, 0)));
  // The same picture from a file page draws.
  auto file = LoadShared(std::string(kBody) + "<img src=\"" + local + "\" width=40 height=20>");
  EXPECT_TRUE(Near(ColorsAt(*file, {{3, 3}})[0], RGB(255, 0, 0)));
}

TEST_F(PageResource, ThePumpReturnsWhileScriptsNeverArrive) {
  std::string stall = server_->Url("stall");
  PumpPastTheLoadsTime("<html><body><script src=\"" + stall + "?1\"></script>" + "<script src=\"" + stall +
                       "?2\"></script>" + "<script src=\"" + stall + "?3\"></script>" +
                       "<script>var after = 1;</script></body></html>");
  EXPECT_TRUE(listener_.failures.empty());
}

TEST_F(PageResource, ScriptsRunOnceTheSheetsAndTheirImportsHaveCome) {
  // Both sheets come slowly, the import only once its sheet is read: the
  // script at the end of the body reads boxes laid out by both, and that
  // one layout stands for the rest of the load.
  const std::string slowly = "/* sent a piece at a time, so that it comes well after the page */\n";
  Serve("outer.css", slowly + "@import 'inner.css';\n#one { width: 40px }");
  Serve("inner.css", slowly + "#one { height: 30px }");
  engine_->Navigate(Serve("sheets.html", "<html><head><link rel=stylesheet href=\"slow/outer.css\"></head>"
                                         "<body><div id=one></div><script>var one = document.getElementById('one');"
                                         "var seen = one.offsetWidth + 'x' + one.offsetHeight;</script></body></html>"),
                    false);
  auto page = engine_->current();
  ScriptValue seen;
  page->script().Run("seen", &seen);
  EXPECT_EQ(seen.text, "40x30");
  page->ScrollHeight();
  EXPECT_EQ(page->layoutBuilds(), 1u);
}

TEST_F(PageResource, SheetsAreFetchedBeforeThePicturesWaiting) {
  // More pictures than fetch at once, none of which ever comes, named
  // before the sheet: the sheet still comes, and the script after it runs
  // laid out by it while the pictures load.
  listener_.pumped = true;
  Shared("wide.css", "#one { width: 40px }");
  std::string pictures;
  for (size_t i = 0; i <= kMaxFetchesAtOnce; ++i) {
    pictures += "<img src=\"" + server_->Url("stall?" + std::to_string(i)) + "\">";
  }
  engine_->Navigate(Shared("pictures.html", "<html><body>" + pictures + "<link rel=stylesheet href=wide.css>"
                                            "<div id=one></div><script>var seen = "
                                            "document.getElementById('one').offsetWidth;</script></body></html>"),
                    false);
  ScriptValue seen;
  for (int pump = 0; pump < 40 && seen.text.empty(); ++pump) {
    engine_->CompletePending();
    if (engine_->current()) engine_->current()->script().Run("typeof seen == 'number' ? String(seen) : ''", &seen);
  }
  EXPECT_EQ(seen.text, "40");
  EXPECT_TRUE(engine_->pending());
}

TEST_F(PageResource, ASheetThatNeverComesHoldsTheScriptsOnlyForTheLoadsTime) {
  PumpPastTheLoadsTime("<html><head><link rel=stylesheet href=\"" + server_->Url("stall") +
                       "\"></head><body><script>var after = 1;</script></body></html>");
}

TEST_F(PageResource, TheHostsNavigationStopsTheLoadInProgress) {
  SetManualClock(0);
  listener_.pumped = true;
  engine_->Navigate(WritePage("stalled.html", "<script src=\"" + server_->Url("stall") + "\"></script>"), false);
  engine_->CompletePending();
  ASSERT_TRUE(engine_->pending());
  // The next pumps end that load and show the host's page, not after the
  // script's time.
  engine_->Navigate(WritePage("next.html", "<p>next</p>"), false);
  engine_->CompletePending();
  engine_->CompletePending();
  EXPECT_FALSE(engine_->pending());
  ASSERT_FALSE(listener_.completed.empty());
  EXPECT_NE(listener_.completed.back().find("next.html"), std::string::npos);
  EXPECT_NE(engine_->current()->url().find("next.html"), std::string::npos);
}

// A process that ends with a transfer under way stops it and lets its thread
// end first: nothing of it is left running as the process is taken down.
TEST_F(PageResource, AProcessEndingMidTransferLetsTheFetchEndFirst) {
  // The child is forked: no thread of this process may be counted in it.
  ASSERT_TRUE(Eventually([] { return FetchJob::Running() == 0; }));
  const std::string ended = (folder_ / "ended").string();
  struct Sink : PictureSink {
    explicit Sink(std::string path) : path(std::move(path)) {}
    ~Sink() override { std::ofstream(path) << "ended"; }
    bool Feed(std::string_view) override { return true; }
    _cairo_surface* Finish() override { return nullptr; }
    std::string path;
  };
  EXPECT_EXIT(
      {
        FetchJob::Start(server_->Url("stall?exit"), kMaxResourceBytes,
                        [&](const std::atomic<bool>&) { return std::make_unique<Sink>(ended); });
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_TRUE(std::filesystem::exists(ended));
}

class LocalFetch : public InTempDir {};

TEST_F(LocalFetch, AFileAtTheBoundLoadsAndOneBytePastItIsTooLarge) {
  // Around a small bound, and around the 64 KiB a file is read by.
  const struct {
    size_t bound;
    size_t size;
  } cases[] = {{100, 100}, {100, 101}, {65536, 65536}, {65536, 65537}};
  for (const auto& c : cases) {
    const bool fits = c.size <= c.bound;
    SCOPED_TRACE(std::to_string(c.size) + " bytes against " + std::to_string(c.bound));
    const std::filesystem::path path = dir / ("f" + std::to_string(c.size));
    std::ofstream(path, std::ios::binary) << std::string(c.size, 'x');
    FetchResult r = Fetch("file://" + path.string(), FetchLimits{c.bound, nullptr, {}});
    EXPECT_EQ(r.ok, fits);
    EXPECT_EQ(r.status, fits ? 0 : kFetchTooLarge);
    EXPECT_EQ(r.bytes.size(), fits ? c.size : 0u);
  }
}

TEST_F(PageResource, APageThatNeverAnswersOrNeverEndsEndsInANavigationError) {
  // Never answering: refused past its time, at a later pump.
  SetManualClock(0);
  listener_.pumped = true;
  engine_->Navigate(server_->Url("stall"), false);
  engine_->CompletePending();
  EXPECT_TRUE(listener_.failures.empty());
  AdvanceClock(kResourceTimeMs);
  engine_->CompletePending();
  EXPECT_EQ(listener_.failures, std::vector<int32_t>({kFetchTimedOut}));
  ASSERT_EQ(listener_.completed.size(), 1u);
  // Never ending: refused past its size. The clock stands still, so only the
  // fetch itself ends the load, however long its bytes take to come.
  engine_->Navigate(server_->Url("endless"), false);
  while (listener_.completed.size() < 2) engine_->CompletePending();
  EXPECT_EQ(listener_.failures, std::vector<int32_t>({kFetchTimedOut, kFetchTooLarge}));
  EXPECT_EQ(listener_.completed.size(), 2u);
}

}  // namespace

namespace {

std::string Big16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 255)}; }
std::string Big32(uint32_t v) { return Big16(v >> 16) + Big16(v & 0xffff); }
std::string Little16(uint32_t v) { return {static_cast<char>(v & 255), static_cast<char>(v >> 8)}; }
std::string Little32(uint32_t v) { return Little16(v & 0xffff) + Little16(v >> 16); }

std::string JpegSegment(unsigned char marker, const std::string& body) {
  return std::string{'\xff', static_cast<char>(marker)} + Big16(static_cast<uint32_t>(body.size() + 2)) + body;
}

// A progressive greyscale JPEG of side x side whose scans carry no data:
// each still costs its decoder a pass over every block.
std::string ScanBomb(uint32_t side, int scans) {
  std::string jpeg = "\xff\xd8";
  jpeg += JpegSegment(0xdb, std::string(1, '\0') + std::string(64, '\1'));
  jpeg += JpegSegment(0xc2, std::string{8} + Big16(side) + Big16(side) + std::string{1, 1, 0x11, 0});
  // One code of one bit (symbol 0) in DC table 0 and AC table 0.
  std::string table = std::string{1} + std::string(15, '\0') + std::string(1, '\0');
  jpeg += JpegSegment(0xc4, std::string(1, '\0') + table + std::string(1, '\x10') + table);
  for (int i = 0; i < scans; ++i) jpeg += JpegSegment(0xda, std::string{1, 1, 0, 0, 0, 0});
  return jpeg + "\xff\xd9";
}

}  // namespace

TEST_F(PageResource, APictureRefusedAtItsHeaderIsNotReadFurther) {
  // Each declares a size past the bounds (the scan bomb: 256 MiB of pixels
  // and its decoder's coefficients past the page's budget), then 4 MiB.
  const std::string tail(size_t{4} << 20, '\0');
  const std::string ihdr = "IHDR" + Big32(100000) + Big32(100000) + std::string{8, 2, 0, 0, 0};
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"big.png", "\x89PNG\r\n\x1a\n" + Big32(13) + ihdr + Big32(0) + Big32(static_cast<uint32_t>(tail.size())) +
                      "IDAT" + tail},
      {"big.gif", "GIF89a" + Little16(65535) + Little16(20000) + std::string{0, 0, 0} + tail},
      {"big.bmp", "BM" + Little32(0) + Little32(0) + Little32(54) + Little32(40) + Little32(100000) +
                      Little32(100000) + tail},
      {"big.jpg", "\xff\xd8" + JpegSegment(0xc0, std::string{8} + Big16(60000) + Big16(60000) + std::string{1, 1, 0x11, 0}) +
                      tail},
      {"bomb.jpg", ScanBomb(8192, 1) + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shared(c.name, c.bytes);
    const uint64_t before = PictureBytesTakenIn();
    auto page = LoadShared(std::string(kBody) + "<img src=\"" + c.name + "\" width=40 height=20>" +
                           "<img src=\"pic.png\" width=40 height=20>");
    EXPECT_FALSE(Inked(*page, RECT{0, 0, 40, 20}));
    EXPECT_TRUE(Near(ColorsAt(*page, {{43, 3}})[0], RGB(255, 0, 0)));
    // The first piece read (64 KiB) and the small picture, not the rest.
    EXPECT_LT(PictureBytesTakenIn() - before, uint64_t{128} << 10);
  }
}

TEST_F(PageResource, APictureTheLayoutAsksForIsDrawnWhenItArrivesAtAPump) {
  // A background only the layout names, and a script's picture whose size
  // moves what follows it.
  auto page = LoadShared(std::string(kBody) + "<div style=\"width:16px;height:8px;background:url(pic.png)\"></div>" +
                         "<p id=after style=\"margin:0\">x</p><script>var i = document.createElement('img');" +
                         " i.src = 'pic.gif'; i.style.display = 'block'; document.body.insertBefore(i, document.getElementById('after'));</script>");
  // Laid out without it (one layout, which asks for both): it does not wait.
  const int before = page->layout().ContentHeight();
  Arrive(*page);
  EXPECT_EQ(ColorsAt(*page, {{3, 3}})[0], RGB(255, 0, 0));
  EXPECT_TRUE(Near(ColorsAt(*page, {{3, 12}})[0], RGB(255, 0, 0)));
  EXPECT_EQ(page->layout().ContentHeight(), before + 8);
}

TEST_F(PageResource, OnlyPicturesTheLayoutReadTheSizeOrFailureOfLayItOutAgain) {
  // A background is only drawn: its arrival costs no build.
  auto page = LoadShared(std::string(kBody) + "<div style=\"width:16px;height:8px;background:url(pic.png)\"></div>");
  page->ScrollHeight();
  size_t builds = page->layoutBuilds();
  Arrive(*page);
  EXPECT_EQ(ColorsAt(*page, {{3, 3}})[0], RGB(255, 0, 0));
  EXPECT_EQ(page->layoutBuilds(), builds);
  // A picture sized by its own pixels, and a failed one that shows its alt
  // text, change the boxes.
  for (const char* attributes : {"i.src = 'pic.gif';", "i.src = 'none.png'; i.alt = 'gone';"}) {
    SCOPED_TRACE(attributes);
    page = LoadShared(std::string(kBody) + "<script>var i = document.createElement('img');" + attributes +
                      "document.body.appendChild(i);</script>");
    page->ScrollHeight();
    builds = page->layoutBuilds();
    Arrive(*page);
    page->ScrollHeight();
    EXPECT_EQ(page->layoutBuilds(), builds + 1);
  }
}

TEST_F(PageResource, OnePictureOfManyBackgroundsIsDecodedOnce) {
  const std::string picture = Shared("many.png", [] {
    std::ifstream in(*served_ / "pic.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }());
  const uint64_t size = std::filesystem::file_size(picture);
  std::string divs;
  for (int i = 0; i < 1024; ++i) divs += "<div style=\"height:1px;background:url(many.png)\"></div>";
  const uint64_t before = PictureBytesTakenIn();
  auto page = LoadShared(std::string(kBody) + divs);
  Arrive(*page);
  EXPECT_EQ(ColorsAt(*page, {{3, 3}})[0], RGB(255, 0, 0));
  EXPECT_EQ(PictureBytesTakenIn() - before, size);
}

TEST_F(PageResource, APagesDecodesEndWithItsNavigationStopOrDestruction) {
  // Within the budget (64 MiB of pixels, 32 MiB of coefficients), and far
  // longer to decode than to cancel; an SVG picture of 2048 x 2048 whose
  // 50000 rectangles each cover all of it.
  Shared("slow.jpg", ScanBomb(4096, 20000));
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\">";
  for (int i = 0; i < 50000; ++i) svg += "<rect width=\"2048\" height=\"2048\" fill=\"#f00\"/>";
  Shared("slow.svg", svg + "</svg>");
  enum class Way { Navigate, Stop, Destroy };
  for (const char* picture : {"slow.jpg", "slow.svg"})
  for (Way way : {Way::Navigate, Way::Stop, Way::Destroy}) {
    SCOPED_TRACE(picture + std::to_string(static_cast<int>(way)));
    if (!engine_) {
      engine_ = std::make_shared<BrowserEngine>(&listener_);
      engine_->SetViewSize(300, 200);
    }
    listener_.pumped = true;
    engine_->Navigate(Shared("slow" + std::to_string(++shared_) + ".html", std::string("<img src=\"") + picture + "\">"),
                      false);
    // The load completes at pumps (a stopped one first).
    ASSERT_TRUE(Eventually([&] {
      engine_->CompletePending();
      return PicturesBeingDecoded() > 0;
    }));
    switch (way) {
      case Way::Navigate:
        engine_->Navigate(Shared("next.html", "<p>next</p>"), false);
        engine_->CompletePending();
        break;
      case Way::Stop: engine_->Stop(); break;
      case Way::Destroy: engine_.reset(); break;
    }
    EXPECT_TRUE(Eventually([] { return FetchJob::Running() == 0; })) << FetchJob::Running();
  }
}

namespace {
// Base64 of `bytes`, unpadded.
std::string Base64(const std::string& bytes) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t bits = 0;
    for (size_t k = 0; k < 3; ++k) bits = bits << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0);
    for (size_t k = 0; k < 4 && (k == 0 || i + k - 1 < bytes.size()); ++k) out += kLetters[bits >> (18 - 6 * k) & 63];
  }
  return out;
}
}  // namespace

// What an SVG picture holds while it is drawn is taken from the page's
// picture budget before anything is drawn: the pictures it holds as data:
// URLs (a 16 x 8 one draws; one whose header claims 16000 x 16000, 1 GiB,
// refuses the whole picture, as does a nested SVG picture holding it), and
// the layers nested translucent groups take (twenty of 2048 x 2048, 320 MiB).
TEST_F(PageResource, WhatAnSvgPictureHoldsIsWeighedBeforeItIsDrawn) {
  std::ifstream in(*served_ / "pic.png", std::ios::binary);
  const std::string png(std::istreambuf_iterator<char>(in), {});
  // Its signature and a header chunk, no pixels.
  std::string huge = png.substr(0, 33);
  huge.replace(16, 8, std::string("\0\0\x3e\x80\0\0\x3e\x80", 8));
  const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:x=\"http://www.w3.org/1999/xlink\" "
                           "width=\"40\" height=\"20\"><rect width=\"40\" height=\"20\" fill=\"#0f0\"/>";
  auto holding = [&](const std::string& url) { return open + "<image x:href=\"" + url + "\" width=\"16\" height=\"8\"/></svg>"; };
  Shared("small.svg", holding("data:image/png;base64," + Base64(png)));
  const std::string hugeSvg = holding("data:image/png;base64," + Base64(huge));
  Shared("huge.svg", hugeSvg);
  Shared("nested.svg", holding("data:image/svg+xml;base64," + Base64(hugeSvg)));
  std::string layers = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2048\" height=\"2048\">";
  for (int i = 0; i < 20; ++i) layers += "<g opacity=\"0.99\">";
  layers += "<rect width=\"2048\" height=\"2048\" fill=\"#0f0\"/>";
  for (int i = 0; i < 20; ++i) layers += "</g>";
  Shared("layers.svg", layers + "</svg>");
  auto page = LoadShared(std::string(kBody) + "<img style=\"display:block\" src=\"small.svg\">" +
                         "<img style=\"display:block\" src=\"huge.svg\">" +
                         "<img style=\"display:block\" src=\"nested.svg\">" +
                         "<img style=\"display:block\" src=\"layers.svg\" width=40 height=20>");
  Arrive(*page);
  std::vector<COLORREF> colors = ColorsAt(*page, {{3, 3}, {30, 10}});
  EXPECT_EQ(colors[0], RGB(255, 0, 0));
  EXPECT_EQ(colors[1], RGB(0, 255, 0));
  EXPECT_FALSE(Inked(*page, RECT{0, 20, 40, 80}));
}
