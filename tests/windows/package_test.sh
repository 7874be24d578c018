#!/usr/bin/env bash
# The zip and the MSI that scripts/package-windows.sh made: what they hold,
# that the exes import only Windows' own DLLs and carry their version and
# manifest, and the MSI installed, run, upgraded and removed in a fresh
# wine prefix of its own.
#   package_test.sh BUILD_DIR VERSION
set -u
build="$(realpath "$1")" version="$2"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
name="zoruka-$version-windows-x86_64"
zip="$build/$name.zip" msi="$build/$name.msi"
for tool in unzip wine wineserver msiinfo msibuild wixl x86_64-w64-mingw32-objdump python3; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is missing (scripts/setup-debian.sh installs it)"; exit 1; }
done
for file in "$zip" "$msi" "$build/SHA256SUMS"; do
  [ -f "$file" ] || { echo "FAIL no $file (scripts/package-windows.sh makes it)"; exit 1; }
done
work="$(mktemp -d)"
export WINEDEBUG=-all LC_ALL=C.UTF-8
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }
same() {  # same WHAT EXPECTED GOT
  [ "$2" = "$3" ] || fail "$1: '$3', expected '$2'"
}

# The sums a download is checked against: both files, each as it is now.
same "the files SHA256SUMS names" "$(printf '%s\n' "$name.zip" "$name.msi")" "$(awk '{print $2}' "$build/SHA256SUMS")"
(cd "$build" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the zip and the MSI"

# The zip: one folder with the programs, the window among them, the README
# and the licence.
exes=(zoruka-sum.exe zoruka.exe)
expected="$(printf '%s\n' "$name/" "$name/LICENSE.txt" "$name/README.txt" "${exes[@]/#/$name/}" | sort)"
same "the zip's files" "$expected" "$(unzip -Z1 "$zip" | sort)"
unzip -q "$zip" -d "$work/zip"
unpacked="$work/zip/$name"
grep -q $'^MIT License\r$' "$unpacked/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence with CR LF"
grep -q 'Copyright (c) 2026 The ゾルカ authors' "$unpacked/LICENSE.txt" || fail "LICENSE.txt lacks the copyright line"
for piece in "zoruka-sum" "PowerShell" "cmd" "SmartScreen" "起動" "MIT"; do
  grep -q "$piece" "$unpacked/README.txt" || fail "README.txt does not mention $piece"
done

# The header's time is that of the commit, which the packages were made
# with, never the time of a build (the linker writes none; strip writes
# SOURCE_DATE_EPOCH).
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct)}"
epoch_text="$(TZ=UTC LC_ALL=C date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')"

# Each exe: Windows' own DLLs only (no libstdc++-6, libgcc_s_seh-1 or
# libwinpthread-1 to carry along), its resources, the header's protections
# (ASLR with high entropy, no code run from data), the call that keeps DLLs
# loaded on demand to the system folder, and the commit's time.
windows_dlls=" KERNEL32.dll msvcrt.dll SHELL32.dll USER32.dll GDI32.dll COMCTL32.dll COMDLG32.dll ADVAPI32.dll ole32.dll UxTheme.dll IMM32.dll OLEACC.dll OLEAUT32.dll "
for exe in "${exes[@]}"; do
  dlls="$(x86_64-w64-mingw32-objdump -p "$unpacked/$exe" | sed -n 's/^\tDLL Name: //p')"
  [ -n "$dlls" ] || fail "$exe imports nothing?"
  for dll in $dlls; do
    [[ "${windows_dlls,,}" == *" ${dll,,} "* ]] || fail "$exe imports $dll, which Windows does not have"
  done
  python3 "$here/resources.py" "$unpacked/$exe" "${exe%.exe}" "$version" || fail "$exe's resources"
  header="$(x86_64-w64-mingw32-objdump -p "$unpacked/$exe")"
  for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qx "[[:space:]]*$flag" <<<"$header" || fail "$exe lacks $flag in DllCharacteristics"
  done
  grep -q '[[:space:]]SetDefaultDllDirectories$' <<<"$header" || fail "$exe does not call SetDefaultDllDirectories"
  same "$exe's header time" "Time/Date		$epoch_text" "$(TZ=UTC x86_64-w64-mingw32-objdump -p "$unpacked/$exe" | grep '^Time/Date')"
done

# The unpacked command runs and sums.
printf '0.6080489892142097\r\n0.2195950607826878\r\n' >"$work/list.txt"
mkdir -p "$work/prefix"
WINEPREFIX="$work/prefix" wineserver -p
# The prefix's first program starts wine's own background ones, which would
# hold its output open: wineboot is that program, its output nowhere.
WINEPREFIX="$work/prefix" wine wineboot -i >/dev/null 2>&1
same "zoruka-sum.exe from the zip" "0.827644049996897" "$(WINEPREFIX="$work/prefix" wine "$unpacked/zoruka-sum.exe" "$work/list.txt")"

