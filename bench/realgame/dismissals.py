#!/usr/bin/env python3
"""Dismisses the round message with Enter over and over on the real game,
then types a name at the name prompt: the key buffer must still take keys.

Usage (from the project root, after
`cmake -S . -B build && cmake --build build -j8`, with the tests and the
benchmarks built):

    python3 bench/realgame/dismissals.py [--build build] [--count 1000]
                                         [--check-every 100] [--keep DIR]

Each dismissal is what once killed the key buffer now and then: PLAY, "1",
Enter held 0.1 s at the round message (the game empties the key buffer the
moment it sees Enter down, while the input thread is still adding the key),
then Esc back to the menu once the first block shows.  After every
--check-every dismissals, and after the last, one game is played to its end
with points (random() scripted, Down held) and a name is typed at the
prompt; it must reach the score file.  Runs on a private Xvfb with the
observer of measure.py preloaded.  Exit status 0 when every dismissal went
through and every name arrived.
"""

import argparse
import os
import sys
import tempfile
import shutil
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

# Two blocks of one colour that clear as they land, then blocks that never
# clear until the top fills: a game that ends with points.
LATIN = "1,0,1,1,1,2,1,1,1,2,1,0,1,2,1,0,1,1"
POINTS_THEN_LATIN = ",".join(["1,0"] * 18 + [LATIN] * 12)
# A caption of the score panel, drawn at every turn.
PANEL = "Last Score"


class Dismissals(measure.Run):
    def start_game(self):
        random_preload = os.path.join(self.build, "tests", "libqbtest_random.so")
        if not os.path.exists(random_preload):
            raise measure.Failed(f"{random_preload} is missing: build with the tests")
        self.env = dict(self.env, QB_RANDOM=POINTS_THEN_LATIN)
        self.observer = self.observer + ":" + random_preload
        super().start_game()

    def enter_round(self):
        """Enter held 0.1 s at the round message, until the score panel of
        the round's first turn shows."""
        time.sleep(0.3)
        seq = self.ev.seq
        self.until(lambda: self.press("Return", 0.1),
                   lambda: self.ev.text_since(seq, PANEL), "first turn after Enter")

    def dismiss(self):
        """PLAY, one player, Enter at the round message, Esc at the first turn."""
        self.menu_to_first_block()
        self.enter_round()
        seq = self.ev.seq
        self.until(lambda: self.press("Escape"), lambda: self.ev.text_since(seq, measure.MENU),
                   "menu after Esc", timeout=5)
        time.sleep(0.3)

    def name_game(self, name):
        """A game with points to its end; the name typed must reach the file."""
        self.menu_to_first_block()
        self.enter_round()
        self.xdo("keydown", "Down")
        seq = self.ev.seq
        try:
            self.wait_for(lambda: self.ev.text_since(seq, measure.NAME), 60, "name prompt")
        finally:
            self.xdo("keyup", "Down")
        time.sleep(0.3)
        seq = self.ev.seq
        for ch in name:
            self.press(ch, 0.06)
            time.sleep(0.03)
        self.press("Return")
        self.wait_for(lambda: self.ev.text_since(seq, measure.MENU), 20,
                      "menu after the name (the prompt took no keys)")
        with open(os.path.join(self.work, "game", "quoscore.dat"), "rb") as f:
            first = f.read(30).split(b"\0")[0].decode("latin-1")
        if first != name:
            raise measure.Failed(f"first all-time name is '{first}', typed '{name}'")
        time.sleep(0.5)

    def run(self):
        self.start_xvfb()
        self.start_game()
        self.wait_for(lambda: self.ev.text_since(0, measure.MENU), 20, "main menu")
        time.sleep(1.0)
        t0 = time.monotonic()
        done = names = 0
        try:
            while done < self.args.count:
                self.dismiss()
                done += 1
                if done % self.args.check_every == 0 or done == self.args.count:
                    names += 1
                    self.name_game("k%d" % done)
                    self.say(f"{done} dismissals, name {names} typed and stored "
                             f"({time.monotonic() - t0:.0f} s)")
        finally:
            self.say(f"dismissals by Enter: {done} of {self.args.count}; "
                     f"names typed and stored: {names}")
        status = self.leave()
        self.say(f"program ended with status {status}")
        return status == 97


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(measure.ROOT, "build"))
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--check-every", type=int, default=100)
    ap.add_argument("--keep", help="directory for the report and screenshots")
    args = ap.parse_args()
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    work = tempfile.mkdtemp(prefix="quorbil-dismissals-")
    run = Dismissals(args, work)
    ok = False
    try:
        ok = run.run()
    except measure.Failed as e:
        run.say(f"run failed: {e}")
    finally:
        if run.game and run.game.poll() is None:
            run.game.kill()
            run.game.wait()
        if run.xvfb:
            run.xvfb.kill()
            run.xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
