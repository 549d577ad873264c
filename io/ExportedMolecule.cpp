#include "io/ExportedMolecule.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>

#include "geometry/LinkLength.h"
#include "geometry/WorldUpdate.h"
#include "io/FormalCharge.h"
#include "io/MoleculeGraph.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"

namespace {

// Where the molecule starts: a C-C link of 9.6 units stands for 1.54 Å.
constexpr double AngstromPerUnit = 1.54 / 9.6;

// The marker atom has no element; "*" is the dummy atom most readers accept.
const char* molSymbol(int code) {
    if (code == ElementCode::Marker) return "*";
    if (code == ElementCode::Proton) return "H";
    if (code == ElementCode::Oxide) return "O";
    return elementSymbol(code);
}

bool liesOnRing(const AtomNode* node) { return node && node->record.ringSize != 0; }

// The atom a node is drawn and counted as: a Closure is its ring's Start, a fused ring's
// Start is the ring atom it stands on, its Last the next atom of that ring. The step
// count only guards against a malformed tree.
AtomNode* atomFor(AtomNode* node) {
    for (int step = 0; node && step < 64; ++step) {
        if (isIndependentAtom(node)) return node;
        switch (node->state.ringRole) {
            case RingRole::Closure:
                node = ringStart(node);
                break;
            case RingRole::Start:
                node = node->parent;
                break;
            case RingRole::Last: {
                AtomNode* start = ringStart(node);
                AtomNode* target = start ? start->parent : nullptr;
                if (!target) return nullptr;
                node = target->state.ringRole == RingRole::Last ? ringStart(target) : firstChild(target);
                break;
            }
            default:
                return nullptr;
        }
    }
    return nullptr;
}

class MolBuilder {
public:
    // Pre-order, so that a link of the ring seen first (the ring a fused ring was built on)
    // is the one kept when a fused ring repeats it.
    static void visit(AtomNode* node, void* context) { static_cast<MolBuilder*>(context)->add(node); }

    // Links are read once every atom has its number: a fused ring's Last stands for an atom
    // that may come later in pre-order.
    void link(bool withCoordinates) {
        std::set<std::pair<int, int>> seen;
        for (AtomNode* child : linked_) {
            int order = child->record.linkOrder;
            if (order == 0) continue;  // no bond
            if (order == 4) order = 1;
            const int a = number(atomFor(child->parent));
            const int b = number(atomFor(child));
            if (a == 0 || b == 0 || a == b) continue;
            if (!seen.insert({std::min(a, b), std::max(a, b)}).second) continue;
            const double length = labelLinkLength(atoms[a - 1].node->state.size, atoms[b - 1].node->state.size,
                                                  liesOnRing(child), order);
            bonds.push_back({a, b, order, length});
        }
        charges();
        if (withCoordinates) place();
        for (AtomNode* node : nodes_) nodeAtoms.push_back(number(atomFor(node)));
    }

    std::vector<ExportedAtom> atoms;
    std::vector<ExportedBond> bonds;
    std::vector<int> nodeAtoms;

private:
    struct Vec {
        double x = 0, y = 0, z = 0;
        Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
        Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
        Vec operator*(double k) const { return {x * k, y * k, z * k}; }
        double length() const { return std::sqrt(x * x + y * y + z * z); }
    };

    void add(AtomNode* node) {
        nodes_.push_back(node);
        if (isIndependentAtom(node)) {
            atoms.push_back({molSymbol(node->record.element), 0, 0, 0, 0, 0, 0, 0, node});
            numbers_[node] = static_cast<int>(atoms.size());
        }
        if (node->parent) linked_.push_back(node);
    }

    int number(const AtomNode* atom) const {
        const auto found = numbers_.find(atom);
        return found == numbers_.end() ? 0 : found->second;
    }

