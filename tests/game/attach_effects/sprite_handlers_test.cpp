// The size, flicker and fade handlers and the streaks on a sprite planted
// on the real heap: fades by life, shrinking and rising, the grow-in's hand
// over, the flicker's draws, the streak motions and the camera-facing quad
// in the frame's scratch half.
#include <optional>
#include <vector>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/sprite_handlers.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/screen_globals.h"
#include "game/debris_effects/frame_scratch.h"
#include "support/game_fixture.h"
#include "support/game_heap.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace sprite_handlers_test {

using game::vaddr;
namespace se = game::sprite_effect;
namespace sh = game::sprite_handler_fields;
namespace sd = game::sprite_handler_data;
namespace st = game::streak_tail;
namespace cf = game::character_frame;

// Calls the handlers directly on one zeroed sprite record and reads the changed fields back. The
// record comes from the game heap with 0x60 bytes of room for the handlers' own tail. The usual
// frame is 1 tick but 0.5 units of time, so values that advance by ticks can be told from those
// that advance by time. An answer of 1 keeps the sprite going and 0 ends it. Fields keep their
// values from call to call, which several tests use to run successive frames. The streak fixture
// adds a camera table and a patterned quad template.
class SpriteHandlerTest : public test::GameFixture {
protected:
    static constexpr vaddr linked = 0x80600000;

    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        test::plant_game_maths(rdram);
        test::start_game_heap(rdram, &ctx, neighbours, 0x20000);
        draws.emplace(neighbours);
        sprite = game::heap::alloc(rdram, &ctx, {se::tail + 0x60, game::heap::Owner::level});
        for (uint32_t i = 0; i < se::tail + 0x60; i += 4) write_u32(sprite + i, 0);
        // Seven floats planted in a row from flicker_y_easing on. The two 0.9s are the reach that
        // the grow-in test counts with.
        const float easings[] = {0.5f, 0.25f, 0.5f, 0.5f, 0.9f, 0.5f, 0.9f};
        for (uint32_t i = 0; i < std::size(easings); i++) write_f32(sd::flicker_y_easing + 4 * i, easings[i]);
        frame(1, 0.5f);
    }

    void frame(int32_t ticks, float time) {
        write_u32(cf::frame_ticks, static_cast<uint32_t>(ticks));
        write_f32(cf::frame_time, time);
    }
    template <typename T, typename V>
    void set(game::RecordField<T> f, V v) {
        game::store(rdram, sprite, f, v);
    }
    template <typename T>
    T get(game::RecordField<T> f) {
        return game::load(rdram, sprite, f);
    }
    uint32_t run(recomp_func_t* handler) { return U32(call(handler, sprite)); }

    vaddr sprite = 0;
    std::optional<test::RandomDraws> draws;
};

