#!/usr/bin/env python3
"""Measures the real game, build/quorbil, on a private Xvfb.

Usage (from the project root, after
`cmake -S . -B build -DQB_BENCH=ON && cmake --build build -j2`):

    python3 bench/realgame/measure.py [--build build] [--fall-games 2]
                                      [--memory-games 6] [--idle 6]
                                      [--floor-seconds 5] [--wait 8]
                                      [--presses 10] [--keep DIR]
                                      [--game BINARY] [--screens N]

Needs Xvfb, xdotool and ImageMagick's import (screenshots when a step
fails).  It starts `Xvfb -displayfd` at 640x480x24, first runs the bare floor
(build/bench/realgame_floor: 400 bevelled boxes and one full-screen copy a
pass, plain Allegro; once flat out, once with rest(50) after each pass as
while Down is held, once with rest(500) as while a block falls untouched;
then asleep, Allegro set up as the game sets it up and one rest() of
--wait seconds), then starts the game in a scratch copy of data/ with
build/bench/librealgame_observe.so preloaded.  The observer notes every
drop-loop pass, the falling block's top row as copied to the screen, the
game's own tick count, the centred texts and the keys taken from the
buffer (see observe.c); the game itself runs unchanged.  First a tour of
the screens that wait for the player, each left alone for --wait seconds while the
game's CPU time is read: the main menu, the help viewer, the high-score
screen, the player selection, the round message and the pause (the name
prompt is read the first time a game asks for a name).  On the way, with
the observer's input watch on, --presses presses of 30 ms (one xdotool run
each) on the sound switch and on Left and Right while a block falls, Down,
Left, Right and Up held, and from each change of the library's input state
to the game's answer.  Then through the menu (PLAY, then "1") it plays:

  * --fall-games games without touching a block: while the first block
    falls, passes per second and CPU time over --idle seconds; over all their blocks, every interval between two
    timed falls (from the placing to the first fall, then fall to fall);
  * --memory-games games with Down held, so the blocks land at once;
    a name is typed when a score asks for one.

VmRSS (/proc/PID/status) is read every second and after every game, back in
the menu.  EXIT ends the program, which must leave with status 97.  The
report goes to standard output (and with --keep into DIR, together with the
event file and the floor's output).  Exit status 0 when every step of the
run went through, whatever the figures; 1 when a step failed.

A whole run takes 6 to 8 minutes, most of it the games, whose length is
the game's own (a game with the blocks spread may clear a round and go on
to the next); a line on the way, with the seconds since the start, names
each phase and each game.  The game's CPU time is the process's own
CPU-time clock, all its threads, to the nanosecond.

--game measures another build of the game with this build's observer and
floor (a binary copied aside, or built with other options).  --screens N
measures only the waiting screens: N tours of the main menu, the help
viewer, the high-score screen, the player selection, the round message, a
block falling untouched (--idle seconds), the pause and the name prompt
(when the game's score asks for a name; the round is ended with Down held),
nothing pressed or held on the way.  Each window runs beside the floor
asleep for the same seconds on a second Xvfb of its own, so that the game
and its floor see the same machine; the summary gives each screen's points
above the floor, mean and spread over the tours.
"""

import argparse
import bisect
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TICK_MS = 10
CLK_TCK = os.sysconf("SC_CLK_TCK")

# Places on the 640x480 screen.
PLAY = (240, 274)
EXIT = (240, 424)
ONE_PLAYER = (165, 415)
SOUND = (240, 55)
HIGH = (240, 304)
HELP = (240, 334)
HELP_OK = (595, 448)
HIGH_OK = (595, 455)

# Texts the game centres on the screen, as the observer reports them.
MENU = "a menu item."
PICK = "by alternating rounds."
ROUND = "Hit ENTER to start ..."
LOST = "Sorry, End Of Game."
NAME = "your name and hit enter."


class Failed(Exception):
    pass


