// The decoder in its plain byte-at-a-time form, kept unchanged as the judge
// the differential test holds faster forms of the game routine to.
#include "inflate_reference.h"

#include <algorithm>
#include <vector>

namespace test::reference {

// The decoder's own names stay in the file: the exported routines below reach
// them through a using-directive of their own.
namespace inflate_reference {

using namespace game;
using namespace game::inflate_data;

// Console RAM the decoder may touch: it never reads or writes past its end.
constexpr int32_t no_limit = 0x70000000;

// These values reach r2 as they stand through the block decoder's entry; inflate turns anything
// but good into a size of 0.
enum Result : uint32_t { good = 0, bad = 1, bad_type = 2 };
// A code the builder refuses to lay out: more codes than bit patterns, or
// tables that would not fit the area. Reported as bad data.
constexpr uint32_t refused = 3;

// Frame offsets of the decoder's one stack frame.
namespace frame {
// The two indexes are halfwords and the widths are words. The literal pair first describes the
// code-length table and is overwritten once the real literal table is built.
constexpr uint32_t literal_index = 0xA38;
constexpr uint32_t distance_index = 0xA3A;
constexpr uint32_t literal_width = 0xA3C;
constexpr uint32_t distance_width = 0xA40;
constexpr uint32_t saved_s = 0xA48;
constexpr uint32_t last_block = 0xA70;
constexpr uint32_t saved_s6 = 0xA74;
constexpr uint32_t saved_fp = 0xA78;
constexpr uint32_t saved_gp = 0xA7C;
constexpr uint32_t saved_ra = 0xA80;
constexpr uint32_t code_lengths = 0x548;
} // namespace frame

// RAM is held as host-order words, so xor 3 picks the big-endian byte inside a word and the other
// xor turns the address into an offset: 0x80000000 gives rdram + 3. There is no range check here;
// callers make it.
inline uint8_t* byte_at(uint8_t* rdram, vaddr a) { return rdram + ((a ^ 3u) ^ 0x80000000u); }
// Takes word-aligned addresses; capacity() reports 0 for a misaligned area, which keeps such
// addresses away.
inline uint32_t& word_at(uint8_t* rdram, vaddr a) { return *reinterpret_cast<uint32_t*>(rdram + (a ^ 0x80000000u)); }

// A table entry unpacked. op 16 is a literal, 15 the end of the block, 17 to 32 a link to a
// sub-table indexed by op - 16 bits, 99 an unused pattern, and a smaller op the number of extra
// bits to add to value. bits is how many bits the entry consumes.
struct Entry {
    uint32_t op, bits, value;
};

// For example, end-of-block with a 7-bit code packs as 0x0F070100.
inline uint32_t pack(uint32_t op, uint32_t bits, uint32_t value) {
    return (op << 24) | ((bits & 0xFF) << 16) | (value & 0xFFFF);
}

// The decoder's register state, loaded from and stored into the context by
// every entry.
struct Decoder {
    uint8_t* rdram;
    vaddr src;        // s7
    uint32_t buffer;  // gp
    uint32_t count;   // fp
    vaddr area;       // s6
    vaddr dst;        // f16
    uint32_t written; // f17
    int32_t limit;    // f18
    uint32_t used;    // f19
    uint32_t nl, nd;  // f0, f1
    vaddr sp;
    uint16_t masks[17];

    static Decoder load(uint8_t* rdram, const recomp_context* ctx) {
        Decoder d{rdram, U32(ctx->r23), U32(ctx->r28), U32(ctx->r30), U32(ctx->r22), ctx->f16.u32l, ctx->f17.u32l,
                  S32(ctx->f18.u32l), ctx->f19.u32l, ctx->f0.u32l, ctx->f1.u32l, U32(ctx->r29), {}};
        d.load_masks();
        // Whatever the registers say, output stays inside RAM.
        const int64_t room = in_ram(d.dst) ? ram_end - d.dst : 0;
        // A negative limit, or a destination outside RAM, becomes 0, and then the first literal or
        // copy is refused.
        d.limit = static_cast<int32_t>(std::clamp<int64_t>(d.limit, 0, room));
        return d;
    }

