#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "game/audio/sound_channels.h"
#include "game/kernel/segment_library.h"
#include "hud/hud_fixture.h"

namespace {

using game::vaddr;
namespace hs = game::hud_state;
namespace fp = game::flying_piece;
namespace bb = game::bubble;
namespace air = game::air;

class HudMeters : public test::HudFixture {
protected:
    // Piece n of the previous frame's parity was drawn at x = 100 + n.
    void plant_piece_matrices() {
        const vaddr scratch = 0x80380000;
        const uint32_t parity = read_u8(hs::frame_parity) ^ 1;
        for (uint32_t n = 0; n < hs::max_pieces; n++) {
            for (uint32_t i = 0; i < 16; i++) write_f32(scratch + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            write_f32(scratch + 48, 100.0f + static_cast<float>(n));
            call(game::util_mtx_float_to_fixed, scratch, hs::piece_matrices + 128 * n + 64 * parity);
        }
    }
    // The x of each flying piece, newest first.
    std::vector<float> flying_xs() {
        std::vector<float> out;
        for (vaddr p = read_u32(hs::flying_pieces); p != 0; p = read_u32(p + fp::next)) {
            out.push_back(read_f32(p + fp::position));
        }
        return out;
    }
    size_t lost_sounds() {
        size_t n = 0;
        for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::sound_play)) {
            EXPECT_EQ(c.u32("id"), 422u);
            EXPECT_EQ(c.u32("volume"), 0x7FFFu);
            EXPECT_EQ(c.u32("pan"), 64u);
            n++;
        }
        return n;
    }
    void frame() { call(game::hud_health_meter_update); }
};

TEST_F(HudMeters, LosingWhileShownLaunchesTheTopPiecesWithOneSound) {
    meter_shown(6);
    plant_piece_matrices();
    write_u8(hs::player + hs::health, 3);
    frame();
    EXPECT_EQ(read_u8(hs::pieces_drawn), 3u);
    EXPECT_EQ(read_u8(hs::health_shown), 3u);
    // Set to 240 by the change, then counted down in the same frame.
    EXPECT_EQ(read_u32(hs::meter_timer), 239u);
    // Launched 5, then 4, then 3, each where its piece was drawn: the
    // newest (piece 3) heads the list.
    EXPECT_EQ(flying_xs(), (std::vector<float>{103.0f, 104.0f, 105.0f}));
    EXPECT_EQ(lost_sounds(), 1u);
    // They move from the next frame on.
    frame();
    for (vaddr p = read_u32(hs::flying_pieces); p != 0; p = read_u32(p + fp::next)) {
        EXPECT_EQ(read_u8(p + fp::life), 119u);
        EXPECT_GE(read_f32(p + fp::velocity), 10.0f);
    }
}

TEST_F(HudMeters, LosingWhileHiddenSoundsAtOnceAndAgainOnArrival) {
    meter_hidden(6);
    plant_piece_matrices();
    write_u8(hs::player + hs::health, 4);
    frame();
    EXPECT_EQ(read_f32(hs::meter_pos), -50.0f);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 6u);
    EXPECT_EQ(lost_sounds(), 1u);
    frame();
    EXPECT_EQ(read_f32(hs::meter_pos), shown_x);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 4u);
    EXPECT_EQ(flying_xs().size(), 2u);
    EXPECT_EQ(lost_sounds(), 2u);
}

TEST_F(HudMeters, AChangeDuringTheSlideOutSlidesBackAndGrowsOnArrival) {
    meter_shown(3);
    write_u32(hs::meter_timer, 1);
    frame();  // the timer runs out
    frame();  // sliding out at the minimum speed
    EXPECT_EQ(read_f32(hs::meter_pos), -10.0f);
    write_u8(hs::player + hs::health, 5);
    frame();
    EXPECT_EQ(read_u32(hs::meter_timer), 240u);
    EXPECT_EQ(read_f32(hs::meter_pos), shown_x);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 5u);
    // The new pieces start at scale 0 and recover in the same frame.
    EXPECT_FLOAT_EQ(read_f32(hs::piece_scale + 12), 0.125f);
    EXPECT_FLOAT_EQ(read_f32(hs::piece_scale + 16), 0.125f);
    EXPECT_EQ(lost_sounds(), 0u);
}

