#!/usr/bin/env bash
# Every Windows download carries a valid Authenticode signature: the two programs in the zip, the
# installer, and the uninstaller it writes (installed silently under wine to get at it); and the
# check itself tells a good signature from a broken one (a copy with one byte changed) and from
# none (the program as linked, before it was signed).
#   windows_signature_check.sh OSSLSIGNCODE CA_FILE|"" ZIP SETUP UNSIGNED_PROGRAM WINE
set -euo pipefail
osslsigncode="$1"
ca="$2"
zip="$3"
setup="$4"
unsigned="$5"
wine="$6"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

verify() {
    local options=()
    if [ -n "$ca" ]; then
        options=(-CAfile "$ca")
    fi
    "$osslsigncode" verify "${options[@]}" -in "$1" >"$work/verify.log" 2>&1
}
expect_signed() {
    if verify "$1"; then
        echo "signed: $(basename "$1")"
    else
        echo "not validly signed: $1" >&2
        cat "$work/verify.log" >&2
        status=1
    fi
}
expect_rejected() {
    if verify "$1"; then
        echo "accepted, but must not be: $2" >&2
        status=1
    else
        echo "rejected: $2"
    fi
}

unzip -q "$zip" -d "$work/zip"
folder="$work/zip/$(basename "$zip" .zip)"
expect_signed "$folder/zelmark-updater.exe"
expect_signed "$folder/zelmark-flash.exe"
expect_signed "$setup"

cp "$folder/zelmark-updater.exe" "$work/changed.exe"
size="$(stat -c %s "$work/changed.exe")"
byte="$(od -An -tu1 -j $((size / 2)) -N1 "$work/changed.exe" | tr -d ' ')"
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
    dd of="$work/changed.exe" bs=1 seek=$((size / 2)) conv=notrunc status=none
expect_rejected "$work/changed.exe" "zelmark-updater.exe with the byte at $((size / 2)) changed"
expect_rejected "$unsigned" "the unsigned program"

# The uninstaller exists only inside the installer until it is installed.
target="$work/installed"
"$wine" "$setup" /S "/D=$(winepath -w "$target")"
expect_signed "$target/uninstall.exe"
"$wine" "$target/uninstall.exe" /S
for _ in $(seq 600); do
    [ -e "$target" ] || break
    sleep 0.1
done
if [ -e "$target" ]; then
    echo "the uninstaller left $target behind" >&2
    status=1
fi
exit $status