# The MSI's tables: its name, the upgrade code that never changes, the
# Path entry and the actions that write it.
same "ProductName" "ゾルカ" "$(msiinfo export "$msi" Property | sed -n 's/^ProductName\t//p' | tr -d '\r')"
same "UpgradeCode" "{FEC999DD-7196-4A58-B899-12B22A812C29}" \
  "$(msiinfo export "$msi" Property | sed -n 's/^UpgradeCode\t//p' | tr -d '\r')"
same "Environment" "SystemPath	=-*Path	[~];[INSTALLDIR]	SystemPath" \
  "$(msiinfo export "$msi" Environment | tail -1 | tr -d '\r')"
for action in WriteEnvironmentStrings RemoveEnvironmentStrings RemoveExistingProducts; do
  msiinfo export "$msi" InstallExecuteSequence | grep -q "^$action" || fail "InstallExecuteSequence lacks $action"
done

# Installed in a fresh prefix, as an administrator installs it.
export WINEPREFIX="$work/prefix"
folder="$WINEPREFIX/drive_c/Program Files/Zoruka"
# The system Path's entries, one a line. Empty entries are left out: wine's
# msiexec leaves an empty one where a removal took ours out of the middle,
# which changes nothing a program finds on the Path.
path_of_system() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v Path | tr -d '\r' |
    sed -n 's/^ *Path *REG_[A-Z_]* *//p' | tr ';' '\n' | grep -v '^$'
}
path_before="$(path_of_system)"
wine msiexec /i "$msi" /qn || fail "msiexec /i: status $?"
for file in zoruka-sum.exe README.txt LICENSE.txt; do
  cmp -s "$unpacked/$file" "$folder/$file" || fail "installed $file differs from the zip's"
done
same "the installed zoruka-sum" "0.827644049996897" "$(wine "$folder/zoruka-sum.exe" "$work/list.txt")"
path_after="$(path_of_system)"
same "the system Path after install" "$path_before"$'\n''C:\Program Files\Zoruka\' "$path_after"
# Found on the Path from cmd, by its bare name, the way a user types it.
same "zoruka-sum from cmd" "0.827644049996897" \
  "$(cd "$work" && wine cmd /c zoruka-sum list.txt | tr -d '\r')"
# The Start menu's ゾルカ opens the window. The MSI asks for every user's
# Start menu (ALLUSERS 1); wine 8's msiexec puts the shortcut in the
# installing user's own.
same "ALLUSERS" "1" "$(msiinfo export "$msi" Property | sed -n 's/^ALLUSERS\t//p' | tr -d '\r')"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/ゾルカ.lnk"
[ -f "$shortcut" ] || shortcut="$(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/ゾルカ.lnk' | head -1)"
if [ -n "$shortcut" ] && [ -f "$shortcut" ]; then
  grep -aqi 'zoruka\.exe' "$shortcut" || iconv -f UTF-16LE -t UTF-8 "$shortcut" 2>/dev/null | grep -aqi 'zoruka\.exe' ||
    fail "the Start menu shortcut ゾルカ.lnk does not point at zoruka.exe"
else
  fail "no Start menu shortcut ゾルカ.lnk"
fi

# A newer version replaces the older one: one product, one Path entry.
mkdir -p "$work/next"
cp "$unpacked"/* "$work/next/"
IFS=. read -r major minor patch <<<"$version"
next="$major.$minor.$((patch + 1))"
bash "$top/packaging/windows/make-msi.sh" "$work/next" "$next" "$work/next.msi" >/dev/null 2>&1 || fail "the next version's MSI"
wine msiexec /i "$work/next.msi" /qn || fail "msiexec /i of $next: status $?"
products="$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /v DisplayVersion |
  tr -d '\r' | grep -cE "DisplayVersion +REG_SZ +($version|$next)$")"
same "products installed after the upgrade" 1 "$products"
same "the system Path after the upgrade" "$path_before"$'\n''C:\Program Files\Zoruka\' "$(path_of_system)"

# Removed: no files, no folder, the Path as it was before.
wine msiexec /x "$work/next.msi" /qn || fail "msiexec /x: status $?"
[ ! -e "$folder" ] || fail "the folder is left after removal: $(ls -A "$folder")"
same "the system Path after removal" "$path_before" "$(path_of_system)"
wine reg query 'HKLM\Software\Zoruka' >/dev/null 2>&1 && fail "HKLM\\Software\\Zoruka is left after removal"

[ "$failed" -eq 0 ] && echo "$name.zip and .msi: contents, imports, resources, install, upgrade and removal as expected"
exit "$failed"
