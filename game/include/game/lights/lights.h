#pragma once
// The room's dynamic lights: the light pool, the light sets a lit model takes
// from it and the light commands that hand them to the renderer, the room
// ambient with its zones, and the per-view light set-up.
#include "game/record_view.h"

namespace game {

// LightRecord, 52 bytes, one per light in light_list (creation order).
#define GAME_LIGHT_RECORD_FIELDS(X)                                                                       \
    X(next, 0x00, uint32_t, 1)                                                                            \
    X(kind, 0x04, uint8_t, 1)          /* 0: positional; nothing makes another kind */                   \
    X(colour, 0x05, uint8_t, 3)                                                                           \
    X(group_mask, 0x08, uint8_t, 1)    /* bit 0: a world light, chosen first by the scene pass */        \
    X(off, 0x09, uint8_t, 1)                                                                              \
    X(view_exclude, 0x0A, uint8_t, 1)  /* bit v: ignored in view v */                                    \
    X(owner_id, 0x0B, uint8_t, 1)                                                                         \
    X(level_chosen, 0x0C, uint8_t, 1)  /* bit v: the scene pass of view v chose it this frame */         \
    X(pos, 0x0E, int16_t, 3)           /* x = -32768: y, z are the halves of a float vector's address */ \
    X(view_pos, 0x14, int16_t, 12)     /* 3 per view */                                                  \
    X(spare_127, 0x2C, uint8_t, 1)                                                                        \
    X(strength, 0x2F, uint8_t, 1)      /* reaches squared distances up to strength << 17 */              \
    X(view_cached, 0x30, uint8_t, 1)   /* bit v: view_pos of view v is this frame's */
namespace light_record {
GAME_LIGHT_RECORD_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_LIGHT_RECORD_FIELDS(GAME_RECORD_FIELD_INFO)};
inline constexpr uint32_t size = 52;
inline constexpr int16_t by_reference = -32768;
} // namespace light_record

namespace light_globals {
inline constexpr vaddr light_list = 0x800DCD78;
inline constexpr vaddr ambient_color = 0x800DCD20;         // 3 bytes
inline constexpr vaddr balance_fill_tint = 0x800DCD24;     // 3 bytes
inline constexpr vaddr ambient_priority = 0x800DCD27;
inline constexpr vaddr balance_ambient_tint = 0x800DCD28;  // 3 bytes
inline constexpr vaddr fill_light_dirs = 0x800DCD30;       // 3 signed bytes per view
inline constexpr vaddr balance_fill_lift = 0x800DCD3C;
inline constexpr vaddr balance_ambient_lift = 0x800DCD3D;
inline constexpr vaddr blank_light = 0x800DCD40;           // 48 zero bytes
inline constexpr vaddr ambient_set_flag = 0x800DCD7C;
inline constexpr vaddr ambient_zone_list = 0x800DCD80;
inline constexpr vaddr balance_zone_list = 0x800DCD84;
inline constexpr vaddr ambient_ease = 0x800DCD94;          // 3 floats
inline constexpr vaddr ambient_pulse_phase = 0x800DCDA0;
inline constexpr vaddr room_lights_out = 0x800DCDD0;
inline constexpr vaddr inv_proj_words = 0x800DCD10;        // 4 words
inline constexpr vaddr scene_ambient_records = 0x800D9BD0;  // 16 bytes per view
inline constexpr vaddr scene_light_buffers = 0x800D9E10;   // LightSet per view
inline constexpr vaddr scene_light_slots = 0x800D9E20;
inline constexpr vaddr scene_light_count = 0x800D9E21;
inline constexpr vaddr chosen_lights = 0x800D9E28;         // up to 11 words
// Game data.
inline constexpr vaddr ambient_pulse_rate = 0x800A6530;
inline constexpr vaddr proj_fixed_limit = 0x800A6520;
inline constexpr vaddr proj_int_limit = 0x800A6524;
} // namespace light_globals

// Light slots: 48-byte records, two halves of n per LightSet (one per parity).
namespace light_slot {
inline constexpr uint32_t size = 48;
inline constexpr uint32_t max_slots = 11;
inline constexpr uint32_t colour = 0, colour_copy = 4, direction = 8, strength = 12, view_pos = 32, view_pos_copy = 40;
} // namespace light_slot

// Flags of light_set_emit.
namespace light_flags {
inline constexpr uint32_t reference_ahead = 0x01;
inline constexpr uint32_t balance = 0x02;
inline constexpr uint32_t no_reach_test = 0x04;
inline constexpr uint32_t no_smoothing = 0x08;
inline constexpr uint32_t balance_ambient = 0x10;
inline constexpr uint32_t scene_pass = 0x20;
} // namespace light_flags

// Display-list words of the light commands.
namespace light_words {
inline constexpr uint32_t count = 0xDB020000;  // w1: lights x 48
// G_MOVEMEM of one 48-byte light slot at byte offset o of the light block.
constexpr uint32_t movemem(uint32_t offset) { return 0xDC280000 | ((offset / 8) << 8) | 0x0A; }
} // namespace light_words

