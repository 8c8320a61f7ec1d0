// Room 52's power switch, its ground, plate and spark emitters, and the
// sparks a shot leaves on a surface: the events and their data, the hum and
// power timers, golden strike arcs and plate bolts on scripted draws, the
// search for a plate emitter, and the spark pieces in the game's draw order.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "block4_emitters_fixture.h"
#include "game/audio/character_sounds.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/behaviours/common/entities.h"
#include "game/fire_effects/impact_effects.h"
#include "game/gfx/dbobj.h"
#include "game/hud/floor_contact.h"
#include "game/scripting/bot_board.h"

namespace block4_emitters_test {

namespace ge = game::ground_arc_emitter;
namespace re = game::rect_arc_emitter;
namespace se = game::spark_emitter;
namespace pd = game::power_data;
namespace ap = game::arc_params;
using game::vaddr;
namespace fn = game::fn;

// Scratch addresses for the two tables the switch code reaches through pointers. The first test
// stores them in game::dbobjs and game::dbobj_contact_masks, so nothing is found there until that
// is done.
constexpr vaddr dbobj_array = 0x80620000, contact_masks = 0x80621000;

// Each case gives object 2 an id and a contact mask, runs the switch code and checks the one event
// sent, or that none was. Id 246 sends 56 with just the character, while 247 to 249 send 53 with a
// text and the character. A switch nobody touches still sends its event, with 0 for the character.
TEST_F(BlockFourEmitters, SwitchIdsSendTheirEventWithTheFirstLiveTouchingCharacter) {
    write_u32(game::dbobjs, dbobj_array);
    write_u32(game::dbobj_contact_masks, contact_masks);
    const char* texts[3] = {"SWITCH-A", "SWITCH-B", "SWITCH-C"};
    for (uint32_t i = 0; i < 3; i++) {
        // The texts sit 12 bytes apart, and nine bytes are copied so that the terminator after the
        // eight letters goes in too. The event's text is later compared over the same nine bytes.
        for (uint32_t k = 0; k < 9; k++) write_u8(pd::switch_texts + 12 * i + k, static_cast<uint8_t>(texts[i][k]));
    }
    // A character counts as live when its first word is not 0. Slot 1 is cleared on purpose: with
    // bits 1, 3 and 6 set, the search has to step over it and answer slot 3, not slot 6.
    write_u32(character(1), 0);  // touching but gone
    write_u32(character(3), 1);
    write_u32(character(6), 1);
    struct Case {
        uint8_t id;
        uint32_t mask;
        uint32_t code;  // 0: no event
        vaddr who;
        const char* text;
    };
    // The text index runs against the id, as 249 - id: 249 takes text 0, 248 text 1 and 247 text
    // 2. Ids 245 and 250 lie just outside the range on either side and send nothing even though a
    // live character touches them.
    const Case cases[] = {
        {246, 1u << 1 | 1u << 3 | 1u << 6, 56, character(3), ""},
        {246, 0, 56, 0, ""},
        {246, 1u << 25 | 1u << 1, 56, 0, ""},  // only slots 0..24 are searched
        {249, 1u << 6, 53, character(6), "SWITCH-A"},
        {248, 1u << 6, 53, character(6), "SWITCH-B"},
        {247, 0, 53, 0, "SWITCH-C"},
        {245, 1u << 3, 0, 0, ""},
        {250, 1u << 3, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.id));
        // Slot 25 is made live so that the case with bit 25 proves the limit of the search. Were
        // it dead, a search that ran too far would give the same 0.
        write_u32(character(25), 1);
        const vaddr sw = dbobj_array + game::dbobj::size * 2;
        write_u8(sw + game::dbobj::id, c.id);
        // The masks are one word for each object, in the order of the object array, so object 2
        // has its mask at byte 8.
        write_u32(contact_masks + 8, c.mask);
        events.clear();
        call(game::switch_end_events, sw);
        if (c.code == 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, c.code);
        if (c.code == 56) {
            EXPECT_EQ(events[0].words[0], c.who);
        } else {
            EXPECT_EQ(events[0].words[0], 9u);
            EXPECT_EQ(events[0].words[2], c.who);
            EXPECT_EQ(events[0].text, std::string(c.text, 9));
        }
    }
}

