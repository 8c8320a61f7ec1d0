#pragma once
// A fixed place in a ceiling from which a drop forms and falls every few
// seconds: a timed simple object whose expiry makes the falling drop (a
// sprite quad) and re-arms its timer.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The 10-byte payload at +0x28 of the simple object.
namespace ceiling_drip {
inline constexpr uint32_t payload = 0x28;
inline constexpr RecordField<int16_t> x{0x28}, y{0x2A}, z{0x2C}, floor_y{0x2E};
inline constexpr RecordField<uint8_t> splat{0x30};
inline constexpr RecordField<int16_t> timer{0x0E};
inline constexpr vaddr no_floor = 0x800A81B0;  // float, game data: the floor y meaning none
inline constexpr int16_t drop_without_floor = 200;  // how far a drop falls with no floor given
} // namespace ceiling_drip

// The falling drop's fields of its sprite quad object (block offset + 0x10).
namespace ceiling_drop {
inline constexpr RecordField<int16_t> fall_speed{0x94}, growth_limit{0x96}, frame{0x98};
inline constexpr RecordField<int16_t> x{0x9C}, y{0x9E}, z{0xA0}, width{0xA2}, height{0xA4}, floor_y{0xA6};
inline constexpr RecordField<uint16_t> flags{0xA8};
inline constexpr RecordField<int16_t> growth{0xAA};
inline constexpr RecordField<uint8_t> sprite{0xB0};
inline constexpr RecordField<int8_t> routine{0xB2}, splat{0xB3};
inline constexpr int8_t fall_routine = 15;
inline constexpr int16_t max_fall_speed = 20;
} // namespace ceiling_drop

GAME_ROUTINE(ceiling_drip_expire, 0x15193390, void(Out object));
GAME_ROUTINE(ceiling_drip_fall, 0x151934B4, void(Out quad));

} // namespace game
