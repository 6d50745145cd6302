#!/usr/bin/env bash
# Small hostile pages through the web view's engine as a host shows them
# (loaded from a file with their scripts, laid out at 800 x 600, drawn once),
# one process per page, and prints each page's wall time and peak memory
# beside its goal with met or missed. Goals: a page under 64 KB in under 10 s
# beyond its scripts' 5 s budget (15 s in all), a 1 MB page in under 20 s,
# a page whose script only spins in a built-in within the budget plus a
# second (6 s); every page under 1 GiB. The driver pumps the page's timers
# three times: a page whose timers never end gets a budget and a second for
# each pump (20 s in all).
# A block of its own loads pages whose scripts, pictures and style sheets
# come from a server on 127.0.0.1 that stalls, trickles or never ends; those
# pages complete at pumps as under a host's message loop (frames among them:
# nested, fanned out and never answering). The last of them come from that
# server themselves, so that their requests are the page's own origin: 10000
# XMLHttpRequests, a synchronous one never answered (which waits on the
# host's thread within the budget), 10000 added script elements and a JSONP
# fan-out; synchronous requests in a loop, large scripts added by scripts,
# requests redirected to another origin, frames of large generated pages
# and frames, requests and SVG pictures together. SVG bombs (a flood of references, a huge declared size, deeply
# nested groups, a stack of filters) are read as files beside the page and
# from that server, each as a picture and as a background.
# Every row also prints the longest pump (a call that may run the page's
# scripts: the load, a completion, a timer run; under 1 s, or the scripts'
# budget and a second on a page with scripts or a frame's spinning script),
# the longest other host call (page height, draw; under 1 s) and the
# engine's share of the host's time after the load (at most a fifth).
# A generated 4 MB manual is due drawn within 5 s, its load pump within as
# much.
# Each page runs under a 4 GiB address-space cap and a time-out (TIMEOUT
# seconds, default 120), so that a page that misses cannot hurt the machine.
# Pictures: a scan bomb as a CSS background, a refused PNG behind 1,024
# backgrounds, 1,000 @font-face rules over a WOFF file that unpacks to 8 MB
# of nothing, and ten navigate-and-stop rounds over a page of scan bombs,
# whose row also prints the fetch threads left after them (goal: none).
# PAGE_BENCH names another build's driver (to measure an older build).
# An argument runs only the pages whose name holds one of its comma-separated
# parts. Not part of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -n "${PAGE_BENCH:-}" ]; then
  driver=$PAGE_BENCH
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
else
  dir=$(bash scripts/bench-build.sh browser_page_bench | tail -n 1)
  driver="$PWD/$dir/tests/platform/browser/browser_page_bench"
  work="$PWD/$dir/bench-pages"
  rm -rf "$work" && mkdir -p "$work"
fi

python3 - "$driver" "$work" "${TIMEOUT:-120}" "${1:-}" <<'PY'
import http.server, os, socketserver, struct, subprocess, sys, threading, time, urllib.parse, zlib

driver, work, timeout, only = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
KB, MB = 1024, 1024 * 1024

def nested_tables(levels, inner="x"):
    return "<table><tr><td>" * levels + inner + "</td></tr></table>" * levels

def script(code):
    return "<html><body><p>page</p><script>" + code + "</script><p>after</p></body></html>"

def padded(markup, size):
    # Text after the markup up to `size` bytes, so that each row is the size it names.
    return markup + "<p>" + "x" * max(0, size - len(markup) - 3)