// Message 56 starts the hum only while the entity's state is 1. Sent again during the hum, it sets
// the timer back to the full 300 and starts the sound afresh.
TEST_F(BlockFourEmitters, GroundEmitterHumsOnlyFromStateOneAndASecondPowerRestartsIt) {
    vaddr o = ground_emitter(0);
    const vaddr e = game::load(rdram, o, ge::entity);
    message(o, message_data, 56);
    EXPECT_EQ(game::load(rdram, o, ge::hum_timer), -1);
    EXPECT_EQ(neighbours.count(fn::sound_play_at_position), 0u);

    write_u8(e + game::level_entity::state, 1);
    message(o, message_data, 57);
    EXPECT_EQ(game::load(rdram, o, ge::hum_timer), -1) << "only 56 powers it";
    message(o, message_data, 56);
    EXPECT_EQ(game::load(rdram, o, ge::hum_timer), 300);
    // This word is what one update takes off the timers, here 300 - 40 = 260. Hiding the emitter
    // keeps the update to its timer, with no strikes and no draws.
    write_u32(0x800BE9E4, 40);
    all_hidden = 1;
    call(game::ground_arc_emitter_update, o);
    EXPECT_EQ(game::load(rdram, o, ge::hum_timer), 260);
    message(o, message_data, 56);
    EXPECT_EQ(game::load(rdram, o, ge::hum_timer), 300);

    ASSERT_EQ(neighbours.count(fn::sound_play_at_position), 2u);
    const auto stops = neighbours.calls_to(fn::sound_stop_positional_by_owner);
    // Both powers stop the old hum first, even the first one, when none was playing. That way a
    // restart can't leave two hums under one owner.
    ASSERT_EQ(stops.size(), 2u);
    for (const auto& s : stops) {
        // The sound is owned by the entity, not by the emitter object. The stop has to name the
        // same callback, entity and 0 that the start was given, or it would not match the sound.
        EXPECT_EQ((std::vector<uint32_t>{s.u32("callback"), s.u32("data1"), s.u32("data2")}),
                  (std::vector<uint32_t>{fn::sound_owner_hold.address, e, 0}));
    }
    const auto play = neighbours.calls_to(fn::sound_play_at_position)[1];
    EXPECT_EQ(words_of(play, 12), (std::vector<uint32_t>{566, 100, 50, static_cast<uint32_t>(-200), 0x4000,
                                                         1500, 1000, fn::sound_owner_hold.address, e, 0, 8, 0}));
    // Sound stop and start come in that order each time.
    const vaddr play_at = fn::sound_play_at_position.address, stop_at = fn::sound_stop_positional_by_owner.address;
    std::vector<uint32_t> order;
    for (const auto& c : neighbours.calls()) {
        if (c.vram == play_at || c.vram == stop_at) order.push_back(c.vram);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{stop_at, play_at, stop_at, play_at}));
}

