/*
 * Finds the world triangles a view can see and passes them on to the display list compaction.
 * region_visibility_decode unpacks the view's row of the visibility table into one bit per tree
 * node, set for hidden. world_dl_build_visible clears the visibility bytes and walks the tree,
 * rejecting nodes by that bit or by testing their boxes against the view, and marks the triangles
 * listed by the leaves it reaches. compact_from_start then copies the list by those bytes. State
 * passes through registers, so the steps can also be entered midway.
 */
#include "game/gfx/world_walk.h"

#include <cmath>

#include "game/collision/world.h"
#include "game/frame.h"
#include "game/framework/collision_build.h"
#include "game/gfx/display_list_reader.h"
#include "game/gfx/view_setup.h"
#include "game/gfx/visibility_table.h"
#include "game/kit.h"
#include "world_walk_engine.h"

namespace game {

using namespace routine_frame;
namespace node = collision_tree_node;

namespace {

// The view matrix's x, y and z rows and the culling values, as the walk
// keeps them in float registers.
struct ViewRegs {
    float m[12];  // m0 m4 m8 m12, m1 m5 m9 m13, m2 m6 m10 m14
    // The cone values are stored negated so that outcode() can compare them directly with z, which
    // is negative in front of the view.
    float neg_cone_x, neg_cone_y, far_z;

    // The register order here and in store() has to match, or matrix entries change places.
    static ViewRegs load(const recomp_context* ctx) {
        return {{ctx->f20.fl, ctx->f22.fl, ctx->f24.fl, ctx->f26.fl, ctx->f1.fl, ctx->f3.fl, ctx->f5.fl, ctx->f7.fl,
                 ctx->f2.fl, ctx->f4.fl, ctx->f6.fl, ctx->f8.fl},
                ctx->f28.fl, ctx->f27.fl, ctx->f29.fl};
    }
    void store(recomp_context* ctx) const {
        fpr* regs[12] = {&ctx->f20, &ctx->f22, &ctx->f24, &ctx->f26, &ctx->f1, &ctx->f3,
                         &ctx->f5,  &ctx->f7,  &ctx->f2,  &ctx->f4,  &ctx->f6, &ctx->f8};
        for (int i = 0; i < 12; i++) regs[i]->fl = m[i];
        ctx->f28.fl = neg_cone_x, ctx->f27.fl = neg_cone_y, ctx->f29.fl = far_z, ctx->f0.fl = 0.0f;
    }

    // Summed left to right, then the translation, as the game's code does.
    float row(int r, float x, float y, float z) const { return ((m[4 * r] * x + m[4 * r + 1] * y) + m[4 * r + 2] * z) + m[4 * r + 3]; }

    // Sets one bit for each plane the point lies outside of; 0 means inside. With neg_cone_x = -1
    // and z = -100, x = 150 gives -100 > -150 and sets 0x02, while x = -50 gives -100 > -50, which
    // is false and sets nothing.
    uint32_t outcode(int32_t X, int32_t Y, int32_t Z) const {
        const float x0 = static_cast<float>(X), y0 = static_cast<float>(Y), z0 = static_cast<float>(Z);
        const float z = row(2, x0, y0, z0);
        uint32_t code = z <= far_z ? 0x10 : z >= 0.0f ? 0x20 : 0;
        const float x = row(0, x0, y0, z0);
        if (z > neg_cone_x * std::fabs(x)) code |= x < 0.0f ? 0x08 : 0x02;
        const float y = row(1, x0, y0, z0);
        if (z > neg_cone_y * std::fabs(y)) code |= y < 0.0f ? 0x01 : 0x04;
        return code;
    }
};

enum class Seen { rejected, partly, wholly };

// Walks the tree depth first. child and next are byte offsets to later nodes, and next leads past
// the node's whole subtree. The mask bit in y_max records that the view reached the node; the same
// bit in y_min_vis says the table hides it.
struct Walk {
    uint8_t* rdram;
    recomp_context* ctx;  // the view's matrix and cone in its float registers
    uint16_t mask;       // s2
    vaddr n;             // s3
    // False inside a subtree found wholly in view; testing starts again at shortcut, the first
    // node after it.
    bool testing;        // s4
    vaddr shortcut;      // s5
    vaddr vis, vis_end;  // s6, s7
    vaddr list;          // t5
    uint32_t index;      // t6
    vaddr hide;          // t7
    vaddr hide_end;      // t8
    uint16_t hide_y;     // t9