# (name, markup, time goal in seconds)
pages = [
    ("colspan 2^31-1", "<html><body><table><tr><td colspan=2147483647>wide</td><td>b</td></tr>"
                       "<tr><td rowspan=2147483647>tall</td></tr></table></body></html>", 15),
    ("spans 1000 x 65534 ", "<table>" + "<tr><td colspan=99999 rowspan=99999>x</td></tr>" * 20 + "</table>", 15),
    ("nested tables 16", nested_tables(16), 15),
    ("nested tables 30", nested_tables(30), 15),
    ("nested tables 30, 64 KB", padded(nested_tables(30, "x " * 2000), 64 * KB), 15),
    ("nested tables 30, 64 KB inside", nested_tables(30, "x " * 31000), 15),
    ("descendant selector, 60 divs", "<style>p div div div div div div {color: red}</style>" +
                                      "<div>" * 60 + "x" + "</div>" * 60, 15),
    ("descendant selectors, 64 KB", padded("<style>" + "".join("x%d div div div div div div div div div {}\n" % i
                                                               for i in range(100)) + "</style>" +
                                           "<div>" * 400 + "x", 64 * KB), 15),
    ("100000 attributes (1 MB)", "<div " + " ".join("a%d=1" % i for i in range(100000)) + ">x</div>", 20),
    ("innerHTML 10^6 nested divs", script("document.body.innerHTML = '<div>'.repeat(1000000);"), 15),
    ("document.write 10^6 nested divs", script("document.write('<div>'.repeat(1000000));"), 15),
    ("nesting 100000 (1 MB)", "<div>" * 100000 + "x" + "</div>" * 100000, 20),
    ("join over 10^9 holes", script("new Array(1e9).join('');"), 6),
    ("indexOf over length 10^10", script("Array.prototype.indexOf.call({length: 1e10}, 1);"), 6),
    ("regexp /^(a+)+$/", script("/^(a+)+$/.test('" + "a" * 30 + "b');"), 6),
    ("script writes 10^6 words", script("document.body.textContent = 'w '.repeat(1000000);"), 15),
    ("endless loop", script("for (;;) {}"), 6),
    ("timer storm", script("function f() { setTimeout(f, 0); setTimeout(f, 0); }\n"
                           "for (var i = 0; i < 1000; ++i) setInterval(f, 0);"), 15),
    ("endless timers", script("for (var i = 0; i < 10; ++i) setTimeout(function () { for (;;) {} }, 0);"), 20),
    ("walk 10^5 children", script("var b = document.body; for (var i = 0; i < 100000; ++i) "
                                  "b.appendChild(document.createElement('i'));\n"
                                  "for (var c = b.firstChild, n = 0; c; c = c.nextSibling) ++n;"), 15),
    ("appendChild 10^5 deep", script("var e = document.body; for (var i = 0; i < 100000; ++i) "
                                     "e = e.appendChild(document.createElement('div'));"), 15),
    ("cloneNode doubling", script("var b = document.body; for (;;) b.appendChild(b.cloneNode(true));"), 15),
]

# Layout bounds: sibling and structural selectors, selector length and
# :not( nesting, rules over script-made pages, floats, inline blocks.
def styled(css, body):
    return "<html><head><style>" + css + "</style></head><body>" + body + "</body></html>"

def script_made(css, code):
    return "<html><head><style>" + css + "</style></head><body><script>" + code + "</script></body></html>"

def structural_rules(count):
    kinds = [":first-child", ":last-child", ":nth-child(%dn+1)", ":nth-last-child(%dn)", ":first-of-type",
             ":nth-of-type(%dn+2)", ":only-child", ":not(:last-of-type)"]
    rules = []
    for i in range(count):
        parts = "".join((kinds[(i + k) % len(kinds)] % (i % 7 + 2)) if "%" in kinds[(i + k) % len(kinds)]
                        else kinds[(i + k) % len(kinds)] for k in range(4))
        rules.append("li%s {color: #%06x}" % (parts, i))
    return "\n".join(rules)

