// The flickering ground sprite: its template and tail from a descriptor,
// the grow, flicker and end phases on a planted sprite, the camera-facing
// quads and the puff it leaves, the sprite creator, scratch blocks and puff
// creator recording.
#include <gtest/gtest.h>

#include "explosion_fixture.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/sprite_effects.h"
#include "game/emitters/level_effects.h"
#include "support/library_copies.h"

using game::float_bits;
namespace gt = game::ground_sprite_tail;
namespace fn = game::fn;
namespace gsd = game::ground_sprite_data;

// Each case drives the routines through memory: SetUp plants a descriptor at desc, and the
// captured creator hands back the block at sprite, so the tail that ground_sprite_effect writes
// lands where the phase routines later read it. The cases then set sprite fields by hand, call one
// phase and read the same block back. In that block +0x2C is the half width, +0x30 the height,
// +0x34 the position, +0x1C the life and +0x71 the running phase's handler.
class GroundSprites : public test::ExplosionFixture {
protected:
    static constexpr vaddr desc = 0x80380000, sprite = 0x80390000;

    void SetUp() override {
        ExplosionFixture::SetUp();
        // Keeps the 88 template bytes of every creation and answers with the planted block, so no
        // real sprite is made. Fields the real creator would fill stay as the test left them.
        capture(game::fn::sprite_effect_create_std, 0, 88, sprite);
        capture(game::fn::col_select_set, 0, 0);
        capture(game::fn::coltree_find_region, 0, 0, region);
        capture(game::fn::object_create_tmpl56_wrap, 0, 52);
        // Descriptor and sprite block start as zeros, so a field that no line below sets reads as
        // 0 rather than as leftovers.
        for (vaddr a = desc; a < desc + 72; a += 4) write_u32(a, 0);
        for (vaddr a = sprite; a < sprite + 0x200; a += 4) write_u32(a, 0);
        // Fractions of .9 with both signs tell truncation from rounding: the region search must
        // receive 10 and -30, where rounding would give 11 and -31.
        vec(desc, 10.9f, 20.0f, -30.9f);
        write_f32(desc + 0x0C, 40.0f);  // half width 40..20
        write_f32(desc + 0x14, 20.0f);
        write_f32(desc + 0x10, 100.0f);  // height 60..100, flare to 150
        write_f32(desc + 0x18, 60.0f);
        write_f32(desc + 0x1C, 150.0f);
        // The two ends of the animation speed range, 0x300 and -0x101. The lower one is negative,
        // so a read that fails to sign-extend the halfword shows up in the midpoint and in the
        // tail.
        write_u16(desc + 0x20, 0x300);
        write_u16(desc + 0x22, static_cast<uint16_t>(-0x101));
        write_u16(desc + 0x24, 90);
        write_bytes(desc + 0x26, {0x11, 0x22, 0x33, 0x44});
        write_u16(desc + 0x2A, 0x0001);
        write_bytes(desc + 0x2C, {200, 128, 7, 9});
        write_u32(desc + 0x30, 16);
        // The handler for the end phase. It travels in the top byte of tail word +0x48 and is the
        // 21 expected at sprite +0x71 once the life runs out.
        write_u8(desc + 0x34, 21);
        write_f32(desc + 0x38, 2.5f);
        write_f32(desc + 0x3C, 500.0f);
        write_f32(desc + 0x40, 0.25f);
        write_f32(desc + 0x44, 0.5f);
        // Each tuning value its own, so a field read from another's place shows.
        write_f32(gsd::half_width_rate, 0.1f);
        write_f32(gsd::height_rate, 0.625f);
        write_f32(gsd::anim_speed_rate, 0.375f);
        write_f32(gsd::grow_width_threshold, 0.9f);
        write_f32(gsd::grow_height_threshold, 0.7f);
        write_u32(0x800BE9E4, 1);
    }
    gpr make(uint32_t region_option, uint32_t variant) {
        return call(game::ground_sprite_effect, desc, 10u, region_option, variant, 0x5Au, 1u);
    }
    // A live sprite: the tail as the creator leaves it, life `life`.
    void plant_sprite(int16_t life) {
        // Clearing comes first because make writes the tail into this same block. The creator is
        // only a capture, so life, flags and handler have to be planted after it.
        for (vaddr a = sprite; a < sprite + 0x200; a += 4) write_u32(a, 0);
        make(0, 1);
        write_u16(sprite + 0x1C, static_cast<uint16_t>(life));
        // The low bit marks a life that counts down; the phase changes are checked by seeing it
        // cleared, leaving 0x40000000.
        write_u32(sprite + 0x58, 0x40000001);
        write_u8(sprite + 0x71, gsd::grow_handler);
    }
};

