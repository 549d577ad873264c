// Codes of the "onWarning" event.
#pragma once
#include <cstdint>

namespace Warning {
inline constexpr std::int32_t Valence = 0;    // the valence rules refuse the addition or order
inline constexpr std::int32_t FusedRing = 1;  // the target's ring is already fused
inline constexpr std::int32_t TurnDouble = 2;  // a double link cannot be turned
inline constexpr std::int32_t TurnTriple = 3;  // a triple link cannot be turned
inline constexpr std::int32_t DeleteAtoms = 4;  // deleting atoms is not permitted
inline constexpr std::int32_t DeleteLinks = 5;  // deleting links is not permitted
inline constexpr std::int32_t MoleculeFile = 6;  // a molecule file cannot be read or written
inline constexpr std::int32_t MoleculeBound = 7;  // the edit would pass the molecule's size bound

// The refusal to turn a link of order 2 or 3.
constexpr std::int32_t turnRefused(std::int32_t linkOrder) { return linkOrder == 2 ? TurnDouble : TurnTriple; }
}  // namespace Warning
