#!/usr/bin/env bash
# Checks that the same commit builds to the same bytes: builds it twice, in
# two folders of different paths, one after the other (so at different
# times), with another umask and time zone the second time, and compares
# what the users download. Names each file that differs, and inside the
# packages each member, table or stream that does; prints each download's
# SHA-256. Exits 1 when anything differs.
#   scripts/check-reproducible.sh [--windows] [--deb] [--first-windows DIR] [--first-deb DIR] [--keep]
# --windows, --deb: that side only (both by default): the zip, the MSI and
#   both exes of scripts/package-windows.sh, the .deb of scripts/package.sh.
# --first-windows DIR, --first-deb DIR: take the build already made in DIR
#   (a build folder of the same commit, by package-windows.sh or
#   package.sh, or scripts/build.sh, whose package is made then) as the
#   first build, as CI can after its own, and make only the second.
# --keep: leave the two builds in place (their folder is printed).
# The builds are of HEAD's commit, cloned: changes not committed are not
# in them. ccache is off, as it could hide a compiler that is not
# deterministic; the builds made here run no tests and are not signed (a
# signed release's programs equal these after osslsigncode
# remove-signature).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
windows=0 deb=0 first_windows="" first_deb="" keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --windows) windows=1 ;;
    --deb) deb=1 ;;
    --first-windows) first_windows="$(realpath "$2")"; windows=1; shift ;;
    --first-deb) first_deb="$(realpath "$2")"; deb=1; shift ;;
    --keep) keep=1 ;;
    *) echo "usage: check-reproducible.sh [--windows] [--deb] [--first-windows DIR] [--first-deb DIR] [--keep]" >&2; exit 2 ;;
  esac
  shift
done
if [ "$windows" = 0 ] && [ "$deb" = 0 ]; then windows=1 deb=1; fi
bash "$top/scripts/setup-debian.sh"

commit="$(git -C "$top" rev-parse HEAD)"
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
  echo "check-reproducible.sh: changes not committed are left out: checking $commit" >&2
fi
work="$(mktemp -d)"
if [ "$keep" = 1 ]; then echo "The builds are in $work"; else trap 'rm -rf "$work"' EXIT; fi
export CCACHE_DISABLE=1 SOURCE_DATE_EPOCH="$(git -C "$top" log -1 --format=%ct "$commit")"
# Each build in its own folder, unsigned: a signature carries its own time.
unset ZORUKA_WINDOWS_BUILD_DIR ZORUKA_BUILD_DIR ZORUKA_SIGN_PKCS12 ZORUKA_SIGN_PASSWORD

# clone DIR: the commit's source in DIR.
clone() {
  git clone -q --no-checkout "$top" "$1"
  git -C "$1" checkout -q "$commit"
}
# build N SIDE: the Nth build of SIDE, in a folder of its own; the second
# in a deeper path, with another umask and time zone.
first_dir="$work/1/zoruka"
second_dir="$work/second-build/in/another/folder/zoruka"
deb_options=(-DBUILD_TESTING=OFF -DZORUKA_BENCHMARKS=OFF)
build() {
  local n="$1" side="$2" src
  if [ "$n" = 1 ]; then src="$first_dir"; else src="$second_dir"; fi
  [ -d "$src" ] || clone "$src"
  local started=$SECONDS
  if [ "$side" = windows ]; then
    if [ "$n" = 1 ]; then
      (cd "$src" && bash scripts/package-windows.sh --no-tests) >"$work/windows.$n.log" 2>&1
    else
      (umask 077 && cd "$src" && TZ=Asia/Tokyo bash scripts/package-windows.sh --no-tests) >"$work/windows.$n.log" 2>&1
    fi || { echo "FAIL: Windows build $n:"; tail -30 "$work/windows.$n.log"; exit 1; }
  else
    # The package holds no test or benchmark: they are not built.
    if [ "$n" = 1 ]; then
      (cd "$src" && bash scripts/package.sh "${deb_options[@]}") >"$work/deb.$n.log" 2>&1
    else
      (umask 077 && cd "$src" && TZ=Asia/Tokyo bash scripts/package.sh "${deb_options[@]}") >"$work/deb.$n.log" 2>&1
    fi || { echo "FAIL: Debian build $n:"; tail -30 "$work/deb.$n.log"; exit 1; }
  fi
  echo "build $n ($side): $((SECONDS - started)) s"
}

