// The growing quad (class 4), the three-blade effect (class 13), the
// pre-draw hooks and the vertex swing on the real object lists, with the
// trigonometry, matrices, sprite loads and tip effects faked; display lists
// as exact words.
#include <cmath>

#include "effect_objects_fixture.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/frame.h"
#include "game/framework/anim_surfaces.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/kernel/segment_library.h"
#include "game/lights/external_routines.h"
#include "game/lights/quad_effects.h"
#include "game/modes/sprite_objects.h"
#include "support/random_draws.h"

namespace {

using game::vaddr;
namespace gq = game::growing_quad;
namespace be = game::blade_effect;
namespace ds = game::draw_pass_sprite_state;

// The tests create effects through the game's own routines, find them on the real object lists and
// check their bytes, display-list words and calls to faked services. Creation fills an object's
// fields, update ages it and may remove it, and draw writes commands from the current fields; the
// quad's draw also rebuilds its corners. Tests often overwrite a field between these steps to
// reach one state directly. The sprite hooks have no object and share their frame and flag through
// fixed memory. The vertex swing keeps its angle and speed in the caller's memory.
constexpr float pi = 3.14159265f;
constexpr vaddr list_at = 0x80500000;

class QuadEffects : public test::EffectObjectsFixture {
protected:
    void SetUp() override {
        EffectObjectsFixture::SetUp();
        draws.emplace(neighbours);
        // The trigonometry fakes take their argument and leave their result in the registers the
        // game uses, backed by the host's own functions, so the expected corners can be worked out
        // by hand.
        neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::fn::cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
        neighbours.fake(game::fn::fast_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
        neighbours.fake(game::fn::fast_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::cos(c->f12.fl); });
        neighbours.fake(game::fn::byte_angle_sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = byte_sin(U32(c->r4)); });
        // A full turn is 256 steps, so the cosine is the sine a quarter turn, 64 steps, further
        // on.
        neighbours.fake(game::fn::byte_angle_cosf, [](uint8_t*, recomp_context* c) { c->f0.fl = byte_sin(U32(c->r4) + 64); });
        neighbours.fake_all(game::fn::anim_surface_set_point, game::fn::mtx_fixed_rot_trans,
                            game::fn::mtx_fixed_rot_scale_trans, game::fn::util_mtx_fixed_to_float);
        // The degree-to-radian factor is read from game memory, so it has to be planted before any
        // quad with a yaw is created.
        write_f32(gq::yaw_to_radians, pi / 180);
        neighbours.clear_calls();
    }

    // Only the low byte of the angle counts, so angles wrap at 256. The quarter turns come from a
    // table because a float sine of pi is not exactly 0, and coordinates are truncated, so a tiny
    // error could move a corner by a whole unit.
    static float byte_sin(uint32_t a) {
        const int steps = static_cast<int>(a & 0xFF);
        if (steps % 64 == 0) return std::array<float, 4>{0, 1, 0, -1}[steps / 64];  // exact at the quarters
        return std::sin(static_cast<float>(steps) * 2 * pi / 256);
    }

    std::vector<uint32_t> words(vaddr from, vaddr to) {
        std::vector<uint32_t> out;
        for (vaddr a = from; a < to; a += 4) out.push_back(read_u32(a));
        return out;
    }
    // A vertex is 16 bytes and starts with x, y and z as signed halfwords. Each quad holds two
    // sets of four, and the set number is the frame parity that draws it.
    std::array<int16_t, 3> corner(vaddr object, uint32_t set, uint32_t c) {
        const vaddr v = object + gq::vertex_sets[set] + 16 * c;
        return {static_cast<int16_t>(read_u16(v)), static_cast<int16_t>(read_u16(v + 2)), static_cast<int16_t>(read_u16(v + 4))};
    }

    // Creates a quad at (100, 50, 200) and returns the first one on list 0. Loops must therefore
    // destroy each quad before asking for another, or they could be handed an old one.
    vaddr quad(uint32_t yaw, int16_t growth, uint8_t lifetime) {
        call(game::effect_class4_create, yaw, 100u, 50u, 200u, U32(int32_t{growth}), uint32_t{lifetime}, 9u, 4u, 0u);
        return list(0, gq::object_class).at(0);
    }

