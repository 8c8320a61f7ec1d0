// Randomised single effects over recording creators with scripted draws:
// the templates and tails each makes, which draw feeds which value, the
// lifetime rules of splat sprites, and the two per-frame steps.
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

#include "game/characters/character_frame.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/pickers.h"
#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/effects/sprite_effects.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace {

using game::float_bits;
using game::vaddr;
namespace et = game::effect_template;
namespace st = game::sprite_template;
namespace wt = game::wobble_tail;
namespace ss = game::splat_sprite_tail;
namespace bt = game::burst_sprite_tail;
namespace rd = game::random_effect_data;
namespace pt = game::picker_tables;

// Planted in both look tables and faked to answer 77, so a 77 (0x4D) in a template shows that the
// look was fetched by calling through the table entry.
constexpr vaddr look_picker = 0x15AA0000;

// Shared setup for the single-effect creators and their steps. Creators are faked to copy the
// template to one address and return another, so a test checks the template at seen and the tail,
// which the routine writes after creation, at made.
class RandomEffectTest : public test::GameFixture {
protected:
    static constexpr vaddr position = 0x80600000, velocity = 0x80600010, triangle = 0x80600020;
    static constexpr vaddr made = 0x80600100;  // what a creator hands back
    static constexpr vaddr seen = 0x80600400;  // the template as the creator saw it
    static constexpr uint8_t material = 3, colour_set = 2;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        draws.emplace(neighbours);
        neighbours.fake(look_picker, [](uint8_t*, recomp_context* c) { c->r2 = 77; });
        // The tables hold four-byte routine addresses indexed by material, so just the entry for
        // material 3 is filled in; tests that pass another index do so to go beyond the table.
        write_u32(pt::sprite_looks + 4 * material, look_picker);
        write_u32(pt::mark_looks + 4 * material, look_picker);
        write_u32(pt::colour_sets + 4 * colour_set, 0x151DB004);  // the dark red set: two draws
        // Each creator copies the template its first word names.
        const auto creator = [this](const auto& routine) {
            // The inner lambda holds a reference to the routine's declaration and runs long after
            // this call returns, so whatever is passed to creator must outlive the fixture's
            // fakes.
            neighbours.fake(routine, [this, &routine](uint8_t*, recomp_context* c) {
                const vaddr t = neighbours.last(routine).address("source");
                // The copy is made word by word at the time of the call and uses the same length
                // for effect and sprite templates. Each creation overwrites the last, so a test
                // has to read seen before it triggers another.
                for (uint32_t i = 0; i < et::size; i += 4) write_u32(seen + i, read_u32(t + i));
                c->r2 = creation_fails ? 0 : made;
            });
        };
        creator(game::fn::effect_from_template);
        creator(game::fn::sprite_effect_create);
        creator(game::fn::sprite_effect_create_b);
        // Replaced by a fake that changes nothing, so the wobble test judges the drag by the
        // arguments of the call and not by a damped vector.
        neighbours.fake(game::fn::vec3_damp_xz_per_tick);
        write_f32(position, 1.0f);
        write_f32(position + 4, 2.0f);
        write_f32(position + 8, 3.0f);
        write_f32(velocity + 4, -5.0f);
        for (uint32_t i = 0; i < 3; i++) write_f32(rd::still_vector + 4 * i, 0.0f);
    }

    // Fixes the arguments that the tests do not vary, such as size 4, resize factor 0.5 and
    // vertical acceleration -1.5. The lifetime goes through uint16_t first, so -1 is passed as
    // 0xFFFF and not sign-extended to a full word.
    vaddr burst(int16_t lifetime, float drag, uint8_t wobbles, uint8_t set = colour_set) {
        return U32(call(game::effect_burst_random, uint32_t{set}, position, velocity, float_bits(4.0f),
                        float_bits(0.5f), float_bits(drag), float_bits(-1.5f), uint32_t{static_cast<uint16_t>(lifetime)},
                        0xC8u, 20u, 9u, uint32_t{wobbles}, 0x44u, 6u));
    }
    // Size is fixed at 2 and growth at 1.25; the expected drifts and growths in the tests below
    // depend on these two numbers. The lifetime is narrowed to 16 bits as in burst.
    vaddr splat_sprite(int16_t lifetime, uint8_t which = material) {
        return U32(call(game::splat_sprite_create, uint32_t{which}, float_bits(2.0f), float_bits(1.25f), 0x90u,
                        uint32_t{static_cast<uint16_t>(lifetime)}, triangle, position));
    }
    vaddr burst_sprite(uint8_t lit, uint8_t which = material) {
        return U32(call(game::sprite_burst_random, uint32_t{which}, float_bits(6.0f), 0x90u, position, uint32_t{lit},
                        0x44u, 6u));
    }
    // Reads a halfword of the captured template and restores its sign, so a negative field would
    // compare as negative and not as a large positive number.
    int16_t seen_s16(uint32_t offset) { return static_cast<int16_t>(read_u16(seen + offset)); }

    bool creation_fails = false;
    std::optional<test::RandomDraws> draws;
};

