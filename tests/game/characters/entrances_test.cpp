// Choosing a room entrance and putting a player there.
#include <gtest/gtest.h>

#include <numbers>

#include "game/char_behaviours/behaviour_frame.h"
#include "game/framework/camera_setup.h"
#include "game/modes/object_messages.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "life_fixture.h"
#include "support/random_draws.h"

namespace entrances_test {

using game::vaddr;
using namespace test;
namespace re = game::room_entrance;

// Each test starts from the same room of eight entrances with player 0 in place. The x values run
// from 10 to 17 in entrance order, so an x read back after a selection names the entrance that was
// used: 13 means entrance 3.
class Entrances : public test::LifeFixture {
protected:
    // The base fixture comes first because the player and the entrance table are written into the
    // memory it prepares.
    void SetUp() override {
        LifeFixture::SetUp();
        p = player(0);
        // Two entries carry more than a position. Entrance 1 ends in the redirect number 3, and
        // entrance 2 has the player byte -2, the value below -1 that the redirect flag reacts to.
        // The columns after x, y and z hold pitch, yaw, one further byte, the player byte and the
        // redirect.
        entrances({{10, 20, 30}, {11, 0, 0, 0, 0, 0, 0, 3}, {12, 0, 0, 0, 0, 0, -2}, {13, 0, 0}, {14, 0, 0}, {15, 0, 0}, {16, 0, 0},
                   {17, 0, 0}});
    }

    // Selects for player 0; the used entrance's x and the redirect flag
    // (0xAA when not written).
    struct Chosen {
        // Expected to be 0 when an entrance was chosen and 1 when the room has no table.
        uint32_t result;
        // Signed, because table positions are 16-bit signed values and the spread test ends at
        // negative ones.
        int16_t x;
        uint32_t redirect;
    };
    // Runs the real selection with its outputs laid out in one scratch block: the position as
    // three 16-bit values from out, the redirect flag as a word at out + 0x40. Follow defaults to
    // 0, so a test has to ask for redirects to be followed.
    Chosen select(uint32_t e, uint32_t follow = 0, uint32_t player_index = 0) {
        const vaddr out = 0x80580000;
        // The flag is written on some paths and left alone on others. Presetting it to 0xAA, which
        // differs from both results 0 and 1, lets a row tell "written as 0" from "not written".
        write_u32(out + 0x40, 0xAA);
        const uint32_t r = U32(call(game::room_entrance_select, player_index, e, follow, out, out + 8, out + 0x20, out + 0x21, out + 0x24,
                                    out + 0x28, out + 0x2C, out + 0x40));
        return {r, static_cast<int16_t>(read_u16(out)), read_u32(out + 0x40)};
    }
    // The saved entrance lives in the mode byte of the player's state, the same byte that
    // player_mode_byte_set writes in the last test of this fixture.
    uint8_t saved() { return game::load(rdram, state_of(p), ps::mode_byte); }

