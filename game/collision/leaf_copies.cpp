#include "leaf_copies.h"

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "game/collision/point_queries.h"
#include "xz_margin.h"

namespace game::collision_kit {

namespace {

// Longer lists are walked: a copy is meant for a tree's leaves.
constexpr uint32_t longest_list = 4096;
constexpr uint32_t slot_count = 4096;

thread_local LeafCopyCounts counts;

uint32_t host_word(const uint8_t* rdram, uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, rdram + offset, 4);
    return w;
}

// A copy of one leaf list: the host words holding its bytes, then per entry
// the triangle, then per entry the host offset of its bounds entry, in one
// block.
struct LeafCopy {
    // The words start at first_word (an offset from the start of RAM) and
    // are kept masked to the bytes that belong to the list: a word's value
    // is the console's big-endian word, so console byte j of a word is
    // bits 31 - 8j .. 24 - 8j.
    uint32_t first_word = 0;
    uint32_t head_mask = 0, tail_mask = 0;
    uint32_t word_count = 0;
    // The offsets run on to a multiple of 8 with repeats of the last one.
    uint32_t entries = 0, padded = 0;
    // False when the list is walked instead.
    bool serves = false;
    std::vector<uint32_t> data;

    const uint32_t* words() const { return data.data(); }
    const uint32_t* index() const { return data.data() + word_count; }
    const uint32_t* bounds_at() const { return data.data() + word_count + entries; }

    bool same_list(const uint8_t* ram) const {
        const uint32_t* w = words();
        const uint32_t n = word_count;
        if (n == 1) return (host_word(ram, first_word) & head_mask & tail_mask) == w[0];
        uint32_t changed = ((host_word(ram, first_word) & head_mask) ^ w[0]) |
                           ((host_word(ram, first_word + 4 * (n - 1)) & tail_mask) ^ w[n - 1]);
        for (uint32_t k = 1; k + 1 < n; k++) changed |= host_word(ram, first_word + 4 * k) ^ w[k];
        return changed == 0;
    }

    // Makes the copy of the list at `list` for the bounds table at `table`
    // from console memory. False when the list's bytes could not be kept
    // (no end within RAM): the copy is made again at every use then.
    bool make(uint8_t* ram, vaddr list, vaddr table) {
        counts.made++;
        serves = false;
        data.clear();
        std::vector<uint32_t> found;
        LeafListReader reader{list};
        uint32_t highest = 0;
        bool ended = false;
        while (in_ram(reader.at, 2) && found.size() <= longest_list) {
            if (!reader.next(ram)) {
                ended = true;
                break;
            }
            found.push_back(static_cast<uint32_t>(reader.index));
            highest = std::max(highest, static_cast<uint32_t>(reader.index));
        }
        const vaddr end = reader.at;
        if (!ended || !in_ram(list, end - list)) return false;
        first_word = (list - ram_start) & ~3u;
        const uint32_t to = ((end - ram_start) + 3) & ~3u;
        word_count = (to - first_word) / 4;
        head_mask = 0xFFFFFFFFu >> (8 * (list & 3));
        tail_mask = 0xFFFFFFFFu << (8 * (3 - ((end - 1) & 3)));
        entries = static_cast<uint32_t>(found.size());
        padded = (entries + 7) & ~7u;
        data.reserve(word_count + entries + padded);
        for (uint32_t at = first_word; at < to; at += 4) data.push_back(host_word(ram, at));
        data.front() &= head_mask;
        data[word_count - 1] &= tail_mask;
        data.insert(data.end(), found.begin(), found.end());
        // The bounds entries: whole words, in RAM, and like the list apart
        // from the hit list, so that no hit can change what is read ahead.
        const uint64_t bounds_end = uint64_t{table} + uint64_t{tri_xz_bounds::size} * highest + tri_xz_bounds::size;
        if (entries == 0 || (table & 3) != 0 || table < ram_start || bounds_end > ram_end ||
            meets_hit_list(table, static_cast<uint32_t>(bounds_end - table)) || meets_hit_list(list, end - list)) {
            return true;
        }
        for (const uint32_t i : found) data.push_back(table + tri_xz_bounds::size * i - ram_start);
        while (data.size() < word_count + entries + padded) data.push_back(data.back());
        serves = true;
        return true;
    }
};

// Open addressing on (console memory, list, bounds table); emptied when half
// full, so that a thread's copies stay bounded whatever trees it meets. A
// slot holds its copy's header, so a query reaches the copy's words in two
// steps.
struct Slot {
    uint8_t* rdram = nullptr;
    vaddr list_at = 0, B = 0;
    bool taken = false;
    bool kept = false;  // the copy holds the list's words
    LeafCopy copy;
};

struct LeafCopies {
    std::vector<Slot> slots = std::vector<Slot>(slot_count);
    uint32_t used = 0;

