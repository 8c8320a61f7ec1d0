/*
 * Sorts the triangles of the collision sets into quadtrees over x and z, and loads the visibility
 * data that goes with the first tree. It reads the finished triangle tables, so those have to be
 * built beforehand. Nodes and the packed triangle lists of the leaves share one pool with one
 * cursor, which makes allocation order the memory layout: a leaf's list lies right behind its
 * node, and a parent lies before its children. Building recurses from a cell covering the whole
 * 16-bit range, handing down shrinking heap lists of candidates, and a second walk then writes the
 * skip offsets. Sets 0 and 1 get full trees, set 2 a single leaf.
 */
#include <vector>

#include "game/collision/world.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/collision_build.h"
#include "game/framework/state_resets.h"
#include "game/gfx/display_list_reader.h"
#include "game/gfx/viewports.h"
#include "game/gfx/visibility_table.h"
#include "game/hud/floor_contact.h"
#include "game/hud/vectors.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kit.h"

namespace game {

using namespace collision_build;
namespace node = collision_tree_node;

namespace {

// The same for every cell, so cells differ in their x and z extent alone.
constexpr float probe_box_height = 32000.0f;
// Centred on 0, this half size covers -32768 to 32768, the full range of a 16-bit coordinate. In a
// node's 16-bit field it is stored as 0x8000, which reads as negative if taken as signed.
constexpr uint32_t root_half = 0x8000;
constexpr uint32_t code_table_bytes = code_table::entries + 256 * code_table::entry_size;

// Without a pool the end is 0, which makes every room check fail.
vaddr pool_end(uint8_t* rdram) {
    const vaddr base = read_u32(rdram, pool_base);
    return base != 0 ? base + heap::data_size(rdram, base) : 0;
}

// The pool's end is the end of its heap block: a room whose trees need more
// stops the game instead of writing past it. Returns false then.
bool pool_room(uint8_t* rdram, recomp_context* ctx, vaddr at, uint32_t bytes, vaddr raiser) {
    // The sum is made in 64 bits so that it cannot wrap around past the end.
    if (at != 0 && uint64_t{at} + bytes <= pool_end(rdram)) return true;
    raise_fatal(rdram, ctx, FatalCode::DB_HITPOLY_INIT_INC_MAX_TREE_SPACE, raiser);
    return false;
}

// An offset from one node to a later one, as the 16-bit fields hold it;
// false when the distance does not fit them.
bool set_offset(uint8_t* rdram, recomp_context* ctx, vaddr field, vaddr from, vaddr to) {
    // No target gives distance 0, which the readers take as "none". A target that lies before the
    // node wraps to a huge unsigned value and is refused by the limit below.
    const uint32_t distance = to != 0 ? to - from : 0;
    // The fields are read back as signed halfwords and values of 0 or less end a chain, so bit 15
    // must stay clear.
    if (distance > 0x7FFF) {
        raise_fatal(rdram, ctx, FatalCode::DB_HITPOLY_INIT_INC_MAX_TREE_SPACE, fn::col_tree_link.address);
        return false;
    }
    write_u16(rdram, field, static_cast<uint16_t>(distance));
    return true;
}

// Takes the next node from the pool, or returns 0 when it is full. The cursor is rounded up to a
// word because a leaf's byte list can end anywhere: 0x100D becomes 0x1010. Both offsets start at
// 0, which col_tree_link relies on to tell an unset skip offset from a sibling link.
vaddr node_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr at = (read_u32(rdram, pool_cursor) + 3) & ~3u;
    if (!pool_room(rdram, ctx, at, node::size, fn::col_node_alloc.address)) return 0;
    write_u32(rdram, node_count, read_u32(rdram, node_count) + 1);
    write_u16(rdram, at + node::next, 0);
    write_u16(rdram, at + node::child, 0);
    write_u32(rdram, pool_cursor, at + node::size);
    return at;
}

// Checks room for the whole group before writing its first byte, so a two-byte entry is never left
// half written. There is no alignment: entries follow each other byte by byte.
bool put_bytes(uint8_t* rdram, recomp_context* ctx, std::initializer_list<uint8_t> bytes) {
    const vaddr at = read_u32(rdram, pool_cursor);
    if (!pool_room(rdram, ctx, at, static_cast<uint32_t>(bytes.size()), fn::col_pool_put_byte.address)) return false;
    vaddr p = at;
    for (const uint8_t b : bytes) write_u8(rdram, p++, b);
    write_u32(rdram, pool_cursor, p);
    return true;
}

// Passes the full width and depth, not halves, and no position. The position comes in through
// meets_box, which shifts the corners instead, so this call must precede the tests for a cell.
void probe_box(uint8_t* rdram, recomp_context* ctx, int32_t x0, int32_t x1, int32_t z0, int32_t z1) {
    fn::probe_box_set(rdram, ctx, static_cast<float>(x1 - x0), probe_box_height, static_cast<float>(z1 - z0));
}

// Whether triangle k of the active set meets the probe box around (cx, cz):
// its corners relative to the centre, a corner without an address at the
// centre itself.
bool meets_box(uint8_t* rdram, recomp_context* ctx, uint32_t k, int32_t cx, int32_t cz) {
    const vaddr tri = read_u32(rdram, col_triangles) + collision_tri::size * k;
    float p[9];
    for (uint32_t c = 0; c < 3; c++) {
        const vaddr v = read_u32(rdram, tri + 4 * c);
        // Six bytes are needed for x, y and z. The object set's corners are buffer offsets and
        // fail this test, so they must not be read as addresses.
        const bool real = v >= ram_start + 1 && in_ram(v, 6);
        p[3 * c] = real ? static_cast<float>(read_s16(rdram, v) - cx) : 0.0f;
        // Height is left absolute, as the box is moved in x and z only.
        p[3 * c + 1] = real ? static_cast<float>(read_s16(rdram, v + 2)) : 0.0f;
        p[3 * c + 2] = real ? static_cast<float>(read_s16(rdram, v + 4) - cz) : 0.0f;
    }
    // The query answers 0 for a triangle that meets the box.
    return fn::col_box_query(rdram, ctx, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]) == 0;
}