TEST_F(RandomEffectTest, BurstLifetimeAndDragRules) {
    struct Case {
        int16_t lifetime;
        float drag;
        int16_t timer, resize_start;
        bool timed, drags;
    };
    // A lifetime of -1 means untimed: the timer gets 300, resizing starts at 1 and flag bit 0
    // stays clear. Otherwise both fields take the lifetime itself. The drags sit just below and
    // just above 1, since exactly 1 is the one value here that leaves the drag flag off.
    const Case cases[] = {{-1, 1.0f, 300, 1, false, false}, {40, 0.999f, 40, 40, true, true}, {7, 1.0001f, 7, 7, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifetime);
        // Drops the draws recorded by the previous case, so the order checked at the end of the
        // loop belongs to this burst alone.
        draws->clear();
        ASSERT_EQ(burst(c.lifetime, c.drag, 0), made);
        EXPECT_EQ(seen_s16(et::timer), c.timer);
        EXPECT_EQ(seen_s16(et::resize_start), c.resize_start);
        EXPECT_EQ((read_u32(seen + et::flags) & 1) != 0, c.timed);
        EXPECT_EQ((read_u8(made + wt::object_offset + wt::flags) & 2) != 0, c.drags);
        // The factor is stored in the tail even when the drag flag is off, so the flag and not the
        // value tells whether drag applies.
        EXPECT_EQ(read_f32(made + wt::object_offset + wt::drag), c.drag);
        EXPECT_EQ(draws->order(), "UUUU") << "the colour set's two, then the two mirror draws";
    }
}

TEST_F(RandomEffectTest, BurstWobbleTemplateAndTail) {
    write_f32(rd::wobble_amplitudes, 1.0f);
    write_f32(rd::wobble_amplitudes + 4, 2.0f);
    write_f32(rd::wobble_amplitudes + 8, 4.0f);
    // The three speeds fit draw % 7 - 3: 0 gives -3, 6 gives 3, and 10 wraps to 3 and gives 0. The
    // odd draw near the end sets a mirror bit and the even one leaves its bit clear.
    draws->script_u32({0, 6, 10, 55, 45, 1, 2});  // speeds, dark red's two, mirror y, no mirror x
    draws->script_unit({0.5f, 0.0f, 0.25f});
    ASSERT_EQ(burst(30, 1.0f, 1), made);
    EXPECT_EQ(draws->order(), "UUURRRUUUU");

    const vaddr tail = made + wt::object_offset;
    EXPECT_EQ(read_u8(tail + wt::flags), 1);
    EXPECT_EQ(static_cast<int8_t>(read_u8(tail + wt::speed[0])), -3);
    EXPECT_EQ(static_cast<int8_t>(read_u8(tail + wt::speed[1])), 3);
    EXPECT_EQ(static_cast<int8_t>(read_u8(tail + wt::speed[2])), 0);
    // Each amplitude fits base x (1 + draw) x size. With bases 1, 2, 4 and draws 0.5, 0, 0.25 that
    // is 1.5, 2 and 5, each times the burst size of 4.
    EXPECT_EQ(read_f32(tail + wt::amplitude[0]), 1.5f * 4.0f);
    EXPECT_EQ(read_f32(tail + wt::amplitude[1]), 2.0f * 4.0f);
    EXPECT_EQ(read_f32(tail + wt::amplitude[2]), 5.0f * 4.0f);
    EXPECT_EQ(read_u8(tail + wt::phase[0]), 0);

    EXPECT_EQ(read_u32(seen + et::geometry_set), 0x00200005u);
    EXPECT_EQ(read_u32(seen + et::geometry_clear), 0x009F0600u);
    EXPECT_EQ(read_u16(seen + et::combiner), 0x5103);
    // Two colour bytes carry draws, 80 + 55 = 135 and 180 + 45 = 225. The 0xC8 at 0x1B is the
    // value handed in by burst.
    EXPECT_EQ(std::vector<uint8_t>({read_u8(seen + 0x14), read_u8(seen + 0x15), read_u8(seen + 0x16),
                                    read_u8(seen + 0x17), read_u8(seen + 0x18), read_u8(seen + 0x1B),
                                    read_u8(seen + 0x1C), read_u8(seen + 0x1D)}),
              (std::vector<uint8_t>{80 + 55, 0, 0, 255, 180 + 45, 0xC8, 255, 108}));
    EXPECT_EQ(seen_s16(et::fade_start), 20);
    EXPECT_EQ(seen_s16(et::fade_rate), 9);
    EXPECT_EQ(read_f32(seen + et::resize_factor), 0.5f);
    EXPECT_EQ(read_f32(seen + et::width), 4.0f);
    EXPECT_EQ(read_f32(seen + et::position + 8), 3.0f);
    EXPECT_EQ(read_f32(seen + et::velocity + 4), -5.0f);
    EXPECT_EQ(read_f32(seen + et::vertical_acceleration), -1.5f);
    // The separate terms are the parts added to the constant base. Bit 0 is there because a
    // lifetime of 30 is timed, and 0x80 comes from the odd mirror draw.
    EXPECT_EQ(read_u32(seen + et::flags), 0x84CE06u | 1u | 0x1000u | 0x80u);
    // The shift drops the byte at 0x67, so the check covers the seven bytes from 0x60 to 0x66 and
    // says nothing about the eighth.
    EXPECT_EQ(read_u64(seen + 0x60) >> 8, 0x080605FFFF00FFull);
    EXPECT_EQ(seen_s16(et::min_screen_size), 1000);
    EXPECT_EQ(read_f32(seen + et::max_screen_size), 1000.0f);
    const auto make = neighbours.calls_to(game::fn::effect_from_template).at(0);
    EXPECT_EQ(test::declared_words(make, 1, 4), (std::vector<uint32_t>{1, 0, wt::size}));
    EXPECT_EQ(test::declared_words(make, 4, 6), (std::vector<uint32_t>{0x44, 6}));
}

