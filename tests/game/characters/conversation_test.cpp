// The conversation box on the real heap, with its texts downloaded from a
// synthetic asset tree and a recording dialogue box.
#include <gtest/gtest.h>

#include "character_fixture.h"
#include "game/audio/speech.h"
#include "game/characters/talk.h"
#include "game/dialogue/dialogue_box.h"
#include "game/dialogue/speech.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/heap.h"
#include "support/level_builder.h"
#include "support/library_copies.h"

namespace conversation_test {

using game::vaddr;
using test::AssetNode;
using test::Bytes;
namespace td = game::talk_data;

// Runs opening, watching, speech and closing for real, and fakes just the dialogue box and the
// sound calls. Heap use can thus be compared before and after, and what reached the box or the
// speaker can be read from the recorded calls.
class Conversation : public test::CharacterFixture {
protected:
    static constexpr vaddr box = 0x80701000;

    void SetUp() override {
        CharacterFixture::SetUp();
        enter(game::fn::asset_download.address, game::asset_download);
        enter(game::fn::talk_dialogue_close.address, game::talk_dialogue_close);
        enter(game::fn::talk_speech_next.address, game::talk_speech_next);
        enter(game::fn::talk_box_callback.address, game::talk_box_callback);
        // Every creation returns the same address, so tests can play the box's part by writing its
        // bytes at box + 0x14 and box + 0x15.
        neighbours.fake(game::fn::dialogue_box_create, box);
        neighbours.fake(game::fn::dialogue_box_destroy);
        neighbours.fake(game::fn::voice_stream_set_volume);
        neighbours.fake(game::fn::sound_play_speech);
        write_u8(td::language, 1);
        // The room number. 12 is a room where hearing the introduction is remembered; a later test
        // changes it to 41, where it is not.
        write_u32(0x800BE9F0, 12);
        test::AssetTreeBuilder tree;
        // Talk 5 and the introduction, 67, exist under the language set above. Talk 6 is left out
        // on purpose for the missing-asset test.
        tree.set({26, 1, 5}, AssetNode::plain(talk("Hello", {7, 0, 9})));
        tree.set({26, 1, 67}, AssetNode::plain(talk("Intro", {3})));
        cartridge.put_tree(tree.build());
        fakes->clear();
    }

