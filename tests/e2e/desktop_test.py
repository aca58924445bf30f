#!/usr/bin/env python3
"""The program itself on a desktop: a virtual X server (Xvfb) with a window
manager (openbox), driven with real key presses and clicks (xdotool, through
the XTEST extension, as a user's keyboard and mouse would), and read back
through X11 alone: the window stack and the windows' properties (xprop), their
place and size (xwininfo) and their pixels (xwd).

    desktop_test.py PROGRAM [--testdata DIR] [unittest arguments, e.g. -k wheel]

DIR holds the real sample files (real/sugarshack.mpo); the cases that need
one skip when it is absent.

Exits 77 (which ctest counts as skipped) when a tool is missing; scripts/setup
installs them all. The program says on a pipe when its window is first shown
and painted; later waits poll with a generous limit, so a loaded machine makes
a case slower, not wrong.
"""

import os
import random
import re
import shutil
import select
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

PROGRAM = None
SAMPLE_MPO = None  # set from --testdata
SCREEN_W, SCREEN_H = 1280, 1024
TOOLS = ["Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xwd", "setxkbmap"]
SKIP = 77

# Generous limits: the program may be built with sanitizers on a busy machine.
START_TIMEOUT = 150.0
TIMEOUT = 30.0


def wait_for(what, probe, timeout=TIMEOUT, interval=0.1):
    """Polls probe until it returns something true and returns that; fails
    the case naming what it waited for (what may be a function, asked then)."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > deadline:
            what = what() if callable(what) else what
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


def hold_for(seconds, probe, failure, interval=0.1):
    """Fails unless probe stays true for the whole time."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not probe():
            raise AssertionError(failure)
        time.sleep(interval)


