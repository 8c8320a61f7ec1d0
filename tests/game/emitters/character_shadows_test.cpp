// The character shadows: room settings, the light of a shadow (range, order,
// default light, minimum distance), the receiver gathering's merge and
// filters, the clipper and its quadrant split, the fans of the
// four-triangle command as the kit reads them back, the silhouette's
// commands, and the pass's slots, budget and vertex batches (its own
// sub-routines faked at their addresses where a case needs exact counts).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "game/gfx/display_list_reader.h"
#include "support/display_list_decoder.h"
#include "support/hook_recorder.h"
#include "support/cursor_fakes.h"
#include "support/library_copies.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/hud/matrices.h"
#include "tests/game/emitters/shadow_fixture.h"
#include "game/characters/character_services.h"
#include "game/characters/visibility.h"
#include "game/chardraw/model_emission.h"
#include "game/chardraw/pose.h"
#include "game/chardraw/type_assets.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/emitters/shadows.h"
#include "game/gfx/projector_gathers.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"

namespace character_shadows_test {

using game::float_bits;
using game::vaddr;

class CharacterShadows : public test::ShadowFixture {
protected:
    static constexpr vaddr gathered = 0x80640000, sources = 0x80641000, rsp = 0x80642000, counts = 0x80643000;

    // A gathered triangle: light-space points and their world halfwords.
    void gather(const std::array<std::array<float, 3>, 3>& points) {
        for (uint32_t i = 0; i < 3; i++) {
            const vaddr v = gathered + 20 * i, src = sources + 8 * i;
            for (uint32_t k = 0; k < 3; k++) write_f32(v + 4 * k, points[i][k]);
            write_u32(v + 0x0C, src);
            for (uint32_t k = 0; k < 3; k++) write_u16(src + 2 * k, static_cast<uint16_t>(100 * i + 10 * k + 1));
        }
    }
    uint32_t clip(bool split) {
        return U32(call(game::shadow_triangle_clip, gathered, 3u, 26u, rsp, counts, split ? 1u : 0u));
    }
    // How far the caster's box (10, 60, 20 either side of its position)
    // reaches across and up in this frame's projection of shadow slot 0.
    std::array<float, 2> box_reach() {
        const vaddr at = test::shadow_block::projections + 64 * (read_u8(game::frame_parity) & 1);
        const auto element = [&](uint32_t i) {
            const auto whole =
                static_cast<int32_t>(static_cast<uint32_t>(read_u16(at + 2 * i)) << 16 | read_u16(at + 32 + 2 * i));
            return static_cast<float>(whole) / 65536.0f;
        };
        const float px = read_f32(caster + 0x14), py = read_f32(caster + 0x18), pz = read_f32(caster + 0x1C);
        std::array<float, 2> reach{};
        for (uint32_t c = 0; c < 8; c++) {
            const float corner[4] = {px + (c & 1 ? 10.0f : -10.0f), py + (c & 2 ? 60.0f : -60.0f),
                                     pz + (c & 4 ? 20.0f : -20.0f), 1.0f};
            float clip[4] = {};
            for (uint32_t col = 0; col < 4; col++) {
                for (uint32_t row = 0; row < 4; row++) clip[col] += corner[row] * element(4 * row + col);
            }
            reach[0] = std::max(reach[0], std::fabs(clip[0] / clip[3]));
            reach[1] = std::max(reach[1], std::fabs(clip[1] / clip[3]));
        }
        return reach;
    }
    int16_t s_of(uint32_t i) { return static_cast<int16_t>(read_u16(rsp + 16 * i + 8)); }
    int16_t t_of(uint32_t i) { return static_cast<int16_t>(read_u16(rsp + 16 * i + 10)); }

    void frustum(float near, float far, float intensity) {
        write_f32(test::shadow_block::near_z, near);
        write_f32(test::shadow_block::far_z, far);
        write_f32(test::shadow_block::intensity, intensity);
    }

    // The pass with its caster extents, receivers, silhouette and clipper
    // faked at their addresses: the clipper answers one piece of `piece`
    // vertices per triangle.

    void fake_pass_steps() {
        neighbours.fake(game::fn::shadow_caster_extents, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::shadow_caster_extents);
            for (uint32_t i = 0; i < 3; i++) {
                const vaddr to = i < 2 ? U32(i == 0 ? received.address("x") : received.address("y")) : received.address("z");
                game::write_f32(r, to, 10.0f + 50.0f * (i == 1) + 10.0f * (i == 2));
            }
            c->r2 = 300;
        });
        neighbours.fake(game::fn::shadow_receivers_static, [this](uint8_t*, recomp_context* c) { c->r2 = receivers; });
        neighbours.fake(game::fn::shadow_receivers_dynamic, [this](uint8_t* r, recomp_context* c) {
            c->r2 = neighbours.last(game::fn::shadow_receivers_dynamic).u32("count");
        });
        neighbours.fake(game::fn::shadow_silhouette_draw, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::shadow_silhouette_draw);
            game::write_u32(r, received.address("cursor"), 0xE7000000);
            game::write_u32(r, received.address("cursor") + 4, 0x5100 + received.u32("shadow_slot"));
            c->r2 = received.address("cursor") + 8;
        });
        neighbours.fake(game::fn::shadow_triangle_clip, [this](uint8_t* r, recomp_context* c) {
            const vaddr out = neighbours.last(game::fn::shadow_triangle_clip).address("counts");
            const uint32_t ends[5] = {0, piece, piece, piece, piece};
            for (uint32_t i = 0; i < 5; i++) game::write_u32(r, out + 4 * i, ends[i]);
            c->r2 = piece;
        });
        neighbours.fake(game::fn::gfx_viewport_begin, [this](uint8_t*, recomp_context* c) {
            c->r2 = neighbours.last(game::fn::gfx_viewport_begin).address("list");
        });
        write_u32(test::shadow_block::per_char_max, 1);
        write_u8(game::frame_parity, 0);
    }

    std::vector<test::DlRecord> run(uint32_t view = 0) {
        neighbours.clear_calls();
        end = U32(call(game::shadow_pass_draw, list0, view));
        return test::decode_display_list(rdram, list0, end);
    }

    uint32_t receivers = 3, piece = 3;
    vaddr end = 0;
};

TEST_F(CharacterShadows, RoomSettingsAreTheDefaultsWithFourRoomsOverridden) {
    struct Case {
        uint32_t room;
        int32_t max, relax, min, bias, default_only, per_char;
        uint8_t raise, in_view;
    };
    const Case cases[] = {
        {0, 600, 180, 90, 1016, 0, 1, 1, 1},        {20, 600, 180, 90, 1016, 0, 1, 1, 0},
        {33, 4800, 4799, 4798, 1010, 1, 4, 0, 1},   {34, 2400, 2399, 2398, 1016, 0, 4, 0, 1},
        {41, 1200, 600, 300, 1016, 0, 1, 1, 1},     {7, 600, 180, 90, 1016, 0, 1, 1, 1},
    };
    // Room 33 first, so every later row shows the defaults come back.
    for (uint32_t order : {2u, 0u, 1u, 3u, 2u, 4u, 2u, 5u}) {
        const Case& c = cases[order];
        SCOPED_TRACE(c.room);
        write_f32(test::shadow_block::light_distance_scale, 3.0f);
        write_u32(test::shadow_block::vertex_budget, 1234);
        call(game::shadow_room_setup, c.room);
        EXPECT_EQ(read_u32(test::shadow_block::budget_max), U32(c.max));
        EXPECT_EQ(read_u32(test::shadow_block::budget_relax), U32(c.relax));
        EXPECT_EQ(read_u32(test::shadow_block::budget_min), U32(c.min));
        EXPECT_EQ(read_u32(test::shadow_block::depth_bias), U32(c.bias));
        EXPECT_EQ(read_u32(test::shadow_block::default_light_only), U32(c.default_only));
        EXPECT_EQ(read_u32(test::shadow_block::per_char_max), U32(c.per_char));
        EXPECT_EQ(read_f32(test::shadow_block::light_distance_scale), 1.0f);
        EXPECT_EQ(read_u8(test::shadow_block::light_raise), c.raise);
        EXPECT_EQ(read_u8(test::shadow_block::in_view_only), c.in_view);
        EXPECT_EQ(read_u32(test::shadow_block::vertex_budget), 1234u) << "the budget is not a room setting";
    }
}

