// Pickups over a planted board: level objects are planted records found by
// id, room marker n has id 100 + n and stands at (10n + 0.7, -5.2, -3n), and
// the character, attachment and state services are recording fakes.
#include <algorithm>
#include <optional>
#include <vector>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/scripting/bot_board.h"
#include "support/game_fixture.h"
#include "support/random_draws.h"
#include "game/characters/talk.h"
#include "game/characters/character_life.h"
#include "game/chardraw/attachments.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/behaviours/block4/aim_beams.h"
#include "game/gfx/dbobj.h"

namespace pickups_test {

using game::vaddr;
namespace bb = game::bot_board;
namespace bd = game::board;

// Bases of the planted memory, far enough apart for the tables built on them. With a step of 0x100
// bytes, the 40 objects end at 0x80502800, well below the attachments.
constexpr vaddr board = 0x80300000, objects = 0x80500000, player_states = 0x80400000, attachments = 0x80600000;

// Game variables at fixed addresses: the ticks that one update counts for, and the slot whose
// attachments are checked next.
constexpr vaddr frame_ticks = 0x800BE9E4, pickup_turn = 0x80087340;
// The first object id that the dbobj_find fake does not know; ids 0 to 39 have a planted record.
constexpr uint32_t no_object = 40;

vaddr rec(uint32_t slot) { return game::character_of_slot(slot); }
vaddr ps_of(uint32_t slot) { return player_states + 0x200 * slot; }
vaddr object(uint32_t id) { return objects + 0x100 * id; }

// A recorded call cut down to the routine's address and its argument words, so that whole
// sequences of calls can be compared with ==.
struct Call {
    uint32_t vram;
    std::vector<uint32_t> args;
    bool operator==(const Call&) const = default;
};

// Fixture for the pickup rules. Tests describe the pickups on the planted board with pickups(),
// which also runs the game's reset, then call update() once per tick and read the board, the
// objects and the player states back.
class Pickups : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        enter_game_routines();
        random.emplace(neighbours);
        // Takes the id as the whole register, so the object words planted as 0x7700 + i have to be
        // cut to their low byte before they find object i.
        neighbours.fake(game::fn::dbobj_find, [](uint8_t*, recomp_context* c) { c->r2 = U32(c->r4) < no_object ? object(U32(c->r4)) : 0; });
        neighbours.fake(game::fn::room_marker_index_of_id, [](uint8_t*, recomp_context* c) {
            const uint32_t id = U32(c->r4);
            c->r2 = id >= 100 && id < 120 ? id - 100 : 0xFF;
        });
        // The fractions 0.7 and -5.2 are there to make rounding visible: a position stored in
        // halfwords shows whether it was truncated before or after an offset was added.
        neighbours.fake(game::fn::room_marker_position, [](uint8_t* m, recomp_context* c) {
            const float n = static_cast<float>(U32(c->r4));
            game::write_f32(m, U32(c->r5), 10.0f * n + 0.7f);
            game::write_f32(m, U32(c->r6), -5.2f);
            game::write_f32(m, U32(c->r7), -3.0f * n);
            c->r2 = 1;
        });
        // Writes one pointer per entry of attached and puts the set number at offset 6 of each
        // record. The member is read at call time, so a test can change it between updates.
        neighbours.fake(game::fn::char_attachments_collect, [this](uint8_t* m, recomp_context* c) {
            for (size_t k = 0; k < attached.size(); k++) {
                game::write_u32(m, U32(c->r5) + 4 * U32(k), attachments + 0x60 * U32(k));
                game::write_u8(m, attachments + 0x60 * U32(k) + 6, attached[k]);
            }
            c->r2 = attached.size();
        });
        neighbours.fake_all(game::fn::char_command_send, game::fn::player_state_byte_set, game::fn::char_attach, game::fn::char_attachment_free, game::fn::broadcast_message4_code26, game::fn::char_remove);
        for (uint32_t o = 0; o < bd::size; o += 4) write_u32(board + o, 0);
        for (uint32_t o = 0; o < 0x100 * no_object; o += 4) write_u32(objects + o, 0);
        write_u32(bb::current, board);
        // All 26 character records are cleared, but just the first 16 get a player state, linked
        // at 0x31C. Slot 20 in the release test therefore has none.
        for (uint32_t s = 0; s < 26; s++) {
            for (uint32_t o = 0; o < game::character_record::size; o += 4) write_u32(rec(s) + o, 0);
            if (s < 16) {
                for (uint32_t o = 0; o < 0x200; o += 4) write_u32(ps_of(s) + o, 0);
                write_u32(rec(s) + 0x31C, ps_of(s));
            }
        }
        // One tick per update, so in these tests the number of updates equals the ticks that the
        // timers have run.
        write_u32(frame_ticks, 1);
        write_u8(pickup_turn, 0xFF);  // no attachment check unless a test asks
        write_u32(board + bd::slot_count, 4);
        write_u32(board + bd::respawn_ticks, 900);
        write_u32(board + bd::spot_count, 4);
        // Spot numbers and marker numbers differ by one: spot 2 is marker id 103, which the fakes
        // place as marker 3 at x = 30.7.
        for (uint32_t r = 0; r < 4; r++) set(bd::spot_marker, r, static_cast<int32_t>(101 + r));  // spot r at marker r + 1
    }

    // A board table is a run of 32-bit words, one per slot, pickup or spot; field is the table's
    // offset in the board.
    void set(uint32_t field, uint32_t i, int32_t v) { write_u32(board + field + 4 * i, static_cast<uint32_t>(v)); }
    int32_t get(uint32_t field, uint32_t i) { return static_cast<int32_t>(read_u32(board + field + 4 * i)); }
    // Pickup i is object id i and gives kind; all ready at once after the reset.
    void pickups(std::vector<std::pair<int32_t, uint32_t>> kinds_and_flags) {
        write_u32(board + bd::pickup_count, static_cast<uint32_t>(kinds_and_flags.size()));
        // The high byte 0x77 is not part of the object id. Home spots repeat after four pickups,
        // to match the four spots of the fixture.
        for (uint32_t i = 0; i < kinds_and_flags.size(); i++) {
            set(bd::pickup_object, i, static_cast<int32_t>(0x7700 + i));
            set(bd::pickup_kind, i, kinds_and_flags[i].first);
            set(bd::pickup_flags, i, static_cast<int32_t>(kinds_and_flags[i].second));
            set(bd::pickup_home_spot, i, static_cast<int32_t>(i % 4));
        }
        // The reset comes after the tables are filled. A test may still change a home spot or an
        // object before its first update, which is when the pickups are placed.
        call(game::pickups_reset);
    }
    // Coordinates as the object stores them, three signed halfwords from offset 0x10.
    std::vector<int16_t> pos(uint32_t id) {
        return {static_cast<int16_t>(read_u16(object(id) + 0x10)), static_cast<int16_t>(read_u16(object(id) + 0x12)),
                static_cast<int16_t>(read_u16(object(id) + 0x14))};
    }
    void update() { call(game::pickups_update); }
    // The calls made to these routines, each read as its declaration gives
    // its words.
    std::vector<Call> calls_to(std::initializer_list<vaddr> which) {
        // Filters the record by address and keeps the order of the calls. Each routine's own
        // declaration gives the number of words read, so unused registers do not get into the
        // comparison.
        std::vector<Call> out;
        for (const auto& c : neighbours.calls()) {
            if (std::find(which.begin(), which.end(), c.vram) == which.end()) continue;
            out.push_back({c.vram, test::declared_words(c, game::declared_routine(c.vram)->words)});
        }
        return out;
    }

    // Filled in SetUp, since it needs the fixture's neighbours to take over the random routine.
    std::optional<test::RandomDraws> random;
    std::vector<uint8_t> attached;  // attach sets of slot p's attachments
};

