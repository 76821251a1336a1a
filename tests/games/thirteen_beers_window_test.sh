#!/bin/sh
# THIRTEEN BEERS in the real window on a virtual X server, driven by xdotool: from the menu into
# the game, two players, four cards answered and Escape at the fifth, back to the menu, EXIT,
# and status 0. The cans with the player-count box and the menu afterwards match the same keys
# on the simulated machine pixel for pixel; the cards come from the clock, so at the fifth card
# what stays put is compared (the cans, the start of the message, the prompt) and the card's
# frame and face are looked for.
#   thirteen_beers_window_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: thirteen_beers_window_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: thirteen_beers_window_test.sh QUAFFLIN QUAFFLIN_SIM}
. "$(dirname "$0")/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert
on_virtual_server "$bin" "$sim"

# Title, menu, THIRTEEN BEERS (item 1): the cans and the player-count box.
start_at_menu "$bin"
press Return
until_key_wait
shoot count 640x480
# Two players; each turn's card slides in for about a second before its prompt, which waits.
press Return
for card in 1 2 3 4; do
  until_key_wait
  press space
done
until_key_wait
shoot fifth 640x480
press Escape
until_key_wait
shoot menu 640x350
choose_exit
ends_with_status_0

"$sim" --keys "
  wait 7.8 space wait 1 enter wait 1 shot $work/sim_count.png
  enter wait 1.6 space wait 1.6 space wait 1.6 space wait 1.6 space wait 1.6 shot $work/sim_fifth.png
  esc wait 1 shot $work/sim_menu.png" || fail "quafflin-sim failed"

result=0
# Whole pictures; then, at the fifth card, the cans above every stack (the first small backs
# begin at y 115), "PLAYER 1 " (with two players the fifth card is player 1's again) and the
# prompt below it.
matches_sim count:640x480+0+0 menu:640x350+0+0 fifth:640x112+0+0 fifth:72x16+192+416 \
  fifth:232x16+192+432 || result=1
# The fifth card lies face up in its white frame.
[ "$(colour fifth 300 280)" = 255,255,255 ] && [ "$(colour fifth 370 400)" = 255,255,255 ] ||
  { echo "no card frame at the fifth card"; result=1; }
[ "$(colour fifth 365 300)" = 170,170,170 ] || { echo "no grey face at the fifth card"; result=1; }
[ $result -eq 0 ] && echo "PASS: a game to its fifth card, Escape, the menu, EXIT, status 0"
exit $result
