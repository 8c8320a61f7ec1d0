#include "tree_copies.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/collision/point_queries.h"
#include "xz_margin.h"

namespace game::collision_kit {

namespace {

namespace tn = collision_tree_node;

// Longer lists are walked: a copy is meant for a tree's leaves.
constexpr uint32_t longest_list = 4096;
// Bigger trees are walked; one that was is tried again after this many
// queries, in case it has been replaced.
constexpr uint32_t most_nodes = 1u << 16;
constexpr uint64_t most_cells = 1u << 18;
constexpr uint32_t idle_queries = 4096;
constexpr uint32_t tree_slots = 4;
constexpr uint32_t ram_bytes = ram_end - ram_start;

thread_local LeafCopyCounts counts;

uint32_t host_word(const uint8_t* rdram, uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, rdram + offset, 4);
    return w;
}

// A node's bytes 4-13 (next, half, cx, cz, child: all the descent reads of
// it) lie in the 16 host bytes from the word holding byte 4. Which host
// words' halves hold them depends on whether the node starts a word or its
// second half (the form); the last host word never holds any, so a copy of
// the 16 bytes keeps their host offset and the form there.
alignas(16) constexpr uint32_t node_masks[2][4] = {
    {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFF0000u, 0},
    {0x0000FFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
};

// Where a node leads: another node (its number), or one of these.
constexpr int32_t to_nothing = -1;  // the walk ends without a leaf
constexpr int32_t to_console = -2;  // the walk reaches a node the copy does not hold
inline int32_t to_leaf(uint32_t n) { return -3 - static_cast<int32_t>(n); }

// One node of a tree's copy: its square (lo <= x <= hi, z alike), where it
// leads when it holds the point (its child, or its leaf) and when not (its
// next node).
struct NodeCopy {
    int32_t lo_x, hi_x, lo_z, hi_z;
    int32_t holding, passing;
};

} // namespace

// A copy of one leaf list: the host words holding its bytes, and its
// entries as blocks of up to eight that follow one another in the table,
// read 64 bytes at a time. What a query reads of it lies in one line and
// one block.
struct alignas(64) LeafListCopy {
    vaddr node = 0;
    bool kept = false;    // the copy holds the list's words
    bool serves = false;  // false when the list is walked instead
    // The words start at first_word (an offset from the start of RAM), in
    // chunks of four, and are kept masked to the bytes that belong to the
    // list: a word's value is the console's big-endian word, so console
    // byte j of a word is bits 31 - 8j .. 24 - 8j.
    uint32_t first_word = 0, chunks = 0;
    // The highest index listed, and the bytes of the table the blocks read.
    uint32_t highest = 0, reach = 0;
    uint32_t block_count = 0;
    // In order: the masks of the first and the last chunk (four words
    // each), the words, and per block the offset of its first entry in the
    // table (a multiple of 8) plus its count less one.
    std::vector<uint32_t> data;

    const uint32_t* first_mask() const { return data.data(); }
    const uint32_t* last_mask() const { return data.data() + 4; }
    const uint32_t* words() const { return data.data() + 8; }
    const uint32_t* blocks() const { return words() + 4 * chunks; }

    bool same_list(const uint8_t* ram) const {
        const uint8_t* at = ram + first_word;
        const uint32_t* w = words();
#if defined(__SSE2__)
        const auto diff = [&](uint32_t c) {
            return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * c)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4 * c)));
        };
        __m128i changed = _mm_and_si128(diff(0), _mm_loadu_si128(reinterpret_cast<const __m128i*>(first_mask())));
        for (uint32_t c = 1; c + 1 < chunks; c++) changed = _mm_or_si128(changed, diff(c));
        if (chunks > 1) {
            changed = _mm_or_si128(changed, _mm_and_si128(diff(chunks - 1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(last_mask()))));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) == 0xFFFF;
#else
        uint32_t changed = 0;
        for (uint32_t j = 0; j < 4 * chunks; j++) {
            const uint32_t mask = j < 4 ? first_mask()[j] : j >= 4 * (chunks - 1) ? last_mask()[j % 4] : ~0u;
            changed |= (host_word(at, 4 * j) ^ w[j]) & mask;
        }
        return changed == 0;
