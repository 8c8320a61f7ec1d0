#pragma once
// Texture-animated surfaces: the room's surface points (built at room start
// from flagged collision faces) shown as camera-facing quads with a frame of
// their kind's animated texture. Each frame the update walks the points in a
// band round the player along the camera's main axis, loads the frames of
// the kinds it needs from the cartridge, and writes one quad per visible
// point into the buffer of the frame parity; the two scenery layers draw
// them with as few texture loads as they can. Up to three camera-facing
// flipbook quads a frame are queued by the room's characters and drawn with
// the first layer.
#include "game/gfx/display_list.h"
#include "game/record_view.h"

namespace game {

// A 14-byte surface point of the room's table.
#define GAME_SURFACE_POINT_FIELDS(X)                                             \
    X(x, 0x0, int16_t, 1)                                                        \
    X(y, 0x2, int16_t, 1)                                                        \
    X(z, 0x4, int16_t, 1)                                                        \
    X(kind, 0x6, uint8_t, 1)          /* bits 0-3 kind, bits 5-6 brightness */   \
    X(phase_index, 0x7, uint8_t, 1)   /* 4 x kind + variant; 60 a still phase */ \
    X(surface_type, 0x8, uint8_t, 1)                                             \
    X(selector, 0xA, uint8_t, 1)      /* callback within the kind's class */     \
    X(disturbed, 0xB, uint8_t, 1)     /* 33 disturbed, above it counts down */   \
    X(width, 0xC, int8_t, 1)          /* quad half width 4 x width */            \
    X(height, 0xD, int8_t, 1)         /* quad height 4 x height */

namespace surface_point {
inline constexpr uint32_t size = 14;
GAME_SURFACE_POINT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SURFACE_POINT_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint8_t disturbed_state = 33;
} // namespace surface_point

// A 64-byte quad: four console vertices whose flag halfwords carry the draw
// pass's tags.
#define GAME_SURFACE_QUAD_FIELDS(X)                                                  \
    X(x, 0x00, int16_t, 1)                                                           \
    X(y, 0x02, int16_t, 1)                                                           \
    X(z, 0x04, int16_t, 1)                                                           \
    X(texture, 0x06, uint16_t, 1)   /* 26 x kind + frame */                          \
    X(opacity, 0x0F, uint8_t, 1)    /* vertex 0's alpha, the callbacks' byte */      \
    X(layer, 0x16, uint16_t, 1)     /* the kind's draw mode, 1 or 2 */               \
    X(extent_s, 0x28, int16_t, 1)   /* vertex 2's s: 32 x width - 1 */               \
    X(extent_t, 0x2A, int16_t, 1)   /* vertex 2's t: 32 x height - 1 */              \
    X(width, 0x26, int16_t, 1)                                                       \
    X(height, 0x36, int16_t, 1)

namespace surface_quad {
inline constexpr uint32_t size = 64;
GAME_SURFACE_QUAD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_SURFACE_QUAD_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t flag = 0x06, s = 0x08, t = 0x0A, colour = 0x0C;  // of each vertex
} // namespace surface_quad

// A 16-byte queued flipbook quad.
#define GAME_FLIPBOOK_QUAD_FIELDS(X) \
    X(x, 0x0, int16_t, 1)            \
    X(y, 0x2, int16_t, 1)            \
    X(z, 0x4, int16_t, 1)            \
    X(frame, 0x6, uint8_t, 1)        \
    X(half_width, 0x8, int16_t, 1)   \
    X(half_height, 0xA, int16_t, 1)  \
    X(angle, 0xC, float, 1)

namespace flipbook_quad {
inline constexpr uint32_t size = 16;
GAME_FLIPBOOK_QUAD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_FLIPBOOK_QUAD_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace flipbook_quad

namespace anim_surface_data {
inline constexpr uint32_t kinds = 15;
inline constexpr uint32_t frames_per_kind = 26;      // texture numbers per kind
inline constexpr vaddr kind_extents = 0x800DDB80;    // S, T halfwords per kind
inline constexpr vaddr kind_types = 0x800DDBC0;      // byte per kind; type 0 reacts to disturbance
inline constexpr vaddr kind_frame_counts = 0x800DDBD0;
inline constexpr vaddr kind_disturbed_frames = 0x800DDBE0;
inline constexpr vaddr kind_draw_modes = 0x800DDBF0;
inline constexpr vaddr ping_pong_kinds = 0x800DDC04;       // bit per kind
inline constexpr vaddr random_turn_kinds = 0x800DDC08;     // bit per kind
inline constexpr vaddr kind_directions = 0x800DDC10;       // byte per kind: bit i, phase i runs back
inline constexpr vaddr kind_nearest = 0x800DDC40;          // word per kind
inline constexpr vaddr kind_callback_classes = 0x800DDC80;
inline constexpr vaddr kind_phases = 0x800DDC90;           // 4 s16 per kind, 8.8 frames; then one still phase
inline constexpr vaddr kind_textures = 0x800DD478;         // 26 words per kind: block, then frames 1..25
inline constexpr uint32_t kind_textures_stride = 104;
inline constexpr vaddr kind_sources = 0x800DDA90;          // 16 bytes per kind
inline constexpr uint32_t source_rom = 0x0, source_size = 0x4, source_staged = 0x8, source_used = 0xC;
inline constexpr uint32_t source_stride = 16;
inline constexpr vaddr quad_limit = 0x800DDD0C;
inline constexpr vaddr quad_buffers = 0x800DDD10;          // word per frame parity
inline constexpr vaddr points = 0x800DDD18;
inline constexpr vaddr flipbook_phase = 0x800DDD1C;        // byte, 0..199 in steps of 5
inline constexpr vaddr point_count = 0x800DDD20;
inline constexpr vaddr flipbook_strip = 0x800DDD24;
inline constexpr vaddr flipbook_quads = 0x800DDD28;
inline constexpr vaddr quad_count = 0x800DDD58;
inline constexpr vaddr disturbance_point = 0x800DD470;     // 3 s16; x 0 none
inline constexpr vaddr flipbook_count = 0x8008CEB0;        // byte
inline constexpr uint32_t flipbook_capacity = 3;
inline constexpr uint32_t flipbook_frame_bytes = 1280;
inline constexpr vaddr sort_axis = 0x8008CEB4;             // 0 by x, 1 by z
// Game data.
inline constexpr vaddr callback_table = 0x8008CEB8;        // 12-byte rows, routine at +4
inline constexpr uint32_t callback_row = 12;
inline constexpr vaddr callback_selectors = 0x8008CF00;    // 32 bytes per class, 4 per selector
inline constexpr vaddr setup_display_list = 0x8008CFA0;
inline constexpr vaddr surface_types = 0x80095CE0;         // 10-byte rows: flags, frames, frame bytes
inline constexpr uint32_t surface_type_row = 10;
inline constexpr vaddr heading_bound = 0x800A7240;         // float
inline constexpr vaddr heading_to_radians = 0x800A7244;    // float
inline constexpr vaddr billboard_to_radians = 0x800A7248;  // float
inline constexpr uint32_t update_radius = 1500;
} // namespace anim_surface_data

// The heading in degrees; the positions are whole units.
GAME_ROUTINE(anim_surface_update, 0x1517BBAC, void(uint32_t x, uint32_t y, uint32_t z, uint32_t radius, float heading, uint32_t eye_x, uint32_t eye_y, uint32_t eye_z));
GAME_ROUTINE(anim_surface_frame_driver, 0x1517DE5C, void());
GAME_ROUTINE(anim_surface_inflate_pending, 0x1517CFC4, void());
// Points near it react once.
GAME_ROUTINE(anim_surface_set_point, 0x1517E05C, void(int16_t x, int16_t y, int16_t z));
// Point callbacks: 0 keeps the quad.
GAME_ROUTINE(anim_surface_cb_wobble, 0x1517B500, uint32_t(Out point, Out quad, Out phase, Out opacity));
GAME_ROUTINE(anim_surface_cb_hold, 0x1517B7A8, uint32_t(Ptr point, Out quad, Out phase, Out opacity));
GAME_ROUTINE(anim_surface_cb_hop, 0x1517B7F8, uint32_t(Ptr point, Out quad, Out phase, Out opacity));
// -> 0.
GAME_ROUTINE(offset_by_distance, 0x1517B6E8, uint32_t(Ptr source, Out destination, Out distance, Out alpha));

// The points lo..hi sorted on the sort axis.
GAME_ROUTINE(anim_surface_sort, 0x1517B89C, void(int32_t lo, int32_t hi));
GAME_ROUTINE(flipbook_quad_add, 0x1517D578, void(int16_t x, int16_t y, int16_t z, float angle, uint32_t half_width, uint32_t half_height, uint8_t frame));
GAME_ROUTINE(flipbook_quad_add_for_view, 0x1517D5FC, void(int16_t x, int16_t y, int16_t z, uint32_t view, uint32_t half_width, uint32_t half_height));
// A strip of 0 drops the queue without drawing.
GAME_ROUTINE(flipbook_quads_flush, 0x1517D690, Ptr(Out list, PtrOrNull strip));
GAME_ROUTINE(billboard_quad_draw, 0x1517D074, Ptr(Out list, int16_t x, int16_t y, int16_t z, float angle, int32_t half_width, int32_t half_height, uint8_t width, uint8_t height, Ptr texture));
// The display-list position is updated in place; layer 1 or 2.
GAME_ROUTINE(anim_surface_draw, 0x1517D7B0, void(Out listp, int32_t layer));

} // namespace game
