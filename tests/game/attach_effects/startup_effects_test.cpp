// Start-up effects of placed characters on the real heap and object lists:
// the classification by type, room and id, the set-up order and its skips,
// the player's trigger marker, the cleanup walk (also when releases take
// other nodes of the list away), and the set-up routines' records.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "attach_fixture.h"
#include "blend_fakes.h"
#include "game/attach_effects/startup_effects.h"
#include "game/attach_effects/trigger_marker.h"
#include "game/attach_effects/char_bounds.h"
#include "game/attach_effects/water_watch.h"
#include "game/behaviours/common/fixed_beams.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/block1/room_command_effects.h"
#include "game/behaviours/common/room_setups.h"
#include "game/debris_effects/ground_trails.h"
#include "game/debris_effects/joint_ribbons.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game/frame.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/behaviours/common/sprite_colours.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block2/class70_beam.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_life.h"
#include "game/debris_effects/image_passes.h"
#include "game/debris_effects/landing.h"
#include "game/effects/halos.h"
#include "game/effects/template_effects.h"
#include "game/emitters/attached_emitter.h"
#include "game/emitters/effect_assets.h"
#include "game/hud/angles.h"
#include "game/hud/floor_contact.h"
#include "game/hud/matrices.h"
#include "game/hud/sprites.h"
#include "game/lights/light_controllers.h"
#include "game/lights/lights.h"
#include "game/menus/iris.h"
#include "game/menus/screen_fades.h"
#include "game/spray_effects/area_emitters.h"
#include "game/spray_effects/tether.h"
#include "game/type_effects/side_trails.h"
#include "support/cursor_fakes.h"
#include "support/game_maths.h"
#include "support/random_draws.h"

namespace startup_effects_test {

using game::vaddr;
namespace cr = game::character_record;
namespace sd = game::startup_data;
namespace tm = game::trigger_marker;
namespace node = game::char_attachment_node;

// Base fixture of the whole file. It replaces asset loading by recorders, keeps the hook for every
// character switched off, and offers a fresh character record, the classification with its out
// words, the list of live trigger markers and numbered set-up routines.
class StartupEffects : public AttachFixture {
protected:
    // Three neighbouring words that the classification may fill: the member, the room set and the
    // kind.
    static constexpr vaddr outs = 0x80540000;         // member, room set, kind
    static constexpr vaddr member_lists = 0x80541000;  // 16 bytes per room set

    void SetUp() override {
        AttachFixture::SetUp();
        neighbours.fake(game::fn::effect_asset_load);
        neighbours.fake(game::fn::effect_asset_release);
        // A zero hook is skipped by the start-up code, so a test that wants the hook plants its
        // own routine.
        write_u32(sd::char_setup_common_hook, 0);
        // Forgets what the base set-up called, so that tests can count calls from zero.
        neighbours.clear_calls();
    }

    // Wipes the whole record of the slot before writing type and id. This also empties its
    // attachment list, which the loops in CharSetups rely on when they use slot 12 again for every
    // case.
    vaddr slot_record(uint32_t slot, uint8_t type, uint8_t id) {
        const vaddr r = game::character_of_slot(slot);
        for (uint32_t i = 0; i < cr::size; i += 4) write_u32(r + i, 0);
        write_u32(r, 2);
        write_u8(r + cr::type, type);
        write_u8(r + cr::id, id);
        return r;
    }

    struct Classified {
        uint32_t flags;
        int32_t member, room, kind;
    };
    // Classifies a fresh character in slot 3. The out words are filled with 0xAAAA0000, 0xAAAA0001
    // and 0xAAAA0002 first, so a caller can tell an output that was left alone from one that was
    // set to 0.
    Classified classify(uint8_t type, uint8_t id, int32_t room) {
        const vaddr c = slot_record(3, type, id);
        write_u32(sd::current_room, static_cast<uint32_t>(room));
        for (uint32_t i = 0; i < 3; i++) write_u32(outs + 4 * i, 0xAAAA0000u + i);
        const uint32_t flags = U32(call(game::func_1514CA80, c, outs, outs + 4, outs + 8));
        return {flags, static_cast<int32_t>(read_u32(outs)), static_cast<int32_t>(read_u32(outs + 4)),
                static_cast<int32_t>(read_u32(outs + 8))};
    }

    // Walks the marker class in both object groups. The limit of 16 ends the walk if a broken list
    // runs in a circle, so the test fails instead of hanging.
    std::vector<vaddr> markers() {
        std::vector<vaddr> out;
        for (uint32_t g = 0; g < 2; g++) {
            for (vaddr m = read_u32(game::object_list_head(g, tm::object_class)); m != 0 && out.size() < 16;
                 m = read_u32(m + game::listed_object::next)) {
                out.push_back(m);
            }
        }
        return out;
    }

    // Handler number n of the set-up table runs a recording fake; the
    // calls come back in order with their numbers.
    std::vector<vaddr> setups;
    // Numbers begin at 1 because a handler number of 0 stands for no set-up. Handler n sits at
    // setups[n - 1]. Calling this twice in one test would append to the vector and break that
    // relation.
    void plant_setups(uint32_t count) {
        for (uint32_t n = 1; n <= count; n++) {
            const vaddr r = routine();
            setups.push_back(r);
            write_u32(sd::char_setup_handlers + 4 * n, r);
        }
    }
    // Turns the recorded calls back into handler numbers in the order they happened. Calls to
    // other routines, such as the common hook, are passed over.
    std::vector<uint32_t> setups_run() {
        std::vector<uint32_t> out;
        for (const test::NeighbourCall& c : neighbours.calls()) {
            for (uint32_t i = 0; i < setups.size(); i++) {
                if (c.vram == setups[i]) out.push_back(i + 1);
            }
        }
        return out;
    }
};

// The result is a set of bits telling which outputs were written: 1 for the member, 2 for the room
// set, 4 for the kind. So 7 means all three, 3 a member of a room set without a kind, and 4 a kind
// in a room that has no set.
TEST_F(StartupEffects, TheClassificationByTypeRoomAndId) {
    struct Case {
        const char* name;
        uint8_t type, id;
        int32_t room;
        uint32_t flags;
        int32_t member, room_set, kind;  // -1: left untouched
    };
    // Room 43 differs from the others: its member is chosen by the types 156 and 157. Id 77 is
    // therefore a member there, while id 1 of type 10 gets the room set and its kind but no
    // member, which gives flags 6.
    const Case cases[] = {
        {"type 150, room 2, id 13", 150, 13, 2, 7, 3, 0, 0},
        {"room 2, id 7", 0, 7, 2, 7, 1, 0, 0},
        {"room 2, id 25", 200, 25, 2, 3, 2, 0, -1},
        {"room 2, other id", 200, 8, 2, 2, -1, 0, -1},
        {"room 6: a set, never a member", 8, 1, 6, 6, -1, 2, 2},
        {"room 12: a set, never a member", 95, 1, 12, 6, -1, 3, 27},
        {"room 10, id 14: no member", 200, 14, 10, 2, -1, 1, -1},
        {"room 10, id 15", 200, 15, 10, 3, 8, 1, -1},
        {"room 10, id 9", 41, 9, 10, 7, 3, 1, 4},
        {"room 43 goes by type 156", 156, 77, 43, 3, 0, 21, -1},
        {"room 43, type 157", 157, 0, 43, 3, 0, 21, -1},
        {"room 43, id 1 of another type", 10, 1, 43, 6, -1, 21, 3},
        {"room 14, id 1", 186, 1, 14, 7, 1, 7, 20},
        {"type 5 in room 3", 5, 1, 3, 0, -1, -1, -1},
        {"type 187 has no kind", 187, 1, 53, 3, 0, 19, -1},
        {"room 54 has no set", 0, 1, 54, 4, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Classified got = classify(c.type, c.id, c.room);
        EXPECT_EQ(got.flags, c.flags);
        // An expected -1 means that the word must still hold its fill pattern. This ties the out
        // words to the flag bits, because a caller has to look at the flags before reading them.
        const auto expect_out = [](int32_t value, int32_t expected, uint32_t untouched) {
            if (expected < 0) EXPECT_EQ(static_cast<uint32_t>(value), untouched) << "valueless out words stay";
            else EXPECT_EQ(value, expected);
        };
        expect_out(got.member, c.member, 0xAAAA0000u);
        expect_out(got.room, c.room_set, 0xAAAA0001u);
        expect_out(got.kind, c.kind, 0xAAAA0002u);
    }

    // Every type of the kind table, in room 3 (no set) with id 1.
    const struct {
        std::vector<uint8_t> types;
        int32_t kind;
    } kinds[] = {{{0, 1, 2, 3, 4, 150}, 0}, {{8}, 2},     {{10}, 3},   {{41, 42}, 4},   {{83}, 5},   {{119}, 6},  {{71}, 7},
                 {{40}, 8},                 {{123}, 9},   {{18}, 10},  {{141}, 11},     {{147}, 12}, {{159, 160}, 13},
                 {{148}, 14},               {{146}, 15},  {{107}, 16}, {{173}, 17},     {{134}, 18}, {{82}, 19},
                 {{137, 186}, 20},          {{153}, 21},  {{127}, 22}, {{16, 46}, 23},  {{154}, 24}, {{94}, 25},
                 {{37}, 26},                {{95}, 27}};
    // Counting while the table is checked gives the number that the scan over every type is
    // compared with.
    uint32_t with_kind = 0;
    for (const auto& k : kinds) {
        for (const uint8_t type : k.types) {
            const Classified got = classify(type, 1, 3);
            EXPECT_EQ(got.flags, 4u) << int{type};
            EXPECT_EQ(got.kind, k.kind) << int{type};
            with_kind++;
        }
    }
    uint32_t without = 0;
    // All 256 types are tried and those with no flags counted. The sum matches just when no type
    // outside the table has a kind, and a type entered twice in the table would upset it too.
    for (uint32_t type = 0; type < 256; type++) without += classify(static_cast<uint8_t>(type), 1, 3).flags == 0 ? 1 : 0;
    EXPECT_EQ(without, 256u - with_kind);

    // Every room of the set table with the ids that give it a member (type 5 has no kind).
    const struct {
        int32_t room, set;
        std::vector<std::pair<uint8_t, int32_t>> members;  // id, member
    } rooms[] = {
        {0, 16, {{1, 0}}},  {2, 0, {{7, 1}, {9, 0}, {13, 3}, {14, 2}, {15, 2}, {23, 2}, {25, 2}}},
        {4, 6, {{1, 0}}},   {6, 2, {}},
        {7, 5, {{16, 0}}},  {10, 1, {{6, 0}, {7, 1}, {8, 2}, {9, 3}, {10, 4}, {11, 5}, {12, 6}, {13, 7}, {15, 8}}},
        {12, 3, {}},        {14, 7, {{1, 1}, {8, 0}}},
        {16, 4, {{6, 0}}},  {20, 8, {{16, 0}}},
        {23, 9, {{1, 0}}},  {27, 10, {{1, 0}}},
        {28, 13, {{1, 0}}}, {29, 20, {{9, 0}}},
        {30, 11, {{1, 0}}}, {35, 15, {{1, 0}}},
        {38, 12, {{1, 0}}}, {40, 14, {{1, 0}}},
        {44, 17, {{1, 0}}}, {47, 18, {{1, 0}}},
        {53, 19, {{1, 0}}},
    };
    // Runs ids 0 to 31 in every listed room and looks up the expected member, so an id wrongly
    // accepted is caught as well as one left out. Type 5 has no kind, which limits the flags to 2
    // or 3. Room 43 is not listed because it goes by type.
    for (const auto& r : rooms) {
        for (uint32_t id = 0; id < 32; id++) {
            int32_t member = -1;
            for (const auto& [with, m] : r.members) {
                if (with == id) member = m;
            }
            const Classified got = classify(5, static_cast<uint8_t>(id), r.room);
            EXPECT_EQ(got.flags, member >= 0 ? 3u : 2u) << "room " << r.room << " id " << id;
            EXPECT_EQ(got.room, r.set) << r.room;
            if (member >= 0) {
                EXPECT_EQ(got.member, member) << "room " << r.room << " id " << id;
            }
        }
    }
}

// A character of type 150 with id 13 in room 2 has kind 0, room set 0 and member 3. The kind and
// the room set each index a byte table of handler numbers; the member indexes a list found through
// a pointer for the room set. With 3, 5 and 2 planted, the handlers must run in that order.
TEST_F(StartupEffects, SetUpsRunKindRoomMemberAndSkipZeros) {
    plant_setups(6);
    const vaddr common = routine();
    write_u32(sd::char_setup_common_hook, common);
    write_u8(sd::char_setup_kind_fx + 0, 3);   // kind 0
    write_u8(sd::char_setup_room_fx + 0, 5);   // room set 0
    // The member tables are reached through one pointer per room set. Set 0 is pointed at the
    // block whose byte 3 is filled next.
    write_u32(sd::char_setup_member_fx, member_lists);
    write_u8(member_lists + 3, 2);             // member 3
    write_u32(sd::current_room, 2);
    const vaddr c = slot_record(4, 150, 13);
    EXPECT_EQ(call(game::char_group1_init, c), 1u);
    EXPECT_EQ(setups_run(), (std::vector<uint32_t>{3, 5, 2}));
    ASSERT_EQ(neighbours.count(common), 1u);
    EXPECT_EQ(neighbours.calls_to(common).at(0).args[0], c);
    // Index 1 is handler number 2, the member's set-up; it is given the character just as the hook
    // is.
    EXPECT_EQ(neighbours.calls_to(setups[1]).at(0).args[0], c);
    // The hook every character gets runs before the set-ups by kind, room
    // and member.
    const std::vector<test::NeighbourCall> calls = neighbours.calls();
    const auto first_of = [&](vaddr at) {
        return std::find_if(calls.begin(), calls.end(), [&](const test::NeighbourCall& n) { return n.vram == at; });
    };
    EXPECT_LT(first_of(common), first_of(setups[2])) << "the hook before the kind's set-up";

    struct Case {
        const char* name;
        uint8_t kind_h, room_h, member_h;
        vaddr list;
        std::vector<uint32_t> run;
    };
    // Each row takes out one link. Number 0 is skipped without a lookup, number 9 lies beyond the
    // six planted routines and finds a zero entry, and a room set with a zero list pointer must
    // not be followed even though the member byte 4 is in place. The other steps still run.
    const Case cases[] = {
        {"handler number 0 is no set-up", 0, 0, 4, member_lists, {4}},
        {"a member number whose routine is 0", 1, 0, 9, member_lists, {1}},
        {"a room set without a member list", 0, 6, 4, 0, {6}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write_u8(sd::char_setup_kind_fx, k.kind_h);
        write_u8(sd::char_setup_room_fx, k.room_h);
        write_u8(member_lists + 3, k.member_h);
        write_u32(sd::char_setup_member_fx, k.list);
        neighbours.clear_calls();
        EXPECT_EQ(call(game::char_group1_init, slot_record(4, 150, 13)), 1u);
        EXPECT_EQ(setups_run(), k.run);
    }

    // Nothing classified: the hook still runs, the result is 0; a zero hook
    // is no call at all.
    write_u32(sd::current_room, 3);
    // Type 5 has no kind and room 3 no set, so nothing is classified. The result tells the caller
    // whether a classification was found; it says nothing about the hook.
    neighbours.clear_calls();
    EXPECT_EQ(call(game::char_group1_init, slot_record(4, 5, 1)), 0u);
    EXPECT_EQ(neighbours.count(common), 1u);
    write_u32(sd::char_setup_common_hook, 0);
    // With the hook at zero this call shows that address 0 is not jumped to.
    EXPECT_EQ(call(game::char_group1_init, slot_record(4, 5, 1)), 0u);
}

// Markers of the character's slot are removed on every start-up. A new one is made just for slot 0
// while the multiplayer flag is clear. The result stays 0 throughout, because type 5 in room 3 has
// nothing to set up.
TEST_F(StartupEffects, ThePlayersMarkerIsReplacedByOneOutsideMultiplayer) {
    write_u32(sd::current_room, 3);
    // Two markers for the same slot, so that a removal which stops at the first match would be
    // noticed.
    for (uint32_t i = 0; i < 2; i++) ASSERT_NE(call(game::trigger_marker_create, 0u, 0xFFu), 0u);
    const vaddr other = U32(call(game::trigger_marker_create, 5u, 0xFFu));
    ASSERT_EQ(markers().size(), 3u);
    write_u8(sd::multiplayer_flag, 0);
    const vaddr player = slot_record(0, 5, 1);
    EXPECT_EQ(call(game::char_group1_init, player), 0u);
    std::vector<vaddr> now = markers();
    ASSERT_EQ(now.size(), 2u) << "two old markers of slot 0 gone, one new";
    uint32_t of_player = 0;
    // Counts by the slot byte, since the new marker may lie at the address of an old one and the
    // addresses alone would prove nothing.
    for (vaddr m : now) of_player += read_u8(m + tm::slot) == 0 ? 1 : 0;
    EXPECT_EQ(of_player, 1u);
    EXPECT_NE(std::find(now.begin(), now.end(), other), now.end()) << "slot 5's marker stays";

    write_u8(sd::multiplayer_flag, 1);
    EXPECT_EQ(call(game::char_group1_init, slot_record(0, 5, 1)), 0u);
    EXPECT_EQ(markers(), std::vector<vaddr>{other}) << "multiplayer: the old one goes, none is made";

    write_u8(sd::multiplayer_flag, 0);
    EXPECT_EQ(call(game::char_group1_init, slot_record(5, 5, 1)), 0u);
    EXPECT_TRUE(markers().empty()) << "other slots only lose theirs";

    // A character that has attachments is left alone.
    call(game::trigger_marker_create, 0u, 0xFFu);
    const vaddr c = slot_record(0, 150, 13);
    // The type would give kind 0, but one attachment is enough to make the whole start-up return
    // 0. The marker survives and the hook, set to a routine here, stays uncalled, which keeps a
    // character from being set up twice.
    add(make_owner(), c, 1);
    write_u32(sd::char_setup_common_hook, routine());
    neighbours.clear_calls();
    EXPECT_EQ(call(game::char_group1_init, c), 0u);
    EXPECT_EQ(markers().size(), 1u);
    EXPECT_TRUE(neighbours.calls().empty());
}

// Each attachment kind names a release handler by number. Kind 1 has handler 0, kind 3 has handler
// 2 and kind 2 has -1, which is no handler. Offsets 0 and 8 of the table are those two numbers,
// four bytes apart each.
TEST_F(StartupEffects, CleanupReleasesOwnersByKindAndDestroysEveryNode) {
    const vaddr release_a = routine(), release_c = routine();
    write_u32(game::attach_data::attach_release_handlers + 0, release_a);
    write_u32(game::attach_data::attach_release_handlers + 8, release_c);
    kind(1, -1, 0);
    kind(2, -1, -1);
    kind(3, -1, 2);
    const vaddr c = slot_record(6, 5, 1);
    const vaddr o1 = make_owner(), o2 = make_owner(), o3 = make_owner();
    // The releases are recording fakes and take nothing off the list, so the nodes can have been
    // destroyed by the cleanup itself.
    add(o3, c, 3);
    add(o2, c, 2);
    add(o1, c, 1);
    EXPECT_EQ(call(game::char_group1_cleanup, c), 1u);
    ASSERT_EQ(neighbours.count(release_a), 1u);
    EXPECT_EQ(neighbours.calls_to(release_a)[0].args[0], o1);
    ASSERT_EQ(neighbours.count(release_c), 1u);
    EXPECT_EQ(neighbours.calls_to(release_c)[0].args[0], o3);
    // The cleanup destroys nodes, not owners: an owner whose kind has no release keeps its class
    // and lives on.
    EXPECT_EQ(class_of(o2), owner_class) << "kind 2 has no release";
    EXPECT_EQ(read_u32(game::object_list_head(node::group, node::object_class)), 0u) << "every node destroyed";
    EXPECT_EQ(head(c), 0u);
}

TEST_F(StartupEffects, ReleasesThatRemoveOtherNodesFreeEachOnce) {
    const vaddr c = slot_record(7, 5, 1);
    std::map<vaddr, int> released;
    // Each release takes every node of its owner off the list, as a destroy
    // handler does: for owner A that is the node the walk would go to next.
    const vaddr release = routine([&](uint8_t* rd, recomp_context* cx) {
        // The register r4 carries the first argument in the MIPS calling convention, here the
        // owner whose release was asked for.
        const vaddr owner = U32(cx->r4);
        released[owner]++;
        game::call(rd, cx, game::char_attachment_remove, owner, c);
        game::call_address(rd, cx, game::fn::object_destroy.address, owner);
    });
    write_u32(game::attach_data::attach_release_handlers, release);
    kind(1, -1, 0);
    // Two nodes for each owner, in the order B, A, A, B. Releasing B takes away both ends of the
    // list; releasing A takes two neighbours, so the next node remembered by a simple walk would
    // already be gone.
    const vaddr a = make_owner(), b = make_owner();
    add(b, c, 1);
    add(a, c, 1);
    add(a, c, 1);
    add(b, c, 1);
    // A stale node destroyed twice stops the game on the real heap.
    EXPECT_FALSE(stop_of([&] { call(game::char_group1_cleanup, c); }).has_value());
    // One release for each owner, although each had two nodes. A second call would destroy an
    // owner that no longer exists.
    EXPECT_EQ(released, (std::map<vaddr, int>{{a, 1}, {b, 1}}));
    EXPECT_EQ(read_u32(game::object_list_head(node::group, node::object_class)), 0u);
    EXPECT_EQ(head(c), 0u);
}

} // namespace startup_effects_test

namespace startup_effects_test {
// Blocks in free game memory, kept apart from the addresses of the base fixture.
constexpr vaddr player_block = 0x80542000, light_record = 0x80543000, asset_block = 0x80544000;
// The number of ticks the current frame lasted. Timers and phases in these tests advance by this
// word; the water tests write the same address as a literal.
constexpr vaddr frame_ticks = 0x800BE9E4;

// The trigger marker of the player's slot over recording lights, sound and
// matrix routines; the sine of every phase is 0.5.
class TriggerMarker : public StartupEffects {
protected:
    vaddr c = 0, m = 0;
    // Sets up the player in slot 0 with a player block and a position, then makes the marker that
    // the tests drive by hand. The fakes have to be in place first, because creating and updating
    // the marker calls into other parts of the game.
    void SetUp() override {
        StartupEffects::SetUp();
        neighbours.fake(game::fn::light_add, game::reg_of(light_record));
        neighbours.fake(game::fn::light_remove);
        neighbours.fake(game::fn::sound_play);
        // With a constant sine of 0.5 the bob comes to 15 x 0.5 = 7.5, so the expected heights do
        // not depend on the phase.
        neighbours.fake(game::fn::byte_angle_sinf, [](uint8_t*, recomp_context* cx) { cx->f0.fl = 0.5f; });
        // Answers with the display list moved on by one 8-byte command, as if the sprite set-up
        // had written it. The draw must continue from this returned cursor.
        neighbours.fake(game::fn::sprite_begin, [this](uint8_t*, recomp_context* cx) {
            cx->r2 = game::reg_of(neighbours.last(game::fn::sprite_begin).address("dl") + 8);
        });
        neighbours.fake(game::fn::mtx_fixed_rot_scale_trans);
        c = slot_record(0, 1, 1);
        write_u32(c + cr::player_state, player_block);
        // The halves in x and z are there to show the rounding: the light's halfword position
        // becomes 100 and -30, cut towards zero, while the matrix keeps 100.5 and -30.5.
        write_f32(c + cr::pos[0], 100.5f);
        write_f32(c + cr::pos[1], 20.0f);
        write_f32(c + cr::pos[2], -30.5f);
        write_u32(frame_ticks, 1);
        m = U32(call(game::trigger_marker_create, 0u, 0xFFu));
    }
    void trigger(uint8_t k) { write_u8(player_block + tm::player_trigger, k); }
    uint8_t state() { return read_u8(m + tm::state); }
    void update() { call(game::trigger_marker_update, m); }
};

// Follows one marker through its states. A trigger turns idle into pending with a timer of 120,
// the end of the timer turns pending into hidden, and the trigger going back to 0 turns hidden
// into idle. Without that last step a trigger that stays set would show the marker over and over.
TEST_F(TriggerMarker, APendingTriggerShowsItFor120TicksThenWaitsForTheClear) {
    ASSERT_NE(m, 0u);
    EXPECT_EQ(read_u8(m + game::listed_object::group), 0u);
    EXPECT_EQ(state(), tm::idle);
    update();
    EXPECT_EQ(state(), tm::idle) << "no trigger";
    trigger(7);
    neighbours.clear_calls();
    update();
    EXPECT_EQ(state(), tm::pending);
    EXPECT_EQ(static_cast<int16_t>(read_u16(m + tm::timer)), 120);
    ASSERT_EQ(neighbours.count(game::fn::sound_play), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play)[0].u32("id"), 491u);
    EXPECT_EQ(neighbours.calls_to(game::fn::sound_play)[0].words({"volume", "pan", "pitch", "fx"}),
              (std::vector<uint32_t>{0x7FFF, 0x40, 0, 0}))
        << "full volume, the middle pan";
    EXPECT_EQ(neighbours.count(game::fn::light_add), 0u) << "nothing else on the starting update";
    // Forty ticks a frame: after two updates 80 have passed and the marker still shows; the third
    // brings the timer to 0 and hides it.
    write_u32(frame_ticks, 40);
    update();
    update();
    EXPECT_EQ(state(), tm::pending) << "80 ticks";
    update();
    EXPECT_EQ(state(), tm::hidden) << "120 ticks";
    EXPECT_EQ(read_u16(m + tm::timer), 0u);
    update();
    EXPECT_EQ(state(), tm::hidden) << "still pending: hidden";
    // Hiding also gives up the light made while the marker was pending, so its word has to be
    // cleared along with the removal.
    EXPECT_EQ(read_u32(m + tm::light), 0u);
    EXPECT_GE(neighbours.count(game::fn::light_remove), 1u);
    trigger(0);
    update();
    EXPECT_EQ(state(), tm::idle);
    trigger(7);
    update();
    EXPECT_EQ(state(), tm::pending) << "only after the clear it shows again";
}

// Each case is one reason to stay idle: a set top bit (0x87 is 7 with bit 0x80), a kind that has
// no marker, the block byte, or standing in water. Kind 66 is refused only while the flag value 4
// is set.
TEST_F(TriggerMarker, TriggersThatNeverStartIt) {
    struct Case {
        const char* name;
        uint8_t k, flags, block, water;
    };
    const Case cases[] = {
        {"latched", 0x87, 0, 0, 0}, {"kind 31", 31, 0, 0, 0}, {"kind 42", 42, 0, 0, 0}, {"kind 44", 44, 0, 0, 0},
        {"kind 66 with flag bit 2", 66, 4, 0, 0}, {"blocked", 7, 0, 1, 0}, {"in water", 7, 0, 0, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // All four inputs are written for every case, so that a value from the row before cannot
        // be what keeps the marker idle.
        trigger(k.k);
        write_u8(tm::trigger_flags, k.flags);
        write_u8(player_block + tm::player_marker_block, k.block);
        write_u8(c + cr::water, k.water);
        update();
        EXPECT_EQ(state(), tm::idle);
    }
    // Clears every obstacle, then triggers kind 66 to show that the refusals above came from their
    // inputs and not from a marker that had stopped working.
    write_u8(player_block + tm::player_marker_block, 0);
    write_u8(c + cr::water, 0);
    write_u8(tm::trigger_flags, 0);
    trigger(66);
    update();
    EXPECT_EQ(state(), tm::pending) << "kind 66 while bit 2 is clear";
    // A missing player block must be read as trigger 0, not followed. The pending marker hides
    // because its trigger is gone.
    write_u32(c + cr::player_state, 0);
    update();
    EXPECT_EQ(state(), tm::hidden) << "no PlayerState counts as trigger 0";
}

TEST_F(TriggerMarker, KindFiveRaisesMarkerAndLightBy85) {
    // An extra height of 4 goes into the light and the model alike, so both expected heights
    // contain it.
    write_f32(m + tm::extra_height, 4.0f);
    for (uint8_t k : {uint8_t{7}, uint8_t{5}}) {
        SCOPED_TRACE(int{k});
        // Puts the marker back to idle without a light, so both passes start alike and differ just
        // in the trigger kind.
        write_u8(m + tm::state, tm::idle);
        write_u32(m + tm::light, 0);
        trigger(k);
        update();  // starts
        update();  // makes the light
        ASSERT_EQ(read_u32(m + tm::light), light_record);
        // The light is made at the origin and takes its real place on the following update. That
        // is why three updates are needed before its position can be read.
        EXPECT_EQ(neighbours.calls_to(game::fn::light_add).back().words(
                      {"x", "y", "z", "strength", "red", "green", "blue", "group_mask", "off", "owner"}),
                  (std::vector<uint32_t>{0, 0, 0, 2, 255, 255, 255, 255, 0, 0}));
        update();  // places it
        const int16_t raise = k == 5 ? 85 : 0;
        EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x0E)), 100);
        // The exact height for kind 7 is 7.5 + 20 + 160 + 4 = 191.5, stored as the halfword 191;
        // kind 5 gives 276. The integer division 15 / 2 = 7 reproduces the cut.
        EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x10)), 15 / 2 + 20 + 160 + 4 + raise);
        EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x12)), -30);

        // The draw: sprite set-up, matrix, z off, the model, z on.
        write_u32(tm::model_slot, asset_block);
        write_u32(asset_block, 0x80545000);
        const vaddr dl = 0x80546000;
        write_u32(tm::camera_records, 0x80547000);
        write_f32(0x80547000 + tm::camera_yaw, 30.0f);
        neighbours.clear_calls();
        // The length is 8 bytes from the faked sprite set-up and four commands of 8 bytes written
        // by the draw itself.
        EXPECT_EQ(U32(call(game::trigger_marker_draw, dl, m, 0u)), dl + 8 + 32);
        // Each pair of words is one command. The matrix address depends on a byte that selects one
        // of the 64-byte matrices kept in the marker from +0x18 on, so the one being written is
        // the one used.
        const uint32_t words[] = {0xDA380003, m + 0x18 + 64 * read_u8(0x800BE9C0), 0xD9FFFFFE, 0, 0xDE000000,
                                  0x80545000, 0xD9FFFFFF, 1};
        for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(read_u32(dl + 8 + 4 * i), words[i]) << i;
        const auto mc = neighbours.calls_to(game::fn::mtx_fixed_rot_scale_trans).at(0);
        // Only the y angle is set, from the camera's yaw, which turns the model with the view. The
        // scale is the same on all three axes.
        EXPECT_EQ(mc.words({"angle_x", "angle_y", "angle_z", "scale_x", "scale_y", "scale_z"}),
                  (std::vector<uint32_t>{game::float_bits(0.0f), game::float_bits(30.0f), game::float_bits(0.0f), game::float_bits(2.25f),
                                         game::float_bits(2.25f), game::float_bits(2.25f)}));
        EXPECT_EQ(mc.f32("x"), 100.5f);
        // The model's height is a float and keeps the 0.5 that the light's halfword loses.
        EXPECT_EQ(mc.f32("y"), 7.5f + 20.0f + 160.0f + raise + 4.0f);
        EXPECT_EQ(mc.f32("z"), -30.5f);
    }
}