// Four pickups with different flags. Flag 1 draws a random spot, flag 4 leaves the object where it
// lies, and no flag means the home spot. The third one has no object.
TEST_F(Pickups, AfterAResetOnePassShowsEveryPickupAtItsSpot) {
    pickups({{20, 0}, {20, 4}, {20, 0}, {20, 1}});
    set(bd::pickup_object, 2, no_object);  // no level object: untouched, timers stopped
    // A nonzero byte at 0x6E and the x of 77 are planted so that the test sees the object shown
    // and its position left alone.
    write_u8(object(1) + 0x6E, 1);
    write_u16(object(1) + 0x10, 77);
    write_f32(0x8009DA90, 0.99f);
    random->script_unit({0.6f, 0.1f});  // spots 2 (taken) and 0
    set(bd::pickup_home_spot, 0, 2);    // pickup 0 takes spot 2 first
    update();
    // pickup_state counts the ticks until a pickup is shown. 0 means it is out and can be taken,
    // and -1 means that it is carried.
    EXPECT_EQ(get(bd::pickup_state, 0), 0);
    EXPECT_EQ(get(bd::pickup_spot, 0), 2);
    // The order of rounding matters: -5.2 truncates to -5 and 60 more gives 55, while adding first
    // would give 54.8 and truncate to 54.
    EXPECT_EQ(pos(0), (std::vector<int16_t>{30, 55, -9}));  // marker 3: its height truncated, then 60 above
    EXPECT_EQ(read_u8(object(1) + 0x6E), 0);                // shown, but never placed
    EXPECT_EQ(pos(1)[0], 77);
    EXPECT_EQ(get(bd::pickup_spot, 1), -1);
    // The reset left one tick to wait. Without an object the countdown does not run, so the 1 is
    // still there.
    EXPECT_EQ(get(bd::pickup_state, 2), 1);
    EXPECT_EQ(get(bd::pickup_spot, 3), 0);  // 0.6 drew spot 2, held by pickup 0: drawn again
    EXPECT_EQ(pos(3), (std::vector<int16_t>{10, 55, -3}));
    // Both scripted draws were used, so the first result was indeed rejected for a second one.
    EXPECT_EQ(random->unused(), 0u);
}

