#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers on, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DORVEX_SANITIZE=ON >/dev/null
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
# The threading test once more under ThreadSanitizer, in a build folder of its own.
cd ..
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DORVEX_TSAN=ON -DORVEX_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$(nproc)" --target test_threads
build-tsan/test_threads
