#pragma once
// Internal to the browser engine: a page's load and the loads of its
// frames (iframe, frame), a part of Page.
//
// A load runs the page's scripts as the parser reaches them, each once its
// fetch arrived: a script sees the document up to itself, and what it
// writes is parsed (and its scripts run) before the markup after it.
// Scripts with defer or async run once the document is whole, in document
// order. Then it fires DOMContentLoaded, waits for its pictures and sheets,
// the scripts its scripts added and its frames' loads, up to its deadline,
// and ends with the load event. Each frame goes through the states of
// FrameState; its document is a Page of its own, stepped from here.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Types.h"
#include "platform/browser/document/DocumentFeed.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/script/Script.h"

namespace platform::browser {

// What a style sheet names that comes with it: its imports, then the
// pictures of its ::before and ::after boxes (the page's resources fetch
// them with the sheet).
std::vector<PageResources::Named> SheetNames(const std::string& css);

class Page;
struct LoadPatience;

class PageLoad {
 public:
  explicit PageLoad(Page& page);
  ~PageLoad();
  PageLoad(const PageLoad&) = delete;
  PageLoad& operator=(const PageLoad&) = delete;

  // What a frame is doing. A navigation (LoadFrame) puts it back to kWaiting.
  //   kWaiting  -> kLoading   its fetch started (or a blank document is made)
  //   kWaiting  -> kDone      refused, past its time, or stopped before it started
  //   kLoading  -> kStopping  stopped: what has arrived is taken, nothing more awaited
  //   kLoading, kStopping -> kDone   its document loaded, or it stays empty
  //   any       -> kLeft      its element left the document (done, empty)
  enum class FrameState { kWaiting, kLoading, kStopping, kDone, kLeft };

  // A frame of the page: its element, where it stands in the page, and its
  // document once it arrived. One left empty is done without a document.
  // An iframe a script reaches before its document arrived shows a blank
  // one meanwhile (its placeholder), which the arrived one replaces.
  struct Frame {
    explicit Frame(Node* element) : element(element) {}
    Node* element;
    std::string url;  // to fetch; empty: a blank document
    std::string src;  // the element's src when it was last read
    int32_t x = 0, y = 0, width = 0, height = 0;
    DWORD deadline = 0;
    std::shared_ptr<FetchJob> fetch;
    std::shared_ptr<Page> page;
    std::string next;  // a navigation its document asked for, done at the next step
    uint64_t window = 0;  // the window its documents' scripts share (ScriptHost::window)
    bool placeholder = false;
    bool counted = false;  // holds one of the tree's kMaxPageFrames, from its first load until its element leaves
    FrameState state = FrameState::kWaiting;
    bool finished() const { return state == FrameState::kDone || state == FrameState::kLeft; }
  };

  // Starts the load: the fetches of the page's external scripts, pictures
  // and linked style sheets, and its frames'.
  void Begin();
  // Runs the scripts as far as their fetches have arrived, then, once the
  // rest is in or its time is up, the load event. True when that is done.
  bool Step(const LoadPatience& patience);
  // Leaves out what has not arrived; the next step completes the load.
  void Cancel();
  bool loaded() const { return loaded_; }
  // Parsed, its parser's scripts run: its timers run from here on.
  bool contentLoaded() const { return contentLoaded_; }
  DWORD deadline() const { return deadline_; }

  // The documents of the frames, in document order (null: empty).
  std::vector<Page*> FramePages() const;
  std::vector<Frame>& frames() { return frames_; }
  // Steps the frames' loads and navigations from the host's pump once the
  // page has loaded, and adds the parsed documents of its frames, and of
  // theirs, to *pages.
  void PumpFrames(std::vector<std::shared_ptr<Page>>* pages);
  void StopFrames();
  // Sets the frames' boxes (and their documents' view sizes) from the layout.
  void PlaceFrames();
  // Places them if a frame's document was made since they were last placed:
  // its view's size is asked for when it is laid out, not at its making.
  void PlaceNewFrames();
  // A navigation of the frame of `element`, done at the frames' next step.
  void NavigateFrame(const Node* element, const std::string& url);
  // The frame named `name` among this page's frames and theirs, and in
  // *holder the page it is a frame of; null for none.
  Frame* FrameNamed(const std::string& name, Page** holder);
  // Whether `page` is the document of one of the frames (or one being unloaded).
  bool Holds(const Page* page) const;
  // The document of the frame of `element` as its scripts are reached: a
  // blank one made at once when none arrived yet (null for none).
  Page* FramePageNow(Node* element);
  // Its frame's document was written and closed by a script: the frame is
  // loaded, with its element's load event.
  void FrameDocumentClosed(Page* page);