namespace {

// Follows one descriptor into its two destinations, the template given to the creator and the tail
// appended to the sprite it returns, then varies the texture choice and the region option, and
// ends with a creator that fails.
TEST_F(GroundSprites, TemplateAndTailFromTheDescriptor) {
    draws->script_u32({0, 1});
    // The watch has to be in place before make runs, since the copy it must record happens inside
    // that call. The tail is built on the stack and copied over as one block of 80 bytes.
    test::watch_library_copies(neighbours);
    EXPECT_EQ(U32(make(0, 0)), sprite);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(sprite + gt::object_offset, test::on_stack, 80)})
        << "the tail by memcpy";
    EXPECT_EQ(draws->order(), "UU") << "texture, then flip";
    const auto& t = captured(game::fn::sprite_effect_create_std).at(0);
    EXPECT_EQ(t.byte(0x00), 20u);
    EXPECT_EQ(t.byte(0x01), 0u);
    EXPECT_EQ(t.half(0x02), 0x0301u);
    EXPECT_EQ(t.half(0x04), 90u);
    // The sprite starts at the middle of the speed range: (768 - 257) >> 1 = 255.
    EXPECT_EQ(static_cast<int32_t>(t.word(0x0C)), (0x300 - 0x101) >> 1);
    EXPECT_EQ(t.word(0x10), 0x11223344u);
    EXPECT_EQ(t.real(0x14), 0.0f);
    test::expect_vec_near(floats3(t, 0x1C), {10.9f, 20.0f, -30.9f}, 0.0f);
    test::expect_vec_near(floats3(t, 0x34), {2.5f, 0.0f, 1.0f}, 0.0f);
    EXPECT_EQ(t.word(0x40), 0x40000001u);
    EXPECT_EQ(t.half(0x44), 0xC880u);
    EXPECT_EQ(t.word(0x48), 0u);
    for (uint32_t i = 0x4C; i < 0x58; i++) EXPECT_EQ(t.byte(i), 0u) << i;
    EXPECT_EQ(std::vector<uint32_t>(t.args.begin() + 1, t.args.begin() + 9),
              (std::vector<uint32_t>{7, 14, 9, 10, 3, 96, 0x5A, 1}));
    EXPECT_EQ(calls(game::fn::col_select_set), 0u);

    const vaddr tail = sprite + gt::object_offset;
    EXPECT_EQ(read_f32(tail + 0x00), 40.0f);
    EXPECT_EQ(read_f32(tail + 0x04), 20.0f);
    // Width and height targets start at the middle of their usual ranges: (40 + 20) / 2 = 30 here
    // and (100 + 60) / 2 = 80 at +0x20. The flare height of 150 plays no part in that.
    EXPECT_EQ(read_f32(tail + 0x08), 30.0f);
    // Read as a word, this is a zero timer halfword at +0x0C with 6 in the halfword below it. The
    // words at +0x24 and +0x38 are laid out alike with 17 and 15. Zero timers are why the first
    // flicker call re-draws every channel.
    EXPECT_EQ(read_u32(tail + 0x0C), 6u);
    EXPECT_EQ(read_f32(tail + 0x10), 0.1f);
    EXPECT_EQ(read_f32(tail + 0x14), 100.0f);
    EXPECT_EQ(read_f32(tail + 0x18), 60.0f);
    EXPECT_EQ(read_f32(tail + 0x1C), 150.0f);
    EXPECT_EQ(read_f32(tail + 0x20), 80.0f);
    EXPECT_EQ(read_u32(tail + 0x24), 17u);
    EXPECT_EQ(read_f32(tail + 0x28), 0.625f);
    EXPECT_EQ(static_cast<int32_t>(read_u32(tail + 0x2C)), 0x300);
    EXPECT_EQ(static_cast<int32_t>(read_u32(tail + 0x30)), -0x101);
    EXPECT_EQ(read_u32(tail + 0x38), 15u);
    EXPECT_EQ(read_f32(tail + 0x3C), 0.375f);
    EXPECT_EQ(read_f32(tail + 0x40), 0.25f);
    EXPECT_EQ(read_f32(tail + 0x44), 0.5f);
    EXPECT_EQ(read_u32(tail + 0x48), 21u << 24);
    EXPECT_EQ(read_f32(tail + 0x4C), 500.0f);

    // Variants 1 and 2 draw no texture; the region option ties the sprite to its region.
    const struct {
        uint32_t variant;
        uint8_t texture;
    } rows[] = {{1, 19}, {2, 113}};
    for (const auto& row : rows) {
        draws->clear();
        make(1, row.variant);
        EXPECT_EQ(draws->order(), "U");
        const auto& k = captured(game::fn::sprite_effect_create_std).back();
        EXPECT_EQ(k.byte(0x00), row.texture);
        // With the region option the flag word gains 0x01000000 and the region goes in at +0x48;
        // without it, above, the word is 0x40000001 and +0x48 is 0.
        EXPECT_EQ(k.word(0x40), 0x41000001u);
        EXPECT_EQ(k.word(0x48), region);
    }
    EXPECT_EQ(captured(game::fn::col_select_set).at(0).u32("set"), 0u);
    EXPECT_EQ(std::vector<uint32_t>(captured(game::fn::coltree_find_region).at(0).args.begin(),
                                    captured(game::fn::coltree_find_region).at(0).args.begin() + 2),
              (std::vector<uint32_t>{10, static_cast<uint32_t>(-30)}));

    // A creator that answers 0 must make the effect return 0 without writing a tail. The 80 bytes
    // cleared next still hold values from the earlier calls, which would hide a stray write.
    capture(game::fn::sprite_effect_create_std, 0, 0, 0);
    for (vaddr a = sprite + 0x110; a < sprite + 0x160; a += 4) write_u32(a, 0);
    EXPECT_EQ(U32(make(0, 1)), 0u);
    EXPECT_EQ(read_f32(sprite + 0x118), 0.0f) << "no sprite, no tail";
}

