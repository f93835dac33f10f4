#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (ASan + UBSan) and runs each
# for a bounded time on a copy of its corpus: the SVG reader, the relaxed JSON
# reader and the reply frame reader (ZORBIX_FUZZ_TARGETS picks some of them).
# Not part of CI. Arguments: [SECONDS per target (default 60)] [extra libFuzzer
# options...]. New inputs are kept in build-fuzz/corpus-<target>; crashes are
# written to build-fuzz/artifacts/. Every target runs; the script fails at the
# end when any of them found something.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

# clang 14 and its runtime libraries (libFuzzer, sanitizers).
missing=()
for p in clang-14 libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

SECONDS_TO_RUN=${1:-60}
shift || true
BUILD_DIR=${ZORBIX_FUZZ_BUILD_DIR:-build-fuzz}

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DZORBIX_SANITIZE=ON -DZORBIX_BUILD_FUZZ=ON
TARGETS=(${ZORBIX_FUZZ_TARGETS:-svgreader relaxedjson tcpframe})
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-$(nproc)}" --target "${TARGETS[@]/#/fuzz_}"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$BUILD_DIR/artifacts"

export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK"
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every target runs; a finding in one does not keep the others from running.
failed=()
for target in "${TARGETS[@]}"; do
  case "$target" in
    svgreader) seeds=tests/fuzz/corpus; options=(-dict=tests/fuzz/svg.dict) ;;
    # A length above the cap must be refused before any allocation.
    tcpframe) seeds=tests/fuzz/corpus-tcpframe; options=(-malloc_limit_mb=64) ;;
    *) seeds=tests/fuzz/corpus-$target; options=() ;;
  esac
  mkdir -p "$BUILD_DIR/corpus-$target"
  cp -n "$seeds"/* "$BUILD_DIR/corpus-$target/"
  "$BUILD_DIR/tests/fuzz/fuzz_$target" "$BUILD_DIR/corpus-$target" "${options[@]}" \
    -max_total_time="$SECONDS_TO_RUN" -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -artifact_prefix="$BUILD_DIR/artifacts/" -print_final_stats=1 "$@" ||
    failed+=("$target")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; the inputs are in $BUILD_DIR/artifacts/" >&2
  exit 1
fi
echo "fuzz: ${TARGETS[*]}: no findings"
