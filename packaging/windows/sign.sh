#!/bin/sh
# Signs a Windows program in place with an Authenticode signature (SHA-256), with what the
# settings file names (cmake/Signing.cmake writes it): a PKCS#12 file, or a key on a PKCS#11 token
# with its certificate; a password or PIN file; the signing time; a timestamp server. Exits
# non-zero, and leaves the file as it was, when signing fails: the build then fails too.
#   sign.sh SETTINGS FILE
set -eu
settings="$1"
file="$2"
case "$settings" in
/*) ;;
*) settings="./$settings" ;;
esac
pkcs12="" pkcs11_module="" pkcs11_key="" certificate="" password_file="" timestamp_url=""
signing_time=""
. "$settings"

set -- sign -h sha256 -n "Zelmark Updater" -i "https://www.tarvik.dk"
if [ -n "$pkcs12" ]; then
    set -- "$@" -pkcs12 "$pkcs12"
else
    set -- "$@" -pkcs11module "$pkcs11_module" -key "$pkcs11_key" -certs "$certificate"
fi
if [ -n "$password_file" ]; then
    set -- "$@" -readpass "$password_file"
fi
if [ -n "$signing_time" ]; then
    set -- "$@" -time "$signing_time"
fi
if [ -n "$timestamp_url" ]; then
    set -- "$@" -ts "$timestamp_url"
fi

signed="$file.signed"
rm -f "$signed"
if ! "$osslsigncode" "$@" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
    echo "sign.sh: signing $file failed:" >&2
    cat "$signed.log" >&2
    rm -f "$signed" "$signed.log"
    exit 1
fi
rm -f "$signed.log"
mv -f "$signed" "$file"
