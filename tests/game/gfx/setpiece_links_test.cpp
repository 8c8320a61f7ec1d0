/*
 * Runs the console routines that link setpieces and checks what they do to pieces laid out by hand
 * in console memory. The fixture puts the player in group 2, packs each piece's group, start value
 * and link state into its record, and reads the two state bits back after an update. The
 * registration count decides which behaviour a test sees: with the count set to 0 the next update
 * is a piece's first call and applies the command, while an update of a registered piece can only
 * pass its movement on to its group.
 */
#include <gtest/gtest.h>

#include "game/characters/character_record.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/setpiece_links.h"
#include "support/console_fixture.h"

namespace {

using game::vaddr;
namespace dbobj = game::dbobj;

constexpr vaddr pieces = 0x80100000, player_state = 0x80110000;

class SetpieceLinks : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        // The player's group is reached through the character in slot 0: the pointer at 0x31C
        // leads to a block whose byte 0x11B is the group. This is why rows with group 2 are the
        // player's and rows with group 5 are not.
        write_u32(game::character_of_slot(0) + 0x31C, player_state);
        write_u8(player_state + 0x11B, 2);
    }
    vaddr piece(uint32_t i) { return pieces + dbobj::size * i; }
    // A piece of group g with start value `start`, link state s and bit 2.
    vaddr make(uint32_t i, int8_t g, uint8_t s, bool selective = false, int32_t start = 0) {
        // Going through uint8_t first keeps a group of -1 inside bits 16 to 23 (0x00FF0000)
        // instead of sign-extending over the top byte. The start value keeps ten bits, so -7 is
        // stored as 0x3F9.
        write_u32(piece(i) + dbobj::routine_params,
                  (static_cast<uint32_t>(static_cast<uint8_t>(g)) << 16) | (static_cast<uint32_t>(start) & 0x3FF));
        // The high nibble is all ones so that a test can notice an update that clears bits beside
        // the state. State 3 with the selective bit gives 0xF7.
        write_u8(piece(i) + dbobj::set_up_byte, static_cast<uint8_t>(0xF0 | s | (selective ? 4 : 0)));
        return piece(i);
    }
    uint8_t state(uint32_t i) { return read_u8(piece(i) + dbobj::set_up_byte) & 3; }
};

