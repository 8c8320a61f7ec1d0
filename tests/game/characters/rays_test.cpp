#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/characters/attacks.h"
#include "game/collision/segment_test.h"
#include "motion_fixture.h"
#include "support/joint_matrices.h"

namespace {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace ad = game::attack_data;
namespace cr = game::character_record;
namespace rh = game::ray_hit;
namespace ti = game::char_type_info;

constexpr uint8_t zoned_type = 50;

class Rays : public test::MotionFixture {
protected:
    static constexpr vaddr hit = data_area + 0x70000;
    static constexpr vaddr zone_list = data_area + 0x70100;
    static constexpr vaddr joints = data_area + 0x70200;

    void SetUp() override {
        MotionFixture::SetUp();
        // Type 50 has zone list 3: two zones of radius 10 on joints 0 and 1;
        // its bounding sphere has radius 100 around the position.
        write_u16(ad::hit_zone_types, zoned_type);
        write_u8(ad::hit_zone_types + 2, 3);
        write_u16(ad::hit_zone_types + 4, 0xFFFF);
        write_u32(ad::zone_lists + 4 * 3, zone_list);
        write_u8(ad::zone_list_lengths + 3, 2);
        for (uint32_t i = 0; i < 2; i++) {
            write_u8(zone_list + 10 * i, i);
            write_u8(zone_list + 10 * i + 1, 1);
            write_u16(zone_list + 10 * i + 2, 10);
        }
        game::store(rdram, type_info(zoned_type), ti::fixed_height, 100);
        write_f32(ad::strike_pitch_radians, std::numbers::pi_v<float> / 180);
        write_f32(ad::strike_facing_radians, std::numbers::pi_v<float> / 180);
    }

