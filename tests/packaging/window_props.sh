#!/usr/bin/env bash
# Starts the window given and prints what the window manager reads from it:
# "WM_CLASS <class>", then a line "Icon (W x H)" for each of its icons.
#   window_props.sh PROGRAM     (run under xvfb-run)
set -u
"$1" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
id=""
for _ in $(seq 100); do
  # The main window is the one with a class; Qt's helper windows have none.
  id="$(xwininfo -root -tree 2>/dev/null | awk '/: \("[^"]*" "[^"]*"\)/ { print $1; exit }')"
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "no window"; exit 1; }
for _ in $(seq 50); do
  xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (' && break
  sleep 0.1
done
echo "WM_CLASS $(xprop -id "$id" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')"
xprop -id "$id" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)'
