/*
 * Checks how a character record is taken out of play and what it gives back, then how attach sets
 * and model copies are made and undone. CharacterRemoval is the base fixture, logging the order in
 * which removals finish; the fixtures derived from it add a type's shared heap blocks, an owner
 * with attach sets, or a shared model. Tests plant raw fields, call a game routine, then look at
 * the record, at the calls the fakes recorded, and at ledger(), which maps allocated heap blocks
 * to their tags. A block missing from the ledger was freed; one tagged 3 or 4 was handed over and
 * is still allocated.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "character_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/characters/char_type_info.h"
#include "game/characters/character_frame.h"
#include "game/characters/expressions.h"
#include "game/characters/placements.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/model_parts.h"
#include "game/emitters/afterimages.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/player/frame_pass.h"
#include "game/player/player_state.h"
#include "support/hook_recorder.h"

namespace removal_test {

using game::vaddr;
namespace cr = game::character_record;
namespace rp = game::room_placement;
namespace pd = game::placement_data;
namespace ld = game::character_life_data;
namespace ps = game::player_state;

// The type most characters here are created with. Per-type tables are indexed by it with their own
// entry width: 4 bytes for pointers, 2 for sizes and reference counts, 1 for use and hold counts.
constexpr uint8_t type = 12;

// Base fixture for the removal tests. The placement state table it plants holds one byte per
// placement, so placement 2 has its state at states + 2.
class CharacterRemoval : public test::CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        life_neighbours();
        // The first argument, in r4, is the character being removed. The sounds step comes after a
        // record's dependants have been dealt with, so logging it here gives the order in which
        // removals finish rather than the order in which they start.
        neighbours.fake(game::fn::sound_stop_character_all, [this](uint8_t*, recomp_context* c) { removed.push_back(U32(c->r4)); });
        states = data(8);
        write_u32(pd::placement_states, states);
    }

    // Creates a character owned by another. The owner byte holds the owner's slot plus 1, so that
    // 0 can mean no owner: an owner in slot 3 is stored as 4.
    vaddr owned_by(uint32_t slot, vaddr owner) {
        const vaddr r = character(slot, type);
        write_u8(r + cr::owner, static_cast<uint8_t>(game::slot_of_character(owner) + 1));
        return r;
    }

    vaddr states = 0;
    std::vector<vaddr> removed;  // in the order the removals finish
};

// The tree is slot 3 owning 5 and the player in slot 0, 5 owning 7, and the player owning 9.
// Removal finishes the deepest record first, giving 7, 5, 3. It stops at the player, who is kept,
// so 9 below the player is not reached either.
TEST_F(CharacterRemoval, DependantsGoDepthFirstWithTheSameModeAndPlayersStay) {
    const vaddr top = character(3, type);
    const vaddr child = owned_by(5, top);
    const vaddr grandchild = owned_by(7, child);
    const vaddr player = owned_by(0, top);
    // The player byte is what spares this record: it is owned by the removed character just as
    // slot 5 is, but it must only lose its owner.
    write_u8(player + cr::player, 0);
    const vaddr stranger = owned_by(9, player);
    // The top one carries object 2, held fast (bit 15), its holder byte set.
    const vaddr objects = data(160 * 3);
    write_u32(game::dbobjs, objects);
    write_u8(objects + 160 * 2 + 0x4E, 0x55);
    // The word comes to 0xB002. Its low bits name object 2, so with 160 bytes per object the
    // holder byte to be cleared is at 320 + 0x4E.
    write_u16(top + cr::platform, 0x8000 | 0x3000 | 2);
    call(game::char_remove, top, 1u);
    EXPECT_EQ(removed, (std::vector<vaddr>{grandchild, child, top}));
    std::vector<uint32_t> parts;
    // The parts release stands as the witness for the mode: a dependant removed with another mode
    // than its owner would be missing from this list.
    for (const auto& c : neighbours.calls_to(game::fn::char_parts_release)) parts.push_back(c.u32("slot"));
    EXPECT_EQ(parts, (std::vector<uint32_t>{7, 5, 3})) << "mode 1 all the way down";
    EXPECT_EQ(read_u8(objects + 160 * 2 + 0x4E), 0) << "the object it carried, held fast, is let go";
    for (vaddr r : {top, child, grandchild}) {
        EXPECT_EQ(read_u32(r + cr::class_word), 0u);
        EXPECT_EQ(read_u8(r + cr::type), 255) << "reset";
    }
    // Class word 4 is what the fixture's characters carry while in use; a removed record reads 0.
    EXPECT_EQ(read_u32(player + cr::class_word), 4u);
    EXPECT_EQ(read_u8(player + cr::owner), 0) << "only the owner byte goes";
    // The stranger's owner byte is 1, slot 0 plus 1, and still points to the player.
    EXPECT_EQ(read_u8(stranger + cr::owner), 1) << "owned by the player, not the removed one";

    // Sub-kinds 2 and 3 keep their dependants, which only lose the owner.
    for (uint8_t sub_kind : {uint8_t{2}, uint8_t{3}}) {
        // The log grows across calls, and slot 3 is used again for each sub-kind, so it has to be
        // emptied before the next removal is judged.
        removed.clear();
        const vaddr keeper = character(3, type);
        write_u8(keeper + cr::sub_kind, sub_kind);
        const vaddr kept = owned_by(5, keeper);
        call(game::char_remove, keeper, 0u);
        EXPECT_EQ(removed, std::vector<vaddr>{keeper}) << int(sub_kind);
        EXPECT_EQ(read_u32(kept + cr::class_word), 4u) << int(sub_kind);
        EXPECT_EQ(read_u8(kept + cr::owner), 0) << int(sub_kind);
    }
}

// A placement's state byte carries the slot plus 1 in its low bits and the spent mark in 0x80.
// Slot 4 therefore starts as 0x85. A plain removal drops the slot but keeps the mark, leaving
// 0x80, while mode 2, a respawning placement or a request-only one clears the byte to 0. The
// record's spawn_state is judged apart from it: the request-only row ends with state 0 and
// spawn_state 1.
TEST_F(CharacterRemoval, ThePlacementLearnsWhetherItMayCreateAgain) {
    struct Row {
        const char* what;
        uint16_t flags;
        bool with_record;
        uint32_t mode;
        uint8_t state;         // after; before: slot + 1 with the spent mark
        uint8_t spawn_state;   // the record's byte +2 after; before 0
    };
    const Row rows[] = {
        {"plain removal", 0, true, 0, 0x80, 1},
        {"mode 2 frees the placement", 0, true, 2, 0x00, 0},
        {"a respawning placement", rp::respawns, true, 0, 0x00, 0},
        {"a request-only placement", rp::request_only, true, 1, 0x00, 1},
        {"no placement record", 0, false, 0, 0x80, 0},
    };
    for (const Row& row : rows) {
        const vaddr p = data(rp::size);
        write_u16(p + rp::flags, row.flags);
        const vaddr r = character(4, type);
        write_u8(r + cr::placement, 2);
        // With a zero record pointer the placement number alone still leads to the state byte;
        // there is just no record to mark, so spawn_state stays 0.
        write_u32(r + cr::placement_rec, row.with_record ? p : 0);
        write_u8(states + 2, 5 | 0x80);
        call(game::char_remove, r, row.mode);
        EXPECT_EQ(read_u8(states + 2), row.state) << row.what;
        EXPECT_EQ(read_u8(p + rp::spawn_state), row.spawn_state) << row.what;
    }
    // Even mode 2, which would free a placement, must leave the table alone when the character has
    // none: the planted 7 is still there afterwards.
    const vaddr r = character(4, type);  // no placement: 255
    write_u8(states + 2, 7);
    call(game::char_remove, r, 2u);
    EXPECT_EQ(read_u8(states + 2), 7);
}

// Fills the block pointers of one character with real heap allocations and checks where each ends.
// Blocks taken with alloc appear in the ledger, which is what tells a freed block from one that
// was only given another tag.
TEST_F(CharacterRemoval, EveryBlockIsFreedOrHandedToTheLevelOnce) {
    write_u32(game::last_view_index, 1);
    const vaddr r = character(6, type);
    const vaddr freed[] = {alloc(12), alloc(32), alloc(32), alloc(32), alloc(48), alloc(game::anim_state::size), alloc(64)};
    write_u32(r + cr::variant_block, freed[0]);
    for (uint32_t i = 0; i < 3; i++) write_u32(r + cr::mesh_vertices + 4 * i, freed[1 + i]);
    write_u32(r + cr::removal_block, freed[4]);
    write_u32(r + cr::anim_state, freed[5]);
    write_u32(r + cr::look_state, freed[6]);
    // The PlayerState owns a block of its own. That block's address is kept inside the state, so
    // it has to be read and freed before the state itself goes.
    const vaddr state = alloc(ps::size), state_block = alloc(40);
    write_u32(r + cr::player_state, state);
    write_u32(state + ps::owned_block, state_block);
    // Lights and the light state are not freed at once: they stay allocated and change to tag 4.
    const vaddr lights[2] = {alloc(96), alloc(96)}, light_state = alloc(16);
    write_u32(r + cr::lights[0], lights[0]);
    write_u32(r + cr::lights[1], lights[1]);
    write_u32(r + cr::light_state, light_state);
    // A private model copy of the type is handed back with tag 3.
    const vaddr shared = data(64), copy = alloc(64);
    write_u32(ld::type_models + 4 * type, shared);
    write_u32(r + cr::models[0], copy);
    write_u32(r + cr::models[1], shared);
    // One use is counted for the shared model, held by models[1]. Releasing that word takes the
    // count from 1 to 0, while models[0] holds a private copy that was not counted and is only
    // tagged.
    write_u8(ld::model_use_counts + type, 1);

    call(game::char_remove, r, 0u);
    // Taken after the removal. Freed blocks are checked by their absence, handed-over ones with
    // at(), which throws if the block has been freed instead.
    const auto tags = ledger();
    for (vaddr block : freed) EXPECT_EQ(tags.count(block), 0u) << std::hex << block << " freed";
    EXPECT_EQ(tags.count(state), 0u);
    EXPECT_EQ(tags.count(state_block), 0u);
    EXPECT_EQ(tags.at(lights[0]), 4);
    EXPECT_EQ(tags.at(lights[1]), 4);
    EXPECT_EQ(tags.at(light_state), 4);
    EXPECT_EQ(tags.at(copy), 3);
    EXPECT_EQ(read_u8(ld::model_use_counts + type), 0);
    EXPECT_EQ(read_u32(r + cr::class_word), 0u);
}

// Each step's call in the order of the steps, seen through fakes of every
// routine the removal calls; the placement is settled before the first free.
TEST_F(CharacterRemoval, TheStepsRunInTheirOrder) {
    write_u32(game::last_view_index, 1);
    // Pairs each routine's address with the short name logged for it. Since all of them are
    // replaced by fakes, the made-up block addresses below are not handed to the real heap.
    const std::vector<std::pair<uint32_t, const char*>> steps = {
        {game::fn::char_group1_cleanup.address, "effects"},        {game::fn::object_broadcast_character.address, "broadcast"},
        {game::fn::char_type_data_release.address, "type data"},   {game::fn::char_remove_carried.address, "dependants"},
        {game::fn::char_release_platform.address, "platform"},     {game::fn::char_parts_release.address, "parts"},
        {game::fn::heap_free.address, "free"},                     {game::fn::object_destroy.address, "object"},
        {game::fn::heap_set_tag.address, "tag"},                   {game::fn::sound_stop_character_all.address, "sounds"},
        {game::fn::char_remove_all_attachments.address, "attachments"}, {game::fn::char_disown_children.address, "disown"},
        {game::fn::char_afterimage_remove.address, "afterimage"},  {game::fn::char_record_reset.address, "reset"},
    };
    std::vector<std::string> order;
    // 0xEE stands for not yet seen, so that only the first free samples the placement state.
    uint8_t state_at_first_free = 0xEE;
    for (const auto& [vram, name] : steps) {
        // The address and name are copied into each fake, while the log and the sampled state are
        // captured by reference and shared by all the fakes.
        neighbours.fake(vram, [&, vram = vram, name = name](uint8_t* rdram, recomp_context* c) {
            std::string line = name;
            if (vram == game::fn::heap_free.address || vram == game::fn::heap_set_tag.address) {
                // Frees and tags are logged with the low 16 bits of their block, so 0x80720003
                // appears as "free 3" and the order of single blocks can be read from the log.
                line += " " + std::to_string(U32(c->r4) & 0xFFFF);
                if (state_at_first_free == 0xEE && vram == game::fn::heap_free.address) state_at_first_free = game::read_u8(rdram, states + 2);
            }
            order.push_back(line);
        });
    }
    const vaddr r = character(6, type);
    write_u8(r + cr::placement, 2);
    write_u8(states + 2, 7 | 0x80);
    write_u32(r + cr::owned_object, 0x80710000);
    // The numbers at the ends of the addresses follow the expected order: 1 to 5 are freed, 6 to 8
    // are tagged, 9 and 10 are freed. Number 11, the block owned by the PlayerState, is planted
    // separately below.
    const std::pair<game::RecordField<uint32_t>, uint32_t> blocks[] = {
        {cr::variant_block, 0x80720001}, {cr::mesh_vertices, 0x80720002}, {cr::mesh_xz_bounds, 0x80720003},
        {cr::mesh_y_bounds, 0x80720004}, {cr::removal_block, 0x80720005}, {cr::lights[0], 0x80720006},
        {cr::lights[1], 0x80720007}, {cr::light_state, 0x80720008}, {cr::anim_state, 0x80720009},
        {cr::look_state, 0x8072000A},
    };
    for (const auto& [field, block] : blocks) game::store(rdram, r, field, block);
    const vaddr state = data(ps::size);
    write_u32(r + cr::player_state, state);
    write_u32(state + ps::owned_block, 0x8072000B);
    call(game::char_remove, r, 1u);
    // The state's address comes from data() and is not a chosen number, so its log line is built
    // from the address. It is freed near the end, after the afterimage step and before the record
    // is reset, well after the block it owns.
    const std::string ps_free = "free " + std::to_string(state & 0xFFFF);
    EXPECT_EQ(order, (std::vector<std::string>{"effects", "broadcast", "type data", "dependants", "platform", "parts", "free 1",
                                               "free 2", "free 3", "free 4", "free 5", "object", "tag 6", "tag 7", "tag 8",
                                               "free 9", "free 10", "free 11", "sounds", "attachments", "disown",
                                               "afterimage", ps_free, "reset"}));
    // The state was 0x87, slot 6 plus 1 with the spent mark. Seeing 0x80 at the first free shows
    // that the slot had been dropped by then.
    EXPECT_EQ(state_at_first_free, 0x80) << "the placement state before the frees";
}

// The type's shared data, planted as the loaders leave it: heap blocks with
// the info record and table 16 bytes in, the model 56 bytes in.
class CharacterTypeData : public CharacterRemoval {
protected:
    // Builds on the base set-up because alloc and the placement table must exist first. The tables
    // get addresses inside the blocks, 16 or 56 bytes past the start, so a release has to step
    // back by the same distance to reach the block the heap knows.
    void SetUp() override {
        CharacterRemoval::SetUp();
        info_block = alloc(16 + 64);
        table_block = alloc(16 + 32);
        model_block = alloc(56 + 64);
        textures[0] = alloc(32);
        textures[1] = alloc(32);
        textures[2] = alloc(32);
        write_u32(game::character_data::char_type_info + 4 * type, info_block + 16);
        write_u32(game::character_data::char_anim_tables + 4 * type, table_block + 16);
        write_u32(game::character_data::char_anim_tables + 4 * 13, table_block + 16);  // type 13 shares it
        write_u32(ld::type_models + 4 * type, model_block + 56);
        write_u32(ld::texture_blocks + 4 * type, textures[0]);
        write_u32(ld::texture_blocks_b + 4 * type, textures[1]);
        write_u32(ld::texture_blocks_c + 4 * type, textures[2]);
    }
    // True when the type's info and table were handed over with tag 3 and its first and third
    // textures were freed. The info pointer is tested first; once it is zero, at() expects both
    // blocks to be still allocated and throws if they are not. The second texture block is left
    // out, since it depends on the first, and so is the model, which has its own rule.
    bool released() {
        const auto tags = ledger();
        return read_u32(game::character_data::char_type_info + 4 * type) == 0 && tags.at(info_block) == 3 &&
               tags.at(table_block) == 3 && tags.count(textures[0]) == 0 && tags.count(textures[2]) == 0;
    }
    vaddr info_block = 0, table_block = 0, model_block = 0, textures[3] = {};
};

// Two characters share type 12, so removing the first must leave the type's data alone and
// removing the second must release it.
TEST_F(CharacterTypeData, TheLastCharacterOfATypeReleasesItsData) {
    const vaddr first = character(4, type), second = character(5, type);
    call(game::char_remove, first, 0u);
    EXPECT_FALSE(released());
    EXPECT_EQ(ledger().at(info_block), 1) << "the other character keeps the info";
    EXPECT_NE(ledger().count(textures[0]), 0u);
    call(game::char_remove, second, 0u);
    EXPECT_TRUE(released());
    EXPECT_EQ(read_u32(game::character_data::char_anim_tables + 4 * type), 0u);
    // Type 13 was given the same table pointer. Clearing just the entry of type 12 would leave
    // type 13 pointing to a block that now belongs to the level.
    EXPECT_EQ(read_u32(game::character_data::char_anim_tables + 4 * 13), 0u) << "the sharing type loses it too";
    EXPECT_EQ(ledger().count(textures[1]), 0u);
    // Removing the last character does not free the model; char_type_assets_collect does that when
    // the type's hold count runs out.
    EXPECT_EQ(ledger().at(model_block), 1) << "the model waits for its hold count";
}

// The second texture block goes only with the first; the third goes on its
// own whenever it is there.
TEST_F(CharacterTypeData, TheSecondTextureBlockGoesOnlyWithTheFirst) {
    write_u32(ld::texture_blocks + 4 * type, 0);
    call(game::char_remove, character(4, type), 0u);
    // The pieces are checked one by one because released() cannot be true here: textures[0] is
    // still allocated, as only its pointer was taken out of the table.
    const auto tags = ledger();
    EXPECT_EQ(tags.count(textures[1]), 1u) << "kept: no first block";
    EXPECT_EQ(read_u32(ld::texture_blocks_b + 4 * type), textures[1]);
    EXPECT_EQ(tags.count(textures[2]), 0u) << "the third is freed";
    EXPECT_EQ(read_u32(ld::texture_blocks_c + 4 * type), 0u);
    EXPECT_EQ(tags.at(info_block), 3) << "the rest of the type's data goes as before";
}

// A sub-kind 2 character of the same type does not count as a user, so the data goes although slot
// 5 is still occupied.
TEST_F(CharacterTypeData, ACharacterOfSubKind2KeepsNothingAlive) {
    const vaddr first = character(4, type), other = character(5, type);
    write_u8(other + cr::sub_kind, 2);
    call(game::char_remove, first, 0u);
    EXPECT_TRUE(released());
}

// A list of two types: each entry is kept by any other character listing
// it; an unused entry hands back its info and table, and lets go the
// textures of the removed character's own type, not its own.
TEST_F(CharacterTypeData, EachEntryOfAVariantListIsReleasedOnItsOwn) {
    // Types 20 and 30 join type 12 so that one list entry can be shared while the others differ.
    constexpr uint8_t second = 20, other_type = 30;
    const vaddr info2 = alloc(16 + 64), table2 = alloc(16 + 32), texture2 = alloc(32), texture_other = alloc(32);
    write_u32(game::character_data::char_type_info + 4 * second, info2 + 16);
    write_u32(game::character_data::char_anim_tables + 4 * second, table2 + 16);
    write_u32(ld::type_models + 4 * second, data(64));
    write_u32(ld::texture_blocks + 4 * second, texture2);
    write_u32(ld::type_models + 4 * other_type, data(64));
    write_u32(ld::texture_blocks + 4 * other_type, texture_other);
    // Gives a character a two-byte list of types and its length.
    const auto list_of = [this](vaddr ch, uint8_t a, uint8_t b) {
        const vaddr list = data(4);
        write_u8(list, a);
        write_u8(list + 1, b);
        write_u32(ch + cr::variants, list);
        write_u8(ch + cr::variant_count, 2);
    };
    // The lists are {12, 20} and {30, 20}. Removing the first character leaves 12 without a user,
    // so its data goes, while 20 is still listed by the other and keeps its info and table.
    const vaddr c = character(4, type), other = character(5, other_type);
    list_of(c, type, second);
    list_of(other, other_type, second);
    call(game::char_remove, c, 0u);
    EXPECT_TRUE(released()) << "its first entry, used by nobody else";
    EXPECT_EQ(ledger().at(info2), 1) << "the second, listed by the other character, stays";
    EXPECT_EQ(ledger().at(table2), 1);
    EXPECT_EQ(read_u32(game::character_data::char_type_info + 4 * second), info2 + 16);

    // A third character keeps the other's own first entry: its textures go
    // only by the second, now unused.
    character(6, other_type);
    // The list here is {30, 20}. Slot 6 is of type 30 and keeps that entry; 20 has no user left
    // and is released. The textures that go with it are those of type 30, the removed character's
    // own, although slot 6 still has that type.
    call(game::char_remove, other, 0u);
    EXPECT_EQ(ledger().at(info2), 3);
    EXPECT_EQ(ledger().at(table2), 3);
    EXPECT_EQ(read_u32(game::character_data::char_type_info + 4 * second), 0u);
    EXPECT_EQ(read_u32(game::character_data::char_anim_tables + 4 * second), 0u);
    EXPECT_EQ(ledger().count(texture_other), 0u) << "the remover's own type's textures";
    EXPECT_EQ(ledger().count(texture2), 1u) << "not the entry's";
}

// A run-out hold count clears the type's model from every entry of every
// list, and hands back the rest of the entries that are of the type.
TEST_F(CharacterTypeData, ARunOutModelLeavesEveryEntryThatHeldIt) {
    // The character is of type 30 and its list is {30, 12}. Each entry has two model words, so
    // type 12, the second entry, owns models[2] and models[3].
    constexpr uint8_t first_type = 30;
    const vaddr ch = character(4, first_type), list = data(4), own = data(64), copy = alloc(64);
    write_u8(list, first_type);
    write_u8(list + 1, type);
    write_u32(ch + cr::variants, list);
    write_u8(ch + cr::variant_count, 2);
    write_u32(ch + cr::models[0], own);
    write_u32(ch + cr::models[2], model_block + 56);
    write_u32(ch + cr::models[3], copy);
    // The model is freed only if the type has no texture block, so the one planted by the fixture
    // is taken out of the table.
    write_u32(ld::texture_blocks + 4 * type, 0);
    // A count of 1 runs out on the next collect call, which makes a single call enough.
    write_u8(ld::hold_counts + type, 1);
    call(game::char_type_assets_collect);
    EXPECT_EQ(ledger().count(model_block), 0u);
    // models[0] belongs to the entry for type 30 and must survive. models[2] held the freed model
    // and would dangle if it were kept; models[3] held a private copy, which is tagged and cleared
    // with it.
    EXPECT_EQ((std::vector<uint32_t>{read_u32(ch + cr::models[0]), read_u32(ch + cr::models[2]), read_u32(ch + cr::models[3])}),
              (std::vector<uint32_t>{own, 0, 0}));
    EXPECT_EQ(ledger().at(copy), 3) << "the entry's own copy goes with the level";
}

// A hold count of 2 lets the model live through the first collect call and frees it on the second.
// Both model words of the character point to it beforehand, so they have to be cleared together
// with the table entry.
TEST_F(CharacterTypeData, HoldCountsReleaseTheModelFrameByFrame) {
    const vaddr ch = character(4, type);
    write_u32(ch + cr::models[0], model_block + 56);
    write_u32(ch + cr::models[1], model_block + 56);
    write_u32(ld::texture_blocks + 4 * type, 0);  // textures not loaded as a block
    // Each reference takes 12 bytes, an address word followed by a texture number. The first names
    // a loaded texture, 40, whose count falls from 2 to 1. The second lies one below 0x10000000
    // and is passed over, so texture 41 keeps its 2.
    const vaddr refs = data(36);
    write_u32(refs, 0x10000000);
    write_u32(refs + 4, 40);
    write_u32(refs + 12, 0x0FFFFFFF);  // not a loaded texture
    write_u32(refs + 16, 41);
    write_u32(ld::texture_refs + 4 * type, refs);
    write_u16(ld::texture_ref_counts + 2 * type, 2);
    write_u8(game::assets::texture_slot_state + 40, 1);
    write_u8(game::assets::texture_ref_counts + 40, 2);
    write_u8(game::assets::texture_slot_state + 41, 1);
    write_u8(game::assets::texture_ref_counts + 41, 2);
    write_u8(ld::hold_counts + type, 2);
    // 255 is not counted down: after two calls it must still read 255, while type 12 has gone from
    // 2 to 0.
    write_u8(ld::hold_counts + 30, 255);

    call(game::char_type_assets_collect);
    EXPECT_EQ(read_u8(ld::hold_counts + type), 1);
    EXPECT_EQ(ledger().count(model_block), 1u);
    call(game::char_type_assets_collect);
    EXPECT_EQ(read_u8(ld::hold_counts + type), 0);
    EXPECT_EQ(ledger().count(model_block), 0u) << "freed";
    EXPECT_EQ(read_u32(ld::type_models + 4 * type), 0u);
    EXPECT_EQ(read_u32(ch + cr::models[0]), 0u);
    EXPECT_EQ(read_u8(game::assets::texture_ref_counts + 40), 1);
    EXPECT_EQ(read_u8(game::assets::texture_ref_counts + 41), 2);
    EXPECT_EQ(read_u8(ld::hold_counts + 30), 255) << "held for the room";

    // With its textures loaded as a block the model stays; the count still ends.
    const vaddr model = alloc(56 + 64);
    write_u32(ld::type_models + 4 * type, model + 56);
    write_u32(ld::texture_blocks + 4 * type, textures[0]);
    // Here the count runs from 1 to 0 again, but the texture block in the table keeps the model
    // allocated.
    write_u8(ld::hold_counts + type, 1);
    call(game::char_type_assets_collect);
    EXPECT_EQ(read_u8(ld::hold_counts + type), 0);
    EXPECT_EQ(ledger().count(model), 1u);
}

// Fixture for attach sets and the sub-characters they create. Its owner sits in slot 2, so records
// it owns carry owner byte 3, and its colours, scales and draw flags have distinct values that can
// be recognised when copied.
class AttachSets : public CharacterRemoval {
protected:
    void SetUp() override {
        CharacterRemoval::SetUp();
        owner = character(2, type);
        for (uint32_t i = 0; i < 3; i++) write_u8(owner + cr::colour_a[i], static_cast<uint8_t>(10 + i));
        write_u8(owner + cr::draw_flags, 0x1C);
        write_f32(owner + cr::scale_x, 2.0f);
        write_f32(owner + cr::scale_y, 3.0f);
        // The log is static and outlives a single test, so it is emptied before the hook is
        // installed.
        traced.clear();
        game::hooks::attach_trace.install(trace);
    }
    // The hook is a global setting; it is taken out before the base fixture is torn down so that
    // later tests do not run with it.
    void TearDown() override {
        game::hooks::attach_trace.install(nullptr);
        CharacterRemoval::TearDown();
    }

    // Set n's descriptors.
    void attach_set(uint32_t n, std::initializer_list<std::array<uint8_t, 16>> descriptors) {
        // The extra 16 bytes give even an empty set a descriptor address of its own, so that its
        // count of 0 is what makes it empty.
        const vaddr d = data(16 * static_cast<uint32_t>(descriptors.size()) + 16);
        uint32_t i = 0;
        for (const auto& bytes : descriptors) {
            for (uint32_t k = 0; k < 16; k++) write_u8(d + 16 * i + k, bytes[k]);
            i++;
        }
        // Sets are numbered from 1 and take 8 bytes each, the descriptor address first and the
        // count at +4: set 3 is written at 16.
        write_u32(ld::attach_sets + 8 * (n - 1), d);
        write_u8(ld::attach_sets + 8 * (n - 1) + 4, static_cast<uint8_t>(descriptors.size()));
    }

    // One call seen by the hook. Kind 1 is an attach and kind 2 a detach; a1 is the set number,
    // and for an attach a2 holds the speed as float bits.
    struct Trace {
        int kind;
        uint32_t a0, a1, a2, a3;
    };
    // A plain static function, as the hook takes a function pointer; that is why the log it fills
    // is static too.
    static void trace(uint8_t*, recomp_context* c, int kind) { traced.push_back({kind, U32(c->r4), U32(c->r5), U32(c->r6), U32(c->r7)}); }
    static inline std::vector<Trace> traced;
    vaddr owner = 0;
};

// The hook fires even though the set has no descriptors. Other tests rely on this, using empty
// sets to see which one was asked for without creating anything.
TEST_F(AttachSets, AnEmptySetMakesNothing) {
    attach_set(5, {});
    EXPECT_EQ(call(game::char_attach, owner, 5u, game::float_bits(1.0f), 0u), 0u);
    EXPECT_EQ(neighbours.count(game::fn::char_attachment_create), 0u);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].kind, 1);
    EXPECT_EQ(traced[0].a0, owner);
    EXPECT_EQ(traced[0].a1, 5u);
    EXPECT_EQ(traced[0].a2, game::float_bits(1.0f));
}

TEST_F(AttachSets, AttachmentDescriptorsBecomeAttachmentRecords) {
    // Byte 3 is the kind: 2 in the first descriptor and 1 in the second, both leading to
    // attachment records. Bytes 0, 1, 4, 5 and 7 become the model, joint, byte4, matrix mode and
    // flags. Byte 6 is passed on for kind 2, whereas kind 1 sends -1 in its place.
    attach_set(3, {{7, 4, 9, 2, 5, 6, 8, 0x08, 1, 2, 3, 4, 5, 6, 14, 15}, {70, 40, 90, 1, 50, 60, 80, 0, 0, 0, 0, 0, 0, 0, 1, 2}});
    neighbours.fake(game::fn::char_attachment_create, 0x80123450u);
    EXPECT_EQ(U32(call(game::char_attach, owner, 3u, 0u, 0x77u)), 0x80123450u) << "the last record made";
    const auto made = neighbours.calls_to(game::fn::char_attachment_create);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].u32("model"), 7u);
    EXPECT_EQ(made[0].u32("joint"), 4u) << "the joint";
    EXPECT_EQ(made[0].u32("flags"), 8u) << "byte 7: the record's flags";
    EXPECT_EQ(made[0].u32("byte4"), 5u);
    EXPECT_EQ(made[0].u32("matrix_mode"), 6u);
    EXPECT_EQ(made[0].u32("lifetime"), 0x77u) << "char_attach's a3";
    EXPECT_EQ(made[0].u32("set"), 3u) << "the set";
    // Words past the recorded four: read them from the fake's stack.
    std::vector<uint32_t> late;
    // Arguments beyond the fourth lie on the stack, argument k (counted from 0) at sp + 4k. With k
    // running from 4 the read starts at sp + 0x20, the ninth argument. Five words per call make
    // ten in all, so late[7] is the second call's value for byte 6.
    neighbours.fake(game::fn::char_attachment_create, [&](uint8_t* r, recomp_context* c) {
        for (uint32_t k = 4; k < 9; k++) late.push_back(game::read_u32(r, U32(c->r29) + 0x10 + 4 * k));
        c->r2 = 0;
    });
    // The result is that of the last descriptor, so a failure there returns 0.
    EXPECT_EQ(call(game::char_attach, owner, 3u, 0u, 0x77u), 0u) << "the last creation failed";
    ASSERT_EQ(late.size(), 10u);
    EXPECT_EQ(late[0], 9u) << "byte 2";
    EXPECT_EQ(read_u8(late[1]), 1) << "bytes 8.. by address";
    EXPECT_EQ(late[2], 8u) << "kind 2 passes byte 6";
    EXPECT_EQ(late[3], 14u);
    EXPECT_EQ(late[4], 15u);
    EXPECT_EQ(late[7], 0xFFFFFFFFu) << "other kinds pass -1";
}

TEST_F(AttachSets, SubCharactersAreOwnedAndBoundToAJoint) {
    const vaddr info = data(64);
    write_u32(game::character_data::char_type_info + 4 * 40, info);
    // Two different heights, so the checks can tell which is used where: 9 becomes type_height,
    // while 25 goes into the mesh radius.
    write_u16(info + game::char_type_info::fixed_height, 25);
    write_u16(info + game::char_type_info::height_value, 9);
    anim_table(40, {{0}, {2}});
    write_u32(game::last_view_index, 1);
    // Kind 0 in byte 3 makes a sub-character: byte 0 is its type, byte 1 the joint, byte 2 the
    // class word, byte 4 its flags, byte 5 whether the owner's scale is copied, and byte 6 the
    // animation to start. The two differ in joint, flags and scale copying.
    attach_set(8, {{40, 6, 33, 0, 0x03, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {40, 7, 33, 0, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    test::HookRecorder anims(game::hooks::anim_trace);
    call(game::char_attach, owner, 8u, game::float_bits(0.5f), 0u);
    // New sub-characters take the lowest free slots. The owner is in slot 2, so these two land in
    // 0 and 1.
    const vaddr copied = game::character_of_slot(0), plain = game::character_of_slot(1);
    for (vaddr r : {copied, plain}) {
        EXPECT_EQ(read_u32(r + cr::class_word), 33u);
        EXPECT_EQ(read_u8(r + cr::type), 40);
        EXPECT_EQ(read_f32(r + cr::type_height), 9.0f) << "the type set up on the sub-character's own slot";
        // Ids count down from 255 with the slot: slot 0 gets 255 and slot 1 gets 254.
        EXPECT_EQ(read_u8(r + cr::id), 255 - game::slot_of_character(r));
        EXPECT_EQ(read_u8(r + cr::owner), 3);
        EXPECT_EQ(read_u8(r + cr::life), 1);
        EXPECT_EQ(read_u8(r + cr::hit_immunity), 255);
        EXPECT_EQ(read_u8(r + cr::default_key), 1);
        EXPECT_EQ(read_u8(r + cr::sub_mark), 1);
        EXPECT_EQ(read_u8(r + cr::draw_flags), 0x0C) << "the owner's without bit 0x10";
        EXPECT_EQ(read_u8(r + cr::colour_a[2]), 12);
        EXPECT_NE(read_u32(r + cr::lights[1]), 0u);
        EXPECT_EQ(read_u8(r + cr::light_count), 1);
        EXPECT_NE(read_u32(r + cr::anim_state), 0u);
    }
    EXPECT_EQ(read_u32(copied + cr::link_arg), 6u);
    EXPECT_EQ(read_f32(copied + cr::scale_y), 3.0f) << "copied from the owner";
    EXPECT_EQ(read_f32(plain + cr::scale_x), 1.0f) << "copy 0: scale 1.0 whatever the owner's";
    EXPECT_EQ(read_u32(copied + cr::flags) & 0x4000, 0x4000u);
    // 25 times scale_x, which is 2, gives 50; using scale_y would give 75.
    EXPECT_EQ(read_f32(copied + cr::mesh_radius), 50.0f) << "the type's height x the scale";
    EXPECT_EQ(read_u32(plain + cr::flags) & 0x4000, 0u);
    ASSERT_EQ(anims.count(), 2u);
    EXPECT_EQ(game::bits_float(anims.calls()[0].r6), 0.5f) << "the set's speed";
    EXPECT_EQ(U32(anims.calls()[0].r5), 1u) << "the first animation";

    // Detaching removes, for each sub-character descriptor, the first
    // character of its type when the character owns it.
    call(game::char_detach, owner, 8u);
    EXPECT_EQ(read_u32(copied + cr::class_word), 0u);
    EXPECT_EQ(read_u32(plain + cr::class_word), 0u) << "the second descriptor finds the second";
    EXPECT_EQ(traced.back().kind, 2);
    EXPECT_EQ(traced.back().a1, 8u);
    EXPECT_EQ(neighbours.calls_to(game::fn::char_remove_attachments).at(0).u32("set"), 8u);
}

// The bytes and the base scales a sub-character keeps, its light state, the
// words of its first animation, and a scene's cast lock held off only while
// the type is set up on it.
TEST_F(AttachSets, ASubCharacterKeepsItsWordsAndAScenesLockIsOffOnlyForItsSetUp) {
    const vaddr info = data(64);
    write_u32(game::character_data::char_type_info + 4 * 40, info);
    anim_table(40, {{0}, {2}});
    write_u32(game::last_view_index, 0);
    write_f32(owner + cr::base_scale_x, 1.25f);
    write_f32(owner + cr::base_scale_y, 1.75f);
    for (uint32_t i = 0; i < 3; i++) write_u8(owner + cr::colour_b[i], static_cast<uint8_t>(20 + i));
    neighbours.fake(game::fn::light_state_alloc, 0x80456780u);
    std::vector<uint8_t> locks;
    // Samples the cast lock from inside the two set-up routines, since after the call it is back
    // to 1 in either case and would not show whether it had been lifted.
    const auto lock_seen = [&](uint8_t*, recomp_context*) { locks.push_back(read_u8(game::character_frame::scene_cast_lock)); };
    neighbours.fake(game::fn::char_type_defaults_apply, lock_seen);
    neighbours.fake(game::fn::char_anim_state_init, lock_seen);
    struct Row {
        uint8_t scene, flags;
        uint32_t mode;
        uint8_t lock_during;
    };
    // With a scene running, the lock reads 0 during the set-up; without one it stays 1. Flags 0x02
    // give animation option 1, and 0x05, where that bit is clear, gives 0.
    for (const Row& row : {Row{1, 0x02, 1, 0}, Row{0, 0x05, 0, 1}}) {
        SCOPED_TRACE(int{row.scene});
        write_u8(game::character_frame::scene_running, row.scene);
        write_u8(game::character_frame::scene_cast_lock, 1);
        locks.clear();
        neighbours.clear_calls();
        // The arguments after the owner are the joint, the type, the sub_arg byte, the class word,
        // the flags, the copy-scale switch, the animation and its rate as float bits.
        const vaddr r = U32(call(game::char_sub_create, owner, 6u, 40u, 0x5Au, 33u, uint32_t{row.flags}, 1u, 2u,
                                 game::float_bits(0.5f)));
        EXPECT_EQ(read_u8(r + cr::sub_arg), 0x5A);
        EXPECT_EQ(read_u8(r + cr::sub_flags), row.flags);
        EXPECT_EQ(read_u8(r + cr::catch_flags), 1) << "the copy-scale byte";
        EXPECT_EQ(read_f32(r + cr::scale_x), 2.0f);
        EXPECT_EQ(read_f32(r + cr::scale_y), 3.0f);
        EXPECT_EQ(read_f32(r + cr::base_scale_x), 1.25f);
        EXPECT_EQ(read_f32(r + cr::base_scale_y), 1.75f);
        EXPECT_EQ(read_u8(r + cr::colour_b[1]), 21);
        EXPECT_EQ(read_u32(r + cr::light_state), 0x80456780u);
        const auto started = neighbours.calls_to(game::fn::char_anim_state_init);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].address("character"), r);
        EXPECT_EQ(started[0].words({"anim", "option"}), (std::vector<uint32_t>{2, row.mode})) << "flag 0x02 as 0 or 1";
        EXPECT_EQ(started[0].f32("rate"), 0.5f);
        EXPECT_EQ(locks, (std::vector<uint8_t>{row.lock_during, row.lock_during}));
        EXPECT_EQ(read_u8(game::character_frame::scene_cast_lock), 1) << "set again after the set-up";
    }
}

// Slot 1 is the first character of type 40, but its owner byte is 9, not 3. Detaching then gives
// up on that descriptor: it does not search on to slot 7, which this owner does own, so both stay.
TEST_F(AttachSets, DetachingLeavesAnotherOwnersFirstCharacter) {
    attach_set(4, {{40, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    const vaddr others = character(1, 40), mine = character(7, 40);
    write_u8(others + cr::owner, 9);
    write_u8(mine + cr::owner, 3);
    call(game::char_detach, owner, 4u);
    EXPECT_EQ(read_u32(others + cr::class_word), 4u);
    EXPECT_EQ(read_u32(mine + cr::class_word), 4u);
}

TEST_F(AttachSets, SetupCodesSetPartBitsOrAttachSets) {
    // The sets are empty, so a code that attaches one leaves a trace entry and no records.
    for (uint32_t n : {118u, 119u, 120u}) attach_set(n, {});
    struct Row {
        uint32_t code;
        uint32_t before, after;
        uint32_t set;  // attached, 0 none
    };
    // Codes 17 to 32 put in a whole new value, as 0xFF turning into 0x3A shows. Codes 9 and 15 add
    // bit 0x02 to what is there (0x41 becomes 0x43), and 15 also attaches set 119. Codes 13 and 14
    // attach a set and leave the bits alone; the remaining ones change nothing here.
    const Row rows[] = {
        {17, 0xFF, 0x3A, 0}, {18, 0, 0x38, 0}, {20, 0, 0x18, 0}, {21, 0, 0x36, 0}, {27, 0, 0x0E, 0},
        {28, 0, 0x0C, 0},    {29, 0, 0x0A, 0}, {32, 0, 0x14, 0}, {9, 0x41, 0x43, 0}, {15, 0x40, 0x42, 119},
        {13, 0x40, 0x40, 118}, {14, 0x40, 0x40, 120}, {12, 0x40, 0x40, 0}, {8, 0x40, 0x40, 0}, {39, 0x40, 0x40, 0},
    };
    for (const Row& row : rows) {
        traced.clear();
        write_u32(owner + cr::part_flags, row.before);
        call(game::func_15083384, owner, row.code);
        EXPECT_EQ(read_u32(owner + cr::part_flags), row.after) << row.code;
        EXPECT_EQ(traced.empty() ? 0u : traced[0].a1, row.set) << row.code;
    }
    call(game::func_15083384, owner, 37u);  // no PlayerState: nothing
    const vaddr state = data(ps::size);
    write_u32(owner + cr::player_state, state);
    // Code 38 acts on the PlayerState, not on the part flags, which is why the owner needs one by
    // now.
    call(game::func_15083384, owner, 38u);
    EXPECT_EQ(read_u8(state + ps::alt_anim_set), 1);
}

TEST_F(AttachSets, FaceSetsFollowTheFaceNumberAndSpeed) {
    attach_set(21, {});
    const vaddr faces = data(8);
    // Face numbers start at 1, so face 3 takes the third byte, 21. The speed is scaled by the
    // factor written below: 6 x 0.25 = 1.5.
    write_bytes(faces, {11, 12, 21, 13, 14});
    write_f32(ld::face_speed_factor, 0.25f);
    neighbours.fake(game::fn::char_expression_attach_sets, [&](uint8_t*, recomp_context* c) { c->r2 = faces; });
    call(game::char_face_attach, owner, 0u, 4u);
    EXPECT_TRUE(traced.empty()) << "face 0 is none";
    call(game::char_face_attach, owner, 3u, 6u);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].a1, 21u);
    EXPECT_EQ(traced[0].a2, game::float_bits(1.5f));
    // A null list must be caught before it is indexed; the trace then keeps its single entry from
    // the call above.
    neighbours.fake(game::fn::char_expression_attach_sets, 0);
    call(game::char_face_attach, owner, 3u, 6u);
    EXPECT_EQ(traced.size(), 1u) << "no list for this model";
}

// Fixture for sharing and copying a type's model. Each character has two model words, read here as
// a and b, which may point to the shared block or to a private copy. The use count goes up by one
// for each word that points to the shared block, not for each character.
class ModelCopies : public CharacterRemoval {
protected:
    void SetUp() override {
        CharacterRemoval::SetUp();
        shared = data(64);
        // Each word holds its own offset, so a copy can be recognised by its content: the word at
        // 60 reads 0xC0DE003C.
        for (uint32_t i = 0; i < 64; i += 4) write_u32(shared + i, 0xC0DE0000 + i);
        write_u32(ld::type_models + 4 * type, shared);
        write_u16(ld::model_copy_sizes + 2 * type, 4);  // 64 bytes
        placement = data(rp::size);
    }
    // The placement record is common to all characters made here, so each call also changes the
    // mode of those made before it. Run copy() on a character before making one with another mode.
    vaddr with_mode(uint32_t slot, uint8_t mode) {
        const vaddr r = character(slot, type);
        write_u8(placement + rp::draw_flags, mode);
        write_u32(r + cr::placement_rec, placement);
        return r;
    }
    uint8_t uses() { return read_u8(ld::model_use_counts + type); }
    // Returns 0 on success, including when nothing had to be done, and 1 when a copy could not be
    // allocated.
    uint32_t copy(vaddr r) { return U32(call(game::char_model_copy_alloc, r, 0u)); }
    vaddr a(vaddr r) { return read_u32(r + cr::models[0]); }
    vaddr b(vaddr r) { return read_u32(r + cr::models[1]); }

    vaddr shared = 0, placement = 0;
};

TEST_F(ModelCopies, TheOnlyUserTakesTheSharedBlockAndLaterUsersCopy) {
    // In mode 1 both words get the same block. The first character finds a count of 0 and takes
    // the shared block for both, making it 2; the second finds it in use and gets one private
    // copy, which leaves the count at 2.
    const vaddr first = with_mode(1, 1), second = with_mode(2, 1);
    EXPECT_EQ(copy(first), 0u);
    EXPECT_EQ(a(first), shared);
    EXPECT_EQ(b(first), shared);
    EXPECT_EQ(uses(), 2);
    EXPECT_EQ(copy(second), 0u);
    EXPECT_NE(a(second), shared);
    EXPECT_EQ(b(second), a(second)) << "one copy for both words";
    EXPECT_EQ(ledger().at(a(second)), 1);
    EXPECT_EQ(read_u32(a(second) + 60), 0xC0DE003Cu) << "a copy of the shared block";
    EXPECT_EQ(uses(), 2);

    // Releasing the copy tags it (through both words) and counts nothing.
    const vaddr private_copy = a(second);
    call(game::char_model_copy_release, second, 0u);
    EXPECT_EQ(ledger().at(private_copy), 3);
    EXPECT_EQ(uses(), 2);
    EXPECT_EQ(a(second), 0u);
    // Both words of the first character point to the shared block, so releasing them takes the
    // count from 2 to 0. The mode 2 case below depends on starting from there.
    call(game::char_model_copies_release, first);
    EXPECT_EQ(uses(), 0);

    // Mode 2: the first user shares A and copies B; mode 0 shares both.
    const vaddr third = with_mode(3, 2);
    // A takes the unused shared block and raises the count to 1. B then finds it in use and gets a
    // copy. The mode 0 character shares with both words regardless, taking the count from 1 to 3.
    EXPECT_EQ(copy(third), 0u);
    EXPECT_EQ(a(third), shared);
    EXPECT_NE(b(third), shared);
    EXPECT_NE(b(third), 0u);
    EXPECT_EQ(uses(), 1);
    const vaddr fourth = with_mode(4, 0);
    EXPECT_EQ(copy(fourth), 0u);
    EXPECT_EQ(b(fourth), shared);
    EXPECT_EQ(uses(), 3);
    EXPECT_EQ(copy(fourth), 0u) << "both words set: nothing more";
    EXPECT_EQ(uses(), 3);
}

TEST_F(ModelCopies, ModelZeroAndOwnersDecideTheMode) {
    // Model 0 always copies per word, whatever its placement says.
    write_u32(ld::type_models, shared);
    write_u16(ld::model_copy_sizes, 4);
    const vaddr zero = with_mode(1, 0);
    write_u8(zero + cr::type, 0);
    EXPECT_EQ(copy(zero), 0u);
    // Model 0 ends with one shared word and one copy, the mode 2 pattern, although its placement
    // says mode 0, which would have shared both.
    EXPECT_EQ(read_u8(ld::model_use_counts), 1);
    EXPECT_NE(b(zero), a(zero));

    // A sub-character takes its owner's placement.
    const vaddr owner = with_mode(2, 0);
    const vaddr sub = character(5, type);
    write_u8(sub + cr::owner, 3);
    write_u8(placement + rp::draw_flags, 0);
    const vaddr own = data(rp::size);
    write_u8(own + rp::draw_flags, 1);
    write_u32(sub + cr::placement_rec, own);
    EXPECT_EQ(copy(sub), 0u);
    EXPECT_EQ(a(sub), shared);
    EXPECT_EQ(b(sub), shared) << "mode 0 from the owner, not mode 1";
    EXPECT_EQ(read_u32(owner + cr::class_word), 4u);
}

TEST_F(ModelCopies, AFailedAllocationLeavesTheWordsEmpty) {
    const vaddr first = with_mode(1, 1);
    copy(first);
    // Fill the heap so a 64-byte copy no longer fits.
    while (game::heap::alloc(rdram, &ctx, {0x10000, game::heap::Owner::level, game::heap::Align::mode2,
                                           game::heap::Direction::lowest, game::heap::Policy::may_fail}) != 0) {
    }
    // The first loop takes large blocks until none fits; this one uses up the remaining gaps in
    // 16-byte steps. The may_fail policy makes a failed request return 0, which is what ends each
    // loop.
    while (game::heap::alloc(rdram, &ctx, {16, game::heap::Owner::level, game::heap::Align::mode2,
                                           game::heap::Direction::lowest, game::heap::Policy::may_fail}) != 0) {
    }
    // The count is 2, so mode 1 needs a private copy. When that fails both words stay zero and the
    // count is not raised.
    const vaddr second = with_mode(2, 1);
    EXPECT_EQ(copy(second), 1u);
    EXPECT_EQ(a(second), 0u);
    EXPECT_EQ(b(second), 0u);

    const vaddr third = with_mode(3, 2);
    EXPECT_EQ(copy(third), 1u) << "the count is nonzero: A needs a copy";
    EXPECT_EQ(a(third), 0u);
    EXPECT_EQ(uses(), 2);

    // B failing gives A back.
    write_u8(ld::model_use_counts + type, 0);
    // With the count put back to 0, A can share without an allocation and raises it to 1. B then
    // needs a copy, which fails, and A's share has to be undone: the word is cleared and the count
    // returns to 0.
    const vaddr fourth = with_mode(4, 2);
    EXPECT_EQ(copy(fourth), 1u);
    EXPECT_EQ(a(fourth), 0u);
    EXPECT_EQ(b(fourth), 0u);
    EXPECT_EQ(uses(), 0) << "A's share given back";
}

TEST_F(ModelCopies, ACopyForBThatFailsFreesAPrivateA) {
    // Both words of this character use the shared block, so the count is 2 and the later request
    // cannot simply share.
    const vaddr sharer = with_mode(1, 1);
    copy(sharer);
    // Has to be allocated before the heap is filled, or there would be no room for it.
    const vaddr own_copy = alloc(64);
    while (game::heap::alloc(rdram, &ctx, {0x10000, game::heap::Owner::level, game::heap::Align::mode2,
                                           game::heap::Direction::lowest, game::heap::Policy::may_fail}) != 0) {
    }
    while (game::heap::alloc(rdram, &ctx, {16, game::heap::Owner::level, game::heap::Align::mode2,
                                           game::heap::Direction::lowest, game::heap::Policy::may_fail}) != 0) {
    }
    // Mode 2 copies each word; A already holds its own copy.
    const vaddr c = with_mode(2, 2);
    write_u32(c + cr::models[0], own_copy);
    ASSERT_EQ(ledger().count(own_copy), 1u);
    // A is already set, so only B needs memory, and that request fails.
    EXPECT_EQ(copy(c), 1u);
    EXPECT_EQ(a(c), 0u);
    EXPECT_EQ(b(c), 0u);
    // Unlike a normal release, which tags a private copy with 3, undoing the failed request frees
    // it. The copy was not counted as a use of the shared block, so the count must stay at the
    // sharer's 2.
    EXPECT_EQ(ledger().count(own_copy), 0u) << "given back to the heap";
    EXPECT_EQ(uses(), 2) << "the shared block's count is not touched";
}

} // namespace removal_test
