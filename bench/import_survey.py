#!/usr/bin/python3
"""Acceptance over a set of real molecules: every SMILES through import_survey ("setsmiles"
and the molfile export in one plug-in object), each export read back by RDKit and checked
for identity with the input (its largest part), for atoms closer than 0.7 A to an atom they are not bonded to,
and for bond angles under 60 degrees outside three- and four-rings. Prints the acceptance
rate, the clash and angle counts, the time per molecule (median, 95th percentile, worst at up
to 100 heavy atoms), the double bonds outside rings standing cis and trans, how many of the
molecules whose SMILES marks every double bond read back with the same E and Z, and the
refusals counted by reason.

Drug-like: the largest part has only the elements of organic chemistry (H B C N O F Si P S Cl
Se Br I) and at most 100 atoms other than hydrogen; the figures are given for those as well.

Usage: import_survey.py BUILD_DIR [SMILES_FILE]   (default: the NCI set of rdkit-data)
Set ORVEX_SURVEY_LIST=1 to list every molecule with a fault."""
import collections
import os
import re
import statistics
import subprocess
import sys
import tempfile

from rdkit import Chem, RDLogger
from rdkit.Chem import rdMolTransforms

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "exchange"))
from rdkit_checks import CLOSE, SHARP, faults, largest_part  # noqa: E402

RDLogger.DisableLog("rdApp.*")
NCI = "/usr/share/RDKit/Data/NCI/first_5K.smi"
ORGANIC = {"H", "B", "C", "N", "O", "F", "Si", "P", "S", "Cl", "Se", "Br", "I"}
LIST = os.environ.get("ORVEX_SURVEY_LIST") == "1"  # each molecule with a fault on a line of its own


def canonical(mol):
    return Chem.MolToSmiles(Chem.AddHs(mol), isomericSmiles=False)


def geometry_faults(mol):
    """(closest non-bonded distance below CLOSE or None, sharpest angle below SHARP or None)."""
    found = faults(mol)
    close = [value for kind, value, _ in found if kind == "close"]
    sharp = [value for kind, value, _ in found if kind == "angle"]
    return (min(close) if close else None), (min(sharp) if sharp else None)


def branch_weight(mol, start, end):
    """Atomic numbers summed over the branch that starts at atom start, away from atom end."""
    seen, todo, total = {end, start}, [start], 0
    while todo:
        atom = mol.GetAtomWithIdx(todo.pop())
        total += atom.GetAtomicNum() + atom.GetTotalNumHs()
        for n in atom.GetNeighbors():
            if n.GetIdx() not in seen:
                seen.add(n.GetIdx())
                todo.append(n.GetIdx())
    return total


def open_chain_sides(mol):
    """(cis, trans) counts of the double bonds outside rings with an atom other than hydrogen
    on each end, for the heaviest branch of each end (the importer's rule), from the
    coordinates; ends whose two branches weigh the same are left out."""
    conf = mol.GetConformer()
    cis = trans = 0
    for bond in mol.GetBonds():
        if bond.GetBondType() != Chem.BondType.DOUBLE or bond.IsInRing():
            continue
        a, b = bond.GetBeginAtom(), bond.GetEndAtom()
        ends = []
        for end, other in ((a, b), (b, a)):
            heavy = sorted(((branch_weight(mol, n.GetIdx(), end.GetIdx()), n.GetAtomicNum(), n.GetIdx())
                            for n in end.GetNeighbors() if n.GetIdx() != other.GetIdx() and n.GetAtomicNum() > 1),
                           reverse=True)
            tied = len(heavy) > 1 and heavy[0][:2] == heavy[1][:2]
            ends.append(None if not heavy or tied else heavy[0][2])
        if None in ends:
            continue
        angle = rdMolTransforms.GetDihedralDeg(conf, ends[0], a.GetIdx(), b.GetIdx(), ends[1])
        if abs(angle) < 90:
            cis += 1
        else:
            trans += 1
    return cis, trans


def without_chirality(mol):
    """The SMILES with E and Z only: no chirality, no isotopes (the importer drops both)."""
    mol = Chem.Mol(mol)
    for atom in mol.GetAtoms():
        atom.SetChiralTag(Chem.ChiralType.CHI_UNSPECIFIED)
        atom.SetIsotope(0)
    return Chem.MolToSmiles(Chem.RemoveHs(mol))


