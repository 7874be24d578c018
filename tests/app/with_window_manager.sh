#!/usr/bin/env bash
# Runs a command on a fresh X server (Xvfb) with a window manager (openbox),
# as a desktop user has it, and ends both afterwards. Exits with the
# command's status; a server or window manager that does not come up is a
# failure, not a skip.
set -uo pipefail

for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with_window_manager: $tool is not installed (scripts/setup-debian.sh)" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
finish() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
waited=0
until [ -s "$work/display" ] && grep -q '^[0-9]' "$work/display"; do
  if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$waited" -ge 300 ]; then
    echo "with_window_manager: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# The window manager announces itself on the root window once it manages.
waited=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$wm_pid" 2>/dev/null || [ "$waited" -ge 300 ]; then
    echo "with_window_manager: openbox did not start" >&2
    cat "$work/wm.log" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done

"$@"
exit $?
