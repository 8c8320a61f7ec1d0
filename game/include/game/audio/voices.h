#pragma once
// The synthesizer's voices. Players hold a voice (a 32-byte record) and
// change it only through timed updates that the synthesizer queues on the
// physical voice (a sample pipeline) attached to it; when the physical
// voices run out, the least important one is faded out and taken over.
#include "game/kit.h"

namespace game {

// () -> v0 = a free update with its next word cleared, or 0.
RECOMP_FUNC void param_alloc(uint8_t* rdram, recomp_context* ctx);
// (update): back at the head of the free updates.
RECOMP_FUNC void synth_free_update(uint8_t* rdram, recomp_context* ctx);
// (physical voice): off its list, onto the head of the retiring list.
RECOMP_FUNC void pvoice_retire(uint8_t* rdram, recomp_context* ctx);
// Every retiring physical voice becomes free and leaves its bus's list.
RECOMP_FUNC void synth_collect_retired(uint8_t* rdram, recomp_context* ctx);
// (physical voice, DMA set-up routine, heap): buffers, defaults and the
// voice's DMA routine.
RECOMP_FUNC void pvoice_init(uint8_t* rdram, recomp_context* ctx);
// (physical voice, parameter, value) -> v0 = 0: 3 queues an update, 4
// resets, 9 starts; others go on to the sample stages.
RECOMP_FUNC void pvoice_set_param(uint8_t* rdram, recomp_context* ctx);

// Voice operations: each queues a timed update on the voice's physical
// voice; without one, or without a free update, nothing happens.
// (voice): stop.
RECOMP_FUNC void voice_stop(uint8_t* rdram, recomp_context* ctx);
// (voice): gives the physical voice up, then calls the release routine with
// the voice's release handle.
RECOMP_FUNC void voice_free(uint8_t* rdram, recomp_context* ctx);
// (voice, ratio as float bits).
RECOMP_FUNC void voice_set_pitch(uint8_t* rdram, recomp_context* ctx);
// (voice, volume, ramp microseconds); the host may scale the volume first.
RECOMP_FUNC void voice_set_volume(uint8_t* rdram, recomp_context* ctx);
// (voice, pan byte).
RECOMP_FUNC void voice_set_pan(uint8_t* rdram, recomp_context* ctx);
// (voice, effect mix byte).
RECOMP_FUNC void voice_set_fx_mix(uint8_t* rdram, recomp_context* ctx);
// (voice, cutoff in Hz as float bits).
RECOMP_FUNC void voice_set_filter_cutoff(uint8_t* rdram, recomp_context* ctx);
// (voice, resonance byte; 0 switches the filter off).
RECOMP_FUNC void voice_set_filter_resonance(uint8_t* rdram, recomp_context* ctx);
// (voice, gain group byte).
RECOMP_FUNC void voice_set_gain_group(uint8_t* rdram, recomp_context* ctx);
// (voice, priority): stored in the voice, no update.
RECOMP_FUNC void voice_set_priority(uint8_t* rdram, recomp_context* ctx);
// (voice, wave table, pitch as float bits, volume, then on the stack: pan,
// effect mix, filter resonance, filter cutoff as float bits, gain group,
// attack ramp microseconds); the host may scale the volume first.
RECOMP_FUNC void voice_start(uint8_t* rdram, recomp_context* ctx);

// (voice, voice config) -> v0 = 1 when the voice got a physical voice.
RECOMP_FUNC void synth_alloc_voice(uint8_t* rdram, recomp_context* ctx);
// (out, priority) -> v0 = 1 when the physical voice written to *out was
// taken over from another voice; *out untouched when none can be had.
RECOMP_FUNC void synth_alloc_pvoice(uint8_t* rdram, recomp_context* ctx);

} // namespace game
