/*
 * Fills tables and buffers that the game works with in a room: display list memory, sizes and
 * centres of the split-screen views, the voice stream block and the HUD state. The routines do not
 * call one another and write their results to game memory. The display lists need the level info
 * header to be loaded, and the health meter reads the room flag and the task progress pointer, so
 * those must be set first.
 */
#include "game/framework/room_resets.h"

#include "game/frame.h"
#include "game/framework/level_info.h"
#include "game/framework/room_change.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/audio/audio_heap.h"
#include "game/dialogue/speech.h"
#include "game/hud/matrices.h"

namespace game {

using namespace room_resets;

namespace {

vaddr frame_list_alloc(uint8_t* rdram, recomp_context* ctx, uint32_t bytes) {
    return heap::alloc(rdram, ctx, {bytes, heap::Owner::permanent, heap::Align::mode2});
}

// One screen arrangement: the size of a view and five centre points as x, y pairs.
struct Layout {
    int32_t width, height;
    int32_t centres[5][2];
};

} // namespace

// Allocates two display lists and works out how many commands fit in one. The size in the header
// is rewritten with the margin included, so a second call on the same header adds the margin
// again.
RECOMP_FUNC void dl_pools_setup(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr size_field = read_u32(rdram, state_data::level_info_header) + level_info_field::display_list_size;
    if (read_u16(rdram, size_field) == 0) write_u16(rdram, size_field, default_list_commands);
    const uint32_t n = read_u16(rdram, size_field) + list_margin;
    write_u16(rdram, size_field, static_cast<uint16_t>(n));

    // A command takes 8 bytes. The hook gets the byte count in r25 and may change it, so the
    // allocation reads the register back instead of using 8 * n; r10 serves the second list in the
    // same way.
    ctx->r25 = reg_of(8 * n);
    hooks::display_list_bytes_a(rdram, ctx);
    const vaddr first = frame_list_alloc(rdram, ctx, U32(ctx->r25));
    write_u32(rdram, frame_display_lists, first);

    ctx->r10 = reg_of(8 * n);
    hooks::display_list_bytes_b(rdram, ctx);
    const vaddr second = frame_list_alloc(rdram, ctx, U32(ctx->r10));
    write_u32(rdram, frame_display_lists + 4, second);

    // The capacity comes from the distance between the lists, so it relies on the second lying
    // right after the first. Lists 8 * n bytes apart give n less the margin, which is the size
    // before the margin was added.
    ctx->r15 = reg_of(static_cast<uint32_t>(static_cast<int32_t>(second - first) / 8 - static_cast<int32_t>(list_margin)));
    hooks::display_list_enlarge(rdram, ctx);
    write_u32(rdram, frame_dl_limit, U32(ctx->r15));
}

// Builds the view tables for a screen of w by h. At 320 by 240 the four-way layout has views of
// 160 by 120 with centres (80, 60), (240, 60), (80, 180) and (240, 180). In the split layouts the
// entry after the last view is the middle of the screen.
RECOMP_FUNC void screen_mode_setup(uint8_t* rdram, recomp_context* ctx) {
    const int32_t w = S32(ctx->r4);
    const int32_t h = S32(ctx->r5);
    const int32_t w2 = w >> 1, h2 = h >> 1, w4 = w >> 2, h4 = h >> 2;
    const Layout layouts[5] = {
        {w, h, {{w2, h2}, {w2, h2}, {w2, h2}, {w2, h2}, {w2, h2}}},
        {w, h2, {{w2, h4}, {w2, 3 * h4}, {w2, h2}, {0, 0}, {0, 0}}},
        {w2, h2, {{w4, h4}, {3 * w4, h4}, {w2, 3 * h4}, {w2, h2}, {0, 0}}},
        {w2, h2, {{w4, h4}, {3 * w4, h4}, {w4, 3 * h4}, {3 * w4, 3 * h4}, {w2, h2}}},
        {w, h, {}},
    };
    for (uint32_t l = 0; l < 5; l++) {
        write_u32(rdram, view_sizes_w + 4 * l, static_cast<uint32_t>(layouts[l].width));
        write_u32(rdram, view_sizes_h + 4 * l, static_cast<uint32_t>(layouts[l].height));
        // The fifth layout has a size but no centres; carrying on would write a fifth 20-byte row
        // to the centre table.
        if (l == 4) break;
        for (uint32_t i = 0; i < 5; i++) {
            const vaddr pair = view_centres + 20 * l + 4 * i;
            write_u16(rdram, pair, static_cast<uint16_t>(layouts[l].centres[i][0]));
            write_u16(rdram, pair + 2, static_cast<uint16_t>(layouts[l].centres[i][1]));
        }
    }
}

RECOMP_FUNC void voice_stream_setup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr heap = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    // Has to come first, because the buffer addresses stored next lie inside the cleared block.
    fn::bzero(rdram, ctx, into(voice_stream), S32(voice_stream_size));
    struct Buffer {
        uint32_t field, size;
    };
    // Pairs the offset of a pointer in the block with the byte size of its buffer; the buffers
    // come from the audio heap passed in r4.
    for (const Buffer b : {Buffer{0x08, 80}, Buffer{0x74, 1088}, Buffer{0x5C, 8}}) {
        write_u32(rdram, voice_stream + b.field,
                  U32(fn::audio_heap_alloc(rdram, ctx, 0u, 0u, into(heap), 1u, b.size)));
    }
    constexpr uint16_t pan = 64;
    constexpr int32_t volume = 0x7FFF;
    for (const uint32_t f : {0x0Cu, 0x96u, 0x94u}) write_u16(rdram, voice_stream + f, pan);
    write_u16(rdram, voice_stream + 0x0E, volume);
    write_u32(rdram, voice_stream + 0x84, 0);
    write_u32(rdram, voice_stream + 0x88, 0x7FFF);
    write_u8(rdram, voice_stream + 0x9A, 0);
    write_u16(rdram, voice_stream + 0x30, 0);
    write_u16(rdram, voice_stream + 0x32, 0);
    // Fixed-point product in which 0x7FFF stands for just under 1: a table value of 16384 gives
    // 16383.
    const auto gain = [&](uint32_t index) {
        return static_cast<uint16_t>((read_s16(rdram, pan_gains + 2 * index) * volume) >> 15);
    };
    write_u16(rdram, voice_stream + 0x10, gain(pan));
    // Reads the gain table from its other end, so the middle pan of 64 uses entries 64 and 63 for
    // the two sides.
    write_u16(rdram, voice_stream + 0x12, gain(127 - pan));
    write_u16(rdram, voice_stream + 0x24, 1);
    write_u16(rdram, voice_stream + 0x14, 0x7FFC);
    write_u16(rdram, voice_stream + 0x16, 0);
    // Passes the reader's game address, not a host function pointer, once the block is filled in.
    fn::voice_stream_set_reader(rdram, ctx, fn::voice_stream_read.address);
}

