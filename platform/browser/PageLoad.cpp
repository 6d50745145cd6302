#include "platform/browser/PageLoad.h"

#include <algorithm>

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/PageDocument.h"
#include "platform/browser/Text.h"
#include "platform/browser/layout/Framesets.h"
#include "platform/browser/net/Charset.h"
#include "platform/browser/net/Fetch.h"
#include "platform/browser/style/SheetReferences.h"
#include "platform/browser/style/WebFonts.h"
#include "platform/clock/Clock.h"

namespace platform::browser {

namespace {

// Markup the load's scripts wrote and held back for the parser to reach, at
// most: a page whose scripts write scripts that write again ends.
constexpr size_t kMaxHeldWrites = 4096;

// One that waits until the document is whole.
bool IsDeferred(const Node* script) {
  return script->Attribute("src") && (script->Attribute("defer") || script->Attribute("async"));
}

// Appends the pictures a sheet's ::before and ::after boxes show.
void AddGeneratedPictures(const std::string& css, std::vector<PageResources::Named>& named) {
  for (const auto& [at, length] : ContentPictureSpans(css)) {
    if (length) named.push_back({false, css.substr(at, length)});
  }
}

// Appends the font files a sheet's @font-face rules name: the page's load
// waits for them as for its pictures.
void AddFontFiles(const std::string& css, std::vector<PageResources::Named>& named) {
  for (FontFaceRule& rule : FontFaceRules(css)) {
    if (!rule.source.empty()) named.push_back({false, std::move(rule.source), true});
  }
}

// The pictures, linked style sheets and fonts the page names, in document order.
std::vector<PageResources::Named> NamedResources(const Dom& dom) {
  std::vector<PageResources::Named> named;
  for (const Node* n : dom.Elements()) {
    if (n->tag == "img" && n->Attribute("src") && !n->Attribute("src")->empty()) {
      named.push_back({false, *n->Attribute("src")});
    } else if (const std::string* rel = n->Attribute("rel");
               n->tag == "link" && rel && n->Attribute("href") && RelNamesStyleSheet(*rel)) {
      named.push_back({true, *n->Attribute("href")});
    } else if (n->tag == "style") {
      // What it names, as a linked sheet's: its imports, the pictures its
      // ::before and ::after boxes show, and its fonts.
      for (PageResources::Named& name : SheetNames(TextContent(n))) named.push_back(std::move(name));
    }
  }
  return named;
}

// Whether a MIME type names a document a frame shows (parameters ignored).
bool IsDocumentType(const std::string& type) {
  std::string bare = Lower(type.substr(0, type.find(';')));
  while (!bare.empty() && (bare.back() == ' ' || bare.back() == '\t')) bare.pop_back();
  bare.erase(0, bare.find_first_not_of(" \t"));
  return bare == "text/html" || bare == "application/xhtml+xml" || bare == "image/svg+xml" || bare == "text/xml" ||
         bare == "application/xml";
}

// An object shows a document of its own where it names one by its data; a
// plug-in's content (by its type) is not one.
bool ObjectNamesDocument(const Node* n) {
  if (n->tag != "object") return false;
  const std::string* data = n->Attribute("data");
  const std::string* type = n->Attribute("type");
  return data && !data->empty() && (!type || type->empty() || IsDocumentType(*type));
}

// An element that holds a document of its own where the layout puts it.
bool IsInlineFrame(const Node* n) { return n->tag == "iframe" || ObjectNamesDocument(n); }

// The address of the frame element's document.
std::string FrameSource(const Node* n) {
  const std::string* src = n->Attribute(n->tag == "object" ? "data" : "src");
  return src ? *src : std::string();
}

// What arrived for an object makes a document: one of a document's types,
// or text under no type.
bool ObjectShowsAsDocument(const FetchResult& arrived) {
  if (!arrived.contentType.empty()) return IsDocumentType(arrived.contentType);
  return arrived.bytes.find('\0') >= std::min<size_t>(arrived.bytes.size(), 512);
}

}  // namespace

std::vector<PageResources::Named> SheetNames(const std::string& css) {
  std::vector<PageResources::Named> named;
  for (std::string& ref : StyleSheetImports(css)) named.push_back({true, std::move(ref)});
  AddGeneratedPictures(css, named);
  AddFontFiles(css, named);
  return named;
}

PageLoad::PageLoad(Page& page)
    : page_(page),
      frameCount_(page.parent_ ? page.parent_->load_.frameCount_ : std::make_shared<size_t>(0)),
      frameBytes_(page.parent_ ? page.parent_->load_.frameBytes_ : std::make_shared<size_t>(0)) {}

PageLoad::~PageLoad() {
  // Frames' loads that spend this page's budget spend their own from now on.
  if (!page_.parent_) {
    std::vector<Page*> below;
    for (const Frame& frame : frames_) below.push_back(frame.page.get());
    while (!below.empty()) {
      Page* p = below.back();
      below.pop_back();
      if (!p) continue;
      p->load_.budget_.reset();
      for (const Frame& frame : p->load_.frames_) below.push_back(frame.page.get());
    }
  }
  *frameBytes_ -= documentBytes_;
  for (Frame& frame : frames_) {
    if (frame.fetch) frame.fetch->Cancel();
    UncountFrame(frame);
  }
}

std::vector<Page*> PageLoad::FramePages() const {
  std::vector<Page*> pages;
  for (const Frame& frame : frames_) pages.push_back(frame.page.get());
  return pages;
}

void PageLoad::FindFrames() {
  // A frameset in place of the body divides the view; iframes stand where
  // the layout puts them.
  if (Node* frameset = RootFrameset(*page_.dom_)) {
    for (const FrameCell& cell : FramesetCells(*frameset, 0, 0, 0, 0, kMaxPageFrames)) {
      frames_.emplace_back(const_cast<Node*>(cell.frame));
    }
  }
  for (Node* n : page_.dom_->Elements()) {
    if (IsInlineFrame(n) && frames_.size() < kMaxPageFrames) frames_.emplace_back(n);
  }
  for (Frame& frame : frames_) {
    frame.src = FrameSource(frame.element);
    LoadFrame(frame, frame.src.empty() ? std::string() : page_.Resolve(frame.src));
  }
  framesVersion_ = page_.dom_->version();
}

void PageLoad::FindChangedFrames() {
  if (stepping_ || framesVersion_ == page_.dom_->version()) return;
  framesVersion_ = page_.dom_->version();
  std::vector<Frame> ordered;
  std::vector<bool> taken(frames_.size(), false);
  // Those whose elements left count no more.
  size_t count = static_cast<size_t>(std::count_if(
      frames_.begin(), frames_.end(), [](const Frame& f) { return f.state != FrameState::kLeft; }));
  for (Node* n : page_.dom_->Elements()) {
    if (n->tag != "frame" && !IsInlineFrame(n)) continue;
    size_t i = 0;
    while (i < frames_.size() && frames_[i].element != n) ++i;
    // A frameset's frames are found once; iframes whenever scripts add them.
    if (i == frames_.size() && (n->tag == "frame" || count >= kMaxPageFrames)) continue;
    Frame frame = i < frames_.size() ? std::move(frames_[i]) : Frame(n);
    if (i < frames_.size()) {
      taken[i] = true;
    } else {
      ++count;
    }
    const std::string now = FrameSource(n);
    if (i == frames_.size() || frame.state == FrameState::kLeft || frame.src != now) {
      frame.src = now;
      LoadFrame(frame, now.empty() ? std::string() : page_.Resolve(now));
      // Into a load that stopped it comes stopped: it starts nothing.
      if (cancelled_ && !loaded_) frame.state = FrameState::kDone;
    }
    ordered.push_back(std::move(frame));
  }
  // Those whose elements left keep their places after the others.
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (!taken[i]) ordered.push_back(std::move(frames_[i]));
  }
  frames_ = std::move(ordered);
  FireUnloads();
}