 private:
  // The frame elements of the page's document.
  void FindFrames();
  // Takes in the iframes that scripts added and the frames whose src they
  // set since the frames were last looked for, in document order.
  void FindChangedFrames();
  // Starts or restarts a frame's fetch of `url`, or leaves it empty.
  void LoadFrame(Frame& frame, const std::string& url);
  // Ends the frame's document, if any: it is unloaded at the next
  // FireUnloads, once the frames' list is steady.
  void LeaveFrameDocument(Frame& frame);
  // Takes or gives back the frame's place among the tree's kMaxPageFrames.
  void CountFrame(Frame& frame);
  void UncountFrame(Frame& frame);
  void FireUnloads();
  bool FrameMayLoad(const std::string& url) const;
  // Parses the frame's document from what arrived (null: nothing did) into
  // frame.page, in place of its placeholder; leaves it empty when that
  // failed or is past a bound. Then begins its load.
  void MakeFrameDocument(Frame& frame, const FetchResult* arrived);
  // Steps the frames' fetches and loads; true when none is still to come.
  bool StepFrames(const LoadPatience& patience);
  // Waits for `fetch` as `patience` allows; false when the step must end to
  // wait for it at a later one.
  bool Await(FetchJob& fetch, const LoadPatience& patience);
  // Waits, as `patience` allows, for the page's style sheets, which a
  // script reading styles or boxes lays out by; false when the step must
  // end to wait for them at a later one.
  bool AwaitSheets(const LoadPatience& patience);
  // A script the parser runs when it reaches it: one of a type scripts run
  // that did not run yet (as its writer wrote it).
  bool ParserRuns(const Node* node) const;
  // Runs the scripts the parser reaches, then the deferred ones; false when
  // the step must end to wait for a fetch.
  bool RunParsedScripts(const LoadPatience& patience);
  // Runs one script element once its text is here; false when the step
  // must end to wait for it. One whose fetch failed is left out.
  bool RunScript(Node* script, const LoadPatience& patience);
  // Holds back what the script that just ran wrote, when a script is in it,
  // so that the parser reaches it before the markup after the script.
  void HoldWritten(const std::vector<Node*>& written);

  Page& page_;
  // The document handed to its scripts as the parser reaches them (null
  // before Begin), the script it reached that has not run yet, and those
  // put off until the document is whole.
  std::unique_ptr<DocumentFeed> feed_;
  Node* parsing_ = nullptr;
  std::vector<Node*> deferred_;
  size_t nextDeferred_ = 0;
  // The fetches of the external scripts: the document's http ones start at
  // once, the others on their turn.
  std::unordered_map<const Node*, std::shared_ptr<FetchJob>> scriptFetches_;
  size_t writesHeld_ = 0;  // at most kMaxHeldWrites: a page that writes itself for ever ends
  DWORD deadline_ = 0;
  bool cancelled_ = false;
  bool contentLoaded_ = false;  // DOMContentLoaded dispatched
  bool loaded_ = false;         // its load event was dispatched
  std::unique_ptr<ScriptHost::OneBudget> budget_;  // the load's scripts'
  // The top page's, shared with its frames: frames of the whole tree that
  // were given a document and whose elements are still in their documents.
  std::shared_ptr<size_t> frameCount_;
  // The top page's, shared with its frames: bytes of the frames' documents
  // held, at most kMaxPageFrameBytes. A frame's own is counted there while it lives.
  std::shared_ptr<size_t> frameBytes_;
  size_t documentBytes_ = 0;
  std::vector<Frame> frames_;
  std::vector<std::shared_ptr<Page>> leaving_;  // documents of frames to unload
  int stepping_ = 0;  // frames_ is being walked: it may not be rebuilt
  bool unplaced_ = false;  // a frame's document was made since PlaceFrames
  unsigned framesVersion_ = ~0u;  // the Dom's version when its frames were last looked for
};

}  // namespace platform::browser
