/*
 * Prepares the game's memory for a room: view count and room flag, player stats, character
 * records, talk state, start points and sound tables. The routines take their arguments from the
 * registers in ctx and leave their results at fixed game addresses, which is how one step feeds
 * another. func_15015F40 has to run before player_stats_init, which reads the room flag, and
 * characters_reset reads the mode that player_stats_init stores. Start points and sound tables
 * both draw on the placement table of the room data.
 */
#include "game/framework/room_entry_steps.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/main_loop.h"
#include "game/framework/room_change.h"
#include "game/framework/room_data.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/characters/player_stats.h"
#include "game/menus/match.h"

namespace game {

using namespace room_entry_data;
using namespace room_state;

namespace {

constexpr int32_t arena_rooms[] = {26, 36, 43, 45, 48, 51, 52, 63};

bool is_arena(int32_t room) {
    for (const int32_t r : arena_rooms) {
        if (r == room) return true;
    }
    return false;
}

constexpr uint32_t character_area_size = 25 * character_record::size;  // the scratch attacker stays

} // namespace

// Fills a start record: three 16-bit coordinates at 0, the facing at 7 and three floats at 8. The
// floats lie 100 units off the placement on the first two axes, so position (200, -50, 10) gives
// floats (300, 50, 10). Placement 0 keeps the fixed defaults, which lets a record be made before
// the placements are there.
void start_point_from_placement(uint8_t* rdram, vaddr start, vaddr placement) {
    int16_t pos[3] = {3600, -3200, -2200};
    float floats[3] = {1000.0f, 1000.0f, 1000.0f};
    uint8_t facing = 0;
    if (placement != 0) {
        for (uint32_t i = 0; i < 3; i++) pos[i] = read_s16(rdram, placement + placement::pos + 2 * i);
        floats[0] = static_cast<float>(pos[0] + 100);
        floats[1] = static_cast<float>(pos[1] + 100);
        floats[2] = static_cast<float>(pos[2]);
        facing = read_u8(rdram, placement + placement::facing);
    }
    for (uint32_t i = 0; i < 3; i++) {
        write_u16(rdram, start + 2 * i, static_cast<uint16_t>(pos[i]));
        write_f32(rdram, start + 8 + 4 * i, floats[i]);
    }
    write_u8(rdram, start + 0x06, 0);
    write_u8(rdram, start + 0x07, facing);
    write_u8(rdram, start + 0x15, 0);
}

// Stores the index of the last view, which is the count less one: four views give 3. In an arena
// room the count passed in r4 is ignored and the active players are counted instead.
RECOMP_FUNC void func_15015F40(uint8_t* rdram, recomp_context* ctx) {
    const int32_t views = static_cast<int16_t>(U32(ctx->r4));
    const int32_t room = S32(ctx->r5);
    StackFrame frame(rdram, ctx, 24);
    if (is_arena(room)) {
        write_u8(rdram, mp_room_flag, 1);
        const int32_t players = S32(fn::mp_active_player_count(rdram, ctx));
        write_u32(rdram, main_loop_data::requested_last_view, static_cast<uint32_t>(players - 1));
    } else {
        write_u8(rdram, mp_room_flag, 0);
        write_u32(rdram, main_loop_data::requested_last_view, static_cast<uint32_t>(views - 1));
    }
}

// Seeds the stats of the players whose bits are set in the mask; mask 0x0005 covers players 0 and
// 2. The mode is the first word of the block cleared here, so it has to be written after the
// bzero.
RECOMP_FUNC void player_stats_init(uint8_t* rdram, recomp_context* ctx) {
    const int32_t mode = static_cast<int16_t>(U32(ctx->r4));
    const uint32_t mask = U32(ctx->r5) & 0xFFFF;
    StackFrame frame(rdram, ctx, 32);
    fn::bzero(rdram, ctx, into(game_mode), game_mode_block_size);
    write_u32(rdram, game_mode, static_cast<uint32_t>(mode));
    // The defaults are signed bytes widened to 32 bits, so 0xFF is passed on as -1 and not as 255.
    const auto value = [&](vaddr at) { return static_cast<uint32_t>(static_cast<int32_t>(read_s8(rdram, at))); };
    for (uint32_t p = 0; p < 16; p++) {
        if ((mask & (1u << p)) == 0) continue;
        fn::func_15085710(rdram, ctx, p, 0u, value(stats_defaults + 0x10 + p));
        // These two bytes are not per player: one set bit in the mask is enough to make both 6,
        // the larger of the two values that hud_health_meter_init stores there.
        write_u8(rdram, hud_health_target, 6);
        write_u8(rdram, hud_health_target + 1, 6);
        fn::func_15085710(rdram, ctx, p, 5u, value(stats_defaults + 0x0C));
        fn::func_15085710(rdram, ctx, p, 2u, value(stats_defaults));
        if (read_u8(rdram, mp_room_flag) != 0) {
            fn::func_15085710(rdram, ctx, p, 9u, value(stats_defaults + 0x04));
        }
    }
    // Called sixteen times whatever the mask holds, and given the mask rather than the slot
    // number.
    for (uint32_t p = 0; p < 16; p++) fn::player_stats_init_hook(rdram, ctx, mask);
    write_u16(rdram, active_player_mask, static_cast<uint16_t>(mask));
    write_u16(rdram, stats_reset_word, 0);
}

// Has no effect, but keeps its own entry in the function table so that its address still leads to
// a function.
RECOMP_FUNC void player_stats_init_hook(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void characters_reset(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::bzero(rdram, ctx, into(character_data::character_records), character_area_size);
    write_u32(rdram, 0x80086000, 0);
    const uint32_t mode = read_u32(rdram, game_mode);
    // Modes 2 to 4 are copied and the others become 0: mode 3 stores 3, mode 5 stores 0.
    write_u8(rdram, 0x800CC26E, mode >= 2 && mode <= 4 ? static_cast<uint8_t>(mode) : 0);
    write_u8(rdram, 0x800CC2B0, 0);
    // The 24 bytes run up to 0x800CC2AF and include 0x800CC2A2, so the 1 below has to be stored
    // after this clear.
    fn::bzero(rdram, ctx, into(0x800CC298u), 24u);
    write_u8(rdram, 0x800CC2A2, 1);
    write_u8(rdram, 0x800D18D0, 0);
}

// Runs after the characters are made, since the sizes go into the state block that each record
// points to. The player count is a signed byte, and zero or less skips the loop.
RECOMP_FUNC void player_body_size_set(uint8_t* rdram, recomp_context* ctx) {
    const int32_t players = read_s8(rdram, player_count);
    for (int32_t i = 0; i < players; i++) {
        const vaddr state = read_u32(rdram, character_of_slot(static_cast<uint32_t>(i)) + character_record::player_state);
        // A player whose character was not made has no state block.
        if (state == 0) continue;
        write_u16(rdram, state + 0x114, 180);
        write_u16(rdram, state + 0x116, 60);
        write_u16(rdram, state + 0x118, 60);
    }
}

// Clears the block field by field. The four bytes at 0x14 are not written, so a single bzero over
// the whole block would change more than this routine does.
RECOMP_FUNC void talk_state_reset(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    write_u8(rdram, talk_state + 0x00, 0);
    write_u8(rdram, talk_state + 0x01, 0);
    for (const uint32_t w : {0x04u, 0x08u, 0x0Cu, 0x10u}) write_u32(rdram, talk_state + w, 0);
    fn::bzero(rdram, ctx, into(talk_state + 0x18), 48);
    for (const uint32_t f : {0x48u, 0x4Cu, 0x50u}) write_f32(rdram, talk_state + f, 0.0f);
    write_u8(rdram, talk_state + 0x54, 0);
    write_u8(rdram, talk_state + 0x55, 0);
    write_u32(rdram, talk_state + 0x58, 0);
}

// Builds a bitmap of the text kinds that have an asset for the current variant: kind 13 sets bit 5
// of byte 1. The nine bytes hold 72 bits, so talk_text_kinds must not exceed 72.
RECOMP_FUNC void talk_texts_scan(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 40);
    const vaddr size = frame.at(0x20);
    fn::bzero(rdram, ctx, into(talk_texts), 9);
    const uint32_t variant = read_u8(rdram, talk_text_variant);
    for (uint32_t k = 0; k < talk_text_kinds; k++) {
        // Zeroed before each lookup, so that the size of the previous kind cannot make a missing
        // text look present.
        write_u32(rdram, size, 0);
        fn::asset_find(rdram, ctx, into(size), 3u, 0x1Au, variant, k);
        if (read_u32(rdram, size) == 0) continue;
        const vaddr byte = talk_texts + (k >> 3);
        write_u8(rdram, byte, read_u8(rdram, byte) | static_cast<uint8_t>(1u << (k & 7)));
    }
}

RECOMP_FUNC void script_flags_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, script_flags, 0);
}

