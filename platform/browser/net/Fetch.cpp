#include "platform/browser/net/Fetch.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/browser/BrowserInterfaces.h"
#include "platform/browser/Text.h"

namespace platform::browser {

namespace {

std::mutex optionMutex;
std::u16string userAgent = u"Mozilla/5.0 (compatible; platform browser engine)";
NavigationCompletion completion = NavigationCompletion::AtNextPump;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Removes "." and ".." segments of an absolute path.
std::string CleanPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 1;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string seg = path.substr(pos, end - pos);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (seg != ".") {
      parts.push_back(seg);
    }
    pos = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  // An empty last segment already ends the path with "/".
  bool trailing = path.ends_with("/.") || path.ends_with("/..");
  if (out.empty() || (trailing && out.back() != '/')) out += "/";
  return out;
}

// Splits "scheme://authority/path?query#fragment" into origin and the rest.
void SplitOrigin(const std::string& url, std::string* origin, std::string* rest) {
  size_t scheme = url.find(':');
  if (url.compare(scheme + 1, 2, "//") == 0) {
    size_t pathStart = url.find_first_of("/?#", scheme + 3);
    if (pathStart == std::string::npos) pathStart = url.size();
    *origin = url.substr(0, pathStart);
    *rest = url.substr(pathStart);
  } else {
    *origin = url.substr(0, scheme + 1);
    *rest = url.substr(scheme + 1);
  }
  if (rest->empty() || (*rest)[0] != '/') rest->insert(0, "/");
}

// One response's content as it arrives. A redirect's own content is
// dropped, though it counts against the bound.
struct Body {
  std::string bytes;
  size_t maxBytes;
  const std::function<bool(std::string_view)>* onBytes;
  CURL* curl = nullptr;
  std::string* headers = nullptr;  // the response's header lines
  bool located = false;            // the response has a Location header
  bool redirect = false;           // it is a redirect to follow
  size_t dropped = 0;              // bytes of redirects' content
  bool tooLarge = false;
};

bool IsRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

size_t WriteToBody(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<Body*>(out);
  if (body->redirect) {
    body->dropped += size * count;
    if (body->dropped > body->maxBytes) body->tooLarge = true;
    return body->tooLarge ? 0 : size * count;
  }
  if (body->bytes.size() + size * count > body->maxBytes ||
      (*body->onBytes && !(*body->onBytes)(std::string_view(data, size * count)))) {
    body->tooLarge = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, size * count);
  return size * count;
}

std::atomic<bool> stoppingAll{false};

// Asked at least once a second, also while the transfer stalls.
int CheckCancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return stoppingAll.load() || (cancel && static_cast<const std::atomic<bool>*>(cancel)->load()) ? 1 : 0;
}

// The header lines of the response; at their end, whether it is a redirect
// to follow (its content is then no one's).
size_t WriteHeader(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<Body*>(out);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    body->headers->clear();
    body->located = false;
  }
  body->headers->append(line);
  body->located = body->located || (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0);
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(body->curl, CURLINFO_RESPONSE_CODE, &status);
    body->redirect = IsRedirect(status) && body->located;
  }
  return size * count;
}

// The status line's reason phrase, then the header lines without it.
void SplitStatusLine(FetchResult* result) {
  std::string& h = result->headers;
  size_t end = h.find("\r\n");
  if (end == std::string::npos) return;
  std::string line = h.substr(0, end);
  size_t space = line.find(' ');
  space = space == std::string::npos ? std::string::npos : line.find(' ', space + 1);
  if (space != std::string::npos) result->statusText = line.substr(space + 1);
  h.erase(0, end + 2);
  // The blank line that ends them is no header.
  if (h.ends_with("\r\n\r\n")) h.resize(h.size() - 2);
  if (h == "\r\n") h.clear();
}

// What one hop of a transfer sends: the request's method and body until a
// redirect turns it into a GET.
struct Hop {
  std::string url;
  std::string method = "GET";
  bool withBody = false;
};

// Redirects a transfer follows at most.
constexpr int kMaxRedirects = 10;

// The request that follows a redirect of `status`: 303 turns anything but
// HEAD into a GET, 301 and 302 a POST; a GET sends no body.
void FollowRedirect(Hop* hop, long status, const char* next) {
  hop->url = next;
  if ((status == 303 && hop->method != "HEAD") || ((status == 301 || status == 302) && hop->method == "POST")) {
    hop->method = "GET";
    hop->withBody = false;
  }
}

