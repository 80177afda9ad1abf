#!/usr/bin/env bash
# The demo: a fresh simulated machine with the product installed by its silent setup, a mail
# profile whose mailbox is filled from the MAILBOX arguments (mbox files, Maildir folders, .eml
# files) or, without any, from a generated mailbox of about 20,000 messages over three years;
# then the mail client runs with the product while the engine lives through a month, and the
# mailbox before and after is shown as tables and as an HTML page.
#   scripts/demo.sh [MAILBOX...]
# Environment: ZB_DEMO_DIR (default build/demo) for the machine root and the report,
# ZB_DEMO_COUNT and ZB_DEMO_DAYS for the size of the generated mailbox and the days to run.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=${ZB_BUILD_DIR:-build}
# ZB_DEMO_PREBUILT=1 (the end-to-end test) takes the programs as they are in the build folder.
if [ -z "${ZB_DEMO_PREBUILT:-}" ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${ZB_BUILD_TYPE:-Release} >/dev/null
  targets=(setup_source OUTLOOK ZBExt KLVSZBCOM)
  for tool in zbmachine zbprofile zbmailgen zbdeliver zbdump zbdemo; do
    targets+=("$(cd "$build" && cmake --build . --target help | grep -o "prog_${tool}_[0-9a-f]*" | head -1)")
  done
  echo "Building what the demo needs..."
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
fi
bin=$(cd "$build/bin" && pwd)

out=$(mkdir -p "${ZB_DEMO_DIR:-$build/demo}" && cd "${ZB_DEMO_DIR:-$build/demo}" && pwd)
rm -rf "$out/machine" "$out"/window-*.png "$out/report.html" "$out/client.log" "$out/logs"
export ZB_MACHINE_ROOT="$out/machine"
echo "A fresh machine in $ZB_MACHINE_ROOT"
"$bin/zbmachine" install-client "$bin/OUTLOOK.EXE" >/dev/null
cp -r "$build/setup-source" "$ZB_MACHINE_ROOT/drive_c/Source"
# The user keeps the yearly archive files in a folder on the desktop.
mkdir -p "$ZB_MACHINE_ROOT/drive_c/Documents and Settings/User/Desktop/Mail Archive"
echo "Installing the product with its silent setup"
"$bin/zbmachine" run --in 'C:\Source\' 'C:\Source\Setup.exe' -silent
"$bin/zbprofile" create Demo "Jo Demo" jo@kelvanta.example --default >/dev/null

echo "Delivering the mailbox"
start=()
if (($#)); then
  # Every message is delivered or named as refused (or not reached: the store failed, which stops
  # the demo); a refused one does not stop it.
  "$bin/zbdeliver" --profile Demo "$@" || [ $? = 1 ]
else
  mail="$out/mailbox"
  mkdir -p "$mail"
  end=2026-12-01
  "$bin/zbmailgen" --seed 1 --count "${ZB_DEMO_COUNT:-20000}" --years 3 --end "$end" --user jo@kelvanta.example \
    --sent "$mail/sent.mbox" "$mail/inbox.mbox"
  "$bin/zbdeliver" --profile Demo "$mail/inbox.mbox"
  "$bin/zbdeliver" --profile Demo --folder "Sent Items" "$mail/sent.mbox"
  # The user marks two pieces of spam and makes a rule for a newsletter.
  start=(--start "$(date -u -d "$end 12:00" +%s)" --spam "You have WON" --spam "Best prices!!!"
         --rule "Morning briefing")
fi
exec "$bin/zbdemo" --profile Demo --out "$out" --days "${ZB_DEMO_DAYS:-30}" "${start[@]}"
