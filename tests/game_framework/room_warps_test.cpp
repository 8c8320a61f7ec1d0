/*
 * Plays player warps frame by frame against a small model of the screen fades. A request marks the
 * slot and starts a fade to black; the per-frame update waits until that fade is done, then either
 * places the player or asks for the other room, and a death on the way calls the warp off. The
 * slot's pending room and entrance and the character's flags carry the state between these steps,
 * while the recorded calls show what was asked of the fade, placement and room-change routines.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/characters/character_record.h"
#include "game/characters/player_life.h"
#include "game/framework/room_change.h"
#include "game/framework/room_warps.h"
#include "game/framework/state_resets.h"
#include "game/menus/screen_fades.h"
#include "game/modes/game_modes.h"
#include "game/player/player_state.h"
#include "support/game_fixture.h"

namespace room_warps_test {

using game::vaddr;
using namespace game::room_warp_data;
namespace cr = game::character_record;

constexpr vaddr player_block = 0x80500000;
constexpr int32_t here = 7, elsewhere = 12;

// The slot's fades as the screen-fade service would run them: a request
// sets the frames left, each frame takes one away.
struct Fade {
    // No frames left counts as done, so a channel that has had no request answers as finished.
    uint32_t kind = 0, left = 0;
};

class RoomWarps : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Entered at their addresses, so a call by address runs the real code, and placement is
        // recorded one level down, at player_place_at_entry.
        enter(game::fn::room_warp_cancel.address, game::room_warp_cancel);
        enter(game::fn::room_place_character_now.address, game::room_place_character_now);
        neighbours.fake(game::fn::fade_start, [this](uint8_t*, recomp_context*) {
            const test::DeclaredCall fade = neighbours.last(game::fn::fade_start);
            fades[fade.u32("channel")] = {fade.u32("kind"), fade.u32("duration")};
        });
        neighbours.fake(game::fn::fade_is_done, [this](uint8_t*, recomp_context* c) {
            // Asking does not use up a frame; the countdown is in frame().
            c->r2 = fades[neighbours.last(game::fn::fade_is_done).u32("channel")].left == 0;
        });
        neighbours.fake(game::fn::func_1501C730);
        neighbours.fake(game::fn::player_place_at_entry);
        write_u32(game::state_data::current_room, here);
        call(game::warp_slots_reset, 0);
        for (uint32_t s = 0; s < 4; s++) make_player(s);
    }

    // The nonzero camera is what makes the character a player here: the refusal cases turn it into
    // a non-player by storing 0. Life has to be nonzero too, or its warps are refused.
    vaddr make_player(uint32_t s) {
        const vaddr c = game::character_of_slot(s);
        game::store(rdram, c, cr::life, uint8_t{6});
        game::store(rdram, c, cr::player, static_cast<uint8_t>(s));
        game::store(rdram, c, cr::camera, 0x80510000u + 0x100 * s);
        game::store(rdram, c, cr::player_state, player_block + game::player_state::size * s);
        return c;
    }

    void warp(vaddr character, int32_t room, uint32_t entrance) {
        call(game::room_warp_character, character, static_cast<uint32_t>(room), entrance);
    }

    // One frame of the per-view update for slot s, then the fade's step.
    void frame(uint32_t s) {
        // The update sees the fade before this frame is taken off. A 10-frame fade therefore shows
        // 10 down to 1 in the first ten frames, and the eleventh is the first to see 0.
        call(game::room_warp_update, s);
        if (fades[s].left > 0) fades[s].left--;
    }

    int8_t pending(uint32_t s) { return game::read_s8(rdram, pending_room + s); }
    uint16_t flags(vaddr c) { return game::load(rdram, c, cr::idle_flags); }
    uint8_t mark(uint32_t s) { return game::read_u8(rdram, player_block + game::player_state::size * s + 0x56); }

    // The fade requests made, as (colour, frames, kind, slot), the colour as
    // 0xRRGGBB.
    std::vector<std::array<uint32_t, 4>> fade_log() const {
        std::vector<std::array<uint32_t, 4>> out;
        for (const auto& c : neighbours.calls_to(game::fn::fade_start)) {
            out.push_back({c.u32("red") << 16 | c.u32("green") << 8 | c.u32("blue"), c.u32("duration"), c.u32("kind"), c.u32("channel")});
        }
        return out;
    }
    static constexpr uint32_t black = 0x000000;

    std::array<Fade, 16> fades{};
};

TEST_F(RoomWarps, SameRoomWarpFadesOutPlacesAndFadesInWithoutARoomChange) {
    const vaddr c = game::character_of_slot(1);
    warp(c, here, 4);
    EXPECT_EQ(pending(1), here);
    EXPECT_EQ(flags(c) & warp_flag, warp_flag);
    // Ten frames of fade-out; the placement comes on the frame the fade is seen done.
    for (int f = 0; f < 10; f++) frame(1);
    EXPECT_EQ(neighbours.count(game::fn::player_place_at_entry), 0u);
    frame(1);
    const auto placed = neighbours.calls_to(game::fn::player_place_at_entry);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].address("character"), c);
    EXPECT_EQ(placed[0].u32("entrance"), 4u);
    EXPECT_EQ(pending(1), no_warp);
    EXPECT_EQ(flags(c) & warp_flag, 0);
    EXPECT_EQ(mark(1), placed_mark);
    // Kind 1 goes to black and kind 0 comes back. The warp request logs the first entry; the
    // landing logs the other two, a black of zero frames and then the 50-frame return.
    const std::vector<std::array<uint32_t, 4>> expected = {{black, 10, 1, 1}, {black, 0, 1, 1}, {black, 50, 0, 1}};
    EXPECT_EQ(fade_log(), expected);
    // The fade-in runs its 50 frames; the idle slot asks for nothing more.
    for (int f = 0; f < 50; f++) frame(1);
    EXPECT_EQ(fades[1].left, 0u);
    EXPECT_EQ(neighbours.count(game::fn::player_place_at_entry), 1u);
    EXPECT_EQ(neighbours.count(game::fn::func_1501C730), 0u);
    EXPECT_EQ(fade_log().size(), 3u);
}

TEST_F(RoomWarps, AnotherRoomIsRequestedEveryFrameUntilTheTransitionRuns) {
    warp(game::character_of_slot(0), elsewhere, 2);
    for (int f = 0; f < 10; f++) frame(0);
    EXPECT_EQ(neighbours.count(game::fn::func_1501C730), 0u);
    frame(0);
    frame(0);
    const auto requests = neighbours.calls_to(game::fn::func_1501C730);
    // Two frames past the fade give two requests: the slot stays pending because the fake changes
    // no room.
    ASSERT_EQ(requests.size(), 2u);
    // Entrance 2 is not passed on: the request carries 0, and the real entrance waits in
    // pending_entrance.
    EXPECT_EQ((std::array<uint32_t, 4>{requests[0].u32("mode"), requests[0].u32("room"), requests[0].u32("entrance"), requests[0].u32("fourth")}),
              (std::array<uint32_t, 4>{1, static_cast<uint32_t>(elsewhere), 0, 0}));
    EXPECT_EQ(pending(0), elsewhere);
    EXPECT_EQ(game::read_u8(rdram, pending_entrance), 2);
    // The new room's loader ends slot 0's warp; other slots keep theirs.
    warp(game::character_of_slot(2), elsewhere, 5);
    call(game::room_warp_cancel, 0u);
    EXPECT_EQ(pending(0), no_warp);
    EXPECT_EQ(pending(2), elsewhere);
}

TEST_F(RoomWarps, ADeathDuringTheFadeCancelsTheWarp) {
    const vaddr c = game::character_of_slot(3);
    warp(c, elsewhere, 1);
    // The player dies on the frame the fade-out would have been seen done.
    for (int f = 0; f < 10; f++) frame(3);
    // After ten frames the fade has nothing left, so the next update would have asked for the
    // room; the death has to be looked at before the fade.
    game::store(rdram, c, cr::life, uint8_t{0});
    neighbours.clear_calls();
    frame(3);
    EXPECT_EQ(pending(3), no_warp);
    const std::vector<std::array<uint32_t, 4>> expected = {{black, 50, 0, 3}};
    EXPECT_EQ(fade_log(), expected);
    // Longer than the 50-frame return, so a warp that was merely delayed would show up.
    for (int f = 0; f < 60; f++) frame(3);
    EXPECT_EQ(neighbours.count(game::fn::func_1501C730), 0u);
    EXPECT_EQ(neighbours.count(game::fn::player_place_at_entry), 0u);
}

TEST_F(RoomWarps, RequestsThatAreRefusedOrIgnored) {
    struct Case {
        const char* name;
        uint8_t life;
        int8_t stun;
        bool player;
        int32_t room;
        bool placed;
    };
    // A life of 0 refuses the warp, and so does a stun above 0, while -1 lets it through. For a
    // non-player the room decides: the current one means placement without a fade, another one
    // means nothing happens.
    const Case cases[] = {
        {"a dead player", 0, 0, true, elsewhere, false},
        {"a stunned player", 6, 1, true, elsewhere, false},
        {"a non-player sent to another room", 6, 0, false, elsewhere, false},
        {"a non-player in the current room is placed at once", 6, 0, false, here, true},
        {"a non-player with a spent stun is placed", 6, -1, false, here, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        call(game::warp_slots_reset, 0);
        // Made again for each case, as the one before may have left the character without life or
        // camera.
        const vaddr c = make_player(1);
        game::store(rdram, c, cr::life, k.life);
        game::write_u8(rdram, player_block + game::player_state::size + 0x23, static_cast<uint8_t>(k.stun));
        if (!k.player) game::store(rdram, c, cr::camera, 0u);
        neighbours.clear_calls();
        warp(c, k.room, 6);
        // Holds for the placed ones too: a non-player is placed within the call and leaves nothing
        // pending.
        EXPECT_EQ(pending(1), no_warp);
        EXPECT_EQ(fade_log().size(), 0u);
        EXPECT_EQ(neighbours.count(game::fn::player_place_at_entry), k.placed ? 1u : 0u);
    }
}

TEST_F(RoomWarps, ASecondRequestKeepsTheFirstTarget) {
    const vaddr c = game::character_of_slot(2);
    warp(c, elsewhere, 3);
    warp(c, here, 9);
    // The room, the entrance and the fade all stay with the first request, so asking again does
    // not restart the fade.
    EXPECT_EQ(pending(2), elsewhere);
    EXPECT_EQ(game::read_u8(rdram, pending_entrance + 2), 3);
    EXPECT_EQ(fade_log().size(), 1u);
}

TEST_F(RoomWarps, ResetKeepsOnlySlotZerosEntranceAndCancelOnAnIdleSlotStartsNoFade) {
    warp(game::character_of_slot(0), elsewhere, 3);
    warp(game::character_of_slot(1), elsewhere, 4);
    call(game::warp_slots_reset, 8u);
    for (uint32_t s = 0; s < slots; s++) {
        EXPECT_EQ(pending(s), no_warp) << s;
        EXPECT_EQ(game::read_u8(rdram, pending_entrance + s), s == 0 ? 8 : 0) << s;
    }
    neighbours.clear_calls();
    call(game::room_warp_cancel, 1u);
    EXPECT_EQ(fade_log().size(), 0u);
}

// With room_entry_frame set, the mark in the player state is not written. The warp's flag bit is
// still cleared, 0x0031 to 0x0021, and the entrance is cut to its low byte, 0x105 to 5.
TEST_F(RoomWarps, PlacementOnARoomsFirstFrameLeavesThePlayerStateAlone) {
    const vaddr c = game::character_of_slot(0);
    game::store(rdram, c, cr::idle_flags, uint16_t{0x0031});
    game::write_u8(rdram, game::room_state::room_entry_frame, 1);
    call(game::room_place_character_now, c, 0x105u);
    EXPECT_EQ(mark(0), 0);
    EXPECT_EQ(flags(c), 0x0021);
    EXPECT_EQ(neighbours.calls_to(game::fn::player_place_at_entry).at(0).u32("entrance"), 5u);
}

} // namespace room_warps_test
