#include "platform/browser/script/ScriptRequests.h"

#include <algorithm>
#include <cstring>

#include "platform/browser/net/Charset.h"
#include "platform/browser/net/ResourceLoader.h"
#include "platform/browser/script/ScriptBindings.h"
#include "platform/browser/Text.h"
#include "platform/clock/Clock.h"

namespace platform::browser {

namespace {

// How long a synchronous request's wait goes before the budget is asked again.
constexpr std::chrono::milliseconds kSyncPoll{20};

// The page's rules for a request of its scripts.
bool MayRequest(const std::string& pageUrl, const std::string& url, bool script) {
  const std::string scheme = UrlScheme(url);
  if (scheme != "http" && scheme != "https" && scheme != "file") return false;
  if (!PageMayReach(pageUrl, url)) return false;
  return script || UrlOrigin(url) == UrlOrigin(pageUrl);
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

ScriptRequests& RequestsOf(duk_context* ctx) { return *ContextOf(ctx).requests; }

}  // namespace

ScriptRequests::~ScriptRequests() {
  for (Request& r : requests_) {
    if (r.job) r.job->Cancel();
  }
}

void ScriptRequests::Install(duk_context* ctx, duk_idx_t natives) {
  DefineMethod(ctx, natives, "send", SendFn, 7);
  DefineMethod(ctx, natives, "abort", AbortFn, 1);
}

void ScriptRequests::PushResult(duk_context* ctx, const Request& r, const FetchResult* result, const char* error) {
  duk_push_object(ctx);
  const bool answered = result && (result->ok || result->httpStatus > 0) && !*error;
  // A file that was read answers as a server's success would.
  const bool file = answered && result->httpStatus == 0;
  duk_push_int(ctx, answered ? (file ? 200 : result->httpStatus) : 0);
  duk_put_prop_string(ctx, -2, "status");
  PushString(ctx, answered ? (file ? "OK" : result->statusText) : "");
  duk_put_prop_string(ctx, -2, "statusText");
  PushString(ctx, answered ? result->headers : "");
  duk_put_prop_string(ctx, -2, "headers");
  std::string text;
  if (answered) {
    std::string label = CharsetOfContentType(r.mime.empty() ? result->contentType : r.mime);
    text = DecodeText(result->bytes, SniffResourceEncoding(result->bytes, label, "UTF-8"));
  }
  PushString(ctx, text);
  duk_put_prop_string(ctx, -2, "text");
  // The bytes as they came, for a response asked for as an ArrayBuffer.
  const size_t size = answered ? result->bytes.size() : 0;
  void* bytes = duk_push_fixed_buffer(ctx, size);
  if (size > 0) std::memcpy(bytes, result->bytes.data(), size);
  duk_push_buffer_object(ctx, -1, 0, size, DUK_BUFOBJ_ARRAYBUFFER);
  duk_remove(ctx, -2);
  duk_put_prop_string(ctx, -2, "bytes");
  duk_push_string(ctx, answered ? "" : *error ? error : "error");
  duk_put_prop_string(ctx, -2, "error");
}

// send(method, url, headers, body, sync, timeoutMs, kind): an id for an
// asynchronous request (delivered later), the result object for a
// synchronous one; a synchronous one the page may not send throws.
// `headers` is an array of [name, value]; kind is "script" or a MIME type
// that overrides the response's.
duk_ret_t ScriptRequests::SendFn(duk_context* ctx) {
  ScriptRequests& self = RequestsOf(ctx);
  Request r;
  r.request.method = Arg(ctx, 0, 64);
  const std::string pageUrl = SiteOf(ctx).CurrentUrl();
  r.url = ResolveUrl(pageUrl, Arg(ctx, 1, kMaxPageUrlLength));
  bool valid = !HasLineBreak(r.request.method);
  if (duk_is_array(ctx, 2)) {
    duk_size_t count = duk_get_length(ctx, 2);
    for (duk_size_t i = 0; i < count; ++i) {
      duk_get_prop_index(ctx, 2, static_cast<duk_uarridx_t>(i));
      duk_get_prop_index(ctx, -1, 0);
      duk_get_prop_index(ctx, -2, 1);
      std::string name = Arg(ctx, -2, 4096), value = Arg(ctx, -1, 65536);
      valid = valid && !HasLineBreak(name) && !HasLineBreak(value) && name.find(':') == std::string::npos;
      r.request.headers.emplace_back(std::move(name), std::move(value));
      duk_pop_3(ctx);
    }
  }
  r.request.body = Arg(ctx, 3, kMaxResourceBytes);
  const bool sync = duk_to_boolean(ctx, 4);
  const double timeout = duk_to_number(ctx, 5);
  const std::string kind = Arg(ctx, 6, 256);
  r.script = kind == "script";
  if (!r.script) r.mime = kind;
  // What the page may not request, no redirect may reach for it either.
  if (!r.script) r.request.origin = UrlOrigin(pageUrl);
  r.timeoutSet = timeout >= 1 && timeout < kResourceTimeMs;
  r.timeoutMs = r.timeoutSet ? static_cast<DWORD>(timeout) : kResourceTimeMs;
  r.refused = !valid || r.url.size() > kMaxPageUrlLength || !MayRequest(pageUrl, r.url, r.script) ||
              self.requests_.size() >= kMaxPageRequests;
  if (sync) {
    if (r.refused) (void)duk_error(ctx, DUK_ERR_ERROR, "NetworkError: the request may not be sent");
    // However quickly each is answered, a loop of them spends the budget.
    CheckBudget(ctx, true);
    r.deadline = GetTickCount() + r.timeoutMs;
    // Ended however the wait ends: by its time, or by the budget's error.
    struct CancelUnlessDone {
      std::shared_ptr<FetchJob> job;
      ~CancelUnlessDone() {
        if (!job->done()) job->Cancel();
      }
    } wait{FetchJob::Send(r.url, kMaxResourceBytes, r.request)};
    const char* error = "";
    while (!wait.job->Wait(WaitClock::now() + kSyncPoll)) {
      if (PastDeadline(r.deadline)) {
        error = r.timeoutSet ? "timeout" : "error";
        break;
      }
      CheckBudget(ctx, true);
    }
    PushResult(ctx, r, *error ? nullptr : &wait.job->result, error);
    return 1;
  }
  r.id = self.nextId_++;
  duk_push_int(ctx, r.id);
  self.requests_.push_back(std::move(r));
  self.StartWaiting();
  return 1;
}

duk_ret_t ScriptRequests::AbortFn(duk_context* ctx) {
  ScriptRequests& self = RequestsOf(ctx);
  const int32_t id = duk_to_int32(ctx, 0);
  auto it = std::find_if(self.requests_.begin(), self.requests_.end(), [id](const Request& r) { return r.id == id; });
  if (it != self.requests_.end()) {
    if (it->job) it->job->Cancel();
    self.requests_.erase(it);
    self.StartWaiting();
  }
  return 0;
}

void ScriptRequests::StartWaiting() {
  size_t running = 0;
  for (const Request& r : requests_) running += r.job ? 1 : 0;
  for (Request& r : requests_) {
    if (running >= kMaxFetchesAtOnce) break;
    if (r.job || r.refused) continue;
    r.deadline = GetTickCount() + r.timeoutMs;
    r.job = FetchJob::Send(r.url, kMaxResourceBytes, r.request);
    ++running;
  }
}

void ScriptRequests::Poll(ScriptHost& host) {
  // Taken out first: the deliveries' scripts send and abort others.
  for (auto it = requests_.begin(); it != requests_.end();) {
    const char* error = nullptr;
    if (it->refused) {
      error = "error";
    } else if (it->job && it->job->done()) {
      error = "";
    } else if (it->job && PastDeadline(it->deadline)) {
      it->job->Cancel();
      error = it->timeoutSet ? "timeout" : "error";
    }
    if (!error) {
      ++it;
      continue;
    }
    arrived_.emplace_back(std::move(*it), error);
    it = requests_.erase(it);
  }
  StartWaiting();
  // A poll's deliveries share one budget; those past it wait for the next poll.
  const DWORD start = GetTickCount();
  ScriptHost::OneBudget one(host);
  while (!arrived_.empty() && GetTickCount() - start < static_cast<DWORD>(ScriptBudget().count())) {
    auto [r, error] = std::move(arrived_.front());
    arrived_.pop_front();
    const FetchResult* result = r.job && r.job->done() && !*error ? &r.job->result : nullptr;
    host.RunWithinBudget(
        [&, &r = r, error = error](duk_context* ctx) {
          duk_push_global_stash(ctx);
          duk_get_prop_string(ctx, -1, "arrived");
          duk_push_int(ctx, r.id);
          PushResult(ctx, r, result, result ? "" : error);
          duk_call(ctx, 2);
        },
        nullptr);
  }
}

bool ScriptRequests::ScriptsPending() const {
  return std::any_of(requests_.begin(), requests_.end(), [](const Request& r) { return r.script; }) ||
         std::any_of(arrived_.begin(), arrived_.end(), [](const auto& a) { return a.first.script; });
}

bool ScriptRequests::Wait(std::chrono::steady_clock::time_point until) {
  if (!arrived_.empty()) return true;
  for (const Request& r : requests_) {
    if (r.refused || (r.job && r.job->done())) return true;
  }
  for (const Request& r : requests_) {
    if (r.job) return r.job->Wait(until);
  }
  return false;
}

}  // namespace platform::browser
