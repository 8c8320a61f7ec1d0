// Guns and bolts over recording joints, lights, sprays and sprites, with the
// real shot tracer behind them: refused shots, the muzzle without a pose, the
// muzzle effects by views and detail, rumble, and the weapon bolt's trace,
// creation at the particle limit, flight, impacts by kind and release.
#include "fire_fixture.h"
#include "game/fire_effects/gun_fire.h"
#include "game/fire_effects/shot_trace.h"
#include "game/modes/object_lists.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/joints.h"
#include "support/game_heap.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/behaviours/block4/tracer_shots.h"
#include "game/characters/attacks.h"
#include "game/debris_effects/preset_bursts.h"
#include "game/debris_effects/rumble.h"
#include "game/debris_effects/shot_helpers.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/particles.h"
#include "game/lights/light_controllers.h"
#include "game/player/frame_pass.h"
#include "game/spray_effects/impact_rings.h"
#include "game/spray_effects/projectile_companions.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace rh = game::ray_hit;
namespace tr = game::shot_tracer;
namespace cr = game::character_record;
namespace gd = game::gun_data;
namespace bp = game::bolt_payload;
namespace bd = game::bolt_data;

// Fixture for the gun tests. SetUp stores no joints for the shooter, so a test runs without a pose
// unless it writes cr::joints itself. The calls the guns make into other routines are faked or
// recorded by neighbours, while the tracer's sprites collect in sprites, whose last entry is the
// newest shot.
class GunFire : public test::FireFixture {
protected:
    // Both are plain addresses in the emulated memory. Nothing is built at joints: the joint
    // routines are faked, so a test only compares the matrix addresses derived from it. At camera
    // a test writes just the byte it needs, the view number at 0x23D.
    static constexpr vaddr joints = 0x80680000, camera = 0x80690000;

    void SetUp() override {
        FireFixture::SetUp();
        wall_x = 5000.0f;
        write_f32(gd::aim_smallest, 0.001f);
        write_f32(gd::shot_time_scale, 0.01f);
        shooter = target(2, {100, 0, 200});
        game::store(rdram, shooter, cr::flags, 0);
        // Joint points: the muzzle at (1, 2, 3), the spray origin at
        // (10, 0, 0), the tip at (11, 0, 0), the shot start at (0, 50, 0).
        neighbours.fake(game::fn::joint_points_to_world, [this](uint8_t* r, recomp_context* c) {
            // The fake looks up its own call's arguments by their declared names, so it does not
            // depend on which register or stack slot carries them. The outputs argument is a list
            // of 4-byte addresses, one for each point, and a point is written through its entry.
            const test::DeclaredCall received = neighbours.last(game::fn::joint_points_to_world);
            const Vec3 points[5] = {{1, 2, 3}, {10, 0, 0}, {11, 0, 0}, {0, 50, 0}, {0, 50, 100}};
            // The caller decides how many points it wants, and the second bound keeps the loop
            // inside the five prepared ones. Each point has a component that tells it from the
            // others, such as z = 3 at the muzzle or y = 50 at the shot start, so an assertion on
            // one number shows which point was used.
            for (int32_t i = 0; i < S32(received.u32("count")) && i < 5; i++)
                game::write_vec3(r, game::read_u32(r, received.address("outputs") + 4 * static_cast<uint32_t>(i)),
                                 points[i]);
        });
        // The aim, and apart from it the up and tilted perpendiculars where asked for.
        neighbours.fake(game::fn::aim_offset_ahead, [this](uint8_t* r, recomp_context* c) {
            // The up and tilted outputs are optional, and a caller that does not want them passes
            // 0. The two checks keep the fake from writing through such a zero address. The aim
            // itself is written on each call.
            const test::DeclaredCall received = neighbours.last(game::fn::aim_offset_ahead);
            game::write_vec3(r, received.address("out"), aim);
            if (received.address("up") != 0) game::write_vec3(r, received.address("up"), up);
            if (received.address("tilted") != 0) game::write_vec3(r, received.address("tilted"), tilted);
        });
    }
    // Fires with tag 9 and group 4, which the tests look for again in the calls made on the shot's
    // behalf. The 0 after the attached flag is the attachment that would supply the points, so
    // here they come from the shooter. The result is the tracer's address, or 0 when nothing was
    // fired.
    uint32_t fire(uint32_t hand, bool attached = false) {
        return U32(call(game::char_gun_fire, shooter, hand, uint32_t{attached}, 0u, 0xFFFFu, 9u, 4u));
    }
    // The tracer's start: the first point of its sprite template.
    Vec3 shot_start() { return vec_at(sprites.back() + 0x18 + 0x1C); }

    vaddr shooter = 0;
    // The fake reads this member at the moment of the call, so a test can assign a new aim between
    // shots without installing the fake again.
    Vec3 aim{0, 0, 1000};
    // Each perpendicular has a single nonzero component with its own value, so a swap of the two
    // outputs would show as a wrong y or z where they are compared.
    static constexpr Vec3 up{0, 7, 0}, tilted{0, 0, 9};
};

// A gun held by an attachment takes its points from the attachment; where
// they cannot be had nothing is fired.
TEST_F(GunFire, AnAttachmentWithoutItsPointsFiresNothing) {
    constexpr vaddr attachment = 0x806A0000;
    // The fake returns this as the attachment routine's result and holds it by reference, so
    // changing it later turns the same fake from refusing to granting. The points are written in
    // both cases, which shows that the gun goes by the result and not by what stands in the
    // outputs.
    uint32_t given = 0;
    neighbours.fake(game::fn::char_attachment_world_positions, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::char_attachment_world_positions);
        const Vec3 points[4] = {{1, 2, 3}, {10, 0, 0}, {11, 0, 0}, {0, 50, 0}};
        for (uint32_t i = 0; i < 4; i++)
            game::write_vec3(r, game::read_u32(r, received.address("outputs") + 4 * i), points[i]);
        c->r2 = given;
    });
    const auto fire_held = [&] { return U32(call(game::char_gun_fire, shooter, 0u, 0u, attachment, 0xFFFFu, 9u, 4u)); };
    // With a pose in place the refusal can't come from missing joints. The later count of zero for
    // joint_points_to_world shows that the gun does not fall back on the shooter's own joints when
    // the attachment refuses.
    game::store(rdram, shooter, cr::joints, joints);
    EXPECT_EQ(fire_held(), 0u);
    const auto asked = neighbours.calls_to(game::fn::char_attachment_world_positions);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].words({"character", "attachment", "joint", "count"}), (std::vector<uint32_t>{shooter, attachment, 0, 4}));
    EXPECT_EQ(count(game::fn::joint_points_to_world), 0u);
    EXPECT_TRUE(sprites.empty());
    given = 1;
    EXPECT_NE(fire_held(), 0u);
    EXPECT_FALSE(sprites.empty());
}

TEST_F(GunFire, AHandOfTwoOrABlendingPoseFiresAndCountsNothing) {
    struct Case {
        const char* name;
        uint32_t hand;
        bool blend;
    };
    // Hands 2 and 7 stand for numbers past the two valid ones, 0 and 1. The last case has a valid
    // hand and is refused for the blending pose alone. An empty draw order shows that the refusal
    // comes before any random number is taken, so a refused shot does not shift the random
    // sequence.
    for (const Case& c : {Case{"hand 2", 2, false}, Case{"hand 7", 7, false}, Case{"blending", 0, true}}) {
        SCOPED_TRACE(c.name);
        blending = c.blend;
        EXPECT_EQ(fire(c.hand), 0u);
        EXPECT_EQ(count(game::fn::char_shot_count_tick), 0u);
        EXPECT_TRUE(sprites.empty());
        EXPECT_EQ(draws->order(), "");
    }
}