void PageLoad::LoadFrame(Frame& frame, const std::string& url) {
  if (frame.fetch) frame.fetch->Cancel();
  frame.fetch.reset();
  LeaveFrameDocument(frame);
  frame.url = url;
  frame.next.clear();
  frame.state = FrameState::kWaiting;
  // While the page loads, its frames share its time; later, each has its own.
  frame.deadline = loaded_ ? GetTickCount() + kResourceTimeMs : deadline_;
}

void PageLoad::LeaveFrameDocument(Frame& frame) {
  // A placeholder was never the frame's document: nothing unloads.
  if (frame.page && !frame.placeholder) leaving_.push_back(frame.page);
  frame.page.reset();
  frame.placeholder = false;
}

// A frame holds its place in the tree's count for as long as its element
// is in its document, whatever documents it shows meanwhile.
void PageLoad::CountFrame(Frame& frame) {
  if (frame.counted) return;
  frame.counted = true;
  ++*frameCount_;
}

void PageLoad::UncountFrame(Frame& frame) {
  if (!frame.counted) return;
  frame.counted = false;
  --*frameCount_;
}

void PageLoad::FireUnloads() {
  if (stepping_) return;
  // Each stays one of the frames' documents (its proxies reach it) while its
  // handlers run; handlers may leave more.
  while (!leaving_.empty()) {
    const std::shared_ptr<Page> page = leaving_.front();
    page->Unload();
    leaving_.erase(std::find(leaving_.begin(), leaving_.end(), page));
  }
}

