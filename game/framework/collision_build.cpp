/*
 * Turns a room's display lists into triangle tables for collision: three corner addresses per
 * triangle, plus its x/z box and its height range. Sets 0 and 1 come from two room-wide lists and
 * set 2 from the lists of the room's objects, all carved one after the other out of a single
 * arena. A set is built in a fixed order: begin, count its lists, carve tables of that size, fill
 * them, close. The shared triangle counter changes meaning on the way, from the number of
 * triangles to reserve to the index of the next one to fill, so these steps cannot be swapped or
 * interleaved between sets.
 */
#include "game/framework/collision_build.h"

#include <algorithm>

#include "game/collision/world.h"
#include "game/framework/state_resets.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/display_list_reader.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kit.h"

namespace game {

using namespace collision_build;

namespace {

// Bits 5-6 of a DbObject's collision flags: 0x20 keeps it out of set 2.
constexpr uint8_t object_kind_bits = 0x60;
constexpr uint8_t object_without_collision = 0x20;
// A first corner at or below this is an object-buffer offset, not an
// address: its triangle takes the bounds of the one before.
constexpr vaddr first_corner_address = 0x100000;

// The mask acts as a modulus, which holds while collision_set_count is a power of two.
uint32_t selected_set(uint8_t* rdram) { return read_u32(rdram, col_active_set) & (collision_set_count - 1); }

// Walks the list and adds up what the first word of each command says it draws. An empty address
// counts as 0 triangles, and the true returned to the walker keeps it going.
uint32_t count_triangles(uint8_t* rdram, vaddr list) {
    uint32_t n = 0;
    if (list == 0) return 0;
    dl_read::for_each_command(rdram, list, [&](vaddr, uint32_t w0, uint32_t) {
        n += dl_read::triangle_count(w0);
        return true;
    });
    return n;
}

void overrun(uint8_t* rdram, recomp_context* ctx, FatalCode code, vaddr raiser) {
    raise_fatal(rdram, ctx, code, raiser);
}

// The two bits are compared as a pair: flags 0x20 or 0x21 leave the object out, while 0x00, 0x40
// and 0x60 let it take part. The counting and the filling loop must both ask this, or the tables
// would be sized for different objects than they receive.
bool takes_part(uint8_t* rdram, vaddr object) {
    return (read_u8(rdram, object + dbobj::collision_flags) & object_kind_bits) != object_without_collision;
}

} // namespace

// Clears the counts of every set, so a set that is not built later still reads as 0 in
// col_mesh_max_count, then takes one block whose size is looked up by the low byte of the room
// number.
RECOMP_FUNC void col_mesh_alloc(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, total_triangles, 0);
    for (uint32_t s = 0; s < collision_set_count; s++) write_u32(rdram, col_set_counts + 4 * s, 0);
    const uint32_t room = read_u32(rdram, state_data::current_room);
    const uint32_t size = read_u32(rdram, arena_sizes + 4 * (room & 0xFF));
    const vaddr arena = heap::alloc(rdram, ctx, {size, heap::Owner::level});
    write_u32(rdram, arena_base, arena);
    write_u32(rdram, arena_cursor, arena);
    write_u32(rdram, arena_end, arena + size);
}

// Zeroes the counter before any list of the set is counted. Calling it after col_mesh_reserve_dl
// would lose the reservation.
RECOMP_FUNC void col_set_begin(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t set = U32(ctx->r4);
    write_u32(rdram, triangle_counter, 0);
    fn::col_select_set(rdram, ctx, set);
}

// Adds to the counter instead of setting it, so one set can reserve room for many lists, as the
// object set does.
RECOMP_FUNC void col_mesh_reserve_dl(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const auto n = static_cast<uint32_t>(fn::dl_triangle_count(rdram, ctx, ptr(list)));
    write_u32(rdram, triangle_counter, read_u32(rdram, triangle_counter) + n);
}

RECOMP_FUNC void col_set_tables_alloc(uint8_t* rdram, recomp_context* ctx) {
    // The cursor is rounded up to a word boundary because the tables hold words: 0x1005 becomes
    // 0x1008.
    const vaddr cursor = (read_u32(rdram, arena_cursor) + 3) & ~3u;
    // Held in 64 bits so that the size product below cannot wrap and slip under the arena's end.
    const uint64_t n = read_u32(rdram, triangle_counter);
    const uint32_t set = selected_set(rdram);
    // The carving is checked against the arena's end: a room whose lists
    // hold more triangles than its arena was sized for stops here.
    if (cursor + col_triangle_bytes * n > read_u32(rdram, arena_end)) {
        overrun(rdram, ctx, FatalCode::DB_HITPOLY_INIT_INC_MAX_TRI_SPACE, fn::col_set_tables_alloc.address);
        return;
    }
    const uint32_t count = static_cast<uint32_t>(n);
    // Corners come first, then x/z boxes, then height ranges. With the fill's strides of 12 and 8
    // bytes, a set of 10 triangles has its boxes at cursor + 120 and its heights at cursor + 200.
    write_u32(rdram, col_set_triangles + 4 * set, cursor);
    write_u32(rdram, col_set_xz_bounds + 4 * set, cursor + collision_tri::size * count);
    write_u32(rdram, col_set_y_bounds + 4 * set, cursor + (collision_tri::size + tri_xz_bounds::size) * count);
    write_u32(rdram, arena_cursor, cursor + col_triangle_bytes * count);
    // The set was selected before its tables had addresses, so it is selected again now that they
    // are written. The fill reads the active pointers, not the ones per set.
    fn::col_select_set(rdram, ctx, set);
    // From here on the counter is the index of the next triangle to fill.
    write_u32(rdram, triangle_counter, 0);
}