    std::optional<test::RandomDraws> draws;
};

// The two stored bytes are -cos and sin of the yaw times 127, truncated toward zero: yaw 225 gives
// 89.8 and -89.8, stored as 89 and -89. A yaw of -1 is no angle but asks for the flat form, whose
// height never changes and is therefore already in both vertex sets after creation.
TEST_F(QuadEffects, GrowingQuadCreation) {
    struct Case {
        const char* name;
        uint32_t yaw;
        uint8_t mode;
        int8_t normal_x, normal_z;
    };
    const Case cases[] = {
        {"yaw -1 lies flat", 0xFFFFFFFF, gq::flat, 0, 0},
        {"yaw 0 faces (-127, 0)", 0, gq::upright, -127, 0},
        {"yaw 90", 90, gq::upright, 0, 127},
        {"yaw 225", 225, gq::upright, 89, -89},
    };
    for (const Case& c : cases) {
        const vaddr o = quad(c.yaw, 3, 20);
        EXPECT_EQ(game::heap::data_size(rdram, o), 168u) << c.name;
        EXPECT_EQ(read_u8(o + game::listed_object::tag.offset), 4u) << c.name << ": the scene tag it was given";
        EXPECT_EQ(read_u8(o + 0x95), c.mode) << c.name;
        if (c.mode == gq::upright) {
            EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x90)), c.normal_x) << c.name;
            EXPECT_EQ(static_cast<int8_t>(read_u8(o + 0x91)), c.normal_z) << c.name;
        } else {
            for (uint32_t set = 0; set < 2; set++) {
                for (uint32_t k = 0; k < 4; k++) {
                    EXPECT_EQ(corner(o, set, k)[1], 50) << c.name;
                    EXPECT_EQ(read_u16(o + gq::vertex_sets[set] + 16 * k + 6), 0u) << c.name;
                }
            }
        }
        // Texture coordinates are written once, at creation, into both sets. Their range of 0x800
        // is 64 texels in units of 1/32, and drawing later replaces positions only.
        const uint32_t st[4] = {0x20002000, 0x28002000, 0x28002800, 0x20002800};
        for (uint32_t set = 0; set < 2; set++) {
            for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(read_u32(o + gq::vertex_sets[set] + 16 * k + 8), st[k]) << c.name;
        }
        // The lifetime is stored twice: +0x92 counts down, while +0x93 keeps the starting value
        // that the fade is measured against. The size at +0x9E begins at 1.
        EXPECT_EQ((std::array<uint32_t, 5>{read_u8(o + 0x92), read_u8(o + 0x93), read_u8(o + 0x94), read_u16(o + 0x96), read_u16(o + 0x9E)}),
                  (std::array<uint32_t, 5>{20, 20, 9, 3, 1})) << c.name;
        EXPECT_EQ((std::array<uint32_t, 3>{read_u16(o + 0x98), read_u16(o + 0x9A), read_u16(o + 0x9C)}),
                  (std::array<uint32_t, 3>{100, 50, 200})) << c.name;
        const auto anim = neighbours.calls_to(game::fn::anim_surface_set_point).back();
        EXPECT_EQ((std::array<uint32_t, 3>{anim.u32("x"), anim.u32("y"), anim.u32("z")}), (std::array<uint32_t, 3>{100, 50, 200}));
        call(game::object_destroy, o);
    }
}

// Growth is applied before the end is tested, so even a dying quad has grown by 3 per tick. A quad
// whose lifetime is not greater than the ticks is removed without storing the difference: 1 - 2
// would wrap to 255 in a byte and keep it alive.
TEST_F(QuadEffects, GrowingQuadUpdateGrowsAndEndsBelowOneTick) {
    struct Case {
        uint8_t lifetime;
        uint32_t ticks;
        bool lives;
        uint8_t lifetime_after;
    };
    const Case cases[] = {{5, 2, true, 3}, {2, 2, false, 2}, {1, 2, false, 1}, {1, 1, false, 1}};
    for (const Case& c : cases) {
        const vaddr o = quad(0xFFFFFFFF, 3, c.lifetime);
        write_u32(frame_ticks, c.ticks);
        call(game::effect_class4_update, o);
        // These reads also happen after the object has left its list, so they depend on the
        // removal leaving its bytes in place.
        EXPECT_EQ(read_u16(o + 0x9E), 1 + 3 * c.ticks);
        EXPECT_EQ(!list(0, gq::object_class).empty(), c.lives) << int{c.lifetime};
        EXPECT_EQ(read_u8(o + 0x92), c.lifetime_after);
        if (c.lives) call(game::object_destroy, o);
    }
}

