/*
 * Loads a room's geometry and turns the offsets stored in it into addresses. The downloaded table
 * has a pointer and a size for each group; each group's record is relocated field by field, then
 * its links, then its display list. Groups below the published limit also have their lists,
 * vertices and tables entered in global arrays and their textures loaded. Relocation adds to the
 * data in place, so it must run just once on each freshly loaded record.
 */
#include "game/framework/level_geometry.h"

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/level_info.h"
#include "game/framework/state_resets.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/gfx/asset_loader.h"

namespace game {

using namespace level_geometry;

namespace {

constexpr uint32_t segment_one = 0x01000000;
constexpr uint32_t link_entry_size = 12;

vaddr zeroed_level_block(uint8_t* rdram, recomp_context* ctx, uint32_t size) {
    const vaddr block = heap::alloc(rdram, ctx, {size, heap::Owner::level});
    fn::bzero(rdram, ctx, into(block), S32(size));
    return block;
}

} // namespace

RECOMP_FUNC void level_geometry_load(uint8_t* rdram, recomp_context* ctx) {
    uint32_t room = U32(ctx->r4);
    if (room >= first_shared_room) room = 0;
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr size_word = frame.at(0x20);
    const vaddr count_word = frame.at(0x24);
    write_u32(rdram, size_word, 0);
    write_u32(rdram, count_word, 0);
    const vaddr table = U32(fn::asset_download(rdram, ctx, into(size_word), 0u, into(count_word), 2u, 4u, room));
    write_u32(rdram, group_table, table);
    // Clearing first means a group this room lacks reads as zero instead of pointing into the
    // previous room's data. Group 0 is not touched by this loop.
    for (uint32_t g = 1; g < published_groups; g++) {
        write_u32(rdram, display_lists + 4 * g, 0);
        write_u32(rdram, vertex_bases + 4 * g, 0);
        write_u32(rdram, vertex_counts + 4 * g, 0);
    }
    // This has to precede the texture loads below, since it marks every slot as not loaded.
    fn::texture_slots_reset(rdram, ctx);
    if (read_u32(rdram, size_word) != 0 && table != 0) {
        const uint32_t n = read_u32(rdram, count_word) & 0xFF;
        // One word and one byte per group, zeroed so that groups skipped in the loop have no links
        // and a count of 0.
        write_u32(rdram, group_links, zeroed_level_block(rdram, ctx, 4 * n));
        write_u32(rdram, group_link_counts, zeroed_level_block(rdram, ctx, n));
        write_u8(rdram, group_count, static_cast<uint8_t>(n));
        for (uint32_t g = 0; g < n; g++) {
            const vaddr rec = read_u32(rdram, table + 8 * g);
            if (rec == 0 || read_u32(rdram, table + 8 * g + 4) == 0) continue;
            // A zero offset means the part is absent and must stay zero; adding the base would
            // turn it into a pointer to the record itself. The reads of these fields further down
            // depend on this having been done.
            for (const uint32_t field : {0x00u, 0x08u, 0x10u}) {
                if (const uint32_t offset = read_u32(rdram, rec + field); offset != 0) write_u32(rdram, rec + field, rec + offset);
            }
            fn::level_group_links_relocate(rdram, ctx, g, into(rec), read_u32(rdram, rec + 0x20));
            const vaddr list = read_u32(rdram, rec);
            const vaddr vertices = rec + vertex_start;
            if (g < published_groups) {
                write_u32(rdram, display_lists + 4 * g, list);
                write_u32(rdram, vertex_bases + 4 * g, vertices);
                // The vertices run up to the display list at 16 bytes each, so the gap gives their
                // number: 0x400 bytes make 64.
                write_u32(rdram, vertex_counts + 4 * g, list == 0 ? 0 : (list - vertices) >> 4);
                write_u32(rdram, second_tables + 4 * g, read_u32(rdram, rec + 0x08));
                if (g == 0) fn::col_surface_table_set(rdram, ctx, ptr(read_u32(rdram, rec + 0x10)));
            }
            // A group without a display list has nothing to draw or relocate.
            if (list == 0) continue;
            if (g < published_groups) {
                // Vertex addresses in the list are in segment 1. Adding this difference turns
                // 0x01000040 into vertices + 0x40, with unsigned wrap-around doing the
                // subtraction. The groups in the other branch keep their segment addresses and
                // load no textures.
                fn::dl_relocate_group(rdram, ctx, into(list), vertices - segment_one, ptr(rec));
                fn::gfx_dl_load_textures(rdram, ctx, into(list), 0u, 1u, 0x3Fu, nullptr);
            } else {
                fn::dl_relocate_group(rdram, ctx, into(list), 0u, ptr(rec));
            }
        }
    }
    // The level info header must be in place by now. The preload list runs even for a room without
    // geometry; index 0 means no list, and an asset id of 0 ends one.
    const uint32_t preload = read_u8(rdram, read_u32(rdram, state_data::level_info_header) + level_info_field::preload_list);
    if (preload == 0) return;
    const vaddr size_out = frame.at(0x28);
    for (vaddr e = read_u32(rdram, preload_lists + 4 * preload); read_u16(rdram, e) != 0; e += 2) {
        fn::asset_load_inflate(rdram, ctx, uint32_t{read_u16(rdram, e)}, into(size_out), 0x3Eu, 0u);
    }
}

RECOMP_FUNC void level_group_links_relocate(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t g = U32(ctx->r4);
    const vaddr rec = U32(ctx->r5);
    const uint32_t offset = U32(ctx->r6);
    const vaddr link_word = read_u32(rdram, group_links) + 4 * g;
    const vaddr count_byte = read_u32(rdram, group_link_counts) + g;
    write_u32(rdram, link_word, offset);
    write_u8(rdram, count_byte, 0);
    if (offset == 0) return;
    const vaddr links = rec + offset;
    write_u32(rdram, link_word, links);
    uint32_t count = 0;
    // The first word is tested before it is relocated, as a zero there ends the list. The first
    // two words of an entry are offsets from the record and the third is left alone. The count is
    // stored as a byte, so it holds only the low 8 bits.
    for (vaddr e = links; read_u32(rdram, e) != 0; e += link_entry_size, count++) {
        write_u32(rdram, e, read_u32(rdram, e) + rec);
        write_u32(rdram, e + 4, read_u32(rdram, e + 4) + rec);
    }
    write_u8(rdram, count_byte, static_cast<uint8_t>(count));
}

RECOMP_FUNC void dl_relocate_group(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t adjust = U32(ctx->r5);
    const vaddr rec = U32(ctx->r6);
    // Commands are 8 bytes with the opcode in the top byte, and only the end command stops the
    // scan. Indexed memory moves hold offsets from the record, so they take its base and not the
    // vertex adjustment.
    for (vaddr c = list;; c += 8) {
        const uint32_t w0 = read_u32(rdram, c);
        const uint8_t op = static_cast<uint8_t>(w0 >> 24);
        if (op == dl_command::end) break;
        if (op == dl_command::vertex) write_u32(rdram, c + 4, read_u32(rdram, c + 4) + adjust);
        if (op == dl_command::move_memory && (w0 & 0xFF) == dl_command::move_memory_index) {
            write_u32(rdram, c + 4, read_u32(rdram, c + 4) + rec);
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(level_group_links_relocate, 0x15003120, 0),
    GAME_FUNC(level_geometry_load, 0x150031EC, 0),
    GAME_FUNC(dl_relocate_group, 0x150049A4, 0),
};
} // namespace

extern const FunctionTable level_geometry_functions = functions;

} // namespace game