// One strike with each draw scripted, checked field by field against the block handed to the arc
// routine. The first unit decides whether there is a strike at all, and the other draws shape it.
TEST_F(BlockFourEmitters, GroundStrikeArcsMatchTheGoldenRecord) {
    const vaddr o = ground_emitter();
    game::store(rdram, o, ge::hum_timer, int16_t{300});
    draws->script_unit({0.6f, 0.5f, 0.25f, 0.5f});
    draws->script_u32({0x1234, 0x101, 0x202, 25, 200, 7});
    call(game::ground_arc_emitter_update, o);
    ASSERT_EQ(arcs.size(), 1u);
    // The order string has R for a unit draw and U for an integer draw. Four units and six
    // integers are scripted, and they have to be taken in just this interleaving, because a draw
    // moved elsewhere would hand different values to the fields that follow.
    EXPECT_EQ(draws->order(), "RURURURUUU");
    EXPECT_EQ(draws->unused(), 0u);
    const auto& a = arcs[0];
    EXPECT_EQ(a.args[1], 0u);
    EXPECT_EQ(a.args[2], 255u);
    EXPECT_EQ(a.args[3], 0u);
    EXPECT_EQ(static_cast<int16_t>(a.u16(0x00)), 20);
    EXPECT_EQ(a.block[0x02], 1u);
    using V = std::array<float, 3>;
    EXPECT_EQ(vec(a, ap::p0), (V{100, 80, -200}));
    EXPECT_EQ(vec(a, ap::p1), (V{155, -100, -199}));
    EXPECT_EQ(vec(a, ap::p2), (V{240, 185, -146}));
    EXPECT_EQ(vec(a, ap::p3), (V{130, 5, -148}));
    EXPECT_EQ(static_cast<int8_t>(a.block[0x34]), -1);
    EXPECT_EQ(a.u32(0x38), 6u);
    EXPECT_EQ(a.f32(0x3C), 25.0f);
    EXPECT_EQ(a.f32(0x40), 45.0f);
    EXPECT_EQ(a.u16(0x44), 3u);
    EXPECT_EQ(a.u16(0x46), 4u);
    EXPECT_EQ(a.u32(0x48), 0x61F2FF90u);  // 97, 242, 255, alpha 144
    EXPECT_EQ(a.block[0x4C], 0u);
    // The floor was looked for under the foot, no lower than the emitter.
    const auto floor = neighbours.calls_to(fn::floor_find_cached);
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_EQ(floor[0].u32("exclude"), 0u);
    EXPECT_EQ(floor[0].f32("limit"), 50.0f);
    // The floor search writes its contact straight into the emitter's own state, so the address
    // passed must be that of the field and not of a temporary.
    EXPECT_EQ(floor[0].address("contact"), o + ge::floor);
    // What the strike leaves over is carried into the next update: a first unit of 0.6 leaves 0.1
    // here, and 0.9 leaves 0.4 in the test below.
    EXPECT_NEAR(game::load(rdram, o, ge::rate_acc), 0.1f, 1e-6f);
}

// The timer is followed through four updates: 300 to 200 unseen, to 100 without a floor, to -50 as
// the hum runs out, and then idle. Each update builds on the timer and the accumulator the one
// before it left.
TEST_F(BlockFourEmitters, GroundHumEndsWithItsLastStrikesAndIdlesUnseenOrWithoutFloor) {
    const vaddr o = ground_emitter();
    message(o, message_data, 56);
    // Powering the emitter has already made one stop call. Clearing the record here lets the later
    // count of 1 mean the stop at the end of the hum alone.
    neighbours.clear_calls();
    // Unseen: the timer runs, nothing accumulates.
    all_hidden = 1;
    write_u32(0x800BE9E4, 100);
    call(game::ground_arc_emitter_update, o);
    EXPECT_EQ(game::load(rdram, o, ge::hum_timer), 200);
    EXPECT_EQ(game::load(rdram, o, ge::rate_acc), 0.0f);
    EXPECT_EQ(draws->order(), "");
    // A strike with no floor still uses its unit.
    all_hidden = 0;
    floor_found = 0;
    // Only the rate unit is scripted, since the strike gives up when no floor is found and takes
    // no shape draws. Its share of the accumulator is spent all the same, so missed strikes don't
    // pile up.
    draws->script_unit({0.9f});
    call(game::ground_arc_emitter_update, o);
    EXPECT_TRUE(arcs.empty());
    EXPECT_NEAR(game::load(rdram, o, ge::rate_acc), 0.4f, 1e-6f);
    // The update the hum runs out in stops the sound and still strikes.
    floor_found = 1;
    write_u32(0x800BE9E4, 150);
    draws->script_unit({0.9f});
    call(game::ground_arc_emitter_update, o);
    ASSERT_EQ(neighbours.count(fn::sound_stop_positional_by_owner), 1u);
    const auto stop = neighbours.calls_to(fn::sound_stop_positional_by_owner)[0];
    EXPECT_EQ(stop.words({"callback", "data1", "data2"}),
              (std::vector<uint32_t>{fn::sound_owner_hold.address, game::load(rdram, o, ge::entity), 0}))
        << "the hum this emitter's entity holds";
    // A negative timer is the idle state, the same side of zero as the -1 of an emitter that was
    // never powered.
    EXPECT_LT(game::load(rdram, o, ge::hum_timer), 0);
    EXPECT_EQ(arcs.size(), 1u);
    draws->clear();
    // Once idle, an update does nothing: there is no rate draw, no arc and no second stop, so the
    // sound is stopped just once for each hum.
    call(game::ground_arc_emitter_update, o);
    EXPECT_EQ(arcs.size(), 1u);
    EXPECT_EQ(draws->order(), "");
    EXPECT_EQ(neighbours.count(fn::sound_stop_positional_by_owner), 1u);
}