TEST_F(CharacterShadows, CasterStopsCastingBeyondTwoThousandFromTheCamera) {
    constexpr vaddr ex = 0x80644000;
    // A scale other than 1, so that the extents are seen scaled.
    write_f32(game::shadow_data::extent_scale, 1.5f);
    for (const auto& [distance, expected] : {std::pair{2000.0f, 2000u}, {2001.0f, 0u}}) {
        SCOPED_TRACE(distance);
        eye(distance, 0.0f, 0.0f);
        write_f32(test::shadow_block::far_z, -5.0f);
        write_f32(test::shadow_block::near_z, -1.0f);
        EXPECT_EQ(U32(call(game::shadow_caster_extents, 0u, 0u, ex, ex + 4, ex + 8)), expected);
        if (expected != 0) {
            EXPECT_EQ(read_f32(ex), 15.0f);
            EXPECT_EQ(read_f32(ex + 4), 90.0f);
            EXPECT_EQ(read_f32(ex + 8), 30.0f);
        } else {
            EXPECT_EQ(read_f32(test::shadow_block::far_z), 0.0f);
            EXPECT_EQ(read_f32(test::shadow_block::near_z), 0.0f);
        }
    }
}

// Joints that leave an extent at 0 (all in one plane through the position)
// give way to the type's sizes, scaled by the character's own scales.
TEST_F(CharacterShadows, FlatJointsTakeTheExtentsFromTheTypesSizes) {
    constexpr vaddr ex = 0x80644000, joints = 0x80645000, info = 0x80646000;
    constexpr uint8_t type = 21;
    const vaddr c = game::character_of_slot(1);
    write_u8(c + 0x04, type);
    game::write_vec3(rdram, c + 0x14, {100.0f, 50.0f, 200.0f});
    write_f32(c + 0x14C, 2.0f);
    write_f32(c + 0x150, 1.5f);
    write_u32(c + 0x1D4, joints);
    neighbours.fake(game::fn::func_1502DB20, [](uint8_t*, recomp_context* r) { r->r2 = 2; });
    game::write_vec3(rdram, joints + 0x30, {104.0f, 50.0f, 190.0f});
    game::write_vec3(rdram, joints + 64 + 0x30, {97.0f, 50.0f, 203.0f});  // no height: ey 0
    write_u16(info + 0x1A, 8);
    write_u16(info + 0x1C, 3);
    write_u16(info + 0x1E, 5);
    const auto extents = [&] {
        call(game::char_joint_extents, 1u, ex, ex + 4, ex + 8);
        return std::array<float, 3>{read_f32(ex), read_f32(ex + 4), read_f32(ex + 8)};
    };
    write_u32(0x800D1C90 + 4 * type, info);
    EXPECT_EQ(extents(), (std::array<float, 3>{16.0f, 12.0f, 16.0f}));
    write_u32(0x800D1C90 + 4 * type, 0);
    EXPECT_EQ(extents(), (std::array<float, 3>{0.0f, 0.0f, 0.0f})) << "a type without its record";
    game::write_vec3(rdram, joints + 64 + 0x30, {97.0f, 56.0f, 203.0f});
    EXPECT_EQ(extents(), (std::array<float, 3>{4.0f, 6.0f, 10.0f})) << "the joints' own, largest per axis";
}

TEST_F(CharacterShadows, LightsComeNearestFirstAndEqualDistancesTakeTheFirst) {
    write_u32(test::shadow_block::per_char_max, 4);  // no smoothing
    set_lights({{0, 300, 300}, {300, 300, 0}, {100, 900, 0}});
    const float first = light_setup(0, 0.0f);
    ASSERT_GT(first, 0.0f);
    EXPECT_EQ(slot_light(0), (std::array<float, 3>{0.0f, 300.0f, 300.0f})) << "the first of two at one distance";
    EXPECT_LT(read_f32(test::shadow_block::near_z), -1.0f);
    EXPECT_LT(read_f32(test::shadow_block::far_z), read_f32(test::shadow_block::near_z));
    EXPECT_EQ(read_u32(test::shadow_block::texture), 0x800DE080u);
    const float second = light_setup(1, first);
    EXPECT_GT(second, first) << "the equal one is skipped: the key test is strict";
    EXPECT_EQ(slot_light(1), (std::array<float, 3>{100.0f, 900.0f, 0.0f}));
    EXPECT_EQ(light_setup(2, second), 0.0f);
}

TEST_F(CharacterShadows, WithNoLightInRangeTheDefaultLightCastsOnce) {
    set_lights({{0, 4000, 0}});
    write_f32(game::shadow_data::light_search_range, 1000.0f);
    write_f32(test::shadow_block::default_light_dir + 4, -1.0f);
    EXPECT_EQ(light_setup(0, 0.0f), 1.0f);
    EXPECT_EQ(read_f32(test::shadow_block::default_light_dir + 4), 600.0f) << "a direction that is not above is reset";
    EXPECT_LT(read_f32(test::shadow_block::near_z), -1.0f);
    EXPECT_EQ(light_setup(1, 1.0f), 0.0f);
}

TEST_F(CharacterShadows, ALightNearerThanTwoHundredIsPushedOutAlongItsDirection) {
    write_u32(test::shadow_block::per_char_max, 4);
    // A caster off the origin: the light is pushed out from it.
    const game::Vec3 p{100.0f, -50.0f, 40.0f};
    game::write_vec3(rdram, caster + 0x14, p);
    set_lights({{120, -20, 100}});
    // Its distance is fast_vec3_length's, across all three axes: 70.
    std::vector<game::Vec3> measured;
    neighbours.fake(game::fn::fast_vec3_length, [&](uint8_t* r, recomp_context* c) {
        measured.push_back(game::read_vec3(r, neighbours.last(game::fn::fast_vec3_length).address("v")));
        game::fast_vec3_length(r, c);
    });
    ASSERT_NE(light_setup(0, 0.0f), 0.0f);
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_EQ(measured[0].x, 20.0f);
    EXPECT_EQ(measured[0].y, 30.0f);
    EXPECT_EQ(measured[0].z, 60.0f);
    const auto q = slot_light(0);
    EXPECT_FLOAT_EQ(read_f32(test::shadow_block::light_distance), 200.0f);
    EXPECT_FLOAT_EQ(q[0], p.x + 20.0f * (200.0f / 70.0f));
    EXPECT_FLOAT_EQ(q[1], p.y + 30.0f * (200.0f / 70.0f));
    EXPECT_FLOAT_EQ(q[2], p.z + 60.0f * (200.0f / 70.0f));
}

