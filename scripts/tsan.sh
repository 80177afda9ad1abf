#!/usr/bin/env bash
# The thread-checking build: clang with the thread sanitizer, and the tests of everything that
# runs more than one thread: the engine, the tray program, the store, the dialog framework's
# progress window, the client extension and the add-in, their end-to-end tests included. Only
# the targets those tests need are built. Every process the tests start writes its reports
# into one folder; any report fails the run, and no test is run again.
# Usage: scripts/tsan.sh [ctest arguments...]   e.g. scripts/tsan.sh -R MessageCommands
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitize-env.sh
build=${ZB_TSAN_BUILD_DIR:-build-tsan}
targets=(test_engine test_engine_tray test_platform_mapi test_dialogs_framework test_extension test_addin)
# Every test of those binaries runs (ctest labels each test with its binary's name).
labels="^($(IFS='|'; echo "${targets[*]}"))\$"

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" -DZB_TSAN=ON -DZB_WERROR=OFF "${zb_launcher[@]}" >/dev/null
cmake --build "$build" -j "$ZB_JOBS" --target "${targets[@]}"

reports=$PWD/$build/tsan-reports
rm -rf "$reports" && mkdir -p "$reports"
# halt_on_error off: a process goes on after a report, so that one run shows every report.
export TSAN_OPTIONS="log_path=$reports/report:suppressions=$PWD/scripts/tsan.supp:second_deadlock_stack=1:halt_on_error=0:exitcode=66"
status=0
(cd "$build" && ctest -j "$ZB_JOBS" --output-on-failure --timeout 900 -L "$labels" "$@") || status=$?
if compgen -G "$reports/report*" >/dev/null; then
  echo "ThreadSanitizer reports:"
  cat "$reports"/report*
  echo "ThreadSanitizer reported in $(ls "$reports" | wc -l) process(es)." >&2
  status=1
fi
exit $status
