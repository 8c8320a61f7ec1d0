// The speech decoder's Huffman stage: the big-value regions as pairs with one
// code table each, then the count1 region as quadruples, into the magnitude
// and sign arrays. Codes of up to 8 bits come from the direct lookup of the
// downloaded fast table; longer ones walk the downloaded tree.
#include <utility>

#include "speech_stages.h"
#include "game/frame.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

using namespace speech_globals;
namespace ds = speech_state;

namespace speech {

static_assert(ds::in_fill.offset == ds::in_buf.offset + ds::in_buf_bytes, "the fill word follows the buffer");

MainDataBits::MainDataBits(uint8_t* rdram, vaddr in_buf, vaddr position_word)
    : position(read_s32(rdram, position_word)), position_word_(position_word),
      fill_(std::clamp<int64_t>(read_s32(rdram, in_buf + ds::in_buf_bytes), 0, ds::in_buf_bytes)) {
    read_bytes(rdram, in_buf, bytes_.data(), static_cast<size_t>(fill_));
}

void MainDataBits::store(uint8_t* rdram) const { write_u32(rdram, position_word_, static_cast<uint32_t>(position)); }

namespace {

constexpr uint32_t max_magnitude = 8191;  // the last entry of the x^(4/3) table
constexpr uint32_t line_room = 578;       // the arrays' lines; quadruples may end at 577
constexpr uint32_t longest_code = 32;     // no code of the standard's tables reaches this
constexpr uint32_t max_linbits = 25;     // the most one read takes
constexpr uint32_t quad_tables = 32;

// The data bytes of the heap block at `at`, or 0 when no block header can
// precede it in RAM.
uint32_t block_bytes(uint8_t* rdram, vaddr at) {
    if (at < ram_start + 12 || !in_ram(at)) return 0;
    return std::min(heap::data_size(rdram, at), ram_end - at);
}

// The three downloaded tables, with the bounds a walk must keep to: a tree
// is followed only inside the tree block, and a fast table shorter than it
// should be is not used at all (every code then walks its tree).
struct CodeTables {
    uint8_t* rdram;
    vaddr index = 0, fast = 0, trees = 0;
    uint32_t trees_size = 0;
    bool fast_usable = false;

