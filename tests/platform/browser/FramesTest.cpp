// Frames: iframes and framesets with documents of their own, loaded within
// the page's load and bounds (depth, count, the file rule, time), stopped
// with it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "platform/browser/BrowserEngine.h"
#include "platform/clock/Clock.h"

using namespace platform;
using namespace platform::browser;

namespace {

// Documents in the frames below `page`, and how deep the deepest is.
void Walk(Page& page, int depth, size_t* documents, int* deepest) {
  *deepest = std::max(*deepest, depth);
  for (Page* frame : page.frames()) {
    if (!frame) continue;
    ++*documents;
    Walk(*frame, depth + 1, documents, deepest);
  }
}

std::string Text(Page& page, const std::string& expression) {
  ScriptValue value;
  page.script().Run(expression, &value);
  return value.text;
}

class Frames : public RemotePage {};

TEST_F(Frames, NestToTheDepthBoundAndNotIntoThemselves) {
  // A chain of frames each holding the next, deeper than the bound.
  for (int i = 0; i < kMaxFrameDepth + 4; ++i) {
    WritePage("chain" + std::to_string(i) + ".html",
              "<p>" + std::to_string(i) + "</p><iframe src=\"chain" + std::to_string(i + 1) + ".html\"></iframe>");
  }
  engine_->Navigate((folder_ / "chain0.html").string(), false);
  size_t documents = 0;
  int deepest = 0;
  Walk(*engine_->current(), 0, &documents, &deepest);
  EXPECT_EQ(deepest, kMaxFrameDepth);
  EXPECT_EQ(documents, static_cast<size_t>(kMaxFrameDepth));
  // A frame of the page itself, or of a page it is in, stays empty; blank
  // frames and other pages load.
  WritePage("b.html", "<iframe src=\"a.html\"></iframe><iframe src=\"b.html#x\"></iframe><iframe></iframe>");
  engine_->Navigate(WritePage("a.html", "<iframe src=\"b.html\"></iframe><iframe src=\"a.html\"></iframe>"), false);
  auto a = engine_->current();
  ASSERT_EQ(a->frames().size(), 2u);
  ASSERT_NE(a->frames()[0], nullptr);
  EXPECT_EQ(a->frames()[1], nullptr);
  const std::vector<Page*> inB = a->frames()[0]->frames();
  ASSERT_EQ(inB.size(), 3u);
  EXPECT_EQ(inB[0], nullptr);
  EXPECT_EQ(inB[1], nullptr);
  ASSERT_NE(inB[2], nullptr);
  EXPECT_EQ(inB[2]->url(), "about:blank");
}

TEST_F(Frames, APageHasAtMostItsCountOfFramesInAll) {
  // Ten frames of ten frames each: past the count, the rest stay empty. The
  // manual clock keeps the load's time from running out on a busy machine.
  SetManualClock(0);
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "<iframe></iframe>";
  WritePage("ten.html", ten);
  std::string outer;
  for (int i = 0; i < 10; ++i) outer += "<iframe src=\"ten.html?" + std::to_string(i) + "\"></iframe>";
  auto page = LoadPage(outer);
  size_t documents = 0;
  int deepest = 0;
  Walk(*page, 0, &documents, &deepest);
  EXPECT_EQ(documents, kMaxPageFrames);
  EXPECT_EQ(deepest, 2);
}

// One whose element left gives its place back: a page that adds and removes
// frames for as long as it runs gets documents for all of them.
TEST_F(Frames, AFrameWhoseElementLeftGivesItsPlaceInTheCountBack) {
  SetManualClock(0);
  auto page = LoadPage("<p>frames come and go</p>");
  for (size_t i = 0; i < kMaxPageFrames + 8; ++i) {
    ASSERT_EQ(Text(*page, "var f = document.createElement('iframe'); document.body.appendChild(f);"
                          " var made = String(f.contentDocument !== null); document.body.removeChild(f); made"),
              "true")
        << i;
    engine_->RunTimers();
  }
}

TEST_F(Frames, AreFetchedByThePagesRules) {
  // An http page's frame of a file stays empty; one of its server loads.
  const std::string local = "file://" + WritePage("local.html", "<p>local</p>");
  Serve("inner.html", "<title>inner</title><p>served</p>");
  engine_->Navigate(Serve("outer.html", "<iframe src=\"" + local + "\"></iframe><iframe src=\"inner.html\"></iframe>"),
                    false);
  auto page = engine_->current();
  ASSERT_EQ(page->frames().size(), 2u);
  EXPECT_EQ(page->frames()[0], nullptr);
  ASSERT_NE(page->frames()[1], nullptr);
  EXPECT_EQ(page->frames()[1]->dom().Title(), "inner");
  // The frame's title is not the page's.
  EXPECT_TRUE(listener_.titles.empty());
  // A file page's frame of a file loads.
  auto file = LoadPage("<iframe src=\"" + local + "\"></iframe>");
  ASSERT_NE(file->frames()[0], nullptr);
  EXPECT_EQ(Text(*file->frames()[0], "document.body.textContent"), "local");
}

TEST_F(Frames, EachDocumentRunsItsOwnScriptsAndThePageLoadsAfterThem) {
  WritePage("inner.html", "<script>var mine = 'inner'; alert('frame script')</script>"
                          "<body onload=\"alert('frame load')\">");
  auto page = LoadPage("<script>var mine = 'outer';</script><body onload=\"alert('page load')\">"
                       "<iframe src=\"inner.html\" onload=\"alert('iframe load')\"></iframe>");
  EXPECT_EQ(listener_.messages,
            std::vector<std::string>({"frame script", "frame load", "iframe load", "page load"}));
  ASSERT_NE(page->frames()[0], nullptr);
  EXPECT_EQ(Text(*page, "mine"), "outer");
  EXPECT_EQ(Text(*page->frames()[0], "mine"), "inner");
  EXPECT_EQ(page->frames()[0]->parent(), page.get());
  EXPECT_EQ(page->frames()[0]->frameElement()->tag, "iframe");
  // A frame's window is its box inside the iframe's border.
  EXPECT_EQ(Text(*page->frames()[0], "innerWidth + 'x' + innerHeight"), "300x150");
}

// The documents of a page's frames share one page's bytes: a large
// generated one stays empty, and of several the one that would pass what
// the others left, until another goes.
TEST_F(Frames, TheirDocumentsShareOnePagesBytes) {
  SetManualClock(0);
  auto generated = [](size_t bytes) {
    std::string page;
    while (page.size() + 28 <= bytes) page += "<div><p>generated</p></div>\n";
    return page;
  };
  WritePage("large.html", generated(kMaxPageFrameBytes + 1024));
  auto large = LoadPage("<iframe src=\"large.html\"></iframe><iframe></iframe>");
  ASSERT_EQ(large->frames().size(), 2u);
  EXPECT_EQ(large->frames()[0], nullptr);
  EXPECT_NE(large->frames()[1], nullptr);
  WritePage("part.html", generated(kMaxPageFrameBytes * 4 / 10));
  auto parts = LoadPage("<iframe src=\"part.html?1\"></iframe><iframe src=\"part.html?2\"></iframe>"
                        "<iframe src=\"part.html?3\"></iframe>");
  ASSERT_EQ(parts->frames().size(), 3u);
  EXPECT_NE(parts->frames()[0], nullptr);
  EXPECT_NE(parts->frames()[1], nullptr);
  EXPECT_EQ(parts->frames()[2], nullptr);
  // A frame that goes gives its bytes back.
  Text(*parts, "var all = document.getElementsByTagName('iframe'); document.body.removeChild(all[0]);"
               "all[1].src = 'part.html?4';");
  engine_->RunTimers();
  ASSERT_EQ(parts->frames().size(), 3u);
  EXPECT_NE(parts->frames()[1], nullptr);
}

// While the page loads, its frames' scripts spend its load's budget: three
// frames whose scripts each show two dialogs of 100 ms, within 300 ms.
TEST_F(Frames, TheirScriptsSpendThePagesLoadBudget) {
  SetManualClock(0);
  SetScriptBudget(std::chrono::milliseconds(300));
  listener_.onMessage = [] { AdvanceClock(100); };
  WritePage("busy.html", "<script>alert('a'); alert('b');</script>");
  LoadPage("<iframe src=\"busy.html?1\"></iframe><iframe src=\"busy.html?2\"></iframe>"
           "<iframe src=\"busy.html?3\"></iframe><script>alert('page')</script>");
  SetScriptBudget(kDefaultScriptBudget);
  EXPECT_EQ(listener_.messages, std::vector<std::string>({"page", "a", "b"}));
  EXPECT_EQ(listener_.errors, std::vector<std::string>({"RangeError: execution timeout"}));
}

TEST_F(Frames, NeverAnsweringFramesHoldThePageUntilItsTimeOnly) {
  SetManualClock(0);
  listener_.pumped = true;
  std::string frames;
  for (int i = 0; i < 10; ++i) frames += "<iframe src=\"" + server_->Url("stall?" + std::to_string(i)) + "\"></iframe>";
  engine_->Navigate(WritePage("stalled.html", frames), false);
  engine_->CompletePending();
  EXPECT_TRUE(listener_.completed.empty());
  AdvanceClock(kResourceTimeMs);
  engine_->CompletePending();
  ASSERT_EQ(listener_.completed.size(), 1u);
  for (Page* frame : engine_->current()->frames()) EXPECT_EQ(frame, nullptr);
}

TEST_F(Frames, StopAndTheNextNavigationEndTheFramesLoads) {
  SetManualClock(0);
  listener_.pumped = true;
  const std::string stalled = "<iframe src=\"" + server_->Url("stall") + "\"></iframe>";
  // Stop: the page completes with its frame empty, without waiting its time.
  engine_->Navigate(WritePage("stalled.html", stalled), false);
  engine_->CompletePending();
  ASSERT_TRUE(engine_->pending());
  engine_->Stop();
  engine_->CompletePending();
  EXPECT_FALSE(engine_->pending());
  ASSERT_EQ(listener_.completed.size(), 1u);
  EXPECT_EQ(engine_->current()->frames()[0], nullptr);
  // A frame's frame stalls: the host's next page replaces them all.
  WritePage("holder.html", stalled);
  engine_->Navigate(WritePage("outer.html", "<iframe src=\"holder.html\"></iframe>"), false);
  engine_->CompletePending();
  ASSERT_TRUE(engine_->pending());
  engine_->Navigate(WritePage("next.html", "<p>next</p>"), false);
  engine_->CompletePending();
  engine_->CompletePending();
  EXPECT_FALSE(engine_->pending());
  EXPECT_NE(engine_->current()->url().find("next.html"), std::string::npos);
}

// Frames still waiting for their turn to fetch when the load stops start
// nothing: the page completes without them.
TEST_F(Frames, FramesWaitingTheirTurnStartNothingOnceStopped) {
  SetManualClock(0);
  listener_.pumped = true;
  std::string frames;
  for (size_t i = 0; i <= kMaxFetchesAtOnce; ++i) {
    frames += "<iframe src=\"" + server_->Url("stall" + std::to_string(i)) + "\"></iframe>";
  }
  engine_->Navigate(WritePage("many.html", frames), false);
  engine_->CompletePending();
  ASSERT_TRUE(engine_->pending());
  engine_->Stop();
  engine_->CompletePending();
  EXPECT_FALSE(engine_->pending());
  ASSERT_EQ(engine_->current()->frames().size(), kMaxFetchesAtOnce + 1);
  for (Page* frame : engine_->current()->frames()) EXPECT_EQ(frame, nullptr);
}

TEST_F(Frames, AFramesLinkNavigatesItsFrame) {
  WritePage("second.html", "<title>second</title>");
  WritePage("first.html", "<body style=\"margin:0\"><a href=\"second.html\" style=\"display:block;height:50px\">go</a>");
  auto page = LoadPage("<body style=\"margin:0\"><iframe src=\"first.html\" frameborder=0></iframe>");
  engine_->Click(10, 10);
  engine_->RunTimers();
  ASSERT_NE(page->frames()[0], nullptr);
  EXPECT_EQ(page->frames()[0]->dom().Title(), "second");
  EXPECT_EQ(engine_->current(), page);
}

// A link or form in one frame of a frameset goes where its target says.
TEST_F(Frames, LinksAndFormsNavigateTheFrameTheyName) {
  WritePage("dest.html", "<title>dest</title>");
  WritePage("main.html", "<title>main</title><iframe name=\"inner\"></iframe>");
  const char* kLink = "<body style=\"margin:0\"><a href=\"dest.html\" style=\"display:block;height:50px\"";
  const struct {
    std::string nav;
    const char* where;
  } cases[] = {
      {std::string(kLink) + " target=\"main\">go</a>", "main"},
      {std::string("<base target=\"main\">") + kLink + ">go</a>", "main"},
      {std::string(kLink) + " target=\"inner\">go</a>", "inner"},
      {std::string(kLink) + " target=\"_self\">go</a>", "nav"},
      {std::string("<base target=\"main\">") + kLink + " target=\"_self\">go</a>", "nav"},
      {std::string(kLink) + " target=\"_parent\">go</a>", "top"},
      {std::string(kLink) + " target=\"_top\">go</a>", "top"},
      {std::string(kLink) + " target=\"_blank\">go</a>", "top"},
      {std::string(kLink) + " target=\"nowhere\">go</a>", "top"},
      {"<body style=\"margin:0\"><form action=\"dest.html\" target=\"main\" style=\"margin:0\">"
       "<input type=\"submit\" style=\"display:block;width:90px;height:50px;margin:0\"></form>",
       "main"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string nav = "nav" + std::to_string(++n) + ".html";
    WritePage(nav, "<title>nav</title>" + c.nav);
    auto page = LoadPage("<html><frameset cols=\"100,*\"><frame name=\"nav\" src=\"" + nav +
                         "\"><frame name=\"main\" src=\"main.html\"></frameset></html>");
    engine_->Click(10, 10);
    engine_->RunTimers();
    engine_->RunTimers();
    std::string where = "none";
    auto now = engine_->current();
    if (now != page) {
      where = now->url().find("dest.html") != std::string::npos ? "top" : "elsewhere";
    } else if (page->frames().size() == 2 && page->frames()[0] && page->frames()[1]) {
      Page* main = page->frames()[1];
      if (page->frames()[0]->dom().Title() == "dest") where = "nav";
      if (main->dom().Title() == "dest") where = "main";
      if (!main->frames().empty() && main->frames()[0] && main->frames()[0]->dom().Title() == "dest") where = "inner";
    }
    EXPECT_EQ(where, c.where) << c.nav;
  }
}

// Iframes that scripts add or point elsewhere after the load are fetched,
// laid out and loaded as the page's own are, within the same bounds.
TEST_F(Frames, IframesScriptsAddOrRepointLoadWithTheirLoadEvents) {
  // The manual clock: on a busy machine the scripts' real time would make
  // the page's events wait for its share of the host's time.
  SetManualClock(0);
  WritePage("one.html", "<title>one</title>");
  WritePage("two.html", "<title>two</title>");
  auto page = LoadPage(
      "<div id=\"d\"></div><script>var log = [];"
      "function add(src, before) { var f = document.createElement('iframe');"
      " f.onload = function () { log.push(f.contentDocument ? f.contentDocument.title : 'none'); };"
      " if (src) f.src = src; var d = document.getElementById('d'); d.insertBefore(f, before ? d.firstChild : null);"
      " return f; }</script>");
  EXPECT_EQ(Text(*page, "var f = add('one.html'); log.join()"), "");
  engine_->RunTimers();
  ASSERT_EQ(page->frames().size(), 1u);
  ASSERT_NE(page->frames()[0], nullptr);
  EXPECT_EQ(Text(*page, "[log.join(), frames[0].document.title, f.offsetWidth > 0].join('|')"), "one|one|true");
  EXPECT_EQ(Text(*page->frames()[0], "String(innerWidth)"), "300");
  // Pointed elsewhere; then one added before it comes first among the frames.
  Text(*page, "f.src = 'two.html'");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "log.join()"), "one,two");
  Text(*page, "add('one.html', true)");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "[log.join(), frames.length, frames[0].document.title, frames[1].document.title].join()"),
            "one,two,one,2,one,two");
  // Past the page's count of frames, those added stay empty (a pump makes one document).
  page = LoadPage("<div id=\"d\"></div>");
  Text(*page, "for (var i = 0; i < 70; ++i) document.body.appendChild(document.createElement('iframe'));");
  for (int i = 0; i < 100; ++i) engine_->RunTimers();
  size_t documents = 0;
  int deepest = 0;
  Walk(*page, 0, &documents, &deepest);
  EXPECT_EQ(documents, kMaxPageFrames);
}

