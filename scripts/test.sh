#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=${ZB_BUILD_DIR:-build}
cd "$build"
# No test is run again: one that fails now and then shows a race to find, not to hide.
ctest -j "$(nproc)" --output-on-failure --timeout 300
