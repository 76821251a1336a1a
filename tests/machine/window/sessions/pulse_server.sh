# Sourced by the window tests that play to a PulseAudio server of their own, on a null sink
# named quafflin_test, after on_virtual_server: start_pulse_server [WHAT],
# start_hidden_pulse_server, open_pulse_server, stop_pulse_server, streams [PACTL_OPTION...],
# loudest FILE.raw. The server's socket is in $XDG_RUNTIME_DIR, made in $work, so a
# server started again is found where the first one was.

# The sound straight to the server, as on most desktops: no SDL_AUDIODRIVER.
unset SDL_AUDIODRIVER
export XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
server=""
recorder=""
trap '[ -n "$recorder" ] && kill "$recorder" 2>/dev/null; [ -n "$server" ] && kill -CONT "$server" 2>/dev/null && kill "$server" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# Starts the server and waits until it answers: sets $server.
start_pulse_server() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L "module-null-sink sink_name=quafflin_test" -L module-native-protocol-unix 2>"$work/pulse.txt" &
  server=$!
  i=0
  until pactl info >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le 100 ] || { echo "FAIL: the PulseAudio server did not start${1:+ $1}:"; cat "$work/pulse.txt"; exit 1; }
    sleep 0.1
  done
}

# Starts a server that clients find only through $work/control, and waits until it answers
# there: sets $server. open_pulse_server then opens it where every client looks.
start_hidden_pulse_server() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -L "module-null-sink sink_name=quafflin_test" \
    -L "module-native-protocol-unix socket=$work/control" 2>"$work/pulse.txt" &
  server=$!
  i=0
  until pactl -s "unix:$work/control" info >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -le 100 ] || { echo "FAIL: the PulseAudio server did not start:"; cat "$work/pulse.txt"; exit 1; }
    sleep 0.1
  done
}
open_pulse_server() {
  pactl -s "unix:$work/control" load-module module-native-protocol-unix >/dev/null
}

# Ends the server at once, as a crash would.
stop_pulse_server() {
  kill -9 "$server"
  wait "$server" 2>/dev/null
  server=""
}

# How many of the server's streams are the program's own (SDL's would be an "Audio Stream").
streams() { pactl "$@" list sink-inputs | grep -c 'media.name = "QUAFFLIN"'; }

# The loudest sample of a recording of the sink (16-bit mono at 48 kHz), of full scale.
loudest() {
  sox -t raw -r 48000 -e signed -b 16 -c 1 "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}'
}
