// Sprite hooks: the turned quad in the real per-view scratch buffers on the
// real heap, growth at a rate and the fade over the last 16 ticks.
#include "game/spray_effects/sprite_hooks.h"
#include "lamp_splash_fixture.h"
#include "support/game_heap.h"

namespace sprite_hooks_test {

using game::vaddr;
namespace hs = game::hooked_sprite;

constexpr vaddr sprite = 0x80540000;

// SetUp lays out one sprite in emulated memory with numbers that can be worked by hand; the tests
// call a hook on it and read back the quad or the changed fields.
class SpriteHooks : public test::LampSplashFixture {
protected:
    void SetUp() override {
        LampSplashFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x8000);
        // The zeroes also empty the scratch slots, so the first build for a view has to take a
        // buffer from the heap.
        for (uint32_t i = 0; i < hs::end; i += 4) write_u32(sprite + i, 0);
        // Every template byte differs, from 0x40 to 0x7F, so a copied byte shows which offset it
        // came from.
        for (uint32_t i = 0; i < 64; i++) write_u8(sprite + hs::vertex_template + i, static_cast<uint8_t>(0x40 + i));
        write_f32(sprite + hs::width.offset, 10.0f);
        write_f32(sprite + hs::width_scale.offset, 2.0f);
        write_f32(sprite + hs::height.offset, 5.0f);
        write_f32(sprite + hs::height_scale.offset, 3.0f);
        game::write_vec3(rdram, sprite + hs::position, {100.6f, 50.2f, -30.9f});
        for (uint32_t v = 0; v < 4; v++) {
            write_f32(game::view_yaw::sines + 4 * v, 0.6f);
            write_f32(game::view_yaw::cosines + 4 * v, 0.8f);
        }
    }
    vaddr build(uint32_t view) { return U32(call(game::billboard_quad_build, sprite, view)); }
    std::vector<int16_t> positions(vaddr q) {
        std::vector<int16_t> out;
        for (uint32_t v = 0; v < 4; v++)
            for (uint32_t i = 0; i < 4; i++) out.push_back(read_s16(q + 16 * v + 2 * i));
        return out;
    }
};

TEST_F(SpriteHooks, TheQuadStandsOnThePositionTurnedByTheViewsYaw) {
    // x is 100.6 plus or minus 20 x 0.8, z is -30.9 minus or plus 20 x 0.6, and y runs from 50.2
    // to 65.2. Fractions are dropped toward zero: -42.9 becomes -42, where rounding down would
    // give -43.
    const vaddr q = build(1);
    ASSERT_NE(q, 0u);
    // w = 20, h = 15; the four flag words are cleared.
    EXPECT_EQ(positions(q), (std::vector<int16_t>{116, 50, -42, 0, 84, 50, -18, 0, 84, 65, -18, 0, 116, 65, -42, 0}));
    for (uint32_t v = 0; v < 4; v++)
        for (uint32_t i = 8; i < 16; i++) EXPECT_EQ(read_u8(q + 16 * v + i), 0x40 + 16 * v + i) << "template's";
}

TEST_F(SpriteHooks, EachViewHasItsOwnBufferFilledFromTheTemplateOnce) {
    const vaddr a = build(0), b = build(2);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    for (uint32_t view : {0u, 2u}) {
        // The slot holds one 128-byte block of two 64-byte quads, and both halves must carry the
        // template, not just the one build returned.
        const vaddr both = read_u32(sprite + hs::scratch_slots.offset + 4 * view);
        for (uint32_t half = 0; half < 2; half++)
            for (uint32_t v = 0; v < 4; v++)
                EXPECT_EQ(read_u32(both + 64 * half + 16 * v + 12), read_u32(sprite + hs::vertex_template + 16 * v + 12))
                    << view << " " << half;
    }
    // The template is copied only into a new buffer.
    write_u32(sprite + hs::vertex_template + 12, 0x01020304);
    EXPECT_EQ(build(0), a);
    EXPECT_EQ(read_u32(a + 12), 0x4C4D4E4Fu);
}

TEST_F(SpriteHooks, NoBufferNoQuad) {
    EXPECT_EQ(build(4), 0u) << "past the four views";
    EXPECT_EQ(build(0xFFFF), 0u);
    // View 3 has no buffer yet, so build must ask this much smaller heap, and the failed
    // allocation has to come back as 0.
    test::start_game_heap(rdram, &ctx, neighbours, 0x80);
    EXPECT_EQ(build(3), 0u) << "the heap refuses";
}

TEST_F(SpriteHooks, GrowthAddsTheRateTimesTheFrameTimeToBoth) {
    set_frame(1, 0.5f);
    EXPECT_EQ(call(game::grow_by_rate, sprite), 1u);
    // Both sizes gain 1, which fits the 2.0 at width_scale times 0.5. The 3.0 at height_scale
    // would have made the height 6.5.
    EXPECT_EQ(read_f32(sprite + hs::width.offset), 11.0f);
    EXPECT_EQ(read_f32(sprite + hs::height.offset), 6.0f);
}

TEST_F(SpriteHooks, TheFadeCapsTheAlphaOverTheLast16TicksAndNeverRaisesIt) {
    struct Case {
        int16_t ticks;
        uint8_t alpha, after;
    };
    // Below 16 ticks the cap is 16 x ticks: 15 gives 240, so 255 drops to it while 100 stays. At
    // 16 the product would be 256, past a byte, and the alpha is left alone; -3 ticks counts as 0.
    const Case cases[] = {{20, 255, 255}, {16, 200, 200}, {15, 255, 240}, {15, 100, 100},
                          {1, 255, 16},   {0, 255, 0},    {-3, 255, 0},   {8, 0, 0}};
    for (const Case& c : cases) {
        write_u16(sprite + hs::ticks_left.offset, static_cast<uint16_t>(c.ticks));
        write_u8(sprite + hs::alpha.offset, c.alpha);
        EXPECT_EQ(call(game::fade_last16, sprite), 1u);
        EXPECT_EQ(read_u8(sprite + hs::alpha.offset), c.after) << c.ticks << " " << int{c.alpha};
    }
}

} // namespace sprite_hooks_test
