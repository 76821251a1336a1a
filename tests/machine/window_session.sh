# Sourced by the tests that drive the real program's window on a virtual X server with xdotool:
# the steps they share. After sourcing: needs_tools TOOL..., on_virtual_server "$@",
# open_window PROGRAM [OPTION...], start_in_window PROGRAM, start_at_menu PROGRAM, menu_down N,
# grab NAME, to_page NAME WIDTHxHEIGHT, shoot NAME WIDTHxHEIGHT, colour NAME X Y,
# colour_now WIDTHxHEIGHT X Y, has_colour NAME X Y R,G,B, expect_colour WIDTHxHEIGHT X Y R,G,B WHAT,
# differ NAME GEOMETRY, matches_sim NAME[:GEOMETRY]..., choose_exit [PAUSE],
# ends_with_status_0 [--once], ends_within SECONDS AFTER_WHAT [KEY], fail MESSAGE.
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
    QUAFFLIN_IN_XVFB=1 exec sh "$(dirname "$0")/../machine/virtual_x_server.sh" sh "$0" "$@"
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

# Starts the program with its options and waits for its window: sets $pid and $window.
open_window() {
  program=$1
  shift
  window=""
  "$program" "$@" 2>"$work/err.txt" &
  pid=$!
  i=0
  retried=""
  while [ -z "$window" ]; do
    if ! running && [ -z "$retried" ] && grep -q "^quafflin: no display" "$work/err.txt" &&
      xdotool getdisplaygeometry >/dev/null 2>&1; then
      # The sanitizer build on a loaded machine has, once in a few hundred starts, been refused
      # by a server that answers xdotool at the same moment: started once more, and said.
      echo "note: quafflin could not open its window on a server that answers; starting it again"
      cat "$work/err.txt"
      retried=1
      "$program" "$@" 2>"$work/err.txt" &
      pid=$!
    fi
    running || fail "quafflin${*:+ $*} ended before its window appeared"
    [ $i -ge 100 ] && fail "no window named QUAFFLIN within 10 s"
    window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
    i=$((i + 1))
    sleep 0.1
  done
}

# Starts the program and waits for its window, focused: sets $pid and $window.
start_in_window() {
  open_window "$1"
  xdotool windowfocus "$window" || fail "cannot focus the window"
}

# Starts the program and goes on to the menu: the title screen is complete at about 6.1 s and
# its space leads to the menu at once.
start_at_menu() {
  start_in_window "$1"
  sleep 7.8
  xdotool key space
  sleep 1
}

# Moves down the menu N items, one every 0.3 s.
menu_down() {
  n=0
  while [ $n -lt "$1" ]; do
    xdotool key Down
    sleep 0.3
    n=$((n + 1))
  done
}

# The window's picture as it is now, as $work/real_NAME_window.png.
grab() {
  import -window "$window" "$work/real_$1_window.png" || fail "cannot capture the window"
}
# A grabbed picture scaled back to the page's own size, as $work/real_NAME.png.
to_page() {
  convert "$work/real_$1_window.png" -filter point -resize "$2!" "$work/real_$1.png"
}
# The window's picture scaled back to the page's own size, as $work/real_NAME.png.
shoot() {
  grab "$1"
  to_page "$1" "$2"
}

# The colour of one pixel of a shot of the window as r,g,b: colour NAME X Y
colour() {
  convert "$work/real_$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# The colour of one pixel of the window now, scaled back to the page's size, as r,g,b:
# colour_now WIDTHxHEIGHT X Y
colour_now() {
  shoot now "$1"
  colour now "$2" "$3"
}
# Whether a pixel of a shot has a colour, saying which it has when not: has_colour NAME X Y R,G,B
has_colour() {
  got=$(colour "$1" "$2" "$3")
  [ "$got" = "$4" ] && return 0
  echo "pixel $2,$3 of $1 is $got, expected $4"
  return 1
}
# Fails unless a pixel of the window now has a colour: expect_colour WIDTHxHEIGHT X Y R,G,B WHAT
expect_colour() {
  got=$(colour_now "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: pixel $2,$3 is $got, expected $4"
}
# How many pixels of a region differ between the window's shot and the simulated one:
# differ NAME GEOMETRY
differ() {
  convert "$work/real_$1.png" -crop "$2" +repage "$work/real_crop.png"
  convert "$work/sim_$1.png" -crop "$2" +repage "$work/sim_crop.png"
  compare -metric AE "$work/real_crop.png" "$work/sim_crop.png" null: 2>&1
}

# Shots against the simulated ones of the same names, whole (NAME) or a region of them
# (NAME:GEOMETRY): tells how many pixels differ in each, and is false when any do.
matches_sim() {
  all_match=0
  for shot in "$@"; do
    case $shot in
      *:*) n=$(differ "${shot%%:*}" "${shot#*:}") ;;
      *) n=$(compare -metric AE "$work/real_$shot.png" "$work/sim_$shot.png" null: 2>&1) ;;
    esac
    echo "$shot: $n pixels differ"
    [ "$n" = 0 ] || all_match=1
  done
  return $all_match
}

# From the menu: Up marks EXIT and Enter takes it (PAUSE seconds after Up when given, at once
# otherwise), and a second later a space is pressed for the closing screen.
choose_exit() {
  running || fail "quafflin ended before EXIT"
  if [ -n "${1:-}" ]; then
    xdotool key Up
    sleep "$1"
    xdotool key Return
  else
    xdotool key Up Return
  fi
  sleep 1
  xdotool key space
}

# The program ends within SECONDS with status 0; while it runs KEY, when given, is pressed every
# 2 s: ends_within SECONDS AFTER_WHAT [KEY]
ends_within() {
  i=0
  while running; do
    [ $i -ge $(($1 * 10)) ] && fail "still running $1 s after $2"
    i=$((i + 1))
    [ -n "${3:-}" ] && [ $((i % 20)) -eq 0 ] && xdotool key "$3"
    sleep 0.1
  done
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
}

# After the key that leaves the closing screen: the program ends with status 0. The closing
# screen takes only a key pressed while it waits, so a space follows now and then; with --once
# the first key must do.
ends_with_status_0() {
  if [ "${1:-}" = --once ]; then
    ends_within 10 "the closing key"
  else
    ends_within 10 "the closing key" space
  fi
}
