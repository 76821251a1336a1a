#!/bin/sh
# LINKS in the real window on a virtual X server, driven by xdotool: from the menu into the
# game, three turns, Escape back to the menu, EXIT, and status 0. The menu afterwards matches
# the same keys on the simulated machine pixel for pixel; the cards come from the clock, so
# during the game what stays put is compared (the line at the top, the prompt) and the face-up
# card and the first card of the stack are looked for.
#   links_window_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: links_window_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: links_window_test.sh QUAFFLIN QUAFFLIN_SIM}
. "$(dirname "$0")/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert
on_virtual_server "$bin" "$sim"

# Title, menu, down five times to LINKS (item 6); each turn's card slides in for about a
# second before its prompt.
start_at_menu "$bin"
menu_down 5
press Return
until_key_wait
shoot first 640x350
press space
until_key_wait
press space
until_key_wait
shoot third 640x350
press Escape
until_key_wait
shoot menu 640x350
choose_exit
ends_with_status_0

"$sim" --keys "
  wait 7.8 space wait 1
  down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3
  enter wait 1.6 shot $work/sim_first.png
  space wait 1.6 space wait 1.6 shot $work/sim_third.png
  esc wait 1 shot $work/sim_menu.png" || fail "quafflin-sim failed"

result=0
# The whole menu; in the game "PRESS ESC TO EXIT" and the prompt's row.
matches_sim menu:640x350+0+0 first:640x14+0+0 first:640x14+0+308 third:640x14+0+0 \
  third:640x14+0+308 || result=1
# The card face up in its white frame, and the chain's first card at the top of the stack.
for name in first third; do
  [ "$(colour $name 300 190)" = 255,255,255 ] && [ "$(colour $name 370 250)" = 255,255,255 ] ||
    { echo "no card frame at the $name card"; result=1; }
  [ "$(colour $name 362 145)" = 170,170,170 ] || { echo "no grey face at the $name card"; result=1; }
  [ "$(colour $name 10 20)" = 255,255,255 ] && [ "$(colour $name 72 35)" = 170,170,170 ] ||
    { echo "no stack at the $name card"; result=1; }
done
[ $result -eq 0 ] && echo "PASS: three turns, Escape, the menu, EXIT, status 0"
exit $result
