/*
 * Gives movable objects world-space vertices and triangle bounds, then answers point and
 * floor-height queries against them. Vertex buffers are found by object id in a table shared by
 * the update and the query, while the bounds go into the selected set's common tables. An update
 * must therefore come before a query, which passes over objects without a buffer. The height query
 * at the end runs the whole chain: select, gather, update, query.
 */
#include "game/collision/dynamic_meshes.h"

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/heap.h"
#include "game/screen_globals.h"
#include "game/collision/world.h"
#include "game/gfx/dynamic_gather.h"
#include "triangle_kit.h"

namespace game {

using namespace collision_kit;
namespace d = dbobj;

namespace {

constexpr uint8_t cache_frames = 3;

// The object's own placement: R = Ry(b) Rz(c) Rx(a) with its columns scaled
// by the object's scale, then its position (y raised by its offset).
FloatMatrix object_placement(uint8_t* rdram, recomp_context* ctx, vaddr obj) {
    // The factor turns the object's stored angles into what the sine and cosine calls take.
    const float k = read_f32(rdram, dbobj_angle_scale);
    float cs[3], sn[3];
    for (uint32_t i = 0; i < 3; i++) {
        const float angle = read_f32(rdram, obj + d::angles + 4 * i) * k;
        cs[i] = fn::fast_cosf(rdram, ctx, angle);
        sn[i] = fn::fast_sinf(rdram, ctx, angle);
    }
    const float ca = cs[0], sa = sn[0], cb = cs[1], sb = sn[1], cc = cs[2], sc = sn[2];
    const float sx = read_f32(rdram, obj + d::scale), sy = read_f32(rdram, obj + d::scale + 4);
    const float sz = read_f32(rdram, obj + d::scale + 8);
    FloatMatrix m{};
    // Elements 0-2, 4-6 and 8-10 are the images of the local x, y and z axes, and 12-14 the
    // position. With b at 90 degrees and a = c = 0, element 0 is 0 and element 2 is -sx, so local
    // x points to world -z.
    m.m[0] = sx * (cc * cb);
    m.m[4] = sy * (sa * sb - ca * sc * cb);
    m.m[8] = sz * (ca * sb + sa * sc * cb);
    m.m[12] = static_cast<float>(read_s16(rdram, obj + d::pos));
    m.m[1] = sx * sc;
    m.m[5] = sy * (ca * cc);
    m.m[9] = -(sz * (sa * cc));
    m.m[13] = static_cast<float>(read_s16(rdram, obj + d::pos + 2)) + read_f32(rdram, obj + d::height_offset);
    m.m[2] = -(sx * (cc * sb));
    m.m[6] = sy * (sa * cb + ca * sc * sb);
    m.m[10] = sz * (ca * cb - sa * sc * sb);
    m.m[14] = static_cast<float>(read_s16(rdram, obj + d::pos + 4));
    return m;
}

} // namespace

RECOMP_FUNC void col_update_dynamic_meshes(uint8_t* rdram, recomp_context* ctx) {
    // Mode 0 enters the buffer in the table and keeps it. Any other mode builds the vertices only
    // to derive the bounds and frees them again.
    const int32_t n = S32(ctx->r4);
    const vaddr ids = U32(ctx->r5);
    const uint32_t mode = U32(ctx->r6);
    const vaddr buffers = read_u32(rdram, dbobj_vertex_buffers), timers = read_u32(rdram, dbobj_buffer_timers);
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    for (int32_t k = 0; k < n; k++) {
        const uint32_t id = read_u16(rdram, ids + 2 * k);
        const vaddr obj = dbobj_at(rdram, id);
        // The timer is restarted before the check for an existing buffer, so being listed renews
        // an object even when nothing is rebuilt.
        write_u8(rdram, timers + id, cache_frames);
        // This also makes a repeated id harmless in mode 0: the second time its buffer is already
        // in the table.
        if (read_u32(rdram, buffers + 4 * id) != 0) continue;
        vaddr buffer;
        // Such an object brings its own vertex buffers, one for each frame parity, so nothing is
        // allocated or transformed. In other modes it is built like the rest.
        const bool prebuilt = mode == 0 && (read_u8(rdram, obj + d::flags) & d::foreign_buffer) != 0;
        if (prebuilt) {
            buffer = read_u32(rdram, obj + d::vertex_buffers + 4 * parity);
            write_u32(rdram, buffers + 4 * id, buffer);
        } else {
            const uint32_t vertices = read_u16(rdram, obj + d::vertex_count);
            buffer = heap::alloc(rdram, ctx, {vertices * mesh_vertex_stride, heap::Owner::level, heap::Align::mode0,
                                              heap::Direction::lowest, heap::Policy::may_fail});
            // The table entry stays 0 after a failed allocation, so queries skip the object and a
            // later update tries again.
            if (buffer == 0) continue;
            if (mode == 0) write_u32(rdram, buffers + 4 * id, buffer);
            const FloatMatrix m = read_u8(rdram, obj + d::matrix_kind) == 0xFF
                                      ? read_float_matrix(rdram, dbobj_shared_matrices + 64 * parity)
                                      : object_placement(rdram, ctx, obj);
            const vaddr source = read_u32(rdram, obj + d::source_vertices);
            for (uint32_t v = 0; v < vertices; v++) {
                place_vertex(rdram, m, source + mesh_vertex_stride * v, buffer + mesh_vertex_stride * v);
            }
        }
        // Objects that hold their buffer keep the bounds of the level's start.
        if (mode != 0 || (read_u8(rdram, obj + d::state) & d::buffer_held) == 0) {
            const vaddr T = read_u32(rdram, col_triangles), xz = read_u32(rdram, col_xz_bounds);
            const vaddr y = read_u32(rdram, col_y_bounds);
            const uint32_t first = read_u16(rdram, obj + d::set2_first), count = read_u16(rdram, obj + d::set2_triangles);
            // set2_first is an index into the set's common tables: first = 100 and count = 12
            // rewrite the entries 100 to 111 and leave other objects' entries alone.
            for (uint32_t t = first; t < first + count; t++) {
                write_tri_bounds(rdram, T + collision_tri::size * t, buffer, xz, y, t);
            }
        }
        // Freed only now, since the bounds above are taken from this buffer. Its address was not
        // entered in the table in these modes, so nothing is left pointing at it.
        if (!prebuilt && mode != 0) heap::free(rdram, ctx, buffer);
    }
}

RECOMP_FUNC void col_query_dynamic_list(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r4), z = S32(ctx->r5), n = S32(ctx->r6);
    const vaddr ids = U32(ctx->r7);
    if (n == 0) {
        ctx->r2 = 0;
        return;
    }
    HitList hits;
    const bool own = tri_test_is_own();
    const vaddr buffers = read_u32(rdram, dbobj_vertex_buffers);
    const vaddr T = read_u32(rdram, col_triangles), B = read_u32(rdram, col_xz_bounds);
    for (int32_t k = 0; k < n; k++) {
        const uint32_t id = read_u16(rdram, ids + 2 * k);
        const vaddr buffer = read_u32(rdram, buffers + 4 * id);
        if (buffer == 0) continue;
        const vaddr obj = dbobj_at(rdram, id);
        const uint32_t first = read_u16(rdram, obj + d::set2_first), count = read_u16(rdram, obj + d::set2_triangles);
        for (uint32_t i = 0; i < count; i++) {
            // Both tables are advanced by first, so i counts from 0 within the object: with first
            // = 100, i = 3 tests entry 103. The two must be shifted alike, or triangles would be
            // checked against foreign bounds.
            apply_tri_test(rdram, ctx, own, hits, x, z, i, T + collision_tri::size * first, B + tri_xz_bounds::size * first,
                           buffer, static_cast<int32_t>(id));
        }
    }
    ctx->r2 = hits.count;
}

