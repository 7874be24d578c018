#!/usr/bin/env bash
# The Debian package as a user gets it: CPack makes it from this build; its
# control fields hold what apt needs; unpacked, its zoruka-sum sums a file,
# its files agree on one application id and one version, and its window
# carries the class its desktop entry names and takes the theme's icon,
# falling back to its own where no theme has one; both programs are hardened
# as Debian's own are.
#   deb_test.sh BUILD_DIR VERSION
set -u
build="$1" version="$2"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file xvfb-run xprop xwininfo hardening-check objdump readelf; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is missing (scripts/setup-debian.sh installs it)"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }
same() {  # same WHAT EXPECTED GOT
  [ "$2" = "$3" ] || fail "$1: '$3', expected '$2'"
}

source "$here/package_of_build.sh"
package_of_build "$build" "$work/out" "$version"

field() { dpkg-deb -f "$deb" "$1"; }
same "Package" zoruka "$(field Package)"
same "Version" "$version" "$(field Version)"
same "Section" utils "$(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer: '$(field Maintainer)'"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no long description"
# The libraries' packages come from dpkg-shlibdeps, not from a list of ours.
for dep in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  [[ ", $(field Depends)," == *", $dep "* ]] || fail "Depends lacks $dep: $(field Depends)"
done
for rec in fonts-ipafont-gothic qt6-translations-l10n; do
  [[ ", $(field Recommends)," == *", $rec,"* ]] || fail "Recommends lacks $rec: $(field Recommends)"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
printf '0.6080489892142097\n0.2195950607826878\n' >"$work/list"
same "the packaged zoruka-sum's total" 0.827644049996897 "$("$root/usr/bin/zoruka-sum" "$work/list" 2>&1)"

# Both programs hardened as Debian's own packages are (the flags are in
# CMakeLists.txt): what hardening-check says, and where it cannot tell, what
# the code shows instead.
for program in zoruka zoruka-sum; do
  bin="$root/usr/bin/$program"
  report="$(hardening-check "$bin" 2>&1)"
  verdict() { sed -n "s/^ $1: //p" <<<"$report"; }
  for item in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
    "Read-only relocations" "Immediate binding"; do
    [[ "$(verdict "$item")" == yes* ]] || fail "$program: $item: '$(verdict "$item")'"
  done
  # hardening-check knows the probes only in the loop that grows a frame of
  # many pages; a program with smaller frames gets "unknown". The rule
  # itself: no frame of more than a page is taken at once, and each page
  # taken is touched before the next.
  if [[ "$(verdict "Stack clash protection")" != yes* ]]; then
    unprobed="" prev=""
    while IFS= read -r line; do
      if [[ "$prev" =~ sub\ +\$0x([0-9a-f]+),%rsp ]]; then
        size=$((16#${BASH_REMATCH[1]}))
        if ((size > 4096)) || { ((size == 4096)) && [[ ! "$line" =~ orq\ +\$0x0,\(%rsp\) ]]; }; then
          unprobed+=" ${prev//[[:space:]]/ }"
        fi
      fi
      prev="$line"
    done < <(objdump -d --no-show-raw-insn "$bin" | grep -A1 -E 'sub +\$0x[0-9a-f]{4,},%rsp')
    [ -z "$unprobed" ] || fail "$program: stack frames taken without probes: $unprobed"
  fi
  # The marking of control-flow protection is kept by the linker only when
  # every object linked has it, and Debian 12's C library startup files
  # (Scrt1.o, crti.o, crtn.o, libc_nonshared.a) do not: no program of Debian
  # 12 has it. Then each of our own objects must carry it.
  if [[ "$(verdict "Control flow integrity")" != yes* ]]; then
    if readelf -n "$(g++ -print-file-name=Scrt1.o)" | grep -q "IBT, SHSTK"; then
      fail "$program: Control flow integrity: '$(verdict "Control flow integrity")'"
    fi
  fi
done
objects="$(find "$build"/{app,cli,form,listio,platform,summation} -name '*.o' 2>/dev/null)"
[ -n "$objects" ] || fail "no objects of the programs in $build"
for object in $objects; do
  readelf -n "$object" | grep -q "x86 feature: IBT, SHSTK" || fail "no control-flow protection in $object"
done

# One id names the desktop entry, the metainfo, the icons and the window.
share="$root/usr/share"
metainfo=("$share"/metainfo/*.metainfo.xml)
id="$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")"
same "metainfo file" "$share/metainfo/$id.metainfo.xml" "${metainfo[0]}"
same "launchable" "$id.desktop" "$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "${metainfo[0]}")"
desktop="$share/applications/$id.desktop"
[ -f "$desktop" ] || fail "no desktop entry $id.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
same "Icon" "$id" "$(entry Icon)"
[ -x "$root/usr/bin/$(entry Exec)" ] || fail "Exec=$(entry Exec) is not in the package"
for size in 16 22 24 32 48 64 128 256; do
  same "${size} px icon" "PNG image data, $size x $size" \
    "$(file -b "$share/icons/hicolor/${size}x$size/apps/$id.png" | cut -d, -f1,2)"
done
[ -f "$share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
grep -qxF "$id" <(strings "$root/usr/bin/zoruka") || fail "the window does not name itself $id"
for page in zoruka zoruka-sum; do
  gzip -t "$share/man/man1/$page.1.gz" 2>/dev/null || fail "no manual page $page.1.gz"
done
[ -s "$share/doc/zoruka/copyright" ] || fail "no copyright file"

# The version said in the metainfo's newest release and the changelog.
same "metainfo release" "$version" "$(grep -o '<release version="[^"]*"' "${metainfo[0]}" | head -1 | cut -d'"' -f2)"
zcat "$share/doc/zoruka/changelog.gz" >"$work/changelog"
same "changelog" "$version" "$(dpkg-parsechangelog -l "$work/changelog" -S Version)"

# The window on an X server of its own, with and without the theme.
window() {  # window XDG_DATA_DIRS: prints the window's class, then its icons' sizes
  mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
  HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_DATA_DIRS="$1" QT_QPA_PLATFORM=xcb \
    timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash "$here/window_props.sh" "$root/usr/bin/zoruka" 2>&1
}
themed="$(window "$share:/usr/share")"
same "window class" "WM_CLASS $(entry StartupWMClass)" "$(head -1 <<<"$themed")"
# Its own icon has one size; the theme's has several.
[ "$(grep -c '^Icon (' <<<"$themed")" -gt 1 ] || fail "the window did not take the theme's icon: $themed"
same "window icon without a theme" "$(printf 'WM_CLASS %s\nIcon (32 x 32)' "$(entry StartupWMClass)")" \
  "$(window "$work/nothing")"

[ "$failed" -eq 0 ] && echo "$(basename "$deb"): fields, files and window as expected"
exit "$failed"