TEST_F(GunFire, WithoutAPoseItFiresFromAboveAndAsideWithoutMuzzleEffects) {
    struct Case {
        const char* name;
        Vec3 aim;
        uint32_t hand;
        Vec3 start;
    };
    // The shooter stands at (100, 0, 200) and the start is 49 above it and 34 away on the ground
    // plane. With the aim along z, hand 0 gives z = 200 - 34 = 166 and hand 1 gives 200 + 34 =
    // 234; along x, hand 0 gives x = 100 + 34 = 134. A vertical aim has no ground direction, and
    // is expected to give the same point as an aim along z.
    const Case cases[] = {
        {"hand 0 along z", {0, 0, 1000}, 0, {100, 49, 166}},
        {"hand 1 along z", {0, 0, 1000}, 1, {100, 49, 234}},
        {"straight up", {0, 1000, 0}, 1, {100, 49, 234}},
        {"hand 0 along x", {1000, 0, 0}, 0, {134, 49, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls and sprites pile up across shots, so both are emptied for each case. Otherwise the
        // count of one sprite and the first recorded aim line would belong to an earlier case.
        neighbours.clear_calls();
        sprites.clear();
        aim = c.aim;
        const uint32_t tracer = fire(c.hand);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(tracer, sprites.back());
        const Vec3 s = shot_start();
        EXPECT_FLOAT_EQ(s.x, c.start.x);
        EXPECT_FLOAT_EQ(s.y, c.start.y);
        EXPECT_FLOAT_EQ(s.z, c.start.z);
        EXPECT_EQ(count(game::fn::char_shot_count_tick), 1u);
        // The counts are unsigned, so their sum is zero only when each one is zero, and one
        // assertion covers the light, the spray and the sprite.
        EXPECT_EQ(count(game::fn::light_flash_random_b) + count(game::fn::char_spray_effect) +
                      count(game::fn::sprite_follow_spawn),
                  0u);
        EXPECT_EQ(count(game::fn::rumble_start), 0u) << "no player view, no rumble";
        // The aim line through the start: the shooter, the point, the aim and its two perpendiculars.
        const auto line = calls_to(game::fn::aim_line_plane_point).at(0);
        EXPECT_EQ(line.address("character"), shooter);
        EXPECT_EQ(vec_at(line.address("a")).y, 49.0f);
        const Vec3 u = vec_at(line.address("u")), v = vec_at(line.address("v")), w = vec_at(line.address("w"));
        // The aim is compared whole, and the two perpendiculars by their one nonzero component, 7
        // for up and 9 for tilted. This shows that the three vectors reach the plane routine in
        // the right order.
        EXPECT_EQ((std::vector<float>{u.x, u.y, u.z, v.y, w.z}), (std::vector<float>{c.aim.x, c.aim.y, c.aim.z, 7, 9}));
    }
    // An attached gun without a pose is counted and fires nothing.
    neighbours.clear_calls();
    // Unlike a hand of 2 or a blending pose, this refusal comes after the shot has been counted.
    // The order matters to the count: the tick is expected once even though no tracer is made.
    sprites.clear();
    EXPECT_EQ(fire(0, true), 0u);
    EXPECT_EQ(count(game::fn::char_shot_count_tick), 1u);
    EXPECT_TRUE(sprites.empty());
}

TEST_F(GunFire, MuzzleEffectsByViewsAttachmentAndDetail) {
    game::store(rdram, shooter, cr::joints, joints);
    // One row holds the number of the last view, so 0 means one view and 3 means four, with the
    // detail shift and the words the effects will draw. The last three numbers are how many
    // lights, sprays and muzzle sprites must result.
    struct Case {
        const char* name;
        int32_t last_view;
        bool attached;
        uint8_t shift;
        std::initializer_list<uint32_t> effect_draws;
        size_t lights, sprays, sprites;
    };
    // With one view three words are drawn, for the light, the spray and the sprite in turn: 1 lets
    // the light and the spray through, while the sprite needs 0 here. With three or four views a
    // single word is drawn, for the sprite. An attached gun draws a single word for the spray,
    // even with four views.
    const Case cases[] = {
        {"one view, all drawn in", 0, false, 0, {1, 1, 0}, 1, 1, 1},
        {"one view, none", 0, false, 0, {0, 0, 1}, 0, 0, 0},
        {"three views: only the sprite is tried", 2, false, 2, {0}, 0, 0, 1},
        {"four views, a sprite miss", 3, false, 2, {4}, 0, 0, 0},
        {"attached: light and sprite always, the spray drawn", 3, true, 2, {1}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        draws->clear();
        write_u32(last_view_index, static_cast<uint32_t>(c.last_view));
        write_u8(detail_shift, c.shift);
        draws->script_u32(c.effect_draws);
        fire(0, c.attached);
        // A scripted word left over would mean that an effect was skipped without its draw. The
        // order string below catches the opposite, a draw too many.
        EXPECT_EQ(draws->unused(), 0u);
        EXPECT_EQ(count(game::fn::light_flash_random_b), c.lights);
        EXPECT_EQ(count(game::fn::char_spray_effect), c.sprays);
        EXPECT_EQ(count(game::fn::sprite_follow_spawn), c.sprites);
        // In the order string U is a drawn word and R a drawn fraction. The first case gives UUU
        // for the effects, RRUUR for the muzzle sprite and RRUU for the shot and its tracer. A
        // sprite that is not made takes no draws, so the second case goes from UUU straight to
        // RRUU.
        const std::string expected = std::string(c.effect_draws.size(), 'U') + std::string(c.sprites ? "RRUUR" : "") + "RRUU";
        EXPECT_EQ(draws->order(), expected) << "the effects' draws, the sprite's, the shot's and the tracer's";
        if (c.sprites) {
            const auto made = calls_to(game::fn::sprite_follow_spawn).at(0);
            EXPECT_EQ(made.address("character"), shooter);
            EXPECT_EQ(vec_at(made.address("position")).z, 3.0f) << "at the muzzle";
            EXPECT_EQ(made.words({"tag", "group"}), (std::vector<uint32_t>{9, 4}));
        }
        if (c.lights) {
            EXPECT_EQ(vec_at(calls_to(game::fn::light_flash_random_b)[0].address("position")).z, 3.0f) << "at the muzzle";
        }
        if (c.sprays) {
            const auto spray = calls_to(game::fn::char_spray_effect)[0];
            // The faked spray origin is (10, 0, 0) and the tip (11, 0, 0), so the difference has x
            // = 1. Swapped points would give -1.
            EXPECT_EQ(vec_at(spray.address("direction")).x, 1.0f) << "the tip less the origin";
            EXPECT_EQ(spray.address("owner"), shooter);
            EXPECT_EQ(spray.u32("tag"), 9u);
        }
        if (!sprites.empty()) {
            EXPECT_EQ(shot_start().y, 50.0f) << "the shot starts at point 3";
            const vaddr p = sprites.back() + tr::object_offset;
            // The flag in the tracer's first payload byte decides whether characters are tested
            // along the line. It is clear for an attached gun and set for one held in the hand.
            EXPECT_EQ(read_u8(p) & tr::test_chars, c.attached ? 0 : tr::test_chars);
        }
        // The checks above look at the newest sprite, so the list is emptied before the next case.
        // A shot that made none would otherwise be judged by the previous case's tracer.
        sprites.clear();
    }
}

TEST_F(GunFire, TheRumbleGoesToTheShootersOwnView) {
    game::store(rdram, shooter, cr::camera, camera);
    // The byte at 0x23D of the camera is its view number. The rumble's mask is one bit shifted by
    // it, so view 2 gives 1 << 2 = 4.
    write_u8(camera + 0x23D, 2);
    uint32_t flags = 0, duration = 0, strength = 0, mask = 0, routine = 0;
    // The descriptor's fields are copied inside the fake, so they are seen as they stand during
    // the call, whatever is written to that memory afterwards.
    neighbours.fake(game::fn::rumble_start, [&](uint8_t* r, recomp_context* c) {
        const vaddr d = neighbours.last(game::fn::rumble_start).address("descriptor");
        flags = game::read_u8(r, d);
        duration = game::read_u16(r, d + 2);
        strength = game::read_u8(r, d + 4);
        mask = game::read_u8(r, d + 5);
        routine = game::read_u8(r, d + 6);
    });
    // The first word sets the duration: 21 % 11 = 10, and 11 + 10 = 21 ticks, the longest
    // possible. The second word, 77, has no effect on the strength, which stays 8, yet it must be
    // drawn to keep the random sequence in step.
    draws->script_u32({21, 77});
    fire(0);
    const auto rumbles = calls_to(game::fn::rumble_start);
    ASSERT_EQ(rumbles.size(), 1u);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(duration, 11u + 21 % 11);
    EXPECT_EQ(strength, 8u);
    EXPECT_EQ(mask, 4u) << "view 2 only";
    EXPECT_EQ(routine, 255u);
    EXPECT_EQ((std::vector<uint32_t>{rumbles[0].u32("block_size"), rumbles[0].u32("tag"), rumbles[0].u32("group")}),
              (std::vector<uint32_t>{0, 255, 1}));
    // Just the first two draws are compared, because the shot that follows the rumble takes draws
    // of its own.
    EXPECT_EQ(draws->order().substr(0, 2), "UU") << "a second value is drawn and not used";
}

// Fixture for the bolt, with two ways in. shoot() runs the creation path from the shooter's side,
// and flying() lays out a bolt already under way so that update, message and release can be tested
// without creating one.
class WeaponBolt : public test::FireFixture {
protected:
    // Fixed addresses in the emulated memory, set far enough apart for the blocks the tests write
    // there. The bolt keeps the addresses of its light, glow, sprite and trail, so the tests can
    // recognise each one when it comes back in a call.
    static constexpr vaddr bolt = 0x80580000, state = 0x80590000;
    static constexpr vaddr light = 0x805A0000, light_record = 0x805A0100, glow = 0x805A1000, sprite = 0x805A2000,
                           trail = 0x805A3000;

    void SetUp() override {
        FireFixture::SetUp();
        // Round factors keep the expected numbers easy to follow: a line of 2000 units takes 2000
        // x 0.01 = 20 ticks, and an aim of length 1000 scaled by 0.001 becomes a unit vector.
        write_f32(bd::time_per_distance, 0.01f);
        write_f32(bd::crossing_per_distance, 0.01f);
        write_f32(bd::miss_range, 4000.0f);
        write_f32(bd::aim_scale, 0.001f);
        // The three fakes give separate places, so a test can tell which routine supplied a point:
        // (7, 8, 9) is a muzzle sprite's place, (0, 60, 0) the muzzle point, and (1000, 0, 0) the
        // aim along x.
        neighbours.fake(game::fn::joint_points_to_world, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::joint_points_to_world);
            for (int32_t i = 0; i < S32(received.u32("count")); i++)
                game::write_vec3(r, game::read_u32(r, received.address("outputs") + 4 * static_cast<uint32_t>(i)),
                                 {7, 8, 9});
        });
        neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* c) {
            game::write_vec3(r, neighbours.last(game::fn::joint_point_to_world).address("out"), {0, 60, 0});
        });
        neighbours.fake(game::fn::aim_offset_ahead, [this](uint8_t* r, recomp_context* c) {
            game::write_vec3(r, neighbours.last(game::fn::aim_offset_ahead).address("out"), {1000, 0, 0});
        });
        shooter = target(2, {0, 0, 0});
        game::store(rdram, shooter, cr::flags, 0);
    }
    // The list in scratch slot 10 starts with its count and goes on with the addresses of the
    // characters the shot must pass over, here the shooter alone. A nonzero aiming argument names
    // a second character whose line of aim is used.
    void shoot(vaddr aiming = 0) {
        const vaddr x = vec(10, {});
        write_u32(x, 1);
        write_u32(x + 4, shooter);
        call(game::char_weapon_effects, shooter, aiming, x, 0u, shot_tag, 1u);
    }
    // A bolt in flight along +x at speed 200.
    void flying(uint8_t kind, float time_left) {
        // The block is cleared first, header and payload, so a field that a test doesn't set is
        // zero and nothing carries over from an earlier flight.
        for (uint32_t i = 0; i < 0x170 + bp::size; i += 4) write_u32(bolt + i, 0);
        const vaddr p = bolt + bp::object_offset;
        game::write_vec3(rdram, p + rh::direction, {1, 0, 0});
        game::write_vec3(rdram, p + rh::point, {500, 0, 0});
        game::store(rdram, p, rh::kind, kind);
        // The fixture's frame time is 1, so at speed 200 each update moves the bolt 200 units and
        // takes 1 from this time. A value of 0.5 therefore ends the flight in the first update.
        game::store(rdram, p, bp::time_left, time_left);
        game::store(rdram, p, bp::speed, 200.0f);
        game::store(rdram, p, bp::owner, shooter);
        game::write_vec3(rdram, bolt + bp::velocity, {200, 0, 0});
        // These two header bytes are the bolt's tag and group. The values 6 and 2 differ from
        // those used by shoot(), so the effects of an impact can be seen to inherit them from the
        // bolt.
        write_u8(bolt + 0x0C, 6);
        write_u8(bolt + 0x01, 2);
    }
    // Returns 1 while the bolt flies on and 0 once its flight has ended.
    uint32_t update() { return U32(call(game::weapon_bolt_update, bolt)); }

    vaddr shooter = 0;
    static constexpr uint32_t shot_tag = 9;  // apart from every view mask's 255
};

