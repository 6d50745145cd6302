// Pages whose scripts would stall or sink the host with one call at a time:
// clearing or doubling large documents, built-ins copying large texts in
// loops, heaps and documents filled to the page's memory cap. All on the
// manual clock: a budget of 0 is spent at the first look at the clock, so
// what a loop did before it stopped shows how soon the clock was read.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/browser/layout/LayoutMarkup.h"
#include "platform/browser/script/Script.h"
#include "platform/clock/Clock.h"
#include "platform/gdi/Gdi.h"

using namespace platform;
using namespace platform::browser;

namespace {

class ScriptBounds : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    SetManualClock(0);
  }
  void TearDown() override {
    SetPageMemoryLimit(kPageMemoryLimitBytes);
    ResetClock();
    SetScriptBudget(kDefaultScriptBudget);
    Engine::TearDown();
  }
  ScriptValue Evaluate(Page& page, const std::string& code) {
    ScriptValue value;
    page.script().Run(code, &value);
    return value;
  }
  // Whether the page lays out and draws into a small surface.
  static bool Draws(Page& page) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = MakeSurface(dc, 300, 200);
    bool drawn = page.ScrollHeight() > 0 && page.Draw(dc, RECT{0, 0, 300, 200});
    DeleteDC(dc);
    DeleteObject(bitmap);
    return drawn;
  }
};

// Inserts and removes at random places of one parent's children, as a plain
// vector would, checking order and each child's index.
TEST(ChildList, KeepsOrderAndIndicesThroughInsertsAndRemovals) {
  auto dom = Dom::Parse("");
  Node* body = dom->Body();
  std::vector<Node*> model;
  std::mt19937 random(7);
  for (int step = 0; step < 8000; ++step) {
    const size_t size = model.size();
    const int action = static_cast<int>(random() % 6);
    if (action < 3 || size == 0) {
      // At the front, the end or anywhere, one node or a few at once.
      size_t index = action == 0 ? 0 : action == 1 ? size : random() % (size + 1);
      std::vector<Node*> nodes;
      for (size_t i = 0, n = 1 + random() % 3; i < n; ++i) nodes.push_back(dom->NewText("t"));
      if (nodes.size() == 1) {
        Dom::Insert(body, index, nodes[0]);
      } else {
        Dom::InsertAll(body, index, nodes);
      }
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(index), nodes.begin(), nodes.end());
    } else {
      size_t index = action == 3 ? 0 : action == 4 ? size - 1 : random() % size;
      Node* node = model[index];
      Dom::Detach(node);
      EXPECT_EQ(node->parent, nullptr);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
    }
    ASSERT_EQ(std::vector<Node*>(body->children.begin(), body->children.end()), model) << step;
    if (step % 97 == 0) {
      for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(Dom::IndexInParent(model[i]), i) << step;
    }
  }
  Dom::DetachChildren(body);
  EXPECT_TRUE(body->children.empty());
  for (Node* node : model) EXPECT_EQ(node->parent, nullptr);
}

// Values of almost 4 MiB: the layout is given the first four (16 MiB) and those
// short enough after them; the page keeps them all.
TEST(LaidOutPage, TheLayoutIsGivenAttributeValuesUpTo16MiB) {
  auto dom = Dom::Parse("<p id=\"p\">x</p>");
  Node* p = dom->ElementById("p");
  const std::string value((4 << 20) - 4, 'v');  // four of them, the id and the title fit
  for (int i = 0; i < 6; ++i) p->SetAttribute("a" + std::to_string(i), value);
  p->SetAttribute("title", "short");
  std::string laidOut = LayoutMarkup(p);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(laidOut.find(" a" + std::to_string(i) + "=") != std::string::npos, i < 4) << i;
  EXPECT_NE(laidOut.find(" title=\"short\""), std::string::npos);
  EXPECT_EQ(Serialize(p, true).size(), laidOut.size() + 2 * (value.size() + 6));
}

