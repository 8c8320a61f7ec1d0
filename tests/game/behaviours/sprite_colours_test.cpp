/*
 * Checks how sprite colours are chosen and faded, how a sprite's frame position advances, and how
 * a palette colour and a drifting value are drawn at random. The routines return most results
 * through addresses, so the tests pass words in scratch memory and read them back after the call.
 * Tick count, frame time, sprite records and palette sets are shared memory that has to be planted
 * before a call. Random draws are scripted, and their recorded order is part of what is checked.
 * Within a test, later steps may go on from values that earlier steps left behind.
 */
#include "behaviour_fixture.h"
#include "game/behaviours/common/external_routines.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/kernel/scheduler.h"

namespace sprite_colours_test {

using namespace game;
using namespace game::sprite_colour_data;

// Two RGBA colours and a fade level, held as full words so that a row can pass more than a byte,
// such as 0x1FF.
struct Colours {
    uint32_t r1, g1, b1, a1, r2, g2, b2, a2, fade;
};

using Rgba = std::array<int16_t, 4>;

TEST_F(ObjectHelpers, BlendModesChooseThePrimitiveAndEnvironmentColours) {
    // Both choosers take the same arguments, four output addresses two bytes apart, the colours,
    // the fade and the mode, so one helper serves them both.
    auto blend = [&](recomp_func_t* chooser, const Colours& c, uint32_t mode) {
        call(chooser, scratch, scratch + 2, scratch + 4, scratch + 6, c.r1, c.g1, c.b1, c.a1, c.r2, c.g2, c.b2, c.a2,
             c.fade, mode);
        return Rgba{static_cast<int16_t>(read_u16(scratch)), static_cast<int16_t>(read_u16(scratch + 2)),
                    static_cast<int16_t>(read_u16(scratch + 4)), static_cast<int16_t>(read_u16(scratch + 6))};
    };
    // Only the low byte of each argument counts.
    const Colours c{0x1FF, 128, 0, 200, 10, 20, 30, 0x1FF, 128};
    struct Row {
        uint32_t mode;
        Rgba prim, env;
    };
    // faded is the first colour times the fade, shifted down by 8: 255 x 128 >> 8 is 127 and 128 x
    // 128 >> 8 is 64. Without the cut to a byte, 0x1FF would give 255. level is the fade itself in
    // the three colour channels.
    const Rgba faded{127, 64, 0, 0}, level{128, 128, 128, 0};
    const Row rows[] = {
        {0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {1, {0, 0, 0, 255}, level},
        {2, {10, 20, 30, 255}, {255, 128, 0, 200}},
        {3, faded, {255, 128, 0, 200}},
        {4, faded, {128, 128, 128, 199}},       // (200 x 255) >> 8
        {5, faded, {128, 128, 128, 199}},
        {6, faded, {255, 128, 0, 255}},
        {7, faded, {0, 0, 0, 255}},
        {8, faded, {0, 0, 0, 200}},
        {9, faded, {128, 128, 128, 255}},
        {10, faded, {10, 20, 30, 255}},
        {11, faded, {10, 20, 30, 200}},
        {12, faded, {0, 0, 0, 255}},
        {13, faded, {255, 128, 0, 0}},
        {14, faded, {128, 128, 128, 199}},
        {255, faded, {128, 128, 128, 199}},
        {0x100, {0, 0, 0, 0}, {0, 0, 0, 0}},  // the mode is a byte
    };
    for (const Row& r : rows) {
        EXPECT_EQ(blend(func_151441A4, c, r.mode), r.prim) << "primitive, mode " << r.mode;
        EXPECT_EQ(blend(func_151442FC, c, r.mode), r.env) << "environment, mode " << r.mode;
    }
    // Multiplying two full alphas loses one step: 255 x 255 >> 8 is 254.
    EXPECT_EQ(blend(func_151442FC, {0, 0, 0, 255, 0, 0, 0, 255, 0}, 4)[3], 254);
}

TEST_F(ObjectHelpers, SpriteFramesAdvanceAndEndByMode) {
    const vaddr speed = scratch, position = scratch + 4;
    // Sprite records are 12 bytes long and the test uses number 6. Positions have 16 fraction
    // bits, so four frames end at 4 x 0x10000 - 1.
    write_u8(effect_sprites + 12 * 6 + sprite_frame_count, 4);  // last 0x3FFFF
    write_u32(frame_ticks, 1);
    struct Row {
        int32_t position, speed;
        uint32_t mode;
        int32_t position_after, speed_after;
        uint32_t finished;
    };
    // From 0x3FFFF a step of 2 reaches 0x40001. Wrapping subtracts 0x3FFFF and leaves 2; bouncing
    // reflects about the end to 0x3FFFD and negates the speed. The last row shows that a position
    // equal to the end is not wrapped again.
    const Row rows[] = {
        {0x3FFFF, 2, 0x00, 2, 2, 0},            // wraps by last, one less than the frames
        {0x3FFFF, 2, 0x02, 0x3FFFF, 0, 0},      // holds the end
        {0x3FFFF, 2, 0x01, 0x40001, 2, 1},      // finished, left past the end
        {0x3FFFF, 2, 0x04, 0x3FFFD, -2, 0},     // bounces
        {1, -3, 0x10, 0, 0, 0},                 // holds the start
        {1, -3, 0x08, -2, -3, 0},               // left below 0
        {1, -3, 0x04, 2, 3, 0},
        {1, -3, 0x00, 0x3FFFD, -3, 0},
        {0x10000, 0x8000, 0x00, 0x18000, 0x8000, 0},
        {0x3FFFF, 0x3FFFF * 3, 0x00, 0x3FFFF, 0x3FFFF * 3, 0},  // several turns at once
    };
    // Both words are written anew for each row, since a call moves the position and may change the
    // speed too.
    for (const Row& r : rows) {
        write_u32(position, U32(r.position));
        write_u32(speed, U32(r.speed));
        EXPECT_EQ(call(sprite_anim_advance, 6, speed, position, r.mode), r.finished) << r.position << " mode " << r.mode;
        EXPECT_EQ(static_cast<int32_t>(read_u32(position)), r.position_after) << r.position << " mode " << r.mode;
        EXPECT_EQ(static_cast<int32_t>(read_u32(speed)), r.speed_after) << r.position << " mode " << r.mode;
    }
    // Ticks scale the step.
    write_u32(frame_ticks, 3);
    write_u32(position, 0);
    write_u32(speed, 0x100);
    call(sprite_anim_advance, 6, speed, position, 0);
    EXPECT_EQ(read_u32(position), 0x300u);
    // A sprite without frames: the game's wraps would never end; frame 0.
    write_u8(effect_sprites + 12 * 6 + sprite_frame_count, 0);
    // With three ticks at speed 1 the starts reach 8 and -2, so one is past the end and the other
    // below 0. Both must come back as frame 0, not finished.
    for (int32_t start : {5, -5}) {
        write_u32(position, U32(start));
        write_u32(speed, 1);
        EXPECT_EQ(call(sprite_anim_advance, 6, speed, position, 0), 0u);
        EXPECT_EQ(read_u32(position), 0u) << start;
    }
}

TEST_F(ObjectHelpers, PaletteColoursAndDriftDrawInOrder) {
    for (uint32_t i = 0; i < 12; i++) write_u8(palette_sets + 12 * 2 + i, static_cast<uint8_t>(10 + i));
    // A set holds four colours of three bytes. The draw leaves 2 modulo 4, so the colour starts at
    // byte 6 and reads 16, 17, 18; the set number 0x102 counts as 2.
    draws->script_u32({0xFFFFFFFE});  // colour 2
    call(random_palette_color, 0x102, scratch, scratch + 1, scratch + 2);
    EXPECT_EQ(read_u8(scratch), 16);
    EXPECT_EQ(read_u8(scratch + 1), 17);
    EXPECT_EQ(read_u8(scratch + 2), 18);

    const vaddr timer = scratch + 0x10, target = scratch + 0x14, value = scratch + 0x18;
    write_f32(behaviours_at::frame_time, 0.5f);
    auto drift = [&](float rate) {
        call(random_drift, timer, float_bits(10.0f), target, float_bits(100.0f), float_bits(200.0f),
             float_bits(300.0f), float_bits(rate), value);
    };
    // The timer runs on without a new target while it stays at 0 or above.
    write_f32(timer, 0.5f);
    write_f32(target, 150.0f);
    write_f32(value, 50.0f);
    // The timer falls by the frame time to exactly 0, which does not yet count as run out. The
    // value goes half of the way from 50 to 150.
    drift(0.5f);
    EXPECT_EQ(read_f32(timer), 0.0f);
    EXPECT_EQ(read_f32(value), 100.0f);
    // This single U is the palette draw made above; the drift itself drew nothing.
    EXPECT_EQ(draws->order(), "U");
    // Below 0: a new period, then three times in four the low band.
    draws->clear();
    draws->script_unit({0.25f, 0.5f});
    draws->script_u32({5});
    // The timer drops to -0.5 and is replaced, not topped up, by 0.25 x 10. The draw 5 leaves 1
    // modulo 4 and picks the band from 100 to 200, where 0.5 lands on 150.
    drift(1.0f);
    EXPECT_EQ(draws->order(), "RUR");
    EXPECT_EQ(read_f32(timer), 2.5f);
    EXPECT_EQ(read_f32(target), 150.0f);
    EXPECT_EQ(read_f32(value), 150.0f) << "rate 1 reaches the target";
    write_f32(timer, -1.0f);
    draws->script_unit({0.0f, 0.5f});
    // 8 is a multiple of 4, which picks the band from 200 to 300.
    draws->script_u32({8});
    drift(0.0f);
    EXPECT_EQ(read_f32(target), 250.0f) << "the high band";
    EXPECT_EQ(read_f32(value), 150.0f) << "rate 0 never moves";
}

} // namespace sprite_colours_test
