/*
 * Loads a room's placements, placement scripts, entities, object groups and record list, and
 * publishes their addresses and counts in shared words of game memory. func_150169A0 does the
 * largest part: it joins template records and the room's own records in one table, fills the
 * players' records from their choices and characters, and then spawns. The remaining loaders turn
 * offsets and relative references from the assets into forms the game can use directly. Loop
 * bounds come from asset sizes, so a missing or short asset gives fewer records.
 */
#include "game/framework/room_data.h"

#include <cstdio>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/framework/entity_bounds.h"
#include "game/framework/room_change.h"
#include "game/framework/room_entry_steps.h"
#include "game/framework/level_objects.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/characters/placements.h"
#include "game/characters/player_stats.h"
#include "game/framework/level_info.h"
#include "game/framework/room_warps.h"

namespace game {

using namespace room_data;

namespace {

// Lengths are differences of ROM addresses. They must be whole multiples of room_placement::size,
// because the room's records are loaded right behind the templates and are indexed with the same
// stride.
constexpr uint32_t template_bytes = arena_templates_rom - templates_rom;
constexpr uint32_t arena_template_bytes = arena_templates_end - arena_templates_rom;
// Valid choices are 0 to 40. Without this limit, 41 would reach the default case of choice_row and
// be given type 157.
constexpr uint32_t choice_count = 41;
constexpr uint32_t entity_kind_start = 1;
// The references are halfwords from +8 on, so eight of them end at byte 24 of the record.
constexpr uint32_t group_reference_slots = 8;

// Selects which set of templates func_150169A0 reads from ROM, and with it how many records come
// before the room's own.
bool is_arena(int32_t room) {
    switch (room) {
    case 26: case 36: case 43: case 45: case 48: case 51: case 52: case 63: return true;
    default: return false;
    }
}

// Level ownership means the block goes when the next room change frees level memory. The zeroing
// matters to callers: placements that get no script in placement_scripts_load rely on finding a
// null pointer and kind 0.
vaddr zeroed_level_block(uint8_t* rdram, recomp_context* ctx, uint32_t size, heap::Align align = heap::Align::mode0) {
    const vaddr block = heap::alloc(rdram, ctx, {size, heap::Owner::level, align});
    fn::bzero(rdram, ctx, into(block), S32(size));
    return block;
}

// A player's character choice: the type and the per-type fields it sets.
// Sub-kind and parameter +0x0D take their first value for a slot below the
// multiplayer player count, the second otherwise.
struct Choice {
    int16_t type = -1;  // -1: the template's
    int16_t sub_kind[2] = {-1, -1};
    int16_t param_0d[2] = {-1, -1};
    int16_t param_10 = -1;
    // These bits are added to the template's flags, so a choice can set a flag but not clear one.
    uint32_t flag_bits = 0;
    bool flag_0e = false;
    int8_t scale = -1;  // index of the game's scale constants
};

// Fields a case does not mention stay at their defaults, which apply_choice takes as leave the
// template's value alone.
Choice choice_row(uint32_t choice, int32_t room) {
    Choice c;
    const auto type = [&](int16_t t) { c.type = t; };
    switch (choice) {
    // Type 0 is a real value and is written; a negative type is what keeps the template's.
    case 0: type(room == 54 || room == 58 || room == 64 ? 150 : 0); break;
    case 1: type(59); break;
    case 2: type(152); break;
    case 3: type(117); break;
    case 4: type(128); break;
    // Nothing is set, so the template's record is used unchanged.
    case 5: case 6: case 7: break;
    case 8:
        type(119);
        c.sub_kind[0] = c.sub_kind[1] = 30;
        c.param_10 = 170;
        c.param_0d[0] = 1;
        c.param_0d[1] = 3;
        c.flag_bits = (1u << 19) | (1u << 20);
        c.flag_0e = true;
        break;
    case 9:
        type(83);
        c.sub_kind[0] = c.sub_kind[1] = 31;
        c.param_10 = 168;
        c.param_0d[0] = c.param_0d[1] = 2;
        c.scale = 1;
        c.flag_bits = 1u << 0;
        break;
    case 10:
        type(119);
        c.sub_kind[0] = c.sub_kind[1] = 37;
        c.param_10 = 168;
        c.param_0d[0] = c.param_0d[1] = 3;
        c.flag_bits = 1u << 20;
        break;
    case 11: type(136); break;
    case 12: case 13: case 14: case 15:
        // The pairs differ by slot: with two multiplayer players, slot 1 gets sub-kind 1 and slot
        // 2 gets 12.
        type(144);
        c.sub_kind[0] = 1;
        c.sub_kind[1] = 12;
        c.flag_bits = 1u << 2;
        c.param_0d[0] = c.param_0d[1] = 13;
        break;
    case 16: type(150); break;
    case 33: type(159); break;
    case 34: type(160); break;
    case 35: type(155); c.sub_kind[0] = c.sub_kind[1] = 21; break;
    case 36: type(154); c.sub_kind[0] = c.sub_kind[1] = 21; break;
    case 37: type(176); c.scale = 0; break;
    case 38: type(177); c.scale = 0; break;
    case 39: type(178); break;
    case 40: type(180); break;
    // Correct for 17 to 32 only, because the caller rejects 41 and above and the other values have
    // their own cases. Choice 28 gives type 156 and 29 gives 157.
    default: type(choice <= 28 ? 156 : 157); break;  // 17..28, 29..32
    }
    return c;
}

// Writes just the fields the choice sets and narrows them to the record's bytes, so a value such
// as 170 is stored whole as 0xAA.
void apply_choice(uint8_t* rdram, vaddr record, const Choice& c, bool below_mp_count) {
    const uint32_t which = below_mp_count ? 0 : 1;
    if (c.type >= 0) write_u8(rdram, record + placement::type, static_cast<uint8_t>(c.type));
    if (c.sub_kind[which] >= 0) write_u8(rdram, record + placement::sub_kind, static_cast<uint8_t>(c.sub_kind[which]));
    if (c.param_10 >= 0) write_u8(rdram, record + placement::param_10, static_cast<uint8_t>(c.param_10));
    if (c.param_0d[which] >= 0) write_u8(rdram, record + placement::param_0d, static_cast<uint8_t>(c.param_0d[which]));
    if (c.flag_bits != 0) write_u32(rdram, record + placement::flags, read_u32(rdram, record + placement::flags) | c.flag_bits);
    if (c.flag_0e) write_u8(rdram, record + placement::flag_0e, read_u8(rdram, record + placement::flag_0e) | 0x80);
    if (c.scale >= 0) {
        // The constant is copied as a raw word without conversion, and the same value goes into
        // two neighbouring words of the record.
        const uint32_t scale = read_u32(rdram, choice_scales + 4 * static_cast<uint32_t>(c.scale));
        write_u32(rdram, record + placement::scale, scale);
        write_u32(rdram, record + placement::scale + 4, scale);
    }
}

} // namespace

// Takes the room in r4. It expects player_starts_load to have run and the players' character
// records to be current, since positions and headings are copied from them. The order inside
// matters too: counts, then scripts, then player records, then ids, then spawning.
RECOMP_FUNC void func_150169A0(uint8_t* rdram, recomp_context* ctx) {
    const int32_t room = S32(ctx->r4);
    StackFrame frame(rdram, ctx, 48);
    fn::char_type_tables_clear(rdram, ctx);
    const bool arena = is_arena(room);
    const uint32_t templates_start = arena ? arena_templates_rom : templates_rom;
    const uint32_t templates = arena ? arena_template_bytes : template_bytes;
    // The size is asked for before loading so that one block can hold the templates and the room's
    // records back to back.
    const uint32_t size = U32(fn::asset_size(rdram, ctx, 2u, 14u, static_cast<uint32_t>(room)));
    const vaddr table = heap::alloc(rdram, ctx, {size + templates, heap::Owner::level, heap::Align::mode2});
    write_u32(rdram, placement_table, table);
    fn::rom_dma_read(rdram, ctx, templates_start, into(table), templates, 1u);
    const uint32_t template_records = templates / room_placement::size;
    write_u8(rdram, template_count, static_cast<uint8_t>(template_records));
    const uint32_t loaded =
        U32(fn::asset_load_to(rdram, ctx, into(table + templates), 0u, 2u, 14u, static_cast<uint32_t>(room)));
    // Uses the bytes actually loaded. With 10 templates and 7 loaded records, indices 0 to 9 are
    // templates, 10 to 16 are the room's, and the count is 17.
    const uint32_t count = template_records + loaded / room_placement::size;
    // The count is kept in one byte, so templates and room records together must not exceed 255.
    write_u8(rdram, placement_count, static_cast<uint8_t>(count));
    // Reads both counts back from memory, so it cannot move above the lines that store them.
    fn::placement_scripts_load(rdram, ctx, static_cast<uint32_t>(room));
    write_u32(rdram, placement_alive, zeroed_level_block(rdram, ctx, count));
    write_u32(rdram, placement_words, zeroed_level_block(rdram, ctx, 2 * count));
    write_u32(rdram, placement_spare_word, 0);

    const int32_t players = read_s8(rdram, room_state::player_count);
    const int32_t mp_players = read_s8(rdram, room_state::mp_player_count);
    const uint32_t mask = read_u16(rdram, room_state::active_player_mask);
    // Player p's record is template p; slots past the templates have none.
    for (uint32_t p = 0; static_cast<int32_t>(p) < players && p < template_records; p++) {
        const vaddr record = table + room_placement::size * p;
        // An inactive player's record stays in the table, marked absent, so that the indices of
        // later records do not shift.
        if ((mask & (1u << p)) == 0) {
            write_u8(rdram, record + placement::absent, 1);
            continue;
        }
        write_u8(rdram, record + placement::absent, 0);
        const uint32_t choice = U32(fn::func_150859AC(rdram, ctx, p, 1u));
        if (choice < choice_count) apply_choice(rdram, record, choice_row(choice, room), static_cast<int32_t>(p) < mp_players);
        // Applies to an active player whatever the choice was, even one outside the valid range.
        if (room == 50 || room == 51) write_u32(rdram, record + placement::flags, read_u32(rdram, record + placement::flags) | (1u << 26));
        const vaddr character = character_of_slot(p);
        for (uint32_t i = 0; i < 3; i++) {
            const float v = read_f32(rdram, character + character_record::pos + 4 * i);
            // The fraction is dropped toward zero and the result kept as 16 bits: -12.7 becomes
            // -12, stored as 0xFFF4.
            write_u16(rdram, record + placement::pos + 2 * i, static_cast<uint16_t>(static_cast<int32_t>(v)));
        }
        // The record has one byte for the facing, so the high byte of the 16-bit heading is kept:
        // 0x4C80 becomes 0x4C.
        write_u8(rdram, record + placement::facing, static_cast<uint8_t>(read_u16(rdram, character + character_record::heading) >> 8));
    }
    // A room without start points starts from its first placement.
    const uint32_t starts = U32(fn::asset_size(rdram, ctx, 3u, 0x0Cu, static_cast<uint32_t>(room), 6u));
    const vaddr start = read_u32(rdram, room_entry_data::player_starts);
    // The first placement is template 0, which is also player 0's record. This therefore comes
    // after the loop that copies that player's position. An asset shorter than one start record
    // counts as having none.
    if (starts / room_entry_data::start_record_size == 0 && start != 0) start_point_from_placement(rdram, start, table);

    fn::room_sound_tables_load(rdram, ctx);
    for (uint32_t i = 0; i < count; i++) {
        const vaddr record = table + room_placement::size * i;
        // An id of 0 means none was assigned. Each new id is stored before the next is asked for,
        // and all are set before the spawn calls below.
        if (read_u8(rdram, record + placement::id) != 0) continue;
        write_u8(rdram, record + placement::id, static_cast<uint8_t>(fn::room_placement_free_id(rdram, ctx)));
    }
    // Two passes that differ in the last argument, with the warp cancelled between them; the pass
    // with 1 has to be the first.
    fn::room_spawn_placements(rdram, ctx, static_cast<uint32_t>(room), 1u, 1u);
    fn::room_warp_cancel(rdram, ctx, 0u);
    fn::room_spawn_placements(rdram, ctx, static_cast<uint32_t>(room), 1u, 0u);
}

// Fills two arrays indexed by placement: a script pointer and a kind byte. Players get their own
// zeroed 16-byte block with kind 2, while the room's placements point into the loaded asset.
RECOMP_FUNC void placement_scripts_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 40);
    const uint32_t count = read_u8(rdram, placement_count);
    const uint32_t templates = read_u8(rdram, template_count);
    const vaddr ptrs = zeroed_level_block(rdram, ctx, 4 * count);
    const vaddr kinds = zeroed_level_block(rdram, ctx, count);
    write_u32(rdram, placement_script_ptrs, ptrs);
    write_u32(rdram, placement_kinds, kinds);
    const int32_t players = read_s8(rdram, room_state::player_count);
    for (uint32_t p = 0; static_cast<int32_t>(p) < players && p < count; p++) {
        write_u32(rdram, ptrs + 4 * p, zeroed_level_block(rdram, ctx, 16, heap::Align::mode2));
        write_u8(rdram, kinds + p, 2);
    }
    const vaddr list_word = frame.at(0x20);
    const uint32_t size = U32(fn::asset_load_into(rdram, ctx, into(list_word), 2u, 16u, room));
    // Without an asset the player entries above remain valid and the other placements keep a null
    // script.
    if (size == 0) return;
    const vaddr list = read_u32(rdram, list_word);
    // Entries past the end of the asset are not read.
    for (uint32_t i = templates; i < count && (i - templates) < size / 8; i++) {
        // The asset has no entries for templates, so its numbering starts behind them: with 10
        // templates, placement 12 reads entry 2, at byte 16.
        const vaddr entry = list + 8 * (i - templates);
        const uint32_t offset = read_u32(rdram, entry);
        // Offset 0 would point at the entry table itself, so it can serve as the mark for no
        // script.
        if (offset == 0) continue;
        write_u8(rdram, kinds + i, static_cast<uint8_t>(read_u32(rdram, entry + 4)));
        write_u32(rdram, ptrs + 4 * i, list + offset);
    }
}

