#pragma once
// The render-state cache of hand-written display lists. Object draws set
// their RDP and RSP state through these setters, which remember what the
// current class draw already emitted and drop a command that would change
// nothing; the object draw pass resets the cache before each class, so no
// state carries over from one class to the next. A pipe-sync flag byte,
// owned by the drawing routine (1 when it starts an object), makes the
// first emitted RDP state command of an object draw pay one pipe sync.
#include "game/framework/state_resets.h"
#include "game/modes/sprite_objects.h"
#include "game/record_view.h"

namespace game {

// The cells (one record at a fixed address). Colours and levels are
// compared as signed halfwords; the reset values match no real request.
#define GAME_RENDER_STATE_CACHE_FIELDS(X)                                                                 \
    X(texture_image, 0x00, uint32_t, 1)       /* image identity last loaded by rs_set_texture */        \
    X(sprite_image, 0x04, uint32_t, 1)        /* the prop sprite drawers' own state */                  \
    X(sprite_frame, 0x08, uint32_t, 1)                                                                  \
    X(sprite_state, 0x0C, int16_t, 1)                                                                   \
    X(combine_key, 0x0E, int16_t, 1)          /* 0x7FFF - mode; never 0 */                              \
    X(prim_color, 0x10, int16_t, 4)           /* r, g, b, a */                                          \
    X(env_color, 0x18, int16_t, 4)                                                                      \
    X(spare, 0x48, int16_t, 1)                /* reset with the cache, read by none */                  \
    X(geometry_set, 0x4C, uint32_t, 1)        /* geometry-mode bits set since the reset */              \
    X(geometry_cleared, 0x50, uint32_t, 1)    /* and cleared */                                         \
    X(prim_min_level, 0x54, int16_t, 1)                                                                 \
    X(prim_level_fraction, 0x56, int16_t, 1)                                                            \
    X(texture_clamp_mode, 0x58, uint32_t, 1)                                                            \
    X(texture_s_offset, 0x5C, uint32_t, 1)                                                              \
    X(texture_t_offset, 0x60, uint32_t, 1)                                                              \
    X(texture_record, 0x64, uint32_t, 1)      /* descriptor-record pointer */                           \
    X(othermode_high, 0x68, uint32_t, 1)      /* as requested, without the 0xF */                       \
    X(othermode_low, 0x6C, uint32_t, 1)

namespace render_state_cache {
inline constexpr vaddr base = 0x800DD1B0;
GAME_RENDER_STATE_CACHE_FIELDS(GAME_RECORD_FIELD)
inline constexpr FieldInfo fields[] = {GAME_RENDER_STATE_CACHE_FIELDS(GAME_RECORD_FIELD_INFO)};
static_assert(base + texture_image == state_data::sprite_texture_last, "one texture word");
// The prop sprite drawers' words just behind the record, reset with it.
inline constexpr vaddr sprite_words = 0x800DD220;  // 0, 2, 0 after the reset
} // namespace render_state_cache

namespace render_state_data {
inline constexpr vaddr combine_modes = 0x800A4BA8;  // 16 input bytes per mode, game data
// Texture image words of the source kinds 2, 3 and 4, game data.
inline constexpr vaddr numbered_images = 0x80091564;
inline constexpr vaddr single_image_a = 0x80091514;
inline constexpr vaddr single_image_b = 0x800915B0;
inline constexpr vaddr effect_sprites = 0x80090B60;  // 12-byte SpriteHeaders
// Rooms whose textures are loaded with retention level 3 whatever asked.
inline constexpr uint32_t short_retention_rooms[] = {2, 6, 19, 24, 59};
inline constexpr uint32_t short_retention = 3;
} // namespace render_state_data

// Puts every cell (and the sprite words behind it) to its value after the
// reset: the draw pass does so before each class.
void render_state_cache_reset(uint8_t* rdram);

// -> the cursor after the commands; no sync.
GAME_ROUTINE(rs_set_geometry_mode, 0x15142B7C, Ptr(Out cursor, uint32_t set, uint32_t clear));
// -> the cursor after the commands; the flag byte asks for a pipe sync.
GAME_ROUTINE(rs_set_othermode, 0x15142FBC, Ptr(Out cursor, uint32_t high, uint32_t low, OutTo<uint8_t> flag));
// -> the cursor after the commands.
GAME_ROUTINE(rs_set_combine, 0x1513F4E4, Ptr(Out cursor, uint8_t mode, OutTo<uint8_t> flag));
// -> 32767 - mode.
GAME_ROUTINE(combine_cache_key, 0x15143044, int16_t(uint8_t mode, uint32_t not_read_a));
// -> the cursor after the commands.
GAME_ROUTINE(rs_set_env_color, 0x15142C10, Ptr(Out cursor, int16_t r, int16_t g, int16_t b, int16_t a, OutTo<uint8_t> flag));
// -> the cursor after the commands.
GAME_ROUTINE(rs_set_prim_color, 0x15142CF0,
             Ptr(Out cursor, int16_t min_level, int16_t fraction, int16_t r, int16_t g, int16_t b, int16_t a,
                 OutTo<uint8_t> flag));
// -> the cursor after the texture load, which is left out when the same
// image and tile values are loaded already.
GAME_ROUTINE(rs_set_texture, 0x15142E24,
             Ptr(Out cursor, Ptr sprite_header, uint32_t frame, uint32_t clamp_mode, uint32_t s_offset,
                 uint32_t t_offset, uint32_t selector, uint8_t source_kind, OutToOrNull<billboard_params::record> descriptor, OutTo<uint8_t> flag,
                 uint32_t retention));
// -> the image identity.
GAME_ROUTINE(func_1514306C, 0x1514306C, uint32_t(PtrOrNull header, uint32_t selector, uint32_t frame, uint8_t kind));

} // namespace game
