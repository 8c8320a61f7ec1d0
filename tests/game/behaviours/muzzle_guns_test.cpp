// The joint-muzzle guns over recording tracer, light, streak, rumble, spray,
// area-attack and aim fakes, the real joint transform and a scripted
// generator: a row per tracer gun with its exact shot, streak and rumble, the
// shooters that lose their visuals but keep the shot, the muzzle queries with
// and without a pose, the weapon's burst of pieces at both ends of every draw,
// and the character shot that shares the player weapon's muzzle.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "game/behaviours/block4/joint_muzzle_guns.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/block4/joint_sprays.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/attacks.h"
#include "game/characters/player_stats.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/template_effects.h"
#include "game/fire_effects/shot_trace.h"

namespace muzzle_guns_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace md = game::muzzle_gun_data;
// The shooter is record 3 of an array with an 812-byte stride, so a routine that turns its address
// back into a slot must get 3, which the variant b test expects as the launcher. The other
// addresses are scratch regions set far enough apart that the matrices, camera and state don't
// overlap.
constexpr vaddr records = 0x800CC2D0, shooter = records + 3 * 812, joints = 0x80601000, camera = 0x80602000,
                state = 0x80603000, current_room = 0x800BE9F0;

// A copy of the descriptor handed to rumble_start, widened to 32 bits so that fields of different
// sizes compare alike. The life is a halfword at offset 2; the others are single bytes at 0, 4, 5
// and 6.
struct Rumble {
    uint32_t flags, life, strength, mask, callback;
};
// One spawned piece: the 112 bytes of its template as they stood at the spawn, with the yaw, pitch
// and speed passed to the direction call just before it.
struct Piece {
    std::vector<uint8_t> bytes;
    uint32_t yaw, pitch;
    float speed;
};

// Each fake copies out the vectors it is pointed at while the call is running, because a routine
// may keep them in its own stack frame, where they mean nothing after it returns. The tests then
// compare these copies along with the recorded call arguments.
class MuzzleGuns : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        // The generator is built here and not with the fixture because it needs neighbours to work
        // on; the optional leaves it empty until then.
        draws.emplace(neighbours);
        // These get plain recording fakes first. Some are then replaced below by fakes that also
        // capture data, so this call has to come before them.
        neighbours.fake_all(fn::ray_hit_trace, fn::light_flash_random_b, fn::area_attack_wrap, fn::area_attack_at,
                            fn::char_shot_count_tick, fn::char_spray_effect, fn::joint_follow_sprite,
                            fn::ray_cast_world_chars, fn::func_15081E78, fn::char_give_item);
        neighbours.fake(fn::ray_hit_trace, [this](uint8_t*, recomp_context* c) {
            start = vec(neighbours.last(fn::ray_hit_trace).address("start"));
            // An arbitrary non-null result. The tracer test looks for the same value as the return
            // of guns e and h, which shows that they pass the shot on to their caller.
            c->r2 = 0x80700000;
        });
        neighbours.fake(fn::light_flash_random_b, [this](uint8_t*, recomp_context* c) {
            light = vec(neighbours.last(fn::light_flash_random_b).address("position"));
        });
        neighbours.fake(fn::sprite_follow_spawn, [this](uint8_t*, recomp_context* c) {
            const vaddr s = neighbours.last(fn::sprite_follow_spawn).address("sizes");
            // The two floats are the width and then the length of the streak, in the order the
            // tests read sizes[0] and sizes[1].
            sizes = {read_f32(s), read_f32(s + 4)};
        });
        neighbours.fake(fn::rumble_start, [this](uint8_t*, recomp_context* c) {
            const vaddr d = neighbours.last(fn::rumble_start).address("descriptor");
            rumbles.push_back({read_u8(d), read_u16(d + 2), read_u8(d + 4), read_u8(d + 5), read_u8(d + 6)});
            rumble_words.push_back(neighbours.last(fn::rumble_start).words({"block_size", "tag", "group"}));
        });
        neighbours.fake(fn::char_spray_effect, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::char_spray_effect);
            spray = vec(received.address("start"));
            spray_dir = vec(received.address("direction"));
        });
        // The default aim is 1000 units along +z. The up and tilted outputs are optional: a caller
        // passes null for one it doesn't want, and writing through that would corrupt low memory.
        neighbours.fake(fn::aim_offset_ahead, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::aim_offset_ahead);
            write_vec(received.address("out"), {0.0f, 0.0f, 1000.0f});
            if (received.address("up") != 0) write_vec(received.address("up"), {0.0f, 1000.0f, 0.0f});
            if (received.address("tilted") != 0) write_vec(received.address("tilted"), {0.0f, 700.0f, 700.0f});
        });
        // Joint j moves points by (100 j, 0, 0).
        for (uint32_t j = 0; j < 8; j++) {
            // Elements 0, 5, 10 and 15 form the identity diagonal. The translation sits in the
            // fourth row, at byte 48, so writing the x there turns joint 3, for example, into a
            // shift of (300, 0, 0).
            for (uint32_t i = 0; i < 16; i++) write_f32(joints + 64 * j + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            write_f32(joints + 64 * j + 48, 100.0f * j);
        }
        // This word is the pose: the tests write 0 here to make a shooter without one.
        write_u32(shooter + 0x1D4, joints);
        write_u32(shooter + 0x318, camera);
        // Viewport number 2. It comes back as bit 2 in two places: the rumble mask is 1 << 2 = 4,
        // and the first-person view mask is 255 without that bit, 0xFB.
        write_u8(camera + 0x23D, 2);
        write_vec(shooter + 0x14, {1000.0f, 2000.0f, 3000.0f});
        // Each gun gets its own joint, so the hundreds of a resulting x name the joint used and
        // the units name the local point: 203 is joint 2 with the point at 3.
        write_u8(md::e_joint, 1);
        write_u8(md::h_joint, 2);
        write_u8(md::i_joint, 3);
        write_u8(md::b_joint, 4);
        // Local points: muzzle (1, 0, 0), streak end (2, 0, 0), trace point (3, 0, 0).
        for (vaddr a : {md::e_points, md::h_points, md::i_points, md::b_point_a}) write_f32(a, 1.0f);
        write_f32(md::e_points + 12, 2.0f);
        write_f32(md::e_points + 24, 3.0f);
        // Gun h keeps its trace point second and its streak end third, the reverse of gun e above.
        // Mixing up the two layouts would start h's shot at 202 instead of 203.
        write_f32(md::h_points + 12, 3.0f);
        write_f32(md::h_points + 24, 2.0f);
        write_f32(md::i_points + 12, 2.0f);
        // The third and fourth points of gun i are the start S and end E of its spray. They share
        // x = 5 and differ by 7 in z, so the direction E - S is (0, 0, 7) while the start on joint
        // 3 is (305, 0, 0).
        write_vec(md::i_points + 24, {5.0f, 0.0f, 0.0f});
        write_vec(md::i_points + 36, {5.0f, 0.0f, 7.0f});
        // The first value for e (0.5), the first for h (0.25) and the last for i (0.75) return as
        // the time factor of each shot. For i, 0.1 is the extra aim pitch and 0.01 the threshold
        // of its fallback direction.
        const float e[] = {0.5f, 700.0f, 20.0f, 30.0f, 800.0f}, h[] = {0.25f, 3.0f, 100.0f}, i[] = {0.1f, 0.01f, 0.75f};
        for (uint32_t k = 0; k < 5; k++) write_f32(md::e_floats + 4 * k, e[k]);
        for (uint32_t k = 0; k < 3; k++) write_f32(md::h_floats + 4 * k, h[k]);
        for (uint32_t k = 0; k < 3; k++) write_f32(md::i_floats + 4 * k, i[k]);
    }
    std::vector<float> vec(vaddr a) { return {read_f32(a), read_f32(a + 4), read_f32(a + 8)}; }
    void write_vec(vaddr a, std::vector<float> v) {
        for (uint32_t k = 0; k < 3; k++) write_f32(a + 4 * k, v[k]);
    }

    std::optional<test::RandomDraws> draws;
    std::vector<float> start, light, spray, spray_dir, sizes;
    std::vector<Rumble> rumbles;
    std::vector<std::vector<uint32_t>> rumble_words;  // each rumble's block size, tag and group
};

