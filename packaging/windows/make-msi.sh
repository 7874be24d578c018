#!/usr/bin/env bash
# Makes the MSI of the files in STAGE (those of the zip):
#   make-msi.sh STAGE VERSION OUT.msi
# wixl builds it from zoruka.wxs; msibuild then gives the database the
# Japanese code page and the product, feature and shortcut their Japanese
# name (wixl drops Japanese from its strings or crashes on it), and adds the
# system Path entry, which wixl has no element for.
#
# The same files give the same bytes: the database's times are
# $SOURCE_DATE_EPOCH (else the last commit's), and its product code and
# package code, random from wixl, are derived from the content: the MSI is
# built once with both codes zero, and the SHA-256 of that MSI names the
# codes of the one built again with them (msi-identity.py).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
stage="$(realpath "$1")" version="$2" msi="$(realpath -m "$3")"
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)}"
window=()
if [ -f "$stage/zoruka.exe" ]; then window=(-D Window=yes); fi
tables="$(mktemp -d)"
trap 'rm -rf "$tables"' EXIT
# Debian's own Python, where libmsi's bindings are.
identity=(/usr/bin/python3 "$here/msi-identity.py")

# build PRODUCT_CODE PACKAGE_CODE: the MSI at $msi.
build() {
  rm -f "$msi"
  (cd "$stage" && wixl -a x64 -D Version="$version" -D ProductCode="$1" "${window[@]}" -o "$msi" "$here/zoruka.wxs")
  # The code page first: strings given after it are stored in it.
  printf '\r\n\r\n932\t_ForceCodepage\r\n' >"$tables/_ForceCodepage.idt"
  # "=-*Path" with "[~];": the folder appended to the system Path on install
  # (=, * for the system's variables), and only that part taken out again when
  # the component is removed (-).
  printf '%s\r\n' 'Environment	Name	Value	Component_' 's72	l255	L255	s72' 'Environment	Environment' \
    'SystemPath	=-*Path	[~];[INSTALLDIR]	SystemPath' >"$tables/Environment.idt"
  msibuild "$msi" -i "$tables/_ForceCodepage.idt"
  msibuild "$msi" -i "$tables/Environment.idt"
  # The standard places of the two actions in the sequence.
  msibuild "$msi" \
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)" \
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)" \
    -q "UPDATE Property SET Value = 'ゾルカ' WHERE Property = 'ProductName'" \
    -q "UPDATE Feature SET Title = 'ゾルカ' WHERE Feature = 'Zoruka'"
  if [ -f "$stage/zoruka.exe" ]; then
    msibuild "$msi" -q "UPDATE Shortcut SET Name = 'ZORUKA|ゾルカ' WHERE Shortcut = 'ZorukaShortcut'"
  fi
  "${identity[@]}" "$msi" "$2" "$epoch"
}

zero="{00000000-0000-0000-0000-000000000000}"
build "$zero" "$zero"
read -r product package < <("${identity[@]}" --codes "$msi")
build "$product" "$package"
