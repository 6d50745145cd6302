#!/usr/bin/env bash
# The web view against chromium, as a person would compare them: pages drawn
# at 1000 x 2000 (how much of each page's layout agrees over its first
# 2,000 px, and how long the view took to draw it) and page functions
# that build a text through the DOM (which answers agree). Chromium and the
# documentation packages whose pages it reads come from Debian's packages and
# are installed here (as root), only for this measurement. One fontconfig
# configuration (DejaVu for every family) serves both. Prints a table per
# page, the means over each of the three sets of real pages and over feature
# pages, the pages not drawn within 5 s and those under 100 KB drawn in over
# 1 s, each DOM case and "agreed N of M", and the same for the script library
# cases; scripts/compare-pages.py says how each is measured.
# The pictures and pages compared stay in build-bench/compare-pages.
# JOBS pages at a time in the view (default 4); PAGE_WIDTH is chromium's page
# width (default 983: the view's 1000 less its 17 px scroll bar). An argument
# runs only the pages and cases whose name holds one of its comma-separated
# parts. Not part of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  chromium python3-pil fonts-dejavu-core fonts-dejavu-extra
  sqlite3-doc libxml2-doc docutils-doc debian-reference-en developers-reference debian-policy
  git-doc libglib2.0-doc python3-doc ncurses-doc bash-doc apache2-doc libsdl2-doc cmake-doc
  zsh-doc maint-guide libxslt1-dev valgrind nodejs ninja-build
  libjs-jquery libjs-jquery-ui libjs-underscore libjs-backbone libjs-prototype libjs-mootools libjs-d3
  libjs-requirejs libjs-angularjs libjs-lodash libjs-moment libjs-mustache libjs-handlebars libjs-sizzle
  libjs-es5-shim libjs-json libjs-modernizr node-knockout
  sphinx-doc python-flask-doc python-requests-doc python-cryptography-doc python-django-doc
  python-pygments-doc python-lxml-doc libjsoncpp-doc libxerces-c-doc dbus-1-doc
  libcommons-lang3-java-doc junit4-doc yard-doc octave-doc autoconf-doc nettle-dev postgresql-doc-15
  libpam-doc libcairo2-doc libgtk-3-doc libjson-glib-doc groff debian-handbook
  debian-faq harden-doc debian-kernel-handbook imagemagick-6-doc vim-doc
  qtbase5-doc-html libpango1.0-doc libgtk-4-doc libgdk-pixbuf2.0-doc libghc-split-doc libghc-random-doc
  libzarith-ocaml-doc libocamlgraph-ocaml-doc gettext-doc r-doc-html maxima-doc clisp-doc libx11-doc
  xorg-docs postfix-doc libjson-c-doc libusb-1.0-doc libopus-doc libgpiod-doc ffmpeg-doc libexpat1-dev
  lua5.2-doc nano python-pandas-doc python-sqlalchemy-doc python-aiohttp-doc python-attr-doc
  python-pytest-doc
)
bash scripts/install-packages.sh compare-pages "${packages[@]}"

dir=$(bash scripts/bench-build.sh halvane2_page | tail -n 1)
driver="$PWD/$dir/extensions/halvane2/tools/halvane2_page"
work="$PWD/$dir/compare-pages"
rm -rf "$work" && mkdir -p "$work/fontconfig-cache"

# DejaVu serves every family; the browsers' default families name it too.
export FONTCONFIG_FILE="$work/fonts.conf"
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  echo '  <dir>/usr/share/fonts/truetype/dejavu</dir>'
  echo "  <cachedir>$work/fontconfig-cache</cachedir>"
  echo '  <match target="pattern"><edit name="family" mode="append_last"><string>serif</string></edit></match>'
  for pair in "Times New Roman:serif" "Times:serif" "Arial:sans-serif" "Helvetica:sans-serif" \
              "Verdana:sans-serif" "Courier New:monospace" "Courier:monospace" \
              "serif:DejaVu Serif" "sans-serif:DejaVu Sans" "monospace:DejaVu Sans Mono"; do
    echo "  <alias binding=\"same\"><family>${pair%%:*}</family><prefer><family>${pair#*:}</family></prefer></alias>"
  done
  echo '  <match target="font">'
  echo '    <edit name="antialias" mode="assign"><bool>true</bool></edit>'
  echo '    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>'
  echo '    <edit name="rgba" mode="assign"><const>none</const></edit>'
  echo '  </match>'
  echo '</fontconfig>'
} > "$FONTCONFIG_FILE"

# The pages are files: anything the view would fetch over http goes to a
# closed loopback port, never off the machine.
export http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9 all_proxy=http://127.0.0.1:9
unset no_proxy NO_PROXY

/usr/bin/python3 scripts/compare-pages.py "$driver" "$(command -v chromium)" "$work" "${1:-}"
