/*
 * Checks what one weapon pass does with the flags left on a player: which rays, shots,
 * projectiles, effects and camera kicks follow, and what is cleared afterwards. Several tests post
 * a held kind with its flags, run the pass, then compare the recorded calls and the player state.
 * Two others call the aim ray and the projectile launch directly. The fakes are data sources as
 * well as recorders: some write into emulated memory what the code under test reads next, so they
 * have to be installed before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "game/audio/character_sounds.h"
#include "game/behaviours/block4/joint_muzzle_guns.h"
#include "game/behaviours/common/angles.h"
#include "game/camera/camera.h"
#include "game/char_behaviours/launched_items.h"
#include "game/characters/attacks.h"
#include "game/characters/character_frame.h"
#include "game/characters/turning.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/template_effects.h"
#include "game/hud/trig.h"
#include "game/player/context_actions.h"
#include "player/context_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace ps = game::player_state;
namespace cd = game::context_data;
using Calls = std::vector<std::vector<uint32_t>>;

// The fire pass over the player of the moves fixture, with rays, shot
// resolution, projectiles, sounds and the camera kick as recording fakes.
class WeaponFirePass : public test::ContextFixture {
protected:
    static constexpr vaddr camera = 0x80710000;
    // The result of func_15081E78 that leaves a voice request standing, where results 0 and 1 use
    // it up.
    static constexpr gpr hit_other = 2;

    void SetUp() override {
        ContextFixture::SetUp();
        fake_kind_neighbours();
        fake_all(game::fn::ray_cast_world_chars, game::fn::player_weapon_ray, game::fn::func_15081E78, game::fn::player_weapon_area_attack,
                  game::fn::player_weapon_muzzle_effects, game::fn::vec_from_yaw16_pitch, game::fn::func_1506C460);
        // These three run for real, entered at their own addresses, and their inner calls land in
        // the fakes. An aim ray therefore shows up in the records as ray_cast_world_chars.
        enter(game::fn::player_aim_ray.address, game::player_aim_ray);
        enter(game::fn::player_target_state.address, game::player_target_state);
        enter(game::fn::player_launch_projectile.address, game::player_launch_projectile);
        // The host's sine and cosine stand behind the game's, so expected positions can be
        // computed with the same std::sin and std::cos.
        neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
        write_f32(cd::launch_deg_to_rad, std::numbers::pi_v<float> / 180.0f);
        // Degrees to 16-bit turn units: 90 degrees becomes 16384.
        write_f32(cd::launch_angle_units, 65536.0f / 360.0f);
        draws.emplace(neighbours);
        set(r, cr::camera, camera);
    }
    void post(uint8_t kind, uint8_t flags) {
        set(state, ps::action_kind, kind);
        set(state, ps::weapon_flags, flags);
        // The pass sets this byte back to 0, so it is raised again for each run.
        write_u8(cd::weapon_pass_pending, 1);
    }
    void pass() { call(game::func_150636F0); }
    // The routines the pass reached, in order.
    std::vector<uint32_t> reached() {
        std::vector<uint32_t> out;
        for (const test::NeighbourCall& c : neighbours.calls()) out.push_back(c.vram);
        return out;
    }

    // Optional because it is built over the neighbours in SetUp, once the other fakes are in
    // place.
    std::optional<test::RandomDraws> draws;
};

// Four bits are posted but five calls follow, because bit 2 brings both the shot's resolution and
// the recoil. The shot is resolved from state + aim_ray, the record the ray cast fills, so the ray
// has to come first.
TEST_F(WeaponFirePass, EachFlagRunsItsStepInOrderAndThePassClearsThem) {
    post(35, 0x0F);
    pass();
    EXPECT_EQ(reached(), (std::vector<uint32_t>{game::fn::ray_cast_world_chars.address, game::fn::player_weapon_ray.address, game::fn::player_weapon_ray.address,
                                                game::fn::func_15081E78.address, game::fn::camera_recoil_start.address}));
    EXPECT_EQ(args_of(game::fn::player_weapon_ray, 2), (Calls{{r, 0}, {r, 1}}));
    EXPECT_EQ(args_of(game::fn::func_15081E78, 3), (Calls{{r, state + ps::aim_ray, 8}}));
    EXPECT_EQ(get(state, ps::weapon_flags), 0);
    EXPECT_EQ(read_u8(cd::weapon_pass_pending), 0);
    EXPECT_EQ(read_u32(game::character_data::current_character), r);
}

// Each row runs bit 2 alone for one kind. A row launches a projectile, resolves a shot at once, or
// does neither, as kind 9 does. 0x80 | 35 is 163 and gives the same as 35, so the top bit plays no
// part in that choice.
TEST_F(WeaponFirePass, TheShotAndTheRecoilFollowTheHeldKind) {
    struct Case {
        uint8_t kind;
        Calls launched, resolved;
        // Zero is a value that is passed on, for kind 35, so it cannot mean no recoil.
        int recoil;  // -1: none
    } cases[] = {
        {20, {{r, 2}}, {}, 1},           {63, {{r, 18}}, {}, 1},       {24, {{r, 6}}, {}, 1},
        {65, {{r, 6}}, {}, 1},           {35, {}, {{r, 8}}, 0},        {0x80 | 35, {}, {{r, 8}}, 0},
        {36, {}, {{r, 7}}, 1},           {59, {}, {{r, 16}}, -1},      {9, {}, {}, -1},
    };
    // Replaces the real launch from SetUp, so shots_fired is seen to rise without the launch's
    // help.
    neighbours.fake(game::fn::player_launch_projectile);
    for (const Case& c : cases) {
        // Drops the recorded calls but keeps the fakes, so each case counts its own calls alone.
        neighbours.clear_calls();
        set(state, ps::shots_fired, 0);
        post(c.kind, 2);
        pass();
        EXPECT_EQ(args_of(game::fn::player_launch_projectile, 2), c.launched) << int{c.kind};
        EXPECT_EQ(get(state, ps::shots_fired), c.launched.empty() ? 0 : 1) << int{c.kind};
        Calls resolved;
        // Leaves out the ray record's address, which the test above compares.
        for (const auto& w : args_of(game::fn::func_15081E78, 3)) resolved.push_back({w[0], w[2]});
        EXPECT_EQ(resolved, c.resolved) << int{c.kind};
        EXPECT_EQ(args_of(game::fn::camera_recoil_start, 2),
                  c.recoil < 0 ? Calls{} : (Calls{{camera, static_cast<uint32_t>(c.recoil)}}))
            << int{c.kind};
        EXPECT_EQ(neighbours.count(game::fn::player_weapon_muzzle_effects), c.kind == 59 ? 1u : 0u);
        EXPECT_EQ(get(state, ps::weapon_flags), 0) << int{c.kind};
    }
    neighbours.clear_calls();
    set(r, cr::camera, 0);
    // Kind 36 did kick in the loop, so the missing camera is what keeps it still here.
    post(36, 2);
    pass();
    EXPECT_EQ(neighbours.count(game::fn::camera_recoil_start), 0u) << "no camera, no kick";
}

// Kind 59 into the real muzzle attack and burst of pieces, no fake between:
// the pass's muzzle and aim reach the attack and every piece.
TEST_F(WeaponFirePass, Kind59RunsTheRealMuzzleAttackAndBurst) {
    // SetUp faked both of these; entering them now puts the real routines back in the pass's way.
    enter(game::fn::player_weapon_area_attack.address, game::player_weapon_area_attack);
    enter(game::fn::player_weapon_muzzle_effects.address, game::player_weapon_muzzle_effects);
    // Fills two vectors through a1 and a2: (10, 20, 30) and (0, 0, 1000). They differ on each
    // axis, so mixing them up would show.
    neighbours.fake(game::fn::char_muzzle_point, [this](uint8_t*, recomp_context* c) {
        for (uint32_t k = 0; k < 3; k++) {
            write_f32(U32(c->r5) + 4 * k, 10.0f * (k + 1));
            write_f32(U32(c->r6) + 4 * k, k == 2 ? 1000.0f : 0.0f);
        }
    });
    fake_all(game::fn::area_attack_wrap, game::fn::angles_from_vector, game::fn::dir_from_angles);
    std::vector<float> at;
    // Reads the float during the call, since the memory behind a0 may be reused for the next
    // piece. The expected 10 is the x of the first vector above.
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t*, recomp_context* c) { at.push_back(read_f32(U32(c->r4) + 0x30)); });
    post(59, 2);
    pass();
    const auto attack = neighbours.calls_to(game::fn::area_attack_wrap);
    ASSERT_EQ(attack.size(), 1u);
    EXPECT_EQ(attack[0].address("attacker"), r);
    EXPECT_EQ(attack[0].address("a"), attack[0].address("b"));
    EXPECT_EQ(attack[0].u32("kind"), 0x0008003Au);
    // The number of pieces is bounded rather than fixed, with 10 and 18 both allowed.
    EXPECT_GE(at.size(), 10u);
    EXPECT_LE(at.size(), 18u);
    for (float x : at) EXPECT_FLOAT_EQ(x, 10.0f);
    const auto piece = neighbours.calls_to(game::fn::effect_from_template).at(0);
    EXPECT_EQ(piece.u32("tag"), 255u);
    EXPECT_EQ(piece.u32("group"), 1u);
}

// Using up the request is not the same as being heard: in the last row the character's effect is
// already active, so no voice plays, yet the byte still drops to 0. After hit_other the byte stays
// at 1.
TEST_F(WeaponFirePass, Kind36sVoicePlaysAfterAHitThatWasAskedFor) {
    constexpr vaddr voice_request = state + 0xAF;
    struct Case {
        gpr result;
        uint8_t request;
        gpr effect_busy;
        bool voice;
        uint8_t request_after;
    } cases[] = {
        {0, 1, 0, true, 0}, {hit_other, 1, 0, false, 1}, {0, 0, 0, false, 0}, {1, 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        neighbours.fake(game::fn::func_15081E78, c.result);
        neighbours.fake(game::fn::sound_character_effect_active, c.effect_busy);
        write_u8(voice_request, c.request);
        // Scripts the draw as 5, so the sound's expected arguments can be plain numbers.
        draws->script_u32({5});
        post(36, 2);
        pass();
        EXPECT_EQ(args_of(game::fn::sound_play_character_effect_later, 6),
                  c.voice ? (Calls{{1341, r, 32000, 800, 3000, 30}}) : Calls{})
            << c.result << " " << int{c.request};
        EXPECT_EQ(read_u8(voice_request), c.request_after);
    }
}

TEST_F(WeaponFirePass, OnlyLivePlayersWithFlagsInSlots0To24AreVisited) {
    // Each record is to be passed over for its own reason: slot 25 lies beyond the range, slot 3
    // is live but has no player state, and slot 4 has flags but is not live.
    const vaddr other = record(25, 1, 1), bare = record(3, 1, 1), gone = record(4, 0, 1);
    constexpr vaddr other_state = 0x80720000, gone_state = 0x80720400;
    for (const vaddr s : {other_state, gone_state})
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(s + i, 0);
    set(other, cr::player_state, other_state);
    set(gone, cr::player_state, gone_state);
    game::store(rdram, other_state, ps::weapon_flags, 1);
    game::store(rdram, gone_state, ps::weapon_flags, 1);
    set(bare, cr::player_state, 0);
    write_u8(cd::weapon_pass_pending, 1);
    pass();
    EXPECT_TRUE(neighbours.calls().empty());
    EXPECT_EQ(game::load(rdram, other_state, ps::weapon_flags), 1) << "slot 25 keeps its flags";
    // The pending byte is lowered even though no player had anything to do.
    EXPECT_EQ(read_u8(cd::weapon_pass_pending), 0);
}

TEST_F(WeaponFirePass, TheAimRayMarksAPlayerItHits) {
    const vaddr target = record(2, 1, 1), prop = record(3, 1, 1);
    constexpr vaddr target_state = 0x80720000;
    for (uint32_t i = 0; i < ps::size; i += 4) write_u32(target_state + i, 0);
    set(target, cr::player_state, target_state);
    set(state, ps::aim_eye[0], 10.0f);
    set(state, ps::aim_eye[1], 50.0f);
    set(state, ps::aim_eye[2], -25.0f);
    set(state, ps::aim_direction[2], 1.0f);
    // Starts at 9 because the shooter sits in slot 0: a field left at zero would pass without
    // having been written.
    game::store(rdram, target_state, ps::aimed_by, 9);
    // A record with a player state, one that is given none, and a miss. The hit's address is
    // returned in each round, but the countdown of 30 starts for the first alone.
    for (const vaddr hit : {target, prop, vaddr{0}}) {
        // Answers through the first word of the ray record, which is where player_aim_ray finds
        // what was hit.
        neighbours.fake(game::fn::ray_cast_world_chars, [&, hit](uint8_t*, recomp_context*) { write_u32(state + ps::aim_ray, hit); });
        game::store(rdram, target_state, ps::aimed_at_countdown, 0);
        EXPECT_EQ(U32(call(game::player_aim_ray, r, bits(300.0f))), hit);
        EXPECT_EQ(game::load(rdram, target_state, ps::aimed_at_countdown), hit == target ? 30 : 0);
    }
    EXPECT_EQ(game::load(rdram, target_state, ps::aimed_by), 0) << "slot 0 aimed";
    EXPECT_EQ(args_of(game::fn::ray_cast_world_chars, 15)[0],
              (std::vector<uint32_t>{r, bits(10.0f), bits(50.0f), bits(-25.0f), bits(0.0f), bits(0.0f), bits(1.0f),
                                     state + ps::aim_ray, bits(300.0f), 0, 0, 0, 0xFFFFFFFF, 0, 0}))
        << "from the aim eye along its direction, as far as the range";
}

TEST_F(WeaponFirePass, ProjectilesStartBesideOrBelowTheMuzzle) {
    // An aim yaw of 30 degrees: the side offset goes half along x (its sine)
    // and 0.866 along z (its cosine).
    set(state, ps::aim_yaw, 30.0f);
    const float a = 30.0f * (std::numbers::pi_v<float> / 180.0f);
    // In numbers, x is 100 + 0.5 * 27 = 113.5 and z is 100 + 0.866 * 27, about 123.4.
    const float side_x = 100.0f + std::sin(a) * 27.0f, side_z = 100.0f + std::cos(a) * 27.0f;
    set(state, ps::aim_pitch, 10.0f);
    for (uint32_t i = 0; i < 3; i++) set(state, ps::aim_eye[i], 100.0f);
    // One entry is put together from two calls: the direction vector opens it and func_1506C460
    // fills in the rest. The second fake writes to back(), so it relies on the first having run.
    struct Launch {
        float yaw, x, y, z;
        uint32_t speed, pitch;
        std::vector<float> motion;  // the launch's speed, upward speed, gravity, lowest height, scale
    };
    std::vector<Launch> launches;
    // The direction: 7 along its first axis, 3 against its second, none on
    // its third.
    neighbours.fake(game::fn::vec_from_yaw16_pitch, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall d = neighbours.last(game::fn::vec_from_yaw16_pitch);
        // The names cross here: the launch's pitch travels in the argument called yaw, and its
        // speed in length.
        launches.push_back({0, 0, 0, 0, game::float_bits(d.f32("length")), d.u32("yaw"), {}});
        write_f32(d.address("x"), 7.0f);
        write_f32(d.address("z"), -3.0f);
        write_f32(d.address("y"), 0.0f);
    });
    neighbours.fake(game::fn::func_1506C460, [&](uint8_t*, recomp_context*) {
        const test::DeclaredCall l = neighbours.last(game::fn::func_1506C460);
        const vaddr start = l.address("start");
        launches.back().yaw = l.f32("yaw");
        launches.back().x = read_f32(start);
        launches.back().y = read_f32(start + 4);
        launches.back().z = read_f32(start + 8);
        // The 7 written to x above comes back as the speed, and the -3 written to z as an upward
        // speed of 3, its sign turned.
        launches.back().motion = {l.f32("speed"), l.f32("vel_y"), l.f32("gravity"), l.f32("min_height"), l.f32("scale")};
    });
    // With the eye at 100 on each axis, kind 2 starts 27 to the side, kinds 3 and 6 start 11 lower
    // and go faster, and kind 18 starts at the eye itself.
    struct Case {
        uint32_t kind;
        float x, y, z;
        float speed;
    } cases[] = {{2, side_x, 100.0f, side_z, 300.0f},
                 {3, 100.0f, 89.0f, 100.0f, 500.0f},
                 {6, 100.0f, 89.0f, 100.0f, 500.0f},
                 {18, 100.0f, 100.0f, 100.0f, 300.0f}};
    for (const Case& c : cases) {
        launches.clear();
        call(game::player_launch_projectile, r, c.kind);
        ASSERT_EQ(launches.size(), 1u) << c.kind;
        EXPECT_FLOAT_EQ(launches[0].x, c.x) << c.kind;
        EXPECT_FLOAT_EQ(launches[0].y, c.y) << c.kind;
        EXPECT_FLOAT_EQ(launches[0].z, c.z) << c.kind;
        EXPECT_EQ(launches[0].speed, bits(c.speed)) << c.kind;
        EXPECT_EQ(launches[0].yaw, 120.0f) << "the aim yaw turned a quarter";
        // The aim pitch is negated: -10 * 65536 / 360 is -1820.4, cut to -1820, which reads as
        // 63716 in an unsigned halfword.
        EXPECT_EQ(launches[0].pitch, static_cast<uint16_t>(static_cast<int16_t>(-10.0f * 65536.0f / 360.0f)));
        EXPECT_EQ(launches[0].motion, (std::vector<float>{7.0f, 3.0f, 0.0f, 0.0f, 0.5f})) << c.kind;
    }
    EXPECT_EQ(args_of(game::fn::func_1506C460, 6).back()[4], 100u);
    // The last launch of the table was kind 18, and its kind is handed on as the sixth argument.
    EXPECT_EQ(args_of(game::fn::func_1506C460, 6).back()[5], 18u);

    // Aimed at the target point: the pitch and the yaw of the way from the
    // start (27 to the side for kind 2) to the point, each by its own unit.
    test::plant_game_maths(rdram);
    write_f32(cd::launch_pitch_units, 180.0f / std::numbers::pi_v<float>);
    // Unlike the pitch's factor, so a launch that mixed up the two would show.
    write_f32(cd::launch_yaw_units, 100.0f);
    // This byte switches the launch from the aim angles to the target point.
    write_u8(state + 0x109, 1);
    // Offsets of 30 and -40 give a level distance of sqrt(900 + 1600) = 50, which with the rise of
    // 12 sets the pitch.
    const float to[3] = {side_x + 30.0f, 100.0f + 12.0f, side_z - 40.0f};
    for (uint32_t i = 0; i < 3; i++) set(state, ps::projectile_target[i], to[i]);
    launches.clear();
    call(game::player_launch_projectile, r, 2u);
    ASSERT_EQ(launches.size(), 1u);
    const double pitch = std::atan2(12.0, 50.0) * 180.0 / std::numbers::pi;
    // About 13.5 degrees, or 2457 units; the slack of 2 units is about 0.01 degrees.
    EXPECT_NEAR(static_cast<int16_t>(launches[0].pitch), pitch * 65536.0 / 360.0, 2.0);
    // atan2(30, -40) is about 2.498 radians, so 249.8 is expected, with no quarter turn added on
    // this path.
    EXPECT_NEAR(launches[0].yaw, std::atan2(30.0, -40.0) * 100.0, 0.05);
    EXPECT_FLOAT_EQ(launches[0].x, side_x);
    EXPECT_FLOAT_EQ(launches[0].z, side_z);
}

} // namespace
