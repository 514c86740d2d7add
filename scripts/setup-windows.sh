#!/usr/bin/env bash
# Installs what the Windows build and its tests under wine need, from Debian 12's packages: the
# mingw-w64 cross compilers, wine, GoogleTest's sources, Xvfb, NSIS and zip. Kept apart from
# setup.sh so that the Linux demo never pulls in the Windows toolchain (about 2 GB).
# Non-interactive and safe to run again: it asks apt only when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix  # posix thread model: std::thread, gtest
    binutils-mingw-w64-x86-64                              # windres, the resource compiler
    googletest                                             # /usr/src/googletest, built for Windows
    wine wine64 fonts-wine                                 # 64-bit wine only (never wine32)
    xvfb xauth                                             # a display for the window under wine
    # what wine's X11 driver loads at run time to draw windows (recommended, not required, by
    # libwine; recommendations are left out because one of them is wine32)
    libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxfixes3 libxxf86vm1
    nsis unzip                                             # the installer; the zip's test
    7zip                                                   # the installer's picture, read out
    openssl                                                # the test builds' throwaway certificate
    softhsm2 libengine-pkcs11-openssl                      # signing from a (software) token, tested
    locales                                                # Windows in Danish under wine
)

source scripts/install-missing.sh
# No recommendations: wine64 recommends wine32, which these 64-bit-only machines must not get.
install_missing setup-windows --no-install-recommends -- "${packages[@]}"

# Authenticode signing: osslsigncode 2.9 (SHA-256 signatures from a PKCS#12 file or a PKCS#11
# token, timestamps) is in Debian 12's backports; its main archive has only 2.5.
osslsigncode_version="$(dpkg-query -W -f='${Version}' osslsigncode 2>/dev/null || true)"
if [ -z "$osslsigncode_version" ] || dpkg --compare-versions "$osslsigncode_version" lt 2.9; then
    echo "setup-windows: installing osslsigncode from bookworm-backports"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    backports=/etc/apt/sources.list.d/zelmark-bookworm-backports.sources
    if ! grep -rqs "bookworm-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
        printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" \
            "Suites: bookworm-backports" "Components: main" \
            "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $sudo tee "$backports" >/dev/null
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -t bookworm-backports osslsigncode
fi

# Wine runs Windows in the language of the locale it is started in; the installer's test runs it
# in Danish once, which needs that locale.
# It is written into the system's locale archive: with sudo when not root, as apt is run.
if ! locale -a 2>/dev/null | grep -qi '^da_DK\.utf-\?8$'; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo localedef -i da_DK -f UTF-8 da_DK.UTF-8
fi