// The bob phase steps by twice the frame's ticks as a byte, before the light
// is made or placed, and the sine of the stepped phase lifts the light and
// the model: a sine answering angle / 16 shows the angle it is handed.
TEST_F(TriggerMarker, TheBobPhaseStepsByTwiceTheTicksAndWraps) {
    // The fake answers with the angle it received divided by 16, which makes the phase visible in
    // the resulting height.
    neighbours.fake(game::fn::byte_angle_sinf, [this](uint8_t*, recomp_context* cx) {
        cx->f0.fl = float(neighbours.last(game::fn::byte_angle_sinf).u32("angle")) / 16.0f;
    });
    // Starts close to 256 so that the step of 2 x 5 = 10 has to wrap: 260 becomes 4 in a byte, and
    // the next update gives 14.
    write_u8(m + tm::phase, 250);
    write_u32(frame_ticks, 5);
    trigger(7);
    update();  // starts
    EXPECT_EQ(read_u8(m + tm::phase), 250u) << "the starting update leaves the phase";
    update();  // makes the light
    EXPECT_EQ(read_u8(m + tm::phase), 4u) << "250 + 2 x 5, wrapped";
    ASSERT_EQ(read_u32(m + tm::light), light_record);
    update();  // places it
    EXPECT_EQ(read_u8(m + tm::phase), 14u);
    EXPECT_EQ(neighbours.last(game::fn::byte_angle_sinf).u32("angle"), 14u);
    // 15 x 14 / 16 = 13.125, plus 180 gives 193.125, cut to 193. The old phase 4 would have given
    // 183, so the step must come before the light is placed.
    EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x10)), 193) << "trunc(15 x 14 / 16 + 20 + 160)";

    write_u32(tm::model_slot, asset_block);
    write_u32(asset_block, 0x80545000);
    write_u32(tm::camera_records, 0x80547000);
    call(game::trigger_marker_draw, 0x80546000u, m, 0u);
    // Drawing reads the stored phase and does not move it, so the model stands at the same 193.125
    // as the light, but without the cut.
    EXPECT_EQ(neighbours.last(game::fn::mtx_fixed_rot_scale_trans).f32("y"), 15.0f * (14.0f / 16.0f) + 180.0f);
}

// In every refused case the cursor comes back unchanged, which means that no command was written.
TEST_F(TriggerMarker, DrawsOnlyWhenShownAndItsModelIsLoaded) {
    const vaddr dl = 0x80546000;
    write_u32(tm::camera_records, 0x80547000);
    for (uint8_t s : {tm::idle, tm::hidden}) {
        write_u8(m + tm::state, s);
        EXPECT_EQ(U32(call(game::trigger_marker_draw, dl, m, 0u)), dl);
    }
    // From here on the state allows drawing, so the zero model slot alone is what stops it. The
    // check comes before the sprite set-up, which must stay uncalled.
    write_u8(m + tm::state, tm::shown);
    write_u32(tm::model_slot, 0);
    EXPECT_EQ(U32(call(game::trigger_marker_draw, dl, m, 0u)), dl) << "asset 166 not loaded";
    EXPECT_EQ(neighbours.count(game::fn::sprite_begin), 0u);
}

// A shown marker lights its character 160 above it (neither raised nor
// lifted) until its time runs out, then hides; the destroy puts out the
// light and lets go of the model.
TEST_F(TriggerMarker, AShownMarkerLightsUntilItsTimeRunsOut) {
    // Kind 5 would raise a pending marker by 85, and the show call asks for 4 extra. The expected
    // light height 15 / 2 + 20 + 160 = 187 shows that neither counts in the shown state.
    trigger(5);
    call(game::trigger_marker_show, 0u, 3u, game::float_bits(4.0f));
    ASSERT_EQ(state(), tm::shown);
    // Three ticks at one tick an update: the first update makes the light, the second places it
    // and the third ends the time.
    update();
    ASSERT_EQ(read_u32(m + tm::light), light_record);
    update();
    EXPECT_EQ(static_cast<int16_t>(read_u16(light_record + 0x10)), 15 / 2 + 20 + 160);
    EXPECT_EQ(state(), tm::shown);
    update();
    EXPECT_EQ(state(), tm::hidden);
    EXPECT_EQ(read_u16(m + tm::timer), 0u);

    // The light went away when the marker hid. It is planted again so that the destroy has one to
    // put out.
    write_u32(m + tm::light, light_record);
    neighbours.clear_calls();
    call(game::trigger_marker_destroy, m);
    ASSERT_EQ(neighbours.count(game::fn::light_remove), 1u);
    EXPECT_EQ(neighbours.last(game::fn::light_remove).address("light"), light_record);
    // Retiring the object, removing the light and releasing asset 166 all belong to the destroy;
    // leaving one out would leak it on every marker.
    EXPECT_EQ(class_of(m), retired);
    ASSERT_EQ(neighbours.count(game::fn::effect_asset_release), 1u);
    EXPECT_EQ(neighbours.last(game::fn::effect_asset_release).u32("n"), 166u);
}

// The marker can also be driven without a trigger: shown for a time, refused in water, moved
// between its states, and told about characters that swap or leave.
TEST_F(TriggerMarker, ShowStepsAndMessages) {
    call(game::trigger_marker_show, 0u, 90u, game::float_bits(12.0f));
    EXPECT_EQ(state(), tm::shown);
    EXPECT_EQ(read_u16(m + tm::timer), 90u);
    write_u8(c + cr::water, 2);
    call(game::trigger_marker_show, 0u, 90u, game::float_bits(33.0f));
    EXPECT_EQ(state(), tm::idle) << "in water: hidden";
    // A show in water still stores the extra height but sets no time, so the height alone does not
    // tell whether the marker is showing.
    EXPECT_EQ(read_f32(m + tm::extra_height), 33.0f);
    EXPECT_EQ(read_u16(m + tm::timer), 0u);

    // The two step routines take no arguments and find their marker through the current slot.
    write_u8(game::character_data::current_slot, 0);
    write_u8(m + tm::state, tm::shown);
    call(game::trigger_marker_to_trigger);
    EXPECT_EQ(state(), tm::pending);
    write_u8(m + tm::state, tm::shown);
    // Stepping back goes one state at a time: shown to hidden, then hidden to idle.
    call(game::trigger_marker_step_back);
    EXPECT_EQ(state(), tm::hidden);
    call(game::trigger_marker_step_back);
    EXPECT_EQ(state(), tm::idle);

    // A swap of slots 0 and 3 moves each marker to the other slot.
    const vaddr m3 = U32(call(game::trigger_marker_create, 3u, 0xFFu));
    const vaddr data = 0x80548000;
    // The message data is a pair of character addresses. The markers store slot numbers, so each
    // address has to be turned into its slot before the comparison.
    write_u32(data, game::character_of_slot(0));
    write_u32(data + 4, game::character_of_slot(3));
    call(game::trigger_marker_message, m, data, 45u);
    call(game::trigger_marker_message, m3, data, 45u);
    EXPECT_EQ(read_u8(m + tm::slot), 3u);
    EXPECT_EQ(read_u8(m3 + tm::slot), 0u);
    // After the swap m3 belongs to slot 0, the first character named here. The partner is in slot
    // 25, and the marker must keep slot 0 instead of following it there.
    write_u32(data + 4, game::character_of_slot(25));
    call(game::trigger_marker_message, m3, data, 45u);
    EXPECT_EQ(read_u8(m3 + tm::slot), 0u) << "the scratch slot is never matched";
    // Message 0 names slot 3, which is now the slot of m. The same message is therefore ignored by
    // m3 and destroys m, which confirms the swap a second time.
    write_u32(data, game::character_of_slot(3));
    call(game::trigger_marker_message, m3, data, 0u);
    EXPECT_EQ(class_of(m3), tm::object_class) << "another slot's removal";
    call(game::trigger_marker_message, m, data, 0u);
    EXPECT_EQ(class_of(m), retired) << "its character's removal";
}

} // namespace startup_effects_test

#include "game/attach_effects/screen_template.h"
#include "game/host_hooks.h"

