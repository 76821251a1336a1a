#!/bin/sh
# The layers' includes point down. The native build already stops at an upward "folder/..."
# include (each layer's include path shows only itself and the layers below); what it cannot
# see is checked here: a path that climbs out of its folder ("../games/..."), an SDL or X11
# header outside machine/, and the web build, which compiles every layer from the tree's root.
#   layer_includes_test.sh SOURCE_DIR
set -u
root=${1:?usage: layer_includes_test.sh SOURCE_DIR}
layers="machine display lettering cards games shell"
failed=0
below=""
for layer in $layers; do
  below="$below $layer"
  for file in "$root/$layer"/*.h "$root/$layer"/*.cpp; do
    [ -f "$file" ] || continue
    name=${file#"$root/"}
    grep -n '^[[:space:]]*#[[:space:]]*include' "$file" | while IFS= read -r line; do
      target=$(printf '%s\n' "$line" | sed -n 's/.*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p')
      case "$target" in
        */../*|../*|/*) echo "FAIL: $name:${line%%:*} includes \"$target\", outside the layers' folders"; echo x ;;
        SDL*|X11/*|pulse/*)
          [ "$layer" = machine ] || { echo "FAIL: $name:${line%%:*} includes <$target> outside machine/"; echo x; } ;;
        */*)
          folder=${target%%/*}
          case " $layers " in
            *" $folder "*)
              case " $below " in
                *" $folder "*) ;;
                *) echo "FAIL: $name:${line%%:*} includes \"$target\": $folder/ is above $layer/"; echo x ;;
              esac ;;
          esac ;;
      esac
    done
  done
done >"${TMPDIR:-/tmp}/layer_includes.$$"
grep -v '^x$' "${TMPDIR:-/tmp}/layer_includes.$$"
grep -q '^x$' "${TMPDIR:-/tmp}/layer_includes.$$" && failed=1
rm -f "${TMPDIR:-/tmp}/layer_includes.$$"
[ "$failed" -eq 0 ] && echo "PASS: every include of $layers points down"
exit "$failed"
