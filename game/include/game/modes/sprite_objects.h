#pragma once
// The object kinds the object lists make themselves, each copied from a
// caller's record and run by handlers that their class descriptors name:
// template objects (class 3), sprite objects (class 5 or 66), sprite quads
// (class 14), model objects (class 16) and screen sprites (class 94).
#include "game/record_view.h"

namespace game {

// Template object, class 3, 40 bytes: the 24-byte template from +0x10.
#define GAME_TEMPLATE24_OBJECT_FIELDS(X)                                 \
    X(header, 0x10, uint32_t, 1)     /* SpriteHeader; a frame table */   \
    X(frame_pos, 0x14, int16_t, 1)   /* 8.8 */                           \
    X(frame_step, 0x16, int16_t, 1)  /* 8.8 per update */                \
    X(pos, 0x18, int16_t, 3)                                             \
    X(width, 0x1E, int16_t, 1)                                           \
    X(height, 0x20, int16_t, 1)                                          \
    X(fade, 0x22, int8_t, 1)         /* > 0 from the start, < 0 on the last frame */ \
    X(alpha, 0x23, uint8_t, 1)                                           \
    X(event_hook, 0x24, uint8_t, 1)  /* object_event_hooks index; 0 none */

namespace template24_object {
inline constexpr uint32_t cls = 3;
inline constexpr uint32_t size = 40;
inline constexpr uint32_t template_size = 24;
GAME_TEMPLATE24_OBJECT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_TEMPLATE24_OBJECT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace template24_object

// Sprite object, class 5 (or 66), 80 bytes plus the creator's extra bytes:
// the 56-byte template from +0x10. The render word's bytes and halves are
// read on their own by the draw and the hold-then-fade hook.
#define GAME_SPRITE_OBJECT_FIELDS(X)                                                       \
    X(header, 0x10, uint32_t, 1)                                                           \
    X(render_word, 0x14, uint32_t, 1)                                                      \
    X(fade_out_step, 0x14, uint16_t, 1)  /* high half, for the hold-then-fade hook */      \
    X(combine_mode, 0x15, uint8_t, 1)    /* with flag 0x100 */                             \
    X(hold_count, 0x16, uint16_t, 1)     /* low half */                                    \
    X(othermode_entry, 0x17, uint8_t, 1) /* with flag 0x100 */                             \
    X(own_yaw, 0x1B, uint8_t, 1)         /* byte angle, for edge-on widths */              \
    X(frame_pos, 0x1C, int16_t, 1)                                                         \
    X(frame_speed, 0x1E, int16_t, 1)     /* 8.8 per tick */                                \
    X(pos, 0x20, int16_t, 3)                                                               \
    X(speed_x, 0x26, int16_t, 1)         /* 1/256 unit per tick */                         \
    X(speed_z, 0x28, int16_t, 1)                                                           \
    X(fraction_x, 0x2C, uint8_t, 1)                                                        \
    X(fraction_z, 0x2D, uint8_t, 1)                                                        \
    X(fraction_y, 0x2E, uint8_t, 1)                                                        \
    X(kind, 0x2F, int8_t, 1)             /* object_kind_hooks index; -1 none */            \
    X(speed_y, 0x30, int16_t, 1)                                                           \
    X(gravity, 0x32, int16_t, 1)                                                           \
    X(width, 0x34, int16_t, 1)           /* negative: edge-on width */                     \
    X(height, 0x36, int16_t, 1)          /* negative: pitch-dependent height */            \
    X(lifetime, 0x38, int16_t, 1)        /* ticks; 0x7FFF unlimited */                     \
    X(fade, 0x3A, int8_t, 1)                                                               \
    X(prim, 0x3C, uint8_t, 4)            /* r, g, b, a */                                  \
    X(env, 0x40, uint8_t, 3)                                                               \
    X(flags, 0x44, uint16_t, 1)                                                            \
    X(end_hook, 0x48, int8_t, 1)         /* object_event_hooks index; -1 none */

namespace sprite_object {
inline constexpr uint32_t cls = 5;
inline constexpr uint32_t alt_cls = 66;
inline constexpr uint32_t size = 80;
inline constexpr uint32_t template_size = 56;
inline constexpr int16_t unlimited = 0x7FFF;
GAME_SPRITE_OBJECT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SPRITE_OBJECT_FIELDS(GAME_RECORD_FIELD_INFO)};
enum Flags : uint16_t {
    use_env = 0x0001,
    ping_pong = 0x0002,
    mirror_s = 0x0004,
    mirror_t = 0x0008,
    alt_blend = 0x0010,
    end_past_last = 0x0020,
    end_before_first = 0x0040,
    wrapped = 0x0080,
    own_render_mode = 0x0100,
    extra_high_bits = 0x0200,
};
} // namespace sprite_object

// The 168-byte block of a sprite quad, at +0x10 of its class-14 object.
// Offsets are the block's; eight 16-byte vertices come first.
#define GAME_SPRITE_QUAD_BLOCK_FIELDS(X)                                          \
    X(frame_pos, 0x88, int16_t, 1)  /* 8.8; -1 ends the object */                 \
    X(frame_speed, 0x8A, int16_t, 1)                                              \
    X(pos, 0x8C, int16_t, 3)                                                      \
    X(sizes, 0x92, int16_t, 2)                                                    \
    X(flags, 0x98, uint16_t, 1)                                                   \
    X(angles, 0x9C, uint16_t, 2)    /* a byte angle in each high byte */          \
    X(sprite, 0xA0, uint8_t, 1)     /* index into sprite_table */                 \
    X(kind, 0xA2, int8_t, 1)        /* object_kind_hooks index; -1 none */

namespace sprite_quad_block {
inline constexpr uint32_t cls = 14;
inline constexpr uint32_t object_size = 184;
inline constexpr uint32_t size = 168;
inline constexpr uint32_t in_object = 0x10;
inline constexpr uint32_t vertex_count = 8;
inline constexpr uint32_t vertex_flag = 6;
inline constexpr uint32_t vertex_s = 8;
inline constexpr uint32_t vertex_t = 10;
inline constexpr uint32_t vertex_rgba = 12;
GAME_SPRITE_QUAD_BLOCK_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SPRITE_QUAD_BLOCK_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;
enum Flags : uint16_t { end_at_either_end = 0x0004, ping_pong = 0x0040, mirror_t = 0x0080, mirror_s = 0x0100 };
} // namespace sprite_quad_block

// Model object, class 16, 240 bytes: two fixed-point matrices (one per frame
// parity) from +0x10, then the caller's 96-byte record from +0x90.
#define GAME_MODEL_OBJECT_FIELDS(X)                 \
    X(translation, 0x90, float, 3)                  \
    X(angles, 0x9C, float, 3)                       \
    X(scale, 0xC0, float, 3)                        \
    X(model_dl, 0xD0, uint32_t, 1)                  \
    X(event_hook, 0xE4, uint8_t, 1)                 \
    X(alpha, 0xE5, uint8_t, 1)                      \
    X(texture_scroll, 0xE6, uint8_t, 1)  /* 1/4 texel */ \
    X(render_mode, 0xEC, uint8_t, 1)     /* 1 or 2 */    \
    X(fixed_combine, 0xED, uint8_t, 1)

namespace model_object {
inline constexpr uint32_t cls = 16;
inline constexpr uint32_t size = 240;
inline constexpr uint32_t matrices = 0x10;  // 64 bytes per frame parity
inline constexpr uint32_t record = 0x90;
inline constexpr uint32_t record_size = 96;
GAME_MODEL_OBJECT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_MODEL_OBJECT_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace model_object

// Screen sprite, class 94, 76 bytes: the 60-byte template from +0x10.
#define GAME_SCREEN_SPRITE_FIELDS(X)                                      \
    X(header, 0x10, uint32_t, 1)                                          \
    X(image_ref, 0x14, uint32_t, 1)                                       \
    X(lifetime, 0x24, int16_t, 1)      /* ticks; 0 unlimited */           \
    X(frame_pos, 0x26, int16_t, 1)                                        \
    X(frame_speed, 0x28, int16_t, 1)                                      \
    X(screen_x, 0x2C, float, 1)                                           \
    X(screen_y, 0x30, float, 1)                                           \
    X(extra_a, 0x34, int16_t, 1)                                          \
    X(extra_b, 0x36, int16_t, 1)                                          \
    X(scale_x, 0x38, int16_t, 1)       /* 4.12; 0 not drawn */            \
    X(scale_y, 0x3A, int16_t, 1)                                          \
    X(width, 0x3C, uint16_t, 1)                                           \
    X(height, 0x3E, uint16_t, 1)                                          \
    X(event_hook, 0x40, int8_t, 1)                                        \
    X(frame_count, 0x41, uint8_t, 1)                                      \
    X(prim, 0x42, uint8_t, 4)                                             \
    X(othermode_entry, 0x46, uint8_t, 1)                                  \
    X(combine_mode, 0x47, uint8_t, 1)                                     \
    X(blend, 0x48, uint8_t, 1)         /* 2: extra other-mode high bit */ \
    X(flags, 0x49, uint8_t, 1)

namespace screen_sprite {
inline constexpr uint32_t cls = 94;
inline constexpr uint32_t size = 76;
inline constexpr uint32_t template_size = 60;
GAME_SCREEN_SPRITE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SCREEN_SPRITE_FIELDS(GAME_RECORD_FIELD_INFO)};
enum Flags : uint8_t { load_texture = 0x01, load_offset = 0x02, mirror_s = 0x04, mirror_t = 0x08, shrink = 0x10, prim_depth = 0x20 };
} // namespace screen_sprite

// The parameter block of the world billboard drawing, built on the stack.
#define GAME_BILLBOARD_PARAMS_FIELDS(X) \
    X(pos, 0x00, int16_t, 3)            \
    X(width, 0x06, int16_t, 1)          \
    X(height, 0x08, int16_t, 1)         \
    X(alpha, 0x0A, uint8_t, 1)          \
    X(flip, 0x0D, uint8_t, 1)           \
    X(texture, 0x10, uint32_t, 1)

namespace billboard_params {
inline constexpr uint32_t size = 0x14;
GAME_BILLBOARD_PARAMS_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_BILLBOARD_PARAMS_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;
} // namespace billboard_params

namespace sprite_data {
// The SpriteHeader fields these objects read.
inline constexpr uint32_t header_image = 0x00;        // word: a frame table when >= 0x10000000
inline constexpr uint32_t header_frame_count = 0x04;  // byte
inline constexpr uint32_t header_width = 0x06;        // u16
inline constexpr uint32_t header_height = 0x08;       // u16
inline constexpr uint32_t header_format = 0x0A;       // byte; 5 selects other blending
inline constexpr uint32_t frame_table_threshold = 0x10000000;

inline constexpr vaddr object_kind_hooks = 0x8008C9C8;   // routine addresses, game data
inline constexpr vaddr object_event_hooks = 0x8008CA20;
inline constexpr vaddr sprite_table = 0x8008CA4C;        // SpriteHeader addresses
inline constexpr vaddr othermode_table = 0x800A4AC8;     // 8-byte entries
inline constexpr vaddr othermode_high_bits = 0x800D2C9C;
inline constexpr vaddr edge_width_factor = 0x800A6CA0;   // float
inline constexpr vaddr pitch_height_factor = 0x800A6CA4; // float
inline constexpr vaddr blue_env_header = 0x800907FC;     // sprites of these headers get their own
inline constexpr vaddr white_env_header = 0x8009053C;    // environment colour
} // namespace sprite_data

GAME_ROUTINE(object_create_from_template24, 0x15167AD8, void(Ptr source, uint8_t tag, int32_t group));
GAME_ROUTINE(template24_update, 0x15167B44, void(Out object));
GAME_ROUTINE(template24_draw, 0x15167C58, Ptr(Out dl, Ptr object, int16_t view));
// The object, or 0 when the heap gave no block.
GAME_ROUTINE(object_create_from_template56, 0x15167D84, PtrOrNull(Ptr source, int32_t use_alt_class, int32_t extra, int8_t end_hook, uint8_t tag, int32_t group));
GAME_ROUTINE(template56_update, 0x15167E0C, void(Out object));
GAME_ROUTINE(sprite_object_draw, 0x15168118, Ptr(Out dl, Ptr object, int16_t view));
GAME_ROUTINE(template56_hold_fade_hook, 0x15168B44, void(Out object));
GAME_ROUTINE(sprite_quad_init, 0x1516865C, void(OutTo<sprite_quad_block::record> block, uint8_t r, uint8_t g, uint8_t b, uint8_t a));
// The object or 0.
GAME_ROUTINE(sprite_object_create, 0x15168800, PtrOrNull(Ptr block, uint8_t tag, int32_t group));
GAME_ROUTINE(sprite_quad_update, 0x15168870, void(Out object));
// The piece, or 0 when none was made (a builder gives back its asset use).
GAME_ROUTINE(object_create_class16, 0x15168BE4, PtrOrNull(Ptr record, uint8_t tag, int32_t group));
GAME_ROUTINE(object_class16_update, 0x15168BAC, void(Ptr object));
GAME_ROUTINE(object_class16_draw, 0x15168C4C, Ptr(Out dl, Out object, int16_t view));
// The object or 0.
GAME_ROUTINE(object_create_class94, 0x15169900, PtrOrNull(Ptr source, uint8_t tag));
GAME_ROUTINE(object_create_class94_untagged, 0x15169968, PtrOrNull(Ptr source));
GAME_ROUTINE(object_class94_update, 0x15169988, void(Out object));
GAME_ROUTINE(object_class94_draw, 0x15169A48, Ptr(Out dl, Ptr object, int16_t view));

} // namespace game
