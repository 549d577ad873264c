#include "picking/PointInPolygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "maths/FullTurnAngle.h"

namespace {

constexpr double kHalfTurn = 3.14;
constexpr double kQuarterTurn = 1.57;
constexpr double kTolerance = 10.0 * kHalfTurn / 180.0;  // 10°, the bound itself included
constexpr double kOnEdgeCosine = 0.99999999;
// A full turn in 65536 steps; the true 2π, since no literal is prescribed for it here.
constexpr double kRayStep = 2.0 * std::numbers::pi / 65536.0;
// How close to an edge's end a crossing counts as hitting the corner itself.
constexpr double kCornerSlack = 1e-9;

// Marsaglia's 32-bit xorshift (13, 17, 5); the high half is the 16-bit number. Cheap, no
// allocation, and a fixed seed makes every run cast the same rays.
std::uint32_t randomState = 0x9E3779B9u;

struct Point {
    double x, y;
};

Point corner(const std::int32_t* corners, int i) { return Point{double(corners[2 * i]), double(corners[2 * i + 1])}; }

// The edge's direction folded into 0..3.14.
double foldedAngle(Point start, Point end) {
    double angle = fullTurnAngle(start.x - end.x, start.y - end.y);
    if (angle > kHalfTurn) angle -= kHalfTurn;
    return angle;
}

bool isHorizontal(Point start, Point end) {
    const double a = foldedAngle(start, end);
    return a <= kTolerance || std::fabs(a - kHalfTurn) <= kTolerance;
}

bool isVertical(Point start, Point end) {
    return std::fabs(foldedAngle(start, end) - kQuarterTurn) <= kTolerance;
}

bool inRange(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Box spanned by the first axis of edge 'across' and the second axis of edge 'down'.
bool inBox(double x, double y, const std::int32_t* corners, int across, int down) {
    const Point a0 = corner(corners, across), a1 = corner(corners, across + 1);
    const Point d0 = corner(corners, down), d1 = corner(corners, (down + 1) % 4);
    return inRange(x, a0.x, a1.x) && inRange(y, d0.y, d1.y);
}

bool boxFastPath(double x, double y, const std::int32_t* corners) {
    bool edgeHorizontal[4];
    bool edgeVertical[4];
    for (int i = 0; i < 4; ++i) {
        const Point s = corner(corners, i), e = corner(corners, (i + 1) % 4);
        edgeHorizontal[i] = isHorizontal(s, e);
        edgeVertical[i] = isVertical(s, e);
    }
    if (edgeHorizontal[0] && edgeHorizontal[2] && edgeVertical[1] && edgeVertical[3] && inBox(x, y, corners, 0, 1))
        return true;
    return edgeHorizontal[1] && edgeHorizontal[3] && edgeVertical[0] && edgeVertical[2] && inBox(x, y, corners, 1, 0);
}

bool onEdge(Point p, Point s, Point e) {
    if ((p.x == s.x && p.y == s.y) || (p.x == e.x && p.y == e.y)) return true;
    const double ex = e.x - s.x, ey = e.y - s.y;
    const double px = p.x - s.x, py = p.y - s.y;
    const double edgeLength = std::hypot(ex, ey);
    const double pointLength = std::hypot(px, py);
    if (edgeLength == 0.0 || pointLength == 0.0) return false;
    const double cosine = (ex * px + ey * py) / (edgeLength * pointLength);
    return cosine >= kOnEdgeCosine && pointLength <= edgeLength;
}

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

enum class Crossing { None, Clean, Spoiled };

// The ray p + t·d (t > 0) against the edge s..e.
Crossing crossEdge(Point p, double dx, double dy, Point s, Point e) {
    const double ex = e.x - s.x, ey = e.y - s.y;
    const double qx = s.x - p.x, qy = s.y - p.y;
    const double denominator = cross(dx, dy, ex, ey);
    if (denominator == 0.0) {
        if (cross(qx, qy, dx, dy) != 0.0) return Crossing::None;  // parallel beside the ray
        // On the ray's line: spoiled when any of the edge lies ahead.
        const double ts = qx * dx + qy * dy;
        const double te = (e.x - p.x) * dx + (e.y - p.y) * dy;
        return (ts > 0.0 || te > 0.0) ? Crossing::Spoiled : Crossing::None;
    }
    const double t = cross(qx, qy, ex, ey) / denominator;
    const double u = cross(qx, qy, dx, dy) / denominator;
    if (t <= 0.0 || u < -kCornerSlack || u > 1.0 + kCornerSlack) return Crossing::None;
    if (u <= kCornerSlack || u >= 1.0 - kCornerSlack) return Crossing::Spoiled;
    return Crossing::Clean;
}

}  // namespace

std::uint16_t nextRayRandom() {
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return static_cast<std::uint16_t>(randomState >> 16);
}

void seedRayRandom(std::uint32_t seed) {
    randomState = seed != 0 ? seed : 0x9E3779B9u;  // xorshift stays at 0 forever
}

bool pointInPolygon(double x, double y, const std::int32_t* corners, int count) {
    if (corners == nullptr || count < 3) return false;
    if (count == 4 && boxFastPath(x, y, corners)) return true;
    const Point p{x, y};
    for (int i = 0; i < count; ++i)
        if (onEdge(p, corner(corners, i), corner(corners, (i + 1) % count))) return true;
    for (int attempt = 0; attempt < count; ++attempt) {
        const double angle = nextRayRandom() * kRayStep;
        const double dx = std::cos(angle), dy = std::sin(angle);
        int crossings = 0;
        bool spoiled = false;
        for (int i = 0; i < count && !spoiled; ++i) {
            const Crossing c = crossEdge(p, dx, dy, corner(corners, i), corner(corners, (i + 1) % count));
            if (c == Crossing::Spoiled) spoiled = true;
            if (c == Crossing::Clean) ++crossings;
        }
        if (!spoiled) return crossings % 2 == 1;
    }
    return false;
}
