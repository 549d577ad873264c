#!/usr/bin/env bash
# Builds Orvex for the browser into build-web/ (the static site is build-web/site/) and serves
# it on 127.0.0.1 with python3's http.server, printing the address. Installs what is missing
# first: emscripten and Chromium from Debian, the test driver from tests/web's lock file.
#   bash scripts/web.sh            build and serve (PORT=8000 by default)
#   bash scripts/web.sh --build    build only
# ORVEX_JOBS limits the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh emscripten chromium python3 nodejs npm
# Debian's emscripten finds its JavaScript helpers (acorn) where Debian's node looks; a node
# from elsewhere needs to be told.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
[ -d tests/web/node_modules/playwright-core ] || (cd tests/web && npm ci --no-audit --no-fund --silent)
jobs=${ORVEX_JOBS:-$(nproc)}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j"$jobs"
[ "${1:-}" = "--build" ] && exit 0
port=${PORT:-8000}
echo "Orvex in the browser: http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
