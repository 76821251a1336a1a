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
. "$(dirname "$0")/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert
on_virtual_server "$bin" "$sim"

# Title, menu, SCREW THE DEALER (item 2): the rank figures and the player-count box.
start_at_menu "$bin"
menu_down 1
press Return
until_key_wait
shoot count 640x480
press Right
until_key_wait
press Return
for card in 1 2 3 4 5; do
  until_key_wait
  expect_colour 640x480 540 360 255,255,255 "card $card: the guess box"
  # "2", where the marker starts, at once; when that was wrong the hint's box stands and "2"
  # is taken again. Otherwise the slide has already cleared the box.
  press Return
  until_key_wait
  if [ "$(colour_now 640x480 540 360)" = 255,255,255 ]; then
    press Return
    until_key_wait
  fi
  # The slide has ended at the prompt after the card.
  expect_colour 640x480 300 280 255,255,255 "card $card: its frame"
  expect_colour 640x480 360 300 170,170,170 "card $card: its face"
  [ $card -lt 5 ] && press space
done
press Escape
until_key_wait
shoot menu 640x350
choose_exit
ends_with_status_0

"$sim" --keys "
  wait 7.8 space wait 1 down wait 0.4 enter wait 1 shot $work/sim_count.png
  esc wait 1 shot $work/sim_menu.png" || fail "quafflin-sim failed"

result=0
matches_sim count menu || result=1
[ $result -eq 0 ] && echo "PASS: a game to its fifth card, Escape, the menu, EXIT, status 0"
exit $result
