/*
 * Reserves address space that allows no access at first, opens ranges of it through protect_memory
 * and gives it back with release_memory.
 */
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {
int to_prot(Protection protection) {
    switch (protection) {
        case Protection::none: return PROT_NONE;
        case Protection::read_only: return PROT_READ;
        case Protection::read_write: return PROT_READ | PROT_WRITE;
        case Protection::read_execute: return PROT_READ | PROT_EXEC;
        case Protection::read_write_execute: return PROT_READ | PROT_WRITE | PROT_EXEC;
    }
    return PROT_NONE;
}
} // namespace

void* reserve_memory(std::size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, not null, so it is turned into the null that
    // release_memory passes over.
    return p == MAP_FAILED ? nullptr : p;
}

// The address must be a multiple of page_size(), and the change covers whole pages, even where
// size ends inside one.
bool protect_memory(void* address, std::size_t size, Protection protection) {
    return mprotect(address, size, to_prot(protection)) == 0;
}

void release_memory(void* address, std::size_t size) {
    if (address != nullptr) {
        munmap(address, size);
    }
}

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace platform
