#!/usr/bin/env python3
"""The libraries' own QUnit suites in the web view and in chromium; run by
scripts/compare-suites.sh.

Usage: compare-suites.py DRIVER CHROMIUM SUITES WORK [ONLY]

Each archive of SUITES (../shared/suites) is unpacked into WORK and given the
release build it expects (npm pack, into WORK/npm). One server of this
script's own serves WORK from 127.0.0.1; the suites' PHP data files run
through php-cgi. Into each suite page it serves it adds, before </body>, a
script that counts QUnit's assertions per module (QUnit.log) and notes
QUnit.done; suiteResult() answers "done|..." or "running|...".

jQuery runs module by module (test/index.html?module=NAME), Underscore and
Backbone whole, counted by module. The view: the driver's "wait" mode asks
suiteResult() every 100 ms until done or LIMIT s (the clock kept at real
pace). Chromium: one tab per run, asked the same through its DevTools pipe
until done or LIMIT s. Times are real seconds from the load's start.

With STAND_IN=1 the jQuery pages load the release build and test/unit/ready.js
with plain script tags in place of the document.write of test/jquery.js (in
both browsers), to measure what lies behind it.
"""
import concurrent.futures
import http.server
import importlib.util
import json
import os
import re
import subprocess
import sys
import tarfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
LIMIT = float(os.environ.get("LIMIT", "60"))  # seconds a run may take
STAND_IN = os.environ.get("STAND_IN") == "1"

# Reused from the page comparison: one headless chromium over DevTools.
_spec = importlib.util.spec_from_file_location("compare_pages", os.path.join(HERE, "compare-pages.py"))
compare_pages = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(compare_pages)

JQUERY_MODULES = ["basic", "core", "callbacks", "deferred", "deprecated", "support", "data", "queue",
                  "attributes", "event", "selector", "traversing", "manipulation", "wrap", "css",
                  "serialize", "ajax", "effects", "offset", "dimensions"]

# (suite, archive, release package, files of the package -> places in the tree,
#  suite page, modules run one by one or None for the whole page)
SUITES = [
    ("jQuery 1.12.4", "jquery-1.12.4-source.tar.gz", "jquery@1.12.4",
     {"dist/jquery.js": "dist/jquery.js", "dist/jquery.min.js": "dist/jquery.min.js"},
     "test/index.html", JQUERY_MODULES),
    ("jQuery 3.6.1", "jquery-3.6.1-source.tar.gz", "jquery@3.6.1",
     {"dist/jquery.js": "dist/jquery.js", "dist/jquery.min.js": "dist/jquery.min.js"},
     "test/index.html", JQUERY_MODULES + ["animation", "tween"]),
    ("Underscore 1.13.4", "underscore-1.13.4-source.tar.gz", "underscore@1.13.4",
     {"underscore-umd.js": "underscore-umd.js"}, "test/index.html", None),
    # Backbone's own build and its vendored jQuery and Underscore are in its tree.
    ("Backbone 1.4.1", "backbone-1.4.1-source.tar.gz", None, {}, "test/index.html", None),
]

HARNESS = b"""<script>
(function () {
  var counts = {}, order = [], finished = false, failure = '';
  function tally(name) {
    if (!counts.hasOwnProperty(name)) { counts[name] = [0, 0]; order.push(name); }
    return counts[name];
  }
  try {
    QUnit.log(function (d) { tally(d.module || '')[d.result ? 0 : 1]++; });
    QUnit.done(function () { finished = true; });
  } catch (e) { failure = String(e && e.message || e); }
  window.suiteResult = function () {
    var parts = [finished ? 'done' : 'running', encodeURIComponent(failure)];
    for (var i = 0; i < order.length; i++)
      parts.push(encodeURIComponent(order[i]) + ' ' + counts[order[i]][0] + ' ' + counts[order[i]][1]);
    return parts.join('|');
  };
})();
</script>
"""

