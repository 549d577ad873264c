/*
 * Turns a molecule graph into an ordered list of building steps, or refuses it with a reason.
 * Planner first writes out the hydrogens as atoms, picks an element code for each atom and finds
 * the ring systems; these tables must be complete before any step is planned. It then walks the
 * molecule as a tree from atom 0, where branch follows plain atoms and ringSystem whole ring
 * systems, each calling the other. A parent's step thus comes before those of its children. Last
 * come the checks that all atoms were reached and that node count and depth stay within the
 * limits.
 */
#include "io/StructurePlan.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "io/FormalCharge.h"
#include "io/MoleculeLimits.h"
#include "model/AtomRecord.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/MoleculeBound.h"
#include "model/NodeState.h"
#include "model/ValenceOption.h"

namespace {

// Bounds the charge left for the atom's own field, which may differ from the one in the graph.
constexpr int MaxCharge = 5;
constexpr int MinRing = 3, MaxRing = 8;

// Ends are indices into the plan's atoms, where the added hydrogens have places too.
struct Bond {
    int a, b, order;
};

// Codes that share a symbol with another (the proton, the oxide, the second nitrogen and
// oxygen) are chosen by charge and valence, not by symbol.
int codeForSymbol(const std::string& element) {
    for (int code = 0; code < ElementCodeCount; ++code) {
        if (code == ElementCode::Proton || code == ElementCode::Oxide || code == ElementCode::Marker ||
            code == ElementCode::AmmoniumNitrogen || code == ElementCode::OxoniumOxygen)
            continue;
        if (element == elementSymbol(code)) return code;
    }
    return -1;
}

// The most bond units the element table allows for a code. Without options each lone pair that can
// be given up frees two electrons for links: 2 unpaired electrons and 2 such pairs give 2 + 2 * 2
// = 6.
int largestValence(int code) {
    AtomRecord record;
    NodeState state;
    elementTemplate(code, record, state);
    std::vector<ValenceOption> options;
    elementValenceOptions(code, options);
    // An element with options takes links only as far as its largest option goes.
    if (options.empty()) return record.unpairedElectrons + 2 * (record.maxLonePairs - record.minLonePairs);
    int largest = 0;
    for (const ValenceOption& option : options) largest = std::max(largest, option.valence);
    return largest;
}

// The code the valence rules accept for this element, charge and bond units, and the
// charge left for the atom's charge field once the code's own is taken off.
bool chooseCode(const std::string& element, int charge, int units, PlannedAtom& atom) {
    int code = codeForSymbol(element);
    if (code < 0) return false;
    if (element == "H" && charge == 1 && units == 0) code = ElementCode::Proton;
    if (element == "N" && ((charge == 1 && units == 4) || (charge == -1 && units == 2)))
        code = ElementCode::AmmoniumNitrogen;
    if (element == "O" && charge == -1 && units <= 1) code = ElementCode::Oxide;
    if (element == "O" && charge == 1 && units == 3) code = ElementCode::OxoniumOxygen;
    atom.code = code;
    atom.charge = charge - codeCharge(code, units, false);
    return true;
}

// Plans one graph into one plan; its tables start empty and are not cleared for a second run.
class Planner {
public:
    Planner(const MoleculeGraph& graph, StructurePlan& plan, std::string& problem)
        : graph_(graph), plan_(plan), problem_(problem) {}

    bool run() {
        if (!atomsAndBonds() || !codes() || !ringSystems()) return false;
        visited_.assign(plan_.atoms.size(), false);
        // Atom 0 is the root. When it lies in a ring, the whole ring system is the first thing
        // built, with no target.
        if (inSystem_[0] >= 0) {
            if (!ringSystem(inSystem_[0], 0, -1, 1)) return false;
        } else {
            addStep(0, -1, 1);
            if (!branch(0, -1)) return false;
        }
        // Bonds are followed from atom 0, so an atom still unvisited belongs to another piece.
        for (std::size_t i = 0; i < visited_.size(); ++i)
            if (!visited_[i]) return fail(plan_.atoms[i].name + " is not bonded to the rest: a molecule must be one piece");
        return nodesFit() && depthFits();
    }

private:
    bool fail(const std::string& words) {
        problem_ = words;
        return false;
    }

