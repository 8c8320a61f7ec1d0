#pragma once
// Skeletal animation of the characters and model instances: the 992-byte
// AnimState block with the animation playing and the one it blends from, the
// per-type animation tables and action lists, starting an animation (on a
// block, or validated against a character's type), advancing it once a
// frame, and the short action sequences characters play in reaction to
// things.
#include "game/record_view.h"

namespace game {

// The AnimState block, pointed to by CharacterRecord +0x2D0. Fields come in
// pairs: the current animation and the previous one, the blend source.
#define GAME_ANIM_STATE_FIELDS(X)                                                                  \
    X(end_routine, 0x000, uint32_t, 1)  /* run when the last frame is reached; 0 none */           \
    X(anim, 0x004, uint16_t, 1)         /* id in bits 0-14; bit 15: play once and hold */          \
    X(prev_anim, 0x006, uint16_t, 1)                                                               \
    X(frame, 0x008, float, 1)           /* animation time in frames */                             \
    X(prev_frame, 0x00C, float, 1)                                                                 \
    X(rate, 0x010, float, 1)            /* frames per tick; mirrored in CharacterRecord +0x4C */   \
    X(prev_rate, 0x014, float, 1)                                                                  \
    X(frame_count, 0x018, float, 1)                                                                \
    X(prev_frame_count, 0x01C, float, 1)                                                           \
    X(loop_frame, 0x020, float, 1)      /* the start's extra value: where a wrap continues */      \
    X(prev_loop_frame, 0x024, float, 1)                                                            \
    X(data_key, 0x028, uint32_t, 1)     /* frame data address; 0 nothing loaded, 1 static pose */  \
    X(prev_data_key, 0x02C, uint32_t, 1)                                                           \
    X(pose_word, 0x030, uint32_t, 1)    /* the pose reader's */                                    \
    X(prev_pose_word, 0x034, uint32_t, 1)                                                          \
    X(pose_state, 0x038, int8_t, 1)                                                                \
    X(prev_pose_state, 0x039, int8_t, 1)                                                           \
    X(blend_step, 0x03A, int16_t, 1)    /* weight removed per tick: 500 / whole blend frames */    \
    X(blend_weight, 0x03C, int16_t, 1)  /* previous pose's weight /1024; no blend at 0 or below */ \
    X(channels, 0x041, uint8_t, 1)      /* header: channel count + 1 */                            \
    X(header_frames, 0x043, uint8_t, 1) /* header: frame count; 255 taken from elsewhere */        \
    X(header_frame_bytes, 0x045, uint8_t, 1)  /* header: bytes per frame; 0 a static pose */       \
    X(header_flags, 0x047, uint8_t, 1)  /* header: bit 0x20 the turn step below is meaningful */   \
    X(header_key_stride, 0x048, uint8_t, 1) /* header: frames per key - 1 */                        \
    X(header_turn_step, 0x04B, uint8_t, 1)                                                         \
    X(prev_channels, 0x211, uint8_t, 1)                                                            \
    X(prev_frame_bytes, 0x215, uint8_t, 1)                                                         \
    X(prev_key_stride, 0x218, uint8_t, 1)

namespace anim_state {
inline constexpr uint32_t size = 992;
inline constexpr uint32_t header = 0x040;       // current animation's header and channel data
inline constexpr uint32_t prev_header = 0x210;
inline constexpr uint32_t header_size = 464;
inline constexpr uint16_t hold = 0x8000;
inline constexpr uint16_t id_bits = 0x7FFF;
inline constexpr int16_t blend_start = 1023;
inline constexpr int16_t blend_keep = 600;      // a blend this heavy keeps its source
GAME_ANIM_STATE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_ANIM_STATE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace anim_state

// An 8-byte entry of a type's animation table.
namespace anim_entry {
inline constexpr uint32_t size = 8;
inline constexpr RecordField<uint16_t> asset{0};       // 999 empty; 30000 and above: no animation
inline constexpr RecordField<uint16_t> end_index{2};   // into anim_end_routines
inline constexpr RecordField<uint32_t> events{4};      // copied to CharacterRecord +0x1C4
inline constexpr uint16_t empty = 999;
inline constexpr uint16_t no_animation = 30000;
// The words just before a type's entries.
inline constexpr uint32_t move_lists = 0x10;     // subtracted from the entries' address
inline constexpr uint32_t attack_table = 0x0C;
inline constexpr uint32_t action_list = 0x08;
inline constexpr uint32_t action_list_bytes = 0x04;
} // namespace anim_entry

// A 24-byte CharAction: up to three animation steps.
namespace char_action {
inline constexpr uint32_t size = 24;
inline constexpr RecordField<uint8_t> code{0x00};
inline constexpr RecordField<uint32_t> sound{0x04};
inline constexpr RecordField<uint8_t> countdown{0x08};
inline constexpr RecordField<uint16_t> step_anim{0x0A};    // + 4 x step
inline constexpr RecordField<uint8_t> step_rate{0x0C};     // x 100; 0 rate 1.0
inline constexpr RecordField<uint8_t> step_flags{0x0D};    // bit 0 hold flag, the rest ticks (200 held)
inline constexpr uint32_t step_stride = 4;
inline constexpr uint32_t steps = 3;
} // namespace char_action

namespace anim_data {
inline constexpr vaddr anim_end_routines = 0x8008630C;   // word per end index, game data
inline constexpr vaddr char_anim_counts = 0x800C5A90;    // u16 per type
inline constexpr vaddr char_joint_counts = 0x800C4ED0;   // u16 per type
inline constexpr vaddr type146_frame_counts = 0x800993F8;  // u16 per animation id, game data
inline constexpr vaddr type183_frame_count = 0x8009953C;   // float, types 183 to 185
inline constexpr uint32_t direct_read_limit = 200;       // shorter headers are read word by word
inline constexpr uint8_t count_elsewhere = 255;
} // namespace anim_data

// character 0: a model instance of asset group `group`.
GAME_ROUTINE(anim_state_start, 0x1505E0C4, void(OutOrNull character, PtrOrNull entry, Out state, uint32_t not_read_a, uint32_t force, int32_t index, uint32_t group, float rate, float blend, float start, float extra, uint32_t hold));
GAME_ROUTINE(anim_state_push_previous, 0x1505E060, void(Out state));
GAME_ROUTINE(char_anim_reset, 0x1505DFDC, void(Out character));
GAME_ROUTINE(char_set_animation, 0x1505E650, void(Out character, uint16_t id, float rate, float blend, float start, float loop, uint32_t hold));
GAME_ROUTINE(char_animation_advance, 0x1507BDB0, void(Out state, float speed, OutOrNull character, uint32_t permission));
GAME_ROUTINE(chars_animate_all, 0x1507C22C, void(uint32_t restrict_pass));
GAME_ROUTINE(players_size_update, 0x1507C370, void());
// -> index, 0 when none
GAME_ROUTINE(char_action_index, 0x1505E7CC, uint32_t(uint8_t code, Ptr character));
// Plays the next step of the character's action.
GAME_ROUTINE(func_1505E874, 0x1505E874, void(uint32_t not_read_a, Out character));

// How hand-written callers start an animation: with ra set to their own
// console address, which the animation trace reports as the caller.
struct AnimRequest {
    uint32_t id;
    float rate = 1.0f;
    float blend = 0.0f;
    float start = 0.0f;
    float loop = 0.0f;
    uint32_t hold = 0;
};
void start_animation(uint8_t* rdram, recomp_context* ctx, vaddr caller, vaddr character, const AnimRequest& request);

// The animation table of a type (0 when none is loaded).
vaddr char_anim_table_of(uint8_t* rdram, uint32_t type);

} // namespace game
