// Pieces and stains on the ground: the scattered sprite's template, random
// choices and growth rate, the stain decal's template, and the fades over
// the last 32 ticks.
#include <cmath>
#include <optional>

#include "support/random_draws.h"
#include "game/lights/lights.h"
#include "game/modes/object_lists.h"
#include "decal_fixture.h"

namespace {

using game::vaddr;
namespace se = game::sprite_effect;
namespace dc = game::decal;
namespace sm = game::surface_marks;
namespace qv = game::quad_vertex;

using Words = std::vector<uint32_t>;

// Fixture for marks laid on the ground. Each test starts with a level triangle in packed, a fixed
// position, a scripted random source and four sprite choices, and goes through scatter or mark to
// the routines. Tests that need a surface giving no basis overwrite packed later with two equal
// corners.
class SurfaceMarks : public test::DecalFixture {
protected:
    static constexpr vaddr position = 0x80610200;
    // The growth per step lies directly behind the two axes, as the caller's own tail of the
    // sprite object. That is the last 4 of the 272 + 24 + 4 bytes asked for.
    static constexpr vaddr growth_at = sprite + game::surface_sprite::first_axis + game::surface_sprite::axes_size;

    void SetUp() override {
        DecalFixture::SetUp();
        // Built here rather than as a plain member, so that the base fixture's SetUp has already
        // run when the draws attach to neighbours.
        random.emplace(neighbours);
        triangle({0, 0, 0, 10, 0, 0, 0, 0, 10});  // level ground
        set_vec(position, 100, 5, 200);
        // Entry 2 is the one the script picks. It carries bits above sprite_index, so a sprite
        // field equal to sprite_index shows that the upper part of the word is dropped.
        const uint32_t choices[] = {0xAA000010, 0x00000011, 0x12345600 | sprite_index, 0x00000013};
        for (uint32_t i = 0; i < 4; i++) write_u32(sm::sprite_choices + 4 * i, choices[i]);
    }
    vaddr scatter(uint32_t lifetime, uint32_t render, uint32_t lit) {
        // The two floats travel as a pair: 3 becomes both half sizes, 0.25 the growth. 200 and 90
        // are the alpha and grey levels.
        return U32(game::call_with_float_pair(rdram, &ctx, game::scatter_sprites_random, 3.0f, 0.25f, 200u, 90u,
                                              lifetime, packed, position, render, lit, 0x1A5u, 1u));
    }
    void mark(uint32_t lifetime) {
        // The size is placed in f12 as well as in the first argument word, so both hold the same
        // 6.
        ctx.f12.fl = 6.0f;
        call(game::decal_mark_fading, game::float_bits(6.0f), 200u, 90u, lifetime, uint32_t{angle_zero}, packed,
             position, 0x1A5u, 1u);
    }

    std::optional<test::RandomDraws> random;
};

TEST_F(SurfaceMarks, ScatteredSpriteFromARandomChoice) {
    struct Case {
        const char* what;
        uint32_t lifetime, render, lit;
        int16_t life;
        uint32_t flags;
        uint8_t render_mode;
        size_t light_arrays;
    };
    // A lifetime of 10 becomes a life of 42, the 32 fading ticks being added on top. 0xFFFF gives
    // a life of 300 with flag 1 clear, so nothing counts it down.
    const Case cases[] = {
        {"timed, textured choice, lit", 10, 1, 1, 42, 1, 2, 2},
        {"no countdown, plain, unlit", 0xFFFF, 0, 0, 300, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        neighbours.clear_calls();
        // 0x106 keeps its low two bits, 2. The low bits of 1 and 3 add up to 2, which means top to
        // bottom, and 0x1C0 keeps its low byte, 192.
        random->script_u32({0x106, 1, 3, 0x1C0});  // choice 2, flips 1 + 1, angle 192
        // Cleared in each round, so the 0.25 found later was stored by this call and not left from
        // the round before.
        write_u32(growth_at, 0);
        ASSERT_EQ(scatter(c.lifetime, c.render, c.lit), sprite);
        EXPECT_EQ(neighbours.calls_to(game::fn::object_create)[0].u32("size"), 272u + 24 + 4);
        EXPECT_EQ(get(se::sprite), sprite_index);
        EXPECT_EQ((Words{get(se::combiner), get(se::render_mode)}), (Words{3, c.render_mode}));
        EXPECT_EQ(get(se::life), c.life);
        EXPECT_EQ(get(se::flags), c.flags);
        EXPECT_EQ(read_u32(sprite + se::colour.offset), 0x000000FFu);
        EXPECT_EQ((std::vector<float>{get(se::half_width), get(se::half_height), read_f32(sprite + se::position + 8),
                                      read_f32(sprite + se::scales + 4)}),
                  (std::vector<float>{3, 3, 200, 1}));
        EXPECT_EQ((Words{get(se::alpha_level), get(se::grey_level)}), (Words{200, 90}));
        EXPECT_EQ((Words{get(se::motion), get(se::motion2), get(se::end), get(se::builder)}), (Words{0, 26, 0, 12}));
        EXPECT_EQ(read_u16(sprite + se::quad + qv::t.offset), 960u) << "flipped top to bottom";
        EXPECT_EQ(read_u16(sprite + se::quad + qv::s.offset), 0u) << "never both flips";
        EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), c.light_arrays);
        EXPECT_EQ(read_f32(growth_at), 0.25f);
        // On level ground the length lies in x and z alone, so y is left out of the sum.
        const float ax = read_f32(sprite + game::surface_sprite::first_axis),
                    az = read_f32(sprite + game::surface_sprite::first_axis + 8);
        EXPECT_NEAR(std::sqrt(ax * ax + az * az), 500, 0.1) << "the axes span 500 units, not the size";
    }
    // Four integer draws for each of the two sprites. This is checked before the failing call
    // below, whose draws would otherwise join the list.
    EXPECT_EQ(random->order(), "UUUUUUUU");