// With region 0 there is nothing to test for visibility, so the view check is skipped altogether.
// all_hidden is set to show this: had the check been asked, it would have answered hidden and no
// arc would have come.
TEST_F(BlockFourEmitters, RegionlessEmittersCountAsSeen) {
    const vaddr o = ground_emitter();
    game::store(rdram, o, ge::region, 0u);
    game::store(rdram, o, ge::hum_timer, int16_t{300});
    all_hidden = 1;
    draws->script_unit({0.6f});
    call(game::ground_arc_emitter_update, o);
    EXPECT_EQ(arcs.size(), 1u);
    EXPECT_EQ(neighbours.count(fn::object_hidden_in_all_views), 0u);
}

// Follows one whole power cycle. The entity's state goes from 1 to 0 while the emitter is powered
// and comes back to 1 only in the update after the power ends, and a new 56 is taken from then on.
TEST_F(BlockFourEmitters, PlateEmitterPowersOnceForItsSwitcherAndEndsWithEvents57And75) {
    const vaddr o = plate_emitter();
    const vaddr e = game::load(rdram, o, re::entity);
    EXPECT_EQ(read_u8(e + game::level_entity::state), 1u);
    // For this emitter the message data matters: its first word is the character who threw the
    // switch, kept as the switcher for the length of the power.
    write_u32(message_data, character(4));
    message(o, message_data, 56);
    EXPECT_EQ(game::load(rdram, o, re::power_timer), 300);
    EXPECT_EQ(game::load(rdram, o, re::switcher), character(4));
    all_hidden = 1;
    write_u32(0x800BE9E4, 100);
    call(game::rect_arc_emitter_update, o);
    EXPECT_EQ(read_u8(e + game::level_entity::state), 0u);
    // Powered: a further 56 is refused.
    write_u32(message_data, character(7));
    // Unlike the ground emitter, this one does not restart. The timer stays at 200 instead of
    // going back to 300, and the first switcher is kept although the message names character 7.
    message(o, message_data, 56);
    EXPECT_EQ(game::load(rdram, o, re::power_timer), 200);
    EXPECT_EQ(game::load(rdram, o, re::switcher), character(4));
    call(game::rect_arc_emitter_update, o);
    EXPECT_TRUE(events.empty());
    // The timer stands at 100 after two updates of 100, so 101 takes it to -1, past zero. The
    // events go out in this very update, 57 before 75.
    write_u32(0x800BE9E4, 101);
    call(game::rect_arc_emitter_update, o);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, 57u);
    EXPECT_EQ(events[1].code, 75u);
    EXPECT_EQ(read_u8(e + game::level_entity::state), 0u) << "ready only one update later";
    call(game::rect_arc_emitter_update, o);
    EXPECT_EQ(read_u8(e + game::level_entity::state), 1u);
    EXPECT_EQ(events.size(), 2u);
    // message_data still names character 7, and this time the message is accepted because the
    // state is back at 1.
    message(o, message_data, 56);
    EXPECT_EQ(game::load(rdram, o, re::switcher), character(7));
}

