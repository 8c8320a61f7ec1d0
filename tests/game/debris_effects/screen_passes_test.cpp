// The whole-screen image passes on synthetic RGBA 5551 images: the copy in
// 128 x 16 tiles word by word, the softening of the pause background, the
// frame echo and its switch on the real heap, the model segments and the
// room's effect variant; then the frame's passes running into them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <bit>
#include <string>
#include <cmath>
#include <vector>

#include "game/behaviours/common/room_start.h"
#include "game/debris_effects/counter_popup.h"
#include "game/frame.h"
#include "game/debris_effects/image_passes.h"
#include "game/gfx/frame_passes.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/boot.h"
#include "game/kernel/heap.h"
#include "game/fire_effects/camera_overlay_broadcasts.h"
#include "game/fire_effects/camera_overlays.h"
#include "game/fire_effects/scope_lens.h"
#include "game/fire_effects/stat_counter_popup.h"
#include "game/fire_effects/stat_pickup.h"
#include "game/hud/hud_draw.h"
#include "game/screen_globals.h"
#include "game/spray_effects/screen_filter.h"
#include "support/game_fixture.h"
#include "support/descriptor_fields.h"
#include "support/game_heap.h"
#include "support/hook_recorder.h"
#include "tests/game/camera/camera_fixture.h"
#include "tests/game/gfx/frame_fixture.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/lit_effects.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/attach_effects/screen_template.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/audio/sound_environment.h"
#include "game/behaviours/block1/debris_bursts.h"
#include "game/behaviours/block2/captions.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/scalars.h"
#include "game/characters/character_services.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/effects/particles.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/matrix.h"
#include "game/gfx/view_setup.h"
#include "game/hud/text_queue.h"
#include "game/hud/trig.h"
#include "game/lights/class52.h"
#include "game/lights/light_controllers.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/scripting/entity_volumes.h"
#include "game/scripting/script_lists.h"
#include "game/characters/player_stats.h"
#include "support/length_spy.h"
#include "support/library_copies.h"
#include "game/behaviours/common/vectors.h"

namespace screen_passes_test {

using game::vaddr;
using namespace game::pass_state;

// One display-list command of eight bytes. The top byte of w0 is the opcode, which is what
// count_op and of_op select by.
struct Cmd {
    uint32_t w0, w1;
    bool operator==(const Cmd&) const = default;
};

// Lets a failed comparison print commands as hex pairs. The text needs 8 + 1 + 8 characters and a
// terminator, 18 bytes, so the 24-byte buffer is large enough.
std::ostream& operator<<(std::ostream& out, const Cmd& c) {
    char s[24];
    std::snprintf(s, sizeof s, "%08X %08X", c.w0, c.w1);
    return out << s;
}

// Common ground for the drawing tests: a 320 x 240 screen, a fixed address to build display lists
// at and helpers that turn the written memory back into commands.
class ScreenPassBase : public test::GameFixture {
protected:
    static constexpr vaddr list = 0x80300000;
    static constexpr vaddr image = 0x80400000;

    void SetUp() override {
        GameFixture::SetUp();
        set_screen(320, 240);
    }

    void set_screen(uint32_t w, uint32_t h) {
        write_u32(game::screen_width, w);
        write_u32(game::screen_height, h);
    }

    // Reads from the start up to but not including to, eight bytes at a time. A pass that returns
    // its cursor unchanged therefore gives an empty vector.
    std::vector<Cmd> commands(vaddr from, vaddr to) {
        std::vector<Cmd> out;
        for (vaddr at = from; at < to; at += 8) out.push_back({read_u32(at), read_u32(at + 4)});
        return out;
    }
    static size_t count_op(const std::vector<Cmd>& cmds, uint8_t op) {
        return std::count_if(cmds.begin(), cmds.end(), [&](const Cmd& c) { return c.w0 >> 24 == op; });
    }
    static std::vector<Cmd> of_op(const std::vector<Cmd>& cmds, uint8_t op) {
        std::vector<Cmd> out;
        for (const Cmd& c : cmds)
            if (c.w0 >> 24 == op) out.push_back(c);
        return out;
    }

    vaddr end = 0;
    // Runs the pass with the list at its usual place and keeps the returned cursor in end, so a
    // test can check the byte length as well as the commands.
    std::vector<Cmd> run_a(vaddr img = image, uint32_t a2 = 0, uint32_t a3 = 1) {
        end = U32(call(game::fb_pass_a, list, img, a2, a3));
        return commands(list, end);
    }
};

// ---- fb_pass_a ----

class FbPassA : public ScreenPassBase {};

// 320 pixels split into columns of 128, 128 and 64, and 240 rows into 15 bands of 16, which makes
// 45 tiles. With 5 set-up commands, 11 per tile and 1 closing command that is 5 + 45 x 11 + 1 =
// 501 commands, or 4008 bytes.
TEST_F(FbPassA, FullScreenIs45TilesWithSetUpAndClosing) {
    const auto cmds = run_a();
    EXPECT_EQ(end - list, 4008u);
    ASSERT_EQ(cmds.size(), 501u);
    const std::vector<Cmd> setup{{0xE7000000, 0}, {0xFCFFFFFF, 0xFFFCF279}, {0xEF000CFF, 0x0F0A4000},
                                 {0xD9000000, 0}, {0xD7000002, 0xFFFFFFFF}};
    EXPECT_EQ(std::vector<Cmd>(cmds.begin(), cmds.begin() + 5), setup);
    EXPECT_EQ(cmds.back(), (Cmd{0xEF080C3F, 0x0F0A4000}));
    EXPECT_EQ(count_op(cmds, 0xE4), 45u);
    // The first tile: columns 0-127, rows 0-15, line 32.
    const std::vector<Cmd> first{{0xFD10013F, image},
                                 {0xF5104000, 0x07000000},
                                 {0xE6000000, 0},
                                 {0xF4000000, 0x071FC03C},
                                 {0xE7000000, 0},
                                 {0xF5104000, 0},
                                 {0xF2000000, 0x001FC03C},
                                 {0xE4200040, 0},
                                 {0xE1000000, 0},
                                 {0xF1000000, 0x04000400},
                                 {0xE7000000, 0}};
    // Coordinates are in quarter pixels. The load ends on the last texel, so 0x1FC is 127 x 4 and
    // 0x03C is 15 x 4, while the rectangle ends one past it, at 0x200 = 128 x 4 and 0x040 = 16 x
    // 4.
    EXPECT_EQ(std::vector<Cmd>(cmds.begin() + 5, cmds.begin() + 16), first);
    // The last tile: columns 256-319 (line 16), rows 224-239.
    const auto rects = of_op(cmds, 0xE4);
    // 0x500 is 320 x 4 and 0x3C0 is 240 x 4, the exclusive lower right corner. The second word
    // holds the upper left corner, 256 x 4 = 1024 and 224 x 4 = 896.
    EXPECT_EQ(rects.back(), (Cmd{0xE45003C0, (1024u << 12) | 896u}));
    const auto halves = of_op(cmds, 0xE1);
    // Texture coordinates have five fraction bits, s in the upper half and t in the lower. Column
    // 256 becomes 256 x 32 shifted up by 16, and row 224 becomes 224 x 32 = 7168.
    EXPECT_EQ(halves.back().w1, (256u << 21) | ((224u << 5) & 0xFFFF));
    const auto loads = of_op(cmds, 0xF4);
    // The load is clipped to the picture: 0x4FC is 319 x 4 and 0x3BC is 239 x 4, the last column
    // and row of the screen.
    EXPECT_EQ(loads.back(), (Cmd{0xF4400380, 0x074FC3BC}));
}

// 300 x 200 divides evenly in neither direction. The columns are 128, 128 and 44 wide, and 200
// rows need 13 bands of which the last has 8 rows.
TEST_F(FbPassA, OddScreenCutsTheLastColumnBlockAndBand) {
    set_screen(300, 200);
    const auto cmds = run_a();
    // Five set-up commands are 40 bytes, each of the 13 x 3 tiles takes 11 commands or 88 bytes,
    // and the closing command adds 8.
    EXPECT_EQ(end - list, 40u + 88u * 13 * 3 + 8);
    const auto rects = of_op(cmds, 0xE4);
    ASSERT_EQ(rects.size(), 39u);
    // Every band starts again with a full block.
    for (size_t band = 0; band < 13; band++) {
        SCOPED_TRACE(band);
        // Three rectangles belong to a band, so 3 x band is its first. A left edge of 0 there
        // shows that the cut width of the previous band's last block is not carried over.
        EXPECT_EQ(rects[3 * band].w1 >> 12, 0u);
        EXPECT_EQ(rects[3 * band + 1].w1 >> 12, 128u * 4);
        EXPECT_EQ(rects[3 * band + 2].w1 >> 12, 256u * 4);
        EXPECT_EQ((rects[3 * band + 2].w0 >> 12) & 0xFFF, 300u * 4) << "the last block is 44 wide";
    }
    EXPECT_EQ(rects.back(), (Cmd{0xE44B0320, (1024u << 12) | 768u})) << "rows 192-199";
    const auto settiles = of_op(cmds, 0xF5);
    // Each tile sets two tile descriptors, so entry 5 belongs to the third tile. A row of 44
    // two-byte pixels is 88 bytes, or 11 eight-byte words; a full block of 128 gives 32.
    EXPECT_EQ(settiles[5].w0, 0xF5100000u | 11u << 9) << "line of a 44-wide block";
    EXPECT_EQ(settiles[0].w0, 0xF5100000u | 32u << 9);
}

// Either dimension being 0 leaves no tile to draw, but the list must still be well formed: five
// set-up commands and the closing one, 48 bytes.
TEST_F(FbPassA, EmptyScreensWriteOnlySetUpAndClosing) {
    for (auto [w, h] : {std::pair{320u, 0u}, {0u, 240u}}) {
        SCOPED_TRACE(w);
        set_screen(w, h);
        run_a();
        EXPECT_EQ(end - list, 48u);
    }
}

// A plain run is taken first as the reference. The second run passes other values for the last two
// arguments and has a hook clear the argument registers, and its commands must still be identical.
TEST_F(FbPassA, IgnoresItsLastTwoArgumentsAndRunsItsHooksAroundTheList) {
    const auto plain = run_a(image, 0, 1);
    test::HookRecorder start(game::hooks::screen_pass_mark_start, [](uint8_t*, recomp_context* c) {
        c->r4 = 0;  // the pass goes on with what it was called with
        c->r5 = 0;
    });
    test::HookRecorder rewrite(game::hooks::screen_pass_rewrite);
    EXPECT_EQ(run_a(image, 77, 0x12345), plain);
    ASSERT_EQ(start.count(), 1u);
    EXPECT_EQ(U32(start.calls()[0].r4), list);
    EXPECT_EQ(U32(start.calls()[0].r5), image);
    ASSERT_EQ(rewrite.count(), 1u);
    // The rewriting hook sees the finished cursor in r2, so it runs after the last command has
    // been written.
    EXPECT_EQ(U32(rewrite.calls()[0].r2), end);
}

// ---- fb_pass_b ----

class FbPassB : public ScreenPassBase {
protected:
    // Packs five bits each of red, green and blue and one bit of alpha. Channels above 31 would
    // spill into their neighbours, since nothing is masked.
    static uint16_t px(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r << 11 | g << 6 | b << 1 | a; }
    // Channel-wise reference of one softened pixel.
    static uint16_t soft(uint16_t l, uint16_t c, uint16_t r) {
        uint16_t out = 1;
        // Per channel the centre counts fully and each neighbour half, with the halves cut down
        // separately before the sum is halved. Three channels of 31 give (31 + 15 + 15) >> 1 = 30.
        // Starting from 1 sets the alpha bit whatever the inputs had.
        for (int s : {11, 6, 1}) out |= (((c >> s & 31) + ((l >> s & 31) >> 1) + ((r >> s & 31) >> 1)) >> 1) << s;
        return out;
    }
    std::vector<uint16_t> pixels(vaddr at, size_t n) {
        std::vector<uint16_t> v(n);
        for (size_t i = 0; i < n; i++) v[i] = read_u16(at + 2 * i);
        return v;
    }
    void fill(vaddr at, const std::vector<uint16_t>& v) {
        for (size_t i = 0; i < v.size(); i++) write_u16(at + 2 * i, v[i]);
    }
};

// A flat picture makes the result easy to state: each filtered pixel has the same value. What
// remains to check is the rounding, the two untouched columns and the alpha bit.
TEST_F(FbPassB, UniformImagesSoftenPerChannelWithAlphaSet) {
    set_screen(6, 2);
    for (uint32_t v : {31u, 20u, 1u, 0u}) {
        SCOPED_TRACE(v);
        // The picture has 12 pixels. The thirteenth value is the right neighbour the last pixel
        // reads, and it has to keep its own value.
        std::vector<uint16_t> img(13, px(v, v, v, 0));  // the image and the halfword after it
        fill(image, img);
        call(game::fb_pass_b, image);
        const auto out = pixels(image, 13);
        // Rounding shows at odd values: 31 becomes 30, 20 stays 20, and 1 becomes (1 + 0 + 0) >> 1
        // = 0.
        const uint32_t s = (v + 2 * (v >> 1)) >> 1;
        for (uint32_t row = 0; row < 2; row++) {
            EXPECT_EQ(out[6 * row], img[0]) << "column 0 kept";
            EXPECT_EQ(out[6 * row + 1], img[0]) << "column 1 kept";
            for (uint32_t x = 2; x < 6; x++) EXPECT_EQ(out[6 * row + x], px(s, s, s, 1)) << row << "," << x;
        }
        EXPECT_EQ(out[12], img[12]) << "nothing past the image";
    }
}

// Filtering is done in place, so the danger is reading a neighbour that has already been
// overwritten. Every expected value is computed from img, the untouched copy.
TEST_F(FbPassB, FiltersFromUnfilteredNeighboursAcrossRowEnds) {
    set_screen(5, 3);
    std::vector<uint16_t> img;
    // The three multipliers give neighbouring pixels different channels, and alpha alternates, so
    // a wrong neighbour or a kept alpha bit changes the result. The sixteenth value is the right
    // neighbour of pixel 14, the last of the 15.
    for (uint32_t i = 0; i < 16; i++) img.push_back(px((i * 7) % 32, (i * 13) % 32, (i * 5 + 3) % 32, i & 1));
    fill(image, img);
    call(game::fb_pass_b, image);
    const auto out = pixels(image, 16);
    for (uint32_t row = 0; row < 3; row++) {
        for (uint32_t x = 0; x < 5; x++) {
            const uint32_t i = 5 * row + x;
            // At a row's end the right neighbour is simply the next pixel in memory. Pixel 4, the
            // last of row 0, blends with pixel 5, the first of row 1.
            const uint16_t want = x < 2 ? img[i] : soft(img[i - 1], img[i], img[i + 1]);
            EXPECT_EQ(out[i], want) << row << "," << x;
        }
    }
}

// Filtering starts at column 2, so widths 1 and 2 have nothing to filter, and height 0 has no
// rows. The whole buffer is compared to catch a loop that runs once too often.
TEST_F(FbPassB, NarrowRowsAndEmptyScreensAreLeftAlone) {
    for (auto [w, h] : {std::pair{1u, 4u}, {2u, 4u}, {8u, 0u}}) {
        SCOPED_TRACE(w);
        set_screen(w, h);
        std::vector<uint16_t> img(16);
        for (uint32_t i = 0; i < 16; i++) img[i] = static_cast<uint16_t>(0x1234 * (i + 1));
        fill(image, img);
        call(game::fb_pass_b, image);
        EXPECT_EQ(pixels(image, 16), img);
    }
}

TEST_F(FbPassB, AnImageEndingAtTheEndOfRamReadsNothingBeyond) {
    set_screen(4, 2);
    // A 4 x 2 picture of two-byte pixels takes 16 bytes, so its last pixel is the last halfword of
    // memory and its right neighbour would lie outside.
    const vaddr at = game::ram_end - 16;
    fill(at, std::vector<uint16_t>(8, px(31, 31, 31, 1)));
    test::HookRecorder edges(game::hooks::pause_background_edges);
    call(game::fb_pass_b, at);
    ASSERT_EQ(edges.count(), 1u);
    EXPECT_EQ(U32(edges.calls()[0].r4), at);
    // With the missing neighbour taken as 0 each channel is (31 + 15 + 0) >> 1 = 23, where a pixel
    // inside the picture gets 30.
    EXPECT_EQ(read_u16(at + 14), soft(px(31, 31, 31, 1), px(31, 31, 31, 1), 0)) << "the halfword after counts as 0";
    EXPECT_EQ(read_u16(at + 6), px(30, 30, 30, 1));
}

// ---- the echo, its switch and the heap ----

class EchoPass : public ScreenPassBase {
protected:
    static constexpr vaddr frame0 = 0x80500000, frame1 = 0x80600000;

    // Puts the echo on a real heap, because several tests follow its image through allocation and
    // release. The tile copy and the strip draw are the real routines too, so their commands
    // appear in the lists.
    void SetUp() override {
        ScreenPassBase::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x100000);
        enter(game::fn::fb_pass_a.address, game::fb_pass_a);
        enter(game::fn::frame_echo_draw.address, game::frame_echo_draw);
        // Writes one command that is easy to recognise and returns the cursor 8 bytes on, as a
        // command writer must. Its place in the list shows when the pass switches the frame buffer
        // back.
        neighbours.fake(game::fn::gfx_set_framebuffer, [this](uint8_t* mem, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::gfx_set_framebuffer);
            game::write_u32(mem, received.address("list"), 0xFF000000);  // a marker command
            game::write_u32(mem, received.address("list") + 4, 0);
            c->r2 = received.address("list") + 8;
        });
        neighbours.fake(game::fn::text_init);
        write_u32(game::framebuffer_table, frame0);
        write_u32(game::framebuffer_table + 4, frame1);
        // Parity 1 selects the second entry, frame1. Room 3 avoids room 6, where the switch has an
        // extra condition, and a buffer word of 0 means that no echo image exists yet.
        write_u8(game::frame_parity, 1);
        write_u32(game::current_room, 3);
        write_u32(screen_pass_buffer, 0);
    }

    // Each call starts again at the same list address, so a test has to take the returned commands
    // before it runs the next frame.
    std::vector<Cmd> pass() {
        end = U32(call(game::screen_effect_pass, list));
        return commands(list, end);
    }
    vaddr buffer() { return read_u32(screen_pass_buffer); }
    // The heap keeps a block's tag in the top byte of the word just before its data. The tests
    // here meet 1 for a level block and 3 for a block on its way to being released.
    uint8_t tag_of(vaddr data) { return read_u32(data - 4) >> 24; }
};

// The request is stored as a byte, so 0x1FF becomes 0xFF. The image itself is made later by the
// first pass, which is why the largest free block must not change here.
TEST_F(EchoPass, SwitchSetsRequestAndSlotAndReleasesOnlyWhenOff) {
    const uint32_t largest = test::game_heap_largest_free(rdram);
    call(game::screen_effect_pass_switch, 0x1FFu, 2u);
    EXPECT_EQ(read_u8(screen_pass_alpha), 0xFF);
    EXPECT_EQ(read_u8(screen_pass_mode), 2);
    EXPECT_EQ(test::game_heap_largest_free(rdram), largest) << "switching on allocates nothing";
    EXPECT_EQ(buffer(), 0u);

    // A 32 x 8 screen needs an image of just 512 bytes. Only that the image exists, its tag and
    // its alignment matter in this test.
    write_u32(game::screen_width, 32);
    write_u32(game::screen_height, 8);
    pass();
    const vaddr made = buffer();
    ASSERT_NE(made, 0u);
    EXPECT_EQ(tag_of(made), 1) << "a level block";
    EXPECT_EQ(made & 63, 0u) << "frame-buffer alignment";

    // (1, 0) counts as off, like (0, any).
    call(game::screen_effect_pass_switch, 1u, 0u);
    // Switching off clears both bytes and the buffer word at once, while the block itself is only
    // marked. A frame still being drawn may refer to it.
    EXPECT_EQ(read_u8(screen_pass_alpha), 0);
    EXPECT_EQ(read_u8(screen_pass_mode), 0);
    EXPECT_EQ(buffer(), 0u);
    EXPECT_EQ(tag_of(made), 3) << "released two frames on";
}

// With the flag at 0 in room 6 both the off and the on request are ignored, so the bytes written
// by hand stay at 9 and 1. Setting the flag lets the very next request through.
TEST_F(EchoPass, InRoomSixTheKernelFlagGatesTheSwitch) {
    write_u32(game::current_room, 6);
    write_u8(game::boot_data::preload_flag, 0);
    write_u8(screen_pass_alpha, 9);
    write_u8(screen_pass_mode, 1);
    call(game::screen_effect_pass_switch, 0u, 0u);
    call(game::screen_effect_pass_switch, 1u, 2u);
    EXPECT_EQ(read_u8(screen_pass_alpha), 9);
    EXPECT_EQ(read_u8(screen_pass_mode), 1);
    write_u8(game::boot_data::preload_flag, 1);
    call(game::screen_effect_pass_switch, 4u, 2u);
    EXPECT_EQ(read_u8(screen_pass_alpha), 4);
}

