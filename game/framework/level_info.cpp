/*
 * Installs a room's level info header and resets or fills tables that depend on the level. The
 * download publishes the header's address along with a list of script ids; the light colour setup
 * reads that header and so must come after it. The other routines clear or search texture slots,
 * empty the character type tables and set single flags or pointers, each working directly on
 * global game memory.
 */
#include "game/framework/level_info.h"

#include <algorithm>

#include "game/characters/anim_state.h"
#include "game/characters/character_life.h"
#include "game/characters/character_record.h"
#include "game/collision/world.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/room_change.h"
#include "game/framework/state_resets.h"
#include "game/gfx/asset_loader.h"
#include "game/kernel/fatal.h"
#include "game/kit.h"

namespace game {

using namespace level_info_data;

namespace {

// Only the low 24 bits of an entry's size word count as bytes; the top byte is masked off before
// the size is tested or divided.
constexpr uint32_t entry_size_bits = 0x00FFFFFF;

namespace entry {
constexpr uint32_t size = 8;  // (pointer, size) once relocated
constexpr uint32_t pointer = 0;
constexpr uint32_t bytes = 4;
} // namespace entry

} // namespace

RECOMP_FUNC void level_info_download(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr status = frame.at(0x10), count_word = frame.at(0x14);
    write_u32(rdram, status, 0);
    write_u32(rdram, count_word, 0);
    const vaddr table = U32(fn::asset_download(rdram, ctx, into(status), 0u, into(count_word), 2u, asset_kind, room));
    const uint32_t count = table != 0 ? read_u32(rdram, count_word) : 0;
    const vaddr header = count != 0 ? read_u32(rdram, table + entry::pointer) : 0;
    const uint32_t header_bytes = count != 0 ? read_u32(rdram, table + entry::bytes) & entry_size_bits : 0;
    // An empty table leaves no header at all: the old one names memory the
    // transition has just released, so this stops the game like a null one.
    if (header == 0 || header_bytes == 0 || read_u32(rdram, status) == 0) {
        // The stored header address has not been changed at this point; it is replaced only once
        // all three checks have passed.
        raise_fatal(rdram, ctx, FatalCode::ZERO_SIZE_LEVEL_INFO_DOWNLOAD, fn::level_info_download.address);
        return;
    }
    write_u32(rdram, state_data::level_info_header, header);

    // The script id list: as many ids as the header names and entry 1 holds.
    const uint32_t wanted = read_u8(rdram, header + level_info_field::script_count);
    const vaddr ids = count >= 2 ? read_u32(rdram, table + entry::size + entry::pointer) : 0;
    // Ids are 16 bits wide, so the bytes are halved: a header that asks for 5 ids with a 6-byte
    // entry gets 3. Without a second entry the count is 0 and the list pointer is null.
    const uint32_t held = count >= 2 ? (read_u32(rdram, table + entry::size + entry::bytes) & entry_size_bits) / 2 : 0;
    const uint32_t n = ids != 0 ? std::min(wanted, held) : 0;
    write_u8(rdram, script_id_count, static_cast<uint8_t>(n));
    write_u32(rdram, script_ids, n != 0 ? ids : 0);

    const vaddr sky = header + level_info_field::sky_kind;
    // With two or more players an image sky becomes a gradient one. The change is made in the
    // loaded header itself, so later readers of the header see it too.
    if (read_s8(rdram, room_state::mp_player_count) >= 2 && read_u8(rdram, sky) == image_sky) {
        write_u8(rdram, sky, gradient_sky);
    }
}

RECOMP_FUNC void texture_slots_reset(uint8_t* rdram, recomp_context* ctx) {
    using namespace assets;
    for (uint32_t i = 0; i < asset_count; i++) {
        write_u32(rdram, texture_slot_keys + 4 * i, not_loaded);
        write_u8(rdram, texture_slot_state + i, 0);
    }
    // Read as signed, the high mark is -1 and so starts below the low one, which leaves no slot
    // between them.
    write_u32(rdram, texture_dirty_low, 0xFFFF);
    write_u32(rdram, texture_dirty_high, 0xFFFFFFFF);
    const uint32_t room = read_u32(rdram, state_data::current_room);
    // The hold depends on the current room, which therefore has to be set before the reset. Rooms
    // 1 and 50 get 1, and other rooms 0.
    write_u8(rdram, texture_sweep_hold, room == 1 || room == 50 ? 1 : 0);
}

RECOMP_FUNC void texture_slot_find(uint8_t* rdram, recomp_context* ctx) {
    using namespace assets;
    const uint32_t address = U32(ctx->r4);
    // The result for no match is set up front, and the first match wins. Searching for the
    // not-loaded key finds the first empty slot, which is slot 0 right after a reset.
    ctx->r2 = reg_of(0xFFFFFFFF);
    for (uint32_t i = 0; i < asset_count; i++) {
        if (read_u32(rdram, texture_slot_keys + 4 * i) == address) {
            ctx->r2 = i;
            return;
        }
    }
}

RECOMP_FUNC void col_surface_table_set(uint8_t* rdram, recomp_context* ctx) {
    const vaddr table = U32(ctx->r4);
    // The stored pointer skips the table's first 8 bytes. A null table must stay null, because
    // adding 8 would make it look like a valid address.
    write_u32(rdram, static_surface_words, table != 0 ? table + 8 : 0);
}

RECOMP_FUNC void char_type_tables_clear(uint8_t* rdram, recomp_context* ctx) {
    using namespace character_life_data;
    // The tables have one element per character type but differ in width: words, halfwords or
    // single bytes. The sizes here are in bytes because the loop below clears byte by byte.
    constexpr uint32_t words = 4 * type_count, halves = 2 * type_count;
    const struct {
        vaddr at;
        uint32_t bytes;
    } tables[] = {
        {type_models, words},     {character_data::char_type_info, words},    {model_use_counts, type_count},
        {hold_counts, type_count}, {character_data::char_anim_tables, words},  {anim_data::char_anim_counts, halves},
        {char_mesh_parts, words}, {char_mesh_triangles, words}, {texture_blocks_c, words},
    };
    for (const auto& t : tables) {
        for (uint32_t i = 0; i < t.bytes; i++) write_u8(rdram, t.at + i, 0);
    }
}

RECOMP_FUNC void room_flags_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, room_flag_b, 0);
    write_u8(rdram, room_flag_a, 0);
}

