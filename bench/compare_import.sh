#!/usr/bin/env bash
# SMILES to a 3D molfile as whole processes, side by side in one run: orvex-run
# ("setsmiles", "savemol"), RDKit's embedding with force-field minimisation, and Open Babel's
# --gen3d, for the molecules of bench_import (alkanes and a branched alkane of about 20, 50,
# 100 and 200 atoms). Needs farm-bench, /usr/bin/python3 with RDKit, and obabel. Open Babel
# runs "--gen3d fast" on one thread: its default runs a conformer search on every core that
# takes tens of seconds even for hexane.
# Usage: bench/compare_import.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

branched() {  # a methyl on every second carbon, as bench_import.cpp makes it
  local carbons=$1 s="C" used=1
  while [ "$used" -lt "$carbons" ]; do
    if [ $((used + 2)) -le "$carbons" ]; then s+="C(C)"; used=$((used + 2)); else s+="C"; used=$((used + 1)); fi
  done
  echo "$s"
}

for atoms in 20 50 100 200; do
  carbons=$(((atoms - 2) / 3))
  for shape in alkane branched; do
    if [ "$shape" = alkane ]; then smiles=$(printf 'C%.0s' $(seq "$carbons")); else smiles=$(branched "$carbons"); fi
    script="$work/$shape$atoms.orvex"
    printf 'cmd setsmiles %s\ndialog %s\ncmd savemol\n' "$smiles" "$work/orvex.mol" >"$script"
    echo "== $shape, $((3 * carbons + 2)) atoms"
    echo "-- orvex-run vs RDKit embedding + force field"
    farm-bench -n "$runs" --timeout 600 --vs "/usr/bin/python3 $here/rdkit_embed.py $smiles $work/rdkit.mol" \
      -- "$build/orvex-run" --no-gl "$script" | grep -E 'wall' || true
    echo "-- orvex-run vs obabel --gen3d fast"
    OMP_NUM_THREADS=1 farm-bench -n "$runs" --timeout 600 --vs "obabel -:$smiles -omol -O $work/obabel.mol --gen3d fast" \
      -- "$build/orvex-run" --no-gl "$script" | grep -E 'wall' || true
  done
done
