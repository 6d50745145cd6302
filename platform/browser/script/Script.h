#pragma once
// Internal to the browser engine: a page's scripts on duktape. The script
// sees the page's Dom through node objects (one per node) with the DOM that
// pages of the emulated browser versions use (ScriptDom.cpp), `document`, `window`,
// `location`, timers and the page dialogs; everything that leaves the page
// (navigation, dialogs, errors, clicks, layout queries) goes to the ScriptSite.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/browser/document/Dom.h"
#include "platform/browser/script/LaidOutBox.h"

struct duk_hthread;

namespace platform::browser {

struct ScriptValue {
  enum class Kind { Undefined, Null, Bool, Number, String, Date, Object };
  Kind kind = Kind::Undefined;
  double number = 0;  // Number; Date: milliseconds since 1970 (UTC)
  bool boolean = false;
  std::string text;

  static ScriptValue Of(double n) { return ScriptValue{Kind::Number, n, false, {}}; }
  static ScriptValue Of(std::string s) { return ScriptValue{Kind::String, 0, false, std::move(s)}; }
};

struct ScriptError {
  std::string message;
  int32_t line = 0;
  int32_t character = 0;
};

// Navigations a page asks for to a longer URL are dropped, as browsers do:
// each would copy and convert the URL many times, and keep it in the history.
inline constexpr size_t kMaxPageUrlLength = size_t{2} << 20;

class ScriptHost;

// What a script reaches outside its page.
class ScriptSite {
 public:
  virtual void ScriptNavigate(const std::string& url) = 0;  // location changes
  virtual void Alert(const std::string& text) = 0;
  virtual bool Confirm(const std::string& text) = 0;
  virtual void ReportError(const ScriptError& error) = 0;
  virtual void ClickElement(Node* node) = 0;  // element.click(): handlers and default action
  virtual void SubmitForm(Node* form) = 0;
  virtual void ScrollTo(int32_t x, int32_t y) = 0;
  virtual std::string CurrentUrl() = 0;
  virtual void EnterScript() = 0;  // a script starts; nested calls count
  virtual void LeaveScript() = 0;
  // The page's layout as scripts query it: an element's box (shown false
  // when it has none), a style property as laid out, the view's size and
  // where it is scrolled to.
  virtual LaidOutBox BoxOf(Node*) { return {}; }
  virtual std::string LaidOutStyle(Node*, const std::string&) { return {}; }
  // The text of the style sheet a link element brought; false while it
  // loads, when it failed, and for any other node.
  virtual bool LinkedStyleSheet(Node*, std::string*) { return false; }
  virtual void View(int32_t* width, int32_t* height, int32_t* scrollX, int32_t* scrollY) {
    *width = *height = *scrollX = *scrollY = 0;
  }
  // The page's URL gets another fragment (no load); the title changed.
  virtual void SetFragment(const std::string&) {}
  virtual void TitleChanged() {}
  // The page among its frames: the scripts of a frame element's document
  // (null when it has none), the page's frame elements in order, the
  // scripts of its parent and top page (null at the top), the element it is
  // the document of, whether it left its frame (element removed), and its
  // origin.
  virtual ScriptHost* FrameScript(Node*) { return nullptr; }
  virtual std::vector<Node*> FrameElements() { return {}; }
  virtual ScriptHost* ParentScript() { return nullptr; }
  virtual ScriptHost* TopScript() { return nullptr; }
  virtual Node* OwnerElement() { return nullptr; }
  virtual bool Detached() { return false; }
  virtual std::string Origin() { return {}; }
  // A script wrote the document anew (open, write, close) and closed it.
  virtual void DocumentClosed() {}

