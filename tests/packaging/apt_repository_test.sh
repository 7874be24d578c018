#!/usr/bin/env bash
# Updates as a Debian user gets them: on a fresh Debian 12 root of its own
# (debootstrap, minbase, from the mirror this machine's apt uses), the
# repository scripts/apt-repository.sh makes is added with signed-by, as the
# README says, and `apt-get install zoruka` installs the package; a newer
# version published into the same repository is taken by `apt-get upgrade`;
# and once the repository is signed by another key, apt refuses it and
# installs nothing from it. The keys are made on the spot and thrown away.
#
#   apt_repository_test.sh BUILD_DIR VERSION
#
# Needs root (debootstrap and chroot); it runs itself through sudo otherwise.
# ZORUKA_APT_TEST_ROOT=TARBALL keeps the fresh root between runs: made there
# when missing, unpacked from there when present (CI starts without one).
set -u
[ "$(id -u)" -eq 0 ] || exec sudo --preserve-env=ZORUKA_APT_TEST_ROOT "$0" "$@"
build="$1" version="$2"
top="$(cd "$(dirname "$0")/../.." && pwd)"
for tool in cpack debootstrap apt-ftparchive gpg gpgconf dpkg-deb chroot mountpoint; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is missing (scripts/setup-debian.sh installs it)"; exit 1; }
done
work="$(mktemp -d)"
root="$work/root"
cleanup() {
  # Nothing may stay mounted, whatever way the test ends, or the folder
  # could not be removed and the machine's /proc would hang inside it.
  if mountpoint -q "$root/proc"; then umount -l "$root/proc"; fi
  for home in "$work"/gnupg-*; do
    [ -d "$home" ] && GNUPGHOME="$home" gpgconf --kill gpg-agent 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP
failed=0
fail() { echo "FAIL $*"; failed=1; }
step() { echo "== $* ($SECONDS s)"; }

step "The package, made by CPack from this build"
source "$top/tests/packaging/package_of_build.sh"
package_of_build "$build" "$work/out" "$version"

# The mirror this machine's apt uses, in either of apt's two formats.
mirror="$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)"
[ -n "$mirror" ] || mirror="$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -1)"
[ -n "$mirror" ] || { echo "FAIL no Debian mirror in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list"; exit 1; }

step "A fresh Debian 12 root from $mirror"
cache="${ZORUKA_APT_TEST_ROOT:-}"
if [ -n "$cache" ] && [ -f "$cache" ]; then
  mkdir "$root" && tar -xf "$cache" -C "$root" || { echo "FAIL unpacking $cache"; exit 1; }
else
  if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -20 "$work/debootstrap.log"
    echo "FAIL debootstrap"
    exit 1
  fi
  if [ -n "$cache" ]; then tar -cf "$cache" -C "$root" .; fi
fi
mount -t proc proc "$root/proc" || { echo "FAIL mounting /proc in the root"; exit 1; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"; }

# Two throwaway keys: the publisher's, and another.
newkey() {  # newkey NAME: prints the fingerprint of a new signing key in a keyring of its own
  local home="$work/gnupg-$1"
  mkdir -m 700 "$home"
  GNUPGHOME="$home" gpg --batch --passphrase '' --quick-gen-key "ゾルカ $1 <$1@example.invalid>" ed25519 sign never 2>/dev/null
  GNUPGHOME="$home" gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '/^fpr:/ {print $10; exit}'
}
publisher="$(newkey publisher)"
other="$(newkey other)"
[ -n "$publisher" ] && [ -n "$other" ] || { echo "FAIL making the keys"; exit 1; }
repo="$root/srv/zoruka"
publish() {  # publish KEYRING_NAME FINGERPRINT DEB...
  local home="$work/gnupg-$1" key="$2"
  shift 2
  GNUPGHOME="$home" ZORUKA_APT_KEY="$key" bash "$top/scripts/apt-repository.sh" "$repo" "$@"
}
# A newer version of the same package: the control file's version only.
# Rebuilding would take minutes and show apt nothing more.
bumped() {  # bumped VERSION: prints the path of the package with that version
  local dir="$work/bump-$1"
  dpkg-deb -R "$deb" "$dir"
  sed -i "s/^Version: .*/Version: $1/" "$dir/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$dir" "$work/zoruka_$1.deb" >/dev/null
  echo "$work/zoruka_$1.deb"
}
installed() { in_root dpkg-query -W -f '${Version}' zoruka 2>/dev/null; }
sums() { printf '0.6080489892142097\n0.2195950607826878\n' | in_root zoruka-sum 2>&1; }

step "Published $version, signed by the publisher's key"
publish publisher "$publisher" "$deb" || fail "publishing $version"
for file in dists/stable/InRelease dists/stable/Release dists/stable/Release.gpg zoruka-archive-keyring.gpg \
  "pool/main/z/zoruka/$(basename "$deb")"; do
  [ -s "$repo/$file" ] || fail "the repository has no $file"
done
! grep -rqs -- "PRIVATE KEY" "$repo" || fail "a secret key is in the repository"
GNUPGHOME="$work/gnupg-publisher" gpg --batch --verify "$repo/dists/stable/InRelease" 2>/dev/null ||
  fail "InRelease is not signed by the publisher's key"

step "Added with signed-by, as the README says, and installed with apt-get install zoruka"
cp "$repo/zoruka-archive-keyring.gpg" "$root/usr/share/keyrings/zoruka-archive-keyring.gpg"
echo "deb [signed-by=/usr/share/keyrings/zoruka-archive-keyring.gpg] file:///srv/zoruka stable main" \
  >"$root/etc/apt/sources.list.d/zoruka.list"
in_root apt-get update -q >"$work/update1.log" 2>&1 || { cat "$work/update1.log"; fail "apt-get update"; }
in_root apt-get install -y -q --no-install-recommends zoruka >"$work/install.log" 2>&1 ||
  { tail -30 "$work/install.log"; fail "apt-get install zoruka"; }
[ "$(installed)" = "$version" ] || fail "installed '$(installed)', expected $version"
[ "$(sums)" = 0.827644049996897 ] || fail "the installed zoruka-sum says '$(sums)'"

newer="$version.1"
step "$newer published into the same repository and taken by apt-get upgrade"
publish publisher "$publisher" "$(bumped "$newer")" || fail "publishing $newer"
in_root apt-get update -q >"$work/update2.log" 2>&1 || { cat "$work/update2.log"; fail "apt-get update after $newer"; }
in_root apt-get upgrade -y -q >"$work/upgrade.log" 2>&1 || { tail -30 "$work/upgrade.log"; fail "apt-get upgrade"; }
grep -E "^(Inst|Unpacking) zoruka" "$work/upgrade.log"
[ "$(installed)" = "$newer" ] || fail "after apt-get upgrade: '$(installed)', expected $newer"

newest="$version.2"
step "$newest published signed by another key: refused"
publish other "$other" "$(bumped "$newest")" || fail "publishing $newest"
# apt warns, keeps the indexes it verified before, and exits 0: what shows
# the refusal is its message and that the newest version is never offered.
in_root apt-get update -q >"$work/update3.log" 2>&1
grep -E "NO_PUBKEY|not signed" "$work/update3.log" || { cat "$work/update3.log"; fail "apt-get update did not refuse the signature"; }
candidate="$(in_root apt-cache policy zoruka | sed -n 's/^ *Candidate: //p')"
[ "$candidate" = "$newer" ] || fail "apt offers '$candidate' from a repository signed by another key"
in_root apt-get upgrade -y -q >"$work/upgrade2.log" 2>&1
[ "$(installed)" = "$newer" ] || fail "after a repository signed by another key: '$(installed)', expected $newer still"

step "Done"
[ "$failed" -eq 0 ] && echo "apt repository: installed $version, upgraded to $newer, refused $newest signed by another key"
exit "$failed"