// Copies a counted halfword list out of game memory. Numbers at or beyond the active set's count
// are dropped, so the right set must be selected before any list is read.
std::vector<uint32_t> read_list(uint8_t* rdram, vaddr list) {
    const uint32_t n = read_u16(rdram, list);
    const uint32_t limit = read_u32(rdram, col_triangle_count);
    std::vector<uint32_t> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t k = read_u16(rdram, list + 2 + 2 * i);
        if (k < limit) out.push_back(k);
    }
    return out;
}

// A heap list of halfwords: the count, then every triangle of the active set.
vaddr all_triangles_list(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = read_u32(rdram, col_triangle_count);
    const vaddr list = heap::alloc(rdram, ctx, {2 * (n + 1), heap::Owner::level});
    write_u16(rdram, list, static_cast<uint16_t>(n));
    for (uint32_t i = 0; i < n; i++) write_u16(rdram, list + 2 + 2 * i, static_cast<uint16_t>(i));
    return list;
}

// Result of filtering one cell. The list is a heap block that passes to the caller, who has to
// free it.
struct Kept {
    uint32_t count;
    int16_t y_min, y_max;
    vaddr list;
};

// The triangles of `in` that meet the box, and their height range lowered
// and raised to the grid whose low bits hold one flag per view. The kept
// list is asked of the heap with room for every input triangle before the
// first is tested.
Kept tris_in_box(uint8_t* rdram, recomp_context* ctx, int32_t x0, int32_t x1, int32_t z0, int32_t z1, vaddr in) {
    // The view index is capped at 3, giving 1 to 4 views and a grid of 2, 4, 8 or 16.
    const uint32_t views = (std::min<uint32_t>(read_u32(rdram, last_view_index), 3)) + 1;
    const int32_t g = 1 << views, r = g - 1;
    probe_box(rdram, ctx, x0, x1, z0, z1);
    const vaddr out = heap::alloc(rdram, ctx, {2 * (read_u16(rdram, in) + 1u), heap::Owner::level});
    const std::vector<uint32_t> candidates = read_list(rdram, in);
    const vaddr y_bounds = read_u32(rdram, col_y_bounds);
    uint32_t m = 0;
    int32_t lo_all = 0, hi_all = 0;
    for (const uint32_t k : candidates) {
        if (!meets_box(rdram, ctx, k, (x0 + x1) >> 1, (z0 + z1) >> 1)) continue;
        // With two views g is 4 and r is 3: a lowest height of 10 becomes (10 - 3) & -4 = 4 and a
        // highest of 10 becomes 12 + 3 = 15. The low bits end up clear in the minimum and set in
        // the maximum, and the range can only grow.
        const int32_t lo = (read_s16(rdram, y_bounds + 4 * k) - r) & -g;
        const int32_t hi = ((read_s16(rdram, y_bounds + 4 * k + 2) + r) & -g) + r;
        // The first kept triangle sets the range, so the initial 0 does not widen it. A cell that
        // keeps nothing reports 0 to 0.
        lo_all = m == 0 ? lo : std::min(lo_all, lo);
        hi_all = m == 0 ? hi : std::max(hi_all, hi);
        write_u16(rdram, out + 2 + 2 * m++, static_cast<uint16_t>(k));
    }
    write_u16(rdram, out, static_cast<uint16_t>(m));
    // The grid keeps its flag bits in range: -32768 and 32767 are on it.
    return {m, static_cast<int16_t>(std::max(lo_all, -32768)), static_cast<int16_t>(std::min(hi_all, 32767)), out};
}