TEST_F(Pickups, ARandomPickupWithEverySpotTakenStaysWhereItIs) {
    // With a single spot, taken by pickup 0, the random pickup has nowhere to go.
    write_u32(board + bd::spot_count, 1);
    pickups({{20, 0}, {20, 1}});
    set(bd::pickup_home_spot, 0, 0);
    write_f32(0x8009DA90, 0.5f);
    write_u16(object(1) + 0x10, 77);
    update();
    EXPECT_EQ(get(bd::pickup_spot, 0), 0);
    EXPECT_EQ(get(bd::pickup_spot, 1), -1);
    EXPECT_EQ(pos(1)[0], 77);
    EXPECT_EQ(get(bd::pickup_state, 1), 0);  // ready where it lies
    // It draws more than once and then gives up, so a board with no free spot does not hold the
    // update in an endless loop.
    EXPECT_GT(random->unit_draws(), 1u);
}

// No spots counted: the one draw gives spot 0, as no entry is compared.
TEST_F(Pickups, ARandomPickupWithoutCountedSpotsTakesSpotZero) {
    // Just the count is 0; the table still holds the markers written in SetUp, which is why spot 0
    // leads to marker 1.
    write_u32(board + bd::spot_count, 0);
    pickups({{20, 1}});
    write_f32(0x8009DA90, 0.5f);
    random->script_unit({0.7f});
    update();
    EXPECT_EQ(get(bd::pickup_spot, 0), 0);
    EXPECT_EQ(pos(0), (std::vector<int16_t>{10, 55, -3}));  // marker 1, 60 above
    EXPECT_EQ(random->unit_draws(), 1u);
}