Page* PageLoad::FramePageNow(Node* element) {
  FindChangedFrames();
  for (Frame& frame : frames_) {
    if (frame.element != element) continue;
    if (frame.page || element->tag != "iframe" ||
        (frame.state != FrameState::kWaiting && frame.state != FrameState::kLoading) ||
        page_.depth_ >= kMaxFrameDepth || (!frame.counted && *frameCount_ >= kMaxPageFrames)) {
      return frame.page.get();
    }
    FetchResult blank;
    blank.ok = true;
    blank.url = "about:blank";
    MakeFrameDocument(frame, &blank);
    if (!frame.page) return nullptr;
    CountFrame(frame);
    frame.placeholder = true;
    // A blank document has nothing to wait for.
    frame.page->StepLoad({WaitClock::now(), true});
    return frame.page.get();
  }
  return nullptr;
}

void PageLoad::FrameDocumentClosed(Page* page) {
  for (Frame& frame : frames_) {
    // One whose fetch is still to come loads that when it arrives.
    if (frame.page.get() != page || frame.fetch) continue;
    frame.placeholder = false;
    frame.state = FrameState::kDone;
    page_.script_->DispatchEvent(frame.element, "load", false, nullptr);
    return;
  }
}

bool PageLoad::FrameMayLoad(const std::string& url) const {
  if (page_.depth_ >= kMaxFrameDepth) return false;
  if (url.empty() || UrlScheme(url) == "about") return true;
  if (url.size() > kMaxPageUrlLength || !PageMayReach(page_.ReachingUrl(), url)) return false;
  // A document that holds itself would nest without end.
  for (const Page* p = &page_; p; p = p->parent_) {
    if (WithoutFragment(p->url_) == WithoutFragment(url)) return false;
  }
  return true;
}

void PageLoad::NavigateFrame(const Node* element, const std::string& url) {
  for (Frame& frame : frames_) {
    if (frame.element == element && page_.engine_.TakePageNavigation()) frame.next = url;
  }
}

