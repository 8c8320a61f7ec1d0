// Joint emitters: creation on a character, the emission rule along the
// travelled path, the three sources, the cutscene rule, life and condition,
// messages and the per-kind destroy and free routines.
#include <gtest/gtest.h>

#include <cmath>

#include "emitter_fixture.h"
#include "game/modes/object_lists.h"
#include "game/screen_globals.h"

namespace joint_emitters_test {

namespace je = game::joint_emitter;
namespace jf = game::joint_emitter_flags;
namespace ed = game::emitter_data;
using test::Point;

// Fixture for emitters attached to a character. Each test edits the creation template, calls
// create, then drives the live record with update and reads it back with get. Template values must
// be set before create, because later changes to the running emitter are made by storing into the
// record at emitter.
class JointEmitters : public test::EmitterFixture {
protected:
    // The default template belongs to character and uses joint 3, spread 2 and rate 0.5. The path
    // width is twice the spread, 4, so every 4 units travelled add 1 to the base of 1 before frame
    // time and rate are applied. EmitterFixture::SetUp must run first, since the stores below
    // write into the memory and use the addresses it provides.
    void SetUp() override {
        EmitterFixture::SetUp();
        set_template(je::owner, character);
        set_template(je::owner_id, character_id);
        set_template(je::joint, 3);
        set_template(je::spread, 2.0f);
        set_template(je::rate, 0.5f);
        // A condition of -1 selects no condition routine, so emitters live on unless a test sets
        // an index of its own.
        set_template(je::condition, -1);
        // The planted routine sits in entry 4 of the emit table, and emit_kind must name the same
        // entry or emitted() would stay at 0.
        emit = plant_routine(ed::joint_emit_routines, 4);
        set_template(je::emit_kind, 4);
    }

    // The template holds only the part of the record from je::body on. Subtracting je::body from
    // source lets the field offsets of the full record address the template too, so fields that
    // lie before je::body must not be set this way.
    template <typename T, typename V>
    void set_template(game::RecordField<T> field, V v) { game::store(rdram, source - je::body, field, v); }
    template <typename T>
    T get(game::RecordField<T> field) { return game::load(rdram, emitter, field); }

    // Returns the address of the new emitter, or 0 when creation is refused. The flags go into the
    // template on every call, so a value set there earlier is overwritten. The arguments 8, 9 and
    // 1 are the payload size, the tag and the group.
    game::vaddr create(uint8_t flags) {
        set_template(je::flags, flags);
        return U32(call(game::joint_effect_create, source, 8u, 9u, 1u));
    }
    void update() { call(game::joint_emitter_update, emitter); }
    // Counts since the last clear_calls, so a test that wants the pieces of one update clears the
    // calls first or takes a difference.
    size_t emitted() { return neighbours.count(emit); }

    game::vaddr emit = 0;
};

// With follow_joint the starting point is the joint's position plus the template's offset: joint x
// 10 and offset x 1 give 11. The inverse width is 1 / (2 + 2) = 0.25.
TEST_F(JointEmitters, CreationOnAJointCharacter) {
    set_joint(3, {10, 20, 30});
    write_f32(source - je::body + je::offset, 1.0f);
    ASSERT_EQ(create(jf::follow_joint), emitter);
    const auto made = neighbours.calls_to(game::fn::object_create);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].u32("cls"), 40u);
    EXPECT_EQ(made[0].u32("group"), 1u);                // group
    EXPECT_EQ(made[0].u32("size"), 8u + je::payload);  // payload behind the record
    EXPECT_EQ(made[0].u32("tag"), 9u);               // tag
    EXPECT_EQ(point_at(emitter + je::last_position), (Point{11, 20, 30}));
    EXPECT_EQ(get(je::flags), jf::follow_joint);
    EXPECT_FLOAT_EQ(get(je::inverse_width), 0.25f);
    EXPECT_EQ(get(je::accumulator), 0.0f);
}