// Zeroes the same block as player_stats_init but stores no mode afterwards, which leaves the mode
// at 0.
RECOMP_FUNC void game_mode_block_clear(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::bzero(rdram, ctx, into(room_state::game_mode), room_state::game_mode_block_size);
}

// Stores 6 in both meter bytes if the room flag is set or bit 0 of progress byte 0x18 is set,
// otherwise 3. The progress byte is not read when the room flag already decides.
RECOMP_FUNC void hud_health_meter_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr progress = read_u32(rdram, room_state::task_progress_bits);
    const bool strong = read_u8(rdram, room_state::mp_room_flag) != 0 || (read_u8(rdram, progress + 0x18) & 1) != 0;
    write_u8(rdram, room_state::hud_health_target, strong ? 6 : 3);
    write_u8(rdram, room_state::hud_health_target + 1, strong ? 6 : 3);
}

RECOMP_FUNC void hud_state_reset(uint8_t* rdram, recomp_context* ctx) {
    hooks::cash_counter_reset(rdram, ctx);
    StackFrame frame(rdram, ctx, 40);
    write_u8(rdram, 0x800D2458, 0);
    write_u32(rdram, 0x800D2588, 0);
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(rdram, 0x800D2428 + 4 * i, static_cast<float>(read_s16(rdram, hud_meter_pos_source + 2 * i)));
        write_f32(rdram, 0x800D2438 + 4 * i, 0.0f);
    }
    write_u32(rdram, 0x800D2444, 0);
    write_u32(rdram, 0x800D245C, 0);
    for (uint32_t i = 0; i < 6; i++) write_f32(rdram, 0x800D2410 + 4 * i, 1.0f);
    // Touches just byte 0x0D of six 16-byte entries; their other bytes keep their values.
    for (uint32_t i = 0; i < 6; i++) write_u8(rdram, 0x800D2460 + 16 * i + 0x0D, 0);
    write_u32(rdram, 0x800D24C0, 0);
    // Ends right below 0x800D2588, the word that is cleared separately above.
    fn::bzero(rdram, ctx, into(0x800D24C8u), 192u);
    fn::mtx_perspective(rdram, ctx, into(hud_projection), into(hud_persp_norm), 50.0f, 60.6f, 53.0f,
                        read_f32(rdram, hud_far_plane), 1.0f);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dl_pools_setup, 0x15015E80, 0),
    GAME_FUNC(screen_mode_setup, 0x15015FBC, 0),
    GAME_FUNC(voice_stream_setup, 0x15016170, 0),
    GAME_FUNC(game_mode_block_clear, 0x15017498, 0),
    GAME_FUNC(hud_health_meter_init, 0x150175E0, 0),
    GAME_FUNC(hud_state_reset, 0x15017640, 0),
};
} // namespace

extern const FunctionTable room_reset_functions = functions;

} // namespace game
