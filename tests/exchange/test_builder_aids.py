#!/usr/bin/env python3
"""The builder's aids through orvex-run, checked by RDKit on the exported molfiles:
"measure" on every bond, angle and dihedral; "getsmiles" on the corpus and on molecules
built by clicks; "getcharges" on ions and neutral molecules; molecules built by clicks with
automatic hydrogens, each undone step by step to the bytes it had.

Usage: test_builder_aids.py ORVEX_RUN CORPUS"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from orvex_script import corpus_entries, require_rdkit, run_script  # noqa: E402

require_rdkit()
from rdkit import Chem
from rdkit.Chem import rdMolTransforms, rdMolDescriptors

ORVEX_RUN, CORPUS = sys.argv[1], sys.argv[2]
WORK = tempfile.mkdtemp(prefix="orvex-aids-")


def run(name, lines):
    return run_script(ORVEX_RUN, WORK, name, lines, timeout=600)


def read_mol(path):
    if not os.path.exists(path):
        return None
    return Chem.MolFromMolFile(path, removeHs=False, sanitize=True)


def canonical(mol):
    # Every hydrogen as an atom: RDKit's hydrogen removal cannot re-Kekulise some anions.
    return Chem.MolToSmiles(Chem.AddHs(mol), isomericSmiles=False)


def molecule_body(path):
    """The molfile without its second line, which carries the time of writing."""
    with open(path) as f:
        lines = f.read().splitlines()
    return lines[:1] + lines[2:]


# ---------------------------------------------------------------------------------------
# measure

MEASURED = ["CCO", "CC(=O)O", "C1CCCCC1", "c1ccccc1", "c1ccncc1", "C1CCOC1", "C1=CC2=CC=CC=C2C=C1",
            "C[N+](=O)[O-]", "NCC(=O)O", "C#CC=C", "CS(=O)(=O)C", "C1CC1Cl", "ClC(Br)(I)F"]


def node_atoms(events, count):
    """Node index -> molfile atom index, from the refusals of "measure j k" for every pair:
    a node that stands for an atom met earlier is refused as the same atom."""
    mapping, atom = [], 0
    same = {}
    for line in events:
        if line.startswith("onRefused measure atoms ") and line.endswith("are the same atom"):
            words = line.split()
            same.setdefault(int(words[5]), int(words[3]))
    for k in range(count):
        if k in same:
            mapping.append(mapping[same[k]])
        else:
            mapping.append(atom)
            atom += 1
    return mapping


def measure_case(k, smiles):
    name = f"measure{k}"
    out = os.path.join(WORK, name + ".mol")
    first = run(name + ".nodes", [f"cmd setsmiles {smiles}", "cmd getcharges", f"dialog {out}", "cmd savemol"])
    nodes = len(next(e for e in first if e.startswith("onCharges")).split()) - 2
    pairs = [f"cmd measure {j} {i}" for i in range(nodes) for j in range(i)]
    mapping = node_atoms(run(name + ".pairs", [f"cmd setsmiles {smiles}"] + pairs), nodes)
    mol = read_mol(out)
    if mol is None:
        return [f"{smiles}: RDKit cannot read the export"]
    if max(mapping) + 1 != mol.GetNumAtoms():
        return [f"{smiles}: {max(mapping) + 1} atoms by the nodes, {mol.GetNumAtoms()} in the file"]
    node_of = {}
    for node, atom in enumerate(mapping):
        node_of.setdefault(atom, node)
    conf = mol.GetConformer()
    asked = []
    for b in mol.GetBonds():
        asked.append(((b.GetBeginAtomIdx(), b.GetEndAtomIdx()), None))
    for a in mol.GetAtoms():
        around = [n.GetIdx() for n in a.GetNeighbors()]
        for x in range(len(around)):
            for y in range(x + 1, len(around)):
                asked.append(((around[x], a.GetIdx(), around[y]), None))
    for b in mol.GetBonds():
        p, q = b.GetBeginAtom(), b.GetEndAtom()
        for n in p.GetNeighbors():
            for m in q.GetNeighbors():
                if n.GetIdx() not in (p.GetIdx(), q.GetIdx()) and m.GetIdx() not in (p.GetIdx(), q.GetIdx()) and \
                        n.GetIdx() != m.GetIdx():
                    asked.append(((n.GetIdx(), p.GetIdx(), q.GetIdx(), m.GetIdx()), None))
    lines = [f"cmd setsmiles {smiles}"] + ["cmd measure " + " ".join(str(node_of[a]) for a in atoms)
                                           for atoms, _ in asked]
    got = [e for e in run(name, lines) if e.startswith(("onMeasure", "onRefused"))]
    problems = []
    if len(got) != len(asked):
        return [f"{smiles}: {len(got)} answers to {len(asked)} measurements"]
    counts = [0, 0, 0]
    for (atoms, _), line in zip(asked, got):
        words = line.split()
        if words[0] != "onMeasure" or [int(w) for w in words[2:]] != [node_of[a] for a in atoms]:
            problems.append(f"{smiles}: {atoms} answered {line}")
            continue
        value = float(words[1])
        if len(atoms) == 2:
            want, limit = rdMolTransforms.GetBondLength(conf, *atoms), 1e-3
        elif len(atoms) == 3:
            want, limit = rdMolTransforms.GetAngleDeg(conf, *atoms), 0.1
        else:
            want, limit = rdMolTransforms.GetDihedralDeg(conf, *atoms), 0.1
        off = abs(value - want)
        if len(atoms) == 4:
            off = min(off, 360 - off)
        counts[len(atoms) - 2] += 1
        if off > limit:
            problems.append(f"{smiles}: {atoms} measured {value}, RDKit {want:.4f}")
    if min(counts[:2]) == 0:
        problems.append(f"{smiles}: nothing measured")
    return problems


# ---------------------------------------------------------------------------------------
# getsmiles

def corpus():
    return [smiles for smiles, _ in corpus_entries(CORPUS)]


def smiles_round_trip(entries):
    lines = []
    for k, smiles in enumerate(entries):
        lines += [f"cmd setsmiles {smiles}", "cmd getsmiles", f"dialog {os.path.join(WORK, f'corpus{k}.mol')}",
                  "cmd savemol"]
    written = [e[len("onSmiles "):] for e in run("corpus", lines) if e.startswith("onSmiles")]
    if len(written) != len(entries):
        return [f"{len(written)} SMILES for {len(entries)} molecules"]
    problems = []
    for k, (smiles, text) in enumerate(zip(entries, written)):
        problems += same_molecule(smiles, text, os.path.join(WORK, f"corpus{k}.mol"))
    return problems


def same_molecule(name, text, molfile):
    exported = read_mol(molfile)
    again = Chem.MolFromSmiles(text)
    if exported is None or again is None:
        return [f"{name}: RDKit cannot read {text!r} or the export"]
    if canonical(again) != canonical(exported):
        return [f"{name}: getsmiles {text} is {canonical(again)}, the export {canonical(exported)}"]
    return []


# ---------------------------------------------------------------------------------------
# getcharges: (name, commands, net) built without rings, so node i is molfile atom i.

CHARGED = [
    ("ammonium by a proton", ["addatom -1:6", "addatom 0:0", "addatom 0:0", "addatom 0:0", "addatom 0:1"], 1),
    ("ammonium by code 42", ["addatom -1:42", "addatom 0:0", "addatom 0:0", "addatom 0:0", "addatom 0:0"], 1),
    ("hydronium", ["addatom -1:7", "addatom 0:0", "addatom 0:0", "addatom 0:1"], 1),
    ("hydroxide", ["addatom -1:8", "addatom 0:0"], -1),
    ("acetate", ["addatom -1:5", "addatom 0:5", "addatom 1:7", "changelink 2:2", "addatom 1:8"] +
     ["addatom 0:0"] * 3, -1),
    ("nitromethane", ["addatom -1:5", "addatom 0:42", "addatom 1:7", "changelink 2:2", "addatom 1:8"] +
     ["addatom 0:0"] * 3, 0),
    ("glycine zwitterion", ["addatom -1:42", "addatom 0:5", "addatom 1:5", "addatom 2:7", "changelink 3:2",
                            "addatom 2:8"] + ["addatom 0:0"] * 3 + ["addatom 1:0"] * 2, 0),
    ("ethanol", ["addatom -1:5", "addatom 0:5", "addatom 1:7", "addhydrogens"], 0),
    ("methyl cation by a charge step", ["addatom -1:5", "addatom 0:0", "addatom 0:0", "addatom 0:0",
                                        "selatomsmode", "frame", "CLICK 0", "setpluscharge"], 1),
]


def charges_case(k, name, commands, net):
    out = os.path.join(WORK, f"charges{k}.mol")
    lines = []
    for c in commands:
        if c.startswith("CLICK"):
            lines += click_on(lines, int(c.split()[1]), 0)
        elif c == "frame":
            lines.append("frame")
        else:
            lines.append(f"cmd {c}")
    events = run(f"charges{k}", lines + ["cmd getcharges", f"dialog {out}", "cmd savemol"])
    got = [int(w) for w in next(e for e in reversed(events) if e.startswith("onCharges")).split()[1:]]
    mol = read_mol(out)
    if mol is None:
        return [f"{name}: RDKit cannot read the export"]
    want = [a.GetFormalCharge() for a in mol.GetAtoms()]
    problems = []
    if got[1:] != want or got[0] != sum(want):
        problems.append(f"{name}: onCharges {got}, RDKit {sum(want)} {want}")
    if got[0] != net:
        problems.append(f"{name}: net {got[0]}, expected {net}")
    return problems


# ---------------------------------------------------------------------------------------
# automatic hydrogens, by clicks

def click_on(prefix, node, element):
    """The click at the atom's place on the screen, as "getatomkoords" tells it after the
    commands so far."""
    events = run("where", prefix + ["frame", f"cmd getatomkoords {node}"])
    x, y = next(e for e in reversed(events) if e.startswith("returnAtomCoords")).split()[1:]
    return ["frame", f"click {x} {y} {element}", "frame"]


def heavy_node(prefix, k):
    """The node index of the k-th atom that is no hydrogen, in pre-order (ring-free molecules
    only: their nodes are the molfile's atoms in order)."""
    out = os.path.join(WORK, "heavy.mol")
    run("heavy", prefix + [f"dialog {out}", "cmd savemol"])
    mol = Chem.MolFromMolFile(out, removeHs=False, sanitize=False)
    heavy = [a.GetIdx() for a in mol.GetAtoms() if a.GetSymbol() != "H"]
    return heavy[k]


# Steps: ("empty", element) clicks empty space; ("on", k, element) clicks the k-th heavy
# atom; ("cmd", text) sends a command. Expected: SMILES, formal charges by element.
BUILDS = [
    ("ethanol", [("empty", 5), ("on", 0, 5), ("on", 1, 7)], "CCO"),
    ("acetic acid", [("empty", 5), ("on", 0, 5), ("on", 1, 7), ("cmd", "newlinkorder 2"), ("on", 1, 7)],
     "CC(=O)O"),
    ("acetate", [("empty", 5), ("on", 0, 5), ("on", 1, 8), ("cmd", "newlinkorder 2"), ("on", 1, 7)], "CC(=O)[O-]"),
    ("glycine", [("empty", 6), ("on", 0, 5), ("on", 1, 5), ("on", 2, 7), ("cmd", "newlinkorder 2"),
                 ("on", 2, 7)], "NCC(=O)O"),
    ("ammonium", [("empty", 6), ("on", 0, 1)], "[NH4+]"),
    ("ethyne", [("cmd", "newlinkorder 3"), ("empty", 5), ("on", 0, 5)], "C#C"),
    ("cyclohexane", [("cmd", "cycle6"), ("empty", 5)], "C1CCCCC1"),
    ("benzene", [("cmd", "cycle6"), ("empty", 5), ("cmd", "changelink 1:2"), ("cmd", "changelink 3:2"),
                 ("cmd", "changelink 5:2")], "c1ccccc1"),
]


def build_case(k, name, steps, smiles):
    prefix = ["cmd autohydrogens 1", "frame"]
    saved = []
    problems = []

    def save(lines, tag):
        path = os.path.join(WORK, f"build{k}.{tag}.ovx")
        lines += [f"dialog {path}", "cmd savelib"]
        return path

    # An empty molecule is refused by "savelib" (nothing to save): the state before the first
    # click has no file.
    saved.append(None)
    clicked = False
    for n, step in enumerate(steps):
        clicked = clicked or step[0] != "cmd"
        if step[0] == "empty":
            prefix += ["frame", f"click 5 5 {step[1]}", "frame"]
        elif step[0] == "on":
            prefix += click_on(prefix, heavy_node(prefix, step[1]), step[2])
        else:
            prefix += [f"cmd {step[1]}"]
        saved.append(save(prefix, str(n + 1)) if clicked else None)
    out = os.path.join(WORK, f"build{k}.mol")
    events = run(f"build{k}", prefix + ["cmd getsmiles", f"dialog {out}", "cmd savemol"])
    mol = read_mol(out)
    if mol is None:
        return [f"{name}: RDKit cannot read the export"]
    want = Chem.MolFromSmiles(smiles)
    if canonical(mol) != canonical(want):
        problems.append(f"{name}: built {canonical(mol)}, expected {canonical(want)}")
    if rdMolDescriptors.CalcMolFormula(mol) != rdMolDescriptors.CalcMolFormula(want):
        problems.append(f"{name}: formula {rdMolDescriptors.CalcMolFormula(mol)}")
    if any(e.startswith(("onWarning", "onRefused")) for e in events):
        problems.append(f"{name}: refused on the way: {[e for e in events if e.startswith(('onWarning', 'onRefused'))]}")
    text = next(e for e in events if e.startswith("onSmiles"))[len("onSmiles "):]
    problems += same_molecule(name, text, out)
    # Each edit with its hydrogens is one step: undone one by one, the file comes back.
    edit_steps = [n for n, s in enumerate(steps) if s[0] != "cmd" or s[1].startswith("changelink")]
    edits = len(edit_steps)
    undo = list(prefix)
    for n in range(edits):
        undo += ["cmd undo", f"dialog {os.path.join(WORK, f'build{k}.undo{n}.ovx')}", "cmd savelib"]
    history = [e for e in run(f"build{k}.undo", undo) if e.startswith("onHistory")]
    for n in range(edits):
        back = os.path.join(WORK, f"build{k}.undo{n}.ovx")
        target = saved[edit_steps[edits - 1 - n]]
        # An empty molecule may write no file; the state before the first click is empty.
        have = open(back, "rb").read() if os.path.exists(back) else None
        want_bytes = open(target, "rb").read() if target and os.path.exists(target) else None
        if have != want_bytes:
            problems.append(f"{name}: undo {n + 1} does not give back the molecule before that step")
    if history and history[-1].split()[1] != "0":
        problems.append(f"{name}: after {edits} undos the history says {history[-1]}")
    return problems


def main():
    problems = []
    for k, smiles in enumerate(MEASURED):
        problems += measure_case(k, smiles)
    entries = corpus()
    if len(entries) < 150:
        problems.append(f"the corpus has only {len(entries)} molecules")
    problems += smiles_round_trip(entries)
    for k, (name, commands, net) in enumerate(CHARGED):
        problems += charges_case(k, name, commands, net)
    for k, (name, steps, smiles) in enumerate(BUILDS):
        problems += build_case(k, name, steps, smiles)
    for p in problems:
        print(p)
    print(f"{len(MEASURED)} molecules measured, {len(entries)} SMILES written, {len(CHARGED)} charge tables, "
          f"{len(BUILDS)} builds; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
