#!/usr/bin/env bash
# Installs what is missing, checks that the libraries depend one way (the
# include lines before the build, what the build read and linked after it),
# builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs the
# whole test suite headless.
# Extra arguments go to ctest (for example: -R tst_svgconfig).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
# Libraries depend one way; a wrong include line fails here, before a long build.
python3 scripts/check-layers.py

BUILD_DIR=${ZORBIX_TEST_BUILD_DIR:-build-asan}
JOBS=${ZORBIX_JOBS:-$(nproc)}

# Line tables only, compressed, and the libraries shared: the sanitizers still
# name file and line, and the two hundred test programs fit on a small disk
# (each carried its own 25 MB copy of the libraries when they were static).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -gz" \
  -DCMAKE_EXE_LINKER_FLAGS="-gz" -DCMAKE_SHARED_LINKER_FLAGS="-gz" \
  -DZORBIX_SANITIZE=ON -DZORBIX_SHARED_LIBRARIES=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
# What the compiler read and what CMake linked, however it was written.
python3 scripts/check-layers.py --build "$BUILD_DIR"

export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
export QML_DISABLE_DISK_CACHE=1
cd "$BUILD_DIR"
ctest --output-on-failure --no-tests=error -j "$JOBS" "$@"
