#!/usr/bin/env python3
"""The web view against chromium, page by page; run by scripts/compare-pages.sh.

Usage: compare-pages.py DRIVER CHROMIUM WORK [ONLY]

Layout table. For each page (the feature pages of scripts/compare-pages/features
and the real documentation pages of REAL_PAGES, SECOND_PAGES and THIRD_PAGES) a
copy gets a colour of its own on each of its first 250 block boxes (an inline
style that wins over the page's) and a <base> at the original's folder. The view draws the copy as its image grab
does, 1000 x 2000; chromium draws it at PAGE_WIDTH x 2000 without scroll bars,
since the view lays pages out at its client width less a vertical scroll bar.
Each colour's bounding box is found in both pictures. Of the boxes chromium
shows, a box is placed when every side of the view's box lies within 10 px, or
6% of chromium's box's size on that axis, of chromium's; it is shaped when its
width and height agree within the same bounds wherever it stands, so that
boxes above it that push it down or aside do not count against it (a box cut
by the picture's bottom edge in either picture has its height left out).
Each page's row gives the seconds the view took to load and draw it (the
driver's own measure); every page should draw within DRAW_LIMIT, and one whose
file is under SMALL_PAGE bytes within SMALL_LIMIT.

DOM and library tables. Each page of scripts/compare-pages/dom defines
result(), which builds a text through the DOM; each page of
scripts/compare-pages/libraries does so through a script library of the
Debian libjs-* packages, used as pages of their era used it (a page holding
"<!-- out of scope: REASON -->" is listed with its reason and not counted).
Chromium's answer: a copy of the page sets the
title to result() 2.5 s after load; the title is read after a virtual time
budget of 5 s from the load, as --dump-dom with --virtual-time-budget reads it,
but through the DevTools pipe of one chromium for the whole run. The view's
answer: the driver's CallFunction after 3 s of the page's timers.

Both use one fontconfig configuration (DejaVu for every family).
"""
import base64
import concurrent.futures
import html
import html.parser
import json
import math
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
FEATURES = os.path.join(HERE, "compare-pages", "features")
DOM_CASES = os.path.join(HERE, "compare-pages", "dom")
LIBRARY_CASES = os.path.join(HERE, "compare-pages", "libraries")
DOC = "/usr/share/doc"

# Real pages, under /usr/share/doc; the script installs their packages.
REAL_PAGES = [
    "sqlite3/about.html",
    "sqlite3/index.html",
    "sqlite3/datatype3.html",
    "sqlite3/whentouse.html",
    "libxml2-doc/index.html",
    "libxml2-doc/FAQ.html",
    "libxml2-doc/xmlreader.html",
    "libxml2-doc/html/libxml-tree.html",
    "docutils-doc/README.html",
    "docutils-doc/FAQ.html",
    "debian-reference-en/docs/index.en.html",
    "debian-reference-en/docs/ch01.en.html",
    "developers-reference/docs/index.html",
    "developers-reference/docs/resources.html",
    "debian-policy/README.html",
    "debian-policy/policy.html/ch-binary.html",
    "git-doc/git-commit.html",
    "git-doc/gittutorial.html",
    "git-doc/user-manual.html",
    "libglib2.0-doc/glib/index.html",
    "libglib2.0-doc/glib/glib-Hash-Tables.html",
    "libglib2.0-doc/glib/glib-Strings.html",
    "python3.11-doc/html/index.html",
    "python3.11-doc/html/library/os.path.html",
    "python3.11-doc/html/tutorial/introduction.html",
    "ncurses-doc/html/ncurses-intro.html",
    "ncurses-doc/html/man/ncurses.3x.html",
    "bash-doc/bashref.html",
    "apache2-doc/manual/en/index.html",
    "apache2-doc/manual/en/mod/core.html",
    "apache2-doc/manual/en/howto/htaccess.html",
    "libsdl2-doc/html/index.html",
    "cmake-doc/html/index.html",
    "cmake-doc/html/command/add_executable.html",
    "zsh-doc/html/index.html",
    "zsh-doc/html/Expansion.html",
    "maint-guide/html/index.en.html",
    "maint-guide/html/start.en.html",
    "libxslt1-dev/html/index.html",
    "libxslt1-dev/html/html/libxslt-templates.html",
    "valgrind/html/manual-core.html",
    "valgrind/html/index.html",
    "nodejs/api/path.html",
    "ninja-build/manual.html",
]

