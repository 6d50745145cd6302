// Scripts run as the parser reaches them: a table of pages whose scripts
// push what they see onto `log`, read once the load is done. Each expected
// log was checked against chromium (the same files, opened from disk).
// Then the time budget as a page's code sees it, on the manual clock.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "platform/browser/script/Script.h"
#include "platform/clock/Clock.h"

using namespace platform;
using namespace platform::browser;

namespace {

class ParsingScripts : public Engine {
 protected:
  void TearDown() override {
    ResetClock();
    SetScriptBudget(kDefaultScriptBudget);
    Engine::TearDown();
  }
  // Loads `markup` (after writing `files` next to it); `log` joined, or
  // the first script error.
  std::string Log(const std::string& markup, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, text] : files) WritePage(name, text);
    listener_.errors.clear();
    auto page = LoadPage(markup);
    if (!listener_.errors.empty()) return "error: " + listener_.errors.front();
    ScriptValue value;
    page->script().Run("log.join()", &value);
    return value.text;
  }
};

struct ParseCase {
  const char* name;
  const char* markup;
  std::vector<std::pair<std::string, std::string>> files;
  const char* expected;
};

// In the markup, "<\/script>" ends a written script, "<\\/script>" one
// written by a written script.
const ParseCase kCases[] = {
    {"a script sees only what comes before it",
     "<!DOCTYPE html><html><head><script>var log = [document.body === null, document.getElementById('p') === null,"
     " document.getElementsByTagName('p').length];</script></head>"
     "<body><p id=\"p\">a</p><script>log.push(document.getElementsByTagName('p').length,"
     " document.body.lastChild.nodeName)</script><p>b</p></body></html>",
     {},
     "true,true,0,1,SCRIPT"},
    {"the last script so far is the running one",
     "<script id=\"a\">var s = document.getElementsByTagName('script'), log = [s.length, s[s.length - 1].id];</script>"
     "<div><script id=\"b\">log.push(s.length, s[s.length - 1].id)</script></div><script id=\"c\"></script>",
     {},
     "1,a,2,b"},
    {"a written inline script runs inside the write, before the markup after its writer",
     "<script>var log = [];"
     "document.write('<script>log.push(\"written\", document.getElementById(\"after\") === null)<\\/script>');"
     "log.push('writer');</script><p id=\"after\"></p><script>log.push('next')</script>",
     {},
     "written,true,writer,next"},
    {"nested writes of inline scripts",
     "<script>var log = [];"
     "document.write('<script>log.push(1); document.write(\"<script>log.push(2)<\\\\/script>\"); log.push(3)<\\/script>');"
     "log.push(4)</script><script>log.push(5)</script>",
     {},
     "1,2,3,4,5"},
    {"a written external script runs when its writer has ended, before the markup after it",
     "<script>var log = []; document.write('<script id=\"w\" src=\"ext.js\"><\\/script>'); log.push('writer');</script>"
     "<p id=\"after\"></p><script>log.push('next')</script>",
     {{"ext.js", "var s = document.getElementsByTagName('script');\n"
                 "log.push('ext', s[s.length - 1].id, document.getElementById('after') === null);"}},
     "writer,ext,w,true,next"},
    {"nested writes of external scripts, and inline ones written after them",
     "<script>var log = []; document.write('<script src=\"one.js\"><\\/script><script>log.push(\"inline\")<\\/script>');"
     "log.push('writer');</script><script>log.push('next')</script>",
     {{"one.js", "log.push('one'); document.write('<script src=\"two.js\"><\\/script>'); log.push('one end');"},
      {"two.js", "log.push('two');"}},
     "writer,one,one end,two,inline,next"},
    {"DOMContentLoaded after written and deferred scripts",
     "<script>var log = [document.readyState];"
     "document.addEventListener('DOMContentLoaded', function () { log.push('ready ' + document.readyState); });"
     "document.write('<script src=\"ext.js\"><\\/script>');</script>"
     "<script defer src=\"late.js\"></script><script>log.push('last')</script>",
     {{"ext.js", "log.push('ext');"}, {"late.js", "log.push('deferred', document.getElementById('end') !== null);"}},
     "loading,ext,last,deferred,true,ready interactive"},
};

