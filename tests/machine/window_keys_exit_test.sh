#!/bin/sh
# The real program in a real window on a virtual X server: it opens its window, takes keys
# from the keyboard and ends with status 0 when the closing screen gets its key.
#   window_keys_exit_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: window_keys_exit_test.sh PATH_TO_QUAFFLIN}
for tool in xvfb-run xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "FAIL: $tool is not installed (make test installs it: scripts/setup test)"
    exit 1
  fi
done

if [ "${QUAFFLIN_IN_XVFB:-}" != 1 ]; then
  QUAFFLIN_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$bin"
fi

# On the virtual server: no sound, and the sanitizer build's leak report would only list
# what the D-Bus, X and GL libraries keep until exit.
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
err=$(mktemp)
trap 'rm -f "$err"' EXIT

"$bin" 2>"$err" &
pid=$!

# Alive and not yet a zombie (a child that has ended stays visible until it is waited for).
running() {
  state=$(ps -o stat= -p "$pid" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}
fail() {
  echo "FAIL: $*"
  running && kill "$pid"
  echo "--- stderr of quafflin:"; cat "$err"
  exit 1
}

window=""
i=0
while [ -z "$window" ]; do
  running || fail "quafflin ended before its window appeared"
  [ $i -ge 100 ] && fail "no window named QUAFFLIN within 10 s"
  window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
  i=$((i + 1))
  sleep 0.1
done
xdotool windowfocus "$window" || fail "cannot focus the window"
sleep 0.3

# A key ends the closing screen. When the title and the menu come first, the space ends the
# title, Up and Enter choose EXIT from the menu (typed ahead, they wait in the buffer), and the
# closing screen needs a key pressed while it waits: so a space follows now and then.
xdotool key space Up Return
i=0
while running; do
  [ $i -ge 300 ] && fail "still running 30 s after the first key"
  i=$((i + 1))
  [ $((i % 20)) -eq 0 ] && xdotool key space
  sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
echo "PASS: the window took the keys and the program ended with status 0"