TEST_F(QuadEffects, GrowingQuadDrawsFiveCommandsIntoItsParitysSet) {
    const vaddr o = quad(0xFFFFFFFF, 3, 20);
    // With a size of 10 the flat corners are the centre (100, 200) plus and minus 10 in x and z,
    // at the fixed height 50.
    write_u16(o + 0x9E, 10);
    for (uint8_t parity : {0, 1}) {
        write_u8(frame_parity, parity);
        const vaddr set = o + (parity ? 0x50 : 0x10);
        const vaddr end = U32(call(game::effect_class4_draw, list_at, o, 0u));
        EXPECT_EQ(end, list_at + 40);
        // Synchronise, set the colour, load four vertices, then two triangles. Triangle indices
        // are doubled in the commands, so 0, 2, 4 means vertices 0, 1, 2 and 0, 4, 6 means 0, 2,
        // 3.
        EXPECT_EQ(words(list_at, end), (std::vector<uint32_t>{0xE7000000, 0, 0xFA000000, 0xFFFFFFFF, 0x01004008, set,
                                                               0x05000204, 0, 0x05000406, 0}));
        EXPECT_EQ(corner(o, parity, 0), (std::array<int16_t, 3>{90, 50, 190}));
        EXPECT_EQ(corner(o, parity, 1), (std::array<int16_t, 3>{110, 50, 190}));
        EXPECT_EQ(corner(o, parity, 2), (std::array<int16_t, 3>{110, 50, 210}));
        EXPECT_EQ(corner(o, parity, 3), (std::array<int16_t, 3>{90, 50, 210}));
    }
    // The other parity's set stays as the previous frame left it.
    write_u16(o + 0x9E, 20);
    write_u8(frame_parity, 0);
    // Drawing at size 20 with parity 0 must not touch set 1, since the graphics processor may
    // still be reading the vertices of the frame before.
    call(game::effect_class4_draw, list_at, o, 0u);
    EXPECT_EQ(corner(o, 1, 0), (std::array<int16_t, 3>{90, 50, 190}));

    write_u8(o + 0x92, 0);
    // With no lifetime left the draw adds nothing and returns the list address it was given, so
    // the caller's next command follows on directly.
    EXPECT_EQ(U32(call(game::effect_class4_draw, list_at + 0x100, o, 0u)), list_at + 0x100);
}

// Alpha stays at 255 until a quarter of the lifetime has passed, then falls in proportion: with 20
// to start, 14 left gives 255 x 14 / 15 = 238 and 2 left gives 34. Below half-life the draw also
// reduces the growth stored in the object, which the next update will use, and never lets it fall
// under 1.
TEST_F(QuadEffects, GrowingQuadFadesAndSlowsWithAge) {
    struct Case {
        const char* name;
        uint8_t lifetime, initial;
        int16_t growth;
        uint32_t alpha;
        int16_t growth_after;
    };
    // A starting lifetime of 1 needs its own case because three quarters of it is 0 in whole
    // numbers, which leaves nothing to divide by.
    const Case cases[] = {
        {"initial 1 keeps alpha 255", 1, 1, 3, 255, 3},
        {"the first quarter is opaque", 15, 20, 30, 255, 30},
        {"then it fades", 14, 20, 30, 238, 30},
        {"from half-life it slows", 9, 20, 30, 153, 28},
        {"growth 0 is raised to 1", 9, 20, 0, 153, 1},
        {"a negative growth too", 2, 20, -30, 34, 1},
    };
    for (const Case& c : cases) {
        const vaddr o = quad(0xFFFFFFFF, c.growth, c.initial);
        write_u8(o + 0x92, c.lifetime);
        call(game::effect_class4_draw, list_at, o, 0u);
        // The colour is the second word of the second command. The quad stays white, and the low
        // byte alone carries the fade.
        EXPECT_EQ(read_u32(list_at + 12), 0xFFFFFF00 | c.alpha) << c.name;
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0x96)), c.growth_after) << c.name;
        call(game::object_destroy, o);
    }
}

