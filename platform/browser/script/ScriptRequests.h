#pragma once
// Internal to the page scripts: the requests a page's scripts send
// (XMLHttpRequest, and the external script elements they add), with the
// page's fetch rules: a file: URL only from a file page, an XMLHttpRequest
// to its page's origin only, each bounded by kMaxResourceBytes and
// kResourceTimeMs (or the request's own shorter timeout). An asynchronous
// request runs on a fetch thread; at most kMaxFetchesAtOnce run at a time,
// the rest wait in order. What arrived goes to the prelude's `arrived` at
// the host's pump, each delivery a script run, those of a pump within one
// budget (the rest at the next). A
// synchronous request waits on the host's thread, its wait counted against
// the running script's budget.

#include <duktape.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Types.h"
#include "platform/browser/net/Fetch.h"

namespace platform::browser {

class FetchJob;
class ScriptHost;

// Requests of one page that wait or run at once; past them one fails at once.
inline constexpr size_t kMaxPageRequests = 1000;

class ScriptRequests {
 public:
  ScriptRequests() = default;
  ~ScriptRequests();  // cancels what still runs
  ScriptRequests(const ScriptRequests&) = delete;
  ScriptRequests& operator=(const ScriptRequests&) = delete;

  // Puts send() and abort() among the prelude's natives (the object at `natives`).
  static void Install(duk_context* ctx, duk_idx_t natives);
  // Delivers what arrived, failed or is past its time, in the order sent,
  // as much as one budget's time allows.
  void Poll(ScriptHost& host);
  // Whether script elements' requests wait or run.
  bool ScriptsPending() const;
  // Waits until one running request is done, or `until`; false when none is.
  bool Wait(std::chrono::steady_clock::time_point until);

 private:
  struct Request {
    int32_t id = 0;
    bool script = false;     // a script element's (else an XMLHttpRequest's)
    bool refused = false;    // fails at the next delivery, unsent
    bool timeoutSet = false;  // its time is the script's own timeout
    std::string url;
    FetchRequest request;
    std::string mime;  // overrides the response's type when not empty
    DWORD timeoutMs = 0;
    DWORD deadline = 0;  // set when it starts
    std::shared_ptr<FetchJob> job;
  };
  static duk_ret_t SendFn(duk_context* ctx);
  static duk_ret_t AbortFn(duk_context* ctx);
  // Pushes the result object the prelude reads: status, statusText,
  // headers, text and error ("", "error", "timeout").
  static void PushResult(duk_context* ctx, const Request& r, const FetchResult* result, const char* error);
  void StartWaiting();

  std::vector<Request> requests_;  // in the order sent
  // Done, failed or past their time, with their error, waiting for delivery.
  std::deque<std::pair<Request, const char*>> arrived_;
  int32_t nextId_ = 1;
};

}  // namespace platform::browser
