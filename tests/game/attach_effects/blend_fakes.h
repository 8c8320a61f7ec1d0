#pragma once
// The two colour blends answering distinct colours through their four
// outputs: (1, 2, 3, 4) from func_151441A4, (5, 6, 7, 8) from func_151442FC,
// so a draw that hands them on in another order shows it.
#include "game/behaviours/common/sprite_colours.h"
#include "support/neighbours.h"

namespace test {

inline void fake_distinct_blends(Neighbours& neighbours) {
    const auto blend = [&neighbours](const auto& routine, uint16_t base) {
        neighbours.fake(routine, [&neighbours, &routine, base](uint8_t* r, recomp_context*) {
            const std::vector<uint32_t> outs = declared_words(neighbours.last(routine), 0, 4);
            for (uint16_t i = 0; i < 4; i++) game::write_u16(r, outs[i], static_cast<uint16_t>(base + i));
        });
    };
    blend(game::fn::func_151441A4, 1);
    blend(game::fn::func_151442FC, 5);
}

} // namespace test
