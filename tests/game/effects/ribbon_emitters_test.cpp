// Ribbon emitters: the first cycle, the band between two segments, the
// active bit and the dead character, restart, condition and life, the
// owned sound, the message rules of the kinds and the value routines.
#include <gtest/gtest.h>

#include "game/audio/sound_channels.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/modes/object_lists.h"
#include "emitter_fixture.h"

namespace ribbon_emitters_test {

namespace re = game::ribbon_emitter;
namespace ed = game::emitter_data;
using test::Point;

// These tests drive a ribbon emitter through planted routines and read back what it stored. The
// fixture writes a template into the source record, create() turns it into a live emitter, and
// update() runs one frame of it. An emit routine planted in slot 1 notes each call in `pieces`, so
// a test sees the band as a list of points, velocities and times. Template writes count only
// before create(); later changes must be stored in the emitter or the character record.
class RibbonEmitters : public test::EmitterFixture {
protected:
    struct Piece {
        Point a, b, velocity_a, velocity_b;
        float time;
        game::vaddr emitter;
    };

    // The base SetUp must run first, since it prepares the memory that the template writes go to.
    // The ribbon is an edge two units long on joint 4, with points at z 1 and -1, three ticks on
    // and two off. An index of -1 means that no routine is called for that step.
    void SetUp() override {
        EmitterFixture::SetUp();
        set_template(re::owner, character);
        set_template(re::owner_id, character_id);
        set_template(re::joint, 4);
        write_point(source - re::body + re::point_a, {0, 0, 1});
        write_point(source - re::body + re::point_b, {0, 0, -1});
        set_template(re::on_period, 3);
        set_template(re::off_period, 2);
        for (auto index : {re::restart, re::value_routine, re::condition}) set_template(index, -1);
        set_template(re::emit, 1);
        set_template(re::rate, 0.5f);
        // The four points arrive as addresses in r4 to r7 and are read during the call, so a piece
        // keeps the values of that moment. The time and the emitter are the fifth and sixth
        // arguments, counted from 0 as 4 and 5.
        plant_routine(ed::ribbon_emit_routines, 1, [this](uint8_t* r, recomp_context* c) {
            auto p = [&](game::vaddr at) { return point_at(at); };
            pieces.push_back({p(U32(c->r4)), p(U32(c->r5)), p(U32(c->r6)), p(U32(c->r7)),
                              game::arg_float(r, c, 4), game::arg_word(r, c, 5)});
        });
    }

    // Fields carry object offsets, while the template holds the object's bytes from re::body on.
    // Taking re::body off the source address makes the same field names work for both.
    template <typename T, typename V>
    void set_template(game::RecordField<T> field, V v) { game::store(rdram, source - re::body, field, v); }
    template <typename T>
    T get(game::RecordField<T> field) { return game::load(rdram, emitter, field); }

    // The 12 is the extra size asked for behind the payload. A failed ASSERT leaves just this
    // helper, not the test that called it.
    void create() { ASSERT_EQ(U32(call(game::effect_class41_create, source, 12u)), emitter); }
    void update() { call(game::ribbon_emitter_update, emitter); }

