#pragma once
// The address space this process has mapped, for tests that leave a program
// too little of it. A limit given as "what is in use now plus so much" holds
// under the sanitizers too, whose shadow memory takes terabytes of address
// space before main; a fixed limit would leave them none.
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace test {

inline uint64_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * uint64_t(sysconf(_SC_PAGESIZE));
}

} // namespace test