TEST_F(SetpieceLinks, FirstCallAppliesTheCommand) {
    struct Row {
        const char* what;
        int8_t group;
        uint8_t before;
        bool selective;
        uint32_t cmd;
        uint8_t after;
        bool start_written;
    };
    const Row rows[] = {
        {"player's group, cmd 0 from 3", 2, 3, false, 0, 1, true},
        {"player's group, cmd 0 from 1", 2, 1, false, 0, 1, true},
        {"player's group, cmd 1", 2, 0, false, 1, 3, false},
        {"player's group, cmd 2", 2, 0, false, 2, 2, false},
        {"player's group, cmd 3 from 0", 2, 0, false, 3, 3, true},
        {"player's group, cmd 3 from 0, selective", 2, 0, true, 3, 0, true},
        {"player's group, cmd 3 from 2, selective", 2, 2, true, 3, 1, true},
        {"player's group, cmd 3 from 2", 2, 2, false, 3, 2, true},
        {"other group, cmd 0", 5, 3, false, 0, 0, false},
        {"other group, cmd 3", 5, 0, false, 3, 3, false},
        {"other group, cmd 3, selective", 5, 3, true, 3, 0, false},
        {"other group, cmd 1", 5, 2, false, 1, 2, false},
        {"not linked", -1, 2, false, 1, 2, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Without this reset the piece would still be registered from the previous row, and the
        // update would be a later call.
        write_u32(game::setpiece_link_count, 0);
        const vaddr p = make(0, r.group, r.before, r.selective, -7);
        // 100 marks the float as unwritten. When the start value is applied it must read -7, so
        // the ten-bit field 0x3F9 has to be taken as signed.
        write_f32(p + 4, 100.0f);
        call(game::setpiece_link_update, p, r.cmd);
        EXPECT_EQ(state(0), r.after);
        EXPECT_EQ(read_u8(p + dbobj::set_up_byte) & 0xF0, 0xF0) << "other bits kept";
        EXPECT_EQ(read_f32(p + 4), r.start_written ? -7.0f : 100.0f);
        EXPECT_EQ(read_u32(game::setpiece_link_count), 1u) << "registered even when not linked";
    }
}

TEST_F(SetpieceLinks, AMovingPieceSpreadsItsStateThroughItsGroup) {
    make(0, 5, 0);
    make(1, 5, 3);
    make(2, 5, 1, true);
    make(3, 6, 3);
    // These first calls only register the pieces; the expectations below depend on command 9
    // leaving each state as made.
    for (uint32_t i = 0; i < 4; i++) call(game::setpiece_link_update, piece(i), 9u);
    ASSERT_EQ(read_u32(game::setpiece_link_count), 4u);
    // Writing the whole byte also leaves bit 2 clear, so the sender is a plain piece.
    write_u8(piece(0) + dbobj::set_up_byte, 0xF1);  // piece 0 starts moving toward 0
    call(game::setpiece_link_update, piece(0), 0u);
    EXPECT_EQ(state(1), 1);
    EXPECT_EQ(state(2), 1) << "selective: untouched (already 1)";
    EXPECT_EQ(state(3), 3) << "another group";
    write_u8(piece(0) + dbobj::set_up_byte, 0xF2);
    write_u8(piece(1) + dbobj::set_up_byte, 0xF3);  // already where the move leads
    call(game::setpiece_link_update, piece(0), 0u);
    EXPECT_EQ(state(1), 3);
    EXPECT_EQ(state(2), 1) << "a selective piece takes nothing from a plain one";

    // A fifth piece is never linked nor changed.
    make(4, 5, 2);
    // Four pieces already fill the table, so the count has to stay at 4 after this call.
    call(game::setpiece_link_update, piece(4), 1u);
    EXPECT_EQ(state(4), 2);
    EXPECT_EQ(read_u32(game::setpiece_link_count), 4u);
    call(game::setpiece_links_clear);
    EXPECT_EQ(read_u32(game::setpiece_link_count), 0u);
}

// A later call of a registered piece: a moving sender (1 or 2) hands its
// state to the other member unless the member already rests where the move
// leads or is selective while the sender is not; a resting sender hands
// nothing.
TEST_F(SetpieceLinks, ALaterCallSpreadsOnlyAMove) {
    struct Row {
        const char* what;
        uint8_t sender;
        bool sender_selective;
        uint8_t member;
        bool member_selective;
        uint8_t after;
    };
    const Row rows[] = {
        {"sender shut", 0, false, 2, false, 2},
        {"sender open", 3, false, 1, false, 1},
        {"closing: a shut member stays", 1, false, 0, false, 0},
        {"closing: an open member closes", 1, false, 3, false, 1},
        {"closing: an opening member turns", 1, false, 2, false, 1},
        {"opening: an open member stays", 2, false, 3, false, 3},
        {"opening: a shut member opens", 2, false, 0, false, 2},
        {"selective to selective", 1, true, 3, true, 1},
        {"plain to selective", 1, false, 3, true, 3},
        {"selective to plain", 2, true, 0, false, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u32(game::setpiece_link_count, 0);
        make(0, 5, r.sender, r.sender_selective);
        make(1, 5, r.member, r.member_selective);
        call(game::setpiece_link_update, piece(0), 9u);
        call(game::setpiece_link_update, piece(1), 9u);
        call(game::setpiece_link_update, piece(0), 9u);
        EXPECT_EQ(state(1), r.after);
        // The mask 0xF4 covers everything but the two state bits, so the selective bit must
        // survive along with the high nibble.
        EXPECT_EQ(read_u8(piece(1) + dbobj::set_up_byte) & 0xF4, 0xF0 | (r.member_selective ? 4 : 0)) << "other bits kept";
        EXPECT_EQ(state(0), r.sender);
    }
}

TEST_F(SetpieceLinks, StubsAnswerTheirFirstArgument) {
    EXPECT_EQ(U32(call(game::draw_stub_a, 0x80123450u, 1u, 2u, 3u, 4u, 5u)), 0x80123450u);
    EXPECT_EQ(U32(call(game::draw_stub_b, 0x80123458u, 1u, 2u, 3u, 4u)), 0x80123458u);
}

} // namespace
