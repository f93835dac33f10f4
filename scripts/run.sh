#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it:
#
#   scripts/run.sh [--services FILE] [DESIGN FILES...]
#
# Without a configured service (services.ini as shipped) the program runs
# against the local stand-in of the service and the local image service that
# tracing uses, which scripts/with-service.sh starts and stops; --services
# FILE or a filled services.ini uses a real one.
# Files are named relative to the folder run.sh is started from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

bash "$root/scripts/deps.sh"

build=$(cd "$root" && mkdir -p "${ZORBIX_BUILD_DIR:-build}" && cd "${ZORBIX_BUILD_DIR:-build}" && pwd)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORBIX_BUILD_TESTS=OFF
cmake --build "$build" -j "${ZORBIX_JOBS:-$(nproc)}" --target zorbix zorbix_standin image-standin
exec bash "$root/scripts/with-service.sh" "$build/tools/standin/standin" "$build/src/app/zorbix" "$@"
