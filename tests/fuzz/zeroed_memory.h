#pragma once
// Console memory for a fuzz target: a reservation with its first `open`
// bytes readable and writable and the rest inaccessible, zeroed again before
// each input by dropping its pages, so that an input pays only for the pages
// it touches and never sees what the one before it wrote.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/memory.h"

namespace fuzz {

class ZeroedMemory {
public:
    ZeroedMemory(size_t reserved, size_t open) : reserved_(reserved), open_(open) {
        base_ = static_cast<uint8_t*>(platform::reserve_memory(reserved));
        if (base_ == nullptr || !platform::protect_memory(base_, open, platform::Protection::read_write)) std::abort();
    }
    ~ZeroedMemory() { platform::release_memory(base_, reserved_); }
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    uint8_t* data() const { return base_; }
    void clear() const {
        if (madvise(base_, open_, MADV_DONTNEED) != 0) std::abort();
    }

private:
    size_t reserved_, open_;
    uint8_t* base_;
};

} // namespace fuzz