TEST_F(WeaponBolt, AZeroFlightDirectionMakesNothing) {
    // The aiming character's line hits the wall exactly where the bolt starts.
    wall_x = 300.0f;
    // The aiming character's eye is at (0, 60, 0) and looks along x, so its line meets the wall at
    // (300, 60, 0). The muzzle is faked at that same point below, which leaves a difference of
    // zero between start and target and no direction to fly in.
    const vaddr aiming = target(4, {0, 0, 500});
    game::store(rdram, aiming, cr::flags, 0);
    game::store(rdram, aiming, cr::player_state, state);
    game::write_vec3(rdram, state + 0x13C, {0, 60, 0});
    game::write_vec3(rdram, state + 0x130, {1, 0, 0});
    // The pose is present so that missing joints can't explain why no muzzle sprites appear. The
    // zero direction has to stop the routine before it reaches them.
    game::store(rdram, shooter, cr::joints, 0x80680000);
    neighbours.fake(game::fn::joint_point_to_world, [this](uint8_t* r, recomp_context* c) {
        game::write_vec3(r, neighbours.last(game::fn::joint_point_to_world).address("out"), {300, 60, 0});
    });
    shoot(aiming);
    EXPECT_EQ(count(game::fn::particle_spawn_simple), 0u);
    EXPECT_EQ(count(game::fn::sprite_follow_spawn) + count(game::fn::follow_sprite_companion) +
                  count(game::fn::light_at_position),
              0u)
        << "no bolt and no muzzle sprites";
}

// The spawn call is recorded but hands back no particle. The call itself must still be right, the
// parts that belong to a live bolt must be missing, and the muzzle sprites, which do not depend on
// the bolt, must still appear.
TEST_F(WeaponBolt, AtTheParticleLimitOnlyTheMuzzleSpritesAreMade) {
    wall_x = 2000.0f;
    game::store(rdram, shooter, cr::joints, 0x80680000);
    // The first sprite's sizes and position as the call hands them.
    float half_width = 0;
    Vec3 sprite_at{};
    // The sizes and the position are copied while the call runs, since the later checks need the
    // values as they were handed over.
    neighbours.fake(game::fn::sprite_follow_spawn, [&, this](uint8_t* r, recomp_context*) {
        const test::DeclaredCall made = neighbours.last(game::fn::sprite_follow_spawn);
        half_width = game::read_f32(r, made.address("sizes"));
        sprite_at = game::read_vec3(r, made.address("position"));
    });
    shoot();
    ASSERT_EQ(count(game::fn::particle_spawn_simple), 1u);
    EXPECT_EQ(calls_to(game::fn::particle_spawn_simple)[0].words({"light_sets", "light_word", "payload"}),
              (std::vector<uint32_t>{3, 255, bp::size}));
    // The pre-selection along the aim (1000 along x, scaled by 0.001).
    const Vec3 along = vec_at(calls_to(game::fn::ray_char_hit_test).at(0).address("direction"));
    EXPECT_EQ((std::vector<float>{along.x, along.y, along.z}), (std::vector<float>{1, 0, 0}));
    const auto picked = calls_to(game::fn::ray_char_hit_test).at(0);
    EXPECT_EQ(picked.address("shooter"), shooter);
    EXPECT_EQ(picked.words({"filter", "filter_word"}), (std::vector<uint32_t>{3, scratch + 16 * 10}))
        << "the shot's exclusion list";
    const Vec3 from = vec_at(picked.address("origin"));
    EXPECT_EQ((std::vector<float>{from.x, from.y, from.z}), (std::vector<float>{0, 60, 0})) << "from the muzzle";
    // Sound, flash, tracer sprite and trail would each need a live bolt to hang on. Making one
    // without a bolt would leave it with nothing to follow and nobody to release it.
    EXPECT_EQ(count(game::fn::sound_play_at_position) + count(game::fn::projectile_flash_spawn) +
                  count(game::fn::tracer_sprite_spawn) + count(game::fn::projectile_trail_piece),
              0u);
    // The sprites' alpha is drawn in 200..255, they show in every view, and the tag and group are the shot's.
    for (const test::DeclaredCall& made :
         {calls_to(game::fn::sprite_follow_spawn).at(0), calls_to(game::fn::follow_sprite_companion).at(0)}) {
        EXPECT_GE(made.u32("alpha"), 200u);
        EXPECT_EQ((std::vector<uint32_t>{made.u32("view_mask"), made.u32("tag"), made.u32("group")}),
                  (std::vector<uint32_t>{255, shot_tag, 1}));
    }
    EXPECT_EQ(count(game::fn::sprite_follow_spawn), 1u);
    EXPECT_EQ(count(game::fn::follow_sprite_companion), 1u);
    EXPECT_GE(half_width, 25.0f);
    EXPECT_LT(half_width, 35.0f);
    EXPECT_EQ((std::vector<float>{sprite_at.x, sprite_at.y, sprite_at.z}), (std::vector<float>{7, 8, 9}));
    // The two muzzle points: the sprite offsets through the joints' muzzle matrix.
    const auto placed = calls_to(game::fn::joint_points_to_world).at(0);
    // A joint matrix takes 64 bytes, so 0x240, which is 576, selects joint 9. The two offsets lie
    // 12 bytes apart, the size of one three-float vector.
    EXPECT_EQ(placed.address("matrix"), 0x80680000u + 0x240);
    EXPECT_EQ(std::vector<uint32_t>({read_u32(placed.address("offsets")), read_u32(placed.address("offsets") + 4), placed.u32("count")}),
              (std::vector<uint32_t>{bd::sprite_offsets, bd::sprite_offsets + 12, 2}));
    const auto lights = calls_to(game::fn::light_at_position);
    ASSERT_EQ(lights.size(), 1u) << "only the muzzle's own light";
    EXPECT_LE(lights[0].u32("strength"), 15u);
    // Characters of types 40 and 119 show no muzzle sprites.
    for (uint8_t type : {40, 119}) {
        neighbours.clear_calls();
        game::store(rdram, shooter, cr::type, type);
        shoot();
        EXPECT_EQ(count(game::fn::particle_spawn_simple), 1u);
        EXPECT_EQ(count(game::fn::sprite_follow_spawn) + count(game::fn::light_at_position), 0u);
    }
}

