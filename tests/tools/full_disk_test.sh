#!/bin/sh
# quafflin-sim on a full file system: each output that does not fit is one line on standard
# error, status 4, and no file left behind under its own name or a temporary one (a file of
# that name written before stays as it was). The file system is a small tmpfs of the test's own,
# mounted in a mount namespace of its own (skipped, status 77, where none can be made).
#   full_disk_test.sh PATH_TO_QUAFFLIN_SIM
set -u
sim=${1:?usage: full_disk_test.sh PATH_TO_QUAFFLIN_SIM}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if [ "${QUAFFLIN_FULL_DISK_INSIDE:-}" != 1 ]; then
  # A user namespace lets anyone mount; as root a mount namespace alone will do.
  for how in "unshare --user --map-root-user --mount" "unshare --mount"; do
    if $how sh -c 'd=$(mktemp -d) && mount -t tmpfs -o size=4k tmpfs "$d"' 2>/dev/null; then
      QUAFFLIN_FULL_DISK_INSIDE=1 exec $how sh "$0" "$sim"
    fi
  done
  echo "SKIP: no tmpfs can be mounted here (no user or mount namespace)"
  exit 77
fi

mnt=$(mktemp -d)
work=$(mktemp -d)
trap 'umount "$mnt" 2>/dev/null; rm -rf "$mnt" "$work"' EXIT
# The cases run in a subshell of the pipe: each failure is noted in a file.
fail() { echo "FAIL [$case]: $*"; echo "$case" >>"$work/failed"; }

# A whole shot made where there is room, to stand as the earlier file of one case.
(cd "$work" && "$sim" --keys "wait 1 shot older.png") || { echo "FAIL: no shot where there is room"; exit 1; }

# name | tmpfs size | bytes of filler | file written before | file kept whole | the arguments
# The sizes leave some room or none, so that an output is cut part way or never begins. A trace
# that fitted is kept when a shot did not: it shows the run up to the failure.
cases='
png-without-room|16k|16384|-|-|--keys|wait 1 shot a.png
png-over-an-earlier-one|16k|12288|a.png|-|--keys|wait 1 shot a.png
pgm-cut-part-way|64k|0|-|-|--keys|wait 1 shot a.pgm
wav-cut-part-way|64k|0|-|-|--wav|a.wav|--keys|wait 2
trace-cut-part-way|8k|0|-|-|--trace|a.txt|--keys|wait 300
shot-cut-after-a-trace|64k|0|-|a.txt|--trace|a.txt|--keys|wait 1 shot a.pgm wait 300
'
echo "$cases" | while IFS='|' read -r case size filler before kept a1 a2 a3 a4; do
  [ -n "$case" ] || continue
  mount -t tmpfs -o "size=$size" tmpfs "$mnt" || { fail "cannot mount"; continue; }
  [ "$before" = - ] || cp "$work/older.png" "$mnt/$before"
  [ "$filler" -eq 0 ] || head -c "$filler" /dev/zero >"$mnt/filler" 2>/dev/null
  listing_before=$(ls -A "$mnt")
  set -- "$a1" "$a2"
  [ -z "$a3" ] || set -- "$@" "$a3" "$a4"
  (cd "$mnt" && "$sim" "$@" >/dev/null 2>"$work/err")
  status=$?
  [ "$status" -eq 4 ] || fail "status $status, expected 4"
  lines=$(wc -l <"$work/err")
  [ "$lines" -eq 1 ] || fail "$lines lines on standard error, expected one"
  grep -q 'cannot write .*: No space left on device$' "$work/err" || fail "message: $(cat "$work/err")"
  if [ "$kept" != - ]; then
    tail -n 1 "$mnt/$kept" | grep -q ' shot "a.pgm"$' || fail "$kept does not end at the failed shot"
    rm "$mnt/$kept"
  fi
  listing_after=$(ls -A "$mnt")
  [ "$listing_after" = "$listing_before" ] ||
    fail "files before: [$listing_before], after: [$listing_after]"
  [ "$before" = - ] || cmp -s "$work/older.png" "$mnt/$before" || fail "the earlier $before was changed"
  echo "done [$case]: $(cat "$work/err")"
  umount "$mnt"
done
[ ! -s "$work/failed" ] || exit 1
echo "PASS"
