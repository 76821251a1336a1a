#!/usr/bin/env python3
"""Lists the notes of a 16-bit mono WAV: start, length and pitch of each sounding stretch.

    wav_notes.py FILE.wav           prints one note a line
    wav_notes.py A.wav B.wav [--loose N M]
                                    compares the two: same notes, pitches and lengths; with
                                    --loose, the notes between the first N and the last M may
                                    differ in number by one and are compared as far as both go
                                    (a tune loop that a key pressed in real time ends one pass
                                    sooner or later)
"""
import struct
import sys
import wave

LOUD = 2000          # a sample above this (of 32767) means the speaker sounds
WINDOW_S = 0.001     # sounding stretches are found in windows of 1 ms
HYSTERESIS = 3000    # a period is counted from below -H to above +H, so edge ringing is no crossing


def notes(path):
    with wave.open(path) as w:
        rate = w.getframerate()
        data = struct.unpack('<%dh' % w.getnframes(), w.readframes(w.getnframes()))
    win = int(rate * WINDOW_S)
    stretches, start = [], None
    for i in range(0, len(data) - win, win):
        loud = max(abs(v) for v in data[i:i + win]) > LOUD
        if loud and start is None:
            start = i
        elif not loud and start is not None:
            stretches.append((start, i))
            start = None
    result = []
    for a, b in stretches:
        rises, low = [], False
        for j in range(a, b):
            if data[j] < -HYSTERESIS:
                low = True
            elif data[j] > HYSTERESIS and low:
                rises.append(j)
                low = False
        hz = (len(rises) - 1) * rate / (rises[-1] - rises[0]) if len(rises) > 2 else 0.0
        result.append((a / rate, (b - a) / rate, hz))
    return result


def main(args):
    if len(args) == 1:
        for start, length, hz in notes(args[0]):
            print('%8.3f s  %.3f s  %7.1f Hz' % (start, length, hz))
        return 0
    a, b = notes(args[0]), notes(args[1])
    pairs = list(zip(a, b))
    if len(args) == 5 and args[2] == '--loose':
        head, tail = int(args[3]), int(args[4])
        middle_a, middle_b = a[head:len(a) - tail], b[head:len(b) - tail]
        if abs(len(middle_a) - len(middle_b)) > 1 or min(len(a), len(b)) < head + tail:
            print('%s has %d notes, %s has %d' % (args[0], len(a), args[1], len(b)))
            return 1
        pairs = (list(zip(a[:head], b[:head])) + list(zip(middle_a, middle_b)) +
                 list(zip(a[len(a) - tail:], b[len(b) - tail:])))
    elif len(a) != len(b):
        print('%s has %d notes, %s has %d' % (args[0], len(a), args[1], len(b)))
        return 1
    bad = 0
    for i, ((_, la, fa), (_, lb, fb)) in enumerate(pairs):
        if abs(fa - fb) > 1.0 or abs(la - lb) > 0.003:
            print('note %d: %.1f Hz for %.3f s against %.1f Hz for %.3f s' % (i + 1, fa, la, fb, lb))
            bad += 1
    print('%d notes compared, %d differ (%d and %d notes in all)' % (len(pairs), bad, len(a), len(b)))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
