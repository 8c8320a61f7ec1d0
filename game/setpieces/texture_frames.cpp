/*
 * Steps an object through a list of textures chosen from a table by model and room.
 * dbobj_texture_frames_step finds the row, advances a counter, loads the asset of the current
 * frame and registers it as a segment override, leaving the display list itself unchanged. Between
 * calls it relies on two words supplied by the caller, the cached image indexes and the counter
 * with its direction, and zero in either means a fresh start. The two object handlers run their
 * own motion first and then step the frames.
 */
#include "game/setpieces/texture_frames.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/vertex_handlers.h"
#include "game/gfx/asset_loader.h"
#include "game/modes/scene_player.h"
#include "game/setpieces/spinners.h"

namespace game {

namespace {

namespace td = texture_frames_data;
namespace at = setpiece_at;

// The loader's result is treated as a failure when it equals this or 0.
constexpr vaddr failed_asset = 0x80000000;

// The first row that fits wins, so the order of the table matters. Room -1 fits every room, and
// any_group fits every model in the rooms the row covers.
vaddr matching_row(uint8_t* rdram, vaddr object) {
    const uint16_t group = read_u16(rdram, object + dbobj::model_id);
    const int32_t room = read_s32(rdram, at::current_room);
    for (uint32_t i = 0; i < td::row_count; i++) {
        const vaddr row = td::table + td::row_size * i;
        const uint8_t g = read_u8(rdram, row + td::group);
        const int8_t r = read_s8(rdram, row + td::room);
        if (r != -1 && r != room) continue;
        if (g == td::any_group) return row;
        // A row tied to one room counts its group from room_local_group; a row for all rooms uses
        // the number as it is.
        const uint16_t wanted = r == -1 ? g : static_cast<uint16_t>(td::room_local_group + g);
        if (group == wanted) return row;
    }
    return 0;
}

// Finds the first two G_SETTIMG commands (0xFD) before G_ENDDL (0xDF). An image that is not found
// reads as 0, the same as command 0.
int32_t find_images(uint8_t* rdram, vaddr dl, int32_t& second) {
    int32_t found[2] = {0, 0};
    int count = 0;
    for (uint32_t i = 0; i < td::command_cap && count < 2 && in_ram(dl + 8 * i, 8); i++) {
        const uint8_t op = read_u8(rdram, dl + 8 * i);
        if (op == 0xDF) break;
        if (op == 0xFD) found[count++] = static_cast<int32_t>(i);
    }
    second = found[1];
    return found[0];
}

uint32_t keep_level(uint8_t* rdram) {
    const int32_t room = read_s32(rdram, at::current_room);
    return std::find(std::begin(td::long_keep_rooms), std::end(td::long_keep_rooms), room) != std::end(td::long_keep_rooms)
               ? td::long_keep
               : td::normal_keep;
}

// Keeps both words inside the object, so no state block has to be allocated.
void step_own(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    fn::dbobj_texture_frames_step(rdram, ctx, ptr(object), into(object + vertex_morph_state::frames),
                                  into(object + vertex_morph_state::position));
}

} // namespace

RECOMP_FUNC void dl_find_texture_images(uint8_t* rdram, recomp_context* ctx) {
    int32_t second = 0;
    const int32_t first = find_images(rdram, U32(ctx->r4), second);
    if (const vaddr out = U32(ctx->r5); in_ram(out, 4)) write_u32(rdram, out, static_cast<uint32_t>(second));
    ctx->r2 = first;
}

RECOMP_FUNC void dbobj_texture_frames_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), cache = U32(ctx->r5), state = U32(ctx->r6);
    if (!in_ram(object, dbobj::size) || !in_ram(cache, 4) || !in_ram(state, 4)) return;
    const vaddr row = matching_row(rdram, object);
    if (row == 0) return;
    const int32_t frames = read_u8(rdram, row + td::frame_count), period = read_u8(rdram, row + td::period);
    // A row without frames or with no frame length cannot be shown.
    if (frames == 0 || period == 0) return;
    // The list is searched once and the two indexes are packed together: images at commands 3 and
    // 9 give 0x00090003. A result of 0 looks like an empty cache and is searched for again on the
    // next call.
    if (read_u32(rdram, cache) == 0) {
        StackFrame local(rdram, ctx, 0x18);
        const vaddr second = local.at(0x10);
        const int32_t first = fn::dl_find_texture_images(rdram, ctx, ptr(read_u32(rdram, object + dbobj::display_list)),
                                                         into(second));
        write_u32(rdram, cache, read_u32(rdram, second) << 16 | (static_cast<uint32_t>(first) & 0xFFFF));
    }
    // A second image in the list is taken to mean that the texture has a palette.
    const bool palette = (read_u32(rdram, cache) >> 16) != 0;

    const uint32_t word = read_u32(rdram, state);
    int32_t direction = static_cast<int16_t>(word >> 16);
    if (direction == 0) direction = 1;
    // The counter moves by one per call, not by elapsed ticks.
    int32_t n = static_cast<int32_t>(word & 0xFFFF) + direction;
    const int32_t span = frames * period;
    // A nonzero mode plays back and forth, zero loops. With 4 frames of 5 calls, 20 turns into 15
    // going down, and -1 turns into 5 going up, so frame 0 is not shown for a second full period.
    // With a single frame that 5 lies past the end, and the clamp below brings it to 4.
    if (read_u8(rdram, row + td::mode) != 0) {
        if (n < 0) {
            direction = 1;
            n = period;
        } else if (n >= span) {
            direction = -1;
            n = (frames - 1) * period;
        }
    } else if (n >= span) {
        n -= span;
        direction = 1;
    }
    // A state word left over from another row may still lie past this one.
    n = std::clamp(n, 0, span - 1);
    const uint32_t frame = static_cast<uint32_t>(n / period);
    const uint32_t asset = read_u32(rdram, read_u32(rdram, row + td::frame_list) + 4 * frame);

    StackFrame local(rdram, ctx, 8);
    const vaddr size_out = local.at(0);
    write_u32(rdram, size_out, 0);
    const vaddr data = U32(fn::asset_load_inflate(rdram, ctx, asset, into(size_out), keep_level(rdram), 0u));
    if (data != 0 && data != failed_asset) {
        // The palette is the last 32 bytes of the loaded data: with a size of 0x820 it starts at
        // 0x800.
        const vaddr pal = palette ? data + read_u32(rdram, size_out) - 32 : 0;
        fn::segment_override_add(rdram, ctx, object, ptr(data), ptr(pal), 4u, 5u);
    }
    // Saved even when the load failed, so the animation keeps time. A direction of -1 is stored as
    // 0xFFFF in the upper half and read back as signed.
    write_u32(rdram, state, static_cast<uint32_t>(direction) << 16 | (static_cast<uint32_t>(n) & 0xFFFF));
}