// The tracer guns, a row per member: scripted streak, rumble and shot draws.
TEST_F(MuzzleGuns, TracerGunsShotStreakAndRumble) {
    // The units and words are the scripted results, and the order string has one letter per draw,
    // R for a unit float and U for a word. A routine that draws in another order fails on the
    // string even if its values happen to agree.
    struct Row {
        const char* name;
        recomp_func_t* fire;
        uint32_t room;
        std::string order;
        std::vector<float> units;
        std::vector<uint32_t> words;
        std::vector<float> tracer_start;
        bool aim_form;
        uint32_t time_factor, attack;
        float width, length;
        uint32_t alpha, fly_by, hit;
        bool streak;
        float streak_width, streak_length;
        uint32_t streak_life, streak_alpha;
        float companion;
        std::optional<Rumble> rumble;
    } rows[] = {
        {"e", game::char_gun_fire_e, 7, "RRUURUURRU", {0.5f, 0.25f, 0.75f, 0.5f, 0.5f}, {7, 100, 8, 5, 60},
         {103, 0, 0}, true, float_bits(0.5f), 30, 30.0f, 800.5f, 204, 255, 26, true, 35.0f, 2.75f, 8, 255, 949.25f,
         Rumble{1, 23, 4, 4, 255}},
        {"e in room 43", game::char_gun_fire_e, 43, "RRUURUURRU", {0.5f, 0.25f, 0.75f, 0.5f, 0.5f}, {7, 100, 8, 5, 60},
         {103, 0, 0}, true, float_bits(0.5f), 40, 30.0f, 800.5f, 204, 255, 39, true, 35.0f, 2.75f, 8, 255, 949.25f,
         Rumble{1, 23, 4, 4, 255}},
        {"h", game::func_150FE320, 43, "RRUURUURRU", {0.5f, 0.25f, 1.0f, 0.5f, 0.5f}, {7, 100, 8, 5, 60},
         {203, 0, 0}, false, float_bits(0.25f), 35, 30.0f, 700.0f, 204, 255, 35, true, 38.75f, 4.0f, 5, 244, 600.0f,
         Rumble{1, 28, 8, 4, 255}},
        {"i", game::char_gun_fire_i, 43, "RRUU", {0.5f, 0.5f}, {60, 1}, {301, 0, 0}, false, float_bits(0.75f), 0,
         30.0f, 500.0f, 160, 0, 53, false, 0, 0, 0, 0, 0, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        neighbours.clear_calls();
        draws->clear();
        rumbles.clear();
        write_u32(current_room, r.room);
        // Units and words wait in separate queues, so they can be scripted one kind after the
        // other although the gun mixes them. For gun e, RRUUR feeds the streak, UU the rumble and
        // RRU the shot: the rumble words 8 and 5 give life 15 + 8 % 9 = 23 and strength 3 + 5 % 4
        // = 4.
        for (float u : r.units) draws->script_unit({u});
        for (uint32_t w : r.words) draws->script_u32({w});
        const uint32_t shot = U32(call(r.fire, shooter, 6u, 2u));
        // The result of gun i is left out of this check; the test makes no promise about what it
        // returns.
        if (r.fire != game::char_gun_fire_i) {
            EXPECT_EQ(shot, 0x80700000u);
        }
        EXPECT_EQ(draws->order(), r.order);
        EXPECT_EQ(draws->unused(), 0u);
        // An ASSERT, because the at(0) below needs a recorded call. On failure it ends the whole
        // test, not just this row.
        ASSERT_EQ(neighbours.count(fn::ray_hit_trace), 1u);
        const auto s = neighbours.calls_to(fn::ray_hit_trace).at(0);
        EXPECT_EQ(start, r.tracer_start);
        // Gun e passes no direction and gives the tracer an aim origin and aim vector instead; h
        // and i do the opposite. The unused form must be null.
        if (r.aim_form) {
            EXPECT_EQ(s.address("direction"), 0u);
            EXPECT_EQ(s.address("aim_origin"), s.address("start"));  // aim point: the trace point itself
            EXPECT_NE(s.address("aim_dir"), 0u);
        } else {
            EXPECT_NE(s.address("direction"), 0u);
            EXPECT_EQ(s.address("aim_origin") | s.address("aim_dir"), 0u);
        }
        // The words that follow the four address arguments. The shooter is passed as owner, and
        // the last two are the tag 6 and group 2 from the call, so both must reach the tracer
        // unchanged. The room shows up in the hit word: gun e has 26 in room 7 and 39 in room 43.
        const uint32_t want[23] = {0, 0, float_bits(300.0f), r.time_factor, float_bits(r.width), float_bits(r.length),
                                   float_bits(50.0f), r.alpha, shooter, 1, 1, 0, r.fly_by, 1, 1, 0, r.hit,
                                   float_bits(0.0f), 255, 0xFFFFFFFFu, 0, 6, 2};
        EXPECT_EQ(test::declared_words(s, 4, 4 + 23), std::vector<uint32_t>(want, want + 23));
        EXPECT_EQ(neighbours.count(fn::light_flash_random_b), 1u);
        // An attack of 0 in a row means that the gun makes no area attack at all, as with gun i.
        // For gun e the room changes the kind from 30 to 40.
        if (r.attack != 0) {
            ASSERT_EQ(neighbours.count(fn::area_attack_wrap), 1u);
            const auto attack = neighbours.calls_to(fn::area_attack_wrap).at(0);
            EXPECT_EQ(attack.u32("kind"), r.attack);
            EXPECT_EQ(attack.address("a"), neighbours.calls_to(fn::light_flash_random_b).at(0).address("position"))
                << "from the muzzle point, where the flash is";
            EXPECT_NE(attack.address("b"), attack.address("a")) << "toward the gun's second point";
        } else {
            EXPECT_EQ(neighbours.count(fn::area_attack_wrap), 0u);
        }
        // Gun i is excluded because its streak goes through joint_follow_sprite, which has a test
        // of its own.
        if (r.streak) {
            ASSERT_EQ(neighbours.count(fn::sprite_follow_spawn), 1u);
            const auto f = neighbours.calls_to(fn::sprite_follow_spawn).at(0);
            EXPECT_FLOAT_EQ(sizes[0], r.streak_width);
            EXPECT_FLOAT_EQ(sizes[1], r.streak_length);
            EXPECT_EQ(f.u32("lifetime"), r.streak_life);
            EXPECT_EQ(f.u32("alpha"), r.streak_alpha);
            EXPECT_EQ(f.f32("companion_size"), r.companion);
            EXPECT_EQ(f.u32("view_mask"), 255u);
            EXPECT_EQ(f.u32("kind"), 0xFFFFFFFFu);
            EXPECT_EQ(f.u32("tag"), 6u);
        }
        if (r.rumble) {
            ASSERT_EQ(rumbles.size(), 1u);
            EXPECT_EQ(rumbles[0].flags, r.rumble->flags);
            EXPECT_EQ(rumbles[0].life, r.rumble->life);
            EXPECT_EQ(rumbles[0].strength, r.rumble->strength);
            EXPECT_EQ(rumbles[0].mask, r.rumble->mask);
            EXPECT_EQ(rumbles[0].callback, r.rumble->callback);
            // The rumble keeps its own tag 255 and group 1, although the gun was called with tag 6
            // and group 2.
            EXPECT_EQ(rumble_words.back(), (std::vector<uint32_t>{0, 255, 1}));
        } else {
            EXPECT_TRUE(rumbles.empty());
        }
    }
}

// i: the counter on a shooter with a state, the aim's extra angle, the
// spray from S along E - S, and the streak on an odd coin only.
TEST_F(MuzzleGuns, VariantISprayAndItsHalfTimeStreak) {
    // With a state present the shot counter ticks. The variant b test covers the other case, where
    // a shooter without a state leaves it alone.
    write_u32(shooter + 0x31C, state);
    for (uint32_t coin : {1u, 2u}) {
        SCOPED_TRACE(coin);
        neighbours.clear_calls();
        draws->script_unit({0.5f, 0.5f});
        // The first word goes to the shot's alpha and the second is the coin. Two values of
        // different parity are enough, since just the low bit decides: 1 makes the streak and 2
        // does not.
        draws->script_u32({0, coin});
        call(game::char_gun_fire_i, shooter, 255u, 1u);
        EXPECT_EQ(neighbours.count(fn::char_shot_count_tick), 1u);
        // The extra pitch is the first float of gun i's table, so the shot's aim is tilted by a
        // tunable value and not by a constant in the code.
        EXPECT_EQ(neighbours.calls_to(fn::aim_offset_ahead).at(0).f32("extra_pitch"), 0.1f);
        EXPECT_EQ(spray, (std::vector<float>{305, 0, 0}));
        EXPECT_EQ(spray_dir, (std::vector<float>{0, 0, 7}));
        const auto s = neighbours.calls_to(fn::char_spray_effect).at(0);
        // The spray is handed the matrix of joint 3 itself, 64 bytes per joint into the pose,
        // besides the start point already moved by that joint.
        EXPECT_EQ(s.address("matrix"), joints + 64 * 3);
        EXPECT_EQ(s.f32("scale"), 1.0f);
        EXPECT_EQ(neighbours.count(fn::joint_follow_sprite), coin & 1);
        if (coin & 1) {
            const auto f = neighbours.calls_to(fn::joint_follow_sprite).at(0);
            EXPECT_EQ(f.u32("joint"), 3u);
            EXPECT_EQ(f.address("a"), md::i_points);
            EXPECT_EQ(f.address("b"), md::i_points + 12);
        }
    }
}

// Null shooters make nothing; shooters without a pose or with the hidden
// nibble keep the shot (e and h their light too) and lose streak and spray.
TEST_F(MuzzleGuns, UndrawnShootersKeepTheShot) {
    // The null check has to come before the first draw. A draw made for a missing shooter would
    // shift the random sequence for everything after it.
    for (auto* fire : {game::char_gun_fire_e, game::func_150FE320}) {
        draws->clear();
        EXPECT_EQ(U32(call(fire, 0u, 255u, 1u)), 0u);
        EXPECT_EQ(draws->order(), "");
    }
    call(game::gun_e_muzzle_burst, 0u, 255u, 1u, 0u, 0u);
    EXPECT_EQ(neighbours.calls().size(), 0u);

    // Without a pose each gun falls back to the shooter's position raised by its own height: 56
    // for e, 70 for h and 49 for i, which also steps 34 forward along the aim.
    write_u32(shooter + 0x1D4, 0);
    call(game::char_gun_fire_e, shooter, 255u, 1u);
    EXPECT_EQ(start, (std::vector<float>{1000, 2056, 3000}));
    // The flash and the shot coincide here because both fall back to one point. With a pose they
    // use different local points of the joint.
    EXPECT_EQ(light, start);
    call(game::func_150FE320, shooter, 255u, 1u);
    EXPECT_EQ(start, (std::vector<float>{1000, 2070, 3000}));
    call(game::char_gun_fire_i, shooter, 255u, 1u);
    EXPECT_EQ(start, (std::vector<float>{1000, 2049, 3034}));  // the aim is along +z
    // The calls were not cleared between the three guns, so 2 is the sum: one flash each from e
    // and h, none from i.
    EXPECT_EQ(neighbours.count(fn::light_flash_random_b), 2u);
    EXPECT_EQ(neighbours.count(fn::sprite_follow_spawn), 0u);
    EXPECT_EQ(neighbours.count(fn::char_spray_effect), 0u);

    write_u32(shooter + 0x1D4, joints);
    // The low nibble is full, which hides the shooter, although the pose is back. That separates
    // this case from the one above, where the joints were missing.
    write_u8(shooter + 0x74, 0x1F);
    neighbours.clear_calls();
    call(game::gun_h_muzzle_burst, shooter, 255u, 1u, 0u, 0u);  // the cue's burst: nothing written back
    call(game::char_gun_fire_i, shooter, 255u, 1u);
    // The counts mix two calls: the flash, the area attack and the rumble come from h's burst, and
    // the single trace comes from gun i, as a burst fires no shot.
    EXPECT_EQ(neighbours.count(fn::light_flash_random_b), 1u);
    EXPECT_EQ(neighbours.count(fn::ray_hit_trace), 1u);
    EXPECT_EQ(neighbours.count(fn::sprite_follow_spawn) + neighbours.count(fn::char_spray_effect), 0u);
    EXPECT_EQ(neighbours.count(fn::area_attack_wrap), 1u);
    EXPECT_EQ(neighbours.count(fn::rumble_start), 1u);

    // No camera: no rumble. First-person aim: every viewport but its own.
    write_u8(shooter + 0x74, 0);
    // The rumble finds its player through the camera, so a null camera must skip it. The streak is
    // still spawned, visible in all viewports.
    write_u32(shooter + 0x318, 0);
    neighbours.clear_calls();
    call(game::gun_e_muzzle_burst, shooter, 255u, 1u, 0u, 0u);
    EXPECT_EQ(neighbours.count(fn::rumble_start), 0u);
    EXPECT_EQ(neighbours.calls_to(fn::sprite_follow_spawn).at(0).u32("view_mask"), 255u);
    write_u32(shooter + 0x318, camera);
    write_u32(shooter + 0x31C, state);
    // This byte of the state turns on first-person aim. The streak then leaves out the viewport of
    // the shooter's own camera: 0xFF & ~(1 << 2) = 0xFB.
    write_u8(state + 0x197, 1);
    call(game::gun_e_follow_sprite, shooter, shooter + 0x14, 255u, 1u);
    // Index 1, because the spawn from the burst above is still in the record at index 0.
    EXPECT_EQ(neighbours.calls_to(fn::sprite_follow_spawn).at(1).u32("view_mask"), 0xFBu);
}

// Without a pose, i's muzzle stands beside the shooter, turned by (F x, F z)
// over its length, or by (0, 1) while both lie within the threshold (0.01
// here); one component beyond it is enough.
TEST_F(MuzzleGuns, VariantIsFallbackMuzzleTurnsWithTheAim) {
    write_u32(shooter + 0x1D4, 0);
    const struct {
        const char* name;
        std::vector<float> aim;
        float dx, dz;
    } rows[] = {
        {"slanted, 1000 long", {600.0f, 0.0f, -800.0f}, 0.6f, -0.8f},
        {"z alone beyond the threshold", {0.005f, 1000.0f, -0.02f}, 0.24253563f, -0.97014250f},
        {"both within the threshold", {0.005f, 1000.0f, -0.008f}, 0.0f, 1.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // This replaces the fixture's aim on every pass. It captures the row by reference, which
        // holds because the gun is called within the same pass.
        neighbours.fake(fn::aim_offset_ahead, [&](uint8_t*, recomp_context*) {
            const test::DeclaredCall received = neighbours.last(fn::aim_offset_ahead);
            write_vec(received.address("out"), r.aim);
        });
        call(game::char_gun_fire_i, shooter, 255u, 1u);
        ASSERT_EQ(start.size(), 3u);
        // The x offset is subtracted while the z offset is added. The slanted row gives 1000 - 34
        // * 0.6 = 979.6 and 3000 - 34 * 0.8 = 2972.8; the fallback (0, 1) gives 1000 and 3034.
        EXPECT_NEAR(start[0], 1000.0f - 34.0f * r.dx, 1e-3f);
        EXPECT_EQ(start[1], 2049.0f);
        EXPECT_NEAR(start[2], 3000.0f + 34.0f * r.dz, 1e-3f);
    }
}

// The rumbles the guns' cues start on their own, each with its gun's life and
// strength ranges, and gun h's streak beside its shot.
TEST_F(MuzzleGuns, CueRumblesAndGunHsStreak) {
    const struct {
        const char* name;
        recomp_func_t* routine;
        // The life draw of 12 exceeds the ranges of b and e, so it wraps: 20 + 1 = 21 and 15 + 3 =
        // 18. It fits within h's range of 13 and gives 32.
        uint32_t life, strength;
    } rows[] = {{"b", game::gun_b_rumble, 20 + 12 % 11, 7 + 3 % 2},
                {"e", game::gun_e_rumble, 15 + 12 % 9, 3 + 3 % 4},
                {"h", game::gun_h_rumble, 20 + 12 % 13, 8}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rumbles.clear();
        draws->clear();
        draws->script_u32({12, 3});
        call(r.routine, shooter);
        // Gun h must draw twice as well, although its strength is 8 both for the 3 here and for
        // the 5 in the tracer test. Dropping that draw would shift the sequence that follows.
        EXPECT_EQ(draws->order(), "UU");
        ASSERT_EQ(rumbles.size(), 1u);
        EXPECT_EQ((std::vector<uint32_t>{rumbles[0].flags, rumbles[0].life, rumbles[0].strength, rumbles[0].mask,
                                         rumbles[0].callback}),
                  (std::vector<uint32_t>{1, r.life, r.strength, 4, 255}));
    }
    neighbours.clear_calls();
    draws->clear();
    // The first two units and both words match gun h's row in the tracer test, so size, life and
    // alpha must agree with it. The third differs and moves the companion size: 1.0 gave 600
    // there, 0.5 gives 550 here.
    draws->script_unit({0.5f, 0.25f, 0.5f});
    draws->script_u32({7, 100});
    call(game::gun_h_follow_sprite, shooter, shooter + 0x14, 6u, 1u);
    ASSERT_EQ(neighbours.count(fn::sprite_follow_spawn), 1u);
    const auto f = neighbours.calls_to(fn::sprite_follow_spawn).at(0);
    EXPECT_FLOAT_EQ(sizes[0], 38.75f);
    EXPECT_FLOAT_EQ(sizes[1], 4.0f);
    EXPECT_EQ(f.words({"lifetime", "alpha", "tag", "group"}), (std::vector<uint32_t>{5, 244, 6, 1}));
    EXPECT_EQ(f.f32("companion_size"), 550.0f);
}

// Every muzzle query gives the joint's point, or the position without a pose.
TEST_F(MuzzleGuns, MuzzleQueriesWithAndWithoutAPose) {
    struct Row {
        const char* name;
        recomp_func_t* query;
        float x;
    } rows[] = {{"b", game::gun_b_muzzle_query, 401}, {"e", game::gun_e_muzzle_query, 101},
                {"h", game::gun_h_muzzle_query, 201}, {"i", game::gun_i_muzzle_query, 301}};
    const vaddr out = 0x80604000;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        write_u32(shooter + 0x1D4, joints);
        // The second argument differs between the two calls, 0xFFFF and then 0, and has no
        // influence on the points expected.
        call(r.query, shooter, 0xFFFFu, out);
        EXPECT_EQ(vec(out), (std::vector<float>{r.x, 0, 0}));
        write_u32(shooter + 0x1D4, 0);
        call(r.query, shooter, 0u, out);
        // A query falls back to the bare position, without the height that the guns add when they
        // fire: gun e's shot starts at y 2056 but its query answers 2000.
        EXPECT_EQ(vec(out), (std::vector<float>{1000, 2000, 3000}));
    }
}

// Adds the tables and fakes for the bursts of pieces. The angles are scripted and the directions
// are recorded, so a test sees what each piece asked for and not the result of the trigonometry.
class MuzzlePieces : public MuzzleGuns {
protected:
    void SetUp() override {
        MuzzleGuns::SetUp();
        // Turns degrees into 16-bit angles. The scripted yaw of 90 becomes 90 * 65536 / 360 =
        // 16384, whose upper byte is 64, the base of the yaw in the burst test.
        write_f32(md::yaw_to_angle16, 65536.0f / 360.0f);
        write_f32(md::piece_gravity, -2.0f);
        write_f32(md::piece_gravity + 4, -1.0f);
        // The four sprite words are 0x1111, 0x1122, 0x1133 and 0x1144. Their low bytes differ, so
        // the byte checked in a piece tells which entry was picked.
        for (uint32_t k = 0; k < 4; k++) write_u32(md::piece_sprites + 4 * k, 0x1100 + 0x11 * (k + 1));
        write_vec(md::piece_draw_offset, {4.0f, 5.0f, 6.0f});
        write_vec(muzzle, {10.0f, 20.0f, 30.0f});
        neighbours.fake(fn::angles_from_vector, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::angles_from_vector);
            write_f32(received.address("yaw"), 90.0f);
            write_f32(received.address("pitch"), aim_pitch);
        });
        neighbours.fake(fn::dir_from_angles, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::dir_from_angles);
            // Held until the next spawn picks it up. The pairing relies on each piece computing
            // its direction before it is spawned; the other way round, a piece would carry the
            // angles of the one before it.
            pending = {received.u32("yaw"), received.u32("pitch"), received.f32("length")};
            write_vec(received.address("out"), {0.0f, -1.0f, 0.0f});
        });
        neighbours.fake(fn::effect_from_template, [this](uint8_t*, recomp_context* c) {
            Piece p{{}, std::get<0>(pending), std::get<1>(pending), std::get<2>(pending)};
            // The bytes are copied during the call, so reuse of the same template memory for the
            // next piece can't alter those already collected.
            for (uint32_t k = 0; k < 112; k++)
                p.bytes.push_back(read_u8(neighbours.last(fn::effect_from_template).address("source") + k));
            pieces.push_back(p);
        });
    }
    // Scripts every draw of a burst at its minimum or its maximum.
    void script(bool max) {
        // The first word sets the number of pieces, 10 plus the draw, so 0 gives 10 and 8 gives
        // 18. The loop must script exactly that many sets, or the check for unused draws fails.
        draws->script_u32({max ? 8u : 0u});
        for (int n = 0; n < (max ? 18 : 10); n++) {
            // Per piece: the sprite index up to 3, life 10 + 12 = 22, alpha 155 + 100 = 255, 20
            // steps each of yaw and pitch, and two single bits that turn flags 0x4C207 into
            // 0x4C2C7. The three units below spread the size, speed and gravity.
            if (max) draws->script_u32({3, 12, 100, 20, 20, 1, 1});
            else draws->script_u32({0, 0, 0, 0, 0, 0, 0});
            const float u = max ? 1.0f : 0.0f;
            draws->script_unit({u, u, u});
        }
    }
    // The bytes are in the big-endian order of the emulated memory, so the value is put together
    // by shifts and does not depend on the byte order of the host.
    float f32(const Piece& p, uint32_t at) {
        const uint32_t b = uint32_t{p.bytes[at]} << 24 | uint32_t{p.bytes[at + 1]} << 16 |
                           uint32_t{p.bytes[at + 2]} << 8 | p.bytes[at + 3];
        return game::bits_float(b);
    }
    // Going through the float and back keeps the bit pattern. Comparing bits matters for fields
    // such as 0xFFFFFFFF, which read as a float is a NaN and not equal even to itself.
    uint32_t u32(const Piece& p, uint32_t at) { return game::float_bits(f32(p, at)); }
    uint32_t u16(const Piece& p, uint32_t at) { return uint32_t{p.bytes[at]} << 8 | p.bytes[at + 1]; }

    static constexpr vaddr muzzle = 0x80605000, aim = 0x80605010;
    float aim_pitch = 0.0f;
    std::tuple<uint32_t, uint32_t, float> pending;
    std::vector<Piece> pieces;
};