#endif
    }

    // Makes the copy of the list after the leaf from console memory. False
    // when the list's bytes could not be kept (no end within RAM): the copy
    // is made again at every use then.
    bool make(uint8_t* ram) {
        counts.made++;
        serves = false;
        data.clear();
        block_count = 0;
        const vaddr list = node + tn::leaf_list;
        std::vector<uint32_t> found;
        LeafListReader reader{list};
        bool ended = false;
        while (in_ram(reader.at, 2) && found.size() <= longest_list) {
            if (!reader.next(ram)) {
                ended = true;
                break;
            }
            found.push_back(static_cast<uint32_t>(reader.index));
        }
        const vaddr end = reader.at;
        if (!ended || !in_ram(list, end - list)) return false;
        first_word = (list - ram_start) & ~3u;
        const uint32_t to = ((end - ram_start) + 3) & ~3u;
        const uint32_t word_count = (to - first_word) / 4;
        chunks = (word_count + 3) / 4;
        if (first_word + 16 * chunks > ram_bytes) return false;
        const uint32_t head = 0xFFFFFFFFu >> (8 * (list & 3)), tail = 0xFFFFFFFFu << (8 * (3 - ((end - 1) & 3)));
        const auto mask_of = [&](uint32_t j) {
            return j >= word_count ? 0u : (j == 0 ? head : ~0u) & (j == word_count - 1 ? tail : ~0u);
        };
        for (uint32_t k = 0; k < 4; k++) data.push_back(mask_of(k));
        for (uint32_t k = 0; k < 4; k++) data.push_back(mask_of(4 * (chunks - 1) + k));
        for (uint32_t j = 0; j < 4 * chunks; j++) data.push_back(host_word(ram, first_word + 4 * j) & mask_of(j));
        // The entries, read ahead of the surface tests, must lie apart from
        // the hit list like the list itself; the table is checked at use.
        if (found.empty() || meets_hit_list(list, end - list)) return true;
        highest = 0, reach = 0;
        for (size_t k = 0; k < found.size();) {
            uint32_t n = 1;
            while (n < 8 && k + n < found.size() && found[k + n] == found[k] + n) n++;
            const uint32_t from = tri_xz_bounds::size * found[k];
            data.push_back(from | (n - 1));
            block_count++;
            highest = std::max(highest, found[k] + n - 1);
            reach = std::max(reach, from + 64);
            k += n;
        }
        serves = true;
        return true;
    }
};

namespace {

// One axis of a tree's grid: the values where some node's square starts
// or ends (lo, hi + 1), sorted. A point's interval is the number of them at
// or below it. The values are found through buckets of 2^shift from the
// first one, each holding the interval at its start and the offsets of up
// to three values within it.
struct Axis {
    struct Bucket {
        int32_t base, at[3];
    };
    int64_t origin = 0;
    uint32_t shift = 0, intervals = 0;
    std::vector<Bucket> buckets;

    // False when the values lie too close for the buckets.
    bool make(std::vector<int32_t> values) {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        intervals = static_cast<uint32_t>(values.size()) + 1;
        origin = values.front();
        const int64_t span = int64_t{values.back()} - origin + 1;
        for (shift = 16;; shift--) {
            const uint64_t count = static_cast<uint64_t>((span >> shift) + 1);
            if (count > (1u << 16)) return false;
            buckets.assign(count, Bucket{0, {INT32_MAX, INT32_MAX, INT32_MAX}});
            std::vector<uint32_t> held(count, 0);
            bool fits = true;
            for (size_t k = 0; k < values.size() && fits; k++) {
                const uint64_t j = static_cast<uint64_t>(values[k] - origin) >> shift;
                if (held[j] == 3) fits = false;
                else buckets[j].at[held[j]++] = static_cast<int32_t>(values[k] - origin - static_cast<int64_t>(j << shift));
            }
            if (fits) {
                int32_t below = 0;
                for (uint64_t j = 0; j < count; j++) buckets[j].base = below, below += static_cast<int32_t>(held[j]);
                return true;
            }
            if (shift == 0) return false;
        }
    }

    uint32_t interval(int32_t v) const {
        const int64_t d = int64_t{v} - origin;
        if (d < 0) return 0;
        const uint64_t j = static_cast<uint64_t>(d) >> shift;
        if (j >= buckets.size()) return intervals - 1;
        const Bucket& b = buckets[j];
        const int32_t in = static_cast<int32_t>(d - static_cast<int64_t>(j << shift));
        return static_cast<uint32_t>(b.base + (in >= b.at[0]) + (in >= b.at[1]) + (in >= b.at[2]));
    }
};

// A copy of one tree: its nodes (the root first), the bytes each was copied
// from, its leaves, and a grid of the plane whose cells no node's square
// edge crosses, so that every point of a cell walks the same nodes to the
// same end. A cell's walk is found at the first query in it and kept: the
// nodes it passed, and where it ends.
struct TreeCopy {
    uint8_t* rdram = nullptr;
    vaddr root = 0;
    bool usable = false;
    uint32_t idle = 0;
    std::vector<NodeCopy> nodes;
    std::vector<std::array<uint32_t, 4>> bytes;
    std::vector<LeafListCopy> leaves;
    Axis xs, zs;
    // Per cell the path's end (high half) and its offset + 1 (low half); 0
    // not yet walked. A path is the count of nodes passed, then the bytes
    // of the nodes as copied, so that its check reads the copy in order.
    std::vector<uint64_t> grid;
    std::vector<std::array<uint32_t, 4>> paths;
    std::unordered_map<std::string, uint32_t> path_of;

