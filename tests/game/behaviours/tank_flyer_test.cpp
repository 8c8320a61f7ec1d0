// The tank's helpers, its frame and turret, the ridden creature and the
// flyer's target marker with its rings over recording fakes of the driven
// update, the catch and the cues; angles, trigonometry and the owner rules
// of messages through the game's own routines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "game/behaviours/block3/flyer.h"
#include "game/behaviours/block3/flyer_marker.h"
#include "game/behaviours/block3/ridden_creature.h"
#include "game/behaviours/block3/tank.h"
#include "game/char_behaviours/behaviour_frame.h"
#include "game/behaviours/common/geometry.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/block4/small_queries.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/event_spawning.h"
#include "game/char_behaviours/sound_cues.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_kinds.h"
#include "game/characters/motion.h"
#include "game/characters/texture_animation.h"
#include "game/characters/turning.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/collision/segment_test.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/kernel/segment_library.h"
#include "game/menus/screen_fades.h"
#include "game/modes/object_lists.h"
#include "game/modes/scene_player.h"
#include "game/player/character_death.h"
#include "game/player/player_moves.h"
#include "game/scripting/bot_board.h"
#include "support/game_maths.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace td = game::tank_data;
namespace tt = game::tank_turret;
namespace rc = game::ridden_creature_data;

constexpr vaddr slot(uint32_t n) { return game::character_of_slot(n); }

class TankAndFlyer : public test::GameFixture {
protected:
    static constexpr vaddr pads = 0x80600000;       // four pointers
    static constexpr vaddr states = 0x80601000;     // PlayerState blocks, 0x200 each

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake_all(game::fn::char_update_driven, game::fn::char_catch_target, game::fn::char_owner_react,
                            game::fn::char_vertex_uv_scroll, game::fn::attach_kind_message,
                            game::fn::player_timer_store, game::fn::pickup_release, game::fn::char_type_find_move,
                            game::fn::camera_follow_character, game::fn::screen_tint_set,
                            game::fn::char_effect_cue_300_1800, game::fn::char_turn_towards, game::fn::char_run_move,
                            game::fn::char_hold_step, game::fn::char_step, game::fn::char_check_dead,
                            game::fn::scene_char_place, game::fn::util_mtx_fixed_to_float, game::fn::mtx_xform_point,
                            game::fn::col_segment_test, game::fn::ray_sphere_intersect);
        write_u32(td::pad_pointers, pads);
        for (uint32_t p = 0; p < 4; p++) write_u32(pads + 4 * p, td::controller_pads + 6 * p);
        write_f32(game::character_frame::frame_time, 1.0f);
        write_u32(game::character_frame::frame_ticks, 2);
        write_u8(td::player_count, 1);
        for (uint32_t i = 0; i < 4; i++) write_f32(td::drive_constants + 4 * i, 1.0f);
        for (uint32_t i = 0; i < 13; i++) write_f32(td::turret_constants + 4 * i, 1.0f);
    }

    vaddr state_of(uint32_t n) { return states + 0x200 * n; }
    vaddr with_state(vaddr c, uint32_t n) {
        write_u32(c + cr::player_state, state_of(n));
        return state_of(n);
    }
    // The tank of slot 4, alive, driven by the living player of slot 0.
    static constexpr vaddr tank = slot(4), player = slot(0);
    void driven_tank() {
        with_state(tank, 4);
        with_state(player, 0);
        write_u32(tank + cr::class_word, 7);
        write_u8(tank + cr::link, 100);
        write_u8(tank + cr::life, 1);
        write_u8(player + cr::life, 1);
    }
    float angle_delta(float a, float b) {
        ctx.f12.fl = a;
        ctx.f14.fl = b;
        game::angle_delta_signed(rdram, &ctx);
        return ctx.f0.fl;
    }
    void hold(uint32_t pad, uint16_t buttons, int8_t x = 0, int8_t y = 0) {
        write_u16(td::controller_pads + 6 * pad, buttons);
        write_u8(td::controller_pads + 6 * pad + 2, static_cast<uint8_t>(x));
        write_u8(td::controller_pads + 6 * pad + 3, static_cast<uint8_t>(y));
    }
};

TEST_F(TankAndFlyer, SignedAngleDifferences) {
    struct Case {
        float a, b, d;
    };
    for (const Case& k : {Case{350, 10, 20}, Case{10, 350, -20}, Case{0, 180, 180}, Case{-90, 90, 180}, Case{720, 30, 30}}) {
        SCOPED_TRACE(k.a);
        EXPECT_FLOAT_EQ(angle_delta(k.a, k.b), k.d);
    }
}

// The shell's error against a target: the later crossing of the target's
// height, the 100-unit floor of the range, a shell that only falls, the
// missing degrees of a target out of reach, and the barrel's own elevation
// and origin when the model has joints.
TEST_F(TankAndFlyer, ShellAimErrorFollowsTheBallisticPath) {
    test::plant_game_maths(rdram);
    const float pi = std::numbers::pi_v<float>;
    // Radians to degrees, start value, degrees to radians, the two muzzle
    // speeds, the arcsine's argument scale and its degrees, each its own
    // value (the arcsine's scale doubled), so a swapped constant shows.
    const float k[7] = {180 / pi, -7777.0f, pi / 180, 10.0f, 12.0f, 0.05f, 360 / pi};
    for (uint32_t i = 0; i < 7; i++) write_f32(td::shell_constants + 4 * i, k[i]);
    const vaddr c = slot(4);
    write_u32(c + 0x1D4, 0);
    game::write_vec3(rdram, c + cr::pos.offset, {100.0f, 50.0f, -100.0f});
    const auto error = [&](float e0, float tx, float ty, float tz, float r) {
        using game::float_bits;
        call(game::shell_aim_error, c, float_bits(e0), float_bits(tx), float_bits(ty), float_bits(tz), float_bits(r));
        return ctx.f0.fl;
    };
    struct Case {
        const char* what;
        float e0, dx, dy, dz, r, want, within;
    } cases[] = {
        {"level shot falling 20 over 500: lands 460 short", 0, 300, -20, -400, 0, 460, 1e-3f},
        {"500 less an offset of 450 counts as 100", 0, 300, -20, -400, 450, 60, 1e-3f},
        {"50 away counts as 100", 0, 30, -20, -40, 0, 60, 1e-3f},
        {"fired straight down, it passes the height only before firing", -90, 300, 10, -400, 0, -7777, 0},
        {"20 up is out of reach: 1000 x twice 30 degrees", 0, 300, 20, -400, 0, 60000, 600},
        {"less the elevation it has", 6, 300, 20, -400, 0, 54000, 600},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        EXPECT_NEAR(error(t.e0, 100 + t.dx, 50 + t.dy, -100 + t.dz, t.r), t.want, t.within);
    }

    // With joints the barrel matrix of joint 3 gives the origin and a 45
    // degree elevation; the elevation argument is not read.
    constexpr vaddr joints = 0x80640000;
    write_u32(c + 0x1D4, joints);
    neighbours.fake(game::fn::util_mtx_fixed_to_float, [this](uint8_t* r, recomp_context*) {
        const vaddr m = neighbours.last(game::fn::util_mtx_fixed_to_float).address("matrix");
        game::write_vec3(r, m + 48, {200.0f, 30.0f, -100.0f});
    });
    neighbours.fake(game::fn::mtx_xform_point, [this](uint8_t* r, recomp_context*) {
        const auto call = neighbours.last(game::fn::mtx_xform_point);
        game::write_f32(r, call.address("out_x"), 200.0f);
        game::write_f32(r, call.address("out_y"), 31.0f);
        game::write_f32(r, call.address("out_z"), -99.0f);
    });
    // vh = 10 cos 45, vv = 12 sin 45; t = (vv + sqrt(vv^2 + 100)) / 2.5.
    const float vh = 10 * std::cos(pi / 4), vv = 12 * std::sin(pi / 4), t = (vv + std::sqrt(vv * vv + 100)) / 2.5f;
    EXPECT_NEAR(error(-90, 700, 10, -100, 0), 500 - vh * t, 0.05f);
    EXPECT_EQ(neighbours.last(game::fn::util_mtx_fixed_to_float).address("fixed"), joints + 0xC0);
    const auto barrel = neighbours.last(game::fn::mtx_xform_point);
    EXPECT_EQ((std::vector<float>{barrel.f32("x"), barrel.f32("y"), barrel.f32("z")}),
              (std::vector<float>{0.0f, 0.0f, 1.0f}));
}

// How far a character must turn to face another: the bearing of the other
// against its facing, in signed degrees.
TEST_F(TankAndFlyer, FacingOffsetToATarget) {
    test::plant_game_maths(rdram);
    write_f32(game::turning_data::units_per_radian, 32768.0f / std::numbers::pi_v<float>);
    const vaddr c = slot(3), target = slot(5);
    write_f32(c + cr::pos[0], 100.0f);
    write_f32(c + cr::pos[2], 200.0f);
    struct Case {
        float x, z, facing, offset;
    };
    // Facing 0 looks along +z; a bearing of 90 lies along +x.
    for (const Case& k : {Case{100, -800, 0, 180}, Case{100, -800, 30, -150}, Case{1100, 200, 0, -90}, Case{-400, 700, 10, 55}}) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.z << " " << k.facing);
        write_f32(target + cr::pos[0], k.x);
        write_f32(target + cr::pos[2], k.z);
        write_f32(c + cr::facing, k.facing);
        call(game::char_facing_offset_to, c, target);
        EXPECT_NEAR(ctx.f0.fl, k.offset, 0.01f);  // whole 16-bit steps
    }
}

TEST_F(TankAndFlyer, TreadScrollClampsAndSwapsGroupsForType40) {
    const vaddr c = slot(3);
    struct Case {
        uint8_t type;
        int32_t p, q;
        uint32_t n;
        int32_t s0, s1;
    };
    for (const Case& k : {Case{40, 100, -100, 124, 315, -315}, Case{119, 100, -100, 28, -315, 315}, Case{119, 3, -2, 28, -21, 14}}) {
        SCOPED_TRACE(k.type);
        neighbours.clear_calls();
        write_u8(c + cr::type, k.type);
        call(game::tank_tread_scroll, c, static_cast<uint32_t>(k.p), static_cast<uint32_t>(k.q));
        const auto scrolls = neighbours.calls_to(game::fn::char_vertex_uv_scroll);
        ASSERT_EQ(scrolls.size(), 2u);
        for (uint32_t g = 0; g < 2; g++) {
            EXPECT_EQ(scrolls[g].u32("group"), g);
            EXPECT_EQ(scrolls[g].u32("not_read_a"), g * k.n);
            EXPECT_EQ(scrolls[g].u32("s_wrap"), 0x800u);
            EXPECT_EQ(scrolls[g].u32("t_wrap"), 0x800u);
            EXPECT_EQ(scrolls[g].u32("count"), k.n);
            EXPECT_EQ(scrolls[g].u32("t_step"), 0u);
        }
        EXPECT_EQ(static_cast<int32_t>(scrolls[0].u32("s_step")), k.s0);
        EXPECT_EQ(static_cast<int32_t>(scrolls[1].u32("s_step")), k.s1);
    }
}

