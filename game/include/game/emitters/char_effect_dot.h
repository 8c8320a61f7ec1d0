#pragma once
// The message relay every character effect (class 62) runs, the three
// caller routines of the damage-over-time effect, and the notice that a
// character's effects and attached emitters are to go.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

namespace char_effect {
inline constexpr RecordField<uint32_t> owner{0x10};
inline constexpr RecordField<uint8_t> owner_id{0x14};
inline constexpr RecordField<int8_t> routine_a{0x88}, routine_b{0x89};
inline constexpr RecordField<uint8_t> caller{0x8A};  // index of the caller message routine
} // namespace char_effect

// The damage-over-time caller tail.
namespace dot_tail {
inline constexpr RecordField<int32_t> period{0x90}, accumulator{0x94};
inline constexpr RecordField<uint32_t> attacker{0x98};
inline constexpr int32_t start_period = 125, start_accumulator = 5;
inline constexpr uint32_t hit_flags = 0x00060021;
} // namespace dot_tail

namespace char_effect_data {
inline constexpr vaddr caller_messages = 0x8008D684;  // routine words by caller byte, game data
inline constexpr uint8_t owner_gone = 42, owner_handed_over = 45, emitters_go = 73;
} // namespace char_effect_data

GAME_ROUTINE(char_effect_message_relay, 0x15190550, void(Out effect, Ptr data, uint8_t message));
GAME_ROUTINE(char_effect_dot_update, 0x151905BC, uint32_t(Out effect));  // -> 1
GAME_ROUTINE(char_effect_dot_release, 0x151906C4, void(Ptr effect));
GAME_ROUTINE(char_effect_dot_message, 0x151906E0, void(Out effect, Ptr data, uint8_t message));
GAME_ROUTINE(char_effects_release_notice, 0x1519072C, void(Ptr character));

} // namespace game
