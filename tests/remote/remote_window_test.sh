#!/bin/sh
# The phones' remote with the real window on a virtual X server: quafflin --remote, and a phone
# in headless Chromium that opens the joining address, enters the code shown and plays
# THIRTEEN BEERS with the touch bar's keys alone to its third turn, then Escape. The window's
# pictures at the player count, the third turn and the menu afterwards equal the simulated
# run's of the same keys pixel for pixel (the same seed deals the same cards), as the
# keyboard's do. Then EXIT from the keyboard, the remote's summary, status 0; and without
# --remote nothing of the program listens.
#   remote_window_test.sh QUAFFLIN QUAFFLIN_SIM
set -u
bin=${1:?usage: remote_window_test.sh QUAFFLIN QUAFFLIN_SIM}
sim=${2:?usage: remote_window_test.sh QUAFFLIN QUAFFLIN_SIM}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert node ss
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || { echo "FAIL: chromium is not installed (scripts/setup test)"; exit 1; }
on_virtual_server "$bin" "$sim"

# A port nobody holds now.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
open_window "$bin" --remote --remote-port "$port" --seed 7 >"$work/out.txt"
xdotool windowfocus "$window" || fail "cannot focus the window"
wait_for_joining_code "$work/out.txt"
[ -n "$code" ] || fail "no four-digit code in: $(cat "$work/out.txt")"
ss -ltnp | grep -q "127.0.0.1:$port .*pid=$pid," || fail "nothing of quafflin listens on 127.0.0.1:$port"

# The phone joins during the title; its first key waits for the title to be complete, each
# other for the program to wait for it.
node "$here/remote_phone.mjs" "$chromium" "http://127.0.0.1:$port/" "$code" "$work" "$(shown_log)" \
  any,enter enter,any,any esc >"$work/phone.txt" 2>&1 &
phone=$!
# Waits until the phone has tapped the keys before phase N: ready_for N
ready_for() {
  i=0
  until grep -q "^ready $1\$" "$work/phone.txt"; do
    grep -q "^FAIL" "$work/phone.txt" && fail "the phone: $(cat "$work/phone.txt")"
    [ $i -ge 300 ] && fail "the phone never got to phase $1: $(cat "$work/phone.txt")"
    i=$((i + 1)); sleep 0.1
  done
}
until_title_done
ready_for 0
# The joining card is the window's own, off the program's picture: F2 puts it away.
xdotool key F2
touch "$work/go-0"
# Each shot once the program has taken the phone's keys so far and waits for the next.
ready_for 1
keys_sent=2
until_key_wait
shoot count 640x480
touch "$work/go-1"
ready_for 2
keys_sent=5
until_key_wait
shoot third 640x480
touch "$work/go-2"
phone_done() { grep -q "^done" "$work/phone.txt"; }
wait_until "the phone's last key" phone_done
keys_sent=6
until_key_wait
shoot menu 640x350
wait "$phone" || fail "the phone: $(cat "$work/phone.txt")"
choose_exit
ends_with_status_0
grep -q "^quafflin: remote: 6 keys from phones; nothing refused$" "$work/out.txt" ||
  fail "the remote's summary: $(cat "$work/out.txt")"

"$sim" --seed 7 --keys "
  wait 7.8 space wait 1.6 enter wait 2 shot $work/sim_count.png
  enter wait 1.6 space wait 1.6 space wait 2 shot $work/sim_third.png
  esc wait 2 shot $work/sim_menu.png" || fail "quafflin-sim failed"
matches_sim count third menu || fail "the window's pictures differ from the simulated run's"

# Without --remote nothing of the program listens.
open_window "$bin" --seed 7
# Its first picture: the start, where the remote would begin to listen, is behind it.
until_shown 0
if ss -ltnp | grep -q "pid=$pid,"; then fail "quafflin listens without --remote: $(ss -ltnp | grep "pid=$pid,")"; fi
kill "$pid"
wait "$pid" 2>/dev/null
echo "PASS: a phone's taps played THIRTEEN BEERS in the window as the simulated run does"