def stacks_of(process):
    """Where a running process's threads stand, where gdb is there to say."""
    if process.poll() is not None or not shutil.which("gdb"):
        return ""
    r = subprocess.run(["gdb", "-batch", "-p", str(process.pid), "-ex", "thread apply all bt 25"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    return "\n" + r.stdout[-12000:]


class Desktop:
    """One X server with openbox on it, shared by the cases."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.server = self.wm = None
        # Once in many runs on a loaded CI machine openbox could not open a
        # display Xvfb had just reported ready. What is under test is the
        # program, not the desktop, so a desktop that does not come up is
        # started afresh, and what each attempt said is kept.
        failures = []
        for attempt in range(3):
            try:
                self.start(attempt)
                return
            except Exception as e:
                failures.append("attempt %d: %s" % (attempt + 1, e))
                self.close()
            except BaseException:
                self.close()
                raise
        raise AssertionError("the desktop did not come up:\n" + "\n".join(failures))

    def start(self, attempt):
        self.server_log = os.path.join(self.workdir, "xvfb-%d.log" % attempt)
        read_fd, write_fd = os.pipe()
        # -noreset: the probes below connect and leave before openbox is in;
        # each time the last client left, the server would start over.
        with open(self.server_log, "wb") as log:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
                 "-nolisten", "tcp", "-noreset", "+extension", "XTEST"],
                pass_fds=(write_fd,), stdout=log, stderr=subprocess.STDOUT)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise RuntimeError("Xvfb did not start: " + self.server_state())
        self.display = ":" + number.decode().strip()
        # The tools print UTF-8 titles as they are under a UTF-8 locale.
        # No session bus: without one, libdbus starts a bus for the X display
        # when SDL first asks, and a program that asks while the previous
        # one's bus goes down waits on it for ever. A desktop has its bus.
        self.env = dict(os.environ, DISPLAY=self.display, LC_ALL="C.UTF-8",
                        DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.workdir, "no-session-bus"))
        for name in ("WAYLAND_DISPLAY", "DUPLEXION_DISPLAY"):
            self.env.pop(name, None)
        self.wm_log = os.path.join(self.workdir, "openbox-%d.log" % attempt)
        with open(self.wm_log, "wb") as log:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=log,
                                       stderr=subprocess.STDOUT)
        # openbox is up once it names itself on the root window; on two busy
        # cores its start has taken more than half a minute.
        def up():
            if self.wm.poll() is not None:
                raise AssertionError(self.wm_state())
            return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")
        wait_for(self.wm_state, up, timeout=120)

    def server_state(self):
        code = self.server.poll()
        with open(self.server_log, "rb") as log:
            said = log.read()[-2000:].decode(errors="replace")
        return "Xvfb %s; it said: %r" % ("ended with %d" % code if code is not None else "running", said)

    def wm_state(self):
        """What a window manager that did not come up did: its end or its threads, and what it said."""
        code = self.wm.poll()
        with open(self.wm_log, "rb") as log:
            said = log.read()[-4000:].decode(errors="replace")
        state = "ended with %d" % code if code is not None else "running" + stacks_of(self.wm)
        return "openbox on %s (%s; it said: %r); %s" % (self.display, state, said, self.server_state())

    def x(self, *args, check=False):
        r = subprocess.run(args, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if check and r.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout.decode(errors="replace")

    def close(self):
        for p in (self.wm, self.server):
            if p is None:
                continue
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    # ---- the window stack and the windows' properties

    def stacking(self):
        """The managed windows, bottom to top."""
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", self.x("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))]

    def prop(self, window, name):
        out = self.x("xprop", "-id", str(window), name)
        return "" if "not found" in out or "no such atom" in out else out.split("=", 1)[-1].strip() \
            if "=" in out else out.split(":", 1)[-1].strip()

    def title(self, window):
        m = re.search(r'"(.*)"', self.prop(window, "_NET_WM_NAME") or self.prop(window, "WM_NAME"))
        return m.group(1).replace('\\"', '"') if m else ""

    def pid(self, window):
        m = re.search(r"(\d+)", self.prop(window, "_NET_WM_PID"))
        return int(m.group(1)) if m else None

    def geometry(self, window):
        """(left, top, width, height) of the window's client area on the screen."""
        out = self.x("xwininfo", "-id", str(window))
        found = [re.search(label + r":\s+(-?\d+)", out) for label in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        return tuple(int(m.group(1)) for m in found) if all(found) else None

    def states(self, window):
        return set(re.findall(r"_NET_WM_STATE_\w+", self.prop(window, "_NET_WM_STATE")))

    def allowed_actions(self, window):
        return set(re.findall(r"_NET_WM_ACTION_\w+", self.prop(window, "_NET_WM_ALLOWED_ACTIONS")))

    def motif_offers(self, window):
        """Which of "minimise" and "maximise" the window's _MOTIF_WM_HINTS
        leave to the window manager, as a function or as a title-bar button.
        Without hints (or without one of their parts) the window manager
        decides, and both count as offered."""
        values = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", self.prop(window, "_MOTIF_WM_HINTS"))]
        flags, functions, decorations = (values + [0, 0, 0])[:3]

        def offered(part_flag, bits, bit):
            if not flags & part_flag:
                return True
            return not bits & bit if bits & 1 else bool(bits & bit)  # bit 0: all but the named ones
        offers = set()
        for name, function, button in (("minimise", 0x08, 0x20), ("maximise", 0x10, 0x40)):
            if offered(1, functions, function) or offered(2, decorations, button):
                offers.add(name)
        return offers

    def transient_for(self, window):
        m = re.search(r"0x[0-9a-f]+", self.prop(window, "WM_TRANSIENT_FOR"))
        return int(m.group(0), 16) if m else None

    def active(self):
        m = re.search(r"0x[0-9a-f]+", self.x("xprop", "-root", "_NET_ACTIVE_WINDOW"))
        return int(m.group(0), 16) if m else None

    def unmanaged(self):
        """The program's windows on the screen that the window manager does
        not manage (menus, drop-downs, their shadows, hints): window ids.
        Managed windows hang below the window manager's frames instead."""
        found = []
        for line in self.x("xwininfo", "-root", "-children").splitlines():
            m = re.match(r'\s+(0x[0-9a-f]+) .*\("duplexion" "duplexion"\)', line)
            if m and "IsViewable" in self.x("xwininfo", "-id", m.group(1)):
                found.append(int(m.group(1), 16))
        return found

    # ---- pixels

    def pixels(self, window):
        """(width, height, rows) of the window's contents, rows of (r, g, b)
        bytes as xwd dumps them."""
        dump = subprocess.run(["xwd", "-id", str(window), "-silent"], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=60).stdout
        return read_xwd(dump)

    # ---- input

    def key(self, *keys):
        self.x("xdotool", "key", "--delay", "60", *keys, check=True)

    def click(self, x, y, button=1):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), check=True)
        self.x("xdotool", "click", str(button), check=True)

    def move(self, x, y):
        self.x("xdotool", "mousemove", "--sync", str(x), str(y), check=True)

    def layout(self, name):
        self.x("setxkbmap", name, check=True)


def read_xwd(b):
    """An xwd dump: 25 big-endian 32-bit header fields (its own length first),
    the window name, 12-byte colour entries, then ZPixmap rows. Only true
    colour at 24 or 32 bits per pixel."""
    if len(b) < 100:
        return None
    f = lambda i: int.from_bytes(b[4 * i:4 * i + 4], "big")
    header, fmt, width, height, bpp, stride, ncolors = f(0), f(2), f(4), f(5), f(11), f(12), f(19)
    if f(1) != 7 or fmt != 2 or bpp not in (24, 32):
        return None
    start = header + 12 * ncolors
    step = bpp // 8
    rows = [b[start + y * stride:start + y * stride + width * step] for y in range(height)]
    return Shot(width, height, rows, step, "little" if f(7) == 0 else "big", (f(14), f(15), f(16)))


class Shot:
    """A window's pixels: rows of bytes, compared as bytes."""

    def __init__(self, width, height, rows, step, order, masks):
        self.width, self.height, self.rows, self.step, self.order, self.masks = width, height, rows, step, order, masks

    def __eq__(self, other):
        return isinstance(other, Shot) and (self.width, self.height, self.rows) == (other.width, other.height,
                                                                                   other.rows)

    def rgb(self, x, y):
        v = int.from_bytes(self.rows[y][x * self.step:(x + 1) * self.step], self.order)
        return tuple((v & m) >> ((m & -m).bit_length() - 1) for m in self.masks)

    def region(self, left, top, right, bottom):
        """The pixel bytes of a rectangle."""
        return b"".join(row[left * self.step:right * self.step] for row in self.rows[top:bottom])


class Program:
    """The viewer started on one file, in a home of its own."""

    def __init__(self, desktop, args, lang="en_US.UTF-8", language=None, settings=""):
        self.d = desktop
        self.home = tempfile.mkdtemp(prefix="home-", dir=desktop.workdir)
        # The runtime folder, and the state folder where a turn keeps its notes
        # and takes its lock, are its own too.
        self.runtime = os.path.join(self.home, "run")
        os.mkdir(self.runtime, 0o700)
        self.state = os.path.join(self.home, ".local", "state")
        env = dict(desktop.env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"), XDG_STATE_HOME=self.state,
                   XDG_RUNTIME_DIR=self.runtime, LANG=lang,
                   SDL_VIDEODRIVER="x11")
        for name in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            env.pop(name, None)
        if language:
            env["LANGUAGE"] = language
        # The full-screen notice is ticked away, so full screen opens no box;
        # settings adds lines of the same section.
        config = os.path.join(self.home, ".config", "Tallowmere Duplexion")
        os.makedirs(config)
        with open(os.path.join(config, "DuplexionConfig.ini"), "w") as f:
            f.write("[Default]\r\nFullScreenInfo=1\r\n" + settings)
        self.log = open(os.path.join(self.home, "program.log"), "w")
        # The program writes a byte on this pipe when its main window is on
        # the screen, painted.
        self.ready, write_fd = os.pipe()
        env["DUPLEXION_READY_FD"] = str(write_fd)
        self.process = subprocess.Popen([PROGRAM] + list(args), env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        pass_fds=(write_fd,))
        os.close(write_fd)
        self._main = None

    @property
    def main(self):
        """The main window. The program may put it in a new X window (full
        screen does), so it is found again by its title when it went."""
        if self._main is not None and self._main not in self.d.stacking():
            found = [w for w in self.windows() if self.d.title(w).startswith("Duplexion")]
            self._main = found[-1] if found else self._main
        return self._main

    def windows(self):
        """The program's managed windows, bottom to top."""
        return [w for w in self.d.stacking() if self.d.pid(w) == self.process.pid]

    def wait_main(self, title_part):
        """Waits for the main window to be shown and painted, with a title
        containing title_part."""
        if self.ready is not None:
            start = time.monotonic()
            said, _, _ = select.select([self.ready], [], [], START_TIMEOUT)
            byte = os.read(self.ready, 1) if said else b""
            waited = time.monotonic() - start
            os.close(self.ready)
            self.ready = None
            if byte != b"r":
                # Which of the two it was tells a hang from a lost descriptor.
                how = "nothing within %.0f s" % waited if not said else "%r after %.1f s" % (byte, waited)
                titles = [self.d.title(w) for w in self.windows()]
                raise AssertionError("the program did not say its window was shown (%s; status %s, windows %s): %s%s" % (
                    how, self.process.poll(), titles, self.output(), self.stacks()))

        def probe():
            if self.process.poll() is not None:
                raise AssertionError("the program ended (status %s): %s" % (self.process.returncode, self.output()))
            for w in self.windows():
                if title_part in self.d.title(w):
                    return w
            return None
        # The window manager lists the window before it maps it.
        self._main = wait_for("a window titled ...%s" % title_part, probe)
        return self.main

    def stacks(self):
        return stacks_of(self.process)

    def settled(self, window, timeout=TIMEOUT):
        last = [None]

        def probe():
            shot = self.d.pixels(window)
            same = shot is not None and shot == last[0]
            last[0] = shot
            return shot if same else None
        return wait_for("the window to stop changing", probe, timeout, interval=0.3)

    def wait_other_window(self):
        """Waits for a window of the program besides the main one; returns it."""
        return wait_for("a second window", lambda: next((w for w in self.windows() if w != self.main), None))

    def wait_title(self, pattern):
        return wait_for("a title matching %r" % pattern,
                        lambda: re.search(pattern, self.d.title(self.main)))

    def output(self):
        self.log.flush()
        try:
            with open(os.path.join(self.home, "program.log"), errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def close(self):
        if self.ready is not None:
            os.close(self.ready)
            self.ready = None
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class DesktopCase(unittest.TestCase):
    """Cases on one desktop, each with a folder of its own and the programs
    it started, on a US keyboard."""

    @classmethod
    def setUpClass(cls):
        cls.workdir = tempfile.mkdtemp(prefix="duplexion-e2e-")
        cls.d = Desktop(cls.workdir)

    @classmethod
    def tearDownClass(cls):
        cls.d.close()
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def setUp(self):
        self.d.layout("us")
        self.folder = tempfile.mkdtemp(prefix="pictures-", dir=self.workdir)
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.close()
        self.d.layout("us")

    def start(self, args, **kw):
        p = Program(self.d, args, **kw)
        self.programs.append(p)
        return p


class DesktopTest(DesktopCase):
    def copy_sample(self, name="sugarshack.mpo", folder=None):
        if not SAMPLE_MPO or not os.path.exists(SAMPLE_MPO):
            self.skipTest("the real sample sugarshack.mpo is absent (--testdata)")
        path = os.path.join(folder or self.folder, name)
        shutil.copyfile(SAMPLE_MPO, path)
        return path

    def view_area(self, p):
        """A rectangle well inside the picture, in window coordinates: the
        middle of the client area, clear of the toolbars and the status bar."""
        _, _, w, h = self.d.geometry(p.main)
        return (w // 4, h // 3, 3 * w // 4, 2 * h // 3)

    def view_pixels(self, p):
        shot = self.d.pixels(p.main)
        return shot.region(*self.view_area(p)) if shot else None

    def wait_view_changes(self, p, before, what):
        self.assertIsNotNone(before)
        wait_for(what, lambda: self.view_pixels(p) not in (None, before))

    def open_delete_confirmation(self, p):
        p.wait_main("sugarshack.mpo (1/1)")
        self.d.key("Delete")
        return p.wait_other_window()

    # ---- a) German locale and keyboard: the delete confirmation speaks German

    def test_delete_confirmation_in_german(self):
        path = self.copy_sample()
        self.d.layout("de")
        p = self.start([path], lang="de_DE.UTF-8")
        box = self.open_delete_confirmation(p)
        wait_for("the German title", lambda: self.d.title(box) == "Bestätigen")
        stack = self.d.stacking()
        self.assertGreater(stack.index(box), stack.index(p.main), "the confirmation is below the main window")
        self.d.key("Escape")  # No
        wait_for("the confirmation to close", lambda: box not in self.d.stacking())
        self.assertTrue(os.path.exists(path), "declining moved the file")

    # ---- b) the message box belongs to the main window and stays above it

    def test_message_box_is_transient_and_stays_on_top(self):
        p = self.start([self.copy_sample()])
        box = self.open_delete_confirmation(p)
        with self.subTest("owner"):
            self.assertEqual(self.d.transient_for(box), p.main, "WM_TRANSIENT_FOR does not name the main window")
        with self.subTest("stacking"):
            # A click on the main window beside the box.
            left, top, w, h = self.d.geometry(p.main)
            box_left = self.d.geometry(box)[0]
            self.d.click(*((left + 20, top + h // 2) if box_left - left > 60 else (left + w - 20, top + h // 2)))
            # The window manager restacks when it handles the press, a moment
            # later: the box is to stay above the whole time.
            hold_for(2.0, lambda: self.box_above(box, p.main), "the main window rose above its message box")
        self.d.key("Escape")

    def box_above(self, box, main):
        stack = self.d.stacking()
        return box in stack and main in stack and stack.index(box) > stack.index(main)

    # ---- c) after a click on a toolbar button the keys still work

    def test_keys_work_after_a_toolbar_click(self):
        for name in ("a.mpo", "b.mpo", "c.mpo"):
            self.copy_sample(name)
        p = self.start([os.path.join(self.folder, "a.mpo")])
        p.wait_main("a.mpo (1/3)")
        self.d.click(*self.next_button(p))
        p.wait_title(r"b\.mpo \(2/3\)")
        self.d.key("Right")
        p.wait_title(r"c\.mpo \(3/3\)")

    def next_button(self, p):
        """The screen point of the Next button: the Navigation bar's buttons
        carry green arrows, Previous pointing left and Next right, and Next
        is the rightmost button with green in the toolbar row."""
        left, top, _, _ = self.d.geometry(p.main)
        shot = self.d.pixels(p.main)
        # The toolbars end where the view's black background begins (at the
        # right edge the picture, fitted, leaves a black band).
        bar = next((y for y in range(min(80, shot.height)) if max(shot.rgb(shot.width - 2, y)) < 40), 0)
        self.assertGreater(bar, 10, "no toolbar row above the view")
        green = [(x, y) for y in range(bar) for x in range(shot.width) if is_arrow_green(shot.rgb(x, y))]
        self.assertTrue(green, "no green arrow in the toolbar row")
        right = max(x for x, _ in green)
        # The arrow's own pixels: those within its button's width of the rightmost.
        arrow = [(x, y) for x, y in green if x > right - 16]
        x = sum(x for x, _ in arrow) // len(arrow)
        y = sum(y for _, y in arrow) // len(arrow)
        return left + x, top + y

    # ---- d) the mouse wheel over the picture zooms at once

    def test_wheel_zooms_without_a_click(self):
        p = self.start([self.copy_sample()])
        p.wait_main("sugarshack.mpo (1/1)")
        left, top, w, h = self.d.geometry(p.main)
        self.d.move(left + w // 2, top + h // 2)
        before = self.view_pixels(p)
        self.d.x("xdotool", "click", "4", check=True)  # the wheel turned away from the user: in
        self.wait_view_changes(p, before, "the picture to zoom in")

    # ---- e) the key labelled + zooms in, on a German and on a US keyboard

    def test_plus_zooms_in_on_german_and_us_layouts(self):
        path = self.copy_sample()
        for layout in ("de", "us"):
            with self.subTest(layout=layout):
                self.d.layout(layout)
                p = self.start([path])
                p.wait_main("sugarshack.mpo (1/1)")
                before = self.view_pixels(p)
                # xdotool finds the key that makes "+" on the current layout
                # (German: its own key; US: Shift with the = key).
                self.d.key("plus")
                self.wait_view_changes(p, before, "the picture to zoom in on the %s layout" % layout)
                p.close()

    # ---- f) full screen and back restores the place and the size

    def test_full_screen_round_trip_restores_the_window(self):
        path = self.copy_sample()
        maximised_states = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
        for maximised in (False, True):
            with self.subTest(maximised=maximised):
                p = self.start([path])
                p.wait_main("sugarshack.mpo (1/1)")
                if maximised:
                    self.maximise(p)
                before = self.d.geometry(p.main)
                states = self.d.states(p.main) & maximised_states
                for key in ("Return", "F11"):
                    self.d.key(key)
                    wait_for("full screen", lambda: (self.d.geometry(p.main) or (0, 0, 0, 0))[2:] == (SCREEN_W,
                                                                                                   SCREEN_H))
                    self.d.key(key)
                    wait_for(lambda: "the window back at %s after %s twice (it is at %s)" % (
                        before, key, self.d.geometry(p.main)), lambda: self.d.geometry(p.main) == before)
                    self.assertEqual(self.d.states(p.main) & maximised_states, states)
                p.close()

    # ---- h) in full screen the keys act again once a dialog closes, without a click

    def test_keys_act_in_full_screen_after_a_dialog_closes(self):
        # (what opens the dialog, the key that closes it, whether the folder
        # holds an unreadable file that Right runs into first)
        rows = (("the go-to box", "ctrl+g", "Escape", False),
                ("the delete question answered No", "Delete", "Escape", False),
                ("an error box", "Right", "Return", True))
        for name, opener, closer, unreadable in rows:
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="pictures-", dir=self.workdir)
                names = ["a.mpo", "b.jpg", "c.mpo"] if unreadable else ["a.mpo", "b.mpo"]
                for n in names:
                    if n.endswith(".jpg"):
                        self.write_unreadable(os.path.join(folder, n))
                    else:
                        self.copy_sample(n, folder)
                p = self.start([os.path.join(folder, "a.mpo")])
                p.wait_main("a.mpo (1/%d)" % len(names))
                before = self.d.geometry(p.main)
                self.d.key("Return")
                wait_for("full screen", lambda: self.full_screen(p))
                self.d.key(opener)
                box = p.wait_other_window()
                self.d.key(closer)
                wait_for("the dialog to close", lambda: box not in self.d.stacking())
                self.d.key("Right")
                last = names[-1]
                p.wait_title(re.escape("%s (%d/%d)" % (last, len(names), len(names))))
                self.d.key("Escape")
                wait_for(lambda: "the window back at %s (it is at %s)" % (before, self.d.geometry(p.main)),
                         lambda: self.d.geometry(p.main) == before)
                p.close()

    def full_screen(self, p):
        return (self.d.geometry(p.main) or (0, 0, 0, 0))[2:] == (SCREEN_W, SCREEN_H)

    @staticmethod
    def write_unreadable(path):
        # A JPEG's start of image and a first segment header, then nothing a decoder can read.
        with open(path, "wb") as f:
            f.write(b"\xff\xd8\xff\xe0" + b"not a picture" * 8)

    # ---- i) Ctrl with the key that types + zooms in; Ctrl with * does not

    def test_ctrl_with_the_plus_key_zooms_in(self):
        path = self.copy_sample()
        for layout in ("us", "de"):
            with self.subTest(layout=layout):
                self.d.layout(layout)
                p = self.start([path])
                p.wait_main("sugarshack.mpo (1/1)")
                fitted = p.settled(p.main).region(*self.view_area(p))
                # US: xdotool sends Ctrl and Shift with the = key; German: Ctrl with the + key.
                self.d.key("ctrl+plus")
                self.wait_view_changes(p, fitted, "Ctrl with + to zoom in on the %s layout" % layout)
                p.settled(p.main)
                one_step = self.view_pixels(p)
                if layout == "de":
                    # Ctrl and Shift with the + key is Ctrl with *. The plus
                    # after it shows the order: one step in, not two.
                    self.d.key("ctrl+0")
                    wait_for("the picture fitted again", lambda: self.view_pixels(p) == fitted)
                    self.d.key("ctrl+asterisk", "plus")
                    self.wait_view_changes(p, fitted, "+ to zoom in")
                    p.settled(p.main)
                    self.assertEqual(self.view_pixels(p), one_step, "Ctrl with * zoomed in")
                p.close()

    # ---- j) dialogs opened and closed in quick succession never end the program

    def test_dialogs_opened_and_closed_quickly_leave_the_program_running(self):
        # Right runs into the unreadable file and its error box, Left leaves it.
        path = self.copy_sample("a.mpo")
        self.write_unreadable(os.path.join(self.folder, "b.jpg"))
        self.d.layout("de")
        p = self.start([path], lang="de_DE.UTF-8")
        p.wait_main("a.mpo (1/2)")
        openers = ("ctrl+g", "Delete", "ctrl+o", "Right", "Left")
        rng = random.Random(1234)
        # Escape answers every box with its safe choice (No, Cancel, OK), also
        # one that opens only after it: the next Escape closes that one.
        for _ in range(400):
            self.d.x("xdotool", "key", rng.choice(openers), check=True)
            time.sleep(rng.uniform(0, 0.12))
            self.d.x("xdotool", "key", "Escape", check=True)
            time.sleep(rng.uniform(0, 0.05))
            self.assertIsNone(p.process.poll(), "the program ended: %s" % p.output())
        # A box that opened after the last Escape is closed by the next.
        def no_box():
            if p.windows() == [p.main]:
                return True
            self.d.key("Escape")
            return False
        wait_for("the dialogs to close", no_box, interval=0.5)
        self.assertIsNone(p.process.poll(), "the program ended: %s" % p.output())
        self.assertNotIn("X Error of failed request", p.output())
        self.assertTrue(os.path.exists(path), "an Escape deleted the file")

    def maximise(self, p):
        # openbox maximises a window on a double click on its title bar.
        left, top, w, h = self.d.geometry(p.main)
        self.d.move(left + w // 2, top - 8)
        self.d.x("xdotool", "click", "--repeat", "2", "--delay", "80", "1", check=True)
        wait_for("the window maximised",
                 lambda: {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= self.d.states(p.main))
        p.settled(p.main)

    # ---- g) message boxes and dialogs offer no minimise or maximise

    def test_dialogs_offer_no_minimise_or_maximise(self):
        p = self.start([self.copy_sample()])
        p.wait_main("sugarshack.mpo (1/1)")
        # The delete confirmation (a message box), the go-to box and the open dialog.
        for keys, fixed_size in ((["Delete"], True), (["ctrl+g"], True), (["ctrl+o"], False)):
            with self.subTest(keys=keys):
                self.d.key(*keys)
                box = p.wait_other_window()
                actions = wait_for("openbox to list the allowed actions", lambda: self.d.allowed_actions(box))
                title, offered = self.d.title(box), self.d.motif_offers(box)
                self.d.key("Escape")
                wait_for("the box to close", lambda: box not in self.d.stacking())
                # What the program asks of the window manager: neither the
                # functions nor the title bar's buttons.
                self.assertFalse(offered, "%s offers %s" % (title, offered))
                # openbox keeps minimise in its own menu whatever a window
                # asks, but a box of fixed size it does not maximise.
                if fixed_size:
                    maximise = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"} & actions
                    self.assertFalse(maximise, "%s allows %s" % (title, maximise))

    # ---- k) the arrow of Add or Remove Buttons opens the list of buttons

    def marks(self, p):
        """The screen points of the toolbars' marks, left to right: the grey
        strips at the ends of the bars, as tall as the buttons."""
        left, top, w, h = self.d.geometry(p.main)
        # A mark under the pointer is hot, coloured.
        self.d.move(left + w // 2, top + h // 2)
        shot = p.settled(p.main)
        bar = next((y for y in range(min(80, shot.height)) if max(shot.rgb(shot.width - 2, y)) < 40), 0)
        self.assertGreater(bar, 10, "no toolbar row above the view")
        grey = lambda c: max(c) - min(c) <= 6 and 140 <= c[0] <= 200
        # Above the mark's glyph its face is grey from its top on.
        columns = [x for x in range(shot.width) if all(grey(shot.rgb(x, y)) for y in range(3, bar // 2))]
        runs = []
        for x in columns:
            if runs and x == runs[-1][1] + 1:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        return [(left + (a + b) // 2, top + bar // 2) for a, b in runs if b - a >= 4]

    def open_quick_window(self, p):
        marks = self.marks(p)
        self.assertEqual(len(marks), 2, "a mark at the end of each toolbar")
        self.d.click(*marks[0])
        return p.wait_other_window()

    def open_buttons_list(self, p, quick):
        """Clicks the arrow at the right end of Add or Remove Buttons (the
        quick window's only entry when every button fits); returns the list's
        window."""
        qx, qy, _, _ = self.d.geometry(quick)
        shot = p.settled(quick)
        dark = [(x, y) for y in range(shot.height) for x in range(shot.width) if is_dark(shot.rgb(x, y))]
        right = max(x for x, _ in dark)
        arrow = [(x, y) for x, y in dark if x > right - 8]
        self.d.click(qx + sum(x for x, _ in arrow) // len(arrow), qy + sum(y for _, y in arrow) // len(arrow))
        # The list and its shadows: the list is the one that is no thin strip.
        return wait_for("the list of buttons", lambda: next(
            (w for w in self.d.unmanaged() if min(self.d.geometry(w)[2:]) > 20), None))

    def test_the_arrow_of_add_or_remove_buttons_opens_the_list(self):
        path = self.copy_sample()
        for lang, layout in (("en_US.UTF-8", "us"), ("de_DE.UTF-8", "de")):
            with self.subTest(lang=lang):
                self.d.layout(layout)
                p = self.start([path], lang=lang)
                p.wait_main("sugarshack.mpo (1/1)")
                quick = self.open_quick_window(p)
                qx, qy, qw, qh = self.d.geometry(quick)
                listed = self.open_buttons_list(p, quick)
                lx, ly, lw, lh = self.d.geometry(listed)
                # Below the entry, at its left edge, as a toolbar's sub-item opens.
                self.assertLessEqual(abs(lx - qx), 8, "the list is not at the entry's left edge")
                self.assertTrue(qy + qh - 8 <= ly <= qy + qh + 2, "the list is not just below the entry")
                # Thirteen buttons, Reset Toolbar and Customize, each a line of text.
                lines = text_lines(p.settled(listed))
                self.assertGreaterEqual(len(lines), 15, "the list shows %d lines" % len(lines))
                # Nothing else came: no second quick window, no empty box.
                self.assertEqual(set(p.windows()), {p.main, quick})
                for w in self.d.unmanaged():
                    shot = self.d.pixels(w)
                    if shot and w != listed and min(shot.width, shot.height) > 4:
                        self.assertTrue(text_lines(shot, margin=1), "an empty %dx%d window" % (shot.width,
                                                                                               shot.height))
                self.d.key("Escape")
                p.close()

    # ---- m) keys go to the toolbar's drop-down while it is open

    def test_keys_go_to_the_open_drop_down(self):
        """While the first toolbar's drop-down is open the keys are its own:
        the window's keys (steps, full screen, the view modes, Delete) do
        nothing behind it; Return with nothing highlighted and Escape close
        it; Down highlights Add or Remove Buttons and Return chooses it,
        opening its list. The window stays as it was throughout."""
        for name in ("a.mpo", "b.mpo"):
            self.copy_sample(name)
        p = self.start([os.path.join(self.folder, "a.mpo")])
        p.wait_main("a.mpo (1/2)")
        place, shown = self.d.geometry(p.main), p.settled(p.main).region(*self.view_area(p))

        def as_it_was(after):
            p.settled(p.main)
            self.assertEqual(self.d.geometry(p.main), place, "%s moved or sized the window (full screen)" % after)
            self.assertIn("a.mpo (1/2)", self.d.title(p.main), "%s stepped" % after)
            self.assertEqual(self.view_pixels(p), shown, "%s changed the picture" % after)

        for closer in ("Return", "Escape"):
            with self.subTest(closer=closer):
                quick = self.open_quick_window(p)
                # (The arrows would highlight an entry, which Return then chooses.)
                self.d.key("space", "Delete", "F11", "3", "minus", "ctrl+o")
                self.assertEqual(set(p.windows()), {p.main, quick}, "a key closed the drop-down or opened a box")
                self.d.key(closer)
                wait_for("the drop-down to close after %s" % closer, lambda: quick not in self.d.stacking())
                as_it_was(closer)
        quick = self.open_quick_window(p)
        self.d.key("Down", "Return")
        listed = wait_for("the list of buttons after Down and Return", lambda: next(
            (w for w in self.d.unmanaged() if min(self.d.geometry(w)[2:]) > 20), None))
        self.assertGreaterEqual(len(text_lines(p.settled(listed))), 15, "the list is not the list of buttons")
        self.d.key("Escape")
        wait_for("the list to close", lambda: listed not in self.d.unmanaged())
        self.assertIn(quick, self.d.stacking(), "Escape closed the drop-down with its list")
        self.d.key("Escape")
        wait_for("the drop-down to close", lambda: quick not in self.d.stacking())
        as_it_was("Down, Return and Escape")
        # Closed, the window takes its keys again.
        self.d.key("Right")
        p.wait_title(r"b\.mpo \(2/2\)")

    # ---- l) every question answers Escape and its buttons' letters

    def answer_question(self, p, opener, answer, others):
        """Opens a question with the opener's keys and answers it; returns
        once it has gone, leaving the windows that were there before."""
        self.d.key(*opener)
        box = wait_for("the question", lambda: next((w for w in p.windows() if w not in others), None))
        # As quickly as a hand lets go of Alt and the letter together.
        self.d.x("xdotool", "key", "--delay", "0", answer, check=True)
        wait_for("the question to close after %s" % answer, lambda: box not in self.d.stacking())
        self.assertEqual(set(p.windows()), set(others), "%s left other windows" % answer)

    def test_questions_answer_escape_and_their_letters(self):
        path = self.copy_sample()
        # (language, keyboard, the Customize dialog's reset button, the No button's letter)
        rows = (("en_US.UTF-8", "us", "alt+r", "n"), ("de_DE.UTF-8", "de", "alt+n", "n"))
        for lang, layout, reset, no in rows:
            with self.subTest(lang=lang):
                self.d.layout(layout)
                p = self.start([path], lang=lang)
                p.wait_main("sugarshack.mpo (1/1)")
                # The toolbar message box that asks before the usage data is reset.
                quick = self.open_quick_window(p)
                listed = self.open_buttons_list(p, quick)
                lx, ly, lw, _ = self.d.geometry(listed)
                customize = text_lines(p.settled(listed))[-1]
                self.d.click(lx + lw // 2, ly + (customize[0] + customize[1]) // 2)
                dialog = wait_for("the Customize dialog",
                                  lambda: next((w for w in p.windows() if w not in (p.main, quick)), None))
                self.d.key("ctrl+Tab", "ctrl+Tab")  # its Options page
                for answer in ("Escape", no, "alt+" + no):
                    self.answer_question(p, [reset], answer, [p.main, dialog])
                self.d.key("Escape")
                wait_for("the Customize dialog to close", lambda: dialog not in self.d.stacking())
                # The Delete question, a message dialog of the viewer's.
                for answer in ("Escape", no, "alt+" + no):
                    self.answer_question(p, ["Delete"], answer, [p.main])
                self.assertTrue(os.path.exists(path), "declining moved the file")
                p.close()

    # ---- m) Return pressed as the Delete question appears is its first answer

    def test_return_at_once_moves_each_file_to_the_trash(self):
        folder = tempfile.mkdtemp(prefix="pictures-", dir=self.workdir)
        # Names of 250 bytes: their records in the Trash pass the file system's
        # limit of 255 and are shortened.
        paths = [self.copy_sample("%02d" % i + "x" * 244 + ".mpo", folder) for i in range(12)]
        self.d.layout("de")
        p = self.start([paths[0]], lang="de_DE.UTF-8")
        p.wait_main("(1/12)")
        trash = os.path.join(p.home, ".local", "share", "Trash")
        for i, path in enumerate(paths):
            # Declined first with Alt and the No button's letter: the keys
            # let go after the box went are let go for the main window too.
            self.answer_question(p, ["Delete"], "alt+n", [p.main])
            self.assertTrue(os.path.exists(path), "declining moved the file")
            self.d.key("Delete")
            box = p.wait_other_window()
            self.d.key("Return")
            wait_for(lambda: "%s in the Trash (try %d)" % (os.path.basename(path)[:12], i + 1),
                     lambda: not os.path.exists(path) and box not in self.d.stacking())
        recorded = set()
        for name in os.listdir(os.path.join(trash, "info")):
            with open(os.path.join(trash, "info", name)) as f:
                recorded |= {urllib.parse.unquote(line[5:].strip()) for line in f if line.startswith("Path=")}
        self.assertEqual(recorded, set(paths))
        self.assertEqual(len(os.listdir(os.path.join(trash, "files"))), len(paths))


class DisplayLossTest(unittest.TestCase):
    """The X server going away under the program (the session ends, the
    server dies): the program ends instead of waiting on the dead
    connection for ever."""

    def test_the_program_ends_when_its_display_goes_away(self):
        workdir = tempfile.mkdtemp(prefix="duplexion-e2e-lost-")
        d = Desktop(workdir)
        try:
            if not SAMPLE_MPO or not os.path.exists(SAMPLE_MPO):
                self.skipTest("the real sample sugarshack.mpo is absent (--testdata)")
            p = Program(d, [SAMPLE_MPO])
            try:
                p.wait_main("sugarshack")
                d.close()
                wait_for("the program to end", lambda: p.process.poll() is not None, timeout=30)
                self.assertNotEqual(p.process.returncode, 0)
            finally:
                p.close()
        finally:
            d.close()
            shutil.rmtree(workdir, ignore_errors=True)


def is_dark(rgb):
    return max(rgb) < 80


def text_lines(shot, margin=4):
    """The bands of rows (top, bottom) that hold dark pixels, inside a margin."""
    bands = []
    previous = False
    for y in range(margin, shot.height - margin):
        dark = any(is_dark(shot.rgb(x, y)) for x in range(margin, shot.width - margin))
        if dark and not previous:
            bands.append([y, y])
        if dark:
            bands[-1][1] = y
        previous = dark
    return bands


def is_arrow_green(rgb):
    r, g, b = rgb
    return g > 90 and r < g // 2 and b < g // 2


def main():
    global PROGRAM, SAMPLE_MPO
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    PROGRAM = os.path.abspath(args.pop(0))
    if args[:1] == ["--testdata"] and len(args) > 1:
        SAMPLE_MPO = os.path.join(args[1], "real", "sugarshack.mpo")
        args = args[2:]
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print("SKIPPED: %s missing; scripts/setup installs them" % ", ".join(missing))
        return SKIP
    if not os.access(PROGRAM, os.X_OK):
        print("no program at %s" % PROGRAM)
        return 1
    result = unittest.main(argv=[sys.argv[0]] + args, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
