#pragma once
// Lit effects: an animated model (the lit model effect) or one fixed display
// list (the lit display-list effect) placed in the world as an effect
// object, with render state and two colours from a template, optional
// dynamic lights per view, a life, a fade, and callbacks chosen by index
// that move it and give it its matrix.
#include "game/record_view.h"

namespace game {

// Angles, scale and motion the callbacks move an effect by.
namespace effect_motion_block {
inline constexpr uint32_t size = 56;
inline constexpr uint32_t angles = 0x00;
inline constexpr RecordField<float> scale{0x0C};
inline constexpr uint32_t velocity = 0x10, spin = 0x1C;
inline constexpr RecordField<float> gravity{0x28}, drag{0x2C};
inline constexpr RecordField<uint8_t> flags{0x30};
inline constexpr RecordField<float> row_scale{0x0C}, middle_row_scale{0x10};  // the stretched pose's block
inline constexpr uint8_t moves = 0x01, spins = 0x02, falls = 0x04, drags = 0x08;
} // namespace effect_motion_block

// The lit model effect (object offsets; its 88-byte template is at +0x10).
namespace lit_model_effect {
inline constexpr uint32_t template_size = 88, size = 0x120;  // the caller's tail follows
inline constexpr RecordField<uint8_t> flags{0x10};
inline constexpr RecordField<int8_t> update_a{0x11}, update_b{0x12}, predraw{0x13}, postdraw{0x14};
inline constexpr RecordField<int16_t> life{0x16};
inline constexpr RecordField<uint32_t> asset{0x18}, asset_word{0x1C};
inline constexpr RecordField<uint32_t> high_a{0x20}, geometry_set{0x24}, geometry_clear{0x28}, render_mode{0x2C};
inline constexpr RecordField<uint8_t> combine{0x33};
inline constexpr RecordField<uint32_t> high_b{0x34}, high_c{0x38};
inline constexpr RecordField<int8_t> prim_mode{0x3C}, env_mode{0x3D};
inline constexpr uint32_t first_colour = 0x40, second_colour = 0x44;
inline constexpr RecordField<uint8_t> first_alpha{0x43}, second_alpha{0x47};
inline constexpr RecordField<uint32_t> owner{0x4C};
inline constexpr RecordField<uint8_t> owner_id{0x50}, light_mode{0x51};
inline constexpr uint32_t position = 0x54;
inline constexpr RecordField<uint32_t> view_mask{0x60};
inline constexpr RecordField<int16_t> fade_start{0x64}, fade_rate{0x66};
inline constexpr RecordField<uint32_t> instance{0x68}, lists{0x6C};
inline constexpr RecordField<uint8_t> list_count{0x70};
inline constexpr RecordField<uint32_t> model_base{0x74}, model_word{0x78};
inline constexpr uint32_t root_matrices = 0x7C;  // two float matrices, by frame parity
inline constexpr uint32_t light_block = 0xFC, light_arrays = 0x104, light_state = 0x114;
inline constexpr RecordField<int32_t> lights{0xFC};
inline constexpr RecordField<uint8_t> light_byte{0x100};
inline constexpr RecordField<uint32_t> extra{0x118};
inline constexpr uint32_t motion = 0x120;
inline constexpr uint8_t counts_down = 0x01, lit = 0x02, light_flag = 0x04, masked = 0x08, class_76 = 0x10,
                         fades = 0x20, second_lists = 0x40, class_91 = 0x80;
} // namespace lit_model_effect

namespace lit_model_data {
inline constexpr vaddr lit_matrix_callbacks_a = 0x8008AD90, lit_matrix_callbacks_b = 0x8008ADA0;  // (effect) -> 0 ends it
inline constexpr vaddr lit_matrix_predraw = 0x8008ADBC;   // (list, effect, view, changed*, draw*) -> list
inline constexpr vaddr lit_matrix_postdraw = 0x8008ADCC;  // (list, effect, view) -> list
inline constexpr vaddr overlay_projections = 0x800DCC10;   // 64 bytes per view
inline constexpr vaddr translucent_list = 0x80083740, translucent_list_b = 0x80083A40;
inline constexpr vaddr opaque_list = 0x800838C0, opaque_list_b = 0x80083BC0;
inline constexpr uint32_t class_plain = 54, class_76 = 76, class_91 = 91;
} // namespace lit_model_data

// The lit display-list effect (object offsets; its 68-byte template is at +0x10).
namespace lit_dl_effect {
inline constexpr uint32_t template_size = 68, size = 0xF8;  // the caller's tail follows
inline constexpr RecordField<uint8_t> flags{0x10};
inline constexpr RecordField<int8_t> update{0x12}, predraw{0x13};
inline constexpr RecordField<int16_t> life{0x14};
inline constexpr RecordField<uint8_t> list{0x16};
inline constexpr RecordField<uint32_t> high_a{0x18}, geometry_set{0x1C}, geometry_clear{0x20}, render_mode{0x24};
inline constexpr RecordField<uint8_t> combine{0x2B};
inline constexpr RecordField<uint32_t> high_b{0x2C}, high_c{0x30};
inline constexpr RecordField<int8_t> prim_mode{0x34}, env_mode{0x35};
inline constexpr uint32_t second_colour = 0x38, first_colour = 0x3C;
inline constexpr RecordField<uint8_t> alpha{0x3B};  // the second colour's, the one the fade lowers
inline constexpr RecordField<uint32_t> owner{0x40};
inline constexpr RecordField<uint8_t> owner_id{0x44}, light_mode{0x45};
inline constexpr uint32_t position = 0x48;
inline constexpr uint32_t matrices = 0x58;  // two fixed matrices, by frame parity
inline constexpr uint32_t light_block = 0xD8, light_arrays = 0xE0, light_state = 0xF0;
inline constexpr RecordField<int32_t> lights{0xD8};
inline constexpr RecordField<uint8_t> light_byte{0xDC};
inline constexpr RecordField<uint32_t> extra{0xF4};
// The tail the callbacks read.
inline constexpr uint32_t motion = 0xF8;
inline constexpr RecordField<float> fixed_size{0xF8};
inline constexpr RecordField<int16_t> fade_start{0xF8};
inline constexpr RecordField<int32_t> fade_rate{0xFC};
inline constexpr uint8_t counts_down = 0x01, lit = 0x02, light_flag = 0x04;
inline constexpr uint32_t class_plain = 55, class_85 = 85;
} // namespace lit_dl_effect

namespace lit_dl_data {
inline constexpr vaddr lit_dl_callbacks = 0x8008AE00;  // (effect) -> 0 ends it
inline constexpr vaddr lit_dl_predraw = 0x8008AE0C;    // (matrix, effect) -> 0 hides it
inline constexpr vaddr orientation = 0x8008AE18;  // 16 floats
inline constexpr vaddr lit_dl_lists = 0x8008AFB8;  // display-list addresses
inline constexpr vaddr size_factor = 0x800A6070;  // float
} // namespace lit_dl_data

// Lit model effect.
GAME_ROUTINE(lit_matrix_effect_create, 0x15157010, PtrOrNull(Ptr source, int32_t anim, float value, int32_t lights, uint32_t extra, uint32_t tail, uint8_t tag, int32_t group));
GAME_ROUTINE(lit_matrix_motion_create, 0x15157898, PtrOrNull(Ptr source, Ptr block, int32_t anim, float value, int32_t lights, uint32_t extra, uint32_t tail, uint8_t tag, int32_t group));
GAME_ROUTINE(lit_matrix_effect_update, 0x151572D0, void(Out effect));
GAME_ROUTINE(lit_matrix_effect_draw, 0x15157420, Ptr(Out dl, Out effect, int16_t view));
GAME_ROUTINE(lit_matrix_effect_message, 0x15157D88, void(Out effect, Ptr data, uint8_t message));
GAME_ROUTINE(lit_matrix_effect_release_lights, 0x151571C4, void(Ptr effect));
GAME_ROUTINE(lit_matrix_effect_destroy, 0x15157248, void(Out effect));
GAME_ROUTINE(lit_matrix_effect_free, 0x1515728C, void(Out effect));
// To the three classes game data lists.
GAME_ROUTINE(broadcast_event_table3, 0x15158078, void(Ptr data, uint8_t message));

// Its callbacks.
GAME_ROUTINE(lit_matrix_cb_identity, 0x15157860, uint32_t(Out effect));
GAME_ROUTINE(lit_matrix_cb_pose, 0x15157918, uint32_t(Out effect));
GAME_ROUTINE(lit_matrix_cb_motion, 0x15157AA8, uint32_t(Out effect));
GAME_ROUTINE(lit_matrix_cb_pose_stretch, 0x15157DC8, uint32_t(Out effect));
GAME_ROUTINE(lit_matrix_pose_stretch, 0x15157DEC, void(Out effect, Ptr block));
GAME_ROUTINE(lit_matrix_predraw_overlay, 0x15157F80, Ptr(Out dl, Ptr effect, int16_t view, Ptr changed, Out draw));
GAME_ROUTINE(lit_matrix_postdraw_restore, 0x15157FE8, Ptr(Out dl, Ptr effect, int16_t view));

// Lit display-list effect; select non-zero: class 85, else 55.
GAME_ROUTINE(lit_dl_effect_create, 0x151580B0, PtrOrNull(Ptr source, int32_t lights, uint32_t extra, uint8_t select, uint32_t tail, uint8_t tag, int32_t group));
GAME_ROUTINE(lit_dl_effect_create_simple, 0x151581D8, PtrOrNull(Ptr source, uint8_t select, uint32_t tail, uint8_t tag, int32_t group));
GAME_ROUTINE(lit_dl_effect_update, 0x15158224, void(Out effect));
GAME_ROUTINE(lit_dl_effect_draw, 0x151582C8, Ptr(Out dl, Out effect, int16_t view));
GAME_ROUTINE(lit_dl_effect_message, 0x15158B3C, void(Out effect, Ptr data, uint8_t message));
GAME_ROUTINE(lit_dl_effect_release_lights, 0x15158A20, void(Ptr effect));
GAME_ROUTINE(lit_dl_effect_destroy, 0x15158AA4, void(Out effect));
GAME_ROUTINE(lit_dl_effect_free, 0x15158AD0, void(Out effect));
GAME_ROUTINE(lit_dl_cb_motion, 0x15158684, uint32_t(Out effect));
GAME_ROUTINE(lit_dl_cb_fade, 0x15158AFC, uint32_t(Out effect));
GAME_ROUTINE(lit_dl_predraw_pose, 0x1515858C, uint32_t(Out matrix, Ptr effect));
GAME_ROUTINE(lit_dl_predraw_fixed, 0x15158920, uint32_t(Out matrix, Ptr effect));

} // namespace game