TEST_F(TankAndFlyer, SightMarkNeedsRTheLookViewAndACamera) {
    const vaddr tank = slot(5), driver = slot(1);
    const vaddr camera = 0x80610000;
    with_state(tank, 5);
    const vaddr dps = with_state(driver, 1);
    write_u8(tank + cr::target, 1);
    write_u8(dps + 0x197, 1);
    write_u32(driver + cr::camera, camera);
    write_u8(camera + 0x23D, 2);
    call(game::tank_sight_mark, tank);
    EXPECT_EQ(read_u8(tank + cr::hidden_views_extra), 0);
    hold(1, 0x0010);
    call(game::tank_sight_mark, tank);
    EXPECT_EQ(read_u8(tank + cr::hidden_views_extra), 4);
    write_u8(state_of(5) + 0x84, 1);  // not under pad control
    write_u8(tank + cr::hidden_views_extra, 0);
    call(game::tank_sight_mark, tank);
    EXPECT_EQ(read_u8(tank + cr::hidden_views_extra), 0);
}

TEST_F(TankAndFlyer, SightMarkOfNoPlayerReadsNoPad) {
    const vaddr tank = slot(5);
    with_state(tank, 5);
    write_u8(td::multiplayer_flag, 1);
    write_u8(tank + cr::player, 255);
    call(game::tank_sight_mark, tank);
    EXPECT_EQ(read_u8(tank + cr::hidden_views_extra), 0);
}

TEST_F(TankAndFlyer, DriverReleaseAndWreck) {
    const vaddr tank = slot(2);
    const vaddr camera = 0x80610000;
    const vaddr ps = with_state(tank, 2);
    write_u32(tank + cr::camera, camera);
    write_u8(camera + 0x23D, 3);
    hold(1, 0x8010);
    write_u8(slot(1) + 0x10A, 1);
    call(game::tank_driver_release, tank);
    EXPECT_EQ(read_u8(tank + cr::sub_kind), 3);
    EXPECT_EQ(read_u8(tank + cr::hit_immunity), 255);
    EXPECT_EQ(read_u8(ps + 0x78), 41);
    EXPECT_EQ(read_u16(td::controller_pads + 6), 0x8000);
    EXPECT_EQ(read_u8(slot(1) + cr::hidden_views_extra), 8);
    EXPECT_EQ(read_u8(slot(1) + 0x10A), 0);
    const auto follows = neighbours.calls_to(game::fn::camera_follow_character);
    ASSERT_EQ(follows.size(), 1u);
    EXPECT_EQ(follows[0].u32("character"), 1u);
    const auto tints = neighbours.calls_to(game::fn::screen_tint_set);
    ASSERT_EQ(tints.size(), 1u);
    EXPECT_EQ(tints[0].u32("alpha"), 180u);
    EXPECT_EQ(tints[0].u32("view"), 3u);

    neighbours.fake(game::fn::empty_hook_3);
    const vaddr wreck = slot(6);
    for (int frame = 0; frame < 3; frame++) call(game::tank_wreck_update, wreck);
    EXPECT_EQ(neighbours.count(game::fn::empty_hook_3), 1u);
    EXPECT_EQ(neighbours.count(game::fn::char_update_driven), 3u);
    EXPECT_EQ(read_u8(wreck + cr::sub_kind), 3);
}

TEST_F(TankAndFlyer, RStopsTheTankAndSetsWeaponKind31) {
    driven_tank();
    const vaddr dps = state_of(0);
    write_u8(tank + cr::type, 40);
    write_f32(tank + cr::speed, 30.0f);
    write_u8(tank + cr::climb_rate, 40);
    hold(0, 0x0010, 60, 70);
    write_u8(td::current_char_slot, 4);
    call(game::tank_update, tank);
    EXPECT_EQ(read_f32(tank + cr::speed), 0.0f);
    EXPECT_EQ(read_f32(tank + cr::speed_target), 0.0f);
    EXPECT_EQ(read_u8(dps + 0x78), 31);
    EXPECT_EQ(read_u8(dps + 0x75), 31);
    EXPECT_EQ(read_u8(tank + cr::climb_rate), 0);
    EXPECT_EQ(read_u8(tank + cr::acceleration), 50);
    EXPECT_EQ(neighbours.count(game::fn::char_update_driven), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::attach_kind_message).back().words({"kind", "message", "argument"}),
              (std::vector<uint32_t>{25, 14, 0}))
        << "stopped: the brake lights off";
    hold(0, 0, 0, 70);
    call(game::tank_update, tank);
    EXPECT_EQ(read_u8(dps + 0x78), 0);
    EXPECT_EQ(read_f32(tank + cr::speed_target), 70.0f);
    // Standing while the hull turns by 700 (ten steps of 70): one tread
    // scrolls ten forward, the other ten back.
    neighbours.fake(game::fn::char_update_driven, [this](uint8_t*, recomp_context*) {
        game::store(rdram, tank, cr::yaw, static_cast<uint16_t>(game::load(rdram, tank, cr::yaw) + 700));
    });
    hold(0, 0);
    neighbours.clear_calls();
    call(game::tank_update, tank);
    const auto driven = neighbours.calls_to(game::fn::char_vertex_uv_scroll);
    neighbours.clear_calls();
    call(game::tank_tread_scroll, tank, 10u, static_cast<uint32_t>(-10));
    const auto direct = neighbours.calls_to(game::fn::char_vertex_uv_scroll);
    ASSERT_EQ(driven.size(), 2u);
    ASSERT_EQ(direct.size(), 2u);
    for (uint32_t g = 0; g < 2; g++) EXPECT_EQ(driven[g].u32("s_step"), direct[g].u32("s_step")) << g;
}

// The drive factor, the turn scale and the two tread mix factors each
// where they belong: the turn step 18 - 30 x 0.2 / 2 = 15 gives
// (7.5 + 9) x 1 = 16 units per step of steering; the requested speed is
// the stick's y times the drive factor; the treads mix the speed by the
// second factor and the request by the first once the request passes 4.
TEST_F(TankAndFlyer, DriveTurnAndTreadsUseTheirOwnFactors) {
    driven_tank();
    write_u8(tank + cr::type, 119);
    write_f32(tank + cr::speed, 30.0f);
    write_u16(tank + cr::yaw, 1000);
    const float factors[] = {2.0f, 0.2f, 0.25f, 0.5f};  // drive, turn scale, request mix, speed mix
    for (uint32_t i = 0; i < 4; i++) write_f32(td::drive_constants + 4 * i, factors[i]);
    const struct {
        int8_t stick_y;
        float request;
        int32_t tread;  // both treads: the hull does not turn
    } cases[] = {{20, 40.0f, 25}, {2, 4.0f, 30}, {-3, -6.0f, 13}};
    for (const auto& k : cases) {
        SCOPED_TRACE(int{k.stick_y});
        write_u8(tank + cr::climb_rate, 0);
        hold(0, 0, 40, k.stick_y);
        neighbours.clear_calls();
        call(game::tank_update, tank);
        EXPECT_EQ(read_u8(tank + cr::climb_rate), 10u) << "a quarter of the stick's 40";
        EXPECT_EQ(read_u16(tank + cr::heading_target), 1000u - 10u * 16u);
        EXPECT_EQ(read_f32(tank + cr::speed_target), k.request);
        const auto scrolls = neighbours.calls_to(game::fn::char_vertex_uv_scroll);
        ASSERT_EQ(scrolls.size(), 2u);
        for (uint32_t g = 0; g < 2; g++) EXPECT_EQ(static_cast<int32_t>(scrolls[g].u32("s_step")), -7 * k.tread) << g;
    }
}

// Z switches the tank to its move list 2, looked up by the real move-list
// routine, which takes the key as its second word (the first it never reads).
// A stalled vehicle gets no drive while its countdown runs, and the
// countdown runs one a frame whether the driver lives or not.
TEST_F(TankAndFlyer, StallCountsDownAndHoldsTheDriveForALiveOrDeadDriver) {
    driven_tank();
    const vaddr dps = state_of(0);
    write_u8(td::current_char_slot, 4);
    struct Case {
        uint8_t driver_life, stall_before, stall_after;
        float wanted;
    } cases[] = {{1, 0, 0, 70.0f}, {1, 3, 2, 0.0f}, {0, 3, 2, 0.0f}, {0, 0, 0, 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int{k.driver_life} * 10 + k.stall_before);
        write_u8(player + cr::life, k.driver_life);
        write_u8(tank + 0x89, k.stall_before);
        write_u8(dps + 0x78, 9);
        hold(0, 0, 0, 70);
        call(game::tank_update, tank);
        EXPECT_EQ(read_u8(tank + 0x89), k.stall_after);
        EXPECT_EQ(read_f32(tank + cr::speed_target), k.wanted);
        EXPECT_EQ(read_u8(dps + 0x78), 0) << "no aiming stop: weapon kind 0";
    }
}

TEST_F(TankAndFlyer, ZSwitchesTheTankToItsMoveList2) {
    namespace bf = game::behaviour_frame;
    namespace mk = game::move_key_entry;
    enter(game::fn::char_type_find_move.address, game::char_type_find_move);
    driven_tank();
    write_u8(tank + cr::type, 40);
    write_u8(td::current_char_slot, 4);
    write_u32(bf::current_character, tank);
    constexpr vaddr anims = 0x80602010, keys = 0x80603000;
    write_u32(bf::char_type_anim_tables + 4 * 40, anims);
    write_u32(anims - 16, keys);
    const uint32_t scripts[] = {0x80604000, 0x80604100};
    for (uint32_t k = 0; k < 2; k++) {
        write_u32(keys + mk::size * k + mk::script.offset, scripts[k]);
        write_u8(keys + mk::size * k + mk::key.offset, static_cast<uint8_t>(k + 1));
    }
    write_u32(keys + mk::size * 2 + mk::script.offset, 0);
    write_u16(td::pad_pressed, 0x2000);
    call(game::tank_update, tank);
    EXPECT_EQ(read_u32(tank + cr::move_script), scripts[1]);
    EXPECT_EQ(read_u16(tank + cr::move_timer), 0u);
}

// Aiming along the camera's centre ray, a player of the other side standing
// on it is found by the real ray-sphere test, which takes the ray's start, its
// direction and the sphere's centre by address: the crosshair shows it.
TEST_F(TankAndFlyer, TheCameraRayFindsAnEnemyOnIt) {
    enter(game::fn::ray_sphere_intersect.address, game::ray_sphere_intersect);
    const vaddr tank = slot(4), gunner = slot(0), enemy = slot(1);
    const vaddr tps = with_state(tank, 4);
    const vaddr gps = with_state(gunner, 0);
    constexpr vaddr cameras = 0x80620000, look_player = 0x80630000;
    write_u32(game::camera_records, cameras);
    write_u32(cameras + 0x3D4, look_player);  // the camera's player block: not looking through the sight
    write_u8(gps + 0x197, 1);                 // the gunner looks along the camera
    for (uint32_t k = 0; k < 3; k++) {
        write_f32(cameras + 0x2F8 + 4 * k, 0.0f);                 // eye
        write_f32(cameras + 0x2BC + 4 * k, k == 2 ? -1.0f : 0.0f);  // look point
    }
    write_f32(td::turret_constants + 4 * 10, 5000.0f);  // the ray's range
    write_u8(tank + cr::team, 1);
    write_u8(gunner + cr::team, 1);  // the gunner's own side is never aimed at
    write_u8(enemy + cr::team, 2);
    write_f32(enemy + cr::pos[2], -1000.0f);
    write_u8(td::player_count, 2);
    // The shell is aimed where the ray enters the sphere, 150 before its
    // centre, from a tank standing higher.
    write_f32(tank + cr::pos[1], 200.0f);
    call(game::shell_aim_error, tank, 0u, 0u, 0u, game::float_bits(-850.0f), 0u);
    const float error = ctx.f0.fl;
    ASSERT_GT(std::fabs(error), 0.0f);
    const float gain = 0.5f / std::fabs(error);
    write_f32(td::turret_constants + 4 * 11, gain);
    write_f32(tps + tt::pitch, 10.0f);
    game::tank_turret_aim_step(rdram, &ctx, tank, 0, 0, true, true);
    EXPECT_EQ(read_u8(look_player + 0x128) & 0x40, 0x40) << "the ray meets the enemy's sphere";
    const auto world = neighbours.calls_to(game::fn::col_segment_test).at(0);
    EXPECT_EQ(world.words({"x", "y", "z", "dx", "dy", "dz"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 0, game::float_bits(-1.0f)}))
        << "the world's line from the eye toward the look point";
    EXPECT_NEAR(read_f32(tps + tt::pitch), 10.0f + error * gain, 1e-4f);
    write_f32(enemy + cr::pos[0], 400.0f);
    game::tank_turret_aim_step(rdram, &ctx, tank, 0, 0, true, true);
    EXPECT_EQ(read_u8(look_player + 0x128) & 0x40, 0) << "150 is the sphere's radius: 400 aside misses";
}