    // A node the copy holds: its 20 bytes from the start, the 16 read from
    // its byte 4's word included, lie in RAM, at an even address.
    static bool held(vaddr n) { return (n & 1) == 0 && in_ram(n, 20); }

    void make(uint8_t* ram, vaddr at) {
        counts.trees++;
        rdram = ram, root = at, usable = false;
        nodes.clear(), bytes.clear(), leaves.clear(), grid.clear(), paths.clear(), path_of.clear();
        std::unordered_map<vaddr, int32_t> node_of;
        std::vector<vaddr> found;
        const auto node_at = [&](vaddr n) {
            if (!held(n)) return to_console;
            const auto [it, fresh] = node_of.try_emplace(n, static_cast<int32_t>(found.size()));
            if (fresh) found.push_back(n);
            return it->second;
        };
        if (node_at(at) != 0) return;
        std::vector<int32_t> x_edges, z_edges;
        for (size_t k = 0; k < found.size(); k++) {
            if (found.size() > most_nodes) return;
            const vaddr n = found[k];
            const int32_t half = read_u16(ram, n + 6), cx = read_s16(ram, n + 8), cz = read_s16(ram, n + 10);
            const int16_t child = read_s16(ram, n + tn::child.offset), next = read_s16(ram, n + tn::next.offset);
            NodeCopy c{cx - half, cx + half, cz - half, cz + half, 0, 0};
            if (child != 0) {
                c.holding = node_at(n + static_cast<vaddr>(child));
            } else {
                c.holding = to_leaf(static_cast<uint32_t>(leaves.size()));
                leaves.emplace_back().node = n;
            }
            c.passing = next == 0 ? to_nothing : node_at(n + static_cast<vaddr>(next));
            nodes.push_back(c);
            const vaddr word = (n + 4) & ~3u;
            const uint32_t form = (n & 2) >> 1;
            std::array<uint32_t, 4>& b = bytes.emplace_back();
            for (uint32_t w = 0; w < 3; w++) b[w] = read_u32(ram, word + 4 * w) & node_masks[form][w];
            b[3] = (word - ram_start) | form;
            x_edges.push_back(c.lo_x), x_edges.push_back(c.hi_x + 1);
            z_edges.push_back(c.lo_z), z_edges.push_back(c.hi_z + 1);
        }
        usable = true;
        if (xs.make(x_edges) && zs.make(z_edges) && uint64_t{xs.intervals} * zs.intervals <= most_cells) {
            grid.assign(uint64_t{xs.intervals} * zs.intervals, 0);
        }
    }

    // Walks the copy for (x, z): where the walk ends (to_nothing,
    // to_console or a leaf), and the nodes passed on the way after `out`.
    int32_t walk(int32_t x, int32_t z, std::vector<uint32_t>& out) const {
        int32_t n = 0;
        for (size_t steps = 0; n >= 0; steps++) {
            // More steps than nodes is a cycle, which the walk of console
            // memory repeats as it does.
            if (steps > nodes.size()) return to_console;
            const NodeCopy& c = nodes[static_cast<uint32_t>(n)];
            out.push_back(static_cast<uint32_t>(n));
            n = c.lo_x <= x && x <= c.hi_x && c.lo_z <= z && z <= c.hi_z ? c.holding : c.passing;
        }
        return n;
    }

    // The path of the cell holding (x, z), walked at the cell's first query,
    // and where it ends.
    const std::array<uint32_t, 4>* path(int32_t x, int32_t z, int32_t& end) {
        const uint32_t cell = xs.interval(x) * zs.intervals + zs.interval(z);
        if (const uint64_t known = grid[cell]; known != 0) {
            end = static_cast<int32_t>(known >> 32);
            return paths.data() + static_cast<uint32_t>(known) - 1;
        }
        std::vector<uint32_t> p{0};
        end = walk(x, z, p);
        p[0] = static_cast<uint32_t>(p.size() - 1);
        const std::string key(reinterpret_cast<const char*>(p.data()), 4 * p.size());
        const auto [it, fresh] = path_of.try_emplace(key, static_cast<uint32_t>(paths.size()));
        if (fresh) {
            paths.push_back({p[0], 0, 0, 0});
            for (size_t k = 1; k < p.size(); k++) paths.push_back(bytes[p[k]]);
        }
        grid[cell] = uint64_t{static_cast<uint32_t>(end)} << 32 | (it->second + 1);
        return paths.data() + it->second;
    }

