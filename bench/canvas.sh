#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers), generates the 12,000-piece
# design and times the canvas on it in a 1920 x 1080 offscreen view.
# Arguments: [PIECES] [RUNS]. Runs once with the default pixmap cache and once
# with one large enough for every item cache.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${ZORBIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF \
  -DZORBIX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-3}" --target bench_svgload bench_canvas

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK"
"$BUILD_DIR/bench/bench_svgload" generate "$WORK/design.svg" "${1:-12000}"
"$BUILD_DIR/bench/bench_canvas" "$WORK/design.svg" "${2:-20}"
echo "with a 1 GB pixmap cache:"
"$BUILD_DIR/bench/bench_canvas" "$WORK/design.svg" "${2:-20}" 1024
