// The colour-level table: adding and its limit, the accessors' bounds, and
// each mode's level over frames with a scripted generator; the current
// colour blended from the level.
#include <cmath>
#include <deque>

#include "game/characters/character_frame.h"
#include "game/emitters/effect_table.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/hud/trig.h"
#include "game/kernel/segment_library.h"
#include "support/game_fixture.h"

namespace {

using game::float_bits;
using game::vaddr;
using namespace game::effect_table_data;
namespace e = game::effect_table_entry;

// Runs the table's add, update and accessor routines against fixed game data, so that the level
// and colour after each frame can be worked out by hand. SetUp empties the table, replaces the
// random generator with the draws queue and the sine with the host's, and sets the frame's ticks
// and time. A test then adds entries, scripts draws where its mode needs them, calls update once
// per frame and reads the entry's words straight from memory. The queue is shared with the fake
// generator, so the draws for a frame must be in place before its update.
class Colours : public test::GameFixture {
protected:
    static constexpr vaddr out = 0x80500000;

    void SetUp() override {
        GameFixture::SetUp();
        call(game::effect_table_reset);
        neighbours.fake(game::fn::util_random, [this](uint8_t*, recomp_context* c) {
            // A draw beyond the script fails the test but still returns 0, so the routine runs on.
            // Together with a check that the queue ends empty, this pins the exact number of
            // draws.
            EXPECT_FALSE(draws.empty()) << "an unplanned draw";
            c->r2 = draws.empty() ? 0 : draws.front();
            if (!draws.empty()) draws.pop_front();
        });
        neighbours.fake(game::fn::sinf, [this](uint8_t*, recomp_context* c) {
            c->f0.fl = std::sin(neighbours.last(game::fn::sinf).f32("x"));
        });
        ticks(1);
        write_f32(game::character_frame::frame_time, 0.5f);
        // Eight different waits, so that a countdown read back tells which step of the pattern it
        // was loaded from.
        write_bytes(flash_waits, {11, 12, 13, 14, 15, 16, 17, 18});
        write_f32(pulse_wrap, 6.25f);
    }

    void ticks(int32_t t) { write_u32(game::character_frame::frame_ticks, static_cast<uint32_t>(t)); }
    int32_t add(uint32_t mode, float speed, std::array<uint8_t, 6> c = {0, 0, 0, 255, 255, 255}) {
        return S32(call(game::effect_table_add, mode, float_bits(speed), c[0], c[1], c[2], c[3], c[4], c[5]));
    }
    vaddr entry(uint32_t n) { return effect_table + e::size * n; }
    float level(uint32_t n = 0) { return game::load(rdram, entry(n), e::level); }
    int32_t word(uint32_t n, game::RecordField<int32_t> f) { return game::load(rdram, entry(n), f); }
    float target(uint32_t n = 0) { return game::load(rdram, entry(n), e::target); }
    void update() { call(game::effect_table_update); }

    std::deque<uint32_t> draws;
};

TEST_F(Colours, AddsFillEntriesAndTheSixthIsRefused) {
    // Stale data in a word of the entry, which the add must clear.
    write_u32(entry(0) + 0x18, 0x12345678);
    EXPECT_EQ(add(1, 0.1f, {100, 100, 100, 255, 100, 100}), 0);
    // Bytes 0 to 2 hold the first colour and bytes 3 to 5 the second; the current colour from byte
    // 6 starts out as the first.
    EXPECT_EQ((std::vector<uint32_t>{read_u8(entry(0)), read_u8(entry(0) + 3), read_u8(entry(0) + 4), read_u8(entry(0) + 6)}),
              (std::vector<uint32_t>{100, 255, 100, 100}));
    EXPECT_EQ(read_u32(entry(0) + 0x10), 1u);
    EXPECT_EQ(game::load(rdram, entry(0), e::speed), 0.1f);
    EXPECT_EQ(read_u32(entry(0) + 0x18), 0u);
    for (int32_t i = 1; i < 5; i++) EXPECT_EQ(add(0, 0.0f), i);
    // The word just after the fifth entry is kept, to show that the refused add leaves it alone.
    const uint32_t past = read_u32(entry(5));
    EXPECT_EQ(add(0, 0.0f), -1);
    EXPECT_EQ(read_u32(effect_table_count), 5u);
    EXPECT_EQ(read_u32(entry(5)), past);
    write_u32(effect_table_count, 0x80000000);  // bad data: nothing written past the table
    EXPECT_EQ(add(0, 0.0f), -1);
    call(game::effect_table_reset);
    EXPECT_EQ(read_u32(effect_table_count), 0u);
    EXPECT_EQ(read_u32(entry(0)), 0u);
}

TEST_F(Colours, LevelsBlendTheColourAndAccessorsStayInTheTable) {
    add(5, 0.0f, {0, 10, 200, 255, 20, 100});
    add(0, 0.0f);
    call(game::effect_table_float_set, 0u, float_bits(0.5f));
    update();
    for (uint32_t i = 0; i < 4; i++) write_u32(out + 4 * i, 0xAAAAAAAA);
    call(game::effect_table_color, 0u, out);
    // At level 0.5 the channels are 0 + 255 x 0.5 = 127.5, cut to 127, then 10 + 10 x 0.5 = 15 and
    // 200 - 100 x 0.5 = 150. The fourth word keeps its fill, as only three are written.
    EXPECT_EQ((std::vector<uint32_t>{read_u32(out), read_u32(out + 4), read_u32(out + 8), read_u32(out + 12)}),
              (std::vector<uint32_t>{127, 15, 150, 0xAAAAAAAA}))
        << "mode 5 keeps its level and still blends";
    struct Case {
        float set, stored;
    };
    for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.25f, 0.25f}}) {
        call(game::effect_table_float_set, 1u, float_bits(c.set));
        call(game::effect_table_float, 1u, out);
        EXPECT_EQ(read_f32(out), c.stored) << c.set;
    }
    // With two entries added, 2 is the first index refused although the table has room for it: the
    // bound is the count, not the capacity. 0xFFFFFFFF is -1 when read as signed.
    for (uint32_t bad : {0xFFFFFFFFu, 2u, 5u}) {
        write_u32(out, 0xAAAAAAAA);
        call(game::effect_table_color, bad, out);
        call(game::effect_table_float, bad, out);
        call(game::effect_table_float_set, bad, float_bits(0.75f));
        EXPECT_EQ(read_u32(out), 0xAAAAAAAAu) << bad;
    }
    EXPECT_EQ(level(2), 0.0f);
}

