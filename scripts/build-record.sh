#!/usr/bin/env bash
# The record of what built the downloads, in the manner of Debian's .buildinfo: the source commit,
# SOURCE_DATE_EPOCH, and the version of every installed package whose work is in the downloads'
# bytes (the compilers for amd64, arm64 and Windows and their C and C++ libraries, Qt, NSIS,
# osslsigncode, CMake and CPack's tools). Nothing of when or where it was built. The same commit
# built where these versions are installed gives the same bytes.
#   scripts/build-record.sh write VERSION     the record, on standard output
#   scripts/build-record.sh diff RECORD       how this machine differs from RECORD (exit 1 if it
#                                             does): versions, missing packages, another commit
set -euo pipefail
cd "$(dirname "$0")/.."

# Package names as dpkg-query takes them (patterns, every architecture installed).
packages=(
    'gcc-12' 'g++-12' 'cpp-12' 'libstdc++-12-dev' 'libgcc-12-dev' 'libc6' 'libc6-dev'
    'linux-libc-dev' 'libstdc++6' 'libgcc-s1' 'binutils' 'binutils-x86-64-linux-gnu'
    '*-aarch64-linux-gnu' '*-arm64-cross'
    '*mingw-w64*'
    'qt6-base-dev' 'qt6-base-dev-tools' 'qt6-serialport-dev' 'libqt6*'
    'libcli11-dev' 'nlohmann-json3-dev'
    'nsis' 'nsis-common' 'osslsigncode'
    'cmake' 'cmake-data' 'ninja-build' 'libarchive13' 'dpkg' 'dpkg-dev' 'rpm' 'librpmbuild9'
    'librpm9' 'librpmio9' 'gzip' 'liblzma5' 'libzstd1' 'libbz2-1.0'
    'zlib1g' 'libpng16-16'                                   # the icons, written by Qt
)

# Installed (held ones too), as "name:arch (= version)" or "name (= version)"; a name that
# matches nothing here (no Windows toolchain yet) is no error.
installed() {
    { dpkg-query -W -f='${db:Status-Abbrev}|${binary:Package}|${Version}\n' "${packages[@]}" \
        2>/dev/null || true; } |
        awk -F'|' 'substr($1, 2, 1) == "i" { print $2 " (= " $3 ")" }' | LC_ALL=C sort -u
}

write() {
    local version="$1"
    echo "Format: 1.0"
    echo "Source: zelmark-updater"
    echo "Version: $version"
    echo "Source-Commit: $(git rev-parse HEAD)"
    if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
        echo "Source-Changes: uncommitted changes beside the commit; it alone does not give these bytes"
    fi
    echo "Source-Date-Epoch: ${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
    echo "Build-Architecture: $(dpkg --print-architecture)"
    echo "Installed-Build-Depends:"
    installed | sed 's/^/ /; $!s/$/,/'
}

recorded_packages() {
    sed -n '/^Installed-Build-Depends:/,/^[^ ]/{/^ /{s/^ //;s/,$//;p}}' "$1" | LC_ALL=C sort -u
}

# The version in the "name (= version)" line of exactly that name.
version_of() {
    awk -v prefix="$1 (= " 'index($0, prefix) == 1 { print substr($0, length(prefix) + 1, length($0) - length(prefix) - 1) }'
}

diff_against() {
    local record="$1"
    local status=0
    local name
    local here recorded
    here="$(installed)"
    recorded="$(recorded_packages "$record")"
    # name (= version) lines: compared by name.
    while read -r name; do
        [ -n "$name" ] || continue
        local was now
        was="$(version_of "$name" <<<"$recorded")"
        now="$(version_of "$name" <<<"$here")"
        if [ -z "$now" ]; then
            echo "$name: recorded $was, not installed here"
        elif [ -z "$was" ]; then
            echo "$name: not in the record, here $now"
        elif [ "$was" != "$now" ]; then
            echo "$name: recorded $was, here $now"
        else
            continue
        fi
        status=1
    done < <(cat <(echo "$recorded") <(echo "$here") | sed 's/ (= .*//' | LC_ALL=C sort -u)
    local commit
    commit="$(sed -n 's/^Source-Commit: //p' "$record")"
    if [ "$commit" != "$(git rev-parse HEAD)" ]; then
        echo "source: recorded commit $commit, here $(git rev-parse HEAD)"
        status=1
    fi
    if [ $status -eq 0 ]; then
        echo "build-record: this machine has what built $(basename "$record")"
    fi
    return $status
}

case "${1:-}" in
write) write "${2:?write needs the version}" ;;
diff) diff_against "${2:?diff needs a record}" ;;
*)
    echo "usage: scripts/build-record.sh write VERSION | diff RECORD" >&2
    exit 2
    ;;
esac