// With one shadow per character and no camera timer running, a slot's light
// moves from where it was a quarter of the way toward the light; a running
// camera timer or several shadows per character put it on the light.
TEST_F(CharacterShadows, ASlotsLightGlidesTowardTheLightUnlessATimerRunsOrSeveralShadowsAreCast) {
    constexpr vaddr camera_timers = 0x800DBFF4;
    constexpr uint32_t s = 2;
    write_f32(game::shadow_data::light_smoothing, 0.25f);
    game::write_vec3(rdram, caster + 0x14, {100.0f, -50.0f, 40.0f});
    set_lights({{500, 550, 40}});
    struct Case {
        uint32_t timers, per_char;
        std::array<float, 3> q;
    };
    const Case cases[] = {
        {0, 1, {200.0f, 550.0f, 340.0f}},
        {0x00000100, 1, {500.0f, 550.0f, 40.0f}},
        {0, 2, {500.0f, 550.0f, 40.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timers << " " << c.per_char);
        write_u32(camera_timers, c.timers);
        write_u32(test::shadow_block::per_char_max, c.per_char);
        game::write_vec3(rdram, game::shadow::light_positions + 12 * s, {100.0f, 550.0f, 440.0f});
        ASSERT_NE(light_setup(s, 0.0f), 0.0f);
        EXPECT_EQ(slot_light(s), c.q);
    }
}

// Raising keeps the light's bearing and lifts it to the slope height (10
// without raising); a light already high enough stays where it is.
TEST_F(CharacterShadows, ALowLightIsLiftedToTheRaiseHeight) {
    struct Case {
        int16_t y;
        uint8_t raise;
        float rise_per_unit;  // q.y / q.x after the set-up
    };
    for (const Case& c : {Case{0, 1, 0.1f}, Case{0, 0, 0.01f}, Case{500, 1, 0.5f}}) {
        SCOPED_TRACE(c.raise * 1000 + c.y);
        write_u32(test::shadow_block::per_char_max, 4);
        write_u8(test::shadow_block::light_raise, c.raise);
        // A caster off the origin: the light is raised above it.
        game::write_vec3(rdram, caster + 0x14, {100.0f, -50.0f, 40.0f});
        set_lights({{1100, static_cast<int16_t>(c.y - 50), 40}});
        ASSERT_NE(light_setup(0, 0.0f), 0.0f);
        const auto q = slot_light(0);
        EXPECT_FLOAT_EQ((q[1] + 50.0f) / (q[0] - 100.0f), c.rise_per_unit);
        EXPECT_EQ(q[2], 40.0f);
        if (c.y == 500) { EXPECT_EQ(q, (std::array<float, 3>{1100.0f, 450.0f, 40.0f})); }
    }
}

// The strength is 255 less half the shade byte, at most 185; a caster deep
// below (+0xCC under -10) fades, and loses its shadow once the strength is 5
// or less, leaving the last strength in place.
TEST_F(CharacterShadows, TheStrengthFollowsTheShadeAndFadesWithDepth) {
    struct Case {
        uint8_t shade;
        int16_t below;
        float result;  // 0: no shadow
        float strength;
    };
    const Case cases[] = {
        {0, 0, 1.0f, 185.0f}, {200, 0, 1.0f, 155.0f}, {200, -10, 1.0f, 155.0f},
        {200, -20, 1.0f, 139.5f}, {200, -300, 0.0f, 77.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.shade} << " " << c.below);
        write_u32(test::shadow_block::per_char_max, 4);
        set_lights({{0, 300, 300}});
        write_u8(caster + 0x1DD, c.shade);
        write_u16(caster + 0xCC, static_cast<uint16_t>(c.below));
        write_f32(test::shadow_block::intensity, 77.0f);
        const float key = light_setup(0, 0.0f);
        if (c.result == 0.0f) EXPECT_EQ(key, 0.0f);
        else EXPECT_GT(key, 0.0f);
        EXPECT_FLOAT_EQ(read_f32(test::shadow_block::intensity), c.strength);
    }
}

// The projection is fitted to the caster's box (10, 60, 20 either side of
// the origin): its widest corners land on the edges of the projected square
// across and up, neither beyond nor short of them.
TEST_F(CharacterShadows, TheProjectionFitsTheCastersBoxToTheEdges) {
    write_u32(test::shadow_block::per_char_max, 4);
    set_lights({{0, 300, 300}});
    ASSERT_GT(light_setup(0, 0.0f), 0.0f);
    const auto [across, up] = box_reach();
    EXPECT_NEAR(across, 1.0f, 1e-2f);
    EXPECT_NEAR(up, 1.0f, 1e-2f);
}

TEST_F(CharacterShadows, ALightWithoutAFinitePositionIsRefused) {
    write_u32(test::shadow_block::per_char_max, 4);
    set_lights({{0, 300, 300}});
    write_f32(caster + 0x14, std::numeric_limits<float>::infinity());
    write_f32(test::shadow_block::near_z, -3.0f);
    EXPECT_EQ(light_setup(0, 0.0f), 0.0f);
    EXPECT_EQ(read_f32(test::shadow_block::near_z), 0.0f);
}

// A light record is taken only while its state byte (+0x04) and its byte
// +0x09 are both clear: nearer lights with either set are passed over.
TEST_F(CharacterShadows, OnlyALightWithBothStateBytesClearIsTaken) {
    write_u32(test::shadow_block::per_char_max, 4);
    set_lights({{0, 300, 300}, {0, 350, 350}, {0, 400, 400}});
    write_u8(lights + 0x04, 0x02);
    write_u8(lights + 0x20 + 0x09, 0x05);
    ASSERT_GT(light_setup(0, 0.0f), 0.0f);
    EXPECT_EQ(slot_light(0), (std::array<float, 3>{0.0f, 400.0f, 400.0f}));
}