// A driver in the first-person view turns the turret by the look angles
// alone: no ray is cast and the crosshair bit is left as it is.
TEST_F(TankAndFlyer, FirstPersonLookSetsTheTurretFromTheLookAngles) {
    const vaddr tank = slot(4), driver = slot(0);
    const vaddr tps = with_state(tank, 4);
    const vaddr dps = with_state(driver, 0);
    constexpr vaddr cameras = 0x80620000, look_player = 0x80630000;
    write_u32(game::camera_records, cameras);
    write_u32(cameras + 0x3D4, look_player);
    write_u8(dps + 0x197, 1);          // the driver looks through the sight: camera record 0
    write_u8(look_player + 0x197, 1);  // and that camera's player is in the first-person view
    write_u8(look_player + 0x128, 0x41);
    struct Case {
        float facing, tilt, look_yaw, look_pitch;
        int16_t yaw_joint, pitch_joint;
    } cases[] = {
        {30, 5, 0, -10, 300 * 50, -5 * 50},      // yaw -60, back into [0, 360]; pitch 10 - 5
        {300, 0, -590, 100, 80 * 50, 20 * 50},   // yaw 800 folds to 80; pitch -100 clamps to -20
        {200, -30, 170, -200, 300 * 50, 20 * 50},  // yaw -60; pitch 200 + 30 folds to -130, clamps to -20
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.facing);
        write_f32(tank + cr::facing, k.facing);
        write_f32(tank + cr::pitch, k.tilt);
        write_f32(look_player + 0x16C, k.look_yaw);
        write_f32(look_player + 0x170, k.look_pitch);
        write_f32(tps + tt::pitch, 33.0f);
        write_f32(tps + tt::yaw, 77.0f);
        neighbours.clear_calls();
        game::tank_turret_aim_step(rdram, &ctx, tank, 0, 0, true, true);
        EXPECT_EQ(static_cast<int16_t>(read_u16(tank + 0x2E4)), k.yaw_joint);
        EXPECT_EQ(static_cast<int16_t>(read_u16(tank + 0x2E6)), k.pitch_joint);
        EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 0u);
        EXPECT_EQ(read_u8(look_player + 0x128), 0x41);
    }
}

TEST_F(TankAndFlyer, SteeringDecaysByAQuarterAndSnapsWithinFour) {
    driven_tank();
    write_u8(tank + cr::climb_rate, 40);
    write_u16(tank + cr::yaw, 1000);
    write_f32(tank + cr::speed, 0.0f);
    hold(0, 0);
    // Turn step: r1 = 18, r = (9 + 9) x 1 = 18.
    for (int8_t expected : {30, 23, 18, 14, 11, 9, 7, 6, 5, 0}) {
        call(game::tank_update, tank);
        EXPECT_EQ(static_cast<int8_t>(read_u8(tank + cr::climb_rate)), expected);
        EXPECT_EQ(read_u16(tank + cr::heading_target), static_cast<uint16_t>(1000 - expected * 18));
    }
    EXPECT_TRUE(read_u32(tank + cr::state_flags) & 0x40);
}

TEST_F(TankAndFlyer, TurretPublishesItsJointAngles) {
    const vaddr tank = slot(4);
    const vaddr ps = with_state(tank, 4);
    write_u32(tank + cr::class_word, 7);
    write_f32(ps + tt::pitch, 95.0f);
    write_f32(ps + tt::yaw, 359.9f);
    call(game::tank_update, tank);  // no driver: no aim, but the angles still go out
    EXPECT_EQ(static_cast<int16_t>(read_u16(tank + 0x2E6)), -4000);
    EXPECT_EQ(static_cast<int16_t>(read_u16(tank + 0x2E4)), 17995);
    EXPECT_FLOAT_EQ(read_f32(ps + tt::pitch), 80.0f);
}

TEST_F(TankAndFlyer, ComputerAimWithoutATargetDecaysAndReadsNoSlotPast24) {
    const vaddr tank = slot(4);
    const vaddr ps = with_state(tank, 4);
    write_u8(state_of(0) + 0x84, 1);  // the controller's player is not under pad control
    with_state(slot(0), 0);
    write_u32(tank + cr::class_word, 7);
    write_f32(td::turret_constants + 4 * 6, 0.5f);
    for (int8_t t : {-1, 25, 127}) {
        SCOPED_TRACE(t);
        write_f32(ps + tt::pitch, 40.0f);
        write_f32(ps + tt::yaw, 100.0f);
        write_u8(ps + tt::target, static_cast<uint8_t>(t));
        call(game::tank_update, tank);
        EXPECT_FLOAT_EQ(read_f32(ps + tt::pitch), 20.0f);
        EXPECT_FLOAT_EQ(read_f32(ps + tt::yaw), 50.0f);
    }
}

// A computer gunner aims at its target slot: the pitch moves by the shell's
// aim error at the target (its elevation over the hull's pitch, the range
// offset 400 per step of its aim error) times the gain.
TEST_F(TankAndFlyer, ComputerAimClimbsByTheShellsErrorAtItsTarget) {
    const vaddr tank = slot(4), target = slot(7);
    const vaddr ps = with_state(tank, 4);
    write_u8(state_of(0) + 0x84, 1);  // the controller's player is not under pad control
    with_state(slot(0), 0);
    write_u32(tank + cr::class_word, 7);
    game::write_vec3(rdram, tank + cr::pos.offset, {50.0f, 0.0f, 80.0f});
    write_f32(tank + cr::pitch, 4.0f);
    game::write_vec3(rdram, target + cr::pos.offset, {300.0f, -40.0f, -1000.0f});
    write_f32(ps + tt::pitch, 10.0f);
    write_f32(ps + tt::yaw, 0.0f);
    write_u8(ps + tt::target, 7);
    write_u8(ps + tt::aim_error, 2);
    call(game::shell_aim_error, tank, game::float_bits(10.0f - 4.0f), game::float_bits(300.0f),
         game::float_bits(-40.0f), game::float_bits(-1000.0f), game::float_bits(800.0f));
    const float error = ctx.f0.fl;
    ASSERT_GT(std::fabs(error), 0.0f);
    const float gain = 0.5f / std::fabs(error);
    write_f32(td::turret_constants + 4 * 5, gain);
    call(game::tank_update, tank);
    EXPECT_FLOAT_EQ(read_f32(ps + tt::pitch), 10.0f + error * gain);

    // The yaw turns an eighth of the way to the target's bearing in the
    // hull's frame (the hull pitched 4 degrees), 10 degrees past it per step
    // of aim error. The target bears 180 - atan(250 / 1080) = 166.97 from
    // the hull's facing 0: the goal is -166.97 tilted by the pitch, 193.06,
    // plus 20, 146.94 the other way round from 0; the yaw turns an eighth of
    // that, kept within 0..360.
    test::plant_game_maths(rdram);
    write_f32(game::turning_data::units_per_radian, 32768.0f / std::numbers::pi_v<float>);
    const float radian = std::numbers::pi_v<float> / 180.0f;
    for (uint32_t c : {1u, 2u, 3u}) write_f32(td::turret_constants + 4 * c, radian);
    write_f32(td::turret_constants + 4 * 4, 1.0f / radian);
    write_f32(ps + tt::yaw, 0.0f);
    call(game::tank_update, tank);
    EXPECT_NEAR(read_f32(ps + tt::yaw), 360.0f - 146.94f / 8.0f, 0.01f);
}

// The bearing and distance routines are the ones of the function tables,
// so a replacement of either turns the turret: the computer aim leads by
// the distance routine's answer and stands its target's record at the
// predicted point while the bearing and the shell's error are taken, then
// puts it back; the assist hands the bearing routine each candidate.
TEST_F(TankAndFlyer, TurretTakesBearingsThroughTheBearingRoutine) {
    test::plant_game_maths(rdram);
    const vaddr tank = slot(4), target = slot(7);
    const vaddr ps = with_state(tank, 4);
    write_u8(state_of(0) + 0x84, 1);  // the controller's player is not under pad control
    with_state(slot(0), 0);
    write_u32(tank + cr::class_word, 7);
    game::write_vec3(rdram, tank + cr::pos.offset, {50.0f, 0.0f, 80.0f});
    game::write_vec3(rdram, target + cr::pos.offset, {300.0f, -40.0f, -1000.0f});
    write_f32(target + cr::speed, 20.0f);
    write_f32(target + cr::facing, 0.5f);  // radians once times the planted factor 1
    write_u8(ps + tt::target, 7);
    struct Seen {
        vaddr from, to;
        float x, z;
    };
    std::vector<Seen> bearings;
    neighbours.fake(game::fn::char_facing_offset_to, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::char_facing_offset_to);
        const vaddr t = received.address("target");
        bearings.push_back({received.address("character"), t, read_f32(t + cr::pos.offset), read_f32(t + cr::pos.offset + 8)});
        c->f0.fl = 12.5f;
    });
    std::vector<std::pair<vaddr, vaddr>> measured;
    neighbours.fake(game::fn::char_distance_xz, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::char_distance_xz);
        measured.emplace_back(received.address("a"), received.address("b"));
        c->f0.fl = 1000.0f;
    });
    std::vector<float> aimed;
    neighbours.fake(game::fn::shell_aim_error, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::shell_aim_error);
        aimed = {received.f32("target_x"), received.f32("target_z")};
        c->f0.fl = 0.0f;
    });
    call(game::tank_update, tank);
    const float lead = 20.0f * 1000.0f / 200.0f;
    EXPECT_EQ(measured, (std::vector<std::pair<vaddr, vaddr>>{{tank, target}}));
    ASSERT_EQ(bearings.size(), 1u);
    EXPECT_EQ(bearings[0].from, tank);
    EXPECT_EQ(bearings[0].to, target);
    EXPECT_NEAR(bearings[0].x, 300.0f + std::sin(0.5f) * lead, 0.01f) << "the predicted point, in the record";
    EXPECT_NEAR(bearings[0].z, -1000.0f + std::cos(0.5f) * lead, 0.01f);
    ASSERT_EQ(aimed.size(), 2u);
    EXPECT_EQ(aimed[0], bearings[0].x) << "the shell's error at the same point";
    EXPECT_EQ(aimed[1], bearings[0].z);
    EXPECT_EQ(read_f32(target + cr::pos[0]), 300.0f) << "put back";
    EXPECT_EQ(read_f32(target + cr::pos[2]), -1000.0f);

    // Pad aim: every candidate the cone test looks at is handed over whole.
    write_u8(state_of(0) + 0x84, 0);
    driven_tank();
    write_u32(target + cr::flags, 0x40);
    write_u32(slot(9) + cr::flags, 0x40);
    bearings.clear();
    hold(0, 0);
    call(game::tank_update, tank);
    std::vector<vaddr> candidates;
    for (const Seen& s : bearings) {
        EXPECT_EQ(s.from, tank);
        candidates.push_back(s.to);
    }
    EXPECT_EQ(candidates, (std::vector<vaddr>{target, slot(9)}));
}

