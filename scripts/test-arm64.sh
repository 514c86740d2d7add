#!/usr/bin/env bash
# Cross-builds the 64-bit ARM Linux programs (scripts/build-arm64.sh) and runs their tests as arm64
# programs under qemu-user: those without a window as they are, the Qt window's on the offscreen
# platform. A test that cannot run under qemu-user is listed with why in tests/arm64-skipped.txt;
# any other test that does not run fails the run, as does a listed one that names no test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-arm64.sh

export QT_QPA_PLATFORM=offscreen
started=$SECONDS
report="$PWD/build-arm64/Testing/arm64-junit.xml"
status=0
rm -f "$report"
ctest --test-dir build-arm64 --output-on-failure -j "$(nproc)" --output-junit "$report" \
    -E "$(scripts/check-skipped-tests.py --exclude-regex tests/arm64-skipped.txt)" || status=$?
ctest --test-dir build-arm64 -N | sed -n 's/^ *Test *#[0-9]*: //p' >build-arm64/Testing/all-tests.txt
scripts/check-skipped-tests.py tests/arm64-skipped.txt build-arm64/Testing/all-tests.txt \
    "$report" || status=1
echo "test-arm64: the arm64 tests under qemu-user took $((SECONDS - started)) s"
exit $status