// Walks the phases in order on replanted sprites: growth to the flicker handler, the end phase
// taken from growth, one flicker frame with every draw scripted, a second with only the height
// re-drawn, and the end phase taken from flicker.
TEST_F(GroundSprites, GrowsThenFlickersThenEnds) {
    plant_sprite(100);
    int frames = 0;
    // The limit of 20 frames stops the loop if the handler never changes; the count of 4 checked
    // below then fails instead of the test hanging.
    while (read_u8(sprite + 0x71) == gsd::grow_handler && frames < 20) {
        call(game::ground_sprite_grow, sprite);
        frames++;
        if (frames == 2) {
            // Heights run 0, 40, 60 against a threshold of 56, so bit 0x08 is set on the second
            // frame. Half widths run 0, 15, 22.5, 26.25, 28.125 against 27, so bit 0x02 joins it
            // only on the fourth, making 0x0A.
            EXPECT_EQ(read_u8(sprite + 0x74), 0x08u) << "the height (60 > 0.7 x 80) is reached first, alone";
            EXPECT_EQ(read_f32(sprite + 0x30), 60.0f);
        }
    }
    EXPECT_EQ(read_u8(sprite + 0x71), gsd::flicker_handler);
    EXPECT_EQ(frames, 4) << "0.5 of the way each frame: the half width past 0.9 of its target after four";
    EXPECT_EQ(read_u8(sprite + 0x74), 0x0Au);
    EXPECT_EQ(read_f32(sprite + 0x2C), 28.125f);
    EXPECT_EQ(read_f32(sprite + 0x30), 60.0f) << "a size reached grows no further";

    // Grown and out of life in one frame: the end phase wins.
    plant_sprite(4);
    // Both reached bits are planted, so this frame would qualify for the flicker phase as well;
    // the life of 4 runs out in the same call.
    write_u8(sprite + 0x74, 0x0A);
    call(game::ground_sprite_grow, sprite);
    EXPECT_EQ(read_u8(sprite + 0x71), 21u);

    // A grow phase that runs out of life goes to the end phase with 100 ticks.
    plant_sprite(4);
    EXPECT_EQ(U32(call(game::ground_sprite_grow, sprite)), 1u);
    EXPECT_EQ(read_u8(sprite + 0x71), 21u);
    EXPECT_EQ(read_u16(sprite + 0x1C), 100u);
    EXPECT_EQ(read_u32(sprite + 0x58), 0x40000000u);

    // Flicker: every channel re-draws once its timer runs out. The draws
    // exceed their divisors and the unit draws are off the middle, so a wrong
    // period, range or end of a range shows.
    plant_sprite(50);
    write_f32(sprite + 0x2C, 26.0f);
    write_f32(sprite + 0x30, 80.0f);
    write_u32(sprite + 0x24, 0x100);
    // The order is the order of use: width timer, height timer, the flare choice, animation timer,
    // animation speed. The values are 22, 39, 4, 47 and 2068, and swapping two of them would feed
    // a channel the wrong draw.
    draws->script_u32({6 * 3 + 4, 17 * 2 + 5, 4, 15 * 3 + 2, 0x402 * 2 + 0x10});
    // Unit draws come from their own queue: 0.25 places the width target and 0.2 the height
    // target.
    draws->script_unit({0.25f, 0.2f});
    call(game::ground_sprite_flicker, sprite);
    const vaddr t = sprite + gt::object_offset;
    EXPECT_EQ(static_cast<int16_t>(read_u16(t + 0x0C)), 4) << "22 mod 6";
    EXPECT_EQ(read_f32(t + 0x08), 25.0f) << "20 + 0.25 x (40 - 20)";
    EXPECT_FLOAT_EQ(read_f32(sprite + 0x2C), 25.9f) << "a tenth of the way to the target";
    EXPECT_EQ(read_u16(t + 0x24), 5u) << "39 mod 17";
    EXPECT_EQ(read_f32(t + 0x20), 110.0f) << "two low bits clear: a flare, 100 + 0.2 x (150 - 100)";
    EXPECT_EQ(read_f32(sprite + 0x30), 98.75f) << "80 + 30 x 0.625";
    EXPECT_EQ(read_u16(t + 0x38), 2u) << "47 mod 15";
    // The ends are 0x401 apart, so 0x402 values are possible. 2068 mod 1026 = 16, which gives a
    // target speed of -257 + 16 = -241.
    EXPECT_EQ(static_cast<int32_t>(read_u32(t + 0x34)), -0x101 + 0x10) << "the range holds both ends: mod 0x402";
    // The speed moves from 256 towards -241, a difference of -497. The step is -186.375, cut to
    // -186, which leaves 70; rounding down would give 69.
    EXPECT_EQ(static_cast<int32_t>(read_u32(sprite + 0x24)), 0x100 - 186) << "-497 x 0.375 truncated towards zero";
    EXPECT_EQ(draws->unused(), 0u);

    // The height's usual range, three draws in four.
    write_u16(t + 0x24, 0);
    // Only the height timer was zeroed, while the width and animation timers still hold 4 and 2,
    // so two whole draws suffice. 3 restarts the timer, and 2 has a low bit set, which picks the
    // usual range over the flare.
    draws->script_u32({3, 2});
    draws->script_unit({0.25f});
    call(game::ground_sprite_flicker, sprite);
    EXPECT_EQ(read_f32(t + 0x20), 70.0f) << "60 + 0.25 x (100 - 60)";
    // 98.75 + (70 - 98.75) x 0.625 = 80.78125: the height also closes on a target below it.
    EXPECT_EQ(read_f32(sprite + 0x30), 80.78125f);
    EXPECT_EQ(draws->unused(), 0u);

    // Out of life: the end phase through the handler-kind setter, the other
    // three kinds handed back as they are.
    neighbours.fake(fn::sprite_set_handler_kinds, [](uint8_t* r, recomp_context* c) { game::sprite_set_handler_kinds(r, c); });
    write_bytes(sprite + 0x70, {7, gsd::flicker_handler, 0x2F, 10});
    write_u16(sprite + 0x1C, 4);
    call(game::ground_sprite_flicker, sprite);
    const auto set = neighbours.calls_to(fn::sprite_set_handler_kinds);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].address("sprite"), sprite);
    EXPECT_EQ(set[0].words({"motion", "motion2", "end", "builder"}), (std::vector<uint32_t>{7, 21, 0x2F, 10}));
    EXPECT_EQ(read_u8(sprite + 0x71), 21u);
    // Flicker leaves 300 ticks for the end phase, where growth leaves 100.
    EXPECT_EQ(read_u16(sprite + 0x1C), 300u);
    EXPECT_EQ(read_u32(sprite + 0x58), 0x40000000u) << "the life stops counting";
}