    // A character with joints at the given points.
    vaddr zoned(uint32_t slot, Vec3 at, Vec3 joint0, Vec3 joint1) {
        const vaddr c = target(slot, zoned_type, at);
        const vaddr m = joints + 0x100 * slot;
        test::write_float_matrix(rdram, m, test::translation_matrix(joint0.x, joint0.y, joint0.z));
        test::write_float_matrix(rdram, m + 64, test::translation_matrix(joint1.x, joint1.y, joint1.z));
        game::store(rdram, c, cr::joints, m);
        return c;
    }
    // A character that rays may hit: a body ellipsoid of radius 10.
    vaddr target(uint32_t slot, uint8_t type, Vec3 at) {
        const vaddr c = character(slot, type, at);
        game::store(rdram, c, cr::flags, 0x40);
        game::store(rdram, c, cr::bounds_b_radius, 10);
        game::store(rdram, c, cr::bounds_b_height, 10);
        game::store(rdram, c, cr::bounds_b_ratio, 1.0f);
        game::store(rdram, c, cr::bounds_b_ratio_inv, 1.0f);
        return c;
    }
    // A world surface along the ray at the given distance.
    void world_at(float distance) {
        neighbours.fake(game::fn::col_segment_test, [distance](uint8_t* rdram, recomp_context* ctx) {
            game::write_vec3(rdram, game::arg_word(rdram, ctx, 8), {distance, 0, 0});
            game::write_f32(rdram, game::arg_word(rdram, ctx, 11), distance);
            game::write_u32(rdram, game::arg_word(rdram, ctx, 12), 0xFFFFFFFF);
            game::write_u32(rdram, game::arg_word(rdram, ctx, 13), 0x1234);
            ctx->r2 = 1;
        });
    }
    void cast(Vec3 from = {0, 0, 0}, Vec3 dir = {1, 0, 0}, bool body_only = false) {
        call(game::ray_cast_world_chars, 0u, float_bits(from.x), float_bits(from.y), float_bits(from.z), float_bits(dir.x),
             float_bits(dir.y), float_bits(dir.z), hit, float_bits(1000.0f), 0u, 0u, body_only ? 1u : 0u, 0xFFu, 0u, 0u);
    }
    uint8_t kind() { return game::load(rdram, hit, rh::kind); }
    float distance() { return game::load(rdram, hit, rh::distance); }
};

TEST_F(Rays, ARayThatMeetsNothingLeavesAnEmptyRecord) {
    write_u32(hit + rh::character, 0xDEAD);
    cast({1, 2, 3}, {0, 0, 1});
    EXPECT_EQ(distance(), -1.0f);
    EXPECT_EQ(kind(), rh::nothing);
    EXPECT_EQ(game::load(rdram, hit, rh::character), 0u);
    EXPECT_EQ(game::read_vec3(rdram, hit + rh::start).z, 3.0f);
    EXPECT_EQ(game::read_vec3(rdram, hit + rh::direction).z, 1.0f);
}

TEST_F(Rays, TheNearestHitWinsAndTheWorldKeepsATie) {
    struct Row {
        const char* what;
        float body_x;
        uint8_t kind;
        float distance;
    };
    // The ray runs along +x from (-3, 0, 7), so a body's points and their
    // distances differ.
    for (const Row& r : {Row{"a tie at 10", 17, rh::world, 10}, Row{"a body nearer", 12, rh::body, 5}, Row{"a body farther", 37, rh::world, 10}}) {
        SCOPED_TRACE(r.what);
        world_at(10.0f);
        const vaddr c = target(6, 10, {r.body_x, 0, 7});
        cast({-3, 0, 7});
        EXPECT_EQ(kind(), r.kind);
        EXPECT_FLOAT_EQ(distance(), r.distance);
        EXPECT_EQ(game::load(rdram, hit, rh::character), r.kind == rh::body ? c : 0u);
        if (r.kind == rh::body) {
            const Vec3 exit = game::read_vec3(rdram, hit + rh::exit_point);
            EXPECT_FLOAT_EQ(exit.x, r.body_x + 10.0f) << "where the ray leaves the body";
            EXPECT_FLOAT_EQ(exit.z, 7.0f);
        }
        if (r.kind == rh::world) { EXPECT_EQ(game::load(rdram, hit, rh::surface), 0x1234u); }
    }
}

// A body twice as tall as it is wide (radius 10, height 20, centre 6 above
// the position): the cast works in the space where heights are halved, so
// the direction there is (0.8, 0.6) and the ray meets the sphere 15 and 35
// along it; the points scale back up by 2 and their distances are measured
// from the start as given. Scaling back by the ratio itself, leaving the
// start or the direction unscaled, scaling only the centre offset, or
// measuring in the halved space all land elsewhere.
TEST_F(Rays, ATallBodyIsHitWhereItsEllipsoidMeetsTheRay) {
    const vaddr c = target(6, 10, {50, 4, 0});
    game::store(rdram, c, cr::bounds_b_height, 20);
    game::store(rdram, c, cr::bounds_b_centre, 6);
    game::store(rdram, c, cr::bounds_b_ratio, 0.5f);
    game::store(rdram, c, cr::bounds_b_ratio_inv, 2.0f);
    const float norm = std::sqrt(0.8f * 0.8f + 1.2f * 1.2f);
    cast({30, -20, 0}, {0.8f / norm, 1.2f / norm, 0}, true);
    ASSERT_EQ(kind(), rh::body);
    EXPECT_EQ(game::load(rdram, hit, rh::character), c);
    EXPECT_NEAR(distance(), std::sqrt(12.0f * 12.0f + 18.0f * 18.0f), 1e-3);
    const Vec3 point = game::read_vec3(rdram, hit + rh::point), exit = game::read_vec3(rdram, hit + rh::exit_point);
    EXPECT_NEAR(point.x, 42.0f, 1e-3);
    EXPECT_NEAR(point.y, -2.0f, 1e-3);
    EXPECT_NEAR(exit.x, 58.0f, 1e-3);
    EXPECT_NEAR(exit.y, 22.0f, 1e-3);
}

// A zoned character drawn at scale (2, 0.5): its zones' radii take scale_x
// (20 here), its bounding sphere's radius and centre height take scale_y
// (50 around a point 20 above it). Zone 0 sits at (100, 30, 0), zone 1 at
// (100, -20, 0).
TEST_F(Rays, ZoneRadiiTakeTheWidthScaleAndTheBoundingSphereTheHeightScale) {
    game::store(rdram, type_info(zoned_type), ti::view_height, 40);
    struct Row {
        const char* what;
        Vec3 zone0, from;
        uint8_t kind;
        float distance;
        uint32_t zone;
    };
    const Row rows[] = {
        {"through zone 0: 80 along, its radius 20", {100, 30, 0}, {0, 30, 0}, rh::zone_hit, 80, 0},
        {"through zone 1, 40 below the sphere's centre", {100, 30, 0}, {0, -20, 0}, rh::zone_hit, 80, 1},
        {"through a zone that sticks out, past the sphere", {100, 30, 45}, {0, 30, 60}, rh::nothing, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = zoned(6, {100, 0, 0}, r.zone0, {100, -20, 0});
        game::store(rdram, c, cr::scale_x, 2.0f);
        game::store(rdram, c, cr::scale_y, 0.5f);
        cast(r.from);
        EXPECT_EQ(kind(), r.kind);
        EXPECT_FLOAT_EQ(distance(), r.distance);
        if (r.kind == rh::zone_hit) { EXPECT_EQ(game::load(rdram, hit, rh::zone), r.zone); }
    }
}

TEST_F(Rays, ZonesDecideForZonedCharactersAndTheBodyIsNotTriedAfterAMiss) {
    struct Row {
        const char* what;
        Vec3 joint0;
        uint8_t kind;
        float distance;
    };
    for (const Row& r : {Row{"a zone on the ray", {100, 4, 0}, rh::zone_hit, 90}, Row{"every zone off the ray", {100, 50, 0}, rh::nothing, -1}}) {
        SCOPED_TRACE(r.what);
        zoned(6, {100, 0, 0}, r.joint0, {100, -50, 0});
        cast({0, 4, 0});
        EXPECT_EQ(kind(), r.kind);
        EXPECT_FLOAT_EQ(distance(), r.distance);
    }
    EXPECT_EQ(game::load(rdram, hit, rh::character), 0u);
    // Asked for bodies only, the same character is hit on its body.
    cast({0, 0, 0}, {1, 0, 0}, true);
    EXPECT_EQ(kind(), rh::body);
}

TEST_F(Rays, ARayStartingInsideAZoneReportsWhereItLeaves) {
    const vaddr c = zoned(6, {100, 0, 0}, {100, 0, 0}, {100, -50, 0});
    cast({100, 0, 0});
    ASSERT_EQ(kind(), rh::zone_hit);
    EXPECT_EQ(game::load(rdram, hit, rh::character), c);
    EXPECT_FLOAT_EQ(distance(), 10.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, hit, rh::point[0]), 110.0f);
    EXPECT_FLOAT_EQ(game::load(rdram, hit, rh::zone_centre[0]), 100.0f);
    EXPECT_EQ(game::load(rdram, hit, rh::zone), 0);
}

TEST_F(Rays, HiddenAndUntargetableCharactersAreNeverHit) {
    struct Row {
        const char* what;
        uint32_t flags;
        uint8_t sub_kind;
    };
    for (const Row& r : {Row{"flag bit 6 clear", 0, 0}, Row{"sub-kind 3", 0x40, 3}}) {
        const vaddr c = target(6, 10, {20, 0, 0});
        game::store(rdram, c, cr::flags, r.flags);
        game::store(rdram, c, cr::sub_kind, r.sub_kind);
        cast();
        EXPECT_EQ(kind(), rh::nothing) << r.what;
    }
}

TEST_F(Rays, ACharacterDoesNotReplaceTheHitOnOneItOwns) {
    // Owner before its child: the child replaces it only when nearer. Child
    // before its owner: the owner never replaces it, nearer or not.
    struct Row {
        const char* what;
        uint32_t child_slot, owner_slot;
        float child_x, owner_x;
        bool child_hit;
    };
    const Row rows[] = {
        {"child first, owner nearer", 3, 8, 50, 30, true},
        {"owner first, child farther", 8, 3, 50, 30, false},
        {"owner first, child nearer", 8, 3, 20, 30, true},
    };
    for (const Row& r : rows) {
        const vaddr child = target(r.child_slot, 10, {r.child_x, 0, 0});
        const vaddr owner = target(r.owner_slot, 10, {r.owner_x, 0, 0});
        game::store(rdram, child, cr::owner, r.owner_slot + 1);
        cast();
        EXPECT_EQ(game::load(rdram, hit, rh::character), r.child_hit ? child : owner) << r.what;
        game::store(rdram, child, cr::class_word, 0u);
        game::store(rdram, owner, cr::class_word, 0u);
    }
}

TEST_F(Rays, TheCastPassesOverMaskedExcludedAndFilteredSlots) {
    // A filter routine of the game's table, planted for the test: it keeps
    // every candidate but the character of slot 3.
    constexpr vaddr filter = 0x15FF0100;
    write_u32(ad::ray_filters + 4 * 2, filter);
    neighbours.fake(filter, [](uint8_t*, recomp_context* ctx) { ctx->r2 = U32(ctx->r4) != game::character_of_slot(3); });
    const vaddr caster = character(1, 10, {0, 0, 0});
    struct Row {
        const char* what;
        vaddr caster;
        uint8_t related;  // the caster's +0x124
        uint32_t filter, slot_mask;
        uint32_t hit_slot;
    };
    const Row rows[] = {
        {"nothing passed over", 0, 0, 0xFF, 0, 3},
        {"slot 3 masked", 0, 0, 0xFF, 1u << 3, 5},
        {"the caster's related character", caster, 4, 0xFF, 0, 5},
        {"a caster without one", caster, 0, 0xFF, 0, 3},
        {"refused by the filter", caster, 0, 0x102, 0, 5},  // only the low byte counts
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        target(3, 10, {20, 0, 0});
        target(5, 10, {40, 0, 0});
        game::store(rdram, caster, cr::target, r.related);
        call(game::ray_cast_world_chars, r.caster, 0u, 0u, 0u, float_bits(1.0f), 0u, 0u, hit, float_bits(1000.0f), 0u, 0u, 0u,
             r.filter, 0x77u, r.slot_mask);
        EXPECT_EQ(game::load(rdram, hit, rh::character), game::character_of_slot(r.hit_slot));
        if (r.filter != 0xFF) {
            const auto asked = neighbours.calls_to(filter);
            ASSERT_EQ(asked.size(), 2u) << "slots 3 and 5; the caster itself is never a candidate";
            EXPECT_EQ(asked[0].args[0], game::character_of_slot(3));
            EXPECT_EQ(asked[0].args[1], caster);
            EXPECT_EQ(asked[0].args[2], 0x77u);
        }
    }
}

TEST_F(Rays, TheNearestZoneWinsUnlessItsPriorityIsLower) {
    // Zone 0 (joint 0, priority 2) ends the ray at 90; zone 1, on joint 2
    // with an offset of (-2, 3, 0), lies nearer, with its priority by row.
    struct Row {
        uint8_t priority;
        uint32_t zone;
    };
    for (const Row& r : {Row{3, 1}, Row{2, 1}, Row{1, 0}}) {
        SCOPED_TRACE(int(r.priority));
        zoned(6, {100, 0, 0}, {100, 0, 0}, {0, 500, 0});
        test::write_float_matrix(rdram, joints + 0x100 * 6 + 128, test::translation_matrix(90, 0, 0));
        write_u8(zone_list + 1, 2);
        write_u8(zone_list + 10, 2);
        write_u8(zone_list + 10 + 1, r.priority);
        write_u16(zone_list + 10 + 4, 0xFFFE);
        write_u16(zone_list + 10 + 6, 3);
        cast();
        ASSERT_EQ(kind(), rh::zone_hit);
        EXPECT_EQ(game::load(rdram, hit, rh::zone), r.zone);
        EXPECT_EQ(game::load(rdram, hit, rh::joint), r.zone == 1 ? 2 : 0);
        EXPECT_EQ(game::load(rdram, hit, rh::priority), r.zone == 1 ? r.priority : 2);
        EXPECT_FLOAT_EQ(game::load(rdram, hit, rh::zone_centre[0]), r.zone == 1 ? 88.0f : 100.0f);
        EXPECT_FLOAT_EQ(game::load(rdram, hit, rh::zone_centre[1]), r.zone == 1 ? 3.0f : 0.0f);
        if (r.zone == 0) {
            EXPECT_FLOAT_EQ(distance(), 90.0f);
            EXPECT_FLOAT_EQ(game::load(rdram, hit, rh::exit_point[0]), 110.0f);
        }
    }
}

TEST_F(Rays, StrikesReportTheLowestSlotAndSpareTheImmuneAnAreaAttack) {
    neighbours.fake(game::fn::area_attack_at);
    const vaddr a = character(1, 10, {0, 0, 0});
    game::store(rdram, a, cr::facing, 90.0f);
    const vaddr out = data_area + 0x70400;
    struct Row {
        const char* what;
        uint8_t immunity;
        size_t attacks;
    };
    for (const Row& r : {Row{"open to attacks", 0, 1}, Row{"immune", 5, 0}}) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr first = zoned(3, {100, 0, 0}, {100, 0, 0}, {0, 500, 0});
        zoned(8, {100, 0, 0}, {100, 0, 0}, {0, 500, 0});
        game::store(rdram, first, cr::hit_immunity, r.immunity);
        const uint32_t joint = call(game::char_strike_type, a, float_bits(100.0f), float_bits(0.0f), out, 0x77u, uint32_t{zoned_type});
        EXPECT_EQ(joint, 1u);
        EXPECT_EQ(read_u32(out), first);
        EXPECT_EQ(calls(game::fn::area_attack_at), r.attacks);
        if (r.attacks != 0) { EXPECT_EQ(calls_to(game::fn::area_attack_at)[0].u32("number"), 0x77u); }
    }
    // Out of reach nothing is struck.
    EXPECT_EQ(call(game::char_strike_type, a, float_bits(40.0f), float_bits(0.0f), out, 0u, uint32_t{zoned_type}), 0u);
    EXPECT_EQ(read_u32(out), 0u);
}