// A leaf's triangle list: the first number and steps of 128 or more as
// two bytes (bit 15 set), smaller steps as one byte, then a 0.
void cell_list_emit(uint8_t* rdram, recomp_context* ctx, int32_t x0, int32_t x1, int32_t z0, int32_t z1, vaddr list) {
    probe_box(rdram, ctx, x0, x1, z0, z1);
    const int32_t cx = (x0 + x1) / 2, cz = (z0 + z1) / 2;
    int64_t prev = -1;
    for (const uint32_t i : read_list(rdram, list)) {
        if (!meets_box(rdram, ctx, i, cx, cz)) continue;
        // Numbers 5, 9, 200 become 80 05, 04, 80 C8, 00: the two-byte form holds the number
        // itself, not the step. A repeated or smaller number also takes that form, since a step of
        // 0 would read as the end of the list.
        if (prev < 0 || i <= prev || i - prev >= 128) {
            fn::col_pool_put_half(rdram, ctx, static_cast<uint16_t>(0x8000 | i));
        } else {
            fn::col_pool_put_byte(rdram, ctx, static_cast<uint8_t>(i - prev));
        }
        prev = i;
    }
    fn::col_pool_put_byte(rdram, ctx, uint8_t{0});
}

// Stores one half size for both axes, which works because the root is square and both halves are
// shifted alike. The next and child offsets are left as node_alloc set them.
void set_node(uint8_t* rdram, vaddr n, int32_t x, int32_t z, int32_t hx, int16_t y_min, int16_t y_max) {
    write_u16(rdram, n + node::y_min_vis, static_cast<uint16_t>(y_min));
    write_u16(rdram, n + node::y_max, static_cast<uint16_t>(y_max));
    write_u16(rdram, n + node::half, static_cast<uint16_t>(hx));
    write_u16(rdram, n + node::cx, static_cast<uint16_t>(x));
    write_u16(rdram, n + node::cz, static_cast<uint16_t>(z));
}

// The counters run on across trees built from the same pool, so a stored value is the sum up to
// that point.
void store_count(uint8_t* rdram, vaddr out, vaddr counter) {
    if (out != 0) write_u16(rdram, out, static_cast<uint16_t>(read_u32(rdram, counter)));
}

} // namespace

