#!/usr/bin/env bash
# Shows the web view at work: installs what is missing, builds the page driver
# (halvane2_page) alone, loads a page through the browser object as a host
# would (a file, or an http or https URL; default samples/page.html) in a
# 1000 x 2000 view, runs its scripts and timers, and writes its picture as a
# binary PPM (default build/page.ppm). A few minutes the first time (the
# build), seconds after. Paths are taken from the folder it is run in.
# Usage: bash scripts/show-page.sh [PAGE-OR-URL [OUT.ppm]]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
dir=$root/$(bash "$root/scripts/build.sh" halvane2_page | tail -n 1)
page=${1:-$root/samples/page.html}
out=${2:-$dir/page.ppm}
"$dir/extensions/halvane2/tools/halvane2_page" grab "$page" "$out"
echo "wrote $out"