PageLoad::Frame* PageLoad::FrameNamed(const std::string& name, Page** holder) {
  for (Frame& frame : frames_) {
    const std::string* own = frame.element->Attribute("name");
    if (!own || *own != name || !InDocument(frame.element, *page_.dom_)) continue;
    *holder = &page_;
    return &frame;
  }
  for (Frame& frame : frames_) {
    if (!frame.page || !InDocument(frame.element, *page_.dom_)) continue;
    if (Frame* found = frame.page->load_.FrameNamed(name, holder)) return found;
  }
  return nullptr;
}

bool PageLoad::Holds(const Page* page) const {
  for (const Frame& frame : frames_) {
    if (frame.page.get() == page) return true;
  }
  return std::any_of(leaving_.begin(), leaving_.end(), [page](const auto& p) { return p.get() == page; });
}

void PageLoad::PlaceNewFrames() {
  if (unplaced_) PlaceFrames();
}

void PageLoad::PlaceFrames() {
  unplaced_ = false;
  if (frames_.empty()) return;
  std::vector<FrameCell> cells;
  if (Node* frameset = RootFrameset(*page_.dom_)) {
    // A frameset scrolls nothing: it has the view's whole width.
    cells = FramesetCells(*frameset, 0, 0, page_.view_.FramesetWidth(), page_.view_.ViewHeight(), kMaxPageFrames);
  }
  for (Frame& frame : frames_) {
    frame.x = frame.y = frame.width = frame.height = 0;
    if (frame.element->tag == "frame") {
      for (const FrameCell& cell : cells) {
        if (cell.frame != frame.element) continue;
        frame.x = cell.x, frame.y = cell.y, frame.width = cell.width, frame.height = cell.height;
      }
    } else if (LaidOutBox box = page_.BoxOf(frame.element); box.shown) {
      frame.x = box.x + box.clientLeft, frame.y = box.y + box.clientTop;
      frame.width = box.clientWidth, frame.height = box.clientHeight;
    }
    if (frame.page) frame.page->view_.SetFrameSize(frame.width, frame.height);
  }
}

void PageLoad::MakeFrameDocument(Frame& frame, const FetchResult* arrived) {
  LeaveFrameDocument(frame);
  // One whose document failed, is past its time or past what is left of the
  // frames' bytes (others arrived meanwhile) stays empty.
  if (!arrived || !arrived->ok || PastDeadline(frame.deadline) ||
      arrived->bytes.size() > kMaxPageFrameBytes - *frameBytes_ ||
      (frame.element->tag == "object" && !ObjectShowsAsDocument(*arrived))) {
    return;
  }
  bool tentative = false;
  std::string encoding = SniffPageEncoding(arrived->bytes, CharsetOfContentType(arrived->contentType), &tentative);
  std::string html = DecodeText(arrived->bytes, encoding);
  try {
    std::unique_ptr<Dom> dom = ParsePage(html.empty() ? kBlankPage : html, arrived->bytes, &encoding, tentative);
    frame.page = std::make_shared<Page>(page_.engine_, arrived->url, std::move(dom), encoding, &page_);
    frame.page->load_.documentBytes_ = arrived->bytes.size();
    *frameBytes_ += frame.page->load_.documentBytes_;
  } catch (const std::bad_alloc&) {
    frame.page.reset();
    return;
  }
  // The frame's window is the same for each document it shows.
  if (frame.window) {
    frame.page->script_->SetWindow(frame.window);
  } else {
    frame.window = frame.page->script_->window();
  }
  frame.page->frameElement_ = frame.element;
  frame.page->load_.deadline_ = frame.deadline;
  unplaced_ = true;
  frame.page->BeginLoad();
}

