// The ground probe's floor and wall rules, the landing of characters that
// are not players, and the hold step, on plain records with the world faked.
#include <gtest/gtest.h>

#include "game/char_behaviours/anim_cues.h"
#include "game/collision/height_queries.h"
#include "game/collision/probe.h"
#include "motion_fixture.h"

namespace ground_probe_test {

using game::float_bits;
using game::vaddr;
using game::Vec3;
namespace md = game::motion_data;
namespace cr = game::character_record;
namespace ps = game::player_state;

// Drives char_ground_probe and char_landing on records in emulated memory, with neighbours
// answering in place of the world queries and recording their arguments. The fakes stay registered
// for a whole test, while clear_calls drops the recorded calls, so a table row can count its own
// calls after clearing. A test has to fake the queries it depends on before it calls probe.
class GroundProbe : public test::MotionFixture {
protected:
    // The world's floor: each probe answers the next height of the list
    // (the last one again when the list is spent).
    void floors(std::vector<float> heights) {
        // The list is kept in a member because the fake runs later, when heights is gone; it reads
        // the member through this.
        floor_answers = std::move(heights);
        neighbours.fake(game::fn::col_find_floor, [this](uint8_t* rdram, recomp_context*) {
            // The count already includes the call being answered, hence the minus one. With {-40,
            // -55} the first call gets index 0 and -40, the second gets -55, and a third is
            // clamped to index 1 and gets -55 again. The list must not be empty: size() - 1 would
            // wrap around and the index would fall outside the vector.
            const size_t n = neighbours.count(game::fn::col_find_floor) - 1;
            game::write_f32(rdram, neighbours.last(game::fn::col_find_floor).address("floor_out"),
                            floor_answers[std::min(n, floor_answers.size() - 1)]);
        });
    }
    // The remembered triangle: (x, z) lies in it when inside is set, at height.
    void triangle(bool inside, float height) {
        // The result is a nonzero address for a hit and 0 for a miss. The height is written only
        // on a hit, so a caller that used it after a miss would pick up whatever the slot held
        // before.
        neighbours.fake(game::fn::col_tri_height_at, [this, inside, height](uint8_t* rdram, recomp_context* ctx) {
            if (inside) game::write_f32(rdram, neighbours.last(game::fn::col_tri_height_at).address("height_out"), height);
            ctx->r2 = inside ? 0x80123450 : 0;
        });
    }
    // A character that moved from (prev_x, 0, 0) to (x, 0, 0) this frame.
    vaddr mover(uint32_t slot, float x, float prev_x, uint8_t type = 10, uint32_t cls = 2) {
        // Only the x of the previous position is written here, so the sign of x - prev_x gives the
        // direction of travel: mover(4, -5, 0) is moving along -x.
        const vaddr c = character(slot, type, {x, 0, 0}, cls);
        game::store(rdram, c, cr::prev_pos[0], prev_x);
        return c;
    }
    // The height goes in as the bit pattern of the float, since the call helper takes plain words
    // as arguments.
    void probe(vaddr c, float prev_y = 0.0f) { call(game::char_ground_probe, c, float_bits(prev_y)); }
    std::vector<float> floor_answers;
};

TEST_F(GroundProbe, TheRememberedTriangleRuleAndTheWaterHeight) {
    floors({-40.0f});
    neighbours.fake(game::fn::col_height_dynamic, [](uint8_t*, recomp_context* ctx) { ctx->f0.fl = 75.0f; });
    // floor_after and water_after are the heights expected in the record. world_probe says whether
    // the search of the whole world has to run, which happens when there is no triangle rule or
    // when the triangle is missed.
    struct Row {
        const char* what;
        uint32_t flags, slot0_flags;
        uint8_t carrier;
        bool inside;
        float floor_after, water_after;
        bool world_probe;
    };
    // A link value of 100 plus a slot number names what the character stands on, so 100 is slot 0
    // and 101 is slot 1. Flag 2 asks for the remembered triangle and is taken from slot 0 when
    // that is the carrier, otherwise from the character itself. Flag 8 asks for the water height
    // and is always the character's own. In the fifth row slot 0 supplies the 2 and the character
    // the 8, which gives -12 and 75.
    const Row rows[] = {
        {"in the triangle, with water", 0x0A, 0, 0, true, -12.0f, 75.0f, false},
        {"in the triangle, no water probe", 0x02, 0, 0, true, -12.0f, -10000.0f, false},
        {"outside the triangle", 0x02, 0, 0, false, -40.0f, -10000.0f, true},
        {"no rule, water probe", 0x08, 0, 0, true, -40.0f, -10000.0f, true},
        {"standing on slot 0: its rule", 0x08, 0x02, 100, true, -12.0f, 75.0f, false},
        {"standing on slot 0 without its rule", 0x0A, 0, 100, true, -40.0f, -10000.0f, true},
        {"standing on another slot: its own rule", 0x08, 0x02, 101, true, -40.0f, -10000.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The size checks below are per row, so calls left from the previous row would break them.
        neighbours.clear_calls();
        triangle(r.inside, -12.0f);
        const vaddr slot0 = character(0);
        game::store(rdram, slot0, cr::flags, r.slot0_flags);
        const vaddr c = character(4, 10, {7, 20, -9});
        game::store(rdram, c, cr::flags, r.flags);
        game::store(rdram, c, cr::link, r.carrier);
        game::store(rdram, c, cr::floor_tri, 0x80345670u);
        probe(c, 25.0f);
        EXPECT_EQ(game::load(rdram, c, cr::floor_y), r.floor_after);
        // The fourth row has flag 8 and still ends at -10000. The dynamic height query belongs to
        // the triangle path, and the faked world search writes the floor but leaves upper_out
        // alone, so what remains is the no-water value set by the probe.
        EXPECT_EQ(game::load(rdram, c, cr::water_y), r.water_after);
        // Works out the expected rule from the record that owns it: slot 0's flags for link 100,
        // the character's own for every other row.
        const bool rule = ((r.carrier == 100 ? r.slot0_flags : r.flags) & 2) != 0;
        const auto tests = calls_to(game::fn::col_tri_height_at);
        // The triangle is tested once whenever the rule applies, even if it is then missed; the
        // third row expects both this call and the world search.
        ASSERT_EQ(tests.size(), rule ? 1u : 0u);
        if (rule) {
            EXPECT_EQ((std::vector<float>{tests[0].f32("x"), tests[0].f32("z")}), (std::vector<float>{7.0f, -9.0f}));
            EXPECT_EQ(tests[0].address("tri"), 0x80345670u);
            EXPECT_EQ(tests[0].address("corners"), c + cr::floor_probe);
        }
        const auto water = calls_to(game::fn::col_height_dynamic);
        // The value 75 can come only from the faked dynamic query, so finding it in water_after
        // also tells whether that query should have run.
        ASSERT_EQ(water.size(), r.water_after == 75.0f ? 1u : 0u);
        if (!water.empty()) {
            EXPECT_EQ((std::vector<float>{water[0].f32("x"), water[0].f32("y"), water[0].f32("z")}), (std::vector<float>{7, 20, -9}));
        }
        const auto world = calls_to(game::fn::col_find_floor);
        ASSERT_EQ(world.size(), r.world_probe ? 1u : 0u);
        if (r.world_probe) {
            EXPECT_EQ(world[0].address("upper_out"), (r.flags & 8) ? c + cr::water_y : 0u) << "the water only with flag 8";
            EXPECT_EQ((std::vector<vaddr>{world[0].address("tri_out"), world[0].address("corners_out"),
                                          world[0].address("surface_out"), world[0].address("set_out")}),
                      (std::vector<vaddr>{c + cr::floor_tri, c + cr::floor_probe, c + cr::floor_word, c + cr::floor_set}));
        }
    }
}

TEST_F(GroundProbe, TheWallProbeFollowsTheCarriersFlags) {
    floors({0.0f});
    // The carrier column goes into cr::link, what the character stands on, and the link column
    // into cr::link_back. They are separate fields with different effects on the wall probe.
    struct Row {
        const char* what;
        uint8_t type;
        uint32_t flags, carrier_flags;
        uint8_t carrier, link;
        bool probes;
    };
    // Flag 4 turns the wall probe on. For link 105 the flag is read from slot 5 instead, so the
    // third row does not probe although the character has the flag, while type 0x9A ignores its
    // carrier. A link_back of 103 stops the probe even with the character's own flag set.
    const Row rows[] = {
        {"its own flag", 10, 4, 0, 0, 0, true},
        {"carried: the carrier's flag", 10, 0, 4, 105, 0, true},
        {"carried by one that does not probe", 10, 4, 0, 105, 0, false},
        {"type 0x9A keeps its own", 0x9A, 4, 0, 105, 0, true},
        {"linked", 10, 4, 0, 0, 103, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // Slot 5 is the one that link value 105 refers to. It is set up in every row, but its
        // flags matter only where the row stands on it.
        const vaddr carrier = character(5);
        game::store(rdram, carrier, cr::flags, r.carrier_flags);
        const vaddr c = mover(4, 5.0f, 0.0f, r.type);
        game::store(rdram, c, cr::flags, r.flags);
        game::store(rdram, c, cr::link, r.carrier);
        game::store(rdram, c, cr::link_back, r.link);
        probe(c);
        EXPECT_EQ(calls(game::fn::char_col_probe_sets), r.probes ? 1u : 0u);
    }

    // Types 0x1B and 0x7E probe in the special mode, and only during the probe.
    std::vector<uint8_t> during;
    // The mode has to be sampled inside the wall probe, because it is back to 0 by the time the
    // ground probe returns and a later read could not tell the types apart.
    neighbours.fake(game::fn::char_col_probe_sets, [&](uint8_t* rdram, recomp_context*) { during.push_back(game::read_u8(rdram, md::special_probe)); });
    // 0x1C is the type that must not use the special mode. Running it last also shows that the
    // mode does not carry over from the two types before it.
    for (uint8_t type : {0x1B, 0x7E, 0x1C}) {
        const vaddr c = mover(4, 5.0f, 0.0f, type);
        game::store(rdram, c, cr::flags, 4u);
        probe(c);
        EXPECT_EQ(read_u8(md::special_probe), 0) << std::hex << int{type};
    }
    EXPECT_EQ(during, (std::vector<uint8_t>{1, 1, 0}));
}

// The two floor heights stand for two different places: -40 is found where the character moved to,
// -55 where the wall left it. Ending at -55 proves that the second search decides.
TEST_F(GroundProbe, AWallContactTakesTheWallHitScriptAndProbesTheFloorAgain) {
    floors({-40.0f, -55.0f});
    // The wall pushes whoever probes it 10 back along +x.
    neighbours.fake(game::fn::char_col_probe_sets, [this](uint8_t* rdram, recomp_context*) {
        // The fake moves whichever character the call names. From -5 it goes to 5, and that change
        // of position is what tells the probe that a wall was touched.
        const vaddr c = neighbours.last(game::fn::char_col_probe_sets).address("character");
        game::store(rdram, c, cr::pos[0], game::load(rdram, c, cr::pos[0]) + 10.0f);
    });
    // Both types go through the same wall contact, but only 0x0C leaves marks.
    for (uint8_t type : {0x0C, 10}) {
        SCOPED_TRACE(int{type});
        neighbours.clear_calls();
        // The triangle is missed on purpose, so that each of the two floor passes goes on to the
        // world search and both can be counted.
        triangle(false, 0.0f);
        const vaddr c = mover(4, -5.0f, 0.0f, type);
        game::store(rdram, c, cr::pos[2], 3.0f);
        // Flag 2 gives the triangle rule and flag 4 the wall probe. Flag 0x1000, which the bounce
        // test sets, is absent, so the contact switches scripts instead of changing the speed.
        game::store(rdram, c, cr::flags, 0x06u);  // no bounce
        game::store(rdram, c, cr::heading, uint16_t{0x1234});
        // Three different angles are stored so that the check below can tell that the target and
        // the yaw were both overwritten with the heading, and not the other way round.
        game::store(rdram, c, cr::heading_target, uint16_t{0x0BAD});
        game::store(rdram, c, cr::yaw, uint16_t{0x0BED});
        // The wall hit key is used up by the contact: 6 moves into default_key and the field goes
        // to 0.
        game::store(rdram, c, cr::wall_hit_key, uint8_t{6});
        game::store(rdram, c, cr::default_key, uint8_t{2});
        game::store(rdram, c, cr::move_script, 0x80611110u);
        probe(c);
        EXPECT_EQ(game::load(rdram, c, cr::default_key), 6);
        EXPECT_EQ(game::load(rdram, c, cr::wall_hit_key), 0);
        EXPECT_EQ(game::load(rdram, c, cr::move_script), 0u) << "the next advance takes the default key's script";
        EXPECT_EQ((std::vector<uint16_t>{game::load(rdram, c, cr::heading), game::load(rdram, c, cr::heading_target),
                                         game::load(rdram, c, cr::yaw)}),
                  (std::vector<uint16_t>{0x1234, 0x1234, 0x1234}));
        const auto marks = calls_to(game::fn::char_wall_hit_marks);
        ASSERT_EQ(marks.size(), type == 0x0C ? 1u : 0u);
        if (!marks.empty()) {
            EXPECT_EQ(marks[0].address("character"), c);
            EXPECT_EQ((std::vector<float>{marks[0].f32("x"), marks[0].f32("z")}), (std::vector<float>{-5.0f, 3.0f}))
                << "where it stood before the wall pushed it";
            EXPECT_EQ(marks[0].words({"tag", "group"}), (std::vector<uint32_t>{0xFF, 0}));
        }
        // The floor again at the pushed position, the triangle first, the water always.
        const auto tests = calls_to(game::fn::col_tri_height_at);
        ASSERT_EQ(tests.size(), 2u);
        EXPECT_EQ(tests[1].f32("x"), 5.0f);
        const auto world = calls_to(game::fn::col_find_floor);
        ASSERT_EQ(world.size(), 2u);
        // Flag 8 is not set, so the first search gets a null address for the water. The second
        // search asks for it regardless of the flag.
        EXPECT_EQ(world[0].address("upper_out"), 0u);
        EXPECT_EQ(world[1].address("upper_out"), c + cr::water_y);
        EXPECT_EQ(world[1].f32("x"), 5.0f);
        EXPECT_EQ(game::load(rdram, c, cr::floor_y), -55.0f);
        // Both passes miss the triangle, and the dynamic water query runs only after a hit.
        EXPECT_EQ(calls(game::fn::col_height_dynamic), 0u);
    }
}

TEST_F(GroundProbe, WallBouncesSlowEachClassByItsFactor) {
    floors({0.0f});
    // The factors all differ, so the speed left over from 10 shows which one was used: 2.5 for
    // class 0x21, 5.0 for class 0x26 and 7.5 for the others.
    write_f32(md::bounce_class21, 0.25f);
    write_f32(md::bounce_class26, 0.5f);
    write_f32(md::bounce_other, 0.75f);
    write_f32(md::bounce_class4, 2.0f);
    neighbours.fake(game::fn::char_col_probe_sets, [this](uint8_t* rdram, recomp_context*) {
        const vaddr c = neighbours.last(game::fn::char_col_probe_sets).address("character");
        game::store(rdram, c, cr::pos[0], game::load(rdram, c, cr::pos[0]) + 10.0f);
    });
    // Keeps the yaw that the search was given, because the fake overwrites that word with its
    // answer.
    uint16_t aimed_from = 0;
    struct Row {
        const char* what;
        uint32_t cls;
        uint8_t reaim, found;
        float speed_after, gravity_after;
        uint16_t heading_after;
        bool sound;
    };
    // Travel along -x with heading 0x8000 is mirrored to 0. Class 4 also doubles its gravity, from
    // 1.5 to 3.0, and ends at speed 20 when it re-aims, but at 7.5 like another class when it does
    // not. Of the speeds after the bounce, 7.5 is loud and 5.0 is not.
    const Row rows[] = {
        {"class 0x21", 0x21, 0, 0xFF, 2.5f, 1.5f, 0x0000, false},
        {"class 0x26: 5.0 is no loud bounce", 0x26, 0, 0xFF, 5.0f, 1.5f, 0x0000, false},
        {"class 4 without re-aim", 4, 0, 0xFF, 7.5f, 3.0f, 0x0000, true},
        {"class 4 re-aims, nothing found", 4, 1, 0xFF, 20.0f, 3.0f, 0x0000, true},
        {"class 4 re-aims at a target", 4, 1, 3, 20.0f, 3.0f, 0x7777, true},
        {"another class", 2, 1, 0xFF, 7.5f, 1.5f, 0x0000, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        neighbours.fake(game::fn::char_find_target, [&, found = r.found](uint8_t* rdram, recomp_context* ctx) {
            const vaddr yaw = neighbours.last(game::fn::char_find_target).address("yaw");
            // The yaw word serves as input and output: it holds the starting direction on entry
            // and the found direction on return. If the result is 0xFF the written 0x5555 has to
            // be ignored, so the heading stays mirrored.
            aimed_from = game::read_u16(rdram, yaw);
            game::write_u16(rdram, yaw, found != 0xFF ? 0x7777 : 0x5555);  // the result alone tells a find
            ctx->r2 = found;
        });
        const vaddr c = mover(4, -5.0f, 0.0f, 10, r.cls);
        // Flag 0x1000 selects the bounce and flag 4 the wall probe that leads to it.
        game::store(rdram, c, cr::flags, 0x1004u);
        game::store(rdram, c, cr::heading, uint16_t{0x8000});
        game::store(rdram, c, cr::yaw, uint16_t{0x0BED});
        game::store(rdram, c, cr::speed, 10.0f);
        game::store(rdram, c, cr::gravity, 1.5f);
        game::store(rdram, c, cr::anim_restart, r.reaim);
        // A nonzero start value makes the reset visible: class 4 clears it, with or without a
        // re-aim, and the other classes leave the 9.
        game::store(rdram, c, cr::bounce_flag, uint8_t{9});
        game::store(rdram, c, cr::target, uint8_t{6});
        game::store(rdram, c, cr::bounce_sound, 0x12345678u);
        // Cleared for each row, since the word from an earlier loud bounce would otherwise still
        // be there in a silent row.
        write_u32(md::sound_word, 0);
        probe(c);
        EXPECT_EQ(game::load(rdram, c, cr::speed), r.speed_after);
        EXPECT_EQ(game::load(rdram, c, cr::gravity), r.gravity_after);
        EXPECT_EQ(game::load(rdram, c, cr::bounce_flag), r.cls == 4 ? 0 : 9);
        // Angles wrap at 0x10000, so the difference is narrowed to a signed 16-bit value: 0xFFFF
        // against 0 counts as -1, not 65535. A deviation of 2 units is accepted.
        const int32_t off = static_cast<int16_t>(game::load(rdram, c, cr::heading) - r.heading_after);
        EXPECT_LE(std::abs(off), 2) << std::hex << game::load(rdram, c, cr::heading);
        const bool reaimed = r.cls == 4 && r.reaim != 0;
        const auto finds = calls_to(game::fn::char_find_target);
        ASSERT_EQ(finds.size(), reaimed ? 1u : 0u);
        if (reaimed) {
            EXPECT_EQ(finds[0].address("seeker"), c);
            EXPECT_EQ(finds[0].words({"elevation", "excluded", "window"}), (std::vector<uint32_t>{0, 5, 20}));
            EXPECT_LE(std::abs(static_cast<int16_t>(aimed_from)), 2) << "from the mirrored heading";
            // Even when a target is found and the heading becomes 0x7777, the yaw keeps the
            // mirrored heading of about 0. Facing and direction of travel differ after such a
            // bounce.
            EXPECT_LE(std::abs(static_cast<int16_t>(game::load(rdram, c, cr::yaw))), 2) << "facing the mirrored heading";
        } else {
            EXPECT_EQ(game::load(rdram, c, cr::yaw), 0x0BED);
        }
        EXPECT_EQ(calls(game::fn::char_voice_cue_300_1800), r.sound ? 1u : 0u);
        EXPECT_EQ(read_u32(md::sound_word), r.sound ? 0x12345678u : 0u);
    }
}

// The fall is measured from fall_start_y, not from the floor. A fall_height of 10 stands for 80
// units, and the limit itself does not count: from 100 down to 19 is 81 and starts the action,
// down to 20 is 80 and does not.
TEST_F(GroundProbe, AFallActionStartsBeyondItsHeight) {
    neighbours.fake(game::fn::char_action_index, uint32_t{0x61});
    // The current slot differs from the character's slot 4, so the checks can tell which of the
    // two is passed on.
    slot_is_current(3);
    struct Row {
        const char* what;
        uint8_t action, hold;
        float y;
        bool starts;
    };
    const Row rows[] = {
        {"81 below the fall start", 0x2A, 0, 19.0f, true},
        {"80 below", 0x2A, 0, 20.0f, false},
        {"held", 0x2A, 3, 19.0f, false},
        {"no fall action", 0, 0, 19.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = character(4, 10, {0, r.y, 0});
        game::store(rdram, c, cr::prev_pos[1], 30.0f);
        game::store(rdram, c, cr::fall_start_y, 100.0f);
        game::store(rdram, c, cr::fall_action, r.action);
        game::store(rdram, c, cr::fall_height, uint8_t{10});
        // A hold that is already running blocks the fall action and must come through unchanged. A
        // started action writes 0xFE here.
        game::store(rdram, c, cr::action_hold, r.hold);
        game::store(rdram, c, cr::action_step, uint8_t{7});
        game::store(rdram, c, cr::anim_id, uint16_t{0x44});
        // The second argument is the floor height, and floor_dist becomes the height above it.
        // Once the action starts this uses the restored height: 30 + 50 = 80, not 19 + 50.
        call(game::char_landing, c, float_bits(-50.0f));
        EXPECT_EQ(game::load(rdram, c, cr::action_hold), r.starts ? 0xFE : r.hold);
        EXPECT_EQ(game::load(rdram, c, cr::action_step), r.starts ? 0 : 7);
        EXPECT_EQ(game::load(rdram, c, cr::anim_id), r.starts ? 0xFFFF : 0x44);
        EXPECT_EQ(game::load(rdram, c, cr::pos[1]), r.starts ? 30.0f : r.y) << "back to the height before the move";
        EXPECT_EQ(game::load(rdram, c, cr::floor_dist), (r.starts ? 30.0f : r.y) + 50.0f);
        const auto runs = calls_to(game::fn::func_1505E874);
        ASSERT_EQ(runs.size(), r.starts ? 1u : 0u);
        if (r.starts) {
            EXPECT_EQ(game::load(rdram, c, cr::action_index), 0x61);
            const auto index = calls_to(game::fn::char_action_index);
            EXPECT_EQ(index[0].u32("code"), 0x2Au);
            EXPECT_EQ(index[0].address("character"), c);
            EXPECT_EQ(runs[0].u32("not_read_a"), 3u);
            EXPECT_EQ(runs[0].address("character"), c);
        }
    }
}

TEST_F(GroundProbe, ALandingFromTheAirRaisesTheLevelsDust) {
    // The level header lives in emulated memory and is reached through the address in level_info,
    // which may be 0.
    const vaddr header = data_area + 0x61000;
    slot_is_current(3);
    struct Row {
        const char* what;
        vaddr info;
        uint8_t divisor;
        float h0;
        uint32_t word;  // 0: no puff
    };
    // A puff needs a header, a nonzero divisor and a character that was above the floor before.
    // The word expected for divisor 3 is 0x555, which equals 0x1000 / 3 rounded down.
    const Row rows[] = {
        {"divisor 3", header, 3, 10.0f, 0x555},
        {"divisor 0: none", header, 0, 10.0f, 0},
        {"standing already: none", header, 3, 0.0f, 0},
        {"no level header", 0, 3, 10.0f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u32(md::level_info, r.info);
        // The divisor is written even in the row without a header, so that row can pass only if
        // the null address itself is respected.
        write_u8(header + 0x13, r.divisor);
        const vaddr c = character(4, 10, {0, -1, 0});
        // This is still the distance of the previous step when landing begins: 10 means it comes
        // from the air, 0 that it was standing. The height of -1 puts it below the floor at 0 in
        // all rows.
        game::store(rdram, c, cr::floor_dist, r.h0);
        call(game::char_landing, c, float_bits(0.0f));
        const auto puffs = calls_to(game::fn::char_spawn_puff_ahead);
        ASSERT_EQ(puffs.size(), r.word != 0 ? 1u : 0u);
        if (r.word != 0) {
            // The puff is given the current slot, 3, and not the slot of the landing character, 4.
            EXPECT_EQ(puffs[0].words({"character", "spread", "word", "range", "size", "word_08", "half_20", "tag", "group"}),
                      (std::vector<uint32_t>{3, 0, r.word, 0, 0x199, 4, 0xAA, 0xFF, 0}));
        }
    }
}

// The factors can be read back from the results. A held bounce gives 20 * 5 * 0.25 = 25, a free
// one 20 * 5 * 0.1 = 10, and the brake halves the speed from 8 to 4.
TEST_F(GroundProbe, LandingMotionByClassFlagsAndLightGravity) {
    write_f32(md::landing_bounce, 0.1f);
    write_f32(md::hold_bounce, 0.25f);
    write_f32(md::hold_landing_brake, 0.5f);
    struct Row {
        const char* what;
        uint32_t cls, flags, state_flags;
        uint8_t hold;
        float gravity, h0, vy;
        int8_t bounce;
        float vy_after, speed_after, fall_start_after;
        bool sound;
    };
    // Class 1 has its fall limited to 6 and keeps its fall start, whereas class 7 keeps its speed
    // but loses the fall start. A hold brakes the character and silences the bounce, even at 25.
    // Without a hold a bounce of 10 is heard and one of 4.5 is not. Falling at 2.9 while held is
    // too slow to bounce and stops the fall.
    const Row rows[] = {
        {"flag 0x10000 without a hold: only put down", 2, 0x10000, 0, 0, 2.0f, 10.0f, -20.0f, 0, -20.0f, 8.0f, 500.0f, false},
        {"flag 0x10000 with a hold", 2, 0x10000, 0, 1, 2.0f, 0.0f, -20.0f, 0, 0.0f, 4.0f, 0.0f, false},
        {"class 1 falls at most 6", 1, 0, 0, 0, 2.0f, 10.0f, -20.0f, 0, -6.0f, 8.0f, 500.0f, false},
        {"class 1 slower", 1, 0, 0, 0, 2.0f, 10.0f, -2.0f, 0, -2.0f, 8.0f, 500.0f, false},
        {"class 7 gets no push", 7, 0, 0, 0, 2.0f, 10.0f, -3.0f, 0, -3.0f, 8.0f, 0.0f, false},
        {"held, pushed down", 2, 0, 0x80, 1, 2.0f, 10.0f, -20.0f, 5, -4.0f, 4.0f, 0.0f, false},
        {"held, bouncing, silently", 2, 0, 0, 1, 2.0f, 10.0f, -20.0f, 5, 25.0f, 4.0f, 0.0f, false},
        {"held, slow", 2, 0, 0, 1, 2.0f, 10.0f, -2.9f, 5, 0.0f, 4.0f, 0.0f, false},
        {"light gravity, slow", 2, 0, 0, 0, 0.5f, 10.0f, -0.5f, 5, 0.0f, 4.0f, 0.0f, false},
        {"a loud bounce", 2, 0x800, 0, 0, 2.0f, 10.0f, -20.0f, 5, 10.0f, 8.0f, 0.0f, true},
        {"a quiet bounce", 2, 0x800, 0, 0, 2.0f, 10.0f, -9.0f, 5, 4.5f, 8.0f, 0.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        write_u32(md::sound_word, 0);
        const vaddr c = character(4, 10, {0, -1, 0}, r.cls);
        game::store(rdram, c, cr::flags, r.flags);
        game::store(rdram, c, cr::state_flags, r.state_flags);
        game::store(rdram, c, cr::action_hold, r.hold);
        game::store(rdram, c, cr::gravity, r.gravity);
        game::store(rdram, c, cr::floor_dist, r.h0);
        game::store(rdram, c, cr::speed_y, r.vy);
        game::store(rdram, c, cr::bounce, r.bounce);
        game::store(rdram, c, cr::bounce_sound, 0x2468ACE0u);
        game::store(rdram, c, cr::speed, 8.0f);
        game::store(rdram, c, cr::fall_start_y, 500.0f);
        game::store(rdram, c, cr::life, uint8_t{0});
        call(game::char_landing, c, float_bits(0.0f));
        // Compared with a tolerance because 0.1 has no exact binary form, so the products may be
        // off in the last digits.
        EXPECT_FLOAT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        EXPECT_FLOAT_EQ(game::load(rdram, c, cr::speed), r.speed_after);
        EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), r.fall_start_after);
        // Whatever happens to the speeds, every row ends exactly on the floor, raised from -1 to
        // 0.
        EXPECT_EQ(game::load(rdram, c, cr::pos[1]), 0.0f);
        EXPECT_EQ(calls(game::fn::char_voice_cue_300_1800), r.sound ? 1u : 0u);
        EXPECT_EQ(read_u32(md::sound_word), r.sound ? 0x2468ACE0u : 0u);
    }
}

// Drives char_hold_step, which advances a hold by one step per call. Each test puts the hold
// count, the timer and the water state into a record, steps once and reads the record back.
class HoldStep : public test::MotionFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the lines after it already use the fixture's
        // memory and fakes.
        MotionFixture::SetUp();
        write_f32(md::hold_water_damping, 0.5f);
        write_f32(md::action_end_height, 10.0f);
        // Faked without a body: the turn changes nothing in the record, but its arguments are
        // still recorded for the facing test.
        neighbours.fake(game::fn::char_turn_towards);
    }
    void step(vaddr c) { call(game::char_hold_step, c); }
};

TEST_F(HoldStep, InWaterTheCharacterIsKeptUpUntilItSurfaces) {
    struct Row {
        const char* what;
        uint8_t water;
        float y, vy;
        float gravity_after, vy_after;
        bool surfaces;
    };
    // With the surface at 100, a height of 80 is still in the water and 80.5 surfaces, so the
    // limit is 20 below. The damping of 0.5 turns a rise of 10 into 5 but leaves 60 alone. Water
    // state 9 still counts as water and 10 does not, so in the last row gravity and speed stay as
    // they were.
    const Row rows[] = {
        {"deep, rising slowly", 3, 0.0f, 10.0f, 0.0f, 5.0f, false},
        {"deep, rising at 60", 3, 0.0f, 60.0f, 0.0f, 60.0f, false},
        {"20 below the surface", 9, 80.0f, 10.0f, 0.0f, 5.0f, false},
        {"surfacing", 9, 80.5f, 10.0f, 4.0f, 5.0f, true},
        {"water state 10 is no water", 10, 0.0f, 10.0f, 1.5f, 10.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const vaddr c = character(4, 10, {0, r.y, 0});
        game::store(rdram, c, cr::action_hold, uint8_t{0xFF});
        game::store(rdram, c, cr::water, r.water);
        game::store(rdram, c, cr::water_y, 100.0f);
        game::store(rdram, c, cr::gravity, 1.5f);
        game::store(rdram, c, cr::speed_y, r.vy);
        // The pitch, motion state and stance start out nonzero so that the reset on surfacing
        // shows, and so does their survival in the rows that stay under.
        game::store(rdram, c, cr::pitch, 12.0f);
        game::store(rdram, c, cr::motion_state, uint8_t{3});
        game::store(rdram, c, cr::landing_stance, uint8_t{4});
        step(c);
        EXPECT_EQ(game::load(rdram, c, cr::gravity), r.gravity_after);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        EXPECT_EQ(game::load(rdram, c, cr::water), r.surfaces ? 0 : r.water);
        EXPECT_EQ(game::load(rdram, c, cr::pitch), r.surfaces ? 0.0f : 12.0f);
        EXPECT_EQ(game::load(rdram, c, cr::motion_state), r.surfaces ? 0 : 3);
        EXPECT_EQ(game::load(rdram, c, cr::landing_stance), r.surfaces ? 0 : 4);
    }
}

TEST_F(HoldStep, TheFallStartTheWaitAndTheCountByClass) {
    struct Row {
        const char* what;
        uint32_t cls;
        uint8_t multiplayer, life;
        float fall_start;
        uint8_t hold_after;
        uint16_t wait_after;
        float fall_start_after;
    };
    // A fall start of -9500 counts as not set and is replaced by the current height of 33, while
    // -8000 is kept. The wait of 900 survives only for class 1 in multiplayer. The hold goes from
    // 3 to 2 except for a class 1 character without life.
    const Row rows[] = {
        {"no fall start yet", 2, 0, 6, -9500.0f, 2, 0, 33.0f},
        {"a fall start", 2, 0, 6, -8000.0f, 2, 0, -8000.0f},
        {"a player keeps its wait in multiplayer", 1, 1, 6, 0.0f, 2, 900, 0.0f},
        {"others never do", 2, 1, 6, 0.0f, 2, 0, 0.0f},
        {"a dead player's hold does not count", 1, 0, 0, 0.0f, 3, 0, 0.0f},
        {"a dead character's does", 2, 0, 0, 0.0f, 2, 0, 0.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write_u8(md::multiplayer_active, r.multiplayer);
        const vaddr c = character(4, 10, {0, 33.0f, 0}, r.cls);
        game::store(rdram, c, cr::action_hold, uint8_t{3});
        game::store(rdram, c, cr::action_timer, int16_t{500});
        game::store(rdram, c, cr::move_timer, uint16_t{900});
        game::store(rdram, c, cr::life, r.life);
        game::store(rdram, c, cr::fall_start_y, r.fall_start);
        step(c);
        EXPECT_EQ(game::load(rdram, c, cr::action_hold), r.hold_after);
        EXPECT_EQ(game::load(rdram, c, cr::move_timer), r.wait_after);
        EXPECT_EQ(game::load(rdram, c, cr::fall_start_y), r.fall_start_after);
    }
}

TEST_F(HoldStep, TheActionTimerEndsLowAboveTheFloorWithFlag0x100) {
    struct Row {
        const char* what;
        uint32_t state_flags;
        float height;
        int16_t timer_after;
    };
    // The limit is the 10.0 written in SetUp and is exclusive: 9 ends the timer, 10 does not. A
    // timer that goes on loses 100 in the step, from 500 to 400.
    for (const Row& r : {Row{"low", 0x100, 9.0f, 0}, Row{"at the height", 0x100, 10.0f, 400}, Row{"no flag", 0, 9.0f, 400}}) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        // Built as a player because the special mode is kept in the separate player state, which
        // state_of looks up.
        const vaddr c = player(4);
        game::store(rdram, state_of(c), ps::special_mode, uint8_t{5});
        game::store(rdram, c, cr::action_hold, uint8_t{0xFE});
        game::store(rdram, c, cr::action_timer, int16_t{500});
        game::store(rdram, c, cr::state_flags, r.state_flags);
        game::store(rdram, c, cr::floor_dist, r.height);
        step(c);
        EXPECT_EQ(game::load(rdram, c, cr::action_timer), r.timer_after);
        // Ending the timer early starts the follow-up action in the same step, so the call is
        // expected exactly where the timer reads 0.
        EXPECT_EQ(calls(game::fn::func_1505E874), r.timer_after == 0 ? 1u : 0u);
        EXPECT_EQ(game::load(rdram, state_of(c), ps::special_mode), r.timer_after == 0 ? 0 : 5) << "the player's special mode ends with it";
    }
}

TEST_F(HoldStep, AHoldEndsInWaterOrOnLand) {
    struct Row {
        const char* what;
        uint32_t cls;
        uint8_t water;
        float vy_after, gravity_after;
        uint32_t flags_after;
        bool splash;
    };
    // Water stops the vertical motion and the gravity for both classes, but only the player
    // splashes. On land the speed of 7 is kept; the player gets gravity 4.0 and loses flag 0x8000,
    // while the other class keeps its 1.5 and the flag.
    const Row rows[] = {
        {"a player in water splashes", 1, 3, 0.0f, 0.0f, 0x8002, true},
        {"a player on land falls again", 1, 0, 7.0f, 4.0f, 0x0002, false},
        {"another in water", 2, 3, 0.0f, 0.0f, 0x8002, false},
        {"another on land", 2, 0, 7.0f, 1.5f, 0x8002, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        const vaddr c = character(4, 10, {0, 0, 0}, r.cls);
        // One step is left, so this call counts the hold down to 0 and runs its ending.
        game::store(rdram, c, cr::action_hold, uint8_t{1});
        game::store(rdram, c, cr::action_timer, int16_t{500});
        game::store(rdram, c, cr::water, r.water);
        // The surface is 100 above the character, well beyond the 20 at which it would surface, so
        // the hold ends while it is still in the water.
        game::store(rdram, c, cr::water_y, 100.0f);
        game::store(rdram, c, cr::speed_y, 7.0f);
        game::store(rdram, c, cr::gravity, 1.5f);
        game::store(rdram, c, cr::speed, 6.0f);
        game::store(rdram, c, cr::motion_state, uint8_t{3});
        game::store(rdram, c, cr::flags, 0x8002u);
        step(c);
        EXPECT_EQ(game::load(rdram, c, cr::action_hold), 0);
        EXPECT_EQ(game::load(rdram, c, cr::speed), 0.0f);
        EXPECT_EQ(game::load(rdram, c, cr::motion_state), 0);
        EXPECT_EQ(game::load(rdram, c, cr::speed_y), r.vy_after);
        EXPECT_EQ(game::load(rdram, c, cr::gravity), r.gravity_after);
        EXPECT_EQ(game::load(rdram, c, cr::flags), r.flags_after);
        EXPECT_EQ(calls(game::fn::current_char_splash), r.splash ? 1u : 0u);
        EXPECT_EQ(game::load(rdram, c, cr::pending_key), 0) << "no queued script";
    }
}

TEST_F(HoldStep, AGoingHoldTurnsTheFacingTowardsOrAwayFromTheHeading) {
    struct Row {
        uint8_t hold_flags;
        bool turns;
        uint16_t towards;
    };
    // Flag 4 turns the facing away from the heading by adding half a turn: 0x1234 + 0x8000 =
    // 0x9234. Flag 2 suppresses the turn and wins over flag 4, as the row with 6 shows.
    for (const Row& r : {Row{0, true, 0x1234}, Row{4, true, 0x9234}, Row{2, false, 0}, Row{6, false, 0}}) {
        SCOPED_TRACE(int{r.hold_flags});
        neighbours.clear_calls();
        const vaddr c = character(4);
        game::store(rdram, c, cr::action_hold, uint8_t{0xFE});
        game::store(rdram, c, cr::action_timer, int16_t{500});
        game::store(rdram, c, cr::hold_flags, r.hold_flags);
        game::store(rdram, c, cr::heading, uint16_t{0x1234});
        // Starts at a value other than 10, so that a turn, which sets 10, can be told from a step
        // that leaves the field alone.
        game::store(rdram, c, cr::turn_enable, uint8_t{3});
        step(c);
        EXPECT_EQ(game::load(rdram, c, cr::turn_enable), r.turns ? 10 : 3);
        const auto turns = calls_to(game::fn::char_turn_towards);
        ASSERT_EQ(turns.size(), r.turns ? 1u : 0u);
        if (r.turns) {
            EXPECT_EQ(turns[0].address("character"), c);
            EXPECT_EQ(turns[0].words({"rate", "target"}), (std::vector<uint32_t>{12, r.towards}));
        }
    }
}

} // namespace ground_probe_test
