#include "platform/browser/BrowserEngine.h"

#include <algorithm>

#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/layout/Framesets.h"
#include "platform/browser/net/Charset.h"
#include "platform/browser/net/Fetch.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/paint/BoxPainting.h"
#include "platform/browser/paint/ImageDecoder.h"
#include "platform/browser/paint/ViewPainting.h"
#include "platform/browser/style/SheetReferences.h"
#include "platform/browser/Text.h"
#include "platform/clock/Clock.h"
#include "platform/windows/Window.h"

namespace platform::browser {

namespace {

constexpr const char* kBlankPage = "<html><head></head><body></body></html>";
constexpr const char* kErrorPage =
    "<html><head><title>Navigation failed</title></head><body><p>The page cannot be displayed.</p></body></html>";
// The layout attribute that ties a laid-out element to its node.
constexpr const char* kNodeAttribute = "data-engine-node";

bool IsScriptType(const std::string* type) {
  if (!type || type->empty()) return true;
  std::string t = Lower(*type);
  return t == "text/javascript" || t == "application/javascript" || t == "text/jscript" || t == "module";
}

Node* Ancestor(Node* node, const char* tag) {
  for (Node* n = node; n; n = n->parent) {
    if (n->IsElement() && n->tag == tag) return n;
  }
  return nullptr;
}

// Appends the pictures a sheet's ::before and ::after boxes show.
void AddGeneratedPictures(const std::string& css, std::vector<PageResources::Named>& named) {
  for (const auto& [at, length] : ContentPictureSpans(css)) {
    if (length) named.push_back({false, css.substr(at, length)});
  }
}

// What a style sheet names that comes with it: its imports, then its
// generated pictures.
std::vector<PageResources::Named> SheetNames(const std::string& css) {
  std::vector<PageResources::Named> named;
  for (std::string& ref : StyleSheetImports(css)) named.push_back({true, std::move(ref)});
  AddGeneratedPictures(css, named);
  return named;
}

// The pictures and linked style sheets the page names, in document order.
std::vector<PageResources::Named> NamedResources(const Dom& dom) {
  std::vector<PageResources::Named> named;
  for (const Node* n : dom.Elements()) {
    if (n->tag == "img" && n->Attribute("src") && !n->Attribute("src")->empty()) {
      named.push_back({false, *n->Attribute("src")});
    } else if (const std::string* rel = n->Attribute("rel");
               n->tag == "link" && rel && n->Attribute("href") && RelNamesStyleSheet(*rel)) {
      named.push_back({true, *n->Attribute("href")});
    } else if (n->tag == "style") {
      // The pictures its ::before and ::after boxes show, as a linked sheet's.
      AddGeneratedPictures(TextContent(n), named);
    }
  }
  return named;
}

// Decodes a page's pictures on the fetches' threads as they arrive, all
// within the pixel budget of the page and its frames.
FetchJob::Then PagePictureDecoder(std::shared_ptr<PixelBudget> budget) {
  return [budget = std::move(budget)](const std::atomic<bool>& cancel) -> std::unique_ptr<PictureSink> {
    return std::make_unique<PictureDecoder>(*budget, cancel);
  };
}

// The frameset that stands in place of the body, if any.
Node* RootFrameset(const Dom& dom) {
  Node* html = dom.DocumentElement();
  if (!html) return nullptr;
  for (Node* child : html->children) {
    if (child->IsElement() && child->tag == "frameset") return child;
  }
  return nullptr;
}

// The frame a link or form goes to: its own target, else its document's base target.
std::string TargetOf(const Dom& dom, const Node* element) {
  if (const std::string* target = element->Attribute("target")) return *target;
  const Node* base = dom.FindElement([](const Node* n) { return n->tag == "base" && n->Attribute("target"); });
  return base ? *base->Attribute("target") : std::string();
}

// A URL without its fragment, and its fragment with the "#" (empty for none).
std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }
std::string FragmentOf(const std::string& url) { return url.substr(WithoutFragment(url).size()); }

// name=value pairs of a form's controls, in document order.
std::string FormQuery(Dom& dom, Node* form) {
  std::string query;
  auto add = [&](const std::string& name, const std::string& value) {
    if (!query.empty()) query += "&";
    query += FormEncode(name) + "=" + FormEncode(value);
  };
  for (Node* n : dom.Elements(form)) {
    const std::string* name = n->Attribute("name");
    if (!name || name->empty() || n->Attribute("disabled")) continue;
    if (n->tag == "input") {
      std::string type = n->Attribute("type") ? Lower(*n->Attribute("type")) : "text";
      if (type == "submit" || type == "button" || type == "reset" || type == "image" || type == "file") continue;
      if ((type == "checkbox" || type == "radio") && !n->Attribute("checked")) continue;
      const bool toggle = type == "checkbox" || type == "radio";
      add(*name, toggle && !n->Attribute("value") ? "on" : n->CurrentValue());
    } else if (n->tag == "textarea") {
      add(*name, n->CurrentValue());
    } else if (n->tag == "select") {
      Node* chosen = nullptr;
      for (Node* option : dom.Elements(n)) {
        if (option->tag != "option") continue;
        if (!chosen || option->Attribute("selected")) chosen = option;
        if (option->Attribute("selected")) break;
      }
      if (chosen) add(*name, chosen->Attribute("value") ? *chosen->Attribute("value") : TextContent(chosen));
    }
  }
  return query;
}

}  // namespace

std::unique_ptr<Dom> ParsePage(const std::string& html, std::string_view bytes, std::string* encoding,
                               bool tentative) {
  std::unique_ptr<Dom> dom = Dom::Parse(html);
  // Text read as UTF-16 cannot have read its declaration wrongly.
  if (!tentative || *encoding == "UTF-16LE" || *encoding == "UTF-16BE") return dom;
  std::string declared;
  dom->FindElement([&](const Node* n) {
    if (n->tag != "meta") return false;
    declared = EncodingOfMeta(n->Attribute("charset"), n->Attribute("http-equiv"), n->Attribute("content"));
    return !declared.empty();
  });
  if (declared.empty() || declared == *encoding) return dom;
  *encoding = declared;
  return Dom::Parse(DecodeText(bytes, declared));
}