def cpu_seconds(pid):
    """The processor time of all the threads of a process, to the
    nanosecond: the process's own CPU-time clock (as clock_getcpuclockid
    makes it), else utime+stime of /proc/PID/stat in clock ticks."""
    try:
        return time.clock_gettime(((~pid) << 3) | 2)  # CPUCLOCK_SCHED of the process
    except OSError:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Events:
    """Reads the observer's file while the game writes it and follows the
    game: texts, waits, drop-loop passes, blocks and their timed falls."""

    def __init__(self, path):
        self.path = path
        self.file = None
        self.rest = ""
        self.seq = 0            # events seen
        self.texts = []         # (seq, t, text)
        self.loaded = False
        self.driver = None
        self.pending = None     # the last P line, a pass only if no wait follows
        # Drop-loop passes: (t_poll, blit_t, blit_ns, filled cells, ns in rest()
        # since the last poll, first pass of a block, in a game with Down held)
        self.passes = []
        self.steered = False
        self.block = None       # the falling block: dict
        self.blocks = 0
        self.falls = []         # (interval_ns, interval_ticks, expected_ticks, row)
        self.measuring_falls = False
        self.expected_ticks = 50
        self.last_row = None
        self.inputs = []        # (t, input, state) seen by the observer's watch
        self.copies = []        # t of full copies while the watch is on
        self.rests = []         # (t, ms) rest() calls while the watch is on
        self.waits = 0          # W lines
        self.reach = []         # (t, ns) a full copy's way to the X server (X lines)

    def pump(self):
        if self.file is None:
            if not os.path.exists(self.path):
                return
            self.file = open(self.path)
        data = self.file.read()
        if not data:
            return
        data = self.rest + data
        lines = data.split("\n")
        self.rest = lines.pop()
        for line in lines:
            self.take(line)

    def take(self, line):
        self.seq += 1
        kind, _, rest = line.partition(" ")
        if kind == "I":
            self.loaded = True
        elif kind == "G":
            self.driver = rest.split(" ", 1)[1]
        elif kind == "T":
            t, _, text = rest.partition(" ")
            self.texts.append((self.seq, int(t), text))
            m = re.match(r"Level\s+(\d+)\s+Round (\d+)", text)
            if m:
                num_round = (int(m.group(1)) - 1) * 4 + int(m.group(2))
                self.expected_ticks = 50 - num_round + 1  # gameTime + 1
        elif kind == "W":
            self.waits += 1
        elif kind == "M":
            t, name, state = rest.split()
            self.inputs.append((int(t), name, int(state)))
        elif kind == "B":
            self.copies.append(int(rest))
        elif kind == "X":
            t, ns = rest.split()
            self.reach.append((int(t), int(ns)))
        elif kind == "R":
            t, ms = rest.split()
            self.rests.append((int(t), int(ms)))
        elif kind == "P":
            self.settle()
            f = rest.split()
            if len(f) > 9 and int(f[9]) > 0:
                self.pending = None  # the round message's poll: no drop-loop pass
            else:
                self.pending = tuple(int(f[i]) for i in (0, 2, 3, 4, 5, 6, 7, 8))
        if kind != "P":
            self.settle()

    def settle(self):
        """The pending P line is a drop-loop pass: follow the block."""
        if self.pending is None:
            return
        t, blits, row, bt, bns, btick, cells, rest = self.pending
        self.pending = None
        self.passes.append((t, bt, bns, cells, rest, blits > 1, self.steered))
        if blits > 1 and row != 0:  # the first pass after a pause
            if self.block:
                self.block.update(row=row, t=bt, tick=btick, measured=False)
            return
        if blits > 1:  # a turn came first: a new block, placed at row 0
            self.blocks += 1
            self.block = {"row": row, "t": bt, "tick": btick, "placed": bt,
                          "measured": self.measuring_falls, "expected": self.expected_ticks}
            return
        b = self.block
        if b is None:
            return
        if row == b["row"] + 1:
            if b["measured"] and self.measuring_falls:
                self.falls.append((bt - b["t"], btick - b["tick"], b["expected"], row))
            b.update(row=row, t=bt, tick=btick)
        elif row != b["row"]:
            b.update(row=row, t=bt, tick=btick, measured=False)

    def text_since(self, seq, text):
        return any(s > seq and x == text for s, _, x in self.texts)


