// The joint guns (the joint-fixed gun and the aim-line gun, the latter also
// through its fire forwarder into the real shot trace), the joint glow and
// the joint flashes and lights over a recording shot tracer,
// light maker and follow-sprite spawner, the real joint transform and a
// scripted generator: the exact shot, light and sprite arguments, the
// guards that make nothing, and the glow's variant and side tables.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "game/behaviours/block3/joint_guns.h"
#include "game/char_behaviours/effect_forwarding.h"
#include "game/frame.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "game/behaviours/block4/follow_streaks.h"
#include "game/collision/segment_test.h"
#include "game/debris_effects/shot_rays.h"
#include "game/effects/sprite_effects.h"
#include "game/fire_effects/impact_effects.h"
#include "game/fire_effects/shot_trace.h"
#include "game/lights/light_controllers.h"

namespace joint_guns_test {

using game::float_bits;
using game::vaddr;
namespace fn = game::fn;
namespace gd = game::joint_gun_data;
constexpr vaddr shooter = 0x80600000, joints = 0x80601000;

// Gives a shooter a planted skeleton and gun tables and catches the three things a gun makes: a
// shot, a light and a follow sprite. The fakes copy the vectors they are pointed at into the
// members below, since a recorded call keeps the address and not what was stored there.
class GunFire : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The real routines go in before the fakes, because a later registration replaces an
        // earlier one. In the other order the real shot trace would run instead of the recorder.
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        neighbours.fake(fn::ray_hit_trace, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::ray_hit_trace);
            for (uint32_t k = 0; k < 3; k++) {
                muzzle[k] = read_f32(received.address("start") + 4 * k);
                direction[k] = read_f32(received.address("direction") + 4 * k);
            }
            // A made-up shot address. The gun has to hand it back as its own result, which the
            // tests check.
            c->r2 = 0x80700000;
        });
        neighbours.fake(fn::light_at_position, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::light_at_position);
            light_template = read_u32(received.address("templ"));
            for (uint32_t k = 0; k < 3; k++) light_at[k] = static_cast<int32_t>(read_u32(received.address("position") + 4 * k));
        });
        neighbours.fake(fn::sprite_follow_spawn, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::sprite_follow_spawn);
            sizes[0] = read_f32(received.address("sizes"));
            sizes[1] = read_f32(received.address("sizes") + 4);
        });
        // Joint j moves points by (100 j, 0, 0).
        for (uint32_t j = 0; j < 8; j++) {
            // Each joint is a 4 x 4 matrix of floats, 64 bytes long. Indexes 0, 5, 10 and 15 are
            // the diagonal, and byte 48 is the x translation, so an x of about 500 in a result
            // points to joint 5.
            for (uint32_t i = 0; i < 16; i++) write_f32(joints + 64 * j + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            write_f32(joints + 64 * j + 48, 100.0f * j);
        }
        write_u32(shooter + 0x1D4, joints);
        write_u32(shooter + 0x2EC, 90);
        write_bytes(gd::gun_joints, {2, 5});
        // Two muzzle points, then two aim points, three floats each. Each aim point lies 10
        // further along z than its muzzle, so the expected direction is (0, 0, 10) for both guns.
        const float o[12] = {1.5f, 2.0f, 3.0f, -1.5f, 2.0f, 3.0f, 1.5f, 2.0f, 13.0f, -1.5f, 2.0f, 13.0f};
        for (uint32_t i = 0; i < 6; i++) write_f32(gd::muzzle_offsets + 4 * i, o[i]);
        for (uint32_t i = 0; i < 6; i++) write_f32(gd::aim_offsets + 4 * i, o[6 + i]);
        const float k[] = {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};  // travel factor, streak spread, sprite b x3, a spread
        // Writes straight through several neighbouring tables. The sixth float is the first one of
        // sprite_a, and the line after the loop fills its second.
        for (uint32_t i = 0; i < 6; i++) write_f32(gd::travel_factor + 4 * i, k[i]);
        write_f32(gd::sprite_a + 4, 0.5f);
    }
    size_t made() {
        return neighbours.count(fn::ray_hit_trace) + neighbours.count(fn::light_at_position) +
               neighbours.count(fn::sprite_follow_spawn);
    }

    std::optional<test::RandomDraws> draws;
    float muzzle[3]{}, direction[3]{}, sizes[2]{};
    int32_t light_at[3]{};
    uint32_t light_template = 0;
    vaddr owner = 0;
};