TEST_F(TankAndFlyer, AssistMovesThePitchBy4FrameTimesAtMost) {
    const vaddr target = slot(7);
    driven_tank();
    const vaddr ps = state_of(4);
    write_f32(td::turret_constants + 4 * 7, 5000.0f);  // assist range
    write_f32(td::shell_constants + 4 * 1, 0.0f);
    write_f32(game::character_frame::frame_time, 0.5f);
    // A target straight along the turret.
    write_f32(tank + cr::facing, 0.0f);
    write_f32(target + cr::pos[0], 0.0f);
    write_f32(target + cr::pos[2], -1000.0f);
    write_u32(target + cr::flags, 0x40);
    write_u16(target + cr::head_top_y, static_cast<uint16_t>(-5000));  // far below: the shell lands long
    call(game::char_facing_offset_to, tank, target);
    write_f32(ps + tt::yaw, ctx.f0.fl < 0 ? ctx.f0.fl + 360.0f : ctx.f0.fl);
    write_f32(ps + tt::pitch, 10.0f);
    hold(0, 0);
    call(game::tank_update, tank);
    EXPECT_FLOAT_EQ(read_f32(ps + tt::pitch), 12.0f);
    write_u32(target + cr::flags, 0);  // not targetable in single player: the pitch decays
    write_f32(td::turret_constants + 4 * 9, 0.5f);
    call(game::tank_update, tank);
    EXPECT_FLOAT_EQ(read_f32(ps + tt::pitch), 6.0f);

    // A target off the axis and a gain that keeps the step inside the limit:
    // the pitch moves by the shell's aim error at the target's head (no
    // range offset) times the gain.
    write_u32(target + cr::flags, 0x40);
    write_f32(target + cr::pos[0], 300.0f);
    write_f32(tank + cr::pos[0], 50.0f);
    write_f32(tank + cr::pos[2], 80.0f);
    call(game::char_facing_offset_to, tank, target);
    write_f32(ps + tt::yaw, ctx.f0.fl < 0 ? ctx.f0.fl + 360.0f : ctx.f0.fl);
    call(game::shell_aim_error, tank, game::float_bits(0.0f), game::float_bits(300.0f), game::float_bits(-5000.0f), game::float_bits(-1000.0f),
         game::float_bits(0.0f));
    const float error = ctx.f0.fl;
    ASSERT_GT(std::fabs(error), 0.0f);
    const float gain = 0.5f / std::fabs(error);
    write_f32(td::turret_constants + 4 * 8, gain);
    call(game::tank_update, tank);
    EXPECT_FLOAT_EQ(read_f32(ps + tt::pitch), 6.0f + error * gain);
}

TEST_F(TankAndFlyer, MultiplayerVehicleOfNoPlayerNeitherDrivesNorAims) {
    const vaddr tank = slot(4);
    const vaddr ps = with_state(tank, 4);
    write_u8(td::multiplayer_flag, 1);
    write_u8(tank + cr::player, 255);
    write_u32(tank + cr::class_word, 7);
    write_f32(tank + cr::speed_target, 9.0f);
    write_f32(ps + tt::pitch, 30.0f);
    write_f32(ps + tt::yaw, 10.0f);
    write_u8(td::gunner_table, 3);  // a gunner past the camera records is never used
    call(game::tank_update, tank);
    EXPECT_EQ(read_f32(tank + cr::speed_target), 9.0f);
    EXPECT_EQ(neighbours.count(game::fn::pickup_release), 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(tank + 0x2E6)), -1500);
    EXPECT_EQ(static_cast<int16_t>(read_u16(tank + 0x2E4)), 500);
}

// A multiplayer tank of slot 4 driven by the player of slot 1, its power-up
// flags and time left planted.
class MultiplayerTank : public TankAndFlyer {
protected:
    static constexpr vaddr driver = slot(1);
    vaddr dps = 0;
    void SetUp() override {
        TankAndFlyer::SetUp();
        with_state(tank, 4);
        dps = with_state(driver, 1);
        write_u8(td::multiplayer_flag, 1);
        write_u8(tank + cr::player, 1);
        write_u32(tank + cr::class_word, 7);
        write_u8(driver + cr::life, 1);
        write_u8(td::current_char_slot, 4);
    }
    void powerups(uint8_t flags, uint16_t left) {
        write_u8(dps + 0x128, flags);
        write_u16(dps + 0x12C, left);
    }
    uint16_t left() { return read_u16(dps + 0x12C); }
    size_t releases() {
        const auto calls = neighbours.calls_to(game::fn::pickup_release);
        for (const auto& c : calls) EXPECT_EQ(c.words({"slot", "mode"}), (std::vector<uint32_t>{1, 0}));
        return calls.size();
    }
};

// Timed immunity keeps the tank immune while its time counts down by the
// frame's ticks; running out releases the pickup once and ends the immunity.
// A timed power-up whose time is out is released.
TEST_F(MultiplayerTank, PowerUpTimersCountDownByTicksAndReleaseOnce) {
    powerups(0x80, 5);
    call(game::tank_update, tank);
    EXPECT_EQ(read_u8(tank + cr::hit_immunity), 255);
    EXPECT_EQ(left(), 3u);
    EXPECT_EQ(releases(), 0u);
    powerups(0x80, 2);
    call(game::tank_update, tank);
    EXPECT_EQ(left(), 0u);
    EXPECT_EQ(read_u8(tank + cr::hit_immunity), 0);
    EXPECT_EQ(releases(), 1u);
    call(game::tank_update, tank);
    EXPECT_EQ(releases(), 1u) << "once";

    neighbours.clear_calls();
    powerups(0x10, 4);
    call(game::tank_update, tank);
    EXPECT_EQ(releases(), 0u);
    EXPECT_EQ(left(), 4u) << "only immunity counts down here";
    powerups(0x10, 0);
    call(game::tank_update, tank);
    EXPECT_EQ(releases(), 1u);
    write_u8(driver + cr::life, 0);
    call(game::tank_update, tank);
    EXPECT_EQ(releases(), 1u) << "a dead driver's power-ups wait";
}

// Boost, with A held and time left: the pad's stick y becomes 80 and the
// drive doubles; its time counts down and running out releases it once.
// Stopping to aim in multiplayer needs the driver's aim-while-moving flag.
TEST_F(MultiplayerTank, BoostAndTheStopToAim) {
    hold(1, 0x8000, 0, 10);
    powerups(0x01, 5);
    call(game::tank_update, tank);
    EXPECT_EQ(read_u8(td::controller_pads + 6 + 3), 80);
    EXPECT_EQ(read_f32(tank + cr::speed_target), 160.0f);
    EXPECT_EQ(left(), 3u);
    powerups(0x01, 2);
    call(game::tank_update, tank);
    EXPECT_EQ(left(), 0u);
    EXPECT_EQ(releases(), 1u);
    hold(1, 0x8000, 0, 10);
    call(game::tank_update, tank);
    EXPECT_EQ(read_f32(tank + cr::speed_target), 10.0f) << "no time left: no boost";
    EXPECT_EQ(releases(), 1u);
    powerups(0x01, 5);
    hold(1, 0, 0, 10);
    call(game::tank_update, tank);
    EXPECT_EQ(read_f32(tank + cr::speed_target), 10.0f) << "A not held";
    EXPECT_EQ(left(), 5u);

    for (const uint8_t flags : {uint8_t{0}, uint8_t{0x02}}) {
        powerups(flags, 0);
        hold(1, 0x0010, 0, 10);
        call(game::tank_update, tank);
        EXPECT_EQ(read_f32(tank + cr::speed_target), flags != 0 ? 0.0f : 10.0f) << int{flags};
        EXPECT_EQ(read_u8(dps + 0x78), flags != 0 ? 31 : 0);
    }
}

// A player's tank nobody drives still fires on Z held on its pad.
TEST_F(TankAndFlyer, AnUndrivenPlayersTankFiresOnZHeld) {
    write_u32(tank + cr::class_word, 7);
    for (const uint16_t held : {uint16_t{0}, uint16_t{0x2000}}) {
        write_u16(tank + 0x244, 0);
        write_u32(td::current_buttons, 0);
        hold(0, held);
        neighbours.clear_calls();
        call(game::tank_update, tank);
        EXPECT_EQ(neighbours.count(game::fn::player_timer_store), 1u);
        EXPECT_EQ(read_u16(tank + 0x244), held != 0 ? 1 : 0) << held;
    }
}

// An empty tank in single player takes its player in when touched: a
// running jump throws the player up (the boarding jump the next frames
// catch), a fall from above 70 within 100 is caught at once; a carried
// player, one holding a weapon, a tank not open to boarding or no touch
// does nothing.
TEST_F(TankAndFlyer, AnEmptyTankTakesItsPlayerIn) {
    write_u32(tank + cr::class_word, 7);
    write_u8(td::current_char_slot, 4);
    const vaddr pps = with_state(player, 0);
    write_f32(tank + cr::pos[0], 50.0f);
    struct Case {
        const char* what;
        float wanted, rise, height;
        uint8_t owner, weapon;
        uint32_t contact, tank_flags;
        float x;
        int react, catches;
    } cases[] = {
        {"running jump", 20, 12, 0, 0, 0, 1, 0x400, 0, 1, 0},
        {"fall within 100", 0, 0, 80, 0, 0, 1, 0x400, 0, 0, 1},
        {"fall too far", 0, 0, 80, 0, 0, 1, 0x400, -60, 0, 0},
        {"too low", 0, 0, 70, 0, 0, 1, 0x400, 0, 0, 0},
        {"carried", 20, 12, 80, 3, 0, 1, 0x400, 0, 0, 0},
        {"holding a weapon", 20, 12, 80, 0, 9, 1, 0x400, 0, 0, 0},
        {"not open", 20, 12, 80, 0, 0, 1, 0, 0, 0, 0},
        {"not touched", 20, 12, 80, 0, 0, 2, 0x400, 0, 0, 0},
    };
    for (const Case& k : cases) {
        write_f32(player + cr::speed_target, k.wanted);
        write_f32(player + cr::speed_y, k.rise);
        write_f32(player + cr::floor_dist, k.height);
        write_f32(player + cr::pos[0], k.x);
        write_u8(player + cr::owner, k.owner);
        write_u8(pps + 0x78, k.weapon);
        write_u32(td::char_contact_mask, k.contact);
        write_u32(tank + cr::alert_flags, k.tank_flags);
        neighbours.clear_calls();
        call(game::tank_update, tank);
        const auto reacts = neighbours.calls_to(game::fn::char_owner_react);
        const auto catches = neighbours.calls_to(game::fn::char_catch_target);
        ASSERT_EQ(reacts.size(), static_cast<size_t>(k.react)) << k.what;
        ASSERT_EQ(catches.size(), static_cast<size_t>(k.catches)) << k.what;
        if (k.react != 0) {
            EXPECT_EQ(reacts[0].words({"thrower", "speed", "gravity", "move", "joint"}),
                      (std::vector<uint32_t>{tank, game::float_bits(68.0f), game::float_bits(4.0f), 13, 5}));
        }
        if (k.catches != 0) {
            EXPECT_EQ(catches[0].u32("no_height_test"), 1u) << k.what;
        }
    }
    write_u8(tank + cr::default_key, 13);
    write_u32(td::char_contact_mask, 0);
    neighbours.clear_calls();
    call(game::tank_update, tank);
    const auto catches = neighbours.calls_to(game::fn::char_catch_target);
    ASSERT_EQ(catches.size(), 1u) << "the boarding jump under way";
    EXPECT_EQ(catches[0].words({"catcher", "reach", "hold_word", "hold_bits", "hide", "move", "cooldown", "hold",
                                "no_height_test", "voice"}),
              (std::vector<uint32_t>{tank, game::float_bits(180.0f), 5, 0x44, 1, 16, 255, 0, 0, 0}));
}

