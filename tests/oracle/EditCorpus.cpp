#include "tests/oracle/EditCorpus.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <random>
#include <sstream>
#include <vector>

#include "edit/AddAtom.h"
#include "edit/Charges.h"
#include "edit/Deletion.h"
#include "edit/LinkOrder.h"
#include "edit/RingBuilder.h"
#include "geometry/LinkRotation.h"
#include "geometry/Optimizer.h"
#include "geometry/ScanFrame.h"
#include "geometry/ScanSteps.h"
#include "geometry/Turnable.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "model/TreeWalk.h"
#include "tests/oracle/ReferenceOptimizer.h"

// The linker sends every call of optimizeStructure here; __real_ is the fast pass.
extern "C" void __real__Z17optimizeStructureP13MoleculeSceneb(MoleculeScene* scene, bool forgetFixed);

namespace {

// Null means that passes run uncompared. It points at a local of the running corpus function, so
// it has to be cleared before that function returns, and it is not synchronised between threads.
CorpusResult* current = nullptr;

// The per-atom state that is compared and also put back between the two passes. If a pass starts
// writing a further field, it belongs here too, or the reference's value would leak into the fast
// pass.
struct Saved {
    CalQuaternion localRotation;
    CalVector worldPosition;
    CalQuaternion worldRotation;
    std::uint8_t fixed;
};

void collect(AtomNode* node, void* context) { static_cast<std::vector<AtomNode*>*>(context)->push_back(node); }

std::vector<AtomNode*> atomsOf(MoleculeScene* scene) {
    std::vector<AtomNode*> atoms;
    walkPreOrder(scene->root, collect, &atoms);
    return atoms;
}

// Compares bytes, not values: 0.0 and -0.0 differ, and two NaNs with the same bits are equal. T
// must have no padding, whose bytes would be compared as well.
template <typename T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void comparePasses(MoleculeScene* scene, bool forgetFixed) {
    const std::vector<AtomNode*> atoms = atomsOf(scene);
    std::vector<Saved> before;
    for (AtomNode* a : atoms)
        before.push_back({a->state.localRotation, a->state.worldPosition, a->state.worldRotation, a->state.fixed});
    const int selectedBefore = scene->selectedCount;
    // Counted before either pass runs. The reference's optimizeNode takes no steps of its own for
    // the root, for a leaf or for a link order above 1, so these are left out.
    for (AtomNode* a : atoms) {
        bool children = false;
        // Child slots can be null, so a list that is not empty does not yet prove a child.
        for (const AtomNode* child : a->children) children = children || child;
        if (a->parent && children && isTurnable(a) && a->record.linkOrder <= 1 && scanStepCount(a) == 180)
            ++current->longScans;
    }

    reference::optimizeStructure(scene, forgetFixed);
    std::vector<Saved> expected;
    for (AtomNode* a : atoms)
        expected.push_back({a->state.localRotation, a->state.worldPosition, a->state.worldRotation, a->state.fixed});
    const int selectedExpected = scene->selectedCount;

    // Without this the fast pass would start from the reference's finished arrangement. The atom
    // pointers still hold because the reference changes no child lists.
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        atoms[i]->state.localRotation = before[i].localRotation;
        atoms[i]->state.worldPosition = before[i].worldPosition;
        atoms[i]->state.worldRotation = before[i].worldRotation;
        atoms[i]->state.fixed = before[i].fixed;
    }
    scene->selectedCount = selectedBefore;

    __real__Z17optimizeStructureP13MoleculeSceneb(scene, forgetFixed);
    ++current->passes;
    current->atomsCompared += static_cast<long>(atoms.size());
    bool same = scene->selectedCount == selectedExpected;
    std::ostringstream why;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const NodeState& s = atoms[i]->state;
        const Saved& e = expected[i];
        if (!sameBits(s.localRotation, e.localRotation) || !sameBits(s.worldPosition, e.worldPosition) ||
            !sameBits(s.worldRotation, e.worldRotation) || s.fixed != e.fixed) {
            // Only the first differing atom in walk order is described, since a wrong turn high in
            // the tree also moves the atoms below it.
            if (same) {
                why << "atom " << i << " of " << atoms.size() << ": rotation w " << s.localRotation.w
                    << " expected " << e.localRotation.w << ", position (" << s.worldPosition.x << ", "
                    << s.worldPosition.y << ", " << s.worldPosition.z << ") expected (" << e.worldPosition.x << ", "
                    << e.worldPosition.y << ", " << e.worldPosition.z << ")";
            }
            same = false;
        }
    }
    if (!same) {
        if (current->mismatches == 0) current->firstMismatch = why.str();
        ++current->mismatches;
    }
}

}  // namespace

