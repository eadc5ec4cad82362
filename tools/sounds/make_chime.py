#!/usr/bin/env python3
"""Writes the new-order chime: two short tones, a fifth apart, each with a soft attack and decay.

Made from nothing but these numbers, so the program ships no recording. Usage: make_chime.py OUT.wav
"""
import math
import struct
import sys
import wave

RATE = 22050
TONES = ((880.0, 0.22), (1318.5, 0.34))  # A5, then the E6 above it
GAP = 0.05
VOLUME = 0.55


def tone(frequency, seconds):
    count = int(RATE * seconds)
    attack = int(RATE * 0.012)
    for i in range(count):
        envelope = min(1.0, i / attack) * math.exp(-4.0 * i / count)
        # A little of the octave above gives it a bell's edge.
        value = math.sin(2 * math.pi * frequency * i / RATE) + 0.25 * math.sin(4 * math.pi * frequency * i / RATE)
        yield VOLUME * envelope * value / 1.25


def main():
    samples = []
    for frequency, seconds in TONES:
        samples.extend(tone(frequency, seconds))
        samples.extend([0.0] * int(RATE * GAP))
    with wave.open(sys.argv[1], "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


if __name__ == "__main__":
    main()
