#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 (build-win/), with the zip and the installer
# for Windows users, and runs their tests under 64-bit wine in a wine prefix and on a display of
# their own (scripts/wine-session.sh).
#   scripts/test-windows.sh [--repeat N]
# --repeat N runs the whole suite N times in a row, each time in a fresh wine session as a single
# run has it, and says how each run went and how long they took.
set -euo pipefail
source "$(dirname "$0")/wine-session.sh"
wine_session_fixed_layout "$0" "$@"
cd "$(dirname "$0")/.."
repeat=1
if [ "${1:-}" = "--repeat" ]; then
    repeat="${2:?--repeat needs a number of runs}"
elif [ $# -gt 0 ]; then
    echo "usage: scripts/test-windows.sh [--repeat N]" >&2
    exit 2
fi
scripts/build-windows.sh

run_suite() (
    source scripts/wine-session.sh
    start_wine_session
    ctest --test-dir build-win --output-on-failure -j "$(nproc)"
)

if [ "$repeat" -eq 1 ]; then
    run_suite
    exit
fi
failed=0
started=$SECONDS
for run in $(seq "$repeat"); do
    run_started=$SECONDS
    if run_suite >"build-win/Testing/repeat-$run.log" 2>&1; then
        result=passed
    else
        result=FAILED
        failed=$((failed + 1))
    fi
    echo "test-windows: run $run of $repeat $result in $((SECONDS - run_started)) s" \
         "(build-win/Testing/repeat-$run.log)"
done
echo "test-windows: $((repeat - failed)) of $repeat runs passed in $((SECONDS - started)) s"
[ "$failed" -eq 0 ]
