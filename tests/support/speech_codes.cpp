/*
 * Supplies a speech decoder with test input: Huffman tables, encoded frames, numeric tables and a
 * clip to read. build_speech_huffman_assets turns code lists into three byte blocks, which
 * plant_speech_tables copies to console memory and publishes through globals before it calls the
 * game's table builder. plant_speech_decoder_data writes the fixed numeric tables. The clip
 * functions share a file-level span and position: serve_speech_clip sets both, and
 * read_served_speech_clip moves the position on.
 */
#include "support/speech_codes.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

#include "game/dialogue/speech.h"

namespace test {

namespace sg = game::speech_globals;

namespace {

// The standard's low-sampling-frequency bands at 22.05 kHz.
constexpr int16_t long_bounds[23] = {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
                                     116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576};
// Bounds within a single window: three windows of 192 lines make up the 576 lines of a granule.
constexpr int16_t short_bounds[14] = {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192};
constexpr uint32_t pretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// Extra bits that follow a Huffman value of 15, by table number; tables below 16 have none.
constexpr uint32_t linbits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
// Band counts of four groups, for six rows and three block kinds. In each row the groups add up to
// 21 for long blocks, 36 for short ones (12 bands in 3 windows) and 33 for mixed ones (6 long,
// then 9 in 3 windows), which is a quick check after an edit.
constexpr uint32_t partitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},   {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};
constexpr double alias_c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

constexpr unsigned tables_count = 34;
// Equals 34 x 256: the fast block holds 256 value bytes per table, then 256 length bytes per
// table. It has to change together with tables_count.
constexpr size_t lengths_at = 8704;

// Children are indices into the node vector, with -1 for none; x and y count only in a leaf.
struct Node {
    int child[2] = {-1, -1};
    bool leaf = false;
    int x = 0, y = 0;
};

// The codes as a binary trie, root first.
std::vector<Node> trie(const std::vector<SpeechCode>& codes) {
    std::vector<Node> nodes(1);
    for (const SpeechCode& c : codes) {
        int at = 0;
        // Walks the code from its highest used bit down: bits 011 with length 3 lead to child 0,
        // then 1, then 1. Nodes are addressed by index because emplace_back may move the vector's
        // storage.
        for (unsigned i = c.length; i-- > 0;) {
            const unsigned bit = (c.bits >> i) & 1;
            if (nodes[at].child[bit] < 0) {
                nodes[at].child[bit] = static_cast<int>(nodes.size());
                nodes.emplace_back();
            }
            at = nodes[at].child[bit];
        }
        nodes[at].leaf = true;
        nodes[at].x = c.x;
        nodes[at].y = c.y;
    }
    return nodes;
}

void put_word(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

} // namespace

SpeechHuffmanAssets build_speech_huffman_assets(const std::map<unsigned, std::vector<SpeechCode>>& tables) {
    SpeechHuffmanAssets a;
    a.index.assign(4 * tables_count, 0);
    a.fast.assign(2 * lengths_at, 0);
    // Four filler bytes keep offset 0 free. The first table's root lands at 4, so an index word of
    // 0 marks a table that is absent from the map.
    a.trees.assign(4, 0);
    for (const auto& [t, codes] : tables) {
        const std::vector<Node> nodes = trie(codes);
        // Breadth first, so that every child lies after its parent.
        std::vector<int> order, place(nodes.size());
        std::deque<int> queue{0};
        while (!queue.empty()) {
            const int n = queue.front();
            queue.pop_front();
            // A node's place is its position in the output. The whole order is settled before
            // writing starts, because a parent stores distances to children that come after it.
            place[n] = static_cast<int>(order.size());
            order.push_back(n);
            for (const int c : nodes[n].child) {
                if (c >= 0) queue.push_back(c);
            }
        }
        const size_t root = a.trees.size();
        put_word(a.index, 4 * t, static_cast<uint32_t>(root));
        for (const int n : order) {
            const Node& node = nodes[n];
            uint8_t bytes[4] = {0, 0, static_cast<uint8_t>(node.x), static_cast<uint8_t>(node.y)};
            if (!node.leaf) {
                // Links are distances counted in four-byte nodes, not in bytes, and 0 can mean no
                // child because a child lies behind its parent. A distance has to fit in one byte,
                // so a wide tree must keep parent and child within 255 nodes.
                for (int b = 0; b < 2; b++) bytes[b] = static_cast<uint8_t>(node.child[b] < 0 ? 0 : place[node.child[b]] - place[n]);
                // Marks an inner node in the byte where a leaf keeps x, so a leaf's x must not be
                // 0xFF.
                bytes[2] = 0xFF;
                bytes[3] = 0;
            }
            a.trees.insert(a.trees.end(), bytes, bytes + 4);
        }
        for (const SpeechCode& c : codes) {
            // Longer codes leave their fast entries at length 0 and can be found through the tree
            // alone.
            if (c.length > 8) continue;
            const unsigned free_bits = 8 - c.length;
            // Fills an entry for each byte that begins with the code. Bits 101 with length 3 leave
            // 5 free bits and cover the 32 entries 0xA0 to 0xBF; x = 2 and y = 1 are stored there
            // as 0x12.
            for (unsigned rest = 0; rest < (1u << free_bits); rest++) {
                const unsigned w = c.bits << free_bits | rest;
                a.fast[256 * t + w] = static_cast<uint8_t>((c.x & 15) | (c.y & 15) << 4);
                a.fast[lengths_at + 256 * t + w] = static_cast<uint8_t>(c.length);
            }
        }
    }
    return a;
}

// Writes a 4-byte header, 9 bytes of side information and the main data, for one mono granule at
// 22.05 kHz. The field widths add up to whole bytes, so the main data starts on a byte boundary if
// the writer did.
void put_speech_frame(BitWriter& w, const SpeechFrame& f) {
    w.bytes({0xFF, 0xF3}).put(f.bitrate_index, 4).put(0, 2).put(0, 1).put(0, 1).put(3, 2).put(0, 2).put(0, 1).put(0, 1).put(0, 2);
    w.put(0, 8).put(0, 1);  // main_data_begin, private bit
    // The length is the granule's exact bit count, taken before the alignment below, so padding is
    // not counted as code bits. The field has 12 bits, which limits a granule to 4095.
    w.put(static_cast<uint32_t>(f.granule.bits()), 12).put(f.big_values, 9).put(f.global_gain, 8).put(0, 9).put(0, 1);
    w.put(f.table, 5).put(f.table, 5).put(f.table, 5).put(7, 4).put(7, 3).put(0, 1).put(0, 1);
    BitWriter main = f.granule;
    main.align();
    for (const uint8_t b : main.data()) w.put(b, 8);
    // Pads up to main_bytes; a granule that is already longer is written whole, not cut.
    for (size_t i = main.data().size(); i < f.main_bytes; i++) w.put(0, 8);
}

void plant_speech_tables(uint8_t* rdram, recomp_context* ctx, const SpeechHuffmanAssets& tables, game::vaddr at,
                         game::vaddr pow43) {
    const std::vector<uint8_t>* parts[3] = {&tables.index, &tables.fast, &tables.trees};
    const game::vaddr globals[3] = {sg::speech_huff_index, sg::speech_huff_fast, sg::speech_huff_trees};
    for (int i = 0; i < 3; i++) {
        const uint32_t size = static_cast<uint32_t>(parts[i]->size());
        game::write_u32(rdram, at + 8, size);
        game::write_bytes(rdram, at + 12, parts[i]->data(), size);
        game::write_u32(rdram, globals[i], at + 12);
        // Steps over the 12-byte lead and the data rounded up to 16: the index block of 136 bytes
        // takes 12 + 144 = 156. The globals point at the data behind the lead, not at the lead.
        at += 12 + (size + 15) / 16 * 16;
    }
    game::write_u32(rdram, sg::speech_pow43_block, pow43);
    game::call(rdram, ctx, game::speech_decoder_build_tables);
}

namespace {
// A view, not a copy: the clip's bytes must outlive the reads.
std::span<const uint8_t> served_clip;
size_t served_position = 0;
} // namespace

void serve_speech_clip(std::span<const uint8_t> clip) {
    served_clip = clip;
    served_position = 0;
}

// Takes the destination from r5, the byte count from r6 and the offset from r7, and returns the
// number of bytes copied in r2.
void read_served_speech_clip(uint8_t* rdram, recomp_context* ctx) {
    const int32_t offset = S32(ctx->r7);
    // Offset -1 continues where the last read stopped; another negative offset goes to the end,
    // and one past the end is clamped. The position thus stays within the clip, and the
    // subtraction below cannot wrap. At position 90 of 100, a request for 32 bytes yields 10, and
    // the next one yields 0.
    if (offset != -1) served_position = offset < 0 ? served_clip.size() : std::min<size_t>(static_cast<size_t>(offset), served_clip.size());
    const size_t n = std::min<size_t>(U32(ctx->r6), served_clip.size() - served_position);
    game::write_bytes(rdram, U32(ctx->r5), served_clip.data() + served_position, n);
    served_position += n;
    ctx->r2 = static_cast<gpr>(n);
}

void plant_speech_decoder_data(uint8_t* rdram) {
    constexpr double pi = std::numbers::pi;
    const double steps[5] = {pi / 36, pi / 36, pi / 12, pi / 12, pi / 36};
    for (uint32_t i = 0; i < 5; i++) game::write_f32(rdram, sg::window_steps + 4 * i, static_cast<float>(steps[i]));
    game::write_f32(rdram, sg::cube_root_tolerance, 1e-9f);
    game::write_f32(rdram, sg::sf_gain_first, static_cast<float>(std::sqrt(0.5)));
    game::write_f32(rdram, sg::sf_gain_step, static_cast<float>(std::sqrt(0.5)));
    for (uint32_t b = 0; b < 23; b++) game::write_u16(rdram, sg::speech_sfb_bounds + 2 * b, static_cast<uint16_t>(long_bounds[b]));
    // The short bounds follow the 23 long ones, which take 46 bytes.
    for (uint32_t b = 0; b < 14; b++) game::write_u16(rdram, sg::speech_sfb_bounds + 46 + 2 * b, static_cast<uint16_t>(short_bounds[b]));
    for (uint32_t b = 0; b < 22; b++) game::write_u16(rdram, sg::speech_region_long_ends + 2 * b, static_cast<uint16_t>(long_bounds[b + 1] - 1));
    for (uint32_t b = 0; b < 13; b++) game::write_u8(rdram, sg::speech_region_short_ends + b, static_cast<uint8_t>(short_bounds[b + 1] - 1));
    for (uint32_t b = 0; b < 22; b++) game::write_u32(rdram, sg::speech_pretab + 4 * b, pretab[b]);
    for (uint32_t t = 0; t < 32; t++) game::write_u32(rdram, sg::speech_linbits_table + 4 * t, linbits[t]);
    // Frames of the low sampling frequencies (id 0): at a sampling rate of 0
    // a frame's length cannot be worked out and no clip plays.
    const uint32_t kbits[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    for (uint32_t i = 0; i < 15; i++) game::write_u32(rdram, sg::speech_bitrate_table + 4 * i, 1000 * kbits[i]);
    const uint32_t rates[3] = {22050, 24000, 16000};
    for (uint32_t i = 0; i < 3; i++) game::write_u32(rdram, sg::speech_rate_table + 4 * i, rates[i]);
    for (uint32_t i = 0; i < 72; i++) game::write_u32(rdram, sg::speech_lsf_sfb_partitions + 4 * i, (&partitions[0][0][0])[i]);
    for (uint32_t k = 0; k < 8; k++) {
        // Dividing by this root makes the squares of each pair sum to 1: -0.6 gives about 0.857
        // and -0.514.
        const double root = std::sqrt(1.0 + alias_c[k] * alias_c[k]);
        game::write_f32(rdram, sg::speech_alias_cs + 4 * k, static_cast<float>(1.0 / root));
        game::write_f32(rdram, sg::speech_alias_ca + 4 * k, static_cast<float>(alias_c[k] / root));
    }
    // Short line i = 3 x bound b + w x width + k goes to subband f / 6, window w.
    for (uint32_t b = 0; b < 13; b++) {
        const uint32_t width = static_cast<uint32_t>(short_bounds[b + 1] - short_bounds[b]);
        for (uint32_t w = 0; w < 3; w++) {
            for (uint32_t k = 0; k < width; k++) {
                const uint32_t line = 3 * static_cast<uint32_t>(short_bounds[b]) + w * width + k;
                const uint32_t f = static_cast<uint32_t>(short_bounds[b]) + k;
                game::write_u16(rdram, sg::speech_reorder_table + 2 * line, static_cast<uint16_t>(18 * (f / 6) + 6 * w + f % 6));
            }
        }
    }
}

} // namespace test
