#!/bin/sh
# SCREW THE DEALER in the real window on a virtual X server: from the menu three players, five
# cards guessed with keys typed by xdotool (a second guess whenever the hint box shows), the
# rank figures, the guess box and each face on screen; Escape at the fifth card's prompt, the
# menu again, EXIT and status 0.
#   screw_the_dealer_window_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: screw_the_dealer_window_test.sh PATH_TO_QUAFFLIN}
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
# The colour of a page pixel in the window's picture scaled back to the page's size WxH, as
# "R,G,B".
pixel() {  # size x y
  import -window "$window" "$work/shot.png" || fail "cannot capture the window"
  convert "$work/shot.png" -filter point -resize "$1!" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}
expect_pixel() {  # size x y "R,G,B" what
  got=$(pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: pixel $2,$3 is $got, expected $4"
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

# The space waits for the title's tune loop; one down from the first item is the game.
xdotool key space
sleep 8
expect_pixel 640x350 370 100 170,0,170 "the menu's glass"
xdotool key Down
sleep 0.3
xdotool key Return
sleep 0.5
expect_pixel 640x480 10 25 255,255,85 "the 2, yellow"
expect_pixel 640x480 70 25 0,170,170 "the 3, cyan"
expect_pixel 640x480 130 25 170,0,170 "the 4, magenta"
expect_pixel 640x480 270 85 0,0,0 "the 6's hole"
xdotool key Right
sleep 0.4
xdotool key Return
for card in 1 2 3 4 5; do
  sleep 0.4
  expect_pixel 640x480 540 360 255,255,255 "card $card: the guess box"
  # "2", the marker's first place, at once; when it was wrong the hint's box comes, and
  # "2" again. Otherwise the slide has already cleared the box.
  xdotool key Return
  sleep 0.4
  if [ "$(pixel 640x480 540 360)" = 255,255,255 ]; then
    xdotool key Return
  fi
  sleep 1.8
  expect_pixel 640x480 360 300 170,170,170 "card $card: its face"
  expect_pixel 640x480 300 280 255,255,255 "card $card: its border"
  if [ $card -lt 5 ]; then xdotool key space; fi
done
xdotool key Escape
sleep 1
expect_pixel 640x350 370 100 170,0,170 "the menu again after Escape"
xdotool key Up
sleep 0.3
xdotool key Return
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
echo "PASS: SCREW THE DEALER played five cards in the window, Escape led back to the menu, EXIT ended with status 0"