// A million children cleared at once, or taken one by one from the front:
// searching or shifting the list for each would take minutes.
TEST_F(ScriptBounds, AMillionChildrenAreClearedAtOnce) {
  SetScriptBudget(std::chrono::minutes(5));
  for (const char* clear : {"b.innerHTML = ''", "b.textContent = 'x'"}) {
    auto page = LoadPage(std::string("<body><script>var b = document.body, first;\n"
                                     "b.innerHTML = '<br>'.repeat(1e6); first = b.children[0];\n") +
                         clear + ";</script></body>");
    EXPECT_TRUE(listener_.errors.empty()) << clear << ": " << listener_.errors.front();
    Node* body = page->dom().Body();
    EXPECT_EQ(body->children.size(), clear[2] == 't' ? 1u : 0u) << clear;
    EXPECT_EQ(Evaluate(*page, "first.parentNode === null && b.children.length").number, 0) << clear;
  }
  auto dom = Dom::Parse(std::string("<body>") + std::string(1000000, 'x') + "</body>");
  Node* body = dom->Body();
  for (int i = 0; i < 1000000; ++i) Dom::Insert(body, body->children.size(), dom->NewText("x"));
  while (body->children.size() > 1) Dom::Detach(body->children.front());
  EXPECT_EQ(body->children.front()->parent, body);
}

// Scripts that grow the document until the page's memory cap (16 MiB here)
// stop there with the engine's allocation error, each change whole or not at
// all, and the page still lays out and draws.
TEST_F(ScriptBounds, DocumentsGrowToTheMemoryCapAndStop) {
  SetScriptBudget(std::chrono::minutes(5));
  SetPageMemoryLimit(16 << 20);
  auto children = [](const Node* body) { return body->children.size(); };
  auto textLength = [](const Node* body) { return TextContent(body).size(); };
  const struct {
    const char* name;
    const char* script;  // its loop of i up to `limit` stops early
    int limit;
    std::function<size_t(const Node*)> measure;  // what the page shows of it...
    std::function<size_t(int)> expected;         // ...after i whole changes
  } cases[] = {
      // The heap holds the value once, the document once for each attribute.
      {"attributes of 4 MB", "var v = 'x'.repeat(4 << 20);\nfor (var i = 0; i < 8; ++i) b.setAttribute('a' + i, v);", 8,
       [](const Node* body) { return body->attributes.size(); }, [](int i) { return size_t(i); }},
      // The heap holds little.
      {"insertions", "var s = '<b></b>'.repeat(10000);\nfor (var i = 0; i < 20; ++i) b.insertAdjacentHTML('beforeend', s);",
       20,
       [](const Node* body) {
         return static_cast<size_t>(
             std::count_if(body->children.begin(), body->children.end(), [](const Node* n) { return n->tag == "b"; }));
       },
       [](int i) { return size_t(i) * 10000; }},
      {"innerHTML doubled", "b.innerHTML = '<p>x</p>';\nfor (var i = 0; i < 30; ++i) b.innerHTML = b.innerHTML + b.innerHTML;",
       30, children, [](int i) { return size_t{1} << i; }},
      {"insertAdjacentHTML doubled", "b.innerHTML = '<p>x</p>';\n"
                                     "for (var i = 0; i < 30; ++i) b.insertAdjacentHTML('beforeend', b.innerHTML);",
       30, children, [](int i) { return size_t{1} << i; }},
      {"textContent doubled", "b.textContent = 'x';\nfor (var i = 0; i < 30; ++i) b.textContent += b.textContent;", 30,
       textLength, [](int i) { return size_t{1} << i; }},
      // The parser's own tree counts while it parses.
      {"<br> set by innerHTML", "for (var i = 0; i < 20; ++i) b.innerHTML = '<br>'.repeat(1024 << i);", 20, children,
       [](int i) { return size_t{1024} << (i - 1); }},
  };
  for (const auto& c : cases) {
    listener_.errors.clear();
    auto page = LoadPage(std::string("<body><script>var b = document.body;\n") + c.script + "</script></body>");
    EXPECT_EQ(listener_.errors, std::vector<std::string>{"Error: alloc failed"}) << c.name;
    EXPECT_LE(page->dom().memory().used(), size_t{16} << 20) << c.name;
    int i = static_cast<int>(Evaluate(*page, "i").number);
    EXPECT_GT(i, 0) << c.name;
    EXPECT_LT(i, c.limit) << c.name;
    EXPECT_EQ(c.measure(page->dom().Body()), c.expected(i)) << c.name;
    EXPECT_TRUE(Draws(*page)) << c.name;
  }
}