// Loads the entity table, then gathers pointers to its start entities in a separate list. Those
// pointers lead into the loaded table, so the list is valid for as long as the table is.
RECOMP_FUNC void level_entities_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const uint32_t size = U32(fn::asset_load_into(rdram, ctx, into(entities), 3u, 12u, room, 5u));
    uint32_t count = size / entity_size;
    // Entity sets and player masks hold 192 entities: a larger table is refused.
    if (count > entity_bounds_data::set_capacity) {
        std::fprintf(stderr, "[game] room %u: level entity table of %u entities refused (at most %u)\n", room, count,
                     entity_bounds_data::set_capacity);
        // The rest still runs with an empty table, so the lists and masks of the previous room are
        // reset in this case as well.
        count = 0;
    }
    write_u32(rdram, entity_count, count);
    const vaddr records = read_u32(rdram, entities);
    fn::entity_bounds_build(rdram, ctx, into(records), count);
    write_u32(rdram, entity_start_list, 0);
    write_u32(rdram, entity_start_count, 0);
    // The kind sits in the upper six bits of byte 0x15, so 4 to 7 all mean kind 1. Counting and
    // filling share this test, which is what makes the list exactly as long as its allocation.
    const auto listed = [&](vaddr e) {
        const uint32_t sub = read_u8(rdram, e + 0x17);
        return (read_u8(rdram, e + 0x15) >> 2) == entity_kind_start && (sub == 0 || sub == 2 || sub == 6);
    };
    uint32_t listed_count = 0;
    for (uint32_t i = 0; i < count; i++) {
        const vaddr e = records + entity_size * i;
        const uint32_t kind = read_u8(rdram, e + 0x15) >> 2;
        if (listed(e)) listed_count++;
        // Overwrites whatever the asset holds in this word. The start test does not read it, so
        // the later pass selects the same entities.
        if (kind == 2 || kind == 7) write_u32(rdram, e + 0x20, 0);
    }
    write_u32(rdram, entity_start_count, listed_count);
    if (listed_count != 0) {
        const vaddr list = heap::alloc(rdram, ctx, {4 * listed_count, heap::Owner::level});
        write_u32(rdram, entity_start_list, list);
        if (list != 0) {
            uint32_t n = 0;
            for (uint32_t i = 0; i < count; i++) {
                const vaddr e = records + entity_size * i;
                if (listed(e)) write_u32(rdram, list + 4 * n++, e);
            }
        }
    }
    // Done even when the room has no entities, so no marks of the previous room are left.
    fn::bzero(rdram, ctx, into(entity_masks), 384);
    fn::bzero(rdram, ctx, into(remembered_entities), 32);
}

