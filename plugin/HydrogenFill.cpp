#include "plugin/HydrogenFill.h"

#include <algorithm>
#include <utility>

#include "edit/AddAtom.h"
#include "edit/Deletion.h"
#include "edit/Hydrogens.h"
#include "edit/LinkFit.h"
#include "geometry/Optimizer.h"
#include "geometry/WorldUpdate.h"
#include "io/ExportedMolecule.h"
#include "io/FormalCharge.h"
#include "io/MoleculeGraph.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/HostNotifications.h"
#include "model/MoleculeBound.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/WarningCodes.h"

namespace {

constexpr int HighestValence = 8;

// Bond units the element's own rules give it: its valence options, or its unpaired
// electrons with each lone pair it may give up.
std::vector<int> ownValences(const AtomNode* node) {
    std::vector<int> totals;
    for (const ValenceOption& option : node->valenceOptions) totals.push_back(option.valence);
    const AtomRecord& r = node->record;
    if (totals.empty())
        for (int pairs = r.maxLonePairs; pairs >= r.minLonePairs && pairs >= 0; --pairs)
            totals.push_back(r.unpairedElectrons + 2 * (r.maxLonePairs - pairs));
    return totals;
}

// The bond units (protons counted) an atom wants once it holds at least base of them: the
// smallest usual valence at the formal charge it then has, one its own rules give first
// (the oxonium oxygen takes three); an element without usual valences keeps its own.
int wantedUnits(const ExportedAtom& atom, int base) {
    const AtomRecord& r = atom.node->record;
    const std::vector<int> own = ownValences(atom.node);
    auto usualAt = [&](int total) {
        const int charge = r.charge + codeCharge(r.element, total - atom.protons, true) + atom.protons;
        const std::vector<int> usual = usualValences(atom.symbol, charge);
        return std::pair{!usual.empty(), std::find(usual.begin(), usual.end(), total) != usual.end()};
    };
    for (int total : own)
        if (total >= base && usualAt(total).second) return total;
    bool known = false;
    for (int total = base; total <= HighestValence; ++total) {
        const auto [listed, usual] = usualAt(total);
        known = known || listed;
        if (usual) return total;
    }
    if (known) return base;
    for (int total : own)
        if (total >= base) return total;
    return base;
}

bool takesHydrogens(const ExportedAtom& atom) {
    const int element = atom.node->record.element;
    return element != ElementCode::Proton && element != ElementCode::Marker;
}

AtomNode* nodeOf(const ExportedAtom& atom) { return const_cast<AtomNode*>(atom.node); }

// Additions and deletions one after another without the optimiser, then one pass: what a
// load does with its atoms.
class QuietEdits {
public:
    QuietEdits(MoleculeScene* scene) : scene_(scene), was_(scene->loading) { scene->loading = 1; }
    ~QuietEdits() {
        scene_->loading = was_;
        // Inside a quiet edit of its own, the edit around it runs the pass.
        if (!changed || was_) return;
        refreshWorld(scene_);
        optimizeStructure(scene_, false);
    }
    QuietEdits(const QuietEdits&) = delete;
    QuietEdits& operator=(const QuietEdits&) = delete;
    bool changed = false;

private:
    MoleculeScene* scene_;
    std::uint8_t was_;
};

int addTo(MoleculeScene* scene, AtomNode* node, int count) {
    int added = 0;
    while (added < count && linkFits(node, ElementCode::Hydrogen, 1) &&
           addAtom(scene, node, ElementCode::Hydrogen, false))
        ++added;
    return added;
}

int removeFrom(MoleculeScene* scene, AtomNode* node, int count) {
    std::vector<AtomNode*> hydrogens = plainHydrogensOf(node);
    int removed = 0;
    while (removed < count && !hydrogens.empty()) {
        deleteAtom(scene, hydrogens.back());
        hydrogens.pop_back();
        ++removed;
    }
    return removed;
}

void collect(AtomNode* node, void* context) { static_cast<std::vector<AtomNode*>*>(context)->push_back(node); }

}  // namespace

int addHydrogens(MoleculeScene* scene, AtomNode* atom) {
    ExportedMolecule molecule;
    if (!exportMolecule(scene, molecule, false)) return 0;
    std::vector<std::pair<AtomNode*, int>> wanted;
    int total = 0;
    for (const ExportedAtom& a : molecule.atoms) {
        if (!takesHydrogens(a) || (atom && a.node != atom)) continue;
        const int held = a.bondUnits + a.protons;
        const int more = wantedUnits(a, held) - held;
        if (more <= 0) continue;
        wanted.push_back({nodeOf(a), more});
        total += more;
    }
    // Hydrogens beyond the bound are refused whole, as a ring is, with nothing changed.
    if (total > 0 && !moleculeHasRoom(scene, total)) {
        notifyHost(scene, "onWarning", "i", Warning::MoleculeBound);
        return 0;
    }
    int added = 0;
    QuietEdits quiet(scene);
    for (const auto& [node, more] : wanted) added += addTo(scene, node, more);
    quiet.changed = added > 0;
    return added;
}

