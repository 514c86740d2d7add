#!/usr/bin/env bash
# The picture on the installer's welcome and finish pages is the one the build draws from the
# window's artwork: a 164 x 314 BMP of 24 bits a pixel, uncompressed, with more than a few
# colours in it, and the installer carries exactly that file where Modern UI shows it from
# ($PLUGINSDIR/modern-wizard.bmp, read out with 7-Zip), not NSIS's own.
#   windows_installer_bitmap_check.sh BITMAP SETUP
set -euo pipefail
bitmap="$1"
setup="$2"
status=0

# A little-endian number of SIZE bytes at OFFSET of the bitmap.
field() {
    od -An -tu"$2" -j "$1" -N "$2" "$bitmap" | tr -d ' '
}
width=164
height=314
size=$((54 + width * 3 * height))  # rows of 492 bytes need no padding
while IFS='|' read -r name offset bytes expected; do
    actual="$(field "$offset" "$bytes")"
    if [ "$actual" != "$expected" ]; then
        echo "the bitmap's $name is $actual, not $expected" >&2
        status=1
    fi
done <<EOF
signature "BM"|0|2|$((0x4D42))
file size|2|4|$size
pixel offset|10|4|54
header size|14|4|40
width|18|4|$width
height|22|4|$height
bits a pixel|28|2|24
compression|30|4|0
EOF
if [ "$(stat -c %s "$bitmap")" != "$size" ]; then
    echo "the bitmap has $(stat -c %s "$bitmap") bytes, not $size" >&2
    status=1
fi
colours="$(tail -c +55 "$bitmap" | od -An -v -tx1 -w3 | sort -u | wc -l)"
if [ "$colours" -lt 16 ]; then
    echo "the bitmap has $colours colours: the artwork is not drawn in it" >&2
    status=1
fi

if ! command -v 7zz >/dev/null; then
    echo "7zz is missing: scripts/setup-windows.sh installs it (7zip)" >&2
    exit 1
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
7zz e -bso0 -bsp0 -o"$out" "$setup" '$PLUGINSDIR/modern-wizard.bmp' >&2
if ! cmp "$bitmap" "$out/modern-wizard.bmp" >&2; then
    echo "the installer's welcome and finish picture is not $bitmap" >&2
    status=1
fi
exit $status
