#include "platform/browser/net/Fetch.h"

#include <curl/curl.h>

#include <algorithm>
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

std::string PercentDecode(const std::string& s) {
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

struct Body {
  std::string bytes;
  size_t maxBytes;
  const std::function<bool(std::string_view)>* onBytes;
  bool tooLarge = false;
};

size_t WriteToBody(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<Body*>(out);
  if (body->bytes.size() + size * count > body->maxBytes ||
      (*body->onBytes && !(*body->onBytes)(std::string_view(data, size * count)))) {
    body->tooLarge = true;
    return 0;  // ends the transfer
  }
  body->bytes.append(data, size * count);
  return size * count;
}

// Asked at least once a second, also while the transfer stalls.
int CheckCancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return cancel && static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

// The header lines of the last response (a redirect's are dropped when
// the next status line comes).
size_t WriteHeader(char* data, size_t size, size_t count, void* out) {
  auto* headers = static_cast<std::string*>(out);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) headers->clear();
  headers->append(line);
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

FetchResult FetchHttp(const std::string& url, const FetchLimits& limits, const FetchRequest* request) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  FetchResult result;
  result.url = url;
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.status = INET_E_RESOURCE_NOT_FOUND;
    return result;
  }
  std::string agent = Utf8(UserAgent());
  Body body{{}, limits.maxBytes, &limits.onBytes};
  SetTransferOptions(curl, url, agent);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kFetchBackstopSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // A length announced past the bound is refused before its body comes.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, limits.cancel);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
  curl_slist* headers = nullptr;
  if (request) {
    if (request->method == "HEAD") {
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request->method != "GET" || !request->body.empty()) {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request->method.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request->body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
    }
    for (const auto& [name, value] : request->headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // The library's own "Expect: 100-continue" would hold a body back a second.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
  CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  const char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  if (type) result.contentType = type;
  // The library writes URLs its own way: only a redirect replaces the one asked for.
  long redirects = 0;
  const char* effective = nullptr;
  curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &redirects);
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
  if (redirects > 0 && effective) result.url = effective;
  curl_easy_cleanup(curl);
  if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.status = kFetchTooLarge;
    return result;
  }
  if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_OPERATION_TIMEDOUT) {
    result.status = kFetchTimedOut;
    return result;
  }
  if (code != CURLE_OK) {
    result.status = INET_E_RESOURCE_NOT_FOUND;
    return result;
  }
  result.bytes = std::move(body.bytes);
  result.httpStatus = static_cast<int32_t>(status);
  SplitStatusLine(&result);
  if (status >= 400) {
    result.status = static_cast<int32_t>(status);
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace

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
