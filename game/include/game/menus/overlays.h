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
RECOMP_FUNC void menu_model_create(uint8_t* rdram, recomp_context* ctx);
// (record or 0).
RECOMP_FUNC void menu_model_free(uint8_t* rdram, recomp_context* ctx);
// (list, record, x bits, y bits, sp+0x10 scale bits) -> list.
RECOMP_FUNC void menu_model_draw(uint8_t* rdram, recomp_context* ctx);

// (list) -> list: the per-view routine of play.
RECOMP_FUNC void ingame_overlay_draw(uint8_t* rdram, recomp_context* ctx);
// (list, x, y, value) -> list.
RECOMP_FUNC void big_number_draw(uint8_t* rdram, recomp_context* ctx);

// (list, first row y, alpha, live) -> list ; (list) -> list.
RECOMP_FUNC void mp_stats_table_draw(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void mp_stats_view(uint8_t* rdram, recomp_context* ctx);

// The main menu's pages: (list) -> list ; (list, saved room) -> list ;
// (list) -> list.
RECOMP_FUNC void menu_page_view(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void slot_picture_draw(uint8_t* rdram, recomp_context* ctx);
RECOMP_FUNC void mp_menu_pages_draw(uint8_t* rdram, recomp_context* ctx);

} // namespace game
