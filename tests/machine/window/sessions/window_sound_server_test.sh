#!/bin/sh
# The window's sound on a desktop's sound server: a PulseAudio server of the test's own on a
# null sink, and no SDL_AUDIODRIVER, as on most desktops. While the title's tune plays the
# program has one stream named QUAFFLIN on the server and the tune is heard on the sink's
# monitor; once the menu has been quiet for a while the stream is gone, so an idle program
# keeps no sound server busy. Then, in a second run, the server is stopped in the middle of
# the tune and the window closed: the program ends within 100 ms with status 0.
#   window_sound_server_test.sh PATH_TO_QUAFFLIN X_CLOSE_WINDOW
set -u
bin=${1:?usage: window_sound_server_test.sh QUAFFLIN X_CLOSE_WINDOW}
closer=${2:?usage: window_sound_server_test.sh QUAFFLIN X_CLOSE_WINDOW}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_session.sh"
needs_tools Xvfb xauth xdotool pulseaudio pactl parec sox
on_virtual_server "$@"

. "$here/pulse_server.sh"
start_pulse_server

# Run 1: the tune loop is heard through the server, and the stream goes in the menu's quiet.
parec -d quafflin_test.monitor --raw --format=s16le --rate=48000 --channels=1 >"$work/heard.raw" &
recorder=$!
start_in_window "$bin"
# In the tune loop, 9 s into the program's clock.
until_shown 5.9
until_clock 9
n=$(streams)
[ "$n" = 1 ] || fail "during the tune loop the program has $n streams on the server, expected 1"
kill "$recorder"
wait "$recorder" 2>/dev/null
recorder=""
peak=$(loudest "$work/heard.raw")
echo "loudest sample heard on the sink: $peak of full scale"
awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.2) }' || fail "the title's tune was not heard on the sink"
# The menu: 3 s of the program's clock after its key the stream must be gone.
key_at=$(clock_now)
press space
until_key_wait
until_clock "$(awk -v t="$key_at" 'BEGIN { print t + 3 }')"
n=$(streams)
[ "$n" = 0 ] || fail "the menu has been quiet for 3 s and the program still has $n streams"
choose_exit
ends_with_status_0

# Run 2: the server stops during the tune; a close still ends the program at once.
start_in_window "$bin"
until_shown 5.9
until_clock 8
kill -STOP "$server"
until_clock 9
# From just before the request is sent, as the closer reports it.
sent=$("$closer" "$window") || fail "cannot ask the window to close"
( sleep 5; kill -9 "$pid" 2>/dev/null ) &
watch=$!
wait "$pid"
status=$?
ended=$(date +%s%N)
kill "$watch" 2>/dev/null
kill -CONT "$server"
ms=$(( (ended - sent) / 1000000 ))
echo "closed during a stopped server: ended after $ms ms with status $status"
[ "$status" -eq 0 ] || fail "exit status $status after the close, expected 0"
# The product's limit; the sanitizer build, whose exit does more, sets a looser one.
limit_ms=${QUAFFLIN_CLOSE_LIMIT_MS:-100}
[ "$ms" -le "$limit_ms" ] || fail "ended $ms ms after the close, expected at most $limit_ms"
echo "PASS"