TEST_F(Rays, TheStrikePointTiltsWithThePitchAndZonesHiddenFromRaysStillCount) {
    neighbours.fake(game::fn::area_attack_at);
    // Facing +x, reach 100, pitched 30 degrees down: the point lies at
    // (86.6, -50, 0), where zone 0 of the target sits.
    const vaddr a = character(1, 10, {0, 0, 0});
    game::store(rdram, a, cr::facing, 90.0f);
    const vaddr t = zoned(3, {90, -50, 0}, {86.6f, -50, 0}, {0, 500, 0});
    game::store(rdram, t, cr::zone_off_mask, 1u);
    const vaddr out = data_area + 0x70400;
    struct Row {
        float pitch;
        uint32_t joint;
    };
    for (const Row& r : {Row{30.0f, 1}, Row{0.0f, 0}}) {
        neighbours.clear_calls();
        game::store(rdram, a, cr::pitch, r.pitch);
        EXPECT_EQ(call(game::char_strike_type, a, float_bits(100.0f), float_bits(0.0f), out, 0x77u, uint32_t{zoned_type}), r.joint)
            << r.pitch;
    }
    game::store(rdram, a, cr::pitch, 30.0f);
    neighbours.clear_calls();
    call(game::char_strike_type, a, float_bits(100.0f), float_bits(0.0f), out, 0x77u, uint32_t{zoned_type});
    const auto attacks = calls_to(game::fn::area_attack_at);
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_EQ(attacks[0].f32("x"), 90.0f) << "at the struck character";
    EXPECT_EQ(attacks[0].f32("y"), -50.0f);
    EXPECT_EQ(attacks[0].f32("z"), 0.0f);
    EXPECT_EQ(attacks[0].u32("launcher"), 1u) << "the attacker's slot";
    EXPECT_EQ(attacks[0].u32("heading"), 0u);
    EXPECT_EQ(attacks[0].u32("link"), 0u);
    EXPECT_EQ(attacks[0].address("source"), 0u);
}

