#include "edit/Hydrogens.h"

#include <algorithm>

#include "edit/Deletion.h"
#include "edit/LinkFit.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/Valence.h"

namespace {

// The valence rules asked as if these hydrogens were gone: a link of no order weighs
// nothing. Nothing is deleted until the room is known to be enough.
class WithoutHydrogens {
public:
    explicit WithoutHydrogens(const std::vector<AtomNode*>& hydrogens) : hydrogens_(hydrogens) {
        for (AtomNode* h : hydrogens_) {
            orders_.push_back(h->record.linkOrder);
            h->record.linkOrder = 0;
        }
    }
    ~WithoutHydrogens() {
        for (std::size_t i = 0; i < hydrogens_.size(); ++i) hydrogens_[i]->record.linkOrder = orders_[i];
    }
    WithoutHydrogens(const WithoutHydrogens&) = delete;
    WithoutHydrogens& operator=(const WithoutHydrogens&) = delete;

private:
    const std::vector<AtomNode*>& hydrogens_;
    std::vector<int> orders_;
};

void deleteAll(MoleculeScene* scene, const std::vector<AtomNode*>& hydrogens) {
    for (AtomNode* h : hydrogens) deleteAtom(scene, h);
}

// The atom's plain hydrogens in the order they give up their place: the last first.
std::vector<AtomNode*> givers(const AtomNode* atom, const AtomNode* except) {
    std::vector<AtomNode*> found = plainHydrogensOf(atom);
    found.erase(std::remove(found.begin(), found.end(), except), found.end());
    std::reverse(found.begin(), found.end());
    return found;
}

}  // namespace

bool isPlainHydrogen(const AtomNode* node) {
    if (!node || node->record.element != ElementCode::Hydrogen || node->state.ringRole != RingRole::None) return false;
    for (const AtomNode* child : node->children)
        if (child) return false;
    return true;
}

std::vector<AtomNode*> plainHydrogensOf(const AtomNode* atom) {
    std::vector<AtomNode*> found;
    if (!atom) return found;
    for (AtomNode* child : atom->children)
        if (isPlainHydrogen(child)) found.push_back(child);
    return found;
}

AtomNode* makeRoomForAddition(MoleculeScene* scene, AtomNode* target, int element, int order) {
    // A proton takes a lone pair, which no hydrogen gives back.
    if (!scene || !target || element == ElementCode::Proton) return target;
    const bool heavy = element != ElementCode::Hydrogen;
    const bool replacing = heavy && isPlainHydrogen(target) && target->parent;
    AtomNode* atom = replacing ? target->parent : target;
    std::vector<AtomNode*> giving = givers(atom, replacing ? target : nullptr);
    if (replacing) giving.insert(giving.begin(), target);
    for (std::size_t k = replacing ? 1 : 0; k <= giving.size(); ++k) {
        const std::vector<AtomNode*> going(giving.begin(), giving.begin() + k);
        bool fits = false;
        {
            WithoutHydrogens without(going);
            fits = linkFits(atom, element, order);
        }
        if (!fits) continue;
        deleteAll(scene, going);
        return atom;
    }
    // No room even without every hydrogen: nothing goes, and the addition is refused as it
    // would be without automatic hydrogens.
    return target;
}

void makeRoomForLinkOrder(MoleculeScene* scene, AtomNode* node, int order) {
    if (!scene || !node || !node->parent) return;
    AtomNode* ends[2] = {linkChildEnd(node), node->parent};
    std::vector<AtomNode*> left[2] = {givers(ends[0], node), givers(ends[1], node)};
    std::vector<AtomNode*> going;
    for (;;) {
        // The end with less room left gives first.
        int giver = -1;
        {
            WithoutHydrogens without(going);
            if (linkOrderFits(node, order)) break;
            for (int e = 0; e < 2; ++e) {
                if (left[e].empty()) continue;
                if (giver < 0 || remainingCapacity(ends[e]) < remainingCapacity(ends[giver])) giver = e;
            }
        }
        if (giver < 0) return;  // not enough even so: nothing goes
        going.push_back(left[giver].front());
        left[giver].erase(left[giver].begin());
    }
    deleteAll(scene, going);
}