TEST_F(WeaponBolt, AMadeBoltCarriesItsFlightLightSoundAndCompanions) {
    wall_x = 2000.0f;
    // The fake clears the block each time it hands it out, as a fresh particle. A field found
    // nonzero afterwards was therefore written by the shot just made, and a field found zero is
    // not a leftover from the one before.
    neighbours.fake(game::fn::particle_spawn_simple, [](uint8_t* r, recomp_context* c) {
        for (uint32_t i = 0; i < 0x170 + bp::size; i += 4) game::write_u32(r, bolt + i, 0);
        c->r2 = bolt;
    });
    // The light's template and position as the call hands them.
    std::vector<uint32_t> light_template, light_at;
    // The template is replaced on each call, while the position words are added to the end of
    // light_at. The comparison with three words therefore has to come before the next shot, which
    // would add three more.
    neighbours.fake(game::fn::light_at_position, [&, this](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall made = neighbours.last(game::fn::light_at_position);
        light_template = {game::read_u8(r, made.address("templ")), game::read_u8(r, made.address("templ") + 1),
                          game::read_u16(r, made.address("templ") + 2), game::read_u16(r, made.address("templ") + 4)};
        for (uint32_t i = 0; i < 3; i++) light_at.push_back(game::read_u32(r, made.address("position") + 4 * i));
        c->r2 = light;
    });
    neighbours.fake(game::fn::projectile_flash_spawn, glow);
    neighbours.fake(game::fn::tracer_sprite_spawn, sprite);
    neighbours.fake(game::fn::projectile_trail_piece, trail);
    neighbours.fake(game::fn::sound_play_at_position, 0x77);
    shoot();
    const vaddr p = bolt + bp::object_offset;
    EXPECT_FLOAT_EQ(read_f32(p + rh::point), 2000.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, p, bp::time_left), 20.0f) << "2000 units at 0.01 a unit";
    EXPECT_EQ(game::load(rdram, p, bp::light), light);
    EXPECT_EQ(game::load(rdram, p, bp::glow), glow);
    EXPECT_EQ(game::load(rdram, p, bp::sprite), sprite);
    EXPECT_EQ(game::load(rdram, p, bp::trail), trail);
    EXPECT_EQ(game::load(rdram, p, bp::sound), 0x77u);
    const auto sound = calls_to(game::fn::sound_play_at_position)[0];
    EXPECT_GE(sound.u32("id"), 750u);
    EXPECT_LE(sound.u32("id"), 752u);
    // The callback and the bolt's address are what the release later uses to find this sound
    // again, so both have to be stored with it exactly as they are.
    EXPECT_EQ(sound.u32("callback"), game::fn::bolt_sound_follow.address) << "the sound follows the bolt";
    EXPECT_EQ(sound.u32("data1"), bolt);
    EXPECT_EQ(sound.words({"volume", "far", "near", "flags"}), (std::vector<uint32_t>{30000, 1000, 500, 4}));
    // The bolt's light: timed for 300 ticks without animation, range 40,
    // white, in every category, at the start point (65 above the shooter).
    EXPECT_EQ(light_template, (std::vector<uint32_t>{2, 0xFF, 300, 0}));
    EXPECT_EQ(light_at, (std::vector<uint32_t>{0, 65, 0}));
    EXPECT_EQ(calls_to(game::fn::light_at_position)[0].words({"strength", "red", "green", "blue", "group_mask", "off", "size",
                                                              "tag", "group"}),
              (std::vector<uint32_t>{40, 255, 255, 255, 255, 0, 0, shot_tag, 1}));
    EXPECT_EQ(game::load(rdram, p, bp::crossing), 0u) << "nothing crossed";
    // Three views: no trail.
    neighbours.clear_calls();
    // This is the number of the last view, so 2 means three views. The trail field is also
    // checked, because a release goes by the addresses in the payload and a stale one would reach
    // an object this bolt doesn't own.
    write_u32(last_view_index, 2);
    shoot();
    EXPECT_EQ(count(game::fn::projectile_trail_piece), 0u);
    EXPECT_EQ(game::load(rdram, p, bp::trail), 0u);
    // A pass-through surface at 1500 before the wall at 2000: the bolt keeps
    // the crossing, 1500 units at 0.01 a unit away.
    constexpr vaddr dbobjs = 0x80200000;
    // The surface is entry 3 of a table whose entries take 160 bytes. Bit 0x40 in byte 0x4F of an
    // entry is what makes the bolt go through it instead of ending there.
    write_u32(game::shot_data::dbobjs, dbobjs);
    write_u8(dbobjs + 3 * 160 + 0x4F, 0x40);
    write_f32(bd::crossing_step, 1.0f);
    wall_x = 1500.0f;
    // The first cast meets the surface at 1500 and reports object 3, and later casts meet the wall
    // at 2000. The comparison is made before wall_test and the wall is moved after it, since
    // wall_test takes its position from wall_x.
    neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* c) {
        const bool surface = *wall_x == 1500.0f;
        wall_test(r, c);
        if (surface) game::write_u32(r, neighbours.last(game::fn::col_segment_test).address("out_object"), 3);
        wall_x = 2000.0f;
    });
    shoot();
    EXPECT_EQ(game::load(rdram, p, bp::crossing), 1u);
    // The crossing is timed from the bolt's start, 1500 x 0.01 = 15, and the whole flight stays at
    // 20, so the crossing falls inside the flight.
    EXPECT_FLOAT_EQ(game::load(rdram, p, bp::crossing_time), 15.0f);
    EXPECT_EQ(vec_at(p + bp::crossing_point).x, 1500.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, p, bp::time_left), 20.0f) << "the whole line, 2000 units";
}