TEST_F(Frames, IframesAddedWhileThePageLoadsHoldItsLoadEvent) {
  WritePage("one.html", "<title>one</title>");
  // In the body: a script in the head has no body yet to add to.
  auto page = LoadPage(
      "<body><script>document.write('<iframe src=\"one.html\"></iframe>');"
      "var made = document.createElement('iframe'); made.src = 'one.html?2'; document.body.appendChild(made);"
      "var seen; window.onload = function () { seen = frames.length + ' ' + frames[0].document.title + ' ' +"
      " made.contentDocument.title; };</script></body>");
  EXPECT_EQ(Text(*page, "seen"), "2 one one");
}

// A frame's document runs its timers once parsed, while a frame of its own
// still loads, as its parent's do: also one inside a frame still loading.
TEST_F(Frames, AParsedFramesTimersRunWhileItsOwnFramesLoad) {
  SetManualClock(0);
  WritePage("inner.html", "<iframe src=\"" + server_->Url("stall?inner") +
                              "\"></iframe><script>var ran = 'no'; setTimeout(function () { ran = 'yes'; });</script>");
  WritePage("outer.html", "<iframe src=\"inner.html\"></iframe>");
  const struct {
    const char* src;
    const char* ran;
  } cases[] = {{"inner.html", "f.contentWindow.ran"}, {"outer.html", "f.contentWindow.frames[0].ran"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    auto page = LoadPage("<div id=\"d\"></div>");
    Text(*page, std::string("var loaded = 'no', f = document.createElement('iframe'); f.onload = function () {"
                            " loaded = 'yes'; }; f.src = '") +
                    c.src + "'; document.getElementById('d').appendChild(f);");
    for (int i = 0; i < 20; ++i) {
      AdvanceClock(10);
      engine_->RunTimers();
    }
    EXPECT_EQ(Text(*page, std::string("loaded + ' ' + ") + c.ran), "no yes");
  }
}

TEST_F(Frames, ObjectsNamingADocumentShowItAsAFrame) {
  SetManualClock(0);
  WritePage("one.html", "<title>one</title>");
  WritePage("pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"><rect/></svg>");
  WritePage("pic.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  // A plug-in's object, and one whose data is a picture, hold no document;
  // one added by a script is loaded as an iframe is, with its load event.
  auto page = LoadPage(
      "<object id=\"page\" data=\"one.html\"></object>"
      "<object id=\"plugin\" type=\"application/x-shockwave-flash\" data=\"one.html\"><param name=\"a\"></object>"
      "<object id=\"png\" data=\"pic.png\"></object><div id=\"d\"></div>"
      "<script>var log = []; function title(id) { var d = document.getElementById(id).contentDocument;"
      " return d ? d.title : String(d); }</script>");
  EXPECT_EQ(Text(*page, "[title('page'), title('plugin'), title('png'), frames.length].join()"), "one,null,null,1");
  Text(*page,
       "var o = document.createElement('object'); o.onload = function () {"
       " log.push(o.contentDocument.getElementsByTagName('svg').length); };"
       " o.data = 'pic.svg'; document.getElementById('d').appendChild(o);");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "[log.join(), frames.length].join()"), "1,2");
}

TEST_F(Frames, IframesScriptsAddFollowThePagesFileRule) {
  const std::string local = "file://" + WritePage("local.html", "<title>local</title>");
  engine_->Navigate(Serve("adds.html", "<p>served</p>"), false);
  auto page = engine_->current();
  Text(*page, "var f = document.createElement('iframe'); f.src = '" + local + "'; document.body.appendChild(f);"
              "var g = document.createElement('iframe'); g.src = 'adds.html?2'; document.body.appendChild(g);");
  // The served frame comes from the loopback server: pump until it is in,
  // however long that takes (the suite's timeout catches one that never is).
  while (!(page->frames().size() == 2 && page->frames()[1])) {
    engine_->RunTimers();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(page->frames().size(), 2u);
  EXPECT_EQ(page->frames()[0], nullptr);
  EXPECT_NE(page->frames()[1], nullptr);
}

// Scripts of a page and of its frames reach each other's windows and
// documents; each line runs `expression` in the page or in its first frame.
// The kinds, own properties and instanceof rows are checked against chromium.
TEST_F(Frames, ScriptsReachTheirFramesAndParents) {
  struct Case {
    const char* what;
    bool inFrame;
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"the page reads the frame's document", false,
       "[frames[0].document.getElementById('x').textContent, frames.inner.document.getElementById('x').id,"
       " document.getElementById('f').contentDocument.title, frames.length, frames[1].location.href].join()",
       "in frame,x,inner,2,about:blank"},
      {"one object stands for each of the frame's", false,
       "[frames[0] === document.getElementById('f').contentWindow,"
       " frames[0].document === document.getElementById('f').contentDocument,"
       " frames[0].document.body === frames[0].document.body].join()",
       "true,true,true"},
      {"the page's own objects come back as themselves", false,
       "[frames[0].echo(document) === document, frames[0].echo({a: 1}).a,"
       " frames[0].echo(frames[0]) === frames[0]].join()",
       "true,1,true"},
      {"the page sets and calls in the frame", false, "frames[0].v = 'set'; frames[0].read() + frames[0].add(2, 3)",
       "set5"},
      {"the frame's error reaches the page's script", false,
       "try { frames[0].boom(); 'no error' } catch (e) { String(e) }", "Error: boom"},
      {"calls between the pages nest a bounded depth", false,
       "try { ping(0); 'returned' } catch (e) { String(e) }", "RangeError: too much recursion"},
      {"the top page", false,
       "[top === window, parent === window, self === window, frameElement, document.body.contentWindow].join()",
       "true,true,true,,"},
      {"the frame reads its parent", true,
       "[parent.document.getElementById('f').id, frameElement.id, frameElement === parent.document.getElementById('f'),"
       " top === parent, top === window, self === window, parent.frames.length].join()",
       "f,f,true,true,false,true,2"},
      {"the frame calls its parent with its own objects", true,
       "String(parent.mark(document.body) === document.body && document.body.marked)", "1"},
      {"the frame's objects keep their kinds", false,
       "var k = frames[0].kinds, out = [];"
       " for (var i = 0; i < k.length; ++i) out.push(Object.prototype.toString.call(k[i]).slice(8, -1));"
       " out.join()",
       "Arguments,String,Number,Boolean,Date,RegExp,Error,Object,Array,Function"},
      {"the frame's objects answer for their own properties", false,
       "var o = frames[0].own, has = Object.prototype.hasOwnProperty;"
       " [has.call(o, 'a'), has.call(o, 'hidden'), has.call(o, 'toString'), has.call(o, 'b'),"
       " o.propertyIsEnumerable('a'), Object.prototype.propertyIsEnumerable.call(o, 'hidden'),"
       " has.call(frames[0].kinds, 'length'), has.call(frames[0].kinds, 'push')].join()",
       "true,true,false,false,true,false,true,false"},
      {"the frame's objects have prototypes", false,
       "var p = Object.getPrototypeOf; [p(frames[0].document) !== null, p(frames[0].own) !== null,"
       " typeof p(frames[0].add), Array.isArray(p(frames[0].kinds))].join()",
       "true,true,function,true"},
      {"instanceof the frame's functions is answered as the frame answers it", false,
       "var f = frames[0], O = f.own.constructor, A = f.kinds[8].constructor;"
       " [O instanceof O, f.kinds[8] instanceof A, ({}) instanceof O, new f.Object() instanceof O,"
       " Object.create(O.prototype) instanceof O, f.kinds[4] instanceof f.Date, 1 instanceof O,"
       " document instanceof O].join()",
       "true,true,false,true,true,true,false,false"},
      {"an object made from a prototype the page has reached is not that prototype", false,
       "var p = frames[0].Object.prototype, o = new frames[0].Object(); o.v = 1; [o === p, typeof p.v].join()",
       "false,undefined"},
  };
  WritePage("inner.html",
            "<title>inner</title><body><p id=\"x\">in frame</p><script>"
            "function echo(o) { return o; } function read() { return v; } function add(a, b) { return a + b; }"
            "function boom() { throw new Error('boom'); } function pong(n) { return parent.ping(n + 1); }"
            "var kinds = [(function () { return arguments; })(1), new String('s'), new Number(1), new Boolean(false),"
            " new Date(0), /r/, new Error('e'), {}, [], function () {}];"
            "var own = {a: 1}; Object.defineProperty(own, 'hidden', {value: 2});</script>");
  auto page = LoadPage("<script>function mark(node) { node.marked = 1; return node; }"
                       "function ping(n) { return frames[0].pong(n + 1); }</script>"
                       "<iframe id=\"f\" name=\"inner\" src=\"inner.html\"></iframe><iframe></iframe>");
  ASSERT_NE(page->frames()[0], nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(c.inFrame ? *page->frames()[0] : *page, c.expression), c.expected);
  }
  EXPECT_EQ(listener_.errors, std::vector<std::string>());
}