TEST_F(QuadEffects, UprightAndTiltedCorners) {
    // Yaw 30: normal (-109, 63), so both offsets show, each divided toward
    // zero: dx = -1090 / 127 = -8, dz = 630 / 127 = 4.
    const vaddr upright = quad(30, 0, 20);
    ASSERT_EQ((std::array<int, 2>{static_cast<int8_t>(read_u8(upright + 0x90)), static_cast<int8_t>(read_u8(upright + 0x91))}),
              (std::array<int, 2>{-109, 63}));
    // The size is set by hand after a creation with growth 0. Corner 0 subtracts the offsets from
    // the centre, 100 + 8 and 200 - 4, and corner 1 adds them, 100 - 8 and 200 + 4. Corners 2 and
    // 3 repeat these two below the centre.
    write_u16(upright + 0x9E, 10);
    call(game::effect_class4_draw, list_at, upright, 0u);
    EXPECT_EQ(corner(upright, 0, 0), (std::array<int16_t, 3>{108, 60, 196}));
    EXPECT_EQ(corner(upright, 0, 1), (std::array<int16_t, 3>{92, 60, 204}));
    EXPECT_EQ(corner(upright, 0, 2), (std::array<int16_t, 3>{92, 40, 204}));
    EXPECT_EQ(corner(upright, 0, 3), (std::array<int16_t, 3>{108, 40, 196}));
    call(game::object_destroy, upright);

    // Two different tilts off the quarter turns: A = 20 about x, then
    // B = 50 about y (the two swapped put the corners elsewhere).
    call(game::class4_surface_effect, 20u, 50u, 100u, 50u, 200u, 0u, 20u, 0u, 4u, 0u);
    const vaddr tilted = list(0, gq::object_class).at(0);
    EXPECT_EQ(read_u8(tilted + 0x95), gq::tilted);
    // Both tilts are kept as byte angles, where 256 is a full turn: 20 is about 28 degrees and 50
    // about 70.
    EXPECT_EQ((std::array<uint32_t, 2>{read_u8(tilted + 0xA0), read_u8(tilted + 0xA1)}), (std::array<uint32_t, 2>{20, 50}));
    write_u16(tilted + 0x9E, 10);
    call(game::effect_class4_draw, list_at, tilted, 0u);
    // (-10, 10, 0): y' = cos A x 10 = 8.82, z' = sin A x 10 = 4.71;
    // x'' = cos B x -10 - sin B x z' = -7.81, z'' = cos B x z' + sin B x -10 = -7.83.
    EXPECT_EQ(corner(tilted, 0, 0), (std::array<int16_t, 3>{92, 58, 192}));
    // Truncation comes after the centre is added: x'' is -1.07 here, and 100 - 1.07 = 98.93
    // becomes 98. Truncating the offset first would give 99.
    EXPECT_EQ(corner(tilted, 0, 1), (std::array<int16_t, 3>{98, 58, 211}));
    EXPECT_EQ(corner(tilted, 0, 2), (std::array<int16_t, 3>{107, 41, 207}));
    EXPECT_EQ(corner(tilted, 0, 3), (std::array<int16_t, 3>{101, 41, 188}));
}

