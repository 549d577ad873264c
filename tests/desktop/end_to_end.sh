#!/usr/bin/env bash
# The real orvex on the X server in DISPLAY, driven by real X events (xdotool) as a person
# drives it: ethanol in three clicks with automatic hydrogens (a click into the empty view,
# a click on the carbon with carbon, then O and a click on a carbon), saved with Ctrl+S
# through the file dialog; the saved file must hold the bytes orvex-run saves for the same
# molecule. Then "orvex FILE" opens that file and "orvex --smiles TEXT" builds a molecule.
# Screenshots by ImageMagick's import.
# Arguments: the orvex binary, the orvex-run binary, the folder the screenshots are kept in.
set -euo pipefail
orvex=$1
run=$2
pictures=$(realpath -m "$3")
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "end_to_end.sh: $tool is not installed (bash scripts/deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
# Started in the work folder: the file dialog opens there, so only a plain lower-case name is
# typed (typed capitals can lose their shift on a busy machine).
orvex=$(realpath "$orvex")
run=$(realpath "$run")
cd "$work"
HOME="$work" XDG_CONFIG_HOME="$work" "$orvex" >"$work/orvex.log" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$pictures"

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Orvex' | head -n1)
[ -n "$window" ] || { echo "no window titled Orvex appeared" >&2; cat "$work/orvex.log" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
# The view is the window's centre-right: the element palette is docked on the left.
x=$((X + WIDTH * 65 / 100))
y=$((Y + HEIGHT * 45 / 100))
sleep 1  # the first frame
alive() { kill -0 "$pid" || { echo "orvex ended $1" >&2; cat "$work/orvex.log" >&2; exit 1; }; }

# The view's part of the screen, where the palette and the tool bars are not.
view_area() { echo "$((WIDTH * 60 / 100))x$((HEIGHT * 70 / 100))+$((X + WIDTH * 35 / 100))+$((Y + HEIGHT * 18 / 100))"; }
# Mean lightness of the view, 0..1.
measure() { convert "$1" -crop "$(view_area)" +repage -colorspace HSL -format '%[fx:mean.b]' info:; }
# The centre of the largest grey (carbon) sphere in the view, as "X Y" on the screen.
carbon() {
  local left=$((X + WIDTH * 35 / 100)) top=$((Y + HEIGHT * 18 / 100))
  convert "$1" -crop "$(view_area)" +repage -colorspace HSL \
    -fx "(g<0.12 && b>0.3 && b<0.62) ? 1 : 0" -colorspace gray \
    -define connected-components:verbose=true -define connected-components:area-threshold=100 \
    -connected-components 8 null: |
    awk -v l="$left" -v t="$top" '$NF == "gray(255)" && $4 > best { best = $4; split($3, c, ","); cx = c[1]; cy = c[2] }
      END { if (best == 0) exit 1; printf "%d %d\n", l + cx, t + cy }'
}
click() {
  xdotool mousemove --sync "$1" "$2"
  sleep 0.5
  xdotool click 1
  sleep 1.5
  alive "after a click at $1 $2"
}

import -window root "$work/before.png"
light_before=$(measure "$work/before.png")
if carbon "$work/before.png" >/dev/null; then echo "the view was not empty before the click" >&2; exit 1; fi
click "$x" "$y"
import -window root "$work/methane.png"
light_after=$(measure "$work/methane.png")
echo "the view's lightness: $light_before before the first click, $light_after after"
awk -v b="$light_before" -v a="$light_after" 'BEGIN { if (b > 0.2 || a < b + 0.05) { print "no atom appeared"; exit 1 } }'
read -r cx cy <<<"$(carbon "$work/methane.png")" || { echo "no carbon to be seen after the first click" >&2; exit 1; }
click "$cx" "$cy"  # carbon on carbon: ethane
import -window root "$work/ethane.png"
read -r cx cy <<<"$(carbon "$work/ethane.png")" || { echo "no carbon to be seen after the second click" >&2; exit 1; }
xdotool key --window "$window" o
click "$cx" "$cy"  # oxygen on a carbon: ethanol
import -window root "$work/ethanol.png"
cp "$work/ethanol.png" "$pictures/end_to_end.png"

# Save: the file dialog takes the name typed.
xdotool key --window "$window" ctrl+s
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Save molecule' | head -n1) ||
  { import -window root "$pictures/end_to_end_save.png"; echo "no save dialog appeared" >&2; exit 1; }
xdotool windowactivate --sync "$dialog" 2>/dev/null || xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "ethanol.ovx"
sleep 0.5
xdotool key Return
for _ in $(seq 50); do [ -s "$work/ethanol.ovx" ] && break; sleep 0.2; done
[ -s "$work/ethanol.ovx" ] || { import -window root "$pictures/end_to_end_save.png"; echo "nothing was saved" >&2; exit 1; }
alive "after saving"

# The command line: a file opened, a SMILES built.
start() {
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  HOME="$work" XDG_CONFIG_HOME="$work" "$orvex" "$@" >"$work/orvex.log" 2>&1 &
  pid=$!
}
opened() {
  local title=""
  for _ in $(seq 100); do
    title=$(xdotool search --onlyvisible --name '^Orvex' getwindowname 2>/dev/null | head -n1 || true)
    case "$title" in *"$1"*) echo "$title"; return 0 ;; esac
    sleep 0.2
  done
  echo "the window's title is \"$title\", not one with \"$1\"; what orvex wrote:" >&2
  cat "$work/orvex.log" >&2
  return 1
}
start "$work/ethanol.ovx"
opened "ethanol.ovx" || exit 1
start --smiles 'CC(=O)O'
opened "untitled*" || exit 1
sleep 1
import -window root "$work/smiles.png"
cp "$work/smiles.png" "$pictures/end_to_end_smiles.png"
carbon "$work/smiles.png" >/dev/null || { echo "orvex --smiles shows no carbon" >&2; exit 1; }
alive "after --smiles"

# The same molecule by commands: the oxygen on either carbon.
for carbon in 0 4; do
  printf 'cmd autohydrogens 1\ncmd addatom -1:5\ncmd addatom 0:5\ncmd addatom %s:7\ndialog %s\ncmd savelib\n' \
    "$carbon" "$work/reference$carbon.ovx" >"$work/reference$carbon.orvex"
  "$run" --no-gl "$work/reference$carbon.orvex" >/dev/null
  if cmp -s "$work/ethanol.ovx" "$work/reference$carbon.ovx"; then
    echo "saved ethanol: the bytes orvex-run saves with the oxygen on atom $carbon"
    exit 0
  fi
done
echo "the saved file is not the ethanol orvex-run builds ($(stat -c %s "$work/ethanol.ovx") bytes)" >&2
exit 1
