#pragma once
// Block 3's scenery and room routines: level objects that fly off when hit,
// bob, swing and fade with distance; the impact triggers and the flying
// sprites of one room; room 19's animated flows; light group messages and
// the weather hold; room 60's hazard, scroll and view routines; the
// distant-character ambient sound; type 123's pose and texture routines; and
// swaying objects with their hanging light.
#include "game/camera/camera_record.h"
#include "game/kit.h"

namespace game {

namespace block3_scenery_data {
inline constexpr vaddr frame_ticks = 0x800BE9E4;      // s32
inline constexpr vaddr frame_time = 0x800BE9A4;       // float
inline constexpr vaddr frame_parity = 0x800BE9C0;     // u8
inline constexpr vaddr camera_records = 0x800DBFF0;   // word: 2,464-byte records
inline constexpr uint32_t camera_eye = 0x2F8;
inline constexpr vaddr last_view_index = 0x80082FA0;  // s32
inline constexpr vaddr level_entities = 0x800D3098;   // word: 52-byte records
inline constexpr vaddr fly_off_asset_pairs = 0x80090204;  // two asset words per row, game data
inline constexpr vaddr bob_floats = 0x800A0D48;       // four floats, game data
inline constexpr vaddr swing_floats = 0x800A0FA0;     // four floats, game data
inline constexpr vaddr fade_floats = 0x800A0FD0;      // near, far; game data
inline constexpr vaddr impact_entities = 0x80088950;  // 8 entity ids, game data
inline constexpr vaddr impact_objects = 0x80088958;   // 8 DbObject ids (0: flip the entity), game data
inline constexpr uint32_t impact_rows = 8;
inline constexpr vaddr launcher_sprites = 0x800A0D00;  // two words, game data
inline constexpr vaddr launcher_floats = 0x800A0D58;   // sprite 0xBF's speed factor, template size
inline constexpr vaddr launcher_words = 0x800A5480;    // three words, game data
inline constexpr vaddr sprite_vertices = 0x800A4AA0;   // the shared four-vertex template
inline constexpr vaddr flow_entities = 0x80088984;     // three entity ids, game data
inline constexpr vaddr flow_speeds = 0x800D9950;       // three bytes
inline constexpr vaddr flow_assets = 0x80090344;       // the still texture, then four frames; game data
inline constexpr vaddr shared_anim_frame = 0x800DD405;  // u8
inline constexpr vaddr level_display_list = 0x800B0E00;  // word
inline constexpr vaddr pin_height = 0x800A0FB0;        // float, game data
inline constexpr vaddr light_group_controllers = 0x800A0D08;  // a word per group, game data
inline constexpr vaddr light_group_classes = 0x800A0D28;      // a word per group, game data
inline constexpr vaddr toggle_latch = 0x80088980;      // u8
inline constexpr vaddr weather_timer = 0x800DD444;     // s16
inline constexpr vaddr room60_setpieces = 0x800BE4F0;  // word: four set-piece pointers
inline constexpr vaddr room60_region = 0x800D9A40;     // word: a collision-tree leaf
inline constexpr vaddr room60_depth_limit = 0x800A1970;  // float, game data
inline constexpr vaddr ambient_sound_cooldown = 0x800D98F0;  // u8
inline constexpr vaddr distance_threshold = 0x800A191C;  // float, game data
inline constexpr vaddr type_anim_state = 0x800CC298;   // shared by the type's characters
inline constexpr vaddr fold_angle = 0x800CC2AA, pulse_phase = 0x800CC2AC;  // s16
inline constexpr vaddr pulse_speeds = 0x80088B00;      // three u16, game data
inline constexpr vaddr pulse_floats = 0x800A18E8;      // factor, span, base, fold low, fold high; game data
} // namespace block3_scenery_data

GAME_ROUTINE(dbobj_fly_off_update, 0x150DE458, void(Out dbobj));
GAME_ROUTINE(dbobj_bob_update, 0x150DE6D8, void(Out dbobj));
GAME_ROUTINE(dbobj_swing_update, 0x150DFCA8, void(Out dbobj));
GAME_ROUTINE(dbobj_distance_fade, 0x150E05F8, void(Out dbobj));

// Shots landing in the room's trigger volumes.
GAME_ROUTINE(room_impact_entity_hook, 0x150DE32C, void(int32_t x, int32_t y, int32_t z));
GAME_ROUTINE(sprite_launcher_update, 0x150DE7C0, void(Out launcher));
// A launched sprite's 40-byte flight block, its tail at +0x110: velocity,
// flight time left, side and travel axes.
namespace sprite_flight {
inline constexpr uint32_t size = 40;
} // namespace sprite_flight
// -> 1 to keep the sprite.
GAME_ROUTINE(flying_sprite_step, 0x150DEACC, uint32_t(Out sprite));
// -> 0 or the quad's vertices.
GAME_ROUTINE(flying_sprite_quad, 0x150DEB58, PtrOrNull(Out sprite, int16_t view));
GAME_ROUTINE(empty_handler, 0x150DE320, void(uint32_t not_read_a));

// -> 1 while flow n's entity is active.
GAME_ROUTINE(room19_flow_active, 0x150DF8C0, uint32_t(uint32_t n));
// Only phase 0 does anything.
GAME_ROUTINE(room19_flow_update, 0x150DF920, void(int32_t phase));
// -> the list after the three segment commands written.
GAME_ROUTINE(block3_assets_load, 0x150DFBD0, Ptr(Out gfx));
// A character of type 96.
GAME_ROUTINE(char96_draw_pin, 0x150DFDA4, void(Ptr character));

GAME_ROUTINE(light_controllers_message34, 0x150DEC28, void(uint8_t group, uint32_t not_read_a));
GAME_ROUTINE(light_groups_message34_all, 0x150DEBE0, void(uint32_t not_read_a));
GAME_ROUTINE(light_group_toggle_b, 0x150E0300, void());
GAME_ROUTINE(weather_step_hold, 0x150DEC90, void(uint32_t not_read_a));

GAME_ROUTINE(room60_frame_update, 0x150F2A60, void(uint32_t not_read_a));
GAME_ROUTINE(dbobj_active_by_camera_z, 0x150F33B0, void(Out dbobj));
GAME_ROUTINE(room60_region_view_bit, 0x150F33F8, void(uint32_t view));

GAME_ROUTINE(distant_char_ambient_sound, 0x150F20F0, void(uint32_t slot));

GAME_ROUTINE(char_joint_pulse_scale, 0x150F1A00, void(Ptr character));
// -> the list after six pairs.
GAME_ROUTINE(pose_fold_angle_pairs, 0x150F1B48, Ptr(Out list, uint32_t slot));
GAME_ROUTINE(char_type123_texture_frames, 0x150F1CB0, void(Out character));

// -> 1.
GAME_ROUTINE(sprite_sway_update, 0x150F23E0, uint32_t(Out object));
GAME_ROUTINE(prop_sway_update, 0x150F2480, uint32_t(Out object));
GAME_ROUTINE(prop_sway_matrix, 0x150F2518, uint32_t(Out object));
GAME_ROUTINE(hanging_light_update, 0x150F25A0, uint32_t(Ptr controller));

} // namespace game
