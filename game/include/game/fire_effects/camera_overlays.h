#pragma once
// The flat overlays a camera's viewport shows in its aiming and viewing
// modes: reticles, crosshair, scope frames with their dial or lens, the level
// meter, side gauges, heading and pitch tapes and edge bars, and the choice
// of the set by camera mode. Each overlay is a screen template sprite whose
// 88-byte payload names its camera; the code-33 broadcast removes them.
#include "game/characters/character_record.h"
#include "game/kit.h"
#include "game/modes/scene_player.h"

namespace game {

namespace camera_overlay_set {
// Game data.
inline constexpr vaddr last_view_index = 0x80082FA0;  // s32, 0 = one view
inline constexpr vaddr edge_bar_textures = 0x8008FC28;  // four bytes
// Meter tables: per kind (5) one float, or two (first for other than two views).
inline constexpr vaddr meter_half_width = 0x800AAD30, meter_half_height = 0x800AAD44, meter_x = 0x800AAD58;
inline constexpr vaddr meter_level_min = 0x800AAD6C, meter_level_scale = 0x800AAD94;
inline constexpr vaddr meter_flash_colour = 0x800AAC80, meter_base_colours = 0x800AAC90;
inline constexpr vaddr meter_border_colours = 0x800AACE0, meter_last_level = 0x800AAE88;
inline constexpr vaddr gauge_level_min = 0x800AAD84, gauge_level_scale = 0x800AADAC;
inline constexpr vaddr bar_level_min = 0x800AAD8C, bar_level_scale = 0x800AADB4;
inline constexpr vaddr dial_last_level = 0x800AAE8C, dial_scale_two_views = 0x800AAE90, dial_scale = 0x800AAE94;
inline constexpr vaddr dial_angle_step = 0x800AAE98;
inline constexpr vaddr heading_scale = 0x800AAEC4, heading_half_height = 0x800AAEC8;
inline constexpr vaddr pitch_scale = 0x800AAECC, pitch_half_width = 0x800AAED0;
// Camera and character fields read here.
inline constexpr vaddr camera_index = 0x23D, followed = 0x3D0;
inline constexpr vaddr owner = 0x65, type = 0x04;  // character bytes: owner is a slot + 1
inline constexpr int32_t scripted_room = 39;
// Payload offsets (sprite +0x70).
inline constexpr vaddr payload = 0x70, payload_size = 88;
inline constexpr vaddr p_camera = 0x00, p_alpha = 0x04, p_alpha_target = 0x08, p_flags = 0x0C, p_sub_kind = 0x0D;
inline constexpr vaddr p_side = 0x0E, p_phase = 0x10, p_gauge_alpha = 0x14, p_level_min = 0x18;
inline constexpr vaddr p_level_max = 0x1C, p_level_scale = 0x20, p_base_angle = 0x24, p_last_level = 0x28;
inline constexpr vaddr p_flash_colour = 0x2C, p_base_colour = 0x3C, p_meter_half = 0x4C, p_record = 0x54;
inline constexpr uint8_t from_record = 4;  // p_flags: a room spawn record drives the level
} // namespace camera_overlay_set

// One centred orange reticle.
GAME_ROUTINE(camera_overlay_reticle, 0x151CAB78, void(Ptr camera, uint8_t fade));
// One large reticle for split views.
GAME_ROUTINE(camera_overlay_reticle_wide, 0x151CCD1C, void(Ptr camera, uint8_t red, uint8_t green, uint8_t blue));
// Nine sprites.
GAME_ROUTINE(camera_overlay_crosshair, 0x151CC840, void(Ptr camera, uint8_t red, uint8_t green, uint8_t blue, uint8_t hide, uint8_t tag));
// Four quarter frames and twelve dial dots.
GAME_ROUTINE(camera_overlay_scope_dial, 0x151CA6A0, void(Ptr camera, uint8_t fade));
// Four quarter frames and, outside multiplayer, the lens.
GAME_ROUTINE(camera_overlay_scope_lens, 0x151CAD28, void(Ptr camera, uint8_t fade));
// In multiplayer, a class-90 tint of the camera's view.
GAME_ROUTINE(camera_overlay_class90, 0x151CCE94, void(Ptr camera));
// The level meter and its border.
GAME_ROUTINE(camera_overlay_meter, 0x151C9F38, void(Ptr camera, uint8_t kind, uint8_t hide, int8_t record, uint8_t tag));
// Two gauge pairs.
GAME_ROUTINE(camera_overlay_side_gauges, 0x151CB5FC, void(Ptr camera, uint8_t sub_kind, uint8_t hide, int8_t record, uint8_t tag));
// Heading and pitch tapes.
GAME_ROUTINE(camera_overlay_heading_tapes, 0x151CC524, void(Ptr camera, uint8_t red, uint8_t green, uint8_t blue, uint8_t hide, uint8_t tag));
// Four bars at the top, four at the bottom.
GAME_ROUTINE(camera_overlay_edge_bars, 0x151CCF08, void(Ptr camera, uint8_t hide, int8_t record, uint8_t tag));
// Removes the camera's overlays and starts its mode's set.
GAME_ROUTINE(camera_mode_overlays_start, 0x151C9BA0, void(Ptr camera, int32_t mode));
// The full blue set.
GAME_ROUTINE(camera_overlay_scripted_set, 0x151C9DE8, void(Ptr camera, uint8_t hide, int8_t record, uint8_t tag, uint32_t group));

} // namespace game

