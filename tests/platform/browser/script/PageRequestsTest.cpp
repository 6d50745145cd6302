// What page scripts fetch: XMLHttpRequest against the loopback server (its
// states and events, answers and headers, the page's rules, time and size
// bounds, abort) and script elements that scripts add (run in order, with
// their events, before the page's load event).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "platform/browser/net/Fetch.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/script/Script.h"
#include "platform/clock/Clock.h"

using namespace platform;
using namespace platform::browser;

namespace {

class PageRequests : public RemotePage {
 protected:
  void TearDown() override {
    ResetClock();
    SetScriptBudget(kDefaultScriptBudget);
    RemotePage::TearDown();
  }
  std::shared_ptr<Page> Open(const std::string& name, const std::string& markup) {
    engine_->Navigate(Serve(name, markup), false);
    return engine_->current();
  }
  std::string Text(Page& page, const std::string& code) {
    ScriptValue value;
    page.script().Run(code, &value);
    return value.text;
  }
  // Pumps the engine until `done` (a script expression) is true, however
  // long the answers take on a loaded machine (the suite's timeout catches
  // one that never comes); the page's `log` joined.
  std::string PumpUntil(Page& page, const std::string& done) {
    while (Text(page, "String(" + done + ")") != "true") {
      engine_->RunTimers();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Text(page, "log.join()");
  }
  // A script that logs the events of requests made with req(method, url, body, timeout).
  static constexpr const char* kLogger =
      "<script>var log = [];"
      "function req(method, url, body, timeout) {"
      "  var x = new XMLHttpRequest();"
      "  x.onreadystatechange = function () { log.push(x.readyState + (x.readyState === 4 ? ':' + x.status : '')); };"
      "  ['load', 'error', 'timeout', 'abort', 'loadend'].forEach(function (t) {"
      "    x.addEventListener(t, function () { log.push(t); }); });"
      "  x.open(method, url); x.timeout = timeout || 0; x.send(body); return x; }</script>";
};

TEST_F(PageRequests, AsynchronousStatesEventsAndAnswer) {
  auto page = Open("async.html", std::string(kLogger) +
                                     "<script>var x = req('POST', 'echo', 'body');"
                                     "x.onload = function () { log.push([x.statusText, x.responseText,"
                                     " x.getResponseHeader('x-reply'), x.getResponseHeader('nothing')].join('|')); };"
                                     "log.push('sent');</script>");
  EXPECT_EQ(PumpUntil(*page, "log.indexOf('loadend') >= 0"),
            "1,sent,2,3,4:201,Made|POST  body|a, b|,load,loadend");
}

TEST_F(PageRequests, SynchronousAnswersHeadersAndCharsets) {
  Serve("data.txt", "hello");
  Serve("latin.txt", "caf\xe9");
  auto page = Open("sync.html", "<script>function get(url, mime) {"
                                "  var x = new XMLHttpRequest(); x.open('GET', url, false);"
                                "  if (mime) x.overrideMimeType(mime);"
                                "  x.setRequestHeader('X-Test', 'one'); x.send(); return x; }</script>");
  EXPECT_EQ(Text(*page, "var x = get('data.txt'), y = get('missing.txt'), z = get('latin.txt', 'text/plain; charset=windows-1252');"
                        "[x.readyState, x.status, x.responseText, /content-type: text\\/plain\\r\\n/i.test(x.getAllResponseHeaders()),"
                        " y.status, z.responseText.length, z.responseText.charCodeAt(3)].join()"),
            "4,200,hello,true,404,4,233");
  // A header with a line break is refused before anything is sent.
  EXPECT_EQ(Text(*page, "var x = new XMLHttpRequest(); x.open('GET', 'data.txt', false);"
                        "try { x.setRequestHeader('X', 'a\\r\\nB: c'); 'set' } catch (e) { e.name }"),
            "SyntaxError");
}

// A binary answer reads as text (what is not UTF-8 as U+FFFD) and, asked
// for so, as an ArrayBuffer of its bytes. Checked against chromium.
TEST_F(PageRequests, BinaryAnswersReadAsTextOrAsBytes) {
  Serve("bin.dat", std::string("\xff\xd8JFIF\x00\x01", 8));
  auto page = Open("binary.html", "<p>bytes</p>");
  EXPECT_EQ(Text(*page, "var x = new XMLHttpRequest(); x.open('GET', 'bin.dat', false); x.send();"
                        "var y = new XMLHttpRequest(); y.open('GET', 'bin.dat', false); y.responseType = 'arraybuffer'; y.send();"
                        "[typeof x.responseText, /JFIF/.test(x.responseText), x.responseText.charCodeAt(0), x.responseText.length,"
                        " y.response instanceof ArrayBuffer, y.response.byteLength, new Uint8Array(y.response)[0]].join()"),
            "string,true,65533,8,true,8,255");
}

TEST_F(PageRequests, OnlyThePagesOriginAndFilesOnlyFromFilePages) {
  Serve("data.txt", "hello");
  std::string other = server_->Url("data.txt");
  other.replace(other.find("127.0.0.1"), 9, "localhost");
  WritePage("local.txt", "local");
  auto page = Open("rules.html", std::string(kLogger));
  Text(*page, "req('GET', '" + other + "'); req('GET', 'file://" + (folder_ / "local.txt").string() + "'); log.push('|');");
  EXPECT_EQ(PumpUntil(*page, "log.length >= 9"),
            "1,1,|,4:0,error,loadend,4:0,error,loadend");
  EXPECT_EQ(Text(*page, "var x = new XMLHttpRequest(); x.open('GET', 'file://" + (folder_ / "local.txt").string() +
                            "', false); try { x.send(); 'sent' } catch (e) { e.name + ' ' + x.readyState }"),
            "NetworkError 4");
  // A file page reads its own folder's files.
  auto local = LoadPage("<p>x</p>");
  EXPECT_EQ(Text(*local, "var x = new XMLHttpRequest(); x.open('GET', 'local.txt', false); x.send();"
                         "x.status + ' ' + x.responseText"),
            "200 local");
}

// A redirect of a page's request out of its origin (another port, or the
// same server by another name) ends it as a network error before anything
// reaches the other place, whatever the status, method and way it is sent.
TEST_F(PageRequests, RedirectsOutOfTheOriginAreNetworkErrors) {
  LoopbackServer other(served_->string());
  ASSERT_TRUE(other.running());
  Serve("away.txt", "hello");
  std::string byName = server_->Url("away.txt");
  byName.replace(byName.find("127.0.0.1"), 9, "localhost");
  auto page = Open("away.html",
                   "<script>var rows = [];"
                   "function go(target, sync) { [301, 302, 303, 307, 308].forEach(function (code) {"
                   "  ['GET', 'POST', 'PUT'].forEach(function (m) {"
                   "    var x = new XMLHttpRequest(), events = [], row = code + m + (sync ? 's' : 'a');"
                   "    ['load', 'error'].forEach(function (t) { x.addEventListener(t, function () { events.push(t); }); });"
                   "    if (!sync) x.onloadend = function () { rows.push(row + ':' + x.status + ':' + events + x.responseText); };"
                   "    x.open(m, 'moved/' + code + '/' + encodeURIComponent(target), !sync);"
                   "    try { x.send('secret'); } catch (e) { events.push(e.name); }"
                   "    if (sync) rows.push(row + ':' + x.status + ':' + events + x.responseText); }); }); }</script>");
  // Each row: status, events, the text the page read; the synchronous ones
  // throw too.
  std::string sync, async;
  for (const char* code : {"301", "302", "303", "307", "308"}) {
    for (const char* method : {"GET", "POST", "PUT"}) {
      sync += std::string(sync.empty() ? "" : ",") + code + method + "s:0:error,NetworkError";
      async += std::string(async.empty() ? "" : ",") + code + method + "a:0:error";
    }
  }
  for (const std::string& target : {other.Url("away.txt"), byName}) {
    SCOPED_TRACE(target);
    Text(*page, "rows = []; go('" + target + "', true); go('" + target + "', false);");
    PumpUntil(*page, "rows.length >= 30");
    // The asynchronous ones arrive in any order.
    EXPECT_EQ(Text(*page, "rows.slice(0, 15).join() + '|' + rows.slice(15).sort().join()"), sync + "|" + async);
  }
  EXPECT_EQ(Fetch(other.Url("seen")).bytes, "");
  EXPECT_EQ(Fetch(server_->Url("seen")).bytes.find("/away.txt"), std::string::npos);
}

// Within the origin a redirect is followed: 307 and 308 with the method and
// body, 303 as a GET, 301 and 302 a POST as a GET. A style sheet a redirect
// brought from another origin is none the page's scripts read.
TEST_F(PageRequests, RedirectsWithinTheOriginAreFollowed) {
  LoopbackServer other(served_->string());
  ASSERT_TRUE(other.running());
  Serve("here.txt", "hello");
  Serve("a.css", "p { color: red }");
  const std::string here = "encodeURIComponent('" + server_->Url("") + "' + ";
  auto page = Open("here.html", "<link rel=stylesheet href=\"moved/302/%2Fa.css\">"
                                "<link rel=stylesheet href=\"moved/302/" + FormEncode(other.Url("a.css")) + "\">"
                                "<script>function go(code, m, to) { var x = new XMLHttpRequest();"
                                "  x.open(m, 'moved/' + code + '/' + " + here + "to), false); x.send('secret');"
                                "  return x.status + ' ' + x.responseText; }</script>");
  EXPECT_EQ(Text(*page, "[go(307, 'POST', 'echo'), go(308, 'PUT', 'echo'), go(302, 'PUT', 'echo'),"
                        " go(303, 'POST', 'here.txt'), go(303, 'PUT', 'here.txt'), go(301, 'POST', 'here.txt'),"
                        " go(302, 'GET', 'here.txt')].join('|')"),
            "201 POST  secret|201 PUT  secret|201 PUT  secret|200 hello|200 hello|200 hello|200 hello");
  EXPECT_EQ(Text(*page, "var l = document.getElementsByTagName('link');"
                        "[l[0].sheet && l[0].sheet.cssRules.length, l[1].sheet && l[1].sheet.cssRules.length].join()"),
            "1,");
}

TEST_F(PageRequests, TimeoutSizeBoundAndAbort) {
  SetManualClock(0);
  auto page = Open("bounds.html", std::string(kLogger));
  Text(*page, "req('GET', 'stall', null, 1000); req('GET', 'endless');"
              "var gone = req('GET', 'stall'); log.push('|'); gone.abort(); log.push(gone.readyState);");
  // The one past 64 MiB ends with an error, the stalled one waits on the clock.
  EXPECT_EQ(PumpUntil(*page, "log.length >= 11"), "1,1,1,|,4:0,abort,loadend,0,4:0,error,loadend");
  AdvanceClock(1001);
  EXPECT_EQ(PumpUntil(*page, "log.length >= 14"), "1,1,1,|,4:0,abort,loadend,0,4:0,error,loadend,4:0,timeout,loadend");
}

// Each event with the states a handler sees: one request answered, then
// aborted; one aborted before it was sent; one aborted while it waits for
// its answer, whose transfer ends with it; two aborted by their handlers as
// the headers, then the body arrive (checked once against a browser).
TEST_F(PageRequests, EachEventsStatesWithAbortBeforeDuringAndAfter) {
  Serve("data.txt", "hello");
  ASSERT_TRUE(Eventually([] { return FetchJob::Running() == 0; })) << FetchJob::Running();
  // Each request's own log: requests may arrive in any order.
  auto page = Open("aborts.html",
                   "<script>var logs = {}, finished = 0;"
                   "function watch(x, name, onState) {"
                   "  var log = logs[name] = [];"
                   "  function note(what) { log.push(what + ' ' + x.readyState + ' ' + x.status + ' ' +"
                   "    JSON.stringify(x.responseText)); }"
                   "  x.onreadystatechange = function () { note('rs'); if (onState) onState(x.readyState); };"
                   "  ['loadstart', 'load', 'error', 'abort', 'timeout', 'loadend'].forEach(function (t) {"
                   "    x.addEventListener(t, function () { note(t); }); });"
                   "  x.addEventListener('loadend', function () { ++finished; }); }"
                   "var done = new XMLHttpRequest(); watch(done, 'done');"
                   "done.open('GET', 'data.txt'); done.send(); logs.done.push('sent');"
                   "var before = new XMLHttpRequest(); watch(before, 'before');"
                   "before.open('GET', 'data.txt'); before.abort(); logs.before.push('aborted ' + before.readyState);"
                   "var during = new XMLHttpRequest(); watch(during, 'during');"
                   "during.open('GET', 'stall'); during.send(); during.abort();"
                   "logs.during.push('aborted ' + during.readyState);"
                   "var atTwo = new XMLHttpRequest(); watch(atTwo, 'atTwo', function (s) { if (s === 2) atTwo.abort(); });"
                   "atTwo.open('GET', 'data.txt'); atTwo.send();"
                   "var atThree = new XMLHttpRequest();"
                   "watch(atThree, 'atThree', function (s) { if (s === 3) atThree.abort(); });"
                   "atThree.open('GET', 'data.txt'); atThree.send();"
                   "done.addEventListener('loadend', function () { setTimeout(function () {"
                   "  done.abort(); logs.done.push('aborted ' + done.readyState + ' ' + done.status + ' ' +"
                   "    JSON.stringify(done.responseText)); ++finished; }, 0); });</script>");
  PumpUntil(*page, "finished >= 5");
  const std::pair<const char*, const char*> kLogs[] = {
      {"done", "rs 1 0 \"\",loadstart 1 0 \"\",sent,rs 2 200 \"\",rs 3 200 \"hello\",rs 4 200 \"hello\","
               "load 4 200 \"hello\",loadend 4 200 \"hello\",aborted 0 0 \"\""},
      {"before", "rs 1 0 \"\",aborted 1"},
      {"during", "rs 1 0 \"\",loadstart 1 0 \"\",rs 4 0 \"\",abort 4 0 \"\",loadend 4 0 \"\",aborted 0"},
      {"atTwo", "rs 1 0 \"\",loadstart 1 0 \"\",rs 2 200 \"\",rs 4 0 \"\",abort 4 0 \"\",loadend 4 0 \"\""},
      {"atThree", "rs 1 0 \"\",loadstart 1 0 \"\",rs 2 200 \"\",rs 3 200 \"hello\",rs 4 0 \"\",abort 4 0 \"\","
                  "loadend 4 0 \"\""},
  };
  for (const auto& [name, log] : kLogs) EXPECT_EQ(Text(*page, std::string("logs.") + name + ".join()"), log) << name;
  // The server never answers the aborted one: its transfer ends only if the
  // abort cancelled it, else it lasts until the fetch's real-time backstop.
  // Half of that is ages for a cancel, on any machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kFetchBackstopSeconds / 2);
  while (FetchJob::Running() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(FetchJob::Running(), 0);
}

TEST_F(PageRequests, ASynchronousRequestCountsAgainstTheBudget) {
  auto page = Open("budget.html", "<p>x</p>");
  SetScriptBudget(std::chrono::milliseconds(300));
  listener_.errors.clear();
  Text(*page, "var x = new XMLHttpRequest(); x.open('GET', 'stall', false); x.send();");
  EXPECT_EQ(listener_.errors, std::vector<std::string>{"RangeError: execution timeout"});
}

// What a page's requests received is delivered at pumps within one budget,
// and waits, as its timers do, for the page's share of the host's time;
// what waits is delivered later, none lost.
TEST_F(PageRequests, DeliveriesShareOneBudgetAndWaitForThePagesShare) {
  Serve("data.txt", "x");
  SetManualClock(0);
  SetScriptBudget(std::chrono::milliseconds(2000));
  listener_.onMessage = [] { AdvanceClock(1000); };
  auto page = Open("busy.html", "<script>var done = 0; for (var i = 0; i < 6; ++i) {"
                                "  var x = new XMLHttpRequest(); x.open('GET', 'data.txt?' + i);"
                                "  x.onload = function () { ++done; alert('busy'); }; x.send(); }</script>");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // most answers arrive
  // Pumped until all are delivered, however late answers come.
  const DWORD start = GetTickCount();
  int done = 0, most = 0;
  while (done < 6) {
    AdvanceClock(100);
    engine_->RunTimers();
    const int now = std::stoi(Text(*page, "String(done)"));
    most = std::max(most, now - done);
    done = now;
  }
  EXPECT_EQ(done, 6);
  EXPECT_LE(most, 2);
  // Each delivery took a second; the last ones may have begun as the share was due.
  EXPECT_LE(done * 1000.0, (GetTickCount() - start) / (kTimersShareOfHost + 1.0) + 2000);
}

TEST_F(PageRequests, AddedScriptsRunInOrderWithTheirEventsBeforeTheLoad) {
  // 130 bytes: three pieces 0.2 s apart, so that it arrives last.
  Serve("one.js", "log.push('one');" + std::string(114, ' '));
  Serve("two.js", "log.push('two');");
  auto page = Open("scripts.html",
                   "<head></head><body><script>var log = [];"
                   "function add(src, async) { var s = document.createElement('script'); s.src = src;"
                   "  if (async === false) s.async = false;"
                   "  s.onload = function () { log.push('load ' + src); };"
                   "  s.addEventListener('error', function () { log.push('error ' + src); });"
                   "  document.head.appendChild(s); }"
                   "add('slow/one.js', false); add('two.js', false); add('missing.js', false);"
                   "add('file:///etc/hostname', false);"
                   "var i = document.createElement('script'); i.text = \"log.push('inline')\";"
                   "document.body.appendChild(i); log.push('after');"
                   "document.body.innerHTML += '<script>log.push(\"never\")<\\/script>';"
                   "window.onload = function () { log.push('window load'); };</script></body>");
  EXPECT_EQ(Text(*page, "log.join()"),
            "inline,after,one,load slow/one.js,two,load two.js,error missing.js,error file:///etc/hostname,window load");
  // Those that may run in any order run as they arrive; one moved runs no more.
  Text(*page, "log = []; add('slow/one.js'); add('two.js');"
              "document.body.appendChild(document.body.getElementsByTagName('script')[0]);");
  EXPECT_EQ(PumpUntil(*page, "log.length >= 4"),
            "two,load two.js,one,load slow/one.js");
}

}  // namespace