    // Pieces add up over updates in the order of the emit calls, so a test that counts a later
    // frame has to clear them first.
    std::vector<Piece> pieces;
};

TEST_F(RibbonEmitters, CreationIsACharacterEffect) {
    // A phase in the template does not survive creation: 77 becomes -2, the negated off period,
    // which makes the first update start a new cycle.
    set_template(re::phase, 77);
    create();
    const auto made = neighbours.calls_to(game::fn::object_create).at(0);
    EXPECT_EQ(made.u32("cls"), 41u);
    EXPECT_EQ(made.u32("group"), 0u);
    EXPECT_EQ(made.u32("size"), 12u + re::payload);
    EXPECT_EQ(made.u32("tag"), 255u);
    EXPECT_EQ(get(re::active), 1u);
    EXPECT_EQ(get(re::phase), -2);
    EXPECT_EQ(get(re::joint), 4);
    // With the object refused, the creator hands back 0 and not an address.
    refuse_objects = true;
    EXPECT_EQ(U32(call(game::effect_class41_create, source, 0u)), 0u);
}

// The first update passes below -(off period) at once: a full on phase
// from the segment where it stands, no band from the spawn point.
TEST_F(RibbonEmitters, FirstUpdateRestartsWithAFullOnPhase) {
    // Joint 4 is moved before the emitter exists, so a band drawn from the spawn point would show
    // up as pieces between x 0 and x 10.
    set_joint(4, {10, 0, 0});
    create();
    update();
    EXPECT_EQ(get(re::phase), 3);
    EXPECT_EQ(point_at(emitter + re::last_a), (Point{10, 0, 1}));
    EXPECT_EQ(point_at(emitter + re::last_b), (Point{10, 0, -1}));
    EXPECT_TRUE(pieces.empty());
    EXPECT_FLOAT_EQ(get(re::accumulator), 0.5f);

    // Three ticks of emission, then the rest, then the next cycle.
    std::vector<int16_t> phases;
    // The phase drops by one tick per update and restarts only once it passes below -2. From 3 it
    // takes six updates to come back to 3, as -2 itself still belongs to the rest.
    for (int i = 0; i < 6; i++) {
        update();
        phases.push_back(get(re::phase));
    }
    EXPECT_EQ(phases, (std::vector<int16_t>{2, 1, 0, -1, -2, 3}));
}

// Accumulator 2.5: two pieces, the first on the last segment, the second
// 1/2.5 of the way to the new one; the segment stops where they reached.
// The joint stretches along z as it moves, so the two ends travel apart and
// each has its own velocity and step.
TEST_F(RibbonEmitters, BandBetweenSegments) {
    // A rate of 0 leaves the accumulator empty during the restart, so the 2.5 of the second update
    // comes from that update alone.
    set_template(re::rate, 0.0f);
    set_frame(1, 0.5f);
    create();
    update();  // the restart places the segment at the origin
    game::store(rdram, emitter, re::rate, 5.0f);  // 5 x 0.5 = 2.5
    // The matrix of joint 4 lies 64 bytes times 4 into the array. It scales z by 3 and moves x by
    // 10, so end a travels from (0, 0, 1) to (10, 0, 3), a path of (10, 0, 2), and end b mirrors
    // it in z.
    test::write_float_matrix(rdram, joints + 64 * 4, test::Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 10, 0, 0, 1});
    update();
    const float f = 1.0f / 2.5f;
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].a, (Point{0, 0, 1}));
    EXPECT_EQ(pieces[0].b, (Point{0, 0, -1}));
    EXPECT_EQ(pieces[1].a, (Point{10 * f, 0, 1 + 2 * f}));
    EXPECT_EQ(pieces[1].b, (Point{10 * f, 0, -1 + -2 * f}));
    EXPECT_EQ(pieces[0].velocity_a, (Point{20, 0, 4}));  // path x 1 / frame time
    EXPECT_EQ(pieces[0].velocity_b, (Point{20, 0, -4}));
    EXPECT_FLOAT_EQ(pieces[0].time, 0.5f);
    // A piece takes 1/2.5 of the 0.5 frame, which is 0.2: the times run 0.5, 0.3, and 0.1 is left
    // for the emitter to keep.
    EXPECT_FLOAT_EQ(pieces[1].time, 0.3f);
    EXPECT_EQ(pieces[0].emitter, emitter);
    // The segment stops after two steps of 0.4, at x 8 and not at 10. The rest of the path belongs
    // to the next frame, so the band has no gap.
    EXPECT_EQ(point_at(emitter + re::last_a), (Point{10 * f + 10 * f, 0, 1 + 2 * f + 2 * f}));
    EXPECT_EQ(point_at(emitter + re::last_b), (Point{10 * f + 10 * f, 0, -1 + -2 * f + -2 * f}));
    EXPECT_FLOAT_EQ(get(re::time), 0.1f);
    EXPECT_FLOAT_EQ(get(re::accumulator), 0.5f);

    // Exactly 1.0 does not emit.
    pieces.clear();
    // Half a piece is left over and 1.0 x 0.5 adds another half, which puts the accumulator
    // exactly on the limit.
    game::store(rdram, emitter, re::rate, 1.0f);
    update();
    EXPECT_TRUE(pieces.empty());
    EXPECT_FLOAT_EQ(get(re::accumulator), 1.0f);
}

