// Tracked-point emitters: the first update, the condition and life order,
// the caller's template, owner messages and the typed spawner.
#include <gtest/gtest.h>

#include "game/fire_effects/char_effect_sets.h"
#include "game/modes/object_lists.h"
#include "emitter_fixture.h"

namespace tracked_emitters_test {

namespace te = game::tracked_emitter;
namespace tf = game::tracked_emitter_flags;
namespace ed = game::emitter_data;
using test::Point;

// Builds a template of the emitter at source and a tracked point at (1, 2, 3), so each test sets
// only the fields it is about. Updates go through the real routine, while the planted emit routine
// counts the pieces.
class TrackedPointEmitters : public test::EmitterFixture {
protected:
    static constexpr game::vaddr tracked = 0x80640000;  // x, y, z floats

    void SetUp() override {
        EmitterFixture::SetUp();
        // The template starts with the addresses of the three coordinates, not their values. That
        // is why a test can move the point after creation just by writing to tracked again.
        for (uint32_t axis = 0; axis < 3; axis++) write_u32(source + 4 * axis, tracked + 4 * axis);
        write_point(tracked, {1, 2, 3});
        set_template(te::spread, 1.0f);
        set_template(te::rate, 1.5f);
        set_template(te::condition, -1);
        // The index planted here and the emit_kind stored below must agree, or the updates would
        // not reach the recorder that the tests count.
        emit = plant_routine(ed::tracked_emit_routines, 2);
        set_template(te::emit_kind, 2);
    }

    // The template holds the record only from te::body on, so subtracting te::body lets the
    // record's own field offsets address it: a field at te::body lands exactly at source.
    template <typename T, typename V>
    void set_template(game::RecordField<T> field, V v) { game::store(rdram, source - te::body, field, v); }
    template <typename T>
    T get(game::RecordField<T> field) { return game::load(rdram, emitter, field); }

    // Overwrites the template's flags on each call, because the creator writes its first-update
    // flag back into them. Returns the emitter's address, or 0 when no object could be made.
    game::vaddr create(uint8_t flags) {
        set_template(te::flags, flags);
        return U32(call(game::effect_class42_create, source, 4u, 9u, 1u));
    }
    void update() { call(game::tracked_emitter_update, emitter); }

