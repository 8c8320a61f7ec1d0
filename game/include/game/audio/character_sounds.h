#pragma once
// Character and object sounds: a character's voice and effect kept behind
// the handles of its record, its one-shot and delayed plays, their queries
// and stops, and an object's sound whose reach follows its size. A
// player-driven character is heard in 2-D on a channel; any other one
// through positioned sounds that follow it, owned by the routines below.
#include <array>

#include "game/kit.h"

namespace game {

// The voice's handle or 0.
GAME_ROUTINE(sound_play_character_voice, 0x10010154, uint32_t(uint32_t id, Out character, uint32_t volume, int16_t near, uint16_t far));
// The effect's handle or 0; a negative volume asks for a centred pan.
GAME_ROUTINE(sound_play_character_effect, 0x10010344, uint32_t(uint32_t id, Out character, int32_t volume, int16_t near, uint16_t far));
// The one-shot's handle or 0.
GAME_ROUTINE(sound_play_character_once, 0x10010630, uint32_t(uint32_t id, Ptr character, uint32_t volume, int16_t near, uint16_t far));
// The handle of the play or of the silent slot that waits for it.
GAME_ROUTINE(sound_play_character_effect_later, 0x10010558, uint32_t(uint32_t id, Out character, int32_t volume, int16_t near, uint16_t far, int32_t delay));
GAME_ROUTINE(sound_play_character_once_later, 0x10010720, uint32_t(uint32_t id, Ptr character, uint32_t volume, int16_t near, uint16_t far, int32_t delay));
// 1 while its voice or effect lives; a dead handle is cleared.
GAME_ROUTINE(sound_character_voice_active, 0x100107F8, uint32_t(Out character));
GAME_ROUTINE(sound_character_effect_active, 0x10010894, uint32_t(Out character));
// The voice's new volume; 0 changes nothing.
GAME_ROUTINE(sound_set_character_voice_param, 0x1001091C, void(Out character, uint32_t volume));
// Ends its voice or effect and clears the handle.
GAME_ROUTINE(sound_stop_character_voice, 0x100109D0, void(Out character));
GAME_ROUTINE(sound_stop_character_effect, 0x10010A3C, void(Out character));
// Ends its looping voice and effect, leaving one-shots to finish; both handles cleared.
GAME_ROUTINE(sound_stop_character_all, 0x10010AA8, void(Out character));
GAME_ROUTINE(sound_play_for_object, 0x10010FFC, uint32_t(uint32_t handle, uint32_t id, uint32_t volume, uint32_t pitch, uint32_t fx, PtrOrNull object));

// Owner routines of positioned sounds, called by the slot pass:
// Non-zero to end the slot. A silent slot that counts down its low key-2 half and then plays the held id as
// the character's effect (unless one is busy) or one-shot.
GAME_ROUTINE(sound_owner_delay_effect, 0x1000ECCC, uint32_t(Out slot, Out distance, Out volume, Out pan, Out pitch, Out fx, Out id));
GAME_ROUTINE(sound_owner_delay_once, 0x1000EDA0, uint32_t(Out slot, Out distance, Out volume, Out pan, Out pitch, Out fx, Out id));
// Keeps the slot at its character; ends it with the character (a one-shot
// is left to finish).
GAME_ROUTINE(sound_owner_character, 0x1000EE70, uint32_t(Out slot, Out distance, Ptr volume, Out pan, Out pitch, Out fx, Out id));
// As above while the character's id is on a 0-ended list; ends with a
// closing sound chosen by the id.
GAME_ROUTINE(sound_owner_character_set, 0x1000EFB4, uint32_t(Out slot, Out distance, Ptr volume, Ptr pan, Out pitch, Out fx, Ptr id));
// Never ends the slot, survives being marked dead, lets go of its sound
// while silent.
GAME_ROUTINE(sound_owner_hold, 0x1000EF40, uint32_t(Out slot, Out distance, Ptr volume, Out pan, Out pitch, Out fx, Out id));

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
