/*
 * Checks the hooks that enlarge the game's display list and image sky buffers and force the frame
 * clear. The hooks work on registers: each case loads the values the game would hold, runs the
 * hook on the shared context and reads the registers back. The display list hooks also need the
 * game's command count, which they reach through a pointer in guest memory that SetUp plants. The
 * last case goes through the installed hook slots instead of calling the bodies directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/host_hooks.h"
#include "host/hooks/accessors.h"
#include "host/hooks/display_list_pool.h"
#include "host/hooks/widescreen.h"
#include "widescreen_fixture.h"

namespace display_list_pool_test {

// This word holds the address of the level header, and the count sits 0x1C into that header.
constexpr uint32_t level_info_header = 0x800B0DF0;
constexpr uint32_t header = 0x80250000;

class DisplayListPool : public test::WideScreenFixture {
protected:
    void SetUp() override {
        WideScreenFixture::SetUp();
        write_u32(level_info_header, header);
    }
    // The count as the game leaves it in the header before allocating.
    void set_count(uint16_t n) { write_u16(header + 0x1C, n); }
};

TEST_F(DisplayListPool, BuffersGrowByHalfTheCountWithinLimitsAndTheLimitFollows) {
    const struct {
        uint16_t n;
        uint32_t commands;
    } cases[] = {{8400, 12400}, {1400, 2400}, {20000, 24000}, {400, 1400}, {401, 1401}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        set_count(c.n);
        // A command takes 8 bytes, so both size registers start at 8 times the count.
        ctx.r25 = ctx.r10 = game::reg_of(8u * c.n);
        ctx.r15 = game::reg_of(c.n - 400); // whatever the distance between the buffers
        fennik::display_list_bytes_a(rdram, &ctx);
        fennik::display_list_bytes_b(rdram, &ctx);
        fennik::display_list_enlarge(rdram, &ctx);
        EXPECT_EQ(ctx.r25, 8u * c.commands);
        EXPECT_EQ(ctx.r10, 8u * c.commands);
        // The limit stays 800 commands below the enlarged size, for example 12400 - 800 = 11600.
        EXPECT_EQ(ctx.r15, c.commands - 800);
    }
}

TEST_F(DisplayListPool, HeaderOutOfReachLeavesTheGamesSizes) {
    // With a null header pointer there is no count to read, so all three registers must come back
    // unchanged.
    write_u32(level_info_header, 0);
    ctx.r25 = ctx.r10 = 67200;
    ctx.r15 = 8000;
    fennik::display_list_bytes_a(rdram, &ctx);
    fennik::display_list_bytes_b(rdram, &ctx);
    fennik::display_list_enlarge(rdram, &ctx);
    EXPECT_EQ(ctx.r25, 67200u);
    EXPECT_EQ(ctx.r10, 67200u);
    EXPECT_EQ(ctx.r15, 8000u);
}

TEST_F(DisplayListPool, ProbeReportsTheSizes) {
    set_switch("FENNIK_PROBE", "");
    set_count(8400);
    testing::internal::CaptureStdout();
    fennik::display_list_enlarge(rdram, &ctx);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[display lists] 12400 commands each (the game's 8400), limit 11600\n");
}

TEST_F(DisplayListPool, ImageSkyBuffersAreFourTimesLarger) {
    const struct {
        uint32_t size, half, expected_size, expected_half;
    } cases[] = {{9728, 4864, 38912, 19456}, {14336, 7168, 57344, 28672}}; // one view, two views
    // Both registers grow by the same factor, so r3 remains half of r17: 9728 and 4864 become
    // 38912 and 19456.
    for (const auto& c : cases) {
        ctx.r17 = c.size;
        ctx.r3 = c.half;
        fennik::quadruple_buffer_sizes(rdram, &ctx);
        EXPECT_EQ(ctx.r17, c.expected_size);
        EXPECT_EQ(ctx.r3, c.expected_half);
    }
}

TEST_F(DisplayListPool, FrameClearIsForcedUnlessSwitchedOff) {
    ctx.r24 = 0;
    fennik::frame_clear_force(rdram, &ctx);
    EXPECT_EQ(ctx.r24, 1u);

    set_switch("FENNIK_NO_FRAME_CLEAR", "");
    // With the switch set, the game's own flag passes through whether it is 0 or 1.
    for (uint32_t game_flag : {0u, 1u}) {
        ctx.r24 = game_flag;
        fennik::frame_clear_force(rdram, &ctx);
        EXPECT_EQ(ctx.r24, game_flag);
    }
}

TEST_F(DisplayListPool, InstalledSlotsReachTheBodies) {
    fennik::install_widescreen_hooks();
    set_count(8400);
    ctx.r15 = 0;
    ctx.r24 = 0;
    game::hooks::display_list_enlarge(rdram, &ctx);
    game::hooks::frame_clear_force(rdram, &ctx);
    EXPECT_EQ(ctx.r15, 11600u);
    EXPECT_EQ(ctx.r24, 1u);
    // The slots are globals, so the two used here are emptied again for the cases that follow.
    for (game::HostHook* slot : {&game::hooks::display_list_enlarge, &game::hooks::frame_clear_force}) {
        slot->install(nullptr);
    }
}

} // namespace display_list_pool_test