// The ridden creature.

TEST_F(TankAndFlyer, RideOf60StepsGivesNoCueAnd61One) {
    const vaddr creature = slot(9);
    write_u8(rc::frame_steps, 1);
    for (uint8_t steps : {60, 61}) {
        SCOPED_TRACE(steps);
        neighbours.clear_calls();
        write_u8(creature + 0x83, 0);
        for (uint8_t i = 0; i < steps; i++) {
            write_u8(creature + 0x87, 1);
            call(game::ridden_creature_update, creature);
        }
        EXPECT_EQ(read_u8(creature + 0x83), steps);
        call(game::ridden_creature_update, creature);
        EXPECT_EQ(read_u8(creature + 0x83), 0);
        EXPECT_EQ(neighbours.count(game::fn::char_effect_cue_300_1800), steps == 61 ? 1u : 0u);
        if (steps == 61) {
            EXPECT_EQ(read_u32(rc::current_command_word), rc::dismount_cue);
            EXPECT_EQ(read_u32(rc::current_char), creature);
        }
    }
}

TEST_F(TankAndFlyer, RiddenCreatureTurnsToTheRidersFacing) {
    const vaddr creature = slot(9);
    write_u8(rc::frame_steps, 2);
    write_u16(slot(0) + cr::heading, 0x1234);
    write_u32(creature + cr::move_script, 0x80123456);
    write_u8(creature + 0x87, 1);
    call(game::ridden_creature_update, creature);  // counter 2: boarding
    EXPECT_EQ(read_u32(creature + cr::move_script), 0x80123456u);
    for (int i = 0; i < 2; i++) {
        write_u8(creature + 0x87, 1);
        call(game::ridden_creature_update, creature);
    }
    EXPECT_EQ(read_u32(creature + cr::move_script), 0u);
    EXPECT_EQ(read_u8(creature + cr::default_key), 4);
    const auto turns = neighbours.calls_to(game::fn::char_turn_towards);
    ASSERT_FALSE(turns.empty());
    EXPECT_EQ(turns.back().u32("rate"), 3u);
    EXPECT_EQ(turns.back().u32("target"), 0x1234u);
    EXPECT_EQ(read_u8(creature + 0x87), 0);
    // Steering kind 3 counts but is never steered; the counter stops at 100.
    const vaddr other = slot(10);
    write_u8(other + cr::shape_selector, 3);
    write_u8(other + 0x83, 99);
    write_u8(other + 0x87, 1);
    call(game::ridden_creature_update, other);
    write_u8(other + 0x87, 1);
    call(game::ridden_creature_update, other);
    EXPECT_EQ(read_u8(other + 0x83), 101);
    EXPECT_EQ(read_u8(other + cr::default_key), 0);
}

// The dismount cue sounds on the rider: the player's record is the current
// character while it plays, the creature's again after.
TEST_F(TankAndFlyer, TheDismountCuePlaysOnTheRider) {
    const vaddr creature = slot(9);
    vaddr current = 0;
    neighbours.fake(game::fn::char_effect_cue_300_1800, [&](uint8_t* r, recomp_context*) {
        current = game::read_u32(r, rc::current_char);
        EXPECT_EQ(game::read_u32(r, rc::current_command_word), rc::dismount_cue);
    });
    write_u32(rc::current_char, creature);
    write_u8(creature + 0x83, 70);
    call(game::ridden_creature_update, creature);
    ASSERT_EQ(neighbours.count(game::fn::char_effect_cue_300_1800), 1u);
    EXPECT_EQ(current, slot(0));
    EXPECT_EQ(read_u32(rc::current_char), creature);
}

// The branches of one update: land or water step, the steering mode a kind
// chooses, the heading a dismounted creature keeps turning to, and the
// facing and the movement delta on both axes.
TEST_F(TankAndFlyer, RiddenCreatureStepsSteersAndMeasuresItsMove) {
    const vaddr creature = slot(9);
    write_u8(rc::frame_steps, 3);
    write_u16(slot(0) + cr::heading, 0x2345);
    const struct {
        const char* what;
        uint8_t ridden, counter, kind, busy, mode;
        uint8_t mode_after;
        uint16_t target_after;
        bool water;
    } rows[] = {
        {"steered, kind 2: the held mode", 1, 10, 2, 0, 0, 2, 0x2345, false},
        {"steered, kind 0: turns to the rider", 1, 10, 0, 0, 0, 4, 0x2345, false},
        {"dismounted in mode 4: its own heading", 0, 10, 0, 0, 4, 4, 0x0777, false},
        {"in water: the water step", 0, 0, 0, 5, 0, 0, 0x1111, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u8(creature + 0x87, r.ridden);
        write_u8(creature + 0x83, r.counter);
        write_u8(creature + cr::shape_selector, r.kind);
        write_u8(creature + cr::action_hold, r.busy);
        write_u8(creature + cr::default_key, r.mode);
        write_u16(creature + cr::heading, 0x0777);
        write_u16(creature + cr::heading_target, 0x1111);
        call(game::ridden_creature_update, creature);
        EXPECT_EQ(read_u8(creature + cr::default_key), r.mode_after);
        EXPECT_EQ(read_u16(creature + cr::heading_target), r.target_after);
        EXPECT_EQ(neighbours.count(game::fn::char_hold_step), r.water ? 1u : 0u);
        EXPECT_EQ(neighbours.count(game::fn::char_run_move), r.water ? 0u : 1u);
        EXPECT_EQ(neighbours.count(game::fn::char_turn_towards), r.mode_after == 4 ? 1u : 0u);
    }
    // Yaw 0x6000 plus a quarter turn is 0xA000: -24576 as a signed value.
    write_u16(creature + cr::yaw, 0x6000);
    write_f32(creature + cr::pos[0], 5.0f);
    write_f32(creature + cr::prev_pos[0], 2.0f);
    write_f32(creature + cr::pos[2], -7.0f);
    write_f32(creature + cr::prev_pos[2], 4.5f);
    call(game::ridden_creature_update, creature);
    EXPECT_FLOAT_EQ(read_f32(creature + cr::facing), -135.0f);
    EXPECT_FLOAT_EQ(read_f32(creature + 0xBC), 3.0f);
    EXPECT_FLOAT_EQ(read_f32(creature + 0x148), -11.5f);
}

TEST_F(TankAndFlyer, DeadCreatureIsNotPlaced) {
    const vaddr creature = slot(9);
    write_u16(creature + cr::yaw, 0);
    write_f32(creature + cr::pos[0], 5.0f);
    write_f32(creature + cr::prev_pos[0], 2.0f);
    call(game::ridden_creature_update, creature);
    EXPECT_FLOAT_EQ(read_f32(creature + cr::facing), 90.0f);
    EXPECT_FLOAT_EQ(read_f32(creature + 0xBC), 3.0f);
    ASSERT_EQ(neighbours.count(game::fn::scene_char_place), 1u);
    const auto place = neighbours.calls_to(game::fn::scene_char_place)[0];
    EXPECT_EQ(place.address("character"), creature);
    EXPECT_EQ(place.words({"slot", "track"}), (std::vector<uint32_t>{0, 0xFFFFFFFFu})) << "slot 0, no track";
    neighbours.fake(game::fn::char_check_dead, 1);
    call(game::ridden_creature_update, creature);
    EXPECT_EQ(neighbours.count(game::fn::scene_char_place), 1u);
}

// The flyer.

namespace fd = game::flyer_data;

TEST_F(TankAndFlyer, FlyerTakesOffOnAOrBAndLandsWithBReleased) {
    const vaddr f = slot(2);
    neighbours.fake_all(game::fn::char_link_to, game::fn::char_move_speed_update, game::fn::pad_stick_magnitude,
                        game::fn::char_set_animation, game::fn::char_voice_cue_300_1800,
                        game::fn::char_spawn_from_command, game::fn::char_distance_xz);
    neighbours.fake(game::fn::pad_stick_magnitude, [](uint8_t*, recomp_context* x) { x->f0.fl = 0.0f; });
    write_u8(fd::current_char_slot, 2);
    write_u32(fd::current_char, f);
    write_f32(f + cr::water_y, -1000.0f);
    write_f32(f + cr::pos[1], 10.0f);
    call(game::flyer_control_update, f);
    EXPECT_EQ(read_u8(f + fd::flight), 0);
    EXPECT_EQ(read_u8(f + cr::default_key), 7);
    // On the ground the stick sets the heading to steer to, from the view's yaw.
    neighbours.fake(game::fn::pad_stick_magnitude, [](uint8_t*, recomp_context* x) { x->f0.fl = 50.0f; });
    test::plant_game_maths(rdram);
    write_f32(game::turning_data::units_per_radian, 32768.0f / std::numbers::pi_v<float>);
    hold(0, 0, 60, 80);
    write_u32(fd::view_yaw16, 0x100);
    call(game::flyer_control_update, f);
    EXPECT_EQ(load(rdram, f, cr::heading_target), 0x4000 - 6712 + 0x100) << "atan2(-60, 80) in steps, from the view's yaw";
    hold(0, 0);
    neighbours.fake(game::fn::pad_stick_magnitude, [](uint8_t*, recomp_context* x) { x->f0.fl = 0.0f; });
    for (uint16_t press : {0x8000, 0x4000}) {
        SCOPED_TRACE(press);
        write_u8(f + fd::flight, 0);
        write_u16(fd::pad_pressed, press);
        call(game::flyer_control_update, f);
        EXPECT_EQ(read_u8(f + fd::flight), 1);
        EXPECT_EQ(read_u8(f + cr::default_key), 8);
    }
    // In flight, touching the floor (height 0) with B held goes on flying,
    // thrusting with its own acceleration and brake.
    write_u16(fd::pad_pressed, 0);
    hold(0, 0x4000);
    write_f32(fd::constants + 4 * 10, 0.25f);
    call(game::flyer_control_update, f);
    EXPECT_EQ(read_u8(f + fd::flight), 1);
    EXPECT_EQ(read_f32(f + cr::speed_y), 20.0f);
    const auto thrust = neighbours.calls_to(game::fn::char_move_speed_update).back();
    EXPECT_EQ(thrust.f32("acceleration"), 1.5f);
    EXPECT_EQ(thrust.f32("brake"), 0.25f);
    const auto flap = neighbours.calls_to(game::fn::char_set_animation).back();
    EXPECT_EQ(flap.f32("blend"), 9.0f);
    hold(0, 0);
    call(game::flyer_control_update, f);
    EXPECT_EQ(read_u8(f + fd::flight), 0);
    EXPECT_EQ(read_f32(f + cr::pitch), 20.0f);  // levelled, then the flight's lift
}

TEST_F(TankAndFlyer, FlyerSpawnsOnZOnlyInRoom60UnderFiveType37AtMostEvery4Frames) {
    const vaddr f = slot(2);
    neighbours.fake_all(game::fn::char_link_to, game::fn::char_move_speed_update, game::fn::pad_stick_magnitude,
                        game::fn::char_set_animation, game::fn::char_voice_cue_300_1800,
                        game::fn::char_spawn_from_command, game::fn::char_distance_xz);
    neighbours.fake(game::fn::pad_stick_magnitude, [](uint8_t*, recomp_context* x) { x->f0.fl = 0.0f; });
    write_u8(fd::current_char_slot, 2);
    write_u32(fd::current_char, f);
    write_f32(f + cr::water_y, -1000.0f);
    write_f32(f + cr::pos[1], 200.0f);
    write_f32(f + cr::floor_dist, 200.0f);
    write_u8(f + fd::flight, 1);
    write_u16(fd::pad_pressed, 0x2000);
    write_u32(fd::current_room, 59);
    call(game::flyer_control_update, f);
    EXPECT_EQ(neighbours.count(game::fn::char_spawn_from_command), 0u);
    write_u32(fd::current_room, 60);
    for (int frame = 0; frame < 9; frame++) {
        write_f32(f + cr::floor_dist, 200.0f);
        call(game::flyer_control_update, f);
    }
    EXPECT_EQ(neighbours.count(game::fn::char_spawn_from_command), 3u);  // frames 0, 4 and 8
    EXPECT_EQ(read_u32(fd::current_command_word), 6u);
    for (uint32_t n = 1; n <= 5; n++) {
        write_u32(slot(10 + n), 3);
        write_u8(slot(10 + n) + cr::type, 37);
    }
    neighbours.clear_calls();
    write_u8(f + fd::spawn_cooldown, 0);
    call(game::flyer_control_update, f);
    EXPECT_EQ(neighbours.count(game::fn::char_spawn_from_command), 0u);
}

TEST_F(TankAndFlyer, BusyFlyerDropsItsLoadWithoutACue) {
    const vaddr f = slot(2), load_char = slot(6);
    write_u8(f + cr::action_hold, 5);
    write_u8(f + cr::link, 106);
    write_f32(f + cr::speed, 12.0f);
    write_u8(load_char + cr::link_back, 102);
    write_u32(load_char + cr::flags, 0x401);
    call(game::flyer_control_update, f);
    EXPECT_EQ(read_u8(f + cr::link), 0);
    EXPECT_EQ(read_u8(load_char + cr::link_back), 0);
    EXPECT_EQ(read_u8(load_char + cr::default_key), 33);
    EXPECT_EQ(read_u32(load_char + cr::flags), 0x1u);
    EXPECT_EQ(read_f32(load_char + cr::speed), 12.0f);
    EXPECT_EQ(neighbours.count(game::fn::char_effect_cue_300_1800), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_hold_step), 1u);
}

