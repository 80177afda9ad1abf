#!/usr/bin/env bash
# The thread-checking build: clang with the thread sanitizer, and every test binary whose tests
# start a thread or a program that does. That is each of them today: a desktop driver, a
# window another process can reach, a progress window, a store notification, the engine's
# worker and the programs the end-to-end tests start each run a thread of their own. Only the
# targets those tests need are built (each test binary depends on the programs its tests
# start). Every process the tests start writes its reports into one folder; any report fails
# the run, and no test is run again.
# Usage: scripts/tsan.sh [ctest arguments...]   e.g. scripts/tsan.sh -R MessageCommands
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitize-env.sh
build=${ZB_TSAN_BUILD_DIR:-build-tsan}
targets=(test_platform_win test_platform_mfc test_platform_mapi test_platform_host test_corelib test_rules test_engine
         test_dialogs_framework test_dialogs_settings test_dialogs_tools test_engine_tray test_extension test_addin
         test_setup)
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
