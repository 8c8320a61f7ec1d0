/*
 * Builds two tables for a character type from its display lists: ranges of vertices that share a
 * matrix, and triangles as vertex offsets. It counts vertex loads to size the first table, walks
 * the first list while tracking vertex slots and the current matrix, and finally sorts the ranges
 * by address. The tables are kept per type, so a repeated call returns at once.
 */
#include "game/framework/char_type_meshes.h"

#include "game/collision/world.h"
#include "game/gfx/display_list_reader.h"
#include "game/kernel/heap.h"
#include "game/kit.h"

namespace game {

using namespace char_type_meshes;

namespace {

constexpr uint32_t display_lists_per_type = 4;

// Compares the top byte of each command with the vertex opcode and adds 0 or 1; an empty list
// counts as 0.
uint32_t vertex_loads(uint8_t* rdram, vaddr list) {
    uint32_t n = 0;
    if (list == 0) return 0;
    dl_read::for_each_command(rdram, list, [&](vaddr, uint32_t w0, uint32_t) {
        n += (w0 >> 24) == dl_read::op::vertex;
        return true;
    });
    return n;
}

struct Range {
    uint32_t address, count, matrix;
};

Range range_at(uint8_t* rdram, vaddr at) {
    return {read_u32(rdram, at + char_mesh_part::vertices), read_u32(rdram, at + char_mesh_part::count),
            read_u32(rdram, at + char_mesh_part::joint)};
}

void put_range(uint8_t* rdram, vaddr at, const Range& r) {
    write_u32(rdram, at + char_mesh_part::vertices, r.address);
    write_u32(rdram, at + char_mesh_part::count, r.count);
    write_u32(rdram, at + char_mesh_part::joint, r.matrix);
}

heap::Request mesh_block(uint32_t size) {
    return {size, heap::Owner::level, heap::Align::mode0, heap::Direction::lowest, heap::Policy::may_fail};
}

} // namespace

// Leaves 0 in r2 when the tables exist, and 1 for a type out of range or a failed allocation.
RECOMP_FUNC void char_type_mesh_tables_build(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t t = U32(ctx->r4);
    if (t >= type_count) {
        ctx->r2 = 1;
        return;
    }
    // This word also marks the type as built, so it is set only after both blocks have been
    // obtained.
    const vaddr range_word = char_mesh_parts + 4 * t;
    if (read_u32(rdram, range_word) != 0) {
        ctx->r2 = 0;
        return;
    }
    const vaddr lists = read_u32(rdram, type_display_lists + 4 * t);
    uint32_t loads = 0;
    // Counts the loads of all four lists although only the first is walked below. Each load adds
    // at most one range, so the table is large enough.
    for (uint32_t i = 0; lists != 0 && i < display_lists_per_type; i++) loads += vertex_loads(rdram, read_u32(rdram, lists + 4 * i));
    const uint32_t triangle_room = read_u16(rdram, char_mesh_triangle_counts + 2 * t);

    const vaddr ranges = heap::alloc(rdram, ctx, mesh_block(char_mesh_part::size * loads));
    if (ranges == 0) {
        ctx->r2 = 1;
        return;
    }
    const vaddr tris = heap::alloc(rdram, ctx, mesh_block(collision_tri::size * triangle_room));
    if (tris == 0) {
        // Gives back the first block, so a type has both tables or neither and a later call can
        // try again.
        heap::free(rdram, ctx, ranges);
        write_u32(rdram, range_word, 0);
        ctx->r2 = 1;
        return;
    }
    write_u32(rdram, range_word, ranges);
    write_u32(rdram, char_mesh_triangles + 4 * t, tris);

    const vaddr base = read_u32(rdram, type_models + 4 * t);
    // Holds the vertex offset last loaded into each slot. It persists between commands because
    // triangles may use vertices from earlier loads.
    uint32_t slots[dl_read::vertex_slots] = {};
    uint32_t r = 0, k = 0, matrix = 0;
    const vaddr first = lists != 0 ? read_u32(rdram, lists) : 0;
    if (first != 0) {
        dl_read::for_each_command(rdram, first, [&](vaddr, uint32_t w0, uint32_t w1) {
            const uint8_t opcode = static_cast<uint8_t>(w0 >> 24);
            if (opcode == dl_read::op::vertex) {
                // Triangles keep byte offsets, ranges keep addresses: 0x40 past the bias gives
                // offset 0x40, vertex 4 and address base + 64.
                const uint32_t o = (w1 & 0xFFFFFF) - model_vertex_bias;
                const uint32_t v = ((w1 - model_vertex_bias) & 0xFFFFFF) >> 4;
                const dl_read::VertexLoad load = dl_read::vertex_load(w0);
                for (uint32_t i = 0; i < load.count; i++) {
                    const int32_t slot = load.first + static_cast<int32_t>(i);
                    // Vertices that fall outside the slot array are skipped here but still count
                    // towards the range.
                    if (slot >= 0 && slot < static_cast<int32_t>(dl_read::vertex_slots)) slots[slot] = o + 16 * i;
                }
                const uint32_t a = base + 16 * v;
                const vaddr last = ranges + char_mesh_part::size * (r - 1);
                const Range prev = r > 0 ? range_at(rdram, last) : Range{};
                // Joins a load that continues the previous range under the same matrix: 4 vertices
                // at A followed by 2 at A + 64 become one range of 6.
                if (r > 0 && prev.matrix == matrix && prev.address + 16 * prev.count == a) {
                    put_range(rdram, last, {prev.address, prev.count + load.count, matrix});
                } else if (r < loads) {
                    put_range(rdram, ranges + char_mesh_part::size * r++, {a, load.count, matrix});
                }
            } else if (opcode == dl_read::op::matrix) {
                // Turns the matrix offset into an index that applies to the vertex loads after it.
                matrix = (w1 & 0xFFFFFF) / matrix_bytes;
            } else {
                dl_read::SlotTriple triangles[4];
                const uint32_t n = dl_read::triangle_slots(w0, w1, triangles);
                // The type's triangle count sizes the table: triangles past
                // it are not kept.
                for (uint32_t i = 0; i < n && k < triangle_room; i++, k++) {
                    for (uint32_t c = 0; c < 3; c++) write_u32(rdram, tris + collision_tri::size * k + 4 * c, slots[triangles[i][c]]);
                }
            }
            return true;
        });
    }
    // The number after joining, which may be lower than the loads counted.
    write_u16(rdram, char_mesh_part_counts + 2 * t, static_cast<uint16_t>(r));

    // By address, ascending: a swap steps back one place, never below 1.
    for (uint32_t pos = 1; pos < r;) {
        const vaddr here = ranges + char_mesh_part::size * pos, before = here - char_mesh_part::size;
        const Range a = range_at(rdram, before), b = range_at(rdram, here);
        // Equal addresses are not swapped, which lets the loop finish. From 30, 10, 20 it goes to
        // 10, 30, 20 and then 10, 20, 30.
        if (b.address < a.address) {
            put_range(rdram, before, b);
            put_range(rdram, here, a);
            if (pos > 1) pos--;
        } else {
            pos++;
        }
    }
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_type_mesh_tables_build, 0x150028BC, 0),
};
} // namespace

extern const FunctionTable char_type_mesh_functions = functions;

} // namespace game
