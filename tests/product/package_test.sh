#!/bin/sh
# Makes the Debian package of the build, as `make package` does, into a folder of its own and
# judges it with Debian's tools: lintian with no error and no warning, the desktop entry by
# desktop-file-validate, the AppStream description by appstreamcli (offline), and the README's
# screenshots inside. Skipped (status 77), saying why, when a tool is missing; `make test`
# installs them.
#   package_test.sh BUILD_DIR
set -u
build=${1:?usage: package_test.sh BUILD_DIR}

missing=""
for tool in cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli desktop-file-validate; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "SKIP: missing$missing (scripts/setup test installs them)"
  exit 77
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$out"/quafflin_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no package made"; exit 1; }
echo "package: $(basename "$deb")"

# Every tag lintian shows, the informational ones included; errors and warnings fail.
lintian --fail-on error,warning --display-level '>=pedantic' --pedantic "$deb" >"$out/lintian.txt" 2>&1 ||
  fail "lintian found errors or warnings"
echo "--- lintian:"; cat "$out/lintian.txt"

root=$out/root
dpkg-deb -x "$deb" "$root"
for entry in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $(basename "$entry")"
done
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null)
[ -n "$metainfo" ] || fail "no AppStream metainfo"
for m in $metainfo; do
  appstreamcli validate --no-net --pedantic --explain "$m" || fail "appstreamcli validate $(basename "$m")"
done
# The description and the desktop entry together, as a software centre reads them.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

# The programs where Debian keeps games, each with its manual page.
for program in quafflin quafflin-sim; do
  [ -x "$root/usr/games/$program" ] || fail "no /usr/games/$program"
  [ -f "$root/usr/share/man/man6/$program.6.gz" ] || fail "no manual page for $program"
done
# The README's pictures beside it, where its links point.
doc=$root/usr/share/doc/quafflin
links=$(grep -o 'docs/screenshots/[a-z_]*\.png' "$doc/README.md" | sort -u)
[ -n "$links" ] || fail "the README links no screenshots"
for link in $links; do
  [ -s "$doc/$link" ] || fail "the README's $link is not installed"
done

[ "$fails" -eq 0 ] || exit 1
echo "PASS"