# The stand-in for test/jquery.js's document.write of the release build.
STAND_IN_TAGS = {
    "jQuery 1.12.4": b'<script id="jquery-js" src="../dist/jquery.min.js"></script>'
                     b'<script src="unit/ready.js"></script>',
    "jQuery 3.6.1": b'<script id="jquery-js" nonce="jquery+hardcoded+nonce" src="../dist/jquery.min.js"></script>',
}
WRITE_OFF = b'<script>window.suiteWrite = document.write; document.write = function () {};</script>'
WRITE_ON = b'<script>document.write = window.suiteWrite;</script>'


def unpack(suites_dir, work):
    """Unpacks every archive and lays the release builds over its tree; the
    suite folders by name."""
    npm = os.path.join(work, "npm")
    os.makedirs(npm, exist_ok=True)
    roots = {}
    for name, archive, package, files, _, _ in SUITES:
        with tarfile.open(os.path.join(suites_dir, archive)) as tar:
            top = tar.getnames()[0].split("/")[0]
            tar.extractall(work)
        root = os.path.join(work, top)
        if package:
            made = subprocess.run(["npm", "pack", "--silent", package], cwd=npm, check=True,
                                  capture_output=True, text=True).stdout.strip().splitlines()[-1]
            with tarfile.open(os.path.join(npm, made)) as tar:
                for inside, place in files.items():
                    data = tar.extractfile("package/" + inside).read()
                    with open(os.path.join(root, place), "wb") as f:
                        f.write(data)
        fixture = os.path.join(root, "test", "data", "qunit-fixture")
        if os.path.exists(fixture + ".html") and not os.path.exists(fixture + ".js"):
            # What jQuery 3's build makes of its fixture before the suite runs.
            with open(fixture + ".html", encoding="utf-8") as f:
                markup = f.read().replace("\r\n", "\n")
            with open(fixture + ".js", "w", encoding="utf-8") as f:
                f.write("// Generated by build/tasks/qunit_fixture.js\nQUnit.config.fixture = %s;\n"
                        % json.dumps(markup))
        es6 = os.path.join(root, "test", "data", "core", "jquery-iterability-transpiled-es6.js")
        if os.path.exists(es6) and not os.path.exists(es6.replace("-es6", "")):
            # Also made by jQuery 3's build (babel's for-of transform); the
            # page that loads it waits for it, out to QUnit's 60 s without.
            with open(es6, encoding="utf-8") as f:
                source = f.read()
            with open(es6.replace("-es6", ""), "w", encoding="utf-8") as f:
                f.write(source.replace("for ( i of elem ) {",
                                       "for ( var _iterator = elem[ Symbol.iterator ](), _step;"
                                       " !( _step = _iterator.next() ).done; ) {\n\t\ti = _step.value;"))
        roots[name] = root
    return roots


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # Python's listen backlog of 5 drops the connections a page opens at
    # once past it, and each waits out a second before the retry.
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # A page that leaves (or a run that ends) before its answer drops the
        # connection: not worth a traceback in the table.
        if not isinstance(sys.exc_info()[1], (ConnectionError, subprocess.TimeoutExpired)):
            super().handle_error(request, client_address)