// A shooter with a view starts its bolt from the aim eye of its player
// state: 13 below it when owned, 25 out along the camera's yaw when aiming
// in first person, else from the chest as without a view; in multiplayer
// always from the chest.
TEST_F(WeaponBolt, WithAViewTheBoltStartsFromTheAimEye) {
    static constexpr vaddr camera = 0x805C0000;
    wall_x = 2000.0f;
    game::store(rdram, shooter, cr::camera, camera);
    game::store(rdram, shooter, cr::player_state, state);
    write_u8(camera + 0x23D, 2);
    // The eye and the aim direction live in the player state at 0x13C and 0x130. The shooter
    // itself stands at the origin, so a start near (100, 60, 200) must come from the eye and one
    // at (0, 65, 0) from the shooter's own position.
    game::write_vec3(rdram, state + 0x13C, {100, 60, 200});
    game::write_vec3(rdram, state + 0x130, {1, 0, 0});
    write_f32(bd::yaw_radians, 0.5f);
    neighbours.fake(game::fn::camera_yaw_360, [](uint8_t*, recomp_context* c) { c->f0.fl = 2.0f; });
    // The turn of 2.0 at 0.5 a unit, and a cosine and sine told apart.
    std::vector<float> angles;
    // Cosine 0.6 and sine 0.8 still belong to one angle, so the 25 units keep their length. Both
    // routines record the angle they were given, which must be 2.0 x 0.5 = 1.0.
    neighbours.fake(game::fn::cosf, [&, this](uint8_t*, recomp_context* c) {
        angles.push_back(neighbours.last(game::fn::cosf).f32("x"));
        c->f0.fl = 0.6f;
    });
    neighbours.fake(game::fn::sinf, [&, this](uint8_t*, recomp_context* c) {
        angles.push_back(neighbours.last(game::fn::sinf).f32("x"));
        c->f0.fl = 0.8f;
    });
    Vec3 start{};
    // The start is read from offset 0x28 of the spawn template during the call. The zero result
    // refuses the particle, so the test looks at nothing beyond the starting point.
    neighbours.fake(game::fn::particle_spawn_simple, [&, this](uint8_t* r, recomp_context* c) {
        start = game::read_vec3(r, neighbours.last(game::fn::particle_spawn_simple).address("source") + 0x28);
        c->r2 = 0;
    });
    struct Case {
        const char* what;
        uint8_t owner, first_person, multiplayer;
        Vec3 start;
    };
    // Owned gives y = 60 - 13 = 47 and takes precedence over first person. First-person aiming
    // gives x = 100 + 25 x 0.6 = 115 and z = 200 - 25 x 0.8 = 180, so the sine is subtracted. The
    // multiplayer flag sends even an owned shooter back to the point 65 above its position.
    const Case cases[] = {
        {"owned", 1, 0, 0, {100, 47, 200}},
        {"owned and aiming", 1, 1, 0, {100, 47, 200}},
        {"aiming in first person", 0, 1, 0, {115, 60, 180}},
        {"neither", 0, 0, 0, {0, 65, 0}},
        {"owned in multiplayer", 1, 0, 1, {0, 65, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        neighbours.clear_calls();
        angles.clear();
        game::store(rdram, shooter, cr::owner, k.owner);
        write_u8(state + 0x197, k.first_person);
        write_u8(gd::multiplayer, k.multiplayer);
        shoot();
        ASSERT_EQ(count(game::fn::particle_spawn_simple), 1u);
        EXPECT_NEAR(start.x, k.start.x, 1e-3f);
        EXPECT_NEAR(start.y, k.start.y, 1e-3f);
        EXPECT_NEAR(start.z, k.start.z, 1e-3f);
        // Of the five cases, just the one aiming in first person without being owned needs the
        // camera's yaw, so the view number and the angles are checked there.
        if (k.first_person != 0 && k.owner == 0) {
            EXPECT_EQ(calls_to(game::fn::camera_yaw_360).at(0).u32("viewport"), 2u) << "the camera's view";
            EXPECT_EQ(angles, (std::vector<float>{1.0f, 1.0f}));
        }
    }
}

// A swap of two character records (code 45) moves the bolt's owner to the
// other record; another code, or a swap of two others, leaves it.
TEST_F(WeaponBolt, AnOwnerSwapFollowsTheOwnersRecord) {
    static constexpr vaddr a = 0x805D0000, b = 0x805D1000, other = 0x805D2000;
    // The message is two words, the addresses of the records that change places. Owners a and b
    // are both tried, because the swap has to work in either direction.
    const vaddr message = vec(6, {});
    write_u32(message, a);
    write_u32(message + 4, b);
    struct Case {
        vaddr owner;
        uint32_t code;
        vaddr after;
    };
    for (const Case& k : {Case{a, 45, b}, Case{b, 45, a}, Case{other, 45, other}, Case{a, 44, a}}) {
        // The bolt is laid out anew for each case and only then given its owner, since flying()
        // sets the shooter as owner.
        flying(0, 1.0f);
        game::store(rdram, bolt + bp::object_offset, bp::owner, k.owner);
        call(game::bolt_owner_swap_message, bolt, message, k.code);
        EXPECT_EQ(game::load(rdram, bolt + bp::object_offset, bp::owner), k.after) << std::hex << k.owner << " code " << k.code;
    }
}

TEST_F(WeaponBolt, AFrameTimeOfZeroMovesAndTestsNothing) {
    flying(1, 5.0f);
    // The cast is made to meet nothing, so the flight goes on and the position shows the movement
    // alone. Just the hit's kind is written; the rest of the record stays as the caller left it.
    neighbours.fake(game::fn::ray_cast_world_chars, [this](uint8_t* r, recomp_context* c) {
        game::store(r, neighbours.last(game::fn::ray_cast_world_chars).address("hit"), rh::kind, rh::nothing);
    });
    game::write_vec3(rdram, bolt + bp::position, {10, 20, 30});
    // With a frame time of 0 there is no step, so x stays 10 and no cast is made along a line of
    // no length. One frame of time 1 then adds 200 to reach 210.
    write_f32(frame_time, 0.0f);
    EXPECT_EQ(update(), 1u);
    EXPECT_EQ(vec_at(bolt + bp::position).x, 10.0f);
    EXPECT_EQ(count(game::fn::ray_cast_world_chars), 0u);
    write_f32(frame_time, 1.0f);
    EXPECT_EQ(update(), 1u);
    EXPECT_EQ(vec_at(bolt + bp::position).x, 210.0f);
    EXPECT_EQ(count(game::fn::ray_cast_world_chars), 1u);
    // A quarter of a frame's flight left: the characters are tested along
    // 50 units of the frame's 200 only, while the bolt still moves 200.
    neighbours.clear_calls();
    // At speed 200 the remaining 0.25 covers 200 x 0.25 = 50 units. Limiting the test to that
    // stretch keeps a character beyond the end of the flight from being hit. The position still
    // takes the full step, from 210 to 410.
    game::store(rdram, bolt + bp::object_offset, bp::time_left, 0.25f);
    EXPECT_EQ(update(), 0u);
    const auto tested = calls_to(game::fn::ray_cast_world_chars);
    ASSERT_EQ(tested.size(), 1u);
    EXPECT_EQ(tested[0].words({"range", "dx", "dy", "dz"}),
              (std::vector<uint32_t>{float_bits(50.0f), float_bits(50.0f), float_bits(0.0f), float_bits(0.0f)}));
    EXPECT_EQ(vec_at(bolt + bp::position).x, 410.0f);
}

TEST_F(WeaponBolt, TheFlightEndsWithAnAttackByImpactKind) {
    // The two attack routines take different arguments, so each row carries the routine's shape
    // and the names of the words to read from it. One loop can then decode either call.
    struct Case {
        uint8_t kind;
        const game::RoutineShape* routine;
        std::vector<const char*> words;  // the attack kinds' words
        std::vector<uint32_t> kinds;
    };
    const auto* facing = &game::fn::area_attack_facing.shape;
    const auto* pair = &game::fn::area_attack_pair.shape;
    // Kinds 1 and 2 make a facing attack with a single number, 36 or 37. The others make a pair
    // that starts with 22, followed by 38 for kind 3. Kind 9 stands for an unlisted number and
    // must give the same pair as kind 0.
    const Case cases[] = {{1, facing, {"kind"}, {36}},
                          {2, facing, {"kind"}, {37}},
                          {3, pair, {"first", "second"}, {22, 38}},
                          {0, pair, {"first", "second"}, {22, 21}},
                          {9, pair, {"first", "second"}, {22, 21}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        neighbours.clear_calls();
        flying(1, 0.5f);
        game::store(rdram, bolt + bp::object_offset, bp::impact_kind, c.kind);
        EXPECT_EQ(update(), 0u);
        const auto attacks = neighbours.calls_to(c.routine->address);
        ASSERT_EQ(attacks.size(), 1u);
        std::vector<uint32_t> kinds;
        for (const char* word : c.words) kinds.push_back(test::DeclaredCall(*c.routine, attacks[0]).u32(word));
        EXPECT_EQ(kinds, c.kinds);
        const test::DeclaredCall attack(*c.routine, attacks[0]);
        // The attack is handed the address of the point inside the bolt's own payload, not a copy,
        // so that part of the bolt must stay intact until the attack has been made.
        EXPECT_EQ(attack.address("point"), bolt + bp::object_offset + bp::trace + rh::point) << "at the flight's end";
        EXPECT_EQ(attack.address("attacker"), shooter);
        ASSERT_EQ(count(game::fn::sound_random_at), 1u);
        // The sound is placed at the traced end, x = 500, and not at the bolt, which starts from 0
        // and moves 200 in this update.
        EXPECT_EQ(calls_to(game::fn::sound_random_at)[0].words({"x", "y", "z"}),
                  (std::vector<uint32_t>{game::float_bits(500.0f), game::float_bits(0.0f), game::float_bits(0.0f)}));
        ASSERT_EQ(count(game::fn::light_at_position), 1u) << "the surface burst's flash";
        EXPECT_EQ(calls_to(game::fn::light_at_position)[0].words({"tag", "group"}), (std::vector<uint32_t>{6, 2}))
            << "the bolt's tag and group";
    }
    // A miss at full range ends without attack, sound or burst.
    neighbours.clear_calls();
    // Kind 0 in the trace means that the line met nothing. The time runs out just as before, but
    // there is no surface to mark, so the bolt ends silently.
    flying(0, 0.5f);
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(count(game::fn::area_attack_pair) + count(game::fn::area_attack_facing) +
                  count(game::fn::sound_random_at) + count(game::fn::light_at_position),
              0u);
}

// The room's collide hook and a character on the step each end the bolt at
// once, with the room's impact hook told the truncated point first.
TEST_F(WeaponBolt, ARoomHookOrACharacterOnTheStepEndsTheBolt) {
    using namespace game::bolt_data;
    constexpr vaddr collide = 0x15FFFD00, impact = 0x15FFFD80, victim = 0x80560000;  // the rooms' hooks
    std::vector<uint32_t> collide_words, impact_words;
    // The hook is given the position, the step and a place for the point of contact, and a result
    // of 1 reports a hit. The fractions are there for the conversion below: dropping them from
    // -222.7 gives -222, while rounding down would give -223.
    neighbours.fake(collide, [&](uint8_t* r, recomp_context* c) {
        collide_words = {U32(c->r4), U32(c->r5), U32(c->r6)};
        game::write_vec3(r, U32(c->r6), {111.7f, -222.7f, 333.0f});
        c->r2 = 1;
    });
    neighbours.fake(impact, [&](uint8_t*, recomp_context* c) { impact_words = {U32(c->r4), U32(c->r5), U32(c->r6)}; });
    neighbours.fake_all(game::fn::impact_burst_spray, game::fn::group5_setpiece_burst);
    // Each hook is a routine address stored in memory, and 0 means that the room has none. The
    // impact hook stays set through both halves of the test, while the collide hook is cleared for
    // the second.
    write_u32(impact_hook, impact);

    write_u32(collide_hook, collide);
    flying(1, 5.0f);
    EXPECT_EQ(update(), 0u);
    // Reading with at() stops the test here if the hook was not called. The same address is
    // compared with the spray's position further down, which shows that the spray appears where
    // the hook put its contact point.
    const vaddr out = collide_words.at(2);
    EXPECT_EQ(collide_words.at(0), bolt + bp::position);
    EXPECT_EQ(vec_at(collide_words.at(1)).x, 200.0f) << "the step: speed x frame time";
    EXPECT_EQ(impact_words, (std::vector<uint32_t>{111, static_cast<uint32_t>(-222), 333}));
    const auto sprays = neighbours.calls_to(game::fn::impact_burst_spray);
    ASSERT_EQ(sprays.size(), 1u);
    EXPECT_EQ(sprays[0].words({"position", "spray", "tag", "group"}), (std::vector<uint32_t>{out, 1, 6, 2}));
    EXPECT_EQ(count(game::fn::ray_cast_world_chars), 0u) << "nothing after the hook's hit";

    // With the collide hook gone the step reaches the character test, which now reports a body at
    // (50, 1, 2) within the step of 200.
    write_u32(collide_hook, 0);
    neighbours.fake(game::fn::ray_cast_world_chars, [this](uint8_t* r, recomp_context*) {
        const vaddr hit = neighbours.last(game::fn::ray_cast_world_chars).address("hit");
        game::store(r, hit, rh::kind, rh::body);
        game::write_vec3(r, hit + rh::point.offset, {50.0f, 1.0f, 2.0f});
        game::store(r, hit, rh::character, victim);
    });
    flying(1, 5.0f);
    // Marks the bolt as having a crossing on its way, which is what sets the burst's extras to 0.
    // The recorded hook words are then emptied, so the comparison below needs a new call of the
    // impact hook.
    game::store(rdram, bolt + bp::object_offset, bp::crossing, uint8_t{1});
    impact_words.clear();
    EXPECT_EQ(update(), 0u);
    EXPECT_EQ(impact_words, (std::vector<uint32_t>{50, 1, 2}));
    const auto bursts = neighbours.calls_to(game::fn::group5_setpiece_burst);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].words({"character", "extras", "tag", "group"}), (std::vector<uint32_t>{victim, 0, 6, 2}))
        << "no extras once the bolt has crossed";
    EXPECT_EQ(vec_at(bursts[0].address("position")).x, 50.0f);
}

TEST_F(WeaponBolt, TheCrossingRingsComeOnce) {
    flying(1, 10.0f);
    write_u8(bolt + 0x01, 5);  // a group apart from the pair number
    const vaddr p = bolt + bp::object_offset;
    game::store(rdram, p, bp::crossing, 1);
    // Each update takes one tick, so the crossing at 1.5 falls in the second of the four updates.
    // The other updates show that the rings are not repeated, and a flight time of 10 keeps the
    // bolt alive throughout.
    game::store(rdram, p, bp::crossing_time, 1.5f);
    for (int i = 0; i < 4; i++) update();
    const auto rings = calls_to(game::fn::ring_spawn_pair_variant);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].address("centre"), p + bp::crossing_point);
    EXPECT_EQ(rings[0].words({"pair", "tag", "group"}), (std::vector<uint32_t>{2, 6, 5}));
}

