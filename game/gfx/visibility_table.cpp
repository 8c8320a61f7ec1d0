/*
 * Builds a binary code tree from a table of up to 256 codes, then decodes a packed bit stream once
 * to note where each row begins, so that a row can later be reached without decoding those before
 * it. visibility_table_build runs both stages: CodeTree makes the tree and RowIndex walks the
 * stream through it. Both are state machines whose state can be loaded from the registers, which
 * lets the small entry routines resume them at a given step. If either stage fails,
 * visibility_stream is left at 0.
 */
#include "game/gfx/visibility_table.h"

#include <algorithm>
#include <cstdio>

#include "game/gfx/display_list_reader.h"
#include "game/kernel/heap.h"
#include "game/kit.h"
#include "routine_frame.h"

namespace game {

using namespace routine_frame;

namespace {

constexpr Layout build_frame{0x58, 0x10, 0x50, 0};
// With the frame of 0x58 bytes open, this offset from sp reaches the caller's argument slots, so
// it has to follow the frame's size.
constexpr uint32_t home_symbols = 0x58;  // the caller's home slot of a0
// No code is longer than a word, so no tree needs more nodes than this.
constexpr uint32_t max_code_bits = 32;
// One node for each bit of each code and one for the root: 256 * 32 + 1 = 8193 nodes.
constexpr uint32_t max_tree_bytes = code_tree_node::size * (256 * max_code_bits + 1);

void refuse(uint8_t* rdram, const char* why) {
    write_u32(rdram, visibility_stream, 0);
    std::fprintf(stderr, "[game] visibility table refused: %s\n", why);
}

// Inserts the symbols one at a time, reading codes from the highest bit down. A value of 0 or more
// marks a leaf and is its symbol; -1 marks an inner node. A leaf goes into the first empty link on
// its path, even with code bits left over, and moves deeper only when another code shares that
// path. In a complete prefix code each leaf so ends at its full length.
struct CodeTree {
    uint8_t* rdram;
    vaddr table, tree;
    vaddr entry;     // s0
    uint32_t symbol; // s1
    int32_t j;       // s2
    vaddr node;      // s3
    vaddr ret;       // s4
    int32_t d;       // t4
    vaddr free;      // t5
    vaddr end;       // t6
    bool refused = false;

    enum class At { symbol, bit, split, push, fork_done, next };

    static CodeTree load(uint8_t* rdram, const recomp_context* ctx) {
        return {rdram, U32(ctx->r7), read_u32(rdram, visibility_code_tree), U32(ctx->r16), U32(ctx->r17), S32(ctx->r18),
                U32(ctx->r19), U32(ctx->r20), S32(ctx->r12), U32(ctx->r13), U32(ctx->r14)};
    }
    void store(recomp_context* ctx) const {
        ctx->r16 = reg_of(entry), ctx->r17 = symbol, ctx->r18 = reg_of(static_cast<uint32_t>(j));
        ctx->r19 = reg_of(node), ctx->r20 = reg_of(ret), ctx->r12 = reg_of(static_cast<uint32_t>(d));
        ctx->r13 = reg_of(free), ctx->r14 = reg_of(end);
        ctx->r2 = refused ? 1 : 0;
    }

    uint32_t code_of(uint32_t s) const { return read_u32(rdram, table + code_table::entries + code_table::entry_size * s); }
    uint32_t length_of(uint32_t s) const { return read_u32(rdram, table + code_table::entries + code_table::entry_size * s + 4); }
    int16_t value(vaddr n) const { return read_s16(rdram, n + code_tree_node::value); }
    void set(vaddr n, int16_t v, uint16_t c0, uint16_t c1) const {
        write_u16(rdram, n + code_tree_node::value, static_cast<uint16_t>(v));
        write_u16(rdram, n + code_tree_node::children, c0);
        write_u16(rdram, n + code_tree_node::children + 2, c1);
    }
    // A new node at the end of the tree, or 0 when its block is full.
    vaddr append(int16_t v) {
        if (free + code_tree_node::size > end) {
            refused = true;
            return 0;
        }
        const vaddr n = free;
        set(n, v, 0, 0);
        free += code_tree_node::size;
        return n;
    }
    uint16_t offset(vaddr n) const { return static_cast<uint16_t>(n - tree); }
    static uint32_t bit(uint32_t code, int32_t i) { return (code >> i) & 1; }

