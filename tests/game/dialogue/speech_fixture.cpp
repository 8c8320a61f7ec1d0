#include "speech_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/frame.h"
#include "game/kernel/external_routines.h"
#include "game/kernel/heap.h"
#include "support/game_heap.h"

namespace test {

namespace at = game::dialogue_at;
namespace sg = game::speech_globals;

void SpeechFixture::SetUp() {
    GameFixture::SetUp();
    enter_game_routines();
    start_game_heap(rdram, &ctx, neighbours, 0x40000);
    // The free figure once an aligned block has come and gone: its alignment
    // gap at the heap's start is not given back.
    game::heap::free(rdram, &ctx, game::heap::alloc(rdram, &ctx, {16, game::heap::Owner::level, game::heap::Align::mode2}));
    heap_free_at_start = game_heap_largest_free(rdram);
    neighbours.fake(game::at::set_interrupt_mask_recomp);
    neighbours.fake(game::at::dcache_invalidate_recomp);
    neighbours.fake(at::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
    // The Huffman assets: the index holds offsets into the tree table.
    neighbours.fake(at::asset_load, [this](uint8_t* r, recomp_context* c) {
        const uint32_t asset = game::arg_word(r, c, 3);
        c->r2 = 0;
        if (std::find(missing_assets.begin(), missing_assets.end(), asset) != missing_assets.end()) return;
        game::vaddr block;
        if (!huffman.index.empty()) {
            const std::vector<uint8_t>& bytes = asset == 4 ? huffman.index : asset == 5 ? huffman.fast : huffman.trees;
            block = game::heap::alloc(r, c, {static_cast<uint32_t>(bytes.size()), game::heap::Owner::level});
            game::write_bytes(r, block, bytes.data(), bytes.size());
        } else {
            const uint32_t bytes = asset == 4 ? 4 * sg::huff_index_words : huff_trees_bytes;
            block = game::heap::alloc(r, c, {bytes, game::heap::Owner::level});
            for (uint32_t i = 0; i < bytes; i += 4) game::write_u32(r, block + i, asset == 4 ? 8 * (i / 4) : 0);
        }
        loaded_assets.push_back(block);
        c->r2 = game::reg_of(block);
    });
    write_u32(at::audio_synth, synth_record);
    write_u32(synth_record + at::synth_dma_factory, dma_factory);
    neighbours.fake(dma_factory, game::reg_of(dma_routine));
    neighbours.fake(dma_routine, [this](uint8_t*, recomp_context* c) {
        c->r2 = dma_fails ? 0 : game::reg_of(clip_ram - game::ram_start + (U32(c->r4) - clip_rom));
    });
    neighbours.clear_calls();
}

void SpeechFixture::plant_clip(const std::vector<uint8_t>& bytes) {
    game::write_bytes(rdram, clip_ram, bytes.data(), bytes.size());
    write_u32(field(game::voice_stream_record::rom_base), clip_rom);
    write_u32(field(game::voice_stream_record::length), static_cast<uint32_t>(bytes.size()));
    write_u32(field(game::voice_stream_record::position), 0);
}

void SpeechFixture::plant_table_data(float tolerance) {
    constexpr float pi = std::numbers::pi_v<float>;
    const float steps[5] = {pi / 36, pi / 36, pi / 12, pi / 12, pi / 36};
    for (uint32_t i = 0; i < 5; i++) write_f32(sg::window_steps + 4 * i, steps[i]);
    write_f32(sg::cube_root_tolerance, tolerance);
    write_f32(sg::sf_gain_first, 2.0f);
    write_f32(sg::sf_gain_step, 0.5f);
}

namespace {

// The standard's low-sampling-frequency bands at 22.05 kHz.
constexpr int16_t long_bounds[23] = {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
                                     116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576};
constexpr int16_t short_bounds[14] = {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192};
constexpr uint32_t pretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
constexpr uint32_t linbits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
constexpr uint32_t partitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},   {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}}};
constexpr double alias_c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

} // namespace

void SpeechFixture::plant_decoder(const SpeechHuffmanAssets& assets) {
    plant_table_data();
    write_f32(sg::sf_gain_first, static_cast<float>(std::sqrt(0.5)));
    write_f32(sg::sf_gain_step, static_cast<float>(std::sqrt(0.5)));
    for (uint32_t b = 0; b < 23; b++) write_u16(sg::speech_sfb_bounds + 2 * b, static_cast<uint16_t>(long_bounds[b]));
    for (uint32_t b = 0; b < 14; b++) write_u16(sg::speech_sfb_bounds + 46 + 2 * b, static_cast<uint16_t>(short_bounds[b]));
    for (uint32_t b = 0; b < 22; b++) write_u16(sg::speech_region_long_ends + 2 * b, static_cast<uint16_t>(long_bounds[b + 1] - 1));
    for (uint32_t b = 0; b < 13; b++) write_u8(sg::speech_region_short_ends + b, static_cast<uint8_t>(short_bounds[b + 1] - 1));
    for (uint32_t b = 0; b < 22; b++) write_u32(sg::speech_pretab + 4 * b, pretab[b]);
    for (uint32_t t = 0; t < 32; t++) write_u32(sg::speech_linbits_table + 4 * t, linbits[t]);
    for (uint32_t i = 0; i < 72; i++) write_u32(sg::speech_lsf_sfb_partitions + 4 * i, (&partitions[0][0][0])[i]);
    for (uint32_t k = 0; k < 8; k++) {
        const double root = std::sqrt(1.0 + alias_c[k] * alias_c[k]);
        write_f32(sg::speech_alias_cs + 4 * k, static_cast<float>(1.0 / root));
        write_f32(sg::speech_alias_ca + 4 * k, static_cast<float>(alias_c[k] / root));
    }
    // Short line i = 3 x bound b + w x width + k goes to subband f / 6, window w.
    for (uint32_t b = 0; b < 13; b++) {
        const uint32_t width = static_cast<uint32_t>(short_bounds[b + 1] - short_bounds[b]);
        for (uint32_t w = 0; w < 3; w++) {
            for (uint32_t k = 0; k < width; k++) {
                const uint32_t line = 3 * static_cast<uint32_t>(short_bounds[b]) + w * width + k;
                const uint32_t f = static_cast<uint32_t>(short_bounds[b]) + k;
                write_u16(sg::speech_reorder_table + 2 * line, static_cast<uint16_t>(18 * (f / 6) + 6 * w + f % 6));
            }
        }
    }
    huffman = assets;
    const char* names[3] = {"index", "fast", "trees"};
    const game::vaddr globals[3] = {sg::speech_huff_index, sg::speech_huff_fast, sg::speech_huff_trees};
    for (uint32_t i = 0; i < 3; i++) {
        const game::vaddr block = U32(game::call_address(rdram, &ctx, at::asset_load, 0u, 2u, sg::huffman_asset_group, sg::huffman_assets[i]));
        ASSERT_NE(block, 0u) << names[i];
        write_u32(globals[i], block);
    }
    const game::vaddr pow43 = game::heap::alloc(rdram, &ctx, {sg::pow43_block_bytes, game::heap::Owner::level});
    write_u32(sg::speech_pow43_block, pow43);
    call(game::speech_decoder_build_tables);
}

} // namespace test