// A refusal over the character returns 0 and also destroys the object already made for the
// emitter. A missing pose is no refusal: the emitter is made with no_trail set. The last case
// passes with an empty character record because an emitter fed by matrices does not check its
// character at creation.
TEST_F(JointEmitters, CreationRefusals) {
    struct Case {
        const char* name;
        uint32_t class_word;
        uint8_t id;
        bool pose;
        uint8_t flags;
        bool made, destroyed;
        uint8_t flags_after;
    } cases[] = {
        {"empty record", 0, character_id, true, jf::follow_joint, false, true, 0},
        {"another character in the slot", 5, 99, true, jf::follow_joint, false, true, 0},
        {"no pose yet: no trail", 5, character_id, false, jf::follow_joint, true, false, jf::follow_joint | jf::no_trail},
        {"matrices: wait for the first draw", 0, 0, true, 0, true, false, jf::no_trail | jf::wait_for_draw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        game::store(rdram, character, game::character_record::class_word, c.class_word);
        game::store(rdram, character, game::character_record::id, c.id);
        // Idle bits of 0xF stand for a character without a pose, 0 for one whose joints can be
        // read.
        game::store(rdram, character, game::character_record::idle_bits, c.pose ? 0 : 0xF);
        EXPECT_EQ(create(c.flags), c.made ? emitter : 0u);
        EXPECT_EQ(destroyed(), c.destroyed);
        if (c.made) {
            EXPECT_EQ(get(je::flags), c.flags_after);
        }
    }
    refuse_objects = true;
    EXPECT_EQ(create(jf::follow_joint), 0u);
}

// At rest (distance 0) with rate 0.5 and frame time 1 the accumulator
// reaches exactly 1.0 on the second tick, which does not emit: pieces
// come on the third, fifth and seventh.
TEST_F(JointEmitters, AtRestHalfRateEmitsEverySecondTick) {
    create(jf::follow_position);
    std::vector<size_t> per_update;
    for (int i = 0; i < 7; i++) {
        const size_t before = emitted();
        update();
        per_update.push_back(emitted() - before);
    }
    EXPECT_EQ(per_update, (std::vector<size_t>{0, 0, 1, 0, 1, 0, 1}));
    // The accumulator runs 0.5, 1.0, 1.5 and drops to 0.5 with the piece on the third tick. From
    // there it repeats every two ticks, so 0.5 is left after the seventh.
    EXPECT_FLOAT_EQ(get(je::accumulator), 0.5f);
}

// A fast point fills the accumulator to its cap of 7: six pieces leave,
// and the strict test keeps the last 1.0 for the next update.
TEST_F(JointEmitters, FastPointIsCapped) {
    set_template(je::rate, 1000.0f);
    create(jf::follow_position);
    // This update already emits, because at rest (0 + 1) x 1 x 1000 is far above the cap. The
    // calls are therefore cleared before the update under test.
    update();
    set_character_position({500, 0, 0});
    neighbours.clear_calls();
    update();
    EXPECT_EQ(emitted(), 6u);
    EXPECT_FLOAT_EQ(get(je::accumulator), 1.0f);
}

// Each piece: t along the path back, then r1..r3 jitter by ±spread; the
// routine gets the point, the vector back and the emitter.
TEST_F(JointEmitters, PieceAtARandomPointOfThePath) {
    set_template(je::rate, 1.0f);
    create(jf::follow_position);
    // At rest with rate 1 the accumulator reaches exactly 1.0 and nothing leaves. That 1.0 is the
    // first term of the sum in the next update.
    update();
    set_character_position({4, 8, -4});
    draws().clear();
    draws().script_unit({0.25f, 0.0f, 0.5f, 1.0f});
    neighbours.clear_calls();
    update();  // distance 9.8: accumulator 1 + 3.45, four pieces
    const auto calls = neighbours.calls_to(emit);
    ASSERT_EQ(calls.size(), 4u);
    // The vector back is (-4, -8, 4). For each axis the point is now + back x t + spread - 2 x
    // spread x r, so x is 4 - 4 x 0.25 + 2 - 4 x 0 = 5. The draws 0, 0.5 and 1 put the jitter at
    // +2, 0 and -2, both ends and the middle of its range.
    EXPECT_FLOAT_EQ(std::bit_cast<float>(calls[0].args[0]), 4 - 1 + 2 - 0);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(calls[0].args[1]), 8 - 2 + 2 - 2);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(calls[0].args[2]), -4 + 1 + 2 - 4);
    // The routine takes seven words: the first four arrive in registers and the rest on the stack,
    // so the vector back is split after its x.
    EXPECT_EQ(calls[0].args[3], game::float_bits(-4));
    EXPECT_EQ(calls[0].stack[0], game::float_bits(-8));
    EXPECT_EQ(calls[0].stack[1], game::float_bits(4));
    EXPECT_EQ(calls[0].stack[2], emitter);
    // Four draws for each of the four pieces: one for the place on the path and three for the
    // jitter.
    EXPECT_EQ(draws().order(), std::string(16, 'R'));
    EXPECT_EQ(point_at(emitter + je::last_position), (Point{4, 8, -4}));
}