    enum class At { node, leaf_list, hide_subtree, hide_next, done };

    static Walk load(uint8_t* rdram, recomp_context* ctx) {
        return {rdram, ctx, static_cast<uint16_t>(ctx->r18), U32(ctx->r19), ctx->r20 != 0, U32(ctx->r21),
                U32(ctx->r22), U32(ctx->r23), U32(ctx->r13), U32(ctx->r14), U32(ctx->r15), U32(ctx->r24),
                static_cast<uint16_t>(ctx->r25)};
    }

    int16_t s16(vaddr at) const { return read_s16(rdram, at); }
    // The node `offset` on from `from`, or 0: offsets only lead forward.
    vaddr follow(vaddr from, int16_t offset) const {
        // Each step goes to a higher address, so the walk cannot run in a circle.
        return offset > 0 && in_ram(from + offset, node::size) ? from + offset : 0;
    }

    // The corners' outcodes from view_corner_outcode, in the walk's order;
    // an inside corner after an outside one ends the test.
    Seen corners() const {
        // The half size is read as unsigned. y_min_vis holds view bits at its low end, which shift
        // this height by at most 15 for views 0 to 3.
        const int32_t cx = s16(n + node::cx), cz = s16(n + node::cz), h = read_u16(rdram, n + node::half);
        const int32_t y0 = s16(n + node::y_min_vis), y1 = s16(n + node::y_max);
        const int32_t xs[2] = {cx + h, cx - h}, zs[2] = {cz + h, cz - h}, ys[2] = {y0, y1};
        // all keeps the planes that every corner so far is outside of. Eight corners with 0x02
        // leave 0x02 and reject the box; a mix of 0x02 and 0x10 leaves 0, and the box counts as
        // partly seen.
        uint32_t all = 0x3F, sum = 0;
        for (int zi = 0; zi < 2; zi++) {
            for (int xi = 0; xi < 2; xi++) {
                for (int yi = 0; yi < 2; yi++) {
                    ctx->r8 = static_cast<gpr>(xs[xi]), ctx->r9 = static_cast<gpr>(ys[yi]);
                    ctx->r10 = static_cast<gpr>(zs[zi]);
                    // This reads the matrix and cone from the float registers each time, so the
                    // walk must leave those alone.
                    fn::view_corner_outcode(rdram, ctx);
                    const uint32_t code = U32(ctx->r11);
                    if (code == 0 && sum != 0) return Seen::partly;
                    all &= code;
                    sum += code;
                }
            }
        }
        return all != 0 ? Seen::rejected : sum != 0 ? Seen::partly : Seen::wholly;
    }

