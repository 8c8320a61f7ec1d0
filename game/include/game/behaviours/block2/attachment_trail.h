#pragma once
// The flame trail of a character's thrust attachment: a lit object that
// keeps the attachment's recent base points in a ring and draws them as a
// tapering camera-facing ribbon, holds two beam sprites between the
// attachment's base and tip, and runs three looping sounds whose volume
// and pitch follow the owner's thrust level and speed. Its companions are
// the second sprite's flicker and the burst thrown back when full thrust
// starts.
#include "game/record_view.h"

namespace game {

namespace attach_trail_tail {
inline constexpr uint32_t size = 32;
inline constexpr RecordField<uint32_t> owner{0x00};
inline constexpr RecordField<uint8_t> id{0x04};
inline constexpr RecordField<uint8_t> level{0x05};  // thrust 0 (full), 1, 2 (idle)
inline constexpr RecordField<uint32_t> attachment{0x08};
inline constexpr RecordField<uint32_t> sprite_a{0x0C}, sprite_b{0x10};
inline constexpr RecordField<float> half_width{0x14}, target_half_width{0x18};
} // namespace attach_trail_tail

namespace attach_trail_point {
inline constexpr uint32_t size = 20;
inline constexpr uint32_t at = 0x00;
inline constexpr RecordField<float> segment{0x0C};  // length back to the point before
inline constexpr RecordField<float> half_width{0x10};
} // namespace attach_trail_point

namespace attach_trail_data {
inline constexpr uint8_t capacity = 25;
inline constexpr int32_t kind = 15;
inline constexpr uint8_t update_callback = 13, draw_callback = 13, trim_callback = 1;
inline constexpr uint8_t flame_callback = 39;    // sprite update table index
inline constexpr uint16_t points_valid = 0x04;   // lit object flag
inline constexpr uint16_t created_flags = 0x0012;
inline constexpr uint32_t sprite_drawn = 0x02, sprite_aimed = 0x04;  // sprite template flags (+0x58)
inline constexpr uint16_t sound_a = 1459, sound_b = 1460, sound_c = 1468;
// Game data.
inline constexpr vaddr frame_words = 0x800A09C0;  // four words, the low byte a sprite frame
inline constexpr vaddr local_base = 0x800A09D0, local_tip = 0x800A09DC;
inline constexpr vaddr sprite_a_floats = 0x800A09E8;  // four: blend, blend, fade pair
inline constexpr vaddr sprite_b_floats = 0x800A09F8;  // three
inline constexpr vaddr full_thrust_scale = 0x800A0A04, idle_scale = 0x800A0A08;
inline constexpr vaddr width_easing = 0x800A0A0C, length_scale = 0x800A0A10;
inline constexpr vaddr flame_easing = 0x800A0A14, facing_to_steps = 0x800A0A18;
inline constexpr vaddr push_base = 0x800A0A1C, push_range = 0x800A0A20;
inline constexpr vaddr rise_range = 0x800A0A24, rise_base = 0x800A0A28;
inline constexpr vaddr default_motion = 0x800A5480;
inline constexpr vaddr texture = 0x80091100;
inline constexpr vaddr render_mode_a = 0x800A4AE0, render_mode_b = 0x800A4AE4;
inline constexpr vaddr sprite_tlut_mode = 0x800D2C9C;
inline constexpr vaddr pad_records = 0x800BE728;     // address of four pad-record pointers
inline constexpr vaddr camera_records = 0x800DBFF0;  // address of camera record 0
inline constexpr vaddr cutscene_flag = 0x800C35EA, player_count = 0x8008FD8C;
} // namespace attach_trail_data

// The trail on the character's thrust attachment, nothing when it has none.
GAME_ROUTINE(char_attachment_lit_sound, 0x150D3360, void(Ptr character, uint8_t tag, uint32_t group));
// -> 1 from the joints, 2 from the position (no joints yet), 0 when the
// joints give none.
GAME_ROUTINE(attach_trail_points, 0x150D4AE0, uint32_t(OutTo<float[3]> base, OutTo<float[3]> tip, Ptr character, Ptr attachment));
// The lit-object callbacks: the update gives 0 to end the trail, the trim 1.
GAME_ROUTINE(attach_trail_update, 0x150D3A68, uint32_t(Out object));
GAME_ROUTINE(attach_trail_trim, 0x150D3FD4, uint32_t(Out object));
GAME_ROUTINE(attach_trail_draw, 0x150D4300, Ptr(Out object, Out dl, int16_t view));
GAME_ROUTINE(attach_trail_message, 0x150D49C0, void(Out object, Ptr data, uint8_t message));
GAME_ROUTINE(attach_trail_destroy_retire, 0x150D4BD4, void(Out object));
GAME_ROUTINE(attach_trail_destroy_free, 0x150D4C00, void(Out object));
GAME_ROUTINE(attach_trail_release, 0x150D4C2C, void(Ptr object));
// The sounds' slot callback -> 0.
GAME_ROUTINE(attach_trail_sound_update, 0x150D5124,
             uint32_t(Out slot, uint32_t not_read_a, Out volume, uint32_t not_read_b, Out pitch, uint32_t not_read_c,
                      Out id));
// The second sprite's update -> 1.
GAME_ROUTINE(attach_trail_flame_update, 0x150D4CC4, uint32_t(Out sprite));
// 10 to 20 flames thrown back; the facing in degrees.
GAME_ROUTINE(attach_trail_thrust_burst, 0x150D4D58, void(Ptr point, Ptr motion, float facing, uint8_t tag, uint32_t group));

} // namespace game
