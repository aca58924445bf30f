#!/usr/bin/env python3
"""The viewer's keys on the virtual desktop of desktop_test.py (Xvfb, openbox,
xdotool), on the US, German and French layouts; a held key; the window's
place after full screen; keys while a message box is up, and while the list of
Add or Remove Buttons is open after a click on one of its entries.

    keyboard_test.py PROGRAM [--testdata DIR] [unittest arguments]

The zoom and the view that a key leaves are read from the window's pixels: a
stereo pair of two flat colours, 1600 x 400, whose height on the screen is
four times the zoom in percent and whose colour in each view follows from the
layer operations' formulas. DIR holds real/sugarshack.mpo, which the held-key
case shows 300 times, and the real JPEG files that the message boxes are
about. Exits 77 (skipped) when a tool is missing.
"""

import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import desktop_test as dt
from desktop_test import wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
import make_parallax_mpo  # noqa: E402  (tests/data: the MPO's segments)

LEFT, RIGHT = (220, 60, 60), (60, 200, 220)
WIDTH, HEIGHT = 1600, 400
# Full decoding: the zoom counts pixels of the file, not of a reduced copy.
SETTINGS = "FastMode=0\r\n"


def grey(c):
    r, g, b = c
    return (21 * r + 71 * g + 8 * b) // 100


def dubois(d, s):
    m = ((0.4561, 0.500484, 0.176381, -0.0434706, -0.0879388, -0.00155529),
         (-0.0400822, -0.0378246, -0.0157589, 0.378476, 0.73364, -0.0184503),
         (-0.0152161, -0.0205971, -0.00546856, -0.0721527, -0.112961, 1.2264))
    return tuple(max(0, min(255, round(sum(k * v for k, v in zip(row, d + s))))) for row in m)


# The views in the order of the digits 1 to 7: the colour of a row of the
# picture (the left picture is the destination, the right one the source);
# the interlaced view alternates the two pictures by rows.
VIEWS = (("2D", RIGHT),
         ("grey anaglyph", (grey(LEFT), grey(RIGHT), grey(RIGHT))),
         ("colour anaglyph", (LEFT[0], RIGHT[1], RIGHT[2])),
         ("Dubois anaglyph", dubois(LEFT, RIGHT)),
         ("interlaced", None),
         ("left picture", LEFT),
         ("red/green anaglyph", (LEFT[0], RIGHT[1], 0)))
DESIGN_VIEW = 2  # the colour anaglyph, down at start
ZOOM_STEPS = (2, 5, 10, 25, 33, 50, 75, 100)


def near(a, b, tolerance=10):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def flat_jpeg(colour):
    ppm = b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + bytes(colour) * (WIDTH * HEIGHT)
    jpeg = subprocess.run(["cjpeg", "-quality", "95", "-sample", "1x1", "-baseline"], input=ppm, check=True,
                          capture_output=True).stdout
    body = jpeg[2:]
    if body[:2] == b"\xff\xe0":  # JFIF gives way to Exif and MPF
        body = body[2 + int.from_bytes(body[2:4], "big"):]
    return body


