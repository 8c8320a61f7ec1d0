#pragma once
// The synthesizer's voices. Players hold a voice (a 32-byte record) and
// change it only through timed updates that the synthesizer queues on the
// physical voice (a sample pipeline) attached to it; when the physical
// voices run out, the least important one is faded out and taken over.
#include "game/kit.h"

namespace game {

// A free update with its next word cleared, or 0.
GAME_ROUTINE(param_alloc, 0x100196E4, PtrOrNull());
// Back at the head of the free updates.
GAME_ROUTINE(synth_free_update, 0x10019744, void(Out update));
// Off its list, onto the head of the retiring list.
GAME_ROUTINE(pvoice_retire, 0x100198B0, void(Out voice));
// Every retiring physical voice becomes free and leaves its bus's list.
GAME_ROUTINE(synth_collect_retired, 0x10019770, void());
// Buffers, defaults and the voice's DMA routine.
GAME_ROUTINE(pvoice_init, 0x1001D6E8, void(Out voice, uint32_t dma_constructor, Out heap));
// 0: 3 queues an update, 4 resets, 9 starts; others go on to the sample stages.
GAME_ROUTINE(pvoice_set_param, 0x10020978, uint32_t(Out voice, uint32_t parameter, float value));

// Voice operations: each queues a timed update on the voice's physical
// voice; without one, or without a free update, nothing happens.
// Stop.
GAME_ROUTINE(voice_stop, 0x1001C770, void(Ptr voice));
// Gives the physical voice up, then calls the release routine with the voice's release handle.
GAME_ROUTINE(voice_free, 0x1001C810, void(Out voice));
GAME_ROUTINE(voice_set_pitch, 0x1001C9E0, void(Ptr voice, float ratio));
// (voice, volume, ramp microseconds); the host may scale the volume first.
GAME_ROUTINE(voice_set_volume, 0x1001C910, void(Ptr voice, int16_t volume, uint32_t usec));
GAME_ROUTINE(voice_set_pan, 0x1001E2A0, void(Ptr voice, uint8_t pan));
GAME_ROUTINE(voice_set_fx_mix, 0x1001D900, void(Ptr voice, uint8_t mix));
GAME_ROUTINE(voice_set_filter_cutoff, 0x1001CA90, void(Ptr voice, float cutoff));
GAME_ROUTINE(voice_set_filter_resonance, 0x1001CB40, void(Ptr voice, uint8_t resonance));
GAME_ROUTINE(voice_set_gain_group, 0x1001E350, void(Ptr voice, uint8_t group));
// Stored in the voice, no update.
GAME_ROUTINE(voice_set_priority, 0x1001FFE0, void(Out voice, int16_t priority));
// (voice, wave table, pitch as float bits, volume, then on the stack: pan,
// effect mix, filter resonance, filter cutoff as float bits, gain group,
// attack ramp microseconds); the host may scale the volume first.
GAME_ROUTINE(voice_start, 0x1001E170, void(Ptr voice, Ptr wave_table, float pitch, int16_t volume, uint8_t pan, uint8_t fx_mix, uint8_t resonance, float cutoff, uint8_t gain_group, uint32_t ramp_usec));

// 1 when the voice got a physical voice.
GAME_ROUTINE(synth_alloc_voice, 0x1001DC80, uint32_t(Out voice, Ptr config));
// 1 when the physical voice written to *out was taken over from another voice; *out untouched when none can
// be had.
GAME_ROUTINE(synth_alloc_pvoice, 0x1001DF3C, uint32_t(OutTo<vaddr> out, int16_t priority));

} // namespace game
