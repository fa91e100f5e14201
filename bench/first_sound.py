"""The rounds of bench/first_sound_bench.sh, run on its X server and session bus.

  first_sound.py WORK FILES ROUNDS NAME=LAUNCHER...

Each player writes its sound through SDL's disk driver into a pipe of its own, which a
thread here reads as it comes, noting when a sample that is not zero arrives.
"""
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

work, files, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
ours = dict(arg.split("=", 1) for arg in sys.argv[4:])
SILENCE = os.path.join(files, "silence-3min.mp3")
LENGTHS = {"3-minute": os.path.join(files, "tone-3min.mp3"),
           "60-minute": os.path.join(files, "tone-60min.mp3")}
OURS_BUS = "org.mpris.MediaPlayer2.VarloPlayer"
# How long a player may take to do what it was asked before the round counts as failed.
PATIENCE = 30.0


class Sound:
    """Reads one player's sound pipe and tells when sound (a sample not zero) arrives."""

    def __init__(self, path):
        self.path = path
        os.mkfifo(path)
        # Opened for writing too, so that the pipe never reaches its end between the
        # player's openings of it, and opening it never waits.
        self.fd = os.open(path, os.O_RDWR)
        self.lock = threading.Lock()
        self.armed_at = None
        self.heard_at = None
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        while True:
            chunk = os.read(self.fd, 65536)
            now = time.monotonic()
            if chunk.strip(b"\0"):
                with self.lock:
                    if self.armed_at is not None and self.heard_at is None:
                        self.heard_at = now

    def arm(self):
        with self.lock:
            self.armed_at = time.monotonic()
            self.heard_at = None
            return self.armed_at

    def wait_heard(self, timeout=PATIENCE):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                if self.heard_at is not None:
                    return self.heard_at - self.armed_at
            time.sleep(0.002)
        return None


def home_for(name):
    home = os.path.join(work, "home-" + name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    return home


def environment(home, sound):
    env = dict(os.environ)
    env.update(HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "run"),
               XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_STATE_HOME=os.path.join(home, ".local/state"),
               SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=sound.path, QT_QPA_PLATFORM="xcb",
               # Band pictures from the web are no part of this: their requests fail at once.
               https_proxy="http://127.0.0.1:9", http_proxy="http://127.0.0.1:9", no_proxy="")
    return env


def call(*args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                          timeout=PATIENCE).stdout.strip()


def dbus_get(dest, path, interface, prop):
    return call("dbus-send", "--session", "--print-reply=literal", "--dest=" + dest, path,
                "org.freedesktop.DBus.Properties.Get", "string:" + interface, "string:" + prop)


def wait_for(what, timeout=PATIENCE):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if what():
            return True
        time.sleep(0.05)
    return False


