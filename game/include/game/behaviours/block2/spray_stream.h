#pragma once
// The spray stream a player pours with a kind-3 weapon: one lit object of
// lit-object kind 2 carrying a ring of points shot from above the character
// along its aim. The points fall under a constant pull, are measured, cut
// and ray-cast each frame (the first hit stops the stream, makes its impact
// effects and moves its sound), and are drawn as a camera-facing ribbon
// whose texture scrolls along the stream and fades at its far end.
#include "game/record_view.h"

namespace game {

// Object fields beyond the lit-object header's own.
namespace spray_stream {
inline constexpr uint16_t timer_running = 0x01, emitting = 0x02, stopped = 0x08;
inline constexpr uint16_t created_flags = 0x36;  // emitting, third handler, light word
inline constexpr int32_t kind = 2;
inline constexpr uint8_t capacity = 50;
inline constexpr int16_t life = 300, end_ticks = 40;
inline constexpr uint8_t integrate_index = 14, emit_index = 1, draw_index = 17;
inline constexpr int8_t collide_index = 5;
inline constexpr uint32_t light_sets = 3, light_param = 0xFF;
} // namespace spray_stream

namespace stream_tail {
inline constexpr uint32_t size = 80;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> owner_id{0x04};
inline constexpr uint32_t start = 0x08, previous_nozzle = 0x14, previous_aim = 0x20;
inline constexpr RecordField<float> carried_time{0x2C};
inline constexpr RecordField<uint16_t> sound{0x30};
inline constexpr RecordField<float> emission{0x34}, scroll{0x38}, speed{0x3C};
inline constexpr RecordField<float> splats{0x40}, debris{0x44}, droplets{0x48};
inline constexpr RecordField<uint8_t> flags{0x4C};  // bit 0: the speed follows the owner's button
inline constexpr RecordField<int8_t> shot_ticks{0x4D};
} // namespace stream_tail

namespace stream_point {
inline constexpr uint32_t size = 36;
inline constexpr uint32_t position = 0x00, velocity = 0x0C;
inline constexpr RecordField<float> length{0x18};
inline constexpr RecordField<uint8_t> alpha{0x1C};
inline constexpr RecordField<float> coordinate{0x20};
} // namespace stream_point

// A droplet's 16-byte tail at +0xA8: two wobble phases and two phase speeds
// (byte angles), two amplitudes and the velocity's damping per tick.
namespace stream_droplet {
inline constexpr uint32_t tail = 0xA8, tail_size = 16;
inline constexpr uint32_t phases = 0xA8, speeds = 0xAA, amplitudes = 0xAC;
inline constexpr RecordField<float> damping{0xB4};
} // namespace stream_droplet

// Game-data values the stream reads.
namespace spray_stream_data {
inline constexpr vaddr aim_pitch_room_flag = 0x800A0B40, aim_pitch = 0x800A0B44;  // floats
inline constexpr vaddr initial_speed = 0x800A0B48;
inline constexpr vaddr fall_speed_rate = 0x800A0B4C, fall_position_rate = 0x800A0B50;
inline constexpr vaddr speed_max = 0x800A0B54, speed_rise = 0x800A0B58;
inline constexpr vaddr speed_min = 0x800A0B5C, speed_fall = 0x800A0B60;
inline constexpr vaddr emission_rate = 0x800A0B64;
inline constexpr vaddr max_length = 0x800A0B68;
inline constexpr vaddr push_falloff = 0x800A0B74, push_scale = 0x800A0B78, push_base = 0x800A0B7C;
inline constexpr vaddr drag_speed_scale = 0x800A0B80, drag_divisor = 0x800A0B84;
inline constexpr vaddr yaw_scale = 0x800A0B88;
inline constexpr vaddr scroll_rate = 0x800A0B8C, scroll_top = 0x800A0B90;
inline constexpr vaddr coordinate_scale = 0x800A0B94, coordinate_top = 0x800A0B98;
inline constexpr vaddr fade_share = 0x800A0B9C;
inline constexpr vaddr texture = 0x80091238;                 // the ribbon's texture description
inline constexpr vaddr render_mode_a = 0x800A4AE0, render_mode_b = 0x800A4AE4;
inline constexpr vaddr sprite_tlut_mode = 0x800D2C9C;        // word
inline constexpr vaddr room_flag = 0x800BE616;               // byte
// Impact effects.
inline constexpr vaddr droplet_rate = 0x800A0BA0, droplet_rate_range = 0x800A0BA4;
inline constexpr vaddr droplet_damping = 0x800A0BA8, droplet_scale = 0x800A0BAC;
inline constexpr vaddr droplet_spin_range = 0x800A0BB0, droplet_spin = 0x800A0BB4;
inline constexpr vaddr debris_rate = 0x800A0BB8;
inline constexpr vaddr chunk_floats = 0x800A0BBC;  // six floats
inline constexpr vaddr chunk_scale = 0x800A0BD4;
inline constexpr vaddr splat_rate = 0x800A0BD8, splat_rate_range = 0x800A0BDC;
inline constexpr vaddr droplet_velocity = 0x800A5480;  // three floats
} // namespace spray_stream_data

// A stream for a character with a PlayerState; nothing else.
GAME_ROUTINE(stream_create, 0x150D8B88, void(Ptr character));
// The character's position 20 units up.
GAME_ROUTINE(stream_nozzle_point, 0x150D8B10, void(Ptr character, Out out));
// The 1000-unit aim, its pitch raised by the game's offset.
GAME_ROUTINE(stream_aim_vector, 0x150D8B3C, void(Ptr character, Out out));
GAME_ROUTINE(stream_ballistic_step, 0x150D8D84, void(Out position, Out velocity, float dt));
// The three updates -> 0 to end the stream.
GAME_ROUTINE(stream_integrate_update, 0x150D8E4C, uint32_t(Out object));
GAME_ROUTINE(stream_emit_update, 0x150D8FAC, uint32_t(Out object));
GAME_ROUTINE(stream_collide_update, 0x150D942C, uint32_t(Out object));
// The emitter off, a 40-tick end started.
GAME_ROUTINE(stream_stop, 0x150D8E1C, void(Out object));
GAME_ROUTINE(stream_impact_effects, 0x150DA67C, void(Ptr object, Ptr hit, Ptr direction));
GAME_ROUTINE(stream_droplet_update, 0x150DA628, uint32_t(Out droplet, uint32_t not_read_a));  // -> 1
GAME_ROUTINE(stream_draw, 0x150D9C7C, Ptr(Out object, Out dl, int16_t view));
// Message 68 to the classes game data lists.
GAME_ROUTINE(msg_send_type2_code68, 0x150DA5EC, void(Ptr character, float speed));
GAME_ROUTINE(stream_message, 0x150DA50C, void(Out object, Ptr data, uint8_t message));
// The looping sound stopped; then the lit object's end forms.
GAME_ROUTINE(stream_sound_stop, 0x150DA484, void(Ptr object));
GAME_ROUTINE(stream_destroy_retire, 0x150DA4B4, void(Out object));
GAME_ROUTINE(stream_destroy_free, 0x150DA4E0, void(Out object));

} // namespace game
