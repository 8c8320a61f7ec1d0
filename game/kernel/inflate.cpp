/*
 * Decodes a deflate stream from console RAM into console RAM. inflate_main saves the caller's
 * registers, works out the output limit and skips the header; control then goes from all_blocks to
 * next_block to one of three block kinds, the two compressed kinds meeting in decode_block. Each
 * of these calls goes through Decoder::run, which stores the state in the context's registers,
 * calls the routine and loads the state back, so registers are the link between steps. What the
 * registers don't carry, such as the last-block flag and the table indices and widths, lies in the
 * stack frame at sp. Code tables are stacked in the work area from index used on.
 */
#include "game/kernel/inflate.h"

#include <algorithm>
#include <vector>

#include "inflate_decoder.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

using namespace inflate_data;
using namespace inflate_decoder;

namespace {

// Console RAM the decoder may touch: it never reads or writes past its end.
constexpr int32_t no_limit = 0x70000000;

// Frame offsets of the decoder's one stack frame.
namespace frame {
// The two indices are halfwords that share one word, while the widths take a full word each. The
// code-length code uses the literal pair until dynamic_tables overwrites it with the literal
// table.
constexpr uint32_t literal_index = 0xA38;
constexpr uint32_t distance_index = 0xA3A;
constexpr uint32_t literal_width = 0xA3C;
constexpr uint32_t distance_width = 0xA40;
// Eight words, s0 to s7, from 0xA48 to 0xA64.
constexpr uint32_t saved_s = 0xA48;
constexpr uint32_t last_block = 0xA70;
constexpr uint32_t saved_s6 = 0xA74;
constexpr uint32_t saved_fp = 0xA78;
constexpr uint32_t saved_gp = 0xA7C;
constexpr uint32_t saved_ra = 0xA80;
// One word per length: 316 of them take 0x4F0 bytes and end at 0xA38, just where literal_index
// begins.
constexpr uint32_t code_lengths = 0x548;
} // namespace frame

} // namespace