// Drops the pointer without freeing memory or changing start_count, so the count describes nothing
// until player_starts_load runs again.
RECOMP_FUNC void player_starts_forget(uint8_t* rdram, recomp_context* ctx) {
    write_u32(rdram, player_starts, 0);
}

// Loads the room's start records, or makes a single one if the asset holds none, so start_count
// ends up at 1 or more.
RECOMP_FUNC void player_starts_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    write_u32(rdram, start_masks, 0xFFFFFFFF);
    write_u32(rdram, start_masks + 4, 0xFFFFFFFF);
    const uint32_t size = U32(fn::asset_load_into(rdram, ctx, into(player_starts), 3u, 0x0Cu, room, 6u));
    // Integer division: a size below one full record counts as no records and leads to the
    // fallback.
    write_u32(rdram, start_count, size / start_record_size);
    if (size / start_record_size != 0) return;
    const vaddr start = heap::alloc(rdram, ctx, {start_record_size, heap::Owner::level});
    write_u32(rdram, player_starts, start);
    write_u32(rdram, start_count, 1);
    // The placement table is forgotten with the level's memory and made
    // again by the room data loader, which then places this start point.
    start_point_from_placement(rdram, start, read_u32(rdram, room_data::placement_table));
}

// Collects one sound table per distinct character type among the placements, in order of first
// appearance. Entry n of sound_tables belongs to entry n of sound_table_kinds, so types 5, 5, 9
// fill two entries if both have an asset.
RECOMP_FUNC void room_sound_tables_load(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 32);
    const vaddr local = frame.at(0x18);
    write_u8(rdram, sound_table_count, 0);
    const vaddr table = read_u32(rdram, room_data::placement_table);
    const uint32_t count = read_u8(rdram, room_data::placement_count);
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n < sound_table_capacity; i++) {
        const uint32_t kind = read_u8(rdram, table + room_placement::size * i + placement::type);
        bool known = false;
        // The list holds loaded types only, so a type without an asset is looked up again at its
        // next placement.
        for (uint32_t k = 0; k < n; k++) known = known || read_u16(rdram, sound_table_kinds + 2 * k) == kind;
        // Kinds past the last character type have no sound table.
        if (known || kind >= character_kinds) continue;
        // The loader reports through this slot in the stack frame; clearing it first lets 0 stand
        // for a missing asset.
        write_u32(rdram, local, 0);
        fn::asset_load_into(rdram, ctx, into(local), 2u, 0x12u, kind);
        if (read_u32(rdram, local) == 0) continue;
        write_u32(rdram, sound_tables + 4 * n, read_u32(rdram, local));
        write_u16(rdram, sound_table_kinds + 2 * n, static_cast<uint16_t>(kind));
        n++;
        // Raised after the pointer and the type are stored, so the count does not cover an
        // unfilled entry.
        write_u8(rdram, sound_table_count, static_cast<uint8_t>(n));
    }
}

namespace {
// Binds the routines to their game addresses. start_point_from_placement takes plain C++ arguments
// and has no entry.
const GameFunction functions[] = {
    GAME_FUNC(func_15015F40, 0x15015F40, 0),
    GAME_FUNC(characters_reset, 0x150162B0, 0),
    GAME_FUNC(player_body_size_set, 0x15016370, 0),
    GAME_FUNC(talk_state_reset, 0x15016500, 0),
    GAME_FUNC(talk_texts_scan, 0x15016588, 0),
    GAME_FUNC(script_flags_clear, 0x15016670, 0),
    GAME_FUNC(player_starts_forget, 0x15016680, 0),
    GAME_FUNC(player_starts_load, 0x15016690, 0),
    GAME_FUNC(room_sound_tables_load, 0x15016850, 0),
    GAME_FUNC(player_stats_init, 0x15017300, 0),
    GAME_FUNC(player_stats_init_hook, 0x1501748C, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other files link to the
// table.
extern const FunctionTable room_entry_step_functions = functions;

} // namespace game