// --wrap works on linker symbols, hence the mangled name, with extern "C" to keep it from being
// mangled again.
extern "C" void __wrap__Z17optimizeStructureP13MoleculeSceneb(MoleculeScene* scene, bool forgetFixed) {
    if (current && scene && scene->root) {
        comparePasses(scene, forgetFixed);
    } else {
        __real__Z17optimizeStructureP13MoleculeSceneb(scene, forgetFixed);
    }
}

namespace {

// H, C, N, O, F, and P, S, Fe and Cu, whose atoms can leave direction counts outside 1..6
// and so scan in 180 steps.
constexpr int Elements[] = {0, 0, 0, 5, 5, 5, 5, 6, 7, 9, 14, 15, 24, 27};

void editOnce(MoleculeScene* scene, std::mt19937_64& random, int maxAtoms) {
    std::vector<AtomNode*> atoms = atomsOf(scene);
    if (atoms.empty()) {
        if (random() % 4 == 0) {
            buildRing(scene, nullptr, 3 + int(random() % 4));
        } else {
            addAtom(scene, nullptr, 5, false);
        }
        return;
    }
    AtomNode* target = atoms[random() % atoms.size()];
    // Later atoms are likelier targets, so that chains grow long as well as bushy.
    if (random() % 2) target = atoms[atoms.size() - 1 - random() % std::min<std::size_t>(atoms.size(), 4)];
    const bool full = static_cast<int>(atoms.size()) >= maxAtoms;
    const int kind = int(random() % 100);
    if (kind < 60 && !full) {
        addAtom(scene, target, Elements[random() % std::size(Elements)], false);
    } else if (kind < 68 && !full) {
        buildRing(scene, target, 3 + int(random() % 4));
    } else if (kind < 74) {
        setLinkOrder(scene, target, 1 + int(random() % 3));
    } else if (kind < 79) {
        stepCharge(target, 1 + int(random() % 2));
    } else if (kind < 86) {
        // A link turned by hand as the bond-rotation drag does: marked, turned from its
        // placed turn, the world refreshed.
        if (target->parent && target->record.linkOrder == 1 && target->record.ringSize == 0) {
            target->state.fixed = 1;
            rotateAboutLink(target, static_cast<float>(int(random() % 360) * 0.017444445), true);
            refreshWorld(scene);
        }
    } else if (kind < 88) {
        optimizeStructure(scene, true);
    } else if (kind < 90) {
        // No edit leaves a branching atom with a direction count outside 1..6, yet the pass
        // scans such an atom in 180 steps: made by hand, so that those scans are compared too.
        if (target->parent && !target->children.empty()) {
            target->record.unpairedElectrons += 4;
            optimizeStructure(scene, false);
        }
    } else if (kind < 94 || full) {
        if (target != scene->root || random() % 8 == 0) deleteAtom(scene, target);
    } else {
        addAtom(scene, target, 0, false);
    }
}

// Additions of carbon and a little else, now and then a ring, until about `atoms` atoms.
void growAtRandom(MoleculeScene* scene, std::mt19937_64& random, int atoms) {
    for (int tries = 0; tries < 20 * atoms && static_cast<int>(atomsOf(scene).size()) < atoms; ++tries) {
        const std::vector<AtomNode*> present = atomsOf(scene);
        AtomNode* target = present[random() % present.size()];
        if (random() % 16 == 0) {
            buildRing(scene, target, 3 + int(random() % 4));
        } else {
            addAtom(scene, target, random() % 3 ? 5 : Elements[random() % std::size(Elements)], false);
        }
    }
}

}  // namespace

CorpusResult runEditCorpus(std::uint64_t seed, int molecules, int edits, int maxAtoms) {
    CorpusResult result;
    current = &result;
    std::mt19937_64 random(seed);
    for (int m = 0; m < molecules; ++m) {
        PointerTracker tracker;
        MoleculeScene scene(&tracker);
        const int size = 4 + int(random() % maxAtoms);
        for (int e = 0; e < edits; ++e) {
            editOnce(&scene, random, size);
            ++result.edits;
        }
        ++result.molecules;
    }
    current = nullptr;
    return result;
}

