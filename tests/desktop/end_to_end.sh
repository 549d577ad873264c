#!/usr/bin/env bash
# The real orvex on the X server in DISPLAY: a click into the empty view with a real X event
# (xdotool) must put a carbon there, seen in a screenshot (ImageMagick's import).
# Arguments: the orvex binary, the folder the screenshot is kept in.
set -euo pipefail
orvex=$1
pictures=$2
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "end_to_end.sh: $tool is not installed (bash scripts/deps.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
HOME="$work" XDG_CONFIG_HOME="$work" "$orvex" >"$work/orvex.log" 2>&1 &
pid=$!
cleanup() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Orvex' | head -n1)
[ -n "$window" ] || { echo "no window titled Orvex appeared" >&2; cat "$work/orvex.log" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
# The view is the window's centre-right: the element palette is docked on the left, the
# event log at the bottom.
x=$((X + WIDTH * 65 / 100))
y=$((Y + HEIGHT * 40 / 100))
sleep 1  # the first frame

# Mean brightness and saturation of a square around the click point, 0..1.
measure() {
  convert "$1" -crop 120x120+$((x - 60))+$((y - 60)) +repage -colorspace HSL \
    -format '%[fx:mean.b] %[fx:mean.g]' info:
}
import -window root "$work/before.png"
read -r light_before _ <<<"$(measure "$work/before.png")"

xdotool mousemove --sync "$x" "$y"
sleep 0.5
xdotool click 1
sleep 2
kill -0 "$pid" || { echo "orvex ended after the click" >&2; cat "$work/orvex.log" >&2; exit 1; }
import -window root "$work/after.png"
mkdir -p "$pictures"
cp "$work/after.png" "$pictures/end_to_end.png"
read -r light_after saturation_after <<<"$(measure "$work/after.png")"
echo "around the click: lightness $light_before before, $light_after after; saturation $saturation_after"
# The dark background before; a grey, lit sphere (carbon) after.
awk -v b="$light_before" -v a="$light_after" -v s="$saturation_after" 'BEGIN {
  if (b > 0.2) { print "the view was not empty before the click"; exit 1 }
  if (a < b + 0.2) { print "no atom appeared where the click was"; exit 1 }
  if (s > 0.15) { print "what appeared is not grey like carbon"; exit 1 }
}'
