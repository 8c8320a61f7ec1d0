#pragma once
// A console for the voice stream player and the speech decoder: the real
// game heap and every game routine entered, a sine from the host library, the
// interrupt mask and cache calls faked, the Huffman assets served from the
// heap, and the audio library's DMA routine serving the clip from the
// synthetic cartridge.
#include <memory>
#include <vector>

#include "game/dialogue/external_routines.h"
#include "game/dialogue/speech.h"
#include "support/cartridge_fixture.h"
#include "support/speech_codes.h"

namespace test {

class SpeechFixture : public CartridgeFixture {
protected:
    static constexpr game::vaddr synth_record = 0x80300000;
    static constexpr uint32_t dma_factory = 0x80301000;  // fake routine addresses
    static constexpr uint32_t dma_routine = 0x80301100;
    static constexpr game::vaddr dma_staging = 0x80320000;  // where the DMA routine leaves its bytes
    static constexpr uint32_t dma_staging_bytes = 0x20000;
    static constexpr uint32_t clip_rom = 0x00A00000;     // the clip's cartridge address
    static constexpr game::vaddr destination = 0x80340000;
    static constexpr uint32_t huff_trees_bytes = 64;

    void SetUp() override;
    void TearDown() override;

    // Puts the clip on the cartridge and points the player at it.
    void plant_clip(const std::vector<uint8_t>& bytes);
    // Game-data floats of the start-up tables.
    void plant_table_data(float tolerance = 1e-9f);
    // The decoder's game data (plant_speech_decoder_data), the given Huffman
    // tables and the 32 KB block on the heap, then the start-up tables built.
    void plant_decoder(const SpeechHuffmanAssets& assets);
    game::vaddr field(uint32_t offset) const { return game::speech_globals::voice_stream + offset; }
    int32_t state() { return static_cast<int32_t>(read_u32(field(game::voice_stream_record::state))); }
    void set_state(int32_t s) { write_u32(field(game::voice_stream_record::state), static_cast<uint32_t>(s)); }

    std::unique_ptr<AudioDmaFake> audio_dma;
    std::vector<uint32_t> missing_assets;  // asset numbers (4, 5, 6) that asset_load does not find
    std::vector<game::vaddr> loaded_assets;
    SpeechHuffmanAssets huffman;  // what asset_load serves, once set
    uint32_t heap_free_at_start = 0;
};

} // namespace test
