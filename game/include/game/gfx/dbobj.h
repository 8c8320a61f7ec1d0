#pragma once
// Level database objects (DbObject): the movable pieces of a level's
// scenery, 160-byte records built at room set-up. The shared services:
// lookup by id, the object matrix, riding on a moving object, per-frame
// contact processing, removal, release of collision vertex buffers, the
// object's sound and a check of the collision sets of three rooms.
#include "game/kit.h"

namespace game {

inline constexpr vaddr dbobj_count = 0x800DBEF0;
inline constexpr vaddr dbobjs = 0x800DBEF4;
inline constexpr vaddr dbobj_vertex_buffers = 0x800DBEF8;  // word per object
inline constexpr vaddr dbobj_buffer_timers = 0x800DBEFC;   // byte per object
inline constexpr vaddr dbobj_contact_masks = 0x800DBF94;   // word per object
inline constexpr vaddr dbobj_group_count = 0x800DBF98;
inline constexpr vaddr char_standing_dbobj = 0x800CBDA0;   // u16 per character slot
inline constexpr vaddr degrees_to_yaw_steps = 0x800A2F60;  // float, game data

// Byte offsets in a 160-byte DbObject.
namespace dbobj {
inline constexpr uint32_t size = 160;
inline constexpr uint32_t angles = 0x00;          // 3 floats, degrees: x, y, z
inline constexpr uint32_t model = 0x0C;
inline constexpr uint32_t pos = 0x10;             // 3 s16
inline constexpr uint32_t vertex_count = 0x16;    // u16
inline constexpr uint32_t height_offset = 0x18;   // float
inline constexpr uint32_t display_list = 0x1C;
inline constexpr uint32_t vertex_buffers = 0x20;  // 2 words, one per frame parity
inline constexpr uint32_t source_vertices = 0x28;
inline constexpr uint32_t scale = 0x2C;           // 3 floats
inline constexpr uint32_t routine = 0x38;
inline constexpr uint32_t routine_params = 0x3C;
inline constexpr uint32_t collision_a = 0x40;
inline constexpr uint32_t collision_b = 0x44;
inline constexpr uint32_t wants_shadow = 0x4C;
inline constexpr uint32_t shadow_size = 0x4D;
inline constexpr uint32_t matrix_kind = 0x4E;
inline constexpr uint32_t collision_flags = 0x4F;
inline constexpr uint32_t radius = 0x50;          // u16
inline constexpr uint32_t half_height = 0x52;     // u16
inline constexpr uint32_t model_id = 0x54;        // u16
inline constexpr uint32_t set2_triangles = 0x56;
inline constexpr uint32_t set2_first = 0x58;
inline constexpr uint32_t pos_change = 0x5A;      // 3 s16
inline constexpr uint32_t angle_change = 0x60;    // 3 floats, degrees: x, y, z
inline constexpr uint32_t tree_test = 0x6C;       // u16
inline constexpr uint32_t no_collision = 0x6E;
inline constexpr uint32_t state = 0x6F;
inline constexpr uint32_t flags = 0x70;
inline constexpr uint32_t index = 0x71;
inline constexpr uint32_t id = 0x72;
inline constexpr uint32_t set_up_byte = 0x73;
inline constexpr uint32_t sound = 0x74;           // u16 SoundHandle
inline constexpr uint32_t contact_routine = 0x78;
inline constexpr uint32_t update_state_a = 0x7C;
inline constexpr uint32_t update_state = 0x80;
inline constexpr uint32_t update_state_b = 0x84;
inline constexpr uint32_t near_fade = 0x88;       // u16
inline constexpr uint32_t opacity = 0x8A;         // then four view fades
inline constexpr uint32_t draw_distance = 0x90;   // u16
inline constexpr uint32_t contact_any = 0x92;
inline constexpr uint32_t shadow_object = 0x94;
inline constexpr uint32_t region_word = 0x98;
inline constexpr uint32_t model_extra = 0x9C;

// Bits of collision_flags.
inline constexpr uint8_t carries = 0x04;
inline constexpr uint8_t no_carry = 0x08;
inline constexpr uint8_t contact_valid = 0x80;
// Bits of flags.
inline constexpr uint8_t foreign_buffer = 0x01;
inline constexpr uint8_t removed = 0x08;
// Bit of state.
inline constexpr uint8_t buffer_held = 0x80;
} // namespace dbobj

inline vaddr dbobj_at(uint8_t* rdram, uint32_t i) {
    return read_u32(rdram, dbobjs) + dbobj::size * i;
}

// -> the first object with that id byte, 0 for id 0 or none.
GAME_ROUTINE(dbobj_find, 0x151149AC, PtrOrNull(uint8_t id));
// Turns about x, then z, then y.
GAME_ROUTINE(dbobj_rotation_matrix, 0x151148A8, void(Out out, Ptr angles));
// Scale, then rotation, then position.
GAME_ROUTINE(dbobj_build_matrix, 0x1511490C, void(OutTo<float[16]> out, Ptr object));
// Slot -1: any. -> 1 when touched this frame.
GAME_ROUTINE(dbobj_touched_by, 0x15114050, uint32_t(Ptr object, int32_t slot));
// -> the lowest slot that touched it, 0 for none.
GAME_ROUTINE(dbobj_first_toucher, 0x151140C4, uint32_t(Ptr object));
GAME_ROUTINE(dbobj_contacts_process, 0x15114188, void());
GAME_ROUTINE(dbobj_carry_point, 0x15114348, void(uint32_t object, Out x, Out y, Out z));
GAME_ROUTINE(dbobj_carry_character, 0x1511473C, void(OutOrNull character, uint32_t object));
GAME_ROUTINE(dbobj_vertex_buffers_release, 0x15114A1C, void());
GAME_ROUTINE(dbobj_clear, 0x15114B94, void(uint32_t object));
// -> 1 ends the sound.
GAME_ROUTINE(dbobj_sound_follow, 0x15114CC4, uint32_t(Out slot, uint32_t not_read_a, Ptr word, uint32_t not_read_b));
// Sound id -1: stop.
GAME_ROUTINE(object_sound_update, 0x15114D24, void(Out object, int32_t id, uint32_t volume, int16_t d1, int16_t d2, uint32_t flags));
GAME_ROUTINE(dbobj_sounds_retune, 0x15114F04, void(Ptr object, uint32_t volume, uint32_t setting));
GAME_ROUTINE(col_triangles_check, 0x15114F44, void(uint32_t a, uint32_t b, uint32_t c));

} // namespace game