namespace inflate_decoder {

uint32_t Decoder::all_blocks() {
    written = 0;
    buffer = 0;
    count = 0;
    for (;;) {
        // Tables serve one block, so the next block builds over them from the start of the area.
        // The output position and the bit buffer do carry over.
        used = 0;
        const uint32_t r = run(fn::inflate_next_block);
        if (r != good) return r;
        // next_block leaves the flag in the frame because the state that run reloads has no field
        // for it.
        if (read_u32(rdram, sp + frame::last_block) != 0) return good;
    }
}

uint32_t Decoder::next_block() {
    // Fields come from the low bits up: a first byte of 0x05 gives last 1, then type 2, and leaves
    // five bits in the buffer for the block itself.
    uint32_t last = 0, type = 0;
    if (!take(1, last) || !take(2, type)) return bad;
    write_u32(rdram, sp + frame::last_block, last);
    switch (type) {
        case 0: return run(fn::inflate_stored_block);
        case 1: return run(fn::inflate_fixed_block);
        case 2: return run(fn::inflate_dynamic_block);
        default: return bad_type;
    }
}

uint32_t Decoder::stored_block() {
    // The buffer is filled a byte at a time, so count & 7 is what remains of a partly used byte:
    // with 13 bits held, 5 are dropped and one whole byte stays.
    drop(count & 7);
    uint32_t len = 0, nlen = 0;
    if (!take(16, len) || !take(16, nlen)) return bad;
    // The length is followed by its complement: 0x0005 has to be paired with 0xFFFA.
    if (len != (~nlen & 0xFFFF)) return bad;
    // The sum is taken in 64 bits so that it can't wrap. Reaching the limit already fails: with a
    // limit of 100 and 90 bytes written, 9 more fit and 10 don't. decode_symbol keeps the same
    // rule.
    if (static_cast<int64_t>(written) + len >= limit) return bad;
    // From a byte boundary the two 16-bit words leave the bit buffer empty,
    // so the block's bytes come straight from the source.
    if (len > 0) {
        // The distance to ram_end means something only for a src inside RAM, so both tests are
        // needed.
        if (ram_end - src < len || !in_ram(src)) return bad;
        // byte_at flips the low two address bits because RAM is held as host-order words; a block
        // copy between addresses of different alignment would scramble the bytes.
        for (uint32_t k = 0; k < len; k++) *byte_at(rdram, dst + written + k) = *byte_at(rdram, src++);
    }
    written += len;
    return good;
}

uint32_t Decoder::fixed_block() {
    write_u32(rdram, sp + frame::saved_s6, area);
    const vaddr saved = area;
    // decode_block's entry turns the two root pointers back into indices from area, and capacity
    // picks its bound by area, so area must name the fixed tables before run stores the state.
    area = fixed_tables;
    const uint32_t r = run(fn::inflate_decode_block, ptr(fixed_literal_root), ptr(fixed_distance_root), 7u, 5u);
    // run has loaded the fixed tables' address back into area; the next dynamic block needs the
    // work area again.
    area = saved;
    return r == good ? good : bad;
}

uint32_t Decoder::dynamic_block() {
    uint32_t header = 0;
    if (!take(14, header)) return bad;
    // The 14 bits hold 5 for nl, 5 for nd and 4 for nc, giving ranges of 257 to 288, 1 to 32 and 4
    // to 19 before the check below.
    nl = 257 + (header & 0x1F);
    nd = 1 + ((header >> 5) & 0x1F);
    const uint32_t nc = 4 + (header >> 10);
    // What passes is at most 286 + 30 = 316 lengths, the size of the array.
    if (nl >= 287 || nd > 30) return bad;
    uint32_t lengths[316] = {};
    for (uint32_t i = 0; i < nc; i++) {
        uint32_t len = 0;
        if (!take(3, len)) return bad;
        // The 3-bit lengths arrive in the order length_order gives, not by symbol. Symbols past
        // the first nc keep length 0 and so get no code.
        lengths[read_u8(rdram, length_order + i)] = len;
    }
    // Passing 19 for s as well as n makes each symbol a plain value with op 16, so build needs no
    // base or extra tables, and dynamic_lengths can treat any other op as bad.
    Table table{0, 7};
    // The code-length code is used as built, complete or not; only a code
    // the builder refuses is bad here.
    if (build(lengths, 19, 19, 0, 0, table) == refused) return bad;
    write_u16(rdram, sp + frame::literal_index, static_cast<uint16_t>(table.index));
    write_u32(rdram, sp + frame::literal_width, table.width);
    for (uint32_t& len : lengths) len = 0;
    return dynamic_lengths(lengths, 0, 0);
}

// The code-length loop, from `decoded` lengths on; the code-length table is
// the one the frame names.
uint32_t Decoder::dynamic_lengths(uint32_t lengths[], uint32_t decoded, uint32_t previous) {
    const uint32_t root = read_u16(rdram, sp + frame::literal_index);
    const uint32_t width = read_u32(rdram, sp + frame::literal_width);
    // Width 0 is what build reports when all lengths were 0, so there is no table to read. Widths
    // above 16 have no mask.
    if (width == 0 || width > 16) return bad;
    // Both codes' lengths form one sequence, so a repeat may cross from one into the other: with
    // nl 257, a run of 6 from index 255 sets the last two literal lengths and the first four
    // distance lengths.
    const uint32_t total = nl + nd;
    if (total > 316) return bad;
    uint32_t i = decoded;
    while (i < total) {
        Entry e{};
        if (!lookup(root, width, e) || e.op != 16) return bad;
        const uint32_t symbol = e.value;
        if (symbol < 16) {
            previous = symbol;
            lengths[i++] = symbol;
            continue;
        }
        uint32_t extra = 0, repeat = 0, value = 0;
        // Symbol 16 repeats the last length 3 to 6 times, 17 writes 3 to 10 zeros and 18 writes 11
        // to 138. A run of zeros also resets previous, so a 16 after it repeats 0.
        if (symbol == 16) {
            if (!take(2, extra)) return bad;
            repeat = 3 + extra;
            value = previous;
        } else if (symbol == 17) {
            if (!take(3, extra)) return bad;
            repeat = 3 + extra;
            previous = 0;
        } else {
            if (!take(7, extra)) return bad;
            repeat = 11 + extra;
            previous = 0;
        }
        // Tested before the run is written, so nothing lands past total; a run that overshoots
        // makes the block bad instead of being cut short.
        if (i + repeat > total) return bad;
        while (repeat-- > 0) lengths[i++] = value;
    }
    return dynamic_tables(lengths);
}

uint32_t Decoder::dynamic_tables(const uint32_t lengths[]) {
    // The widths are requests, and build replaces them with the root widths it chose, which is why
    // the frame and decode_block get the struct's values.
    Table literal{0, 9}, distance{0, 6};
    // Unlike the code-length code, an incomplete code ends the block here, except one whose
    // longest length is 1, which build accepts.
    if (build(lengths, nl, 257, length_bases, length_extra, literal) != good) return bad;
    write_u16(rdram, sp + frame::literal_index, static_cast<uint16_t>(literal.index));
    write_u32(rdram, sp + frame::literal_width, literal.width);
    // The distance lengths start right after the nl literal lengths, and the table goes in behind
    // the literal one because build has moved used on.
    if (build(lengths + nl, nd, 0, distance_bases, distance_extra, distance) != good) return bad;
    write_u16(rdram, sp + frame::distance_index, static_cast<uint16_t>(distance.index));
    write_u32(rdram, sp + frame::distance_width, distance.width);
    // The roots travel as pointers, as the routine's registers expect, and decode_block_entry
    // turns them back into indices.
    return run(fn::inflate_decode_block, ptr(area + 4 * literal.index), ptr(area + 4 * distance.index), literal.width,
               distance.width) == good
               ? good
               : bad;
}

uint32_t Decoder::decode_block(uint32_t literal_root, uint32_t distance_root, uint32_t lw, uint32_t dw) {
    // masks has 17 entries, for 0 to 16 bits.
    if (lw > 16 || dw > 16) return bad;
    // p counts from dst over all blocks, not from this block's start. written takes it over at the
    // end code, and the failure path returns without doing so.
    uint32_t p = written;
    FastBlock fast;
    const bool tables = prepare_fast(fast, literal_root, distance_root, lw, dw);
    for (;;) {
        // The fast path goes as far as it can, then one symbol is decoded the plain way and the
        // fast path is tried again from there. Without host tables the test short-circuits, so
        // fast is not read.
        if (tables && decode_fast(fast, p)) {
            written = p;
            return good;
        }
        switch (decode_symbol(literal_root, distance_root, lw, dw, p)) {
            case Step::more: break;
            case Step::end: written = p; return good;
            case Step::fail: return bad;
        }
    }
}

Decoder::Step Decoder::decode_symbol(uint32_t literal_root, uint32_t distance_root, uint32_t lw, uint32_t dw, uint32_t& p) {
    // Output may not reach the limit; the limit never lies past RAM.
    const uint32_t room = static_cast<uint32_t>(limit);
    Entry e{};
    if (!lookup(literal_root, lw, e)) return Step::fail;
    // The op tells the kinds apart: 16 is a literal, 15 the end of the block, and anything lower a
    // length whose op is its number of extra bits. lookup has already followed links and turned
    // away unused patterns.
    if (e.op == 16) {
        if (p + 1 >= room) return Step::fail;
        *byte_at(rdram, dst + p++) = static_cast<uint8_t>(e.value);
        return Step::more;
    }
    if (e.op == 15) return Step::end;
    uint32_t extra = 0;
    if (!take(e.op, extra)) return Step::fail;
    // An entry with value 11 and op 1, followed by a 1 bit, gives length 12.
    const uint32_t length = e.value + extra;
    Entry d{};
    if (!lookup(distance_root, dw, d) || d.op > 16 || !take(d.op, extra)) return Step::fail;
    const uint32_t distance = d.value + extra;
    // The distance may reach back into earlier blocks, since p counts from dst, but not before the
    // first byte of output.
    if (p + length >= room || distance == 0 || distance > p) return Step::fail;
    // The copy must go forward a byte at a time: when distance is less than length it reads bytes
    // it has just written, so distance 1 with length 5 repeats the last byte five times.
    for (uint32_t k = 0; k < length; k++, p++) {
        *byte_at(rdram, dst + p) = *byte_at(rdram, dst + p - distance);
    }
    return Step::more;
}

// Builds one code's tables in the area from index `used` on (the game's
// canonical-code walk with its level-size rule). Over-subscribed codes other
// than all-length-1 ones are refused before anything is written.
uint32_t Decoder::build(const uint32_t* b, uint32_t n, uint32_t s, vaddr bases, vaddr extra, Table& table) {
    if (n == 0) return bad;
    if (n > 288) return refused;
    int32_t c[17] = {};
    for (uint32_t i = 0; i < n; i++) {
        if (b[i] > 16) return refused;
        c[b[i]]++;
    }
    // With no codes at all there is no table, yet the result is good; width 0 tells the caller.
    if (c[0] == static_cast<int32_t>(n)) {
        table = {0, 0};
        return good;
    }
    // The root width is held between the shortest and longest length in use: a request of 9
    // becomes 7 when the longest code has 7 bits, and 11 when the shortest has 11.
    uint32_t l = table.width;
    uint32_t j = 1;
    while (c[j] == 0) j++;
    const uint32_t k0 = j;
    if (l < j) l = j;
    uint32_t g = 16;
    while (c[g] == 0) g--;
    if (l > g) l = g;
    table.width = l;

    // y counts the bit patterns still free, doubling with each extra bit. Lengths 1, 2, 2 go 2 - 1
    // = 1, doubled to 2, less 2 = 0, a complete code. Once negative it stays negative, so one test
    // after the loop is enough.
    int32_t y = 1 << j;
    for (; j < g; j++, y <<= 1) y -= c[j];
    y -= c[g];
    if (y < 0 && g != 1) return refused;
    // Free patterns are counted as extra codes of the greatest length, so that the walk below also
    // fills their entries, with op 99. Two codes of length 2 leave y at 2, and c[2] becomes 4.
    c[g] += y;
    if (c[g] < 0) return refused;

    uint32_t x[18] = {};
    uint32_t v[288];
    // x[len] is where the symbols of that length start in v, so v ends up sorted by length and
    // then by symbol, the order in which canonical codes are given out.
    for (uint32_t i = 1, sum = 0; i < 16; i++) x[i + 1] = (sum += c[i]);
    for (uint32_t i = 0; i < n; i++) {
        if (b[i] != 0) v[x[b[i]]++] = i;
    }
    // Filling v moved x[g] past the last symbol of the greatest length, so it now counts the
    // symbols that have a code. The padding codes added to c[g] are not in it.
    const uint32_t nv = x[g];

    const uint32_t cap = capacity();
    uint32_t u[17] = {};       // first entry of the table open at each level
    uint32_t sizes[17] = {};   // its entry count
    uint32_t chain = 0;        // chain entry of the last table, 0 before the first
    bool first = true;
    uint32_t i = 0, pi = 0;
    int h = -1;
    // w is the number of code bits used up before the current table. Starting at -l makes the
    // first code open the root table at w = 0.
    int32_t w = -static_cast<int32_t>(l);
    uint32_t z = 0;
    x[0] = 0;
    for (uint32_t k = k0; k <= g; k++) {
        for (int32_t a = c[k]; a-- > 0;) {
            while (static_cast<int32_t>(k) > w + static_cast<int32_t>(l)) {
                h++;
                w += l;
                z = std::min<uint32_t>(g - w, l);
                j = k - w;
                uint32_t f = 1u << j;
                // Counting this code, a + 1 codes of length k are left. If they can't fill 2^j
                // entries, the table grows by a bit at a time until longer codes fill it or z is
                // reached. With w 7, one 9-bit code left and six of 10 bits, j goes from 2 to 3:
                // the first code takes two of the 8 entries and the others one each.
                if (static_cast<uint32_t>(a) + 1 < f) {
                    f -= a + 1;
                    j++;
                    for (uint32_t len = k + 1; j < z && len <= 16; len++) {
                        f <<= 1;
                        if (f <= static_cast<uint32_t>(c[len])) break;
                        f -= c[len];
                        j++;
                    }
                }
                if (j > 16) return refused;
                const uint32_t entries = 1u << j;
                // Each table takes one more word, in front of its entries, for the chain. The
                // 0x10000 bound keeps its index within the 16-bit value field of a link.
                if (used + entries + 1 > cap || used + entries + 1 > 0x10000) return refused;
                const uint32_t q = used;
                used += entries + 1;
                if (first) {
                    table.index = q + 1;
                    first = false;
                } else {
                    // Only the low half of the previous table's chain word is set to the new
                    // index; the high half stays as it was in RAM.
                    word_at(rdram, area + 4 * chain) = (word_at(rdram, area + 4 * chain) & 0xFFFF0000u) | (q + 1);
                }
                chain = q;
                word_at(rdram, area + 4 * q) &= 0xFFFF0000u;
                u[h] = q + 1;
                sizes[h] = entries;
                // From here z is the table's entry count; until now it was the bound on its index
                // bits.
                z = entries;
                if (h > 0) {
                    // The offsets in x are spent once nv is read, so its slots now hold the code
                    // pattern under which each level's table was opened. The step back at the end
                    // of the walk compares against it.
                    x[h] = i;
                    const uint32_t at = i >> (w - l);
                    if (at >= sizes[h - 1]) return refused;
                    // A link's op is 16 plus the sub-table's index bits, which lookup subtracts
                    // again: op 19 means drop l bits, then index 8 entries with the next 3.
                    word_at(rdram, area + 4 * (u[h - 1] + at)) = pack(16 + j, l, q + 1);
                }
            }
            // Op 99 marks a pattern that belongs to no symbol, and lookup fails on it. It stands
            // for the padding codes, reached once the nv real symbols are used up.
            uint32_t op = 99, value = 0;
            if (pi < nv) {
                const uint32_t sym = v[pi++];
                if (sym < s) {
                    op = sym < 256 ? 16 : 15;
                    value = sym;
                } else {
                    op = read_u8(rdram, extra + (sym - s));
                    value = read_u16(rdram, bases + 2 * (sym - s));
                }
            }
            // Only the bits indexed within this table are recorded, since the links on the way
            // here drop the w bits before them.
            const uint32_t r = pack(op, k - w, value);
            const uint32_t step = 1u << (k - w);
            // A code shorter than the table's index fills each entry that shares its low bits: a
            // 2-bit code with pattern 1 in an 8-entry table takes entries 1 and 5.
            for (uint32_t e = i >> w; e < z; e += step) word_at(rdram, area + 4 * (u[h] + e)) = r;
            // Adds one to the code from its top bit down, because i holds it bit-reversed: codes
            // are sent top bit first into a buffer that fills from the low end. For 3 bits i runs
            // 0, 4, 2, 6, 1.
            uint32_t bit = 1u << (k - 1);
            for (; i & bit; bit >>= 1) i ^= bit;
            i ^= bit;
            // When the low w bits no longer match the pattern this table was opened under, its
            // codes are done, so the walk returns to the parent level.
            while (h > 0 && (i & ((1u << w) - 1)) != x[h]) {
                h--;
                w -= l;
                z = sizes[h];
            }
        }
    }
    // Being incomplete is forgiven when the longest length is 1, so a code with a single 1-bit
    // symbol is good.
    return (y != 0 && g != 1) ? bad : good;
}

} // namespace inflate_decoder

