#!/usr/bin/env bash
# A release builder's key may live on a hardware token: packaging/windows/sign.sh signs through a
# PKCS#11 module with the key's URI, the certificate and a PIN file. Shown on a SoftHSM token made
# here for the run, with a throwaway key; the signature must then verify.
#   windows_token_signing_check.sh SIGN_SCRIPT OSSLSIGNCODE PROGRAM
set -euo pipefail
sign_script="$1"
osslsigncode="$2"
program="$3"
module=/usr/lib/softhsm/libsofthsm2.so
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\n' "$work/tokens" >"$work/softhsm2.conf"
export SOFTHSM2_CONF="$work/softhsm2.conf"
softhsm2-util --init-token --free --label zelmark-check --pin 4711 --so-pin 0815 >/dev/null
openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -nodes -keyout "$work/key.pem" \
    -out "$work/certificate.pem" -subj "/CN=Zelmark Updater token check" \
    -addext "extendedKeyUsage=codeSigning" 2>/dev/null
softhsm2-util --import "$work/key.pem" --token zelmark-check --label codesign --id 01 \
    --pin 4711 >/dev/null
rm "$work/key.pem"
echo 4711 >"$work/pin.txt"

cat >"$work/settings.sh" <<SETTINGS
osslsigncode='$osslsigncode'
pkcs11_module='$module'
pkcs11_key='pkcs11:token=zelmark-check;object=codesign;type=private'
certificate='$work/certificate.pem'
password_file='$work/pin.txt'
SETTINGS
cp "$program" "$work/program.exe"
sh "$sign_script" "$work/settings.sh" "$work/program.exe"
"$osslsigncode" verify -CAfile "$work/certificate.pem" -in "$work/program.exe" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log"; exit 1; }
grep "Subject:" "$work/verify.log" | head -1
echo "signed through the token and verified"