CorpusResult runGrownCorpus(std::uint64_t seed, int molecules, int atoms, int edits) {
    CorpusResult result;
    std::mt19937_64 random(seed);
    for (int m = 0; m < molecules; ++m) {
        PointerTracker tracker;
        MoleculeScene scene(&tracker);
        // Grown without comparing.
        current = nullptr;
        addAtom(&scene, nullptr, 5, false);
        growAtRandom(&scene, random, atoms);
        current = &result;
        for (int e = 0; e < edits; ++e) {
            editOnce(&scene, random, atoms + 20);
            ++result.edits;
        }
        ++result.molecules;
    }
    current = nullptr;
    return result;
}

ScanScoreResult runScanScores(std::uint64_t seed, int molecules, int atoms, int scans, bool chain, bool floored) {
    ScanScoreResult result;
    std::mt19937_64 random(seed);
    for (int m = 0; m < molecules; ++m) {
        PointerTracker tracker;
        MoleculeScene scene(&tracker);
        current = nullptr;
        AtomNode* last = addAtom(&scene, nullptr, 5, false);
        if (chain) {
            // A carbon chain a third as long, then its hydrogens: deep subtrees, whose turned
            // copies stray farthest from a rigid motion. Laid out as a load is, with one pass
            // at the end.
            scene.loading = 1;
            std::vector<AtomNode*> carbons{last};
            for (int i = 1; i < atoms / 3 && last; ++i)
                carbons.push_back(last = addAtom(&scene, last, 5, false));
            for (AtomNode* carbon : carbons)
                while (carbon && static_cast<int>(atomsOf(&scene).size()) < atoms &&
                       addAtom(&scene, carbon, 0, false)) {
                }
            scene.loading = 0;
            refreshWorld(&scene);
            optimizeStructure(&scene, false);
        }
        growAtRandom(&scene, random, atoms);
        std::vector<AtomNode*> turnable;
        for (AtomNode* a : atomsOf(&scene)) {
            bool children = false;
            for (const AtomNode* child : a->children) children = children || child;
            if (a->parent && children && isTurnable(a)) turnable.push_back(a);
        }
        if (turnable.empty()) continue;
        // One frame for all the scans, as a pass keeps it: each scan picks up the turn the one
        // before left, and what rows counted before must not outlive what it depends on.
        ScanFrame frame;
        frame.build(&scene);
        for (int s = 0; s < scans; ++s) {
            AtomNode* atom = turnable[random() % turnable.size()];
            // Measured from the whole molecule, as a scan of the pass's spine is, or from the
            // parent's subtree, as a scan of siblings is.
            AtomNode* anchor = random() % 2 ? scene.root : atom->parent;
            const int steps = scanStepCount(atom);
            const float angle = scanStepAngle(steps);
            const CalQuaternion start = atom->state.localRotation;
            std::vector<float> scores(steps), expected(steps);
            std::vector<CalQuaternion> rotations(steps), expectedRotations(steps);
            for (int k = 0; k < steps; ++k) {
                rotateAboutLink(atom, angle, false);
                reference::refreshWorld(&scene);
                expected[k] = reference::spreadScore(&scene, anchor);
                expectedRotations[k] = atom->state.localRotation;
            }
            atom->state.localRotation = start;
            // With a floor, one of the scan's own scores: a step at it must be summed.
            const float floor = floored ? expected[random() % steps] : -INFINITY;
            frame.scoreTurns(atom, steps, angle, anchor, scores.data(), rotations.data(), floor);
            for (int k = 0; k < steps; ++k) {
                ++result.scores;
                result.largest = std::max(result.largest, expected[k]);
                const bool skipped = scores[k] == -INFINITY && expected[k] < floor;
                result.skipped += skipped;
                if ((!skipped && !sameBits(expected[k], scores[k])) ||
                    !sameBits(expectedRotations[k], rotations[k])) {
                    if (result.mismatches++ == 0) {
                        std::ostringstream text;
                        text << std::setprecision(9) << "molecule " << m << ", scan " << s << ", step " << k
                             << ": " << scores[k] << " instead of " << expected[k] << " (floor " << floor << ")";
                        result.firstMismatch = text.str();
                    }
                }
            }
            // The scan's best turn is kept, as a pass would, so that later scans start elsewhere.
            const int best = int(std::max_element(scores.begin(), scores.end()) - scores.begin());
            atom->state.localRotation = random() % 2 ? rotations[best] : start;
            reference::refreshWorld(&scene);
            ++result.scans;
        }
        ++result.molecules;
    }
    return result;
}