    // Runs the walk; false when it ran out of tree (the compaction follows).
    void run(At at) {
        while (at != At::done) {
            switch (at) {
            case At::node: {
                if (!testing && n >= shortcut) testing = true;
                // The view's bit is cleared before the test, since corners() reads y_max as a
                // height, and set again only if the node is kept.
                const uint16_t high = static_cast<uint16_t>(s16(n + node::y_max)) & ~mask;
                write_u16(rdram, n + node::y_max, high);
                // The table's bit comes first and saves the box test. With testing off, a node
                // counts as partly seen, which leaves shortcut unchanged.
                Seen seen = (s16(n + node::y_min_vis) & mask) != 0 ? Seen::rejected : testing ? corners() : Seen::partly;
                if (seen == Seen::rejected) {
                    // Nodes below a rejected one may still carry the view's bit from an earlier
                    // walk, so it is cleared through the whole subtree. If hide_end is 0, no node
                    // follows and the clearing runs to the end of the chain.
                    hide = n;
                    hide_end = follow(n, s16(n + node::next));
                    at = At::hide_subtree;
                    break;
                }
                // Needs a next offset, because its target marks where the subtree ends; without
                // one, testing stays on.
                if (seen == Seen::wholly && s16(n + node::next) > 0) {
                    testing = false;
                    shortcut = n + s16(n + node::next);
                }
                write_u16(rdram, n + node::y_max, high | mask);
                const vaddr child = follow(n, s16(n + node::child));
                if (child != 0) {
                    n = child;
                    break;
                }
                list = n + node::leaf_list;
                index = 0;
                at = At::leaf_list;
                break;
            }
            case At::leaf_list: {
                // Triangle numbers, ended by 0. A byte with the top bit set starts a 15-bit
                // number, and a smaller byte adds to the last one: 0x81 0x05 gives 261, and 0x03
                // after it gives 264.
                const uint8_t b = read_u8(rdram, list);
                if (b == 0) {
                    n = follow(n, s16(n + node::next));
                    at = n != 0 ? At::node : At::done;
                    break;
                }
                if (b & 0x80) {
                    index = (b & 0x7Fu) << 8 | read_u8(rdram, list + 1);
                    list += 2;
                } else {
                    index += b;
                    list += 1;
                }
                // Indices beyond the visibility bytes name no world triangle.
                if (index < vis_end - vis && read_u8(rdram, vis + index) == 0) write_u8(rdram, vis + index, 1);
                break;
            }
            case At::hide_subtree:
                // Read here but written in the next step, because region_walk_hide_next enters
                // with this word already in r25.
                hide_y = read_u16(rdram, hide + node::y_max);
                at = At::hide_next;
                break;
            case At::hide_next: {
                write_u16(rdram, hide + node::y_max, hide_y & ~mask);
                const vaddr child = follow(hide, s16(hide + node::child));
                hide = child != 0 ? child : follow(hide, s16(hide + node::next));
                if (hide == 0) {
                    at = At::done;
                } else if (hide == hide_end) {
                    n = hide_end;
                    at = At::node;
                } else {
                    at = At::hide_subtree;
                }
                break;
            }
            case At::done:
                break;
            }
        }
    }
};

// The walk's own registers are not written back; the compaction takes its lists and visibility
// range from registers the walk leaves unchanged.
void walk_entry(uint8_t* rdram, recomp_context* ctx, Walk::At at) {
    Walk w = Walk::load(rdram, ctx);
    w.run(at);
    world_walk_engine::compact_from_start(rdram, ctx);
}

// The view's row of the visibility table into bit `view` of every node's
// low y word, eight nodes per decoded symbol.
struct RowDecode {
    uint8_t* rdram;
    vaddr stream, tree;
    uint16_t bit;      // 1 << a0
    vaddr n;           // t0
    // Number of the next bit to use in symbol, lowest first; at 0 a new symbol is needed.
    uint32_t k;        // t1
    uint32_t symbol;   // t2
    int32_t byte;      // t3
    int32_t left;      // t4
    uint32_t b;        // t5
    vaddr code;        // t6
    int32_t symbols;   // t7

    enum class At { node, symbol };

    static RowDecode load(uint8_t* rdram, const recomp_context* ctx) {
        return {rdram, read_u32(rdram, visibility_stream), read_u32(rdram, visibility_code_tree),
                static_cast<uint16_t>(1u << (U32(ctx->r4) & 15)), U32(ctx->r8), U32(ctx->r9), U32(ctx->r10),
                S32(ctx->r11), S32(ctx->r12), U32(ctx->r13), U32(ctx->r14), S32(ctx->r15)};
    }