// After the rate unit, k1 picks the first edge and k2 the second, and the last two units place
// each end along its edge. The expected edges fit e1 = floor(3 x k1) and e2 = (e1 + 1 + floor(2 x
// k2)) mod 4. The second edge is thus one or two steps on and can't equal the first.
TEST_F(BlockFourEmitters, PlateBoltsJoinTwoDifferentEdges) {
    const vaddr o = plate_emitter();
    struct Case {
        float k1, k2;
        uint32_t e1, e2;
    };
    // The pair 0.99, 0.99 shows the wrap: e1 = floor(2.97) = 2, then 2 + 1 + floor(1.98) = 4,
    // which becomes edge 0.
    const Case cases[] = {{0.0f, 0.0f, 0, 1}, {0.0f, 0.999f, 0, 2}, {0.5f, 0.5f, 1, 3},
                          {0.7f, 0.4f, 2, 3}, {0.99f, 0.99f, 2, 0}, {0.99f, 0.2f, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k1 << " " << c.k2);
        chains.clear();
        // Timer and accumulator are put back for each case, so that the rate unit of 0.6 yields
        // exactly one bolt whatever the case before left behind.
        game::store(rdram, o, re::power_timer, int16_t{300});
        game::store(rdram, o, re::rate_acc, 0.0f);
        draws->script_unit({0.6f, c.k1, c.k2, 0.5f, 0.25f});
        call(game::rect_arc_emitter_update, o);
        ASSERT_EQ(chains.size(), 1u);
        EXPECT_NE(c.e1, c.e2);
        using V = std::array<float, 3>;
        // Edge e of the test plate lies at x = 100e and is 10(e + 1) long in z. The unit 0.5 puts
        // the start of a bolt from edge 2 at (200, 0, 15), and 0.25 puts an end on edge 0 at (0,
        // 0, 2.5).
        EXPECT_EQ(vec(chains[0], 0), (V{100.0f * c.e1, 0.0f, 5.0f * (c.e1 + 1)}));
        EXPECT_EQ((V{chains[0].f32b(0), chains[0].f32b(4), chains[0].f32b(8)}),
                  (V{100.0f * c.e2, 0.0f, 2.5f * (c.e2 + 1)}));
    }
    // The list is cleared in each round, so this is the bolt of the last case. The fields checked
    // from here on don't depend on the edges.
    const auto& ch = chains[0];
    EXPECT_EQ(ch.args[2], 3u);
    EXPECT_EQ(std::bit_cast<float>(ch.args[4]), 0.375f);
    EXPECT_EQ(ch.args[5], 2u);
    EXPECT_EQ(ch.args[6], 255u);
    EXPECT_EQ(ch.args[7], 0u);
    const uint8_t golden[48] = {0x41, 0x20, 0, 0, 0x41, 0x70, 0, 0, 0x41, 0xA0, 0, 0, 0x42, 0x30, 0, 0,
                                0x42, 0x14, 0, 0, 0, 100, 0, 0, 0, 10, 0, 1, 0, 10, 0, 0,
                                0, 0, 0, 4, 0, 0, 0, 2, 126, 249, 255, 55, 200, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(ch.ranges.begin(), ch.ranges.end()), std::vector<uint8_t>(golden, golden + 48));
}

// The search must match both the kind, 46, and the bound entity, and it returns 0 when no object
// does. The decoys each fail one of the two tests.
TEST_F(BlockFourEmitters, PlateSearchWalksBothGroupsOfBothEventClasses) {
    const vaddr e = entity(5, {0, 0, 0}, {10, 0, 10});
    const vaddr other = entity(6, {0, 0, 0}, {10, 0, 10});
    namespace so = game::simple_object;
    // Spawns an object of the given kind, group and class and binds it to an entity by hand, which
    // gives the search something to find without running an emitter's setup.
    auto make = [&](uint8_t kind, uint32_t group, vaddr bound, bool second_class) {
        const vaddr o = U32(call(game::spawn_simple_object, 300u, U32(-1), U32(-1), U32(-1),
                                 uint32_t{second_class ? so::second_class : uint8_t{0}}, uint32_t{kind}, 116u, 255u,
                                 group));
        game::store(rdram, o, re::entity, bound);
        return o;
    };
    make(45, 0, e, false);      // the wrong kind
    make(46, 0, other, false);  // another entity
    EXPECT_EQ(U32(call(game::rect_arc_emitter_find, e)), 0u);
    const vaddr found = make(46, 1, e, true);
    // Makes sure the flag really put the object in the second class. Otherwise the next line would
    // pass without that class ever being walked.
    ASSERT_EQ(class_of(found), so::object_class_b);
    EXPECT_EQ(U32(call(game::rect_arc_emitter_find, e)), found);
    // This object is spawned last but found first, so the answer follows the order of the walk and
    // not the age of the objects.
    const vaddr earlier = make(46, 1, e, false);
    EXPECT_EQ(U32(call(game::rect_arc_emitter_find, e)), earlier) << "the first class is walked first";
}

