/*
 * Runs a small Python HTTP server as a child process for as long as the object lives. The
 * constructor spawns it with a pipe as its standard output, then blocks until the child prints the
 * line naming the port the system gave it. That number is what Url builds addresses from and what
 * makes running() true. If the pipe, the spawn or the child fails before then, the constructor
 * just returns with port_ still 0, so callers check running() first. The destructor ends the
 * child, waits for it and then closes the pipe.
 */
#include "LoopbackServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

LoopbackServer::LoopbackServer(const std::string& folder) {
  int out[2];
  // out[0] is the end to read and out[1] the end to write. On failure the members keep their
  // defaults, which the destructor skips.
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child, in the order they are added, before python3 starts. Descriptor
  // 1 becomes the pipe, so the port line reaches the parent.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // http.server logs each request to standard error, which would otherwise mix with the output of
  // the tests.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string dir = folder;
  // http.server over the folder; "/user-agent" answers a page whose body is
  // the request's User-Agent.
  const char* program =
      "import functools, http.server, os, sys, time, urllib.parse\n"
      "seen = []\n"
      "class Handler(http.server.SimpleHTTPRequestHandler):\n"
      "    def moved(self):\n"
      "        code, target = self.path[7:].split('/', 1)\n"
      "        self.send_response(int(code))\n"
      "        self.send_header('Location', urllib.parse.unquote(target))\n"
      "        self.send_header('Content-Length', '5')\n"
      "        self.end_headers()\n"
      "        self.wfile.write(b'moved')\n"
      "    def do_GET(self):\n"
      "        if self.path == '/seen':\n"
      "            body = '\\n'.join(seen).encode('latin-1')\n"
      "            self.send_response(200)\n"
      "            self.send_header('Content-Length', str(len(body)))\n"
      "            self.end_headers()\n"
      "            return self.wfile.write(body)\n"
      "        seen.append(self.command + ' ' + self.path)\n"
      "        if self.path.startswith('/moved/'):\n"
      "            return self.moved()\n"
      "        if self.path.startswith(('/nolength/', '/slow/')):\n"
      "            return self.send_file()\n"
      "        if self.path.startswith('/charset/'):\n"
      "            label, name = self.path[9:].split('/', 1)\n"
      "            with open(os.path.join(sys.argv[1], name), 'rb') as f:\n"
      "                body = f.read()\n"
      "            self.send_response(200)\n"
      "            self.send_header('Content-Type', 'text/html; charset=' + urllib.parse.unquote(label))\n"
      "            self.send_header('Content-Length', str(len(body)))\n"
      "            self.end_headers()\n"
      "            return self.wfile.write(body)\n"
      "        if self.path.startswith('/redirect/'):\n"
      "            self.send_response(302)\n"
      "            self.send_header('Location', urllib.parse.unquote(self.path[10:]))\n"
      "            self.send_header('Content-Length', '0')\n"
      "            return self.end_headers()\n"
      "        if self.path.startswith('/stall'):\n"
      "            time.sleep(300)\n"
      "            return\n"
      "        if self.path == '/endless':\n"
      "            self.send_response(200)\n"
      "            self.end_headers()\n"
      "            end = time.time() + 60\n"
      "            try:\n"
      "                while time.time() < end:\n"
      "                    self.wfile.write(b'x' * (1 << 20))\n"
      "            except OSError:\n"
      "                pass\n"
      "            return\n"
      "        if self.path != '/user-agent':\n"
      "            return super().do_GET()\n"
      "        body = ('<html><body>' + self.headers.get('User-Agent', '') + '</body></html>').encode()\n"
      "        self.send_response(200)\n"
      "        self.send_header('Content-Type', 'text/html; charset=utf-8')\n"
      "        self.send_header('Content-Length', str(len(body)))\n"
      "        self.end_headers()\n"
      "        self.wfile.write(body)\n"
      "    def do_POST(self):\n"
      "        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))\n"
      "        seen.append(self.command + ' ' + self.path + ' ' + body.decode('latin-1'))\n"
      "        if self.path.startswith('/moved/'):\n"
      "            return self.moved()\n"
      "        reply = ' '.join([self.command, self.headers.get('X-Test', ''), body.decode('latin-1')]).encode('latin-1')\n"
      "        self.send_response(201, 'Made')\n"
      "        self.send_header('X-Reply', 'a')\n"
      "        self.send_header('X-Reply', 'b')\n"
      "        self.send_header('Content-Length', str(len(reply)))\n"
      "        self.end_headers()\n"
      "        self.wfile.write(reply)\n"
      "    do_PUT = do_POST\n"
      "    def send_file(self):\n"
      "        kind, name = self.path[1:].split('/', 1)\n"
      "        with open(os.path.join(sys.argv[1], name), 'rb') as f:\n"
      "            body = f.read()\n"
      "        self.send_response(200)\n"
      "        if kind == 'slow':\n"
      "            self.send_header('Content-Length', str(len(body)))\n"
      "        self.end_headers()\n"
      "        for i in range(0, len(body), 64):\n"
      "            self.wfile.write(body[i:i + 64])\n"
      "            self.wfile.flush()\n"
      "            if kind == 'slow':\n"
      "                time.sleep(0.2)\n"
      "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),\n"
      "    functools.partial(Handler, directory=sys.argv[1]))\n"
      "print('Serving HTTP on 127.0.0.1 port %d' % server.server_address[1], flush=True)\n"
      "server.serve_forever()\n";
  // After "-c" and the program text, the next argument is sys.argv[1] in Python, the folder the
  // handlers read from.
  const char* argv[] = {"python3", "-c", program, dir.c_str(), nullptr};
  pid_t pid;
  // posix_spawnp looks for python3 on the PATH and returns an error number directly instead of
  // setting errno.
  int rc = posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own copy of the write end. Otherwise a child that exits without
  // printing a port would never cause an end of file, and the read loop below would block forever.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return;
  }
  pid_ = pid;
  // "Serving HTTP on 127.0.0.1 port 43517"
  std::string line;
  char c;
  // The child binds and listens before it prints, so a connection made as soon as this loop ends
  // is queued even if serve_forever has not started yet.
  while (read(out[0], &c, 1) == 1) {
    if (c == '\n') {
      line += ' ';
      // In the sample line " port " starts at index 25, so the digits start at 25 + 6 = 31, and
      // atoi stops at the space added above.
      size_t at = line.find(" port ");
      if (at != std::string::npos) {
        port_ = std::atoi(line.c_str() + at + 6);
        break;
      }
      // A line without a port is dropped. If the output ends first, the loop ends too and port_
      // stays 0.
      line.clear();
    } else {
      line += c;
    }
  }
  // Only that line goes to standard output; the request log goes nowhere.
  outFd_ = out[0];
}

LoopbackServer::~LoopbackServer() {
  // The test matters: kill with the default pid_ of -1 would signal every process this user may
  // signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Waiting reaps the child, so no zombie is left, and the port is no longer served once the
    // destructor returns.
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}
