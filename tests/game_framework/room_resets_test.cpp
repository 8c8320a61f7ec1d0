/*
 * Runs the routines that set up a room's display list pools, screen layouts, HUD state, voice
 * stream and game mode block, then reads the memory they leave. Several tests first lay down a
 * fill pattern, so that a word left alone can be told from a written one. Hook recorders stand in
 * for the host and may change registers while the routine under test is running. Calls into
 * neighbouring subsystems are recorded, so their arguments and order can be checked as well.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "framework_fixture.h"
#include "game/audio/audio_heap.h"
#include "game/dialogue/speech.h"
#include "game/frame.h"
#include "game/framework/room_change.h"
#include "game/framework/room_resets.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/hud/matrices.h"
#include "game/kernel/heap.h"
#include "support/hook_recorder.h"
#include "support/library_copies.h"

namespace room_resets_test {

using namespace framework_test;
using namespace game::room_resets;

// Both helpers read the one word the heap keeps just before a block's data: the size in its low 24
// bits, the owner in its top 8.
class RoomResets : public FrameworkFixture {
protected:
    // Whether a heap block holds exactly the bytes asked for, up to the
    // heap's alignment.
    ::testing::AssertionResult holds(vaddr data, uint32_t bytes) {
        const uint32_t size = read_u32(data - 4) & 0xFFFFFF;
        if (size >= bytes && size < bytes + 16) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "block of " << size << " bytes for " << bytes;
    }
    uint32_t block_owner(vaddr data) { return read_u32(data - 4) >> 24; }
};

// The host's enlargement: both lists take n + clamp(max(n - 400, 0) / 2,
// 1000, 4000) commands, the limit 800 below that.
uint32_t enlarged(uint8_t* rdram) {
    // Read when the hook is called, so the set-up must already have stored its own count in the
    // header by then.
    const int32_t n = game::read_u16(rdram, game::read_u32(rdram, game::state_data::level_info_header) + 0x1C);
    // With n = 2400 the extra is 2000 / 2 = 1000, giving 3400. With n = 10400 it would be 5000,
    // but the clamp holds it to 4000, giving 14400.
    return static_cast<uint32_t>(n + std::clamp(std::max(n - 400, 0) / 2, 1000, 4000));
}

TEST_F(RoomResets, DisplayListPoolsTakeTheHostsSizes) {
    test::HookRecorder a(game::hooks::display_list_bytes_a, [](uint8_t* rdram, recomp_context* c) { c->r25 = 8 * enlarged(rdram); });
    test::HookRecorder b(game::hooks::display_list_bytes_b, [](uint8_t* rdram, recomp_context* c) { c->r10 = 8 * enlarged(rdram); });
    test::HookRecorder enlarge(game::hooks::display_list_enlarge,
                               [](uint8_t* rdram, recomp_context* c) { c->r15 = enlarged(rdram) - 800; });
    struct Case {
        uint16_t header, n, commands, limit;
    };
    // The set-up adds 400 to the header's count and takes a count of 0 as 8000. The cases meet the
    // upper clamp exactly, meet the lower one, and go past the upper one.
    for (const Case c : {Case{0, 8400, 12400, 11600}, Case{2000, 2400, 3400, 2600}, Case{10000, 10400, 14400, 13600}}) {
        write_u16(header_block + 0x1C, c.header);
        call(game::dl_pools_setup);
        EXPECT_EQ(read_u16(header_block + 0x1C), c.n);
        for (uint32_t p = 0; p < 2; p++) {
            const vaddr list = read_u32(frame_display_lists + 4 * p);
            EXPECT_TRUE(holds(list, 8u * c.commands)) << c.header;
            EXPECT_EQ(block_owner(list), 255u);
            game::heap::free(rdram, &ctx, list);
        }
        EXPECT_EQ(read_u32(frame_dl_limit), c.limit) << c.header;
        // The game's own sizes reach the hooks first.
        EXPECT_EQ(U32(a.calls().back().r25), 8u * c.n);
        // The recorder keeps the registers as they were on entry, before its handler writes the
        // enlarged size, hence n and not the enlarged count.
        EXPECT_EQ(U32(b.calls().back().r10), 8u * c.n);
    }
}

TEST_F(RoomResets, DisplayListPoolsWithoutTheHostKeepTheGamesSizes) {
    write_u16(header_block + 0x1C, 1000);
    call(game::dl_pools_setup);
    const vaddr first = read_u32(frame_display_lists);
    const vaddr second = read_u32(frame_display_lists + 4);
    EXPECT_TRUE(holds(first, 8u * 1400));
    EXPECT_TRUE(holds(second, 8u * 1400));
    // The limit follows from the distance between the lists, not from the count: exactly 11200
    // bytes would give 1000, and whatever the heap puts between them counts too.
    EXPECT_EQ(read_u32(frame_dl_limit), (second - first) / 8 - 400);
}

TEST_F(RoomResets, ScreenLayoutsForOneToFourViews) {
    call(game::screen_mode_setup, 320u, 240u);
    const uint32_t sizes[5][2] = {{320, 240}, {320, 120}, {160, 120}, {160, 120}, {320, 240}};
    for (uint32_t l = 0; l < 5; l++) {
        EXPECT_EQ(read_u32(game::view_sizes_w + 4 * l), sizes[l][0]) << l;
        EXPECT_EQ(read_u32(game::view_sizes_h + 4 * l), sizes[l][1]) << l;
    }
    // Rows go by the number of views less one. With two to four views, the entry after the last
    // view is the centre of the whole screen and any further ones are zero.
    const uint16_t centres[4][5][2] = {
        {{160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}},
        {{160, 60}, {160, 180}, {160, 120}, {0, 0}, {0, 0}},
        {{80, 60}, {240, 60}, {160, 180}, {160, 120}, {0, 0}},
        {{80, 60}, {240, 60}, {80, 180}, {240, 180}, {160, 120}},
    };
    for (uint32_t l = 0; l < 4; l++) {
        for (uint32_t i = 0; i < 5; i++) {
            const vaddr pair = game::view_centres + 20 * l + 4 * i;
            EXPECT_EQ(read_u16(pair), centres[l][i][0]) << l << " " << i;
            EXPECT_EQ(read_u16(pair + 2), centres[l][i][1]) << l << " " << i;
        }
    }
    // Quarters are taken before they are tripled.
    call(game::screen_mode_setup, 322u, 238u);
    // Shifting first loses the remainder: 322 >> 2 is 80 and gives 240, while 3 * 322 >> 2 would
    // give 241. Likewise 238 gives 177, not 178. The pair is the fourth view's centre.
    EXPECT_EQ(read_u16(game::view_centres + 20 * 3 + 12), 3u * (322 >> 2));
    EXPECT_EQ(read_u16(game::view_centres + 20 * 3 + 14), 3u * (238 >> 2));
}

TEST_F(RoomResets, HealthMeterIsLargerInArenasAndOnceEarned) {
    struct Case {
        uint8_t mp, progress;
        uint8_t meter;
    };
    // A progress byte of 2 leaves the meter at 3, so the check is on bit 0 and not on the byte
    // being nonzero.
    for (const Case c : {Case{0, 0, 3}, Case{1, 0, 6}, Case{0, 1, 6}, Case{0, 2, 3}}) {
        write_u8(game::room_state::mp_room_flag, c.mp);
        write_u8(progress_block + 0x18, c.progress);
        call(game::hud_health_meter_init);
        EXPECT_EQ(read_u8(0x800D2456), c.meter);
        EXPECT_EQ(read_u8(0x800D2457), c.meter);
    }
}

TEST_F(RoomResets, HudStateResetsAfterTheCashCounterAndBuildsItsProjection) {
    neighbours.fake(game::fn::mtx_perspective);
    // 99 marks a hook that has not run; 0 means it ran before any neighbour was called.
    size_t calls_at_hook = 99;
    test::HookRecorder cash(game::hooks::cash_counter_reset, [&](uint8_t*, recomp_context*) {
        calls_at_hook = neighbours.calls().size();
        EXPECT_EQ(read_f32(0x800D2410), 7.0f);
    });
    // 7.0 is 0x40E00000, so its two top bytes are nonzero and the byte checks below can tell a
    // cleared byte from a skipped one.
    for (vaddr a = 0x800D2410; a < 0x800D2590; a += 4) write_f32(a, 7.0f);
    write_u16(0x8009DCB4, 10);
    // The negative value shows that the 16-bit position is sign-extended before it is converted;
    // otherwise it would come out as 65516.
    write_u16(0x8009DCB6, static_cast<uint16_t>(-20));
    write_u16(0x8009DCB8, 30);
    write_f32(hud_far_plane, 4000.0f);
    call(game::hud_state_reset);
    EXPECT_EQ(calls_at_hook, 0u);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_f32(0x800D2410 + 4 * i), 1.0f);
    EXPECT_EQ(read_f32(0x800D2428), 10.0f);
    EXPECT_EQ(read_f32(0x800D242C), -20.0f);
    EXPECT_EQ(read_f32(0x800D2430), 30.0f);
    for (const vaddr a : {0x800D2438u, 0x800D243Cu, 0x800D2440u, 0x800D2444u, 0x800D245Cu, 0x800D24C0u, 0x800D24C8u,
                          0x800D2584u, 0x800D2588u}) {
        EXPECT_EQ(read_u32(a), 0u) << std::hex << a;
    }
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_u8(0x800D2460 + 16 * i + 0x0D), 0u) << i;
    EXPECT_EQ(read_u8(0x800D2458), 0u);
    EXPECT_EQ(read_u32(0x800D2460), game::float_bits(7.0f));
    const auto p = neighbours.calls_to(game::fn::mtx_perspective).at(0);
    EXPECT_EQ(p.address("fixed"), hud_projection);
    EXPECT_EQ(p.address("norm"), hud_persp_norm);
    EXPECT_EQ((std::vector<float>{p.f32("vertical"), p.f32("horizontal"), p.f32("near"), p.f32("far"), p.f32("scale")}),
              (std::vector<float>{50.0f, game::bits_float(0x42726666), 53.0f, 4000.0f, 1.0f}));
}

TEST_F(RoomResets, VoiceStreamTakesItsBuffersAndCentredGains) {
    std::vector<std::vector<uint32_t>> asked;  // heap, count, size
    vaddr next = 0x80620000;
    neighbours.fake(game::fn::audio_heap_alloc, [&](uint8_t*, recomp_context* c) {
        asked.push_back(neighbours.last(game::fn::audio_heap_alloc).words({"heap", "count", "size"}));
        c->r2 = game::reg_of(next);
        next += 0x1000;
    });
    neighbours.fake(game::fn::voice_stream_set_reader);
    test::watch_library_copies(neighbours);
    // Entry i holds 100 * i, so a gain read back names its table entry: 6400 is entry 64 and 6300
    // is entry 63.
    for (uint32_t i = 0; i < 128; i++) write_u16(pan_gains + 2 * i, static_cast<uint16_t>(100 * i));
    for (uint32_t i = 0; i < voice_stream_size; i++) write_u8(voice_stream + i, 0xAA);
    call(game::voice_stream_setup, 0x8003E370u);
    // The state is cleared through the library's clear, before the buffers.
    EXPECT_EQ(test::library_copies(neighbours, stack_top), (std::vector<std::string>{test::library_clear(voice_stream, 160)}));
    // Clearing after the allocations would wipe the buffer pointers, so the clear has to be the
    // first call.
    EXPECT_EQ(neighbours.calls().front().vram, game::fn::bzero.address);
    EXPECT_EQ(asked, (std::vector<std::vector<uint32_t>>{{0x8003E370u, 1, 80}, {0x8003E370u, 1, 1088}, {0x8003E370u, 1, 8}}))
        << "one buffer of each size from the heap handed";
    EXPECT_EQ(read_u32(voice_stream + 0x08), 0x80620000u);
    EXPECT_EQ(read_u32(voice_stream + 0x74), 0x80621000u);
    EXPECT_EQ(read_u32(voice_stream + 0x5C), 0x80622000u);
    // Scaled by 32767 / 32768 and cut down: 6400 becomes 6399, and 6300 becomes 6299.
    EXPECT_EQ(read_u16(voice_stream + 0x10), (6400u * 32767) >> 15);
    EXPECT_EQ(read_u16(voice_stream + 0x12), (6300u * 32767) >> 15);
    EXPECT_EQ(read_u16(voice_stream + 0x0C), 64u);
    EXPECT_EQ(read_u16(voice_stream + 0x0E), 0x7FFFu);
    EXPECT_EQ(read_u16(voice_stream + 0x14), 0x7FFCu);
    EXPECT_EQ(read_u16(voice_stream + 0x24), 1u);
    EXPECT_EQ(read_u32(voice_stream + 0x88), 0x7FFFu);
    EXPECT_EQ(read_u32(voice_stream + 0x40), 0u);  // the rest is cleared
    EXPECT_EQ(neighbours.calls_to(game::fn::voice_stream_set_reader).at(0).u32("reader"), game::fn::voice_stream_read.address);
}

TEST_F(RoomResets, GameModeBlockIsCleared) {
    for (vaddr a = 0x800D2130; a < 0x800D2350; a++) write_u8(a, 0xEE);
    call(game::game_mode_block_clear);
    // The bytes on either side must keep their fill: the clear covers 0x800D2138 up to and
    // including 0x800D2343, 524 bytes.
    EXPECT_EQ(read_u8(0x800D2137), 0xEEu);
    for (vaddr a = 0x800D2138; a < 0x800D2344; a++) ASSERT_EQ(read_u8(a), 0u) << std::hex << a;
    EXPECT_EQ(read_u8(0x800D2344), 0xEEu);
}

} // namespace room_resets_test