RECOMP_FUNC void dl_triangle_count(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = count_triangles(rdram, U32(ctx->r4));
}

// Appends the list's triangles at the counter and stores the new counter, so successive calls fill
// one set without gaps. Vertex slots and the last bounds live for one call: nothing carries over
// from the previous list.
RECOMP_FUNC void col_mesh_from_dl(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    if (list == 0) return;
    uint32_t t = read_u32(rdram, triangle_counter);
    const vaddr tris = read_u32(rdram, col_triangles);
    const vaddr xz = read_u32(rdram, col_xz_bounds);
    const vaddr y = read_u32(rdram, col_y_bounds);
    const vaddr end = read_u32(rdram, arena_end);
    // The tables were carved one after the other for the set's count: the
    // fill keeps within them.
    const uint64_t capacity = xz > tris ? (xz - tris) / collision_tri::size : UINT64_MAX;
    const uint32_t segment_bias = read_u8(rdram, object_pass) * 0x01000000u;
    vaddr slots[dl_read::vertex_slots] = {};
    int16_t lo[3] = {}, hi[3] = {};
    bool stopped = false;
    dl_read::for_each_command(rdram, list, [&](vaddr, uint32_t w0, uint32_t w1) {
        if (w0 >> 24 == dl_read::op::vertex) {
            vaddr a = w1;
            const uint32_t segment = (a >> 24) & 0xF;
            // In the object pass the bias removes the segment number: 0x01000040 with base 0
            // becomes offset 0x40. In the room passes the bias is 0 and w1 is added whole.
            if (segment != 0) a = read_u32(rdram, dl_segments + 4 * segment) + w1 - segment_bias;
            const dl_read::VertexLoad load = dl_read::vertex_load(w0);
            for (uint32_t i = 0; i < load.count; i++) {
                const int32_t slot = load.first + static_cast<int32_t>(i);
                // Slots outside the table are skipped, including negative ones, but still advance
                // the address by 16 bytes per vertex. A slot keeps its address until a later load
                // overwrites it.
                if (slot >= 0 && slot < static_cast<int32_t>(dl_read::vertex_slots)) slots[slot] = a + 16 * i;
            }
            return true;
        }
        // One command can yield up to four triangles. What this yields has to agree with
        // triangle_count, which sized the tables.
        dl_read::SlotTriple triangles[4];
        const uint32_t n = dl_read::triangle_slots(w0, w1, triangles);
        for (uint32_t k = 0; k < n; k++) {
            const vaddr p[3] = {slots[triangles[k][0]], slots[triangles[k][1]], slots[triangles[k][2]]};
            // The tables never pass their room or the arena, whatever the
            // lists hold.
            if (t >= capacity || uint64_t{y} + 4ull * (t + 1) > end || uint64_t{tris} + 12ull * (t + 1) > end) {
                // Returning false ends the walk from inside the callback. The flag carries the
                // reason out, so the counter is stored before the fatal error is raised.
                stopped = true;
                return false;
            }
            // Until a real address has been met in this call the bounds are still 0, so a list
            // made of buffer offsets gets boxes of zeros.
            if (p[0] > first_corner_address) {
                const auto v0 = dl_read::vertex_at(rdram, p[0]), v1 = dl_read::vertex_at(rdram, p[1]),
                           v2 = dl_read::vertex_at(rdram, p[2]);
                for (uint32_t c = 0; c < 3; c++) {
                    lo[c] = std::min({v0[c], v1[c], v2[c]});
                    hi[c] = std::max({v0[c], v1[c], v2[c]});
                }
            }
            for (uint32_t c = 0; c < 3; c++) write_u32(rdram, tris + 12 * t + 4 * c, p[c]);
            // The order is min x, min z, max x, max z. Height goes to its own table as a min and
            // max pair.
            const int16_t box[4] = {lo[0], lo[2], hi[0], hi[2]};
            for (uint32_t c = 0; c < 4; c++) write_u16(rdram, xz + 8 * t + 2 * c, static_cast<uint16_t>(box[c]));
            write_u16(rdram, y + 4 * t, static_cast<uint16_t>(lo[1]));
            write_u16(rdram, y + 4 * t + 2, static_cast<uint16_t>(hi[1]));
            t++;
        }
        return true;
    });
    write_u32(rdram, triangle_counter, t);
    if (stopped) overrun(rdram, ctx, FatalCode::DB_HITPOLY_INIT_INC_MAX_TRI_SPACE, fn::col_mesh_from_dl.address);
}

