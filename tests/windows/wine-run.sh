#!/bin/sh
# Runs a Windows program under wine for ctest: wine's own messages off, in
# the prefix the caller set up (tests/windows/run.sh makes a fresh one).
WINEDEBUG=-all exec wine "$@"
