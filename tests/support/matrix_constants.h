#pragma once
// The game-data constants the matrix builders read at run time: fast_sinf's
// Taylor terms and pi in two parts, and the degrees-to-radians factors.
#include <numbers>

#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"

namespace test {

inline void plant_matrix_constants(uint8_t* rdram) {
    const float coefs[4] = {1.0f / 362880, -1.0f / 5040, 1.0f / 120, -1.0f / 6};
    for (uint32_t i = 0; i < 4; i++) {
        game::write_f32(rdram, game::fast_sinf_small_coefs + 4 * i, coefs[i]);
        game::write_f32(rdram, game::fast_sinf_reduced_coefs + 4 * i, coefs[i]);
    }
    const float pi = std::numbers::pi_v<float>;
    game::write_f32(rdram, game::fast_cosf_quarter_turn, pi / 2);
    game::write_f32(rdram, game::fast_sinf_inv_pi, std::numbers::inv_pi_v<float>);
    game::write_f32(rdram, game::fast_sinf_pi_high, pi);
    game::write_f32(rdram, game::fast_sinf_pi_low, static_cast<float>(std::numbers::pi - pi));
    for (game::vaddr k : {game::mtx_from_angles_factor, game::mtx_from_angles_fixed_factor, game::mtx_rotate_scale_factor}) {
        game::write_f32(rdram, k, pi / 180);
    }
}

} // namespace test