namespace game {

// What keeps the overlays alive: the per-frame updates the sprite class
// calls by its update kind, and the message routines that remove them with
// their camera or make the meter flash and the gauges wobble.
namespace camera_overlay_state {
inline constexpr vaddr level_a = 0x19C, level_b = 0x1A0;  // camera floats; the level is their mean
inline constexpr vaddr mode_flags = 0x36C;                // camera: pointer to its mode-flag halfword
inline constexpr vaddr player_state = 0x3D4, character_state = 0x31C, character_camera = 0x318;
inline constexpr vaddr state_busy = 0x19E, state_aim = 0x130;  // PlayerState: s16, three floats
inline constexpr uint16_t aiming = 0x2000;
inline constexpr vaddr spawn_records = 0x800C3958;  // word: 68-byte records, float +0x28
inline constexpr vaddr frame_time = 0x800BE9A4;
inline constexpr vaddr fade_rate = 0x800AAEA8, wobble_rate = 0x800AAEAC, wobble_end = 0x800AAEB0;
inline constexpr vaddr gauge_alpha_rate = 0x800AAEB4, dial_factor = 0x800AAEB8, flash_factor = 0x800AAEBC;
inline constexpr vaddr record_factor = 0x800AAEC0, heading_factor = 0x800AAED4, pitch_factor = 0x800AAED8;
inline constexpr vaddr sub_handlers = 0x8008FC10;  // by the payload's sub-kind; 0 none
inline constexpr uint8_t wobbling = 1, flashing = 2;
inline constexpr uint32_t removed = 0, overlays_off = 33, gauge_reset = 55, meter_flash = 70;
inline constexpr float flash_time = 35.0f;
} // namespace camera_overlay_state

// -> f0: the clamped level the overlay shows.
GAME_ROUTINE(camera_overlay_level, 0x151CC1D4, float(Ptr sprite));
// Updates: -> non-zero keeps it.
GAME_ROUTINE(camera_overlay_fade_update, 0x151CB510, uint32_t(Out sprite));
GAME_ROUTINE(camera_overlay_dial_update, 0x151CBBE0, uint32_t(Out sprite));
GAME_ROUTINE(camera_overlay_meter_update, 0x151CBC60, uint32_t(Out sprite));
GAME_ROUTINE(camera_overlay_side_gauge_update, 0x151CB970, uint32_t(Out sprite));
GAME_ROUTINE(camera_overlay_bar_slide_update, 0x151CD224, uint32_t(Out sprite));
GAME_ROUTINE(camera_overlay_tape_update, 0x151CC77C, uint32_t(Out sprite));
GAME_ROUTINE(camera_overlay_message, 0x151CAACC, void(Out sprite, Ptr data, uint8_t code));
GAME_ROUTINE(camera_overlay_gauge_reset_message, 0x151CB918, void(Out sprite, Ptr data, uint8_t code));
GAME_ROUTINE(camera_overlay_meter_flash_message, 0x151CC2BC, void(Out sprite, Ptr data, uint8_t code));
GAME_ROUTINE(camera_class90_message, 0x151CBB6C, void(Out object, Ptr data, uint8_t code));

} // namespace game
