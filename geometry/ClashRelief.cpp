#include "geometry/ClashRelief.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "geometry/LinkLength.h"
#include "geometry/WorldUpdate.h"
#include "maths/CalQuaternion.h"
#include "maths/CalVector.h"
#include "maths/XAlignment.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"

namespace {

constexpr double Degree = 3.14159265358979323846 / 180.0;
// Distances in A, as the export shows them. Atoms closer than 0.85 A to one they are not
// bonded to, and angles under 61 degrees, are faults; relief takes such atoms 1 A apart and
// opens angles to 70, to keep clear of 0.7 A and 60 degrees in the export, whose rings are
// relaxed besides. A molecule without a fault is left exactly as it is.
constexpr double NearestApart = 1.0;
constexpr double FaultApart = 0.85;
constexpr double FaultAngle = 61.0 * Degree;
constexpr double SharpestAngle = 70.0 * Degree;
constexpr double TurnStep = 30.0 * Degree;
constexpr int TurnSteps = 11;  // 30 to 330 degrees
constexpr int MostTurns = 200;
constexpr int NearestLinks = 4;  // turnable links tried from each of two crowded atoms

struct Point {
    double x = 0, y = 0, z = 0;
};

Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point operator*(Point a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Point a) { return std::sqrt(dot(a, a)); }
Point unit(Point a) {
    const double l = length(a);
    return l > 0 ? a * (1.0 / l) : Point{};
}

Point pointOf(const CalVector& v) { return {v.x, v.y, v.z}; }

// A direction of molecule space in the frame of node: its world rotation takes the frame into
// molecule space, its conjugate back. Normalised.
CalVector inFrameOf(const AtomNode* node, Point direction) {
    CalVector local(static_cast<float>(direction.x), static_cast<float>(direction.y), static_cast<float>(direction.z));
    CalQuaternion back = node->state.worldRotation;
    back.conjugate();
    local *= back;
    local.normalize();
    return local;
}

void collect(AtomNode* node, void* context) { static_cast<std::vector<AtomNode*>*>(context)->push_back(node); }

class Relief {
public:
    explicit Relief(MoleculeScene* scene) : scene_(scene) { read(); }

    int faults() const {
        int count = 0;
        for (std::size_t i = 0; i < atoms_.size(); ++i)
            for (std::size_t j = i + 1; j < atoms_.size(); ++j)
                if (!bonded(i, j) && distance(i, j) < FaultApart) ++count;
        for (std::size_t a = 0; a < atoms_.size(); ++a) count += static_cast<int>(sharpAngles(a, FaultAngle).size());
        return count;
    }