TEST_F(WeaponBolt, DestroyReleasesLightCompanionsAndSound) {
    flying(1, 5.0f);
    const vaddr p = bolt + bp::object_offset;
    game::store(rdram, p, bp::light, light);
    game::store(rdram, p, bp::glow, glow);
    game::store(rdram, p, bp::sprite, sprite);
    game::store(rdram, p, bp::trail, trail);
    // The sprite points back at the bolt, and this link has to be cut when the bolt goes. The
    // light holds a pointer at 0x14 to its record, where the position is kept in whole numbers.
    write_u32(sprite + 0x110, bolt);
    write_u32(light + 0x14, light_record);
    // While it flies the light and the glow follow it.
    game::write_vec3(rdram, bolt + bp::position, {100.7f, -20.5f, 3});
    // The bolt moves 200 along x, to 300.7. The light's record takes the position as signed 16-bit
    // numbers with the fraction dropped, 300 and -20, while the glow keeps the float.
    EXPECT_EQ(update(), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x0E)), 300);
    EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x10)), -20);
    EXPECT_EQ(vec_at(glow + 0x40).x, 300.7f);
    // Both forms of release must do the same clean-up and differ in the routine that ends the
    // particle. The group routines are recorded and not run, so the payload keeps its addresses
    // for the second pass, but the sprite's link was cleared and has to be set again.
    for (auto destroy : {game::weapon_bolt_destroy_retire, game::weapon_bolt_destroy_free}) {
        neighbours.clear_calls();
        write_u32(sprite + 0x110, bolt);
        call(destroy, bolt);
        const auto destroyed = calls_to(game::fn::object_destroy);
        ASSERT_EQ(destroyed.size(), 3u);
        EXPECT_EQ(destroyed[0].address("object"), light);
        EXPECT_EQ(destroyed[1].address("object"), glow);
        EXPECT_EQ(destroyed[2].address("object"), trail);
        // The sprite is absent from the three destroyed objects. It goes on by itself, so a link
        // left in place would point at a bolt that has been released.
        EXPECT_EQ(read_u32(sprite + 0x110), 0u) << "the sprite only loses its link";
        const auto stops = calls_to(game::fn::sound_stop_positional_by_owner);
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].u32("callback"), game::fn::bolt_sound_follow.address);
        EXPECT_EQ(stops[0].u32("data1"), bolt);
        const vaddr group_end = destroy == game::weapon_bolt_destroy_retire ? game::fn::destroy_retire_group.address : game::fn::destroy_free_group.address;
        // The sound is found by its callback and the bolt's address, so it is stopped before the
        // bolt is handed to the routine that ends it. In the other order the sound could still be
        // following a particle that is gone.
        EXPECT_EQ(order_of({game::fn::sound_stop_positional_by_owner.address, group_end}),
                  (std::vector<vaddr>{game::fn::sound_stop_positional_by_owner.address, group_end}));
    }
}

// The bolt keeps raw addresses of its companions. A companion that ends on
// its own is only retired, so the bolt's update and release in that frame
// still reach live memory, and the block goes back to the heap once.
TEST_F(WeaponBolt, ACompanionEndedEarlierInTheFrameIsReleasedSafely) {
    test::start_game_heap(rdram, &ctx, neighbours, 0x10000);
    write_u8(game::object_data::object_cursor_count, 0xFF);
    // The real object_destroy runs here in place of the recording fake, since the test depends on
    // what destroying an object twice really does to it.
    enter(game::fn::object_destroy.address, game::object_destroy);
    // The largest free block is measured before the two companions are made. It can only come back
    // to this size once both blocks have been returned.
    const uint32_t before = test::game_heap_largest_free(rdram);
    const auto create = [this] { return U32(call(game::object_create, 40u, 0u, 0x60u, 0u, 0xFFu, 1u)); };
    const vaddr glow_object = create(), trail_object = create();
    ASSERT_NE(glow_object, 0u);
    ASSERT_NE(trail_object, 0u);
    flying(1, 5.0f);
    const vaddr p = bolt + bp::object_offset;
    game::store(rdram, p, bp::glow, glow_object);
    game::store(rdram, p, bp::trail, trail_object);
    // The order is that of one frame: the companions end, the bolt is updated while it still holds
    // their addresses, its release destroys them a second time, and the memory is freed last.
    // stop_of reports a stop of the game as a value, so the test can check that there was none.
    const auto stop = stop_of([&] {
        call(game::object_destroy, glow_object);
        call(game::object_destroy, trail_object);
        EXPECT_EQ(update(), 1u);
        call(game::weapon_bolt_destroy_retire, bolt);
        // The end of the frame frees what was retired.
        for (vaddr o : {glow_object, trail_object}) call(game::object_free, o);
    });
    EXPECT_FALSE(stop.has_value()) << "a second free of a companion stops the game";
    EXPECT_EQ(test::game_heap_largest_free(rdram), before);
}

TEST_F(WeaponBolt, SmallHelpers) {
    // The muzzle row by type.
    for (auto [type, row] : {std::pair<uint8_t, uint32_t>{40, 2}, {119, 1}, {10, 0}}) {
        neighbours.clear_calls();
        game::store(rdram, shooter, cr::type, type);
        game::store(rdram, shooter, cr::joints, 0x80680000u);
        write_u8(bd::muzzle_joints + row, static_cast<uint8_t>(row + 3));
        call(game::char_weapon_muzzle_point, shooter, scratch);
        const auto j = calls_to(game::fn::joint_point_to_world);
        ASSERT_EQ(j.size(), 1u);
        EXPECT_EQ(j[0].address("offset"), bd::muzzle_offsets + 12 * row);
        EXPECT_EQ(j[0].address("matrix"), 0x80680000u + 64 * (row + 3));
    }
    // rumble_random: only with a view, 13 to 20 ticks, strength 6 to 8.
    neighbours.clear_calls();
    call(game::rumble_random, shooter);
    EXPECT_EQ(count(game::fn::rumble_start), 0u);
    {
        constexpr vaddr camera = 0x805C0000;
        game::store(rdram, shooter, cr::camera, camera);
        write_u8(camera + 0x23D, 1);
        std::vector<uint32_t> descriptor;
        neighbours.fake(game::fn::rumble_start, [&](uint8_t* r, recomp_context* c) {
            const vaddr d = neighbours.last(game::fn::rumble_start).address("descriptor");
            descriptor = {game::read_u8(r, d), game::read_u16(r, d + 2), game::read_u8(r, d + 4), game::read_u8(r, d + 5),
                          game::read_u8(r, d + 6)};
        });
        // 15 & 7 is 7, which gives 13 + 7 = 20 ticks, and 5 % 3 is 2, which gives a strength of 6
        // + 2 = 8: the top of both ranges. Swapped draws would give 18 ticks and a strength of 6.
        draws->script_u32({15, 5});  // the duration's draw first, then the strength's
        call(game::rumble_random, shooter);
        EXPECT_EQ(descriptor, (std::vector<uint32_t>{1, 13 + (15 & 7), 6 + 5 % 3, 1u << 1, 255}));
        EXPECT_EQ(calls_to(game::fn::rumble_start).at(0).words({"block_size", "tag", "group"}),
                  (std::vector<uint32_t>{0, 255, 1}));
        // Takes the view away again, so the helpers that follow run on a shooter without one.
        game::store(rdram, shooter, cr::camera, 0u);
    }
    // The exclusion filter.
    const vaddr other = target(5, {0, 0, 0});
    const vaddr record = vec(12, {});
    // The record is a count followed by that many addresses. The filter returns 0 for a character
    // to be passed over and 1 for one that may be hit. Setting the count to 0 later leaves the
    // address in place, which shows that the count decides. The shooter is passed over even with
    // an empty list.
    write_u32(record, 1);
    write_u32(record + 4, other);
    EXPECT_EQ(U32(call(game::ray_filter_not_listed, other, shooter, record)), 0u);
    write_u32(record, 0);
    EXPECT_EQ(U32(call(game::ray_filter_not_listed, other, shooter, record)), 1u);
    EXPECT_EQ(U32(call(game::ray_filter_not_listed, shooter, shooter, record)), 0u);
    // A sound slot follows the bolt while it has a volume.
    const vaddr slot = scratch + 0x900, volume = scratch + 0x940, id = scratch + 0x944;
    // The slot keeps the bolt's address at 0x18 and takes its position in whole numbers, so -1.9
    // becomes -1. While the volume is 5 the sound's number stays 33; with a volume of 0 the number
    // is cleared to 0.
    write_u32(slot + 0x18, bolt);
    game::write_vec3(rdram, bolt + bp::position, {-1.9f, 2.9f, 300.2f});
    write_u32(volume, 5);
    write_u16(id, 33);
    EXPECT_EQ(U32(call(game::bolt_sound_follow, slot, 0u, volume, 0u, 0u, 0u, id)), 0u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(slot + 2)), -1);
    EXPECT_EQ(read_u16(id), 33u);
    write_u32(volume, 0);
    call(game::bolt_sound_follow, slot, 0u, volume, 0u, 0u, 0u, id);
    EXPECT_EQ(read_u16(id), 0u);
}

} // namespace

namespace {

// Adds an aiming attachment to the gun fixture. The attachment's data holds an active flag at 0x9C
// and at 0x38 the record of what its line last hit, and the routine under test fires by that
// record.
class AimingAttachmentGun : public GunFire {
protected:
    static constexpr vaddr node = 0x806A0000, data = 0x806A0100;

