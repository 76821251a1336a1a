#!/bin/sh
# The joining card in the real window on a screen of a given size, with the program in a
# network namespace of its own whose only addresses the test chooses (skipped, status 77, only
# where no namespace can be made):
#   - with a private-range address: the card's QR code, read off the window's picture by
#     zbarimg, is the address the program printed (on 1920x1080 also with the picture scaled to
#     40 % and to 25 %); two phones join as players 2 and 3, the card changes, one leaves and
#     comes back as player 3, and the card is as before it left; F2 hides the card and the window is then the simulated menu enlarged
#     by the window's own scaler at full size, pixel for pixel; F2 shows it again as it was;
#   - with only a documentation-range address: the plain message on standard output, no QR
#     code on the card, and the keyboard still plays to EXIT, status 0;
#   - with the default port taken: the next port is used and said; with that port asked for
#     by --remote-port, status 1 and the one line.
#   remote_card_window_test.sh QUAFFLIN QUAFFLIN_SIM PICTURE_CHECK WIDTHxHEIGHT [window]
# WIDTHxHEIGHT is the screen's size; the program starts in full screen there, or, with
# "window", in its window (1280x960 on a 1280x1024 screen). With QUAFFLIN_CARD_SHOTS set to a
# folder, the window's pictures are copied there.
set -u
bin=${1:?usage: remote_card_window_test.sh QUAFFLIN QUAFFLIN_SIM PICTURE_CHECK WIDTHxHEIGHT [window]}
sim=${2:?usage}
check=${3:?usage}
screen=${4:?usage}
mode=${5:-fullscreen}
here=$(cd "$(dirname "$0")" && pwd)
if [ "${QUAFFLIN_IN_XVFB:-}" != 1 ]; then
  if ! unshare -n true 2>/dev/null && ! unshare -rn true 2>/dev/null; then
    echo "SKIP: no network namespace can be made here"
    exit 77
  fi
  export QUAFFLIN_SCREEN="$screen"
fi
. "$here/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert zbarimg ip unshare nsenter python3
on_virtual_server "$bin" "$sim" "$check" "$screen" "$mode"

# Runs a command in a new network namespace with loopback up and ADDRESS on it (none when
# empty), and, when PORT is not empty, that port held there by another program first:
#   in_namespace ADDRESS PORT COMMAND [ARG...]
cat >"$work/in_namespace.sh" <<'EOF'
address=$1
port=$2
shift 2
ip link set lo up || exit 1
[ -z "$address" ] || ip addr add "$address" dev lo || exit 1
if [ -n "$port" ]; then
  /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket()
s.bind(("0.0.0.0", int(sys.argv[1])))
s.listen()
print("held", flush=True)
time.sleep(600)' "$port" >"$WORK/held.txt" &
  echo $! >"$WORK/holder.pid"
  i=0
  until grep -q held "$WORK/held.txt"; do
    [ $i -ge 100 ] && exit 1
    i=$((i + 1)); sleep 0.05
  done
