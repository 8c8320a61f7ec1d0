#pragma once
// The effect buses' delay-line effects and the low-pass filters of the
// buses and voices: creation from a parameter list, the setters a player's
// effect events drive, the coefficient design, and the pull of a bus, which
// mixes its voices, feeds its send into the delay lines and leaves the
// effect's return for the main mix.
#include "game/kit.h"

namespace game {

// (bus, config, heap) -> v0 = the bus's new effect.
RECOMP_FUNC void fx_create(uint8_t* rdram, recomp_context* ctx);
// (slot, config, bus, heap): builds the effect from the bus's parameter
// list (the config's own for effect type 6, else the game's default list)
// and stores it at slot.
RECOMP_FUNC void effect_unit_create(uint8_t* rdram, recomp_context* ctx);
// (effect, parameter id, value address) -> v0 = 0: one section parameter
// (section = id >> 3, parameter = id & 7), taps kept inside the line.
RECOMP_FUNC void func_1001ED6C(uint8_t* rdram, recomp_context* ctx);
// (effect, parameter id as 16 bits, value address) -> v0: the same.
RECOMP_FUNC void synth_set_fx_param(uint8_t* rdram, recomp_context* ctx);
// (bus index) -> v0 = the bus's effect, or its filter; 0 unless the main
// bus pulls with the effect-bus pull.
RECOMP_FUNC void fx_bus_get_effect(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void fx_bus_get_filter(uint8_t* rdram, recomp_context* ctx);
// (filter, parameter, value address): 8 resonance, 9 cutoff; then the
// coefficients are designed again.
RECOMP_FUNC void lowpass_set_param(uint8_t* rdram, recomp_context* ctx);
// (filter, sample rate as float bits): the second-order low-pass for the
// filter's cutoff and resonance (resonance 0: nothing; below 10: 10).
RECOMP_FUNC void filter_compute_coefs(uint8_t* rdram, recomp_context* ctx);

// (sample time, command pointer, bus) -> v0: one chunk of a bus.
RECOMP_FUNC void fx_bus_pull(uint8_t* rdram, recomp_context* ctx);
// (effect, line, position, buffer, count and command pointer on the stack)
// -> v0: loads count samples of the circular line, in two parts at its end.
RECOMP_FUNC void delay_line_load(uint8_t* rdram, recomp_context* ctx);
// (effect, line, position, buffer, command pointer on the stack) -> v0:
// saves a chunk into the circular line, in two parts at its end.
RECOMP_FUNC void reverb_save_buffer(uint8_t* rdram, recomp_context* ctx);
// (effect, section, line, buffer, command pointer on the stack) -> v0: the
// section's output tap, through its chorus when it has one.
RECOMP_FUNC void reverb_load_output(uint8_t* rdram, recomp_context* ctx);
// (section, samples) -> f0: the chorus triangle advanced by the samples.
RECOMP_FUNC void chorus_lfo_step(uint8_t* rdram, recomp_context* ctx);
// (filter, line, buffer, command pointer) -> v0: a section's one-pole
// low-pass on the buffer.
RECOMP_FUNC void section_filter_emit(uint8_t* rdram, recomp_context* ctx);

} // namespace game
