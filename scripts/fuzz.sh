#!/usr/bin/env bash
# Builds a fuzz target of fuzz/ in the sanitized build (scripts/sanitize-env.sh) and runs it
# with libFuzzer for SECONDS on a copy of its seeds (fuzz/TARGET/corpus). A crash, a leak or
# an undefined-behaviour report fails the run and leaves the input in
# build-san/fuzz/artifacts/TARGET/. TARGET "all" runs every target, as many at a time as
# there are jobs (ZB_JOBS, by default the number of cores).
# Usage: scripts/fuzz.sh TARGET [SECONDS|seeds]      (SECONDS defaults to 20)
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-20}
source scripts/sanitize-env.sh

if [ "$target" = all ]; then
  targets=()
  for d in fuzz/*/; do
    name=$(basename "$d")
    [ -f "fuzz/$name/$name.cpp" ] && targets+=("$name")
  done
else
  [ -f "fuzz/$target/$target.cpp" ] || { echo "no fuzz target '$target' in fuzz/" >&2; exit 2; }
  targets=("$target")
fi

[ -f "$ZB_SAN_BUILD/CMakeCache.txt" ] || zb_configure_sanitized
cmake --build "$ZB_SAN_BUILD" -j "$ZB_JOBS" --target "${targets[@]/#/fuzz_}"

# One target: its messages go to its own report, printed when the targets are done, so that
# targets can run side by side (one core each, ZB_JOBS at a time).
fuzz_one() {
  local t=$1 work="$ZB_SAN_BUILD/fuzz/corpus/$1" artifacts="$ZB_SAN_BUILD/fuzz/artifacts/$1" limit
  mkdir -p "$work" "$artifacts"
  # New inputs go to the work folder, never into the seeds in the repository.
  # "seeds" runs each seed once and nothing more: the same inputs every time.
  if [ "$seconds" = seeds ]; then limit=(-runs=0); else limit=(-max_total_time="$seconds"); fi
  {
    echo "== fuzzing $t ($seconds)"
    if ! "$ZB_SAN_BUILD/fuzz/$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
         -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/$t/corpus" 2>"$artifacts/log"; then
      tail -n 60 "$artifacts/log"
      echo "!! fuzz target $t failed; the input is in $artifacts/"
      return 1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$artifacts/log" | sed "s/^/   /" || true
  } >"$artifacts/report" 2>&1
}
# The outcome is left in a file too: a finished job's status may already be collected by
# the wait that makes room for the next target.
run_one() { if fuzz_one "$1"; then echo 0; else echo 1; fi >"$ZB_SAN_BUILD/fuzz/artifacts/$1/status"; }

status=0
for t in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= ZB_JOBS )); do wait -n || true; done
  mkdir -p "$ZB_SAN_BUILD/fuzz/artifacts/$t"
  rm -f "$ZB_SAN_BUILD/fuzz/artifacts/$t/status"
  run_one "$t" &
done
wait
for t in "${targets[@]}"; do
  cat "$ZB_SAN_BUILD/fuzz/artifacts/$t/report"
  [ "$(cat "$ZB_SAN_BUILD/fuzz/artifacts/$t/status" 2>/dev/null)" = 0 ] || status=1
done
exit $status
