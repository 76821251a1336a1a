#!/bin/sh
# POWER HOUR in the real window on a virtual X server, driven by xdotool: from the menu into the
# game, Escape after a few seconds, the menu again, "EXIT" and a key. The grid and the menu
# after it, scaled back to the page size, must match the same keys on the simulated machine
# pixel for pixel, and the program must end with status 0.
#   window_power_hour_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: window_power_hour_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: window_power_hour_test.sh QUAFFLIN QUAFFLIN_SIM}
for tool in xvfb-run xdotool import compare convert; do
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

SDL_AUDIODRIVER=dummy "$bin" 2>"$work/err.txt" &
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

# The title screen is complete at about 6.1 s; the grid stands still for the game's first
# minute, and the menu at once after Escape.
sleep 7.8
xdotool key space
sleep 1
for i in 1 2 3; do xdotool key Down; sleep 0.3; done
xdotool key Return
sleep 2
import -window "$window" "$work/real_grid.png"
xdotool key Escape
sleep 1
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

"$sim" --keys "
  wait 7.8 space wait 1
  down wait 0.3 down wait 0.3 down wait 0.3 enter
  wait 2 shot $work/sim_grid.png esc
  wait 1 shot $work/sim_menu.png up wait 0.3 enter
  wait 1 space until-exit" || fail "quafflin-sim failed"

result=0
for shot in grid:640x480 menu:640x350; do
  name=${shot%%:*} size=${shot#*:}
  convert "$work/real_$name.png" -filter point -resize "$size!" "$work/real_${name}_page.png"
  differ=$(compare -metric AE "$work/real_${name}_page.png" "$work/sim_$name.png" null: 2>&1)
  echo "$name: $differ pixels differ"
  [ "$differ" = 0 ] || result=1
done
[ $result -eq 0 ] && echo "PASS"
exit $result
