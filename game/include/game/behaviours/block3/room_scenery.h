#pragma once
// Block 3's scenery and room routines: level objects that fly off when hit,
// bob, swing and fade with distance; the impact triggers and the flying
// sprites of one room; room 19's animated flows; light group messages and
// the weather hold; room 60's hazard, scroll and view routines; the
// distant-character ambient sound; type 123's pose and texture routines; and
// swaying objects with their hanging light.
#include "game/kit.h"

namespace game {

namespace block3_scenery_data {
inline constexpr vaddr frame_ticks = 0x800BE9E4;      // s32
inline constexpr vaddr frame_time = 0x800BE9A4;       // float
inline constexpr vaddr frame_parity = 0x800BE9C0;     // u8
inline constexpr vaddr camera_records = 0x800DBFF0;   // word: 2,464-byte records
inline constexpr uint32_t camera_record_size = 2464, camera_eye = 0x2F8;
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

// (DbObject)
RECOMP_FUNC void dbobj_fly_off_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_bob_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_swing_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_distance_fade(uint8_t* rdram, recomp_context* ctx);

// (x, y, z): shots landing in the room's trigger volumes.
RECOMP_FUNC void room_impact_entity_hook(uint8_t* rdram, recomp_context* ctx);
// (launcher SimpleObject)
RECOMP_FUNC void sprite_launcher_update(uint8_t* rdram, recomp_context* ctx);
// (sprite) -> 1 to keep it.
RECOMP_FUNC void flying_sprite_step(uint8_t* rdram, recomp_context* ctx);
// (sprite, view) -> 0 or the quad's result.
RECOMP_FUNC void flying_sprite_quad(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void empty_handler(uint8_t* rdram, recomp_context* ctx);

// (n) -> 1 while flow n's entity is active.
RECOMP_FUNC void room19_flow_active(uint8_t* rdram, recomp_context* ctx);
// (phase): only phase 0 does anything.
RECOMP_FUNC void room19_flow_update(uint8_t* rdram, recomp_context* ctx);
// (display list) -> the list after the three segment commands written.
RECOMP_FUNC void block3_assets_load(uint8_t* rdram, recomp_context* ctx);
// (character of type 96)
RECOMP_FUNC void char96_draw_pin(uint8_t* rdram, recomp_context* ctx);

// (group, ignored); (ignored); (); (ignored).
RECOMP_FUNC void light_controllers_message34(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_groups_message34_all(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void light_group_toggle_b(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void weather_step_hold(uint8_t* rdram, recomp_context* ctx);

// (ignored); (DbObject); (view).
RECOMP_FUNC void room60_frame_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void dbobj_active_by_camera_z(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void room60_region_view_bit(uint8_t* rdram, recomp_context* ctx);

// (character slot)
RECOMP_FUNC void distant_char_ambient_sound(uint8_t* rdram, recomp_context* ctx);

// (character); (pair list, slot) -> the list after six pairs; (character).
RECOMP_FUNC void char_joint_pulse_scale(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void pose_fold_angle_pairs(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void char_type123_texture_frames(uint8_t* rdram, recomp_context* ctx);

// (object or controller) -> 1.
RECOMP_FUNC void sprite_sway_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void prop_sway_update(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void prop_sway_matrix(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void hanging_light_update(uint8_t* rdram, recomp_context* ctx);

} // namespace game
