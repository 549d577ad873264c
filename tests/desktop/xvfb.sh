#!/usr/bin/env bash
# Runs a command on a private X server: Xvfb picks a free display itself (-displayfd), so
# tests running at once do not meet. The server is stopped when the command ends. -noreset:
# the server would reset whenever its last client leaves, refusing whoever connects meanwhile.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "xvfb.sh: Xvfb is not installed (bash scripts/deps.sh)" >&2; exit 1; }
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>"$fdfile" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$fdfile"' EXIT
for _ in $(seq 100); do
  [ -s "$fdfile" ] && break
  kill -0 "$server" 2>/dev/null || { echo "xvfb.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$fdfile" ] || { echo "xvfb.sh: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fdfile")"
export QT_QPA_PLATFORM=xcb
"$@"
