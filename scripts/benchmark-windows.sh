#!/usr/bin/env bash
# The Windows program's figures under wine (bench/win32bench.cpp): win_window_shown_ms, and the
# real-time update through the stand-in USB library against the device's limit,
# win_update_ratio_early and _strict, win_query_s_strict, and a whole zelmark-flash.exe update with
# strict reads against the same limit, win_flash_update_ratio; and a service bench of four
# against a bench of one, zelmark-flash.exe update --all on a stand-in that serves one call at a
# time (library=strict), win_bench_ratio_4; and the service bench window (zelmark-updater.exe
# --bench) driven through its messages on the same benches of four and of one, from the press of
# its update button to its summary, the best of three each: win_window_bench_4_s and _1_s, the
# round of four against one device's zelmark-flash.exe update (win_window_bench_ratio_4) and
# against the window's round of one (win_window_bench_ratio_4_to_1), and the window's CPU share
# per device during the round of four (win_window_bench_4_cpu_share_per_device); every device's
# flash must hold the image afterwards. Prints "name value" lines.
set -euo pipefail
source "$(dirname "$0")/wine-session.sh"
wine_session_fixed_layout "$0" "$@"
cd "$(dirname "$0")/.."
scripts/build-windows.sh zelmark-win-bench >/dev/null

source scripts/wine-session.sh
start_wine_session >/dev/null 2>&1
/usr/lib/wine/wine64 build-win/bin/zelmark-win-bench.exe
