#!/usr/bin/env python3
"""Compares the moments the real window showed a new picture with the simulated run's.

    shown_times.py SHOWN_LOG SIM_TRACE UNTIL_S
    shown_times.py --start SHOWN_LOG    the --start for quafflin-sim that begins on the same
                                        clock tick of the day as the window's run (the waits
                                        read the time of day, so the day's tick matters)

SHOWN_LOG is the window's log (QUAFFLIN_SHOWN_LOG): a '# tick-phase S start-tick N' line, a
'# first-wait S' line, and one line per new picture, 'SECONDS HASH' (other '#' lines, such as
the waits for a key, are passed over). The simulated run's pictures change at its 'mode', 'copy', 'cls' and
'print' events (the title sequence draws on the page it shows, or flips a page). Pictures the window shows
within 20 ms of each other count as one change. The real clock
starts part way into a clock tick and every wait ends on a tick, so the real moments are read
with that phase added. Each moment from the first wait up to UNTIL_S must match within 20 ms.
"""
import sys

TOLERANCE_S = 0.020


TICK_S = 65536 / 1193182


def read_log(log_path):
    """The pictures as (seconds, hash), and where the program's time began: the clock tick of
    the day and how far into it. Drawing takes time in the window, so a program whose first
    wait began only in the tick after the clock's start counts from that tick."""
    phase, tick, first_wait, real = 0.0, 0, 0.0, []
    with open(log_path) as f:
        for line in f:
            words = line.split()
            if words[0] == '#' and words[1] == 'tick-phase':
                phase, tick = float(words[2]), int(words[4])
            elif words[0] == '#' and words[1] == 'first-wait':
                first_wait = float(words[2])
            elif words[0] != '#':
                real.append((float(words[0]), words[1]))
    later = int((phase + first_wait) // TICK_S)
    return real, phase - later * TICK_S, tick + later


def sim_start(log_path):
    tick = read_log(log_path)[2]
    cs = tick * 65536 * 100 // 1193182
    return '%02d:%02d:%02d.%02d' % (cs // 360000, cs // 6000 % 60, cs // 100 % 60, cs % 100)


def main(log_path, trace_path, until_s):
    real, phase, _ = read_log(log_path)
    first_wait = 0.0
    with open(log_path) as f:
        for line in f:
            if line.startswith('# first-wait'):
                first_wait = float(line.split()[2])
    sim = []
    with open(trace_path) as f:
        for line in f:
            words = line.split()
            t = float(words[0])
            if words[1] in ('mode', 'copy', 'cls', 'print') and t <= until_s and (not sim or sim[-1] != t):
                sim.append(t)
    # Pictures drawn one right after the other (a mode set, then the first page) count as one
    # change, as in the simulated run's single moment: the window shows at most one picture a
    # refresh, so the second comes up to a refresh later.
    merged = []
    for t, h in real:
        if merged and t - merged[-1][0] <= TOLERANCE_S:
            merged[-1] = (merged[-1][0], h)
        else:
            merged.append((t, h))
    # What the program draws before its first wait depends on how fast this machine draws; the
    # moments from the first wait on depend only on the clock.
    before = [t for t, _ in merged if t <= first_wait]
    print('%d pictures before the first wait, the last at %.4f s' % (len(before), before[-1] if before else 0))
    real = [(t + phase, h) for t, h in merged if first_wait < t <= until_s + 0.5]
    sim = [t for t in sim if t > 0]
    print('%d pictures in the simulated run, %d in the window (tick phase %.4f s)' % (len(sim), len(real), phase))
    if len(real) < len(sim):
        print('FAIL: the window showed fewer pictures than the simulated run')
        return 1
    worst, bad = 0.0, 0
    for i, s in enumerate(sim):
        r = real[i][0]
        worst = max(worst, abs(r - s))
        if abs(r - s) > TOLERANCE_S:
            print('picture %d: shown at %.4f s, due at %.3f s' % (i + 1, r, s))
            bad += 1
    # The title screen against the maker's line brightening for the last time.
    prints = [t for t in sim if t > 3]
    if len(prints) >= 3:
        i_last, i_title = sim.index(prints[-2]), sim.index(prints[-1])
        print('title screen %.4f s after the last brightening (simulated %.3f s)' %
              (real[i_title][0] - real[i_last][0], sim[i_title] - sim[i_last]))
    print('worst difference %.1f ms' % (worst * 1000))
    return 1 if bad else 0


if __name__ == '__main__':
    if sys.argv[1] == '--start':
        print(sim_start(sys.argv[2]))
        sys.exit(0)
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3])))
