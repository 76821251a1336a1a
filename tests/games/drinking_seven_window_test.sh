#!/bin/sh
# DRINKING SEVEN in the real window on a virtual X server, driven by xdotool: from the menu
# into the game, two turns, Escape back to the menu, then EXIT; the window must show the
# count, the paddle in mid-slide and the two faces during the game, the menu after Escape,
# and the program end with status 0.
#   drinking_seven_window_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: drinking_seven_window_test.sh PATH_TO_QUAFFLIN}
for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
if [ "${QUAFFLIN_IN_XVFB:-}" != 1 ]; then
  QUAFFLIN_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$bin"
fi

export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

"$bin" 2>"$work/err.txt" &
pid=$!
running() {
  state=$(ps -o stat= -p "$pid" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}
fail() {
  echo "FAIL: $*"
  running && kill "$pid"
  echo "--- stderr of quafflin:"; cat "$work/err.txt"
  exit 1
}

window=""
i=0
while [ -z "$window" ]; do
  running || fail "quafflin ended before its window appeared"
  [ $i -ge 100 ] && fail "no window named QUAFFLIN within 10 s"
  window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
  i=$((i + 1))
  sleep 0.1
done
xdotool windowfocus "$window" || fail "cannot focus the window"
sleep 0.3

# The colour of page pixel (x, y) in a shot of the window, scaled back to the page's size.
pixel() {
  convert "$1" -filter point -resize '640x350!' -format "%[pixel:p{$2,$3}]" info: 2>/dev/null
}
is_colour() {  # shot x y r g b
  got=$(pixel "$1" "$2" "$3")
  case "$got" in
    "srgb($4,$5,$6)" | "rgb($4,$5,$6)") return 0 ;;
    "gray($4)" | "grey($4)") [ "$4" = "$5" ] && [ "$5" = "$6" ] && return 0 ;;
  esac
  echo "pixel $2,$3 of $(basename "$1") is $got, expected $4,$5,$6"
  return 1
}

# The title screen is complete at about 6.1 s and its space leads to the menu at once;
# DRINKING SEVEN is item 5. Enter at the count takes two players. Each turn's paddle lasts
# 47 ticks, about 2.6 s: from about 1.15 s to 2.1 s into a turn the board stands over
# (420, 130) and its handle over (635, 200).
sleep 7.5
xdotool key space
sleep 1
for i in 1 2 3 4; do xdotool key Down; sleep 0.3; done
xdotool key Return
sleep 0.8
import -window "$window" "$work/count.png"
xdotool key Return
sleep 1.6
import -window "$window" "$work/paddle.png"
sleep 1.5
import -window "$window" "$work/turn1.png"
xdotool key space
sleep 3.1
import -window "$window" "$work/turn2.png"
xdotool key Escape
sleep 0.8
import -window "$window" "$work/menu.png"

result=0
# The count: the box's corner and the heading's first letter.
is_colour "$work/count.png" 225 195 255 255 255 || result=1
# The paddle in mid-slide: brown board and handle, the handle's white edge.
is_colour "$work/paddle.png" 420 130 170 85 0 || result=1
is_colour "$work/paddle.png" 635 200 170 85 0 || result=1
is_colour "$work/paddle.png" 635 180 255 255 255 || result=1
for shot in turn1 turn2; do
  # The two faces, grey inside their white outlines, and the paddle gone.
  is_colour "$work/$shot.png" 209 200 170 170 170 || result=1
  is_colour "$work/$shot.png" 289 200 170 170 170 || result=1
  is_colour "$work/$shot.png" 199 200 255 255 255 || result=1
  is_colour "$work/$shot.png" 420 130 0 0 0 || result=1
done
# The menu again: its magenta glass, and the faces gone.
is_colour "$work/menu.png" 370 100 170 0 170 || result=1
is_colour "$work/menu.png" 209 200 0 0 0 || result=1

# Up marks EXIT; the closing screen needs a key pressed while it waits.
xdotool key Up Return
sleep 1
xdotool key space
i=0
while running; do
  [ $i -ge 100 ] && fail "still running 10 s after the closing key"
  i=$((i + 1))
  [ $((i % 20)) -eq 0 ] && xdotool key space
  sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
[ $result -eq 0 ] || fail "the window did not show what DRINKING SEVEN draws"
echo "PASS: DRINKING SEVEN played two turns in the window, Escape gave the menu, EXIT ended with status 0"