    Slot& slot(uint8_t* rdram, vaddr list_at, vaddr B) {
        for (uint32_t h = ((list_at * 0x9E3779B1u) ^ (B * 0x85EBCA77u)) >> 20;; h = (h + 1) % slot_count) {
            Slot& s = slots[h];
            if (!s.taken) {
                if (++used > slot_count / 2) {
                    for (Slot& e : slots) e = Slot{};
                    used = 1;
                }
                slots[h].rdram = rdram, slots[h].list_at = list_at, slots[h].B = B, slots[h].taken = true;
                return slots[h];
            }
            if (s.list_at == list_at && s.B == B && s.rdram == rdram) return s;
        }
    }
};

// Made at a thread's first query: threads that never ask keep no table.
thread_local std::unique_ptr<LeafCopies> copies;

// Bit k is set when the bounds entry at host offset at[k] holds the point
// with the margin; up to 64 entries, n a multiple of 8.
uint64_t live_near(const uint8_t* ram, const XzMargin& margin, const uint32_t at[], uint32_t n) {
    uint64_t near = 0;
#if defined(__SSE2__)
    for (uint32_t k = 0; k < n; k += 8) {
        // Packing with signed saturation keeps a pair of lanes non-zero when
        // either is, so three packs leave one byte per entry, zero when it
        // passes.
        const auto fail = [&](uint32_t p) {
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ram + at[k + 2 * p]));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ram + at[k + 2 * p + 1]));
            return margin.fails(_mm_unpacklo_epi64(a, b));
        };
        const __m128i pairs = _mm_packs_epi16(_mm_packs_epi16(fail(0), fail(1)), _mm_packs_epi16(fail(2), fail(3)));
        const __m128i entries = _mm_packs_epi16(pairs, pairs);
        const uint32_t passed = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(entries, _mm_setzero_si128())));
        near |= uint64_t{passed & 0xFF} << k;
    }
#else
    for (uint32_t k = 0; k < n; k++) {
        near |= uint64_t{margin.holds(static_cast<int32_t>(host_word(ram, at[k])), static_cast<int32_t>(host_word(ram, at[k] + 4)))} << k;
    }
#endif
    return near;
}

} // namespace

bool copied_leaf_hit_tests(uint8_t* rdram, HitList& hits, int32_t x, int32_t z, vaddr list_at, vaddr T, vaddr B) {
    // Points beyond the reach of s16 bounds are the walk's (it finds nothing).
    const XzMargin margin(x, z);
    if (!margin.reachable()) return false;
    if (copies == nullptr) copies = std::make_unique<LeafCopies>();
    Slot& s = copies->slot(rdram, list_at, B);
    LeafCopy& c = s.copy;
    if (!s.kept || !c.same_list(rdram)) s.kept = c.make(rdram, list_at, B);
    if (!c.serves) return false;
    counts.used++;
    const uint32_t n = c.entries;
    const uint32_t* index = c.index();
    for (uint32_t first = 0; first < n; first += 64) {
        const uint32_t m = std::min<uint32_t>(64, c.padded - first);
        uint64_t near = live_near(rdram, margin, c.bounds_at() + first, m);
        if (first + m > n) near &= ~uint64_t{0} >> (64 - (n - first));
        // The candidates' triangles and corners are asked for together
        // before the first surface test waits on them: only requests, so
        // whatever the words read say, the tests below read what stands.
        for (uint64_t ahead = near; ahead != 0; ahead &= ahead - 1) {
            const vaddr tri = T + collision_tri::size * index[first + static_cast<uint32_t>(std::countr_zero(ahead))];
            if (in_ram(tri, collision_tri::size)) {
                for (uint32_t k = 0; k < 3; k++) {
                    const vaddr corner = read_u32(rdram, tri + 4 * k);
                    if (in_ram(corner, 6)) __builtin_prefetch(rdram + (corner - ram_start));
                }
            }
        }
        for (; near != 0; near &= near - 1) {
            tri_surface_hit(rdram, hits, x, z, index[first + static_cast<uint32_t>(std::countr_zero(near))], T, 0, 0);
        }
    }
    return true;
}

} // namespace game::collision_kit

namespace game {

LeafCopyCounts leaf_copy_counts() { return collision_kit::counts; }

} // namespace game