    // No usable triangle: no sprite, and no growth stored.
    triangle({5, 0, 5, 5, 0, 5, 0, 0, 10});
    // A marker that survives shows the growth is written only once a sprite exists. Writing it
    // regardless would store through a null result.
    write_u32(growth_at, 0xEEEEEEEE);
    EXPECT_EQ(scatter(10, 1, 1), 0u);
    EXPECT_EQ(read_u32(growth_at), 0xEEEEEEEEu);
}

TEST_F(SurfaceMarks, StainDecalTemplate) {
    struct Case {
        uint32_t lifetime;
        uint32_t flags;
        int16_t life;
    };
    for (const Case& c : {Case{10, 0x301, 42}, Case{0xFFFF, 0x300, 300}}) {
        SCOPED_TRACE(c.lifetime);
        neighbours.clear_calls();
        // Covers all 176 bytes of the decal, so a field the template forgets to set shows up as
        // 0xEEEEEEEE instead of passing as zero.
        fill(decal, 0xB0, 0xEEEEEEEE);
        mark(c.lifetime);
        const auto made = neighbours.calls_to(game::fn::object_create);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].words({"cls", "group", "size", "tag"}), (Words{27, 1, 176, 0xA5})) << "the mark's tag and group";
        EXPECT_EQ(get(dc::flags), c.flags);
        EXPECT_EQ(get(dc::life), c.life);
        EXPECT_EQ((Words{get(dc::sprite), get(dc::alpha_level), get(dc::grey_level)}), (Words{85, 200, 90}));
        // The two halfwords are ORed, so one nonzero byte among the four colour bytes is enough to
        // fail.
        EXPECT_EQ(read_u16(decal + dc::colour.offset) | read_u16(decal + dc::colour.offset + 2), 0) << "black";
        EXPECT_EQ((std::vector<int32_t>{get(dc::frame_position), get(dc::frame_speed)}), (std::vector<int32_t>{0, 0}));
        EXPECT_EQ((Words{get(dc::prim_mode), get(dc::env_mode), get(dc::render_word)}), (Words{1, 1, 0x00280001}));
        EXPECT_EQ((Words{get(dc::motion), get(dc::end)}), (Words{13, 0}));
        EXPECT_EQ(neighbours.count(game::fn::light_array_alloc), 0u);
        const Quad q = quad();
        EXPECT_EQ(q[0][1], 5);
        // At angle zero the side runs along one axis, so the sum of both differences is its
        // length: 2 × 6 = 12.
        EXPECT_EQ(std::abs(q[0][0] - q[1][0]) + std::abs(q[0][2] - q[1][2]), 12) << "sides of twice the size";
    }
    // No surface: the stain is destroyed again.
    triangle({5, 0, 5, 5, 0, 5, 0, 0, 10});
    neighbours.clear_calls();
    mark(10);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

// Over the last 32 ticks the level follows life × 8: one routine sets it,
// the others only lower it. A life already below 0 counts as 0. The
// scattered sprite grows by its own steps: a growth motion handler put in
// place of the game's does not reach it.
TEST_F(SurfaceMarks, FadesOverTheLastTicks) {
    // The fake would replace the growth if sprite_grow were asked. The count of 0 at the end
    // proves it was not.
    neighbours.fake(game::fn::sprite_grow, 1);
    struct Case {
        int16_t life;
        uint8_t before, set_after, min_after;
    };
    // Life 10 separates the routines: 10 × 8 = 80 raises a level of 20 when set, but leaves it
    // when only lowering. Life 32 lies just outside the fade and changes nothing.
    const Case cases[] = {
        {31, 255, 248, 248}, {0, 255, 0, 0}, {10, 20, 80, 20}, {32, 100, 100, 100}, {-1, 200, 0, 0},
    };
    set_frame(1, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        const std::pair<recomp_func_t*, uint8_t> decal_fades[] = {{game::decal_fade_set, c.set_after},
                                                                  {game::decal_fade_min, c.min_after}};
        // Life and level are written again before each routine, since the one before has already
        // changed the level.
        for (auto [routine, want] : decal_fades) {
            set(dc::life, c.life);
            set(dc::alpha_level, c.before);
            EXPECT_EQ(U32(call(routine, decal)), 1u);
            EXPECT_EQ(get(dc::alpha_level), want);
        }
        set(se::life, c.life);
        set(se::alpha_level, c.before);
        set(se::half_width, 3.0f);
        set(se::half_height, 4.0f);
        write_f32(growth_at, 0.25f);
        EXPECT_EQ(U32(call(game::sprite_grow_fade, sprite)), 1u);
        EXPECT_EQ(get(se::alpha_level), c.min_after);
        // Each half size grows by 0.25 × 0.5 = 0.125, the growth times the frame step, whatever
        // the life.
        EXPECT_EQ((std::vector<float>{get(se::half_width), get(se::half_height)}), (std::vector<float>{3.125f, 4.125f}));
    }
    EXPECT_EQ(neighbours.count(game::fn::sprite_grow), 0u);
}

} // namespace
