"""The game's thirteen sounds, synthesised (additive and FM synthesis with
envelopes) and written as 16-bit mono PCM WAV files at 22050 Hz.

  qbclear1..5  a rising series of bell arpeggios for the groups of a chain
  qbpause      soft wooden tock, repeated while the pause strips roll in/out
  qbstart      title and menu music, an 8-second loop (I-vi-IV-V in C)
  qbdrop       short thud for moving and dropping the block (played quietly)
  qbgong       game over gong
  qblevel      round start fanfare
  qbspin       quick upward swish for spinning the block
  qbhigh       high-score fanfare
  qbclick      button click
The music loop is rendered with wrap-around (what sounds past its end is
added to its start), so it repeats without a click.
"""
import math
import struct

RATE = 22050
TAU = 2 * math.pi
PEAK = 0.84            # about -1.5 dBFS


def hz(semitones_from_a4):
    return 440.0 * 2 ** (semitones_from_a4 / 12)


NOTE = {n: i for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


def pitch(name):
    """'C5' -> frequency in Hz."""
    return hz(NOTE[name[:-1]] - 9 + 12 * (int(name[-1]) - 4))


class Noise:
    """Deterministic white noise (a 32-bit linear congruential generator)."""

    def __init__(self, seed=1):
        self.s = seed

    def __call__(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s / 2147483648.0 - 1.0


class Track:
    def __init__(self, seconds, loop=False):
        self.n = int(round(seconds * RATE))
        self.buf = [0.0] * self.n
        self.loop = loop

    def add(self, start, samples, gain=1.0):
        i0 = int(round(start * RATE))
        for k, v in enumerate(samples):
            i = i0 + k
            if self.loop:
                i %= self.n
            elif i >= self.n:
                break
            self.buf[i] += v * gain

    def finish(self, fade_out=0.004):
        """Remove DC, fade the ends of a one-shot sound, normalise the peak."""
        b, n = self.buf, self.n
        if self.loop:
            w = [1.0] * n
        else:
            fi, fo = int(0.002 * RATE), max(1, int(fade_out * RATE))
            w = [min(1.0, k / fi, (n - 1 - k) / fo) for k in range(n)]
            b = [v * wk for v, wk in zip(b, w)]
        # take the mean out in the shape of the fade, so the ends stay at zero
        c = sum(b) / sum(w)
        b = [v - c * wk for v, wk in zip(b, w)]
        peak = max(abs(v) for v in b) or 1.0
        return [v * PEAK / peak for v in b]


def env(t, attack, decay, dur=None, release=0.01):
    """Attack then exponential decay (time constant `decay`), released at dur."""
    a = t / attack if t < attack else math.exp(-(t - attack) / decay)
    if dur is not None and t > dur:
        a *= max(0.0, 1 - (t - dur) / release)
    return a


def tone(freq, seconds, partials=((1, 1.0),), attack=0.005, decay=0.3, dur=None,
         release=0.02, vibrato=0.0, glide=0.0):
    """Additive tone: partials (ratio, amplitude[, decay factor]) under an envelope."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phases = [0.0] * len(partials)
    for i in range(n):
        t = i / RATE
        f = freq * (1 + glide * t) * (1 + vibrato * math.sin(TAU * 5.5 * t) * min(1, t * 4))
        e = env(t, attack, decay, dur, release)
        s = 0.0
        for k, p in enumerate(partials):
            fr = f * p[0]
            if fr < RATE / 2 * 0.9:
                phases[k] += TAU * fr / RATE
                pe = math.exp(-t / (decay * p[2])) if len(p) > 2 else 1.0
                s += p[1] * pe * math.sin(phases[k])
        out[i] = s * e
    return out


def fm(freq, seconds, ratio, index, attack=0.002, decay=0.4, index_decay=0.15):
    """Two-operator FM: bell and mallet sounds."""
    n = int(seconds * RATE)
    out = [0.0] * n
    for i in range(n):
        t = i / RATE
        mod = index * math.exp(-t / index_decay) * math.sin(TAU * freq * ratio * t)
        out[i] = env(t, attack, decay) * math.sin(TAU * freq * t + mod)
    return out


def noise_burst(seconds, decay, seed, tone_mix=0.0, colour=0.5):
    """Decaying noise, smoothed by a one-pole low-pass (colour 0 dark .. 1 bright)."""
    rnd, n = Noise(seed), int(seconds * RATE)
    out, lp = [0.0] * n, 0.0
    for i in range(n):
        t = i / RATE
        lp += (rnd() - lp) * colour
        out[i] = lp * math.exp(-t / decay)
    return out


BRASS = ((1, 1.0), (2, 0.55), (3, 0.4), (4, 0.25), (5, 0.16), (6, 0.1), (7, 0.06))
ORGAN = ((1, 1.0), (2, 0.35), (3, 0.18), (4, 0.08))
MARIMBA = ((1, 1.0, 1.0), (3.93, 0.25, 0.25), (10.0, 0.05, 0.1))


# ------------------------------------------------------------ the sounds
def clear(k):
    """Group clear k of a chain (1..5): a bell arpeggio, a step higher each time."""
    root = pitch("C5") * 2 ** ([0, 2, 4, 7, 9][k - 1] / 12)
    tr = Track(0.6)
    for j, semis in enumerate((0, 4, 7, 12)):
        f = root * 2 ** (semis / 12)
        tr.add(0.045 * j, fm(f, 0.5, 3.5, 1.8 + 0.2 * k, decay=0.16, index_decay=0.08), 0.5)
        tr.add(0.045 * j, tone(f * 2, 0.4, ((1, 1.0),), attack=0.002, decay=0.1), 0.12)
    return tr.finish(0.05)


def pause():
    tr = Track(0.09)
    tr.add(0, tone(pitch("E5"), 0.09, MARIMBA, attack=0.001, decay=0.025, glide=-1.5))
    return tr.finish(0.02)


def drop():
    tr = Track(0.06)
    tr.add(0, tone(170, 0.06, ((1, 1.0), (2.1, 0.4, 0.5)), attack=0.001, decay=0.018, glide=-4.0))
    tr.add(0, noise_burst(0.02, 0.004, 7, colour=0.35), 0.5)
    return tr.finish(0.015)


def click():
    tr = Track(0.035)
    tr.add(0, tone(1800, 0.035, ((1, 1.0), (2.7, 0.3)), attack=0.0005, decay=0.006))
    tr.add(0, noise_burst(0.01, 0.002, 3, colour=0.8), 0.5)
    return tr.finish(0.01)


def spin():
    tr = Track(0.14)
    tr.add(0, tone(300, 0.14, ((1, 1.0), (2, 0.3), (3, 0.12)), attack=0.01, decay=0.06, glide=9.0))
    tr.add(0, noise_burst(0.14, 0.05, 11, colour=0.15), 0.25)
    return tr.finish(0.03)


def gong():
    tr = Track(3.0)
    base = 98.0
    parts = ((1, 1.0, 1.0), (1.483, 0.7, 0.8), (1.932, 0.55, 0.6), (2.546, 0.45, 0.45),
             (2.98, 0.35, 0.35), (3.68, 0.25, 0.25), (4.41, 0.18, 0.18), (5.23, 0.1, 0.12))
    tr.add(0, tone(base, 3.0, parts, attack=0.006, decay=1.6))
    tr.add(0, tone(base * 1.004, 3.0, parts[:4], attack=0.01, decay=1.4), 0.5)
    tr.add(0, noise_burst(0.12, 0.03, 5, colour=0.2), 0.3)
    return tr.finish(0.3)


def level():
    tr = Track(1.1)
    for j, name in enumerate(("G4", "C5", "E5")):
        tr.add(0.09 * j, tone(pitch(name), 0.2, BRASS, attack=0.012, decay=0.12, dur=0.08,
                              release=0.05), 0.5)
    for name in ("C5", "E5", "G5", "C6"):
        tr.add(0.27, tone(pitch(name), 0.8, BRASS, attack=0.02, decay=0.35, dur=0.55,
                          release=0.2, vibrato=0.004), 0.3)
    return tr.finish(0.1)


def high():
    tr = Track(2.0)
    motif = [("G4", 0.0, 0.1), ("G4", 0.13, 0.1), ("G4", 0.26, 0.1), ("C5", 0.4, 0.3),
             ("E5", 0.75, 0.12), ("D5", 0.9, 0.12), ("E5", 1.05, 0.12)]
    for name, at, length in motif:
        tr.add(at, tone(pitch(name), length + 0.2, BRASS, attack=0.015, decay=0.3, dur=length,
                        release=0.06, vibrato=0.003), 0.45)
    for name in ("C5", "E5", "G5", "C6"):
        tr.add(1.2, tone(pitch(name), 0.8, BRASS, attack=0.03, decay=0.45, dur=0.5,
                         release=0.25, vibrato=0.005), 0.28)
    for j in range(8):
        tr.add(1.2 + 0.05 * j, fm(pitch("C6") * 2 ** ((j % 4) * 4 / 12), 0.4, 3.5, 1.2,
                                   decay=0.12, index_decay=0.06), 0.08)
    return tr.finish(0.15)


def start():
    """Title music: 4 bars of 4/4 at 120 bpm, I-vi-IV-V in C, as a loop."""
    beat = 0.5
    tr = Track(16 * beat, loop=True)
    chords = [("C3", ("C4", "E4", "G4")), ("A2", ("A3", "C4", "E4")),
              ("F2", ("F3", "A3", "C4")), ("G2", ("G3", "B3", "D4"))]
    for bar, (bass, triad) in enumerate(chords):
        t0 = bar * 4 * beat
        for k in range(8):                    # bass: eighth notes, octave on the offbeats
            f = pitch(bass) * (2 if k % 2 else 1)
            tr.add(t0 + k * beat / 2, tone(f, 0.3, ((1, 1.0), (2, 0.5), (3, 0.25), (4, 0.1)),
                                           attack=0.004, decay=0.12, dur=0.2, release=0.04), 0.32)
        arp = [triad[0], triad[1], triad[2], triad[1]]
        for k in range(16):                   # marimba arpeggio in sixteenths, an octave up
            name = arp[k % 4]
            f = pitch(name) * 2
            tr.add(t0 + k * beat / 4, tone(f, 0.25, MARIMBA, attack=0.002, decay=0.09), 0.12)
        for name in triad:                    # soft pad under the bar
            tr.add(t0, tone(pitch(name), 4 * beat, ORGAN, attack=0.25, decay=6.0,
                            dur=4 * beat - 0.3, release=0.25), 0.05)
    melody = [("E5", 0, 1), ("G5", 1, 1), ("C6", 2, 1.5), ("B5", 3.5, 0.5),
              ("A5", 4, 1), ("E5", 5, 1), ("C5", 6, 1.5), ("E5", 7.5, 0.5),
              ("F5", 8, 1), ("A5", 9, 1), ("C6", 10, 1), ("A5", 11, 1),
              ("G5", 12, 1.5), ("F5", 13.5, 0.5), ("D5", 14, 1), ("B4", 15, 1)]
    for name, at, length in melody:
        tr.add(at * beat, tone(pitch(name), length * beat + 0.15, ((1, 1.0), (2, 0.3), (3, 0.2),
                                                                    (5, 0.06)),
                               attack=0.01, decay=1.2, dur=length * beat - 0.06, release=0.08,
                               vibrato=0.004), 0.2)
    for k in range(16):                       # drums: kick on 1 and 3, snare on 2 and 4, hats
        t = k * beat
        if k % 2 == 0:
            tr.add(t, tone(110, 0.25, ((1, 1.0),), attack=0.001, decay=0.07, glide=-2.5), 0.3)
        else:
            tr.add(t, noise_burst(0.18, 0.045, 100 + k, colour=0.6), 0.16)
            tr.add(t, tone(190, 0.1, ((1, 1.0),), attack=0.001, decay=0.03), 0.12)
        for h in (0, 0.5):
            tr.add(t + h * beat, noise_burst(0.05, 0.012, 200 + k * 2 + int(h * 2), colour=0.95),
                   0.06)
    return tr.finish()


SOUNDS = [("qbclear%d.wav" % k, (lambda k=k: clear(k))) for k in range(1, 6)] + [
    ("qbpause.wav", pause), ("qbstart.wav", start), ("qbdrop.wav", drop), ("qbgong.wav", gong),
    ("qblevel.wav", level), ("qbspin.wav", spin), ("qbhigh.wav", high), ("qbclick.wav", click)]


def write_wav(path, samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
                    for v in samples)
    head = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    with open(path, "wb") as f:
        f.write(head + fmt + b"data" + struct.pack("<I", len(data)) + data)


def make_sounds(out):
    import os
    for name, fn in SOUNDS:
        write_wav(os.path.join(out, name), fn())
