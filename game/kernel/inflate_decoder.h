#pragma once
// The deflate decoder's state and its plain, byte-at-a-time steps, shared by
// the routines (inflate.cpp) and the table-driven block decoder
// (inflate_fast.cpp).
#include <algorithm>

#include "game/kernel/inflate.h"

namespace game::inflate_decoder {

using namespace inflate_data;

enum Result : uint32_t { good = 0, bad = 1, bad_type = 2 };
// A code the builder refuses to lay out: more codes than bit patterns, or
// tables that would not fit the area. Reported as bad data.
constexpr uint32_t refused = 3;

inline uint8_t* byte_at(uint8_t* rdram, vaddr a) { return rdram + ((a ^ 3u) ^ 0x80000000u); }
inline uint32_t& word_at(uint8_t* rdram, vaddr a) { return *reinterpret_cast<uint32_t*>(rdram + (a ^ 0x80000000u)); }

struct Entry {
    uint32_t op, bits, value;
};

// What one pattern of lookahead bits decodes to, packed in one word for the
// decoding loop.
struct Resolved {
    enum Kind : uint32_t { literal, length, end, live };
    // live: the pattern needs a walk through the console tables as it runs.
    // value: the literal, or the length or distance base with any extra bits
    // folded in; consumed: bits of the code and of the folded extra bits;
    // extra: extra bits still to read after them; reach: the furthest bit,
    // from the code's start, that the plain decoder loads.
    uint64_t word;

    static Resolved of(uint32_t kind, uint32_t value = 0, uint32_t consumed = 0, uint32_t extra = 0, uint32_t reach = 0) {
        return {consumed | extra << 8 | reach << 16 | kind << 24 | uint64_t{value} << 32};
    }
    uint32_t consumed() const { return word & 0xFF; }
    uint32_t extra() const { return (word >> 8) & 0xFF; }
    uint32_t reach() const { return (word >> 16) & 0xFF; }
    uint32_t kind() const { return (word >> 24) & 0xFF; }
    uint32_t value() const { return static_cast<uint32_t>(word >> 32); }
};

// A block's host look-up tables, built from its console tables before it is
// decoded: a pattern of literal_bits (distance_bits) lookahead bits indexes
// one resolved code.
struct FastBlock {
    static constexpr uint32_t literal_bits = 10;
    static constexpr uint32_t distance_bits = 8;
    uint32_t literal_root, distance_root, lw, dw, capacity;
    Resolved literals[1u << literal_bits];
    Resolved distances[1u << distance_bits];
};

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
    // The registers the state passes in when a step calls another routine.
    recomp_context* ctx = nullptr;

    static Decoder load(uint8_t* rdram, const recomp_context* ctx) {
        Decoder d{rdram, U32(ctx->r23), U32(ctx->r28), U32(ctx->r30), U32(ctx->r22), ctx->f16.u32l, ctx->f17.u32l,
                  S32(ctx->f18.u32l), ctx->f19.u32l, ctx->f0.u32l, ctx->f1.u32l, U32(ctx->r29), {}};
        d.load_masks();
        // Whatever the registers say, output stays inside RAM.
        const int64_t room = in_ram(d.dst) ? ram_end - d.dst : 0;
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

    // Runs another of the decoder's routines through its declaration, the
    // state in the registers, and takes the state it leaves; its result.
    template <typename Routine, typename... Words>
    uint32_t run(const Routine& routine, Words... words) {
        recomp_context* const registers = ctx;
        store(registers);
        const uint32_t r = U32(routine(rdram, registers, words...));
        *this = load(rdram, registers);
        ctx = registers;
        return r;
    }

    void load_masks() {
        for (int i = 0; i < 17; i++) masks[i] = read_u16(rdram, bit_masks + 2 * i);
    }

    // Entries the current table area holds; lookups and builds stay inside.
    uint32_t capacity() const {
        const uint32_t wanted = area == fixed_tables ? fixed_table_entries : work_area_entries;
        if (!in_ram(area) || (area & 3) != 0) return 0;
        return std::min(wanted, (ram_end - area) / 4);
    }

    // Fills the bit buffer to n bits; false when the source runs off RAM.
    bool need(uint32_t n) {
        while (count < n) {
            if (!in_ram(src)) return false;
            buffer |= static_cast<uint32_t>(*byte_at(rdram, src)) << count;
            src++;
            count += 8;
        }
        return true;
    }
    void drop(uint32_t n) {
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
        if (!need(width) || !entry(root + (buffer & masks[width]), e)) return false;
        while (e.op > 16) {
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
    // One literal/length code and, for a length, its distance and copy, from
    // output position p.
    enum class Step { more, end, fail };
    Step decode_symbol(uint32_t literal_root, uint32_t distance_root, uint32_t lw, uint32_t dw, uint32_t& p);

    // The table-driven path (inflate_fast.cpp). prepare_fast builds the host
    // tables, false where the block must be decoded the plain way throughout;
    // decode_fast runs from output position p while it decodes exactly as
    // decode_symbol would and leaves the bit state in the plain form; true
    // once it has read the block's end code.
    bool prepare_fast(FastBlock& block, uint32_t literal_root, uint32_t distance_root, uint32_t lw, uint32_t dw) const;
    bool decode_fast(const FastBlock& block, uint32_t& p);

    struct Table {
        uint32_t index;
        uint32_t width;
    };
    uint32_t build(const uint32_t* lengths, uint32_t n, uint32_t s, vaddr bases, vaddr extra, Table& table);
};

} // namespace game::inflate_decoder
