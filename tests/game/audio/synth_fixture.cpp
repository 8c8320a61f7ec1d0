/*
 * Builds a synthesizer in scratch console memory and drives it through the game's own routines.
 * SetUp enters those routines and puts fakes over the few that reach outside; make_synth then lays
 * out a heap and a configuration and calls audio_init. The voice helpers and the update readers
 * work on the synthesizer it leaves behind, so it must run before them. Wave tables are made from
 * a computed sine, so a test can work out the samples it expects.
 */
#include "synth_fixture.h"

#include <cmath>

#include "game/audio/data_cache.h"
#include "game/audio/sample_dma.h"
#include "game/hud/angles.h"
#include "game/sections/console_library.h"
#include "support/audio_data.h"

namespace audio_test {

using namespace game::audio;

// Sampling at half steps keeps every value off zero: n = 0 gives 0.69, rounded to 1, and n = 16
// gives -1. The range of -7 to 7 fits a signed nibble.
int sine_nibble(uint32_t n) { return static_cast<int>(std::lround(7 * std::sin(2 * M_PI * (n + 0.5) / 32.0))); }

std::vector<uint8_t> sine_frames(uint32_t frames) {
    std::vector<uint8_t> bytes;
    for (uint32_t f = 0; f < frames; f++) {
        // The header byte holds the scale in its high nibble and 0 in its low one.
        bytes.push_back(11 << 4);
        for (uint32_t i = 0; i < 16; i += 2) {
            // The earlier sample takes the high nibble, and the mask keeps the low four bits of a
            // negative value: samples 0 and 1 are 1 and 2, giving 0x12, while 16 and 17 are -1 and
            // -2, giving 0xFE.
            bytes.push_back(static_cast<uint8_t>((sine_nibble(16 * f + i) & 15) << 4 | (sine_nibble(16 * f + i + 1) & 15)));
        }
    }
    return bytes;
}

void SynthFixture::SetUp() {
    AudioFixture::SetUp();
    // The routines go in before the fakes, which they would otherwise replace.
    enter_game_routines();
    neighbours.fake(game::fn::set_interrupt_mask_recomp);
    neighbours.fake(game::fn::sample_dma_setup, [](uint8_t*, recomp_context* c) { c->r2 = dma_routine; });
    neighbours.fake(game::fn::sample_dma_fetch, [this](uint8_t*, recomp_context* c) {
        // Dropping the top three bits turns a console address into a physical one: 0x80400000
        // becomes 0x00400000.
        c->r2 = dma_fails ? 0 : game::reg_of(U32(c->r4) & 0x1FFFFFFF);
    });
    neighbours.fake(game::fn::audio_data_release_free);
    // The filter design's arctangent, exact.
    neighbours.fake(game::fn::atan2f_positive, [](uint8_t*, recomp_context* c) {
        c->f0.fl = std::atan2(c->f12.fl, c->f14.fl);
    });
    list = reserve(0x4000);
}

void SynthFixture::make_synth(const SynthSpec& spec) {
    heap = reserve(audio_heap::size);
    const vaddr arena = reserve(0x60000);
    // The multiplication repeats the fill byte through the word, 0xA5 giving 0xA5A5A5A5. The fill
    // must precede the heap's set-up, or it would overwrite what that writes.
    for (uint32_t i = 0; i < 0x60000; i += 4) write_u32(arena + i, spec.arena_fill * 0x01010101u);
    call(game::audio_heap_init, heap, arena, 0x60000);
    config = reserve(synth_config::fx_params + 8);
    write_u32(config + synth_config::max_pvoices, spec.pvoices);
    write_u32(config + synth_config::max_updates, spec.updates);
    write_u32(config + synth_config::fx_bus_count, spec.buses);
    write_u32(config + synth_config::dma_setup, dma_setup);
    write_u32(config + synth_config::release, release_routine);
    write_u32(config + synth_config::heap, heap);
    write_u32(config + synth_config::output_rate, spec.rate);
    // Both entries are written whatever the bus count.
    for (uint32_t b = 0; b < 2; b++) {
        write_u8(config + synth_config::fx_type[b], spec.fx_type[b]);
        write_u32(config + synth_config::fx_params[b], spec.fx_params[b]);
    }
    synth = reserve(0x100);
    for (uint32_t i = 0; i < 0x100; i += 4) write_u32(synth + i, spec.arena_fill * 0x01010101u);
    call(game::audio_init, synth, config);
}

bool SynthFixture::allocate(vaddr voice, int16_t priority, int16_t bus, uint32_t release_handle, uint8_t unity) {
    const vaddr request = reserve(12);
    write_u16(request + voice_config::priority, static_cast<uint16_t>(priority));
    write_u16(request + voice_config::fx_bus, static_cast<uint16_t>(bus));
    write_u8(request + voice_config::unity_pitch, unity);
    write_u32(request + voice_config::release_handle, release_handle);
    return call(game::synth_alloc_voice, voice, request) != 0;
}

vaddr SynthFixture::new_voice(int16_t priority, int16_t bus, uint32_t release_handle, uint8_t unity) {
    const vaddr voice = reserve(synth_voice::size);
    // A failed allocation fails the test but does not end it; the record's address is still
    // returned.
    EXPECT_TRUE(allocate(voice, priority, bus, release_handle, unity));
    return voice;
}

vaddr SynthFixture::wave_table(const WaveSpec& spec) {
    const vaddr data = place(sine_frames(spec.frames));
    // A frame is 9 bytes for 16 samples, so the default 4 frames make 36 bytes and 64 samples.
    test::WaveTableSpec table{.base = data, .length = 9 * spec.frames + spec.extra_bytes, .type = 0};
    if (spec.loop_count != 0) {
        test::LoopSpec loop{.start = spec.loop_start, .end = spec.loop_end, .count = spec.loop_count};
        // The decoder resumes the loop with the samples of its first frame.
        for (uint32_t i = 0; i < 16; i++) loop.state[i] = static_cast<int16_t>(sine_nibble((spec.loop_start & ~15u) + i) * 2048);
        table.loop = loop;
    }
    const vaddr at = place(test::wave_table_block(table));
    call(game::wavetable_relocate, at, at, 0);
    return at;
}

vaddr SynthFixture::place_words(const std::vector<uint32_t>& words) {
    const vaddr at = reserve(static_cast<uint32_t>(4 * words.size()));
    for (size_t i = 0; i < words.size(); i++) write_u32(at + 4 * static_cast<uint32_t>(i), words[i]);
    return at;
}

void SynthFixture::start(vaddr voice, const Start& s) {
    // Pitch and cutoff travel as the bit patterns of their floats, in integer argument words.
    call(game::voice_start, voice, s.wave, game::float_bits(s.pitch), static_cast<uint16_t>(s.volume), s.pan, s.fx_mix,
         s.resonance, game::float_bits(s.cutoff), s.gain_group, s.ramp_usec);
}

std::vector<std::pair<uint32_t, uint16_t>> SynthFixture::queued(vaddr pv) {
    std::vector<std::pair<uint32_t, uint16_t>> out;
    // The pairs come out in queue order, head first, and the list is left unchanged.
    for (vaddr u = read_u32(pv + pvoice::updates_head); u != 0; u = read_u32(u + param_update::next)) {
        out.emplace_back(read_u32(u + param_update::time), read_u16(u + param_update::type));
    }
    return out;
}

uint32_t SynthFixture::free_updates() {
    uint32_t n = 0;
    for (vaddr u = read_u32(synth + synthesizer::free_updates); u != 0; u = read_u32(u + param_update::next)) n++;
    return n;
}

} // namespace audio_test
