/*
 * Works out the hydrogens a format leaves unwritten by setting an atom's summed bond orders
 * against a table of usual valences, where an empty list means no hydrogens are implied.
 */
#include "io/MoleculeGraph.h"

std::string elementOf(const GraphAtom& atom) {
    std::string element = atom.symbol;
    if (!element.empty() && element[0] >= 'a' && element[0] <= 'z') element[0] = static_cast<char>(element[0] - 'a' + 'A');
    return element;
}

std::vector<int> usualValences(const std::string& e, int charge) {
    if (charge == 0) {
        if (e == "B") return {3};
        if (e == "C") return {4};
        if (e == "N") return {3};
        if (e == "O") return {2};
        if (e == "P" || e == "As") return {3, 5};
        if (e == "S" || e == "Se") return {2, 4, 6};
        if (e == "Si" || e == "Ge") return {4};
        if (e == "F" || e == "Cl" || e == "Br" || e == "I" || e == "H") return {1};
        return {};
    }
    if (charge == 1) {
        if (e == "C") return {3};
        if (e == "N" || e == "P") return {4};
        if (e == "O" || e == "S") return {3};
        return {};
    }
    if (charge == -1) {
        if (e == "B") return {4};
        if (e == "C") return {3};
        if (e == "N") return {2};
        if (e == "O" || e == "S") return {1};
        return {};
    }
    return {};
}

int impliedHydrogens(const std::string& element, int charge, int bondUnits, bool aromatic) {
    // The list must run smallest first, because the first valence that holds the bonds wins:
    // neutral S with 3 bond units passes over 2, takes 4 and gets 1 hydrogen.
    for (int valence : usualValences(element, charge)) {
        if (valence < bondUnits) continue;
        // An aromatic atom that has room takes one unit of it in a ring double bond.
        return valence - bondUnits - (aromatic && valence > bondUnits ? 1 : 0);
    }
    return 0;
}

int bondUnits(const MoleculeGraph& graph, int atom) {
    int units = 0;
    for (const GraphBond& bond : graph.bonds)
        if (bond.a == atom || bond.b == atom) units += bond.order;
    return units;
}
