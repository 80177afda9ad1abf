#!/usr/bin/env bash
# Builds a fuzz target of fuzz/ in the sanitized build (scripts/sanitize-env.sh) and runs it
# with libFuzzer for SECONDS on a copy of its seeds (fuzz/TARGET/corpus). A crash, a leak or
# an undefined-behaviour report fails the run and leaves the input in
# build-san/fuzz/artifacts/TARGET/. TARGET "all" runs every target in turn.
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

status=0
for t in "${targets[@]}"; do
  work="$ZB_SAN_BUILD/fuzz/corpus/$t"
  artifacts="$ZB_SAN_BUILD/fuzz/artifacts/$t"
  mkdir -p "$work" "$artifacts"
  echo "== fuzzing $t ($seconds)"
  # New inputs go to the work folder, never into the seeds in the repository.
  # "seeds" runs each seed once and nothing more: the same inputs every time.
  if [ "$seconds" = seeds ]; then limit=(-runs=0); else limit=(-max_total_time="$seconds"); fi
  if ! "$ZB_SAN_BUILD/fuzz/$t" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/$t/corpus" 2>"$artifacts/log"; then
    tail -n 60 "$artifacts/log" >&2
    echo "!! fuzz target $t failed; the input is in $artifacts/" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$artifacts/log" | sed "s/^/   /" || true
  fi
done
exit $status
