#!/usr/bin/env bash
# Cross-builds the Windows part with mingw-w64 into build-win/ (warnings as errors), after
# installing what it needs (setup-windows.sh).
#   scripts/build-windows.sh [-DCMAKE_OPTION=VALUE...] [TARGET...]   (default target: all)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-windows.sh
options=()
targets=()
for argument in "$@"; do
    case "$argument" in
    -D*) options+=("$argument") ;;
    *) targets+=(--target "$argument") ;;
    esac
done
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMARK_WERROR=ON \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine-run.sh" "${options[@]}" >/dev/null
cmake --build build-win -j "$(nproc)" "${targets[@]}"
