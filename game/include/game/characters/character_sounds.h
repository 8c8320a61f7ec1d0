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

GAME_ROUTINE(char_sound_play_channel, 0x15060778, void(uint32_t word, Out character, uint16_t volume, int16_t parameter, uint32_t near, uint32_t far, uint32_t flags));
GAME_ROUTINE(char_effect_sound, 0x15060A30, void(uint32_t id, Out character));
GAME_ROUTINE(char_sound_once, 0x15060A9C, void(uint32_t id, Out character));
GAME_ROUTINE(char_sound_once_volume, 0x15060B04, void(uint32_t id, Out character, uint16_t volume));
GAME_ROUTINE(char_voice_sound, 0x15060B70, void(uint32_t id, Out character));

} // namespace game