    explicit CodeTables(uint8_t* r) : rdram(r) {
        index = read_u32(r, speech_huff_index);
        fast = read_u32(r, speech_huff_fast);
        trees = read_u32(r, speech_huff_trees);
        if (!in_ram(index, 4 * huff_index_words)) index = 0;
        fast_usable = block_bytes(r, fast) >= huff_fast_bytes;
        trees_size = block_bytes(r, trees);
    }
    // Table t's root, or 0 when it has no codes.
    vaddr root(uint32_t t) const { return index == 0 ? 0 : read_u32(rdram, index + 4 * t); }
    bool node_inside(vaddr node) const { return node >= trees && node - trees < trees_size && trees_size - (node - trees) >= 4; }
};

struct Symbol {
    int x, y;
};

// One code of table t: the fast lookup, or the tree walk from the code's
// first bit. A walk that leaves the tree block or runs longer than any code
// gives (0, 0).
Symbol symbol(const CodeTables& tables, MainDataBits& bits, uint32_t t, vaddr root) {
    const uint32_t w = bits.peek(8);
    if (tables.fast_usable) {
        const uint32_t n = read_u8(tables.rdram, tables.fast + huff_fast_lengths + 256 * t + w);
        if (n >= 1 && n <= 8) {
            bits.position += n;
            const uint8_t v = read_u8(tables.rdram, tables.fast + 256 * t + w);
            return {v & 15, v >> 4};
        }
    }
    vaddr node = root;
    for (uint32_t step = 0; step < longest_code && tables.node_inside(node); step++) {
        node += 4 * read_u8(tables.rdram, node + bits.take(1));
        if (!tables.node_inside(node)) break;
        const int x = read_s8(tables.rdram, node + 2);
        if (x != -1) return {x, read_s8(tables.rdram, node + 3)};
    }
    return {0, 0};
}

// The lines a decoder writes through the two words its caller keeps: the
// addresses of the next magnitude and the next sign. Lines past the arrays'
// room are not written; the words move on all the same.
struct Lines {
    uint8_t* rdram;
    vaddr magnitudes, signs;
    uint32_t line;
    void put(int magnitude, uint32_t negative) {
        const vaddr m = read_u32(rdram, magnitudes), s = read_u32(rdram, signs);
        if (line < line_room) {
            write_u16(rdram, m, static_cast<uint16_t>(std::clamp<int>(magnitude, 0, max_magnitude)));
            write_u8(rdram, s, static_cast<uint8_t>(negative));
        }
        write_u32(rdram, magnitudes, m + 2);
        write_u32(rdram, signs, s + 1);
        line++;
    }
};

// Bit order of a pair: code, x's linbits, x's sign, y's linbits, y's sign.
uint32_t decode_pairs(uint8_t* rdram, vaddr in_buf, vaddr position, uint32_t t, uint32_t i, uint32_t linbits,
                      uint32_t end, vaddr magnitudes, vaddr signs) {
    const CodeTables tables(rdram);
    MainDataBits bits(rdram, in_buf, position);
    Lines lines{rdram, magnitudes, signs, i};
    linbits = std::min(linbits, max_linbits);
    const vaddr root = tables.root(t & 31);
    for (; i < end; i += 2) {
        auto [x, y] = symbol(tables, bits, t & 31, root);
        if (linbits > 0 && x == 15) x += static_cast<int>(bits.take(linbits));
        const uint32_t sx = x != 0 ? bits.take(1) : 0;
        if (linbits > 0 && y == 15) y += static_cast<int>(bits.take(linbits));
        const uint32_t sy = y != 0 ? bits.take(1) : 0;
        lines.put(x, sx);
        lines.put(y, sy);
    }
    bits.store(rdram);
    return i;
}

// A quadruple that starts before the end bit is decoded whole.
uint32_t decode_quads(uint8_t* rdram, vaddr in_buf, vaddr position, uint32_t t, uint32_t i, int64_t end_bit,
                      vaddr magnitudes, vaddr signs) {
    const CodeTables tables(rdram);
    MainDataBits bits(rdram, in_buf, position);
    Lines lines{rdram, magnitudes, signs, i};
    t = quad_tables + (t & 1);
    const vaddr root = tables.root(t);
    for (; bits.position < end_bit && i < ds::lines; i += 4) {
        const int v = symbol(tables, bits, t, root).x;
        for (uint32_t j = 0; j < 4; j++) {
            const int one = (v >> (3 - j)) & 1;
            lines.put(one, one != 0 ? bits.take(1) : 0);
        }
    }
    bits.store(rdram);
    return i;
}

void huffman_decode(uint8_t* rdram, recomp_context* ctx, vaddr decoder, uint32_t granule, uint32_t channel) {
    const uint32_t e = element(granule, channel);
    const auto get = [&](RecordField<int32_t> f) { return load(rdram, decoder, f); };
    const int64_t part2_start = get(ds::main_bitpos);
    fn::speech_scalefactors_lsf(rdram, ctx, into(decoder), granule, channel);

    // The standard allows 288 pairs; a larger count would write past the arrays.
    const uint32_t bv = 2 * static_cast<uint32_t>(std::clamp(get(ds::big_values[e]), 0, 288));
    const uint32_t row = 3 * (static_cast<uint32_t>(get(ds::id)) & 1) + std::min<uint32_t>(get(ds::sampling_frequency), 2);
    // Region counts that reach past the row's 22 ends take its last.
    const auto long_end = [&](int32_t b) {
        return read_s16(rdram, speech_region_long_ends + 44 * row + 2 * static_cast<uint32_t>(std::clamp(b, 0, 21))) + 1;
    };
    const auto short_end = [&](uint32_t b) { return int32_t{read_u8(rdram, speech_region_short_ends + 13 * row + b)}; };
    const int32_t block_type = get(ds::block_type[e]);
    const int32_t bvi = static_cast<int32_t>(bv);
    int32_t r1, r2;
    if (get(ds::window_switching_flag[e]) == 0 && block_type == 0) {
        r1 = long_end(get(ds::region0_count[e]));
        if (bvi < r1) {
            r1 = r2 = bvi;
        } else {
            r2 = std::min(long_end(get(ds::region0_count[e]) + get(ds::region1_count[e]) + 1), bvi);
        }
    } else {
        r1 = std::min(block_type == 2 && get(ds::mixed_block_flag[e]) == 0 ? 3 * short_end(2) + 3 : long_end(7), bvi);
        r2 = bvi;
    }

    // The decoders write through two words: the next magnitude's and the
    // next sign's addresses.
    const RecordField<vaddr> magnitude_slot{0x20}, sign_slot{0x24};
    StackFrame frame(rdram, ctx, 0x28);
    const auto at_line = [&](uint32_t line) {
        frame.set(rdram, magnitude_slot, decoder + ds::q_mag[line].offset);
        frame.set(rdram, sign_slot, decoder + ds::q_sign[line].offset);
    };
    const vaddr in_buf = decoder + ds::in_buf.offset, position = decoder + ds::main_bitpos.offset;
    const uint32_t ends[3] = {static_cast<uint32_t>(std::max(r1, 0)), static_cast<uint32_t>(std::max(r2, 0)), bv};
    uint32_t i = 0;
    for (uint32_t region = 0; region < 3; region++) {
        const uint32_t t = static_cast<uint32_t>(get(ds::table_select[3 * e + region])) & 31;
        if (CodeTables(rdram).root(t) == 0) {
            if (ends[region] > i) fn::bzero(rdram, ctx, into(decoder + ds::q_mag[i]), S32(2 * (ends[region] - i)));
            i = std::max(i, ends[region]);
            continue;
        }
        at_line(i);
        i = U32(fn::huff_decode_pairs(rdram, ctx, ptr(in_buf), into(position), t, i,
                                      read_u32(rdram, speech_linbits_table + 4 * t), ends[region],
                                      into(frame.at(magnitude_slot.offset)), into(frame.at(sign_slot.offset))));
    }
    const int64_t end_bit = part2_start + get(ds::part2_3_length[e]);
    const uint32_t count1 = quad_tables + (static_cast<uint32_t>(get(ds::count1table_select[e])) & 1);
    at_line(i);
    i = U32(fn::huff_decode_quads(rdram, ctx, ptr(in_buf), into(position), count1, i, low32(end_bit),
                                  into(frame.at(magnitude_slot.offset)), into(frame.at(sign_slot.offset))));
    store(rdram, decoder, ds::main_bitpos, low32(end_bit));

    const uint32_t nz = std::min(i, ds::lines);
    store(rdram, decoder, ds::nz_count, static_cast<int32_t>(nz));
    store(rdram, decoder, ds::zero_count, static_cast<int32_t>(ds::lines - nz));
    for (uint32_t line = nz; line < ds::lines; line++) store(rdram, decoder, ds::q_mag[line], uint16_t{0});
}

} // namespace

} // namespace speech

RECOMP_FUNC void speech_huffman_decode(uint8_t* rdram, recomp_context* ctx) {
    speech::huffman_decode(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6));
    ctx->r2 = 1;
}

RECOMP_FUNC void huff_decode_pairs(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = speech::decode_pairs(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7),
                                   arg_word(rdram, ctx, 4), arg_word(rdram, ctx, 5), arg_word(rdram, ctx, 6),
                                   arg_word(rdram, ctx, 7));
}

RECOMP_FUNC void huff_decode_quads(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = speech::decode_quads(rdram, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7),
                                   S32(arg_word(rdram, ctx, 4)), arg_word(rdram, ctx, 5), arg_word(rdram, ctx, 6));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(speech_huffman_decode, 0x151F63C4, 0),
    GAME_FUNC(huff_decode_pairs, 0x151F8994, 0),
    GAME_FUNC(huff_decode_quads, 0x151F8B4C, 0),
};
} // namespace

extern const FunctionTable speech_huffman_functions = functions;

} // namespace game
