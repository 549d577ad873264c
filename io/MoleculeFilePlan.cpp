#include "io/MoleculeFilePlan.h"

#include <cstring>

#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/NodeState.h"
#include "model/ValenceOption.h"

namespace {

// Links without an order take no bond unit, so the editor lets an atom have more than six
// children; the record count bounds them.
constexpr int MaxChildren = static_cast<int>(MaxLoadedAtoms);
constexpr int MaxLinkOrder = 4;
constexpr int MaxCharge = 5;

// Seven- and eight-rings only where their Start says so (RingMark::Large), checked by the walk.
bool isRingSize(int size) { return size == 0 || (size >= 3 && size <= 8); }

// The ring builder makes carbons, and the element change turns them into these only.
bool isRingElement(int code) {
    return code == ElementCode::Carbon || code == ElementCode::Nitrogen || code == ElementCode::Oxygen ||
           code == ElementCode::OxoniumOxygen;
}

bool isEffectKind(int kind) { return kind == 0 || kind == 3 || kind == 5 || kind == 6; }

// The valence fields as the editing operations leave them: the element's own, with the lone
// pairs between its bounds and, for elements with options, one of the options' valences.
bool hasElementFields(const AtomRecord& record) {
    AtomRecord own;
    NodeState state;
    elementTemplate(record.element, own, state);
    if (record.minLonePairs != own.minLonePairs || record.maxLonePairs != own.maxLonePairs) return false;
    if (record.orbitalBlock != own.orbitalBlock) return false;
    if (std::memcmp(&record.electronegativity, &own.electronegativity, sizeof(float)) != 0) return false;
    if (record.lonePairs < own.minLonePairs || record.lonePairs > own.maxLonePairs) return false;
    if (record.isProton != (record.element == ElementCode::Proton ? 1 : 0)) return false;
    std::vector<ValenceOption> options;
    elementValenceOptions(record.element, options);
    if (options.empty()) return record.unpairedElectrons == own.unpairedElectrons;
    for (const ValenceOption& option : options)
        if (record.unpairedElectrons == option.valence) return true;
    return false;
}

bool hasValidFields(const FileNodeRecord& r, bool root) {
    const AtomRecord& a = r.atom;
    if (!isElementCode(a.element)) return false;
    if (!isRingSize(a.ringSize)) return false;
    if (r.ringRole < 0 || r.ringRole > static_cast<int>(RingRole::Closure)) return false;
    if (r.childCount < 0 || r.childCount > MaxChildren) return false;
    if (a.linkOrder < 0 || a.linkOrder > MaxLinkOrder) return false;
    if (a.charge < -MaxCharge || a.charge > MaxCharge) return false;
    if (!isEffectKind(a.effectStyle)) return false;
    if (r.ringRole != static_cast<int>(RingRole::None) && !isRingElement(a.element)) return false;
    // A proton on a lone pair of its parent takes nothing itself; as the root it takes its
    // one link like any hydrogen.
    if (a.element == ElementCode::Proton && !root && r.childCount != 0) return false;
    return hasElementFields(a);
}

FileNodeRecord readRecord(const unsigned char* bytes) {
    FileNodeRecord r;
    std::memcpy(&r, bytes, FileRecordSize);
    // Never meaningful in a file: the reserved bytes but a ring Start's mark, and byte 28,
    // which the loader restores by adding the proton children again.
    const std::uint8_t mark = r.atom.reserved0[0];
    std::memset(r.atom.reserved0, 0, sizeof r.atom.reserved0);
    const bool known = (mark & ~(RingMark::HowBuilt | RingMark::Large)) == 0 &&
                       (mark & RingMark::HowBuilt) != RingMark::HowBuilt;
    if (r.ringRole == static_cast<std::int32_t>(RingRole::Start) && known) r.atom.reserved0[0] = mark;
    std::memset(r.atom.reserved1, 0, sizeof r.atom.reserved1);
    r.atom.protonBound = 0;
    return r;
}

// Replays the loader's walk on the records: every step it would take must be possible.
class Planner {
public:
    explicit Planner(MoleculeFilePlan& plan) : plan_(plan) {}

    bool run() {
        const FileNodeRecord& first = plan_.records[0];
        // The root has no link, but a stored order would still count in its valence.
        if (first.atom.linkOrder != 0) return false;
        const RingRole role = static_cast<RingRole>(first.ringRole);
        int root = -1;
        if (role == RingRole::Start) {
            root = addRing(-1, 0);
        } else if (role == RingRole::None && first.atom.ringSize == 0) {
            root = addAtom(-1, 0);
        }
        if (root < 0) return false;
        next_ = 1;

        // Pre-order with an explicit stack, visiting the children as they are when the walk
        // reaches them; the rebuild walks the same way.
        std::vector<int> stack{root};
        while (!stack.empty()) {
            const int node = stack.back();
            stack.pop_back();
            if (!fillSlots(node)) return false;
            const std::vector<int>& children = plan_.nodes[node].children;
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        }
        return next_ == plan_.records.size();
    }

private:
    int newNode(PlannedNode::Make make, int parent, int record, RingRole role, int ringSize) {
        if (parent >= 0 && depth_[parent] >= MaxFileDepth) return -1;
        PlannedNode node;
        node.make = make;
        node.record = record;
        node.parent = parent;
        node.role = role;
        node.ringSize = ringSize;
        plan_.nodes.push_back(node);
        depth_.push_back(parent >= 0 ? depth_[parent] + 1 : 1);
        slots_.push_back(0);
        const int index = static_cast<int>(plan_.nodes.size()) - 1;
        if (parent >= 0) plan_.nodes[parent].children.push_back(index);
        return index;
    }

