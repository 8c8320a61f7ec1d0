/*
 * Saves the level's vertex and display list colours in level-lifetime blocks.
 * level_vertex_colors_snapshot reads the level's flags and runs up to three passes: geometry sets,
 * objects and the records of each group. The first two append three-byte colours to one shared
 * buffer through vertex_colours_capture, with captured_count as the running position, so a set's
 * or object's start is simply the count before its capture. The group pass fills blocks of its
 * own, and a last scan notes the environment colour commands of a display list. The buffer must be
 * stored and the counters cleared before the passes run.
 */
#include "game/behaviours/common/colour_snapshots.h"

#include "game/framework/colour_blends.h"
#include "game/framework/level_geometry.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace cs = colour_snapshot;
namespace cg = colour_groups;
namespace lg = level_geometry;

namespace {

// Level-lifetime blocks that stop the game when the heap has no room, so
// every caller's test for 0 is a guard only.
vaddr level_block(uint8_t* rdram, recomp_context* ctx, uint32_t bytes) {
    return heap::alloc(rdram, ctx, {bytes, heap::Owner::level});
}

vaddr dbobj_of(uint8_t* rdram, uint32_t j) { return read_u32(rdram, dbobjs) + dbobj::size * j; }

void capture(uint8_t* rdram, recomp_context* ctx, vaddr vertices, uint32_t count) {
    fn::vertex_colours_capture(rdram, ctx, ptr(vertices), count);
}

void snapshot_sets(uint8_t* rdram, recomp_context* ctx) {
    // Read once before the loop, because the loop writes into the same array. Set 0, when present,
    // stores the same address back, as the count is still 0 then.
    const vaddr base = read_u32(rdram, cg::base_colours);
    for (uint32_t i = 0; i < lg::published_groups; i++) {
        const vaddr vertices = read_u32(rdram, lg::vertex_bases + 4 * i);
        // The first word is also the buffer's base: an absent set 0 keeps it.
        if (vertices == 0 && i == 0) continue;
        // Three bytes are kept per vertex: after 10 captured vertices the next set starts at base
        // + 30. An absent set gets 0.
        const vaddr start = vertices == 0 ? 0 : base + 3 * read_u16(rdram, cs::captured_count);
        write_u32(rdram, cg::base_colours + 4 * i, start);
        if (vertices != 0) capture(rdram, ctx, vertices, read_u32(rdram, lg::vertex_counts + 4 * i));
    }
}

void snapshot_objects(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t count = read_u32(rdram, dbobj_count);
    // Holds one 16-bit entry per object, counted in vertices from the start of the shared buffer
    // and not in bytes.
    const vaddr slots = level_block(rdram, ctx, 2 * count);
    write_u32(rdram, cg::object_first_colour, slots);
    if (slots == 0) return;
    for (uint32_t j = 0; j < count; j++) {
        const vaddr object = dbobj_of(rdram, j);
        const uint32_t vertices = read_u16(rdram, object + dbobj::vertex_count);
        if (vertices == 0) {
            // The running count would be the start of the next object that has vertices, so an
            // empty object needs a marker of its own.
            write_u16(rdram, slots + 2 * j, cs::no_vertices);
            continue;
        }
        // Must come before capture(), which moves the count past this object's vertices.
        write_u16(rdram, slots + 2 * j, read_u16(rdram, cs::captured_count));
        capture(rdram, ctx, read_u32(rdram, object + dbobj::source_vertices), vertices);
    }
}

// Group k's records take their vertices from geometry set k, or from
// DbObject k - 4 for the later groups.
vaddr group_source(uint8_t* rdram, uint32_t k) {
    if (k < lg::published_groups) return read_u32(rdram, lg::vertex_bases + 4 * k);
    const uint32_t j = k - lg::published_groups;
    // A group past the last object has no source, and snapshot_group then stores zeros for its
    // vertices.
    return j < read_u32(rdram, dbobj_count) ? read_u32(rdram, dbobj_of(rdram, j) + dbobj::source_vertices) : 0;
}

void snapshot_group(uint8_t* rdram, recomp_context* ctx, uint32_t k, uint32_t records, vaddr out) {
    const vaddr source = group_source(rdram, k);
    // Two steps of indirection: the items word points to a table with one record list address per
    // group.
    const vaddr record_list = read_u32(rdram, read_u32(rdram, cg::items) + 4 * k);
    for (uint32_t r = 0; r < records; r++) {
        const vaddr record = record_list + cs::group_record_size * r;
        // A negative count lists nothing.
        const int32_t listed = read_s32(rdram, record + cs::record_count);
        const uint32_t n = listed > 0 ? U32(listed) : 0;
        const vaddr colours = level_block(rdram, ctx, 3 * n);
        write_u32(rdram, out + 4 * r, colours);
        if (colours == 0) continue;
        const vaddr indexes = read_u32(rdram, record + cs::record_indexes);
        for (uint32_t m = 0; m < n; m++) {
            // Colours are packed in the order of the record's index list, not in vertex order, so
            // a vertex listed twice is saved twice. With source 0 the address is computed but not
            // read.
            const vaddr vertex = source + cs::vertex_size * read_u16(rdram, indexes + 2 * m) + cs::vertex_colour;
            for (uint32_t c = 0; c < 3; c++) write_u8(rdram, colours + 3 * m + c, source != 0 ? read_u8(rdram, vertex + c) : 0);
        }
    }
}

void snapshot_groups(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t groups = read_u8(rdram, lg::group_count);
    const vaddr table = level_block(rdram, ctx, 4 * groups);
    write_u32(rdram, cg::saved_colours, table);
    if (table == 0) return;
    // The loop skips groups without records, and the clearing is what leaves 0 in their entries.
    fn::bzero(rdram, ctx, into(table), 4 * groups);
    for (uint32_t k = 0; k < groups; k++) {
        const uint32_t records = read_u8(rdram, read_u32(rdram, cg::item_counts) + k);
        if (records == 0) continue;
        const vaddr per_record = level_block(rdram, ctx, 4 * records);
        write_u32(rdram, table + 4 * k, per_record);
        if (per_record != 0) snapshot_group(rdram, ctx, k, records, per_record);
    }
}

} // namespace

