#!/bin/sh
# The window shows the page enlarged on the processor. At 1280x960 (the window's size at the
# start on the virtual server's 1280x1024 screen: the largest whole multiple of 640x480) and at
# 640x480 the menu is the simulated shot enlarged by the window's own scaler, pixel for pixel; at
# 960x720 and at full screen each edge between two colours is blended into at most one pixel,
# across and down.
#   window_sharp_test.sh QUAFFLIN QUAFFLIN_SIM PICTURE_CHECK
set -u
bin=${1:?usage: window_sharp_test.sh QUAFFLIN QUAFFLIN_SIM PICTURE_CHECK}
sim=${2:?usage: window_sharp_test.sh QUAFFLIN QUAFFLIN_SIM PICTURE_CHECK}
check=${3:?usage: window_sharp_test.sh QUAFFLIN QUAFFLIN_SIM PICTURE_CHECK}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window_session.sh"
needs_tools Xvfb xauth xdotool import compare convert
on_virtual_server "$bin" "$sim" "$check"

size_now() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }'; }
has_size() { [ "$(size_now)" = "$1" ]; }

"$sim" --keys "wait 7.8 space wait 1 shot $work/sim_menu.png" || fail "quafflin-sim failed"
convert "$work/sim_menu.png" "$work/sim_menu.ppm" || fail "cannot convert the simulated shot"
for size in 1280x960 640x480; do
  "$check" enlarge "$work/sim_menu.ppm" "$size" "$work/want_$size.ppm" || fail "picture_check enlarge failed"
done

# The menu at a size as the window shows it now (its picture as $work/real_menu_SIZE_window.png),
# sharp: the simulated shot enlarged, pixel for pixel, at 1280x960 and 640x480; elsewhere each
# edge blended into at most one pixel. Says how far it is in $work/sharp_SIZE.txt.
sharp_now() {
  grab "menu_$1"
  case $1 in
    1280x960|640x480)
      n=$(compare -metric AE "$work/real_menu_$1_window.png" "$work/want_$1.ppm" null: 2>&1)
      echo "menu at $1: $n pixels differ from the simulated shot enlarged" >"$work/sharp_$1.txt"
      [ "$n" = 0 ] ;;
    *)
      convert "$work/real_menu_$1_window.png" "$work/real_menu_$1.ppm"
      set -- "$1" $("$check" blends "$work/sim_menu.ppm" "$work/real_menu_$1.ppm")
      echo "menu at $1: at most $2 blended pixel(s) between two colours, $3 colours" >"$work/sharp_$1.txt"
      [ "${2:-9}" -le 1 ] ;;
  esac
}
# The window drawn again at each size is looked at until it is sharp; a window that never is
# fails after the wait's limit, with its figures.
until_sharp() {
  if ! WAIT_LIMIT=20 try_until sharp_now "$1"; then
    cat "$work/sharp_$1.txt"
    fail "the menu at $1 is not sharp"
  fi
  cat "$work/sharp_$1.txt"
}
# Sets the window's size, waits until it has it and until its picture is sharp.
resize() {
  xdotool windowsize "$window" "${1%x*}" "${1#*x}"
  WAIT_LIMIT=10 wait_until "the window at the size $1" has_size "$1"
  until_sharp "$1"
}

start_at_menu "$bin"
started=$(size_now)
[ "$started" = 1280x960 ] || fail "the window started at $started, expected 1280x960"
until_sharp 1280x960
resize 640x480
resize 960x720
xdotool key F11
WAIT_LIMIT=10 wait_until "full screen at 1280x1024" has_size 1280x1024
until_sharp full
xdotool key F11
WAIT_LIMIT=10 wait_until "the window back from full screen" has_size 960x720
choose_exit
ends_with_status_0
echo "PASS"
