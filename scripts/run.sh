#!/usr/bin/env bash
# Installs what is missing, builds, and runs an example script through the headless host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=OFF >/dev/null
cmake --build build -j"$(nproc)"
script=${1:-examples/methane.orvex}
echo "running $script"
./build/orvex-run "$script"