// The strike factors differ (the facing's turns 45 degrees into a quarter
// turn), the attacker is drawn at 1.25 and the target at (2, 0.5): reach 80
// and extra 8 become 100 and 10, so the point lies at (86.6, -50, 0), 29
// from the zone on joint 0 whose radius is 10 x 2 + 10. The target stands
// 192 behind, inside its bounding sphere of 100 x 2 around a point 60 x 0.5
// above it. A swapped factor, an unscaled reach or extra, a zone radius by
// scale_y or a sphere by the other scale misses.
TEST_F(Rays, StrikesScaleTheReachExtraAndRadiiByTheirOwnFactors) {
    neighbours.fake(game::fn::area_attack_at);
    write_f32(ad::strike_facing_radians, std::numbers::pi_v<float> / 90);
    const vaddr a = character(1, 10, {0, 0, 0});
    game::store(rdram, a, cr::facing, 45.0f);
    game::store(rdram, a, cr::pitch, 30.0f);
    game::store(rdram, a, cr::scale_x, 1.25f);
    game::store(rdram, a, cr::scale_y, 3.0f);
    game::store(rdram, type_info(zoned_type), ti::view_height, 60);
    const vaddr out = data_area + 0x70400;
    struct Row {
        float extra;
        uint32_t joint;
    };
    for (const Row& r : {Row{8.0f, 1}, Row{0.0f, 0}}) {
        SCOPED_TRACE(r.extra);
        const vaddr t = zoned(3, {100, -50, -192}, {115.6f, -50, 0}, {0, 500, 0});
        game::store(rdram, t, cr::scale_x, 2.0f);
        game::store(rdram, t, cr::scale_y, 0.5f);
        EXPECT_EQ(call(game::char_strike_type, a, float_bits(80.0f), float_bits(r.extra), out, 0x77u, uint32_t{zoned_type}), r.joint);
        EXPECT_EQ(read_u32(out), r.joint != 0 ? t : 0u);
    }
}

} // namespace
