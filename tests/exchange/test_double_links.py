#!/usr/bin/python3
"""Double links as the input has them: each SMILES or molfile below is built with "setsmiles"
or "loadmol" in one orvex-run process and exported with "savemol"; RDKit assigns E and Z from
the export's 3D coordinates, which must give the expected isomeric SMILES: the input's own
where it marks or draws every double link, trans for the two heaviest substituents where it
says nothing; "optimize" and "undo" afterwards keep them. No atom may lie within 0.7 A of one it is not bonded to.

Usage: test_double_links.py ORVEX_RUN"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvex_script import require_rdkit  # noqa: E402

require_rdkit()
from rdkit import Chem
from rdkit.Chem import AllChem
from rdkit_checks import faults  # noqa: E402

RETINAL = "CC1=C(C(CCC1)(C)C)/C=C/C(=C/C=C/C(=C/C=O)/C)/C"
RETINAL_11_CIS = "CC1=C(/C=C/C(C)=C\\C=C\\C(C)=C\\C=O)C(C)(C)CCC1"

# (name, SMILES as given, expected isomeric SMILES; None: the input's own)
SMILES = [
    ("E-2-butene", "C/C=C/C", None),
    ("Z-2-butene", "C/C=C\\C", None),
    ("Z-2-butene, mark on the branch", "C(/C)=C/C", None),
    ("2-butene unmarked", "CC=CC", "C/C=C/C"),
    ("E-cinnamic acid", "OC(=O)/C=C/c1ccccc1", None),
    ("Z-cinnamic acid", "OC(=O)/C=C\\c1ccccc1", None),
    ("cinnamic acid unmarked", "OC(=O)C=Cc1ccccc1", "O=C(O)/C=C/c1ccccc1"),
    ("pyridyl acrylic acid unmarked", "OC(=O)C=CC1=CC=NC=C1", "O=C(O)/C=C/c1ccncc1"),
    ("all-trans retinal", RETINAL, None),
    ("11-cis retinal", RETINAL_11_CIS, None),
    ("retinal unmarked", "CC1=C(C(CCC1)(C)C)C=CC(=CC=CC(=CC=O)C)C", RETINAL),
    ("E-stilbene, ring-substituted", "Clc1ccc(/C=C/c2ccc(O)cc2)cc1", None),
    ("Z-stilbene, ring-substituted", "Clc1ccc(/C=C\\c2ccc(O)cc2)cc1", None),
    ("stilbene unmarked", "Clc1ccc(C=Cc2ccc(O)cc2)cc1", "Oc1ccc(/C=C/c2ccc(Cl)cc2)cc1"),
    ("mark at a ring's opening digit", "F/C=C/1CCC1(C)C", None),
    ("mark at a ring's closing digit", "F/C=C1CCC/1(C)C", None),
    ("Z-stilbene written from the ring", "c1ccccc1/C=C\\c1ccccc1", None),
    ("E-oxime", "C/C(CC)=N/O", None),
    ("oxime on a ring atom, E", "CC1(C)CCCC/C1=N/O", None),
    ("oxime on a ring atom, Z", "CC1(C)CCCC/C1=N\\O", None),
    ("isatin hydrazone", "O=C1Nc2ccccc2/C1=N/NC(N)=S", None),
    ("ring on ring across a double link", "O=C1Nc2ccccc2/C1=C1/C(=O)Nc2ncccc21", None),
]


def molfile(smiles, dims, hydrogens=False, either=False, blank=False):
    mol = Chem.MolFromSmiles(smiles)
    if hydrogens:
        mol = Chem.AddHs(mol)
    if dims == 3:
        AllChem.EmbedMolecule(mol, randomSeed=7)
    else:
        AllChem.Compute2DCoords(mol)
    if blank:
        conf = mol.GetConformer()
        for i in range(mol.GetNumAtoms()):
            conf.SetAtomPosition(i, (0.0, 0.0, 0.0))
    if either:
        for bond in mol.GetBonds():
            if bond.GetBondType() == Chem.BondType.DOUBLE:
                bond.SetStereo(Chem.BondStereo.STEREOANY)
    return Chem.MolToMolBlock(mol)


# (name, molfile text, expected isomeric SMILES)
MOLFILES = [
    ("2D drawing with a Z link", molfile("OC/C=C\\CC", 2), "CC/C=C\\CO"),
    ("2D drawing with an E link", molfile("OC/C=C/CC", 2), "CC/C=C/CO"),
    ("3D Z-cinnamic acid with hydrogens", molfile("OC(=O)/C=C\\c1ccccc1", 3, hydrogens=True),
     "O=C(O)/C=C\\c1ccccc1"),
    ("2D drawing, link drawn either way", molfile("OC/C=C\\CC", 2, either=True), "CC/C=C/CO"),
    ("no drawing, all atoms at the origin", molfile("OC/C=C\\CC", 2, blank=True), "CC/C=C/CO"),
]


def canonical(smiles):
    return Chem.MolToSmiles(Chem.MolFromSmiles(smiles))


def main():
    orvex_run = sys.argv[1]
    work = tempfile.mkdtemp(prefix="orvex-double-links-")
    lines, cases = [], []
    for name, smiles, expected in SMILES:
        k = len(cases)
        lines += [f"cmd setsmiles {smiles}", f"dialog {work}/{k}.mol", "cmd savemol"]
        cases.append((name, expected or smiles))
    # The optimiser and the history keep the sides the import gave.
    for name, smiles, expected in SMILES[:]:
        if name in ("Z-cinnamic acid", "retinal unmarked", "mark at a ring's opening digit"):
            k = len(cases)
            lines += [f"cmd setsmiles {smiles}", "cmd optimize", f"dialog {work}/{k}.mol", "cmd savemol"]
            cases.append((name + ", optimised again", expected or smiles))
            k = len(cases)
            lines += [f"cmd setsmiles {smiles}", "cmd setsmiles C", "cmd undo", f"dialog {work}/{k}.mol", "cmd savemol"]
            cases.append((name + ", back by undo", expected or smiles))
    for name, text, expected in MOLFILES:
        k = len(cases)
        with open(f"{work}/in{k}.mol", "w") as f:
            f.write(text)
        lines += [f"dialog {work}/in{k}.mol", "cmd loadmol", f"dialog {work}/{k}.mol", "cmd savemol"]
        cases.append((name, expected))
    script = os.path.join(work, "double_links.orvex")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    done = subprocess.run([orvex_run, "--no-gl", "--events", os.path.join(work, "events"), script],
                          capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        print(f"orvex-run failed: {done.stderr}")
        return 1
    problems = []
    for k, (name, expected) in enumerate(cases):
        path = os.path.join(work, f"{k}.mol")
        back = Chem.MolFromMolFile(path, removeHs=False) if os.path.exists(path) else None
        if back is None:
            problems.append(f"{name}: no molecule exported")
            continue
        Chem.AssignStereochemistryFrom3D(back)
        got = Chem.MolToSmiles(Chem.RemoveHs(back))
        if got != canonical(expected):
            problems.append(f"{name}: exported {got}, expected {canonical(expected)}")
        close = [words for kind, _, words in faults(back) if kind == "close"]
        if close:
            problems.append(f"{name}: {', '.join(close[:3])}")
    for problem in problems:
        print(problem)
    print(f"{len(cases)} molecules, {len(problems)} problems")
    return 1 if problems else 0


sys.exit(main())