TEST_F(Colours, AFlashFromCountdownZeroEndsAtZeroAndWaitsForThePattern) {
    add(2, 0.0f, {0, 0, 0, 200, 200, 200});
    ticks(3);
    std::vector<float> levels;
    std::vector<int32_t> countdowns;
    for (int i = 0; i < 5; i++) {
        update();
        levels.push_back(level());
        countdowns.push_back(word(0, e::countdown));
    }
    // While lit, the countdown is negative and climbs by the ticks: -8, -5, -2. The next 3 ticks
    // carry it past 0, so the level drops to 0 and the wait is loaded from step 1, which is 12;
    // from there it falls by the ticks to 9.
    EXPECT_EQ(levels, (std::vector<float>{1, 1, 1, 0, 0}));
    EXPECT_EQ(countdowns, (std::vector<int32_t>{-8, -5, -2, 12, 9})) << "the step goes to 1 before the wait is read";
    EXPECT_EQ(word(0, e::step), 1);
    EXPECT_EQ(read_u8(entry(0) + 6), 0u);
    // From 9, two updates of 6 ticks would give -3, but a negative countdown means a lit flash, so
    // the wait has to stop at 0 first.
    ticks(6);
    update();
    update();
    EXPECT_EQ(word(0, e::countdown), 0) << "a wait stops at 0";
    // Puts the entry at the last step, one tick before its flash ends; the step then wraps from 8
    // to 0 and loads the first wait, 11.
    write_u32(entry(0) + 0x1C, 7);
    write_u32(entry(0) + 0x20, static_cast<uint32_t>(-1));
    update();
    EXPECT_EQ(word(0, e::step), 0) << "past the eighth wait the pattern starts over";
    EXPECT_EQ(word(0, e::countdown), 11);
}

TEST_F(Colours, APulseTakesItsLevelFromThePhaseBeforeTheStep) {
    add(1, 2.0f);
    // The phase lies in the word where a flash keeps its step. It moves by speed x frame time, 2 x
    // 0.5 = 1, from 6 to 7, while the level still comes from the sine of 6, about 0.36.
    write_f32(entry(0) + 0x1C, 6.0f);
    update();
    EXPECT_FLOAT_EQ(level(), (std::sin(6.0f) + 1.0f) * 0.5f);
    EXPECT_FLOAT_EQ(game::load(rdram, entry(0), e::phase), 7.0f - 6.25f) << "one turn off past the wrap";
    EXPECT_EQ(read_u8(entry(0) + 6), static_cast<uint8_t>(static_cast<int32_t>(level() * 255.0f)));
}

TEST_F(Colours, AFlickerDrawsOncePerDecision) {
    add(3, 0.25f);
    draws = {31};  // a fresh entry reaches its target 0 at once: a wait of 31 % 30 + 30
    update();
    EXPECT_EQ(level(), 0.0f);
    EXPECT_EQ(word(0, e::step), 1);
    EXPECT_EQ(word(0, e::countdown), 31);
    ticks(31);
    draws = {0};  // even: rise to 1
    update();
    EXPECT_EQ(word(0, e::step), 0);
    EXPECT_EQ(target(), 1.0f);
    // The level moves by speed x ticks, 0.25 x 2 = 0.5 a frame, and draws nothing until it reaches
    // its target.
    ticks(2);
    update();
    EXPECT_EQ(level(), 0.5f);
    draws = {7};  // odd: fall to 0.5
    update();
    EXPECT_EQ(level(), 1.0f);
    EXPECT_EQ(word(0, e::step), 2);
    EXPECT_EQ(target(), 0.5f);
    draws = {59};
    update();
    EXPECT_EQ(level(), 0.5f);
    EXPECT_EQ(word(0, e::step), 1) << "a target above 0 holds";
    EXPECT_EQ(word(0, e::countdown), 59);
    ticks(60);
    // One value for each of the next two updates: the end of the hold draws 1, and reaching 0
    // draws 4 for a wait of 4 % 30 + 30 = 34. The 60 ticks would carry the level far below 0, so
    // it must stop at the target.
    draws = {1, 4};  // falling to 0, then dark for 34 ticks
    update();
    EXPECT_EQ(word(0, e::step), 2);
    EXPECT_EQ(target(), 0.0f);
    update();
    EXPECT_EQ(level(), 0.0f);
    EXPECT_EQ(word(0, e::step), 3);
    EXPECT_EQ(word(0, e::countdown), 34);
    ticks(100);
    // An odd draw, yet the flicker leaves the dark by rising to 1.
    draws = {3};
    update();
    EXPECT_EQ(word(0, e::step), 0);
    EXPECT_EQ(target(), 1.0f);
    EXPECT_TRUE(draws.empty());
}

} // namespace
