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
# Sets the window's size and waits until it has it.
resize() {
  xdotool windowsize "$window" "${1%x*}" "${1#*x}"
  i=0
  until [ "$(size_now)" = "$1" ]; do
    [ $i -lt 30 ] || fail "the window did not take the size $1"
    i=$((i + 1))
    sleep 0.1
  done
  sleep 0.7
}

start_at_menu "$bin"
started=$(size_now)
[ "$started" = 1280x960 ] || fail "the window started at $started, expected 1280x960"
grab menu_1280x960
resize 640x480
grab menu_640x480
resize 960x720
grab menu_960x720
xdotool key F11
sleep 1.5
grab menu_full
[ "$(size_now)" = 1280x1024 ] || fail "full screen is $(size_now), expected 1280x1024"
xdotool key F11
sleep 0.5
choose_exit
ends_with_status_0

"$sim" --keys "wait 7.8 space wait 1 shot $work/sim_menu.png" || fail "quafflin-sim failed"
convert "$work/sim_menu.png" "$work/sim_menu.ppm" || fail "cannot convert the simulated shot"

result=0
for size in 1280x960 640x480; do
  "$check" enlarge "$work/sim_menu.ppm" "$size" "$work/want_$size.ppm" || fail "picture_check enlarge failed"
  n=$(compare -metric AE "$work/real_menu_${size}_window.png" "$work/want_$size.ppm" null: 2>&1)
  echo "menu at $size: $n pixels differ from the simulated shot enlarged"
  [ "$n" = 0 ] || result=1
done
for size in 960x720 full; do
  convert "$work/real_menu_${size}_window.png" "$work/real_menu_$size.ppm"
  set -- $("$check" blends "$work/sim_menu.ppm" "$work/real_menu_$size.ppm")
  echo "menu at $size: at most $1 blended pixel(s) between two colours, $2 colours"
  [ "${1:-9}" -le 1 ] || result=1
done
[ $result -eq 0 ] && echo "PASS"
exit $result
