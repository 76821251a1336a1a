#!/bin/sh
# The real window keeps the program's time whatever its sound device does: the moments at which
# the title sequence's pictures appear match the simulated run's within 20 ms, the title screen
# 1.99 s after the maker's line brightens for the last time; the window is mapped once.
#   window_timing_test.sh QUAFFLIN QUAFFLIN_SIM X_CLOSE_WINDOW disk|stall
# disk:  SDL's disk sound driver writes to a file as fast as it is paced.
# stall: the same driver writes into a pipe whose reader stops at 3.5 s, before "ABBCD", so the
#        device stops being served; then the window is closed during the stall and the program
#        must end within 100 ms with status 0.
# The window's moments are real time on a machine that may be busy with other work: a run whose
# pictures came late is tried again, twice at most. A program that waits on its sound device is
# late by far more, and on every run.
set -u
bin=${1:?usage: window_timing_test.sh QUAFFLIN QUAFFLIN_SIM X_CLOSE_WINDOW disk|stall}
sim=${2:?}
closer=${3:?}
mode=${4:?}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xauth xdotool xev xprop python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (make test installs it)"; exit 1; }
done
if [ "${QUAFFLIN_IN_XVFB:-}" != 1 ]; then
  QUAFFLIN_IN_XVFB=1 exec sh "$here/virtual_x_server.sh" sh "$0" "$@"
fi

work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work folder $work"
reader=""
trap '[ -n "$reader" ] && kill -CONT "$reader" 2>/dev/null && kill "$reader" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fail() {
  echo "FAIL: $*"
  kill "$pid" 2>/dev/null
  echo "--- stderr of quafflin:"; cat "$work/err.txt"
  exit 1
}
now_ms() { date +%s%3N; }
# Waits until the program's clock reads SECONDS, from where its log of pictures says the clock
# began on the wall clock (the program's time, not the test's since it started the program).
clock_at() {
  awk -v now="$(date +%s.%N)" -v s="$1" '$2 == "tick-phase" { found = now - $7 >= s; exit }
    END { exit !found }' "$work/shown.txt" 2>/dev/null
}
until_clock() {
  i=0
  until clock_at "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before $1 s of its clock"
    [ $i -ge 3000 ] && fail "the program's clock did not reach $1 s within a minute"
    i=$((i + 1))
    sleep 0.02
  done
}
# The product's limit for an exit after the close; the sanitizer build sets a looser one.
limit_ms=${QUAFFLIN_CLOSE_LIMIT_MS:-100}

# One run: the window's log of pictures against the simulated run from the same clock tick,
# then the close. Sets timing_ok and exit_ok.
run_once() {
  timing_ok=0 exit_ok=0
  sound="$work/real.raw"
  reader=""
  if [ "$mode" = stall ]; then
    sound="$work/sound.fifo"
    rm -f "$sound"
    mkfifo "$sound"
    # Held open here too, so the reader sees no end when the program closes its device.
    exec 3<>"$sound"
    cat "$sound" >/dev/null &
    reader=$!
  fi
  # Every window mapped on the server from now on: xev watches once it tells of a change to the
  # root window's properties made for it.
  xev -root -event substructure -event property >"$work/xev.txt" 2>/dev/null &
  watcher=$!
  i=0
  until grep -q '^PropertyNotify' "$work/xev.txt"; do
    [ $i -ge 500 ] && fail "xev does not watch the server"
    xprop -root -f _QUAFFLIN_TEST_PROBE 32c -set _QUAFFLIN_TEST_PROBE "$i"
    i=$((i + 1))
    sleep 0.02
  done
  rm -f "$work/shown.txt"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$sound" QUAFFLIN_SHOWN_LOG="$work/shown.txt" \
    "$bin" 2>"$work/err.txt" &
  pid=$!
  if [ "$mode" = stall ]; then
    until_clock 3.5
    kill -STOP "$reader"
  fi
  # The title screen is complete at 6.05 s.
  until_clock 7.5
  window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "no window named QUAFFLIN"

  start=$(python3 "$here/shown_times.py" --start "$work/shown.txt") || fail "no log of the pictures shown"
  "$sim" --start "$start" --trace "$work/sim.txt" --keys "wait 7" || fail "quafflin-sim failed"
  python3 "$here/shown_times.py" "$work/shown.txt" "$work/sim.txt" 7 && timing_ok=1

  # Closing the window ends the program at once, with status 0, even while its sound is stuck.
  (sleep 5; kill -9 "$pid" 2>/dev/null) &
  watchdog=$!
  # From just before the request is sent, as the closer reports it (in nanoseconds).
  asked=$("$closer" "$window") || fail "cannot ask the window to close"
  asked=$((asked / 1000000))
  wait "$pid"
  status=$?
  ended=$(now_ms)
  kill "$watchdog" 2>/dev/null
  echo "closed: status $status, $((ended - asked)) ms after the close"
  [ "$status" -eq 0 ] && [ $((ended - asked)) -le "$limit_ms" ] && exit_ok=1
  kill "$watcher" 2>/dev/null
  maps=$(grep -c '^MapNotify' "$work/xev.txt")
  echo "windows mapped: $maps"
  [ "$maps" -eq 1 ] || fail "the window was mapped $maps times, not once"
  if [ -n "$reader" ]; then
    kill -CONT "$reader"; kill "$reader"; exec 3<&-
    reader=""
  fi
}

for attempt in 1 2 3; do
  run_once
  [ $exit_ok -eq 1 ] || fail "the program did not end with status 0 within $limit_ms ms of the close"
  if [ $timing_ok -eq 1 ]; then
    echo "PASS"
    exit 0
  fi
  echo "the pictures came late on run $attempt"
done
echo "FAIL: the pictures came late on every run"
exit 1