fi
exec "$@"
EOF
export WORK="$work"
# The program as a user starts it, in the namespace (as root there, when not root here):
#   quafflin_private.sh ADDRESS PORT PROGRAM [ARG...]
as_root_there=""
[ "$(id -u)" -eq 0 ] || as_root_there=r
echo "exec unshare -n$as_root_there sh \"$work/in_namespace.sh\" \"\$@\"" >"$work/quafflin_private.sh"
private=10.77.0.5
window_args=""
[ "$mode" = fullscreen ] && window_args=--fullscreen
w=${screen%x*}
h=${screen#*x}
[ "$mode" = fullscreen ] || { w=1280; h=960; }

stop_holder() { [ -f "$work/holder.pid" ] && kill "$(cat "$work/holder.pid")" 2>/dev/null; rm -f "$work/holder.pid"; }

# Waits for a line matching PATTERN in FILE: for_line FILE PATTERN WHAT
for_line() {
  i=0
  until grep -q "$2" "$1"; do
    running || fail "quafflin ended before $3: $(cat "$1")"
    [ $i -ge 100 ] && fail "no $3 within 10 s: $(cat "$1")"
    i=$((i + 1)); sleep 0.1
  done
}
# Waits until the window has shown no new picture for half a second: settled WHAT
settled() {
  i=0
  last=-1
  while :; do
    n=$(wc -l <"$work/shown.txt")
    [ "$n" = "$last" ] && [ "$n" -gt 1 ] && return 0
    [ $i -ge 40 ] && fail "the window's picture did not settle $1"
    last=$n
    i=$((i + 1)); sleep 0.5
  done
}
# Waits until the shown log has a picture at or after SECONDS of the program's time.
shown_after() {
  i=0
  until awk -v t="$1" '!/^#/ && $1 >= t { found = 1 } END { exit !found }' "$work/shown.txt" 2>/dev/null; do
    running || fail "quafflin ended early"
    [ $i -ge 300 ] && fail "no picture after $1 s: $(tail -n 3 "$work/shown.txt")"
    i=$((i + 1)); sleep 0.1
  done
}
keep_shot() {
  [ -n "${QUAFFLIN_CARD_SHOTS:-}" ] || return 0
  mkdir -p "$QUAFFLIN_CARD_SHOTS"
  cp "$work/real_$1_window.png" "$QUAFFLIN_CARD_SHOTS/$screen-$mode-$1.png"
}

"$sim" --seed 7 --keys "wait 7.8 space wait 1 shot $work/sim_menu.png" || fail "quafflin-sim failed"
convert "$work/sim_menu.png" "$work/sim_menu.ppm" || fail "cannot convert the simulated shot"
"$check" enlarge "$work/sim_menu.ppm" "${w}x$h" "$work/want_menu.ppm" || fail "picture_check enlarge failed"

# 1. A private-range address: the card at the menu, its QR code, hidden and shown again.
export QUAFFLIN_SHOWN_LOG="$work/shown.txt"
open_window sh "$work/quafflin_private.sh" "$private/24" "" "$bin" --remote --seed 7 $window_args >"$work/out.txt"
for_line "$work/out.txt" "with the code" "the joining address"
address=$(sed -n 's/^quafflin: phones join at \(http:[^ ]*\) with the code [0-9]*$/\1/p' "$work/out.txt")
[ "$address" = "http://$private:8765/" ] || fail "joining address '$address', expected http://$private:8765/: $(cat "$work/out.txt")"
xdotool windowfocus "$window" || fail "cannot focus the window"
shown_after 5.5
xdotool key space
settled "at the menu"
grab card
keep_shot card
[ "$(identify -format %wx%h "$work/real_card_window.png")" = "${w}x$h" ] || fail "the window is $(identify -format %wx%h "$work/real_card_window.png"), expected ${w}x$h"
read_qr() { zbarimg -q --raw "$1" 2>/dev/null | head -n 1; }
got=$(read_qr "$work/real_card_window.png")
[ "$got" = "$address" ] || fail "the card's QR code reads '$got', expected $address"
if [ "$screen" = 1920x1080 ]; then
  for percent in 40 25; do
    convert "$work/real_card_window.png" -resize "$percent%" "$work/card_$percent.png"
    got=$(read_qr "$work/card_$percent.png")
    [ "$got" = "$address" ] || fail "at $percent % the card's QR code reads '$got', expected $address"
    echo "the QR code at $percent % reads $got"
  done
fi
# Two phones join as players 2 (Anna) and 3 from inside the program's namespace; the card lists them,
# one goes away, and comes back as player 3 again.
phones_in_namespace() {
  if [ "$(id -u)" -eq 0 ]; then
    nsenter -t "$pid" -n /usr/bin/python3 "$here/card_phones.py" "$@"
  else
    nsenter -t "$pid" -U -n --preserve-credentials /usr/bin/python3 "$here/card_phones.py" "$@"
  fi
}
code=$(sed -n 's/.* with the code \([0-9]*\)$/\1/p' "$work/out.txt")
mkfifo "$work/go"
phones_in_namespace "$address" "$code" <"$work/go" >"$work/phones.txt" 2>&1 &
phones=$!
exec 7>"$work/go"
# Waits for the phones' step, then for the card to change from the picture NAME and stay so
# (what the phones did may reach it in more than one change): card_after STEP NAME
card_after() {
  for_line "$work/phones.txt" "^$1\$" "the phones' step $1"
  i=0
  while :; do
    grab "$1"
    n=$(compare -metric AE "$work/real_$1_window.png" "$work/real_$2_window.png" null: 2>&1)
    [ "$n" != 0 ] && break
    [ $i -ge 50 ] && fail "the card did not change when the phones were $1"
    i=$((i + 1)); sleep 0.1
  done
  i=0
  while :; do
    cp "$work/real_$1_window.png" "$work/real_before_window.png"
    sleep 0.3
    grab "$1"
    n=$(compare -metric AE "$work/real_$1_window.png" "$work/real_before_window.png" null: 2>&1)
    [ "$n" = 0 ] && break
    [ $i -ge 30 ] && fail "the card did not settle when the phones were $1"
    i=$((i + 1))
  done
  keep_shot "$1"
}
card_after joined card
echo >&7
card_after away joined
echo >&7
card_after back away
n=$(compare -metric AE "$work/real_back_window.png" "$work/real_joined_window.png" null: 2>&1)
[ "$n" = 0 ] || fail "the card with player 3 back differs from before it left in $n pixels"
echo >&7
exec 7>&-
wait "$phones" || fail "the phones: $(cat "$work/phones.txt")"
card_after done back
xdotool key F2
settled "with the card hidden"
grab hidden
keep_shot hidden
n=$(compare -metric AE "$work/real_hidden_window.png" "$work/want_menu.ppm" null: 2>&1)
[ "$n" = 0 ] || fail "with the card hidden $n pixels differ from the simulated menu enlarged to ${w}x$h"
xdotool key F2
settled "with the card shown again"
grab again
n=$(compare -metric AE "$work/real_again_window.png" "$work/real_done_window.png" null: 2>&1)
[ "$n" = 0 ] || fail "the card shown again differs from the first time in $n pixels"
choose_exit
ends_with_status_0

# 2. Only a documentation-range address: said plainly, and the keyboard plays on.
: >"$work/shown.txt"
open_window sh "$work/quafflin_private.sh" 192.0.2.77/24 "" "$bin" --remote --seed 7 $window_args >"$work/out.txt"
for_line "$work/out.txt" "with the code" "the code"
grep -qx "quafflin: no local network found: phones cannot join; connect this machine to the party's Wi-Fi, or give --remote-address" "$work/out.txt" ||
  fail "no plain message on standard output: $(cat "$work/out.txt")"
grep -q "192.0.2" "$work/out.txt" && fail "the documentation-range address is offered: $(cat "$work/out.txt")"
xdotool windowfocus "$window" || fail "cannot focus the window"
shown_after 5.5
xdotool key space
settled "at the menu without a network"
grab no_network
keep_shot no_network
[ -z "$(read_qr "$work/real_no_network_window.png")" ] || fail "a QR code on the card without a network"
choose_exit
ends_with_status_0

# 3. The port taken: the next one, said; asked for, status 1.
: >"$work/shown.txt"
open_window sh "$work/quafflin_private.sh" "$private/24" 8765 "$bin" --remote --seed 7 $window_args >"$work/out.txt"
for_line "$work/out.txt" "with the code" "the joining address with the port taken"
grep -qx "quafflin: port 8765 is in use; the remote takes port 8766" "$work/out.txt" ||
  fail "the port in use is not said: $(cat "$work/out.txt")"
grep -q "^quafflin: phones join at http://$private:8766/ with the code" "$work/out.txt" ||
  fail "not joined at port 8766: $(cat "$work/out.txt")"
kill "$pid"
wait "$pid"
stop_holder
sh "$work/quafflin_private.sh" "$private/24" 8765 "$bin" --remote --remote-port 8765 >"$work/out.txt" 2>"$work/err.txt"
status=$?
stop_holder
[ "$status" -eq 1 ] || fail "--remote-port 8765 in use: status $status, expected 1"
[ "$(cat "$work/err.txt")" = "quafflin: the remote's port 8765 is in use (choose another with --remote-port)" ] ||
  fail "--remote-port 8765 in use says: $(cat "$work/err.txt")"
echo "PASS: the card at $screen ($mode) reads $address, hides and comes back; no network said plainly; a port in use gives way"
