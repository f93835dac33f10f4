#!/usr/bin/env bash
# Builds the hostile-design benchmark (Release, no sanitizers) and takes each
# generated hostile design (20,000 and 100,000 tspans, a chain of 100,000
# uses, 50,000 namespace prefixes, a 50 MB path cut in 100 mm strips, the same
# path with the knife offset through the cut dialog) over the whole road on one
# core, each in a process of its own. Arguments: [NAME ...].
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${ZORBIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF \
  -DZORBIX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-$(nproc)}" --target bench_hostilefiles

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK" XDG_RUNTIME_DIR="$WORK"
taskset -c 0 "$BUILD_DIR/bench/bench_hostilefiles" "$@"
