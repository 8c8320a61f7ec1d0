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

RECOMP_FUNC void script_voice_command(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_voice_query(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void func_1509E730(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_music_query(uint8_t* rdram, recomp_context* ctx);
// (code, block): sounds by code, random, at characters, objects, entities.
RECOMP_FUNC void func_1509EFF0(uint8_t* rdram, recomp_context* ctx);
// (code, block): stops the sound whose handle is the command word's upper half.
RECOMP_FUNC void script_sound_stop(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_char_sound_command(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_empty_a(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_command_empty_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void script_halt_command(uint8_t* rdram, recomp_context* ctx);

// (id, volume, fourth parameter, pan) -> handle.
RECOMP_FUNC void script_sound_play(uint8_t* rdram, recomp_context* ctx);
// (first, last, volume) -> handle.
RECOMP_FUNC void script_sound_random(uint8_t* rdram, recomp_context* ctx);
// (first, last, mask, volume, placement, near, far) -> the new mask.
RECOMP_FUNC void script_sound_char_random(uint8_t* rdram, recomp_context* ctx);
// (first, last, volume, object id, near, far).
RECOMP_FUNC void script_sound_dbobj_random(uint8_t* rdram, recomp_context* ctx);
// (first, last, volume, entity index, near) -> handle.
RECOMP_FUNC void script_sound_entity_random(uint8_t* rdram, recomp_context* ctx);
// (id, volume, placement, near, far, force).
RECOMP_FUNC void script_sound_char_effect(uint8_t* rdram, recomp_context* ctx);
// (id, placement, volume, near, far) -> handle.
RECOMP_FUNC void script_sound_at_char(uint8_t* rdram, recomp_context* ctx);
// (handle, placement, third parameter, near, far).
RECOMP_FUNC void script_sound_follow_char(uint8_t* rdram, recomp_context* ctx);
// (placement, slot): the effect-slot sound when slot is nonzero, else the voice.
RECOMP_FUNC void script_char_sound_stop(uint8_t* rdram, recomp_context* ctx);

} // namespace game
