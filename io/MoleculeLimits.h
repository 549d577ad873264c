// How large a molecule the loaders rebuild. Every edit runs the structure optimiser, whose
// cost grows with about the third power of the atom count (a 200-atom chain takes tens of
// milliseconds, a 1000-deep one many seconds), and the tree walks recurse with the depth.
// These bounds lie far beyond molecules built by hand and keep a hostile file or XML text
// from stalling the plug-in for minutes or exhausting the stack.
#pragma once
#include <cstddef>

inline constexpr std::size_t MaxLoadedAtoms = 512;
inline constexpr int MaxLoadedDepth = 256;
