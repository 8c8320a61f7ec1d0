// Drops over a recording effect creator with scripted draws: the template
// a lifetime gives, the look and size of the picked animation, the tail and
// the draws a refused creation still makes; the wobble on the real cosine.
#include <cmath>
#include <optional>
#include <vector>

#include "game/characters/character_frame.h"
#include "game/debris_effects/drops.h"
#include "game/frame.h"
#include "game/debris_effects/landing.h"
#include "support/game_fixture.h"
#include "support/game_maths.h"
#include "support/random_draws.h"
#include "support/library_copies.h"

namespace drops_test {

using game::vaddr;
namespace et = game::effect_template;
namespace dt = game::drop_tail;
namespace dd = game::drop_data;

// Stands in as the look picker's address; the fixture plants it in the table and fakes the routine
// behind it.
constexpr vaddr picker = 0x15AA0000;

// Runs the real drop routines with the creator, the look picker and the landing step faked and the
// random draws scripted, so each template and tail value can be worked out by hand.
class DropTest : public test::GameFixture {
protected:
    static constexpr vaddr position = 0x80600000, velocity = 0x80600010, object = 0x80600100;
    static constexpr vaddr effect_template = 0x80600300;  // the template as the creator saw it
    static constexpr uint8_t kind = 4;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        // Held in an optional because it needs neighbours, which is ready only once the base SetUp
        // has run.
        draws.emplace(neighbours);
        // The picker table has four bytes per kind, so kind 4 uses the word at offset 16.
        write_u32(dd::look_pickers + 4 * kind, picker);
        neighbours.fake(picker, [this](uint8_t*, recomp_context* c) { c->r2 = animation; });
        neighbours.fake(game::fn::effect_from_template, [this](uint8_t*, recomp_context* c) {
            // The template is copied out during the call, so it can still be read after the
            // caller's own copy is gone.
            for (uint32_t i = 0; i < et::size; i++)
                write_u8(effect_template + i, read_u8(neighbours.last(game::fn::effect_from_template).address("source") + i));
            c->r2 = create_fails ? 0 : object;
        });
        // An answer of 1 means that the drop has not landed, so updates go on until a test changes
        // it to 0.
        neighbours.fake(game::fn::effect_land_step, 1);
        write_f32(dd::large_look_factor, 1.5f);
        write_f32(dd::width_amplitude, 0.5f);
        write_f32(dd::height_amplitude, 0.25f);
        write_f32(dd::max_screen_size, 77.0f);
    }

    // Fixes the arguments the tests do not vary. The 0x1C8 is wider than a byte on purpose and
    // must reach the template as alpha 0xC8.
    vaddr create(int16_t lifetime, uint8_t drop_kind = kind, uint8_t wobble = 1) {
        return U32(call(game::drop_effect_create, position, velocity, uint32_t{drop_kind}, game::float_bits(-2.0f),
                        uint32_t{static_cast<uint16_t>(lifetime)}, 0x1C8u, game::float_bits(8.0f), 1u,
                        game::float_bits(0.5f), game::float_bits(0.75f), 0u, 0u, uint32_t{wobble}, 1u, 0xFFu, 2u));
    }

    // Look 90 is not one of the enlarged looks, so sizes stay at the 8.0 passed in unless a test
    // changes it.
    uint8_t animation = 90;
    bool create_fails = false;
    std::optional<test::RandomDraws> draws;
};

TEST_F(DropTest, LifetimeShapesTimerFadeAndTimedFlag) {
    struct Case {
        int16_t lifetime;
        int16_t timer, fade_start, fade_rate;
        bool timed;
    };
    // A lifetime of zero or more has 18 added, so 40 gives 58, with the fade over the last 18
    // ticks. The rate matches 255 divided by the fade start in whole numbers: 255 / 18 is 14 and
    // 255 / 1 is 255. The -99 row gives an untimed drop with a fixed timer of 300.
    const Case cases[] = {{-99, 300, 1, 255, false}, {0, 18, 18, 14, true}, {40, 58, 18, 14, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifetime);
        ASSERT_EQ(create(c.lifetime), object);
        EXPECT_EQ(static_cast<int16_t>(read_u16(effect_template + et::timer)), c.timer);
        EXPECT_EQ(static_cast<int16_t>(read_u16(effect_template + et::fade_start)), c.fade_start);
        EXPECT_EQ(static_cast<int16_t>(read_u16(effect_template + et::fade_rate)), c.fade_rate);
        EXPECT_EQ((read_u32(effect_template + et::flags) & 1) != 0, c.timed);
    }
}