// The set-up refuses a light beyond the casting range (scaled by the light
// distance scale), and one whose nearest box corner is not below -1 in
// light space (the nearest-depth search starts from its game-data float):
// either way both planes are cleared.
TEST_F(CharacterShadows, ALightOutOfRangeOrInsideTheBoxClearsThePlanes) {
    struct Case {
        const char* what;
        float range, nearest_start, extent;
        bool refused;
    };
    // The light (0, 300, 300) is 424 from the caster; the distance scale is 1.5.
    const Case cases[] = {
        {"beyond 250 x 1.5", 250.0f, -1.0e9f, 10.0f, true},
        {"within 300 x 1.5", 300.0f, -1.0e9f, 10.0f, false},
        {"nearest depth held at -1", 3000.0f, -1.0f, 10.0f, true},
        {"nearest depth held at -1.5", 3000.0f, -1.5f, 10.0f, false},
        {"a box round the light", 3000.0f, -1.0e9f, 400.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_u32(test::shadow_block::per_char_max, 4);
        write_f32(test::shadow_block::light_distance_scale, 1.5f);
        write_f32(game::shadow_data::casting_range, c.range);
        write_f32(game::shadow_data::nearest_depth_start, c.nearest_start);
        set_lights({{0, 300, 300}});
        write_f32(test::shadow_block::near_z, -3.0f);
        write_f32(test::shadow_block::far_z, -7.0f);
        call(game::shadow_light_setup, 0u, 0u, float_bits(c.extent), float_bits(c.extent), float_bits(c.extent),
             float_bits(0.0f));
        if (c.refused) {
            EXPECT_EQ(ctx.f0.fl, 0.0f);
            EXPECT_EQ(read_f32(test::shadow_block::near_z), 0.0f);
            EXPECT_EQ(read_f32(test::shadow_block::far_z), 0.0f);
        } else {
            EXPECT_GT(ctx.f0.fl, 0.0f);
            EXPECT_GE(read_f32(test::shadow_block::near_z), c.nearest_start) << "the search starts there";
            EXPECT_LT(read_f32(test::shadow_block::near_z), -1.0f);
        }
    }
}

// A box that spreads less than the smallest spread across or up is refused,
// whichever of the two is the narrow one.
TEST_F(CharacterShadows, ABoxNarrowerThanTheSmallestSpreadOnEitherAxisIsRefused) {
    const std::array<float, 3> boxes[] = {{10.0f, 60.0f, 20.0f}, {60.0f, 10.0f, 20.0f}};
    for (const auto& box : boxes) {
        SCOPED_TRACE(box[0]);
        write_u32(test::shadow_block::per_char_max, 4);
        set_lights({{0, 300, 300}});
        const auto run = [&](float spread) {
            write_f32(game::shadow_data::min_spread, spread);
            write_f32(test::shadow_block::near_z, -3.0f);
            call(game::shadow_light_setup, 0u, 0u, float_bits(box[0]), float_bits(box[1]), float_bits(box[2]),
                 float_bits(0.0f));
            return ctx.f0.fl;
        };
        ASSERT_GT(run(0.001f), 0.0f);
        // The spreads the box reached, from the scales (1 / spread, both above 1).
        const float across = 1.0f / read_f32(game::shadow::scale_x), up = 1.0f / read_f32(game::shadow::scale_y);
        const float narrow = std::min(across, up);
        ASSERT_LT(narrow * 1.05f, std::max(across, up));
        EXPECT_GT(run(narrow * 0.95f), 0.0f);
        EXPECT_EQ(run(narrow * 1.05f), 0.0f);
        EXPECT_EQ(read_f32(test::shadow_block::near_z), 0.0f);
    }
}

// The far plane lies the scaled shadow depth beyond the light's distance; a
// shallow frame halves that depth and fits a box a quarter as tall.
TEST_F(CharacterShadows, TheFarPlaneAndTheBoxFollowTheDepthAndTheShallowMask) {
    struct Case {
        uint8_t shallow;
        float depth_term, half_height;
    };
    // Depth 400 x distance scale 1.5; the box is 10, 60, 20 either side.
    for (const Case& c : {Case{0, 600.0f, 60.0f}, Case{0x04, 300.0f, 15.0f}}) {
        SCOPED_TRACE(int{c.shallow});
        write_u32(test::shadow_block::per_char_max, 4);
        write_f32(test::shadow_block::light_distance_scale, 1.5f);
        write_u8(test::shadow_block::shallow_mask, c.shallow);
        game::write_vec3(rdram, caster + 0x14, {100.0f, -50.0f, 40.0f});
        set_lights({{130, 330, 290}});
        std::set<float> xs, ys;
        neighbours.fake(game::fn::mtx_xform_point, [&](uint8_t* r, recomp_context* cx) {
            const test::DeclaredCall corner = neighbours.last(game::fn::mtx_xform_point);
            xs.insert(corner.f32("x"));
            ys.insert(corner.f32("y"));
            game::mtx_xform_point(r, cx);
        });
        ASSERT_GT(light_setup(0, 0.0f), 0.0f);
        EXPECT_EQ(read_f32(test::shadow_block::far_z), -c.depth_term - read_f32(test::shadow_block::light_distance));
        EXPECT_EQ(xs, (std::set<float>{90.0f, 110.0f}));
        EXPECT_EQ(ys, (std::set<float>{-50.0f - c.half_height, -50.0f + c.half_height}));
    }
}

// The projection starts at scale 2 and halves it while its largest entry
// is not below the game-data limit.
TEST_F(CharacterShadows, TheProjectionHalvesItsScaleUntilItsEntriesFit) {
    write_u32(test::shadow_block::per_char_max, 4);
    set_lights({{0, 300, 300}});
    std::vector<float> scales, largest;
    neighbours.fake(game::fn::mtx_perspective_f, [&](uint8_t* r, recomp_context* cx) {
        scales.push_back(neighbours.last(game::fn::mtx_perspective_f).f32("scale"));
        game::mtx_perspective_f(r, cx);
    });
    neighbours.fake(game::fn::mtx_mul, [&](uint8_t* r, recomp_context* cx) {
        game::mtx_mul(r, cx);
        const vaddr out = neighbours.last(game::fn::mtx_mul).address("out");
        float most = 1.0f;
        for (uint32_t i = 0; i < 16; i++) most = std::max(most, std::fabs(game::read_f32(r, out + 4 * i)));
        largest.push_back(most);
    });
    ASSERT_GT(light_setup(0, 0.0f), 0.0f);
    ASSERT_EQ(scales, (std::vector<float>{2.0f}));
    const float at_two = largest.at(0);
    ASSERT_GT(at_two, 4.0f);
    // A limit of a third of that fits only at scale 0.5.
    scales.clear();
    write_f32(game::shadow_data::largest_entry, at_two / 3.0f);
    ASSERT_GT(light_setup(0, 0.0f), 0.0f);
    EXPECT_EQ(scales, (std::vector<float>{2.0f, 1.0f, 0.5f}));
}

TEST_F(CharacterShadows, ClippingKeepsAnInsideTriangleAndDropsAnOutsideOne) {
    frustum(-10.0f, -1000.0f, 200.0f);
    gather({{{0, 0, -100}, {10, 0, -100}, {0, 10, -100}}});
    ASSERT_EQ(clip(false), 3u);
    for (uint32_t i = 1; i < 5; i++) EXPECT_EQ(read_u32(counts + 4 * i), 3u);
    for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(read_u16(rsp + 2 * k), 10 * k + 1) << "starts with the first vertex";
    EXPECT_EQ(read_u16(rsp + 16 + 0), 101);
    EXPECT_EQ(s_of(0), 1024);
    EXPECT_EQ(t_of(0), 1024);
    EXPECT_EQ(read_u8(rsp + 15), 181) << "200 x (1 - 90 / 990), truncated";
    EXPECT_EQ(read_u8(rsp + 12), 0);

    gather({{{200, 0, -100}, {300, 0, -100}, {200, 10, -100}}});
    EXPECT_EQ(clip(false), 0u);
    EXPECT_EQ(clip(true), 0u);
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(read_u32(counts + 4 * i), 0u);
}

TEST_F(CharacterShadows, ClippedEdgesOnTheSidePlanesAddressTheTextureEdges) {
    frustum(-10.0f, -1000.0f, 255.0f);
    gather({{{-256, 0, -128}, {256, 0, -128}, {0, 64, -128}}});
    const uint32_t n = clip(false);
    ASSERT_GE(n, 4u);
    std::set<int16_t> s;
    for (uint32_t i = 0; i < n; i++) s.insert(s_of(i));
    EXPECT_TRUE(s.count(2044)) << "on x = -z";
    EXPECT_TRUE(s.count(4)) << "on x = z";
    EXPECT_EQ(*s.begin(), 4);
    EXPECT_EQ(*s.rbegin(), 2044);
}

TEST_F(CharacterShadows, SplitCutsATriangleRoundTheAxisIntoFourQuadrants) {
    frustum(-10.0f, -1000.0f, 255.0f);
    gather({{{-50, -50, -100}, {50, -50, -100}, {0, 50, -100}}});
    const uint32_t n = clip(true);
    EXPECT_EQ(read_u32(counts), 0u);
    EXPECT_EQ(read_u32(counts + 16), n);
    for (uint32_t piece = 0; piece < 4; piece++) {
        SCOPED_TRACE(piece);
        const uint32_t from = read_u32(counts + 4 * piece), to = read_u32(counts + 4 * piece + 4);
        ASSERT_GE(to - from, 3u);
        bool on_axis = false;
        for (uint32_t i = from; i < to; i++) on_axis = on_axis || (s_of(i) == 1024 && t_of(i) == 1024);
        EXPECT_TRUE(on_axis) << "a vertex at x = y = 0";
        // The pieces in order: x <= 0 and y <= 0, x > 0 and y <= 0, then the
        // two with y > 0. In front of the light s grows with x and t falls
        // with y.
        const bool right = piece % 2 == 1, up = piece >= 2;
        for (uint32_t i = from; i < to; i++) {
            EXPECT_TRUE(right ? s_of(i) >= 1024 : s_of(i) <= 1024) << i;
            EXPECT_TRUE(up ? t_of(i) <= 1024 : t_of(i) >= 1024) << i;
        }
    }
    // A triangle in one quadrant comes out as one piece among four.
    gather({{{5, 5, -100}, {30, 5, -100}, {5, 30, -100}}});
    ASSERT_EQ(clip(true), 3u);
    const uint32_t ends[5] = {read_u32(counts), read_u32(counts + 4), read_u32(counts + 8), read_u32(counts + 12),
                              read_u32(counts + 16)};
    EXPECT_EQ(ends[3], 0u) << "nothing in the first three quadrants";
    EXPECT_EQ(ends[4], 3u);
}

TEST_F(CharacterShadows, PolygonClipAgainstOnePlaneWritesNothingForNoVertices) {
    constexpr vaddr in = 0x80645000, out = 0x80646000;
    EXPECT_EQ(U32(call(game::shadow_polygon_clip_plane, in, 0u, 5u, out)), out);
    // Near plane: a triangle straddling it is cut there, the cut on the plane.
    frustum(-10.0f, -1000.0f, 200.0f);
    const float pts[3][3] = {{0, 0, -5}, {1, 0, -20}, {0, 1, -20}};
    for (uint32_t i = 0; i < 3; i++)
        for (uint32_t k = 0; k < 3; k++) write_f32(in + 20 * i + 4 * k, pts[i][k]);
    const vaddr end = U32(call(game::shadow_polygon_clip_plane, in, 3u, 5u, out));
    ASSERT_EQ((end - out) / 20, 4u);
    uint32_t on_plane = 0;
    for (uint32_t i = 0; i < 4; i++) on_plane += read_f32(out + 20 * i + 8) == -10.0f;
    EXPECT_EQ(on_plane, 2u);
}

// Each plane's own routines: a vertex inside and one outside tell the plane
// apart, and the cut between them lies on that plane, its halfwords taken
// the same share of the way.
TEST_F(CharacterShadows, EachPlanesRoutinesTestAndCutAtThatPlane) {
    using namespace game::fn;
    frustum(-10.0f, -1000.0f, 200.0f);
    constexpr vaddr a = 0x80647000, b = 0x80647100, out = 0x80647200;
    struct Row {
        const char* plane;
        std::array<float, 3> in, away;
        int axis;        // the coordinate the plane fixes
        float (*on)(const std::array<float, 3>&);
    };
    const Row rows[] = {
        {"y min", {0, 0, -100}, {0, -200, -100}, 2,
         [](const std::array<float, 3>& v) { return v[1]; }},
        {"x max", {0, 0, -100}, {200, 0, -100}, 2,
         [](const std::array<float, 3>& v) { return -v[0]; }},
        {"y max", {0, 0, -100}, {0, 200, -100}, 2,
         [](const std::array<float, 3>& v) { return -v[1]; }},
        {"x min", {0, 0, -100}, {-200, 0, -100}, 2,
         [](const std::array<float, 3>& v) { return v[0]; }},
        {"far", {0, 0, -100}, {0, 0, -2000}, 2,
         [](const std::array<float, 3>&) { return -1000.0f; }},
        {"near", {0, 0, -100}, {0, 0, -5}, 2,
         [](const std::array<float, 3>&) { return -10.0f; }},
        {"x below 0", {-5, 0, -100}, {15, 0, -100}, 0,
         [](const std::array<float, 3>&) { return 0.0f; }},
        {"x above 0", {15, 0, -100}, {-5, 0, -100}, 0,
         [](const std::array<float, 3>&) { return 0.0f; }},
        {"y below 0", {0, -5, -100}, {0, 15, -100}, 1,
         [](const std::array<float, 3>&) { return 0.0f; }},
        {"y above 0", {0, 15, -100}, {0, -5, -100}, 1,
         [](const std::array<float, 3>&) { return 0.0f; }},
    };
    const auto put = [&](vaddr at, const std::array<float, 3>& v, int16_t h) {
        for (uint32_t k = 0; k < 3; k++) write_f32(at + 4 * k, v[k]);
        for (uint32_t k = 0; k < 3; k++) write_u16(at + 0x0C + 2 * k, static_cast<uint16_t>(h * static_cast<int16_t>(k + 1)));
    };
    // Each plane's pair of routines, called through their declarations.
    const auto check = [&](const Row& r, const auto& inside, const auto& cut) {
        SCOPED_TRACE(r.plane);
        put(a, r.in, 0);
        put(b, r.away, 100);
        EXPECT_EQ(U32(inside(rdram, &ctx, game::ptr(a))), 1u);
        EXPECT_EQ(U32(inside(rdram, &ctx, game::ptr(b))), 0u);
        EXPECT_EQ(U32(cut(rdram, &ctx, game::ptr(a), game::ptr(b), game::into(out))), out + 20);
        const std::array<float, 3> o{read_f32(out), read_f32(out + 4), read_f32(out + 8)};
        EXPECT_EQ(o[r.axis], r.on(o)) << "on the plane";
        // The share of the way along the coordinate that changes most.
        int along = 0;
        for (int k = 1; k < 3; k++) {
            if (std::fabs(r.away[k] - r.in[k]) > std::fabs(r.away[along] - r.in[along])) along = k;
        }
        const float t = (o[along] - r.in[along]) / (r.away[along] - r.in[along]);
        EXPECT_GT(t, 0.0f);
        EXPECT_LT(t, 1.0f);
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_NEAR(static_cast<int16_t>(read_u16(out + 0x0C + 2 * k)), 100.0f * (k + 1) * t, 1.0f) << k;
        }
    };
    check(rows[0], shadow_clip_ymin_inside, shadow_clip_ymin_cut);
    check(rows[1], shadow_clip_xmax_inside, shadow_clip_xmax_cut);
    check(rows[2], shadow_clip_ymax_inside, shadow_clip_ymax_cut);
    check(rows[3], shadow_clip_xmin_inside, shadow_clip_xmin_cut);
    check(rows[4], shadow_clip_far_inside, shadow_clip_far_cut);
    check(rows[5], shadow_clip_near_inside, shadow_clip_near_cut);
    check(rows[6], shadow_split_x_neg_inside, shadow_split_x_cut);
    check(rows[7], shadow_split_x_pos_inside, shadow_split_x_cut);
    check(rows[8], shadow_split_y_neg_inside, shadow_split_y_cut);
    check(rows[9], shadow_split_y_pos_inside, shadow_split_y_cut);
}