TEST_F(MuzzlePieces, BurstAtTheMinimumAndMaximumOfEveryDraw) {
    // The yaw is expected as a whole halfword and the pitch as a byte. At the minimum, 64 - 138 =
    // -74 is 0xFFB6, with low byte 182, while 0 - 138 is cut to 118. The maximum draw of 20 adds
    // 20 to each: 202 and 138.
    struct Row {
        bool max;
        size_t count;
        uint32_t life, alpha, sprite;
        float size;
        uint32_t yaw, pitch;
        float speed, gravity;
        uint32_t flags;
    } rows[] = {{false, 10, 10, 155, 0x11, 75.0f, (64u - 138u) & 0xFFFF, (0u - 138u) & 0xFF, 20.0f, -2.0f, 0x0004C207},
                {true, 18, 22, 255, 0x44, 230.0f, (64u - 118u) & 0xFFFF, (0u - 118u) & 0xFF, 40.0f, -3.0f, 0x0004C2C7}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.max);
        pieces.clear();
        script(r.max);
        call(game::player_weapon_muzzle_effects, muzzle, aim, 7u, 3u);
        // Catches a burst that draws less than scripted, for instance one that stops before its
        // last piece.
        EXPECT_EQ(draws->unused(), 0u);
        ASSERT_EQ(pieces.size(), r.count);
        for (const Piece& p : pieces) {
            EXPECT_EQ(u16(p, 0x0A), r.life);
            EXPECT_EQ(p.bytes[0x1B], r.alpha);
            EXPECT_EQ(p.bytes[0x1D], r.sprite);
            EXPECT_FLOAT_EQ(f32(p, 0x28), r.size);
            EXPECT_FLOAT_EQ(f32(p, 0x2C), r.size);
            EXPECT_EQ(p.yaw, r.yaw);  // byte 182 + draw: the aim's yaw byte + 128 - 10
            EXPECT_EQ(p.pitch, r.pitch);
            EXPECT_FLOAT_EQ(p.speed, r.speed);
            EXPECT_FLOAT_EQ(f32(p, 0x54), r.gravity);
            EXPECT_EQ(u32(p, 0x58), r.flags);
            // Fixed fields, the muzzle, the draw offset; the tail left zero.
            EXPECT_EQ(u32(p, 0x00), 0x00200005u);
            EXPECT_EQ(p.bytes[0x08], 0x22);
            EXPECT_EQ(p.bytes[0x09], 3);
            EXPECT_EQ(u32(p, 0x14), 0xFFFFFFFFu);
            EXPECT_EQ(u16(p, 0x1E), 7u);
            EXPECT_EQ(u16(p, 0x20), 36u);
            EXPECT_FLOAT_EQ(f32(p, 0x30), 10.0f);
            EXPECT_FLOAT_EQ(f32(p, 0x44), 6.0f);
            EXPECT_FLOAT_EQ(f32(p, 0x4C), -1.0f);
            EXPECT_EQ(p.bytes[0x61], 7);
            EXPECT_EQ(p.bytes[0x62], 0xFF);
            EXPECT_EQ(p.bytes[0x65], 0);
            EXPECT_EQ(p.bytes[0x66], 255);
            for (uint32_t k = 0x67; k < 0x70; k++) EXPECT_EQ(p.bytes[k], 0) << k;
        }
        // The arguments are checked on the last spawn of the burst; the loop above has covered the
        // template bytes of every piece.
        const auto c = neighbours.calls_to(fn::effect_from_template).back();
        EXPECT_EQ(c.u32("kind"), 1u);
        EXPECT_EQ(c.address("contact") | c.u32("payload"), 0u);
        EXPECT_EQ(c.u32("tag"), 7u);
        EXPECT_EQ(c.u32("group"), 3u);
    }
}