TEST_F(DropTest, TemplateAndTailFromTheDraws) {
    // The phase draw 0x1FF must be cut to 0xFF. The speed draws 11 and 0 end as 10 and 5, so a
    // draw of 0 still gives a moving phase.
    draws->script_u32({1, 0, 0x1FF, 0x80, 11, 0});  // mirror y, no mirror x, phases, speeds
    draws->script_unit({0.5f, 1.0f});
    write_u8(dd::bright_kind + kind, 1);
    test::watch_library_copies(neighbours);
    ASSERT_EQ(create(10), object);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(object + dt::object_offset, test::on_stack, dt::size)})
        << "the tail goes in with memcpy";
    EXPECT_EQ(read_u8(effect_template + et::animation), 90);
    // The 1 is the timed flag, set because lifetime 10 is not negative.
    EXPECT_EQ(read_u32(effect_template + et::flags), 0xC206u | 1u | 0x80u | 0x800000u);
    EXPECT_EQ(read_u8(effect_template + et::combiner), 34);
    EXPECT_EQ(read_u8(effect_template + et::colour_b_alpha), 0xC8);
    EXPECT_EQ(read_f32(effect_template + et::vertical_acceleration), -2.0f);
    EXPECT_EQ(read_f32(effect_template + et::max_screen_size), 77.0f);
    EXPECT_EQ(static_cast<int8_t>(read_u8(effect_template + et::update_callback)), 33);
    EXPECT_EQ(read_u8(effect_template + et::viewport_mask), 255);

    const vaddr tail = object + dt::object_offset;
    EXPECT_EQ(read_f32(tail + dt::base_size), 8.0f);
    EXPECT_EQ(read_u8(tail + dt::phase1), 0xFF);
    EXPECT_EQ(read_u8(tail + dt::phase2), 0x80);
    EXPECT_EQ(read_u8(tail + dt::speed1), 10);
    EXPECT_EQ(read_u8(tail + dt::speed2), 5);
    // The amplitudes scale with the drop's size: the draw 0.5 gives 0.625 * 8 = 5, and the draw
    // 1.0 below gives 0.5 * 8 = 4.
    EXPECT_EQ(read_f32(tail + dt::width_amplitude), (0.5f * 0.25f + 0.5f) * 8.0f);
    EXPECT_EQ(read_f32(tail + dt::height_amplitude), (1.0f * 0.25f + 0.25f) * 8.0f);
    EXPECT_EQ(read_f32(tail + dt::splash_scale), 0.75f);
    EXPECT_EQ(read_u8(tail + dt::kind), kind);
    EXPECT_EQ(read_u8(tail + dt::flags), 2) << "wobbles and bounces";
    // Six integer draws come first, then two unit draws. The order is checked because another
    // order would hand the same random numbers to different fields.
    EXPECT_EQ(draws->order(), "UUUUUURR");
    const auto make = neighbours.calls_to(game::fn::effect_from_template).at(0);
    EXPECT_EQ(make.u32("kind"), 1u);
    EXPECT_EQ(make.u32("payload"), dt::size);
    EXPECT_EQ(make.u32("tag"), 0xFFu);
    EXPECT_EQ(make.u32("group"), 2u);
}

// Looks 103 and 64 grow by the planted factor, 8 * 1.5 = 12, while 102, right beside 103, stays at
// 8. The tail's base size must grow with the template, since the wobble works from it.
TEST_F(DropTest, LargeLooksAreEnlarged) {
    for (auto [look, size] : {std::pair{uint8_t{103}, 12.0f}, {uint8_t{64}, 12.0f}, {uint8_t{102}, 8.0f}}) {
        animation = look;
        create(0);
        EXPECT_EQ(read_f32(effect_template + et::width), size) << int{look};
        EXPECT_EQ(read_f32(object + dt::object_offset + dt::base_size), size) << int{look};
    }
}

TEST_F(DropTest, RefusedDropsStillDrawAndKindsPastTheTableAreRefused) {
    create_fails = true;
    write_u32(object + dt::object_offset, 0x5A5A5A5A);
    EXPECT_EQ(create(0), 0u);
    // The draws are made before the creator answers, so a refused drop uses up as many random
    // numbers as a successful one and later draws keep their places.
    EXPECT_EQ(draws->order(), "UUUUUURR");
    EXPECT_EQ(read_u32(object + dt::object_offset), 0x5A5A5A5Au);

    draws->clear();
    neighbours.clear_calls();
    // The count itself is the first kind past the table. It must be turned away before the picker
    // is looked up, since the word there is not a table entry, and before a draw is made.
    EXPECT_EQ(create(0, dd::look_picker_count), 0u);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template), 0u);
}

