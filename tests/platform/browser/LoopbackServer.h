#pragma once
// A python3 http.server on 127.0.0.1 and a port the system picks, serving a
// folder, for the life of the object. The path "user-agent" answers a page
// whose body is the User-Agent of the request; "nolength/NAME" sends the
// file NAME without a length, "slow/NAME" sends it 64 bytes every 0.2 s;
// "stall..." answers nothing for 300 s; "endless" sends bytes without end (for
// 60 s at most); "charset/LABEL/NAME" sends the file NAME
// as text/html with the (percent-encoded) charset LABEL; "redirect/URL"
// redirects to the (percent-encoded) URL, "moved/CODE/URL" (any method)
// with the status CODE; "seen" answers the requests received before it,
// one "METHOD /path" a line (with " body" for a POST or PUT). A POST or PUT to any path
// answers 201 "Made" with two X-Reply headers ("a", "b") and the body
// "METHOD X-Test-header request-body".

#include <string>

class LoopbackServer {
 public:
  explicit LoopbackServer(const std::string& folder);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  bool running() const { return port_ > 0; }
  // "http://127.0.0.1:<port>/" + path
  std::string Url(const std::string& path) const;

 private:
  int pid_ = -1;
  int port_ = 0;
  int outFd_ = -1;
};
