#!/usr/bin/env bash
# The Windows program's figures under wine (bench/win32bench.cpp): win_window_shown_ms, and the
# real-time update through the stand-in USB library against the device's limit,
# win_update_ratio_early and _strict, win_query_s_strict, and a whole zelmark-flash.exe update with
# strict reads against the same limit, win_flash_update_ratio; and a service bench of four
# against a bench of one, zelmark-flash.exe update --all on a stand-in that serves one call at a
# time (library=strict), win_bench_ratio_4. Prints "name value" lines.
set -euo pipefail
source "$(dirname "$0")/wine-session.sh"
wine_session_fixed_layout "$0" "$@"
cd "$(dirname "$0")/.."
scripts/build-windows.sh zelmark-win-bench >/dev/null

source scripts/wine-session.sh
start_wine_session >/dev/null 2>&1
/usr/lib/wine/wine64 build-win/bin/zelmark-win-bench.exe
