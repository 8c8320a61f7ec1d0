// The character types' animation tables: one asset per animation group,
// owned by the group's first member, relocated once in place and given by
// reference to every member.
#include <cstdio>

#include "game/chardraw/type_assets.h"
#include "game/framework/asset_tree.h"
#include "game/frame.h"
#include "game/modes/dl_relocate.h"
#include "game/kit.h"

namespace game {

using namespace type_assets;

namespace {

constexpr uint32_t anim_asset_dir = 15;
// A word with any of these four bits set counts as carrying a segment number and is not relocated:
// 0x05000010 stays as it is, while 0x00000010 gets the base added.
constexpr uint32_t segment_bits = 0x0F000000;
constexpr uint32_t entry_size = 8;

// The members of group g: its byte list and size.
struct Group {
    vaddr members;
    uint32_t size;
};
Group group(uint8_t* rdram, uint32_t g) {
    return {read_u32(rdram, anim_group_members + 4 * g), read_u8(rdram, anim_group_sizes + g)};
}

// The first group listing the type, or anim_groups.
uint32_t group_of(uint8_t* rdram, uint32_t type) {
    for (uint32_t g = 0; g < anim_groups; g++) {
        const Group gr = group(rdram, g);
        // A null member list skips the group whatever its size byte says, so a number returned
        // below anim_groups always belongs to a group with at least one readable member.
        for (uint32_t i = 0; i < gr.size && gr.members != 0; i++) {
            if (read_u8(rdram, gr.members + i) == type) return g;
        }
    }
    return anim_groups;
}

void set_table(uint8_t* rdram, uint32_t type, vaddr table, uint16_t count) {
    write_u32(rdram, char_type_anim_tables + 4 * type, table);
    write_u16(rdram, char_type_anim_counts + 2 * type, count);
}

} // namespace

RECOMP_FUNC void model_word_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr word = U32(ctx->r4);
    const uint32_t value = read_u32(rdram, word);
    if (value != 0 && (value & segment_bits) == 0) write_u32(rdram, word, value + U32(ctx->r5));
}

// Adds the base in r5 to the first word of each 8-byte entry, up to a zero word or the end of the
// loaded block. There is no segment test as in model_word_relocate, so a second run over the same
// list would add the base twice.
RECOMP_FUNC void model_list_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const uint32_t base = U32(ctx->r5);
    const vaddr end = loaded_block_end(rdram, list);
    for (vaddr e = list; e + entry_size <= end && read_u32(rdram, e) != 0; e += entry_size) {
        write_u32(rdram, e, read_u32(rdram, e) + base);
    }
}

// Relocates the second word of each entry against the table itself and counts the entries before
// the end marker. The count is stored for this one type; anim_group_share copies it to the others.
RECOMP_FUNC void anim_table_relocate(uint8_t* rdram, recomp_context* ctx) {
    const vaddr table = U32(ctx->r4);
    const uint32_t type = U32(ctx->r5) & 0xFF;
    const vaddr end = loaded_block_end(rdram, table);
    uint32_t count = 0;
    vaddr e = table;
    for (; e + entry_size <= end && read_u16(rdram, e) != anim_table_end; e += entry_size, count++) {
        if (read_u32(rdram, e + 4) != 0) fn::model_word_relocate(rdram, ctx, into(e + 4), table);
    }
    // The loop stops at the marker or at the block's end, and only in the second case does the
    // next entry no longer fit.
    if (e + entry_size > end) {
        std::fprintf(stderr, "[game] animation table of type %u has no end entry; %u entries kept\n", type, count);
    }
    write_u16(rdram, char_type_anim_counts + 2 * type, static_cast<uint16_t>(count));
}

RECOMP_FUNC void anim_group_owner(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    const uint32_t g = group_of(rdram, type);
    ctx->r2 = g < anim_groups ? read_u8(rdram, group(rdram, g).members) : type;
}

RECOMP_FUNC void anim_group_share(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    const uint32_t g = group_of(rdram, type);
    // A type outside every group keeps its table to itself.
    if (g == anim_groups) return;
    const vaddr table = type_word(rdram, char_type_anim_tables, type);
    const uint16_t count = type_half(rdram, char_type_anim_counts, type);
    const Group gr = group(rdram, g);
    for (uint32_t i = 0; i < gr.size; i++) {
        const uint8_t member = read_u8(rdram, gr.members + i);
        if (member < type_count) set_table(rdram, member, table, count);
    }
}

RECOMP_FUNC void char_type_load_anims(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t type = U32(ctx->r4) & 0xFF;
    ctx->r2 = 0;
    // A table that is already set, perhaps through another member of the group, ends the call
    // here. This keeps the in-place relocation below from running twice on one block.
    if (type >= type_count || type_word(rdram, char_type_anim_tables, type) != 0) return;
    const uint32_t owner = U32(fn::anim_group_owner(rdram, ctx, type));
    const vaddr block = U32(fn::asset_load(rdram, ctx, nullptr, 2u, anim_asset_dir, owner));
    // The table stays 0 after a failed load, so a later call for the type tries again.
    if (block == 0) {
        set_table(rdram, type, 0, 0);
        fn::anim_group_share(rdram, ctx, type);
        ctx->r2 = type_load::anims_failed;
        return;
    }
    const vaddr table = block + anim_header;
    // The three list offsets of the header become addresses; one that
    // points outside the asset is dropped.
    const vaddr end = loaded_block_end(rdram, block);
    for (uint32_t w = 0; w <= 8; w += 4) {
        const uint32_t offset = read_u32(rdram, block + w);
        if (offset == 0) continue;
        // Comparing offsets instead of sums avoids wrap-around: in a block of 0x400 bytes 0x3FC
        // passes and 0x400 is dropped.
        if (offset >= end - block) {
            std::fprintf(stderr, "[game] animation asset of type %u: list %u lies outside it\n", owner, w / 4);
            write_u32(rdram, block + w, 0);
            continue;
        }
        write_u32(rdram, block + w, block + offset);
        // Only the first list has entries to relocate, and they count from the table behind the
        // header, not from the block.
        if (w == 0) fn::model_list_relocate(rdram, ctx, into(block + offset), table);
    }
    write_u32(rdram, char_type_anim_tables + 4 * type, table);
    fn::anim_table_relocate(rdram, ctx, into(table), type);
    // Sharing comes last because it copies both the table address and the count just stored for
    // this type.
    fn::anim_group_share(rdram, ctx, type);
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(model_word_relocate, 0x1503D438, 0),
    GAME_FUNC(model_list_relocate, 0x1503D45C, 0),
    GAME_FUNC(anim_table_relocate, 0x1503D484, 0),
    GAME_FUNC(anim_group_share, 0x1503D510, 0),
    GAME_FUNC(anim_group_owner, 0x1503D5F0, 0),
    GAME_FUNC(char_type_load_anims, 0x1503D660, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes this one visible
// to other files.
extern const FunctionTable anim_table_functions = functions;

} // namespace game
