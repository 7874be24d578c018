#!/usr/bin/env bash
# Runs screen_reader_test.py: Orca, the screen reader, reads the program on a
# fresh session bus and X server, as a blind user hears it. Missing tools are
# a failure, not a skip.
# Usage: screen_reader_test.sh PATH_TO_ZORUKA
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3
for tool in dbus-run-session xclip xdotool orca speech-dispatcher "$python"; do
  command -v "$tool" >/dev/null ||
    { echo "screen_reader_test: $tool is not installed (scripts/setup-debian.sh)" >&2; exit 1; }
done
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' ||
  { echo "screen_reader_test: python3-gi or gir1.2-atspi-2.0 is missing (scripts/setup-debian.sh)" >&2; exit 1; }

exec dbus-run-session -- "$here/with_window_manager.sh" "$python" "$here/screen_reader_test.py" "$1"
