/*
 * Replaces aromatic bonds by a pattern of single and double ones. kekulise works out from valences
 * which atoms still lack one bond unit, and Matching pairs those atoms along aromatic bonds by a
 * search that backtracks; each pair becomes a double bond. If no pairing exists,
 * withPyrroleHydrogen repeats the search with one nitrogen at a time taken out. The graph is
 * written to only after a search has succeeded, so a failure leaves it as it came.
 */
#include "io/Kekulisation.h"

#include <algorithm>
#include <vector>

namespace {

// Search steps before giving up; real aromatic systems need a few per atom.
constexpr long StepBudget = 200000;

// Finds a perfect matching: each atom marked in needs_ gets exactly one partner. It holds a
// reference to the graph, which must outlive it, and solve() must have returned true before
// apply() is called.
class Matching {
public:
    Matching(MoleculeGraph& graph, std::vector<bool> needs) : graph_(graph), needs_(std::move(needs)) {
        links_.resize(graph.atoms.size());
        for (std::size_t k = 0; k < graph.bonds.size(); ++k) {
            const GraphBond& bond = graph.bonds[k];
            // Only a bond between two atoms that both need a double bond can become one, so
            // pyrrole's nitrogen drops out of the search here. needs_ is read because the
            // parameter has been moved from.
            if (!bond.aromatic || !needs_[bond.a] || !needs_[bond.b]) continue;
            links_[bond.a].push_back(static_cast<int>(k));
            links_[bond.b].push_back(static_cast<int>(k));
        }
        partner_.assign(graph.atoms.size(), -1);
    }

    bool solve() { return next(); }

    void apply() {
        for (std::size_t atom = 0; atom < partner_.size(); ++atom) {
            const int k = partner_[atom];
            // Both ends store the same bond, so it is set twice without harm. Unmatched bonds keep
            // the order they came with.
            if (k >= 0) graph_.bonds[k].order = 2;
        }
    }

private:
    int other(int bond, int atom) const {
        const GraphBond& b = graph_.bonds[bond];
        return b.a == atom ? b.b : b.a;
    }

    // The unmatched atom with the fewest free choices goes first: a dead end shows early.
    bool next() {
        // Counts calls over the whole search, not its depth, so a hard graph ends in failure
        // instead of running on.
        if (++steps_ > StepBudget) return false;
        int best = -1;
        std::size_t fewest = ~std::size_t{0};
        for (std::size_t atom = 0; atom < needs_.size(); ++atom) {
            if (!needs_[atom] || partner_[atom] >= 0) continue;
            std::size_t free = 0;
            for (int k : links_[atom]) free += partner_[other(k, static_cast<int>(atom))] < 0;
            // In a chain 1-2-3-4 the free counts are 1, 2, 2, 1. Atom 1 wins, as the first of
            // equals, and takes 2, which leaves 3 for 4; starting with 2-3 would have stranded
            // both ends.
            if (free < fewest) {
                fewest = free;
                best = static_cast<int>(atom);
            }
        }
        if (best < 0) return true;
        // An unmatched atom with no free neighbour can't be served by any later choice, so the
        // caller must undo its last pair.
        if (fewest == 0) return false;
        for (int k : links_[best]) {
            const int mate = other(k, best);
            if (partner_[mate] >= 0) continue;
            partner_[best] = k;
            partner_[mate] = k;
            if (next()) return true;
            partner_[best] = -1;
            partner_[mate] = -1;
            // Once the budget is spent the other mates are not tried, and the whole recursion
            // unwinds.
            if (steps_ > StepBudget) return false;
        }
        return false;
    }

    MoleculeGraph& graph_;
    std::vector<bool> needs_;
    std::vector<std::vector<int>> links_;
    std::vector<int> partner_;  // bond index of the double bond, -1 while unmatched
    long steps_ = 0;
};

// As the input numbers the atom: a part of a larger input keeps the input's numbers.
int numberOf(const GraphAtom& atom, std::size_t index) {
    return atom.number > 0 ? atom.number : static_cast<int>(index) + 1;
}

// A file that leaves the hydrogens unwritten cannot tell a pyridine nitrogen from a
// pyrrole one (carbazole's); where no pattern fits, one such nitrogen after the other is
// tried with the hydrogen of a pyrrole.
bool withPyrroleHydrogen(MoleculeGraph& graph, const std::vector<bool>& needs, const std::vector<int>& aromaticBonds,
                         const std::vector<int>& otherUnits) {
    for (std::size_t i = 0; i < graph.atoms.size(); ++i) {
        GraphAtom& atom = graph.atoms[i];
        // Only a neutral nitrogen with two aromatic bonds, no other bond and no hydrogen has room
        // for the added one.
        if (!needs[i] || elementOf(atom) != "N" || atom.charge != 0 || atom.hydrogens != 0 || aromaticBonds[i] != 2 ||
            otherUnits[i] != 0)
            continue;
        // A fresh copy for each attempt, so exactly one nitrogen is taken out at a time. In a ring
        // of four CH and one N, five atoms can't pair up; without the nitrogen the four carbons
        // do.
        std::vector<bool> tried = needs;
        tried[i] = false;
        Matching matching(graph, tried);
        if (!matching.solve()) continue;
        matching.apply();
        atom.hydrogens = 1;
        return true;
    }
    return false;
}

}  // namespace

bool kekulise(MoleculeGraph& graph, std::string& problem) {
    const std::size_t n = graph.atoms.size();
    std::vector<int> aromaticBonds(n, 0), otherUnits(n, 0);
    for (const GraphBond& bond : graph.bonds) {
        for (int end : {bond.a, bond.b}) {
            if (bond.aromatic) {
                ++aromaticBonds[end];
            } else {
                otherUnits[end] += bond.order;
            }
        }
    }
    std::vector<bool> needs(n, false);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (aromaticBonds[i] == 0) continue;
        any = true;
        const GraphAtom& atom = graph.atoms[i];
        // An aromatic bond counts as one unit here. Benzene's carbon has 2 + 0 + 1 = 3 of 4 and
        // lacks one; pyrrole's nitrogen has 2 + 0 + 1 = 3 of 3 and lacks none.
        const int used = aromaticBonds[i] + otherUnits[i] + atom.hydrogens;
        const std::vector<int> valences = usualValences(elementOf(atom), atom.charge);
        const auto fit = std::find_if(valences.begin(), valences.end(), [&](int v) { return v >= used; });
        if (fit == valences.end()) {
            // An atom already beyond its listed valences just takes no double bond. One with no
            // listed valence is an error only if it is itself marked aromatic.
            if (!valences.empty() || !atom.aromatic) continue;
            problem =
                "aromatic atom " + std::to_string(numberOf(atom, i)) + " (" + atom.symbol + ") has no aromatic valence";
            return false;
        }
        const int lacking = *fit - used;
        if (lacking > 1) {
            problem =
                "aromatic atom " + std::to_string(numberOf(atom, i)) + " (" + atom.symbol + ") lacks more than one bond";
            return false;
        }
        needs[i] = lacking == 1;
    }
    if (!any) return true;
    Matching matching(graph, needs);
    if (matching.solve()) {
        matching.apply();
    } else if (!withPyrroleHydrogen(graph, needs, aromaticBonds, otherUnits)) {
        problem = "the aromatic rings have no pattern of single and double bonds";
        return false;
    }
    for (GraphBond& bond : graph.bonds) bond.aromatic = false;
    for (GraphAtom& atom : graph.atoms) atom.aromatic = false;
    return true;
}
