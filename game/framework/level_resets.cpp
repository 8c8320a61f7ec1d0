/*
 * Puts per-level state back to its starting values and allocates the level-owned memory whose size
 * depends on the level header or on the number of views. The functions do not call one another;
 * they work through shared emulated memory, chiefly the header pointer at level_info_header and
 * last_view_index. Those two must therefore hold the new level's values before the view, matrix
 * and player setup run. The table at the end ties each function to its game address.
 */
#include "game/framework/level_resets.h"

#include "game/frame.h"
#include "game/framework/level_info.h"
#include "game/framework/room_change.h"
#include "game/framework/state_resets.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/viewports.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/audio/music_tracks.h"
#include "game/lights/lights.h"

namespace game {

using namespace level_reset_data;

namespace {

constexpr uint32_t model_part_records = 25;

vaddr level_header(uint8_t* rdram) {
    return read_u32(rdram, state_data::level_info_header);
}

} // namespace

// The room test comes first, so rooms 50 and 51 get 150 even when the room flag is set. Another
// room gets 85 with the flag and 50 without it.
RECOMP_FUNC void col_probe_reach_set(uint8_t* rdram, recomp_context* ctx) {
    const int32_t room = S32(ctx->r4);
    float reach = 50.0f;
    if (room == 50 || room == 51) reach = 150.0f;
    else if (read_u8(rdram, room_state::mp_room_flag) != 0) reach = 85.0f;
    write_f32(rdram, col_probe_reach, reach);
}

// Callers hand it the room, which it does not read.
// contract: 1 word -> none
RECOMP_FUNC void level_view_setup(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 32);
    const vaddr header = level_header(rdram);
    const float far = static_cast<float>(read_u16(rdram, header + level_info_field::far_distance));
    write_f32(rdram, far_plane, far);
    write_f32(rdram, near_plane, static_cast<float>(read_u16(rdram, header + level_info_field::near_distance)));
    // This is 100 minus the far distance, so it is negative for distances above 100: a header
    // value of 1000 gives -900.
    write_f32(rdram, view_far_z, 100.0f - far);
    fn::level_light_colours_setup(rdram, ctx);
    // The two runs cover 12 bytes each and leave the four bytes between them, 0x800D9B74 to
    // 0x800D9B77, as they were.
    for (uint32_t i = 0; i < 12; i++) {
        write_u8(rdram, 0x800D9B68 + i, 0);
        write_u8(rdram, 0x800D9B78 + i, 0);
    }
    for (uint32_t i = 0; i < 3; i++) {
        write_u8(rdram, 0x800D9B84 + i, 0);
        write_u8(rdram, 0x800D9B88 + i, 0);
    }
    write_u8(rdram, 0x800D9B8B, 255);
    write_u8(rdram, 0x800D9B8C, 255);
    write_u8(rdram, light_set_count, light_sets_per_view);
    // This is the index of the last view, not a count, so the loops below include it: 0 means one
    // view and 3 means four.
    const uint32_t last_view = read_u32(rdram, last_view_index);
    for (uint32_t v = 0; v <= last_view; v++) {
        write_u32(rdram, view_light_sets + 4 * v, U32(fn::light_array_alloc(rdram, ctx, light_sets_per_view)));
    }
    for (uint32_t v = 0; v <= last_view; v++) {
        // Offsets 3, 7, 11 and 15 are skipped, so the last byte of each group of four in a 16-byte
        // record keeps its value.
        for (const uint32_t b : {0u, 1u, 2u, 4u, 5u, 6u, 8u, 9u, 10u, 12u, 13u, 14u}) write_u8(rdram, view_ambient_records + 16 * v + b, 255);
    }
    // Only the first float of each 12-byte record is written, and the clip requests below are
    // treated the same way with a stride of 8.
    for (uint32_t v = 0; v <= last_view; v++) write_f32(rdram, view_angle_requests + 12 * v, -1.0f);
    write_u8(rdram, view_angle_requests_pending, 0);
    for (uint32_t v = 0; v <= last_view; v++) write_f32(rdram, view_clip_requests + 8 * v, -1.0f);
    write_u8(rdram, view_clip_requests_pending, 0);
}

RECOMP_FUNC void level_texcoord_anims_reset(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, texcoord_anim_count, 0);
}

RECOMP_FUNC void char_attachments_reset(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, attachments, 0);
}

// Allocates two equal buffers of 64 bytes per matrix. A header count of 20 gives 1280 bytes for
// each.
RECOMP_FUNC void char_matrix_buffers_alloc(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    const uint32_t n = read_u16(rdram, level_header(rdram) + level_info_field::joint_matrices);
    write_u16(rdram, joint_matrix_count, static_cast<uint16_t>(n));
    for (uint32_t p = 0; p < 2; p++) {
        write_u32(rdram, joint_matrix_buffers + 4 * p, heap::alloc(rdram, ctx, {64 * n, heap::Owner::level, heap::Align::frame_buffer}));
    }
}

RECOMP_FUNC void player_flag_bits_reset(uint8_t* rdram, recomp_context* ctx) {
    // 15 sets the low four bits and clears the high four.
    write_u8(rdram, player_flag_bits, 15);
}

// Clears three words and the last byte of each 16-byte record; the bytes at 0x0C to 0x0E are left
// alone.
RECOMP_FUNC void model_parts_reset(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t i = 0; i < model_part_records; i++) {
        const vaddr part = model_parts + 16 * i;
        for (const uint32_t w : {0u, 4u, 8u}) write_u32(rdram, part + w, 0);
        write_u8(rdram, part + 0x0F, 0);
    }
}

RECOMP_FUNC void player_records_setup(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    // Player 0 uses the template itself, not a copy, so a later write to that record changes the
    // template. The other players get level-owned copies of the template as it stands when this
    // runs, and slots beyond last_view are not written.
    write_u32(rdram, player_records, player_record_template);
    const uint32_t last_view = read_u32(rdram, last_view_index);
    for (uint32_t p = 1; p <= last_view; p++) {
        const vaddr copy = heap::alloc(rdram, ctx, {player_record_size, heap::Owner::level, heap::Align::mode2});
        fn::bcopy(rdram, ctx, ptr(player_record_template), into(copy), player_record_size);
        write_u32(rdram, player_records + 4 * p, copy);
    }
}

RECOMP_FUNC void level_music_release(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::music_release_stopped(rdram, ctx);
}

RECOMP_FUNC void room_step_noop(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void level_noop(uint8_t* rdram, recomp_context* ctx) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(level_music_release, 0x15000090, 0),
    GAME_FUNC(level_view_setup, 0x150006E0, 0),
    GAME_FUNC(level_texcoord_anims_reset, 0x15000AC0, 0),
    GAME_FUNC(col_probe_reach_set, 0x15002F40, 0),
    GAME_FUNC(level_noop, 0x1500310C, 0),
    GAME_FUNC(room_step_noop, 0x150039B0, 0),
    GAME_FUNC(player_records_setup, 0x15004D50, 0),
    GAME_FUNC(model_parts_reset, 0x15004E00, 0),
    GAME_FUNC(char_matrix_buffers_alloc, 0x15004E80, 0),
    GAME_FUNC(char_attachments_reset, 0x15004F00, 0),
    GAME_FUNC(player_flag_bits_reset, 0x15004F10, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other files link to the
// table.
extern const FunctionTable level_reset_functions = functions;

} // namespace game
