// The browser engine behind the browser control: navigation with history,
// pages (a Dom, its scripts and its layout), clicks, scrolling and drawing.
// Everything runs on the caller's thread but fetching, which runs on threads
// of its own; events go to one listener in the order a page produces them.
//
// A navigation fires BeforeNavigate inside the call that asks for it (host
// navigation, clicked or scripted links, form GET submits, location changes).
// It then completes inside the call (Synchronous) or when the listener's
// scheduled completion runs (AtNextPump); one that a script asks for waits
// until the outermost script has returned. One that a page asks for while it
// loads is scheduled anew, so that each scheduled completion loads one page.
// A load waits for its page, then for each external script in turn and for
// the pictures and style sheets it names; at the next pump, each
// scheduled completion steps it as far as what has arrived lets it, and
// never waits. Each fetch is bounded in size and time (ResourceLoader.h): a
// page past either ends in a navigation error, a resource is left out.
// Navigations pages ask for are throttled per engine: past
// kMaxPageNavigations within kPageNavigationWindowMs they are dropped.
// A move to another place of the current page (a URL that differs from its
// own in the fragment only: a link to "#x", location.hash, back and forward
// between such entries) loads nothing: BeforeNavigate, the page's new URL
// and its history entry, its view scrolled to the place, and hashchange at
// the next pump.
// Past the page's rate its moves replace the current history entry.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"
#include "platform/browser/DefaultActions.h"
#include "platform/browser/PageLoad.h"
#include "platform/browser/PageView.h"
#include "platform/browser/document/Dom.h"
#include "platform/browser/layout/Layout.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/script/Script.h"

namespace platform::browser {

class PixelBudget;

class BrowserEngine;

// How long one step of a load may wait for its fetches: until `until`
// (real time), or, with `finish`, until each fetch's time is up, since no
// later step will come.
struct LoadPatience {
  WaitClock::time_point until;
  bool finish;
};

// Receives the engine's events; texts are UTF-8.
class EngineListener {
 public:
  virtual void BeforeNavigate(const std::string& url, bool* cancel) = 0;
  virtual void DownloadBegin() = 0;
  virtual void ProgressChange(int32_t progress, int32_t maximum) = 0;
  virtual void StatusTextChange(const std::string& text) = 0;
  virtual void TitleChange(const std::string& title) = 0;
  virtual void NavigateError(const std::string& url, int32_t status) = 0;
  virtual void DocumentComplete(const std::string& url) = 0;
  // A page dialog; answers the button (1 OK, 2 cancel).
  virtual int ShowMessage(const std::string& text, uint32_t type) = 0;
  virtual void ScriptError(const ScriptError& error) = 0;
  // Arrange for CompletePending to run at the next pump; false when that is
  // impossible (the engine then completes at once).
  virtual bool ScheduleCompletion() = 0;

 protected:
  ~EngineListener() = default;
};

inline constexpr uint32_t kMessageOk = 0x30;        // MB_OK | MB_ICONWARNING
inline constexpr uint32_t kMessageOkCancel = 0x21;  // MB_OKCANCEL | MB_ICONQUESTION
inline constexpr size_t kMaxPageNavigations = 200;
// Frames (iframe, frame) nest this deep below the page at most, and a page
// has this many in all its frames at most at a time (one whose element left
// gives its place back); those past either stay empty, as does one whose
// document is the page itself or a frame it is in.
inline constexpr int kMaxFrameDepth = 8;
inline constexpr size_t kMaxPageFrames = 64;
// The documents of all of a page's frames (theirs too) together: a frame
// whose document would pass what is left stays empty. Parsing them takes
// about a second for each few megabytes, and they are parsed within a pump.
inline constexpr size_t kMaxPageFrameBytes = size_t{2} << 20;
inline constexpr uint32_t kPageNavigationWindowMs = 10000;

// Parses a page's decoded text. While its encoding is `tentative`, the first
// <meta> that declares another encoding has `bytes` decoded again in that
// one, which *encoding becomes.
std::unique_ptr<Dom> ParsePage(const std::string& html, std::string_view bytes, std::string* encoding,
                               bool tentative);

// One loaded document. Pages outlive their turn as the current page for as
// long as someone holds them.
//
// A frame's document is a page too, with its own scripts and budget, held
// by the page of its element (its parent). Its fetch and load run within
// its parent's load, which waits for them up to its own deadline; its view
// is the box its element was laid out in (or its frameset cell).
class Page final : public ScriptSite {
 public:
  // `encoding` decodes its scripts that do not name their own; `parent`:
  // the page of the frame it is the document of.
  Page(BrowserEngine& engine, std::string url, std::unique_ptr<Dom> dom, std::string encoding,
       Page* parent = nullptr);
  ~Page();

