#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) and times the cutting road of
# a generated design of 10,000 curved pieces (about 20 MB of SVG) from file to
# HPGL job, on one core. Arguments: [PIECES] [RUNS].
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${ZORBIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF \
  -DZORBIX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-$(nproc)}" --target bench_hpglroad

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK"
# One core: the road runs on one thread, and a pinned run is steadier.
taskset -c 0 "$BUILD_DIR/bench/bench_hpglroad" "${1:-10000}" "${2:-5}"