    // Builds a talk asset as a table of two entries: the text with its ending zero, and the speech
    // ids as big-endian halfwords. The ids {7, 0, 9} take six bytes, and the count follows from
    // that length.
    static Bytes talk(const std::string& text, std::vector<uint16_t> ids) {
        Bytes t(text.begin(), text.end());
        t.push_back(0);
        Bytes s;
        for (uint16_t id : ids) {
            s.push_back(static_cast<uint8_t>(id >> 8));
            s.push_back(static_cast<uint8_t>(id));
        }
        return test::loaded_table({t, s});
    }
    std::string text_at(vaddr a) {
        std::string s;
        // Stops at the first zero byte, so it also proves that a joined text is properly ended.
        for (uint8_t b; (b = read_u8(a)) != 0; a++) s.push_back(static_cast<char>(b));
        return s;
    }
    // The talk number is passed through memory and the mode as an argument, so the byte must be
    // written before the call.
    void open(uint8_t id, uint32_t mode = 0) {
        write_u8(td::talk_kind, id);
        call(game::talk_dialogue_open, mode);
    }
    std::vector<uint32_t> played() {
        std::vector<uint32_t> ids;
        for (const auto& c : neighbours.calls_to(game::fn::sound_play_speech)) ids.push_back(c.u32("clip"));
        return ids;
    }
};

TEST_F(Conversation, AMissingAssetOpensNothing) {
    const size_t before = live_blocks();
    open(6);
    EXPECT_EQ(read_u8(td::box_open), 0);
    EXPECT_EQ(U32(call(game::talk_dialogue_idle)), 1u);
    EXPECT_EQ(neighbours.count(game::fn::dialogue_box_create), 0u);
    // Whatever the failed download took must have been given back.
    EXPECT_EQ(live_blocks(), before);
}

// Follows one conversation through its whole life: open with the introduction, speak, lose the
// box, then open again without the introduction. The block count taken first must be reached again
// after each close.
TEST_F(Conversation, TheIntroductionComesFirstUntilHeardAndClosingFreesWhatOpeningTook) {
    const size_t before = live_blocks();
    test::watch_library_copies(neighbours);
    open(5);
    EXPECT_EQ(U32(call(game::talk_dialogue_idle)), 0u);
    EXPECT_EQ(text_at(read_u32(td::message + 4)), "Intro\xBDHello");
    // The two texts and the two speech lists go into their blocks by memcpy.
    const vaddr joined = read_u32(td::message + 4), ids = read_u32(td::speech_list);
    const auto copies = neighbours.calls_to(game::fn::memcpy);
    ASSERT_EQ(copies.size(), 4u);
    // "Intro" is copied without its zero, 5 bytes, which leaves byte 5 for the 0xBD. "Hello"
    // follows at 6 with its zero, 6 bytes. The lists are 2 bytes for one id and 6 bytes for three.
    const std::vector<std::vector<uint32_t>> copied{{joined, 5}, {joined + 6, 6}, {ids, 2}, {ids + 2, 6}};
    for (size_t i = 0; i < copies.size(); i++) EXPECT_EQ(copies[i].words({"destination", "length"}), copied[i]) << i;
    EXPECT_EQ(read_u8(td::speech_count), 4);
    EXPECT_EQ(read_u32(td::message) & 0x60, 0x60u);
    const auto created = neighbours.calls_to(game::fn::dialogue_box_create);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].u32("callback"), game::fn::talk_box_callback.address);
    // Each event 32 plays the next id; a 0 plays nothing but still counts.
    for (int i = 0; i < 5; i++) call(game::talk_box_callback, box, 0u, 32u);
    // Five events went to a list of four ids (3, 7, 0, 9), so the last had nothing left to play.
    // Event 31 must not advance the list either, and the index stays at 4.
    call(game::talk_box_callback, box, 0u, 31u);
    EXPECT_EQ(played(), (std::vector<uint32_t>{3, 7, 9}));
    for (const auto& c : neighbours.calls_to(game::fn::sound_play_speech)) {
        EXPECT_EQ(c.words({"volume", "balance"}), (std::vector<uint32_t>{32767, 64})) << "full volume, centred";
    }
    EXPECT_EQ(read_u8(td::speech_index), 4);

    write_u8(box + 0x15, 0);  // the box has gone
    // The watch notices that the box is gone and does the closing itself: it frees the blocks,
    // fades the speech and records the introduction as heard.
    call(game::talk_dialogue_watch);
    EXPECT_EQ(read_u8(td::box_open), 0);
    EXPECT_EQ(live_blocks(), before) << "the heap holds what it held before the open";
    const auto quietened = neighbours.calls_to(game::fn::voice_stream_set_volume);
    ASSERT_FALSE(quietened.empty());
    EXPECT_EQ(quietened.back().words({"volume", "fade"}), (std::vector<uint32_t>{0, 22050})) << "the speech fades out";
    EXPECT_EQ(read_u8(td::progress_byte) & 0x10, 0x10) << "the introduction was heard";

    open(5);
    EXPECT_EQ(text_at(read_u32(td::message + 4)), "Hello") << "no introduction once heard";
    EXPECT_EQ(read_u8(td::speech_count), 3);
    // Closing directly must free as much as closing through the watch.
    call(game::talk_dialogue_close);
    EXPECT_EQ(live_blocks(), before);
}

// The joined lists take exactly both lists' ids; the joined text both texts,
// the 0xBD between them and the end.
TEST_F(Conversation, TheJoinedBlocksHoldExactlyWhatIsJoined) {
    std::vector<uint32_t> sizes;
    // Notes the requested size and then passes the call on to the real heap, so the conversation
    // still gets usable blocks.
    neighbours.fake(game::fn::heap_alloc, [&sizes](uint8_t* r, recomp_context* c) {
        sizes.push_back(U32(c->r4));
        game::heap_alloc(r, c);
    });
    open(5);
    ASSERT_GE(sizes.size(), 2u);
    // The downloads allocate too, so just the last two requests are compared: 5 + 5 + 2 = 12 bytes
    // of text and 2 x 4 = 8 bytes of ids.
    EXPECT_EQ(std::vector<uint32_t>(sizes.end() - 2, sizes.end()), (std::vector<uint32_t>{5 + 5 + 2, 2 * (1 + 3)}))
        << "after the two downloads";
    call(game::talk_dialogue_close);
}

