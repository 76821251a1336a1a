#!/bin/sh
# The window needs none of the remote's libraries until --remote asks for them: the program
# itself links neither libwebsockets (nor its TLS) nor libqrencode, its module does and gives
# its one entry, and a program with no module beside it refuses --remote in one line, with the
# status of a remote that cannot start.
#   remote_module_test.sh QUAFFLIN QUAFFLIN_REMOTE_MODULE
set -u
bin=${1:?usage: remote_module_test.sh QUAFFLIN QUAFFLIN_REMOTE_MODULE}
module=${2:?usage: remote_module_test.sh QUAFFLIN QUAFFLIN_REMOTE_MODULE}
fail() { echo "FAIL: $*"; exit 1; }
# The sanitizer build's leak report would only list what SDL keeps until exit, on the one line
# the program may say.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
needed=$(readelf -d "$bin" | awk '/NEEDED/ { print $NF }')
echo "the program needs: $(echo $needed)"
echo "$needed" | grep -E 'websockets|qrencode|ssl|crypto' && fail "the program links the remote's libraries"
readelf -d "$module" | grep NEEDED | grep -q websockets || fail "the module does not link libwebsockets"
readelf -d "$module" | grep NEEDED | grep -q qrencode || fail "the module does not link libqrencode"
readelf --dyn-syms -W "$module" | grep -q ' quafflin_start_window_remote$' || fail "the module has no entry"
alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
cp "$bin" "$alone/quafflin"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "$alone/quafflin" --remote >"$alone/out" 2>"$alone/err" </dev/null
status=$?
[ $status -eq 1 ] || fail "without its module --remote ended with $status"
[ "$(wc -l <"$alone/err")" -eq 1 ] || fail "without its module: $(cat "$alone/err")"
grep -q "the phones' remote cannot be loaded: quafflin-remote.so is not installed" "$alone/err" || fail "said: $(cat "$alone/err")"
echo "PASS"
