#!/usr/bin/env bash
# Makes every download into dist/: the Debian and RPM packages for amd64 and arm64, and the Windows
# zip and installer (signed: see "Signing the Windows downloads" in the README), the record of what
# built them (scripts/build-record.sh), and a SHA256SUMS file, checked once written. Builds what is
# not built yet, in the folders the test command uses (build/, build-arm64/, build-win/).
# Options for CMake go to both builds (e.g. -DZELMARK_BUILD_TESTS=OFF, -DZELMARK_SIGN_PKCS12=...).
# Times in the packages are the last commit's (SOURCE_DATE_EPOCH), so that every build of a
# commit gives the same bytes (scripts/check-reproducible.sh).
#   scripts/dist.sh [-DCMAKE_OPTION=VALUE...]
set -euo pipefail
cd "$(dirname "$0")/.."
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH
linux_options=()
for option in "$@"; do
    # The signing options are the Windows build's alone.
    [[ "$option" == -DZELMARK_SIGN_* ]] || linux_options+=("$option")
done
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMARK_WERROR=ON "${linux_options[@]}"
scripts/build-arm64.sh build-arm64 "${linux_options[@]}"
scripts/build-windows.sh "$@" windows_downloads

rm -rf dist
mkdir dist
for build in build build-arm64; do
    (cd "$build" && cpack -G "DEB;RPM" -B "$PWD/../dist/.cpack" >/dev/null)
    mv dist/.cpack/*.deb dist/.cpack/*.rpm dist/
    rm -rf dist/.cpack
done
# The Windows build names its downloads (their names say whether they are test-signed only).
while read -r download; do
    cp "$download" dist/
done <build-win/downloads.txt

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)"
scripts/build-record.sh write "$version" >"dist/zelmark-updater_$version.buildinfo"

cd dist
sha256sum -- * >SHA256SUMS
sha256sum --check --quiet SHA256SUMS
echo "dist/:"
cat SHA256SUMS
