#!/usr/bin/env bash
# Makes the Windows downloads of a built Windows build folder:
#   make-packages.sh BUILD_DIR OUT_DIR
# writes OUT_DIR/zoruka-<version>-windows-x86_64.zip and .msi, and
# OUT_DIR/SHA256SUMS, from the programs in BUILD_DIR without their symbols
# and the texts with Windows' line ends for Notepad.
#
# The same build gives the same bytes wherever and whenever it is packed:
# every time written is $SOURCE_DATE_EPOCH (else the last commit's), the
# zip's order and modes are fixed, and make-msi.sh derives the MSI's codes
# from its content.
#
# Signing (Authenticode, with osslsigncode), when a certificate is given:
#   ZORUKA_SIGN_PKCS12     the PKCS#12 file with the certificate and its key
#   ZORUKA_SIGN_PASSWORD   its password, read from the environment, never
#                          put on a command line
#   ZORUKA_SIGN_TIMESTAMP  optional: an RFC 3161 timestamp server's URL
# Both programs are signed before they go into the zip and the MSI, then the
# MSI; SHA256SUMS sums the signed files. Without ZORUKA_SIGN_PKCS12 nothing
# is signed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
build="$(realpath "$1")"
out="$(realpath -m "$2")"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)"
fi
export SOURCE_DATE_EPOCH
if [ -n "${ZORUKA_SIGN_PKCS12:-}" ]; then
  [ -f "$ZORUKA_SIGN_PKCS12" ] || { echo "make-packages.sh: no certificate at $ZORUKA_SIGN_PKCS12" >&2; exit 1; }
  command -v osslsigncode >/dev/null || { echo "make-packages.sh: osslsigncode is missing (scripts/setup-debian.sh)" >&2; exit 1; }
fi
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="zoruka-$version-windows-x86_64"

# sign FILE: FILE signed in place when a certificate is given. The password
# reaches osslsigncode through a pipe, not its command line, which any user
# of the machine can read.
sign() {
  [ -n "${ZORUKA_SIGN_PKCS12:-}" ] || return 0
  local timestamp=()
  if [ -n "${ZORUKA_SIGN_TIMESTAMP:-}" ]; then timestamp=(-ts "$ZORUKA_SIGN_TIMESTAMP"); fi
  rm -f "$1.signed"
  osslsigncode sign -pkcs12 "$ZORUKA_SIGN_PKCS12" -readpass <(printf '%s' "${ZORUKA_SIGN_PASSWORD:-}") \
    -h sha256 -n "ゾルカ" -i "https://zoruka.org/" "${timestamp[@]}" -in "$1" -out "$1.signed" >/dev/null
  mv "$1.signed" "$1"
}

# What the zip and the MSI hold. strip writes the header's time anew:
# SOURCE_DATE_EPOCH's.
mkdir -p "$out"
stage="$out/stage/$name"
rm -rf "$out/stage"
mkdir -p "$stage"
for exe in zoruka-sum zoruka; do
  for built in "$build/cli/$exe.exe" "$build/app/$exe.exe" "$build/win32/$exe.exe"; do
    if [ -f "$built" ]; then x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$built"; fi
  done
done
for exe in "$stage"/*.exe; do sign "$exe"; done
sed 's/$/\r/' "$top/packaging/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$top/LICENSE" >"$stage/LICENSE.txt"

# The zip: its entries in one order, with one mode and the one time,
# whatever the folder, the umask or the time zone.
chmod 0755 "$stage" "$stage"/*.exe
chmod 0644 "$stage"/*.txt
TZ=UTC touch -d "@$SOURCE_DATE_EPOCH" "$stage"/* "$stage"
rm -f "$out/$name.zip"
(cd "$out/stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X "$out/$name.zip" -@)

bash "$here/make-msi.sh" "$stage" "$version" "$out/$name.msi"
sign "$out/$name.msi"
# What a download is checked against.
(cd "$out" && sha256sum "$name.zip" "$name.msi" >SHA256SUMS)
