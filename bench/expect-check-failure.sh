#!/usr/bin/env bash
# Runs a benchmark told to spoil its own result (--break-check) and passes only when the run
# failed as a result check fails: exit code 1 and a "check failed:" line, with no crash or
# sanitizer report standing in for it.
#   expect-check-failure.sh BENCHMARK [ARGUMENTS...]
set -uo pipefail
out=$("$@" 2>&1)
rc=$?
printf '%s\n' "$out"
if grep -q 'Sanitizer\|runtime error:' <<<"$out"; then
  echo "a sanitizer report, not a result check, failed the run"
  exit 1
fi
if [[ $rc -ne 1 ]]; then
  echo "the run ended with $rc, not with the 1 of a failed result check"
  exit 1
fi
if ! grep -q '^check failed: ' <<<"$out"; then
  echo "the run failed without a result check naming its failure"
  exit 1
fi
echo "the result check caught the spoiled result"
