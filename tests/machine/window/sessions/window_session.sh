# Sourced by the tests that drive the real program's window on a virtual X server with xdotool:
# the steps they share. After sourcing: needs_tools TOOL..., on_virtual_server "$@",
# open_window PROGRAM [OPTION...], start_in_window PROGRAM, start_at_menu PROGRAM, menu_down N,
# grab NAME, to_page NAME WIDTHxHEIGHT, shoot NAME WIDTHxHEIGHT, colour NAME X Y,
# colour_now WIDTHxHEIGHT X Y, has_colour NAME X Y R,G,B, expect_colour WIDTHxHEIGHT X Y R,G,B WHAT,
# differ NAME GEOMETRY, matches_sim NAME[:GEOMETRY]..., choose_exit [PAUSE],
# ends_with_status_0 [--once], ends_within SECONDS AFTER_WHAT [KEY], fail MESSAGE; and the waits
# on the program's own signals: press KEY..., try_until COMMAND..., wait_until WHAT COMMAND...,
# clock_now, until_clock SECONDS, until_clock_after FROM SECONDS, until_shown SECONDS,
# until_shown_after FROM SECONDS, until_key_wait, press_for_picture KEY, until_title_done,
# title_to_menu.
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
    # The calling script may be in any folder of tests/: the server's script is found above it.
    tests=$(cd "$(dirname "$0")" && pwd)
    while [ ! -f "$tests/machine/window/sessions/virtual_x_server.sh" ] && [ "$tests" != / ]; do
      tests=$(dirname "$tests")
    done
    QUAFFLIN_IN_XVFB=1 exec sh "$tests/machine/window/sessions/virtual_x_server.sh" sh "$0" "$@"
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

# The program's own signals, from its shown log (QUAFFLIN_SHOWN_LOG, $work/shown.txt unless
# the test names another): where its clock began on the wall clock, each new picture with the
# moment of its clock it was shown at, the moment its window had the keyboard, and each wait
# for a key alone, once its picture is on the window, with the number of keys taken by then. The tests wait for these, never for a fixed
# time; each wait ends the test after WAIT_LIMIT seconds (60 unless set), so that a loaded
# machine only makes them slower.
shown_log() { echo "${QUAFFLIN_SHOWN_LOG:-$work/shown.txt}"; }

