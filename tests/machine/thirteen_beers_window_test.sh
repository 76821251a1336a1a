#!/bin/sh
# THIRTEEN BEERS in the real window on a virtual X server, driven by xdotool: from the menu into
# the game, two players, four cards answered and Escape at the fifth, back to the menu, EXIT,
# and status 0. The cans with the player-count box and the menu afterwards match the same keys
# on the simulated machine pixel for pixel; the cards come from the clock, so at the fifth card
# only what stays put is compared (the cans) and the card and its message are looked for.
#   thirteen_beers_window_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: thirteen_beers_window_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: thirteen_beers_window_test.sh QUAFFLIN QUAFFLIN_SIM}
for tool in xvfb-run xdotool import compare convert; do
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
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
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
# The window's picture scaled back to the page: shoot NAME WIDTHxHEIGHT
shoot() {
  import -window "$window" "$work/real_$1_window.png" || fail "cannot capture the window"
  convert "$work/real_$1_window.png" -filter point -resize "$2!" "$work/real_$1.png"
}
# The colour of one page pixel as r,g,b: colour NAME X Y
colour() {
  convert "$work/real_$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

"$bin" 2>"$work/err.txt" &
pid=$!
window=""
i=0
while [ -z "$window" ]; do
  running || fail "quafflin ended before its window appeared"
  [ $i -ge 100 ] && fail "no window named QUAFFLIN within 10 s"
  window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
  i=$((i + 1))
  sleep 0.1
done
xdotool windowfocus "$window"

# Title, menu, THIRTEEN BEERS (item 1): the cans and the player-count box.
sleep 7.8
xdotool key space
sleep 1
xdotool key Return
sleep 1
shoot count 640x480
# Two players; each turn's card slides in for about a second before its prompt.
xdotool key Return
for card in 1 2 3 4; do
  sleep 1.6
  xdotool key space
done
sleep 1.6
shoot fifth 640x480
xdotool key Escape
sleep 1
shoot menu 640x350
running || fail "quafflin ended before EXIT"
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

"$sim" --keys "
  wait 7.8 space wait 1 enter wait 1 shot $work/sim_count.png
  enter wait 1.6 space wait 1.6 space wait 1.6 space wait 1.6 space wait 1.6 shot $work/sim_fifth.png
  esc wait 1 shot $work/sim_menu.png" || fail "quafflin-sim failed"

result=0
for shot in count menu; do
  differ=$(compare -metric AE "$work/real_$shot.png" "$work/sim_$shot.png" null: 2>&1)
  echo "$shot: $differ pixels differ"
  [ "$differ" = 0 ] || result=1
done
# The cans stand above every stack (the first small backs begin at y 115).
convert "$work/real_fifth.png" -crop 640x112+0+0 +repage "$work/real_cans.png"
convert "$work/sim_fifth.png" -crop 640x112+0+0 +repage "$work/sim_cans.png"
differ=$(compare -metric AE "$work/real_cans.png" "$work/sim_cans.png" null: 2>&1)
echo "cans at the fifth card: $differ pixels differ"
[ "$differ" = 0 ] || result=1
# The fifth card face up in its white frame; its message begins "PLAYER 1 " (with two players
# the fifth card is player 1's again) and the prompt stands below it, as in the simulated run.
white=255,255,255
[ "$(colour fifth 300 280)" = $white ] && [ "$(colour fifth 370 400)" = $white ] || { echo "no card frame"; result=1; }
[ "$(colour fifth 365 300)" = 170,170,170 ] || { echo "no grey face at the fifth card"; result=1; }
for crop in 72x16+192+416 232x16+192+432; do
  convert "$work/real_fifth.png" -crop $crop +repage "$work/real_text.png"
  convert "$work/sim_fifth.png" -crop $crop +repage "$work/sim_text.png"
  differ=$(compare -metric AE "$work/real_text.png" "$work/sim_text.png" null: 2>&1)
  echo "text $crop at the fifth card: $differ pixels differ"
  [ "$differ" = 0 ] || result=1
done
[ $result -eq 0 ] && echo "PASS: a game to its fifth card, Escape, the menu, EXIT, status 0"
exit $result
