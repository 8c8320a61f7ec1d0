#pragma once
// Console memory as the renderer is given it: 32-bit words in host order, so
// that the byte at console offset a lies at a ^ 3 (halfwords at a ^ 2), and
// a size. Every access here is clipped to that size, rounded down to whole
// words: nothing is read or written past the end.
#include <cstdint>

namespace Prism {

// Read-only: console memory itself, or a copy of some of its words (a
// change record, a presented image) starting at a word boundary.
struct ConsoleBytes {
    const uint8_t* base = nullptr;
    uint32_t size = 0;

    // How many of the `length` bytes from `address` lie inside.
    uint32_t clippedLength(uint32_t address, uint32_t length) const;
    // Copies `length` bytes from `address` into `out` in the console's byte
    // order; bytes past the end read as 0.
    void read(uint32_t address, uint8_t* out, uint32_t length) const;
    // XXH3 (seed 0) of the bytes [address, address + length) as they lie in
    // memory, clipped.
    uint64_t hash(uint32_t address, uint32_t length) const;
};

struct ConsoleMemory {
    uint8_t* base = nullptr;
    uint32_t size = 0;

    operator ConsoleBytes() const { return {base, size}; }
    // Writes `length` bytes given in the console's byte order from `address`
    // on; bytes that would land past the end are dropped, and the other bytes
    // of partly written words are kept.
    void write(uint32_t address, const uint8_t* in, uint32_t length) const;
};

} // namespace Prism