TEST_F(HudMeters, TwoTicksRunTwoSpringStepsEachMovingTwice) {
    meter_shown(3);
    write_u32(hs::meter_timer, 100);
    write_f32(hs::meter_shake, 1.0f);
    test::FrameStepper(rdram, 2).run(1, [&] { frame(); });
    // v = (0 + 1 x -0.5) x 0.9 = -0.45, o = 1 - 0.9; then v = (-0.45 + 0.1 x
    // -0.5) x 0.9 = -0.45, o = 0.1 - 0.9.
    EXPECT_FLOAT_EQ(read_f32(hs::shake_velocity), -0.45f);
    EXPECT_FLOAT_EQ(read_f32(hs::meter_shake), -0.8f);
    EXPECT_EQ(read_u32(hs::meter_timer), 98u);
}

TEST_F(HudMeters, AFollowedHealthAboveSixIsClampedToTheSixSlots) {
    meter_shown(5);
    write_u8(hs::player + hs::health, 9);
    frame();
    EXPECT_EQ(read_u8(hs::health_shown), 6u);
    EXPECT_EQ(read_u8(hs::pieces_drawn), 6u);
    frame();
    EXPECT_EQ(read_u8(hs::pieces_drawn), 6u);
}

TEST_F(HudMeters, FlyingPiecesDieAfterTheirTicksAndAreRetagged) {
    meter_shown(1);
    plant_piece_matrices();
    write_u8(hs::player + hs::health, 0);
    frame();
    ASSERT_NE(read_u32(hs::flying_pieces), 0u);
    test::FrameStepper(rdram, 2).run(59, [&] { frame(); });
    EXPECT_NE(read_u32(hs::flying_pieces), 0u);
    test::FrameStepper(rdram, 2).run(1, [&] { frame(); });
    EXPECT_EQ(read_u32(hs::flying_pieces), 0u);
}

class HudAir : public test::HudFixture {
protected:
    void underwater(uint32_t ticks) {
        write_u8(hs::player + hs::water_state, 1);
        write_u16(hs::player + hs::underwater_ticks, static_cast<uint16_t>(ticks));
    }
    vaddr bubble(uint32_t i) { return hs::bubbles + hs::bubble_size * i; }
    void bubbles_frame() { call(game::hud_bubbles_update); }

    // A loaded meter of 209 vertices whose base colours are white, so
    // vertex 208 shows the fixed second colour.
    static constexpr uint32_t vertices = 209;
    void plant_air_model() {
        const vaddr m = hs::air_meter, buffers = 0x80340000, base = 0x80350000, target = 0x80352000;
        write_u32(m + air::model, 0x80360000);
        write_u8(m + air::vertex_count, vertices);
        write_u32(m + air::vertices, buffers);
        write_u32(m + air::vertices + 4, buffers + 16 * vertices);
        write_u32(m + air::base, base);
        write_u32(m + air::target, target);
        for (uint32_t i = 0; i < vertices; i++) {
            for (uint32_t k = 0; k < 4; k++) write_u8(base + 10 * i + 6 + k, 255);
        }
        write_f32(hs::air_margin_below, 0.3f);
        write_f32(hs::air_margin_above, 0.1f);
    }
    uint32_t second_colour_red() {
        const vaddr buffer = read_u32(hs::air_meter + air::vertices + 4 * read_u8(hs::frame_parity));
        return read_u8(buffer + 16 * 208 + 12);
    }
};

TEST_F(HudAir, BubblesAreBornFromNinetyOneTicksWithALifeByTheTime) {
    struct Case {
        uint32_t ticks;
        bool born;
        int16_t life;
    };
    for (const Case& c : {Case{90, false, 0}, {91, true, 54}, {479, true, 45}, {1439, true, 9}, {1440, false, 0}}) {
        call(game::hud_reset);
        underwater(c.ticks);
        bubbles_frame();
        EXPECT_EQ(read_u8(bubble(0) + bb::state), c.born ? 1u : 0u) << c.ticks;
        if (c.born) {
            EXPECT_EQ(static_cast<int16_t>(read_u16(bubble(0) + bb::timer)), c.life) << c.ticks;
            EXPECT_EQ(read_u32(hs::bubble_timer), 10u);
        }
    }
}

