#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own (Xvfb, with Mesa's software
# renderer unless LIBGL_ALWAYS_SOFTWARE says otherwise), with DISPLAY naming
# it; the screen ends with the command, whose exit status this returns.
# Xvfb takes the first display number whose lock it can make and reports it
# once it accepts clients (-displayfd): a server another program starts at
# the same moment cannot take that number between a check and the start, as
# it can under "xvfb-run -a". Installs nothing (scripts/setup.sh has Xvfb).
# XVFB_SCREEN sets the screen (default 1280x1024x24).
# Usage: bash scripts/with-display.sh COMMAND [ARGUMENT...]
set -euo pipefail

work=$(mktemp -d)
xvfb=
stop() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM INT

mkfifo "$work/number"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/number" 2>"$work/log" &
xvfb=$!
number=
read -r number < "$work/number" || true
if [ -z "$number" ]; then
  cat "$work/log" >&2
  echo "with-display: Xvfb did not start" >&2
  exit 1
fi

export DISPLAY=":$number"
export LIBGL_ALWAYS_SOFTWARE=${LIBGL_ALWAYS_SOFTWARE:-1}
status=0
"$@" || status=$?
exit "$status"