    void run(At at) {
        while (!refused) {
            switch (at) {
            case At::symbol: {
                const uint32_t n = length_of(symbol);
                // A length of 0 means the symbol has no code, so it gets no leaf.
                if (n == 0 || n > max_code_bits) {
                    at = At::next;
                    break;
                }
                node = tree;
                j = static_cast<int32_t>(n) - 1;
                at = At::bit;
                break;
            }
            case At::bit: {
                const int16_t v = value(node);
                if (v >= 0) {
                    // d is one more than the bits used so far, so length - d indexes the resident
                    // code's next bit. A 5-bit code meeting a leaf after 2 bits has j = 2 and d =
                    // 3; a resident 4-bit code then continues at bit 1.
                    d = static_cast<int32_t>(length_of(symbol)) - j;
                    at = At::split;
                    break;
                }
                const uint32_t b = bit(code_of(symbol), j);
                const vaddr link = node + code_tree_node::children + 2 * b;
                const uint16_t child = read_u16(rdram, link);
                if (child == 0) {
                    const vaddr leaf = append(static_cast<int16_t>(symbol));
                    if (leaf != 0) write_u16(rdram, link, offset(leaf));
                    at = At::next;
                    break;
                }
                node = tree + child;
                if (j == 0) {
                    at = At::next;  // used up at a node already there: dropped
                    break;
                }
                j--;
                break;
            }
            case At::split: {
                const uint32_t t = static_cast<uint32_t>(value(node));
                const int32_t jt = static_cast<int32_t>(length_of(t)) - d;
                if (j < 0 || jt < 0) {
                    at = At::next;  // one code is the start of the other: dropped
                    break;
                }
                // Take 00 for symbol 0 and 01 for symbol 1. Symbol 0 first sits one level down;
                // symbol 1 meets it there, the last bits differ, and that node becomes the parent
                // of both.
                at = bit(code_of(symbol), j) == bit(code_of(t), jt) ? At::push : At::fork_done;
                if (at == At::fork_done) {
                    const vaddr copy = append(static_cast<int16_t>(t));
                    const vaddr leaf = append(static_cast<int16_t>(symbol));
                    // Testing the second node is enough: a failed append leaves free unchanged, so
                    // if the copy finds no room the leaf finds none either.
                    if (leaf == 0) break;
                    const uint32_t bt = bit(code_of(t), jt);
                    set(node, -1, bt == 0 ? offset(copy) : offset(leaf), bt == 0 ? offset(leaf) : offset(copy));
                }
                break;
            }
            case At::push: {
                // The resident symbol is read before its node turns into an inner one. Its copy
                // moves one level down along the shared bit, the other link stays empty, and the
                // split is tried again there.
                const uint32_t t = static_cast<uint32_t>(value(node));
                const vaddr copy = append(static_cast<int16_t>(t));
                if (copy == 0) break;
                const uint32_t b = bit(code_of(symbol), j);
                set(node, -1, b == 0 ? offset(copy) : 0, b == 0 ? 0 : offset(copy));
                node = copy;
                d++;
                j--;
                at = At::split;
                break;
            }
            case At::fork_done:
                at = At::next;
                break;
            case At::next:
                entry += code_table::entry_size;
                if (++symbol >= 256) return;
                at = At::symbol;
                break;
            }
        }
    }
};

void code_tree_entry(uint8_t* rdram, recomp_context* ctx, CodeTree::At at) {
    CodeTree t = CodeTree::load(rdram, ctx);
    t.run(at);
    t.store(ctx);
}

// Decodes the stream to find row starts and keeps no symbols. k is the index of the current byte,
// b its value and r the number of its bits not yet used.
struct RowIndex {
    uint8_t* rdram;
    vaddr stream, tree;
    uint32_t symbols;
    vaddr record;    // s0
    int32_t rows;    // s1
    int32_t left;    // s2
    int32_t k;       // s3
    int32_t r;       // s5
    uint32_t b;      // s6
    vaddr node;      // s7

    enum class At { row, symbol, step, next };