// All three runs use the same draws and the same yaw, so a difference between the angle lists
// could come from nothing but the aim's pitch.
TEST_F(MuzzlePieces, AimPitchIsIgnored) {
    std::vector<std::vector<uint32_t>> angles;
    for (float p : {-60.0f, 0.0f, 60.0f}) {
        aim_pitch = p;
        pieces.clear();
        script(true);
        call(game::player_weapon_muzzle_effects, muzzle, aim, 255u, 1u);
        std::vector<uint32_t> a;
        for (const Piece& k : pieces) a.insert(a.end(), {k.yaw, k.pitch});
        angles.push_back(a);
    }
    EXPECT_EQ(angles[0], angles[1]);
    EXPECT_EQ(angles[1], angles[2]);
}

// Variant b: the weapon's muzzle and attack 58, the counter, the visuals, the
// three attacks along the aim, the traced shot resolved as hit kind 16, and
// the rumble.
TEST_F(MuzzlePieces, VariantBSharesTheWeaponMuzzle) {
    const vaddr point = 0x80606000, joint_byte = 0x80606010;
    // Both words hold pointers: one to the local muzzle point, the other to a byte with the joint
    // number. The gun has to read through the second one to arrive at joint 6.
    write_u32(md::weapon_point_word, point);
    write_u32(md::weapon_joint_word, joint_byte);
    write_u8(joint_byte, 6);
    // The seven floats lie in a row from b_streak on: entries 0 to 2 scale the streak, 3 to 5 are
    // the attack distances and entry 6 shortens the aim for the trace.
    const float k[] = {10.0f, 0.5f, 2.0f, 100.0f, 200.0f, 300.0f, 0.25f};  // streak x3, distances x3, trace factor
    for (uint32_t i = 0; i < 7; i++) write_f32(md::b_streak + 4 * i, k[i]);
    neighbours.fake(fn::char_muzzle_point, [this](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::char_muzzle_point);
        write_vec(received.address("muzzle"), {10.0f, 20.0f, 30.0f});
        write_vec(received.address("aim"), {0.0f, 0.0f, 1000.0f});
        // The last two vectors are optional, so null is checked first. The call to
        // player_weapon_area_attack at the end of the test asks for both.
        if (received.address("aim_long") != 0) write_vec(received.address("aim_long"), {0.0f, 1000.0f, 0.0f});
        if (received.address("third") != 0) write_vec(received.address("third"), {0.0f, 700.0f, 700.0f});
    });
    std::vector<std::vector<float>> attack_points;
    neighbours.fake(fn::area_attack_at, [&](uint8_t*, recomp_context* c) {
        const test::DeclaredCall call = neighbours.last(fn::area_attack_at);
        attack_points.push_back({call.f32("x"), call.f32("y"), call.f32("z")});
    });
    // The cast fills the whole record its owner gives it; the resolution
    // that follows gets that record, and the muzzle and aim the routine keeps
    // beside it in its frame are as they were.
    std::vector<uint8_t> cast_record;
    std::vector<float> muzzle_at_resolution, aim_at_resolution;
    neighbours.fake(fn::ray_cast_world_chars, [&](uint8_t* rdram, recomp_context*) {
        // Filling the record to its full size exposes a buffer that is too small: the excess would
        // run into the muzzle or aim beside it, and the copies taken at the resolution would no
        // longer match.
        cast_record = neighbours.last(fn::ray_cast_world_chars).fill(rdram, "hit");
    });
    neighbours.fake(fn::func_15081E78, [&](uint8_t*, recomp_context* c) {
        // The addresses come from the earlier muzzle call, but the memory is read now, while the
        // gun's frame is still live.
        const auto muzzle = neighbours.calls_to(fn::char_muzzle_point).at(0);
        muzzle_at_resolution = vec(muzzle.address("muzzle"));
        aim_at_resolution = vec(muzzle.address("aim"));
        EXPECT_EQ(neighbours.last(fn::func_15081E78).held<uint8_t>("hit", cast_record.size()), cast_record);
    });
    struct Row {
        const char* name;
        vaddr state;
        uint8_t hidden;
        uint32_t area, trace;
    } rows[] = {{"player, all", state, 0, 1, 1}, {"no state, trace", 0, 0, 0, 1}, {"hidden, plain", state, 0x0F, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        neighbours.clear_calls();
        pieces.clear();
        attack_points.clear();
        rumbles.clear();
        draws->clear();
        write_u32(shooter + 0x31C, r.state);
        write_u8(shooter + 0x74, r.hidden);
        // A hidden shooter gets no draws for its visuals. If the gun made them anyway, they would
        // use up the 10 and 1 meant for the rumble and the later checks would fail.
        if (r.hidden == 0) {
            // Draws off 0 and 1, so each factor meets the draw it belongs to.
            draws->script_unit({0.5f, 0.25f});
            // The word queue also fixes the order of the effects: the streak takes 5 and 200, then
            // the pieces take theirs, and the rumble comes last with 10 and 1.
            draws->script_u32({5, 200});
            draws->script_unit({0.5f});
            script(false);
        }
        draws->script_u32({10, 1});
        call(game::char_gun_fire_b, shooter, r.area, r.trace, 255u, 1u);
        EXPECT_EQ(draws->unused(), 0u);
        const auto m = neighbours.calls_to(fn::char_muzzle_point).at(0);
        EXPECT_EQ(m.address("offset"), point);
        EXPECT_EQ(m.u32("joint"), 6u);
        const auto w = neighbours.calls_to(fn::area_attack_wrap).at(0);
        // Both ends of this attack are the same address, so it is made at a point and has no
        // direction, unlike the attacks of guns e and h.
        EXPECT_EQ(w.address("a"), w.address("b"));
        // The low half is 0x3A, the attack number 58; the upper half carries 8 beside it.
        EXPECT_EQ(w.u32("kind"), 0x0008003Au);
        EXPECT_EQ(neighbours.count(fn::char_shot_count_tick), r.state != 0 ? 1u : 0u);
        EXPECT_EQ(neighbours.count(fn::light_flash_random_b), r.hidden ? 0u : 1u);
        EXPECT_EQ(pieces.size(), r.hidden ? 0u : 10u);
        for (const Piece& p : pieces) EXPECT_EQ(f32(p, 0x30), 10.0f) << "the pieces leave the muzzle, not the aim";
        if (!r.hidden) {
            const auto f = neighbours.calls_to(fn::sprite_follow_spawn).at(0);
            // The streak hangs on the gun's own joint 4 although the muzzle came from the weapon's
            // joint 6.
            EXPECT_EQ(f.u32("joint"), 4u);
            EXPECT_EQ(f.address("offset_a"), md::b_point_a);
            EXPECT_EQ(f.address("offset_b"), md::b_point_b);
            // The width uses the second unit and the length the first: (55 + 320) * 2 = 750 and (5
            // + 4800) * 0.5 = 2402.5. Swapped draws would change both.
            EXPECT_FLOAT_EQ(sizes[0], (220.0f * 0.25f + 320.0f) * 2.0f);
            EXPECT_FLOAT_EQ(sizes[1], (10.0f * 0.5f + 4800.0f) * 0.5f);
            EXPECT_EQ(f.u32("lifetime"), 4u + 5 % 3);
            // 200 & 127 is 72, so the alpha is 128 + 72 = 200; the mask and the base keep it
            // between 128 and 255. The life is 4 + 5 % 3 = 6.
            EXPECT_EQ(f.u32("alpha"), 128u + (200 & 127));
            EXPECT_EQ(f.f32("companion_size"), 450.0f * 0.5f + 780.0f);
        }
        const auto at = neighbours.calls_to(fn::area_attack_at);
        ASSERT_EQ(at.size(), r.area ? 3u : 0u);
        for (uint32_t i = 0; i < at.size(); i++) {
            // The order of the numbers is 50, 48, 49 and not ascending, paired with the distances
            // 100, 200 and 300. With an aim of 1000 along z the points lie at z 100030, 200030 and
            // 300030.
            EXPECT_EQ(at[i].u32("number"), 0x60000u | (i == 0 ? 50u : i == 1 ? 48u : 49u));
            EXPECT_EQ(attack_points[i], (std::vector<float>{10, 20, 30 + 1000.0f * k[3 + i]}));
            EXPECT_EQ(at[i].u32("launcher"), 3u);  // the shooter's slot
        }
        EXPECT_EQ(neighbours.count(fn::ray_cast_world_chars), r.trace);
        if (r.trace) {
            const auto cast = neighbours.calls_to(fn::ray_cast_world_chars).at(0);
            EXPECT_EQ((std::vector<float>{cast.f32("x"), cast.f32("y"), cast.f32("z"), cast.f32("dx"), cast.f32("dy"),
                                          cast.f32("dz")}),
                      (std::vector<float>{10, 20, 30, 0, 0, 250}))
                << "from the muzzle along the aim by the trace factor";
            EXPECT_EQ(cast.f32("range"), 2000.0f);
            const auto res = neighbours.calls_to(fn::func_15081E78).at(0);
            EXPECT_EQ(res.address("hit"), cast.address("hit"));
            EXPECT_EQ(res.u32("kind"), 16u);
            // A shooter with a state has its hit recorded inside that state, at 0xB0, where it
            // outlives the call. Without one the gun must use a record elsewhere, as there is no
            // state to write into.
            if (r.state != 0) {
                EXPECT_EQ(res.address("hit"), state + 0xB0);
            } else {
                EXPECT_NE(res.address("hit"), state + 0xB0);
            }
            EXPECT_EQ(cast_record.size(), game::ray_hit::size);
            EXPECT_EQ(muzzle_at_resolution, (std::vector<float>{10, 20, 30}));
            EXPECT_EQ(aim_at_resolution, (std::vector<float>{0, 0, 1000}));
        }
        ASSERT_EQ(rumbles.size(), 1u);
        // From the draws 10 and 1: life 20 + 10 % 11 = 30 and strength 7 + 1 % 2 = 8. All rows
        // expect it, so neither hiding the shooter nor lacking a state stops the rumble.
        EXPECT_EQ(rumbles[0].life, 30u);
        EXPECT_EQ(rumbles[0].strength, 8u);
    }
    // The weapon's attack on its own hands the caller all four of the muzzle's vectors.
    constexpr vaddr out = 0x80607000;
    call(game::player_weapon_area_attack, shooter, out, out + 12, out + 24, out + 36);
    EXPECT_EQ(vec(out + 24), (std::vector<float>{0, 1000, 0}));
    EXPECT_EQ(vec(out + 36), (std::vector<float>{0, 700, 700}));
}

// The rows stand on both sides of each limit: types 158 and 161 lie just outside the pair, and
// flags 0x7F set every bit below 0x80, so that one bit alone is shown to block the item.
TEST_F(MuzzleGuns, ArmItem4OnlyForTypes159And160WithoutTheFlag) {
    struct Row {
        uint8_t type;
        uint32_t flags;
        bool gives;
    } rows[] = {{159, 0, true}, {160, 0x7F, true}, {160, 0x80, false}, {158, 0, false}, {161, 0, false}};
    for (const Row& r : rows) {
        // The cast to int makes the trace print the type as a number; a uint8_t would come out as
        // a character.
        SCOPED_TRACE(int{r.type});
        neighbours.clear_calls();
        write_u8(shooter + 4, r.type);
        write_u32(shooter + 0x94, r.flags);
        call(game::char_arm_item4, 0u, shooter, 0u);
        EXPECT_EQ(neighbours.count(fn::char_give_item), r.gives ? 1u : 0u);
        if (r.gives) {
            EXPECT_EQ(neighbours.calls_to(fn::char_give_item).at(0).u32("item"), 4u);
        }
    }
}

} // namespace muzzle_guns_test