TEST_F(SpriteHandlerTest, FadesOverTheLast16TicksOnlyLower) {
    struct Case {
        int16_t life;
        uint8_t before, after;
    };
    // Alpha is capped at life × 16: 10 gives 160, while 15 gives 240 and leaves 100 alone. A life
    // of -1 gives -16, which compares below 200 and is then stored as the byte 240.
    const Case cases[] = {{20, 200, 200}, {10, 200, 160}, {0, 200, 0}, {-1, 200, 240}, {15, 100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        set(se::life, c.life);
        set(se::alpha_level, c.before);
        EXPECT_EQ(run(game::sprite_fade_out_16), 1u);
        EXPECT_EQ(get(se::alpha_level), c.after);

        set(sh::link, linked);
        // The life still comes from the sprite; the alpha that is compared and lowered is the byte
        // at +0x1B of the linked object.
        write_u8(linked + 0x1B, c.before);
        EXPECT_EQ(run(game::sprite_fade_linked), 1u);
        EXPECT_EQ(read_u8(linked + 0x1B), c.after) << "the linked object's byte";
    }
}

TEST_F(SpriteHandlerTest, FadeLinkedWithoutALinkWritesNothing) {
    set(se::life, 0);
    set(se::alpha_level, 200);
    set(sh::link, 0);
    std::vector<uint32_t> before;
    // The whole allocation is compared, not just alpha. At life 0 a fade would bring the 200 down
    // to 0, so a write to the sprite's own alpha would show.
    for (uint32_t i = 0; i < se::tail + 0x60; i += 4) before.push_back(read_u32(sprite + i));
    EXPECT_EQ(run(game::sprite_fade_linked), 1u);
    std::vector<uint32_t> after;
    for (uint32_t i = 0; i < se::tail + 0x60; i += 4) after.push_back(read_u32(sprite + i));
    EXPECT_EQ(after, before);
}

TEST_F(SpriteHandlerTest, ShrinkFadeSetsAlphaFromLife) {
    set(se::half_width, 100.0f);
    set(se::half_height, 50.0f);
    set(sh::shrink, 0.25f);
    set(sh::fade_start, 30);
    set(sh::fade_step, 8);
    set(se::alpha_level, 10);
    set(se::life, 29);
    EXPECT_EQ(run(game::sprite_shrink_fade), 1u);
    EXPECT_EQ(get(se::half_width), 75.0f);
    EXPECT_EQ(get(se::half_height), 37.5f);
    // 29 × 8 = 232, written although alpha was only 10 before.
    EXPECT_EQ(get(se::alpha_level), 232) << "set, not only lowered";
    set(se::life, 30);
    run(game::sprite_shrink_fade);
    // A life equal to fade_start is not yet in the fade: 30 × 8 would have given 240.
    EXPECT_EQ(get(se::alpha_level), 232);
}

TEST_F(SpriteHandlerTest, RiseShrinkMovesAndEndsBelowTen) {
    set(se::half_width, 11.0f);
    set(se::half_height, 40.0f);
    set(sh::rise_shrink, 0.1f);
    set(sh::rate, 4.0f);
    set(sh::rise_speed, 2.0f);
    write_f32(sprite + se::position + 4, 100.0f);
    // The width falls to 11 × 0.9 = 9.9, below ten, and that alone ends the sprite while the
    // height is still far above. The move is carried out in the ending call too.
    EXPECT_EQ(run(game::sprite_rise_shrink), 0u);
    EXPECT_FLOAT_EQ(get(se::half_width), 9.9f);
    // Speed 2 and acceleration 4 over 0.5 units give 1 + 0.5 = 1.5 of rise, with the speed taken
    // from before its own update; it then grows to 2 + 4 × 0.5 = 4.
    EXPECT_EQ(read_f32(sprite + se::position + 4), 100.0f + (2.0f * 0.5f + 0.5f * 4.0f * 0.5f * 0.5f));
    EXPECT_EQ(get(sh::rise_speed), 4.0f);
    set(se::half_width, 40.0f);
    EXPECT_EQ(run(game::sprite_rise_shrink), 1u);
}

TEST_F(SpriteHandlerTest, GrowRateAddsBothWaysAndNeverEnds) {
    set(sh::rate, -6.0f);
    set(se::half_width, 10.0f);
    set(se::half_height, 1.0f);
    EXPECT_EQ(run(game::sprite_grow_rate), 1u);
    EXPECT_EQ(get(se::half_width), 7.0f);
    // The change is -6 × 0.5 = -3 on both sizes. Nothing holds a size at 0, so 1 becomes -2.
    EXPECT_EQ(get(se::half_height), -2.0f);
}

TEST_F(SpriteHandlerTest, GrowInHandsOverOnceBothSizesAreReached) {
    // Easing 0.5 and reach 0.9 of the targets: x passes 90 in the first
    // frame (90 -> 95), y in the third (60 -> 80 -> 90 -> 95).
    set(sh::size_x_target, 100.0f);
    set(sh::size_y_target, 100.0f);
    set(se::half_width, 90.0f);
    set(se::half_height, 60.0f);
    set(se::motion, 7);
    set(se::motion2, 9);
    set(se::end, 11);
    set(se::builder, 13);
    // The state gains 0x02 once x is reached and 0x08 once y is. Exactly 90 does not count as
    // reached, so y needs its third frame, and motion2 turns to 4 only when both bits are set.
    const uint8_t reached[][2] = {{0x02, 9}, {0x02, 9}, {0x0A, 4}};
    for (const auto& r : reached) {
        run(game::sprite_grow_in);
        EXPECT_EQ(get(sh::state), r[0]);
        EXPECT_EQ(get(se::motion2), r[1]);
    }
    // The other routine numbers are left as they were; the hand over concerns motion2 alone.
    EXPECT_EQ(get(se::motion), 7);
    EXPECT_EQ(get(se::end), 11);
    EXPECT_EQ(get(se::builder), 13);
}

TEST_F(SpriteHandlerTest, FlickerTicksRedrawsRunOutTimers) {
    set(sh::size_y_low, 10.0f);
    set(sh::size_y_middle, 20.0f);
    set(sh::size_y_high, 40.0f);
    set(sh::size_x_a, 8.0f);
    set(sh::size_x_b, 4.0f);
    set(sh::speed_a, 100.0f);
    set(sh::speed_b, 0.0f);
    // All three at 0 with one tick: each runs out and draws again.
    draws->script_u32({17, 1, 30, 31});
    // Each 0.5 picks the middle between two limits: 10 and 20 give 15, 8 and 4 give 6, and 100 and
    // 0 give 50.
    draws->script_unit({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(run(game::sprite_flicker_ticks), 1u);
    // The height draws three times (timer, band, position in the band), the width and the speed
    // twice each (timer, value).
    EXPECT_EQ(draws->order(), "UURURUR");
    EXPECT_EQ(get(sh::size_y_timer), 17 % 6);
    EXPECT_EQ(get(sh::size_y_target), 15.0f) << "a non-zero & 3 picks the lower band";
    EXPECT_EQ(get(se::half_height), 15.0f * 0.5f);
    EXPECT_EQ(get(sh::size_x_timer), 30 % 17);
    EXPECT_EQ(get(sh::size_x_target), 6.0f);
    EXPECT_EQ(get(sh::speed_timer), 31 % 15);
    EXPECT_EQ(get(se::frame_speed), 25) << "50 x 0.5, truncated";

    // Timers still running: no draw, the values ease on.
    draws->clear();
    // The speed timer stood at 1, and a frame of one tick still gets by without a new draw.
    EXPECT_EQ(run(game::sprite_flicker_ticks), 1u);
    EXPECT_EQ(draws->order(), "");
    // The stored speed is a whole number, so the easing goes on from 25: 25 + 25 × 0.5 = 37.5, cut
    // to 37.
    EXPECT_EQ(get(se::frame_speed), 37);

    // The upper band when & 3 is 0.
    set(sh::size_y_timer, 0);
    // 4 & 3 is 0, which picks the band from 20 to 40, and 0.5 lands on 30. The other two timers
    // are set to 5 so that the height alone draws.
    draws->script_u32({0, 4});
    draws->script_unit({0.5f});
    set(sh::size_x_timer, 5);
    set(sh::speed_timer, 5);
    run(game::sprite_flicker_ticks);
    EXPECT_EQ(get(sh::size_y_target), 30.0f);
}

class StreakTest : public SpriteHandlerTest {
protected:
    static constexpr vaddr cameras = 0x80500000;

    void SetUp() override {
        SpriteHandlerTest::SetUp();
        write_u32(game::camera_records, cameras);
        // A different value in each of the 64 template bytes, so a byte copied from the wrong
        // place or left unwritten shows.
        for (uint32_t i = 0; i < 64; i++) write_u8(sprite + se::quad + i, static_cast<uint8_t>(0xA0 + i));
    }
    void eye(uint32_t view, game::Vec3 at) {
        game::write_vec3(rdram, cameras + game::camera_record_size * view + game::camera_record::eye, at);
    }
    std::vector<float> xyz(vaddr at) { return {read_f32(at), read_f32(at + 4), read_f32(at + 8)}; }
    // A vertex takes 16 bytes and starts with its x, y and z as signed halfwords.
    int16_t coordinate(vaddr block, uint32_t vertex, uint32_t axis) {
        return static_cast<int16_t>(read_u16(block + 16 * vertex + 2 * axis));
    }
};

TEST_F(StreakTest, MoveLeavesTheTailWhereTheHeadWas) {
    game::write_vec3(rdram, sprite + se::position, {10.0f, 20.0f, 30.0f});
    set(st::gravity, -8.0f);
    set(st::damping, 0.5f);
    // A rising start: damping the vertical speed as well would show.
    game::write_vec3(rdram, sprite + st::velocity, {4.0f, 6.0f, 2.0f});
    EXPECT_EQ(run(game::sprite_streak_move), 1u);
    // The field named angles holds a streak's tail point, here the head's position from before the
    // move.
    EXPECT_EQ(xyz(sprite + se::angles), (std::vector<float>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(xyz(sprite + st::velocity), (std::vector<float>{2.0f, 2.0f, 1.0f}))
        << "x and z damped, gravity added to y";
    // The vertical speed becomes 6 - 8 × 0.5 = 2 before it is used, so y moves by 2 × 0.5 = 1.
    // Moving first would have given 23.
    EXPECT_EQ(xyz(sprite + se::position), (std::vector<float>{11.0f, 21.0f, 30.5f}))
        << "gravity before the move";
}

TEST_F(StreakTest, MoveLagHalvesTheLengthWhileDrifting) {
    game::write_vec3(rdram, sprite + se::position, {0.0f, 0.0f, 0.0f});
    game::write_vec3(rdram, sprite + se::angles, {-40.0f, 10.0f, 20.0f});
    set(st::follow, 0.5f);
    set(st::damping, 0.5f);
    set(st::gravity, -4.0f);
    game::write_vec3(rdram, sprite + st::velocity, {12.0f, 6.0f, -8.0f});
    struct Frame {
        std::vector<float> velocity, head, tail;
    };
    // Each frame: x and z damped, y given gravity, head and tail moved by
    // the step, then the tail drawn halfway back toward the head.
    const Frame frames[] = {{{6.0f, 4.0f, -4.0f}, {3.0f, 2.0f, -2.0f}, {-17.0f, 7.0f, 8.0f}},
                            {{3.0f, 2.0f, -2.0f}, {4.5f, 3.0f, -3.0f}, {-5.5f, 5.5f, 2.0f}}};
    // In the first frame the tail's x goes from -40 to -37 with the step and then halfway to the
    // head at 3, to -17. The x distance so falls from 40 to 20, and to 10 in the second frame.
    for (const Frame& f : frames) {
        run(game::sprite_streak_move_lag);
        EXPECT_EQ(xyz(sprite + st::velocity), f.velocity);
        EXPECT_EQ(xyz(sprite + se::position), f.head);
        EXPECT_EQ(xyz(sprite + se::angles), f.tail);
    }
}

TEST_F(StreakTest, QuadFacesTheCameraInTheFramesHalf) {
    // A streak along (30, 0, 40) seen from straight above its head: the side
    // offset d x e = (40000, 0, -30000) scaled to the half width 10, so each
    // cross-product component shows, and the halves truncate toward zero.
    game::write_vec3(rdram, sprite + se::position, {10.5f, -20.5f, 30.5f});
    game::write_vec3(rdram, sprite + se::angles, {40.5f, -20.5f, 70.5f});
    set(se::half_height, 2.0f);  // the far end twice as far as the tail point
    set(se::half_width, 10.0f);
    eye(1, {10.5f, 479.5f, 30.5f});
    write_u8(game::frame_parity, 1);
    const vaddr out = U32(call(game::sprite_streak_vertices, sprite, 1u));
    // The sprite keeps one scratch pointer of four bytes for each view, so view 1 is the second.
    const vaddr block = read_u32(sprite + se::scratch + 4);
    ASSERT_NE(out, 0u);
    EXPECT_EQ(out, block) << "parity 1 builds the lower half";
    // The far end is head + 2 · (30, 0, 40) = (70.5, -20.5, 110.5) and the side offset is (8, 0,
    // -6). The corners run head plus side, head minus side, far end minus side, far end plus side.
    // 18.5 is cut to 18, and -20.5 to -20 where rounding down would give -21.
    const int16_t expected[4][3] = {{18, -20, 24}, {2, -20, 36}, {62, -20, 116}, {78, -20, 104}};
    for (uint32_t v = 0; v < 4; v++) {
        for (uint32_t axis = 0; axis < 3; axis++) EXPECT_EQ(coordinate(out, v, axis), expected[v][axis]) << v;
        // The template has non-zero bytes here, so a 0 proves that the handler writes this
        // halfword.
        EXPECT_EQ(read_u16(out + 16 * v + 6), 0u);
        EXPECT_EQ(read_u32(out + 16 * v + 8), read_u32(sprite + se::quad + 16 * v + 8)) << "template kept";
        // The half that is not being built already holds the template, so a frame of the other
        // parity finds its constant words in place.
        EXPECT_EQ(read_u32(block + 64 + 16 * v + 12), read_u32(sprite + se::quad + 16 * v + 12)) << "other half too";
    }

    // Seen end on, the quad collapses onto the centre line.
    game::write_vec3(rdram, sprite + se::position, {0.0f, 0.0f, 0.0f});
    game::write_vec3(rdram, sprite + se::angles, {50.0f, 0.0f, 0.0f});
    eye(1, {-1000.0f, 0.0f, 0.0f});
    call(game::sprite_streak_vertices, sprite, 1u);
    // The eye lies on the streak's own line, so the cross product is zero and has no direction to
    // scale. The corners must then get no side offset, and y stays 0.
    for (uint32_t v = 0; v < 4; v++) EXPECT_EQ(coordinate(out, v, 1), 0);
}

TEST_F(StreakTest, NoScratchDrawsNothing) {
    EXPECT_EQ(call(game::sprite_streak_vertices, sprite, 7u), 0u) << "no block for view 7";
    // The routine returns its block through a result pointer, so the fake writes 0 there to stand
    // for a failed request. View 0 is valid, which leaves the missing block as the one reason for
    // the 0 answer.
    neighbours.fake(game::fn::frame_scratch_get, [this](uint8_t* r, recomp_context* c) {
        game::write_u32(r, neighbours.last(game::fn::frame_scratch_get).address("result"), 0);
    });
    EXPECT_EQ(call(game::sprite_streak_vertices, sprite, 0u), 0u);
}

} // namespace sprite_handlers_test