// Three separate ways to have no echo, tested one after another: no request, a paused game and a
// hook that clears the request. The final check on the buffer covers all three.
TEST_F(EchoPass, OffPausedOrHookedToZeroWritesNothing) {
    write_u8(screen_pass_alpha, 0);
    EXPECT_TRUE(pass().empty());
    write_u8(screen_pass_alpha, 0x80);
    write_u8(game::game_paused, 1);
    EXPECT_TRUE(pass().empty());
    write_u8(game::game_paused, 0);
    // The hook gets the request in r3 and can change it. Writing 0 turns the pass off for this
    // frame although the stored byte is still 0x80.
    test::HookRecorder hook(game::hooks::blur_pass_hook, [](uint8_t*, recomp_context* c) { c->r3 = 0; });
    EXPECT_TRUE(pass().empty());
    ASSERT_EQ(hook.count(), 1u);
    EXPECT_EQ(U32(hook.calls()[0].r3), 0x80u) << "v1 holds the request byte";
    EXPECT_EQ(buffer(), 0u) << "nothing allocated";
}

// The echo needs an earlier picture, so the first frame can only capture one. From the second
// frame the pass draws the stored picture and then captures again.
TEST_F(EchoPass, FirstFrameCapturesAndTheSecondDrawsTheEcho) {
    write_u8(screen_pass_alpha, 0x60);
    const auto first = pass();
    const vaddr made = buffer();
    ASSERT_NE(made, 0u);
    EXPECT_EQ(count_op(first, 0xFA), 0u) << "no echo yet";
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[0], (Cmd{0xE7000000, 0}));
    EXPECT_EQ(first[1], (Cmd{0xFF10013F, made}));
    // The scissor covers the whole image in quarter pixels, 320 x 4 = 1280 by 240 x 4 = 960.
    EXPECT_EQ(first[2], (Cmd{0xED000000, (1280u << 12) | 960u}));
    EXPECT_EQ(count_op(first, 0xE4), 45u) << "the frame copied into the echo image";
    EXPECT_EQ(of_op(first, 0xFD).front().w1, frame1) << "the frame of the current parity";
    const std::vector<Cmd> tail{{0xEF082C3F, 0x00552230}, {0xD9FFFFFF, 0x00220405}, {0xFF000000, 0}};
    // The frame-buffer marker is the very last command. Without that switch back, whatever is
    // drawn after the pass would land in the echo image.
    EXPECT_EQ(std::vector<Cmd>(first.end() - 3, first.end()), tail);

    const auto second = pass();
    EXPECT_EQ(buffer(), made) << "kept";
    ASSERT_GE(second.size(), 2u);
    // The low byte of the primitive colour is the request byte 0x60, which makes the request the
    // strength of the echo.
    EXPECT_EQ(second[1], (Cmd{0xFA000000, 0xFFFFFF60}));
    EXPECT_EQ(count_op(second, 0xF3), 60u) << "60 strips of 4 rows";
    // 240 rows in strips of 4 give 60 rectangles for the echo, and the new capture adds its 45
    // tiles.
    EXPECT_EQ(count_op(second, 0xE4), 60u + 45u);
}

// Calls the strip draw directly with an offset of 16 and an alpha of 0x1A7, of which the low byte
// 0xA7 is kept. Strip 1 is examined because its address and position differ from 0.
TEST_F(EchoPass, EchoStripsWalkTheImageFourRowsAtATime) {
    const vaddr at = 0x80450000;
    end = U32(call(game::frame_echo_draw, list, at, 16u, 0x1A7u));
    const auto cmds = commands(list, end);
    // Five set-up commands are followed by 11 for each of the 60 strips, so strip 1 occupies
    // commands 16 to 26.
    ASSERT_EQ(cmds.size(), 5u + 60u * 11u);
    EXPECT_EQ(cmds[0], (Cmd{0xFA000000, 0xFFFFFFA7}));
    // The address moves on by 4 rows x 640 bytes = 2560 and is given without the 0x80000000
    // segment bits. One load takes 320 x 4 = 1280 texels, hence the last index 1279. The rectangle
    // ends at (320 - 16) x 4 = 1216, so the offset shortens the strip on the right.
    const std::vector<Cmd> strip1{{0xFD100000, at + 2560 - 0x80000000u},
                                  {0xF5100000, 0x07000000},
                                  {0xE6000000, 0},
                                  {0xF3000000, 0x07000000 | 1279u << 12 | 26u},
                                  {0xE7000000, 0},
                                  {0xF5100000 | 80u << 9, 0},
                                  {0xF2000000, (1276u << 12) | 0x00C},
                                  {0xE4000000 | (1216u << 12) | 32u, 16u},
                                  {0xE1000000, 0},
                                  {0xF1000000, 0x04000400},
                                  {0xE7000000, 0}};
    EXPECT_EQ(std::vector<Cmd>(cmds.begin() + 16, cmds.begin() + 27), strip1);
    set_screen(320, 0);
    end = U32(call(game::frame_echo_draw, list, at, 0u, 1u));
    EXPECT_EQ(end - list, 40u);
}

TEST_F(EchoPass, RefusedAllocationLeavesOnlyTheSyncAndIsRetried) {
    write_u8(screen_pass_alpha, 0x40);
    // Lowering the heap's own record of its largest block makes the allocation fail without having
    // to fill the heap. heap_find_largest later works the true figure out again.
    write_u32(game::heap_globals::largest_size, 1024);  // below the refusal threshold
    EXPECT_EQ(pass(), (std::vector<Cmd>{{0xE7000000, 0}}));
    EXPECT_EQ(buffer(), 0u);
    call(game::heap_find_largest);
    // Nothing was remembered from the refusal, so the next pass simply tries again and gets its
    // image.
    pass();
    EXPECT_NE(buffer(), 0u);
}

// The stored image can stop being usable in two ways: the screen outgrows it or the level's blocks
// are freed. Both times the pass has to make a new one and must not draw from the old.
TEST_F(EchoPass, ImageFreedWithTheLevelOrTooSmallIsMadeAgain) {
    write_u8(screen_pass_alpha, 0x40);
    set_screen(64, 16);
    pass();
    const vaddr small = buffer();
    ASSERT_NE(small, 0u);
    // The image for 64 x 16 is 2048 bytes, while 320 x 240 needs 153600, so copying into the old
    // one would run far past its end.
    set_screen(320, 240);
    const auto grown = pass();
    EXPECT_NE(buffer(), small);
    EXPECT_EQ(count_op(grown, 0xFA), 0u) << "a fresh image only captures";
    EXPECT_EQ(tag_of(small), 3) << "the small one goes back";
    EXPECT_GE(game::heap::data_size(rdram, buffer()), 320u * 240 * 2);

    // The image is a level block, so this frees it behind the pass's back. The stored address then
    // still looks valid, and the pass has to notice the change by other means than a zero word.
    call(game::heap_free_level_blocks);
    const auto after = pass();
    EXPECT_EQ(count_op(after, 0xFA), 0u) << "the freed image is not drawn from";
    EXPECT_NE(buffer(), 0u);
    EXPECT_EQ(tag_of(buffer()), 1);
}

// ---- model segments and the room's variant ----

class ScreenPassServices : public ScreenPassBase {};

TEST_F(ScreenPassServices, ModelSegmentsPickTheTableByTheRecordByte) {
    constexpr vaddr record = 0x80420000, flag = 0x80420100;
    // The fake writes its arguments into the command, segment in the first word and index in the
    // second, so a comparison of the list also checks what each load was asked for.
    neighbours.fake(game::fn::effect_texture_load, [this](uint8_t* mem, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_texture_load);
        game::write_u32(mem, received.address("dl"), 0xDB060000 | received.u32("segment"));
        game::write_u32(mem, received.address("dl") + 4, received.u32("index"));
        c->r2 = received.address("dl") + 8;
    });
    // 254 is included next to 255 to show that only the full byte value selects the second table.
    for (auto [byte, table] : {std::pair{0u, 0x80083740u}, {254u, 0x80083740u}, {255u, 0x800838C0u}}) {
        SCOPED_TRACE(byte);
        write_u8(record + 0x43, static_cast<uint8_t>(byte));
        // Cleared before each case, so the check for 1 afterwards shows that this call set the
        // flag and not the previous one.
        write_u8(flag, 0);
        neighbours.clear_calls();
        end = U32(call(game::model_segments_setup, list, record, 0u, 0u, flag));
        EXPECT_EQ(commands(list, end),
                  (std::vector<Cmd>{{0xDB060020, table}, {0xDB060006, 195}, {0xDB060007, 195}}));
        EXPECT_EQ(read_u8(flag), 1);
        const auto loads = neighbours.calls_to(game::fn::effect_texture_load);
        ASSERT_EQ(loads.size(), 2u);
        EXPECT_EQ(loads[0].u32("owner"), 3u);
    }
}

TEST_F(ScreenPassServices, RoomVariantIsTenInTheHubUntilItsEntityTestPasses) {
    write_u8(game::room_start_data::room_effect_byte, 4);
    struct Case {
        uint32_t room, test, variant;
    };
    // In room 0 the answer of the entity test decides between 10 and the room's own byte, here 4.
    // In room 5 the byte is used directly and the entity test must not even be called.
    for (const Case& c : {Case{0, 0, 10}, Case{0, 1, 4}, Case{5, 0, 4}}) {
        SCOPED_TRACE(c.room * 10 + c.test);
        write_u32(game::current_room, c.room);
        neighbours.fake(game::fn::entity_test_for_player, c.test);
        neighbours.clear_calls();
        EXPECT_EQ(U32(call(game::room_effect_variant)), c.variant);
        const auto tests = neighbours.calls_to(game::fn::entity_test_for_player);
        if (c.room == 0) {
            ASSERT_EQ(tests.size(), 1u);
            EXPECT_EQ(tests[0].u32("slot"), 0u);
            EXPECT_EQ(tests[0].u32("id"), 28u);
        } else {
            EXPECT_TRUE(tests.empty());
        }
    }
}

// ---- the scrolling overlay ----

class ScrollOverlay : public ScreenPassBase {
protected:
    static constexpr vaddr object = 0x80430000, texture = 0x80440000;
    void SetUp() override {
        ScreenPassBase::SetUp();
        neighbours.fake(game::fn::object_create, game::reg_of(object));
        neighbours.fake(game::fn::asset_load_inflate, game::reg_of(texture));
        // 0xAA fills the whole 24-byte object, so any field the create routine leaves alone can be
        // told from one it set to 0.
        for (uint32_t i = 0; i < 24; i++) write_u8(object + i, 0xAA);
    }
    std::vector<Cmd> draw(uint32_t view) {
        end = U32(call(game::scroll_overlay_draw, list, object, view));
        return commands(list, end);
    }
};

TEST_F(ScrollOverlay, CreateSetsItsFieldsOrLeavesARefusedObjectAlone) {
    // Only the low half of the view argument is stored: 0x10002 ends up as 2.
    EXPECT_EQ(U32(call(game::scroll_overlay_create, 0x10002u)), object);
    const auto made = neighbours.calls_to(game::fn::object_create);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ((test::declared_words(made[0], 0, 4)), (std::vector<uint32_t>{60, 1, 24, 0}));
    EXPECT_EQ(made[0].u32("tag"), 0xFFu);
    EXPECT_EQ(made[0].u32("request"), 1u);
    EXPECT_EQ(read_u16(object + 0x0E), 0);
    EXPECT_EQ(read_u16(object + 0x10), 2) << "the low half of the view";
    EXPECT_EQ(read_u16(object + 0x12), 0);
    EXPECT_EQ(read_u16(object + 0x14), 0);
    EXPECT_EQ(read_u8(object + 0x16), 1);
    EXPECT_EQ(read_u8(object + 0x0C), 0xAA) << "the list header is the lists' own";

    neighbours.fake(game::fn::object_create, 0);
    // The successful create has overwritten the pattern, so it is written again before the refused
    // one. Otherwise an unchanged field and a rewritten one would look the same.
    for (uint32_t i = 0; i < 24; i++) write_u8(object + i, 0xAA);
    EXPECT_EQ(U32(call(game::scroll_overlay_create, 1u)), 0u);
    EXPECT_EQ(read_u16(object + 0x10), 0xAAAA);
}

// The order of the early checks matters for cost as well as output: with alpha 0 or on another
// view the texture is not even loaded.
TEST_F(ScrollOverlay, DrawsOnlyOnItsViewWhileSeenAndLoadsItsTextureOnce) {
    write_u16(object + 0x10, 1);
    write_u16(object + 0x14, 0);
    write_u16(object + 0x12, 5);
    EXPECT_TRUE(draw(1).empty()) << "alpha 0";
    write_u16(object + 0x14, 0x81);
    EXPECT_TRUE(draw(0).empty()) << "another view";
    EXPECT_EQ(neighbours.count(game::fn::asset_load_inflate), 0u);

    const auto cmds = draw(1);
    ASSERT_EQ(cmds.size(), 20u);
    EXPECT_EQ(neighbours.count(game::fn::asset_load_inflate), 1u);
    const auto load = neighbours.calls_to(game::fn::asset_load_inflate)[0];
    EXPECT_EQ((test::declared_words(load, 0, 4)), (std::vector<uint32_t>{0xA48, 0, 3, 0}));
    EXPECT_EQ(cmds[4], (Cmd{0xFD700000, texture}));
    EXPECT_EQ(cmds[11], (Cmd{0xFB000000, 0x00FF0081})) << "green at the alpha";
    // The scroll value 5 is shifted by 19, which puts 5 x 8 = 40 into the s half. With five
    // fraction bits that is 1.25 texels.
    EXPECT_EQ(cmds[13], (Cmd{0xE1000000, 5u << 19 | 0x0400}));
    // The second layer has half the alpha of the first, cut down: 0x81 >> 1 = 0x40.
    EXPECT_EQ(cmds[16], (Cmd{0xFB000000, 0xFF000040})) << "red at half";
    EXPECT_EQ(cmds[18], (Cmd{0xE1000000, 5u << 19}));
    EXPECT_EQ(cmds[19], (Cmd{0xF1000000, 0x02000200})) << "at twice the size";

    // A texture that did not load draws nothing rather than garbage.
    neighbours.fake(game::fn::asset_load_inflate, 0);
    // The draw before this one had a good texture, and this one already draws nothing, so the draw
    // asks for the texture each time and does not rely on an earlier answer.
    EXPECT_TRUE(draw(1).empty());
}

// ---- the screen filter (class 90) ----

class ScreenFilter : public ScreenPassBase {
protected:
    static constexpr vaddr filter = 0x80430000, records = 0x80440000;
    // The filter object is built by hand in view 1, which covers the full screen. The scissor and
    // other-mode routines are fakes that write a command, so the counts in these tests include one
    // command for each such call.
    void SetUp() override {
        ScreenPassBase::SetUp();
        namespace sf = game::screen_filter;
        neighbours.fake(game::fn::object_create, game::reg_of(filter));
        neighbours.fake(game::fn::object_destroy);
        neighbours.fake(game::fn::sound_env_set_mode);
        // Each writes one command: a marker of who wrote it, then its second word.
        const auto writer = [this](const auto& routine) {
            // Every writer records the low byte of its routine's address and the second declared
            // argument, then returns the cursor 8 bytes on. The routine is held by reference,
            // which works because the routine descriptions outlive the test.
            neighbours.fake(routine, [this, &routine](uint8_t* mem, recomp_context* c) {
                const std::vector<uint32_t> words = test::declared_words(neighbours.last(routine), 0, 2);
                game::write_u32(mem, words[0], routine.address & 0xFF);
                game::write_u32(mem, words[0] + 4, words[1]);
                c->r2 = game::reg_of(words[0] + 8);
            });
        };
        writer(game::fn::gfx_set_scissor);
        writer(game::fn::rs_set_othermode);
        write_u32(game::viewports, records);
        set_view(1, 0, 0, 320, 240);
        write_u32(game::framebuffer_table + 4, 0x80500000);
        write_u8(game::frame_parity, 1);
        write_u8(filter + sf::view, 1);
        write_u8(filter + sf::red, 200);
        write_u8(filter + sf::green, 10);
        write_u8(filter + sf::blue, 20);
    }
    // View records are 384 bytes apart. Width and height are at +0x04 and +0x08, top at +0x24 and
    // left at +0x2C, all as floats.
    void set_view(uint32_t v, float left, float top, float w, float h) {
        const vaddr r = records + 384 * v;
        write_f32(r + 0x04, w);
        write_f32(r + 0x08, h);
        write_f32(r + 0x24, top);
        write_f32(r + 0x2C, left);
    }
    std::vector<Cmd> pass(uint32_t view = 1) {
        end = U32(call(game::screen_filter_pass, list, filter, view));
        return commands(list, end);
    }
};

// The view is 256 + 64 pixels wide. The first column takes 240 / 8 = 30 strips, and the second
// takes four strips of 54 rows and a last one of 240 - 216 = 24.
TEST_F(ScreenFilter, A320WideViewIsOneColumnOf8RowStripsAndOneOf54) {
    const auto cmds = pass();
    EXPECT_EQ(cmds[2], (Cmd{0xFA000100, 0xC80A14FF}));
    const auto rects = of_op(cmds, 0xE4);
    ASSERT_EQ(rects.size(), 30u + 5u);
    // 1024 is 256 x 4 and 32 is 8 x 4, so the first strip ends at column 256 and row 8.
    EXPECT_EQ(rects[0], (Cmd{0xE4000000 | (1024u << 12) | 32u, 0}));
    EXPECT_EQ(rects[29], (Cmd{0xE4000000 | (1024u << 12) | 960u, 232u * 4}));
    EXPECT_EQ(rects[30], (Cmd{0xE4000000 | (1280u << 12) | 216u, 1024u << 12})) << "54 rows at x 256";
    EXPECT_EQ(rects[34], (Cmd{0xE4000000 | (1280u << 12) | 960u, (1024u << 12) | 864u})) << "the last 24 rows";
    const auto tiles = of_op(cmds, 0xF5);
    EXPECT_EQ(tiles[0], (Cmd{0xF5100000 | 64u << 9, 0x07080200}));
    // Two tile descriptors are set per strip, so after 30 strips the second column starts at entry
    // 60. Its rows are 64 x 2 = 128 bytes, or 16 words, against 64 words in the first column.
    EXPECT_EQ(tiles[60], (Cmd{0xF5100000 | 16u << 9, 0x07080200}));
    const auto images = of_op(cmds, 0xFD);
    EXPECT_EQ(images[0], (Cmd{0xFD10013F, 0x80500000})) << "the frame of the current parity";
    // Scissor and both other-mode calls as the pass makes them.
    const auto scissor = neighbours.calls_to(game::fn::gfx_set_scissor);
    ASSERT_EQ(scissor.size(), 1u);
    EXPECT_EQ(scissor[0].u32("view"), 1u);
    EXPECT_EQ(scissor[0].u32("mode"), 3u) << "scissor mode 3";
    const auto modes = neighbours.calls_to(game::fn::rs_set_othermode);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].u32("high"), 0x00000C00u);
    // The filtering is switched twice: once before the strips and once more after them, so
    // whatever is drawn next does not inherit the filter's setting.
    EXPECT_EQ(modes[1].u32("high"), 0x00002C00u);
    EXPECT_EQ(modes[1].u32("low"), 0x0F0A4004u);
}

// The scissor takes the view the pass is handed; the strips cover the
// filter's own view record (byte +0x1A), here another one.
TEST_F(ScreenFilter, TheScissorFollowsThePassedViewAndTheStripsTheFiltersOwn) {
    // The two views differ in every number. A strip taken from view 2 would start at (40, 30)
    // instead of (4, 10) and give 50 rows instead of 20.
    set_view(1, 4, 10, 200, 20);
    set_view(2, 40, 30, 100, 50);
    const auto rects = of_op(pass(2), 0xE4);
    EXPECT_EQ(neighbours.last(game::fn::gfx_set_scissor).u32("view"), 2u);
    ASSERT_EQ(rects.size(), 3u) << "20 rows of view 1: 8, 8, 4";
    // In quarter pixels the right edge is 204 x 4 = 816, the bottom 18 x 4 = 72, the left 4 x 4 =
    // 16 and the top 10 x 4 = 40.
    EXPECT_EQ(rects[0], (Cmd{0xE4000000 | (816u << 12) | 72u, (16u << 12) | 40u})) << "x 4..204, y 10..18";
    EXPECT_EQ(rects[2], (Cmd{0xE4000000 | (816u << 12) | 120u, (16u << 12) | 104u})) << "y 26..30";
}

TEST_F(ScreenFilter, LastStripOfAColumnIsCutToWhatRemains) {
    struct Case {
        float top, h;
        std::vector<uint32_t> rows;
    };
    // 20 rows leave a rest of 4. 16 rows divide evenly and must not produce an extra empty strip,
    // and a height of 0 produces no strip at all.
    for (const Case& c : {Case{10, 20, {8, 8, 4}}, Case{0, 16, {8, 8}}, Case{0, 0, {}}}) {
        SCOPED_TRACE(c.h);
        set_view(1, 4, c.top, 200, c.h);
        const auto rects = of_op(pass(), 0xE4);
        std::vector<uint32_t> rows;
        // A strip's height is its bottom minus its top in quarter pixels, divided by 4. For a
        // strip from 26 to 30 that is (120 - 104) / 4 = 4.
        for (const Cmd& r : rects) rows.push_back(((r.w0 & 0xFFF) - (r.w1 & 0xFFF)) / 4);
        EXPECT_EQ(rows, c.rows);
        if (!rects.empty()) {
            EXPECT_EQ(rects[0].w1, (16u << 12) | static_cast<uint32_t>(c.top * 4));
        }
    }
}

