#!/usr/bin/env bash
# Configures and builds everything into build/ (or $ZB_BUILD_DIR) with all cores.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZB_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${ZB_BUILD_TYPE:-Release} >/dev/null
cmake --build "$build" -j "$(nproc)"