bool PageLoad::StepFrames(const LoadPatience& patience) {
  // Scripts the loads run keep frames_ as it is; the documents they leave
  // are unloaded once the walk is over.
  struct Walk {
    PageLoad& load;
    explicit Walk(PageLoad& l) : load(l) { ++load.stepping_; }
    ~Walk() {
      if (--load.stepping_ == 0) load.FireUnloads();
    }
  } walk(*this);
  size_t fetching = 0;
  for (const Frame& frame : frames_) fetching += frame.fetch ? 1 : 0;
  bool all = true;
  bool worked = false;
  for (Frame& frame : frames_) {
    // A pump that made a frame's document or ran its load returns on time;
    // the next takes the rest.
    if (worked && !patience.finish && WaitClock::now() >= patience.until) return false;
    if (!frame.next.empty()) {
      // Past the page's own time, its frames load nothing new; nor does one
      // whose element left.
      if ((!loaded_ && PastDeadline(deadline_)) || frame.state == FrameState::kLeft) {
        frame.next.clear();
      } else {
        LoadFrame(frame, frame.next);
      }
    }
    if (frame.finished()) continue;
    if (frame.state == FrameState::kWaiting) {
      // Past its time a frame starts nothing, so that frames' scripts spend
      // the page's time and not their own each.
      if (PastDeadline(frame.deadline) || !FrameMayLoad(frame.url) ||
          (!frame.counted && *frameCount_ >= kMaxPageFrames)) {
        frame.state = FrameState::kDone;
        LeaveFrameDocument(frame);
        continue;
      }
      const std::string scheme = UrlScheme(frame.url);
      const bool remote = scheme == "http" || scheme == "https";
      // At most as many frames fetch at once as a page's other resources.
      if (remote && fetching >= kMaxFetchesAtOnce) {
        all = false;
        continue;
      }
      frame.state = FrameState::kLoading;
      CountFrame(frame);
      // No more than what is left of the frames' bytes may come.
      const size_t left = kMaxPageFrameBytes - *frameBytes_;
      if (remote) {
        frame.fetch = FetchJob::Start(frame.url, left);
        ++fetching;
      } else if (!frame.url.empty() && scheme != "about") {
        frame.fetch = FetchJob::Now(frame.url, left);
        ++fetching;
      }
    }
    // A blank frame keeps the document it was given when it was reached.
    if (frame.placeholder && !frame.fetch) frame.placeholder = false;
    FetchResult blank;
    blank.ok = true;
    blank.url = frame.url.empty() ? "about:blank" : frame.url;
    const FetchResult* arrived = frame.page && !frame.placeholder ? nullptr : &blank;
    if (frame.fetch) {
      const bool stopping = frame.state == FrameState::kStopping;
      const bool done = frame.fetch->done() ||
                        (!stopping && frame.fetch->Wait(std::min(patience.until, RealTimeOf(frame.deadline))));
      if (!done && !stopping && !patience.finish && !PastDeadline(frame.deadline)) {
        all = false;
        continue;
      }
      arrived = done ? &frame.fetch->result : nullptr;
      if (!done) frame.fetch->Cancel();
    }
    if (!frame.page || frame.placeholder) {
      MakeFrameDocument(frame, arrived);
      if (frame.fetch) --fetching;
      frame.fetch.reset();
      if (!frame.page) {
        frame.state = FrameState::kDone;
        continue;
      }
    }
    worked = true;
    if (!frame.page->load_.loaded() && !frame.page->StepLoad(patience)) {
      all = false;
      continue;
    }
    frame.state = FrameState::kDone;
    page_.script_->DispatchEvent(frame.element, "load", false, nullptr);
  }
  return all;
}

void PageLoad::PumpFrames(std::vector<std::shared_ptr<Page>>* pages) {
  // While the page loads, its load steps its frames.
  if (loaded_) {
    FindChangedFrames();
    if (frames_.empty()) return;
    // A frame whose element left the document ends with it.
    for (Frame& frame : frames_) {
      if (InDocument(frame.element, *page_.dom_)) continue;
      if (frame.fetch) frame.fetch->Cancel();
      frame.fetch.reset();
      LeaveFrameDocument(frame);
      frame.next.clear();
      frame.state = FrameState::kLeft;
      UncountFrame(frame);
    }
    FireUnloads();
    StepFrames({WaitClock::now(), false});
  }
  ++stepping_;
  for (Frame& frame : frames_) {
    // A frame whose document is parsed runs its timers while what it names
    // still loads, as its parent does.
    if (!frame.page || !(frame.finished() || (!frame.placeholder && frame.page->load_.contentLoaded()))) continue;
    pages->push_back(frame.page);
    frame.page->load_.PumpFrames(pages);
  }
  --stepping_;
}

