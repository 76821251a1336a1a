#!/bin/sh
# The real program in a window on a virtual X server, driven by xdotool from the title to the
# menu, through a whole HORSE RACES and back to the menu, then out through EXIT; against the
# same keys on the simulated machine. The window's pictures, scaled back to the page size,
# must match the simulated shots pixel for pixel, and the sound (SDL's disk audio driver) must
# have the same notes, pitches and lengths.
#
# The real program seeds its random numbers from the clock when it starts, so its deals are
# those of the simulated run started at the same clock tick. That tick is found among the
# ticks around the moment the program was launched, as the one whose finished race looks
# exactly like the real one: a single race matching by chance is out of the question.
#   horse_races_window_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: horse_races_window_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: horse_races_window_test.sh QUAFFLIN QUAFFLIN_SIM}
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool import compare convert sox python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if [ "${QUAFFLIN_IN_XVFB:-}" != 1 ]; then
  QUAFFLIN_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$bin" "$sim"
fi

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fail() {
  echo "FAIL: $*"
  kill "$pid" 2>/dev/null
  echo "--- stderr of quafflin:"; cat "$work/err.txt"
  exit 1
}

# Seconds since local midnight, as the program's clock counts them.
launched=$(date +%H:%M:%S.%N)
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/real.raw" "$bin" 2>"$work/err.txt" &
pid=$!
window=""
i=0
while [ -z "$window" ]; do
  [ $i -ge 100 ] && fail "no window named QUAFFLIN within 10 s"
  window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
  i=$((i + 1))
  sleep 0.1
done
xdotool windowfocus "$window"

# Each shot is taken while the screen stands still. The race always takes the same time: the
# notice 2 s, the fanfare holding the first turn about 2.5 s, and 32 pauses of 18 ticks (cards
# of horses already home take no time), so it is over 36.1 s after Enter, and its closing tune
# keeps the finished race on screen until about 39.3 s.
sleep 7.8
xdotool key space
sleep 1
xdotool key Down
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
sleep 1
import -window "$window" "$work/real_notice.png"
sleep 36.7
import -window "$window" "$work/real_finish.png"
sleep 3.3
import -window "$window" "$work/real_menu.png"
xdotool key Up
sleep 0.3
xdotool key Return
sleep 1
xdotool key space
i=0
while kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ]; do
  [ $i -ge 100 ] && fail "still running 10 s after the closing key"
  i=$((i + 1))
  sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"

for shot in notice finish menu; do
  convert "$work/real_$shot.png" -filter point -resize '640x480!' "$work/real_${shot}_480.png"
done
convert "$work/real_menu.png" -filter point -resize '640x350!' "$work/real_menu_page.png"

# The start ticks to try: from just before the launch to a few seconds after it, one every
# 0.05 s (a tick lasts 0.055 s, so none is missed).
python3 -c "
h, m, s = '$launched'.split(':')
t = int(h) * 3600 + int(m) * 60 + float(s)
for k in range(-4, 80):
    v = (t + 0.05 * k) % 86400
    print('%02d:%02d:%05.2f' % (v // 3600, v % 3600 // 60, v % 60))
" >"$work/starts.txt"
start=""
while read -r candidate; do
  "$sim" --start "$candidate" --keys "wait 7.8 space wait 1 down wait 0.3 down wait 0.3 enter
    wait 37.7 shot $work/try.png" || fail "quafflin-sim failed"
  differ=$(compare -metric AE "$work/real_finish_480.png" "$work/try.png" null: 2>&1)
  if [ "$differ" = 0 ]; then
    start=$candidate
    break
  fi
done <"$work/starts.txt"
[ -n "$start" ] || fail "no start tick near $launched gives the race the window showed"
echo "the program's clock started at $start"

"$sim" --start "$start" --wav "$work/sim.wav" --keys "
  wait 7.8 space wait 1 down wait 0.3 down wait 0.3 enter
  wait 1 shot $work/sim_notice.png
  wait 36.7 shot $work/sim_finish.png
  wait 3.3 shot $work/sim_menu.png up wait 0.3 enter
  wait 1 space until-exit" || fail "quafflin-sim failed"

result=0
for shot in notice finish; do
  differ=$(compare -metric AE "$work/real_${shot}_480.png" "$work/sim_$shot.png" null: 2>&1)
  echo "$shot: $differ pixels differ"
  [ "$differ" = 0 ] || result=1
done
differ=$(compare -metric AE "$work/real_menu_page.png" "$work/sim_menu.png" null: 2>&1)
echo "menu: $differ pixels differ"
[ "$differ" = 0 ] || result=1

sox -t raw -r 48000 -e signed -b 16 -c 1 "$work/real.raw" "$work/real.wav"
# Fixed: "ABBCD" first; the two menu beeps, the fanfare's 25 notes, the closing tune's 7 and
# the beep of the last move at the end. How many notes the title tune plays before the real
# key is read may differ by one with real time.
python3 "$here/../machine/wav_notes.py" "$work/real.wav" "$work/sim.wav" --loose 5 35 || result=1
[ $result -eq 0 ] && echo "PASS"
exit $result
