#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "collision/collision_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/anim_cues.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/attacks.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/characters/character_sounds.h"
#include "game/characters/idle_actions.h"
#include "game/characters/motion.h"
#include "game/characters/player_life.h"
#include "game/characters/turning.h"
#include "game/collision/character_passes.h"
#include "game/gfx/matrix.h"
#include "game/gfx/shadows.h"
#include "game/modes/scene_player.h"
#include "game/player/context_actions.h"
#include "game/player/frame_pass.h"
#include "game/player/player_control.h"
#include "game/player/player_moves.h"
#include "game/player/player_state.h"

namespace {

using game::vaddr;
using test::ColTriangle;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace pd = game::player_control_data;
namespace cf = game::character_frame;

constexpr float no_water = test::col_constants::no_floor;

// The player's control routine frame by frame on the world collision's own
// floor query, wall pass and ledge search; animation, sound, camera and the
// context actions are recording fakes.
class PlayerControl : public test::CollisionFixture {
protected:
    static constexpr vaddr state = 0x80700000, pad = 0x80701000, camera = 0x80702000;

    void SetUp() override {
        CollisionFixture::SetUp();
        neighbours.fake_all(game::fn::char_set_animation, game::fn::current_char_set_animation,
                            game::fn::char_effect_sound, game::fn::scene_char_place, game::fn::player_state_tick,
                            game::fn::player_move_anim_select, game::fn::player_rider_anim,
                            game::fn::char_sound_resolve, game::fn::func_15065A5C, game::fn::func_150642AC,
                            game::fn::char_effect_cue_300_1800, game::fn::char_voice_cue_300_1800,
                            game::fn::char_zone_bounds, game::fn::char_zone_checks, game::fn::char_attach,
                            game::fn::char_aim_view_step, game::fn::aim_scope_view_from_char, game::fn::func_1507CD64);
        // Every floor here is flat.
        neighbours.fake(game::fn::tri_plane_gradients, [](uint8_t* rd, recomp_context* c) {
            game::write_f32(rd, U32(c->r6), 0.0f);
            game::write_f32(rd, U32(c->r7), 0.0f);
            c->r2 = 1;
        });
        constexpr float pi = std::numbers::pi_v<float>;
        namespace td = game::turning_data;
        write_f32(td::radians_per_degree, pi / 180);
        write_f32(td::radians_per_unit, pi / 32768);
        write_f32(td::units_per_radian, 32768 / pi);
        write_f32(td::stick_scale, 0.5f);
        for (const vaddr a : {td::water_brake, td::override_brake, td::airborne_brake, td::landing_brake, td::near_target_accel})
            write_f32(a, 1.0f);
        for (const vaddr a : {pd::entry_no_water, pd::big_fall_no_water, pd::walk_no_water, game::swim_data::no_water,
                              game::swim_data::ladder_no_water, game::jump_data::no_water, game::motion_data::no_water})
            write_f32(a, no_water);
        write_f32(pd::ledge_no_floor, no_water);
        write_f32(pd::bottomless_floor, -20000.0f);
        write_f32(pd::entry_fall_factor, 0.5f);
        write_f32(game::swim_data::pitch_rate_max, 10.0f);
        write_f32(game::swim_data::pitch_rate_min, -10.0f);
        write_f32(game::motion_data::gravity_substep, 0.5f);
        write_f32(game::motion_data::gravity_height_first, 0.25f);
        write_f32(game::motion_data::gravity_height_rest, 0.5f);
        write_u32(pd::last_view_index, 0xFFFFFFFF);
        write_u32(game::frame_pass_data::current_pad, pad);
        write_u64(pad, 0);
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(camera + i, 0);
        write_u32(cf::frame_ticks, 2);
        write_u8(cf::frame_ticks8, 1);
        write_f32(cf::frame_time, 1.0f);
        write_f32(td::frame_factor, 1.0f);
        write_u16(td::frame_step, 100);
    }

    // The player in slot 0 on a world of these triangles.
    void world_of(const std::vector<ColTriangle>& triangles, game::Vec3 at_pos) {
        world->static_set(0, triangles);
        r = world->character(0, 1, {at_pos.x, at_pos.y, at_pos.z});
        game::store(rdram, r, cr::class_word, 1);
        game::store(rdram, r, cr::player, 0);
        game::store(rdram, r, cr::life, 6);
        game::store(rdram, r, cr::flags, 4);  // walls and ledges probed
        game::store(rdram, r, cr::gravity, 4.0f);
        game::store(rdram, r, cr::scale_x, 1.0f);
        game::store(rdram, r, cr::scale_y, 1.0f);
        game::store(rdram, r, cr::water_y, no_water);
        game::write_u16(rdram, r + 0x120, static_cast<uint16_t>(static_cast<int16_t>(no_water)));
        game::store(rdram, r, cr::fall_start_y, at_pos.y);
        game::store(rdram, r, cr::camera, camera);
        game::store(rdram, r, cr::player_state, state);
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(state + i, 0);
        world->finish();
        write_u8(game::character_data::current_slot, 0);
        write_u32(game::character_data::current_character, r);
    }

