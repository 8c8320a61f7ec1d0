#pragma once
// Half the distance between two display-list vertices (signed 16-bit x, y,
// z first): the side a camera-facing pair was given, to the truncation of
// its coordinates. A side scaled by a length of the wrong dimension comes
// out off its half width.
#include <cmath>

#include "game/kit.h"

namespace test {

inline float half_gap(uint8_t* rdram, game::vaddr a, game::vaddr b) {
    float sum = 0.0f;
    for (game::vaddr k = 0; k < 6; k += 2) {
        const float d = static_cast<float>(static_cast<int16_t>(game::read_u16(rdram, a + k))) -
                        static_cast<float>(static_cast<int16_t>(game::read_u16(rdram, b + k)));
        sum += d * d;
    }
    return 0.5f * std::sqrt(sum);
}

} // namespace test
