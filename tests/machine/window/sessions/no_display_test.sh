#!/bin/sh
# Without any display the program stops at once, with one line on standard error that says
# what is missing, and a non-zero status.
#   no_display_test.sh PATH_TO_QUAFFLIN
set -u
bin=${1:?usage: no_display_test.sh PATH_TO_QUAFFLIN}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
runtime=$(mktemp -d)  # an empty runtime folder: no Wayland socket to find
err=$(mktemp)
trap 'rm -rf "$runtime" "$err"' EXIT

env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" \
  timeout 20 "$bin" >/dev/null 2>"$err"
status=$?

fail() { echo "FAIL: $*"; echo "--- stderr of quafflin:"; cat "$err"; exit 1; }
[ "$status" -eq 124 ] && fail "still running after 20 s without a display"
[ "$status" -ne 0 ] || fail "exit status 0 without a display"
lines=$(wc -l <"$err")
[ "$lines" -eq 1 ] || fail "$lines lines on standard error, expected one"
grep -q "display" "$err" || fail "the message does not say that the display is missing"
echo "PASS: status $status, message: $(cat "$err")"