TEST_F(RandomEffectTest, RefusedCreationsAndTablesPastTheirEnd) {
    creation_fails = true;
    // A marker where the tail would go, to show that a refused creation leaves that memory alone.
    write_u32(made + wt::object_offset, 0x5A5A5A5A);
    EXPECT_EQ(burst(30, 1.0f, 0), 0u);
    EXPECT_EQ(read_u32(made + wt::object_offset), 0x5A5A5A5Au) << "no tail without an effect";
    // The draws are the same as for a successful burst, so a refusal does not shift the random
    // sequence for whatever draws next.
    EXPECT_EQ(draws->order(), "UUUU");

    struct Case {
        const char* routine;
        std::function<vaddr()> run;
    };
    // Each case passes the table's entry count as the index, which is the first value past the
    // end.
    const Case cases[] = {
        {"burst colour set", [&] { return burst(30, 1.0f, 1, pt::colour_set_count); }},
        {"splat sprite look", [&] { return splat_sprite(30, pt::look_count); }},
        {"burst sprite look", [&] { return burst_sprite(0, pt::look_count); }},
    };
    // Creators work again from here, so a result of 0 in the loop has to come from the index and
    // not from a refused creation.
    creation_fails = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        draws->clear();
        neighbours.clear_calls();
        EXPECT_EQ(c.run(), 0u);
        // An index past the table must be turned down before any random draw and before any
        // creator call, so nothing observable happens apart from the 0 returned.
        EXPECT_EQ(draws->order(), "");
        EXPECT_EQ(neighbours.count(game::fn::effect_from_template) + neighbours.count(game::fn::sprite_effect_create) +
                      neighbours.count(game::fn::sprite_effect_create_b),
                  0u);
    }
}

