#!/usr/bin/python3
"""Acceptance over a set of real molecules: every SMILES through import_survey ("setsmiles"
and the molfile export in one plug-in object), each export read back by RDKit and checked
for identity with the input (its largest part), for atoms closer than 0.7 A to an atom they are not bonded to,
and for bond angles under 60 degrees outside three- and four-rings. Prints the acceptance
rate, the clash and angle counts, the time per molecule (median, 95th percentile, worst at up
to 100 heavy atoms) and the refusals counted by reason.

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
