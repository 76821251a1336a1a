#!/bin/sh
# SCREW THE DEALER in the real window on a virtual X server, driven by xdotool: from the menu
# into the game, three players, five cards guessed (a second guess whenever the hint's box
# stands) and Escape at the fifth card's prompt, back to the menu, EXIT, and status 0. The rank
# figures with the player-count box and the menu afterwards match the same keys on the
# simulated machine pixel for pixel; the cards come from the clock, so at every card the guess
# box, the card's frame and its face are looked for.
#   screw_the_dealer_window_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: screw_the_dealer_window_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: screw_the_dealer_window_test.sh QUAFFLIN QUAFFLIN_SIM}
. "$(dirname "$0")/../machine/window_session.sh"
needs_tools xvfb-run xdotool import compare convert
on_virtual_server "$bin" "$sim"

# The colour of one pixel of the window now, scaled back to the 640x480 page, as r,g,b.
colour_now() {  # X Y
  shoot now 640x480
  convert "$work/real_now.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
expect_colour() {  # X Y R,G,B WHAT
  got=$(colour_now "$1" "$2")
  [ "$got" = "$3" ] || fail "$4: pixel $1,$2 is $got, expected $3"
}

start_in_window "$bin"
# Title, menu, SCREW THE DEALER (item 2): the rank figures and the player-count box.
sleep 7.8
xdotool key space
sleep 1
xdotool key Down
sleep 0.4
xdotool key Return
sleep 1
shoot count 640x480
xdotool key Right
sleep 0.4
xdotool key Return
for card in 1 2 3 4 5; do
  sleep 0.4
  expect_colour 540 360 255,255,255 "card $card: the guess box"
  # "2", where the marker starts, at once; when that was wrong the hint's box stands and "2"
  # is taken again. Otherwise the slide has already cleared the box.
  xdotool key Return
  sleep 0.4
  [ "$(colour_now 540 360)" = 255,255,255 ] && xdotool key Return
  # The slide lasts about a second.
  sleep 1.8
  expect_colour 300 280 255,255,255 "card $card: its frame"
  expect_colour 360 300 170,170,170 "card $card: its face"
  [ $card -lt 5 ] && xdotool key space
done
xdotool key Escape
sleep 1
shoot menu 640x350
running || fail "quafflin ended before EXIT"
xdotool key Up Return
sleep 1
xdotool key space
ends_with_status_0

"$sim" --keys "
  wait 7.8 space wait 1 down wait 0.4 enter wait 1 shot $work/sim_count.png
  esc wait 1 shot $work/sim_menu.png" || fail "quafflin-sim failed"

result=0
for name in count menu; do
  n=$(compare -metric AE "$work/real_$name.png" "$work/sim_$name.png" null: 2>&1)
  echo "$name: $n pixels differ"
  [ "$n" = 0 ] || result=1
done
[ $result -eq 0 ] && echo "PASS: a game to its fifth card, Escape, the menu, EXIT, status 0"
exit $result
