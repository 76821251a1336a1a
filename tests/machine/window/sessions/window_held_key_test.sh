#!/bin/sh
# A held key in the real window on a virtual X server, as the X server repeats it: Right held
# for 1.5 s at SCREW THE DEALER's first guess (xdotool keydown, keyup) moves the marker while it
# is held, and stops at the release: once the program has taken the release in it takes no more
# of the key's repeats, and the marker makes at most the one step under way (the move of the
# last key taken before), no backlog of moves. These are the window log's keys and pictures on
# the program's clock, whatever the machine's speed: that step's picture comes one step of the
# marker after its key (0.17 s), later on a starved machine (0.25 s after the release on 2
# cores with other tests beside it), so its moment is printed, as is how long the release took
# to reach the program. Then ten distinct keys typed quickly (xdotool type) all reach a program
# that reads one key every 0.1 s, in order.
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
# The key is held for 1.5 s, and the marker watched for 3 s after the release, on the
# program's clock; the wall clock's time of the release is for the delivery's time alone.
held_at=$(clock_now)
keys_at_hold=$(keys_taken)
xdotool keydown Right
until_clock_after "$held_at" 1.5
xdotool keyup Right
released=$(date +%s.%N)
until_clock_after "$held_at" 4.5
left_at=$(clock_now)
press Escape
until_key_wait
choose_exit
ends_with_status_0
unset QUAFFLIN_SHOWN_LOG

# The log counts seconds from the program's start, on its clock: the pictures between the
# press and the release taken in, and the last one up to the Escape, are the marker's. Its
# first line gives where the clock began on the wall clock, for the release's delivery.
result=0
# The release is Right's: the first after the hold with Right taken.
awk -v p="$held_at" -v e="$left_at" -v k="$keys_at_hold" -v released="$released" '
  $1 == "#" && $2 == "tick-phase" { origin = $7; next }
  $1 == "#" && $2 == "key-up" && $3 > p && $5 > k && r == "" { r = $3; keys_up = $5; next }
  # At rest: the keys taken by its last wait before the Escape, which may have begun before
  # the release came in (a wait is logged when it begins, not when a key-up comes during it).
  $1 == "#" && $2 == "key-wait" && $3 < e { rest = $5; next }
  $1 == "#" { next }
  $1 > p && $1 < e { shown[++n] = $1 }
  END {
    if (r == "") { print "FAIL: the program never took in the release"; exit 1 }
    for (i = 1; i <= n; ++i) { if (shown[i] <= r) ++held; else ++moved; last = shown[i] }
    printf "held Right: %d pictures while held, %d after the release taken in, the last %.3f s after it", held, moved, last - r
    printf " (the release reached the program %.3f s after xdotool let go); %d keys taken by the release, %d at rest\n", origin + r - released, keys_up, rest
    if (held < 4) { print "FAIL: the marker hardly moved while Right was held"; exit 1 }
    if (rest != keys_up) { print "FAIL: the program took the key again after its release"; exit 1 }
    if (moved > 1) { print "FAIL: the marker moved on after the release"; exit 1 }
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