// Every command of a strip, off the screen's corner: the load covers the
// strip's last column and row, the draw tile its size, the rectangle one
// texel a pixel; the pass closes with a sync and bilinear filtering.
TEST_F(ScreenFilter, EachStripLoadsItsRowsAndDrawsThemBackOneTexelAPixel) {
    set_view(1, 3, 2, 300, 12);
    const auto cmds = pass();
    // Set-up (sync, combine, colour, scissor, other mode), then nine
    // commands a strip: 2..10 and 10..14 at x 3, 2..14 at x 259.
    ASSERT_EQ(cmds.size(), 5u + 3u * 9u + 2u);
    struct Strip {
        uint32_t x0, w, y, rows;
    };
    // The view spans columns 3 to 303 and rows 2 to 14. That gives a 256-wide column cut into 8
    // and 4 rows, and a 44-wide column whose 12 rows fit into a single strip.
    const Strip strips[] = {{3, 256, 2, 8}, {3, 256, 10, 4}, {259, 44, 2, 12}};
    for (uint32_t n = 0; n < 3; n++) {
        SCOPED_TRACE(n);
        const Strip& st = strips[n];
        // The number of eight-byte words in a row of two-byte pixels, rounded up: 256 pixels give
        // 64 and 44 give 11.
        const uint32_t line = ((st.w * 2 + 7) >> 3) & 0x1FF;
        const auto q = [](uint32_t v) { return (4 * v) & 0xFFF; };
        // The load names its last column and row, hence the minus one, while the draw tile starts
        // from 0 and gives the strip's size. The rectangle's coordinates are absolute screen
        // positions again.
        const std::vector<Cmd> want{
            {0xE7000000, 0},
            {0xFD10013F, 0x80500000},
            {0xF5100000 | line << 9, 0x07080200},
            {0xF4000000 | q(st.x0) << 12 | q(st.y), 0x07000000 | q(st.x0 + st.w - 1) << 12 | q(st.y + st.rows - 1)},
            {0xF5100000 | line << 9, 0x00080200},
            {0xF2000000, q(st.w) << 12 | q(st.rows)},
            {0xE4000000 | q(st.x0 + st.w) << 12 | q(st.y + st.rows), q(st.x0) << 12 | q(st.y)},
            {0xE1000000, 0},
            {0xF1000000, 0x04000400},
        };
        EXPECT_EQ(std::vector<Cmd>(cmds.begin() + 5 + 9 * n, cmds.begin() + 14 + 9 * n), want);
    }
    EXPECT_EQ(cmds[cmds.size() - 2], (Cmd{0xE7000000, 0}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_othermode).at(1).u32("high"), 0x00002C00u);
}

// Both hooks write into one list, because their separate recorders could not tell which ran first.
TEST_F(ScreenFilter, HooksFlagThePassFirstAndRewriteItLast) {
    std::vector<std::string> order;
    test::HookRecorder flagged(game::hooks::screen_pass_mark_flagged,
                               [&](uint8_t*, recomp_context*) { order.push_back("flagged"); });
    test::HookRecorder rewrite(game::hooks::screen_pass_rewrite,
                               [&](uint8_t*, recomp_context*) { order.push_back("rewrite"); });
    pass();
    ASSERT_EQ(order, (std::vector<std::string>{"flagged", "rewrite"}));
    EXPECT_EQ(U32(flagged.calls()[0].r4), list);
    EXPECT_EQ(U32(rewrite.calls()[0].r2), end);
}

// The two table columns are looked up by different bytes of the filter: the draw uses kind and the
// message uses listener. Giving the two bytes different values catches a routine that uses the
// wrong one.
TEST_F(ScreenFilter, DrawAndMessagesRunTheRoutinesGameDataNamesForKindAndListener) {
    namespace sf = game::screen_filter;
    // Rows of {pass, message}; row 1 names both, row 0 neither.
    constexpr vaddr pass_at = 0x15F00000, message_at = 0x15F00100;
    write_u32(sf::routine_table + 8, pass_at);
    write_u32(sf::routine_table + 12, message_at);
    std::vector<std::vector<uint32_t>> passes, messages;
    neighbours.fake(pass_at, [&passes](uint8_t*, recomp_context* c) {
        passes.push_back({U32(c->r4), U32(c->r5), U32(c->r6)});
        // Returns a cursor 0x40 further on, so the check below shows that the draw hands back the
        // pass's own result.
        c->r2 = game::reg_of(U32(c->r4) + 0x40);
    });
    neighbours.fake(message_at, [&messages](uint8_t*, recomp_context* c) {
        messages.push_back({U32(c->r4), U32(c->r5), U32(c->r6)});
    });
    write_u8(filter + sf::kind, 1);
    write_u8(filter + sf::listener, 0);
    EXPECT_EQ(U32(call(game::screen_filter_draw, list, filter, 3u)), list + 0x40);
    EXPECT_EQ(passes, (std::vector<std::vector<uint32_t>>{{list, filter, 3}}));
    call(game::screen_filter_message, filter, 0x80460000u, 33u);
    EXPECT_TRUE(messages.empty()) << "listener 0's row names no message routine";

    write_u8(filter + sf::kind, 0);
    // Now the roles are swapped: kind 0 has no pass, so the list comes back unchanged, and
    // listener 1 has a message routine that must get all three arguments.
    write_u8(filter + sf::listener, 1);
    EXPECT_EQ(U32(call(game::screen_filter_draw, list, filter, 3u)), list) << "no pass for kind 0 here: nothing drawn";
    EXPECT_EQ(passes.size(), 1u);
    call(game::screen_filter_message, filter, 0x80460000u, 33u);
    EXPECT_EQ(messages, (std::vector<std::vector<uint32_t>>{{filter, 0x80460000u, 33}}));
}

TEST_F(ScreenFilter, CreateFillsTheFilterAndUpdatePulsesRed) {
    namespace sf = game::screen_filter;
    // The numbers passed are nearly all different, so a value stored in the wrong field shows up
    // in the checks that follow.
    EXPECT_EQ(U32(call(game::effect_class90_create, 3u, 40u, 7u, 255u, 9u, 2u, 1u, 4u)), filter);
    const auto made = neighbours.calls_to(game::fn::object_create);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{made[0].u32("cls"), made[0].u32("group"), made[0].u32("size"), made[0].u32("alignment"),
                                     made[0].u32("tag"), made[0].u32("request")}),
              (std::vector<uint32_t>{90, 0, 36, 0, 255, 1}));
    EXPECT_EQ(read_u8(filter + sf::kind), 3);
    EXPECT_EQ(read_u32(filter + sf::frames_left), 40u);
    EXPECT_EQ(read_u8(filter + sf::red), 7);
    EXPECT_EQ(read_u8(filter + sf::green), 255);
    EXPECT_EQ(read_u8(filter + sf::blue), 9);
    EXPECT_EQ(read_u8(filter + sf::view), 2);
    EXPECT_EQ(read_u8(filter + sf::listener), 1);
    EXPECT_EQ(read_u8(filter + sf::rising), 0);

    // A green filter still pulses its red: (red, rising) -> after one update at 2 ticks.
    write_u32(sf::frame_ticks, 2);
    struct Case {
        uint8_t red, rising, red_after, rising_after;
    };
    // Red moves by 2 per tick, 4 here, between 144 and 255. Falling from 147 would reach 143, so
    // it stops at 144 and turns; rising from 252 would reach 256, so it stops at 255 and turns.
    // 150 to 146 and 250 to 254 stay inside and keep their direction.
    for (const Case& c : {Case{0, 0, 144, 1}, Case{150, 0, 146, 0}, Case{147, 0, 144, 1}, Case{250, 1, 254, 1},
                          Case{252, 1, 255, 0}}) {
        SCOPED_TRACE(int{c.red});
        write_u8(filter + sf::red, c.red);
        write_u8(filter + sf::rising, c.rising);
        call(game::screen_filter_update, filter);
        EXPECT_EQ(read_u8(filter + sf::red), c.red_after);
        EXPECT_EQ(read_u8(filter + sf::rising), c.rising_after);
    }
    EXPECT_EQ(neighbours.count(game::fn::sound_env_set_mode), 0u) << "listener byte 1 leaves the sound alone";
    // Only listener 0 drives the sound. The count was 0 through all the updates above, so the one
    // call now comes from this update.
    write_u8(filter + sf::listener, 0);
    call(game::screen_filter_update, filter);
    ASSERT_EQ(neighbours.count(game::fn::sound_env_set_mode), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_env_set_mode)[0].u32("mode"), 2u);

    // One frame left at two ticks: destroyed before it pulses.
    write_u32(filter + sf::frames_left, 1);
    write_u8(filter + sf::red, 200);
    call(game::screen_filter_update, filter);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
    EXPECT_EQ(read_u8(filter + sf::red), 200);
}

// ---- the scope lens ----

class ScopeLens : public ScreenPassBase {
protected:
    static constexpr vaddr lens = 0x80430000, view = 0x80440000, frame = 0x80500000;
    // A small frame keeps the pixel comparisons cheap. The 24 x 24 square around the centre still
    // fits, from row and column 8 to 31.
    static constexpr uint32_t side = 40;  // a 40 x 40 frame with guard rows after it
    void SetUp() override {
        ScreenPassBase::SetUp();
        namespace sl = game::scope_lens;
        neighbours.fake(game::fn::object_destroy);
        set_screen(side, side);
        // The largest index is 1679, and 1679 x 37 + 5 = 62128 still fits into 16 bits. Each pixel
        // therefore has a value of its own and can be traced back to where it came from.
        for (uint32_t i = 0; i < side * (side + 2); i++) write_u16(frame + 2 * i, static_cast<uint16_t>(i * 37 + 5));
        write_u32(lens + sl::viewport, view);
        aim(20.0f, 20.0f);
        curve(1.0f);
        // Strength 0 means no distortion. Tests that want some set the strength and the curve
        // themselves.
        write_f32(sl::strength, 0.0f);
        write_f32(sl::row_step, 0.05f);
        write_f32(sl::column_step, 0.05f);
    }
    // Moves the lens and stores the two numbers that follow from its centre. For a centre of 20
    // the square starts at column 8 and at pixel offset 8 x 40 = 320.
    void aim(float cx, float cy) {
        namespace sl = game::scope_lens;
        write_f32(view + sl::centre_x, cx);
        write_f32(view + sl::centre_y, cy);
        // The float goes through a signed integer first. A centre of 1 gives -11, and converting a
        // negative float straight to an unsigned type is undefined.
        write_u32(lens + sl::left_column, static_cast<uint32_t>(static_cast<int32_t>(cx - 12.0f)));
        write_u32(lens + sl::top_offset, static_cast<uint32_t>(static_cast<int32_t>(cy - 12.0f) * side));
    }
    void curve(float v) {
        // The table has 101 entries because both ends, 0 and 100, are included.
        for (uint32_t i = 0; i <= 100; i++) write_f32(game::behaviour_scalar_data::curve_table + 4 * i, v);
    }
    std::vector<uint16_t> pixels(vaddr at, uint32_t n) {
        std::vector<uint16_t> out(n);
        for (uint32_t i = 0; i < n; i++) out[i] = read_u16(at + 2 * i);
        return out;
    }
    // Covers the two guard rows after the frame as well, so comparisons of the whole picture also
    // notice writes past its end.
    std::vector<uint16_t> whole() { return pixels(frame, side * (side + 2)); }
    void run() { call(game::scope_lens_pass, lens, frame); }
};

TEST_F(ScopeLens, AnyPauseByteLeavesFrameAndSquareUntouched) {
    const auto before = whole();
    for (uint32_t i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        // Exactly one of the three bytes is set per round, which shows that each stops the pass
        // without the others.
        for (uint32_t j = 0; j < 3; j++) write_u8(game::scope_lens::pause_bytes + j, j == i);
        write_u16(lens + game::scope_lens::saved, 0xBEEF);
        run();
        EXPECT_EQ(whole(), before);
        EXPECT_EQ(read_u16(lens + game::scope_lens::saved), 0xBEEF);
    }
}

TEST_F(ScopeLens, SavesTheSquareAndWithNoStrengthWritesItBackUnchanged) {
    const auto before = whole();
    run();
    // Compares the four corners of the saved 24 x 24 square with the frame from before the pass.
    // Its pixel (0, 0) is the frame's row 8, column 8.
    for (uint32_t row : {0u, 23u})
        for (uint32_t col : {0u, 23u})
            EXPECT_EQ(read_u16(lens + game::scope_lens::saved + 2 * (24 * row + col)), before[(8 + row) * side + 8 + col]);
    const auto after = whole();
    // Strength 0 maps each pixel of the square onto itself; the disc's far
    // edge (row and column 32) reads the square's last row and column, held
    // inside it.
    for (uint32_t y = 0; y < side + 2; y++) {
        for (uint32_t x = 0; x < side; x++) {
            // Column or row 32 lies one past the square, so its source is held at 31. The pixel at
            // column 32 of row 20 shows the one at column 31 of the same row.
            const uint32_t from = (y == 32 ? 31 : y) * side + (x == 32 ? 31 : x);
            const bool edge = (y == 32 && x >= 8 && x <= 32) || (x == 32 && y >= 8 && y <= 32);
            EXPECT_EQ(after[y * side + x], edge ? before[from] : before[y * side + x]) << x << "," << y;
        }
    }
}

// The curve and strength now distort the picture. The test pins down three things: nothing changes
// outside the disc, a good number of pixels change inside it, and the change is a magnification.
TEST_F(ScopeLens, MagnifiesInsideTheSquareOnly) {
    write_f32(game::scope_lens::strength, 0.6f);
    curve(0.9f);
    const auto before = whole();
    run();
    const auto after = whole();
    size_t changed = 0;
    for (uint32_t y = 0; y < side + 2; y++) {
        for (uint32_t x = 0; x < side; x++) {
            const bool inside = y >= 8 && y <= 32 && x >= 8 && x <= 32;  // the disc reaches 12 either side
            if (after[y * side + x] != before[y * side + x]) {
                changed++;
                EXPECT_TRUE(inside) << x << "," << y;
            }
        }
    }
    EXPECT_GT(changed, 100u);
    // Magnified: a pixel 9 left of the centre shows one from nearer it.
    const int32_t shown = std::find(before.begin(), before.end(), after[20 * side + 11]) - before.begin();
    EXPECT_GT(static_cast<int32_t>(shown % side), 11);
}

TEST_F(ScopeLens, WildCurvesAndACentreAtTheEdgeStayInsideTheFrameAndTheSquare) {
    // Curve values far above 1 push the source indexes out of 0..23 and the
    // destinations off the frame: both are held in.
    curve(3.0f);
    write_f32(game::scope_lens::strength, 5.0f);
    // A centre of 1 puts the left edge of the square at 1 - 12 = -11, and the top as far above the
    // frame, so much of the lens lies outside the picture.
    aim(1.0f, 1.0f);
    // The frame holds 40 x 40 pixels of 2 bytes, so the guard rows start 2 x 40 x 40 bytes in and
    // hold 80 pixels.
    const auto guard = pixels(frame + 2 * side * side, 2 * side);
    run();
    EXPECT_EQ(pixels(frame + 2 * side * side, 2 * side), guard) << "nothing past the frame";
    // Steps that never reach 0 end the pass instead of looping.
    write_f32(game::scope_lens::row_step, 0.0f);
    // There is nothing to compare after these two runs. The check is that they return at all,
    // because a row position that never advances would keep a simple loop going for ever.
    run();
    write_f32(game::scope_lens::row_step, -1.0f);
    run();
}

// The profile is the game's lookup routine: asked for the row's height at
// |u| with scale 1, then for each column at |w| scaled by that height.
TEST_F(ScopeLens, TheProfileComesFromTheGamesLookup) {
    float answer = 0.0f;
    // The fake holds answer by reference, so changing the variable between the runs changes what
    // the lookup returns.
    neighbours.fake(game::fn::curve_table_lookup, [&answer](uint8_t*, recomp_context* c) { c->f0.fl = answer; });
    const auto before = whole();
    run();
    EXPECT_EQ(whole(), before) << "a profile of 0 writes no row";
    EXPECT_EQ(neighbours.count(game::fn::curve_table_lookup), 20u) << "one lookup per row, rows -1.0 up to -0.05";

    // Without this the 20 lookups of the first run would come first and asked[0] would belong to
    // the wrong run.
    neighbours.clear_calls();
    answer = 0.5f;
    run();
    const auto asked = neighbours.calls_to(game::fn::curve_table_lookup);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ((std::vector<float>{asked[0].f32("a"), asked[0].f32("b"), asked[0].f32("c")}),
              (std::vector<float>{1.0f, 1.0f, 1.0f}));
    // With a row height h of 0.5 the first column starts at -h, so the lookup gets 0.5, h itself
    // and 1 / h = 2.
    EXPECT_EQ((std::vector<float>{asked[1].f32("a"), asked[1].f32("b"), asked[1].f32("c")}),
              (std::vector<float>{0.5f, 0.5f, 2.0f})) << "the first column at |-h|, scaled by h and 1 / h";
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ((std::vector<float>{asked[2].f32("a"), asked[2].f32("b"), asked[2].f32("c")}),
              (std::vector<float>{std::fabs(-0.5f + 0.05f), 0.5f, 2.0f})) << "the next column, nearer the centre";
    // The next row's height at its own |u|.
    const auto next_row = std::find_if(asked.begin() + 1, asked.end(), [](const test::DeclaredCall& k) { return k.f32("c") == 1.0f; });
    ASSERT_NE(next_row, asked.end());
    // The third argument is 1 for a row and 2 for a column at this height, which is how the search
    // found the next row. Its position is one step on, |-1 + 0.05| = 0.95.
    EXPECT_EQ((std::vector<float>{next_row->f32("a"), next_row->f32("b")}), (std::vector<float>{std::fabs(-1.0f + 0.05f), 1.0f}));
}

TEST_F(ScopeLens, GoesWithItsCameraByCode33OrItsCharacterByCode0) {
    namespace sl = game::scope_lens;
    constexpr vaddr camera = 0x80450000, character = 0x80460000, data = 0x80470000;
    write_u32(lens + sl::camera, camera);
    // Links the character to the lens's camera. Code 0 carries a character, and the lens goes when
    // that character's camera is its own.
    write_u32(character + sl::char_camera, camera);
    struct Case {
        vaddr first;
        uint32_t code;
        size_t destroyed;
    };
    // The camera one word off fails the comparison for code 33. Passing the camera itself with
    // code 0 also does nothing, since it is then read as a character and has no matching camera
    // word. Code 34 is ignored whatever it carries.
    for (const Case& c : {Case{camera, 33, 1}, Case{camera + 4, 33, 0}, Case{character, 0, 1}, Case{camera, 0, 0},
                          Case{camera, 34, 0}}) {
        SCOPED_TRACE(c.code);
        neighbours.clear_calls();
        write_u32(data, c.first);
        call(game::scope_lens_message, lens, data, c.code);
        EXPECT_EQ(neighbours.count(game::fn::object_destroy), c.destroyed);
    }
}

// ---- the counter pop-up over a character ----

class CounterPopup : public ScreenPassBase {
protected:
    // The label object keeps a pointer to its payload at +0x48, so the payload has an address of
    // its own and the tests read the pop-up's values from there.
    static constexpr vaddr character = 0x80430000, label = 0x80431000, payload = 0x80431100, sd = 0x80432000;
    static constexpr vaddr model = 0x80433000;
    std::vector<uint8_t> template_seen;
    void SetUp() override {
        ScreenPassBase::SetUp();
        neighbours.fake(game::fn::lit_matrix_effect_create, [this](uint8_t* mem, recomp_context* c) {
            // Copies the 88-byte template while the call is running, since its memory belongs to
            // the caller and need not keep its contents afterwards.
            template_seen.resize(88);
            game::read_bytes(mem, neighbours.last(game::fn::lit_matrix_effect_create).address("source"),
                             template_seen.data(), 88);
            c->r2 = game::reg_of(model);
        });
        neighbours.fake(game::fn::func_150859AC, 30);
        neighbours.fake(game::fn::script_data, game::reg_of(sd));
        neighbours.fake(game::fn::caption_create, game::reg_of(label));
        neighbours.fake_all(game::fn::text_set_anchor, game::fn::text_colour, game::fn::text_set_flags,
                            game::fn::object_message_owner_helper);
        neighbours.fake(game::fn::print_text_cont);
        write_u32(label + 0x48, payload);
        // A nonzero first word marks the character slot as used, and 42 is the id that the label
        // remembers to recognise this character later.
        write_u32(character, 1);
        write_u8(character + 0x3B, 42);
    }
    // Writes the script word, spawns the pop-up and returns the number that the label was given to
    // show.
    int32_t spawned_value(int32_t word) {
        write_u32(sd + 0x64, static_cast<uint32_t>(word));
        call(game::counter_popup_spawn, character, 255u, 1u);
        return static_cast<int32_t>(read_u32(payload + 8));
    }
};

TEST_F(CounterPopup, ScriptWordScalesTheCounter) {
    struct Case {
        int32_t stat, word, shown;
    };
    // The expected values fit counter x (word + 1) / 3 for small words: 30 gives 10, 20 and 30 for
    // words 0, 1 and 2, and -30 with word -5 gives 40. 77 shows the counter as it is and 254 adds
    // 100. In the last case the product wraps to -2147483648 before it is divided, which gives
    // -715827882.
    for (const Case& c : {Case{30, 254, 130}, Case{30, -1, 0}, Case{30, 0, 10}, Case{30, 1, 20}, Case{30, 2, 30},
                          Case{30, 77, 30}, Case{-30, -5, 40}, Case{0x40000000, 1, -715827882}}) {
        SCOPED_TRACE(c.word);
        neighbours.fake(game::fn::func_150859AC, static_cast<gpr>(c.stat));
        EXPECT_EQ(spawned_value(c.word), c.shown);
    }
    const auto stat = neighbours.calls_to(game::fn::func_150859AC);
    ASSERT_FALSE(stat.empty());
    EXPECT_EQ(stat.back().words({"player", "field"}), (std::vector<uint32_t>{0, 6})) << "the first player's counter";
    neighbours.fake(game::fn::script_data, 0);
    EXPECT_EQ(spawned_value(254), 0) << "no script data shows 0";
}