TEST_F(ParsingScripts, RunAsTheParserReachesThem) {
  for (const ParseCase& c : kCases) {
    EXPECT_EQ(Log(c.markup + std::string("<p id=\"end\"></p>"), c.files), c.expected) << c.name;
  }
}

// Held back and put back piece by piece, the document ends as it was parsed.
TEST_F(ParsingScripts, TheDocumentIsWholeAfterTheLoad) {
  const std::string body =
      "<div id=\"a\"><p>1<script>var n = 1;</script>2</p><ul><li>x</li><li><script>n++</script></li></ul>"
      "<table><tbody><tr><td><script>n++</script></td><td>y</td></tr></tbody></table></div><p>3</p>";
  auto page = LoadPage("<!DOCTYPE html><html><head></head><body>" + body + "</body></html>");
  ScriptValue value;
  page->script().Run("document.body.innerHTML + '|' + n", &value);
  EXPECT_EQ(value.text, body + "|3");
}

// A written script is fetched as one in the markup is: a served page
// reaches no local file, a local page both.
TEST_F(RemotePage, WrittenScriptsFollowThePagesReach) {
  const std::string secret = WritePage("secret.js", "log.push('secret');");
  Serve("remote.js", "log.push('remote');");
  const std::string markup = "<script>var log = []; document.write('<script src=\"file://" + secret +
                             "\"><\\/script><script src=\"" + server_->Url("remote.js") +
                             "\"><\\/script>');</script><script>log.push('next')</script>";
  ScriptValue log;
  engine_->Navigate(Serve("page.html", markup), false);
  engine_->current()->script().Run("log.join()", &log);
  EXPECT_EQ(log.text, "remote,next");
  LoadPage(markup)->script().Run("log.join()", &log);
  EXPECT_EQ(log.text, "secret,remote,next");
}

// A page whose scripts write themselves again for ever ends its load.
TEST_F(ParsingScripts, WritesWithoutEndEnd) {
  WritePage("again.js", "++n; document.write('<script src=\"again.js\"><\\/script>');");
  auto page = LoadPage("<script>var n = 0; document.write('<script src=\"again.js\"><\\/script>');</script><p>x</p>");
  ASSERT_EQ(engine_->current(), page);
  ScriptValue n;
  page->script().Run("n", &n);
  EXPECT_GT(n.number, 100);
  EXPECT_EQ(listener_.completed.size(), 1u);
}

// Past its budget a run gets an error it may catch, and a little time for
// its catch blocks; an uncaught one reaches window.onerror. (No browser
// has this budget: the expected values are this engine's own.)
TEST_F(ParsingScripts, TheBudgetsErrorReachesThePage) {
  SetManualClock(0, 1);
  SetScriptBudget(std::chrono::milliseconds(100));
  auto page = LoadPage(
      "<script>var caught = '', seen = '';"
      "try { for (;;) {} } catch (e) { caught = e.name + ': ' + e.message; }</script>"
      "<script>var notRun = 1;</script>");
  ScriptValue value;
  page->script().Run("caught + '|' + typeof notRun", &value);
  EXPECT_EQ(value.text, "RangeError: execution timeout|undefined");
  EXPECT_TRUE(listener_.errors.empty());

  page->script().Run("window.onerror = function (m) { seen = m; return true; };"
                     "setTimeout(function () { for (;;) {} }, 0);",
                     nullptr);
  AdvanceClock(1000);
  engine_->RunTimers();
  page->script().Run("seen", &value);
  EXPECT_EQ(value.text, "RangeError: execution timeout");
  EXPECT_TRUE(listener_.errors.empty());
}

}  // namespace
