#include "support/ucode_data.h"

#include <cmath>
#include <utility>

namespace test::ucode_data {

void plant(uint8_t* rdram, game::vaddr at) {
    for (uint32_t i = 0; i < bytes; i += 4) game::write_u32(rdram, at + i, 0);
    const auto u16 = [&](uint32_t offset, int value) { game::write_u16(rdram, at + offset, static_cast<uint16_t>(value)); };
    // Overlay descriptors: text offsets, lengths minus 1 and IMEM targets.
    game::write_u32(rdram, at + 0x000, 0x1B8);
    u16(0x004, 0x0DC7);
    u16(0x006, 0x1238);
    game::write_u32(rdram, at + 0x008, 0xF70);
    u16(0x00C, 0x0DC7);
    u16(0x00E, 0x1238);
    for (uint32_t op = 0; op < 16; op++) u16(0x010 + 2 * op, handler_entries[op]);
    const std::pair<uint32_t, Lanes> vectors[] = {{0x030, nibble_fields}, {0x040, c40}, {0x050, c50}, {0x060, c60},
                                                  {0x070, c70}, {0x080, c80}, {0x090, c90}, {0x0A0, ca0}};
    for (const auto& [offset, lanes] : vectors) {
        for (uint32_t k = 0; k < 8; k++) u16(offset + 2 * k, lanes[k]);
    }
    for (uint32_t r = 0; r < 64; r++) {
        const double f = r / 64.0;
        u16(tap_table + 8 * r + 4, static_cast<int>(std::lround((1 - f) * 32767)));
        u16(tap_table + 8 * r + 6, static_cast<int>(std::lround(f * 32767)));
    }
}

} // namespace test::ucode_data