TEST_F(Frames, AcrossOriginsOnlyTheWindowsAreReached) {
  // The same server under another host name is another origin.
  std::string other = server_->Url("other.html");
  other.replace(other.find("127.0.0.1"), 9, "localhost");
  Serve("other.html", "<title>other</title><script>var secret = 'x';</script>");
  engine_->Navigate(Serve("host.html", "<iframe id=\"f\" src=\"" + other + "\"></iframe>"), false);
  auto page = engine_->current();
  ASSERT_NE(page->frames()[0], nullptr);
  EXPECT_EQ(Text(*page, "[frames.length, document.getElementById('f').contentDocument, typeof frames[0],"
                        " frames[0].document, frames[0].secret, frames[0].length, frames[0].parent === window,"
                        " frames[0].frames === frames[0]].join()"),
            "1,,object,,,0,true,true");
  EXPECT_EQ(Text(*page, "try { frames[0].secret = 'y'; 'set' } catch (e) { 'denied' }"), "denied");
  EXPECT_EQ(Text(*page->frames()[0], "[frameElement, parent.document, parent === top, window.secret].join()"),
            ",,true,x");
}

// Until the next pump, as in chromium; then no longer (chromium keeps them).
TEST_F(Frames, ARemovedFramesDocumentIsReachedUntilTheNextPump) {
  WritePage("inner.html", "<p>in frame</p><script>function read() { return 'read'; }</script>");
  auto page = LoadPage("<iframe id=\"f\" src=\"inner.html\"></iframe>");
  EXPECT_EQ(Text(*page, "var w = frames[0], d = w.document, f = w.read; f()"), "read");
  EXPECT_EQ(Text(*page, "document.body.removeChild(document.getElementById('f'));"
                        "[typeof w.document, typeof d.body, frames.length, 'read' in w, f()].join()"),
            "object,object,0,true,read");
  engine_->RunTimers();
  EXPECT_EQ(page->frames()[0], nullptr);
  EXPECT_EQ(Text(*page, "[typeof w.document, typeof d.body, 'read' in w].join()"), "undefined,undefined,false");
  EXPECT_EQ(Text(*page, "try { f(); 'called' } catch (e) { 'threw' }"), "threw");
}

