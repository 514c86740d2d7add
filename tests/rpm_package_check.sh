#!/usr/bin/env bash
# Builds the RPM package into a scratch directory and checks it as an RPM-based system would: the
# same files as the Debian package, no shared folder claimed, requirements that are the sonames of
# the libraries the programs link (never a package name of one system), the licence tag, the udev
# rule reloaded after install and removal, rpmlint without a single error (packaging/rpmlintrc says
# why each remaining finding is accepted), and an install and removal in a scratch root that
# leaves nothing behind.
#   rpm_package_check.sh BUILD_DIR SOURCE_DIR ARCHITECTURE MACHINE
#   (x86_64 "x86-64", aarch64 "ARM aarch64")
set -euo pipefail
build_dir="$1"
source_dir="$2"
architecture="$3"
machine="$4"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$build_dir" && cpack -G RPM -B "$out" >/dev/null)
rpm_file="$(ls "$out"/*.rpm)"
status=0
fail() {
    echo "$*"
    status=1
}

echo "== rpm -qpR (requirements)"
requires="$(rpm -qpR "$rpm_file")"
echo "$requires"
echo "== rpm -qpl (files and folders the package owns)"
files="$(rpm -qpl "$rpm_file")"
echo "$files"

programs=(zelmark-updater zelmark-flash zelmark-updater-demo)
expected=(/usr/share/applications/zelmark-updater.desktop
          /usr/share/metainfo/dk.tarvik.ZelmarkUpdater.metainfo.xml
          /usr/lib/udev/rules.d/60-zelmark.rules
          /usr/share/doc/zelmark-updater/copyright
          /usr/share/doc/zelmark-updater/changelog.gz
          /usr/share/doc/zelmark-updater/README)
for size in 32 48 64 128; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/zelmark-updater.png")
done
for program in "${programs[@]}"; do
    expected+=("/usr/bin/$program" "/usr/share/man/man1/$program.1.gz")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" <<<"$files" || fail "missing from the package: $file"
done
# Owned: the files above and the package's own documentation folder, nothing else.
while read -r path; do
    if ! printf '%s\n' "${expected[@]}" /usr/share/doc/zelmark-updater | grep -qxF "$path"; then
        fail "the package claims what is not its own: $path"
    fi
done <<<"$files"

# Sonames as rpm finds them in the programs (libQt6Widgets.so.6()(64bit), and on arm64 the
# loader's, ld-linux-aarch64.so.1), rpm's own features, and the shell of the install scripts; a
# name like libqt6widgets6 would be Debian's.
while read -r requirement; do
    case "$requirement" in
    lib*.so*\(*\)* | ld-linux*.so*\(*\)* | rpmlib\(*\)* | rtld\(*\) | /bin/sh) ;;
    *) fail "not a soname: $requirement" ;;
    esac
done <<<"$requires"
for library in libQt6Widgets.so.6 libQt6SerialPort.so.6 libc.so.6; do
    grep -q "^$library" <<<"$requires" || fail "no requirement of $library"
done

# For the build's architecture, its programs stripped by the target's strip (rpm's __strip).
[ "$(rpm -qp --queryformat '%{ARCH}' "$rpm_file")" = "$architecture" ] &&
    [[ "$rpm_file" == *."$architecture".rpm ]] ||
    fail "not a package for $architecture: $(basename "$rpm_file")"
mkdir "$out/unpacked"
(cd "$out/unpacked" && rpm2cpio "$rpm_file" | cpio -idm --quiet)
for program in "${programs[@]}"; do
    kind="$(file -b "$out/unpacked/usr/bin/$program")"
    [[ "$kind" == *", $machine,"* && "$kind" == *", stripped"* ]] ||
        fail "$program is not a stripped $machine program: $kind"
done

license="$(rpm -qp --queryformat '%{LICENSE}' "$rpm_file")"
[ -n "$license" ] || fail "no licence tag"
scripts="$(rpm -qp --scripts "$rpm_file")"
for phase in postinstall postuninstall; do
    awk -v phase="$phase" '$0 ~ "^" phase " scriptlet" { inside = 1; next }
                           / scriptlet \(using / { inside = 0 } inside' <<<"$scripts" |
        grep -q "udevadm control --reload-rules" || fail "no udev reload in the $phase script"
done

echo "== rpmlint"
report="$(rpmlint -r "$source_dir/packaging/rpmlintrc" "$rpm_file" 2>&1 || true)"
echo "$report"
summary="$(grep -E "[0-9]+ errors?, [0-9]+ warnings?" <<<"$report" || true)"
if [ -z "$summary" ]; then
    fail "rpmlint did not run"
elif ! grep -qE " 0 errors?," <<<"$summary"; then
    fail "rpmlint reports errors"
fi

echo "== install into a scratch root and remove again"
# The root has the shared folders a system's own packages own (the package owns none of them), and
# no shell: the install scripts, which only reload udev, are not run there.
root="$out/root"
mkdir "$root"
rpm --root "$root" --initdb
for folder in /usr/bin /usr/lib/udev/rules.d /usr/share/applications /usr/share/metainfo \
    /usr/share/man/man1 /usr/share/doc; do
    mkdir -p "$root$folder"
done
for size in 32 48 64 128; do
    mkdir -p "$root/usr/share/icons/hicolor/${size}x${size}/apps"
done
before="$(cd "$root" && find . | sort)"
# --ignorearch: a package for another architecture (arm64's) is installed here as well.
rpm --root "$root" --nodeps --noscripts --ignorearch -i "$rpm_file" 2>/dev/null ||
    fail "rpm -i failed"
for file in "${expected[@]}"; do
    [ -e "$root$file" ] || fail "not installed: $file"
done
rpm --root "$root" --nodeps --noscripts -e zelmark-updater 2>/dev/null || fail "rpm -e failed"
after="$(cd "$root" && find . | sort)"
if [ "$before" != "$after" ]; then
    fail "left behind after removal: $(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')"
fi
exit $status
