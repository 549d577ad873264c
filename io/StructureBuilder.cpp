/*
 * Carries out a structure plan with the editing operations on a scratch scene and puts the result
 * in the place of the molecule if each step worked. replaceWithPlan is the way in: PlanBuild goes
 * through the steps in order, noting for each planned atom the node that became it, since later
 * steps look up their parents and ring targets there. After a build without refusal or warning the
 * scratch scene is committed, and the geometry work then runs on the real scene. Until that commit
 * a failure leaves the old molecule as it was.
 */
#include "io/StructureBuilder.h"

#include <vector>

#include "edit/AddAtom.h"
#include "edit/Charges.h"
#include "edit/ElementChange.h"
#include "edit/LinkOrder.h"
#include "edit/RingBuilder.h"
#include "edit/ScratchScene.h"
#include "geometry/ClashRelief.h"
#include "geometry/DoubleLinkFlip.h"
#include "geometry/Optimizer.h"
#include "geometry/RingConformation.h"
#include "geometry/WorldUpdate.h"
#include "io/MoleculeFile.h"
#include "model/AtomNode.h"
#include "model/EditSettings.h"
#include "model/ElementCodes.h"
#include "model/FitFlags.h"
#include "model/Highlights.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/WarningCodes.h"

namespace {

// Goes down by first children, the way a ring's nodes hang together: position 0 is start itself.
// Null when the chain ends sooner.
AtomNode* nodeAt(AtomNode* start, std::size_t position) {
    AtomNode* node = start;
    for (std::size_t k = 0; k < position && node; ++k) node = firstChild(node);
    return node;
}

// Runs a plan once. The plan is held by reference, and its steps must name parents and targets
// that earlier steps have built, or nodes_ still holds null for them.
class PlanBuild {
public:
    PlanBuild(MoleculeScene* scene, const StructurePlan& plan)
        : scene_(scene), plan_(plan), nodes_(plan.atoms.size(), nullptr) {}

    bool run(std::string& problem) {
        for (const PlanStep& step : plan_.steps) {
            const bool made = step.kind == PlanStep::Kind::Atom ? atom(step) : ring(plan_.rings[step.ring]);
            if (!made) {
                // Whichever step refused has put the atom to name into failed_.
                problem = "the valence rules refuse " + plan_.atoms[failed_].name;
                return false;
            }
        }
        return true;
    }

    // The planned double links between the nodes built for their atoms.
    std::vector<DoubleLinkSide> doubleLinks() const {
        std::vector<DoubleLinkSide> links;
        for (const PlannedDoubleLink& planned : plan_.doubleLinks) {
            DoubleLinkSide link{nodes_[planned.a], nodes_[planned.b], nodes_[planned.x], nodes_[planned.y], planned.trans};
            // A link with an end or a neighbour that has no node is left out, not reported.
            if (link.a && link.b && link.x && link.y) links.push_back(link);
        }
        return links;
    }

private:
    bool refuse(int atom) {
        failed_ = atom;
        return false;
    }

    // The order is read back from the node after the change, because that shows whether the
    // valence rules took it. The atom given is the one named on refusal.
    bool link(AtomNode* node, int order, int atom) {
        if (order == node->record.linkOrder) return true;
        setLinkOrder(scene_, node, order);
        return node->record.linkOrder == order || refuse(atom);
    }

    // Moves in single steps until the record agrees, so wanted must be a charge the steps can
    // reach; the planner keeps it within -5..+5.
    void charge(AtomNode* node, int wanted) {
        while (node->record.charge < wanted) stepCharge(node, ChargeMode::Plus);
        while (node->record.charge > wanted) stepCharge(node, ChargeMode::Minus);
    }

    bool atom(const PlanStep& step) {
        const PlannedAtom& planned = plan_.atoms[step.atom];
        AtomNode* parent = step.parent < 0 ? nullptr : nodes_[step.parent];
        AtomNode* node = addAtom(scene_, parent, planned.code, false);
        // When an atom cannot be added below a parent, the parent is named, as the one that has no
        // room for a further link. A first atom has no parent and is named itself.
        if (!node) return refuse(step.parent < 0 ? step.atom : step.parent);
        nodes_[step.atom] = node;
        charge(node, planned.charge);
        // The first atom has no link above it, so there is no order to set.
        return !parent || link(node, step.order, step.atom);
    }

