#!/usr/bin/env bash
# Builds the file-to-job benchmark (Release, no sanitizers) and takes generated
# designs of 500, 3,100, 12,200 and 40,000 pieces from their SVG file to the
# HPGL job on one core, each in a process of its own, with QtSvg's load of the
# same file for scale. Arguments: [PIECES ...] [--runs N] [--callgrind].
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${ZORBIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF \
  -DZORBIX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-$(nproc)}" --target bench_filetojob

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK" XDG_RUNTIME_DIR="$WORK"
# One core: the road runs on one thread, and a pinned run is steadier.
taskset -c 0 "$BUILD_DIR/bench/bench_filetojob" "$@"