// Follows one pickup through being taken, dropped where its carrier stood, and returned to its
// spot when the drop timer runs out.
TEST_F(Pickups, ACarrierGoingDownDropsItForThreeHundredTicks) {
    pickups({{20, 0}});
    update();
    // The word at 0x80 names the character touching the object as slot + 1, so that 0 can mean
    // nobody. The update clears it once it is handled. The update before this line is needed
    // because the pickup has to be out before it can be taken.
    write_u32(object(0) + 0x80, 3);  // slot 2 touches it
    update();
    ASSERT_EQ(get(bd::carried_pickup, 2), 0);
    // The carrier is stored as 0x2000 plus the slot, while carried_pickup holds the reverse link
    // from slot to pickup. -1 in either means none, and both have to change together.
    EXPECT_EQ(get(bd::pickup_carrier, 0), 0x2002);
    EXPECT_EQ(get(bd::pickup_state, 0), -1);
    EXPECT_EQ(get(bd::replan, 2), 1);
    EXPECT_EQ(read_u32(object(0) + 0x80), 0u);

    // The drop point is 50 above the carrier. Here the offset is added first: -20.4 + 50 = 29.6,
    // which truncates to 29.
    write_f32(rec(2) + 0x14, 100.6f);
    write_f32(rec(2) + 0x18, -20.4f);  // 50 above, then truncated: 29
    write_f32(rec(2) + 0x1C, -30.2f);
    // Mode -1 just reports whether the slot carries something and changes nothing; mode 1 drops
    // the pickup.
    EXPECT_EQ(call(game::pickup_release, 2u, static_cast<uint32_t>(-1)), 1);  // only asks
    EXPECT_EQ(get(bd::carried_pickup, 2), 0);
    EXPECT_EQ(call(game::pickup_release, 2u, 1u), 0);
    EXPECT_EQ(get(bd::carried_pickup, 2), -1);
    EXPECT_EQ(get(bd::pickup_carrier, 0), -1);
    EXPECT_EQ(get(bd::drop_timer, 0), 300);
    EXPECT_EQ(get(bd::pickup_state, 0), 4);
    const std::vector<int16_t> drop{100, 29, -30}, spot{10, 55, -3};
    // The state starts at 4, so the pickup lies at the drop point from tick 4 on. At tick 300 the
    // drop timer ends and it is hidden for three ticks; at 303 it is shown at its home spot. Tick
    // 302 still finds the old position, as the move comes with the showing.
    for (int tick = 1; tick <= 303; tick++) {
        update();
        EXPECT_EQ(get(bd::pickup_state, 0) == 0, (tick >= 4 && tick < 300) || tick == 303) << tick;
        if (tick == 4 || tick == 302) {
            EXPECT_EQ(pos(0), drop) << tick;
        }
        if (tick == 303) {
            EXPECT_EQ(pos(0), spot);
        }
    }
    EXPECT_EQ(get(bd::drop_timer, 0), 0);
}

// The modes of a release: -1 asks, 0 sends the pickup back to wait out its respawn time, and 1
// drops it.
TEST_F(Pickups, ReleaseAnswersAndSendsBack) {
    pickups({{20, 0}, {20, 2}});
    set(bd::carried_pickup, 1, 0);
    set(bd::pickup_state, 0, -1);
    struct Case {
        uint32_t slot;
        int32_t mode, result, carried_after, state_after;
    } cases[] = {
        {1, -1, 1, 0, -1},   // only asks
        {3, 0, 0, -1, -1},   // carries nothing: no change
        {1, 0, 0, -1, 900},  // sent back: shows after the respawn time
        {20, 0, 0, -1, 900}, // no such slot
    };
    // The rows run in order on the same board. The first two must leave pickup 0 carried for the
    // third to send it back, and the last finds the 900 that the third left.
    for (const Case& c : cases) {
        EXPECT_EQ(call(game::pickup_release, c.slot, static_cast<uint32_t>(c.mode)), c.result) << c.slot << c.mode;
        // The tables have no entry for slot 20, so just the result and the pickup's state are
        // checked for it.
        if (c.slot < 16) {
            EXPECT_EQ(get(bd::carried_pickup, c.slot), c.carried_after);
        }
        EXPECT_EQ(get(bd::pickup_state, 0), c.state_after) << c.slot << c.mode;
    }
    // A pickup that comes back by itself: releasing only forgets the slot's entry.
    set(bd::carried_pickup, 2, 1);
    set(bd::pickup_state, 1, 55);
    // Pickup 1 has flag 2. Even with mode 1 it is not dropped: its countdown stays at 55 and no
    // drop timer starts.
    EXPECT_EQ(call(game::pickup_release, 2u, 1u), 0);
    EXPECT_EQ(get(bd::carried_pickup, 2), -1);
    EXPECT_EQ(get(bd::pickup_state, 1), 55);
    EXPECT_EQ(get(bd::drop_timer, 1), 0);
}

