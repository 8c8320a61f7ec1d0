#pragma once
// A physical voice's chunk: its due updates applied at 184-sample
// boundaries, then the stages that write its commands: ADPCM decoding of
// the wave table (fetched through the voice's DMA routine, looped or padded
// with silence), resampling to the pitch, gain-group normalisation, the
// voice filter and the envelope mixer that ramps it into the mix.
#include "game/kit.h"

namespace game {

GAME_ROUTINE(func_10020000, 0x10020000, Ptr(Out voice, uint32_t now, Out cmd));
// The gain the ramp has reached (16 bits).
GAME_ROUTINE(ramp_value_at, 0x10021028, int16_t(int16_t start, int32_t elapsed, int16_t rate, uint16_t fraction));
GAME_ROUTINE(envmixer_pull, 0x10020ABC, Ptr(Out voice, OutTo<uint16_t> out, int32_t count, Out cmd));
// The integer part of the per-8-sample step; its fraction written.
GAME_ROUTINE(env_ramp_rate, 0x10020E18, int16_t(FloatReg current, FloatReg target, int32_t samples, OutTo<uint16_t> fraction));
// The voice's samples resampled, normalised and filtered.
GAME_ROUTINE(voice_pull_resampled, 0x10022040, Ptr(Out voice, Ptr out, uint32_t count, Out cmd));
GAME_ROUTINE(resample_pull, 0x10022460, Ptr(Out voice, Ptr out, Out cmd));
// The buffer address then names where the wanted samples begin.
GAME_ROUTINE(adpcm_pull, 0x100214F0, Ptr(Out voice, OutTo<uint16_t> out, int32_t count, Out cmd));
GAME_ROUTINE(adpcm_decode_chunk, 0x10021E4C, Ptr(Out cmd, Out voice, int32_t samples, int32_t bytes, uint32_t out, uint32_t in, uint32_t flags));
// 0: 4 rewinds the decoder, 5 attaches a wave table.
GAME_ROUTINE(adpcm_set_param, 0x10021C40, uint32_t(Out voice, uint32_t parameter, uint32_t value));
// 0: 4 also switches the voice filter off, 17 gain group, 18 filter resonance, 19 filter cutoff; others go on
// to the decoder.
GAME_ROUTINE(resampler_set_param, 0x10022338, uint32_t(Out voice, uint32_t parameter, float value));

} // namespace game