// The message record and the box: flags by the conversation's state, the
// record's fixed fields, the box's words.
TEST_F(Conversation, TheMessageRecordAndTheBoxTakeTheirFixedAndStatedValues) {
    // Replaces the fixture's tree so that talk 66 exists as well.
    test::AssetTreeBuilder tree;
    for (uint32_t id : {5u, 66u}) tree.set({26, 1, id}, AssetNode::plain(talk("Hello", {7, 0, 9})));
    tree.set({26, 1, 67}, AssetNode::plain(talk("Intro", {3})));
    cartridge.put_tree(tree.build());
    struct Row {
        const char* what;
        uint8_t id;
        uint32_t mode;
        bool heard, done, hold;
        uint32_t flags;
    };
    // The bits 0x60 appear for an introduction, for a talk not yet done and for mode 1, but not
    // while the box is held. Bit 0x80 comes with mode 1 and with talk 66.
    const Row rows[] = {
        {"an introduction", 5, 0, false, true, false, 0x38073},
        {"an introduction while the box is held", 5, 0, false, false, true, 0x38013},
        {"heard, not done", 5, 0, true, false, false, 0x38073},
        {"heard and done", 5, 0, true, true, false, 0x38013},
        {"mode 1, done", 5, 1, true, true, false, 0x380F3},
        {"talk 66, heard and done", 66, 0, true, true, false, 0x38093},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // Talk 66's done bit lies in the progress byte itself.
        write_u8(td::progress_byte, 0);
        // Talk 5 uses bit 0x20 of byte 0, talk 66 bit 0x04 of byte 8. As that byte is also the
        // progress byte, it is cleared before this write, and the heard bit is added afterwards
        // with an OR, giving 0x14 for talk 66.
        write_u8(td::done_bits + r.id / 8, r.done ? static_cast<uint8_t>(1u << (r.id % 8)) : 0);
        if (r.heard) write_u8(td::progress_byte, read_u8(td::progress_byte) | 0x10);
        write_u8(td::box_hold, r.hold);
        // A nonzero start value, so that the clearing done by the opening can be seen.
        write_u8(box + 0x14, 7);
        open(r.id, r.mode);
        EXPECT_EQ(read_u32(td::message), r.flags);
        EXPECT_EQ(read_u8(td::message + 8), 1);
        EXPECT_EQ(read_u16(td::message + 0x24), 0);
        EXPECT_EQ(read_u16(td::message + 0x26), 100) << "display time";
        EXPECT_EQ((std::vector<uint32_t>{read_u8(td::message + 0x28), read_u8(td::message + 0x29), read_u8(td::message + 0x2A),
                                         read_u8(td::message + 0x2B)}),
                  (std::vector<uint32_t>{0xFF, 0xFF, 0xFF, 0}));
        // The record holds the addresses of the three layout floats, not their values.
        for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(read_u32(td::message + 0x18 + 4 * i), td::layout + 4 * i);
        EXPECT_EQ((std::vector<float>{read_f32(td::layout), read_f32(td::layout + 4), read_f32(td::layout + 8)}),
                  (std::vector<float>{78, 48, 9}));
        const auto created = neighbours.calls_to(game::fn::dialogue_box_create);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].words({"id", "speaker", "creator", "callback", "record", "tag"}),
                  (std::vector<uint32_t>{0, 0, 0, game::fn::talk_box_callback.address, td::message, 0}));
        EXPECT_EQ(read_u8(box + 0x14), 0) << "the box's input byte";
        call(game::talk_dialogue_close);
    }
}

TEST_F(Conversation, TheIntroductionOnlyInModeZeroAndNotMarkedHeardInRooms41And46) {
    write_u32(0x800BE9F0, 41);
    // The introduction has not been heard, so mode 1 alone keeps it out.
    open(5, 1);
    EXPECT_EQ(text_at(read_u32(td::message + 4)), "Hello");
    EXPECT_EQ(read_u32(td::message) & 0x80, 0x80u) << "mode 1 flag";
    call(game::talk_dialogue_watch);
    EXPECT_EQ(read_u8(td::progress_byte) & 0x10, 0);
    open(5, 0);
    EXPECT_EQ(text_at(read_u32(td::message + 4)), "Intro\xBDHello") << "still to be heard";
    call(game::talk_dialogue_close);
}

TEST_F(Conversation, TheRememberedEntityIsMarkedDoneWhenTheBoxHasGone) {
    const vaddr entity = 0x80702000;
    // Both bytes start at 7 so that the final check can tell the state byte, which becomes 1, from
    // its neighbour, which must stay untouched.
    write_u8(entity + 0x14, 7);
    write_u8(entity + 0x15, 7);
    open(5);
    write_u32(td::talk_entity, entity);
    // While this byte is nonzero the watch must leave the entity, its pointer and the open flag as
    // they are.
    write_u8(box + 0x15, 1);  // still shown
    call(game::talk_dialogue_watch);
    EXPECT_EQ(read_u8(entity + 0x14), 7);
    EXPECT_EQ(read_u32(td::talk_entity), entity);
    EXPECT_EQ(read_u8(td::box_open), 1);

    write_u8(box + 0x15, 0);
    call(game::talk_dialogue_watch);
    EXPECT_EQ(read_u8(td::box_open), 0);
    EXPECT_EQ(read_u8(entity + 0x14), 1) << "its state byte";
    EXPECT_EQ(read_u8(entity + 0x15), 7);
    EXPECT_EQ(read_u32(td::talk_entity), 0u) << "forgotten";
}

} // namespace conversation_test
