#!/usr/bin/env bash
# Runs accessibility_test.py, or with "screen-reader" screen_reader_test.py
# (Orca reading the window), against the program on a fresh session bus,
# whose accessibility bus the program and the test find by themselves, on
# Xvfb with a window manager. Missing tools are a failure, not a skip.
# Usage: accessibility_test.sh PATH_TO_ZORUKA [screen-reader]
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
# The system's interpreter: the accessibility bindings are Debian packages.
python=/usr/bin/python3
test=accessibility_test.py
tools=(dbus-run-session xclip xdotool "$python")
if [ "${2:-}" = screen-reader ]; then
  test=screen_reader_test.py
  tools+=(orca speech-dispatcher)
fi
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null ||
    { echo "accessibility_test: $tool is not installed (scripts/setup-debian.sh)" >&2; exit 1; }
done
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' ||
  { echo "accessibility_test: python3-gi or gir1.2-atspi-2.0 is missing (scripts/setup-debian.sh)" >&2; exit 1; }

# A runtime folder of this run's own, as a login session has. Without one the
# accessibility bus listens at ~/.cache/at-spi/bus, one path for every
# session of the user: two of these tests at once took each other's bus, and
# the one that ended first removed the other's.
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
dbus-run-session -- "$here/with_window_manager.sh" "$python" "$here/$test" "$1"
