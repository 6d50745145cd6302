#include "platform/browser/net/ResourceLoader.h"

#include <cairo.h>

#include <algorithm>
#include <string_view>
#include <thread>

#include "platform/browser/net/Charset.h"
#include "platform/browser/Text.h"
#include "platform/clock/Clock.h"

namespace platform::browser {

bool RelNamesStyleSheet(const std::string& rel) {
  // rel is a list of words in any case; "alternate stylesheet" is not applied.
  bool sheet = false, alternate = false;
  std::string words = Lower(rel);
  size_t at = 0;
  while (at < words.size()) {
    size_t end = words.find_first_of(" \t\n\f\r", at);
    if (end == std::string::npos) end = words.size();
    std::string word = words.substr(at, end - at);
    sheet = sheet || word == "stylesheet";
    alternate = alternate || word == "alternate";
    at = end + 1;
  }
  return sheet && !alternate;
}

bool PastDeadline(DWORD deadline) { return static_cast<int32_t>(GetTickCount() - deadline) >= 0; }

WaitClock::time_point RealTimeOf(DWORD deadline) {
  const int32_t left = static_cast<int32_t>(deadline - GetTickCount());
  return WaitClock::now() + std::chrono::milliseconds(std::max(left, 0));
}

namespace {
// The threads of started jobs. A process on its way out stops their
// transfers and waits for them, so that none is still in the transfer
// library, or in this code, as the process takes them down. Made once the
// library is ready, this goes before the library's own clean-up.
class FetchThreads {
 public:
  static FetchThreads& Get() {
    static FetchThreads threads;
    return threads;
  }
  // Runs `work` on a thread of its own.
  template <class Work>
  void Start(Work work) {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    std::thread([this, work = std::move(work)]() mutable {
      work();
      std::lock_guard lock(mutex_);
      --running_;
      ended_.notify_all();
    }).detach();
  }
  size_t running() {
    std::lock_guard lock(mutex_);
    return running_;
  }
  ~FetchThreads() {
    StopAllTransfers();
    // A stop reaches a stalled transfer within a second; the bound keeps
    // a transfer that never asks from holding the process.
    std::unique_lock lock(mutex_);
    ended_.wait_for(lock, std::chrono::seconds(10), [this] { return running_ == 0; });
  }

 private:
  FetchThreads() { PrepareTransfers(); }