// Ammunition, kind 2222, adds 3 up to a limit of 6: 2 becomes 5, and both 4 and 5 end at 6. It
// goes straight into its respawn time, and whatever the slot carried stays. Other kinds are
// carried, unless flag 2 makes them respawn at once.
TEST_F(Pickups, TakingAPickupByKind) {
    struct Case {
        int32_t kind;
        uint32_t flags;
        uint8_t ammo_before, ammo_after;
        int32_t state, carrier, carried;
    } cases[] = {
        {2222, 0, 5, 6, 900, -1, 40},  // ammunition: at most 6, and not carried
        {2222, 0, 2, 5, 900, -1, 40},
        {2222, 0, 4, 6, 900, -1, 40},  // 7 is already past the limit
        {20, 0, 2, 2, -1, 0x2001, 0},
        {20, 2, 2, 2, 900, -1, 0},    // comes back; the taker still points at it
    };
    for (const Case& c : cases) {
        pickups({{c.kind, c.flags}, {21, 0}});
        // Shows the pickups first, since one that is still counting down is not out to be taken.
        update();
        set(bd::carried_pickup, 1, 40);  // something past the block
        write_u8(ps_of(1) + 0x19A, c.ammo_before);
        // 2 means slot 1, as the touch word holds slot + 1.
        write_u32(object(0) + 0x80, 2);
        update();
        EXPECT_EQ(read_u8(ps_of(1) + 0x19A), c.ammo_after) << c.kind;
        EXPECT_EQ(get(bd::pickup_state, 0), c.state) << c.kind;
        EXPECT_EQ(get(bd::pickup_carrier, 0), c.carrier) << c.kind;
        EXPECT_EQ(get(bd::carried_pickup, 1), c.carried) << c.kind;
    }
    // Taking one while carrying another sends the old one back first.
    pickups({{20, 0}, {21, 0}});
    update();
    write_u32(object(0) + 0x80, 2);
    update();
    // Slot 1 still carries pickup 0 when it touches pickup 1. The old one must get its respawn
    // time and lose its carrier, or it would be left marked as carried with no slot pointing at
    // it.
    write_u32(object(1) + 0x80, 2);
    write_u16(board + bd::script_id, 0xB9);
    update();
    EXPECT_EQ(get(bd::carried_pickup, 1), 1);
    EXPECT_EQ(get(bd::pickup_state, 0), 900);
    EXPECT_EQ(get(bd::pickup_carrier, 0), -1);
    // Taking a pickup under script 0xB9 also sets this player timer to 600. It was 0 before, as
    // SetUp cleared the player states.
    EXPECT_EQ(read_u16(ps_of(1) + 0x12C), 600);
}