// One request and its response into *body and *result (headers, type,
// status); the transfer's code, and in *next the redirect to follow (null
// for none; valid until `curl` is cleaned up).
CURLcode Perform(CURL* curl, const Hop& hop, const FetchLimits& limits, const FetchRequest* request,
                 curl_slist* headers, long timeoutMs, Body* body, FetchResult* result, const char** next) {
  std::string agent = Utf8(UserAgent());
  SetTransferOptions(curl, hop.url, agent);
  // Redirects are followed here, one request at a time, so that each one's
  // target is checked before anything is sent to it.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(timeoutMs, 1L));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
  // A length announced past the bound is refused before its body comes.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, limits.cancel);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, body);
  if (hop.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (hop.method != "GET" || hop.withBody) {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    // The library reads the body from the request itself while it sends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, hop.withBody ? request->body.data() : "");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(hop.withBody ? request->body.size() : 0));
  }
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  body->curl = curl;
  body->headers = &result->headers;
  body->redirect = false;
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  const char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  result->contentType = type ? type : "";
  result->httpStatus = static_cast<int32_t>(status);
  *next = nullptr;
  if (code == CURLE_OK && body->redirect) curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, next);
  return code;
}

FetchResult FetchHttp(const std::string& url, const FetchLimits& limits, const FetchRequest* request) {
  PrepareTransfers();
  FetchResult result;
  result.url = url;
  curl_slist* headers = nullptr;
  Hop hop{url};
  if (request) {
    hop.method = request->method;
    hop.withBody = !request->body.empty() && request->method != "HEAD";
    for (const auto& [name, value] : request->headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // The library's own "Expect: 100-continue" would hold a body back a second.
    headers = curl_slist_append(headers, "Expect:");
  }
  Body body{{}, limits.maxBytes, &limits.onBytes};
  const auto backstop = std::chrono::steady_clock::now() + std::chrono::seconds(kFetchBackstopSeconds);
  CURLcode code = CURLE_OK;
  bool refused = false;
  for (int redirects = 0;; ++redirects) {
    CURL* curl = curl_easy_init();
    if (!curl) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
    const long left = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(backstop - std::chrono::steady_clock::now()).count());
    const char* next = nullptr;
    code = Perform(curl, hop, limits, request, headers, left, &body, &result, &next);
    const long status = result.httpStatus;
    if (next) {
      const std::string scheme = UrlScheme(next);
      // Only to the web, only as often as a page may, and for a script's
      // request only within the origin it was sent to.
      refused = (scheme != "http" && scheme != "https") || redirects == kMaxRedirects ||
                (request && !request->origin.empty() && UrlOrigin(next) != request->origin);
      if (!refused) {
        FollowRedirect(&hop, status, next);
        result.url = hop.url;
      }
    }
    curl_easy_cleanup(curl);
    if (!next || refused) break;
  }
  curl_slist_free_all(headers);
  if (body.tooLarge || code != CURLE_OK || refused) {
    // No answer: a failed transfer shows nothing of what came.
    result.httpStatus = 0;
    result.headers.clear();
    result.contentType.clear();
    const bool tooLarge = body.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
    const bool stopped = code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_OPERATION_TIMEDOUT;
    result.status = tooLarge ? kFetchTooLarge : stopped ? kFetchTimedOut : INET_E_RESOURCE_NOT_FOUND;
    return result;
  }
  result.bytes = std::move(body.bytes);
  SplitStatusLine(&result);
  if (result.httpStatus >= 400) {
    result.status = result.httpStatus;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

void PrepareTransfers() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void StopAllTransfers() { stoppingAll = true; }

std::string UrlScheme(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon < 2) return {};  // "C:" style drive letters are no scheme
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return {};
  }
  return Lower(url.substr(0, colon));
}

std::string NormalizeUrl(const std::string& target) {
  if (!UrlScheme(target).empty()) return target;
  if (!target.empty() && target[0] == '/') return "file://" + target;
  return target;
}

