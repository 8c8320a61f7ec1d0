#pragma once
// Sound cues of the current character: a packed sound word in the command
// word, resolved through the character's sound table and played on its
// voice, effect or speech channel; packed step sounds with their footsteps
// by floor surface and deferred alternatives; and the splash.
//
// Sound word: id in bits 0-14 (2000 and above through the sound table),
// alternatives count in 16-20, "only when the channel is free" in 21, chance
// byte in 24-31. Step-sound word: id in 0-10, mode in 11-13, type filter in
// 14-15, defer in 16, filter type in 24-31.
#include "game/kit.h"

namespace game {

namespace sound_cues {
inline constexpr vaddr pending_step_sound = 0x800D187C;  // deferred step word + 1; 0 none
inline constexpr vaddr char_sound_tables = 0x800BE5A8;   // word per sound set: table of sound words
inline constexpr uint32_t sound_sets = 8;
inline constexpr vaddr no_water_step = 0x80099C48;       // float, game data: water level without water
inline constexpr vaddr no_water_splash = 0x80099D50;     // float, game data: the same for the splash
inline constexpr uint32_t first_table_id = 2000;

enum Channel : uint32_t { voice = 0, effect = 1, speech = 2 };
} // namespace sound_cues

// The cue routines: (routine, address, channel, play routine, near, far).
// Each resolves the command word on its channel and plays it there.
#define GAME_SOUND_CUES(X)                                                                    \
    X(char_voice_cue_300_1800, 0x1506E5FC, voice, char_voice_play_current, 300, 1800)         \
    X(char_voice_cue_100_800, 0x1506E63C, voice, char_voice_play_current, 100, 800)           \
    X(char_voice_cue_190_1300, 0x1506E67C, voice, char_voice_play_current, 190, 1300)         \
    X(char_voice_cue_300_3000, 0x1506E6BC, voice, char_voice_play_current, 300, 3000)         \
    X(char_voice_cue_700_4000, 0x1506E6FC, voice, char_voice_play_current, 700, 4000)         \
    X(char_voice_cue_3000_8000, 0x1506E73C, voice, char_voice_play_current, 3000, 8000)       \
    X(char_voice_cue_quiet_300_1800, 0x1506E77C, voice, char_voice_play_current_quiet, 300, 1800) \
    X(char_voice_cue_quiet_300_3000, 0x1506E7BC, voice, char_voice_play_current_quiet, 300, 3000) \
    X(char_speech_cue_300_1800, 0x1506E898, speech, char_speech_play_current, 300, 1800)      \
    X(char_effect_cue_300_1800, 0x1506E8D8, effect, char_effect_play_current, 300, 1800)      \
    X(char_effect_cue_100_800, 0x1506E918, effect, char_effect_play_current, 100, 800)        \
    X(char_effect_cue_190_1300, 0x1506E958, effect, char_effect_play_current, 190, 1300)      \
    X(char_effect_cue_300_3000, 0x1506E998, effect, char_effect_play_current, 300, 3000)      \
    X(char_effect_cue_700_4000, 0x1506E9D8, effect, char_effect_play_current, 700, 4000)      \
    X(char_effect_cue_3000_8000, 0x1506EA18, effect, char_effect_play_current, 3000, 8000)    \
    X(char_effect_cue_quiet_300_3000, 0x1506EA58, effect, char_effect_play_current_quiet, 300, 3000)

#define GAME_SOUND_CUE_DECLARE(name, address, channel, player, near, far) \
    GAME_ROUTINE(name, address, void(uint8_t not_read_a));
GAME_SOUND_CUES(GAME_SOUND_CUE_DECLARE)
#undef GAME_SOUND_CUE_DECLARE

// v0 = 1 with the resolved word
// stored back (id, bit 15 only when nothing above it), or 0: nothing to play.
GAME_ROUTINE(char_sound_resolve, 0x1506E46C, uint32_t(Out character, OutTo<uint32_t> word, uint32_t channel));
// The command word's low halfword on a channel of the current
// character; a word of 0 stops the voice or effect channel.
GAME_ROUTINE(char_voice_play_current, 0x1506BA4C, void(int16_t near, int32_t far));
GAME_ROUTINE(char_effect_play_current, 0x1506BAD8, void(int16_t near, int32_t far));
GAME_ROUTINE(char_voice_play_current_quiet, 0x1506BBA8, void(int16_t near, int32_t far));
GAME_ROUTINE(char_effect_play_current_quiet, 0x1506BC24, void(int16_t near, int32_t far));
GAME_ROUTINE(char_speech_play_current, 0x1506BB64, void(int16_t near, int32_t far));
// The voice cue 300/1800 while standing and not just hit.
GAME_ROUTINE(char_voice_cue_grounded, 0x1506E7FC, void(uint8_t not_read_a));
// The voice cue 80/800 unless the resolved id already plays somewhere.
GAME_ROUTINE(char_voice_cue_unique_80_800, 0x1506E848, void(uint8_t not_read_a));
GAME_ROUTINE(char_voice_stop, 0x1506C43C, void());
GAME_ROUTINE(char_effect_stop, 0x1506C418, void());
GAME_ROUTINE(char_step_sound, 0x1506BF5C, void(uint8_t not_read_a));
GAME_ROUTINE(char_step_sound_above_water, 0x1506BF1C, void(uint8_t not_read_a));
GAME_ROUTINE(char_step_sound_alternatives, 0x1506C32C, void(uint8_t not_read_a));
GAME_ROUTINE(char_splash_sound, 0x1506DC10, void(uint8_t not_read_a));

} // namespace game
