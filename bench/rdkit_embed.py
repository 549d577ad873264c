#!/usr/bin/env python3
"""The yardstick of bench/compare_import.sh: SMILES to a 3D molfile with RDKit's embedding
and a force-field minimisation (MMFF, UFF where MMFF has no parameters).
Usage: rdkit_embed.py SMILES OUT.mol"""
import sys

from rdkit import Chem
from rdkit.Chem import AllChem

mol = Chem.AddHs(Chem.MolFromSmiles(sys.argv[1]))
if AllChem.EmbedMolecule(mol, randomSeed=7) != 0:
    sys.exit("embedding failed")
if AllChem.MMFFHasAllMoleculeParams(mol):
    AllChem.MMFFOptimizeMolecule(mol)
else:
    AllChem.UFFOptimizeMolecule(mol)
Chem.MolToMolFile(mol, sys.argv[2])