namespace startup_effects_test {

namespace se = game::screen_effect;
namespace sed = game::screen_effect_data;

// Screen template effects on the real object lists, their draw over
// pass-through render-state fakes, one 256 x 128 viewport centred at
// (160, 120) with scale 1, and texture 9 of 32 x 16 texels.
class ScreenTemplate : public StartupEffects {
protected:
    // The template, one viewport record and the output display list, each in a block of its own.
    static constexpr vaddr templ = 0x80549000, viewport = 0x8054A000, dl = 0x8054B000;
    // Builds the smallest drawable case. The faked state setters hand the cursor back as they got
    // it, so what appears in the display list is the rectangle written by the draw itself.
    void SetUp() override {
        StartupEffects::SetUp();
        test::fake_cursor_hand_back(neighbours, game::fn::rs_set_texture, game::fn::rs_set_geometry_mode,
                                    game::fn::rs_set_env_color, game::fn::rs_set_prim_color, game::fn::rs_set_combine,
                                    game::fn::rs_set_othermode);
        neighbours.fake(game::fn::func_151441A4);
        neighbours.fake(game::fn::func_151442FC);
        write_u32(sed::viewports, viewport);
        write_u32(sed::current_view_index, 0);
        // The record holds the centre at +0x34 and +0x38 and the two scales at +0x14 and +0x18.
        // Scale 1 keeps template units equal to pixels.
        write_f32(viewport + 0x34, 160.0f);
        write_f32(viewport + 0x38, 120.0f);
        write_f32(viewport + 0x14, 1.0f);
        write_f32(viewport + 0x18, 1.0f);
        // Texture records are 12 bytes apart, with the width in the halfword at +6 and the height
        // at +8.
        write_u16(sed::sprite_textures + 12 * 9 + 6, 32);
        write_u16(sed::sprite_textures + 12 * 9 + 8, 16);
        write_u32(sed::screen_effect_classes, se::class_main);
        write_u32(sed::screen_effect_classes + 4, se::class_alt);
        for (uint32_t i = 0; i < se::template_size; i++) write_u8(templ + i, 0);
        write_u8(templ + 0x10, 9);
        // The field offsets are those inside the finished effect, where the template starts 0x10
        // bytes in. Subtracting 0x10 gives the place in the template.
        write_u32(templ + se::geometry_set.offset - 0x10, 0x00000204);
        write_u32(templ + se::geometry_clear.offset - 0x10, 0x00100000);
        write_u32(frame_ticks, 1);
    }
    // The hooks are global, so both are taken out again before the base fixture goes; otherwise
    // they would act on the draws of later tests.
    void TearDown() override {
        game::hooks::widescreen_stretch_span.install(nullptr);
        game::hooks::widescreen_offscreen_rect.install(nullptr);
        StartupEffects::TearDown();
    }
    // Writes the centre offset, the half width and half height, and the flags. The sizes are
    // halves: a half width of 10 covers 20 pixels.
    void place(float x, float y, float hw, float hh, uint16_t flags) {
        write_f32(templ, x);
        write_f32(templ + 4, y);
        write_f32(templ + 8, hw);
        write_f32(templ + 12, hh);
        write_u16(templ + 0x14, flags);
    }
    // By default there is no callback and no list of kinds to avoid. A tail of 24 bytes is
    // reserved behind the effect in every case.
    vaddr make(uint32_t behaviour = 0, vaddr kinds = 0, int32_t count = 0) {
        return U32(call(game::effect_template_create, templ, behaviour, kinds, static_cast<uint32_t>(count), 24u, 0xFFu, 1u));
    }
    // Draws once and returns the six words written. The cursor check requires exactly three 8-byte
    // commands, so use this helper just for effects that are expected to draw.
    std::array<uint32_t, 6> draw(vaddr e, uint32_t view = 0) {
        EXPECT_EQ(U32(call(game::effect_template_draw, dl, e, view)), dl + 24);
        std::array<uint32_t, 6> w{};
        for (uint32_t i = 0; i < 6; i++) w[i] = read_u32(dl + 4 * i);
        return w;
    }
};

// The alpha is the remaining life times the fade rate once the life is below the fade start, but
// it is taken over just when it is lower than the present alpha. Life 10 drops to 9 on the first
// update, and 9 x 12 = 108 replaces 200.
TEST_F(ScreenTemplate, LifeBehaviourAndTheFadeThatOnlyLowers) {
    place(0, 0, 10, 10, se::timed | se::fades);
    write_u16(templ + 0x12, 10);
    write_u16(templ + 0x16, 20);
    write_u16(templ + 0x18, 12);
    write_u8(templ + 0x1E, 200);
    const vaddr e = make();
    ASSERT_NE(e, 0u);
    EXPECT_EQ(read_u8(e + game::listed_object::class_no), se::class_main);
    call(game::effect_template_update, e);
    EXPECT_EQ(read_u8(e + se::alpha), 108u) << "life 9 x 12";
    write_u16(e + se::lifetime, 10);
    write_u8(e + se::alpha, 200);
    // With no ticks passing, the life written by hand stays as it is, so each update tests one
    // product alone.
    write_u32(frame_ticks, 0);
    call(game::effect_template_update, e);
    EXPECT_EQ(read_u8(e + se::alpha), 120u) << "life 10 x 12";
    call(game::effect_template_update, e);
    EXPECT_EQ(read_u8(e + se::alpha), 120u);
    write_u16(e + se::lifetime, 9);
    call(game::effect_template_update, e);
    EXPECT_EQ(read_u8(e + se::alpha), 108u);
    // 15 x 12 = 180 is above the current 108 and is ignored. An effect whose life is extended
    // therefore does not flash up again.
    write_u16(e + se::lifetime, 15);
    call(game::effect_template_update, e);
    EXPECT_EQ(read_u8(e + se::alpha), 108u) << "a larger product never raises it";

    // Life 5 lives through 5 ticks and ends on the next; a callback's 0 ends it.
    write_u32(frame_ticks, 1);
    write_u16(templ + 0x12, 5);
    const vaddr f = make();
    // The life may reach 0 and the effect still stands; the update after that ends it.
    for (int i = 0; i < 5; i++) call(game::effect_template_update, f);
    EXPECT_EQ(read_u8(f + game::listed_object::class_no), se::class_main);
    call(game::effect_template_update, f);
    EXPECT_EQ(read_u8(f + game::listed_object::class_no), retired);
    const vaddr callback = routine(0);
    write_u32(sed::screen_effect_callbacks + 4 * 3, callback);
    // This effect is not timed, so when it ends after one update the cause must be the 0 returned
    // by its callback. The flag also selects the second object class.
    place(0, 0, 10, 10, se::alt_class);
    const vaddr g = make(0x23);
    EXPECT_EQ(read_u8(g + game::listed_object::class_no), se::class_alt);
    // The whole byte 0x23 is stored, but its low nibble 3 is what indexes the callback table.
    EXPECT_EQ(read_u8(g + se::routine), 0x23u);
    call(game::effect_template_update, g);
    EXPECT_EQ(neighbours.count(callback), 1u) << "the low nibble picks the callback";
    EXPECT_EQ(read_u8(g + game::listed_object::class_no), retired);
}

// A new effect can name kinds it must not cover. The first effect, of kind 7, spans -10 to 10 on
// both axes; one centred at (20, 20) with the same size begins at 10, and a shared edge already
// counts as covering.
TEST_F(ScreenTemplate, AListedKindCoveringTheSpotRefusesTheEffect) {
    const vaddr kinds = 0x8054C000;
    write_u32(kinds, 4);
    write_u32(kinds + 4, 7);
    place(0, 0, 10, 10, 0);
    write_u8(templ + 0x1A, 7);
    ASSERT_NE(make(), 0u);
    place(20, 20, 10, 10, 0);
    write_u8(templ + 0x1A, 1);
    EXPECT_EQ(make(0, kinds, 2), 0u) << "edges that touch overlap";
    // The list is the same, but a count of 1 ends it after kind 4, so the kind 7 effect is no
    // obstacle.
    EXPECT_NE(make(0, kinds, 1), 0u) << "kind 7 not listed";
    // Moving the centre to 20.5 leaves a gap of half a pixel along x. A gap on one axis is enough,
    // even though y matches fully.
    place(20.5f, 0, 10, 10, 0);
    EXPECT_NE(make(0, kinds, 2), 0u) << "just apart";
    place(0, 0, 10, 10, 0);
    EXPECT_NE(make(0, kinds, 0), 0u) << "count 0 never matches";
}

TEST_F(ScreenTemplate, TheRectangleAndItsTextureSteps) {
    struct Case {
        const char* name;
        float x, hw;
        uint16_t flags;
        // The words are: lower right corner, upper left corner, the first half command, the
        // texture start s and t, the second half command, and the steps along s and t. Corners are
        // in quarter pixels, x shifted by 12 bits.
        std::array<uint32_t, 6> words;
    };
    // x0 = (160 + x - hw) * 4, spans (x1 - x0 + 1); 32 texels over 81 quarter
    // pixels give dsdx = trunc(4096 * 32 / 81) = 1618, 16 over 41 give 1598.
    // Left of the screen x0 = -60 clamps to 0 and s starts at -((-60 x 1618) >> 7) = 759.
    const Case cases[] = {
        {"plain", 0, 10, 0, {0xE4000000u | 680u << 12 | 500u, 600u << 12 | 460u, 0xE1000000u, 0, 0xF1000000u, 1618u << 16 | 1598u}},
        {"mirrored along s", 0, 10, se::mirror_a,
         {0xE4000000u | 680u << 12 | 500u, 600u << 12 | 460u, 0xE1000000u, 992u << 16,
          0xF1000000u, static_cast<uint32_t>(static_cast<uint16_t>(-1618)) << 16 | 1598u}},
        {"mirrored along t", 0, 10, se::mirror_b,
         {0xE4000000u | 680u << 12 | 500u, 600u << 12 | 460u, 0xE1000000u, 480u,
          0xF1000000u, 1618u << 16 | static_cast<uint16_t>(-1598)}},
        {"left of the screen", -165, 10, 0,
         {0xE4000000u | 20u << 12 | 500u, 0u << 12 | 460u, 0xE1000000u, 759u << 16,
          0xF1000000u, 1618u << 16 | 1598u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A half height of 5 is shared by all cases, so the vertical edges stay at (120 - 5) x 4 =
        // 460 and 500. Mirroring starts at the last texel, (32 - 1) x 32 = 992 along s and (16 -
        // 1) x 32 = 480 along t, and steps backwards.
        place(c.x, 0, c.hw, 5, c.flags);
        EXPECT_EQ(draw(make()), c.words);
    }
    // Repeats stretch the texture over more of the span: twice along s,
    // half along t: trunc(4096 x 32 / 162) = 809, trunc(4096 x 16 / 20.5) = 3196.
    place(0, 0, 10, 5, se::repeats);
    const vaddr e = make();
    // The repeats are written into the effect after it is made, and the flag tells the draw to
    // read them.
    write_f32(e + se::repeat_s.offset, 2.0f);
    write_f32(e + se::repeat_t.offset, 0.5f);
    EXPECT_EQ(draw(e)[5], 809u << 16 | 3196u);
}

// The placement reads the record of the viewport being drawn (not the
// draw's own view word) and scales x and widths by its horizontal scale, y
// and heights by its vertical one: centre (170, 117), half sizes 12.5 and
// 4.5, so edges 630..730 and 450..486 in quarter pixels, spans 101 and 37.
TEST_F(ScreenTemplate, TheViewportBeingDrawnPlacesAndScalesTheRectangle) {
    // View records lie 384 bytes apart. Index 1 is made current while the draw is given view 2, so
    // using the wrong one of the two would read a record that was not filled.
    const vaddr second = viewport + 384;
    write_u32(sed::current_view_index, 1);
    write_f32(second + 0x34, 160.0f);
    write_f32(second + 0x38, 120.0f);
    write_f32(second + 0x14, 1.25f);
    write_f32(second + 0x18, 0.75f);
    place(8, -4, 10, 6, 0);
    // Integer division cuts as the draw does: 131072 / 101 = 1297 and 65536 / 37 = 1771.
    const uint32_t dsdx = 4096 * 32 / 101, dtdy = 4096 * 16 / 37;
    EXPECT_EQ(draw(make(), 2),
              (std::array<uint32_t, 6>{0xE4000000u | 730u << 12 | 486u, 630u << 12 | 450u, 0xE1000000u, 0,
                                       0xF1000000u, dsdx << 16 | dtdy}));
}

TEST_F(ScreenTemplate, TheBlendedColoursReachTheirSettersInOrder) {
    // Every blend answers with a different number, so a colour channel that reaches the wrong
    // setter or position can be told apart. Primitive colour gets 1 to 4 and environment colour 5
    // to 8.
    test::fake_distinct_blends(neighbours);
    place(0, 0, 10, 5, 0);
    draw(make());
    const auto env = neighbours.calls_to(game::fn::rs_set_env_color).at(0);
    EXPECT_EQ(test::declared_words(env, 1, 5), (std::vector<uint32_t>{5, 6, 7, 8})) << "r, g, b, a";
    const auto prim = neighbours.calls_to(game::fn::rs_set_prim_color).at(0);
    EXPECT_EQ(test::declared_words(prim, 1, 7), (std::vector<uint32_t>{0, 0, 1, 2, 3, 4}))
        << "min level, fraction, r, g, b, a";
    // These two words come from SetUp and are handed on as the bits to set and the bits to clear,
    // in that order.
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0).words({"set", "clear"}),
              (std::vector<uint32_t>{0x00000204, 0x00100000}));
}

// Two independent reasons to skip a draw: the effect is tied to one viewport, or it hides during
// cutscenes. A skipped draw returns the cursor it was given.
TEST_F(ScreenTemplate, VisibilityFlags) {
    place(0, 0, 10, 5, se::one_view);
    write_u8(templ + 0x44, 1);
    const vaddr e = make();
    EXPECT_EQ(U32(call(game::effect_template_draw, dl, e, 0u)), dl) << "drawn only in viewport 1";
    EXPECT_EQ(U32(call(game::effect_template_draw, dl, e, 1u)), dl + 24);
    place(0, 0, 10, 5, se::no_cutscene);
    const vaddr f = make();
    write_u8(sed::cutscene_flag, 1);
    EXPECT_EQ(U32(call(game::effect_template_draw, dl, f, 0u)), dl);
    write_u8(sed::cutscene_flag, 0);
    EXPECT_EQ(U32(call(game::effect_template_draw, dl, f, 0u)), dl + 24);
}

TEST_F(ScreenTemplate, TheRenderStateWordsComeFromTheTemplate) {
    place(0, 0, 10, 5, se::texture_phase0 | se::texture_last_3e);
    write_u32(templ + 0x24, 0x00100000);  // high other-mode bits, first word
    write_u32(templ + 0x28, 0x00200004);  // geometry bits to set
    write_u32(templ + 0x2C, 0x001F0601);  // geometry bits to clear
    write_u32(templ + 0x30, 2);           // render-mode pair 2
    write_u8(templ + 0x37, 34);
    write_u32(templ + 0x38, 0x80);
    write_u32(templ + 0x3C, 0x20);
    write_u32(sed::tlut_mode_bits, 0x8000);
    write_u32(sed::render_mode_pairs + 16, 0x00550000);
    write_u32(sed::render_mode_pairs + 20, 0x00000A0A);
    // The high word is put together from the template's first word, the texture table mode bits,
    // the fixed bits 0x2C00 and the two template words 0x80 and 0x20. The low word joins both
    // halves of render-mode pair 2, found 2 x 8 = 16 bytes into the table.
    draw(make());
    const auto texture = neighbours.calls_to(game::fn::rs_set_texture).at(0);
    EXPECT_EQ(texture.address("sprite_header"), sed::sprite_textures + 12 * 9);
    EXPECT_EQ(texture.words({"frame", "clamp_mode", "s_offset", "t_offset", "selector", "source_kind"}),
              (std::vector<uint32_t>{0, 0, 0, 0, 9, 0}));
    EXPECT_EQ(texture.u32("retention"), 0x3Eu);
    const auto geometry = neighbours.calls_to(game::fn::rs_set_geometry_mode).at(0);
    EXPECT_EQ(geometry.words({"set", "clear"}), (std::vector<uint32_t>{0x00200004, 0x001F0601}));
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_combine).at(0).u32("mode"), 34u);
    const auto other = neighbours.calls_to(game::fn::rs_set_othermode).at(0);
    EXPECT_EQ(other.words({"high", "low"}), (std::vector<uint32_t>{0x00100000u | 0x8000u | 0x2C00u | 0x80u | 0x20u, 0x00550A0Au}));

    // Without the two texture flags, and without a texture at all.
    neighbours.clear_calls();
    place(0, 0, 10, 5, 0);
    draw(make());
    // Without the two texture flags the clamp mode is 2 instead of 0 and the retention 3 instead
    // of 0x3E.
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture).at(0).u32("clamp_mode"), 2u);
    EXPECT_EQ(neighbours.calls_to(game::fn::rs_set_texture).at(0).u32("retention"), 3u);
    neighbours.clear_calls();
    // The texture number 0xFF means no texture. The texture setter is then left out while the
    // other state is still set.
    write_u8(templ + 0x10, 0xFF);
    draw(make());
    EXPECT_EQ(neighbours.count(game::fn::rs_set_texture), 0u);
    EXPECT_EQ(neighbours.count(game::fn::rs_set_geometry_mode), 1u);
}

TEST_F(ScreenTemplate, AnIrisFlaggedViewDrawsOnlyWithItsIrisClearAndItsFadeAtMost200) {
    // Each view has its own flag bit, one to the left of the bit for the view before. This effect
    // is therefore bound to the iris of view 1 alone.
    place(0, 0, 10, 5, static_cast<uint16_t>(se::iris_view0 << 1));
    const vaddr e = make();
    struct Case {
        uint32_t view, iris, fade;
        bool drawn;
    };
    // The limits are tried from both sides: a fade of 200 still draws and 201 does not, and an
    // iris that is not clear blocks even with no fade. View 0 has no flag here and draws whatever
    // its iris and fade say.
    for (const Case c : {Case{1, 1, 200, true}, Case{1, 0, 0, false}, Case{1, 1, 201, false}, Case{0, 0, 255, true}}) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " iris " << c.iris << " fade " << c.fade);
        neighbours.fake(game::fn::iris_is_clear, c.iris);
        neighbours.fake(game::fn::fade_level, c.fade);
        EXPECT_EQ(U32(call(game::effect_template_draw, dl, e, c.view)), c.drawn ? dl + 24 : dl);
    }
}

TEST_F(ScreenTemplate, MessagesGoToTheHandlerOfTheKind) {
    const vaddr handler = routine();
    // The table is indexed by the overlap kind, which the template carries at +0x1A.
    write_u32(sed::screen_effect_msg_handlers + 4 * 6, handler);
    place(0, 0, 10, 5, 0);
    write_u8(templ + 0x1A, 6);
    const vaddr e = make();
    call(game::effect_template_message, e, 0x80550000u, 0x1D2u);
    ASSERT_EQ(neighbours.count(handler), 1u);
    const test::NeighbourCall& got = neighbours.calls().back();
    // The message number 0x1D2 arrives as 0xD2: it is cut to a byte before the handler gets it,
    // while the effect and data addresses pass through whole.
    EXPECT_EQ((std::vector<uint32_t>{got.args[0], got.args[1], got.args[2]}), (std::vector<uint32_t>{e, 0x80550000u, 0xD2u}));
    write_u8(e + se::overlap_kind, 5);
    call(game::effect_template_message, e, 0x80550000u, 1u);
    EXPECT_EQ(neighbours.count(handler), 1u) << "kind 5 has no handler";
}

// The hook lambdas below capture nothing, so they report what they saw through these globals.
gpr seen_f14, seen_f18;
uint32_t seen_rect[10];

TEST_F(ScreenTemplate, TheHooksSeeTheSpanAndTheRectangleAndChangeTheDraw) {
    // The span hook receives the centre x in f14 and the half width in f18, and whatever it leaves
    // there is used. The original 164 and 10 become 150 and 20, so the rectangle runs from 130 to
    // 170 pixels, 520 to 680 in quarters.
    game::hooks::widescreen_stretch_span.install([](uint8_t*, recomp_context* cx) {
        seen_f14 = game::float_bits(cx->f14.fl);
        seen_f18 = game::float_bits(cx->f18.fl);
        cx->f14.fl = 150.0f;
        cx->f18.fl = 20.0f;
    });
    game::hooks::widescreen_offscreen_rect.install([](uint8_t* rd, recomp_context* cx) {
        const vaddr sp = U32(cx->r29);
        // The four edges are floats on the stack in the order left, top, right, bottom. The
        // registers hold the cursor, the two texture offsets and the two steps.
        const uint32_t offsets[] = {0x60, 0x5C, 0x58, 0x54};
        for (uint32_t i = 0; i < 4; i++) seen_rect[i] = game::read_u32(rd, sp + offsets[i]);
        seen_rect[4] = U32(cx->r12);
        seen_rect[5] = U32(cx->r13);
        seen_rect[6] = U32(cx->r31);
        seen_rect[7] = U32(cx->r11);
        seen_rect[8] = U32(cx->r10);
        // The cursor has already moved past the first command, so its first word lies 8 bytes
        // back. The draw must not write that word again after the hook has run.
        game::write_u32(rd, U32(cx->r12) - 8, 0xE4ABCDEF);
    });
    place(4, 2, 10, 5, se::offsets);
    write_f32(templ + 0x50, 3.0f);
    write_f32(templ + 0x54, 5.0f);
    const std::array<uint32_t, 6> w = draw(make());
    EXPECT_EQ(game::bits_float(seen_f14), 164.0f);
    EXPECT_EQ(game::bits_float(seen_f18), 10.0f);
    // The span the hook left: 130 .. 170 pixels.
    EXPECT_EQ(game::bits_float(seen_rect[0]), 520.0f);
    EXPECT_EQ(game::bits_float(seen_rect[1]), 117.0f * 4);
    EXPECT_EQ(game::bits_float(seen_rect[2]), 680.0f);
    EXPECT_EQ(game::bits_float(seen_rect[3]), 127.0f * 4);
    EXPECT_EQ(seen_rect[4], dl + 8);
    EXPECT_EQ(seen_rect[5], 3u);
    EXPECT_EQ(seen_rect[6], 5u);
    // The step follows the widened span: 680 - 520 + 1 = 161 quarter pixels, which gives 814. The
    // vertical step keeps its old value because the hook left the height alone.
    EXPECT_EQ(seen_rect[7], static_cast<uint32_t>(4096 * 32 / 161));
    EXPECT_EQ(seen_rect[8], 1598u);
    EXPECT_EQ(w[0], 0xE4ABCDEFu) << "what the rectangle hook writes stays";
    EXPECT_EQ(w[1], 520u << 12 | 468u);
}

} // namespace startup_effects_test

#include "game/attach_effects/water_effects.h"
#include "game/attach_effects/water_watch.h"
#include "support/library_copies.h"

