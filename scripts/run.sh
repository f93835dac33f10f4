#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

BUILD_DIR=${ZORBIX_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j "${ZORBIX_JOBS:-$(nproc)}"
exec "$BUILD_DIR/src/app/zorbix" "$@"