// Values at which the rule's written order tells its groupings apart:
// spread 0.7, rate 1.7, frame time 0.7 and |d| = √8.75 fill
// ((|d| / (2 spread) + 1) × frame time) × rate = 3.7043340, where the rate
// grouped with the frame time gives 3.7043343 and no frame time 5.2919059;
// the first piece's x, 7.1 + -1.5 t + spread - 2 spread r1 at t 0.55 and r1
// 0.9, is 5.7149992 left to right, 5.7149997 and 5.7150002 grouped otherwise.
TEST_F(JointEmitters, EmissionRuleInItsWrittenOrder) {
    const float spread = 0.7f, rate = 1.7f, dt = 0.7f, t = 0.55f, r1 = 0.9f;
    set_template(je::spread, spread);
    set_template(je::rate, rate);
    set_frame(1, dt);
    create(jf::follow_position);
    const Point now{7.1f, 2.0f, -3.0f};
    set_character_position(now);
    write_point(emitter + je::last_position, {now.x - 1.5f, now.y + 2.5f, now.z + 0.5f});
    // Storing the whole flag byte clears no_trail. With that bit set the update would ignore the
    // position written above and the distance would be 0.
    game::store(rdram, emitter, je::flags, jf::follow_position);  // the last position stands
    draws().clear();
    draws().script_unit({t, r1, 0.25f, 0.75f});
    neighbours.clear_calls();
    update();
    const float w = 1.0f / (spread + spread), distance = std::sqrt(1.5f * 1.5f + 2.5f * 2.5f + 0.5f * 0.5f);
    const float filled = (w * distance + 1.0f) * dt * rate;
    ASSERT_EQ(emitted(), 3u);
    // The three subtractions stay separate because the accumulator loses 1.0 per piece, and the
    // comparison is of exact bits: 3.704 passes 2.704 and 1.704 and ends near 0.704.
    EXPECT_EQ(game::float_bits(get(je::accumulator)), game::float_bits(filled - 1.0f - 1.0f - 1.0f));
    EXPECT_EQ(neighbours.calls_to(emit)[0].args[0], game::float_bits(now.x + -1.5f * t + spread - 2 * spread * r1));
}

// An empty table entry does not stop the emission loop. The accumulator of 2.5 still pays for two
// pieces, and each draws its place on the path but none of the three jitter values, hence two
// draws instead of eight. Changing this would shift the random sequence for everything drawn
// later.
TEST_F(JointEmitters, WithoutAnEmitRoutineOnlyThePlaceIsDrawn) {
    write_u32(ed::joint_emit_routines + 4 * 4, 0);
    set_template(je::rate, 2.5f);
    create(jf::follow_position);
    draws().clear();
    update();
    EXPECT_EQ(draws().order(), "RR");
    EXPECT_FLOAT_EQ(get(je::accumulator), 0.5f);
}

// During a scene an emitter with idle_in_cutscene still fills its accumulator and pays for its
// pieces, but makes no draws and calls no routine. The 3.5 falls to 0.5 as three pieces are
// dropped, so no burst is saved up for the end of the scene.
TEST_F(JointEmitters, CutsceneDropsPieces) {
    set_template(je::rate, 3.5f);
    create(jf::follow_position | jf::idle_in_cutscene);
    write_u8(game::character_frame::scene_running, 1);
    draws().clear();
    update();
    EXPECT_EQ(emitted(), 0u);
    EXPECT_EQ(draws().order(), "");
    EXPECT_FLOAT_EQ(get(je::accumulator), 0.5f);
    write_u8(game::character_frame::scene_running, 0);
    update();
    // 0.5 left over plus 3.5 makes 4.0. Three pieces leave, and the strict test holds back the
    // last 1.0.
    EXPECT_EQ(emitted(), 3u);
}