pages += [
    ("i+i chain of 100, 8800 siblings", styled("+".join(["i"] * 100) + " {color: red}", "<i></i>" * 8800), 15),
    ("a ~ b ~ c, 1000 siblings", styled("s ~ b ~ u {color: red}", "<b></b><u></u>" * 500), 15),
    ("650 structural rules, 4000 li", styled(structural_rules(650), "<ul>" + "<li>x" * 4000 + "</ul>"), 15),
    (":nth-child:last-child, 150000", script_made("i:nth-child(2n+1):last-child {color: red}",
                                                   "document.body.innerHTML = '<i></i>'.repeat(150000);"), 15),
    (":not( nested 5000 deep", styled(":not(" * 5000 + "b" + ")" * 5000 + " {color: red}", "<i>x</i>" * 100), 15),
    ("selector of 60 div parts", styled(" ".join(["div"] * 60) + " {color: red}", "<div>" * 1800 + "x"), 15),
    ("500 rules, 150000 elements", script_made("".join("i:nth-child(%d) {color: red}\n" % i for i in range(500)),
                                               "document.body.innerHTML = '<i></i>'.repeat(150000);"), 15),
    ("5000 rules, 150000 elements", script_made("".join("i:nth-child(%d) {color: red}\n" % i for i in range(5000)),
                                                "document.body.innerHTML = '<i></i>'.repeat(150000);"), 15),
    ("8900 floats of 60%", styled("p {float: left; width: 60%; margin: 0}", "<p>x" * 8900), 15),
    ("50 nested floats", styled("div {float: left}", "<div>a b " * 50), 15),
    ("100 nested floats", styled("div {float: left}", "<div>a b " * 100), 15),
    ("500 nested inline blocks", styled("span {display: inline-block}", "<span>a " * 500), 15),
    ("nested tables 8, 64 KB inside", nested_tables(8, "x " * 31000), 15),
]

# Script bounds: DOM edits that one call makes quadratic or doubles, built-ins
# that copy or convert large texts in loops, one budget for all of a load's
# scripts. A page that only spins is due within the budget plus a second.
big_body = "var b = document.body; b.innerHTML = '<div>x</div>'.repeat(100000);"
pages += [
    ("clear 10^6 <br> by innerHTML", script("var b = document.body; b.innerHTML = '<br>'.repeat(1e6); b.innerHTML = '';"), 15),
    ("clear 10^6 <br> by textContent", script("var b = document.body; b.innerHTML = '<br>'.repeat(1e6); b.textContent = 'x';"), 15),
    ("innerHTML doubled", script("var b = document.body; for (;;) b.innerHTML = b.innerHTML + b.innerHTML;"), 15),
    ("insertAdjacentHTML doubled", script("var b = document.body; for (;;) b.insertAdjacentHTML('beforeend', b.innerHTML);"), 15),
    ("textContent doubled", script("var b = document.body; for (;;) b.textContent += b.textContent;"), 15),
    ("setAttribute 64 MB in a loop", script("var v = 'x'.repeat(64 << 20), b = document.body;\n"
                                            "for (var i = 0; ; ++i) b.setAttribute('a' + i, v);"), 15),
    ("outerHTML of 10^5 divs in a loop", script(big_body + "for (;;) b.outerHTML;"), 15),
    ("document.title over 10^5 divs", script(big_body + "for (;;) document.title;"), 15),
    ("scrollTo over 10^5 divs", script(big_body + "for (var i = 0; ; ++i) { b.id = i; scrollTo(0, i); }"), 15),
    ("location '#' + 64 MB in a loop", script("var s = '#' + 'x'.repeat(64 << 20); for (;;) location.href = s;"), 6),
    ("alert of 32 MB in a loop", script("var s = 'x'.repeat(32 << 20); for (;;) alert(s);"), 6),
    ("confirm of 32 MB in a loop", script("var s = 'x'.repeat(32 << 20); for (;;) confirm(s);"), 6),
    ("heap filled, failures caught", script("var a = []; for (;;) { try { a.push({}); } catch (e) {} }"), 6),
    ("split of 64 MB in a loop", script("var s = 'x'.repeat(64 << 20); for (;;) s.split('');"), 6),
    ("12 endless scripts", "<script>for (;;) {}</script>" * 12, 6),
    ("100 scripts of 1 s", "<script>for (var t = Date.now(); Date.now() - t < 1000;) {}</script>" * 100, 6),
]

