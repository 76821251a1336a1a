#!/bin/sh
# WAR in the real window on a virtual X server: from the menu a few battles with keys typed by
# xdotool, the piles and the face-up cards on screen, Escape back to the menu, then EXIT and
# status 0.
#   war_window_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: war_window_test.sh PATH_TO_QUAFFLIN}
for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is not installed (make test installs it: scripts/setup test)"
    exit 1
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
# The colour of a page pixel in the window's picture scaled back to 640x350, as "R,G,B".
pixel() {
  import -window "$window" "$work/shot.png" || fail "cannot capture the window"
  convert "$work/shot.png" -filter point -resize '640x350!' -format '%[fx:int(255*p{'"$1,$2"'}.r)],%[fx:int(255*p{'"$1,$2"'}.g)],%[fx:int(255*p{'"$1,$2"'}.b)]' info:
}
expect_pixel() {  # x y "R,G,B" what
  got=$(pixel "$1" "$2")
  [ "$got" = "$3" ] || fail "$4: pixel $1,$2 is $got, expected $3"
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

# The space waits for the title's tune loop; then up twice from the first item is "WAR".
xdotool key space
sleep 8
expect_pixel 370 100 170,0,170 "the menu's glass"
xdotool key Up
sleep 0.3
xdotool key Up
sleep 0.3
xdotool key Return
# Three battles: each slide takes about a second, then the game waits for a key.
for battle in 1 2 3; do
  sleep 2
  expect_pixel 53 133 0,0,170 "battle $battle: pile one's back"
  expect_pixel 503 133 0,0,170 "battle $battle: pile two's back"
  expect_pixel 223 240 170,170,170 "battle $battle: player one's face"
  expect_pixel 333 240 170,170,170 "battle $battle: player two's face"
  [ $battle -lt 3 ] && xdotool key space
done
sleep 2  # a war may still be playing its stages
xdotool key Escape
sleep 1
expect_pixel 370 100 170,0,170 "the menu again after Escape"
xdotool key Up
sleep 0.3
xdotool key Return
sleep 1
xdotool key space
i=0
while running; do
  [ $i -ge 100 ] && fail "still running 10 s after the closing key"
  i=$((i + 1))
  sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
echo "PASS: WAR played in the window, Escape led back to the menu, EXIT ended with status 0"