std::string ResolveUrl(const std::string& base, const std::string& text) {
  // As URL parsers read them: C0 controls and spaces around go, tabs and
  // line breaks inside too.
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 0x20) --last;
  std::string relative;
  for (size_t i = first; i < last; ++i) {
    if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') relative += text[i];
  }
  if (!UrlScheme(relative).empty()) return relative;
  if (UrlScheme(base).empty()) return NormalizeUrl(relative);
  std::string origin, rest;
  SplitOrigin(base, &origin, &rest);
  if (relative.empty()) return base.substr(0, base.find('#'));
  if (relative.compare(0, 2, "//") == 0) return UrlScheme(base) + ":" + relative;
  std::string path = rest.substr(0, rest.find_first_of("?#"));
  if (relative[0] == '#') return base.substr(0, base.find('#')) + relative;
  if (relative[0] == '?') return origin + path + relative;
  size_t suffix = relative.find_first_of("?#");
  std::string relPath = relative.substr(0, suffix);
  std::string tail = suffix == std::string::npos ? "" : relative.substr(suffix);
  std::string joined = relPath[0] == '/' ? relPath : path.substr(0, path.rfind('/') + 1) + relPath;
  return origin + CleanPath(joined) + tail;
}

std::string FormEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 &&
        HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string UrlOrigin(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return UrlScheme(url) + ":";
  return Lower(url.substr(0, url.find_first_of("/?#", start + 3)));
}

bool PageMayReach(const std::string& pageUrl, const std::string& url) {
  return UrlScheme(url) != "file" || UrlScheme(pageUrl) == "file";
}

FetchResult Fetch(const std::string& url, const FetchLimits& limits, const FetchRequest* request) {
  std::string scheme = UrlScheme(url);
  FetchResult result;
  result.url = url;
  if (scheme == "about") {
    result.ok = true;
    return result;
  }
  if (scheme == "http" || scheme == "https") return FetchHttp(url, limits, request);
  if (scheme == "file") {
    std::string path = url.substr(5);
    if (path.compare(0, 2, "//") == 0) {
      size_t slash = path.find('/', 2);
      path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    path = PercentDecode(path.substr(0, path.find_first_of("?#")));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
      result.status = INET_E_RESOURCE_NOT_FOUND;
      return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
      result.status = INET_E_RESOURCE_NOT_FOUND;
      return result;
    }
    // Read up to one byte past the bound: a file that grows meanwhile is still refused.
    std::string bytes;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      bytes.append(chunk, static_cast<size_t>(in.gcount()));
      if (bytes.size() > limits.maxBytes ||
          (limits.onBytes && !limits.onBytes(std::string_view(chunk, static_cast<size_t>(in.gcount()))))) {
        result.status = kFetchTooLarge;
        return result;
      }
    }
    result.ok = true;  // an empty file: an empty page
    result.bytes = std::move(bytes);
    return result;
  }
  result.status = INET_E_RESOURCE_NOT_FOUND;
  return result;
}

void SetTransferOptions(void* curl, const std::string& url, const std::string& agent) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
}

std::u16string UserAgent() {
  std::lock_guard lock(optionMutex);
  return userAgent;
}

}  // namespace platform::browser

namespace platform {

HRESULT UrlMkSetSessionOption(DWORD option, const void* buffer, DWORD length, DWORD) {
  if (option != URLMON_OPTION_USERAGENT) return E_INVALIDARG;
  if (!buffer) return E_INVALIDARG;
  std::lock_guard lock(browser::optionMutex);
  browser::userAgent.assign(static_cast<const char16_t*>(buffer), length);
  return S_OK;
}

BOOL InternetQueryOptionW(void*, DWORD option, void* buffer, DWORD* length) {
  if (option != INTERNET_OPTION_USER_AGENT || !length) return FALSE;
  std::lock_guard lock(browser::optionMutex);
  const std::u16string& agent = browser::userAgent;
  DWORD room = *length;
  *length = static_cast<DWORD>(agent.size());
  if (!buffer || room < agent.size() + 1) return FALSE;
  auto* out = static_cast<char16_t*>(buffer);
  std::copy(agent.begin(), agent.end(), out);
  out[agent.size()] = 0;
  return TRUE;
}

void SetNavigationCompletion(NavigationCompletion mode) {
  std::lock_guard lock(browser::optionMutex);
  browser::completion = mode;
}

NavigationCompletion GetNavigationCompletion() {
  std::lock_guard lock(browser::optionMutex);
  return browser::completion;
}

}  // namespace platform