TEST_F(RibbonEmitters, ValueRoutineBeforeTheBand) {
    // The routine's result comes back in the float register f0, and the update stores it in the
    // emitter's value.
    plant_routine(ed::ribbon_value_routines, 2, [](uint8_t*, recomp_context* c) { c->f0.fl = 42.0f; });
    set_template(re::value_routine, 2);
    create();
    update();
    EXPECT_EQ(get(re::value), 42.0f);
}

// An update checks the owner's record before the active bit: the reused slot ends even an inactive
// ribbon. Life counts only with the timed flag and must fall below 0, so a life of 0 ends at -1.
// An empty class word ends the ribbon, while 8, the dead character, does not.
TEST_F(RibbonEmitters, WhatEndsARibbon) {
    struct Case {
        const char* name;
        uint32_t class_word;
        uint8_t id;
        bool active;
        int8_t restart, condition;
        uint8_t flags;
        int16_t life;
        bool destroyed;
        int16_t life_after;
    } cases[] = {
        {"alive", 5, character_id, true, -1, -1, 0, 5, false, 5},
        {"dead character keeps it", 8, character_id, true, -1, -1, 0, 5, false, 5},
        {"record emptied", 0, character_id, true, -1, -1, 0, 5, true, 5},
        {"slot reused", 5, 1, false, -1, -1, 0, 5, true, 5},
        {"inactive: no life counted", 5, character_id, false, -1, -1, re::timed, 0, false, 0},
        {"life ran out", 5, character_id, true, -1, -1, re::timed, 0, true, -1},
        {"restart refuses", 5, character_id, true, 0, -1, 0, 5, true, 5},
        {"condition fails", 5, character_id, true, -1, 0, 0, 5, true, 5},
    };
    // Both routines answer 0, which ends the ribbon. The cases reach them through index 0, and -1
    // leaves them out.
    plant_routine(ed::ribbon_restart_routines, 0, 0);
    plant_routine(ed::ribbon_conditions, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_template(re::restart, c.restart);
        set_template(re::condition, c.condition);
        set_template(re::flags, c.flags);
        set_template(re::life, c.life);
        create();
        // Creation sets the active word to 1, so an inactive case has to clear it afterwards.
        if (!c.active) game::store(rdram, emitter, re::active, 0u);
        game::store(rdram, character, game::character_record::class_word, c.class_word);
        game::store(rdram, character, game::character_record::id, c.id);
        neighbours.clear_calls();
        update();
        EXPECT_EQ(destroyed(), c.destroyed);
        EXPECT_EQ(get(re::life), c.life_after);
    }
}

TEST_F(RibbonEmitters, EndingStopsTheOwnedSound) {
    create();
    using Dispatch = std::pair<recomp_func_t*, game::vaddr>;
    for (auto [dispatcher, table] : {Dispatch{game::ribbon_emitter_destroy, ed::ribbon_destroy_routines},
                                     Dispatch{game::ribbon_emitter_free, ed::ribbon_free_routines}}) {
        // Kind 6 has no routine of its own here and is expected to reach that of slot 0, while
        // kind 5 reaches its own.
        const game::vaddr kind0 = plant_routine(table, 0), kind5 = plant_routine(table, 5);
        for (auto [kind, sound, routine] : {std::tuple{uint8_t{5}, uint16_t{0x1234}, kind5},
                                            std::tuple{uint8_t{6}, uint16_t{0}, kind0}}) {
            neighbours.clear_calls();
            game::store(rdram, emitter, re::kind, kind);
            game::store(rdram, emitter, re::sound, sound);
            call(dispatcher, emitter);
            const auto& calls = neighbours.calls();
            // The sound must be stopped before the kind's routine runs, and its handle is cleared.
            // A handle of 0 means no sound, so nothing is stopped and the routine is the single
            // call.
            ASSERT_EQ(calls.size(), sound != 0 ? 2u : 1u);
            if (sound != 0) {
                EXPECT_EQ(calls[0].vram, game::fn::sound_stop.address);
                EXPECT_EQ(calls[0].args[0], sound);
            }
            EXPECT_EQ(calls.back().vram, routine);
            EXPECT_EQ(calls.back().args[0], emitter);
            EXPECT_EQ(get(re::sound), 0);
        }
    }
}