// One spawn has to produce two objects, the lit model and the text label. The template bytes show
// what the model was told, and the payload shows what the label keeps.
TEST_F(CounterPopup, SpawnMakesTheModelAndALabelCarryingItsCharacter) {
    write_f32(game::counter_popup::model_vector, 2.5f);
    spawned_value(0);
    const auto lit = neighbours.calls_to(game::fn::lit_matrix_effect_create);
    ASSERT_EQ(lit.size(), 1u);
    EXPECT_EQ(lit[0].f32("value"), 1.0f);
    EXPECT_EQ(lit[0].u32("tag"), 255u);
    EXPECT_EQ(lit[0].u32("group"), 1u);
    ASSERT_EQ(template_seen.size(), 88u);
    EXPECT_EQ((std::vector<uint8_t>(template_seen.begin(), template_seen.begin() + 5)),
              (std::vector<uint8_t>{39, 255, 3, 1, 255}));
    EXPECT_EQ(template_seen[0x2D], 8);
    EXPECT_EQ(template_seen[0x40], 42);
    EXPECT_EQ(template_seen[0x41], 1);
    EXPECT_EQ(template_seen[0x3F], character & 0xFF);
    EXPECT_EQ(template_seen[0x44], 0x40) << "2.5 starts 0x4020";
    const auto cap = neighbours.calls_to(game::fn::caption_create);
    ASSERT_EQ(cap.size(), 1u);
    EXPECT_EQ((test::declared_words(cap[0], 0, 4))[0], 99u);
    EXPECT_EQ(cap[0].u32("lifetime"), 150u);
    EXPECT_EQ(cap[0].u32("block_size"), 16u);
    // The label stores both the character's address and its id. The address alone would not reveal
    // that the slot has since gone to another character.
    EXPECT_EQ(read_u32(payload), character);
    EXPECT_EQ(read_u8(payload + 4), 42);
    EXPECT_EQ(read_u16(payload + 12), 8);
    EXPECT_EQ(read_u16(payload + 14), 31);
}

TEST_F(CounterPopup, LabelFadesInItsLastEightTicksAndStopsWhenItsSlotIsReused) {
    spawned_value(2);
    struct Case {
        int16_t timer;
        uint32_t alpha;
    };
    // Below 8 ticks alpha is 31 times the timer, so 7 gives 217 and 1 gives 31. From 8 up it is
    // 255, and a negative timer counts as 0 instead of wrapping to a large alpha.
    for (const Case& c : {Case{150, 255}, Case{8, 255}, Case{7, 217}, Case{1, 31}, Case{0, 0}, Case{-3, 0}}) {
        SCOPED_TRACE(c.timer);
        neighbours.clear_calls();
        write_u16(label + 0x0E, static_cast<uint16_t>(c.timer));
        // print_text_cont gives no result: the draw hands on whatever the
        // text queue left in v0, so only the paths that refuse answer 0.
        call(game::counter_popup_label_draw, label);
        ASSERT_EQ(neighbours.count(game::fn::text_colour), 1u);
        EXPECT_EQ(neighbours.calls_to(game::fn::text_colour)[0].words({"r", "g", "b", "a"}),
                  (std::vector<uint32_t>{50, 125, 28, c.alpha}));
        EXPECT_EQ(neighbours.calls_to(game::fn::print_text_cont)[0].raw().args[1], 30u) << "the value after the format";
    }
    // The address is still the same but the id is now 43, so the label treats its character as
    // gone, returns 0 and prints nothing.
    write_u8(character + 0x3B, 43);
    neighbours.clear_calls();
    EXPECT_EQ(U32(call(game::counter_popup_label_draw, label)), 0u);
    EXPECT_EQ(neighbours.count(game::fn::print_text_cont), 0u);
    write_u8(character + 0x3B, 42);
    // The id matches again, but a zero first word means that the slot is empty, which has to stop
    // the label as well.
    write_u32(character, 0);
    EXPECT_EQ(U32(call(game::counter_popup_label_draw, label)), 0u);

    // The message code is cut to its low byte, so 0x158 is passed on as 0x58.
    call(game::counter_popup_label_message, label, 0x80440000u, 0x158u);
    const auto owner = neighbours.calls_to(game::fn::object_message_owner_helper);
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ((test::declared_words(owner[0], 0, 4)), (std::vector<uint32_t>{0x80440000, 0x58, payload, payload + 4}));
    EXPECT_EQ(owner[0].address("object"), label);
}

TEST_F(CounterPopup, ModelFacesTheCameraAboveItsCharacter) {
    neighbours.fake(game::fn::camera_yaw_360, [](uint8_t*, recomp_context* c) { c->f0.fl = 90.0f; });
    // The matrix has 1 on the diagonal, where i is a multiple of 5, and 0.5 elsewhere. That way
    // scaled, unscaled and replaced elements can be told apart.
    neighbours.fake(game::fn::mtx_from_angles, [this](uint8_t* mem, recomp_context* c) {
        for (uint32_t i = 0; i < 16; i++)
            game::write_f32(mem, neighbours.last(game::fn::mtx_from_angles).address("dst") + 4 * i,
                            i % 5 == 0 ? 1.0f : 0.5f);
    });
    write_u32(model + 0x4C, character);
    write_f32(character + 0x14, 1.0f);
    write_f32(character + 0x18, 2.0f);
    write_f32(character + 0x1C, 3.0f);
    write_f32(game::counter_popup::model_scale, 2.0f);
    write_u8(game::frame_parity, 1);
    call(game::counter_popup_model_step, model);
    const auto angles = neighbours.calls_to(game::fn::mtx_from_angles);
    ASSERT_EQ(angles.size(), 1u);
    // The model holds two matrices of 64 bytes from +0x7C, one for each parity. Parity 1 selects
    // the second.
    const vaddr m = model + 0x7C + 64;
    EXPECT_EQ(angles[0].address("dst"), m) << "the matrix of this frame's parity";
    // The heading is the camera's yaw of 90 plus a fixed 25.
    EXPECT_EQ(angles[0].f32("ry"), 115.0f);
    EXPECT_EQ(read_f32(m), 2.0f);
    // An off-diagonal 0.5 doubled by the model scale of 2 is 1, so the scale applies to whole rows
    // and not just to the diagonal.
    EXPECT_EQ(read_f32(m + 4), 1.0f);
    EXPECT_EQ(read_f32(m + 0x28), 2.0f);
    EXPECT_EQ(read_f32(m + 0x0C), 0.5f) << "the fourth column is not scaled";
    EXPECT_EQ(read_f32(m + 0x30), 1.0f);
    // The height is the character's y of 2 plus 120, while x and z are taken over unchanged as 1
    // and 3.
    EXPECT_EQ(read_f32(m + 0x34), 122.0f);
    EXPECT_EQ(read_f32(m + 0x38), 3.0f);
}

// ---- camera overlay broadcasts ----

class OverlayBroadcasts : public ScreenPassBase {};

TEST_F(OverlayBroadcasts, OverlaysOffReachesEveryKeeperInOrderThenClearsTheRadarFlag) {
    constexpr vaddr camera = 0x80450000, class_word = 0x800A8D70;
    const vaddr keepers[] = {game::fn::broadcast_event33_lights.address, game::fn::broadcast_event_table.address, game::fn::broadcast_event.address};
    // Each entry pairs a routine with the sum of the camera it was given and the message code. One
    // number thus checks both, and the vector keeps the order of the calls.
    std::vector<std::pair<vaddr, uint32_t>> seen;
    for (vaddr at : keepers) {
        neighbours.fake(at, [&seen, at](uint8_t* mem, recomp_context* c) {
            seen.push_back({at, game::read_u32(mem, U32(c->r4)) + U32(c->r5)});  // camera + code
        });
    }
    // The class-90 keeper is real: it asks the object lists for its class.
    enter(game::fn::broadcast_event33_group4.address, game::broadcast_event33_group4);
    // The class-90 step is observed one level deeper than the others, at the object lists it
    // calls. It is entered under its own address so that the sequence reads evenly.
    neighbours.fake(game::fn::object_broadcast_classes, [&seen, this](uint8_t* mem, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::object_broadcast_classes);
        seen.push_back({game::fn::broadcast_event33_group4.address,
                        game::read_u32(mem, received.address("data")) + received.u32("message")});
        EXPECT_EQ(game::read_u32(mem, received.address("classes")), 90u) << "the class game data names";
        EXPECT_EQ(received.u32("count"), 1u);
    });
    write_u32(class_word, 90);
    write_u8(game::hud_draw_state::radar_enabled, 1);
    call(game::broadcast_event33_all, camera);
    // The class-90 broadcast comes between the table's and the general one. The comparison is
    // exact, so an extra, missing or swapped step fails.
    EXPECT_EQ(seen, (std::vector<std::pair<vaddr, uint32_t>>{
                        {game::fn::broadcast_event33_lights.address, camera + 33}, {game::fn::broadcast_event_table.address, camera + 33}, {game::fn::broadcast_event33_group4.address, camera + 33},
                        {game::fn::broadcast_event.address, camera + 33}}));
    EXPECT_EQ(read_u8(game::hud_draw_state::radar_enabled), 0);

    // Cleared so that the second broadcast is judged by itself: code 70 reaches a single routine,
    // where code 33 reached four.
    seen.clear();
    call(game::broadcast_event_code70, camera);
    EXPECT_EQ(seen, (std::vector<std::pair<vaddr, uint32_t>>{{game::fn::broadcast_event_table.address, camera + 70}})) << "only the meter's keeper";
}

// ---- the camera-mode overlays ----

// One sprite asked of the template maker: its template as made, the
// arguments and where it was put.
struct MadeSprite {
    // The 88 template bytes as the sprite maker received them, kept by value so they stay readable
    // after the caller has returned.
    std::vector<uint8_t> t;
    uint32_t kind, size, tag, group;
    vaddr at;
    float f(uint32_t o) const {
        // Template floats are stored high byte first, so the word is put together byte by byte
        // whatever the byte order of the host.
        uint32_t w = uint32_t{t[o]} << 24 | uint32_t{t[o + 1]} << 16 | uint32_t{t[o + 2]} << 8 | t[o + 3];
        return std::bit_cast<float>(w);
    }
    uint16_t flags() const { return static_cast<uint16_t>(t[0x14] << 8 | t[0x15]); }
    // The colour starts at the odd offset 0x1B, so it is read as four single bytes and returned as
    // red, green, blue, alpha from the top.
    uint32_t colour() const { return uint32_t{t[0x1B]} << 24 | uint32_t{t[0x1C]} << 16 | uint32_t{t[0x1D]} << 8 | t[0x1E]; }
};

// Records every sprite that the overlay spawners ask for. The spawners run for real, while the
// sprite maker, the lens and the tint are fakes that return fixed addresses.
class CameraOverlays : public ScreenPassBase {
protected:
    static constexpr vaddr camera = 0x80440000, character = 0x80441000, sprites = 0x80460000;
    static constexpr vaddr lens = 0x80470000, tint = 0x80474000, viewports = 0x80478000;
    std::vector<MadeSprite> made;
    // Filled in by a test before it calls a spawner. The numbers count from 0 since made was last
    // cleared.
    std::vector<size_t> refused;  // indexes of the sprites the maker refuses
    void SetUp() override {
        ScreenPassBase::SetUp();
        neighbours.fake(game::fn::broadcast_event33_all);
        neighbours.fake(game::fn::camera_emitter_spawn);
        neighbours.fake(game::fn::light_class52_create, game::reg_of(lens));
        neighbours.fake(game::fn::effect_class90_create, game::reg_of(tint));
        neighbours.fake(game::fn::effect_template_create, [this](uint8_t* mem, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::effect_template_create);
            MadeSprite m{std::vector<uint8_t>(88), received.u32("behaviour"),
                         received.u32("tail"),     received.u32("tag"),
                         received.u32("group"),    sprites + 0x100 * static_cast<uint32_t>(made.size())};
            game::read_bytes(mem, received.address("source"), m.t.data(), 88);
            // A refused sprite is still recorded, with address 0. It uses up its number, so later
            // sprites keep the addresses they would have had anyway.
            const bool refuse = std::find(refused.begin(), refused.end(), made.size()) != refused.end();
            if (refuse) m.at = 0;
            made.push_back(m);
            c->r2 = game::reg_of(m.at);
        });
        // Camera 2 makes the view show in the results. With camera 0 a spawner that ignored the
        // camera would pass unnoticed.
        write_u8(camera + game::camera_overlay_set::camera_index, 2);
        write_u32(camera + game::camera_overlay_set::followed, character);
        write_u32(game::camera_overlay_set::last_view_index, 0);
        write_u32(game::hud_radar::viewports, viewports);
    }
    // Needed when a test goes through the mode dispatcher or the scripted set and wants to see the
    // sprites. A test that calls a spawner directly can do without it.
    void enter_spawners() {
        enter(game::fn::camera_overlay_reticle.address, game::camera_overlay_reticle);
        enter(game::fn::camera_overlay_reticle_wide.address, game::camera_overlay_reticle_wide);
        enter(game::fn::camera_overlay_crosshair.address, game::camera_overlay_crosshair);
        enter(game::fn::camera_overlay_scope_dial.address, game::camera_overlay_scope_dial);
        enter(game::fn::camera_overlay_scope_lens.address, game::camera_overlay_scope_lens);
        enter(game::fn::camera_overlay_class90.address, game::camera_overlay_class90);
        enter(game::fn::camera_overlay_meter.address, game::camera_overlay_meter);
        enter(game::fn::camera_overlay_side_gauges.address, game::camera_overlay_side_gauges);
        enter(game::fn::camera_overlay_heading_tapes.address, game::camera_overlay_heading_tapes);
        enter(game::fn::camera_overlay_edge_bars.address, game::camera_overlay_edge_bars);
        enter(game::fn::camera_overlay_scripted_set.address, game::camera_overlay_scripted_set);
    }
    vaddr payload_camera(const MadeSprite& m) { return read_u32(m.at + 0x70); }
    // The flag for the camera's view, one bit per view from bit 11 up. For view 2 that is bit 13,
    // or 0x2000.
    static constexpr uint16_t view_bit = 1u << (11 + 2);
};

// The spawners are replaced by fakes that write their name into one list, so each mode's whole
// sequence can be compared, including the removal of the old set in front.
TEST_F(CameraOverlays, EveryModeRemovesTheOldSetFirstThenStartsItsOwn) {
    std::vector<std::string> order;
    const std::pair<vaddr, const char*> names[] = {
        {game::fn::broadcast_event33_all.address, "off"},     {game::fn::camera_overlay_reticle.address, "reticle"},        {game::fn::camera_overlay_reticle_wide.address, "wide"},
        {game::fn::camera_overlay_crosshair.address, "crosshair"}, {game::fn::camera_overlay_scope_dial.address, "dial"},        {game::fn::camera_overlay_scope_lens.address, "lens"},
        {game::fn::camera_overlay_class90.address, "tint"},        {game::fn::camera_overlay_meter.address, "meter"},            {game::fn::camera_overlay_side_gauges.address, "gauges"},
        {game::fn::camera_overlay_heading_tapes.address, "tapes"}, {game::fn::camera_overlay_scripted_set.address, "scripted"}};
    for (const auto& named : names) {
        const bool meter = named.first == game::fn::camera_overlay_meter.address;
        neighbours.fake(named.first, [&order, name = std::string(named.second), meter](uint8_t*, recomp_context* c) {
            // The meter's name gets its kind from the second argument, so meter3 and meter2 in the
            // table also check which kind was asked for.
            order.push_back(meter ? name + std::to_string(U32(c->r5)) : name);
        });
    }
    // views is the last view index, so 0 stands for a single view. Only mode 27 depends on more
    // than the mode: further views swap the tapes and crosshair for the wide reticle, and room 39
    // replaces everything with the scripted set.
    struct Case {
        int32_t mode, views, room;
        std::vector<std::string> want;
    } cases[] = {
        {8, 0, 1, {"off", "reticle"}},
        {60, 0, 1, {"off", "reticle"}},
        {3, 0, 1, {"off", "reticle"}},
        {18, 0, 1, {"off"}},
        {24, 0, 1, {"off"}},
        {56, 0, 1, {"off"}},
        {59, 0, 1, {"off"}},
        {12, 0, 1, {"off", "lens", "tint"}},
        {22, 0, 1, {"off", "lens", "tint"}},
        {27, 0, 1, {"off", "tapes", "crosshair", "meter3", "gauges"}},
        {27, 1, 1, {"off", "wide", "meter3", "gauges"}},
        {27, 3, 1, {"off", "wide", "meter3", "gauges"}},
        {27, 0, 39, {"off", "scripted"}},
        {31, 0, 1, {"off", "meter2", "lens"}},
        {41, 0, 1, {"off", "meter2", "lens"}},
        {35, 0, 1, {"off", "meter1", "dial"}},
        {36, 0, 1, {"off", "meter0", "dial"}},
    };
    for (const Case& k : cases) {
        order.clear();
        write_u32(game::camera_overlay_set::last_view_index, static_cast<uint32_t>(k.views));
        write_u32(game::hud_draw_state::current_room, static_cast<uint32_t>(k.room));
        call(game::camera_mode_overlays_start, camera, static_cast<uint32_t>(k.mode));
        EXPECT_EQ(order, k.want) << "mode " << k.mode << ", views " << k.views << ", room " << k.room;
    }
    // The scripted room's set: hidden in cutscenes, no record, untagged, group 1.
    const auto scripted = neighbours.calls_to(game::fn::camera_overlay_scripted_set);
    ASSERT_EQ(scripted.size(), 1u);
    EXPECT_EQ(scripted[0].words({"hide", "tag", "group"}), (std::vector<uint32_t>{1, 0xFF, 1}));
    // The record argument may arrive as a full register value, so its low byte is compared as a
    // signed number.
    EXPECT_EQ(static_cast<int8_t>(scripted[0].u32("record")), -1);
    // Mode 27's gauges (twice outside the scripted room): sub-kind 1, hidden in cutscenes, no record, untagged.
    for (const auto& gauges : neighbours.calls_to(game::fn::camera_overlay_side_gauges)) {
        EXPECT_EQ(gauges.words({"sub_kind", "hide", "tag"}), (std::vector<uint32_t>{1, 1, 0xFF}));
        EXPECT_EQ(static_cast<int8_t>(gauges.u32("record")), -1);
    }
    // Three rows of the table start gauges, the ones for mode 27 in room 1 with last view 0, 1 and
    // 3.
    EXPECT_EQ(neighbours.count(game::fn::camera_overlay_side_gauges), 3u);
    // Every meter of a mode: hidden in cutscenes, no record, untagged.
    for (const auto& meter : neighbours.calls_to(game::fn::camera_overlay_meter)) {
        EXPECT_EQ(meter.words({"hide", "tag"}), (std::vector<uint32_t>{1, 0xFF}));
        EXPECT_EQ(static_cast<int8_t>(meter.u32("record")), -1);
    }
    // Mode 27's red tapes and crosshair, hidden in cutscenes and untagged.
    const auto red_set = [&](const auto& routine) {
        // The loop passes for a routine that was never called; that the calls happen at all is
        // settled by the sequences above.
        for (const auto& made_call : neighbours.calls_to(routine))
            EXPECT_EQ(made_call.words({"red", "green", "blue", "hide", "tag"}), (std::vector<uint32_t>{255, 0, 0, 1, 0xFF}));
    };
    red_set(game::fn::camera_overlay_heading_tapes);
    red_set(game::fn::camera_overlay_crosshair);
    for (const auto& wide : neighbours.calls_to(game::fn::camera_overlay_reticle_wide))
        EXPECT_EQ(wide.words({"red", "green", "blue"}), (std::vector<uint32_t>{255, 0, 0}));
    // The reticle, lens and dial of a mode never fade.
    const auto no_fade = [&](const auto& routine) {
        for (const auto& made_call : neighbours.calls_to(routine)) EXPECT_EQ(made_call.u32("fade"), 0u);
    };
    no_fade(game::fn::camera_overlay_reticle);
    no_fade(game::fn::camera_overlay_scope_lens);
    no_fade(game::fn::camera_overlay_scope_dial);
}

TEST_F(CameraOverlays, AnOwnerOfTheGunTypesForcesTheMode27SetAndNobodyFollowedStartsNothing) {
    constexpr vaddr owner_record = game::hud_radar::characters + 812 * 3;
    neighbours.fake_all(game::fn::camera_overlay_reticle, game::fn::camera_overlay_crosshair,
                        game::fn::camera_overlay_heading_tapes, game::fn::camera_overlay_meter,
                        game::fn::camera_overlay_side_gauges, game::fn::camera_overlay_scripted_set);
    // The owner byte counts from 1, so 4 refers to record 3, the one owner_record points at.
    write_u8(character + game::camera_overlay_set::owner, 4);
    for (uint8_t type : {35, 138}) {
        write_u8(owner_record + 4, type);
        // Counted before and after, because the call log runs on through the whole test.
        const size_t crosshairs = neighbours.count(game::fn::camera_overlay_crosshair);
        // Mode 8 alone would start the reticle, so a crosshair here can only come from the owner's
        // type.
        call(game::camera_mode_overlays_start, camera, 8u);
        EXPECT_EQ(neighbours.count(game::fn::camera_overlay_crosshair) - crosshairs, 1u) << int(type);
    }
    write_u8(owner_record + 4, 34);
    call(game::camera_mode_overlays_start, camera, 27u);
    EXPECT_EQ(neighbours.count(game::fn::camera_overlay_reticle), 0u) << "mode 27 as reported";
    call(game::camera_mode_overlays_start, camera, 9u);
    EXPECT_EQ(neighbours.count(game::fn::camera_overlay_reticle), 1u) << "another owner type keeps the mode";

    const size_t offs = neighbours.count(game::fn::broadcast_event33_all), spawned = neighbours.calls().size();
    // Without a followed character there is no one the overlays could belong to. The old set is
    // still removed first, which leaves that broadcast as the single new call.
    write_u32(camera + game::camera_overlay_set::followed, 0);
    call(game::camera_mode_overlays_start, camera, 9u);
    EXPECT_EQ(neighbours.count(game::fn::broadcast_event33_all) - offs, 1u) << "the old set still goes";
    EXPECT_EQ(neighbours.calls().size() - spawned, 1u) << "and no set starts";
}

