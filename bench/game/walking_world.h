#pragma once
// What the character benchmarks share: the turning services' constants and
// characters walking on a grid, five to a row, each heading its own way.
#include <numbers>

#include "game/characters/character_record.h"
#include "game/characters/turning.h"

namespace bench {

inline void plant_turning_constants(uint8_t* rdram) {
    constexpr float pi = std::numbers::pi_v<float>;
    game::write_f32(rdram, game::turning_data::radians_per_degree, pi / 180);
    game::write_f32(rdram, game::turning_data::radians_per_unit, pi / 32768);
    game::write_f32(rdram, game::turning_data::units_per_radian, 32768 / pi);
    game::write_f32(rdram, game::turning_data::frame_factor, 1.0f);
    game::write_u16(rdram, game::turning_data::frame_step, 100);
}

// A character of a class and type in its slot, in use, at full life, moving
// at speed 5 on the grid.
inline game::vaddr place_walker(uint8_t* rdram, uint32_t slot, uint32_t class_word, uint8_t type) {
    namespace cr = game::character_record;
    const game::vaddr r = game::character_of_slot(slot);
    game::store(rdram, r, cr::class_word, class_word);
    game::store(rdram, r, cr::type, type);
    game::store(rdram, r, cr::player, 0xFF);
    game::store(rdram, r, cr::placement, 0xFF);
    game::store(rdram, r, cr::active, 1);
    game::store(rdram, r, cr::life, 6);
    game::store(rdram, r, cr::scale_x, 1.0f);
    game::store(rdram, r, cr::scale_y, 1.0f);
    game::store(rdram, r, cr::gravity, 4.0f);
    game::store(rdram, r, cr::speed, 5.0f);
    game::store(rdram, r, cr::heading, static_cast<uint16_t>(slot * 2600));
    game::store(rdram, r, cr::bounds_radius, 20);
    game::store(rdram, r, cr::bounds_ratio, 1.0f);
    game::store(rdram, r, cr::pos[0], 200.0f * (slot % 5));
    game::store(rdram, r, cr::pos[2], 200.0f * (slot / 5));
    return r;
}

} // namespace bench