    // The child slots a node made from this record gets besides its chain continuation.
    bool setSlots(int node, const FileNodeRecord& r) {
        PlannedNode& n = plan_.nodes[node];
        if (n.role == RingRole::Closure) {
            // Nothing can be rebuilt on a Closure: the loader takes a ring node's first
            // record for its chain continuation, and a Closure has none.
            if (r.childCount != 0) return false;
            slots_[node] = 0;
        } else if (n.hasChain) {
            if (r.childCount < 1) return false;  // the chain continuation is a child
            slots_[node] = r.childCount;
        } else {
            slots_[node] = r.childCount;
        }
        return true;
    }

    int addAtom(int parent, int record) {
        const int node = newNode(PlannedNode::Make::Atom, parent, record, RingRole::None, 0);
        if (node < 0 || !setSlots(node, plan_.records[record])) return -1;
        return node;
    }

    // A Start and, for a real ring, its chain: Members, Last and Closure, each the first
    // child of the one before.
    int addRing(int parent, int record) {
        const FileNodeRecord& r = plan_.records[record];
        const int size = r.atom.ringSize;
        if (size > 6 && (r.atom.reserved0[0] & RingMark::Large) == 0) return -1;
        const int start = newNode(PlannedNode::Make::Ring, parent, record, RingRole::Start, size);
        if (start < 0) return -1;
        plan_.nodes[start].mark = r.atom.reserved0[0] & RingMark::HowBuilt;
        int previous = start;
        for (int i = 0; i < size; ++i) {
            const RingRole role = i == size - 2 ? RingRole::Last : i == size - 1 ? RingRole::Closure : RingRole::Member;
            plan_.nodes[previous].hasChain = true;
            previous = newNode(PlannedNode::Make::Chain, previous, -1, role, size);
            if (previous < 0) return -1;
        }
        if (!setSlots(start, r)) return -1;
        return start;
    }

    bool liesOnRing(int node) const { return node >= 0 && plan_.nodes[node].ringSize != 0; }

    int ringStartOf(int node) const {
        while (node >= 0 && plan_.nodes[node].role != RingRole::Start) node = plan_.nodes[node].parent;
        return node;
    }

    // The ring builder refuses a second fusion: the ring of node is fused when its Start
    // stands on a ring atom, or a chain node carries a ring among its side children.
    bool ringIsFused(int node) const {
        const int start = ringStartOf(node);
        if (start < 0) return false;
        if (liesOnRing(plan_.nodes[start].parent) && plan_.nodes[start].mark != RingMark::Linked) return true;
        for (int n = start; n >= 0;) {
            const PlannedNode& p = plan_.nodes[n];
            for (std::size_t i = 1; i < p.children.size(); ++i)
                if (liesOnRing(p.children[i]) && plan_.nodes[p.children[i]].mark != RingMark::Linked) return true;
            if (p.role == RingRole::Closure || !p.hasChain) break;
            n = p.children[0];
        }
        return false;
    }

    bool fillSlots(int node) {
        const int count = slots_[node];
        for (int i = 0; i < count; ++i) {
            if (next_ >= plan_.records.size()) return false;
            const int record = static_cast<int>(next_++);
            const FileNodeRecord& r = plan_.records[record];
            const RingRole role = static_cast<RingRole>(r.ringRole);
            PlannedNode& n = plan_.nodes[node];
            const std::size_t made = n.children.size();
            if (role == RingRole::Start) {
                // A ring's Start becomes the next child; on a ring atom the first child is
                // the chain continuation, never a ring.
                if (made != static_cast<std::size_t>(i)) return false;
                const std::uint8_t how = r.atom.reserved0[0] & RingMark::HowBuilt;
                if (liesOnRing(node) && how == RingMark::Fused && ringIsFused(node)) return false;
                if (addRing(node, record) < 0) return false;
            } else if (role == RingRole::None && r.atom.ringSize == 0) {
                if (made != static_cast<std::size_t>(i)) return false;
                if (addAtom(node, record) < 0) return false;
            } else {
                // A ring node that is not a Start is the chain continuation made with its
                // ring: only the first record of a chain node, with the chain's role and size.
                if (i != 0 || !n.hasChain) return false;
                const int chain = n.children[0];
                PlannedNode& c = plan_.nodes[chain];
                if (c.role != role || c.ringSize != r.atom.ringSize) return false;
                c.record = record;
                if (!setSlots(chain, r)) return false;
            }
        }
        return true;
    }

    MoleculeFilePlan& plan_;
    std::vector<int> depth_;
    std::vector<int> slots_;  // records the node reads when the walk reaches it
    std::size_t next_ = 0;
};

}  // namespace

bool planMoleculeFile(const unsigned char* bytes, std::size_t size, MoleculeFilePlan& plan) {
    plan.records.clear();
    plan.nodes.clear();
    if (bytes == nullptr || size == 0 || size % FileRecordSize != 0) return false;
    const std::size_t count = size / FileRecordSize;
    if (count > MaxFileRecords) return false;
    plan.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        plan.records.push_back(readRecord(bytes + i * FileRecordSize));
        if (!hasValidFields(plan.records.back(), i == 0)) return false;
    }
    plan.nodes.reserve(count);
    return Planner(plan).run();
}