    // Graph atoms keep their indices, and their hydrogens follow: two atoms with 3 and 1 hydrogens
    // make 6 plan atoms, 2 to 4 on atom 0 and 5 on atom 1. The limits are checked before anything
    // is sized by the total.
    bool atomsAndBonds() {
        const std::size_t heavy = graph_.atoms.size();
        std::size_t total = heavy;
        for (const GraphAtom& atom : graph_.atoms) {
            // A negative count would turn into a huge number in the sum below.
            if (atom.hydrogens < 0 || atom.hydrogens > 8) return fail("an atom carries too many hydrogens");
            total += static_cast<std::size_t>(atom.hydrogens);
        }
        if (heavy == 0) return fail("the molecule has no atom");
        if (total > MaxLoadedAtoms)
            return fail("the molecule has " + std::to_string(total) + " atoms with its hydrogens; at most " +
                        std::to_string(MaxLoadedAtoms) + " can be built");
        plan_.atoms.resize(total);
        for (std::size_t i = 0; i < heavy; ++i)
            plan_.atoms[i].name = "atom " + std::to_string(number(i)) + " (" + graph_.atoms[i].symbol + ")";
        // The order is taken over without the aromatic flag, so a graph with aromatic bonds must
        // have its double bonds placed beforehand.
        for (const GraphBond& bond : graph_.bonds) bonds_.push_back({bond.a, bond.b, bond.order});
        std::size_t next = heavy;
        for (std::size_t i = 0; i < heavy; ++i) {
            for (int h = 0; h < graph_.atoms[i].hydrogens; ++h, ++next) {
                plan_.atoms[next].name = "a hydrogen of atom " + std::to_string(number(i));
                bonds_.push_back({static_cast<int>(i), static_cast<int>(next), 1});
            }
        }
        links_.resize(total);
        for (std::size_t k = 0; k < bonds_.size(); ++k) {
            links_[bonds_[k].a].push_back(static_cast<int>(k));
            links_[bonds_[k].b].push_back(static_cast<int>(k));
        }
        // Added hydrogens keep these defaults; the loop below replaces the entries of the graph's
        // own atoms.
        elements_.resize(total, "H");
        charges_.resize(total, 0);
        for (std::size_t i = 0; i < heavy; ++i) {
            elements_[i] = elementOf(graph_.atoms[i]);
            charges_[i] = graph_.atoms[i].charge;
        }
        return true;
    }

    // The number a person would look for: the one given with the graph, or else the position
    // counted from 1.
    int number(std::size_t atom) const {
        const int given = graph_.atoms[atom].number;
        return given > 0 ? given : static_cast<int>(atom) + 1;
    }

    // Bond units, not bonds: a double bond counts 2, so a carbon with one double and two single
    // bonds has 4.
    int units(int atom) const {
        int sum = 0;
        for (int k : links_[atom]) sum += bonds_[k].order;
        return sum;
    }

    // Checks each atom in turn and stops at the first that cannot be built. The code is chosen
    // from charge and units together, so the bonds with those to hydrogens must be complete.
    bool codes() {
        for (std::size_t i = 0; i < plan_.atoms.size(); ++i) {
            PlannedAtom& atom = plan_.atoms[i];
            const int u = units(static_cast<int>(i));
            if (!chooseCode(elements_[i], charges_[i], u, atom))
                return fail("element " + elements_[i] + " of " + atom.name + " is not in the element table");
            // Tested on what is left after the code's own charge, while the message gives the
            // charge from the graph.
            if (atom.charge < -MaxCharge || atom.charge > MaxCharge)
                return fail("the charge " + std::to_string(charges_[i]) + " of " + atom.name + " is beyond -5..+5");
            if (u > largestValence(atom.code))
                return fail("valence " + std::to_string(u) + " of " + atom.name + " is refused by the element table");
            // Counts neighbours, whatever the orders, apart from the valence test above.
            if (links_[i].size() > 6) return fail(atom.name + " has more than six bonds");
        }
        return true;
    }