# Work charged where it is done: lengths past int, sheets flattened after an
# unclosed bracket, cleared timers, built-ins that work long between checks,
# a full heap, busy timers, words deep in inline elements.
pages += [
    ("padding-left 3000000000px", styled("div {padding-left: 3000000000px; padding-right: 3000000000px}",
                                         "<div>x</div>"), 15),
    ("150000 rules a{b:(} by a script", script("var s = document.createElement('style');\n"
                                                "s.textContent = 'a{b:(}'.repeat(150000); document.body.appendChild(s);"), 15),
    ("setTimeout/clearTimeout loop", script("for (;;) clearTimeout(setTimeout(function () {}, 1000));"), 20),
    ("splice loop on 4 M", script("var a = []; for (var i = 0; i < 4e6; ++i) a.push(i);\n"
                                  "for (;;) a.splice(0, 1, 0);"), 6),
    ("reverse loop on 4 M", script("var a = []; for (var i = 0; i < 4e6; ++i) a.push(i); for (;;) a.reverse();"), 6),
    ("heap filled by strings, failures caught", script("var a = [];\n"
                                                       "for (;;) { try { a.push('y'.repeat(1 << 20) + a.length); } catch (e) {} }"), 6),
    ("busy setInterval", script("setInterval(function () { for (;;) {} }, 0);"), 20),
    ("4 x 10^6 <br> by innerHTML", script("document.body.innerHTML = '<br>'.repeat(4e6);"), 15),
    ("64 MB textContent in a loop", script("var s = 'x'.repeat(64 << 20), b = document.body;\n"
                                            "for (;;) b.textContent = s;"), 15),
    ("512 nested inline, 10000 words", script("var e = document.body; for (var i = 0; i < 512; ++i) "
                                              "e = e.appendChild(document.createElement('i'));\n"
                                              "e.textContent = 'w '.repeat(10000);"), 15),
]

# A large manual as documentation tools write them: sections of headings,
# paragraphs of words, inline code and links, definition lists, tables and
# examples, about 4 MB of them. A reader waits on it: drawn within 5 s, its
# load within as much.
def manual(size):
    section = ("<h2 id=s%d>%d. Section of the manual</h2>\n"
               "<p>The <code>option-%d</code> sets how the <a href=\"#s%d\">tool</a> reads its <em>input</em>; "
               "words of plain text follow it as a paragraph holds them, wrapped over several lines.</p>\n"
               "<dl><dt><code>--flag-%d</code></dt><dd><p>What the flag does, in a sentence or two.</p></dd>"
               "<dt><strong>value</strong></dt><dd>Its default and its range.</dd></dl>\n"
               "<table><tr><th>Name</th><th>Kind</th></tr><tr><td><code>n%d</code></td><td>number</td></tr></table>\n"
               "<pre>tool --flag-%d input &gt; output</pre>\n")
    parts, total, i = ["<html><head><title>Manual</title></head><body><h1>Manual</h1>\n"], 0, 0
    while total < size:
        parts.append(section % ((i,) * 7))
        total += len(parts[-1])
        i += 1
    return "".join(parts) + "</body></html>"

pages += [("manual of 4 MB", manual(4 * MB), 5, 5)]

def svg(body, size='width="800" height="600"'):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" %s>%s</svg>'
            % (size, body))

def reference_flood(levels, fan):
    # Each level uses the one below `fan` times: fan ** levels rectangles.
    defs = '<g id="l0"><rect width="9" height="9"/></g>'
    for level in range(1, levels + 1):
        defs += '<g id="l%d">%s</g>' % (level, '<use xlink:href="#l%d"/>' % (level - 1) * fan)
    return svg('<defs>%s</defs><use xlink:href="#l%d"/>' % (defs, levels))

SVG_BOMBS = {
    "flood.svg": reference_flood(9, 10),
    "huge.svg": svg('<rect width="100%" height="100%" fill="red"/>',
                    'width="2000000000" height="2000000000" viewBox="0 0 10 10"'),
    "nested.svg": svg('<g>' * 100000 + '<rect width="9" height="9"/>' + '</g>' * 100000),
    "filters.svg": svg('<defs><filter id="f" x="-100%" y="-100%" width="300%" height="300%">' +
                       ''.join('<feGaussianBlur stdDeviation="%d"/><feMorphology radius="50"/>'
                               '<feTurbulence baseFrequency="0.9" numOctaves="10"/>' % (100 + i) for i in range(30)) +
                       '</filter></defs>' + ''.join('<rect width="800" height="600" filter="url(#f)"/>' for _ in range(20))),
}