int removeHydrogens(MoleculeScene* scene, AtomNode* atom) {
    if (!scene || !scene->root) return 0;
    std::vector<AtomNode*> atoms;
    if (atom) {
        atoms.push_back(atom);
    } else {
        walkPreOrder(scene->root, collect, &atoms);
    }
    // Gathered before any goes: a deletion frees the nodes it takes.
    std::vector<AtomNode*> hydrogens;
    for (AtomNode* node : atoms) {
        const std::vector<AtomNode*> own = plainHydrogensOf(node);
        hydrogens.insert(hydrogens.end(), own.rbegin(), own.rend());
    }
    QuietEdits quiet(scene);
    for (AtomNode* hydrogen : hydrogens) deleteAtom(scene, hydrogen);
    quiet.changed = !hydrogens.empty();
    return static_cast<int>(hydrogens.size());
}

namespace {

struct SignatureWalk {
    std::unordered_map<const AtomNode*, std::vector<long>>* nodes;
};

std::vector<long> signatureOf(const AtomNode* node) {
    std::vector<long> s{node->record.element, node->record.charge, node->record.linkOrder,
                        reinterpret_cast<long>(node->parent)};
    for (const AtomNode* child : node->children) {
        if (!child) continue;
        s.push_back(reinterpret_cast<long>(child));
        s.push_back(child->record.linkOrder);
    }
    return s;
}

void noteSignature(AtomNode* node, void* context) {
    (*static_cast<SignatureWalk*>(context)->nodes)[node] = signatureOf(node);
}

}  // namespace

void LinkSignature::take(MoleculeScene* scene) {
    nodes_.clear();
    SignatureWalk walk{&nodes_};
    if (scene) walkPreOrder(scene->root, noteSignature, &walk);
}

std::vector<AtomNode*> LinkSignature::changedAtoms(MoleculeScene* scene) const {
    std::vector<AtomNode*> nodes, changed;
    if (!scene) return changed;
    walkPreOrder(scene->root, collect, &nodes);
    for (AtomNode* node : nodes) {
        const auto before = nodes_.find(node);
        if (before == nodes_.end() || before->second != signatureOf(node)) changed.push_back(node);
    }
    return changed;
}

void saturateAtoms(MoleculeScene* scene, const std::vector<AtomNode*>& atoms) {
    if (atoms.empty()) return;
    ExportedMolecule molecule;
    if (!exportMolecule(scene, molecule, false)) return;
    // A node that stands for another atom (a ring's closing node) touches that atom.
    std::vector<bool> touched(molecule.atoms.size(), false);
    std::vector<AtomNode*> nodes;
    walkPreOrder(scene->root, collect, &nodes);
    for (std::size_t i = 0; i < nodes.size() && i < molecule.nodeAtoms.size(); ++i) {
        if (molecule.nodeAtoms[i] == 0) continue;
        if (std::find(atoms.begin(), atoms.end(), nodes[i]) != atoms.end()) touched[molecule.nodeAtoms[i] - 1] = true;
    }
    // Planned before anything changes: taking an atom's hydrogens away frees those nodes, and
    // a plain hydrogen never wants one of its own.
    struct Plan {
        AtomNode* node;
        int hydrogens, wanted;
    };
    std::vector<Plan> plans;
    for (std::size_t i = 0; i < molecule.atoms.size(); ++i) {
        const ExportedAtom& a = molecule.atoms[i];
        if (!touched[i] || !takesHydrogens(a) || isPlainHydrogen(a.node)) continue;
        AtomNode* node = nodeOf(a);
        const int hydrogens = static_cast<int>(plainHydrogensOf(node).size());
        const int others = a.bondUnits - hydrogens;
        plans.push_back({node, hydrogens, wantedUnits(a, others + a.protons) - others - a.protons});
    }
    QuietEdits quiet(scene);
    for (const Plan& p : plans)
        if (p.hydrogens > p.wanted) quiet.changed = removeFrom(scene, p.node, p.hydrogens - p.wanted) > 0 || quiet.changed;
    for (const Plan& p : plans) {
        if (p.hydrogens >= p.wanted) continue;
        // At the bound the edit keeps what it did; the hydrogens stop there, told once.
        if (!moleculeHasRoom(scene, p.wanted - p.hydrogens)) {
            notifyHost(scene, "onWarning", "i", Warning::MoleculeBound);
            break;
        }
        quiet.changed = addTo(scene, p.node, p.wanted - p.hydrogens) > 0 || quiet.changed;
    }
}
