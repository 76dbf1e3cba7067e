#!/usr/bin/env python3
"""Writes the incoming-message sound: a short two-note chime (E6 then B6,
soft attack, exponential decay), 16-bit mono PCM at 22,050 Hz.

    tools/chime.py --out bin/Sounds/sndMsg.wav
"""

import argparse
import math
import os
import struct
import wave

RATE = 22050


def note(frequency, start, length, samples):
    for i in range(int(length * RATE)):
        t = i / RATE
        envelope = min(1.0, t / 0.005) * math.exp(-t * 9.0)
        # A touch of the octave above makes it bell-like rather than a beep.
        value = math.sin(2 * math.pi * frequency * t) + 0.3 * math.sin(4 * math.pi * frequency * t)
        index = int(start * RATE) + i
        samples[index] += 0.32 * envelope * value


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    samples = [0.0] * int(0.45 * RATE)
    note(1318.5, 0.0, 0.3, samples)
    note(1975.5, 0.11, 0.33, samples)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with wave.open(args.out, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples))


if __name__ == "__main__":
    main()
