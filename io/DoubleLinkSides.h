// Which side of each open-chain double bond the substituents take, as the input says: the
// SMILES marks '/' and '\', or a molfile's drawing; trans for the two heaviest where it says
// nothing.
#pragma once
#include <vector>

#include "io/MoleculeGraph.h"
#include "io/StructurePlan.h"

// One entry per double bond outside rings with a substituent on each end. Marks decide when
// each end has one; otherwise a placed graph's coordinates (unless the bond is drawn either
// way, or its substituents lie in line with it); otherwise the heaviest substituent of each
// end, by the atomic numbers of its branch, stands trans to the other's. An end whose only
// substituents are hydrogens gets no entry unless a mark names one.
std::vector<PlannedDoubleLink> planDoubleLinks(const MoleculeGraph& graph);
