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
GAME_ROUTINE(light_alloc, 0x1515D520, uint32_t());
// (x, y, z, strength, sp: red, green, blue, group mask, off, owner id) -> light or 0.
GAME_ROUTINE(light_add, 0x1515D5F8, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9));
GAME_ROUTINE(light_add_forward, 0x1515D5AC, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9));
// (light); a light not in the list is left alone.
GAME_ROUTINE(light_remove, 0x1515F10C, void(Ptr light));
// (owner id, off value)
GAME_ROUTINE(light_set_by_owner, 0x1515F170, void(uint32_t owner, uint32_t off));
GAME_ROUTINE(light_frame_reset, 0x1515D69C, void());
// () -> zeroed 16-byte LightState; (n) -> zeroed n x 96-byte LightSet.
GAME_ROUTINE(light_state_alloc, 0x1515D440, uint32_t());
GAME_ROUTINE(light_array_alloc, 0x1515D480, uint32_t(uint32_t a0));

// (dl, view, x, y, z, sp: shade, buffer, n, ambient record, &count, group
// mask, &previous colour, flags, chosen list) -> dl after the commands.
GAME_ROUTINE(light_set_emit, 0x1515D914, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t w4, uint32_t w5, uint32_t w6, uint32_t w7, uint32_t w8, uint32_t w9, uint32_t w10, uint32_t w11, uint32_t w12, uint32_t w13));
// (dl, buffer, n, count byte, sp: ambient record) -> dl.
GAME_ROUTINE(light_set_emit_cached, 0x1515E544, uint32_t(Ptr dl, uint32_t buffer, uint32_t a2, uint32_t count, uint32_t ambient));
// (light, view, slot, sp: x, y, z, flags)
GAME_ROUTINE(light_record_fill, 0x1515EC78, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t x, uint32_t w4, uint32_t w5, uint32_t flags));

// (red, green, blue, priority)
GAME_ROUTINE(ambient_color_request, 0x1515D4D4, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3));
// (x, y, z, group mask, sp: first node) -> level entity or 0.
GAME_ROUTINE(light_zone_find, 0x1515EB84, uint32_t(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t first));
// (x, y, z, group mask, sp: out, shade, flags)
GAME_ROUTINE(light_object_ambient, 0x1515E278, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, Ptr out, uint32_t shade, uint32_t flags));
// (x, y, z, -, sp: &fill tint, &ambient tint, &fill lift, &ambient lift)
GAME_ROUTINE(light_zone_balance, 0x1515E43C, void(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, Ptr fill, Ptr tint, Out fill_lift, Out ambient_lift));
// (-, x, y, z, sp: group mask, out, shade, flags)
GAME_ROUTINE(light_point_colour, 0x1515E888, void(uint32_t a0, uint32_t x, uint32_t y, uint32_t z, uint32_t mask, Out out, uint32_t shade, uint32_t flags));
// (character, entity): ease the room ambient towards a colour.
GAME_ROUTINE(entity_action_ambient_dim, 0x1515F338, void());
GAME_ROUTINE(entity_action_ambient_bright, 0x1515F5C4, void());
GAME_ROUTINE(entity_action_ambient_pulse, 0x1515F850, float());

// (dl, view) -> dl after the view's fourteen set-up commands.
GAME_ROUTINE(light_frame_setup, 0x1515D6D0, uint32_t(Ptr a0, uint32_t v));
GAME_ROUTINE(light_frame_stub, 0x1515D6C8, void());
// (fixed-point matrix): fills inv_proj_words.
GAME_ROUTINE(light_inverse_projection, 0x1515EF74, void(Ptr a0));
// (fixed-point matrix, index) -> f0.
GAME_ROUTINE(mtx_fixed_element, 0x1515F008, float(Ptr a0, uint32_t a1));
// (f12 value, a1 index)
GAME_ROUTINE(light_proj_store_fixed, 0x1515F040, void(FloatReg a0, uint32_t a1));
GAME_ROUTINE(light_proj_store_int, 0x1515F0AC, void(FloatReg a0, uint32_t a1));

// A light's world position, a by-reference position resolved (floats
// truncated toward zero).
struct LightPosition {
    int32_t x, y, z;
};
LightPosition light_world_position(uint8_t* rdram, vaddr light);

} // namespace game