TEST_F(HudAir, ANewbornBubbleSwellsIntoRisingAfterFiveFramesAtTwoTicks) {
    underwater(100);
    bubbles_frame();
    std::vector<int16_t> sizes;
    test::FrameStepper(rdram, 2).run(5, [&] {
        bubbles_frame();
        sizes.push_back(static_cast<int16_t>(read_u16(bubble(0) + bb::size)));
        if (sizes.size() < 5) {
            EXPECT_EQ(read_u8(bubble(0) + bb::state), 1u);
        }
    });
    EXPECT_EQ(sizes, (std::vector<int16_t>{400, 800, 1200, 1600, 1638}));
    EXPECT_EQ(read_u8(bubble(0) + bb::state), 2u);
}

TEST_F(HudAir, SixBubblesAliveLeaveNoRoomForABirth) {
    underwater(100);
    for (uint32_t i = 0; i < hs::bubble_count; i++) {
        write_u8(bubble(i) + bb::state, 3);
        write_u16(bubble(i) + bb::timer, 6);
    }
    test::FrameStepper(rdram, 4).run(4, [&] { bubbles_frame(); });
    EXPECT_EQ(read_u32(hs::bubble_timer), 0u);
    for (uint32_t i = 0; i < hs::bubble_count; i++) EXPECT_EQ(read_u8(bubble(i) + bb::state), 3u);
    // The first record freed by the drawer gets the next bubble.
    write_u16(bubble(2) + bb::timer, 0);
    bubbles_frame();
    bubbles_frame();
    EXPECT_EQ(read_u8(bubble(2) + bb::state), 1u);
}

TEST_F(HudAir, TheMeterDarkensBetweenSevenTwentyAndTwelveHundredTicks) {
    plant_air_model();
    struct Case {
        uint32_t ticks, red;  // 255 + ((-k x 97) >> 8) for k = 0, 127, 255
    };
    for (const Case& c : {Case{720, 255}, {960, 206}, {1200, 158}}) {
        underwater(c.ticks);
        call(game::hud_air_meter_update);
        EXPECT_EQ(read_u8(hs::air_meter + air::active), 255u);
        EXPECT_EQ(second_colour_red(), c.red) << c.ticks;
    }
    underwater(90);
    call(game::hud_air_meter_update);
    EXPECT_EQ(read_u8(hs::air_meter + air::active), 0u);
}

TEST_F(HudAir, TheMeterIsDrawnTranslucentOrOpaqueWithTheTexturesItNames) {
    plant_air_model();
    const vaddr m = hs::air_meter;
    const uint16_t ids[4] = {31, 0, 33, 34};  // the second segment is left as it was
    for (uint32_t i = 0; i < 4; i++) write_u16(m + air::images + 2 * i, ids[i]);
    write_u8(m + air::active, 0);
    EXPECT_EQ(U32(call(game::hud_air_meter_draw, list)), list) << "a meter not shown writes nothing";
    struct Case {
        uint8_t alpha;
        uint32_t render_mode;
    };
    for (const Case& c : {Case{200, 0x80083440}, Case{255, 0x800835C0}}) {
        write_u8(m + air::active, c.alpha);
        std::vector<test::Words> segments;
        uint32_t env = 0;
        for (const test::Words& w : commands(U32(call(game::hud_air_meter_draw, list)))) {
            if ((w.w0 & 0xFFFF0000) == 0xDB060000) segments.push_back(w);
            if (w.w0 == 0xFB000000) env = w.w1;
        }
        const vaddr matrix = m + 64 * read_u8(hs::frame_parity);
        const vaddr vertices = read_u32(m + air::vertices + 4 * read_u8(hs::frame_parity));
        EXPECT_EQ(segments, (std::vector<test::Words>{{0xDB060020, c.render_mode},
                                                      {0xDB06000C, matrix},
                                                      {0xDB060004, vertices},
                                                      {0xDB060018, 0x80100000 + 0x10 * 31},
                                                      {0xDB060028, 0x80100000 + 0x10 * 33},
                                                      {0xDB06002C, 0x80100000 + 0x10 * 34}}))
            << int{c.alpha};
        EXPECT_EQ(env, c.alpha);
        EXPECT_EQ(static_cast<int16_t>(read_u16(matrix + 0x1A)), 152) << "the meter's height, in the fixed matrix";
    }
}

