#!/usr/bin/env bash
# Instructions of each command of bench_editscale or bench_canvas, counted by
# callgrind: a figure a loaded machine does not change. Builds the benchmark
# (Release, no sanitizers), runs it under callgrind with instrumentation on
# only inside the timed steps, every thread counted, and prints one line per
# size and command.
#   bench/instructions.sh [editscale|canvas] [ARGUMENTS ...]
# The arguments go to the benchmark (default: --realistic 4000 16000); ROWS, a
# regular expression, limits the counted rows ("16000 realistic paste").
set -euo pipefail
cd "$(dirname "$0")/.."

BENCH=bench_editscale
case "${1:-}" in
  editscale) shift ;;
  canvas) BENCH=bench_canvas; shift ;;
esac

BUILD_DIR=${ZORBIX_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF \
  -DZORBIX_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-3}" --target "$BENCH"

if [ $# -eq 0 ]; then
  set -- --realistic 4000 16000
fi
if [ "$BENCH" = bench_canvas ]; then
  # One run each: the instructions do not vary with the load.
  set -- -r 1 "$@"
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK"
# Idle worker threads sleep at once instead of spinning: under callgrind a
# spin is counted as work, as much as the scheduler happens to let it run.
export OMP_WAIT_POLICY=passive
valgrind --tool=callgrind --instr-atstart=no --collect-atstart=yes \
  --callgrind-out-file="$WORK/callgrind.out" \
  "$BUILD_DIR/bench/$BENCH" --instructions="${ROWS:-.}" "$@" >"$WORK/times.txt" 2>"$WORK/valgrind.txt"

printf '%-48s %16s\n' "size and command" "instructions"
for dump in $(ls "$WORK"/callgrind.out.* | sort -t. -k3 -n); do
  name=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
  count=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$dump" | head -n 1)
  [ -n "$name" ] && printf '%-48s %16s\n' "$name" "$count"
done