TEST_F(RandomEffectTest, WobbleStepDragsAndSwaysEachAxis) {
    const vaddr tail = made + wt::object_offset;
    // Both flag bits are set: 1 for the wobble and 2 for the drag, the same bits the burst tests
    // look for in the tail.
    write_u8(tail + wt::flags, 3);
    write_f32(tail + wt::drag, 0.9f);
    // Phases are single bytes and speeds are signed, so the -2 is stored as 0xFE and has to be
    // taken as a step backwards.
    const uint8_t phases[3] = {0, 250, 60}, speeds[3] = {8, 5, static_cast<uint8_t>(-2)};
    for (uint32_t i = 0; i < 3; i++) {
        write_u8(tail + wt::phase[i], phases[i]);
        write_u8(tail + wt::speed[i], speeds[i]);
        write_f32(tail + wt::amplitude[i], 4.0f);
    }
    write_u32(game::character_frame::frame_ticks, 8);
    EXPECT_EQ(call(game::effect_random_wobble_step, made), 1u);
    const auto drag = neighbours.calls_to(game::fn::vec3_damp_xz_per_tick).at(0);
    EXPECT_EQ(drag.address("vector"), made + 0x58);
    EXPECT_EQ(drag.f32("factor"), 0.9f);
    // Each phase moves by speed x 8 ticks: 0 + 64 = 64, 250 + 40 = 290 which wraps to 34, and 60 -
    // 16 = 44.
    const uint8_t expected[3] = {64, 34, 44};  // 250 + 40 wraps; 60 - 16
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read_u8(tail + wt::phase[i]), expected[i]);
        // A full turn is 256 phase steps, so phase 64 is a quarter turn and the offset reaches the
        // whole amplitude of 4. The tolerance allows for the game's sine differing slightly from
        // the library's.
        EXPECT_NEAR(read_f32(made + 0x4C + 4 * i), 4.0f * std::sin(2 * M_PI * expected[i] / 256), 1e-4);
    }

    // With both bits clear the step still returns 1, but the planted 9 must survive and the
    // damping routine must not be called.
    write_u8(tail + wt::flags, 0);
    write_f32(made + 0x4C, 9.0f);
    neighbours.clear_calls();
    EXPECT_EQ(call(game::effect_random_wobble_step, made), 1u);
    EXPECT_EQ(read_f32(made + 0x4C), 9.0f);
    EXPECT_EQ(neighbours.count(game::fn::vec3_damp_xz_per_tick), 0u);
}

TEST_F(RandomEffectTest, SplatSpriteLifetimeRules) {
    struct Case {
        int16_t lifetime;
        int16_t stored, fade_length, fade_step;
        uint32_t flags;
        float growth;
    };
    // For a timed splat the fade length is the lifetime capped at 255, and the step is 255 divided
    // by that length, rounded down: 100 gives 2, while 255, 256 and 300 give 1. A lifetime of -1
    // is stored as 300 with bit 0 clear, a fade length of 1 and a growth of 1, which leaves the
    // size unchanged.
    const Case cases[] = {{100, 100, 100, 2, 0x0CDC0009, 1.25f}, {300, 300, 255, 1, 0x0CDC0009, 1.25f},
                          {256, 256, 255, 1, 0x0CDC0009, 1.25f}, {255, 255, 255, 1, 0x0CDC0009, 1.25f},
                          {1, 1, 1, 255, 0x0CDC0009, 1.25f},     {-1, 300, 1, 255, 0x0CDC0008, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifetime);
        ASSERT_EQ(splat_sprite(c.lifetime), made);
        EXPECT_EQ(seen_s16(st::lifetime), c.stored);
        EXPECT_EQ(seen_s16(st::fade_start), c.fade_length);
        EXPECT_EQ(seen_s16(st::fade_step), c.fade_step);
        EXPECT_EQ(read_u32(seen + st::flags), c.flags);
        EXPECT_EQ(read_f32(made + ss::object_offset + ss::growth), c.growth);
    }
}

// A lifetime of 0 is outside the creator's contract: its fade step divides
// 255 by the lifetime, and the game stops at that division's break (after the
// tail's draws and the look), where no sprite is only skipped.
TEST_F(RandomEffectTest, SplatSpriteOfLifetimeZeroReachesTheBreak) {
    // The statement runs in a child process, so the exit does not end the test run. Death tests
    // match their pattern against standard error, so standard output is redirected there first;
    // otherwise a message printed to standard output would go unmatched.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            splat_sprite(0);
        },
        ::testing::ExitedWithCode(1), "Encountered break at original vram 0x151DA08C");
}

