#!/usr/bin/env bash
# The zip for Windows users holds, in a folder of its name, the two programs and their read-me
# and nothing else (no USB library); the read-me has Windows line ends and tells, in English and
# Danish, which driver to install, where SiUSBXp.dll goes and how the service bench window is
# started, and whether the build is signed by its maker or only with a test certificate.
#   windows_zip_check.sh ZIP
set -euo pipefail
zip="$1"
folder="$(basename "$zip" .zip)"
expected="$(printf '%s/README.txt\n%s/zelmark-flash.exe\n%s/zelmark-updater.exe\n' \
    "$folder" "$folder" "$folder")"
actual="$(unzip -Z1 "$zip" | grep -v '/$' | sort)"
if [ "$actual" != "$expected" ]; then
    printf 'the zip holds:\n%s\nexpected:\n%s\n' "$actual" "$expected" >&2
    exit 1
fi
readme="$(unzip -p "$zip" "$folder/README.txt")"
status=0
for phrase in "ENGLISH" "DANSK" "USB driver" "Zelmarks USB driver" \
    "into the same folder as zelmark-updater.exe" "til samme mappe som zelmark-updater.exe" \
    "zelmark-flash.exe info" "zelmark-flash.exe update" \
    "zelmark-updater.exe --bench, or" "zelmark-updater.exe --bench, eller" \
    "\"Zelmark Service Bench\" in the Start menu" "\"Zelmark servicebænk\" i menuen Start"; do
    if ! grep -q -- "$phrase" <<<"$readme"; then
        echo "the read-me lacks \"$phrase\"" >&2
        status=1
    fi
done
# A build signed with the throwaway certificate says so, in its name and its read-me.
if [[ "$folder" == *-test-signed ]]; then
    for phrase in "signed with a throwaway test certificate, not by Tarvik" \
        "kun signeret med et testcertifikat"; do
        if ! grep -q -- "$phrase" <<<"$readme"; then
            echo "the test-signed read-me lacks \"$phrase\"" >&2
            status=1
        fi
    done
fi
lines="$(wc -l <<<"$readme")"
crlf_lines="$(grep -c $'\r$' <<<"$readme" || true)"
if [ "$crlf_lines" -ne "$lines" ]; then
    echo "the read-me has $crlf_lines of $lines lines with Windows line ends" >&2
    status=1
fi
exit $status