// The handler compares the message number alone. The plate emitter sends 57 and then 75 when its
// power ends, so an object with this handler outlives the first and goes at the second.
TEST_F(BlockFourEmitters, DestroyOnEvent75EndsTheObjectOnlyThen) {
    const vaddr o = spawn(300, -1, -1, -1, 0, 40);
    call(game::destroy_on_event_75, o, 0u, 57u);
    EXPECT_NE(class_of(o), retired);
    call(game::destroy_on_event_75, o, 0u, 75u);
    EXPECT_EQ(class_of(o), retired);
}

// Power does two things: one burst at the moment of the message, and a danger sphere added anew by
// each update while the emitter is active. The burst depends on being seen, the active flag does
// not.
TEST_F(BlockFourEmitters, SparkEmitterBurstsOnPowerAndGuardsItsSphereUntilPowerOff) {
    write_f32(pd::spark_count_range, 2.0f);
    write_f32(pd::spark_count, 1.0f);
    const vaddr o = spark_emitter(1.5f);
    // (0.5 x 2 + 1) x 1.5 = 3.0: two sparks, the loop runs while above 1.0.
    draws->script_unit({0.5f});
    message(o, 0, 56);
    // The count falls by 1.0 for each spark, from 3.0 to 2.0 to 1.0, where the loop stops.
    EXPECT_EQ(sparks.size(), 2u);
    EXPECT_EQ(game::load(rdram, o, se::active), 1u);
    call(game::spark_emitter_update, o);
    call(game::spark_emitter_update, o);
    const auto spheres = neighbours.calls_to(game::fn::danger_sphere_add);
    ASSERT_EQ(spheres.size(), 2u);
    EXPECT_EQ((std::vector<float>{spheres[0].f32("x"), spheres[0].f32("y"), spheres[0].f32("z"), spheres[0].f32("radius")}),
              (std::vector<float>{10, 20, 30, 500}));
    message(o, 0, 57);
    EXPECT_EQ(game::load(rdram, o, se::active), 0u);
    // The sphere is not removed by the message; the updates just cease to add it.
    call(game::spark_emitter_update, o);
    EXPECT_EQ(neighbours.count(fn::danger_sphere_add), 2u);
    // Unseen: no sparks, but powered all the same.
    all_hidden = 1;
    message(o, 0, 56);
    EXPECT_EQ(sparks.size(), 2u);
    EXPECT_EQ(game::load(rdram, o, se::active), 1u);
    // A count of exactly 1.0 makes none.
    all_hidden = 0;
    // The count is now (0.5 x 2 + 1) x 0.5 = 1.0, which is not above the limit.
    game::store(rdram, o, se::scale, 0.5f);
    draws->script_unit({0.5f});
    message(o, 0, 56);
    EXPECT_EQ(sparks.size(), 2u);
}