// Each update works out which kind the slot holds and acts just when that differs from the current
// one. An override counts before the carried pickup, and with neither the default kind 22 is used.
// An override of 1111 gives kind 0.
TEST_F(Pickups, TheHeldKindFollowsWhatTheSlotCarries) {
    write_u32(board + bd::slot_count, 1);
    write_u32(board + bd::default_kind, 22);
    pickups({{37, 0}});
    // Changing kinds sends command 76 for each set of the kind being left and 75 for the new one:
    // from 9 to 37 that is 76 with 29 and 30, then 75 with 96. Entering kind 32 adds command 69
    // with 3, and leaving it adds 69 with 4.
    struct Case {
        int32_t override_kind;
        uint8_t forced, cur;
        int32_t carried;
        std::vector<Call> calls;
        uint8_t weapon_after;
    } cases[] = {
        {0, 0, 9, 0, {{game::fn::char_command_send.address, {0, 76, 29}}, {game::fn::char_command_send.address, {0, 76, 30}}, {game::fn::char_command_send.address, {0, 75, 96}},
                      {game::fn::player_state_byte_set.address, {0, 1, 37}}}, 5},
        {1111, 0, 20, 0, {{game::fn::char_command_send.address, {0, 76, 40}}, {game::fn::player_state_byte_set.address, {0, 1, 0}}}, 0},
        {1111, 0, 3, 0, {{game::fn::player_state_byte_set.address, {0, 1, 0}}}, 5},  // a thrower keeps its weapon kind
        {0, 3, 37, 0, {{game::fn::char_command_send.address, {0, 76, 96}}, {game::fn::player_state_byte_set.address, {0, 1, 38}}}, 5},
        {0, 5, 58, 0, {}, 5},
        {0, 0, 22, -1, {}, 5},                           // the default kind
        {32, 0, 20, -1, {{game::fn::char_command_send.address, {0, 76, 40}}, {game::fn::player_state_byte_set.address, {0, 1, 32}}, {game::fn::char_command_send.address, {0, 69, 3}}}, 5},
        {0, 0, 32, -1, {{game::fn::player_state_byte_set.address, {0, 1, 22}}, {game::fn::char_command_send.address, {0, 69, 4}}, }, 5},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        // Written again for each row to keep the attachment check out, so that the recorded calls
        // come from the change of kind alone.
        write_u8(pickup_turn, 0xFF);
        set(bd::kind_override, 0, c.override_kind);
        set(bd::carried_pickup, 0, c.carried);
        set(bd::pickup_state, 0, c.carried == 0 ? -1 : 1000);
        write_u8(ps_of(0) + 0x19B, c.forced);
        write_u8(ps_of(0) + 0x75, c.cur);
        write_u8(ps_of(0) + 0x78, 5);
        write_u8(ps_of(0) + 0x11A, 2);
        update();
        EXPECT_EQ(calls_to({game::fn::char_command_send.address, game::fn::player_state_byte_set.address}), c.calls) << c.override_kind << " " << int{c.cur};
        EXPECT_EQ(read_u8(ps_of(0) + 0x78), c.weapon_after) << c.override_kind << " " << int{c.cur};
        // The byte at 0x11A goes from 2 to 0 when the kind changes. It stays at 2 in the rows
        // without a change and in those that leave kind 3 or 32.
        EXPECT_EQ(read_u8(ps_of(0) + 0x11A), c.calls.empty() || c.cur == 3 || c.cur == 32 ? 2 : 0);
    }
}