 protected:
  ~ScriptSite() = default;
};

// Every script run (a host's call, a timer) stops with a script error once it
// has run this long on the platform clock, page dialogs included; nested runs
// share the budget of the outermost, and the runs inside a
// ScriptHost::OneBudget (a page load's scripts, an event's handlers) share
// one. Built-ins and our native functions count the work they do, so that
// the clock is read soon after much of it.
//
// The run is first told with a RangeError "execution timeout" that its code
// may catch, and has a kBudgetGraceShare-th of the budget more for its catch
// and finally blocks (an uncaught one goes to window.onerror as any error
// does); past that, the error comes again at every check until the run has
// returned, whatever it catches.
inline constexpr std::chrono::milliseconds kDefaultScriptBudget{5000};
inline constexpr uint32_t kBudgetGraceShare = 10;
// Test seam: the budget of the runs that start from now on.
void SetScriptBudget(std::chrono::milliseconds budget);
std::chrono::milliseconds ScriptBudget();
// The most a page's script heap holds, and the page's memory cap holds it
// with the document; an allocation past either fails as a script error.
inline constexpr size_t kScriptHeapLimitBytes = size_t{256} << 20;

// A page's timers: at most kMaxPageTimers set at once (setTimeout answers 0
// past them), callbacks at most kMaxTimerRuns in any kTimerWindowMs (the
// rest wait, due), intervals no shorter than kMinTimerIntervalMs. A pump
// runs the timers due when it starts, at most kMaxTimersPerPump of them and
// for at most one budget's time.
inline constexpr size_t kMaxPageTimers = 1000;
inline constexpr size_t kMaxTimerRuns = 1000;
inline constexpr uint32_t kTimerWindowMs = 10000;
inline constexpr uint32_t kMinTimerIntervalMs = 4;
inline constexpr size_t kMaxTimersPerPump = 1000;
// The pump's timers share one budget. After each run of the page's scripts
// that took t ms (its load's, an event's, a timer pump's) its timers wait
// kTimersShareOfHost * t ms more, so that a page whose scripts keep busy
// takes a sixth of the host's time, and with the layout and drawing their
// changes cause, not past a fifth. A page and its frames take one share.
inline constexpr uint32_t kTimersShareOfHost = 5;

struct ScriptHeap;
class ScriptRequests;

class ScriptHost {
 public:
  ScriptHost(Dom& dom, ScriptSite& site);
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Runs program text; false after an uncaught error (reported to the site first).
  bool Run(const std::string& code, ScriptValue* result);
  bool HasFunction(const std::string& name);
  // Calls a global function with the arguments in order.
  bool Call(const std::string& name, const std::vector<ScriptValue>& arguments, ScriptValue* result);
  // Runs an inline handler with `this` = node; *cancel when it returned false.
  bool RunHandler(Node* node, const std::string& code, bool* cancel);
  // Fires an event of `type` at `node` (listeners, on-properties and inline
  // handlers, bubbling); *cancel when one of them prevented its default.
  bool DispatchEvent(Node* node, const std::string& type, bool bubbles, bool* cancel);
  // An error no script caught: the page's window.onerror(message, url, line)
  // sees it first, and true from it keeps it from the site.
  void ReportUncaught(const ScriptError& error);
  // While a page's script element runs, what document.write writes goes
  // after it, and inline scripts in what it writes run at once, as they are
  // written, unless an external one was written before them.
  void SetParsingScript(Node* script);
  // Its run ended: later writes replace the body's content. The nodes its
  // writes made, in order, when they still stand right after it; else none.
  std::vector<Node*> EndParsingScript();
  // Whether a script element ran as the parsing script or as it was written.
  bool Started(const Node* script) const;
  // Runs the page's timers that are due, within one budget; none while
  // they wait for their share of the host's time.
  void RunTimers();
  bool TimersWait() const;
  // The host's pump: delivers what the requests received, then runs the
  // timers that are due, each only while the page's share of the host's
  // time lets it (what waits stays for a later pump).
  void Pump();
  // From now on this host's runs are charged to `top`'s share of the host's
  // time, and its timers wait with `top`'s (a frame's, with its top page's).
  void ShareTimeWith(ScriptHost& top);
  // Fires DOMContentLoaded, then runs those of the timers its handlers set
  // that are due by then (one pump's worth), so that work a page defers to
  // a zero-delay timer on it (a library's ready handlers) runs before load.
  void ContentLoaded();
  // Delivers what the requests of the page's scripts (XMLHttpRequest, script
  // elements) received, or their failures, in the order they were sent.
  void PollRequests();
  // Whether the external script elements scripts added are still to run;
  // waits until one of the requests is done or `until` (false when none is).
  bool ScriptsPending() const;
  bool AwaitRequests(std::chrono::steady_clock::time_point until);
  // Runs `work` (which leaves one value on the stack) as a script run of the
  // page: protected, within the budget, an uncaught error reported to the
  // site, the value to *result. For callbacks of the page's (timers, events).
  bool RunWithinBudget(const std::function<void(duk_hthread*)>& work, ScriptValue* result);
  // The same for another page's script that reaches into this one (a
  // frame's, its parent's): the error goes to *error, not to the site.
  bool Reach(const std::function<void(duk_hthread*)>& work, ScriptError* error);

  ScriptSite& site() { return site_; }
  // Tells the hosts alive on this thread apart; a number is never reused.
  uint64_t serial() const { return serial_; }
  // The host with that serial number; null once it is destroyed.
  static ScriptHost* Live(uint64_t serial);
  // The window its global stands for: its own serial, or a frame's that
  // each document the frame shows takes over, so that others' references
  // to the window follow the frame's navigations.
  uint64_t window() const { return window_; }
  void SetWindow(uint64_t window);
  // The host showing that window now; null when none does.
  static ScriptHost* ForWindow(uint64_t window);

  // While one is alive, the runs of the host's scripts share one budget;
  // the time between them does not count. Inside a run it changes nothing.
  // With `spends` (which must outlive it), while that host has one of its
  // own alive, the runs spend that one instead: a frame's load spends its
  // page's load's.
  class OneBudget {
   public:
    explicit OneBudget(ScriptHost& host, ScriptHost* spends = nullptr);
    ~OneBudget();
    OneBudget(const OneBudget&) = delete;
    OneBudget& operator=(const OneBudget&) = delete;

   private:
    ScriptHeap& heap_;
    bool active_;
  };

 private:
  // Runs `work` (which leaves one value on the stack) protected and within
  // the budget; the value goes to *result, an error to the site.
  template <class Work>
  bool Execute(Work&& work, ScriptValue* result);
  // One pump of the due timers from timer `since` on, within one budget.
  void RunTimerPass(double since);

  Dom& dom_;
  ScriptSite& site_;
  std::unique_ptr<ScriptHeap> heap_;
  std::unique_ptr<ScriptRequests> requests_;
  duk_hthread* ctx_;
  uint64_t serial_;
  uint64_t window_;
  bool reportingToPage_ = false;  // window.onerror runs
};

}  // namespace platform::browser
