#pragma once
// Effects bound to one character: the trail ribbon with its spray emitter
// and light, the character kind's light, side ribbons, screen-textured
// asset effect and motion sound loop, the twin beams of attachment kind 61
// and the drifting puff that rides along with its owner. Every piece keeps
// its owner as {record, id byte at creation} and ends once that breaks.
#include "game/effects/template_effects.h"
#include "game/record_view.h"

namespace game {

// The trail: a lit object of kind 12 whose tail holds the owner and the
// emission state; its ring holds 20-byte points.
namespace char_trail {
inline constexpr int32_t kind = 12;
inline constexpr uint8_t routine = 10, capacity = 40;
inline constexpr uint32_t tail_size = 40, point_size = 20;
inline constexpr uint16_t flags = 6;
inline constexpr uint16_t from_owner = 0x2, dying = 0x8;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_id{0x04};
inline constexpr uint32_t last = 0x08;  // three floats: the last emitted position
inline constexpr RecordField<float> owed{0x14}, time_carry{0x18}, owner_u{0x1C}, last_u{0x20};
inline constexpr float start_u = -16384.0f;
} // namespace char_trail

namespace char_trail_point {
inline constexpr uint32_t position = 0x00;
inline constexpr RecordField<int16_t> timer{0x0C};
inline constexpr RecordField<uint8_t> alpha{0x0E};
inline constexpr RecordField<float> u{0x10};
inline constexpr int16_t laid_timer = 12, fading_below = 10;
inline constexpr uint8_t laid_alpha = 100;
} // namespace char_trail_point

// The caller tails of the trail's spray emitter (class 42) and light.
namespace char_trail_spray {
inline constexpr RecordField<uint32_t> owner{0x40};
inline constexpr RecordField<uint8_t> owner_id{0x44};
} // namespace char_trail_spray
namespace char_trail_light {
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> owner_id{0x2C};
} // namespace char_trail_light

namespace char_trail_data {
inline constexpr vaddr spray_rate = 0x800AA830, piece_speed = 0x800AA834, piece_push = 0x800AA838;
inline constexpr vaddr piece_fall_scale = 0x800AA83C, piece_fall_base = 0x800AA840, piece_fall_factor = 0x800AA844;
inline constexpr vaddr frame_time_inverse = 0x800BE9A8;
inline constexpr vaddr emit_rate = 0x800AA848, u_rate = 0x800AA84C;
inline constexpr vaddr texture = 0x80090CD4, othermode_base = 0x800D2C9C, render_modes = 0x800A4AC8;
inline constexpr vaddr detail_scale = 0x800DCA24, last_view_index = 0x80082FA0, player_count = 0x8008FD8C;
inline constexpr uint32_t combiner = 78;
inline constexpr float half_width = 35.0f;
} // namespace char_trail_data

// The kind-2 asset effect (class 84) the character kind wears.
namespace projected_asset {
inline constexpr uint32_t template_size = 60, payload_size = 8, vertex_count = 20;
inline constexpr RecordField<uint32_t> tail_offset{0x50};
inline constexpr uint32_t vertices_even = 0x58, vertices_odd = 0x68, matrices = 0x78, tail_base = 0xF8;
inline constexpr uint8_t draw_callback = 3, kind = 2;
inline constexpr uint32_t asset_group = 9, asset_index = 429;
} // namespace projected_asset

namespace char_kind_data {
inline constexpr vaddr light_offset_a = 0x800AA760, light_offset_b = 0x800AA76C, light_scale = 0x800AA82C;
inline constexpr vaddr side_factor = 0x800AA850, texture_scale = 0x800AA7B8;
inline constexpr vaddr slot_hides_view = 0x800E0BCE, view_layout = 0x8008FD90;
inline constexpr vaddr view_matrices = 0x800D9D10, matrices_fixed = 0x800C3E90, frame_parity = 0x800BE9C0;
inline constexpr vaddr slot0_camera = 0x800CC5E8, slot0_player_state = 0x800CC5EC;
inline constexpr vaddr multiplayer = 0x800BE616;
} // namespace char_kind_data

// The motion sound loop's state word (a positioned-sound slot's second
// user word): motion state, fade-in flag, level and timer.
namespace motion_sound {
inline constexpr uint16_t idle = 1191, moving = 1192, layer = 1193, first_clip = 1187, motion_start_clip = 1189;
inline constexpr int32_t idle_volume = 8192, loud_volume = 12000;
inline constexpr uint32_t far = 800, near = 200, slot_flags = 8;
inline constexpr uint32_t state(uint32_t m, uint32_t fade_in, uint32_t level, uint32_t timer) {
    return (m & 0x7F) | (fade_in & 1) << 7 | (level & 0xFF) << 8 | (timer & 0xFFF) << 16;
}
} // namespace motion_sound

// The twin beams: a handler object (kind 51) owning two streak and two
// glow sprites.
namespace twin_beams {
inline constexpr uint8_t kind = 51, update = 64, end_code = 59;
inline constexpr uint32_t payload_size = 24;
inline constexpr RecordField<uint32_t> owner{0x28};
inline constexpr RecordField<uint8_t> owner_id{0x2C};
inline constexpr uint32_t streaks = 0x30, glows = 0x38;  // two pointers each
} // namespace twin_beams

namespace beam_streak {
inline constexpr uint8_t second_update = 37, draw_hook = 29, behaviour = 8;
inline constexpr uint32_t tail_size = 92;
inline constexpr RecordField<uint32_t> owner{0x110};
inline constexpr RecordField<uint8_t> owner_id{0x114}, index{0x115};
inline constexpr RecordField<float> width_min{0x118}, length_min{0x11C}, width_range{0x120}, length_range_a{0x124};
inline constexpr RecordField<float> width_target{0x128}, length_target{0x12C}, length_range_b{0x130};
inline constexpr RecordField<float> width_timer{0x134}, length_timer{0x138};
inline constexpr RecordField<float> fade_min{0x13C}, fade_range{0x140}, fade_target{0x144}, fade_timer{0x148};
inline constexpr RecordField<float> fade{0x14C}, width_scale{0x150}, length_scale{0x154};
inline constexpr RecordField<float> width_scale_target{0x158}, length_scale_target{0x15C};
inline constexpr RecordField<uint32_t> handler{0x160};
inline constexpr RecordField<float> owner_size{0x164};
inline constexpr RecordField<uint8_t> placed{0x168};
} // namespace beam_streak

namespace beam_glow {
inline constexpr uint8_t second_update = 42, behaviour = 3;
inline constexpr uint32_t follow_size = 120;
inline constexpr RecordField<float> follow_scale{0x158};
inline constexpr RecordField<int16_t> look_timer{0x170};
inline constexpr RecordField<float> scale_target{0x174};
inline constexpr RecordField<uint32_t> handler{0x178};
inline constexpr RecordField<uint8_t> index{0x17C};
inline constexpr RecordField<uint32_t> owner{0x180};
inline constexpr RecordField<uint8_t> owner_id{0x184};
inline constexpr uint32_t visible = 0x2, hidden_bit = 0x4;  // in the flags word +0x58
} // namespace beam_glow

namespace twin_beam_data {
inline constexpr vaddr points = 0x800AA778;  // four offsets of three floats
inline constexpr vaddr looks = 0x800AA7A8, vertex_colours = 0x800A4AA0, span = 0x800A5480;
inline constexpr vaddr width_min = 0x800AA868, width_range = 0x800AA86C, width_start = 0x800AA870;
inline constexpr vaddr length_min = 0x800AA874, length_range_a = 0x800AA878, length_range_b = 0x800AA87C;
inline constexpr vaddr length_start = 0x800AA880, fade_start = 0x800AA884;
inline constexpr vaddr glow_a = 0x800AA888, glow_b = 0x800AA88C, glow_c = 0x800AA890, glow_d = 0x800AA894,
                       glow_e = 0x800AA898;
inline constexpr vaddr width_ease = 0x800AA89C, length_ease = 0x800AA8A0, scale_ease = 0x800AA8A4,
                       fade_ease = 0x800AA8A8, glow_ease = 0x800AA8AC;
inline constexpr vaddr controllers = 0x800BE728;  // pointer to four controller record pointers
inline constexpr uint16_t a_button = 0x8000;
} // namespace twin_beam_data

// The drifting puff (class 82) of an owner.
namespace owner_anchored {
inline constexpr uint32_t tail_size = 16;
inline constexpr uint32_t draw_offset = 0x4C, velocity = 0x58;
inline constexpr RecordField<float> damping{0xA8};
inline constexpr RecordField<uint32_t> owner{0xB0};
inline constexpr RecordField<uint8_t> owner_id{0xB4};
inline constexpr RecordField<int16_t> age{0x80};  // the age counters' object field
inline constexpr vaddr fall_scale = 0x800AA854, damping_factor = 0x800AA858, resize = 0x800AA85C;
inline constexpr vaddr age_scale = 0x800AA860, age_base = 0x800AA864;
} // namespace owner_anchored

// Trail set.
GAME_ROUTINE(lit_object_light_pair, 0x151BC104, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(spray_piece_from_point, 0x151BC370, void(FloatReg x, FloatReg y, float z, float vx, float vy, float vz, Ptr source));
GAME_ROUTINE(trail_age_update, 0x151BC64C, uint32_t(Out trail));
GAME_ROUTINE(trail_emit_update, 0x151BC794, uint32_t(Out trail));
GAME_ROUTINE(trail_draw, 0x151BCA90, Ptr(Out trail, Out cursor, int16_t viewport));
GAME_ROUTINE(trail_message, 0x151BD21C, void(Out trail, Ptr data, uint8_t code));
GAME_ROUTINE(trail_spray_keep_alive, 0x151BC580, uint32_t(Ptr emitter));
GAME_ROUTINE(trail_spray_message, 0x151BC5A4, void(Out emitter, Ptr data, uint8_t code));
GAME_ROUTINE(trail_light_keep_alive, 0x151BD2BC, uint32_t(Ptr controller));

// Character-kind set.
GAME_ROUTINE(char_light_follow_start, 0x151BC074, void(PtrOrNull character));
GAME_ROUTINE(char_side_effect_pair_create, 0x151BD2F8, void(PtrOrNull character, uint32_t not_read_a, uint32_t not_read_b));
GAME_ROUTINE(char_projected_asset_effect_create, 0x151B9F00, PtrOrNull(PtrOrNull character, uint8_t tag, uint32_t group));
GAME_ROUTINE(projected_asset_effect_prepare, 0x151BA084, uint32_t(Out effect, int16_t viewport));  // -> 1 draws it in that view
GAME_ROUTINE(char_asset_effect_message, 0x151BA468, void(Out effect, Ptr data, uint8_t code));

// Motion sound loop.
GAME_ROUTINE(char_motion_sound_start, 0x151BB044, void(Ptr character));
GAME_ROUTINE(char_motion_sound_update, 0x151BB0E0, uint32_t(Out slot, Ptr not_read_a, Out volume, Ptr not_read_b, Out pitch, Ptr not_read_c, Out id));  // -> 1 ends the slot

// Twin beams.
GAME_ROUTINE(broadcast_event_code59, 0x151BD7F4, void(Ptr character));
GAME_ROUTINE(char_sprite_handler, 0x151BD828, void(Ptr character, uint8_t tag, uint32_t group));
GAME_ROUTINE(char_beams_update, 0x151BDD8C, void(Out handler));
GAME_ROUTINE(char_beams_message, 0x151BE0AC, void(Out handler, Ptr data, uint8_t code));
GAME_ROUTINE(char_beams_destroy_children, 0x151BE138, void(Ptr handler));
GAME_ROUTINE(char_beams_destroy_retire, 0x151BE1B8, void(Out handler));
GAME_ROUTINE(char_beams_destroy_free, 0x151BE1E4, void(Out handler));
GAME_ROUTINE(beam_streak_flicker, 0x151BE210, uint32_t(Out streak));
GAME_ROUTINE(beam_streak_draw_hook, 0x151BE4B8, PtrOrNull(Out streak, int16_t view));
GAME_ROUTINE(beam_streak_message, 0x151BE604, void(Out streak, Ptr data, uint8_t code));
GAME_ROUTINE(beam_streak_detach, 0x151BE644, void(Ptr streak));
GAME_ROUTINE(beam_streak_destroy_retire, 0x151BE674, void(Out streak));
GAME_ROUTINE(beam_streak_destroy_free, 0x151BE6A0, void(Out streak));
GAME_ROUTINE(beam_glow_update, 0x151BE6CC, uint32_t(Out glow));
GAME_ROUTINE(beam_glow_message, 0x151BE788, void(Out glow, Ptr data, uint8_t code));
GAME_ROUTINE(beam_glow_detach, 0x151BE7C8, void(Ptr glow));
GAME_ROUTINE(beam_glow_destroy_retire, 0x151BE7F8, void(Out glow));
GAME_ROUTINE(beam_glow_destroy_free, 0x151BE824, void(Out glow));

// Drifting effect and the age counters.
GAME_ROUTINE(owner_anchored_effect_create, 0x151BD43C, void(Ptr a, Ptr b, uint32_t not_read_a, uint32_t not_read_b, float t, Ptr source));
GAME_ROUTINE(owner_anchored_follow, 0x151BD79C, uint32_t(Out effect, Ptr previous));
GAME_ROUTINE(owner_anchored_message, 0x151BE558, void(Out effect, Ptr data, uint8_t code));
GAME_ROUTINE(age_counter_reset, 0x151BD42C, uint32_t(Out object));
GAME_ROUTINE(age_counter_value, 0x151BD750, float(Out object));

} // namespace game
