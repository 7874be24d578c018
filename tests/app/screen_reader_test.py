#!/usr/bin/env python3
"""The window as a blind user hears it: Orca, the screen reader, reads the
program while keys drive it, and what Orca says is read from its debug log.

Run by accessibility_test.sh on a fresh X server and session bus:
    screen_reader_test.py PATH_TO_ZORUKA

The issue's list is pasted and calculated; Tab brings the list, whose lines
Ctrl+Home, Down and Up read one by one, then Tab brings the total, which
must be read whole ("60.5", never a cut "60.").

Orca speaks through speech-dispatcher, which speaks through ALSA's "null"
device here: with no sound device it hangs, and Orca with it. Orca writes its
log through a buffer it flushes when it ends, so the log is read once Orca
has ended; each step waits until the window shows its effect and gives Orca
a moment to speak, since Orca drops a notice that a newer one of the same
kind has overtaken.
"""

import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accessibility_test as reading  # noqa: E402
from accessibility_test import check, wait_until  # noqa: E402

# How long Orca is given to speak after the window has changed.
SETTLE_SECONDS = 0.6

SPEECH = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'(?: voice=\w+)? ?\{.*\}$")
# The total cut short: "60." with no digit after it.
CUT_TOTAL = re.compile(r"(^|\s)60\.(\s|$)")


def speechd_config(home):
    """speech-dispatcher's settings: its espeak-ng voice into ALSA's null
    device, which every ALSA installation has."""
    folder = os.path.join(home, "config", "speech-dispatcher")
    os.makedirs(folder)
    with open(os.path.join(folder, "speechd.conf"), "w", encoding="utf-8") as out:
        out.write('AudioOutputMethod "alsa"\n'
                  'AudioALSADevice "null"\n'
                  'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                  'DefaultModule espeak-ng\n')


def registered_events():
    """The events the accessibility registry passes on, with who listens."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000).unpack()[0]
    bus = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    try:
        return bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                             "GetRegisteredEvents", None, None, Gio.DBusCallFlags.NONE, 5000).unpack()[0]
    finally:
        bus.close_sync()


def is_users_orca(pid):
    """Whether process `pid` is an Orca of this user, as Orca itself tells."""
    try:
        with open(f"/proc/{pid}/comm", encoding="utf-8") as comm:
            return comm.read().strip() == "orca" and os.stat(f"/proc/{pid}").st_uid == os.getuid()
    except OSError:
        return False


class Orca:
    def __init__(self, work):
        # Orca refuses to start beside another Orca of the same user, in any
        # session; --replace would end that one, the user's own perhaps.
        others = [pid for pid in os.listdir("/proc") if pid.isdigit() and is_users_orca(pid)]
        if others:
            raise AssertionError(f"another Orca of this user runs (pid {others[0]}); Orca runs once a user")
        self.log = os.path.join(work, "orca.log")
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        speechd_config(work)
        self.output = open(os.path.join(work, "orca.out"), "wb")
        self.process = subprocess.Popen(["orca", "--user-prefs", os.path.join(work, "orca"),
                                         "--debug-file", self.log], env=env,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        # Ready once it listens for the focus through the registry.
        wait_until(lambda: self.process.poll() is None and any(
            event.lower().replace("-", "").startswith("object:statechanged:focused")
            for _, event in registered_events()),
            "Orca to listen", seconds=60)

    def said(self):
        """Ends Orca, as the system ends it, and returns what it said: each
        utterance with the time of day it was said."""
        self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        check(status == 0, f"Orca ended with {status!r}")
        self.output.close()
        utterances = []
        with open(self.log, encoding="utf-8", errors="replace") as log:
            for line in log:
                found = SPEECH.match(line.rstrip("\n"))
                if found:
                    hours, minutes, seconds, text = found.groups()
                    utterances.append((int(hours) * 3600 + int(minutes) * 60 + float(seconds), text))
        return utterances

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def now():
    moment = datetime.datetime.now()
    return moment.hour * 3600 + moment.minute * 60 + moment.second + moment.microsecond / 1e6


def heard_in_order(utterances, expected):
    """The first text of `expected` that is not heard in its order among the
    utterances, or None. Orca ends an utterance with "." where it pauses."""
    texts = iter(text for _, text in utterances)
    for want in expected:
        if not any(text in (want, want + ".") for text in texts):
            return want
    return None


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="zoruka-orca-")
    started = time.monotonic()
    orca = None
    window = None
    try:
        orca = Orca(work)
        window = reading.Window(program)
        list_field = window.list
        window.paste("12\r\n3\r\n45\r\n0.5")
        window.key_to_window("F5")
        wait_until(lambda: reading.text_of(window.total) == "60.5", "the total")
        time.sleep(SETTLE_SECONDS)

        def caret_at(offset):
            return lambda: Atspi.Text.get_caret_offset(list_field) == offset

        # Each step: its keys, and what the window shows once it is done.
        steps = [
            ("Tab to the list", ["Tab"], lambda: list_field.get_state_set().contains(Atspi.StateType.FOCUSED)),
            # Ctrl held until Orca has spoken: Orca reads the caret's move by
            # the last key it has seen, and after a plain Home it reads the
            # character, not the line.
            ("Ctrl+Home", ["keydown", "ctrl", "key", "Home"], caret_at(0)),
            ("Down", ["Down"], caret_at(3)),
            ("Down", ["Down"], caret_at(5)),
            ("Down", ["Down"], caret_at(8)),
            ("Up", ["Up"], caret_at(5)),
            ("Tab to the total", ["Tab"], lambda: window.total.get_state_set().contains(Atspi.StateType.FOCUSED)),
        ]
        total_from = None
        for name, keys, done in steps:
            if name == "Tab to the total":
                total_from = now()
            held = keys[0] == "keydown"
            subprocess.run(["xdotool", *(keys if held else ["key", "--clearmodifiers", *keys])], check=True)
            wait_until(done, name, seconds=10)
            time.sleep(SETTLE_SECONDS)
            if held:
                subprocess.run(["xdotool", "keyup", keys[1]], check=True)
        # Orca ends first: it says goodbye through the script of the program
        # it last read, and ends unclean (its log unwritten) without it.
        utterances = orca.said()
        orca = None
        window.quit()
        for at, text in utterances:
            print(f"{at:.3f} said {text!r}")

        # The list's name and the caret's line, then each line as the caret
        # comes to it; the total's text, its selection, name and role, and
        # its line, whole.
        missing = heard_in_order(utterances, ["数値の一覧 text", "0.5", "12", "3", "45", "0.5", "45",
                                              "60.5", "selected", "合計 text", "60.5 selected"])
        check(missing is None, f"Orca did not say {missing!r} in its place")
        on_total = [text for at, text in utterances if total_from is not None and at >= total_from - 0.001]
        cut = [text for text in on_total if CUT_TOTAL.search(text)]
        check(not cut, f"Orca read the total cut short: {cut!r}")
    finally:
        if window is not None:
            window.close()
        if orca is not None:
            orca.close()
        shutil.rmtree(work, ignore_errors=True)

    print(f"screen reader: {time.monotonic() - started:.1f} s")
    return reading.outcome("screen reader")


if __name__ == "__main__":
    sys.exit(main())
