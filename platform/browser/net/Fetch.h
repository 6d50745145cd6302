#pragma once
// Internal to the browser engine: URLs and loading what they name.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Types.h"

namespace platform::browser {

// A path becomes a file URL; about:, file:, http(s): and other schemes stay.
std::string NormalizeUrl(const std::string& target);
// `text` read against `base` (scheme-relative, absolute and relative paths,
// queries and fragments; "." and ".." segments removed). Blanks around
// `text` and tabs and line breaks inside it do not count.
std::string ResolveUrl(const std::string& base, const std::string& text);
// The scheme in lower case, empty when there is none.
std::string UrlScheme(const std::string& url);
// "scheme://host:port" as written, in lower case; for a URL of no host,
// "scheme:". Two URLs are of one origin when theirs are equal.
std::string UrlOrigin(const std::string& url);
// %XX escapes decoded; a "%" without two hex digits stays as it is.
std::string PercentDecode(std::string_view text);
// "+" and %XX form encoding of a name or value.
std::string FormEncode(const std::string& text);

// A page whose URL is not a file: URL reaches no file: URL, neither as a
// subresource nor by a navigation of its own; file: pages reach anything.
bool PageMayReach(const std::string& pageUrl, const std::string& url);

struct FetchResult {
  bool ok = false;          // content arrived with a success status
  int32_t status = 0;       // the navigation error: an HTTP status, or a result code
  std::string bytes;        // the content as it arrived (also with an HTTP error status)
  std::string contentType;  // the Content-Type header's value, empty for none
  std::string url;          // where the content came from, after redirects
  int32_t httpStatus = 0;   // the last response's status code; 0 for none (a file)
  std::string statusText;   // its reason phrase
  std::string headers;      // its header lines, each ended by CR LF
};
// What a page's script sends beyond a plain GET. Header names and values
// hold no line breaks (the caller checks).
struct FetchRequest {
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When not empty, the origin (UrlOrigin) a redirect may lead to: one that
  // leads elsewhere ends the request as a network error, unsent.
  std::string origin;
};
// What one fetch may take: a page, script, style sheet or image past
// `maxBytes` is refused (kFetchTooLarge); one whose `cancel` turns true ends
// within about a second (kFetchTimedOut). Transfers that stall end on their
// own after kFetchBackstopSeconds of real time, whatever the caller's clock.
inline constexpr size_t kMaxResourceBytes = size_t{64} << 20;
inline constexpr long kFetchBackstopSeconds = 30;
inline constexpr int32_t kFetchTooLarge = static_cast<int32_t>(0x800C0008);  // INET_E_DOWNLOAD_FAILURE
inline constexpr int32_t kFetchTimedOut = static_cast<int32_t>(0x800C000B);  // INET_E_CONNECTION_TIMEOUT
struct FetchLimits {
  size_t maxBytes = kMaxResourceBytes;
  const std::atomic<bool>* cancel = nullptr;
  // Told each piece of the content as it arrives; false ends the transfer
  // (kFetchTooLarge).
  std::function<bool(std::string_view)> onBytes;
};
// Loads a file, http(s) or about: URL with the process user agent. Only
// regular files are read (a pipe or device could block or never end).
// `request` (null for a plain GET) applies to http(s) only.
FetchResult Fetch(const std::string& url, const FetchLimits& limits = {}, const FetchRequest* request = nullptr);

// Readies the transfer library, once per process; any thread may ask.
void PrepareTransfers();
// Ends every http(s) transfer in progress soon, as a cancel would, and those
// begun later at once: for a process on its way out.
void StopAllTransfers();

std::u16string UserAgent();
// The options every transfer of a curl handle (a CURL*) shares: the URL, the
// user agent, redirects, connection time-out, no signals.
void SetTransferOptions(void* curl, const std::string& url, const std::string& agent);

}  // namespace platform::browser
