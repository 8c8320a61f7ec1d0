#pragma once
// An electrified character: one handler object (kind 61, update index 80)
// that fires white light flashes, bluish body arcs and small flash bursts on
// three random timers of its own while its character stays in its slot.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

namespace electrified_char {
inline constexpr uint8_t kind = 61;
inline constexpr int8_t update_index = 80;
// Payload fields (offsets from the payload).
inline constexpr RecordField<uint32_t> character{0x00};
inline constexpr RecordField<uint8_t> id{0x04};
inline constexpr RecordField<int16_t> light_timer{0x06}, arc_timer{0x08}, flash_timer{0x0A};
} // namespace electrified_char

// The three timers; the object ends when its character goes.
GAME_ROUTINE(electrified_char_update, 0x150DFEFC, void(Out object));
GAME_ROUTINE(electrified_char_message, 0x150E02C0, void(Out object, Ptr data, uint8_t message));

} // namespace game