// Mode 27 in split views hands the wide reticle its camera and the colour
// red as three words of their own: the sprite it makes is red.
TEST_F(CameraOverlays, SplitViewsWideReticleIsRed) {
    // Runs the dispatcher into the real spawners, since the point is how the colour travels from
    // one to the other and ends up in the template.
    enter_spawners();
    write_u32(game::camera_overlay_set::last_view_index, 1);
    write_u32(game::hud_draw_state::current_room, 1);
    call(game::camera_mode_overlays_start, camera, 27u);
    // The wide reticle is recognised by its texture 180. Mode 27 makes other sprites too, and
    // their number and order do not matter here.
    const auto wide = std::find_if(made.begin(), made.end(), [](const MadeSprite& m) { return m.t[0x10] == 180; });
    ASSERT_NE(wide, made.end()) << "the wide reticle";
    EXPECT_EQ(wide->colour(), 0xFF0000B4u) << "red, green 0, blue 0, alpha 180";
    EXPECT_EQ(payload_camera(*wide), camera);
}

TEST_F(CameraOverlays, ReticleSizeByViewsAndEverySpriteCarriesItsCameraAndView) {
    // A last view index of 0 or below gives a half size of 12, and anything above 0 gives 24.
    for (auto [views, half] : {std::pair{0, 12.0f}, {-1, 12.0f}, {1, 24.0f}, {3, 24.0f}}) {
        made.clear();
        write_u32(game::camera_overlay_set::last_view_index, static_cast<uint32_t>(views));
        call(game::camera_overlay_reticle, camera, 1u);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_FLOAT_EQ(made[0].f(0x08), half) << views;
        EXPECT_FLOAT_EQ(made[0].f(0x0C), half) << views;
    }
    // m refers to an element of made, so all checks that use it have to come before the vector is
    // cleared.
    const MadeSprite& m = made[0];
    EXPECT_EQ(m.kind, 4u) << "fading";
    EXPECT_EQ(m.flags(), 0x50 | view_bit);
    EXPECT_EQ(m.colour(), 0xFFC80082u);
    EXPECT_EQ(m.t[0x10], 100);
    EXPECT_EQ(m.t[0x44], 2) << "drawn in its camera's view";
    EXPECT_EQ(m.t[0x1A], 7);
    EXPECT_EQ(read_u32(m.at + 0x70), camera);
    // The payload keeps the alpha the sprite is meant to reach. 130 is the same number as the 0x82
    // in the template's colour.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, m.at + 0x78), 130.0f);
    EXPECT_EQ(std::vector<uint32_t>({m.size, m.tag, m.group}), (std::vector<uint32_t>{88, 255, 1}));
    made.clear();
    call(game::camera_overlay_reticle, camera, 0u);
    EXPECT_EQ(made.at(0).kind, 0u) << "no fade";
}

TEST_F(CameraOverlays, CrosshairIsNinePiecesInTheCallersColourAndARefusedOneIsSkipped) {
    // Refusing the third sprite tests the middle of the set: the later pieces must still be made,
    // and this one must not be given a payload.
    refused = {2};
    test::watch_library_copies(neighbours);
    call(game::camera_overlay_crosshair, camera, 0u, 50u, 255u, 1u, 7u);
    ASSERT_EQ(made.size(), 9u) << "the set goes on past a refused sprite";
    // Each payload made goes in with memcpy after its sprite; none for the refused one.
    std::vector<std::string> payloads;
    for (size_t i = 0; i < 9; i++) {
        if (i != 2) payloads.push_back(test::library_copy(made[i].at + 0x70, test::on_stack, 88));
    }
    EXPECT_EQ(test::library_copies(neighbours, stack_top), payloads);
    // One centre piece, four at 55 along the axes and four at 44 on the diagonals. Three textures
    // serve all eight outer pieces, and flips 2 and 4 mirror them into place.
    const struct { float x, y, half; uint8_t texture; uint16_t flips; } want[] = {
        {0, 0, 12, 100, 0},       {55, 0, 7, 157, 0},    {-55, 0, 7, 157, 2},  {0, 55, 7, 156, 4}, {0, -55, 7, 156, 0},
        {44, 44, 6, 158, 6},      {-44, 44, 6, 158, 4},  {-44, -44, 6, 158, 0}, {44, -44, 6, 158, 2}};
    for (size_t i = 0; i < 9; i++) {
        const MadeSprite& m = made[i];
        EXPECT_FLOAT_EQ(m.f(0x00), want[i].x) << i;
        EXPECT_FLOAT_EQ(m.f(0x04), want[i].y) << i;
        EXPECT_FLOAT_EQ(m.f(0x08), want[i].half) << i;
        EXPECT_EQ(m.t[0x10], want[i].texture) << i;
        EXPECT_EQ(m.flags(), 0x50 | view_bit | want[i].flips) << i;
        EXPECT_EQ(m.colour(), 0x0032FFB4u) << i;
        EXPECT_EQ(m.tag, 7u) << i;
        // The refused sprite has address 0, so there is no payload to look at.
        if (m.at != 0) {
            EXPECT_EQ(payload_camera(m), camera) << i;
        }
    }
    // The third sprite would have been at sprites + 0x200. The word staying 0 shows that nothing
    // was written there in spite of the refusal.
    EXPECT_EQ(read_u32(sprites + 0x200 + 0x70), 0u) << "no payload where the sprite was refused";
    made.clear();
    call(game::camera_overlay_crosshair, camera, 255u, 0u, 0u, 0u, 255u);
    EXPECT_EQ(made.at(0).flags(), 0x10 | view_bit) << "not hidden in cutscenes unless asked";
}

TEST_F(CameraOverlays, MeterTakesItsKindsRowAndItsBorderIsLargerWithoutAnUpdate) {
    namespace co = game::camera_overlay_set;
    constexpr uint32_t k = 2;
    // The tables are indexed by kind with different strides: 4 bytes for the sizes and position, 8
    // for the level range, which has two entries per kind, and 16 for the four colour floats.
    write_f32(co::meter_half_width + 4 * k, 10.0f);
    write_f32(co::meter_half_height + 4 * k, 40.0f);
    write_f32(co::meter_x + 4 * k, -120.0f);
    write_f32(co::meter_level_min + 8 * k, -7.0f);
    write_f32(co::meter_level_min + 8 * k + 4, -9.0f);
    write_f32(co::meter_level_scale + 8 * k + 4, 0.25f);
    // A border channel just below zero truncates toward zero to 0, not to all ones.
    const float base[] = {200.9f, 300.0f, 16.0f, 130.0f}, border[] = {-0.5f, 2.0f, 3.0f, 4.0f};
    for (uint32_t i = 0; i < 4; i++) {
        write_f32(co::meter_base_colours + 16 * k + 4 * i, base[i]);
        write_f32(co::meter_border_colours + 16 * k + 4 * i, border[i]);
    }
    write_u32(co::last_view_index, 1);
    call(game::camera_overlay_meter, camera, k, 0u, 5u, 9u);
    ASSERT_EQ(made.size(), 2u);
    const MadeSprite &meter = made[0], &frame = made[1];
    EXPECT_EQ(std::vector<uint32_t>({meter.kind, meter.tag, meter.group}), (std::vector<uint32_t>{8, 9, 1}));
    EXPECT_EQ(std::vector<uint32_t>({frame.kind, frame.tag, frame.group}), (std::vector<uint32_t>{0, 9, 0}));
    EXPECT_FLOAT_EQ(meter.f(0x00), -120.0f);
    EXPECT_FLOAT_EQ(meter.f(0x08), 10.0f);
    EXPECT_FLOAT_EQ(frame.f(0x08), 12.0f);
    // The border is 2 larger than the meter in each half dimension: 10 becomes 12 and 40 becomes
    // 42.
    EXPECT_FLOAT_EQ(frame.f(0x0C), 42.0f);
    EXPECT_EQ(meter.t[0x10], 255);
    // Each channel is cut to a whole number and then to a byte: 200.9 gives 200, and 300 gives 300
    // - 256 = 44, or 0x2C.
    EXPECT_EQ(meter.colour(), 0xC82C1082u) << "truncated, low eight bits";
    EXPECT_EQ(frame.colour(), 0x00020304u);
    const vaddr p = meter.at + 0x70;
    EXPECT_EQ(read_u8(p + co::p_flags), co::from_record);
    EXPECT_EQ(read_u8(p + co::p_sub_kind), 3);
    EXPECT_EQ(read_u8(frame.at + 0x70 + co::p_sub_kind), 0);
    EXPECT_EQ(read_u8(p + co::p_record), 5);
    EXPECT_FLOAT_EQ(game::read_f32(rdram, p + co::p_level_min), -9.0f) << "two views: the second entry";
    EXPECT_FLOAT_EQ(game::read_f32(rdram, p + co::p_level_scale), 0.25f);
    // The payload's half height is the meter's 40 less 1.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, p + co::p_meter_half), 39.0f);
    // Unlike the sprite's colour bytes the payload keeps the untruncated float, so later blending
    // starts from the exact value.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, p + co::p_base_colour), 200.9f);

    made.clear();
    write_u32(co::last_view_index, 2);
    // All ones is record -1, meaning no record. The flag for reading the level from a record stays
    // clear.
    call(game::camera_overlay_meter, camera, k, 1u, 0xFFFFFFFFu, 9u);
    EXPECT_EQ(read_u8(made.at(0).at + 0x70 + co::p_flags), 0) << "the camera drives the level";
    EXPECT_FLOAT_EQ(game::read_f32(rdram, made[0].at + 0x70 + co::p_level_min), -7.0f) << "three views: the first";
    EXPECT_EQ(made[0].flags(), 0x50 | view_bit);
}

TEST_F(CameraOverlays, EdgeBarsAndGaugesLieWhereTheirUpdatesExpectThem) {
    namespace co = game::camera_overlay_set;
    for (uint32_t i = 0; i < 4; i++) write_u8(co::edge_bar_textures + i, static_cast<uint8_t>(60 + i));
    call(game::camera_overlay_edge_bars, camera, 0u, 0xFFu, 255u);
    ASSERT_EQ(made.size(), 8u);
    // The four bars are 71.5 apart and lie evenly about the centre, -107.25 to 107.25. The top and
    // bottom rows share these positions and the four textures.
    const float xs[] = {-107.25f, -35.75f, 35.75f, 107.25f};
    for (size_t i = 0; i < 8; i++) {
        const MadeSprite& m = made[i];
        const bool top = i < 4;
        EXPECT_FLOAT_EQ(m.f(0x00), xs[i % 4]) << i;
        EXPECT_FLOAT_EQ(m.f(0x04), top ? -90.0f : 92.0f) << i;
        EXPECT_EQ(m.t[0x10], 60 + i % 4) << i;
        // The bottom row differs from the top by flag 4 and by its sub-kind, 5 instead of 4.
        EXPECT_EQ(m.flags(), top ? 0x30 : 0x34) << "class 87, no view bit; " << i;
        EXPECT_EQ(m.kind, 11u) << i;
        EXPECT_EQ(read_u8(m.at + 0x70 + co::p_sub_kind), top ? 4 : 5) << i;
    }
    made.clear();
    call(game::camera_overlay_side_gauges, camera, 2u, 0u, 0xFFu, 255u);
    ASSERT_EQ(made.size(), 4u);
    // Each side has two sprites in the same place with different textures, one starting opaque and
    // one at alpha 0. The pair can then be faded from one picture to the other.
    const struct { float x; uint8_t texture, alpha, side; uint16_t flags; } want[] = {
        {88, 123, 255, 0, 0x32}, {88, 124, 0, 0, 0x32}, {-88, 123, 255, 1, 0x30}, {-88, 124, 0, 1, 0x30}};
    for (size_t i = 0; i < 4; i++) {
        const MadeSprite& m = made[i];
        EXPECT_FLOAT_EQ(m.f(0x00), want[i].x) << i;
        EXPECT_FLOAT_EQ(m.f(0x04), 91.0f) << i;
        EXPECT_EQ(m.t[0x10], want[i].texture) << i;
        EXPECT_EQ(m.t[0x1E], want[i].alpha) << i;
        EXPECT_EQ(m.flags(), want[i].flags | view_bit) << i;
        EXPECT_EQ(std::vector<uint32_t>({m.kind, m.group}), (std::vector<uint32_t>{5, 0})) << i;
        EXPECT_EQ(read_u8(m.at + 0x70 + co::p_side), want[i].side) << i;
        EXPECT_EQ(read_u8(m.at + 0x70 + co::p_sub_kind), 2) << i;
    }
}

// Every overlay sprite carries the shared template values, and each spawner
// its own render mode, combiner and +0x41.
TEST_F(CameraOverlays, EverySpriteCarriesTheSharedValuesAndItsSpawnersModes) {
    // Lists every spawner with the modes that belong to it. All other template values are the same
    // for all of them and are checked once in the loop below.
    const struct {
        const char* name;
        std::function<void()> spawn;
        uint32_t render, combiner;
        uint8_t b41;
    } spawners[] = {
        {"reticle", [&] { call(game::camera_overlay_reticle, camera, 1u); }, 8, 68, 10},
        {"wide", [&] { call(game::camera_overlay_reticle_wide, camera, 1u, 2u, 3u); }, 8, 68, 10},
        {"crosshair", [&] { call(game::camera_overlay_crosshair, camera, 1u, 2u, 3u, 0u, 255u); }, 8, 68, 10},
        {"dial", [&] { call(game::camera_overlay_scope_dial, camera, 0u); }, 8, 68, 10},
        {"lens frames", [&] { call(game::camera_overlay_scope_lens, camera, 0u); }, 8, 68, 10},
        {"meter", [&] { call(game::camera_overlay_meter, camera, 1u, 0u, 0xFFu, 255u); }, 8, 84, 10},
        {"gauges", [&] { call(game::camera_overlay_side_gauges, camera, 1u, 0u, 0xFFu, 255u); }, 7, 34, 7},
        {"tapes", [&] { call(game::camera_overlay_heading_tapes, camera, 1u, 2u, 3u, 0u, 255u); }, 8, 68, 10},
        {"bars", [&] { call(game::camera_overlay_edge_bars, camera, 0u, 0xFFu, 255u); }, 8, 19, 0},
    };
    const auto word = [](const MadeSprite& m, uint32_t o) {
        return uint32_t{m.t[o]} << 24 | uint32_t{m.t[o + 1]} << 16 | uint32_t{m.t[o + 2]} << 8 | m.t[o + 3];
    };
    const auto half = [](const MadeSprite& m, uint32_t o) { return static_cast<uint16_t>(m.t[o] << 8 | m.t[o + 1]); };
    for (const auto& k : spawners) {
        SCOPED_TRACE(k.name);
        made.clear();
        k.spawn();
        // Without this a spawner that made no sprite would pass, because the loop over made would
        // have nothing to check.
        ASSERT_FALSE(made.empty());
        for (const MadeSprite& m : made) {
            EXPECT_EQ(half(m, 0x12), 300u) << "the lifetime";
            EXPECT_EQ(half(m, 0x16), 1u);
            EXPECT_EQ(half(m, 0x18), 255u);
            EXPECT_EQ(m.t[0x1A], 7u) << "the message kind";
            for (uint32_t o = 0x1F; o <= 0x23; o++) EXPECT_EQ(m.t[o], 255u) << o;
            EXPECT_EQ(word(m, 0x24), 0u);
            EXPECT_EQ(word(m, 0x28), 0x00200004u) << "geometry bits set";
            EXPECT_EQ(word(m, 0x2C), 0x001F0601u) << "geometry bits cleared";
            EXPECT_EQ(word(m, 0x38), 128u);
            EXPECT_EQ(word(m, 0x3C), 32u);
            EXPECT_EQ(m.t[0x40], 0u);
            EXPECT_EQ(m.t[0x44], 2u) << "the camera's view";
            // These three are the values that differ by spawner. The gauges, for example, use
            // render mode 7 and combiner 34 where the reticle uses 8 and 68.
            EXPECT_EQ(std::vector<uint32_t>({word(m, 0x30), word(m, 0x34), m.t[0x41]}),
                      (std::vector<uint32_t>{k.render, k.combiner, k.b41}));
        }
    }
}

TEST_F(CameraOverlays, TheHeadingAndPitchTapesTakeTheirSizesAndScalesFromGameData) {
    namespace co = game::camera_overlay_set;
    // Four different numbers, so a size or scale that ends up in the other tape or the other
    // direction is noticed.
    write_f32(co::heading_scale, 0.5f);
    write_f32(co::heading_half_height, 6.5f);
    write_f32(co::pitch_scale, 0.25f);
    write_f32(co::pitch_half_width, 7.5f);
    call(game::camera_overlay_heading_tapes, camera, 10u, 20u, 30u, 1u, 9u);
    ASSERT_EQ(made.size(), 2u);
    const struct {
        float x, y, half_w, half_h;
        uint8_t texture;
        // Each tape scales its texture along its own direction and leaves 1 in the other: the
        // heading tape in x, the pitch tape in y.
        float scale_x, scale_y;
    } want[] = {{0.0f, -37.0f, 28.0f, 6.5f, 154, 0.5f, 1.0f}, {-37.0f, 0.0f, 7.5f, 28.0f, 155, 1.0f, 0.25f}};
    for (size_t i = 0; i < 2; i++) {
        const MadeSprite& m = made[i];
        SCOPED_TRACE(i);
        EXPECT_EQ((std::vector<float>{m.f(0x00), m.f(0x04), m.f(0x08), m.f(0x0C), m.f(0x48), m.f(0x4C), m.f(0x50), m.f(0x54)}),
                  (std::vector<float>{want[i].x, want[i].y, want[i].half_w, want[i].half_h, want[i].scale_x, want[i].scale_y,
                                      0.0f, 0.0f}));
        EXPECT_EQ(m.t[0x10], want[i].texture);
        EXPECT_EQ(m.flags(), 0x390 | 0x40 | view_bit);
        EXPECT_EQ(m.colour(), 0x0A141E82u) << "the caller's colour, alpha 130";
        EXPECT_EQ(std::vector<uint32_t>({m.kind, m.size, m.tag, m.group}), (std::vector<uint32_t>{9, 88, 9, 1}));
        EXPECT_EQ(payload_camera(m), camera);
        EXPECT_FLOAT_EQ(game::read_f32(rdram, m.at + co::payload + co::p_alpha_target), 130.0f);
    }
}

// The gauges and the edge bars read their level range from two-entry tables:
// the second entry with exactly two views, the first otherwise.
TEST_F(CameraOverlays, GaugesAndBarsTakeTheirLevelRangeByTheCountOfViews) {
    namespace co = game::camera_overlay_set;
    // Laid out as minimum for one view and for two, then scale for one view and for two, first for
    // the gauges and then for the bars.
    const float tables[] = {-11.0f, -12.0f, 0.5f, 0.75f, -21.0f, -22.0f, 1.5f, 1.75f};
    const vaddr at[] = {co::gauge_level_min, co::gauge_level_min + 4, co::gauge_level_scale, co::gauge_level_scale + 4,
                        co::bar_level_min,   co::bar_level_min + 4,   co::bar_level_scale,   co::bar_level_scale + 4};
    for (size_t i = 0; i < 8; i++) write_f32(at[i], tables[i]);
    for (int32_t views : {0, 1, 3}) {
        SCOPED_TRACE(views);
        const size_t e = views == 1 ? 1 : 0;
        write_u32(co::last_view_index, static_cast<uint32_t>(views));
        made.clear();
        call(game::camera_overlay_side_gauges, camera, 1u, 0u, 6u, 255u);
        call(game::camera_overlay_edge_bars, camera, 0u, 6u, 255u);
        ASSERT_EQ(made.size(), 12u);
        for (size_t n = 0; n < made.size(); n++) {
            const vaddr p = made[n].at + co::payload;
            // The first four sprites are gauges and read from entry 0, the eight bars from entry
            // 4. For a bar with two views e is 1, so the minimum is entry 5, -22, and the scale is
            // entry 7, 1.75.
            const size_t t = n < 4 ? 0 : 4;
            EXPECT_EQ((std::vector<float>{read_f32(p + co::p_level_min), read_f32(p + co::p_level_max), read_f32(p + co::p_level_scale)}),
                      (std::vector<float>{tables[t + e], 0.0f, tables[t + 2 + e]})) << n;
            EXPECT_EQ(read_u8(p + co::p_flags) & co::from_record, co::from_record) << n;
            EXPECT_EQ(read_u8(p + co::p_record), 6u) << n;
        }
    }
}

