#pragma once
// Floors and ceilings around a point: the FloorContact answer record, a fast
// test against the triangle the record remembers, full searches over the
// world tree (collision set 0), the moving level objects (set 2) and the
// characters' collision meshes (set 3), and the rules that combine them.
// Every query leaves collision set 0, 2 or 3 selected.
#include "game/record_view.h"

namespace game {

#define GAME_FLOOR_CONTACT_FIELDS(X)                                                      \
    X(height, 0x00, float, 1)                                                             \
    X(triangle, 0x04, int16_t, 9)  /* three vertices x, y, z, world units */              \
    X(surface, 0x18, uint32_t, 1)  /* low 5 bits: the surface kind */                     \
    X(flags, 0x1C, uint8_t, 1)                                                            \
    X(source, 0x1D, uint8_t, 1)                                                           \
    X(object, 0x20, uint32_t, 1)   /* the DbObject of sources 2 and 3, else 0 */

namespace floor_contact {
inline constexpr uint32_t size = 36;
GAME_FLOOR_CONTACT_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_FLOOR_CONTACT_FIELDS(GAME_RECORD_FIELD_INFO)};
using record = RecordBlock<size, fields>;

// Bits of flags; bits 3-7 belong to the record's owner.
inline constexpr uint8_t solid = 0x01;         // carries standing characters
inline constexpr uint8_t in_range = 0x02;      // height lies within the last query's limits
inline constexpr uint8_t has_triangle = 0x04;  // triangle holds a valid triangle

// Values of source.
enum Source : uint8_t { none = 0, world = 1, objects_a = 2, objects_b = 3, character_mesh = 4 };
} // namespace floor_contact

// The collision layer's scratch and tables the queries read (its own
// globals), and the start heights of the searches (game data: each lies
// beyond every real surface in its search's direction).
namespace floor_data {
inline constexpr vaddr collision_hits = 0x800D3300;    // 40 x 16 bytes
inline constexpr uint32_t hit_size = 16;
inline constexpr vaddr active_triangles = 0x800DBE3C;  // word: the active set's 12-byte triangle records
inline constexpr vaddr world_surfaces = 0x800DBE5C;    // word: per-triangle surface words, or 0
inline constexpr vaddr last_floor_query = 0x800DBE68;  // x, y, z and the lower limit
inline constexpr vaddr gather_list_a = 0x800D37E0;     // u16[40]
inline constexpr vaddr gather_list_b = 0x800D3830;     // u16[8]

inline constexpr vaddr ceiling_start_static = 0x80098D40;
inline constexpr vaddr floor_start_static = 0x80098D44;
inline constexpr vaddr ceiling_start_chars = 0x80098D48;
inline constexpr vaddr floor_start_chars = 0x80098D4C;
inline constexpr vaddr ceiling_start_objects_a = 0x80098D50;
inline constexpr vaddr floor_start_objects_a = 0x80098D54;
inline constexpr vaddr ceiling_start_objects_b = 0x80098D58;
inline constexpr vaddr floor_start_objects_b = 0x80098D5C;

// Surface fields of a DbObject.
inline constexpr uint32_t object_surface = 0x40;        // u32: the whole object's surface word
inline constexpr uint32_t object_surface_table = 0x44;  // u32: per-triangle words, or 0
inline constexpr uint32_t object_first_triangle = 0x58; // u16: in collision set 2
inline constexpr uint32_t object_solid = 0x6F;          // bit 7: solid ground
} // namespace floor_data

// Points are console addresses of three floats; exclude is a DbObject
// index + 1 (0 nothing).
//
// From the character's floor state.
GAME_ROUTINE(floor_contact_from_object, 0x1504715C, void(OutTo<floor_contact::record> contact, Ptr character));
// 0 no usable triangle, 1 over it but out of range, 2 found (height stored, in_range set).
GAME_ROUTINE(floor_contact_test_cached, 0x15047004, int32_t(Ptr point, float limit, Out contact));
GAME_ROUTINE(ceiling_contact_test_cached, 0x150470B0, int32_t(Ptr point, float limit, Out contact));
// 1 found, 0 none.
GAME_ROUTINE(floor_find_cached, 0x15046C80, int32_t(Ptr point, uint16_t exclude, float limit, OutTo<floor_contact::record> contact));
GAME_ROUTINE(ceiling_find_cached, 0x15046C00, int32_t(Ptr point, uint16_t exclude, float limit, OutTo<floor_contact::record> contact));
GAME_ROUTINE(floor_find, 0x1504697C, int32_t(Ptr point, uint16_t exclude, float limit, OutTo<floor_contact::record> contact));
GAME_ROUTINE(floor_find_ext, 0x15046D00, int32_t(Ptr point, uint16_t exclude, float limit, Out contact));
GAME_ROUTINE(ceiling_find, 0x150466F8, int32_t(Ptr point, uint16_t exclude, float limit, Out contact));
GAME_ROUTINE(floor_find_cached_dynamic, 0x15045800, int32_t(Ptr point, uint16_t exclude, float limit, Out contact));
GAME_ROUTINE(floor_find_cached_ext, 0x15046F84, int32_t(Ptr point, uint16_t exclude, float limit, Out contact));
GAME_ROUTINE(ceiling_find_cached_static, 0x1504530C, int32_t(Ptr point, float limit, Out contact));
GAME_ROUTINE(floor_search_static, 0x150450CC, int32_t(Ptr point, float limit, Out contact));
GAME_ROUTINE(ceiling_search_static, 0x15044ED0, int32_t(Ptr point, float limit, Out contact));
GAME_ROUTINE(floor_search_chars, 0x1504554C, int32_t(Ptr point, float limit, Out contact));
GAME_ROUTINE(ceiling_search_set3, 0x15045384, int32_t(Ptr point, float limit, Out contact));
GAME_ROUTINE(floor_search_dynamic, 0x15046460, int32_t(Ptr point, uint16_t exclude, float limit, OutTo<floor_contact::record> contact));
GAME_ROUTINE(floor_search_dynamic_b, 0x15045780, int32_t(Ptr point, uint16_t exclude, float limit, Out contact));
GAME_ROUTINE(ceiling_search_dynamic, 0x150461D0, int32_t(Ptr point, uint16_t exclude, float limit, Out contact));
GAME_ROUTINE(floor_gather_dynamic, 0x15045714, void(Ptr point, uint16_t exclude, OutTo<uint32_t> count_a, OutTo<uint32_t> count_b));
// Over gather list A or B.
GAME_ROUTINE(floor_test_dynamic_a, 0x15045AE4, int32_t(Ptr point, float limit, Ptr count, Out contact));
GAME_ROUTINE(floor_test_dynamic_b, 0x15045F8C, int32_t(Ptr point, float limit, Ptr count, Out contact));
GAME_ROUTINE(ceiling_test_dynamic_a, 0x15045880, int32_t(Ptr point, float limit, Ptr count, Out contact));
GAME_ROUTINE(ceiling_search_list_b, 0x15045D48, int32_t(Ptr point, float limit, Ptr list, Out contact));
GAME_ROUTINE(floor_contact_from_ray_hit, 0x150472C0, void(OutTo<floor_contact::record> contact, Ptr hit));
// The probe box test's answer.
GAME_ROUTINE(col_box_query, 0x15049260,
             uint32_t(FloatReg ax, FloatReg ay, float az, float bx, float by, float bz, float cx, float cy, float cz));

} // namespace game