    void run() {
        if (atoms_.size() < 3) return;
        for (std::size_t a = 0; a < atoms_.size(); ++a)
            if (!sharpAngles(a).empty()) {
                bendEnds(a);
                read();
            }
        std::set<std::pair<std::size_t, std::size_t>> stuck;
        for (int turn = 0; turn < MostTurns; ++turn) {
            std::size_t bi = 0, bj = 0;
            double closest = NearestApart;
            // Only atoms less than NearestApart apart along x can be that close.
            for (std::size_t a = 0; a < byX_.size(); ++a)
                for (std::size_t b = a + 1; b < byX_.size() && xs_[b] - xs_[a] < NearestApart; ++b) {
                    const std::size_t i = std::min(byX_[a], byX_[b]), j = std::max(byX_[a], byX_[b]);
                    if (!bonded(i, j) && !stuck.count({i, j}) && distance(i, j) < closest) {
                        closest = distance(i, j);
                        bi = i;
                        bj = j;
                    }
                }
            if (closest >= NearestApart) break;
            if (!turnApart(bi, bj) && !bendApart(bi, bj)) stuck.insert({bi, bj});
        }
    }

private:
    // The atoms with their places, and who is bonded to whom, as the tree has them now.
    void read() {
        nodes_.clear();
        atoms_.clear();
        index_.clear();
        walkPreOrder(scene_->root, collect, &nodes_);
        for (AtomNode* node : nodes_) {
            if (!isIndependentAtom(node)) continue;
            index_[node] = atoms_.size();
            atoms_.push_back(node);
        }
        // Places as the molfile export shows them: the directions drawn, the label lengths
        // (in A) along them. Those lengths differ from the model's, the hydrogens' most.
        places_.assign(atoms_.size(), Point{});
        for (AtomNode* node : nodes_) {
            if (!node->parent || !isIndependentAtom(node)) continue;
            const std::size_t from = indexOf(node->parent), to = index_.at(node);
            if (from == None) continue;
            const Point direction =
                unit(pointOf(node->state.worldPosition) - pointOf(node->parent->state.worldPosition));
            const int order = node->record.linkOrder == 0 || node->record.linkOrder == 4 ? 1 : node->record.linkOrder;
            places_[to] = places_[from] + direction * labelLinkLength(atoms_[from]->state.size, node->state.size,
                                                                      node->record.ringSize != 0, order);
        }
        byX_.resize(atoms_.size());
        for (std::size_t i = 0; i < byX_.size(); ++i) byX_[i] = i;
        std::sort(byX_.begin(), byX_.end(), [&](std::size_t a, std::size_t b) { return places_[a].x < places_[b].x; });
        xs_.resize(byX_.size());
        for (std::size_t k = 0; k < byX_.size(); ++k) xs_[k] = places_[byX_[k]].x;
        neighbours_.assign(atoms_.size(), {});
        for (AtomNode* node : nodes_) {
            if (!node->parent) continue;
            const auto a = indexOf(node->parent), b = indexOf(node);
            if (a == None || b == None || a == b) continue;
            if (std::find(neighbours_[a].begin(), neighbours_[a].end(), b) == neighbours_[a].end()) {
                neighbours_[a].push_back(b);
                neighbours_[b].push_back(a);
            }
        }
    }

    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    std::size_t indexOf(AtomNode* node) const {
        const auto found = index_.find(atomStoodFor(node));
        return found == index_.end() ? None : found->second;
    }

    bool bonded(std::size_t i, std::size_t j) const {
        return std::find(neighbours_[i].begin(), neighbours_[i].end(), j) != neighbours_[i].end();
    }

    double distance(std::size_t i, std::size_t j) const { return length(places_[i] - places_[j]); }

    // Three- and four-rings keep their narrow angles.
    bool inSmallRing(std::size_t a, std::size_t b, std::size_t c) const {
        if (bonded(a, c)) return true;
        for (std::size_t d : neighbours_[a])
            if (d != b && bonded(d, c)) return true;
        return false;
    }

    std::vector<std::pair<std::size_t, std::size_t>> sharpAngles(std::size_t b, double limit = SharpestAngle) const {
        std::vector<std::pair<std::size_t, std::size_t>> sharp;
        const std::vector<std::size_t>& n = neighbours_[b];
        for (std::size_t x = 0; x < n.size(); ++x)
            for (std::size_t y = x + 1; y < n.size(); ++y) {
                if (inSmallRing(n[x], b, n[y])) continue;
                const Point u = unit(places_[n[x]] - places_[b]), v = unit(places_[n[y]] - places_[b]);
                if (std::acos(std::clamp(dot(u, v), -1.0, 1.0)) < limit) sharp.push_back({n[x], n[y]});
            }
        return sharp;
    }

    // A substituent: a child of its own (no ring's continuation, no fused ring standing on
    // the atom); it swings with everything below it.
    static bool isSubstituent(const AtomNode* parent, const AtomNode* child) {
        return child && child->parent == parent && child->record.element != ElementCode::Marker &&
               (child->record.ringSize == 0 || (child->state.ringRole == RingRole::Start && !fusedOntoParent(child)));
    }