    // Builds a ring of carbons by the ring operation, then turns it into the planned one: nodes
    // are noted, elements and charges set, link orders applied, and the shape adjusted last.
    // chain[k] is the atom of the k-th node from the Start.
    bool ring(const PlannedRing& ring) {
        const std::size_t n = ring.chain.size();
        AtomNode* target = ring.target < 0 ? nullptr : nodes_[ring.target];
        const int size = static_cast<int>(n);
        const RingAttach attach = ring.linked                 ? RingAttach::Link
                                  : ring.ofMany && ring.fused ? RingAttach::FuseAgain
                                                              : RingAttach::Fuse;
        AtomNode* start = buildRingAs(scene_, target, size, attach);
        if (!start) return refuse(ring.target < 0 ? ring.chain[0] : ring.target);
        // A fused ring's Start and Last stand for atoms the first ring already made.
        const std::size_t first = ring.fused ? 1 : 0;
        // For a fused ring of six, nodes 1 to 4 are new atoms; 0 and 5 repeat shared ones, whose
        // entries in nodes_ must go on pointing into the earlier ring.
        const std::size_t end = ring.fused ? n - 1 : n;
        for (std::size_t k = first; k < end; ++k) {
            AtomNode* node = nodeAt(start, k);
            if (!node) return refuse(ring.chain[k]);
            nodes_[ring.chain[k]] = node;
        }
        for (std::size_t k = first; k < end; ++k) {
            const PlannedAtom& planned = plan_.atoms[ring.chain[k]];
            AtomNode* node = nodes_[ring.chain[k]];
            if (planned.code != ElementCode::Carbon) changeElementOf(scene_, node, planned.code);
            // The element is read back, since a change that was refused leaves the old one.
            if (node->record.element != planned.code) return refuse(ring.chain[k]);
            charge(node, planned.charge);
        }
        // Link k lies in the k-th node after the Start; the fused ring's closing link is the
        // first ring's shared link, set there.
        for (std::size_t k = 1; k <= (ring.fused ? n - 1 : n); ++k) {
            AtomNode* node = nodeAt(start, k);
            if (!node || !link(node, ring.orders[k - 1], ring.chain[k % n])) return false;
        }
        // The link from the target to the ring lies in the Start. A fused ring has no such bond in
        // the plan.
        if (!ring.fused && target && !link(start, ring.entryOrder, ring.chain[0])) return false;
        // After the link orders, which lay the ring out again by its own pattern.
        if (ring.flat) {
            flattenRing(start);
            refreshWorld(scene_);
        } else if (ring.ofMany && ring.fused) {
            closeFusedRing(start, nodes_[ring.chain.back()]);
        }
        return true;
    }

    // How far the fused ring's Last is from the atom it stands for, and its Closure from the
    // Start.
    static float gap(AtomNode* start, AtomNode* shared) {
        std::vector<AtomNode*> chain;
        for (AtomNode* node = start; node; node = firstChild(node)) {
            chain.push_back(node);
            if (node->state.ringRole == RingRole::Closure) break;
        }
        // Without a full chain or a shared atom there is nothing to measure, and both shapes
        // compare as equal.
        if (chain.size() < 3 || !shared) return 0.0f;
        return (chain[chain.size() - 2]->state.worldPosition - shared->state.worldPosition).length() +
               (chain.back()->state.worldPosition - start->state.worldPosition).length();
    }

    // A puckered ring fused onto a ring that is fused itself: its own shape or its mirror
    // image, whichever closes better onto the shared link.
    void closeFusedRing(AtomNode* start, AtomNode* shared) {
        const float own = gap(start, shared);
        mirrorRing(start);
        refreshWorld(scene_);
        if (gap(start, shared) <= own) return;
        mirrorRing(start);
        refreshWorld(scene_);
    }

    MoleculeScene* scene_;
    const StructurePlan& plan_;
    std::vector<AtomNode*> nodes_;  // per planned atom, the node that is that atom
    int failed_ = 0;
};

}  // namespace

bool replaceWithPlan(MoleculeScene* scene, const StructurePlan& plan, std::string& problem) {
    // With no scene or an empty plan problem is left unset.
    if (!scene || plan.steps.empty()) return false;
    ScratchScene scratch(scene);
    MoleculeScene* built = scratch.scene();
    built->loading = 1;
    PlanBuild build(built, plan);
    const bool made = build.run(problem);
    // The steps may all have gone through while an operation still raised a warning; that counts
    // as a failure too. When run has failed, its own message stays.
    if (made && scratch.warned()) problem = "the editing operations refused the structure";
    if (!made || scratch.warned()) return false;
    clearHighlights(built);
    scene->loading = 1;
    // From here on nothing can fail any more: the loading flag is up just for the exchange.
    scratch.commit();
    scene->loading = 0;
    optimizeStructure(scene, false);
    // The build's node pointers are used here after the commit, so the committed nodes must be the
    // ones that were built. Turning a side can bring atoms close together, which is why clashes
    // are relieved afterwards.
    setDoubleLinkSides(scene, build.doubleLinks());
    relieveClashes(scene);
    scene->fitFlags = FitFlag::Fit;
    return true;
}

void reportImportError(MoleculeScene* scene, const std::string& problem) {
    // The letter names the type of the argument after it and must change with it.
    notifyHost(scene, "onWarning", "i", Warning::MoleculeFile);
    notifyHost(scene, "onImportError", "s", problem.c_str());
}
