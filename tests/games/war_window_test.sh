#!/bin/sh
# WAR in the real window on a virtual X server: from the menu a few battles with keys typed by
# xdotool, the piles and the face-up cards on screen, Escape back to the menu, then EXIT and
# status 0.
#   war_window_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: war_window_test.sh PATH_TO_QUAFFLIN}
. "$(dirname "$0")/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import convert
on_virtual_server "$bin"
export SDL_AUDIODRIVER=dummy
start_in_window "$bin"

# The space waits for the title's tune loop; then up twice from the first item is "WAR".
press space
until_key_wait
expect_colour 640x350 370 100 170,0,170 "the menu's glass"
press Up
until_key_wait
press Up
until_key_wait
press Return
# Three battles: each slide takes about a second, then the game waits for a key (after a
# war's stages, when the cards tie).
for battle in 1 2 3; do
  until_key_wait
  expect_colour 640x350 53 133 0,0,170 "battle $battle: pile one's back"
  expect_colour 640x350 503 133 0,0,170 "battle $battle: pile two's back"
  expect_colour 640x350 223 240 170,170,170 "battle $battle: player one's face"
  expect_colour 640x350 333 240 170,170,170 "battle $battle: player two's face"
  [ $battle -lt 3 ] && press space
done
press Escape
until_key_wait
expect_colour 640x350 370 100 170,0,170 "the menu again after Escape"
choose_exit 0.3
ends_with_status_0 --once
echo "PASS: WAR played in the window, Escape led back to the menu, EXIT ended with status 0"
