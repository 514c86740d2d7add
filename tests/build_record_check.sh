#!/usr/bin/env bash
# The record of what built the downloads: what it holds (the commit, SOURCE_DATE_EPOCH, the
# compilers, Qt, mingw-w64, NSIS and CMake at their versions), nothing of when or where it was
# built, and its comparison with this machine: none when nothing changed, else each difference.
#   build_record_check.sh SOURCE_DIR
set -uo pipefail
cd "$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
status=0
fail() {
    echo "$*"
    status=1
}

SOURCE_DATE_EPOCH=1700000000 scripts/build-record.sh write 9.8.7 >"$out/record" ||
    fail "the record was not written"
for line in "Source: zelmark-updater" "Version: 9.8.7" "Source-Commit: $(git rev-parse HEAD)" \
    "Source-Date-Epoch: 1700000000" "Installed-Build-Depends:" \
    " g++-12 (= $(dpkg-query -W -f='${Version}' g++-12))," \
    " cmake (= $(dpkg-query -W -f='${Version}' cmake)),"; do
    grep -qxF -- "$line" "$out/record" || fail "no line \"$line\" in the record"
done
for where_or_when in / "$(date +%Y-%m-%d)"; do
    if grep -qF -- "$where_or_when" "$out/record"; then
        fail "the record tells where or when it was made: $(grep -F -- "$where_or_when" "$out/record")"
    fi
done
if grep -qwF -- "$(hostname)" "$out/record"; then
    fail "the record names the machine: $(grep -wF -- "$(hostname)" "$out/record")"
fi

said="$(scripts/build-record.sh diff "$out/record")" || fail "a machine unchanged differs: $said"

# This machine with one package at another version than recorded, and one recorded that it lacks.
sed -e 's/^ cmake (= .*)/ cmake (= 0.1-1)/' -e '$a\ zelmark-not-a-package (= 1.0),' "$out/record" \
    >"$out/changed"
said="$(scripts/build-record.sh diff "$out/changed")" && fail "a changed machine is said to be the same"
for expected in "cmake: recorded 0.1-1, here $(dpkg-query -W -f='${Version}' cmake)" \
    "zelmark-not-a-package: recorded 1.0, not installed here"; do
    grep -qxF -- "$expected" <<<"$said" || fail "not said: \"$expected\" in: $said"
done
exit $status
