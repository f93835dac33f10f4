#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) and times the editor with a
# canvas attached in a 1920 x 1080 offscreen view: generated designs of growing
# size (loose pieces, pieces in one layer group, the realistic design), then
# the generated 20 MB design and a realistic one of 20 MB, each as it is and
# in one layer group.
# Arguments: [RUNS] [PIECES ...] (default 3 runs, 4000 16000 pieces).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${ZORBIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF \
  -DZORBIX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-3}" --target bench_svgload bench_canvas

RUNS=${1:-3}
shift || true
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK"
"$BUILD_DIR/bench/bench_canvas" -r "$RUNS" "$@"
"$BUILD_DIR/bench/bench_svgload" generate "$WORK/design.svg" 12000
"$BUILD_DIR/bench/bench_canvas" --file "$WORK/design.svg" -r "$RUNS"
"$BUILD_DIR/bench/bench_canvas" --generate "$WORK/realistic.svg" 20
"$BUILD_DIR/bench/bench_canvas" --file "$WORK/realistic.svg" -r "$RUNS"
