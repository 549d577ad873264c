#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers on in build-test/, and runs every test;
# then the web build's tests (scripts/test-web.sh); then, when clang is there, builds the fuzz
# targets in build-fuzz/ and runs each briefly; last, the threading test under ThreadSanitizer in build-tsan/.
# ORVEX_JOBS limits the parallel jobs (default: every processor); ORVEX_TEST_TIMEOUT is the
# seconds a test may run before it fails (default 120).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=${ORVEX_JOBS:-$(nproc)}
timeout=${ORVEX_TEST_TIMEOUT:-120}
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DORVEX_SANITIZE=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout "$timeout"
# The browser build against build-test's orvex-run, in node and in headless Chromium.
bash scripts/test-web.sh
if command -v clang++ >/dev/null; then
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DORVEX_SANITIZE=OFF -DORVEX_TESTS=OFF -DORVEX_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzzers
  ctest --test-dir build-fuzz/fuzz --output-on-failure -j"$jobs" --timeout "$timeout"
else
  echo "clang++ not found: the fuzz targets are not built"
fi
# The threading test once more under ThreadSanitizer, in a build folder of its own.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DORVEX_TSAN=ON -DORVEX_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target test_threads
build-tsan/test_threads
