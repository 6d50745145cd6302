#!/usr/bin/env bash
# The libraries' own QUnit test suites (the archives of ../shared/suites:
# jQuery 1.12.4 and 3.6.1 module by module, Underscore 1.13.4, Backbone
# 1.4.1) in the web view and in headless chromium: per module, assertions
# passed, failed and in all, whether the run finished, and its seconds, in
# each. The suites are unpacked into build-bench/compare-suites with the
# release builds they expect (npm pack) and served from 127.0.0.1 by
# scripts/compare-suites.py, their PHP files through php-cgi; chromium and
# php-cgi come from Debian's packages and are installed here (as root).
# LIMIT seconds per run (default 60); JOBS runs at a time in the view and
# build jobs (default 3); SUITES the archives' folder, if not
# ../shared/suites; STAND_IN=1 loads jQuery with script tags in place of the
# suites' document.write. An argument runs only the suites whose name holds
# one of its comma-separated parts. A measure, not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh compare-suites chromium php-cgi python3-pil nodejs

suites=$(realpath -m "${SUITES:-$PWD/../shared/suites}")
if [ ! -d "$suites" ]; then
  echo "compare-suites: no suites at $suites" >&2
  exit 1
fi
export JOBS=${JOBS:-3}
dir=$(bash scripts/bench-build.sh halvane2_page | tail -n 1)
driver="$PWD/$dir/extensions/halvane2/tools/halvane2_page"
work="$PWD/$dir/compare-suites"
rm -rf "$work" && mkdir -p "$work"

/usr/bin/python3 scripts/compare-suites.py "$driver" "$(command -v chromium)" "$suites" "$work" "${1:-}"
