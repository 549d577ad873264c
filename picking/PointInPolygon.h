// Whether a screen point lies inside a small polygon of whole-pixel corners.
#pragma once
#include <cstdint>

// corners holds count (x, y) pairs. Fewer than 3 corners: outside. A four-cornered polygon
// whose edges are axis-aligned within 10° is tested as its box first; a point on an edge
// is inside; otherwise a ray in a random direction decides by its crossing count.
bool pointInPolygon(double x, double y, const std::int32_t* corners, int count);

// The 16-bit pseudo-random numbers the ray directions are drawn from. Seeded once at
// load; tests reseed it to replay a sequence.
std::uint16_t nextRayRandom();
void seedRayRandom(std::uint32_t seed);
