/*
 * Runs the routine that queues copies of four depth and four colour pixels, then the depth probes
 * built on it, against emulated memory. The first fixture fakes the framebuffer and scissor
 * helpers, so the commands the copy routine emits can be compared word by word. The second fakes
 * projection and the copy itself, so a test drives a probe by hand: add a request, run a pass that
 * issues the copy, write the cells, then run another pass of the same parity to get the answer.
 * Both fixtures chain the display list through return values: each fake writes at the list address
 * it was given and returns the address after its command.
 */
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "depth_table.h"
#include "game/frame.h"
#include "game/framework/depth_probes.h"
#include "game/framework/pixel_samples.h"
#include "game/framework/scene_effect_routines.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "support/display_list_decoder.h"
#include "support/game_fixture.h"

namespace depth_probes_test {

using game::vaddr;
namespace dp = game::depth_probe;
namespace pd = game::depth_probe_data;
namespace vr = game::viewport_record;

constexpr vaddr list = 0x80400000, views = 0x80410000, zbuffer = 0x80600000, frame_buffer_1 = 0x80700000;
constexpr uint32_t framebuffer_marker = 0xFF10DEAD, scissor_marker = 0xED00BEEF;

// Each command as its words and what it does.
std::string line(uint32_t w0, uint32_t w1) {
    // Going through text lets a failed comparison print readable commands. The expected words take
    // this same path, so two lines match when their words match.
    std::ostringstream out;
    out << test::DlRecord{w0, w1, test::describe_command(w0, w1)};
    return out.str();
}

std::vector<std::string> lines(uint8_t* rdram, vaddr from, vaddr to) {
    std::vector<std::string> out;
    for (const test::DlRecord& r : test::decode_display_list(rdram, from, to)) out.push_back(line(r.w0, r.w1));
    return out;
}

// The copies of four pixels with a 292-pixel screen, the colour buffer of
// parity 1 and the frame's own set-up commands faked as one marker each.
class ScreenPixelsSample : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        write_u32(game::screen_width, 292);
        write_u32(game::zbuffer_address, zbuffer);
        // The table holds one 4-byte address per parity, so offset 4 is the entry for parity 1.
        write_u32(game::framebuffer_table + 4, frame_buffer_1);
        write_u8(game::frame_parity, 1);
        write_u32(game::viewports, views);
        neighbours.fake(game::fn::gfx_set_framebuffer, [this](uint8_t* mem, recomp_context* c) {
            // The address comes from the recorded call, so the marker lands exactly where the
            // routine asked for the commands to go, and its position in the list is tested too.
            mark(mem, c, neighbours.last(game::fn::gfx_set_framebuffer).address("list"), framebuffer_marker);
        });
        neighbours.fake(game::fn::gfx_set_scissor, [this](uint8_t* mem, recomp_context* c) {
            mark(mem, c, neighbours.last(game::fn::gfx_set_scissor).address("list"), scissor_marker);
        });
    }

    static void mark(uint8_t* mem, recomp_context* c, vaddr list, uint32_t marker) {
        game::write_u32(mem, list, marker);
        game::write_u32(mem, list + 4, 0);
        // r2 carries the return value. The routine continues its list from there, so a fake that
        // left it unset would send the following commands to a wrong address.
        c->r2 = game::reg_of(list + 8);
    }

    vaddr sample(float width, uint32_t view, uint32_t x, uint32_t y) {
        // The width goes into the record of the view passed to the call, which need not be the
        // current viewport.
        write_f32(views + vr::size * view + vr::width, width);
        return static_cast<vaddr>(call(game::screen_pixels_sample, list, x, y, 1u, pd::depth_cells, pd::colour_cells, view));
    }
};