namespace startup_effects_test {

namespace ww = game::water_watch;
namespace wd = game::water_watch_data;
namespace bt = game::bubble_tail;

// Water watchers on the real lists with transition tables planted, handlers
// that record which fired; bubbles and emitters over recording creators
// and ceiling searches.
class WaterEffects : public StartupEffects {
protected:
    // One transition list for each watcher kind, 32 bytes apart.
    static constexpr vaddr lists = 0x8054D000;
    vaddr c = 0;
    std::vector<vaddr> handlers;
    // Starts with no transition firing: every list byte of the five kinds is 0xFF, which names no
    // handler. Tests then plant single transitions with the helper below.
    void SetUp() override {
        StartupEffects::SetUp();
        c = slot_record(8, 8, 4);  // type 8: kind 2, always in the water and deep
        for (uint32_t k = 0; k < 5; k++) {
            write_u32(wd::water_watch_lists + 4 * k, lists + 32 * k);
            for (uint32_t i = 0; i < ww::transitions; i++) write_u8(lists + 32 * k + i, 0xFF);
        }
        for (uint32_t i = 0; i < 4; i++) {
            handlers.push_back(routine());
            write_u32(wd::water_watch_handlers + 4 * i, handlers.back());
        }
    }
    // A blank bubble effect, and the place it stood before this step.
    static constexpr vaddr bubble = 0x8054F000, previous = 0x8054F200;
    // Zeroes a plain block and uses it as the effect. It is not on any object list, so the update
    // routines can be called on it directly and their result alone tells whether the bubble lives
    // on.
    vaddr blank_bubble() {
        for (uint32_t i = 0; i < 0xD0; i += 4) write_u32(bubble + i, 0);
        return bubble;
    }
    // Transition i of kind 2 fires handler h from `from` to `to`.
    void transition(uint32_t i, uint32_t h, uint32_t from, uint32_t to) {
        // The handler number is kept for each kind, but the from and to masks are 8-byte pairs
        // indexed by transition and shared between the kinds.
        write_u8(lists + 32 * 2 + i, static_cast<uint8_t>(h));
        write_u32(wd::water_watch_transitions + 8 * i, from);
        write_u32(wd::water_watch_transitions + 8 * i + 4, to);
    }
};

TEST_F(WaterEffects, TheFirstUpdateFiresOnlyFromTheInitialState) {
    // The five arguments are surface, depth, near-surface, motion and swim. The starting values 2,
    // 2, 2, 3, 0 differ from what the first evaluation yields here, so a transition can be tied to
    // the very first update.
    const uint32_t initial = game::water_state_mask(2, 2, 2, 3, 0);
    const uint32_t in_deep_still = game::water_state_mask(0, 1, 0, 0, 4);  // still, on its floor
    transition(0, 0, initial, 0x3FFFF);
    transition(1, 1, in_deep_still, 0x3FFFF);
    transition(5, 2, 0x3FFFF, 0x3FFFF);
    // The second argument switches the handlers on; the third asks for that many extra bytes
    // behind the watcher.
    const vaddr w = U32(call(game::class46_effect_create, c, 1u, 8u));
    ASSERT_NE(w, 0u);
    EXPECT_EQ(read_u8(w + ww::kind), 2u);
    call(game::water_watch_update, w);
    EXPECT_EQ(neighbours.count(handlers[0]), 1u);
    // Firing compares the old state with the from mask before the new one replaces it. Handler 1
    // wants the evaluated state as its origin and so has to wait for the second update.
    EXPECT_EQ(neighbours.count(handlers[1]), 0u) << "from-mask without the initial bits";
    EXPECT_EQ(neighbours.count(handlers[2]), 1u) << "any state";
    EXPECT_EQ(read_u8(w + ww::surface), 0u);
    EXPECT_EQ(read_u8(w + ww::depth), 1u);
    EXPECT_EQ(read_u8(w + ww::near_surface), 0u) << "kind 2 outside a cutscene";
    call(game::water_watch_update, w);
    EXPECT_EQ(neighbours.count(handlers[0]), 1u);
    EXPECT_EQ(neighbours.count(handlers[1]), 1u) << "now from the evaluated state";

    // Enable 0 tracks the states and never calls a handler.
    neighbours.clear_calls();
    // The states have to be kept up even with handlers off, because the state queries read them
    // from the watcher.
    const vaddr quiet = U32(call(game::class46_effect_create, c, 0u, 0u));
    call(game::water_watch_update, quiet);
    EXPECT_EQ(read_u8(quiet + ww::depth), 1u);
    EXPECT_EQ(neighbours.count(handlers[0]) + neighbours.count(handlers[2]), 0u);

    // A character no kind rule covers gets none, and the block is freed.
    EXPECT_EQ(call(game::class46_effect_create, slot_record(9, 5, 4), 1u, 0u), 0u);
}

TEST_F(WaterEffects, QueriesGoThroughTheKind19Watcher) {
    // A word of all ones accepts every value of its state, yet the answer is 0: with no watcher
    // attached there is nothing to compare.
    EXPECT_EQ(call(game::char_water_state_match, c, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 0u);
    call(game::char_attach_class46, c);
    ASSERT_NE(head(c), 0u);
    const vaddr w = read_u32(head(c) + node::owner);
    // The watcher must be updated once before it is asked, since the states are worked out there
    // and not in the query.
    call(game::water_watch_update, w);
    EXPECT_EQ(call(game::char_water_state_match, c, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 1u);
    EXPECT_EQ(call(game::char_water_state_match, c, 0u, 1u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 1u);
    EXPECT_EQ(call(game::char_water_state_match, c, 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), 0u) << "not shallow";
    const vaddr out = 0x8054E000;
    EXPECT_EQ(call(game::char_water_contact, c, out), 1u);
    // The answer is an address inside the watcher, not a copy, so it is good for as long as the
    // watcher lives.
    EXPECT_EQ(read_u32(out), w + 0x34);
    // A hand-over naming neither leaves it; naming it moves it.
    const vaddr data = 0x8054E100;
    // A swap carries two character addresses and then their two id bytes. Naming the watched
    // character second moves the watcher to the first character, and the id byte at +8 goes with
    // it.
    write_u32(data, 0x80001000);
    write_u32(data + 4, 0x80002000);
    call(game::water_watch_message, w, data, 45u);
    EXPECT_EQ(read_u32(w + ww::character), c);
    write_u32(data + 4, c);
    write_u8(data + 8, 3);
    call(game::water_watch_message, w, data, 45u);
    EXPECT_EQ(read_u32(w + ww::character), 0x80001000u);
    EXPECT_EQ(read_u8(w + ww::character_id), 3u);
}

// A kind-0 watcher (the player's id) reads every state from its character:
// the surface, depth and near-surface rules by heights, the no-water mark
// and the ledge byte; motion through still, started and moving on; the
// swim rules in their order.
TEST_F(WaterEffects, AnOrdinaryWatcherEvaluatesEachStateFromItsCharacter) {
    constexpr float no_water = -30000.0f;
    write_f32(wd::no_water_height, no_water);
    // Type 5 with id 4 gets no watcher at all, but id 1 does: it is the id that makes this one
    // kind 0.
    const vaddr p = slot_record(7, 5, 1);
    const vaddr w = U32(call(game::class46_effect_create, p, 0u, 0u));
    ASSERT_NE(w, 0u);
    ASSERT_EQ(read_u8(w + ww::kind), 0u);
    struct Case {
        float water, y, floor;
        uint32_t word;
        uint8_t ledge, surface, depth, near;
        const char* what;
    };
    // Depth is judged from the floor: 100 below the surface is deep, 20 is shallow. Out of the
    // water the depth is 2 and near-surface 0 whatever the heights say. Without water the
    // character lies below the mark as a number, yet counts as outside unless one of the two
    // surface bits is set.
    const Case cases[] = {
        {100.0f, 50.0f, 0.0f, 0, 0, 0, 1, 1, "deep, within 75 of the surface"},
        {100.0f, 10.0f, 0.0f, 0, 0, 0, 1, 0, "deep, well below"},
        {100.0f, 90.0f, 80.0f, 0, 0, 0, 0, 1, "shallow counts as near"},
        {100.0f, 150.0f, 0.0f, 0, 0, 1, 2, 0, "above the surface"},
        {100.0f, 50.0f, 0.0f, 0, 1, 1, 2, 0, "on a ledge"},
        {no_water, -40000.0f, -50000.0f, 0, 0, 1, 2, 0, "no water here, whatever the height"},
        {no_water, -40000.0f, -50000.0f, 0x02, 0, 0, 1, 0, "the no-water mark with surface bit 0x02"},
        {no_water, -40000.0f, -50000.0f, 0x08, 0, 0, 1, 0, "the no-water mark with surface bit 0x08"},
    };
    for (const Case& k : cases) {
        // One watcher serves all the rows, so a state left over from the row before would show up
        // as a wrong value.
        write_f32(p + cr::water_y, k.water);
        write_f32(p + cr::pos + 4, k.y);
        write_f32(p + cr::floor_y, k.floor);
        write_u32(p + cr::floor_word, k.word);
        write_u8(p + cr::ledge_state, k.ledge);
        call(game::water_watch_update, w);
        EXPECT_EQ(read_u8(w + ww::surface), k.surface) << k.what;
        EXPECT_EQ(read_u8(w + ww::depth), k.depth) << k.what;
        EXPECT_EQ(read_u8(w + ww::near_surface), k.near) << k.what;
    }

    // Motion: still gives 0; a move gives 1 for one frame, then 2.
    const uint8_t motions[] = {0, 1, 2, 2, 0, 1};
    const bool moves[] = {false, true, true, true, false, true};
    for (uint32_t i = 0; i < 6; i++) {
        // Even frames move along x and odd ones along z, so each of the two axes has to count as
        // motion on its own. Frame 4 stands still, which makes frame 5 a fresh start with value 1.
        if (moves[i]) write_f32(p + cr::pos + 8 * (i % 2), read_f32(p + cr::pos + 8 * (i % 2)) + 1.0f);
        call(game::water_watch_update, w);
        EXPECT_EQ(read_u8(w + ww::motion), motions[i]) << "frame " << i;
    }

    // Swim: the swimming animations first (kind 0 only), then the water
    // byte, then a zero float +0x28.
    write_u8(wd::water_watch_anim_ids, 7);
    write_u8(wd::water_watch_anim_ids + 1, 9);
    // The animation matches the second id of the list. The water byte and a zero floor distance
    // hold at the same time, so the result 3 shows which rule comes first.
    write_u16(p + cr::anim_id, 9);
    write_u8(p + cr::water, 1);
    call(game::water_watch_update, w);
    EXPECT_EQ(read_u8(w + ww::swim), 3u);
    write_u16(p + cr::anim_id, 8);
    call(game::water_watch_update, w);
    EXPECT_EQ(read_u8(w + ww::swim), 2u);
    // Removing one condition after another uncovers the next rule: water gives 2, a zero floor
    // distance 4, and with none left the result is 1.
    write_u8(p + cr::water, 0);
    write_f32(p + cr::floor_dist, 0.0f);
    call(game::water_watch_update, w);
    EXPECT_EQ(read_u8(w + ww::swim), 4u);
    write_f32(p + cr::floor_dist, 2.0f);
    call(game::water_watch_update, w);
    EXPECT_EQ(read_u8(w + ww::swim), 1u);
    // This character has animation 9 as well but is asked about as kind 4, so the match is not
    // considered and the last rule answers.
    const vaddr diver = slot_record(9, 41, 4);
    write_u16(diver + cr::anim_id, 9);
    write_f32(diver + cr::floor_dist, 2.0f);
    EXPECT_EQ(call(game::water_state_swim, diver, 4u), 1u) << "the animations count for kind 0 only";
}

// Message 0 destroys the watcher when it names its character by address or
// by id byte; neither leaves it.
TEST_F(WaterEffects, ALeavingCharacterEndsOnlyItsOwnWatcher) {
    // The destroy is replaced by a recorder, so the watcher survives the cases that end it and can
    // be used for all three.
    neighbours.fake(game::fn::object_destroy);
    const vaddr w = U32(call(game::class46_effect_create, c, 1u, 0u));
    ASSERT_NE(w, 0u);
    const vaddr data = 0x8054E100;
    // The watched character has id 4. Either the address or the id byte is enough: the second case
    // matches by address with a wrong id, the third by id with a foreign address.
    const struct {
        vaddr character;
        uint8_t id;
        size_t destroyed;
    } cases[] = {{0x80001000, 9, 0}, {c, 9, 1}, {0x80001000, 4, 1}};
    for (const auto& k : cases) {
        neighbours.clear_calls();
        write_u32(data, k.character);
        write_u8(data + 4, k.id);
        call(game::water_watch_message, w, data, 0u);
        ASSERT_EQ(neighbours.count(game::fn::object_destroy), k.destroyed);
        if (k.destroyed) {
            EXPECT_EQ(neighbours.last(game::fn::object_destroy).address("object"), w);
        }
    }
}

// A swap naming the watched character first hands the watcher to the
// second; message 4 naming it stops its side trails; the free form takes its
// attachment node away before it goes.
TEST_F(WaterEffects, SwapsSideTrailStopsAndTheFreeForm) {
    // Both calls are recorded instead of run, because the watcher has no side trails here and has
    // to stay readable after its free form.
    neighbours.fake_all(game::fn::side_trail_pair_stop, game::fn::object_unlink_free);
    const vaddr w = U32(call(game::class46_effect_create, c, 1u, 0u));
    ASSERT_NE(w, 0u);
    const vaddr data = 0x8054E100, other = game::character_of_slot(9);
    write_u32(data, 0x80001000);
    write_u8(data + 4, 3);
    call(game::water_watch_message, w, data, 4u);
    EXPECT_EQ(neighbours.count(game::fn::side_trail_pair_stop), 0u) << "another character";
    write_u8(data + 4, 4);
    call(game::water_watch_message, w, data, 4u);
    ASSERT_EQ(neighbours.count(game::fn::side_trail_pair_stop), 1u) << "named by its id";
    EXPECT_EQ(neighbours.last(game::fn::side_trail_pair_stop).address("holder"), w);
    write_u32(data, c);
    // Now the watched character stands first, so the watcher goes to the second and takes the
    // second id byte, at +9. Together with the queries test this covers both directions of a swap.
    write_u32(data + 4, other);
    write_u8(data + 8, 4);
    write_u8(data + 9, 12);
    call(game::water_watch_message, w, data, 45u);
    EXPECT_EQ(read_u32(w + ww::character.offset), other);
    EXPECT_EQ(read_u8(w + ww::character_id.offset), 12u);

    // Attaches the watcher to the character it was just handed to, as the free form looks for the
    // node there.
    call(game::char_attachment_add, w, other, 19u);
    ASSERT_NE(head(other), 0u);
    call(game::water_watch_free, w);
    // The node must go before the object does; otherwise the character's list would point to
    // memory that is no longer a watcher.
    EXPECT_EQ(head(other), 0u);
    ASSERT_EQ(neighbours.count(game::fn::object_unlink_free), 1u);
    EXPECT_EQ(neighbours.last(game::fn::object_unlink_free).address("object"), w);
}

// The state queries for any character: kinds 2 and 3 are never at the
// surface, always deep and near it only in a cutscene; other kinds compare
// the heights (deep 35 below the surface, near within 75 of it); motion is
// 0 in place, else 1, or 2 after 1 or 2.
TEST_F(WaterEffects, TheStateQueriesAnswerForAnyCharacter) {
    // Type 5 with id 12 would not get a watcher. The query routines take the kind as an argument
    // and can be asked about such a character all the same.
    const vaddr ch = slot_record(9, 5, 12);
    write_f32(wd::no_water_height, -30000.0f);
    write_f32(ch + cr::water_y, 100.0f);
    write_f32(ch + cr::pos[1], 50.0f);
    write_f32(ch + cr::floor_y, 60.0f);
    const auto ask = [&](recomp_func_t* query, uint32_t kind) { return U32(call(query, ch, kind)); };
    EXPECT_EQ(ask(game::water_state_surface, 0), 0u) << "under the surface";
    EXPECT_EQ(ask(game::water_state_depth, 0), 1u) << "the floor 40 below the surface";
    EXPECT_EQ(ask(game::water_state_near_surface, 0), 1u) << "50 below it";
    for (const uint32_t kind : {2u, 3u}) {
        // The character is put above the surface with a floor just 10 below it. For an ordinary
        // kind that means outside and shallow, so the answers 0 and 1 come from the kind and not
        // from the heights.
        write_f32(ch + cr::pos[1], 150.0f);
        write_f32(ch + cr::floor_y, 90.0f);
        EXPECT_EQ(ask(game::water_state_surface, kind), 0u) << kind;
        EXPECT_EQ(ask(game::water_state_depth, kind), 1u) << kind;
        // This byte is the cutscene flag. For these two kinds it alone decides whether the
        // character counts as near the surface.
        write_u8(0x800C35EA, 0);
        EXPECT_EQ(ask(game::water_state_near_surface, kind), 0u) << kind;
        write_u8(0x800C35EA, 1);
        EXPECT_EQ(ask(game::water_state_near_surface, kind), 1u) << "in a cutscene " << kind;
    }
    EXPECT_EQ(ask(game::water_state_surface, 1), 1u) << "above the surface";
    EXPECT_EQ(ask(game::water_state_depth, 1), 0u) << "the floor 10 below the surface";
    write_f32(ch + cr::pos[1], 20.0f);
    EXPECT_EQ(ask(game::water_state_near_surface, 1), 0u) << "80 below it";

    const vaddr stored = 0x8054E200;
    // The stored position equals the character's, x and z zero and y 20, so even a previous motion
    // of 2 falls back to 0.
    game::write_vec3(rdram, stored, {0.0f, 20.0f, 0.0f});
    EXPECT_EQ(U32(call(game::water_state_motion, ch, stored, 2u)), 0u) << "in place";
    write_f32(stored + 8, 1.0f);
    // The previous value 3 is the one a fresh watcher starts with; it leads to 1, like standing
    // still does.
    for (const auto& [previous, motion] : {std::pair{0u, 1u}, std::pair{1u, 2u}, std::pair{2u, 2u}, std::pair{3u, 1u}}) {
        EXPECT_EQ(U32(call(game::water_state_motion, ch, stored, previous)), motion) << previous;
    }
}

TEST_F(WaterEffects, ARisingBubbleDriftsAndPopsOnlyWhileRising) {
    neighbours.fake(game::fn::pos_in_world_bounds, 1);
    // The fake finds a ceiling at 500 on every search and writes that height into the contact it
    // was given, as the real search would.
    neighbours.fake(game::fn::ceiling_find_cached, [this](uint8_t* rd, recomp_context* cx) {
        game::write_f32(rd, neighbours.last(game::fn::ceiling_find_cached).address("contact"), 500.0f);
        cx->r2 = 1;
    });
    neighbours.fake(game::fn::splat_scatter);
    neighbours.fake(game::fn::room_effect_variant, 5);
    const vaddr e = blank_bubble();
    write_u8(e + 0x0C, 0x2A);  // the bubble's tag and group, handed to its marks
    write_u8(e + 0x01, 3);
    write_f32(e + bt::at + bt::base, 10.0f);
    write_f32(0x800A63A4, 1.5f);  // the marks' share of the bubble's size
    write_f32(e + bt::at + bt::max_rise, 4.0f);
    write_f32(e + bt::at + bt::drift_scale, 0.25f);
    write_f32(e + bt::at + bt::drift_x, 8.0f);
    write_f32(e + bt::at + bt::top, 1000.0f);
    write_u8(e + 0x9D, 3);
    // While the bubble stands or sinks, the update returns early as kept: no sideways drift is
    // applied and the ceiling is not searched.
    for (float vy : {0.0f, -2.0f}) {
        SCOPED_TRACE(vy);
        write_f32(e + 0x5C, vy);
        EXPECT_EQ(call(game::bubble_rise_update, e, previous), 1u);
        EXPECT_EQ(read_f32(e + 0x4C), 0.0f) << "no drift";
        EXPECT_EQ(neighbours.count(game::fn::ceiling_find_cached), 0u) << "no pop test";
    }
    // The speed 9 is above the limit of 4 and is cut down. The update then finds the ceiling and
    // returns 0, which tells the caller to end the bubble.
    write_f32(e + 0x5C, 9.0f);
    EXPECT_EQ(call(game::bubble_rise_update, e, previous), 0u) << "a ceiling crossed: pop";
    EXPECT_EQ(read_f32(e + 0x5C), 4.0f) << "slowed to its top speed";
    ASSERT_EQ(neighbours.count(game::fn::splat_scatter), 1u) << "contact kind 3 leaves marks";
    EXPECT_EQ(neighbours.last(game::fn::splat_scatter).words({"material", "shade", "tag", "group"}),
              (std::vector<uint32_t>{5, 0xFF, 0x2A, 3}));
    // The marks are 1.5 times the bubble's base size: 1.5 x 10 = 15.
    EXPECT_EQ(neighbours.last(game::fn::splat_scatter).f32("size"), 15.0f);
    write_u8(e + 0x9D, 1);
    call(game::bubble_rise_update, e, previous);
    // The count is still that of the first pop, so a contact of kind 1 ends the bubble without
    // marks.
    EXPECT_EQ(neighbours.count(game::fn::splat_scatter), 1u);
}

// A rising bubble ends above its top height when its flags ask for that,
// and outside the world; with no ceiling crossed it rises on.
TEST_F(WaterEffects, ARisingBubbleEndsAboveItsTopOrOutsideTheWorld) {
    bool inside = true;
    neighbours.fake(game::fn::pos_in_world_bounds, [&](uint8_t*, recomp_context* cx) { cx->r2 = inside ? 1 : 0; });
    neighbours.fake(game::fn::ceiling_find_cached, 0);
    const vaddr e = blank_bubble();
    write_f32(e + bt::at + bt::max_rise, 4.0f);
    write_f32(e + bt::at + bt::top, 1000.0f);
    // The height is made of two parts, a start height at +0x44 and a travelled distance at +0x50:
    // 990 + 20 = 1010 against a top of 1000. Exactly 1000 does not count as above.
    write_f32(e + 0x44, 990.0f);
    write_f32(e + 0x50, 20.0f);
    write_f32(e + 0x5C, 0.0f);
    EXPECT_EQ(call(game::bubble_rise_update, e, previous), 1u) << "above its top, flag 0x2000 clear";
    write_u32(e + 0x68, 0x2000);
    EXPECT_EQ(call(game::bubble_rise_update, e, previous), 0u) << "1010 above the top 1000";
    write_f32(e + 0x50, 10.0f);
    EXPECT_EQ(call(game::bubble_rise_update, e, previous), 1u) << "exactly at the top";
    // A positive speed is needed for the ceiling search, which happens here once and finds
    // nothing.
    write_f32(e + 0x5C, 2.0f);
    EXPECT_EQ(call(game::bubble_rise_update, e, previous), 1u) << "no ceiling crossed";
    EXPECT_EQ(neighbours.count(game::fn::ceiling_find_cached), 1u);
    inside = false;
    EXPECT_EQ(call(game::bubble_rise_update, e, previous), 0u) << "outside the world";
    // The count has not grown, so the test against the world's bounds comes before the ceiling
    // search and spares it.
    EXPECT_EQ(neighbours.count(game::fn::ceiling_find_cached), 1u);
}

// A damped bubble with the searching top height looks for the ceiling each
// frame: outside the world it ends without marks, a ceiling crossed pops it
// there, none keeps it.
TEST_F(WaterEffects, ADampedBubbleWithTheSearchingTopLooksForTheCeiling) {
    bool inside = true, ceiling = false;
    neighbours.fake(game::fn::pos_in_world_bounds, [&](uint8_t*, recomp_context* cx) { cx->r2 = inside ? 1 : 0; });
    neighbours.fake(game::fn::ceiling_find_cached, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall got = neighbours.last(game::fn::ceiling_find_cached);
        EXPECT_EQ(got.f32("limit"), 600.0f) << "up to the bubble's height";
        if (ceiling) game::write_f32(rd, got.address("contact"), 450.0f);
        cx->r2 = ceiling ? 1 : 0;
    });
    neighbours.fake(game::fn::splat_scatter);
    neighbours.fake(game::fn::room_effect_variant);
    const vaddr e = blank_bubble();
    write_u32(0x800BE9E4, 1);
    // This height is the mark for searching: a bubble whose own top is equal to it looks for the
    // ceiling on every frame instead of comparing with a fixed height.
    write_f32(0x800A6408, 19500.0f);
    // The chance of leaving marks is compared with a draw from 0 to 1, so 2.0 makes them certain.
    write_f32(0x800A640C, 2.0f);
    write_f32(e + bt::at + bt::d_top, 19500.0f);
    // A damping of 1.0 leaves the upward speed as it is, so the bubble keeps rising through all
    // three updates.
    write_f32(e + bt::at + bt::d_damping, 1.0f);
    write_u8(e + 0x9D, 3);
    write_f32(e + 0x44, 600.0f);
    write_f32(e + 0x5C, 1.0f);
    EXPECT_EQ(call(game::bubble_rise_damped_update, e, previous), 1u) << "no ceiling: kept";
    ceiling = true;
    EXPECT_EQ(call(game::bubble_rise_damped_update, e, previous), 0u);
    ASSERT_EQ(neighbours.count(game::fn::splat_scatter), 1u);
    // The marks are put at the height the search reported, 450, and not at the bubble's own 600.
    EXPECT_EQ(read_f32(neighbours.last(game::fn::splat_scatter).address("position") + 4), 450.0f) << "at the ceiling";
    inside = false;
    neighbours.clear_calls();
    EXPECT_EQ(call(game::bubble_rise_damped_update, e, previous), 0u);
    EXPECT_EQ(neighbours.count(game::fn::ceiling_find_cached), 0u);
    EXPECT_EQ(neighbours.count(game::fn::splat_scatter), 0u) << "no marks outside the world";
}

// A stream particle wobbles its size from its advanced phases, turns its
// angle by its speed per second and sits along its axis by the sine of the
// wrapped angle taken as radians.
TEST_F(WaterEffects, AStreamParticleSwingsAlongItsAxis) {
    test::plant_game_maths(rdram);
    write_f32(game::behaviour_angle_data::wrap_span, 360.0f);
    const vaddr e = blank_bubble();
    // Two clocks are at work: phases advance by whole ticks, 2 here, while the angle turns by
    // seconds, 0.5 here.
    write_u32(0x800BE9E4, 2);
    write_f32(0x800BE9A4, 0.5f);
    write_f32(e + bt::at + bt::base, 10.0f);
    write_u8(e + bt::at + bt::speed_x, 16);
    write_u8(e + bt::at + bt::speed_y, 32);
    write_f32(e + bt::at + 0x08, 2.0f);
    write_f32(e + bt::at + 0x0C, 3.0f);
    game::write_vec3(rdram, e + bt::at + 0x10, {1.0f, -2.0f, 4.0f});
    write_f32(e + bt::at + 0x1C, 350.0f);
    write_f32(e + bt::at + 0x20, 40.0f);
    EXPECT_EQ(call(game::disc_stream_particle_update, e, previous), 1u);
    EXPECT_EQ(read_u8(e + bt::at + bt::phase_x), 32u);
    EXPECT_EQ(read_u8(e + bt::at + bt::phase_y), 64u);
    // A byte angle has 256 steps to the turn, so taking 64 off before the cosine gives the sine.
    // The width follows phase 32 and the height phase 64, the values after the step; the height is
    // at its peak, 10 + 3 = 13.
    EXPECT_NEAR(read_f32(e + 0x38), 10.0f + 2.0f * game::cosine_of_byte_angle(rdram, &ctx, 32 - 64), 1e-5f);
    EXPECT_NEAR(read_f32(e + 0x3C), 10.0f + 3.0f * game::cosine_of_byte_angle(rdram, &ctx, 0), 1e-5f);
    EXPECT_NEAR(read_f32(e + bt::at + 0x1C), 10.0f, 1e-4f) << "350 + 40 x 0.5, wrapped";
    // The wrapped angle is 10, and the sine is taken of 10 as it stands. The same factor goes onto
    // all three axis components, so the particle moves along a line.
    const float s = std::sin(read_f32(e + bt::at + 0x1C));
    EXPECT_NEAR(read_f32(e + 0x4C), 1.0f * s, 1e-4f);
    EXPECT_NEAR(read_f32(e + 0x50), -2.0f * s, 1e-4f);
    EXPECT_NEAR(read_f32(e + 0x54), 4.0f * s, 1e-4f);
}

// A damped bubble's template and tail keep its acceleration, damping, size,
// lifetime and alpha apart; its top height comes from sideways motion, the
// ceiling above it, no ceiling or the world's edge, and only a ceiling
// found hands the searched contact on.
TEST_F(WaterEffects, ADampedBubbleTakesItsTopFromWhereItStarts) {
    // Output block, start position, velocity and the contact that the caller passes in, each at
    // its own address so that they can be told apart when they come back.
    const vaddr made = 0x80552000, position = 0x80553000, velocity = 0x80553010, given = 0x80553100;
    std::array<uint32_t, 28> seen{};
    vaddr handed = 0;
    // The template is read inside the fake because it is a temporary of the spawning routine and
    // can be overwritten once that returns. The contact address is noted for the comparison with
    // the caller's own.
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template);
        for (uint32_t i = 0; i < 28; i++) seen[i] = game::read_u32(rd, received.address("source") + 4 * i);
        handed = received.address("contact");
        EXPECT_EQ(received.u32("kind"), 2u);
        EXPECT_EQ(received.u32("payload"), bt::damped_size);
        EXPECT_EQ(received.u32("tag"), 0x21u);
        EXPECT_EQ(received.u32("group"), 1u);
        cx->r2 = game::reg_of(made);
    });
    bool inside = true, ceiling = true;
    neighbours.fake(game::fn::pos_in_world_bounds, [&](uint8_t*, recomp_context* cx) { cx->r2 = inside ? 1 : 0; });
    neighbours.fake(game::fn::ceiling_find_cached, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::ceiling_find_cached);
        EXPECT_EQ(received.f32("limit"), 19500.0f);
        if (ceiling) game::write_f32(rd, received.address("contact"), 640.0f);
        cx->r2 = ceiling ? 1 : 0;
    });
    // Three different heights for three reasons to skip or fail the search: moving sideways, no
    // ceiling found, and starting outside the world.
    write_f32(0x800A63FC, 111.0f);
    write_f32(0x800A6400, 222.0f);
    write_f32(0x800A6404, 333.0f);
    game::write_vec3(rdram, position, {1, 2, 3});
    // Spawns with a chosen sideways speed and variant. The arguments are all different, so a field
    // filled from the wrong one is noticed.
    auto spawn = [&](float vx, uint32_t variant) {
        neighbours.clear_calls();
        write_f32(velocity, vx);
        write_f32(velocity + 4, 6.0f);
        write_f32(velocity + 8, 0.0f);
        return U32(call(game::bubble_spawn_damped, position, velocity, game::float_bits(-3.0f), game::float_bits(0.9f),
                        given, game::float_bits(40.0f), 77u, 130u, variant, 0x21u, 1u));
    };
    EXPECT_EQ(spawn(5.0f, 0), made);
    // A bubble that moves sideways will not stay below the ceiling over its start, so none is
    // looked up and the planted default is taken.
    EXPECT_EQ(read_f32(made + bt::at + bt::d_top), 111.0f) << "sideways: no search";
    EXPECT_EQ(neighbours.count(game::fn::ceiling_find_cached), 0u);
    EXPECT_EQ(handed, given);
    EXPECT_EQ(read_f32(made + bt::at + bt::d_damping), 0.9f);
    EXPECT_EQ(read_f32(made + bt::at + bt::base), 40.0f);
    EXPECT_EQ(game::bits_float(seen[0x54 / 4]), -3.0f);
    EXPECT_EQ(game::bits_float(seen[0x28 / 4]), 40.0f);
    EXPECT_EQ(game::bits_float(seen[0x4C / 4]), 6.0f);
    // The low halfword 0x004D is the lifetime of 77.
    EXPECT_EQ(seen[0x08 / 4], 0x2203004Du) << "word 0x2203, lifetime 77";
    EXPECT_EQ(seen[0x18 / 4] & 0xFF, 130u) << "alpha";
    EXPECT_EQ(seen[0x1C / 4], 0xFF2F0001u) << "fade start 1";
    EXPECT_EQ(seen[0x20 / 4] >> 16, 255u) << "fade rate";
    // The two bits of 0xC0 are drawn at random and are masked out of the comparison.
    EXPECT_EQ(seen[0x58 / 4] & ~0xC0u, 0xD007u);
    EXPECT_EQ(seen[0x60 / 4], 0x060814FFu) << "callback 20 for variant 0";
    EXPECT_EQ(seen[0x64 / 4] >> 16, 0xFF00u);
    test::watch_library_copies(neighbours);
    spawn(0.0f, 1);
    const auto copies = neighbours.calls_to(game::fn::memcpy);
    ASSERT_FALSE(copies.empty());
    // The search writes into a 36-byte copy, so the caller's contact stays as it was. The copy is
    // handed on when a ceiling was found; otherwise the bubble gets the caller's contact.
    EXPECT_EQ(copies[0].words({"source", "length"}), (std::vector<uint32_t>{given, 36})) << "the given contact, by memcpy";
    EXPECT_EQ(copies[0].address("destination"), handed) << "the local copy the search fills";
    EXPECT_EQ(seen[0x60 / 4], 0x060815FFu) << "callback 21 for a variant";
    EXPECT_EQ(read_f32(made + bt::at + bt::d_top), 640.0f) << "the ceiling above";
    EXPECT_NE(handed, given) << "the searched contact goes on";
    EXPECT_EQ(read_f32(handed), 640.0f);
    ceiling = false;
    spawn(0.0f, 0);
    EXPECT_EQ(read_f32(made + bt::at + bt::d_top), 222.0f) << "no ceiling";
    EXPECT_EQ(handed, given);
    inside = false;
    // Here the world check fails first, and the search is not called at all.
    spawn(0.0f, 0);
    EXPECT_EQ(read_f32(made + bt::at + bt::d_top), 333.0f) << "outside the world";
    EXPECT_EQ(neighbours.count(game::fn::ceiling_find_cached), 0u);
}