// Both end phases return 1 while the sprite should go on and 0 when it is finished. The shrink is
// tested on half width, the rise on its height limit and then on size.
TEST_F(GroundSprites, EndPhasesShrinkAndRise) {
    plant_sprite(100);
    write_f32(sprite + 0x2C, 4.0f);
    write_f32(sprite + 0x30, 10.0f);
    EXPECT_EQ(U32(call(game::ground_sprite_shrink, sprite)), 1u);
    EXPECT_EQ(read_f32(sprite + 0x2C), 3.0f);
    write_f32(sprite + 0x2C, 2.5f);
    EXPECT_EQ(U32(call(game::ground_sprite_shrink, sprite)), 0u);

    write_f32(xd::frame_time, 2.0f);
    // The value at +0x4C is an acceleration and +0x50 the speed it builds. With a frame time of 2
    // the speed becomes 2.5 x 2 = 5 and y becomes 480 + 5 x 2 = 490. The speed carries over, so
    // the next call adds 10 x 2 and reaches 510, past the limit of 500.
    write_f32(sprite + 0x4C, 2.5f);
    write_f32(sprite + 0x2C, 100.0f);
    write_f32(sprite + 0x30, 100.0f);
    write_f32(sprite + 0x38, 480.0f);
    EXPECT_EQ(U32(call(game::ground_sprite_rise, sprite)), 1u);
    EXPECT_EQ(read_f32(sprite + 0x50), 5.0f);
    EXPECT_EQ(read_f32(sprite + 0x38), 490.0f);
    EXPECT_EQ(U32(call(game::ground_sprite_rise, sprite)), 0u) << "past the rise limit, whatever its size";
    EXPECT_EQ(read_f32(sprite + 0x38), 510.0f);
    // Putting y back to 0 takes the rise limit out of play, so only the small height can end the
    // sprite.
    write_f32(sprite + 0x38, 0.0f);
    write_f32(sprite + 0x30, 5.0f);
    EXPECT_EQ(U32(call(game::ground_sprite_rise, sprite)), 0u) << "below 4 after shrinking";
}