RECOMP_FUNC void event_object_texture_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (read_u32(rdram, object + dbobj::routine_params) != 0) fn::event_start_update(rdram, ctx, into(object));
    step_own(rdram, ctx, object);
}

RECOMP_FUNC void bobbing_object_texture_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (read_u8(rdram, at::cutscene_flag) == 1) {
        // The object's index follows from its distance to the start of the object array.
        const uint32_t index = (object - read_u32(rdram, dbobjs)) / dbobj::size;
        if (U32(fn::scene_holds_scenery(rdram, ctx, index, 0u)) != 0) {
            // Cleared before bob_update runs, so a held object begins this step from zero height.
            write_u32(rdram, object + dbobj::update_state_a, 0);
            write_f32(rdram, object + dbobj::height_offset, 0.0f);
        }
    }
    fn::bob_update(rdram, ctx, into(object));
    step_own(rdram, ctx, object);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dl_find_texture_images, 0x1511A410, 132),
    GAME_FUNC(dbobj_texture_frames_step, 0x1511A494, 616),
    GAME_FUNC(event_object_texture_update, 0x1511A6FC, 60),
    GAME_FUNC(bobbing_object_texture_update, 0x1511A738, 136),
};
} // namespace

extern const FunctionTable texture_frame_functions = functions;

} // namespace game