    // The substituents of atom a go where the other links leave room: opposite the others, on
    // the far side of their bisector, or spread around the one link there is.
    void bendEnds(std::size_t a) {
        AtomNode* node = atoms_[a];
        std::vector<AtomNode*> ends;
        std::vector<Point> fixed;
        // The side of the parent swings too when the atom hangs on it as a substituent: the
        // atom's own side then turns about the atom instead.
        AtomNode* parent = node->parent && isSubstituent(node->parent, node) ? node->parent : nullptr;
        for (std::size_t n : neighbours_[a]) {
            AtomNode* other = atoms_[n];
            if (isSubstituent(node, other) || (parent && other == parent)) {
                ends.push_back(other);
            } else {
                fixed.push_back(unit(places_[n] - places_[a]));
            }
        }
        if (ends.empty() || fixed.empty()) return;
        const std::size_t total = ends.size() + fixed.size();
        std::vector<Point> wanted;
        if (fixed.size() >= 2) {
            Point sum;
            for (const Point& f : fixed) sum = sum + f;
            // Opposite the others, or off their plane when they lie in one (the opposite
            // then falls onto one of them).
            std::vector<Point> candidates{unit(sum * -1.0)};
            for (std::size_t x = 0; x < fixed.size(); ++x)
                for (std::size_t y = x + 1; y < fixed.size(); ++y) {
                    const Point normal = unit(cross(fixed[x], fixed[y]));
                    candidates.push_back(normal);
                    candidates.push_back(normal * -1.0);
                }
            Point away;
            double widest = -2.0;
            for (const Point& c : candidates) {
                if (length(c) == 0) continue;
                double nearest = 2.0;  // the largest cosine to a fixed link
                for (const Point& f : fixed) nearest = std::min(nearest, -dot(c, f));
                if (nearest > widest) {
                    widest = nearest;
                    away = c;
                }
            }
            if (ends.size() == 1) {
                wanted.push_back(away);
            } else if (ends.size() == 2 && fixed.size() == 2) {
                const Point side = unit(cross(fixed[0], fixed[1]));
                const double tilt = 54.75 * Degree;
                wanted.push_back(away * std::cos(tilt) + side * std::sin(tilt));
                wanted.push_back(away * std::cos(tilt) - side * std::sin(tilt));
            } else {
                return;
            }
        } else {
            const Point f = fixed[0];
            // A direction across the one link, from where the first end atom is now.
            Point across = places_[indexOf(ends[0])] - places_[a];
            across = unit(across - f * dot(across, f));
            if (length(across) < 0.5) across = unit(cross(f, std::fabs(f.x) < 0.9 ? Point{1, 0, 0} : Point{0, 1, 0}));
            const Point third = cross(f, across);
            const double open = total >= 4 ? 109.47 : total == 3 ? 120.0 : 180.0;
            const double spread = 360.0 / static_cast<double>(ends.size());
            for (std::size_t k = 0; k < ends.size(); ++k) {
                const double phi = spread * static_cast<double>(k) * Degree;
                const double theta = open * Degree;
                const Point around = across * std::cos(phi) + third * std::sin(phi);
                wanted.push_back(f * std::cos(theta) + around * std::sin(theta));
            }
        }
        for (std::size_t k = 0; k < ends.size(); ++k)
            if (ends[k] != parent) place(ends[k], wanted[k]);
        refreshWorld(scene_);
        for (std::size_t k = 0; k < ends.size(); ++k)
            if (ends[k] == parent) swingParent(node, wanted[k], fixed.front());
    }

    // Turns everything below atom about it so that its parent, seen from the atom, lies along
    // direction (given with the fixed link beside it, as they were before): the angle between
    // the parent's link and that fixed link is the one the direction makes with it.
    void swingParent(AtomNode* atom, Point direction, Point beside) {
        const Point centre = pointOf(atom->state.worldPosition);
        const Point now = unit(pointOf(atom->parent->state.worldPosition) - centre);
        const Point axis = unit(cross(direction, now));
        const double angle = std::acos(std::clamp(dot(direction, now), -1.0, 1.0));
        if (length(axis) == 0 || angle < 1e-6) return;
        const CalVector local = inFrameOf(atom->parent, axis);
        const CalQuaternion original = atom->state.localRotation;
        const double wanted = dot(direction, beside);
        for (double sign : {1.0, -1.0}) {
            CalQuaternion q(local, static_cast<float>(sign * angle));
            q *= original;
            atom->state.localRotation = q;
            refreshWorld(scene_);
            // The fixed link turned with the atom's side; the parent's link must now make the
            // wanted angle with it.
            const Point towards = unit(pointOf(atom->parent->state.worldPosition) - centre);
            double miss = 2.0;
            for (std::size_t n : neighbours_[index_.at(atom)]) {
                AtomNode* other = atoms_[n];
                if (other == atom->parent) continue;
                const Point f = unit(pointOf(other->state.worldPosition) - centre);
                miss = std::min(miss, std::fabs(dot(f, towards) - wanted));
            }
            if (miss < 0.02) return;
        }
    }

