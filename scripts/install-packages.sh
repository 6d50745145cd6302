#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing (as root), for
# the set-up and for benchmark scripts whose peers come from Debian's
# packages. Quick when everything is already there: it only asks dpkg.
# Usage: bash scripts/install-packages.sh CALLER PACKAGE...
# (CALLER names the script in the messages.)
set -euo pipefail

caller=$1
shift
missing=()
for p in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "$caller: installing ${missing[*]}" >&2
  if [ "$(id -u)" -ne 0 ]; then
    echo "$caller: must run as root to install packages" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
