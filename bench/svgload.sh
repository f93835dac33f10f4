#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers), generates a 20 MB design of
# 10,000 pieces with curves, and reports the load speed and the peak memory of
# one load. Arguments: [PIECES] [MEGABYTES].
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${ZORBIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF \
  -DZORBIX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-$(nproc)}" --target bench_svgload

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK"
BENCH="$BUILD_DIR/bench/bench_svgload"
"$BENCH" generate "$WORK/design.svg" "${1:-10000}" "${2:-20}"
echo "in one process (warm heap):"
"$BENCH" load "$WORK/design.svg" 5
echo "first load of a fresh process:"
/usr/bin/time -v "$BENCH" load "$WORK/design.svg" 1 2> "$WORK/time.txt"
grep -E "Minor .*page faults" "$WORK/time.txt" | sed 's/^\s*/  /'
size=$(stat -c %s "$WORK/design.svg")
peak_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")
awk -v s="$size" -v p="$peak_kb" 'BEGIN { printf "peak memory of one load: %.1f MB = %.2f x the file size\n", p / 1024, p * 1024 / s }'