TEST_F(RandomEffectTest, SplatSpriteDrawsTemplateAndPlacement) {
    // The factors work in pairs of scale and base. With draws 0.25 and 0.5 they give 0.25 x 2 + 1
    // = 1.5 and 0.5 x -4 + 0.5 = -1.5, and each is then multiplied by the splat's size of 2.
    write_f32(rd::splat_drift_factors, 2.0f);
    write_f32(rd::splat_drift_factors + 4, 1.0f);
    write_f32(rd::splat_drift_factors + 8, -4.0f);
    write_f32(rd::splat_drift_factors + 12, 0.5f);
    // The first two draws become the tail bytes 6 and 4. The last, 0x1F3, reaches the creator as
    // 0xF3, so just its low byte is kept.
    draws->script_u32({4, 7, 1, 1, 0x1F3});
    draws->script_unit({0.25f, 0.5f});
    ASSERT_EQ(splat_sprite(100), made);
    EXPECT_EQ(draws->order(), "UURRUUU");

    const vaddr tail = made + ss::object_offset;
    EXPECT_EQ(read_u32(tail), 0x00000604u) << "two zero bytes, then 2 + 4 % 5 and 2 + 7 % 5";
    EXPECT_EQ(read_f32(tail + ss::drift_a), 1.5f * 2.0f);
    EXPECT_EQ(read_f32(tail + ss::drift_b), -1.5f * 2.0f);
    EXPECT_EQ(read_f32(tail + 0x0C), 0.0f);
    EXPECT_EQ(read_f32(tail + ss::current_size), 2.0f);
    EXPECT_EQ(read_u8(tail + ss::material), material);

    EXPECT_EQ(read_u32(seen), 0x4D000003u) << "look 77, then draw word 3";
    EXPECT_EQ(read_u32(seen + 0x10), 0x000000FFu);
    EXPECT_EQ(read_f32(seen + st::length), 2.0f);
    EXPECT_EQ(read_f32(seen + st::first_point + 4), 2.0f);
    EXPECT_EQ(read_f32(seen + st::unit_scale + 8), 1.0f);
    EXPECT_EQ(read_u32(seen + 0x44), 0x90FF0405u);
    EXPECT_EQ(read_u8(seen + st::view_mask), 255);

    const auto place = neighbours.calls_to(game::fn::sprite_effect_create_b).at(0);
    // Positions 1 to 3 first, then 4 to 14. Position 0 is the template, whose fields are checked
    // above from the copy.
    EXPECT_EQ(test::declared_words(place, 1, 4), (std::vector<uint32_t>{0, 14, 19}));
    EXPECT_EQ(test::declared_words(place, 4, 15),
              (std::vector<uint32_t>{0, 2, 0xF3, float_bits(500.0f), float_bits(500.0f), 0, triangle, 0, ss::size, 255,
                                     0}));
}

TEST_F(RandomEffectTest, GrowStepMultipliesOncePerTick) {
    const vaddr tail = made + ss::object_offset;
    write_f32(tail + ss::growth, 1.01f);
    struct Case {
        uint32_t flags, ticks;
        int growths;
    };
    // Three ticks multiply the size three times and zero ticks leave it as it was. In the last
    // case flag bit 0 is clear, as for a splat of lifetime -1, so time passing has no effect
    // either.
    const Case cases[] = {{0x0CDC0009, 3, 3}, {0x0CDC0009, 0, 0}, {0x0CDC0008, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        write_u32(made + 0x58, c.flags);
        write_f32(tail + ss::current_size, 2.0f);
        write_u32(game::character_frame::frame_ticks, c.ticks);
        EXPECT_EQ(call(game::splat_sprite_grow_step, made), 1u);
        float expected = 2.0f;
        // Multiplied step by step and not by a power function, because the comparison is exact and
        // the rounding after each multiplication has to match.
        for (int i = 0; i < c.growths; i++) expected *= 1.01f;
        EXPECT_EQ(read_f32(tail + ss::current_size), expected);
    }
}

TEST_F(RandomEffectTest, BurstSpriteTemplateTailAndCreator) {
    // Again pairs of scale and base: 0.5 x 2 + 1 = 2 for the first scalar and 0.25 x 8 - 1 = 1 for
    // the second.
    write_f32(rd::burst_tail_factors, 2.0f);
    write_f32(rd::burst_tail_factors + 4, 1.0f);
    write_f32(rd::burst_tail_factors + 8, 8.0f);
    write_f32(rd::burst_tail_factors + 12, -1.0f);
    write_u8(rd::bright_material + material, 1);
    struct Case {
        uint8_t lit;
        uint16_t draw_word;
        uint32_t lights, light_word;
    };
    // Being lit changes the draw word and the two light arguments; the remaining expectations in
    // the loop are the same for both cases.
    const Case cases[] = {{0, 0x2203, 0, 0}, {1, 0x3B03, 3, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.lit});
        draws->clear();
        neighbours.clear_calls();
        // The 5 sets the pace, 6 + 5 % 3 = 8, and the 3 is passed on to the creator. The two unit
        // draws fall between them, as the recorded order shows.
        draws->script_u32({5, 3});
        draws->script_unit({0.5f, 0.25f});
        ASSERT_EQ(burst_sprite(c.lit), made);
        EXPECT_EQ(draws->order(), "URRU");
        EXPECT_EQ(read_u8(seen + st::look), 77);
        EXPECT_EQ(read_u16(seen + st::draw_word), c.draw_word);
        EXPECT_EQ(seen_s16(st::lifetime), 100);
        EXPECT_EQ(read_f32(seen + st::width), 6.0f);
        EXPECT_EQ(read_u32(seen + st::flags), 0x4CDC0009u);
        EXPECT_EQ(read_u32(seen + 0x44), 0x90FF0007u);
        EXPECT_EQ(seen_s16(st::fade_start), 32);
        EXPECT_EQ(seen_s16(st::fade_step), 7);

        const vaddr tail = made + bt::object_offset;
        EXPECT_EQ(read_u8(tail + bt::pace), 6 + 5 % 3);
        EXPECT_EQ(read_f32(tail + bt::scalar_a), 2.0f);
        EXPECT_EQ(read_f32(tail + bt::scalar_b), 1.0f);
        const auto make = neighbours.calls_to(game::fn::sprite_effect_create).at(0);
        EXPECT_EQ(test::declared_words(make, 1, 4), (std::vector<uint32_t>{rd::sprite_motion, 0, 20}));
        EXPECT_EQ(test::declared_words(make, 4, 12),
                  (std::vector<uint32_t>{0, 14, 3, c.lights, c.light_word, bt::size, 0x44, 6}));
    }
}

