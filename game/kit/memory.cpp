/*
 * Copies byte runs between host buffers and console memory, and swaps a console halfword
 * atomically.
 */
#include <atomic>

#include "game/console_atomic.h"
#include "game/kit.h"

namespace game {

// Going through read_u8 for each byte leaves the byte order to that accessor; a count of 0 touches
// nothing.
void read_bytes(uint8_t* rdram, vaddr from, void* to, size_t count) {
    auto* out = static_cast<uint8_t*>(to);
    for (size_t i = 0; i < count; i++) {
        out[i] = read_u8(rdram, from + static_cast<vaddr>(i));
    }
}

void write_bytes(uint8_t* rdram, vaddr to, const void* from, size_t count) {
    const auto* in = static_cast<const uint8_t*>(from);
    for (size_t i = 0; i < count; i++) {
        write_u8(rdram, to + static_cast<vaddr>(i), in[i]);
    }
}

uint16_t exchange_u16(uint8_t* rdram, vaddr a, uint16_t v) {
    return std::atomic_ref<uint16_t>(MEM_HU(0, reg_of(a))).exchange(v);
}

} // namespace game