    // Gives one bit to each node in depth-first order. It stops when the symbols, the code path or
    // the nodes run out, and nodes not reached keep the bit they had.
    void run(At at) {
        for (;;) {
            if (at == At::node) {
                if (k == 0) {
                    if (symbols-- <= 0) return;
                    code = tree;
                    at = At::symbol;
                    continue;
                }
            } else {
                // Down the code tree to a leaf; a missing child or the end of
                // RAM ends the decode.
                while (read_s16(rdram, code + code_tree_node::value) < 0) {
                    // With no bits left, the next byte is fetched and its bit 7 used first. A row
                    // that starts with left at 0 therefore names the byte before its data, so byte
                    // -1 begins at stream byte 0.
                    if (left == 0) {
                        byte++;
                        if (!in_ram(stream + static_cast<uint32_t>(byte), 1)) return;
                        b = read_u8(rdram, stream + static_cast<uint32_t>(byte));
                        left = 7;
                    } else {
                        left--;
                    }
                    const uint16_t child = read_u16(rdram, code + code_tree_node::children + 2 * ((b >> left) & 1));
                    if (child == 0) return;
                    code = tree + child;
                }
                symbol = static_cast<uint32_t>(read_s16(rdram, code + code_tree_node::value));
                // Control goes on to the node below with k still 0; another turn of the loop first
                // would read a second symbol.
                at = At::node;
            }
            const uint16_t low = read_u16(rdram, n + node::y_min_vis);
            // A 1 hides the node from this view, and the walk then rejects it with its subtree.
            write_u16(rdram, n + node::y_min_vis, ((symbol >> k) & 1) != 0 ? low | bit : low & ~bit);
            k = (k + 1) & 7;
            const int16_t child = read_s16(rdram, n + node::child);
            const int16_t next = child != 0 ? child : read_s16(rdram, n + node::next);
            if (next <= 0 || !in_ram(n + next, node::size)) return;
            n += next;
        }
    }
};

} // namespace

RECOMP_FUNC void view_corner_outcode(uint8_t* rdram, recomp_context* ctx) {
    ctx->r11 = ViewRegs::load(ctx).outcode(S32(ctx->r8), S32(ctx->r9), S32(ctx->r10));
}

// Takes the source list in r4, the output position in r5, the view matrix in r6 and the view's bit
// as the sixth argument. The result comes from compact_end, which also closes the frame opened
// here.
RECOMP_FUNC void world_dl_build_visible(uint8_t* rdram, recomp_context* ctx) {
    const vaddr matrix = U32(ctx->r6);
    const uint32_t mask = arg_word(rdram, ctx, 5);
    open(rdram, ctx, world_walk_engine::frame);
    const vaddr vis = read_u32(rdram, triangle_visibility_start), vis_end = read_u32(rdram, triangle_visibility_end);
    // Cleared because the walk only sets bytes. From 0x05 up to 0x1A this takes three single
    // bytes, two 8-byte stores and two more single bytes.
    if (in_ram(vis, 0) && in_ram(vis_end, 0)) {
        vaddr a = vis;
        for (; a < vis_end && (a & 7) != 0; a++) write_u8(rdram, a, 0);
        for (; a + 8 <= vis_end; a += 8) write_u64(rdram, a, 0);
        for (; a < vis_end; a++) write_u8(rdram, a, 0);
    }
    ViewRegs view;
    // Places of each row's entries in the stored matrix, with the translation last.
    const int rows[3][4] = {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 4; c++) view.m[4 * r + c] = read_f32(rdram, matrix + 4 * rows[r][c]);
    }
    view.neg_cone_x = -read_f32(rdram, view_cone_x);
    view.neg_cone_y = -read_f32(rdram, view_cone_y);
    view.far_z = read_f32(rdram, view_far_z);
    view.store(ctx);
    // Walk and Compaction load their state from these registers. r5 is not set because it still
    // holds the output position.
    ctx->r16 = ctx->r4;
    ctx->r18 = mask;
    ctx->r19 = reg_of(read_u32(rdram, col_tree_root));
    ctx->r20 = 1;
    ctx->r21 = 0;
    ctx->r22 = reg_of(vis);
    ctx->r23 = reg_of(vis_end);
    Walk w = Walk::load(rdram, ctx);
    // Without a usable root the visibility bytes stay as cleared above, so the compaction drops
    // the triangle commands but still copies other commands.
    if (w.n != 0 && in_ram(w.n, node::size)) w.run(Walk::At::node);
    world_walk_engine::compact_from_start(rdram, ctx);
}