// Checks each scripted number against the argument it ends up in. Unit and integer draws wait in
// separate queues, so the order string is what proves how the two kinds alternate; a changed order
// would give the same numbers to other arguments.
TEST_F(GunFire, JointGunShotLightAndSpriteArguments) {
    draws->script_unit({0.5f, 0.25f, 0.5f, 0.25f, 1.0f});
    // Draws are reduced to their range first: 60 leaves 9 for a light range of 89, and 5 leaves 2
    // for a sprite lifetime of 10. The duration 4 + 3 = 7 shows up in the low half of the light
    // template.
    draws->script_u32({7, 3, 60, 5, 9});  // unused, duration 4 + 3, range 80 + 9, animation 8 + 2, unused
    EXPECT_EQ(U32(call(game::char_gun_fire_h, shooter, 1u, 6u, 2u)), 0x80700000u);
    EXPECT_EQ(draws->order(), "RRUUURRUUR");
    EXPECT_EQ(draws->unused(), 0u);
    // Gun 1: joint 5, the second entries of the offset tables.
    EXPECT_FLOAT_EQ(muzzle[0], 498.5f);
    EXPECT_FLOAT_EQ(direction[2], 10.0f);
    EXPECT_FLOAT_EQ(direction[0], 0.0f);
    const auto s = neighbours.calls_to(fn::ray_hit_trace).at(0);
    // The arguments after the first four, in declared order. The first two unit draws give 19 x
    // 0.5 + 38 = 47.5 and 0.25 x 1 + 149 = 149.25.
    const uint32_t want[23] = {0, 0, float_bits(150.0f), float_bits(0.5f), float_bits(19.0f * 0.5f + 38.0f),
                               float_bits(0.25f * 1.0f + 149.0f), float_bits(50.0f), 255, shooter, 1, 1, 0, 8, 0, 1, 0,
                               0x000A0038, float_bits(0.0f), 255, 0xFFFFFFFF, 0, 6, 2};
    // The two addresses are joined by OR, so the result is 0 only if both are null.
    EXPECT_EQ(s.address("aim_origin") | s.address("aim_dir"), 0u);
    EXPECT_EQ(test::declared_words(s, 4, 4 + 23), std::vector<uint32_t>(want, want + 23));
    const auto l = neighbours.calls_to(fn::light_at_position).at(0);
    EXPECT_EQ(light_template, 0x03FF0007u);
    EXPECT_EQ(light_at[0], 498);  // truncated toward zero
    EXPECT_EQ(l.u32("strength"), 89u);
    EXPECT_EQ(l.u32("red"), 255u);
    EXPECT_EQ(l.u32("size"), 0u);  // no follow block
    EXPECT_EQ(l.u32("tag"), 6u);
    const auto f = neighbours.calls_to(fn::sprite_follow_spawn).at(0);
    EXPECT_EQ(f.u32("joint"), 5u);
    EXPECT_EQ(f.address("offset_a"), gd::muzzle_offsets + 12);
    EXPECT_EQ(f.address("offset_b"), gd::aim_offsets + 12);
    // The second size takes the third unit draw and the first size the fourth: (0.25 x 5 + 628) x
    // 0.5 = 314.625 and (0.5 x 2 + 3) x 4 = 16.
    EXPECT_FLOAT_EQ(sizes[0], (0.25f * 5.0f + 628.0f) * 0.5f);
    EXPECT_FLOAT_EQ(sizes[1], (0.5f * 2.0f + 3.0f) * 4.0f);
    EXPECT_EQ(f.u32("lifetime"), 10u);
    EXPECT_EQ(f.u32("alpha"), 255u);
    EXPECT_EQ(f.f32("companion_size"), 4000.0f);
    EXPECT_EQ(f.u32("view_mask"), 255u);
    EXPECT_EQ(f.u32("kind"), 0xFFFFFFFFu);
}

