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
// Where the model sits in its fixed view.
struct Place {
    float x, y, z;
};
inline constexpr Place place{-95.0f, -80.0f, 0.0f};
inline constexpr vaddr model_scale = 0x800A1DC0;  // float, game data
} // namespace screen_panel

GAME_ROUTINE(type_spawn_lit_matrix, 0x150FAE18, void(int16_t life, uint8_t tag, int32_t group));
// The alpha byte from the remaining life.
GAME_ROUTINE(alpha_fade_in, 0x150FB240,
             void(Out destination, int16_t remaining, int16_t initial, int16_t span, int16_t step));
// Per-frame handlers -> 1.
GAME_ROUTINE(panel_model_place, 0x150FB188, uint32_t(Out model));
// The draw hook; the fourth word is not read.
GAME_ROUTINE(panel_model_draw_setup, 0x150FB1E8, Ptr(Out dl, Ptr model, uint32_t view, uint32_t not_read_a, Out done));
GAME_ROUTINE(panel_model_fade, 0x150FB29C, uint32_t(Out model));
GAME_ROUTINE(panel_cell_fade, 0x150FB2E0, uint32_t(Out cell));

} // namespace game
