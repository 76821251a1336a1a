#!/bin/sh
# DRINKING SEVEN in the real window on a virtual X server, driven by xdotool: from the menu
# into the game, two turns, Escape back to the menu, then EXIT; the window must show the
# count, the paddle in mid-slide and the two faces during the game, the menu after Escape,
# and the program end with status 0.
#   drinking_seven_window_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: drinking_seven_window_test.sh PATH_TO_QUAFFLIN}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import convert
on_virtual_server "$bin"

# DRINKING SEVEN is item 5 of the menu. Enter at the count takes two players. Each turn's
# paddle lasts 47 ticks, about 2.6 s: from about 1.15 s to 2.1 s into a turn the board stands
# over (420, 130) and its handle over (635, 200).
start_at_menu "$bin"
menu_down 4
press Return
until_key_wait
shoot count 640x350
# The paddle is looked for from 1.15 s into the turn on the program's clock, in shot after shot
# until it is seen (it is gone at 2.1 s, and then no later shot shows it).
paddle_seen() {
  shoot paddle 640x350
  [ "$(colour paddle 420 130)" = 170,85,0 ] && [ "$(colour paddle 635 200)" = 170,85,0 ] &&
    [ "$(colour paddle 635 180)" = 255,255,255 ]
}
turn_at=$(clock_now)
press Return
until_clock "$(awk -v t="$turn_at" 'BEGIN { print t + 1.15 }')"
WAIT_LIMIT=5 wait_until "paddle in mid-slide" paddle_seen
until_key_wait
shoot turn1 640x350
press space
until_key_wait
shoot turn2 640x350
press Escape
until_key_wait
shoot menu 640x350

result=0
# The count: the box's corner.
has_colour count 225 195 255,255,255 || result=1
# The paddle in mid-slide: brown board and handle, the handle's white edge.
has_colour paddle 420 130 170,85,0 || result=1
has_colour paddle 635 200 170,85,0 || result=1
has_colour paddle 635 180 255,255,255 || result=1
for shot in turn1 turn2; do
  # The two faces, grey inside their white outlines, and the paddle gone.
  has_colour $shot 209 200 170,170,170 || result=1
  has_colour $shot 289 200 170,170,170 || result=1
  has_colour $shot 199 200 255,255,255 || result=1
  has_colour $shot 420 130 0,0,0 || result=1
done
# The menu again: its magenta glass, and the faces gone.
has_colour menu 370 100 170,0,170 || result=1
has_colour menu 209 200 0,0,0 || result=1

choose_exit
ends_with_status_0
[ $result -eq 0 ] || fail "the window did not show what DRINKING SEVEN draws"
echo "PASS: DRINKING SEVEN played two turns in the window, Escape gave the menu, EXIT ended with status 0"