namespace {

// The output limit of inflate_main: the source and the work area above the
// destination bound it, and so does the end of RAM.
int32_t output_limit(vaddr source, vaddr destination, vaddr area) {
    int32_t limit = no_limit;
    // With the destination at 0x80100000, the source at 0x80180000 and the area at 0x80140000, the
    // limit is 0x40000. A source at or below the destination sets no bound, while an area equal to
    // the destination gives 0.
    const int32_t to_source = S32(source - destination);
    if (to_source > 0) limit = to_source;
    const int32_t to_area = S32(area - destination);
    if (to_area >= 0 && to_area < limit) limit = to_area;
    if (!in_ram(destination)) return 0;
    return std::min<int64_t>(limit, ram_end - destination);
}

// The decoder keeps its own state in s6, s7, gp and fp, so this has to run before the first store
// of that state. restore_callee_registers reads the same offsets back.
void save_callee_registers(uint8_t* rdram, const recomp_context* ctx, vaddr sp) {
    const gpr* s[8] = {&ctx->r16, &ctx->r17, &ctx->r18, &ctx->r19, &ctx->r20, &ctx->r21, &ctx->r22, &ctx->r23};
    for (int i = 0; i < 8; i++) write_u32(rdram, sp + frame::saved_s + 4 * i, U32(*s[i]));
    write_u32(rdram, sp + frame::saved_fp, U32(ctx->r30));
    write_u32(rdram, sp + frame::saved_gp, U32(ctx->r28));
    write_u32(rdram, sp + frame::saved_ra, U32(ctx->r31));
}

void restore_callee_registers(uint8_t* rdram, recomp_context* ctx, vaddr sp) {
    gpr* s[8] = {&ctx->r16, &ctx->r17, &ctx->r18, &ctx->r19, &ctx->r20, &ctx->r21, &ctx->r22, &ctx->r23};
    for (int i = 0; i < 8; i++) *s[i] = reg_of(read_u32(rdram, sp + frame::saved_s + 4 * i));
    ctx->r30 = reg_of(read_u32(rdram, sp + frame::saved_fp));
    ctx->r28 = reg_of(read_u32(rdram, sp + frame::saved_gp));
    ctx->r31 = reg_of(read_u32(rdram, sp + frame::saved_ra));
}

// Runs one step on the registers as they stand and stores them back.
template <typename Step>
void run_step(uint8_t* rdram, recomp_context* ctx, Step step) {
    Decoder d = Decoder::load(rdram, ctx);
    // load leaves ctx null, and run needs it to pass the state on to another routine.
    d.ctx = ctx;
    const uint32_t r = step(d);
    d.store(ctx);
    ctx->r2 = r;
}

std::vector<uint32_t> read_lengths(uint8_t* rdram, vaddr at, uint32_t n) {
    // Reads at most 289 words whatever n says, one more than build accepts.
    std::vector<uint32_t> out(std::min<uint32_t>(n, 289));
    for (uint32_t i = 0; i < out.size(); i++) out[i] = read_u32(rdram, at + 4 * i);
    return out;
}

void table_build_entry(uint8_t* rdram, recomp_context* ctx) {
    // The builder keeps its caller's s0-s7, fp and gp in f2-f11.
    const gpr keep[10] = {ctx->r16, ctx->r17, ctx->r18, ctx->r19, ctx->r20, ctx->r21, ctx->r22, ctx->r23, ctx->r30, ctx->r28};
    Decoder d = Decoder::load(rdram, ctx);
    const uint32_t n = U32(ctx->r5);
    const std::vector<uint32_t> lengths = read_lengths(rdram, U32(ctx->r4), n);
    const vaddr index_out = U32(ctx->r24);
    const vaddr width_out = U32(ctx->r25);
    Decoder::Table table{0, read_u32(rdram, width_out)};
    uint32_t r = n > 288 ? refused : d.build(lengths.data(), n, U32(ctx->r6), U32(ctx->r7), U32(ctx->r15), table);
    // An incomplete code still hands out its index and width, while a refused one, or an n of 0,
    // leaves the caller's values as they were.
    if (n != 0 && r != refused) {
        write_u16(rdram, index_out, static_cast<uint16_t>(table.index));
        write_u32(rdram, width_out, table.width);
    }
    // refused is a distinction for callers of build within the decoder; through the registers it
    // is reported as bad.
    if (r == refused) r = bad;
    d.store(ctx);
    fpr* f[10] = {&ctx->f2, &ctx->f3, &ctx->f4, &ctx->f5, &ctx->f6, &ctx->f7, &ctx->f8, &ctx->f9, &ctx->f10, &ctx->f11};
    // store writes f0, f1 and f16 to f19, so f2 to f11 are free for the saved values, which
    // func_10006DBC puts back.
    for (int i = 0; i < 10; i++) f[i]->u32l = U32(keep[i]);
    ctx->r2 = r;
}

void decode_block_entry(uint8_t* rdram, recomp_context* ctx) {
    run_step(rdram, ctx, [ctx](Decoder& d) -> uint32_t {
        const vaddr lt = U32(ctx->r4), dt = U32(ctx->r5);
        // A root must lie at or above the area on a word boundary to become an index: area + 0x10
        // is index 4.
        if (lt < d.area || dt < d.area || ((lt - d.area) & 3) != 0 || ((dt - d.area) & 3) != 0) return bad;
        return d.decode_block((lt - d.area) / 4, (dt - d.area) / 4, U32(ctx->r6), U32(ctx->r7)) == good ? good : bad;
    });
}

// The code-length loop continued from the frame's lengths (t0 decoded, t1
// previous), and from its end test on.
void dynamic_loop_entry(uint8_t* rdram, recomp_context* ctx) {
    run_step(rdram, ctx, [rdram, ctx](Decoder& d) -> uint32_t {
        uint32_t lengths[316] = {};
        const uint32_t decoded = std::min<uint32_t>(U32(ctx->r8), 316);
        for (uint32_t i = 0; i < decoded; i++) lengths[i] = read_u32(rdram, d.sp + frame::code_lengths + 4 * i);
        // On this path nl and nd come straight from the registers, so dynamic_block's range check
        // is made again.
        if (d.nl >= 287 || d.nd > 30) return bad;
        return d.dynamic_lengths(lengths, decoded, U32(ctx->r9));
    });
}

} // namespace

