#!/usr/bin/python3
"""The player as a screen reader meets it, through AT-SPI.

Everything is the test's own: an X server (Xvfb), a session bus, the
accessibility bus and its registry (at-spi-bus-launcher, at-spi2-registryd),
and folders for the player's settings. The player runs on X with Qt's
accessibility always on; pyatspi reads it as Orca would. Every visible control
has a role and a name, the position bar reads as a time, the lists show their
rows, and the rolling credits tell of nothing while they scroll, only of the
line being sung when lyrics are timed.

Usage: player_atspi_test.py PLAYER_EXECUTABLE
"""
import math
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

PLAYER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else ""
# CI shares a loaded machine: every wait is for a condition, with room to spare.
DEADLINE = 120.0


def wait_until(condition, what, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except Exception:  # an object the bus no longer has, a bus not up yet
            value = None
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def make_track(folder, name, seconds):
    """A real MP3 of a soft tone, made by lame."""
    wav = os.path.join(folder, name + ".wav")
    # 441 Hz: one period is 50 samples at 22050 Hz.
    period = b"".join(struct.pack("<h", int(3000 * math.sin(2 * math.pi * i / 50)))
                      for i in range(50))
    with wave.open(wav, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(22050)
        out.writeframes(period * (441 * seconds))
    mp3 = os.path.join(folder, name + ".mp3")
    subprocess.run(["lame", "--quiet", "-b", "32", wav, mp3], check=True)
    os.unlink(wav)
    return mp3


class Desktop:
    """Xvfb, a session bus, the accessibility bus and the player on them."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="varlo-atspi-")
        self.processes = []
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "run")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        self.env = {
            "PATH": "/usr/bin:/bin",
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_DATA_DIRS": "/usr/share",
            "XDG_CONFIG_DIRS": os.path.join(home, "system-config"),
            "LANG": "C.UTF-8",
        }

    def log(self, name):
        return open(os.path.join(self.dir, name + ".log"), "ab")

    def start(self, argv, name, env=None, pass_fds=()):
        with self.log(name) as log:
            p = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                                 stdout=log, stderr=subprocess.STDOUT, pass_fds=pass_fds,
                                 start_new_session=True)
        self.processes.append(p)
        return p

    def read_fd_line(self, fd, what):
        data = b""
        end = time.monotonic() + DEADLINE
        while not data.endswith(b"\n"):
            if time.monotonic() > end:
                raise AssertionError("no answer from " + what)
            chunk = os.read(fd, 256)
            if not chunk:
                raise AssertionError(what + " ended before it answered")
            data += chunk
        os.close(fd)
        return data.decode().strip()

    def up(self):
        # The X server picks a free display and names it.
        r, w = os.pipe()
        self.start(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24",
                    "-nolisten", "tcp"], "xvfb", pass_fds=(w,))
        os.close(w)
        self.env["DISPLAY"] = ":" + self.read_fd_line(r, "Xvfb")
        # A session bus of the test's own, with nothing to start on demand.
        config = os.path.join(self.dir, "session.conf")
        with open(config, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration'
                    ' 1.0//EN" "http://www.freedesktop.org/standards/dbus/1.0/'
                    'busconfig.dtd">\n'
                    "<busconfig><type>session</type>"
                    "<listen>unix:dir=%s</listen><auth>EXTERNAL</auth>"
                    '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                    '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n'
                    % self.dir)
        r, w = os.pipe()
        self.start(["dbus-daemon", "--config-file=" + config, "--nofork",
                    "--print-address=%d" % w], "session-bus", pass_fds=(w,))
        os.close(w)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.read_fd_line(r, "dbus-daemon")
        # The accessibility bus; its registry starts on it when first asked.
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"],
                   "a11y-bus")
        wait_until(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0, "the accessibility bus")
        # pyatspi, in this process, finds the bus through these.
        os.environ.update(self.env)

    def start_player(self, tracks):
        app = os.path.join(self.dir, "app")
        os.makedirs(app)
        exe = os.path.join(app, "varlo-player")
        shutil.copy(PLAYER, exe)
        for helper in os.listdir(os.path.dirname(PLAYER)):
            if helper == "varlo-web-fetch":
                shutil.copy(os.path.join(os.path.dirname(PLAYER), helper), app)
        env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   SDL_AUDIODRIVER="dummy", VARLO_WIKI_HE_API="http://127.0.0.1:9",
                   VARLO_WIKI_EN_API="http://127.0.0.1:9", VARLO_WIKI_UPLOAD="http://127.0.0.1:9",
                   VARLO_LYRICS_API="http://127.0.0.1:9")
        self.player = self.start([exe] + tracks, "player", env=env)
        return self.player

    def down(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
        for p in reversed(self.processes):
            try:
                p.wait(timeout=15)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def walk(obj, inside_lists=False):
    """The object and everything under it that shows; not the cells of lists."""
    yield obj
    import pyatspi
    if obj.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TREE_TABLE,
                         pyatspi.ROLE_TREE):
        return
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
            yield from walk(child)


class PlayerThroughAtSpi(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        try:
            cls.desktop.up()
            folder = os.path.join(cls.desktop.dir, "music")
            os.makedirs(folder)
            # Long enough that the first still plays when the last test asks.
            cls.plain = make_track(folder, "plain", 300)
            cls.timed = make_track(folder, "timed", 60)
            with open(os.path.join(folder, "timed.lrc"), "w") as f:
                for s in range(0, 60):
                    f.write("[00:%02d.50]Line number %d\n" % (s, s + 1))
            cls.desktop.start_player([cls.plain, cls.timed])
            import pyatspi
            cls.pyatspi = pyatspi
            cls.app = wait_until(cls.find_app, "the player on the accessibility bus")
            cls.frame = wait_until(cls.find_frame, "the player's window")
            # The bars show while the pointer is over the window.
            x, y, w, h = cls.frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            wait_until(lambda: cls.pointer_over(x + w // 2, y + h // 2)
                       and cls.showing(cls.named(cls.frame, "Position")), "the bars")
        except BaseException:
            cls.desktop.down()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.down()

    @classmethod
    def find_app(cls):
        desktop = cls.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == cls.desktop.player.pid:
                return app
        assert cls.desktop.player.poll() is None, "the player ended"
        return None

    @classmethod
    def find_frame(cls):
        for i in range(cls.app.childCount):
            child = cls.app.getChildAtIndex(i)
            if child.getRole() == cls.pyatspi.ROLE_FRAME and child.name.startswith("VarloPlayer"):
                return child
        return None

    @classmethod
    def pointer_over(cls, x, y):
        cls.pyatspi.Registry.generateMouseEvent(x, y, cls.pyatspi.MOUSE_ABS)
        return True

    @classmethod
    def named(cls, root, name, role=None):
        for obj in walk(root):
            if obj.name == name and (role is None or obj.getRole() == role):
                return obj
        return None

    @classmethod
    def showing(cls, obj):
        return obj is not None and obj.getState().contains(cls.pyatspi.STATE_SHOWING)

    def show_tools(self):
        if not self.showing(self.named(self.frame, "Properties shown")):
            self.press("Tools")
        return wait_until(lambda: self.named(self.frame, "Properties shown",
                                             self.pyatspi.ROLE_TABLE), "the tools")

    def press(self, name):
        button = self.named(self.frame, name)
        self.assertIsNotNone(button, name)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        self.assertIn("Press", names, name)
        action.doAction(names.index("Press"))

    def listen(self, seconds):
        """The object events the player sends for a while: (kind, source)."""
        pyatspi = self.pyatspi
        from gi.repository import GLib
        events = []

        def heard(event):
            events.append((event.type, event.source))

        pyatspi.Registry.registerEventListener(heard, "object")
        # Qt starts sending once it hears of a listener; a first event or a
        # moment tells that it has.
        GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
        pyatspi.Registry.start()
        pyatspi.Registry.deregisterEventListener(heard, "object")
        return events

    def test_every_visible_control_has_a_role_and_a_name(self):
        pyatspi = self.pyatspi
        self.show_tools()
        controls = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
                    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_TEXT,
                    pyatspi.ROLE_ENTRY, pyatspi.ROLE_TABLE, pyatspi.ROLE_LIST,
                    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_LABEL}
        seen, unnamed, roleless = 0, [], []
        for obj in walk(self.frame):
            seen += 1
            role = obj.getRole()
            if role in (pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN):
                roleless.append(obj.name)
            focusable = obj.getState().contains(pyatspi.STATE_FOCUSABLE)
            if (role in controls or focusable) and not obj.name:
                unnamed.append("%s at %s" % (obj.getRoleName(), obj.queryComponent().getExtents(
                    pyatspi.DESKTOP_COORDS)))
        self.assertGreater(seen, 25)
        self.assertEqual(roleless, [])
        self.assertEqual(unnamed, [])
        for name, role in (("File to play", pyatspi.ROLE_TEXT),
                           ("Open", pyatspi.ROLE_PUSH_BUTTON),
                           ("Position", pyatspi.ROLE_SLIDER),
                           ("Volume", pyatspi.ROLE_SLIDER),
                           ("Properties shown", pyatspi.ROLE_TABLE),
                           ("Details and lyrics", pyatspi.ROLE_LABEL),
                           ("Next track", pyatspi.ROLE_PUSH_BUTTON)):
            self.assertIsNotNone(self.named(self.frame, name, role), name)

    def test_the_position_bar_reads_as_the_time(self):
        bar = self.named(self.frame, "Position", self.pyatspi.ROLE_SLIDER)
        shape = re.compile(r"\d+:\d\d of (4:59|5:00)")

        def position():
            text = bar.queryText().getText(0, -1)
            return text if shape.fullmatch(text) else None

        self.assertTrue(wait_until(position, "the position as a time"))
        # The numbers too, for tools that count: milliseconds of the track.
        self.assertGreater(bar.queryValue().maximumValue, 298000)
        volume = self.named(self.frame, "Volume", self.pyatspi.ROLE_SLIDER)
        self.assertRegex(volume.queryText().getText(0, -1), r"^\d+ %$")

    def test_the_lists_show_their_rows(self):
        pyatspi = self.pyatspi
        # The track list's drop-down: on Linux a combo box is named by what it
        # shows, so it is found by its list.
        rows = None
        for obj in walk(self.frame):
            if obj.getRole() != pyatspi.ROLE_COMBO_BOX:
                continue
            for i in range(obj.childCount):
                child = obj.getChildAtIndex(i)
                if child.getRole() == pyatspi.ROLE_LIST and child.name == "Tracks":
                    rows = [child.queryTable().getAccessibleAt(r, 0).name
                            for r in range(child.queryTable().nRows)]
        self.assertIsNotNone(rows, "the drop-down's list")
        self.assertEqual(len(rows), 2)
        self.assertTrue(rows[0].startswith("plain"), rows)
        self.assertTrue(rows[1].startswith("timed"), rows)
        grid = self.show_tools()
        table = grid.queryTable()
        self.assertGreater(table.nRows, 3)
        names = [table.getAccessibleAt(r, c).name
                 for r in range(table.nRows) for c in range(table.nColumns)]
        self.assertIn("Title", names)

    def test_the_roll_tells_of_no_step_only_of_the_line_sung(self):
        pyatspi = self.pyatspi
        credits = self.named(self.frame, "Details and lyrics", pyatspi.ROLE_LABEL)
        self.assertIsNotNone(credits)
        roll = {"Details and lyrics", "Text over the pictures", "Credits", "Credits area"}

        def from_roll(events):
            return [kind for kind, source in events
                    if source is not None and source.name in roll]

        # Untimed, the roll scrolls some twenty steps a second and says nothing.
        self.assertNotIn("Line number", credits.queryText().getText(0, -1))
        y0 = credits.queryComponent().getExtents(pyatspi.WINDOW_COORDS)[1]
        events = self.listen(3)
        y1 = credits.queryComponent().getExtents(pyatspi.WINDOW_COORDS)[1]
        self.assertNotEqual(y0, y1, "the roll scrolled")
        self.assertEqual(from_roll(events), [])
        # Every event of those seconds came from elsewhere, and far fewer than
        # the steps: the clock's and the readout's, a few a second.
        self.assertLess(len(events), 60, sorted(set(kind for kind, _ in events)))

        # Timed, one line a second: the caret moves onto each, and nothing else.
        self.press("Next track")
        wait_until(lambda: "Line number" in credits.queryText().getText(0, -1),
                   "the timed lyrics")
        events = self.listen(4)
        kinds = from_roll(events)
        self.assertTrue(all(k == "object:text-caret-moved" for k in kinds), kinds)
        self.assertGreaterEqual(len(kinds), 2)
        self.assertLessEqual(len(kinds), 6)
        offset = credits.queryText().caretOffset
        line = credits.queryText().getText(offset, offset + 12)
        self.assertTrue(line.startswith("Line number"), line)


if __name__ == "__main__":
    if not PLAYER:
        sys.exit("usage: player_atspi_test.py PLAYER_EXECUTABLE")
    unittest.main(verbosity=2, warnings="ignore")