class KeyboardTest(dt.DesktopTest):
    # ---- what the window shows

    def picture(self, p):
        """(rows, colour of the middle row, colour of the row below it) of the
        picture in the middle column of the view: its height and its view."""
        shot = self.d.pixels(p.main)
        if shot is None:
            return None
        x, middle = shot.width // 2, shot.height // 2
        lit = lambda y: max(shot.rgb(x, y)) > 30
        if not lit(middle):
            return None
        top = middle
        while top > 0 and lit(top - 1):
            top -= 1
        bottom = middle
        while bottom + 1 < shot.height and lit(bottom + 1):
            bottom += 1
        return bottom - top + 1, shot.rgb(x, middle), shot.rgb(x, middle + 1)

    @staticmethod
    def shows_view(seen, view):
        _, here, below = seen
        colour = VIEWS[view][1]
        if colour is None:
            return {near(here, LEFT) or near(here, RIGHT), near(below, LEFT) or near(below, RIGHT)} == {True} and \
                not near(here, below)
        return near(here, colour) and near(below, colour)

    def wait_state(self, p, what, rows, view):
        """Waits for the picture to be rows high (None: any height) in the view."""
        last = [None]

        def probe():
            last[0] = seen = self.picture(p)
            return seen and (rows is None or abs(seen[0] - rows) <= 1) and self.shows_view(seen, view)
        wait_for(lambda: "%s: %s rows in the %s view (the picture is %s rows, colours %s and %s)" % (
            what, rows, VIEWS[view][0], *(last[0] or ("no", None, None))), probe)

    def stereo_pair(self):
        path = os.path.join(self.folder, "flat.mpo")
        with open(path, "wb") as f:
            f.write(make_parallax_mpo.mpo(flat_jpeg(LEFT), flat_jpeg(RIGHT)))
        return path

    # ---- the keys table on three layouts

    def test_zoom_and_view_keys_on_us_german_and_french_layouts(self):
        path = self.stereo_pair()
        for layout in ("us", "de", "fr"):
            with self.subTest(layout=layout):
                self.d.layout(layout)
                p = self.start([path], settings=SETTINGS)
                p.wait_main("flat.mpo (1/1)")
                p.settled(p.main)
                fitted = self.picture(p)
                self.assertIsNotNone(fitted, "no picture in the middle of the window")
                fit_rows = fitted[0]
                self.assertLess(fit_rows, 4 * 75, "the picture is fitted at 75 % or more")
                view = DESIGN_VIEW
                self.wait_state(p, "at start", fit_rows, view)
                # A step in from the fit zoom is 75 %; a step out from there
                # is back at the fit. xdotool presses what types the key's
                # character on the layout (French "-": the 6 key alone; US
                # "+": Shift with =), Ctrl with it.
                for zoom_in, zoom_out in (("plus", "minus"), ("ctrl+plus", "ctrl+minus"), ("KP_Add", "KP_Subtract"),
                                          ("ctrl+KP_Add", "ctrl+KP_Subtract")):
                    self.d.key(zoom_in)
                    self.wait_state(p, zoom_in, 4 * 75, view)
                    self.d.key(zoom_out)
                    self.wait_state(p, zoom_out, fit_rows, view)
                # Twice in, then Ctrl+0 fits.
                self.d.key("plus", "plus")
                self.wait_state(p, "plus twice", 4 * 100, view)
                self.d.key("ctrl+0")
                self.wait_state(p, "ctrl+0", fit_rows, view)
                # The digits (French: with Shift), the number pad's and Ctrl's,
                # each leaving a view unlike the one before.
                for keys in ([str(n) for n in range(1, 8)], ["KP_%d" % n for n in range(7, 0, -1)],
                             ["ctrl+%d" % n for n in range(1, 8)]):
                    for key in keys:
                        self.d.key(key)
                        view = int(key[-1]) - 1
                        self.wait_state(p, key, fit_rows, view)
                p.close()

    # ---- French Ctrl with the digit keys, in the window and in full screen

    def test_french_ctrl_with_the_digit_keys_in_the_window_and_in_full_screen(self):
        """Ctrl with the French digit row's keys (& é " ' ( - è _ ç à) does in
        full screen what it does in the window, where the toolbars take
        Ctrl+1 ... Ctrl+7 and Ctrl+0 by the key's place: the views, and with
        à the fit; with the 6 key, which types -, a step out."""
        path = self.stereo_pair()
        self.d.layout("fr")
        for full in (False, True):
            with self.subTest(full_screen=full):
                p = self.start([path], settings=SETTINGS)
                p.wait_main("flat.mpo (1/1)")
                p.settled(p.main)
                if full:
                    self.d.key("Return")
                    wait_for("full screen", lambda: self.full_screen(p))
                    p.settled(p.main)
                view = DESIGN_VIEW
                fitted = self.picture(p)
                self.assertIsNotNone(fitted, "no picture in the middle of the window")
                fit_rows = fitted[0]
                self.wait_state(p, "at start", fit_rows, view)
                # One step in from the fit zoom.
                fit = fit_rows / 4
                step_in = 4 * (fit + 100 if fit >= 100 else next(z for z in ZOOM_STEPS if z > fit))
                for key, view in (("ampersand", 0), ("eacute", 1), ("quotedbl", 2), ("apostrophe", 3),
                                  ("parenleft", 4), ("egrave", 6)):
                    self.d.key("ctrl+" + key)
                    self.wait_state(p, "Ctrl+" + key, fit_rows, view)
                # _ and ç choose nothing: the state after Ctrl+& is Ctrl+&'s.
                self.d.key("ctrl+underscore", "ctrl+ccedilla", "ctrl+ampersand")
                view = 0
                self.wait_state(p, "Ctrl+_, Ctrl+ç, Ctrl+&", fit_rows, view)
                for back in ("ctrl+minus", "ctrl+agrave"):
                    self.d.key("plus")
                    self.wait_state(p, "plus", step_in, view)
                    self.d.key(back)
                    self.wait_state(p, back, fit_rows, view)
                self.assertEqual(self.full_screen(p), full)
                p.close()

    # ---- a held key stops where it was let go

    def test_a_held_key_stops_at_most_one_picture_past_the_screen(self):
        self.copy_sample()
        sample = os.path.join(self.folder, "sugarshack.mpo")
        count = 300
        for i in range(1, count + 1):
            os.link(sample, os.path.join(self.folder, "p%03d.mpo" % i))
        os.remove(sample)
        p = self.start([os.path.join(self.folder, "p001.mpo")])
        p.wait_main("p001.mpo (1/%d)" % count)
        number = lambda: int(re.search(r"\((\d+)/%d\)" % count, self.d.title(p.main) or "(0/%d)" % count).group(1))
        # The server repeats the held key (by default after 660 ms, 25 times a second).
        self.d.x("xdotool", "keydown", "Right", check=True)
        try:
            # A viewer that runs ahead of the screen leaves the caption behind.
            wait_for("the caption to follow the held key to picture 20", lambda: number() >= 20, timeout=60)
        finally:
            before = number()
            self.d.x("xdotool", "keyup", "Right", check=True)
            after = number()
        # Settled: the caption stays the same for two seconds.
        last = [after, time.monotonic()]

        def settled():
            now = number()
            if now != last[0]:
                last[:] = [now, time.monotonic()]
            return time.monotonic() - last[1] > 2.0
        wait_for("the caption to settle", settled, interval=0.2)
        self.assertLessEqual(last[0], after + 1, "let go at picture %d (%d the moment before), the viewer went on "
                             "to %d" % (after, before, last[0]))

    # ---- the window's place after full screen

    def test_restore_after_full_screen_puts_the_window_where_it_was(self):
        path = self.copy_sample()
        p = self.start([path])
        p.wait_main("sugarshack.mpo (1/1)")
        normal = self.d.geometry(p.main)
        self.maximise(p)
        maximised = self.d.geometry(p.main)
        for leave in ("Escape", "Return", "F11"):
            with self.subTest(leave=leave):
                self.d.key("Return")
                wait_for("full screen", lambda: self.full_screen(p))
                self.d.key(leave)
                wait_for(lambda: "the maximised window back at %s (it is at %s)" % (
                    maximised, self.d.geometry(p.main)), lambda: self.d.geometry(p.main) == maximised)
        # Restored through the title bar, it is where it was before it was maximised.
        left, top, w, _ = self.d.geometry(p.main)
        self.d.move(left + w // 2, top - 8)
        self.d.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1", check=True)
        wait_for(lambda: "the restored window back at %s (it is at %s)" % (normal, self.d.geometry(p.main)),
                 lambda: self.d.geometry(p.main) == normal)
        # And full screen from the restored window comes back there too.
        self.d.key("F11")
        wait_for("full screen", lambda: self.full_screen(p))
        self.d.key("Escape")
        wait_for(lambda: "the window back at %s (it is at %s)" % (normal, self.d.geometry(p.main)),
                 lambda: self.d.geometry(p.main) == normal)

    # ---- keys go to the message box that is up

    def real(self, name, as_name):
        """A real sample file, copied into the folder under another name."""
        source = os.path.join(os.path.dirname(dt.SAMPLE_MPO or ""), name)
        if not dt.SAMPLE_MPO or not os.path.exists(source):
            self.skipTest("the real sample %s is absent (--testdata)" % name)
        path = os.path.join(self.folder, as_name)
        shutil.copyfile(source, path)
        return path

    def hold_turn_lock(self, p):
        """Holds the user's lock that every turn takes, as another
        program's turn stuck in its folder would; returns its descriptor."""
        own = os.path.join(p.state, "duplexion", "replacements")
        os.makedirs(own, 0o700, exist_ok=True)
        fd = os.open(os.path.join(own, "lock"), os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.flock(fd, fcntl.LOCK_EX)
        return fd

    def test_keys_go_to_the_message_box_that_is_up(self):
        """While a message box is up, Right, Left, +, Ctrl+K and Ctrl+O do
        nothing to the window behind it: the same picture at the same zoom,
        the file as it was, no other window. Answered, the box goes and Right
        steps. On a German keyboard, in German."""
        self.real("sugarshack.mpo", "a.mpo")
        with open(self.real("testorig.jpg", "e.jpg"), "rb") as f:  # 227 x 149: its partial blocks cut off, asked first
            whole = f.read()
        with open(os.path.join(self.folder, "b.jpg"), "wb") as f:
            f.write(whole[:len(whole) * 3 // 5])  # cut short: damaged
        # Whole blocks: turned without a question, where nothing holds it up.
        cropped = subprocess.run(["jpegtran", "-crop", "224x144+0+0", "-copy", "all"], input=whole, check=True,
                                 capture_output=True).stdout
        with open(os.path.join(self.folder, "c.jpg"), "wb") as f:
            f.write(cropped)
        self.real("FujiFilm.jpg", "d.jpg")  # 8 x 8 at 4:2:0: coded anew, asked first
        self.real("sugarshack.mpo", "f.mpo")
        names = sorted(os.listdir(self.folder))
        # (the box, the file it is about, the keys that open it, the box's
        # title: the program's name on a refusal, "Confirm" on a question, the answer)
        rows = (("the refusal to turn a damaged file", "b.jpg", "ctrl+k", "Tallowmere Duplexion", "Return"),
                ("the refusal while another turn holds the folder", "c.jpg", "ctrl+k", "Tallowmere Duplexion",
                 "Return"),
                ("the Delete question", "c.jpg", "Delete", "Bestätigen", "Escape"),
                ("the question before coding anew", "d.jpg", "ctrl+k", "Bestätigen", "Escape"),
                ("the question before cutting edges off", "e.jpg", "ctrl+k", "Bestätigen", "Escape"))
        self.d.layout("de")
        p = self.start([os.path.join(self.folder, "a.mpo")], lang="de_DE.UTF-8")
        p.wait_main("a.mpo (1/6)")
        title = lambda name: re.escape("%s (%d/%d)" % (name, names.index(name) + 1, len(names)))
        for what, name, opener, box_title, answer in rows:
            with self.subTest(what):
                self.d.key("ctrl+g")
                p.wait_other_window()
                self.d.key(str(names.index(name) + 1), "Return")
                p.wait_title(title(name) + "$")
                p.settled(p.main)
                shown, caption = self.view_pixels(p), self.d.title(p.main)
                with open(os.path.join(self.folder, name), "rb") as f:
                    data = f.read()
                lock = self.hold_turn_lock(p) if "holds" in what else None
                try:
                    self.d.key(opener)
                    box = p.wait_other_window()
                    self.assertEqual(self.d.title(box), box_title)
                    # The steps come to one forward, so that none makes up
                    # for another; Ctrl+O would open a dialog.
                    self.d.key("Right", "Left", "Right", "plus", "ctrl+k", "ctrl+o")
                    self.d.key(answer)
                    wait_for("the box to close after %s" % answer, lambda: box not in self.d.stacking())
                finally:
                    if lock is not None:
                        os.close(lock)
                p.settled(p.main)
                self.assertEqual(p.windows(), [p.main], "a key opened another window")
                self.assertEqual(self.d.title(p.main), caption, "a key stepped the window behind the box")
                self.assertEqual(self.view_pixels(p), shown, "a key zoomed or turned the picture behind the box")
                with open(os.path.join(self.folder, name), "rb") as f:
                    self.assertEqual(f.read(), data, "a key turned the file")
                self.d.key("Right")
                after = names[names.index(name) + 1]
                p.wait_title(title(after) + "$")

    # ---- keys stay in the list of Add or Remove Buttons after a click on an entry

    def test_keys_stay_in_the_buttons_list_after_a_click_on_an_entry(self):
        """A click on Fit in the list of Add or Remove Buttons takes Fit off
        the toolbar and leaves the list open, and the keys stay the list's:
        the window's keys (full screen, the view modes, zoom, Delete, the info
        panel, the dialogs, the steps) do nothing behind it. Down and Return
        then tick Actual Size off as a click does, the list still open; Esc
        closes the list and the drop-down, and Right steps again. On US,
        German and French keyboards."""
        for name in ("a.mpo", "b.mpo"):
            self.copy_sample(name)
        path = os.path.join(self.folder, "a.mpo")
        for layout, lang in (("us", "en_US.UTF-8"), ("de", "de_DE.UTF-8"), ("fr", "en_US.UTF-8")):
            with self.subTest(layout=layout):
                self.d.layout(layout)
                p = self.start([path], lang=lang)
                try:
                    self.keys_stay_in_the_buttons_list(p, path)
                finally:
                    p.close()

    def keys_stay_in_the_buttons_list(self, p, path):
        p.wait_main("a.mpo (1/2)")
        place = self.d.geometry(p.main)
        _, _, w, h = place

        def colours(left, top, right, bottom):
            shot = p.settled(p.main)
            return [shot.rgb(x, y) for y in range(top, bottom, 3) for x in range(left, right, 3)]
        toolbars = lambda: colours(0, 0, w, 24)
        # Right of the list, which covers the left of the view.
        view = lambda: colours(3 * w // 5, h // 3, 9 * w // 10, 2 * h // 3)
        shown = view()
        quick = self.open_quick_window(p)
        listed = self.open_buttons_list(p, quick)
        lx, ly, lw, _ = self.d.geometry(listed)
        fit = dt.text_lines(p.settled(listed))[1]
        before = toolbars()
        self.d.click(lx + lw // 2, ly + (fit[0] + fit[1]) // 2)
        wait_for("Fit to leave the toolbar", lambda: toolbars() != before)
        self.assertIn(listed, self.d.unmanaged(), "the click closed the list")
        self.d.key("Delete", "F11", "1", "5", "plus", "minus", "KP_Add", "i", "ctrl+o", "ctrl+g", "ctrl+k", "F5",
                   "BackSpace")
        p.settled(p.main)
        self.assertEqual(set(p.windows()), {p.main, quick}, "a key closed the drop-down or opened a box")
        self.assertIn(listed, self.d.unmanaged(), "a key closed the list")
        self.assertEqual(self.d.geometry(p.main), place, "a key moved or sized the window (full screen)")
        self.assertIn("a.mpo (1/2)", self.d.title(p.main), "a key stepped")
        self.assertEqual(view(), shown, "a key zoomed or changed the view")
        self.assertTrue(os.path.exists(path), "a key moved the file")
        before = toolbars()
        self.d.key("Down", "Return")
        wait_for("Actual Size to leave the toolbar", lambda: toolbars() != before)
        self.assertIn(listed, self.d.unmanaged(), "Return closed the list")
        self.d.key("Escape")
        wait_for("the list to close", lambda: listed not in self.d.unmanaged())
        self.d.key("Escape")
        wait_for("the drop-down to close", lambda: quick not in self.d.stacking())
        self.assertEqual(view(), shown)
        self.d.key("Right")
        p.wait_title(r"b\.mpo \(2/2\)")

def load_tests(loader, tests, pattern):
    """Only this file's cases: those it inherits run from desktop_test.py."""
    own = [n for n in loader.getTestCaseNames(KeyboardTest) if n in vars(KeyboardTest)]
    return unittest.TestSuite(KeyboardTest(n) for n in own)


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    dt.PROGRAM = os.path.abspath(args.pop(0))
    if args[:1] == ["--testdata"] and len(args) > 1:
        dt.SAMPLE_MPO = os.path.join(args[1], "real", "sugarshack.mpo")
        args = args[2:]
    missing = [t for t in dt.TOOLS + ["cjpeg", "jpegtran"] if dt.shutil.which(t) is None]
    if missing:
        print("SKIPPED: %s missing; scripts/setup installs them" % ", ".join(missing))
        return dt.SKIP
    if not os.access(dt.PROGRAM, os.X_OK):
        print("no program at %s" % dt.PROGRAM)
        return 1
    result = unittest.main(argv=[sys.argv[0]] + args, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
