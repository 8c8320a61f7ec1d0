#pragma once
// The release and message handlers that attachment kinds name by index:
// releases get rid of an attached object its list can no longer keep;
// message handlers switch enable bits, emitter modes and lights.
#include "game/record_view.h"

namespace game {

namespace attached_effect {
// The first payload word of every attached effect: bit 0 enables it.
inline constexpr RecordField<uint32_t> enable{0x10};
inline constexpr uint32_t enable_bit = 1;
} // namespace attached_effect

namespace attached_emitter {
inline constexpr RecordField<uint8_t> mode{0x22};
inline constexpr uint8_t idle_mode = 2;
} // namespace attached_emitter

namespace attached_sprite {
// Word +0x44 of the sprite's follow block: a record whose byte +0x30 is
// cleared when the sprite is switched off, or 0.
inline constexpr RecordField<uint32_t> follow_record{0x154};
inline constexpr RecordField<uint8_t> follow_record_flag{0x30};
} // namespace attached_sprite

namespace attach_message {
inline constexpr int32_t toggle = 0, enable = 1, disable = 2;
inline constexpr int32_t first_emitter_mode = 3, last_emitter_mode = 12;
inline constexpr int32_t light_on = 13, light_off = 14;
} // namespace attach_message

// Releases (object).
GAME_ROUTINE(attach_release_destroy, 0x1514E830, void(Ptr a0));
GAME_ROUTINE(attach_release_emitter, 0x1514E850, void(Ptr emitter));
GAME_ROUTINE(attach_release_light, 0x1514E87C, void(Ptr a0));

// Message handlers (object, message, argument) -> 1 when handled.
GAME_ROUTINE(attach_msg_enable, 0x1514E89C, uint32_t(Ptr object, uint32_t message, uint32_t argument));
GAME_ROUTINE(attach_msg_sprite_enable, 0x1514E920, uint32_t(Ptr sprite, uint32_t message, uint32_t a2));
GAME_ROUTINE(attach_msg_sprite_enable_wrap, 0x1514E9DC, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2));
GAME_ROUTINE(attach_msg_enable_wrap, 0x1514E9FC, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2));
// Attached emitters: messages 3 to 12 choose the emitter's mode.
GAME_ROUTINE(func_1514EA1C, 0x1514EA1C, uint32_t(Out emitter, uint32_t message, uint32_t a2));
GAME_ROUTINE(attach_msg_enable_wrap_b, 0x1514EB6C, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2));
GAME_ROUTINE(attach_msg_accept, 0x1514EB8C, uint32_t());
GAME_ROUTINE(attach_msg_light_switch, 0x1514F130, uint32_t(Ptr controller, uint32_t message, uint32_t a2));

} // namespace game
