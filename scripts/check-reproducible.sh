#!/usr/bin/env bash
# Builds every download twice from the last commit, in two fresh clones in different folders and
# at different times, and compares them byte for byte: each download with its SHA-256 and
# "identical", or "DIFFERS" with diffoscope's account of where. Both builds sign the Windows
# downloads with one throwaway certificate made here, so the signed files are compared as well.
# Takes a while (two whole builds, without the tests); not part of the test command.
#   scripts/check-reproducible.sh
# With --arm64-again, the arm64 packages in dist/ are compared with a second build of them from
# the same sources (the working tree's files, uncommitted changes too) in a folder elsewhere: the
# part of this check that the test command runs.
#   scripts/check-reproducible.sh --arm64-again
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh
install_missing check-reproducible -- diffoscope-minimal

status=0
# compare FILE OTHER: says whether the two are byte for byte the same, and where they differ.
compare() {
    local name sum
    name="$(basename "$1")"
    sum="$(sha256sum "$1" | cut -d' ' -f1)"
    if [ -f "$2" ] && cmp -s "$1" "$2"; then
        echo "$sum  $name  identical"
    else
        echo "$sum  $name  DIFFERS"
        diffoscope --text - "$1" "$2" | head -60 || true
        status=1
    fi
}

if [ "${1:-}" = "--arm64-again" ]; then
    work="$(mktemp -d /tmp/zelmark-reproducible-arm64.XXXXXX)"
    echo "check-reproducible: the arm64 packages once more, from a copy in $work"
    # The times in the packages are the last commit's, as dist.sh takes them.
    SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
    export SOURCE_DATE_EPOCH
    mkdir "$work/second-build"
    git ls-files -z --cached --others --exclude-standard | cpio -0pdm --quiet "$work/second-build"
    (cd "$work/second-build" && scripts/build-arm64.sh build-arm64 -DZELMARK_BUILD_TESTS=OFF &&
        cd build-arm64 && cpack -G "DEB;RPM" -B "$work/packages" >/dev/null) >"$work/build.log" 2>&1 ||
        { echo "the build in $work failed: see $work/build.log" >&2; exit 1; }
    found=0
    for file in dist/*_arm64.deb dist/*.aarch64.rpm; do
        [ -f "$file" ] || continue
        found=$((found + 1))
        compare "$file" "$work/packages/$(basename "$file")"
    done
    if [ $found -ne 2 ]; then
        echo "check-reproducible: dist/ lacks the arm64 packages (scripts/dist.sh makes them)" >&2
        status=1
    fi
    echo "check-reproducible: the second arm64 build and the comparison took $((SECONDS / 60)) min $((SECONDS % 60)) s"
    if [ $status -eq 0 ]; then
        rm -rf "$work"
    fi
    exit $status
fi

scripts/setup-windows.sh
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

for file in "$work"/first/dist/*; do
    compare "$file" "$work/second-build/dist/$(basename "$file")"
done
echo "check-reproducible: two builds and the comparison took $((SECONDS / 60)) min $((SECONDS % 60)) s"
if [ $status -eq 0 ]; then
    rm -rf "$work"
fi
exit $status