TEST_F(HudAir, GrowingAndRisingBubblesAreDrawnBeforeThePoppingOnes) {
    const vaddr views = 0x80310000;
    write_u32(game::viewports, views);
    write_u32(game::current_viewport, 0);
    namespace vr = game::viewport_record;
    for (const auto& [offset, value] : {std::pair{vr::scale_x, 1.0f}, {vr::scale_y, 1.0f}, {vr::left, 0.0f},
                                        {vr::right, 320.0f}, {vr::top, 0.0f}, {vr::bottom, 240.0f}}) {
        write_f32(views + offset, value);
    }
    write_f32(game::draw2d_scale_x, 1.0f);
    write_f32(game::draw2d_scale_y, 1.0f);
    test::plant_texture_size_tables(rdram);
    constexpr vaddr bubble_sprite = 0x800903D4, popped_sprite = 0x80091840;
    test::SpriteHeader{.image = 7, .width = 16, .height = 16}.write(rdram, bubble_sprite);
    test::SpriteHeader{.image = 9, .width = 16, .height = 16}.write(rdram, popped_sprite);

    // All free: the three set-up commands and no image asked for.
    const std::vector<test::Words> setup = {
        {0xE7000000, 0}, {0xFCFFB5FF, 0xFFFCFE38}, {0xEF102C0F, 0x0C184244}};
    EXPECT_EQ(commands(U32(call(game::hud_bubbles_draw, list))), setup);
    EXPECT_TRUE(neighbours.calls_to(game::fn::asset_load_inflate).empty());

    // Record 0 pops, records 1 and 2 rise: the rising ones first, one
    // texture load a group, the pop counted down by the frame's ticks.
    write_u32(hs::frame_ticks, 2);
    const int16_t xs[3] = {40, 100, 200};
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr b = bubble(i);
        write_u8(b + bb::state, i == 0 ? 3 : 2);
        write_u16(b + bb::x, static_cast<uint16_t>(xs[i]));
        write_u16(b + bb::y, 60);
        write_u16(b + bb::size, 4096);
        write_u16(b + bb::timer, 6);
    }
    const std::vector<test::Words> all = commands(U32(call(game::hud_bubbles_draw, list)));
    EXPECT_TRUE(std::equal(setup.begin(), setup.end(), all.begin()));
    std::vector<uint32_t> images, lefts;
    for (const test::Words& w : all) {
        if (w.w0 >> 24 == 0xFD) images.push_back(w.w1);
        if (w.w0 >> 24 == 0xE4) lefts.push_back((w.w1 >> 12 & 0xFFF) / 4);
    }
    EXPECT_EQ(images, (std::vector<uint32_t>{0x80100000 + 0x10 * 7, 0x80100000 + 0x10 * 9}));
    EXPECT_EQ(lefts, (std::vector<uint32_t>{100 - 8, 200 - 8, 40 - 8}));
    EXPECT_EQ(read_u16(bubble(0) + bb::timer), 4u);
    EXPECT_EQ(read_u16(bubble(1) + bb::timer), 6u) << "a rising bubble's life is the update's";
}

TEST_F(HudAir, TheBlendBouncesOffTheUpperBound) {
    plant_air_model();
    underwater(720);
    call(game::hud_air_meter_update);  // starts the meter
    write_f32(hs::air_meter + air::blend, 0.95f);
    write_f32(hs::air_meter + air::blend_speed, 0.1f);
    call(game::hud_air_meter_update);
    EXPECT_FLOAT_EQ(read_f32(hs::air_meter + air::blend), 0.95f);
    EXPECT_FLOAT_EQ(read_f32(hs::air_meter + air::blend_speed), -0.1f);
}

} // namespace
