#pragma once
// A screen-fixed panel: one lit model in a fixed view and a row of eight
// textured cells, all with one life, fading in over their first ticks.
#include "game/kit.h"

namespace game {

namespace screen_panel {
inline constexpr uint32_t cell_count = 8;
inline constexpr uint8_t cell_update_kind = 14;
inline constexpr int8_t model_place_index = 3, model_fade_index = 4;
inline constexpr int16_t fade_start = 10, fade_rate = 25;
inline constexpr vaddr model_position = 0x800A5480;  // 3 floats, game data
inline constexpr vaddr cell_textures = 0x800A1D20;   // 8 halfwords, game data
inline constexpr uint32_t model_tail = 0x120, cell_tail = 0x70;  // the initial life
// Where the model sits in its fixed view, and how it is drawn there.
struct Place {
    float x, y, z;
};
inline constexpr Place place{-95.0f, -80.0f, 0.0f};
inline constexpr vaddr model_scale = 0x800A1DC0;     // float, game data
inline constexpr vaddr fixed_modelview = 0x80089470;  // fixed matrix, game data
inline constexpr uint32_t texture = 195, texture_mode = 3;
} // namespace screen_panel

// (life, tag, group)
RECOMP_FUNC void type_spawn_lit_matrix(uint8_t* rdram, recomp_context* ctx);
// (byte*, remaining, initial, span, step)
RECOMP_FUNC void alpha_fade_in(uint8_t* rdram, recomp_context* ctx);
// Per-frame handlers: (object) -> 1
RECOMP_FUNC void panel_model_place(uint8_t* rdram, recomp_context* ctx);
// Draw hook: (display list, model, viewport, unused, sp: done*) -> display list
RECOMP_FUNC void panel_model_draw_setup(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void panel_model_fade(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void panel_cell_fade(uint8_t* rdram, recomp_context* ctx);

} // namespace game