Page::Page(BrowserEngine& engine, std::string url, std::unique_ptr<Dom> dom, std::string encoding, Page* parent)
    : engine_(engine), url_(std::move(url)), encoding_(std::move(encoding)), dom_(std::move(dom)),
      layout_(kBoxPainting),
      pictureBudget_(parent ? parent->pictureBudget_ : std::make_shared<PixelBudget>(kMaxPagePixelBytes)),
      resources_(url_, [this](const std::string& ref) { return Resolve(ref); }, PagePictureDecoder(pictureBudget_),
                 SheetNames),
      parent_(parent), depth_(parent ? parent->depth_ + 1 : 0) {
  frameBytes_ = parent_ ? parent_->frameBytes_ : std::make_shared<size_t>(0);
  if (parent_) dom_->memory().DrawFrom(parent_->dom_->memory());
  resources_.SetMemory([this](size_t bytes) { return dom_->memory().TryTake(bytes); },
                       [this](size_t bytes) { dom_->memory().Give(bytes); });
  script_ = std::make_unique<ScriptHost>(*dom_, *this);
  if (parent_) script_->ShareTimeWith(*top().script_);
  layout_.SetResources(&resources_);
  layout_.SetMemory(&dom_->memory());
}

Page::~Page() {
  // Frames' loads that spend this page's budget spend their own from now on.
  if (!parent_) {
    std::vector<Page*> below;
    for (const Frame& frame : frames_) below.push_back(frame.page.get());
    while (!below.empty()) {
      Page* p = below.back();
      below.pop_back();
      if (!p) continue;
      p->loadBudget_.reset();
      for (const Frame& frame : p->frames_) below.push_back(frame.page.get());
    }
  }
  *frameBytes_ -= documentBytes_;
  dom_->memory().Give(layoutCharge_);
  for (Frame& frame : frames_) {
    if (frame.fetch) frame.fetch->Cancel();
  }
}

Page& Page::top() { return parent_ ? parent_->top() : *this; }

int32_t Page::ViewWidth() const { return parent_ ? frameWidth_ : engine_.clientWidth(); }

int32_t Page::ViewHeight() const { return parent_ ? frameHeight_ : engine_.viewHeight(); }

std::vector<Page*> Page::frames() const {
  std::vector<Page*> pages;
  for (const Frame& frame : frames_) pages.push_back(frame.page.get());
  return pages;
}

void Page::FindFrames() {
  // A frameset in place of the body divides the view; iframes stand where
  // the layout puts them.
  if (Node* frameset = RootFrameset(*dom_)) {
    for (const FrameCell& cell : FramesetCells(*frameset, 0, 0, 0, 0, kMaxPageFrames)) {
      frames_.emplace_back(const_cast<Node*>(cell.frame));
    }
  }
  for (Node* n : dom_->Elements()) {
    if (n->tag == "iframe" && frames_.size() < kMaxPageFrames) frames_.emplace_back(n);
  }
  for (Frame& frame : frames_) {
    const std::string* src = frame.element->Attribute("src");
    frame.src = src ? *src : std::string();
    LoadFrame(frame, frame.src.empty() ? std::string() : Resolve(frame.src));
  }
  framesVersion_ = dom_->version();
}

void Page::FindChangedFrames() {
  if (framesVersion_ == dom_->version()) return;
  framesVersion_ = dom_->version();
  std::vector<Frame> ordered;
  std::vector<bool> taken(frames_.size(), false);
  size_t count = frames_.size();
  for (Node* n : dom_->Elements()) {
    if (n->tag != "iframe" && n->tag != "frame") continue;
    size_t i = 0;
    while (i < frames_.size() && frames_[i].element != n) ++i;
    // A frameset's frames are found once; iframes whenever scripts add them.
    if (i == frames_.size() && (n->tag != "iframe" || count >= kMaxPageFrames)) continue;
    Frame frame = i < frames_.size() ? std::move(frames_[i]) : Frame(n);
    if (i < frames_.size()) {
      taken[i] = true;
    } else {
      ++count;
    }
    const std::string* src = n->Attribute("src");
    const std::string now = src ? *src : std::string();
    if (i == frames_.size() || frame.left || frame.src != now) {
      frame.src = now;
      frame.left = false;
      LoadFrame(frame, now.empty() ? std::string() : Resolve(now));
      frame.cancelled = loadCancelled_ && !loaded_;
    }
    ordered.push_back(std::move(frame));
  }
  // Those whose elements left keep their places after the others.
  for (size_t i = 0; i < frames_.size(); ++i) {
    if (!taken[i]) ordered.push_back(std::move(frames_[i]));
  }
  frames_ = std::move(ordered);
}

void Page::LoadFrame(Frame& frame, const std::string& url) {
  if (frame.fetch) frame.fetch->Cancel();
  frame.fetch.reset();
  frame.page.reset();
  frame.url = url;
  frame.next.clear();
  frame.started = frame.cancelled = frame.done = false;
  // While the page loads, its frames share its time; later, each has its own.
  frame.deadline = loaded_ ? GetTickCount() + kResourceTimeMs : loadDeadline_;
}

bool Page::FrameMayLoad(const std::string& url) const {
  if (depth_ >= kMaxFrameDepth) return false;
  if (url.empty() || UrlScheme(url) == "about") return true;
  if (url.size() > kMaxPageUrlLength || !PageMayReach(url_, url)) return false;
  // A document that holds itself would nest without end.
  for (const Page* p = this; p; p = p->parent_) {
    if (WithoutFragment(p->url_) == WithoutFragment(url)) return false;
  }
  return true;
}

namespace {
bool InDocument(const Node* node, const Dom& dom) {
  while (node->parent) node = node->parent;
  return node == dom.root();
}
}  // namespace

ScriptHost* Page::FrameScript(Node* element) {
  for (Frame& frame : frames_) {
    if (frame.element == element && frame.page && InDocument(element, *dom_)) return frame.page->script_.get();
  }
  return nullptr;
}

