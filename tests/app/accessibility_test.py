#!/usr/bin/env python3
"""The window as a screen reader meets it: read through the accessibility bus
(AT-SPI), never through the widgets themselves.

Run by accessibility_test.sh on a fresh X server and session bus:
    accessibility_test.py PATH_TO_ZORUKA

Texts are pasted from the clipboard (xclip) with Ctrl+V, typed and
calculated with F5 as a user does (xdotool); then the fields are read as the
reader reads them: names, whole text, line by line, caret and selection,
characters' places, the notice of inserted text, and the error box's text.
The reader's own calls that set the caret and the selection and edit the
text are made too.
"""

import os
import random
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# GetTextAtOffset is deprecated for GetStringAtOffset, which Qt 6.4's bridge
# does not answer.
warnings.filterwarnings("ignore", category=DeprecationWarning)

LIST_NAME = "数値の一覧"
TOTAL_NAME = "合計"
LINE = Atspi.TextBoundaryType.LINE_START
CHAR = Atspi.TextBoundaryType.CHAR
WORD = Atspi.TextBoundaryType.WORD_START

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)
    return condition


def wait_until(predicate, what, seconds=30.0):
    deadline = time.monotonic() + seconds
    while True:
        # Notices from the bus arrive while the main context runs.
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            value = predicate()
        except GLib.Error:
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def descendants(node):
    for child in children(node):
        if child is None:
            continue
        yield child
        yield from descendants(child)


def lines_of(clipboard_text):
    """The text lines Calculate reads: CR LF, lone CR and lone LF all break."""
    return clipboard_text.replace("\r\n", "\n").replace("\r", "\n").split("\n")


class Window:
    def __init__(self, program):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([program], env=env)
        self.clipboard = None
        # What the reader is told is inserted into the list, as it is told.
        self.inserted = []
        self.listener = Atspi.EventListener.new(self._on_insert)
        self.listener.register("object:text-changed:insert")
        self.app = wait_until(self._find_app, "the program on the accessibility bus")
        self.list = wait_until(lambda: self._field(LIST_NAME), "a field named " + LIST_NAME)
        self.total = wait_until(lambda: self._field(TOTAL_NAME), "a field named " + TOTAL_NAME)
        self.window_id = wait_until(self._window_id, "the window on the X server")
        subprocess.run(["xdotool", "windowactivate", "--sync", self.window_id], check=True)

    def _on_insert(self, event):
        if event.source is not None and event.source.get_name() == LIST_NAME:
            self.inserted.append((event.detail1, event.any_data))

    def _find_app(self):
        desktop = Atspi.get_desktop(0)
        for app in children(desktop):
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def _field(self, name):
        found = [n for n in descendants(self.app) if n.get_name() == name and n.get_role() == Atspi.Role.TEXT]
        return found[0] if len(found) == 1 else None

    def _window_id(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid)],
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    def quit(self):
        """Alt+F4, as a user closes the window: the program ends by itself,
        with status 0 (under the sanitizers, with nothing leaked)."""
        self.key_to_window("alt+F4")
        try:
            status = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            status = None
        check(status == 0, f"the program ended with {status!r} after Alt+F4")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.set_clipboard(None)

    def set_clipboard(self, text):
        if self.clipboard is not None:
            self.clipboard.kill()
            self.clipboard.wait()
            self.clipboard = None
        if text is None:
            return
        data = text.encode("utf-8")
        # -quiet keeps xclip in the foreground, serving the clipboard until
        # it is ended here.
        self.clipboard = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                          stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
        self.clipboard.stdin.write(data)
        self.clipboard.stdin.close()
        wait_until(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"],
                                          capture_output=True).stdout == data, "the clipboard")

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)

    def key_to_window(self, *keys):
        """Keys for the main window, once it has the keyboard again."""
        wait_until(lambda: any(w is not None and w.get_role() == Atspi.Role.FRAME
                               and w.get_state_set().contains(Atspi.StateType.ACTIVE) for w in children(self.app)),
                   "the main window to be active")
        self.key(*keys)

    def paste(self, text):
        """Ctrl+V: the list takes the clipboard's text in place of its own."""
        self.set_clipboard(text)
        expected = "\n".join(lines_of(text))
        self.inserted.clear()
        self.key_to_window("ctrl+v")
        wait_until(lambda: Atspi.Text.get_character_count(self.list) == len(expected)
                   and Atspi.Text.get_caret_offset(self.list) == len(expected), "the pasted text")
        try:
            wait_until(lambda: self.inserted, "the notice of the insertion", seconds=10)
        except AssertionError:
            pass
        got = self.inserted[-1] if self.inserted else None
        # A break the document keeps apart (U+2029, U+FDD0, U+FDD1 in the
        # user's text) is marked only once the text is in, after the notice:
        # the notice has "\n" there.
        told = expected
        for foreign in "\u2029\ufdd0\ufdd1":
            told = told.replace(foreign, "\n")
        check(got == (0, told), f"the reader is told of {got!r:.80}, expected {(0, told)!r:.80}")
        return expected

    def error_box(self):
        for window in children(self.app):
            if window is not None and window.get_role() in (Atspi.Role.DIALOG, Atspi.Role.ALERT):
                return window
        return None

    def error_box_text(self):
        box = self.error_box()
        if box is None:
            return None
        labels = [n.get_name() for n in descendants(box) if n.get_role() == Atspi.Role.LABEL]
        return [t for t in labels if t] or None

    def error_box_has_focus(self):
        box = self.error_box()
        return box is not None and any(n.get_state_set().contains(Atspi.StateType.FOCUSED)
                                       for n in descendants(box))


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1)


