#pragma once
// Rhythmic puffs from two points of a character's body: a pair of joint
// ribbon emitters (joints 13 and 12, points mirrored left and right) that
// emit for a while, pause, and emit again, for a duration or for as long as
// the character lives; and the body burst emitter, a handler object that
// throws puffs from random points of its owner's bounds while the owner is
// posed.
#include "game/record_view.h"

namespace game {

namespace joint_emitter_data {
inline constexpr uint8_t first_joint = 13, second_joint = 12;
inline constexpr uint8_t launch_callback = 1;  // class-41 emission table index
inline constexpr uint8_t replaced_message = 18, owner_messages = 2;
inline constexpr int16_t untimed_life = 300;
// Game data.
inline constexpr vaddr rate = 0x800A0490, launch_speed = 0x800A0494;
inline constexpr vaddr size_range = 0x800A0498, size_base = 0x800A049C;
inline constexpr vaddr rise_range = 0x800A04A0, rise_base = 0x800A04A4;
} // namespace joint_emitter_data

namespace body_burst {
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> id{0x2C};
inline constexpr RecordField<float> accumulator{0x30};
} // namespace body_burst

namespace body_burst_data {
inline constexpr uint8_t puff_look = 5;
// Game data.
inline constexpr vaddr rate_base = 0x800A0840, rate_range = 0x800A0844;
inline constexpr vaddr size_base = 0x800A0848, size_range = 0x800A084C;
inline constexpr vaddr speed_base = 0x800A0850, speed_range = 0x800A0854;
} // namespace body_burst_data

// The pair, after the character's old pair ends; a duration of 0 lasts until
// the character goes.
GAME_ROUTINE(effect_class41_pair, 0x150C7020,
             void(PtrOrNull character, int16_t duration, uint32_t not_read_a, uint32_t not_read_b));
// One puff from a towards b.
GAME_ROUTINE(effect_launch_toward, 0x150C71C0,
             void(Ptr a, Ptr b, uint32_t not_read_a, uint32_t not_read_b, float not_read_c, Ptr emitter));
// The body burst emitter's routines.
GAME_ROUTINE(char_body_burst_update, 0x150CF140, void(Out object));
GAME_ROUTINE(char_body_burst_message, 0x150CF484, void(Out object, Ptr data, uint8_t message));

} // namespace game