RECOMP_FUNC void dbobj_groups_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 40);
    const vaddr size = frame.at(0x20);
    // Cleared first, so that a load which reports no size gives zero group records instead of a
    // leftover stack value.
    write_u32(rdram, size, 0);
    write_u32(rdram, dbobj_groups, U32(fn::asset_load(rdram, ctx, into(size), 3u, 12u, room, 4u)));
    write_u32(rdram, dbobj_group_records, read_u32(rdram, size) / dbobj_group_size);
    fn::dbobj_groups_rebase(rdram, ctx, uint32_t{read_u8(rdram, level_objects::first_list_count)});
}

// Takes in r4 the number to add to references of kind 2, and edits the loaded groups in place. It
// must run once per load, since a second pass would shift the same references again.
RECOMP_FUNC void dbobj_groups_rebase(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const vaddr groups = read_u32(rdram, dbobj_groups);
    const uint32_t count = read_u32(rdram, dbobj_group_records);
    for (uint32_t g = 0; g < count; g++) {
        const vaddr record = groups + dbobj_group_size * g;
        // A record holds eight references; a larger count is cut there.
        const uint32_t refs = read_u16(rdram, record + 2) < group_reference_slots ? read_u16(rdram, record + 2) : group_reference_slots;
        for (uint32_t j = 0; j < refs; j++) {
            const vaddr ref = record + 8 + 2 * j;
            const uint16_t value = read_u16(rdram, ref);
            // The top four bits are the kind and the lower twelve the index: with n of 16, 0x2005
            // becomes 0x2015. The sum must stay below 0x3000, or the carry would change the kind.
            if ((value >> 12) == 2) write_u16(rdram, ref, static_cast<uint16_t>(value + n));
        }
    }
}

