#!/bin/sh
# The remote's summary on every way out of the window: a signal (SIGTERM, SIGHUP), the window
# destroyed by another client, and its connection to the display cut (`xdotool windowkill`,
# as when the X server ends). Each time a phone has joined and given a key first, and the
# summary counts it.
#   remote_summary_window_test.sh QUAFFLIN
set -u
bin=${1:?usage: remote_summary_window_test.sh QUAFFLIN}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../machine/window/sessions/window_session.sh"
needs_tools Xvfb xauth xdotool
on_virtual_server "$@"

for how in TERM HUP windowclose windowkill; do
  port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  open_window "$bin" --remote --remote-port "$port" >"$work/out.txt"
  wait_for_joining_code "$work/out.txt" "joining address on standard output ($how)"
  /usr/bin/python3 - "$port" "$code" <<'PY' || fail "$how: the phone could not join and give a key"
import asyncio, sys, websockets
async def phone(port, code):
    async with websockets.connect(f"ws://127.0.0.1:{port}/", subprotocols=["quafflin-remote"],
                                  origin=f"http://127.0.0.1:{port}", open_timeout=5) as ws:
        await ws.send("join " + code)
        assert (await asyncio.wait_for(ws.recv(), 5)).startswith("welcome ")
        await ws.send("key any")
        while await asyncio.wait_for(ws.recv(), 5) != "ok":
            pass
asyncio.run(phone(int(sys.argv[1]), sys.argv[2]))
PY
  case $how in
    window*) xdotool "$how" "$window" || fail "$how: xdotool could not reach the window" ;;
    *) kill -s "$how" "$pid" ;;
  esac
  ends_within 2 "$how"
  grep -q "^quafflin: remote: 1 keys from phones; nothing refused$" "$work/out.txt" ||
    fail "$how: no summary: $(cat "$work/out.txt")"
  echo "$how: the summary was printed"
done
echo "PASS"
