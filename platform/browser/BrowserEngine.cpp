#include "platform/browser/BrowserEngine.h"

#include <algorithm>

#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/PageDocument.h"
#include "platform/browser/net/Charset.h"
#include "platform/browser/net/Fetch.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/paint/ImageDecoder.h"
#include "platform/browser/Text.h"
#include "platform/clock/Clock.h"
#include "platform/windows/Window.h"

namespace platform::browser {

namespace {

constexpr const char* kErrorPage =
    "<html><head><title>Navigation failed</title></head><body><p>The page cannot be displayed.</p></body></html>";

// Decodes a page's pictures on the fetches' threads as they arrive, all
// within the pixel budget of the page and its frames.
FetchJob::Then PagePictureDecoder(std::shared_ptr<PixelBudget> budget) {
  return [budget = std::move(budget)](const std::atomic<bool>& cancel) -> std::unique_ptr<PictureSink> {
    return std::make_unique<PictureDecoder>(*budget, cancel);
  };
}

}  // namespace

Node* RootFrameset(const Dom& dom) {
  Node* html = dom.DocumentElement();
  if (!html) return nullptr;
  for (Node* child : html->children) {
    if (child->IsElement() && child->tag == "frameset") return child;
  }
  return nullptr;
}

std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }
std::string FragmentOf(const std::string& url) { return url.substr(WithoutFragment(url).size()); }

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
      view_(*this),
      pictureBudget_(parent ? parent->pictureBudget_ : std::make_shared<PixelBudget>(kMaxPagePixelBytes)),
      resources_(url_, [this](const std::string& ref) { return Resolve(ref); }, PagePictureDecoder(pictureBudget_),
                 SheetNames),
      parent_(parent), depth_(parent ? parent->depth_ + 1 : 0) {
  if (parent_) dom_->memory().DrawFrom(parent_->dom_->memory());
  resources_.SetMemory([this](size_t bytes) { return dom_->memory().TryTake(bytes); },
                       [this](size_t bytes) { dom_->memory().Give(bytes); });
  script_ = std::make_unique<ScriptHost>(*dom_, *this);
  if (parent_) script_->ShareTimeWith(*top().script_);
}

Page::~Page() = default;

Page& Page::top() { return parent_ ? parent_->top() : *this; }

bool Page::current() const { return engine_.current().get() == this; }

std::vector<Page*> Page::frames() const { return load_.FramePages(); }

void Page::BeginLoad() { load_.Begin(); }

bool Page::StepLoad(const LoadPatience& patience) { return load_.Step(patience); }

void Page::CancelLoad() { load_.Cancel(); }

void Page::PumpFrames(std::vector<std::shared_ptr<Page>>* pages) { load_.PumpFrames(pages); }

void Page::StopFrames() { load_.StopFrames(); }

Node* Page::ElementAtView(int32_t x, int32_t y, Page** page) {
  Page* at = nullptr;
  Node* node = view_.ElementAtView(x, y, &at);
  if (page) *page = at;
  return node;
}

void Page::ClickElement(Node* node) { actions_.Click(node); }

void Page::SubmitForm(Node* form) { actions_.Submit(form); }

LaidOutBox Page::BoxOf(Node* node) { return view_.BoxOf(node); }

std::string Page::LaidOutStyle(Node* node, const std::string& property) { return view_.LaidOutStyle(node, property); }

ScriptHost* Page::FrameScript(Node* element) {
  if (!InDocument(element, *dom_)) return nullptr;
  Page* page = load_.FramePageNow(element);
  return page ? page->script_.get() : nullptr;
}

void Page::DocumentClosed() {
  if (parent_) parent_->load_.FrameDocumentClosed(this);
}

void Page::Unload() {
  // Nothing here waits for an answer: beforeunload comes just before unload.
  script_->DispatchEvent(nullptr, "beforeunload", false, nullptr);
  script_->DispatchEvent(nullptr, "unload", false, nullptr);
  for (Page* frame : frames()) {
    if (frame) frame->Unload();
  }
}