void PageLoad::Begin() {
  // The load's scripts share one budget, whatever the pumps between them;
  // a frame's spend its page's while that loads.
  budget_ = std::make_unique<ScriptHost::OneBudget>(*page_.script_, page_.parent_ ? page_.top().script_.get() : nullptr);
  // A frame's document has what is left of its parent's time.
  if (!page_.parent_) deadline_ = GetTickCount() + kResourceTimeMs;
  // What the whole document names is fetched at once, as a parser's look
  // ahead finds it.
  for (Node* n : page_.dom_->Elements()) {
    const std::string* src = IsRunnableScript(n) ? n->Attribute("src") : nullptr;
    if (!src) continue;
    std::string source = page_.Resolve(*src);
    const std::string scheme = UrlScheme(source);
    if ((scheme == "http" || scheme == "https") && PageMayReach(page_.ReachingUrl(), source)) {
      scriptFetches_[n] = FetchJob::Start(source, kMaxResourceBytes);
    }
  }
  page_.resources_.Prefetch(NamedResources(*page_.dom_), deadline_);
  FindFrames();
  feed_ = std::make_unique<DocumentFeed>(*page_.dom_, [this](const Node* n) { return ParserRuns(n); });
}

bool PageLoad::Await(FetchJob& fetch, const LoadPatience& patience) {
  if (cancelled_ || fetch.Wait(std::min(patience.until, RealTimeOf(deadline_)))) return true;
  if (!patience.finish && !PastDeadline(deadline_)) return false;
  Cancel();
  return true;
}

bool PageLoad::AwaitSheets(const LoadPatience& patience) {
  if (cancelled_ || page_.resources_.WaitSheets(std::min(patience.until, RealTimeOf(deadline_)))) return true;
  // Past the load's time the script runs without what is still to come.
  return patience.finish || PastDeadline(deadline_);
}

bool PageLoad::ParserRuns(const Node* node) const {
  return IsRunnableScript(node) && !page_.script_->Started(node);
}

bool PageLoad::RunScript(Node* script, const LoadPatience& patience) {
  std::string text;
  if (const std::string* src = script->Attribute("src")) {
    std::shared_ptr<FetchJob>& fetch = scriptFetches_[script];
    if (!fetch) {
      const std::string source = page_.Resolve(*src);
      const std::string scheme = UrlScheme(source);
      const bool remote = scheme == "http" || scheme == "https";
      // A file the page may not reach fails to load, as a missing one does;
      // a stopped load fetches nothing more.
      if (!PageMayReach(page_.ReachingUrl(), source) || (remote && cancelled_)) {
        scriptFetches_.erase(script);
        return true;
      }
      fetch = remote ? FetchJob::Start(source, kMaxResourceBytes) : FetchJob::Now(source, kMaxResourceBytes);
    }
    if (!Await(*fetch, patience)) return false;
    const std::shared_ptr<FetchJob> arrived = std::move(fetch);
    scriptFetches_.erase(script);
    // One whose time is up is left out, as a missing one is.
    const FetchResult* r = arrived->done() ? &arrived->result : nullptr;
    if (!r || !r->ok) return true;
    text = DecodeText(r->bytes, SniffResourceEncoding(r->bytes, CharsetOfContentType(r->contentType), page_.encoding_));
  } else {
    text = TextContent(script);
  }
  page_.script_->SetParsingScript(script);
  page_.script_->Run(text, nullptr);
  HoldWritten(page_.script_->EndParsingScript());
  return true;
}