// Each row trips one guard and keeps the other values good; the counter passes at 90 and fails at
// 89. The guards must come before the first draw, or a refused shot would still move the random
// generator on.
TEST_F(GunFire, RefusedShotsDrawNothing) {
    struct Case {
        const char* name;
        vaddr c;
        uint32_t gun;
        int32_t counter;
        vaddr joints;
    } cases[] = {{"null", 0, 0, 90, joints},
                 {"gun 2", shooter, 2, 90, joints},
                 {"counter 89", shooter, 0, 89, joints},
                 {"no skeleton", shooter, 0, 90, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write_u32(shooter + 0x2EC, static_cast<uint32_t>(k.counter));
        write_u32(shooter + 0x1D4, k.joints);
        draws->clear();
        EXPECT_EQ(U32(call(game::char_gun_fire_h, k.c, k.gun, 255u, 1u)), 0u);
        EXPECT_EQ(draws->order(), "");
        EXPECT_EQ(made(), 0u);
    }
}

// The joint table holds two sides for each of two variants, so variant 1 starts at its third
// entry. Inside a variant the offsets go by slot, 24 bytes each, and then by side, 12 bytes each.
TEST_F(GunFire, JointGlowVariantsAndSideMasks) {
    write_bytes(gd::glow_joints, {1, 2, 3, 4});
    write_bytes(gd::glow_side_masks, {0x01, 0x02});
    for (uint32_t i = 0; i < 48; i++) write_f32(gd::glow_offsets + 4 * i, static_cast<float>(i));
    write_u32(shooter + 0x94, 0x02);
    call(game::char_joint_glow, shooter, 1u, 0u, 255u, 1u);  // side 1 masked
    EXPECT_EQ(made(), 0u);
    // The word at 0x94 holds 0x02, which does not match side 0's mask of 0x01. So it is the slot
    // number that stops this call: slots run from 0 to 3.
    call(game::char_joint_glow, shooter, 0u, 4u, 255u, 1u);  // slot 4
    call(game::char_joint_glow, shooter, 2u, 0u, 255u, 1u);  // side 2
    EXPECT_EQ(made(), 0u);

    // The mask bit that stopped side 1 above is still set, so the glow made now can only come from
    // the change of variant.
    write_u8(shooter + 0x04, 35);  // variant 1 ignores the masks
    call(game::char_joint_glow, shooter, 1u, 3u, 4u, 7u);
    ASSERT_EQ(neighbours.count(fn::sprite_follow_spawn), 1u);
    const auto f = neighbours.calls_to(fn::sprite_follow_spawn).at(0);
    EXPECT_EQ(f.u32("joint"), 4u);
    // 96 for variant 1, 3 x 24 = 72 for slot 3 and 12 for side 1 make 180 bytes, which is float
    // 45. Joint 4 adds 400 to x.
    EXPECT_EQ(f.address("offset_a"), gd::glow_offsets + 96 + 72 + 12);
    EXPECT_EQ(f.address("offset_b"), gd::glow_second_offsets + 96 + 72 + 12);
    EXPECT_EQ(light_at[0], 400 + 45);  // offset 180 bytes in: floats 45, 46, 47
    EXPECT_EQ(light_at[2], 47);
    EXPECT_EQ(f.u32("tag"), 4u);
    EXPECT_EQ(neighbours.count(fn::ray_hit_trace), 0u);
}

} // namespace joint_guns_test