# The second set: other generators, from other packages (paths under
# /usr/share/doc unless absolute).
SECOND_PAGES = [
    "sphinx-doc/html/index.html",
    "sphinx-doc/html/usage/quickstart.html",
    "python-flask-doc/html/index.html",
    "python-flask-doc/html/quickstart.html",
    "python-requests-doc/html/index.html",
    "python-requests-doc/html/user/quickstart.html",
    "python-cryptography-doc/html/index.html",
    "python-cryptography-doc/html/fernet.html",
    "python-django-doc/html/index.html",
    "python-django-doc/html/intro/tutorial01.html",
    "python-pygments-doc/html/index.html",
    "python-lxml/html/tutorial.html",
    "libjsoncpp-doc/index.html",
    "libjsoncpp-doc/class_json_1_1_value.html",
    "libxerces-c-doc/html/apiDocs-3/classDOMNode.html",
    "dbus/api/group__DBusConnection.html",
    "libcommons-lang3-java/api/index.html",
    "libcommons-lang3-java/api/org/apache/commons/lang3/StringUtils.html",
    "junit4/api/index.html",
    "junit4/api/org/junit/Assert.html",
    "yard/doc/index.html",
    "yard/doc/YARD/CodeObjects/Base.html",
    "yard/doc/file.README.html",
    "octave/octave.html/index.html",
    "octave/octave.html/Basic-Vectorization.html",
    "autoconf/autoconf.html",
    "nettle-dev/nettle.html",
    "postgresql-doc-15/html/index.html",
    "postgresql-doc-15/html/sql-select.html",
    "postgresql-doc-15/html/tutorial-join.html",
    "libpam-doc/html/sag-configuration-file.html",
    "libpam-doc/html/adg-example.html",
    "/usr/share/gtk-doc/html/cairo/index.html",
    "/usr/share/gtk-doc/html/cairo/cairo-cairo-t.html",
    "/usr/share/gtk-doc/html/gtk3/GtkWidget.html",
    "json-glib-1.0/class.Parser.html",
    "groff-base/examples/webpage-1.html",
    "groff-base/examples/webpage-2.html",
    "debian-handbook/html/en-US/index.html",
    "debian-handbook/html/en-US/apt.html",
    "debian/FAQ/index.en.html",
    "debian/FAQ/basic-defs.en.html",
    "harden-doc/html/en-US/index.html",
    "debian-kernel-handbook/kernel-handbook.html/ch-common-tasks.html",
    "imagemagick-6-common/html/index.html",
    "imagemagick-6-common/html/www/command-line-options.html",
    "vim/html/index.html",
    "vim/html/usr_01.html",
]