// Match script 0xB8 keeps the held kind in its own byte (bit 5 aside) with
// a timer for some kinds and a tint for kind 128, and checks no
// attachments.
TEST_F(Pickups, TheKindMatchKeepsItsOwnKindByteTimersAndTint) {
    // Mode 4 is expected when kind 128 begins and mode 5 when it ends.
    neighbours.fake_all(game::fn::char_tint_set_mode4, game::fn::char_tint_set_mode5);
    write_u32(board + bd::slot_count, 1);
    write_u16(board + bd::script_id, 0xB8);
    pickups({{37, 0}});
    const vaddr a = rec(0), ps = ps_of(0);
    const vaddr tint4 = game::fn::char_tint_set_mode4.address, tint5 = game::fn::char_tint_set_mode5.address;
    // In the first row 0x20 has just bit 5 set, so it counts as kind 0 and the change to 128 goes
    // ahead. Kinds 128, 1 and 16 start timers of 1800, 600 and 3; kind 5 leaves the planted 77
    // alone.
    struct Case {
        uint8_t held;
        int32_t want;
        uint8_t held_after;
        uint16_t timer;
        std::vector<Call> tints;
    } cases[] = {
        {0x20, 128, 128, 1800, {{tint4, {a, 0, 0, 255, 191, 4}}}},
        {128, 1, 1, 600, {{tint5, {a}}}},
        {0, 16, 16, 3, {}},
        {0, 5, 5, 77, {}},
        {0x21, 1, 0x21, 77, {}},  // already held: bit 5 is not part of the kind
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        // Slot 0 is due for its attachment check here, unlike in the tests that write 0xFF, so the
        // zero count at the end shows that this script skips the check.
        write_u8(pickup_turn, 0);
        set(bd::kind_override, 0, c.want);
        set(bd::carried_pickup, 0, -1);
        write_u8(ps + 0x128, c.held);
        write_u16(ps + 0x12C, 77);
        write_u8(a + 0x125, 9);
        update();
        EXPECT_EQ(read_u8(ps + 0x128), c.held_after) << c.want;
        EXPECT_EQ(read_u16(ps + 0x12C), c.timer) << c.want;
        EXPECT_EQ(calls_to({tint4, tint5}), c.tints) << c.want;
        // The 9 is planted to see who clears it: it becomes 0 just when kind 128 is left.
        EXPECT_EQ(read_u8(a + 0x125), c.held == 128 ? 0 : 9) << c.want;
        EXPECT_EQ(neighbours.count(game::fn::player_state_byte_set), 0u);
        EXPECT_EQ(neighbours.count(game::fn::char_attachments_collect), 0u) << "no attachment check";
    }

    // Taking a pickup of the held kind restarts its timer.
    struct Take {
        int32_t kind;
        uint8_t held;
        uint16_t timer;
    } takes[] = {{128, 128, 1800}, {16, 16, 3}, {16, 1, 77}};
    // The kind override is set to the held kind, so taking the pickup does not change what is
    // held, and a restarted timer can come from the taking alone. The last row takes 16 while
    // holding 1 and keeps its 77.
    for (const Take& t : takes) {
        write_u32(board + bd::slot_count, 2);
        pickups({{t.kind, 0}, {21, 0}});
        set(bd::kind_override, 1, t.held);
        update();
        // Written after the first update, which may itself change the held kind and start a timer.
        write_u8(ps_of(1) + 0x128, t.held);
        write_u16(ps_of(1) + 0x12C, 77);
        write_u32(object(0) + 0x80, 2);
        update();
        EXPECT_EQ(read_u16(ps_of(1) + 0x12C), t.timer) << t.kind << " " << int{t.held};
    }
}