// A damped bubble wobbles from its phases before they advance, loses speed
// once per tick, keeps going while it sinks and pops at its top height,
// leaving marks only by chance and on contacts of source kind 3.
TEST_F(WaterEffects, ADampedBubbleSlowsPerTickAndPopsAtItsTop) {
    test::plant_game_maths(rdram);
    neighbours.fake(game::fn::splat_scatter);
    neighbours.fake(game::fn::room_effect_variant);
    neighbours.fake(game::fn::ceiling_find_cached, 0);
    const vaddr e = blank_bubble();
    write_u32(0x800BE9E4, 2);
    write_f32(0x800A6408, 19500.0f);
    write_f32(e + bt::at + bt::base, 10.0f);
    // The drift phase 64 is where the sine peaks, so the first update gives the full drift of 8.
    // Had the phase been advanced to 128 before use, the drift would be about zero.
    write_u8(e + bt::at + bt::d_drift_phase_x, 64);
    write_u8(e + bt::at + bt::d_drift_speed_x, 32);
    write_f32(e + bt::at + bt::d_drift_x, 8.0f);
    write_f32(e + bt::at + bt::d_damping, 0.5f);
    write_f32(e + bt::at + bt::d_top, 500.0f);
    game::write_vec3(rdram, e + 0x58, {4.0f, -8.0f, 2.0f});
    write_f32(e + 0x44, 600.0f);
    EXPECT_EQ(call(game::bubble_rise_damped_update, e, previous), 1u) << "sinking: kept above its top";
    // Two ticks with a damping of 0.5 leave a quarter of each component: 4 becomes 1, -8 becomes
    // -2 and 2 becomes 0.5.
    EXPECT_EQ(read_f32(e + 0x58), 1.0f) << "damped twice";
    EXPECT_EQ(read_f32(e + 0x5C), -2.0f);
    EXPECT_EQ(read_f32(e + 0x60), 0.5f);
    EXPECT_EQ(read_u8(e + bt::at + bt::d_drift_phase_x), 128u) << "advanced by speed x ticks";
    EXPECT_EQ(read_f32(e + 0x4C), 8.0f * game::cosine_of_byte_angle(rdram, &ctx, 0)) << "drawn from the old phase";

    write_f32(e + 0x5C, 0.0f);
    write_u8(e + 0x9D, 3);
    // The rows separate the two conditions for marks. A chance of 2 passes and one of -1 fails
    // whatever is drawn, and contact kind 1 leaves none even with a certain chance.
    for (const auto& [chance, source, marks] : {std::tuple{2.0f, 3, 1u}, {-1.0f, 3, 0u}, {2.0f, 1, 0u}}) {
        neighbours.clear_calls();
        write_f32(0x800A640C, chance);
        write_u8(e + 0x9D, static_cast<uint8_t>(source));
        EXPECT_EQ(call(game::bubble_rise_damped_update, e, previous), 0u) << "at or above its top: pop";
        EXPECT_EQ(neighbours.count(game::fn::splat_scatter), marks);
        if (marks) {
            // The bubble itself is at 600; its marks are placed at the top height where it should
            // have burst.
            EXPECT_EQ(read_f32(neighbours.last(game::fn::splat_scatter).address("position") + 4), 500.0f) << "at the top";
        }
    }
    write_f32(e + 0x44, 400.0f);
    EXPECT_EQ(call(game::bubble_rise_damped_update, e, previous), 1u) << "below its top";
    EXPECT_EQ(neighbours.count(game::fn::ceiling_find_cached), 0u) << "a set top needs no search";
}

TEST_F(WaterEffects, AFarDiscStreamNeitherEmitsNorAccumulates) {
    bool near = false;
    neighbours.fake(game::fn::point_near_camera, [&](uint8_t*, recomp_context* cx) { cx->r2 = near ? 1 : 0; });
    neighbours.fake(game::fn::effect_from_template_g255);
    // The emitter's own data begins at +0x28. Within it +0x2C is the base rate and +0x28 the
    // accumulator.
    const vaddr h = 0x80550000;
    for (uint32_t i = 0; i < 0x60; i += 4) write_u32(h + i, 0);
    write_f32(h + 0x28 + 0x2C, 120.0f);  // base rate
    write_f32(h + 0x28 + 0x18, 100.0f);
    write_f32(0x800BE9A4, 0.5f);
    call(game::disc_stream_emitter_update, h);
    // While far away the accumulator stays at 0. Otherwise a stream would send out everything it
    // had saved up at once when the camera came near.
    EXPECT_EQ(read_f32(h + 0x28 + 0x28), 0.0f);
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template_g255), 0u);
    EXPECT_EQ(game::bits_float(game::float_bits(neighbours.calls_to(game::fn::point_near_camera).at(0).f32("radius"))),
              3000.0f);
    near = true;
    call(game::disc_stream_emitter_update, h);
    // 120 x 0.5 = 60 is gathered, and one particle goes out for as long as more than 1.0 is left.
    // That makes 59 and leaves 1.0.
    EXPECT_EQ(neighbours.count(game::fn::effect_from_template_g255), 59u) << "60 accumulated, one kept";
    EXPECT_LE(read_f32(h + 0x28 + 0x28), 1.0f);
}

// A water volume's entity gets a bubble region; its points drop timed
// bubble emitters carrying the record's parameters; an emitter's bubbles
// start still at its point with its colour, top and speeds, and take its
// tag and group.
TEST_F(WaterEffects, ARegionDropsTimedBubbleEmittersWhoseBubblesStartStill) {
    // The record begins with two floats, then a lifetime with its range as halfwords, then 40
    // bytes of bubble parameters. The last two parts, 4 + 40 = 44 bytes, are what the region
    // keeps.
    constexpr vaddr records = 0x800A636C;
    const vaddr entity = 0x80556000, region = 0x80557000, emitter = 0x80558000, made = 0x80559000;
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(entity + i, 0);
    write_f32(records, 2.5f);
    write_f32(records + 4, 0.5f);
    write_u16(records + 8, 40);
    write_u16(records + 10, 0);
    // Rising byte values make a copy that is shifted by even one byte visible.
    for (uint32_t i = 0; i < 40; i++) write_u8(records + 12 + i, static_cast<uint8_t>(0x60 + i));
    std::array<uint8_t, 40> made_from{};
    // Keeps the parameter block as the region creator sees it, since the block exists just for the
    // call.
    neighbours.fake(game::fn::region_handler_object, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::region_handler_object);
        game::read_bytes(rd, received.address("params"), made_from.data(), made_from.size());
        EXPECT_EQ(static_cast<int16_t>(received.u32("life")), -1);
        EXPECT_EQ(received.u32("extra"), 44u);
        cx->r2 = game::reg_of(region);
    });
    // This byte shows that the entity is to have no region; the creator must not even be asked.
    write_u8(entity + 0x1F, 1);
    call(game::entity_bubble_region_create, entity, 0u);
    EXPECT_EQ(neighbours.count(game::fn::region_handler_object), 0u) << "byte +0x1F set: no region";
    write_u8(entity + 0x1F, 0);
    test::watch_library_copies(neighbours);
    neighbours.clear_calls();
    call(game::entity_bubble_region_create, entity, 0u);
    ASSERT_EQ(neighbours.count(game::fn::region_handler_object), 1u);
    // Every block below goes in with memcpy: the record's 44 bytes, the
    // emitter's payload, the bubble's tail.
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(region + 0x80, records + 8, 44)});
    EXPECT_EQ(made_from[0], 15u);
    // Joins four bytes into the big-endian word stored at +4, the address of the entity that the
    // region follows.
    EXPECT_EQ(uint32_t{made_from[4]} << 24 | uint32_t{made_from[5]} << 16 | uint32_t{made_from[6]} << 8 | made_from[7], entity);
    EXPECT_EQ(made_from[0x25], 0xFFu) << "no check callback";
    EXPECT_EQ(made_from[0x26], 2u) << "point callback 2";
    EXPECT_EQ(read_u16(region + 0x80), 40u);
    // The parameters start 4 bytes into the copy, behind the two lifetime halfwords.
    EXPECT_EQ(read_u8(region + 0x84), 0x60u);

    // The point callback: a 60-byte payload behind a timed handler object.
    write_u8(region + 0x0C, 0x21);
    write_u8(region + 0x01, 1);
    neighbours.fake(game::fn::spawn_simple_object, emitter);
    const vaddr point = 0x8055A000;
    game::write_vec3(rdram, point, {10, -20, 30});
    for (uint32_t i = 0; i < 0x70; i += 4) write_u32(emitter + i, 0);
    neighbours.clear_calls();
    // Passes the region, the chosen point and the height of the water's top.
    call(game::region_bubble_emitter_spawn, region, point, game::float_bits(900.0f), 0u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(emitter + 0x28, test::on_stack, 60)});
    const auto spawned = neighbours.last(game::fn::spawn_simple_object);
    // The lifetime of 40 comes from the record; its range is 0, so the draw adds nothing.
    EXPECT_EQ(static_cast<int16_t>(spawned.u32("timer")), 40);
    EXPECT_EQ(spawned.u32("update") & 0xFF, 63u);
    EXPECT_EQ(spawned.u32("flags") & 0xFF, 1u) << "the timer runs";
    // The payload is the accumulator, three position words and the top, 20 bytes together,
    // followed by the 40 bytes of parameters.
    EXPECT_EQ(spawned.u32("payload_size"), 60u);
    EXPECT_EQ(spawned.u32("tag") & 0xFF, 0x21u);
    EXPECT_EQ(spawned.u32("group"), 1u);
    EXPECT_EQ(read_f32(emitter + 0x28), 0.0f);
    EXPECT_EQ(read_f32(emitter + 0x2C + 4), -20.0f);
    EXPECT_EQ(read_f32(emitter + 0x38), 900.0f) << "the top";
    EXPECT_EQ(read_u8(emitter + 0x3C), 0x60u) << "the record's parameters from payload +0x14";

    // The emitter's bubbles.
    const vaddr pl = emitter + 0x28;
    write_u8(emitter + 0x0C, 0x21);
    write_u8(emitter + 0x01, 1);
    // From here the parameters are written as real values. The range beside each value is 0, so
    // what is drawn cannot change the result.
    write_f32(pl + 0x14, 3.0f);  // 1.5 this frame: one bubble
    write_f32(pl + 0x18, 0.0f);
    write_f32(pl + 0x1C, 12.0f);
    write_f32(pl + 0x20, 0.0f);
    write_f32(pl + 0x24, 7.0f);
    write_f32(pl + 0x28, 0.0f);
    write_f32(pl + 0x2C, 5.0f);
    write_f32(pl + 0x30, 0.75f);
    write_u8(pl + 0x34, 90);
    write_u8(pl + 0x35, 0);
    for (uint32_t i = 0; i < 3; i++) write_u8(pl + 0x36 + i, static_cast<uint8_t>(10 + i));
    write_f32(0x800BE9A4, 0.5f);
    std::array<uint32_t, 28> seen{};
    // Replaces the creator with one that keeps the template and returns a block for the tail. It
    // also checks that the tag and group are those of the emitter.
    neighbours.fake(game::fn::effect_from_template, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template);
        for (uint32_t i = 0; i < 28; i++) seen[i] = game::read_u32(rd, received.address("source") + 4 * i);
        EXPECT_EQ(received.address("contact"), 0u);
        EXPECT_EQ(received.u32("payload"), bt::size);
        EXPECT_EQ(received.u32("tag"), 0x21u);
        EXPECT_EQ(received.u32("group"), 1u);
        cx->r2 = game::reg_of(made);
    });
    neighbours.clear_calls();
    call(game::bubble_emitter_update, emitter);
    ASSERT_EQ(neighbours.count(game::fn::effect_from_template), 1u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(made + bt::at, test::on_stack, bt::size)});
    // Of the 1.5 gathered, one bubble took 1.0; what is left is carried into the next frame.
    EXPECT_LE(read_f32(pl), 1.0f);
    EXPECT_EQ(seen[0x04 / 4], 0x9F0600u);
    EXPECT_EQ(seen[0x08 / 4], 0x4403012Cu) << "lifetime 300";
    // The colour bytes 10, 11 and 12 from the parameters, with a full last byte.
    EXPECT_EQ(seen[0x14 / 4], 0x0A0B0CFFu) << "its colour";
    EXPECT_EQ(seen[0x18 / 4] & 0xFFFFFF00u, 0xFFFFFF00u);
    EXPECT_EQ(seen[0x18 / 4] & 0xFF, 90u) << "alpha";
    EXPECT_EQ(game::bits_float(seen[0x30 / 4 + 1]), -20.0f);
    // Joining the three words with OR lets one check show that all of them are zero bits.
    EXPECT_EQ(seen[0x48 / 4] | seen[0x4C / 4] | seen[0x50 / 4], 0u) << "no velocity";
    EXPECT_EQ(game::bits_float(seen[0x54 / 4]), 7.0f);
    EXPECT_EQ(game::bits_float(seen[0x28 / 4]), 12.0f);
    EXPECT_EQ(seen[0x58 / 4] & ~0xC0u, 0xF006u);
    EXPECT_EQ(seen[0x60 / 4], 0x060904FFu);
    EXPECT_EQ(seen[0x64 / 4] >> 16, 0xFF00u);
    EXPECT_EQ(read_f32(made + bt::at + bt::max_rise), 5.0f);
    EXPECT_EQ(read_f32(made + bt::at + bt::drift_scale), 0.75f);
    EXPECT_EQ(read_f32(made + bt::at + bt::top), 900.0f);
    EXPECT_EQ(read_f32(made + bt::at + bt::base), 12.0f);
}