    // Whether the nodes are as copied: by their numbers, or by their
    // bytes as copied (a path's).
    bool same_nodes(const uint32_t* id, uint32_t n) const {
        return same_bytes(n, [&](uint32_t k) -> const std::array<uint32_t, 4>& { return bytes[id[k]]; });
    }
    bool same_nodes(const std::array<uint32_t, 4>* copied, uint32_t n) const {
        return same_bytes(n, [&](uint32_t k) -> const std::array<uint32_t, 4>& { return copied[k]; });
    }

    template <typename Copied>
    bool same_bytes(uint32_t n, const Copied& copied) const {
        const uint8_t* ram = rdram;
#if defined(__SSE2__)
        __m128i changed = _mm_setzero_si128();
        for (uint32_t k = 0; k < n; k++) {
            const std::array<uint32_t, 4>& b = copied(k);
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ram + (b[3] & ~3u)));
            const __m128i diff = _mm_xor_si128(now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data())));
            changed = _mm_or_si128(changed, _mm_and_si128(diff, _mm_load_si128(reinterpret_cast<const __m128i*>(node_masks[b[3] & 1]))));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) == 0xFFFF;
#else
        uint32_t changed = 0;
        for (uint32_t k = 0; k < n; k++) {
            const std::array<uint32_t, 4>& b = copied(k);
            for (uint32_t w = 0; w < 3; w++) changed |= (host_word(ram, (b[3] & ~3u) + 4 * w) ^ b[w]) & node_masks[b[3] & 1][w];
        }
        return changed == 0;
#endif
    }
};

// Made at a thread's first query: threads that never ask keep no copies.
struct TreeCopies {
    TreeCopy trees[tree_slots];
    uint32_t last = 0, victim = 0;

    TreeCopy& find(uint8_t* rdram, vaddr root) {
        if (trees[last].rdram == rdram && trees[last].root == root) return trees[last];
        for (uint32_t k = 0; k < tree_slots; k++) {
            if (trees[k].rdram == rdram && trees[k].root == root) return trees[last = k];
        }
        last = victim;
        victim = (victim + 1) % tree_slots;
        trees[last].make(rdram, root);
        return trees[last];
    }
};

thread_local std::unique_ptr<TreeCopies> copies;

} // namespace

namespace {

// Asks for the lines of the table at B that the list's entries fill, the
// list's bytes and the rest of its copy, ahead of the checks of the nodes
// and the list: only requests.
void ask_for_bounds(const uint8_t* rdram, const LeafListCopy& list, vaddr B) {
    if (!list.serves) return;
    for (uint32_t at = 0; at < 16 * list.chunks; at += 64) __builtin_prefetch(rdram + list.first_word + at);
    const uint8_t* table = rdram + (B - ram_start);
    const uint32_t* blocks = list.blocks();
    for (uint32_t k = 0; k < list.block_count; k++) {
        const uint32_t from = blocks[k] & ~7u;
        __builtin_prefetch(table + from);
        __builtin_prefetch(table + from + tri_xz_bounds::size * (blocks[k] & 7));
    }
}

} // namespace

bool copied_leaf_holding(uint8_t* rdram, vaddr root, int32_t x, int32_t z, vaddr B, vaddr& leaf, LeafListCopy*& list) {
    if (copies == nullptr) copies = std::make_unique<TreeCopies>();
    TreeCopy& t = copies->find(rdram, root);
    if (!t.usable) {
        if (t.idle > 0) {
            t.idle--;
            return false;
        }
        t.make(rdram, root);
        if (!t.usable) {
            t.idle = idle_queries;
            return false;
        }
    }
    int32_t end;
    bool same;
    if (!t.grid.empty()) {
        const std::array<uint32_t, 4>* p = t.path(x, z, end);
        if (end <= to_leaf(0) && (B & 3) == 0 && B >= ram_start) ask_for_bounds(rdram, t.leaves[static_cast<uint32_t>(-3 - end)], B);
        same = t.same_nodes(p + 1, (*p)[0]);
    } else {
        thread_local std::vector<uint32_t> passed;
        passed.clear();
        end = t.walk(x, z, passed);
        same = t.same_nodes(passed.data(), static_cast<uint32_t>(passed.size()));
    }
    if (!same) {
        // The tree changed under the copy: this query walks, the next one
        // finds a fresh copy.
        t.make(rdram, root);
        return false;
    }
    if (end == to_console) return false;
    counts.descents++;
    if (end == to_nothing) {
        leaf = 0, list = nullptr;
        return true;
    }
    list = &t.leaves[static_cast<uint32_t>(-3 - end)];
    leaf = list->node;
    return true;
}