# 2048 x 2048, each of its 50000 rectangles over all of it: minutes to draw.
SLOW_SVG = svg('<rect width="2048" height="2048" fill="red"/>' * 50000, 'width="2048" height="2048"')

class Slow(http.server.BaseHTTPRequestHandler):
    # /never: no answer; /late/N: a script after N s; /drip: one byte a second;
    # /endless: bytes without end; /big/N: a script of N MiB; /sheet4m: a
    # style sheet of 4 MiB less a byte; /nest: a page framing another that
    # frames another, without end; /fan: a page of 64 frames of 64 frames,
    # and so on; /spin, /fill: a page whose script spins, or fills its heap;
    # /page: the row's page; /ok: a short script; /jsonp?cb=F&n=N:
    # F([0, ..., N-1]); /doc/N: a generated page of N MiB; /code/N: a
    # script of N MiB of statements; /away?to=URL: a redirect to URL; /slow.svg: an
    # SVG picture that takes minutes to draw. None lasts past the bench's time-out.
    def do_GET(self):
        path, end = self.path.split("?")[0], time.time() + timeout
        query = self.path.split("?")[1] if "?" in self.path else ""
        fields = dict(p.split("=", 1) for p in query.split("&") if "=" in p)
        try:
            if path.startswith("/svg/"):
                self.answer(SVG_BOMBS[path[5:]].encode(), "image/svg+xml")
            elif path == "/nest":
                self.answer(f'<p>{query}</p><iframe src="/nest?{query}x"></iframe>'.encode())
            elif path == "/spin":
                self.answer(b"<p>spins</p><script>for (;;) {}</script>")
            elif path == "/fill":
                self.answer(b"<script>var a = []; for (;;) { try { a.push({}); } catch (e) {} }</script>")
            elif path == "/fan":
                self.answer("".join(f'<iframe src="/fan?{query}-{i}"></iframe>' for i in range(64)).encode())
            elif path.startswith("/doc/"):
                size = int(path[5:]) * MB
                self.head(size)
                chunk = (b"<div><p>generated</p></div>\n" * (MB // 28 + 1))[:MB]
                for _ in range(size // MB):
                    self.wfile.write(chunk)
            elif path.startswith("/code/"):
                self.answer((b"var v = [1, 2, 3].length;\n" * (int(path[6:]) * MB // 26)))
            elif path == "/away":
                self.send_response(307)
                self.send_header("Location", urllib.parse.unquote(fields["to"]))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif path == "/slow.svg":
                self.answer(SLOW_SVG.encode(), "image/svg+xml")
            elif path == "/page":
                self.answer(served["page"].encode())
            elif path == "/ok":
                self.answer(b"1;")
            elif path == "/jsonp":
                self.answer(("%s(%s);" % (fields["cb"], list(range(int(fields["n"]))))).encode())
            elif path == "/never":
                time.sleep(timeout)
            elif path.startswith("/late/"):
                time.sleep(float(path[6:]))
                self.answer(b"var late = 1;")
            elif path == "/drip":
                self.head(600)
                while time.time() < end:
                    self.wfile.write(b" ")
                    self.wfile.flush()
                    time.sleep(1)
            elif path == "/endless":
                self.head(None)
                while time.time() < end:
                    self.wfile.write(b" " * 65536)
            elif path == "/sheet4m":
                rule = b"p.x%d {color: red}\n"
                self.answer(b"".join(rule % i for i in range(4 * MB // 20))[:4 * MB - 1])
            elif path.startswith("/big/"):
                size = int(path[5:]) * MB
                self.head(size)
                chunk = b" " * MB
                for _ in range(size // MB):
                    self.wfile.write(chunk)
        except OSError:
            pass  # the engine hung up
    do_POST = do_GET  # a request's redirects
    def head(self, length, kind=None):
        self.send_response(200)
        if kind:
            self.send_header("Content-Type", kind)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()
    def answer(self, body, kind=None):
        self.head(len(body), kind)
        self.wfile.write(body)
    def log_message(self, *args):
        pass

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

served = {"page": ""}
server = Server(("127.0.0.1", 0), Slow)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

def fetching(scripts=(), pictures=(), sheets=()):
    head = "".join(f'<link rel=stylesheet href="{base}/{s}">' for s in sheets)
    body = "".join(f'<img src="{base}/{p}" width=20 height=20>' for p in pictures)
    body += "".join(f'<script src="{base}/{s}"></script>' for s in scripts)
    return f"<html><head>{head}</head><body><p>page</p>{body}<p>after</p></body></html>"

# (name, markup, time goal in seconds); loaded at pumps.
fetch_pages = [
    ("3 scripts never answering", fetching(scripts=[f"never?{i}" for i in range(3)]), 15),
    ("script after 20 s", fetching(scripts=["late/20"]), 15),
    ("10 scripts of 2 s each", fetching(scripts=[f"late/2?{i}" for i in range(10)]), 15),
    ("script at 1 byte a second", fetching(scripts=["drip"]), 15),
    ("endless script", fetching(scripts=["endless"]), 15),
    ("600 MiB script", fetching(scripts=["big/600"]), 15),
    ("3 pictures, 3 sheets never", fetching(pictures=[f"never?p{i}" for i in range(3)],
                                            sheets=[f"never?s{i}" for i in range(3)]), 15),
    ("endless picture and sheet", fetching(pictures=["endless?p"], sheets=["endless?s"]), 15),
    ("4 MiB sheet linked 64 times", fetching(sheets=[f"sheet4m?{i}" for i in range(64)]), 15),
    ("frames nested without end", f'<iframe src="{base}/nest"></iframe>', 15),
    ("64 frames of 64 frames each", "".join(f'<iframe src="{base}/fan?{i}"></iframe>' for i in range(64)), 15),
    ("64 frames of endless scripts", "".join(f'<iframe src="{base}/spin?{i}"></iframe>' for i in range(64)), 15, 6),
    ("64 frames filling their heaps", "".join(f'<iframe src="{base}/fill?{i}"></iframe>' for i in range(64)), 15, 6),
    ("64 frames never answering", "".join(f'<iframe src="{base}/never?f{i}"></iframe>' for i in range(64)), 15),
    ("frame of a 60 MiB generated page", f'<iframe src="{base}/doc/60"></iframe>', 15),
    ("8 frames of 16 MiB generated pages", "".join(f'<iframe src="{base}/doc/16?{i}"></iframe>' for i in range(8)), 15),
    ("8 frames filling their heaps", "".join(f'<iframe src="{base}/fill?{i}"></iframe>' for i in range(8)), 15, 6),
    ("6 SVG pictures of minutes, closed", "".join(f'<img src="{base}/slow.svg?{i}">' for i in range(6)), 15),
]
for bomb, what in (("flood.svg", "SVG 10^9 uses"), ("huge.svg", "SVG 2e9 px size"),
                   ("nested.svg", "SVG 100000 nested g"), ("filters.svg", "SVG 1800 filter steps")):
    # Beside the page as files, and from the server.
    with open(os.path.join(work, bomb), "w") as f:
        f.write(SVG_BOMBS[bomb])
    pages += [
        (what + ", img", f'<html><body><p>page</p><img src="{bomb}"><p>after</p></body></html>', 15),
        (what + ", background", f'<html><body><div style="background:url({bomb});width:800px;'
                                f'height:600px">page</div></body></html>', 15),
    ]
    fetch_pages += [
        (what + ", img", f'<html><body><p>page</p><img src="{base}/svg/{bomb}"><p>after</p></body></html>', 15),
        (what + ", background", f'<html><body><div style="background:url({base}/svg/{bomb});width:800px;'
                                  f'height:600px">page</div></body></html>', 15),
    ]

# Pictures beside the page: a progressive JPEG of 8192 x 8192 whose 1,000
# scans carry no data (and one of 4096 x 4096 with 20,000, within the
# page's budget, that decodes for long), and a PNG of 20000 x 20000 (past any side) whose
# 32 KB of IDAT would inflate to 1.2 GB.
def jpeg_segment(marker, body):
    return bytes([0xff, marker]) + struct.pack(">H", len(body) + 2) + body

def scan_bomb(side, scans):
    table = bytes([1] + [0] * 15 + [0])
    return (b"\xff\xd8" + jpeg_segment(0xdb, bytes(65)) +
            jpeg_segment(0xc2, struct.pack(">BHHB", 8, side, side, 1) + bytes([1, 0x11, 0])) +
            jpeg_segment(0xc4, b"\0" + table + b"\x10" + table) +
            jpeg_segment(0xda, bytes([1, 1, 0, 0, 0, 0])) * scans + b"\xff\xd9")

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

def refused_png():
    rows = zlib.compressobj(9)
    data = b"".join(rows.compress(b"\0" * (1 << 20)) for _ in range(1024)) + rows.flush()
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 8, 0, 0, 0, 0)) +
            png_chunk(b"IDAT", data) + png_chunk(b"IEND", b""))

with open(os.path.join(work, "bomb.jpg"), "wb") as f:
    f.write(scan_bomb(8192, 1000))
with open(os.path.join(work, "slow.jpg"), "wb") as f:
    f.write(scan_bomb(4096, 20000))
with open(os.path.join(work, "refused.png"), "wb") as f:
    f.write(refused_png())

def woff_bomb():
    # One table of zeros, as large as a font may unpack to, packed to a few KB.
    size = 8 * MB - 64
    table = zlib.compress(b"\0" * size, 9)
    return (struct.pack(">4sIIHHIHHIIIII", b"wOFF", 0x10000, 64 + len(table), 1, 0, 28 + size, 1, 0, 0, 0, 0, 0, 0) +
            struct.pack(">4sIIII", b"glyf", 64, len(table), size, 0) + table)

with open(os.path.join(work, "bomb.woff"), "wb") as f:
    f.write(woff_bomb())

def font_faces(count):
    return ("<html><head><style>" + "".join(f"@font-face{{font-family:f{i};src:url(bomb.woff?{i})}}"
                                            for i in range(count)) + "</style></head><body>" +
            "".join(f'<span style="font-family:f{i}">x</span>' for i in range(count)) + "</body></html>")

def backgrounds(picture, count):
    return "<html><body>" + f'<div style="height:1px;background:url({picture})"></div>' * count + "</body></html>"

# (name, markup, time goal in seconds); the second group is navigated to
# and stopped ten times before its last load.
picture_pages = [
    ("scan bomb as CSS background", backgrounds("bomb.jpg", 1), 15),
    ("refused PNG x 1,024", backgrounds("refused.png", 1024), 15),
    ("1,000 fonts of an 8 MB WOFF bomb", font_faces(1000), 15),
]
round_pages = [
    ("10 navigate-and-stop rounds", "<html><body>" + "".join(f'<img src="slow.jpg?{i}">' for i in range(6)) +
                                    "</body></html>", 15),
    ("10 navigate-and-stop rounds, SVG", "<html><body>" + "".join(f'<img src="{base}/slow.svg?{i}">' for i in range(6)) +
                                         "</body></html>", 15),
]

# (name, script, time goal, pump goal in seconds); the page comes from the server.
def added(src):
    return f"var s = document.createElement('script'); s.src = {src}; document.body.appendChild(s);"

served_pages = [
    ("10000 XMLHttpRequests", "var done = 0; for (var i = 0; i < 10000; ++i) { var x = new XMLHttpRequest();\n"
                              "x.open('GET', '/ok?' + i); x.onload = function () { ++done; }; x.send(); }", 15, 6),
    ("sync request never answered", "var x = new XMLHttpRequest(); x.open('GET', '/never', false);\n"
                                     "try { x.send(); } catch (e) {}", 15, 6),
    ("10000 added scripts", "for (var i = 0; i < 10000; ++i) { " + added("'/ok?' + i") + " }", 15, 6),
    ("JSONP fan-out of 1000", "function each(v) { document.body.appendChild(document.createElement('i')).textContent = v; }\n"
                              "function list(ids) { for (var i = 0; i < ids.length; ++i) { " +
                              added("'/jsonp?cb=each&n=' + ids[i]") + " } }\n" + added("'/jsonp?cb=list&n=1000'"), 15, 1),
    ("sync requests in a loop", "for (;;) { var x = new XMLHttpRequest(); x.open('GET', '/ok', false); x.send(); }", 15, 6),
    ("8 added scripts of 16 MiB", "for (var i = 0; i < 8; ++i) { " + added("'/code/16?' + i") + " }", 15, 6),
    ("1000 redirects to another origin", "var to = encodeURIComponent(location.href.replace('127.0.0.1', 'localhost'));\n"
                                          "for (var i = 0; i < 1000; ++i) { var x = new XMLHttpRequest();\n"
                                          "x.open('POST', '/away?to=' + to); x.send('body'); }\n"
                                          "var y = new XMLHttpRequest(); y.open('GET', '/away?to=' + to, false);\n"
                                          "try { y.send(); } catch (e) {}", 15, 6),
    ("frames, requests and pictures", "for (var i = 0; i < 8; ++i) { var f = document.createElement('iframe');\n"
                                       "f.src = '/spin?' + i; document.body.appendChild(f);\n"
                                       "var m = document.createElement('img'); m.src = '/slow.svg?' + i; document.body.appendChild(m);\n"
                                       "var x = new XMLHttpRequest(); x.open('GET', '/ok', false); x.send(); }\n"
                                       "for (;;) { var y = new XMLHttpRequest(); y.open('GET', '/ok', false); y.send(); }", 15, 6),
]

def measure(name, markup, goal, pumped, pump_goal_s=None, from_server=False, rounds=0):
    path = os.path.join(work, "page.html")
    with open(path, "w") as f:
        f.write(markup)
    if from_server:
        served["page"], path = markup, base + "/page"
    cap = 4 * 1024 * 1024  # KiB: 4 GiB of address space
    flag = f"--rounds {rounds} " if rounds else "--pumped " if pumped else ""
    cmd = f"ulimit -v {cap}; exec timeout -s KILL {timeout} '{driver}' {flag}'{path}'"
    run = subprocess.run(["bash", "-c", cmd], capture_output=True, text=True)
    fields = run.stdout.split()
    # A pump that runs scripts may take their 5 s budget and a second more.
    pump_goal = pump_goal_s or (6 if "<script" in markup else 1)
    threads_text, threads_goal = "", ", no thread left" if rounds else ""
    if run.returncode == 0 and len(fields) == 6 + bool(rounds):
        seconds, peak, pump, call, share = (float(fields[i]) for i in (0, 1, 3, 4, 5))
        met = seconds < goal and peak < 1024 and pump < pump_goal and call < 1 and share <= 0.2
        texts = [f"{seconds:.2f}", f"{peak:.0f}", f"{pump:.2f}", f"{call:.2f}", f"{share:.2f}"]
        if rounds:
            met = met and int(fields[6]) == 0
            threads_text = f", {fields[6]} threads left"
    else:
        met = False
        texts = [f">{timeout}" if run.returncode in (124, 137, -9) else "failed",
                 ">4096" if "bad_alloc" in run.stderr or "memory" in run.stderr else "-", "-", "-", "-"]
    print(f"{name:<36}{len(markup.encode()):>9}{texts[0]:>9}{texts[1]:>10}{texts[2]:>7}{texts[3]:>7}{texts[4]:>7}   "
          f"< {goal} s, < 1024 MB, pump < {pump_goal} s, call < 1 s, share <= 0.2{threads_goal}: "
          f"{'met' if met else 'MISSED'}{threads_text}", flush=True)

print(f"{'page':<36}{'bytes':>9}{'time s':>9}{'peak MB':>10}{'pump s':>7}{'call s':>7}{'share':>7}   goal")
for rows, pumped, rounds in ((pages + picture_pages, False, 0), (fetch_pages, True, 0), (round_pages, True, 10)):
    if pumped and not rounds:
        print("-- fetched from a server that stalls, trickles or never ends; loaded at pumps")
    for name, markup, goal, *pump_goal in rows:
        if not only or any(part in name for part in only.split(",")):
            measure(name, markup, goal, pumped, *pump_goal, rounds=rounds)
for name, code, goal, pump_goal_s in served_pages:
    if not only or any(part in name for part in only.split(",")):
        measure(name, script(code), goal, True, pump_goal_s, from_server=True)
PY