  std::mutex mutex_;
  std::condition_variable ended_;
  size_t running_ = 0;
};
}  // namespace

size_t FetchJob::Running() { return FetchThreads::Get().running(); }

std::shared_ptr<FetchJob> FetchJob::Start(const std::string& url, size_t maxBytes, Then then) {
  auto job = std::make_shared<FetchJob>();
  // The thread's own share ends with its work, before the thread is counted out.
  FetchThreads::Get().Start([job, url, maxBytes, then = std::move(then)]() mutable {
    job->Run(url, maxBytes, then);
    then = nullptr;
    job.reset();
  });
  return job;
}

std::shared_ptr<FetchJob> FetchJob::Now(const std::string& url, size_t maxBytes, Then then) {
  auto job = std::make_shared<FetchJob>();
  job->Run(url, maxBytes, then);
  return job;
}

std::shared_ptr<FetchJob> FetchJob::Send(const std::string& url, size_t maxBytes, FetchRequest request) {
  auto job = std::make_shared<FetchJob>();
  FetchThreads::Get().Start([job, url, maxBytes, request = std::move(request)]() mutable {
    job->Run(url, maxBytes, nullptr, &request);
    job.reset();
  });
  return job;
}

FetchJob::~FetchJob() {
  if (image) cairo_surface_destroy(image);
}

void FetchJob::Run(const std::string& url, size_t maxBytes, const Then& then, const FetchRequest* request) {
  std::unique_ptr<PictureSink> picture = then ? then(cancel_) : nullptr;
  FetchLimits limits{maxBytes, &cancel_, nullptr};
  if (picture) limits.onBytes = [&picture](std::string_view bytes) { return picture->Feed(bytes); };
  FetchResult r = Fetch(url, limits, request);
  // Decoded before the job is locked: asking whether it is done never waits.
  _cairo_surface* decoded = picture && r.ok && !cancel_ ? picture->Finish() : nullptr;
  picture.reset();
  if (then) r.bytes = std::string();  // the picture holds what it needs
  std::lock_guard lock(mutex_);
  if (cancel_) {
    if (decoded) cairo_surface_destroy(decoded);
    result.url = url;
    result.status = kFetchTimedOut;
  } else {
    result = std::move(r);
    image = decoded;
  }
  done_ = true;
  doneChanged_.notify_all();
}

bool FetchJob::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

bool FetchJob::Wait(WaitClock::time_point until) {
  std::unique_lock lock(mutex_);
  return doneChanged_.wait_until(lock, until, [this] { return done_; });
}

void FetchJob::Cancel() { cancel_ = true; }

PageResources::Kind PageResources::KindOf(const Named& named) {
  return named.font ? Kind::Font : named.styleSheet ? Kind::StyleSheet : Kind::Image;
}

PageResources::PageResources(std::string pageUrl, std::function<std::string(const std::string&)> resolve,
                             FetchJob::Then decodePicture, SheetNames sheetNames)
    : pageUrl_(std::move(pageUrl)),
      resolve_(std::move(resolve)),
      decodePicture_(std::move(decodePicture)),
      sheetNames_(std::move(sheetNames)) {}

PageResources::~PageResources() {
  for (auto& [url, entry] : entries_) {
    if (entry.job) entry.job->Cancel();
    if (entry.image) cairo_surface_destroy(entry.image);
    if (give_) give_(entry.charged);
  }
}

void PageResources::SetMemory(std::function<bool(size_t)> take, std::function<void(size_t)> give) {
  take_ = std::move(take);
  give_ = std::move(give);
}

std::string PageResources::Absolute(const std::string& ref, const std::string& base) {
  return base.empty() ? resolve_(ref) : ResolveUrl(base, ref);
}

void PageResources::Prefetch(const std::vector<Named>& named, DWORD deadline) {
  for (const Named& n : named) Ask(resolve_(n.ref), KindOf(n), deadline);
  StartWaiting();
}

PageResources::Entry* PageResources::Ask(const std::string& url, Kind kind, DWORD deadline) {
  auto found = entries_.find(url);
  if (found != entries_.end()) return found->second.kind == kind ? &found->second : nullptr;
  // A file the page may not reach, and what is past the page's count, fail
  // as missing ones do.
  size_t& count = kind == Kind::Image ? images_ : kind == Kind::Font ? fonts_ : sheets_;
  const size_t most = kind == Kind::Image ? kMaxPageImages : kind == Kind::Font ? kMaxPageFonts : kMaxPageStyleSheets;
  Entry entry;
  entry.kind = kind;
  entry.deadline = deadline;
  entry.url = url;
  const std::string scheme = UrlScheme(url);
  if (!PageMayReach(pageUrl_, url) || count >= most ||
      (scheme != "http" && scheme != "https" && scheme != "file")) {
    entry.state = State::Failed;
  } else {
    ++count;
    // Sheets go before the pictures waiting, as the page's scripts wait for
    // them (an import is named only once its sheet has come).
    auto at = waiting_.end();
    if (kind == Kind::StyleSheet) {
      at = std::find_if(waiting_.begin(), waiting_.end(),
                        [this](const std::string& queued) { return entries_.at(queued).kind != Kind::StyleSheet; });
    }
    waiting_.insert(at, url);
  }
  return &entries_.emplace(url, std::move(entry)).first->second;
}

void PageResources::StartWaiting() {
  while (fetching_ < kMaxFetchesAtOnce && !waiting_.empty()) {
    std::string url = std::move(waiting_.front());
    waiting_.pop_front();
    Entry& entry = entries_.at(url);
    if (PastDeadline(entry.deadline)) {
      entry.state = State::Failed;
      ++version_;
      continue;
    }
    FetchJob::Then then;
    size_t maxBytes = kMaxStyleSheetBytes;
    if (entry.kind == Kind::Image) {
      maxBytes = kMaxResourceBytes;
      then = decodePicture_;
    } else if (entry.kind == Kind::Font) {
      maxBytes = kMaxFontFileBytes;
    }
    entry.state = State::Fetching;
    entry.job = FetchJob::Start(url, maxBytes, std::move(then));
    ++fetching_;
  }
}

void PageResources::Arrived(const std::string& url, Entry& entry) {
  std::shared_ptr<FetchJob> job = std::move(entry.job);
  --fetching_;
  ++version_;
  entry.state = State::Failed;
  if (!job->result.ok) return;
  entry.url = job->result.url;
  if (entry.kind == Kind::Image) {
    entry.image = job->image;
    job->image = nullptr;
    if (!entry.image) return;
    const size_t bytes = cairo_surface_get_type(entry.image) == CAIRO_SURFACE_TYPE_IMAGE
                             ? static_cast<size_t>(cairo_image_surface_get_stride(entry.image)) *
                                   static_cast<size_t>(cairo_image_surface_get_height(entry.image))
                             : 0;
    if (take_ && !take_(bytes)) {
      cairo_surface_destroy(entry.image);
      entry.image = nullptr;
      return;
    }
    entry.charged = take_ ? bytes : 0;
    entry.state = State::Ready;
    return;
  }
  if (entry.kind == Kind::Font) {
    // Its bytes are read by the layout; they take room until the page goes.
    std::string& bytes = job->result.bytes;
    if (bytes.empty() || (take_ && !take_(bytes.size()))) return;
    entry.charged = take_ ? bytes.size() : 0;
    entry.text = std::move(bytes);
    entry.state = State::Ready;
    return;
  }
  // A style sheet is text in its own encoding (its BOM, the server's charset,
  // else the page's UTF-8); what it names is fetched as soon as it is here:
  // its imports, and its generated pictures, which take room.
  const FetchResult& r = job->result;
  entry.text = DecodeText(r.bytes, SniffResourceEncoding(r.bytes, CharsetOfContentType(r.contentType), "UTF-8"));
  entry.state = State::Ready;
  const DWORD deadline = entry.deadline;
  const std::string base = entry.url;
  for (const Named& n : sheetNames_(entry.text)) {
    if (!n.ref.empty()) Ask(ResolveUrl(base, n.ref), KindOf(n), deadline);
  }
  (void)url;
}

bool PageResources::Poll() {
  for (auto& [url, entry] : entries_) {
    if (entry.state != State::Fetching) continue;
    if (entry.job->done()) {
      Arrived(url, entry);
    } else if (PastDeadline(entry.deadline)) {
      entry.job->Cancel();
      entry.job.reset();
      entry.state = State::Failed;
      --fetching_;
      ++version_;
    }
  }
  StartWaiting();
  return fetching_ > 0 || !waiting_.empty();
}

bool PageResources::WaitAll(WaitClock::time_point until) { return Wait(until, false); }

bool PageResources::WaitSheets(WaitClock::time_point until) { return Wait(until, true); }

bool PageResources::Wait(WaitClock::time_point until, bool sheetsOnly) {
  while (Poll()) {
    // A sheet fetching is waited for first; a sheet in the queue waits for
    // any fetch to end.
    bool wanted = !sheetsOnly;
    const Entry* next = nullptr;
    for (const auto& [url, entry] : entries_) {
      const bool sheet = entry.kind == Kind::StyleSheet;
      if (sheet && (entry.state == State::Waiting || entry.state == State::Fetching)) wanted = true;
      if (entry.state == State::Fetching && (!next || (sheetsOnly && sheet && next->kind != Kind::StyleSheet))) {
        next = &entry;
      }
    }
    if (!wanted) return true;
    if (next && !next->job->Wait(until)) return false;
  }
  return true;
}

void PageResources::CancelAll() {
  for (const std::string& url : waiting_) entries_.at(url).state = State::Failed;
  waiting_.clear();
  for (auto& [url, entry] : entries_) {
    if (entry.state != State::Fetching) continue;
    if (entry.job->done()) {
      Arrived(url, entry);
      continue;
    }
    entry.job->Cancel();
    entry.job.reset();
    entry.state = State::Failed;
    --fetching_;
  }
  ++version_;
}

_cairo_surface* PageResources::Image(const std::string& src, const std::string& base) {
  if (src.empty()) return nullptr;
  const std::string url = Absolute(src, base);
  // One the layout asks for first (a script's picture, a style's) comes as
  // fetches do, files too: the layout that follows its arrival shows it.
  Entry* entry = Ask(url, Kind::Image, GetTickCount() + kResourceTimeMs);
  StartWaiting();
  return entry && entry->state == State::Ready ? entry->image : nullptr;
}

bool PageResources::ImageBroken(const std::string& src, const std::string& base) {
  if (src.empty()) return true;
  auto found = entries_.find(Absolute(src, base));
  return found != entries_.end() && found->second.state == State::Failed;
}

bool PageResources::StyleSheet(const std::string& href, const std::string& base, SheetText* sheet) {
  // The layout passes an import's quoted string with its single quotes.
  std::string ref = href;
  if (ref.size() >= 2 && (ref[0] == '\'' || ref[0] == '"') && ref.back() == ref[0]) ref = ref.substr(1, ref.size() - 2);
  if (ref.empty()) return false;
  Entry* entry = Ask(Absolute(ref, base), Kind::StyleSheet, GetTickCount() + kResourceTimeMs);
  StartWaiting();
  if (!entry || entry->state != State::Ready) return false;
  if (!entry->textHash) entry->textHash = std::hash<std::string>()(entry->text);
  sheet->text = &entry->text;
  sheet->hash = *entry->textHash;
  sheet->url = entry->url;
  return true;
}

const std::string* PageResources::Font(const std::string& src, const std::string& base) {
  if (src.empty()) return nullptr;
  Entry* entry = Ask(Absolute(src, base), Kind::Font, GetTickCount() + kResourceTimeMs);
  StartWaiting();
  return entry && entry->state == State::Ready ? &entry->text : nullptr;
}

}  // namespace platform::browser