// Under water a view gets a column only where a floor lies above its eye,
// with its ground from the floor within 250.0 below or at eye height - 250;
// the unused draw happens either way. A lens drop lengthens with its speed.
TEST_F(WaterEffects, ABubbleColumnNeedsARoofAndFindsItsGround) {
    test::plant_game_maths(rdram);
    test::RandomDraws draws(neighbours);
    const vaddr cameras = 0x8055B000, column = 0x8055C000;
    // The camera records are reached through a pointer and lie 2464 bytes apart. View 1 is used so
    // that a routine which ignored its argument would read an unfilled record.
    write_u32(0x800DBFF0, cameras);
    const vaddr camera = cameras + 2464;  // view 1
    game::write_vec3(rdram, camera + 0x2F8, {100.0f, -50.0f, 200.0f});
    // Yaw 10 x 2.25 truncates to byte 22; the spot lies off the axes.
    write_f32(camera + 0x380, 10.0f);
    write_f32(0x800A6420, 2.25f);
    write_f32(0x800A6424, 40.0f);  // distance 0.375 x 40 + 107
    write_f32(0x800A6428, 5000.0f);
    write_f32(0x800A6434, 2.0f);
    bool roof = false, ground = false;
    neighbours.fake(game::fn::floor_find, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::floor_find);
        // Two searches go through the same routine. The one limited by the eye height, -50, looks
        // for the roof; the other looks for the ground. The fake answers them separately by this
        // limit.
        const bool up = received.f32("limit") == -50.0f;
        const bool found = up ? roof : ground;
        if (found) game::write_f32(rd, received.address("contact"), up ? 700.0f : -120.0f);
        cx->r2 = found ? 1 : 0;
    });
    neighbours.fake(game::fn::spawn_simple_object_nq, column);
    // Runs one spawn with the 1-in-16 chance met, since 0x30 has no bits in its low four. The
    // lifetime is scripted just when a roof exists, because it is not drawn otherwise and would be
    // left over in the script.
    auto spawn = [&] {
        neighbours.clear_calls();
        draws.clear();
        draws.script_u32({0x30, 136});  // the 1-in-16 chance, the angle: 136 % 41 + 22 - 20 = 15
        draws.script_unit({0.375f, 0.9f});  // the distance, the unused draw
        if (roof) draws.script_u32({0});  // the lifetime
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(column + i, 0);
        call(game::camera_bubble_column_spawn, 1u);
    };
    neighbours.clear_calls();
    // 0x31 leaves 1 in the low four bits, so the routine ends after this one draw and searches
    // nothing.
    draws.script_u32({0x31});
    call(game::camera_bubble_column_spawn, 1u);
    EXPECT_EQ(neighbours.count(game::fn::floor_find), 0u) << "fifteen chances in sixteen: no probe";
    EXPECT_EQ(draws.order(), "U");
    spawn();
    EXPECT_EQ(neighbours.count(game::fn::spawn_simple_object_nq), 0u) << "open water above: no column";
    // The first search decides: with no roof the ground is not looked for.
    EXPECT_EQ(neighbours.count(game::fn::floor_find), 1u);
    EXPECT_EQ(draws.order(), "UURR") << "the unused draw still happens";
    roof = true;
    spawn();
    ASSERT_EQ(neighbours.count(game::fn::spawn_simple_object_nq), 1u);
    const auto made = neighbours.last(game::fn::spawn_simple_object_nq);
    EXPECT_EQ(static_cast<int16_t>(made.u32("timer")), 5);
    EXPECT_EQ(made.u32("update") & 0xFF, 12u);
    EXPECT_EQ(made.u32("flags") & 0xFF, 1u);
    EXPECT_EQ(made.u32("kind") & 0xFF, 7u);
    EXPECT_EQ(made.u32("payload_size"), 24u);
    // The eye is at -50, so the fallback is -50 - 250 = -300.
    EXPECT_EQ(read_f32(column + 0x2C), -300.0f) << "no floor below: eye height - 250";
    EXPECT_EQ(read_f32(column + 0x34), 390.0f) << "rate";
    EXPECT_EQ(read_f32(column + 0x3C), 700.0f) << "the roof is the top";
    // The distance is 0.375 x 40 + 107 = 122 and the angle 15. Taking off a quarter turn of 64
    // makes the cosine a sine for x; the 256 just keeps the byte angle positive. Both offsets are
    // subtracted from the eye.
    EXPECT_NEAR(read_f32(column + 0x28), 100.0f - 122.0f * game::cosine_of_byte_angle(rdram, &ctx, 15 - 64 + 256), 1e-3f);
    EXPECT_NEAR(read_f32(column + 0x30), 200.0f - 122.0f * game::cosine_of_byte_angle(rdram, &ctx, 15), 1e-3f);
    ground = true;
    spawn();
    // -120 is 70 below the eye, within the reach of 250, and replaces the fallback.
    EXPECT_EQ(read_f32(column + 0x2C), -120.0f) << "the floor below";

    // A lens drop: y moves by v dt + a dt / 2; its height is base + stretch x mean speed.
    const vaddr drop = 0x8055D000;
    for (uint32_t i = 0; i < 0x90; i += 4) write_u32(drop + i, 0);
    namespace ld = game::lens_drop;
    // From rest, with an acceleration of 8 over 0.5 seconds, the speed becomes 4. The y step is 0
    // x 0.5 + 8 x 0.5 / 2 = 2, where dt enters the second term once and not squared.
    write_f32(drop + ld::tail + ld::speed, 0.0f);
    write_f32(drop + ld::tail + ld::acceleration, 8.0f);
    write_f32(drop + ld::tail + ld::base, 3.0f);
    write_f32(drop + ld::tail + ld::stretch, 0.5f);
    write_f32(0x800BE9A4, 0.5f);
    EXPECT_EQ(call(game::lens_drop_update, drop), 1u);
    EXPECT_EQ(read_f32(drop + 0x14), 2.0f) << "the acceleration term times dt once";
    EXPECT_EQ(read_f32(drop + ld::tail + ld::speed), 4.0f);
    // The mean speed is (0 + 4) / 2 = 2, so the height is 3 + 0.5 x 2 = 4.
    EXPECT_EQ(read_f32(drop + 0x1C), 3.0f + 0.5f * 4.0f * 0.5f);
    // The move v dt + a dt / 2 is summed before it joins y: y plus v dt
    // first comes out a step lower.
    write_f32(drop + 0x14, 101.3f);
    // These values have no exact float form, so the order of the additions shows in the last
    // digits. The exact comparison holds just as long as the two move terms are summed before y is
    // added.
    write_f32(drop + ld::tail + ld::speed, 5.1f);
    write_f32(drop + ld::tail + ld::acceleration, 9.3f);
    write_f32(0x800BE9A4, 1.3f);
    call(game::lens_drop_update, drop);
    EXPECT_EQ(read_f32(drop + 0x14), 113.97500610351562f);
    EXPECT_EQ(read_f32(drop + ld::tail + ld::speed), 17.190000534057617f);
}

// The N words a creator was handed a template in, as it saw them.
template <size_t N>
std::array<uint32_t, N> template_words(uint8_t* rdram, vaddr at) {
    // Meant to be called from inside a creator fake, while the template on the caller's stack is
    // still intact.
    std::array<uint32_t, N> words{};
    for (uint32_t i = 0; i < N; i++) words[i] = game::read_u32(rdram, at + 4 * i);
    return words;
}

// A column's accumulator gathers rate x frame time; past 1.0 it sends one
// bubble per whole unit, each from a template and a tail of its own draws,
// the tail kept only by a bubble that was made.
TEST_F(WaterEffects, ABubbleColumnSendsABubblePerWholeUnit) {
    test::RandomDraws draws(neighbours);
    const vaddr column = 0x8055C000, made = 0x8055E000;
    const vaddr pl = column + 0x28;
    for (uint32_t i = 0; i < 0x40; i += 4) write_u32(column + i, 0);
    for (uint32_t i = 0; i < 0xD0; i += 4) write_u32(made + i, 0);
    game::write_vec3(rdram, pl, {10.0f, -20.0f, 30.0f});
    // The rate of 5 over 0.5 seconds adds 2.5 to the 0.25 already there. Two whole bubbles leave
    // 0.75.
    write_f32(pl + 0x0C, 5.0f);
    write_f32(pl + 0x10, 0.25f);
    write_f32(pl + 0x14, 400.0f);
    write_f32(0x800BE9A4, 0.5f);
    const float data[] = {11.0f, 13.0f, 1.0f, 0.25f, 0.5f, 2.0f, 100.0f, 0.5f};  // 0x800A6438..0x800A6454
    for (uint32_t i = 0; i < 8; i++) write_f32(0x800A6438 + 4 * i, data[i]);
    std::vector<std::array<uint32_t, 28>> templates;
    // Answers with a block for the first bubble and with 0 for the second, so one run covers a
    // made and a refused bubble. The refused one still uses up its draws.
    neighbours.fake(game::fn::effect_from_template_g255, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template_g255);
        templates.push_back(template_words<28>(rd, received.address("source")));
        EXPECT_EQ(received.words({"kind", "payload"}), (std::vector<uint32_t>{2, bt::size}));
        cx->r2 = templates.size() == 1 ? game::reg_of(made) : 0;  // the second is refused
    });
    // The two flag bits, then the first bubble's: lifetime 159 % 152, alpha
    // 312 % 151, the wobble speeds 8 % 5 and 11 % 5, the drift speeds 7 & 3 and 4 & 3.
    draws.script_u32({1, 2, 159, 312, 8, 11, 7, 4});
    // The scripted values cover the first bubble; the second one draws from what the recorder
    // gives when the script is empty.
    draws.script_unit({0.5f, 0.25f, 0.5f, 0.0f, 0.5f, 0.25f, 0.5f});
    test::watch_library_copies(neighbours);
    call(game::bubble_column_update, column);
    ASSERT_EQ(templates.size(), 2u) << "0.25 + 2.5: two bubbles";
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(made + bt::at, test::on_stack, bt::size)})
        << "the made bubble's tail by memcpy; none for the refused one";
    EXPECT_EQ(read_f32(pl + 0x10), 0.75f);
    EXPECT_EQ(draws.order().substr(0, 15), "UURUURUURRUURRR") << "the flag bits once, then each bubble's draws";
    EXPECT_EQ(draws.unused(), 0u);
    // The drawn remainders are added to fixed bases: the lifetime is 150 + 159 % 152 = 157, or
    // 0x9D, and the alpha 55 + 312 % 151 = 65, or 0x41. The flag draws 1 and 2 give one set and
    // one clear bit, which puts 0x40 into 0x3247.
    const std::array<uint32_t, 28> first = {
        0x00200005, 0, 0x0C01009D, 0, 0, 0, 0x00000041, 0xFF2F0032, 0x00050000, 0,
        game::float_bits(150.0f), game::float_bits(150.0f),  // size
        game::float_bits(10.0f), game::float_bits(-20.0f), game::float_bits(30.0f), 0, 0, 0,
        0, game::float_bits(12.0f), 0, game::float_bits(325.0f),  // velocity, then the rise's acceleration
        0x3247, 0, 0x050504FF, 0, 0, 0};
    EXPECT_EQ(templates[0], first);
    // The made bubble's tail: size, the wobble speeds 7 and 5, the wobble
    // amplitudes, the rise cap and drift scale, the drift speeds 5 and 2,
    // the drifts and the column's top.
    const std::vector<uint32_t> tail = {game::float_bits(150.0f), 0x00000705, game::float_bits(93.75f),
                                        game::float_bits(75.0f), game::float_bits(11.0f), game::float_bits(13.0f),
                                        0x00000502, game::float_bits(168.75f), game::float_bits(159.375f),
                                        game::float_bits(400.0f)};
    std::vector<uint32_t> kept;
    for (uint32_t i = 0; i < bt::size; i += 4) kept.push_back(read_u32(made + bt::at + i));
    // The speeds follow from the draws: 4 + 8 % 5 = 7 and 4 + 11 % 5 = 5 for the wobble, 2 + 3 = 5
    // and 2 + 0 = 2 for the drift. The amplitudes and drifts are shares of the size: 93.75 is
    // 0.625 of 150 and 168.75 is 1.125 of it.
    EXPECT_EQ(kept, tail);

    // Exactly 1.0 after this frame's share: nothing, not a draw.
    write_f32(pl + 0x10, 0.5f);
    write_f32(pl + 0x0C, 1.0f);
    draws.clear();
    call(game::bubble_column_update, column);
    EXPECT_EQ(read_f32(pl + 0x10), 1.0f);
    EXPECT_EQ(templates.size(), 2u);
    EXPECT_EQ(draws.order(), "");
}

// Surfacing: ten drops on the view's screen, each from a template and a
// tail of its own draws; the texture from the room variant's chooser.
TEST_F(WaterEffects, SurfacingSpawnsTenLensDrops) {
    namespace ld = game::lens_drop;
    // The draws are scripted for the first two drops. The remaining eight are counted but not
    // looked at closely.
    test::RandomDraws draws(neighbours);
    const vaddr made = 0x8055E000;
    for (uint32_t i = 0; i < 0x90; i += 4) write_u32(made + i, 0);
    const float data[] = {8.0f, 0.5f, 2.0f, 4.0f, 6.0f};  // 0x800A6458..0x800A6468
    for (uint32_t i = 0; i < 5; i++) write_f32(0x800A6458 + 4 * i, data[i]);
    neighbours.fake(game::fn::room_effect_variant, 3u);
    // The room variant 3 picks an entry in a table of routines, and the routine's answer 0x2A
    // becomes the texture byte of every template.
    write_u32(0x8008FD04 + 4 * 3, routine(0x2A));
    std::vector<std::array<uint32_t, 22>> templates;
    neighbours.fake(game::fn::effect_template_create, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_template_create);
        templates.push_back(template_words<22>(rd, received.address("source")));
        EXPECT_EQ(received.words({"behaviour", "kinds", "count", "tail", "tag", "group"}),
                  (std::vector<uint32_t>{2, 0, 0, ld::tail_size, 0xFF, 1}));
        // Only the first drop is made. The loop must still go on to the tenth, and the tail must
        // not be copied to address 0.
        cx->r2 = templates.size() == 1 ? game::reg_of(made) : 0;
    });
    // The unused draw, then the first drop's: life 60 % 51, alpha 308 % 101,
    // mirrored along s only; the second drop's along t only.
    draws.script_u32({0x77, 60, 308, 1, 0, 60, 308, 0, 1});
    draws.script_unit({0.5f, 0.25f, 0.5f, 0.5f, 0.75f, 0.25f});
    test::watch_library_copies(neighbours);
    // The view is wider than a byte on purpose: the template keeps its low byte 5, while the tail
    // keeps the full halfword 0x0105.
    call(game::lens_drops_spawn, 0x0105u);
    ASSERT_EQ(templates.size(), 10u);
    EXPECT_EQ(test::library_copies(neighbours, stack_top),
              std::vector<std::string>{test::library_copy(made + ld::tail, test::on_stack, ld::tail_size)});
    EXPECT_EQ(draws.order().substr(0, 11), "URRRRRRUUUU");
    EXPECT_EQ(draws.unused(), 0u);
    // The life is 50 + 60 % 51 = 59 and the alpha 100 + 308 % 101 = 105, or 0x69.
    const std::array<uint32_t, 22> first = {
        game::float_bits(50.0f), game::float_bits(-63.0f), game::float_bits(4.0f), game::float_bits(4.0f),
        0x2A00003B,  // the texture, life 59
        0x001B0014,  // flags, fade start 20
        0x000C01FF,  // fade rate 12, kind 1, colour A red
        0xFFFF69FF,  // colour A green, blue, alpha 105; colour B red
        0xFFFFFFFF,  // colour B, the colour level
        0, 0, 0, 7, 60, 128, 32,
        0x00090000,  // primitive and environment colour modes
        0x05000000,  // the view's low byte
        0, 0, 0, 0};
    EXPECT_EQ(templates[0], first);
    // The flags differ from the first drop's 0x1B in the mirror bits alone: 0x2 is set there and
    // 0x4 here.
    EXPECT_EQ(templates[1][5], 0x001D0014u);
    std::vector<uint32_t> kept;
    for (uint32_t i = 0; i < ld::tail_size; i += 4) kept.push_back(read_u32(made + ld::tail + i));
    EXPECT_EQ(kept, (std::vector<uint32_t>{0x01050000, game::float_bits(315.0f), game::float_bits(1504.0f),
                                           game::float_bits(4.0f), game::float_bits(48.5f), 0}));
}

// The camera's six water hooks: staying under, a bubble column; surfacing,
// the lens drops; diving either way, the drops cleared; the other two
// nothing. Each hands on its view as the signed halfword of its word.
TEST_F(WaterEffects, EachCameraWaterHookStartsItsOwnEffectForItsView) {
    using namespace game::fn;
    // The three effects are recorded instead of run, so a hook is judged by which one it calls and
    // with what.
    neighbours.fake_all(camera_bubble_column_spawn, lens_drops_spawn, lens_drops_clear);
    const struct {
        void (*hook)(uint8_t*, recomp_context*);
        vaddr effect;
    } cases[] = {{game::camera_water_hook_above, 0},
                 {game::camera_water_hook_under, camera_bubble_column_spawn.address},
                 {game::camera_water_hook_surface_quiet, 0},
                 {game::camera_water_hook_surface, lens_drops_spawn.address},
                 {game::camera_water_hook_dive, lens_drops_clear.address},
                 {game::camera_water_hook_dive_b, lens_drops_clear.address}};
    for (const auto& k : cases) {
        neighbours.clear_calls();
        // The low halfword 0xFFFB is -5. The upper half holds a 1 that must be dropped, and the
        // sign has to fill it again.
        call(k.hook, 0x0001FFFBu);
        // The total number of calls is compared, so a hook that starts a second effect as well
        // fails here.
        ASSERT_EQ(neighbours.calls().size(), k.effect != 0 ? 1u : 0u) << std::hex << k.effect;
        if (k.effect == 0) continue;
        EXPECT_EQ(neighbours.calls()[0].vram, k.effect);
        EXPECT_EQ(neighbours.calls()[0].args[0], 0xFFFFFFFBu) << "view -5";
    }
}

// A particle starts on the stream's disc: at radius times the second draw
// and the angle of the first, x along its sine and z along its cosine, the
// disc tilted by the stream's x angle (60 degrees shares its z between y and z).
// Its tail: the base size from the size draw, the wobble speeds from two
// draws mod 5 above 4, and each wobble amplitude the quarter of its own draw
// plus its game-data share, times the size.
TEST_F(WaterEffects, ADiscStreamParticleStartsOnItsDiscAtTheDrawnAngle) {
    test::plant_game_maths(rdram);
    test::RandomDraws draws(neighbours);
    neighbours.fake(game::fn::point_near_camera, 1);
    const vaddr h = 0x80550000, e = 0x80558000;
    for (uint32_t i = 0; i < 0x100; i += 4) write_u32(e + i, 0);
    neighbours.fake(game::fn::effect_from_template_g255, e);
    for (uint32_t i = 0; i < 0x60; i += 4) write_u32(h + i, 0);
    // 3.0 x 0.5 = 1.5 goes past 1.0 once, so exactly one particle is made and the script can be
    // used up completely.
    write_f32(h + 0x28 + 0x2C, 3.0f);   // base rate: 1.5 this frame, one particle
    write_f32(h + 0x28 + 0x1C, 50.0f);  // the disc's radius
    write_f32(h + 0x28 + 0x20, 60.0f);  // the disc's tilt about x, in degrees
    write_f32(0x800A63C4, 1.0f);        // the angle draw's scale, to radians
    write_f32(0x800BE9A4, 0.5f);
    write_f32(0x800A63DC, 0.35f);  // the amplitudes' game-data shares
    write_f32(0x800A63E0, 0.45f);
    // The rate, the angle, the radius share, the tail angle, the spin, k, the
    // fade; then the size and the two amplitudes.
    draws.script_unit({0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 0.5f, 0.5f, 0.3f, 0.755f, 0.768f});
    draws.script_u32({1, 0, 60, 7, 13});  // two flag bits, the alpha, the two speeds
    // The scripted angle is 0.5 with a scale of 1.0, so it is 0.5 radians. The radius draw of 1.0
    // puts the particle on the rim, 50 from the centre.
    call(game::disc_stream_emitter_update, h);
    ASSERT_EQ(neighbours.count(game::fn::effect_from_template_g255), 1u);
    EXPECT_EQ(draws.unused(), 0u);
    const vaddr axis = e + bt::at + 0x10;
    EXPECT_NEAR(read_f32(axis), 50.0f * std::sin(0.5f), 0.05f);
    // The tilt of 60 degrees splits the z part: the cosine 0.5 stays in z and the sine, the root
    // of 0.75, goes to y. The sign of y is left open by the absolute value.
    EXPECT_NEAR(std::abs(read_f32(axis + 4)), 50.0f * std::cos(0.5f) * std::sqrt(0.75f), 0.05f);
    EXPECT_NEAR(read_f32(axis + 8), 50.0f * std::cos(0.5f) * 0.5f, 0.05f);
    const vaddr tail = e + bt::at;
    // The size is 270. The speeds below are 4 + 7 % 5 = 6 and 4 + 13 % 5 = 7.
    const float size = 0.3f * 100.0f + 240.0f;
    EXPECT_EQ(read_f32(tail + bt::base), size);
    EXPECT_EQ(read_u8(tail + bt::speed_x), 6u);
    EXPECT_EQ(read_u8(tail + bt::speed_y), 7u);
    // The draws 0.755 and 0.768 differ from each other and so do the shares 0.35 and 0.45, so an
    // amplitude built from the other's draw or share does not match.
    EXPECT_EQ(read_f32(tail + bt::amp_x), (0.755f * 0.25f + 0.35f) * size);
    EXPECT_EQ(read_f32(tail + bt::amp_y), (0.768f * 0.25f + 0.45f) * size);
}

} // namespace startup_effects_test

