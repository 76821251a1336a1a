#!/bin/sh
# The real program in a window on a virtual X server, driven by xdotool through the title, the
# menu (down seven times to EXIT) and the closing screen, against the same keys on the simulated
# machine: the window's pictures, scaled back to the page size, must match the simulated shots
# pixel for pixel, and the sound (SDL's disk audio driver) must have the same notes, pitches and
# lengths as the simulated run's WAV.
#   window_matches_sim_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: window_matches_sim_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: window_matches_sim_test.sh QUAFFLIN QUAFFLIN_SIM}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert sox python3
export SDL_AUDIODRIVER=disk
on_virtual_server "$bin" "$sim"
export SDL_DISKAUDIOFILE="$work/real.raw"
start_in_window "$bin"

# Each shot is taken while the screen stands still: the title screen complete, then the menu
# and the closing screen each waiting for its key. The space comes at 7.8 s of the program's
# clock, in the middle of a pass of the title tune loop (one pass every 0.513 s from 6.54 s),
# so the same number of notes is heard in both.
until_title_done
grab title
press space
until_key_wait
until_clock_after "$(clock_now)" 0.7
grab menu
menu_down 7
grab exit
press Return
until_key_wait
grab close
press space
ends_with_status_0 --once

"$sim" --wav "$work/sim.wav" --keys "
  wait 7.8 shot $work/sim_title.png space
  wait 1 shot $work/sim_menu.png
  down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3 down wait 0.3
  wait 0.5 shot $work/sim_exit.png enter
  wait 1 shot $work/sim_close.png space until-exit" || fail "quafflin-sim failed"

result=0
for shot in title menu exit close; do to_page $shot 640x350; done
matches_sim title menu exit close || result=1

sox -t raw -r 48000 -e signed -b 16 -c 1 "$work/real.raw" "$work/real.wav"
# "ABBCD" and the seven beeps of the menu are fixed; how many notes the title tune plays
# before the real key is read may differ by one with real time.
python3 "$here/../../../support/wav_notes.py" "$work/real.wav" "$work/sim.wav" --loose 5 7 || result=1
[ $result -eq 0 ] && echo "PASS"
exit $result
