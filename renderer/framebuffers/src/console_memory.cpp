/*
 * Reads, writes and hashes console memory held as 32-bit words with their bytes reversed, so that
 * console byte a lies at index a ^ 3. Reading and writing go the same way: single bytes up to a
 * word boundary, then pairs of words, a last whole word and the leftover bytes. Lengths are first
 * clipped to the end of memory.
 */
#include "prism/framebuffers/console_memory.h"

#include <cstring>

#include <xxhash.h>

namespace Prism {
namespace {

uint32_t wholeWords(uint32_t size) { return size & ~3u; }

// The size counts in whole words only, since a ^ 3 can reach the last byte of a word: with size
// 10, 6 bytes from address 4 become 4. Comparing with end - address avoids the wrap that address +
// length could have.
uint32_t clipped(uint32_t size, uint32_t address, uint32_t length) {
    const uint32_t end = wholeWords(size);
    if (address >= end) return 0;
    return length < end - address ? length : end - address;
}

uint32_t swapped(const uint8_t* word) {
    uint32_t value;
    std::memcpy(&value, word, 4);
    return __builtin_bswap32(value);
}

// Reverses the bytes of each 32-bit word of [from, from + bytes) into `to`,
// eight bytes a step; returns the bytes done (a multiple of 8).
uint32_t swapWordPairs(const uint8_t* from, uint8_t* to, uint32_t bytes) {
    uint32_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t pair;
        std::memcpy(&pair, from + i, 8);
        // Reversing all eight bytes swaps the words too; rotating puts them back.
        pair = __builtin_bswap64(pair);
        pair = (pair << 32) | (pair >> 32);
        std::memcpy(to + i, &pair, 8);
    }
    return i;
}

} // namespace

uint32_t ConsoleBytes::clippedLength(uint32_t address, uint32_t length) const { return clipped(size, address, length); }

void ConsoleBytes::read(uint32_t address, uint8_t* out, uint32_t length) const {
    const uint32_t inside = clipped(size, address, length);
    uint32_t i = 0;
    // From address 5, bytes 5, 6 and 7 come from indices 6, 5 and 4.
    for (; i < inside && ((address + i) & 3) != 0; i++) out[i] = base[(address + i) ^ 3];
    i += swapWordPairs(base + address + i, out + i, inside - i);
    for (; i + 4 <= inside; i += 4) {
        const uint32_t value = swapped(base + address + i);
        std::memcpy(out + i, &value, 4);
    }
    for (; i < inside; i++) out[i] = base[(address + i) ^ 3];
    // What lies past the end reads as zero; write drops it instead.
    if (inside < length) std::memset(out + inside, 0, length - inside);
}

uint64_t ConsoleBytes::hash(uint32_t address, uint32_t length) const {
    // Hashes the bytes in stored order, without swapping. An address outside memory hashes zero
    // bytes from base.
    return XXH3_64bits(base + (address < size ? address : 0), clipped(size, address, length));
}

void ConsoleMemory::write(uint32_t address, const uint8_t* in, uint32_t length) const {
    const uint32_t inside = clipped(size, address, length);
    uint32_t i = 0;
    for (; i < inside && ((address + i) & 3) != 0; i++) base[(address + i) ^ 3] = in[i];
    i += swapWordPairs(in + i, base + address + i, inside - i);
    for (; i + 4 <= inside; i += 4) {
        const uint32_t value = swapped(in + i);
        std::memcpy(base + address + i, &value, 4);
    }
    for (; i < inside; i++) base[(address + i) ^ 3] = in[i];
}

} // namespace Prism
