#!/bin/sh
# The real program's start options: --help, --version and a bad option answer without any
# display; on a virtual X server --fullscreen starts with the window covering the screen and
# --mute starts with a silent speaker (SDL's disk sound driver records what is played).
#   start_options_window_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: start_options_window_test.sh PATH_TO_QUAFFLIN}
. "$(dirname "$0")/../machine/window/sessions/window_session.sh"

if [ "${QUAFFLIN_IN_XVFB:-}" != 1 ]; then
  out=$(mktemp) err=$(mktemp)
  trap 'rm -f "$out" "$err"' EXIT
  no_display() { env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$bin" "$@" >"$out" 2>"$err"; }
  no_display --help; [ $? -eq 0 ] || { echo "FAIL: --help status"; exit 1; }
  grep -q -- "--fullscreen" "$out" || { echo "FAIL: --help names no --fullscreen"; exit 1; }
  no_display --version; [ $? -eq 0 ] || { echo "FAIL: --version status"; exit 1; }
  grep -qx "quafflin [0-9][0-9.]*" "$out" || { echo "FAIL: --version printed: $(cat "$out")"; exit 1; }
  no_display --no-such-option; status=$?
  [ $status -eq 2 ] || { echo "FAIL: a bad option gave status $status, expected 2"; exit 1; }
  [ "$(wc -l <"$err")" -eq 1 ] || { echo "FAIL: a bad option gave $(wc -l <"$err") lines"; exit 1; }
  [ ! -s "$out" ] || { echo "FAIL: a bad option printed on standard output"; exit 1; }
  echo "PASS: --help, --version and a bad option without a display"
fi

needs_tools Xvfb xauth xdotool import convert
on_virtual_server "$@"

start_with() { open_window "$bin" "$@"; }
stop() { kill "$pid"; wait "$pid" 2>/dev/null; pid=""; }

start_with --fullscreen
# Two seconds into the title, the joystick drawn.
until_shown 2
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "1280x1024" ] || fail "--fullscreen window is $geometry, the screen 1280x1024"
# The whole picture shows: the joystick's red knob, letterboxed in the middle of the screen.
import -window root "$work/full.png"
reds=$(convert "$work/full.png" -fill black +opaque "rgb(170,0,0)" -fill white -opaque "rgb(170,0,0)" \
  -format "%[fx:int(mean*w*h)]" info:)
[ "$reds" -gt 100 ] || fail "--fullscreen shows no joystick ($reds red pixels)"
stop

# The maker's line plays its tune within the first seconds; muted, the speaker stays at rest.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/muted.raw" start_with --mute
# The tune played (4.1 s to 6.1 s), and the title screen after it: to 7 s of the program's clock.
until_shown 5.9
until_clock 7
stop
[ -s "$work/muted.raw" ] || fail "the disk sound driver recorded nothing"
loud=$(od -An -v -tx1 "$work/muted.raw" | tr -s ' \n' '\n\n' | grep -cv '^00$\|^$')
[ "$loud" -eq 0 ] || fail "--mute still played sound ($loud non-zero bytes)"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/loud.raw" start_with
until_shown 5.9
until_clock 7
stop
loud=$(od -An -v -tx1 "$work/loud.raw" | tr -s ' \n' '\n\n' | grep -cv '^00$\|^$')
[ "$loud" -gt 0 ] || fail "without --mute the title played no sound"
echo "PASS: --fullscreen covers the screen, --mute is silent"