namespace startup_effects_test {

// The set-up routines over recording creators of the other subsystems and
// the real attachment lists and attached emitters.
class CharSetups : public StartupEffects {
protected:
    vaddr c = 0;
    // One recorded follow sprite: the 24 words of its follow block, the 88 bytes of its template,
    // and the object that the creator returned for it.
    struct Sprite {
        std::array<uint32_t, 24> follow;
        std::array<uint8_t, 88> templ;  // as the creator is handed it
        vaddr sprite;
    };
    std::vector<Sprite> sprites;
    // Prepares a character that the classification would not touch, then fakes the creators so
    // that their results are real objects. The set-ups attach those objects through the real
    // lists, which would not work with invented addresses.
    void SetUp() override {
        StartupEffects::SetUp();
        c = slot_record(10, 5, 6);
        neighbours.fake(game::fn::halo_create, [this](uint8_t* rd, recomp_context* cx) {
            Sprite s{};
            const vaddr data = neighbours.last(game::fn::halo_create).address("tail_source");
            for (uint32_t i = 0; i < 24; i++) s.follow[i] = game::read_u32(rd, data + 4 * i);
            const vaddr t = neighbours.last(game::fn::halo_create).address("sprite_template");
            for (uint32_t i = 0; i < 88; i++) s.templ[i] = game::read_u8(rd, t + i);
            // The object is 0x190 bytes long because the set-ups write an attachment block of 0x20
            // bytes at +0x170 after the sprite is made.
            const vaddr sprite = U32(game::call(rd, cx, game::object_create, owner_class, 0u, 0x190u, 1u, 0xFFu, 1u));
            s.sprite = sprite;
            sprites.push_back(s);
            cx->r2 = game::reg_of(sprite);
        });
        neighbours.fake(game::fn::light_at_character, [this](uint8_t*, recomp_context* cx) { cx->r2 = game::reg_of(make_owner()); });
        neighbours.fake(game::fn::char_attach);
    }
    // Reads the attachment kinds from the head of the list. New nodes go in front, so the newest
    // comes first. The limit of 16 ends the walk on a damaged list.
    std::vector<int16_t> kinds_of(vaddr character) {
        std::vector<int16_t> out;
        for (vaddr n = head(character); n != 0 && out.size() < 16; n = read_u32(n + node::next)) {
            out.push_back(static_cast<int16_t>(read_u16(n + node::kind)));
        }
        return out;
    }
};

TEST_F(CharSetups, FollowSpritesAndLightsOfTheirTables) {
    call(game::char_attach_sprites_9_10, c);
    EXPECT_EQ(kinds_of(c), (std::vector<int16_t>{10, 9})) << "S1 then S2 attached; the light is not";
    // The sprites are recorded in the order they were made, which is the reverse of the order in
    // the attachment list.
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(game::bits_float(sprites[0].follow[0]), 28.0f);
    EXPECT_EQ(game::bits_float(sprites[1].follow[2]), 10.0f);
    EXPECT_EQ(game::bits_float(sprites[0].follow[0x48 / 4]), 1.0f);
    EXPECT_EQ(sprites[0].follow[0x58 / 4] >> 24, 11u) << "follow kind 11";
    // Reads from the attachment block, which the set-up fills in after the creator has returned.
    // The recorded follow block, in contrast, is from before.
    const auto anchor = [&](uint32_t i, uint32_t off) { return read_u32(sprites[i].sprite + 0x170 + off); };
    EXPECT_EQ(anchor(1, 0x18), c);
    EXPECT_EQ(game::bits_float(anchor(1, 0x14)), -140.0f);
    EXPECT_EQ(anchor(0, 0x1C), (43u << 24) | (6u << 16) | (1u << 8)) << "bytes 43, the id, 1";
    const auto light = neighbours.calls_to(game::fn::light_at_character).at(0);
    EXPECT_EQ(light.u32("joint"), 5u);
    EXPECT_EQ(game::bits_float(read_u32(light.address("offset") + 8)), -70.0f);
    EXPECT_EQ(light.u32("strength"), 40u) << "P5";
    EXPECT_EQ(light.u32("chain"), 1u) << "P11";
    EXPECT_EQ(light.u32("tag"), 255u) << "tag";

    // The sprite of the light set-up is made but not attached.
    call(game::char_attach_light25_sprite, slot_record(11, 5, 7));
    EXPECT_EQ(kinds_of(game::character_of_slot(11)), (std::vector<int16_t>{25}));
}

// The six follow sprites' templates, and the follow and attachment blocks
// read from game data, each sprite's values apart from the others'.
TEST_F(CharSetups, EachFollowSpriteHandsItsOwnTemplate) {
    using game::bits_float;
    using game::fn::joint_handler_create;
    neighbours.fake(joint_handler_create);
    // Every float of the table gets a different value, 0.5, 1.5, 2.5 and so on. A sprite that
    // reads its neighbour's entry therefore shows a wrong number.
    for (uint32_t i = 0; i < 0x64 / 4; i++) write_f32(0x800A5DF4 + 4 * i, 0.5f + static_cast<float>(i));
    // These six are negative, which sets them apart from the table above.
    for (uint32_t i = 0; i < 6; i++) write_f32(0x800A5940 + 4 * i, -20.0f - static_cast<float>(i));
    struct Case {
        const char* name;
        void (*setup)(uint8_t*, recomp_context*);
        // One of the set-ups makes two sprites, so a case has to say which one it describes.
        size_t index;  // of the sprites the set-up makes
        uint8_t image, byte_01;
        uint16_t half_02;
        int16_t life;
        std::array<uint8_t, 4> colour;
        float size, scale;
        uint32_t flags;
        uint8_t alpha, byte_47, byte_4c;
        int16_t fade_start, fade_step;
        vaddr follow_20;  // the game-data float at follow +0x20
        uint8_t anchor_1c, anchor_1e;
    };
    const Case cases[] = {
        {"S1", game::char_attach_sprites_9_10, 0, 3, 0, 0x0401, 0, {255, 0, 0, 255}, 0, 0, 0x00012012, 0, 0, 0, 0, 0,
         0x800A5DF4, 43, 1},
        {"S2", game::char_attach_sprites_9_10, 1, 3, 0, 0x0401, 0, {255, 0, 0, 255}, 0, 0, 0x00012012, 0, 0, 0, 0, 0,
         0x800A5E00, 5, 0},
        {"S3", game::char_attach_sprite6_a, 0, 3, 0, 0x0401, 0, {255, 142, 25, 255}, 0, 0, 0x00012002, 0, 0, 0, 0, 0,
         0x800A5E08, 6, 255},
        {"S4", game::char_attach_sprite6_b, 0, 3, 0, 0x0401, 0, {255, 142, 25, 255}, 0, 0, 0x00012002, 0, 0, 0, 0, 0,
         0x800A5E10, 6, 255},
        {"S5", game::char_attach_sprite7_light, 0, 3, 0, 0x0401, 0, {255, 230, 0, 255}, 0, 0, 0x00002012, 0, 0, 0, 0,
         0, 0x800A5E1C, 12, 2},
        {"S6", game::char_attach_light25_sprite, 0, 105, 3, 0x4403, 300, {255, 0, 0, 255}, 100.0f, 1.0f, 0x04ED200A,
         255, 6, 255, 1, 255, 0x800A5E54, 1, 3},
    };
    // Puts big-endian words together from the copied bytes, because the template was kept as
    // bytes.
    const auto word = [](const std::array<uint8_t, 88>& t, uint32_t at) {
        return uint32_t{t[at]} << 24 | uint32_t{t[at + 1]} << 16 | uint32_t{t[at + 2]} << 8 | t[at + 3];
    };
    const auto half = [](const std::array<uint8_t, 88>& t, uint32_t at) {
        return static_cast<uint16_t>(t[at] << 8 | t[at + 1]);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sprites.clear();
        call(k.setup, slot_record(12, 5, 9));
        // Stops the test before the index is used if the set-up made fewer sprites than expected.
        ASSERT_GT(sprites.size(), k.index);
        const Sprite& sp = sprites[k.index];
        const std::array<uint8_t, 88>& t = sp.templ;
        EXPECT_EQ((std::vector<uint32_t>{t[0x00], t[0x01], half(t, 0x02), half(t, 0x04)}),
                  (std::vector<uint32_t>{k.image, k.byte_01, k.half_02, static_cast<uint16_t>(k.life)}));
        EXPECT_EQ((std::array<uint8_t, 4>{t[0x10], t[0x11], t[0x12], t[0x13]}), k.colour);
        EXPECT_EQ((std::vector<float>{bits_float(word(t, 0x14)), bits_float(word(t, 0x18))}),
                  (std::vector<float>{k.size, k.size}));
        // The scale is repeated for all three axes and checked at each place.
        for (uint32_t at : {0x34u, 0x38u, 0x3Cu}) EXPECT_EQ(bits_float(word(t, at)), k.scale) << at;
        EXPECT_EQ(word(t, 0x40), k.flags);
        EXPECT_EQ((std::vector<uint32_t>{t[0x44], t[0x45], t[0x46], t[0x47], t[0x4C]}),
                  (std::vector<uint32_t>{k.alpha, 255, 0, k.byte_47, k.byte_4c}));
        EXPECT_EQ((std::vector<uint32_t>{half(t, 0x54), half(t, 0x56)}),
                  (std::vector<uint32_t>{static_cast<uint16_t>(k.fade_start), static_cast<uint16_t>(k.fade_step)}));
        // Every byte the table does not list is zero.
        for (uint32_t at = 0; at < 88; at++) {
            const bool listed = at < 0x06 || (at >= 0x10 && at < 0x1C) || (at >= 0x34 && at < 0x48 && at != 0x46) ||
                                at == 0x4C || at >= 0x54;
            if (!listed) EXPECT_EQ(t[at], 0u) << at;
        }
        // The case names an address and the expected value is read from there, so the planted
        // numbers do not have to be repeated in the table.
        EXPECT_EQ(bits_float(sp.follow[0x20 / 4]), read_f32(k.follow_20));
        EXPECT_EQ(read_u8(sp.sprite + 0x170 + 0x1C), k.anchor_1c);
        EXPECT_EQ(read_u8(sp.sprite + 0x170 + 0x1D), 9u) << "the id byte";
        EXPECT_EQ(read_u8(sp.sprite + 0x170 + 0x1E), k.anchor_1e);
    }
    // S6's attachment block is the six words of game data.
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(read_f32(sprites[0].sprite + 0x170 + 4 * i), -20.0f - static_cast<float>(i)) << i;
}

TEST_F(CharSetups, AFailedClass70EffectAttachesNothing) {
    // With the creator answering 0, nothing may be attached. The fields that the set-up writes
    // into the effect afterwards would otherwise land at addresses near 0.
    neighbours.fake(game::fn::class70_effect_create, 0);
    call(game::char_attach_class70_effect, c);
    EXPECT_EQ(head(c), 0u);
    const vaddr effect = make_owner();
    // The block as the creator sees it: the fixed point of game data, then
    // the character's position, each coordinate distinct.
    const std::array<float, 4> fixed{-11.0f, 12.0f, 13.5f, 0.25f};
    // The fourth float belongs to the same data but ends up apart from the point, in word 7 of the
    // block.
    for (uint32_t i = 0; i < 4; i++) write_f32(0x800A5DE4 + 4 * i, fixed[i]);
    for (uint32_t i = 0; i < 3; i++) write_f32(c + cr::pos[i], 31.0f + static_cast<float>(i));
    std::array<uint32_t, 9> block{};
    uint32_t extra = 0;
    // Copies the nine words while the call is running; r4 and r5 are its first two arguments.
    neighbours.fake(game::fn::class70_effect_create, [&](uint8_t* rd, recomp_context* cx) {
        const vaddr b = U32(cx->r4);
        for (uint32_t i = 0; i < 9; i++) block[i] = game::read_u32(rd, b + 4 * i);
        extra = U32(cx->r5);
        cx->r2 = game::reg_of(effect);
    });
    call(game::char_attach_class70_effect, c);
    EXPECT_EQ(kinds_of(c), (std::vector<int16_t>{21}));
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(game::bits_float(block[i]), fixed[i]) << "fixed point " << i;
        EXPECT_EQ(game::bits_float(block[3 + i]), 31.0f + static_cast<float>(i)) << "position " << i;
    }
    EXPECT_EQ(block[6], 1u << 24) << "byte +0x18";
    EXPECT_EQ(game::bits_float(block[7]), 0.25f);
    EXPECT_EQ(block[8], 1u << 24) << "byte +0x20";
    EXPECT_EQ(extra, 20u);
    // These fields lie behind what the creator filled in, so the set-up writes them itself once it
    // knows the effect was made.
    EXPECT_EQ(read_u32(effect + 0xC8), c);
    EXPECT_EQ(read_u8(effect + 0xCC), 6u) << "the id byte";
    EXPECT_EQ(read_u8(effect + 0xCD), 6u);
    EXPECT_EQ(read_f32(effect + 0xD0), 0.0f);
    EXPECT_EQ(read_f32(effect + 0xD4), -180.0f);
    EXPECT_EQ(read_f32(effect + 0xD8), 77.0f);
}

TEST_F(CharSetups, TheSet60TimerIsSetOnlyOutsideARoomEntry) {
    neighbours.fake(game::fn::light_follow_create);
    const vaddr record = 0x80552000;
    neighbours.fake(game::fn::char_attach, game::reg_of(record));
    for (const uint8_t entering : {uint8_t{0}, uint8_t{1}}) {
        write_u8(sd::room_entry_frame, entering);
        // The 77 is a value that the set-up does not write. Finding it again shows that the timer
        // was left alone during a room entry, and not set to some default.
        write_u32(record + 0x38, 77);
        const vaddr ch = slot_record(12, 5, 9);
        neighbours.clear_calls();
        call(game::char_attach_set60_lights, ch);
        EXPECT_EQ(read_u32(record + 0x38), entering == 0 ? 2400u : 77u) << int{entering};
        EXPECT_EQ(kinds_of(ch), (std::vector<int16_t>{25})) << "only the light L2";
        const auto set = neighbours.calls_to(game::fn::char_attach).at(0);
        EXPECT_EQ(set.u32("set"), 60u);
        EXPECT_EQ(set.f32("speed"), 1.0f);
        const auto follow = neighbours.calls_to(game::fn::light_follow_create).at(0);
        EXPECT_EQ(follow.words({"joint", "flags", "lifetime", "strength", "beam", "sub_type", "reaction", "tag", "group"}),
                  (std::vector<uint32_t>{12, 2, 300, 255, 0, 1, 1, 255, 1}));
        // The two vectors are passed as the addresses in game data, with no copies. The follow
        // light set-up tested further down does the opposite.
        EXPECT_EQ((std::vector<vaddr>{follow.address("start"), follow.address("aim")}),
                  (std::vector<vaddr>{0x800A58AC, 0x800A58B8}))
            << "the vectors where they lie in game data";
        const auto light = neighbours.calls_to(game::fn::light_at_character).at(0);
        // The chain word 0xFFFFFFFF is -1 as a signed number.
        EXPECT_EQ(light.words({"joint", "strength", "chain"}), (std::vector<uint32_t>{0, 11, 0xFFFFFFFFu}));
    }
}

TEST_F(CharSetups, TheEffectBundleInOrderSkipsOnlyTheFollowLightInMultiplayer) {
    using namespace game::fn;
    const std::vector<std::pair<uint32_t, const char*>> steps{
        {ground_trail_follower_create.address, "handler"},
        {char_motion_sound_start.address, "sound"},
        {char_light_follow_start.address, "follow light"},
        {char_side_effect_pair_create.address, "pair"},
        {char_projected_asset_effect_create.address, "asset"},
        {light_at_character.address, "light"},
    };
    // The light creator keeps the fake from SetUp, since the second light is attached and has to
    // be a real object. The others just need recording.
    for (const auto& step : steps) {
        if (step.first != light_at_character.address) neighbours.fake(step.first);
    }
    for (const auto wrap : {game::char_setup_effect_bundle_wrap, game::char_setup_effect_bundle_wrap_b})
    for (const uint8_t multiplayer : {uint8_t{0}, uint8_t{1}}) {
        write_u8(sd::multiplayer_flag, multiplayer);
        const vaddr ch = slot_record(12, 5, 9);
        neighbours.clear_calls();
        call(wrap, ch);
        std::vector<std::string> order;
        // Reduces the recorded calls to the steps of the bundle and names them, so a wrong order
        // reads clearly in the failure message.
        for (const test::NeighbourCall& call : neighbours.calls()) {
            for (const auto& step : steps) {
                if (call.vram == step.first) order.emplace_back(step.second);
            }
        }
        std::vector<std::string> expected{"handler", "handler", "sound", "follow light", "pair", "asset", "light", "light"};
        // Index 3 is the follow light. Everything before and after it must stay in place in
        // multiplayer.
        if (multiplayer != 0) expected.erase(expected.begin() + 3);
        EXPECT_EQ(order, expected) << int{multiplayer};
        const auto handlers = neighbours.calls_to(ground_trail_follower_create);
        EXPECT_EQ(handlers.at(0).words({"kind", "tag", "group"}), (std::vector<uint32_t>{1, 255, 1}));
        EXPECT_EQ(handlers.at(1).u32("kind"), 2u);
        const auto lights = neighbours.calls_to(light_at_character);
        EXPECT_EQ(lights.at(0).u32("strength"), 12u) << "L5";
        EXPECT_EQ(lights.at(1).u32("strength"), 15u) << "L6";
        EXPECT_EQ(lights.at(1).words({"red", "green", "blue"}), (std::vector<uint32_t>{255, 0, 0}));
        EXPECT_EQ(kinds_of(ch), (std::vector<int16_t>{25})) << "only L6 is attached";
    }
}

TEST_F(CharSetups, TheSprite7SetUpHandsItsSecondHandlerKind) {
    call(game::char_attach_sprite7_light, c);
    // The light of this set-up is made too, but the sprite, kind 7, is the one attachment.
    EXPECT_EQ(kinds_of(c), (std::vector<int16_t>{7}));
    const auto sprite = neighbours.calls_to(game::fn::halo_create).at(0);
    EXPECT_EQ(sprite.words({"motion", "motion2", "end", "flip"}), (std::vector<uint32_t>{2, 3, 0, 0}));
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(game::bits_float(sprites[0].follow[1]), 55.0f);
    EXPECT_EQ(game::bits_float(sprites[0].follow[7]), 0.0f);
    const auto light = neighbours.calls_to(game::fn::light_at_character).at(0);
    EXPECT_EQ(light.words({"joint", "strength", "red", "green", "blue", "chain"}),
              (std::vector<uint32_t>{12, 40, 255, 181, 0, 2}));
    EXPECT_EQ(game::bits_float(read_u32(light.address("offset") + 8)), 150.0f);
}

TEST_F(CharSetups, AnEmitterSetUpTwiceLeavesOneEmitterAndTwoLights) {
    namespace ocd = game::object_class_descriptor;
    const vaddr d = game::object_class_descriptor_of(33);
    // Gives class 33 its destroy routine. The second set-up has to get rid of the first emitter,
    // and that goes through the class's destroy entry.
    write_u32(d + ocd::destroy, game::fn::attached_emitter_destroy_retire.address);
    uint32_t next_light = 0x80551000;
    neighbours.fake(game::fn::light_add, [&](uint8_t*, recomp_context* cx) {
        cx->r2 = game::reg_of(next_light);
        next_light += 0x40;
    });
    // Running the set-up twice leaves one node of kind 14 for the emitter but both lights of kind
    // 24. Newest first, that reads: second light, second emitter, first light.
    call(game::char_attach_emitter_light_d, c);
    call(game::char_attach_emitter_light_d, c);
    EXPECT_EQ(kinds_of(c), (std::vector<int16_t>{24, 14, 24}));
    const auto add = neighbours.calls_to(game::fn::light_add).at(0);
    const vaddr position = c + cr::pos[0];
    // The light's x is the halfword 0x8000 with its sign extended. The position is not given as
    // numbers but as an address, split over y and z.
    EXPECT_EQ(add.u32("x"), 0xFFFF8000u);
    // The halves of the position's address, each a signed halfword word.
    EXPECT_EQ(add.u32("y"), static_cast<uint32_t>(static_cast<int16_t>(position >> 16)));
    EXPECT_EQ(add.u32("z"), static_cast<uint32_t>(static_cast<int16_t>(position & 0xFFFFu)));
    EXPECT_EQ(add.words({"strength", "red", "green", "blue", "group_mask", "off", "owner"}),
              (std::vector<uint32_t>{5, 255, 255, 255, 255, 0, 0}));
}