RECOMP_FUNC void col_height_dynamic(uint8_t* rdram, recomp_context* ctx) {
    const float x = ctx->f12.fl, y = ctx->f14.fl, z = bits_float(ctx->r6);
    // The set has to be chosen first: the update and the query take their triangle and bounds
    // tables from the globals of the current set.
    fn::col_select_set(rdram, ctx, 2);
    uint32_t count_b;
    {
        const RecordField<uint32_t> count_slot{0x10};
        StackFrame frame(rdram, ctx, 0x18);
        const int32_t gx = static_cast<int16_t>(TRUNC_W_S(x)), gz = static_cast<int16_t>(TRUNC_W_S(z));
        fn::col_gather_dynamic(rdram, ctx, gx, gz, into(frame.at(count_slot)), TRUNC_W_S(y));
        // The count is copied out before the frame ends, and limited to the room of the id list so
        // that the loops below stay within it.
        count_b = std::min(frame.get(rdram, count_slot), dynamic_ids_b_room);
    }
    // Mode 0, because the query that follows needs the buffers in the table.
    fn::col_update_dynamic_meshes(rdram, ctx, count_b, ptr(dynamic_ids_b), 0u);
    const int32_t hits = S32(fn::col_query_dynamic_list(rdram, ctx, TRUNC_W_S(x), TRUNC_W_S(z), count_b,
                                                        ptr(dynamic_ids_b)));
    // Only the first hit is used. Heights carry 8 fraction bits, so 640 reads as 2.5; without a
    // hit the answer is a value kept in console memory.
    ctx->f0.fl = hits != 0 ? static_cast<float>(load(rdram, collision_hits, collision_hit::height)) / 256.0f
                           : read_f32(rdram, col_no_floor_dynamic);
}

} // namespace game