RECOMP_FUNC void level_light_colours_setup(uint8_t* rdram, recomp_context* ctx) {
    const vaddr header = read_u32(rdram, state_data::level_info_header);
    // The lookup has two stages. The header byte picks a 3-byte set, and each byte of the set
    // picks a 3-byte colour from its own palette: a header value of 2 reads the set at offset 6,
    // and a 4 in that set reads its colour at offset 12.
    const vaddr set = light_sets + 3 * read_u8(rdram, header + level_info_field::light_colour_set);
    const vaddr p = light_palette_first + 3 * read_u8(rdram, set);
    const vaddr q = light_palette_second + 3 * read_u8(rdram, set + 1);
    const vaddr r = light_palette_third + 3 * read_u8(rdram, set + 2);
    // The same three colours are copied into all four places, and the two zero tables are cleared
    // alongside. The single copy of the third colour is rewritten with equal values on each pass.
    for (uint32_t v = 0; v < 4; v++) {
        for (uint32_t k = 0; k < 3; k++) {
            write_u16(rdram, light_zero_halves + 6 * v + 2 * k, 0);
            write_u8(rdram, light_zero_bytes + 3 * v + k, 0);
            write_u8(rdram, light_first + 3 * v + k, read_u8(rdram, p + k));
            write_u8(rdram, light_second + 3 * v + k, read_u8(rdram, q + k));
            write_u8(rdram, light_third + 3 * v + k, read_u8(rdram, r + k));
            write_u8(rdram, light_third_single + k, read_u8(rdram, r + k));
        }
    }
}

// Both bodies are empty, so a call leaves registers and memory as they were. They are still
// entered in the function table below under their own addresses.
RECOMP_FUNC void level_empty_routine_a(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void level_empty_routine_b(uint8_t* rdram, recomp_context* ctx) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(level_light_colours_setup, 0x15000940, 0),
    GAME_FUNC(level_empty_routine_a, 0x15001B08, 0),
    GAME_FUNC(level_info_download, fn::level_info_download.address, 0),
    GAME_FUNC(texture_slots_reset, 0x150034B4, 0),
    GAME_FUNC(texture_slot_find, 0x1500390C, 0),
    GAME_FUNC(col_surface_table_set, 0x150039BC, 0),
    GAME_FUNC(level_empty_routine_b, 0x150045BC, 0),
    GAME_FUNC(char_type_tables_clear, 0x15004F30, 0),
    GAME_FUNC(room_flags_clear, 0x15005270, 0),
};
} // namespace

extern const FunctionTable level_info_functions = functions;

} // namespace game