TEST_F(ScreenPixelsSample, CopiesFourPixelsOfARowFromTheDepthAndColourImages) {
    const vaddr end = sample(292.0f, 0, 100, 50);
    // Byte offset of row 50 in a 292-pixel image of 16-bit pixels: 2 * 50 * 292 = 29200. The depth
    // and colour images share this layout, so one offset serves both.
    const uint32_t row = 2 * 50 * 292;
    // 292 texels: 73 words a row, a step of 29 per word.
    const std::vector<std::array<uint32_t, 2>> load = {
        {0xF5100000, 0x07000000}, {0xE6000000, 0},          {0xF3000000, 0x07000000 | 291 << 12 | 29},
        {0xE7000000, 0},          {0xF5100000 | 73 << 9, 0}, {0xF2000000, (291 * 4) << 12},
    };
    // The rectangle runs to x 3.0 and y 1.0 in quarter pixels (0x00C, 0x004), with inclusive edges
    // in copy mode. Its texture start is x = 100 in 1/32 texels, hence 100 << 21 in the upper
    // half. The horizontal step 0x1000 is 4.0, because copy mode moves four texels per cycle.
    const std::vector<std::array<uint32_t, 2>> copy = {{0xE400C004, 0}, {0xE1000000, 100u << 21}, {0xF1000000, 0x10000400}};
    std::vector<std::array<uint32_t, 2>> words = {
        {0xE7000000, 0},          {0xE200001C, 0},          {0xE3000C00, 0}, {0xE3000A01, 0x00200000},
        {0xE2001E01, 0},          {0xE3001001, 0},          {0xE3001801, 0x000000C0}, {0xE3001A01, 0x00000030},
        {0xFD100000, zbuffer + row}};
    words.insert(words.end(), load.begin(), load.end());
    words.push_back({0xFF100003, pd::depth_cells});
    // The scissor is 292 pixels wide but one row high (4 quarter pixels), which keeps the
    // rectangle's inclusive lower edge from writing a second row beyond the four-pixel target.
    words.push_back({0xED000000, (292 * 4) << 12 | 4});
    words.insert(words.end(), copy.begin(), copy.end());
    words.push_back({0xFD100000, frame_buffer_1 + row});
    // The second pass repeats the load and the rectangle unchanged. Just the source image and the
    // destination cells differ, and the scissor set for the depth copy still applies.
    words.insert(words.end(), load.begin(), load.end());
    words.push_back({0xFF100003, pd::colour_cells});
    words.insert(words.end(), copy.begin(), copy.end());
    words.push_back({framebuffer_marker, 0});
    words.push_back({scissor_marker, 0});
    // Puts back the bit that the same command cleared near the start of the list. It comes after
    // the framebuffer and scissor have been set again, so it is the final command.
    words.push_back({0xE3000C00, 0x00080000});
    std::vector<std::string> expected;
    for (const auto& w : words) expected.push_back(line(w[0], w[1]));
    EXPECT_EQ(lines(rdram, list, end), expected);
    const auto scissor = neighbours.calls_to(game::fn::gfx_set_scissor);
    ASSERT_EQ(scissor.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>({scissor[0].u32("view"), scissor[0].u32("not_read_a"), scissor[0].u32("not_read_b"), scissor[0].u32("bottom_limit"),
                                     scissor[0].u32("mode")}),
              (std::vector<uint32_t>{0, 0, 0, 0, 0}));
}

TEST_F(ScreenPixelsSample, TheLoadFollowsTheViewWidth) {
    struct Case {
        float width;
        // The load step and the line length round differently. A width of 146.5 counts as 146
        // texels, or 292 bytes: the step divides by the 36 whole 8-byte words, while the line
        // takes 37 words to hold the remainder. A width of 1 has no whole word, so the divisor is
        // raised to 1 and the step is 0x800. At 3000 the texel count is capped at 0x7FF, and the
        // line, tile and scissor values wrap to their field widths, for example 750 & 0x1FF = 238.
        uint32_t texels_minus_one, step, line_words, tile_right, scissor_right;
    };
    const Case cases[] = {
        {1.0f, 0, 0x800, 1, 0, 4},
        {146.5f, 145, (0x7FF + 36) / 36, 37, 145 * 4, 146 * 4},
        {3000.0f, 0x7FF, (0x7FF + 750) / 750, 750 & 0x1FF, (2999 * 4) & 0xFFF, (3000 * 4) & 0xFFF},
    };
    // The pass's own view is 1; the width is view 2's.
    write_u32(game::current_viewport, 1);
    for (const Case& c : cases) {
        const vaddr end = sample(c.width, 2, 7, 0);
        // The checks below use fixed command positions, so the list must first be shown to have
        // its 34 commands. Commands 11 to 16 belong to the depth pass, and 23 is the colour pass's
        // counterpart of 11.
        ASSERT_EQ(end, list + 8 * 34) << c.width;
        const auto word = [&](uint32_t command) { return read_u32(list + 8 * command + 4); };
        EXPECT_EQ(word(11), 0x07000000 | c.texels_minus_one << 12 | c.step) << c.width;
        EXPECT_EQ(read_u32(list + 8 * 13) >> 9 & 0x1FF, c.line_words) << c.width;
        EXPECT_EQ(word(14), c.tile_right << 12) << c.width;
        EXPECT_EQ(word(16), c.scissor_right << 12 | 4) << c.width;
        EXPECT_EQ(word(11), word(23)) << "both images load alike";
    }
    EXPECT_EQ(neighbours.calls_to(game::fn::gfx_set_scissor).back().u32("view"), 1u) << "the pass's own view's scissor again";
}