    // The end atom along a direction of molecule space, at its link's length.
    static void place(AtomNode* end, Point direction) {
        CalVector local = inFrameOf(end->parent, direction);
        local *= end->state.localOffset.length();
        end->state.localOffset = local;
        end->state.localRotation = xAlignmentRotation(local);
        end->state.baseRotation = end->state.localRotation;
    }

    // A link whose child's side can turn about it without breaking a ring.
    static bool turnable(const AtomNode* child) {
        return child && child->parent && child->state.fixed == 0 && child->record.linkOrder <= 1 &&
               isSubstituent(child->parent, child);
    }

    std::vector<std::size_t> atomsBelow(AtomNode* node) const {
        std::vector<AtomNode*> below;
        walkPreOrder(node, collect, &below);
        std::vector<std::size_t> moved;
        for (AtomNode* b : below) {
            const auto found = index_.find(b);
            if (found != index_.end()) moved.push_back(found->second);
        }
        return moved;
    }

    double crowding(const std::vector<std::size_t>& moved, const std::vector<char>& isMoved,
                    const std::vector<Point>& at) const {
        double sum = 0;
        for (std::size_t m : moved) {
            const auto from = std::lower_bound(xs_.begin(), xs_.end(), at[m].x - NearestApart) - xs_.begin();
            for (auto k = static_cast<std::size_t>(from); k < xs_.size() && xs_[k] < at[m].x + NearestApart; ++k) {
                const std::size_t o = byX_[k];
                if (isMoved[o] || bonded(m, o)) continue;
                const double d = length(at[m] - places_[o]);
                if (d < NearestApart) sum += (NearestApart - d) * (NearestApart - d);
            }
        }
        return sum;
    }

    // The best turn of a link between the two atoms; false when none takes them apart.
    bool turnApart(std::size_t i, std::size_t j) {
        std::vector<AtomNode*> path;
        std::set<AtomNode*> above;
        for (AtomNode* n = atoms_[i]; n; n = n->parent) above.insert(n);
        AtomNode* common = atoms_[j];
        while (common && !above.count(common)) common = common->parent;
        // The links nearest the two atoms: they move least besides them, and the far ones of
        // a long path would only cost time.
        for (AtomNode* end : {atoms_[i], atoms_[j]}) {
            int taken = 0;
            for (AtomNode* n = end; n && n != common && taken < NearestLinks; n = n->parent)
                if (turnable(n)) {
                    path.push_back(n);
                    ++taken;
                }
        }

        AtomNode* best = nullptr;
        double bestAngle = 0, bestGain = 1e-9;
        for (AtomNode* child : path) {
            const std::vector<std::size_t> moved = atomsBelow(child);
            std::vector<char> isMoved(atoms_.size(), 0);
            for (std::size_t m : moved) isMoved[m] = 1;
            const double before = crowding(moved, isMoved, places_);
            const Point pivot = places_[indexOf(child->parent)];
            const Point axis = unit(places_[index_.at(child)] - pivot);
            if (length(axis) == 0) continue;
            std::vector<Point> at = places_;
            for (int step = 1; step <= TurnSteps; ++step) {
                const double angle = TurnStep * step;
                for (std::size_t m : moved) at[m] = turned(places_[m], pivot, axis, angle);
                const double gain = before - crowding(moved, isMoved, at);
                if (gain > bestGain) {
                    bestGain = gain;
                    best = child;
                    bestAngle = angle;
                }
            }
        }
        if (!best) return false;
        apply(best, bestAngle);
        return true;
    }

