/*
 * Reduces a graph of several unconnected parts to one and describes the others in words.
 * keepLargestPart joins bonded atoms with a union-find, gathers the parts, picks one and copies it
 * into a new graph with fresh indices. The description is built while the old graph still stands,
 * because formula and where look the atoms up in it.
 */
#include "io/LargestPart.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

namespace {

// Halves the path as it climbs, which keeps later lookups short. A root is its own parent, so
// parent must start out as the identity.
int root(std::vector<int>& parent, int a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
}

int number(const MoleculeGraph& graph, int atom) {
    return graph.atoms[atom].number > 0 ? graph.atoms[atom].number : atom + 1;
}

// Carbon first, hydrogen next, then the rest alphabetically, and the net charge: "C2H6O", "Na+".
std::string formula(const MoleculeGraph& graph, const std::vector<int>& atoms) {
    std::map<std::string, int> counts;
    int charge = 0;
    for (int atom : atoms) {
        const GraphAtom& a = graph.atoms[atom];
        ++counts[elementOf(a)];
        // Hydrogens held as a count on their atom join those that are atoms of their own.
        if (a.hydrogens > 0) counts["H"] += a.hydrogens;
        charge += a.charge;
    }
    std::string text;
    // symbol may refer to the key inside counts, as in the loop below, so it must not be read
    // after the erase.
    const auto put = [&](const std::string& symbol) {
        const auto found = counts.find(symbol);
        if (found == counts.end()) return;
        text += symbol;
        if (found->second > 1) text += std::to_string(found->second);
        counts.erase(found);
    };
    if (counts.count("C")) {
        put("C");
        put("H");
    }
    while (!counts.empty()) put(counts.begin()->first);
    if (charge != 0) {
        const int size = charge < 0 ? -charge : charge;
        // The size comes before the sign and a 1 is left out: charge 2 on calcium gives "Ca2+",
        // charge 1 on sodium "Na+".
        if (size > 1) text += std::to_string(size);
        text += charge < 0 ? "-" : "+";
    }
    return text;
}

// The atoms must not be empty. Only the two ends are named; numbers between them can belong to
// other parts.
std::string where(const MoleculeGraph& graph, const std::vector<int>& atoms) {
    if (atoms.size() == 1) return "atom " + std::to_string(number(graph, atoms[0]));
    return "atoms " + std::to_string(number(graph, atoms.front())) + " to " +
           std::to_string(number(graph, atoms.back()));
}

}  // namespace

bool keepLargestPart(MoleculeGraph& graph, std::string& leftOut) {
    leftOut.clear();
    const int n = static_cast<int>(graph.atoms.size());
    std::vector<int> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    // A bond that closes a ring finds the same root twice and sets it to itself, which changes
    // nothing.
    for (const GraphBond& bond : graph.bonds) parent[root(parent, bond.a)] = root(parent, bond.b);
    // Parts in the order of their first atom, each with its atoms in input order.
    std::vector<std::vector<int>> parts;
    std::vector<int> partOf(static_cast<std::size_t>(n), -1);
    std::map<int, int> byRoot;
    for (int atom = 0; atom < n; ++atom) {
        // The next free part number is offered, and emplace takes it only for a root not seen
        // before; otherwise found is the existing part.
        const auto [found, made] = byRoot.emplace(root(parent, atom), static_cast<int>(parts.size()));
        if (made) parts.emplace_back();
        parts[found->second].push_back(atom);
        partOf[atom] = found->second;
    }
    if (parts.size() < 2) return false;
    const auto heavy = [&](const std::vector<int>& part) {
        return std::count_if(part.begin(), part.end(), [&](int atom) { return elementOf(graph.atoms[atom]) != "H"; });
    };
    std::size_t kept = 0;
    // Strict comparisons keep the earlier part on a full tie. With equal heavy atoms, the part
    // with more atoms in all wins.
    for (std::size_t k = 1; k < parts.size(); ++k)
        if (heavy(parts[k]) > heavy(parts[kept]) ||
            (heavy(parts[k]) == heavy(parts[kept]) && parts[k].size() > parts[kept].size()))
            kept = k;

    leftOut = "built the largest of " + std::to_string(parts.size()) + " parts; left out ";
    bool first = true;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k == kept) continue;
        leftOut += (first ? "" : ", ") + formula(graph, parts[k]) + " (" + where(graph, parts[k]) + ")";
        first = false;
    }

    MoleculeGraph part;
    part.placed = graph.placed;
    std::vector<int> renumbered(static_cast<std::size_t>(n), -1);
    for (int atom : parts[kept]) {
        renumbered[atom] = static_cast<int>(part.atoms.size());
        GraphAtom copy = graph.atoms[atom];
        // Fixes the input's number before the index changes: the atom at index 4 without a number
        // becomes 5, wherever it lands in the new graph.
        copy.number = number(graph, atom);
        part.atoms.push_back(copy);
    }
    for (GraphBond bond : graph.bonds) {
        // Bonded atoms are in the same part, so testing one end is enough.
        if (partOf[bond.a] != static_cast<int>(kept)) continue;
        bond.a = renumbered[bond.a];
        bond.b = renumbered[bond.b];
        part.bonds.push_back(bond);
    }
    graph = std::move(part);
    return true;
}