// Three probe slots over two frames of each parity. The point's projection
// is faked from a table by the point's x; the pixel copies are faked too,
// and the test writes the copied cells between frames as the renderer would.
class DepthProbes : public test::GameFixture {
protected:
    static constexpr vaddr callback_a = 0x15300000, callback_b = 0x15300100, requester = 0x80480000;

    struct Projection {
        float screen_x, screen_y, depth;
    };
    struct Heard {
        vaddr slot;
        uint32_t red, green, blue;
        bool operator==(const Heard&) const = default;
    };

    void SetUp() override {
        GameFixture::SetUp();
        framework_test::plant_depth_table(rdram);
        write_u32(game::viewports, views);
        const auto edge = [&](uint32_t field, float v) { write_f32(views + field, v); };
        edge(vr::left, 10.0f);
        edge(vr::right, 282.9f);
        edge(vr::top, 20.0f);
        edge(vr::bottom, 196.5f);
        // Entries 2 and 5 of the callback table point at different fakes, so a test can tell from
        // heard_a or heard_b which index the probe used.
        write_u32(pd::probe_callbacks + 4 * 2, callback_a);
        write_u32(pd::probe_callbacks + 4 * 5, callback_b);
        for (const vaddr cb : {callback_a, callback_b}) {
            // The four integer argument registers carry the slot address, then red, green and
            // blue.
            neighbours.fake(cb, [this, cb](uint8_t*, recomp_context* c) {
                (cb == callback_a ? heard_a : heard_b)
                    .push_back({static_cast<vaddr>(c->r4), static_cast<uint32_t>(c->r5), static_cast<uint32_t>(c->r6),
                                static_cast<uint32_t>(c->r7)});
            });
        }
        neighbours.fake(game::fn::view_project_point, [this](uint8_t* mem, recomp_context*) {
            const test::DeclaredCall asked = neighbours.last(game::fn::view_project_point);
            // The x coordinate of the request doubles as the index into projections, so a test
            // picks a screen position and depth by choosing i. An index past the table throws from
            // at().
            const Projection& p = projections.at(static_cast<size_t>(asked.f32("x")));
            game::write_f32(mem, asked.address("screen_x"), p.screen_x);
            game::write_f32(mem, asked.address("screen_y"), p.screen_y);
            game::write_f32(mem, asked.address("depth"), p.depth);
        });
        neighbours.fake(game::fn::screen_pixels_sample, [this](uint8_t* mem, recomp_context* c) {
            const vaddr list = neighbours.last(game::fn::screen_pixels_sample).address("list");
            // One command stands for a whole copy, so a pass that returns list + 8 queued one copy
            // and a pass that returns list queued none.
            game::write_u32(mem, list, 0xE7000000);
            c->r2 = game::reg_of(list + 8);
        });
    }

    // A probe of point index i (its x), or 1 when refused.
    uint32_t add(uint32_t i, int8_t callback, uint32_t word = 0, vaddr data = 0) {
        // The callback is narrowed to a byte before widening, so a negative number arrives as 0x80
        // to 0xFF rather than sign-extended.
        return static_cast<uint32_t>(game::call_with_float_pair(rdram, &ctx, game::visibility_probe_add,
                                                                static_cast<float>(i), 5.0f, game::float_bits(6.0f), data,
                                                                static_cast<uint32_t>(static_cast<uint8_t>(callback)), word));
    }

    // One frame's pass of view 0 in the given parity; the list's end.
    vaddr frame(uint8_t parity) {
        write_u8(game::frame_parity, parity);
        return static_cast<vaddr>(call(game::depth_probes_run, list, 0u));
    }

    // What the copies of slot s wrote when the frame ran.
    void copied(uint32_t s, uint16_t depth, uint16_t colour) {
        // Each slot owns 8 bytes, room for four 16-bit pixels, in both cell arrays. The tests fill
        // in the first pixel of each.
        write_u16(pd::depth_cells + 8 * s, depth);
        write_u16(pd::colour_cells + 8 * s, colour);
    }

    vaddr slot(uint32_t s) { return pd::depth_probes + dp::size * s; }
    uint8_t state(uint32_t s) { return read_u8(slot(s) + dp::state); }

    std::vector<Projection> projections = {{100.0f, 50.0f, 1000.0f}, {150.0f, 60.0f, 800.0f}, {-5.0f, 60.0f, 900.0f}};
    std::vector<Heard> heard_a, heard_b;
};

