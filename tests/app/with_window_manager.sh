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

# wait_for NAME PID LOG COMMAND...: until COMMAND succeeds, for up to 30 s,
# failing at once when the process PID has ended.
wait_for() {
  local name=$1 pid=$2 log=$3 waited=0
  shift 3
  until "$@"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 300 ]; then
      echo "with_window_manager: $name did not start" >&2
      cat "$log" >&2
      if [ "$log" != "$work/xvfb.log" ]; then
        echo "with_window_manager: the server on ${DISPLAY:-no display}:" >&2
        cat "$work/xvfb.log" >&2
      fi
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Xvfb picks a free display and writes its number once it takes clients.
# It must not reset when a client leaves: the wait for openbox below asks
# with xprop, and had xprop come and gone before openbox connected, openbox
# would connect during the reset and be refused.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for Xvfb "$xvfb_pid" "$work/xvfb.log" bash -c "[ -s '$work/display' ] && grep -q '^[0-9]' '$work/display'"
export DISPLAY=":$(head -n 1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# The window manager announces itself on the root window once it manages.
wait_for openbox "$wm_pid" "$work/wm.log" bash -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"

"$@"
exit $?
