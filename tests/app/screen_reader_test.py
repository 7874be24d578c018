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
debug log through a buffer it empties only when full or at its end, but line
by line to a terminal: the log goes to a pseudo-terminal, so that each step
waits for what Orca says to it before the next key. A key that comes while
Orca is still reading the step before may be read otherwise, or not at all.
"""

import collections
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accessibility_test as reading  # noqa: E402
from accessibility_test import check, wait_until  # noqa: E402

SPEECH = re.compile(r"^\S+ - SPEECH OUTPUT: '(.*)'(?: voice=\w+)? ?\{.*\}$")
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
        self.utterances = []
        # The log's last lines, to tell where Orca was when a step failed.
        self.log_tail = collections.deque(maxlen=60)
        self._lock = threading.Lock()
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(work, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        speechd_config(work)
        # The log's terminal, raw: no echo, line ends as written.
        self._terminal, self._log = pty.openpty()
        tty.setraw(self._log)
        self.output = open(os.path.join(work, "orca.out"), "wb")
        self.process = subprocess.Popen(["orca", "--user-prefs", os.path.join(work, "orca"),
                                         "--debug-file", os.ttyname(self._log)], env=env,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        # Read all along: Orca waits while the terminal's buffer is full. The
        # terminal stays open here too, or it ends before Orca opens it.
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        # Ready once it listens for the focus through the registry.
        try:
            wait_until(self._listens, "Orca to listen", seconds=60)
        except AssertionError as failure:
            raise AssertionError(f"{failure}; where Orca was:\n{self.where()}") from None

    def _listens(self):
        if self.process.poll() is not None:
            raise AssertionError(f"Orca ended with {self.process.returncode} as it started")
        return any(event.lower().replace("-", "").startswith("object:statechanged:focused")
                   for _, event in registered_events())

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._terminal, 65536)
            except OSError:
                return
            if not chunk:
                return
            *lines, pending = (pending + chunk).split(b"\n")
            for line in lines:
                text = line.decode("utf-8", "replace").rstrip("\r")
                found = SPEECH.match(text)
                with self._lock:
                    self.log_tail.append(text)
                    if found:
                        self.utterances.append(found.group(1))

    def where(self):
        """Orca's output and its log's last lines, which end, while Orca
        runs, with the stacks of its threads: its fault handler writes them
        into its log on SIGABRT."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGABRT)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        time.sleep(0.5)
        self.output.flush()
        with open(self.output.name, encoding="utf-8", errors="replace") as said:
            output = said.read()
        with self._lock:
            tail = "\n".join(self.log_tail)
        return f"its output:\n{output}\nits log's last lines:\n{tail}"

    def said(self):
        with self._lock:
            return list(self.utterances)

    def wait_to_say(self, since, wanted, what):
        """Waits until Orca has said, after its `since` first utterances,
        something that `wanted` accepts; returns that utterance's index."""
        def found():
            return next((i for i, text in enumerate(self.said()) if i >= since and wanted(text)), None)
        index = wait_until(lambda: found() is not None and found() + 1, f"Orca to say {what}", seconds=30)
        return index - 1

    def end(self):
        """Ends Orca as the system ends a program: it says goodbye and ends
        with status 0."""
        self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, f"Orca ended with {status!r}" + ("" if status is not None else
                                                             "; where it was:\n" + self.where()))
        self.close()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.output.close()
        os.close(self._log)
        self._reader.join(timeout=5)
        os.close(self._terminal)


def said_as(*texts):
    """Accepts an utterance that is one of `texts`, with or without the full
    stop Orca ends an utterance with where it pauses."""
    return lambda text: text in texts or text.endswith(".") and text[:-1] in texts


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="zoruka-orca-")
    started = time.monotonic()
    orca = None
    window = None
    try:
        window = reading.Window(program)
        window.paste("12\r\n3\r\n45\r\n0.5")
        window.key_to_window("F5")
        wait_until(lambda: reading.text_of(window.total) == "60.5", "the total")
        # Orca comes after the paste, whose notices it may take for the list's
        # focus, so that a Tab to the list would bring nothing new to say.
        # It reads the active window as it starts: the focus on the button.
        orca = Orca(work)
        orca.wait_to_say(0, said_as("計算 push button"), "the button")

        # Each step: its keys, and what Orca says to it, in order.
        steps = [
            ("Tab to the list", ["Tab"], ["数値の一覧 text", "0.5"]),
            # Ctrl held until Orca has spoken: Orca reads the caret's move by
            # the last key it has seen, and after a plain Home it reads the
            # character, not the line.
            ("Ctrl+Home", ["keydown", "ctrl", "key", "Home"], ["12"]),
            ("Down", ["Down"], ["3"]),
            ("Down", ["Down"], ["45"]),
            ("Down", ["Down"], ["0.5"]),
            ("Up", ["Up"], ["45"]),
            # The total: its selected text, its name and role, then its line.
            ("Tab to the total", ["Tab"], ["60.5", "selected", "合計 text"]),
        ]
        total_from = None
        for name, keys, said in steps:
            since = len(orca.said())
            if name == "Tab to the total":
                total_from = since
            held = keys[0] == "keydown"
            subprocess.run(["xdotool", *(keys if held else ["key", "--clearmodifiers", *keys])], check=True)
            for text in said:
                since = orca.wait_to_say(since, said_as(text), f"{text!r} after {name}") + 1
            if held:
                subprocess.run(["xdotool", "keyup", keys[1]], check=True)
        # The total's line, whole, after its name.
        index = orca.wait_to_say(since, lambda text: text.startswith("60"), "the total's line")
        line = orca.said()[index]
        check(line == "60.5 selected.", f"Orca read the total's line as {line!r}, expected '60.5 selected.'")
        orca.end()
        utterances = orca.said()
        orca = None
        window.quit()
        for text in utterances:
            print(f"said {text!r}")
        cut = [text for text in utterances[total_from:] if CUT_TOTAL.search(text)]
        check(not cut, f"Orca read the total cut short: {cut!r}")
    finally:
        if window is not None:
            window.close()
        if orca is not None:
            # Cut short: what Orca said so far tells where.
            for text in orca.said():
                print(f"said {text!r}")
            orca.close()
        shutil.rmtree(work, ignore_errors=True)

    print(f"screen reader: {time.monotonic() - started:.1f} s")
    return reading.outcome("screen reader")


if __name__ == "__main__":
    sys.exit(main())
