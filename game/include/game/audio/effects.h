#pragma once
// The effect buses' delay-line effects and the low-pass filters of the
// buses and voices: creation from a parameter list, the setters a player's
// effect events drive, the coefficient design, and the pull of a bus, which
// mixes its voices, feeds its send into the delay lines and leaves the
// effect's return for the main mix.
#include "game/kit.h"

namespace game {

// The bus's new effect.
GAME_ROUTINE(fx_create, 0x1001E4A0, PtrOrNull(uint32_t bus, Ptr config, Out heap));
// Builds the effect from the bus's parameter list (the config's own for effect type 6, else the game's
// default list) and stores it at slot.
GAME_ROUTINE(effect_unit_create, 0x1001D124, void(Out slot, Ptr config, uint32_t bus, Out heap));
// 0: one section parameter (section = id >> 3, parameter = id & 7), taps kept inside the line.
GAME_ROUTINE(func_1001ED6C, 0x1001ED6C, uint32_t(Ptr unit, int32_t parameter, Ptr value));
// The same.
GAME_ROUTINE(synth_set_fx_param, 0x1001DAA0, uint32_t(Ptr unit, int16_t parameter, Ptr value));
// The bus's effect, or its filter; 0 unless the main bus pulls with the effect-bus pull.
GAME_ROUTINE(fx_bus_get_effect, 0x1001D9B0, PtrOrNull(uint32_t bus));
GAME_ROUTINE(fx_bus_get_filter, 0x1001DA28, PtrOrNull(uint32_t bus));
// 8 resonance, 9 cutoff; then the coefficients are designed again.
GAME_ROUTINE(lowpass_set_param, 0x1001DAE4, void(Out filter, uint32_t parameter, Ptr value));
// The second-order low-pass for the filter's cutoff and resonance (resonance 0: nothing; below 10: 10).
GAME_ROUTINE(filter_compute_coefs, 0x1001CF38, void(Out filter, float rate));

// One chunk of a bus.
GAME_ROUTINE(fx_bus_pull, 0x1001E530, Ptr(uint32_t now, Out cmd, uint32_t bus));
// Loads count samples of the circular line, in two parts at its end.
GAME_ROUTINE(delay_line_load, 0x1001F5A4, Ptr(Ptr unit, uint32_t line, uint32_t position, uint32_t dmem, uint32_t count, Out cmd));
// Saves a chunk into the circular line, in two parts at its end.
GAME_ROUTINE(reverb_save_buffer, 0x1001F79C, Ptr(Ptr unit, uint32_t channel, uint32_t position, uint32_t dmem, Out cmd));
// The section's output tap, through its chorus when it has one.
GAME_ROUTINE(reverb_load_output, 0x1001F28C, Ptr(Ptr unit, Out section, uint32_t channel, uint32_t dmem, Out cmd));
// The chorus triangle advanced by the samples.
GAME_ROUTINE(chorus_lfo_step, 0x1001FA78, float(Out section, int32_t count));
// A section's one-pole low-pass on the buffer.
GAME_ROUTINE(section_filter_emit, 0x1001F978, Ptr(Out filter, uint32_t line, uint32_t dmem, Out cmd));

} // namespace game
