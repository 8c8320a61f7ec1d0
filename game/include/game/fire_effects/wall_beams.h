#pragma once
// Wall beams: a level entity's axis cast both ways to the walls, a
// camera-facing textured strip stretched between the two hits (a class-73
// sprite effect of handler kind 6), three emitters and a glow at each end,
// a light with a hum at the middle; the beam blinks, wobbles, pulses, is
// switched by entity messages and breaks when a player walks into it.
#include "game/record_view.h"

namespace game {

// The 160-byte payload at sprite +0x110 (payload offsets).
namespace wall_beam {
inline constexpr uint32_t at = 0x110, size = 160;
inline constexpr RecordField<float> s_b{0x00}, s_a{0x04}, s_b_base{0x08}, s_a_base{0x0C};
inline constexpr RecordField<float> wobble_b{0x10}, wobble_a{0x14};          // amplitudes
inline constexpr RecordField<float> phase_b{0x18}, phase_a{0x1C};            // degrees
inline constexpr RecordField<float> phase_speed_b{0x20}, phase_speed_a{0x24};
inline constexpr RecordField<uint32_t> entity_message{0x28};  // compared by the messages
inline constexpr RecordField<uint32_t> light{0x2C};           // LightController or 0
inline constexpr RecordField<uint32_t> glow_a{0x34}, glow_b{0x38};
inline constexpr RecordField<uint32_t> emitters_a{0x3C}, emitters_b{0x48};  // three words each
inline constexpr RecordField<float> flip_clock{0x54};
inline constexpr RecordField<uint8_t> flip{0x58};
inline constexpr uint32_t triangle_a = 0x5A, triangle_b = 0x6C, triangle_size = 18;
inline constexpr RecordField<int16_t> on_time{0x7E}, off_time{0x80}, timer{0x82}, period{0x84};
inline constexpr RecordField<uint8_t> flags{0x86};
inline constexpr RecordField<uint32_t> entity{0x88};  // written by the update
inline constexpr RecordField<uint32_t> region_a{0x8C}, region_b{0x90};
inline constexpr RecordField<uint8_t> hit_kind{0x94};
inline constexpr RecordField<float> pulse_phase{0x98}, pulse_speed{0x9C};
// Bits of flags.
inline constexpr uint8_t blink = 1, on = 2, region_culled = 4, pulse = 8, touch_live = 16;

inline constexpr uint8_t sprite_index = 89, behaviour_kind = 6;
inline constexpr uint8_t update_handler = 26, vertex_builder = 24;
inline constexpr uint32_t sprite_flags = 0x426C0000, sprite_flags_room54 = 0x406C0000;
inline constexpr int32_t plain_room = 54;
inline constexpr uint32_t glow_flags = 0x424D2006, glow_region_culled = 0x01000000;
inline constexpr uint8_t glow_sprite = 21, glow_predicate = 1;
inline constexpr uint32_t glow_beam = 0x170;  // the glow's beam object
inline constexpr uint32_t emitter_flags = 0x000D4900, emitter_region_culled = 0x400;
inline constexpr uint32_t emitter_look_flag = 0x00020000;  // emitter +0x60 bit 17
inline constexpr uint32_t emitter_tail = 0x170, emitter_tail_size = 20;
inline constexpr uint32_t hum_sound = 1232, break_sound_a = 757, break_sound_b = 758;
inline constexpr uint8_t message_touch = 32, message_switch = 58;
inline constexpr uint8_t switch_on = 0, switch_off = 1, switch_break = 2;
} // namespace wall_beam

// The level entity's wall-beam words (entity offsets).
namespace wall_beam_entity {
inline constexpr uint32_t flag_word = 0x18, colour_word = 0x1C, pulse_word = 0x20;
inline constexpr uint32_t light = 1u << 24, blink = 1u << 25, starts_off = 1u << 26, always_drawn = 1u << 27,
                          pulse = 1u << 28, no_glows = 1u << 29, hit_kind = 1u << 30, not_touch_live = 1u << 31;
inline constexpr uint8_t state_done = 1;
} // namespace wall_beam_entity

// Game data the beam reads.
namespace wall_beam_data {
inline constexpr vaddr current_room = 0x800BE9F0;
inline constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
inline constexpr vaddr vertex_colours = 0x800A4AA0;
inline constexpr vaddr hit_flag_words = 0x800AAC30;  // two words
inline constexpr vaddr pulse_phase_step = 0x800AAC38, pulse_speed_step = 0x800AAC3C;
inline constexpr vaddr phase_scale_b = 0x800AAC40, phase_scale_a = 0x800AAC44;
inline constexpr vaddr speed_scale_b = 0x800AAC48, speed_scale_a = 0x800AAC4C;
inline constexpr vaddr flip_rate = 0x800AAC50, pulse_centre = 0x800AAC54;
inline constexpr vaddr spray_radius = 0x800AAC58, spray_speed_min = 0x800AAC5C, spray_speed_range = 0x800AAC60;
inline constexpr vaddr spray_floats = 0x800AAC64;  // three
inline constexpr vaddr glow_extent = 0x800AAC70, glow_floats = 0x800AAC74;  // one, then two
inline constexpr vaddr emitter_size = 0x800AAC7C;
inline constexpr vaddr char_type_data = 0x800D1C90;  // a record per type below 187
inline constexpr uint32_t type_radius = 0x1A;
} // namespace wall_beam_data

// -> 1: the start handler of wall-beam entities.
GAME_ROUTINE(wall_beam_entity_start, 0x151C71A0, uint32_t(Out entity));
GAME_ROUTINE(wall_beam_create, 0x151C756C, PtrOrNull(Ptr end_a, Ptr triangle_a, Ptr end_b, Ptr triangle_b, Out entity, uint32_t entity_again, uint8_t red, uint8_t green, uint8_t blue, uint8_t light, int16_t on_time, int16_t off_time, int16_t timer, uint8_t blink, uint8_t starts_off, uint8_t culled, uint8_t glows, uint8_t hit_kind, uint8_t pulse, float pulse_phase, float pulse_speed, uint8_t touch_live, uint8_t tag, uint32_t group));
GAME_ROUTINE(wall_beam_end_emitters, 0x151C9198, void(OutTo<vaddr[3]> slots, Ptr end, Ptr triangle, Ptr not_read_a, uint32_t region, uint8_t bluish, uint8_t culled, uint8_t tag, uint32_t group));
GAME_ROUTINE(wall_beam_end_glow, 0x151C8FCC, PtrOrNull(uint32_t beam, Ptr start, Ptr end, uint8_t red, uint8_t green, uint8_t blue, uint32_t region, uint8_t culled, uint8_t tag, uint32_t group));

GAME_ROUTINE(wall_beam_update, 0x151C82D0, uint32_t(Out beam));
// -> four vertices in this frame's scratch half, or 0.
GAME_ROUTINE(wall_beam_vertices, 0x151C7E98, PtrOrNull(Out beam, int16_t view));
// -> 0; the hum is silent while the beam is off.
GAME_ROUTINE(wall_beam_hum_gate, 0x151C87AC, uint32_t(Ptr slot, Ptr not_read_a, Ptr not_read_b, Ptr not_read_c, Ptr not_read_d, Ptr not_read_e, Out id));
// -> 1 while the glow's beam is on.
GAME_ROUTINE(wall_beam_glow_visible, 0x151C96DC, uint32_t(Ptr glow, int16_t not_read_a));

GAME_ROUTINE(wall_beam_message, 0x151C86AC, void(Out beam, Ptr data, uint8_t code));
// -> 1 when the beam passes through the character's body.
GAME_ROUTINE(wall_beam_char_test, 0x151C87E0, uint32_t(Ptr character, Ptr beam));
// The break effects, then the beam is destroyed.
GAME_ROUTINE(wall_beam_break, 0x151C899C, void(OutOrNull character, Out beam));
// Its light, hum, glows and emitters go, then the sprite's own end.
GAME_ROUTINE(wall_beam_destroy_retire, 0x151C94D4, void(Out beam));
GAME_ROUTINE(wall_beam_destroy_free, 0x151C95D8, void(Out beam));
// Message 32 to the four broadcast classes.
GAME_ROUTINE(entity_touch_broadcast, 0x151C8674, void(uint32_t character, uint32_t entity));
// Message 58 to the four broadcast classes.
GAME_ROUTINE(broadcast_message4_wrap, 0x151C970C, void(uint8_t command, uint32_t entity));

} // namespace game
