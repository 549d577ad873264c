#!/usr/bin/env python3
"""The SMILES corpus through orvex-run: each molecule built with "setsmiles", exported with
"savemol", read back by RDKit with sanitisation to the same canonical SMILES; the same
molecules handed over as RDKit's V2000 and V3000 molfiles through "loadmol"; molecules the
model cannot hold refused with "onImportError" and the molecule left as it was.

Usage: test_smiles_corpus.py ORVEX_RUN CORPUS"""
import concurrent.futures
import math
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvex_script import corpus_entries, require_rdkit, run_script  # noqa: E402

require_rdkit()
from rdkit import Chem

ORVEX_RUN, CORPUS = sys.argv[1], sys.argv[2]
WORK = tempfile.mkdtemp(prefix="orvex-corpus-")

# Atom sizes of the element table, for the lengths the labels show.
SIZES = {"H": 1.0, "B": 2.47, "C": 2.4, "N": 2.26, "O": 2.2, "F": 2.2, "Si": 3.27, "P": 3.2, "S": 3.07,
         "Cl": 2.93, "Br": 3.87, "I": 4.2, "Se": 4.2, "Na": 5.07, "K": 6.2}


def run(name, lines):
    return run_script(ORVEX_RUN, WORK, name, lines, timeout=300)


def canonical(mol):
    # Every hydrogen as an atom: the export writes them so, and RDKit's hydrogen removal
    # cannot re-Kekulise some anions read from a file.
    return Chem.MolToSmiles(Chem.AddHs(mol), isomericSmiles=False)


def label_length(mol, bond, on_ring):
    a, b = bond.GetBeginAtom().GetSymbol(), bond.GetEndAtom().GetSymbol()
    length = (SIZES[a] + SIZES[b]) * 0.32088
    if on_ring:
        return length * 0.935
    return length * {1: 1.0, 2: 0.87, 3: 0.78}.get(int(bond.GetBondTypeAsDouble()), 1.0)


def check_exported(name, path, expected, worst):
    """Problems with the exported file, [] when it reads back as expected."""
    try:
        mol = Chem.MolFromMolFile(path, removeHs=False, sanitize=True)
        got = canonical(mol) if mol is not None else None
    except Exception as error:  # RDKit's sanitisation errors
        return [f"{name}: RDKit cannot read the export: {error}"]
    if got is None:
        return [f"{name}: RDKit cannot read the export with sanitisation"]
    if got != expected:
        return [f"{name}: exported {got}, expected {expected}"]
    conf = mol.GetConformer()
    problems = []
    for bond in mol.GetBonds():
        p = conf.GetAtomPosition(bond.GetBeginAtomIdx())
        q = conf.GetAtomPosition(bond.GetEndAtomIdx())
        length = math.dist((p.x, p.y, p.z), (q.x, q.y, q.z))
        if bond.IsInRing():
            off = abs(length - label_length(mol, bond, True))
            worst["ring"] = max(worst["ring"], off)
        else:
            # A bond into a ring's first atom carries the ring's label length.
            off = min(abs(length - label_length(mol, bond, False)), abs(length - label_length(mol, bond, True)))
            worst["chain"] = max(worst["chain"], off)
            if off > 2e-3:
                problems.append(f"{name}: bond {bond.GetIdx()} is {length:.4f} Å, off its label length by {off:.4f}")
    return problems


def corpus():
    return corpus_entries(CORPUS)


def smiles_case(entry, worst):
    smiles, name = entry
    expected = canonical(Chem.MolFromSmiles(smiles))
    out = os.path.join(WORK, name + ".mol")
    events = run(name, [f"cmd setsmiles {smiles}", f"dialog {out}", "cmd savemol"])
    errors = [e for e in events if e.startswith("onImportError") or e.startswith("onWarning")]
    if errors:
        return [f"{name} ({smiles}): {errors}"]
    return check_exported(name, out, expected, worst)


def molfile_case(entry, worst):
    smiles, name = entry
    mol = Chem.AddHs(Chem.MolFromSmiles(smiles)) if len(smiles) % 2 else Chem.MolFromSmiles(smiles)
    expected = canonical(mol)
    problems = []
    for version, block in (("v2000", Chem.MolToMolBlock(mol, kekulize=len(smiles) % 3 != 0)),
                           ("v3000", Chem.MolToV3KMolBlock(mol))):
        source = os.path.join(WORK, f"{name}.{version}.in.mol")
        with open(source, "w") as f:
            f.write(block)
        out = os.path.join(WORK, f"{name}.{version}.mol")
        events = run(f"{name}.{version}", [f"dialog {source}", "cmd loadmol", f"dialog {out}", "cmd savemol"])
        errors = [e for e in events if e.startswith("onImportError") or e.startswith("onWarning")]
        if errors:
            problems.append(f"{name} {version}: {errors}")
        else:
            problems += check_exported(f"{name} {version}", out, expected, worst)
    return problems


