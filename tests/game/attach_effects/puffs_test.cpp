// Puffs over a recording sprite creator and the real heap: the template and
// tail a creation builds, the damped drift, the two tail points, the
// flicker's draws and the second life a tail may or may not hold.
#include <cmath>
#include <optional>
#include <vector>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/puffs.h"
#include "game/characters/character_frame.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/heap.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace puffs_test {

using game::float_bits;
using game::vaddr;
namespace pt = game::puff_tail;
namespace pd = game::puff_data;
namespace se = game::sprite_effect;
namespace cf = game::character_frame;

// Builds puffs in game memory with fixed inputs and checks what the game routines leave there. The
// fixture plants the maths, heap, proportions and frame clock, then fakes the sprite creator so
// that a creation's template can still be read afterwards and the sprite it answers is a real heap
// block. Tests either go through create(), which runs the whole creation, or take a zeroed block
// from make_sprite() and set the few tail fields that one routine reads. Game state is planted
// first because the routines read it from fixed addresses, and the random draws are recorded so
// that their number and order can be compared.
class PuffTest : public test::GameFixture {
protected:
    static constexpr vaddr position = 0x80600000, sizes = 0x80600010, velocity = 0x80600020;
    static constexpr vaddr seen_template = 0x80600100;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        draws.emplace(neighbours);
        // Copies the 88 template bytes while the creator is being called, so a test can read them
        // once the creation has returned. Argument word 9 is the tail's byte count (88 for an
        // 80-byte tail with 8 extra), so the block made here is as long as the caller asked for.
        // With refuse set it answers 0 and allocates nothing.
        neighbours.fake(game::fn::sprite_effect_create, [this](uint8_t*, recomp_context* c) {
            for (uint32_t i = 0; i < 88; i++)
                write_u8(seen_template + i, read_u8(neighbours.last(game::fn::sprite_effect_create).address("source") + i));
            c->r2 = refuse ? 0 : game::reg_of(make_sprite(game::arg_word(rdram, c, 9)));
        });
        // The values and the sizes 10 and 20 are exactly representable in binary, and so are their
        // products, which lets the tests compare with EXPECT_EQ instead of a tolerance.
        const float proportions[] = {0.5f, 0.25f,   2.0f, 0.125f, 0.75f, 1.5f,  3.0f,
                                     4.0f, 0.0625f, 5.0f, 0.375f, 0.5f,  0.25f, 0.125f};
        for (uint32_t i = 0; i < std::size(proportions); i++) write_f32(pd::speed_start + 4 * i, proportions[i]);
        game::write_vec3(rdram, position, {1.0f, 2.0f, 3.0f});
        write_f32(sizes, 10.0f);
        write_f32(sizes + 4, 20.0f);
        game::write_vec3(rdram, velocity, {4.0f, 5.0f, 6.0f});
        frame(1, 0.5f);
    }

    // Allocates the sprite and its tail as one block and clears it, since tests that skip the
    // creation routine count on unset fields being 0. The clearing goes word by word, so
    // tail_bytes has to be a multiple of 4 or the last write would run past the block.
    vaddr make_sprite(uint32_t tail_bytes) {
        const vaddr s = game::heap::alloc(rdram, &ctx, {se::tail + tail_bytes, game::heap::Owner::level});
        for (uint32_t i = 0; i < se::tail + tail_bytes; i += 4) write_u32(s + i, 0);
        return s;
    }

    // Ticks and time are set independently, which lets a test have time pass with no tick or a
    // tick with no time. The inverse is kept in step with the time, and is 0 for a time of 0 to
    // avoid the division.
    void frame(int32_t ticks, float time) {
        write_u32(cf::frame_ticks, static_cast<uint32_t>(ticks));
        write_f32(cf::frame_time, time);
        write_f32(cf::frame_time_inverse, time == 0.0f ? 0.0f : 1.0f / time);
    }

    // Several arguments are wider than the field they end up in, so that the cut shows: 0x1C8
    // arrives as alpha 0xC8, 0x104 as motion 4 and 0x1FF as 0xFF. The life is passed as 16 bits
    // without sign extension, so -1 goes in as 0xFFFF. A v of 0 means no velocity, and extra is
    // the number of bytes added to the tail for the second life.
    vaddr create(int16_t life, vaddr v = velocity, uint32_t class_flags = 0, uint32_t extra = 0) {
        return U32(call(game::puff_sprite_create, position, sizes, uint32_t{static_cast<uint16_t>(life)}, 0x1C8u, v,
                        float_bits(-2.0f), float_bits(0.5f), float_bits(0.25f), 3u, 0x104u, 5u, 0x2Au, class_flags,
                        0x1Eu, 0x8u, extra, 0x1FFu, 7u));
    }

    bool refuse = false;
    std::optional<test::RandomDraws> draws;
};