// A scale of exactly 1.0 takes the matrix routine without scaling; every other value tried, 0
// included, takes the scaling one. The matrices are built once at creation and kept in the object,
// 64 bytes per blade from +0x10.
TEST_F(QuadEffects, BladeMatricesByScale) {
    struct Case {
        const char* name;
        float scale;
        bool scaled;
    };
    const Case cases[] = {{"exactly 1.0", 1.0f, false}, {"0", 0.0f, true}, {"2.5", 2.5f, true}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        // The first draw keeps its low bits, so 0x105 starts at 5. Each later one gives 90 plus
        // its low six bits: 0x41 adds 91 and 0x3F adds 153, hence yaws of 5, 96 and 249. The turn
        // after the third blade is drawn too, although no blade uses it, so four numbers must be
        // supplied.
        draws->script_u32({0x105, 0x41, 0x3F, 0});  // start 5; then +91, +153, +90
        call(game::effect_class13_create, 10u, 20u, U32(-30), game::float_bits(c.scale), 6u, 1u);
        const vaddr o = list(1, be::object_class).at(0);
        EXPECT_EQ(game::heap::data_size(rdram, o), 224u) << c.name;
        EXPECT_EQ(read_u8(o + 0xD0), 10u) << c.name;
        EXPECT_EQ(read_f32(o + 0xD8), c.scale) << c.name;
        EXPECT_EQ(static_cast<int16_t>(read_u16(o + 0xD6)), -30) << c.name;
        const auto made = c.scaled ? neighbours.calls_to(game::fn::mtx_fixed_rot_scale_trans)
                                   : neighbours.calls_to(game::fn::mtx_fixed_rot_trans);
        // The other matrix routine must stay unused; without this check a creation that built both
        // kinds would pass.
        EXPECT_EQ(neighbours.count(c.scaled ? game::fn::mtx_fixed_rot_trans.address : game::fn::mtx_fixed_rot_scale_trans.address), 0u) << c.name;
        ASSERT_EQ(made.size(), 3u) << c.name;
        const float yaws[3] = {5, 96, 249};
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(made[k].address("fixed"), o + 0x10 + 64 * k) << c.name;
            EXPECT_EQ(made[k].f32("angle_x"), 0.0f) << c.name;
            EXPECT_EQ(made[k].f32("angle_y"), yaws[k]) << c.name;
            if (c.scaled) { EXPECT_EQ(made[k].f32("scale_x"), c.scale) << c.name; }
            EXPECT_EQ(made[k].f32("z"), -30.0f) << c.name;
        }
        EXPECT_EQ(draws->unused(), 0u) << c.name;
        EXPECT_EQ(neighbours.calls_to(game::fn::anim_surface_set_point).at(0).words({"x", "y", "z"}),
                  (std::vector<uint32_t>{10, 20, static_cast<uint32_t>(-30)}))
            << c.name << ": the animated surface's point";
        call(game::object_destroy, o);
    }
}

