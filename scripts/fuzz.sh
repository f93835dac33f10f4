#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (ASan + UBSan) and runs the
# SVG reader target for a bounded time on a copy of its corpus. Not part of
# CI. Arguments: [SECONDS (default 60)] [extra libFuzzer options...].
# New inputs it finds are kept in build-fuzz/corpus-svgreader; crashes are
# written to build-fuzz/artifacts/.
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
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-$(nproc)}" --target fuzz_svgreader

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$BUILD_DIR/corpus-svgreader" "$BUILD_DIR/artifacts"
cp -n tests/fuzz/corpus/* "$BUILD_DIR/corpus-svgreader/"

export QT_QPA_PLATFORM=offscreen HOME="$WORK" XDG_CONFIG_HOME="$WORK"
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$BUILD_DIR/tests/fuzz/fuzz_svgreader" "$BUILD_DIR/corpus-svgreader" \
  -dict=tests/fuzz/svg.dict -max_total_time="$SECONDS_TO_RUN" -max_len=65536 -timeout=10 \
  -rss_limit_mb=4096 -artifact_prefix="$BUILD_DIR/artifacts/" -print_final_stats=1 "$@"
