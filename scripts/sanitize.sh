#!/usr/bin/env bash
# The checking build: everything built with clang under the address and undefined-behaviour
# sanitizers (and libFuzzer's coverage, so that scripts/fuzz.sh shares the build), then every
# test run with the leak check on. Any report fails the run.
# Usage: scripts/sanitize.sh [ctest arguments...]   e.g. scripts/sanitize.sh -R Rule
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitize-env.sh
zb_configure_sanitized
cmake --build "$ZB_SAN_BUILD" -j "$ZB_JOBS"
cd "$ZB_SAN_BUILD"
# The end-to-end tests run whole programs several times slower here, each test several of them at
# once: the tests run on half the cores. No test is run again: one that fails now and then shows a
# race to find, not to hide.
test_jobs=$(( ZB_JOBS > 3 ? ZB_JOBS / 2 : 2 ))
ctest -j "$test_jobs" --output-on-failure --timeout 600 "$@"
