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

// (model id, animation set, animation id, speed bits) -> record or 0.
GAME_ROUTINE(menu_model_create, 0x151ED90C, uint32_t(uint32_t model, uint32_t set, uint32_t animation, float speed));
// (record or 0).
GAME_ROUTINE(menu_model_free, 0x151EDB58, void(Ptr a0));
// (list, record, x bits, y bits, sp+0x10 scale bits) -> list.
GAME_ROUTINE(menu_model_draw, 0x151EDBDC, uint32_t(Ptr list, Out a1, float a2, float a3, float w4));

// (list) -> list: the per-view routine of play.
GAME_ROUTINE(ingame_overlay_draw, 0x151EB06C, uint32_t(Ptr list));
// (list, x, y, value) -> list.
GAME_ROUTINE(big_number_draw, 0x151EADFC, uint32_t(Ptr a0, uint32_t a1, uint32_t a2, uint32_t a3));

// (list, first row y, alpha, live) -> list ; (list) -> list.
GAME_ROUTINE(mp_stats_table_draw, 0x151EA15C, uint32_t(Ptr a0, uint32_t row, uint32_t alpha, uint32_t a3));
GAME_ROUTINE(mp_stats_view, 0x151EB930, uint32_t(Ptr a0));

// The main menu's pages: (list) -> list ; (list, saved room) -> list ;
// (list) -> list.
GAME_ROUTINE(menu_page_view, 0x151EC3E8, uint32_t(Ptr a0));
GAME_ROUTINE(slot_picture_draw, 0x151EEBE8, uint32_t(Ptr a0, uint32_t room));
GAME_ROUTINE(mp_menu_pages_draw, 0x151EC648, uint32_t(Ptr a0));

} // namespace game