// The facing follows the yaw read as signed with a quarter turn added past
// 16 bits: yaws 0x4000 to 0x7FFF face 180 to 270, not a turn less.
TEST_F(TankAndFlyer, FlyerFacingIsTheSignedYawPlusAQuarterTurn) {
    const vaddr f = slot(2);
    const struct {
        uint16_t yaw;
        float facing;
    } cases[] = {{0x5000, 202.5f}, {0x7FFF, 269.9945068359375f}, {0x2000, 135.0f}, {0x9000, -67.5f}, {0xC000, 0.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.yaw);
        write_u8(f + cr::action_hold, 5);  // busy: the facing is all the frame writes of the yaw
        write_u16(f + cr::yaw, k.yaw);
        call(game::flyer_control_update, f);
        EXPECT_EQ(read_f32(f + cr::facing), k.facing);
    }
}

TEST_F(TankAndFlyer, FlyerTargetsTheNearestStandingType156Or157) {
    const vaddr f = slot(2);
    neighbours.fake_all(game::fn::char_link_to, game::fn::char_move_speed_update, game::fn::pad_stick_magnitude,
                        game::fn::char_set_animation, game::fn::char_voice_cue_300_1800,
                        game::fn::char_spawn_from_command);
    neighbours.fake(game::fn::pad_stick_magnitude, [](uint8_t*, recomp_context* x) { x->f0.fl = 0.0f; });
    write_u8(fd::current_char_slot, 2);
    write_u32(fd::current_char, f);
    write_f32(f + cr::water_y, -1000.0f);
    write_f32(f + cr::pos[1], 300.0f);
    write_f32(f + cr::floor_dist, 300.0f);
    write_u8(f + fd::flight, 1);
    struct Candidate {
        uint32_t slot;
        uint8_t type, life;
        float x, height;
    };
    for (const Candidate& k : {Candidate{5, 156, 1, 500, 0}, Candidate{6, 157, 1, 300, 0}, Candidate{7, 157, 0, 100, 0},
                               Candidate{8, 156, 1, 50, 2}, Candidate{9, 12, 1, 10, 0}, Candidate{10, 156, 1, 300, 0}}) {
        const vaddr t = slot(k.slot);
        write_u32(t, 3);
        write_u8(t + cr::type, k.type);
        write_u8(t + cr::life, k.life);
        write_f32(t + cr::pos[0], k.x);
        write_f32(t + cr::floor_dist, k.height);
    }
    call(game::flyer_control_update, f);
    EXPECT_EQ(read_u8(f + cr::target_slot), 6);  // slot 10 is as near, not nearer
    for (uint32_t n : {5u, 6u, 10u}) write_f32(slot(n) + cr::pos[0], 1500.0f);
    call(game::flyer_control_update, f);
    EXPECT_EQ(read_u8(f + cr::target_slot), 0);
}

// A flyer of slot 2 on the record of the current character, with the cue
// words it hands its cue routines kept in order.
class Flyer : public TankAndFlyer {
protected:
    static constexpr vaddr f = slot(2), load_char = slot(6);
    enum Constant : uint32_t { walk_factor = 2, ceiling = 3, hover_tilt = 17, hover_climb = 20 };
    std::vector<std::pair<vaddr, uint32_t>> cues;

    void SetUp() override {
        TankAndFlyer::SetUp();
        neighbours.fake_all(game::fn::char_link_to, game::fn::char_move_speed_update, game::fn::char_set_animation,
                            game::fn::char_spawn_from_command, game::fn::char_distance_xz);
        neighbours.fake(game::fn::pad_stick_magnitude, [](uint8_t*, recomp_context* x) { x->f0.fl = 0.0f; });
        for (const vaddr cue : {game::fn::char_effect_cue_300_1800.address, game::fn::char_voice_cue_300_1800.address}) {
            neighbours.fake(cue, [this, cue](uint8_t* rd, recomp_context*) {
                cues.emplace_back(cue, game::read_u32(rd, fd::current_command_word));
            });
        }
        write_u8(fd::current_char_slot, 2);
        write_u32(fd::current_char, f);
        write_f32(fd::char_frame_step, 0.5f);
        write_f32(fd::constants + 4 * ceiling, 10000.0f);
        write_f32(f + cr::water_y, -1000.0f);
        write_u32(load_char, 3);
    }
    void constant(Constant c, float v) { write_f32(fd::constants + 4 * c, v); }
    void flying(float y, float height) {
        write_u8(f + fd::flight, 1);
        write_f32(f + cr::pos[1], y);
        write_f32(f + cr::floor_dist, height);
    }
    void run() {
        cues.clear();
        neighbours.clear_calls();
        call(game::flyer_control_update, f);
    }
    using Cues = std::vector<std::pair<vaddr, uint32_t>>;
    static constexpr vaddr effect_cue = game::fn::char_effect_cue_300_1800.address;
    static constexpr vaddr voice_cue = game::fn::char_voice_cue_300_1800.address;
    test::DeclaredCall animation() { return neighbours.calls_to(game::fn::char_set_animation).back(); }
};

// On the ground a touched character is picked up only from a jump above 30
// (the jump itself comes either way); in flight only one standing on the
// floor, lifting the flyer 70 above it. The load pulls the flyer down by 16
// a frame step, and a drop request lets it go with the drop's cue.
TEST_F(Flyer, PicksUpWhatItTouchesAndDropsItOnRequest) {
    write_u8(fd::touched_pickup_link, 106);
    write_f32(f + cr::floor_dist, 20.0f);
    run();
    EXPECT_EQ(read_u8(f + cr::link), 0);
    EXPECT_EQ(read_u8(f + fd::flight), 0);
    EXPECT_EQ(read_f32(f + cr::speed_y), 23.0f) << "the jump without the pick-up";
    EXPECT_EQ(cues, Cues{});
    write_f32(f + cr::floor_dist, 40.0f);
    run();
    EXPECT_EQ(read_u8(f + cr::link), 106);
    EXPECT_EQ(read_u8(f + fd::flight), 1);
    EXPECT_EQ(read_f32(f + cr::speed_y), 23.0f);
    EXPECT_EQ(cues, (Cues{{effect_cue, 0xFF010074u}}));
    ASSERT_EQ(neighbours.count(game::fn::char_link_to), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_link_to)[0].words({"character", "slot"}),
              (std::vector<uint32_t>{load_char, 2}));

    write_u8(f + cr::link, 0);
    flying(300.0f, 300.0f);
    write_f32(load_char + cr::pos[1], 40.0f);
    write_f32(load_char + cr::floor_dist, 5.0f);
    run();
    EXPECT_EQ(read_u8(f + cr::link), 0) << "not one in the air";
    write_f32(load_char + cr::floor_dist, 0.0f);
    run();
    EXPECT_EQ(read_u8(f + cr::link), 106);
    EXPECT_EQ(read_f32(f + cr::pos[1]), 110.0f);
    EXPECT_EQ(read_f32(f + cr::speed_y), 20.0f);
    EXPECT_EQ(cues, (Cues{{effect_cue, 0xFF010074u}}));
    EXPECT_EQ(animation().u32("id"), 23u) << "the carrying animation";

    write_u8(fd::touched_pickup_link, 0);
    write_u8(load_char + cr::link_back, 102);
    write_u32(f + cr::alert_flags, 0x6);
    run();
    EXPECT_EQ(read_f32(f + cr::pos[1]), 102.0f) << "pulled down by 16 x 0.5";
    EXPECT_EQ(read_u8(f + cr::link), 0);
    EXPECT_EQ(read_u32(f + cr::alert_flags), 0x4u);
    EXPECT_EQ(read_u8(load_char + cr::link_back), 0);
    EXPECT_EQ(read_u8(load_char + cr::default_key), 33);
    EXPECT_EQ(read_f32(f + cr::speed_y), 0.0f);
    EXPECT_EQ(cues, (Cues{{effect_cue, 0x76u}}));
}

