#!/usr/bin/env bash
# Only the device layer reaches what sends to a device: no file under src/ outside src/device
# includes the header that opens the link's sending members to tests (drivenlink.h), declares a
# link of its own, or asks for one. (The members themselves are closed to the rest by the
# compiler.)
set -uo pipefail
src="$1/src"
found=$(grep -rnE '#include "drivenlink.h"|\bDrivenLink\b|\bDeviceLink [a-z_]+[({]|[.>]link\(\)' \
    "$src" --include=*.cpp --include=*.h | grep -v "^$src/device/")
if [ -n "$found" ]; then
    echo "outside src/device, a way to the link's sending members:"
    echo "$found"
    exit 1
fi
