/*
 * Checks how a pause is handled on a wide window, where the frame on show is frozen and redrawn.
 * widescreen_pause_arm arms the fix, the frame loop's hook turns the arm into a latch on the
 * pause's first frame, and pause_state_track drops either one at a frame's end. The edge columns
 * of the frozen frame are patched only while latched. The game's copy pass is redirected, latched
 * or not, by a branch to a tiled and filtered copy in a pool, and the latch and window choose the
 * mode written there.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "game/debris_effects/image_passes.h"
#include "game/host_hooks.h"
#include "host/hooks/accessors.h"
#include "host/hooks/pause_background.h"
#include "host/hooks/wide_factor.h"
#include "host/hooks/widescreen.h"
#include "prism/host_values.h"
#include "prism/extended_gbi.h"
#include "widescreen_fixture.h"

namespace pause_background_test {

using fennik::GbiCommand;
using test::other_command;
namespace ex = Prism::extended_gbi;

constexpr uint32_t pause_frame_counter = 0x80082F90;
constexpr uint32_t shown_frame_buffer = 0x800BE9C4;
constexpr uint32_t frame_buffer = 0x80500000;
constexpr uint32_t pool = 0x80F10000;
constexpr GbiCommand other_mode{0xEF001000, 0x00000000}; // point sampled

// Starts each test with a 640 x 480 frame and a known shown buffer. The base fixture's window is
// wide enough to arm; tests that need another call set_window.
class PauseBackground : public test::WideScreenFixture {
protected:
    void SetUp() override {
        WideScreenFixture::SetUp();
        write_u32(shown_frame_buffer, frame_buffer);
        set_frame(640, 480);
    }
    void set_frame(int32_t w, int32_t h) {
        write_u32(fennik::game_ram::screen_width, static_cast<uint32_t>(w));
        write_u32(fennik::game_ram::screen_height, static_cast<uint32_t>(h));
    }
    // The pause byte is written first because pause_state_track reads it. Unpaused ends count
    // towards dropping an arm, and one is enough to clear a latch.
    void end_frame(bool paused) {
        write_u8(fennik::game_ram::pause_byte, paused ? 1 : 0);
        fennik::pause_state_track(rdram);
    }
    // The frame loop's entry on a paused frame; counter 0 is the pause's first.
    void paused_frame_loop(uint8_t counter) {
        write_u8(fennik::game_ram::pause_byte, 1);
        write_u8(pause_frame_counter, counter);
        fennik::pause_snapshot_hook(rdram, &ctx);
    }
    // The arm must come before the paused frame with counter 0. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void latch() {
        fennik::widescreen_pause_arm();
        paused_frame_loop(0);
        ASSERT_TRUE(fennik::pause_fix_latched());
    }
    // The game's copy pass: set-up, the shown frame as a 16-bit image, then
    // its own rectangles.
    static std::vector<GbiCommand> copy_pass(uint32_t image_w0, uint32_t image) {
        return std::vector<GbiCommand>{other_command, other_mode, {image_w0, image}} +
               test::texture_rect(0, 0, 0, 1280, 960, 0, 0, 0x0400, 0x0400);
    }
    // The width is stored less one, and size 2 means 16 bits a pixel. For 640 the word is
    // 0xFD000000 | 2 << 19 | 639 = 0xFD10027F.
    static uint32_t image_command(uint32_t width, uint32_t format = 0, uint32_t size = 2) {
        return 0xFD000000 | format << 21 | size << 19 | (width - 1);
    }
};

float renderer_factor() { return Prism::host_values::wide_pause_factor.load(); }

TEST_F(PauseBackground, ArmsOnlyOnAWideWindow) {
    // Each case fails one condition: 1024 x 768 is 4:3 with the option on, 2560 x 1080 is wide
    // with it off.
    for (auto [w, h, option] : {std::tuple{1024, 768, 1}, std::tuple{2560, 1080, 0}}) {
        set_window(w, h, option);
        fennik::widescreen_pause_arm();
        EXPECT_FALSE(fennik::pause_fix_armed());
        EXPECT_EQ(renderer_factor(), 0.0f);
        paused_frame_loop(0);
        EXPECT_FALSE(fennik::pause_fix_latched());
    }
}

// The renderer narrows the frozen frame by the window's factor while armed.
TEST_F(PauseBackground, StartWithoutAPauseDropsTheArmAfterTwelveFrames) {
    set_window(2560, 1080, 1);
    fennik::widescreen_pause_arm();
    EXPECT_FLOAT_EQ(renderer_factor(), fennik::wide_factor());
    // 2560 x 1080 is 1.78 times as wide as 4:3 at the same height. This keeps the comparison above
    // from passing on a factor of 0 or 1.
    EXPECT_GT(renderer_factor(), 1.5f);
    for (int frame = 1; frame <= 11; frame++) end_frame(false);
    EXPECT_TRUE(fennik::pause_fix_armed());
    end_frame(false);
    EXPECT_FALSE(fennik::pause_fix_armed());
    EXPECT_EQ(renderer_factor(), 0.0f);
}

TEST_F(PauseBackground, FirstPausedFrameLatchesAndFirstUnpausedFrameEndClears) {
    fennik::widescreen_pause_arm();
    end_frame(false);
    paused_frame_loop(0);
    EXPECT_TRUE(fennik::pause_fix_latched());
    for (uint8_t counter = 1; counter <= 5; counter++) {
        paused_frame_loop(counter); // later paused frames drop the arm, not the latch
        end_frame(true);
    }
    EXPECT_TRUE(fennik::pause_fix_latched());
    EXPECT_FALSE(fennik::pause_fix_armed());
    fennik::widescreen_pause_arm(); // refused while paused
    EXPECT_FALSE(fennik::pause_fix_armed());
    end_frame(false);
    EXPECT_FALSE(fennik::pause_fix_latched());
}

TEST_F(PauseBackground, PauseSeenLateDropsTheArmWithoutLatching) {
    // Only counter 0 may latch. At 3 the arm goes too, so it cannot latch a later pause.
    fennik::widescreen_pause_arm();
    paused_frame_loop(3);
    EXPECT_FALSE(fennik::pause_fix_armed());
    EXPECT_FALSE(fennik::pause_fix_latched());
}

TEST_F(PauseBackground, FrozenFrameEdgeColumnsRepeatTheirInnerNeighbours) {
    set_frame(10, 2);
    // Pixel i holds 0x100 + i. Columns 0 and 1 take column 2, and columns 8 and 9 take column 7:
    // 0x102 and 0x107 in the first row. The second row starts at 0x10A, so there they are 0x10C
    // and 0x111.
    for (uint32_t i = 0; i < 20; i++) write_u16(frame_buffer + 2 * i, static_cast<uint16_t>(0x100 + i));
    const std::vector<uint8_t> untouched = bytes(frame_buffer, 40);
    ctx.r4 = game::reg_of(frame_buffer);
    fennik::pause_background_edges(rdram, &ctx); // not latched
    EXPECT_EQ(bytes(frame_buffer, 40), untouched);

    latch();
    fennik::pause_background_edges(rdram, &ctx);
    const uint16_t expected[20] = {0x102, 0x102, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x107, 0x107,
                                   0x10C, 0x10C, 0x10C, 0x10D, 0x10E, 0x10F, 0x110, 0x111, 0x111, 0x111};
    for (uint32_t i = 0; i < 20; i++) EXPECT_EQ(read_u16(frame_buffer + 2 * i), expected[i]) << i;

    // Another buffer, or a frame too wide or too tall, is left alone.
    for (auto [w, h, a0] : {std::tuple{641, 2, frame_buffer}, std::tuple{10, 481, frame_buffer},
                            std::tuple{10, 2, frame_buffer + 0x1000}}) {
        // The latch is still set, so a refusal can come only from the frame size or from an
        // address that is not the shown buffer's.
        set_frame(w, h);
        for (uint32_t i = 0; i < 20; i++) write_u16(frame_buffer + 2 * i, static_cast<uint16_t>(0x100 + i));
        ctx.r4 = game::reg_of(a0);
        fennik::pause_background_edges(rdram, &ctx);
        EXPECT_EQ(bytes(frame_buffer, 40), untouched);
    }
}

TEST_F(PauseBackground, CopyPassIsRedrawnInFilteredTilesFromThePool) {
    latch();
    // The image is named here without the address's top byte; other tests pass the full address,
    // and the rewrite accepts both.
    const auto pass = copy_pass(image_command(640), frame_buffer & 0x00FFFFFF);
    const uint32_t end = put(list, pass);
    ASSERT_TRUE(fennik::pause_background_rewrite(rdram, list, end));
    EXPECT_EQ(commands(list, 2), (std::vector<GbiCommand>{{ex::branch_w0, 0x00F10000}, pass[1]}));

    // Enable, mode 1 while latched, the set-up with bilinear filtering, then
    // 18 bands of 11 tiles.
    const std::vector<GbiCommand> head = {
        {ex::enable_w0, ex::enable_w1}, {ex::screen_pass_mode, 1}, other_command, {0xEF002000, 0}, pass[2]};
    EXPECT_EQ(commands(pool, head.size()), head);
    const std::vector<GbiCommand> first_tile = {
        {0xF5102000, 0x07080200}, {0xE6000000, 0},          {0xF4000000, 0x07000000 | 248u << 12 | 112},
        {0xE7000000, 0},          {0xF5102000, 0x00080200}, {0xF2000000, 248u << 12 | 112},
        {0xE4000000 | 248u << 12 | 112, 0}, {0xE1000000, 0}, {0xF1000000, 0x04000400},
        {0xE7000000, 0},
    };
    const uint32_t tiles = pool + 8 * static_cast<uint32_t>(head.size());
    EXPECT_EQ(commands(tiles, 10), first_tile);
    // The last tile: pixels 620..640 of lines 476..480, loaded from 619.
    const std::vector<GbiCommand> last_tile_load = {
        {0xF5100000 | 6u << 9, 0x07080200}, {0xE6000000, 0},
        {0xF4000000 | (619u * 4) << 12 | 475 * 4, 0x07000000 | (639u * 4) << 12 | 479 * 4}};
    // Tile 198, at ten commands or 80 bytes a tile. Its load starts one texel and one line early,
    // again for the filter: 21 texels are 42 bytes a line, rounded up to 6 words of 8 bytes.
    const uint32_t last = tiles + (18 * 11 - 1) * 80;
    EXPECT_EQ(commands(last, 3), last_tile_load);
    EXPECT_EQ(commands(last + 6 * 8, 1)[0], (GbiCommand{0xE4000000 | 2560u << 12 | 1920, (2480u << 12) | 1904}));
    // The mode goes back to 0 before the branch, so that what follows the game's pass is drawn
    // without it.
    EXPECT_EQ(commands(last + 80, 2),
              (std::vector<GbiCommand>{{ex::screen_pass_mode, 0}, {ex::branch_w0, end & 0x00FFFFFF}}));
}

TEST_F(PauseBackground, OnlyTheLastOtherModeBeforeTheImageIsFiltered) {
    latch();
    const GbiCommand earlier_mode{0xEF001000, 0x0F0A0500};
    const std::vector<GbiCommand> pass =
        std::vector<GbiCommand>{earlier_mode, other_command, other_mode, {image_command(640), frame_buffer}} +
        test::texture_rect(0, 0, 0, 1280, 960, 0, 0, 0x0400, 0x0400);
    const uint32_t end = put(list, pass);
    ASSERT_TRUE(fennik::pause_background_rewrite(rdram, list, end));
    // The later mode is the one in force when the image is drawn, so it alone gets the filter. The
    // offset of 16 skips the enable and mode commands.
    EXPECT_EQ(commands(pool + 16, 4),
              (std::vector<GbiCommand>{earlier_mode, other_command, {0xEF002000, 0}, pass[3]}));
}

TEST_F(PauseBackground, ModeFollowsTheLatchAndTheWindow) {
    const struct {
        bool latched;
        int32_t width, height;
        uint32_t mode;
    } cases[] = {{true, 1920, 1080, 1}, {false, 1920, 1080, 3}, {false, 1024, 768, 0}};
    for (const auto& c : cases) {
        // Clears the last case's latch and takes the pool back to its base. Otherwise the next
        // copy would start further on, and the read at pool + 8 would find the old one.
        fennik::reset_widescreen();
        set_window(c.width, c.height);
        if (c.latched) latch();
        const uint32_t end = put(list, copy_pass(image_command(640), frame_buffer));
        ASSERT_TRUE(fennik::pause_background_rewrite(rdram, list, end));
        EXPECT_EQ(commands(pool + 8, 1)[0], (GbiCommand{ex::screen_pass_mode, c.mode}));
    }
}

TEST_F(PauseBackground, OtherPassesAreLeftByteIdentical) {
    const struct {
        const char* name;
        int32_t w, h;
        std::vector<GbiCommand> pass;
    } cases[] = {
        {"641 wide", 641, 480, copy_pass(image_command(641), frame_buffer)},
        {"481 high", 640, 481, copy_pass(image_command(640), frame_buffer)},
        {"32-bit image", 640, 480, copy_pass(image_command(640, 0, 3), frame_buffer)},
        {"another buffer", 640, 480, copy_pass(image_command(640), frame_buffer + 0x96000)},
        {"rectangle before the image", 640, 480,
         test::texture_rect(0, 0, 0, 4, 4, 0, 0, 0x0400, 0x0400) + copy_pass(image_command(640), frame_buffer)},
        {"no other-mode set-up", 640, 480,
         std::vector<GbiCommand>{other_command, {image_command(640), frame_buffer}}},
        {"image width not the frame's", 640, 480, copy_pass(image_command(320), frame_buffer)},
    };
    // Latched, so that each refusal comes from the pass or the frame size. The other buffer lies
    // 0x96000 bytes on, which is 640 x 480 x 2, just past the shown frame.
    latch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_frame(c.w, c.h);
        const uint32_t end = put(list, c.pass);
        const std::vector<uint8_t> before = bytes(list, end - list);
        EXPECT_FALSE(fennik::pause_background_rewrite(rdram, list, end));
        EXPECT_EQ(bytes(list, end - list), before);
    }
}

TEST_F(PauseBackground, ShortPoolStartsAgainAtItsBase) {
    // Each 640 x 480 list takes 15,840 bytes of tiles plus the prefix: the
    // fifth no longer fits before the pool's end.
    const auto pass = copy_pass(image_command(640), frame_buffer);
    std::vector<uint32_t> starts;
    for (int k = 0; k < 5; k++) {
        // Written again each round, because the rewrite puts a branch over its first command.
        // Copies start 15,920 bytes apart, so the fifth would begin at 63,680; it goes back to the
        // base and overwrites the first.
        const uint32_t end = put(list, pass);
        ASSERT_TRUE(fennik::pause_background_rewrite(rdram, list, end));
        starts.push_back(branch_target(commands(list, 1)[0]));
    }
    EXPECT_EQ(starts, (std::vector<uint32_t>{pool, pool + 15920, pool + 31840, pool + 47760, pool}));
}

TEST_F(PauseBackground, ScreenPassHandsUnflaggedPassesToTheRewrite) {
    latch();
    const auto pass = copy_pass(image_command(640), frame_buffer);
    // The two hooks bracket a pass: the first gets its start in r4 and its buffer in r5, the
    // second its end in r2. The rewrite needs both ends, so the order of the calls is fixed.
    ctx.r4 = game::reg_of(list);
    ctx.r5 = game::reg_of(frame_buffer);
    fennik::screen_pass_mark_start(rdram, &ctx);
    ctx.r2 = game::reg_of(put(list, pass));
    fennik::screen_pass_rewrite(rdram, &ctx);
    EXPECT_EQ(commands(list, 1)[0], (GbiCommand{ex::branch_w0, 0x00F10000}));
}

TEST_F(PauseBackground, GameCopyPassWithTheInstalledBodiesIsRedrawnFromThePool) {
    latch();
    namespace hooks = game::hooks;
    hooks::screen_pass_mark_start.install(fennik::screen_pass_mark_start);
    hooks::screen_pass_rewrite.install(fennik::screen_pass_rewrite);
    const uint32_t end = U32(game::call(rdram, &ctx, game::fb_pass_a, list, frame_buffer, 0u, 1u));
    // Removed before the checks, since the hook slots outlive this test and would stay filled for
    // later ones.
    hooks::screen_pass_mark_start.install(nullptr);
    hooks::screen_pass_rewrite.install(nullptr);
    EXPECT_EQ(end - list, 40u + 88u * 30 * 5 + 8) << "the game's list keeps its length";
    const auto head = commands(list, 1);
    EXPECT_EQ(head[0], (GbiCommand{ex::branch_w0, 0x00F10000}));
    // The pool's copy ends by branching back to the game's end.
    // Enable and mode, the game's set-up up to its first image, then the tiles.
    const uint32_t pool_end = pool + 8 * (2 + 6) + 18 * 11 * 80;
    // Eight commands of 64 bytes and 15,840 bytes of tiles come first, so the closing pair stands
    // at pool + 15,904.
    EXPECT_EQ(commands(pool_end, 2), (std::vector<GbiCommand>{{ex::screen_pass_mode, 0}, {ex::branch_w0, end & 0x00FFFFFF}}));
}

} // namespace pause_background_test
