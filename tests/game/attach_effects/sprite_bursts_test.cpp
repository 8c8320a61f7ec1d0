// Sprite bursts over recording creators and the game's real generator: the
// animation frames' float draw that never reaches minimum + range, the four
// mirror modes, the motion tail copied only into sprites that were made, and
// the colour pickers: white without a draw for -1 and for indexes past the
// table, the game-data colours of the one picker.
#include <set>

#include "piece_burst_fixture.h"
#include "game/behaviours/block2/ambient_effects.h"
#include "game/effects/sprite_effects.h"
#include "game/attach_effects/piece_bursts.h"

namespace sprite_bursts_test {

using game::float_bits;
namespace pbd = game::piece_burst_data;

// Calls the two burst routines on a hand-filled descriptor, record, and checks what they pass on.
// The sprite creators are replaced by recorders: records keeps the template each was given and
// answers the pointer it returned, both under the creator's address. A test can so follow a value
// from its descriptor offset to the template, to a call argument, or to the motion tail at +0x110
// of the returned sprite. Scripted random values are used up in draw order, so a burst that draws
// in another order gives different results.
class SpriteBurst : public PieceBurstFixture {
protected:
    void SetUp() override {
        PieceBurstFixture::SetUp();
        // The last template fields read below are the halfword at +0x56 and the float at +0x30,
        // which end at exactly 88 and 52 bytes.
        creator(game::fn::sprite_effect_create.address, 88);
        creator(game::fn::flutter_sprite_spawn.address, 52);
    }
    // A surface facing +y, its reference up.
    void surface() {
        game::write_vec3(rdram, record + 0x10, {0.0f, 1.0f, 0.0f});
        // Three corners of three signed halfwords each, so the third corner starts 12 bytes in.
        const int16_t corners[9] = {0, 0, 0, 100, 0, 0, 0, 0, 100};
        for (uint32_t i = 0; i < 9; i++) put_h(record + 0x1C + 2 * i, corners[i]);
    }
};

TEST_F(SpriteBurst, FramesFallInTheRangeAndEveryMirrorModeAppears) {
    surface();
    put_h(record + 0x00, 1);
    put_h(record + 0x38, 26);
    put_h(record + 0x3A, 20);
    write_u32(record + 0x44, 0x10);
    // The seeds are fixed, so the run is repeatable. 500 calls of one sprite each are enough for
    // both ends of the frame range and all four mirror modes to turn up.
    for (uint64_t seed = 1; seed <= 500; seed++) {
        write_u64(game::rand_state, seed * 0x9E3779B9ull);
        call(game::surface_sprite_burst, record, 0x1FEu, 3u);
    }
    const auto& sprites = records[game::fn::sprite_effect_create.address];
    ASSERT_EQ(sprites.size(), 500u);
    std::set<int16_t> frames;
    for (const auto& s : sprites) {
        frames.insert(half(s, 0x04));
        // The descriptor's 0x10 arrives with the bit 0x08000000 set as well.
        EXPECT_EQ(word(s, 0x40), 0x08000010u);
        EXPECT_EQ(word(s, 0x10), 0xFFFFFFFFu);
    }
    EXPECT_EQ(*frames.begin(), 26);
    // The frame is 26 plus the whole part of 20·R with R below 1, so the highest is 26 + 19.
    EXPECT_EQ(*frames.rbegin(), 45) << "never 46";
    std::set<uint32_t> mirrors;
    for (const auto& c : neighbours.calls_to(game::fn::sprite_effect_create)) mirrors.insert(c.u32("flip"));
    EXPECT_EQ(mirrors, (std::set<uint32_t>{0, 1, 2, 3}));
    const auto c = neighbours.calls_to(game::fn::sprite_effect_create).at(0);
    EXPECT_EQ((std::vector<uint32_t>{c.address("colours"), c.u32("motion"), c.u32("motion2"), c.u32("end"), c.u32("builder"),
                                     c.u32("tail")}),
              (std::vector<uint32_t>{0x800A4AA0, 25, 0, 0, 23, 32}));
}

TEST_F(SpriteBurst, TailsGoOnlyToSpritesMadeAndDegenerateSurfacesMakeNothing) {
    surface();
    // The first creation answers 0 and the second a real sprite, so one burst covers both
    // outcomes.
    creator(game::fn::sprite_effect_create.address, 88, {0});
    put_h(record + 0x00, 2);
    put_f(record + 0x54, 4.0f);  // speed
    put_f(record + 0x6C, 7.5f);
    watch_cone_routines();
    call(game::surface_sprite_burst, record, 0x1FEu, 3u);
    EXPECT_EQ(cone_routines_reached(), surface_cone_routines(2));
    const auto& made = answers[game::fn::sprite_effect_create.address];
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], 0u);
    // The first pointer is 0, and a tail written through it would land at address 0x110, so the
    // burst has to test the pointer before it copies.
    EXPECT_EQ(read_f32(made[1] + 0x110 + 0x10), 7.5f);
    EXPECT_FLOAT_EQ(read_f32(made[1] + 0x110 + 0x04), 4000.0f) << "along the surface cone's axis";

    draws->clear();
    // The third corner becomes (100, 0, 0), the same as the second. The triangle then has no area
    // and its edges no usable cross product, and the burst gives up before its first draw.
    put_h(record + 0x1C + 12, 100);  // third corner on the second
    put_h(record + 0x1C + 16, 0);
    call(game::surface_sprite_burst, record, 0x1FEu, 3u);
    EXPECT_EQ(draws->order(), "") << "no count is drawn";
}

