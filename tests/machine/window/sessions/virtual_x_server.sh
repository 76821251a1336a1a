#!/bin/sh
# Runs a command on a virtual X server of its own and ends with the command's status:
#   virtual_x_server.sh COMMAND [ARG...]
# Three things a party of window tests in a row needs, which xvfb-run does not give: the server
# picks a free display number itself (-displayfd), so two servers never race for one; the
# command starts only once the server has answered a client; and the server has ended before
# this returns, so the next test's server never meets it shutting down. A server that does not
# come up, or does not answer, is started again, three times at most. QUAFFLIN_SCREEN sets the
# screen's size (1280x1024).
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "FAIL: Xvfb is not installed (make test installs it)"; exit 1; }
command -v xauth >/dev/null 2>&1 || { echo "FAIL: xauth is not installed (make test installs it)"; exit 1; }
command -v xdotool >/dev/null 2>&1 || { echo "FAIL: xdotool is not installed (make test installs it)"; exit 1; }

dir=$(mktemp -d)
server=""
child=""
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
  fi
}
trap 'stop_server; rm -rf "$dir"' EXIT
trap '[ -n "$child" ] && kill "$child" 2>/dev/null; exit 143' TERM INT HUP

# Only clients holding the cookie may connect. The server reads its cookies without regard to
# the display they are filed under, so its file is written before the number is known; the
# client's file, after.
cookie=$(mcookie 2>/dev/null || od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$dir/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null || { echo "FAIL: xauth cannot write a cookie"; exit 1; }

# Starts a server; sets $server and $number, or fails after 20 s.
start_server() {
  : >"$dir/number"
  Xvfb -displayfd 3 -screen 0 "${QUAFFLIN_SCREEN:-1280x1024}x24" -nolisten tcp -auth "$dir/server.auth" \
    3>"$dir/number" 2>"$dir/server.log" &
  server=$!
  i=0
  while :; do
    number=$(head -n 1 "$dir/number" 2>/dev/null)
    [ -n "$number" ] && [ "$(wc -l <"$dir/number")" -ge 1 ] && return 0
    kill -0 "$server" 2>/dev/null || { wait "$server" 2>/dev/null; server=""; return 1; }
    [ $i -ge 400 ] && { stop_server; return 1; }
    i=$((i + 1))
    sleep 0.05
  done
}

tries=0
while :; do
  tries=$((tries + 1))
  if start_server; then
    rm -f "$dir/client.auth"
    xauth -q -f "$dir/client.auth" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null
    if DISPLAY=":$number" XAUTHORITY="$dir/client.auth" xdotool getdisplaygeometry >/dev/null 2>&1; then
      break
    fi
    stop_server
  fi
  if [ $tries -ge 3 ]; then
    echo "FAIL: the virtual X server did not come up; its log:"
    cat "$dir/server.log"
    exit 1
  fi
done

# In the background, so that a stop from outside (a test's timeout) is heard at once and ends
# the server too.
DISPLAY=":$number" XAUTHORITY="$dir/client.auth" "$@" </dev/null &
child=$!
wait "$child"
status=$?
child=""
stop_server
exit $status