void PageLoad::HoldWritten(const std::vector<Node*>& written) {
  // What a deferred script writes stays where it was written.
  if (!feed_ || written.empty() || writesHeld_ >= kMaxHeldWrites) return;
  auto runs = [this](const Node* n) { return ParserRuns(n); };
  if (std::none_of(written.begin(), written.end(),
                   [&](const Node* n) { return n->IsElement() && (runs(n) || page_.dom_->FindElement(runs, n)); })) {
    return;
  }
  ++writesHeld_;
  Node* parent = written.front()->parent;
  const size_t after = Dom::IndexInParent(written.back()) + 1;
  Node* before = after < parent->children.size() ? parent->children[after] : nullptr;
  // From the last: each leaves from the end of its parent's list.
  for (auto it = written.rbegin(); it != written.rend(); ++it) Dom::Detach(*it);
  feed_->Push(parent, before, written);
}

bool PageLoad::RunParsedScripts(const LoadPatience& patience) {
  while (feed_ || parsing_) {
    if (!parsing_) {
      parsing_ = feed_->Next();
      if (!parsing_) {
        feed_.reset();
        break;
      }
      if (IsDeferred(parsing_)) {
        deferred_.push_back(parsing_);
        parsing_ = nullptr;
        continue;
      }
    }
    // The parser's scripts run once the sheets have come, as browsers run
    // them after the sheets before them.
    if (!AwaitSheets(patience) || !RunScript(parsing_, patience)) return false;
    parsing_ = nullptr;
  }
  for (; nextDeferred_ < deferred_.size(); ++nextDeferred_) {
    if (!AwaitSheets(patience) || !RunScript(deferred_[nextDeferred_], patience)) return false;
  }
  return true;
}

bool PageLoad::Step(const LoadPatience& patience) {
  if (!cancelled_ && PastDeadline(deadline_)) Cancel();
  if (!RunParsedScripts(patience)) return false;
  // The document is parsed and its scripts ran; pictures and sheets may still come.
  if (!contentLoaded_) {
    contentLoaded_ = true;
    page_.script_->ContentLoaded();
  }
  if (!cancelled_ && !page_.resources_.WaitAll(std::min(patience.until, RealTimeOf(deadline_)))) {
    if (!patience.finish && !PastDeadline(deadline_)) return false;
    Cancel();
  }
  // Scripts that scripts added hold the load until they ran or failed.
  while (!cancelled_ && !PastDeadline(deadline_)) {
    page_.script_->PollRequests();
    if (!page_.script_->ScriptsPending()) break;
    // Scripts arriving one after another end the pump at its time too.
    if (page_.script_->AwaitRequests(std::min(patience.until, RealTimeOf(deadline_))) &&
        (patience.finish || WaitClock::now() < patience.until)) {
      continue;
    }
    if (!patience.finish) return false;
    break;
  }
  // The page's load waits for its frames' (each pass ends some of them),
  // also those its scripts added.
  FindChangedFrames();
  while (!StepFrames(patience)) {
    if (!patience.finish) return false;
  }
  // One dispatch reaches the window's handler (a script's, or the body's
  // onload attribute) and its listeners once each.
  page_.script_->DispatchEvent(nullptr, "load", false, nullptr);
  budget_.reset();
  loaded_ = true;
  return true;
}

void PageLoad::Cancel() {
  cancelled_ = true;
  for (auto& [script, fetch] : scriptFetches_) {
    if (fetch) fetch->Cancel();
  }
  page_.resources_.CancelAll();
  StopFrames();
}

void PageLoad::StopFrames() {
  for (Frame& frame : frames_) {
    // One not started starts nothing; one loading takes what has arrived.
    if (frame.state == FrameState::kWaiting) frame.state = FrameState::kDone;
    if (frame.state == FrameState::kLoading) frame.state = FrameState::kStopping;
    frame.next.clear();
    if (frame.fetch) frame.fetch->Cancel();
    if (frame.page) frame.page->CancelLoad();
  }
}

}  // namespace platform::browser
