#pragma once
// A physical voice's chunk: its due updates applied at 184-sample
// boundaries, then the stages that write its commands: ADPCM decoding of
// the wave table (fetched through the voice's DMA routine, looped or padded
// with silence), resampling to the pitch, gain-group normalisation, the
// voice filter and the envelope mixer that ramps it into the mix.
#include "game/kit.h"

namespace game {

// (physical voice, chunk start, command pointer) -> v0.
GAME_ROUTINE(func_10020000, 0x10020000, uint32_t(Out pv, uint32_t now, Ptr cmd));
// (start gain, samples elapsed, rate integer, rate fraction) -> v0 = the
// gain the ramp has reached (16 bits).
GAME_ROUTINE(ramp_value_at, 0x10021028, uint32_t(uint32_t start, uint32_t steps, uint32_t rate, uint32_t fraction));
// (physical voice, buffer address, samples, command pointer) -> v0.
GAME_ROUTINE(envmixer_pull, 0x10020ABC, uint32_t(Out pv, Out out, uint32_t count, Ptr cmd));
// (current f12, target f14, ramp samples, fraction address) -> v0 = the
// integer part of the per-8-sample step; its fraction written.
GAME_ROUTINE(env_ramp_rate, 0x10020E18, uint32_t(FloatReg a0, FloatReg a1, uint32_t samples, Out fraction_out));
// (physical voice, buffer address, samples, command pointer) -> v0: the
// voice's samples resampled, normalised and filtered.
GAME_ROUTINE(voice_pull_resampled, 0x10022040, uint32_t(Out pv, Ptr out, uint32_t a2, Ptr cmd));
// (physical voice, buffer address, command pointer) -> v0.
GAME_ROUTINE(resample_pull, 0x10022460, uint32_t(Out pv, Ptr out, Ptr cmd));
// (physical voice, buffer address, samples, command pointer) -> v0; the
// buffer address then names where the wanted samples begin.
GAME_ROUTINE(adpcm_pull, 0x100214F0, uint32_t(Out pv, Out outp, uint32_t count, Ptr cmd));
// (command pointer, physical voice, samples, bytes, then on the stack:
// output, input, flags) -> v0.
GAME_ROUTINE(adpcm_decode_chunk, 0x10021E4C, uint32_t(Ptr cmd, Out pv, uint32_t samples, uint32_t bytes, uint32_t out, uint32_t in, uint32_t flags));
// (physical voice, parameter, value) -> v0 = 0: 4 rewinds the decoder, 5
// attaches a wave table.
GAME_ROUTINE(adpcm_set_param, 0x10021C40, uint32_t(Out pv, uint32_t parameter, uint32_t value));
// (physical voice, parameter, value) -> v0 = 0: 4 also switches the voice
// filter off, 17 gain group, 18 filter resonance, 19 filter cutoff; others
// go on to the decoder.
GAME_ROUTINE(resampler_set_param, 0x10022338, uint32_t(Out pv, uint32_t parameter, float value));

} // namespace game
