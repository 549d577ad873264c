#!/usr/bin/env bash
# Installs what is missing, builds, and renders an example script through the headless
# host. The pictures go to build/pictures/; the path of each one written is printed.
# ORVEX_JOBS limits the build's parallel jobs (default: every processor).
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
script=${1:-$root/examples/methane.orvex}
case "$script" in /*) ;; *) script="$here/$script" ;; esac
cd "$root"
bash scripts/deps.sh
# build/ is the optimised build (scripts/test.sh has its own folder); only what runs is built.
targets=(orvex-run orvex)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=OFF >/dev/null
cmake --build build -j"${ORVEX_JOBS:-$(nproc)}" --target "${targets[@]}"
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