TEST_F(Frames, AWindowHeldPastItsFramesNavigationShowsTheNewDocument) {
  WritePage("second.html", "<title>second</title>");
  WritePage("first.html", "<title>first</title><script>function read() { return document.title; }</script>");
  auto page = LoadPage("<iframe src=\"first.html\"></iframe>");
  EXPECT_EQ(Text(*page, "var w = frames[0], d = w.document, f = w.read; w.location = 'second.html'; f()"), "first");
  engine_->RunTimers();
  ASSERT_NE(page->frames()[0], nullptr);
  EXPECT_EQ(page->frames()[0]->dom().Title(), "second");
  // The window is the frame's; the first document and its functions are gone.
  EXPECT_EQ(Text(*page, "[w.document.title, typeof d.title, typeof w.read, frames[0] === w].join()"),
            "second,undefined,undefined,true");
  EXPECT_EQ(Text(*page, "try { f(); 'called' } catch (e) { String(e) }"), "TypeError: the object's page is gone");
}

// An iframe a script adds has a blank document at once, and its window
// stays the same object when its page arrives; objects of the frame's are
// enumerated, told apart as arrays and constructed from the page; the
// document it leaves is unloaded; a script writes a blank frame's document
// anew. Checked against chromium.
TEST_F(Frames, AnAddedIframesWindowIsThereAtOnceAndFollowsItsPages) {
  SetManualClock(0);
  WritePage("one.html", "<title>one</title><script>var obj = {a: 1, b: 2}; var arr = [1, 2];"
                        " function Thing(x) { this.x = x; }</script>");
  WritePage("two.html", "<title>two</title>");
  auto page = LoadPage("<div id=\"d\"></div>");
  EXPECT_EQ(Text(*page, "var f = document.createElement('iframe'); f.src = 'one.html';"
                        " document.getElementById('d').appendChild(f); var w = f.contentWindow, d0 = f.contentDocument;"
                        " var loads = 0; f.onload = function () { ++loads; };"
                        " [w !== null, d0 !== null, w.location.href, d0.body !== null, frames[0] === w].join()"),
            "true,true,about:blank,true,true");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "var keys = []; for (var k in w.obj) keys.push(k);"
                        "[loads, w === f.contentWindow, w.document.title, f.contentDocument === d0,"
                        " Object.keys(w.obj).join('+'), keys.join('+'), Array.isArray(w.arr),"
                        " Object.prototype.toString.call(w.arr), new w.Thing(2).x].join()"),
            "1,true,one,false,a+b,a+b,true,[object Array],2");
  EXPECT_EQ(Text(*page, "Object.defineProperty(w.obj, 'c', {value: 3, configurable: true}); String(w.obj.c + w.obj.a)"),
            "4");
  Text(*page, "var unloads = []; w.addEventListener('unload', function (e) { unloads.push(e.type); });"
              " w.addEventListener('beforeunload', function (e) { unloads.push(e.type); }); f.src = 'two.html';");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "[loads, w === f.contentWindow, w.document.title, typeof w.obj, unloads].join()"),
            "2,true,two,undefined,beforeunload,unload");
  // Written and closed: its scripts run, then its load, then its element's.
  EXPECT_EQ(Text(*page, "var g = document.createElement('iframe'); document.body.appendChild(g);"
                        " var gl = 0; g.onload = function () { ++gl; }; var doc = g.contentDocument, seen;"
                        " window.done = function (v) { seen = [v, gl, doc.getElementById('p').textContent].join(); };"
                        " doc.open(); doc.write(\"<body onload='parent.done(window.x)'><p id='p'>hi</p>\");"
                        " doc.write('<script>var x = \\'ran\\';<\\/script>'); doc.close(); [seen, gl].join('|')"),
            "ran,0,hi|1");
  // Written without open(): open by itself; a script runs once it is written whole.
  EXPECT_EQ(Text(*page, "var h = document.createElement('iframe'); document.body.appendChild(h);"
                        " var n = 0, hd = h.contentWindow.document;"
                        " hd.write('<p>a</p><script>parent.n++; parent.seen = document.body.innerHTML;');"
                        " hd.write(' parent.n++;<\\/script><p>b</p>');"
                        " var before = [n, hd.body.innerHTML.replace(/<script>.*<\\/script>/, 'S')].join('|');"
                        " hd.close(); [before, n, seen].join('|')"),
            "2|<p>a</p>S<p>b</p>|2|<p>a</p><script>parent.n++; parent.seen = document.body.innerHTML; parent.n++;</script>");
  // A blank document's URLs are its parent page's.
  Text(*page, "var k = document.createElement('iframe'); document.body.appendChild(k); k.contentWindow.location = 'one.html';");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "k.contentDocument.title"), "one");
  // A removed frame's document is unloaded too (here at the next pump, in
  // chromium within removeChild).
  Text(*page, "var gone = 0; g.contentWindow.addEventListener('unload', function () { ++gone; });"
              " document.body.removeChild(g);");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "String(gone)"), "1");
  EXPECT_EQ(listener_.errors, std::vector<std::string>());
}

