#pragma once
// Internal to the browser engine: URLs and loading what they name.

#include <string>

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
// "+" and %XX form encoding of a name or value.
std::string FormEncode(const std::string& text);

// A page whose URL is not a file: URL reaches no file: URL, neither as a
// subresource nor by a navigation of its own; file: pages reach anything.
bool PageMayReach(const std::string& pageUrl, const std::string& url);

struct FetchResult {
  bool ok = false;          // content arrived with a success status
  int32_t status = 0;       // the navigation error: an HTTP status, or a result code
  std::string bytes;        // the content as it arrived
  std::string contentType;  // the Content-Type header's value, empty for none
  std::string url;          // where the content came from, after redirects
};
// Loads a file, http(s) or about: URL with the process user agent.
FetchResult Fetch(const std::string& url);

std::u16string UserAgent();
// The options every transfer of a curl handle (a CURL*) shares: the URL, the
// user agent, redirects, connection time-out, no signals.
void SetTransferOptions(void* curl, const std::string& url, const std::string& agent);

}  // namespace platform::browser
