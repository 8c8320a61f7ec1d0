// An impact on a movable level object: a point on top of its collision mesh
// near its position, struck with the triangle there moved into the world,
// so the mark and the chips follow the mesh as it is now.
#include "game/behaviours/block3/surface_impacts.h"
#include "game/frame.h"
#include "game/tables.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/height_queries.h"
#include "game/collision/world.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/kernel/segment_library.h"

namespace game {

namespace {

constexpr vaddr triangles = 0x800DBE3C, frame_parity = 0x800BE9C0;
// DbObject fields.
constexpr uint32_t pos_x = 0x10, pos_z = 0x14, vertex_buffers = 0x20, surface_word = 0x40, surface_words = 0x44,
                   spread = 0x50, first_triangle = 0x58;
constexpr uint32_t attempts = 5;

// r must not be zero. The result runs from -r to r - 2 in steps of two: with r 10, remainder 0
// gives -10 and remainder 9 gives 8.
int32_t spread_offset(uint8_t* rdram, recomp_context* ctx, uint32_t r) {
    return low32(2 * int64_t{U32(fn::util_random(rdram, ctx)) % r} - r);
}

} // namespace

RECOMP_FUNC void dynamic_mesh_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    // The 64-bit difference keeps an address below the table negative instead of wrapping it to a
    // large index.
    const int64_t offset = int64_t{o} - int64_t{read_u32(rdram, dbobjs)};
    if (offset < 0 || offset / dbobj::size >= read_s32(rdram, dbobj_count)) return;  // not one of the level's objects

    StackFrame frame(rdram, ctx, 8 + 64 + 3 * 8 + 12 + 16);
    const vaddr index = frame.at(0), m = frame.at(8), copies = frame.at(72), record = frame.at(96), out = frame.at(108);
    write_u16(rdram, index, static_cast<uint16_t>(offset / dbobj::size));
    fn::col_select_set(rdram, ctx, 2u);
    fn::col_update_dynamic_meshes(rdram, ctx, 1u, ptr(index), 0u);

    int32_t px = 0, pz = 0;
    float height = 0.0f;
    vaddr t = 0;
    bool hit = false;
    const uint32_t r = read_u16(rdram, o + spread);
    // Each miss draws a new point; with a spread of zero all attempts test the same one.
    for (uint32_t k = 0; k < attempts && !hit; k++) {
        px = read_s16(rdram, o + pos_x);
        pz = read_s16(rdram, o + pos_z);
        if (r > 0) {
            px += spread_offset(rdram, ctx, r);
            pz += spread_offset(rdram, ctx, r);
        }
        const int32_t n = S32(fn::col_query_dynamic_list(rdram, ctx, U32(px), U32(pz), 1u, ptr(index)));
        if (n <= 0) continue;
        int32_t best = n - 1;
        // The highest hit wins, and equal heights keep the later record. Records are 16 bytes,
        // with the height first and the triangle's address second.
        for (int32_t i = n - 2; i >= 0; i--)
            if (read_s32(rdram, collision_hits + 16 * U32(i)) > read_s32(rdram, collision_hits + 16 * U32(best))) best = i;
        // Heights carry 8 fraction bits: 2560 becomes 10.0.
        height = static_cast<float>(read_s32(rdram, collision_hits + 16 * U32(best))) * 0.00390625f;
        t = read_u32(rdram, collision_hits + 16 * U32(best) + 4);
        hit = true;
    }
    if (!hit) return;

    const vaddr words = read_u32(rdram, o + surface_words);
    uint32_t surface = read_u32(rdram, o + surface_word);
    if (words != 0 && t != 0) {
        // Triangle records are 12 bytes and numbered over the whole table, so the object's first
        // one is subtracted. A triangle 240 bytes in is number 20; with first_triangle 18 it takes
        // surface word 2.
        const int64_t i = (int64_t{t} - int64_t{read_u32(rdram, triangles)}) / 12 - read_u16(rdram, o + first_triangle);
        surface = read_u32(rdram, words + 4 * static_cast<uint32_t>(i));
    }
    fn::dbobj_build_matrix(rdram, ctx, into(m), ptr(o));
    vaddr triangle = 0;
    if (t != 0) {
        // The object has two vertex buffers, and the low bit of the parity byte picks one.
        const vaddr buffer = read_u32(rdram, o + vertex_buffers + 4 * (read_u8(rdram, frame_parity) & 1));
        for (uint32_t v = 0; v < 3; v++) {
            // The triangle's three words are byte offsets into that buffer.
            const vaddr p = buffer + read_u32(rdram, t + 4 * v);
            fn::mtx_xform_point(rdram, ctx, ptr(m), static_cast<float>(read_s16(rdram, p)),
                                static_cast<float>(read_s16(rdram, p + 2)), static_cast<float>(read_s16(rdram, p + 4)),
                                into(out), into(out + 4), into(out + 8));
            for (uint32_t c = 0; c < 3; c++)
                write_u16(rdram, copies + 8 * v + 2 * c, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, out + 4 * c))));
            // The record is laid out like a triangle, but with addresses of the moved copies in
            // place of offsets. Both lie in this frame and last only until this function returns.
            write_u32(rdram, record + 4 * v, copies + 8 * v);
        }
        triangle = record;
    }
    const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, surface));
    const float x = static_cast<float>(px), z = static_cast<float>(pz);
    // The triangle is null when the hit names none; the surface is then the object's own.
    fn::surface_impact_effect(rdram, ctx, x, height, z, 1u, kind, ptr(triangle), 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dynamic_mesh_effect, 0x150E4928, 0),
};
} // namespace

extern const FunctionTable level_object_impact_functions = functions;

} // namespace game
