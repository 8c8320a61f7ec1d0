// Block 2's ambient effects: texture scrolls, room 20's oscillators, room
// 51's segments and tints, the backdrop quad, flutter sprites, flash
// controllers, ray lights, strobes and the ambient flicker and colour cycle,
// on the real heap and handler objects with their creators recording.
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include "declared_words.h"
#include "ambient_fixture.h"
#include "game/camera/camera_record.h"
#include "game/chardraw/model_emission.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/lights/lights.h"
#include "support/display_list_decoder.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/sound_channels.h"
#include "game/collision/segment_test.h"
#include "game/effects/sprite_effects.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/viewports.h"
#include "game/hud/sprites.h"
#include "game/lights/light_controllers.h"
#include "game/menus/screen_rects.h"

namespace ambient_effects_test {

using game::vaddr;
namespace td = game::texture_animation_data;
namespace to = game::texture_oscillator;
namespace so = game::simple_object;

// Display list words are written from dl upwards, and a drawing routine's result is compared with
// dl plus 8 bytes for each command it wrote. The oscillator array and the asset id tables get
// blocks of their own, so a stray write in one does not pass for a result in another.
constexpr vaddr dl = 0x80540000, oscillators = 0x80520000, tables = 0x80521000;
// The oscillator tick uses two clocks: this byte sets how many times the speed is added to the
// value, while frame_ticks sets how far the speed eases. A step count of 0 therefore freezes the
// value and still lets the speed change.
constexpr vaddr frame_steps = 0x800BE9A0;

// The loader answers asset n at 0x80700000 + 16 n, so a segment's base
// names the frame it was pointed at.
constexpr vaddr asset_address(uint32_t n) { return 0x80700000 + 16 * n; }

// The words hold whole texture steps above 7 fraction bits. Three ticks move the first by 78 (26 a
// tick) and the next two by -84 (-28 a tick), while the fourth word stays put. The tile writer
// then shifts each word right by 7 and packs them in pairs, two commands of 8 bytes in all.
TEST_F(AmbientEffects, ScrollsStepTheirWordsAndTilesTakeBits7To18) {
    const vaddr w = td::texture_scroll_offsets;
    // A positive, a negative, a zero and an unmoved word. The negative one tells an arithmetic
    // shift from a division: after the step it is -724, which shifts to -6, where a division by
    // 128 would give -5.
    const int32_t start[4] = {10 << 7, -(5 << 7), 0, 3 << 7};
    for (uint32_t i = 0; i < 4; i++) write_u32(w + 4 * i, static_cast<uint32_t>(start[i]));
    // With no ticks elapsed the words must come back unchanged, which shows that the step is
    // scaled by the tick count and is not a fixed amount per call.
    write_u32(frame_ticks, 0);
    call(game::texture_scroll_step, 0u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(static_cast<int32_t>(read_u32(w + 4 * i)), start[i]) << "t = 0";
    write_u32(frame_ticks, 3);
    call(game::texture_scroll_step, 0u);
    const int32_t stepped[4] = {(10 << 7) + 78, -(5 << 7) - 84, -84, 3 << 7};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(static_cast<int32_t>(read_u32(w + 4 * i)), stepped[i]) << i;
    EXPECT_EQ(U32(call(game::texture_scroll_tiles, dl)), dl + 16);
    // Negative words keep the low 12 bits of the shifted word.
    EXPECT_EQ(read_u32(dl), 0xF200AFFAu);
    // The second word of each command does not depend on the scroll; between the two commands it
    // differs only in the tile number, 0 then 1. In the first word 1358 >> 7 gives 0x00A and -724
    // >> 7 gives 0xFFA; in the second command -84 >> 7 gives 0xFFF and 384 >> 7 gives 0x003.
    EXPECT_EQ(read_u32(dl + 4), 0x0047E47Eu);
    EXPECT_EQ(read_u32(dl + 8), 0xF2FFF003u);
    EXPECT_EQ(read_u32(dl + 12), 0x0147E47Eu);
}

// Plants the oscillator array and a clock of one tick and one step, with a loader whose answers
// can be traced back to the asset id. A test must fill in the entry fields it depends on, and may
// change either clock for a single row.
class Oscillators : public AmbientEffects {
protected:
    void SetUp() override {
        AmbientEffects::SetUp();
        write_u32(td::texture_oscillators, oscillators);
        write_u32(frame_ticks, 1);
        write_u8(frame_steps, 1);
        // The fake reads its own call back from the recorder, so the answer follows the declared
        // argument n and not a register number written here. Asset 103 comes back as 0x80700000 +
        // 16 x 103, which lets a test recover the id from a segment's base.
        neighbours.fake(game::fn::asset_load_inflate, [this](uint8_t*, recomp_context* c) {
            c->r2 = game::reg_of(asset_address(neighbours.last(game::fn::asset_load_inflate).u32("n")));
        });
    }
    // Within an entry the tests use byte 0 for the frame set, byte 2 for the signed direction, and
    // the halfwords at 4, 6 and 8 for value, speed and target.
    vaddr entry(uint32_t k) { return oscillators + to::size * k; }
    // The halfwords are signed, so the read is cast back before it is compared: a speed of -56 is
    // stored as 0xFFC8 and would otherwise never equal the expected number.
    int16_t field(uint32_t k, uint32_t offset) { return static_cast<int16_t>(read_u16(entry(k) + offset)); }
};

// This suite's setup does not plant the oscillator pointer, so the test does it. The level sets
// both a low bound and the width of the draw above it, and for levels of 0 or more in these rows
// it also sets the flutter emitter's rate.
TEST_F(AmbientEffects, LevelsDrawTargetsFromTheirRange) {
    write_u32(td::texture_oscillators, oscillators);
    const vaddr emitter = spawn(300, -1, 23, -1, 0, 20, 8);
    write_u32(game::flutter_emitter::emitter, emitter);
    // The factor from level to flutter rate: 255 x 0.5 is the 127.5 expected below.
    write_f32(0x800A07A4, 0.5f);
    struct Row {
        int32_t level;
        uint32_t u0, u1;
        int16_t first, second;
        float rate;  // the flutter emitter's rate afterwards
    };
    // The numbers agree with a low bound of level x 300 / 256, truncated: 298 for 255 and -150 for
    // -128. They also agree with a width of (level + 256) x 50 / 256: at 255 that is 99, so a draw
    // of 98 reaches 396 while a draw of 99 wraps to the bound. The rows must keep their order,
    // because the last one expects the rate left by the row before it.
    const Row rows[] = {
        {0, 0, 49, 0, 49, 0.0f},
        {255, 0, 98, 298, 396, 127.5f},
        {255, 99, 99 + 98, 298, 396, 127.5f},
        {-128, 0, 24, -150, -126, 127.5f},  // the rate is left alone
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        // Ten scripted draws, of which the first two set the targets checked here. The later check
        // that none is left over shows that one call takes the whole script.
        draws->script_u32({r.u0, r.u1, 0, 0, 0, 0, 0, 0, 0, 0});
        call(game::ambient_level_set, static_cast<uint32_t>(r.level));
        EXPECT_EQ(static_cast<int16_t>(read_u16(oscillators + 8)), r.first);
        EXPECT_EQ(static_cast<int16_t>(read_u16(oscillators + to::size + 8)), r.second);
        EXPECT_EQ(game::load(rdram, emitter, game::flutter_emitter::rate), r.rate);
        EXPECT_EQ(draws->unused(), 0u);
    }
    // Levels -256 .. -251 leave a draw range of 0: the low bound, no trap.
    draws->script_u32({7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    // The negative level travels as an unsigned register word with the same bits. A width of 0
    // would be a division by zero if the draw were reduced by it, so the routine has to return the
    // bound by itself: -256 x 300 / 256 = -300.
    call(game::ambient_level_set, static_cast<uint32_t>(-256));
    EXPECT_EQ(static_cast<int16_t>(read_u16(oscillators + 8)), -300);
}

// A null array pointer has to stop all three entry points: the level setter before it draws or
// touches the emitter, the tick, and the segment binding, which hands the list back unchanged.
TEST_F(AmbientEffects, WithoutAnOscillatorArrayNothingHappens) {
    const vaddr emitter = spawn(300, -1, 23, -1, 0, 20, 8);
    write_u32(game::flutter_emitter::emitter, emitter);
    // The factor is set to a non-zero value on purpose. If the setter went on in spite of the null
    // pointer, the rate would become 100 x 0.5 = 50 and the check for 0 would catch it.
    write_f32(0x800A07A4, 0.5f);
    write_u32(td::texture_oscillators, 0);
    call(game::ambient_level_set, 100u);
    EXPECT_EQ(game::load(rdram, emitter, game::flutter_emitter::rate), 0.0f) << "the flutter rate is not touched";
    EXPECT_EQ(draws->order(), "");
    call(game::texture_oscillators_tick, 0u);
    neighbours.fake(game::fn::asset_load_inflate);
    EXPECT_EQ(U32(call(game::block2_assets_load_b, dl)), dl) << "no segments bound";
    EXPECT_EQ(neighbours.count(game::fn::asset_load_inflate), 0u);
}

// Speed eases by 16 for each tick and stops at the target. The target is a magnitude that follows
// the speed's sign, so -40 goes to -56 although the stored target is 100. The value then moves by
// speed x direction x steps and is folded back at 0 and at 0x500.
TEST_F(Oscillators, SpeedsEaseAndValuesReflect) {
    struct Row {
        const char* what;
        int16_t value, speed, target;
        int8_t direction;
        uint8_t steps;
        int16_t value_after, speed_after;
        int8_t direction_after;
        int32_t ticks = 1;
    };
    // Worked reflections: 0x4F0 + 0x20 = 0x510 lies 0x10 past the top and folds to 0x4F0 with the
    // direction turned to -1; 0x10 - 0x30 = -0x20 folds to 0x20 with the direction turned to 1.
    // The easing rows use 0 steps so that the value cannot move and hide an error in the speed.
    const Row rows[] = {
        {"speed -40 eases towards -100", 0x100, -40, 100, 1, 0, 0x100, -56, 1},
        {"a step short of the target lands on it", 0x100, 90, 100, 1, 0, 0x100, 100, 1},
        {"past 0x500 reflects", 0x4F0, 0x20, 0x20, 1, 1, 0x4F0, 0x20, -1},
        {"below 0 reflects", 0x10, 0x30, 0x30, -1, 1, 0x20, 0x30, 1},
        {"three ticks ease by 48", 0x100, 0, 100, 1, 0, 0x100, 48, 1, 3},
        {"two steps of the frame", 0x100, 0x10, 0x10, 1, 2, 0x120, 0x10, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u16(entry(0) + 4, static_cast<uint16_t>(r.value));
        write_u16(entry(0) + 6, static_cast<uint16_t>(r.speed));
        write_u16(entry(0) + 8, static_cast<uint16_t>(r.target));
        write_u8(entry(0) + 2, static_cast<uint8_t>(r.direction));
        write_u8(frame_steps, r.steps);
        write_u32(frame_ticks, static_cast<uint32_t>(r.ticks));
        call(game::texture_oscillators_tick, 0u);
        EXPECT_EQ(field(0, 4), r.value_after);
        EXPECT_EQ(field(0, 6), r.speed_after);
        EXPECT_EQ(static_cast<int8_t>(read_u8(entry(0) + 2)), r.direction_after);
    }
    // The last row leaves value 0x120, speed 0x10 and two steps, so a tick that wrongly ran for
    // index 1 would move the value to 0x140.
    call(game::texture_oscillators_tick, 1u);
    EXPECT_EQ(field(0, 4), 0x120) << "a tick with another index does nothing";
}

// A value's high byte picks the frame, and the entry's frame set picks the table. Each of the ten
// oscillators yields one segment command of 8 bytes, which gives the 80 bytes added to the list.
TEST_F(Oscillators, BindingPointsSegments1To10AtTheFramesAndResetsFrameSet2) {
    write_u32(0x80088810, tables);
    write_u32(0x80088814, tables + 0x20);
    for (uint32_t i = 0; i < 5; i++) {
        write_u32(tables + 4 * i, 100 + i);
        write_u32(tables + 0x20 + 4 * i, 200 + i);
    }
    // The values cover the edges of the frame choice: 0x4FF is still frame 4, and -5 is held at
    // frame 0 instead of indexing before the table. So entries 0 to 4 give 103, 100, 104, 101 and
    // 100.
    const int16_t values[10] = {0x300, -5, 0x4FF, 0x100, 0, 0x200, 0x300, 0x400, 0x4FF, 0};
    for (uint32_t k = 0; k < 10; k++) {
        write_u16(entry(k) + 4, static_cast<uint16_t>(values[k]));
        write_u8(entry(k), k < 5 ? 0 : 1);
    }
    // Overrides the set 0 that the loop has just written to this entry. Set 2 must read the first
    // table, giving id 103 for value 0x300, and must be back at 0 after the binding.
    write_u8(entry(0), 2);
    EXPECT_EQ(U32(call(game::block2_assets_load_b, dl)), dl + 80);
    const uint32_t ids[10] = {103, 100, 104, 101, 100, 202, 203, 204, 204, 200};
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(read_u32(dl + 8 * k), 0xDB060000u | 4 * (k + 1)) << k;
        EXPECT_EQ(read_u32(dl + 8 * k + 4), asset_address(ids[k])) << k;
    }
    EXPECT_EQ(read_u8(entry(0)), 0) << "frame set 2 reset on binding";
    for (const auto& c : neighbours.calls_to(game::fn::asset_load_inflate))
        EXPECT_EQ(c.u32("retain"), 3u) << "kept at level 3";
}

// The phase's high byte is the step. Slot i shows frame (step + 3 x i) mod 5, the first four slots
// from the first table and the last two from the second. Step 0 gives frames 0, 3, 1, 4, 2, 0, and
// step 3 moves each of them on by 3, modulo 5.
TEST_F(AmbientEffects, SegmentsShowStaggeredFramesAlikeAfterTheWrap) {
    neighbours.fake(game::fn::asset_load_inflate, [this](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(asset_address(neighbours.last(game::fn::asset_load_inflate).u32("n")));
    });
    write_u32(td::segment_tables, tables);
    write_u32(td::segment_tables + 4, tables + 0x20);
    for (uint32_t i = 0; i < 5; i++) {
        write_u32(tables + 4 * i, 10 + i);
        write_u32(tables + 0x20 + 4 * i, 20 + i);
    }
    // Steps 255 and 0 show the same frames; step 3 (0x0300) its own.
    const std::pair<uint16_t, std::array<uint32_t, 6>> phases[] = {
        {0xFF00, {10, 13, 11, 14, 22, 20}}, {0, {10, 13, 11, 14, 22, 20}}, {0x0300, {13, 11, 14, 12, 20, 23}}};
    // Step 255 must match step 0 because 255 is a multiple of 5. When the 16-bit phase wraps from
    // one to the other, the picture holds for a step and does not jump.
    for (const auto& [phase, frames] : phases) {
        write_u16(td::segment_anim_phase, phase);
        EXPECT_EQ(U32(call(game::block2_assets_load, dl)), dl + 48);
        for (uint32_t i = 0; i < 6; i++) {
            EXPECT_EQ(read_u32(dl + 8 * i), 0xDB060000u | 4 * (2 + i));
            EXPECT_EQ(read_u32(dl + 8 * i + 4), asset_address(frames[i])) << "phase " << phase << " segment " << 2 + i;
        }
    }
    write_u16(td::segment_anim_phase, 0xFF00);
    // Four ticks are exactly what takes 0xFF00 over the top of the 16-bit counter, so each tick
    // adds 0x40. The call with argument 1 comes first and has the same ticks to apply, which makes
    // its lack of effect meaningful.
    write_u32(frame_ticks, 4);
    call(game::segment_phase_tick, 1u);
    EXPECT_EQ(read_u16(td::segment_anim_phase), 0xFF00) << "another argument";
    call(game::segment_phase_tick, 0u);
    EXPECT_EQ(read_u16(td::segment_anim_phase), 0) << "four ticks wrap the counter";
}

// The state byte in the message data decides which handlers light up: state 1 only a, state 2 a
// and b, state 3 all three in green, and states 0 and 4 none. Only message 54 acts on it.
TEST_F(AmbientEffects, TintStatesPerHandler) {
    constexpr vaddr object = 0x80530000, data = 0x80531000;
    recomp_func_t* const handlers[3] = {game::tint_message_a, game::tint_message_b, game::tint_message_c};
    // 'r' red, 'g' green, '-' off, per handler a, b, c.
    const char* expected[5] = {"---", "r--", "rr-", "ggg", "---"};
    for (uint8_t state = 0; state < 5; state++) {
        for (uint32_t h = 0; h < 3; h++) {
            SCOPED_TRACE(std::to_string(state) + " handler " + std::to_string(h));
            // The colour and flags are planted afresh for each pair, since the previous handler
            // may have changed them. The value 9 is neither 0 nor 255, so an untouched channel can
            // be told from one that was written.
            write_bytes(object + 0x28, {9, 9, 9});
            write_u32(object + 0x58, 0x10);
            write_u8(data, state);
            call(handlers[h], object, data, 53u);
            EXPECT_EQ(read_u32(object + 0x58), 0x10u) << "other messages are ignored";
            call(handlers[h], object, data, 54u);
            const char e = expected[state][h];
            // Lighting up sets bit 1 and must keep the bits already there: 0x10 becomes 0x12.
            EXPECT_EQ(read_u32(object + 0x58), e == '-' ? 0x10u : 0x12u);
            EXPECT_EQ(read_u8(object + 0x28), e == 'r' ? 255 : e == 'g' ? 0 : 9);
            EXPECT_EQ(read_u8(object + 0x29), e == 'g' ? 255 : e == 'r' ? 0 : 9);
            EXPECT_EQ(read_u8(object + 0x2A), e == '-' ? 9 : 0) << "blue";
        }
    }
}

TEST_F(AmbientEffects, BackdropQuadScrollsItsTexture) {
    namespace bq = game::backdrop_quad_data;
    constexpr vaddr records = 0x80560000, slots = 0x80562000, blocks = 0x80563000;
    // The routines that would add their own commands are faked, so the list between dl and the
    // returned end can be compared command by command with the nine the quad writes itself.
    test::fake_list_writers(neighbours, game::fn::gfx_set_scissor, game::fn::gfx_set_framebuffer,
                            game::fn::sprite_desc_draw);
    write_u32(bq::viewports, records);
    write_u32(bq::matrix_slots, slots);
    write_u32(bq::image, 0x80570000);
    // View 1 and parity 1 are chosen so that neither index is 0. The matrix slot and the vertex
    // block are then both number 2 x 1 + 1 = 3, and a swapped or dropped index would not go unseen
    // behind a zero.
    write_u32(0x80082FA4, 1);
    write_u8(0x800BE9C0, 1);
    const vaddr record = records + 384;
    // A view that scales x and moves the eye: turned before or after it, the
    // quad's matrix differs.
    const float view[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 300, 1};
    for (uint32_t i = 0; i < 16; i++) write_f32(record + 0xBC + 4 * i, view[i]);
    // A recognisable halfword, which must turn up again as the second word of the seventh command.
    write_u16(record + 0xB8, 0x1234);
    const vaddr vertices = blocks + 0x100;
    // Entry 3 of the vertex block pointers, at 4 bytes each: 8 for the view and 4 for the parity.
    write_u32(bq::vertex_blocks + 8 + 4, vertices);
    struct Row {
        uint32_t room;
        float scroll;
        uint16_t t01, t23;
    };
    // Vertex coordinates carry 5 fraction bits, hence the factor 32. A scroll of 1.0 adds 81 of
    // those units, truncated towards zero: 0.37 x 81 = 29.97 adds 29, and -0.5 x 81 = -40.5 adds
    // -40. Room 12 has its own pair of edges, while the other three rooms share one.
    const Row rows[] = {
        {51, 0.0f, (-98 + 256) * 32, (39 + 511) * 32},
        {12, 0.0f, (-19 + 256) * 32, (101 + 511) * 32},
        {63, 1.0f, (-98 + 256) * 32 + 81, (39 + 511) * 32 + 81},
        {50, 0.37f, (-98 + 256) * 32 + 29, (39 + 511) * 32 + 29},  // 29.97 truncated
        {12, -0.5f, (-19 + 256) * 32 - 40, (101 + 511) * 32 - 40},  // -40.5 towards zero
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.room);
        write_u32(0x800BE9F0, r.room);
        // The recorder adds up calls across rows; without this the checks for a single scissor and
        // a single sprite call would fail from the second row on.
        neighbours.clear_calls();
        // The floats go in as raw bits in integer argument slots: the fifth word is the scroll and
        // the last is the quad's angle of 30 degrees. That angle is the same in each row, so the
        // matrix left in the slot after the loop can be checked once.
        const vaddr end =
            U32(call(game::backdrop_quad_draw, dl, 0u, 0u, 0u, game::float_bits(r.scroll), 0u, game::float_bits(30.0f)));
        const auto cmds = test::decode_display_list(rdram, dl, end);
        ASSERT_EQ(cmds.size(), 9u) << "the quad's own commands";
        const uint32_t words[9][2] = {{0xD7000002, 0xFFFFFFFF},         {0xE7000000, 0},
                                      {0xEF082C0F, 0x0F0A4004},         {0xFCFFFFFF, 0xFFFCF279},
                                      {0xDA380007, slots + 64 * 3},     {0xDA380003, bq::fixed_matrix},
                                      {0xDB0E0000, 0x1234},             {0x01004008, vertices},
                                      {0x06000204, 0x00000406}};
        for (uint32_t i = 0; i < 9; i++) {
            EXPECT_EQ((std::vector<uint32_t>{cmds[i].w0, cmds[i].w1}), (std::vector<uint32_t>{words[i][0], words[i][1]}))
                << "command " << i << " (view 1, parity 1)";
        }
        // Vertices are 16 bytes apart with this coordinate at offset 0x0A. The first two share one
        // edge of the quad and the last two the other, and both edges must move by the same scroll
        // or the texture would stretch.
        for (uint32_t v = 0; v < 4; v++) EXPECT_EQ(read_u16(vertices + 16 * v + 0x0A), v < 2 ? r.t01 : r.t23) << v;
        const auto scissor = neighbours.calls_to(game::fn::gfx_set_scissor);
        ASSERT_EQ(scissor.size(), 1u);
        EXPECT_EQ(scissor[0].u32("view"), 1u);
        const auto sprite = neighbours.calls_to(game::fn::sprite_desc_draw);
        ASSERT_EQ(sprite.size(), 1u);
        EXPECT_EQ(read_u32(sprite[0].address("descriptor")), 0x80570000u) << "the descriptor names the image";
        EXPECT_EQ(sprite[0].words({"tmem", "tile", "strip", "s_fraction", "wrap", "s_origin", "t_origin", "keep"}),
                  (std::vector<uint32_t>{0, 0, 0, 0, 2, 256, 256, 3}));
    }
    // The quad's matrix is its turn by the last word's angle, then the view.
    constexpr vaddr turn = 0x80564000, turned = turn + 64, fixed = turned + 64, other = fixed + 64;
    // The expected matrix is built with the game's own routines, so that the comparison can be
    // exact to the last bit of the fixed-point form.
    call(game::mtx_rotate_yxz, turn, 0u, 0u, game::float_bits(30.0f));
    call(game::mtx_mul, turn, record + 0xBC, turned);
    call(game::mtx_to_fixed, turned, fixed);
    // The same product in the opposite order serves as a control. If both orders gave the same
    // matrix, the match above would say nothing about which one the quad uses, so at least one
    // word has to differ.
    call(game::mtx_mul, record + 0xBC, turn, turned);
    call(game::mtx_to_fixed, turned, other);
    bool differs = false;
    for (uint32_t i = 0; i < 64; i += 4) {
        EXPECT_EQ(read_u32(slots + 64 * 3 + i), read_u32(fixed + i)) << "matrix word " << i / 4;
        differs |= read_u32(other + i) != read_u32(fixed + i);
    }
    EXPECT_TRUE(differs) << "the view turned first gives another matrix";
}


// Sets up one flutter emitter in view 0 with the burst routine faked, so that a burst is counted
// and not drawn. The emitter's back yaw is (camera yaw - 180) x scale, here 0, and a direction
// bursts only if it lies within the window of 10 around it.
class Flutter : public AmbientEffects {
protected:
    static constexpr vaddr cameras = 0x80580000;
    void SetUp() override {
        AmbientEffects::SetUp();
        neighbours.fake(game::fn::sprite_piece_burst);
        write_u32(game::camera_records, cameras);
        write_u32(0x80082FA4, 0);
        write_f32(cameras + 0x380, 180.0f);  // looking back along 0
        write_f32(0x800A0754, 1.0f);         // rate scale
        write_f32(0x800A0774, 1.0f);
        write_f32(0x800A0778, 10.0f);        // the window around the camera's back
        emitter = spawn(300, -1, 23, -1, 0, 20, 8);
    }
    // Sets the emitter's stock and rate, then updates it once. The update adds rate x rate scale x
    // frame time to the stock and spends whole units from it. Draws are scripted before this is
    // called, so clear() here may drop only the recorded order, not the scripted values.
    void run(float accumulator, float rate) {
        game::store(rdram, emitter, game::flutter_emitter::accumulator, accumulator);
        game::store(rdram, emitter, game::flutter_emitter::rate, rate);
        draws->clear();
        call(game::flutter_emitter_update, emitter);
    }
    float accumulator() { return game::load(rdram, emitter, game::flutter_emitter::accumulator); }
    vaddr emitter = 0;
};

// A unit is spent only while the stock is above 1, not at 1 exactly. Each unit picks a direction
// and spreads it before the window is tested, so a unit that falls outside is used up all the
// same.
TEST_F(Flutter, UnitsAboveOneBurstInsideTheCameraWindowOnly) {
    run(0.0f, 0.0f);
    EXPECT_EQ(neighbours.count(game::fn::sprite_piece_burst), 0u) << "rate 0";
    run(1.0f, 0.0f);
    EXPECT_EQ(neighbours.count(game::fn::sprite_piece_burst), 0u) << "exactly 1.0";
    EXPECT_EQ(draws->order(), "");
    // Yaws 0 and 100: the second lies outside the window but uses its unit.
    write_f32(game::flutter_emitter::yaws, 0.0f);
    write_f32(game::flutter_emitter::yaws + 4, 100.0f);
    // Picks yaw number 1, the 100 planted above. The order UR afterwards shows that the second
    // real draw, which serves height and radius, is taken only once the direction has passed the
    // window.
    draws->script_u32({1});
    draws->script_unit({0.0f});
    run(1.5f, 0.0f);
    EXPECT_EQ(neighbours.count(game::fn::sprite_piece_burst), 0u);
    EXPECT_FLOAT_EQ(accumulator(), 0.5f);
    EXPECT_EQ(draws->order(), "UR");
    // Two units, both inside: two bursts of 15 to 35 sprites, 300 out along
    // yaw 0 (straight along z), under the emitter's tag and group.
    write_u64(0x800A0760, std::bit_cast<uint64_t>(300.0));  // radius base
    write_u8(emitter + 0x0C, 0x21);
    write_u8(emitter + 0x01, 1);
    std::vector<std::array<float, 3>> places;
    // Positions are copied out while the fake runs, when the block passed as the burst still holds
    // that burst's values. Reading them after the update could show the last burst twice.
    neighbours.fake(game::fn::sprite_piece_burst, [&](uint8_t* r, recomp_context*) {
        const vaddr d = neighbours.last(game::fn::sprite_piece_burst).address("burst");
        places.push_back({game::read_f32(r, d + 0x08), game::read_f32(r, d + 0x0C), game::read_f32(r, d + 0x10)});
    });
    draws->script_u32({0, 0});
    // 2.5 is spent down to 1.5 and then to 0.5, where it is no longer above 1. That makes two
    // bursts, with 0.5 carried into the next frame.
    run(2.5f, 0.0f);
    const auto bursts = neighbours.calls_to(game::fn::sprite_piece_burst);
    ASSERT_EQ(bursts.size(), 2u);
    for (uint32_t i = 0; i < 2; i++) {
        EXPECT_EQ(bursts[i].words({"tag", "group"}), (std::vector<uint32_t>{0x21, 1}));
        EXPECT_NEAR(places[i][0], 0.0f, 1e-2f);
        EXPECT_NEAR(places[i][2], 300.0f, 1e-2f);
    }
    EXPECT_EQ(draws->order(), "URRURR") << "direction, then the height and radius draw";
    EXPECT_FLOAT_EQ(accumulator(), 0.5f);
}

// One unit, its direction 10 inside the window of the camera's back yaw
// (200 - 180) x 0.5: the burst's height, radius, yaw base (truncated) and
// fixed ranges, from distinct game-data floats.
TEST_F(Flutter, ABurstTakesItsHeightRadiusAndYawBaseFromTheGameData) {
    // The camera's back yaw is now (200 - 180) x 0.5 = 10. The direction is 8 + 0.5 x 4 = 10 as
    // well, so the burst falls in the middle of the window.
    write_f32(cameras + 0x380, 200.0f);
    write_f32(0x800A0774, 0.5f);              // camera scale
    write_f32(0x800A0754, 0.5f);              // rate scale
    write_f32(frame_time, 0.5f);
    write_f32(game::flutter_emitter::yaws + 8, 8.0f);
    write_f32(0x800A0770, 4.0f);              // yaw spread
    write_f32(0x800A077C, 40.0f);             // height spread
    write_f32(0x800A0780, 60.0f);             // height base
    write_u64(0x800A0760, std::bit_cast<uint64_t>(300.0));  // radius base
    write_u64(0x800A0768, std::bit_cast<uint64_t>(200.0));  // radius spread
    write_f32(0x800A0788, 30.0f);
    write_f32(0x800A078C, 10.0f);
    write_f32(0x800A0790, 0.525f);
    std::vector<uint8_t> d;
    // The whole block is copied byte by byte during the call, and the fields are decoded from the
    // copy afterwards.
    neighbours.fake(game::fn::sprite_piece_burst, [&](uint8_t* r, recomp_context*) {
        const vaddr at = neighbours.last(game::fn::sprite_piece_burst).address("burst");
        for (uint32_t i = 0; i < game::flutter_emitter::ranges_size; i++) d.push_back(game::read_u8(r, at + i));
    });
    draws->script_u32({7});          // yaw 2
    // The first value spreads the yaw. The second is used twice, once for the height and once for
    // the radius, which is why both results below contain the same 0.25.
    draws->script_unit({0.5f, 0.25f});
    run(0.75f, 2.0f);                // 0.75 + 0.5 x 0.5 x 2: one unit
    EXPECT_FLOAT_EQ(accumulator(), 0.25f);
    ASSERT_EQ(d.size(), game::flutter_emitter::ranges_size);
    const float x = template_f32(d, 0x08), z = template_f32(d, 0x10);
    EXPECT_EQ(template_f32(d, 0x0C), 570.0f) << "0.25 x 40 + 60 + 500";
    EXPECT_NEAR(std::hypot(x, z), 350.0f, 0.01f) << "0.25 x 200 + 300";
    // The burst's direction of 10 is taken as radians here. atan2 answers between -pi and pi, so
    // the expected angle is brought into that range by two full turns: 10 - 12.566 = -2.566.
    EXPECT_NEAR(std::atan2(x, z), 10.0f - 4.0f * std::numbers::pi_v<float>, 1e-2f) << "along the yaw, in radians";
    EXPECT_EQ(static_cast<int16_t>(template_u16(d, 0x14)), 15) << "(10 + 30 - 10) x 0.525 = 15.75, truncated";
    EXPECT_EQ((std::vector<uint32_t>{template_u32(d, 0x00), template_u32(d, 0x04), template_u16(d, 0x16),
                                     template_u16(d, 0x18), template_u16(d, 0x1A), template_u16(d, 0x32)}),
              (std::vector<uint32_t>{15, 20, 12, 0xFFE9, 6, 550}));
}

// A sprite of set 87 (the template's first byte) at the burst's place,
// with the burst's colour, life and motion and a freshly drawn spin and
// sway in its tail.
TEST_F(Flutter, ASpawnedSpriteTakesSet87TheBurstsValuesAndItsSwayTail) {
    // Ten scripted reals feed the spawner: three for the starting angles, three for the spins,
    // then growth, sway yaw, phase rate and amplitude. The creator is faked, so its template can
    // be inspected and the tail read back from a known sprite address.
    constexpr vaddr params = 0x805A0000, sprite = 0x805A1000;
    game::write_vec3(rdram, params + 0x00, {1, 2, 3});
    game::write_vec3(rdram, params + 0x0C, {4, 5, 6});
    write_f32(params + 0x18, 0.75f);
    write_f32(params + 0x1C, -7.0f);
    write_u32(params + 0x20, 0x0A141E28);
    write_u32(params + 0x24, 0x00010226);  // its low half: 550 ticks
    write_f32(params + 0x28, 11.0f);
    write_f32(params + 0x2C, 12.0f);
    write_f32(params + 0x30, -8.0f);
    // A1, B1, C1 .. C3 and the sway floats all distinct, so a factor taken
    // for another or a sum grouped otherwise shows.
    const float spins[9] = {2.0f, 3.0f, 0.5f, 4.0f, 1.0f, 2.0f, -3.0f, 5.0f, 1.5f};
    for (uint32_t i = 0; i < 9; i++) write_f32(0x800A0710 + 4 * i, spins[i]);
    const float sway[6] = {0.5f, 3.0f, 0.25f, 2.0f, 0.5f, 4.0f};  // growth scale, phase rate a, b, amplitude a, b, scale
    for (uint32_t i = 0; i < 6; i++) write_f32(0x800A0734 + 4 * i, sway[i]);
    std::vector<uint8_t> templ;
    // The template is copied during the call. The address returned matters too, because the
    // spawner writes the sprite's tail into whatever the creator hands back.
    neighbours.fake(game::fn::sprite_effect_create_std, [&](uint8_t* r, recomp_context* c) {
        const vaddr source = neighbours.last(game::fn::sprite_effect_create_std).address("source");
        for (uint32_t i = 0; i < 0x48; i++) templ.push_back(game::read_u8(r, source + i));
        c->r2 = game::reg_of(sprite);
    });
    draws->script_unit({0.5f, 0.25f, 0.0f, 0.5f, 0.25f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(U32(call(game::flutter_sprite_spawn, params, 0x21u, 3u)), sprite);
    ASSERT_EQ(templ.size(), 0x48u);
    const auto word = [&](uint32_t at) {
        return uint32_t{templ[at]} << 24 | uint32_t{templ[at + 1]} << 16 | uint32_t{templ[at + 2]} << 8 | templ[at + 3];
    };
    const auto real = [&](uint32_t at) { return std::bit_cast<float>(word(at)); };
    EXPECT_EQ(templ[0x00], 87u) << "the sprite set";
    EXPECT_EQ(word(0x00) & 0xFFFF, 0x2D03u);
    EXPECT_EQ(word(0x04) >> 16, 550u);
    // The colour word keeps its three upper bytes and gets 0xFF as its lowest. The burst's own low
    // byte, 0x28, appears instead as the top byte of the word at 0x44.
    EXPECT_EQ(word(0x10), 0x0A141EFFu);
    // The size pair and the position come straight from the burst. The angles are the first three
    // draws times 360: 0.5, 0.25 and 0 give 180, 90 and 0.
    EXPECT_EQ((std::vector<float>{real(0x14), real(0x18), real(0x1C), real(0x20), real(0x24), real(0x28), real(0x2C), real(0x30)}),
              (std::vector<float>{11, 12, 1, 2, 3, 180, 90, 0}));
    EXPECT_EQ(word(0x40), 0x000C03E1u);
    EXPECT_EQ(word(0x44), 0x28FF0006u);
    const auto made = neighbours.calls_to(game::fn::sprite_effect_create_std).at(0);
    EXPECT_EQ(made.words({"motion", "motion2", "end", "builder", "flip", "tail", "tag", "group"}),
              (std::vector<uint32_t>{19, 30, 0, 17, 0, 64, 0x21, 3}))
        << "no end handler: kind 0, not 255";
    std::vector<float> tail;
    // The tail is 16 floats, the 64 bytes asked for in the create call, and starts 0x110 into the
    // sprite. The burst's floats at 0x1C and 0x18 land in the opposite order, -7 before 0.75.
    for (uint32_t i = 0; i < 16; i++) tail.push_back(f32(sprite + 0x110 + 4 * i));
    // Spins (0.5 x 2 + 3) x 0.5, (0.25 x 4 + 1) x 2, (0.75 x -3 + 5) x 1.5;
    // growth (0.5 x 206 + 58) x 0.5; yaw 0.5 x 360; phase rate 0.5 x 3 x
    // 0.25; amplitude (0.5 x 2 + 0.5) x 4.
    EXPECT_EQ(tail, (std::vector<float>{4, 5, 6, -7, 0.75f, 2, 4, 4.125f, 0, 0, 80.5f, 180, 0, 0.375f, 6, -8}));
}

// The quad: its corners turned by the angles (none here) about the
// position, moved by the sway only while falling, into this frame's half of
// the viewport's scratch block; a fresh block first takes the template
// vertices in both halves.
TEST_F(Flutter, VerticesPlaceTheQuadInThisFramesHalf) {
    namespace fs = game::flutter_sprite;
    namespace ft = game::flutter_tail;
    // The sprite is zeroed first, so its scratch slots are null and the first call has to make a
    // block. The angles are 0 as well, which leaves the quad unturned.
    constexpr vaddr sprite = 0x805B0000;
    for (uint32_t i = 0; i < 0x200; i += 4) write_u32(sprite + i, 0);
    game::store(rdram, sprite, fs::width, 10.0f);
    game::store(rdram, sprite, fs::height, 5.0f);
    game::write_vec3(rdram, sprite + fs::position, {100, 200, 300});
    game::write_vec3(rdram, sprite + fs::sway, {1, 2, 3});
    // Each template vertex gets its own colour word, so a vertex copied from the wrong place
    // shows. The vertex routine rewrites the positions on each call, but these words reach the
    // block only through the copy made when it is new.
    for (uint32_t v = 0; v < 4; v++) write_u32(sprite + fs::vertices + 16 * v + 12, 0x11223300 + v);
    game::write_vec3(rdram, sprite + ft::velocity, {0, -1, 0});
    write_u8(game::frame_parity, 0);
    // View 2 uses the third scratch slot, 8 bytes in. Parity picks the half that is written, so
    // that two successive frames do not share vertices.
    const vaddr half = U32(call(game::flutter_sprite_vertices, sprite, 2u));
    const vaddr block = read_u32(sprite + fs::scratch_slots + 8);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(half, block + 64) << "parity 0: the second half";
    const auto vertex = [&](vaddr v) {
        return std::vector<int>{static_cast<int16_t>(read_u16(v)), static_cast<int16_t>(read_u16(v + 2)),
                                static_cast<int16_t>(read_u16(v + 4)), read_u16(v + 6)};
    };
    // Width and height are half sizes measured from the centre. With the sway of (1, 2, 3) added,
    // the corners are 100 + 10 + 1 = 111 and 100 - 10 + 1 = 91 in x, 207 and 197 in y, and 303 in
    // depth.
    const std::vector<int> falling[4] = {{111, 207, 303, 0}, {91, 207, 303, 0}, {91, 197, 303, 0}, {111, 197, 303, 0}};
    for (uint32_t v = 0; v < 4; v++) {
        EXPECT_EQ(vertex(half + 16 * v), falling[v]) << v;
        EXPECT_EQ(read_u32(half + 16 * v + 12), 0x11223300 + v) << "the template's colours";
        EXPECT_EQ(read_u32(block + 16 * v + 12), 0x11223300 + v) << "both halves filled";
    }
    // Rising: no sway; the block is kept and the other half left alone.
    game::write_vec3(rdram, sprite + ft::velocity, {0, 1, 0});
    write_u8(game::frame_parity, 1);
    // Marks the existing block. If the second call copied the template again, or made a fresh
    // block, the mark would be gone.
    write_u32(block + 12, 0x55555555);
    EXPECT_EQ(U32(call(game::flutter_sprite_vertices, sprite, 2u)), block);
    EXPECT_EQ(vertex(block), (std::vector<int>{110, 205, 300, 0}));
    EXPECT_EQ(read_u32(block + 12), 0x55555555u) << "not copied again";
    // The half written for the other parity still holds the swayed corners, so drawing one frame
    // leaves the previous frame's vertices intact.
    EXPECT_EQ(vertex(block + 64), falling[0]);

    // Still rising, turned a quarter about x alone: every corner keeps the
    // centre's height, its depth spread by the half height 5.
    test::plant_game_maths(rdram);
    // Only the x angle is set. The corners are stored as whole numbers, hence the tolerance of 1
    // in height and a depth spread of at least 4 where the exact figure is 5.
    write_f32(sprite + fs::angles, 90.0f);
    write_u8(game::frame_parity, 0);
    call(game::flutter_sprite_vertices, sprite, 2u);
    for (uint32_t v = 0; v < 4; v++) {
        const std::vector<int> c = vertex(block + 64 + 16 * v);
        EXPECT_NEAR(c[1], 200, 1) << v;
        EXPECT_GE(std::abs(c[2] - 300), 4) << v;
    }
}

// Two ticks in a frame of half a time unit: the fall, then the damping once
// per tick on x and z (and on y while rising), the spin once per frame.
TEST_F(Flutter, MotionDampsOncePerTickAndSpinsOncePerFrame) {
    // The terminal speed is far below the speeds reached here, so the clamp cannot disturb the
    // figures. Time and ticks differ (0.5 and 2) so that a term scaled by the wrong one gives
    // another number.
    constexpr vaddr sprite = 0x80592000;
    namespace ft = game::flutter_tail;
    namespace fs = game::flutter_sprite;
    game::write_vec3(rdram, sprite + fs::position, {100, 200, 300});
    game::write_vec3(rdram, sprite + ft::velocity, {4, 8, 2});
    game::write_vec3(rdram, sprite + fs::angles, {10, 20, 30});
    game::write_vec3(rdram, sprite + ft::spin, {1, 2, 3});
    game::store(rdram, sprite, ft::gravity, -2.0f);
    game::store(rdram, sprite, ft::damping, 0.5f);
    game::store(rdram, sprite, ft::terminal, -100.0f);
    write_u32(frame_ticks, 2);
    write_f32(frame_time, 0.5f);
    EXPECT_EQ(call(game::flutter_sprite_motion, sprite), 1u);
    const game::Vec3 p = game::read_vec3(rdram, sprite + fs::position), v = game::read_vec3(rdram, sprite + ft::velocity);
    const game::Vec3 a = game::read_vec3(rdram, sprite + fs::angles);
    // The position uses the velocity from before the damping: x is 100 + 4 x 0.5 = 102, and y is
    // 200 + 4 - 0.25 = 203.75.
    EXPECT_EQ((std::vector<float>{p.x, p.y, p.z}), (std::vector<float>{102.0f, 203.75f, 301.0f}))
        << "y + 8 x 0.5 + 0.5 x -2 x 0.5 x 0.5";
    // The fall is applied first: 8 - 2 x 0.5 = 7. Two ticks of 0.5 then leave a quarter of it,
    // 1.75. Damping before the fall would give 2 - 1 = 1 instead.
    EXPECT_EQ((std::vector<float>{v.x, v.y, v.z}), (std::vector<float>{1.0f, 1.75f, 0.5f})) << "damped twice, y after the fall";
    // The spin is added whole, scaled neither by the half time unit nor by the two ticks.
    EXPECT_EQ((std::vector<float>{a.x, a.y, a.z}), (std::vector<float>{11.0f, 22.0f, 33.0f}));
}

TEST_F(Flutter, ASpriteSwaysOnlyWhileItFalls) {
    constexpr vaddr sprite = 0x80590000;
    namespace ft = game::flutter_tail;
    write_f32(0x800A074C, 0.0f);  // pitch offset
    write_f32(0x800A0750, 6.2831855f);
    game::write_vec3(rdram, sprite + ft::velocity, {0.0f, 5.0f, 0.0f});
    game::store(rdram, sprite, ft::gravity, -1.0f);
    // A damping of 1 leaves the speed alone, so gravity and the terminal speed are the only things
    // that change it in this test.
    game::store(rdram, sprite, ft::damping, 1.0f);
    game::store(rdram, sprite, ft::terminal, -2.0f);
    game::store(rdram, sprite, ft::sway_growth, 3.0f);
    game::store(rdram, sprite, ft::amplitude, 0.5f);
    game::store(rdram, sprite, ft::phase_rate, 1.0f);
    game::store(rdram, sprite, ft::sway_yaw, 1.5707964f);  // a quarter turn: the sway leans along x
    write_u32(frame_ticks, 1);
    // After the first update the sprite is still moving up, and neither the sway vector nor its
    // length may have started to grow.
    EXPECT_EQ(call(game::flutter_sprite_motion, sprite), 1u);
    EXPECT_EQ(f32(sprite + game::flutter_sprite::sway), 0.0f) << "rising: no sway";
    EXPECT_EQ(game::load(rdram, sprite, ft::sway_length), 0.0f);
    // Enough frames to pass through the top and reach the cap. Gravity goes on pulling after that,
    // so an exact -2 at the end shows the clamp at work.
    for (int i = 0; i < 10; i++) call(game::flutter_sprite_motion, sprite);
    EXPECT_EQ(f32(sprite + ft::velocity + 4), -2.0f) << "no faster than the terminal speed";
    EXPECT_GT(game::load(rdram, sprite, ft::sway_length), 0.0f) << "the sway grows while falling";
    const game::Vec3 sway = game::read_vec3(rdram, sprite + game::flutter_sprite::sway);
    EXPECT_GT(std::fabs(sway.x) + std::fabs(sway.y) + std::fabs(sway.z), 0.0f);
    // Turned by its yaw, tipped by the small swing of its pitch.
    EXPECT_GT(std::fabs(sway.x), std::fabs(sway.y));
    EXPECT_LT(std::fabs(sway.z), 0.01f * std::fabs(sway.x));
}

// Drives one flash controller a frame at a time, with its sound and its light messages recorded.
// The level follows the countdown in bands: an ease-in from 330 up, a strobe below that, a fall
// from 300 to 60, and a flicker at the end.
class Flashes : public AmbientEffects {
protected:
    static constexpr vaddr controller = 0x80590000, owner = 0x80591000;
    void SetUp() override {
        AmbientEffects::SetUp();
        // The flash sound gives its handle and the lights' message leaves a
        // count in v0: neither is the controller's result, 0 every frame.
        neighbours.fake(game::fn::sound_play, 77);
        neighbours.fake(game::fn::light_controllers_message);
        write_f32(game::flash_controller::ease, 0.5f);
    }
    // Countdown and level are set anew on each call, but the rest of the controller carries over
    // from frame to frame. That is what lets consecutive calls show whether the sound and the on
    // and off messages are repeated.
    void frame(int32_t countdown, int32_t level, uint32_t ticks) {
        game::store(rdram, controller, game::flash_controller::countdown, countdown);
        game::store(rdram, controller, game::flash_controller::level, level);
        write_u32(frame_ticks, ticks);
        EXPECT_EQ(call(game::light_flash_controller_update, controller, owner), 0u);
    }
    // The messages in the order they were sent: 0x40 when the flash lights up and 0x41 when it
    // goes dark.
    std::vector<uint32_t> messages() {
        std::vector<uint32_t> out;
        for (const auto& c : neighbours.calls_to(game::fn::light_controllers_message)) out.push_back(c.u32("message"));
        return out;
    }
    uint8_t look() { return game::load(rdram, controller, game::flash_controller::look); }
};

// Two ticks against a countdown of 1 stop at 0 and do not go negative. The level still comes from
// the countdown before the ticks were taken off, so this frame is lit and only the next one is
// dark.
TEST_F(Flashes, TheLastTickStillFlickersThenGoesDark) {
    // The look the controller falls back to when dark. The lit look in this test is 2, so the two
    // cannot be confused.
    write_u8(controller + 0x13, 12);
    // The first draw is the flicker's, where a low bit of 1 means lit. The second picks the sound,
    // added to 0x44B.
    draws->script_u32({1, 3});
    frame(1, 0, 2);
    EXPECT_EQ(game::load(rdram, controller, game::flash_controller::countdown), 0);
    EXPECT_EQ(game::load(rdram, controller, game::flash_controller::level), 1) << "1/60 x 0.25 x 255";
    EXPECT_EQ(look(), 2);
    ASSERT_EQ(neighbours.count(game::fn::sound_play), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play)[0].u32("id"), 0x44Bu + 3);
    frame(0, 1, 2);
    EXPECT_EQ(look(), 12);
    EXPECT_EQ(messages(), (std::vector<uint32_t>{0x40, 0x41}));
}

TEST_F(Flashes, TwoLitFramesPlayOneSoundAndTellTheLightsOnce) {
    write_u8(controller + 0x13, 12);
    // The second frame finds the flash already lit, so it must neither play the sound nor send
    // 0x40 again.
    frame(200, 0, 1);
    frame(199, 200, 1);
    EXPECT_EQ(neighbours.count(game::fn::sound_play), 1u);
    EXPECT_EQ(messages(), (std::vector<uint32_t>{0x40}));
    // A flicker frame with a low bit of 0: dark, told off once.
    draws->script_u32({0});
    frame(30, 100, 1);
    draws->script_u32({0});
    frame(29, 0, 1);
    EXPECT_EQ(messages(), (std::vector<uint32_t>{0x40, 0x41}));
    // The strobe band: from a stored 63 the levels climb by a quarter and
    // fall back below.
    std::vector<int32_t> levels;
    int32_t level = 63;
    for (int i = 0; i < 5; i++) {
        // A countdown of 320 lies in the strobe band, and the level is fed back in from the
        // previous frame. Each frame adds a quarter of 255 and truncates: 63 + 63.75 gives 126.
        // From 252 the sum passes full, and the level restarts at a quarter, 63.
        frame(320, level, 1);
        level = game::load(rdram, controller, game::flash_controller::level);
        levels.push_back(level);
    }
    EXPECT_EQ(levels, (std::vector<int32_t>{126, 189, 252, 63, 126}));
}

// From 330 ticks up the level eases towards full by the game-data factor
// (0.5 here); from 300 down to 60 it falls from 1.0 to 0.25 with the
// countdown. The sound and the lights' message carry their fixed words.
TEST_F(Flashes, EaseInThenFallWithTheCountdown) {
    write_u8(controller + 0x13, 12);
    // Ease-in halves the distance to full: 0 gives 127, and 127 gives 191. The fall depends on the
    // countdown alone: 180 is halfway from 300 to 60, so 0.625 x 255 = 159, and 60 gives 0.25 x
    // 255 = 63 whatever level was stored. The row at 330 belongs to the ease-in.
    const struct {
        int32_t countdown, stored, level;
    } rows[] = {{400, 0, 127}, {400, 127, 191}, {330, 255, 255}, {299, 0, 254}, {180, 0, 159}, {60, 255, 63}};
    for (const auto& r : rows) {
        frame(r.countdown, r.stored, 1);
        EXPECT_EQ(game::load(rdram, controller, game::flash_controller::level), r.level) << r.countdown << " " << r.stored;
    }
    const auto sound = neighbours.calls_to(game::fn::sound_play).at(0);
    EXPECT_EQ(sound.words({"volume", "pan", "pitch", "fx"}), (std::vector<uint32_t>{0x7D00, 0x40, 0, 0}));
    const auto told = neighbours.calls_to(game::fn::light_controllers_message).at(0);
    EXPECT_EQ(told.words({"type", "message", "value"}), (std::vector<uint32_t>{17, 0x40, 0}));
}

// Six child slots hang off one object; each child points at a light record of 52 bytes, and slot 2
// is left empty. Each ray test is faked as a hit at (10, 20, 30) with distance 100, so positions
// and levels written to the lights can be foretold.
class RayLights : public AmbientEffects {
protected:
    static constexpr vaddr lights = 0x80592000, children = 0x80593000, data = 0x80594000;
    void SetUp() override {
        AmbientEffects::SetUp();
        namespace rl = game::ray_lights;
        object = spawn(300, -1, -1, -1, 0, 30, 0x48);
        // The directions differ in x by child number, which shows which ray a recorded test
        // belongs to. The path a light is reached by is object, child, then the pointer at child +
        // 0x14, so the empty slot must be skipped before that pointer is read.
        for (uint32_t i = 0; i < 6; i++) {
            // Each ray its own way down, turned by the object's angles (none here).
            game::write_vec3(rdram, rl::directions + 12 * i, {0.1f * static_cast<float>(i), -1.0f, 0.3f});
            // Slot 2 holds no child.
            const vaddr child = i == 2 ? 0 : children + 0x40 * i;
            write_u32(object + rl::children + 4 * i, child);
            if (child != 0) write_u32(child + 0x14, lights + 52 * i);
        }
        game::store(rdram, object, rl::level_factor, 3.0f);
        game::store(rdram, object, rl::owner_key, 77u);
        neighbours.fake(game::fn::col_segment_test, [this](uint8_t* r, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::col_segment_test);
            const test::DeclaredCall call = received;
            game::write_f32(r, call.address("out_x"), 10.0f);
            game::write_f32(r, call.address("out_y"), 20.0f);
            game::write_f32(r, call.address("out_z"), 30.0f);
            // The distance drives the light's level: it is multiplied by the object's level
            // factor, 3 here, and stored in one byte.
            game::write_f32(r, received.address("out_distance"), 100.0f);
            c->r2 = 1;
        });
    }
    uint8_t off(uint32_t i) { return read_u8(lights + 52 * i + game::ray_lights::light_off); }
    vaddr object = 0;
};

// Messages 48 and 49 switch the lights on and off, but only when the first word of their data
// equals the owner key, 77. A wrong key is tried before each switch, so the state must be seen to
// stay put first.
TEST_F(RayLights, OnlyTheOwnersKeySwitchesThemAndLevelsWrap) {
    write_u32(data, 5);
    call(game::ray_lights_message, object, data, 48u);
    EXPECT_EQ(game::load(rdram, object, game::ray_lights::flags), 0) << "another key";
    // While switched off, an update still has work to do: it marks the lights off, and casts no
    // rays.
    call(game::ray_lights_update, object);
    EXPECT_EQ(off(0), 1) << "off: lights off";
    EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 0u);
    write_u32(data, 77);
    call(game::ray_lights_message, object, data, 48u);
    call(game::ray_lights_update, object);
    EXPECT_EQ(neighbours.count(game::fn::col_segment_test), 5u) << "the empty slot is skipped";
    // Calls are recorded only for filled slots. Index 1 is still child 1, but from index 2 on the
    // call number runs one behind the slot number.
    const test::DeclaredCall ray = neighbours.calls_to(game::fn::col_segment_test)[1];
    EXPECT_EQ((std::vector<float>{ray.f32("dx"), ray.f32("dy"), ray.f32("dz")}), (std::vector<float>{0.1f, -1.0f, 0.3f}))
        << "child 1's ray";
    EXPECT_EQ(off(0), 0);
    // The hit point goes into the light record as whole halfwords, here the x and the z of the
    // faked hit.
    EXPECT_EQ(read_u16(lights + 0x0E), 10);
    EXPECT_EQ(read_u16(lights + 0x12), 30);
    // 300 does not fit in the byte and is not held at 255; it wraps to 44.
    EXPECT_EQ(read_u8(lights + 0x2F), 300 % 256) << "3 x 100 keeps its low byte";
    // Half a turn about x, none about z: the rays point up and back.
    game::write_vec3(rdram, object + game::ray_lights::angles, {180.0f, 0.0f, 0.0f});
    neighbours.clear_calls();
    call(game::ray_lights_update, object);
    const test::DeclaredCall turned = neighbours.calls_to(game::fn::col_segment_test).at(1);
    EXPECT_NEAR(turned.f32("dx"), 0.1f, 1e-5f);
    EXPECT_NEAR(turned.f32("dy"), 1.0f, 1e-5f);
    EXPECT_NEAR(turned.f32("dz"), -0.3f, 1e-5f);
    write_u32(data, 5);
    call(game::ray_lights_message, object, data, 49u);
    EXPECT_EQ(game::load(rdram, object, game::ray_lights::flags), 1) << "another key";
    write_u32(data, 77);
    call(game::ray_lights_message, object, data, 49u);
    EXPECT_EQ(game::load(rdram, object, game::ray_lights::flags), 0);
}

// On, each angle turns by its own spin times the frame time, and the rays
// are turned by the matrix of the new angles.
TEST_F(RayLights, TheAnglesTurnByTheirSpinsOverTheFrameTime) {
    namespace rl = game::ray_lights;
    // Switched on directly through the flags, without a message. The expected angles are 10 + 2 x
    // 0.5 = 11, 20 - 3 x 0.5 = 18.5 and 30 + 5 x 0.5 = 32.5.
    game::store(rdram, object, rl::flags, uint8_t{1});
    game::write_vec3(rdram, object + rl::angles, {10.0f, 20.0f, 30.0f});
    game::write_vec3(rdram, object + rl::spin, {2.0f, -3.0f, 5.0f});
    write_f32(frame_time, 0.5f);
    call(game::ray_lights_update, object);
    EXPECT_EQ((std::vector<float>{f32(object + rl::angles), f32(object + rl::angles + 4), f32(object + rl::angles + 8)}),
              (std::vector<float>{11.0f, 18.5f, 32.5f}));
    constexpr vaddr m = 0x80595000, d = 0x80595100;
    // The expected ray is worked out by the game's own matrix routines from the new angles, which
    // allows an exact comparison. Rays turned by the angles from before the update would not
    // match.
    game::fn::mtx_from_angles(rdram, &ctx, game::into(m), 11.0f, 18.5f, 32.5f);
    game::fn::mtx_xform_point(rdram, &ctx, game::ptr(m), 0.1f, -1.0f, 0.3f, game::into(d), game::into(d + 4),
                              game::into(d + 8));
    const test::DeclaredCall ray = neighbours.calls_to(game::fn::col_segment_test).at(1);
    EXPECT_EQ((std::vector<float>{ray.f32("dx"), ray.f32("dy"), ray.f32("dz")}),
              (std::vector<float>{f32(d), f32(d + 4), f32(d + 8)}))
        << "child 1's ray";
}

// A ray that meets nothing puts its light out; messages 50 and 78 set the
// spin (50 also the level factor), 79 destroys the object, others do
// nothing; both destroy handlers take every child with them first.
TEST_F(RayLights, MissesSpinMessagesAndTheDestroyHandlers) {
    namespace rl = game::ray_lights;
    game::store(rdram, object, rl::flags, uint8_t{1});
    uint32_t ray = 0;
    neighbours.fake(game::fn::col_segment_test, [&](uint8_t* r, recomp_context* c) {
        game::write_f32(r, neighbours.last(game::fn::col_segment_test).address("out_distance"), 10.0f);
        // The third test belongs to child 3, because slot 2 makes none.
        c->r2 = ray++ == 2 ? 0 : 1;  // child 3's ray misses
    });
    // The light is marked lit beforehand, so the off mark checked after the update can only come
    // from the miss. Child 4 being lit shows that one miss does not end the loop.
    write_u8(lights + 52 * 3 + rl::light_off, 0);
    call(game::ray_lights_update, object);
    EXPECT_EQ(off(3), 1);
    EXPECT_EQ(off(4), 0);

    const std::array<float, 3> reset{1.5f, -2.5f, 3.5f};
    // The message data and the reset rates hold different numbers, so it can be told which source
    // a message used: 50 takes its spin from the data, 78 from the game's own reset rates.
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(data + 4 * i, 10.0f + static_cast<float>(i));
        write_f32(rl::reset_rates + 4 * i, reset[i]);
    }
    write_f32(data + 12, 0.25f);
    const auto spin = [&] { return std::array<float, 3>{f32(object + rl::spin), f32(object + rl::spin + 4), f32(object + rl::spin + 8)}; };
    call(game::ray_lights_message, object, data, 50u);
    EXPECT_EQ(spin(), (std::array<float, 3>{10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(game::load(rdram, object, rl::level_factor), 0.25f);
    call(game::ray_lights_message, object, data, 78u);
    EXPECT_EQ(spin(), reset);
    EXPECT_EQ(game::load(rdram, object, rl::level_factor), 0.25f) << "78 sets only the spin";
    neighbours.fake_all(game::fn::object_destroy, game::fn::simple_object_destroy_free, game::fn::simple_object_destroy_retire);
    neighbours.clear_calls();
    // A message the object does not know: no call goes out and the spin keeps its reset values.
    call(game::ray_lights_message, object, data, 77u);
    EXPECT_EQ(neighbours.calls().size(), 0u);
    EXPECT_EQ(spin(), reset);
    call(game::ray_lights_message, object, data, 79u);
    ASSERT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(neighbours.last(game::fn::object_destroy).address("object"), object);

    std::vector<vaddr> expected;
    // Children in slot order, without the empty slot. The handlers must destroy them before they
    // give up the object that holds the slots.
    for (uint32_t i = 0; i < 6; i++) {
        if (i != 2) expected.push_back(children + 0x40 * i);
    }
    const struct {
        recomp_func_t* handler;
        vaddr last;
    } handlers[] = {{game::ray_lights_destroy_free, game::fn::simple_object_destroy_free.address},
                    {game::ray_lights_destroy_retire, game::fn::simple_object_destroy_retire.address}};
    for (const auto& [handler, last] : handlers) {
        // The destroy routines are faked, so the object and its child slots outlive the first
        // handler and serve for the second. Each run must make six calls: five for the children,
        // then the handler's own final routine with the object itself.
        neighbours.clear_calls();
        call(handler, object);
        std::vector<vaddr> destroyed;
        for (const auto& d : neighbours.calls_to(game::fn::object_destroy)) destroyed.push_back(d.address("object"));
        EXPECT_EQ(destroyed, expected) << "every child but the empty slot";
        ASSERT_EQ(neighbours.calls().size(), 6u);
        EXPECT_EQ(neighbours.calls().back().vram, last);
        EXPECT_EQ(neighbours.calls().back().args[0], object);
    }
}

// Strobe flashes live on the ordinary object lists, and a separate byte counts how many are alive.
// The tests check that spawning and both ways of destroying keep that byte in step.
class Strobes : public AmbientEffects {
protected:
    void SetUp() override {
        AmbientEffects::SetUp();
        namespace sd = game::simple_object_data;
        // Both tables are indexed by object kind at 4 bytes an entry, so only the entries of the
        // strobe kind are filled here.
        write_u32(sd::kind_destroy + 4 * game::strobe::kind, 0x150D227C);
        write_u32(sd::kind_free + 4 * game::strobe::kind, 0x150D22A8);
        write_u8(count, 0);
    }
    // Collects the strobes from both groups' lists and returns the first, or 0 if there is none.
    // The lists hold other kinds as well, such as the spawner, hence the filter. The addresses are
    // gathered before a test destroys anything, as a walk through a list being changed could lose
    // its next link.
    vaddr strobes(std::vector<vaddr>& out) {
        out.clear();
        for (uint32_t group = 0; group < 2; group++) {
            for (vaddr o = read_u32(game::object_list_head(group, so::object_class)); o != 0;
                 o = read_u32(o + game::listed_object::next)) {
                if (game::load(rdram, o, so::kind) == game::strobe::kind) out.push_back(o);
            }
        }
        return out.empty() ? 0 : out[0];
    }
    static constexpr vaddr count = game::emission_data::light_flag;
};

TEST_F(Strobes, TheCountFollowsTheLiveFlashes) {
    // Lifetime 30, on for 2.0 and off for 3.0, alphas 200 and 10, tag 0x21 and group 1. The times
    // are floats passed as raw bits in integer slots.
    for (int i = 0; i < 2; i++) {
        call(game::strobe_spawn, 30u, game::float_bits(2.0f), game::float_bits(3.0f), 200u, 10u, 0x21u, 1u);
    }
    std::vector<vaddr> live;
    strobes(live);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(read_u8(count), 2);
    destroy(live[0]);
    EXPECT_EQ(read_u8(count), 1) << "one left";
    destroy(live[1]);
    EXPECT_EQ(read_u8(count), 0);
}

TEST_F(Strobes, APhaseOnTheOnTimeIsOnAndOutranksTheFlicker) {
    namespace lg = game::light_globals;
    // Built by hand and not by the spawn routine, so the period has to be stored as well: it is
    // the sum of the two times, 2 + 3 = 5.
    const vaddr o = spawn(30, -1, -1, -1, 1, game::strobe::kind, 24);
    game::store(rdram, o, game::strobe::on_time, 2.0f);
    game::store(rdram, o, game::strobe::off_time, 3.0f);
    game::store(rdram, o, game::strobe::period, 5.0f);
    struct Row {
        float phase, frame_time;
        uint8_t state;
        float phase_after;
    };
    // The phase moves first and is then compared. 1 + 1 = 2 equals the on time and still counts as
    // on; 2.5 is past it and off; 4 + 12 = 16 wraps over three periods to 1 and is on again.
    const Row rows[] = {{1.0f, 1.0f, 1, 2.0f}, {2.0f, 0.5f, 0, 2.5f}, {4.0f, 12.0f, 1, 1.0f}};
    for (const Row& r : rows) {
        game::store(rdram, o, game::strobe::phase, r.phase);
        write_f32(frame_time, r.frame_time);
        // The priority is cleared as at the start of a frame, since a request left by an earlier
        // row would otherwise compete with this one.
        write_u8(lg::ambient_priority, 0);
        call(game::strobe_update, o);
        EXPECT_EQ(game::load(rdram, o, game::strobe::state), r.state) << r.phase;
        EXPECT_FLOAT_EQ(game::load(rdram, o, game::strobe::phase), r.phase_after);
    }
    // While lit the flicker's priority-0 request loses.
    const vaddr flicker = spawn(300, -1, -1, -1, 0, 30, 12);
    // With a rate of 1 the level reaches its target in a single update, so it lies within the
    // range that targets are drawn from.
    write_f32(game::ambient_flicker::rate_a, 1.0f);
    call(game::ambient_flicker_update_a, flicker);
    EXPECT_EQ(read_u8(lg::ambient_color), 255);
    EXPECT_EQ(read_u8(lg::ambient_priority), 255);
    // With the strobe's claim gone, the same flicker call now gets its colour through. Its level
    // must lie between 50 and 123, the outer ends of this variant's dim and bright ranges.
    write_u8(lg::ambient_priority, 0);
    call(game::ambient_flicker_update_a, flicker);
    const float level = f32(flicker + game::ambient_flicker::level);
    EXPECT_GE(level, 50.0f);
    EXPECT_LE(level, 123.0f);
    EXPECT_EQ(read_u8(lg::ambient_color), static_cast<uint8_t>(level));
}

// On, a white overlay at the on alpha; off, a black one at the off alpha;
// in the view as a signed halfword, handing back the list's new end. The
// free-form destroy lowers the live count too.
TEST_F(Strobes, TheDrawAndTheFreeFormDestroy) {
    namespace sb = game::strobe;
    const vaddr o = spawn(30, -1, -1, -1, 1, sb::kind, 24);
    game::store(rdram, o, sb::alpha_on, uint8_t{200});
    game::store(rdram, o, sb::alpha_off, uint8_t{10});
    // The fill routine's answer is what the draw must hand on as the list's new end. If it
    // returned its own start, the commands of the overlay would be overwritten.
    neighbours.fake(game::fn::viewport_fill_rect, game::reg_of(dl + 0x40));
    for (const uint8_t state : {uint8_t{1}, uint8_t{0}}) {
        game::store(rdram, o, sb::state, state);
        EXPECT_EQ(U32(call(game::strobe_draw, dl, o, 0xFFFFu)), dl + 0x40);
        const uint32_t grey = state == 1 ? 255 : 0;
        // The view argument 0xFFFF arrives as 0xFFFFFFFF: it is widened as a signed halfword, -1,
        // and not as 65535.
        EXPECT_EQ(neighbours.last(game::fn::viewport_fill_rect).words({"list", "alpha", "red", "green", "blue", "view"}),
                  (std::vector<uint32_t>{dl, state == 1 ? 200u : 10u, grey, grey, grey, 0xFFFFFFFFu}))
            << int{state};
    }
    neighbours.fake(game::fn::simple_object_destroy_free);
    // Starts at 2, so that the drop to 1 differs from the byte simply being cleared.
    write_u8(count, 2);
    call(game::strobe_destroy_free, o);
    EXPECT_EQ(read_u8(count), 1);
    EXPECT_EQ(neighbours.last(game::fn::simple_object_destroy_free).address("object"), o);
}

// Ranges of 0 or more: the lifetime draw first (13 % 6 + 25), then the
// countdown (22 % 10 + 40); the flash starts off at phase 0 with the sum of
// its times as its period.
TEST_F(Strobes, TheSpawnerDrawsTheLifetimeThenTheInterval) {
    namespace sw = game::strobe_spawner;
    namespace sb = game::strobe;
    // A range of n allows n + 1 values, which is why a range of 5 divides by 6 and a range of 9 by
    // 10.
    const vaddr spawner = spawn(300, -1, -1, -1, 0, 30, 28);
    game::store(rdram, spawner, sw::interval_base, 40);
    game::store(rdram, spawner, sw::interval_range, 9);
    game::store(rdram, spawner, sw::life_base, int16_t{25});
    game::store(rdram, spawner, sw::life_range, int16_t{5});
    game::store(rdram, spawner, sw::countdown, 0);
    game::store(rdram, spawner, sw::on_time, 2.0f);
    game::store(rdram, spawner, sw::off_time, 3.5f);
    // The two numbers also settle the order. Taken the other way round, they would give a lifetime
    // of 22 % 6 + 25 = 29 and a countdown of 13 % 10 + 40 = 43.
    draws->script_u32({13, 22});
    call(game::strobe_spawner_update, spawner);
    std::vector<vaddr> live;
    ASSERT_NE(strobes(live), 0u);
    EXPECT_EQ(game::load(rdram, live[0], so::timer), 26);
    EXPECT_EQ(game::load(rdram, spawner, sw::countdown), 42);
    EXPECT_EQ(game::load(rdram, live[0], sb::period), 5.5f);
    EXPECT_EQ(game::load(rdram, live[0], sb::phase), 0.0f);
    EXPECT_EQ(game::load(rdram, live[0], sb::state), 0);
}

TEST_F(Strobes, TheSpawnerFiresPastItsCountdownAndARangeOfMinusOneGivesTheBase) {
    namespace sw = game::strobe_spawner;
    // A range of -1 makes the number of choices 0, which cannot be divided by. The spawner has to
    // use the base as it stands, 25 for the lifetime and 40 for the countdown.
    const vaddr spawner = spawn(300, -1, -1, -1, 0, 30, 28);
    game::store(rdram, spawner, sw::interval_base, 40);
    game::store(rdram, spawner, sw::interval_range, -1);
    game::store(rdram, spawner, sw::life_base, int16_t{25});
    game::store(rdram, spawner, sw::life_range, int16_t{-1});
    game::store(rdram, spawner, sw::countdown, 1);
    game::store(rdram, spawner, sw::on_time, 2.0f);
    game::store(rdram, spawner, sw::off_time, 3.0f);
    game::store(rdram, spawner, sw::alpha_on, uint8_t{200});
    game::store(rdram, spawner, sw::alpha_off, uint8_t{10});
    // The countdown of 1 is used up by this update without a flash. The next one fires and sets
    // the countdown to 40 again.
    call(game::strobe_spawner_update, spawner);
    EXPECT_EQ(read_u8(count), 0);
    call(game::strobe_spawner_update, spawner);
    std::vector<vaddr> live;
    ASSERT_NE(strobes(live), 0u);
    EXPECT_EQ(read_u8(count), 1);
    EXPECT_EQ(game::load(rdram, live[0], so::timer), 25);
    namespace sb = game::strobe;
    EXPECT_EQ((std::vector<float>{game::load(rdram, live[0], sb::on_time), game::load(rdram, live[0], sb::off_time)}),
              (std::vector<float>{2.0f, 3.0f}));
    EXPECT_EQ((std::vector<int>{game::load(rdram, live[0], sb::alpha_on), game::load(rdram, live[0], sb::alpha_off)}),
              (std::vector<int>{200, 10}));
    EXPECT_EQ(game::load(rdram, spawner, sw::countdown), 40);
}

// The bright flicker: its dim targets between 86 and 170, its bright ones
// between 170 and 255, eased towards at its own rate of game data.
TEST_F(AmbientEffects, TheBrightFlickerDrawsFromItsOwnRanges) {
    namespace af = game::ambient_flicker;
    namespace lg = game::light_globals;
    const vaddr o = spawn(300, -1, -1, -1, 0, 30, 12);
    write_f32(af::rate_a, 0.75f);
    write_f32(af::rate_b, 0.5f);
    // Pick 1 leads to the dim range and pick 4 to the bright one, in both variants. The second
    // unit draw of 0.5 puts each target in the middle of its range: 128, 212.5, 75 and 111.5.
    const struct {
        recomp_func_t* variant;
        uint32_t pick;
        float target, rate;
    } rows[] = {{game::ambient_flicker_update_b, 1, 86.0f + 0.5f * 84.0f, 0.5f},
                {game::ambient_flicker_update_b, 4, 170.0f + 0.5f * 85.0f, 0.5f},
                {game::ambient_flicker_update_a, 1, 50.0f + 0.5f * 50.0f, 0.75f},
                {game::ambient_flicker_update_a, 4, 100.0f + 0.5f * 23.0f, 0.75f}};
    for (const auto& r : rows) {
        write_f32(o + af::level, 100.0f);
        // A hold of 0 makes the flicker choose a new target on this update. The first unit draw,
        // 0.25, sets the new hold of 2.5.
        write_f32(o + af::hold, 0.0f);
        write_u8(lg::ambient_priority, 0);
        draws->script_unit({0.25f, 0.5f});
        draws->script_u32({r.pick});
        call(r.variant, o);
        EXPECT_EQ(f32(o + af::hold), 2.5f);
        EXPECT_EQ(f32(o + af::target), r.target) << r.pick;
        // The level moves a fraction of the way and does not jump: for the first row 100 + 28 x
        // 0.5 = 114. Each variant has its own rate, 0.5 or 0.75, so one that read the other's
        // would miss.
        EXPECT_EQ(f32(o + af::level), 100.0f + (r.target - 100.0f) * r.rate);
        EXPECT_EQ(read_u8(lg::ambient_color), static_cast<uint8_t>(100.0f + (r.target - 100.0f) * r.rate));
    }
}

// Each channel its own base, amplitude, phase and rate: sin of the phase (as
// radians) times the amplitude plus the base, then the phase moved by its
// rate times the frame time and wrapped.
TEST_F(AmbientEffects, ColourCycleRunsThreeSinesOfTheirOwn) {
    namespace cc = game::colour_cycle;
    namespace lg = game::light_globals;
    const vaddr o = spawn(300, -1, -1, -1, 0, 30, 0x30);
    // Each channel gets different numbers, so a value taken from a neighbour shows. The second
    // channel is meant to go over 255 and the third has a negative amplitude.
    const float base[3] = {100.0f, 50.0f, 200.0f}, amplitude[3] = {40.0f, 300.0f, -30.0f};
    const float phase[3] = {1.0f, 2.0f, 359.0f}, rate[3] = {10.0f, 20.0f, 4.0f};
    for (uint32_t c = 0; c < 3; c++) {
        write_f32(o + cc::base + 4 * c, base[c]);
        write_f32(o + cc::amplitude + 4 * c, amplitude[c]);
        write_f32(o + cc::phase + 4 * c, phase[c]);
        write_f32(o + cc::rate + 4 * c, rate[c]);
    }
    write_u8(lg::ambient_priority, 0);
    write_f32(0x800A56A4, 360.0f);  // wrap_angle_360's span
    write_f32(frame_time, 0.5f);
    call(game::ambient_colour_cycle_update, o);
    for (uint32_t c = 0; c < 3; c++) {
        // The phase from before the update is used, as the colour is worked out first and the
        // phase moved afterwards. The game's own sine gives the same rounding, so the truncated
        // byte can be compared exactly.
        const float value = game::fn::sinf(rdram, &ctx, phase[c]) * amplitude[c] + base[c];
        EXPECT_EQ(read_u8(lg::ambient_color + c), static_cast<uint32_t>(value) & 0xFF) << c;
    }
    // Makes sure that the second channel really overflowed: its value is about 322, whose low byte
    // is 66. Without this the loop's mask could agree with a sum that never passed 255.
    EXPECT_EQ(read_u8(lg::ambient_color + 1), static_cast<uint32_t>(game::fn::sinf(rdram, &ctx, 2.0f) * 300.0f + 50.0f) - 256)
        << "past 255: the low byte";
    // 1 + 10 x 0.5 = 6 and 2 + 20 x 0.5 = 12, while 359 + 4 x 0.5 = 361 wraps to 1. The sine takes
    // the phase as radians although it wraps at 360.
    EXPECT_EQ((std::vector<float>{f32(o + cc::phase), f32(o + cc::phase + 4), f32(o + cc::phase + 8)}),
              (std::vector<float>{6.0f, 12.0f, 1.0f}));
}

TEST_F(AmbientEffects, ColourCycleKeepsLowBytesAndNegativesGive255) {
    namespace cc = game::colour_cycle;
    namespace lg = game::light_globals;
    const vaddr o = spawn(300, -1, -1, -1, 0, 30, 0x30);
    const float base[3] = {300.0f, -10.0f, 100.0f};
    for (uint32_t c = 0; c < 3; c++) {
        write_f32(o + cc::base + 4 * c, base[c]);
        // With no amplitude the sine drops out and each channel is simply its base, so the
        // conversion to a byte is tested by itself.
        write_f32(o + cc::amplitude + 4 * c, 0.0f);
        write_f32(o + cc::phase + 4 * c, 359.5f);
        write_f32(o + cc::rate + 4 * c, 1.0f);
    }
    write_u8(lg::ambient_priority, 0);
    write_f32(0x800A56A4, 360.0f);  // wrap_angle_360's span
    call(game::ambient_colour_cycle_update, o);
    // The two ends are treated differently: 300 keeps its low byte, 44, while -10 becomes 255 and
    // not its low byte, 246.
    EXPECT_EQ(read_u8(lg::ambient_color), 300 - 256);
    EXPECT_EQ(read_u8(lg::ambient_color + 1), 255);
    EXPECT_EQ(read_u8(lg::ambient_color + 2), 100);
    EXPECT_LT(f32(o + cc::phase), 360.0f) << "the phase wraps";
}

} // namespace ambient_effects_test
