#pragma once
// Internal to the browser engine: fetches that run beside the host's thread,
// and the pictures and style sheets of one page.
//
// A FetchJob runs one fetch on a thread of its own; the host's thread only
// looks at whether it is done, so a server that never answers holds nothing
// but that thread (which ends within the fetch's real-time backstop, or
// about a second after a cancel). Time bounds are kept by whoever polls,
// on the platform clock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Types.h"
#include "platform/browser/net/Fetch.h"

struct _cairo_surface;

namespace platform::browser {

// How long a page's resources may take: the page itself, and each script,
// picture and style sheet from when it was asked for (those a page names
// share one window from when it arrived), on the platform clock.
inline constexpr DWORD kResourceTimeMs = 10000;
// How long one step of a load may wait for fetches (real time), so that what
// a near server answers completes within the pump that asked for it.
inline constexpr std::chrono::milliseconds kStepWait{500};
using WaitClock = std::chrono::steady_clock;
// Real time until `deadline` on the platform clock (none once it passed).
WaitClock::time_point RealTimeOf(DWORD deadline);
bool PastDeadline(DWORD deadline);
// Fetches of one page at once; the others wait their turn.
inline constexpr size_t kMaxFetchesAtOnce = 6;
// Resources one page may have fetched; those past it are refused.
inline constexpr size_t kMaxPageImages = 1024;
inline constexpr size_t kMaxPageStyleSheets = 64;
inline constexpr size_t kMaxStyleSheetBytes = size_t{4} << 20;
inline constexpr size_t kMaxPageFonts = 32;
inline constexpr size_t kMaxFontFileBytes = size_t{8} << 20;
// What a picture's bytes become on its fetch's thread, as they arrive.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  // The next piece; false once no more is wanted (the picture is refused),
  // which ends the transfer.
  virtual bool Feed(std::string_view bytes) = 0;
  // All of it arrived: the picture (the caller owns it), or null.
  virtual _cairo_surface* Finish() = 0;
};

class FetchJob {
 public:
  // Makes, on the fetch's thread, what its bytes go to (a picture's
  // decoder that stops once `cancel` turns true).
  using Then = std::function<std::unique_ptr<PictureSink>(const std::atomic<bool>& cancel)>;
  // Starts fetching `url` on a thread of its own.
  static std::shared_ptr<FetchJob> Start(const std::string& url, size_t maxBytes, Then then = nullptr);
  // A job already done: `url` fetched on the caller's thread.
  static std::shared_ptr<FetchJob> Now(const std::string& url, size_t maxBytes, Then then = nullptr);
  // Starts sending a script's request on a thread of its own.
  static std::shared_ptr<FetchJob> Send(const std::string& url, size_t maxBytes, FetchRequest request);
  ~FetchJob();

  bool done() const;
  // Waits until done or `until`; whether done.
  bool Wait(WaitClock::time_point until);
  // Ends the transfer and its decoding soon; a job cancelled before it is
  // done reports kFetchTimedOut.
  void Cancel();
  // Threads of started jobs that have not ended, in this process.
  static size_t Running();

  // Once done:
  FetchResult result;
  _cairo_surface* image = nullptr;  // owned; what `then` decoded

 private:
  void Run(const std::string& url, size_t maxBytes, const Then& then, const FetchRequest* request = nullptr);

  mutable std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  std::atomic<bool> cancel_{false};
};

// The pictures, style sheets and font files of one page, by resolved URL. Fetched with
// the page's rules (a file only from a file page), at most
// kMaxFetchesAtOnce at a time, each in kResourceTimeMs.
class PageResources final {
 public:
  // A picture, linked style sheet or font file a page names, as written.
  struct Named {
    bool styleSheet = false;
    std::string ref;
    bool font = false;
  };
  // What a style sheet's text names that comes with it: its imports, then
  // its generated pictures and its fonts, as written.
  using SheetNames = std::function<std::vector<Named>(const std::string& css)>;