TEST_F(DepthProbes, AVisiblePointCallsBackWithItsColourTwoFramesLater) {
    ASSERT_EQ(add(0, 2, 0xCAFE), 0u);
    EXPECT_EQ(state(0), dp::requested);
    EXPECT_EQ(frame(0), list + 8) << "issued: its pixels are copied in this frame";
    EXPECT_EQ(state(0), 1);
    // Issuing the copy also marks the cell, so a copy that doesn't land can't be mistaken for an
    // earlier probe's depth.
    EXPECT_EQ(read_u16(pd::depth_cells), pd::not_copied);
    EXPECT_EQ(static_cast<int32_t>(read_u32(pd::expected_depths)), 1000);
    const auto projected = neighbours.calls_to(game::fn::view_project_point);
    ASSERT_EQ(projected.size(), 1u);
    EXPECT_EQ(std::vector<float>({projected[0].f32("x"), projected[0].f32("y"), projected[0].f32("z")}),
              (std::vector<float>{0.0f, 5.0f, 6.0f}))
        << "the requested point, projected into view " << projected[0].u32("viewport");
    const auto copy = neighbours.calls_to(game::fn::screen_pixels_sample);
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(std::vector<uint32_t>({copy[0].u32("x"), copy[0].u32("y"), copy[0].address("depth"), copy[0].address("colour"), copy[0].u32("view")}),
              (std::vector<uint32_t>{100, 50, pd::depth_cells, pd::colour_cells, 0}));
    copied(0, framework_test::depth_of(1000), 0xFFFF);  // a white texel at the point's own depth
    EXPECT_EQ(frame(1), list) << "the other parity's pass leaves it waiting";
    EXPECT_TRUE(heard_a.empty());
    EXPECT_EQ(state(0), 1);
    EXPECT_EQ(frame(0), list);
    // Each 5-bit channel is shifted left by 3, so a full 31 becomes 248, not 255.
    EXPECT_EQ(heard_a, (std::vector<Heard>{{slot(0), 248, 248, 248}}));
    EXPECT_EQ(read_u32(pd::last_colour), 0xFFFFu);
    EXPECT_EQ(state(0), dp::free);
    // Freeing changes the state but leaves the requester's word in the slot.
    EXPECT_EQ(read_u32(slot(0) + dp::requester_word), 0xCAFEu);
    EXPECT_EQ(frame(1), list);
    EXPECT_EQ(frame(0), list);
    EXPECT_EQ(heard_a.size(), 1u) << "a probe answers once";
}

// A depth sample of exponent e and mantissa m over two flag bits.
constexpr uint16_t sample(uint32_t e, uint32_t m, uint32_t flags = 0) { return static_cast<uint16_t>(e << 13 | m << 2 | flags); }

TEST_F(DepthProbes, OnlyADepthWithin300OfThePointsOwnCountsAsVisible) {
    struct Case {
        float depth;
        uint16_t drawn;
        // The limit is strict: a drawn depth of 701 is 299 away from 1000 and passes, while 700 is
        // 300 away and fails. With exponent 1, mantissa 207 decodes to 16798, 298 from 16500, and
        // 208 decodes to 16800, exactly 300 away.
        bool visible;
    };
    // Exponent 1 decodes as ((m << 4) + 0x20000) >> 3 = 2m + 16384, its flag
    // bits aside.
    const Case cases[] = {{1000, sample(0, 1000), true}, {1000, sample(0, 701), true},  {1000, sample(0, 700), false},
                          {1000, sample(0, 1299), true}, {1000, sample(0, 1300), false}, {1000, sample(0, 5), false},
                          {16500, sample(1, 58, 3), true}, {16500, sample(1, 207), true}, {16500, sample(1, 208), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.drawn);
        heard_b.clear();
        // Cleared in each round so that a hidden point can be seen to leave the last colour
        // untouched.
        write_u32(pd::last_colour, 0);
        projections[0].depth = c.depth;
        ASSERT_EQ(add(0, 5), 0u);
        // Two passes of the same parity are enough to issue and answer a probe; no pass of the
        // other parity has to come between them.
        frame(1);
        copied(0, c.drawn, 0xFA06);  // 5-bit red 31, green 8, blue 3
        frame(1);
        const std::vector<Heard> expected = c.visible ? std::vector<Heard>{{slot(0), 248, 64, 24}} : std::vector<Heard>{};
        EXPECT_EQ(heard_b, expected);
        EXPECT_EQ(read_u32(pd::last_colour), c.visible ? 0xFA06u : 0u);
        EXPECT_EQ(state(0), dp::free);
    }
}

