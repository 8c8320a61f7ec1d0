#pragma once
// The shared behaviour helpers on a console with the game's routines
// entered and its maths data planted, the constants the helpers read set
// to plain values (360-degree wraps, radian and degree factors, a sixth for
// the cubic weights), and the random generator scripted and counted.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <numbers>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/matrix_builders.h"
#include "game/behaviours/common/scalars.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace test {

class BehaviourFixture : public GameFixture {
protected:
    static constexpr game::vaddr scratch = 0x80200000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        plant_game_maths(rdram);
        const float pi = std::numbers::pi_v<float>;
        write_f32(game::rand_unit_scale, 1.0f / 65536);
        using namespace game::behaviour_angle_data;
        write_f32(wrap_span, 360.0f);
        write_f32(difference_fold, 180.0f);
        write_f32(difference_base, 360.0f);
        write_f32(aim_pitch_radians, pi / 180);
        write_f32(aim_yaw_radians, 2 * pi / 65536);
        write_f32(yaw_degrees, 180 / pi);
        write_f32(pitch_degrees, 180 / pi);
        write_f32(game::behaviour_scalar_data::cubic_prev_scale, 1.0f / 6);
        write_f32(game::behaviour_scalar_data::cubic_next_scale, 1.0f / 6);
        write_f32(game::behaviour_matrix_data::screen_far_limit, 5000.0f);
        draws = std::make_unique<RandomDraws>(neighbours);
    }

    game::vaddr vec(game::vaddr at, float x, float y, float z) {
        write_f32(at, x);
        write_f32(at + 4, y);
        write_f32(at + 8, z);
        return at;
    }
    std::array<float, 3> vec(game::vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }

    // A routine of float arguments in f12 (and f14); f0.
    float f(recomp_func_t* fn, float x) { return game::call_float(rdram, &ctx, fn, x); }
    float f(recomp_func_t* fn, float x, float y) { return game::call_float(rdram, &ctx, fn, x, y); }

    std::unique_ptr<RandomDraws> draws;
};

inline void expect_vec_near(const std::array<float, 3>& got, const std::array<float, 3>& want, float tolerance,
                            const std::string& what = "") {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], tolerance) << what << " component " << i;
}

} // namespace test

// Suite names of the helpers' tests.
class ObjectHelpers : public test::BehaviourFixture {};