# (SMILES, words the refusal must contain)
REFUSED = [
    ("C1CCCCCCCC1", "ring of 9 atoms"),
    ("C1CCCCCCCCC1", "ring of 10 atoms"),
    ("C12(CC1)CC2", "spiro"),
    ("C1CC11CC1", "spiro"),
    ("C1CC2CCC1C2", "bridged"),
    ("C1CC2CC1C2", "bridged"),
    ("C12C3C1C23", "rings"),
    ("[Xe]", "element Xe"),
    ("C[Pt]C", "element Pt"),
    ("C(C)(C)(C)(C)C", "valence 5"),
    ("CN(C)(C)C", "valence 4"),
    (".C", "dot"),
    ("C1CC", "not closed"),
    ("CC(C", "branch"),
    ("CC)C", "branch"),
    ("C[C", "bracket"),
    ("C[]C", "element symbol"),
    ("C==C", "two bonds"),
    ("*C", "wildcard"),
    ("", "empty"),
    ("C$C", "quadruple"),
    ("c1cccc1", "aromatic"),
    ("[C+6]", "charge"),
    ("C%1C", "two digits"),
    ("CC1CC1C1", "not closed"),
]


def refusals():
    good = os.path.join(WORK, "kept.first.mol")
    lines = ["cmd setsmiles CC(=O)O", f"dialog {good}", "cmd savemol"]
    for k, (smiles, _) in enumerate(REFUSED):
        lines += [f"cmd setsmiles {smiles}", f"dialog {os.path.join(WORK, f'kept.{k}.mol')}", "cmd savemol"]
    events = run("refused", lines)
    # What building acetic acid says, then for each refusal exactly its two events.
    tail = events[-2 * len(REFUSED):]
    problems = []
    with open(good) as f:
        first = f.read().splitlines()
    for k, (smiles, words) in enumerate(REFUSED):
        pair = tail[2 * k:2 * k + 2]
        if len(pair) != 2 or pair[0] != "onWarning 6" or not pair[1].startswith("onImportError ") or \
                words not in pair[1]:
            problems.append(f"refusal of {smiles!r}: events {pair}, expected onWarning 6 and words {words!r}")
        with open(os.path.join(WORK, f"kept.{k}.mol")) as f:
            kept = f.read().splitlines()
        # The second line carries the time of writing.
        if kept[:1] + kept[2:] != first[:1] + first[2:] and kept[3:] != first[3:]:
            problems.append(f"refusal of {smiles!r} changed the molecule")
    if any(e.startswith(("onImportError", "onWarning")) for e in events[:-2 * len(REFUSED)]):
        problems.append("acetic acid was refused")
    return problems


# Molecules built by hand with "addatom": protons on lone pairs and the charged codes must
# read back as the ions they are.
HAND_BUILT = [
    ("ammonium_from_a_proton", "[NH4+]", ["addatom -1:6", "addatom 0:0", "addatom 0:0", "addatom 0:0", "addatom 0:1"]),
    ("hydronium_from_a_proton", "[OH3+]", ["addatom -1:7", "addatom 0:0", "addatom 0:0", "addatom 0:1"]),
    ("nitromethane_from_codes", "C[N+](=O)[O-]",
     ["addatom -1:5", "addatom 0:42", "addatom 1:7", "changelink 2:2", "addatom 1:8", "addatom 0:0", "addatom 0:0",
      "addatom 0:0"]),
    ("dimethyloxonium_from_code_43", "C[OH+]C",
     ["addatom -1:43", "addatom 0:0", "addatom 0:5", "addatom 0:5"] + ["addatom 2:0"] * 3 + ["addatom 6:0"] * 3),
]


def hand_built(worst):
    problems = []
    for name, smiles, commands in HAND_BUILT:
        out = os.path.join(WORK, name + ".mol")
        run(name, [f"cmd {c}" for c in commands] + [f"dialog {out}", "cmd savemol"])
        problems += check_exported(name, out, canonical(Chem.MolFromSmiles(smiles)), worst)
    return problems


def main():
    entries = corpus()
    if len(entries) < 150:
        print(f"the corpus has only {len(entries)} molecules")
        return 1
    worst = {"ring": 0.0, "chain": 0.0}
    problems = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for found in pool.map(lambda e: smiles_case(e, worst), entries):
            problems += found
        for found in pool.map(lambda e: molfile_case(e, worst), entries):
            problems += found
    problems += refusals()
    problems += hand_built(worst)
    for p in problems:
        print(p)
    print(f"{len(entries)} molecules; worst ring bond {worst['ring']:.4f} Å from its label length, "
          f"worst other bond {worst['chain']:.4f} Å")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
