#!/bin/sh
# Installs the release build into a fresh folder and checks that the desktop finds the game:
# the programs, the desktop entry naming them, its icon and the fonts' licence.
set -eu
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
cmake --install "$build" --prefix "$dest/prefix" >/dev/null
p=$dest/prefix
fail() { echo "install_test: $*" >&2; exit 1; }
[ -x "$p/bin/quafflin" ] || fail "no bin/quafflin"
[ -x "$p/bin/quafflin-sim" ] || fail "no bin/quafflin-sim"
entry=$p/share/applications/quafflin.desktop
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Exec=quafflin' "$entry" || fail "desktop entry does not start quafflin"
grep -qx 'Icon=quafflin' "$entry" || fail "desktop entry names no icon"
icon=$p/share/icons/hicolor/256x256/apps/quafflin.png
[ -f "$icon" ] || fail "no icon"
head -c 8 "$icon" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "icon is not a PNG"
[ -s "$p/share/doc/quafflin/fonts-licence" ] || fail "no fonts licence"
# The installed runner works from its new place.
"$p/bin/quafflin-sim" --keys "wait 1" || fail "installed quafflin-sim does not run"
echo "install_test: ok"
