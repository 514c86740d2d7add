#!/usr/bin/env bash
# The AppStream metadata passes appstreamcli's validation (offline: the screenshots' addresses are
# not fetched) and names the desktop entry it launches, the USB bridge it supports and the
# release; the desktop entry passes desktop-file-validate. The desktop entry's action starts the
# service bench window, named in English and Danish, and the metadata's description tells of it in
# both languages.
#   metadata_check.sh METAINFO DESKTOP_ENTRY
set -euo pipefail
metainfo="$1"
desktop="$2"
status=0
appstreamcli validate --no-net --explain "$metainfo" || status=1
desktop-file-validate "$desktop" || status=1
for part in "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" \
    "<modalias>usb:v10C4pEA61d\*</modalias>" "<release version=\"1.0.0\"" \
    "<content_rating type=\"oars-1.1\"/>" "<name xml:lang=\"da\">" "<summary xml:lang=\"da\">"; do
    if ! grep -q "$part" "$metainfo"; then
        echo "the metadata lacks $part"
        status=1
    fi
done

# The value of KEY in the desktop entry's group GROUP.
desktop_value() {
    awk -v group="[$1]" -v key="$2" '
        /^\[/ { inside = ($0 == group) }
        inside && index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "$desktop"
}
bench_name="Zelmark Service Bench"
bench_name_da="Zelmark servicebænk"
bench_command="zelmark-updater --bench"
while IFS='|' read -r group key expected; do
    actual="$(desktop_value "$group" "$key")"
    if [ "$actual" != "$expected" ]; then
        echo "the desktop entry's [$group] $key is \"$actual\", not \"$expected\""
        status=1
    fi
done <<EOF
Desktop Action bench|Name|$bench_name
Desktop Action bench|Name[da]|$bench_name_da
Desktop Action bench|Exec|$bench_command
EOF
if [[ ";$(desktop_value "Desktop Entry" Actions)" != *";bench;"* ]]; then
    echo "the desktop entry's Actions lack bench"
    status=1
fi

# The description's paragraphs, one a line, white space as one blank.
paragraphs="$(tr -s ' \n' '  ' <"$metainfo" | grep -o '<p[^>]*>[^<]*</p>')"
while IFS='|' read -r opening name; do
    if ! grep -F "$opening" <<<"$paragraphs" | grep -F "$name" | grep -qF "$bench_command"; then
        echo "no paragraph $opening of the metadata names $name and $bench_command"
        status=1
    fi
done <<EOF
<p>|$bench_name
<p xml:lang="da">|$bench_name_da
EOF
exit $status