TEST_F(DepthProbes, PointsOutsideTheViewBoxAreNeverCopied) {
    struct Case {
        float x, y;
        // Left and top edges are inside the box, right and bottom edges outside. The bottom of
        // 196.5 acts as 196: a point at y 196.0 is refused although it is less than 196.5, and
        // 195.9 is accepted.
        bool copied;
    };
    const Case cases[] = {{10.0f, 20.0f, true},  {9.9f, 20.0f, false},  {282.9f, 100.0f, false}, {281.9f, 100.0f, true},
                          {100.0f, 196.0f, false}, {100.0f, 195.9f, true}, {-5.0f, 60.0f, false},   {100.0f, -1.0f, false}};
    for (const Case& c : cases) {
        neighbours.clear_calls();
        projections[0] = {c.x, c.y, 1000.0f};
        add(0, 2);
        // A stale value is planted so that the check after the pass proves the cell is reset even
        // for a point that gets no copy.
        write_u16(pd::depth_cells, 0x1234);
        EXPECT_EQ(frame(0), c.copied ? list + 8 : list) << c.x << ", " << c.y;
        EXPECT_EQ(neighbours.count(game::fn::screen_pixels_sample), c.copied ? 1u : 0u) << c.x << ", " << c.y;
        EXPECT_EQ(read_u16(pd::depth_cells), pd::not_copied);
        frame(1);
        frame(0);  // never copied: the cell's 0xFFFF is the farthest depth
        // A point outside the box still runs through to a free slot, which lets the next round's
        // request succeed.
        EXPECT_EQ(state(0), dp::free);
    }
    EXPECT_TRUE(heard_a.empty());
}

TEST_F(DepthProbes, AFourthRequestIsRefusedAndTheRequestersDataIsKept) {
    for (uint32_t i = 0; i < dp::requester_data_size; i++) write_u8(requester + i, static_cast<uint8_t>(i + 1));
    EXPECT_EQ(add(0, 2, 11, requester), 0u);
    EXPECT_EQ(add(1, dp::no_callback, 12), 0u);
    EXPECT_EQ(add(2, 5, 13), 0u);
    // A snapshot of all three slots, compared byte by byte after the refused request, shows that
    // the refusal writes nothing into them.
    std::vector<uint8_t> before(3 * dp::size);
    for (uint32_t i = 0; i < before.size(); i++) before[i] = read_u8(pd::depth_probes + i);
    EXPECT_EQ(add(0, 5, 14, requester), 1u);
    for (uint32_t i = 0; i < before.size(); i++) ASSERT_EQ(read_u8(pd::depth_probes + i), before[i]) << "byte " << i;
    EXPECT_EQ(read_f32(slot(1) + dp::point), 1.0f);
    EXPECT_EQ(read_f32(slot(1) + dp::point + 4), 5.0f);
    EXPECT_EQ(read_f32(slot(1) + dp::point + 8), 6.0f);
    EXPECT_EQ(static_cast<int8_t>(read_u8(slot(1) + dp::callback)), dp::no_callback);
    EXPECT_EQ(read_u8(slot(0) + dp::requester_data + 35), 36);
    EXPECT_EQ(read_u8(slot(1) + dp::requester_data), 0) << "no data given, none copied";
    // A probe without a callback only sets the last colour and frees its slot.
    frame(0);
    // Slot 1 was requested with x = 1, whose faked projection has depth 800, so this depth matches
    // and the point counts as visible. Slot 0's cell is left as the pass marked it, so it supplies
    // no colour.
    copied(1, framework_test::depth_of(800), 0x0042);
    frame(0);
    EXPECT_EQ(read_u32(pd::last_colour), 0x0042u);
    EXPECT_EQ(state(1), dp::free);
    EXPECT_EQ(add(1, 5), 0u) << "a freed slot takes requests again";
}

TEST_F(DepthProbes, OtherViewsPassesLeaveTheProbesAlone) {
    add(0, 2);
    // The view number is tested before any slot is touched: the list comes back unchanged, nothing
    // is projected and the request stays pending for view 0.
    EXPECT_EQ(static_cast<vaddr>(call(game::depth_probes_run, list, 1u)), list);
    EXPECT_EQ(static_cast<vaddr>(call(game::depth_probes_run, list, 0xFFFFu)), list);
    EXPECT_EQ(state(0), dp::requested);
    EXPECT_EQ(neighbours.count(game::fn::view_project_point), 0u);
}

} // namespace depth_probes_test
