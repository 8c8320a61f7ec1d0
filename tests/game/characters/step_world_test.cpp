// The physics step over a real collision world: the floor probe, the
// landing and the slope step run on the collision routines themselves.
#include <gtest/gtest.h>

#include <numbers>

#include "collision/collision_fixture.h"
#include "game/characters/character_record.h"
#include "game/characters/motion.h"
#include "game/characters/turning.h"
#include "game/framework/level_resets.h"
#include "game/gfx/dynamic_gather.h"
#include "game/gfx/matrix.h"
#include "game/modes/scene_player.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace md = game::motion_data;

// Each test gets a flat static floor at height 0 and one character 60 above it, with the motion
// and turning constants written into emulated memory by hand. The base SetUp must run first
// because the rest of the setup writes through it. A test then drives char_step frame by frame and
// reads the results back from the character record.
class CharacterStepOnTheWorld : public test::CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        constexpr float pi = std::numbers::pi_v<float>;
        // The angle constants must agree with each other: 32768 units make half a turn, so
        // radians_per_unit and units_per_radian are reciprocals.
        write_f32(game::turning_data::radians_per_degree, pi / 180);
        write_f32(game::turning_data::radians_per_unit, pi / 32768);
        write_f32(game::turning_data::units_per_radian, 32768 / pi);
        write_f32(game::turning_data::frame_factor, 1.0f);
        write_u16(game::turning_data::frame_step, 100);
        write_u32(md::update_count, 10);
        write_f32(md::gravity_substep, 0.5f);
        write_f32(md::gravity_height_first, 0.25f);
        write_f32(md::gravity_height_rest, 0.5f);
        // Far below the floor at height 0, so no height reached in this test comes near it.
        write_f32(md::no_water, -10000.0f);
        write_f32(game::level_reset_data::col_probe_reach, 50.0f);
        // These three calls are replaced by fakes, which leaves the static floor as the collision
        // geometry under test.
        neighbours.fake(game::fn::scene_char_place);
        neighbours.fake(game::fn::col_gather_dynamic_impl);
        neighbours.fake(game::fn::col_gather_dynamic);
        world->static_set(0, test::floor_square(-500, -500, 500, 500, 0, 3));
        ch = world->character(3, 20, {0, 60, 0});
        world->finish();
        write_u8(game::character_data::current_slot, 3);
        game::store(rdram, ch, cr::gravity, 2.0f);
        game::store(rdram, ch, cr::speed, 10.0f);
        // Matches the start position: height 60 minus floor height 0. Change it together with the
        // spawn height and fall_start_y.
        game::store(rdram, ch, cr::floor_dist, 60.0f);
        game::store(rdram, ch, cr::fall_start_y, 60.0f);
        game::store(rdram, ch, cr::scale_x, 1.0f);
        game::store(rdram, ch, cr::scale_y, 1.0f);
        game::store(rdram, ch, cr::player, 0xFF);
    }
    vaddr ch = 0;
};

TEST_F(CharacterStepOnTheWorld, AFallingCharacterLandsOnTheFloorAndWalksOn) {
    int landed_at = -1;
    // Stops at the first frame that sets flag 0x8000; the cap of 30 frames turns a missed landing
    // into a failure instead of an endless loop.
    for (int frame = 0; frame < 30 && landed_at < 0; frame++) {
        // The test saves the old position itself before each step, since the step moves pos.
        game::write_vec3(rdram, ch + cr::prev_pos, game::read_vec3(rdram, ch + cr::pos));
        call(game::char_step, ch);
        if (game::load(rdram, ch, cr::state_flags) & 0x8000) landed_at = frame;
    }
    ASSERT_GE(landed_at, 0) << "the character reached the floor";
    EXPECT_EQ(game::load(rdram, ch, cr::pos[1]), 0.0f);
    EXPECT_EQ(game::load(rdram, ch, cr::floor_dist), 0.0f);
    EXPECT_EQ(game::load(rdram, ch, cr::floor_y), 0.0f);
    EXPECT_EQ(game::load(rdram, ch, cr::floor_word), 3u);
    EXPECT_EQ(game::load(rdram, ch, cr::speed_y), -4.0f) << "the push that keeps it on the floor";
    // On the flat floor it walks on at half its speed per frame, at height 0.
    const float x = game::load(rdram, ch, cr::pos[0]);
    // x was read after the landing, so sideways travel during the fall does not count.
    for (int frame = 0; frame < 3; frame++) {
        game::write_vec3(rdram, ch + cr::prev_pos, game::read_vec3(rdram, ch + cr::pos));
        call(game::char_step, ch);
    }
    // Speed 10 halved is 5 per frame, and three frames give 15; the tolerance absorbs float
    // rounding from the repeated additions.
    EXPECT_NEAR(game::load(rdram, ch, cr::pos[0]) - x, 15.0f, 1e-3f);
    EXPECT_EQ(game::load(rdram, ch, cr::pos[1]), 0.0f);
    EXPECT_EQ(game::load(rdram, ch, cr::floor_dist), 0.0f);
}

} // namespace