// Runs the lens and tint spawners once outside and once inside multiplayer. The frame sprites
// appear both times, while the lens and the tint take turns.
TEST_F(CameraOverlays, ScopeFramesAlwaysTheLensAloneAndTheTintInMultiplayer) {
    constexpr vaddr view = viewports + 384 * 2;
    // The lens starts 12 to the left of and above the centre, cut to whole pixels: 100.7 - 12
    // gives column 88, and 80 - 12 = 68 rows of 320 give the offset.
    write_f32(view + 0x34, 100.7f);
    write_f32(view + 0x38, 80.0f);
    std::vector<uint8_t> header;
    neighbours.fake(game::fn::light_class52_create, [&](uint8_t* mem, recomp_context* c) {
        // Only the first 8 bytes of the template are kept, the ones checked at the end. They are
        // read while the call is running.
        header = test::bytes_at(mem, neighbours.last(game::fn::light_class52_create).address("templ"), 8);
        c->r2 = game::reg_of(lens);
    });
    test::watch_library_copies(neighbours);
    std::vector<std::string> copies;
    for (bool multiplayer : {false, true}) {
        made.clear();
        write_u8(game::hud_draw_state::multiplayer_mode, multiplayer ? 1 : 0);
        // Clears the camera words of both objects, so a value seen after the second round cannot
        // be left over from the first.
        write_u32(lens + game::scope_lens::camera, 0);
        write_u32(tint + 0x20, 0);
        call(game::camera_overlay_scope_lens, camera, 1u);
        // The four frame payloads, then outside multiplayer the lens's five
        // words as one block from the stack.
        for (const MadeSprite& m : made) copies.push_back(test::library_copy(m.at + 0x70, test::on_stack, 88));
        if (!multiplayer) copies.push_back(test::library_copy(lens + game::scope_lens::camera, test::on_stack, 20));
        // The copy log is not cleared between the rounds, so the expected list grows with it: five
        // copies after the first round and nine after the second.
        EXPECT_EQ(test::library_copies(neighbours, stack_top), copies) << multiplayer;
        call(game::camera_overlay_class90, camera);
        ASSERT_EQ(made.size(), 4u) << multiplayer;
        const uint16_t flips[] = {6, 4, 0, 2};
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(made[i].flags(), 0x50 | view_bit | flips[i]) << i;
            EXPECT_EQ(made[i].t[0x10], 101) << "one view";
            EXPECT_EQ(made[i].kind, 4u);
        }
        EXPECT_EQ(neighbours.count(game::fn::light_class52_create), 1u) << "the lens only outside multiplayer";
        EXPECT_EQ(neighbours.count(game::fn::effect_class90_create), multiplayer ? 1u : 0u);
        // The tint is a general effect with no camera of its own in the call, so the camera word
        // is put in afterwards, at +0x20.
        EXPECT_EQ(read_u32(tint + 0x20), multiplayer ? camera : 0u);
        EXPECT_EQ(read_u32(lens + game::scope_lens::camera), multiplayer ? 0u : camera);
    }
    // Hidden in cutscenes, skipped on its first frame and tied to view 0's
    // iris and fade; no update; pass kind 1; 300 ticks that do not count; message kind 1.
    using F = test::DescriptorField;
    test::expect_fields(header, {{0x00, F::u8, 14}, {0x01, F::s8, -1}, {0x02, F::u8, 1}, {0x04, F::s16, 300}, {0x06, F::u8, 1}});
    const auto lens_call = neighbours.calls_to(game::fn::light_class52_create).at(0);
    // Of the 1176 bytes, 24 x 24 x 2 = 1152 are needed for the saved square, which lies inside the
    // lens object itself.
    EXPECT_EQ(std::vector<uint32_t>({lens_call.u32("size"), lens_call.u32("tag"), lens_call.u32("group")}),
              (std::vector<uint32_t>{1176, 255, 1}));
    EXPECT_EQ(read_u32(lens + game::scope_lens::viewport), view);
    EXPECT_EQ(read_u32(lens + game::scope_lens::square), lens + game::scope_lens::saved);
    EXPECT_EQ(read_u32(lens + game::scope_lens::left_column), 88u);
    EXPECT_EQ(read_u32(lens + game::scope_lens::top_offset), 68u * 320u);
    const auto tint_call = neighbours.calls_to(game::fn::effect_class90_create).at(0);
    EXPECT_EQ(std::vector<uint32_t>({tint_call.u32("kind"), tint_call.u32("red"), tint_call.u32("green"), tint_call.u32("blue"),
                                     tint_call.u32("view"), tint_call.u32("extra")}),
              (std::vector<uint32_t>{0, 0, 255, 0, 2, 4})) << "a green tint of view 2 with the camera word";
    made.clear();
    write_u32(game::camera_overlay_set::last_view_index, 1);
    call(game::camera_overlay_scope_lens, camera, 1u);
    ASSERT_EQ(made.size(), 4u);
    for (const MadeSprite& m : made) EXPECT_EQ(m.t[0x10], 114) << "more than one view";
}

// One view and two views each take their own frame texture, dial range and
// scale; the twelve dots are the same otherwise.
TEST_F(CameraOverlays, TheScopeDialByTheCountOfViews) {
    namespace co = game::camera_overlay_set;
    // The two scales differ, so the test can see which one was read. The step and the last level
    // are the same for both cases.
    write_f32(co::dial_angle_step, 0.5f);
    write_f32(co::dial_scale, 3.0f);
    write_f32(co::dial_scale_two_views, 7.0f);
    write_f32(co::dial_last_level, 0.75f);
    const struct {
        int32_t last_view;
        uint8_t frame_texture;
        float level_min, scale;
    } cases[] = {{0, 93, -50.0f, 3.0f}, {1, 115, -62.0f, 7.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.last_view);
        made.clear();
        write_u32(co::last_view_index, static_cast<uint32_t>(k.last_view));
        call(game::camera_overlay_scope_dial, camera, 0u);
        ASSERT_EQ(made.size(), 16u) << "four frames, twelve dots";
        // Four quarters of 50 x 50 pixels meet in the centre, each with a half size of 25. The
        // flips turn one corner picture into all four corners.
        const float frame_at[4][2] = {{25, 25}, {-25, 25}, {-25, -25}, {25, -25}};
        const uint16_t flips[] = {6, 4, 0, 2};
        for (size_t i = 0; i < 4; i++) {
            const MadeSprite& m = made[i];
            EXPECT_EQ(m.t[0x10], k.frame_texture) << i;
            EXPECT_EQ((std::vector<float>{m.f(0x00), m.f(0x04), m.f(0x08), m.f(0x0C)}),
                      (std::vector<float>{frame_at[i][0], frame_at[i][1], 25.0f, 25.0f})) << i;
            EXPECT_EQ(m.flags(), 0x50 | view_bit | flips[i]) << i;
            EXPECT_EQ(m.colour(), 0x00FF0082u) << i;
            EXPECT_EQ(m.kind, 0u) << "no fade; " << i;
        }
        for (size_t n = 0; n < 12; n++) {
            // The dots come after the four frames, so dot n is sprite 4 + n.
            const MadeSprite& m = made[4 + n];
            EXPECT_EQ(std::vector<uint32_t>({m.kind, m.size, m.tag, m.group, m.t[0x10]}),
                      (std::vector<uint32_t>{7, 88, 255, 1, 153})) << n;
            EXPECT_EQ((std::vector<float>{m.f(0x00), m.f(0x04), m.f(0x08), m.f(0x0C)}),
                      (std::vector<float>{0.0f, 0.0f, 3.0f, 3.0f})) << n;
            EXPECT_EQ(m.flags(), 0x50 | view_bit) << n;
            EXPECT_EQ(m.colour(), 0x00FF0082u) << n;
            const vaddr p = m.at + co::payload;
            EXPECT_EQ(read_u32(p + co::p_camera), camera) << n;
            // The base angle grows by the step from dot to dot: with 0.5, dot 0 is at 0 and dot 11
            // at 5.5. Alpha starts at 0 and has 130 as its goal.
            EXPECT_EQ((std::vector<float>{read_f32(p + co::p_alpha), read_f32(p + co::p_alpha_target), read_f32(p + co::p_level_min),
                                          read_f32(p + co::p_level_max), read_f32(p + co::p_level_scale),
                                          read_f32(p + co::p_base_angle), read_f32(p + co::p_last_level)}),
                      (std::vector<float>{0.0f, 130.0f, k.level_min, 0.0f, k.scale, 0.5f * static_cast<float>(n), 0.75f}))
                << n;
        }
    }
}

TEST_F(CameraOverlays, DialDotsStepTheirAngleAndTheScriptedSetIsBlueAndLightsTheHudInRoom39) {
    namespace co = game::camera_overlay_set;
    write_f32(co::dial_angle_step, 0.5f);
    write_f32(co::dial_scale, 3.0f);
    // Three views are the mixed case. The frame texture is the split-view one, 115, yet the level
    // range and scale are those of a single view, because they change for exactly two views.
    write_u32(co::last_view_index, 2);
    call(game::camera_overlay_scope_dial, camera, 0u);
    ASSERT_EQ(made.size(), 16u);
    EXPECT_EQ(made[0].t[0x10], 115) << "split views";
    for (size_t k = 0; k < 12; k++) {
        const vaddr p = made[4 + k].at + 0x70;
        EXPECT_EQ(made[4 + k].kind, 7u);
        EXPECT_FLOAT_EQ(game::read_f32(rdram, p + co::p_base_angle), 0.5f * static_cast<float>(k));
        EXPECT_FLOAT_EQ(game::read_f32(rdram, p + co::p_level_min), -50.0f);
        EXPECT_FLOAT_EQ(game::read_f32(rdram, p + co::p_level_scale), 3.0f);
    }

    enter_spawners();
    // Only entry 4 gets a value, so finding 77 in the first sprite proves which kind of meter the
    // scripted set asked for.
    write_f32(co::meter_x + 4 * 4, 77.0f);  // the meter of kind 4 only
    for (int32_t room : {38, 39}) {
        made.clear();
        // Set back to 0 in each round. Otherwise the flag from one room could pass for the result
        // of the next.
        write_u8(game::hud_draw_state::radar_enabled, 0);
        write_u32(game::hud_draw_state::current_room, static_cast<uint32_t>(room));
        write_u32(co::last_view_index, 0);
        call(game::camera_overlay_scripted_set, camera, 1u, 3u, 42u, 6u);
        // Meter and border, two tapes, nine crosshair pieces, eight bars, four gauges.
        ASSERT_EQ(made.size(), 2u + 2u + 9u + 8u + 4u);
        EXPECT_EQ(made[2].colour(), 0x0032FF82u) << "blue tapes";
        EXPECT_EQ(made[4].colour(), 0x0032FFB4u) << "blue crosshair";
        EXPECT_FLOAT_EQ(made[0].f(0x00), 77.0f) << "the meter of kind 4";
        for (size_t i = made.size() - 4; i < made.size(); i++) {
            EXPECT_EQ(read_u8(made[i].at + 0x70 + co::p_sub_kind), 2) << "gauges of sub-kind 2, " << i;
        }
        for (const MadeSprite& m : made) {
            EXPECT_EQ(m.tag, 42u);
            EXPECT_NE(m.flags() & 0x40, 0) << "hidden in cutscenes";
        }
        EXPECT_EQ(read_u8(made[0].at + 0x70 + co::p_flags), co::from_record);
        // The sprites are the same in both rooms. Room 39 differs from 38 just in this flag.
        EXPECT_EQ(read_u8(game::hud_draw_state::radar_enabled), room == 39 ? 1 : 0);
    }
    const auto watch = neighbours.calls_to(game::fn::camera_emitter_spawn).at(0);
    EXPECT_EQ(std::vector<uint32_t>({watch.address("camera"), watch.u32("tag"), watch.u32("group")}),
              (std::vector<uint32_t>{camera, 42, 6}));
}

// ---- what keeps the camera overlays alive ----

class CameraOverlayHandlers : public ScreenPassBase {
protected:
    // The sprite's payload p starts at +0x70 and leads to the camera. From there the player state
    // can be reached directly, and also by way of the followed character.
    static constexpr vaddr sprite = 0x80440000, p = sprite + 0x70, camera = 0x80441000, other = 0x80442000;
    static constexpr vaddr character = 0x80443000, state = 0x80444000, mode_word = 0x80445000, data = 0x80446000;
    static constexpr vaddr records = 0x80447000, sub_handler_at = 0x15FF0000;
    void SetUp() override {
        ScreenPassBase::SetUp();
        namespace cs = game::camera_overlay_state;
        neighbours.fake(game::fn::object_destroy);
        neighbours.fake(sub_handler_at);
        write_u32(p, camera);
        // The level runs from -50 to 0, and the scale 0.02 is 1 / 50, so (level + 50) x 0.02 runs
        // from 0 to 1.
        write_f32(p + 0x18, -50.0f);
        write_f32(p + 0x1C, 0.0f);
        write_f32(p + 0x20, 0.02f);
        write_u32(camera + cs::mode_flags, mode_word);
        write_u32(camera + cs::player_state, state);
        write_u32(camera + game::camera_overlay_set::followed, character);
        write_u32(character + cs::character_state, state);
        write_u32(cs::spawn_records, records);
        write_f32(cs::record_factor, 0.5f);
        write_f32(cs::fade_rate, 0.25f);
        write_f32(cs::frame_time, 2.0f);
        write_f32(cs::flash_factor, 1.0f / 35.0f);
    }
    void camera_level(float v) {
        // The two camera words lie 1 below and 1 above the wanted level. Reading just one of them
        // instead of their mean would be off by 1.
        write_f32(camera + 0x19C, v - 1.0f);
        write_f32(camera + 0x1A0, v + 1.0f);
    }
    uint32_t colour() {
        uint32_t c = 0;
        // In a live sprite these fields lie 0x10 further on than in the template: the colour that
        // MadeSprite reads at 0x1B is here at 0x2B.
        for (uint32_t i = 0; i < 4; i++) c = c << 8 | read_u8(sprite + 0x2B + i);
        return c;
    }
    float level() {
        call(game::camera_overlay_level, sprite);
        return ctx.f0.fl;
    }
};

TEST_F(CameraOverlayHandlers, LevelIsTheCamerasMeanOrTheRecordsShareClampedToTheRange) {
    // -20 lies inside the range and is kept, while -80 and 5 are pulled to the ends, -50 and 0.
    for (auto [v, want] : {std::pair{-20.0f, -20.0f}, {-80.0f, -50.0f}, {5.0f, 0.0f}}) {
        camera_level(v);
        EXPECT_FLOAT_EQ(level(), want) << v;
    }
    write_u8(p + 0x0C, 4);
    write_u8(p + 0x54, 2);
    // Record 2 begins 2 x 68 bytes in. The value 1.2 times the record factor 0.5 is 0.6, and -50 +
    // 0.6 x 50 = -20.
    write_f32(records + 2 * 68 + 0x28, 1.2f);  // r = 0.6 of the way from -50 to 0
    EXPECT_FLOAT_EQ(level(), -20.0f);
    write_u8(p + 0x54, 0xFF);  // record -1: the word before the array
    // The record number is signed, so 0xFF reads 68 bytes before the array. 4.0 x 0.5 = 2 would go
    // past the end of the range and is held at 0.
    write_f32(records - 68 + 0x28, 4.0f);
    EXPECT_FLOAT_EQ(level(), 0.0f) << "signed index, clamped";
}

// Aiming moves alpha towards its goal of 130, otherwise it moves towards 0. Without a player state
// there is nothing to decide by, so neither the float nor the byte changes.
TEST_F(CameraOverlayHandlers, FadeEasesInWhileAimingAndStaysPutWithoutAPlayer) {
    struct Case {
        const char* what;
        uint16_t mode;
        int16_t busy;
        bool player;
        float want;
    } cases[] = {{"aiming", 0x2000, 0, true, 40.0f + 90.0f * 0.25f},
                 {"not aiming", 0x0010, 0, true, 30.0f},
                 {"player busy", 0x2000, 3, true, 30.0f},
                 {"no PlayerState", 0x2000, 0, false, 40.0f}};
    for (const Case& k : cases) {
        // The starting values are written again for each case, since the update changes them in
        // place.
        write_f32(p + 0x04, 40.0f);
        write_f32(p + 0x08, 130.0f);
        write_u8(sprite + 0x2E, 7);
        write_u16(mode_word, k.mode);
        game::write_u16(rdram, state + 0x19E, static_cast<uint16_t>(k.busy));
        write_u32(camera + 0x3D4, k.player ? state : 0);
        EXPECT_EQ(U32(call(game::camera_overlay_fade_update, sprite)), p) << k.what;
        // A quarter of the way from 40 to 130 is 62.5, and a quarter of the way from 40 to 0
        // leaves 30. The frame time of 2 does not enter into it.
        EXPECT_FLOAT_EQ(game::read_f32(rdram, p + 0x04), k.want) << k.what;
        // The sprite's byte is the cut-down float, 62 for 62.5. In the last case it keeps the 7
        // written beforehand.
        EXPECT_EQ(read_u8(sprite + 0x2E), k.player ? static_cast<uint8_t>(k.want) : 7) << k.what;
    }
}

TEST_F(CameraOverlayHandlers, MeterFollowsANewLevelOnlyAndItsFlashBlendsBackToTheBase) {
    // The base red lies just below zero: truncated toward zero it shows as 0.
    const float flash[] = {255, 0, 0, 255}, base[] = {-0.5f, 255, 55, 130};
    for (uint32_t i = 0; i < 4; i++) {
        write_f32(p + 0x2C + 4 * i, flash[i]);
        write_f32(p + 0x3C + 4 * i, base[i]);
    }
    write_f32(p + 0x4C, 39.0f);
    // The level last shown. An update compares the new level with it and leaves the size alone if
    // they are equal.
    write_f32(p + 0x28, -25.0f);
    write_f32(sprite + 0x1C, 5.0f);
    camera_level(-25.0f);
    call(game::camera_overlay_meter_update, sprite);
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x1C), 5.0f) << "same level, same size";
    camera_level(-10.0f);
    EXPECT_EQ(U32(call(game::camera_overlay_meter_update, sprite)), 1u);
    // From -25 to -10 the level is 40 above the minimum, or 0.8 of the range. The size becomes 39
    // - 0.8 x 39 + 1 = 8.8, so a higher level gives a smaller meter.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x1C), 39.0f - 40.0f * 0.02f * 39.0f + 1.0f);

    write_u32(data, other);
    // The message is refused first for its camera and then for its code, each with the other part
    // correct, before the matching one is accepted.
    call(game::camera_overlay_meter_flash_message, sprite, data, 70u);
    EXPECT_EQ(read_u8(p + 0x0C), 0) << "another camera's flash";
    write_u32(data, camera);
    call(game::camera_overlay_meter_flash_message, sprite, data, 55u);
    EXPECT_EQ(read_u8(p + 0x0C), 0) << "another code";
    call(game::camera_overlay_meter_flash_message, sprite, data, 70u);
    EXPECT_EQ(read_u8(p + 0x0C), 2);
    EXPECT_EQ(colour(), 0xFF0000FFu) << "the flash colour at once";
    call(game::camera_overlay_meter_update, sprite);  // 33 of 35 left
    // The flash lasts 35, and this update used up 2 of it. Green has come from 0 towards 255 by
    // that share: 255 - 255 x 33 / 35 is about 14.6, stored as 14.
    EXPECT_EQ(read_u8(sprite + 0x2C), static_cast<uint8_t>(255.0f + (0.0f - 255.0f) * (33.0f / 35.0f)));
    // 17 more updates of 2 each take 34 from the remaining 33, which carries the flash just past
    // its end.
    for (int i = 0; i < 17; i++) call(game::camera_overlay_meter_update, sprite);
    EXPECT_EQ(colour(), 0x00FF3782u) << "ends on the base colour";
    EXPECT_EQ(read_u8(p + 0x0C), 0);
}

TEST_F(CameraOverlayHandlers, MessagesRemoveOnlyTheirCamerasOverlaysAndTheSubHandlerStillRuns) {
    // Only entry 3 of the table gets a routine. Sub-kind 0 has none, so the same messages show
    // that the removal works with and without one.
    write_u32(game::camera_overlay_state::sub_handlers + 4 * 3, sub_handler_at);
    // Read as a character, other has itself as its camera, while character has the sprite's
    // camera. Code 0 therefore removes the overlay for one and not for the other.
    write_u32(other + 0x318, other);
    write_u32(character + 0x318, camera);
    struct Case {
        const char* what;
        vaddr word;
        uint32_t code;
        bool gone;
    } cases[] = {{"off for its camera", camera, 33, true}, {"off for another", other, 33, false},
                 {"its character removed", character, 0, true}, {"another character removed", other, 0, false},
                 {"another code", camera, 70, false}};
    for (uint8_t sub : {0, 3}) {
        write_u8(p + 0x0D, sub);
        for (const Case& k : cases) {
            const size_t destroyed = neighbours.count(game::fn::object_destroy), handled = neighbours.count(sub_handler_at);
            write_u32(data, k.word);
            call(game::camera_overlay_message, sprite, data, k.code);
            EXPECT_EQ(neighbours.count(game::fn::object_destroy) - destroyed, k.gone ? 1u : 0u) << k.what;
            // The sub-handler runs for every message of sub-kind 3, including those that have just
            // destroyed the overlay.
            EXPECT_EQ(neighbours.count(sub_handler_at) - handled, sub == 3 ? 1u : 0u) << k.what;
            // Counted anew, because the overlay's own message may already have destroyed the
            // sprite once in this round.
            const size_t tints = neighbours.count(game::fn::object_destroy);
            write_u32(sprite + 0x20, camera);
            call(game::camera_class90_message, sprite, data, k.code);
            EXPECT_EQ(neighbours.count(game::fn::object_destroy) - tints, k.gone ? 1u : 0u) << "tint: " << k.what;
        }
    }
}

