#!/usr/bin/env bash
# Builds the programs and runs the benchmarks: the update on the virtual clock (zelmark-bench),
# zelmark-flash in real time through a pseudo-terminal (zelmark-realtime-bench), the arm64 tool
# under qemu-user against this machine's, the long fault campaign, and each fuzz target for a few
# minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "# virtual clock"
build/bench/zelmark-bench
echo "# real time"
build/bench/zelmark-realtime-bench build/src/cli/zelmark-flash build/tools/zelmark-window-startup \
    build/tools/zelmark-window-bench
echo "# arm64: zelmark-flash for arm64 under qemu-user, the devices native (within 1.10 times)"
scripts/build-arm64.sh
build/bench/zelmark-realtime-bench --emulated /usr/bin/qemu-aarch64 build-arm64/src/cli/zelmark-flash \
    build/src/cli/zelmark-flash || echo "arm64: over its bound, see above"
echo "# fault campaign on 100000 seeds no run has seen (virtual clock; a run that breaks a rule is
# listed with its seed and the command that replays it)"
scripts/campaign.sh --fresh 1 || echo "campaign: rules broken, see above"
echo "# fuzzing, three minutes each"
scripts/fuzz.sh --seconds 180
echo "# Windows, under wine"
scripts/benchmark-windows.sh