bool copied_leaf_hit_tests(uint8_t* rdram, LeafListCopy& list, HitList& hits, int32_t x, int32_t z, vaddr T, vaddr B) {
    // Points beyond the reach of s16 bounds are the walk's (it finds nothing).
    const XzMargin margin(x, z);
    if (!margin.reachable()) return false;
    if (!list.kept || !list.same_list(rdram)) list.kept = list.make(rdram);
    if (!list.serves) return false;
    // The table in whole words, what the blocks read of it in RAM, and the
    // listed entries apart from the hit list, so that no hit can change
    // what is read ahead.
    if ((B & 3) != 0 || B < ram_start || uint64_t{B} + list.reach > ram_end ||
        meets_hit_list(B, tri_xz_bounds::size * (list.highest + 1))) {
        return false;
    }
    counts.used++;
    const uint8_t* table = rdram + (B - ram_start);
    const uint32_t* blocks = list.blocks();
    const uint32_t count = list.block_count;
    // The table index of entry j of block b.
    const auto entry = [&](uint32_t b, uint32_t j) { return (blocks[b] & ~7u) / tri_xz_bounds::size + j; };
    for (uint32_t first = 0; first < count; first += 8) {
        // Bit 8k + j for entry j of block first + k when it passes.
        uint64_t near = 0;
        const uint32_t end = std::min(count, first + 8);
        for (uint32_t b = first; b < end; b++) {
            const uint8_t* at = table + (blocks[b] & ~7u);
            const uint32_t listed = (2u << (blocks[b] & 7)) - 1;
#if defined(__SSE2__)
            // Packing with signed saturation keeps a pair of lanes non-zero
            // when either is, so three packs leave one byte per entry, zero
            // when it passes.
            const auto fail = [&](uint32_t k) { return margin.fails(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k))); };
            const __m128i two = _mm_packs_epi16(_mm_packs_epi16(fail(0), fail(1)), _mm_packs_epi16(fail(2), fail(3)));
            const __m128i one = _mm_packs_epi16(two, two);
            const uint32_t passed = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(one, _mm_setzero_si128())));
#else
            uint32_t passed = 0;
            for (uint32_t e = 0; e < 8; e++) {
                passed |= uint32_t{margin.holds(static_cast<int32_t>(host_word(at, 8 * e)), static_cast<int32_t>(host_word(at, 8 * e + 4)))} << e;
            }
#endif
            // The passing entries' triangles are asked for at once, ahead
            // of the reads of their corner references below.
            for (uint32_t ahead = passed & listed; ahead != 0; ahead &= ahead - 1) {
                const vaddr tri = T + collision_tri::size * entry(b, static_cast<uint32_t>(std::countr_zero(ahead)));
                if (in_ram(tri, collision_tri::size)) __builtin_prefetch(rdram + (tri - ram_start));
            }
            near |= uint64_t{passed & listed} << (8 * (b - first));
        }
        const auto index = [&](uint64_t bits) {
            const uint32_t e = static_cast<uint32_t>(std::countr_zero(bits));
            return entry(first + e / 8, e % 8);
        };
        // The candidates' triangles and corners are asked for together
        // before the first surface test waits on them: only requests, so
        // whatever the words read say, the tests read what stands.
        for (uint64_t ahead = near; ahead != 0; ahead &= ahead - 1) {
            const vaddr tri = T + collision_tri::size * index(ahead);
            if (in_ram(tri, collision_tri::size)) {
                for (uint32_t c = 0; c < 3; c++) {
                    const vaddr corner = read_u32(rdram, tri + 4 * c);
                    if (in_ram(corner, 6)) __builtin_prefetch(rdram + (corner - ram_start));
                }
            }
        }
        for (; near != 0; near &= near - 1) tri_surface_hit(rdram, hits, x, z, index(near), T, 0, 0);
    }
    return true;
}

} // namespace game::collision_kit

namespace game {

LeafCopyCounts leaf_copy_counts() { return collision_kit::counts; }

} // namespace game