// Level-entity fields of ambient and balance zones.
namespace zone_entity {
inline constexpr RecordField<uint8_t> disabled{0x14};
inline constexpr RecordField<uint8_t> kind_shape{0x15};  // kind in bits 2..7
inline constexpr RecordField<uint32_t> colour_word{0x18};
inline constexpr RecordField<uint32_t> tint_word{0x1C};
inline constexpr uint32_t balance_kind = 24;
} // namespace zone_entity

// Pool (no arguments) -> a zeroed light at the list's tail, or 0.
GAME_ROUTINE(light_alloc, 0x1515D520, PtrOrNull());
GAME_ROUTINE(light_add, 0x1515D5F8, PtrOrNull(int16_t x, int16_t y, int16_t z, uint8_t strength, uint8_t red, uint8_t green, uint8_t blue, uint8_t group_mask, uint8_t off, uint8_t owner));
GAME_ROUTINE(light_add_forward, 0x1515D5AC, PtrOrNull(int16_t x, int16_t y, int16_t z, uint8_t strength, uint8_t red, uint8_t green, uint8_t blue, uint8_t group_mask, uint8_t off, uint8_t owner));
// A light not in the list is left alone.
GAME_ROUTINE(light_remove, 0x1515F10C, void(Ptr light));
GAME_ROUTINE(light_set_by_owner, 0x1515F170, void(uint8_t owner, uint8_t off));
GAME_ROUTINE(light_frame_reset, 0x1515D69C, void());
// A zeroed 16-byte LightState, and a zeroed LightSet of n x 96 bytes.
GAME_ROUTINE(light_state_alloc, 0x1515D440, Ptr());
GAME_ROUTINE(light_array_alloc, 0x1515D480, Ptr(uint32_t n));

// -> dl after the commands.
GAME_ROUTINE(light_set_emit, 0x1515D914, Ptr(Out dl, uint32_t view, int32_t x, int32_t y, int32_t z, uint32_t shade, Out lights, uint32_t slots, Out ambient, OutOrNull count, uint32_t group_mask, OutOrNull previous, uint32_t flags, OutOrNull chosen));
GAME_ROUTINE(light_set_emit_cached, 0x1515E544, Ptr(Out dl, Ptr lights, uint32_t slots, uint8_t count, Ptr ambient));
GAME_ROUTINE(light_record_fill, 0x1515EC78, void(Out light, uint32_t view, Out record, int32_t x, int32_t y, int32_t z, uint32_t flags));

GAME_ROUTINE(ambient_color_request, 0x1515D4D4, void(uint8_t red, uint8_t green, uint8_t blue, uint8_t priority));
GAME_ROUTINE(light_zone_find, 0x1515EB84, PtrOrNull(int32_t x, int32_t y, int32_t z, uint32_t mask, Ptr first));
GAME_ROUTINE(light_object_ambient, 0x1515E278, void(int32_t x, int32_t y, int32_t z, uint32_t mask, OutTo<uint8_t[3]> out, uint32_t shade, uint32_t flags));
GAME_ROUTINE(light_zone_balance, 0x1515E43C, void(int32_t x, int32_t y, int32_t z, uint32_t not_read_a, OutTo<uint8_t[3]> fill, OutTo<uint8_t[3]> tint, OutTo<uint8_t> fill_lift, OutTo<uint8_t> ambient_lift));
GAME_ROUTINE(light_point_colour, 0x1515E888, void(uint32_t not_read_a, int32_t x, int32_t y, int32_t z, uint32_t mask, Out out, uint32_t shade, uint32_t flags));
// Ease the room ambient towards a colour.
GAME_ROUTINE(entity_action_ambient_dim, 0x1515F338, void(Ptr not_read_a, Ptr not_read_b));
GAME_ROUTINE(entity_action_ambient_bright, 0x1515F5C4, void(Ptr not_read_a, Ptr not_read_b));
GAME_ROUTINE(entity_action_ambient_pulse, 0x1515F850, void(Ptr not_read_a, Ptr not_read_b));

// -> dl after the view's fourteen set-up commands.
GAME_ROUTINE(light_frame_setup, 0x1515D6D0, Ptr(Out dl, uint32_t view));
GAME_ROUTINE(light_frame_stub, 0x1515D6C8, void());
// Fills inv_proj_words.
GAME_ROUTINE(light_inverse_projection, 0x1515EF74, void(Ptr m));
GAME_ROUTINE(mtx_fixed_element, 0x1515F008, float(Ptr m, uint32_t index));
GAME_ROUTINE(light_proj_store_fixed, 0x1515F040, void(FloatReg value, uint32_t index));
GAME_ROUTINE(light_proj_store_int, 0x1515F0AC, void(FloatReg value, uint32_t index));

// A light's world position, a by-reference position resolved (floats
// truncated toward zero).
struct LightPosition {
    int32_t x, y, z;
};
LightPosition light_world_position(uint8_t* rdram, vaddr light);

} // namespace game
