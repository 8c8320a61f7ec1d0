// The room-change and entrance commands: operation + argument words in, the
// room-entry calls and placement bytes out.
#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/room_commands.h"
#include "dispatcher_fixture.h"
#include "game/modes/scene_player.h"

namespace room_commands_test {

using game::vaddr;
using test::Call;
namespace rc = game::room_commands;

// Drives the room dispatcher and the entrance query against faked scene calls, then checks the
// words handed on, the results and the bytes left in memory. The fixture plants one character, two
// camera facings and current room 9, and the tests derive their expected values from these. One
// test walks the operations by argument count, the next covers cutscenes and deferred placements,
// and the last covers the queries. Room 9 must be set first, since entries that name no room fall
// back on it.
constexpr vaddr cameras = 0x80310000;

class RoomCommands : public ScriptDispatchers {
protected:
    void SetUp() override {
        ScriptDispatchers::SetUp();
        neighbours.fake_all(game::fn::scene_anchor_store, game::fn::scene_next_anchor_store, game::fn::scene_start);
        // Index 5 finds the character and other indices give 0, so the words 0x2005 and 0x2006
        // make a hit and a miss.
        neighbours.fake(game::fn::char_by_placement_index, [c = character](uint8_t*, recomp_context* ctx) { ctx->r2 = U32(ctx->r4) == 5 ? c : 0; });
        write_f32(character + 0x14, 100.9f);
        write_f32(character + 0x18, -20.5f);
        write_f32(character + 0x1C, 70000.0f);  // cut to 16 bits
        write_u32(0x800DBFF0, cameras);
        write_f32(cameras + game::camera_record::yaw.offset, 30.0f);
        // A second facing, unlike the first, so the yaw passed on shows which of the two was read.
        write_f32(cameras + 0x760, 45.0f);
        write_u32(rc::current_room, 9);
    }
    const vaddr character = game::character_of_slot(3);
};

TEST_F(RoomCommands, EntriesTakeTheirRoomAndPositionFromTheArgumentCount) {
    // An entry at a character faces against the camera: 30 + 180 = 210.
    const uint32_t a90 = game::float_bits(90.0f), yaw = game::float_bits(210.0f), e = 4;
    // 70000 - 65536 = 4464, which fits a signed halfword and so stays positive.
    const uint32_t z16 = static_cast<uint32_t>(static_cast<int16_t>(70000 & 0xFFFF));
    struct Case {
        int32_t op;
        // The count decides what the words mean: for operation 1 a lone 12 is a room, the pair 12,
        // 4 leaves room 9, and four words are a position with its yaw in 16.16 fixed point
        // (0x005A0000 is 90.0).
        std::vector<int32_t> words;
        int32_t result;
        // Operation 3 hands its first two words on as the start's last two, so a room or a
        // position begins at its third word. Operations 2 and 5 store an anchor for later and
        // start nothing.
        std::vector<Call> made;
    } cases[] = {
        {1, {0x2005}, 1, {{game::fn::char_by_placement_index.address, {5}}, {game::fn::scene_anchor_store.address, {100, static_cast<uint32_t>(-20), z16, yaw}}, {game::fn::scene_start.address, {9, e, 0, 0, 0}}}},
        {1, {12}, 1, {{game::fn::scene_start.address, {12, e, 0, 0, 0}}}},
        {1, {12, 4}, 1, {{game::fn::scene_start.address, {9, e, 0, 0, 0}}}},
        {1, {0x2006}, 1, {{game::fn::char_by_placement_index.address, {6}}, {game::fn::scene_start.address, {9, e, 0, 0, 0}}}},  // no such character: no position
        {1, {-3, 7, 0x12345, 0x005A0000}, 1, {{game::fn::scene_anchor_store.address, {static_cast<uint32_t>(-3), 7, 0x2345, a90}}, {game::fn::scene_start.address, {9, e, 0, 0, 0}}}},
        {3, {1, 2}, 1, {{game::fn::scene_start.address, {9, e, 0, 1, 2}}}},
        {3, {1, 2, 15}, 1, {{game::fn::scene_start.address, {15, e, 0, 1, 2}}}},
        {3, {1, 2, 4, 5, 6, 0x005A0000}, 1, {{game::fn::scene_anchor_store.address, {4, 5, 6, a90}}, {game::fn::scene_start.address, {9, e, 0, 1, 2}}}},
        {4, {}, 1, {{game::fn::scene_start.address, {37, e, 0, 0, 0}}}},
        {2, {0x2005}, 0, {{game::fn::char_by_placement_index.address, {5}}, {game::fn::scene_next_anchor_store.address, {100, static_cast<uint32_t>(-20), z16, yaw}}}},
        {5, {4, 5, 6, 0x005A0000}, 0, {{game::fn::scene_next_anchor_store.address, {4, 5, 6, a90}}}},
        {6, {}, 0, {}},
        {7, {}, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_code(game::func_1509C440, e, U32(c.op), c.words), c.result) << c.op;
        EXPECT_EQ(calls_like(c.made), c.made) << c.op << " " << c.words.size();
        // Holds even for the rows that start rooms 12, 15 and 37.
        EXPECT_EQ(read_u32(rc::current_room), 9u) << c.op;
    }
    // The aiming camera's facing.
    write_u32(cameras + game::camera_record::mode_flags.offset, 0x100);
    run_code(game::func_1509C440, e, 1, {0x2005});
    // Call 0 is the character lookup and call 1 the anchor store, whose fourth word is the yaw: 45
    // + 180 = 225.
    EXPECT_EQ(calls(4)[1].args[3], game::float_bits(225.0f));
}

TEST_F(RoomCommands, CutscenesRefuseEntriesAndTheHubEntryRestoresTheRoom) {
    write_u8(rc::cutscene_flag, 1);
    for (int32_t op : {1, 3, 4}) EXPECT_EQ(run_code(game::func_1509C440, 2, U32(op), {12}), 0) << op;
    EXPECT_TRUE(neighbours.calls().empty());
    write_u8(rc::cutscene_flag, 0);

    uint32_t room_during = 0;
    // Read from inside the faked start, because the 37 is gone once the command returns.
    neighbours.fake(game::fn::scene_start, [&](uint8_t*, recomp_context*) { room_during = read_u32(rc::current_room); });
    run_code(game::func_1509C440, 2, 4, {});
    EXPECT_EQ(room_during, 37u);
    EXPECT_EQ(read_u32(rc::current_room), 9u);

    // Deferred placements: here (its room, or the one named) and in the hub.
    run_code(game::func_1509C440, 2, 2, {});
    // The entrance is stored one up: 2 becomes 3 here, and 6 becomes 7 below.
    EXPECT_EQ(read_u8(rc::placement_entrance), 3);
    EXPECT_EQ(read_u8(rc::placement_room), 9);
    EXPECT_EQ(read_u8(rc::placement_pending), 1);
    run_code(game::func_1509C440, 2, 2, {0x10C});
    EXPECT_EQ(read_u8(rc::placement_room), 0x0C);
    // Cleared so that the 0 checked below shows operation 5 leaving this byte alone.
    write_u8(rc::placement_pending, 0);
    run_code(game::func_1509C440, 6, 5, {});
    EXPECT_EQ(read_u8(rc::placement_entrance), 7);
    EXPECT_EQ(read_u8(rc::placement_room), 37);
    EXPECT_EQ(read_u8(rc::placement_pending), 0);
    run_code(game::func_1509C440, 6, 6, {});
    EXPECT_EQ(read_u8(rc::room_change_hold), 1);
}

TEST_F(RoomCommands, EntranceQueries) {
    struct Case {
        // The entrance asked about is 4 in every row. With the cutscene flag at 1 and the last
        // entrance at 4, operation 1 gives 0 and operation 2 gives 1.
        uint8_t pending, cutscene, last, first_player;
        int32_t op;
        int32_t result;
    } cases[] = {
        {1, 0, 0, 0, 1, 0},  // a room change pending
        {0, 0, 4, 0, 1, 1}, {0, 1, 3, 0, 1, 1}, {0, 1, 4, 0, 1, 0},
        {0, 1, 4, 0, 2, 1}, {0, 2, 4, 0, 2, 0}, {0, 1, 3, 0, 2, 0},
        {0, 1, 0, 4, 3, 1}, {0, 1, 0, 3, 3, 0}, {0, 1, 0, 4, 6, 1},
        {0, 1, 0, 0, 4, 0}, {0, 2, 0, 0, 4, 1},
        {0, 0, 0, 0, 7, 0},
    };
    for (const Case& c : cases) {
        write_u8(rc::pending_change_entrance, c.pending);
        write_u8(rc::cutscene_flag, c.cutscene);
        write_u8(rc::last_entrance, c.last);
        write_u8(rc::player_entrances, c.first_player);
        EXPECT_EQ(run_code(game::entrance_state_query, 4, U32(c.op), {}), c.result) << c.op << " " << int(c.cutscene);
    }
    write_u8(rc::room_entry_flag, 1);
    EXPECT_EQ(run_code(game::entrance_state_query, 4, 5, {}), 1);
}

} // namespace room_commands_test
