#!/bin/sh
# After the package is installed or removed: udev reads the Zelmark's rule again and applies it to
# the serial ports already there, so that a Zelmark plugged in gets it without a restart. Nothing
# to do where udev does not run (a container, a chroot, an image being built).
set -e
if [ -d /run/udev ] && command -v udevadm >/dev/null 2>&1; then
    udevadm control --reload-rules || true
    udevadm trigger --subsystem-match=tty --action=change || true
fi
exit 0