    int other(int bond, int atom) const { return bonds_[bond].a == atom ? bonds_[bond].b : bonds_[bond].a; }

    // Blocks of bonds that lie on common cycles (biconnected components, Tarjan).
    void components() {
        const std::size_t n = plan_.atoms.size();
        std::vector<int> order(n, -1), low(n, 0);
        std::vector<int> stack;
        int counter = 0;
        std::function<void(int, int)> visit = [&](int v, int viaBond) {
            order[v] = low[v] = counter++;
            for (int k : links_[v]) {
                if (k == viaBond) continue;
                const int w = other(k, v);
                if (order[w] < 0) {
                    stack.push_back(k);
                    visit(w, k);
                    low[v] = std::min(low[v], low[w]);
                    // Nothing below w reaches above v, so the bonds stacked since k form a block.
                    // In a triangle 0-1-2 with atom 3 on atom 2, the bond 2-3 comes off alone, and
                    // the three ring bonds come off together back at atom 0.
                    if (low[w] >= order[v]) {
                        std::vector<int> block;
                        for (;;) {
                            const int top = stack.back();
                            stack.pop_back();
                            block.push_back(top);
                            if (top == k) break;
                        }
                        blocks_.push_back(block);
                    }
                } else if (order[w] < order[v]) {
                    stack.push_back(k);
                    low[v] = std::min(low[v], order[w]);
                }
            }
        };
        // Starts at atom 0 alone. Rings in another piece are not found, which does no harm: run
        // refuses such a graph because of its unvisited atoms.
        visit(0, -1);
    }

    // The atoms of a cycle in order, from the block's bonds.
    std::vector<int> walkCycle(const std::vector<int>& cycleBonds, int from) const {
        std::vector<int> cycle{from};
        int previousBond = -1;
        int at = from;
        for (std::size_t step = 0; step < cycleBonds.size(); ++step) {
            int nextBond = -1;
            for (int k : cycleBonds)
                if (k != previousBond && (bonds_[k].a == at || bonds_[k].b == at)) {
                    nextBond = k;
                    break;
                }
            if (nextBond < 0) break;
            at = other(nextBond, at);
            previousBond = nextBond;
            if (at == from) break;
            cycle.push_back(at);
        }
        return cycle;
    }

    // A ring system in one of three forms: a single ring fills ringA; two rings fill ringA, ringB
    // and the shared atoms; with more, rings is filled and the others stay empty. ringSystem tells
    // the forms apart by what is empty.
    struct System {
        std::vector<int> ringA, ringB;  // atoms in cycle order
        std::vector<int> bonds;
        int sharedX = -1, sharedY = -1;
        std::vector<std::vector<int>> rings;  // three or more: every ring, atoms in cycle order
    };

    // The shortest cycle through bond k inside the block, atoms in cycle order from bond k's
    // first atom; empty when there is none.
    std::vector<int> shortestCycle(const std::vector<int>& block, int k) const {
        const int from = bonds_[k].b, to = bonds_[k].a;
        std::vector<int> previous(plan_.atoms.size(), -2);
        std::vector<int> queue{from};
        previous[from] = -1;
        for (std::size_t head = 0; head < queue.size() && previous[to] == -2; ++head) {
            const int at = queue[head];
            for (int bond : links_[at]) {
                if (bond == k || std::find(block.begin(), block.end(), bond) == block.end()) continue;
                const int next = other(bond, at);
                if (previous[next] != -2) continue;
                previous[next] = at;
                queue.push_back(next);
            }
        }
        std::vector<int> cycle;
        if (previous[to] == -2) return cycle;
        // Walked back from the goal, which is why the cycle starts at bond k's first atom and ends
        // at its second.
        for (int at = to; at != -1; at = previous[at]) cycle.push_back(at);
        return cycle;
    }

