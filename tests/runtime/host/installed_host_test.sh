#!/usr/bin/env bash
# Installs the build into a fresh temporary prefix (removed at the end), checks
# that every installed program, library and extension object finds its
# libraries, then builds the README's host example against the installed tree
# through pkg-config, runs it on Archive.kvx and compares what it prints with
# the README's lines.
# Usage: installed_host_test.sh <build folder> <README.md> <C++ compiler> [flags...]
set -euo pipefail
build=$1 readme=$2 cxx=$3
shift 3

prefix=$(mktemp -d "${TMPDIR:-/tmp}/installed-host-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null

for file in bin/kubrel lib/libkorvex.so lib/libplatform.so lib/libplatform_browser.so \
    lib/korvex/Halvane2.kvx lib/korvex/Archive.kvx \
    include/korvex/KorvexOrdinals.h include/korvex/ExtensionInterface.h include/korvex/platform/base/Types.h \
    lib/pkgconfig/korvex.pc; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
for file in "$prefix"/bin/* "$prefix"/lib/*.so "$prefix"/lib/korvex/*.kvx; do
  if ldd "$file" | grep "not found"; then
    echo "$file: a library is not found" >&2
    exit 1
  fi
done

# The README's example is the indented block from "// host.cpp" to the first
# closing brace at its left edge; what it prints follows "$ ./host".
work="$prefix/host"
mkdir -p "$work"
sed -n '/^    \/\/ host.cpp/,/^    }$/s/^    //p' "$readme" > "$work/host.cpp"
sed -n '/^    \$ \.\/host/,/^$/p' "$readme" | sed -e '1d' -e '/^$/d' -e 's/^    //' > "$work/expected.txt"
[ -s "$work/host.cpp" ] && [ -s "$work/expected.txt" ] || { echo "no host example in $readme" >&2; exit 1; }

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046 # pkg-config's answer is a list of flags
"$cxx" -std=c++20 -Wall -Wextra -Werror "$@" "$work/host.cpp" $(pkg-config --cflags --libs korvex) \
  -Wl,-rpath,"$prefix/lib" -o "$work/host"
"$work/host" "$prefix/lib/korvex/Archive.kvx" > "$work/printed.txt"
diff -u "$work/expected.txt" "$work/printed.txt"