TEST_F(CameraOverlayHandlers, GaugesWobbleOnTheirSideAndBarsAndTapesFollowTheirSources) {
    namespace cs = game::camera_overlay_state;
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 1.0f; });
    // With a rate of 1 and a frame time of 2 the phase is 2 after the first update and 4 after the
    // second, which is past the end at 3.
    write_f32(cs::wobble_rate, 1.0f);
    write_f32(cs::wobble_end, 3.0f);
    write_f32(cs::gauge_alpha_rate, 0.5f);
    camera_level(-50.0f);  // f = 75
    write_u8(p + 0x0E, 1);
    write_u8(sprite + 0x20, 124);
    // The reset message names a side in its first byte and a camera in the word at +4. Both have
    // to match, and the gauge here is on side 1.
    write_u8(data, 0);
    write_u32(data + 4, camera);
    call(game::camera_overlay_gauge_reset_message, sprite, data, 55u);
    EXPECT_EQ(read_u8(p + 0x0C), 0) << "the other side's reset";
    write_u8(data, 1);
    call(game::camera_overlay_gauge_reset_message, sprite, data, 55u);
    EXPECT_EQ(read_u8(p + 0x0C), 1);
    call(game::camera_overlay_side_gauge_update, sprite);
    // At the bottom of the range the shift is (1 - 0) x 75 = 75. The wobble adds up to 21 to the
    // gauge's rest position of 91, which makes 112.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x14), 112.0f + 75.0f) << "sin 1: the top of the wobble";
    EXPECT_EQ(read_u8(sprite + 0x2E), 255) << "the second texture shows the complement of alpha 0";
    call(game::camera_overlay_side_gauge_update, sprite);  // phase 2 -> 4 passes the end
    // Once the wobble has ended the gauge is back at 91 + 75, and the flag is cleared so that the
    // next update does not start it again.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x14), 91.0f + 75.0f);
    EXPECT_EQ(read_u8(p + 0x0C), 0);

    // Sub-kind 4 slides up and out at the top, 5 down at the bottom. Sub-kind 3 is not a bar, so
    // the 1.5 written beforehand has to stay.
    for (auto [sub, want] : {std::pair{4, -92.0f - 75.0f}, {5, 92.0f + 75.0f}, {3, 1.5f}}) {
        write_f32(sprite + 0x14, 1.5f);
        write_u8(p + 0x0D, static_cast<uint8_t>(sub));
        EXPECT_EQ(U32(call(game::camera_overlay_bar_slide_update, sprite)), p);
        EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x14), want) << sub;
    }

    neighbours.fake(game::fn::angles_from_vector, [this](uint8_t* mem, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::angles_from_vector);
        game::write_f32(mem, received.address("yaw"), 0.5f);
        game::write_f32(mem, received.address("pitch"), 0.25f);
    });
    write_f32(cs::heading_factor, 0.001f);
    write_u8(sprite + 0x20, 154);
    EXPECT_EQ(U32(call(game::camera_overlay_tape_update, sprite)), 1u);
    // A yaw of 0.5 gives 0.5 x 0.001 x 2560 = 1.28, and twice that with the sign turned, -2.56, is
    // the texture offset.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x60), -2.0f * (0.5f * 0.001f * 2560.0f));
    EXPECT_EQ(neighbours.calls_to(game::fn::angles_from_vector).at(0).address("vector"), state + 0x130);
    // The chain from camera to character to state is broken at its last link and then at its
    // first. Both times the update returns 0 instead of following a null pointer.
    write_u32(character + cs::character_state, 0);
    EXPECT_EQ(U32(call(game::camera_overlay_tape_update, sprite)), 0u) << "no PlayerState: the tape goes";
    write_u32(camera + game::camera_overlay_set::followed, 0);
    EXPECT_EQ(U32(call(game::camera_overlay_tape_update, sprite)), 0u) << "following nobody";
}

TEST_F(CameraOverlayHandlers, TheDialDotCirclesByANewLevelOnly) {
    namespace cs = game::camera_overlay_state;
    neighbours.fake(game::fn::polar_to_xz_rad, [this](uint8_t* mem, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::polar_to_xz_rad);
        // The fake returns a fixed point. What matters is the angle and radius it is asked for and
        // where its results are to go.
        game::write_f32(mem, received.address("x"), 3.0f);
        game::write_f32(mem, received.address("z"), 4.0f);
    });
    write_f32(cs::dial_factor, 2.0f);
    write_f32(p + 0x24, 0.5f);
    write_f32(p + 0x28, -10.0f);
    camera_level(-25.0f);
    EXPECT_EQ(U32(call(game::camera_overlay_dial_update, sprite)), 1u);
    auto turns = neighbours.calls_to(game::fn::polar_to_xz_rad);
    ASSERT_EQ(turns.size(), 1u);
    // The level -25 is 25 above the minimum, half of the range. The angle is 0.5 + 25 x 0.02 x 2 =
    // 1.5.
    EXPECT_FLOAT_EQ(turns[0].f32("angle"), 0.5f + 25.0f * 0.02f * 2.0f) << "base + (level - minimum) x scale x factor";
    EXPECT_EQ(turns[0].f32("radius"), 55.0f);
    EXPECT_EQ(turns[0].address("x"), sprite + 0x10);
    // The two results go straight into the sprite's position, the routine's z serving as the
    // screen's y.
    EXPECT_EQ(turns[0].address("z"), sprite + 0x14);
    EXPECT_EQ(game::read_f32(rdram, p + 0x28), -25.0f);
    // The level has been stored as the last one shown, so a second update with the same camera
    // finds no change and works out no new point.
    EXPECT_EQ(U32(call(game::camera_overlay_dial_update, sprite)), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::polar_to_xz_rad).size(), 1u) << "the same level leaves the dot";
}

// Every update that follows the level asks the level routine for it, so a
// replaced routine moves them all; the camera's own mean (-10) is not it.
TEST_F(CameraOverlayHandlers, TheUpdatesTakeTheLevelFromTheLevelRoutine) {
    namespace cs = game::camera_overlay_state;
    neighbours.fake(game::fn::camera_overlay_level, [](uint8_t*, recomp_context* c) { c->f0.fl = -30.0f; });
    neighbours.fake(game::fn::polar_to_xz_rad);
    camera_level(-10.0f);
    write_f32(cs::dial_factor, 2.0f);
    write_f32(p + 0x24, 0.5f);
    write_f32(p + 0x28, -1.0f);
    call(game::camera_overlay_dial_update, sprite);
    EXPECT_FLOAT_EQ(neighbours.last(game::fn::polar_to_xz_rad).f32("angle"), 0.5f + 20.0f * 0.02f * 2.0f) << "dial";
    // The dial's update has just stored -30 here, and the meter uses the same field. Without
    // writing another value the meter would see no change and keep its size.
    write_f32(p + 0x28, -1.0f);
    write_f32(p + 0x4C, 39.0f);
    call(game::camera_overlay_meter_update, sprite);
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x1C), 39.0f - 20.0f * 0.02f * 39.0f + 1.0f) << "meter";
    // Level -30 is 20 above the minimum, 0.4 of the range, so 0.6 x 75 = 45 is the shift for both
    // the gauge and the bar.
    const float f = (1.0f - 20.0f * 0.02f) * 75.0f;
    call(game::camera_overlay_side_gauge_update, sprite);
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x14), 91.0f + f) << "gauge";
    write_u8(p + 0x0D, 5);
    call(game::camera_overlay_bar_slide_update, sprite);
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x14), 92.0f + f) << "bar";
    // One question for each of the four updates: none asks twice, and none works the level out by
    // itself.
    EXPECT_EQ(neighbours.count(game::fn::camera_overlay_level), 4u);
    for (const auto& asked : neighbours.calls_to(game::fn::camera_overlay_level)) EXPECT_EQ(asked.address("sprite"), sprite);
}

// The second gauge sits 20 higher; its alpha rises towards 255 by the rate;
// the pitch tape scrolls its t offset by the aim's pitch.
TEST_F(CameraOverlayHandlers, AGaugeOfSubKindTwoSitsHigherAndThePitchTapeFollowsThePitch) {
    namespace cs = game::camera_overlay_state;
    write_f32(cs::gauge_alpha_rate, 0.5f);
    camera_level(-50.0f);  // f = 75
    write_u8(p + 0x0D, 2);
    write_u8(sprite + 0x20, 123);
    // A starting alpha between the ends shows both parts of the update: what is drawn now and
    // where the value goes next.
    write_f32(p + 0x14, 100.0f);
    call(game::camera_overlay_side_gauge_update, sprite);
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x14), 91.0f + 75.0f - 20.0f);
    EXPECT_EQ(read_u8(sprite + 0x2E), 100) << "the first texture shows the alpha itself";
    // The alpha moves half of the remaining way to 255, from 100 to 177.5. The sprite still shows
    // 100, so the byte is taken before the step.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, p + 0x14), 100.0f + (255.0f - 100.0f) * 0.5f);

    neighbours.fake(game::fn::angles_from_vector, [this](uint8_t* mem, recomp_context*) {
        const test::DeclaredCall received = neighbours.last(game::fn::angles_from_vector);
        game::write_f32(mem, received.address("yaw"), 0.5f);
        game::write_f32(mem, received.address("pitch"), 0.25f);
    });
    write_f32(cs::heading_factor, 0.001f);
    write_f32(cs::pitch_factor, 0.003f);
    // A value the heading tape would overwrite. The pitch tape has to leave it and change the
    // offset next to it.
    write_f32(sprite + 0x60, 9.0f);
    write_u8(sprite + 0x20, 155);
    EXPECT_EQ(U32(call(game::camera_overlay_tape_update, sprite)), 1u);
    // The pitch of 0.25 gives 2 x (0.25 x 0.003 x 2560) = 3.84, with its own factor and without
    // the sign change of the heading tape.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, sprite + 0x64), 2.0f * (0.25f * 0.003f * 2560.0f));
    EXPECT_EQ(game::read_f32(rdram, sprite + 0x60), 9.0f) << "the s offset is the heading tape's";
}

// ---- stat pickups ----

class StatPickup : public ScreenPassBase {
protected:
    static constexpr vaddr position = 0x80440000, model = 0x80441000, progress = 0x80442000, region = 0x80443000;
    std::vector<uint8_t> made_template;
    void SetUp() override {
        ScreenPassBase::SetUp();
        namespace sp = game::stat_pickup;
        neighbours.fake_all(game::fn::col_select_set, game::fn::func_15085710, game::fn::sound_play,
                            game::fn::stat_counter_popup_create, game::fn::pickup_collect_burst);
        neighbours.fake(game::fn::coltree_find_region, game::reg_of(region));
        neighbours.fake(game::fn::pickup_particle_create, game::reg_of(0x80449000));
        neighbours.fake(game::fn::lit_matrix_effect_create, [this](uint8_t* mem, recomp_context* c) {
            made_template.assign(88, 0);
            game::read_bytes(mem, neighbours.last(game::fn::lit_matrix_effect_create).address("source"),
                             made_template.data(), 88);
            c->r2 = game::reg_of(model);
        });
        // Each character's bounds centre is its own +0x10 position.
        neighbours.fake(game::fn::char_bounds_b, [this](uint8_t* mem, recomp_context* c) {
            const test::DeclaredCall received = neighbours.last(game::fn::char_bounds_b);
            // Copies the three floats as plain words, so a test places a character's centre
            // exactly by writing its position.
            for (uint32_t i = 0; i < 12; i += 4)
                game::write_u32(mem, received.address("centre") + i, game::read_u32(mem, received.address("character") + 0x10 + i));
            game::write_f32(mem, received.address("radius"), 5.0f);
        });
        // The check for an active player is the real one, so the tests steer it through the
        // record's fields.
        enter(game::fn::char_is_active_player.address, game::char_is_active_player);
        write_u32(sp::progress_bits, progress);
        write_f32(sp::yaw_radians, 3.14159265f / 180.0f);
        for (uint32_t v = 0; v < 3; v++) write_u8(sp::looks + v, static_cast<uint8_t>(40 + v));
        write_f32(position, 100.0f);
        write_f32(position + 4, 50.0f);
        write_f32(position + 8, -20.0f);
        // 255 marks a record as belonging to no player. With all records set that way, only those
        // a test fills in through player() can collect anything.
        for (uint32_t i = 0; i < sp::character_count; i++) write_u8(sp::characters + game::character_record::size * i + 0x127, 255);
    }
    // The yaw is passed as raw float bits because the call goes through integer registers. The
    // value is always 7, which a test can look for in the finished object.
    vaddr create(uint32_t variant, uint32_t flag = 0, float yaw = 0.0f) {
        return U32(call(game::stat_pickup_create, position, game::float_bits(yaw), 7u, flag, variant, 255u, 1u));
    }
    // Fills in a record as a living player: a nonzero first word, the player number at +0x127 and
    // the position from +0x10.
    void player(uint32_t slot, uint8_t index, float x, float y, float z) {
        const vaddr c = game::stat_pickup::characters + game::character_record::size * slot;
        write_u32(c, 1);
        write_u8(c + 4, 0);
        write_u8(c + 0x127, index);
        write_f32(c + 0x10, x);
        write_f32(c + 0x14, y);
        write_f32(c + 0x18, z);
    }
};

TEST_F(StatPickup, ProgressAndVariantPickTheFormAndVariantThreeMakesNothing) {
    EXPECT_EQ(create(3), 0u);
    EXPECT_EQ(neighbours.count(game::fn::pickup_particle_create) + neighbours.count(game::fn::lit_matrix_effect_create), 0u);

    // The variant decides first and the progress bit second. Variant 1 with its bit clear becomes
    // the particle, variant 2 is the model in any case, and variant 0 becomes the model here
    // because its bit is set.
    EXPECT_EQ(create(1, 1), 0x80449000u) << "progress bit clear: the particle";
    const auto pc = neighbours.calls_to(game::fn::pickup_particle_create).at(0);
    EXPECT_EQ(std::vector<uint32_t>({pc.address("position"), pc.u32("lights"), pc.u32("word"), pc.u32("variant"), pc.u32("flag"), pc.u32("region"), pc.u32("tag"), pc.u32("group")}),
              (std::vector<uint32_t>{position, 3, 255, 1, 1, region, 255, 1}));
    const auto rc = neighbours.calls_to(game::fn::coltree_find_region).at(0);
    // The region is looked up by whole numbers, so -20.0 is handed over as the integer -20 in
    // two's complement.
    EXPECT_EQ(std::vector<uint32_t>({rc.u32("x"), rc.u32("z")}), (std::vector<uint32_t>{100, static_cast<uint32_t>(-20)}));

    // The touch point's offset comes from the game's direction routine,
    // faked here with a distinct vector.
    neighbours.fake(game::fn::dir_from_angles_rad, [this](uint8_t* mem, recomp_context*) {
        game::write_vec3(mem, neighbours.last(game::fn::dir_from_angles_rad).address("out"), {39.0f, 3.0f, 0.5f});
    });
    EXPECT_EQ(create(2), model) << "variant 2 is always the model";
    // Sets the bit with the value 4 in byte 25 of the progress bits, the one that this variant's
    // form depends on.
    write_u8(progress + 25, 4);
    write_u32(game::hud_draw_state::current_room, 7);
    EXPECT_EQ(create(0, 1, 90.0f), model);
    EXPECT_EQ(neighbours.count(game::fn::pickup_particle_create), 1u);
    EXPECT_EQ(made_template[0], 0x1E);
    EXPECT_EQ(made_template[2], 6) << "the hub's second handler";
    EXPECT_EQ(made_template[0x38], 40);
    // The first four template bytes, 0x1E, 1, 6 and 0, read as one word.
    EXPECT_EQ(game::read_u32(rdram, model + 0x134), 0x1E010600u) << "the template's head kept in the tail";
    EXPECT_FLOAT_EQ(game::read_f32(rdram, model + 0x120), 90.0f);
    EXPECT_EQ(game::read_f32(rdram, model + 0x124), 139.0f);
    // The touch point is the position plus the direction vector: 100 + 39, 50 + 3 - 40 and -20 +
    // 0.5. Only the height is lowered as well.
    EXPECT_EQ(game::read_f32(rdram, model + 0x128), 13.0f) << "50 + 3, lowered by 40";
    EXPECT_EQ(game::read_f32(rdram, model + 0x12C), -19.5f);
    ASSERT_EQ(neighbours.count(game::fn::dir_from_angles_rad), 2u) << "one direction for each model made";
    const auto dir = neighbours.calls_to(game::fn::dir_from_angles_rad).back();
    // The yaw is given in degrees and converted with the factor from game data, so 90 arrives as
    // about 1.571.
    EXPECT_FLOAT_EQ(dir.f32("yaw"), 90.0f * 3.14159265f / 180.0f);
    EXPECT_EQ(dir.f32("pitch"), 0.0f);
    EXPECT_EQ(dir.f32("length"), 39.0f);
    EXPECT_EQ(read_u8(model + 0x130), 7);
    const auto lc = neighbours.calls_to(game::fn::lit_matrix_effect_create).back();
    EXPECT_EQ(std::vector<uint32_t>({lc.u32("lights"), lc.u32("extra"), lc.u32("tail"), lc.u32("tag"), lc.u32("group")}),
              (std::vector<uint32_t>{3, 255, 24, 255, 1}));
}

TEST_F(StatPickup, EveryLivePlayerInReachCollectsInTheSameFrame) {
    namespace sp = game::stat_pickup;
    // Touch point at the origin; the bounds radius is 5, so reach is 48 from a centre.
    write_u8(model + sp::value, 9);
    write_u8(model + 0x0C, 255);
    write_u8(model + 0x01, 1);
    write_u8(model + 0x48, 2);
    write_u8(model + 0x10, 0x1E);
    // These fields do nothing for the touch itself. They are handed on to the particle made at
    // collection, and the last checks look for them there.
    write_u32(model + 0xFC, 3);      // the particle's light sets
    write_u32(model + 0x118, 0x44);  // its light word (the low byte)
    write_u32(model + 0x60, 0x80447000);
    EXPECT_EQ(U32(call(game::pickup_touch_update, model)), 1u) << "nobody there";
    // The distance less the radius has to be below 43. 47.9 - 5 = 42.9 is just inside, while the
    // player at 48 has exactly 43 and is refused.
    player(3, 0, 47.9f, 0, 0);
    player(5, 1, 0, 0, -30.0f);
    player(6, 2, 48.0f, 0, 0);  // just out of reach
    player(8, 255, 0, 0, 0);    // not a player
    player(9, 3, 0, 0, 0);
    write_u32(sp::characters + game::character_record::size * 9, 0);  // an empty slot
    // The result 0 tells the caller that the pickup is finished, although the loop has gone on to
    // serve the second player as well.
    EXPECT_EQ(U32(call(game::pickup_touch_update, model)), 0u);
    const auto adds = neighbours.calls_to(game::fn::func_15085710);
    ASSERT_EQ(adds.size(), 2u);
    // The additions follow the order of the records, slot 3 before slot 5, and name the player by
    // the number in the record, 0 and 1, not by the slot.
    EXPECT_EQ(std::vector<uint32_t>({adds[0].u32("player"), adds[0].u32("operation"), adds[0].u32("value"), adds[1].u32("player")}),
              (std::vector<uint32_t>{0, 3, 9, 1}));
    const auto sounds = neighbours.calls_to(game::fn::sound_play);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ((std::vector<uint32_t>{sounds[0].u32("id"), sounds[0].u32("volume"), sounds[0].u32("pan"),
                                     sounds[0].u32("pitch"), sounds[0].u32("fx")}),
              (std::vector<uint32_t>{1297, 32000, 64, 0, 0}))
        << "the middle pan, no pitch offset";
    EXPECT_EQ(neighbours.count(game::fn::stat_counter_popup_create), 2u);
    EXPECT_EQ(neighbours.calls_to(game::fn::pickup_collect_burst).at(0).address("position"), model + sp::touch);
    const auto pc = neighbours.calls_to(game::fn::pickup_particle_create);
    // Two particles, because each collecting player causes one.
    ASSERT_EQ(pc.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>({pc[0].address("position"), pc[0].u32("variant"), pc[0].u32("flag")}),
              (std::vector<uint32_t>{model + 0x54, 2, 0x10}));
    EXPECT_EQ(pc[0].words({"lights", "word", "region", "tag", "group"}), (std::vector<uint32_t>{3, 0x44, 0x80447000, 255, 1}));
}

// The reach is measured in three dimensions, by vec3_length (the distance
// less the radius is held against the reach): a player 28 away across the
// floor but 40 above is 49 from the touch point.
TEST_F(StatPickup, TheReachIsMeasuredInThreeDimensions) {
    namespace sp = game::stat_pickup;
    write_u8(model + sp::value, 9);
    // Across the floor the distance is about 28.3, which less the radius of 5 would be well in
    // reach. With the height it is the root of 2400, about 49, and 49 - 5 = 44 is too far.
    player(3, 0, 20.0f, 40.0f, 20.0f);
    // The spy lets the real length routine run and notes the vectors it was given, so the result
    // is genuine and the direction of the subtraction can be checked too.
    const test::LengthSpy lengths(neighbours, game::fn::vec3_length, game::vec3_length);
    EXPECT_EQ(U32(call(game::pickup_touch_update, model)), 1u);
    EXPECT_EQ(neighbours.count(game::fn::func_15085710), 0u) << "out of reach";
    ASSERT_EQ(lengths.seen().size(), 1u);
    EXPECT_EQ(std::vector<float>({lengths.seen()[0].x, lengths.seen()[0].y, lengths.seen()[0].z}),
              std::vector<float>({-20.0f, -40.0f, -20.0f}))
        << "from the bounds centre to the touch point";
}