// The counter starts at 10 and loses one per update. The fifth update brings it to 5 and creates
// one tip effect per blade, and the tenth brings it to 0 and removes the object.
TEST_F(QuadEffects, BladeTipsAtCounterFiveAndTheEndAtZero) {
    std::vector<std::array<uint32_t, 6>> tips;
    std::vector<std::array<uint16_t, 3>> tip_positions;
    uint32_t tip_calls = 0;
    // The template is read inside the fake, during the call, because its contents need not outlive
    // the creation that passes it. The tip is recorded before the result is chosen, so a failed
    // creation counts as an attempt as well.
    neighbours.fake(game::fn::object_create_from_template56, [&](uint8_t* r, recomp_context* c) {
        const vaddr t = U32(c->r4);
        tips.push_back({U32(c->r5), U32(c->r6), U32(c->r7), game::arg_word(r, c, 4), game::arg_word(r, c, 5),
                        game::read_u16(r, t + 0x0E)});
        tip_positions.push_back({game::read_u16(r, t + 0x10), game::read_u16(r, t + 0x12), game::read_u16(r, t + 0x14)});
        EXPECT_EQ(game::read_u32(r, t), 0x80123456u);
        EXPECT_EQ(game::read_u32(r, t + 8), 4u);
        EXPECT_EQ(game::read_u8(r, t + 0x1F), 5u);
        EXPECT_EQ(game::read_u32(r, t + 0x24), 0x1F401F40u);  // 2.0 x 4000 twice
        EXPECT_EQ(game::read_u16(r, t + 0x28), 512u);
        EXPECT_EQ(game::read_u32(r, t + 0x2C), 0xFFFFFFFFu);
        // A zero result stands for a failed creation. The third tip must still be attempted, which
        // is why three are expected at the end.
        c->r2 = ++tip_calls == 2 ? 0 : 0x80700000;  // the second tip fails
    });
    // Each blade's tip lies at its index x 100, then 10 and 20 more in y and z.
    neighbours.fake(game::fn::mtx_xform_point, [&](uint8_t* r, recomp_context*) {
        const test::DeclaredCall point = neighbours.last(game::fn::mtx_xform_point);
        EXPECT_EQ((std::vector<float>{point.f32("x"), point.f32("y"), point.f32("z")}), (std::vector<float>{-400.0f, 10.0f, 0.0f}));
        // The position is worked out before its tip is created, so the number of tips so far is
        // the blade's index. The extra half shows that the coordinates are truncated on their way
        // into the template.
        const float at = 100.0f * static_cast<float>(tips.size() + 1) + 0.5f;
        game::write_f32(r, point.address("out_x"), at);
        game::write_f32(r, point.address("out_y"), at + 10.0f);
        game::write_f32(r, point.address("out_z"), at + 20.0f);
    });
    write_u32(be::tip_sprite, 0x80123456);
    call(game::effect_class13_create, 0u, 0u, 0u, game::float_bits(2.0f), 0x21u, 1u);
    const vaddr o = list(1, be::object_class).at(0);
    // The numbers are scripted after creation, which draws some of its own and would use them up.
    // Just the low seven bits are added to 85, so 0x80 and 0x100 both give 85 and 0x7F gives 212.
    draws->script_u32({0x80, 0x7F, 0x100});
    for (int update = 1; update <= 4; update++) call(game::effect_class13_update, o);
    EXPECT_TRUE(tips.empty());
    call(game::effect_class13_update, o);
    EXPECT_EQ(tips, (std::vector<std::array<uint32_t, 6>>{{0, 0, 0xFFFFFFFF, 0x21, 1, 85},
                                                          {0, 0, 0xFFFFFFFF, 0x21, 1, 85 + 0x7F},
                                                          {0, 0, 0xFFFFFFFF, 0x21, 1, 85}}));
    EXPECT_EQ(tip_positions[2], (std::array<uint16_t, 3>{300, 310, 320}));
    // The second conversion must use the second blade's matrix, so that each tip sits on its own
    // blade and not on the first.
    EXPECT_EQ(neighbours.calls_to(game::fn::util_mtx_fixed_to_float).at(1).address("fixed"), o + 0x10 + 64);
    for (int update = 6; update <= 9; update++) call(game::effect_class13_update, o);
    EXPECT_EQ(list(1, be::object_class), std::vector<vaddr>{o});
    call(game::effect_class13_update, o);
    EXPECT_TRUE(list(1, be::object_class).empty());
    EXPECT_EQ(tips.size(), 3u);
}

// As the counter falls from 10 to 0 the window's left edge moves from 0x1800 to 0x2800, 128 texels
// in all. The width stays at 0x800.
TEST_F(QuadEffects, BladeDrawSlidesItsTextureWindow) {
    call(game::effect_class13_create, 0u, 0u, 0u, game::float_bits(1.0f), 0u, 0u);
    const vaddr o = list(0, be::object_class).at(0);
    for (uint8_t counter : {10, 3, 0}) {
        write_u8(o + 0xD0, counter);
        // The product is divided before the subtraction, and the quotient is truncated: counter 3
        // gives 12288 / 10 = 1228, so the edge is 10240 - 1228 = 9012.
        const uint32_t s = 0x2800 - (counter * 4096u) / 10;
        const vaddr end = U32(call(game::effect_class13_draw, list_at, o, 0u));
        ASSERT_EQ(end, list_at + 288);
        std::vector<uint32_t> expected;
        for (uint32_t k = 0; k < 3; k++) {
            // The three blades load the same six vertices under different matrices. The
            // coordinates are changed by commands after each load, so the shared vertices in
            // memory stay as they are. Vertices 0 to 2 take the left edge and 3 to 5 the right
            // one. A blade needs 12 commands, or 96 bytes, which makes 288 for all three.
            const std::vector<uint32_t> blade = {
                0xDA380003, o + 0x10 + 64 * k, 0x0100600C, 0x8008B3E0,
                0x02140000, (s << 16) | 0x2000, 0x02140002, (s << 16) | 0x2000, 0x02140004, (s << 16) | 0x2400,
                0x02140006, ((s + 0x800) << 16) | 0x2000, 0x02140008, ((s + 0x800) << 16) | 0x2000,
                0x0214000A, ((s + 0x800) << 16) | 0x2400,
                0x050A0600, 0, 0x05040A00, 0, 0x0502080A, 0, 0x05020A04, 0};
            expected.insert(expected.end(), blade.begin(), blade.end());
        }
        EXPECT_EQ(words(list_at, end), expected) << int{counter};
    }
    EXPECT_EQ(read_u32(list_at + 4 * 5), (0x2800u << 16) | 0x2000);  // counter 0: texel 320
}