TEST_F(PuffTest, LifeAndClassFlagsShapeTheTemplate) {
    struct Case {
        int16_t life;
        uint32_t class_flags;
        int16_t template_life;
        uint32_t flags;
    };
    constexpr uint32_t base = 0x40640000 | 0x00080000;
    // A life of -1 turns into 300 and leaves flag bit 0 clear, while a life of 0 or more is kept
    // and sets it. Class bit 0 adds 0x800000 and class bit 1 adds 0x2000000, so class flags of 3
    // give both.
    const Case cases[] = {{-1, 0, 300, base},
                          {40, 0, 40, base | 1},
                          {0, 1, 0, base | 1 | 0x800000},
                          {5, 3, 5, base | 1 | 0x800000 | 0x2000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        ASSERT_NE(create(c.life, velocity, c.class_flags), 0u);
        EXPECT_EQ(static_cast<int16_t>(read_u16(seen_template + 4)), c.template_life);
        EXPECT_EQ(read_u32(seen_template + 0x40), c.flags);
    }
}

TEST_F(PuffTest, CreationFillsTemplateTailAndTheCreatorsArguments) {
    // Creation makes a single integer draw, for the mirror. Scripting it to 1 fixes the mirror
    // word at 1 | 2 = 3 in the creator's arguments below.
    draws->script_u32({1});
    const vaddr sprite = create(40, velocity, 0, 8);
    ASSERT_NE(sprite, 0u);
    EXPECT_EQ(read_u8(seen_template), 0x2A);
    EXPECT_EQ(read_u16(seen_template + 2), 0x2203);
    EXPECT_EQ(read_u32(seen_template + 0x0C), 0x3E3Fu);
    EXPECT_EQ(read_u32(seen_template + 0x10), 0xFFFFFFFFu);
    EXPECT_EQ(read_f32(seen_template + 0x1C), 1.0f);
    EXPECT_EQ(read_f32(seen_template + 0x2C), 102.0f) << "tail point 100 above";
    EXPECT_EQ(read_f32(seen_template + 0x3C), 1.0f);
    EXPECT_EQ(read_u32(seen_template + 0x44), 0xC8FF0007u) << "alpha, 255, 0, 7";
    EXPECT_EQ(read_u32(seen_template + 0x4C), 0u);
    EXPECT_EQ(read_u32(seen_template + 0x54), 0x001E0008u);

    const auto made = neighbours.calls_to(game::fn::sprite_effect_create).at(0);
    EXPECT_EQ(made.address("colours"), game::sprite_data::default_colors);
    EXPECT_EQ(made.u32("motion"), 3u);
    EXPECT_EQ(made.u32("motion2"), 4u) << "the kind byte alone";
    EXPECT_EQ(test::declared_words(made, 4, 12), (std::vector<uint32_t>{5, 28, 3, 0, 0, 88, 0xFF, 7}))
        << "mirror 1 | 2, tail 80 + 8";

    // Widths are scaled from 10 and heights from 20, so a proportion applied to the wrong axis
    // gives a different number: the base height is 20 × 3 = 60, where the width would have made it
    // 30. The smoothed speed starts equal to its target, so there is nothing to ease at first.
    const vaddr tail = sprite + pt::object_offset;
    EXPECT_EQ(read_f32(tail + pt::size_x_base), 10.0f * 0.125f);
    EXPECT_EQ(read_f32(tail + pt::size_y_base), 20.0f * 3.0f);
    EXPECT_EQ(read_f32(tail + pt::size_x_spread), 10.0f * 0.75f);
    EXPECT_EQ(read_f32(tail + pt::size_y_spread), 20.0f * 4.0f);
    EXPECT_EQ(read_f32(tail + pt::size_x_target), 10.0f * 1.5f);
    EXPECT_EQ(read_f32(tail + pt::size_y_target), 20.0f * 5.0f);
    EXPECT_EQ(read_f32(tail + pt::size_y_spread_b), 20.0f * 0.0625f);
    EXPECT_EQ(read_f32(tail + pt::speed_base), 0.25f);
    EXPECT_EQ(read_f32(tail + pt::speed_spread), 2.0f);
    EXPECT_EQ(read_f32(tail + pt::speed_target), 0.5f);
    EXPECT_EQ(read_f32(tail + pt::speed_smoothed), 0.5f);
    EXPECT_EQ(read_f32(tail + pt::size_x_timer), 0.0f);
    EXPECT_EQ(read_f32(tail + pt::velocity + 8), 6.0f);
    EXPECT_EQ(read_f32(tail + pt::gravity), -2.0f);
    EXPECT_EQ(read_f32(tail + pt::damping), 0.5f);
    EXPECT_EQ(read_f32(tail + pt::trail_factor), 0.25f);
}

TEST_F(PuffTest, NoVelocityStartsAtRestAndARefusalCopiesNothing) {
    const vaddr sprite = create(10, 0);
    EXPECT_EQ(read_f32(sprite + pt::object_offset + pt::velocity), 0.0f);
    refuse = true;
    // Forgets the first creation's draw, so that the order checked below belongs to the refused
    // one alone. The mirror is drawn before the creator answers, which means a refusal still moves
    // the random sequence on by one.
    draws->clear();
    EXPECT_EQ(create(10), 0u);
    EXPECT_EQ(draws->order(), "U") << "the mirror draw is made all the same";
}

TEST_F(PuffTest, DriftDampsPerTickAndMovesByTheMeanVelocity) {
    struct Case {
        int32_t ticks;
        float time;
        // For 3 ticks over 1.5 units of time, 8 is damped to 8 × 0.5 × 0.5 × 0.5 = 1, the mean
        // velocity is 4.5 and x goes from 10 to 16.75. With 0 ticks the velocity stays 8 but x
        // still moves to 14; with a time of 0 the damping happens and x stays put.
        float vx, x;
    };
    // vx 8: damped to 8 × 0.5^ticks; x moves by the mean of old and new × time.
    const Case cases[] = {{3, 1.5f, 1.0f, 10.0f + (8.0f + 0.5f * (1.0f - 8.0f)) * 1.5f},
                          {0, 0.5f, 8.0f, 10.0f + 8.0f * 0.5f},
                          {1, 0.0f, 4.0f, 10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        // A new sprite for each case keeps the damped velocity and moved position of one case out
        // of the next.
        const vaddr sprite = make_sprite(pt::size);
        const vaddr tail = sprite + pt::object_offset;
        game::write_vec3(rdram, tail + pt::velocity, {8.0f, 0.0f, 0.0f});
        write_f32(tail + pt::damping, 0.5f);
        write_f32(tail + pt::gravity, 4.0f);
        game::write_vec3(rdram, sprite + se::position, {10.0f, 0.0f, 0.0f});
        frame(c.ticks, c.time);
        call(game::puff_move_up, sprite);
        EXPECT_EQ(read_f32(tail + pt::velocity), c.vx);
        // The vertical velocity starts at 0, so this is gravity's share alone. In the first case
        // it is 4 × 1.5 = 6; damping it after adding gravity would leave 0.75.
        EXPECT_EQ(read_f32(tail + pt::velocity + 4), 4.0f * c.time) << "gravity after the damping";
        EXPECT_FLOAT_EQ(read_f32(sprite + se::position), c.x);
        // The sprite's angles field holds the tail point here, and the move refreshes it from the
        // position it has just written, so the tail is 100 above the new head and not the old one.
        EXPECT_EQ(read_f32(sprite + se::angles + 4), read_f32(sprite + se::position + 4) + 100.0f);
    }
}

TEST_F(PuffTest, TailPointsFollowUpOrTrail) {
    const vaddr sprite = make_sprite(pt::size);
    game::write_vec3(rdram, sprite + se::position, {1.0f, 2.0f, 3.0f});
    call(game::puff_tail_up, sprite);
    EXPECT_EQ(read_f32(sprite + se::angles), 1.0f);
    EXPECT_EQ(read_f32(sprite + se::angles + 4), 102.0f);
    EXPECT_EQ(read_f32(sprite + se::angles + 8), 3.0f);

    // Trail factor 0.5 from the tail point (41, 12, 33): the lag point is
    // (21, 57, 18), and d runs to it from the head itself (not the raised
    // head), (20, 55, 15); the tail point lies 100 units along it.
    write_f32(sprite + pt::object_offset + pt::trail_factor, 0.5f);
    // The lag point is halfway between this tail point and the raised head (1, 102, 3), hence (21,
    // 57, 18). The distance from the head is √3650, about 60.4, so the tail point ends near (34.1,
    // 93.0, 27.8).
    game::write_vec3(rdram, sprite + se::angles, {41.0f, 12.0f, 33.0f});
    call(game::puff_tail_trail, sprite);
    const float s = 100.0f / std::sqrt(20.0f * 20.0f + 55.0f * 55.0f + 15.0f * 15.0f);
    EXPECT_NEAR(read_f32(sprite + se::angles), 1.0f + 20.0f * s, 1e-3f);
    EXPECT_NEAR(read_f32(sprite + se::angles + 4), 2.0f + 55.0f * s, 1e-3f);
    EXPECT_NEAR(read_f32(sprite + se::angles + 8), 3.0f + 15.0f * s, 1e-3f);

    // A lag point on the head collapses the tail onto it.
    write_f32(sprite + pt::object_offset + pt::trail_factor, 0.0f);
    // A factor of 0 makes the old tail point itself the lag point. Placed on the head it leaves a
    // direction of length zero, and y must stay 2 instead of jumping to the raised 102.
    game::write_vec3(rdram, sprite + se::angles, {1.0f, 2.0f, 3.0f});
    call(game::puff_tail_trail, sprite);
    EXPECT_EQ(read_f32(sprite + se::angles + 4), 2.0f);
}

TEST_F(PuffTest, FlickerDrawsOnlyForRunOutTimers) {
    const vaddr sprite = make_sprite(pt::size), tail = sprite + pt::object_offset;
    // The frame time of 0.5 from SetUp leaves these timers well above zero, so this first call
    // eases towards the targets without drawing. The half width goes from 10 to 13.75, and the
    // speed, smoothed from 0, reaches 25.
    write_f32(tail + pt::size_x_timer, 5.0f);
    write_f32(tail + pt::size_y_timer, 5.0f);
    write_f32(tail + pt::speed_timer, 5.0f);
    write_f32(tail + pt::size_x_target, 20.0f);
    write_f32(tail + pt::speed_target, 100.0f);
    write_f32(tail + pt::size_y_spread, 30.0f);
    write_f32(tail + pt::size_y_spread_b, 10.0f);
    write_f32(sprite + se::half_width, 10.0f);
    call(game::puff_flicker_handler_a, sprite);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(read_f32(sprite + se::half_width), 10.0f + 10.0f * 0.375f) << "easing 0x800A5888";
    EXPECT_EQ(read_u32(sprite + se::frame_speed), 25u) << "100 x 0.25";

    // All three run out: timer, (choice,) value for each channel.
    frame(1, 6.0f);
    // These are used in channel order: width timer and value, height timer and value, speed timer
    // and value. The integer draw falls between the height's two, so the third number, 0.25, sets
    // the height timer and the fourth scales its spread.
    draws->script_unit({0.5f, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f});
    draws->script_u32({2});  // even, with bit 1 set: only bit 0 decides
    EXPECT_EQ(call(game::puff_flicker_handler_b, sprite), 1u);
    EXPECT_EQ(draws->order(), "RRRURRR");
    EXPECT_EQ(read_f32(tail + pt::size_x_timer), 2.0f);
    EXPECT_EQ(read_f32(tail + pt::size_y_timer), 2.25f);
    // The height base is still 0 in the zeroed tail, so the target is 0.5 × 10 = 5; the first
    // spread of 30 would have given 15.
    EXPECT_EQ(read_f32(tail + pt::size_y_target),
              read_f32(tail + pt::size_y_base) + 0.5f * read_f32(tail + pt::size_y_spread_b))
        << "an even draw picks the second spread";
}

// Both flicker slots run the flicker on the sprite's own tail; the second
// does not go through the first, so a replaced first slot leaves it alone.
TEST_F(PuffTest, EachFlickerSlotRunsTheFlickerItself) {
    const vaddr sprite = make_sprite(pt::size);
    // The fake answers 7 while the slots must answer 1, which shows that they return their own
    // result and do not pass the flicker's on.
    neighbours.fake(game::fn::puff_flicker, 7);
    for (recomp_func_t* slot : {game::puff_flicker_handler_a, game::puff_flicker_handler_b}) {
        neighbours.clear_calls();
        EXPECT_EQ(call(slot, sprite), 1u);
        ASSERT_EQ(neighbours.count(game::fn::puff_flicker), 1u);
        const auto flicker = neighbours.last(game::fn::puff_flicker);
        EXPECT_EQ(flicker.address("sprite"), sprite);
        EXPECT_EQ(flicker.address("tail"), sprite + pt::object_offset);
    }
    neighbours.fake(game::fn::puff_flicker_handler_a, 0);
    neighbours.clear_calls();
    EXPECT_EQ(call(game::puff_flicker_handler_b, sprite), 1u);
    EXPECT_EQ(neighbours.count(game::fn::puff_flicker_handler_a), 0u);
    EXPECT_EQ(neighbours.count(game::fn::puff_flicker), 1u);
}

TEST_F(PuffTest, SecondPhaseComesFromTheExtraTailOrNotAtAll) {
    const vaddr sprite = create(40, velocity, 0, 8);
    const vaddr tail = sprite + pt::object_offset;
    // The second life and gravity are written after the creation, into the 8 extra bytes asked for
    // above. The second phase then copies them over the running life and gravity, switches the
    // second motion to 36 and sets flag 0x08000000.
    write_u16(tail + pt::second_life, 20);
    write_f32(tail + pt::second_gravity, -9.0f);
    EXPECT_EQ(call(game::puff_second_phase, sprite), 1u);
    EXPECT_EQ(static_cast<int16_t>(read_u16(sprite + se::life)), 20);
    EXPECT_EQ(read_u8(sprite + se::motion2), 36);
    EXPECT_EQ(read_u8(sprite + se::end), 0);
    EXPECT_NE(read_u32(sprite + se::flags) & 0x08000000u, 0u);
    EXPECT_EQ(read_f32(tail + pt::gravity), -9.0f);

    // Made without the extra bytes: the puff expires, nothing is touched.
    const vaddr bare = create(40);
    // Gives the life a recognisable value, so that an unwanted write by the second phase would
    // show. The answer 0 and the unchanged gravity of -2 complete the check.
    write_u16(bare + se::life, 0xFFFF);
    EXPECT_EQ(call(game::puff_second_phase, bare), 0u);
    EXPECT_EQ(read_u16(bare + se::life), 0xFFFF);
    EXPECT_EQ(read_f32(bare + pt::object_offset + pt::gravity), -2.0f);
}

} // namespace puffs_test
