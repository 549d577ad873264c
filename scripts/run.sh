#!/usr/bin/env bash
# Installs what is missing and builds. With a display and no argument, opens the window;
# without a display, or with a SCRIPT, renders through the headless host: the pictures go to
# build/pictures/ and the path of each one written is printed.
# ORVEX_JOBS limits the build's parallel jobs (default: every processor).
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
# build/ is the optimised build (scripts/test.sh has its own folder); only what runs is built.
targets=(orvex-run orvex orvex-window)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=OFF >/dev/null
cmake --build build -j"${ORVEX_JOBS:-$(nproc)}" --target "${targets[@]}"

if [ $# -eq 0 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$root/build/orvex" ]; then
    echo "opening the window: $root/build/orvex"
    exec "$root/build/orvex"
  fi
  echo "no display (DISPLAY is not set): rendering examples/methane.orvex headless instead of opening the window"
fi

script=${1:-$root/examples/methane.orvex}
case "$script" in /*) ;; *) script="$here/$script" ;; esac
out="$root/build/pictures"
mkdir -p "$out"
echo "running $script"
# orvex-run writes "png NAME" relative to the folder it runs in.
(cd "$out" && "$root/build/orvex-run" "$script")
found=0
while IFS= read -r name; do
  case "$name" in /*) echo "picture: $name" ;; *) echo "picture: $out/$name" ;; esac
  found=1
done < <(sed -n 's/^[[:space:]]*png //p' "$script")
[ "$found" -eq 1 ] || echo "the script asks for no picture"
