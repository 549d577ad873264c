// One explicit valence choice of an element: the valence taken and the bond units it
// leaves room for.
#pragma once
#include <cstdint>

struct ValenceOption {
    std::int32_t valence;
    std::int32_t capacity;

    friend bool operator==(const ValenceOption&, const ValenceOption&) = default;
};