// The scratch block is two halves of 64 bytes, four vertices of 16 bytes each. The routine writes
// its corners into the half that the scratch call returns, here the second one.
TEST_F(GroundSprites, QuadsFaceEachViewportsCamera) {
    const vaddr block = 0x803A0000;
    uint8_t fresh = 1;
    neighbours.fake(fn::frame_scratch_get, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(fn::frame_scratch_get);
        const vaddr slots = received.address("slots"), out = received.address("result");
        const auto index = received.u32("index");
        game::write_u32(r, slots + 4 * index, block);
        game::write_u32(r, out, block + 64);
        game::write_u8(r, received.address("fresh"), fresh);
    });
    // Every template word carries its own offset, so a copied word shows where it came from, and
    // the halfword at +6 of vertex v reads 16 x v + 4 until something overwrites it.
    for (uint32_t i = 0; i < 64; i += 4) write_u32(sprite + 0xC0 + i, 0xA0000000 + i);
    // Each table holds one float per viewport, so +4 is the entry for viewport 1, the one passed
    // to the calls. Sine 0.6 and cosine 0.8 turn a half width of 10 into offsets of 8 in x and 6
    // in z.
    write_f32(gsd::view_yaw_sin + 4, 0.6f);
    write_f32(gsd::view_yaw_cos + 4, 0.8f);
    write_f32(sprite + 0x2C, 10.0f);
    write_f32(sprite + 0x30, 20.0f);
    // Fractions where truncation differs from rounding and from the floor.
    vec(sprite + 0x34, 100.7f, 50.6f, -20.3f);
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::ground_sprite_quad, sprite, 1u)), block + 64);
    EXPECT_EQ(read_u32(block + 0x0C), 0xA000000Cu) << "a fresh block gets the template vertices in both halves";
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              (std::vector<std::string>{test::library_copy(block, sprite + 0xC0, 64),
                                        test::library_copy(block + 64, sprite + 0xC0, 64)}))
        << "both halves by memcpy";
    // x is 100.7 ± 8, cut to 108 and 92; z is -20.3 ∓ 6, cut to -26 and -14, where a floor would
    // give -27 and -15. The position is the middle of the bottom edge, so y runs from 50.6 to
    // 70.6.
    const int16_t want[4][3] = {{108, 50, -26}, {92, 50, -14}, {92, 70, -14}, {108, 70, -26}};
    for (uint32_t v = 0; v < 4; v++) {
        for (uint32_t a = 0; a < 3; a++) EXPECT_EQ(static_cast<int16_t>(read_u16(block + 64 + 16 * v + 2 * a)), want[v][a]);
        EXPECT_EQ(read_u16(block + 64 + 16 * v + 6), 16 * v + 4) << "the plain quad keeps the flag halfword";
    }
    // With fresh at 0 the template must not be copied again, so the zero flag halfwords checked
    // below can only come from ground_sprite_quad_b itself.
    fresh = 0;
    neighbours.clear_calls();
    call(game::ground_sprite_quad_b, sprite, 1u);
    EXPECT_TRUE(test::library_copies(neighbours, stack_top).empty()) << "a block kept from before is not copied again";
    for (uint32_t v = 0; v < 4; v++) EXPECT_EQ(read_u16(block + 64 + 16 * v + 6), 0u);

    // With no scratch block to be had, the quad routine must return 0 rather than write vertices
    // through a null address.
    neighbours.fake(fn::frame_scratch_get, [this](uint8_t* r, recomp_context* c) {
        game::write_u32(r, neighbours.last(fn::frame_scratch_get).address("result"), 0);
    });
    EXPECT_EQ(U32(call(game::ground_sprite_quad, sprite, 1u)), 0u);
}

