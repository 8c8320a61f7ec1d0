// The table-driven path of the block decoder: a 64-bit bit buffer refilled a
// word at a time, host tables that decode a literal/length code (and its
// extra bits where they fit) in one look-up, and copies of words. It runs
// only while its result is the plain decoder's, byte for byte and register
// for register, and hands back to decode_symbol otherwise:
// - source bytes are read ahead only where the output cannot write them
//   before the plain decoder would have read them: above the output window,
//   or already written;
// - the host tables mirror console tables the block's output cannot reach;
// - at every hand-back the bit state is the one the plain decoder's byte
//   refills give: `reach` keeps the furthest bit it would have loaded.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "inflate_decoder.h"

namespace game::inflate_decoder {

namespace {

constexpr uint32_t mask_of(uint32_t n) { return (1u << n) - 1; }

bool standard_masks(const uint16_t masks[17]) {
    for (uint32_t n = 0; n <= 16; n++) {
        if (masks[n] != mask_of(n)) return false;
    }
    return true;
}

// Whole console words at aligned addresses, as host words (the console's
// big-endian value).
inline uint8_t* host_at(uint8_t* rdram, vaddr aligned) { return rdram + (aligned ^ 0x80000000u); }
inline uint32_t load_word(uint8_t* rdram, vaddr aligned) {
    uint32_t v;
    std::memcpy(&v, host_at(rdram, aligned), 4);
    return v;
}
inline void store_word(uint8_t* rdram, vaddr aligned, uint32_t v) { std::memcpy(host_at(rdram, aligned), &v, 4); }
// Eight console bytes from an aligned address, the first in the top byte.
inline uint64_t load_pair(uint8_t* rdram, vaddr aligned) {
    uint64_t v;
    std::memcpy(&v, host_at(rdram, aligned), 8);
    return std::rotl(v, 32);
}

// Console bytes [to, to + length) from `distance` bytes back, each read after
// every byte before it is written, as the plain byte loop does: once the
// destination is word-aligned, a word at a time from a source a word or more
// back, or a repeated word for distances 1 and 2.
void copy_exact(uint8_t* rdram, vaddr to, uint32_t distance, uint32_t length) {
    if (length >= 8 && distance != 3) {
        for (; to & 3; to++, length--) *byte_at(rdram, to) = *byte_at(rdram, to - distance);
        if (distance <= 2) {
            const uint32_t pattern = distance == 1 ? *byte_at(rdram, to - 1) * 0x01010101u
                                                   : (*byte_at(rdram, to - 2) << 8 | *byte_at(rdram, to - 1)) * 0x00010001u;
            for (; length >= 4; to += 4, length -= 4) store_word(rdram, to, pattern);
        } else {
            const uint32_t shift = 8 * ((to - distance) & 3);
            vaddr from = (to - distance) & ~3u;
            for (; length >= 4; to += 4, from += 4, length -= 4) {
                const uint32_t next = shift == 0 ? 0 : load_word(rdram, from + 4) >> (32 - shift);
                store_word(rdram, to, load_word(rdram, from) << shift | next);
            }
        }
    }
    for (; length > 0; to++, length--) *byte_at(rdram, to) = *byte_at(rdram, to - distance);
}

// Eight console bytes from any address, the first in the top byte.
inline uint64_t load_bytes8(uint8_t* rdram, vaddr at) {
    const vaddr word = at & ~3u;
    const uint32_t shift = 8 * (at & 3);
    return load_pair(rdram, word) << shift | (static_cast<uint64_t>(load_word(rdram, word + 8)) >> 1) >> (31 - shift);
}

// The output of one fast run. Matches from 8 or more bytes back are copied in
// a word store into the word the match starts in, then whole 8-byte stores,
// or 16-byte ones from 16 or more bytes back: 32 bytes of them for a match of
// up to 33 bytes, whatever its length, so that the common short match takes
// no branch on its length; they may run up to 33 bytes past the match's end. Before any store reaches a stretch of the
// window, its 256-byte block is kept as it was, and the bytes from the
// output's end to the furthest store are put back when the run ends, so
// memory past the output ends as the plain decoder leaves it. Nothing reads
// those bytes meanwhile: sources lie below the output, source words are read
// only below it or above the window, and the tables lie outside the window.
struct Output {
    static constexpr uint32_t block = 256;
    uint8_t* ram;
    vaddr window_end;
    vaddr overrun;      // bytes from here on were never written by this run
    vaddr kept_end = 0; // the window is kept up to here
    // The window's words before their first store, at their address mod 512:
    // the two blocks below kept_end.
    alignas(16) uint8_t kept[2 * block];