TEST_F(RandomEffectTest, PlainTemplatedEffectOfAMaterial) {
    write_u8(rd::material_effect_looks + material, 41);
    // Overrides the zeros from SetUp, so the 0.5 expected in the velocity can be told apart from a
    // field that was never filled.
    for (uint32_t i = 0; i < 3; i++) write_f32(rd::still_vector + 4 * i, 0.5f);
    // An even draw followed by an odd one: 0x80 stays clear and 0x40 is set, the opposite of the
    // wobble burst, which draws 1 and then 2.
    draws->script_u32({0, 1});
    EXPECT_EQ(U32(call(game::effect_template_random_b, position, float_bits(3.0f), 0x70u, 25u, uint32_t{material}, 0x44u, 6u)),
              made);
    EXPECT_EQ(draws->order(), "UU");
    EXPECT_EQ(read_u16(seen + et::combiner), 0x4403);
    EXPECT_EQ(seen_s16(et::timer), 25);
    // Eight bytes from 0x14 in one read: seven of 255, then the 0x70 passed in at 0x1B. The
    // halfword that follows ends in 0x29, which is the material's look of 41.
    EXPECT_EQ(read_u64(seen + 0x14), 0xFFFFFFFFFFFFFF70ull);
    EXPECT_EQ(read_u16(seen + 0x1C), 0xFF29);
    EXPECT_EQ(seen_s16(et::fade_start), 4);
    EXPECT_EQ(seen_s16(et::fade_rate), 63);
    EXPECT_EQ(seen_s16(et::resize_start), 1);
    EXPECT_EQ(read_f32(seen + et::resize_factor), 1.0f);
    EXPECT_EQ(read_f32(seen + et::height), 3.0f);
    EXPECT_EQ(read_f32(seen + et::velocity + 8), 0.5f);
    EXPECT_EQ(read_f32(seen + et::vertical_acceleration), 0.0f);
    EXPECT_EQ(read_u32(seen + et::flags), 0x1C201u | 0x40u);
    EXPECT_EQ(read_u64(seen + 0x60) >> 8, 0x0608FFFFFF00FFull);
    const auto make = neighbours.calls_to(game::fn::effect_from_template).at(0);
    EXPECT_EQ(test::declared_words(make, 1, 4), (std::vector<uint32_t>{1, 0, 0}));

    write_u8(rd::bright_material + material, 1);
    call(game::effect_template_random_b, position, float_bits(3.0f), 0x70u, 25u, uint32_t{material}, 0x44u, 6u);
    // No draws are scripted for this second call, so the mirror bits are not pinned down and the
    // check masks out the one bit that a bright material adds.
    EXPECT_NE(read_u32(seen + et::flags) & 0x800000u, 0u);
}

} // namespace