TEST_F(SpriteBurst, EveryDescriptorFieldReachesItsTemplateTailOrPieceField) {
    surface();
    put_h(record + 0x00, 1);
    write_u8(record + 0x34, 0x11);
    write_u8(record + 0x35, 0x22);
    put_h(record + 0x36, 0x3344);
    put_f(record + 0x3C, 2.0f);  // size 2 + 6·R
    put_f(record + 0x40, 6.0f);
    write_u8(record + 0x48, 100);  // alpha 100 + draw % 51
    write_u8(record + 0x49, 50);
    put_f(record + 0x4C, -1.0f);  // tail +0x0C: -1 + 8·R
    put_f(record + 0x50, 8.0f);
    write_u8(record + 0x5C, 0x5C);
    write_u8(record + 0x5D, 0x5D);
    write_u32(record + 0x60, 2);
    write_u32(record + 0x64, 0x64);
    put_h(record + 0x68, 0x168);
    put_h(record + 0x6A, -0x16A);
    put_f(record + 0x70, 10.0f);  // jitter
    game::write_vec3(rdram, record + 0x04, {12.5f, -37.25f, 81.0f});  // origin
    // Count; angle, radius, speed, frames, size, three turns, alpha, tail
    // +0x0C, two jitters, the two mirror words.
    draws->script_u32({0, 0, 7, 1, 0});
    // Ten values for the ten float draws: radius, speed and frame take 0, size 0.5, the three
    // turns 0, the tail field 0.25 and the two jitters 0.75 and 0.25.
    draws->script_unit({0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.25f, 0.75f, 0.25f});
    call(game::surface_sprite_burst, record, 0x1FEu, 3u);
    EXPECT_EQ(draws->order(), "U" "URRRRRRRURRRUU");
    const auto& t = records[game::fn::sprite_effect_create.address].at(0);
    // The alpha of 107 is 100 + 7 % 51, from the third integer draw.
    EXPECT_EQ((std::vector<uint32_t>{t[0], t[1], static_cast<uint16_t>(half(t, 0x02)), t[0x44], t[0x45], t[0x46], t[0x47]}),
              (std::vector<uint32_t>{0x11, 0x22, 0x3344, 107, 255, 0x5C, 0x5D}));
    // One draw serves both sizes: 2 + 6 × 0.5 = 5.
    EXPECT_EQ(real(t, 0x14), 5.0f);
    EXPECT_EQ(real(t, 0x18), 5.0f);
    EXPECT_EQ((std::vector<float>{real(t, 0x1C), real(t, 0x20), real(t, 0x24)}),
              (std::vector<float>{12.5f, -37.25f, 81.0f}))
        << "the template starts at the origin";
    EXPECT_EQ((std::vector<int16_t>{half(t, 0x54), half(t, 0x56)}), (std::vector<int16_t>{0x168, -0x16A}));
    const auto c = neighbours.calls_to(game::fn::sprite_effect_create).at(0);
    // The mirror words 1 and 0 come out as flip 2, so the first word drawn decides the higher bit.
    EXPECT_EQ((std::vector<uint32_t>{c.u32("flip"), c.u32("lights"), c.u32("light_parameter")}),
              (std::vector<uint32_t>{2, 2, 0x64}));
    const vaddr sprite = answers[game::fn::sprite_effect_create.address].at(0);
    EXPECT_EQ(read_f32(sprite + 0x110 + 0x0C), 1.0f);
    // Jitter is 10 · (2R - 1), so 0.75 gives 5 and 0.25 gives -5. The middle component takes no
    // draw and stays 0.
    EXPECT_EQ(read_f32(sprite + 0x110 + 0x14), 5.0f);
    EXPECT_EQ(read_f32(sprite + 0x110 + 0x18), 0.0f);
    EXPECT_EQ(read_f32(sprite + 0x110 + 0x1C), -5.0f);

    // The pieces' interleaved minimums and ranges: +0x28 from +0x38/+0x40,
    // +0x2C from +0x3C/+0x44.
    clear(record, 0x50);
    // The piece burst reads the same bytes with a layout of its own, which is why the surface
    // fields are cleared first. Its count is a whole word.
    write_u32(record + 0x00, 1);
    write_u8(record + 0x30, 0xFF);
    put_f(record + 0x24, 0.5f);
    put_f(record + 0x28, 3.0f);
    put_f(record + 0x2C, 4.0f);
    put_h(record + 0x32, -2);
    put_h(record + 0x34, 10);
    put_f(record + 0x38, 10.0f);
    put_f(record + 0x3C, 20.0f);
    put_f(record + 0x40, 2.0f);
    put_f(record + 0x44, 8.0f);
    put_f(record + 0x48, 9.5f);
    draws->clear();
    draws->script_u32({0, 0, 0, 5});
    draws->script_unit({0.0f, 0.5f, 0.25f, 0.75f});
    call(game::sprite_piece_burst, record, 0x1FEu, 1u);
    const auto& p = records[game::fn::flutter_sprite_spawn.address].at(0);
    // With R at 0.5, 0.25 and 0.75 the ranged values are 3 + 4 × 0.5 = 5, 10 + 2 × 0.25 = 10.5 and
    // 20 + 8 × 0.75 = 26.
    EXPECT_EQ((std::vector<float>{real(p, 0x18), real(p, 0x1C), real(p, 0x28), real(p, 0x2C), real(p, 0x30)}),
              (std::vector<float>{0.5f, 5.0f, 10.5f, 26.0f, 9.5f}));
    // From the fourth integer draw: -2 + 5 % 10 = 3.
    EXPECT_EQ(static_cast<int32_t>(word(p, 0x24)), 3);
}