TEST_F(CharacterShadows, GatheringMergesLeavesAndFiltersByViewMarks) {
    constexpr vaddr leaf_a = 0x80648000, leaf_b = 0x80648100, marks = 0x80649000;
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::coltree_collect_leaves, [this](uint8_t* r, recomp_context* c) {
        // More leaves answered than the room: the walk is cut at 16.
        for (uint32_t i = 0; i < 16; i++)
            game::write_u32(r, neighbours.last(game::fn::coltree_collect_leaves).address("out") + 4 * i,
                            i % 2 ? leaf_b : leaf_a);
        c->r2 = 20;
    });
    uint32_t bits = 0, bits_96 = 0;
    vaddr mark_end = 0, bit_set = 0;
    neighbours.fake(game::fn::projector_gather_world, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::projector_gather_world);
        bit_set = received.address("mask");
        bits = game::read_u32(r, bit_set);
        bits_96 = game::read_u32(r, bit_set + 12);
        mark_end = game::read_u32(r, test::shadow_block::mark_end);
        c->r2 = received.address("output") + 60;
    });
    // 3, 5, then 6000 and 6001, then 100 (its high byte's top bit is not
    // part of the index) and 101.
    const uint8_t list_a[] = {5, 0}, list_b[] = {3, 2, 0x97, 0x70, 1, 0x80, 0x64, 1, 0};
    for (uint32_t i = 0; i < sizeof list_a; i++) write_u8(leaf_a + 14 + i, list_a[i]);
    for (uint32_t i = 0; i < sizeof list_b; i++) write_u8(leaf_b + 14 + i, list_b[i]);
    write_u8(test::shadow_block::in_view_only, 0);
    test::watch_library_copies(neighbours);
    const auto gather_at = [&] {
        return U32(call(game::shadow_receivers_static, 100u, U32(-40), 230u, 0x80700000u, test::shadow_block::look_at, 0x80710000u));
    };
    EXPECT_EQ(gather_at(), 3u);
    EXPECT_EQ(neighbours.calls_to(game::fn::coltree_collect_leaves).at(0).words({"x", "z", "r", "capacity"}),
              (std::vector<uint32_t>{100, static_cast<uint32_t>(-40), 230, 16}));
    EXPECT_EQ(bits, (1u << 3) | (1u << 5)) << "triangle 5 of both leaves once; 6000 and up skipped";
    EXPECT_EQ(bits_96, (1u << 4) | (1u << 5)) << "100 and 101";
    const auto clears = neighbours.calls_to(game::fn::bzero);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].words({"address", "length"}), (std::vector<uint32_t>{bit_set, 748})) << "the bit set, by bzero";
    EXPECT_EQ(mark_end, bit_set + 16) << "the word after the one holding 101";
    const int32_t box[] = {-130, 330, -270, 190};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(read_u32(test::shadow_block::receiver_bounds + 4 * i), U32(box[i]));
    write_u8(test::shadow_block::in_view_only, 1);
    write_u32(0x800D3668, marks);
    write_u8(marks + 5, 1);
    write_u8(marks + 3, 2);
    gather_at();
    EXPECT_EQ(bits, 1u << 5) << "only triangles marked 1 in the camera's view";
}

TEST_F(CharacterShadows, GatheringSkipsFlaggedAndDistantScenery) {
    constexpr vaddr table = 0x8064A000;
    write_u32(game::dbobjs, table);
    write_u32(game::dbobj_count, 5);
    for (uint32_t i = 0; i < 5; i++) {
        write_u16(table + 160 * i + 0x50, 20);
        write_u16(table + 160 * i + 0x52, 10);
    }
    write_u8(table + 0x4F, 0x20);
    write_u8(table + 160 + 0x6E, 1);
    write_u8(table + 160 * 3 + 0x4F, 0x40);
    write_u16(table + 160 * 4 + 0x10, 260);  // just outside: 260 - 20 > 0 + 230
    // Its larger size is the second: 245 - 20 <= 230 along z, where the first
    // (10) would leave it out.
    write_u32(game::dbobj_count, 6);
    write_u16(table + 160 * 5 + 0x50, 10);
    write_u16(table + 160 * 5 + 0x52, 20);
    write_u16(table + 160 * 5 + 0x14, 245);
    neighbours.fake(game::fn::col_select_set);
    neighbours.fake(game::fn::col_update_dynamic_meshes);
    neighbours.fake(game::fn::projector_gather_objects, [this](uint8_t*, recomp_context* c) {
        c->r2 = neighbours.last(game::fn::projector_gather_objects).address("output") + 60;
    });
    const uint32_t total =
        U32(call(game::shadow_receivers_dynamic, 0u, 0u, 230u, 0x80700000u, test::shadow_block::look_at, 0x80710000u, 6u));
    EXPECT_EQ(total, 9u);
    EXPECT_EQ(read_u32(test::shadow_block::dynamic_count), 2u);
    EXPECT_EQ(read_u16(0x800D37E0), 2u);
    EXPECT_EQ(read_u16(0x800D37E2), 5u);
    const auto updated = neighbours.calls_to(game::fn::col_update_dynamic_meshes);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].u32("n"), 2u);
    const auto objects = neighbours.calls_to(game::fn::projector_gather_objects).at(0);
    EXPECT_EQ(objects.address("output"), 0x80700000u + 6 * 20) << "appended after the count";
    EXPECT_EQ((std::vector<uint32_t>{objects.address("list"), objects.address("matrix"), objects.address("limit")}),
              (std::vector<uint32_t>{0x800D37E0, test::shadow_block::look_at, 0x80710000}))
        << "the ids found, through the light's view, up to the end";
}

