# Sourced by the tests that drive the real program's window on a virtual X server with xdotool:
# the steps they share. After sourcing: needs_tools TOOL..., on_virtual_server "$@",
# start_in_window PROGRAM, shoot NAME WIDTHxHEIGHT, colour NAME X Y, differ NAME GEOMETRY,
# ends_with_status_0, fail MESSAGE.
# On the server $work is a scratch folder, kept when KEEP is set; the program's standard error
# goes to $work/err.txt.

# Fails the test when a tool is missing: make test installs them all, so a missing one is a
# broken set-up, not a reason to pass over the window.
needs_tools() {
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "FAIL: $tool is not installed (make test installs it: scripts/setup test)"
      exit 1
    fi
  done
}

# Runs the calling script again on a virtual X server, with the same arguments; there, makes
# the scratch folder.
on_virtual_server() {
  if [ "${QUAFFLIN_IN_XVFB:-}" != 1 ]; then
    QUAFFLIN_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
  fi
  work=$(mktemp -d)
  trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
  # No sound on the virtual server, and the sanitizer build's leak report would only list
  # what the D-Bus, X and GL libraries keep until exit.
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

pid=""
window=""

# Alive and not yet a zombie (a child that has ended stays visible until it is waited for).
running() {
  state=$(ps -o stat= -p "$pid" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

fail() {
  echo "FAIL: $*"
  [ -n "$pid" ] && running && kill "$pid"
  echo "--- stderr of quafflin:"; cat "$work/err.txt"
  exit 1
}

# Starts the program and waits for its window, focused: sets $pid and $window.
start_in_window() {
  "$1" 2>"$work/err.txt" &
  pid=$!
  i=0
  while [ -z "$window" ]; do
    running || fail "quafflin ended before its window appeared"
    [ $i -ge 100 ] && fail "no window named QUAFFLIN within 10 s"
    window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
    i=$((i + 1))
    sleep 0.1
  done
  xdotool windowfocus "$window" || fail "cannot focus the window"
}

# The window's picture scaled back to the page's own size, as $work/real_NAME.png.
shoot() {
  import -window "$window" "$work/real_$1_window.png" || fail "cannot capture the window"
  convert "$work/real_$1_window.png" -filter point -resize "$2!" "$work/real_$1.png"
}

# The colour of one pixel of a shot of the window as r,g,b: colour NAME X Y
colour() {
  convert "$work/real_$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# How many pixels of a region differ between the window's shot and the simulated one:
# differ NAME GEOMETRY
differ() {
  convert "$work/real_$1.png" -crop "$2" +repage "$work/real_crop.png"
  convert "$work/sim_$1.png" -crop "$2" +repage "$work/sim_crop.png"
  compare -metric AE "$work/real_crop.png" "$work/sim_crop.png" null: 2>&1
}

# After the key that leaves the closing screen: the program ends with status 0. The closing
# screen takes only a key pressed while it waits, so a space follows now and then.
ends_with_status_0() {
  i=0
  while running; do
    [ $i -ge 100 ] && fail "still running 10 s after the closing key"
    i=$((i + 1))
    [ $((i % 20)) -eq 0 ] && xdotool key space
    sleep 0.1
  done
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
}