    // Keeps the blocks from the one holding `first` up to `stores_end`; out of
    // line and by value, so that the fields stay in registers.
    [[gnu::noinline]] static vaddr keep(uint8_t* kept, const uint8_t* ram, vaddr kept_end, vaddr first,
                                        vaddr stores_end) {
        for (kept_end = std::max(kept_end, first & ~(block - 1)); kept_end < stores_end; kept_end += block) {
            std::memcpy(kept + (kept_end & block), ram + (kept_end ^ 0x80000000u), block);
        }
        return kept_end;
    }

    void copy(vaddr to, uint32_t distance, uint32_t length) {
        const vaddr end = to + length;
        const vaddr first = to & ~3u;
        const bool short_match = length <= 33;
#if defined(__SSE2__)
        const bool wide = distance >= 16;
#else
        const bool wide = false;
#endif
        // Bytes stored from `first`: the head word and whole chunks.
        const uint32_t span = short_match ? 36
                              : wide      ? 4 + ((end - first + 11) & ~15u)
                                          : 4 + ((end - first + 3) & ~7u);
        if (distance < 8 || window_end - first < span) return copy_exact(ram, to, distance, length);
        const vaddr stores_end = first + span;
        if (stores_end > kept_end) kept_end = keep(kept, ram, kept_end, first, stores_end);
        overrun = std::max(overrun, stores_end);
        // The bytes of the first word before `to` are output already: keep
        // them. The word is read whole, inside the store that wrote it, so
        // the read need not wait for that store to reach the cache.
        const uint32_t before = ~(~0u >> (8 * (to & 3)));
        const uint32_t head = static_cast<uint32_t>(load_bytes8(ram, first - distance) >> 32);
        store_word(ram, first, (head & ~before) | (load_word(ram, first) & before));
        // The wider stores: every source chunk sits the same way in its words.
        const vaddr from = first + 4 - distance;
        const uint32_t shift = 8 * (from & 3);
        const uint8_t* source = host_at(ram, from & ~3u);
        uint8_t* target = host_at(ram, first + 4);
#if defined(__SSE2__)
        if (wide) {
            // 16 bytes at a time, each word from the two source words it
            // straddles.
            const __m128i up = _mm_cvtsi32_si128(static_cast<int>(shift));
            const __m128i down = _mm_cvtsi32_si128(static_cast<int>(32 - shift));
            const auto chunk16 = [&](uint32_t at) {
                const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at + 4));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(target + at),
                                 _mm_or_si128(_mm_sll_epi32(words, up), _mm_srl_epi32(next, down)));
            };
            if (short_match) {
                chunk16(0);
                chunk16(16);
            } else {
                for (uint32_t at = 0; at < span - 4; at += 16) chunk16(at);
            }
            return;
        }
#endif
        const auto chunk = [&](uint32_t at) {
            uint64_t pair;
            uint32_t next;
            std::memcpy(&pair, source + at, 8);
            std::memcpy(&next, source + at + 8, 4);
            const uint64_t bytes = std::rotl(pair, 32) << shift | (static_cast<uint64_t>(next) >> 1) >> (31 - shift);
            const uint64_t host = std::rotl(bytes, 32);
            std::memcpy(target + at, &host, 8);
        };
        if (short_match) {
            chunk(0);
            chunk(8);
            chunk(16);
            chunk(24);
        } else {
            for (uint32_t at = 0; at < span - 4; at += 8) chunk(at);
        }
    }

    // Puts back the bytes from `end` (the output's end) to the overrun.
    void restore(vaddr end) const {
        for (vaddr w = end & ~3u; w < overrun; w += 4) {
            const uint32_t output_bytes = end > w ? end - w : 0;
            const uint32_t keep = output_bytes == 0 ? 0 : ~0u << (32 - 8 * output_bytes);
            uint32_t original;
            std::memcpy(&original, kept + (w & (2 * block - 1)), 4);
            store_word(ram, w, (load_word(ram, w) & keep) | (original & ~keep));
        }
    }
};

struct ConsoleTables {
    uint8_t* rdram;
    vaddr area;
    uint32_t capacity;

    bool entry(uint32_t index, Entry& e) const {
        if (index >= capacity) return false;
        const uint32_t w = word_at(rdram, area + 4 * index);
        e = {w >> 24, (w >> 16) & 0xFF, w & 0xFFFF};
        return true;
    }
};

// The bits the decoder holds when it looks a code up: codes and their extra
// bits may reach this far from the code's start.
constexpr uint32_t lookup_bits = 32;