    // One frame as the frame pass runs it: the start-of-pass position, then
    // the kind routine.
    void step(int8_t stick_y, uint16_t buttons = 0) {
        write_u16(pad, buttons);
        write_u8(pad + 3, static_cast<uint8_t>(stick_y));
        for (uint32_t i = 0; i < 3; i++) write_u32(r + cr::prev_pos[i], read_u32(r + cr::pos[i]));
        call(game::player_control_update, r);
    }
    game::Vec3 pos() { return game::read_vec3(rdram, r + cr::pos); }

    vaddr r = 0;
};

TEST_F(PlayerControl, AStickPushedForwardWalksThePlayerAlongTheFloor) {
    world_of(test::floor_square(-2000, -2000, 2000, 2000, 0), {0, 0, 0});
    float moved = 0.0f;
    for (int frame = 0; frame < 12; frame++) {
        step(60);
        EXPECT_EQ(pos().y, 0.0f) << "frame " << frame;
        EXPECT_EQ(game::load(rdram, r, cr::floor_dist), 0.0f);
        EXPECT_EQ(game::load(rdram, r, cr::speed), frame + 1.0f) << "speeding up";
        moved += game::load(rdram, state, ps::move_distance) / 2.0f;
    }
    // The stick pushed forward under a camera at yaw 0 asks for yaw 0x4000,
    // which is -z; the turn there takes a few frames.
    EXPECT_EQ(game::load(rdram, r, cr::heading), 0x4000);
    const game::Vec3 p = pos();
    EXPECT_LT(p.z, -30.0f);
    EXPECT_LT(std::fabs(p.x), 2.0f);
    EXPECT_GT(moved, 35.0f);
}

// Facing +z (yaw 0xC000) and dropping past a top 100 high whose edge runs
// 30 ahead: the ledge search finds it and the player hangs from it.
TEST_F(PlayerControl, AFallingPlayerCatchesTheLedgeTheSearchFinds) {
    const ColTriangle top{{-100, 100, 30}, {0, 100, 300}, {100, 100, 30}, game::ledge_surface_flags};
    auto world_triangles = test::floor_square(-2000, -2000, 2000, 0, 0);
    world_triangles.push_back(top);
    world_of(world_triangles, {0, 36, 0});
    game::store(rdram, r, cr::heading, 0xC000);
    game::store(rdram, r, cr::yaw, 0xC000);
    game::store(rdram, r, cr::speed_y, -0.5f);
    game::store(rdram, r, cr::gravity, 0.0f);
    game::store(rdram, r, cr::floor_dist, 36.0f);
    for (int frame = 0; frame < 4 && game::load(rdram, r, cr::ledge_state) == 0; frame++) step(0);
    ASSERT_EQ(game::load(rdram, r, cr::ledge_state), 1);
    const float hang = read_f32(game::ledge_height_front);
    EXPECT_GT(hang, 0.0f);
    EXPECT_EQ(pos().y, hang - 25.0f);
    EXPECT_NEAR(pos().z, 10.0f, 1e-3f) << "the hang point short of the edge";
    EXPECT_EQ(game::load(rdram, r, cr::yaw), 0xC000) << "facing the edge";
    EXPECT_EQ(game::load(rdram, r, cr::speed_y), 0.0f);
    const auto anims = neighbours.calls_to(game::fn::char_set_animation);
    ASSERT_FALSE(anims.empty());
    EXPECT_EQ(anims.back().u32("id"), 66u) << "the hang animation";
}

// A pool whose surface is the room's lowest water height at 0 over a floor
// 400 down: a player dropping in starts swimming and floats up to the surface.
TEST_F(PlayerControl, APlayerDroppingIntoWaterSwimsUpToTheSurface) {
    world_of(test::floor_square(-2000, -2000, 2000, 2000, -400), {0, -100, 0});
    game::write_u16(rdram, r + 0x120, 0);
    game::store(rdram, r, cr::speed_y, -10.0f);
    game::store(rdram, r, cr::floor_dist, 300.0f);
    write_f32(game::swim_data::buoyancy_gain, 0.5f);
    step(0);
    EXPECT_EQ(game::load(rdram, r, cr::water), 1);
    EXPECT_EQ(game::load(rdram, state, ps::at_surface), 1);
    EXPECT_EQ(game::load(rdram, r, cr::water_y), 0.0f);
    float last = pos().y;
    for (int frame = 0; frame < 30; frame++) {
        step(0);
        EXPECT_EQ(game::load(rdram, r, cr::water), 1) << "frame " << frame;
        EXPECT_GE(pos().y, last - 1e-3f) << "frame " << frame;
        last = pos().y;
    }
    EXPECT_GT(pos().y, -60.0f) << "up at the surface line";
    EXPECT_LT(pos().y, 0.0f) << "and under the surface";
}

// A weapon from the pad to the shot: the player's control routine runs the
// action dispatch and the context machine, and after every frame the fire
// pass turns the posted flags into the aim ray and the resolved shot. The
// camera, which turns aiming on while R is held and kicks back on a shot,
// and the animation system, which plays what it is given, are stand-ins.
class WeaponFire : public PlayerControl {
protected:
    static constexpr uint16_t button_r = 0x10, button_z = 0x2000, button_b = 0x4000;