    vaddr p = 0;
};

TEST_F(Entrances, TheEntranceNumberItsSavedValueAndRedirects) {
    struct Row {
        const char* what;
        uint32_t count, e, follow;
        int16_t x;
        uint32_t redirect;
        uint8_t saved_after;
    };
    // Every row starts with 5 as the saved entrance. So -1 leads to entrance 5 at x 15, and 0x1005
    // & 0xFFF is also 5. In the followed redirect, entrance 1 sends the player on to 3 (x 13)
    // while the saved number stays 1: the entrance that was asked for is saved, not the one the
    // redirect ends at.
    const Row rows[] = {
        {"-1 reads the saved entrance, which is written again", 8, 0xFFFFFFFF, 0, 15, 0xAA, 5},
        {"the low 12 bits", 8, 0x1005, 0, 15, 0xAA, 5},
        {"entrance 9 of 8 gives 0", 8, 9, 0, 10, 0xAA, 0},
        {"a redirect of 3 in a room of 3 is not followed", 3, 1, 1, 11, 0, 1},
        {"a followed redirect", 8, 1, 1, 13, 0, 1},
        {"no redirect leaves the flag unwritten", 8, 0, 1, 10, 0xAA, 0},
    };
    for (const Row& row : rows) {
        // The count is changed without touching the table, so a row can make the redirect to 3
        // invalid (3 is not below a count of 3) while entrance 3 still exists in memory.
        write_u32(pl::entrance_count, row.count);
        // Restored in each row because a selection overwrites it; otherwise the first row would
        // depend on what ran before it.
        game::store(rdram, state_of(p), ps::mode_byte, 5);
        const Chosen got = select(row.e, row.follow);
        EXPECT_EQ(got.result, 0u) << row.what;
        EXPECT_EQ(got.x, row.x) << row.what;
        EXPECT_EQ(got.redirect, row.redirect) << row.what;
        EXPECT_EQ(saved(), row.saved_after) << row.what;
    }
    // With three entrances the highest valid number is 2, so the redirect written next is just
    // inside the range, next to the row above where 3 was just outside.
    write_u32(pl::entrance_count, 3);
    // A redirect to an entrance whose player byte is below -1 sets the flag.
    write_u8(entrance_table + re::size + re::redirect.offset, 2);
    const Chosen redirected = select(1, 1);
    EXPECT_EQ(redirected.x, 12);
    EXPECT_EQ(redirected.redirect, 1u);
    // Cleared first, because the selections before it may already have written this byte; the 2
    // must come from the call that follows.
    write_u8(0x800DDE38, 0);
    select(0, 1);
    EXPECT_EQ(read_u8(0x800DDE38), 2) << "a followed entrance without a redirect marks the transition";
}

TEST_F(Entrances, WithoutATableTheSavedEntranceIsReadAndResetAndInRoom43KeptAsItIs) {
    game::store(rdram, state_of(p), ps::mode_byte, 5);
    // A zero table pointer is the room without entrances. The selection then reports 1, and the
    // saved entrance has already been taken and reset by that time, so it ends at 0 and not at 5.
    write_u32(pl::entrances, 0);
    EXPECT_EQ(select(0xFFFFFFFF).result, 1u);
    EXPECT_EQ(saved(), 0) << "reset on reading and never written again";

    // A table is needed again for the second half, now with entrance 5 as its last entry at x 15,
    // the one that the saved number 5 has to reach.
    entrances({{10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}, {14, 0, 0}, {15, 0, 0}});
    write_u32(game::current_room, 43);
    // Set so that the check at the end can show the selection using up the pending respawn, in
    // room 43 as well.
    write_u8(pl::respawn_pending, 1);
    game::store(rdram, state_of(p), ps::mode_byte, 5);
    EXPECT_EQ(select(0xFFFFFFFF).x, 15);
    EXPECT_EQ(saved(), 5) << "room 43 neither resets nor writes it";
    EXPECT_EQ(read_u8(pl::respawn_pending), 0);
}

TEST_F(Entrances, AMultiplayerRespawnTakesTheSpawnPointFarthestFromTheOtherTeam) {
    write_u8(game::motion_data::multiplayer_active, 1);
    write_u8(pl::respawn_pending, 1);
    write_u8(pl::player_count, 2);
    // Far larger than the scores here, which stay below 10, so the starting value cannot be
    // mistaken for a real distance.
    write_f32(pl::spawn_score_start, 1.0e9f);
    // The opponent stands at x 12. Squared distances to the candidates are then 1 for entrance 1
    // (x 11), 0 for entrance 2 (x 12) and 4 for entrance 4 (x 14).
    const vaddr other = player(1, {12, 0, 0});
    game::store(rdram, other, cr::team, 1);
    // 0xFF matches none of the candidates 1, 2 and 4, so no spawn point counts as the one used
    // last.
    game::store(rdram, state_of(p), ps::created_ff, 0xFF);
    write_u32(pl::team_spawns, 0b10110);  // entrances 1, 2 and 4
    test::RandomDraws draws(neighbours);
    // Zero draws remove the random part of the score, which leaves the squared distances 1, 0 and
    // 4 to decide.
    draws.script_unit({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(select(0, 1).x, 14) << "entrance 4 lies farthest from the player at x 12";
    EXPECT_EQ(game::load(rdram, state_of(p), ps::created_ff), 4) << "remembered as the last spawn";
    EXPECT_EQ(saved(), 4);
    // Each candidate's score adds (500 x its draw) squared: 1 + 2.5 x 2.5 for
    // entrance 1 beats 0 + 0 and 4 + 0 (where 1 + 2.5 would not).
    game::store(rdram, state_of(p), ps::created_ff, 0xFF);
    // The draws are handed out in candidate order, so the first belongs to entrance 1: 500 x 0.005
    // = 2.5, squared 6.25, total 7.25 against 4 for entrance 4.
    draws.script_unit({0.005f, 0.0f, 0.0f});
    // Entrance 1 carries a redirect to 3 and follow is 1, yet x has to be 11: a drawn spawn point
    // is used as it is and its redirect is not followed.
    EXPECT_EQ(select(0, 1).x, 11);
    EXPECT_EQ(draws.unused(), 0u);
    // Two selections with three candidates each make six draws.
    EXPECT_EQ(draws.unit_draws(), 6u) << "one draw for each candidate";

    // Bit 2 alone leaves entrance 2 as the whole choice. It is also the last spawn, so avoiding
    // the last one must not leave the player without an entrance.
    write_u32(pl::team_spawns, 0b100);
    game::store(rdram, state_of(p), ps::created_ff, 2);
    EXPECT_EQ(select(0, 1).x, 12) << "a single spawn point used last is chosen again";
}

// A player of another team than 0 draws from the other teams' spawn points;
// a set-up whose option byte is 0 while 0x800E0BE3 is set keeps the
// requested entrance, remembers it as the last spawn, and neither resets
// nor writes the saved entrance.
TEST_F(Entrances, SpawnPointsByTeamAndTheSetUpThatFixesThem) {
    write_u8(game::motion_data::multiplayer_active, 1);
    write_u8(pl::respawn_pending, 1);
    write_u8(pl::player_count, 2);
    write_f32(pl::spawn_score_start, 1.0e9f);
    const vaddr other = player(1, {12, 0, 0});
    // One bit in each mask makes the result unambiguous: x 11 can only come from this mask and x
    // 14 only from the other.
    write_u32(pl::team_spawns, 0b10);          // entrance 1
    write_u32(pl::other_team_spawns, 0b10000);  // entrance 4
    const vaddr setup = 0x80582000;
    write_u32(pl::mp_setup, setup);
    struct Row {
        const char* what;
        // The third value goes to the global option byte; the set-up's own option is the separate
        // signed field below. The request stands when the global byte is set and the set-up's
        // option is 0, which is why the last two rows differ in nothing but that option.
        uint8_t team, other_team, option_byte;
        int8_t setup_option;
        int16_t x;
        uint8_t last_spawn, saved_after;
    };
    // Every row asks for entrance 3 (x 13), which is in neither mask. An x of 13 therefore means
    // that no spawn point was drawn. In that row the last spawn becomes 3 while the saved entrance
    // keeps the 5 it started with.
    const Row rows[] = {
        {"team 2 takes the other teams' point", 2, 0, 0, 0, 14, 4, 4},
        {"team 0 takes its own", 0, 1, 0, 0, 11, 1, 1},
        {"a set option byte leaves the spawn points free", 0, 1, 1, 3, 11, 1, 1},
        {"option 0 with the byte set: the request stands", 0, 1, 1, 0, 13, 3, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game::store(rdram, p, cr::team, row.team);
        game::store(rdram, other, cr::team, row.other_team);
        write_u8(pl::mp_option_byte, row.option_byte);
        write_u8(setup + pl::mp_setup_option, static_cast<uint8_t>(row.setup_option));
        // Both bytes are outputs of the selection, so they are reset for each row. The 5 also
        // serves as a witness: a reset would show as 0 and a write as the chosen entrance.
        game::store(rdram, state_of(p), ps::created_ff, 0xFF);
        game::store(rdram, state_of(p), ps::mode_byte, 5);
        neighbours.fake(game::fn::rand_unit, 0.0f);
        EXPECT_EQ(select(3, 1).x, row.x);
        EXPECT_EQ(game::load(rdram, state_of(p), ps::created_ff), row.last_spawn);
        EXPECT_EQ(saved(), row.saved_after);
    }
}

TEST_F(Entrances, OutsideARespawnAMultiplayerEntranceSpreadsItsPlayersAlongItsYaw) {
    // a = yaw byte x pi / 128 radians: byte 64 is a quarter turn (sine 1,
    // cosine just below 0, so z truncates one unit down); the offset is
    // 80 x rand_unit - 40.
    write_f32(pl::spread_yaw_scale, std::numbers::pi_v<float>);
    write_u8(game::motion_data::multiplayer_active, 1);
    // A draw of 0.75 makes the offset 80 x 0.75 - 40 = 20, large enough to show on either axis.
    neighbours.fake(game::fn::rand_unit, 0.75f);
    struct Row {
        const char* what;
        uint8_t yaw, respawn;
        int16_t x, z;
    };
    // For byte 21 the angle is 21 x pi / 128, about 0.515. That gives 10 + 9.86 = 19.86 in x and
    // 30 + 17.4 = 47.4 in z, cut to 19 and 47. The last row repeats byte 64 with a respawn
    // pending, so the respawn alone accounts for the missing offset.
    for (const Row& row : {Row{"a quarter turn: along x", 64, 0, 30, 29}, Row{"no turn: along z", 0, 0, 10, 50},
                           Row{"byte 21: 20 x sine 0.49 in x, 20 x cosine 0.87 in z", 21, 0, 19, 47},
                           Row{"a respawn stays on the point", 64, 1, 10, 30}}) {
        entrances({{10, 20, 30, 0, row.yaw}});
        write_u8(pl::respawn_pending, row.respawn);
        // With both masks empty the respawn row has no spawn point to draw and stays with the
        // requested entrance 0, the one entry in this table.
        write_u32(pl::team_spawns, 0);
        write_u32(pl::other_team_spawns, 0);
        select(0);
        EXPECT_EQ(static_cast<int16_t>(read_u16(0x80580000)), row.x) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(0x80580004)), row.z) << row.what;
        EXPECT_EQ(static_cast<int16_t>(read_u16(0x80580002)), 20) << row.what;
    }
}

// The spread takes the frame maths' fast sine and cosine: at yaw byte 67 each
// differs from the library's in its last bit, and these offsets put the sum
// just across a whole unit, so the truncated position tells the two apart.
TEST_F(Entrances, TheSpreadTakesTheFastSineAndCosine) {
    write_f32(pl::spread_yaw_scale, std::numbers::pi_v<float>);
    write_u8(game::motion_data::multiplayer_active, 1);
    // The spread happens outside a respawn, so a pending one would leave the player on the point
    // and the sine and cosine would not show.
    write_u8(pl::respawn_pending, 0);
    // x and z are both 10, which lets the one helper below work out either axis.
    entrances({{10, 20, 10, 0, 67}});
    const float a = 67.0f * std::numbers::pi_v<float> / 128.0f;
    struct Row {
        const char* what;
        float draw;
        int16_t x, z;
    };
    // In the first row the offset is about -39.106 and x lands at the edge of -29; in the second
    // it is about -13.593 and z lands at the edge of 11. The other coordinate in each row is well
    // inside its unit.
    for (const Row& row : {Row{"the sine tells", 0.0111755133f, -29, 12}, Row{"the cosine tells", 0.330081373f, -3, 11}}) {
        SCOPED_TRACE(row.what);
        const float o = 80.0f * row.draw - 40.0f;
        // Repeats the placement's arithmetic, including the cut towards zero through a 32-bit
        // integer, so the trigonometry is the one thing that differs.
        const auto at = [o](float trig) { return static_cast<int16_t>(static_cast<int32_t>(10.0f + trig * o)); };
        // Guards the test itself: if the library functions led to the same pair, the row could
        // pass with either kind of sine and would prove nothing.
        ASSERT_NE(std::make_pair(at(game::fn::sinf(rdram, &ctx, a)), at(game::fn::cosf(rdram, &ctx, a))),
                  std::make_pair(row.x, row.z))
            << "the library's sine and cosine would place it apart";
        neighbours.fake(game::fn::rand_unit, row.draw);
        select(0);
        EXPECT_EQ(static_cast<int16_t>(read_u16(0x80580000)), row.x);
        EXPECT_EQ(static_cast<int16_t>(read_u16(0x80580004)), row.z);
    }
}

TEST_F(Entrances, PlacingSetsPositionFacingPitchAndAnnouncesTheArrival) {
    // Each value after the position is chosen to be recognisable later: pitch byte 200, yaw byte
    // 0xC0 and player byte -1.
    entrances({{100, -50, 300, 200, 0xC0, 0, -1}});
    const vaddr camera = 0x80590000;
    game::store(rdram, p, cr::camera, camera);
    game::store(rdram, p, cr::landing_stance, 9);
    game::store(rdram, p, cr::id, 33);
    // Slot 5 is not the placed player's slot, so a placement that switches the current character
    // and forgets to switch back is noticed.
    slot_is_current(5);
    call(game::player_place_at_entry, p, 0u, 0u);
    for (uint32_t i = 0; i < 3; i++) {
        const float expected[] = {100, -50, 300};
        EXPECT_EQ(game::load(rdram, p, cr::pos[i]), expected[i]);
        // The previous position takes the same point as the new one, so the jump to the entrance
        // does not remain as a difference between the two.
        EXPECT_EQ(game::load(rdram, p, cr::prev_pos[i]), expected[i]);
    }
    EXPECT_EQ(game::load(rdram, p, cr::facing), 0.0f) << "yaw byte 0xC0 faces 0 degrees";
    // The table's yaw byte becomes the high byte of the 16-bit angle: 0xC0 x 256 = 0xC000. Yaw and
    // heading both take it, so facing and movement start out agreeing.
    EXPECT_EQ(game::load(rdram, p, cr::yaw), 0xC000);
    EXPECT_EQ(game::load(rdram, p, cr::heading), 0xC000);
    // 200 x 360 / 256 is 281.25 degrees, or -78.75 as a signed angle; the stored pitch is the
    // whole number -79.
    EXPECT_EQ(game::load(rdram, p, cr::pitch), -79.0f) << "pitch byte 200";
    EXPECT_EQ(game::load(rdram, p, cr::floor_y), -50.0f);
    EXPECT_EQ(game::load(rdram, p, cr::landing_stance), 0);
    EXPECT_EQ(game::load(rdram, state_of(p), ps::stun_timer), -1) << "the entrance's player byte";
    EXPECT_EQ(game::load(rdram, p, cr::move_flags) & 0x200, 0x200);
    EXPECT_EQ(read_u8(game::character_data::current_slot), 5) << "the current character comes back";

    const auto events = calls_to(game::fn::char_anim_events_run);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].f32("time"), 800.0f);
    const auto sized = calls_to(game::fn::func_1507C3E0);
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(sized[0].address("character"), p);
    EXPECT_EQ(sized[0].address("height"), state_of(p) + ps::aim_height.offset) << "the sizes into the player's state";
    EXPECT_EQ(sized[0].address("radius"), state_of(p) + ps::size_radius.offset);
    EXPECT_EQ(sized[0].address("radius_b"), state_of(p) + ps::size_radius_b.offset);
    const auto placed = calls_to(game::fn::camera_place_at_entry);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].address("camera"), camera);
    EXPECT_EQ(read_f32(placed[0].address("eye")), 100.0f) << "the entrance's look point";
    const auto notice = calls_to(game::fn::object_broadcast_all);
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].u32("message"), 4u);
    // The notice holds the character's address in its first word and the id byte right after it at
    // offset 4, so listeners learn both from one pointer.
    EXPECT_EQ(read_u32(notice[0].address("data")), p);
    EXPECT_EQ(read_u8(notice[0].address("data") + 4), 33);

    // A player holding a kind keeps its landing stance.
    game::store(rdram, state_of(p), ps::action_kind, 3);
    game::store(rdram, p, cr::landing_stance, 9);
    call(game::player_place_at_entry, p, 0u, 0u);
    EXPECT_EQ(game::load(rdram, p, cr::landing_stance), 9);
}

