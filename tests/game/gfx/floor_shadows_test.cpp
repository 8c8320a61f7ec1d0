/*
 * Runs the floor shadow routines on simulated console memory, with the routines they call replaced
 * by fakes. A shadow is created for an owner, update places its four corners on the owner's floor
 * triangle and sets its alpha, and draw appends commands for the result to a display list. Update
 * must come before draw, because draw takes the valid mark, quad, alpha and floor point from the
 * shadow. Quads and matrices exist twice, and the frame parity picks the copy in use. The plane
 * gradient routine and the static matrix are also tested on their own.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "game/characters/character_record.h"
#include "game/characters/visibility.h"
#include "game/collision/height_queries.h"
#include "game/collision/probe.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/scenery.h"
#include "game/gfx/setpiece_links.h"
#include "game/gfx/shadows.h"
#include "game/hud/angles.h"
#include "game/modes/frame_lists.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"
#include "support/game_fixture.h"

namespace floor_shadows_test {

using game::vaddr;
namespace floor_shadow = game::floor_shadow;
using namespace game::shadow_data;

// `made` is the address the faked object creation hands out, so a second create in one test writes
// over the first shadow.
constexpr vaddr made = 0x80300000, frame_list = 0x80200000, texture = 0x80340000;
constexpr vaddr frame_ticks = 0x800BE9E4;

// Fixes what creation and texture loading answer, so the tests know where the shadow and its
// texture lie.
class FloorShadows : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        neighbours.fake(game::fn::object_create, made);
        neighbours.fake(game::fn::asset_load_inflate, texture);
        // Squared corner lengths pass unchanged between 1 and 1e9.
        for (uint32_t n = 0; n < 2; n++) {
            // Each of the two records has four floats: an upper bound, the squared length taken
            // above it, a lower bound, and the squared length taken below it. Here bound and
            // replacement are equal, which makes the limits neutral until a test writes others.
            write_f32(corner_limits + 16 * n, 1e9f);
            write_f32(corner_limits + 16 * n + 4, 1e9f);
            write_f32(corner_limits + 16 * n + 8, 1.0f);
            write_f32(corner_limits + 16 * n + 12, 1.0f);
        }
        write_u32(game::frame_data::frame_display_lists, frame_list);
        write_u32(game::frame_data::frame_display_lists + 4, frame_list + 0x8000);
        // The texture number and the alpha are bytes in the shadow, so neither can equal these
        // values. The first draw therefore has to load the texture and set the colour.
        write_u32(texture_key, 0xFFFFFFFF);
        write_u16(prim_alpha, 0xFFFF);
    }

    // A character standing at (1000, y, 2000) on a level floor at height 50,
    // shadow size 400 x 0.5, facing so that its angle byte is 0.
    vaddr character_shadow(float height_above) {
        const vaddr c = game::character_of_slot(3);
        write_f32(c + 0x14, 1000.0f);
        write_f32(c + 0x18, 50.0f + height_above);
        write_f32(c + 0x1C, 2000.0f);
        write_f32(c + 0x180, 50.0f);
        // The two factors give an effective size of 400 x 0.5 = 200, the number behind the
        // expected reaches and alphas.
        write_u16(c + 0x160, 400);
        write_f32(c + 0x14C, 0.5f);
        // 0xE0 + 0x20 = 0x100, which as a byte is 0, so the corners are not turned.
        write_u16(c + 0x7A, 0xE000);
        // Three corners as x, y, z halfwords. A character brings its floor triangle in its own
        // record, so its shadow needs no buffer.
        const int16_t flat[9] = {0, 50, 0, 100, 50, 0, 0, 50, 100};
        for (uint32_t h = 0; h < 9; h++) write_u16(c + 0x18C + 2 * h, static_cast<uint16_t>(flat[h]));
        // The arguments are kind (0 for a character, 1 for an object), owner, texture, flags and
        // fade flags.
        call(game::shadow_create, 0u, c, 0u, 0u, 0u);
        return made;
    }

    // Reads coordinate `k` (x, y, z) of corner `q`. A vertex is 16 bytes and a quad 64, so corner
    // 2's z at parity 1 lies 64 + 32 + 4 = 100 bytes into the quads. Values are signed and
    // relative to the floor point.
    int16_t corner(uint32_t q, uint32_t k, uint32_t parity = 0) {
        return static_cast<int16_t>(read_u16(made + floor_shadow::quads + 64 * parity + 16 * q + 2 * k));
    }
};

TEST_F(FloorShadows, CreateSetsBothQuadsAndTheTriangleBuffer) {
    // Filling the block with 0xEE first means that a zero or a default found later was really
    // written by create.
    for (uint32_t i = 0; i < floor_shadow::size_with_triangle; i++) write_u8(made + i, 0xEE);
    // Flags bit 0 asks for the buffer; the other bits mean nothing.
    call(game::shadow_create, 1u, 0x80120000u, 2u, 0x0Du, 0x41u);
    const auto calls = neighbours.calls_to(game::fn::object_create);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].words({"cls", "group", "size", "alignment", "tag", "request"}),
              (std::vector<uint32_t>{75, 0, 314, 1, 0xFF, 1}))
        << "group 0, alignment mode 1, tag 0xFF, a level block";
    EXPECT_EQ(read_u8(made + floor_shadow::kind), 1);
    EXPECT_EQ(read_u32(made + floor_shadow::owner), 0x80120000u);
    EXPECT_EQ(read_u8(made + floor_shadow::texture), 2);
    EXPECT_EQ(read_u8(made + floor_shadow::fade_flags), 0x41);
    // The coordinates follow the three position halfwords and the flags, at bytes 8 and 10 of a
    // vertex. Create has to write them to both parity copies.
    const uint16_t st[4][2] = {{0x800, 0}, {0, 0}, {0, 0x800}, {0x800, 0x800}};
    for (uint32_t p = 0; p < 2; p++) {
        for (uint32_t q = 0; q < 4; q++) {
            EXPECT_EQ(read_u16(made + floor_shadow::quads + 64 * p + 16 * q + 6), 0) << "vertex flags";
            EXPECT_EQ(read_u16(made + floor_shadow::quads + 64 * p + 16 * q + 8), st[q][0]);
            EXPECT_EQ(read_u16(made + floor_shadow::quads + 64 * p + 16 * q + 10), st[q][1]);
        }
    }
    // The three corners start at one and the same point, a triangle with no area, until a probe
    // fills the buffer.
    for (uint32_t h = 0; h < 9; h++) EXPECT_EQ(read_u16(made + floor_shadow::triangle + 2 * h), 0x7FFF) << h;
    neighbours.clear_calls();
    call(game::shadow_create, 0u, 0x80120000u, 0u, 0x0Cu, 0u);
    // The buffer is nine halfwords, 18 bytes, at the end of the block: 314 - 18 = 296.
    EXPECT_EQ(neighbours.calls_to(game::fn::object_create).at(0).u32("size"), 296u) << "without the buffer";
    // From here creation yields no object, and create must hand that on as 0. Callers have to
    // expect it.
    neighbours.fake(game::fn::object_create);
    EXPECT_EQ(call(game::shadow_create, 0u, 0x80120000u, 0u, 0u, 0u), 0) << "object lists full";
}

// With size 200 and height h, the reach is 100 x 200 / (200 + h) and the alpha 32000 / (200 + h).
// At 600 that gives 25 and 40. The shrinking stops at a quarter: without a limit, 5000 would give
// a reach of 3.
TEST_F(FloorShadows, SizeAndAlphaFollowTheHeightAboveTheFloor) {
    struct Row {
        float above;
        int16_t reach;
        uint8_t alpha;
    };
    for (const Row& r : {Row{0.0f, 100, 160}, Row{600.0f, 25, 40}, Row{5000.0f, 25, 40}}) {
        SCOPED_TRACE(r.above);
        const vaddr s = character_shadow(r.above);
        call(game::shadow_update, s);
        EXPECT_EQ(read_u8(s + floor_shadow::valid), 1);
        EXPECT_EQ(read_u8(s + floor_shadow::alpha), r.alpha);
        // Unturned, the corners lie on the axes, two along z and two along x, and corners 2 and 3
        // mirror 0 and 1.
        EXPECT_EQ(corner(0, 2), -r.reach);
        EXPECT_EQ(corner(1, 0), -r.reach);
        EXPECT_EQ(corner(2, 2), r.reach);
        EXPECT_EQ(corner(3, 0), r.reach);
        EXPECT_EQ(corner(0, 1), 0) << "a level floor";
        EXPECT_EQ(read_f32(s + floor_shadow::floor_y), 50.0f);
    }
}

// The angle byte is ((yaw >> 8) + 0x20): 0x3456 turns the corners by the
// byte angle 0x54 (sine 0.6, cosine 0.8 as faked): c0 = (0, -100) goes to
// (-60, -80), c1 = (-100, 0) to (-80, 60). Each then lies on the floor's
// plane y = 50 + x + z / 2 and is scaled to 100 k, k = 200 / (200 + 40).
TEST_F(FloorShadows, CornersTurnWithTheHeadingLieOnTheSlopeAndKeepTheirLimits) {
    neighbours.fake(game::fn::byte_angle_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.6f; });
    neighbours.fake(game::fn::byte_angle_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.8f; });
    const vaddr s = character_shadow(40.0f);
    const vaddr c = game::character_of_slot(3);
    write_u16(c + 0x7A, 0x3456);
    // Reading this halfword by mistake would ask for the angle 0x77 + 0x20 = 0x97.
    write_u16(c + 0x76, 0x7700);  // the other yaw halfword
    const int16_t slope[9] = {0, 50, 0, 100, 150, 0, 0, 100, 100};
    for (uint32_t h = 0; h < 9; h++) write_u16(c + 0x18C + 2 * h, static_cast<uint16_t>(slope[h]));
    write_u8(game::frame_parity, 1);
    call(game::shadow_update, s);
    EXPECT_EQ(neighbours.calls_to(game::fn::byte_angle_sinf).at(0).u32("angle"), 0x54u);
    EXPECT_EQ(neighbours.calls_to(game::fn::byte_angle_cosf).at(0).u32("angle"), 0x54u);
    const float k = 200.0f / 240.0f;
    // The y part is the z slope 0.5 times z plus the x slope 1 times x: -40 - 60 = -100 for the
    // first corner and 30 - 80 = -50 for the second.
    const float turned[2][3] = {{-60.0f, -80.0f * 0.5f + 1.0f * -60.0f, -80.0f}, {-80.0f, 60.0f * 0.5f + 1.0f * -80.0f, 60.0f}};
    // Takes the squared lengths after limiting, which need not be the measured ones. For the first
    // corner, 20000 gives l = 141.42 and a factor of 83.33 / 141.42 = 0.589, so (-60, -100, -80)
    // becomes (-35, -58, -47) after truncation.
    const auto expect_corners = [&](const float (&length_squared)[2]) {
        for (uint32_t n = 0; n < 2; n++) {
            const float l = std::sqrt(length_squared[n]);
            for (uint32_t i = 0; i < 3; i++) {
                const auto at = static_cast<int16_t>(turned[n][i] * 100.0f * k / l);
                EXPECT_EQ(corner(n, i, 1), at) << n << " " << i;
                EXPECT_EQ(corner(n + 2, i, 1), static_cast<int16_t>(-(turned[n][i] * 100.0f * k / l))) << "opposite";
            }
        }
    };
    expect_corners({(60.0f * 60.0f + 100.0f * 100.0f) + 80.0f * 80.0f, (80.0f * 80.0f + 50.0f * 50.0f) + 60.0f * 60.0f});
    EXPECT_EQ(corner(0, 0, 0), 0) << "only the current parity's quad";
    EXPECT_EQ(read_u8(s + floor_shadow::alpha), 133) << "32000 / 240, truncated";

    // The first corner's 20000 lies above its bound 15000 and takes 40000;
    // the second's 12500 lies below its bound 20000 and takes 2500.
    const float limits[2][4] = {{15000.0f, 40000.0f, 100.0f, 1.0f}, {1e9f, 1e9f, 20000.0f, 2500.0f}};
    for (uint32_t n = 0; n < 2; n++) {
        for (uint32_t i = 0; i < 4; i++) write_f32(corner_limits + 16 * n + 4 * i, limits[n][i]);
    }
    call(game::shadow_update, s);
    // A replaced length changes the size of the shadow. With l = 200 the first corner's y is -100
    // x 83.33 / 200, truncated to -41. With l = 50 the second corner's x is -80 x 83.33 / 50,
    // truncated to -133, beyond the usual reach of 100.
    expect_corners({40000.0f, 2500.0f});
}

// Heights where a corner comes out one step of its last place short of a
// whole unit (98.999992, 69.999992): it truncates to the unit below, so a
// scale that differs in its last place shows. On the level floor corner 0
// runs along -z and corner 1 along -x; on the slope y = 50 + x + z / 2
// corner 1 is (-100, -100, 0) before scaling.
TEST_F(FloorShadows, CornersJustShortOfAWholeUnitTruncateTowardsZero) {
    const int16_t level[9] = {0, 50, 0, 100, 50, 0, 0, 50, 100};
    const int16_t slope[9] = {0, 50, 0, 100, 150, 0, 0, 100, 100};
    struct Check {
        uint32_t corner, axis;
        int16_t at;
    };
    struct Row {
        const int16_t* floor;
        float above;
        Check checks[2];
    };
    // In the second row 100 k is about 98.995, and dividing by the square root of 2 for the slope
    // leaves just under 70 on both x and y.
    const Row rows[] = {{level, 2.02021241f, {{0, 2, -98}, {1, 0, -98}}},
                        {slope, 2.03052735f, {{1, 0, -69}, {1, 1, -69}}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.above);
        const vaddr s = character_shadow(r.above);
        const vaddr c = game::character_of_slot(3);
        // Must follow character_shadow, which has just written the level floor into the same
        // halfwords.
        for (uint32_t h = 0; h < 9; h++) write_u16(c + 0x18C + 2 * h, static_cast<uint16_t>(r.floor[h]));
        call(game::shadow_update, s);
        for (const Check& k : r.checks) {
            EXPECT_EQ(corner(k.corner, k.axis), k.at) << k.corner << " " << k.axis;
            EXPECT_EQ(corner(k.corner + 2, k.axis), -k.at) << "opposite";
        }
    }
}

TEST_F(FloorShadows, NoShadowBelowTheFloorOrForARemovedObject) {
    const vaddr s = character_shadow(-1.0f);
    call(game::shadow_update, s);
    EXPECT_EQ(read_u8(s + floor_shadow::valid), 0);
    // An invalid shadow adds no commands: draw returns the position it was given.
    EXPECT_EQ(U32(call(game::shadow_draw, frame_list, s, 0u)), frame_list);

    const vaddr o = 0x80120000;
    write_u8(o + game::dbobj::no_collision, 1);
    call(game::shadow_create, 1u, o, 0u, 1u, 0u);
    // Drops the earlier calls, so the probe count below covers this one update.
    neighbours.clear_calls();
    call(game::shadow_update, made);
    EXPECT_EQ(read_u8(made + floor_shadow::valid), 0);
    EXPECT_EQ(neighbours.count(game::fn::col_probe_surfaces), 0u);
}

TEST_F(FloorShadows, AnObjectProbesOnlyWhenItLeavesItsTriangle) {
    const vaddr o = 0x80120000;
    write_u16(o + game::dbobj::pos, 30);
    write_u16(o + game::dbobj::pos + 2, 100);
    write_u16(o + game::dbobj::pos + 4, static_cast<uint16_t>(-40));
    write_u8(o + game::dbobj::shadow_size, 25);
    // Three different scales show which one counts. With y's 3 the size would be 300 instead of
    // 200, and the reach and alpha below would differ.
    write_f32(o + game::dbobj::scale, 2.0f);
    write_f32(o + game::dbobj::scale + 4, 3.0f);
    write_f32(o + game::dbobj::scale + 8, 5.0f);
    write_f32(probe_reach, 350.0f);
    write_u8(o + game::dbobj::index, 6);
    write_u32(o + game::dbobj::shadow_object, made);
    call(game::shadow_create, 1u, o, 0u, 1u, 0u);
    // With no body the height routine reports no hit, so the update has to go on to the probe.
    neighbours.fake(game::fn::col_tri_height_at);
    // Stands in for a probe that finds a floor: it writes the corners through its second argument
    // and the height 0 through its third. The owner at (30, -40) lies inside this triangle, and
    // 100 above it.
    neighbours.fake(game::fn::col_probe_surfaces, [](uint8_t* mem, recomp_context* c) {
        const vaddr tri = U32(c->r5);
        const int16_t flat[9] = {-500, 0, -500, 500, 0, -500, -500, 0, 500};
        for (uint32_t h = 0; h < 9; h++) game::write_u16(mem, tri + 2 * h, static_cast<uint16_t>(flat[h]));
        game::write_f32(mem, U32(c->r6), 0.0f);
    });
    call(game::shadow_update, made);
    const auto probes = neighbours.calls_to(game::fn::col_probe_surfaces);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].address("corners_out"), made + floor_shadow::triangle);
    EXPECT_EQ(probes[0].u32("skip_object"), 7u) << "the object's index plus one";
    // The logged arguments are raw register words, so floats are compared by their bit patterns.
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    EXPECT_EQ(probes[0].words({"x", "y", "z", "y_ref", "gather_lo", "gather_hi"}),
              (std::vector<uint32_t>{bits(30.0f), bits(100.0f), bits(-40.0f), bits(100.0f), bits(350.0f), bits(100.0f)}))
        << "the probe's reach is the game's constant";
    // The buffered triangle is a corner copy, not a triangle record.
    const auto tried = neighbours.calls_to(game::fn::col_tri_height_at);
    ASSERT_EQ(tried.size(), 1u);
    EXPECT_EQ(tried[0].words({"x", "z", "tri", "corners"}),
              (std::vector<uint32_t>{bits(30.0f), bits(-40.0f), 0, made + floor_shadow::triangle}));
    EXPECT_EQ(read_u8(made + floor_shadow::valid), 1);
    // 4 × 25 × scale x 2 = 200 at 100 above: d = 300, reach 100 × 200 / 300.
    EXPECT_EQ(corner(0, 2), -66);
    EXPECT_EQ(read_u8(made + floor_shadow::alpha), 106);

    neighbours.clear_calls();
    // Now the buffered triangle holds the owner: the fake writes height 20 through the fifth
    // argument (index 4) and returns 1. The update must take that height and leave the probe
    // alone.
    neighbours.fake(game::fn::col_tri_height_at, [](uint8_t* mem, recomp_context* c) {
        game::write_f32(mem, game::arg_word(mem, c, 4), 20.0f);
        c->r2 = 1;
    });
    call(game::shadow_update, made);
    EXPECT_EQ(neighbours.count(game::fn::col_probe_surfaces), 0u);
    EXPECT_EQ(read_f32(made + floor_shadow::floor_y), 20.0f) << "the buffered triangle's height";
}

// Each tick adds 5, so 3 ticks add 15 per update. The fade takes the place of the height's alpha,
// which would be 160 here. From 250 the sum is 265, which must stop at 0xFF and not wrap to 9.
TEST_F(FloorShadows, FadeFlagRaisesTheAlphaByTicks) {
    const vaddr c = game::character_of_slot(3);
    const vaddr s = character_shadow(0.0f);
    (void)c;
    write_u8(s + floor_shadow::fade_flags, floor_shadow::fades_in);
    write_u32(frame_ticks, 3);
    write_u8(s + floor_shadow::alpha, 0);
    const uint8_t expected[] = {15, 30, 45};
    for (uint8_t a : expected) {
        call(game::shadow_update, s);
        EXPECT_EQ(read_u8(s + floor_shadow::alpha), a);
    }
    write_u8(s + floor_shadow::alpha, 250);
    call(game::shadow_update, s);
    EXPECT_EQ(read_u8(s + floor_shadow::alpha), 0xFF);
}

// The owner stands 30 above its floor (alpha 32000 / 230 = 139), the shadow
// has texture 2 and the frame's parity is 1.
TEST_F(FloorShadows, DrawGoesThroughTheRenderStateCache) {
    const vaddr s = character_shadow(30.0f);
    write_u8(s + floor_shadow::texture, 2);
    // Entry 0 holds a different number, so a draw that ignores the shadow's texture 2 would load
    // 0x9999. Entries are 4 bytes, which puts entry 2 at offset 8.
    write_u32(textures, 0x9999);
    write_u32(textures + 8, 0x1234);
    write_u8(game::frame_parity, 1);
    call(game::shadow_update, s);
    neighbours.fake(game::fn::char_view_alpha, 255);
    // Draw returns the next free position, which is where the second draw starts. The commands of
    // the two can then be told apart.
    const vaddr mid = U32(call(game::shadow_draw, frame_list, s, 1u));
    const vaddr end = U32(call(game::shadow_draw, mid, s, 1u));
    const auto alpha_call = neighbours.calls_to(game::fn::char_view_alpha).at(0);
    EXPECT_EQ(alpha_call.words({"character", "view"}), (std::vector<uint32_t>{game::character_of_slot(3), 1}));
    std::vector<std::pair<uint32_t, uint32_t>> first, second;
    for (vaddr a = frame_list; a < mid; a += 8) first.emplace_back(read_u32(a), read_u32(a + 4));
    for (vaddr a = mid; a < end; a += 8) second.emplace_back(read_u32(a), read_u32(a + 4));
    // The parity 1 copies: a matrix and a quad are 64 bytes each.
    const vaddr m = s + floor_shadow::matrices + 64, quad = s + floor_shadow::quads + 64;
    using P = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(first, (std::vector<P>{{0xDA380003, m},
                                     {0xE7000000, 0},
                                     {0xFD900000, texture},
                                     {0xF3000000, 0x077FF000},
                                     {0xE7000000, 0},
                                     {0xD9FFF9FF, 0},
                                     {0xE7000000, 0},
                                     {0xFA000100, 139},
                                     {0x01004008, quad},
                                     {0x05000204, 0},
                                     {0x05000406, 0},
                                     {0xE7000000, 0}}));
    // The texture load and the colour are skipped, along with the syncs that go with them. Matrix,
    // geometry mode and vertices are not cached and are sent on each draw.
    EXPECT_EQ(second, (std::vector<P>{{0xDA380003, m},
                                      {0xE7000000, 0},
                                      {0xD9FFF9FF, 0},
                                      {0x01004008, quad},
                                      {0x05000204, 0},
                                      {0x05000406, 0},
                                      {0xE7000000, 0}}))
        << "the same texture and alpha: nothing reloaded";
    EXPECT_EQ(neighbours.calls_to(game::fn::asset_load_inflate)[0].u32("n"), 0x1234u);
    // The cache remembers the texture number, not the asset number 0x1234.
    EXPECT_EQ(read_u32(texture_key), 2u);
    // The matrix moves to the floor point, not to the owner.
    EXPECT_EQ(static_cast<int16_t>(read_u16(m + 2 * 12)), 1000);
    // Halfwords 12 to 14 are the whole parts of the translation. The owner itself stands at y =
    // 80.
    EXPECT_EQ(static_cast<int16_t>(read_u16(m + 2 * 13)), 50);
    EXPECT_EQ(static_cast<int16_t>(read_u16(m + 2 * 14)), 2000);

    // An object's shadow takes the object's own fade in the view, scaled by
    // its opacity: (0x80 x 0xC0 + 0xFF) >> 8 = 96, and 139 of that is 53.
    const vaddr object = 0x80380000;
    write_u32(s + floor_shadow::owner, object);
    write_u8(s + floor_shadow::kind, 1);
    write_u8(object + game::dbobj::opacity, 0xC0);
    // One fade byte per view. The other views get 0x10, so taking the wrong one changes the alpha.
    for (uint32_t v = 0; v < 4; v++) write_u8(object + game::dbobj::view_fades + v, v == 2 ? 0x80 : 0x10);
    const vaddr third = U32(call(game::shadow_draw, end, s, 2u));
    // The second scaling rounds up like the first: (139 x 96 + 0xFF) >> 8 = 53, where plain
    // truncation would give 52. No update runs in between, so the shadow still holds 139.
    bool alpha_53 = false;
    for (vaddr a = end; a < third; a += 8) alpha_53 |= read_u32(a) == 0xFA000100 && read_u32(a + 4) == 53;
    EXPECT_TRUE(alpha_53);
}

// The gradients say how much y changes per unit of x and of z. The vertical triangle has z = 0 at
// each corner, so it covers no area seen from above: the result is 0 and both gradients are 0.
TEST_F(FloorShadows, PlaneGradients) {
    struct Row {
        const char* what;
        int16_t tri[9];
        gpr result;
        float gx, gz;
    };
    const Row rows[] = {
        {"first ordering fails on d2.x = 0", {0, 0, 0, 100, 50, 0, 0, 0, 100}, 1, 0.5f, 0.0f},
        {"slope in z", {0, 0, 0, 100, 0, 0, 0, 25, 100}, 1, 0.0f, 0.25f},
        {"a vertical triangle", {0, 0, 0, 100, 50, 0, 50, 90, 0}, 0, 0.0f, 0.0f},
    };
    constexpr vaddr packed = 0x80120000, pointers = 0x80120100, out = 0x80120200;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (uint32_t h = 0; h < 9; h++) write_u16(packed + 2 * h, static_cast<uint16_t>(r.tri[h]));
        // The pointer form reaches the same corners through three addresses, 6 bytes apart. A call
        // passes one form and 0 for the other.
        for (uint32_t i = 0; i < 3; i++) write_u32(pointers + 4 * i, packed + 6 * i);
        // The 9.0 makes sure that an expected 0 was written by the routine.
        write_f32(out, 9.0f);
        write_f32(out + 4, 9.0f);
        EXPECT_EQ(call(game::tri_plane_gradients, 0u, packed, out, out + 4), r.result);
        EXPECT_EQ(read_f32(out), r.gx);
        EXPECT_EQ(read_f32(out + 4), r.gz);
        EXPECT_EQ(call(game::tri_plane_gradients, pointers, 0u, out, out + 4), r.result) << "pointer form";
        EXPECT_EQ(read_f32(out), r.gx);
    }
    EXPECT_EQ(call(game::tri_plane_gradients, 0u, 0u, out, out + 4), 0);
    EXPECT_EQ(read_f32(out), 0.0f);

    // A plane sloped both ways, found by the first ordering (d2.z and gz both
    // count in gx): each vertex lies on y = y0 + gx x + gz z.
    const int16_t general[9] = {0, 0, 0, 100, 30, 20, 10, -40, 100};
    for (uint32_t h = 0; h < 9; h++) write_u16(packed + 2 * h, static_cast<uint16_t>(general[h]));
    for (const auto& [vertices, triangle] : {std::pair{0u, packed}, std::pair{pointers, 0u}}) {
        ASSERT_EQ(call(game::tri_plane_gradients, vertices, triangle, out, out + 4), 1);
        const float gx = read_f32(out), gz = read_f32(out + 4);
        // The first vertex is the origin, so y0 is 0 and the other two suffice. The solution is
        // about gx = 0.388 and gz = -0.439: for (10, -40, 100) that is 3.88 - 43.88 = -40.
        for (uint32_t i = 1; i < 3; i++) {
            EXPECT_NEAR(gx * general[3 * i] + gz * general[3 * i + 2], general[3 * i + 1], 1e-3) << i;
        }
    }
}

// The whole output is one command, a modelview load without a push, so the returned position is 8
// bytes on.
TEST_F(FloorShadows, StaticMatrixLoadsTheGameIdentity) {
    const vaddr end = U32(call(game::shadow_static_matrix, frame_list, 1u, 2u));
    EXPECT_EQ(end, frame_list + 8);
    EXPECT_EQ(read_u32(frame_list), 0xDA380003u);
    EXPECT_EQ(read_u32(frame_list + 4), 0x80089470u);
}

} // namespace floor_shadows_test
