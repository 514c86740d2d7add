#!/usr/bin/env bash
# Makes every download into dist/: the Debian package, and the Windows zip and installer (signed:
# see "Signing the Windows downloads" in the README), with a SHA256SUMS file, checked once written.
# Builds what is not built yet, in the folders the test command uses (build/, build-win/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMARK_WERROR=ON
scripts/build-windows.sh windows_downloads

rm -rf dist
mkdir dist
(cd build && cpack -B "$PWD/../dist/.cpack" >/dev/null)
mv dist/.cpack/*.deb dist/
rm -rf dist/.cpack
# The Windows build names its downloads (their names say whether they are test-signed only).
while read -r download; do
    cp "$download" dist/
done <build-win/downloads.txt

cd dist
sha256sum -- * >SHA256SUMS
sha256sum --check --quiet SHA256SUMS
echo "dist/:"
cat SHA256SUMS
