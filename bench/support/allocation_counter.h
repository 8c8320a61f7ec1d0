#pragma once
// Heap allocations made by the whole program so far: benchmarks that link
// `bench_allocations` report how many their measured loop makes.
#include <cstddef>

namespace bench {

size_t allocation_count();

} // namespace bench