TEST_F(StatPickup, ParticleFormAndModelMatrixOfTheFrame) {
    namespace sp = game::stat_pickup;
    constexpr vaddr particle = 0x8044A000;
    std::vector<uint8_t> t(0x7C);
    neighbours.fake(game::fn::particle_spawn_simple, [&t, this](uint8_t* mem, recomp_context* c) {
        // Reads 0x7C bytes, the size of the vector set up above, as long as the caller's template
        // is certainly still there.
        game::read_bytes(mem, neighbours.last(game::fn::particle_spawn_simple).address("source"), t.data(), t.size());
        c->r2 = game::reg_of(particle);
    });
    neighbours.fake(game::fn::particle_matrix_plain);
    enter(game::fn::pickup_particle_create.address, game::pickup_particle_create);
    write_u8(sp::particle_looks + 1, 77);
    write_f32(sp::particle_size, 9.0f);
    write_u32(game::hud_draw_state::current_room, 7);
    // Variant 3 is refused before anything is spawned. The second call differs in its variant and
    // flag and gets the particle.
    EXPECT_EQ(U32(call(game::pickup_particle_create, game::float_bits(30.0f), position, 3u, 255u, 3u, 0u, region, 255u, 1u)), 0u)
        << "variant 3";
    EXPECT_EQ(U32(call(game::pickup_particle_create, game::float_bits(30.0f), position, 3u, 255u, 1u, 1u, region, 255u, 1u)),
              particle);
    EXPECT_EQ(neighbours.calls_to(game::fn::particle_spawn_simple).back().words(
                  {"light_sets", "light_word", "payload", "tag", "group"}),
              (std::vector<uint32_t>{3, 255, 0, 255, 1}));
    EXPECT_EQ(t[0x58], 77);
    EXPECT_EQ(t[0x61], 24) << "in the hub";
    EXPECT_EQ(uint32_t{t[0x50]} << 24 | uint32_t{t[0x51]} << 16 | uint32_t{t[0x52]} << 8 | t[0x53], 0x000C5D00u);
    const auto builds = neighbours.calls_to(game::fn::particle_matrix_plain);
    ASSERT_EQ(builds.size(), 2u);
    // Both frames' matrices, 64 bytes apart, are built at once. Otherwise the particle's second
    // frame would be drawn with whatever that slot held before.
    EXPECT_EQ(std::vector<uint32_t>({builds[0].address("slot"), builds[1].address("slot"), builds[1].address("particle")}),
              (std::vector<uint32_t>{particle + 0x90, particle + 0xD0, particle}));

    neighbours.fake(game::fn::mtx_from_angles, [this](uint8_t* mem, recomp_context* c) {
        for (uint32_t i = 0; i < 16; i++)
            game::write_f32(mem, neighbours.last(game::fn::mtx_from_angles).address("dst") + 4 * i,
                            i % 5 == 0 ? 1.0f : 0.5f);
    });
    write_f32(sp::model_scale, 2.0f);
    write_u8(game::frame_parity, 1);
    write_f32(model + 0x54, 11.0f);
    write_f32(model + 0x120, 45.0f);
    EXPECT_EQ(U32(call(game::pickup_transform_update, model)), 1u);
    // Parity 1 selects the second of the model's two matrices, as in the counter pop-up.
    const vaddr m = model + 0x7C + 64;
    EXPECT_EQ(game::float_bits(neighbours.calls_to(game::fn::mtx_from_angles).at(0).f32("ry")), game::float_bits(45.0f));
    EXPECT_FLOAT_EQ(game::read_f32(rdram, m), 2.0f);
    EXPECT_FLOAT_EQ(game::read_f32(rdram, m + 4 * 10), 2.0f);
    EXPECT_FLOAT_EQ(game::read_f32(rdram, m + 4 * 11), 0.5f) << "the fourth column is not scaled";
    // The fourth row takes its x from the model's position at +0x54, so the 0.5 that the fake put
    // there is replaced and not added to.
    EXPECT_FLOAT_EQ(game::read_f32(rdram, m + 48), 11.0f) << "the translation row";
}

TEST_F(StatPickup, CollectBurstIsLitPiecesThenARingAtThePoint) {
    std::vector<std::string> order;
    std::vector<float> where;
    neighbours.fake(game::fn::lit_pair_burst_random, [&](uint8_t* mem, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::lit_pair_burst_random);
        // The order list is shared by both fakes, which is how the test knows that the pieces come
        // before the ring.
        order.push_back("pieces");
        where.push_back(game::read_f32(mem, received.address("burst") + 0x08));
        EXPECT_EQ(game::read_u32(mem, received.address("burst")), 24u);
        // 0xFFCE is -50 as a signed 16-bit number.
        EXPECT_EQ(game::read_u16(mem, received.address("burst") + 0x20), 0xFFCEu) << "pitch minimum -50";
        EXPECT_EQ(received.words({"variant", "tag", "group"}), (std::vector<uint32_t>{1, 255, 1}));
    });
    neighbours.fake(game::fn::ring_effect_burst, [&](uint8_t* mem, recomp_context* c) {
        const test::DeclaredCall received = neighbours.last(game::fn::ring_effect_burst);
        order.push_back("ring");
        where.push_back(game::read_f32(mem, received.address("burst") + 0x38 + 8));
        EXPECT_EQ(game::read_u32(mem, received.address("burst") + 0x5C), 0x00840E07u);
        EXPECT_EQ(game::read_u8(mem, received.address("burst") + 0x60), 16);
        EXPECT_EQ(std::vector<uint32_t>({received.u32("template_byte"), received.u32("tag"), received.u32("group")}),
                  (std::vector<uint32_t>{255, 255, 1}));
    });
    write_f32(0x800AA90C, 0.75f);
    call(game::pickup_collect_burst, position);
    EXPECT_EQ(order, (std::vector<std::string>{"pieces", "ring"}));
    // One coordinate from each burst is enough to show that both got the position: x from the
    // pieces and z from the ring.
    EXPECT_EQ(where, (std::vector<float>{100.0f, -20.0f}));
}

// ---- the stat counter pop-up ----

class StatPopup : public ScreenPassBase {
protected:
    static constexpr vaddr handler = 0x80430000, backdrop = 0x80431000, digits = 0x80432000;
    // The handler's payload follows it at +0x28. It holds the backdrop, the digits, the countdown
    // and the flags that the tests below read.
    static constexpr vaddr p = handler + 0x28;
    std::vector<std::string> order;
    std::vector<uint32_t> looks;
    uint32_t made = 0;
    void SetUp() override {
        ScreenPassBase::SetUp();
        namespace sp = game::stat_popup;
        neighbours.fake(game::fn::broadcast_event, [this](uint8_t*, recomp_context*) { order.push_back("end others"); });
        neighbours.fake(game::fn::func_150859AC, 1);
        neighbours.fake(game::fn::spawn_simple_object, [this](uint8_t*, recomp_context* c) {
            order.push_back("handler");
            c->r2 = game::reg_of(handler);
        });
        neighbours.fake(game::fn::lit_matrix_effect_create, game::reg_of(backdrop));
        neighbours.fake(game::fn::effect_template_create, [this](uint8_t* mem, recomp_context* c) {
            // Notes the picture byte of each digit in the order made, which is all that is needed
            // to read off the number shown.
            looks.push_back(
                game::read_u8(mem, neighbours.last(game::fn::effect_template_create).address("source") + 0x10));
            c->r2 = game::reg_of(digits + 0x100 * made++);
        });
        neighbours.fake(game::fn::object_destroy);
        neighbours.fake(game::fn::iris_is_clear, 1);
        neighbours.fake(game::fn::fade_level, 0);
        // Digit d gets the picture 20 + d. The extra 0x100 does not fit into the template's byte,
        // so a test also sees that the table holds whole words.
        for (uint32_t d = 0; d < 10; d++) write_u32(sp::digit_looks + 4 * d, 0x100 + 20 + d);
        // With these limits the pop-up slides in while the countdown is above 90, holds between 90
        // and 20 and slides out below 20.
        write_f32(sp::slide_in_below, 20.0f);
        write_f32(sp::slide_out_above, 90.0f);
        // Four distinct slide factors: each branch multiplies its own pair.
        write_f32(sp::slide_in_a, 0.1f);
        write_f32(sp::slide_in_b, 0.2f);
        write_f32(sp::slide_out_a, 0.3f);
        write_f32(sp::slide_out_b, 0.05f);
        write_f32(sp::hold_angle, 1.5707964f);
        write_f32(sp::frame_time, 2.0f);
    }
    // Clears what earlier spawns left in looks and made, so each call returns its own digits, and
    // the first is at the address digits again.
    std::vector<uint32_t> create_with(int32_t stat) {
        looks.clear();
        made = 0;
        neighbours.fake(game::fn::func_150859AC, static_cast<gpr>(stat));
        call(game::stat_counter_popup_create, 255u, 1u);
        return looks;
    }
};

TEST_F(StatPopup, ShowsTheStatLessOneAsOneOrTwoDigitsUpTo99) {
    struct Case {
        int32_t stat;
        std::vector<uint32_t> digits;
    };
    // 11 shows as 10, which needs the pictures 21 and 20. 100 is the first value to reach 99, and
    // larger ones stay there. 0 and -4 would go negative and show 0.
    for (const Case& c : {Case{0, {20}}, Case{1, {20}}, Case{2, {21}}, Case{11, {21, 20}}, Case{100, {29, 29}},
                          Case{5000, {29, 29}}, Case{-4, {20}}}) {
        SCOPED_TRACE(c.stat);
        EXPECT_EQ(create_with(c.stat), c.digits);
        // The second digit's pointer is cleared for a single digit, so an update or a destroy does
        // not touch a sprite from an earlier number.
        EXPECT_EQ(read_u32(p + 8), c.digits.size() == 2 ? digits + 0x100 : 0u);
    }
    EXPECT_EQ(read_f32(p + 0x0C), 110.0f);
    EXPECT_EQ(read_u32(p), backdrop);
}

TEST_F(StatPopup, ASecondPopUpEndsTheFirstBeforeItIsBuilt) {
    create_with(5);
    ASSERT_GE(order.size(), 2u);
    // The order is the point here. If the handler were made first, the broadcast that ends the
    // others would end the new one too.
    EXPECT_EQ(order[0], "end others");
    EXPECT_EQ(order[1], "handler");
    const auto ends = neighbours.calls_to(game::fn::broadcast_event);
    EXPECT_EQ(ends[0].address("data"), 0u);
    EXPECT_EQ(ends[0].u32("message"), 87u);
    EXPECT_EQ(neighbours.calls_to(game::fn::func_150859AC).at(0).words({"player", "field"}),
              (std::vector<uint32_t>{0, 3})) << "player 0's stat 3";
    EXPECT_EQ(neighbours.calls_to(game::fn::spawn_simple_object).at(0).words(
                  {"timer", "update", "flags", "kind", "payload_size", "tag", "group"}),
              (std::vector<uint32_t>{300, 96, 0, 73, 24, 255, 1}));
    EXPECT_EQ(neighbours.calls_to(game::fn::lit_matrix_effect_create).at(0).words(
                  {"anim", "lights", "extra", "tail", "tag", "group"}),
              (std::vector<uint32_t>{0, 0, 0, 20, 255, 1}));
    // 86 is next to the code the pop-up ends itself with, and it must do nothing.
    call(game::stat_counter_popup_message, handler, 0u, 86u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 0u);
    call(game::stat_counter_popup_message, handler, 0u, 87u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

TEST_F(StatPopup, WaitsForAClearScreenThenSlidesAndEnds) {
    namespace sp = game::stat_popup;
    // The slide and the hold level go through the game's sine, faked here
    // as half its argument so that the host's sine cannot stand in for it.
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = 0.5f * c->f12.fl; });
    const auto sine = [](float a) { return 0.5f * a; };
    create_with(11);
    write_u8(sp::hud_state, 1);
    // The countdown has to stay at 110 as long as the screen is covered, so no part of the
    // pop-up's time is lost.
    neighbours.fake(game::fn::iris_is_clear, 0);  // an iris wipe runs
    call(game::stat_counter_popup_update, handler);
    EXPECT_EQ(read_f32(p + 0x0C), 110.0f) << "not started";
    neighbours.fake(game::fn::iris_is_clear, 1);
    call(game::stat_counter_popup_update, handler);
    EXPECT_EQ(read_u8(p + 0x14) & 1, 1);
    // The first frame that shows uses up 2 of the countdown, the frame time, and sets the started
    // flag.
    EXPECT_EQ(read_f32(p + 0x0C), 108.0f);
    const float s = sine(0.0f * 0.3f * 0.05f);  // (110 - 110) on the first showing frame
    EXPECT_FLOAT_EQ(read_f32(backdrop + 0x54), 150.0f - 85.0f * s);
    EXPECT_EQ(read_f32(backdrop + 0x58), 32.0f) << "the raised HUD";
    // The digits move with the backdrop, 36 and 60 to the right of it.
    EXPECT_FLOAT_EQ(read_f32(digits + 0x10), 150.0f - 85.0f * s + 36.0f);
    EXPECT_FLOAT_EQ(read_f32(digits + 0x110), 150.0f - 85.0f * s + 60.0f);
    EXPECT_EQ(read_f32(digits + 0x14), -15.0f);
    // Sliding in: above the upper threshold the sine of (110 - t) x 0.3 x 0.05.
    write_f32(p + 0x0C, 100.0f);
    call(game::stat_counter_popup_update, handler);
    // The position is worked out from the countdown before this frame's 2 are taken off. From 100
    // the sine gets 10 x 0.3 x 0.05 = 0.15, and half of that moves the backdrop to 150 - 85 x
    // 0.075 = 143.625.
    EXPECT_FLOAT_EQ(read_f32(backdrop + 0x54), 150.0f - 85.0f * sine((110.0f - 100.0f) * 0.3f * 0.05f));
    // Holding: the hold level is sin of the game's angle.
    write_f32(p + 0x0C, 50.0f);
    call(game::stat_counter_popup_update, handler);
    EXPECT_FLOAT_EQ(read_f32(backdrop + 0x54), 150.0f - 85.0f * sine(1.5707964f));
    // Sliding out: below the lower threshold the sine of t x 0.1 x 0.2.
    write_f32(p + 0x0C, 10.0f);
    call(game::stat_counter_popup_update, handler);
    // On the way out the countdown itself is the distance left: 10 x 0.1 x 0.2 = 0.2 gives 150 -
    // 85 x 0.1 = 141.5, and at 0 it would be back at 150.
    EXPECT_FLOAT_EQ(read_f32(backdrop + 0x54), 150.0f - 85.0f * sine(10.0f * 0.1f * 0.2f));
    // The end of its time, or a pause, ends it through the generic update.
    write_f32(p + 0x0C, 1.0f);
    call(game::stat_counter_popup_update, handler);
    // 1 - 2 is below 0, so the pop-up's time is up. It does not destroy itself here but sets its
    // timer to -1 and a flag for the general update to act on.
    EXPECT_EQ(static_cast<int16_t>(read_u16(handler + 0x0E)), -1);
    EXPECT_EQ(read_u8(handler + 0x0D) & 1, 1);
}

TEST_F(StatPopup, WithoutABackdropItStillRunsAndEndsItsDigits) {
    // Without the backdrop the payload's first pointer is 0, which the update and the destroy both
    // have to allow for while still looking after the digits.
    neighbours.fake(game::fn::lit_matrix_effect_create, 0);
    create_with(11);
    EXPECT_EQ(read_u32(p), 0u);
    call(game::stat_counter_popup_update, handler);
    EXPECT_EQ(read_u8(p + 0x14) & 1, 1);
    // Cleared so that the count of destroyed objects below covers the ending alone.
    neighbours.clear_calls();
    neighbours.fake(game::fn::simple_object_destroy_retire);
    call(game::stat_counter_popup_destroy_retire, handler);
    const auto gone = neighbours.calls_to(game::fn::object_destroy);
    // Two destroyed objects, not three: the missing backdrop is left out, and the handler itself
    // is retired separately at the end.
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[0].address("object"), digits);
    EXPECT_EQ(gone[1].address("object"), digits + 0x100);
    EXPECT_EQ(neighbours.count(game::fn::simple_object_destroy_retire), 1u);
}

// ---- the frame's passes into the real routines ----

class ScreenPassesWiring : public test::FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        test::start_game_heap(rdram, &ctx, neighbours, 0x100000);
        // The frame's passes and the image passes are all real here. The tests therefore follow a
        // drawn frame through both sides instead of checking a single routine.
        enter(address_of("screen_draw_pass"), game::screen_draw_pass);
        enter(address_of("view_draw_actors"), game::view_draw_actors);
        enter(game::fn::fb_pass_a.address, game::fb_pass_a);
        enter(game::fn::fb_pass_b.address, game::fb_pass_b);
        enter(game::fn::screen_effect_pass.address, game::screen_effect_pass);
        enter(game::fn::frame_echo_draw.address, game::frame_echo_draw);
        set_views(1);
        write_u8(game::frame_parity, 1);  // list1 is the list being built
        write_u32(game::framebuffer_table, 0x80500000);
        write_u32(game::framebuffer_table + 4, 0x80600000);
        write_u32(screen_pass_buffer, 0);
    }
    // Counts the texture rectangles in a list. 45 of them are one full-screen copy, and 60 more
    // are the echo's strips.
    size_t rects(vaddr from, vaddr to) {
        size_t n = 0;
        for (vaddr at = from; at < to; at += 8) n += read_u32(at) >> 24 == 0xE4;
        return n;
    }
};

TEST_F(ScreenPassesWiring, PausedScreenPassCopiesThenBlursTheDepthImage) {
    write_u8(game::game_paused, 1);
    // Fills the snapshot with white, 31 in each channel and alpha set, so any softening shows as a
    // change of value.
    for (uint32_t i = 0; i < 320 * 240; i++) game::write_u16(rdram, zbuffer + 2 * i, 0xFFFF);
    vaddr to = U32(call(game::screen_draw_pass, list1));
    EXPECT_EQ(rects(list1, to), 2u * 45u) << "the frame into the snapshot, then the snapshot";
    EXPECT_EQ(game::read_u16(rdram, zbuffer + 4), 0xFFFF) << "no blur on the first frame";
    // The list is built at the same address again. The snapshot has been taken by now, so one copy
    // remains and the softening runs in its place.
    to = U32(call(game::screen_draw_pass, list1));
    EXPECT_EQ(rects(list1, to), 45u);
    EXPECT_EQ(game::read_u16(rdram, zbuffer + 2), 0xFFFF) << "column 1 kept";
    // Each channel goes from 31 to 30, and 30 in all three with the alpha bit packs to 0xF7BD.
    // Column 2 is the first the filter touches.
    EXPECT_EQ(game::read_u16(rdram, zbuffer + 4), 0xF7BDu) << "31 becomes 30 with alpha 1";
}

TEST_F(ScreenPassesWiring, ActorPassWithSlotTwoRunsTheEcho) {
    call(game::screen_effect_pass_switch, 0x50u, 2u);
    // Slot 2 belongs to the actor pass. The first frame only captures, as there is nothing to show
    // yet.
    vaddr to = U32(call(game::view_draw_actors, list1, 0u));
    ASSERT_NE(read_u32(screen_pass_buffer), 0u) << "the first frame makes the echo image";
    EXPECT_EQ(rects(list1, to), 45u);
    to = U32(call(game::view_draw_actors, list1, 0u));
    EXPECT_EQ(rects(list1, to), 60u + 45u) << "the echo drawn from the second frame";
    // Slot 1 moves it to the whole-screen pass.
    call(game::screen_effect_pass_switch, 0x50u, 1u);
    to = U32(call(game::view_draw_actors, list1, 0u));
    // With slot 1 the actor pass draws none of it. The image made before is kept, so the screen
    // pass can show the echo on its very first call.
    EXPECT_EQ(rects(list1, to), 0u);
    to = U32(call(game::screen_draw_pass, list1));
    EXPECT_EQ(rects(list1, to), 60u + 45u);
}

// A camera entering its aim view starts the overlays of its kind through
// the real dispatcher and spawners.
class ScreenPassesCameraWiring : public test::CameraFixture {};

TEST_F(ScreenPassesCameraWiring, ACameraModeChangeStartsItsOverlays) {
    neighbours.fake_all(game::fn::view_set_angles_saved, game::fn::char_look_reset, game::fn::joint_point_to_world,
                        game::fn::sound_play_at_position, game::fn::broadcast_event33_all);
    // Only the dispatcher and the plain reticle are entered for real. The broadcast and the sprite
    // maker are fakes, where the test can count what reached them.
    enter(game::fn::camera_mode_overlays_start.address, game::camera_mode_overlays_start);
    enter(game::fn::camera_overlay_reticle.address, game::camera_overlay_reticle);
    std::vector<std::pair<uint32_t, uint32_t>> made;  // kind, camera in the payload
    neighbours.fake(game::fn::effect_template_create, [&made, this](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(0x80470000);
        made.push_back({neighbours.last(game::fn::effect_template_create).u32("behaviour"), 0});
    });
    const vaddr c = camera(0), s = state(0);
    put(s, test::ps::action_phase, 2);
    put(s, test::ps::zoom_kind, -1);
    // Aim kind 20 is one of those that start the plain reticle, a single sprite, so the result is
    // easy to recognise.
    put(c, test::cam::aim_kind, 20);
    hold(0, 0x0010);
    write_u32(game::camera_overlay_set::last_view_index, 0);
    ASSERT_EQ(run(game::camera_aim_view_step, c), 1u);
    EXPECT_EQ(neighbours.count(game::fn::broadcast_event33_all), 1u) << "the old set goes first";
    ASSERT_EQ(made.size(), 1u) << "the plain reticle of kind 20";
    // The camera in the sprite's payload shows that the mode change passed on its own camera the
    // whole way down to the spawner.
    EXPECT_EQ(read_u32(0x80470000 + 0x70), c);
}

} // namespace screen_passes_test
