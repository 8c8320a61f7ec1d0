/*
 * Makes one numbered collision set the active one and publishes the table that lists the collision
 * routines with their console addresses and sizes. col_select_set only passes its argument on to
 * col_select_set_impl, which copies five words for that set from the per-set tables into the
 * globals describing the active set. Code reading those globals afterwards sees the chosen set.
 */
#include "game/collision/world.h"

#include "game/collision/box_triangle.h"
#include "game/collision/char_meshes.h"
#include "game/collision/character_passes.h"
#include "game/collision/dynamic_meshes.h"
#include "game/collision/height_queries.h"
#include "game/collision/point_queries.h"
#include "game/collision/probe.h"
#include "game/collision/segment_test.h"
#include "game/kit.h"

namespace game {

RECOMP_FUNC void col_select_set(uint8_t* rdram, recomp_context* ctx) {
    fn::col_select_set_impl(rdram, ctx, U32(ctx->r4));
}

// r4 indexes the source tables without a range check, so it must be a set that they hold an entry
// for.
RECOMP_FUNC void col_select_set_impl(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    // The arrays pair up by position: sources[k] feeds active[k]. A new pair goes into both at the
    // same index, and the loop's bound of 5 grows with it.
    const vaddr sources[] = {col_set_triangles, col_set_xz_bounds, col_set_y_bounds, col_set_roots, col_set_counts};
    const vaddr active[] = {col_triangles, col_xz_bounds, col_y_bounds, col_tree_root, col_triangle_count};
    // Entries are 4-byte words, so set 3 is read at offset 12 of each table.
    for (uint32_t k = 0; k < 5; k++) write_u32(rdram, active[k], read_u32(rdram, sources[k] + 4 * n));
    write_u32(rdram, col_active_set, n);
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(coltree_query_point, 0x150A3A70, 0x13C),
    GAME_FUNC(col_tri_hit_test, 0x150A3BAC, 0x418),
    GAME_FUNC(col_tri_height_at, 0x150A3FC4, 0x41C),
    GAME_FUNC(col_query_dynamic_list, 0x150A43E0, 0x110),
    GAME_FUNC(col_update_dynamic_meshes, 0x150A44F0, 0x504),
    GAME_FUNC(col_select_set_impl, 0x150A49F4, 0x110),
    GAME_FUNC(col_update_char_mesh, 0x150A4B04, 0x49C),
    GAME_FUNC(col_query_char_meshes, 0x150A4FA0, 0x13C0),
    GAME_FUNC(col_box_tri_test, 0x150AAD98, 0x458),
    GAME_FUNC(col_sweep_dynamic, 0x150AB1F0, 0x11F4),
    GAME_FUNC(ledge_search, 0x150AC3E4, 0x9C),
    GAME_FUNC(col_segment_test, 0x150AC9C0, 0xDB0),
    GAME_FUNC(col_select_set, 0x1510F800, 0x20),
    GAME_FUNC(col_surface_slope, 0x1510F820, 0xAC),
    GAME_FUNC(col_surface_kind, 0x1510F8CC, 0xC),
    GAME_FUNC(col_height_nearest, 0x1510F8D8, 0x35C),
    GAME_FUNC(col_region_for_camera, 0x1510FC34, 0xEC),
    GAME_FUNC(coltree_find_region, 0x1510FD20, 0x110),
    GAME_FUNC(coltree_leaf_index, 0x1510FE30, 0x70),
    GAME_FUNC(col_hit_faces_up, 0x1510E670, 0x134),
    GAME_FUNC(col_probe_surfaces, 0x1510E7A4, 0x88),
    GAME_FUNC(col_probe_floor_b, 0x1510E82C, 0x90),
    GAME_FUNC(col_find_floor, 0x1510E8BC, 0x94),
    GAME_FUNC(col_probe, 0x1510E950, 0xCF8),
    GAME_FUNC(col_height_dynamic, 0x1510F648, 0xD8),
    GAME_FUNC(coltree_collect_leaves, 0x1510F720, 0xE0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern makes the table visible to
// other files.
extern const FunctionTable collision_functions = functions;

} // namespace game