    void store(recomp_context* ctx) const {
        ctx->r23 = reg_of(src);
        ctx->r28 = reg_of(buffer);
        ctx->r30 = reg_of(count);
        ctx->r22 = reg_of(area);
        ctx->f16.u32l = dst;
        ctx->f17.u32l = written;
        ctx->f18.u32l = U32(limit);
        ctx->f19.u32l = used;
        ctx->f0.u32l = nl;
        ctx->f1.u32l = nd;
    }

    // Index 16 is the last mask, so any bit count used with masks has to be 16 or less; the width
    // and op checks further down keep to that.
    void load_masks() {
        for (int i = 0; i < 17; i++) masks[i] = read_u16(rdram, bit_masks + 2 * i);
    }

    // Entries the current table area holds; lookups and builds stay inside.
    uint32_t capacity() const {
        const uint32_t wanted = area == fixed_tables ? fixed_table_entries : work_area_entries;
        // With a capacity of 0, every lookup fails and every build that needs a table is refused.
        if (!in_ram(area) || (area & 3) != 0) return 0;
        return std::min(wanted, (ram_end - area) / 4);
    }

    // Fills the bit buffer to n bits; false when the source runs off RAM.
    bool need(uint32_t n) {
        // Refills a byte at a time and stops as soon as n bits are there. With n at most 16, a
        // refill starts from 15 bits or fewer, so the buffer never holds more than 23 bits after
        // it and the shift stays in range.
        while (count < n) {
            if (!in_ram(src)) return false;
            buffer |= static_cast<uint32_t>(*byte_at(rdram, src)) << count;
            src++;
            count += 8;
        }
        return true;
    }
    void drop(uint32_t n) {
        // Shifting a 32-bit value by 32 or more is undefined in C++, hence the separate case. The
        // caller must make sure that count is at least n, or count wraps.
        buffer = n >= 32 ? 0 : buffer >> n;
        count -= n;
    }
    bool take(uint32_t n, uint32_t& out) {
        if (!need(n)) return false;
        out = buffer & masks[n];
        drop(n);
        return true;
    }

    bool entry(uint32_t index, Entry& e) const {
        if (index >= capacity()) return false;
        const uint32_t w = word_at(rdram, area + 4 * index);
        e = {w >> 24, (w >> 16) & 0xFF, w & 0xFFFF};
        return true;
    }

    // Looks up one code: the root entry, then links into sub-tables.
    bool lookup(uint32_t root, uint32_t width, Entry& e) {
        // Asks for the full root width even when the code turns out shorter, so a stream that ends
        // at the very end of RAM can fail on its last code.
        if (!need(width) || !entry(root + (buffer & masks[width]), e)) return false;
        while (e.op > 16) {
            // An op above 32 would index past the masks, and dropping more bits than are held
            // would wrap count.
            if (e.op == 99 || e.op > 32 || e.bits > count) return false;
            drop(e.bits);
            const uint32_t n = e.op - 16;
            if (!need(n) || !entry(e.value + (buffer & masks[n]), e)) return false;
        }
        if (e.bits > count) return false;
        drop(e.bits);
        return true;
    }

    uint32_t all_blocks();
    uint32_t next_block();
    uint32_t stored_block();
    uint32_t fixed_block();
    uint32_t dynamic_block();
    uint32_t dynamic_lengths(uint32_t lengths[], uint32_t decoded, uint32_t previous);
    uint32_t dynamic_tables(const uint32_t lengths[]);
    uint32_t decode_block(uint32_t literal_root, uint32_t distance_root, uint32_t lw, uint32_t dw);

