#!/bin/sh
# Installs the release build into a fresh folder and checks that the desktop finds the game:
# the programs, the desktop entry naming them, its icon, the fonts' licence and the documents.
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
# What a packaged program carries: its copyright in Debian's machine-readable form naming the
# fonts' licence, its changelog, manual pages, the software centres' description naming the
# desktop entry, and the README's screenshots where its links point.
doc=$p/share/doc/quafflin
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
grep -qx 'License: CC-BY-SA-4.0' "$doc/copyright" || fail "the copyright file names no fonts' licence"
[ "$(grep -c '^License: ' "$doc/copyright")" -ge 4 ] || fail "a licence in the copyright file has no text"
gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q '^quafflin (' || fail "no changelog"
for page in quafflin quafflin-sim; do
  gzip -dc "$p/share/man/man6/$page.6.gz" | grep -q '^\.TH ' || fail "no manual page $page.6"
done
metainfo=$(ls "$p"/share/metainfo/*.metainfo.xml 2>/dev/null)
[ -n "$metainfo" ] || fail "no AppStream description"
grep -q '<launchable type="desktop-id">quafflin.desktop</launchable>' $metainfo || fail "the description names no desktop entry"
grep -q '<content_attribute id="drugs-alcohol">' $metainfo || fail "no content rating for alcohol"
for link in $(grep -o 'docs/screenshots/[a-z_]*\.png' "$doc/README.md" | sort -u); do
  [ -s "$doc/$link" ] || fail "the README's $link is not installed"
done
# The installed runner works from its new place.
"$p/bin/quafflin-sim" --keys "wait 1" || fail "installed quafflin-sim does not run"
echo "install_test: ok"
