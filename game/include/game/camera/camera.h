#pragma once
// The camera's routines: the per-frame pass and the per-camera step order,
// mode save slots and services, the command ring, angles and automatic
// offsets, the follow camera's target point, heights and turning modes, the
// orbit, tether and special placements, placement with collision, the eye
// probe, orbit input and the view build. Each takes the camera record in a0
// unless its comment says otherwise.
#include "game/kit.h"

namespace game {

namespace camera_data {
// Frame timing and input of the console.
inline constexpr vaddr frame_ticks = 0x800BE9E4;       // word: whole ticks of this frame
inline constexpr vaddr frame_time = 0x800BE9A4;        // float: ticks x 0.5
inline constexpr vaddr raw_frame_ticks = 0x800BEA08;   // word: ticks before slow motion
inline constexpr vaddr time_divisor = 0x800BEA0C;      // byte: 0 in normal time
inline constexpr vaddr multiplayer_flag = 0x800BE616;  // byte
inline constexpr vaddr freeze_flag = 0x800BEAC0;       // byte: the game is paused
inline constexpr vaddr cutscene_flag = 0x800C35EA;     // byte
inline constexpr vaddr freeze_block = 0x800D2DB4;      // word: script cameras at work
inline constexpr vaddr pad_table = 0x800BE728;         // word: four pad record pointers
inline constexpr vaddr pressed_per_view = 0x800BE710;  // four halfwords
inline constexpr vaddr camera_hold_byte = 0x800C3671;  // byte
inline constexpr vaddr camera_frame_counter = 0x800894B0;
inline constexpr vaddr orbit_pitch_memory = 0x800894C0;    // float shared by all cameras
inline constexpr vaddr offset_profiles = 0x800894F0;       // 20 bytes each, game data
inline constexpr vaddr fixed_point_count = 0x80089550;     // s16
inline constexpr vaddr fly_vertical_speeds = 0x80089560;   // float per camera
inline constexpr vaddr fly_strafe_speeds = 0x80089570;
inline constexpr vaddr fly_pitch_speeds = 0x80089580;
inline constexpr vaddr exclusion_distance = 0x800895B0;    // float
inline constexpr vaddr blend_distance = 0x800DC000;        // float
inline constexpr vaddr blend_height = 0x800DC004;          // float
inline constexpr vaddr aux_records = 0x800DC028;           // 36 bytes per camera
inline constexpr uint32_t aux_record_size = 36;
inline constexpr vaddr command_rings = 0x800DC2B0;         // word: 176-byte rings
inline constexpr uint32_t command_ring_size = 176;
inline constexpr uint32_t command_ring_slots = 20;
inline constexpr uint32_t ring_read = 0xA8;
inline constexpr uint32_t ring_write = 0xAC;
inline constexpr vaddr look_at_records = 0x800D9B90;       // 32 bytes per parity
inline constexpr vaddr view_shake_offsets = 0x800DCDE0;    // 24 bytes per camera
inline constexpr vaddr camera_shakes = 0x800DC2C0;         // CameraShake per camera, static
inline constexpr uint32_t shake_record_size = 104;
inline constexpr uint32_t shake_offset = 0x54;             // 3 floats, then the roll +0x60
inline constexpr uint32_t shake_roll = 0x60;
inline constexpr vaddr recoil_tables = 0x800DC280;         // four table pointers
inline constexpr vaddr recoil_counts = 0x800DC290;         // four entry counts
inline constexpr uint32_t recoil_entry_size = 24;          // roll, pitch, yaw at +0x0C
inline constexpr vaddr col_set_enable = 0x80089120;        // bytes per set, game data
inline constexpr vaddr probe_option_a = 0x800CBDD2;
inline constexpr vaddr probe_option_b = 0x800CBDD3;
inline constexpr vaddr probe_option_c = 0x800CBDD4;
inline constexpr uint32_t camera_kind = 45;                // the eye probe's character kind

// Game read-only floats, by the routine that reads them.
inline constexpr vaddr seconds_per_tick = 0x800A34D0;
inline constexpr vaddr view_angle_ease = 0x800A34D4;
inline constexpr vaddr forced_preset_value = 0x800A34D8;
inline constexpr vaddr distance_presets = 0x800A34B0;      // {distance, height} by preset
inline constexpr vaddr min_extent = 0x800A3420;
inline constexpr vaddr max_extent = 0x800A3424;
inline constexpr vaddr turn_to_radians = 0x800A3430;
inline constexpr vaddr behind_auto_radians = 0x800A3440;
inline constexpr vaddr look_angle_scale = 0x800A3444;
inline constexpr vaddr stored_yaw_empty = 0x800A3448;
inline constexpr vaddr behind_damping_b21 = 0x800A344C;
inline constexpr vaddr behind_damping = 0x800A3450;
inline constexpr vaddr behind_radians = 0x800A3454;
inline constexpr vaddr track_radians = 0x800A3460;
inline constexpr vaddr poi_decay = 0x800A3470;
inline constexpr vaddr poi_degrees_a = 0x800A3474;
inline constexpr vaddr poi_degrees_b = 0x800A3478;
inline constexpr vaddr poi_radians = 0x800A347C;
inline constexpr vaddr orbit_radians = 0x800A3480;
inline constexpr vaddr orbit_yaw_back = 0x800A3484;
inline constexpr vaddr orbit_no_pitch = 0x800A3488;
inline constexpr vaddr orbit_pitch_radians = 0x800A348C;
inline constexpr vaddr orbit_damping_a = 0x800A3490;
inline constexpr vaddr orbit_damping_b = 0x800A3494;
inline constexpr vaddr orbit_offset_ease = 0x800A3498;
inline constexpr vaddr pivot_radians = 0x800A34A0;
inline constexpr vaddr swing_radians = 0x800A34DC;
inline constexpr vaddr reset_radians = 0x800A34E0;
inline constexpr vaddr slow_radians = 0x800A34E4;
inline constexpr vaddr front_radians = 0x800A34E8;
inline constexpr vaddr front_distance = 0x800A34EC;
inline constexpr vaddr probe_side_a = 0x800A34F0;
inline constexpr vaddr probe_side_b = 0x800A34F4;
inline constexpr vaddr probe_facing = 0x800A34F8;
inline constexpr vaddr side_angle_a = 0x800A34FC;
inline constexpr vaddr side_angle_b = 0x800A3500;
inline constexpr vaddr height_special_aim = 0x800A3504;
inline constexpr vaddr height_special = 0x800A3508;
inline constexpr vaddr height_aim_low = 0x800A350C;
inline constexpr vaddr height_aim_other = 0x800A3510;
inline constexpr vaddr no_surface_lookat = 0x800A3514;
inline constexpr vaddr jump_follow = 0x800A3518;
inline constexpr vaddr pitch_degrees = 0x800A351C;
inline constexpr vaddr pitch_radians = 0x800A3520;
inline constexpr vaddr yaw_radians = 0x800A3524;
inline constexpr vaddr cutscene_radians = 0x800A3528;
inline constexpr vaddr follow_radians = 0x800A352C;
inline constexpr vaddr view_yaw_radians = 0x800A3530;
inline constexpr vaddr wobble_period = 0x800A3534;
inline constexpr vaddr wobble_speed = 0x800A3538;
inline constexpr vaddr wobble_ease = 0x800A353C;
inline constexpr vaddr wobble_scale = 0x800A3540;
inline constexpr vaddr wobble_decay = 0x800A3544;
inline constexpr vaddr wobble_ease_off = 0x800A3548;
inline constexpr vaddr wobble_scale_off = 0x800A354C;
inline constexpr vaddr blend_reset_yaw = 0x800A35A0;
inline constexpr vaddr blend_radians = 0x800A35A4;
inline constexpr vaddr blend_end_yaw = 0x800A35A8;
inline constexpr vaddr snap_stored_yaw = 0x800A35AC;
inline constexpr vaddr pitch_offset_factor = 0x800A35B0;
inline constexpr vaddr pitch_speed_factor = 0x800A35B4;
inline constexpr vaddr yaw_offset_factor_snap = 0x800A35C0;
inline constexpr vaddr yaw_speed_factor_snap = 0x800A35C4;
inline constexpr vaddr yaw_offset_factor = 0x800A35C8;
inline constexpr vaddr yaw_speed_factor = 0x800A35CC;
inline constexpr vaddr aux_initial = 0x800A3610;
inline constexpr vaddr tether_vertical = 0x800A3614;
inline constexpr vaddr tether_extent = 0x800A3618;
inline constexpr vaddr no_override = 0x800A361C;
inline constexpr vaddr fly_radians = 0x800A3620;
inline constexpr vaddr fly_down_step = 0x800A3624;
inline constexpr vaddr fly_up_step = 0x800A3628;
inline constexpr vaddr fly_idle_step = 0x800A362C;
inline constexpr vaddr fly_pitch_down = 0x800A3630;
inline constexpr vaddr fly_pitch_up = 0x800A3634;
inline constexpr vaddr fly_tilt_left = 0x800A3638;
inline constexpr vaddr fly_tilt_right = 0x800A363C;
inline constexpr vaddr fly_strafe_left = 0x800A3640;
inline constexpr vaddr fly_strafe_right = 0x800A3644;
inline constexpr vaddr fly_yaw_radians = 0x800A3648;
inline constexpr vaddr fly_extent = 0x800A364C;
inline constexpr vaddr floor_probe_extent = 0x800A3650;
inline constexpr vaddr no_surface = 0x800A3658;
inline constexpr vaddr no_floor_base = 0x800A3664;
inline constexpr vaddr offset_height_share = 0x800A3670;
inline constexpr vaddr probe_hit_ease = 0x800A3688;
inline constexpr vaddr probe_miss_ease = 0x800A368C;
inline constexpr vaddr probe_floor_extent = 0x800A3690;
inline constexpr vaddr swing_step = 0x800A3694;
inline constexpr vaddr swing_end_yaw = 0x800A3698;
inline constexpr vaddr side_damping = 0x800A36A0;
inline constexpr vaddr height_damping = 0x800A36A4;
inline constexpr vaddr view_side_a = 0x800A36A8;
inline constexpr vaddr view_side_b = 0x800A36AC;
inline constexpr vaddr recoil_decay_aim = 0x800A36B0;
inline constexpr vaddr recoil_decay = 0x800A36B4;
inline constexpr vaddr aim_pitch_scale = 0x800A36B8;
inline constexpr vaddr mode1_radians = 0x800A36BC;
inline constexpr vaddr sway_flythrough = 0x800A36C0;
inline constexpr vaddr sway_moving = 0x800A36C4;
inline constexpr vaddr sway_still = 0x800A36C8;
inline constexpr vaddr sway_speed = 0x800A36CC;
inline constexpr vaddr sway_wrap_at = 0x800A36D0;
inline constexpr vaddr sway_wrap_by = 0x800A36D4;
inline constexpr vaddr sway_damping = 0x800A36D8;
inline constexpr vaddr orbit_decay = 0x800A36E0;
inline constexpr vaddr no_surface_height = 0x800A3720;

// Aiming: the trigger-kind byte (66 with aim kind 26 is the special aim)
// and the aim routines' game read-only floats.
inline constexpr vaddr trigger_kind = 0x800D1940;          // byte
inline constexpr vaddr camera_buttons_off = 0x80084480;    // s16: nonzero, no camera buttons
inline constexpr vaddr shot_record = 0x800C3600;           // the shot command 7 sends
inline constexpr vaddr shoulder_radians_a = 0x800A3550;
inline constexpr vaddr shoulder_radians_b = 0x800A3554;
// The first-person aim view.
inline constexpr vaddr aim_view_zoom_step = 0x800A3558;    // x the base angle
inline constexpr vaddr aim_view_entry_radians = 0x800A355C;
inline constexpr vaddr aim_view_zoom_start_max = 0x800A3560;
inline constexpr vaddr aim_view_sound_scale_a = 0x800A3564;
inline constexpr vaddr aim_view_sound_scale_b = 0x800A3568;
inline constexpr vaddr aim_view_direction_radians = 0x800A356C;  // pitch, pitch, yaw, yaw
inline constexpr vaddr aim_view_projection_scale = 0x800A357C;
inline constexpr vaddr zoom_sound_table = 0x800894E0;      // two rows of {motor, stop, start} ids
inline constexpr vaddr zoom_sound_scale = 0x800A3580;
inline constexpr vaddr char_aim_dt_per_tick = 0x800A3584;
inline constexpr vaddr char_aim_stick_degrees = 0x800A358C;
inline constexpr vaddr char_aim_direction_radians = 0x800A3590;  // four factors
// The command processor's cutscene bracket.
inline constexpr vaddr camera_backups = 0x800DC010;        // word: last_view_index + 1 record copies
inline constexpr vaddr cutscene_deferral = 0x80089520;     // word: cutscene ends to let pass
inline constexpr vaddr saved_aim_view = 0x80089524;        // word per camera: PlayerState +0x197
inline constexpr vaddr saved_aim_look = 0x80089534;        // word per camera: PlayerState +0x198
inline constexpr vaddr one_shot_yaw = 0x800D2DB0;          // float; the marker when unset
inline constexpr vaddr blend_cancel = 0x800C3672;          // byte
inline constexpr vaddr blend_argument_b = 0x800C3678;
inline constexpr vaddr blend_argument_a = 0x800C367C;
inline constexpr vaddr shot_projection_value = 0x800C3648;  // float
inline constexpr vaddr shot_look_distance = 0x8008954C;    // float
inline constexpr vaddr level_entity_table = 0x800D3098;    // word: 52-byte LevelEntity records
inline constexpr vaddr cutscene_yaw_marker = 0x800A35D0;
inline constexpr vaddr cutscene_radians_factor = 0x800A35D4;
inline constexpr vaddr shot_probe_extent = 0x800A3600;
// Depth-row occlusion avoidance.
inline constexpr vaddr occlusion_presets = 0x800DC200;     // per camera four 8-byte presets
inline constexpr vaddr occlusion_scans = 0x800DC0C0;       // per camera a 76-byte scan
inline constexpr vaddr occlusion_preset_source = 0x80089590;  // four presets, game data
inline constexpr vaddr occlusion_width_ease = 0x800A3678;
inline constexpr vaddr depth_image_address = 0x800BE9C4;    // word: the frame's 16-bit depth image
inline constexpr vaddr occlusion_c_turn_gain = 0x800A3674;   // spring gain factor while C-left/right held
inline constexpr vaddr occlusion_blocked_ease = 0x800A367C;  // collision ease while a side is blocked
inline constexpr vaddr occlusion_fade = 0x800A3680;          // share of the correction dropped when clear
inline constexpr vaddr occlusion_hold_height = 0x800A3684;   // height setting while held close
// Shots from level entities and the straight rail.
inline constexpr vaddr fixed_camera_points = 0x800DC020;   // word: 24-byte records, halfwords x, y, z
inline constexpr vaddr fixed_point_in_use = 0x800DC024;    // word: the record of the point in use
inline constexpr uint32_t fixed_point_size = 24;
inline constexpr vaddr room_camera_handlers = 0x80089670;  // words: handler address by level header byte +0xF
inline constexpr vaddr shot_rail_reach = 0x800A3740;       // squared: the rail point nearer than this
inline constexpr vaddr shot_look_radians_x = 0x800A3744;
inline constexpr vaddr shot_look_radians_z = 0x800A3748;
inline constexpr vaddr shot_look_ease = 0x800A374C;
inline constexpr vaddr shot_push_out_max = 0x800A3750;
inline constexpr vaddr shot_push_out_growth = 0x800A3754;
inline constexpr vaddr shot_ring_push_out_max = 0x800A3758;    // kind 1
inline constexpr vaddr shot_ring_push_out_growth = 0x800A375C;
inline constexpr vaddr shot_ring_target_ease = 0x800A3760;
inline constexpr vaddr shot_end_follow_fraction = 0x800A3764;  // kind 14
inline constexpr vaddr shot_blend_growth = 0x800A3768;
inline constexpr vaddr rail_stiffness_rate = 0x800A3710;
inline constexpr vaddr rail_damping_rate = 0x800A3714;
inline constexpr vaddr close_behind_radians = 0x800A3730;
// Shakes and kicks.
inline constexpr vaddr frame_ticks8 = 0x800BE9A0;          // byte: whole game frames of this frame
inline constexpr vaddr shake_presets = 0x800895D0;         // 10 bytes each, game data
inline constexpr vaddr shake_wave_factors = 0x800A36F0;    // x, y, z, roll: two floats each
inline constexpr vaddr aim_begin_radians = 0x800A3380;
inline constexpr vaddr aim_threshold_in = 0x800A3384;
inline constexpr vaddr aim_threshold_out = 0x800A3388;
inline constexpr vaddr aim_probe_extent = 0x800A338C;
inline constexpr vaddr aim_kind3_pitch = 0x800A3390;
inline constexpr vaddr aim_enter_distance_radians = 0x800A3394;
inline constexpr vaddr aim_enter_height_radians = 0x800A3398;
inline constexpr vaddr aim_enter_reset_radians = 0x800A339C;
inline constexpr vaddr aim_enter_radians = 0x800A33A4;
inline constexpr vaddr aim_stick_rate = 0x800A33A8;        // a nonzero aim kind
inline constexpr vaddr aim_stick_rate_plain = 0x800A33AC;  // aim kind 0
inline constexpr vaddr aim_reset_radians = 0x800A33B0;
inline constexpr vaddr aim_turn_scale = 0x800A33B4;
inline constexpr vaddr aim_recoil_scale = 0x800A33B8;
inline constexpr vaddr aim_recoil_keep = 0x800A33BC;
inline constexpr vaddr aim_dampings = 0x800A33C0;          // yaw, pitch, side, height; kind 0 yaw, pitch
inline constexpr vaddr aim_distance_radians = 0x800A33D8;
inline constexpr vaddr aim_height_radians = 0x800A33DC;
inline constexpr vaddr aim_point_factors = 0x800A33E0;     // x, y, z: {factor, phase} each
inline constexpr vaddr aim_leave_threshold = 0x800A33F8;
inline constexpr vaddr aim_yaw_radians = 0x800A33FC;
inline constexpr vaddr aim_side_phase_x = 0x800A3400;
inline constexpr vaddr aim_side_phase_z = 0x800A3404;
inline constexpr vaddr scope_facing_radians = 0x800A3408;
inline constexpr vaddr scope_direction_radians = 0x800A340C;  // four factors
} // namespace camera_data

// The frame pass and the per-camera step (once a frame).
GAME_ROUTINE(cameras_update_all, 0x15122AE0, void());
GAME_ROUTINE(camera_frame_step, 0x15122C5C, void(Out camera));
GAME_ROUTINE(camera_turn_input_read, 0x15123508, void(Out camera));
GAME_ROUTINE(camera_distance_cycle, 0x15123568, void(Out camera));

// Save slots: -> 1 pushed, 0 taken; -> 1 restored, 0 free.
GAME_ROUTINE(camera_push_mode, 0x15123934, uint32_t(Out camera, uint32_t flags, uint32_t kind, uint32_t preset, uint32_t slot));
GAME_ROUTINE(camera_pop_mode, 0x151239CC, uint32_t(Out camera, uint32_t slot));
GAME_ROUTINE(camera_yaw_behind_target, 0x15123070, void(Out camera));
GAME_ROUTINE(camera_surface_flags_update, 0x151236D0, void(Out camera));
GAME_ROUTINE(camera_turn_yaw_to, 0x15121C00, void(Out camera, float target, uint32_t not_read_a, float stiffness, float damping));
GAME_ROUTINE(camera_stub, 0x15121C64, void(uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d));
GAME_ROUTINE(camera_aux_reset, 0x151298C0, void(Out camera, uint32_t not_read_a));

// Services other code steers a camera with.
GAME_ROUTINE(camera_reset_modes, 0x1512868C, void(Out camera));
GAME_ROUTINE(camera_follow_character, 0x151254F4, void(Out camera, uint32_t character));
GAME_ROUTINE(camera_snap_to_object, 0x15128774, void(Out camera, Ptr object));
GAME_ROUTINE(camera_mode_from_flags, 0x15125394, void(Out camera));
GAME_ROUTINE(camera_frame_timers_tick, 0x15125628, void());
GAME_ROUTINE(camera_timer_raise, 0x15125690, void(Ptr camera, int32_t value));

// The command ring: -> the slot read; -> 1 empty.
GAME_ROUTINE(camera_queue_command, 0x1512D560, void(Ptr camera, uint32_t kind, uint32_t argument));
GAME_ROUTINE(camera_next_command, 0x1512D604, Ptr(Ptr camera));
GAME_ROUTINE(camera_queue_clear, 0x1512D66C, void(Ptr camera));
GAME_ROUTINE(camera_queue_empty, 0x1512D6B0, uint32_t(Ptr camera));

// Angles, view direction, automatic offsets and the wobble.
GAME_ROUTINE(camera_angles_update, 0x15125594, void(Out camera));
GAME_ROUTINE(camera_pitch_to_target, 0x1512523C, void(Out camera));
GAME_ROUTINE(camera_yaw_to_target, 0x15125330, void(Out camera));
GAME_ROUTINE(camera_update_basis, 0x15124AB4, void(Out camera));
GAME_ROUTINE(camera_auto_offsets_update, 0x151287E0, void(Out camera, OutOrNull yaw, OutOrNull pitch));
GAME_ROUTINE(camera_wobble_update, 0x151256BC, void(Out camera));

// Target point and look-at height.
GAME_ROUTINE(camera_target_step, 0x15126138, void(Out camera));
GAME_ROUTINE(camera_target_point_update, 0x151247C0, void(Out camera));
GAME_ROUTINE(camera_lookat_height_update, 0x15124C38, void(Out camera, OutOrNull height));
GAME_ROUTINE(camera_char_submerged, 0x15125490, uint32_t(Ptr camera));
GAME_ROUTINE(camera_set_target_character, 0x15124770, void(Out camera, uint32_t character));

// Special views, the blend back to follow, the mode step, the frame finish.
GAME_ROUTINE(camera_special_views, 0x15128540, uint32_t(Out camera));
GAME_ROUTINE(camera_cutscene_view_step, 0x151253CC, uint32_t(Out camera));
GAME_ROUTINE(camera_blend_begin, 0x15127FEC, void(Out camera, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(camera_blend_update, 0x15128030, uint32_t(Out camera));
GAME_ROUTINE(camera_run_mode_step, 0x151283B8, void(Out camera));
GAME_ROUTINE(camera_view_finish, 0x151284C4, void(Out camera));
GAME_ROUTINE(camera_empty_step, 0x15128680, void(Ptr camera));

// Turning modes of the follow camera.
GAME_ROUTINE(camera_mode_pivot, 0x15122980, void(Out camera));
GAME_ROUTINE(camera_mode_track_lookat, 0x151220D0, void(Out camera));
GAME_ROUTINE(camera_mode_behind, 0x15121C80, void(Out camera, float yaw_offset));
GAME_ROUTINE(camera_mode_point_of_interest, 0x15122170, void(Out camera));

// Placements of the eye itself.
GAME_ROUTINE(camera_mode_orbit, 0x15122440, void(Out camera));
GAME_ROUTINE(camera_mode_tether, 0x15129934, void(Out camera));
GAME_ROUTINE(camera_frame_all_players, 0x151219D0, void(Out camera));
GAME_ROUTINE(camera_flythrough_step, 0x1512A360, void(Ptr camera));
GAME_ROUTINE(camera_debug_fly, 0x15129C30, void(Out camera));

// Placement with collision, the distance presets, floor reference and
// eye height.
GAME_ROUTINE(camera_place_collide, 0x15123A54, void(Out camera));
GAME_ROUTINE(camera_apply_distance_preset, 0x15124B18, void(Out camera));
GAME_ROUTINE(camera_set_distance_factors, 0x15125608, void(Out camera));
GAME_ROUTINE(camera_follow_update, 0x1512A390, void(Out camera));
GAME_ROUTINE(camera_height_update, 0x1512E140, void(Out camera));

// The view build.
GAME_ROUTINE(camera_compute_view, 0x1512C490, void(Out camera));
GAME_ROUTINE(camera_sway_apply, 0x1512D070, void(Out camera));
GAME_ROUTINE(camera_view_stub, 0x1512D368, void(Ptr camera));

// The eye probe, orbit input, exclusion circles and the near-target swing.
GAME_ROUTINE(camera_eye_probe, 0x1512BB10, void(Out camera));
GAME_ROUTINE(camera_orbit_input, 0x1512D390, void(Out camera));
GAME_ROUTINE(camera_avoid_circle, 0x1512C20C, void(Out camera));
GAME_ROUTINE(camera_near_swing_start, 0x1512C068, void(Out camera));
GAME_ROUTINE(camera_near_swing_step, 0x1512C150, void(Out camera));
GAME_ROUTINE(camera_mode_stub, 0x1512C200, void(Ptr camera));

// Aiming: R enters and leaves the aim mode; the aim camera's mode step; the
// scoped weapon's view without the camera.
GAME_ROUTINE(camera_aim_toggle, 0x1512317C, void(Out camera));
GAME_ROUTINE(camera_aim_begin, 0x1511FC60, void(Out camera));
GAME_ROUTINE(camera_aim_set_distance, 0x151216F8, void(Out camera));
GAME_ROUTINE(camera_aim_release_check, 0x151218C4, void(Out camera));
GAME_ROUTINE(camera_aim_step, 0x15120158, void(Out camera));
GAME_ROUTINE(aim_scope_view_from_char, 0x15121490, void(Ptr character, Ptr pad));

// Which camera buttons reach the camera, and the weapon kinds' own camera
// steps: kind 42's fixed shot, kinds 3 and 26's script commands, the orbit
// mode while deep in water.
GAME_ROUTINE(camera_input_filter, 0x15125DB4, void(Out camera));
GAME_ROUTINE(camera_kind42_shot, 0x15125A6C, void(Out camera));
GAME_ROUTINE(camera_kind_script_update, 0x15125C40, void(Out camera));
GAME_ROUTINE(camera_underwater_mode_update, 0x15125924, void(Out camera));

// Recoil kicks: the level's four tables, kind 0..3 starts one, the view build
// advances it; shakes: the frame step updates them.
// The first-person aim view: its step (-> 1 ran, 0 off or ended, else the
// view state), the eye at the body and the exit.
GAME_ROUTINE(camera_aim_view_step, 0x15126378, uint32_t(Out camera));
GAME_ROUTINE(aim_view_eye_position, 0x1512623C, void(Ptr body, Ptr state, uint32_t kind, Out x, Out y, Out z, uint32_t rlook));
GAME_ROUTINE(camera_aim_view_exit, 0x15127EB8, void(Out camera));
// The aim view's sound callbacks (-> 1 ends the sound) and the aim view of a
// character without a camera (-> as the camera's).
GAME_ROUTINE(aim_view_zoom_sound, 0x15127520, uint32_t(Out slot, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d, uint32_t not_read_e, Out sound_id));
GAME_ROUTINE(aim_view_turn_sound, 0x151277B0, uint32_t(Out slot, uint32_t not_read_a, uint32_t not_read_b, uint32_t not_read_c, uint32_t not_read_d, uint32_t not_read_e, Out sound_id));
GAME_ROUTINE(char_aim_view_step, 0x151279A0, uint32_t(Out character, Out pad));

// The command processor: drains the camera's command ring.
GAME_ROUTINE(func_15128CB0, 0x15128CB0, void(Out camera));

// Occlusion avoidance: the level's scan presets, the scan of the depth row,
// one sample (-> 1 blocker), the edge record, the yaw correction (-> 1 when a
// side is blocked near) and the row refill after a reset (-> 1).
GAME_ROUTINE(camera_init_level, 0x1512ABF8, void());
// The per-frame gate, and the projection, scan and turn it runs.
GAME_ROUTINE(camera_occlusion_update, 0x1512B100, void(Out camera));
GAME_ROUTINE(camera_occlusion_step, 0x1512AD54, void(Out camera));
GAME_ROUTINE(camera_occlusion_scan, 0x1512B1B8, void(Out camera, int32_t x, uint32_t not_read_a, int32_t depth));
GAME_ROUTINE(camera_occlusion_sample, 0x1512B630, uint32_t(Ptr camera, Out edge, int32_t difference, int32_t offset, int32_t limit, uint32_t choice));
GAME_ROUTINE(camera_occlusion_correction, 0x1512B730, uint32_t(Out camera, Out correction, uint32_t not_read_a));
GAME_ROUTINE(camera_occlusion_edge_set, 0x1512B5FC, void(Out edge, int32_t offset, int32_t difference));
GAME_ROUTINE(camera_occlusion_row_reset, 0x1512B53C, uint32_t(Out camera));
// The pass that copies the requested depth row.
GAME_ROUTINE(camera_screen_pass_draw, 0x1512E5F0, Ptr(Out list, Ptr camera));

// Shots from level entities: the per-frame update and the shot presets; the
// straight rail's set-up and mode step, the view close behind a player, the
// level's own camera routine, and two routines kept at their addresses (an
// empty one, one -> 1).
GAME_ROUTINE(camera_shot_update, 0x1512E8E0, void(Out camera));
GAME_ROUTINE(func_1512FE00, 0x1512FE00, void(Out camera, uint32_t preset));
GAME_ROUTINE(camera_rail_setup, 0x1512DD50, void(Out camera));
GAME_ROUTINE(camera_rail_update, 0x1512DEA4, void(Out camera));
GAME_ROUTINE(camera_close_behind_view, 0x1512E4B0, void(Out camera));
GAME_ROUTINE(camera_room_handler, 0x15130230, void(Out camera, uint32_t room));
GAME_ROUTINE(camera_mode_400000_stub, 0x1512D380, void(Ptr camera));
GAME_ROUTINE(camera_true_stub, 0x1512C47C, uint32_t(uint32_t not_read_a));

GAME_ROUTINE(camera_load_data, 0x1512D238, void());
GAME_ROUTINE(camera_recoil_start, 0x1512D2E4, void(Out camera, uint32_t kind));
GAME_ROUTINE(camera_recoil_advance, 0x1512D2F8, void(Out camera));
GAME_ROUTINE(camera_shake_start, 0x1512D748, void(Ptr camera, uint32_t preset, uint32_t tracking));
GAME_ROUTINE(camera_shake_stop, 0x1512D6F0, void(Ptr camera));
GAME_ROUTINE(camera_shake_update, 0x1512D980, void(Ptr camera));

} // namespace game
