#!/usr/bin/env bash
# Cross-builds the 64-bit ARM Linux programs with Debian's aarch64 compilers into build-arm64/
# (warnings as errors), after installing what it needs (setup-arm64.sh). The tests and the
# build's drawing of the icons run under qemu-user.
#   scripts/build-arm64.sh [BUILD_DIR] [-DCMAKE_OPTION=VALUE...]   (default folder: build-arm64)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-arm64.sh
dir=build-arm64
if [ $# -gt 0 ] && [[ "$1" != -D* ]]; then
    dir="$1"
    shift
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMARK_WERROR=ON "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
