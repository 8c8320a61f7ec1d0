#pragma once
// A physical voice's chunk: its due updates applied at 184-sample
// boundaries, then the stages that write its commands: ADPCM decoding of
// the wave table (fetched through the voice's DMA routine, looped or padded
// with silence), resampling to the pitch, gain-group normalisation, the
// voice filter and the envelope mixer that ramps it into the mix.
#include "game/kit.h"

namespace game {

// (physical voice, chunk start, command pointer) -> v0.
RECOMP_FUNC void func_10020000(uint8_t* rdram, recomp_context* ctx);
// (start gain, samples elapsed, rate integer, rate fraction) -> v0 = the
// gain the ramp has reached (16 bits).
RECOMP_FUNC void ramp_value_at(uint8_t* rdram, recomp_context* ctx);
// (physical voice, buffer address, samples, command pointer) -> v0.
RECOMP_FUNC void envmixer_pull(uint8_t* rdram, recomp_context* ctx);
// (current f12, target f14, ramp samples, fraction address) -> v0 = the
// integer part of the per-8-sample step; its fraction written.
RECOMP_FUNC void env_ramp_rate(uint8_t* rdram, recomp_context* ctx);
// (physical voice, buffer address, samples, command pointer) -> v0: the
// voice's samples resampled, normalised and filtered.
RECOMP_FUNC void voice_pull_resampled(uint8_t* rdram, recomp_context* ctx);
// (physical voice, buffer address, command pointer) -> v0.
RECOMP_FUNC void resample_pull(uint8_t* rdram, recomp_context* ctx);
// (physical voice, buffer address, samples, command pointer) -> v0; the
// buffer address then names where the wanted samples begin.
RECOMP_FUNC void adpcm_pull(uint8_t* rdram, recomp_context* ctx);
// (command pointer, physical voice, samples, bytes, then on the stack:
// output, input, flags) -> v0.
RECOMP_FUNC void adpcm_decode_chunk(uint8_t* rdram, recomp_context* ctx);
// (physical voice, parameter, value) -> v0 = 0: 4 rewinds the decoder, 5
// attaches a wave table.
RECOMP_FUNC void adpcm_set_param(uint8_t* rdram, recomp_context* ctx);
// (physical voice, parameter, value) -> v0 = 0: 4 also switches the voice
// filter off, 17 gain group, 18 filter resonance, 19 filter cutoff; others
// go on to the decoder.
RECOMP_FUNC void resampler_set_param(uint8_t* rdram, recomp_context* ctx);

} // namespace game
