#pragma once
// Explosions and what goes with them: character and point explosions with
// their aftermath and scorch marks, the type death explosion, ground
// flashes and break-ups of characters, the small particle burst, screen
// cracks, tremors and the fixed-point burst.
#include "game/camera/camera_record.h"
#include "game/kit.h"

namespace game {

// Game data and globals the explosions read (values come from the cartridge).
namespace explosion_data {
inline constexpr vaddr cutscene_flag = 0x800C35EA;        // byte per view
inline constexpr vaddr camera_records = 0x800DBFF0;       // word: first record, 2,464 bytes each
inline constexpr uint32_t camera_yaw = 0x380;
inline constexpr vaddr current_view_index = 0x80082FA4;
inline constexpr vaddr shake_viewport = 0x800BE9E8;       // word: room-wide shake viewport
inline constexpr vaddr frame_time = 0x800BE9A4;           // float
inline constexpr vaddr screen_width = 0x800BE620;         // word
inline constexpr uint32_t falloff_factor_bits = 0x3A8163D3;  // nearest float to 1/1013
inline constexpr uint32_t ring_curve_bits = 0x3FD20C49;      // 1.641
inline constexpr vaddr unit_vector = 0x800A5480;          // 3 floats

// Point explosion.
inline constexpr vaddr debris_offsets = 0x800A0D60;       // 15 x 3 floats
inline constexpr vaddr debris_dir_z = 0x800A0E14, debris_dir_x = 0x800A0E50, debris_speed = 0x800A0E8C;
inline constexpr vaddr debris_class = 0x800A0EC8;         // 15 floats, 0..2
inline constexpr vaddr rise_base = 0x80088960, rise_extra = 0x8008896C;  // 3 floats each
inline constexpr vaddr yaw_to_byte = 0x800A0F04;
inline constexpr vaddr particle_word4 = 0x800A0F08;
inline constexpr vaddr field4c_base = 0x800A0F0C, field4c_span = 0x800A0F10;
inline constexpr vaddr horizontal_scale = 0x800A0F14;
inline constexpr vaddr point_far = 0x800A0F18, point_far_factor = 0x800A0F1C;
inline constexpr vaddr spray_field44 = 0x800A0F20, spray_field48 = 0x800A0F24;
inline constexpr uint32_t debris_count = 15;
// Scorch marks: k28 .. k50.
inline constexpr vaddr scorch_constants = 0x800A0F28;

// Type death explosion.
inline constexpr vaddr group_sprites = 0x800A18C0, group_sizes = 0x800A18CC;   // 3 entries
inline constexpr vaddr spray_sprites = 0x800A18D8, spray_sizes = 0x800A18E0;   // 2 entries
inline constexpr vaddr group_field4c_min = 0x800A18FC, group_field4c_range = 0x800A1900, group_spin = 0x800A1904;
inline constexpr vaddr spray_field4c_min = 0x800A1908, spray_field4c_range = 0x800A190C;
inline constexpr vaddr spray_size_min = 0x800A1910, spray_size_range = 0x800A1914, spray_spin = 0x800A1918;

// The small particle burst and the break-up burst.
inline constexpr vaddr wrap_sprite = 0x800A2350, wrap_size = 0x800A2354;   // one-entry tables
inline constexpr vaddr wrap_gravity = 0x800A2358, wrap_gravity_range = 0x800A235C;
inline constexpr vaddr wrap_size_min = 0x800A2360, wrap_size_range = 0x800A2364, wrap_spin = 0x800A2368;
inline constexpr vaddr breakup_sprite = 0x800A2430, breakup_size = 0x800A2434;
inline constexpr vaddr breakup_size_min = 0x800A2438;     // also the size range
inline constexpr vaddr breakup_gravity = 0x800A243C, breakup_gravity_range = 0x800A2440, breakup_spin = 0x800A2444;

// Break effects at joint 5.
inline constexpr vaddr break_points = 0x800A1CFC;         // 3 x 3 floats
inline constexpr uint32_t break_joint = 5;
inline constexpr vaddr break_chunk_float = 0x800A1D98, break_size_min = 0x800A1D9C, break_size_range = 0x800A1DA0;
inline constexpr vaddr break_speed_range = 0x800A1DA4, break_gravity = 0x800A1DA8, break_gravity_range = 0x800A1DAC;
inline constexpr vaddr break_second_flag = 0x800A1DB0, break_glow_float = 0x800A1DB4;
} // namespace explosion_data

// Sounds, scorch, rumble, shake, burst, light, lingering emitter, ring,
// debris and two area attacks.
GAME_ROUTINE(explosion_effect, 0x150E0870, void(PtrOrNull character, uint8_t tag, uint32_t group));
// Fifteen debris particles, flash, rumble, shake, burst, ring, spray and the
// aftermath object.
GAME_ROUTINE(point_explosion_effect, 0x150DECC0, void(Ptr position, uint8_t tag, uint32_t group));
// The aftermath's lingering emitter and floor effects.
GAME_ROUTINE(explosion_aftermath_expire, 0x150DF334, void(Ptr object));
// Two to four dark ground marks.
GAME_ROUTINE(scorch_marks_at, 0x150DF4B8,
             void(Ptr position, uint32_t not_read_a, uint32_t not_read_b, uint8_t tag, uint32_t group));
GAME_ROUTINE(type_death_explosion, 0x150F1D10, void(Ptr character, uint8_t tag, uint32_t group));

GAME_ROUTINE(char_ground_flash, 0x15103E40,
             void(PtrOrNull owner, Ptr subject, Ptr point, uint8_t mode, uint32_t strength, uint8_t tag, int32_t group));
// 8 to 12 particles in all directions.
GAME_ROUTINE(particle_burst_wrap, 0x151036B4, void(Ptr point, uint8_t tag, int32_t group));
// Marker, particle burst and break-up effects.
GAME_ROUTINE(char_breakup_burst, 0x15108120, void(Ptr character, uint8_t tag, int32_t group));
// Debris, pieces, glow and flash at joint 5.
GAME_ROUTINE(char_break_effects, 0x150FA520, void(Ptr character, uint8_t index, uint8_t tag, int32_t group));

// Screen cracks.
GAME_ROUTINE(screen_crack_at, 0x150E75A0,
             void(Ptr point, float size, int16_t lifetime, uint8_t flags, uint8_t byte_a, uint8_t byte_b, int16_t value_a,
                  int16_t value_b, PtrOrNull list, int32_t count, uint8_t tag, int32_t group));
GAME_ROUTINE(screen_crack_at_edge, 0x150E76D0,
             void(FloatReg size, int16_t lifetime, uint8_t flags, uint8_t byte_a, uint8_t byte_b, int16_t value_a,
                  int16_t value_b, PtrOrNull list, int32_t count, uint8_t tag, int32_t group));
GAME_ROUTINE(scripted_quake_effect, 0x150E7290, void(int32_t view, uint8_t tag, int32_t group));
GAME_ROUTINE(kill_shake_rumble, 0x150E7994, PtrOrNull(int16_t points, float rate, uint8_t tag, int32_t group));
GAME_ROUTINE(screen_crack_line_update, 0x150E7C9C, void(Out object));

// Tremors and the fixed-point burst.
GAME_ROUTINE(tremor_event, 0x150E8930, void());
GAME_ROUTINE(tremor_timer_update, 0x150E88C0, void(Out object));
GAME_ROUTINE(tremor_source_spawn_a, 0x150E8A80, void());
GAME_ROUTINE(tremor_source_spawn_b, 0x150E90DC, void());
GAME_ROUTINE(fixed_point_burst, 0x150E81A8, void(uint8_t kind, uint8_t tag, int32_t group));

} // namespace game
