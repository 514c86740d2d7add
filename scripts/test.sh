#!/usr/bin/env bash
# Builds everything and runs every test: once as built for use, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, the arm64 programs cross-built and tested under qemu-user
# (scripts/test-arm64.sh), and the Windows programs cross-built with mingw-w64 and tested under
# wine (scripts/test-windows.sh); last the downloads are gathered in dist/ (scripts/dist.sh) and
# the arm64 ones built once more to the same bytes.
# Warnings are errors in every build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMARK_WERROR=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"

scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZELMARK_WERROR=ON -DZELMARK_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

# Code that runs on several threads (a service bench's devices, each on its own) under
# ThreadSanitizer: the tests labelled threads. They need no Qt, whose own locks ThreadSanitizer
# cannot see.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMARK_WERROR=ON -DZELMARK_TSAN=ON \
    >/dev/null
cmake --build build-tsan --target bench_tests exchange_tests benchwindow_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan -L threads --output-on-failure -j "$(nproc)"

# The 64-bit ARM Linux part: cross-built, and tested as arm64 programs under qemu-user; installs
# the cross toolchain and the arm64 libraries on first use.
env -u ASAN_OPTIONS -u LSAN_OPTIONS -u UBSAN_OPTIONS scripts/test-arm64.sh

# The Windows part: installs the cross toolchain, wine and NSIS on first use.
env -u ASAN_OPTIONS -u LSAN_OPTIONS -u UBSAN_OPTIONS scripts/test-windows.sh

# Every download, as tested above, into dist/ with its checksums and the record of what built
# them; and the arm64 packages built once more elsewhere, to the same bytes.
scripts/dist.sh
scripts/check-reproducible.sh --arm64-again
echo "test.sh: every build and test, and the downloads, took $((SECONDS / 60)) min $((SECONDS % 60)) s"
