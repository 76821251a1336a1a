#!/bin/sh
# The real program in a window on a virtual X server, driven by xdotool: from the title to the
# menu, into POWER HOUR and out with Escape after a few seconds, then a whole HORSE RACES to its
# end and back to the menu, and out through EXIT with status 0; against the same keys on the
# simulated machine. The window's pictures, scaled back to the page size, must match the
# simulated shots pixel for pixel, and the sound (SDL's disk audio driver) must have the same
# notes, pitches and lengths.
#
# The real program seeds its random numbers from the clock when it starts, so its deals are
# those of the simulated run started at the same clock tick. That tick is found among the
# ticks around the moment the program was launched, as the one whose finished race looks
# exactly like the real one: a whole race matching by chance is out of the question.
#   horse_races_window_test.sh PATH_TO_QUAFFLIN PATH_TO_QUAFFLIN_SIM
set -u
bin=${1:?usage: horse_races_window_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: horse_races_window_test.sh QUAFFLIN QUAFFLIN_SIM}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert sox python3
export SDL_AUDIODRIVER=disk
on_virtual_server "$bin" "$sim"
export SDL_DISKAUDIOFILE="$work/real.raw"

# The keys up to the finished race, the same for the window and the simulated machine. Each
# shot is taken while the screen stands still. The race always takes the same time: the
# notice 2 s, the fanfare holding the first turn about 2.5 s, and 32 pauses of 18 ticks
# (cards of horses already home take no time), so it is over 36.1 s after Enter, and its
# closing tune keeps the finished race on screen until about 39.3 s.
sim_keys="wait 7.8 space wait 1 down wait 0.3 down wait 0.3 down wait 0.3 enter
  wait 3 shot $work/sim_power.png esc
  wait 1 shot $work/sim_menu.png down wait 0.3 down wait 0.3 enter
  wait 1 shot $work/sim_notice.png
  wait 36.7 shot $work/sim_finish.png"

# Seconds since local midnight, as the program's clock counts them.
launched=$(date +%H:%M:%S.%N)
# In the window each shot is taken once the program shows it: POWER HOUR's grid and the notice
# are drawn at once after their keys, the menus wait for a key, and the race's last cards come
# 35.1 s after its Enter, the finished race standing until the menu at 39.1 s. POWER HOUR is
# left 3 s into it on the program's clock, as in the simulated run.
start_at_menu "$bin"
menu_down 3
power_at=$(clock_now)
press_for_picture Return
shoot power 640x480
until_clock_after "$power_at" 3
press Escape
until_key_wait
shoot menu 640x350
menu_down 2
race_at=$(clock_now)
press_for_picture Return
shoot notice 640x480
until_shown_after "$race_at" 35
shoot finish 640x480
until_key_wait
shoot back 640x350
# The closing tune's last note plays on over the menu: the move's beep comes after it, at the
# simulated run's moment.
until_clock_after "$race_at" 41
choose_exit 0.3
ends_with_status_0

# The start ticks to try: from just before the launch to a few seconds after it, one every
# 0.05 s (a tick lasts 0.055 s, so none is missed).
python3 -c "
h, m, s = '$launched'.split(':')
t = int(h) * 3600 + int(m) * 60 + float(s)
for k in range(-4, 80):
    # In whole hundredths, so that 59.996 s is the next minute rather than a 60th second.
    c = round((t + 0.05 * k) * 100) % 8640000
    print('%02d:%02d:%02d.%02d' % (c // 360000, c // 6000 % 60, c // 100 % 60, c % 100))
" >"$work/starts.txt"
start=""
while read -r candidate; do
  "$sim" --start "$candidate" --keys "$sim_keys" || fail "quafflin-sim failed"
  differ=$(compare -metric AE "$work/real_finish.png" "$work/sim_finish.png" null: 2>&1)
  if [ "$differ" = 0 ]; then
    start=$candidate
    break
  fi
done <"$work/starts.txt"
[ -n "$start" ] || fail "no start tick near $launched gives the race the window showed"
echo "the program's clock started at $start"

"$sim" --start "$start" --wav "$work/sim.wav" --keys "$sim_keys
  wait 3.3 shot $work/sim_back.png up wait 0.3 enter
  wait 1 space until-exit" || fail "quafflin-sim failed"

result=0
matches_sim power menu notice finish back || result=1

sox -t raw -r 48000 -e signed -b 16 -c 1 "$work/real.raw" "$work/real.wav"
# Fixed: "ABBCD" first; then after the title tune the three menu beeps to POWER HOUR (left
# before its first signal), two to HORSE RACES, the fanfare's 25 notes, the closing tune's 7
# and the beep of the last move. How many notes the title tune plays before the real key is
# read may differ by one with real time.
python3 "$here/../support/wav_notes.py" "$work/real.wav" "$work/sim.wav" --loose 5 38 || result=1
[ $result -eq 0 ] && echo "PASS"
exit $result
