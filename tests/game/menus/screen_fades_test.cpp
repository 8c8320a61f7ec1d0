#include <gtest/gtest.h>

#include "menus/screen_fades_fixture.h"

namespace {

using game::vaddr;
using Command = test::Words;
using test::ScreenFades;


TEST_F(ScreenFades, LevelsRunOverTheDurationAndHoldAtTheirEnd) {
    struct Case {
        int32_t kind, ticks_per_frame, frames;
        int32_t level, timer;
        bool done;
    };
    const Case cases[] = {
        {1, 1, 10, 85, 10, false},  {1, 1, 29, 246, 29, false}, {1, 1, 30, 255, 30, true},
        {1, 1, 45, 255, 30, true},  {0, 1, 10, 170, 10, false}, {0, 1, 30, 0, 30, true},
        {1, 4, 20, 255, 32, true},  {0, 4, 20, 0, 32, true},    // steps past the end once, then stops
    };
    for (const Case& c : cases) {
        start(0x102030, 30, c.kind);
        write_u32(game::frame_ticks, static_cast<uint32_t>(c.ticks_per_frame));
        for (int32_t i = 0; i < c.frames; i++) frame();
        EXPECT_EQ(level(), c.level) << c.kind << " " << c.frames;
        EXPECT_EQ(S32(read_u32(game::fade_state::timer)), c.timer);
        EXPECT_EQ(done(), c.done);
        EXPECT_EQ(call(game::fade_is_full, 0) != 0, c.level == 255);
        // The next start is of another kind than this one left.
        write_u8(game::fade_state::kind, 0x7F);
    }
}

TEST_F(ScreenFades, APausedGameHoldsTheFadeButStillDrawsIt) {
    start(0x000000, 30, 1);
    for (int i = 0; i < 10; i++) frame();
    write_u8(game::game_paused, 1);
    for (int i = 0; i < 10; i++) frame();
    EXPECT_EQ(level(), 85);
    EXPECT_EQ(drawn_colour(game::fade_draw, 0), std::vector<uint32_t>{85});
    write_u8(game::game_paused, 0);
    frame();
    EXPECT_EQ(level(), 93);
}

TEST_F(ScreenFades, RepeatedStartsAndTheOverride) {
    // A finished fade-out asked for again, in another colour, stays as it was.
    start(0xFF0000, 10, 1);
    for (int i = 0; i < 10; i++) frame();
    start(0x00FF00, 20, 1);
    EXPECT_EQ(drawn_colour(game::fade_draw, 0), std::vector<uint32_t>{0xFF0000FF});
    // A fade-in after it starts at once; asked for again while it runs, it
    // restarts with the new colour and duration.
    start(0x0000FF, 10, 0);
    for (int i = 0; i < 5; i++) frame();
    EXPECT_EQ(level(), 128);
    start(0x00FF00, 20, 0);
    EXPECT_EQ(level(), 255);
    EXPECT_EQ(drawn_colour(game::fade_draw, 0), std::vector<uint32_t>{0x00FF00FF});
    // An override is the level whatever the kind; a repeat then restarts.
    for (int i = 0; i < 20; i++) frame();
    write_u8(game::fade_state::override, 40);
    EXPECT_EQ(level(), 40);
    start(0x00FF00, 20, 0);
    EXPECT_EQ(read_u8(game::fade_state::override), 0u);
    EXPECT_EQ(S32(read_u32(game::fade_state::timer)), 0);
}

TEST_F(ScreenFades, AtOnceFadesAndWhatIsDrawn) {
    start(0x000000, 0, 1, 1);
    EXPECT_EQ(level(1), 255);
    EXPECT_TRUE(done(1));
    start(0x000000, 0, 0, 1);
    EXPECT_EQ(level(1), 0);
    EXPECT_TRUE(drawn_colour(game::fade_draw, 1).empty());
    // The fill covers the fade's own view.
    start(0x204060, 0, 1, 1);
    const vaddr end = U32(call(game::fade_draw, list, 1));
    EXPECT_EQ(only(commands(end), 0xF6), (std::vector<Command>{{0xF65003C0, 0x000001E0}}));
    // A duration whose product with the timer would overflow a division
    // answers like the game's integer unit, never a host trap.
    write_u32(game::fade_state::duration + 4, 0xFFFFFFFF);
    write_u32(game::fade_state::timer + 4, 0x80000000);  // × 255 wraps to 0x80000000
    level(1);
}

TEST_F(ScreenFades, EveryViewCoveredByAFadeOrAnIris) {
    write_u32(game::last_view_index, 1);
    start(0x000000, 0, 1, 0);  // view 0 black
    start(0x000000, 0, 0, 1);  // view 1 clear
    EXPECT_EQ(call(game::fade_all_views_active), 0u);
    write_f32(game::iris_state::closure + 4, 0.25f);
    EXPECT_EQ(call(game::fade_all_views_active), 1u);
    write_f32(game::iris_state::closure + 4, 0.0f);
    start(0x000000, 30, 1, 1);
    frame(1);
    EXPECT_EQ(call(game::fade_all_views_active), 1u);
}

TEST_F(ScreenFades, TintsCountDownAndShowWhileTheyLast) {
    struct Case {
        uint32_t ticks_per_frame;
        std::vector<uint16_t> counts;
    };
    const Case cases[] = {{4, {10, 6, 2, 0}}, {1, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}}};
    for (const Case& c : cases) {
        call(game::screen_tint_set, 255, 0, 0, 180, 10, 0);
        write_u32(game::frame_ticks, c.ticks_per_frame);
        for (uint16_t expected : c.counts) {
            EXPECT_EQ(read_u16(game::tint_state::frames), expected);
            EXPECT_EQ(drawn_colour(game::screen_tint_draw, 0).size(), expected != 0 ? 1u : 0u);
            call(game::screen_tint_tick);
        }
    }
    EXPECT_EQ(drawn_colour(game::screen_tint_draw, 0), std::vector<uint32_t>{});
    // Each view's own colour, its three bytes in their order, over its own
    // rectangle.
    call(game::screen_tint_set, 0x130, 0x50, 0x70, 180, 20, 0);
    call(game::screen_tint_set, 0x11, 0x22, 0x33, 0x44, 20, 1);
    EXPECT_EQ(drawn_colour(game::screen_tint_draw, 0), std::vector<uint32_t>{0x305070B4});
    EXPECT_EQ(drawn_colour(game::screen_tint_draw, 1), std::vector<uint32_t>{0x11223344});
    EXPECT_EQ(only(commands(U32(call(game::screen_tint_draw, list, 1))), 0xF6),
              (std::vector<Command>{{0xF65003C0, 0x000001E0}}));