RECOMP_FUNC void inflate(uint8_t* rdram, recomp_context* ctx) {
    const StackFrame frame(rdram, ctx, 16);
    // The arguments are the source in r4, the destination in r5 and the work area in r6.
    write_u32(rdram, frame.at(0x0C), U32(ctx->r31));
    fn::inflate_main(rdram, ctx, ptr(U32(ctx->r4)), into(U32(ctx->r5)), into(U32(ctx->r6)));
}

RECOMP_FUNC void inflate_main(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sp = U32(ctx->r29) - frame_size;
    save_callee_registers(rdram, ctx, sp);
    const vaddr source = U32(ctx->r4);
    const vaddr destination = U32(ctx->r5);
    const vaddr area = U32(ctx->r6);
    Decoder d{rdram, 0, 0, 0, area, destination, 0, output_limit(source, destination, area), 0, 0, 0, sp, {}, ctx};
    ctx->r29 = reg_of(sp);
    uint32_t r = bad;
    // Four bytes cover both header forms, so the header reads and the skip stay within RAM.
    if (in_ram(source) && ram_end - source >= 4) {
        // The header may lie at any alignment: read it byte by byte.
        const bool short_header = read_u8(rdram, source) == 0x11 && read_u8(rdram, source + 1) == 0x72;
        // A stream that starts 0x11 0x72 has a two-byte header; any other start counts as four
        // bytes. Deflate data begins right after it.
        d.src = short_header ? source + 2 : source + 4;
        r = d.run(fn::inflate_all_blocks);
    }
    d.store(ctx);
    // 0 stands for a failure as well as for empty output. r2 is set before the registers are
    // restored, which leaves it alone.
    ctx->r2 = r == good ? d.written : 0;
    fn::func_100062F0(rdram, ctx);
}

