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

// (first class, last class, data, message): classes first..last-1 after the
// pair is ordered and clamped into [2, 104].
RECOMP_FUNC void object_broadcast_range(uint8_t* rdram, recomp_context* ctx);
// (data, message): classes 2..103.
RECOMP_FUNC void object_broadcast_all(uint8_t* rdram, recomp_context* ctx);
// (class array, count, data, message)
RECOMP_FUNC void object_broadcast_classes(uint8_t* rdram, recomp_context* ctx);
// (class, data, message): a class above 103 is taken as 103.
RECOMP_FUNC void object_broadcast_class(uint8_t* rdram, recomp_context* ctx);
// (character, message): a character notice to all classes.
RECOMP_FUNC void object_broadcast_character(uint8_t* rdram, recomp_context* ctx);
// (class, character, message): a character notice to one class.
RECOMP_FUNC void object_broadcast_about(uint8_t* rdram, recomp_context* ctx);
// (object, data, message) -> 1 when it destroyed the object.
RECOMP_FUNC void object_message_common(uint8_t* rdram, recomp_context* ctx);
// (data, message, owner word address, owner id address, object)
RECOMP_FUNC void object_message_owner_helper(uint8_t* rdram, recomp_context* ctx);

} // namespace game