    // Alpha 0 never shows but runs down; a view beyond the screen's last
    // is never counted.
    call(game::screen_tint_set, 1, 2, 3, 0, 5, 0);
    call(game::screen_tint_set, 1, 2, 3, 90, 5, 2);
    EXPECT_TRUE(drawn_colour(game::screen_tint_draw, 0).empty());
    call(game::screen_tint_tick);
    EXPECT_EQ(read_u16(game::tint_state::frames), 4u);
    EXPECT_EQ(read_u16(game::tint_state::frames + 4), 5u);
}

TEST_F(ScreenFades, ThePulseFollowsTheSineOfItsPhase) {
    write_bytes(game::pulse_colours, {0x10, 0x20, 0x30, 0xF0, 0xE0, 0xD0});
    call(game::screen_pulse_start, 0, 90, 4, 127, 1);
    struct Case {
        uint8_t angle;
        uint32_t alpha;
    };
    for (const Case& c : {Case{0, 63}, Case{64, 127}, Case{192, 0}}) {
        write_u8(game::pulse_state::angle, c.angle);
        EXPECT_EQ(pulse_colour(), std::vector<uint32_t>{0x10203000 | c.alpha}) << int{c.angle};
    }
    // 90 ticks at step 4 and two ticks a frame: 8 a frame, 45 frames.
    write_u8(game::pulse_state::angle, 0);
    write_u32(game::frame_ticks, 2);
    int frames = 0;
    while (read_u16(game::pulse_state::timer) != 0) {
        call(game::screen_pulse_tick);
        frames++;
        if (frames == 1) {
            EXPECT_EQ(read_u8(game::pulse_state::angle), 8u);
        }
    }
    EXPECT_EQ(frames, 45);
    EXPECT_EQ(read_u8(game::pulse_state::angle), (45 * 8) % 256u);
    EXPECT_TRUE(pulse_colour().empty());
    // Without the wave: the peak, in the first colour.
    call(game::screen_pulse_start, 0, 10, 4, 100, 0);
    write_u8(game::pulse_state::angle, 192);
    EXPECT_EQ(pulse_colour(), std::vector<uint32_t>{0x10203064});
}

} // namespace