// Follows one code through the console tables as Decoder::lookup does, on
// `known` bits of lookahead x, and places its extra bits (folded into the
// value where known). False where lookup would fail, or where its outcome
// would depend on bits past those or on how many bits the plain decoder
// happens to hold.
bool resolve(const ConsoleTables& t, uint32_t root, uint32_t width, uint64_t x, uint32_t known, bool literal_table,
             Resolved& r) {
    Entry e{};
    if (width > known || !t.entry(root + (x & mask_of(width)), e)) return false;
    uint32_t n = width, at = 0, reach = width;
    // A chain of links that consumes nothing never ends; leave it to the
    // plain decoder.
    for (int links = 0; e.op > 16; links++) {
        if (e.op == 99 || e.op > 32 || e.bits > n || links == 16) return false;
        at += e.bits;
        n = e.op - 16;
        if (at + n > known) return false;
        reach = std::max(reach, at + n);
        if (!t.entry(e.value + (static_cast<uint32_t>(x >> at) & mask_of(n)), e)) return false;
    }
    if (e.bits > n) return false;
    at += e.bits;
    uint32_t value = e.value, extra = 0;
    uint32_t kind = Resolved::length;
    if (literal_table && e.op == 16) {
        kind = Resolved::literal;
        value &= 0xFF;
    } else if (literal_table && e.op == 15) {
        kind = Resolved::end;
    } else {
        extra = e.op;
    }
    reach = std::max(reach, at + extra);
    if (reach > std::max(known, lookup_bits)) return false;
    if (extra != 0 && at + extra <= known) {
        value += static_cast<uint32_t>(x >> at) & mask_of(extra);
        at += extra;
        extra = 0;
    }
    r = Resolved::of(kind, value, at, extra, reach);
    return true;
}

// resolve for a pattern the host table leaves live, out of the decoding
// loop so that its result stays in registers there: the code, or a live
// one where the plain decoder must take over.
[[gnu::noinline, gnu::cold]] Resolved resolve_live(uint8_t* rdram, vaddr area, uint32_t capacity, uint32_t root,
                                                   uint32_t width, uint64_t x, uint32_t known, bool literal_table) {
    Resolved r;
    return resolve(ConsoleTables{rdram, area, capacity}, root, width, x, known, literal_table, r) ? r
                                                                                                 : Resolved::of(Resolved::live);
}

template <size_t N>
void fill(Resolved (&table)[N], const ConsoleTables& t, uint32_t root, uint32_t width, uint32_t bits, bool literal_table) {
    for (uint32_t x = 0; x < N; x++) {
        if (!resolve(t, root, width, x, bits, literal_table, table[x])) table[x] = Resolved::of(Resolved::live);
    }
}

} // namespace

bool Decoder::prepare_fast(FastBlock& block, uint32_t literal_root, uint32_t distance_root, uint32_t lw, uint32_t dw) const {
    if (lw > FastBlock::literal_bits || dw > FastBlock::distance_bits || !standard_masks(masks)) return false;
    const uint32_t room = static_cast<uint32_t>(limit);
    const ConsoleTables t{rdram, area, capacity()};
    if (t.capacity == 0 || room == 0 || written >= room - 1) return false;
    // The block's output may not reach the console tables the host ones mirror.
    const vaddr out_from = dst + written, out_to = dst + room;
    if (out_from < area + 4 * t.capacity && area < out_to) return false;
    block.literal_root = literal_root;
    block.distance_root = distance_root;
    block.lw = lw;
    block.dw = dw;
    block.capacity = t.capacity;
    fill(block.literals, t, literal_root, lw, FastBlock::literal_bits, true);
    fill(block.distances, t, distance_root, dw, FastBlock::distance_bits, false);
    return true;
}