    static RowIndex load(uint8_t* rdram, const recomp_context* ctx) {
        return {rdram, read_u32(rdram, visibility_stream), read_u32(rdram, visibility_code_tree),
                read_u32(rdram, U32(ctx->r29) + home_symbols), U32(ctx->r16), S32(ctx->r17), S32(ctx->r18),
                S32(ctx->r19), S32(ctx->r21), U32(ctx->r22), U32(ctx->r23)};
    }

    // Runs to the end of the index; false when the stream leads off the
    // tree or out of console RAM.
    bool run(At at) {
        for (;;) {
            switch (at) {
            case At::row:
                // Rows aren't aligned to bytes, so a start needs both numbers. The first row is
                // stored as byte 0xFFFF, that is -1, with 0 bits left: its first bit comes from
                // byte 0.
                write_u16(rdram, record + visibility_row::byte_index, static_cast<uint16_t>(k));
                write_u16(rdram, record + visibility_row::bits_left, static_cast<uint16_t>(r));
                record += visibility_row::size;
                left = static_cast<int32_t>(symbols);
                at = At::symbol;
                break;
            case At::symbol:
                node = tree;
                at = At::step;
                break;
            case At::step: {
                if (read_s16(rdram, node + code_tree_node::value) >= 0) {
                    at = At::next;
                    break;
                }
                // Bits are taken from the top of each byte. A fresh byte sets r to 7 and uses bit
                // 7; with r = 3, r drops to 2 and bit 2 is used.
                if (r == 0) {
                    k++;
                    if (!in_ram(stream + static_cast<uint32_t>(k), 1)) return false;
                    b = read_u8(rdram, stream + static_cast<uint32_t>(k));
                    r = 7;
                } else {
                    r--;
                }
                const uint16_t child = read_u16(rdram, node + code_tree_node::children + 2 * ((b >> r) & 1));
                // The root is at offset 0 and is nobody's child, so 0 can mean an empty link:
                // these bits belong to no code.
                if (child == 0) return false;
                node = tree + child;
                break;
            }
            case At::next:
                if (--left > 0) {
                    at = At::symbol;
                    break;
                }
                if (--rows > 0) {
                    at = At::row;
                    break;
                }
                return true;
            }
        }
    }
};

void row_index_entry(uint8_t* rdram, recomp_context* ctx, RowIndex::At at) {
    RowIndex index = RowIndex::load(rdram, ctx);
    if (!index.run(at)) refuse(rdram, "its stream leads off its code tree");
    close(rdram, ctx, build_frame);
}

} // namespace

// Returns 0 in r2, or 1 when the nodes outgrow the block. The table states the block's size,
// capped at max_tree_bytes.
RECOMP_FUNC void code_tree_build(uint8_t* rdram, recomp_context* ctx) {
    const vaddr table = U32(ctx->r7);
    const uint32_t bytes = std::min(read_u32(rdram, table + code_table::tree_bytes), max_tree_bytes);
    const vaddr tree = heap::alloc(rdram, ctx, {bytes, heap::Owner::level});
    write_u32(rdram, visibility_code_tree, tree);
    CodeTree t{rdram, table, tree, table + code_table::entries, 0, 0, tree, U32(ctx->r31), 0, tree, tree + bytes};
    // The root has to be the first node, since child links are offsets from the tree's start and
    // the walk begins there.
    if (t.append(-1) != 0) t.run(CodeTree::At::symbol);
    t.store(ctx);
}

// This and the five entries below resume the build from the registers; the tree's address comes
// from visibility_code_tree, which must be set by then.
RECOMP_FUNC void code_tree_build_symbol(uint8_t* rdram, recomp_context* ctx) { code_tree_entry(rdram, ctx, CodeTree::At::symbol); }
RECOMP_FUNC void code_tree_build_bit(uint8_t* rdram, recomp_context* ctx) { code_tree_entry(rdram, ctx, CodeTree::At::bit); }
RECOMP_FUNC void code_tree_build_split(uint8_t* rdram, recomp_context* ctx) { code_tree_entry(rdram, ctx, CodeTree::At::split); }
RECOMP_FUNC void code_tree_build_push(uint8_t* rdram, recomp_context* ctx) { code_tree_entry(rdram, ctx, CodeTree::At::push); }
RECOMP_FUNC void code_tree_build_fork_done(uint8_t* rdram, recomp_context* ctx) { code_tree_entry(rdram, ctx, CodeTree::At::fork_done); }
RECOMP_FUNC void code_tree_build_next(uint8_t* rdram, recomp_context* ctx) { code_tree_entry(rdram, ctx, CodeTree::At::next); }

RECOMP_FUNC void visibility_table_build(uint8_t* rdram, recomp_context* ctx) {
    const vaddr home = U32(ctx->r29);
    // The arguments are saved before the frame opens because RowIndex::load later fetches the
    // symbol count from the first slot.
    for (unsigned i = 0; i < 4; i++) write_u32(rdram, home + 4 * i, U32(reg(ctx, a0 + i)));
    const int32_t symbols = S32(ctx->r4), rows = S32(ctx->r5);
    const vaddr stream = U32(ctx->r6), table = U32(ctx->r7);
    open(rdram, ctx, build_frame);
    // The row and symbol loops count down after the work, so a count of 0 would still decode one.
    if (symbols < 1 || rows < 1) {
        refuse(rdram, "no rows or no symbols per row");
        close(rdram, ctx, build_frame);
        return;
    }
    if (fn::code_tree_build(rdram, ctx, U32(symbols), U32(rows), stream, ptr(table)) != 0) {
        refuse(rdram, "its code tree outgrows its block");
        close(rdram, ctx, build_frame);
        return;
    }
    // Stored before the indexing starts, as RowIndex::load takes the stream's address from here.
    write_u32(rdram, visibility_stream, stream);
    const vaddr records = heap::alloc(rdram, ctx, {visibility_row::size * static_cast<uint32_t>(rows), heap::Owner::level});
    write_u32(rdram, visibility_rows, records);
    ctx->r16 = reg_of(records);
    ctx->r17 = reg_of(static_cast<uint32_t>(rows));
    // k = -1 with r = 0 makes the first step move on to byte 0 and load it.
    ctx->r19 = reg_of(0xFFFFFFFF);
    ctx->r21 = 0;
    ctx->r22 = 0;
    row_index_entry(rdram, ctx, RowIndex::At::row);
}

// This and the three entries below need the build frame still open: the symbol count is read
// through it, and row_index_entry closes it at the end.
RECOMP_FUNC void visibility_table_build_row(uint8_t* rdram, recomp_context* ctx) { row_index_entry(rdram, ctx, RowIndex::At::row); }
RECOMP_FUNC void visibility_table_build_symbol(uint8_t* rdram, recomp_context* ctx) { row_index_entry(rdram, ctx, RowIndex::At::symbol); }
RECOMP_FUNC void visibility_table_build_step(uint8_t* rdram, recomp_context* ctx) { row_index_entry(rdram, ctx, RowIndex::At::step); }
RECOMP_FUNC void visibility_table_build_next(uint8_t* rdram, recomp_context* ctx) { row_index_entry(rdram, ctx, RowIndex::At::next); }

namespace {
// A state that is to be entered from outside needs both its entry routine and a line here.
const GameFunction functions[] = {
    GAME_FUNC(visibility_table_build, 0x150183D0, 0),
    GAME_FUNC(visibility_table_build_row, 0x1501845C, 0),
    GAME_FUNC(visibility_table_build_symbol, 0x1501846C, 0),
    GAME_FUNC(visibility_table_build_step, 0x15018470, 0),
    GAME_FUNC(visibility_table_build_next, 0x150184B8, 0),
    GAME_FUNC(code_tree_build, 0x15018500, 0),
    GAME_FUNC(code_tree_build_symbol, 0x15018548, 0),
    GAME_FUNC(code_tree_build_bit, 0x1501855C, 0),
    GAME_FUNC(code_tree_build_split, 0x150185D4, 0),
    GAME_FUNC(code_tree_build_push, 0x1501863C, 0),
    GAME_FUNC(code_tree_build_fork_done, 0x150186A0, 0),
    GAME_FUNC(code_tree_build_next, 0x150186B0, 0),
};
} // namespace

extern const FunctionTable visibility_table_functions = functions;

} // namespace game