    void SetUp() override {
        GunFire::SetUp();
        game::store(rdram, shooter, cr::joints, joints);
        game::store(rdram, shooter, cr::effect_list, node);
        write_u32(node + 0x10, data);
        write_u8(data + 0x9C, 1);
        game::store(rdram, data + 0x38, rh::kind, rh::world);
        // Its y and z equal those of the faked muzzle (1, 2, 3), so the line between them runs
        // along x and a point part of the way differs in x alone.
        game::write_vec3(rdram, data + 0x38 + rh::point, {201, 2, 3});
        write_f32(gd::aim_fraction, 0.5f);
        // The routine answers in two ways, the node through its output and a yes or no as its
        // result, so the fake keeps both in step. It reads found when called, so each case can
        // switch it.
        neighbours.fake(game::fn::char_attachment_find_kind, [this](uint8_t* r, recomp_context* c) {
            game::write_u32(r, neighbours.last(game::fn::char_attachment_find_kind).address("out"), found ? node : 0);
            c->r2 = found ? 1 : 0;
        });
    }
    bool found = true;
};

TEST_F(AimingAttachmentGun, FiresAlongTheRecordedAimLineOnly) {
    struct Case {
        const char* name;
        bool found;
        uint8_t active, kind;
        size_t shots;
        float target_x;
    };
    // For a world hit the recorded point is used as it is, x = 201. For a character the point lies
    // at the fraction 0.5 of the way from the muzzle: 1 + (201 - 1) x 0.5 = 101. A missing or
    // inactive attachment, or a line that hit nothing, gives no shot.
    const Case cases[] = {{"a world hit", true, 1, rh::world, 1, 201.0f},
                          {"a character: part of the way", true, 1, rh::body, 1, 101.0f},
                          {"no attachment", false, 1, rh::world, 0, 0},
                          {"inactive", true, 0, rh::world, 0, 0},
                          {"the line hit nothing", true, 1, rh::nothing, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        found = c.found;
        write_u8(data + 0x9C, c.active);
        game::store(rdram, data + 0x38, rh::kind, c.kind);
        float target_x = 0.0f;
        // The point is passed by address, so its x is copied during the call. The cases without a
        // shot leave target_x at 0 and don't compare it.
        neighbours.fake(game::fn::tracer_shot_fire, [&target_x, this](uint8_t* r, recomp_context* ctx) {
            target_x = game::read_f32(r, neighbours.last(game::fn::tracer_shot_fire).address("start"));
        });
        call(game::func_151C6A28, shooter, 1u, 9u, 4u);
        // The light, the spray and the sprite are expected in each of the five cases, including
        // the three without a shot, so the muzzle effects do not depend on the attachment.
        EXPECT_EQ(count(game::fn::light_flash_random_b), 1u);
        EXPECT_EQ(count(game::fn::char_spray_effect), 1u);
        ASSERT_EQ(count(game::fn::sprite_follow_spawn), 1u);
        // Hand 1's three points through its matrix (the lists still on the caller's stack), its muzzle sprite the call's.
        const auto placed = calls_to(game::fn::joint_points_to_world).at(0);
        // Entries in the table of muzzle offsets are 12 bytes long, so hand 1 starts at 12. Three
        // points are enough here, because the shot uses the recorded line and needs no starting
        // point of its own from the joints.
        EXPECT_EQ(read_u32(placed.address("offsets")), gd::hand_muzzle + 12);
        EXPECT_EQ(placed.u32("count"), 3u);
        const auto made = calls_to(game::fn::sprite_follow_spawn).at(0);
        EXPECT_EQ(made.address("character"), shooter);
        EXPECT_EQ(made.words({"tag", "group"}), (std::vector<uint32_t>{9, 4}));
        const auto shots = calls_to(game::fn::tracer_shot_fire);
        ASSERT_EQ(shots.size(), c.shots);
        if (c.shots) {
            EXPECT_FLOAT_EQ(target_x, c.target_x);
            EXPECT_EQ(shots[0].u32("impact_flash"), c.kind < 2 ? 1u : 0u);
            EXPECT_EQ(shots[0].address("shooter"), shooter);
            EXPECT_EQ(shots[0].words({"aim_unit", "trace_option", "test_characters", "option_bit2", "stored", "target_filter",
                                      "sound", "last_trace_option", "tag", "group"}),
                      (std::vector<uint32_t>{0, 0, 1, 0, 26, 0xFFFFFFFF, 0, 1, 9, 4}))
                << "a unit-less aim, characters tested, no sound";
        }
    }
    // Hand 2 counts nothing.
    neighbours.clear_calls();
    call(game::func_151C6A28, shooter, 2u, 9u, 4u);
    EXPECT_EQ(count(game::fn::char_shot_count_tick), 0u);
}

TEST_F(GunFire, SmallRoutinesOfTheGuns) {
    // The muzzle of a hand through its joint.
    neighbours.fake(game::fn::joint_point_to_world, 0);
    game::store(rdram, shooter, cr::joints, joints);
    // The table holds byte offsets to the hands' matrices, and 128 is joint 2 at 64 bytes a
    // matrix. The call passes 0 as its second argument and is still expected to use the second
    // entry of both tables.
    write_u32(gd::hand_joint_offsets + 4, 128);
    call(game::gun_muzzle_world_point_1, shooter, 0u, scratch);
    const auto j = calls_to(game::fn::joint_point_to_world);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].address("offset"), gd::hand_muzzle + 12);
    EXPECT_EQ(j[0].address("out"), scratch);
    EXPECT_EQ(j[0].address("matrix"), joints + 128);
    // The effect kept during animation 233.
    const vaddr effect = scratch + 0x200;
    write_u32(effect + 0x7C, shooter);
    // Bit 0x00020000 is clear in this starting value and other bits around it are set. Setting it
    // turns 0x51 in the upper half into 0x53, and clearing it must leave the neighbours as they
    // were.
    write_u32(effect + 0x60, 0x00510043u);
    game::store(rdram, shooter, cr::anim_id, 233);
    // The byte at 0x70 is the animation rate times 35, held at 255. A rate of 10 gives 350 and
    // reaches the limit, while 1.99 gives 69.65, which is cut to 69 and not rounded to 70.
    game::store(rdram, shooter, cr::anim_rate, 10.0f);
    blending = true;
    EXPECT_EQ(U32(call(game::owner_anim233_effect_update, effect)), 1u);
    EXPECT_EQ(read_u32(effect + 0x60), 0x00530043u) << "the blending bit joins the others";
    EXPECT_EQ(read_u8(effect + 0x70), 255u) << "350 is held at 255";
    blending = false;
    game::store(rdram, shooter, cr::anim_rate, 1.99f);
    EXPECT_EQ(U32(call(game::owner_anim233_effect_update, effect)), 1u);
    EXPECT_EQ(read_u32(effect + 0x60), 0x00510043u) << "only the blending bit is cleared";
    EXPECT_EQ(read_u8(effect + 0x70), 69u) << "69.65 truncated toward zero";
    // Any number other than 233 will do here. The result of 0 tells the caller that the effect is
    // finished, where the two calls above returned 1.
    game::store(rdram, shooter, cr::anim_id, 232);
    EXPECT_EQ(U32(call(game::owner_anim233_effect_update, effect)), 0u);
    // The short warm light: 3 to 5 ticks, range 6 or 7.
    draws->script_u32({5, 3});
    call(game::light_flash_at_pos_b, vec(3, {1.9f, -2.9f, 3}), 9u, 4u);
    const auto l = calls_to(game::fn::light_at_position);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].u32("strength"), 7u);
    EXPECT_EQ((std::vector<uint32_t>{l[0].u32("red"), l[0].u32("green"), l[0].u32("blue")}),
              (std::vector<uint32_t>{255, 232, 171}));
    // The character's particle carries its owner and a zero payload byte.
    const vaddr particle = scratch + 0x400;
    // The payload byte starts at 9, so finding 0 there afterwards proves that the routine wrote it
    // and did not merely find it clear.
    write_u8(particle + 0x170, 9);
    std::vector<uint8_t> source(0x76);
    // The template is copied whole during the call, up to and including byte 0x75, and single
    // bytes of it are compared below once the routine has returned.
    neighbours.fake(game::fn::particle_spawn, [&](uint8_t* r, recomp_context* c) {
        game::read_bytes(r, neighbours.last(game::fn::particle_spawn).address("source"), source.data(), source.size());
        c->r2 = particle;
    });
    call(game::particle_spawn_wrap_b, shooter, 255u, 1u);
    const auto ps = calls_to(game::fn::particle_spawn);
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(
        (std::vector<uint32_t>{ps[0].u32("light_sets"), ps[0].u32("light_word"), ps[0].address("contact"), ps[0].u32("payload")}),
        (std::vector<uint32_t>{3, 255, 0, 1}));
    EXPECT_EQ(read_u8(particle + 0x170), 0u);
    EXPECT_EQ((std::vector<uint32_t>{source[0x60], source[0x61], source[0x68], source[0x69], source[0x6A]}),
              (std::vector<uint32_t>{100, 23, 5, 255, 1}));
}

