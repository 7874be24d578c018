#!/usr/bin/env bash
# Publishes Debian packages into a signed apt repository in a folder, ready
# to be served as it is (https://, or file:// for a local one):
#   pool/main/z/zoruka/*.deb            every version published, kept
#   dists/SUITE/main/binary-ARCH/Packages, Packages.gz
#   dists/SUITE/Release, InRelease, Release.gpg
#   zoruka-archive-keyring.gpg          the public key, for apt's signed-by
# Publishing again adds the new packages to the pool and makes the indexes
# and signatures anew, so that apt offers the newest version as an upgrade.
#
#   ZORUKA_APT_KEY=KEYID bash scripts/apt-repository.sh REPOSITORY DEB...
#
# The publisher signs with their own key: ZORUKA_APT_KEY names it (a key id,
# fingerprint or user id) in gpg's keyring, GNUPGHOME chooses the keyring
# when it is not ~/.gnupg. Only the public key is exported; no secret is
# ever written into the repository. ZORUKA_APT_SUITE names the suite
# (default "stable"). Needs apt-ftparchive (apt-utils), gpg and dpkg-deb.
set -euo pipefail
usage() { sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0" >&2; exit 2; }
[ "$#" -ge 2 ] || usage
repo="$1"
shift
suite="${ZORUKA_APT_SUITE:-stable}"
component=main
key="${ZORUKA_APT_KEY:-}"
[ -n "$key" ] || { echo "apt-repository.sh: ZORUKA_APT_KEY must name the signing key; a repository is never published unsigned" >&2; exit 1; }
for tool in apt-ftparchive gpg dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "apt-repository.sh: $tool is missing (scripts/setup-debian.sh installs it)" >&2; exit 1; }
done
gpg --batch --list-secret-keys "$key" >/dev/null 2>&1 ||
  { echo "apt-repository.sh: no secret key '$key' in ${GNUPGHOME:-~/.gnupg}" >&2; exit 1; }

umask 022
mkdir -p "$repo"
repo="$(cd "$repo" && pwd)"
for deb in "$@"; do
  name="$(dpkg-deb -f "$deb" Package)"
  dir="$repo/pool/$component/${name:0:1}/$name"
  mkdir -p "$dir"
  cp "$deb" "$dir/${name}_$(dpkg-deb -f "$deb" Version)_$(dpkg-deb -f "$deb" Architecture).deb"
done

# One index per architecture found in the pool; packages for every
# architecture ("all") belong in each.
mapfile -t archs < <(find "$repo/pool" -name '*.deb' -exec dpkg-deb -f {} Architecture \; | grep -vx all | sort -u)
[ "${#archs[@]}" -gt 0 ] || archs=(all)
dists="dists/$suite"
rm -rf "${repo:?}/$dists"
cd "$repo"
for arch in "${archs[@]}"; do
  index="$dists/$component/binary-$arch"
  mkdir -p "$index"
  apt-ftparchive --arch "$arch" packages "pool/$component" >"$index/Packages"
  gzip -9n <"$index/Packages" >"$index/Packages.gz"
done
apt-ftparchive \
  -o "APT::FTPArchive::Release::Origin=zoruka" \
  -o "APT::FTPArchive::Release::Label=zoruka" \
  -o "APT::FTPArchive::Release::Suite=$suite" \
  -o "APT::FTPArchive::Release::Codename=$suite" \
  -o "APT::FTPArchive::Release::Architectures=${archs[*]}" \
  -o "APT::FTPArchive::Release::Components=$component" \
  -o "APT::FTPArchive::Release::Description=ゾルカ" \
  release "$dists" >"$repo/Release.new"
mv "$repo/Release.new" "$dists/Release"

sign() { gpg --batch --yes --local-user "$key" --digest-algo SHA512 "$@"; }
sign --clearsign --output "$dists/InRelease" "$dists/Release"
sign --armor --detach-sign --output "$dists/Release.gpg" "$dists/Release"
# apt reads a binary keyring (or an armored one named .asc) through signed-by.
gpg --batch --export "$key" >zoruka-archive-keyring.gpg.new
[ -s zoruka-archive-keyring.gpg.new ] || { echo "apt-repository.sh: gpg exported no public key for '$key'" >&2; exit 1; }
mv zoruka-archive-keyring.gpg.new zoruka-archive-keyring.gpg

echo "Published $suite ($(printf '%s ' "${archs[@]}")) in $repo:"
sed -n 's/^Filename: /  /p' "$dists"/$component/binary-*/Packages | sort -u
