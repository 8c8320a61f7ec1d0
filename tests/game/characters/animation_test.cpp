/*
 * Starts animations on a character or model instance and checks what is loaded, reset, blended or
 * left alone. The fixture builds a small asset tree in a fake cartridge, where each animation is a
 * header entry followed by its frame data, and an animation table whose entries name those
 * headers. A request goes from an animation id through the table to the header, which is copied
 * into the block. The animation that was playing may first be pushed into the block's previous
 * slots as the source of a blend. Read counters tell whether the cartridge was touched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "character_fixture.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_services.h"
#include "game/frame.h"
#include "game/host_hooks.h"
#include "game/kernel/standard_library.h"
#include "game/modes/scene_player.h"
#include "game/player/player_state.h"
#include "support/hook_recorder.h"
#include "support/record_dump.h"

namespace {

using game::vaddr;
using test::AssetNode;
using test::Bytes;
namespace cr = game::character_record;
namespace as = game::anim_state;
namespace cf = game::character_frame;

// Kept different from the group, which has no entry 12, so a load that used the type in place of
// anim_base_type would not find its header.
constexpr uint8_t type = 12;
constexpr uint8_t group = 5;

// An animation header: channels, frame count, bytes per frame, flags and
// turn step at their bytes, padded to `size` with a counting pattern.
Bytes header(uint8_t frames, uint8_t frame_bytes = 12, uint8_t flags = 0, uint8_t turn = 0, size_t size = 16) {
    Bytes h(size);
    // Fills every byte with a value that depends on its position, so a shifted or shortened copy
    // shows. The named bytes are written over it, which needs a size of at least 12.
    for (size_t i = 0; i < size; i++) h[i] = static_cast<uint8_t>(0x40 + i);
    h[1] = 3;
    h[3] = frames;
    h[5] = frame_bytes;
    h[7] = flags;
    h[0xB] = turn;
    return h;
}

// Animation ids of the type's table and the directory entries they name.
enum Id : uint32_t { walk, turn, still, longer, empty_header, dma, count_elsewhere, empty_entry, no_animation, ids };

// A character in slot 3 with an empty block and a full set of assets. Tests begin with nothing
// playing unless they start something first.
class CharacterAnimation : public test::CharacterFixture {
protected:
    void SetUp() override {
        CharacterFixture::SetUp();
        // Entries come in pairs: the animation with id n has its header at 2n and its frame data
        // at 2n + 1. The order of the headers must match the order of the ids.
        std::vector<AssetNode> anims;
        const Bytes headers[] = {header(20), header(30, 12, 0x20, 7), header(1, 0), header(40, 12, 0, 0, 600),
                                 Bytes{}, header(25, 12, 0, 0, 300), header(255)};
        for (const Bytes& h : headers) {
            anims.push_back(AssetNode::plain(h));
            anims.push_back(AssetNode::plain(Bytes(32, 0xF0)));
        }
        // Only the last group is filled. The tree is directory 2, then the group, then the entry,
        // and the returned map gives the cartridge address for each such path.
        std::vector<AssetNode> groups(group + 1, AssetNode::empty_entry());
        groups[group] = AssetNode::dir(anims);
        where = cartridge.put_tree(AssetNode::dir({AssetNode::empty_entry(), AssetNode::empty_entry(), AssetNode::dir(groups)}));

        // Each entry names a header, then optionally an end routine by index and an event list.
        // Entry 999 is the empty one, and 30000 means that the type has no such animation. Only
        // the first entry has events.
        table = anim_table(type, {{0, 1, 0x80123400}, {2, 2}, {4}, {6}, {8}, {10}, {12}, {999}, {30000}});
        // Words 1 and 2 of the routine table, the indices used by the first two animations. Index
        // 0 is used by the others.
        write_u32(game::anim_data::anim_end_routines + 4, 0x15550000);
        write_u32(game::anim_data::anim_end_routines + 8, 0x15550010);
        // The channel count of a cleared block is one more than this, so 18 in the checks below.
        write_u16(game::anim_data::char_joint_counts + 2 * type, 17);
        ch = character(3, type);
        block = data(as::size);
        write_u32(ch + cr::anim_state, block);
        write_u8(ch + cr::anim_base_type, group);
        // Allows blending. A character whose anim_blend is 0 starts its animations without one,
        // whatever the request says.
        write_u8(ch + cr::anim_blend, 1);
    }

    // Floats are passed as their bit patterns. The default asks for a blend of 5 frames, so any
    // test that expects a weight of 0 shows a blend being refused.
    void set(vaddr character, uint32_t id, float rate = 1.0f, float blend = 5.0f, float start = 0.0f, float loop = 0.0f,
             uint32_t hold = 0) {
        call(game::char_set_animation, character, id, game::float_bits(rate), game::float_bits(blend),
             game::float_bits(start), game::float_bits(loop), hold);
    }

    // Frame data address of the animation whose header is entry `asset`.
    uint32_t frames_of(uint32_t asset) { return where.at({2, group, asset + 1}); }
    // Short headers are read word by word and long ones by a transfer, so both have to be counted
    // to claim that nothing was read.
    size_t cartridge_reads() { return fakes->transfers().size() + fakes->word_reads(); }

    std::map<std::vector<uint32_t>, uint32_t> where;
    vaddr table = 0, ch = 0, block = 0;
};

// Two outcomes are kept apart. Most bad requests leave the playing animation exactly as it was. An
// entry of 30000 or more, or a missing table, instead clears the block and sets the id to 0xFFFF.
// Neither may read the cartridge.
TEST_F(CharacterAnimation, InvalidRequestsChangeNothingAndMissingAnimationsClear) {
    set(ch, walk);
    struct Row {
        const char* what;
        std::function<void()> arrange;
        uint32_t id;
        bool clears;
    };
    const Row rows[] = {
        {"id equal to the count", [] {}, ids, false},
        {"untyped character", [&] { write_u8(ch + cr::type, 0xFF); }, turn, false},
        {"no animation block", [&] { write_u32(ch + cr::anim_state, 0); }, turn, false},
        {"a type without animations", [&] { write_u16(game::anim_data::char_anim_counts + 2 * type, 0); }, turn, false},
        {"an empty entry", [] {}, empty_entry, false},
        {"a table whose first entry is empty", [&] { write_u16(table, 999); }, turn, false},
        {"an entry of 30000 or more", [] {}, no_animation, true},
        {"no table loaded", [&] { write_u32(game::character_data::char_anim_tables + 4 * type, 0); }, turn, true},
    };
    for (const Row& row : rows) {
        set(ch, walk);
        row.arrange();
        // Taken after the row's arrangement, so the fields the row itself spoiled do not count as
        // changes made by the request.
        const test::RecordSnapshot record(rdram, ch, cr::fields), state(rdram, block, as::fields);
        fakes->clear();
        set(ch, row.id);
        std::vector<std::string> changed = test::RecordSnapshot(rdram, ch, cr::fields).changed_since(record);
        for (const std::string& f : test::RecordSnapshot(rdram, block, as::fields).changed_since(state)) {
            changed.push_back("block " + f);
        }
        EXPECT_EQ(cartridge_reads(), 0u) << row.what;
        if (row.clears) {
            // 0xFFFF is the id of a character that plays nothing, and a data key of 0 says the
            // same in the block.
            EXPECT_EQ(read_u16(ch + cr::anim_id), 0xFFFF) << row.what;
            EXPECT_EQ(read_u32(block + as::data_key), 0u) << row.what;
            EXPECT_EQ(read_u8(block + as::channels), 18) << row.what << ": the type's joints + 1";
        } else {
            EXPECT_TRUE(changed.empty()) << row.what << ": " << ::testing::PrintToString(changed);
        }
        // Put the fixture back for the next row.
        write_u8(ch + cr::type, type);
        write_u32(ch + cr::anim_state, block);
        write_u16(game::anim_data::char_anim_counts + 2 * type, ids);
        write_u16(table, 0);
        write_u32(game::character_data::char_anim_tables + 4 * type, table);
    }
}

// The cast lock stops everybody, and free play releases only those outside the cast. Without the
// lock, free play makes no difference.
TEST_F(CharacterAnimation, AScenesCastIsMovedOnlyByTheScene) {
    const vaddr other = character(4, type);
    write_u32(other + cr::anim_state, data(as::size));
    write_u8(other + cr::anim_base_type, group);
    // Puts ch in the scene's cast and leaves the other character out, by comparing the address
    // passed in r4.
    neighbours.fake(game::fn::scene_has_character, [&](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) == ch ? 1 : 0; });
    struct Row {
        uint8_t lock, free_play;
        bool cast_moves, other_moves;
    };
    for (const Row& row : {Row{0, 0, true, true}, {1, 0, false, false}, {1, 1, false, true}, {0, 1, true, true}}) {
        // Both ids are put back to 0xFFFF for each row. Otherwise the id left by an earlier row
        // would read as a successful move.
        write_u16(ch + cr::anim_id, 0xFFFF);
        write_u16(other + cr::anim_id, 0xFFFF);
        write_u8(cf::scene_cast_lock, row.lock);
        write_u8(cf::scene_free_play, row.free_play);
        set(ch, turn);
        set(other, turn);
        EXPECT_EQ(read_u16(ch + cr::anim_id) == turn, row.cast_moves) << int(row.lock) << int(row.free_play);
        EXPECT_EQ(read_u16(other + cr::anim_id) == turn, row.other_moves) << int(row.lock) << int(row.free_play);
    }
}

TEST_F(CharacterAnimation, TheTraceSeesCharacterIdAndCallerFirst) {
    write_u8(ch + cr::type, 0xFF);  // refused: the trace still runs
    test::HookRecorder trace(game::hooks::anim_trace);
    // A recognisable return address of the caller's own. The trace must see the address passed to
    // start_animation instead, and this one must be back in r31 afterwards.
    ctx.r31 = 0x80001234;
    game::start_animation(rdram, &ctx, 0x1505E874, ch, {turn, 2.0f});
    ASSERT_EQ(trace.count(), 1u);
    EXPECT_EQ(U32(trace.calls()[0].r4), ch);
    EXPECT_EQ(U32(trace.calls()[0].r5), uint32_t{turn});
    EXPECT_EQ(U32(trace.calls()[0].r31), 0x1505E874u) << "the hand-written caller";
    EXPECT_EQ(U32(ctx.r31), 0x80001234u) << "the caller's own ra is kept";
}

// Every field the start should reset is planted with another value first. The reaction fields sit
// in the player state, which is touched only for slots below the player count.
TEST_F(CharacterAnimation, AStartLoadsTheHeaderAndResetsThePerAnimationState) {
    const vaddr ps = data(game::player_state::size);
    write_u32(ch + cr::player_state, ps);
    write_u8(ps + game::player_state::reaction_mark, 9);
    write_u8(ps + game::player_state::reaction_absorb, 8);
    write_u16(ps + game::player_state::reaction_ticks, 7);
    write_s8(game::character_data::player_count, 4);  // slot 3 is a player slot
    write_u32(ch + cr::state_flags, 0xFFFFFFFF);
    write_u8(ch + cr::anim_flags, 0x01);
    write_u8(ch + cr::wall_hit_key, 7);
    write_u8(ch + cr::anim_event_next, 5);
    write_f32(ch + cr::anim_frame, 9.0f);
    fakes->clear();
    set(ch, walk, 1.5f, 5.0f, 2.0f, 4.0f);
    EXPECT_EQ(read_u16(ch + cr::anim_id), uint32_t{walk});
    EXPECT_EQ(read_f32(ch + cr::anim_rate), 1.5f);
    EXPECT_EQ(read_u32(ch + cr::anim_events), 0x80123400u);
    EXPECT_EQ(read_u8(ch + cr::anim_event_next), 0);
    // The character's copy of the frame goes to 0 although the block starts at 2.0. The advance is
    // what brings the two together.
    EXPECT_EQ(read_f32(ch + cr::anim_frame), 0.0f);
    EXPECT_EQ(read_u8(ch + cr::wall_hit_key), 0);
    EXPECT_EQ(read_u8(ch + cr::anim_flags), 0x02);
    // From all ones, clearing 0x30B leaves 0xFFFFFCF4. Bit 5 is then carried into bit 1 and
    // cleared itself, giving 0xFFFFFCD6.
    EXPECT_EQ(read_u32(ch + cr::state_flags), (0xFFFFFCF4u | 0x2u) & ~0x20u) << "0x30B cleared, bit 5 moved to bit 1";
    EXPECT_EQ(read_u8(ps + game::player_state::reaction_mark), 0);
    EXPECT_EQ(read_u8(ps + game::player_state::reaction_absorb), 0);
    EXPECT_EQ(read_u16(ps + game::player_state::reaction_ticks), 0);
    EXPECT_EQ(read_u16(block + as::anim), uint32_t{walk});
    EXPECT_EQ(read_f32(block + as::frame), 2.0f);
    EXPECT_EQ(read_f32(block + as::rate), 1.5f);
    EXPECT_EQ(read_f32(block + as::loop_frame), 4.0f);
    EXPECT_EQ(read_f32(block + as::frame_count), 20.0f);
    // The table entry holds index 1, and the start stores the address found there instead of the
    // index.
    EXPECT_EQ(read_u32(block + as::end_routine), 0x15550000u);
    EXPECT_EQ(read_u32(block + as::data_key), frames_of(0));
    EXPECT_EQ(read_bytes(block + as::header, 16), header(20));
    EXPECT_EQ(read_s16(block + as::blend_weight), 0) << "nothing was loaded: no blend";
    EXPECT_GT(fakes->word_reads(), 0u) << "a short header is read directly";
    EXPECT_TRUE(fakes->transfers().empty());

    // With an action held, bit 3 is left out of the cleared mask: 0x0F becomes 0x0C. Without the
    // hold the result would be 0x04.
    write_u8(ch + cr::action_hold, 1);
    write_u32(ch + cr::state_flags, 0x0000000F);
    set(ch, turn);
    EXPECT_EQ(read_u32(ch + cr::state_flags), 0x0000000Cu) << "a held action keeps bit 3";
    EXPECT_EQ(read_u8(ch + cr::loop_turn_step), 7);

    // A slot at or past the player count keeps the state it points to.
    write_s8(game::character_data::player_count, 3);
    write_u8(ps + game::player_state::reaction_mark, 9);
    write_u8(ps + game::player_state::reaction_absorb, 8);
    write_u16(ps + game::player_state::reaction_ticks, 7);
    set(ch, walk);
    EXPECT_EQ(read_u16(ch + cr::anim_id), uint32_t{walk});
    EXPECT_EQ(read_u8(ps + game::player_state::reaction_mark), 9);
    EXPECT_EQ(read_u8(ps + game::player_state::reaction_absorb), 8);
    EXPECT_EQ(read_u16(ps + game::player_state::reaction_ticks), 7);
}

TEST_F(CharacterAnimation, HeadersComeFromTheirDirectoryAndAreCutAtTheBlock) {
    struct Row {
        const char* what;
        Id id;
        bool own_directory;
        // A one-frame pose with no bytes per frame has no frame data to point at. Its key is 1,
        // which still counts as loaded because it is not 0.
        uint32_t data_key;  // 0: the frames entry
        float count;
        bool dma;
    };
    // Planted before the rows run, so the last row also shows that a plain type takes 255 as its
    // real count and ignores this value.
    write_f32(game::anim_data::type183_frame_count, 77.0f);
    const Row rows[] = {
        {"the default directory", turn, false, 0, 30, false},
        {"the character's own directory", turn, true, 0, 30, false},
        {"a later entry of the character's own directory", longer, true, 0, 40, true},
        {"a static pose", still, false, 1, 1, false},
        {"a 300-byte header by DMA", dma, false, 0, 25, true},
        {"a 600-byte header", longer, false, 0, 40, true},
        {"count 255 of a plain type", count_elsewhere, false, 0, 255, false},
    };
    for (const Row& row : rows) {
        // A directory of the character's own leads to the same headers here. What changes is the
        // route: with 0, the directory is found from anim_base_type.
        write_u32(ch + cr::anim_dir, row.own_directory ? where.at({2, group}) : 0);
        write_u16(ch + cr::anim_id, 0xFFFF);
        // Covers the header and the slot after it. If the start pushes the current header, it
        // copies the same pattern across, so only a load that runs past its own slot can change
        // the word checked at the end.
        for (uint32_t i = 0; i < 2 * as::header_size; i += 4) write_u32(block + as::header + i, 0xA5A5A5A5);
        fakes->clear();
        set(ch, row.id);
        const uint32_t asset = 2 * row.id;
        EXPECT_EQ(read_u32(block + as::data_key), row.data_key ? row.data_key : frames_of(asset)) << row.what;
        EXPECT_EQ(read_f32(block + as::frame_count), row.count) << row.what;
        EXPECT_EQ(fakes->transfers().size(), row.dma ? 1u : 0u) << row.what;
        if (row.dma) {
            // A header longer than the slot, such as the 600-byte one, is cut to the size of the
            // slot. A larger transfer would run into the previous header.
            EXPECT_LE(fakes->transfers()[0].size, as::header_size) << row.what;
        }
        EXPECT_EQ(read_u32(block + as::prev_header), 0xA5A5A5A5u) << row.what << ": the previous header is not overwritten";
    }
    write_u16(ch + cr::anim_id, 0xFFFF);
    // Only the type changes. anim_base_type still names group 5, so the same header with count 255
    // is loaded, and the different result comes from the type alone.
    write_u8(ch + cr::type, 183);
    anim_table(183, {{0}, {2}, {4}, {6}, {8}, {10}, {12}});
    set(ch, count_elsewhere);
    EXPECT_EQ(read_f32(block + as::frame_count), 77.0f) << "types 183 to 185";
    write_u16(ch + cr::anim_id, 0xFFFF);
    write_u8(ch + cr::type, 146);
    anim_table(146, {{0}, {2}, {4}, {6}, {8}, {10}, {12}});
    // Type 146 keeps a halfword per animation id, so the address moves on by two bytes for each
    // id.
    write_u16(game::anim_data::type146_frame_counts + 2 * count_elsewhere, 64);
    set(ch, count_elsewhere);
    EXPECT_EQ(read_f32(block + as::frame_count), 64.0f) << "type 146 by animation id";
}

// The animation playing before is not kept when the new header is empty. Both channel counts,
// current and previous, fall back to the type's 18.
TEST_F(CharacterAnimation, AnEmptyHeaderLeavesTheCharacterPlayingNothing) {
    set(ch, walk);
    set(ch, empty_header);
    EXPECT_EQ(read_u16(ch + cr::anim_id), 0xFFFF);
    EXPECT_EQ(read_u32(block + as::data_key), 0u);
    EXPECT_EQ(read_u8(block + as::channels), 18);
    EXPECT_EQ(read_u8(block + as::prev_channels), 18);
}

// Asking again for the animation that is playing does not reload or rewind it. The rate and the
// hold bit follow the request, while the start frame is ignored outside a scene.
TEST_F(CharacterAnimation, TheSameAnimationOnlyChangesRateAndHold) {
    set(ch, walk);
    // A frame other than the requested 3.0, so a rewind could not go unnoticed.
    write_f32(block + as::frame, 7.5f);
    const test::RecordSnapshot record(rdram, ch, cr::fields), state(rdram, block, as::fields);
    fakes->clear();
    set(ch, walk, 2.0f, 5.0f, 3.0f, 0.0f, 1);
    EXPECT_EQ(cartridge_reads(), 0u);
    EXPECT_EQ(test::RecordSnapshot(rdram, ch, cr::fields).changed_since(record), std::vector<std::string>{"anim_rate"});
    EXPECT_EQ(test::RecordSnapshot(rdram, block, as::fields).changed_since(state), (std::vector<std::string>{"anim", "rate"}));
    EXPECT_EQ(read_u16(block + as::anim), 0x8000u | walk);
    EXPECT_EQ(read_f32(block + as::frame), 7.5f);

    // The scene flag stays set for the rest of the test. In a scene the frame moves with a held
    // request, and the next request, which is not held, asks for 4.0 and leaves it at 3.0.
    write_u8(cf::scene_running, 1);
    set(ch, walk, 2.0f, 5.0f, 3.0f, 0.0f, 1);
    EXPECT_EQ(read_f32(block + as::frame), 3.0f) << "a held request in a scene sets the frame";
    set(ch, walk, 2.0f, 5.0f, 4.0f, 0.0f, 0);
    EXPECT_EQ(read_u16(block + as::anim), uint32_t{walk}) << "hold cleared";
    EXPECT_EQ(read_f32(block + as::frame), 3.0f);

    // Forces a full start although the id is unchanged, so the start frame counts again. The
    // request uses the flag up.
    write_u8(ch + cr::anim_restart, 1);
    set(ch, walk, 1.0f, 5.0f, 1.0f);
    EXPECT_EQ(read_f32(block + as::frame), 1.0f) << "a restart request starts it again";
    EXPECT_EQ(read_u8(ch + cr::anim_restart), 0);
}

// The weight belongs to the blend source and runs from 1023 down to 0. Going back to that source
// turns the blend round: 300 becomes 1023 - 300 = 723, and 700 becomes 323. For any other target a
// weight of 600 or more keeps the old source, and a smaller one pushes the current animation and
// starts at 1023.
TEST_F(CharacterAnimation, BlendsPushTheCurrentAnimationUnlessTheBlendIsHeavy) {
    struct Row {
        const char* what;
        int16_t weight;       // before the start
        uint16_t previous;    // the blend source before the start
        float blend;
        bool forced;
        int16_t expected;
        bool pushed;
    };
    const Row rows[] = {
        {"a fresh blend", 0, longer, 3.5f, false, 1023, true},
        {"back to the source reverses", 300, turn, 3.5f, false, 723, true},
        {"another source restarts the blend", 300, longer, 3.5f, false, 1023, true},
        {"a heavy blend keeps its source", 700, longer, 3.5f, false, 700, false},
        {"back to the source of a heavy blend", 700, turn, 3.5f, false, 323, true},
        {"no blend frames, light weight", 300, longer, 0.5f, false, 0, true},
        {"no blend frames, heavy weight", 700, longer, 0.5f, false, 0, false},
        {"a blend of exactly 600 keeps its source", 600, longer, 3.5f, false, 600, false},
        {"no blend frames, a weight of exactly 600", 600, longer, 0.5f, false, 0, false},
        {"a forced start", 0, longer, 3.5f, true, 0, true},
    };
    for (const Row& row : rows) {
        set(ch, walk);
        write_s16(block + as::blend_weight, row.weight);
        // Names only the id of the blend source. Whether it equals the requested animation decides
        // between reversing the blend and starting a new one.
        write_u16(block + as::prev_anim, row.previous);
        write_f32(block + as::frame, 6.0f);
        // Cleared for each row, so a step left by an earlier row cannot stand in for the one under
        // test.
        write_s16(block + as::blend_step, 0);
        if (row.forced) {
            // char_set_animation has no argument for a forced start, so this row calls the start
            // itself. Table entries are 8 bytes long. The current animation is still pushed, but
            // the weight and the step stay 0.
            call(game::anim_state_start, ch, table + 8 * turn, block, 0u, 1u, uint32_t{turn}, 0u, game::float_bits(1.0f),
                 game::float_bits(row.blend), 0u, 0u, 0u);
        } else {
            set(ch, turn, 1.0f, row.blend);
        }
        EXPECT_EQ(read_s16(block + as::blend_weight), row.expected) << row.what;
        EXPECT_EQ(read_u16(block + as::prev_anim), row.pushed ? uint32_t{walk} : uint32_t{row.previous}) << row.what;
        if (row.pushed) {
            EXPECT_EQ(read_f32(block + as::prev_frame), 6.0f) << row.what;
            EXPECT_EQ(read_u32(block + as::prev_data_key), frames_of(0)) << row.what;
            EXPECT_EQ(read_bytes(block + as::prev_header, 16), header(20)) << row.what;
        }
        // The step divides by the whole blend frames: 500 / 3, not 500 / 3.5.
        EXPECT_EQ(read_s16(block + as::blend_step), row.blend >= 1.0f && !row.forced ? 166 : 0) << row.what;
    }
    // A character with no frame update since its reset never blends.
    set(ch, walk);
    // A loaded animation and a request for 5 blend frames would normally give 1023. Only the
    // cleared anim_blend keeps the weight at 0.
    write_s16(block + as::blend_weight, 0);
    write_u8(ch + cr::anim_blend, 0);
    set(ch, turn, 1.0f, 5.0f);
    EXPECT_EQ(read_s16(block + as::blend_weight), 0);
}

// The start makes its push itself, the header bytes through bcopy: a
// replaced push routine changes no start.
TEST_F(CharacterAnimation, TheStartPushesByItselfAndCopiesTheHeaderWithBcopy) {
    set(ch, turn);
    write_f32(block + as::frame, 6.0f);
    write_f32(block + as::rate, 1.5f);
    // Recorded but without effect. Had the start relied on this routine, the previous slots below
    // would not be filled.
    neighbours.fake(game::fn::anim_state_push_previous);
    // Does the real copy as well as recording it, so both the arguments and the copied bytes can
    // be checked.
    neighbours.fake(game::fn::bcopy, [](uint8_t* r, recomp_context* c) { game::bcopy(r, c); });
    set(ch, walk);
    EXPECT_EQ(neighbours.count(game::fn::anim_state_push_previous), 0u);
    EXPECT_EQ(read_u16(block + as::prev_anim), uint32_t{turn});
    EXPECT_EQ(read_f32(block + as::prev_frame), 6.0f);
    EXPECT_EQ(read_f32(block + as::prev_rate), 1.5f);
    // The animation being pushed has its header at entry 2, so its frame data is entry 3.
    EXPECT_EQ(read_u32(block + as::prev_data_key), frames_of(2));
    EXPECT_EQ(read_bytes(block + as::prev_header, 16), header(30, 12, 0x20, 7));
    std::vector<std::vector<uint32_t>> copies;
    for (const auto& c : neighbours.calls_to(game::fn::bcopy)) {
        copies.push_back({c.address("source"), c.address("destination"), c.u32("length")});
    }
    // Exactly one copy, and always of the whole header slot, even though this header has only 16
    // bytes.
    EXPECT_EQ(copies, (std::vector<std::vector<uint32_t>>{{block + as::header, block + as::prev_header, as::header_size}}));
}

// The drawing code's own push: every current field into its previous slot,
// each planted apart so a swapped pair shows; the pose word stays.
TEST_F(CharacterAnimation, ThePushMovesEveryCurrentFieldIntoItsPreviousSlot) {
    neighbours.fake(game::fn::bcopy, [](uint8_t* r, recomp_context* c) { game::bcopy(r, c); });
    write_u16(block + as::anim, 0x8000 | 3);
    write_f32(block + as::frame, 6.5f);
    write_f32(block + as::rate, 1.25f);
    write_f32(block + as::frame_count, 40.0f);
    write_f32(block + as::loop_frame, 2.5f);
    write_u32(block + as::data_key, 0x80123456);
    // The two pose words differ, so the check can tell a moved word from one that stayed.
    write_u32(block + as::pose_word, 0x11111111);
    write_u32(block + as::prev_pose_word, 0x22222222);
    // A negative value, so that the byte is checked with its sign after the move.
    write_s8(block + as::pose_state, -7);
    Bytes current(as::header_size);
    // No two neighbouring bytes are alike, so a copy that starts at the wrong offset does not
    // match.
    for (uint32_t i = 0; i < as::header_size; i++) current[i] = static_cast<uint8_t>(7 * i + 1);
    for (uint32_t i = 0; i < as::header_size; i++) write_u8(block + as::header + i, current[i]);
    call(game::anim_state_push_previous, block);
    EXPECT_EQ(read_u16(block + as::prev_anim), 0x8000u | 3);
    EXPECT_EQ(read_f32(block + as::prev_frame), 6.5f);
    EXPECT_EQ(read_f32(block + as::prev_rate), 1.25f);
    EXPECT_EQ(read_f32(block + as::prev_frame_count), 40.0f);
    EXPECT_EQ(read_f32(block + as::prev_loop_frame), 2.5f);
    EXPECT_EQ(read_u32(block + as::prev_data_key), 0x80123456u);
    EXPECT_EQ(static_cast<int8_t>(read_u8(block + as::prev_pose_state)), -7);
    EXPECT_EQ(read_u32(block + as::prev_pose_word), 0x22222222u) << "the pose word is not moved";
    EXPECT_EQ(read_bytes(block + as::prev_header, as::header_size), current);
    const auto copies = neighbours.calls_to(game::fn::bcopy);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].words({"source", "destination", "length"}),
              (std::vector<uint32_t>{block + as::header, block + as::prev_header, as::header_size}));
}

TEST_F(CharacterAnimation, AModelInstanceStartsByGroupAndIndex) {
    // Model instances name the header 2 x index in directory 10 of a group.
    std::vector<AssetNode> anims = {AssetNode::plain(header(8)), AssetNode::plain(Bytes(16, 1)), AssetNode::plain(header(9)),
                                    AssetNode::plain(Bytes(16, 2)), AssetNode::plain(Bytes{}), AssetNode::plain(Bytes(16, 3))};
    std::vector<AssetNode> groups(3, AssetNode::empty_entry());
    groups[2] = AssetNode::dir(anims);
    // Directory 10 must exist as an index, hence 11 entries. The characters' headers are under
    // directory 2 instead.
    std::vector<AssetNode> root(11, AssetNode::empty_entry());
    root[10] = AssetNode::dir(groups);
    const auto tree = cartridge.put_tree(AssetNode::dir(root));
    const vaddr instance = data(as::size);
    // There is no character and no table entry, so the index 1 and the group 2 are passed
    // directly. Index 1 leads to the header at entry 2, which has 9 frames, and to the frame data
    // at entry 3.
    call(game::anim_state_start, 0u, 0u, instance, 0u, 0u, 1u, 2u, game::float_bits(1.0f), 0u, 0u, 0u, 0u);
    EXPECT_EQ(read_f32(instance + as::frame_count), 9.0f);
    EXPECT_EQ(read_u32(instance + as::data_key), tree.at({10, 2, 3}));
    EXPECT_EQ(read_u32(instance + as::end_routine), 0u);
    // Uses the same instance again, so the key loaded by the first start has to be cleared. Index
    // 2 leads to the empty header at entry 4.
    call(game::anim_state_start, 0u, 0u, instance, 0u, 0u, 2u, 2u, game::float_bits(1.0f), 0u, 0u, 0u, 0u);
    EXPECT_EQ(read_u32(instance + as::data_key), 0u) << "no header: nothing loaded";
}

} // namespace
