#pragma once
// The ground shock ring (class 49): a textured band lying on the floor
// around an impact, its radius growing every frame and its cross-section
// rising and falling over its life. It may throw dust and debris off its rim
// and knock nearby characters over; which of those it does is chosen by
// indexes into three small handler tables in game data.
#include "game/camera/camera_record.h"
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The 48-byte template a creator fills on its stack; the object holds a copy
// at +0x10, so object field = template field + 0x10.
namespace shock_ring_template {
inline constexpr uint32_t size = 0x30;
inline constexpr RecordField<float> centre{0x00};  // 3 floats
inline constexpr RecordField<uint8_t> flags{0x0C};
inline constexpr RecordField<int8_t> end_test{0x0D};
inline constexpr RecordField<float> growth{0x10};  // radius per unit of frame time
inline constexpr RecordField<int32_t> segments{0x14};
inline constexpr RecordField<int16_t> life{0x18};
inline constexpr RecordField<int16_t> ramp_in_above{0x1A};
inline constexpr RecordField<float> ramp_in_rate{0x1C};
inline constexpr RecordField<int16_t> fade_below{0x20};
inline constexpr RecordField<float> fade_rate{0x24};
inline constexpr RecordField<float> density{0x28};  // rim spawns per unit of rim length and frame time
inline constexpr RecordField<int8_t> spawn_callback{0x2C};
inline constexpr RecordField<int8_t> hook{0x2D};
inline constexpr uint8_t counts_down = 0x01;
} // namespace shock_ring_template

namespace shock_ring {
inline constexpr uint32_t object_class = 49;
inline constexpr uint32_t template_copy = 0x10;
inline constexpr RecordField<float> centre{0x10};
inline constexpr RecordField<uint8_t> flags{0x1C};
inline constexpr RecordField<int8_t> end_test{0x1D};
inline constexpr RecordField<float> growth{0x20};
inline constexpr RecordField<int32_t> segments{0x24};
inline constexpr RecordField<int16_t> life{0x28};
inline constexpr RecordField<int16_t> ramp_in_above{0x2A};
inline constexpr RecordField<float> ramp_in_rate{0x2C};
inline constexpr RecordField<int16_t> fade_below{0x30};
inline constexpr RecordField<float> fade_rate{0x34};
inline constexpr RecordField<float> density{0x38};
inline constexpr RecordField<int8_t> spawn_callback{0x3C};
inline constexpr RecordField<int8_t> hook{0x3D};
inline constexpr RecordField<float> height{0x40};
inline constexpr RecordField<float> radius{0x44};
inline constexpr RecordField<float> angle_step{0x48};
inline constexpr RecordField<int16_t> first_life{0x4C};
inline constexpr RecordField<float> spawn_credit{0x50};
inline constexpr RecordField<uint32_t> buffer_even{0x54}, buffer_odd{0x58};  // by frame parity
inline constexpr RecordField<uint32_t> segment_table{0x360}, tail{0x364};
inline constexpr uint32_t table_at = 0x368, column_bytes = 80, column_points = 5, vertex_bytes = 16;
// The block: header, template, fields, the table of n (sin, cos) pairs, two
// buffers of n + 1 columns and the caller's tail.
constexpr uint32_t object_size(uint32_t n, uint32_t extra) { return extra + 168 * n + 1032; }
// The most segments a ring may have (the block's size stays far inside 32 bits).
inline constexpr int32_t max_segments = 4096;
} // namespace shock_ring

namespace shock_ring_data {
inline constexpr vaddr full_turn = 0x800A0528;       // float: radians of a full circle
inline constexpr vaddr rim_length = 0x800A052C;      // float: rim length per unit of radius
inline constexpr vaddr spawn_limit = 0x800A0530;     // float: rim points need x^2 + z^2 below it
inline constexpr vaddr yaw_to_byte = 0x800A0534;     // float
inline constexpr vaddr first_inside = 0x800A0538, other_inside = 0x800A0558;  // floats: x^2 + z^2 limits
// The texture coordinate planes {s of x, s of z, s, t of x, t of z, t}.
inline constexpr vaddr first_planes[6] = {0x800A053C, 0x800A0540, 0x800A0544, 0x800A0548, 0x800A054C, 0x800A0550};
inline constexpr vaddr other_planes[6] = {0x800A0554, 0x800A055C, 0x800A0560, 0x800A0564, 0x800A0568, 0x800A056C};
inline constexpr vaddr puff_gravity_range = 0x800A0570, puff_gravity_scale = 0x800A0574;
inline constexpr vaddr puff_speed_range = 0x800A0578, puff_speed_base = 0x800A057C;
inline constexpr vaddr profile = 0x80088820;          // {count, address of count (radial, height) float pairs}
inline constexpr uint32_t profile_max = 5;
inline constexpr vaddr spawn_callbacks = 0x80088858;  // routine words by index
inline constexpr vaddr end_tests = 0x80088860;
inline constexpr vaddr hooks = 0x80088864;
inline constexpr uint32_t spawn_callback_count = 2, end_test_count = 1, hook_count = 1;
inline constexpr vaddr texture_reference = 0x80090E84;  // word: address of the word holding the asset id
inline constexpr vaddr othermode_low = 0x800A4B38;      // two words or'ed
inline constexpr vaddr current_view = 0x80082FA4;       // word
inline constexpr vaddr camera_records = 0x800DBFF0;     // word: the first camera record
inline constexpr uint32_t camera_yaw = 0x380;
inline constexpr uint32_t debris_motion = 7;
} // namespace shock_ring_data

namespace shock_ring_at {
inline constexpr vaddr frame_ticks = 0x800BE9E4;  // word
inline constexpr vaddr frame_time = 0x800BE9A4;   // float
inline constexpr vaddr frame_parity = 0x800BE9C0; // byte
} // namespace shock_ring_at

GAME_ROUTINE(shock_ring_create, 0x150C88D0, PtrOrNull(Ptr source, uint32_t extra, uint8_t tag, uint32_t group));
// Life, growth, height phases, rim spawns, hook, end test.
GAME_ROUTINE(shock_ring_update, 0x150C8A68, void(Out ring));
// The band in this frame's buffer; the third word is the viewport.
GAME_ROUTINE(shock_ring_draw, 0x150C8DB8, Ptr(Out dl, Ptr ring, uint32_t not_read_a));
// Rim spawns, from the point's byte angle (its sine and cosine follow): a dust
// puff, a tumbling chunk.
GAME_ROUTINE(shock_ring_spawn_puff, 0x150C99B4,
             void(Ptr ring, Ptr point, uint8_t angle, float not_read_a, float not_read_b));
GAME_ROUTINE(shock_ring_spawn_debris, 0x150C9DC4,
             void(Ptr ring, Ptr point, uint8_t angle, float not_read_a, float not_read_b));
// Strikes characters the rim passes (the second word is the radius before this
// frame's growth).
GAME_ROUTINE(shock_ring_knock_characters, 0x150C9BDC, void(Ptr ring, float not_read_a));

} // namespace game
