#pragma once
// Asset effects: a model from the cartridge (a display list with its own
// vertex block) drawn as a listed object of class 56 or 84, with two copies
// of the vertex block per viewport so that per-frame routines rewrite one
// while the previous frame's list still reads the other. Kind routines
// chosen by template bytes move it and rewrite its vertices and matrix.
// The projected-texture mesh is one such effect.
#include "game/record_view.h"

namespace game {

// The object (object offsets; the 60-byte template is copied to +0x10).
namespace asset_effect {
inline constexpr uint32_t body = 0x10, template_size = 60;
inline constexpr RecordField<uint8_t> flags{0x10};
inline constexpr RecordField<int8_t> update_kind{0x11}, draw_kind{0x12};
inline constexpr RecordField<int16_t> life{0x14};
inline constexpr RecordField<uint32_t> path_first{0x40}, path_second{0x44};
inline constexpr RecordField<uint8_t> family{0x48}, view_mask{0x49};
inline constexpr RecordField<uint32_t> asset{0x4C}, copies_size{0x50}, display_list{0x54};
inline constexpr uint32_t copies = 0x58;     // per parity 16 bytes: a word per viewport
inline constexpr uint32_t matrices = 0x78;   // 64 bytes per parity
inline constexpr uint32_t vertex_copies = 0xF8;  // then the caller's tail
inline constexpr uint32_t asset_vertices = 0x28; // the vertex block's start in the asset
inline constexpr uint8_t class_plain = 56, class_other = 84;
// Bits of flags.
inline constexpr uint8_t life_counts = 0x1, view_masked = 0x2;

inline vaddr matrix_of(vaddr object, uint32_t parity) { return object + matrices + 64 * parity; }
inline vaddr copy_slot(vaddr object, uint32_t parity, uint32_t view) { return object + copies + 16 * parity + 4 * view; }
} // namespace asset_effect

namespace asset_effect_data {
inline constexpr vaddr update_kinds = 0x80089C18;   // (object) -> 0 to end
inline constexpr vaddr draw_kinds = 0x80089C28;     // (object, viewport) -> 0: not drawn
inline constexpr vaddr family_destroy = 0x80089C44; // (object), by family
inline constexpr vaddr family_free = 0x80089C54;
inline constexpr uint8_t family_toggle = 1, family_owner = 2;
} // namespace asset_effect_data

// The projected-texture mesh's tail.
namespace projected_mesh {
inline constexpr uint32_t tail_size = 20;
inline constexpr uint32_t copies_size = 4480;  // the one viewport count it is shown in
inline constexpr RecordField<float> scroll_u{0x00}, scroll_v{0x04}, phase{0x08}, wobble_u{0x0C}, wobble_v{0x10};
inline constexpr uint8_t update_kind = 2, draw_kind = 5;
} // namespace projected_mesh

namespace projected_mesh_data {
inline constexpr vaddr centres = 0x800A49C0;  // nine × three floats
inline constexpr vaddr groups = 0x800A4A2C;   // nine × (first vertex, count) words
inline constexpr uint32_t group_count = 9;
inline constexpr vaddr scale_u = 0x800A4A74, scale_u_base = 0x800A4A78;
inline constexpr vaddr scale_v = 0x800A4A7C, scale_v_base = 0x800A4A80;
inline constexpr vaddr phase_speed = 0x800A4A84, scroll_speed = 0x800A4A88, bob_height = 0x800A4A8C;
inline constexpr vaddr wobble_u_speed = 0x800A4A90, wobble_v_speed = 0x800A4A94;
inline constexpr uint32_t asset_first = 9, asset_second = 430;
} // namespace projected_mesh_data

GAME_ROUTINE(asset_effect_create, 0x1513B5E0, PtrOrNull(Ptr source, uint8_t choice, uint32_t tail, uint8_t tag, uint32_t group));
GAME_ROUTINE(asset_effect_update, 0x1513B798, void(Out effect));
GAME_ROUTINE(asset_effect_draw, 0x1513B83C, Ptr(Out dl, Ptr effect, uint32_t view));
GAME_ROUTINE(asset_effect_message, 0x1513BA78, void(Out effect, Ptr data, uint8_t message));
// The family's destroy or free routine.
GAME_ROUTINE(asset_effect_family_destroy, 0x1513BA10, void(Out effect));
GAME_ROUTINE(asset_effect_family_free, 0x1513BA44, void(Out effect));
// The asset back to the heap three frames on, then retired or freed.
GAME_ROUTINE(asset_effect_destroy_retire, 0x1513B9A8, void(Out effect));
GAME_ROUTINE(asset_effect_destroy_free, 0x1513B9DC, void(Out effect));
// Draw kinds: the identity matrix, 1; nothing, 0.
GAME_ROUTINE(asset_effect_identity_matrix, 0x1513B968, uint32_t(Out effect, uint32_t view));
GAME_ROUTINE(asset_kind_none, 0x1513BAD4, uint32_t(Ptr object, uint32_t view));

GAME_ROUTINE(projected_mesh_create, 0x1513BAE8, PtrOrNull());
// Update kind -> 1.
GAME_ROUTINE(projected_mesh_update, 0x1513BEB0, uint32_t(Out object));
// Draw kind -> 1.
GAME_ROUTINE(projected_mesh_texcoords, 0x1513BBFC, uint32_t(Out object, uint32_t view));

} // namespace game
