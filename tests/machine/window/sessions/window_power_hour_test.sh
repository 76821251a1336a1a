#!/bin/sh
# POWER HOUR in the real window on a virtual X server, driven by xdotool: from the menu into the
# game, Escape after a few seconds, the menu again, "EXIT" and a key. The grid and the menu
# after it, scaled back to the page size, must match the same keys on the simulated machine
# pixel for pixel, and the program must end with status 0.
#   window_power_hour_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: window_power_hour_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: window_power_hour_test.sh QUAFFLIN QUAFFLIN_SIM}
. "$(dirname "$0")/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert
on_virtual_server "$bin" "$sim"
export SDL_AUDIODRIVER=dummy

# The grid stands still for the game's first minute, and the menu at once after Escape.
start_at_menu "$bin"
menu_down 3
press_for_picture Return
grab grid
press Escape
until_key_wait
grab menu
choose_exit 0.3
ends_with_status_0 --once

"$sim" --keys "
  wait 7.8 space wait 1
  down wait 0.3 down wait 0.3 down wait 0.3 enter
  wait 2 shot $work/sim_grid.png esc
  wait 1 shot $work/sim_menu.png up wait 0.3 enter
  wait 1 space until-exit" || fail "quafflin-sim failed"

result=0
to_page grid 640x480
to_page menu 640x350
matches_sim grid menu || result=1
[ $result -eq 0 ] && echo "PASS"
exit $result
