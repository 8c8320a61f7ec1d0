#pragma once
// Counts the benchmark program's heap allocations, so a benchmark can show
// that a steady loop allocates nothing. Include it in one source file of the
// program: it replaces the global operator new and delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<size_t> allocations{0};
} // namespace bench

// Out of line, so that the compiler pairs every allocation with the free below.
[[gnu::noinline]] void* operator new(size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