# The third set: generators and eras neither set above has (Qt-style and
# gi-docgen references, Haddock, ocamldoc and odoc, texinfo, DocBook XSL, man
# pages turned to HTML, Doxygen of C libraries, other Sphinx themes,
# hand-written guides), from packages neither uses.
THIRD_PAGES = [
    "/usr/share/qt5/doc/qtcore/qstring.html",
    "/usr/share/qt5/doc/qtcore/qtcore-index.html",
    "/usr/share/qt5/doc/qtwidgets/qpushbutton.html",
    "libpango1.0-doc/reference/Pango/index.html",
    "libpango1.0-doc/reference/Pango/class.Layout.html",
    "libgtk-4-doc/gtk4/getting_started.html",
    "libgtk-4-doc/gtk4/class.Button.html",
    "libgdk-pixbuf2.0-doc/html/gdk-pixbuf/index.html",
    "libgdk-pixbuf2.0-doc/html/gdk-pixbuf/class.Pixbuf.html",
    "libghc-split-doc/html/index.html",
    "libghc-split-doc/html/Data-List-Split.html",
    "libghc-random-doc/html/System-Random.html",
    "libzarith-ocaml-dev/doc/html/index.html",
    "libzarith-ocaml-dev/doc/html/Z.html",
    "libocamlgraph-ocaml-doc/html/ocamlgraph/Graph/index.html",
    "libocamlgraph-ocaml-doc/html/ocamlgraph/Graph/Traverse/index.html",
    "gettext/gettext_1.html",
    "gettext/FAQ.html",
    "gettext/autopoint.1.html",
    "/usr/share/R/doc/manual/R-intro.html",
    "/usr/share/R/doc/manual/R-FAQ.html",
    "maxima-doc/html/intromax.html",
    "clisp/doc/clisp.html",
    "clisp/doc/impnotes.html",
    "libx11-dev/XIM/xim.html",
    "xorg-docs/README.html",
    "xorg-docs/icccm/icccm.html",
    "postfix/html/index.html",
    "postfix/html/BASIC_CONFIGURATION_README.html",
    "postfix/html/master.8.html",
    "libjson-c-dev/html/index.html",
    "libjson-c-dev/html/json__object_8h.html",
    "libusb-1.0-doc/api-1.0/index.html",
    "libusb-1.0-doc/api-1.0/group__libusb__dev.html",
    "libopus-dev/html/index.html",
    "libopus-dev/html/group__opus__encoder.html",
    "libgpiod-dev/html/index.html",
    "libgpiod-dev/html/group__chips.html",
    "ffmpeg/manual/ffmpeg.html",
    "ffmpeg/api/group__lavu__dict.html",
    "libexpat1-dev/expat.html/reference.html",
    "lua5.2/manual.html",
    "lua5.2/readme.html",
    "nano/faq.html",
    "python-pandas-doc/html/index.html",
    "python-pandas-doc/html/getting_started/index.html",
    "python-sqlalchemy-doc/html/index.html",
    "python-sqlalchemy-doc/html/orm/quickstart.html",
    "python-aiohttp-doc/html/index.html",
    "python-aiohttp-doc/html/client_quickstart.html",
    "python-attr-doc/html/index.html",
    "python-attr-doc/html/examples.html",
    "python-pytest-doc/html/index.html",
    "python-pytest-doc/html/getting-started.html",
]

VIEW_WIDTH, HEIGHT = 1000, 2000  # the first 2,000 px of each page
DRAW_LIMIT = 5.0  # seconds the view may take to load and draw a page
SMALL_PAGE, SMALL_LIMIT = 100_000, 1.0  # bytes of a small page, and its seconds
SCROLL_BAR = 17
PAGE_WIDTH = int(os.environ.get("PAGE_WIDTH", VIEW_WIDTH - SCROLL_BAR))
MAX_BOXES = 250
MIN_PIXELS = 4  # fewer pixels of a colour are stray, not a box
TIMEOUT = 120

# Elements whose boxes are marked: blocks, list items, cells, images, controls.
BOX_TAGS = {
    "p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "dl", "dt", "dd", "ul", "ol", "menu", "dir",
    "table", "caption", "td", "th", "pre", "blockquote", "div", "center", "address", "form",
    "fieldset", "section", "article", "nav", "header", "footer", "aside", "main", "figure",
    "img", "input", "select", "textarea", "button",
}


def palette():
    """Colours whose channels are multiples of 17 from 0x88 up, no two a
    multiple of each other: text blended onto one over black never makes another."""
    colours = []
    for r in range(15, 7, -1):
        for g in range(8, 16):
            for b in range(15, 7, -1):
                if math.gcd(r, math.gcd(g, b)) == 1:
                    colours.append((r * 17, g * 17, b * 17))
    # Neighbouring boxes get colours far apart, for a person looking at the pictures.
    return [colours[i * 101 % len(colours)] for i in range(MAX_BOXES)]


PALETTE = palette()
assert len(set(PALETTE)) == MAX_BOXES
PALETTE_INDEX = {bytes(c): i for i, c in enumerate(PALETTE)}