// Dropping below the surface on the ground starts the swim; in flight the
// surface is crossed each way once, the swim's animation speed by its stroke.
TEST_F(Flyer, CrossesTheWaterSurfaceEachWay) {
    write_f32(f + cr::water_y, 0.0f);
    write_f32(f + cr::pos[1], -5.0f);
    write_f32(f + cr::floor_dist, 20.0f);
    run();
    EXPECT_EQ(read_u8(f + fd::flight), 1);
    EXPECT_EQ(read_u8(f + fd::in_water), 1);
    EXPECT_EQ(read_f32(f + cr::speed_y), -6.0f);

    write_u8(f + fd::in_water, 0);
    write_f32(f + cr::speed, 12.0f);
    write_u8(f + cr::landing_stance, 3);
    flying(-5.0f, 300.0f);
    run();
    EXPECT_EQ(read_u8(f + fd::in_water), 1);
    EXPECT_EQ(read_f32(f + cr::speed), 0.0f);
    EXPECT_EQ(read_f32(f + cr::speed_y), -6.0f);
    EXPECT_EQ(read_u8(f + cr::landing_stance), 0);
    EXPECT_EQ(animation().f32("rate"), 0.5f) << "no stroke";
    EXPECT_EQ(animation().u32("id"), 24u);
    hold(0, 0x4000);
    run();
    EXPECT_EQ(animation().f32("rate"), 1.0f) << "B strokes";
    EXPECT_EQ(read_f32(f + cr::speed_y), -6.0f) << "still under: no second entry";
    hold(0, 0);
    write_f32(f + cr::pos[1], 5.0f);
    run();
    EXPECT_EQ(read_u8(f + fd::in_water), 0);
    EXPECT_EQ(read_f32(f + cr::speed_y), 9.0f);
}

// R held: on the ground the stick walks nowhere; in flight the vertical
// speed is frozen, the tilt follows the stick, the climb comes from the tilt,
// and neither the load's pull nor a pick-up happens.
TEST_F(Flyer, HoldingRHoversAndSteersTheTiltDirectly) {
    neighbours.fake(game::fn::pad_stick_magnitude, [](uint8_t*, recomp_context* x) { x->f0.fl = 50.0f; });
    test::plant_game_maths(rdram);
    constant(walk_factor, 2.0f);
    hold(0, 0x0010, 0, 30);
    run();
    EXPECT_EQ(read_f32(f + cr::speed_target), 0.0f);
    hold(0, 0, 0, 0);
    run();
    EXPECT_EQ(read_f32(f + cr::speed_target), 100.0f);

    constant(hover_tilt, 0.5f);
    constant(hover_climb, 2.0f);
    flying(300.0f, 300.0f);
    write_u8(f + cr::link, 106);
    write_f32(f + cr::speed_y, -20.0f);
    write_f32(f + cr::pitch, 10.0f);
    write_u8(fd::touched_pickup_link, 107);
    write_u32(slot(7), 3);
    hold(0, 0x0010, 0, 30);
    run();
    EXPECT_EQ(read_f32(f + cr::pos[1]), 300.0f);
    EXPECT_EQ(read_f32(f + cr::pitch), 20.0f) << "10 + (30 - 10) x 0.5";
    EXPECT_EQ(read_f32(f + cr::speed_y), 40.0f) << "the tilt x 2";
    EXPECT_EQ(read_f32(f + cr::gravity), 0.0f);
    EXPECT_EQ(read_u8(f + cr::link), 106);
    EXPECT_EQ(neighbours.count(game::fn::char_link_to), 0u);
}

// Touching down keeps flying with B held, in water or with a load: a hard
// landing with a load cries out and thuds, one below height 0 splashes; the
// rebound is 20 empty, 38 with a load, none with a load in the water.
TEST_F(Flyer, LandingsThatFlyOnAndTheirCues) {
    write_u8(f + cr::link, 106);
    flying(100.0f, 10.0f);
    write_f32(f + cr::speed_y, -20.0f);
    run();
    EXPECT_EQ(cues, (Cues{{voice_cue, 0xFF0100A7u}, {effect_cue, 0xFF060372u}}));
    EXPECT_EQ(read_f32(f + cr::speed_y), 38.0f);
    EXPECT_EQ(read_u8(f + fd::flight), 1);

    write_f32(f + cr::water_y, 500.0f);
    write_u8(f + fd::in_water, 1);
    flying(100.0f, 10.0f);
    write_f32(f + cr::speed_y, -8.0f);
    run();
    EXPECT_EQ(cues, Cues{}) << "not hard";
    EXPECT_EQ(read_f32(f + cr::speed_y), -8.0f) << "in the water";

    write_u8(f + cr::link, 0);
    write_u8(f + fd::in_water, 0);
    write_f32(f + cr::water_y, -1000.0f);
    hold(0, 0x4000);
    flying(-3.0f, 0.0f);
    run();
    EXPECT_EQ(cues, (Cues{{effect_cue, 0xFF010072u}}));
    EXPECT_EQ(read_f32(f + cr::speed_y), 20.0f);
    flying(3.0f, 0.0f);
    run();
    EXPECT_EQ(cues, Cues{});
}

// In flight the turn input follows the stick at the smoothing rate over the
// frame step, and the yaw to turn to moves by it times the step, the two
// turn factors, 100 less the speed (at most 60) and 220.
TEST_F(Flyer, FlightTurnsByTheSmoothedStick) {
    write_f32(fd::constants + 4 * 4, 0.3f);   // stick smoothing
    write_f32(fd::constants + 4 * 5, 0.7f);   // first turn factor
    write_f32(fd::constants + 4 * 6, 0.02f);  // second turn factor
    hold(0, 0, 40, 0);
    const struct {
        float speed;
        uint16_t heading;
    } cases[] = {{30.0f, 0x1000 - 1563}, {75.0f, 0x1000 - 893}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.speed);
        flying(300.0f, 300.0f);
        write_f32(f + cr::speed, k.speed);
        write_f32(f + cr::lean_angle, 10.0f);
        write_u16(f + cr::heading, 0x1000);
        run();
        EXPECT_EQ(read_f32(f + cr::lean_angle), 14.5f) << "10 + (40 - 10) x 0.3 x 0.5";
        EXPECT_EQ(read_u16(f + cr::heading), k.heading);
        EXPECT_EQ(read_u8(f + cr::ground_frames), 25u);
        const auto turn = neighbours.calls_to(game::fn::char_turn_towards).at(0);
        EXPECT_EQ(turn.words({"character", "rate", "target"}), (std::vector<uint32_t>{f, 8, k.heading}));
    }
}

// The pitch's gravity term is dropped while the flyer already climbs
// faster than the climb limit allows for its pitch.
TEST_F(Flyer, TheGravityTermStopsPastTheClimbLimit) {
    write_f32(fd::constants + 4 * 11, -0.01f);  // pitch to gravity
    write_f32(fd::constants + 4 * 16, 0.5f);    // climb limit
    hold(0, 0, 0, 40);                           // pitch input 50: q = 25, the limit 12.5
    for (const auto& [rise, gravity] : {std::pair{20.0f, 0.0f}, std::pair{10.0f, -100.0f}}) {
        flying(300.0f, 300.0f);
        write_f32(f + cr::speed, 0.0f);
        write_f32(f + cr::speed_y, rise);
        run();
        EXPECT_FLOAT_EQ(read_f32(f + cr::gravity), gravity) << rise;
    }
}

// While the view's iris closes over it (its level above 0.75, outside front
// end screen 2) the pad reads nothing: no press, no stick.
TEST_F(Flyer, ReadsNoPadWhileTheIrisClosesOverItsView) {
    write_u32(fd::last_view_index, 2);
    write_u8(fd::iris_open + 2, 1);
    write_f32(fd::iris_level + 8, 0.8f);
    const struct {
        float level;
        uint8_t screen;
        bool blocked;
    } cases[] = {{0.8f, 0, true}, {0.75f, 0, false}, {0.8f, 2, false}};
    for (const auto& k : cases) {
        write_f32(fd::iris_level + 8, k.level);
        write_u8(fd::frontend_screen, k.screen);
        write_u8(f + fd::flight, 0);
        write_u16(fd::pad_pressed, 0x8000);
        hold(0, 0x8000, 5, 6);
        run();
        EXPECT_EQ(read_u8(f + fd::flight), k.blocked ? 0 : 1) << k.level << " " << int{k.screen};
        EXPECT_EQ(read_u32(fd::current_buttons), k.blocked ? 0u : 0x8000u);
        EXPECT_EQ(read_u32(td::controller_pads), k.blocked ? 0u : 0x80000506u);
    }
}

// The flyer's target marker and its rings.

namespace fm = game::flyer_marker;
namespace jr = game::joint_ring;
namespace fmd = game::flyer_marker_data;

TEST_F(TankAndFlyer, ANewTargetGetsThreeRingsAtMost) {
    const vaddr f = slot(2), marker = 0x80620000, sprite = 0x80621000;
    neighbours.fake_all(game::fn::joint_points_to_world, game::fn::char_tint_set);
    neighbours.fake(game::fn::vec3_perpendicular_basis, [this](uint8_t* r, recomp_context* c) {
        const auto basis = neighbours.last(game::fn::vec3_perpendicular_basis);
        game::write_vec3(r, basis.address("u"), {1.0f, 0.0f, 0.0f});
        game::write_vec3(r, basis.address("w"), {0.0f, 0.0f, 1.0f});
        c->r2 = 1;
    });
    neighbours.fake(game::fn::sprite_effect_create, sprite);
    write_u32(f, 3);
    write_u8(f + cr::id, 0x21);
    write_u32(f + cr::joints, 0x80630000);
    write_u32(marker + fm::owner, f);
    write_u8(marker + fm::owner_id, 0x21);
    write_u8(marker + 0x0C, 255);
    write_u8(marker + 0x01, 1);
    write_f32(fmd::ring_rate, 10.0f);
    write_f32(fmd::ring_scale, 2.5f);
    call(game::flyer_target_marker_update, marker);
    EXPECT_EQ(neighbours.count(game::fn::char_tint_set), 0u) << "no target, no tint";
    EXPECT_EQ(neighbours.count(game::fn::sprite_effect_create), 0u);
    write_u8(f + cr::target_slot, 7);
    for (int frame = 0; frame < 3; frame++) call(game::flyer_target_marker_update, marker);
    const auto rings = neighbours.calls_to(game::fn::sprite_effect_create);
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[0].address("colours"), fmd::ring_quad);
    EXPECT_EQ(rings[0].u32("motion"), 38u);
    EXPECT_EQ(rings[0].u32("builder"), 37u);
    EXPECT_EQ(rings[0].u32("tail"), 52u);
    EXPECT_EQ(rings[0].u32("tag"), 255u);
    EXPECT_EQ(rings[0].u32("group"), 1u);
    EXPECT_EQ(read_u32(sprite + jr::owner), f);
    EXPECT_EQ(read_u8(sprite + jr::owner_id), 0x21);
    EXPECT_FLOAT_EQ(read_f32(sprite + jr::scale), 2.5f);
    EXPECT_EQ(game::read_vec3(rdram, sprite + jr::u).x, 1.0f) << "the ring's plane, as the basis gave it";
    EXPECT_EQ(game::read_vec3(rdram, sprite + jr::v).z, 1.0f);
    const auto joint = neighbours.calls_to(game::fn::joint_points_to_world).at(0);
    EXPECT_EQ(joint.address("matrix"), 0x80630000 + fmd::joint_block);
    EXPECT_EQ(joint.u32("count"), 2u);
    const float d = read_f32(sprite + jr::duration), a = read_f32(sprite + jr::alpha);
    EXPECT_GE(d, 13.0f);
    EXPECT_LT(d, 19.0f);
    EXPECT_GE(a, 60.0f);
    EXPECT_FLOAT_EQ(read_f32(sprite + jr::fade), a / (d * d));
    const auto tints = neighbours.calls_to(game::fn::char_tint_set);
    ASSERT_EQ(tints.size(), 3u);
    EXPECT_EQ(tints[0].address("character"), slot(7));
    EXPECT_EQ(tints[0].u32("red"), 255u);
    EXPECT_EQ(tints[0].u32("strength"), 80u);
    EXPECT_EQ(tints[0].u32("rate"), 15u);
    // Another target starts a new batch.
    write_u8(f + cr::target_slot, 8);
    call(game::flyer_target_marker_update, marker);
    EXPECT_EQ(neighbours.count(game::fn::sprite_effect_create), 6u);
    // The owner's slot reused: the marker ends.
    write_u8(f + cr::id, 0x22);
    call(game::flyer_target_marker_update, marker);
    EXPECT_EQ(static_cast<int16_t>(read_u16(marker + 0x0E)), -1);
}