// The layout's copy of a page counts against its cap with the document: a
// page whose layout would pass it is shown empty, and its script keeps the
// rest of the cap.
TEST_F(ScriptBounds, ALayoutPastTheMemoryCapShowsThePageEmpty) {
  SetPageMemoryLimit(16 << 20);
  auto page = LoadPage("<body><script>document.body.textContent = 'w '.repeat(100000);</script></body>");
  EXPECT_TRUE(listener_.errors.empty());
  EXPECT_LT(page->layout().ContentHeight(), 100);
  EXPECT_LE(page->dom().memory().used(), size_t{16} << 20);
  EXPECT_TRUE(Draws(*page));
  // A page of that text at the full cap is laid out.
  SetPageMemoryLimit(kPageMemoryLimitBytes);
  EXPECT_GT(LoadPage("<body><script>document.body.textContent = 'w '.repeat(100000);</script></body>")
                ->layout()
                .ContentHeight(),
            10000);
}

TEST_F(ScriptBounds, APageWhoseNodesPassTheCapFailsToLoad) {
  SetPageMemoryLimit(1 << 20);
  std::string tags;
  for (int i = 0; i < 20000; ++i) tags += "<b>";
  auto page = LoadPage("<title>x</title><body>" + tags + "</body>");
  EXPECT_EQ(page->dom().Title(), "Navigation failed");
}

// Native calls that copy, convert or walk much: a loop of them stops soon
// after the budget is spent, not after some hundreds of calls or a quarter
// of a million instructions.
TEST_F(ScriptBounds, NativeWorkReadsTheClock) {
  const struct {
    const char* name;
    const char* call;
  } cases[] = {
      {"outerHTML", "b.outerHTML"},
      {"innerHTML", "b.innerHTML"},
      {"textContent", "b.textContent"},
      {"innerText", "b.innerText"},
      {"title", "document.title"},
      {"getElementById", "document.getElementById('none')"},
      {"getElementsByTagName", "document.getElementsByTagName('p')"},
      {"innerHTML set", "b.children[0].innerHTML = 'x'"},
      {"location of 1 MB", "location.href = '#' + big"},
      {"alert of 1 MB", "alert(big)"},
      {"split of 1 MB", "big.split('')"},
      {"scrollTo", "scrollTo(0, 1)"},
  };
  auto page = LoadPage("<body><script>var b = document.body, big = 'x'.repeat(1 << 20);\n"
                       "b.innerHTML = '<div>x</div>'.repeat(20000);</script></body>");
  ASSERT_TRUE(listener_.errors.empty());
  // Each round's navigation takes a millisecond of a budget of two: spent in
  // the second round, seen in the third once the clock is read.
  for (const auto& c : cases) {
    listener_.errors.clear();
    SetScriptBudget(std::chrono::milliseconds(2));
    listener_.onNavigate = [] { AdvanceClock(1); };
    Evaluate(*page, std::string("var n = 0; for (var i = 0; i < 1000; ++i) { location.href = '#' + i; ") + c.call +
                        "; ++n; }");
    listener_.onNavigate = nullptr;
    SetScriptBudget(kDefaultScriptBudget);
    EXPECT_EQ(listener_.errors, std::vector<std::string>{"RangeError: execution timeout"}) << c.name;
    EXPECT_LE(Evaluate(*page, "n").number, 3) << c.name;
  }
  // A dialog shows the start of a long text.
  listener_.messages.clear();
  Evaluate(*page, "alert('\\u00e9'.repeat(1 << 20))");
  ASSERT_EQ(listener_.messages.size(), 1u);
  std::string start;
  while (start.size() < (64 << 10)) start += "\u00e9";
  EXPECT_EQ(listener_.messages[0], start);
}

// Markup a script sets parses within its budget: the parse asks the
// document's work check every few thousand of the parser's steps (not only
// once per few thousand nodes made) and stops at the first yes, wherever it
// comes, keeping none of the nodes and none of the memory.
TEST(ParseFragment, StopsAtTheWorkCheckAndKeepsNothing) {
  const std::string markup = [] {
    std::string m;
    for (int i = 0; i < 100000; ++i) m += "<div>";
    return m;
  }();
  auto dom = Dom::Parse("<p>kept</p>");
  int asked = 0;
  dom->SetWorkCheck([&](size_t) { return ++asked < 0; });
  EXPECT_EQ(dom->ParseFragment(markup, dom->Body()).size(), 1u);
  const int checks = asked;
  EXPECT_GT(checks, 100);
  for (int yesAt : {1, checks / 2, checks}) {
    asked = 0;
    dom->SetWorkCheck([&](size_t) { return ++asked == yesAt; });
    const size_t nodes = dom->NodeCount(), used = dom->memory().used();
    EXPECT_THROW(dom->ParseFragment(markup, dom->Body()), ParseStopped) << yesAt;
    EXPECT_EQ(asked, yesAt);
    EXPECT_EQ(dom->NodeCount(), nodes) << yesAt;
    EXPECT_EQ(dom->memory().used(), used) << yesAt;
  }
}

