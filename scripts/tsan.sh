#!/usr/bin/env bash
# Builds the archive object and its tests with ThreadSanitizer into build-tsan/
# and runs them there: worker threads of several instances on the shared state;
# then threads entering and leaving Korvex's surface layer; then the browser
# object's download threads, its pictures' fetch and decode threads and the
# fetch threads of page requests.
# Extra arguments go to the test program (e.g. --gtest_filter=WorkerTest.*).
# JOBS sets the number of parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=build-tsan
flag=-fsanitize=thread
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flag" -DCMAKE_CXX_FLAGS="$flag" \
  -DCMAKE_EXE_LINKER_FLAGS="$flag" -DCMAKE_SHARED_LINKER_FLAGS="$flag" -DCMAKE_MODULE_LINKER_FLAGS="$flag" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target archive_object_test Archive korvex_surface_layer_test
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target halvane2_object_test Halvane2 platform_browser_test \
  platform_browser_net_test platform_browser_script_test
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target korvex_sound_output_test platform_mmtimer_test

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan-suppressions.txt"
# GLib's slice allocator hands blocks between threads through magazines
# guarded by futex-based locks that ThreadSanitizer does not see (SVG and BMP
# pictures are decoded with GLib on fetch threads); plain malloc it sees.
export G_SLICE=always-malloc
(cd "$dir/tests/extensions/archive" && ./archive_object_test "$@")
(cd "$dir/tests/runtime/surface" && ./korvex_surface_layer_test --gtest_filter='SurfaceLayerTest.*')
# Downloads: their threads post to the window thread and stop at destroy.
(cd "$dir/tests/platform/browser" && ./platform_browser_test --gtest_filter='Download.*')
# Pictures (SVG ones too) fetched and decoded on fetch threads, cancelled
# with their page.
(cd "$dir/tests/platform/browser/net" && ./platform_browser_net_test --gtest_filter='PageResource.*Picture*:PageResource.*Decode*')
(cd "$dir/tests/extensions/halvane2" && ./halvane2_object_test --gtest_filter='HalvaneDownloads.*')
# Page requests (XMLHttpRequest, added scripts) fetch on threads of their
# own; full script heaps are freed on threads of their own.
(cd "$dir/tests/platform/browser/script" && ./platform_browser_script_test \
  --gtest_filter='PageRequests.*:ScriptBounds.AFramesMemoryCountsAgainstItsTopPage')
(cd "$dir/tests/runtime/sound" && ./korvex_sound_output_test)
(cd "$dir/tests/platform/mmtimer" && ./platform_mmtimer_test)