RECOMP_FUNC void func_100062F0(uint8_t* rdram, recomp_context* ctx) {
    // r29 still points at the frame here, so the registers must be read back before the frame is
    // popped.
    restore_callee_registers(rdram, ctx, U32(ctx->r29));
    ctx->r29 = ADD32(ctx->r29, frame_size);
}

RECOMP_FUNC void inflate_all_blocks(uint8_t* rdram, recomp_context* ctx) {
    run_step(rdram, ctx, [](Decoder& d) { return d.all_blocks(); });
}

RECOMP_FUNC void inflate_next_block(uint8_t* rdram, recomp_context* ctx) {
    run_step(rdram, ctx, [](Decoder& d) { return d.next_block(); });
}

RECOMP_FUNC void func_10006418(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void inflate_stored_block(uint8_t* rdram, recomp_context* ctx) {
    run_step(rdram, ctx, [](Decoder& d) { return d.stored_block(); });
}

RECOMP_FUNC void inflate_fixed_block(uint8_t* rdram, recomp_context* ctx) {
    run_step(rdram, ctx, [](Decoder& d) { return d.fixed_block(); });
}

RECOMP_FUNC void inflate_dynamic_block(uint8_t* rdram, recomp_context* ctx) {
    run_step(rdram, ctx, [](Decoder& d) { return d.dynamic_block(); });
}

RECOMP_FUNC void func_10006580(uint8_t* rdram, recomp_context* ctx) {
    dynamic_loop_entry(rdram, ctx);
}

// Both entry points can share one body: when all lengths are already decoded, the loop's test
// fails at once and control goes on to dynamic_tables.
RECOMP_FUNC void func_10006750(uint8_t* rdram, recomp_context* ctx) {
    dynamic_loop_entry(rdram, ctx);
}

RECOMP_FUNC void func_1000681C(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void inflate_table_build(uint8_t* rdram, recomp_context* ctx) {
    table_build_entry(rdram, ctx);
}

// Points inside the builder: its working state lives in registers of its own,
// so these build the code again from the arguments, which gives the same
// tables.
RECOMP_FUNC void func_10006B48(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }
RECOMP_FUNC void func_10006C3C(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }
RECOMP_FUNC void func_10006C40(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }
RECOMP_FUNC void func_10006CB8(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }
RECOMP_FUNC void func_10006CBC(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }
RECOMP_FUNC void func_10006D44(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }
RECOMP_FUNC void func_10006D48(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }
RECOMP_FUNC void func_10006D70(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }
RECOMP_FUNC void func_10006D74(uint8_t* rdram, recomp_context* ctx) { table_build_entry(rdram, ctx); }

RECOMP_FUNC void func_10006DBC(uint8_t* rdram, recomp_context* ctx) {
    gpr* s[10] = {&ctx->r16, &ctx->r17, &ctx->r18, &ctx->r19, &ctx->r20, &ctx->r21, &ctx->r22, &ctx->r23, &ctx->r30, &ctx->r28};
    const fpr* f[10] = {&ctx->f2, &ctx->f3, &ctx->f4, &ctx->f5, &ctx->f6, &ctx->f7, &ctx->f8, &ctx->f9, &ctx->f10, &ctx->f11};
    // The order must match the one table_build_entry saved in: s0 to s7 from f2 to f9, then fp
    // from f10 and gp from f11.
    for (int i = 0; i < 10; i++) *s[i] = reg_of(f[i]->u32l);
}

RECOMP_FUNC void inflate_decode_block(uint8_t* rdram, recomp_context* ctx) { decode_block_entry(rdram, ctx); }
RECOMP_FUNC void func_10006E2C(uint8_t* rdram, recomp_context* ctx) { decode_block_entry(rdram, ctx); }
RECOMP_FUNC void func_10006E30(uint8_t* rdram, recomp_context* ctx) { decode_block_entry(rdram, ctx); }

RECOMP_FUNC void inflate_fixed_tables_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sp = U32(ctx->r29) - frame_size;
    // Only build is called on this decoder, so the output fields, the masks and ctx can stay
    // empty. With area at fixed_tables, capacity uses that area's own entry count.
    Decoder d{rdram, 0, 0, 0, fixed_tables, 0, 0, 0, 0, 0, 0, sp, {}};
    uint32_t lengths[288];
    // These lengths make a complete code: counted in 9-bit patterns, 152 codes of 8 bits take 304,
    // 112 of 9 take 112 and 24 of 7 take 96, 512 in all.
    for (uint32_t i = 0; i < 288; i++) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    Decoder::Table literal{0, 7};
    d.build(lengths, 288, 257, length_bases, length_extra, literal);
    for (uint32_t& len : lengths) len = 5;
    Decoder::Table distance{0, 5};
    // Thirty 5-bit codes leave two of the 32 patterns free, so build returns bad here although the
    // table is laid out, with op 99 in those two entries. The result is therefore not tested.
    d.build(lengths, 30, 0, distance_bases, distance_extra, distance);
    // The literal root is index 1, as used started at 0 and the chain word comes first. These
    // words go below the caller's stack pointer, and r29 itself is not moved.
    write_u32(rdram, sp + 0x9C8, literal.index);
    write_u32(rdram, sp + 0x9CC, literal.width);
    write_u32(rdram, sp + 0x9D0, distance.index);
    write_u32(rdram, sp + 0x9D4, distance.width);
    ctx->f19.u32l = d.used;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(inflate, 0x10006240, 0x1C),
    GAME_FUNC(inflate_main, 0x1000625C, 0),
    GAME_FUNC(func_100062F0, 0x100062F0, 0),
    GAME_FUNC(inflate_all_blocks, 0x1000632C, 0),
    GAME_FUNC(inflate_next_block, 0x10006380, 0),
    GAME_FUNC(func_10006418, 0x10006418, 0),
    GAME_FUNC(inflate_dynamic_block, 0x10006424, 0),
    GAME_FUNC(func_10006580, 0x10006580, 0),
    GAME_FUNC(func_10006750, 0x10006750, 0),
    GAME_FUNC(func_1000681C, 0x1000681C, 0),
    GAME_FUNC(inflate_stored_block, 0x10006828, 0),
    GAME_FUNC(inflate_fixed_block, 0x1000692C, 0),
    GAME_FUNC(inflate_table_build, 0x1000696C, 0),
    GAME_FUNC(func_10006B48, 0x10006B48, 0),
    GAME_FUNC(func_10006C3C, 0x10006C3C, 0),
    GAME_FUNC(func_10006C40, 0x10006C40, 0),
    GAME_FUNC(func_10006CB8, 0x10006CB8, 0),
    GAME_FUNC(func_10006CBC, 0x10006CBC, 0),
    GAME_FUNC(func_10006D44, 0x10006D44, 0),
    GAME_FUNC(func_10006D48, 0x10006D48, 0),
    GAME_FUNC(func_10006D70, 0x10006D70, 0),
    GAME_FUNC(func_10006D74, 0x10006D74, 0),
    GAME_FUNC(func_10006DBC, 0x10006DBC, 0),
    GAME_FUNC(inflate_decode_block, 0x10006E00, 0),
    GAME_FUNC(func_10006E2C, 0x10006E2C, 0),
    GAME_FUNC(func_10006E30, 0x10006E30, 0),
    GAME_FUNC(inflate_fixed_tables_init, 0x1000709C, 0),
};
} // namespace

extern const FunctionTable inflate_functions = functions;

} // namespace game
