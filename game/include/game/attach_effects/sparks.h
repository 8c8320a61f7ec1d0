#pragma once
// Spark flashes: a burst of streaks with one templated effect at the same
// point, and the room generator that sets one off every 20 to 70 ticks at a
// point where the room's test rays met its surfaces, with a short white
// light.
#include "game/record_view.h"

namespace game {

// The combined record spark_flash_burst reads (137 bytes).
namespace spark_flash_record {
inline constexpr uint32_t size = 0x8C;
inline constexpr uint32_t point = 0x00;
inline constexpr RecordField<uint8_t> effect_kind{0x88};
} // namespace spark_flash_record

// The StreakBurst handed to class83_effect_burst.
namespace streak_burst {
inline constexpr uint32_t size = 72;
inline constexpr uint32_t origin = 0x04;
} // namespace streak_burst

namespace room_sparks {
inline constexpr vaddr flash_points = 0x800DCA30;  // three groups of ten 16-byte entries, made at room set-up
inline constexpr uint32_t groups = 3, per_group = 10, entry_size = 16;
// The generator's payload (a generic handler object).
inline constexpr RecordField<int16_t> shortest{0x28}, spread{0x2A}, countdown{0x2C};
inline constexpr RecordField<uint8_t> group{0x01}, tag{0x0C};
} // namespace room_sparks

namespace room_spark_data {
inline constexpr vaddr tail_speed = 0x800A6040, head_speed_min = 0x800A6044, head_speed_range = 0x800A6048;
inline constexpr vaddr width_min = 0x800A604C, width_range = 0x800A6050;
} // namespace room_spark_data

GAME_ROUTINE(spark_flash_burst, 0x151568F8, void(Ptr record, uint8_t tag));
GAME_ROUTINE(room_sparks_update, 0x15156B54, void(Out generator));
GAME_ROUTINE(room_spark_spawn, 0x15156D24, void(Ptr point, uint8_t tag));

} // namespace game
