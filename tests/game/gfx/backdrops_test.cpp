/*
 * Checks the drawing behind the scene: the depth clear and split-screen dividers, the start of a
 * frame, the plain and room clears, the sky's extent, the tiled sky box and the star field. The
 * fixtures plant view records, a level header and sky tables in console memory and replace
 * neighbouring routines with recording fakes. A test sets room, view and parity first, since they
 * choose the list and buffers, then calls a routine that writes a display list and returns its
 * end. The list is decoded into command words, which are compared with the expected graphics
 * commands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "game/frame.h"
#include "game/gfx/backdrops.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/gfx/sphere_visibility.h"
#include "game/host_hooks.h"
#include "game/kernel/heap.h"
#include "support/display_list_decoder.h"
#include "support/hook_recorder.h"
#include "support/game_heap.h"
#include "support/matrix_constants.h"
#include "tests/game/gfx/frame_fixture.h"

namespace backdrops_test {

using namespace game::backdrop_state;
using game::float_bits;
using game::vaddr;

class Backdrops : public test::FrameFixture {
protected:
    static constexpr vaddr header = 0x80230000;
    static constexpr vaddr backdrop_fake = 0x15300000;

    void SetUp() override {
        FrameFixture::SetUp();
        test::plant_matrix_constants(rdram);
        write_u32(level_info_header, header);
        set_views(1);
        // View boxes: view 0 the whole drawable screen, others smaller.
        for (uint32_t v = 0; v < 4; ++v) {
            // View records lie 384 bytes apart; tests that work on a later view use the same step.
            const vaddr r = records + 384 * v;
            write_f32(r + game::viewport_record::left, 2.0f + v);
            write_f32(r + game::viewport_record::top, 0.0f);
            write_f32(r + game::viewport_record::right, 318.0f);
            write_f32(r + game::viewport_record::bottom, 240.0f);
        }
        write_u8(header + header_kind, 4);
        // The backdrops reach the colour image and the scissor through their
        // addresses, which the frame's fixture fakes: here they run.
        on("gfx_set_framebuffer", [](uint8_t* m, recomp_context* c) { game::gfx_set_framebuffer(m, c); });
        on("gfx_set_scissor", [](uint8_t* m, recomp_context* c) { game::gfx_set_scissor(m, c); });
        // The routine table is indexed by the header's kind in 4-byte entries, so offset 16 is the
        // entry for the kind 4 planted above. A different kind would not reach this fake.
        write_u32(backdrop_routines + 16, backdrop_fake);
        neighbours.fake(backdrop_fake, [this](uint8_t*, recomp_context* c) {
            backdrop_args.assign({U32(c->r4), U32(c->r5), U32(c->r6), U32(c->r7)});
            // The first four arguments travel in registers and the rest on the stack from sp +
            // 0x10, so the eight values come out in order: list, eye x, y, z, pitch, heading,
            // roll, extent.
            for (int i = 0; i < 4; ++i) backdrop_args.push_back(game::read_u32(rdram, U32(c->r29) + 0x10 + 4 * i));
            // Handing the list back unmoved lets the caller go on writing as if the backdrop had
            // drawn nothing.
            c->r2 = c->r4;
        });
    }

    // The current parity's list, where the routines write.
    vaddr here() { return read_u8(game::frame_parity) ? list1 : list0; }

    std::vector<test::DlRecord> run(recomp_func_t* routine, uint32_t room = 12) {
        end = U32(call(routine, here(), room));
        return test::decode_display_list(rdram, here(), end);
    }

    // The top byte of a command's first word is its opcode, which lets tests count commands
    // whatever their operands.
    static size_t count(const std::vector<test::DlRecord>& cmds, uint32_t w0_top) {
        return std::count_if(cmds.begin(), cmds.end(), [&](const test::DlRecord& r) { return r.w0 >> 24 == w0_top; });
    }
    static bool has(const std::vector<test::DlRecord>& cmds, uint32_t w0, uint32_t w1) {
        return std::any_of(cmds.begin(), cmds.end(), [&](const test::DlRecord& r) { return r.w0 == w0 && r.w1 == w1; });
    }

    vaddr end = 0;
    std::vector<uint32_t> backdrop_args;
};

struct DividerCase {
    uint32_t views, view;
    uint8_t hold;
    size_t fills;  // fill rectangles: depth clear, dividers, black-out
};

TEST_F(Backdrops, DepthClearAndDividersOnlyWhileDrawingViewZero) {
    // The depth clear is one fill. Two views add the horizontal divider, four add the vertical one
    // too, and a running pause hold adds a black-out, but only on a split screen: one view with
    // hold 2 still has a single fill.
    const DividerCase cases[] = {
        {1, 0, 0, 1}, {1, 0, 2, 1}, {2, 0, 0, 2}, {2, 0, 2, 3}, {4, 0, 0, 3}, {4, 0, 1, 4}, {2, 1, 0, 0}, {4, 3, 2, 0},
    };
    for (const DividerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.views << " views, view " << c.view << ", hold " << int(c.hold));
        set_views(c.views);
        write_u32(game::current_viewport, c.view);
        write_u8(game::frame_state::pause_hold_frames, c.hold);
        const auto cmds = run(game::gfx_clear_depth_and_dividers);
        EXPECT_EQ(count(cmds, 0xF6), c.fills);
        if (c.view != 0) {
            EXPECT_TRUE(cmds.empty());
            continue;
        }
        // The depth image is cleared by naming it as the colour image, 16 bits a pixel and 320
        // wide (0x13F + 1), and filling it. The fill word carries two pixels, so the depth value
        // 0xFFFC stands in it twice.
        EXPECT_TRUE(has(cmds, 0xFF10013F, zbuffer)) << "colour image: the depth image";
        EXPECT_TRUE(has(cmds, 0xF7000000, 0xFFFCFFFC));
        // Rectangle edges are in quarter pixels, x from bit 12 and y from bit 0, hence the shifts
        // by 14 and 2. The second word holds the upper left corner: 0x8000 is x 2, y 0.
        EXPECT_TRUE(has(cmds, 0xF6000000 | (318u << 14) | (240u << 2), 0x00008000));
        // The dividers are filled in black, which one view has no reason to set.
        EXPECT_EQ(has(cmds, 0xF7000000, 0x00010001), c.views > 1);
        if (c.views > 1) {
            // The horizontal divider: rows 114..126.
            EXPECT_TRUE(has(cmds, 0xF6000000 | (318u << 14) | (126u << 2), (2u << 14) | (114u << 2)));
        }
    }
}

TEST_F(Backdrops, FillColoursOfTheClear) {
    // Each channel keeps its top five bits and the lowest bit is alpha: 22, 28, 27 become 2, 3, 3,
    // so 0x1000 + 0xC0 + 6 + 1 = 0x10C7, written twice. Black is therefore 0x0001 and not 0.
    EXPECT_EQ(game::fill_colour_word(22, 28, 27), 0x10C710C7u);
    EXPECT_EQ(game::fill_colour_word(255, 255, 255), 0xFFFFFFFFu);
    EXPECT_EQ(game::fill_colour_word(0, 0, 0), 0x00010001u);
    // The edges lie far outside the screen on purpose. The fill must end at 318 by 240, the
    // drawable box, and not at 1000.
    const auto cmds = test::decode_display_list(
        rdram, here(), U32(call(game::gfx_clear_rect, here(), 0, -5, 1000, 1000, 22, 28, 27)));
    ASSERT_EQ(cmds.size(), 5u);
    EXPECT_EQ((std::vector<uint32_t>{cmds[0].w0, cmds[0].w1, cmds[1].w0, cmds[1].w1}),
              (std::vector<uint32_t>{0xE7000000, 0, 0xEF302C0F, 0x00000004}))
        << "a pipe sync, then the fill cycle";
    EXPECT_EQ(cmds[2].w0 >> 24, 0xFFu) << "colour image of the frame";
    EXPECT_EQ(cmds[3].w1, 0x10C710C7u);
    EXPECT_EQ(cmds[4].w0, 0xF6000000u | (318u << 14) | (240u << 2)) << "clamped to the screen";
}

struct ClearCase {
    const char* what;
    uint8_t flag;
    // The hook finds the flag in t8 and whatever it leaves there decides, so it can force a clear
    // or call one off.
    int hook;  // -1 none, else the t8 the hook leaves
    bool cleared;
};

TEST_F(Backdrops, FrameClearIsTheFlagAsTheHookLeavesIt) {
    const ClearCase cases[] = {
        {"no hook, flag clear", 0, -1, false},
        {"no hook, flag set", 1, -1, true},
        {"hook forces", 0, 1, true},
        {"hook declines", 1, 0, false},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_u8(game::frame_clear_flag, c.flag);
        std::vector<uint32_t> seen;
        // Declared inside the loop so that the recorder is destroyed with its case and the next
        // one starts without a hook.
        std::optional<test::HookRecorder> hook;
        if (c.hook >= 0) {
            hook.emplace(game::hooks::frame_clear_force, [&, c](uint8_t*, recomp_context* r) {
                seen.push_back(U32(r->r24));
                r->r24 = static_cast<uint32_t>(c.hook);
            });
        }
        // A marker in t8: the routine borrows the register for the hook and has to give the
        // caller's value back.
        ctx.r24 = 0x1234;
        const auto cmds = run(game::frame_begin);
        // The fixture has one view, so this black does not come from a divider and stands for the
        // clear itself.
        EXPECT_EQ(has(cmds, 0xF7000000, 0x00010001), c.cleared);
        if (hook) {
            EXPECT_EQ(seen, std::vector<uint32_t>{c.flag});
        }
        EXPECT_EQ(U32(ctx.r24), 0x1234u);
    }
}

TEST_F(Backdrops, FrameBeginResetsTintsAndEndsWithScissorAndCulling) {
    // Two bytes left over from a frame before; the start of a frame has to set both to 0.
    write_u8(0x800D9B68 + 11, 9);
    write_u8(0x800D9B78, 9);
    write_u32(game::current_room, 14);  // extent 165
    // Each angle the camera's own plus the view shake's, none of them 0.
    write_f32(cameras + 0x388, 50.0f);
    write_f32(cameras + 0x380, 40.0f);
    write_f32(cameras + 0x5EC, 35.0f);
    write_f32(view_shake_offsets + 0x0C, 150.0f);  // pitch 360 - (150 + 50) = 160
    write_f32(view_shake_offsets + 0x10, 25.0f);   // heading 360 - (25 + 40) = 295
    write_f32(view_shake_offsets + 0x14, 145.0f);  // roll 145 + 35 = 180 -> -180
    write_f32(cameras + 0x2F8, 10.0f);  // the eye, off every axis
    write_f32(cameras + 0x2FC, 20.0f);
    write_f32(cameras + 0x300, 30.0f);
    // The fake passes the call on to the real extent routine, so its arguments are recorded while
    // the extent stays a computed one.
    neighbours.fake(game::fn::func_151108C4, [](uint8_t* r, recomp_context* c) { game::func_151108C4(r, c); });
    const auto cmds = run(game::frame_begin);
    const auto extent = neighbours.calls_to(game::fn::func_151108C4);
    ASSERT_EQ(extent.size(), 1u);
    EXPECT_EQ(extent[0].words({"eye_x", "eye_y", "eye_z", "pitch"}),
              (std::vector<uint32_t>{float_bits(10.0f), float_bits(20.0f), float_bits(30.0f), float_bits(160.0f)}));
    EXPECT_EQ(read_u8(0x800D9B68 + 11), 0);
    EXPECT_EQ(read_u8(0x800D9B78), 0);
    // The first command clears the two culling bits (0x600 is missing from the mask) for the
    // backdrop, and the last sets back-face culling, 0x400, for the scene that follows.
    EXPECT_EQ(cmds.front().w0, 0xD9FFF9FFu);
    EXPECT_EQ(cmds.back().w0, 0xD9FFFFFFu);
    EXPECT_EQ(cmds.back().w1, 0x400u);
    EXPECT_EQ(cmds[cmds.size() - 2].w0 >> 24, 0xEDu) << "the view's scissor";
    // Eight values mean the backdrop was called exactly once, as the fake replaces the list on
    // each call.
    ASSERT_EQ(backdrop_args.size(), 8u);
    EXPECT_EQ(std::vector<uint32_t>(backdrop_args.begin() + 1, backdrop_args.begin() + 4),
              (std::vector<uint32_t>{float_bits(10.0f), float_bits(20.0f), float_bits(30.0f)}));
    EXPECT_EQ(backdrop_args[4], float_bits(160.0f));
    EXPECT_EQ(backdrop_args[5], float_bits(295.0f));
    EXPECT_EQ(backdrop_args[6], float_bits(-180.0f)) << "roll 180 becomes -180";
    EXPECT_EQ(backdrop_args[7], 165u);
}

TEST_F(Backdrops, FrameBeginEndsEarlyForPlainAndHiddenBackdrops) {
    write_u32(game::current_room, 14);
    write_u8(backdrop_plain_flag, 1);
    auto cmds = run(game::frame_begin);
    // The plain fill uses the colour 22, 28, 27 worked out in FillColoursOfTheClear.
    EXPECT_TRUE(has(cmds, 0xF7000000, 0x10C710C7));
    EXPECT_EQ(cmds.back().w0 >> 24, 0xF6u) << "no scissor, no culling after the fill";
    EXPECT_TRUE(backdrop_args.empty());
    // A cutscene hiding the backdrop wins over the plain fill.
    write_u8(game::cutscene_flag, 1);
    write_u8(backdrop_off_flag, 1);
    // Both flags are set together here, so the order of the two tests inside the routine matters:
    // the list ends on a pipe sync with no fill at all.
    cmds = run(game::frame_begin);
    EXPECT_FALSE(has(cmds, 0xF7000000, 0x10C710C7));
    EXPECT_EQ(cmds.back().w0, 0xE7000000u);
    // Extent 0 (room 60 outside its zones): no backdrop, scissor and culling stay.
    write_u8(game::cutscene_flag, 0);
    write_u8(backdrop_plain_flag, 0);
    write_u32(game::current_room, 60);
    write_f32(extent_k3, -1e9f);
    cmds = run(game::frame_begin);
    EXPECT_TRUE(backdrop_args.empty());
    EXPECT_EQ(cmds.back().w1, 0x400u);
}

// The fill rectangle gfx_fill_rect writes for pixel edges already on the screen.
test::DlRecord fill_rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    return {0xF6000000 | (x1 << 14) | (y1 << 2), (x0 << 14) | (y0 << 2), {}};
}

// Keeps the two command words alone and drops the record's third member, which fill_rect leaves
// empty, so that built and decoded commands can be compared.
std::vector<std::pair<uint32_t, uint32_t>> words(const std::vector<test::DlRecord>& cmds) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const test::DlRecord& r : cmds) out.emplace_back(r.w0, r.w1);
    return out;
}

struct PlainBackdropCase {
    uint32_t views, view;
    bool horizontal, vertical;  // the dividers drawn after the fill
};

// The level's colour fills the view's box (edges truncated, the right one a
// pixel in); view 0 of a split screen draws the dividers again over it, never
// the pause black-out. The eye, angles and extent change nothing.
TEST_F(Backdrops, ThePlainBackdropFillsTheViewAndRedrawsTheDividersOnlyForViewZero) {
    write_bytes(backdrop_colour, {0x48, 0x90, 0xD8});
    // A hold that would add the black-out in the depth clear; the fills counted below must not
    // contain it.
    write_u8(game::frame_state::pause_hold_frames, 2);
    for (uint32_t v = 0; v < 4; ++v) {
        const vaddr r = records + 384 * v;
        // Fractions differ from edge to edge so that rounding would show: for view 0, 12.75
        // becomes 12, and 200.9 becomes 200 and then 199 with the pixel taken off.
        write_f32(r + game::viewport_record::left, 12.75f + 10 * v);
        write_f32(r + game::viewport_record::top, 30.5f + v);
        write_f32(r + game::viewport_record::right, 200.9f + v);
        write_f32(r + game::viewport_record::bottom, 140.6f + v);
    }
    const PlainBackdropCase cases[] = {
        {1, 0, false, false}, {2, 0, true, false}, {2, 1, false, false}, {4, 0, true, true}, {4, 2, false, false},
    };
    for (const PlainBackdropCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.views << " views, view " << c.view);
        set_views(c.views);
        write_u32(game::current_viewport, c.view);
        end = game::fn::backdrop_clear_viewport(rdram, &ctx, game::into(here()), 1.0f, 2.0f, 3.0f, 45.0f, 90.0f,
                                                10.0f, 320u);
        const auto cmds = test::decode_display_list(rdram, here(), end);
        ASSERT_GE(cmds.size(), 5u);
        EXPECT_EQ(cmds[1].w0, 0xEF302C0Fu) << "fill cycle";
        EXPECT_EQ(cmds[2].w0 >> 24, 0xFFu) << "colour image of the frame";
        EXPECT_EQ(cmds[3].w1, game::fill_colour_word(0x48, 0x90, 0xD8));
        const test::DlRecord box = fill_rect(12 + 10 * c.view, 30 + c.view, 199 + c.view, 140 + c.view);
        EXPECT_EQ(words({cmds[4]}), words({box})) << "the view's box";
        std::vector<test::DlRecord> fills;
        // The first five commands are the sync, fill cycle, colour image, colour and the view's
        // box. What follows can only be dividers, so their fills are gathered from index 5.
        for (size_t i = 5; i < cmds.size(); ++i) {
            if (cmds[i].w0 >> 24 == 0xF6) fills.push_back(cmds[i]);
        }
        std::vector<test::DlRecord> expected;
        if (c.horizontal) expected.push_back(fill_rect(2, 114, 318, 126));
        if (c.vertical) expected.push_back(fill_rect(159, 0, 161, 240));
        EXPECT_EQ(words(fills), words(expected));
        EXPECT_EQ(has(cmds, 0xF7000000, 0x00010001), c.horizontal) << "the dividers' black";
    }
}

struct RoomClearCase {
    int32_t room;
    int mode_byte;  // byte +0x78 of camera 0's mode record; -1: no mode record
    bool cleared;
};

// Rooms 27 and 30 always, and room 49 while camera 0's mode record says 3,
// clear the screen to the level's colour; elsewhere the list is left as it was.
TEST_F(Backdrops, TheRoomClearFillsTheScreenOnlyInItsRooms) {
    constexpr vaddr mode_record = 0x80228000;
    write_bytes(backdrop_colour, {0x18, 0xA0, 0x60});
    const RoomClearCase cases[] = {
        {27, -1, true}, {30, 0, true}, {49, 3, true}, {49, 2, false}, {49, -1, false}, {28, 3, false}, {0, 3, false},
    };
    for (const RoomClearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " mode byte " << c.mode_byte);
        write_u32(game::current_room, static_cast<uint32_t>(c.room));
        write_u32(cameras + 0x3D4, c.mode_byte < 0 ? 0 : mode_record);
        // Without a mode record the pointer is 0, yet the byte at the unused address still says 3.
        // A routine that skipped the pointer test and read that address would clear and fail the
        // case.
        write_u8(mode_record + mode_record_clear_byte, static_cast<uint8_t>(c.mode_byte < 0 ? 3 : c.mode_byte));
        end = game::fn::backdrop_room_clear(rdram, &ctx, game::into(here()), 1.0f, 2.0f, 3.0f, 45.0f, 90.0f, 10.0f,
                                            320u);
        const auto cmds = test::decode_display_list(rdram, here(), end);
        if (!c.cleared) {
            // An unmoved end means an empty list, so later drawing continues in the same place.
            EXPECT_EQ(end, here()) << "the list is handed back as it came";
            continue;
        }
        ASSERT_EQ(cmds.size(), 5u);
        EXPECT_EQ(cmds[3].w1, game::fill_colour_word(0x18, 0xA0, 0x60));
        EXPECT_EQ(words({cmds[4]}), words({fill_rect(2, 0, 318, 240)}));
    }
}

struct ExtentCase {
    int32_t room;
    float x, y, z, pitch;
    int32_t extent;
};

TEST_F(Backdrops, SkyExtentByRoom) {
    // The thresholds are read from memory, so they are planted and the cases chosen around them.
    // In room 7 a z of 99 lies below K1 and gives 320 at pitch 30, while z 100 does not and gives
    // 0. In room 19 a y of 500, equal to K2, already gives 320.
    write_f32(extent_k1, 100.0f);
    write_f32(extent_k2, 500.0f);
    write_f32(extent_k3, -1000.0f);
    write_f32(extent_k4, 0.0f);
    write_f32(extent_k5, 50.0f);
    const ExtentCase cases[] = {
        {0, 0, 1000, 0, 27, 0},
        {0, 0, 1800, 0, 27, 185},
        {7, 0, 1800, 99, 30, 320},   // below K1
        {7, 0, 1800, 100, 30, 0},    // at K1: the pitch test
        {7, 0, 1800, 100, 20, 221},
        {12, 0, 900, 0, 0, 195},
        {6, 0, 900, 0, 0, 220},
        {59, 0, 1800, 0, 0, 240},
        {20, 0, 1800, 0, 0, 135},
        {28, 0, 900, 0, 0, 147},
        {45, 0, 900, 0, 0, 165},  // 165.5 truncated
        {48, 0, 1800, 0, 0, 192},
        {57, 0, 900, 0, 90, 84},
        {19, 0, 100, 0, 0, 270},
        {19, 0, 500, 0, 0, 320},
        {60, 25, 0, 0, 0, 320},
        {60, 25, 0, 2960, 0, 0},
        {60, 60, 0, 0, 0, 0},
        {65, 0, 0, 0, 0, 137},
        {66, 0, 0, 0, 0, 320},
        {33, 0, 0, 0, 90, 320},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " y " << c.y << " z " << c.z << " pitch " << c.pitch);
        write_u32(game::current_room, static_cast<uint32_t>(c.room));
        // The first two arguments go as floats and the others as bit patterns, following the
        // console's calling rules for floats that are followed by stack or integer arguments.
        const int32_t extent = S32(game::call_with_float_pair(rdram, &ctx, game::func_151108C4, c.x, c.y,
                                                              float_bits(c.z), float_bits(c.pitch), float_bits(0.0f)));
        EXPECT_EQ(extent, c.extent);
    }
}

TEST_F(Backdrops, Room11AsksTheEntityTests) {
    write_u32(game::current_room, 11);
    write_f32(extent_k6, 1000.0f);
    struct Case {
        uint32_t test24, test46;
        float y, pitch;
        int32_t extent;
    } cases[] = {{0, 1, 500, 5, 30}, {0, 1, 1500, 5, 160}, {1, 1, 3000, -5, 0}, {1, 0, 3000, 5, 0}, {1, 0, 3000, -5, 320}};
    for (const Case& c : cases) {
        // Both entity tests go through one routine, told apart by the second argument, so the fake
        // answers by that number.
        on("entity_test_for_player", [c](uint8_t*, recomp_context* r) { r->r2 = U32(r->r5) == 24 ? c.test24 : c.test46; });
        EXPECT_EQ(S32(game::call_with_float_pair(rdram, &ctx, game::func_151108C4, 0.0f, c.y, float_bits(0.0f),
                                                 float_bits(c.pitch), float_bits(0.0f))),
                  c.extent);
    }
}

// The sky box over small planted faces: each face has its own first tile id
// (100 × (face + 1)), tile loads answer an address from the id, and every
// tile is in view unless a test says otherwise.
class SkyBox : public Backdrops {
protected:
    static constexpr vaddr variant_ids = 0x80240000;
    static constexpr vaddr formats = 0x80241000;
    static constexpr vaddr vertices = 0x80250000;
    static constexpr vaddr matrices = 0x80260000;
    // Vertices in one parity's buffer: at four a tile, 304 is room for 76 tiles.
    static constexpr uint32_t buffer_vertices = 304;

    void SetUp() override {
        Backdrops::SetUp();
        write_u32(sky_variant_tiles, variant_ids);
        // Five first ids serve six faces, because the bottom face borrows those of face 0. Steps
        // of 100 keep the groups apart as long as a face has at most 100 tiles.
        for (uint32_t k = 0; k < 5; ++k) write_u32(variant_ids + 4 * k, 100 * (k + 1));
        write_u32(sky_tile_formats, formats);
        write_u32(sky_vertex_buffers, vertices);
        write_u32(sky_vertex_buffers + 4, vertices + 16 * buffer_vertices);
        write_u32(sky_matrix_buffer, matrices);
        for (uint32_t f = 0; f < 6; ++f) face(f, 60, 30);
        // Ones at byte offsets 0, 20, 40 and 60, the diagonal of a 4 by 4 float matrix in view 0's
        // record.
        write_f32(records + 0xBC, 1.0f);
        write_f32(records + 0xBC + 20, 1.0f);
        write_f32(records + 0xBC + 40, 1.0f);
        write_f32(records + 0xBC + 60, 1.0f);
        // A result other than 0 counts as in view; tests that hide a tile answer 0 instead.
        on("sphere_view_depth", [](uint8_t*, recomp_context* c) { c->r2 = 100; });
        on("asset_load_inflate", [this](uint8_t*, recomp_context* c) {
            loaded.push_back(U32(c->r4));
            c->r2 = 0x80700000 + 0x1000 * U32(c->r4);
        });
        write_u8(game::frame_parity, 0);
    }

    // Face f: W by H face units, an 'x' face (x1 = x2).
    void face(uint32_t f, uint16_t w, uint16_t h) {
        const vaddr d = sky_face_table + 16 * f;
        write_u16(d, w);
        write_u16(d + 2, h);
        write_u16(d + 4, 100);
        write_u16(d + 0xA, 100);
    }

    std::vector<test::DlRecord> sky(float pitch, float heading, int32_t extent, float roll = 0.0f) {
        // Emptied first so that the ids belong to this call alone, even when a test draws several
        // skies.
        loaded.clear();
        end = U32(call(game::func_15111AF4, here(), 0, 0, 0, float_bits(pitch), float_bits(heading), float_bits(roll),
                       static_cast<uint32_t>(extent)));
        return test::decode_display_list(rdram, here(), end);
    }

    // The faces whose tiles were loaded.
    std::set<uint32_t> faces_loaded() const {
        std::set<uint32_t> out;
        for (uint32_t id : loaded) out.insert(id / 100 - 1);
        return out;
    }

    std::vector<uint32_t> loaded;
};

struct FaceCase {
    int32_t room;
    float pitch, heading;
    int32_t extent;
    std::set<uint32_t> faces;
};

TEST_F(SkyBox, FacesByHeadingAndPitch) {
    // Faces 0 to 3 are centred on headings 0, 270, 180 and 90. A face is drawn up to and including
    // 80 degrees away: heading 350 is 80 from face 1 and keeps it, heading 0 is 90 away and drops
    // it. In room 65 the altered heading 81 is one degree too far from face 0.
    const FaceCase cases[] = {
        {12, 0, 0, 320, {0}},  // face 0 only (half-angle 80)
        {12, 0, 190, 320, {1, 2}},
        {12, 0, 350, 320, {0, 1}},
        {12, 0, 10, 320, {0, 3}},
        {12, -90, 180, 320, {2, 4}},
        {12, 90, 180, 300, {0, 2}},             // the bottom face takes face 0's tiles
        {12, 90, 180, 299, {2}},
        {14, 90, 180, 320, {2}},                // no bottom face outside room 12
        {25, -90, 0, 320, {4}},                 // only the top
        {65, 0, 100, 320, {0, 1}},              // heading 100 becomes 341
        {65, 0, 200, 320, {3}},                 // and 200 becomes 81
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " pitch " << c.pitch << " heading " << c.heading);
        write_u32(game::current_room, static_cast<uint32_t>(c.room));
        sky(c.pitch, c.heading, c.extent);
        EXPECT_EQ(faces_loaded(), c.faces);
    }
}

TEST_F(SkyBox, TheHookWidensTheHalfAngle) {
    write_u32(game::current_room, 12);
    std::vector<float> seen;
    test::HookRecorder hook(game::hooks::widescreen_widen_cull_angle, [&](uint8_t*, recomp_context* c) {
        seen.push_back(c->f0.fl);
        // The hook overwrites the angle in f0, and the faces are then chosen by the new value.
        c->f0.fl = 100.0f;
    });
    sky(0, 95, 320);
    EXPECT_EQ(seen, std::vector<float>{80.0f});
    // Heading 95 is 95 degrees from face 0, 85 from face 2, 5 from face 3 and 175 from face 1; the
    // top lies 90 from a level view. With the 80 degrees handed in, only face 3 would stay.
    EXPECT_EQ(faces_loaded(), (std::set<uint32_t>{0, 2, 3, 4})) << "within 100 degrees: faces 0, 2, 3 and the top";
    set_views(2);
    sky(0, 95, 320);
    EXPECT_EQ(seen.back(), 95.0f) << "two views see wider";
}

// Tiles the view test rejects are neither loaded nor drawn.
TEST_F(SkyBox, TilesOutOfViewAreSkipped) {
    write_u32(game::current_room, 12);
    face(0, 60 * 3, 30);
    int tested = 0;
    // The counter rejects the second tile asked about, which is column 1 of the single row. Its id
    // 101 is then missing from the loads, and two tiles of two triangles remain.
    on("sphere_view_depth", [&](uint8_t*, recomp_context* c) { c->r2 = tested++ == 1 ? 0 : 100; });
    const auto cmds = sky(0, 0, 320);
    EXPECT_EQ(loaded, (std::vector<uint32_t>{100, 102})) << "the middle column is out of view";
    EXPECT_EQ(count(cmds, 0x05), 4u);
}

TEST_F(SkyBox, ExtentLimitsTheRowsOfSideFaces) {
    write_u32(game::current_room, 12);
    face(0, 60, 240);  // 8 rows
    struct Case {
        int32_t extent;
        size_t rows;
    } cases[] = {{160, 4}, {1, 1}, {320, 8}, {1000, 8}};
    // An extent of 320 shows the full height: 160 gives half of the eight rows, 1 still gives one
    // row rather than none, and 1000 does not go beyond the eight that exist.
    for (const Case& c : cases) {
        sky(0, 0, c.extent);
        EXPECT_EQ(loaded.size(), c.rows) << c.extent;
    }
    // Room 60 loads the hidden rows but draws only the rows in the extent.
    write_u32(game::current_room, 60);
    // With this flag the rows below the extent are loaded although they are not drawn, so loads
    // and triangles have to be counted apart: eight tiles against four.
    write_u8(sky_load_hidden_rows, 1);
    // These two fakes run the real routines, so the display list stays complete while the calls
    // are recorded for the checks below.
    neighbours.fake(game::fn::mtx_mul, [](uint8_t* m, recomp_context* c) { game::mtx_mul(m, c); });
    neighbours.fake(game::fn::gfx_clear_rect, [](uint8_t* m, recomp_context* c) { game::gfx_clear_rect(m, c); });
    const auto cmds = sky(0, 0, 160);
    EXPECT_EQ(loaded.size(), 8u);
    EXPECT_EQ(count(cmds, 0x05), 8u) << "four tiles of two triangles";
    // It clears the view's box first, its right edge pulled in by one.
    const auto clear = neighbours.calls_to(game::fn::gfx_clear_rect);
    ASSERT_EQ(clear.size(), 1u);
    EXPECT_EQ(clear[0].words({"left", "top", "right", "bottom"}), (std::vector<uint32_t>{2, 0, 317, 240}));
    // The turn comes first, then the view's projection.
    const auto products = neighbours.calls_to(game::fn::mtx_mul);
    // Exactly one product may have the projection as its second factor; with the factors the other
    // way round it would not be counted.
    EXPECT_EQ(std::count_if(products.begin(), products.end(),
                            [](const test::DeclaredCall& m) {
                                return m.address("b") == records + game::viewport_record::projection;
                            }),
              1);
    // The view test gets one tile's size in world units, eight to a face unit: 60 * 8 = 480 and 30
    // * 8 = 240.
    EXPECT_EQ(neighbours.calls_to(game::fn::sphere_view_depth).at(0).words({"radius", "vertical_radius"}),
              (std::vector<uint32_t>{float_bits(480.0f), float_bits(240.0f)}));
}

TEST_F(SkyBox, TilesFlushInBatchesOfSixteenVertices) {
    write_u32(game::current_room, 12);
    struct Case {
        uint16_t tiles;
        std::vector<uint32_t> vertex_words;
    } cases[] = {
        {4, {0x01010020}},
        {5, {0x01010020, 0x01004008}},
        {6, {0x01010020, 0x01008010}},
        {7, {0x01010020, 0x0100C018}},
        {8, {0x01010020, 0x01010020}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiles);
        face(0, static_cast<uint16_t>(60 * c.tiles), 30);
        const auto cmds = sky(0, 0, 320);
        std::vector<uint32_t> words;
        std::vector<uint32_t> loads;
        for (const auto& r : cmds) {
            if (r.w0 >> 24 == 0x01) words.push_back(r.w0);
            if (r.w0 >> 24 == 0xF3) loads.push_back(r.w1);
        }
        EXPECT_EQ(words, c.vertex_words);
        EXPECT_EQ(count(cmds, 0x05), 2u * c.tiles);
        ASSERT_EQ(loads.size(), c.tiles);
        // When the count is no multiple of four, tiles are left for the final flush. Its load
        // names texel 0x7FF as the last, 2,048 in all, whatever the tile's format.
        if (c.tiles % 4 != 0) {
            EXPECT_EQ(loads.back(), 0x077FF000u) << "the final flush loads 2,048 texels";
        }
    }
}

// The faces are handed copies of the five tile-format tables on the sky
// routine's own frame, never the game's tables: a face routine (a mod's)
// writing through them leaves the game's data as it was.
TEST_F(SkyBox, TheFacesAreHandedCopiesOfTheFormatTables) {
    write_u32(game::current_room, 12);
    const vaddr game_tables[5] = {fmt_load_add, fmt_load_shift, fmt_palette_offset,
                                  fmt_palette_last, fmt_draw_tile};
    // A different word in each table, rising by 0x01010101, so that a copy taken from the wrong
    // table would be noticed.
    for (uint32_t t = 0; t < 5; ++t) write_u32(game_tables[t], 0x11223344u + 0x01010101u * t);
    const char* const names[5] = {"load_add", "load_shift", "palette_offset", "palette_last", "draw_tile"};
    std::vector<std::pair<vaddr, uint32_t>> handed;  // each table's address and its word when handed
    neighbours.fake(game::fn::sky_face_draw, [&](uint8_t* m, recomp_context* c) {
        // The call being handled is already recorded when the fake runs, so last() gives the
        // arguments of this very call.
        const test::DeclaredCall face = neighbours.last(game::fn::sky_face_draw);
        for (const char* name : names) {
            const vaddr at = face.address(name);
            handed.emplace_back(at, game::read_u32(m, at));
            // Written after the first word is noted. If the address were the game's own table, the
            // last check of the loop would find this value there.
            game::write_u32(m, at, 0xEEEEEEEEu);
        }
        // The face routine returns the end of the list; handing back its start says that nothing
        // was drawn.
        c->r2 = face.address("list");
    });
    const vaddr stack = U32(ctx.r29);
    sky(0, 0, 320);
    ASSERT_EQ(handed.size(), 5u) << "face 0 alone";
    for (uint32_t t = 0; t < 5; ++t) {
        SCOPED_TRACE(names[t]);
        EXPECT_LT(handed[t].first, stack) << "on the console stack";
        EXPECT_GT(handed[t].first, stack - 0x400);
        EXPECT_EQ(handed[t].second, 0x11223344u + 0x01010101u * t) << "a copy of the game's table";
        EXPECT_EQ(read_u32(game_tables[t]), 0x11223344u + 0x01010101u * t) << "the game's table untouched";
    }
}

TEST_F(SkyBox, TileVerticesAndTextureCorners) {
    write_u32(game::current_room, 12);
    sky(0, 0, 320);
    // Face 0 is an 'x' face at x1 = 100: plane 800, column origin 0, one tile.
    const int16_t expect[4][5] = {{800, -240, 0, 16, 16}, {800, -240, 480, 1936, 16}, {800, 0, 480, 1936, 976}, {800, 0, 0, 16, 976}};
    for (int k = 0; k < 4; ++k) {
        const vaddr v = vertices + 16 * k;
        EXPECT_EQ(static_cast<int16_t>(read_u16(v)), expect[k][0]) << k;
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 2)), expect[k][1]) << k;
        EXPECT_EQ(static_cast<int16_t>(read_u16(v + 4)), expect[k][2]) << k;
        // The position takes the first six bytes of a vertex and the texture coordinates start at
        // +8; the two bytes between them are not looked at.
        EXPECT_EQ(read_u16(v + 8), static_cast<uint16_t>(expect[k][3])) << k;
        EXPECT_EQ(read_u16(v + 10), static_cast<uint16_t>(expect[k][4])) << k;
    }
    EXPECT_EQ(loaded, std::vector<uint32_t>{100});
}

// Faces in the other two planes: the plane coordinate moves to its axis, the
// tile grid to the other two, and the sides of a 'y' face (top and bottom)
// widen by 3 units at its first and last columns so no seam shows.
TEST_F(SkyBox, FacesInTheYAndZPlanes) {
    write_u32(game::current_room, 12);
    struct Case {
        const char* axis;
        int16_t x2, y2;
        int16_t tiles[3][4][3];  // columns 0..2: the corners q1..q4
        int32_t centre[3];       // of column 0
    } cases[] = {
        {"y", 11, 20,
         {{{77, 160, -3}, {563, 160, -3}, {563, 160, 243}, {77, 160, 243}},
          {{560, 160, 0}, {1040, 160, 0}, {1040, 160, 240}, {560, 160, 240}},
          {{1037, 160, -3}, {1523, 160, -3}, {1523, 160, 243}, {1037, 160, 243}}},
         {320, 160, 120}},
        {"z", 11, 21,
         {{{80, -80, 240}, {560, -80, 240}, {560, 160, 240}, {80, 160, 240}},
          {{560, -80, 240}, {1040, -80, 240}, {1040, 160, 240}, {560, 160, 240}},
          {{1040, -80, 240}, {1520, -80, 240}, {1520, 160, 240}, {1040, 160, 240}}},
         {320, 40, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        face(0, 180, 30);
        const vaddr d = sky_face_table;
        write_u16(d + 4, 10);
        write_u16(d + 6, 20);
        write_u16(d + 8, 30);
        write_u16(d + 0xA, static_cast<uint16_t>(c.x2));
        write_u16(d + 0xC, static_cast<uint16_t>(c.y2));
        sky(0, 0, 320);
        for (int t = 0; t < 3; ++t) {
            for (int k = 0; k < 4; ++k) {
                // A tile takes four vertices of 16 bytes, so column t begins 64 * t bytes into the
                // buffer.
                const vaddr v = vertices + 64 * t + 16 * k;
                const int16_t got[3] = {static_cast<int16_t>(read_u16(v)), static_cast<int16_t>(read_u16(v + 2)),
                                        static_cast<int16_t>(read_u16(v + 4))};
                EXPECT_EQ(std::vector<int16_t>(got, got + 3), std::vector<int16_t>(c.tiles[t][k], c.tiles[t][k] + 3))
                    << "column " << t << " corner " << k;
            }
        }
        const auto tests = neighbours.calls_to(game::fn::sphere_view_depth);
        ASSERT_GE(tests.size(), 3u);
        // Calls pile up over both cases, so column 0 is found by counting three back from the end.
        // Its centre comes from the tile before widening: (80 + 560) / 2 = 320.
        const auto first = tests[tests.size() - 3];
        EXPECT_EQ((std::vector<float>{first.f32("x"), first.f32("y"), first.f32("z")}),
                  (std::vector<float>{static_cast<float>(c.centre[0]), static_cast<float>(c.centre[1]),
                                      static_cast<float>(c.centre[2])}));
    }
}

// Variant 1 with the swap flag shows six other tiles in rows 4..6 of
// columns 2 and 3 of face 2; nothing else is replaced.
TEST_F(SkyBox, SwappedTilesOfFaceTwo) {
    write_u32(game::current_room, 12);
    // Variants 1 and 2 share variant 0's first ids, so the expected ids stay the same and
    // differences come from the swap alone.
    write_u32(sky_variant_tiles + 4, variant_ids);
    write_u32(sky_variant_tiles + 8, variant_ids);
    face(2, 240, 210);  // 4 columns, 7 rows
    struct Case {
        uint8_t swap, variant;
        bool swapped;
    } cases[] = {{1, 1, true}, {0, 1, false}, {1, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "swap " << int{c.swap} << " variant " << int{c.variant});
        write_u8(sky_tile_swap, c.swap);
        write_u8(header + header_variant, c.variant);
        sky(0, 180, 320);
        ASSERT_EQ(loaded.size(), 28u);
        // Rows outer, columns inner: tile (i, j) is load 4 j + i.
        const struct {
            uint32_t i, j, id;
        } replaced[] = {{2, 4, 0x1673}, {2, 5, 0x1674}, {2, 6, 0x1675}, {3, 4, 0x1676}, {3, 5, 0x1677}, {3, 6, 0x1678}};
        for (const auto& r : replaced) {
            // Ids run down the columns while loads run along the rows. Tile (2, 4) is load 4 * 4 +
            // 2 = 18 and would normally be 300 + 7 * 2 + 4 = 318; swapped it is 0x1673.
            EXPECT_EQ(loaded[4 * r.j + r.i], c.swapped ? r.id : 300 + 7 * r.i + r.j) << r.i << "," << r.j;
        }
        EXPECT_EQ(loaded[4 * 3 + 2], 300u + 7 * 2 + 3) << "row 3 keeps its tile";
        EXPECT_EQ(loaded[4 * 4 + 1], 300u + 7 * 1 + 4) << "column 1 keeps its tile";
    }
}

// The odd frames' buffer ends where the block the two share ends.
TEST_F(SkyBox, TheSecondBufferEndsWithItsBlock) {
    write_u32(game::current_room, 12);
    // The first buffer holds 32 of the block's 40 vertices, which leaves eight for the second, or
    // two tiles. There is no next pointer to measure the second buffer by, so its end has to come
    // from the block's size.
    write_u32(sky_vertex_buffers + 4, vertices + 16 * 32);
    write_u32(vertices - 4, 16 * 40);  // the block's header: 40 vertices in all
    face(0, 60 * 12, 30);
    write_u8(game::frame_parity, 1);
    const auto cmds = sky(0, 0, 320);
    EXPECT_EQ(count(cmds, 0x05), 4u) << "2 tiles drawn";
    EXPECT_EQ(read_u32(vertices + 16 * 40), 0u) << "nothing written past the block";
}

// In room 19 the sky's view is cleared to black while the first player's
// cut-scene runs in mode 1 or 2, as in room 60 always.
TEST_F(SkyBox, BlackClearOfTheCutSceneSky) {
    struct Case {
        uint32_t room;
        uint8_t cutscene, mode;
        // A cut-scene byte of 2 does not count as running, so the test is for exactly 1. Room 12
        // shows that the cut-scene and mode alone do not bring the clear.
        bool clears;
    } cases[] = {{19, 1, 1, true}, {19, 1, 2, true}, {19, 1, 3, false}, {19, 0, 1, false}, {19, 2, 1, false},
                 {60, 0, 0, true}, {12, 1, 1, false}};
    neighbours.fake(game::fn::gfx_clear_rect, [](uint8_t*, recomp_context* c) { c->r2 = c->r4; });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.room << " cut-scene " << int{c.cutscene} << " mode "
                                        << int{c.mode});
        write_u32(game::current_room, c.room);
        write_u8(game::cutscene_flag, c.cutscene);
        write_u8(cutscene_mode, c.mode);
        const size_t before = neighbours.count(game::fn::gfx_clear_rect);
        // The count grows with every case, hence the difference to the value noted before the
        // call.
        sky(0, 0, 320);
        EXPECT_EQ(neighbours.count(game::fn::gfx_clear_rect) - before, c.clears ? 1u : 0u);
    }
}

TEST_F(SkyBox, TilesStopAtTheBuffersCapacity) {
    write_u32(game::current_room, 12);
    // Buffers of 8 tiles each, back to back; 12 tiles in view.
    write_u32(sky_vertex_buffers + 4, vertices + 16 * 32);
    face(0, 60 * 12, 30);
    // A marker in the first word of the odd frames' buffer, the place a ninth tile would
    // overwrite.
    write_u32(vertices + 16 * 32, 0xA5A5A5A5);
    const auto cmds = sky(0, 0, 320);
    // The distance between the two pointers gives 32 vertices, room for eight tiles. The other
    // four of the twelve are dropped without stopping the loads.
    EXPECT_EQ(count(cmds, 0x05), 16u) << "8 tiles drawn";
    EXPECT_EQ(read_u32(vertices + 16 * 32), 0xA5A5A5A5u) << "the other parity's buffer is untouched";
    EXPECT_EQ(loaded.size(), 12u) << "the loads are asked for all the same";
}

// A view without its vertex block or the matrix buffer (the level set-up's
// allocation refused: the first pointer 0, the second only a half's offset)
// draws no sky and writes nothing from console address 0 (outside the
// console's memory: a write there ends the run); the faces are not even
// asked for.
TEST_F(SkyBox, WithoutItsBuffersTheSkyIsNotDrawn) {
    write_u32(game::current_room, 12);
    const vaddr half = 16 * buffer_vertices;
    struct Case {
        const char* what;
        vaddr first, second, matrices;
    } cases[] = {
        {"no vertex block", 0, half, matrices},
        {"no matrix buffer", vertices, vertices + half, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_u32(sky_vertex_buffers, c.first);
        write_u32(sky_vertex_buffers + 4, c.second);
        write_u32(sky_matrix_buffer, c.matrices);
        for (uint8_t parity : {0, 1}) {
            write_u8(game::frame_parity, parity);
            const auto cmds = sky(0, 0, 320);
            EXPECT_TRUE(loaded.empty()) << "no tile asked for";
            // The three opcodes are the vertex load, the triangle and the matrix, the commands
            // that would refer to the buffers that do not exist.
            EXPECT_EQ(count(cmds, 0x01), 0u);
            EXPECT_EQ(count(cmds, 0x05), 0u);
            EXPECT_EQ(count(cmds, 0xDA), 0u) << "no matrix";
        }
    }
}

TEST_F(SkyBox, ColourAndMatrixCommands) {
    write_u32(game::current_room, 12);
    write_bytes(header + header_colour, {10, 20, 30});
    auto cmds = sky(0, 0, 320);
    // The header's colour 10, 20, 30 becomes the environment colour with full alpha, 0x0A141EFF,
    // and the combiner words that follow mix it into the tiles.
    EXPECT_TRUE(has(cmds, 0xFB000000, 0x0A141EFF));
    EXPECT_TRUE(has(cmds, 0xFC129A25, 0xFF37FFFF));
    // The first matrix command loads the projection, the second the model matrix. The slot is view
    // * 2 + parity, here 0, so the address is the start of the matrix buffer.
    EXPECT_TRUE(has(cmds, 0xDA380007, matrices)) << "view 0, parity 0";
    EXPECT_TRUE(has(cmds, 0xDA380003, 0x80089470));
    // Installed after the first sky, so back() is the call made with the three different angles.
    // From here on the turn is recorded and no longer computed.
    neighbours.fake(game::fn::mtx_rotate_yxz);
    sky(10, 20, 320, 30);
    const auto turn = neighbours.calls_to(game::fn::mtx_rotate_yxz).back();
    EXPECT_EQ((std::vector<float>{turn.f32("rx"), turn.f32("ry"), turn.f32("rz")}), (std::vector<float>{10, 20, 30}))
        << "pitch, heading, roll";
    write_bytes(header + header_colour, {255, 255, 255});
    cmds = sky(0, 0, 320);
    // White changes nothing in a tile, so a plain combiner is chosen and no environment colour is
    // set.
    EXPECT_TRUE(has(cmds, 0xFCFFFFFF, 0xFFFCF279));
    EXPECT_EQ(count(cmds, 0xFB), 0u);
}

// View 2 of four at parity 1: the fixed matrix goes to slot 2 x 2 + 1, the
// view's own normalisation follows it, and the tiles are written into the
// view's buffer of that parity.
TEST_F(SkyBox, TheMatrixSlotAndBufferOfTheViewAndParity) {
    constexpr vaddr view2_vertices = 0x80270000;
    write_u32(game::current_room, 12);
    set_views(4);
    write_u32(game::current_viewport, 2);
    write_u8(game::frame_parity, 1);
    // Buffer pointers are indexed like the matrix slots: view 2 has entries 4 and 5, at 16 and 20
    // bytes.
    write_u32(sky_vertex_buffers + 16, view2_vertices);
    write_u32(sky_vertex_buffers + 20, view2_vertices + 16 * buffer_vertices);
    write_u16(records + 2 * 384 + game::viewport_record::persp_norm, 0x1234);
    // View 0 gets another value, so a normalisation read from the first record instead of view 2's
    // would show.
    write_u16(records + game::viewport_record::persp_norm, 0x0BAD);
    const auto cmds = sky(0, 0, 320);
    EXPECT_TRUE(has(cmds, 0xDA380007, matrices + 5 * 64));
    EXPECT_TRUE(has(cmds, 0xDB0E0000, 0x1234));
    std::vector<uint32_t> vertex_addresses;
    for (const auto& r : cmds) {
        if (r.w0 >> 24 == 0x01) vertex_addresses.push_back(r.w1);
    }
    ASSERT_FALSE(vertex_addresses.empty());
    EXPECT_EQ(vertex_addresses.front(), view2_vertices + 16 * buffer_vertices);
}

// The five format tables, planted for formats 0 and 1, and the tile-format
// bytes of face 0 (two columns, two rows, bytes by column then row): each
// tile loads its texels, palette and texture tile by its format; the texture
// command is written only when the format changes, and again at the end since
// a face's changes are not handed back.
TEST_F(SkyBox, EachTileLoadsByItsFormat) {
    write_u32(game::current_room, 12);
    write_bytes(fmt_load_add, {0x20, 0x40});
    write_bytes(fmt_load_shift, {1, 2});
    write_u16(fmt_palette_offset, 0x400);
    write_u16(fmt_palette_offset + 2, 0x800);
    write_bytes(fmt_palette_last, {15, 255});
    write_bytes(fmt_draw_tile, {1, 2});
    face(0, 120, 60);
    face(3, 60, 30);
    // The bytes run by column, then row: ids 100 and 101 have format 1, 102 has 0 and 103 has 1.
    // In drawing order, 100, 102, 101, 103, the formats are therefore 1, 0, 1, 1.
    write_bytes(formats, {1, 1, 0, 1});  // face 3's one tile reads byte 3 x 1 + 0
    const auto cmds = sky(0, 45, 320);   // faces 0 and 3
    ASSERT_EQ(loaded, (std::vector<uint32_t>{100, 102, 101, 103, 400})) << "rows outer, columns inner";
    auto address = [](uint32_t id) { return 0x80700000u + 0x1000u * id; };
    std::vector<uint32_t> loads, palettes, palette_loads, textures;
    bool image = false;
    for (const auto& r : cmds) {
        const uint32_t op = r.w0 >> 24;
        if (op == 0xF3) loads.push_back(r.w1);
        if (op == 0xF0) palette_loads.push_back(r.w1);
        if (op == 0xD7) textures.push_back(r.w0);
        if (op == 0xFD) {
            // Image commands come in pairs, first the tile's texels and then its palette, so every
            // second one is noted.
            if (image) palettes.push_back(r.w1);
            image = !image;
        }
    }
    // The last texel of a load is (add + 2048) shifted by the format's amount, less one: (32 +
    // 2048) / 2 - 1 = 1039 for format 0 and (64 + 2048) / 4 - 1 = 527 for format 1. The fifth tile
    // goes out in the final flush with 0x7FF instead.
    const uint32_t load0 = 0x07000000 | (((0x20 + 2048) >> 1) - 1) << 12;
    const uint32_t load1 = 0x07000000 | (((0x40 + 2048) >> 2) - 1) << 12;
    EXPECT_EQ(loads, (std::vector<uint32_t>{load1, load0, load1, load1, 0x077FF000}));
    EXPECT_EQ(palettes, (std::vector<uint32_t>{address(100) + 0x800, address(102) + 0x400, address(101) + 0x800,
                                               address(103) + 0x800, address(400) + 0x800}));
    // The last palette entry stands from bit 14: 255 gives 0x3FC000 and 15 gives 0x3C000.
    EXPECT_EQ(palette_loads, (std::vector<uint32_t>{0x063FC000, 0x0603C000, 0x063FC000, 0x063FC000, 0x063FC000}));
    // The first command comes before the tiles and names texture tile 0. Then format 1 selects
    // tile 2, format 0 tile 1 and format 1 tile 2 again; id 103 repeats its format and writes
    // nothing.
    EXPECT_EQ(textures, (std::vector<uint32_t>{0xD7000002, 0xD7000202, 0xD7000102, 0xD7000202, 0xD7000202}));
}

TEST_F(SkyBox, VariantSwitchOnlyForANewSkyVariant) {
    write_u32(game::current_room, 12);
    write_u8(header + header_variant, 0);
    call(game::backdrop_select, 0);
    EXPECT_EQ(count_calls("asset_load_into"), 0u) << "already the current variant";
    write_u8(header + header_kind, 2);
    call(game::backdrop_select, 3);
    EXPECT_EQ(count_calls("asset_load_into"), 0u) << "not a sky box";
    write_u8(header + header_kind, 4);
    // With no old table the routine still calls heap_free, with 0, which the last check relies on.
    write_u32(sky_tile_formats, 0);
    call(game::backdrop_select, 3);
    const auto loads = calls_to("asset_load_into");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].address("block"), sky_tile_formats);
    ASSERT_EQ(loads[0].u32("n"), 2u);
    EXPECT_EQ(loads[0].raw().args[3], 3u) << "the path's last word: the variant";
    EXPECT_EQ(read_u8(header + header_variant), 3);
    EXPECT_EQ(count_calls("texture_release"), 0u) << "nothing preloaded";
    const auto freed = calls_to("heap_free");
    ASSERT_EQ(freed.size(), 1u) << "the old table is handed back, none as 0";
    EXPECT_EQ(freed[0].address("data"), 0u);
}

// The star field replaces the sky: the kind changes, the format table goes
// and the stars are made. A variant change with the tiles preloaded lets the
// old variant's 360 tiles go first.
TEST_F(SkyBox, StarFieldAndPreloadedVariantSwitch) {
    write_u32(game::current_room, 12);
    std::vector<std::string> order;
    neighbours.fake(game::fn::star_field_generate, [&](uint8_t*, recomp_context*) { order.push_back("stars"); });
    on("heap_free", [&](uint8_t*, recomp_context*) { order.push_back("free"); });
    call(game::backdrop_select, 1);
    EXPECT_EQ(read_u8(header + header_kind), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"free", "stars"}));
    EXPECT_EQ(calls_to("heap_free").at(0).address("data"), formats);

    // The first half turned the level into a star field, so kind, variant and table are put back
    // before a sky variant can be switched.
    write_u8(header + header_kind, 4);
    write_u8(header + header_variant, 0);
    write_u32(sky_tile_formats, formats);
    write_u8(preload_flag, 1);
    call(game::backdrop_select, 3);
    const auto released = calls_to("texture_release");
    ASSERT_EQ(released.size(), 360u);
    EXPECT_EQ(released.front().u32("n"), 100u) << "face 0's first tile of variant 0";
    // The released ids run without a gap from the old variant's first: 100 + 360 - 1 = 459.
    // Reading the new variant's list would give other ids.
    EXPECT_EQ(released.back().u32("n"), 459u);
    EXPECT_EQ(calls_to("heap_free").back().address("data"), formats);
    EXPECT_EQ(read_u8(header + header_variant), 3);
    EXPECT_EQ(count_calls("asset_load_into"), 1u);
}

} // namespace backdrops_test

namespace backdrops_test {

TEST_F(Backdrops, StarFieldDependsOnlyOnTheRandomState) {
    test::start_game_heap(rdram, &ctx, neighbours, 1u << 20);
    write_f32(game::backdrop_state::star_azimuth_scale, 0.0001745f);
    write_f32(game::backdrop_state::star_elevation_scale, 0.01f);
    write_f32(game::backdrop_state::star_radians, 0.01745f);
    std::vector<std::vector<uint8_t>> fields;
    for (int i = 0; i < 2; ++i) {
        // The same random state is planted before each run, so the two fields have to match byte
        // for byte.
        write_u64(0x800885B0, 0x123456789ull);
        call(game::star_field_generate);
        // The star table is kept under the same pointer as the sky's format table, which is why
        // switching the backdrop frees one before making the other.
        const vaddr stars = read_u32(game::backdrop_state::sky_tile_formats);
        ASSERT_NE(stars, 0u);
        std::vector<uint8_t> bytes(8000 * 8);
        game::read_bytes(rdram, stars, bytes.data(), bytes.size());
        fields.push_back(bytes);
    }
    EXPECT_EQ(fields[0], fields[1]);
    // The level's sky set-up forgets the table at the next level, so the
    // block must go with the level: its header carries owner 1.
    EXPECT_EQ(read_u32(read_u32(game::backdrop_state::sky_tile_formats) - 4) >> 24, 1u);
    for (size_t s = 0; s < 8000; ++s) {
        // Byte 6 is the type, 0 to 4, and byte 7 the brightness, 64 plus a remainder of 191, so
        // 254 is the highest.
        ASSERT_LE(fields[0][8 * s + 6], 4u) << s;
        ASSERT_GE(fields[0][8 * s + 7], 64u) << s;
        ASSERT_LE(fields[0][8 * s + 7], 254u) << s;
    }
}

// Each star from its four draws: the azimuth's and elevation's draws, then
// the brightness and the type; the height from the elevation's sine, x and z
// from the azimuth's sine and cosine over the circle left at that height.
TEST_F(Backdrops, StarRecordsFromTheirDraws) {
    test::start_game_heap(rdram, &ctx, neighbours, 1u << 20);
    write_f32(star_azimuth_scale, 0.0001745f);
    write_f32(star_elevation_scale, 0.01f);
    write_f32(star_radians, 0.01745f);
    // Star 0: f = 400 (elevation 89 - 20); star 1: f = -900 (30 - 89).
    const std::vector<uint32_t> draws = {123457, 792100 + 40000 + 1584400, 1000, 13, 7, 792100 - 90000, 190, 4};
    size_t drawn = 0;
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* c) {
        // Draws after the eight listed ones are 0. Stars beyond the second are not looked at, only
        // their draws are counted.
        c->r2 = drawn < draws.size() ? draws[drawn] : 0;
        ++drawn;
    });
    std::vector<float> sines, cosines;
    neighbours.fake(game::fn::fast_sinf, [&](uint8_t*, recomp_context* c) {
        sines.push_back(c->f12.fl);
        c->f0.fl = std::sin(c->f12.fl);
    });
    neighbours.fake(game::fn::fast_cosf, [&](uint8_t*, recomp_context* c) {
        cosines.push_back(c->f12.fl);
        c->f0.fl = std::cos(c->f12.fl);
    });
    call(game::star_field_generate);
    EXPECT_EQ(drawn, 4u * 8000u);
    const vaddr stars = read_u32(sky_tile_formats);
    struct Star {
        uint32_t azimuth_draw;
        float elevation;
        uint8_t brightness, type;
    };
    // For star 0, 123457 leaves 15457 after three rounds of 36000, 1000 leaves 45 and so a
    // brightness of 109, and 13 leaves type 3. Star 1 reaches the top brightness with 190: 254.
    const Star expected[2] = {{123457 % 36000, 69.0f, 64 + 1000 % 191, 13 % 5}, {7, -59.0f, 64 + 190 % 191, 4}};
    // A coordinate is stored as the upper half of its float. Whole numbers up to 256 need no more
    // than eight significant bits, so nothing is lost, and the sign bit stays on top for the
    // signed checks at the end.
    auto upper = [](int32_t v) { return static_cast<uint16_t>(float_bits(static_cast<float>(v)) >> 16); };
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Star& e = expected[i];
        const float azimuth = static_cast<float>(e.azimuth_draw) * 0.0001745f;
        // Two sines are taken per star, elevation first, and one cosine, which gives the indices 2
        // * i, 2 * i + 1 and i. Swapping the calls would break these checks even with equal
        // records.
        EXPECT_EQ(sines.at(2 * i), e.elevation * 0.01745f) << "the elevation in radians";
        EXPECT_EQ(sines.at(2 * i + 1), azimuth);
        EXPECT_EQ(cosines.at(i), azimuth);
        const int32_t y = static_cast<int32_t>(std::sin(e.elevation * 0.01745f) * 256.0f);
        // The stars lie on a sphere of radius 256, so the circle at height y has radius sqrt(65536
        // - y * y). For star 0, y is cut to 238 and about 94.3 is left for x and z. The cut value
        // has to be used here, as the full sine would give a slightly different circle.
        const float r = std::sqrt(static_cast<float>(65536 - y * y));
        const int32_t x = static_cast<int32_t>(std::sin(azimuth) * r), z = static_cast<int32_t>(std::cos(azimuth) * r);
        const vaddr star = stars + 8 * i;
        EXPECT_EQ((std::vector<uint32_t>{read_u16(star), read_u16(star + 2), read_u16(star + 4)}),
                  (std::vector<uint32_t>{upper(x), upper(y), upper(z)}));
        EXPECT_EQ(read_u8(star + 7), e.brightness);
        EXPECT_EQ(read_u8(star + 6), e.type);
    }
    EXPECT_GT(static_cast<int16_t>(read_u16(stars + 2)), 0) << "star 0 above the horizon";
    EXPECT_LT(static_cast<int16_t>(read_u16(stars + 8 + 2)), 0) << "star 1 below it";
}

// A rotation by three angles turns about y first, then x, then z; the view's
// form then applies the view's projection matrix.
TEST_F(Backdrops, RotationsFromThreeAngles) {
    // Five matrices of 64 bytes each, one behind the other; ab holds the half-finished product, so
    // it must not be used for a factor or the result.
    constexpr vaddr m = 0x80280000, a = m + 64, b = a + 64, c = b + 64, ab = c + 64, expected = ab + 64;
    auto product = [&](vaddr first, vaddr second, vaddr third, vaddr out) {
        game::fn::mtx_mul(rdram, &ctx, game::ptr(first), game::ptr(second), game::into(ab));
        game::fn::mtx_mul(rdram, &ctx, game::ptr(ab), game::ptr(third), game::into(out));
    };
    auto words = [&](vaddr at) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < 16; ++i) out.push_back(read_u32(at + 4 * i));
        return out;
    };
    game::fn::mtx_from_angles(rdram, &ctx, game::into(a), 0.0f, 50.0f, 0.0f);
    game::fn::mtx_from_angles(rdram, &ctx, game::into(b), 30.0f, 0.0f, 0.0f);
    game::fn::mtx_from_angles(rdram, &ctx, game::into(c), 0.0f, 0.0f, 70.0f);
    product(a, b, c, expected);
    // The angles are passed in the order x, y, z although the turn about y is applied first.
    game::fn::mtx_rotate_yxz(rdram, &ctx, game::into(m), 30.0f, 50.0f, 70.0f);
    EXPECT_EQ(words(m), words(expected));
    product(b, a, c, expected);
    EXPECT_NE(words(m), words(expected)) << "x first gives another turn";

    // View 2's projection, every element distinct.
    const vaddr projection = records + 2 * 384 + game::viewport_record::projection;
    // Runs from -1.5 to 2.25 in steps of 0.25, so a transposed or shifted projection would change
    // the product.
    for (uint32_t i = 0; i < 16; ++i) write_f32(projection + 4 * i, 0.25f * static_cast<float>(i) - 1.5f);
    game::fn::mtx_rotate_yxz(rdram, &ctx, game::into(c), 10.0f, 20.0f, 35.0f);
    game::fn::mtx_mul(rdram, &ctx, game::ptr(c), game::ptr(projection), game::into(expected));
    game::fn::viewport_rotation_matrix(rdram, &ctx, 2u, game::into(m), 10.0f, 20.0f, 35.0f);
    EXPECT_EQ(words(m), words(expected));
    // The same factors in the other order have to give another matrix; otherwise the check above
    // could not tell which of the two comes first.
    game::fn::mtx_mul(rdram, &ctx, game::ptr(projection), game::ptr(c), game::into(expected));
    EXPECT_NE(words(m), words(expected)) << "the turn comes first";
}

TEST_F(Backdrops, WithoutHeapMemoryThereAreNoStars) {
    neighbours.fake(game::fn::heap_alloc, 0);
    neighbours.fake(game::fn::rand_u32);
    // A pointer from an earlier backdrop. It has to be cleared when the allocation fails, or later
    // drawing would read the old table as stars.
    write_u32(game::backdrop_state::sky_tile_formats, 0x80241000);
    call(game::star_field_generate);
    EXPECT_EQ(read_u32(game::backdrop_state::sky_tile_formats), 0u) << "no table left to read";
    EXPECT_EQ(neighbours.count(game::fn::rand_u32), 0u);
}

} // namespace backdrops_test
