#pragma once
// Character reflections: each frame the water surfaces, mirroring floors and
// vertical mirrors ask for reflections of nearby characters; a reflection
// is a mirrored copy of the joint matrices (and of the attachments'
// matrices) with an alpha that falls with the height above the plane or the
// distance from the mirror, kept in a list of 15 records for the frame.
#include "game/record_view.h"

namespace game {

#define GAME_REFLECTION_RECORD_FIELDS(X)                               \
    X(matrices, 0x00, uint32_t, 1)  /* the mirrored matrices */        \
    X(alpha, 0x04, uint8_t, 1)                                         \
    X(shade, 0x05, uint8_t, 3)      /* the character's light shade */  \
    X(slot, 0x08, uint8_t, 1)                                          \
    X(owner_id, 0x09, uint8_t, 1)                                      \
    X(set, 0x0A, uint8_t, 1)        /* an attachment's attach set */   \
    X(is_attachment, 0x0B, uint8_t, 1)

namespace reflection_record {
inline constexpr uint32_t size = 12;
GAME_REFLECTION_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_REFLECTION_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace reflection_record

namespace reflection_data {
inline constexpr vaddr reflection_count = 0x800C3F00;   // byte
inline constexpr vaddr reflection_records = 0x800C3F08;
inline constexpr uint32_t max_reflections = 15;
inline constexpr vaddr view_matrix = 0x800D9C10;
inline constexpr vaddr cull_margin = 0x80097D70;        // float, game data
inline constexpr vaddr no_water_marker = 0x80097D74;    // float, game data
} // namespace reflection_data

RECOMP_FUNC void reflections_clear(uint8_t* rdram, recomp_context* ctx);
// () -> the next free record (the count raised), or 0 when 15 are in use.
RECOMP_FUNC void reflection_alloc(uint8_t* rdram, recomp_context* ctx);
// (mode, character, joint matrices, plane y) -> 1 when the mirror image is
// out of view.
RECOMP_FUNC void reflection_culled(uint8_t* rdram, recomp_context* ctx);
// (character or 0, record, mode, source, destination, joints, sp: px, py,
// pz, angle, x, y, z, near, far, alpha (floats), source fixed, destination
// fixed)
RECOMP_FUNC void reflection_mirror_joints(uint8_t* rdram, recomp_context* ctx);
// (mode 1 plane / 2 mirror, slot, px, py, sp: pz, angle, near, far, alpha)
RECOMP_FUNC void char_reflection_add(uint8_t* rdram, recomp_context* ctx);
// Water reflections of the characters above a water surface.
RECOMP_FUNC void chars_reflections_update(uint8_t* rdram, recomp_context* ctx);
// (dl, view) -> dl
RECOMP_FUNC void reflections_draw_bodies(uint8_t* rdram, recomp_context* ctx);
// (dl, attachment, r, g, sp: b) -> dl
RECOMP_FUNC void reflections_draw_attachment(uint8_t* rdram, recomp_context* ctx);

} // namespace game
