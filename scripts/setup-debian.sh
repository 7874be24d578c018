#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, and makes a
# locale whose decimal separator is "," and a Japanese one for the tests.
# Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-ipafont-gothic qt6-translations-l10n
  xvfb xauth openbox x11-utils xdotool
  # The window read through the accessibility bus.
  at-spi2-core dbus python3-gi gir1.2-atspi-2.0 xclip
  # The window read by a screen reader (tests/app/screen_reader_test.py):
  # Orca speaking through speech-dispatcher's espeak-ng voice.
  orca speech-dispatcher speech-dispatcher-espeak-ng
  locales datamash mawk time
  qemu-user g++-aarch64-linux-gnu
  # The Debian package and the checks of what it installs.
  dpkg-dev fakeroot file lintian desktop-file-utils appstream
  librsvg2-bin python3 man-db hicolor-icon-theme x11-utils
  clang libclang-rt-14-dev
  # The Windows build (scripts/package-windows.sh): the cross compiler,
  # GoogleTest's sources for it, wine for the tests, the zip and the MSI.
  g++-mingw-w64-x86-64-posix googletest wine wine64 wixl msitools zip unzip
  # The Linux release: hardening-check (devscripts) on the packaged programs;
  # the signed apt repository (apt-ftparchive, gpg) and the fresh Debian
  # root its test installs from.
  devscripts apt-utils gpg debootstrap
  # The Windows downloads' release: Authenticode signing, and the MSI's
  # times and codes set through libmsi from Python (with python3-gi).
  osslsigncode gir1.2-libmsi-1.0 python3-gi openssl
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "Generating the de_DE.UTF-8 locale"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  echo "Generating the ja_JP.UTF-8 locale"
  $SUDO localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