std::vector<Node*> Page::FrameElements() {
  std::vector<Node*> elements;
  for (const Frame& frame : frames_) {
    if (InDocument(frame.element, *dom_)) elements.push_back(frame.element);
  }
  return elements;
}

bool Page::Detached() {
  for (const Page* p = this; p->parent_; p = p->parent_) {
    if (!InDocument(p->frameElement_, *p->parent_->dom_)) return true;
    bool held = false;
    for (const Frame& frame : p->parent_->frames_) held = held || frame.page.get() == p;
    if (!held) return true;
  }
  return false;
}

std::string Page::Origin() {
  // A blank document is of the page that made it.
  const std::string scheme = UrlScheme(url_);
  if (scheme == "about" && parent_) return parent_->Origin();
  if (scheme != "http" && scheme != "https") return scheme;
  return UrlOrigin(url_);
}

void Page::NavigateFrame(const Node* element, const std::string& url) {
  for (Frame& frame : frames_) {
    if (frame.element == element && engine_.TakePageNavigation()) frame.next = url;
  }
}

Page::Frame* Page::FrameNamed(const std::string& name, Page** holder) {
  for (Frame& frame : frames_) {
    const std::string* own = frame.element->Attribute("name");
    if (!own || *own != name || !InDocument(frame.element, *dom_)) continue;
    *holder = this;
    return &frame;
  }
  for (Frame& frame : frames_) {
    if (!frame.page || !InDocument(frame.element, *dom_)) continue;
    if (Frame* found = frame.page->FrameNamed(name, holder)) return found;
  }
  return nullptr;
}

void Page::NavigateTarget(const std::string& url, const std::string& target) {
  // What the page that asks may not reach, no frame it names may load.
  if (url.size() > kMaxPageUrlLength || !PageMayReach(url_, url)) return;
  const std::string name = Lower(target);
  if (name.empty() || name == "_self") return Navigate(url);
  if (name == "_parent" && parent_) return parent_->Navigate(url);
  if (name == "_parent" || name == "_top" || name == "_blank") return top().Navigate(url);
  Page* holder = nullptr;
  Frame* frame = top().FrameNamed(target, &holder);
  // The view has no other window: a link to one it has not shows in its place.
  if (!frame) return top().Navigate(url);
  if (frame->page && url.find('#') != std::string::npos && WithoutFragment(url) == WithoutFragment(frame->page->url_)) {
    frame->page->MoveTo(url);
  } else {
    holder->NavigateFrame(frame->element, url);
  }
}

void Page::PlaceFrames() {
  if (frames_.empty()) return;
  std::vector<FrameCell> cells;
  if (Node* frameset = RootFrameset(*dom_)) {
    // A frameset scrolls nothing: it has the view's whole width.
    const int32_t width = parent_ ? frameWidth_ : engine_.viewWidth();
    cells = FramesetCells(*frameset, 0, 0, width, ViewHeight(), kMaxPageFrames);
  }
  for (Frame& frame : frames_) {
    frame.x = frame.y = frame.width = frame.height = 0;
    if (frame.element->tag == "frame") {
      for (const FrameCell& cell : cells) {
        if (cell.frame != frame.element) continue;
        frame.x = cell.x, frame.y = cell.y, frame.width = cell.width, frame.height = cell.height;
      }
    } else if (LaidOutBox box = BoxOf(frame.element); box.shown) {
      frame.x = box.x + box.clientLeft, frame.y = box.y + box.clientTop;
      frame.width = box.clientWidth, frame.height = box.clientHeight;
    }
    if (frame.page) {
      frame.page->frameWidth_ = frame.width;
      frame.page->frameHeight_ = frame.height;
    }
  }
}