// One burst of one spark: with the range at 0 the count is 1.5 whatever the first unit is. The
// powers of the draws that follow are read back from the two blocks the spark routine is given.
TEST_F(BlockFourEmitters, SparkPiecesMatchTheGoldenRecordInDrawOrder) {
    write_f32(pd::spark_count_range, 0.0f);
    write_f32(pd::spark_count, 1.5f);
    write_f32(pd::spark_a, 2.0f);
    write_f32(pd::spark_a_range, 4.0f);
    write_f32(pd::spark_b, 3.0f);
    write_f32(pd::spark_b_range, 8.0f);
    const vaddr o = spark_emitter();
    draws->script_unit({0.0f, 0.5f, 0.5f, 0.25f});
    draws->script_u32({45, 6, 40, 0x1FF, 25});
    message(o, 0, 56);
    ASSERT_EQ(sparks.size(), 1u);
    // The units serve the count, the speed and the two ranged sizes; the integers serve the alpha,
    // block count, life, yaw and pitch. Taking the speed after the angles would change the order
    // to RUUUUURRR and fail here.
    EXPECT_EQ(draws->order(), "RUUURUURR");
    ASSERT_EQ(footprint_draws.size(), 1u);
    // The value is the number of draws already made when the footprint point was asked for: the
    // count, the alpha and the block count.
    EXPECT_EQ(footprint_draws[0], 3u) << "the footprint point after the alpha and the block count";
    const auto& s = sparks[0];
    EXPECT_EQ(s.f32(0x00), -7.0f);
    EXPECT_EQ(s.f32(0x04), 20.0f);
    EXPECT_EQ(s.f32(0x08), 9.0f);
    EXPECT_EQ(s.u16(0x0C), 39u);  // 40 mod 31 + 30
    EXPECT_EQ(s.u16(0x0E), 21u);
    EXPECT_EQ(s.u32(0x10), 10u);
    EXPECT_EQ(s.block[0x14], 255u);
    EXPECT_EQ(s.block[0x15], 5u);  // (6 & 3) + 3
    EXPECT_EQ(s.args[1], 0u);
    EXPECT_EQ(s.args[3], 0u);
    EXPECT_EQ(s.args[4], 255u);
    EXPECT_EQ(s.f32b(0x00), 4.0f);  // 0.5 x 4 + 2
    EXPECT_EQ(s.f32b(0x10), 5.0f);  // 0.25 x 8 + 3
    const std::vector<uint8_t> bytes(s.block2.begin() + 0x14, s.block2.begin() + 0x22);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 2, 3, 97, 242, 255, 200, 255, 255, 255, 255, 255, 3, 36}));
    EXPECT_EQ(s.u32b(0x24), 0x00200005u);
    EXPECT_EQ(s.u32b(0x28), 0x00060600u);
    EXPECT_EQ(s.u32b(0x2C), 0x0014000Cu);
    EXPECT_EQ(s.u32b(0x30), 0x00010000u);
    EXPECT_EQ(s.f32b(0x34), 1.0f);
    EXPECT_EQ(s.u32b(0x38), 0xFF000000u);
    // The velocity: yaw 0xFF, pitch 25 mod 22 - 54, speed 0.5 x 20 + 30.
    const float vx = s.f32b(0x04), vy = s.f32b(0x08), vz = s.f32b(0x0C);
    // Only the length of the velocity is checked. The angles turn the vector without changing its
    // length, so it must equal the speed, 40.
    EXPECT_NEAR(std::sqrt(vx * vx + vy * vy + vz * vz), 40.0f, 1e-3f);
}