// The kit's reader gives back the fan (a, i, i + 1) of every piece size.
TEST_F(CharacterShadows, FansUseTheFourTriangleCommandFirstAndReadBackAsTheFan) {
    struct Case {
        uint32_t m;
        std::vector<uint8_t> opcodes;
    };
    const Case cases[] = {{3, {0x05}},       {4, {0x06}},       {5, {0x06, 0x05}},
                          {6, {0x10}},       {7, {0x10, 0x05}}, {8, {0x10, 0x06}},
                          {21, {0x10, 0x10, 0x10, 0x10, 0x06, 0x05}}};
    constexpr vaddr out = 0x80647000;
    for (uint32_t a : {0u, 5u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "m " << c.m << " a " << a);
            const vaddr end = game::shadow_fan_write(rdram, out, a, c.m);
            const auto cmds = test::decode_display_list(rdram, out, end);
            ASSERT_EQ(cmds.size(), c.opcodes.size());
            std::set<std::array<uint8_t, 3>> got;
            for (size_t i = 0; i < cmds.size(); i++) {
                // The four-triangle command has only its top nibble fixed.
                const uint32_t op = cmds[i].w0 >> 24;
                EXPECT_EQ(game::dl_read::four_triangles(static_cast<uint8_t>(op)) ? 0x10 : op, c.opcodes[i]);
                game::dl_read::SlotTriple t[4];
                const uint32_t n = game::dl_read::triangle_slots(cmds[i].w0, cmds[i].w1, t);
                for (uint32_t k = 0; k < n; k++) got.insert(t[k]);
            }
            std::set<std::array<uint8_t, 3>> fan;
            for (uint32_t i = a + 1; i + 1 < a + c.m; i++)
                fan.insert({static_cast<uint8_t>(a), static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1)});
            EXPECT_EQ(got, fan);
        }
    }
    EXPECT_EQ(game::shadow_fan_write(rdram, out, 0, 2), out);
    // The decoder names the slots of the four-triangle command.
    const vaddr end = game::shadow_fan_write(rdram, out, 0, 6);
    EXPECT_EQ(test::decode_display_list(rdram, out, end)[0].text, "four triangles 0 4 5, 0 3 4, 0 2 3, 0 1 2");
}

TEST_F(CharacterShadows, SilhouetteBlursByDetailAndRestoresTheView) {
    test::fake_cursor_hand_back(neighbours, game::fn::gfx_set_framebuffer, game::fn::gfx_set_scissor,
                                game::fn::gfx_viewport_begin, game::fn::char_draw_model);
    neighbours.fake(game::fn::char_view_alpha, 200);
    write_u32(test::shadow_block::texture, 0x800DE080);
    write_u16(test::shadow_block::persp_norms + 2 * 3, 0x1234);
    write_u8(game::frame_parity, 1);
    // The view handed (2) and the view being processed (its low halfword, 5)
    // differ from each other and from the caster's slot (0).
    write_u32(0x80082FA4, 0x00010005);  // view_current
    struct Case {
        uint8_t player, detail;
        size_t commands;
    };
    // Nine set-up commands and the geometry mode; a pass adds 13, the second
    // pass 11, and any blur ends with a sync.
    const Case cases[] = {{0, 0, 35}, {0xFF, 0, 24}, {0, 1, 24}, {0xFF, 1, 10}, {0, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << int{c.player} << " detail " << int{c.detail});
        write_u8(caster + 0x127, c.player);
        write_u8(caster + 0x1C8, c.detail);
        write_u8(caster + 0x123, 0);
        neighbours.clear_calls();
        const vaddr end = U32(call(game::shadow_silhouette_draw, list0, 0u, 3u, 2u));
        const auto cmds = test::decode_display_list(rdram, list0, end);
        ASSERT_EQ(cmds.size(), c.commands);
        EXPECT_EQ(cmds[1].w0, 0xFF48003Fu);
        EXPECT_EQ(cmds[1].w1, 0x800DE080u);
        EXPECT_EQ(cmds[3].w0, 0xDB0E0000u);
        EXPECT_EQ(cmds[3].w1, 0x1234u);
        EXPECT_EQ(cmds[4].w0, 0xDC080008u);
        EXPECT_EQ(cmds[4].w1, 0x8008D3E8u);
        EXPECT_EQ(cmds[5].w0, 0xDA380007u);
        EXPECT_EQ(cmds[5].w1, test::shadow_block::projections + 64 * (2 * 3 + 1));
        EXPECT_EQ(cmds[6].w1, 0x00089470u);
        EXPECT_EQ(cmds.back().w0, 0xD9FFFFFFu);
        EXPECT_EQ(read_u8(caster + 0x123), 1);
        const auto model = neighbours.calls_to(game::fn::char_draw_model);
        ASSERT_EQ(model.size(), 1u);
        EXPECT_EQ(model[0].address("matrices"), joints);
        EXPECT_EQ(model[0].words({"slot", "view"}), (std::vector<uint32_t>{0, 2}));
        const auto alpha = neighbours.calls_to(game::fn::char_view_alpha);
        ASSERT_EQ(alpha.size(), 1u);
        EXPECT_EQ(alpha[0].address("character"), caster);
        EXPECT_EQ(alpha[0].u32("view"), 2u);
        EXPECT_EQ(neighbours.last(game::fn::gfx_set_scissor).u32("view"), 5u);
        EXPECT_EQ(neighbours.last(game::fn::gfx_viewport_begin).u32("view"), 2u);
        EXPECT_EQ(model[0].u32("alpha"), 200u);
        EXPECT_EQ(model[0].u32("mode"), 3u) << "the silhouette mode";
        EXPECT_EQ(neighbours.count(game::fn::gfx_viewport_begin), 1u);
        if (c.commands == 35) {
            EXPECT_EQ(cmds[9].w0, 0xFCFFFFFFu);
            EXPECT_EQ(cmds[22].w0, 0xE7000000u) << "the second pass starts with a sync";
            EXPECT_EQ(cmds[23].w0, 0xFD900000u);
        }
    }
}

// The silhouette is the handed character's: its record's joints, detail and
// mark, with the projection of its shadow slot for this frame's parity.
TEST_F(CharacterShadows, SilhouetteDrawsTheHandedSlotsCharacter) {
    test::fake_cursor_hand_back(neighbours, game::fn::gfx_set_framebuffer, game::fn::gfx_set_scissor,
                                game::fn::gfx_viewport_begin, game::fn::char_draw_model);
    neighbours.fake(game::fn::char_view_alpha, 200);
    constexpr vaddr other = caster + 2 * game::character_record::size, other_joints = joints + 0x800;
    write_u8(other + 0x127, 0);
    write_u8(other + 0x1C8, 2);  // no blur; slot 0's detail 0 would blur twice
    write_u32(other + 0x1D4, other_joints);
    write_u8(other + 0x123, 0);
    write_u8(caster + 0x123, 0);
    write_u8(game::frame_parity, 0);
    const vaddr end = U32(call(game::shadow_silhouette_draw, list0, 2u, 3u, 1u));
    const auto cmds = test::decode_display_list(rdram, list0, end);
    EXPECT_EQ(cmds.size(), 10u);
    ASSERT_GT(cmds.size(), 5u);
    EXPECT_EQ(cmds[5].w1, test::shadow_block::projections + 64 * (2 * 3 + 0));
    const auto model = neighbours.calls_to(game::fn::char_draw_model);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].address("matrices"), other_joints);
    EXPECT_EQ(model[0].words({"slot", "view"}), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(neighbours.last(game::fn::char_view_alpha).address("character"), other);
    EXPECT_EQ(read_u8(other + 0x123), 1u);
    EXPECT_EQ(read_u8(caster + 0x123), 0u);
}