class Run:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.build = os.path.abspath(args.build)
        self.binary = os.path.abspath(args.game) if args.game else os.path.join(self.build,
                                                                               "quorbil")
        self.observer = os.path.join(self.build, "bench", "librealgame_observe.so")
        self.floor = os.path.join(self.build, "bench", "realgame_floor")
        self.xvfb = None
        self.xvfb_floor = None  # --screens: the floor's own server, beside the game's
        self.wms = []           # openbox on each server, for a screen other than 640x480
        self.game = None
        self.started = time.monotonic()
        self.env = None
        self.rss = []           # (t, kib)
        self.rss_after_game = []
        self.games = []         # (mode, rounds reached, name asked)
        self.last_rss = 0.0
        self.report = []
        self.shots = 0
        self.watch = os.path.join(work, "watch")
        self.waiting = []       # (screen, share of a core, seconds, passes, floor's share)
        self.name_wait = None
        self.presses = {}       # what -> (presses, seen)
        self.holds = {}         # key -> intervals between its actions, ns
        self.latency = {}       # what -> [ns from the library's change to the game's answer]

    # --- plumbing -------------------------------------------------------
    def say(self, line=""):
        print(line, flush=True)
        self.report.append(line)

    def phase(self, what):
        """A line on the way, so that a run stopped from outside shows where."""
        self.say(f"[{time.monotonic() - self.started:5.0f} s] {what}")

    def check_linking(self):
        for path in (self.binary, self.observer, self.floor):
            if not os.path.exists(path):
                raise Failed(f"{path} is missing: build with -DQB_BENCH=ON")
        ldd = subprocess.run(["ldd", self.binary], capture_output=True, text=True).stdout
        nm = subprocess.run(["nm", "-D", self.binary], capture_output=True, text=True).stdout
        undefined = {l.split()[-1] for l in nm.splitlines() if " U " in l}
        need = ["poll_joystick", "blit", "install_int_ex", "textout_centre_ex", "readkey",
                "rest"]
        missing = [n for n in need if n not in undefined]
        if "liballeg" not in ldd or missing:
            raise Failed("the game does not take Allegro from the dynamic linker "
                         f"(liballeg in ldd: {'liballeg' in ldd}; not imported: {missing})")
        self.say("interposition: the game links liballeg dynamically and imports "
                 + ", ".join(need))

    def start_xvfb(self):
        self.xvfb, self.env = self.new_xvfb()
        if self.args.screens:
            self.xvfb_floor, self.env_floor = self.new_xvfb()
        time.sleep(0.2)

    def new_xvfb(self):
        r, w = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{self.args.size}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        if not number.strip():
            raise Failed("Xvfb did not start")
        env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        if self.args.size != "640x480":
            self.start_wm(env)
        return xvfb, env

    def start_wm(self, env):
        """A real window manager on a screen larger than the game's picture,
        as on a desktop: openbox with its defaults."""
        rc = os.path.join(self.work, f"openbox-{len(self.wms)}.xml")
        with open(rc, "w") as f:
            f.write('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n')
        self.wms.append(subprocess.Popen(["openbox", "--config-file", rc, "--sm-disable"], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        end = time.monotonic() + 10
        while time.monotonic() < end:
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                 capture_output=True, text=True).stdout
            if "window id" in out:
                return
            time.sleep(0.05)
        raise Failed("openbox did not start")

    def place(self, where):
        """A place of the game's 640x480 picture on the screen: the middle of
        its square, the picture at --picture-scale, centred on the screen."""
        w, h = (int(v) for v in self.args.size.split("x"))
        k = self.args.picture_scale or max(1, min(w // 640, h // 480))
        x0, y0 = (w - 640 * k) // 2, (h - 480 * k) // 2
        return (x0 + k * where[0] + k // 2, y0 + k * where[1] + k // 2)

    def xdo(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def press(self, key, hold=0.1):
        self.xdo("keydown", key)
        time.sleep(hold)
        self.xdo("keyup", key)

    def click(self, where, hold=0.1):
        self.xdo("mousemove", *self.place(where))
        time.sleep(0.06)
        self.xdo("mousedown", 1)
        time.sleep(hold)
        self.xdo("mouseup", 1)

    def short_click(self, where, ms):
        """A left-button press of ms at the X server (one xdotool run)."""
        self.xdo("mousemove", *self.place(where), "sleep", "0.06", "mousedown", 1,
                 "sleep", f"{ms / 1000:.3f}", "mouseup", 1)

    def tap(self, key, ms):
        self.xdo("keydown", key, "sleep", f"{ms / 1000:.3f}", "keyup", key)

    def cpu_window(self, what, seconds=None):
        """The game's share of one core over --wait seconds, left alone.
        With --screens the floor sleeps on its own server at the same time,
        so that both see the same machine."""
        seconds = seconds or self.args.wait
        floor = None
        if self.args.screens:
            floor = subprocess.Popen([self.floor, "asleep", f"{seconds:.3f}"],
                                     env=self.env_floor, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
            time.sleep(0.3)  # its set-up, before its rest() begins
        self.tick()
        c0, t0 = cpu_seconds(self.game.pid), time.monotonic()
        passes = len(self.ev.passes)
        end = t0 + seconds
        while time.monotonic() < end:
            self.tick()
            time.sleep(0.05)
        c1, t1 = cpu_seconds(self.game.pid), time.monotonic()
        self.tick()
        share = (c1 - c0) / (t1 - t0)
        floor_share = None
        if floor:
            out, err = floor.communicate(timeout=seconds + 30)
            if floor.returncode != 0:
                raise Failed(f"the floor program failed asleep: {err.strip()[-200:]}")
            floor_share = self.asleep_share(out)[0]
        self.waiting.append((what, share, t1 - t0, len(self.ev.passes) - passes, floor_share))
        self.say(f"   {what}: {100 * share:.2f}% of a core over {t1 - t0:.1f} s"
                 + (f"; the floor beside it {100 * floor_share:.2f}%, "
                    f"{100 * (share - floor_share):+.2f} points" if floor else ""))
        return share

    def watching(self, on):
        if on:
            open(self.watch, "w").close()
        elif os.path.exists(self.watch):
            os.unlink(self.watch)
        time.sleep(0.7)  # the observer looks for the file twice a second

    def screenshot(self, why):
        if not self.args.keep:
            return
        self.shots += 1
        path = os.path.join(self.args.keep, f"failed-{self.shots}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.say(f"screenshot of '{why}': {path}")

    def tick(self):
        """Reads the new events and, once a second, the resident memory."""
        self.ev.pump()
        now = time.monotonic()
        if now - self.last_rss >= 1.0 and self.game.poll() is None:
            self.last_rss = now
            self.rss.append((now, rss_kib(self.game.pid)))

    def wait_for(self, done, timeout, what):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.tick()
            if done():
                return
            if self.game.poll() is not None:
                self.tick()
                if done():  # the end of the game, or what it did just before it
                    return
                raise Failed(f"the game ended (status {self.game.returncode}) "
                             f"while waiting for {what}")
            time.sleep(0.01)
        self.screenshot(what)
        raise Failed(f"no {what} within {timeout} s")

    def until(self, action, done, what, tries=4, timeout=3.0):
        """Does the action until the game shows it was taken."""
        for attempt in range(tries):
            action()
            try:
                self.wait_for(done, timeout, what)
                return
            except Failed:
                if attempt == tries - 1 or self.game.poll() is not None:
                    raise

    # --- the floor ------------------------------------------------------
    def run_floor(self, rest_ms=0, seconds=None):
        seconds = seconds or self.args.floor_seconds
        out = subprocess.run([self.floor, str(seconds), str(rest_ms)],
                             env=self.env,
                             capture_output=True, text=True,
                             timeout=seconds + 30)
        if out.returncode != 0:
            raise Failed(f"the floor program failed: {out.stderr.strip()}")
        line = out.stdout.strip()
        if self.args.keep:
            with open(os.path.join(self.args.keep, "floor.txt"), "a") as f:
                f.write(line + "\n")
        head, _, driver = line.partition(" driver=")
        floor = {k: float(v) for k, v in (p.split("=") for p in head.split())}
        floor["driver"] = driver
        return floor

    def run_asleep(self):
        """The floor of a wait: the game's Allegro set-up asleep in rest()."""
        seconds = self.args.wait
        out = subprocess.run([self.floor, "asleep", str(seconds)], env=self.env,
                             capture_output=True, text=True, timeout=seconds + 30)
        if out.returncode != 0:
            raise Failed(f"the floor program failed asleep: {out.stderr.strip()[-200:]}")
        share, asleep, driver = self.asleep_share(out.stdout)
        self.say(f"floor asleep in rest() ({asleep['asleep_seconds']} s, sound {asleep['sound']}, "
                 f"driver '{driver}'): {100 * share:.2f}% of a core")
        return share

    @staticmethod
    def asleep_share(stdout):
        head, _, driver = stdout.strip().partition(" driver=")
        asleep = dict(p.split("=") for p in head.split())
        return float(asleep["cpu_s"]) / float(asleep["asleep_seconds"]), asleep, driver

    # --- the game -------------------------------------------------------
    def start_game(self):
        gamedir = os.path.join(self.work, "game")
        os.mkdir(gamedir)
        data = os.path.join(ROOT, "data")
        for name in os.listdir(data):
            src = os.path.join(data, name)
            if name != "quoscore.dat" and os.path.isfile(src):
                shutil.copy(src, gamedir)
        events = os.path.join(self.work, "events.txt")
        self.ev = Events(events)
        env = dict(self.env, LD_PRELOAD=self.observer, QB_OBSERVE_EVENTS=events,
                   QB_OBSERVE_WATCH=self.watch)
        self.stdout = open(os.path.join(self.work, "game.out"), "w")
        self.game = subprocess.Popen([self.binary], cwd=gamedir, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.stdout,
                                     stderr=subprocess.STDOUT)
        self.wait_for(lambda: self.ev.loaded, 5, "sign of the observer in the game")

    def menu_to_first_block(self):
        """From the menu, PLAY and one player; returns at the round message."""
        time.sleep(0.5)  # the menu fades in before it looks at the mouse
        seq = self.ev.seq
        self.until(lambda: self.click(PLAY), lambda: self.ev.text_since(seq, PICK),
                   "player selection")
        time.sleep(0.3)
        seq = self.ev.seq
        self.until(lambda: self.click(ONE_PLAYER), lambda: self.ev.text_since(seq, ROUND),
                   "round message", timeout=4)

    def start_round(self):
        """The round message is up: Enter until the first block falls."""
        time.sleep(0.3)
        blocks = self.ev.blocks
        self.until(lambda: self.press("Return"), lambda: self.ev.blocks > blocks,
                   "first block of the round")

    def type_name(self):
        for ch in "meter":
            self.press(ch, 0.06)
            time.sleep(0.03)
        self.press("Return")

    def steer(self, offset):
        """Moves the new block sideways by offset columns, then holds Down."""
        self.xdo("keyup", "Down")
        for _ in range(abs(offset)):
            self.press("Left" if offset < 0 else "Right", 0.07)
            time.sleep(0.1)
        self.xdo("keydown", "Down")

    def play_game(self, mode, on_first_block=None):
        """Plays one game to its end, back in the menu.  mode "untouched"
        lets every block fall by itself; "down" holds Down, so the blocks pile
        up in the middle; "spread" also puts the blocks side by side across
        nine columns, so that groups clear and the game scores.  Returns
        whether a name was asked for."""
        hold_down = mode != "untouched"
        self.ev.steered = hold_down
        self.menu_to_first_block()
        self.start_round()
        if on_first_block:
            on_first_block()
        if hold_down:
            self.xdo("keydown", "Down")
        named = False
        seen = self.ev.seq
        start = seen
        blocks = self.ev.blocks
        offsets = [-3, 3, 0]
        while True:
            self.wait_for(lambda: self.ev.seq > seen, 120, "any sign of the game")
            new = [x for s, _, x in self.ev.texts if s > seen]
            seen = self.ev.seq
            if LOST in new or ROUND in new or MENU in new:
                if hold_down:
                    self.xdo("keyup", "Down")
            elif mode == "spread" and self.ev.blocks > blocks:
                blocks = self.ev.blocks
                self.steer(offsets[blocks % len(offsets)])
            # The prompt by its text: a readkey() alone may be the game
            # emptying its key buffer (keys a held Down left there) as a
            # round message comes up, and a name typed there starts the
            # round and pauses it.
            if not named and NAME in new:
                named = True
                time.sleep(0.3)
                if self.name_wait is None:
                    self.name_wait = self.cpu_window("name prompt (readkey)")
                self.type_name()
            if ROUND in new:
                self.start_round()
                seen = self.ev.seq
                blocks = self.ev.blocks
                if hold_down:
                    self.xdo("keydown", "Down")
            if MENU in new:
                time.sleep(1.0)
                self.tick()
                self.rss_after_game.append(rss_kib(self.game.pid))
                rounds = sum(x.startswith("Level") for s, _, x in self.ev.texts if s > start)
                self.games.append((mode, rounds + 1, named))
                return named

    def idle_window(self):
        """While the first block falls untouched: passes and CPU time."""
        self.wait_for(lambda: self.ev.block and self.ev.block["row"] >= 1, 5,
                      "first timed fall")
        x0 = cpu_seconds(self.xvfb.pid)
        c0, t0 = cpu_seconds(self.game.pid), time.monotonic_ns()
        blocks = self.ev.blocks
        end = time.monotonic() + self.args.idle
        while time.monotonic() < end:
            self.tick()
            time.sleep(0.05)
        c1, t1 = cpu_seconds(self.game.pid), time.monotonic_ns()
        x1 = cpu_seconds(self.xvfb.pid)
        self.tick()
        time.sleep(0.1)
        self.tick()
        if self.ev.blocks != blocks:
            raise Failed("the first block landed inside the idle window: shorten --idle")
        self.idle = (t0, t1, c1 - c0, x1 - x0)

    # --- the waiting screens, the presses and the held keys -----------------
    def click_until_text(self, where, text, what):
        seq = self.ev.seq
        self.until(lambda: self.click(where), lambda: self.ev.text_since(seq, text), what)
        time.sleep(1.0)  # the fade-in

    def short_presses(self):
        """Presses of 30 ms on the sound switch (an even number, so the
        sound ends as it was): each must redraw the menu."""
        n = self.args.presses
        seq = self.ev.seq
        for _ in range(n):
            self.short_click(SOUND, 30)
            time.sleep(0.8)
        time.sleep(0.5)
        self.tick()
        seen = sum(1 for q, _, x in self.ev.texts if q > seq and x == MENU)
        self.presses["sound switch, mouse 30 ms"] = (n, seen)

    def key_taps(self):
        """Taps of 30 ms on Left and Right while a block falls: each must
        make exactly one side step (one rest(100) after the library saw it)."""
        n = self.args.presses
        sent = []
        for k in range(n):
            key = "Left" if k % 2 == 0 else "Right"
            self.tick()
            sent.append(time.monotonic_ns())  # the observer's clock too
            self.tap(key, 30)
            time.sleep(0.4)
        sent.append(time.monotonic_ns())
        self.tick()
        steps = [sum(1 for r, ms in self.ev.rests if a <= r < b and ms == 100)
                 for a, b in zip(sent, sent[1:])]
        self.presses["Left/Right, key 30 ms, exactly one side step"] = (
            n, sum(k == 1 for k in steps))

    def hold(self, key, seconds, ms):
        """Holds a key; the intervals between the rest(ms) calls of its
        passes, and the time from the library seeing it to the first."""
        self.tick()
        start = len(self.ev.rests)
        self.xdo("keydown", key)
        time.sleep(seconds)
        self.xdo("keyup", key)
        time.sleep(0.3)
        self.tick()
        times = [t for t, m in self.ev.rests[start:] if m == ms]
        self.holds.setdefault(key, []).extend(b - a for a, b in zip(times, times[1:]))

    def latencies(self):
        """From each change the watch saw in the library's state to the
        game's answer: a copy of the back buffer after a mouse press (the
        pressed button shown), a rest() after a key (the move made, its
        sound started)."""
        # The watch looks every 0.2 ms but runs late when the machine is
        # busy: an answer up to 10 ms before the watch saw the change is the
        # answer to it, and counts as 0 ms.
        ev = self.ev
        copies, rests = sorted(ev.copies), sorted(t for t, _ in ev.rests)
        early = 10_000_000
        for t, name, state in ev.inputs:
            if state != 1:
                continue
            answers = (copies if name == "mouse1" else
                       rests if name in ("down", "left", "right", "up") else None)
            if answers is None:
                continue
            i = bisect.bisect_left(answers, t - early)
            what = ("mouse press to pressed button shown" if name == "mouse1"
                    else f"key {name} to its first move")
            d = answers[i] - t if i < len(answers) else None
            self.latency.setdefault(what, []).append(
                max(0, d) if d is not None and d < 100_000_000 else None)

    def screens_to_round(self, on_menu=None):
        """From the menu, each waiting screen left alone on the way to the
        first block of a round: the menu (then on_menu), the help viewer,
        the high-score screen, the player selection, the round message."""
        self.cpu_window("main menu")
        if on_menu:
            on_menu()
        self.click_until_text(HELP, "General", "help viewer")
        self.cpu_window("help viewer")
        self.click_until_text(HELP_OK, MENU, "menu after help")
        self.click_until_text(HIGH, "Singles", "high-score screen")
        self.cpu_window("high-score screen")
        self.click_until_text(HIGH_OK, MENU, "menu after the high scores")
        seq = self.ev.seq
        self.until(lambda: self.click(PLAY), lambda: self.ev.text_since(seq, PICK),
                   "player selection")
        time.sleep(0.5)
        self.cpu_window("player selection")
        seq = self.ev.seq
        self.until(lambda: self.click(ONE_PLAYER), lambda: self.ev.text_since(seq, ROUND),
                   "round message", timeout=4)
        time.sleep(0.5)
        self.cpu_window("round message")
        self.start_round()

    def pause_window(self):
        """The pause on the falling block, left alone; then play on."""
        self.press("Return")
        time.sleep(1.5)  # the ten strips
        self.cpu_window("pause")
        if self.waiting[-1][3]:
            raise Failed("the drop loop ran in the pause")
        self.press("Return")
        time.sleep(1.5)

    def presses_in_menu(self):
        self.watching(True)
        self.short_presses()
        self.watching(False)

    def tour(self):
        """Every waiting screen left alone; the presses and held keys."""
        self.say("waiting screens, the game left alone:")
        self.screens_to_round(self.presses_in_menu)

        self.watching(True)
        self.key_taps()
        blocks = self.ev.blocks
        self.hold("Down", 0.6, 50)
        self.wait_for(lambda: self.ev.blocks > blocks, 15, "the next block")
        time.sleep(0.3)
        for key in ("Left", "Right", "Up"):
            self.hold(key, 1.0, 100)
        self.watching(False)

        # The pause on a fresh block, long before it can land.
        blocks = self.ev.blocks
        self.wait_for(lambda: self.ev.blocks > blocks and self.ev.block["row"] >= 1, 15,
                      "a timed fall of the next block")
        self.pause_window()
        seq = self.ev.seq
        self.until(lambda: self.press("Escape"), lambda: self.ev.text_since(seq, MENU),
                   "menu after Esc")
        time.sleep(1.0)
        self.latencies()

    def tour_screens(self):
        """--screens: one tour of the waiting screens, nothing pressed or
        held on the way, a block falling untouched among them; the round is
        ended with Down held, for the name prompt."""
        self.screens_to_round()
        self.wait_for(lambda: self.ev.block and self.ev.block["row"] >= 1, 5,
                      "first timed fall")
        blocks = self.ev.blocks
        self.cpu_window("block falling untouched", self.args.idle)
        if self.ev.blocks != blocks:
            raise Failed("the first block landed inside its window: shorten --idle")
        self.pause_window()
        # Down held to the end of the game (through any round it clears).
        seq = self.ev.seq
        self.xdo("keydown", "Down")
        while True:
            self.wait_for(lambda: any(self.ev.text_since(seq, x) for x in (LOST, ROUND)),
                          120, "the end of the game with Down held")
            if self.ev.text_since(seq, LOST):
                break
            self.xdo("keyup", "Down")
            seq = self.ev.seq
            self.start_round()
            self.xdo("keydown", "Down")
        self.xdo("keyup", "Down")
        self.wait_for(lambda: any(self.ev.text_since(seq, x) for x in (NAME, MENU)), 20,
                      "the name prompt or the menu")
        if self.ev.text_since(seq, NAME):
            time.sleep(0.3)
            self.cpu_window("name prompt (readkey)")
            seq = self.ev.seq
            self.type_name()
            self.wait_for(lambda: self.ev.text_since(seq, MENU), 20, "menu after the name")
        else:
            self.wait_for(lambda: self.ev.text_since(seq, MENU), 20, "menu after the game")
        time.sleep(1.0)

    def leave(self):
        time.sleep(0.5)
        self.until(lambda: self.click(EXIT), lambda: self.game.poll() is not None,
                   "end of the program", tries=2, timeout=5)
        return self.game.returncode

    def run(self):
        self.check_linking()
        self.start_xvfb()
        if self.args.screens:
            return self.run_screens()
        self.phase("the floor")
        floor = self.run_floor()
        floor_rest = self.run_floor(50)
        self.floor_idle = self.run_floor(500, 2 * self.args.floor_seconds)
        self.asleep = self.run_asleep()
        self.start_game()
        self.wait_for(lambda: self.ev.text_since(0, MENU), 20, "main menu")
        time.sleep(1.0)
        self.tick()
        rss_menu = rss_kib(self.game.pid)
        self.phase("the tour of the waiting screens")
        self.tour()

        self.ev.measuring_falls = True
        names = 0
        games = self.args.fall_games + self.args.memory_games
        for g in range(self.args.fall_games):
            self.phase(f"game {g + 1} of {games}: untouched")
            names += self.play_game("untouched", self.idle_window if g == 0 else None)
        self.ev.measuring_falls = False
        for g in range(self.args.memory_games):
            mode = "spread" if g % 2 == 0 else "down"
            self.phase(f"game {self.args.fall_games + g + 1} of {games}: {mode}")
            names += self.play_game(mode)
        self.phase("EXIT")
        status = self.leave()
        self.ev.pump()
        self.figures(floor, floor_rest, rss_menu, names, status)
        return status == 97

    def run_screens(self):
        """--screens N: N tours of the waiting screens, each window beside a
        floor asleep over the same seconds; then EXIT."""
        self.start_game()
        self.wait_for(lambda: self.ev.text_since(0, MENU), 20, "main menu")
        time.sleep(1.0)
        for k in range(self.args.screens):
            self.phase(f"tour {k + 1} of {self.args.screens}")
            self.tour_screens()
        self.tick()
        rss = rss_kib(self.game.pid)
        status = self.leave()
        self.say(f"VmRSS in the menu after the tours: {rss} KiB")
        self.say()
        self.say(f"waiting screens, {self.args.screens} tours, {self.args.wait:g} s a window "
                 f"({self.args.idle:g} s for the falling block), each beside the floor "
                 "asleep over the same seconds on a server of its own; percent of a core:")
        self.say(f"   {'screen':26s} {'game, mean':>10s} {'floor, mean':>11s} "
                 f"{'points above the floor: mean':>28s} {'sd':>5s} {'min':>6s} {'max':>6s}")
        order = []
        for what, *_ in self.waiting:
            if what not in order:
                order.append(what)
        for what in order:
            rows = [(g, f) for w, g, _, _, f in self.waiting if w == what]
            diff = [100 * (g - f) for g, f in rows]
            sd = statistics.stdev(diff) if len(diff) > 1 else 0.0
            self.say(f"   {what:26s} {100 * statistics.mean(g for g, _ in rows):10.2f} "
                     f"{100 * statistics.mean(f for _, f in rows):11.2f} "
                     f"{statistics.mean(diff):+28.2f} {sd:5.2f} {min(diff):+6.2f} "
                     f"{max(diff):+6.2f}")
        self.reach_figures()
        self.say(f"program ended with status {status}")
        return status == 97

    def reach_figures(self):
        """From the end of a full copy of the back buffer to the flush of the
        connection that takes it to the X server."""
        ms = sorted(ns / 1e6 for _, ns in self.ev.reach)
        if not ms:
            self.say("a copy's way to the X server: no copy seen reaching it")
            return
        p95 = ms[min(len(ms) - 1, int(0.95 * len(ms)))]
        self.say(f"a copy's way to the X server ({self.args.size}, {len(ms)} copies): "
                 f"median {statistics.median(ms):.2f} ms, 95th percentile {p95:.2f} ms, "
                 f"max {ms[-1]:.2f} ms; within 17 ms: {sum(m <= 17 for m in ms)} of {len(ms)}")

    # --- figures --------------------------------------------------------
    def figures(self, floor, floor_rest, rss_menu, names, status):
        ev = self.ev
        t0, t1, cpu, xcpu = self.idle
        wall = (t1 - t0) / 1e9
        window = [p for p in ev.passes if t0 <= p[0] <= t1]
        # A pass's own time: from poll to poll, less the time spent asleep
        # (rest() or the waits between two looks at the input) before it.
        gaps = [(b[0] - a[0] - b[4]) / 1e3 for a, b in zip(window, window[1:])]
        waits = [b[4] / 1e6 for b in window[1:]]
        blit_us = statistics.mean(p[2] for p in window) / 1e3
        pass_us = statistics.mean(gaps)
        self.say(f"display driver: game '{ev.driver}', floor '{floor['driver']}'")
        self.say()
        self.say(f"1. drop loop, first block falling untouched for {wall:.2f} s:")
        self.say(f"   {len(window)} passes, {len(window) / wall:.1f} passes/s; "
                 f"pass (asleep time left out) mean {pass_us:.1f} us, "
                 f"median {statistics.median(gaps):.1f} us, "
                 f"min {min(gaps):.1f} us, max {max(gaps):.1f} us; "
                 f"copy to the screen mean {blit_us:.1f} us; asleep before a pass mean "
                 f"{statistics.mean(waits):.1f} ms")
        self.say(f"   game CPU (utime+stime) {cpu:.2f} s = {100 * cpu / wall:.2f}% of one core "
                 f"(floor asleep {100 * self.asleep:.2f}%), "
                 f"{1e6 * cpu / max(1, len(window)):.1f} us a pass; "
                 f"Xvfb CPU {xcpu:.2f} s = {100 * xcpu / wall:.0f}%")

        self.say()
        falls = ev.falls
        self.say(f"2. timed falls over {self.args.fall_games} untouched game(s): "
                 f"{len(falls)} intervals")
        if falls:
            dev = [(ns / 1e6) - exp * TICK_MS for ns, _, exp, _ in falls]
            within = sum(abs(d) <= TICK_MS for d in dev)
            ticks = sorted({(t, exp) for _, t, exp, _ in falls})
            self.say(f"   deviation from (gameTime+1) x 10 ms: min {min(dev):+.3f} ms, "
                     f"max {max(dev):+.3f} ms, mean {statistics.mean(dev):+.3f} ms, "
                     f"mean |dev| {statistics.mean(abs(d) for d in dev):.3f} ms")
            self.say(f"   within one tick (10 ms): {within} of {len(dev)}; "
                     f"in ticks (seen, expected): {ticks}")
            self.say("   every interval, ms: " + " ".join(f"{ns / 1e6:.2f}"
                                                       for ns, _, _, _ in falls))

        self.say()
        games = self.args.fall_games + self.args.memory_games
        after = self.rss_after_game
        self.say(f"3. resident memory over {games} whole games ({names} asked for a name):")
        self.say(f"   VmRSS in the menu before the first game {rss_menu} KiB; "
                 f"after each game: {' '.join(map(str, after))} KiB")
        for k, ((mode, rounds, named), kib) in enumerate(zip(self.games, after), 1):
            self.say(f"   game {k}: {mode:9s} rounds played {rounds}, "
                     f"name asked: {'yes' if named else 'no '}, VmRSS after it {kib} KiB")
        if after:
            rest = after[1:] or after
            self.say(f"   after game 1 {after[0]} KiB, highest after a later game "
                     f"{max(rest)} KiB: growth {max(rest) - after[0]} KiB; "
                     f"highest sample of the run {max(k for _, k in self.rss)} KiB "
                     f"({len(self.rss)} samples, one a second)")

        self.say()
        ratio = pass_us / floor["pass_us_mean"]
        self.say(f"4. floor ({floor['seconds']:.1f} s, same Xvfb): {floor['passes']:.0f} passes, "
                 f"{floor['passes_per_s']:.0f} passes/s; pass mean {floor['pass_us_mean']:.1f} us "
                 f"(draw {floor['draw_us_mean']:.1f} us + copy {floor['blit_us_mean']:.1f} us), "
                 f"median {floor['pass_us_median']:.1f} us; CPU {floor['cpu_s']:.2f} s")
        self.say(f"   game pass / floor pass = {ratio:.2f} (mean), "
                 f"{statistics.median(gaps) / floor['pass_us_median']:.2f} (median); "
                 f"the untouched first block: {statistics.mean(p[3] for p in window):.0f} "
                 f"cells filled")
        fi = self.floor_idle
        self.say(f"   floor with rest(500) after each pass, as a pass of a block falling "
                 f"untouched: {fi['passes']:.0f} passes, pass mean {fi['pass_us_mean']:.1f} us "
                 f"(draw {fi['draw_us_mean']:.1f} us + copy {fi['blit_us_mean']:.1f} us); "
                 f"game pass / this floor pass = {pass_us / fi['pass_us_mean']:.2f} (mean)")
        self.say(f"   floor with rest(50) after each pass: {floor_rest['passes']:.0f} passes, "
                 f"pass mean {floor_rest['pass_us_mean']:.1f} us (draw "
                 f"{floor_rest['draw_us_mean']:.1f} us + copy {floor_rest['blit_us_mean']:.1f} us), "
                 f"median {floor_rest['pass_us_median']:.1f} us")
        # With Down held a pass also waits 50 ms in rest(); without the wait,
        # the pass's own cost, by how full the field was.
        steered = [(b[0] - a[0] - b[4]) / 1e3 for a, b in zip(ev.passes, ev.passes[1:])
                   if a[6] and b[6] and not b[5] and b[4] > 0]
        cells = [b[3] for a, b in zip(ev.passes, ev.passes[1:])
                 if a[6] and b[6] and not b[5] and b[4] > 0]
        if steered:
            self.say("   passes of the games with Down held, their rest() left out, "
                     "by filled cells (x the floor with rest(50)):")
            for lo, hi in ((0, 99), (100, 199), (200, 299), (300, 400)):
                part = [c for c, n in zip(steered, cells) if lo <= n <= hi]
                if part:
                    m = statistics.mean(part)
                    self.say(f"     {lo:3d}-{hi:3d} cells: {len(part):5d} passes, mean "
                             f"{m:.1f} us, median {statistics.median(part):.1f} us, "
                             f"{m / floor_rest['pass_us_mean']:.2f} x floor")
        self.say()
        self.say(f"5. waiting screens, {self.args.wait:.0f} s each, against the floor asleep in "
                 f"rest() ({100 * self.asleep:.2f}% of a core):")
        idle_share = cpu / wall
        for what, share, secs, *_ in self.waiting + [("block falling untouched", idle_share,
                                                      wall, 0)]:
            self.say(f"   {what:28s} {100 * share:6.2f}% of a core, "
                     f"{100 * (share - self.asleep):+6.2f} points from the floor")

        self.say()
        self.say("6. short presses (30 ms at the X server):")
        for what, (n, seen) in self.presses.items():
            self.say(f"   {what}: {seen} of {n}")
        self.say("   held keys, interval between two moves (from the rest() of each pass):")
        for key, gaps_ns in self.holds.items():
            if gaps_ns:
                ms = [g / 1e6 for g in gaps_ns]
                self.say(f"     {key:5s}: {len(ms)} intervals, mean {statistics.mean(ms):.2f} ms, "
                         f"median {statistics.median(ms):.2f} ms, min {min(ms):.2f}, "
                         f"max {max(ms):.2f}; {1000 / statistics.mean(ms):.2f} moves/s")
        self.say("   from the library's change (watched every 0.2 ms) to the game's answer:")
        for what, ns in self.latency.items():
            ms = [x / 1e6 for x in ns if x is not None]
            none = len(ns) - len(ms)
            first = sum(1 for x in ns if x == 0)
            if ms:
                self.say(f"     {what}: {len(ms)} times, mean {statistics.mean(ms):.2f} ms, "
                         f"median {statistics.median(ms):.2f} ms, max {max(ms):.2f} ms "
                         f"({first} answered before the watch saw it; "
                         f"{none} without an answer within 100 ms)")
        self.say()
        self.reach_figures()
        self.say(f"program ended with status {status}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--fall-games", type=int, default=2)
    ap.add_argument("--memory-games", type=int, default=6)
    ap.add_argument("--idle", type=float, default=6.0,
                    help="seconds of the first block's untouched fall to time")
    ap.add_argument("--floor-seconds", type=float, default=5.0)
    ap.add_argument("--wait", type=float, default=8.0,
                    help="seconds on each waiting screen, and of the floor asleep")
    ap.add_argument("--presses", type=int, default=10,
                    help="30 ms presses of the mouse and of the keys (even)")
    ap.add_argument("--keep", help="directory for the report, events and screenshots")
    ap.add_argument("--game", help="the game binary to measure (default: BUILD/quorbil); "
                    "the observer and the floor still come from --build")
    ap.add_argument("--screens", type=int, default=0, metavar="N",
                    help="only the waiting screens and the untouched fall, N tours, each "
                         "window beside the floor asleep at the same time")
    ap.add_argument("--size", default="640x480", metavar="WxH",
                    help="the X screen's size; any other than 640x480 gets a window manager "
                         "(openbox), as a desktop has")
    ap.add_argument("--picture-scale", type=int, default=0, metavar="K",
                    help="the scale of the game's picture on that screen, centred (default: "
                         "the largest that fits, as the game shows it full screen; 1 for a "
                         "game that shows it unscaled)")
    args = ap.parse_args()
    if not re.fullmatch(r"\d+x\d+", args.size):
        ap.error("--size is WIDTHxHEIGHT")
    if args.fall_games < 1:
        ap.error("--fall-games must be at least 1")
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)

    work = tempfile.mkdtemp(prefix="quorbil-measure-")
    run = Run(args, work)
    ok = False
    try:
        ok = run.run()
    except Failed as e:
        run.say(f"measurement failed: {e}")
    finally:
        if run.game and run.game.poll() is None:
            run.game.kill()
            run.game.wait()
        for wm in run.wms:
            wm.terminate()
            wm.wait()
        for xvfb in (run.xvfb, run.xvfb_floor):
            if xvfb:
                xvfb.terminate()
                xvfb.wait()
        if args.keep:
            for name in ("events.txt", "game.out"):
                if os.path.exists(os.path.join(work, name)):
                    shutil.copy(os.path.join(work, name), args.keep)
            with open(os.path.join(args.keep, "report.txt"), "w") as f:
                f.write("\n".join(run.report) + "\n")
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
