// How large a molecule the loaders rebuild: the molecule's own bound, so that whatever the
// editor builds loads back. A tree of that many nodes is at most that deep.
#pragma once
#include <cstddef>

#include "model/MoleculeBound.h"

inline constexpr std::size_t MaxLoadedAtoms = MaxMoleculeNodes;
inline constexpr int MaxLoadedDepth = MaxMoleculeNodes;