// A frame's messages reach its parent as tasks of their own, with a copy
// of their data; one for another origin is dropped. Checked against chromium.
TEST_F(Frames, AFramesMessagesReachItsParentLater) {
  SetManualClock(0);
  WritePage("poster.html",
            "<script>var data = {n: 1}; parent.postMessage(data, '*'); data.n = 2;"
            " parent.postMessage('elsewhere', 'http://example.com'); parent.postMessage('text', '*');"
            " parent.sync = parent.got.length;</script>");
  auto page = LoadPage("<script>var got = []; window.onmessage = function (e) {"
                       " got.push(typeof e.data === 'object' ? e.data.n : e.data, e.type); };</script>"
                       "<iframe src=\"poster.html\"></iframe>");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "[sync, got].join()"), "0,1,message,text,message");
  // The target origin left out is the sender's own.
  EXPECT_EQ(Text(*page, "got = []; postMessage('own'); String(got.length)"), "0");
  engine_->RunTimers();
  EXPECT_EQ(Text(*page, "got.join()"), "own,message");
}

}  // namespace

namespace {

// A frameset's borders as a browser draws them (checked against one): grey,
// with a light first and a black last line along each once it has room.
TEST_F(Frames, FramesetBordersAreDrawnBetweenTheFrames) {
  struct Pixel {
    int x, y;
    COLORREF color;
  };
  const COLORREF white = RGB(255, 255, 255), grey = RGB(208, 208, 208), light = RGB(170, 170, 170),
                 black = RGB(0, 0, 0);
  const struct {
    const char* markup;
    std::vector<Pixel> pixels;
  } cases[] = {
      // Rows 100 and the rest, the first divided in columns 100 and the rest.
      {"<frameset rows=\"100,*\"><frameset cols=\"100,*\"><frame><frame></frameset><frame></frameset>",
       {{50, 50, white}, {99, 50, white}, {100, 50, light}, {101, 50, grey}, {104, 50, grey}, {105, 50, black},
        {106, 50, white}, {50, 100, light}, {50, 103, grey}, {50, 105, black}, {103, 103, grey}, {200, 150, white}}},
      // Two pixels wide: no room for the lines; none at all without a border.
      {"<frameset cols=\"100,*\" border=\"2\"><frame><frame></frameset>",
       {{99, 50, white}, {100, 50, grey}, {101, 50, grey}, {102, 50, white}}},
      {"<frameset cols=\"100,*\" frameborder=\"0\"><frame><frame></frameset>", {{100, 50, white}, {103, 50, white}}},
  };
  for (const auto& c : cases) {
    auto page = LoadPage(std::string("<html>") + c.markup + "</html>");
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = MakeSurface(dc, 300, 200);
    ASSERT_TRUE(page->Draw(dc, RECT{0, 0, 300, 200}));
    for (const Pixel& p : c.pixels) EXPECT_EQ(GetPixel(dc, p.x, p.y), p.color) << c.markup << " " << p.x << "," << p.y;
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
}

}  // namespace
