#pragma once
// Dialogue boxes (object class 0x51): a balloon with a tail, or a body joined
// to its speaker by two small bubbles, that opens, shows a message one line
// at a time with a fade between lines, waits on each line for the player, its
// owner or the voice clip, and closes. Messages come from the two message
// banks or from a record the owner builds.
#include "game/characters/character_record.h"
#include "game/record_view.h"

namespace game {

// MessageRecord, 48 bytes.
#define GAME_MESSAGE_RECORD_FIELDS(X)                                                        \
    X(flags, 0x00, uint32_t, 1)                                                              \
    X(text, 0x04, uint32_t, 1)          /* given: text address; bank: entry number */        \
    X(line_count, 0x08, uint8_t, 1)     /* 0 once the box has ended */                       \
    X(speaker, 0x09, uint8_t, 1)                                                             \
    X(creator_byte, 0x0A, uint8_t, 1)                                                        \
    X(world_point, 0x0C, float, 3)                                                           \
    X(screen_floats, 0x18, uint32_t, 3) /* addresses of fx, fy, fz */                       \
    X(spare, 0x24, uint16_t, 1)                                                              \
    X(display_time, 0x26, int16_t, 1)                                                        \
    X(colour, 0x28, uint8_t, 3)                                                              \
    X(cutscene_only, 0x2B, uint8_t, 1)                                                       \
    X(line_callback, 0x2C, uint32_t, 1)
namespace message_record {
GAME_MESSAGE_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_MESSAGE_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 48;
} // namespace message_record

namespace message_flag {
inline constexpr uint32_t bubble_style = 0x2;
inline constexpr uint32_t dark = 0x4;
inline constexpr uint32_t alternate_tail = 0x8;
inline constexpr uint32_t buttons = 0x10;
inline constexpr uint32_t wait_for_speech = 0x20;
inline constexpr uint32_t b_no_skip = 0x40;
inline constexpr uint32_t replay_on_last = 0x80;
inline constexpr uint32_t advance_request = 0x100;
inline constexpr uint32_t hold = 0x200;
inline constexpr uint32_t instant = 0x400;
inline constexpr uint32_t closing_event = 0x1000;
inline constexpr uint32_t new_line_event = 0x2000;
inline constexpr uint32_t line_shown_event = 0x4000;
inline constexpr uint32_t screen_placed = 0x8000;
inline constexpr uint32_t keep_on_screen = 0x10000;
inline constexpr uint32_t centre_rows = 0x20000;
inline constexpr uint32_t white_text = 0x40000;
inline constexpr uint32_t events = closing_event | new_line_event | line_shown_event;
} // namespace message_flag

// DialogueBox, 116 bytes behind a listed-object header.
#define GAME_DIALOGUE_BOX_FIELDS(X)                                                          \
    X(object_class, 0x00, uint8_t, 1)                                                        \
    X(bank_kind, 0x0D, uint8_t, 1)      /* 0 bank A, 1 bank B, 2 given record */             \
    X(visible, 0x0E, uint8_t, 1)                                                             \
    X(flag_copy, 0x0F, uint8_t, 1)                                                           \
    X(record, 0x10, uint32_t, 1)                                                             \
    X(input_off, 0x14, uint8_t, 1)                                                           \
    X(state, 0x15, uint8_t, 1)                                                               \
    X(timer_a, 0x16, int16_t, 1)                                                             \
    X(timer_b, 0x18, int16_t, 1)                                                             \
    X(text_alpha, 0x1A, uint8_t, 1)                                                          \
    X(piece_alpha, 0x1B, uint8_t, 3)    /* body, middle bubble, small bubble */              \
    X(piece_counter, 0x1E, uint8_t, 1)                                                       \
    X(placed, 0x1F, uint8_t, 1)                                                              \
    X(line_index, 0x20, int8_t, 1)                                                           \
    X(line_text, 0x24, uint32_t, 1)                                                          \
    X(progress, 0x28, float, 1)                                                              \
    X(rate, 0x2C, float, 1)                                                                  \
    X(half_line_w, 0x30, float, 1)                                                           \
    X(half_line_h, 0x34, float, 1)                                                           \
    X(width, 0x38, float, 1)                                                                 \
    X(height, 0x3C, float, 1)                                                                \
    X(draw_x, 0x40, float, 1)                                                                \
    X(draw_y, 0x44, float, 1)                                                                \
    X(body_x, 0x48, float, 1)                                                                \
    X(body_y, 0x4C, float, 1)                                                                \
    X(text_x, 0x50, float, 1)                                                                \
    X(text_y, 0x54, float, 1)                                                                \
    X(tail_angle, 0x58, float, 1)                                                            \
    X(anchor_x, 0x5C, float, 1)                                                              \
    X(anchor_y, 0x60, float, 1)                                                              \
    X(projected_x, 0x64, float, 1)                                                           \
    X(projected_y, 0x68, float, 1)                                                           \
    X(facing, 0x6C, float, 1)                                                                \
    X(bubble_x, 0x70, float, 1)
namespace dialogue_box_record {
GAME_DIALOGUE_BOX_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_DIALOGUE_BOX_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 116;
inline constexpr uint8_t object_class_id = 0x51;
} // namespace dialogue_box_record

namespace dialogue_state {
inline constexpr uint8_t ended = 0;
inline constexpr uint8_t start = 1;
inline constexpr uint8_t opening = 2;
inline constexpr uint8_t settle = 4;
inline constexpr uint8_t pieces = 8;
inline constexpr uint8_t fade_in = 16;
inline constexpr uint8_t shown = 32;
inline constexpr uint8_t fade_out = 0x40;
inline constexpr uint8_t closing = 0x80;
} // namespace dialogue_state

// Console memory the boxes read: globals, game-data constants and sprites.
namespace dialogue_data {
inline constexpr vaddr message_bank_a = 0x800DD254;
inline constexpr vaddr message_bank_b = 0x800DD258;
inline constexpr vaddr frame_steps = 0x800BE9A0;   // byte
inline constexpr vaddr frame_time = 0x800BE9A4;    // float
inline constexpr vaddr pad_pressed = 0x800BE710;   // controller 1's halfword first
inline constexpr vaddr cutscene_flag = 0x800C35EA;
inline constexpr vaddr talk_clip_index = 0x800D1994;
inline constexpr vaddr characters = 0x800CC2D0;
inline constexpr uint32_t character_slots = 26;
inline constexpr uint32_t character_facing = 0x40;
inline constexpr uint32_t character_box_open = 0x1E3;
inline constexpr vaddr camera_records = 0x800DBFF0;  // word: the first camera record
inline constexpr uint32_t camera_yaw = 0x37C;
inline constexpr uint32_t camera_shot_flag = 0x6CC;
inline constexpr vaddr viewports = 0x800BE628;       // word: the ViewportRecord array
inline constexpr vaddr overlay_opacity = 0x800E0BDC; // byte
inline constexpr vaddr sprite_prim_rgb = 0x800D2DA8;
inline constexpr vaddr text_setup_dl = 0x800859A0;
inline constexpr vaddr render_mode_words = 0x800A4B90;  // two words or-ed together
inline constexpr uint16_t button_a = 0x8000;
inline constexpr uint16_t button_b = 0x4000;

// Sprite headers: body, bubble-style body, tail, bubble, alternate tail.
inline constexpr vaddr body_sprite = 0x8009055C;
inline constexpr vaddr bubble_body_sprite = 0x8009056C;
inline constexpr vaddr tail_sprite = 0x8009057C;
inline constexpr vaddr bubble_sprite = 0x8009058C;
inline constexpr vaddr alternate_tail_sprite = 0x8009059C;

// Game-data floats of creation and the state steps.
inline constexpr vaddr box_width_factor = 0x800A6CD0;
inline constexpr vaddr box_height_factor = 0x800A6CD4;
inline constexpr vaddr opening_rate = 0x800A6D58;

// Game-data floats of the drawing: scales, angle offsets, flip limits and
// easing factors.
inline constexpr vaddr shadow_scale_x = 0x800A6D5C, shadow_scale_y = 0x800A6D60;
inline constexpr vaddr body_x_angle = 0x800A6D64, body_x_scale = 0x800A6D68;
inline constexpr vaddr body_y_angle = 0x800A6D6C, body_y_scale = 0x800A6D70;
inline constexpr vaddr shadow_flip_v = 0x800A6D74, shadow_flip_h_low = 0x800A6D78, shadow_flip_h_high = 0x800A6D7C;
inline constexpr vaddr bubble_side = 0x800A6D80, bubble_ease_right = 0x800A6D84, bubble_ease_left = 0x800A6D88;
inline constexpr vaddr small_bubble_side = 0x800A6D8C, shadow_tail_side = 0x800A6D90;
inline constexpr vaddr colour_flip_v = 0x800A6D94, colour_flip_h_low = 0x800A6D98, colour_flip_h_high = 0x800A6D9C;
inline constexpr vaddr tail_scale_x = 0x800A6DA0, tail_scale_y = 0x800A6DA4;
inline constexpr vaddr alternate_tail_side = 0x800A6DAC, tail_side = 0x800A6DB0;
inline constexpr vaddr body_scale_x = 0x800A6DB4, body_scale_y = 0x800A6DB8;

// Game-data constants of the placement.
inline constexpr vaddr fraction_scale = 0x800A6DBC;
inline constexpr vaddr screen_angle_unit = 0x800A6DC0;
inline constexpr vaddr fold_limit = 0x800A6DC8;  // double
inline constexpr vaddr world_angle_unit = 0x800A6DD0;
inline constexpr vaddr text_x_angle = 0x800A6DD4, text_x_scale = 0x800A6DD8;
inline constexpr vaddr text_y_angle = 0x800A6DDC, text_y_scale = 0x800A6DE0;
inline constexpr vaddr clamp_angle = 0x800A6DE4, clamp_scale = 0x800A6DE8;
} // namespace dialogue_data

// v0 = lines; turns every 0xBD separator into 0.
GAME_ROUTINE(message_count_lines, 0x1516A770, uint32_t(Out text));
// Bank kind 0, 1 or 2; v0 = the line's text.
GAME_ROUTINE(message_line_text, 0x1516C878, Ptr(Ptr record, int32_t line, int16_t kind));
// The id is ignored when a record is given; callback 0 for none. v0 = the box or 0.
GAME_ROUTINE(dialogue_box_create, 0x1516A7B0, PtrOrNull(uint32_t id, uint8_t speaker, uint8_t creator, uint32_t callback, OutOrNull record, uint8_t tag));
// The class update handler.
GAME_ROUTINE(dialogue_box_update, 0x1516AA70, void(Out box));
// Owner operations; advance and advance_instant return the box or 0.
GAME_ROUTINE(dialogue_box_destroy, 0x1516D2E0, void(OutOrNull box));
GAME_ROUTINE(dialogue_box_close, 0x1516D328, void(OutOrNull box));
GAME_ROUTINE(dialogue_box_advance, 0x1516D378, PtrOrNull(PtrOrNull box));
GAME_ROUTINE(dialogue_box_advance_instant, 0x1516D3C4, PtrOrNull(PtrOrNull box));
// Anchor, tail angle and text centre.
GAME_ROUTINE(dialogue_box_place, 0x1516CC58, void(Out box));
// Keeps the box inside the first viewport (callers hand the tail angle's
// address as the fourth word).
GAME_ROUTINE(dialogue_box_clamp, 0x1516D0CC, void(Ptr box, Out anchor_x, Out anchor_y, uint32_t not_read_a));
// v0 = the new display-list end.
GAME_ROUTINE(dialogue_box_draw, 0x1516B6BC, Ptr(Out end, Out box, uint32_t not_read_a));
// v0 = the new display-list end.
GAME_ROUTINE(dialogue_box_draw_text, 0x1516C934, Ptr(Out end, Ptr box, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha));

} // namespace game