def check_lines(window, case, expected, sample=None):
    """Each line through GetTextAtOffset by line, from its start, its middle
    and its end: the line with its break, and the offsets of both ends."""
    lines = expected.split("\n")
    starts = []
    offset = 0
    for line in lines:
        starts.append(offset)
        offset += len(line) + 1
    indices = range(len(lines)) if sample is None else sample
    for i in indices:
        line, start = lines[i], starts[i]
        last = i == len(lines) - 1
        want = line if last else line + "\n"
        for at in sorted({start, start + len(line) // 2, start + len(line)}):
            got = Atspi.Text.get_text_at_offset(window.list, at, LINE)
            check((got.content, got.start_offset, got.end_offset) == (want, start, start + len(want)),
                  f"{case}: line {i + 1} at offset {at}: {(got.content, got.start_offset, got.end_offset)!r}, "
                  f"expected {(want, start, start + len(want))!r}")
        # The lines on either side, as a reader moving by lines asks for them.
        if i > 0:
            got = Atspi.Text.get_text_before_offset(window.list, start, LINE)
            want = (lines[i - 1] + "\n", starts[i - 1], start)
            check((got.content, got.start_offset, got.end_offset) == want,
                  f"{case}: the line before line {i + 1}: {(got.content, got.start_offset, got.end_offset)!r}")
        if not last:
            got = Atspi.Text.get_text_after_offset(window.list, start, LINE)
            after = lines[i + 1] + ("" if i + 1 == len(lines) - 1 else "\n")
            want = (after, starts[i + 1], starts[i + 1] + len(after))
            check((got.content, got.start_offset, got.end_offset) == want,
                  f"{case}: the line after line {i + 1}: {(got.content, got.start_offset, got.end_offset)!r}")
        if not last:
            got = Atspi.Text.get_text_at_offset(window.list, start + len(line), CHAR)
            check((got.content, got.start_offset) == ("\n", start + len(line)),
                  f"{case}: the character after line {i + 1} is {got.content!r} at {got.start_offset}")


def check_text(window, case, expected, sample=None):
    got = text_of(window.list)
    if not check(got == expected, f"{case}: the list reads {got[:80]!r}..., expected {expected[:80]!r}..."):
        return
    check(Atspi.Text.get_character_count(window.list) == len(expected), f"{case}: character count")
    check(Atspi.Text.get_caret_offset(window.list) == len(expected), f"{case}: the caret after a paste is at the end")
    # A piece from the middle, across line breaks, as the reader asks for it.
    middle = len(expected) // 3
    check(Atspi.Text.get_text(window.list, middle, middle + 7) == expected[middle:middle + 7],
          f"{case}: text from {middle} to {middle + 7}")
    check_lines(window, case, expected, sample)


def check_total(window, case, expected):
    """The total field read as a reader reads it: its text, one attribute run
    over the whole text asked at every offset, the end included (a reader
    that builds the line from the runs, as Orca does, gets all of it), and the
    line, word and characters at the end, where the caret stands."""
    total = window.total
    n = len(expected)
    got = text_of(total)
    if not check(got == expected and Atspi.Text.get_character_count(total) == n,
                 f"{case}: the total reads {got!r}, expected {expected!r}"):
        return
    for offset in range(n + 1):
        attributes, start, end = Atspi.Text.get_attribute_run(total, offset, False)
        check((attributes, start, end) == ({}, 0, n),
              f"{case}: the attribute run at {offset} is {attributes!r} ({start}-{end}), expected {{}} (0-{n})")
    # The runs as Orca gathers them: each from where it asks to the run's
    # end, asking next at that end (or one on, past an empty run).
    gathered, offset = "", 0
    while offset < n:
        _, start, end = Atspi.Text.get_attribute_run(total, offset, False)
        gathered += Atspi.Text.get_text(total, max(start, offset), end)
        offset = max(end, offset + 1)
    check(gathered == expected, f"{case}: the runs gather {gathered!r}, expected {expected!r}")

    def around(query, offset, boundary):
        got = query(total, offset, boundary)
        return got.content, got.start_offset, got.end_offset

    for offset in (0, n // 2, n):
        got = around(Atspi.Text.get_text_at_offset, offset, LINE)
        check(got == (expected, 0, n), f"{case}: the line at {offset} is {got!r}")
    for query, boundary, want in [
        (Atspi.Text.get_text_at_offset, WORD, (expected, 0, n)),
        (Atspi.Text.get_text_at_offset, CHAR, ("", -1, -1)),
        (Atspi.Text.get_text_before_offset, CHAR, (expected[-1], n - 1, n)),
        (Atspi.Text.get_text_before_offset, LINE, ("", -1, -1)),
        (Atspi.Text.get_text_after_offset, LINE, ("", -1, -1)),
        (Atspi.Text.get_text_after_offset, WORD, ("", -1, -1)),
    ]:
        got = around(query, n, boundary)
        check(got == want, f"{case}: {query.__name__} {boundary.value_nick} at the end is {got!r}, expected {want!r}")


def check_total_field(window):
    """The total field keeps what Qt's own interface for it gave: role, name,
    states, caret, selection, characters' places and the reader's edits."""
    total = window.total
    text = text_of(total)
    n = len(text)
    states = total.get_state_set()
    check(total.get_role() == Atspi.Role.TEXT and total.get_name() == TOTAL_NAME, "the total's role and name")
    check(all(states.contains(s) for s in (Atspi.StateType.EDITABLE, Atspi.StateType.FOCUSABLE,
                                            Atspi.StateType.ENABLED))
          and not states.contains(Atspi.StateType.MULTI_LINE), "the total's states")
    check({"Text", "EditableText", "Component"} <= set(total.get_interfaces()), "the total's interfaces")
    # Tab brings the focus in with the whole text selected, the caret at its end.
    window.key("Tab", "Tab")
    wait_until(lambda: total.get_state_set().contains(Atspi.StateType.FOCUSED), "the total's focus")
    selection = Atspi.Text.get_selection(total, 0)
    check(Atspi.Text.get_n_selections(total) == 1 and (selection.start_offset, selection.end_offset) == (0, n)
          and Atspi.Text.get_caret_offset(total) == n, "the total selected whole after Tab, the caret at its end")
    # Characters side by side inside the field, each found at its own place.
    field = total.get_extents(Atspi.CoordType.SCREEN)
    boxes = [Atspi.Text.get_character_extents(total, offset, Atspi.CoordType.SCREEN) for offset in range(n)]
    for offset, box in enumerate(boxes):
        inside = (field.x <= box.x and box.x + box.width <= field.x + field.width and field.y <= box.y
                  and box.y + box.height <= field.y + field.height and box.width > 0 and box.height > 0)
        check(inside, f"the total's character {offset} at {(box.x, box.y, box.width, box.height)}, "
                      f"outside the field {(field.x, field.y, field.width, field.height)}")
        at = Atspi.Text.get_offset_at_point(total, box.x + box.width // 2, box.y + box.height // 2,
                                            Atspi.CoordType.SCREEN)
        check(at == offset, f"the total's character at the point of {offset} is at {at}")
        if offset > 0:
            check(box.y == boxes[0].y and box.x == boxes[offset - 1].x + boxes[offset - 1].width,
                  f"the total's character {offset} follows the one before")
    # The reader's caret, selection and edits.
    Atspi.Text.set_caret_offset(total, 1)
    wait_until(lambda: Atspi.Text.get_caret_offset(total) == 1 and Atspi.Text.get_n_selections(total) == 0,
               "the total's caret set")
    Atspi.Text.set_selection(total, 0, 1, n - 1)
    selection = wait_until(lambda: Atspi.Text.get_n_selections(total) == 1 and Atspi.Text.get_selection(total, 0),
                           "the total's selection set")
    check((selection.start_offset, selection.end_offset) == (1, n - 1), "the total's selection")
    Atspi.EditableText.insert_text(total, n, "9", 1)
    wait_until(lambda: text_of(total) == text + "9", "a character inserted into the total", seconds=5)
    check_total(window, "the total edited", text + "9")
    Atspi.EditableText.delete_text(total, n, n + 1)
    wait_until(lambda: text_of(total) == text, "a character deleted from the total", seconds=5)
    # Back to the button, where the window starts.
    window.key("shift+Tab", "shift+Tab")
    wait_until(lambda: not any(f.get_state_set().contains(Atspi.StateType.FOCUSED) for f in (total, window.list)),
               "the focus back on the button")


def check_failing_line(window, case, text, bad_line):
    """Calculate on a bad line: the box's text is read; once it is dismissed
    the line is selected, and caret, selection and line agree."""
    expected = window.paste(text)
    window.key_to_window("F5")
    labels = wait_until(window.error_box_text, f"{case}: the error box")
    lines = expected.split("\n")
    message = f"'{lines[bad_line - 1]}' は浮動小数点数ではありません."
    check(message in labels, f"{case}: the error box reads {labels!r}, expected {message!r}")
    # The box is on the bus before the window manager has given it the
    # keyboard; Return goes to the window that has it.
    wait_until(window.error_box_has_focus, f"{case}: the error box's focus")
    window.key("Return")
    wait_until(lambda: window.error_box() is None, f"{case}: the box to close")
    start = sum(len(line) + 1 for line in lines[:bad_line - 1])
    end = start + len(lines[bad_line - 1])
    selection = wait_until(lambda: Atspi.Text.get_n_selections(window.list) == 1
                           and Atspi.Text.get_selection(window.list, 0), f"{case}: a selection")
    check((selection.start_offset, selection.end_offset) == (start, end),
          f"{case}: selection {selection.start_offset}..{selection.end_offset}, expected {start}..{end}")
    check(Atspi.Text.get_text(window.list, selection.start_offset, selection.end_offset) == lines[bad_line - 1],
          f"{case}: the selected text is the bad line")
    caret = Atspi.Text.get_caret_offset(window.list)
    check(caret == start, f"{case}: the caret at {caret}, expected the line's start {start}")
    got = Atspi.Text.get_text_at_offset(window.list, caret, LINE)
    check(got.content == lines[bad_line - 1] + "\n", f"{case}: the line at the caret reads {got.content!r}")


def large_text():
    """Enough lines for many shared paragraphs, one line long enough to end a
    paragraph by its characters, and every kind of break."""
    rng = random.Random(17)
    breaks = ["\r\n", "\n", "\r"]
    pieces = []
    for i in range(3000):
        line = "0." + "5" * 2500 if i == 700 else f"{rng.randint(0, 10**rng.randint(1, 12))}.{rng.randint(0, 99)}"
        pieces.append(line + breaks[i % 3] if i < 2999 else line)
    return "".join(pieces)


def main():
    program = sys.argv[1]
    window = Window(program)
    try:
        check(window.list.get_name() == LIST_NAME and window.total.get_name() == TOTAL_NAME, "names")
        check(window.list.get_state_set().contains(Atspi.StateType.MULTI_LINE), "the list is multi-line")
        check_total(window, "the total at start", "0.0")

        # The list, with each kind of line break; the total is read
        # from the field named for it.
        for case, text in [("CR LF", "12\r\n3\r\n45\r\n0.5"), ("lone CR", "12\r3\r45\r0.5"),
                           ("lone LF", "12\n3\n45\n0.5")]:
            check_text(window, case, window.paste(text))
        # The word at the very end of the list is its last one.
        end = Atspi.Text.get_character_count(window.list)
        got = Atspi.Text.get_text_at_offset(window.list, end, WORD)
        check((got.content, got.start_offset, got.end_offset) == ("0.5", end - 3, end),
              f"the list's word at its end is {(got.content, got.start_offset, got.end_offset)!r}")
        # Where the reader shows a character, and which character is at a
        # point: the first characters of the second and third lines, both
        # inside the field, one below the other.
        field = window.list.get_extents(Atspi.CoordType.SCREEN)
        places = []
        for offset in (3, 5):
            box = Atspi.Text.get_character_extents(window.list, offset, Atspi.CoordType.SCREEN)
            places.append(box)
            inside = (field.x <= box.x < field.x + field.width and field.y <= box.y < field.y + field.height
                      and box.width > 0 and box.height > 0)
            check(inside, f"the character at {offset} is drawn at {(box.x, box.y, box.width, box.height)}, "
                          f"outside the field {(field.x, field.y, field.width, field.height)}")
            at = Atspi.Text.get_offset_at_point(window.list, box.x + box.width // 2, box.y + box.height // 2,
                                                Atspi.CoordType.SCREEN)
            check(at == offset, f"the character at the point of {offset} is at {at}")
        check(places[1].y > places[0].y, "the third line below the second")
        # "1", "2" and the line break side by side on the first line; "3"
        # starts the next one where "1" starts its own.
        one, two, brk, three = (Atspi.Text.get_character_extents(window.list, offset, Atspi.CoordType.SCREEN)
                                for offset in range(4))
        check(one.y == two.y == brk.y and one.x < two.x < brk.x, "the first line's characters side by side")
        check(three.y > one.y and three.x == one.x, "the second line starts below the first")

        window.key_to_window("F5")
        try:
            wait_until(lambda: text_of(window.total) == "60.5", "the total", seconds=10)
        except AssertionError:
            check(False, f"the total reads {text_of(window.total)!r}, expected '60.5'")
        check_total(window, "the total after Calculate", "60.5")
        check_total_field(window)

        # A break at the end leaves an empty last line; a word is read up to
        # the line's end.
        expected = window.paste("1.5 2\r\n\r\n7\r")
        check_text(window, "empty lines", expected)
        got = Atspi.Text.get_text_at_offset(window.list, 4, WORD)
        check(got.content.rstrip("\n") == "2" and got.start_offset == 4,
              f"empty lines: the word at 4 is {got.content!r} at {got.start_offset}")

        # Characters that separate lines elsewhere are characters of their
        # line here: the field keeps them apart from its own breaks.
        check_text(window, "U+2028 and U+2029 in a line", window.paste("1\u20282\n3\u20294\r\n5\u2028"))

        # Many shared paragraphs: every line where paragraphs meet, and a
        # sample of the others.
        text = large_text()
        count = len(lines_of(text))
        sample = sorted({0, 1, 699, 700, 701, count - 2, count - 1}
                        | {k * 32 + d for k in range(count // 32) for d in (-1, 0, 1) if 0 <= k * 32 + d < count}
                        | set(random.Random(2).sample(range(count), 40)))
        check_text(window, "packed", window.paste(text), sample)

        # Edits through the reader's own editing calls land where its
        # offsets say, in shared paragraphs too, and read back as lines.
        expected = window.paste("\r\n".join(str(n) for n in range(100)))
        for case, edit in [
            ("a line inserted mid-paragraph", lambda t: (t.index("\n40\n") + 1, "x\r\ny\n", None)),
            ("a break deleted between paragraphs", lambda t: (t.index("\n32\n"), "", t.index("\n32\n") + 1)),
            ("a range across paragraphs replaced", lambda t: (t.index("60"), "5\r6", t.index("70"))),
            ("a U+2028 inserted into a line", lambda t: (t.index("88") + 1, "\u2028", None)),
        ]:
            at, inserted, to = edit(expected)
            if to is None:
                Atspi.EditableText.insert_text(window.list, at, inserted, len(inserted))
                to = at
            elif inserted:
                Atspi.EditableText.delete_text(window.list, at, to)
                Atspi.EditableText.insert_text(window.list, at, inserted, len(inserted))
            else:
                Atspi.EditableText.delete_text(window.list, at, to)
            expected = expected[:at] + "\n".join(lines_of(inserted)) + expected[to:]
            wait_until(lambda: text_of(window.list) == expected, case, seconds=5)
            check_lines(window, case, expected)

        # The caret and the selection the reader sets are where the user
        # types, in and across shared paragraphs.
        expected = window.paste("\r\n".join(str(n) for n in range(100)))
        window.key("Tab")
        wait_until(lambda: window.list.get_state_set().contains(Atspi.StateType.FOCUSED), "the list's focus")
        for case, where, keys, typed in [
            ("typed mid-paragraph", lambda t: (t.index("\n40\n") + 2, None), ["5"], "5"),
            ("a new line typed at a paragraph's end", lambda t: (t.index("\n32\n"), None), ["Return", "8"], "\n8"),
            ("typed over a selection across paragraphs", lambda t: (t.index("\n30\n"), t.index("\n70\n") + 2),
             ["9"], "9"),
            ("Shift+Enter", lambda t: (t.index("\n95\n"), None), ["shift+Return"], "\n"),
        ]:
            start, end = where(expected)
            if end is None:
                Atspi.Text.set_caret_offset(window.list, start)
                wait_until(lambda: Atspi.Text.get_caret_offset(window.list) == start, f"{case}: the caret")
                end = start
            else:
                Atspi.Text.set_selection(window.list, 0, start, end)
                selection = wait_until(lambda: Atspi.Text.get_n_selections(window.list) == 1
                                       and Atspi.Text.get_selection(window.list, 0), f"{case}: the selection")
                check((selection.start_offset, selection.end_offset) == (start, end), f"{case}: the selection set")
            window.key(*keys)
            expected = expected[:start] + typed + expected[end:]
            wait_until(lambda: text_of(window.list) == expected, case, seconds=5)
            check(Atspi.Text.get_caret_offset(window.list) == start + len(typed), f"{case}: the caret after typing")
            check_lines(window, case, expected)

        # The failing line selected after the box, in a short list and deep
        # in shared paragraphs.
        check_failing_line(window, "short list", "12\r\n3\r\nabc\r\n0.5", 3)
        bad = lines_of(text)
        bad[2100] = "x" + bad[2100]
        check_failing_line(window, "packed", "\r\n".join(bad), 2101)
        window.quit()
    finally:
        window.close()

    return outcome("accessibility")


def outcome(test):
    """The exit status of `test` by its checks, told on the way."""
    if failures:
        print(f"{test}: {len(failures)} failed checks", file=sys.stderr)
        return 1
    print(f"{test}: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
