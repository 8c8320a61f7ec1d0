#pragma once
// Look and animation pickers (no arguments, the id in v0) and colour sets
// (a0 = the effect template; the red, green and blue bytes of its two
// colours at +0x14 and +0x18), found through tables of the game's data.
#include <optional>

#include "game/kit.h"

namespace game {

// The game-data tables of pickers, one routine address per material or kind;
// each is bounded by the table that follows it in the game's data.
enum class PickerTable : uint8_t { sprite_looks, mark_looks, colour_sets };
namespace picker_tables {
inline constexpr vaddr sprite_looks = 0x8008FCD0;
inline constexpr vaddr mark_looks = 0x8008FD04;
inline constexpr vaddr colour_sets = 0x8008FD38;
inline constexpr uint32_t look_count = 13;
inline constexpr uint32_t colour_set_count = 14;  // up to the front end's bytes at 0x8008FD70
} // namespace picker_tables

// Whether `index` lies in the table; one "[game]" line per table the first
// time it does not.
bool index_in_picker_table(PickerTable table, uint32_t index);

// Runs entry `index` of a picker table with a0 = argument (the effect
// template of a colour set) and gives the low byte of its result. An index
// past the table runs nothing and gives nothing (one "[game]" line per
// table): the caller then makes nothing and draws nothing.
std::optional<uint8_t> run_table_picker(uint8_t* rdram, recomp_context* ctx, PickerTable table, uint32_t index,
                                        vaddr argument = 0);

#define GAME_LOOK_PICKERS(X)                                   \
    X(look_pick3_bytes, 0x151D8E6C, 68, bytes_mod, 0x800AB340, 3) \
    X(look_fixed_117, 0x151D8EB0, 12, fixed, 117, 0)           \
    X(look_fixed_29, 0x151D8EBC, 12, fixed, 29, 0)             \
    X(look_17_or_147, 0x151D8EC8, 52, odd_even, 17, 147)       \
    X(anim_pick_90_91, 0x151D8EFC, 52, odd_even, 90, 91)       \
    X(look_pick5_bytes, 0x151D8F30, 76, bytes_mod, 0x800AB344, 5) \
    X(anim_pick_102_103, 0x151D8F7C, 52, odd_even, 102, 103)   \
    X(look_fixed_149, 0x151D8FB0, 12, fixed, 149, 0)           \
    X(look_fixed_159, 0x151D8FBC, 12, fixed, 159, 0)           \
    X(anim_pick_179, 0x151D8FC8, 12, fixed, 179, 0)            \
    X(anim_pick_117, 0x151D8FD4, 12, fixed, 117, 0)            \
    X(look_pick4_bytes, 0x151D8FE0, 52, bytes_mask, 0x800AB34C, 4) \
    X(anim_pick_table7, 0x151D97A8, 120, words_mod, 0x800AB350, 7) \
    X(look_pick3_words_a, 0x151D9820, 88, words_mod, 0x800AB36C, 3) \
    X(look_pick3_words_b, 0x151D9878, 88, words_mod, 0x800AB378, 3) \
    X(look_pick2_words_a, 0x151D98D0, 72, words_mask, 0x800AB384, 2) \
    X(look_pick2_words_b, 0x151D9918, 72, words_mask, 0x800AB38C, 2) \
    X(anim_pick_table5, 0x151D9960, 104, words_mod, 0x800AB394, 5) \
    X(look_pick3_words_c, 0x151D99C8, 88, words_mod, 0x800AB3A8, 3) \
    X(anim_pick_table2, 0x151D9A20, 72, words_mask, 0x800AB3B4, 2) \
    X(look_pick3_words_d, 0x151D9A68, 88, words_mod, 0x800AB3BC, 3) \
    X(anim_pick_fixed, 0x151D9AC0, 28, word, 0x800AB3C8, 0)       \
    X(anim_pick_table3, 0x151D9ADC, 88, words_mod, 0x800AB3CC, 3) \
    X(anim_pick_table4, 0x151D9B34, 88, words_mask, 0x800AB3D8, 4)

// Channels of a colour set, first colour red, green, blue then second: a
// constant, base + r % n or base + (r & (n - 1)) with a draw of its own, or
// the previous channel's value.
#define GAME_COLOUR_SETS(X)                                                                                 \
    X(colour_set_dark_red, 0x151DB004, 100, mod(80, 56), k(0), k(0), mod(180, 46), k(0), k(0))               \
    X(colour_pick_yellow, 0x151DB068, 100, mod(100, 56), same(), k(0), mod(180, 46), same(), k(0))           \
    X(colour_pick_red_green_a, 0x151DB0CC, 144, mod(80, 56), mod(80, 56), k(0), mod(180, 46), mod(180, 46), k(0)) \
    X(colour_pick_red_green_b, 0x151DB15C, 144, mod(80, 56), mod(80, 56), k(0), mod(180, 46), mod(180, 46), k(0)) \
    X(colour_pick_red_green_c, 0x151DB1EC, 144, mod(80, 56), mod(80, 56), k(0), mod(180, 46), mod(180, 46), k(0)) \
    X(colour_set_white, 0x151DB27C, 44, k(255), k(255), k(255), k(180), k(200), k(200))                     \
    X(colour_set_green, 0x151DB2A8, 36, k(0), k(200), k(0), k(0), k(200), k(0))                              \
    X(colour_pick_green, 0x151DB2CC, 100, k(0), mod(80, 56), k(0), k(0), mod(180, 46), k(0))                 \
    X(colour_set_olive, 0x151DB330, 168, mod(95, 21), mod(95, 21), mod(45, 11), mask(58, 16), mask(60, 16),  \
      mod(25, 11))                                                                                           \
    X(colour_pick_cyan, 0x151DB3D8, 100, k(0), mod(80, 56), same(), k(0), mod(180, 46), same())              \
    X(colour_pick_magenta, 0x151DB43C, 144, mod(80, 56), k(0), mod(80, 56), mod(180, 46), k(0), mod(180, 46)) \
    X(colour_pick_white, 0x151DB4CC, 260, mod(200, 56), mod(200, 56), mod(200, 56), mod(200, 56), mod(200, 56), \
      mod(200, 56))

// Look pickers -> a look id; colour sets (effect template to colour).
#define GAME_DECLARE_LOOK_PICKER(name, address, ...) GAME_ROUTINE(name, address, uint8_t());
#define GAME_DECLARE_COLOUR_PICKER(name, address, ...) GAME_ROUTINE(name, address, void(Out effect_template));
GAME_LOOK_PICKERS(GAME_DECLARE_LOOK_PICKER)
GAME_COLOUR_SETS(GAME_DECLARE_COLOUR_PICKER)
#undef GAME_DECLARE_LOOK_PICKER
#undef GAME_DECLARE_COLOUR_PICKER

// A timed handler object, after a flash when asked.
GAME_ROUTINE(type_spawn_handler_d, 0x151DC8BC, void(Ptr position, int16_t lifetime, uint8_t flash, uint8_t kept, uint8_t tag, uint32_t group));

} // namespace game
