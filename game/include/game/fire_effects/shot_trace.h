#pragma once
// The road of a shot: the ray trace that decides where a shot ends (a
// character hit is carried on to the surface behind it), the surface hit
// sound, the ray filters, and the flying shot tracer that delivers
// character hits and calls its impact handler at the end of its flight.
#include "game/characters/attacks.h"
#include "game/gfx/dbobj.h"
#include "game/record_view.h"

namespace game {

// A flying tracer's state, at the sprite's +0x110 (176 bytes).
namespace shot_tracer {
inline constexpr uint32_t object_offset = 0x110, size = 176;
inline constexpr RecordField<uint8_t> flags{0x00};
inline constexpr uint32_t velocity = 0x04, trail = 0x10, full_trail = 0x1C;
inline constexpr uint32_t trace = 0x28;  // RayHit
inline constexpr RecordField<float> time_left{0x8C};
inline constexpr RecordField<uint32_t> shooter{0x90};
inline constexpr RecordField<uint8_t> shooter_id{0x94};
inline constexpr RecordField<float> speed{0x98};
inline constexpr RecordField<int8_t> handler{0x9C};
inline constexpr RecordField<uint16_t> flyby_handle{0x9E};
inline constexpr RecordField<uint8_t> flyby_wanted{0xA0}, flyby_view{0xA1};
inline constexpr RecordField<uint32_t> hit_flags{0xA4};
inline constexpr RecordField<int8_t> filter{0xA8};
inline constexpr RecordField<uint32_t> skip_mask{0xAC};
// Flag bits.
inline constexpr uint8_t object_hook = 1, impact_handler = 2, test_chars = 4, hit_parts = 8;
// Fields of the sprite around the payload.
inline constexpr uint32_t half_width = 0x2C, position = 0x34, head_alpha = 0x5C, vertex_template = 0xC0,
                          scratch_slots = 0x100;
} // namespace shot_tracer

namespace shot_data {
inline constexpr vaddr multiplayer = 0x800BE616;
inline constexpr vaddr level_info_header = 0x800B0DF0;  // word: the header; its s16 +0x2C the level
inline constexpr vaddr distance_volume = 0x800AAA30, yaw_factor = 0x800AAA34;
inline constexpr vaddr dbobjs = 0x800DBEF4;  // word: the DbObject array, 160 bytes each
inline constexpr vaddr object_impact_hook = 0x800E0940;  // word: routine or 0
inline constexpr vaddr impact_handlers = 0x8008FBD0;     // routine per index
inline constexpr uint32_t impact_handler_count = 6;      // the fly-by table follows
inline constexpr vaddr flyby_sounds = 0x8008FBE8;        // 8 x {u16 id, u16 lead}
inline constexpr vaddr trail_growth = 0x800AAA7C, flyby_cone = 0x800AAA38;
inline constexpr vaddr vertex_colours = 0x800A4AA0;
inline constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4, last_view_index = 0x80082FA0;
inline constexpr vaddr camera_records = 0x800DBFF0;  // word: the records, 2,464 bytes each
inline constexpr uint32_t camera_eye = 0x2F8, camera_listener = 0x380, camera_yaw = 0x3A0, camera_view = 0x23D;
inline constexpr vaddr phase_span_yaw = 0x800AAA80, phase_span_pitch = 0x800AAA84;
} // namespace shot_data

// -> 1 a usable ray, 0 not.
GAME_ROUTINE(ray_trace_segment, 0x151C4B0C,
             uint32_t(PtrOrNull prev, OutTo<ray_hit::record> out, Ptr start, PtrOrNull dir, OutTo<float> out_time, float scale, uint8_t trace, PtrOrNull aim_origin, PtrOrNull aim_dir, OutTo<uint8_t> flags, uint8_t clear_bits, float miss_value, PtrOrNull shooter, int8_t filter, uint8_t test_chars, uint8_t part_test, uint32_t skip_mask, uint8_t recheck));
GAME_ROUTINE(surface_hit_sound, 0x151C2050, void(PtrOrNull shooter, Ptr point, Ptr direction, uint32_t surface, float distance));
// -> 1 to test the character.
GAME_ROUTINE(ray_filter_other_char, 0x151C2E4C, uint32_t(Ptr character, uint32_t shooter, uint32_t argument));
GAME_ROUTINE(ray_filter_other_player, 0x151C2E94, uint32_t(Ptr character, uint32_t shooter, uint32_t argument));

// 27 words -> the tracer, or 0 when none is left after the head start.
GAME_ROUTINE(ray_hit_trace, 0x151C229C, PtrOrNull(Ptr start, PtrOrNull direction, PtrOrNull aim_origin, PtrOrNull aim_dir, uint8_t unit_aim, PtrOrNull prev, float speed, float scale, float half_width, float trail, float miss_time, uint8_t alpha, PtrOrNull shooter, uint8_t trace, uint8_t test_chars, uint8_t part_test, uint8_t fly_by, uint8_t dynamic_hook, uint8_t impact_hook, int8_t impact, uint32_t hit_flags, float head_start, uint8_t sprite_byte, int8_t filter, uint32_t extra, uint8_t tag, uint8_t group));
// -> 1 keeps it.
GAME_ROUTINE(shot_tracer_update, 0x151C2734, uint32_t(Out object));
// -> four vertices or 0.
GAME_ROUTINE(shot_tracer_draw, 0x151C2AD0, PtrOrNull(Out object, int16_t view));
GAME_ROUTINE(shot_tracer_message, 0x151C4AB0, void(Out object, Ptr message, uint8_t code));
GAME_ROUTINE(shot_tracer_trail_grow, 0x151C436C, void(Ptr object, Out payload, int32_t steps));
GAME_ROUTINE(shot_tracer_step_hits, 0x151C43E0, uint32_t(Ptr object, Ptr payload, float dt));
GAME_ROUTINE(shot_tracer_move, 0x151C4510, void(Out object, Ptr payload, float dt));
GAME_ROUTINE(shot_tracer_time_out, 0x151C455C, uint32_t(uint32_t object, Out payload, float dt));
GAME_ROUTINE(shot_tracer_hit_char, 0x151C2EF0, void(Out hit, Ptr shooter, Ptr object, Ptr point, Ptr second, Ptr record));

// Simple-object updates of distant gunfire.
GAME_ROUTINE(tracer_burst_generator_update, 0x151C4644, void(Out object));
GAME_ROUTINE(tracer_burst_update, 0x151C4820, void(Out object));

} // namespace game