// A message concerns the owner when either the record address or the id byte matches. Message 0
// ends the kinds tried here, 3 clears the active bit for kind 1 but not for kind 2, and 18 ends
// kind 2 but not 0 or 1.
TEST_F(RibbonEmitters, MessagesByKind) {
    constexpr game::vaddr other = game::character_of_slot(5);
    struct Case {
        uint8_t kind, message;
        game::vaddr who;
        uint8_t id;
        bool destroyed;
        uint32_t active_after;
    } cases[] = {
        {1, 0, character, 0, true, 1},  {1, 3, other, character_id, false, 0}, {1, 3, other, 1, false, 1},
        {1, 18, character, 0, false, 1}, {2, 18, character, 0, true, 1},       {2, 0, other, character_id, true, 1},
        {2, 3, character, 0, false, 1},  {0, 0, character, 0, true, 1},        {0, 18, character, 0, false, 1},
        {7, 0, other, character_id, true, 1}, {0, 0, other, 1, false, 1},
    };
    create();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " message " << int{c.message});
        neighbours.clear_calls();
        // Bit 0x10 is set along with the active bit to show that message 3 clears bit 0 alone and
        // leaves the rest of the word.
        game::store(rdram, emitter, re::active, 0x11u);
        game::store(rdram, emitter, re::kind, c.kind);
        call(game::ribbon_emitter_message, emitter, message_about(c.who, c.id), uint32_t{c.message});
        EXPECT_EQ(destroyed(), c.destroyed);
        EXPECT_EQ(get(re::active), 0x10u | c.active_after);
    }
}

// An exchange moves the owner, then the kind's rules run on the same
// message (45 ends no ribbon).
TEST_F(RibbonEmitters, ExchangeFollowsTheOtherCharacter) {
    constexpr game::vaddr other = game::character_of_slot(5);
    create();
    write_u32(message, character);
    write_u32(message + 4, other);
    // Bytes 8 and 9 are the ids that go with the first and second character. The owner is the
    // first, so it takes both the address and the id 31 of the second.
    write_u8(message + 8, character_id);
    write_u8(message + 9, 31);
    call(game::ribbon_emitter_message, emitter, message, 45u);
    EXPECT_EQ(get(re::owner), other);
    EXPECT_EQ(get(re::owner_id), 31);
    EXPECT_FALSE(destroyed());
}

TEST_F(RibbonEmitters, ValueRoutines) {
    create();
    EXPECT_EQ(call(game::ribbon_set_value_one, emitter), 1);
    EXPECT_EQ(get(re::value), 1.0f);

    // The call is already recorded when the fake runs, so back() is the current one. The fake
    // returns its `value` argument, and 1000 x 0.25 gives the 250 in f0.
    neighbours.fake(game::fn::arg5_passthrough, [this](uint8_t*, recomp_context* c) {
        c->r2 = game::reg_of(neighbours.calls_to(game::fn::arg5_passthrough).back().u32("value"));
    });
    write_f32(ed::fixed_value_scale, 0.25f);
    call(game::ribbon_value_fixed, emitter);
    EXPECT_EQ(ctx.f0.fl, 250.0f);
    const auto asked = neighbours.calls_to(game::fn::arg5_passthrough).at(0);
    EXPECT_EQ(asked.u32("not_read_d"), 2000u);
    EXPECT_EQ(asked.u32("value"), 1000u);
}

} // namespace ribbon_emitters_test