# The keys pressed in the program since its start, as press counts them; when the program has
# taken more (a held key's repeats, keys pressed by xdotool alone), its count goes on.
keys_sent=0
# Presses keys that reach the program (not the window's own, such as F11): press KEY...
press() {
  taken=$(keys_taken)
  [ "$taken" -gt "$keys_sent" ] && keys_sent=$taken
  xdotool key "$@" || fail "xdotool cannot press $*"
  keys_sent=$((keys_sent + $#))
}

# Runs COMMAND until it succeeds, looking every 20 ms, and false when it has not by the limit:
# try_until COMMAND [ARG...]
try_until() {
  limit=$(( $(date +%s) + ${WAIT_LIMIT:-60} ))
  until "$@"; do
    running || fail "quafflin ended while the test waited ($*)"
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.02
  done
}
# The same, failing the test at the limit: wait_until WHAT COMMAND [ARG...]
wait_until() {
  what=$1
  shift
  try_until "$@" || fail "no $what within ${WAIT_LIMIT:-60} s"
}

# Waits for the joining line the program prints once its remote listens (to OUT, its standard
# output) and sets `code` to the line's four digits: wait_for_joining_code OUT [WHAT]
wait_for_joining_code() {
  wait_until "${2:-joining address on standard output}" grep -q "with the code" "$1"
  code=$(sed -n 's/.* with the code \([0-9][0-9][0-9][0-9]\)$/\1/p' "$1")
}

# The program's clock now, in seconds from its start.
clock_now() {
  awk -v now="$(date +%s.%N)" '$2 == "tick-phase" { printf "%.3f\n", now - $7; found = 1; exit }
    END { exit !found }' "$(shown_log)"
}
clock_at() { awk -v t="$(clock_now)" -v s="$1" 'BEGIN { exit !(t != "" && t >= s) }'; }
shown_at() { awk -v s="$1" '$1 != "#" && $1 >= s { found = 1; exit } END { exit !found }' "$(shown_log)"; }
# The keys the program had taken at its last wait for a key.
keys_taken() { awk '$2 == "key-wait" { n = $5 } END { print n + 0 }' "$(shown_log)" 2>/dev/null || echo 0; }
key_wait_after() {
  awk -v n="$1" '$2 == "key-wait" && $5 >= n { found = 1; exit } END { exit !found }' "$(shown_log)"
}

# Waits until the program's clock reads SECONDS from its start: for keys that must come at the
# simulated run's moments (where the sound is compared, the number of notes of a tune played
# before them depends on it).
until_clock() { wait_until "the program's clock at $1 s" clock_at "$1"; }
# The same, SECONDS after the moment FROM of the program's clock: until_clock_after FROM SECONDS
until_clock_after() { until_clock "$(awk -v t="$1" -v d="$2" 'BEGIN { print t + d }')"; }
# Waits until the window has shown a picture at SECONDS of the program's clock or later.
until_shown() { wait_until "picture shown at $1 s" shown_at "$1"; }
until_shown_after() { until_shown "$(awk -v t="$1" -v d="$2" 'BEGIN { print t + d }')"; }
# Waits until the program has taken every key pressed and waits for another, its picture shown:
# the screen stands still at a prompt.
until_key_wait() { wait_until "wait for a key after $keys_sent keys" key_wait_after "$keys_sent"; }
# Presses a key and waits for the next picture the window shows: press_for_picture KEY
press_for_picture() {
  at=$(clock_now)
  press "$1"
  until_shown "$at"
}

# Starts the program with its options and waits for its window: sets $pid and $window.
open_window() {
  program=$1
  shift
  window=""
  keys_sent=0
  rm -f "$(shown_log)"
  QUAFFLIN_SHOWN_LOG=$(shown_log) "$program" "$@" 2>"$work/err.txt" &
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
      QUAFFLIN_SHOWN_LOG=$(shown_log) "$program" "$@" 2>"$work/err.txt" &
      pid=$!
    fi
    running || fail "quafflin${*:+ $*} ended before its window appeared"
    [ $i -ge 100 ] && fail "no window named QUAFFLIN within 10 s"
    window=$(xdotool search --onlyvisible --name '^QUAFFLIN$' 2>/dev/null | head -n 1)
    i=$((i + 1))
    sleep 0.1
  done
}

# Starts the program and waits for its window, focused, until the program has the keyboard:
# sets $pid and $window.
has_keyboard() { grep -qs "^# focus" "$(shown_log)"; }
start_in_window() {
  open_window "$1"
  xdotool windowfocus "$window" || fail "cannot focus the window"
  wait_until "keyboard for the window" has_keyboard
}

# Waits for the title screen complete (its last picture at about 6 s) and for 7.8 s of the
# program's clock, the simulated runs' moment for its key.
until_title_done() {
  until_shown 5.9
  until_clock 7.8
}

# From the title screen to the menu: the space at 7.8 s of the program's clock, in the title
# tune's loop, then the menu waiting for its key, 0.7 s after it came (the title tune's last
# note ends before the menu's first beep, as in the simulated runs, whichever pass of the loop
# the key ended).
title_to_menu() {
  until_title_done
  press space
  until_key_wait
  until_clock_after "$(clock_now)" 0.7
}

# Starts the program and goes on to the menu.
start_at_menu() {
  start_in_window "$1"
  title_to_menu
}

# Moves down the menu N items, one every 0.3 s of the program's clock (as the simulated runs
# press them: each beep is heard apart), each once the menu stands and waits for it.
menu_down() {
  n=0
  while [ $n -lt "$1" ]; do
    at=$(clock_now)
    press Down
    until_key_wait
    until_clock "$(awk -v t="$at" 'BEGIN { print t + 0.3 }')"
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

# From the menu: Up marks EXIT and Enter takes it (PAUSE seconds of the program's clock after
# Up when given, at once otherwise), and once the closing screen waits for it a space.
choose_exit() {
  running || fail "quafflin ended before EXIT"
  if [ -n "${1:-}" ]; then
    at=$(clock_now)
    press Up
    until_key_wait
    until_clock "$(awk -v t="$at" -v p="$1" 'BEGIN { print t + p }')"
    press Return
  else
    press Up Return
  fi
  until_key_wait
  press space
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
