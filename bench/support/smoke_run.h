#pragma once
// The benchmarks' smoke run (the test suite's BenchmarkSmoke.* tests, which
// set FENNIK_BENCH_SMOKE and pass --benchmark_min_time=0): every benchmark
// once, to show that it still runs to its end; no figure is taken. A
// benchmark that fixes its own iteration count runs one iteration, and one
// whose single iteration is long (a whole game run) does the least that
// still runs its code.
#include <cstdint>
#include <cstdlib>

namespace bench {

inline bool smoke_run() {
    static const bool set = [] {
        const char* value = std::getenv("FENNIK_BENCH_SMOKE");
        return value != nullptr && *value != '\0';
    }();
    return set;
}

// A benchmark's fixed iteration count: `measured`, or one in the smoke run.
inline int64_t iterations(int64_t measured) { return smoke_run() ? 1 : measured; }

} // namespace bench
