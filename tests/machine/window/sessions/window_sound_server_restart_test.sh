#!/bin/sh
# The window's sound when its PulseAudio server dies in the middle of the title's tune and is
# started again: the program makes a new stream on its own, and the tune is heard on the new
# server's sink within a second of the server opening (loud samples, above a fifth of full
# scale, as the sound-server test reads the loudest); the picture and the keys go on as
# ever meanwhile (the title's key still leads to the menu, and EXIT ends the program).
#   window_sound_server_restart_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: window_sound_server_restart_test.sh QUAFFLIN}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_session.sh"
needs_tools Xvfb xauth xdotool pulseaudio pactl parec sox
on_virtual_server "$@"
. "$here/pulse_server.sh"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start_pulse_server
start_in_window "$bin"
# In the tune loop, 8 s into the program's clock.
until_shown 5.9
until_clock 8
n=$(streams)
[ "$n" = 1 ] || fail "during the tune loop the program has $n streams on the server, expected 1"
stop_pulse_server
until_clock 9
running || fail "the program ended when its sound server died"

# The new server is there for the recording first, and then, at the moment measured from,
# where the program looks for it.
start_hidden_pulse_server
control="unix:$work/control"
parec -s "$control" -d quafflin_test.monitor --raw --format=s16le --rate=48000 --channels=1 \
  --latency-msec=10 >"$work/heard.raw" &
recorder=$!
i=0
until [ -s "$work/heard.raw" ]; do
  i=$((i + 1))
  [ $i -le 100 ] || fail "the recorder on the new server recorded nothing"
  sleep 0.05
done
open_pulse_server
answered=$(now_ms)
before=$(wc -c <"$work/heard.raw")
back=""
while [ $(( $(now_ms) - answered )) -lt 1500 ]; do
  if [ -z "$back" ] && [ "$(streams -s "$control")" = 1 ]; then back=$(( $(now_ms) - answered )); fi
  sleep 0.02
done
kill "$recorder"
wait "$recorder" 2>/dev/null
recorder=""
[ -n "$back" ] || fail "no stream on the new server within 1.5 s of its opening"
echo "a stream on the new server $back ms after it opened"
# The first loud sample after the opening, counted from the recording's length at the opening.
heard=$(python3 - "$work/heard.raw" "$before" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
first = int(sys.argv[2]) // 2
samples = struct.unpack('<%dh' % (len(data) // 2), data[:len(data) // 2 * 2])
loud = next((i for i in range(first, len(samples)) if abs(samples[i]) > 0.2 * 32768), None)
print(-1 if loud is None else (loud - first) * 1000 // 48000)
PY
)
[ "$heard" -ge 0 ] || fail "the tune was not heard on the new server's sink"
echo "the tune heard on the new server's sink $heard ms after it opened"
[ "$heard" -le 1000 ] || fail "the tune came back $heard ms after the server opened, expected within 1000"

press space
until_key_wait
choose_exit
ends_with_status_0
[ -s "$work/err.txt" ] && fail "the program wrote to standard error"
echo "PASS"