    // Where no turn helps (crowded neighbours on flat rings): one of the two atoms, with all
    // below it, bent out of the way about its parent by up to 40 degrees, keeping its angles
    // there open.
    bool bendApart(std::size_t i, std::size_t j) {
        AtomNode* best = nullptr;
        Point bestAxis;
        double bestAngle = 0, bestGain = 1e-9;
        for (const auto& [mover, partner] : {std::pair{i, j}, std::pair{j, i}}) {
            AtomNode* node = atoms_[mover];
            if (!node->parent || !isSubstituent(node->parent, node) || node->state.fixed) continue;
            const std::size_t parent = indexOf(node->parent);
            if (parent == None) continue;
            const Point pivot = places_[parent];
            const Point axis = unit(cross(places_[mover] - pivot, places_[mover] - places_[partner]));
            if (length(axis) == 0) continue;
            const std::vector<std::size_t> moved = atomsBelow(node);
            std::vector<char> isMoved(atoms_.size(), 0);
            for (std::size_t m : moved) isMoved[m] = 1;
            const double before = crowding(moved, isMoved, places_);
            std::vector<Point> at = places_;
            for (int step = 1; step <= 4; ++step) {
                const double angle = 10.0 * Degree * step;
                for (std::size_t m : moved) at[m] = turned(places_[m], pivot, axis, angle);
                const Point moving = unit(at[mover] - pivot);
                bool open = true;
                for (std::size_t n : neighbours_[parent]) {
                    const double cosine = std::clamp(dot(moving, unit(places_[n] - pivot)), -1.0, 1.0);
                    if (n != mover && std::acos(cosine) < SharpestAngle) open = false;
                }
                const double gain = before - crowding(moved, isMoved, at);
                if (open && gain > bestGain) {
                    bestGain = gain;
                    best = node;
                    bestAxis = axis;
                    bestAngle = angle;
                }
            }
        }
        if (!best) return false;
        const std::size_t mover = index_.at(best);
        const Point pivot = places_[indexOf(best->parent)];
        const Point aim = turned(places_[mover], pivot, bestAxis, bestAngle);
        const CalVector local = inFrameOf(best->parent, bestAxis);
        const CalVector offset = best->state.localOffset;
        const CalQuaternion rotation = best->state.localRotation;
        for (double sign : {1.0, -1.0}) {
            CalQuaternion q(local, static_cast<float>(sign * bestAngle));
            CalVector moved = offset;
            moved *= q;
            best->state.localOffset = moved;
            q *= rotation;
            best->state.localRotation = q;
            best->state.baseRotation = q;
            refreshWorld(scene_);
            read();
            if (length(places_[mover] - aim) < 0.05) break;
        }
        return true;
    }

    static Point turned(Point p, Point pivot, Point axis, double angle) {
        const Point v = p - pivot;
        const double c = std::cos(angle), s = std::sin(angle);
        return pivot + v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1 - c));
    }

    // Turns the child's frame about its link; which way the quaternion turns is read off the
    // result, so that the place the search chose is the place taken.
    void apply(AtomNode* child, double angle) {
        const CalQuaternion original = child->state.localRotation;
        const Point pivot = places_[indexOf(child->parent)];
        const Point axis = unit(places_[index_.at(child)] - pivot);
        const std::vector<std::size_t> moved = atomsBelow(child);
        std::size_t probe = None;
        for (std::size_t m : moved)
            if (length(cross(places_[m] - pivot, axis)) > 0.3) probe = m;
        const Point aim = probe == None ? Point{} : turned(places_[probe], pivot, axis, angle);
        for (double sign : {1.0, -1.0}) {
            CalVector localAxis = child->state.localOffset;
            localAxis.normalize();
            CalQuaternion q(localAxis, static_cast<float>(sign * angle));
            q *= original;
            child->state.localRotation = q;
            refreshWorld(scene_);
            read();
            if (probe == None || length(places_[probe] - aim) < 0.1) break;
        }
    }

    MoleculeScene* scene_;
    std::vector<AtomNode*> nodes_;
    std::vector<AtomNode*> atoms_;
    std::map<AtomNode*, std::size_t> index_;
    std::vector<Point> places_;
    std::vector<std::size_t> byX_;  // the atoms in the order of their places' x
    std::vector<double> xs_;        // those x, ascending
    std::vector<std::vector<std::size_t>> neighbours_;
};

}  // namespace

int relieveClashes(MoleculeScene* scene) {
    if (!scene || !scene->root) return 0;
    Relief relief(scene);
    if (relief.faults() == 0) return 0;
    relief.run();
    return Relief(scene).faults();
}

int countClashes(MoleculeScene* scene) {
    if (!scene || !scene->root) return 0;
    return Relief(scene).faults();
}
