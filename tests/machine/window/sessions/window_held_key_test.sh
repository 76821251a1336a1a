#!/bin/sh
# A held key in the real window on a virtual X server, as the X server repeats it: Right held
# for 1.5 s at SCREW THE DEALER's first guess (xdotool keydown, keyup) moves the marker while it
# is held, and its last move comes within 0.2 s of the release (the moments from the window's
# log of shown pictures). Then ten distinct keys typed quickly (xdotool type) all reach a
# program that reads one key every 0.1 s, in order.
#   window_held_key_test.sh PATH_TO_QUAFFLIN PATH_TO_WINDOW_KEY_ECHO
set -u
bin=${1:?usage: window_held_key_test.sh QUAFFLIN WINDOW_KEY_ECHO}
echo_keys=${2:?usage: window_held_key_test.sh QUAFFLIN WINDOW_KEY_ECHO}
. "$(dirname "$0")/window_session.sh"
needs_tools Xvfb xauth xdotool awk
on_virtual_server "$bin" "$echo_keys"

export QUAFFLIN_SHOWN_LOG="$work/shown.txt"
start_at_menu "$bin"
menu_down 1
press Return
until_key_wait
press Right
until_key_wait
press Return
# The first guess, its card dealt and its prompt waiting.
until_key_wait
# The time of day of the press and the release, as the program's clock counts it. The key is
# held for 1.5 s, and the marker watched for 3 s after the release, on the program's clock.
pressed=$(date +%H:%M:%S.%N)
held_at=$(clock_now)
xdotool keydown Right
until_clock_after "$held_at" 1.5
xdotool keyup Right
released=$(date +%H:%M:%S.%N)
until_clock_after "$held_at" 4.5
left=$(date +%H:%M:%S.%N)
press Escape
until_key_wait
choose_exit
ends_with_status_0
unset QUAFFLIN_SHOWN_LOG

# The log counts seconds from the program's start, whose time of day its first line gives as
# the clock tick and the time into it. The pictures up to the Escape are the marker's.
result=0
awk -v pressed="$pressed" -v released="$released" -v left="$left" '
  function day_s(t,  p) { split(t, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
  $1 == "#" && $2 == "tick-phase" { start = $5 * 65536 / 1193182 + $3; next }
  $1 == "#" { next }
  { t = $1 + start; if (t > p && t <= r) ++held; if (t > p && t < e) last = t }
  BEGIN { p = day_s(pressed); r = day_s(released); e = day_s(left) }
  END {
    after = last - r
    printf "held Right: %d pictures while held, the last one %.3f s after the release\n", held, after
    if (held < 4) { print "FAIL: the marker hardly moved while Right was held"; exit 1 }
    if (after > 0.2) { print "FAIL: the marker moved on after the release"; exit 1 }
  }' "$work/shown.txt" || result=1
[ $result -eq 0 ] || { echo "--- the window log"; cat "$work/shown.txt"; }

# Ten distinct keys typed quickly, then Escape, into a program that reads slowly, once its
# window has the keyboard (as its own log of the pictures shown tells).
QUAFFLIN_SHOWN_LOG="$work/echo_shown.txt" "$echo_keys" 20 >"$work/echo.txt" 2>"$work/err.txt" &
pid=$!
window=""
i=0
while [ -z "$window" ] && [ $i -lt 100 ]; do
  sleep 0.1
  window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
  i=$((i + 1))
done
[ -n "$window" ] || fail "the key echo's window did not appear"
xdotool windowfocus --sync "$window" || fail "cannot focus the key echo's window"
echo_has_keyboard() { grep -qs "^# focus" "$work/echo_shown.txt"; }
wait_until "keyboard for the key echo" echo_has_keyboard
xdotool type --delay 15 'qwe1rty2ui'
xdotool key Escape
ends_within 10 "Escape in the key echo"
typed=$(tr '\n' ' ' <"$work/echo.txt")
want="71 77 65 31 72 74 79 32 75 69 1b "
echo "typed: $typed"
[ "$typed" = "$want" ] || { echo "FAIL: the keys reached the program as '$typed', not '$want'"; result=1; }

[ $result -eq 0 ] && echo "PASS: a held key stops at its release, and quick presses all come in order"
exit $result