namespace joint_guns_test {

namespace gc = game::gun_c_data;

// Keeps the skeleton and recorders of GunFire and adds the tables of the second gun, whose
// direction comes from an aim line on joint 2 and not from the muzzle's own joint.
class GunFireAimLine : public GunFire {
protected:
    void SetUp() override {
        GunFire::SetUp();
        // Joint 2 carries the aim line from (200, 0, 0) to (200, 0, 10).
        write_f32(gc::aim_b + 8, 10.0f);
        write_bytes(gc::gun_joints, {3, 4});
        const float o[6] = {1.0f, 5.0f, 0.0f, 2.0f, 6.0f, 0.0f};
        for (uint32_t i = 0; i < 6; i++) write_f32(gc::muzzle_offsets + 4 * i, o[i]);
        write_f32(gc::travel_factor, 0.75f);
        const float k[] = {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 100.0f};  // sprite b x3, sprite a x2, third spread
        for (uint32_t i = 0; i < 6; i++) write_f32(gc::sprite_b + 4 * i, k[i]);
        // Stands in for the world test along the aim line. On a miss the three outputs stay
        // unwritten; on a hit they get the point (200, 7, 300).
        neighbours.fake(fn::col_segment_test, [this](uint8_t*, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(fn::col_segment_test);
            c->r2 = world_hit ? 1 : 0;
            if (!world_hit) return;
            const vaddr x = received.address("out_x"), y = received.address("out_y"), z = received.address("out_z");
            write_f32(x, 200.0f);
            write_f32(y, 7.0f);
            write_f32(z, 300.0f);
        });
    }
    bool world_hit = false;
};

// Without a world hit the shot runs parallel to the aim line. With one it runs from the muzzle to
// a spread point near the hit, which costs two more draws, UR, before the usual ten.
TEST_F(GunFireAimLine, ShotAlongTheLineOrTowardTheWorldHit) {
    struct Case {
        bool hit;
        uint32_t gun;
        float dx, dy, dz;
    } cases[] = {{false, 0, 0.0f, 0.0f, 10.0f}, {false, 1, 0.0f, 0.0f, 10.0f}, {true, 1, -200.0f, 1.0f, 300.0f - 80.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hit * 10 + k.gun);
        neighbours.clear_calls();
        draws->clear();
        world_hit = k.hit;
        if (k.hit) {
            // Only the low byte counts as the angle: 384 leaves 128. The unit draw of 1 gives the
            // full spread of 80, so z becomes 300 - 80 = 220 while x stays 200.
            draws->script_u32({128 + 256});  // a half turn: the spread lands at -z
            draws->script_unit({1.0f});
        }
        draws->script_unit({0.5f, 0.5f});
        draws->script_u32({0, 2, 12});     // unused, duration 3 + 2, range 90 + 12
        draws->script_unit({0.0f, 1.0f});
        draws->script_u32({11, 51});       // animation 6 + 5, colour 193 + 51
        draws->script_unit({1.0f});
        EXPECT_EQ(U32(call(game::char_gun_fire_c, shooter, k.gun, 255u, 1u)), 0x80700000u);
        EXPECT_EQ(draws->unused(), 0u);
        EXPECT_EQ(draws->order(), std::string(k.hit ? "UR" : "") + "RRUUURRUUR");
        // Gun 0 starts at x = 300 + 1 = 301 and gun 1 at 400 + 2 = 402, so the shot at the world
        // hit has an x direction of 200 - 402 = -202.
        const float mx = 100.0f * (3 + k.gun) + 1.0f + k.gun;
        EXPECT_FLOAT_EQ(muzzle[0], mx);
        EXPECT_FLOAT_EQ(muzzle[1], 5.0f + k.gun);
        EXPECT_NEAR(direction[0], k.hit ? 200.0f - mx : 0.0f, 1e-3);
        EXPECT_NEAR(direction[1], k.hit ? 7.0f - 6.0f : 0.0f, 1e-3);
        EXPECT_NEAR(direction[2], k.dz, 1e-3);
        const auto s = neighbours.calls_to(fn::ray_hit_trace).at(0);
        EXPECT_EQ(s.f32("speed"), 130.0f);
        EXPECT_EQ(s.f32("scale"), 0.75f);
        EXPECT_EQ(s.f32("half_width"), 18.0f * 0.5f + 29.0f);
        EXPECT_EQ(s.f32("trail"), 400.0f * 0.5f + 262.0f);
        EXPECT_EQ(s.f32("miss_time"), 100.0f);
        EXPECT_EQ(s.u32("fly_by"), 0u);   // random chance
        EXPECT_EQ(s.u32("impact"), 3u);   // impact kind
        EXPECT_EQ(s.u32("hit_flags"), 26u);  // hit value
        EXPECT_EQ(light_template, 0x03FF0005u);
        EXPECT_EQ(neighbours.calls_to(fn::light_at_position).at(0).u32("strength"), 102u);
        const auto f = neighbours.calls_to(fn::sprite_follow_spawn).at(0);
        EXPECT_EQ(f.u32("joint"), 3u + k.gun);
        EXPECT_EQ(f.address("offset_b"), gc::second_offsets + 12 * k.gun);
        // The draws of 0 and 1 lead to sizes of (1 x 4 + 968) x 0.5 = 486 and (0 x 1 + 2) x 3 = 6;
        // the lifetime is 6 + 5 = 11 and the alpha 193 + 51 = 244.
        EXPECT_FLOAT_EQ(sizes[0], (1.0f * 4.0f + 968.0f) * 0.5f);
        EXPECT_FLOAT_EQ(sizes[1], (0.0f * 1.0f + 2.0f) * 3.0f);
        EXPECT_EQ(f.u32("lifetime"), 11u);
        EXPECT_EQ(f.u32("alpha"), 244u);
        EXPECT_EQ(f.f32("companion_size"), 4100.0f);
    }
    draws->clear();
    write_u32(shooter + 0x1D4, 0);
    EXPECT_EQ(U32(call(game::char_gun_fire_c, shooter, 0u, 255u, 1u)), 0u);
    EXPECT_EQ(draws->order(), "");
}

// The first word of a character says whether it is in use and the byte at 4 holds its kind; both
// have to fit for it to be a target.
TEST_F(GunFireAimLine, TargetKindsAndTheFullSurfaceHit) {
    const vaddr other = 0x80608000;
    write_u32(other, 1);
    struct Case {
        uint8_t kind;
        uint32_t in_use;
        bool target;
    } cases[] = {{0, 1, true}, {4, 1, true}, {40, 1, true}, {119, 1, true}, {5, 1, false}, {255, 1, false}, {2, 0, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int{k.kind});
        write_u8(other + 4, k.kind);
        write_u32(other, k.in_use);
        EXPECT_EQ(U32(call(game::char_target_kind_test, other, shooter)), k.target ? 1u : 0u);
    }
    write_u32(other, 1);
    write_u8(other + 4, 0);
    // The same character passed as a target in the first row, so only being compared with itself
    // can refuse it here.
    EXPECT_EQ(U32(call(game::char_target_kind_test, other, other)), 0u);
    neighbours.fake(fn::surface_hit_effects);
    call(game::shot_hit_surface_effects, 0x80700000u);
    const auto s = neighbours.calls_to(fn::surface_hit_effects).at(0);
    EXPECT_EQ((std::vector<float>{s.f32("mark_chance"), s.f32("sprite_chance"), s.f32("ring_chance")}), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(s.f32("light_chance"), 0.0f);
}

// The fire forwarder of gun 0 runs the real gun into the real shot trace:
// its character test starts at the muzzle with the shooter as owner.
TEST_F(GunFireAimLine, ForwarderFiresThroughTheRealShotTrace) {
    enter_game_routines();  // the real ray_hit_trace again
    neighbours.fake(fn::light_at_position);
    neighbours.fake(fn::sprite_follow_spawn);
    // Answers that no character was hit, and keeps the start point and the owner that the real
    // trace passed on.
    neighbours.fake(fn::ray_char_hit_test, [this](uint8_t*, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::ray_char_hit_test);
        for (uint32_t k = 0; k < 3; k++) muzzle[k] = read_f32(received.address("origin") + 4 * k);
        owner = received.address("shooter");
        c->r2 = 0;
    });
    neighbours.fake(fn::sprite_effect_create, 0);  // no heap for the shot sprite: the trace gives up there
    // The forwarder takes no arguments and finds the shooter through this word, so it has to be
    // set before the call.
    write_u32(0x800D154C, shooter);
    call(game::func_15070760);
    EXPECT_EQ(neighbours.count(fn::ray_char_hit_test), 1u);
    EXPECT_EQ(owner, shooter);
    EXPECT_FLOAT_EQ(muzzle[0], 301.0f);
    // The light and the follow sprite are still made although the trace got no shot sprite. The
    // muzzle at 301 is gun 0 on joint 3, 300 + 1.
    EXPECT_EQ(neighbours.count(fn::light_at_position), 1u);
    EXPECT_EQ(neighbours.count(fn::sprite_follow_spawn), 1u);
}

} // namespace joint_guns_test

