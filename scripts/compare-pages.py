#!/usr/bin/env python3
"""The web view against chromium, page by page; run by scripts/compare-pages.sh.

Usage: compare-pages.py DRIVER CHROMIUM WORK [ONLY]

Layout table. For each page (the feature pages of scripts/compare-pages/features
and the real documentation pages of REAL_PAGES) a copy gets a colour of its own
on each of its first 250 block boxes (an inline style that wins over the page's)
and a <base> at the original's folder. The view draws the copy as its image grab
does, 1000 x 700; chromium draws it at PAGE_WIDTH x 700 without scroll bars,
since the view lays pages out at its client width less a vertical scroll bar.
Each colour's bounding box is found in both pictures. Of the boxes chromium
shows, a box is placed when every side of the view's box lies within 10 px, or
6% of chromium's box's size on that axis, of chromium's; it is shaped when its
left side, width and height agree within the same bounds, wherever it stands
vertically (a box cut by the picture's bottom edge in either picture has its
height left out).

DOM table. Each page of scripts/compare-pages/dom defines result(), which
builds a text through the DOM. Chromium's answer: a copy of the page sets the
title to result() 2.5 s after load, read back with --dump-dom after a virtual
time budget. The view's answer: the driver's CallFunction after 3 s of the
page's timers.

Both use one fontconfig configuration (DejaVu for every family).
"""
import concurrent.futures
import html
import html.parser
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
FEATURES = os.path.join(HERE, "compare-pages", "features")
DOM_CASES = os.path.join(HERE, "compare-pages", "dom")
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

VIEW_WIDTH, HEIGHT = 1000, 700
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
    return colours[:MAX_BOXES]


PALETTE = palette()
assert len(PALETTE) == MAX_BOXES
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
        if near(ml, l, w) and near(mr - ml + 1, w, w) and (cut or near(mb - mt + 1, h, h)):
            shaped += 1
    return len(chromium), missing, placed, shaped


def chromium_command(chromium, profile, *args):
    return [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
            "--no-first-run", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-extensions", "--disable-default-apps",
            "--force-device-scale-factor=1", "--user-data-dir=" + profile,
            "--window-size=%d,%d" % (PAGE_WIDTH, HEIGHT), *args]


def run_chromium(chromium, *args):
    profile = tempfile.mkdtemp(prefix="compare-chromium-")
    try:
        return subprocess.run(chromium_command(chromium, profile, *args), capture_output=True,
                              timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def run_driver(driver, *args):
    try:
        return subprocess.run([driver, *args], capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return None


def layout_page(driver, chromium, work, name, source):
    """One row of the layout table, or None when either side drew nothing."""
    with open(source, "rb") as f:
        text = f.read().decode("latin-1")
    copy, _ = marked_copy(text, os.path.dirname(os.path.abspath(source)))
    stem = os.path.join(work, re.sub(r"[^A-Za-z0-9.-]+", "_", name))
    page = stem + ".html"
    with open(page, "wb") as f:
        f.write(copy.encode("latin-1"))
    view_picture, chromium_picture = stem + ".view.ppm", stem + ".chromium.png"
    for picture in (view_picture, chromium_picture):
        if os.path.exists(picture):
            os.remove(picture)
    drawn = run_driver(driver, "grab", page, view_picture)
    run_chromium(chromium, "--screenshot=" + chromium_picture, "file://" + urllib.parse.quote(page))
    if not os.path.exists(chromium_picture):
        return name, "chromium drew nothing"
    if drawn is None or drawn.returncode != 0 or not os.path.exists(view_picture):
        why = "timed out" if drawn is None else "exit %d" % drawn.returncode
        return name, "the view drew nothing (%s)" % why
    view, view_height = boxes_in(view_picture)
    reference, reference_height = boxes_in(chromium_picture)
    return name, score(view, view_height, reference, reference_height)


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


def dom_case(driver, chromium, work, name, source):
    """(name, chromium's text, the view's text)."""
    copy = os.path.join(work, name + ".chromium.html")
    with open(source, "rb") as f, open(copy, "wb") as out:
        out.write(f.read() + HARNESS.encode())
    run = run_chromium(chromium, "--dump-dom", "--virtual-time-budget=5000", "file://" + urllib.parse.quote(copy))
    expected = "(chromium gave no title)"
    if run is not None:
        m = re.search(rb"<title>(.*?)</title>", run.stdout, re.DOTALL)
        if m:
            expected = urllib.parse.unquote(html.unescape(m.group(1).decode("utf-8", "replace")))
    got = run_driver(driver, "call", source, "result")
    if got is None:
        answer = "(timed out)"
    else:
        answer = got.stdout.decode("utf-8", "replace").rstrip("\n")
        if got.returncode != 0 and not answer:
            answer = "(exit %d)" % got.returncode
    return name, expected, answer


def pages_of(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".html"))


def mean(values):
    return sum(values) / len(values) if values else float("nan")


def main():
    driver, chromium, work = sys.argv[1:4]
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
    pages = [(n, p) for n, p in pages if wanted(n)]
    cases = [(os.path.basename(p)[:-5], p) for p in pages_of(DOM_CASES)]
    cases = [(n, p) for n, p in cases if wanted(n)]

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        rows = pool.map(lambda item: layout_page(driver, chromium, layout_work, *item), pages)
        print("Layout, the view against chromium (pictures in %s)" % layout_work)
        print(f"{'page':<48}{'boxes':>6}{'missing':>9}{'placed':>8}{'shaped':>8}")
        means = {"feature": ([], []), "real": ([], [])}
        for name, row in rows:
            if isinstance(row, str):
                print(f"{name:<48}  {row}", flush=True)
                continue
            boxes, missing, placed, shaped = row
            if boxes == 0:
                print(f"{name:<48}{0:>6}  (chromium shows no box)", flush=True)
                continue
            kind = "feature" if name.startswith("feature/") else "real"
            means[kind][0].append(placed / boxes)
            means[kind][1].append(shaped / boxes)
            print(f"{name:<48}{boxes:>6}{missing:>9}{placed / boxes:>8.2f}{shaped / boxes:>8.2f}", flush=True)
        for kind in ("real", "feature"):
            placed, shaped = means[kind]
            print(f"mean over {len(placed)} {kind} pages: placed {mean(placed):.2f}, shaped {mean(shaped):.2f}")

        print()
        print("DOM cases, the view's CallFunction against chromium")
        agreed = 0
        for name, expected, answer in pool.map(lambda item: dom_case(driver, chromium, dom_work, *item), cases):
            if answer == expected:
                agreed += 1
                print(f"{name:<28}agreed", flush=True)
            else:
                print(f"{name:<28}differs: view {answer!r}, chromium {expected!r}", flush=True)
        print(f"agreed {agreed} of {len(cases)}")


if __name__ == "__main__":
    main()
