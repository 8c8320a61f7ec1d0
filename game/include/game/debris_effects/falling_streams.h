#pragma once
// Falling streams (columns): a level entity's listener object starts a lit
// ribbon of points when event 23 names its channel and stops it on event 24;
// the stream pours from the top of the entity's volume down to its floor,
// wobbling sideways with a scrolling texture, and tells its listener with
// event 35 when it is gone. A level trigger hurts characters reaching into it.
#include "game/record_view.h"

namespace game {

// The level entity fields a stream reads.
namespace stream_column_entity {
inline constexpr RecordField<int16_t> x{0x00}, y{0x02}, z{0x04}, size{0x06}, height{0x08};
inline constexpr RecordField<uint8_t> state{0x14};  // 0 while a stream runs, 1 once it ended
inline constexpr RecordField<uint32_t> channel{0x18};
inline constexpr RecordField<uint8_t> selector{0x1C};
} // namespace stream_column_entity

// The listener: a handler object of kind 30, payload from +0x28.
namespace stream_column_listener {
inline constexpr uint8_t kind = 30;
inline constexpr uint32_t payload_size = 16;
inline constexpr RecordField<uint32_t> entity{0x28}, channel{0x2C}, stream{0x30};
inline constexpr RecordField<uint8_t> selector{0x34};
} // namespace stream_column_listener

// The stream: lit type 11, a ring of 35 points of 28 bytes, 80-byte payload.
namespace stream_column {
inline constexpr int32_t kind = 11;
inline constexpr uint8_t capacity = 35;
inline constexpr uint32_t point_size = 28, payload_size = 80;
inline constexpr uint16_t flags = 0x34, stopped = 0x08, attached = 0x02;
inline constexpr uint8_t first_stage = 9, second_stage = 9, third_stage = 7, draw = 9;
inline constexpr uint32_t start_code = 23, stop_code = 24, ended_code = 35;
inline constexpr float no_texel = -16384.0f, texel_span = 16384.0f;
} // namespace stream_column

// The stream's payload (offsets from the payload).
namespace stream_column_payload {
inline constexpr RecordField<float> amplitude_x{0x00}, amplitude_z{0x04}, phase_x{0x08}, phase_z{0x0C};
inline constexpr RecordField<float> speed_x{0x10}, speed_z{0x14}, last_x{0x18}, last_z{0x1C};
inline constexpr RecordField<float> base_width{0x24}, width_amplitude{0x28}, width_phase{0x2C}, width_speed{0x30};
inline constexpr RecordField<float> last_width{0x34}, last_texel{0x38}, scroll{0x3C}, owed{0x40}, floor{0x44};
inline constexpr RecordField<uint32_t> channel{0x48};
inline constexpr RecordField<uint8_t> selector{0x4C};
} // namespace stream_column_payload

// One point of the ring.
namespace stream_column_point {
inline constexpr RecordField<float> y{0x04}, fall_speed{0x0C}, half_width{0x10}, texel{0x18};
inline constexpr RecordField<uint16_t> alpha{0x14};
} // namespace stream_column_point

namespace stream_column_data {
inline constexpr vaddr phase_speeds = 0x800AAFB4;  // x, z, width
inline constexpr vaddr fall_accel = 0x800AAFC0, fall_square = 0x800AAFC4, rate = 0x800AAFC8;
inline constexpr vaddr scroll_speeds = 0x800AAFCC;  // base, random part, scale
inline constexpr vaddr new_accel = 0x800AAFD8, new_square = 0x800AAFDC, new_speed = 0x800AAFE0;
inline constexpr vaddr fade_floats = 0x800AAFE4;    // low ramp, high ramp, low scale
inline constexpr vaddr texture_numbers = 0x800AAEE0, texture_records = 0x80090B60;
inline constexpr vaddr othermode_words = 0x800A4AE0, texture_lookup_mode = 0x800D2C9C;
inline constexpr vaddr view_yaw_sin = 0x800DD1D8, view_yaw_cos = 0x800DD1E8;
inline constexpr vaddr searched_classes = 0x800A5760;  // two class words
inline constexpr uint32_t combiner = 78, geometry_set = 0x00200005, geometry_clear = 0x001F0600;
inline constexpr uint32_t othermode_high = 0x00082CA0;
} // namespace stream_column_data

GAME_ROUTINE(handler_object_30, 0x151CD2C0, PtrOrNull(Ptr entity, uint8_t tag, uint32_t group));
// Event 23 or 24 for channels 0 to 3, nothing for others.
GAME_ROUTINE(broadcast_event_code23, 0x151CD35C, void(int32_t channel));
GAME_ROUTINE(broadcast_event_code24, 0x151CD394, void(int32_t channel));
// The listener's messages.
GAME_ROUTINE(column_entity_message, 0x151CD3CC, void(Out emitter, Ptr data, uint8_t code));
GAME_ROUTINE(column_create, 0x151CD4C0, PtrOrNull(Ptr entity, uint8_t selector, uint32_t channel, uint8_t tag, uint32_t group));
// The stream's stages -> 0 ends it.
GAME_ROUTINE(stream_fall_step, 0x151CD674, uint32_t(Out stream));
GAME_ROUTINE(stream_emit_step, 0x151CD7BC, uint32_t(Out stream));
GAME_ROUTINE(column_fade_ramp, 0x151CDB94, uint32_t(Ptr column));
// The stream's draw -> the list.
GAME_ROUTINE(func_151CDE20, 0x151CDE20, Ptr(Out stream, Out dl, int16_t view));
// The emitting stage off, marked stopped.
GAME_ROUTINE(column_stop, 0x151CE47C, void(Out column));
// Event 35 with its channel, then retired or freed.
GAME_ROUTINE(column_destroy_retire, 0x151CE49C, void(Out column));
GAME_ROUTINE(column_destroy_free, 0x151CE4DC, void(Out column));
// The hit of a character reaching into the stream.
GAME_ROUTINE(column_hit_test, 0x151CE51C, void(Out character, Ptr entity));
GAME_ROUTINE(stream_find_by_channel, 0x151CE634, PtrOrNull(uint32_t channel));

} // namespace game
