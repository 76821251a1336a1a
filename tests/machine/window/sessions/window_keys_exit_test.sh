#!/bin/sh
# The real program in a real window on a virtual X server: it opens its window, takes keys
# from the keyboard and ends with status 0 when the closing screen gets its key.
#   window_keys_exit_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: window_keys_exit_test.sh PATH_TO_QUAFFLIN}
. "$(dirname "$0")/window_session.sh"
needs_tools Xvfb xauth xdotool
export SDL_AUDIODRIVER=dummy
on_virtual_server "$bin"
start_in_window "$bin"
# Its first picture: the program runs and reads the keyboard.
until_shown 0

# A key ends the closing screen. When the title and the menu come first, the space ends the
# title, Up and Enter choose EXIT from the menu (typed ahead, they wait in the buffer), and the
# closing screen needs a key pressed while it waits: so a space follows now and then.
press space Up Return
ends_within 30 "the first key" space
echo "PASS: the window took the keys and the program ended with status 0"