// The placement starts the character standing with no motion left over: no
// height above the floor, the fall starting at the entrance, idle flag bit 4
// and the knock-back and push velocities cleared; a multiplayer respawn also
// runs the contact pass for the character's slot; the landing stance is
// kept only while the player holds a kind or carries in state 4 or 7.
TEST_F(Entrances, PlacingLeavesNoMotionOverAndARespawnTouchesTheOthers) {
    entrances({{100, -50, 300, 0, 0x40, 0, 2}});
    // A draw of 0.5 makes the spread offset 80 x 0.5 - 40 = 0, so the multiplayer row outside a
    // respawn ends exactly on the entrance too.
    neighbours.fake(game::fn::rand_unit, 0.5f);
    struct Row {
        const char* what;
        uint8_t multiplayer, respawn;
        uint8_t action_kind, carry_state;
        bool contacts;
        uint8_t stance_after;
    };
    // The stance depends on the carry state alone here, since no row holds a kind: 4 and 7 keep
    // the 9, while 0 and 5 lose it. The contact pass needs multiplayer and respawn together, which
    // the two mixed rows separate.
    const Row rows[] = {
        {"a single-player room", 0, 0, 0, 0, false, 0},
        {"a multiplayer respawn", 1, 1, 0, 5, true, 0},
        {"a multiplayer room outside a respawn", 1, 0, 0, 4, false, 9},
        {"a respawn outside multiplayer", 0, 1, 0, 7, false, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        write_u8(game::motion_data::multiplayer_active, row.multiplayer);
        write_u8(pl::respawn_pending, row.respawn);
        game::store(rdram, state_of(p), ps::action_kind, row.action_kind);
        game::store(rdram, state_of(p), ps::carry_state, row.carry_state);
        game::store(rdram, p, cr::landing_stance, 9);
        game::store(rdram, p, cr::floor_dist, 12.0f);
        game::store(rdram, p, cr::fall_start_y, 999.0f);
        // 0x0213 has bit 4 (0x10) set among others. The expected 0x0203 shows that this one bit
        // goes and its neighbours stay.
        game::store(rdram, p, cr::idle_flags, 0x0213);
        // Non-zero and different values in all four velocities, so a component that was skipped or
        // copied from another is visible.
        for (uint32_t i = 0; i < 2; i++) {
            game::store(rdram, p, cr::knock_vel[i], 3.0f + i);
            game::store(rdram, p, cr::push_vel[i], 5.0f + i);
        }
        // The contact count below is for one placement, so calls recorded for earlier rows have to
        // go first.
        neighbours.clear_calls();
        call(game::player_place_at_entry, p, 0u, 0u);
        EXPECT_EQ(game::load(rdram, p, cr::floor_dist), 0.0f);
        EXPECT_EQ(game::load(rdram, p, cr::fall_start_y), -50.0f);
        EXPECT_EQ(game::load(rdram, p, cr::idle_flags), 0x0203);
        for (uint32_t i = 0; i < 2; i++) {
            EXPECT_EQ(game::load(rdram, p, cr::knock_vel[i]), 0.0f) << i;
            EXPECT_EQ(game::load(rdram, p, cr::push_vel[i]), 0.0f) << i;
        }
        const auto contacts = calls_to(game::fn::char_collide_chars);
        ASSERT_EQ(contacts.size(), row.contacts ? 1u : 0u);
        if (row.contacts) {
            EXPECT_EQ(contacts[0].address("character"), p);
            EXPECT_EQ(contacts[0].u32("slot"), 0u);
        }
        EXPECT_EQ(game::load(rdram, p, cr::landing_stance), row.stance_after);
    }
}

TEST_F(Entrances, ACharacterThatIsNoPlayerAlwaysLosesItsStanceAndOnlyAPlayerStateTakesAModeByte) {
    entrances({{100, -50, 300, 200, 0xC0, 0, -1}});
    // The state is still attached to the character. What changes is the player number, so the
    // checks show which of the two the placement goes by.
    game::store(rdram, p, cr::player, cr::not_a_player);
    game::store(rdram, state_of(p), ps::action_kind, 3);
    // The entrance's player byte is -1, so a 5 that survives means the byte was not copied for a
    // character that is no player.
    game::store(rdram, state_of(p), ps::stun_timer, int8_t{5});
    game::store(rdram, p, cr::landing_stance, 9);
    call(game::player_place_at_entry, p, 0u, 0u);
    EXPECT_EQ(game::load(rdram, p, cr::landing_stance), 0) << "held kinds keep it for players only";
    EXPECT_EQ(game::load(rdram, state_of(p), ps::stun_timer), 5) << "the entrance's byte is a player's";

    game::fn::player_mode_byte_set(rdram, &ctx, game::ptr(p), 0x2A);
    EXPECT_EQ(saved(), 0x2A);
    const vaddr plain = character(6, 10);
    game::fn::player_mode_byte_set(rdram, &ctx, game::ptr(plain), 0x2B);  // no PlayerState: nothing written
    // The player's own state still holds the first value, so the second call did not reach it by
    // way of a shared or default state.
    EXPECT_EQ(saved(), 0x2A);
}

} // namespace entrances_test