differs=0
# same NAME FILE1 FILE2: whether two files are the same bytes; when not, why.
same() {
  local name="$1" a="$2" b="$3"
  if [ ! -f "$a" ] || [ ! -f "$b" ]; then
    echo "DIFFERS $name: missing in the$([ -f "$a" ] || echo " first")$([ -f "$a" ] || [ -f "$b" ] || echo " and the")$([ -f "$b" ] || echo " second") build"
    differs=1
    return 1
  fi
  if cmp -s "$a" "$b"; then
    echo "same    $name  $(sha256sum <"$a" | cut -c1-64)"
    return 0
  fi
  echo "DIFFERS $name: $(cmp "$a" "$b" 2>&1 | sed 's/.* differ: //'), $(cmp -l "$a" "$b" 2>/dev/null | wc -l) bytes differ"
  echo "        first  $(sha256sum <"$a" | cut -c1-64)"
  echo "        second $(sha256sum <"$b" | cut -c1-64)"
  differs=1
  return 1
}
# same_trees NAME DIR1 DIR2: each file of either folder compared.
same_trees() {
  local name="$1" a="$2" b="$3" file
  while read -r file; do
    same "$name: $file" "$a/$file" "$b/$file" >/dev/null || echo "DIFFERS $name: $file"
  done < <( (cd "$a" && find . -type f; cd "$b" && find . -type f) | sed 's|^\./||' | LC_ALL=C sort -u)
}
# inside KIND NAME FILE1 FILE2: what differs inside two packages.
inside() {
  local kind="$1" name="$2" a="$3" b="$4" x="$work/inside"
  rm -rf "$x" && mkdir -p "$x/1" "$x/2"
  case "$kind" in
    zip)
      diff <(zipinfo "$a" | tail -n +2) <(zipinfo "$b" | tail -n +2) | sed "s/^/        $name listing: /"
      unzip -q "$a" -d "$x/1" && unzip -q "$b" -d "$x/2" && same_trees "$name" "$x/1" "$x/2" ;;
    msi)
      diff <(msiinfo suminfo "$a") <(msiinfo suminfo "$b") | sed "s/^/        $name summary: /"
      local table stream
      for table in $(msiinfo tables "$a"); do
        cmp -s <(msiinfo export "$a" "$table") <(msiinfo export "$b" "$table") || echo "DIFFERS $name: table $table"
      done
      for stream in $(msiinfo streams "$a"); do
        cmp -s <(msiinfo extract "$a" "$stream") <(msiinfo extract "$b" "$stream") || echo "DIFFERS $name: stream $stream"
      done ;;
    deb)
      diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") | sed "s/^/        $name listing: /"
      dpkg-deb -R "$a" "$x/1" && dpkg-deb -R "$b" "$x/2" && same_trees "$name" "$x/1" "$x/2" ;;
    exe)
      diff <(x86_64-w64-mingw32-objdump -p "$a") <(x86_64-w64-mingw32-objdump -p "$b") | grep '^[<>]' | head -10 |
        sed "s/^/        $name header: /" ;;
  esac
}
compare() {
  local kind="$1" name="$2"
  same "$name" "$3" "$4" || { [ -f "$3" ] && [ -f "$4" ] && inside "$kind" "$name" "$3" "$4"; } || true
}

if [ "$windows" = 1 ]; then
  if [ -n "$first_windows" ]; then one="$first_windows"; else build 1 windows; one="$first_dir/build-windows"; fi
  build 2 windows
  two="$second_dir/build-windows"
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$two/CMakeCache.txt")"
  name="zoruka-$version-windows-x86_64"
  for exe in zoruka-sum.exe zoruka.exe; do compare exe "$exe" "$one/stage/$name/$exe" "$two/stage/$name/$exe"; done
  compare zip "$name.zip" "$one/$name.zip" "$two/$name.zip"
  compare msi "$name.msi" "$one/$name.msi" "$two/$name.msi"
  same SHA256SUMS "$one/SHA256SUMS" "$two/SHA256SUMS" || true
fi
if [ "$deb" = 1 ]; then
  if [ -n "$first_deb" ]; then
    one="$first_deb"
    # A build folder that has not made its package yet (CI's, whose tests
    # make theirs elsewhere) makes it now, with the commit's time.
    if ! compgen -G "$one/zoruka_*.deb" >/dev/null; then
      (umask 022 && cmake --build "$one" --target package) >"$work/deb.1.log" 2>&1 ||
        { echo "FAIL: the package of $one:"; tail -30 "$work/deb.1.log"; exit 1; }
    fi
  else
    build 1 deb
    one="$first_dir/build"
  fi
  build 2 deb
  two="$second_dir/build"
  for deb_file in "$two"/zoruka_*.deb; do
    compare deb "${deb_file##*/}" "$one/${deb_file##*/}" "$deb_file"
  done
fi

if [ "$differs" = 0 ]; then echo "Reproducible: $commit builds to the same bytes twice"; else
  echo "NOT reproducible: $commit, see DIFFERS above"; fi
exit "$differs"
