#pragma once
// Decals: flat quads laid on the ground or fitted to a collision triangle
// (splats, scorches, stains), made from a 40-byte template (classes 27 and
// 74). Unlike a sprite effect a decal keeps its four vertices in the object
// and draws them as they are; the motion and end kinds pick handlers from
// the game's routine tables.
#include "game/record_view.h"

namespace game {

// The object (object offsets; the template copy starts at +0x18).
namespace decal {
inline constexpr uint32_t template_at = 0x18, template_size = 40;
inline constexpr RecordField<uint32_t> active{0x10};  // bit 0: updated and drawn
inline constexpr RecordField<uint32_t> word_14{0x14};
inline constexpr RecordField<uint32_t> flags{0x18};
inline constexpr RecordField<int16_t> life{0x1C};
inline constexpr RecordField<uint8_t> sprite{0x1E};  // index of effect_sprites; 0xFF untextured
inline constexpr RecordField<uint8_t> behaviour_kind{0x1F};
inline constexpr RecordField<int32_t> frame_position{0x20};  // 16.16
inline constexpr RecordField<int32_t> frame_speed{0x24};     // 16.16 per tick
inline constexpr RecordField<uint8_t> alpha_level{0x28};
inline constexpr RecordField<uint8_t> grey_level{0x29};
inline constexpr RecordField<uint8_t> colour{0x2A};  // red, green, blue, alpha
inline constexpr RecordField<uint8_t> colour_alpha{0x2D};
inline constexpr RecordField<uint8_t> prim_mode{0x2E};
inline constexpr RecordField<uint8_t> env_mode{0x2F};
inline constexpr RecordField<uint32_t> render_word{0x30};
inline constexpr RecordField<uint8_t> combiner{0x31};     // bits 16..23 of the render word
inline constexpr RecordField<uint8_t> render_mode{0x33};  // bits 0..7 of the render word
inline constexpr RecordField<uint32_t> light_word{0x34};
inline constexpr RecordField<uint8_t> view_mask{0x38};
inline constexpr RecordField<int16_t> fade_start{0x3A};
inline constexpr RecordField<int16_t> fade_factor{0x3C};
inline constexpr uint32_t quad = 0x40;  // four 16-byte vertices
inline constexpr RecordField<uint8_t> motion{0x80};
inline constexpr RecordField<uint8_t> end{0x81};
inline constexpr uint32_t light_block = 0x84;     // an object_light_block
inline constexpr uint32_t light_position = 0xA4;  // three floats
inline constexpr uint32_t tail = 0xB0;
inline constexpr uint32_t size = tail;  // plus the tail
inline constexpr uint8_t untextured = 0xFF;
inline constexpr uint8_t class_plain = 27, class_74 = 74;
} // namespace decal

// Bits of decal::flags.
namespace decal_flags {
inline constexpr uint32_t timed = 0x1;
inline constexpr uint32_t end_past_last_frame = 0x2;
inline constexpr uint32_t ping_pong = 0x4;
inline constexpr uint32_t end_below_first_frame = 0x8;
inline constexpr uint32_t cull_front = 0x10, cull_back = 0x20;
inline constexpr uint32_t stop_on_last_frame = 0x40;
inline constexpr uint32_t stop_on_first_frame = 0x80;
inline constexpr uint32_t own_prim_mode = 0x100, own_env_mode = 0x200;
inline constexpr uint32_t lit = 0x400;
inline constexpr uint32_t behaviour = 0x1000;
inline constexpr uint32_t view_masked = 0x2000;
inline constexpr uint32_t pass_light_word = 0x4000;
inline constexpr uint32_t fade_alpha_level = 0x8000;
inline constexpr uint32_t fade_colour_alpha = 0x10000;
inline constexpr uint32_t load_mode_3e = 0x20000;
inline constexpr uint32_t class_74 = 0x40000;
} // namespace decal_flags

// Game data the decal routines read.
namespace decal_data {
inline constexpr vaddr motion_handlers = 0x80089C70;    // (decal) -> 0 ends it
inline constexpr vaddr end_handlers = 0x80089CA8;       // (decal) -> non-zero lets it go
inline constexpr vaddr behaviour_table_a = 0x80089EE8;  // destroy, per behaviour kind
inline constexpr vaddr behaviour_table_b = 0x80089EF0;  // free, per behaviour kind
inline constexpr vaddr message_routine = 0x80089F60;    // one routine address
} // namespace decal_data

// The vertices are left for the caller to place.
GAME_ROUTINE(decal_create, 0x1513C350, PtrOrNull(Ptr source, PtrOrNull colours, uint32_t motion, uint32_t end, uint32_t flip, uint32_t lights, uint32_t light_parameter, PtrOrNull light_position, uint32_t tail, uint8_t tag, uint32_t group));
// Unlit, laid flat.
GAME_ROUTINE(decal_create_flat, 0x1513C5B0, PtrOrNull(Ptr source, PtrOrNull colours, uint32_t motion, uint32_t end, float x, float y, float z, float half_width, float half_length, uint32_t angle, uint32_t flip, uint32_t tail, uint8_t tag, uint32_t group));
// Lit at the point, laid flat.
GAME_ROUTINE(decal_free_lit, 0x1513C4EC, PtrOrNull(Ptr source, PtrOrNull colours, uint32_t motion, uint32_t end, float x, float y, float z, float half_width, float half_length, uint32_t angle, uint32_t flip, uint32_t lights, uint32_t light_parameter, uint32_t tail, uint8_t tag, uint32_t group));
// Fitted to the triangle; destroyed again when it gives no surface.
GAME_ROUTINE(decal_on_surface, 0x1513C650, PtrOrNull(Ptr source, uint32_t motion, uint32_t end, PtrOrNull packed, float x, float y, float z, float half_width, float half_length, uint32_t angle, uint32_t flip, uint32_t lights, uint32_t light_parameter, uint32_t tail, uint8_t tag, uint32_t group));
// Unlit.
GAME_ROUTINE(decal_on_surface_at, 0x1513C73C, PtrOrNull(Ptr source, uint32_t motion, uint32_t end, PtrOrNull packed, float x, float y, float z, float half_width, float half_length, uint32_t angle, uint32_t flip, uint32_t tail, uint8_t tag, uint32_t group));
GAME_ROUTINE(decal_on_surface_b, 0x1513C804, PtrOrNull(Ptr source, uint32_t not_read_a, uint32_t motion, uint32_t end, PtrOrNull packed, float x, float y, float z, float half_width, float half_length, uint32_t angle, uint32_t flip, uint32_t tail, uint8_t tag, uint32_t group));
// The vertices flat at height y.
GAME_ROUTINE(decal_orient, 0x1513E13C, void(Out decal, float x, float y, float z, float half_width, float half_length, uint8_t angle));
// -> 1 placed, 0 no usable surface (quad unchanged).
GAME_ROUTINE(decal_fit_to_surface, 0x1513E2AC, uint32_t(Out decal, PtrOrNull pointer, PtrOrNull packed, float x, float y, float z, float half_width, float half_length, uint8_t angle));

// Class routines; destroy and free by behaviour kind.
GAME_ROUTINE(decal_update, 0x1513C060, void(Out decal));
GAME_ROUTINE(decal_draw, 0x1513CBF0, Ptr(Out dl, Out decal, int16_t view));
GAME_ROUTINE(decal_message, 0x1513CF9C, void(Ptr decal, Ptr data, uint8_t message));
GAME_ROUTINE(decal_kind_destroy, 0x1513C9B0, void(Out decal));
GAME_ROUTINE(decal_kind_free, 0x1513C9FC, void(Out decal));
// decal_release, then object_retire or object_unlink_free.
GAME_ROUTINE(decal_destroy_retire, 0x1513C8D4, void(Out decal));
GAME_ROUTINE(decal_destroy_free, 0x1513C900, void(Out decal));
GAME_ROUTINE(decal_release, 0x1513C92C, void(Ptr decal));
GAME_ROUTINE(decal_message_none, 0x1513CFD0, void());

// Pieces and stains left on the ground: a randomly chosen flat sprite that
// grows and fades over its last 32 ticks, a dark fading stain, and their
// motion routines.
namespace surface_marks {
inline constexpr vaddr sprite_choices = 0x80089BAC;  // four words; the low bytes are sprites
inline constexpr uint32_t growth_at = 0x18;          // float, in the sprite's tail after the axes
inline constexpr int16_t fade_ticks = 32;
inline constexpr uint8_t stain_sprite = 85;
inline constexpr uint8_t sprite_motion = 26, stain_motion = 13;
} // namespace surface_marks

// lifetime −1: no life countdown.
GAME_ROUTINE(scatter_sprites_random, 0x15136698, PtrOrNull(FloatReg size, FloatReg growth, uint8_t alpha, uint8_t grey, int16_t lifetime, PtrOrNull packed, Ptr position, uint8_t render_choice, uint8_t lit, uint8_t tag, uint32_t group));
// Sprite motion: the fade, then growth by the tail's rate; -> 1.
GAME_ROUTINE(sprite_grow_fade, 0x151368A8, uint32_t(Out sprite));
// lifetime −1: no life countdown.
GAME_ROUTINE(decal_mark_fading, 0x15136918, void(FloatReg size, uint8_t alpha, uint8_t grey, int16_t lifetime, int16_t angle, PtrOrNull packed, Ptr position, uint8_t tag, uint32_t group));
// Decal motions over the last 32 ticks: the alpha level set to life × 8,
// or only lowered to it; -> 1.
GAME_ROUTINE(decal_fade_set, 0x1513416C, uint32_t(Out decal));
GAME_ROUTINE(decal_fade_min, 0x15136A1C, uint32_t(Out decal));

} // namespace game
