#!/usr/bin/env bash
# Builds every download twice from the last commit, in two fresh clones in different folders and
# at different times, and compares them byte for byte: each download with its SHA-256 and
# "identical", or "DIFFERS" with diffoscope's account of where. Both builds sign the Windows
# downloads with one throwaway certificate made here, so the signed files are compared as well.
# Takes a while (two whole builds, without the tests); not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-windows.sh
source scripts/install-missing.sh
install_missing check-reproducible -- diffoscope-minimal

work="$(mktemp -d /tmp/zelmark-reproducible.XXXXXX)"
echo "check-reproducible: building $(git rev-parse --short HEAD) twice in $work"
openssl req -x509 -newkey rsa:3072 -sha256 -days 30 -nodes -keyout "$work/key.pem" \
    -out "$work/certificate.pem" -subj "/CN=Zelmark Updater reproducibility check" \
    -addext "extendedKeyUsage=codeSigning" 2>/dev/null
head -c 24 /dev/urandom | base64 >"$work/password.txt"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/certificate.pem" \
    -passout "file:$work/password.txt" -out "$work/certificate.p12"

build() {
    local folder="$1"
    git clone --quiet --no-local . "$folder"
    (cd "$folder" && scripts/dist.sh -DZELMARK_BUILD_TESTS=OFF \
        "-DZELMARK_SIGN_PKCS12=$work/certificate.p12" \
        "-DZELMARK_SIGN_PASSWORD_FILE=$work/password.txt") >"$folder.log" 2>&1 ||
        { echo "the build in $folder failed: see $folder.log" >&2; exit 1; }
}
build "$work/first"
build "$work/second-build"

status=0
for file in "$work"/first/dist/*; do
    name="$(basename "$file")"
    other="$work/second-build/dist/$name"
    sum="$(sha256sum "$file" | cut -d' ' -f1)"
    if [ -f "$other" ] && cmp -s "$file" "$other"; then
        echo "$sum  $name  identical"
    else
        echo "$sum  $name  DIFFERS"
        diffoscope --text - "$file" "$other" | head -60 || true
        status=1
    fi
done
echo "check-reproducible: two builds and the comparison took $((SECONDS / 60)) min $((SECONDS % 60)) s"
if [ $status -eq 0 ]; then
    rm -rf "$work"
fi
exit $status