  // `resolve` reads a reference against the page's base; `decodePicture`
  // decodes a picture's bytes on the fetch's thread, within the page's
  // pixel budget; `sheetNames` reads each sheet that arrives.
  PageResources(std::string pageUrl, std::function<std::string(const std::string&)> resolve,
                FetchJob::Then decodePicture, SheetNames sheetNames);
  ~PageResources();

  // The page's memory account, which the pictures it takes in draw from:
  // `take` answers false past its cap (the picture is then left out, as a
  // broken one); `give` returns what they held when they go.
  void SetMemory(std::function<bool(size_t)> take, std::function<void(size_t)> give);

  // Starts fetching the pictures and linked style sheets the page names, in
  // document order, all to arrive by `deadline`.
  void Prefetch(const std::vector<Named>& named, DWORD deadline);
  // Takes in what arrived, refuses what is past its time, starts what waits.
  // True while anything is still to come.
  bool Poll();
  // Waits until nothing is to come, or `until`; whether nothing is.
  bool WaitAll(WaitClock::time_point until);
  // Waits until no style sheet is to come, their imports included, or
  // `until`; whether none is.
  bool WaitSheets(WaitClock::time_point until);
  // Refuses everything still to come.
  void CancelAll();
  // Bumped by every arrival, so that the layout knows to rebuild.
  unsigned version() const { return version_; }

  // What the page's layout asks for (layout/LayoutResources.h, through
  // the page). Nothing here waits: what has not arrived is answered as
  // absent, and asking for a resource not asked for before starts its fetch.
  // The picture `src` names, read against `base` (empty: the page's base);
  // null while it loads, and when it is refused or broken.
  _cairo_surface* Image(const std::string& src, const std::string& base);
  // Whether that picture failed for good (missing, refused, not a picture).
  bool ImageBroken(const std::string& src, const std::string& base);
  // A style sheet's text as the page keeps it: valid until the page's
  // resources change, its hash worked out once.
  struct SheetText {
    const std::string* text = nullptr;
    size_t hash = 0;
    std::string url;  // after redirects: its own references are read against it
  };
  // The style sheet `href` names, read against `base`; false while it loads
  // or when it failed.
  bool StyleSheet(const std::string& href, const std::string& base, SheetText* sheet);
  // The bytes of the font file `src` names, read against `base`; null
  // while it loads or when it failed. Valid while the page's resources are.
  const std::string* Font(const std::string& src, const std::string& base);

 private:
  enum class Kind { Image, StyleSheet, Font };
  enum class State { Waiting, Fetching, Ready, Failed };
  struct Entry {
    Kind kind = Kind::Image;
    State state = State::Waiting;
    DWORD deadline = 0;
    std::shared_ptr<FetchJob> job;
    _cairo_surface* image = nullptr;  // owned
    size_t charged = 0;               // the image's bytes, taken from the page's memory
    std::string text;                 // a style sheet's, decoded; a font file's bytes
    std::optional<size_t> textHash;   // of `text`, once asked
    std::string url;                  // after redirects
  };

  static Kind KindOf(const Named& named);
  std::string Absolute(const std::string& ref, const std::string& base);
  // The entry for `url`, asked for now; null when the page may not have it.
  Entry* Ask(const std::string& url, Kind kind, DWORD deadline);
  void Arrived(const std::string& url, Entry& entry);
  // WaitAll, or WaitSheets with `sheetsOnly`.
  bool Wait(WaitClock::time_point until, bool sheetsOnly);
  void StartWaiting();

  std::string pageUrl_;
  std::function<std::string(const std::string&)> resolve_;
  FetchJob::Then decodePicture_;
  SheetNames sheetNames_;
  std::function<bool(size_t)> take_;
  std::function<void(size_t)> give_;
  std::map<std::string, Entry> entries_;
  std::deque<std::string> waiting_;
  size_t fetching_ = 0;
  size_t images_ = 0;
  size_t sheets_ = 0;
  size_t fonts_ = 0;
  unsigned version_ = 0;
};

// Whether a link's rel names a style sheet to apply: "stylesheet" among its
// words in any case, and not "alternate".
bool RelNamesStyleSheet(const std::string& rel);

}  // namespace platform::browser
