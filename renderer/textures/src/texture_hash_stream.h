#pragma once
// An XXH3-64 stream (seed 0, default secret) kept on the caller's stack,
// fed with ranges of texture memory. Addresses are taken modulo the 4,096
// bytes of texture memory, so no range reads outside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

namespace Prism {

// `value << shift` modulo 2^32; a shift of 32 or more leaves nothing.
inline uint32_t shiftLeft32(uint32_t value, uint32_t shift) { return shift >= 32 ? 0 : value << shift; }

class TMEMHashStream {
public:
    static constexpr uint32_t TMEMBytes = 4096;

    explicit TMEMHashStream(const uint8_t* tmem) : tmem(tmem) {
        XXH3_INITSTATE(&state);
        XXH3_64bits_reset(&state);
    }

    // Calls `visit(bytes, count)` for the texture-memory bytes at addresses
    // ((a + i) OR offset) modulo 4,096, i from 0 to n - 1, in order.
    template <typename Visit>
    void forEachChunk(uint32_t a, uint32_t n, uint32_t offset, Visit&& visit) const {
        while (n > 0) {
            // Within one 2,048-byte block the OR and the modulo keep bytes adjacent.
            const uint32_t block = a & ~2047u;
            const uint32_t count = std::min(n, block + 2048 - a);
            visit(tmem + (((block | offset) & (TMEMBytes - 1)) + (a - block)), size_t(count));
            a += count;
            n -= count;
        }
    }

    void append(uint32_t a, uint32_t n, uint32_t offset) {
        forEachChunk(a, n, offset, [this](const uint8_t* bytes, size_t count) { appendBytes(bytes, count); });
    }
    void appendBytes(const uint8_t* bytes, size_t count) { XXH3_64bits_update(&state, bytes, count); }
    // The low `count` bytes of `value`, least significant first.
    void appendLE(uint32_t value, uint32_t count) {
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        appendBytes(bytes, count);
    }
    uint64_t digest() const { return XXH3_64bits_digest(&state); }

private:
    const uint8_t* tmem;
    XXH3_state_t state;
};

} // namespace Prism
