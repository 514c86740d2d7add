#!/usr/bin/env bash
# The AppStream metadata passes appstreamcli's validation (offline: the screenshots' addresses are
# not fetched) and names the desktop entry it launches, the USB bridge it supports and the
# release; the desktop entry passes desktop-file-validate.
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
exit $status
