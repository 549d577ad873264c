#include "io/DoubleLinkSides.h"

#include <cmath>
#include <cstddef>
#include <string>

namespace {

// Atomic numbers, hydrogen to radon.
const char* const Elements[] = {
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn"};

int atomicNumber(const GraphAtom& atom) {
    const std::string element = elementOf(atom);
    for (std::size_t k = 0; k < sizeof Elements / sizeof Elements[0]; ++k)
        if (element == Elements[k]) return static_cast<int>(k) + 1;
    return 0;
}

class Sides {
public:
    explicit Sides(const MoleculeGraph& graph) : graph_(graph), links_(graph.atoms.size()) {
        for (std::size_t k = 0; k < graph.bonds.size(); ++k) {
            links_[graph.bonds[k].a].push_back(static_cast<int>(k));
            links_[graph.bonds[k].b].push_back(static_cast<int>(k));
        }
    }

    std::vector<PlannedDoubleLink> plan() const {
        std::vector<PlannedDoubleLink> planned;
        for (std::size_t k = 0; k < graph_.bonds.size(); ++k) {
            const GraphBond& bond = graph_.bonds[k];
            if (bond.order != 2 || inRing(static_cast<int>(k))) continue;
            PlannedDoubleLink link;
            link.a = bond.a;
            link.b = bond.b;
            if (marked(link) || drawn(link, bond) || heaviest(link)) planned.push_back(link);
        }
        return planned;
    }

private:
    int other(int bond, int atom) const {
        const GraphBond& b = graph_.bonds[bond];
        return b.a == atom ? b.b : b.a;
    }

    // Whether the bond's ends stay connected without it.
    bool inRing(int bond) const {
        const int from = graph_.bonds[bond].a, to = graph_.bonds[bond].b;
        std::vector<char> seen(graph_.atoms.size(), 0);
        std::vector<int> open{from};
        seen[from] = 1;
        while (!open.empty()) {
            const int atom = open.back();
            open.pop_back();
            for (int k : links_[atom]) {
                if (k == bond) continue;
                const int next = other(k, atom);
                if (next == to) return true;
                if (!seen[next]) {
                    seen[next] = 1;
                    open.push_back(next);
                }
            }
        }
        return false;
    }

    // The mark of the bond from end to its substituent, read going towards the double bond
    // ('/' from x to a) or away from it (from b to y): as written, or turned round.
    char markOn(int bond, int from) const {
        const GraphBond& b = graph_.bonds[bond];
        if (b.mark == 0 || b.a == from) return b.mark;
        return b.mark == '/' ? '\\' : '/';
    }

    // The first marked substituent of end (not partner), with its mark read from the
    // substituent towards end, or from end to the substituent.
    bool markedSubstituent(int end, int partner, bool towards, int& atom, char& mark) const {
        for (int k : links_[end]) {
            const int next = other(k, end);
            if (next == partner) continue;
            const char m = markOn(k, towards ? next : end);
            if (m == 0) continue;
            atom = next;
            mark = m;
            return true;
        }
        return false;
    }

    // F/C=C/F: the same mark read along the chain puts the two on opposite sides.
    bool marked(PlannedDoubleLink& link) const {
        char first = 0, second = 0;
        if (!markedSubstituent(link.a, link.b, true, link.x, first) ||
            !markedSubstituent(link.b, link.a, false, link.y, second))
            return false;
        link.trans = first == second;
        return true;
    }

    // Sum of atomic numbers of the branch that starts at atom, away from end; hydrogens
    // left unwritten count one each.
    int weight(int atom, int end) const {
        std::vector<char> seen(graph_.atoms.size(), 0);
        seen[end] = 1;
        seen[atom] = 1;
        std::vector<int> open{atom};
        int sum = 0;
        while (!open.empty()) {
            const int a = open.back();
            open.pop_back();
            sum += atomicNumber(graph_.atoms[a]) + graph_.atoms[a].hydrogens;
            for (int k : links_[a]) {
                const int next = other(k, a);
                if (!seen[next]) {
                    seen[next] = 1;
                    open.push_back(next);
                }
            }
        }
        return sum;
    }

    // The heaviest substituent of end besides partner that is no hydrogen; -1 when none.
    int heaviestOf(int end, int partner) const {
        int best = -1, bestWeight = 0, bestNumber = 0;
        for (int k : links_[end]) {
            const int next = other(k, end);
            const int number = atomicNumber(graph_.atoms[next]);
            if (next == partner || number <= 1) continue;
            const int w = weight(next, end);
            if (best < 0 || w > bestWeight || (w == bestWeight && number > bestNumber)) {
                best = next;
                bestWeight = w;
                bestNumber = number;
            }
        }
        return best;
    }

    bool heaviest(PlannedDoubleLink& link) const {
        link.x = heaviestOf(link.a, link.b);
        link.y = heaviestOf(link.b, link.a);
        link.trans = true;
        return link.x >= 0 && link.y >= 0;
    }

    // The side the drawing gives the heaviest substituents; false where it fixes none.
    bool drawn(PlannedDoubleLink& link, const GraphBond& bond) const {
        if (!graph_.placed || bond.eitherSide || !heaviest(link)) return false;
        const auto at = [&](int i) {
            const GraphAtom& atom = graph_.atoms[i];
            return std::vector<double>{atom.x, atom.y, atom.z};
        };
        const std::vector<double> a = at(link.a), b = at(link.b), x = at(link.x), y = at(link.y);
        double axis[3], u[3], v[3];
        for (int i = 0; i < 3; ++i) {
            axis[i] = b[i] - a[i];
            u[i] = x[i] - a[i];
            v[i] = y[i] - b[i];
        }
        const double axisSquared = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
        if (axisSquared < 1e-8) return false;
        // The substituents' directions across the bond.
        const auto across = [&](double* w) {
            const double along = (w[0] * axis[0] + w[1] * axis[1] + w[2] * axis[2]) / axisSquared;
            for (int i = 0; i < 3; ++i) w[i] -= along * axis[i];
            return std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        };
        const double lu = across(u), lv = across(v);
        const double length = std::sqrt(axisSquared);
        // Substituents within about 6 degrees of the bond's line fix no side.
        if (lu < 0.1 * length || lv < 0.1 * length) return false;
        const double cosine = (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (lu * lv);
        // Turned near a right angle, a 3D drawing says neither.
        if (std::fabs(cosine) < 0.17) return false;
        link.trans = cosine < 0;
        return true;
    }

    const MoleculeGraph& graph_;
    std::vector<std::vector<int>> links_;
};

}  // namespace

std::vector<PlannedDoubleLink> planDoubleLinks(const MoleculeGraph& graph) { return Sides(graph).plan(); }