// A page's scripts take a sixth of the host's time: after a run of t ms,
// whatever ran it (its load, an event, a timer), its timers wait 5t more.
TEST_F(ScriptBounds, TimersWaitFiveTimesWhatThePagesScriptsTook) {
  listener_.onMessage = [] { AdvanceClock(1000); };
  auto page = LoadPage("<body><div id=\"d\" style=\"height:50px\"></div><script>alert('load'); var runs = 0;\n"
                       "setInterval(function () { if (++runs == 2) alert('second'); }, 10);</script></body>");
  ASSERT_TRUE(listener_.errors.empty());
  auto runsAfterPumpAt = [&](DWORD at) {
    AdvanceClock(at - GetTickCount());
    engine_->RunTimers();
    return Evaluate(*page, "runs").number;
  };
  // The load's second: its timers wait five.
  EXPECT_EQ(runsAfterPumpAt(1010), 0);
  EXPECT_EQ(runsAfterPumpAt(5999), 0);
  EXPECT_EQ(runsAfterPumpAt(6000), 1);
  // The second run's dialog took a second of the pump (which ran the
  // interval once more, due by then): it waits five.
  EXPECT_EQ(runsAfterPumpAt(6010), 3);
  EXPECT_EQ(runsAfterPumpAt(12009), 3);
  EXPECT_EQ(runsAfterPumpAt(12010), 4);
  // A click's handler counts too.
  Evaluate(*page, "document.getElementById('d').onclick = function () { alert('click'); };");
  engine_->Click(20, 20);
  ASSERT_EQ(listener_.messages.back(), "click");
  EXPECT_EQ(runsAfterPumpAt(GetTickCount() + 4999), 4);
  EXPECT_EQ(runsAfterPumpAt(GetTickCount() + 1), 5);
}

// A page and its frames take one share of the host's time: frames whose
// timers keep busy and a page whose hashchange handler moves it on run, all
// together, for a sixth of it, and each of them still runs.
TEST_F(ScriptBounds, APageAndItsFramesTakeOneShareOfTheHostsTime) {
  WritePage("busy.html", "<script>var runs = 0; setInterval(function () { ++runs; alert('busy'); }, 2000);</script>");
  std::string frames;
  for (int i = 0; i < 3; ++i) frames += "<iframe src=\"busy.html?" + std::to_string(i) + "\"></iframe>";
  auto page = LoadPage(frames + "<script>var runs = 0; onhashchange = function () {"
                                " ++runs; alert('moved'); location.hash = '#' + runs; }; location.hash = '#start';</script>");
  ASSERT_EQ(page->frames().size(), 3u);
  listener_.onMessage = [] { AdvanceClock(1000); };
  const DWORD start = GetTickCount();
  for (int pump = 0; pump < 1200; ++pump) {
    AdvanceClock(100);
    engine_->RunTimers();
  }
  const double seconds = (GetTickCount() - start) / 1000.0;
  std::vector<Page*> pages = page->frames();
  pages.push_back(page.get());
  double runs = 0;
  for (Page* each : pages) {
    const double own = Evaluate(*each, "runs").number;
    EXPECT_GE(own, 1) << each->url();
    runs += own;
  }
  // Each run took a second; one may have begun as the last share was due.
  EXPECT_LE(runs, seconds / (kTimersShareOfHost + 1) + 1);
  EXPECT_GE(runs, seconds / (kTimersShareOfHost + 1) - 1);
}

// A frame's document and script heap draw from its top page's memory:
// what the frame holds counts there, and goes back when the frame goes.
TEST_F(ScriptBounds, AFramesMemoryCountsAgainstItsTopPage) {
  SetPageMemoryLimit(64 << 20);
  WritePage("frame.html", "<p>frame</p><script>var kept = 'x'.repeat(8 << 20);</script>");
  auto page = LoadPage("<body><iframe id=\"f\" src=\"frame.html\"></iframe></body>");
  ASSERT_TRUE(listener_.errors.empty());
  ASSERT_EQ(page->frames().size(), 1u);
  ASSERT_NE(page->frames()[0], nullptr);
  const size_t frame = page->frames()[0]->dom().memory().used();
  EXPECT_GE(frame, size_t{8} << 20);
  const size_t top = page->dom().memory().used();
  EXPECT_GE(top, frame);
  // Past the top page's cap the frame's script fails, not the host.
  Evaluate(*page->frames()[0], "var more = []; try { for (var i = 0; i < 100; ++i) more.push('y'.repeat(8 << 20) + i); } "
                               "catch (e) {}");
  EXPECT_LE(page->dom().memory().used(), page->dom().memory().limit());
  Evaluate(*page, "document.body.removeChild(document.getElementById('f'))");
  engine_->RunTimers();
  EXPECT_LT(page->dom().memory().used(), top - frame / 2);
}