RECOMP_FUNC void level_vertex_colors_snapshot(uint8_t* rdram, recomp_context* ctx) {
    // Cleared ahead of the early returns, so that none of them leaves an older table address
    // behind.
    write_u32(rdram, cg::saved_colours, 0);
    // Without a loaded level info there is nothing to snapshot.
    const vaddr info = read_u32(rdram, state_data::level_info_header) + cg::level_flags;
    const uint8_t flags = in_ram(info) ? read_u8(rdram, info) : 0;
    if (flags == 0) return;
    // The total has to cover everything the set and object passes will append, because
    // vertex_colours_capture does not check the buffer's end. Sets of 100 and 50 vertices plus an
    // object of 20 need 3 * 170 = 510 bytes.
    uint32_t vertices = 0;
    if (flags & cg::level_has_groups) {
        for (uint32_t i = 0; i < lg::published_groups; i++) vertices += read_u32(rdram, lg::vertex_counts + 4 * i);
    }
    if (flags & cg::objects_have_groups) {
        for (uint32_t j = 0; j < read_u32(rdram, dbobj_count); j++) {
            vertices += read_u16(rdram, dbobj_of(rdram, j) + dbobj::vertex_count);
        }
    }
    // Made even for no vertices: the per-group snapshots go on from it.
    const vaddr buffer = level_block(rdram, ctx, 3 * vertices);
    write_u32(rdram, cg::base_colours, buffer);
    if (buffer == 0) {
        write_u32(rdram, cg::base_colours + 4, 0);
        return;
    }
    // Both counters are where the captures append, so they start from 0 for each snapshot.
    write_u16(rdram, cs::captured_count, 0);
    write_u8(rdram, cs::env_count, 0);
    if (flags & cg::level_has_groups) snapshot_sets(rdram, ctx);
    if (flags & cg::objects_have_groups) snapshot_objects(rdram, ctx);
    if (flags & cg::from_saved) snapshot_groups(rdram, ctx);
    // Runs for any non-zero flags, even if none of the three passes did, and scans only the first
    // list in the table.
    fn::dl_env_colours_capture(rdram, ctx, ptr(read_u32(rdram, lg::display_lists)));
}

RECOMP_FUNC void vertex_colours_capture(uint8_t* rdram, recomp_context* ctx) {
    const vaddr vertices = U32(ctx->r4);
    const uint32_t count = U32(ctx->r5);
    for (uint32_t k = 0; k < count; k++) {
        // The count lives in game memory and is read again for each vertex, so successive calls
        // carry on where the last one stopped.
        const uint32_t c = read_u16(rdram, cs::captured_count);
        const vaddr colour = vertices + cs::vertex_size * k + cs::vertex_colour;
        for (uint32_t b = 0; b < 3; b++) write_u8(rdram, read_u32(rdram, cg::base_colours) + 3 * c + b, read_u8(rdram, colour + b));
        write_u16(rdram, cs::captured_count, static_cast<uint16_t>(c + 1));
    }
}

// Calls and branches to other lists are not followed. The scan ends with
// the tables full and at the end of console RAM, for a list without its end.
RECOMP_FUNC void dl_env_colours_capture(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    // A command takes eight bytes. The second test ends the scan if the 32-bit address wraps round
    // to below the list's start.
    for (uint32_t i = 0; in_ram(list + 8 * i, 8) && list + 8 * i >= list; i++) {
        const vaddr command = list + 8 * i;
        const uint8_t op = read_u8(rdram, command);
        if (op == cs::end_list) return;
        if (op != cs::set_env_colour) continue;
        const uint32_t m = read_u8(rdram, cs::env_count);
        if (m >= cs::env_capacity) return;
        // The index counts all commands, not just colour ones, so the command can be found again
        // at list + 8 * index.
        write_u16(rdram, cs::env_command_index + 2 * m, static_cast<uint16_t>(i));
        // Red, green and blue are bytes 4 to 6 of the command; the alpha in byte 7 is not kept.
        for (uint32_t b = 0; b < 3; b++) write_u8(rdram, cs::env_colours + 3 * m + b, read_u8(rdram, command + 4 + b));
        write_u8(rdram, cs::env_count, static_cast<uint8_t>(m + 1));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(level_vertex_colors_snapshot, 0x150127B0, 0),
    GAME_FUNC(vertex_colours_capture, 0x15012C84, 596),
    GAME_FUNC(dl_env_colours_capture, 0x15012ED8, 184),
};
} // namespace

extern const FunctionTable colour_snapshot_functions = functions;

} // namespace game