// Source mode 3: nothing until the first draw, then the matrix of the
// frame's parity.
TEST_F(JointEmitters, MatrixSourceWaitsForTheFirstDraw) {
    // The two matrices are 64 bytes apart, so joints 0 and 1 of the fixture serve as the odd and
    // the even matrix. Their opposite positions show which one was read.
    set_template(je::matrix_odd, joints);
    set_template(je::matrix_even, joints + 64);
    set_joint(0, {1, 2, 3});
    set_joint(1, {-1, -2, -3});
    set_template(je::rate, 2.5f);
    create(0);
    draws().clear();
    // While wait_for_draw is set the update leaves before the accumulator is filled, so the wait
    // builds up no pieces.
    update();
    EXPECT_EQ(draws().order(), "");
    EXPECT_EQ(get(je::accumulator), 0.0f);
    // The draw routine hands back its first argument unchanged. Its effect here is to clear
    // wait_for_draw; no_trail stays for the next update to use up.
    EXPECT_EQ(U32(call(game::joint_emitter_draw, 0x80100000u, emitter, 0u)), 0x80100000u);
    EXPECT_EQ(get(je::flags), jf::no_trail);
    write_u8(game::frame_parity, 1);
    update();
    EXPECT_EQ(point_at(emitter + je::last_position), (Point{1, 2, 3}));
    // The first update with a valid position clears no_trail, so later updates measure from a real
    // last position.
    EXPECT_EQ(get(je::flags), 0);
    write_u8(game::frame_parity, 0);
    update();
    EXPECT_EQ(point_at(emitter + je::last_position), (Point{-1, -2, -3}));
}

// The same emitter serves all four cases, since destruction is only recorded and the record stays
// usable. Either an unsuitable class word or a different id ends it: the id catches a slot that is
// in use again by someone else.
TEST_F(JointEmitters, FollowedCharacterChecks) {
    create(jf::follow_joint);
    struct Case {
        const char* name;
        uint32_t class_word;
        uint8_t id;
        bool destroyed;
    } cases[] = {{"empty record", 0, character_id, true},
                 {"character died", 8, character_id, true},
                 {"slot reused", 5, 42, true},
                 {"still there", 5, character_id, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours.clear_calls();
        game::store(rdram, character, game::character_record::class_word, c.class_word);
        game::store(rdram, character, game::character_record::id, c.id);
        update();
        EXPECT_EQ(destroyed(), c.destroyed);
    }
}

// Flags 0x01 and 0x02 together: creation checks the character, updates
// follow its position and never check it.
TEST_F(JointEmitters, PositionBeforeJoint) {
    // Joint and character stand at different points, so the last position tells which source each
    // step read.
    set_joint(3, {9, 9, 9});
    set_character_position({5, 6, 7});
    create(jf::follow_position | jf::follow_joint);
    EXPECT_EQ(point_at(emitter + je::last_position), (Point{9, 9, 9}));
    game::store(rdram, character, game::character_record::class_word, 0u);
    update();
    EXPECT_FALSE(destroyed());
    EXPECT_EQ(point_at(emitter + je::last_position), (Point{5, 6, 7}));
}

// Lost pose: the life runs on, but the emitter waits for the pose and its
// first update after it leaves no trail.
TEST_F(JointEmitters, LostPoseHoldsADueDeath) {
    set_template(je::life, 1);
    set_template(je::rate, 1.5f);
    set_joint(3, {0, 0, 0});
    create(jf::follow_joint | jf::timed);
    game::store(rdram, character, game::character_record::idle_bits, 0x0F);
    // Two ticks pass in one frame, taking the life from 1 to -1. The death is due but is held back
    // while the pose is missing.
    set_frame(2, 1.0f);
    update();
    EXPECT_FALSE(destroyed());
    EXPECT_EQ(get(je::life), -1);
    EXPECT_EQ(get(je::flags) & jf::no_trail, jf::no_trail);

    game::store(rdram, character, game::character_record::idle_bits, 0);
    set_joint(3, {100, 0, 0});
    draws().clear();
    // One piece also shows that the accumulator was not filled during the wait, as 1.5 + 1.5 would
    // have given two. Had the jump of 100 counted as a path, the accumulator would have hit its
    // cap and six pieces would have left.
    update();  // no trail: the base rate only, 1.5 → one piece at the new point
    EXPECT_EQ(emitted(), 1u);
    EXPECT_EQ(neighbours.calls_to(emit)[0].args[3], game::float_bits(0));
    EXPECT_TRUE(destroyed());  // after it emitted
}

TEST_F(JointEmitters, ConditionEndsALivingEmitter) {
    // The last argument is what the planted routine returns: 1 keeps the emitter, 0 ends it.
    const game::vaddr keep = plant_routine(ed::joint_conditions, 1, 1), end = plant_routine(ed::joint_conditions, 2, 0);
    set_template(je::condition, 1);
    create(jf::follow_position);
    update();
    EXPECT_EQ(neighbours.count(keep), 1u);
    EXPECT_FALSE(destroyed());
    game::store(rdram, emitter, je::condition, int8_t{2});
    update();
    EXPECT_EQ(neighbours.calls_to(end)[0].args[0], emitter);
    EXPECT_TRUE(destroyed());

    // A death by life does not ask the condition.
    neighbours.clear_calls();
    // With timed set and a life of 0 the death is already due. Condition 2 would also end the
    // emitter, so the count of one destroy shows that the two paths do not both run.
    game::store(rdram, emitter, je::flags, jf::follow_position | jf::timed);
    game::store(rdram, emitter, je::life, int16_t{0});
    update();
    EXPECT_EQ(neighbours.count(end), 0u);
    EXPECT_EQ(neighbours.count(game::fn::object_destroy), 1u);
}

// Messages 0 and 17 match the owner by address or by id, so another address with the same id still
// ends the emitter. Message 17 does so for kind 5 but not for kind 4. Message 22 goes by the
// address and ignores a matching id, and message 26 leaves the emitter alone even when both match.
TEST_F(JointEmitters, Messages) {
    constexpr game::vaddr other = game::character_of_slot(5);
    struct Case {
        uint8_t message;
        game::vaddr who;
        uint8_t id;
        uint8_t kind;
        bool destroyed;
    } cases[] = {
        {0, character, 0, 0, true},     {0, other, character_id, 0, true}, {0, other, 1, 0, false},
        {3, character, 0, 0, true},     {3, other, 1, 0, false},
        {17, character, 0, 5, true},    {17, other, character_id, 5, true}, {17, character, 0, 4, false},
        {22, character, 0, 0, true},    {22, other, character_id, 0, false},
        {26, character, character_id, 0, false},
    };
    create(jf::follow_position);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << int{c.message} << " kind " << int{c.kind});
        neighbours.clear_calls();
        game::store(rdram, emitter, je::kind, c.kind);
        call(game::joint_emitter_message, emitter, message_about(c.who, c.id), uint32_t{c.message});
        EXPECT_EQ(destroyed(), c.destroyed);
    }
}

