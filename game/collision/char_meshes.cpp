/*
 * Keeps a world-space collision mesh for characters that have another one close by, and tests a
 * point against those meshes. The update places the vertices of the character's parts by its joint
 * matrices and then derives the triangle bounds; it drops the buffers once the mesh is not wanted.
 * The query reads what the last update left in the character records, so a character moves in the
 * query only after its update has run.
 */
#include "game/collision/char_meshes.h"

#include "game/characters/character_record.h"
#include "game/kernel/heap.h"
#include "triangle_kit.h"

namespace game {

using namespace collision_kit;
namespace cr = character_record;

namespace {

// The order must match the sizes array in col_update_char_mesh, which is indexed alongside it.
const RecordField<uint32_t> mesh_buffers[3] = {cr::mesh_vertices, cr::mesh_xz_bounds, cr::mesh_y_bounds};

// Works on a partly filled set too: zero fields are skipped, and since all three are cleared
// afterwards a second call frees nothing twice.
void release_mesh(uint8_t* rdram, recomp_context* ctx, vaddr ch) {
    for (const RecordField<uint32_t> f : mesh_buffers) {
        if (const vaddr buffer = load(rdram, ch, f); buffer != 0) heap::free(rdram, ctx, buffer);
    }
    for (const RecordField<uint32_t> f : mesh_buffers) store(rdram, ch, f, 0u);
}

// Another character in use within the mesh radius (horizontally, the limit
// included).
bool someone_near(uint8_t* rdram, vaddr ch) {
    const float x = load(rdram, ch, cr::pos[0]), z = load(rdram, ch, cr::pos[2]);
    const float r = load(rdram, ch, cr::mesh_radius);
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr other = character_of_slot(s);
        if (other == ch || load(rdram, other, cr::class_word) == 0) continue;
        const float dx = load(rdram, other, cr::pos[0]) - x, dz = load(rdram, other, cr::pos[2]) - z;
        // Squares are compared, so no root is needed: with r = 100, dx = 60 and dz = 80 give 10000
        // <= 10000, which is near. Height plays no part.
        if (dx * dx + dz * dz <= r * r) return true;
    }
    return false;
}

} // namespace

RECOMP_FUNC void col_update_char_mesh(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4);
    const uint32_t type = load(rdram, ch, cr::type);
    const vaddr parts = read_u32(rdram, char_mesh_parts + 4 * type);
    const vaddr joints = load(rdram, ch, cr::joints);
    // The slot search stands last because it is the costly check; the others settle most refusals
    // without it. Any refusal also gives back buffers from earlier updates.
    if (load(rdram, ch, cr::class_word) == 0 || joints == 0 || (load(rdram, ch, cr::flags) & char_carries_mesh) == 0 ||
        parts == 0 || !someone_near(rdram, ch)) {
        release_mesh(rdram, ctx, ch);
        return;
    }
    const uint32_t vertices = read_u16(rdram, char_mesh_vertex_counts + 2 * type);
    const uint32_t triangles = read_u16(rdram, char_mesh_triangle_counts + 2 * type);
    const uint32_t sizes[3] = {vertices * mesh_vertex_stride, triangles * tri_xz_bounds::size,
                               triangles * tri_y_bounds::size};
    for (uint32_t k = 0; k < 3; k++) {
        // Buffers are kept from one update to the next and not resized, so the type's counts must
        // stay the same while they are held.
        if (load(rdram, ch, mesh_buffers[k]) != 0) continue;
        const vaddr buffer = heap::alloc(rdram, ctx, {sizes[k], heap::Owner::level, heap::Align::mode1,
                                                      heap::Direction::lowest, heap::Policy::may_fail});
        // Running out of memory is expected here. The buffers already obtained go back as well, so
        // the character ends with all three or none, and the query passes it over.
        if (buffer == 0) {
            release_mesh(rdram, ctx, ch);
            return;
        }
        store(rdram, ch, mesh_buffers[k], buffer);
    }
    // The parts fill the world buffer one after another; the buffer holds the
    // type's vertex count and no more.
    const vaddr world = load(rdram, ch, cr::mesh_vertices);
    uint32_t placed = 0;
    const uint32_t part_count = read_u16(rdram, char_mesh_part_counts + 2 * type);
    for (uint32_t p = 0; p < part_count; p++) {
        const vaddr part = parts + char_mesh_part::size * p;
        const FloatMatrix m = read_float_matrix(rdram, joints + 64 * load(rdram, part, char_mesh_part::joint));
        const vaddr source = load(rdram, part, char_mesh_part::vertices);
        const uint32_t count = load(rdram, part, char_mesh_part::count);
        // placed runs on across the parts while v restarts. With room for 20 vertices and parts of
        // 12 and 10, the second part places only its first 8.
        for (uint32_t v = 0; v < count && placed < vertices; v++, placed++) {
            place_vertex(rdram, m, source + mesh_vertex_stride * v, world + mesh_vertex_stride * placed);
        }
    }
    const vaddr table = read_u32(rdram, char_mesh_triangles + 4 * type);
    const vaddr xz = load(rdram, ch, cr::mesh_xz_bounds), y = load(rdram, ch, cr::mesh_y_bounds);
    // This has to follow the vertex loop, because the bounds are taken from the world buffer as it
    // now stands.
    for (uint32_t t = 0; t < triangles; t++) write_tri_bounds(rdram, table + collision_tri::size * t, world, xz, y, t);
}

RECOMP_FUNC void col_query_char_meshes(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r4), z = S32(ctx->r5);
    const uint32_t excluded = read_u8(rdram, char_mesh_excluded);
    HitList hits;
    const bool own = tri_test_is_own();
    for (uint32_t s = 0; s < character_data::searched_slots; s++) {
        const vaddr ch = character_of_slot(s);
        // The excluded number is a slot plus one: 3 skips slot 2, and 0 skips nobody.
        if (s + 1 == excluded || load(rdram, ch, cr::class_word) == 0 || (load(rdram, ch, cr::flags) & char_carries_mesh) == 0) {
            continue;
        }
        const vaddr world = load(rdram, ch, cr::mesh_vertices), xz = load(rdram, ch, cr::mesh_xz_bounds);
        if (world == 0 || xz == 0) continue;
        const uint32_t type = load(rdram, ch, cr::type);
        const vaddr table = read_u32(rdram, char_mesh_triangles + 4 * type);
        const uint32_t triangles = read_u16(rdram, char_mesh_triangle_counts + 2 * type);
        for (uint32_t i = 0; i < triangles; i++) {
            // Hits of all characters gather in one list; the slot number goes along with each test
            // to tell the characters apart.
            apply_tri_test(rdram, ctx, own, hits, x, z, i, table, xz, world, static_cast<int32_t>(s));
        }
    }
    ctx->r2 = hits.count;
}

} // namespace game
