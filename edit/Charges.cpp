#include "edit/Charges.h"

#include <cstdint>

#include "model/AtomNode.h"
#include "model/EditSettings.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"

namespace {

constexpr int ChargeLimit = 5;

struct UnvisitedSearch {
    AtomNode* found = nullptr;
};

void findUnvisitedSelected(AtomNode* node, void* context) {
    auto* search = static_cast<UnvisitedSearch*>(context);
    if (!search->found && (node->state.atomFlags & NodeFlag::Selected) && !node->visited) search->found = node;
}

void clearVisited(AtomNode* node, void*) { node->visited = 0; }

}  // namespace

void stepCharge(AtomNode* atom, int mode) {
    if (!atom) return;
    std::int32_t& charge = atom->record.charge;
    // A charge read from a file beyond the limits only moves back toward them.
    if (mode == ChargeMode::Minus && charge > -ChargeLimit) --charge;
    if (mode == ChargeMode::Plus && charge < ChargeLimit) ++charge;
}

void setChargeMode(MoleculeScene* scene, int mode) {
    if (!scene) return;
    if (scene->settings) scene->settings->chargeMode = mode;
    if (mode != ChargeMode::Minus && mode != ChargeMode::Plus) return;
    // Restarting from the root after every change keeps each atom to one step, whatever
    // the change does to the walk.
    for (;;) {
        UnvisitedSearch search;
        walkPreOrder(scene->root, findUnvisitedSelected, &search);
        if (!search.found) break;
        search.found->visited = 1;
        stepCharge(search.found, mode);
    }
    walkPreOrder(scene->root, clearVisited, nullptr);
}
