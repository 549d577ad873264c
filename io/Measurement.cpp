/*
 * Measures a distance, an angle or a dihedral between atoms given by node index, the number of
 * indices deciding which. measureAtoms exports the molecule with coordinates, turns each index
 * into an atom number, refuses repeated atoms, and passes the positions to the vector functions.
 * Distances are in ångström, angles in degrees.
 */
#include "io/Measurement.h"

#include <cmath>
#include <numbers>

#include "io/ExportedMolecule.h"

namespace {

struct Point {
    double x, y, z;
    Point operator-(const Point& o) const { return {x - o.x, y - o.y, z - o.z}; }
};

double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Point& a) { return std::sqrt(dot(a, a)); }
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// atan2 keeps angles near 0 and 180 exact, where acos of a rounded cosine is not.
double angleBetween(const Point& u, const Point& v) { return degrees(std::atan2(norm(cross(u, v)), dot(u, v))); }

// Signed, from -180 to 180: 0 when a and d lie on the same side of b-c, 180 when opposite. The
// factor norm(b2) gives both atan2 arguments the same scale. With a (1,0,0), b (0,0,0), c (0,0,1)
// and d (0,1,1) they are 1 and 0, so the result is 90.
double dihedral(const Point& a, const Point& b, const Point& c, const Point& d) {
    const Point b1 = b - a, b2 = c - b, b3 = d - c;
    const Point n1 = cross(b1, b2), n2 = cross(b2, b3);
    return degrees(std::atan2(norm(b2) * dot(b1, n2), dot(n1, n2)));
}

}  // namespace

bool measureAtoms(MoleculeScene* scene, const std::vector<int>& indices, double& value, std::string& problem) {
    if (indices.size() < 2 || indices.size() > 4) {
        problem = "give 2, 3 or 4 atom indices";
        return false;
    }
    ExportedMolecule molecule;
    if (!exportMolecule(scene, molecule, true)) {
        problem = "the molecule is empty";
        return false;
    }
    std::vector<int> atoms;
    for (int index : indices) {
        // Atom numbers start at 1, which leaves 0 free to mean an index out of range.
        const int atom = index >= 0 && index < static_cast<int>(molecule.nodeAtoms.size()) ? molecule.nodeAtoms[index] : 0;
        if (atom == 0) {
            problem = "atom " + std::to_string(index) + " does not exist";
            return false;
        }
        // atoms[k] came from indices[k], so a clash can be reported with the indices the caller
        // gave.
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            if (atoms[k] != atom) continue;
            // A ring's closing node is the ring's first atom: two indices, one atom.
            problem = indices[k] == index ? "atom " + std::to_string(index) + " is given twice"
                                          : "atoms " + std::to_string(indices[k]) + " and " + std::to_string(index) +
                                                " are the same atom";
            return false;
        }
        atoms.push_back(atom);
    }
    std::vector<Point> p;
    for (int atom : atoms) {
        const ExportedAtom& a = molecule.atoms[atom - 1];
        p.push_back({a.x, a.y, a.z});
    }
    if (p.size() == 2) value = norm(p[1] - p[0]);
    // The middle index is the vertex, so both vectors start there; the order of the indices
    // matters.
    if (p.size() == 3) value = angleBetween(p[0] - p[1], p[2] - p[1]);
    if (p.size() == 4) value = dihedral(p[0], p[1], p[2], p[3]);
    return true;
}