// Frames whose scripts fill the page's memory: the next frame's script heap
// is still set up (outside any handler, a refusal there brought the host
// down), and its own scripts are refused.
TEST_F(ScriptBounds, FramesMadeWhenThePageIsFullStillSetUpTheirScripts) {
  SetPageMemoryLimit(32 << 20);
  WritePage("fill.html", "<script>var a = []; for (;;) { try { a.push({}); } catch (e) {} }</script>");
  std::string frames;
  for (int i = 0; i < 8; ++i) frames += "<iframe src=\"fill.html?" + std::to_string(i) + "\"></iframe>";
  auto page = LoadPage(frames);
  ASSERT_EQ(page->frames().size(), 8u);
  EXPECT_LE(page->dom().memory().used(), page->dom().memory().limit() + (4 << 20));
}

// A reverse of millions of elements moves them all without a check or a
// byte allocated; the clock was read every thousand calls. On real time:
// the run ends at its budget, not two hundred reverses (half a minute) later.
TEST_F(ScriptBounds, BuiltInsReadTheClockAfterLongWorkWithoutChecks) {
  auto page = LoadPage("<script>var many = []; for (var i = 0; i < 4e6; ++i) many.push(i);</script>");
  ASSERT_TRUE(listener_.errors.empty());
  ResetClock();
  SetScriptBudget(std::chrono::milliseconds(50));
  Evaluate(*page, "var n = 0; for (var i = 0; i < 200; ++i) { many.reverse(); ++n; }");
  EXPECT_EQ(listener_.errors, std::vector<std::string>{"RangeError: execution timeout"});
  EXPECT_LT(Evaluate(*page, "n").number, 200);
}

TEST_F(ScriptBounds, PagesNavigateToNoUrlPast2MiB) {
  auto page = LoadPage("<a id=\"a\">a</a><script>var long = 'x'.repeat(2 << 20);</script>");
  const char* scripts[] = {"location.href = '#' + long", "location.assign('?' + long)",
                           "var a = document.getElementById('a'); a.setAttribute('href', '#' + long); a.click()"};
  for (const char* script : scripts) {
    listener_.navigations.clear();
    Evaluate(*page, script);
    EXPECT_TRUE(listener_.navigations.empty()) << script;
    EXPECT_EQ(engine_->current(), page) << script;
  }
  // Up to the limit it goes.
  Evaluate(*page, "location.href = '#' + long.slice(1 + location.href.length)");
  ASSERT_EQ(listener_.navigations.size(), 1u);
  EXPECT_EQ(listener_.navigations[0].size(), kMaxPageUrlLength);
}

// A heap whose allocations are refused (the document holds the page's
// memory): the engine would collect garbage ten times before each refusal,
// and a page catching them would go on refusal after refusal. The first
// refusal ends the run, past the page's catches, with its own error.
TEST_F(ScriptBounds, AFullHeapEndsTheRunAtOnce) {
  SetPageMemoryLimit(16 << 20);
  auto page = LoadPage("<body><script>var b = document.body, v = 'x'.repeat(1 << 20);\n"
                       "try { for (var i = 0; ; ++i) b.setAttribute('a' + i, v); } catch (e) {}</script></body>");
  ASSERT_TRUE(listener_.errors.empty());
  Evaluate(*page, "var a = [], failed = 0;\n"
                  "for (var i = 0; i < 1000; ++i) { try { a.push('y'.repeat(4 << 20)); } catch (e) { ++failed; } }");
  EXPECT_EQ(listener_.errors, std::vector<std::string>{"Error: alloc failed"});
  EXPECT_LE(Evaluate(*page, "failed").number, 3);
  EXPECT_LE(Evaluate(*page, "i").number, 3);
  // The next run starts afresh.
  listener_.errors.clear();
  EXPECT_EQ(Evaluate(*page, "failed + 1").number, Evaluate(*page, "failed").number + 1);
  EXPECT_TRUE(listener_.errors.empty());
}

}  // namespace
