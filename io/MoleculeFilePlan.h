// The molecule file read and checked as a whole, before the molecule is touched: the
// records, and the tree the loader will rebuild from them with the editing operations.
#pragma once
#include "io/MoleculeLimits.h"
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/AtomRecord.h"
#include "model/RingRole.h"

// One record of the file: the atom's record (byte 28 written as 0), the number of
// children the node had and its ring role. Little-endian, no padding.
struct FileNodeRecord {
    AtomRecord atom;
    std::int32_t childCount = 0;
    std::int32_t ringRole = 0;
};
static_assert(sizeof(FileNodeRecord) == 68);
static_assert(offsetof(FileNodeRecord, childCount) == 60);
static_assert(offsetof(FileNodeRecord, ringRole) == 64);

inline constexpr std::size_t FileRecordSize = sizeof(FileNodeRecord);

// How a ring's Start on a ring atom was built, in the first reserved byte of its record (0 in
// every file of the original form): fused, bonded by a link of its own, or fused onto a ring
// that is fused already (ring systems of three and more rings read from exchange files).
namespace RingMark {
inline constexpr std::uint8_t Fused = 0;
inline constexpr std::uint8_t Linked = 1;
inline constexpr std::uint8_t FusedAgain = 2;
inline constexpr std::uint8_t HowBuilt = 3;  // the bits above
inline constexpr std::uint8_t Large = 4;     // besides: a ring of 7 or 8 atoms
}  // namespace RingMark

inline constexpr std::size_t MaxFileRecords = MaxLoadedAtoms;
inline constexpr int MaxFileDepth = MaxLoadedDepth;

// A node of the tree to rebuild, in the order the loader makes them.
struct PlannedNode {
    enum class Make {
        Atom,   // addAtom on the parent (or as the root)
        Ring,   // buildRing on the parent (or as the root); the chain comes with it
        Chain,  // made by the ring builder with its ring's Start
    };
    Make make = Make::Atom;
    int record = -1;  // index into MoleculeFilePlan::records
    int parent = -1;  // index into MoleculeFilePlan::nodes; -1 for the root
    RingRole role = RingRole::None;
    int ringSize = 0;
    bool hasChain = false;      // children[0] is the next node of the ring chain
    std::uint8_t mark = RingMark::Fused;  // of a ring's Start: how it is built on a ring atom (HowBuilt)
    std::vector<int> children;  // indices into MoleculeFilePlan::nodes, in child order
};

struct MoleculeFilePlan {
    std::vector<FileNodeRecord> records;  // as read, reserved bytes (but a Start's ring mark) and byte 28 cleared
    std::vector<PlannedNode> nodes;       // nodes[0] is the root
};

// Reads every record and replays the loader's walk on them. False (plan then holds
// nothing to use) when the size is 0 or not a whole number of records, there are more
// records or levels than the limits, a field is out of its range (element, ring size, ring
// role, child count, link order, charge, the element's own valence fields, a link order on
// the root) or the records do not make a tree the loader can rebuild: a ring record where
// no ring chain continues, a chain record whose role or size differs from the chain, a
// Closure with children, child counts that promise more records than there are, or
// records left over.
bool planMoleculeFile(const unsigned char* bytes, std::size_t size, MoleculeFilePlan& plan);
