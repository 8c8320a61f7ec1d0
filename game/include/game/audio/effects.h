#pragma once
// The effect buses' delay-line effects and the low-pass filters of the
// buses and voices: creation from a parameter list, the setters a player's
// effect events drive, the coefficient design, and the pull of a bus, which
// mixes its voices, feeds its send into the delay lines and leaves the
// effect's return for the main mix.
#include "game/kit.h"

namespace game {

// (bus, config, heap) -> v0 = the bus's new effect.
GAME_ROUTINE(fx_create, 0x1001E4A0, uint32_t(Ptr bus, Ptr config, uint32_t heap));
// (slot, config, bus, heap): builds the effect from the bus's parameter
// list (the config's own for effect type 6, else the game's default list)
// and stores it at slot.
GAME_ROUTINE(effect_unit_create, 0x1001D124, void(Out slot, Ptr config, uint32_t bus, uint32_t heap));
// (effect, parameter id, value address) -> v0 = 0: one section parameter
// (section = id >> 3, parameter = id & 7), taps kept inside the line.
GAME_ROUTINE(func_1001ED6C, 0x1001ED6C, uint32_t(Ptr unit, uint32_t id, Ptr a2));
// (effect, parameter id as 16 bits, value address) -> v0: the same.
GAME_ROUTINE(synth_set_fx_param, 0x1001DAA0, uint32_t(Ptr a0, uint32_t a1, Ptr a2));
// (bus index) -> v0 = the bus's effect, or its filter; 0 unless the main
// bus pulls with the effect-bus pull.
GAME_ROUTINE(fx_bus_get_effect, 0x1001D9B0, uint32_t(Ptr a0));
GAME_ROUTINE(fx_bus_get_filter, 0x1001DA28, uint32_t(Ptr a0));
// (filter, parameter, value address): 8 resonance, 9 cutoff; then the
// coefficients are designed again.
GAME_ROUTINE(lowpass_set_param, 0x1001DAE4, void(Out filter, uint32_t parameter, Ptr a2));
// (filter, sample rate as float bits): the second-order low-pass for the
// filter's cutoff and resonance (resonance 0: nothing; below 10: 10).
GAME_ROUTINE(filter_compute_coefs, 0x1001CF38, void(Out filter, float a1));

// (sample time, command pointer, bus) -> v0: one chunk of a bus.
GAME_ROUTINE(fx_bus_pull, 0x1001E530, uint32_t(uint32_t now, Ptr cmd, Ptr bus));
// (effect, line, position, buffer, count and command pointer on the stack)
// -> v0: loads count samples of the circular line, in two parts at its end.
GAME_ROUTINE(delay_line_load, 0x1001F5A4, uint32_t(Ptr unit, uint32_t line, uint32_t position, uint32_t to, uint32_t samples, Ptr cmd));
// (effect, line, position, buffer, command pointer on the stack) -> v0:
// saves a chunk into the circular line, in two parts at its end.
GAME_ROUTINE(reverb_save_buffer, 0x1001F79C, uint32_t(Ptr unit, uint32_t line, uint32_t position, uint32_t from, Ptr cmd));
// (effect, section, line, buffer, command pointer on the stack) -> v0: the
// section's output tap, through its chorus when it has one.
GAME_ROUTINE(reverb_load_output, 0x1001F28C, uint32_t(Ptr unit, Out a1, uint32_t line, uint32_t to, Ptr cmd));
// (section, samples) -> f0: the chorus triangle advanced by the samples.
GAME_ROUTINE(chorus_lfo_step, 0x1001FA78, float(Out a0, uint32_t samples));
// (filter, line, buffer, command pointer) -> v0: a section's one-pole
// low-pass on the buffer.
GAME_ROUTINE(section_filter_emit, 0x1001F978, uint32_t(Out filter, uint32_t line, uint32_t buffer_at, Ptr cmd));

} // namespace game
