#!/bin/sh
# The real program in a window on a virtual X server, driven by xdotool through the title, the
# menu (down seven times to EXIT) and the closing screen, against the same keys on the simulated
# machine: the window's pictures, scaled back to the page size, must match the simulated shots
# pixel for pixel, and the sound (SDL's disk audio driver) must have the same notes, pitches and
# lengths as the simulated run's WAV.
#   window_matches_sim_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: window_matches_sim_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: window_matches_sim_test.sh QUAFFLIN QUAFFLIN_SIM}
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool import compare convert sox python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is not installed (make test installs it: scripts/setup test)"
    exit 1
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

# Each shot is taken while the screen stands still: the title screen is complete at about
# 6.1 s, the menu at once after its key. The space comes in the middle of a pass of the title
# tune loop (one pass every 0.513 s from 6.54 s), so the same number of notes is heard in both.
sleep 7.8
import -window "$window" "$work/real_title.png"
xdotool key space
sleep 1
import -window "$window" "$work/real_menu.png"
for i in 1 2 3 4 5 6 7; do xdotool key Down; sleep 0.3; done
sleep 0.5
import -window "$window" "$work/real_exit.png"
xdotool key Return
sleep 1
import -window "$window" "$work/real_close.png"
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

"$sim" --wav "$work/sim.wav" --keys "
  wait 7.8 shot $work/sim_title.png space
  wait 1 shot $work/sim_menu.png
  down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3
  wait 0.5 shot $work/sim_exit.png enter
  wait 1 shot $work/sim_close.png space until-exit" || fail "quafflin-sim failed"

result=0
for shot in title menu exit close; do
  convert "$work/real_$shot.png" -filter point -resize '640x350!' "$work/real_${shot}_page.png"
  differ=$(compare -metric AE "$work/real_${shot}_page.png" "$work/sim_$shot.png" null: 2>&1)
  echo "$shot: $differ pixels differ"
  [ "$differ" = 0 ] || result=1
done

sox -t raw -r 48000 -e signed -b 16 -c 1 "$work/real.raw" "$work/real.wav"
# "ABBCD" and the seven beeps of the menu are fixed; how many notes the title tune plays
# before the real key is read may differ by one with real time.
python3 "$here/wav_notes.py" "$work/real.wav" "$work/sim.wav" --loose 5 7 || result=1
[ $result -eq 0 ] && echo "PASS"
exit $result
