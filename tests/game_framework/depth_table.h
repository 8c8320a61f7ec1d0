#pragma once
// A depth decoding table for tests, at the game data's address: exponent 0
// decodes a sample's mantissa as the depth itself (shift 3, offset 0); each
// other exponent has a shift and an offset of its own, so a decoding that
// took another exponent's entry, or a shift for an offset, shows.
#include "game/framework/depth_samples.h"

namespace framework_test {

inline void plant_depth_table(uint8_t* rdram) {
    for (uint32_t e = 0; e < 8; e++) {
        game::write_u32(rdram, game::depth_sample::decode_table + 8 * e, 3 + e);
        game::write_u32(rdram, game::depth_sample::decode_table + 8 * e + 4, e * 0x20000);
    }
}

// A depth sample (exponent 0) that decodes to d, for d below 2,048.
constexpr uint16_t depth_of(uint32_t d) { return static_cast<uint16_t>(d << 2); }

} // namespace framework_test