std::vector<Node*> Page::FrameElements() {
  std::vector<Node*> elements;
  for (const PageLoad::Frame& frame : load_.frames()) {
    // An object is a frame while it shows a document.
    if (frame.element->tag == "object" && !frame.page) continue;
    if (InDocument(frame.element, *dom_)) elements.push_back(frame.element);
  }
  return elements;
}

bool Page::Detached() {
  for (const Page* p = this; p->parent_; p = p->parent_) {
    if (!InDocument(p->frameElement_, *p->parent_->dom_)) return true;
    if (!p->parent_->load_.Holds(p)) return true;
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

void Page::NavigateTarget(const std::string& url, const std::string& target) {
  // What the page that asks may not reach, no frame it names may load.
  if (url.size() > kMaxPageUrlLength || !PageMayReach(ReachingUrl(), url)) return;
  const std::string name = Lower(target);
  if (name.empty() || name == "_self") return Navigate(url);
  if (name == "_parent" && parent_) return parent_->Navigate(url);
  if (name == "_parent" || name == "_top" || name == "_blank") return top().Navigate(url);
  Page* holder = nullptr;
  PageLoad::Frame* frame = top().load_.FrameNamed(target, &holder);
  // The view has no other window: a link to one it has not shows in its place.
  if (!frame) return top().Navigate(url);
  if (frame->page && url.find('#') != std::string::npos && WithoutFragment(url) == WithoutFragment(frame->page->url_)) {
    frame->page->MoveTo(url);
  } else {
    holder->load_.NavigateFrame(frame->element, url);
  }
}



void Page::ScriptNavigate(const std::string& url) {
  if (url.size() <= kMaxPageUrlLength) Navigate(Resolve(url));
}

const std::string& Page::ReachingUrl() const { return parent_ && UrlScheme(url_) == "about" ? parent_->ReachingUrl() : url_; }

std::string Page::Resolve(const std::string& url) {
  // A blank document's URLs are its parent's, as its origin is.
  if (parent_ && UrlScheme(url_) == "about") return parent_->Resolve(url);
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
  if (url.size() > kMaxPageUrlLength || !PageMayReach(ReachingUrl(), url)) return;
  const bool samePage = url.find('#') != std::string::npos && WithoutFragment(url) == WithoutFragment(url_);
  // A frame's document navigates its frame.
  if (parent_) {
    if (samePage) {
      MoveTo(url);
    } else {
      parent_->load_.NavigateFrame(frameElement_, url);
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
    ScrollTo(view_.scrollX(), 0);
  } else if (Node* place = dom_->FindElement([&](const Node* n) {
               const std::string* id = n->Attribute("id");
               return id && *id == fragment;
             })) {
    ScrollTo(view_.scrollX(), BoxOf(place).y);
  } else if (Node* anchor = dom_->FindElement([&](const Node* n) {
               const std::string* name = n->Attribute("name");
               return n->tag == "a" && name && *name == fragment;
             })) {
    ScrollTo(view_.scrollX(), BoxOf(anchor).y);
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


bool Page::LinkedStyleSheet(Node* node, std::string* text) {
  const std::string* rel = node->Attribute("rel");
  const std::string* href = node->Attribute("href");
  PageResources::SheetText sheet;
  if (node->tag != "link" || !rel || !href || !RelNamesStyleSheet(*rel) || !resources_.StyleSheet(*href, "", &sheet)) {
    return false;
  }
  // A sheet a redirect brought from another origin is no text of the page's.
  if (sheet.url != Resolve(*href) && UrlOrigin(sheet.url) != Origin()) return false;
  *text = *sheet.text;
  return true;
}

void Page::View(int32_t* width, int32_t* height, int32_t* scrollX, int32_t* scrollY) {
  *width = view_.FramesetWidth();
  *height = view_.ViewHeight();
  *scrollX = view_.scrollX();
  *scrollY = view_.scrollY();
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

void Page::EnterScript() { engine_.EnterScript(); }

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
  if (current_) current_->Unload();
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