def every_double_link_marked(mol):
    """Whether the molecule has double bonds that can be E or Z and the SMILES marks each."""
    found = [info for info in Chem.FindPotentialStereo(mol) if info.type == Chem.StereoType.Bond_Double]
    return bool(found) and all(info.specified == Chem.StereoSpecified.Specified for info in found)


def reason(words):
    """The refusal without its atom names and numbers, so that like refusals count together."""
    words = re.sub(r"^onImportError ", "", words.split("; ")[0])
    words = re.sub(r"a hydrogen of atom \d+", "ATOM", words)
    words = re.sub(r"atom \d+ \([A-Za-z]+\)", "ATOM", words)
    return re.sub(r"\d+", "N", words)


def main():
    build = sys.argv[1]
    source = sys.argv[2] if len(sys.argv) > 2 else NCI
    inputs = [line.split()[0] for line in open(source) if line.split()]
    work = tempfile.mkdtemp(prefix="orvex-survey-")
    done = subprocess.run([os.path.join(build, "import_survey"), source, work], capture_output=True, text=True,
                          check=True)
    rows = [line.split("\t") for line in done.stdout.splitlines()]
    built = mismatched = clashing = sharp = 0
    drug_like = drug_like_built = drug_like_faulty = 0
    refusals = collections.Counter()
    times, worst = [], (0.0, "")
    closest_seen = None
    cis = trans = marked = marked_same = 0
    for index, ok, ms, words in rows:
        index, ms = int(index), float(ms)
        times.append(ms)
        expected = largest_part(Chem.MolFromSmiles(inputs[index]))
        is_drug_like = expected is not None and expected.GetNumHeavyAtoms() <= 100 and \
            all(a.GetSymbol() in ORGANIC for a in expected.GetAtoms())
        drug_like += is_drug_like
        drug_like_built += is_drug_like and ok == "1"
        if ok != "1":
            refusals[reason(words)] += 1
            continue
        built += 1
        heavy = expected.GetNumHeavyAtoms() if expected is not None else 0
        if heavy <= 100 and ms > worst[0]:
            worst = (ms, inputs[index])
        mol = Chem.MolFromMolFile(os.path.join(work, f"{index}.mol"), removeHs=False)
        if mol is None or expected is None or canonical(mol) != canonical(expected):
            mismatched += 1
            print(f"mismatch {index}: {inputs[index]}")
            continue
        sides = open_chain_sides(mol)
        cis, trans = cis + sides[0], trans + sides[1]
        if every_double_link_marked(expected):
            marked += 1
            Chem.AssignStereochemistryFrom3D(mol)
            same = without_chirality(mol) == without_chirality(expected)
            marked_same += same
            if LIST and not same:
                print(f"sides {index}: exported {without_chirality(mol)}: {inputs[index]}")
        close, angle = geometry_faults(mol)
        drug_like_faulty += is_drug_like and (close is not None or angle is not None)
        if LIST and (close is not None or angle is not None):
            print(f"fault {index}: closest {close}, sharpest {angle}: {inputs[index]}")
        if close is not None:
            clashing += 1
            closest_seen = close if closest_seen is None else min(closest_seen, close)
        if angle is not None:
            sharp += 1
    total = len(rows)
    print(f"inputs {total}, built {built} ({100.0 * built / total:.1f} %), refused {total - built}")
    print(f"built but not the input: {mismatched}")
    print(f"with atoms closer than {CLOSE} A: {clashing}" +
          (f" (closest {closest_seen:.3f} A)" if closest_seen is not None else ""))
    print(f"with a bond angle under {SHARP:.0f} degrees outside 3- and 4-rings: {sharp}")
    print(f"open-chain double links with a heavy substituent on each end, for the heaviest branches: "
          f"{cis} cis, {trans} trans")
    print(f"with every double link marked: {marked}, read back with the same E and Z: {marked_same}")
    if drug_like:
        print(f"drug-like {drug_like}: built {drug_like_built} ({100.0 * drug_like_built / drug_like:.1f} %), "
              f"with a fault {drug_like_faulty}")
    times.sort()
    print(f"ms per molecule: median {statistics.median(times):.2f}, 95th percentile "
          f"{times[int(0.95 * (len(times) - 1))]:.2f}, worst built at up to 100 heavy atoms {worst[0]:.2f} ({worst[1]})")
    print("refusals by reason:")
    for words, count in refusals.most_common():
        print(f"  {count:5d}  {words}")


main()
