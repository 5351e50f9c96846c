// Heap allocations made by this process so far, counted by the benchmark binary's own operator
// new, so that a benchmark can report how many its steady state makes.
#pragma once

#include <cstdint>

namespace bench {

uint64_t allocations();

}  // namespace bench
