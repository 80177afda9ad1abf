#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=${ZB_BUILD_DIR:-build}
cd "$build"
# A test that fails is run once more, so that one failing now and then on a loaded machine does
# not fail the run; one that fails twice does.
ctest -j "$(nproc)" --output-on-failure --timeout 300 --repeat until-pass:2
