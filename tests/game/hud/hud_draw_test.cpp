/*
 * Runs the HUD drawing routines against fake memory and checks the display-list commands they
 * write. A routine takes a cursor into the list and returns the cursor after its last command, so
 * a returned cursor equal to the one passed in means nothing was added. The first suite covers the
 * whole HUD, its command limit, host hooks, clock and health meter, with the parts it does not
 * examine faked. The radar suite builds on the same setup but enters the real radar routine,
 * placing characters, a view and a camera in memory. Setup must come first, since the cases then
 * overwrite single words of it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/characters/player_stats.h"
#include "game/emitters/effect_assets.h"
#include "game/gfx/asset_loader.h"
#include "game/host_hooks.h"
#include "game/hud/hud_draw.h"
#include "game/hud/mp_hud.h"
#include "game/hud/trig.h"
#include "game/menus/screen_rects.h"
#include "game/scripting/room_markers.h"
#include "hud/hud_fixture.h"
#include "support/hook_recorder.h"

namespace {

using game::vaddr;
namespace hd = game::hud_draw_state;
namespace hc = game::hud_clock;
namespace hr = game::hud_radar;
namespace hs = game::hud_state;

// Shared state for drawing a whole HUD: an ordinary room, a wide command limit, a layout scale of
// 1.0 and the health meter parked at its hidden place. A test then changes just the words it is
// about, so a new default here reaches the radar suite as well.
class HudDraw : public test::HudFixture {
protected:
    // Room for the clock's matrices, 64 bytes for each frame parity; the clock test reads the one
    // at clock_block + 64 * parity.
    static constexpr vaddr clock_block = 0x80330000;

    void SetUp() override {
        HudFixture::SetUp();
        // Hidden with health 3 already followed and drawn, so the meter adds no commands to the
        // lists being counted.
        meter_hidden(3);
        write_u32(hd::current_room, 5);
        write_u32(hd::frame_display_lists, list);
        // High enough that the limit stays out of the way unless a test lowers it.
        write_u32(hd::frame_display_list_limit, 1000);
        write_f32(hd::layout_scale_x, 1.0f);
        write_u32(hc::block, clock_block);
        // Moves the cursor on by one 8-byte command without writing one. The word left in that
        // slot is whatever memory held, so tests that compare contents must not count on it.
        neighbours.fake(game::fn::func_150918EC, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 8; });
    }

    // Passes the start of the list as cursor; the result is the end of what was drawn, ready for
    // commands().
    vaddr draw() { return U32(call(game::hud_draw, list)); }
    // The texture of each clock segment, 1 to 4, as asset numbers.
    std::vector<uint32_t> clock_digits(int32_t value) {
        // Draws the clock at this value and collects the textures by segment. An entry left at 0
        // means the clock never set that segment.
        write_u32(hc::value, static_cast<uint32_t>(value));
        std::vector<uint32_t> digits(4, 0);
        for (const test::Words& c : commands(U32(call(game::hud_clock_draw, list)))) {
            // 0xDB06 is the move-word command for the segment table, and its low byte is four
            // times the segment number. Segment 0 is skipped because the vector starts at segment
            // 1. The asset number comes from undoing the fixture's fake address: 0xDB060004 with
            // 0x80111AE0 gives index 0 and (0x80111AE0 - 0x80100000) / 0x10 = 4526.
            if ((c.w0 & 0xFFFFFF00) == 0xDB060000 && c.w0 != 0xDB060000) digits[(c.w0 & 0xFF) / 4 - 1] = (c.w1 - 0x80100000) / 0x10;
        }
        return digits;
    }
};

TEST_F(HudDraw, TheFrontEndRoomAndPhotoModeWriteNothing) {
    // A marker in the first slot: an unchanged cursor alone would not show whether something was
    // written and then abandoned.
    write_u32(list, 0x12345678);
    write_u32(hd::current_room, 29);
    for (uint8_t multiplayer : {0, 1}) {
        write_u8(hd::multiplayer_mode, multiplayer);
        EXPECT_EQ(draw(), list);
    }
    // Checked before the room changes back, so the zero covers both front-end draws.
    EXPECT_EQ(neighbours.count(game::fn::func_150918EC), 0u);
    write_u32(hd::current_room, 5);
    // A result of 1 from the hook hides the HUD. The recorder is installed after the front-end
    // draws, so its count of one belongs to the single draw below.
    test::HookRecorder photo(game::hooks::photo_hide_hud, [](uint8_t*, recomp_context*) { return 1; });
    EXPECT_EQ(draw(), list);
    EXPECT_EQ(photo.count(), 1u);
    EXPECT_EQ(U32(photo.calls()[0].r4), list);
    EXPECT_EQ(read_u32(list), 0x12345678u);
}

TEST_F(HudDraw, ACutsceneDrawsTheProjectionAndTheClockOnlyEvenPastTheLimit) {
    write_u8(hd::cutscene_flag, 1);
    write_u8(hd::radar_enabled, 1);
    write_u8(hc::enabled, 1);
    // With a limit of 0 the ordinary HUD would be dropped whole, so the commands that still come
    // out show that the cutscene path does not apply it.
    write_u32(hd::frame_display_list_limit, 0);
    const std::vector<test::Words> all = commands(draw());
    // Two commands for the projection, four digit segments, then two that end in the call of the
    // clock's model. The radar is switched on too, and would raise the count if it were drawn.
    ASSERT_EQ(all.size(), 2u + 4 + 2);
    EXPECT_EQ(all[0], (test::Words{0xDB0E0000, read_u16(hd::persp_norm)}));
    EXPECT_EQ(all[1], (test::Words{0xDA380007, 0x800D23D0}));
    // 0xDE is the display-list call, the last command written.
    EXPECT_EQ(all[7].w0, 0xDE000000u);
}

TEST_F(HudDraw, TheSizeTableFollowsTheLayoutScale) {
    const vaddr table = 0x80340000, step = 0x80340100;
    struct Case {
        float scale;
        int16_t s16, s32;
        uint32_t step;
    };
    // Entries are 16-bit, so entry n lies at table + 2 * n: offset 32 holds size 16 and offset 64
    // holds size 32. At scale 1.5 they become 24 and 48, while the texture step shrinks the other
    // way, 1024 / 1.5 = 682.67, cut to 682.
    for (const Case& c : {Case{1.0f, 16, 32, 1024}, {1.5f, 24, 48, 682}}) {
        write_f32(hd::layout_scale_x, c.scale);
        game::hud_size_table_build(rdram, table, step);
        EXPECT_EQ(static_cast<int16_t>(read_u16(table + 32)), c.s16);
        EXPECT_EQ(static_cast<int16_t>(read_u16(table + 64)), c.s32);
        EXPECT_EQ(read_u32(step), c.step);
    }
}

// The limit counts the frame's whole list: this frame's (parity 1) starts
// 24 commands before the HUD; the other frame's lies elsewhere.
TEST_F(HudDraw, AHudPastTheLimitByOneCommandIsDropped) {
    // Parity picks the second word of frame_display_lists. The first word points beyond the HUD's
    // list, so counting from the wrong one would not give the totals below.
    write_u8(hs::frame_parity, 1);
    write_u32(hd::frame_display_lists, list + 0x10000);
    write_u32(hd::frame_display_lists + 4, list - 24 * 8);
    for (uint8_t multiplayer : {0, 1}) {
        write_u8(hd::multiplayer_mode, multiplayer);
        write_u32(hd::frame_display_list_limit, 1000);
        const vaddr end = draw();
        // The HUD's own commands plus the 24 before it. The first draw, under a wide limit,
        // measures this, and the next two set the limit around it.
        const auto used = static_cast<uint32_t>((end - list) / 8) + 24;
        ASSERT_GT(used, 2u);
        // One short of the total returns the starting cursor, so the HUD goes as a whole and is
        // not cut off part way. A limit equal to the total still fits.
        write_u32(hd::frame_display_list_limit, used - 1);
        EXPECT_EQ(draw(), list) << int{multiplayer};
        write_u32(hd::frame_display_list_limit, used);
        EXPECT_EQ(draw(), end) << int{multiplayer};
    }
}

TEST_F(HudDraw, TheHostHooksAreSeenInOrder) {
    std::vector<std::string> seen;
    // The air meter has to be active here for its timer hook to be reached.
    write_u8(hs::air_meter + game::air::active, 255);
    // Returning 0 lets drawing go on; the hook is asked first because it can cancel all the rest.
    test::HookRecorder photo(game::hooks::photo_hide_hud, [&](uint8_t*, recomp_context*) {
        seen.push_back("photo");
        return 0;
    });
    test::HookRecorder air(game::hooks::air_meter_timer, [&](uint8_t*, recomp_context*) { seen.push_back("air"); });
    // The counter hands back the cursor it draws up to.
    test::HookRecorder cash(game::hooks::cash_counter_draw, [&](uint8_t* rd, recomp_context* c) {
        seen.push_back("cash");
        // Writes one command at the cursor and moves r2 past it. The HUD must carry on from the
        // changed r2, otherwise the command would fall outside the returned end.
        game::write_u32(rd, U32(c->r2), 0xE7000000);
        c->r2 += 8;
    });
    const vaddr end = draw();
    EXPECT_EQ(seen, (std::vector<std::string>{"photo", "air", "cash"}));
    EXPECT_EQ(read_u32(end - 8), 0xE7000000u);
    // The recorder holds the registers as they were on entry, before the callback added 8, so this
    // is the cursor the counter was handed.
    EXPECT_EQ(U32(cash.calls()[0].r2), end - 8);
}

TEST_F(HudDraw, TheClockShowsMinutesAndSeconds) {
    struct Case {
        int32_t value;
        std::vector<uint32_t> assets;  // segments 1 to 4
    };
    // The clock counts 30 to the second: 22620 / 30 = 754 seconds, which is 12:34. Digit 0 is
    // asset 4525, so 1, 2, 3, 4 are 4526 to 4529, with the tens of minutes in segment 1 and the
    // units of seconds in segment 4. 29 is still short of a second and shows 00:00.
    const Case cases[] = {
        {22620, {4526, 4527, 4528, 4529}},   // 12:34
        {179970, {4534, 4534, 4530, 4534}},  // 99:59
        {180000, {4525, 4525, 4525, 4525}},  // 100 minutes: two digits only
        {29, {4525, 4525, 4525, 4525}},      // whole seconds
        {-30, {4525, 4525, 4525, 4525}},     // negative: 00:00
    };
    for (const Case& c : cases) EXPECT_EQ(clock_digits(c.value), c.assets) << c.value;
    for (const test::DeclaredCall& c : neighbours.calls_to(game::fn::asset_load_inflate)) {
        EXPECT_EQ(c.address("size"), 0u) << "no size word";
        EXPECT_EQ(c.words({"retain", "add_ref"}), (std::vector<uint32_t>{3, 0}));
    }
    // An N64 matrix keeps its sixteen integer halves first, then the fractions. Offsets 0x18, 0x1A
    // and 0x1C are therefore the whole parts of the x, y and z translation.
    const vaddr m = clock_block + 64 * read_u8(hs::frame_parity);
    EXPECT_EQ((std::vector<int16_t>{static_cast<int16_t>(read_u16(m + 0x18)), static_cast<int16_t>(read_u16(m + 0x1A)),
                                    static_cast<int16_t>(read_u16(m + 0x1C))}),
              (std::vector<int16_t>{120, 129, -303}))
        << "the clock's place, in the fixed matrix";
}

// A digit image missing ends the clock with the segments already set and
// no model drawn.
TEST_F(HudDraw, AMissingDigitEndsTheClock) {
    // 0x80000000 is the loader's answer for an image it could not give. Just the digit 2 fails, so
    // the digits on either side of it show where drawing stops.
    neighbours.fake(game::fn::asset_load_inflate, [](uint8_t*, recomp_context* c) {
        c->r2 = U32(c->r4) == hc::first_digit_asset + 2 ? 0x80000000u : 0x80100000 + 0x10 * U32(c->r4);
    });
    write_u32(hc::value, 22620);  // 12:34: segments 4, 3, then the minutes' 2 is missing
    const vaddr end = U32(call(game::hud_clock_draw, list));
    // Segments are set from 4 downwards. Exact equality also shows that segment 1 is not tried
    // after the failure, although its digit 1 would load.
    EXPECT_EQ(commands(end), (std::vector<test::Words>{{0xDB060010, 0x80100000 + 0x10 * (hc::first_digit_asset + 4)},
                                                       {0xDB06000C, 0x80100000 + 0x10 * (hc::first_digit_asset + 3)}}));
}

// The single-player radar, and the health meter drawn away from its hidden
// place or its model given back there.
TEST_F(HudDraw, TheRadarAndTheHealthMeter) {
    // The two fakes advance the cursor by different amounts, 8 and 16 bytes, so each start address
    // below tells which parts came before it.
    neighbours.fake(game::fn::hud_radar_draw, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 8; });
    neighbours.fake(game::fn::hud_health_meter_draw, [](uint8_t*, recomp_context* c) { c->r2 = c->r4 + 16; });
    neighbours.fake(game::fn::effect_asset_release);
    write_u8(hd::radar_enabled, 1);
    draw();
    ASSERT_EQ(neighbours.count(game::fn::hud_radar_draw), 1u);
    const test::DeclaredCall radar = neighbours.last(game::fn::hud_radar_draw);
    EXPECT_EQ(radar.address("dl"), list + 16) << "after the projection";
    // The step of 1024 and the size table match a layout scale of 1.0, where entry 24 is simply
    // 24.
    EXPECT_EQ(radar.words({"step", "mode_bits", "form"}), (std::vector<uint32_t>{1024, 0x2C30, 1}));
    EXPECT_EQ(read_u16(radar.address("sizes") + 2 * 24), 24u) << "the size table at the layout's scale";

    struct Case {
        bool hidden;
        uint32_t model;
        size_t drawn, released;
        uint32_t model_after;
    } const cases[] = {{true, 0x80200000, 0, 1, 0}, {true, 0, 0, 0, 0}, {false, 0x80200000, 1, 0, 0x80200000}};
    // A hidden meter with a model releases it and clears the word; with no model there is nothing
    // to release, so a second release cannot happen. A shown meter is drawn and keeps its model.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.hidden << " " << k.model);
        k.hidden ? meter_hidden(3) : meter_shown(3);
        write_u32(hs::piece_model, k.model);
        // Counts start afresh for each row, since the draw above and earlier rows also called
        // these neighbours.
        neighbours.clear_calls();
        draw();
        ASSERT_EQ(neighbours.count(game::fn::hud_health_meter_draw), k.drawn);
        if (k.drawn) {
            const test::DeclaredCall meter = neighbours.last(game::fn::hud_health_meter_draw);
            EXPECT_EQ(meter.address("dl"), list + 16 + 8) << "after the radar";
            EXPECT_EQ(meter.u32("mode"), 0u);
        }
        ASSERT_EQ(neighbours.count(game::fn::effect_asset_release), k.released);
        if (k.released) {
            EXPECT_EQ(neighbours.last(game::fn::effect_asset_release).u32("n"), hs::piece_asset);
        }
        EXPECT_EQ(read_u32(hs::piece_model), k.model_after);
    }
}

TEST_F(HudDraw, SwitchingTheClockOnTwiceLoadsItOnce) {
    call(game::hud_element_enable, 1);
    // Already on, so no second load. Switching off ends that, and the next switch on loads again,
    // for two in total.
    call(game::hud_element_enable, 1);
    EXPECT_EQ(neighbours.count(game::fn::effect_asset_load), 1u);
    call(game::hud_element_enable, 0);
    EXPECT_EQ(read_u8(hc::enabled), 0u);
    call(game::hud_element_enable, 1);
    EXPECT_EQ(neighbours.count(game::fn::effect_asset_load), 2u);
}

// Enters the real radar routine with two characters at the origin, one view and one human player.
// Character 0 is the viewer and character 1 the one whose blip the tests move, hide or recolour.
class HudRadar : public HudDraw {
protected:
    static constexpr vaddr views = 0x80341000, cameras = 0x80342000, sizes = 0x80343000;

    void SetUp() override {
        HudDraw::SetUp();
        // Players 0 and 1 have lives (field 3) and health (field 4); no one else, nothing else.
        neighbours.fake(game::fn::func_150859AC, [](uint8_t*, recomp_context* c) {
            // Arguments are narrowed to 16 bits before comparing, as only the low halves carry the
            // player and field numbers.
            const int16_t player = static_cast<int16_t>(c->r4), field = static_cast<int16_t>(c->r5);
            c->r2 = player >= 0 && player < 2 && (field == 3 || field == 4) ? 1 : 0;
        });
        neighbours.fake(game::fn::marker_layer_of_height);  // one floor layer
        write_u8(hr::human_player_count, 1);
        write_u8(hr::participant_count, 2);
        write_u32(hr::viewports, views);
        // The view's right edge; the disc is placed leftwards from it.
        write_f32(views + 0x30, 320.0f);
        write_u32(hr::camera_records, cameras);
        write_f32(hr::scale_one_view, 1.0f);
        write_f32(hr::spread, 1.0f);
        write_f32(hr::disc_size, 1.0f);
        write_f32(hr::disc_step, 1.0f);
        for (uint32_t i = 0; i < 2; i++) {
            const vaddr c = hr::characters + game::character_record::size * i;
            // A mode word other than 0 makes the slot occupied, 0x328 is the radar colour counted
            // from 1, and 0x1CA is the health.
            write_u32(c, 1);
            write_u8(c + 0x328, 1);
            write_u8(c + 0x1CA, 3);
        }
        // The table as a layout scale of 1.0 would build it: each size maps to itself.
        for (uint32_t n = 0; n <= 32; n++) write_u16(sizes + 2 * n, static_cast<uint16_t>(n));
    }
    size_t rectangles(vaddr end) {
        size_t n = 0;
        // 0xE4 is the texture rectangle command. Its two follow-up words start with 0xE1 and 0xF1,
        // so each rectangle is counted once.
        for (const test::Words& c : commands(end)) n += c.w0 >> 24 == 0xE4;
        return n;
    }
    vaddr radar() { return U32(call(game::hud_radar_draw, list, 1024, sizes, 0x2C30, 1)); }
};

TEST_F(HudRadar, ABlipShowsOnlyInsideTheRange) {
    // With one view the range is 88 squared.
    struct Case {
        float x;
        size_t rectangles;  // the disc, and the blip when shown
    };
    // The comparison is strict: 87 squared is 7569, under 7744, and shows the blip, while 88 gives
    // exactly 7744 and does not. The negative case shows that the side does not matter.
    for (const Case& c : {Case{87.0f, 2}, {88.0f, 1}, {-88.0f, 1}}) {
        write_f32(hr::characters + game::character_record::size + 0x14, c.x);
        EXPECT_EQ(rectangles(radar()), c.rectangles) << c.x;
    }
}

// A blip of a character on another floor carries a black mark above it
// (higher) or below it (lower).
TEST_F(HudRadar, AnotherFloorMarksTheBlipAboveOrBelow) {
    const vaddr other = hr::characters + game::character_record::size;
    neighbours.fake(game::fn::marker_layer_of_height, [](uint8_t*, recomp_context* c) {
        // Three layers split at heights 50 and -50. The viewer stays at height 0, in layer 1.
        c->r2 = c->f12.fl > 50.0f ? 2 : c->f12.fl < -50.0f ? 0 : 1;
    });
    struct Rect {
        int32_t y0, y1;
    };
    const auto rects = [&](vaddr end) {
        std::vector<Rect> out;
        for (const test::Words& w : commands(end)) {
            // The second word holds the top left corner and the first the bottom right, with y in
            // the low 12 bits. Rectangles come out in drawing order: disc, blip, mark.
            if (w.w0 >> 24 == 0xE4) out.push_back({static_cast<int32_t>(w.w1 & 0xFFF), static_cast<int32_t>(w.w0 & 0xFFF)});
        }
        return out;
    };
    for (const auto& [y, mark] : {std::pair{0.0f, 0}, {100.0f, 1}, {-100.0f, -1}}) {
        SCOPED_TRACE(y);
        write_f32(other + 0x18, y);
        const std::vector<Rect> r = rects(radar());
        ASSERT_EQ(r.size(), mark == 0 ? 2u : 3u);  // the disc, the blip and its mark
        if (mark == 0) continue;
        const Rect blip = r[1], m = r[2];
        EXPECT_EQ(2 * (m.y1 - m.y0), blip.y1 - blip.y0) << "half the blip's height";
        // Screen y grows downwards, so a mark above ends where the blip begins, and a mark below
        // begins where the blip ends.
        EXPECT_EQ(mark > 0 ? m.y1 : m.y0, mark > 0 ? blip.y0 : blip.y1) << "against the blip";
    }
}

// A player character in mode 37 looks through character 0, or character 1
// when its controller is camera 3's, and that character shows no blip.
TEST_F(HudRadar, AControlledCharacterSeesThroughAnother) {
    const vaddr own = hr::characters, first = hr::characters + game::character_record::size;
    const vaddr third = hr::characters + 2 * game::character_record::size, controller = 0x80344000;
    write_f32(first + 0x14, 1000.0f);
    write_u32(third, 1);
    write_u8(third + 0x328, 1);
    write_f32(third + 0x14, 1010.0f);  // near character 1, far from character 0
    struct Case {
        uint32_t mode_word;
        vaddr controller;
        uint8_t camera;
        // Character 2 lies 10 from character 1 but 1010 from character 0, so its blip shows just
        // in the first row, where the view passes to character 1. A blip for character 1 itself
        // would make three rectangles there. The other rows each break one condition: the camera,
        // the controller or the mode.
        size_t rectangles;
    } const cases[] = {{37, controller, 3, 2}, {37, controller, 2, 1}, {37, 0, 3, 1}, {1, controller, 3, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.mode_word << " " << k.controller << " " << int{k.camera});
        write_u32(own, k.mode_word);
        write_u32(own + 0x318, k.controller);
        write_u8(controller + 0x23D, k.camera);
        EXPECT_EQ(rectangles(radar()), k.rectangles);
    }
}

// The disc and one blip exactly, at factors, sizes and a turn where each
// step shows: one view or two, either form, a layout of 1.0 or not.
TEST_F(HudRadar, TheDiscAndABlipSitWhereTheSizesAndTheTurnPutThem) {
    const vaddr viewer = hr::characters, other = hr::characters + game::character_record::size;
    write_f32(hr::scale, 0.5f);
    write_f32(hr::scale_one_view, 0.75f);
    write_f32(hr::spread, 1.5f);
    write_f32(hr::disc_size, 1.25f);
    write_f32(hr::disc_step, 0.75f);
    write_f32(hr::turn_to_radians, 0.0174533f);
    write_f32(cameras + 0x37C, 30.0f);
    write_f32(views + 0x30, 300.0f);
    write_f32(views + 0x24, 20.0f);
    write_f32(viewer + 0x14, 100.0f);
    write_f32(viewer + 0x1C, -40.0f);
    write_f32(other + 0x14, 130.0f);
    write_f32(other + 0x1C, -20.0f);
    // Stored colours count from 1, so 3 picks the third triple, bytes 6 to 8 of the table. The
    // filler values around it make a wrong index visible.
    write_u8(other + 0x328, 3);  // colour 2
    for (uint32_t i = 0; i < 9; i++) write_u8(hr::colours + i, static_cast<uint8_t>(0x40 + i));
    write_u8(hr::colours + 6, 0x11);
    write_u8(hr::colours + 7, 0x22);
    write_u8(hr::colours + 8, 0x33);
    const float a = 30.0f * 0.0174533f;
    // Taken from the same routines the radar uses, so rounding agrees exactly. The check below
    // guards against a sine near 0, which would leave the turn untested.
    const float sn = game::fn::sinf(rdram, &ctx, a), co = game::fn::cosf(rdram, &ctx, a);
    ASSERT_GT(sn, 0.4f);
    auto rect = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step) {
        // A rectangle is three commands: the corners in quarter pixels, the texture start at 0,
        // and the step repeated for both directions.
        return std::vector<test::Words>{
            {0xE4000000 | U32(x1) << 12 | U32(y1), U32(x0) << 12 | U32(y0)},
            {0xE1000000, 0},
            {0xF1000000, U32(step) << 16 | U32(step)}};
    };
    struct Case {
        int8_t humans;
        uint32_t form;
        float layout;
    } const cases[] = {{1, 1, 1.0f}, {1, 0, 1.25f}, {2, 1, 1.25f}, {2, 0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.humans} << " " << c.form << " " << c.layout);
        write_u8(hr::human_player_count, static_cast<uint8_t>(c.humans));
        write_f32(hd::layout_scale_x, c.layout);
        // The radius is 24 pixels with one view and 16 with two. The image is 32 texels wide, so a
        // 48 pixel disc needs two thirds of a texel per pixel, 2048 / 3 = 682, and a 32 pixel disc
        // exactly one, 1024.
        const int32_t r = c.humans == 1 ? 24 : 16, disc_step = c.humans == 1 ? 2 * 1024 / 3 : 1024;
        // Positions are in quarter pixels. With one view the centre is (300 - 7 - 24) * 4 = 1076
        // across and (20 + 21 + 24) * 4 = 260 down; form 1 moves that to 622 and 190.
        int32_t cx = (300 - 7 - r) * 4, cy = (20 + 21 + r) * 4;
        if (c.form) {
            cx -= 454;
            cy -= 70;
        }
        const int32_t d = c.form ? static_cast<int32_t>(static_cast<float>(r * 4) * 1.25f) : r * 4;
        const int32_t t = c.form ? static_cast<int32_t>(static_cast<float>(disc_step) * 0.75f) : disc_step;
        const float scale = (c.humans == 1 ? 0.75f : 0.5f) * c.layout, f = c.form ? 1.5f : 1.0f;
        const float dx = 30.0f * scale, dz = 20.0f * scale;
        // The offset is scaled, turned, spread and cut to a whole number before the centre is
        // added. In the first row dx is 22.5 and dz 15, so x is (22.5 * 0.866 - 15 * 0.5) * 1.5,
        // about 17.98, cut to 17, which gives 639. Adding the centre before the cut could round
        // differently.
        const int32_t bx = static_cast<int32_t>((dx * co - dz * sn) * f) + cx;
        const int32_t by = static_cast<int32_t>((dx * sn + dz * co) * f) + cy;
        // Half the blip's side in quarter pixels: one pixel at a layout of 1.0, one and a half at
        // any other.
        const int32_t h = c.layout == 1.0f ? 4 : 6;
        std::vector<test::Words> want = {
            {0xFD700000, 0x80100000 + 0x10 * hr::image}, {0xF5700000, 0x07094250}, {0xE6000000, 0},
            {0xF3000000, 0x071FF000}, {0xE7000000, 0}, {0xF5680800, 0x00094250}, {0xF2000000, 0x0007C07C},
            {0xEF002C3F, 0x00504244}, {0xE7000000, 0}, {0xFB000000, 0xFFFFFF80}, {0xFC129A25, 0xFF37FFFF}};
        for (const test::Words& w : rect(cx - d, cy - d, cx + d, cy + d, t)) want.push_back(w);
        for (const test::Words& w : std::vector<test::Words>{{0xE7000000, 0}, {0xFC62FEC5, 0xFFFFFBFD},
                                                             {0xFB000000, 0xFF0000FF}, {0xE7000000, 0},
                                                             {0xFB000000, 0x112233FF}}) {
            want.push_back(w);
        }
        for (const test::Words& w : rect(bx - h, by - h, bx + h, by + h, 1024)) want.push_back(w);
        std::vector<test::Words> got = commands(U32(call(game::hud_radar_draw, list, 1024, sizes, 0x2C30, c.form)));
        // Must hold before the resize below, which would otherwise pad a short list with empty
        // commands.
        ASSERT_GE(got.size(), want.size());
        if (c.humans == 1) {
            EXPECT_EQ(got.size(), want.size()) << "one radar";
        }
        got.resize(want.size());  // with two views, player 1's radar follows
        EXPECT_EQ(got, want);
        const test::DeclaredCall image = neighbours.last(game::fn::asset_load_inflate);
        EXPECT_EQ(image.address("size"), 0u) << "no size word";
        EXPECT_EQ(image.words({"n", "retain", "add_ref"}), (std::vector<uint32_t>{hr::image, 3, 0}));
    }
}

// Who a radar leaves out: an empty slot, no radar colour, and of the
// participants one out of lives or health, marked by the round HUD, down
// or in trigger kind 33; a character past the participants keeps its blip.
TEST_F(HudRadar, ParticipantsOutOfTheFightAreLeftOff) {
    const vaddr other = hr::characters + game::character_record::size, state = 0x80345000;
    // Keyed by player and field. Looking up a missing key yields 0, so a stat that is not set
    // counts as none left. The fake holds a reference, so rows can change the map without faking
    // again.
    std::map<std::pair<int16_t, int16_t>, int32_t> stats;
    neighbours.fake(game::fn::func_150859AC, [&stats](uint8_t*, recomp_context* c) {
        c->r2 = static_cast<gpr>(stats[{static_cast<int16_t>(c->r4), static_cast<int16_t>(c->r5)}]);
    });
    write_f32(other + 0x14, 20.0f);
    write_u32(other + 0x31C, state);
    struct Case {
        const char* what;
        int8_t participants;
        uint32_t mode_word;
        uint8_t colour, health, kind;
        int32_t lives, stats_health;
        uint16_t marked;
        bool shown;
    } const cases[] = {
        {"shown", 2, 1, 1, 3, 0x80 | 32, 1, 1, 0, true},
        {"an empty slot", 2, 0, 1, 3, 0, 1, 1, 0, false},
        {"no radar colour", 2, 1, 0, 3, 0, 1, 1, 0, false},
        {"out of lives", 2, 1, 1, 3, 0, 0, 1, 0, false},
        {"no health in its stats", 2, 1, 1, 3, 0, 1, 0, 0, false},
        {"marked by the round HUD", 2, 1, 1, 3, 0, 1, 1, 1 << 1, false},
        {"another's mark", 2, 1, 1, 3, 0, 1, 1, 1 << 2, true},
        {"down", 2, 1, 1, 0, 0, 1, 1, 0, false},
        {"trigger kind 33", 2, 1, 1, 3, 0x80 | 33, 1, 1, 0, false},
        {"not a participant: its stats are not asked", 1, 1, 1, 0, 33, 0, 0, 1 << 1, true},
    };
    // The viewer keeps a life throughout, so the rows differ only in character 1.
    stats[{0, 3}] = 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write_u8(hr::participant_count, static_cast<uint8_t>(k.participants));
        write_u32(other, k.mode_word);
        write_u8(other + 0x328, k.colour);
        write_u8(other + 0x1CA, k.health);
        write_u8(state + 0x75, k.kind);
        stats[{1, 3}] = k.lives;
        stats[{1, 4}] = k.stats_health;
        write_u16(game::mp_marker_players, k.marked);
        // The disc is drawn either way; one rectangle means just the blip was left out.
        EXPECT_EQ(rectangles(radar()), k.shown ? 2u : 1u);
    }
}

TEST_F(HudRadar, AMissingImageDrawsNothing) {
    // The image is needed before the first command, so a failed load leaves both the cursor and
    // the marker word untouched.
    neighbours.fake(game::fn::asset_load_inflate, 0x80000000);
    write_u32(list, 0x12345678);
    EXPECT_EQ(radar(), list);
    EXPECT_EQ(read_u32(list), 0x12345678u);
}

} // namespace