namespace joint_guns_test {

// Covers four small routines over one skeleton. The flash point is read from memory while the
// faked spawn runs.
TEST_F(GunFire, JointFlashesAndLights) {
    neighbours.fake(fn::flash_burst_spawn, [this](uint8_t*, recomp_context* c) {
        for (uint32_t k = 0; k < 3; k++) muzzle[k] = read_f32(neighbours.last(fn::flash_burst_spawn).address("point") + 4 * k);
    });
    neighbours.fake(fn::light_at_character);
    // Joints 19, 41 and 61 of a deeper skeleton.
    for (uint32_t j : {19u, 41u, 61u}) {
        for (uint32_t i = 0; i < 16; i++) write_f32(joints + 64 * j + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
        // Byte 52 is the y translation. Each of these joints gets its own number as height, so the
        // y of a flash tells which joint it came from.
        write_f32(joints + 64 * j + 52, static_cast<float>(j));
    }
    // Only the low byte is used: 0x140 leaves 0x40, a quarter of the 256 steps in a full circle.
    draws->script_u32({0x140});  // byte angle 0x40
    call(game::char_joint_flash_random, shooter, 7u, 2u);
    const auto f = neighbours.calls_to(fn::flash_burst_spawn).at(0);
    EXPECT_EQ(f.u32("tag"), 7u);
    EXPECT_EQ(f.u32("group"), 2u);
    // On the circle of 100 at a quarter turn: x = 100 sin, z = 100 cos.
    EXPECT_NEAR(muzzle[0], 100.0f, 0.01f);
    EXPECT_NEAR(muzzle[2], 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(muzzle[1], 19.0f);
    // With 0x0F in this byte the routine has to return before it draws. The byte goes back to 0
    // afterwards, so that the indexed flashes below are not stopped by it.
    write_u8(shooter + 0x74, 0x0F);  // hidden: no flash, no draw
    draws->clear();
    call(game::char_joint_flash_random, shooter, 7u, 2u);
    EXPECT_EQ(draws->order(), "");
    write_u8(shooter + 0x74, 0);

    // The indexed joints carry the offset of game data, off every axis.
    const float offset[3] = {3.0f, -5.0f, 7.0f};
    for (uint32_t k = 0; k < 3; k++) write_f32(game::joint_flash_data::indexed_offset + 4 * k, offset[k]);
    struct Case {
        uint32_t index;
        bool flash;
        float y;
    } cases[] = {{2, false, 0}, {3, true, 41.0f - 5.0f}, {8, true, 61.0f - 5.0f}, {9, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        neighbours.clear_calls();
        call(game::char_indexed_joint_flash, shooter, k.index, 0u);
        ASSERT_EQ(neighbours.count(fn::flash_burst_spawn), k.flash ? 1u : 0u);
        if (!k.flash) continue;
        EXPECT_FLOAT_EQ(muzzle[0], 3.0f);
        EXPECT_FLOAT_EQ(muzzle[1], k.y);
        EXPECT_FLOAT_EQ(muzzle[2], 7.0f);
        EXPECT_EQ(neighbours.calls_to(fn::flash_burst_spawn)[0].u32("group"), 0u);
    }
    EXPECT_EQ(U32(call(game::handler_returns_14, 1u, 2u)), 14u);

    // The lights are compared by position in the call list, so their order counts: joint 37 first,
    // then joint 2. Only the joint number and the address of the offset are handed over, so joint
    // 37 needs no matrix here.
    call(game::char_two_joint_lights, shooter);
    const auto l = neighbours.calls_to(fn::light_at_character);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].u32("joint"), 37u);
    EXPECT_EQ(l[0].address("offset"), game::joint_flash_data::green_offset);
    EXPECT_EQ(l[0].u32("strength"), 4u);
    EXPECT_EQ(l[0].u32("red"), 0u);
    EXPECT_EQ(l[0].u32("green"), 255u);
    EXPECT_EQ(l[1].u32("joint"), 2u);
    EXPECT_EQ(l[1].u32("strength"), 13u);
    EXPECT_EQ(l[1].u32("chain"), 0xFFFFFFFFu);
    EXPECT_EQ(l[1].u32("tag"), 255u);
    EXPECT_EQ(l[1].u32("group"), 1u);
}

} // namespace joint_guns_test