TEST_F(CharSetups, WatchersKeepTheirBlocksAndTheClass48EffectComesEvenWithoutOne) {
    struct Case {
        void (*setup)(uint8_t*, recomp_context*);
        uint32_t block;
        float at_10;
        uint32_t part_flags;
    };
    // Three watchers take an extra block of the given size behind their own data and the last
    // takes none. The 32-byte block holds 12.0 at +0x10; the 8-byte set-up also sets the bit 0x2
    // in the part flags.
    const Case cases[] = {
        {game::char_attach_class46_32, 32, 12.0f, 0x1},
        {game::char_attach_class46_28, 28, 0.0f, 0x1},
        {game::char_attach_class46_8, 8, 0.0f, 0x3},
        {game::char_attach_class46, 0, 0.0f, 0x1},
    };
    for (const Case& k : cases) {
        const vaddr ch = slot_record(12, 5, 9);
        write_u32(ch + cr::part_flags, 0x1);
        const vaddr watcher = U32(call(game::object_create, owner_class, 0u, 0x100u, 1u, 0xFFu, 1u));
        // Fills 64 bytes, twice the largest block, so that both missing clears and writes past the
        // end can be seen.
        for (uint32_t i = 0; i < 0x40; i += 4) write_u32(watcher + 0x58 + i, 0xA5A5A5A5u);
        neighbours.fake(game::fn::class46_effect_create, game::reg_of(watcher));
        neighbours.clear_calls();
        call(k.setup, ch);
        const auto made = neighbours.calls_to(game::fn::class46_effect_create).at(0);
        EXPECT_EQ(made.words({"enable", "extra"}), (std::vector<uint32_t>{1, k.block})) << k.block;
        EXPECT_EQ(kinds_of(ch), (std::vector<int16_t>{19})) << k.block;
        EXPECT_EQ(read_u32(ch + cr::part_flags), k.part_flags) << k.block;
        // All words of the block must have been cleared, apart from the one at +0x10. For the
        // set-up without a block the loop does not run, and the check after it makes sure that
        // nothing was written at all.
        for (uint32_t i = 0; i < k.block; i += 4) {
            EXPECT_EQ(read_u32(watcher + 0x58 + i), i == 0x10 ? game::float_bits(k.at_10) : 0u) << k.block << " +" << i;
        }
        EXPECT_EQ(read_u32(watcher + 0x58 + k.block), 0xA5A5A5A5u) << "nothing past the block " << k.block;
    }

    // The watcher is refused here, but the second effect must not depend on it and is still
    // attached, as kind 20.
    neighbours.fake(game::fn::class46_effect_create, 0);
    const vaddr effect = make_owner();
    neighbours.fake(game::fn::rope_rider_create, game::reg_of(effect));
    const vaddr ch = slot_record(12, 5, 9);
    call(game::char_attach_class46_48, ch);
    EXPECT_EQ(kinds_of(ch), (std::vector<int16_t>{20})) << "no watcher, still the class-48 effect";
    const auto rider = neighbours.calls_to(game::fn::rope_rider_create).at(0);
    EXPECT_EQ(rider.address("character"), ch);
    EXPECT_EQ(rider.f32("offset"), 20.0f);
    EXPECT_EQ(rider.u32("tail"), 0u);
}

TEST_F(CharSetups, EmittersWithoutLightsAndTheTracker) {
    uint32_t emitter = 0;
    // Each call returns a new real object, so the emitter can be attached to a fresh character in
    // both cases.
    neighbours.fake(game::fn::func_1518D1C0, [&](uint8_t*, recomp_context* cx) { cx->r2 = game::reg_of(emitter = make_owner()); });
    const struct {
        void (*setup)(uint8_t*, recomp_context*);
        uint32_t kind;
        int16_t attach_kind;
    } cases[] = {{game::char_attach_emitter15, 7, 15}, {game::char_attach_emitter13, 5, 13}};
    for (const auto& k : cases) {
        const vaddr ch = slot_record(12, 5, 9);
        neighbours.clear_calls();
        call(k.setup, ch);
        const auto made = neighbours.calls_to(game::fn::func_1518D1C0).at(0);
        EXPECT_EQ(made.address("owner"), ch);
        EXPECT_EQ(made.words({"kind", "duration", "purge", "tag"}), (std::vector<uint32_t>{k.kind, 0, 1, 255}));
        EXPECT_EQ(kinds_of(ch), (std::vector<int16_t>{k.attach_kind}));
        // What distinguishes these two from the emitter set-ups with a letter is that no light is
        // added.
        EXPECT_EQ(neighbours.count(game::fn::light_add), 0u);
    }

    std::array<uint32_t, 2> block{};
    const vaddr tracker = make_owner();
    neighbours.fake(game::fn::class50_tracker_create, [&](uint8_t* rd, recomp_context* cx) {
        // The tracker's block is two words on the stack, read before the set-up returns.
        for (uint32_t i = 0; i < 2; i++) block[i] = game::read_u32(rd, U32(cx->r4) + 4 * i);
        cx->r2 = game::reg_of(tracker);
    });
    const vaddr ch = slot_record(12, 5, 9);
    call(game::char_attach_effect22, ch);
    EXPECT_EQ(block[0], ch);
    // The second word packs three fields: the id 9 in the top byte, a zero byte, and 300 in the
    // low halfword.
    EXPECT_EQ(block[1], (9u << 24) | 300u) << "the id, byte 0, s16 300";
    EXPECT_EQ(neighbours.calls_to(game::fn::class50_tracker_create).at(0).words({"extra", "tag", "group"}),
              (std::vector<uint32_t>{0, 255, 1}));
    EXPECT_EQ(kinds_of(ch), (std::vector<int16_t>{22}));
}

TEST_F(CharSetups, HandlerLightAndTimedSetUpsHandTheirWords) {
    using namespace game::fn;
    neighbours.fake(light_follow_create);
    neighbours.fake(joint_handler_create);
    neighbours.fake(char_glow_attach);
    neighbours.fake(char_follow_object_85);
    // A real object of 0x40 bytes, large enough for the 12 bytes of payload that the set-up writes
    // from +0x28 on.
    const vaddr handler = U32(call(game::object_create, owner_class, 0u, 0x40u, 1u, 0xFFu, 1u));
    neighbours.fake(spawn_simple_object, game::reg_of(handler));
    for (uint32_t i = 0; i < 3; i++) {
        // The start vector becomes 1, 2, 3 and the aim 4, 5, 6, so one component of each is enough
        // to recognise it.
        write_f32(0x800A5970 + 4 * i, 1.0f + static_cast<float>(i));
        write_f32(0x800A597C + 4 * i, 4.0f + static_cast<float>(i));
    }
    write_f32(0x800A5E58, 0.75f);

    call(game::char_setup_follow_light, c);
    const auto follow = neighbours.calls_to(light_follow_create).at(0);
    EXPECT_EQ(follow.words({"joint", "scale", "flags", "lifetime", "beam", "sub_type", "reaction", "tag", "group"}),
              (std::vector<uint32_t>{5, game::float_bits(0.75f), 2, 300, 1, 0, 0, 255, 1}));
    EXPECT_EQ(read_f32(follow.address("start") + 8), 3.0f);
    EXPECT_EQ(read_f32(follow.address("aim") + 4), 5.0f);
    EXPECT_NE(follow.address("start"), 0x800A5970u) << "this set-up hands copies";
    EXPECT_NE(follow.address("aim"), 0x800A597Cu);

    call(game::char_setup_light_white, c);
    EXPECT_EQ(neighbours.calls_to(light_at_character).at(0).words({"joint", "strength", "red", "green", "blue", "chain"}),
              (std::vector<uint32_t>{2, 40, 255, 255, 255, 0xFFFFFFFFu}));
    EXPECT_EQ(head(c), 0u) << "the white light is not attached";

    call(game::char_setup_handler_u58, c);
    EXPECT_EQ(neighbours.calls_to(spawn_simple_object).at(0).words(
                  {"timer", "expire", "update", "draw", "flags", "kind", "payload_size", "tag", "group"}),
              (std::vector<uint32_t>{300, 0xFFFFFFFFu, 58, 0xFFFFFFFFu, 0, 43, 12, 255, 1}));
    // The payload is the character's address, its id byte and a float that starts at zero.
    EXPECT_EQ(read_u32(handler + 0x28), c);
    EXPECT_EQ(read_u8(handler + 0x2C), 6u);
    EXPECT_EQ(read_f32(handler + 0x30), 0.0f);

    // The four set-ups share one creator and differ in the index and the routine number, where all
    // ones means no routine.
    const struct {
        void (*setup)(uint8_t*, recomp_context*);
        uint32_t index, routine;
    } timed[] = {{game::char_setup_timed_handler_1, 1, 0xFFFFFFFFu},
                 {game::char_setup_timed_handler_2, 2, 1},
                 {game::char_setup_timed_handler_3, 3, 0},
                 {game::char_setup_timed_handler_4, 4, 0xFFFFFFFFu}};
    for (const auto& t : timed) {
        neighbours.clear_calls();
        call(t.setup, c);
        EXPECT_EQ(neighbours.calls_to(joint_handler_create).at(0).words({"character", "index", "routine", "tag", "group"}),
                  (std::vector<uint32_t>{c, t.index, t.routine, 255, 1}));
    }

    neighbours.clear_calls();
    call(game::char_setup_handlers_84_85, c);
    ASSERT_EQ(neighbours.calls().size(), 2u);
    EXPECT_EQ(neighbours.calls()[0].vram, char_glow_attach.address) << "84 before 85";
    EXPECT_EQ(neighbours.calls()[1].vram, char_follow_object_85.address);

    const vaddr bits = 0x80553000;
    write_u32(sd::script_progress, bits);
    neighbours.clear_calls();
    // 0xF7 has every bit set except 0x08, and the second try has 0x08 alone. Together they show
    // that exactly this bit decides.
    write_u8(bits + 17, 0xF7);
    call(game::char_give_sets_35_68_if_progress, c);
    EXPECT_EQ(neighbours.count(char_attach), 0u) << "bit 0x08 of byte 17 clear";
    write_u8(bits + 17, 0x08);
    call(game::char_give_sets_35_68_if_progress, c);
    EXPECT_EQ(neighbours.count(char_attach), 2u);
}

TEST_F(CharSetups, SetUpsWithoutAttachments) {
    // 0x8001 becomes 0x8711: the bits of 0x710 are added and the two that were there stay.
    write_u32(c + cr::part_flags, 0x8001);
    call(game::char_setup_flags_94_710, c);
    EXPECT_EQ(read_u32(c + cr::part_flags), 0x8711u);
    call(game::char_setup_link_slot9, c);
    // With no partner the owner byte stays 0, but the catch flags are set anyway, so the flags do
    // not prove that a link exists.
    EXPECT_EQ(read_u8(c + cr::owner), 0u) << "no character has id 9";
    EXPECT_EQ(read_u8(c + cr::catch_flags) & 0x34, 0x34u);
    slot_record(12, 5, 9);
    call(game::char_setup_link_slot9, c);
    // The owner is stored as the slot number plus one, 12 + 1 = 13. That leaves 0 free to mean
    // that there is no owner.
    EXPECT_EQ(read_u8(c + cr::owner), 13u);

    neighbours.clear_calls();
    call(game::char_give_set_23, c);
    ASSERT_EQ(neighbours.count(game::fn::char_attach), 1u) << "no PlayerState: only the set";
    EXPECT_EQ(neighbours.calls_to(game::fn::char_attach)[0].u32("set"), 23u);
    const vaddr player = 0x80554000;
    write_u8(player + 0x94, 0);
    // The first call ran with no player block and must not write through it. Only now, with one in
    // place, is the byte at +0x94 expected to change.
    write_u32(c + cr::player_state, player);
    call(game::char_give_set_23, c);
    EXPECT_EQ(read_u8(player + 0x94), 1u) << "a PlayerState gets its byte +0x94";
    write_u32(c + cr::player_state, 0);
    neighbours.clear_calls();
    call(game::char_give_sets_35_68_c, c);
    // The two zone bits are set along with the two sets, and 35 is given before 68.
    EXPECT_EQ(read_u32(c + cr::zone_off_mask), 0x6000u);
    const auto sets = neighbours.calls_to(game::fn::char_attach);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].u32("set"), 35u);
    EXPECT_EQ(sets[1].u32("set"), 68u);
    EXPECT_EQ(sets[1].f32("speed"), 1.0f);

    // Tries the neighbouring room first: this set-up checks the room itself, so being called
    // elsewhere has no effect.
    write_u32(sd::current_room, 21);
    neighbours.fake(game::fn::tether_watcher_spawn);
    call(game::char_setup_room20_handler, c);
    EXPECT_EQ(neighbours.count(game::fn::tether_watcher_spawn), 0u);
    write_u32(sd::current_room, 20);
    call(game::char_setup_room20_handler, c);
    EXPECT_EQ(neighbours.count(game::fn::tether_watcher_spawn), 1u);
}

// The set-ups several table slots share and the small ones: the two orange
// follow sprites apart by their sizes and game-data floats, the three
// emitter lights that attach their emitter as kind 13, the handler and flag
// set-ups, and the routines that repeat one behaviour.
TEST_F(CharSetups, TheSharedAndSmallSetUps) {
    using namespace game::fn;
    neighbours.fake(joint_handler_create);
    // The table gets 3, 4, 5 and 6. The first sprite takes the first two and the second the last
    // two, so neither can borrow the other's floats unnoticed.
    for (uint32_t i = 0; i < 4; i++) write_f32(0x800A5E08 + 4 * i, 3.0f + static_cast<float>(i));
    const struct {
        void (*setup)(uint8_t*, recomp_context*);
        float size, follow_20, anchor_14;
    } orange[] = {{game::char_attach_sprite6_a, 20.0f, 3.0f, 4.0f}, {game::char_attach_sprite6_b, 16.0f, 5.0f, 6.0f}};
    for (const auto& k : orange) {
        const vaddr ch = slot_record(12, 5, 9);
        sprites.clear();
        neighbours.clear_calls();
        call(k.setup, ch);
        EXPECT_EQ(kinds_of(ch), (std::vector<int16_t>{6})) << k.size;
        ASSERT_EQ(sprites.size(), 1u);
        // The first four words of the follow block all hold the sprite's size.
        for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(game::bits_float(sprites[0].follow[i]), k.size) << i;
        EXPECT_EQ(game::bits_float(sprites[0].follow[8]), k.follow_20);
        EXPECT_EQ(read_f32(sprites[0].sprite + 0x170 + 0x14), k.anchor_14);
        EXPECT_EQ(neighbours.calls_to(joint_handler_create).at(0).words({"character", "index", "routine", "tag", "group"}),
                  (std::vector<uint32_t>{ch, 5, 0xFFFFFFFFu, 255, 1}));
    }

    namespace ocd = game::object_class_descriptor;
    // The destroy routine of class 33 is planted as in the test with two set-ups, in case an
    // emitter is replaced.
    write_u32(game::object_class_descriptor_of(33) + ocd::destroy, attached_emitter_destroy_retire.address);
    neighbours.fake(light_add, game::reg_of(0x80551000));
    for (const auto setup : {game::char_attach_emitter_light_a, game::char_attach_emitter_light_b, game::char_attach_emitter_light_c}) {
        const vaddr ch = slot_record(12, 5, 9);
        call(setup, ch);
        // The emitter is attached first and the light after it, so the light of kind 24 stands at
        // the head. The fourth letter uses kind 14 for its emitter instead.
        EXPECT_EQ(kinds_of(ch), (std::vector<int16_t>{24, 13}));
    }

    neighbours.fake(char_follow_object_69);
    neighbours.fake(ground_trail_follower_create);
    neighbours.fake(handler_effect_pair);
    neighbours.clear_calls();
    call(game::char_setup_handler_u69, c);
    call(game::char_setup_handler95_0, c);
    call(game::handler_effect_pair_wrap, c);
    // The last two words are passed by the caller, and the names of the recorder's fields say that
    // the routine does not read them.
    EXPECT_EQ(neighbours.calls_to(char_follow_object_69).at(0).words({"character", "not_read_a", "not_read_b"}),
              (std::vector<uint32_t>{c, 255, 1}));
    EXPECT_EQ(neighbours.calls_to(ground_trail_follower_create).at(0).words({"character", "kind", "tag", "group"}),
              (std::vector<uint32_t>{c, 0, 255, 1}));
    EXPECT_EQ(neighbours.calls_to(handler_effect_pair).at(0).words({"character", "duration", "tag", "group"}),
              (std::vector<uint32_t>{c, 0xFFFFFFFFu, 255, 1}));
    write_u32(c + cr::part_flags, 0x8001);
    call(game::char_setup_flag_94_2, c);
    // Only the bit 0x2 is added; 0x8001 becomes 0x8003.
    EXPECT_EQ(read_u32(c + cr::part_flags), 0x8003u);

    // These routines all do the same. Each one is still called by itself on a fresh character, so
    // that a change to a single one is noticed.
    for (const auto give : {game::char_give_sets_35_68_a, game::char_give_sets_35_68_b, game::char_give_sets_35_68_c,
                            game::char_give_sets_35_68_d, game::char_give_sets_35_68_e, game::char_give_sets_35_68_f,
                            game::char_give_sets_35_68_g, game::char_give_sets_35_68_h}) {
        const vaddr ch = slot_record(12, 5, 9);
        neighbours.clear_calls();
        call(give, ch);
        EXPECT_EQ(read_u32(ch + cr::zone_off_mask), 0x6000u);
        std::vector<uint32_t> sets;
        for (const auto& set : neighbours.calls_to(char_attach)) sets.push_back(set.u32("set"));
        EXPECT_EQ(sets, (std::vector<uint32_t>{35, 68}));
    }

    for (const auto none : {game::char_setup_none_a, game::char_setup_none_b, game::char_setup_none_c, game::char_setup_none_d,
                            game::char_setup_none_e, game::char_setup_none_f, game::char_setup_none_g}) {
        const vaddr ch = slot_record(12, 5, 9);
        neighbours.clear_calls();
        call(none, ch);
        EXPECT_EQ(neighbours.calls().size(), 0u);
        // The record was zeroed just before, so any flag, zone bit or attachment would show up in
        // the combined value.
        EXPECT_EQ(read_u32(ch + cr::part_flags) | read_u32(ch + cr::zone_off_mask) | head(ch), 0u);
    }
}

} // namespace startup_effects_test

namespace startup_effects_test {

TEST_F(WaterEffects, ABubbleAtAPointStartsStillWithItsFixedFields) {
    const vaddr made = 0x80552000;
    std::array<uint32_t, 28> seen{};
    neighbours.fake(game::fn::effect_from_template_g255, [&](uint8_t* rd, recomp_context* cx) {
        const test::DeclaredCall received = neighbours.last(game::fn::effect_from_template_g255);
        for (uint32_t i = 0; i < 28; i++) seen[i] = game::read_u32(rd, received.address("source") + 4 * i);
        EXPECT_EQ(received.u32("kind"), 2u);
        EXPECT_EQ(received.u32("payload"), bt::size);
        cx->r2 = game::reg_of(made);
    });
    const vaddr object = 0x80553000;
    // Under the MIPS calling convention the first two float arguments travel in f12 and f14, so x
    // and y are put there and their places in the call are 0. The third, z, goes in an integer
    // register as raw bits.
    ctx.f12.fl = 1.5f;
    ctx.f14.fl = -2.0f;
    write_u32(object + 0x0C, 0);
    // The game-data shares of the wobble amplitudes, the drifts and the spin.
    const std::pair<vaddr, float> shares[] = {{0x800A63A8, 0.125f}, {0x800A63AC, 0.375f}, {0x800A63B0, 2.0f},
                                              {0x800A63B4, 1.0f},   {0x800A63B8, 4.0f},   {0x800A63BC, 3.0f},
                                              {0x800A63C0, 0.5f}};
    // The shares are all different, apart from their use in the formulas below, so that an
    // amplitude or drift built from a neighbouring one gives another result.
    for (const auto& [at, value] : shares) write_f32(at, value);
    test::RandomDraws draws(neighbours);
    // Two flag bits, the life, the alpha, the wobble and drift speeds; the
    // size, the two amplitudes, the two drifts and the spin.
    draws.script_u32({1, 0, 7, 50, 2, 3, 1, 4});
    draws.script_unit({0.5f, 0.25f, 0.75f, 0.5f, 0.25f, 0.5f});
    call(game::bubble_spawn_at, 0u, 0u, game::float_bits(7.0f), 0u, object);
    EXPECT_EQ(draws.unused(), 0u);
    const vaddr tail = made + bt::at;
    // The size is 0.5 x 20 + 49 = 59.
    const float size = 0.5f * 20.0f + 49.0f;
    EXPECT_EQ((std::vector<uint32_t>{read_u8(tail + bt::speed_x), read_u8(tail + bt::speed_y), read_u8(tail + bt::drift_speed_x),
                                     read_u8(tail + bt::drift_speed_z)}),
              (std::vector<uint32_t>{4 + 2, 4 + 3, 4 + 1, 4 + 4}));
    // For the drifts the draws are scaled and shifted: (0.5 x 2 + 1) x 59 = 118 along x and (0.25
    // x 4 + 3) x 59 = 236 along z.
    EXPECT_EQ((std::vector<float>{read_f32(tail + bt::amp_x), read_f32(tail + bt::amp_y), read_f32(tail + bt::drift_x),
                                  read_f32(tail + bt::drift_z)}),
              (std::vector<float>{(0.25f * 0.25f + 0.125f) * size, (0.75f * 0.25f + 0.375f) * size, (0.5f * 2 + 1) * size,
                                  (0.25f * 4 + 3) * size}));
    // The draw 0.5 gives 0.5 x 254 + 108 = 235, and the last planted share halves it to 117.5.
    EXPECT_EQ(game::bits_float(seen[0x54 / 4]), (0.5f * 254.0f + 108.0f) * 0.5f);
    EXPECT_EQ(seen[0x18 / 4] & 0xFF, 150u) << "the alpha, 100 + 50 % 101";
    EXPECT_EQ(game::bits_float(seen[0x30 / 4]), 1.5f);
    EXPECT_EQ(game::bits_float(seen[0x34 / 4]), -2.0f);
    EXPECT_EQ(game::bits_float(seen[0x38 / 4]), 7.0f);
    EXPECT_EQ(seen[0x48 / 4] | seen[0x4C / 4] | seen[0x50 / 4], 0u) << "no velocity";
    EXPECT_EQ(seen[0], 0x200005u);
    // Of the two flag draws, 1 and 0, the first sets 0x40 and the second leaves 0x80 clear.
    EXPECT_EQ(seen[0x58 / 4], 0x3207u | 0x40u) << "the first flag bit drawn";
    EXPECT_EQ(seen[0x60 / 4], 0x050504FFu) << "callback 4, no end callback";
    EXPECT_EQ(seen[0x08 / 4] & 0xFFFF, 30u + 7u) << "the life, 30 + 7 % 25";
    EXPECT_EQ(read_f32(made + bt::at + bt::max_rise), 4.0f);
    EXPECT_EQ(read_f32(made + bt::at + bt::top), 1000.0f);
    // The tail repeats the size from the template as its base, because the wobble works out each
    // frame's size from that unchanged value.
    EXPECT_EQ(read_f32(made + bt::at + bt::base), game::bits_float(seen[0x28 / 4]));
}

} // namespace startup_effects_test