TEST_F(SpriteBurst, ColourPickersAndWhitePieces) {
    // Five colours of three bytes, numbered 1 to 15 so that a result names its source: index 2
    // starts at byte 6 and reads 07 08 09.
    for (uint32_t i = 0; i < 15; i++) write_u8(pbd::five_colours + i, static_cast<uint8_t>(i + 1));
    write_u32(pbd::colour_pickers, game::fn::random_color_of_five.address);
    struct Case {
        const char* name;
        int8_t picker;
        std::vector<uint32_t> u32_script;
        uint32_t colour;
        const char* draws;
    };
    // A piece makes four integer draws of its own before the picker is called, so the four leading
    // zeros in the last script feed those, and the 2 and the 40 reach the picker as colour index
    // and alpha draw.
    const Case cases[] = {
        {"-1: white and no draw", -1, {}, 0xFFFFFFFF, "UUURRURR"},
        {"past the table: white and no draw", 3, {}, 0xFFFFFFFF, "UUURRURR"},
        {"the colour of five, then its alpha", 0, {0, 0, 0, 0, 2, 40}, 0x070809C3, "UUURRURR" "UU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are emptied so that at(0) is this case's piece. The call log is not emptied,
        // which is why the last call is read with back().
        records.clear();
        draws->clear();
        clear(record, 0x50);
        write_u32(record + 0x00, 1);
        write_u8(record + 0x30, static_cast<uint8_t>(c.picker));
        for (uint32_t v : c.u32_script) draws->script_u32({v});
        call(game::sprite_piece_burst, record, 0x1FEu, 0x105u);
        const auto& p = records[game::fn::flutter_sprite_spawn.address].at(0);
        EXPECT_EQ(word(p, 0x20), c.colour);
        EXPECT_EQ(draws->order(), c.draws);
        const auto call_words = neighbours.calls_to(game::fn::flutter_sprite_spawn).back();
        EXPECT_EQ(call_words.u32("group"), 0x05u) << "the group is a byte";
    }
}

} // namespace sprite_bursts_test
