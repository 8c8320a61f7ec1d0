#pragma once
// Sound, music and speech commands of scripts and the support routines that
// address a sound at a character, a level object or a level entity. Sound
// handles go back to scripts as (handle << 16) | 0x7000.
#include "game/kit.h"

namespace game {

namespace sound_commands {
inline constexpr uint32_t handle_word = 0x7000;
inline constexpr uint32_t full_volume = 0x7FFF;
inline constexpr uint32_t centre = 0x40;
inline constexpr uint32_t max_random_ids = 32;  // a random sound's range: 1 to 32 ids
} // namespace sound_commands

GAME_ROUTINE(script_voice_command, 0x1509E640, int32_t(uint32_t code, int32_t sub, Ptr block));
GAME_ROUTINE(script_voice_query, 0x1509E6F0, int32_t(uint32_t code, int32_t sub, Ptr block));
GAME_ROUTINE(func_1509E730, 0x1509E730, int32_t(uint32_t code, int32_t sub, Ptr block));
GAME_ROUTINE(script_music_query, 0x1509E8A0, int32_t(uint32_t code, int32_t sub, Ptr block));
// Sounds by code, random, at characters, objects, entities.
GAME_ROUTINE(func_1509EFF0, 0x1509EFF0, int32_t(uint32_t code, Ptr block));
// Stops the sound whose handle is the command word's upper half.
GAME_ROUTINE(script_sound_stop, 0x1509F248, int32_t(uint32_t code, Ptr block));
GAME_ROUTINE(script_char_sound_command, 0x1509F284, int32_t(uint32_t code, int32_t sub, Ptr block));
GAME_ROUTINE(script_command_empty_a, 0x1509F33C, int32_t(uint32_t code, int32_t sub, Ptr block));
GAME_ROUTINE(script_command_empty_b, 0x1509F800, int32_t(uint32_t code, int32_t sub, Ptr block));
GAME_ROUTINE(script_halt_command, 0x1509F818, void(uint32_t code, int32_t sub, Ptr block));

// -> handle.
GAME_ROUTINE(script_sound_play, 0x1509F6B0, uint32_t(uint32_t id, uint32_t volume, int16_t fourth, uint32_t pan));
// -> handle.
GAME_ROUTINE(script_sound_random, 0x1509F5A8, uint32_t(uint32_t first, uint32_t last, uint32_t volume));
// -> the new mask.
GAME_ROUTINE(script_sound_char_random, 0x1509F354, uint32_t(uint32_t first, uint32_t last, uint32_t mask, uint32_t volume, uint32_t placement, int16_t near, int16_t far));
GAME_ROUTINE(script_sound_dbobj_random, 0x1509F47C, void(uint32_t first, uint32_t last, uint32_t volume, uint32_t id, int16_t near, int16_t far));
// -> handle.
GAME_ROUTINE(script_sound_entity_random, 0x1509F4E8, uint32_t(uint32_t first, uint32_t last, uint32_t volume, int32_t index, uint32_t near));
GAME_ROUTINE(script_sound_char_effect, 0x1509F5F4, void(uint32_t id, uint32_t volume, uint32_t placement, int16_t near, int16_t far, uint32_t force));
// -> handle.
GAME_ROUTINE(script_sound_at_char, 0x1509F6E8, uint32_t(uint32_t id, uint32_t placement, uint32_t volume, uint32_t near, uint32_t far));
GAME_ROUTINE(script_sound_follow_char, 0x1509F77C, void(uint32_t handle, uint32_t placement, int16_t third, uint32_t near, uint32_t far));
// The effect-slot sound when slot is nonzero, else the voice.
GAME_ROUTINE(script_char_sound_stop, 0x1509F660, void(uint32_t placement, int32_t slot));

} // namespace game