// A ring's sprite template from its constants, the joint's first point and
// the drawn alpha; its duration drawn before its alpha; the direction
// handed to the basis is the second joint point less the first.
TEST_F(TankAndFlyer, RingTemplateFromTheJointAndItsTwoDraws) {
    const vaddr f = slot(2), marker = 0x80620000, sprite = 0x80621000;
    neighbours.fake(game::fn::char_tint_set);
    neighbours.fake(game::fn::joint_points_to_world, [this](uint8_t* r, recomp_context*) {
        const auto joint = neighbours.last(game::fn::joint_points_to_world);
        game::write_vec3(r, game::read_u32(r, joint.address("outputs")), {1.0f, 2.0f, 3.0f});
        game::write_vec3(r, game::read_u32(r, joint.address("outputs") + 4), {4.0f, 6.0f, 11.0f});
    });
    std::vector<float> direction;
    neighbours.fake(game::fn::vec3_perpendicular_basis, [&](uint8_t*, recomp_context* c) {
        direction = neighbours.last(game::fn::vec3_perpendicular_basis).held<float>("direction", 3);
        c->r2 = 1;
    });
    std::vector<float> units{0.5f, 0.25f};
    neighbours.fake(game::fn::rand_unit, [&](uint8_t*, recomp_context* c) {
        c->f0.fl = units.front();
        units.erase(units.begin());
    });
    neighbours.fake(game::fn::sprite_effect_create, sprite);
    game::write_vec3(rdram, 0x800A5480, {0.25f, -0.5f, 0.75f});
    write_u32(f, 3);
    write_u8(f + cr::id, 0x21);
    write_u32(f + cr::joints, 0x80630000);
    write_u8(f + cr::target_slot, 7);
    write_u32(marker + fm::owner, f);
    write_u8(marker + fm::owner_id, 0x21);
    write_u8(marker + 0x0C, 40);
    write_u8(marker + 0x01, 3);
    write_f32(fmd::ring_rate, 1.5f);  // one ring this frame
    call(game::flyer_target_marker_update, marker);
    ASSERT_EQ(neighbours.count(game::fn::sprite_effect_create), 1u);
    EXPECT_EQ(direction, (std::vector<float>{3.0f, 4.0f, 8.0f}));
    EXPECT_EQ(read_f32(sprite + jr::duration), 16.0f) << "0.5 x 6 + 13: the first draw";
    EXPECT_EQ(read_f32(sprite + jr::alpha), 70.0f) << "0.25 x 40 + 60: the second";
    EXPECT_EQ(read_f32(sprite + jr::fade), 70.0f / 256.0f);
    const auto ring = neighbours.calls_to(game::fn::sprite_effect_create).at(0);
    EXPECT_EQ(ring.words({"tag", "group"}), (std::vector<uint32_t>{40, 3})) << "the marker's own";
    const auto t = ring.held<uint32_t>("source", 22);
    const auto word = [&](uint32_t at) { return t.at(at / 4); };
    const auto real = [&](uint32_t at) { return std::bit_cast<float>(t.at(at / 4)); };
    EXPECT_EQ(word(0x00), 0x790C4405u);
    EXPECT_EQ(word(0x04), 300u << 16);
    EXPECT_EQ(word(0x08), 0u);
    EXPECT_EQ(word(0x0C), 0u);
    EXPECT_EQ(word(0x10), 0xD5DBFFFFu);
    EXPECT_EQ(std::vector<float>({real(0x1C), real(0x20), real(0x24)}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(std::vector<float>({real(0x28), real(0x2C), real(0x30)}), (std::vector<float>{0.25f, -0.5f, 0.75f}));
    EXPECT_EQ(std::vector<float>({real(0x34), real(0x38), real(0x3C)}), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(word(0x40), 0x04EC0000u);
    EXPECT_EQ(word(0x44), 0x46FF0006u) << "alpha 70, 255, 0, 6";
    EXPECT_EQ(word(0x4C), 0xFF000000u);
    EXPECT_EQ(word(0x54), 0x000100FFu);
}

TEST_F(TankAndFlyer, RingGrowsFadesAndEndsAfterItsDuration) {
    const vaddr f = slot(2), sprite = 0x80621000;
    neighbours.fake(game::fn::joint_point_to_world);
    write_u32(f, 3);
    write_u8(f + cr::id, 0x21);
    write_u32(f + cr::joints, 0x80630000);
    write_u32(sprite + jr::owner, f);
    write_u8(sprite + jr::owner_id, 0x21);
    write_f32(sprite + jr::age, 4.0f);
    write_f32(sprite + jr::duration, 5.5f);
    write_f32(sprite + jr::scale, 3.0f);
    write_f32(sprite + jr::alpha, 80.0f);
    write_f32(sprite + jr::fade, 2.0f);
    EXPECT_EQ(call(game::joint_ring_sprite_update, sprite), 1u);
    EXPECT_FLOAT_EQ(read_f32(sprite + 0x2C), 6.0f);
    EXPECT_FLOAT_EQ(read_f32(sprite + 0x30), 6.0f);
    EXPECT_EQ(read_u8(sprite + 0x5C), 48);
    const auto at_joint = neighbours.calls_to(game::fn::joint_point_to_world);
    ASSERT_EQ(at_joint.size(), 1u);
    EXPECT_EQ(at_joint[0].address("out"), sprite + 0x34);
    EXPECT_EQ(at_joint[0].address("matrix"), 0x80630000u + 0x3C0);
    EXPECT_EQ(call(game::joint_ring_sprite_update, sprite), 0u);  // age 6 > 5.5
    write_u32(f + cr::joints, 0);
    write_f32(sprite + jr::age, 0.0f);
    EXPECT_EQ(call(game::joint_ring_sprite_update, sprite), 0u);
}

TEST_F(TankAndFlyer, MarkerStartsWithItsOwnerAndNoTarget) {
    const vaddr f = slot(2), marker = 0x80620000;
    write_u8(f + cr::id, 0x21);
    for (uint32_t i = 0; i < 16; i += 4) write_u32(marker + 0x28 + i, 0xA5A5A5A5);
    neighbours.fake(game::fn::spawn_simple_object, marker);
    game::fn::flyer_target_marker_create(rdram, &ctx, game::ptr(f));
    const auto made = neighbours.calls_to(game::fn::spawn_simple_object);
    ASSERT_EQ(made.size(), 1u);
    std::vector<uint32_t> words;
    for (const char* w : {"timer", "expire", "update", "draw", "flags", "kind", "payload_size", "tag", "group"}) {
        words.push_back(made[0].u32(w));
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{300, 0xFFFFFFFF, 92, 0xFFFFFFFF, 0, 68, 16, 255, 1}));
    EXPECT_EQ(read_u32(marker + fm::owner), f);
    EXPECT_EQ(read_u8(marker + fm::owner_id), 0x21);
    EXPECT_EQ(read_u8(marker + fm::last_target), 0u);
    EXPECT_EQ(read_f32(marker + fm::credit), 0.0f);
    EXPECT_EQ(read_u8(marker + fm::rings_left), 0u);
    // No object: nothing is written (a write through address 0 would stop the test).
    neighbours.fake(game::fn::spawn_simple_object, 0u);
    game::fn::flyer_target_marker_create(rdram, &ctx, game::ptr(f));
}

// Both message routines keep their owner reference through the owner
// rules: a swap of identities hands it over, the owner's removal ends
// the object.
TEST_F(TankAndFlyer, MarkerAndRingsFollowTheirOwnerThroughMessages) {
    const vaddr a = slot(2), b = slot(3), data = 0x80640000, object = 0x80620000;
    neighbours.fake(game::fn::object_destroy);
    struct Form {
        const char* what;
        game::RoutineOf<void(game::Out, game::Ptr, uint8_t)> message;
        vaddr owner, owner_id;
    };
    const Form forms[] = {
        {"marker", game::fn::flyer_target_marker_message, object + fm::owner, object + fm::owner_id},
        {"ring", game::fn::joint_ring_sprite_message, object + jr::owner, object + jr::owner_id},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.what);
        neighbours.clear_calls();
        for (uint32_t i = 0; i < 0x140; i += 4) write_u32(object + i, 0);
        write_u32(form.owner, a);
        write_u8(form.owner_id, 0x21);
        write_u32(data, a);
        write_u32(data + 4, b);
        write_u8(data + 8, 0x21);
        write_u8(data + 9, 0x33);
        form.message(rdram, &ctx, game::into(object), game::ptr(data), 45u);
        EXPECT_EQ(read_u32(form.owner), b);
        EXPECT_EQ(read_u8(form.owner_id), 0x33);
        write_u32(data, 0x80650000);  // another character's removal
        write_u8(data + 4, 0x44);
        form.message(rdram, &ctx, game::into(object), game::ptr(data), 0u);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
        write_u32(data, b);
        form.message(rdram, &ctx, game::into(object), game::ptr(data), 0u);
        const auto ended = neighbours.calls_to(game::fn::object_destroy);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].address("object"), object);
    }
}

TEST_F(TankAndFlyer, RingQuadSpansItsTwoAxesForTheView) {
    const vaddr sprite = 0x80621000, quad = 0x80660000;
    neighbours.fake(game::fn::quad_from_axes, quad);
    struct Case {
        uint32_t view_word, view;
    };
    for (const Case& c : {Case{0x00010002, 2}, Case{0x0000FFFF, 0xFFFFFFFF}}) {
        neighbours.clear_calls();
        EXPECT_EQ(game::fn::joint_ring_sprite_quad(rdram, &ctx, game::into(sprite), c.view_word), quad);
        const auto q = neighbours.calls_to(game::fn::quad_from_axes);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{q[0].address("sprite"), q[0].address("axis_a"), q[0].address("axis_b"),
                                         q[0].u32("view")}),
                  (std::vector<uint32_t>{sprite, sprite + jr::u, sprite + jr::v, c.view}))
            << "the payload's u and v, the view as a signed halfword";
    }
}

} // namespace