RECOMP_FUNC void col_tree_pool_alloc(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = read_u32(rdram, state_data::current_room);
    const uint32_t size = read_u32(rdram, pool_sizes + 4 * (room & 0xFF));
    const vaddr pool = heap::alloc(rdram, ctx, {size, heap::Owner::level});
    write_u32(rdram, pool_base, pool);
    write_u32(rdram, pool_cursor, pool);
    write_u32(rdram, node_count, 0);
    write_u32(rdram, leaf_count, 0);
    for (uint32_t v = 0; v < 4; v++) write_u16(rdram, camera_regions + 2 * v, 0);
}

RECOMP_FUNC void col_node_alloc(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(node_alloc(rdram, ctx));
}

RECOMP_FUNC void col_pool_put_byte(uint8_t* rdram, recomp_context* ctx) {
    put_bytes(rdram, ctx, {static_cast<uint8_t>(ctx->r4)});
}

// High byte first, so that the marker in bit 15 is in the first byte met and tells a two-byte
// entry from a step below 128. Writing bytes also avoids a halfword store at an odd address.
RECOMP_FUNC void col_pool_put_half(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4);
    put_bytes(rdram, ctx, {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

// The stack words carry two outputs for the heights, the input list and the output for the kept
// list. That list is new and the caller frees it.
RECOMP_FUNC void col_tris_in_box(uint8_t* rdram, recomp_context* ctx) {
    const Kept k = tris_in_box(rdram, ctx, S32(ctx->r4), S32(ctx->r5), S32(ctx->r6), S32(ctx->r7),
                               arg_word(rdram, ctx, 6));
    write_u16(rdram, arg_word(rdram, ctx, 4), static_cast<uint16_t>(k.y_min));
    write_u16(rdram, arg_word(rdram, ctx, 5), static_cast<uint16_t>(k.y_max));
    write_u32(rdram, arg_word(rdram, ctx, 7), k.list);
    ctx->r2 = k.count;
}

// Each cell keeps its parent's triangles that meet it: a leaf lists them, an
// inner node splits into its four quarters, each built through the routine.
// The fifth word is not read.
// contract: 6 words -> v0
RECOMP_FUNC void col_tree_build_node(uint8_t* rdram, recomp_context* ctx) {
    const int32_t x = S32(ctx->r4), z = S32(ctx->r5), hx = S32(ctx->r6), hz = S32(ctx->r7);
    const vaddr list = arg_word(rdram, ctx, 5);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr y_min = frame.at(0x10), y_max = frame.at(0x12), sub_word = frame.at(0x14);
    write_u32(rdram, sub_word, 0);
    const int32_t kept = fn::col_tris_in_box(rdram, ctx, x - hx, x + hx, z - hz, z + hz, into(y_min), into(y_max), ptr(list),
                                             into(sub_word));
    const vaddr sub = read_u32(rdram, sub_word);
    // The size test ends the recursion where many triangles share one spot and splitting would not
    // thin them out. Both limits are globals that col_tree_build sets before the first call.
    const bool leaf = kept < static_cast<int32_t>(read_u16(rdram, leaf_limit)) || hx < read_s32(rdram, min_half);
    // Taken before the children, so that offsets to them are positive, and directly before the
    // leaf's bytes, so that the list follows its node.
    const vaddr n = fn::col_node_alloc(rdram, ctx);
    if (n != 0) {
        set_node(rdram, n, x, z, hx, read_s16(rdram, y_min), read_s16(rdram, y_max));
        if (leaf) {
            write_u32(rdram, leaf_count, read_u32(rdram, leaf_count) + 1);
            fn::col_cell_list_emit(rdram, ctx, x - hx, x + hx, z - hz, z + hz, ptr(sub));
        } else {
            // For the root, 0x8000 halves to 0x4000, and the children sit at -0x4000 and 0x4000 on
            // both axes. Their shared edges belong to both neighbours, so a triangle can be listed
            // in several leaves.
            const int32_t qx = hx >> 1, qz = hz >> 1;
            const int32_t signs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            vaddr children[4] = {};
            for (uint32_t c = 0; c < 4; c++) {
                children[c] = fn::col_tree_build_node(rdram, ctx, x + signs[c][0] * qx, z + signs[c][1] * qz, qx, qz, 0u, ptr(sub));
                // A 0 means the pool ran out somewhere below. Stopping here leaves the last entry
                // 0.
                if (children[c] == 0) break;
            }
            // The last child exists only if the other three do, so this one test covers all four.
            // Its own skip offset stays 0 for now and is filled in by col_tree_link.
            if (children[3] != 0 && set_offset(rdram, ctx, n + node::child, n, children[0])) {
                for (uint32_t c = 0; c < 3; c++) {
                    if (!set_offset(rdram, ctx, children[c] + node::next, children[c], children[c + 1])) break;
                }
            }
        }
    }
    // Freed after the children, since they filter from this list. One such list per level is held
    // during the descent.
    if (sub != 0) heap::free(rdram, ctx, sub);
    ctx->r2 = reg_of(n);
}

// Every node's skip offset leads past its subtree; only the nodes on the
// tree's right edge keep 0. Each child but the last is linked to its next
// sibling through the routine; the last takes its parent's target.
RECOMP_FUNC void col_tree_link(uint8_t* rdram, recomp_context* ctx) {
    vaddr n = U32(ctx->r4);
    const vaddr next = U32(ctx->r5);
    while (n != 0) {
        // Sibling links made during the build are non-zero and kept. For a node on the right edge
        // next is 0, so the offset written is 0 again.
        if (read_s16(rdram, n + node::next) == 0 && !set_offset(rdram, ctx, n + node::next, n, next)) return;
        const int16_t child = read_s16(rdram, n + node::child);
        if (child <= 0) return;
        vaddr c = n + child;
        // Each child with a sibling gets that sibling as the target for its subtree. The loop
        // stops at the last child, which the outer loop then handles with the parent's target,
        // avoiding a recursive call.
        for (int16_t skip = read_s16(rdram, c + node::next); skip > 0; skip = read_s16(rdram, c + node::next)) {
            fn::col_tree_link(rdram, ctx, into(c), ptr(c + skip));
            c += skip;
        }
        n = c;
    }
}

RECOMP_FUNC void col_cell_list_emit(uint8_t* rdram, recomp_context* ctx) {
    cell_list_emit(rdram, ctx, S32(ctx->r4), S32(ctx->r5), S32(ctx->r6), S32(ctx->r7), arg_word(rdram, ctx, 4));
}

RECOMP_FUNC void col_tree_build(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t set = U32(ctx->r4) & (collision_set_count - 1);
    const vaddr nodes_out = U32(ctx->r5), leaves_out = U32(ctx->r6);
    fn::col_select_set(rdram, ctx, set);
    // Both limits are read by the recursive build and must be in place before it starts.
    write_u16(rdram, leaf_limit, leaf_triangles);
    write_u32(rdram, min_half, smallest_half);
    const vaddr list = all_triangles_list(rdram, ctx);
    const vaddr root = fn::col_tree_build_node(rdram, ctx, 0, 0, int32_t{root_half}, int32_t{root_half}, 0u, ptr(list));
    write_u32(rdram, col_set_roots + 4 * set, root);
    // Linking needs the finished tree, because a subtree's target is the sibling built after it.
    if (root != 0) fn::col_tree_link(rdram, ctx, into(root), nullptr);
    heap::free(rdram, ctx, list);
    store_count(rdram, nodes_out, node_count);
    store_count(rdram, leaves_out, leaf_count);
}

// Gives the set one node with the widest height range and its list, with no splitting. The list is
// emitted straight after the node is taken, with no other pool use between them. The node count
// goes up by one, but the leaf count does not.
RECOMP_FUNC void col_leaf_tree_build(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t set = U32(ctx->r4) & (collision_set_count - 1);
    fn::col_select_set(rdram, ctx, set);
    const vaddr n = U32(fn::col_node_alloc(rdram, ctx));
    write_u32(rdram, col_set_roots + 4 * set, n);
    if (n == 0) return;
    set_node(rdram, n, 0, 0, root_half, -32768, 32767);
    const vaddr list = all_triangles_list(rdram, ctx);
    fn::col_cell_list_emit(rdram, ctx, -32768, 32768, -32768, 32768, ptr(list));
    heap::free(rdram, ctx, list);
}

RECOMP_FUNC void col_visibility_load(uint8_t* rdram, recomp_context* ctx) {
    const int32_t nodes = read_s16(rdram, set0_nodes);
    // One bit per node, rounded up to whole bytes and then to 16: 100 nodes need 13 bytes and get
    // 16, 130 need 17 and get 32.
    const uint32_t row_bytes = (((nodes + 7) / 8) + 15) & 0xFFF0;
    write_u16(rdram, visibility_row_bytes, static_cast<uint16_t>(row_bytes));
    const uint32_t room = read_u32(rdram, state_data::current_room);
    // Assets come in pairs per room: the even index is the stream, the odd one its code table.
    // Room 3 uses 6 and 7.
    const vaddr stream = U32(fn::asset_load(rdram, ctx, nullptr, 2u, visibility_assets, 2 * room));
    const vaddr table = U32(fn::asset_load(rdram, ctx, nullptr, 2u, visibility_assets, 2 * room + 1));
    // A code table whose block is too short for its 256 entries gives no
    // table either.
    if (stream == 0 || table == 0 || heap::data_size(rdram, table) < code_table_bytes) {
        // A stream address of 0 records that the room has no visibility data.
        write_u32(rdram, visibility_stream, 0);
        return;
    }
    fn::visibility_table_build(rdram, ctx, row_bytes, static_cast<uint32_t>(read_s16(rdram, set0_leaves)), ptr(stream),
                               ptr(table));
    // The code table serves the build alone and goes back to the heap, while the stream's block is
    // not freed here.
    heap::free(rdram, ctx, table);
}

RECOMP_FUNC void col_trees_setup(uint8_t* rdram, recomp_context* ctx) {
    fn::col_tree_pool_alloc(rdram, ctx);
    // Built first after the pool is reset, so the stored counts are those of set 0 alone. The
    // visibility load below sizes its rows from them.
    fn::col_tree_build(rdram, ctx, 0u, into(set0_nodes), into(set0_leaves));
    fn::col_tree_build(rdram, ctx, 1u, nullptr, nullptr);
    fn::col_leaf_tree_build(rdram, ctx, 2u);
    fn::col_select_set(rdram, ctx, 0u);
    fn::col_visibility_load(rdram, ctx);
    // Set last, once the roots, links and visibility data are in place.
    write_u8(rdram, collision_tree_ready, 1);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(col_tree_pool_alloc, 0x15001A08, 0),
    GAME_FUNC(col_node_alloc, fn::col_node_alloc.address, 0),
    GAME_FUNC(col_pool_put_byte, fn::col_pool_put_byte.address, 0),
    GAME_FUNC(col_pool_put_half, 0x15001B8C, 0),
    GAME_FUNC(col_tree_build, 0x15001BC8, 0),
    GAME_FUNC(col_leaf_tree_build, 0x15001CEC, 0),
    GAME_FUNC(col_tree_build_node, 0x15001DE0, 0),
    GAME_FUNC(col_cell_list_emit, 0x15002008, 0),
    GAME_FUNC(col_tris_in_box, 0x15002248, 0),
    GAME_FUNC(col_tree_link, fn::col_tree_link.address, 0),
    GAME_FUNC(col_visibility_load, 0x150025FC, 0),
    GAME_FUNC(col_trees_setup, 0x150038A0, 0),
};
} // namespace

extern const FunctionTable collision_tree_functions = functions;

} // namespace game
