#include "geometry/DirectionTemplates.h"

namespace {

struct TemplateRow {
    CalVector chain;  // the atom has a parent
    CalVector root;
};

// Rows of count n start at index n(n-1)/2.
constexpr TemplateRow Rows[] = {
    // 1: straight on
    {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    // 2: trigonal plane in x-z / linear
    {{0.5f, 0.0f, 0.86f}, {1.0f, 0.0f, 0.0f}},
    {{0.5f, 0.0f, -0.86f}, {-1.0f, 0.0f, 0.0f}},
    // 3: tetrahedron / trigonal plane
    {{0.33f, 0.0f, 0.94f}, {1.0f, 0.0f, 0.0f}},
    {{0.33f, 0.8084f, -0.47f}, {-0.5f, 0.0f, 0.86f}},
    {{0.33f, -0.8084f, -0.47f}, {-0.5f, 0.0f, -0.86f}},
    // 4: trigonal bipyramid with the incoming link axial / tetrahedron
    {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    {{0.0f, -0.86f, -0.5f}, {-0.33f, 0.8084f, -0.47f}},
    {{0.0f, 0.86f, -0.5f}, {-0.33f, -0.8084f, -0.47f}},
    {{0.0f, 0.0f, 1.0f}, {-0.33f, 0.0f, 0.94f}},
    // 5: octahedron / trigonal bipyramid
    {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, 0.0f, -1.0f}, {0.0f, -0.86f, -0.5f}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 0.86f, -0.5f}},
    {{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
    // 6: octahedron; with a parent the sixth lies on the incoming link
    {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}},
    {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}},
    {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
    {{-1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
};

static_assert(sizeof(Rows) / sizeof(Rows[0]) == MaxTemplateDirections * (MaxTemplateDirections + 1) / 2);

}  // namespace

CalVector directionTemplate(int count, int childIndex, bool hasParent) {
    if (count < 1 || count > MaxTemplateDirections || childIndex < 0 || childIndex >= count) return {};
    const TemplateRow& row = Rows[count * (count - 1) / 2 + childIndex];
    return hasParent ? row.chain : row.root;
}