    // An ortho-fused system: every ring shares at most one bond with another, no atom lies
    // in more than two rings, and the rings that share bonds form a tree.
    bool fusedRings(const std::vector<int>& block, const std::vector<int>& atoms, std::size_t count,
                    System& system) {
        // Atom lists in sorted order serve as keys, since the same ring is found from each of its
        // bonds with another start or direction.
        std::vector<std::vector<int>> sorted;
        for (int k : block) {
            std::vector<int> cycle = shortestCycle(block, k);
            std::vector<int> key = cycle;
            std::sort(key.begin(), key.end());
            if (cycle.empty() || std::find(sorted.begin(), sorted.end(), key) != sorted.end()) continue;
            sorted.push_back(key);
            system.rings.push_back(cycle);
        }
        std::vector<int> ringsOf(plan_.atoms.size(), 0);
        for (const std::vector<int>& ring : sorted)
            for (int atom : ring) ++ringsOf[atom];
        for (int atom : atoms)
            if (ringsOf[atom] > 2)
                return fail(plan_.atoms[atom].name + " lies in more than two rings: this cannot be built");
        // count is the number of independent cycles, bonds - atoms + 1. Finding more or fewer
        // shortest rings means they do not simply lie side by side. Three six-rings in a row have
        // 16 bonds and 14 atoms: 16 - 14 + 1 = 3.
        if (system.rings.size() != count)
            return fail("the rings at " + plan_.atoms[atoms[0]].name +
                        " are bridged: only rings fused along one bond can be built");
        std::size_t edges = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            for (std::size_t j = i + 1; j < sorted.size(); ++j) {
                std::vector<int> common;
                std::set_intersection(sorted[i].begin(), sorted[i].end(), sorted[j].begin(), sorted[j].end(),
                                      std::back_inserter(common));
                if (common.empty()) continue;
                // Two rings may touch in one bond: exactly two common atoms, and these bonded to
                // each other.
                if (common.size() != 2 || !bonded(common[0], common[1]))
                    return fail("the rings at " + plan_.atoms[common[0]].name +
                                " are bridged: only rings fused along one bond can be built");
                ++edges;
            }
        }
        // A tree of rings has one shared bond fewer than rings, so three in a row have 2; rings
        // closing into a loop would have as many as there are rings.
        if (edges + 1 != count)
            return fail("the rings at " + plan_.atoms[atoms[0]].name +
                        " are bridged: only rings fused along one bond can be built");
        for (const std::vector<int>& ring : system.rings)
            if (!ringSize(ring.size(), ring[0])) return false;
        return true;
    }

    bool ringSize(std::size_t size, int atom) {
        if (size >= MinRing && size <= MaxRing) return true;
        return fail("a ring of " + std::to_string(size) + " atoms (at " + plan_.atoms[atom].name +
                    "): only rings of 3 to 8 atoms can be built");
    }