class BoxFinder(html.parser.HTMLParser):
    """Start tags of the body's boxes, with where they stand in the text."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.lines = [0]
        for m in re.finditer("\n", text):
            self.lines.append(m.end())
        self.boxes = []  # (start, end, tag, attrs, self-closing)
        self.head_end = None  # where the <base> goes
        self.html_end = None
        self.doctype_end = None

    def where(self):
        line, column = self.getpos()
        return self.lines[line - 1] + column

    def handle_decl(self, decl):
        if self.doctype_end is None:
            self.doctype_end = self.where() + len(decl) + 3

    def start_tag(self, tag, attrs, closing):
        start = self.where()
        end = start + len(self.get_starttag_text())
        if tag == "head" and self.head_end is None:
            self.head_end = end
        elif tag == "html" and self.html_end is None:
            self.html_end = end
        elif tag in BOX_TAGS and len(self.boxes) < MAX_BOXES:
            self.boxes.append((start, end, tag, attrs, closing))

    def handle_starttag(self, tag, attrs):
        self.start_tag(tag, attrs, False)

    def handle_startendtag(self, tag, attrs):
        self.start_tag(tag, attrs, True)


def marked_copy(text, folder):
    """The page with a palette colour on each of its first boxes and a <base>
    at `folder`; texts are bytes read as Latin-1, so every byte stays."""
    finder = BoxFinder(text)
    try:
        finder.feed(text)
        finder.close()
    except Exception:  # a page the parser gives up on keeps the boxes found so far
        pass
    out, last = [], 0
    base = '<base href="file://%s/">' % html.escape(urllib.parse.quote(folder))
    at = finder.head_end or finder.html_end or finder.doctype_end or 0
    edits = [(at, at, base)]
    for index, (start, end, tag, attrs, closing) in enumerate(finder.boxes):
        colour = "#%02x%02x%02x" % PALETTE[index]
        style = "background-color:%s !important;background-image:none !important" % colour
        parts = ["<" + tag]
        seen = False
        for name, value in attrs:
            if name == "style" and not seen:
                value = (value or "") + ";" + style
                seen = True
            parts.append(name if value is None else '%s="%s"' % (name, html.escape(value)))
        if not seen:
            parts.append('style="%s"' % style)
        edits.append((start, end, " ".join(parts) + (" />" if closing else ">")))
    edits.sort(key=lambda e: (e[0], e[1]))
    for start, end, replacement in edits:
        out.append(text[last:start])
        out.append(replacement)
        last = end
    out.append(text[last:])
    return "".join(out), len(finder.boxes)


RUN = re.compile(rb"(.{3})\1*", re.DOTALL)


def boxes_in(path):
    """Bounding box (left, top, right, bottom, inclusive) of each palette
    colour in the picture, by colour index; runs of equal pixels at a time."""
    image = Image.open(path).convert("RGB")
    width, height = image.size
    data = image.tobytes()
    found = {}  # index -> [left, top, right, bottom, pixels]
    pos, total = 0, len(data)
    while pos < total:
        m = RUN.match(data, pos)
        index = PALETTE_INDEX.get(m.group(1))
        if index is not None:
            first, last = pos // 3, m.end() // 3 - 1
            y0, y1 = first // width, last // width
            x0, x1 = (first % width, last % width) if y0 == y1 else (0, width - 1)
            box = found.get(index)
            if box is None:
                found[index] = [x0, y0, x1, y1, last - first + 1]
            else:
                box[0], box[1] = min(box[0], x0), min(box[1], y0)
                box[2], box[3] = max(box[2], x1), max(box[3], y1)
                box[4] += last - first + 1
        pos = m.end()
    return {i: tuple(b[:4]) for i, b in found.items() if b[4] >= MIN_PIXELS}, height


def near(a, b, size):
    return abs(a - b) <= max(10, 0.06 * size)


def score(view, view_height, chromium, chromium_height):
    """(boxes chromium shows, missing in the view, placed, shaped)."""
    placed = shaped = missing = 0
    for index, (l, t, r, b) in chromium.items():
        mine = view.get(index)
        if mine is None:
            missing += 1
            continue
        ml, mt, mr, mb = mine
        w, h = r - l + 1, b - t + 1
        if near(ml, l, w) and near(mr, r, w) and near(mt, t, h) and near(mb, b, h):
            placed += 1
        cut = b >= chromium_height - 1 or mb >= view_height - 1
        if near(mr - ml + 1, w, w) and (cut or near(mb - mt + 1, h, h)):
            shaped += 1
    return len(chromium), missing, placed, shaped


class Chromium:
    """One headless chromium for the whole run, driven over its DevTools pipe
    (file descriptors 3 and 4, messages ending in NUL): a new tab per page.
    Starting chromium once per page costs seconds each."""

    def __init__(self, path):
        self.profile = tempfile.mkdtemp(prefix="compare-chromium-")
        to_chromium, self.commands = os.pipe()
        self.answers, from_chromium = os.pipe()

        def pipes_as_3_and_4():
            os.dup2(os.dup(to_chromium), 100)
            os.dup2(os.dup(from_chromium), 101)
            os.dup2(100, 3)
            os.dup2(101, 4)

        # Hosts other than 127.0.0.1 resolve to nothing and proxied http goes
        # to a closed loopback port: nothing leaves the machine.
        self.process = subprocess.Popen(
            [path, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-extensions", "--disable-default-apps", "--mute-audio", "--password-store=basic",
             "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "--proxy-server=http://127.0.0.1:9",
             "--allow-file-access-from-files",
             "--force-device-scale-factor=1", "--window-size=%d,%d" % (PAGE_WIDTH, HEIGHT),
             "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            close_fds=False, preexec_fn=pipes_as_3_and_4)
        os.close(to_chromium)
        os.close(from_chromium)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except Exception:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.answers)
        shutil.rmtree(self.profile, ignore_errors=True)

    def receive(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.answers], [], [], left)[0]:
                raise TimeoutError("chromium did not answer")
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                raise EOFError("chromium ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, session=None, timeout=TIMEOUT, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self.receive(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"].get("message")))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def wait_for(self, event, session, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            for i, e in enumerate(self.events):
                if e["method"] == event and e.get("sessionId") == session:
                    del self.events[i]
                    return e.get("params", {})
            answer = self.receive(deadline)
            if "method" in answer:
                self.events.append(answer)

    def tab(self, url, virtual_ms=None):
        """Opens `url` in a new tab of PAGE_WIDTH x HEIGHT and runs it until
        its load event, then `virtual_ms` of virtual time; the tab's session."""
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        try:
            self.send("Page.enable", session)
            self.send("Emulation.setDeviceMetricsOverride", session, width=PAGE_WIDTH, height=HEIGHT,
                      deviceScaleFactor=1, mobile=False)
            self.send("Emulation.setScrollbarsHidden", session, hidden=True)
            self.send("Page.navigate", session, url=url)
            self.wait_for("Page.loadEventFired", session)
            if virtual_ms:
                self.send("Emulation.setVirtualTimePolicy", session, policy="pauseIfNetworkFetchesPending",
                          budget=virtual_ms)
                self.wait_for("Emulation.virtualTimeBudgetExpired", session)
            return session
        except Exception:
            self.close_tab(session)
            raise

    def close_tab(self, session):
        self.events = [e for e in self.events if e.get("sessionId") != session]
        target = None
        for info in self.send("Target.getTargets").get("targetInfos", []):
            if info.get("type") == "page" and info.get("attached"):
                target = info["targetId"]
        try:
            self.send("Target.detachFromTarget", sessionId=session)
        except RuntimeError:
            pass
        if target:
            self.send("Target.closeTarget", targetId=target)

    def screenshot(self, url, path):
        session = self.tab(url)
        try:
            data = self.send("Page.captureScreenshot", session, format="png")["data"]
        finally:
            self.close_tab(session)
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def title_after(self, url, virtual_ms):
        session = self.tab(url, virtual_ms)
        try:
            return self.send("Runtime.evaluate", session, expression="document.title",
                             returnByValue=True)["result"].get("value", "")
        finally:
            self.close_tab(session)


