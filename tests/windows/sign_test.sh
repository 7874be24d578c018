#!/usr/bin/env bash
# Signing at release time: packaging/windows/make-packages.sh, given a
# throwaway self-signed code-signing certificate made here, signs both
# programs in the zip and in the MSI, and the MSI; each verifies against
# that certificate and no other, a file changed after signing does not, the
# password never reaches a command line, and SHA256SUMS sums the signed
# files. The build's own packages, made without a certificate, are unsigned.
#   sign_test.sh BUILD_DIR VERSION
set -u
build="$(realpath "$1")" version="$2"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
name="zoruka-$version-windows-x86_64"
for tool in openssl osslsigncode unzip msiextract; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is missing (scripts/setup-debian.sh)"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# Two certificates: the publisher's, and a stranger's of the same name.
password='a pass phrase; with $pecial "characters"'
for who in publisher stranger; do
  openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=The Zoruka authors" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$work/$who.key" -out "$work/$who.pem" 2>/dev/null || fail "openssl req for the $who"
done
PASSWORD="$password" openssl pkcs12 -export -inkey "$work/publisher.key" -in "$work/publisher.pem" \
  -passout env:PASSWORD -out "$work/publisher.p12" || fail "openssl pkcs12"

# osslsigncode as make-packages.sh finds it on the Path, noting its
# command line (which every user of the machine can read) first.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexec "%s" "$@"\n' "$work/command-lines" "$(command -v osslsigncode)" \
  >"$work/bin/osslsigncode"
chmod +x "$work/bin/osslsigncode"
PATH="$work/bin:$PATH" ZORUKA_SIGN_PKCS12="$work/publisher.p12" ZORUKA_SIGN_PASSWORD="$password" \
  bash "$top/packaging/windows/make-packages.sh" "$build" "$work/out" >"$work/log" 2>&1 ||
  { fail "make-packages.sh with a certificate:"; cat "$work/log"; }
[ "$(grep -c '^sign ' "$work/command-lines" 2>/dev/null)" = 3 ] || fail "osslsigncode did not sign 3 files"
grep -qF "pass phrase" "$work/command-lines" && fail "the password was on osslsigncode's command line"

# verify FILE CERTIFICATE: whether FILE's signature verifies against it.
verify() { osslsigncode verify -CAfile "$2" -in "$1" >"$work/verify.log" 2>&1; }
unzip -q "$work/out/$name.zip" -d "$work/zip"
msiextract -C "$work/msi" "$work/out/$name.msi" >/dev/null || fail "msiextract"
signed=("$work/out/$name.msi")
for exe in zoruka-sum.exe zoruka.exe; do
  signed+=("$work/zip/$name/$exe")
  signed+=("$(find "$work/msi" -name "$exe" | head -1)")
done
for file in "${signed[@]}"; do
  [ -f "$file" ] || { fail "missing $file"; continue; }
  verify "$file" "$work/publisher.pem" || { fail "${file#"$work"/} does not verify:"; cat "$work/verify.log"; }
  verify "$file" "$work/stranger.pem" && fail "${file#"$work"/} verifies against another certificate"
done
verify "$work/out/$name.msi" "$work/publisher.pem"
grep -q 'Signature verification: ok' "$work/verify.log" || fail "no 'Signature verification: ok' for the MSI"
echo "--- osslsigncode verify of the signed MSI:"
sed 's/^/    /' "$work/verify.log"

# One byte changed after signing, in the middle of each kind of file.
for file in "$work/zip/$name/zoruka-sum.exe" "$work/out/$name.msi"; do
  cp "$file" "$work/tampered"
  middle=$(($(stat -c %s "$work/tampered") / 2))
  printf '\x5a' | dd of="$work/tampered" bs=1 seek="$middle" conv=notrunc status=none
  cmp -s "$file" "$work/tampered" && printf '\xa5' | dd of="$work/tampered" bs=1 seek="$middle" conv=notrunc status=none
  verify "$work/tampered" "$work/publisher.pem" && fail "${file##*/} changed after signing still verifies"
done

# The sums are those of the signed files.
(cd "$work/out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the signed files"

# Without a certificate, as the build's own packages were made: unsigned.
unzip -q "$build/$name.zip" -d "$work/unsigned"
for file in "$work/unsigned/$name/zoruka-sum.exe" "$build/$name.msi"; do
  osslsigncode extract-signature -in "$file" -out "$work/signature" >/dev/null 2>&1 && fail "${file##*/} is signed"
  rm -f "$work/signature"
done

[ "$failed" -eq 0 ] && echo "signed, verified against the certificate alone, tampering caught"
exit "$failed"