bool Page::StepFrames(const LoadPatience& patience) {
  size_t fetching = 0;
  for (const Frame& frame : frames_) fetching += frame.fetch ? 1 : 0;
  bool all = true;
  bool worked = false;
  for (Frame& frame : frames_) {
    // A pump that made a frame's document or ran its load returns on time;
    // the next takes the rest.
    if (worked && !patience.finish && WaitClock::now() >= patience.until) return false;
    if (!frame.next.empty()) {
      // Past the page's own time, its frames load nothing new.
      if (!loaded_ && PastDeadline(loadDeadline_)) {
        frame.next.clear();
      } else {
        LoadFrame(frame, frame.next);
      }
    }
    if (frame.done) continue;
    if (!frame.started) {
      // Past its time a frame starts nothing, so that frames' scripts spend
      // the page's time and not their own each.
      if (frame.cancelled || PastDeadline(frame.deadline) || !FrameMayLoad(frame.url) ||
          top().framesMade_ >= kMaxPageFrames) {
        frame.done = true;
        continue;
      }
      const std::string scheme = UrlScheme(frame.url);
      const bool remote = scheme == "http" || scheme == "https";
      // At most as many frames fetch at once as a page's other resources.
      if (remote && fetching >= kMaxFetchesAtOnce) {
        all = false;
        continue;
      }
      frame.started = true;
      ++top().framesMade_;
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
    FetchResult blank;
    blank.ok = true;
    blank.url = frame.url.empty() ? "about:blank" : frame.url;
    const FetchResult* arrived = frame.page ? nullptr : &blank;
    if (frame.fetch) {
      const bool done = frame.fetch->done() ||
                        (!frame.cancelled && frame.fetch->Wait(std::min(patience.until, RealTimeOf(frame.deadline))));
      if (!done && !frame.cancelled && !patience.finish && !PastDeadline(frame.deadline)) {
        all = false;
        continue;
      }
      arrived = done ? &frame.fetch->result : nullptr;
      if (!done) frame.fetch->Cancel();
    }
    if (!frame.page) {
      // One whose document failed, is past its time or past what is left
      // of the frames' bytes (others arrived meanwhile) stays empty.
      if (arrived && arrived->ok && !PastDeadline(frame.deadline) &&
          arrived->bytes.size() <= kMaxPageFrameBytes - *frameBytes_) {
        bool tentative = false;
        std::string encoding =
            SniffPageEncoding(arrived->bytes, CharsetOfContentType(arrived->contentType), &tentative);
        std::string html = DecodeText(arrived->bytes, encoding);
        try {
          std::unique_ptr<Dom> dom = ParsePage(html.empty() ? kBlankPage : html, arrived->bytes, &encoding, tentative);
          frame.page = std::make_shared<Page>(engine_, arrived->url, std::move(dom), encoding, this);
          frame.page->documentBytes_ = arrived->bytes.size();
          *frameBytes_ += frame.page->documentBytes_;
        } catch (const std::bad_alloc&) {
          frame.page.reset();
        }
      }
      if (frame.fetch) --fetching;
      frame.fetch.reset();
      if (!frame.page) {
        frame.done = true;
        continue;
      }
      worked = true;
      frame.page->frameElement_ = frame.element;
      frame.page->loadDeadline_ = frame.deadline;
      PlaceFrames();
      frame.page->BeginLoad();
    }
    worked = true;
    if (!frame.page->StepLoad(patience)) {
      all = false;
      continue;
    }
    frame.done = true;
    script_->DispatchEvent(frame.element, "load", false, nullptr);
  }
  return all;
}

void Page::PumpFrames(std::vector<std::shared_ptr<Page>>* pages) {
  if (!loaded_) return;
  FindChangedFrames();
  if (frames_.empty()) return;
  // A frame whose element left the document ends with it.
  for (Frame& frame : frames_) {
    if (InDocument(frame.element, *dom_)) continue;
    if (frame.fetch) frame.fetch->Cancel();
    frame.fetch.reset();
    frame.page.reset();
    frame.next.clear();
    frame.done = true;
    frame.left = true;
  }
  StepFrames({WaitClock::now(), false});
  for (Frame& frame : frames_) {
    if (!frame.done || !frame.page) continue;
    pages->push_back(frame.page);
    frame.page->PumpFrames(pages);
  }
}

bool Page::current() const { return engine_.current().get() == this; }

void Page::BeginLoad() {
  // The load's scripts share one budget, whatever the pumps between them;
  // a frame's spend its page's while that loads.
  loadBudget_ = std::make_unique<ScriptHost::OneBudget>(*script_, parent_ ? top().script_.get() : nullptr);
  // A frame's document has what is left of its parent's time.
  if (!parent_) loadDeadline_ = GetTickCount() + kResourceTimeMs;
  for (Node* n : dom_->Elements()) {
    if (n->tag != "script" || !IsScriptType(n->Attribute("type"))) continue;
    LoadScript script{n, nullptr};
    if (const std::string* src = n->Attribute("src")) {
      std::string source = Resolve(*src);
      const std::string scheme = UrlScheme(source);
      // A file the page may not reach fails to load, as a missing one does.
      if (!PageMayReach(url_, source)) continue;
      if (scheme == "http" || scheme == "https") script.fetch = FetchJob::Start(source, kMaxResourceBytes);
    }
    loadScripts_.push_back(std::move(script));
  }
  resources_.Prefetch(NamedResources(*dom_), loadDeadline_);
  FindFrames();
}

bool Page::Await(FetchJob& fetch, const LoadPatience& patience) {
  if (loadCancelled_ || fetch.Wait(std::min(patience.until, RealTimeOf(loadDeadline_)))) return true;
  if (!patience.finish && !PastDeadline(loadDeadline_)) return false;
  CancelLoad();
  return true;
}

bool Page::StepLoad(const LoadPatience& patience) {
  if (!loadCancelled_ && PastDeadline(loadDeadline_)) CancelLoad();
  while (nextScript_ < loadScripts_.size()) {
    LoadScript& script = loadScripts_[nextScript_];
    const std::string* src = script.node->Attribute("src");
    std::string text;
    bool run = true;
    if (!src) {
      text = TextContent(script.node);
    } else {
      if (!script.fetch) script.fetch = FetchJob::Now(Resolve(*src), kMaxResourceBytes);
      if (!Await(*script.fetch, patience)) return false;
      // One whose time is up is left out, as a missing one is.
      const FetchResult* r = script.fetch->done() ? &script.fetch->result : nullptr;
      run = r && r->ok;
      if (run) text = DecodeText(r->bytes, SniffResourceEncoding(r->bytes, CharsetOfContentType(r->contentType), encoding_));
    }
    script.fetch.reset();
    ++nextScript_;
    if (!run) continue;
    script_->SetParsingScript(script.node);
    script_->Run(text, nullptr);
    script_->SetParsingScript(nullptr);
  }
  // The document is parsed and its scripts ran; pictures and sheets may still come.
  if (!contentLoaded_) {
    contentLoaded_ = true;
    script_->ContentLoaded();
  }
  if (!loadCancelled_ && !resources_.WaitAll(std::min(patience.until, RealTimeOf(loadDeadline_)))) {
    if (!patience.finish && !PastDeadline(loadDeadline_)) return false;
    CancelLoad();
  }
  // Scripts that scripts added hold the load until they ran or failed.
  while (!loadCancelled_ && !PastDeadline(loadDeadline_)) {
    script_->PollRequests();
    if (!script_->ScriptsPending()) break;
    // Scripts arriving one after another end the pump at its time too.
    if (script_->AwaitRequests(std::min(patience.until, RealTimeOf(loadDeadline_))) &&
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
  script_->DispatchEvent(nullptr, "load", false, nullptr);
  loadBudget_.reset();
  loaded_ = true;
  return true;
}

void Page::CancelLoad() {
  loadCancelled_ = true;
  for (size_t i = nextScript_; i < loadScripts_.size(); ++i) {
    if (loadScripts_[i].fetch) loadScripts_[i].fetch->Cancel();
  }
  resources_.CancelAll();
  StopFrames();
}

void Page::StopFrames() {
  for (Frame& frame : frames_) {
    frame.cancelled = true;
    frame.next.clear();
    if (frame.fetch) frame.fetch->Cancel();
    if (frame.page) frame.page->CancelLoad();
  }
}

Layout& Page::layout() {
  int w = ViewWidth();
  int h = ViewHeight();
  resources_.Poll();
  if (layoutVersion_ != dom_->version() || layoutWidth_ != w || layoutHeight_ != h ||
      resourcesVersion_ != resources_.version()) {
    // What arrives while this layout is built makes the next one.
    const bool resourcesMoved = resourcesVersion_ != resources_.version();
    resourcesVersion_ = resources_.version();
    layoutNodes_.clear();
    layoutIndex_.clear();
    try {
      std::string html = Serialize(dom_->root(), true, [&](const Node* n) {
        layoutNodes_.push_back(const_cast<Node*>(n));
        return std::string(" ") + kNodeAttribute + "=\"" + std::to_string(layoutNodes_.size() - 1) + "\"";
      }, kMaxTreeDepth);
      // Changes a script undid, or that left the markup as it was (a value
      // set again), and pictures that are only drawn arriving, lay out as
      // the last build did: its boxes stand, by the same indexes.
      if (!layoutBuilt_ || html != layoutHtml_ || layoutWidth_ != w || layoutHeight_ != h ||
          (resourcesMoved && layout_.ResourcesChangedIt())) {
        layoutBoxes_.clear();
        layoutHtml_.clear();
        layoutBuilt_ = false;
        dom_->memory().Give(layoutCharge_);
        layoutCharge_ = 0;
        // The layout's copies of the page, and the markup kept to compare,
        // count against its cap with the rest.
        const size_t charge = Layout::BytesFor(html) + html.size();
        dom_->memory().Take(charge);
        layoutCharge_ = charge;
        layout_.Build(html, w, h, dom_->quirks());
        ++layoutBuilds_;
        layoutHtml_ = std::move(html);
        layoutBuilt_ = true;
      }
    } catch (const std::bad_alloc&) {
      // Past the page's memory cap, or the system's: the page is shown empty.
      layoutNodes_.clear();
      layoutBoxes_.clear();
      layoutHtml_.clear();
      layoutBuilt_ = false;
      dom_->memory().Give(layoutCharge_);
      layoutCharge_ = 0;
      layout_.Build(kBlankPage, w, h);
      ++layoutBuilds_;
    }
    layoutVersion_ = dom_->version();
    layoutWidth_ = w;
    layoutHeight_ = h;
  }
  return layout_;
}

int Page::ScrollWidth() { return std::max(layout().ContentWidth(), ViewWidth()); }

int Page::ScrollHeight() { return std::max(layout().ContentHeight(), ViewHeight()); }

void Page::ScrollTo(int32_t x, int32_t y) {
  scrollX_ = std::clamp<int32_t>(x, 0, std::max(0, ScrollWidth() - ViewWidth()));
  scrollY_ = std::clamp<int32_t>(y, 0, std::max(0, ScrollHeight() - ViewHeight()));
}

void Page::Paint(_cairo* cr, int32_t x, int32_t y, int32_t width, int32_t height) {
  layout().Draw(cr, x, y, width, height);
  PlaceFrames();
  if (Node* frameset = RootFrameset(*dom_)) {
    std::vector<FrameGap> gaps;
    FramesetCells(*frameset, 0, 0, parent_ ? frameWidth_ : engine_.viewWidth(), ViewHeight(), kMaxPageFrames, &gaps);
    PaintFrameGaps(cr, gaps, x, y);
  }
  for (Frame& frame : frames_) {
    if (!frame.page || frame.width <= 0 || frame.height <= 0) continue;
    PaintFrame(cr, frame.x - x, frame.y - y, frame.width, frame.height, [&](_cairo* inside) {
      frame.page->Paint(inside, frame.page->scrollX_, frame.page->scrollY_, frame.width, frame.height);
    });
  }
}

bool Page::Draw(HDC dc, const RECT& bounds) {
  const int32_t viewW = engine_.viewWidth(), viewH = engine_.viewHeight();
  return PaintView(dc, bounds, viewW, viewH, [&](_cairo* cr) { Paint(cr, scrollX_, scrollY_, viewW, viewH); });
}

Node* Page::ElementAtView(int32_t x, int32_t y, Page** page) {
  Layout& l = layout();
  if (page) *page = this;
  PlaceFrames();
  for (Frame& frame : frames_) {
    const int32_t fx = x + scrollX_ - frame.x, fy = y + scrollY_ - frame.y;
    if (frame.page && fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height) {
      return frame.page->ElementAtView(fx, fy, page);
    }
  }
  long index = l.ElementAt(x + scrollX_, y + scrollY_, kNodeAttribute);
  if (index < 0 || static_cast<size_t>(index) >= layoutNodes_.size()) return nullptr;
  return layoutNodes_[static_cast<size_t>(index)];
}

void Page::ScriptNavigate(const std::string& url) {
  if (url.size() <= kMaxPageUrlLength) Navigate(Resolve(url));
}

std::string Page::Resolve(const std::string& url) {
  if (baseVersion_ != dom_->version()) {
    Node* base = dom_->FindElement([](const Node* n) { return n->tag == "base" && n->Attribute("href"); });
    base_ = base ? ResolveUrl(url_, *base->Attribute("href")) : url_;
    // A base that names no place of its own (a script or inline data) is none.
    std::string scheme = UrlScheme(base_);
    if (scheme == "javascript" || scheme == "data") base_ = url_;
    baseVersion_ = dom_->version();
  }
  return ResolveUrl(base_, url);
}

void Page::Navigate(const std::string& url) {
  if (url.size() > kMaxPageUrlLength || !PageMayReach(url_, url)) return;
  const bool samePage = url.find('#') != std::string::npos && WithoutFragment(url) == WithoutFragment(url_);
  // A frame's document navigates its frame.
  if (parent_) {
    if (samePage) {
      MoveTo(url);
    } else {
      parent_->NavigateFrame(frameElement_, url);
    }
    return;
  }
  if (samePage && current()) {
    engine_.RequestMoveWithinPage(url);
  } else {
    engine_.RequestNavigation(url);
  }
}

void Page::MoveTo(const std::string& url) {
  const std::string before = url_;
  url_ = url;
  std::string fragment = FragmentOf(url_);
  if (!fragment.empty()) fragment.erase(0, 1);
  // The place: the element of that id, else the anchor of that name; none or "top" is the top.
  if (fragment.empty() || Lower(fragment) == "top") {
    ScrollTo(scrollX_, 0);
  } else if (Node* place = dom_->FindElement([&](const Node* n) {
               const std::string* id = n->Attribute("id");
               return id && *id == fragment;
             })) {
    ScrollTo(scrollX_, BoxOf(place).y);
  } else if (Node* anchor = dom_->FindElement([&](const Node* n) {
               const std::string* name = n->Attribute("name");
               return n->tag == "a" && name && *name == fragment;
             })) {
    ScrollTo(scrollX_, BoxOf(anchor).y);
  }
  if (FragmentOf(before) != FragmentOf(url_)) hashChanged_ = true;
}

void Page::FireHashChange() {
  if (!hashChanged_) return;
  hashChanged_ = false;
  script_->DispatchEvent(nullptr, "hashchange", false, nullptr);
}

void Page::Alert(const std::string& text) {
  if (engine_.listener()) engine_.listener()->ShowMessage(text, kMessageOk);
}

bool Page::Confirm(const std::string& text) {
  return engine_.listener() && engine_.listener()->ShowMessage(text, kMessageOkCancel) == 1;
}

void Page::ReportError(const platform::browser::ScriptError& error) {
  if (!engine_.listener()) return;
  const auto* outer = currentError_;
  currentError_ = &error;
  engine_.listener()->ScriptError(error);
  currentError_ = outer;
}

void Page::ClickElement(Node* node) {
  ScriptHost::OneBudget budget(*script_);
  // Handlers from the element outwards; one that prevents the default stops it.
  // A checkbox or radio button changes before the handlers run (they see
  // its new state); one that prevents the default puts it back, else the
  // change is an event of its own.
  const std::string* typeAttr = node->tag == "input" ? node->Attribute("type") : nullptr;
  const std::string type = typeAttr ? Lower(*typeAttr) : "";
  const bool toggles = type == "checkbox" || type == "radio";
  const bool wasChecked = node->Attribute("checked") != nullptr;
  // The radio buttons of its name that were checked: checking it unchecks
  // its group's, which a prevented click checks again.
  std::vector<Node*> checkedRadios;
  const std::string* name = node->Attribute("name");
  if (type == "radio" && !wasChecked && name) {
    for (Node* n : dom_->Elements()) {
      const std::string* other = n->tag == "input" ? n->Attribute("type") : nullptr;
      if (n != node && other && Lower(*other) == "radio" && n->Attribute("checked") && n->Attribute("name") &&
          *n->Attribute("name") == *name) {
        checkedRadios.push_back(n);
      }
    }
  }
  if (toggles) script_->RunHandler(node, type == "radio" ? "this.checked = true" : "this.checked = !this.checked", nullptr);
  bool cancel = false;
  script_->DispatchEvent(node, "click", true, &cancel);
  if (toggles && cancel) {
    script_->RunHandler(node, wasChecked ? "this.checked = true" : "this.checked = false", nullptr);
    for (Node* n : checkedRadios) {
      if (!n->Attribute("checked")) script_->RunHandler(n, "this.checked = true", nullptr);
    }
  } else if (toggles && wasChecked != (node->Attribute("checked") != nullptr)) {
    script_->DispatchEvent(node, "change", true, nullptr);
  }
  if (cancel) return;
  if (Node* anchor = Ancestor(node, "a")) {
    const std::string* href = anchor->Attribute("href");
    if (!href) return;
    if (Lower(href->substr(0, 11)) == "javascript:") {
      script_->Run(href->substr(11), nullptr);
    } else {
      NavigateTarget(Resolve(*href), TargetOf(*dom_, anchor));
    }
    return;
  }
  bool submitter = false;
  if (node->tag == "input") {
    const std::string* type = node->Attribute("type");
    submitter = type && (Lower(*type) == "submit" || Lower(*type) == "image");
  } else if (node->tag == "button") {
    const std::string* type = node->Attribute("type");
    submitter = !type || Lower(*type) == "submit";
  }
  if (submitter) {
    if (Node* form = Ancestor(node, "form")) SubmitForm(form);
  }
}

void Page::SubmitForm(Node* form) {
  ScriptHost::OneBudget budget(*script_);
  bool cancel = false;
  script_->DispatchEvent(form, "submit", true, &cancel);
  if (cancel) return;
  const std::string* actionAttr = form->Attribute("action");
  // An empty action is the page itself, whatever its base.
  std::string action = actionAttr && !actionAttr->empty() ? Resolve(*actionAttr) : ResolveUrl(url_, "");
  action = action.substr(0, action.find_first_of("?#"));
  // Forms of any method go out as GET: the engine sends no request bodies.
  NavigateTarget(action + "?" + FormQuery(*dom_, form), TargetOf(*dom_, form));
}

void Page::EnterScript() { engine_.EnterScript(); }

long Page::LayoutIndex(Node* node) {
  layout();
  if (layoutIndex_.empty()) {
    for (size_t i = 0; i < layoutNodes_.size(); ++i) layoutIndex_.emplace(layoutNodes_[i], static_cast<long>(i));
  }
  auto it = layoutIndex_.find(node);
  return it == layoutIndex_.end() ? -1 : it->second;
}

LaidOutBox Page::BoxOf(Node* node) {
  long index = LayoutIndex(node);
  if (index < 0) return {};
  if (layoutBoxes_.empty()) layoutBoxes_ = layout_.Boxes(kNodeAttribute, layoutNodes_.size());
  return layoutBoxes_[static_cast<size_t>(index)];
}

std::string Page::LaidOutStyle(Node* node, const std::string& property) {
  long index = LayoutIndex(node);
  return index < 0 ? std::string() : layout_.StyleOf(kNodeAttribute, index, property);
}

bool Page::LinkedStyleSheet(Node* node, std::string* text) {
  const std::string* rel = node->Attribute("rel");
  const std::string* href = node->Attribute("href");
  LayoutResources::SheetText sheet;
  if (node->tag != "link" || !rel || !href || !RelNamesStyleSheet(*rel) || !resources_.StyleSheet(*href, "", &sheet)) {
    return false;
  }
  // A sheet a redirect brought from another origin is no text of the page's.
  if (sheet.url != Resolve(*href) && UrlOrigin(sheet.url) != Origin()) return false;
  *text = *sheet.text;
  return true;
}

void Page::View(int32_t* width, int32_t* height, int32_t* scrollX, int32_t* scrollY) {
  *width = parent_ ? frameWidth_ : engine_.viewWidth();
  *height = ViewHeight();
  *scrollX = scrollX_;
  *scrollY = scrollY_;
}

void Page::SetFragment(const std::string& fragment) {
  std::string url = WithoutFragment(url_);
  if (!fragment.empty()) url += (fragment[0] == '#' ? "" : "#") + fragment;
  if (current()) {
    engine_.RequestMoveWithinPage(url);
  } else {
    url_ = url;
  }
}

void Page::TitleChanged() {
  if (engine_.listener() && current()) engine_.listener()->TitleChange(dom_->Title());
}

void Page::LeaveScript() { engine_.LeaveScript(); }

BrowserEngine::BrowserEngine(EngineListener* listener) : listener_(listener) { PreparePictureDecoders(); }

BrowserEngine::~BrowserEngine() = default;

void BrowserEngine::Navigate(const std::string& target, bool noHistory) {
  Begin(NormalizeUrl(target), noHistory ? Move::Replace : Move::New, -1, true, true);
}

bool BrowserEngine::GoBack() {
  if (historyIndex_ <= 0) return false;
  const int32_t to = historyIndex_ - 1;
  if (ShownByCurrent(to)) {
    MoveWithinPage(history_[static_cast<size_t>(to)].url, Move::Back, to);
  } else {
    Begin(history_[static_cast<size_t>(to)].url, Move::Back, to, true, true);
  }
  return true;
}

bool BrowserEngine::GoForward() {
  if (historyIndex_ < 0 || static_cast<size_t>(historyIndex_ + 1) >= history_.size()) return false;
  const int32_t to = historyIndex_ + 1;
  if (ShownByCurrent(to)) {
    MoveWithinPage(history_[static_cast<size_t>(to)].url, Move::Forward, to);
  } else {
    Begin(history_[static_cast<size_t>(to)].url, Move::Forward, to, true, true);
  }
  return true;
}

bool BrowserEngine::ShownByCurrent(int32_t index) const {
  // Not while another page loads: that one is what the history moves from.
  return current_ && !load_ && !pending_.active && history_[static_cast<size_t>(index)].page.lock() == current_;
}

void BrowserEngine::GoHome() { Begin("about:blank", Move::New, -1, true, true); }

void BrowserEngine::Stop() {
  pending_ = Pending{};
  CancelLoad();
  // Pictures the shown page's layout asked for after its load stop too,
  // and what a loaded page's frames load since.
  if (current_) {
    current_->resources().CancelAll();
    current_->StopFrames();
  }
}

void BrowserEngine::CancelLoad() {
  if (!load_) return;
  // A page not yet here is not waited for; one here completes with what it has.
  if (load_->page) {
    load_->page->CancelLoad();
  } else {
    load_.reset();
  }
}

BrowserEngine::Loading::~Loading() {
  if (fetch) fetch->Cancel();
  if (page) page->CancelLoad();
}

void BrowserEngine::Refresh() {
  if (current_) Begin(current_->url(), Move::Reload, historyIndex_, false, true);
}

bool BrowserEngine::TakePageNavigation() {
  // A page that navigates from every load (or every handler) would keep the
  // host loading for good.
  uint32_t now = GetTickCount();
  while (!pageNavigations_.empty() && now - pageNavigations_.front() >= kPageNavigationWindowMs) {
    pageNavigations_.pop_front();
  }
  if (pageNavigations_.size() >= kMaxPageNavigations) return false;
  pageNavigations_.push_back(now);
  return true;
}

void BrowserEngine::RequestNavigation(const std::string& url) {
  if (TakePageNavigation()) Begin(url, Move::New, -1, true);
}

void BrowserEngine::RequestMoveWithinPage(const std::string& url) {
  // Past the rate the page still moves, but its history does not grow.
  MoveWithinPage(url, TakePageNavigation() ? Move::New : Move::Replace, -1);
}

void BrowserEngine::MoveWithinPage(const std::string& url, Move move, int32_t historyIndex) {
  std::shared_ptr<Page> page = current_;
  bool cancel = false;
  if (listener_) listener_->BeforeNavigate(url, &cancel);
  if (cancel || !page || current_ != page) return;
  Record(url, move, historyIndex);
  page->MoveTo(url);
}

void BrowserEngine::Record(const std::string& url, Move move, int32_t historyIndex) {
  switch (move) {
    case Move::New:
      if (historyIndex_ >= 0) history_.resize(static_cast<size_t>(historyIndex_ + 1));
      history_.push_back({url, {}});
      historyIndex_ = static_cast<int32_t>(history_.size()) - 1;
      break;
    case Move::Replace:
      if (historyIndex_ < 0) {
        history_.push_back({url, {}});
        historyIndex_ = 0;
      } else {
        history_[static_cast<size_t>(historyIndex_)].url = url;
      }
      break;
    case Move::Back:
    case Move::Forward: historyIndex_ = historyIndex; break;
    case Move::Reload: break;
  }
  if (historyIndex_ >= 0) history_[static_cast<size_t>(historyIndex_)].page = current_;
}

void BrowserEngine::Begin(const std::string& url, Move move, int32_t historyIndex, bool fireBefore, bool byHost) {
  bool cancel = false;
  if (fireBefore && listener_) listener_->BeforeNavigate(url, &cancel);
  if (cancel) return;
  // The host's navigation does not wait for the load in progress (up to
  // its resources' time): that load stops here, as Stop stops it.
  if (byHost) CancelLoad();
  pending_ = Pending{true, url, move, historyIndex};
  if (scriptDepth_ == 0) Schedule();
}

void BrowserEngine::LeaveScript() {
  if (scriptDepth_ > 0) --scriptDepth_;
  if (scriptDepth_ == 0 && pending_.active) Schedule();
}

void BrowserEngine::Schedule() {
  if (GetNavigationCompletion() == NavigationCompletion::AtNextPump && listener_) {
    if (scheduled_) return;
    if (listener_->ScheduleCompletion()) {
      scheduled_ = true;
      return;
    }
  }
  CompletePending();
}

void BrowserEngine::CompletePending() {
  scheduled_ = false;
  // A pump inside a running script (a page dialog's loop) must not replace
  // the page under it: the script's end schedules the navigation again. What
  // a loading page asks for is loaded by this loop once that load is done,
  // or at the next scheduled completion. A load whose page arrived holds
  // one script level of its own until it completes.
  const int loadDepth = load_ && load_->page ? 1 : 0;
  if (loading_ || scriptDepth_ > loadDepth) return;
  loading_ = true;
  // With a pump to come back at, a step waits for fetches only briefly.
  const bool pumped =
      GetNavigationCompletion() == NavigationCompletion::AtNextPump && listener_ && listener_->ScheduleCompletion();
  const LoadPatience patience{pumped ? WaitClock::now() + kStepWait : WaitClock::time_point::max(), !pumped};
  for (;;) {
    if (load_) {
      if (!StepLoad(patience)) break;
      load_.reset();
    }
    if (!pending_.active || scheduled_) break;
    Pending p = pending_;
    pending_ = Pending{};
    StartLoad(p);
  }
  loading_ = false;
}

void BrowserEngine::StartLoad(const Pending& p) {
  if (listener_) {
    listener_->DownloadBegin();
    listener_->ProgressChange(0, 100);
  }
  load_ = std::make_unique<Loading>();
  load_->p = p;
  load_->deadline = GetTickCount() + kResourceTimeMs;
  // Files are read at once; what comes over the network comes at a later pump.
  const std::string scheme = UrlScheme(p.url);
  load_->fetch = scheme == "http" || scheme == "https" ? FetchJob::Start(p.url, kMaxResourceBytes)
                                                       : FetchJob::Now(p.url, kMaxResourceBytes);
}

bool BrowserEngine::StepLoad(const LoadPatience& patience) {
  if (!load_->page) {
    FetchJob& fetch = *load_->fetch;
    if (!fetch.Wait(std::min(patience.until, RealTimeOf(load_->deadline))) && !patience.finish &&
        !PastDeadline(load_->deadline)) {
      return false;
    }
    if (fetch.done()) {
      Arrive(fetch.result);
    } else {
      fetch.Cancel();
      FetchResult late;
      late.url = load_->p.url;
      late.status = kFetchTimedOut;
      Arrive(late);
    }
    load_->fetch.reset();
  }
  std::shared_ptr<Page> page = load_->page;
  if (!page->StepLoad(patience)) return false;
  if (listener_) {
    listener_->ProgressChange(-1, 100);
    listener_->StatusTextChange("Done");
    listener_->DocumentComplete(page->url());
  }
  load_->page.reset();
  LeaveScript();
  return true;
}

void BrowserEngine::Arrive(const FetchResult& r) {
  const Pending& p = load_->p;
  bool tentative = false;
  std::string encoding = SniffPageEncoding(r.bytes, CharsetOfContentType(r.contentType), &tentative);
  std::string html = DecodeText(r.bytes, encoding);
  if (!r.ok) {
    if (listener_) listener_->NavigateError(p.url, r.status);
    if (html.empty()) html = kErrorPage;
  } else if (UrlScheme(p.url) == "about" && html.empty()) {
    html = kBlankPage;
  }
  // After a redirect the page, its history entry and its base are where the redirects ended.
  const std::string& url = r.url;
  std::unique_ptr<Dom> dom;
  try {
    dom = ParsePage(html, r.bytes, &encoding, tentative);
    current_ = std::make_shared<Page>(*this, url, std::move(dom), encoding);
  } catch (const std::bad_alloc&) {
    // Past the page's memory cap, or the system's.
    if (listener_) listener_->NavigateError(p.url, E_OUTOFMEMORY);
    current_ = std::make_shared<Page>(*this, url, Dom::Parse(kErrorPage), encoding);
  }
  load_->page = current_;
  // Navigations the page asks for while loading wait until it has completed.
  EnterScript();
  Record(url, p.move, p.historyIndex);
  std::string title = current_->dom().Title();
  if (listener_ && !title.empty()) listener_->TitleChange(title);
  current_->BeginLoad();
}

void BrowserEngine::RunTimers() {
  // Not from inside a script (a page dialog's pump) nor while a page loads.
  std::shared_ptr<Page> page = current_;
  if (!page || scriptDepth_ > 0 || loading_) return;
  // Pictures that arrived are laid out and drawn from here.
  page->resources().Poll();
  std::vector<std::shared_ptr<Page>> pages{page};
  page->PumpFrames(&pages);
  // The page and its frames take one share of the host's time: the pump
  // starts after the last of them whose scripts took some, so that a busy
  // one does not keep the rest waiting for good.
  const size_t first = pumpTurn_ % pages.size();
  for (size_t i = 0; i < pages.size() && page == current_; ++i) {
    const size_t at = (first + i) % pages.size();
    Page& next = *pages[at];
    if (next.Detached()) continue;  // removed by a script of this pump
    // Its hashchange waits for the share as its timers do.
    const bool due = !next.script().TimersWait();
    if (due) next.FireHashChange();
    next.script().Pump();
    if (due && next.script().TimersWait()) pumpTurn_ = at + 1;
  }
}

void BrowserEngine::SetViewSize(int32_t width, int32_t height) {
  viewWidth_ = std::max(width, 0);
  viewHeight_ = std::max(height, 0);
  if (current_ && (current_->scrollX() || current_->scrollY())) {
    current_->ScrollTo(current_->scrollX(), current_->scrollY());
  }
}

int32_t BrowserEngine::clientWidth() const {
  return std::max(0, viewWidth_ - (scrollBars_ ? GetSystemMetrics(SM_CXVSCROLL) : 0));
}

void BrowserEngine::Click(int32_t x, int32_t y) {
  std::shared_ptr<Page> page = current_;
  if (!page) return;
  Page* target = nullptr;
  if (Node* node = page->ElementAtView(x, y, &target)) {
    EnterScript();
    target->ClickElement(node);
    LeaveScript();
  }
}

}  // namespace platform::browser