    // The charge field, plus what the code stands for, plus one for each proton held on a
    // lone pair; the proton itself is written as a plain hydrogen.
    void charges() {
        std::vector<int> units(atoms.size(), 0), protons(atoms.size(), 0);
        std::vector<bool> bonded(atoms.size(), false);
        for (const ExportedBond& b : bonds) {
            const int p = b.first - 1, q = b.second - 1;
            bonded[p] = bonded[q] = true;
            const bool pProton = atoms[p].node->record.element == ElementCode::Proton;
            const bool qProton = atoms[q].node->record.element == ElementCode::Proton;
            if (pProton) ++protons[q];
            if (qProton) ++protons[p];
            if (!qProton) units[p] += b.order;
            if (!pProton) units[q] += b.order;
        }
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const AtomRecord& r = atoms[i].node->record;
            atoms[i].charge = r.charge + codeCharge(r.element, units[i], bonded[i]) + protons[i];
            atoms[i].bondUnits = units[i];
            atoms[i].protons = protons[i];
            // Readers fill an atom up to its usual valence with hydrogens; one that has
            // fewer bonds (a lone selenium, a radical) says how many it has.
            const int all = units[i] + protons[i];
            const std::vector<int> usual = usualValences(atoms[i].symbol, atoms[i].charge);
            if (!usual.empty() && std::find(usual.begin(), usual.end(), all) == usual.end() && all < usual.back())
                atoms[i].valence = all == 0 ? 15 : all;
        }
    }

    // Directions as drawn, lengths as the labels show them. A ring system (atoms joined by
    // bonds that lie on cycles) starts from its drawn shape, scaled as a whole by the factor
    // that fits its bonds' label lengths best, and is then relaxed onto those lengths; its
    // atoms are placed, not its links, so every ring closes. A bond on no cycle takes its
    // label length exactly, along the drawn direction.
    void place() {
        const std::size_t n = atoms.size();
        std::vector<Vec> drawn(n);
        for (std::size_t i = 0; i < n; ++i) {
            const CalVector p = atoms[i].node->state.worldPosition;
            drawn[i] = {p.x, p.y, p.z};
        }
        std::vector<std::vector<int>> links(n);
        for (std::size_t k = 0; k < bonds.size(); ++k) {
            links[bonds[k].first - 1].push_back(static_cast<int>(k));
            links[bonds[k].second - 1].push_back(static_cast<int>(k));
        }
        const std::vector<bool> onCycle = cycleBonds(links);

        // Ring systems and their scales.
        std::vector<int> system(n, -1);
        int systems = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (system[i] >= 0) continue;
            bool any = false;
            for (int k : links[i]) any = any || onCycle[k];
            if (!any) continue;
            std::vector<int> todo{static_cast<int>(i)};
            system[i] = systems;
            while (!todo.empty()) {
                const int at = todo.back();
                todo.pop_back();
                for (int k : links[at]) {
                    const int other = bonds[k].first - 1 == at ? bonds[k].second - 1 : bonds[k].first - 1;
                    if (!onCycle[k] || system[other] >= 0) continue;
                    system[other] = systems;
                    todo.push_back(other);
                }
            }
            ++systems;
        }
        std::vector<double> td(systems, 0.0), dd(systems, 0.0), scale(systems, AngstromPerUnit);
        for (std::size_t k = 0; k < bonds.size(); ++k) {
            if (!onCycle[k]) continue;
            const int id = system[bonds[k].first - 1];
            const double d = (drawn[bonds[k].second - 1] - drawn[bonds[k].first - 1]).length();
            td[id] += bonds[k].length * d;
            dd[id] += d * d;
        }
        for (int id = 0; id < systems; ++id)
            if (dd[id] > 0) scale[id] = td[id] / dd[id];