// Takes the counter as the set's final count, so it belongs after the last fill. The total is
// added to, and closing a set twice would count it twice.
RECOMP_FUNC void col_mesh_close_set(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t set = U32(ctx->r4) & (collision_set_count - 1);
    const uint32_t c = read_u32(rdram, triangle_counter);
    write_u32(rdram, col_set_counts + 4 * set, c);
    write_u32(rdram, col_triangle_count, c);
    write_u32(rdram, total_triangles, read_u32(rdram, total_triangles) + c);
}

RECOMP_FUNC void col_mesh_max_count(uint8_t* rdram, recomp_context* ctx) {
    int32_t m = read_s32(rdram, col_set_counts);
    for (uint32_t s = 1; s < collision_set_count; s++) m = std::max(m, read_s32(rdram, col_set_counts + 4 * s));
    ctx->r2 = reg_of(static_cast<uint32_t>(m));
}

// Callers hand it the room, which it does not read.
// contract: 1 word -> none
RECOMP_FUNC void room_collision_setup(uint8_t* rdram, recomp_context* ctx) {
    // Stays 0 until col_trees_setup has finished the trees over these tables.
    write_u8(rdram, collision_tree_ready, 0);
    fn::col_mesh_alloc(rdram, ctx);
    write_u8(rdram, object_pass, 0);

    for (const uint32_t set : {0u, 1u}) {
        const vaddr list = read_u32(rdram, geometry_lists + 4 * (set == 0 ? 0 : 3));
        fn::col_set_begin(rdram, ctx, set);
        fn::col_mesh_reserve_dl(rdram, ctx, ptr(list));
        fn::col_set_tables_alloc(rdram, ctx);
        fn::col_mesh_from_dl(rdram, ctx, ptr(list));
        fn::col_mesh_close_set(rdram, ctx, set);
    }

    const uint32_t objects = read_u32(rdram, dbobj_count);
    fn::col_set_begin(rdram, ctx, 2u);
    for (uint32_t i = 0; i < objects; i++) {
        const vaddr o = dbobj_at(rdram, i);
        // First pass over the objects: their triangles are summed so that set 2 can be carved in
        // one piece.
        if (takes_part(rdram, o)) fn::col_mesh_reserve_dl(rdram, ctx, ptr(read_u32(rdram, o + dbobj::display_list)));
    }
    fn::col_set_tables_alloc(rdram, ctx);
    // Object lists load their vertices through segment 1 from the object's
    // own buffer: with its base 0 the references become buffer offsets.
    write_u8(rdram, object_pass, 1);
    write_u32(rdram, dl_segments + 4, 0);
    for (uint32_t i = 0; i < objects; i++) {
        const vaddr o = dbobj_at(rdram, i);
        uint32_t first = 0, count = 0;
        if (takes_part(rdram, o)) {
            // The counter before and after the fill gives the object's slice of set 2. If 40
            // triangles are in place and its list adds 12, the slice is first 40, count 12.
            // Objects left out store 0 and 0.
            first = read_u32(rdram, triangle_counter);
            fn::col_mesh_from_dl(rdram, ctx, ptr(read_u32(rdram, o + dbobj::display_list)));
            count = read_u32(rdram, triangle_counter) - first;
        }
        write_u16(rdram, o + dbobj::set2_first, static_cast<uint16_t>(first));
        write_u16(rdram, o + dbobj::set2_triangles, static_cast<uint16_t>(count));
    }
    fn::col_mesh_close_set(rdram, ctx, 2u);
    write_u8(rdram, object_pass, 0);

    write_u32(rdram, collision_hits, 0);
    // The shift drops the top byte of the address, so 0x80123400 is stored as 0x12340000. It is
    // read before set 0 is selected below, while set 2's table is the active one.
    write_u32(rdram, collision_hits + 4, read_u32(rdram, col_triangles) << 8);

    fn::col_select_set(rdram, ctx, 0u);
    // The work area is sized for the largest set, rounded up to a multiple of 8: 13 triangles give
    // 16 bytes.
    const uint32_t m = U32(fn::col_mesh_max_count(rdram, ctx));
    const vaddr start = read_u32(rdram, shared_work_area);
    write_u32(rdram, triangle_visibility_start, start);
    write_u32(rdram, triangle_visibility_end, start + ((m + 7) & ~7u));
    fn::col_select_set(rdram, ctx, 2u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(col_mesh_from_dl, fn::col_mesh_from_dl.address, 0),
    GAME_FUNC(col_mesh_alloc, 0x15001970, 0),
    GAME_FUNC(col_set_begin, 0x150026C4, 0),
    GAME_FUNC(col_mesh_close_set, 0x150026E8, 0),
    GAME_FUNC(col_mesh_reserve_dl, 0x15002724, 0),
    GAME_FUNC(col_set_tables_alloc, fn::col_set_tables_alloc.address, 0),
    GAME_FUNC(dl_triangle_count, 0x150027F8, 0),
    GAME_FUNC(col_mesh_max_count, 0x15002878, 0),
    GAME_FUNC(room_collision_setup, 0x15003668, 0),
};
} // namespace

extern const FunctionTable collision_build_functions = functions;

} // namespace game
