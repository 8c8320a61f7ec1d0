#pragma once
// Fire props: level entities a message can set alight. A link object
// (kind 44) per prop answers message 53 naming its id with a flame sprite
// on the entity, flickering and scrolling its texture upwards and puffing
// smoke while seen, optionally with an orange light, a sound and a sphere
// for the running sequence. When the flame ends the prop is ready again;
// its contact routine hurts a character on behalf of the last igniter.
#include "game/record_view.h"

namespace game {

// The link's 20-byte payload (object offsets).
#define GAME_PROP_FIRE_LINK_FIELDS(X)                                   \
    X(entity, 0x28, uint32_t, 1)                                        \
    X(id, 0x2C, uint8_t, 1)                                             \
    X(region, 0x30, uint32_t, 1)     /* the flame's visibility reference */ \
    X(options, 0x34, uint8_t, 1)     /* bit 0 light and sound, bit 1 sphere */ \
    X(igniter, 0x38, uint32_t, 1)    /* CharacterRecord, 0 until lit */

namespace prop_fire_link {
inline constexpr uint8_t kind = 44, ignite_message = 53;
inline constexpr uint8_t light_and_sound = 0x01, sphere = 0x02;
GAME_PROP_FIRE_LINK_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PROP_FIRE_LINK_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace prop_fire_link

// The flame sprite's fields and its 28-byte tail at +0x110.
#define GAME_PROP_FIRE_FIELDS(X)                                        \
    X(half_width, 0x2C, float, 1)                                       \
    X(height, 0x30, float, 1)                                           \
    X(position, 0x34, float, 3)                                         \
    X(visibility, 0x60, uint32_t, 1)                                    \
    X(vertex_template, 0xC0, uint8_t, 64)                               \
    X(scratch_slots, 0x100, uint32_t, 4)                                \
    X(entity, 0x110, uint32_t, 1)                                       \
    X(scroll, 0x114, float, 1)       /* texture s, within 0..2048 */    \
    X(scroll_speed, 0x118, float, 1)                                    \
    X(span, 0x11C, float, 1)         /* texture s from bottom to top */ \
    X(light, 0x120, uint32_t, 1)     /* light controller, or 0 */       \
    X(flicker, 0x124, uint8_t, 1)    /* byte angle */                   \
    X(flicker_speed, 0x125, uint8_t, 1)                                 \
    X(bottom_alpha, 0x126, uint8_t, 1)                                  \
    X(sphere, 0x127, uint8_t, 1)                                        \
    X(smoke_budget, 0x128, float, 1)

namespace prop_fire {
inline constexpr uint32_t template_size = 88, tail = 0x110, tail_size = 28;
inline constexpr int16_t lifetime = 240;
inline constexpr uint8_t destroy_kind = 10, update_handler = 40, vertex_builder = 32;
GAME_PROP_FIRE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_PROP_FIRE_FIELDS(GAME_RECORD_FIELD_INFO)};
} // namespace prop_fire

namespace prop_fire_data {
inline constexpr vaddr corner_colours = 0x800A4AA0;  // the flame's QuadColors
inline constexpr vaddr span_range = 0x800A8D98, span_base = 0x800A8D9C;
inline constexpr vaddr smoke_rate_base = 0x800A8DA0, smoke_rate_range = 0x800A8DA4;
inline constexpr vaddr rise_base = 0x800A8DA8, rise_range = 0x800A8DAC;
inline constexpr vaddr link_classes = 0x800A5770;  // two class words
inline constexpr vaddr yaw_sines = 0x800DD1D8, yaw_cosines = 0x800DD1E8;
inline constexpr uint16_t sound = 426;
// Smoke puffs a frame at most, so a budget game data makes endless ends.
inline constexpr uint32_t puff_limit = 1024;
} // namespace prop_fire_data

// Message 53 lights the prop.
GAME_ROUTINE(prop_fire_message, 0x151A5F70, void(Out link, Ptr data, uint8_t code));
// light: light and sound on; visibility: the visibility reference.
GAME_ROUTINE(prop_fire_ignite, 0x151A6068, void(Out entity, uint32_t visibility, uint8_t light, uint8_t sphere, uint8_t tag, uint32_t group));
// -> 1: sphere, scroll, flicker and smoke.
GAME_ROUTINE(prop_fire_update, 0x151A6600, uint32_t(Out flame));
// -> this view's four vertices, or 0.
GAME_ROUTINE(prop_fire_vertices, 0x151A6350, PtrOrNull(Out flame, int16_t view));
// The prop ready again, its sound stopped, its light gone.
GAME_ROUTINE(prop_fire_release, 0x151A6AB8, void(Ptr flame));
GAME_ROUTINE(prop_fire_destroy_retire, 0x151A6B10, void(Out flame));
GAME_ROUTINE(prop_fire_destroy_free, 0x151A6B3C, void(Out flame));
// The burn, on behalf of the last igniter.
GAME_ROUTINE(prop_fire_burn_hit, 0x151A6B68, void(Out character, Ptr entity));
// -> the link naming the entity, or 0.
GAME_ROUTINE(prop_fire_link_find, 0x151A6BD8, PtrOrNull(Ptr entity));

} // namespace game