RECOMP_FUNC void region_walk_node(uint8_t* rdram, recomp_context* ctx) { walk_entry(rdram, ctx, Walk::At::node); }
RECOMP_FUNC void region_walk_leaf_list(uint8_t* rdram, recomp_context* ctx) { walk_entry(rdram, ctx, Walk::At::leaf_list); }
RECOMP_FUNC void region_walk_hide_subtree(uint8_t* rdram, recomp_context* ctx) { walk_entry(rdram, ctx, Walk::At::hide_subtree); }
RECOMP_FUNC void region_walk_hide_next(uint8_t* rdram, recomp_context* ctx) { walk_entry(rdram, ctx, Walk::At::hide_next); }

// Sets up the registers for decoding one row. On each early return the nodes keep the bits they
// had for this view.
RECOMP_FUNC void region_visibility_decode(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t view = U32(ctx->r4);
    const vaddr root = read_u32(rdram, col_tree_root);
    if (read_u32(rdram, visibility_stream) == 0 || root == 0 || view >= 4) return;
    // Only rows the table has: the set-up built one per leaf of set 0.
    const int32_t row = read_s16(rdram, camera_regions + 2 * view);
    if (row < 0 || row >= read_s16(rdram, collision_build::set0_leaves)) return;
    const vaddr record = read_u32(rdram, visibility_rows) + visibility_row::size * static_cast<uint32_t>(row);
    const int32_t byte = read_s16(rdram, record + visibility_row::byte_index);
    const int32_t left = read_s16(rdram, record + visibility_row::bits_left) & 7;
    const vaddr stream = read_u32(rdram, visibility_stream);
    ctx->r8 = reg_of(root);
    // Zero makes the first step read a symbol. r14 needs no value, since run() then sets code
    // itself, and r4 still holds the view that gives the bit.
    ctx->r9 = 0;
    ctx->r10 = 0;
    ctx->r11 = reg_of(static_cast<uint32_t>(byte));
    ctx->r12 = static_cast<gpr>(left);
    // The current byte is loaded only when some of its bits are left; otherwise the decoder
    // fetches the next one itself.
    ctx->r13 = left != 0 && in_ram(stream + static_cast<uint32_t>(byte), 1) ? read_u8(rdram, stream + static_cast<uint32_t>(byte)) : 0;
    ctx->r15 = read_u16(rdram, collision_build::visibility_row_bytes);
    fn::region_visibility_node(rdram, ctx);
}

RECOMP_FUNC void region_visibility_node(uint8_t* rdram, recomp_context* ctx) {
    RowDecode d = RowDecode::load(rdram, ctx);
    d.run(RowDecode::At::node);
}

// Starts in the middle of a code, so r14 must already point at a node of the code tree.
RECOMP_FUNC void region_visibility_symbol(uint8_t* rdram, recomp_context* ctx) {
    RowDecode d = RowDecode::load(rdram, ctx);
    d.run(RowDecode::At::symbol);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(world_dl_build_visible, 0x150A5378, 0),
    GAME_FUNC(region_walk_node, 0x150A547C, 0),
    GAME_FUNC(region_walk_leaf_list, 0x150A55BC, 0),
    GAME_FUNC(region_walk_hide_subtree, 0x150A560C, 0),
    GAME_FUNC(region_walk_hide_next, 0x150A5610, 0),
    GAME_FUNC(view_corner_outcode, 0x150A5AB8, 0),
    GAME_FUNC(region_visibility_decode, 0x150A6760, 0),
    GAME_FUNC(region_visibility_node, 0x150A67C8, 0),
    GAME_FUNC(region_visibility_symbol, 0x150A67D0, 0),
};
} // namespace

extern const FunctionTable world_walk_functions = functions;

} // namespace game