TEST_F(CharacterShadows, PassOnlyViewZeroDrawsAndTheMasksStayForIt) {
    fake_pass_steps();
    write_u8(test::shadow_block::char_mask, 0x02);
    write_u8(test::shadow_block::shallow_mask, 1);
    EXPECT_TRUE(run(1).empty());
    EXPECT_EQ(end, list0);
    EXPECT_EQ(read_u8(test::shadow_block::char_mask), 0x02);
    EXPECT_EQ(read_u8(test::shadow_block::shallow_mask), 1);
    EXPECT_EQ(neighbours.count(game::fn::shadow_caster_extents), 0u);
    EXPECT_FALSE(run(0).empty());
    EXPECT_EQ(read_u8(test::shadow_block::char_mask), 0);
    EXPECT_EQ(read_u8(test::shadow_block::shallow_mask), 0);
}

TEST_F(CharacterShadows, PassFiveLightsWithAMaximumOfFourGiveFourSlotsNearestFirst) {
    fake_pass_steps();
    write_u32(test::shadow_block::per_char_max, 4);
    set_lights({{100, 900, 0}, {100, 300, 0}, {100, 700, 0}, {100, 500, 0}, {100, 400, 0}});
    run();
    const auto drawn = neighbours.calls_to(game::fn::shadow_silhouette_draw);
    ASSERT_EQ(drawn.size(), 4u);
    const float heights[] = {300, 400, 500, 700};
    for (uint32_t s = 0; s < 4; s++) {
        EXPECT_EQ(drawn[s].u32("shadow_slot"), s);
        EXPECT_FLOAT_EQ(slot_light(s)[1], heights[s]) << s;
    }
}

// Which characters cast, by their record, tested in the pass's order.
TEST_F(CharacterShadows, PassCastersByTheirRecord) {
    fake_pass_steps();
    write_u32(game::shadow_data::silhouette_parts + 4 * 98, 0x80630000);
    struct Row {
        const char* what;
        uint32_t offset, value, width;  // one field changed from a caster's
        bool casts;
    } const rows[] = {
        {"a caster", 0x05, 0, 1, true},
        {"an empty slot", 0x00, 0, 4, false},
        {"no joint matrices", 0x1D4, 0, 4, false},
        {"hidden in view 0", 0x74, 1, 1, false},
        {"hidden in view 1 only", 0x74, 2, 1, true},
        {"a finished character", 0x05, 3, 1, false},
        {"without flag 0x10", 0x66, 0, 1, false},
        {"in animation 728", 0x84, 728, 2, false},
        {"carried", 0x65, 2, 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<uint8_t> saved = [&] {
            std::vector<uint8_t> b(0x200);
            game::read_bytes(rdram, caster, b.data(), b.size());
            return b;
        }();
        if (r.width == 4) write_u32(caster + r.offset, r.value);
        else if (r.width == 2) write_u16(caster + r.offset, static_cast<uint16_t>(r.value));
        else write_u8(caster + r.offset, static_cast<uint8_t>(r.value));
        run();
        EXPECT_EQ(neighbours.count(game::fn::shadow_caster_extents), r.casts ? 1u : 0u);
        game::write_bytes(rdram, caster, saved.data(), saved.size());
    }
    // A carried type 98 casts all the same; the mask leaves a slot out for
    // the frame (and is cleared by it).
    write_u8(caster + 0x65, 2);
    write_u8(caster + 0x04, 98);
    run();
    EXPECT_EQ(neighbours.count(game::fn::shadow_caster_extents), 1u) << "type 98 carried";
    write_u8(test::shadow_block::char_mask, 0x01);
    run();
    EXPECT_EQ(neighbours.count(game::fn::shadow_caster_extents), 0u) << "masked";
    EXPECT_EQ(read_u8(test::shadow_block::char_mask), 0u);
}

// A player casts only while both its state bytes +0x95 and +0x98 are 0.
TEST_F(CharacterShadows, PassAPlayerCastsOnlyWhileItsStateAllows) {
    fake_pass_steps();
    const vaddr state = 0x80648000;
    write_u32(caster + 0x31C, state);
    const struct {
        uint8_t a, b;
        size_t casts;
    } rows[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (const auto& r : rows) {
        write_u8(state + 0x95, r.a);
        write_u8(state + 0x98, r.b);
        run();
        EXPECT_EQ(neighbours.count(game::fn::shadow_caster_extents), r.casts) << int{r.a} << " " << int{r.b};
    }
}

TEST_F(CharacterShadows, PassACasterWithoutReceiversKeepsItsSlotFree) {
    fake_pass_steps();
    receivers = 0;
    run();
    EXPECT_EQ(neighbours.count(game::fn::shadow_silhouette_draw), 0u);
    EXPECT_EQ(end, list0) << "no shadow: the cursor as received";
}

TEST_F(CharacterShadows, PassTheBudgetFollowsTheVerticesUsed) {
    fake_pass_steps();
    struct Case {
        int32_t budget;
        uint32_t triangles, piece;
        uint32_t next;
    };
    // 100 of 600 settles at 100 (30 at 30: the floor applies next frame);
    // all 120 of 120 grows by 48.
    const Case cases[] = {{600, 20, 5, 100}, {120, 40, 3, 168}, {600, 10, 3, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        write_u32(test::shadow_block::vertex_budget, U32(c.budget));
        receivers = 3 * c.triangles;
        piece = c.piece;
        run();
        EXPECT_EQ(read_u32(test::shadow_block::vertex_budget), c.next);
    }
    // Above the ceiling: held there, and the shadows get shorter.
    write_u32(test::shadow_block::vertex_budget, 700);
    write_f32(test::shadow_block::depth, 400.0f);
    receivers = 3;
    run();
    EXPECT_FLOAT_EQ(read_f32(test::shadow_block::depth), 300.0f);
    // A ceiling of 0 (no room set up) leaves no vertices: no pass at all.
    write_u32(test::shadow_block::budget_max, 0);
    run();
    EXPECT_EQ(read_u32(test::shadow_block::vertex_budget), 0u);
    EXPECT_EQ(end, list0) << "the cursor as received";
}

TEST_F(CharacterShadows, PassABatchPastSixteenVerticesClosesThePriorLoadFirst) {
    fake_pass_steps();
    receivers = 9;
    piece = 6;
    const auto cmds = run();
    const auto at = std::find_if(cmds.begin(), cmds.end(), [](const test::DlRecord& r) { return r.w0 == 0xF2000000; });
    ASSERT_NE(at, cmds.end());
    const size_t first = static_cast<size_t>(at - cmds.begin()) + 1;
    ASSERT_GE(cmds.size(), first + 6);
    const vaddr vertices = cmds[first].w1;
    EXPECT_EQ(cmds[first].w0, 0x0100C018u) << "twelve vertices";
    EXPECT_EQ(cmds[first + 1].w0 >> 28, 1u);
    EXPECT_EQ(cmds[first + 2].w0 >> 28, 1u);
    EXPECT_EQ(cmds[first + 3].w0, 0x0100600Cu) << "six more, from index 0";
    EXPECT_EQ(cmds[first + 3].w1, vertices + 12 * 16);
    game::dl_read::SlotTriple t[4];
    game::dl_read::triangle_slots(cmds[first + 2].w0, cmds[first + 2].w1, t);
    EXPECT_EQ(t[3][0], 6) << "the second piece fans from its batch index";
    EXPECT_EQ(cmds[first + 4].w0 >> 28, 1u);
    EXPECT_EQ(cmds[first + 5].w0, 0xE7000000u);
}

TEST_F(CharacterShadows, PassTheShadowIsSetUpAndTheViewRestored) {
    fake_pass_steps();
    write_f32(caster + 0x14, 30.0f);  // off the origin, x and z apart
    write_f32(caster + 0x1C, -40.0f);
    const auto cmds = run();
    EXPECT_EQ(neighbours.calls_to(game::fn::shadow_receivers_static).at(0).words({"x", "z", "half"}),
              (std::vector<uint32_t>{30, static_cast<uint32_t>(-40), 230}))
        << "receivers gathered round the caster";
    // The pass projects with its caster's own extents, each in its place.
    const auto [across, up] = box_reach();
    EXPECT_NEAR(across, 1.0f, 1e-2f);
    EXPECT_NEAR(up, 1.0f, 1e-2f);
    ASSERT_GE(cmds.size(), 14u);
    EXPECT_EQ(cmds[0].w1, 0x5100u) << "the silhouette of slot 0 first";
    EXPECT_EQ(cmds[1].w0, 0xDE000000u);
    EXPECT_EQ(cmds[1].w1, 0x8008D410u);
    EXPECT_EQ(cmds[2].w0, 0xDC080008u);
    EXPECT_EQ(cmds[2].w1, test::shadow_block::viewport_copies);
    EXPECT_EQ(cmds[3].w0, 0xEF082C3Fu);
    EXPECT_EQ(static_cast<int16_t>(read_u16(test::shadow_block::viewport_copies + 0xC)), 1000 * 1016 / 1024) << "the depth bias";
    EXPECT_EQ(cmds.back().w0, 0xDC080008u);
    EXPECT_EQ(cmds.back().w1, view_records + 0x40);
    EXPECT_EQ(neighbours.count(game::fn::gfx_viewport_begin), 1u);
}

TEST_F(CharacterShadows, PassAPassBeyondTheListLimitDropsItsCommands) {
    fake_pass_steps();
    write_u32(game::frame_data::dl_command_limit, 5);
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(neighbours.count(game::fn::shadow_silhouette_draw), 0u) << "no room: it stops before writing";
    // Room for one shadow's set-up but few fans: the fans stop at the room.
    write_u32(game::frame_data::dl_command_limit, 96 + 32 + 40);
    receivers = 300;
    piece = 21;
    write_u32(test::shadow_block::vertex_budget, 600);
    run();
    EXPECT_LE((end - list0) / 8, 96u + 32 + 40);
}

// Without the vertex buffer, or without the receiver buffer (the vertex
// buffer then goes back), there are no shadows this frame.
TEST_F(CharacterShadows, PassWithoutHeapMemoryDrawsNothing) {
    fake_pass_steps();
    constexpr vaddr vertices = 0x80650000;
    struct Case {
        std::vector<vaddr> answers;
        std::vector<vaddr> freed;
    } const cases[] = {{{0}, {}}, {{vertices, 0}, {vertices}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.size());
        size_t next = 0;
        neighbours.fake(game::fn::heap_alloc, [&](uint8_t*, recomp_context* cx) { cx->r2 = game::reg_of(c.answers.at(next++)); });
        neighbours.fake(game::fn::heap_free);
        EXPECT_TRUE(run().empty());
        EXPECT_EQ(end, list0);
        EXPECT_EQ(next, c.answers.size());
        std::vector<vaddr> freed;
        for (const auto& f : neighbours.calls_to(game::fn::heap_free)) freed.push_back(f.address("data"));
        EXPECT_EQ(freed, c.freed);
        EXPECT_EQ(neighbours.count(game::fn::shadow_caster_extents), 0u);
        EXPECT_EQ(read_u32(test::shadow_block::vertex_budget), 600u) << "the adapted budget stays";
    }
}

// A character with a list byte casts with the list's current type, loaded
// for it first; the silhouette table of that type decides.
TEST_F(CharacterShadows, PassAListedCharacterCastsWithItsCurrentType) {
    fake_pass_steps();
    write_u8(caster + 0x2C8, 1);
    uint32_t current = 0;
    neighbours.fake(game::fn::char_list_current, [&](uint8_t* r, recomp_context* cx) {
        if (const vaddr index = U32(cx->r5)) game::write_u32(r, index, 7);
        cx->r2 = current;
    });
    neighbours.fake(game::fn::char_type_ensure_loaded);
    for (uint32_t type : {uint32_t{caster_type}, 4u}) {
        SCOPED_TRACE(type);
        current = type;
        run();
        const auto loaded = neighbours.calls_to(game::fn::char_type_ensure_loaded);
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].address("character"), caster);
        EXPECT_EQ(loaded[0].words({"type", "index", "load_textures"}), (std::vector<uint32_t>{type, 7, 0}));
        EXPECT_EQ(neighbours.count(game::fn::shadow_caster_extents), type == caster_type ? 1u : 0u)
            << "type 4 has no silhouette, whatever byte +0x04 says";
    }
}

// A linked character (type 83) splits like the player in the slot it names
// when that player is carried by it.
TEST_F(CharacterShadows, PassALinkedCharacterSplitsLikeItsCarriedPlayer) {
    fake_pass_steps();
    write_u32(game::shadow_data::silhouette_parts + 4 * 83, 0x80630000);
    write_u8(caster + 0x04, 83);
    const vaddr linked = caster + 812;
    struct Case {
        uint8_t slot, player, owner;
        uint32_t split;
    } const cases[] = {{1, 0, 1, 1}, {1, 0, 2, 0}, {1, 0xFF, 1, 0}, {25, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.slot} << " " << int{c.player} << " " << int{c.owner});
        write_u8(caster + 0x124, c.slot);
        write_u8(linked + 0x127, c.player);
        write_u8(linked + 0x65, c.owner);
        run();
        EXPECT_EQ(neighbours.calls_to(game::fn::shadow_triangle_clip).at(0).u32("split"), c.split);
    }
    // A player splits by its own detail level: below 2 only.
    write_u8(caster + 0x04, caster_type);
    write_u8(caster + 0x127, 0);
    for (const auto& [detail, split] : {std::pair<uint8_t, uint32_t>{1, 1}, {2, 0}}) {
        write_u8(caster + 0x1C8, detail);
        run();
        EXPECT_EQ(neighbours.calls_to(game::fn::shadow_triangle_clip).at(0).u32("split"), split) << "detail " << int{detail};
    }
}

