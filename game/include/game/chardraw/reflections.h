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

GAME_ROUTINE(reflections_clear, 0x15034F20, void());
// -> the next free record (the count raised), or 0 when 15 are in use.
GAME_ROUTINE(reflection_alloc, 0x150356C8, PtrOrNull());
// -> 1 when the mirror image is out of view.
GAME_ROUTINE(reflection_culled, 0x15035714, uint32_t(uint32_t mode, Ptr character, Ptr joints, float py));
GAME_ROUTINE(reflection_mirror_joints, 0x15034F30, void(OutOrNull character, Out record, uint32_t mode, Out source, Out dest, uint32_t joints, float px, float py, float pz, float angle, float cx, float cy, float cz, float near, float far, float alpha, uint32_t source_fixed, uint32_t dest_fixed));
GAME_ROUTINE(char_reflection_add, 0x15035808, void(uint32_t mode, uint8_t slot, float x, float y, float z, float angle, float near, float far, float alpha));
// Water reflections of the characters above a water surface.
GAME_ROUTINE(chars_reflections_update, 0x15036148, void());
GAME_ROUTINE(reflections_draw_bodies, 0x15035FE8, Ptr(Out dl, uint32_t view));
GAME_ROUTINE(reflections_draw_attachment, 0x15035D6C, Ptr(Out dl, Ptr attachment, uint8_t red, uint8_t green, uint8_t blue));

} // namespace game
