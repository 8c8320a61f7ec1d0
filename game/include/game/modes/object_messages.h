#pragma once
// Messages to the listed objects: a message number (a byte) and the address
// of a data block the sender owns for the broadcast. A broadcast walks the
// lists of the chosen classes, group 0 then group 1, and gives every object
// to the common pre-handler (scene-end clean-up by tag) and then to its
// class's message handler.
#include "game/kit.h"

namespace game {

namespace object_message {
inline constexpr uint8_t character_removed = 0;
inline constexpr uint8_t scene_skipped = 15;
inline constexpr uint8_t scene_ended = 16;
inline constexpr uint8_t identities_swapped = 45;
inline constexpr uint32_t notice_size = 8;  // {character, id byte}
inline constexpr uint32_t first_broadcast_class = 2;
} // namespace object_message

// Classes first..last-1 after the pair is ordered and clamped into [2, 104].
GAME_ROUTINE(object_broadcast_range, 0x15169070, void(int32_t first, int32_t last, PtrOrNull data, uint8_t message));
// Classes 2..103.
GAME_ROUTINE(object_broadcast_all, 0x15169040, void(PtrOrNull data, uint8_t message));
GAME_ROUTINE(object_broadcast_classes, 0x15169260, void(Ptr classes, int32_t count, PtrOrNull data, uint8_t message));
// A class above 103 is taken as 103.
GAME_ROUTINE(object_broadcast_class, 0x1516944C, void(int32_t cls, PtrOrNull data, uint8_t message));
// A character notice to all classes.
GAME_ROUTINE(object_broadcast_character, 0x151695F0, void(Ptr character, uint8_t message));
// A character notice to one class.
GAME_ROUTINE(object_broadcast_about, 0x1516962C, void(int32_t cls, Ptr character, uint8_t message));
// 1 when it destroyed the object.
GAME_ROUTINE(object_message_common, 0x1516968C, uint32_t(Out object, PtrOrNull data, uint8_t message));
GAME_ROUTINE(object_message_owner_helper, 0x15169850, void(Ptr data, uint8_t message, Out owner_word, Out owner_id, Out object));

// The owner rule a handler that keeps its character's record (a word at
// `owner_word`) and id (a byte at `owner_id`) follows by its own steps: the
// object ends when that character leaves, and follows a swap of two
// characters. Handlers whose routines tell these steps themselves call this
// rather than the owner helper, so a replaced helper leaves them as they are.
void follow_owner_notice(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr data, uint32_t message,
                         vaddr owner_word, vaddr owner_id);

} // namespace game