TEST_F(GroundSprites, ExpiryLeavesAPuff) {
    vec(sprite + 0x34, 1.0f, 2.0f, 3.0f);
    // Each palette set answers its own red, green and blue.
    std::vector<uint32_t> palette_sets;
    neighbours.fake(game::fn::random_palette_color, [this, &palette_sets](uint8_t* r, recomp_context*) {
        const test::DeclaredCall pick = neighbours.last(game::fn::random_palette_color);
        const uint32_t set = pick.u32("set");
        palette_sets.push_back(set);
        // Set 3 answers 31, 32, 33 and set 4 answers 41, 42, 43, so a swapped set or channel shows
        // in the six colour bytes.
        for (const auto& [name, k] : {std::pair{"r", 1u}, {"g", 2u}, {"b", 3u}}) game::write_u8(r, pick.address(name), static_cast<uint8_t>(10 * set + k));
    });
    // The draws 17, 602, 19, 194 and 14 leave 5, 200, 4, 64 and 2, the largest remainders for
    // divisors 6, 201, 5, 65 and 3. The fields below therefore sit at the far end of their ranges.
    draws->script_u32({6 * 2 + 5, 201 * 2 + 200, 5 * 3 + 4, 65 * 2 + 64, 3 * 4 + 2});  // each past its divisor
    EXPECT_EQ(U32(call(game::ground_sprite_puff, sprite)), 0u);
    const auto& d = captured(game::fn::object_create_tmpl56_wrap).at(0);
    test::expect_vec_near(floats3(d, 0), {1.0f, 2.0f, 3.0f}, 0.0f);
    EXPECT_EQ(d.word(0x18), 0x0000000Du);
    EXPECT_EQ(d.word(0x1C), 0x000D0000u);
    EXPECT_EQ(d.word(0x20), 0x0000012Cu);
    EXPECT_EQ(d.word(0x24), 0x00070258u);
    EXPECT_EQ(d.byte(0x2E), 255u);
    EXPECT_EQ(d.byte(0x2F), 156u);
    EXPECT_EQ(d.byte(0x30), 3u);
    EXPECT_EQ(d.byte(0x31), 0u);
    EXPECT_EQ(d.u32("mode"), 1u);
    EXPECT_EQ(palette_sets, (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ((std::vector<uint32_t>{d.byte(0x28), d.byte(0x29), d.byte(0x2A), d.byte(0x2B), d.byte(0x2C), d.byte(0x2D)}),
              (std::vector<uint32_t>{31, 32, 33, 41, 42, 43}))
        << "set 3's colour first, then set 4's";
}

} // namespace