def end(process):
    """Waits for a process asked to end, and ends it if it does not."""
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Ours:
    def __init__(self, name, launcher):
        self.name, self.launcher, self.sound = name, launcher, Sound(os.path.join(work, name + ".pcm"))
        self.process = None

    def start(self, *tracks):
        self.home = home_for(self.name)
        # A copy of its own keeps its settings beside itself and starts afresh; the launcher
        # finds the program in lib/varlo-player beside its folder.
        app = os.path.join(self.home, "app")
        os.makedirs(os.path.join(app, "bin"))
        shutil.copy(self.launcher, os.path.join(app, "bin", "varlo-player"))
        shutil.copytree(os.path.join(os.path.dirname(self.launcher), "..", "lib", "varlo-player"),
                        os.path.join(app, "lib", "varlo-player"))
        self.command = os.path.join(app, "bin", "varlo-player")
        self.env = environment(self.home, self.sound)
        self.process = subprocess.Popen([self.command, *tracks], env=self.env, cwd=self.home,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return wait_for(lambda: self.status() == "Playing")

    def status(self):
        reply = dbus_get(OURS_BUS, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
                         "PlaybackStatus")
        return "Playing" if "Playing" in reply else reply

    def next(self):
        subprocess.Popen(["dbus-send", "--session", "--type=method_call", "--dest=" + OURS_BUS,
                          "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.Next"])

    def hand_over(self, track):
        subprocess.Popen([self.command, track], env=self.env, cwd=self.home,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def current(self):
        meta = dbus_get(OURS_BUS, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
                        "Metadata")
        for part in meta.split():
            if part.startswith("file://"):
                return os.path.basename(part)
        return ""

    def stop(self):
        if self.process:
            self.process.terminate()
            end(self.process)
        self.process = None


class Audacious:
    name = "audacious"

    def __init__(self):
        self.sound = Sound(os.path.join(work, "audacious.pcm"))
        self.process = None
        self.home = home_for(self.name)
        self.env = environment(self.home, self.sound)
        # Its sound output is chosen in a plugin registry it writes on its first run: SDL's.
        first = subprocess.Popen(["audacious", "--headless"], env=self.env, cwd=self.home,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        registry = os.path.join(self.home, ".config/audacious/plugin-registry")
        time.sleep(3)
        first.terminate()
        first.wait()
        lines, kind, path = [], "", ""
        with open(registry) as f:
            for line in f:
                words = line.split()
                if len(words) == 2 and words[1].startswith("/"):
                    kind, path = words
                if kind == "output" and line.startswith("enabled "):
                    line = "enabled %d\n" % ("sdlout" in path)
                lines.append(line)
        with open(registry, "w") as f:
            f.writelines(lines)

    def start(self, *tracks):
        self.process = subprocess.Popen(["audacious", *tracks], env=self.env, cwd=self.home,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return wait_for(lambda: self.status() == "playing")

    def status(self):
        return call("audtool", "--playback-status") if self.process else ""

    def next(self):
        subprocess.Popen(["dbus-send", "--session", "--type=method_call",
                          "--dest=org.atheme.audacious", "/org/atheme/audacious",
                          "org.atheme.audacious.Advance"])

    def hand_over(self, track):
        subprocess.Popen(["audacious", track], env=self.env, cwd=self.home,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def current(self):
        return call("audtool", "--playlist-position")

    def stop(self):
        if self.process:
            subprocess.run(["audtool", "--shutdown"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=PATIENCE)
            end(self.process)
        self.process = None
        # Nothing of the list kept for the next start.
        shutil.rmtree(os.path.join(self.home, ".config/audacious/playlists"), ignore_errors=True)
        for state in ("playlist-state",):
            try:
                os.remove(os.path.join(self.home, ".config/audacious", state))
            except FileNotFoundError:
                pass


def first_sound(subject, length, how):
    """Seconds from Next (or the hand-over) onto the track to its first sound; None on failure."""
    track = LENGTHS[length]
    started = subject.start(SILENCE, track) if how == "next" else subject.start(SILENCE)
    if not started:
        subject.stop()
        return None
    # Past the start's own work (the window's first paint and what follows it).
    time.sleep(2)
    subject.sound.arm()
    if how == "next":
        subject.next()
    else:
        subject.hand_over(track)
    heard = subject.sound.wait_heard()
    if heard is None:
        print("  %s %s after %s: no sound; it is %s, on %s" % (
            subject.name, length, how, subject.status() or "not answering", subject.current()),
            flush=True)
    subject.stop()
    return heard


def many_nexts(subject, folder):
    """200 Nexts 0.2 s apart; (the track reached, playing, rss before, rss after)."""
    tracks = [os.path.join(folder, "%03d.mp3" % i) for i in range(201)]
    if not subject.start(*tracks):
        subject.stop()
        return ("", False, 0, 0)
    time.sleep(2)
    before = rss_kb(subject.process.pid)
    for _ in range(200):
        subject.next()
        time.sleep(0.2)
    # Whatever is still on its way arrives.
    time.sleep(3)
    # Ours names the file, Audacious its place in the list (from 1).
    current = subject.current()
    if current.isdigit():
        current = "%03d.mp3" % (int(current) - 1)
    playing = subject.status().lower() == "playing"
    after = rss_kb(subject.process.pid)
    subject.stop()
    return (current, playing, before, after)


def main():
    subjects = [Ours(name, launcher) for name, launcher in ours.items()] + [Audacious()]
    results = {}
    for r in range(rounds):
        order = subjects if r % 2 == 0 else list(reversed(subjects))
        for length in LENGTHS:
            for how in ("next", "hand-over"):
                for s in order:
                    heard = first_sound(s, length, how)
                    results.setdefault((s.name, length, how), []).append(heard)
                    print("round %d: %-9s %-9s after %-9s %s" % (
                        r + 1, s.name, length, how,
                        "%.1f ms" % (heard * 1000) if heard is not None else "no sound"),
                        flush=True)
    status = 0

    def ratio_line(what, numerator, denominator, goal):
        nonlocal status
        a, b = results.get(numerator, []), results.get(denominator, [])
        # A round without sound from the subject fails the goal; one without
        # sound from the peer (a different subject) is left out and said.
        silent = sum(1 for x in a if x is None)
        peer = numerator[0] != denominator[0]
        unheard = sum(1 for x, y in zip(a, b) if x is not None and not y)
        if silent or (unheard and not peer):
            print("RATIO %-52s failed: %d of %d rounds without sound" % (
                what, silent + unheard, len(a)))
            status = 1
            return
        pairs = [x / y for x, y in zip(a, b) if x is not None and y]
        if not pairs:
            print("RATIO %-52s failed: %s gave no sound in any round" % (what, denominator[0]))
            status = 1
            return
        med = statistics.median(pairs)
        met = goal is None or med <= goal
        tail = "" if goal is None else "; goal <= %g: %s" % (goal, "met" if met else "missed")
        if unheard:
            tail += "; %d of %d rounds left out: %s gave no sound" % (unheard, len(a), denominator[0])
        print("RATIO %-52s %.2f x  (min %.2f, max %.2f%s)" % (what, med, min(pairs), max(pairs), tail))
        if not met:
            status = 1

    print()
    for key, values in sorted(results.items()):
        got = [v * 1000 for v in values if v is not None]
        print("%-9s %-9s after %-9s median %7.1f ms (min %.1f, max %.1f; %d of %d rounds)" % (
            *key, statistics.median(got) if got else float("nan"), min(got, default=float("nan")),
            max(got, default=float("nan")), len(got), len(values)))
    for s in subjects[:-1]:
        prefix = "" if s.name == "player" else s.name + ": "
        for how in ("next", "hand-over"):
            ratio_line(prefix + "first sound after %s, 60 min / 3 min" % how,
                       (s.name, "60-minute", how), (s.name, "3-minute", how), 1.2)
            for length in LENGTHS:
                ratio_line(prefix + "first sound after %s onto %s file" % (how, length),
                           (s.name, length, how), ("audacious", length, how), 1.2)

    # 200 Next presses over a list of 201 hour-long tracks, each subject once.
    folder = os.path.join(work, "next")
    os.makedirs(folder)
    for i in range(201):
        os.link(LENGTHS["60-minute"], os.path.join(folder, "%03d.mp3" % i))
    print()
    for s in subjects:
        current, playing, before, after = many_nexts(s, folder)
        reached = current == "200.mp3"
        growth = after / before if before else float("nan")
        print("%-9s 200 Nexts 0.2 s apart: at %s (the last is 200.mp3), %s; RSS %.1f MB before, "
              "%.1f MB after" % (s.name, current or "nothing", "playing" if playing else "NOT playing",
                                 before / 1024, after / 1024))
        if s.name == "audacious":
            continue
        prefix = "" if s.name == "player" else s.name + ": "
        met = reached and playing and growth <= 1.1
        print("RATIO %-52s %.2f x  (min %.2f, max %.2f; goal: the last plays, <= 1.1: %s)" % (
            prefix + "200 Nexts 0.2 s apart, RSS after / before", growth, growth, growth,
            "met" if met else "missed"))
        if not met:
            status = 1
    sys.exit(status)


main()