def run_driver(driver, *args):
    try:
        return subprocess.run([driver, *args], capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None


def marked_page(work, name, source):
    """Writes the marked copy of `source`; the copy's path without ".html"."""
    with open(source, "rb") as f:
        text = f.read().decode("latin-1")
    copy, _ = marked_copy(text, os.path.dirname(os.path.abspath(source)))
    stem = os.path.join(work, re.sub(r"[^A-Za-z0-9.-]+", "_", name))
    with open(stem + ".html", "wb") as f:
        f.write(copy.encode("latin-1"))
    for picture in (stem + ".view.ppm", stem + ".chromium.png"):
        if os.path.exists(picture):
            os.remove(picture)
    return stem


def view_grab(driver, stem):
    """(why the view drew nothing or None, seconds it took to load and draw)."""
    drawn = run_driver(driver, "grab", stem + ".html", stem + ".view.ppm")
    if drawn is None:
        return "the view timed out", None
    m = re.search(rb"drawn in (\d+) ms", drawn.stdout)
    seconds = int(m.group(1)) / 1000 if m else None
    if drawn.returncode != 0 or not os.path.exists(stem + ".view.ppm"):
        return "the view drew nothing (exit %d)" % drawn.returncode, seconds
    return None, seconds


def chromium_grab(chromium, stem):
    try:
        chromium.screenshot("file://" + urllib.parse.quote(stem + ".html"), stem + ".chromium.png")
        return None
    except Exception as e:
        return "chromium drew nothing (%s)" % e


def layout_row(stem, failure):
    if failure:
        return failure
    view, view_height = boxes_in(stem + ".view.ppm")
    reference, reference_height = boxes_in(stem + ".chromium.png")
    return score(view, view_height, reference, reference_height)


HARNESS = """<script>
window.addEventListener('load', function () {
  setTimeout(function () {
    var text;
    try { text = String(result()); } catch (e) { text = '(error: ' + e.message + ')'; }
    document.title = encodeURIComponent(text);
  }, 2500);
});
</script>
"""


def chromium_answer(chromium, work, name, source):
    copy = os.path.join(work, name + ".chromium.html")
    with open(source, "rb") as f, open(copy, "wb") as out:
        out.write(f.read() + HARNESS.encode())
    try:
        return urllib.parse.unquote(chromium.title_after("file://" + urllib.parse.quote(copy), 5000))
    except Exception as e:
        return "(chromium failed: %s)" % e


def view_answer(driver, source):
    got = run_driver(driver, "call", source, "result")
    if got is None:
        return "(timed out)"
    answer = got.stdout.decode("utf-8", "replace").rstrip("\n")
    if got.returncode != 0 and not answer:
        answer = "(exit %d)" % got.returncode
    return answer


def pages_of(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".html"))


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def main():
    driver, chromium_path, work = sys.argv[1:4]
    only = sys.argv[4].split(",") if len(sys.argv) > 4 and sys.argv[4] else []
    jobs = int(os.environ.get("JOBS", "4"))

    def wanted(name):
        return not only or any(part in name for part in only)

    layout_work = os.path.join(work, "layout")
    dom_work = os.path.join(work, "dom")
    os.makedirs(layout_work, exist_ok=True)
    os.makedirs(dom_work, exist_ok=True)

    pages = [("feature/" + os.path.basename(p)[:-5], p) for p in pages_of(FEATURES)]
    pages += [(p, os.path.join(DOC, p)) for p in REAL_PAGES]
    pages += [("second/" + p.replace("/usr/share/", ""), os.path.join(DOC, p)) for p in SECOND_PAGES]
    pages += [("third/" + p.replace("/usr/share/", ""), os.path.join(DOC, p)) for p in THIRD_PAGES]
    pages = [(n, p) for n, p in pages if wanted(n)]
    cases = [(os.path.basename(p)[:-5], p) for p in pages_of(DOM_CASES)]
    cases = [(n, p) for n, p in cases if wanted(n)]
    libraries = [("library/" + os.path.basename(p)[:-5], p) for p in pages_of(LIBRARY_CASES)]
    libraries = [(n, p) for n, p in libraries if wanted(n)]
    stems = [marked_page(layout_work, n, p) for n, p in pages]

    # The view's runs go on in a pool while chromium takes the pages one by one.
    chromium = Chromium(chromium_path)
    try:
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            view_failures = pool.map(lambda stem: view_grab(driver, stem), stems)
            view_answers = pool.map(lambda case: view_answer(driver, case[1]), cases + libraries)
            chromium_failures = [chromium_grab(chromium, stem) for stem in stems]
            expected = [chromium_answer(chromium, dom_work, n.replace("/", "-"), p) for n, p in cases + libraries]
            view_failures, view_answers = list(view_failures), list(view_answers)
    finally:
        chromium.close()

    print("Layout, the view against chromium (pictures in %s)" % layout_work)
    print(f"{'page':<64}{'boxes':>6}{'missing':>9}{'placed':>8}{'shaped':>8}{'view s':>8}")
    kinds = ("first set's real", "second set's real", "third set's real", "feature")
    means = {kind: ([], []) for kind in kinds}
    slow, slow_small = [], []
    for (name, source), stem, (mine, seconds), theirs in zip(pages, stems, view_failures, chromium_failures):
        took = f"{seconds:>8.2f}" if seconds is not None else f"{'-':>8}"
        if seconds is None or seconds > DRAW_LIMIT:
            slow.append(name)
        elif seconds > SMALL_LIMIT and os.path.getsize(source) < SMALL_PAGE:
            slow_small.append(f"{name} ({seconds:.2f} s)")
        row = layout_row(stem, theirs or mine)
        if isinstance(row, str):
            print(f"{name:<64}  {row}{took}")
            continue
        boxes, missing, placed, shaped = row
        if boxes == 0:
            print(f"{name:<64}{0:>6}  (chromium shows no box){took}")
            continue
        kind = next((k for k, prefix in zip(kinds[1:], ("second/", "third/", "feature/")) if name.startswith(prefix)),
                    kinds[0])
        means[kind][0].append(placed / boxes)
        means[kind][1].append(shaped / boxes)
        print(f"{name:<64}{boxes:>6}{missing:>9}{placed / boxes:>8.2f}{shaped / boxes:>8.2f}{took}")
    for kind in kinds:
        placed, shaped = means[kind]
        print(f"mean over {len(placed)} {kind} pages: placed {mean(placed):.2f}, shaped {mean(shaped):.2f}")
    print("pages the view did not draw within %g s: %s" % (DRAW_LIMIT, ", ".join(slow) or "none"))
    print("pages under %d KB the view took over %g s to draw: %s"
          % (SMALL_PAGE // 1000, SMALL_LIMIT, ", ".join(slow_small) or "none"))

    print()
    answers = list(zip(view_answers, expected))
    answer_table("DOM cases, the view's CallFunction against chromium", cases, answers[:len(cases)])
    print()
    answer_table("Library cases (Debian's libjs-* packages), the view's CallFunction against chromium",
                 libraries, answers[len(cases):])


def out_of_scope(path):
    """The reason a case page gives for being out of the view's scope, or None."""
    with open(path, "rb") as f:
        found = re.search(rb"<!-- out of scope: (.*?) -->", f.read())
    return found.group(1).decode() if found else None


def answer_table(title, cases, answers):
    print(title)
    agreed = 0
    left_out = 0
    for (name, path), (answer, reference) in zip(cases, answers):
        reason = out_of_scope(path)
        if reason:
            left_out += 1
            print(f"{name:<28}out of scope: {reason}")
        elif answer == reference:
            agreed += 1
            print(f"{name:<28}agreed")
        else:
            print(f"{name:<28}differs: view {answer!r}, chromium {reference!r}")
    print(f"agreed {agreed} of {len(cases) - left_out}" + (f" ({left_out} out of scope)" if left_out else ""))


if __name__ == "__main__":
    main()