// Loads a list of 8-byte records and turns the offset in each record's first word into an address,
// leaving the second word as loaded.
RECOMP_FUNC void room_record_list_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 32);
    const int32_t size = S32(fn::asset_load_into(rdram, ctx, into(room_record_list), 3u, 12u, room, 9u));
    // The size is taken as signed, so a negative result counts as no list, and readers find a null
    // pointer.
    if (size <= 0) {
        write_u32(rdram, room_record_list, 0);
        return;
    }
    const vaddr list = read_u32(rdram, room_record_list);
    // An unterminated list ends with the asset.
    for (uint32_t i = 0; i < static_cast<uint32_t>(size) / 8; i++) {
        const vaddr record = list + 8 * i;
        const uint32_t offset = read_u32(rdram, record);
        // The terminator keeps its 0, so later readers can still find the end.
        if (offset == 0) break;
        // Offsets count from the start of the list: a list at 0x80200000 turns 0x40 into
        // 0x80200040.
        write_u32(rdram, record, offset + list);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(room_record_list_load, 0x150163D0, 0),
    GAME_FUNC(func_150169A0, 0x150169A0, 0),
    GAME_FUNC(placement_scripts_load, 0x15017114, 0),
    GAME_FUNC(dbobj_groups_rebase, 0x150174C0, 0),
    GAME_FUNC(dbobj_groups_load, 0x15017578, 0),
    GAME_FUNC(level_entities_load, 0x15017930, 0),
};
} // namespace

extern const FunctionTable room_data_functions = functions;

} // namespace game