// The two muzzle sprites: sizes, lifetime and angle from their five draws
// (the fourth drawn and not used), and each one's joint and offsets.
TEST_F(GunFire, TheMuzzleSpritesOfTheHandsAndOfTheAttachedGun) {
    std::vector<std::pair<float, float>> sizes;
    // Two sprites are made one after the other, and their sizes are passed by address. Copying
    // them during each call keeps the second from replacing the first before they are compared.
    neighbours.fake(game::fn::sprite_follow_spawn, [this, &sizes](uint8_t* r, recomp_context* c) {
        const vaddr at = neighbours.last(game::fn::sprite_follow_spawn).address("sizes");
        sizes.push_back({game::read_f32(r, at), game::read_f32(r, at + 4)});
    });
    const float constants[] = {2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    const vaddr hand_constants[] = {gd::sprite_a_scale, gd::sprite_a_base, gd::sprite_b_scale, gd::sprite_b_base,
                                    gd::sprite_angle};
    const vaddr attached_constants[] = {gd::attached_a_scale, gd::attached_a_factor, gd::attached_b_factor,
                                        gd::attached_angle};
    for (uint32_t i = 0; i < 5; i++) write_f32(hand_constants[i], constants[i]);
    const float attached_values[] = {0.5f, 2.5f, 1.5f, 2.0f};  // a factor of A apart from 1, so its grouping shows
    for (uint32_t i = 0; i < 4; i++) write_f32(attached_constants[i], attached_values[i]);
    write_u32(gd::hand_joint_offsets + 4, 128);
    const vaddr position = vec(3, {1, 2, 3});
    // Each sprite takes three fractions and two words. The first gets 0.5, 0.25 and 0.5 with 7 and
    // 99, the second the same fractions with 2 and 99. The 99 is the unused fourth draw, and if it
    // were taken for the lifetime the result would change.
    draws->script_unit({0.5f, 0.25f, 0.5f, 0.5f, 0.25f, 0.5f});
    draws->script_u32({7, 99, 2, 99});
    call(game::muzzle_sprite_spawn, shooter, 1u, position, 164u, 9u, 4u);
    call(game::muzzle_sprite_spawn_d, shooter, position, 70u, 9u, 4u);
    EXPECT_EQ(draws->order(), "RRUURRRUUR");
    const auto made = calls_to(game::fn::sprite_follow_spawn);
    ASSERT_EQ(made.size(), 2u);
    // Hands: A = 0.5 x 2 + 3, B = 0.25 x 4 + 5, handed as {B, A}; 6 + (7 & 3); 0.5 x 270 + 6.
    EXPECT_EQ(sizes[0], std::make_pair(6.0f, 4.0f));
    EXPECT_EQ(made[0].words({"joint", "lifetime", "alpha", "view_mask", "extra", "kind", "tag", "group"}),
              (std::vector<uint32_t>{2, 9, 255, 255, 0, 164, 9, 4}));
    EXPECT_EQ(made[0].address("offset_a"), gd::hand_muzzle + 12);
    EXPECT_EQ(made[0].address("offset_b"), gd::hand_aim_point + 12);
    EXPECT_EQ(made[0].f32("companion_size"), 141.0f);
    // The attached gun: A = (0.5 x 0.5 + 604) x 2.5, B = (0.25 x 59 + 141) x 1.5; 0.5 x 270 + 2.
    EXPECT_EQ(sizes[1], std::make_pair((0.25f * 59.0f + 141.0f) * 1.5f, (0.5f * 0.5f + 604.0f) * 2.5f));
    // The lifetime follows the same rule as for the hands, 6 + (2 & 3) = 8. The attached gun
    // always uses joint 0, and its two offsets come from its own pair of constants instead of a
    // table by hand.
    EXPECT_EQ(made[1].words({"joint", "lifetime", "kind"}), (std::vector<uint32_t>{0, 8, 70}));
    EXPECT_EQ(made[1].address("offset_a"), gd::attached_muzzle);
    EXPECT_EQ(made[1].address("offset_b"), gd::attached_second);
    EXPECT_EQ(made[1].f32("companion_size"), 137.0f);
}

TEST_F(WeaponBolt, CrossingsAndMisses) {
    // A slanted line (0.6, 0, 0.8) meets pass-through surfaces across x at 60
    // and 180 (100 and 300 along it), then a wall at x 300 (500 along it).
    const vaddr surface = 0x805B0000, wall_object = 0x805B0100;
    // Both objects have a bit set in the same byte. The surface has 0x40 and is crossed, the wall
    // has 0x20 and stops the line, so the test would notice a check for any nonzero value.
    write_u8(surface + 0x4F, 0x40);
    write_u8(wall_object + 0x4F, 0x20);
    write_f32(bd::crossing_step, 1.0f);
    std::vector<Vec3> starts;
    std::vector<std::vector<uint32_t>> flags;
    neighbours.fake(game::fn::ray_cast_world_chars, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::ray_cast_world_chars);
        const vaddr h = received.address("hit");
        const Vec3 from{received.f32("x"), received.f32("y"), received.f32("z")};
        starts.push_back(from);
        flags.push_back(received.words({"skip_world", "skip_chars", "plain", "filter", "filter_arg", "slot_mask"}));
        // Picks the first plane ahead of the point the cast starts from, so each cast meets the
        // next obstacle without the fake having to count its calls. Dividing by 0.6 turns the gap
        // in x into a length along the slanted line.
        const float plane = from.x < 60.0f ? 60.0f : from.x < 180.0f ? 180.0f : 300.0f;
        const float along = (plane - from.x) / 0.6f;
        game::store(r, h, rh::kind, rh::world);
        game::store(r, h, rh::distance, along);
        game::write_vec3(r, h + rh::point, {plane, 7, from.z + 0.8f * along});
        game::store(r, h, rh::object, plane < 300.0f ? surface : wall_object);
    });
    const vaddr h = scratch + 0x400, s = vec(0, {0, 0, 0}), d = vec(1, {0.6f, 0, 0.8f}), cp = vec(2, {}), c_at = vec(3, {}),
                record = scratch + 0x500;
    EXPECT_EQ(U32(call(game::bolt_ray_resolve, h, s, d, 0u, 0u, shooter, 0u, cp, c_at, record, 0u)), 1u);
    ASSERT_EQ(starts.size(), 3u);
    // A new cast starts one unit past the surface along the line: x = 60 + 0.6 and z = 80 + 0.8
    // after the first, x = 180 + 0.6 and z = 240 + 0.8 after the second.
    const Vec3 past[3] = {{0, 0, 0}, {60.6f, 7, 80.8f}, {180.6f, 7, 240.8f}};
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(starts[i].x, past[i].x, 1e-3) << "each cast goes on a step past the surface, along the line";
        EXPECT_NEAR(starts[i].z, past[i].z, 1e-3);
    }
    EXPECT_EQ(flags.at(0), (std::vector<uint32_t>{0, 1, 1, 3, 0, 0})) << "the world alone, plain, filter 3";
    EXPECT_NEAR(read_f32(c_at), 300.0f, 1e-3) << "the last crossing is the one recorded";
    EXPECT_EQ(vec_at(cp).x, 180.0f);
    EXPECT_EQ(read_u32(record + 0x20), surface);
    EXPECT_EQ(read_u8(record + 0x1C), 7u);
    // The three casts measure 100, 199 and 199, and the two steps of 1 between them also count:
    // 100 + 1 + 199 + 1 + 199 = 500. The start in the record is likewise set back to the original
    // point, since the last cast began at x = 180.6.
    EXPECT_NEAR(game::load(rdram, h, rh::distance), 500.0f, 1e-3) << "the whole distance from the start";
    EXPECT_EQ(vec_at(h + rh::start).x, 0.0f);
    // A line that meets nothing is a miss at full range along the line.
    neighbours.fake(game::fn::ray_cast_world_chars, [this](uint8_t* r, recomp_context* c) {
        const vaddr hit = neighbours.last(game::fn::ray_cast_world_chars).address("hit");
        game::store(r, hit, rh::kind, rh::nothing);
        game::store(r, hit, rh::distance, -1.0f);
        game::store(r, hit, rh::object, 0u);
    });
    const vaddr q = vec(4, {0, 0.6f, 0.8f});
    neighbours.clear_calls();
    // A zero direction selects the other form of the call, in which a point and a direction
    // describe the line of aim. Here that point is the bolt's start, so the first cast has already
    // covered the bolt's own path.
    EXPECT_EQ(U32(call(game::bolt_ray_resolve, h, s, 0u, s, q, shooter, 0u, cp, c_at, record, 0u)), 1u);
    EXPECT_EQ(game::load(rdram, h, rh::distance), 4000.0f);
    const Vec3 far{0, 0.6f * 4000.0f, 0.8f * 4000.0f};
    // The range of 4000 along (0, 0.6, 0.8) ends near (0, 2400, 3200). The point, the zone centre
    // and the exit point must all be set there, so that a reader of the record finds the same end
    // whichever field it uses.
    for (const uint32_t at : {rh::point.offset, rh::zone_centre.offset, rh::exit_point.offset}) {
        const Vec3 end = vec_at(h + at);
        EXPECT_EQ(std::vector<float>({end.x, end.y, end.z}), std::vector<float>({far.x, far.y, far.z})) << at;
    }
    EXPECT_EQ(game::load(rdram, h, rh::kind), rh::nothing);
    EXPECT_EQ(count(game::fn::ray_cast_world_chars), 1u) << "start on the line's point: no second cast";
    // Off the line's point, a line that meets nothing is cast again from the
    // start along the line.
    std::vector<float> line_starts;
    neighbours.fake(game::fn::ray_cast_world_chars, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::ray_cast_world_chars);
        line_starts.push_back(received.f32("x"));
        flags.push_back(received.words({"skip_chars", "dx", "dz"}));
        game::store(r, received.address("hit"), rh::kind, rh::nothing);
        game::store(r, received.address("hit"), rh::object, 0u);
    });
    // The first part of the test stored lists with other words in flags, so it is emptied before
    // the indexes below are used.
    flags.clear();
    const vaddr eye = vec(5, {-30, 0, 0});
    EXPECT_EQ(U32(call(game::bolt_ray_resolve, h, s, 0u, eye, q, shooter, 0u, cp, c_at, record, 0u)), 1u);
    // The first cast runs from the eye at x = -30 and finds nothing. The second runs from the
    // bolt's start at x = 0 in the same direction, so the record describes the path that the bolt
    // itself takes.
    EXPECT_EQ(line_starts, (std::vector<float>{-30, 0}));
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[1], (std::vector<uint32_t>{1, float_bits(0.0f), float_bits(0.8f)})) << "without characters, along the line";
    EXPECT_EQ(vec_at(h + rh::start).x, 0.0f);
    EXPECT_EQ(vec_at(h + rh::point).z, far.z);
    // In room 36 nobody is pre-selected.
    neighbours.clear_calls();
    // The room number is checked before the characters are searched, so the shot is made without
    // any call of the hit test that would otherwise choose a target.
    write_u32(bd::current_room, 36);
    shoot();
    EXPECT_EQ(count(game::fn::ray_char_hit_test), 0u);
}

} // namespace
