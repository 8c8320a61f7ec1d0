#pragma once
// A console with a synthesizer set up on the audio heap: every game routine
// entered, the voices' DMA set-up and DMA routine and the release routine
// faked (the DMA routine answers with the physical address of the bytes
// asked for, as if they were already in RAM), and helpers to make voices,
// wave tables and command lists.
#include <functional>
#include <string>
#include <vector>

#include "command_decoder.h"
#include "game/audio/audio_heap.h"
#include "game/audio/data_cache.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/audio/sample_dma.h"
#include "game/audio/synthesizer.h"
#include "game/audio/voice_pipeline.h"
#include "game/audio/voices.h"
#include "game/frame.h"
#include "support/audio_fixture.h"

namespace audio_test {

using game::vaddr;

struct SynthSpec {
    uint32_t pvoices = 4, updates = 16, buses = 1, rate = 22020;
    uint8_t fx_type[2] = {0, 0};
    vaddr fx_params[2] = {0, 0};
    uint8_t arena_fill = 0;  // what the audio heap's memory and the synthesizer record hold before
};

// A wave table of ADPCM frames in RAM (its base is a console address).
struct WaveSpec {
    uint32_t frames = 4;
    int32_t loop_count = 0;  // with a loop: -1 endless
    uint32_t loop_start = 0, loop_end = 0;
    uint32_t extra_bytes = 0;  // added to the length (not a whole frame)
};

// A sine of period 32 samples in 4-bit nibbles at scale 11 (amplitude 7 ×
// 2,048), no prediction: nibble n, and the 9-byte ADPCM frames of 16 each.
int sine_nibble(uint32_t n);
std::vector<uint8_t> sine_frames(uint32_t frames);

class SynthFixture : public test::AudioFixture {
protected:
    // The DMA set-up, DMA and release routines the synthesizer is given.
    static constexpr vaddr dma_setup = game::fn::sample_dma_setup.address;
    static constexpr vaddr dma_routine = game::fn::sample_dma_fetch.address;
    static constexpr vaddr release_routine = game::fn::audio_data_release_free.address;

    void SetUp() override;

    // Makes the synthesizer through audio_init.
    void make_synth(const SynthSpec& spec = {});

    // A voice record and a physical voice for it; bus and priority as given.
    vaddr new_voice(int16_t priority = 10, int16_t bus = 0, uint32_t release_handle = 0, uint8_t unity = 0);
    bool allocate(vaddr voice, int16_t priority = 10, int16_t bus = 0, uint32_t release_handle = 0, uint8_t unity = 0);
    vaddr pvoice_of(vaddr voice) { return read_u32(voice + game::audio::synth_voice::pvoice); }

    vaddr wave_table(const WaveSpec& spec = {});
    // Big-endian words at a new scratch address.
    vaddr place_words(const std::vector<uint32_t>& words);

    struct Start {
        vaddr wave = 0;
        float pitch = 1.0f;
        int16_t volume = 0x7FFF;
        uint8_t pan = 64, fx_mix = 0, resonance = 0;
        float cutoff = 0.0f;
        uint8_t gain_group = 0;
        uint32_t ramp_usec = 0;
    };
    void start(vaddr voice, const Start& s);

    // The updates queued on a physical voice: (time, type).
    std::vector<std::pair<uint32_t, uint16_t>> queued(vaddr pv);
    uint32_t free_updates();

    // Runs a routine that writes commands at a scratch list and returns them.
    template <typename F>
    std::vector<std::string> written(F&& write) {
        const vaddr end = write(list);
        return commands(rdram, list, end);
    }
    // One chunk of a physical voice.
    std::vector<std::string> pull(vaddr pv, uint32_t now) {
        return written([&](vaddr cmd) { return static_cast<vaddr>(call(game::func_10020000, pv, now, cmd)); });
    }

    uint32_t param_time() { return read_u32(synth + game::audio::synthesizer::param_time); }
    void set_param_time(uint32_t t) { write_u32(synth + game::audio::synthesizer::param_time, t); }
    vaddr bus(uint32_t b) { return read_u32(synth + game::audio::synthesizer::fx_buses) + game::audio::fx_bus::size * b; }

    // The physical address the DMA routine answers for a console address,
    // or 0 when `dma_fails` is set.
    bool dma_fails = false;

    vaddr synth = 0, config = 0, heap = 0, list = 0;
};

} // namespace audio_test
