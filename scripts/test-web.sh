#!/usr/bin/env bash
# The web build's tests: builds build-web/ (scripts/web.sh installs what is missing), then
# runs tests/web/ with node's test runner: the module in node against the native orvex-run
# byte for byte, and the page in headless Chromium. Screenshots go to build-web/pictures/.
# ORVEX_NATIVE: the native build folder with orvex-run (default build-test, scripts/test.sh's).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build
native=${ORVEX_NATIVE:-build-test}
[ -x "$native/orvex-run" ] || { echo "test-web: no $native/orvex-run (build it first)" >&2; exit 1; }
ORVEX_SITE="$PWD/build-web/site" ORVEX_RUN="$PWD/$native/orvex-run" ORVEX_PICTURES="$PWD/build-web/pictures" \
  node --test --test-concurrency=1 --test-timeout=300000 tests/web/