// Each call draws one frame and moves on by 0x80. Eleven calls are needed to see the return to 0
// after 0x480. The frame, flag and sprite are also left in memory for other users of this state.
TEST_F(QuadEffects, ScrollingSpriteHookStepsItsFrame) {
    std::vector<uint32_t> frames;
    neighbours.fake(game::fn::sprite_draw, [&](uint8_t* r, recomp_context* c) {
        frames.push_back(U32(c->r6));
        EXPECT_EQ(U32(c->r5), ds::scroll_sprite);
        EXPECT_EQ(U32(c->r7), ds::params);
        EXPECT_EQ((std::array<uint32_t, 5>{game::arg_word(r, c, 4), game::arg_word(r, c, 5), game::arg_word(r, c, 6),
                                           game::arg_word(r, c, 7), game::arg_word(r, c, 8)}),
                  (std::array<uint32_t, 5>{0, 0, 0, 1, 3}));
        c->r2 = c->r4 + 16;
    });
    neighbours.fake(game::fn::rs_set_othermode, [&](uint8_t* r, recomp_context* c) {
        EXPECT_EQ(U32(c->r5), 0x8000u | 0x00082CA0u);
        EXPECT_EQ(U32(c->r6), 0x00552A70u) << "the two words ORed, not added";
        EXPECT_EQ(game::read_u8(r, U32(c->r7)), 1u);
        c->r2 = c->r4 + 8;
    });
    // The mode word is combined with fixed bits, so a value that overlaps none of them is enough
    // to show that it arrives.
    write_u32(ds::palette_mode, 0x8000);
    // Render-mode words that share bits (0x0210), so their OR is not their sum.
    write_u32(ds::render_mode, 0x00552230);
    // ORed, the two words give 0x00552A70; added, their shared bits would carry and give
    // 0x00552C80.
    write_u32(ds::render_mode + 4, 0x00000A50);
    for (int call_no = 0; call_no < 11; call_no++) {
        // The sprite fake advances the list by 16 bytes and the mode fake by 8, so 24 shows that
        // the second call continued from the first one's end.
        EXPECT_EQ(U32(call(game::sprite_texture_hook_scroll, list_at, 0u, 0u, 0u)), list_at + 24);
        EXPECT_EQ(read_u32(ds::frame), frames.back());
        EXPECT_EQ(read_u32(ds::flag), 1u);
        EXPECT_EQ(read_u32(ds::sprite), ds::scroll_sprite);
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 0x80, 0x100, 0x180, 0x200, 0x280, 0x300, 0x380, 0x400, 0x480, 0}));
}

TEST_F(QuadEffects, PlainSpriteAndIdentityHooks) {
    neighbours.fake(game::fn::sprite_draw, [](uint8_t* r, recomp_context* c) {
        EXPECT_EQ(U32(c->r5), ds::plain_sprite);
        EXPECT_EQ(U32(c->r6), 0x300u);
        EXPECT_EQ(game::arg_word(r, c, 7), 2u);
        c->r2 = c->r4 + 32;
    });
    // This hook takes the frame and flag as it finds them in shared memory, so the test plants
    // values that the scrolling hook's fixed flag of 1 could not explain.
    write_u32(ds::frame, 0x300);
    write_u32(ds::flag, 2);
    EXPECT_EQ(U32(call(game::sprite_texture_hook, list_at, 0u, 0u, 0u)), list_at + 32);
    EXPECT_EQ(read_u32(ds::sprite), ds::plain_sprite);
    // One matrix command of 8 bytes, pointing at a fixed matrix, so the arguments after the list
    // have no effect on it.
    EXPECT_EQ(U32(call(game::identity_matrix_hook, list_at, 0u, 0u)), list_at + 8);
    EXPECT_EQ(words(list_at, list_at + 8), (std::vector<uint32_t>{0xDA380003, 0x80089470}));
}