    // width goes in as the wanted root width and comes out as the one used; index comes out as the
    // root's entry number within the area.
    struct Table {
        uint32_t index;
        uint32_t width;
    };
    uint32_t build(const uint32_t* lengths, uint32_t n, uint32_t s, vaddr bases, vaddr extra, Table& table);
};

uint32_t Decoder::all_blocks() {
    written = 0;
    buffer = 0;
    count = 0;
    for (;;) {
        // Each block builds its tables from the start of the area again, over those of the block
        // before. written is not reset, so copies can reach back into earlier blocks.
        used = 0;
        const uint32_t r = next_block();
        if (r != good) return r;
        if (read_u32(rdram, sp + frame::last_block) != 0) return good;
    }
}

uint32_t Decoder::next_block() {
    uint32_t last = 0, type = 0;
    if (!take(1, last) || !take(2, type)) return bad;
    // all_blocks reads this flag back from the frame after the block has been decoded, to know
    // whether to stop.
    write_u32(rdram, sp + frame::last_block, last);
    switch (type) {
        case 0: return stored_block();
        case 1: return fixed_block();
        case 2: return dynamic_block();
        default: return bad_type;
    }
}

uint32_t Decoder::stored_block() {
    // Refills add whole bytes, so count & 7 is what remains of the current byte. After a 3-bit
    // header read from a fresh byte, 5 bits are left and dropped.
    drop(count & 7);
    uint32_t len = 0, nlen = 0;
    if (!take(16, len) || !take(16, nlen)) return bad;
    if (len != (~nlen & 0xFFFF)) return bad;
    // Output must stay strictly below the limit: 100 bytes pass with a limit of 101 and fail with
    // 100. The 64-bit sum cannot wrap.
    if (static_cast<int64_t>(written) + len >= limit) return bad;
    // Whole bytes left in the buffer go first, then straight from the source.
    uint32_t p = written;
    uint32_t left = len;
    while (left > 0 && count >= 8) {
        *byte_at(rdram, dst + p++) = static_cast<uint8_t>(buffer);
        drop(8);
        left--;
    }
    if (left > 0) {
        // Checks the whole remaining run before copying any of it. The in_ram test is needed too,
        // because the unsigned difference wraps to a large number once src lies beyond the end of
        // RAM.
        if (ram_end - src < left || !in_ram(src)) return bad;
        for (; left > 0; left--) *byte_at(rdram, dst + p++) = *byte_at(rdram, src++);
    }
    written = p;
    return good;
}

uint32_t Decoder::fixed_block() {
    write_u32(rdram, sp + frame::saved_s6, area);
    const vaddr saved = area;
    // capacity() and entry() work from area, so pointing it at the fixed tables is enough to
    // switch lookups over. It has to be put back on failure as well, since store() writes it to
    // r22.
    area = fixed_tables;
    const uint32_t r = decode_block((fixed_literal_root - fixed_tables) / 4, (fixed_distance_root - fixed_tables) / 4, 7, 5);
    area = saved;
    return r == good ? good : bad;
}

uint32_t Decoder::dynamic_block() {
    uint32_t header = 0;
    if (!take(14, header)) return bad;
    nl = 257 + (header & 0x1F);
    nd = 1 + ((header >> 5) & 0x1F);
    const uint32_t nc = 4 + (header >> 10);
    // Lets through at most 286 + 30 = 316 lengths, exactly the size of the array below.
    if (nl >= 287 || nd > 30) return bad;
    uint32_t lengths[316] = {};
    for (uint32_t i = 0; i < nc; i++) {
        uint32_t len = 0;
        if (!take(3, len)) return bad;
        lengths[read_u8(rdram, length_order + i)] = len;
    }
    Table table{0, 7};
    // The code-length code is used as built, complete or not; only a code
    // the builder refuses is bad here.
    if (build(lengths, 19, 19, 0, 0, table) == refused) return bad;
    write_u16(rdram, sp + frame::literal_index, static_cast<uint16_t>(table.index));
    write_u32(rdram, sp + frame::literal_width, table.width);
    // The array is reused for the literal and distance lengths, so the code-length code's own
    // lengths must go first.
    for (uint32_t& len : lengths) len = 0;
    return dynamic_lengths(lengths, 0, 0);
}

// The code-length loop, from `decoded` lengths on; the code-length table is
// the one the frame names.
uint32_t Decoder::dynamic_lengths(uint32_t lengths[], uint32_t decoded, uint32_t previous) {
    const uint32_t root = read_u16(rdram, sp + frame::literal_index);
    const uint32_t width = read_u32(rdram, sp + frame::literal_width);
    // Width 0 means that the code-length code had no codes at all; build() accepts that, so it is
    // turned down here.
    if (width == 0 || width > 16) return bad;
    const uint32_t total = nl + nd;
    if (total > 316) return bad;
    uint32_t i = decoded;
    // Literal and distance lengths form one sequence, so a run may start in the first and end in
    // the second.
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
        if (symbol == 16) {
            if (!take(2, extra)) return bad;
            repeat = 3 + extra;
            // Before any length has been decoded previous is 0, so a leading repeat yields zeros.
            // Symbols 17 and 18 also set it to 0, which makes a repeat after them produce zeros.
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
        // Tested before the run is stored: with 258 lengths in total, a run of 11 starting at
        // index 250 is refused.
        if (i + repeat > total) return bad;
        while (repeat-- > 0) lengths[i++] = value;
    }
    return dynamic_tables(lengths);
}

uint32_t Decoder::dynamic_tables(const uint32_t lengths[]) {
    Table literal{0, 9}, distance{0, 6};
    // Unlike the code-length code, an incomplete code is bad here. Symbols from 257 on take their
    // values from the length tables.
    if (build(lengths, nl, 257, length_bases, length_extra, literal) != good) return bad;
    write_u16(rdram, sp + frame::literal_index, static_cast<uint16_t>(literal.index));
    write_u32(rdram, sp + frame::literal_width, literal.width);
    // used carries on from the literal build, so this table lies behind it. All-zero distance
    // lengths are accepted, which lets a block of literals alone decode.
    if (build(lengths + nl, nd, 0, distance_bases, distance_extra, distance) != good) return bad;
    write_u16(rdram, sp + frame::distance_index, static_cast<uint16_t>(distance.index));
    write_u32(rdram, sp + frame::distance_width, distance.width);
    return decode_block(literal.index, distance.index, literal.width, distance.width) == good ? good : bad;
}

uint32_t Decoder::decode_block(uint32_t literal_root, uint32_t distance_root, uint32_t lw, uint32_t dw) {
    if (lw > 16 || dw > 16) return bad;
    uint32_t p = written;
    // Output may not reach the limit; the limit never lies past RAM.
    const uint32_t room = static_cast<uint32_t>(limit);
    for (;;) {
        Entry e{};
        if (!lookup(literal_root, lw, e)) return bad;
        if (e.op == 16) {
            // p stays local until end-of-block, so a failing block leaves written as it was,
            // although its bytes may already be in the output.
            if (p + 1 >= room) return bad;
            *byte_at(rdram, dst + p++) = static_cast<uint8_t>(e.value);
            continue;
        }
        if (e.op == 15) {
            written = p;
            return good;
        }
        uint32_t extra = 0;
        if (!take(e.op, extra)) return bad;
        const uint32_t length = e.value + extra;
        Entry d{};
        if (!lookup(distance_root, dw, d) || d.op > 16 || !take(d.op, extra)) return bad;
        const uint32_t distance = d.value + extra;
        // distance > p would reach before the start of the output. p counts the bytes of earlier
        // blocks too.
        if (p + length >= room || distance == 0 || distance > p) return bad;
        // Goes byte by byte because source and target may overlap: after one 'a', a copy of 10 at
        // distance 1 reads the bytes it has just written and gives eleven of them.
        for (uint32_t k = 0; k < length; k++, p++) {
            *byte_at(rdram, dst + p) = *byte_at(rdram, dst + p - distance);
        }
    }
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
    // No symbol has a code: nothing is written to the area, and width 0 tells the caller so.
    if (c[0] == static_cast<int32_t>(n)) {
        table = {0, 0};
        return good;
    }
    uint32_t l = table.width;
    uint32_t j = 1;
    while (c[j] == 0) j++;
    const uint32_t k0 = j;
    // The root width is kept between the shortest and the longest code length. Lengths {1, 2, 3,
    // 3} with a wanted width of 7 give 3.
    if (l < j) l = j;
    uint32_t g = 16;
    while (c[g] == 0) g--;
    if (l > g) l = g;
    table.width = l;

    // y ends as the number of unused patterns at the longest length. {1, 2, 3, 3} leaves 0, {2, 2,
    // 2} leaves 1, and {1, 2, 2, 2} gives -1. Once negative it stays negative, so one test at the
    // end is enough.
    int32_t y = 1 << j;
    for (; j < g; j++, y <<= 1) y -= c[j];
    y -= c[g];
    if (y < 0 && g != 1) return refused;
    // Counts the unused patterns as extra codes of the longest length, so that the walk fills
    // their slots with op 99. With all-one-bit codes too many, y is negative and trims the count
    // to 2.
    c[g] += y;
    if (c[g] < 0) return refused;

    uint32_t x[18] = {};
    uint32_t v[288];
    // Turns the counts into the starting position of each length in v; the next loop then lists
    // the symbols by length and, within a length, by number.
    for (uint32_t i = 1, sum = 0; i < 16; i++) x[i + 1] = (sum += c[i]);
    for (uint32_t i = 0; i < n; i++) {
        if (b[i] != 0) v[x[b[i]]++] = i;
    }
    // The fill moved each x[length] to the end of its group, so x[g] is now the number of symbols
    // that have a code.
    const uint32_t nv = x[g];

    const uint32_t cap = capacity();
    uint32_t u[17] = {};       // first entry of the table open at each level
    uint32_t sizes[17] = {};   // its entry count
    uint32_t chain = 0;        // chain entry of the last table, 0 before the first
    bool first = true;
    uint32_t i = 0, pi = 0;
    int h = -1;
    // w is the number of code bits resolved by the tables above the current one. Starting at -l
    // makes the first code open the root table at w = 0.
    int32_t w = -static_cast<int32_t>(l);
    uint32_t z = 0;
    x[0] = 0;
    for (uint32_t k = k0; k <= g; k++) {
        for (int32_t a = c[k]; a-- > 0;) {
            // A code longer than the current table reaches opens tables further down until its
            // last bits fit.
            while (static_cast<int32_t>(k) > w + static_cast<int32_t>(l)) {
                h++;
                w += l;
                z = std::min<uint32_t>(g - w, l);
                j = k - w;
                uint32_t f = 1u << j;
                // Too few codes of this length remain to fill the smallest table, so it is widened
                // for longer ones. With g = 12, w = 9 and one code of 10 bits, one of 11 and two
                // of 12, it grows from 1 to 3 index bits.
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
                // One entry more than the table needs is taken for the chain word in front of it.
                // The second bound keeps indexes within the 16 bits that a link's value can hold.
                if (used + entries + 1 > cap || used + entries + 1 > 0x10000) return refused;
                const uint32_t q = used;
                used += entries + 1;
                if (first) {
                    table.index = q + 1;
                    first = false;
                } else {
                    // The word before each table holds the index of the next table in its low
                    // half; the high half keeps whatever memory held. The newest table's low half
                    // is cleared to end the chain.
                    word_at(rdram, area + 4 * chain) = (word_at(rdram, area + 4 * chain) & 0xFFFF0000u) | (q + 1);
                }
                chain = q;
                word_at(rdram, area + 4 * q) &= 0xFFFF0000u;
                u[h] = q + 1;
                sizes[h] = entries;
                z = entries;
                if (h > 0) {
                    // From here on x holds the code prefix under which each level's table was
                    // opened, no longer positions in v. The backing-up loop below compares against
                    // it.
                    x[h] = i;
                    const uint32_t at = i >> (w - l);
                    if (at >= sizes[h - 1]) return refused;
                    // The parent's slot tells the lookup to drop l bits and index the new table
                    // with the next j bits.
                    word_at(rdram, area + 4 * (u[h - 1] + at)) = pack(16 + j, l, q + 1);
                }
            }
            uint32_t op = 99, value = 0;
            // Once the real symbols are used up, the remaining codes are the padding added to c[g]
            // and keep op 99.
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
            const uint32_t r = pack(op, k - w, value);
            const uint32_t step = 1u << (k - w);
            // Index bits above the code can have any value, so the entry is repeated for each of
            // them. In a 3-bit table the 1-bit code 0 fills slots 0, 2, 4 and 6.
            for (uint32_t e = i >> w; e < z; e += step) word_at(rdram, area + 4 * (u[h] + e)) = r;
            // Adds one to the code with its bits reversed, carrying from bit k - 1 downwards,
            // because the buffer gives a code's first bit in its lowest position. For k = 3 the
            // order is 0, 4, 2, 6.
            uint32_t bit = 1u << (k - 1);
            for (; i & bit; bit >>= 1) i ^= bit;
            i ^= bit;
            // When the low w bits no longer match the prefix of the open table, that table is
            // finished and the walk returns to its parent.
            while (h > 0 && (i & ((1u << w) - 1)) != x[h]) {
                h--;
                w -= l;
                z = sizes[h];
            }
        }
    }
    // An incomplete code is reported as bad, yet its tables are complete and usable, which
    // dynamic_block relies on. Codes whose longest length is 1 count as good either way.
    return (y != 0 && g != 1) ? bad : good;
}

// The output limit of inflate_main: the source and the work area above the
// destination bound it, and so does the end of RAM.
int32_t output_limit(vaddr source, vaddr destination, vaddr area) {
    int32_t limit = no_limit;
    const int32_t to_source = S32(source - destination);
    // A source at or below the destination sets no limit. The area differs at equality: an area
    // starting right at the destination gives a limit of 0.
    if (to_source > 0) limit = to_source;
    const int32_t to_area = S32(area - destination);
    if (to_area >= 0 && to_area < limit) limit = to_area;
    if (!in_ram(destination)) return 0;
    return std::min<int64_t>(limit, ram_end - destination);
}

// The decoder itself runs on host variables, but its final store() overwrites r22, r23, r28 and
// r30, so the caller's values have to be parked in the frame first.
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

} // namespace inflate_reference

// Takes the source in r4, the destination in r5 and the work area in r6, and returns the output
// size in r2. A failure returns 0, and so would a valid stream with no output.
void inflate(uint8_t* rdram, recomp_context* ctx) {
    using namespace inflate_reference;
    const gpr outer = ctx->r29;
    ctx->r29 = SUB32(outer, 16);
    write_u32(rdram, U32(ctx->r29) + 0x0C, U32(ctx->r31));
    const vaddr sp = U32(ctx->r29) - frame_size;
    save_callee_registers(rdram, ctx, sp);
    const vaddr source = U32(ctx->r4);
    const vaddr destination = U32(ctx->r5);
    const vaddr area = U32(ctx->r6);
    // The initializers follow the member order of Decoder, so reordering its fields would silently
    // change their meaning.
    Decoder d{rdram, 0, 0, 0, area, destination, 0, output_limit(source, destination, area), 0, 0, 0, sp, {}};
    uint32_t r = bad;
    // Four bytes must be readable because the longer header takes that many; the short one, 0x11
    // 0x72, takes two.
    if (in_ram(source) && ram_end - source >= 4) {
        d.load_masks();
        const bool short_header = read_u8(rdram, source) == 0x11 && read_u8(rdram, source + 1) == 0x72;
        d.src = short_header ? source + 2 : source + 4;
        r = d.all_blocks();
    }
    d.store(ctx);
    ctx->r2 = r == good ? d.written : 0;
    // Must follow store(), which leaves decoder state in registers that belong to the caller. The
    // state in the f registers is not undone.
    restore_callee_registers(rdram, ctx, sp);
    ctx->r29 = outer;
}

void inflate_decode_block(uint8_t* rdram, recomp_context* ctx) {
    using namespace inflate_reference;
    Decoder d = Decoder::load(rdram, ctx);
    const vaddr lt = U32(ctx->r4), dt = U32(ctx->r5);
    uint32_t r = bad;
    // A root below the area would wrap to a huge index, and a misaligned one would be rounded down
    // to another entry; both are answered as bad data without decoding.
    if (lt >= d.area && dt >= d.area && ((lt - d.area) & 3) == 0 && ((dt - d.area) & 3) == 0) {
        r = d.decode_block((lt - d.area) / 4, (dt - d.area) / 4, U32(ctx->r6), U32(ctx->r7)) == good ? good : bad;
    }
    // Runs on failure too, so the registers show how far the source was read; f18 receives the
    // limit as load() clamped it.
    d.store(ctx);
    ctx->r2 = r;
}

} // namespace test::reference
