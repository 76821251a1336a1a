#!/bin/sh
# Closing the real window at random moments inside a game of the menu (during a slide, a
# paddle frame, a tune or a beep, a prompt, POWER HOUR's minute): the program ends with status
# 0 within 100 ms of the close. Each run starts the program, goes into the game with Enter
# pressed now and then, and closes the window as a window manager's close button does.
#   window_close_test.sh PATH_TO_QUAFFLIN X_CLOSE_WINDOW ITEM [RUNS]
# ITEM is the game's number in the menu, 1..7; RUNS (default 2, or $CLOSE_RUNS) closes.
set -u
usage="usage: window_close_test.sh PATH_TO_QUAFFLIN X_CLOSE_WINDOW ITEM [RUNS]"
bin=${1:?$usage}
closer=${2:?$usage}
item=${3:?$usage}
runs=${4:-${CLOSE_RUNS:-2}}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_session.sh"
needs_tools Xvfb xauth xdotool
on_virtual_server "$@"

# The product's limit; the sanitizer build, whose exit does more, sets a looser one.
limit_ms=${QUAFFLIN_CLOSE_LIMIT_MS:-100}
# The title's tune loop begins about 6 s after the start; the menu's moves beep a moment each.
title_s=9

# The moments come from a seed, printed so that a failing run can be replayed: set
# QUAFFLIN_CLOSE_SEED to it (any whole number) to run the same moments again; unset, a fresh one
# is drawn from the system's randomness.
seed=${QUAFFLIN_CLOSE_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
case "$seed" in ''|*[!0-9]*) echo "FAIL: QUAFFLIN_CLOSE_SEED must be a whole number, not '$seed'"; exit 1 ;; esac
echo "item $item: seed $seed (QUAFFLIN_CLOSE_SEED=$seed replays these moments)"
rng=$((seed % 2147483648))
# Sets $drawn to the next whole number 0 <= n < $1 of the seed's sequence (a 31-bit linear
# congruential generator, its high bits taken).
draw_below() {
  rng=$(( (rng * 1103515245 + 12345) % 2147483648 ))
  drawn=$(( (rng / 65536) % $1 ))
}
now_ns() { date +%s%N; }
# The program's clock in whole milliseconds, and a wait until it reads MS.
clock_ms() { awk -v t="$(clock_now)" 'BEGIN { printf "%d\n", t * 1000 }'; }
until_clock_ms() { until_clock "$(awk -v ms="$1" 'BEGIN { print ms / 1000 }')"; }

# The shortest way down the menu from item 1 to the game.
if [ "$item" -le 4 ]; then
  moves=""; n=1; while [ $n -lt "$item" ]; do moves="$moves Down"; n=$((n + 1)); done
else
  moves=""; n=9; while [ $n -gt "$item" ]; do moves="$moves Up"; n=$((n - 1)); done
fi

worst=0
run=1
while [ "$run" -le "$runs" ]; do
  window=""
  start_in_window "$bin"
  press space $moves Return
  # The moment of the close on the program's clock, counted from the game's start: anywhere in
  # its first 6 s.
  draw_below 5800
  into_ms=$((200 + drawn))
  until_ms=$((title_s * 1000 + into_ms))
  # Enter now and then moves the game on: a choice taken, a card dealt, a prompt answered; at
  # moments of the program's clock drawn from the seed too.
  at_ms=$(clock_ms)
  while :; do
    left_ms=$((until_ms - $(clock_ms)))
    [ "$left_ms" -le 0 ] && break
    draw_below 600
    step_ms=$((300 + drawn))
    [ "$step_ms" -gt "$left_ms" ] && step_ms=$left_ms
    at_ms=$((at_ms + step_ms))
    until_clock_ms "$at_ms"
    now_ms=$(clock_ms)
    [ $((until_ms - now_ms)) -gt 50 ] && [ "$now_ms" -gt $((title_s * 1000)) ] && press Return
  done
  running || fail "item $item, run $run: the program ended before the close"
  # Counted from just before the request is sent (the closer says when), so the figure is an
  # upper bound.
  sent=$("$closer" "$window") || fail "cannot ask the window to close"
  # A watch that stops a program which does not end, so that the wait below returns.
  ( sleep 5; kill -9 "$pid" 2>/dev/null ) &
  watch=$!
  wait "$pid"
  status=$?
  ended=$(now_ns)
  kill "$watch" 2>/dev/null
  wait "$watch" 2>/dev/null
  latency_ms=$(( (ended - sent) / 1000000 ))
  latency_us=$(( (ended - sent) / 1000 ))
  echo "item $item, run $run: closed ${into_ms} ms into the game, status $status, ended $(printf '%d.%03d' $((latency_us / 1000)) $((latency_us % 1000))) ms after the close"
  [ "$status" -eq 0 ] || fail "item $item, run $run: exit status $status after the close, expected 0"
  [ "$latency_ms" -lt "$limit_ms" ] || fail "item $item, run $run: ended ${latency_ms} ms after the close, limit ${limit_ms} ms"
  [ -s "$work/err.txt" ] && fail "item $item, run $run: the program wrote to standard error"
  [ "$latency_us" -gt "$worst" ] && worst=$latency_us
  pid=""
  run=$((run + 1))
done
echo "PASS: item $item closed $runs times, each ending with status 0; the slowest exit $(printf '%d.%03d' $((worst / 1000)) $((worst % 1000))) ms after its close"