TEST_F(QuadEffects, VertexSwingPlacesPairsAndBouncesOffItsBounds) {
    constexpr vaddr angle = 0x80510000, speed = 0x80510004, vertices = 0x80511000, indices = 0x80512000;
    write_f32(ds::swing_angle_unit, pi / 180);
    // The list is split in half, and entry i of the first half pairs with entry i of the second.
    // Five entries give 5 / 2 = 2 pairs, which leaves the last index over.
    write_bytes(indices, {2, 0, 5, 1, 3});  // pairs (2, 5) and (0, 1); the last index, 3, is never used
    struct Case {
        const char* name;
        float angle, speed;
        uint32_t ticks;
        float angle_after, speed_after;
    };
    // The angle moves by speed x ticks, so 5 over 2 ticks adds 10. Reaching a bound counts as
    // passing it: 40 + 10 = 50 already reverses the speed. Any overshoot is cut off, not
    // reflected, so 58 becomes 50 and not 42.
    const Case cases[] = {
        {"a step inside the bounds", 30, 5, 2, 40, 5},
        {"onto the upper bound", 40, 5, 2, 50, -5},
        {"past the upper bound", 48, 5, 2, 50, -5},
        {"onto the lower bound", -40, -5, 2, -50, 5},
        {"past the lower bound", -48, -5, 2, -50, 5},
    };
    for (const Case& c : cases) {
        // Every vertex is refilled for each case, so an untouched one can be recognised by its
        // 0x7777.
        for (uint32_t i = 0; i < 6 * 16; i += 4) write_u32(vertices + i, 0x7777);
        write_f32(angle, c.angle);
        write_f32(speed, c.speed);
        write_u32(frame_ticks, c.ticks);
        call(game::vertex_pair_swing, angle, vertices, game::float_bits(100.0f), speed, game::float_bits(50.0f),
             game::float_bits(-50.0f), indices, 5u);
        EXPECT_FLOAT_EQ(read_f32(angle), c.angle_after) << c.name;
        EXPECT_EQ(read_f32(speed), c.speed_after) << c.name;
        // The vertices show the angle at the start of the frame.
        const int16_t sy = static_cast<int16_t>(std::sin(c.angle * pi / 180) * 100);
        const int16_t cx = static_cast<int16_t>(std::cos(c.angle * pi / 180) * 100);
        // The two vertices of a pair lie on opposite sides of the axis: the first half of the list
        // takes -x, the second half +x, and both share y. At 48 degrees and radius 100, that is x
        // = 66 and y = 74 after truncation.
        for (uint32_t v : {2u, 0u}) {
            EXPECT_EQ(read_u32(vertices + 16 * v), (static_cast<uint32_t>(static_cast<uint16_t>(-cx)) << 16) | static_cast<uint16_t>(sy)) << c.name;
        }
        for (uint32_t v : {5u, 1u}) {
            EXPECT_EQ(read_u32(vertices + 16 * v), (static_cast<uint32_t>(static_cast<uint16_t>(cx)) << 16) | static_cast<uint16_t>(sy)) << c.name;
        }
        EXPECT_EQ(read_u32(vertices + 16 * 3), 0x7777u) << c.name;
        // Vertex 4 is not in the index list at all, while vertex 3 is in it but without a partner;
        // both must keep their contents.
        EXPECT_EQ(read_u32(vertices + 16 * 4), 0x7777u) << c.name;
        EXPECT_EQ(read_u32(vertices + 4), 0x7777u) << c.name;  // the rest of a vertex is left alone
    }
}

} // namespace
