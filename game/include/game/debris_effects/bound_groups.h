#pragma once
// Effects bound to a character: the member groups (class 62) that own a
// doubly linked list of members (class 61, joint followers), the handler
// objects started by player actions, the owner-watching message handlers,
// the class-60 fading objects and the broadcasts that end bound objects.
#include "game/emitters/char_effect_stream.h"
#include "game/record_view.h"

namespace game {

// The member's list links and payload, beyond the fields the character
// effects name.
namespace joint_follower {
inline constexpr RecordField<int8_t> frame_routine{0x29}, end_routine{0x2A};
inline constexpr RecordField<uint32_t> next{0x40}, previous{0x44};
inline constexpr uint32_t payload = 0x48;
inline constexpr uint8_t timed = 0x01;
inline constexpr uint8_t object_class = 61;
} // namespace joint_follower

// The group, as char_effect_obj names its fields for the character effects.
namespace bound_group {
inline constexpr uint32_t descriptor = 0x10, descriptor_size = 16, payload = 0x30;
inline constexpr RecordField<uint32_t> owner{0x10};
inline constexpr RecordField<uint8_t> owner_id{0x14};
inline constexpr RecordField<int16_t> timer{0x16};
inline constexpr RecordField<uint8_t> flags{0x18};
inline constexpr RecordField<int8_t> update{0x19}, shown{0x1A}, hidden{0x1B}, expire{0x1C};
inline constexpr RecordField<uint8_t> kind{0x1D};
inline constexpr RecordField<int16_t> members{0x20};
inline constexpr RecordField<uint32_t> first{0x24}, last{0x28};
inline constexpr uint8_t expires = 0x01, owner_shown = 0x02;
inline constexpr uint8_t object_class = 62;
} // namespace bound_group

// Game data: routine tables of the groups and members (console addresses).
namespace bound_group_data {
inline constexpr vaddr member_frame = 0x8008FC40, member_end = 0x8008FC48;
inline constexpr vaddr update = 0x8008FC4C, shown = 0x8008FC50, hidden = 0x8008FC54, expire = 0x8008FC58;
inline constexpr vaddr teardown = 0x8008FC5C, message = 0x8008FC64;
inline constexpr vaddr start_callbacks = 0x8008FC70;  // by kind: (character, selector, out point)
inline constexpr vaddr broadcast_class = 0x800AB168;   // word
} // namespace bound_group_data

// The character-bound handler object of player actions (kind 53).
namespace player_effect {
inline constexpr uint32_t payload_size = 32;
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> owner_id{0x2C};
inline constexpr RecordField<int16_t> selector{0x2E};  // the recorded animation
inline constexpr RecordField<uint8_t> kind{0x30};
inline constexpr RecordField<float> accumulator{0x34};
inline constexpr RecordField<uint8_t> flags{0x38};
inline constexpr uint32_t point = 0x3C;
inline constexpr uint8_t object_kind = 53, update_handler = 65;
inline constexpr uint8_t point_valid = 0x01;
} // namespace player_effect

GAME_ROUTINE(player_effect_spawn, 0x151D469C, void(Ptr character, uint8_t kind, int16_t timer, uint8_t tag, uint32_t group));
GAME_ROUTINE(anim_watch_update, 0x151D0128, void(Out object));
GAME_ROUTINE(owner_watch_message, 0x151D08F0, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(owner_message_at28, 0x151D1328, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(owner_watch_message_b, 0x151D2E5C, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(broadcast_char_code24, 0x151D0024, void(Ptr character));
GAME_ROUTINE(joint_follower_update, 0x151D2C40, void(Out follower));
GAME_ROUTINE(group_member_unlink, 0x151D3354, void(Ptr follower));
GAME_ROUTINE(group_member_destroy_free, 0x151D2E14, void(Out follower));
GAME_ROUTINE(group_destroy_members, 0x151D33B8, void(Ptr group));
GAME_ROUTINE(group_destroy_retire, 0x151D31F4, void(Out group));
GAME_ROUTINE(glow_fade_update, 0x151D275C, void(Out object));
GAME_ROUTINE(glow_fade_out_by_id, 0x151D2718, void(int16_t id));     
GAME_ROUTINE(broadcast_class_list_b, 0x151D343C, void(Ptr data, uint8_t code));  
GAME_ROUTINE(bound_group_create, 0x151D2F00, PtrOrNull(Ptr descriptor, uint32_t payload, uint8_t tag, uint32_t group));
GAME_ROUTINE(bound_group_update, 0x151D2F90, void(Out group));
GAME_ROUTINE(bound_group_teardown, 0x151D3130, void(Ptr group));
GAME_ROUTINE(bound_group_destroy_free, 0x151D3220, void(Out group));
GAME_ROUTINE(bound_group_message, 0x151D324C, void(Out group, Ptr data, uint8_t code));   
GAME_ROUTINE(bound_group_owner_gone, 0x151D33FC, void(Out group, Ptr data));
GAME_ROUTINE(bound_member_create, 0x151D2BA4, PtrOrNull(Ptr descriptor, Ptr position, uint32_t payload, uint8_t tag, uint32_t group));
GAME_ROUTINE(bound_member_link, 0x151D3308, void(Out member));
GAME_ROUTINE(bound_member_unlink_wrap, 0x151D2DAC, void(Ptr member));
GAME_ROUTINE(bound_member_destroy_retire, 0x151D2DCC, void(Out member));
GAME_ROUTINE(ground_trail_destroy_retire, 0x151D2258, void(Out trail));
GAME_ROUTINE(ground_trail_destroy_free, 0x151D2284, void(Out trail));

// Whether a character reference still names the character it was taken
// from: the slot is in use, holds a character and keeps the id byte.
bool bound_owner_alive(uint8_t* rdram, vaddr character, uint8_t id);
// Whether the character is posed: it has joint matrices and is not hidden.
bool bound_owner_posed(uint8_t* rdram, vaddr character);
// Sends `code` with the block {character, its id byte} to the event classes.
void broadcast_char_event(uint8_t* rdram, recomp_context* ctx, vaddr character, uint32_t code);

} // namespace game
