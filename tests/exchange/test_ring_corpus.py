#!/usr/bin/python3
"""Real drug-like molecules with rings on rings, ring systems and several parts, read at test
time from Debian's rdkit-data package (the NCI set and two ChEMBL samples): each is built
with "setsmiles" in one orvex-run process and exported with "savemol". Every molecule built
must read back in RDKit as the input's largest part, with no atom closer than 0.7 A to one it
is not bonded to and no bond angle under 60 degrees outside three- and four-rings; a refusal
must be "onWarning" 6 and
"onImportError" naming an atom; a molecule of several parts must say which it left out.

Usage: test_ring_corpus.py ORVEX_RUN"""
import csv
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvex_script import SKIP, require_rdkit  # noqa: E402

require_rdkit()
from rdkit import Chem
from rdkit_checks import faults, largest_part  # noqa: E402

DATA = "/usr/share/RDKit"
NCI = f"{DATA}/Data/NCI/first_5K.smi"
CHEMBL_SMI = f"{DATA}/Contrib/fraggle/data/ChEMBL_11265_actives.smi"
CHEMBL_CSV = f"{DATA}/Contrib/NIBRSubstructureFilters/examples/chembl24_structs_randomtestSample_100.csv"
PER_KIND = 60
MAX_HEAVY = 100


def sources():
    if not os.path.exists(NCI):
        print("rdkit-data is not installed: skipped")
        sys.exit(SKIP)
    for path in (NCI, CHEMBL_SMI):
        if os.path.exists(path):
            for line in open(path):
                if line.split():
                    yield line.split()[0]
    if os.path.exists(CHEMBL_CSV):
        with open(CHEMBL_CSV) as f:
            for row in csv.DictReader(f):
                yield row["smiles"]


def kinds(mol):
    """The ring-system kinds a molecule shows."""
    found = set()
    if len(Chem.GetMolFrags(mol)) > 1:
        found.add("parts")
    info = mol.GetRingInfo()
    for bond in mol.GetBonds():
        if not bond.IsInRing() and bond.GetBeginAtom().IsInRing() and bond.GetEndAtom().IsInRing():
            found.add("ring on ring")
    if any(len(r) > 6 for r in info.AtomRings()):
        found.add("large ring")
    if any(info.NumAtomRings(a.GetIdx()) > 2 for a in mol.GetAtoms()) or \
            sum(1 for r in info.BondRings()) > 2 and any(info.NumBondRings(b.GetIdx()) > 1 for b in mol.GetBonds()):
        found.add("three or more rings")
    return found


def corpus():
    picked, counts = [], {}
    for smiles in sources():
        mol = Chem.MolFromSmiles(smiles)
        if mol is None or mol.GetNumHeavyAtoms() > MAX_HEAVY or " " in smiles:
            continue
        mine = kinds(mol)
        wanted = [k for k in mine if counts.get(k, 0) < PER_KIND]
        if not wanted:
            continue
        for k in mine:
            counts[k] = counts.get(k, 0) + 1
        picked.append((smiles, mol, mine))
    return picked, counts


def main():
    orvex_run = sys.argv[1]
    work = tempfile.mkdtemp(prefix="orvex-ring-corpus-")
    picked, counts = corpus()
    lines = []
    for k, (smiles, _, _) in enumerate(picked):
        lines += [f"cmd gethistory", f"cmd setsmiles {smiles}", f"dialog {work}/{k}.mol", "cmd savemol"]
    script = os.path.join(work, "corpus.orvex")
    events = os.path.join(work, "events")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    done = subprocess.run([orvex_run, "--no-gl", "--events", events, script], capture_output=True, text=True,
                          timeout=900)
    if done.returncode != 0:
        print(f"orvex-run failed: {done.stderr}")
        return 1
    # Each molecule's events follow the "onHistory" that "gethistory" sends before it.
    per_molecule, current = [], None
    for line in open(events).read().splitlines():
        if line.startswith("onHistory") and (current is None or current["asked"]):
            current = {"asked": False, "events": []}
            per_molecule.append(current)
            continue
        current["asked"] = True
        current["events"].append(line)
    problems, built = [], {}
    for k, (smiles, mol, mine) in enumerate(picked):
        said = per_molecule[k]["events"] if k < len(per_molecule) else []
        refusal = [e for e in said if e.startswith("onImportError ")]
        if refusal:
            warned = "onWarning 6" in said
            if not warned or not re.search(r"atom \d+", refusal[0]):
                problems.append(f"{smiles}: refused without naming an atom: {said[-2:]}")
            continue
        for kind in mine:
            built[kind] = built.get(kind, 0) + 1
        path = os.path.join(work, f"{k}.mol")
        back = Chem.MolFromMolFile(path, removeHs=False) if os.path.exists(path) else None
        expected = Chem.MolToSmiles(Chem.AddHs(largest_part(mol)), isomericSmiles=False)
        got = Chem.MolToSmiles(Chem.AddHs(back), isomericSmiles=False) if back is not None else None
        if got != expected:
            problems.append(f"{smiles}: exported {got}, expected {expected}")
        elif faults(back):
            problems.append(f"{smiles}: {', '.join(words for _, _, words in faults(back)[:3])}")
        if "parts" in mine and not any(e.startswith("onImportPartial built the largest of ") for e in said):
            problems.append(f"{smiles}: several parts and no onImportPartial")
    for kind in sorted(counts):
        print(f"{kind}: {counts[kind]} molecules, {built.get(kind, 0)} built")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


sys.exit(main())
