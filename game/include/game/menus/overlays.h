#pragma once
// What play and the main menu show over the 3-D view from the front end: small animated head
// models drawn translucently on the 2-D screen, the in-game overlay (the
// multiplayer round HUD, and while paused the lives and cash counters with
// their heads or the multiplayer statistics), counters in large digit
// images, the multiplayer statistics table, and the main menu's page titles,
// save-slot pictures and multiplayer pages.
#include "game/kit.h"

namespace game {

// MenuModel, a 168-byte heap block.
namespace menu_model {
inline constexpr uint32_t size = 168;
inline constexpr uint32_t list_table = 0x00, copies = 0x04, list_count = 0x14, blink = 0x15;
inline constexpr uint32_t model_data = 0x1C, asset_word = 0x20, instance = 0x24, roots = 0x28;
inline constexpr uint32_t max_lists = 4;
// ModelInstance fields: the root matrix per frame parity, the joint matrices.
inline constexpr uint32_t instance_roots = 0x3E0, instance_joints = 0x3E8;
} // namespace menu_model

namespace overlay {
inline constexpr vaddr models = 0x80090058;           // 2 words: the cash head (blinks), the lives head
inline constexpr vaddr alpha = 0x8008FDCC;            // s16
inline constexpr vaddr delay = 0x800900B8;            // s8
inline constexpr vaddr model_fade_alpha = 0x800E0C30;  // u16
inline constexpr vaddr menu_projection = 0x800E0C38;  // fixed-point matrix
inline constexpr vaddr digit_divisors = 0x8009009C;   // game data: 7 words, units first
inline constexpr vaddr digit_images = 0x80090074;     // game data: 10 words
inline constexpr int32_t largest_number = 9999999;
} // namespace overlay

// -> record or 0.
GAME_ROUTINE(menu_model_create, 0x151ED90C, PtrOrNull(uint32_t model, uint8_t set, uint32_t animation, float speed));
GAME_ROUTINE(menu_model_free, 0x151EDB58, void(OutOrNull model));
GAME_ROUTINE(menu_model_draw, 0x151EDBDC, Ptr(Out list, Out model, float x, float y, float scale));

// The per-view routine of play.
GAME_ROUTINE(ingame_overlay_draw, 0x151EB06C, Ptr(Out list));
GAME_ROUTINE(big_number_draw, 0x151EADFC, Ptr(Out list, uint32_t x, uint32_t y, uint32_t value));

GAME_ROUTINE(mp_stats_table_draw, 0x151EA15C, Ptr(Out list, uint32_t row, uint32_t alpha, uint32_t live));
GAME_ROUTINE(mp_stats_view, 0x151EB930, Ptr(Out list));

// The main menu's pages.
GAME_ROUTINE(menu_page_view, 0x151EC3E8, Ptr(Out list));
GAME_ROUTINE(slot_picture_draw, 0x151EEBE8, Ptr(Out list, uint32_t room));
GAME_ROUTINE(mp_menu_pages_draw, 0x151EC648, Ptr(Out list));

} // namespace game