    game::vaddr emit = 0;
};

// The first update records the point and nothing else; the caller's
// template keeps the flag the creator set in it.
TEST_F(TrackedPointEmitters, FirstUpdateOnlyRecordsThePoint) {
    ASSERT_EQ(create(0), emitter);
    const auto made = neighbours.calls_to(game::fn::object_create);
    EXPECT_EQ(made.at(0).u32("cls"), 42u);
    EXPECT_EQ(made.at(0).u32("size"), 4u + te::payload);
    EXPECT_EQ(made.at(0).u32("tag"), 9u);
    EXPECT_EQ(read_u8(source - te::body + te::flags), tf::first_update);
    EXPECT_EQ(point_at(emitter + te::last_position), (Point{1, 2, 3}));
    EXPECT_FLOAT_EQ(get(te::inverse_width), 0.5f);

    // The move of 4 comes before the first update on purpose: the accumulator must still be 0
    // afterwards, so this distance is recorded but gives no pieces.
    write_point(tracked, {5, 2, 3});
    draws().clear();
    update();
    EXPECT_EQ(draws().order(), "");
    EXPECT_EQ(get(te::accumulator), 0.0f);
    EXPECT_EQ(get(te::flags), 0);
    EXPECT_EQ(point_at(emitter + te::last_position), (Point{5, 2, 3}));

    update();  // at rest now: 1.5 → one piece
    ASSERT_EQ(neighbours.count(emit), 1u);
    EXPECT_EQ(neighbours.calls_to(emit)[0].stack[2], emitter);

    refuse_objects = true;
    // The successful create left first_update in the template. Clearing it lets the last check
    // show that a refused creation writes nothing back.
    set_template(te::flags, 0);
    EXPECT_EQ(U32(call(game::effect_class42_create, source, 0u, 0u, 0u)), 0u);
    EXPECT_EQ(read_u8(source - te::body + te::flags), 0);  // untouched on failure
}

TEST_F(TrackedPointEmitters, ConditionBeforeEmissionLifeAfter) {
    const game::vaddr fails = plant_routine(ed::tracked_conditions, 0, 0);
    set_template(te::condition, 0);
    create(tf::has_condition);
    call(game::tracked_emitter_update, emitter);  // first update
    // With 5 already stored, an update that reached emission would give pieces at once, so the
    // empty draw order shows that the failing condition ended the update first.
    game::store(rdram, emitter, te::accumulator, 5.0f);
    draws().clear();
    neighbours.clear_calls();
    update();
    EXPECT_EQ(neighbours.calls_to(fails).size(), 1u);
    EXPECT_TRUE(destroyed());
    EXPECT_EQ(draws().order(), "");
    EXPECT_EQ(point_at(emitter + te::last_position), (Point{1, 2, 3}));

    // The condition index without the flag is not asked; a life running out
    // ends the emitter after it emitted.
    neighbours.clear_calls();
    // Replaces the whole flag byte, which drops has_condition while the condition index stays 0,
    // still naming the failing routine.
    game::store(rdram, emitter, te::flags, tf::timed);
    game::store(rdram, emitter, te::life, int16_t{0});
    update();
    EXPECT_EQ(neighbours.count(fails), 0u);
    EXPECT_EQ(neighbours.count(emit), 6u);  // 5 + 1.5
    EXPECT_TRUE(destroyed());
}

// At frame time 0.7 and rate 1.7 a move of 4 fills (4 / 2 + 1) × 0.7 × 1.7
// = 3.5699999, where the rate grouped with the frame time gives 3.5700002
// and no frame time 5.1.
TEST_F(TrackedPointEmitters, RuleScalesByTheFrameTime) {
    set_template(te::rate, 1.7f);
    create(0);
    update();  // the first update only records the point
    set_frame(1, 0.7f);
    write_point(tracked, {5, 2, 3});
    neighbours.clear_calls();
    update();
    EXPECT_EQ(neighbours.count(emit), 3u);
    // Compared by bits because EXPECT_FLOAT_EQ accepts a difference of four ULPs. The two
    // groupings lie one ULP apart near 3.57, which becomes four near the remainder of 0.57, so
    // both would pass.
    EXPECT_EQ(game::float_bits(get(te::accumulator)),
              game::float_bits((0.5f * 4.0f + 1.0f) * 0.7f * 1.7f - 1.0f - 1.0f - 1.0f));
}

TEST_F(TrackedPointEmitters, OwnerMessagesOnlyInModeOne) {
    create(0);
    // Mode 2 shows that the mode is compared with 1 and not merely tested for being nonzero.
    for (auto [mode, forwarded] : {std::pair{uint8_t{1}, true}, std::pair{uint8_t{2}, false}, std::pair{uint8_t{0}, false}}) {
        neighbours.clear_calls();
        game::store(rdram, emitter, te::message_mode, mode);
        call(game::tracked_emitter_message, emitter, message, 45u);
        const auto calls = neighbours.calls_to(game::fn::trail_spray_message);
        // The cast makes a failure print the mode as a number, since a uint8_t would be streamed
        // as a character.
        ASSERT_EQ(calls.size(), forwarded ? 1u : 0u) << int{mode};
        if (forwarded) {
            EXPECT_EQ(calls[0].address("emitter"), emitter);
            EXPECT_EQ(calls[0].address("data"), message);
            EXPECT_EQ(calls[0].u32("code"), 45u);
        }
    }
}

TEST_F(TrackedPointEmitters, TypedSpawner) {
    write_f32(ed::spawned_spread, 3.0f);
    write_f32(ed::spawned_rate, 0.75f);
    // The coordinates go in as three separate addresses. 0xFFFFFF9C is -100 as a signed word and
    // must arrive in the 16-bit life field with its sign.
    const gpr made = call(game::type_spawn_class42, tracked, tracked + 4, tracked + 8, 0xFFFFFF9Cu, 6u, 1u);
    EXPECT_EQ(U32(made), emitter);
    const auto create = neighbours.calls_to(game::fn::object_create).at(0);
    EXPECT_EQ(create.u32("group"), 1u);
    // No extra bytes are added here, unlike the 4 that create() asks for on top of the payload.
    EXPECT_EQ(create.u32("size"), te::payload);
    EXPECT_EQ(create.u32("tag"), 6u);
    EXPECT_EQ(get(te::spread), 3.0f);
    EXPECT_EQ(get(te::rate), 0.75f);
    EXPECT_EQ(get(te::life), -100);
    EXPECT_EQ(get(te::flags), tf::timed | tf::has_condition | tf::first_update);
    EXPECT_EQ(get(te::emit_kind), ed::spawned_emit_kind);
    EXPECT_EQ(get(te::message_mode), te::no_messages);
    EXPECT_EQ(get(te::condition), -1);
    EXPECT_EQ(point_at(emitter + te::last_position), (Point{1, 2, 3}));
}

} // namespace tracked_emitters_test