    // Sorts the blocks into ring systems and fills inSystem_, refusing what the ring operations
    // have no form for: spiro atoms, bridges, and rings of the wrong size.
    bool ringSystems() {
        components();
        inSystem_.assign(plan_.atoms.size(), -1);
        for (const std::vector<int>& block : blocks_) {
            if (block.size() < 3) continue;  // a bond on no cycle
            std::vector<int> atoms;
            std::vector<int> degree(plan_.atoms.size(), 0);
            for (int k : block) {
                for (int end : {bonds_[k].a, bonds_[k].b}) {
                    // degree counts bonds inside this block alone; an atom is listed when its
                    // first one is met, so atoms has no duplicates.
                    if (degree[end]++ == 0) atoms.push_back(end);
                }
            }
            const int index = static_cast<int>(systems_.size());
            for (int atom : atoms) {
                // Two blocks can meet in a single atom, and then that atom is claimed a second
                // time.
                if (inSystem_[atom] >= 0)
                    return fail(plan_.atoms[atom].name + " joins two ring systems (spiro): this cannot be built");
                inSystem_[atom] = index;
            }
            System system;
            system.bonds = block;
            // A lone six-ring has 6 - 6 + 1 = 1; two six-rings sharing a bond have 11 bonds and 10
            // atoms, which gives 2.
            const std::size_t rings = block.size() - atoms.size() + 1;
            if (rings == 1) {
                if (!ringSize(atoms.size(), atoms[0])) return false;
                system.ringA = walkCycle(block, atoms[0]);
            } else if (rings == 2) {
                std::vector<int> branchAtoms;
                for (int atom : atoms)
                    if (degree[atom] > 2) branchAtoms.push_back(atom);
                int shared = -1;
                // Two rings that share one bond have exactly two atoms with three ring bonds, and
                // these are bonded to each other. When the bond between them is missing, as in
                // norbornane, three paths join the two atoms and the system is bridged.
                if (branchAtoms.size() == 2) {
                    for (int k : block)
                        if ((bonds_[k].a == branchAtoms[0] && bonds_[k].b == branchAtoms[1]) ||
                            (bonds_[k].a == branchAtoms[1] && bonds_[k].b == branchAtoms[0]))
                            shared = k;
                }
                if (shared < 0)
                    return fail("the rings at " + plan_.atoms[branchAtoms.empty() ? atoms[0] : branchAtoms[0]].name +
                                " are bridged: only rings fused along one bond can be built");
                system.sharedX = branchAtoms[0];
                system.sharedY = branchAtoms[1];
                // The two cycles: the shared bond with each of the two paths between its ends.
                std::vector<int> rest;
                for (int k : block)
                    if (k != shared) rest.push_back(k);
                // Besides the shared bond two block bonds leave sharedX, one into each ring. Each
                // is followed to sharedY, so both lists run from sharedX to sharedY and the shared
                // bond closes them. Two fused six-rings give two lists of six atoms.
                for (int start : links_[system.sharedX]) {
                    if (start == shared || std::find(block.begin(), block.end(), start) == block.end()) continue;
                    std::vector<int> path{system.sharedX};
                    int at = other(start, system.sharedX), via = start;
                    while (at != system.sharedY) {
                        path.push_back(at);
                        int nextBond = -1;
                        // Atoms between the shared ones have two bonds in the block; leaving out
                        // the one just used keeps the walk from turning back.
                        for (int k : rest)
                            if (k != via && (bonds_[k].a == at || bonds_[k].b == at)) nextBond = k;
                        if (nextBond < 0 || path.size() > atoms.size()) break;
                        at = other(nextBond, at);
                        via = nextBond;
                    }
                    path.push_back(system.sharedY);
                    (system.ringA.empty() ? system.ringA : system.ringB) = path;
                }
                if (!ringSize(system.ringA.size(), system.ringA[0]) || !ringSize(system.ringB.size(), system.ringB[0]))
                    return false;
            } else {
                // Where two rings share a bond, its atoms have three ring bonds. A fourth needs a
                // further ring at that atom.
                for (int atom : atoms)
                    if (degree[atom] > 3)
                        return fail(plan_.atoms[atom].name + " lies in more than two rings: this cannot be built");
                if (!fusedRings(block, atoms, rings, system)) return false;
            }
            systems_.push_back(system);
        }
        return true;
    }

    // The order of the bond between two atoms, or 1 when they have none.
    int bondOrder(int a, int b) const {
        for (int k : links_[a])
            if (other(k, a) == b) return bonds_[k].order;
        return 1;
    }

    bool bonded(int a, int b) const {
        for (int k : links_[a])
            if (other(k, a) == b) return true;
        return false;
    }