  const std::string& url() const { return url_; }
  Dom& dom() { return *dom_; }
  ScriptHost& script() { return *script_; }
  bool current() const;

  // Starts the load: the fetches of the page's external scripts, pictures
  // and linked style sheets.
  void BeginLoad();
  // The documents of the page's frames, in document order (null: empty).
  std::vector<Page*> frames() const;
  Page* parent() const { return parent_; }
  // The frame element whose document this page is; null for the top page.
  Node* frameElement() const { return frameElement_; }
  // Takes its frames' loads (and navigations) as far as what has arrived
  // lets them (from the host's pump), and adds the documents of its frames
  // and theirs to *pages, in document order.
  void PumpFrames(std::vector<std::shared_ptr<Page>>* pages);
  // Leaves out what the frames have not loaded (also their navigations).
  void StopFrames();
  // Runs the page's scripts in document order as far as their fetches have
  // arrived, then, once the pictures and sheets are in too or their time is
  // up, the body's onload. True when that is done.
  bool StepLoad(const LoadPatience& patience);
  // Leaves out what has not arrived; the next step completes the load.
  void CancelLoad();
  // Takes `url` (this page's own but for its fragment) as its URL without a
  // load and scrolls to the place it names; when the fragment changed,
  // hashchange waits for the next pump.
  void MoveTo(const std::string& url);
  // Fires the hashchange that waits, if any: one for the moves since the
  // last pump, however many a script made.
  void FireHashChange();
  // The page is being left: beforeunload and unload at its window, then at
  // its frames'.
  void Unload();
  PageResources& resources() { return resources_; }

  // Layout at the engine's view size, rebuilt when the page's markup, the
  // view's size or the resources it was built with changed.
  Layout& layout() { return view_.layout(); }
  // Layouts built so far (a test seam: which changes cost a build).
  size_t layoutBuilds() const { return view_.layoutBuilds(); }
  size_t layoutRestyles() const { return view_.layoutRestyles(); }
  int ScrollWidth() { return view_.ScrollWidth(); }
  int ScrollHeight() { return view_.ScrollHeight(); }
  void ScrollTo(int32_t x, int32_t y) override { view_.ScrollTo(x, y); }
  int32_t scrollX() const { return view_.scrollX(); }
  int32_t scrollY() const { return view_.scrollY(); }
  // Draws the view (the scrolled viewport) scaled into `bounds` of `dc`.
  bool Draw(HDC dc, const RECT& bounds) { return view_.Draw(dc, bounds); }
  // The element at a view point, null for none; in a frame's box, the
  // element of its document there, with *page set to the page it is of.
  Node* ElementAtView(int32_t x, int32_t y, Page** page = nullptr);

  // The error an uncaught script error reports while it is being reported.
  const ScriptError* currentError() const { return currentError_; }

  // ScriptSite
  void ScriptNavigate(const std::string& url) override;
  void Alert(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  void ReportError(const platform::browser::ScriptError& error) override;
  void ClickElement(Node* node) override;
  void SubmitForm(Node* form) override;
  std::string CurrentUrl() override { return url_; }
  void EnterScript() override;
  void LeaveScript() override;
  LaidOutBox BoxOf(Node* node) override;
  std::string LaidOutStyle(Node* node, const std::string& property) override;
  bool LinkedStyleSheet(Node* node, std::string* text) override;
  void View(int32_t* width, int32_t* height, int32_t* scrollX, int32_t* scrollY) override;
  void SetFragment(const std::string& fragment) override;
  void TitleChanged() override;
  ScriptHost* FrameScript(Node* element) override;
  std::vector<Node*> FrameElements() override;
  ScriptHost* ParentScript() override { return parent_ ? parent_->script_.get() : nullptr; }
  ScriptHost* TopScript() override { return parent_ ? top().script_.get() : nullptr; }
  Node* OwnerElement() override { return frameElement_; }
  bool Detached() override;
  std::string Origin() override;
  void DocumentClosed() override;

 private:
  // The page's parts; Page coordinates them and they read its state.
  friend class PageLoad;
  friend class PageView;
  friend class DefaultActions;

  // The URL whose rules the page's fetches and navigations follow: its own,
  // or for a blank document its parent's.
  const std::string& ReachingUrl() const;
  // A navigation the page asks for; refused where it may not go.
  void Navigate(const std::string& url);
  // Navigates the frame `target` names (a link's or form's), as seen from
  // this page: itself, its parent, its top page or a frame of that name.
  void NavigateTarget(const std::string& url, const std::string& target);
  Page& top();
  // `url` read against the page's base: its first <base href>, else its own URL.
  std::string Resolve(const std::string& url);

  BrowserEngine& engine_;
  std::string url_;
  std::string encoding_;
  std::unique_ptr<Dom> dom_;
  std::unique_ptr<ScriptHost> script_;
  PageView view_;  // after dom_: charges its memory
  const platform::browser::ScriptError* currentError_ = nullptr;
  std::string base_;
  unsigned baseVersion_ = ~0u;
  // The pixels its pictures and its frames' may hold together (the top page's).
  std::shared_ptr<PixelBudget> pictureBudget_;
  PageResources resources_;
  bool hashChanged_ = false;  // hashchange waits for the next pump
  Page* parent_ = nullptr;
  Node* frameElement_ = nullptr;
  int depth_ = 0;  // frames above it
  DefaultActions actions_{*this};
  // After script_ (its budget goes first) and last (its frames' documents,
  // which draw on this page's memory, go first).
  PageLoad load_{*this};
};

class BrowserEngine {
 public:
  explicit BrowserEngine(EngineListener* listener);
  ~BrowserEngine();