// Each update checks one slot, the one in pickup_turn. With no pickups on the board, the kind
// comes from the override alone.
TEST_F(Pickups, TheAttachmentCheckKeepsOnlyTheHeldWeaponsSet) {
    write_u32(board + bd::slot_count, 2);
    write_u32(board + bd::pickup_count, 0);
    // Kind 9 uses the sets 29 and 30. Both are attached when 29 is absent, even if 30 is there;
    // when 29 is present the absent 30 is not added. Of the other sets planted, 40 and 50 are
    // freed, while 7, 44, 100 and 120 are left alone.
    struct Case {
        int32_t kind;
        uint8_t armed;
        std::vector<uint8_t> sets;
        std::vector<Call> calls;
    } cases[] = {
        {9, 2, {}, {{game::fn::char_attach.address, {rec(0), 29, 0x3F800000, 0}}, {game::fn::char_attach.address, {rec(0), 30, 0x3F800000, 0}}}},
        {9, 1, {}, {}},
        {24, 2, {}, {}},  // set 85 is never attached by the check
        {9, 2, {7, 30}, {{game::fn::char_attach.address, {rec(0), 29, 0x3F800000, 0}}, {game::fn::char_attach.address, {rec(0), 30, 0x3F800000, 0}}}},
        {9, 2, {29, 40, 120}, {{game::fn::char_attachment_free.address, {attachments + 0x60, 0}}}},
        {4, 2, {44, 100, 50, 7}, {{game::fn::char_attachment_free.address, {attachments + 0xC0, 0}}}},
        {32, 2, {50}, {}},
    };
    for (const Case& c : cases) {
        neighbours.clear_calls();
        write_u8(pickup_turn, 0);
        set(bd::kind_override, 0, c.kind);
        // The current kind is planted equal to the wanted one, so no change of kind takes place
        // and the calls come from the check.
        write_u8(ps_of(0) + 0x75, static_cast<uint8_t>(c.kind));
        write_u8(ps_of(0) + 0x11A, c.armed);
        attached = c.sets;
        update();
        EXPECT_EQ(calls_to({game::fn::char_attach.address, game::fn::char_attachment_free.address}), c.calls) << c.kind << " " << c.sets.size();
        EXPECT_EQ(read_u8(pickup_turn), 1);
    }
    // A dependant of the checked slot (type 110, linked by slot + 1) is removed: the first one only.
    for (uint32_t q : {4u, 6u, 7u}) {
        // Slots 4, 6 and 7 are made live dependants of slot 0, whose link value is 1.
        write_u32(rec(q), 1);
        write_u8(rec(q) + 0x04, 110);
        write_u8(rec(q) + 0x65, 1);
    }
    // A different type takes slot 4 out, which leaves 6 as the first match. Slot 7 also matches
    // but stays, as one check removes a single dependant.
    write_u8(rec(4) + 0x04, 111);
    neighbours.clear_calls();
    write_u8(pickup_turn, 0);
    update();
    // The broadcast must come before the removal, while the record it names is still in use.
    EXPECT_EQ(calls_to({game::fn::broadcast_message4_code26.address, game::fn::char_remove.address}), (std::vector<Call>{{game::fn::broadcast_message4_code26.address, {rec(6)}}, {game::fn::char_remove.address, {rec(6), 0}}}));
    write_u8(pickup_turn, 1);
    update();
    EXPECT_EQ(read_u8(pickup_turn), 0);  // wraps at the slot count
}

TEST_F(Pickups, KindTables) {
    // The set belonging to a kind, or -1 for none. The low byte of 0x1060 is 96, the number sent
    // with command 75 when kind 37 is taken up.
    const std::pair<int32_t, int32_t> sets[] = {{37, 0x1060}, {9, 29}, {65, 46}, {4, -1}, {1, -1}};
    for (const auto& [kind, value] : sets) EXPECT_EQ(call(game::func_1508E780, static_cast<uint32_t>(kind)), value) << kind;
    // Script 0xB8 switches to another table: kind 1 now has a set, while 9, which gave 29 above,
    // has none.
    write_u16(board + bd::script_id, 0xB8);
    const std::pair<int32_t, int32_t> kind_sets[] = {{1, 0x105C}, {2, 0x1059}, {16, 0x1019}, {9, -1}};
    for (const auto& [kind, value] : kind_sets) EXPECT_EQ(call(game::func_1508E780, static_cast<uint32_t>(kind)), value) << kind;
    // These values are read with script 0xB8 still set on the board.
    const std::pair<int32_t, int32_t> values[] = {{3, 750}, {56, 5000}, {20, 3200}, {64, 500}, {35, 10000}, {63, 1800}, {4, 100000}};
    for (const auto& [kind, value] : values) EXPECT_EQ(call(game::func_1508E6D0, static_cast<uint32_t>(kind)), value) << kind;
}

} // namespace pickups_test
