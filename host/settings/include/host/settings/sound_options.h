#pragma once
// Music, sound-effects and speech volumes on the sound tab, applied inside
// the game's own audio code: a voice's volume is scaled by the music or the
// effects setting as it starts or changes (music voices are the ones the
// sequence player's voice handler has passed to func_1001B200), and the
// speech stream's output volume by the speech setting (the music setting in
// room 0x21). FENNIK_PROBE prints "[notes]" and FENNIK_PROBE_VOICES "[voice]"
// lines.
#include <cstdint>
#include <string_view>

#include "recomp.h"

namespace fennik {

// Once, after the sound tab exists.
void register_sound_options();
// The option's value / 100; 1.0 when it holds no number.
double sound_option_factor(std::string_view option_id);
bool is_music_voice(uint32_t voice);
int16_t scaled_voice_volume(uint32_t voice, int16_t volume);

// Hook bodies.
void sound_notes_probe(uint8_t* rdram, recomp_context* ctx);
void sound_note_volume(uint8_t* rdram, recomp_context* ctx);
void voice_probe(uint8_t* rdram, recomp_context* ctx);
int32_t stream_volume_scale(uint8_t* rdram, int32_t volume);
// Every VI: asks the speech stream to recompute its volume when the music or
// speech setting changed since the last call (never on the first).
void sound_volume_changed(uint8_t* rdram);

// Puts the hook bodies into their game::hooks slots.
void install_sound_hooks();
// Tests: forgets the music voices, the probe counts and the last volumes.
void reset_sound_options();

} // namespace fennik
