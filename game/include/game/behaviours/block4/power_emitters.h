#pragma once
// Room 52's electrified set piece: a switch that, once a character has
// worked it to the end of its travel, announces itself to the room's
// emitters. Ground emitters hum and strike arcs down to the floor, plate
// emitters fire arc chains across a rectangle for 300 ticks and remember who
// switched them on, spark emitters throw lit sparks. Also the sparks a shot
// leaves where it ends on a surface.
#include "game/kit.h"
#include "game/record_view.h"

namespace game {

// The events the set piece's objects exchange through broadcast_event.
namespace power_events {
inline constexpr uint32_t named_switch = 53;  // {9, text*, character or 0}
inline constexpr uint32_t power_on = 56;      // {character or 0}
inline constexpr uint32_t power_off = 57;     // no data
inline constexpr uint32_t power_ended = 75;   // no data
inline constexpr uint32_t text_size = 9;
inline constexpr int16_t powered_ticks = 300;
} // namespace power_events

// Kind 45 (object offsets; payload from +0x28).
namespace ground_arc_emitter {
inline constexpr uint8_t kind = 45;
inline constexpr int8_t update_index = 60;
inline constexpr RecordField<uint32_t> entity{0x28};
inline constexpr RecordField<float> rate_acc{0x2C};
inline constexpr RecordField<int16_t> hum_timer{0x30};
inline constexpr uint32_t origin = 0x34;
inline constexpr RecordField<float> radius{0x40}, height{0x44};
inline constexpr uint32_t floor = 0x48;  // FloorContact, height first
inline constexpr RecordField<uint32_t> region{0x6C};
inline constexpr uint32_t hum_sound = 566;
} // namespace ground_arc_emitter

// Kind 46.
namespace rect_arc_emitter {
inline constexpr uint8_t kind = 46;
inline constexpr int8_t update_index = 61;
inline constexpr RecordField<uint32_t> entity{0x28};
inline constexpr RecordField<int16_t> power_timer{0x2C};
inline constexpr RecordField<float> rate_acc{0x30};
inline constexpr uint32_t corners = 0x34, edges = 0x64;  // 4 x 3 floats each
inline constexpr RecordField<uint32_t> region{0x94};
inline constexpr RecordField<uint32_t> switcher{0x98};
} // namespace rect_arc_emitter

// Kind 47.
namespace spark_emitter {
inline constexpr uint8_t kind = 47;
inline constexpr int8_t update_index = 68;
inline constexpr RecordField<uint32_t> entity{0x28};
inline constexpr RecordField<float> scale{0x2C};
inline constexpr RecordField<uint32_t> region{0x30};
inline constexpr RecordField<uint8_t> active{0x34};
inline constexpr float guard_radius = 500.0f;
} // namespace spark_emitter

// Game data the set piece reads.
namespace power_data {
inline constexpr vaddr switch_texts = 0x800A2380;  // three 9-byte texts, 12 apart: ids 249, 248, 247
inline constexpr uint32_t text_stride = 12;
inline constexpr vaddr strike_rate = 0x800A23AC, strike_rate_range = 0x800A23B0;
inline constexpr vaddr bolt_rate = 0x800A23B4, bolt_rate_range = 0x800A23B8, bolt_spread = 0x800A23BC;
inline constexpr vaddr floor_start_height = 0x800966B4;
inline constexpr vaddr spray_sprite = 0x800A23A4, spray_size = 0x800A23A8;
inline constexpr vaddr kind9_flash_chance = 0x800A23C0, flash_chance = 0x800A23C4, spray_chance = 0x800A23C8;
inline constexpr vaddr spray_floats = 0x800A23CC;  // spread, speed min, range, gravity min, range
inline constexpr vaddr spray_size_floats = 0x800A23E0;  // size min, range, spin spread
inline constexpr vaddr spark_count_range = 0x800A23EC, spark_count = 0x800A23F0;
inline constexpr vaddr spark_a = 0x800A23F4, spark_a_range = 0x800A23F8;
inline constexpr vaddr spark_b_range = 0x800A23FC, spark_b = 0x800A2400;
inline constexpr uint32_t searched_characters = 25;
inline constexpr uint8_t switch_id_base = 246;  // 246 powers, 247..249 name themselves
} // namespace power_data

// The events of a switch at the end of its travel.
GAME_ROUTINE(switch_end_events, 0x15104A80, void(Ptr dbobj));
// Kind 45 and 46 updates and their messages.
GAME_ROUTINE(ground_arc_emitter_update, 0x15104C44, void(Out object));
GAME_ROUTINE(ground_arc_emitter_message, 0x15104FF8, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(rect_arc_emitter_update, 0x151050B0, void(Out object));
GAME_ROUTINE(rect_arc_emitter_message, 0x15105548, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(destroy_on_event_75, 0x1510550C, void(Out object, Ptr data, uint8_t code));
// -> the kind-46 object bound to the entity, or 0.
GAME_ROUTINE(rect_arc_emitter_find, 0x15105C24, PtrOrNull(Ptr entity));

// Kind 47.
GAME_ROUTINE(spark_emitter_message, 0x15105848, void(Out object, Ptr data, uint8_t code));
GAME_ROUTINE(spark_emitter_update, 0x15105BC8, void(Ptr object));
GAME_ROUTINE(spark_emitter_burst, 0x151058B4, void(Ptr object));
// The end callback of a shot that met a surface.
GAME_ROUTINE(shot_hit_sparks, 0x1510558C, void(Ptr tracer));

} // namespace game
