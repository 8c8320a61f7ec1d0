#pragma once
// Sounds played for a character: on one of its two sound handles, flat for a
// character with a camera (a player's) and positioned at any other, with the
// volumes and distances all character code shares.
#include "game/kit.h"

namespace game {

namespace character_sounds {
inline constexpr uint32_t near_distance = 500;
inline constexpr uint32_t far_distance = 2500;
inline constexpr uint32_t player_volume = 24000;
inline constexpr uint32_t positioned_volume = 28000;
// Selector flags of char_sound_play_channel.
inline constexpr uint32_t no_handle = 0;
inline constexpr uint32_t effect_handle = 1;
inline constexpr uint32_t voice_handle = 2;
inline constexpr uint32_t looping_voice = 3;   // kept running while it plays the same word
inline constexpr uint32_t positioned = 0x4;
inline constexpr uint32_t no_floor_boost = 0x8;
} // namespace character_sounds

// (sound word, character, volume, parameter, sp+0x10 near, far, selector flags)
RECOMP_FUNC void char_sound_play_channel(uint8_t* rdram, recomp_context* ctx);
// (sound id, character)
RECOMP_FUNC void char_effect_sound(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_sound_once(uint8_t* rdram, recomp_context* ctx);
// (sound id, character, volume)
RECOMP_FUNC void char_sound_once_volume(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_voice_sound(uint8_t* rdram, recomp_context* ctx);

} // namespace game