    void SetUp() override {
        PlayerControl::SetUp();
        enter(game::fn::func_15065A5C.address, game::func_15065A5C);
        enter(game::fn::func_150642AC.address, game::func_150642AC);
        neighbours.fake_all(game::fn::camera_recoil_start, game::fn::sound_play_character_effect_later,
                            game::fn::char_detach);
        neighbours.fake(game::fn::char_set_animation, [](uint8_t* rd, recomp_context* c) {
            game::store(rd, U32(c->r4), cr::anim_id, U32(c->r5));
        });
        write_f32(game::attack_data::ray_default_reach, 5000.0f);
        world_of(test::floor_square(-2000, -2000, 2000, 2000, 0), {0, 0, 0});
    }

    // One frame: the pad, what the camera makes of R, the player's control
    // and, when a flag was posted, the fire pass.
    void weapon_frame(uint16_t buttons) {
        game::write_u16(rdram, game::player_control_data::pad_pressed_by_port, buttons & ~held_before);
        held_before = buttons;
        game::store(rdram, state, ps::aim_requested, (buttons & button_r) ? 1 : 0);
        // The level's trigger keeps offering the weapon.
        game::store(rdram, state, ps::trigger[1], 36);
        step(0, buttons);
        if (read_u8(game::context_data::weapon_pass_pending) != 0) call(game::func_150636F0);
    }

    uint16_t held_before = 0;
};

TEST_F(WeaponFire, DrawAimAndReleaseFiresOneResolvedShotWithOneKick) {
    namespace rh = game::ray_hit;
    game::store(rdram, state, ps::aim_eye[1], 60.0f);
    game::store(rdram, state, ps::aim_direction[2], 1.0f);
    // The weapon's animations in the order they started (the legs' own
    // animations in between are left out).
    std::vector<uint16_t> animations_seen;
    for (int frame = 0; frame < 60; frame++) {
        uint16_t buttons = 0;
        if (frame == 0) buttons = button_b;                                 // draw
        else if (frame >= 10 && frame < 30) buttons = button_r;             // aim
        else if (frame >= 30 && frame < 40) buttons = button_r | button_z;  // hold Z
        else if (frame >= 40) buttons = button_r;                           // release
        if (frame == 6) {
            // The draw animation ends; its attach cue makes the weapon held.
            game::store(rdram, state, ps::action_phase, 2);
            game::store(rdram, r, cr::anim_id, 0);
        }
        weapon_frame(buttons);
        const uint16_t anim = game::load(rdram, r, cr::anim_id);
        const bool weapon = anim >= 338 && anim <= 343;
        if (weapon && (animations_seen.empty() || animations_seen.back() != anim)) animations_seen.push_back(anim);
    }
    EXPECT_EQ(animations_seen, (std::vector<uint16_t>{338, 343, 342})) << "draw, aim, aimed shot";
    EXPECT_EQ(game::load(rdram, state, ps::action_kind), 36);
    const vaddr ray = state + ps::aim_ray;
    EXPECT_EQ(game::read_f32(rdram, ray + rh::start[1]), 60.0f) << "the aim ray was cast from the eye";
    EXPECT_EQ(game::read_f32(rdram, ray + rh::direction[2]), 1.0f);
    EXPECT_EQ(game::load(rdram, state, ps::shots_fired), 1) << "one shot resolved";
    EXPECT_EQ(game::load(rdram, state, ps::weapon_flags), 0);
    const auto kicks = neighbours.calls_to(game::fn::camera_recoil_start);
    ASSERT_EQ(kicks.size(), 1u);
    EXPECT_EQ(kicks[0].address("camera"), camera);
    EXPECT_EQ(kicks[0].u32("kind"), 1u);
}

} // namespace
