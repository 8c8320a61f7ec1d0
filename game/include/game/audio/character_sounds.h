#pragma once
// Character and object sounds: a character's voice and effect kept behind
// the handles of its record, its one-shot and delayed plays, their queries
// and stops, and an object's sound whose reach follows its size. A
// player-driven character is heard in 2-D on a channel; any other one
// through positioned sounds that follow it, owned by the routines below.
#include <array>

#include "game/kit.h"

namespace game {

// (id, character, volume, near; far) -> v0 = the voice's handle or 0.
RECOMP_FUNC void sound_play_character_voice(uint8_t* rdram, recomp_context* ctx);
// (id, character, volume, near; far) -> v0 = the effect's handle or 0; a
// negative volume asks for a centred pan.
RECOMP_FUNC void sound_play_character_effect(uint8_t* rdram, recomp_context* ctx);
// (id, character, volume, near; far) -> v0 = the one-shot's handle or 0.
RECOMP_FUNC void sound_play_character_once(uint8_t* rdram, recomp_context* ctx);
// (id, character, volume, near; far, delay) -> v0 = the handle of the play
// or of the silent slot that waits for it.
RECOMP_FUNC void sound_play_character_effect_later(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_play_character_once_later(uint8_t* rdram, recomp_context* ctx);
// (character) -> v0 = 1 while its voice or effect lives; a dead handle is
// cleared.
RECOMP_FUNC void sound_character_voice_active(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_character_effect_active(uint8_t* rdram, recomp_context* ctx);
// (character, volume): the voice's new volume; 0 changes nothing.
RECOMP_FUNC void sound_set_character_voice_param(uint8_t* rdram, recomp_context* ctx);
// (character): ends its voice or effect and clears the handle.
RECOMP_FUNC void sound_stop_character_voice(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_stop_character_effect(uint8_t* rdram, recomp_context* ctx);
// (character): ends its looping voice and effect, leaving one-shots to
// finish; both handles cleared.
RECOMP_FUNC void sound_stop_character_all(uint8_t* rdram, recomp_context* ctx);
// (handle, id, volume, pitch; fx, object) -> v0 = the handle or 0.
RECOMP_FUNC void sound_play_for_object(uint8_t* rdram, recomp_context* ctx);

// Owner routines of positioned sounds, called by the slot pass:
// (slot, distance, volume, pan, pitch, fx, id cells) -> v0 non-zero to end
// the slot.
// A silent slot that counts down its low key-2 half and then plays the
// held id as the character's effect (unless one is busy) or one-shot.
RECOMP_FUNC void sound_owner_delay_effect(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void sound_owner_delay_once(uint8_t* rdram, recomp_context* ctx);
// Keeps the slot at its character; ends it with the character (a one-shot
// is left to finish).
RECOMP_FUNC void sound_owner_character(uint8_t* rdram, recomp_context* ctx);
// As above while the character's id is on a 0-ended list; ends with a
// closing sound chosen by the id.
RECOMP_FUNC void sound_owner_character_set(uint8_t* rdram, recomp_context* ctx);
// Never ends the slot, survives being marked dead, lets go of its sound
// while silent.
RECOMP_FUNC void sound_owner_hold(uint8_t* rdram, recomp_context* ctx);

namespace audio {
// The third owner key of a character's voice and effect slots: this bit
// with the character's id byte (a one-shot has the id byte alone).
inline constexpr uint32_t voice_key = 0x10000, effect_key = 0x20000;
// The effect send a character's flag bits 7 and 8 give: 0, 0x20, 0x40, 0x60.
uint32_t character_send(uint8_t* rdram, vaddr character);
// The character's position, each axis truncated toward zero.
std::array<int32_t, 3> character_point(uint8_t* rdram, vaddr character);
} // namespace audio

} // namespace game