  // A host navigation; `noHistory` replaces the current history entry.
  void Navigate(const std::string& target, bool noHistory);
  bool GoBack();
  bool GoForward();
  void GoHome();
  void Stop();  // drops a navigation that has not completed
  void Refresh();
  // Runs the navigation waiting for the next pump.
  void CompletePending();
  // Runs the current page's timers that are due (from the host's pump).
  void RunTimers();
  // A navigation waits, or a load has not completed.
  bool pending() const { return pending_.active || load_ != nullptr; }

  std::shared_ptr<Page> current() const { return current_; }
  std::string LocationUrl() const { return current_ ? current_->url() : std::string(); }

  void SetViewSize(int32_t width, int32_t height);
  int32_t viewWidth() const { return viewWidth_; }
  int32_t viewHeight() const { return viewHeight_; }
  // The view's width less its vertical scroll bar, which stands at its right
  // whether the page scrolls or not: the width pages are laid out at.
  int32_t clientWidth() const;
  // A host without scroll bars gives pages the view's whole width.
  void SetScrollBars(bool shown) { scrollBars_ = shown; }
  // A click at a view point: handlers, then the element's default action.
  void Click(int32_t x, int32_t y);
  int32_t zoom() const { return zoom_; }
  void SetZoom(int32_t percent) { zoom_ = percent; }

  EngineListener* listener() const { return listener_; }
  // The control detaches itself when it closes; pages left then raise nothing.
  void SetListener(EngineListener* listener) { listener_ = listener; }
  // A navigation the page asks for (links, forms, location).
  void RequestNavigation(const std::string& url);
  // A move the current page asks for to another place of itself.
  void RequestMoveWithinPage(const std::string& url);
  void EnterScript() { ++scriptDepth_; }
  void LeaveScript();
  // False, and counting nothing, once the page's navigations pass their rate.
  bool TakePageNavigation();

 private:
  enum class Move { New, Replace, Back, Forward, Reload };
  struct Pending {
    bool active = false;
    std::string url;
    Move move = Move::New;
    int32_t historyIndex = -1;
  };

  // A load from its page's fetch to its document's completion.
  struct Loading {
    Pending p;
    std::shared_ptr<FetchJob> fetch;
    DWORD deadline = 0;
    std::shared_ptr<Page> page;  // once the page arrived; holds one script level until complete
    ~Loading();
  };

  // `byHost`: the host asked for it, and the load in progress stops.
  void Begin(const std::string& url, Move move, int32_t historyIndex, bool fireBefore, bool byHost = false);
  // Stops the load in progress: a page not yet here is dropped, one here
  // completes with what it has.
  void CancelLoad();
  void Schedule();
  void StartLoad(const Pending& p);
  // Takes the load as far as it goes; true when its document completed.
  bool StepLoad(const LoadPatience& patience);
  void Arrive(const FetchResult& r);
  // The history after `move` to `url`, which the current page shows.
  void Record(const std::string& url, Move move, int32_t historyIndex);
  void MoveWithinPage(const std::string& url, Move move, int32_t historyIndex);
  // Whether history_[index] was shown by the current page: a move there loads nothing.
  bool ShownByCurrent(int32_t index) const;

  EngineListener* listener_;
  std::shared_ptr<Page> current_;
  struct HistoryEntry {
    std::string url;
    std::weak_ptr<Page> page;  // the page that showed it
  };
  std::vector<HistoryEntry> history_;
  int32_t historyIndex_ = -1;
  Pending pending_;
  std::unique_ptr<Loading> load_;
  bool scheduled_ = false;
  bool loading_ = false;
  std::deque<uint32_t> pageNavigations_;  // when the recent ones were asked for
  int scriptDepth_ = 0;
  size_t pumpTurn_ = 0;  // where among the current page and its frames the next pump starts
  int32_t viewWidth_ = 0;
  int32_t viewHeight_ = 0;
  int32_t zoom_ = 100;
  bool scrollBars_ = true;
};

}  // namespace platform::browser
