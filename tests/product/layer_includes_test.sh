#!/bin/sh
# The layers' includes point down, and the machines keep to their folders. The native build
# already stops at an upward "folder/..." include (each layer's include path shows only itself
# and the layers below); what it cannot see is checked here: a path that climbs out of its
# folder ("../games/..."), the web build, which compiles every layer from the tree's root, and
# the machines inside machine/:
#   - machine/ itself holds what every machine shares and includes none of the machines'
#     folders (machine/window/, machine/web/, machine/sim/);
#   - a machine includes the shared files and its own folder, never another machine's;
#   - the layers above include no machine, but for shell/main.cpp, which picks the window's;
#   - SDL, X11 and the sound server's headers only in machine/window/, emscripten's only in
#     machine/web/;
#   - machine/ has no other folder, and no folder below a machine's.
#   layer_includes_test.sh SOURCE_DIR
set -u
root=${1:?usage: layer_includes_test.sh SOURCE_DIR}
layers="machine display lettering cards games shell"
machines="window web sim"
failed=0
out="${TMPDIR:-/tmp}/layer_includes.$$"
for dir in "$root"/machine/*/ "$root"/machine/*/*/; do
  [ -d "$dir" ] || continue
  name=${dir#"$root/"}
  name=${name%/}
  case "$name" in
    machine/window|machine/web|machine/sim) ;;
    *) echo "FAIL: $name/ is no machine's folder (machine/ holds $machines)"; failed=1 ;;
  esac
done
below=""
for layer in $layers; do
  below="$below $layer"
  folders="$layer"
  [ "$layer" = machine ] && for m in $machines; do folders="$folders machine/$m"; done
  for folder in $folders; do
    # The machine a file belongs to: "" for the shared files and the layers above.
    own=""
    case "$folder" in machine/*) own=${folder#machine/} ;; esac
    for file in "$root/$folder"/*.h "$root/$folder"/*.cpp; do
      [ -f "$file" ] || continue
      name=${file#"$root/"}
      grep -n '^[[:space:]]*#[[:space:]]*include' "$file" | while IFS= read -r line; do
        target=$(printf '%s\n' "$line" | sed -n 's/.*#[[:space:]]*include[[:space:]]*["<]\([^">]*\)[">].*/\1/p')
        at="$name:${line%%:*}"
        case "$target" in
          */../*|../*|/*) echo "FAIL: $at includes \"$target\", outside the layers' folders"; echo x ;;
          SDL*|X11/*|pulse/*)
            [ "$own" = window ] || { echo "FAIL: $at includes <$target> outside machine/window/"; echo x; } ;;
          emscripten*)
            [ "$own" = web ] || { echo "FAIL: $at includes <$target> outside machine/web/"; echo x; } ;;
          machine/*/*)
            m=${target#machine/}
            m=${m%%/*}
            if [ "$m" = "$own" ]; then :
            elif [ -z "$own" ] && [ "$layer" = machine ]; then
              echo "FAIL: $at includes \"$target\": machine/'s shared files include no machine"; echo x
            elif [ -z "$own" ]; then
              [ "$name" = shell/main.cpp ] && [ "$m" = window ] ||
                { echo "FAIL: $at includes \"$target\": the layers above include no machine"; echo x; }
            else
              echo "FAIL: $at includes \"$target\": machine/$own/ includes no other machine"; echo x
            fi ;;
          */*)
            top=${target%%/*}
            case " $layers " in
              *" $top "*)
                case " $below " in
                  *" $top "*) ;;
                  *) echo "FAIL: $at includes \"$target\": $top/ is above $layer/"; echo x ;;
                esac ;;
            esac ;;
        esac
      done
    done
  done
done >"$out"
grep -v '^x$' "$out"
grep -q '^x$' "$out" && failed=1
rm -f "$out"
[ "$failed" -eq 0 ] && echo "PASS: every include of $layers points down, and each machine keeps to its folder"
exit "$failed"