// Each hit leaves a decal. A flash and a spray then depend on separate rolls against their
// chances, except that surface kind 9 has no spray and makes no roll for one.
TEST_F(BlockFourEmitters, ShotSparksMarkTheSurfaceAndSprayOffAllButKind9) {
    const vaddr tracer = 0x80630000;
    for (uint32_t i = 0; i < 0x1A0; i += 4) write_u32(tracer + i, 0);
    write_u8(tracer + 0x0C, 7);
    write_u8(tracer + 0x01, 2);  // group 2, apart from the spray's count 1
    write_vec(tracer + 0x140, {1, 2, 3});
    write_vec(tracer + 0x170, {0.6f, -0.48f, 0.64f});  // off every axis, so each negation shows
    // Nine different values, so that a halfword copied to the wrong place in the spray's block
    // would show. The float tables below are filled with distinct numbers for the same reason.
    for (uint32_t i = 0; i < 9; i++) write_u16(tracer + 0x17C + 2 * i, static_cast<uint16_t>(10 + i));
    write_f32(pd::kind9_flash_chance, 0.5f);
    write_f32(pd::flash_chance, 0.5f);
    write_f32(pd::spray_chance, 0.5f);
    write_u32(pd::spray_sprite, 0xABCD);
    write_f32(pd::spray_size, 2.5f);
    for (uint32_t i = 0; i < 5; i++) write_f32(pd::spray_floats + 4 * i, 100.0f + i);
    for (uint32_t i = 0; i < 3; i++) write_f32(pd::spray_size_floats + 4 * i, 200.0f + i);
    struct Case {
        uint32_t surface;
        float flash, spray;
        uint32_t flashes, sprays;
    };
    // The kind is the low five bits of the surface word: 0x29 & 31 = 9, so it behaves as kind 9
    // although a higher bit is set. The three cases with kind 3 show that neither roll decides the
    // other.
    const Case cases[] = {{9, 0.1f, 0.1f, 1, 0}, {0x29, 0.9f, 0.1f, 0, 0}, {3, 0.1f, 0.9f, 1, 0},
                          {3, 0.9f, 0.1f, 0, 1}, {3, 0.1f, 0.1f, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        neighbours.clear_calls();
        sprays.clear();
        draws->clear();
        write_u32(tracer + 0x198, c.surface);
        const bool kind9 = (c.surface & 31) == 9;
        if (kind9) {
            draws->script_unit({0.5f, c.flash});
        } else {
            draws->script_unit({0.5f, c.flash, c.spray});
        }
        draws->script_u32({60, 90});
        call(game::shot_hit_sparks, tracer);
        const auto decal = neighbours.calls_to(fn::surface_kind_decal);
        ASSERT_EQ(decal.size(), 1u);
        EXPECT_EQ(decal[0].f32("size"), 0.5f * 25.0f + 15.0f) << "U x 25 + 15";
        const std::vector<uint32_t> words = words_of(decal[0], 10);
        // The first word is the size, already checked as a float. The decal gets pointers into the
        // tracer rather than copies, and the whole surface word, not just the kind.
        EXPECT_EQ((std::vector<uint32_t>(words.begin() + 1, words.end())),
                  (std::vector<uint32_t>{204, tracer + 0x17C, tracer + 0x140, 59, 1, 1, c.surface, 7, 2}));
        EXPECT_EQ(neighbours.count(fn::flash_burst_spawn), c.flashes);
        EXPECT_EQ(sprays.size(), c.sprays);
        // The flash roll comes after the two integers and the spray roll last. For kind 9 the last
        // draw is missing, so it must not be scripted either, or it would be left unused.
        EXPECT_EQ(draws->order(), kind9 ? "RUUR" : "RUURR");
        EXPECT_EQ(draws->unused(), 0u);
    }
    // The last case is the only one whose spray is still in the list, because each round clears
    // it.
    const auto& s = sprays[0];
    EXPECT_EQ(s.u32(0x00), 1u);
    EXPECT_EQ(s.u32(0x04), 3u);
    EXPECT_EQ(vec(s, 0x08), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(vec(s, 0x14), (std::array<float, 3>{-0.6f, 0.48f, -0.64f})) << "back towards the shooter";
    EXPECT_EQ(s.u16(0x20), 10u);
    EXPECT_EQ(s.u16(0x30), 18u);
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(s.f32(0x34 + 4 * i), 100.0f + i);
    EXPECT_EQ(s.u32(0x48), 0x000F000Fu);
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(s.f32(0x4C + 4 * i), 200.0f + i);
    EXPECT_EQ(s.u32b(0), 0xABCDu) << "the one-entry sprite list";
    EXPECT_EQ(std::bit_cast<float>(s.sizes.at(0)), 2.5f) << "the one-entry size list";
    EXPECT_EQ((std::vector<uint32_t>{s.args[3], s.args[4], s.args[5]}), (std::vector<uint32_t>{1, 7, 2}));
}

} // namespace block4_emitters_test
