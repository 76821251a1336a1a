#!/bin/sh
# Writes the package's machine-readable copyright file from its template, taking the fonts'
# copyright holders, source and licence text from the fonts package's own copyright file, so
# that they always match the fonts the glyphs were made from.
#   make-copyright.sh TEMPLATE FONTS_COPYRIGHT MAINTAINER HOMEPAGE OUTPUT
set -eu
template=$1 fonts=$2 maintainer=$3 homepage=$4 out=$5

# The fonts' paragraph is the one for "Files: *"; its licence text is the indented lines
# after its License field. The header gives their source.
fields=$(awk '
  BEGIN { para = 0 }
  /^$/ { para++; in_files = 0; in_licence = 0; next }
  para == 0 && /^Source:/ { sub(/^Source:[ \t]*/, ""); print "source\t" $0 }
  /^Files:[ \t]*\*[ \t]*$/ { in_files = 1; next }
  in_files && /^Copyright:/ { sub(/^Copyright:[ \t]*/, ""); print "copyright\t" $0; next }
  in_files && /^License:/ { in_licence = 1; next }
  in_files && in_licence && /^[ \t]/ { print "text\t" $0; next }
  in_files && /^[^ \t]/ { in_licence = 0 }
' "$fonts")
copyright=$(printf '%s\n' "$fields" | awk -F '\t' '$1 == "copyright" { print $2; exit }')
source=$(printf '%s\n' "$fields" | awk -F '\t' '$1 == "source" { print $2; exit }')
[ -n "$copyright" ] || { echo "make-copyright: no copyright of the fonts in $fonts" >&2; exit 1; }
[ -n "$source" ] || source="Debian's fonts-pc"

tmp="$out.tmp"
# The template's own fields, then the fonts' licence text under its License paragraph.
awk -v maintainer="$maintainer" -v homepage="$homepage" -v copyright="$copyright" -v source="$source" '
  { gsub(/@MAINTAINER@/, maintainer); gsub(/@HOMEPAGE@/, homepage);
    gsub(/@FONT_COPYRIGHT@/, copyright); gsub(/@FONT_SOURCE@/, source); print }
' "$template" >"$tmp"
printf '%s\n' "$fields" | awk -F '\t' '$1 == "text" { print $2 }' >>"$tmp"
[ "$(tail -n 1 "$tmp")" != "License: CC-BY-SA-4.0" ] || { echo "make-copyright: no licence text in $fonts" >&2; exit 1; }
mv "$tmp" "$out"
