#!/usr/bin/env bash
# Makes the MSI of the files in STAGE (those of the zip):
#   make-msi.sh STAGE VERSION OUT.msi
# wixl builds it from zoruka.wxs; msibuild then gives the database the
# Japanese code page and the product, feature and shortcut their Japanese
# name (wixl drops Japanese from its strings or crashes on it), and adds the
# system Path entry, which wixl has no element for.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
stage="$(realpath "$1")" version="$2" msi="$(realpath -m "$3")"
window=()
if [ -f "$stage/zoruka.exe" ]; then window=(-D Window=yes); fi
rm -f "$msi"
(cd "$stage" && wixl -a x64 -D Version="$version" "${window[@]}" -o "$msi" "$here/zoruka.wxs")

tables="$(mktemp -d)"
trap 'rm -rf "$tables"' EXIT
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
