#!/bin/sh
# The window's program ended from outside, each way in turn: by a signal (SIGTERM, or SIGHUP as
# from a closed terminal), by another client destroying its window (XDestroyWindow), and by its
# connection to the X server being cut (`xdotool windowkill`). Each ends it as a close does:
# within a second, with status 0, and nothing on standard error. (SIGINT cannot be tried here:
# a program the shell starts in the background ignores it.)
#   window_ended_from_outside_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: window_ended_from_outside_test.sh PATH_TO_QUAFFLIN}
. "$(dirname "$0")/window_session.sh"
needs_tools Xvfb xauth xdotool
on_virtual_server "$@"

for how in TERM HUP windowclose windowkill; do
  start_in_window "$bin"
  # In the title's animation, where the program presents a new picture every few ticks (from
  # 0.1 s to 2.9 s of its clock).
  until_shown 2
  case $how in
    window*) xdotool "$how" "$window" || fail "$how: xdotool could not reach the window" ;;
    *) kill -s "$how" "$pid" ;;
  esac
  ends_within 1 "$how"
  [ -s "$work/err.txt" ] && fail "$how: the program wrote to standard error"
  echo "$how: ended with status 0 and nothing on standard error"
done
echo "PASS"