TEST_F(DropTest, WobbleFollowsThePhases) {
    ASSERT_EQ(create(0), object);
    // The template fields begin 0x10 into the finished object, so t lets the et offsets be used on
    // it.
    const vaddr tail = object + dt::object_offset, t = object + 0x10;
    write_f32(tail + dt::base_size, 10.0f);
    write_f32(tail + dt::width_amplitude, 4.0f);
    write_f32(tail + dt::height_amplitude, 2.0f);
    write_u8(tail + dt::phase1, 0);
    write_u8(tail + dt::phase2, 250);
    write_u8(tail + dt::speed1, 8);
    write_u8(tail + dt::speed2, 5);
    // Each phase moves by speed times ticks: 0 + 8 * 8 = 64, and 250 + 5 * 8 = 290, which wraps to
    // 34. A full turn is 256 steps, so 64 is a quarter turn and the width is 10 + 4 = 14.
    write_u32(game::character_frame::frame_ticks, 8);
    EXPECT_EQ(call(game::drop_effect_update, object, position), 1u);
    EXPECT_EQ(read_u8(tail + dt::phase1), 64);
    EXPECT_EQ(read_u8(tail + dt::phase2), 34) << "wraps at 256";
    EXPECT_FLOAT_EQ(read_f32(t + et::width), 14.0f) << "a quarter turn: the full amplitude";
    // A tolerance is needed because the expected value uses the host's double-precision sine and
    // the game its own cosine.
    EXPECT_NEAR(read_f32(t + et::height), 10.0f + 2.0f * std::sin(2 * M_PI * 34 / 256), 1e-4);

    neighbours.fake(game::fn::effect_land_step, 0);
    EXPECT_EQ(call(game::drop_effect_update, object, position), 0u) << "a landing ends the drop";

    write_u8(tail + dt::flags, 1);
    // A width the wobble would not produce from base 10 and amplitude 4, so any write shows. The
    // step is called directly, so the landing answer set above plays no part.
    write_f32(t + et::width, 3.0f);
    call(game::drop_wobble_step, object, position);
    EXPECT_EQ(read_f32(t + et::width), 3.0f) << "no wobble";
}

TEST_F(DropTest, EmitterDripsWhenItsCountdownRunsOut) {
    constexpr vaddr emitter = 0x80600500, payload = emitter + 0x28;
    // Here the drop creator itself is faked, so the emitter's arguments are seen as passed and no
    // template is built.
    neighbours.fake(game::fn::drop_effect_create);
    write_u8(emitter + 0x0C, 0x33);
    write_u8(emitter + 0x01, 5);
    // The payload starts with the countdown halfword. With 3 ticks the first update brings it to
    // 0, which makes no drop; one more tick takes it below zero and the drop is made.
    write_u16(payload, 3);
    write_f32(payload + 0x04, 6.0f);
    write_u8(payload + 0x14, 99);
    write_u8(payload + 0x16, 2);
    write_f32(dd::emitter_fall_scale, -4.0f);
    write_f32(dd::emitter_fall_offset, -1.0f);
    write_u32(game::character_frame::frame_ticks, 3);
    call(game::drop_emitter_update, emitter);
    EXPECT_EQ(neighbours.count(game::fn::drop_effect_create), 0u) << "0 ticks left is not yet out";

    // The unit draw sets the fall: 0.5 * -4 + -1 = -3, the acceleration expected below.
    draws->script_unit({0.5f});
    draws->script_u32({45, 110});
    write_u32(game::character_frame::frame_ticks, 1);
    call(game::drop_emitter_update, emitter);
    const auto drop = neighbours.calls_to(game::fn::drop_effect_create).at(0);
    EXPECT_EQ(drop.address("position"), payload + 0x08);
    // The velocity comes from a fixed place in game data, not from the emitter, while the position
    // is passed as a pointer into the payload.
    EXPECT_EQ(drop.address("velocity"), dd::draw_offset);
    EXPECT_EQ(drop.u32("kind"), 2u);
    EXPECT_EQ(drop.f32("acceleration"), -3.0f);
    // The last two values are the emitter's own bytes at 0x0C and 0x01, handed on as the drop's
    // tag and group.
    EXPECT_EQ(test::declared_words(drop, 4, 16),
              (std::vector<uint32_t>{39, 99, game::float_bits(6.0f), 0, game::float_bits(1.0f), game::float_bits(1.0f),
                                     0, 0, 1, 0, 0x33, 5}));
    // The countdown is refilled for the next drop and not left below zero, which would make a drop
    // on the following update as well.
    EXPECT_EQ(read_u16(payload), 140);
}

} // namespace drops_test
