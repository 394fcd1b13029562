#!/usr/bin/env bash
# `make bench`: builds the bare engine window, then prints start-up, memory and
# initial-download figures of the host beside it (host/bench/bench.mjs), the
# noise-suppression cost per 10 ms frame (tools/noise-bench.mjs) and the voice join
# time (tools/voice-join-bench.ts), after the timeline figures of the client in
# Chromium against the local service: channel switch, a flood of live messages and
# scrolling back through a long history (tests/e2e/bench/timelineBench.ts).
# BENCH_ONLY=host or BENCH_ONLY=timeline runs one part. Targets are printed, never
# enforced; the exit status is non-zero only when a figure could not be measured.
set -euo pipefail
cd "$(dirname "$0")/.."

only=${BENCH_ONLY:-}
timeline_status=0
if [ "$only" != host ]; then
  node --import tsx tests/e2e/bench/timelineBench.ts || timeline_status=$?
  [ "$only" = timeline ] && exit "$timeline_status"
  echo
fi

host_build=build/host
bare=""
# The host's CMake project builds the bare engine when it includes host/bench.
if [ -f "$host_build/CMakeCache.txt" ] && cmake --build "$host_build" --target corvane-bare-engine >/dev/null 2>&1; then
  bare=$(find "$host_build" -type f -name corvane-bare-engine -perm -u+x | head -n 1)
fi
if [ -z "$bare" ]; then
  cmake -S host/bench -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/bench --target corvane-bare-engine >/dev/null
  bare=build/bench/corvane-bare-engine
fi
if [ ! -x build/host/corvane ]; then
  echo "bench: build/host/corvane is missing (run make host-build)" >&2
  exit 1
fi

status=$timeline_status
BENCH_BARE_BINARY="$PWD/$bare" node host/bench/bench.mjs || status=$?
# The noise-suppression cost per 10 ms frame on the real worklet path, in Chromium.
node tools/noise-bench.mjs || status=$?
# Voice join time (click to the first remote audio packet at the other user) beside a bare
# livekit-client page, against devservice and the media server on loopback.
node --import tsx tools/voice-join-bench.ts || status=$?
exit "$status"
