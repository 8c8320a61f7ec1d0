#pragma once
// The time-freeze cut-away: a class-100 object that waits for a moment of
// the player's animation (or a short delay), stops game time, plays a sting,
// turns on the full-screen image pass, darkens the first view and cuts the
// player's camera to another character; after a hold it cuts back, lets
// time run and fades out. While time stands still it counts the frame's
// real ticks, which the frame routine keeps aside.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

namespace freeze_cutaway {
inline constexpr uint32_t object_class = 100, size = 32;
inline constexpr RecordField<uint32_t> player{0x10}, focus{0x14};
inline constexpr RecordField<uint16_t> timer{0x18};
inline constexpr RecordField<uint8_t> state{0x1A}, level{0x1B}, mode{0x1C};
inline constexpr uint8_t waiting = 0, fading_in = 1, holding = 2, fading_out = 3;
inline constexpr uint8_t wait_for_animation = 0, wait_for_timer = 1;
inline constexpr uint16_t delay_ticks = 15, hold_ticks = 180;
inline constexpr float animation_moment = 19.0f;
inline constexpr uint32_t sting_sound = 1458, pass_amount = 210, pass_kind = 2, level_step = 10;
} // namespace freeze_cutaway

namespace freeze_data {
inline constexpr vaddr time_divisor = 0x800BEA0C;     // byte: 1 stops the world's ticks
inline constexpr vaddr frame_ticks_raw = 0x800BEA08;  // word: the frame's ticks before the freeze
} // namespace freeze_data

// -> the object or 0.
GAME_ROUTINE(freeze_cutaway_create, 0x15104170, PtrOrNull(uint8_t mode, Ptr player, Ptr focus));
// Class 100's update.
GAME_ROUTINE(freeze_cutaway_update, 0x151041E4, void(Out object));
GAME_ROUTINE(freeze_cutaway_draw, 0x1510448C, Ptr(Out dl, Ptr object, int16_t view));

} // namespace game