    bool inSystemBond(int system, int bond) const {
        const std::vector<int>& b = systems_[system].bonds;
        return std::find(b.begin(), b.end(), bond) != b.end();
    }

    // Plans one plain atom. Its parent must have been planned already, because the depth is
    // counted on from it; the root has depth 1.
    void addStep(int atom, int parent, int order) {
        PlanStep step;
        step.kind = PlanStep::Kind::Atom;
        step.atom = atom;
        step.parent = parent;
        step.order = order;
        plan_.steps.push_back(step);
        visited_[atom] = true;
        depth_[atom] = parent < 0 ? 1 : depth_[parent] + 1;
    }

    // Plans one ring, its atoms hanging below one another. With the target at depth 2, a six-ring
    // of its own puts its atoms at depths 3 to 8 and its closing node at 9.
    void addRing(PlannedRing ring) {
        PlanStep step;
        step.kind = PlanStep::Kind::Ring;
        step.ring = static_cast<int>(plan_.rings.size());
        const int base = ring.target < 0 ? 0 : depth_[ring.target];
        for (std::size_t k = 0; k < ring.chain.size(); ++k) {
            // The shared atoms of a fused ring were visited with the earlier ring, and their depth
            // there is the one their substituents hang from.
            if (ring.fused && (k == 0 || k + 1 == ring.chain.size())) continue;
            visited_[ring.chain[k]] = true;
            depth_[ring.chain[k]] = base + 1 + static_cast<int>(k);
        }
        // The closing node is no planned atom and has no entry in depth_, so its depth is noted
        // here.
        deepest_ = std::max(deepest_, base + 1 + static_cast<int>(ring.chain.size()));
        // orders[k] belongs to the bond from chain[k] to the next atom, and the last one to the
        // bond back to chain[0]. The builder relies on this order.
        for (std::size_t k = 0; k < ring.chain.size(); ++k)
            ring.orders.push_back(bondOrder(ring.chain[k], ring.chain[(k + 1) % ring.chain.size()]));
        plan_.rings.push_back(std::move(ring));
        plan_.steps.push_back(step);
    }

    // The cycle turned to start at first; when then is given, the second atom is then.
    static std::vector<int> rotated(std::vector<int> cycle, int first, int then) {
        std::rotate(cycle.begin(), std::find(cycle.begin(), cycle.end(), first), cycle.end());
        if (then >= 0 && cycle.size() > 1 && cycle[1] != then) std::reverse(cycle.begin() + 1, cycle.end());
        return cycle;
    }

    // The ring fused onto chain along its bond x-y: it stands on the earlier of the shared
    // atoms in the chain and ends on the other, which follows it (or is the Start when it is
    // the Last).
    static PlannedRing fusedOnto(const std::vector<int>& chain, const std::vector<int>& ring, int x, int y) {
        const auto px = std::find(chain.begin(), chain.end(), x) - chain.begin();
        const auto py = std::find(chain.begin(), chain.end(), y) - chain.begin();
        const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(chain.size()) - 1;
        int t, u;
        // The shared bond is the one that closes the chain, so its atoms are neighbours although
        // they stand at opposite ends.
        if ((px == 0 && py == last) || (py == 0 && px == last)) {
            t = chain[last];
            u = chain[0];
        } else {
            t = px < py ? x : y;
            u = px < py ? y : x;
        }
        PlannedRing fused;
        fused.target = t;
        fused.fused = true;
        fused.chain = rotated(ring, t, -1);
        // The other shared atom is next to the target, so it stands second or last, and must be
        // last. For target 2 and other atom 3, the ring {2, 3, 9, 8, 7, 6} becomes {2, 6, 7, 8, 9,
        // 3}.
        if (fused.chain.size() > 1 && fused.chain[1] == u) std::reverse(fused.chain.begin() + 1, fused.chain.end());
        return fused;
    }