// The message holds two character addresses at 0 and 4 and their ids at 8 and 9. An emitter owned
// by the second takes over the first together with its id 11. Both fields must change together,
// because the check on a followed character compares the id with the one in the record.
TEST_F(JointEmitters, ExchangedCharactersAreFollowed) {
    constexpr game::vaddr other = game::character_of_slot(5);
    create(jf::follow_position);
    write_u32(message, other);
    write_u32(message + 4, character);
    write_u8(message + 8, 11);
    write_u8(message + 9, 12);
    call(game::joint_emitter_message, emitter, message, 45u);
    EXPECT_EQ(get(je::owner), other);
    EXPECT_EQ(get(je::owner_id), 11);
    EXPECT_FALSE(destroyed());
}

// Kind 9 uses its own table entry, while kind 10 falls back to entry 0 instead of reading past it.
// The same rule is checked for the destroy and the free table.
TEST_F(JointEmitters, DestroyAndFreeGoByKind) {
    create(jf::follow_position);
    using Dispatch = std::pair<recomp_func_t*, game::vaddr>;
    for (auto [dispatcher, table] : {Dispatch{game::joint_emitter_destroy, ed::joint_destroy_routines},
                                     Dispatch{game::joint_emitter_free, ed::joint_free_routines}}) {
        const game::vaddr kind0 = plant_routine(table, 0), kind9 = plant_routine(table, 9);
        for (auto [kind, expected] : {std::pair{uint8_t{9}, kind9}, std::pair{uint8_t{10}, kind0}}) {
            neighbours.clear_calls();
            game::store(rdram, emitter, je::kind, kind);
            call(dispatcher, emitter, 0x1234u);
            ASSERT_EQ(neighbours.count(expected), 1u) << int{kind};
            EXPECT_EQ(neighbours.calls()[0].args[0], emitter);
            EXPECT_EQ(neighbours.calls()[0].args[1], 0x1234u);  // passed through
        }
    }
    // These two wrappers do not look at the kind: one passes the emitter on to be retired, the
    // other to be unlinked and freed.
    call(game::destroy_retire_wrap, emitter);
    call(game::destroy_free_wrap_b, emitter);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_retire).at(0).address("object"), emitter);
    EXPECT_EQ(neighbours.calls_to(game::fn::object_unlink_free).at(0).address("object"), emitter);
}

} // namespace joint_emitters_test
