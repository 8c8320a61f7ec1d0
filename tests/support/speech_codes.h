#pragma once
// What the speech decoder reads, made for tests and fuzzing: its downloaded
// Huffman tables built from a small code list (the index of tree roots,
// asset 23,4; the direct 8-bit lookup of values and lengths, 23,5; the tree
// of 4-byte two-way nodes, 23,6), and its game data.
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "game/kit.h"
#include "support/bit_writer.h"

namespace test {

// One code: its bits, most significant first, and its values. For the
// quadruple tables 32 and 33, x holds the four values in bits 3..0.
struct SpeechCode {
    uint32_t bits;
    unsigned length;
    int x;
    int y = 0;
};

struct SpeechHuffmanAssets {
    std::vector<uint8_t> index;  // 34 big-endian words: root offsets, 0 for no codes
    std::vector<uint8_t> fast;   // 17,408 bytes
    std::vector<uint8_t> trees;
};

// Tables by number (0..33); the others get no codes. The trees start with
// a spare node so that no root sits at offset 0, which means "no codes".
SpeechHuffmanAssets build_speech_huffman_assets(const std::map<unsigned, std::vector<SpeechCode>>& tables);

// The game data the decoder reads, with the standard's values: band layouts
// of 22.05 kHz for rate 0 (regions, scale-factor bands, the short-block
// reorder list), pre-emphasis, partitions, linbits, alias coefficients, the
// bit rates and sampling rates of the low-sampling-frequency frames, and the
// start-up constants (window steps of pi/36 and pi/12, gain steps of
// 2^-1/2).
void plant_speech_decoder_data(uint8_t* rdram);

// One single-channel 22.05 kHz frame whose main data, padded with zeros to
// main_bytes, is one long-block granule: one pairs table (1 unless given) in
// every big-value region, quadruple table 32, no scale-factor bits,
// main_data_begin 0.
struct SpeechFrame {
    BitWriter granule;
    uint32_t big_values = 0;
    uint32_t global_gain = 210;
    uint32_t bitrate_index = 8;
    uint32_t main_bytes = 131;
    uint32_t table = 1;
};
void put_speech_frame(BitWriter& w, const SpeechFrame& f);

// The three tables as heap blocks from `at` (each behind a 12-byte header
// whose last word is its size, so the decoder can bound its walks) with the
// globals pointing at them, the 32 KB block at pow43, and the start-up
// tables built.
void plant_speech_tables(uint8_t* rdram, recomp_context* ctx, const SpeechHuffmanAssets& tables, game::vaddr at,
                         game::vaddr pow43);

// A read routine (handle, destination, count, offset or -1) -> bytes
// delivered, over the clip last served; enter it under any key.
void serve_speech_clip(std::span<const uint8_t> clip);
void read_served_speech_clip(uint8_t* rdram, recomp_context* ctx);

inline BitWriter& put_code(BitWriter& w, const SpeechCode& c) { return w.put(c.bits, c.length); }

} // namespace test
