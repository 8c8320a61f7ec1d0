/*
 * Starts the game heap, swaps the routines around the speech code for fakes and writes the game
 * data that tests ask for. SetUp must run first: plant_decoder allocates from its heap and gets
 * its Huffman blocks through the asset_load fake installed there. That fake serves the huffman
 * member once it is filled and placeholder blocks before that, and logs the blocks it hands out in
 * loaded_assets.
 */
#include "speech_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/sections/console_library.h"
#include "support/game_heap.h"

namespace test {

namespace at = game::dialogue_at;
namespace sg = game::speech_globals;

void SpeechFixture::SetUp() {
    CartridgeFixture::SetUp();
    enter_game_routines();
    start_game_heap(rdram, &ctx, neighbours, 0x40000);
    // The free figure once an aligned block has come and gone: its alignment
    // gap at the heap's start is not given back.
    game::heap::free(rdram, &ctx, game::heap::alloc(rdram, &ctx, {16, game::heap::Owner::level, game::heap::Align::mode2}));
    heap_free_at_start = game_heap_largest_free(rdram);
    neighbours.fake(game::fn::set_interrupt_mask_recomp);
    neighbours.fake(game::fn::dcache_invalidate_recomp);
    neighbours.fake(game::fn::sinf, [](uint8_t*, recomp_context* c) { c->f0.fl = std::sin(c->f12.fl); });
    // The Huffman assets: the index holds offsets into the tree table.
    neighbours.fake(game::fn::asset_load, [this](uint8_t* r, recomp_context* c) {
        // The asset number is the fourth argument, as in plant_decoder's own call. The result is
        // zeroed first so that an asset listed as missing returns null and allocates nothing.
        const uint32_t asset = game::arg_word(r, c, 3);
        c->r2 = 0;
        if (std::find(missing_assets.begin(), missing_assets.end(), asset) != missing_assets.end()) return;
        game::vaddr block;
        if (!huffman.index.empty()) {
            const std::vector<uint8_t>& bytes = asset == 4 ? huffman.index : asset == 5 ? huffman.fast : huffman.trees;
            block = game::heap::alloc(r, c, {static_cast<uint32_t>(bytes.size()), game::heap::Owner::level});
            game::write_bytes(r, block, bytes.data(), bytes.size());
        } else {
            // Placeholder contents: word i of the index is 8 * i, so entry 3 holds offset 24, and
            // the other assets are zeros.
            const uint32_t bytes = asset == 4 ? 4 * sg::huff_index_words : huff_trees_bytes;
            block = game::heap::alloc(r, c, {bytes, game::heap::Owner::level});
            for (uint32_t i = 0; i < bytes; i += 4) game::write_u32(r, block + i, asset == 4 ? 8 * (i / 4) : 0);
        }
        loaded_assets.push_back(block);
        c->r2 = game::reg_of(block);
    });
    write_u32(at::audio_synth, synth_record);
    write_u32(synth_record + at::synth_dma_factory, dma_factory);
    audio_dma = std::make_unique<AudioDmaFake>(neighbours, cartridge, dma_factory, dma_routine, dma_staging, dma_staging_bytes);
    // Calls made during set-up do not count towards what a test checks.
    neighbours.clear_calls();
}

void SpeechFixture::TearDown() {
    // The DMA fake was built on neighbours and cartridge, so it goes before the base class is torn
    // down.
    audio_dma.reset();
    CartridgeFixture::TearDown();
}

void SpeechFixture::plant_clip(const std::vector<uint8_t>& bytes) {
    cartridge.put(clip_rom, bytes);
    write_u32(field(game::voice_stream_record::rom_base), clip_rom);
    write_u32(field(game::voice_stream_record::length), static_cast<uint32_t>(bytes.size()));
    write_u32(field(game::voice_stream_record::position), 0);
}

void SpeechFixture::plant_table_data(float tolerance) {
    constexpr float pi = std::numbers::pi_v<float>;
    // Steps of 5 degrees, with 15 degrees for entries 2 and 3.
    const float steps[5] = {pi / 36, pi / 36, pi / 12, pi / 12, pi / 36};
    for (uint32_t i = 0; i < 5; i++) write_f32(sg::window_steps + 4 * i, steps[i]);
    write_f32(sg::cube_root_tolerance, tolerance);
    write_f32(sg::sf_gain_first, 2.0f);
    write_f32(sg::sf_gain_step, 0.5f);
}

void SpeechFixture::plant_decoder(const SpeechHuffmanAssets& assets) {
    plant_speech_decoder_data(rdram);
    // Set before the loads below, since the asset_load fake looks here for the bytes to serve.
    huffman = assets;
    const char* names[3] = {"index", "fast", "trees"};
    const game::vaddr globals[3] = {sg::speech_huff_index, sg::speech_huff_fast, sg::speech_huff_trees};
    for (uint32_t i = 0; i < 3; i++) {
        const game::vaddr block = U32(game::call_address(rdram, &ctx, game::fn::asset_load.address, 0u, 2u, sg::huffman_asset_group, sg::huffman_assets[i]));
        // A failed assertion leaves only this function: the tables stay unbuilt and the calling
        // test runs on.
        ASSERT_NE(block, 0u) << names[i];
        write_u32(globals[i], block);
    }
    // The block's address has to be in its global before the table builder is called.
    const game::vaddr pow43 = game::heap::alloc(rdram, &ctx, {sg::pow43_block_bytes, game::heap::Owner::level});
    write_u32(sg::speech_pow43_block, pow43);
    call(game::speech_decoder_build_tables);
}

} // namespace test
