#!/usr/bin/env bash
# Installs what the 64-bit ARM Linux build and its tests need, from Debian 12's own packages:
# the aarch64 cross compilers, Qt 6 and GoogleTest for arm64 beside the amd64 ones (multiarch),
# and qemu-user to run the arm64 programs. Kept apart from setup.sh so that the Linux demo never
# pulls in a second architecture.
# Non-interactive and safe to run again: it asks apt only when something is missing.
# Adding arm64 brings this machine's amd64 libraries that exist in both architectures (libc6,
# libssl3, ...) to the archive's current version, since both must be at the same version.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "setup-arm64: adding the arm64 architecture"
    $sudo dpkg --add-architecture arm64
    $sudo apt-get update -qq
fi

packages=(
    g++-aarch64-linux-gnu binutils-aarch64-linux-gnu  # the cross compilers, strip and objdump
    qemu-user                                          # runs the arm64 tests: qemu-aarch64
    qt6-base-dev:arm64 qt6-serialport-dev:arm64        # Qt 6 Widgets and SerialPort for arm64
    libgl-dev:arm64
    libgtest-dev:arm64 libgmock-dev:arm64              # tests
    python3                                            # the check of the tests left out
)
source scripts/install-missing.sh
# No recommendations: qemu-user recommends registering itself with the kernel (binfmt), which
# the tests do not need: each arm64 program is started through qemu-aarch64.
install_missing setup-arm64 --no-install-recommends -- "${packages[@]}"
