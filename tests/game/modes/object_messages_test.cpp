/*
 * Sends messages to the listed objects through the game's broadcast routines and checks which
 * objects hear them, in what order and with what data. A recording handler is installed per class
 * and notes the class and group of the object it is called for, so the order of the notes is the
 * order of delivery. The tests cover ranges, single classes and arrays of classes, the destruction
 * that a scene-end message brings before handlers run, and notices that carry a character record.
 * The last test calls the owner helper directly, with pointers into an object's payload.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/behaviours/common/scalars.h"
#include "game/characters/character_record.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"
#include "modes/object_fixture.h"

namespace {

using game::vaddr;
namespace lo = game::listed_object;
namespace desc = game::object_class_descriptor;

// Scratch block for message data. The array of classes is placed 0x40 bytes into it, so that it
// does not overlap the data handed to the handlers.
constexpr vaddr data_block = 0x80300000;

class Broadcasts : public test::ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // The shared helpers' clamp of the class range is the game's own.
        enter(game::fn::index_range_clamp.address, game::index_range_clamp);
        // Handlers get the object in r4, the data block in r5 and the message in r6. Class and
        // group are read from the object's own header, so the note names the object reached and
        // not the number asked for.
        recorder = handler([this](uint8_t* r, recomp_context* c) {
            const vaddr o = U32(c->r4);
            reached.push_back({game::read_u8(r, o + lo::class_no), game::read_u8(r, o + lo::group)});
            last_data = U32(c->r5);
            last_message = U32(c->r6);
        });
    }

    // One object in every class of both groups, each class recording its
    // messages.
    void populate_all_classes() {
        for (uint32_t cls = 0; cls < game::object_data::class_count; cls++) {
            set_handler(cls, desc::message, recorder);
            create(cls, 0);
            create(cls, 1);
        }
    }

    std::vector<uint32_t> classes_reached() {
        std::vector<uint32_t> out;
        for (auto [cls, group] : reached) {
            // Joins neighbouring repeats, so that group 0 and group 1 of a class count once. A
            // class reached again later would be listed a second time, which keeps ordering
            // mistakes visible.
            if (out.empty() || out.back() != cls) out.push_back(cls);
        }
        return out;
    }

    static std::vector<uint32_t> classes(uint32_t first, uint32_t last) {
        std::vector<uint32_t> out;
        for (uint32_t c = first; c <= last; c++) out.push_back(c);
        return out;
    }

    vaddr recorder = 0;
    std::vector<std::pair<uint32_t, uint32_t>> reached;
    vaddr last_data = 0;
    uint32_t last_message = 0;
};

TEST_F(Broadcasts, RangesAreOrderedAndClampedToTheOrdinaryClasses) {
    populate_all_classes();
    struct Row {
        int32_t first, last;
        std::vector<uint32_t> expected;
    };
    // The end of a range is exclusive: 50 and 10 are swapped and give 10 to 49. Both ends are then
    // clamped to 2 and 104, so -5 to 3 leaves class 2, and 200 to 300 collapses to nothing.
    const Row rows[] = {
        {0, 104, classes(2, 103)},
        {50, 10, classes(10, 49)},
        {200, 300, {}},
        {-5, 3, classes(2, 2)},
    };
    for (const Row& row : rows) {
        reached.clear();
        call(game::object_broadcast_range, static_cast<uint32_t>(row.first), static_cast<uint32_t>(row.last),
             data_block, 0x122u);
        EXPECT_EQ(classes_reached(), row.expected) << row.first << ", " << row.last;
        EXPECT_EQ(cursor_count(), -1);
    }
    // 0x122 was sent, and the low byte 0x22 is what the handler sees.
    EXPECT_EQ(last_message, 0x22u) << "the message is a byte";

    reached.clear();
    call(game::object_broadcast_all, data_block, 7u);
    EXPECT_EQ(classes_reached(), classes(2, 103)) << "parked and retired objects hear nothing";
    EXPECT_EQ(reached[0], (std::pair<uint32_t, uint32_t>{2, 0})) << "group 0 before group 1";
    EXPECT_EQ(reached[1], (std::pair<uint32_t, uint32_t>{2, 1}));
}

TEST_F(Broadcasts, SingleClassesAndClassListsReachWhatTheyName) {
    populate_all_classes();
    call(game::object_broadcast_class, 200u, data_block, 9u);
    EXPECT_EQ(classes_reached(), std::vector<uint32_t>{103}) << "a class above 103 is 103";

    reached.clear();
    // Class 0 lies outside what a range can reach, but an array may name it. The order 7, 0, 55 is
    // not sorted, so a result in numeric order would fail.
    const int32_t list[] = {7, 0, 55};
    for (uint32_t i = 0; i < 3; i++) write_u32(data_block + 0x40 + 4 * i, static_cast<uint32_t>(list[i]));
    call(game::object_broadcast_classes, data_block + 0x40, 3u, data_block, 9u);
    EXPECT_EQ(classes_reached(), (std::vector<uint32_t>{7, 0, 55})) << "named classes, 0 included, in array order";
    reached.clear();
    call(game::object_broadcast_classes, data_block + 0x40, 0u, data_block, 9u);
    EXPECT_TRUE(reached.empty());
}

TEST_F(Broadcasts, SceneEndsDestroyTheObjectsOfTheirSceneBeforeTheirHandler) {
    set_handler(30, desc::message, recorder);
    const vaddr of_scene = create(30, 0, 4);
    const vaddr other_scene = create(30, 0, 5);
    const vaddr untagged = create(31, 0, 0xFF);  // class 31 has no message handler
    struct Row {
        uint32_t message;
        uint8_t scene;
        std::vector<vaddr> left_in_30, left_in_31;
    };
    // The rows share their objects: what row three destroys is gone in row four. Messages 15 and
    // 16 end a scene and 14 does not. Scene 0xFF must not match the untagged object, although its
    // tag is also 0xFF.
    const Row rows[] = {
        {14, 4, {other_scene, of_scene}, {untagged}},  // not a scene end
        {16, 0xFF, {other_scene, of_scene}, {untagged}},
        {16, 4, {other_scene}, {untagged}},
        {15, 5, {}, {untagged}},
    };
    for (const Row& row : rows) {
        write_u8(data_block, row.scene);
        reached.clear();
        call(game::object_broadcast_all, data_block, row.message);
        EXPECT_EQ(list(0, 30), row.left_in_30) << row.message << "/" << int(row.scene);
        EXPECT_EQ(list(0, 31), row.left_in_31) << row.message << "/" << int(row.scene);
        // Objects of the ended scene are removed before delivery, so the number of calls equals
        // the number of objects left in class 30. Class 31 has no message handler and adds none.
        EXPECT_EQ(reached.size(), row.left_in_30.size()) << "the handler hears only the survivors";
    }
    EXPECT_EQ(list(0, game::object_data::retired_class).size(), 2u) << "class 30 has no destroy handler";
}

TEST_F(Broadcasts, CharacterNoticesCarryTheRecordAndItsId) {
    set_handler(41, desc::message, recorder);
    create(41);
    const vaddr character = game::character_of_slot(3);
    write_u8(character + game::character_record::id, 0x2A);
    std::vector<uint32_t> notice;
    // The block is decoded while the handler runs: the record's address is the word at +0, its id
    // the byte at +4. The message number travels in r6 and not in the block.
    set_handler(40, desc::message, handler([&](uint8_t* r, recomp_context* c) {
                    notice = {game::read_u32(r, U32(c->r5)), game::read_u8(r, U32(c->r5) + 4), U32(c->r6)};
                }));
    create(40);
    call(game::object_broadcast_character, character, 4u);
    EXPECT_EQ(notice, (std::vector<uint32_t>{character, 0x2A, 4}));
    EXPECT_EQ(classes_reached(), std::vector<uint32_t>{41});

    notice.clear();
    reached.clear();
    call(game::object_broadcast_about, 40u, character, 17u);
    EXPECT_EQ(notice, (std::vector<uint32_t>{character, 0x2A, 17}));
    EXPECT_TRUE(reached.empty()) << "only the named class";
}

TEST_F(Broadcasts, TheOwnerHelperEndsAndHandsOverOwnedObjects) {
    // Payload: owner word at +0x10, owner id byte at +0x14. Message 0's block
    // names character A (id 1, or 0 in one row); message 45's swaps A (id 1)
    // and B (id 2).
    const vaddr a_char = 0x80310000, b_char = 0x80320000, c_char = 0x80330000;
    const vaddr owner_word = 0x10, owner_id = 0x14;
    struct Row {
        const char* what;
        uint32_t message;
        uint8_t removed_id;
        vaddr owner;
        uint8_t id;
        bool destroyed;
        vaddr new_owner;
        uint8_t new_id;
    };
    // Message 0 destroys on either match, owner address or id: the first row matches by address
    // alone and the second by id alone. Message 45 destroys nothing and rewrites address and id
    // together, so an object of A with id 1 becomes one of B with id 2.
    const Row rows[] = {
        {"removed owner, other id", 0, 1, a_char, 9, true, a_char, 9},
        {"other owner, removed id", 0, 1, b_char, 1, true, b_char, 1},
        {"id 0 dies with any id-0 character", 0, 0, b_char, 0, true, b_char, 0},
        {"neither", 0, 1, b_char, 2, false, b_char, 2},
        {"swap: owned by A", 45, 0, a_char, 1, false, b_char, 2},
        {"swap: owned by B", 45, 0, b_char, 2, false, a_char, 1},
        {"swap: owned by neither", 45, 0, c_char, 7, false, c_char, 7},
        {"another message", 3, 1, a_char, 1, false, a_char, 1},
    };
    for (const Row& row : rows) {
        const vaddr o = create(50);
        write_u32(o + owner_word, row.owner);
        write_u8(o + owner_id, row.id);
        write_u32(data_block, a_char);
        // The two messages lay out the block differently. The swap has two addresses and then two
        // id bytes at +8 and +9; otherwise a single id byte follows the address at +4.
        if (row.message == 45) {
            write_u32(data_block + 4, b_char);
            write_u8(data_block + 8, 1);
            write_u8(data_block + 9, 2);
        } else {
            write_u8(data_block + 4, row.removed_id);
        }
        // The helper is given the addresses of the owner word and id byte because it writes the
        // new owner back through them.
        call(game::object_message_owner_helper, data_block, row.message, o + owner_word, o + owner_id, o);
        EXPECT_EQ(read_u8(o + lo::class_no) == game::object_data::retired_class, row.destroyed) << row.what;
        EXPECT_EQ(read_u32(o + owner_word), row.new_owner) << row.what;
        EXPECT_EQ(read_u8(o + owner_id), row.new_id) << row.what;
    }
}

} // namespace
