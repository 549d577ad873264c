"""What the ring corpus and bench/import_survey.py check in an exported molecule with RDKit:
the part of the input the importer builds, atoms too close to one they are not bonded to and
bond angles too sharp."""
import math

from rdkit import Chem

CLOSE = 0.7   # A
SHARP = 60.0  # degrees, outside three- and four-rings


def largest_part(mol):
    """The part the importer builds: the most atoms other than hydrogen, the first of equals."""
    if mol is None:
        return None
    parts = Chem.GetMolFrags(mol, asMols=True, sanitizeFrags=False)
    best = parts[0]
    for part in parts[1:]:
        if (part.GetNumHeavyAtoms(), Chem.AddHs(part).GetNumAtoms()) > \
                (best.GetNumHeavyAtoms(), Chem.AddHs(best).GetNumAtoms()):
            best = part
    return best


def faults(mol):
    """Every fault as (kind, value, words): ("close", distance in A, ...), ("angle", degrees, ...)."""
    conf = mol.GetConformer()
    pos = [conf.GetAtomPosition(i) for i in range(mol.GetNumAtoms())]
    bonded = {(b.GetBeginAtomIdx(), b.GetEndAtomIdx()) for b in mol.GetBonds()}
    bonded |= {(j, i) for i, j in bonded}
    found = []
    for i in range(len(pos)):
        for j in range(i + 1, len(pos)):
            d = (pos[i] - pos[j]).Length()
            if (i, j) not in bonded and d < CLOSE:
                found.append(("close", d, f"atoms {i + 1} and {j + 1} {d:.2f} A apart"))
    small = [set(r) for r in mol.GetRingInfo().AtomRings() if len(r) <= 4]
    for atom in mol.GetAtoms():
        b = atom.GetIdx()
        nbrs = [x.GetIdx() for x in atom.GetNeighbors()]
        for x in range(len(nbrs)):
            for y in range(x + 1, len(nbrs)):
                a, c = nbrs[x], nbrs[y]
                if any({a, b, c} <= ring for ring in small):
                    continue
                u, v = pos[a] - pos[b], pos[c] - pos[b]
                cos = u.DotProduct(v) / max(u.Length() * v.Length(), 1e-12)
                angle = math.degrees(math.acos(max(-1.0, min(1.0, cos))))
                if angle < SHARP:
                    found.append(("angle", angle, f"angle {a + 1}-{b + 1}-{c + 1} of {angle:.0f} degrees"))
    return found