bool Decoder::decode_fast(const FastBlock& block, uint32_t& p) {
    const uint32_t room = static_cast<uint32_t>(limit);
    const bool clean = count < 32 ? (buffer >> count) == 0 : count == 32;
    if (!clean || !in_ram(src) || room == 0 || p >= room - 1) return false;
    // Everything in locals: the byte stores below may alias any memory.
    uint8_t* const ram = rdram;
    const vaddr out = dst;
    const uint32_t last = room - 1;
    // Source words may be read ahead where the output never writes them, or
    // has written them already.
    const vaddr fixed_bound = src >= out + room ? ram_end : 0;
    uint32_t q = p;
    uint64_t buf = buffer;
    uint32_t avail = count;
    vaddr in = src;
    uint64_t reach = static_cast<uint64_t>(in) << 3;
    if (in & 3) {
        const vaddr word = in & ~3u;
        if (word + 4 > std::max(fixed_bound, out + q)) return false;
        const uint32_t skip = 8 * (in & 3);
        buf |= static_cast<uint64_t>(__builtin_bswap32(load_word(ram, word)) >> skip) << avail;
        avail += 32 - skip;
        in = word + 4;
    }

    Output output{ram, out + room, (out + q) & ~3u, 0, {}};
    bool ended = false;
    // A code the run of literals below looked up and handed back.
    Resolved e{};
    bool looked_up = false;
    while (q < last) {
        if (!looked_up) {
            if (avail < 32) {
                if (in + 4 > std::max(fixed_bound, out + q)) break;
                buf |= static_cast<uint64_t>(__builtin_bswap32(load_word(ram, in))) << avail;
                avail += 32;
                in += 4;
            }
            e = block.literals[buf & mask_of(FastBlock::literal_bits)];
        }
        looked_up = false;
        if (e.kind() == Resolved::literal) {
            // A run of literals, in a loop of its own so that the few values
            // it keeps live stay in registers. It hands the code after it
            // back to the loop above, refilled and looked up.
            bool stopped = false;
            for (;;) {
                reach = std::max(reach, (static_cast<uint64_t>(in) << 3) - avail + e.reach());
                buf >>= e.consumed();
                avail -= e.consumed();
                *byte_at(ram, out + q++) = static_cast<uint8_t>(e.value());
                if (q >= last) break;
                if (avail < 32) {
                    if (in + 4 > std::max(fixed_bound, out + q)) {
                        stopped = true;
                        break;
                    }
                    buf |= static_cast<uint64_t>(__builtin_bswap32(load_word(ram, in))) << avail;
                    avail += 32;
                    in += 4;
                }
                e = block.literals[buf & mask_of(FastBlock::literal_bits)];
                if (e.kind() != Resolved::literal) {
                    looked_up = true;
                    break;
                }
            }
            if (stopped) break;
            continue;
        }
        if (e.kind() == Resolved::live) {
            e = resolve_live(ram, area, block.capacity, block.literal_root, block.lw, buf, avail, true);
            if (e.kind() == Resolved::live) break;
        }
        uint64_t at = (static_cast<uint64_t>(in) << 3) - avail;
        if (e.kind() == Resolved::literal) {
            // Resolved through the console tables.
            reach = std::max(reach, at + e.reach());
            buf >>= e.consumed();
            avail -= e.consumed();
            *byte_at(ram, out + q++) = static_cast<uint8_t>(e.value());
            continue;
        }
        if (e.kind() == Resolved::end) {
            reach = std::max(reach, at + e.reach());
            buf >>= e.consumed();
            avail -= e.consumed();
            ended = true;
            break;
        }
        // A length: its distance and checks decide whether the plain decoder
        // takes over from the code's start, so nothing is kept until then.
        const uint32_t length = e.value() + (static_cast<uint32_t>(buf >> e.consumed()) & mask_of(e.extra()));
        uint64_t rest = buf >> (e.consumed() + e.extra());
        uint32_t left = avail - e.consumed() - e.extra();
        vaddr next = in;
        if (left < 32) {
            if (next + 4 > std::max(fixed_bound, out + q)) break;
            rest |= static_cast<uint64_t>(__builtin_bswap32(load_word(ram, next))) << left;
            left += 32;
            next += 4;
        }
        Resolved d = block.distances[rest & mask_of(FastBlock::distance_bits)];
        if (d.kind() == Resolved::live) {
            d = resolve_live(ram, area, block.capacity, block.distance_root, block.dw, rest, left, false);
            if (d.kind() == Resolved::live) break;
        }
        const uint32_t distance = d.value() + (static_cast<uint32_t>(rest >> d.consumed()) & mask_of(d.extra()));
        if (q + length >= room || distance == 0 || distance > q) break;
        const uint64_t distance_at = (static_cast<uint64_t>(next) << 3) - left;
        reach = std::max(reach, std::max(at + e.reach(), distance_at + d.reach()));
        buf = rest >> (d.consumed() + d.extra());
        avail = left - d.consumed() - d.extra();
        in = next;
        output.copy(out + q, distance, length);
        q += length;
    }

    output.restore(out + q);
    // The plain decoder's registers: the bytes it would have loaded, and the
    // bits of them not consumed.
    const uint64_t at = (static_cast<uint64_t>(in) << 3) - avail;
    src = static_cast<vaddr>((reach + 7) >> 3);
    count = static_cast<uint32_t>((static_cast<uint64_t>(src) << 3) - at);
    buffer = static_cast<uint32_t>(buf & ((uint64_t{1} << count) - 1));
    p = q;
    return ended;
}

} // namespace game::inflate_decoder
