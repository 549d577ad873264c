// Where a node stands in a ring chain. A ring of N atoms is N + 1 nodes linked through
// first children: Start, N - 2 Members, Last, and Closure, which stands at Start's place
// and carries the ring-closing link.
#pragma once
#include <cstdint>

enum class RingRole : std::int32_t { None = 0, Start = 1, Member = 2, Last = 3, Closure = 4 };
