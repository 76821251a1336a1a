#!/bin/sh
# Four phones joined to the real window (quafflin --remote on a virtual X server), as PLAYER 1
# to 4 in headless Chromium: phone 1 plays SCREW THE DEALER and THIRTEEN BEERS with the touch
# bar. Each phone must show its own player's turn, guess and drink (with the drink's
# countdown), be alerted for those and nothing else, keep its screen awake, and end with the
# tally counted from the simulated run of the same seed and keys (remote_phones.mjs checks).
# Then HORSE RACES: phone 2 picks a horse while the bets are called and says where it came.
# At the menu an arrow held on the phone moves the marker as the keyboard's repeat does and
# stops at its release. A fifth phone's wrong codes say "1 try left" and the lock-out counts
# down. EXIT from the keyboard: every phone shows the recap, and the program's summary gives the
# tally; the program started again, a phone says so and clears the old code.
#   remote_phones_window_test.sh QUAFFLIN QUAFFLIN_SIM
set -u
bin=${1:?usage: remote_phones_window_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: remote_phones_window_test.sh QUAFFLIN QUAFFLIN_SIM}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert node
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || { echo "FAIL: chromium is not installed (scripts/setup test)"; exit 1; }
on_virtual_server "$bin" "$sim"

# Long: it plays sixteen turns at a player's pace, each card's slide a second of real time,
# and a whole race.
#
# The keys phone 1 taps after the title, a second and a half apart. SCREW THE DEALER for four
# players, nine rounds of a first guess of 2, a second of 3 and the continue (a first guess
# that is right shifts the rest, the same in both runs); then THIRTEEN BEERS for four, seven
# turns. Both left with Escape.
std="down enter right right enter"
i=0
while [ $i -lt 9 ]; do std="$std enter right enter any"; i=$((i + 1)); done
beers="esc enter right right enter any any any any any any any esc"
keys="$std $beers"
script="wait 9 space"
for k in $keys; do
  case $k in any) s=space ;; *) s=$k ;; esac
  script="$script wait 1.5 $s"
done
# Then HORSE RACES, run by itself once started; phone 2 picks horse 3 at the bets call.
script="$script wait 1.5 down wait 1.5 down wait 1.5 enter wait 70"
"$sim" --seed 7 --trace "$work/trace.txt" --keys "$script wait 3" || fail "quafflin-sim failed"
# The menu's marker on each of its eight rows, for the held arrow.
marks="wait 9 space wait 1"
for r in 1 2 3 4 5 6 7 8; do marks="$marks shot $work/sim_row$r.png down wait 0.4"; done
"$sim" --seed 7 --keys "$marks" || fail "quafflin-sim failed"

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
open_window "$bin" --remote --remote-port "$port" --seed 7 >"$work/out.txt"
started=$(date +%s)
wait_for_joining_code "$work/out.txt"
[ -n "$code" ] || fail "no four-digit code in: $(cat "$work/out.txt")"

plan="any"
for k in $keys; do plan="$plan $k"; done
# At the menu again: down held for 1.5 s, then a pause for the window's pictures.
plan="$plan down down enter horse:3 wait:62 wait:1 hold:down:1.5 sync:0"
# shellcheck disable=SC2086
node "$here/remote_phones.mjs" "$chromium" "http://127.0.0.1:$port/" "$code" "$work" 1.5 "$work/trace.txt" \
  $plan >"$work/phones.txt" 2>&1 &
phones=$!
wait_for() {
  i=0
  until grep -q "^$1" "$work/phones.txt"; do
    grep -q "^FAIL" "$work/phones.txt" && fail "the phones: $(cat "$work/phones.txt")"
    [ $i -ge "$2" ] && fail "the phones never said \"$1\": $(cat "$work/phones.txt")"
    i=$((i + 1)); sleep 0.1
  done
}
wait_for joined 600
# The title's tune loops until a key: the first tap comes once the title screen is whole.
while [ $(($(date +%s) - started)) -lt 10 ]; do sleep 0.2; done
xdotool windowfocus "$window" key F2 || fail "cannot put the joining card away"
touch "$work/go"
wait_for "ready 0" 2400
# The hold moved the marker as a held key does: the press, then a repeat after 0.4 s and every
# 0.2 s; after its release it moves no more.
shoot held 640x350
sleep 0.6
shoot later 640x350
n=$(compare -metric AE "$work/real_held.png" "$work/real_later.png" null: 2>&1)
[ "$n" = 0 ] || fail "the marker moved on after the release ($n pixels)"
held=$(sed -n 's/^held down \([0-9.]*\) s$/\1/p' "$work/phones.txt")
row=""
for r in 1 2 3 4 5 6 7 8; do
  cp "$work/sim_row$r.png" "$work/sim_held.png"
  [ "$(compare -metric AE "$work/real_held.png" "$work/sim_held.png" null: 2>&1)" = 0 ] && row=$r
done
[ -n "$row" ] || fail "the menu after the hold is none of the simulated ones"
want=$(/usr/bin/python3 -c "import math; t = $held; print(1 + (1 + (math.floor((t - 0.4) / 0.2 + 1e-9) + 1 if t >= 0.4 else 0)) % 8)")
echo "held down ${held} s: the marker on row $row, the keyboard's repeat gives row $want"
d=$(( (row - want + 8) % 8 ))
[ "$d" -le 1 ] || [ "$d" -eq 7 ] || fail "the marker stopped on row $row, not within one repeat of row $want"
# EXIT from the keyboard: down to row 8, Enter, and a key for the closing screen.
while [ "$row" -ne 8 ]; do xdotool key Down; sleep 0.3; row=$((row + 1)); done
touch "$work/go-0"
wait_for played 300
xdotool key Return
sleep 1
xdotool key space
wait_for "ready restart" 300
ends_with_status_0
grep -q "^quafflin: remote: drinks: player 1 " "$work/out.txt" || fail "no tally in the summary: $(cat "$work/out.txt")"
# The host starts the program again on the same port: the phones learn that their session is
# gone with the program.
cp "$work/out.txt" "$work/first_out.txt"
open_window "$bin" --remote --remote-port "$port" --seed 7 >"$work/out.txt"
wait_for_joining_code "$work/out.txt" "joining address the second time"
touch "$work/go-restart"
wait_for done 300
wait "$phones" || fail "the phones: $(cat "$work/phones.txt")"
kill "$pid"
wait "$pid" 2>/dev/null
cp "$work/first_out.txt" "$work/out.txt"
cat "$work/phones.txt"
grep "^quafflin: remote:" "$work/out.txt"
echo "PASS: four phones showed each player's own turns and drinks, alerted them, and the party's recap"