def handler_for(work, pages):
    """Serves WORK; `pages` maps a suite page's path to its suite's name."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=work, **kwargs)

        def log_message(self, *args):
            pass

        def end_headers(self):
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def do_POST(self):
            self.do_GET()

        # As a web server hands any method to PHP (the ajax modules send PATCH).
        do_PUT = do_PATCH = do_DELETE = do_POST

        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            local = os.path.realpath(os.path.join(work, urllib.parse.unquote(path).lstrip("/")))
            if not local.startswith(os.path.realpath(work) + os.sep):
                self.send_error(404)
            elif local.endswith(".php") and os.path.isfile(local):
                self.php(local)
            elif path in pages and os.path.isfile(local):
                self.suite_page(local, pages[path])
            else:
                super().do_GET()

        def suite_page(self, local, suite):
            with open(local, "rb") as f:
                text = f.read()
            if STAND_IN and suite in STAND_IN_TAGS:
                text = text.replace(b'<script src="jquery.js"></script>',
                                    WRITE_OFF + b'<script src="jquery.js"></script>' + WRITE_ON
                                    + STAND_IN_TAGS[suite], 1)
            at = text.rfind(b"</body>")
            text = text[:at] + HARNESS + text[at:] if at >= 0 else text + HARNESS
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(text)))
            self.end_headers()
            self.wfile.write(text)

        def php(self, local):
            """Runs the file through php-cgi, as a web server's CGI would."""
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            split = urllib.parse.urlsplit(self.path)
            env = {"PATH": os.environ.get("PATH", ""), "GATEWAY_INTERFACE": "CGI/1.1", "REDIRECT_STATUS": "200",
                   "SCRIPT_FILENAME": local, "SCRIPT_NAME": split.path, "REQUEST_URI": self.path,
                   "QUERY_STRING": split.query, "REQUEST_METHOD": self.command, "SERVER_NAME": "127.0.0.1",
                   "SERVER_PORT": str(self.server.server_address[1]), "SERVER_PROTOCOL": "HTTP/1.1",
                   "REMOTE_ADDR": "127.0.0.1", "CONTENT_LENGTH": str(len(body)),
                   "CONTENT_TYPE": self.headers.get("Content-Type", "")}
            for key, value in self.headers.items():
                env["HTTP_" + key.upper().replace("-", "_")] = value
            try:
                out = subprocess.run(["php-cgi"], input=body, env=env, capture_output=True, timeout=30).stdout
            except subprocess.TimeoutExpired:
                self.send_error(504)
                return
            head, _, content = out.partition(b"\r\n\r\n")
            status, headers = 200, []
            for line in head.split(b"\r\n"):
                key, _, value = line.decode("latin-1").partition(":")
                if key.lower() == "status":
                    status = int(value.strip().split()[0])
                elif key:
                    headers.append((key, value.strip()))
            self.send_response(status)
            for key, value in headers:
                self.send_header(key, value)
            self.send_header("Content-Length", str(len(content)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(content)

    return Handler


def parse(answer):
    """(finished, why QUnit was not reached or '', {module: (passed, failed)})."""
    parts = answer.split("|")
    if len(parts) < 2 or parts[0] not in ("done", "running"):
        return False, answer.strip() or "no answer", {}
    modules = {}
    for part in parts[2:]:
        name, passed, failed = part.rsplit(" ", 2)
        modules[urllib.parse.unquote(name)] = (int(passed), int(failed))
    return parts[0] == "done", urllib.parse.unquote(parts[1]), modules


def view_run(driver, url):
    start = time.monotonic()
    try:
        got = subprocess.run([driver, "wait", url, "suiteResult", str(int(LIMIT * 1000))],
                             capture_output=True, timeout=LIMIT + 60)
        answer = got.stdout.decode("utf-8", "replace").strip().splitlines()
        answer = answer[-1] if answer else "(exit %d)" % got.returncode
    except subprocess.TimeoutExpired:
        answer = "(the view did not return)"
    return parse(answer), time.monotonic() - start


def chromium_run(chromium, url):
    start = time.monotonic()
    session = None
    answer = ""
    try:
        target = chromium.send("Target.createTarget", url="about:blank")["targetId"]
        session = chromium.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        chromium.send("Page.navigate", session, url=url)
        while time.monotonic() - start < LIMIT:
            time.sleep(0.1)
            try:
                answer = chromium.send("Runtime.evaluate", session, timeout=LIMIT,
                                       expression="window.suiteResult ? suiteResult() : ''",
                                       returnByValue=True)["result"].get("value", "")
            except (RuntimeError, TimeoutError) as e:
                answer = "(%s)" % e
            if answer.startswith("done"):
                break
    except Exception as e:
        answer = "(chromium failed: %s)" % e
    finally:
        if session:
            try:
                chromium.close_tab(session)
            except Exception:
                pass
    return parse(answer), time.monotonic() - start


def cell(result):
    (finished, why, modules), seconds = result
    passed = sum(p for p, _ in modules.values())
    failed = sum(f for _, f in modules.values())
    return passed, failed, finished, seconds, why


def row(name, view, chromium):
    vp, vf, vd, vs, vwhy = view
    cp, cf, cd, cs, cwhy = chromium
    note = "; ".join(w for w in (vwhy and "view: " + vwhy, cwhy and "chromium: " + cwhy) if w)
    print(f"{name:<22}{vp:>7}{vf:>6}{vp + vf:>7}{'yes' if vd else 'no':>5}{vs:>7.1f}"
          f"{cp:>9}{cf:>6}{cp + cf:>7}{'yes' if cd else 'no':>5}{cs:>7.1f}  {note[:120]}")


def main():
    driver, chromium_path, suites_dir, work = sys.argv[1:5]
    only = sys.argv[5].split(",") if len(sys.argv) > 5 and sys.argv[5] else []
    jobs = int(os.environ.get("JOBS", "3"))
    roots = unpack(suites_dir, work)

    pages = {}
    for name, _, _, _, page, _ in SUITES:
        pages["/" + os.path.relpath(os.path.join(roots[name], page), work)] = name
    server = Server(("127.0.0.1", 0), handler_for(work, pages))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]

    runs = []  # (suite, row name, url)
    for name, _, _, _, page, modules in SUITES:
        if only and not any(part in name for part in only):
            continue
        url = base + "/" + os.path.relpath(os.path.join(roots[name], page), work)
        for module in modules or [None]:
            runs.append((name, module or "(whole suite)", url + ("?module=" + module if module else "")))

    chromium = compare_pages.Chromium(chromium_path)
    try:
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            views = pool.map(lambda r: view_run(driver, r[2]), runs)
            chromiums = [chromium_run(chromium, r[2]) for r in runs]
            views = list(views)
    finally:
        chromium.close()
        server.shutdown()

    print("QUnit suites, the view against chromium: assertions passed, failed, total, finished, seconds"
          + (" (stand-in for document.write of jQuery)" if STAND_IN else ""))
    header = f"{'':<22}{'view':^32}{'chromium':^34}"
    for suite in dict.fromkeys(r[0] for r in runs):
        print()
        print(suite)
        print(header)
        print(f"{'module':<22}{'pass':>7}{'fail':>6}{'total':>7}{'end':>5}{'s':>7}"
              f"{'pass':>9}{'fail':>6}{'total':>7}{'end':>5}{'s':>7}")
        sums = [0, 0, 0, 0]
        for (s, module, _), v, c in zip(runs, views, chromiums):
            if s != suite:
                continue
            if module == "(whole suite)":
                # One run, counted by QUnit module.
                names = list(dict.fromkeys(list(c[0][2]) + list(v[0][2])))
                for n in names:
                    vp, vf = v[0][2].get(n, (0, 0))
                    cp, cf = c[0][2].get(n, (0, 0))
                    row(n or "(no module)", (vp, vf, v[0][0], v[1], ""), (cp, cf, c[0][0], c[1], ""))
                    sums = [sums[0] + vp, sums[1] + vf, sums[2] + cp, sums[3] + cf]
                if not names:
                    row(module, cell(v), cell(c))
                elif v[0][1] or c[0][1]:
                    print("  " + "; ".join(w for w in (v[0][1] and "view: " + v[0][1],
                                                        c[0][1] and "chromium: " + c[0][1]) if w)[:140])
                continue
            vc, cc = cell(v), cell(c)
            row(module, vc, cc)
            sums = [sums[0] + vc[0], sums[1] + vc[1], sums[2] + cc[0], sums[3] + cc[1]]
        print(f"{'all':<22}{sums[0]:>7}{sums[1]:>6}{sums[0] + sums[1]:>7}{'':>12}"
              f"{sums[2]:>9}{sums[3]:>6}{sums[2] + sums[3]:>7}")


if __name__ == "__main__":
    main()