    // Every atom takes a multiple bond, but for at most one that keeps a lone pair for the
    // ring (the N-H of an indole, a furan's oxygen).
    bool flatRing(const std::vector<int>& ring) const {
        int others = 0;
        for (int atom : ring) {
            bool multiple = false;
            for (int k : links_[atom]) multiple = multiple || bonds_[k].order > 1;
            if (multiple) continue;
            const std::string& e = elements_[atom];
            if ((e != "N" && e != "O" && e != "S" && e != "Se") || ++others > 1) return false;
        }
        return true;
    }

    // Three or more rings: the first holds the entry, each further ring is fused onto one
    // already planned, across the tree of shared bonds.
    void manyRings(const System& system, PlannedRing first, std::vector<int>& members) {
        const std::size_t count = system.rings.size();
        // Of the rings that hold the entry the largest: six-rings fuse onto six-rings exactly,
        // a five-ring fused onto a six-ring closes better than the other way round.
        std::size_t start = count;
        for (std::size_t r = 0; r < count; ++r) {
            const std::vector<int>& ring = system.rings[r];
            if (std::find(ring.begin(), ring.end(), first.chain[0]) == ring.end()) continue;
            // Among equally large rings the first found stays.
            if (start == count || ring.size() > system.rings[start].size()) start = r;
        }
        std::vector<std::vector<int>> chains(count);
        first.chain = rotated(system.rings[start], first.chain[0], -1);
        first.ofMany = true;
        first.flat = flatRing(first.chain);
        chains[start] = first.chain;
        members = first.chain;
        addRing(first);
        // Rings are taken breadth first, so a ring is planned after the one it is fused onto and
        // its target exists when it is built. An empty chain marks a ring still to come.
        std::vector<std::size_t> queue{start};
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t p = queue[head];
            for (std::size_t r = 0; r < count; ++r) {
                if (!chains[r].empty()) continue;
                std::vector<int> common;
                for (int atom : system.rings[r])
                    if (std::find(chains[p].begin(), chains[p].end(), atom) != chains[p].end()) common.push_back(atom);
                if (common.size() != 2) continue;
                // No atom lies in more than two rings, so the bond shared here does not touch the
                // ends of a chain that is itself fused; those belong to the ring before it.
                PlannedRing fused = fusedOnto(chains[p], system.rings[r], common[0], common[1]);
                fused.ofMany = true;
                fused.flat = flatRing(fused.chain);
                chains[r] = fused.chain;
                // The two ends are shared atoms and already among the members.
                for (std::size_t k = 1; k + 1 < fused.chain.size(); ++k) members.push_back(fused.chain[k]);
                addRing(fused);
                queue.push_back(r);
            }
        }
    }

    // Plans all rings of a system and then what hangs from them. entry is the atom by which the
    // walk comes in from target, or the root with target -1. The system is held by reference
    // through the recursion, which is possible because systems_ no longer grows.
    bool ringSystem(int index, int entry, int target, int entryOrder) {
        const System& system = systems_[index];
        std::vector<int> ringA = system.ringA, ringB = system.ringB;
        // The first ring built must hold the entry, as it is the one linked to the target.
        if (!ringB.empty() && std::find(ringA.begin(), ringA.end(), entry) == ringA.end()) std::swap(ringA, ringB);
        PlannedRing first;
        first.target = target;
        // True when the target is a ring atom itself, so that two rings are joined by a bond; the
        // builder then attaches the ring in another way.
        first.linked = target >= 0 && inSystem_[target] >= 0;
        first.entryOrder = entryOrder;
        std::vector<int> members;
        if (!system.rings.empty()) {
            first.chain = {entry};
            manyRings(system, first, members);
        } else {
            first.chain = rotated(ringA, entry, -1);
            members = first.chain;
            addRing(first);
        }
        if (!ringB.empty()) {
            PlannedRing second =
                fusedOnto(plan_.rings.back().chain, ringB, system.sharedX, system.sharedY);
            for (std::size_t k = 1; k + 1 < second.chain.size(); ++k) members.push_back(second.chain[k]);
            addRing(second);
        }
        // Substituents wait until all rings of the system are planned. Bonds inside the system are
        // passed over, and so is the one the walk came in by.
        for (int atom : members) {
            for (int k : links_[atom]) {
                if (inSystemBond(index, k)) continue;
                const int q = other(k, atom);
                if (atom == entry && q == target) continue;
                if (inSystem_[q] >= 0) {
                    // The bond leads to the atom q of another system, which becomes the entry
                    // there. Bonds outside ring systems lie on no cycle, so the walk reaches each
                    // system once.
                    if (!ringSystem(inSystem_[q], q, atom, bonds_[k].order)) return false;
                    continue;
                }
                addStep(q, atom, bonds_[k].order);
                if (!branch(q, atom)) return false;
            }
        }
        return true;
    }

    // Plans all that hangs below a plain atom whose own step has been added already. There is no
    // test for visited atoms: off the rings the molecule is a tree, and leaving out the parent is
    // enough.
    bool branch(int atom, int parent) {
        for (int k : links_[atom]) {
            const int q = other(k, atom);
            if (q == parent) continue;
            if (inSystem_[q] >= 0) {
                if (!ringSystem(inSystem_[q], q, atom, bonds_[k].order)) return false;
            } else {
                addStep(q, atom, bonds_[k].order);
                if (!branch(q, atom)) return false;
            }
        }
        return true;
    }

    // Each ring adds its closing node, a fused ring also the two nodes that stand for the
    // shared atoms.
    bool nodesFit() {
        std::size_t nodes = plan_.atoms.size();
        // Naphthalene has 18 atoms with its hydrogens; its first ring adds 1 node and the fused
        // one 3, so it needs 22.
        for (const PlannedRing& ring : plan_.rings) nodes += ring.fused ? 3 : 1;
        if (nodes > static_cast<std::size_t>(MaxMoleculeNodes))
            return fail("the molecule needs " + std::to_string(nodes) + " nodes with its hydrogens and rings; at most " +
                        std::to_string(MaxMoleculeNodes) + " can be built");
        return true;
    }

    bool depthFits() {
        // deepest_ already covers the closing nodes of the rings; the plain atoms are added here.
        for (int depth : depth_) deepest_ = std::max(deepest_, depth);
        if (deepest_ > MaxLoadedDepth)
            return fail("the molecule's tree is " + std::to_string(deepest_) + " levels deep; at most " +
                        std::to_string(MaxLoadedDepth) + " can be built");
        return true;
    }

    const MoleculeGraph& graph_;
    StructurePlan& plan_;
    std::string& problem_;
    std::vector<Bond> bonds_;
    std::vector<std::vector<int>> links_;  // bond indices per atom
    std::vector<std::string> elements_;
    std::vector<int> charges_;
    std::vector<std::vector<int>> blocks_;
    std::vector<System> systems_;
    // Per atom the index of its ring system in systems_, or -1 outside rings. Filled by
    // ringSystems before the walk starts.
    std::vector<int> inSystem_;
    std::vector<bool> visited_;
    // Per atom its level in the planned tree, the root being 1 and 0 meaning not planned. Sized
    // for the largest molecule from the start, since atomsAndBonds refuses more atoms than that.
    std::vector<int> depth_ = std::vector<int>(MaxLoadedAtoms + 1, 0);
    int deepest_ = 0;
};

}  // namespace

bool planStructure(const MoleculeGraph& graph, StructurePlan& plan, std::string& problem) {
    // Cleared at the start, so that nothing of an earlier plan remains, and again after a failure,
    // so that a half-made plan cannot be built.
    plan = StructurePlan{};
    Planner planner(graph, plan, problem);
    if (planner.run()) return true;
    plan = StructurePlan{};
    return false;
}