// A light the set-up refuses (key 0.0) ends that character's shadows.
TEST_F(CharacterShadows, PassARefusedLightEndsTheCharactersShadows) {
    fake_pass_steps();
    write_u32(test::shadow_block::per_char_max, 4);
    neighbours.fake(game::fn::shadow_light_setup, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.0f; });
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(neighbours.count(game::fn::shadow_light_setup), 1u);
    EXPECT_EQ(neighbours.count(game::fn::shadow_receivers_static), 0u);
}

// A silhouette that leaves too little room for its receivers ends the pass
// within the list's limit: no receivers are set up after it, and the
// frame's bookkeeping still runs.
TEST_F(CharacterShadows, PassASilhouetteFillingTheListEndsThePass) {
    fake_pass_steps();
    write_u32(game::frame_data::dl_command_limit, 140);
    neighbours.fake(game::fn::shadow_silhouette_draw, [this](uint8_t* r, recomp_context* c) {
        const vaddr at = neighbours.last(game::fn::shadow_silhouette_draw).address("cursor");
        for (uint32_t i = 0; i < 100; i++) game::write_u32(r, at + 8 * i, 0xE7000000);
        c->r2 = at + 8 * 100;
    });
    write_u8(test::shadow_block::char_mask, 0x02);
    const auto cmds = run();
    EXPECT_EQ(end, list0 + 8 * 100) << "the silhouette alone";
    EXPECT_TRUE(std::none_of(cmds.begin(), cmds.end(), [](const test::DlRecord& r) { return r.w0 == 0xDE000000; }))
        << "no receiver set-up";
    EXPECT_EQ(neighbours.count(game::fn::shadow_triangle_clip), 0u);
    EXPECT_EQ(neighbours.count(game::fn::gfx_viewport_begin), 0u) << "no shadow drawn, no view to restore";
    EXPECT_EQ(read_u8(test::shadow_block::char_mask), 0u);
}

TEST_F(CharacterShadows, PassTheMatrixGroupHooksSeeTheCursorAndTheView) {
    fake_pass_steps();
    test::HookRecorder push(game::hooks::tag_effect_matrix_push, [](uint8_t*, recomp_context* c) { c->r4 += 8; });
    test::HookRecorder pop(game::hooks::tag_effect_matrix_pop);
    run();
    ASSERT_EQ(push.count(), 1u);
    EXPECT_EQ(U32(push.calls()[0].r4), list0);
    EXPECT_EQ(U32(push.calls()[0].r5), 0u);
    ASSERT_EQ(pop.count(), 1u);
    EXPECT_EQ(U32(pop.calls()[0].r2), end);
    EXPECT_EQ(neighbours.calls_to(game::fn::shadow_silhouette_draw).at(0).address("cursor"), list0 + 8) << "the cursor read back";
}

} // namespace character_shadows_test