        std::vector<Vec> out(n);
        std::vector<bool> done(n, false);
        std::vector<int> queue;
        auto settle = [&](int atom, const Vec& at) {
            if (system[atom] < 0) {
                out[atom] = at;
                done[atom] = true;
                queue.push_back(atom);
                return;
            }
            const double k = scale[system[atom]];
            for (std::size_t j = 0; j < n; ++j) {
                if (system[j] != system[atom]) continue;
                out[j] = at + (drawn[j] - drawn[atom]) * k;
                done[j] = true;
                queue.push_back(static_cast<int>(j));
            }
            relax(out, system, onCycle, atom);
        };
        for (std::size_t first = 0; first < n; ++first) {
            if (done[first]) continue;
            settle(static_cast<int>(first), drawn[first] * AngstromPerUnit);
            while (!queue.empty()) {
                const int at = queue.back();
                queue.pop_back();
                for (int k : links[at]) {
                    const int other = bonds[k].first - 1 == at ? bonds[k].second - 1 : bonds[k].first - 1;
                    if (done[other]) continue;
                    Vec direction = drawn[other] - drawn[at];
                    const double d = direction.length();
                    direction = d > 0 ? direction * (1.0 / d) : Vec{1, 0, 0};
                    settle(other, out[at] + direction * bonds[k].length);
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            atoms[i].x = out[i].x;
            atoms[i].y = out[i].y;
            atoms[i].z = out[i].z;
        }
    }

    // The drawn ring, scaled, still has the links of unlike atoms (C-S, C-N) at the
    // proportions of the drawing; moving the two ends of each ring bond toward its label
    // length in turn, a few hundred rounds, brings every one to it while the ring stays
    // closed and near its drawn shape. The atom the system hangs on stays where it is.
    void relax(std::vector<Vec>& out, const std::vector<int>& system, const std::vector<bool>& onCycle, int fixed) const {
        constexpr int Rounds = 300;
        std::vector<int> ring;
        for (std::size_t k = 0; k < bonds.size(); ++k)
            if (onCycle[k] && system[bonds[k].first - 1] == system[fixed]) ring.push_back(static_cast<int>(k));
        for (int round = 0; round < Rounds; ++round) {
            for (int k : ring) {
                const int p = bonds[k].first - 1, q = bonds[k].second - 1;
                const Vec between = out[q] - out[p];
                const double d = between.length();
                if (d <= 0) continue;
                const Vec step = between * ((d - bonds[k].length) / d);
                if (p == fixed) {
                    out[q] = out[q] - step;
                } else if (q == fixed) {
                    out[p] = out[p] + step;
                } else {
                    out[p] = out[p] + step * 0.5;
                    out[q] = out[q] - step * 0.5;
                }
            }
        }
    }

    // Bonds that lie on a cycle: all but the bridges (Tarjan's low links).
    std::vector<bool> cycleBonds(const std::vector<std::vector<int>>& links) const {
        const std::size_t n = links.size();
        std::vector<bool> onCycle(bonds.size(), true);
        std::vector<int> order(n, -1), low(n, 0);
        int counter = 0;
        struct Frame {
            int atom, via;
            std::size_t next;
        };
        for (std::size_t root = 0; root < n; ++root) {
            if (order[root] >= 0) continue;
            std::vector<Frame> stack{{static_cast<int>(root), -1, 0}};
            order[root] = low[root] = counter++;
            while (!stack.empty()) {
                Frame& f = stack.back();
                if (f.next < links[f.atom].size()) {
                    const int k = links[f.atom][f.next++];
                    if (k == f.via) continue;
                    const int other = bonds[k].first - 1 == f.atom ? bonds[k].second - 1 : bonds[k].first - 1;
                    if (order[other] < 0) {
                        order[other] = low[other] = counter++;
                        stack.push_back({other, k, 0});
                    } else {
                        low[f.atom] = std::min(low[f.atom], order[other]);
                    }
                } else {
                    const Frame done = f;
                    stack.pop_back();
                    if (stack.empty()) break;
                    Frame& parent = stack.back();
                    low[parent.atom] = std::min(low[parent.atom], low[done.atom]);
                    if (low[done.atom] > order[parent.atom]) onCycle[done.via] = false;
                }
            }
        }
        return onCycle;
    }

    std::unordered_map<const AtomNode*, int> numbers_;  // from 1, in pre-order
    std::vector<AtomNode*> linked_;                     // every node with a parent
    std::vector<AtomNode*> nodes_;                      // every node, in pre-order
};

}  // namespace

bool exportMolecule(MoleculeScene* scene, ExportedMolecule& out, bool withCoordinates) {
    out = ExportedMolecule{};
    if (!scene || !scene->root) return false;
    if (withCoordinates) refreshWorld(scene);
    MolBuilder builder;
    walkPreOrder(scene->root, MolBuilder::visit, &builder);
    builder.link(withCoordinates);
    out.atoms = std::move(builder.atoms);
    out.bonds = std::move(builder.bonds);
    out.nodeAtoms = std::move(builder.nodeAtoms);
    return true;
}

std::vector<int> formalChargesByNode(MoleculeScene* scene) {
    ExportedMolecule molecule;
    std::vector<int> charges;
    if (!exportMolecule(scene, molecule, false)) return charges;
    for (int atom : molecule.nodeAtoms) charges.push_back(atom ? molecule.atoms[atom - 1].charge : 0);
    return charges;
}
