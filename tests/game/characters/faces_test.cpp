// Expressions, idle actions and the hit reaction of a player.
#include <gtest/gtest.h>

#include <functional>

#include "game/audio/music_tracks.h"
#include "game/characters/anim_state.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/expressions.h"
#include "game/characters/idle_actions.h"
#include "game/characters/player_life.h"
#include "game/chardraw/attachments.h"
#include "game/emitters/drip_emitters.h"
#include "game/gfx/leaf_maths.h"
#include "life_fixture.h"

namespace faces_test {

using game::vaddr;
using game::Vec3;
using namespace test;
namespace id = game::idle_data;

// The fixture builds a small expression table by hand: four ten-byte records reached through the
// type info, with a faked variant selection so that a test can switch the variant by assigning one
// member.
class Expressions : public LifeFixture {
protected:
    static constexpr vaddr records = 0x80590000;

    void SetUp() override {
        LifeFixture::SetUp();
        // The lambda reads the member at call time, so assigning variant in the middle of a test
        // takes effect with the next call.
        neighbours.fake(game::fn::char_list_selected, [this](uint8_t*, recomp_context* c) { c->r2 = variant; });
        // The records are found by the selected variant's type; type 0's
        // and type 5's share them.
        c = character(3, 0);
        // Bytes 0x3B and 0x3C are the type's default face bytes, 7 and 8. They stand in wherever a
        // record has 0 for its own face byte, as record 1 does for the first and record 3 for
        // both.
        const vaddr info = type_info(0);
        write_u8(info + 0x3B, 7);
        write_u8(info + 0x3C, 8);
        // Four records: eyes, face frame and timer, attach set, scale, face bytes.
        const uint8_t rows[4][10] = {{0, 0, 1, 5, 0, 0, 0, 0, 0, 0},
                                     {2, 3, 4, 6, 1, 0, 0, 2, 0, 9},
                                     {1, 1, 5, 7, 0, 0, 0, 0, 3, 4},
                                     {4, 4, 6, 8, 2, 0, 0, 1, 0, 0}};
        // Bytes 0 and 1 of a record are the eyes, 2 the face frame, 3 its timer, 4 the attach set,
        // 7 the scale, and 8 and 9 the face bytes. No two records share a face frame or a timer,
        // so these values tell which record was applied.
        for (uint32_t i = 0; i < 4; i++) {
            for (uint32_t k = 0; k < 10; k++) write_u8(records + 10 * i + k, rows[i][k]);
        }
        // The record pointer sits 8 bytes before the type info and the table's size 4 bytes before
        // it. The size is in bytes: 40 / 10 gives the count of four that the refusal tests rely
        // on.
        for (vaddr i : {info, type_info(5)}) {
            write_u32(i - 8, records);
            write_u32(i - 4, 40);
        }
        // Set numbers in the records start at 1, so set 1 is the first entry, 21, and 0 means no
        // set.
        write_bytes(game::expression_data::attach_sets, {21, 22, 23, 24, 25});
    }
    // Makes a request through the real rules: expression, priority, time and an optional face
    // timer. A face timer of 0 falls back on the record's own.
    void set(uint32_t e, uint32_t p, uint32_t t, uint32_t f = 0) { call(game::char_set_expression, c, e, p, t, f); }
    // Writes the current expression, its priority and its remaining time straight into the
    // character, past the request rules, so a row can start from any state.
    void expression(uint8_t e, uint8_t p, uint16_t t) {
        game::store(rdram, c, cr::expression, e);
        game::store(rdram, c, cr::expression_mode, p);
        game::store(rdram, c, cr::expression_time, t);
    }
    uint8_t current() { return game::load(rdram, c, cr::expression); }

    vaddr c = 0;
    // The value that the faked variant selection hands back.
    uint32_t variant = 0;
};

TEST_F(Expressions, RequestsByNumberPriorityAndTime) {
    struct Row {
        const char* what;
        uint8_t current, priority, base;
        uint16_t time;
        uint32_t e, p, t;
        uint8_t expected;
    };
    // Columns are the current expression with its priority, base and remaining time, then the
    // request, then the expression expected afterwards. Priority 2 loses to a timed 2 or 3 and
    // wins over 1; priority 3 wins over 3. The current one also gives way to a weak request once
    // its time is 0 or when it is the base itself.
    const Row rows[] = {
        {"a number equal to the count is refused", 0, 0, 0, 0, 4, 3, 0xFFFF, 0},
        {"priority 2 against a timed priority 2", 1, 2, 0, 50, 2, 2, 10, 1},
        {"priority 2 against a timed priority 3", 1, 3, 0, 50, 2, 2, 10, 1},
        {"priority 3 always replaces", 1, 3, 0, 50, 2, 3, 10, 2},
        {"priority 2 over a lower one", 1, 1, 0, 50, 2, 2, 10, 2},
        {"a run-out expression gives way", 1, 3, 0, 0, 2, 1, 10, 2},
        {"the base itself gives way to any priority", 1, 3, 1, 50, 2, 1, 10, 2},
        {"the current number restarts", 1, 3, 0, 50, 1, 1, 90, 1},
    };
    for (const Row& row : rows) {
        expression(row.current, row.priority, row.time);
        game::store(rdram, c, cr::base_expression, row.base);
        set(row.e, row.p, row.t);
        EXPECT_EQ(current(), row.expected) << row.what;
    }
    // This is the last row's result: priority 1 is below the running 3, but naming the current
    // expression again is accepted and replaces the 50 left with 90.
    EXPECT_EQ(game::load(rdram, c, cr::expression_time), 90) << "restarted with the new time";
}

TEST_F(Expressions, TheSameRequestChangesNothing) {
    set(1, 1, 100);
    // 99 is in none of the records, so if the repeated request applied its record again the frame
    // would go back to 4.
    game::store(rdram, c, cr::face_frame, 99);
    neighbours.clear_calls();
    set(1, 1, 100);
    EXPECT_EQ(game::load(rdram, c, cr::face_frame), 99);
    EXPECT_TRUE(neighbours.calls_to(game::fn::char_face_attach).empty());
    EXPECT_TRUE(neighbours.calls_to(game::fn::char_remove_attachments).empty());
}

// The face attach is handed every record's set and scale and tests them
// itself; only variant 0's list gives a set to remove.
TEST_F(Expressions, ARecordSetsTheFaceAndHandsItsAttachSetToTheFaceAttach) {
    set(1, 1, 100, 0);
    // The record's eye numbers are stored with 10 added: 2 and 3 become 12 and 13.
    EXPECT_EQ(game::load(rdram, c, cr::eye_a), 12);
    EXPECT_EQ(game::load(rdram, c, cr::eye_b), 13);
    EXPECT_EQ(game::load(rdram, c, cr::face_frame), 4);
    EXPECT_EQ(game::load(rdram, c, cr::face_frame_timer), 6) << "the record's timer when the request gives none";
    EXPECT_EQ(game::load(rdram, c, cr::face_a), 7) << "the type's default";
    EXPECT_EQ(game::load(rdram, c, cr::face_b), 9);
    auto attached = calls_to(game::fn::char_face_attach);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].address("character"), c);
    EXPECT_EQ(attached[0].u32("face"), 1u);
    EXPECT_EQ(attached[0].u32("speed"), 2u) << "the scale value";

    set(3, 3, 100, 11);
    // Here the request brings its own face timer, so 11 is used and not the 8 from record 3.
    EXPECT_EQ(game::load(rdram, c, cr::face_frame_timer), 11);
    EXPECT_EQ(game::load(rdram, c, cr::face_a), 7);
    EXPECT_EQ(game::load(rdram, c, cr::face_b), 8) << "the type's second default";
    const auto removed = calls_to(game::fn::char_remove_attachments);
    // One removal in two requests. Leaving expression 0 had no set to take away, while leaving
    // expression 1 removes its set 1.
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].u32("set"), 21u) << "set 1 of the list";

    // A record without a set, and a face frame already shown: its timer stays.
    neighbours.clear_calls();
    // Frame 1 is what record 0 shows, so the next request finds its frame in place already. The
    // timer then keeps 99, although the request asks for 12.
    game::store(rdram, c, cr::face_frame, 1);
    game::store(rdram, c, cr::face_frame_timer, 99);
    set(0, 3, 100, 12);
    attached = calls_to(game::fn::char_face_attach);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{attached[0].u32("face"), attached[0].u32("speed")}), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(game::load(rdram, c, cr::face_frame_timer), 99);

    // Type 5's info points at the same records, so the sets and scales handed on are unchanged.
    // What differs is that this variant has no list of sets, and nothing is removed.
    variant = 5;
    neighbours.clear_calls();
    set(1, 3, 100);
    set(3, 3, 100);
    attached = calls_to(game::fn::char_face_attach);
    ASSERT_EQ(attached.size(), 2u) << "the face attach judges the variant";
    EXPECT_EQ((std::vector<uint32_t>{attached[0].u32("face"), attached[1].u32("face")}), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ((std::vector<uint32_t>{attached[0].u32("speed"), attached[1].u32("speed")}), (std::vector<uint32_t>{2, 1}));
    EXPECT_TRUE(calls_to(game::fn::char_remove_attachments).empty());
}

// The count of a type-150 character is type 150's own; the records stay
// its variant's. A character without a type has none.
TEST_F(Expressions, TheCountComesFromTheVariantExceptForType150) {
    const vaddr info150 = type_info(150);
    write_u32(info150 - 8, records);
    // 20 bytes are two records, a count that differs from the four of variant 5, so the result
    // shows whose size was read.
    write_u32(info150 - 4, 20);
    variant = 5;
    EXPECT_EQ(game::fn::char_expression_count(rdram, &ctx, game::ptr(c)), 4u);
    game::store(rdram, c, cr::type, 150);
    EXPECT_EQ(game::fn::char_expression_count(rdram, &ctx, game::ptr(c)), 2u);
    // Index 3 lies beyond type 150's own count of 2 and still gives 3 x 10 = 30 bytes into the
    // variant's table. The lookup does no check against the count, so a caller has to do that
    // first.
    EXPECT_EQ(game::fn::char_expression_record(rdram, &ctx, game::ptr(c), 3u), records + 30) << "variant 5's fourth record";
    game::store(rdram, c, cr::type, 255);
    EXPECT_EQ(game::fn::char_expression_count(rdram, &ctx, game::ptr(c)), 0u);
}

TEST_F(Expressions, ResetReturnsToTheBaseAndClearsTheEyeShapesItSet) {
    // A base other than 0 shows that the reset goes to the stored base and not simply to the first
    // expression.
    game::store(rdram, c, cr::base_expression, 2);
    set(1, 12, 50);
    game::store(rdram, c, cr::eyelid_a, 1);
    call(game::char_reset_expression, c);
    EXPECT_EQ(current(), 2) << "forced over a timed priority 12";
    // Record 2 has the timer 7 and the reset asks for 10, so a 10 here proves that the reset
    // passes its own value.
    EXPECT_EQ(game::load(rdram, c, cr::face_frame_timer), 10) << "the reset's own face timer";
    EXPECT_EQ(game::load(rdram, c, cr::expression_mode), 0);
    EXPECT_EQ(game::load(rdram, c, cr::expression_time), 0);
    // Record 2 names eye 1 for both eyes, which would be stored as 11. The zeros show that the
    // eyes are cleared after the base expression is applied; in the opposite order the record
    // would put them back.
    EXPECT_EQ(game::load(rdram, c, cr::eye_a), 0);
    EXPECT_EQ(game::load(rdram, c, cr::eye_b), 0);
    EXPECT_EQ(game::load(rdram, c, cr::eyelid_a), 0);

    // Setting a base also changes the face at once, unlike clearing it, which the next test
    // covers.
    call(game::char_set_base_expression, c, 0u);
    EXPECT_EQ(current(), 0);
}

TEST_F(Expressions, OnlyVariantZeroHasAttachSetsAndClearingTheBaseChangesNoFace) {
    const vaddr count = 0x805A0000;
    for (const uint32_t v : {0u, 1u}) {
        variant = v;
        // Preset to 99 because both outcomes write the count: 5 for variant 0 and 0 for the other.
        // Without it, a count left unwritten could pass as the 0.
        write_u32(count, 99);
        const vaddr list = game::fn::char_expression_attach_sets(rdram, &ctx, game::ptr(c), game::into(count));
        EXPECT_EQ(list, v == 0 ? game::expression_data::attach_sets : 0u) << v;
        EXPECT_EQ(read_u32(count), v == 0 ? 5u : 0u) << v;
        // The count pointer may be null, and the list returned has to be the same with and without
        // it.
        EXPECT_EQ(game::fn::char_expression_attach_sets(rdram, &ctx, game::ptr(c), nullptr), list) << "without a count";
    }
    expression(2, 0, 0);
    game::store(rdram, c, cr::base_expression, 3);
    game::fn::char_clear_base_expression(rdram, &ctx, game::into(c));
    // The base goes back to 0 while the shown expression stays 2, so the two fields disagree until
    // something resets the face.
    EXPECT_EQ(game::load(rdram, c, cr::base_expression), 0);
    EXPECT_EQ(current(), 2) << "the face changes at the next reset";
}

TEST_F(Expressions, ForcingLeavesPriorityAndTime) {
    // Priority 2 with 40 left would turn away an ordinary request of equal priority. Forcing goes
    // past that check and leaves both values as they were.
    expression(0, 2, 40);
    call(game::char_expression_force, c, 2u, 0u);
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(game::load(rdram, c, cr::expression_mode), 2);
    EXPECT_EQ(game::load(rdram, c, cr::expression_time), 40);
    // The face timer passed was 0, so record 2's own 7 applies, the same fallback as in an
    // ordinary request.
    EXPECT_EQ(game::load(rdram, c, cr::face_frame_timer), 7);
    // Forcing skips the priority rules but not the range check: expression 4 equals the count and
    // changes nothing.
    call(game::char_expression_force, c, 4u, 0u);
    EXPECT_EQ(current(), 2) << "beyond the count";
}

TEST_F(Expressions, IdleForBlinkingAndEyeMeshes) {
    expression(0, 0, 0);
    EXPECT_EQ(U32(call(game::char_expression_is_idle, c)), 1u);
    expression(21, 0, 0);
    EXPECT_EQ(U32(call(game::char_expression_is_idle, c)), 1u) << "variant 0, expression 21";
    // Expression 3 is not idle for variant 0, and the same expression is idle for variant 82 just
    // below. The answer thus depends on the pair, and life 0 overrides both.
    expression(3, 0, 0);
    EXPECT_EQ(U32(call(game::char_expression_is_idle, c)), 0u);
    variant = 82;
    EXPECT_EQ(U32(call(game::char_expression_is_idle, c)), 1u);
    game::store(rdram, c, cr::life, 0);
    EXPECT_EQ(U32(call(game::char_expression_is_idle, c)), 0u) << "never while dead";

    struct Row {
        uint8_t a, b;
        uint32_t mask;
    };
    // Three types share the same eye mesh choice, so every row runs for all of them; type 71
    // afterwards stands for the types that are left out.
    for (const uint8_t type : {uint8_t{15}, uint8_t{70}, uint8_t{76}}) {
        game::store(rdram, c, cr::type, type);
        // Each mask is the six bits of 0x7E less two. For eyes 15 and 11 that is 0x7E without 0x08
        // and 0x40, which is 0x36, and with the bit that was there before the flags read 0x136.
        for (const Row& row : {Row{15, 11, 0x7E & ~0x08u & ~0x40u}, Row{0, 1, 0x7E & ~0x10u & ~0x02u},
                               Row{3, 10, 0x7E & ~0x04u & ~0x02u}, Row{10, 15, 0x7E & ~0x04u & ~0x20u}}) {
            // Bit 0x100 lies outside the eye bits and has to survive. Writing the whole word again
            // also keeps one row's mask from leaking into the next.
            game::store(rdram, c, cr::part_flags, 0x100);
            game::store(rdram, c, cr::eye_a, row.a);
            game::store(rdram, c, cr::eye_b, row.b);
            call(game::char_face_parts_select, c);
            EXPECT_EQ(game::load(rdram, c, cr::part_flags), 0x100u | row.mask) << int(type) << ": " << int(row.a) << "," << int(row.b);
        }
    }
    game::store(rdram, c, cr::type, 71);
    game::store(rdram, c, cr::part_flags, 0x100);
    call(game::char_face_parts_select, c);
    EXPECT_EQ(game::load(rdram, c, cr::part_flags), 0x100u) << "other types keep their mask";
}

// Prepares player 0 for the idle routines: its state, a clock of two ticks a frame and two small
// candidate sets. The sequence, look and hit tests build on the same set-up.
class IdleActions : public LifeFixture {
protected:
    void SetUp() override {
        LifeFixture::SetUp();
        p = player(0);
        s = state_of(p);
        // Choosing an action, stepping it and taking a hit are called without a character argument
        // and work on the current slot, so the player has to be current.
        slot_is_current(0);
        // Two ticks a frame make counters that run in ticks distinguishable from those that drop
        // by one a frame, such as the forced countdown.
        write_u32(game::character_frame::frame_ticks, 2);
        // Set 1: actions 5, 6, 7, 8; action lists for 5 and 17.
        const vaddr set = 0x80590000;
        // Sets 0 and 1 point at the same four actions, so phase 1 and phase 2 choices draw from
        // one known list unless a test changes it.
        write_bytes(set, {5, 6, 7, 8});
        write_u32(id::candidate_sets + 4, set);
        write_u8(id::set_lengths + 1, 4);
        write_u32(id::candidate_sets, set);
        write_u8(id::set_lengths, 4);
    }
    void history(std::initializer_list<uint8_t> h) { write_bytes(s + ps::recent_hit_kinds.offset, h); }
    // Five entries are the whole history, newest first; a push moves the older ones back and the
    // last ones fall off.
    std::vector<uint8_t> history() {
        std::vector<uint8_t> h;
        for (uint32_t i = 0; i < 5; i++) h.push_back(read_u8(s + ps::recent_hit_kinds.offset + i));
        return h;
    }
    // Runs one choice and reads back the action number it stored. An action of 0 means that no
    // sequence is running.
    uint8_t chosen() {
        call(game::player_idle_choose);
        return game::load(rdram, s, ps::hit_sequence_kind);
    }
    vaddr p = 0, s = 0;
};

TEST_F(IdleActions, ForcedActionsAndTheFallbackToAction0) {
    // A countdown above 0 makes the forced action apply, ahead of the phase and its wait.
    game::store(rdram, p, cr::forced_idle_count, 5);
    game::store(rdram, p, cr::forced_idle, 30);
    EXPECT_EQ(chosen(), 30);
    // 33 is just past the highest action the choice accepts, so the forced number is dropped and
    // action 0 is what remains.
    game::store(rdram, p, cr::forced_idle, 33);
    EXPECT_EQ(chosen(), 0) << "above 32 nothing is a candidate";
}

TEST_F(IdleActions, TheHistoryPushesPairsAndFallsBackToItsOlderHalf) {
    history({1, 2, 3, 4, 9});
    call(game::player_hit_kind_push, 17u, s + ps::recent_hit_kinds.offset);
    // Actions 17 and 18 count as a pair: pushing 17 puts 18 in front of it, and the two oldest
    // entries, 4 and 9, fall off.
    EXPECT_EQ(history(), (std::vector<uint8_t>{18, 17, 1, 2, 3}));
    call(game::player_hit_kind_push, 18u, s + ps::recent_hit_kinds.offset);
    // Pushing 18 adds the pair the other way round, 17 first, again with the partner in front. The
    // push does not look for duplicates, so 18 now appears twice.
    EXPECT_EQ(history(), (std::vector<uint8_t>{17, 18, 18, 17, 1}));

    // Every candidate of set 1 was played lately: the older half of them
    // (8 and 7, oldest first) may be picked; with random 0 it is 8, which
    // leaves its old place and goes to the front.
    write_u8(s + ps::idle_phase, 1);
    // Three actions have been played in phase 1, so this choice completes the phase and the state
    // is expected to be in phase 2 at the end.
    game::store(rdram, s, ps::idle_phase_count, 3);
    // 1000 ticks are well past the wait of phase 1, which is at most 60 plus a small random part;
    // below the wait the candidate would be action 0.
    write_u16(s + ps::reaction_ticks.offset, 1000);
    history({5, 6, 7, 8, 0});
    EXPECT_EQ(chosen(), 8);
    // Asked whether the player is at the surface at depth 0, whatever else.
    ASSERT_EQ(calls(game::fn::char_water_state_match), 1u);
    EXPECT_EQ(calls_to(game::fn::char_water_state_match)[0].words({"surface", "depth", "near_surface", "motion", "swim"}),
              (std::vector<uint32_t>{0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    // 8 was taken out of the fourth place before it went to the front. Without that step it would
    // stand in the history twice and push the trailing 0 out.
    EXPECT_EQ(history(), (std::vector<uint8_t>{8, 5, 6, 7, 0}));
    EXPECT_EQ(game::load(rdram, s, ps::idle_phase), 2);
}

TEST_F(IdleActions, CandidateListsHoldAtMostThirtyNineBytes) {
    namespace fn = game::fn;
    // The list and its count are separate words, 0x100 apart, so neither can be overwritten by the
    // other's accesses within the range tested.
    const vaddr list = 0x805A0000, count = 0x805A0100;
    struct Row {
        const char* what;
        bool whole_set;
        uint32_t before;
        std::vector<uint8_t> appended;
    };
    // The limit is on the total: 38 + 1 and 35 + 4 both end at 39 and fit, while 36 + 4 = 40 does
    // not. In that case none of the set's bytes are added, so a set goes in whole or not at all.
    const Row rows[] = {
        {"one byte to the 39th", false, 38, {9}},
        {"no 40th byte", false, 39, {}},
        {"set 1 up to the 39th byte", true, 35, {5, 6, 7, 8}},
        {"set 1 does not fit from 36", true, 36, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each position gets a value of its own, and 48 bytes reach beyond the limit of 39, so a
        // changed byte before or after the appended part can be seen.
        for (uint32_t i = 0; i < 48; i++) write_u8(list + i, static_cast<uint8_t>(100 + i));
        write_u32(count, r.before);
        if (r.whole_set) {
            fn::idle_list_add_set(rdram, &ctx, game::into(list), game::into(count), 1);
        } else {
            fn::idle_list_add(rdram, &ctx, game::into(list), game::into(count), 9);
        }
        EXPECT_EQ(read_u32(count), r.before + r.appended.size());
        for (uint32_t i = 0; i < r.before; i++) ASSERT_EQ(read_u8(list + i), 100 + i) << "the list before stays";
        for (uint32_t i = 0; i < r.appended.size(); i++) EXPECT_EQ(read_u8(list + r.before + i), r.appended[i]);
        // The byte after the new end still holds its pattern value. In the refused rows this is
        // the very place where the first byte would have gone.
        EXPECT_EQ(read_u8(list + r.before + r.appended.size()), 100 + r.before + r.appended.size()) << "nothing past it";
    }
}

TEST_F(IdleActions, TheWaitByPhaseIsCutToNothingInRoom49AfterTheFirst) {
    neighbours.fake(game::fn::rand_u32, 125u);  // 125 % 60 = 5, 125 % 30 = 5
    struct Row {
        int32_t room;
        uint8_t phase;
        uint32_t ticks;
    };
    // Phase 0 waits 180 + 5 = 185 ticks, phase 1 60 + 5 = 65 and phase 2 just the random 5. Room
    // 49 drops the wait to 0 for phases 1 and 2, random part included, and leaves phase 0 alone.
    for (const Row& r : {Row{12, 0, 185}, Row{12, 1, 65}, Row{12, 2, 5}, Row{49, 0, 185}, Row{49, 1, 0}, Row{49, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << "room " << r.room << " phase " << int{r.phase});
        write_u32(game::current_room, static_cast<uint32_t>(r.room));
        EXPECT_EQ(game::fn::player_idle_wait_time(rdram, &ctx, r.phase), r.ticks);
    }
}

// The wait, the phase step, the filter and the forgetting are the routines'
// own: a replacement of any of them decides the choice.
TEST_F(IdleActions, TheChoiceAsksItsWaitPhaseFilterAndForgetRoutines) {
    namespace fn = game::fn;
    const vaddr recent = s + ps::recent_hit_kinds.offset;
    // 500 is a wait that the real routine would not give for phase 2, so the switch between 499
    // and 500 ticks below has to come from this answer.
    neighbours.fake(fn::player_idle_wait_time, 500u);
    neighbours.fake_all(fn::player_idle_phase_update, fn::idle_history_forget);
    neighbours.fake(fn::rand_u32, 3u);
    std::vector<uint8_t> offered;
    // The candidates are read while the call is running, because the list is in the caller's frame
    // and may be gone afterwards. The answer 7 and 6 is unrelated to what was offered in the first
    // case, so a choice of 6 can only come from the filter's output.
    neighbours.fake(fn::idle_candidates_filter, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall asked = neighbours.last(fn::idle_candidates_filter);
        offered.clear();
        for (uint32_t i = 0; i < asked.u32("count"); i++) offered.push_back(game::read_u8(r, asked.address("candidates") + i));
        EXPECT_EQ(asked.address("history"), recent);
        game::write_u8(r, asked.address("out"), 7);
        game::write_u8(r, asked.address("out") + 1, 6);
        game::write_u32(r, asked.address("out_count"), 2);
        c->r2 = 1;  // fell back on the history
    });
    game::store(rdram, s, ps::idle_phase, 2);
    // One tick short of the wait: the single candidate is action 0, the phase is not stepped, and
    // the choice still takes entry 3 % 2 = 1 of the filter's output, which is 6.
    game::store(rdram, s, ps::reaction_ticks, 499);
    EXPECT_EQ(chosen(), 6) << "the one candidate 0 is the filter's to judge too";
    EXPECT_EQ(neighbours.calls_to(fn::player_idle_wait_time).at(0).u32("phase"), 2u);
    EXPECT_EQ(offered, std::vector<uint8_t>{0});
    EXPECT_EQ(calls(fn::player_idle_phase_update), 0u);

    neighbours.clear_calls();
    // Exactly at the wait counts as waited long enough. Now the phase routine is asked and set 1
    // is offered.
    game::store(rdram, s, ps::reaction_ticks, 500);
    EXPECT_EQ(chosen(), 6) << "index 3 % 2 of what the filter kept";
    EXPECT_EQ(calls(fn::player_idle_phase_update), 1u);
    EXPECT_EQ(offered, (std::vector<uint8_t>{5, 6, 7, 8})) << "set 1 in phase 2";
    // The filter reported that it had to fall back on the history, so the chosen action must be
    // removed from its old place. The arguments show that it is the chosen 6 that gets forgotten,
    // not the first of the kept ones.
    ASSERT_EQ(calls(fn::idle_history_forget), 1u);
    const test::DeclaredCall forget = calls_to(fn::idle_history_forget)[0];
    EXPECT_EQ((std::vector<uint32_t>{forget.u32("action"), forget.address("history")}), (std::vector<uint32_t>{6, recent}));
}

// The candidate list is built in the choice's frame by the two list
// routines, one count word for both: what they write is what is filtered.
TEST_F(IdleActions, TheCandidatesAreAddedByTheListRoutines) {
    namespace fn = game::fn;
    // A wait of 0 is over at once, so the phase's sets are offered without any ticks having
    // passed.
    neighbours.fake(fn::player_idle_wait_time, 0u);
    neighbours.fake(fn::player_idle_phase_update);
    neighbours.fake(fn::player_idle_look_target, 1u);
    neighbours.fake(fn::rand_u32, 0u);
    // Stands in for both list routines: it takes the length from the count word, writes behind it
    // and stores the new length, so two calls in a row extend one list.
    const auto append = [](uint8_t* r, vaddr list, vaddr count, std::initializer_list<uint8_t> bytes) {
        uint32_t n = game::read_u32(r, count);
        for (uint8_t b : bytes) game::write_u8(r, list + n++, b);
        game::write_u32(r, count, n);
    };
    // Adds 100 to the value so the byte differs from any real action. If the choice wrote
    // candidates itself, without this routine, the offered list would show the plain number.
    neighbours.fake(fn::idle_list_add, [&](uint8_t* r, recomp_context* c) {
        append(r, U32(c->r4), U32(c->r5), {static_cast<uint8_t>(100 + (U32(c->r6) & 0xFF))});
    });
    // Two bytes per set, 60 and 70 plus the set number, so the offered list shows which sets were
    // added and in which order: 61, 71, 63, 73.
    neighbours.fake(fn::idle_list_add_set, [&](uint8_t* r, recomp_context* c) {
        const uint8_t set = static_cast<uint8_t>(U32(c->r6));
        append(r, U32(c->r4), U32(c->r5), {static_cast<uint8_t>(60 + set), static_cast<uint8_t>(70 + set)});
    });
    std::vector<uint8_t> offered;
    vaddr offered_at = 0;
    neighbours.fake(fn::idle_candidates_filter, [&](uint8_t* r, recomp_context* c) {
        const test::DeclaredCall asked = neighbours.last(fn::idle_candidates_filter);
        offered_at = asked.address("candidates");
        offered.clear();
        for (uint32_t i = 0; i < asked.u32("count"); i++) offered.push_back(game::read_u8(r, offered_at + i));
        // Gives back the last candidate offered, so the chosen action proves that the filter saw
        // the complete list: 73 is the second byte of set 3.
        game::write_u8(r, asked.address("out"), offered.empty() ? 0 : offered.back());
        game::write_u32(r, asked.address("out_count"), 1);
        c->r2 = 0;
    });
    // Phase 2 after four actions with a look target: sets 1 and 3.
    game::store(rdram, s, ps::idle_phase, 2);
    // Four actions played in phase 2, together with the faked look target, bring in set 3 next to
    // set 1.
    game::store(rdram, s, ps::idle_phase_count, 4);
    EXPECT_EQ(chosen(), 73);
    EXPECT_EQ(offered, (std::vector<uint8_t>{61, 71, 63, 73}));
    const auto sets = calls_to(fn::idle_list_add_set);
    ASSERT_EQ(sets.size(), 2u);
    for (const auto& added : sets) {
        // Both sets go into the same list at the address the filter is given, so there is no
        // second buffer that would have to be copied.
        EXPECT_EQ(added.address("list"), offered_at);
        EXPECT_EQ(added.address("count"), sets[0].address("count")) << "one count word";
    }
    EXPECT_EQ((std::vector<uint32_t>{sets[0].u32("set"), sets[1].u32("set")}), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(calls(fn::idle_list_add), 0u);

    // Request bit 1: action 3, one byte.
    neighbours.clear_calls();
    write_u8(id::idle_requests, 2);
    EXPECT_EQ(chosen(), 103);
    ASSERT_EQ(calls(fn::idle_list_add), 1u);
    EXPECT_EQ(calls_to(fn::idle_list_add)[0].u32("value"), 3u);
    EXPECT_EQ(calls_to(fn::idle_list_add)[0].address("list"), offered_at);
    EXPECT_EQ(offered, (std::vector<uint8_t>{103}));
}

// Event 13 goes to both broadcasts with the notice {character, id byte}.
TEST_F(IdleActions, TheAnnouncementTellsBothBroadcastsWhoItIsAbout) {
    namespace fn = game::fn;
    game::store(rdram, p, cr::id, uint8_t{0x2D});
    std::vector<std::vector<uint32_t>> told;
    // Makes a recorder for one broadcast that notes which one it was, the character, the id byte
    // and the event. The notice is read inside the call, while the sender's copy is sure to exist.
    const auto record = [&](uint32_t which) {
        return [&told, which](uint8_t* r, recomp_context* c) {
            const vaddr notice = U32(c->r4);
            told.push_back({which, game::read_u32(r, notice), game::read_u8(r, notice + 4), U32(c->r5) & 0xFF});
        };
    };
    neighbours.fake(fn::broadcast_event_pair, record(1));
    neighbours.fake(fn::broadcast_event, record(2));
    call(game::char_event13_announce, p);
    // One shared list for both recorders makes the order part of the check, which separate call
    // lists would not show.
    EXPECT_EQ(told, (std::vector<std::vector<uint32_t>>{{1, p, 0x2D, 13}, {2, p, 0x2D, 13}})) << "the pair first";

    // The forced countdown drops by one a frame, whatever the ticks.
    game::store(rdram, p, cr::forced_idle_count, 5);
    call(game::player_state_tick, p);
    EXPECT_EQ(game::load(rdram, p, cr::forced_idle_count), 4);
}

TEST_F(IdleActions, TheCandidatesComeFromRequestsTheSpecialWaitTheWaitTimeOrASetByStateAndRoom) {
    // Sets 2 to 10 hold one action each, 40 + the set; sets 0 and 1 start
    // with 5 (random 0 picks the first fresh candidate).
    const vaddr sets = 0x80592000;
    // After this loop an action from 42 to 50 names its set directly: 47 means set 7. A single
    // entry per set means that the random pick inside the set has no influence.
    for (uint8_t set = 2; set <= 10; set++) {
        write_u8(sets + set, static_cast<uint8_t>(40 + set));
        write_u32(id::candidate_sets + 4 * set, sets + set);
        write_u8(id::set_lengths + set, 1);
    }
    struct Row {
        const char* what;
        // Changes applied on top of the common state, so a row states just what makes its case
        // different.
        std::function<void()> arrange;
        uint16_t idle_time;
        uint8_t action;
        // Shows which request bits are used up. The first row posts bits 0 and 1 and both are gone
        // after action 3; room 49 leaves its bits in place, while bit 2 in another room is cleared
        // without an effect.
        uint8_t requests_after;
    };
    // Several rows leave more than one rule able to apply, and the result shows the order: a
    // request comes before the special wait, a held weapon redirects the special wait to set 5,
    // and room 49 goes ahead of request bit 0.
    const Row rows[] = {
        {"request bit 1: action 3", [this] { write_u8(id::idle_requests, 2 | 1); }, 1000, 3, 0},
        {"a special wait below 121: action 11", [this] { game::store(rdram, s, ps::special_wait, int16_t{5}); }, 120, 11, 0},
        {"a special wait at 121: action 12", [this] { game::store(rdram, s, ps::special_wait, int16_t{5}); }, 121, 12, 0},
        {"a special wait with a weapon: the weapon's set",
         [this] { game::store(rdram, s, ps::special_wait, int16_t{5}); game::store(rdram, s, ps::action_kind, 9); }, 1000, 45, 0},
        {"life 1: action 0", [this] { game::store(rdram, p, cr::life, 1); }, 1000, 0, 0},
        {"an attached effect: action 0", [this] { neighbours.fake(game::fn::char_water_state_match, 1); }, 1000, 0, 0},
        {"phase 0 before its 180 ticks: action 0", [] {}, 179, 0, 0},
        {"phase 0 after them: phase 1's set 0", [] {}, 180, 5, 0},
        {"idle flag bit 9: set 2", [this] { game::store(rdram, p, cr::idle_flags, 0x200); }, 1000, 42, 0},
        {"weapon 35: set 9", [this] { game::store(rdram, s, ps::action_kind, 35); }, 1000, 49, 0},
        {"weapon 22: set 10", [this] { game::store(rdram, s, ps::action_kind, 22); }, 1000, 50, 0},
        {"an attachment of kind 23: set 6",
         [this] {
             // Only the character's first attachment of set 23 is there.
             neighbours.fake(game::fn::char_find_attachment, [this](uint8_t*, recomp_context* x) {
                 const test::DeclaredCall asked = neighbours.last(game::fn::char_find_attachment);
                 // Answers for this character and its first attachment of set 23 and for no other
                 // question, so asking for another set or index finds nothing and the row fails.
                 const bool there = asked.address("character") == p && asked.words({"set", "n"}) == std::vector<uint32_t>{23, 0};
                 x->r2 = there ? 0x80593000u : 0u;
             });
         },
         1000, 46, 0},
        {"room 49: set 7", [this] { write_u32(game::current_room, 49); write_u8(id::idle_requests, 1); }, 1000, 47, 1},
        {"room 49 with request bit 2: set 8", [this] { write_u32(game::current_room, 49); write_u8(id::idle_requests, 4); }, 1000,
         48, 4},
        {"type 150: set 2", [this] { game::store(rdram, p, cr::type, 150); }, 1000, 42, 0},
        {"room 58: set 2", [this] { write_u32(game::current_room, 58); }, 1000, 42, 0},
        {"request bit 0: set 4", [this] { write_u8(id::idle_requests, 1); }, 1000, 44, 0},
        {"request bit 2 elsewhere: cleared, the phase's set", [this] { write_u8(id::idle_requests, 4); }, 1000, 5, 0},
        {"phase 2 after four actions with a look target: set 3 too",
         [this] {
             game::store(rdram, s, ps::idle_phase, 2);
             game::store(rdram, s, ps::idle_phase_count, 4);
             // All of set 1 is in the history, which leaves set 3's single action 43 as the one
             // fresh candidate.
             history({5, 6, 7, 8, 0});
             neighbours.fake(game::fn::player_idle_look_target, 1);
         },
         0, 43, 0},
    };
    // Remembered because one row changes the type to 150, and the rows after it need the original.
    const uint8_t type = game::load(rdram, p, cr::type);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The whole player state is cleared word by word, so a phase, history, weapon or wait left
        // by one row cannot decide the next.
        for (uint32_t i = 0; i < ps::size; i += 4) write_u32(s + i, 0);
        game::store(rdram, p, cr::life, 6);
        game::store(rdram, p, cr::type, type);
        game::store(rdram, p, cr::idle_flags, 0);
        write_u32(game::current_room, 12);
        write_u8(id::idle_requests, 0);
        neighbours.fake(game::fn::char_water_state_match, 0);
        neighbours.fake(game::fn::char_find_attachment, 0u);
        neighbours.fake(game::fn::player_idle_look_target, 0);
        neighbours.clear_calls();
        // The row's changes come after the defaults and after clear_calls, so they replace the
        // plain fakes set just above and the calls counted belong to this choice.
        row.arrange();
        // Written after arrange so that the row's idle time holds whatever arrange did to the
        // state.
        game::store(rdram, s, ps::reaction_ticks, row.idle_time);
        EXPECT_EQ(chosen(), row.action);
        EXPECT_EQ(read_u8(id::idle_requests), row.requests_after);
        // Action 12 ends the special wait: the wait and the idle time both go to 0 and the arrival
        // of event 13 is announced. Action 11, below 121 ticks, is not checked for this.
        if (row.action == 12) {
            EXPECT_EQ(game::load(rdram, s, ps::special_wait), 0);
            EXPECT_EQ(game::load(rdram, s, ps::reaction_ticks), 0);
            EXPECT_EQ(calls(game::fn::broadcast_event_pair), 1u) << "event 13";
        }
    }
}

TEST_F(IdleActions, TheIdleTuneCyclesOnRisingEdgesAndStopsOnFalling) {
    const vaddr list = 0x80591000;
    // Action 5 plays step 1 and then step 2; the 0 ends the list.
    write_bytes(list, {1, 2, 0});
    write_u32(id::step_lists + 4 * 5, list);
    // A step record is 8 bytes and byte 6 holds its effect bits. Bit 2 (0x04) is the tune: step 1
    // has it and step 2 does not, so moving between them makes one rising and one falling edge.
    write_u8(id::steps + 8 * 1 + 6, 0x04);
    write_u8(id::steps + 8 * 2 + 6, 0x00);
    game::store(rdram, s, ps::hit_sequence_kind, 5);
    std::vector<uint32_t> tunes;
    // Four rounds for three tunes, so the fourth shows the cycle starting over at 21.
    for (int round = 0; round < 4; round++) {
        game::store(rdram, s, ps::hit_sequence_step, 0);
        call(game::player_idle_step_effects, p);
        game::store(rdram, s, ps::hit_sequence_step, 1);
        call(game::player_idle_step_effects, p);
    }
    // The calls are gathered after all rounds, so the order of the tunes is checked together with
    // their number.
    for (const auto& call : calls_to(game::fn::music_crossfade)) tunes.push_back(call.u32("id"));
    EXPECT_EQ(tunes, (std::vector<uint32_t>{21, 22, 23, 21}));
    for (const auto& call : calls_to(game::fn::music_crossfade)) {
        EXPECT_EQ(call.words({"old_id", "mode"}), (std::vector<uint32_t>{0, 0})) << "at once, nothing faded";
    }
    ASSERT_EQ(calls(game::fn::music_stop), 4u);
    // The tune that is stopped is the one that was started on the rising edge, although the next
    // one in the cycle would already be 22.
    EXPECT_EQ(calls_to(game::fn::music_stop)[0].u32("id"), 21u);
    EXPECT_EQ(calls_to(game::fn::music_stop)[0].u32("mode"), 0u);
}

TEST_F(IdleActions, StepEffectsActOnTheirRisingAndFallingEdges) {
    const vaddr list = 0x80591000, anim = 0x80591100;
    write_bytes(list, {1, 2, 0});
    write_u32(id::step_lists + 4 * 5, list);
    // 0x1B sets bits 0, 1, 3 and 4 and leaves out bit 2, the tune. Step 2 has no bits, so moving
    // to it lets every effect fall at once.
    write_u8(id::steps + 8 * 1 + 6, 0x1B);
    write_u8(id::steps + 8 * 2 + 6, 0x00);
    game::store(rdram, s, ps::hit_sequence_kind, 5);
    game::store(rdram, p, cr::anim_state, anim);
    game::store(rdram, anim, game::anim_state::frame_count, 40.0f);
    game::store(rdram, anim, game::anim_state::frame, 3.0f);
    // The current track picks its level from a table with 64 bytes per track, so track 2 reads at
    // offset 128.
    write_u8(id::audio_track, 2);
    write_u32(id::audio_levels + 64 * 2, 8192);
    // Bit 8 is set beforehand to show that the effect adds and later removes bit 0 without
    // touching the other flags.
    game::store(rdram, p, cr::idle_flags, 0x100);
    // Rising: bit 0 sets the flag, bit 1 posts the request; bit 4 makes the
    // frame follow the audio level.
    call(game::player_idle_step_effects, p);
    EXPECT_EQ(game::load(rdram, p, cr::idle_flags), 0x101);
    ASSERT_EQ(calls(game::fn::sound_post_request), 1u);
    EXPECT_EQ(calls_to(game::fn::sound_post_request)[0].u32("kind"), 1u);
    EXPECT_EQ(calls_to(game::fn::sound_post_request)[0].u32("value"), 0u);
    // Clearing the request and stopping the voice belong to the falling edge, so neither may
    // happen on the rising one.
    EXPECT_EQ(calls(game::fn::music_clear_event_flag) + calls(game::fn::sound_stop_character_voice), 0u);
    // The frame went from 3 to 30 of 40 because of the level 8192; the animation's own progress
    // had no part in it.
    EXPECT_EQ(game::load(rdram, anim, game::anim_state::frame), 30.0f);
    // A negative level leaves the frame.
    write_u32(id::audio_levels + 64 * 2, 0xFFFFFFFFu);
    call(game::player_idle_step_effects, p);
    EXPECT_EQ(game::load(rdram, anim, game::anim_state::frame), 30.0f);
    // The step and its bits are the same as in the last call. The effects stay on, but the post
    // happens once, on the edge, and not in every frame.
    EXPECT_EQ(calls(game::fn::sound_post_request), 1u) << "no edge, nothing again";
    // Falling: the flag clears, the request goes, bit 3 stops the voice.
    game::store(rdram, s, ps::hit_sequence_step, 1);
    call(game::player_idle_step_effects, p);
    EXPECT_EQ(game::load(rdram, p, cr::idle_flags), 0x100);
    ASSERT_EQ(calls(game::fn::music_clear_event_flag), 1u);
    EXPECT_EQ(calls_to(game::fn::music_clear_event_flag)[0].u32("value"), 1u);
    ASSERT_EQ(calls(game::fn::sound_stop_character_voice), 1u);
    // The stored bits now match step 2, so a further call would see no edge.
    EXPECT_EQ(game::load(rdram, s, ps::idle_effects), 0);
}

TEST_F(IdleActions, TheIdleTimeSaturatesAndAScenesFramesClearTheIdle) {
    game::store(rdram, s, ps::reaction_mark, 1);
    // 0xFFFC plus the frame's 2 ticks is 0xFFFE. Another 2 would overflow 16 bits and come out as
    // 0, which would look like a player who has just moved.
    game::store(rdram, s, ps::reaction_ticks, 0xFFFC);
    call(game::player_state_tick, p);
    EXPECT_EQ(game::load(rdram, s, ps::reaction_ticks), 0xFFFE);
    call(game::player_state_tick, p);
    EXPECT_EQ(game::load(rdram, s, ps::reaction_ticks), 0xFFFE) << "never wraps";

    game::store(rdram, s, ps::hit_sequence_kind, 5);
    game::store(rdram, s, ps::idle_phase, 2);
    // A running scene ends the idle completely: the time, the current action and the phase all
    // return to 0, so the waiting starts from the beginning after the scene.
    write_u8(game::character_frame::scene_running, 1);
    call(game::player_state_tick, p);
    EXPECT_EQ(game::load(rdram, s, ps::reaction_ticks), 0);
    EXPECT_EQ(game::load(rdram, s, ps::hit_sequence_kind), 0);
    EXPECT_EQ(game::load(rdram, s, ps::idle_phase), 0);

    // The wait runs in ticks and stops at 0: 3 - 2 = 1, then 1 - 2 is held at 0 and not stored as
    // -1. It also runs while the scene flag is still set.
    game::store(rdram, s, ps::special_wait, int16_t{3});
    call(game::player_state_tick, p);
    EXPECT_EQ(game::load(rdram, s, ps::special_wait), 1);
    call(game::player_state_tick, p);
    EXPECT_EQ(game::load(rdram, s, ps::special_wait), 0);
    // The total over both ticks is one, so event 13 belongs to the tick on which the wait reaches
    // 0.
    EXPECT_EQ(calls(game::fn::broadcast_event_pair), 1u) << "event 13 once the wait runs out";
}

TEST_F(IdleActions, TheStandAnimationFollowsTheTypeOfTheLinkedCharacter) {
    struct Row {
        uint8_t link, linked_type;
        uint32_t anim;
        float blend;
    };
    // Links from 100 up name a character by slot: 105 is slot 5. The rows with 0 and 99 fall below
    // that and get the plain stand, animation 15 with blend 3, even though slot 5 holds a known
    // type. The last row is a type without an animation of its own, which gets 0xD8.
    const Row rows[] = {{0, 0, 15, 3}, {99, 0x57, 15, 3}, {105, 0x57, 0x115, 4}, {105, 0x89, 0x1FA, 4}, {105, 0x8C, 0x1A5, 4},
                        {105, 0xA8, 0x1AF, 4}, {105, 0xA9, 0x1AF, 4}, {105, 0xBA, 0x1FA, 4}, {105, 0x10, 0xD8, 4}};
    for (const Row& r : rows) {
        neighbours.clear_calls();
        character(5, r.linked_type);
        // If the slot were worked out one too low, this character's type would give 0x115 in every
        // linked row.
        character(4, 0x57);  // slot 4 (link 104) never counts
        game::store(rdram, p, cr::link, r.link);
        call(game::player_stand_anim, p);
        const auto start = calls_to(game::fn::char_set_animation);
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(start[0].address("character"), p);
        EXPECT_EQ(start[0].u32("id"), r.anim) << int(r.link) << " " << int(r.linked_type);
        EXPECT_EQ(start[0].f32("rate"), 1.0f);
        EXPECT_EQ(start[0].f32("blend"), r.blend);
        EXPECT_EQ(start[0].f32("start"), 0.0f);
        EXPECT_EQ(start[0].f32("loop"), 0.0f);
    }
}

TEST_F(IdleActions, TheStepAdvanceMovesOnUntilTheListEnds) {
    const vaddr list = 0x80591000;
    // Two steps and the 0 that ends the list. The step numbers themselves do not matter here,
    // since just the index moves.
    write_bytes(list, {4, 9, 0});
    write_u32(id::step_lists + 4 * 5, list);
    // With no action there is no list to walk, so the answer is 1, finished, and the step index
    // stays 0.
    EXPECT_EQ(U32(call(game::player_idle_step_next)), 1u) << "no action";
    EXPECT_EQ(game::load(rdram, s, ps::hit_sequence_step), 0);
    game::store(rdram, s, ps::hit_sequence_kind, 5);
    // From step 0 to step 1 another record follows, so the answer is 0 and the action keeps
    // running.
    EXPECT_EQ(U32(call(game::player_idle_step_next)), 0u);
    EXPECT_EQ(game::load(rdram, s, ps::hit_sequence_step), 1);
    EXPECT_EQ(game::load(rdram, s, ps::hit_sequence_kind), 5);
    // The next entry is the closing 0. The step index and the action are both cleared, so the next
    // choice starts a fresh sequence.
    EXPECT_EQ(U32(call(game::player_idle_step_next)), 1u) << "the list's end";
    EXPECT_EQ(game::load(rdram, s, ps::hit_sequence_step), 0);
    EXPECT_EQ(game::load(rdram, s, ps::hit_sequence_kind), 0);
}

TEST_F(IdleActions, ALookTargetIsTheFirstNearObjectOfTheLookClassesThatTheLookAccepts) {
    // The player at (10.5, -3.5, 20.25), in entity (4, kind) at (10, -3, 20);
    // looks within 10. Class 7: one at exactly 10 away, then A (5 away);
    // class 8: B (6 away); class 9: C (3 away).
    constexpr uint32_t classes[] = {7, 8, 9};
    for (uint32_t k = 0; k < 3; k++) write_u32(id::look_classes + 4 * k, classes[k]);
    // The limit is kept squared, 10 x 10, so distances can be compared without a square root. The
    // object at exactly 10 away reaches 100 and is not near enough.
    write_f32(id::look_distance_sq, 100.0f);
    const vaddr objects = 0x80594000;
    // Each object is moved along one axis from the player: 10 in x, 5 in y, 6 in z and 3 in x.
    // That makes the distances exact and the positions unique.
    const Vec3 at[] = {{20.5f, -3.5f, 20.25f}, {10.5f, 1.5f, 20.25f}, {10.5f, -3.5f, 14.25f}, {13.5f, -3.5f, 20.25f}};
    for (uint32_t i = 0; i < 4; i++) {
        // An object keeps the next one of its class at offset 8 and its position at offset 0x98.
        // Object 0 links to object 1, so refusing the first must not end the walk through class 7.
        const vaddr o = objects + 0x100 * i;
        game::write_vec3(rdram, o + 0x98, at[i]);
        write_u32(o + 8, i == 0 ? objects + 0x100 : 0);
    }
    write_u32(game::object_list_head(0, 7), objects);
    write_u32(game::object_list_head(0, 8), objects + 0x200);
    write_u32(game::object_list_head(0, 9), objects + 0x300);
    game::write_vec3(rdram, p + cr::pos, {10.5f, -3.5f, 20.25f});
    // The look routine is given a point and not an object, so the object is found again from its
    // coordinates. Comparing floats exactly works here because the values are passed on unchanged.
    // A point that belongs to none gives -1.
    const auto object_at = [&](float x, float y, float z) {
        for (int i = 0; i < 4; i++) {
            if (at[i].x == x && at[i].y == y && at[i].z == z) return i;
        }
        return -1;
    };
    struct Row {
        const char* what;
        uint32_t entity_kind;  // the sub-kind found there, 0 none
        // Object 0 is too far away to be offered, so a 0 here means that none is accepted.
        int accepted;          // the object the look accepts
        uint32_t answer;
        std::vector<int> offered;
    };
    // The order is by class and then by list, not by distance: C is nearest at 3 away, yet it is
    // offered last and wins only when A and B are refused. The search ends with the first object
    // accepted. Outside the look entities no object is offered at all.
    const Row rows[] = {
        {"outside the look entities", 0, 1, 0, {}},
        {"in a sub-kind 5 entity: A refused, B accepted", 5, 2, 1, {1, 2}},
        {"in a sub-kind 11 entity: A accepted", 11, 1, 1, {1}},
        {"only C accepted", 5, 3, 1, {1, 2, 3}},
        {"none accepted", 5, 0, 0, {1, 2, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        neighbours.clear_calls();
        neighbours.fake(game::fn::entity_find_at_point, [&r](uint8_t*, recomp_context* c) {
            // Answers for entities of kind 4 with the row's sub-kind, so both arguments have to be
            // right. The address it gives just needs to be different from 0.
            c->r2 = U32(c->r4) == 4 && U32(c->r5) == r.entity_kind ? 0x80595000u : 0u;
        });
        neighbours.fake(game::fn::char_look_at_point, [&](uint8_t*, recomp_context* c) {
            const test::DeclaredCall look = neighbours.last(game::fn::char_look_at_point);
            c->r2 = object_at(look.f32("x"), look.f32("y"), look.f32("z")) == r.accepted ? 1u : 0u;
        });
        EXPECT_EQ(U32(call(game::player_idle_look_target, p)), r.answer);
        for (const auto& find : calls_to(game::fn::entity_find_at_point)) {
            EXPECT_EQ(static_cast<int32_t>(find.u32("x")), 10);
            // -3.5 becomes -3, which is a cut towards zero; rounding down would give -4.
            EXPECT_EQ(static_cast<int32_t>(find.u32("y")), -3);
            EXPECT_EQ(static_cast<int32_t>(find.u32("z")), 20);
        }
        std::vector<int> offered;
        for (const auto& look : calls_to(game::fn::char_look_at_point)) {
            offered.push_back(object_at(look.f32("x"), look.f32("y"), look.f32("z")));
            EXPECT_EQ(look.u32("slot"), 0u);
            EXPECT_EQ(look.f32("limit"), 90.0f);
        }
        EXPECT_EQ(offered, r.offered);
    }
}

// Adds the hit routine to the idle set-up, since a hit with no other rule to follow plays the idle
// sequence's records. Without further arrangement the player is slot 0, current and alive.
class HitReaction : public IdleActions {
protected:
    // The routine takes no arguments and acts on the current slot, which the base fixture has set
    // to 0.
    void hit() { call(game::func_1507F640); }
    // Animation numbers in the order they were started, over all hits since the calls were last
    // cleared.
    std::vector<uint32_t> animations() {
        std::vector<uint32_t> ids;
        for (const auto& c : calls_to(game::fn::char_set_animation)) ids.push_back(c.u32("id"));
        return ids;
    }
};

TEST_F(HitReaction, AbsorbedHitsAndAKillAtNoHealth) {
    // An absorbed hit uses up one of the count, 3 to 2, and ends the idle time, but starts no
    // animation.
    game::store(rdram, s, ps::reaction_absorb, 3);
    game::store(rdram, s, ps::reaction_ticks, 40);
    hit();
    EXPECT_EQ(game::load(rdram, s, ps::reaction_absorb), 2);
    EXPECT_EQ(game::load(rdram, s, ps::reaction_ticks), 0);
    EXPECT_TRUE(animations().empty());

    // The absorb count has to be 0 again, otherwise the next hit would be swallowed before the
    // life is looked at.
    game::store(rdram, s, ps::reaction_absorb, 0);
    game::store(rdram, p, cr::life, 0);
    // The death routine is replaced, so the test sees that it was called, and with which kind,
    // without running the death itself.
    neighbours.fake(game::fn::func_1507CD64);
    hit();
    ASSERT_EQ(calls(game::fn::func_1507CD64), 1u);
    EXPECT_EQ(calls_to(game::fn::func_1507CD64)[0].u32("kind"), 0u) << "death kind 0";
    EXPECT_TRUE(animations().empty());
}

// A scene, sub-kind 4 and a slot past the players stop a hit before it
// marks the state; immunity and a death phase stop it after: nothing plays
// and nobody dies, even at no health.
TEST_F(HitReaction, GatedHitsChangeNothingButTheMarkOnceThePlayerSlotIsPast) {
    neighbours.fake(game::fn::func_1507CD64);
    struct Row {
        const char* what;
        std::function<void()> gate;
        // Tells on which side of the mark a gate sits: 0 when the hit was stopped before it, 1
        // when the mark was set and the hit stopped later.
        uint8_t mark;
        size_t deaths;
    };
    // Life is 0 in every row, so a hit that gets through ends in the death routine; the first row
    // proves that this set-up does kill. A player count of 0 puts slot 0 past the players. 0x27 is
    // the common 0x07 with bit 5 added, so that bit alone makes the player immune.
    const Row rows[] = {
        {"no gate: the kill", [] {}, 1, 1},
        {"a scene runs", [&] { write_u8(game::character_frame::scene_running, 1); }, 0, 0},
        {"sub-kind 4", [&] { game::store(rdram, p, cr::sub_kind, 4); }, 0, 0},
        {"the slot is the player count", [&] { write_u8(game::character_data::player_count, 0); }, 0, 0},
        {"immune", [&] { game::store(rdram, p, cr::idle_flags, 0x27); }, 1, 0},
        {"dying", [&] { game::store(rdram, s, ps::death_phase, 2); }, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every field that a gate may change is put back first, so exactly one gate is closed in a
        // row.
        write_u8(game::character_frame::scene_running, 0);
        write_u8(game::character_data::player_count, 1);
        game::store(rdram, p, cr::sub_kind, 0);
        game::store(rdram, p, cr::idle_flags, 0x07);
        game::store(rdram, p, cr::life, 0);
        game::store(rdram, p, cr::landing_marker, 250);
        game::store(rdram, s, ps::death_phase, 0);
        game::store(rdram, s, ps::reaction_mark, 0);
        row.gate();
        neighbours.clear_calls();
        hit();
        EXPECT_EQ(game::load(rdram, s, ps::reaction_mark), row.mark);
        EXPECT_EQ(calls(game::fn::func_1507CD64), row.deaths);
        EXPECT_TRUE(animations().empty());
        // 250 is the marker value that a hurt hit would reset to 0, as the next test shows, so
        // finding it unchanged means the reset was not reached.
        EXPECT_EQ(game::load(rdram, p, cr::landing_marker), 250) << "the action bytes stay";
    }
}

// A hit that plays a hurt animation first resets the action bytes: the two
// markers only at their own values, the others always, and the move yaw
// takes the facing yaw.
TEST_F(HitReaction, AHurtHitResetsTheActionBytes) {
    struct Row {
        uint8_t marker, marker_after, lock, lock_after;
    };
    // The first row holds the two values that are reset, 250 and 255. The second holds their
    // neighbours 249 and 254, which have to stay.
    for (const Row& row : {Row{250, 0, 255, 0}, Row{249, 249, 254, 254}}) {
        SCOPED_TRACE(int{row.marker});
        game::store(rdram, s, ps::action_kind, 12);
        game::store(rdram, p, cr::landing_marker, row.marker);
        game::store(rdram, p, cr::jump_lock, row.lock);
        game::store(rdram, p, cr::landing_stance, 7);
        game::store(rdram, p, cr::hover_mark, 9);
        game::store(rdram, p, cr::yaw, 0x1234);
        game::store(rdram, p, cr::heading, 0x4321);
        game::store(rdram, p, cr::landing_flags, 0x83);
        // 0x1D7 has bit 5 clear, so the player is not immune. The hit takes away the low three
        // bits and leaves 0x1D0.
        game::store(rdram, p, cr::idle_flags, 0x1D7);
        neighbours.clear_calls();
        hit();
        // Animation 189 belongs to held kind 12. It confirms that the hit went all the way to a
        // hurt animation, which is the condition for the reset.
        EXPECT_EQ(animations(), (std::vector<uint32_t>{189}));
        EXPECT_EQ(game::load(rdram, p, cr::landing_marker), row.marker_after);
        EXPECT_EQ(game::load(rdram, p, cr::jump_lock), row.lock_after);
        EXPECT_EQ(game::load(rdram, p, cr::landing_stance), 0);
        EXPECT_EQ(game::load(rdram, p, cr::hover_mark), 0);
        // The move yaw 0x4321 is replaced by the facing yaw, so a player who was moving sideways
        // ends up with both angles equal.
        EXPECT_EQ(game::load(rdram, p, cr::heading), 0x1234);
        EXPECT_EQ(game::load(rdram, p, cr::landing_flags), 0x82);
        EXPECT_EQ(game::load(rdram, p, cr::idle_flags), 0x1D0);
    }
}

TEST_F(HitReaction, HurtAnimationsByStateKindAndRandomBits) {
    game::store(rdram, s, ps::slide_state, 1);
    uint32_t draws = 0;
    // Counts up with each draw and starts at 0, which makes the first hit the one with all random
    // bits clear. It plays 79, the three after it 77.
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* c) { c->r2 = draws++; });
    for (int i = 0; i < 4; i++) hit();
    EXPECT_EQ(animations(), (std::vector<uint32_t>{79, 77, 77, 77}));

    // The slide rule would otherwise go on deciding and hide the kinds tested next.
    game::store(rdram, s, ps::slide_state, 0);
    struct Row {
        const char* what;
        uint8_t kind, mode;
        bool multiplayer;
        uint32_t expected;
    };
    // The first two rows hold the same kind 12, and mode 2 alone turns 189 into 5. The third uses
    // kind 4, which has no hurt animation of its own in the table of the next test, so
    // multiplayer's 15 applies.
    const Row rows[] = {{"held kind 12", 12, 0, false, 189},
                        {"riding overrides the kind", 12, 2, false, 5},
                        {"multiplayer, another kind", 4, 0, true, 15}};
    for (const Row& row : rows) {
        neighbours.clear_calls();
        game::store(rdram, s, ps::action_kind, row.kind);
        game::store(rdram, s, ps::movement_mode, row.mode);
        write_u8(game::character_frame::multiplayer_active, row.multiplayer);
        hit();
        EXPECT_EQ(animations(), (std::vector<uint32_t>{row.expected})) << row.what;
    }
}

TEST_F(HitReaction, EveryHeldKindHasItsHurtAnimation) {
    // Some kinds share an animation, such as 2 and 19 or 45 and 46. Nothing else in the player's
    // state is set, so the kind is what decides. Kinds 22 and 35 are missing here because their
    // hurt comes from step records, and they are tested further down.
    const std::pair<uint8_t, uint32_t> kinds[] = {
        {2, 62},   {19, 62},  {12, 189}, {18, 266}, {20, 249}, {63, 249}, {21, 226}, {24, 197},
        {65, 197}, {25, 271}, {64, 271}, {33, 290}, {34, 346}, {36, 339}, {37, 216}, {38, 375},
        {45, 431}, {46, 431}, {55, 499}, {56, 479}, {57, 490}, {58, 506}, {59, 545},
    };
    for (const auto& [kind, animation] : kinds) {
        // A hit that plays one of these leaves no absorb count behind, so the next row's hit is
        // not swallowed.
        game::store(rdram, s, ps::action_kind, kind);
        neighbours.clear_calls();
        hit();
        EXPECT_EQ(animations(), (std::vector<uint32_t>{animation})) << int{kind};
    }
}

// Each state rule sets only what it names: a later rule keeps an earlier
// rule's speed.
TEST_F(HitReaction, StateRulesOverrideInOrderAndKeepTheSpeedTheyDoNotName) {
    struct Row {
        const char* what;
        uint8_t kind, alt_set;
        int16_t wobble;
        uint8_t special;
        // The row names count bits from 1, so bit 1 is 0x01 and bit 2 is 0x02.
        uint16_t locomotion;
        uint32_t animation;
        float rate, blend;
    };
    // The kinds play at rate 1 and blend 4; the state rules use blend 8. Wobbling sets rate 1.5,
    // and special then replaces 171 by 99 but leaves the 1.5 in force. In the last row special is
    // set too, and the locomotion rule that comes after it wins with 107. The other set matters
    // for kind 22 and not for kind 12.
    const Row rows[] = {
        {"held kind 63", 63, 0, 0, 0, 0, 249, 1.0f, 4.0f},
        {"kind 22 with the other set", 22, 1, 0, 0, 0, 709, 1.0f, 4.0f},
        {"the other set alone is nothing", 12, 1, 0, 0, 0, 189, 1.0f, 4.0f},
        {"wobbling", 12, 0, 5, 0, 0, 171, 1.5f, 8.0f},
        {"special after wobbling keeps 1.5", 12, 0, 5, 1, 0, 99, 1.5f, 8.0f},
        {"locomotion bit 1", 0, 0, 0, 0, 0x01, 175, 1.0f, 8.0f},
        {"locomotion bit 2 before bit 1", 0, 0, 0, 1, 0x03, 107, 1.0f, 8.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // All five state fields are written in every row, zeros included, so no rule from the
        // previous row stays active.
        game::store(rdram, s, ps::action_kind, row.kind);
        game::store(rdram, s, ps::alt_anim_set, row.alt_set);
        game::store(rdram, s, ps::wobble_timer, row.wobble);
        game::store(rdram, s, ps::special_state, row.special);
        game::store(rdram, s, ps::locomotion_flags, row.locomotion);
        neighbours.clear_calls();
        hit();
        const auto anims = calls_to(game::fn::char_set_animation);
        ASSERT_EQ(anims.size(), 1u);
        EXPECT_EQ(anims[0].u32("id"), row.animation);
        EXPECT_EQ(anims[0].f32("rate"), row.rate);
        EXPECT_EQ(anims[0].f32("blend"), row.blend);
    }
}

TEST_F(HitReaction, WithoutAStateRuleTheLinkAimOrSequenceRecordDecides) {
    // Rate 4 x 0.5 and blend 8 x 0.375: words that traded places would show.
    write_f32(id::rate_unit, 0.5f);
    write_f32(id::blend_unit, 0.375f);
    // Each record's animation is 1000 plus its number, so 1058 reads as record 58. Bytes 2 and 3
    // are the rate and blend, and byte 4 is the number of following hits to absorb.
    for (uint32_t n : {0u, 14u, 58u, 66u, 68u}) {
        write_u16(id::steps + 8 * n, static_cast<uint16_t>(1000 + n));
        write_u8(id::steps + 8 * n + 2, 4);
        write_u8(id::steps + 8 * n + 3, 8);
        write_u8(id::steps + 8 * n + 4, 2);
    }
    // The linked hurt routine starts an animation of its own. Replacing it keeps that out of the
    // list, so the two outcomes stay apart.
    neighbours.fake(game::fn::player_stand_anim);
    struct Row {
        const char* what;
        uint8_t kind, life, link, aim;
        // Finished is what the sequence step reports: 1 when the list has ended. All the aiming
        // rows use it.
        bool multiplayer, finished;
        uint32_t animation;  // 0: the linked hurt routine
    };
    // A link of 100 is the lowest that names a character. In multiplayer kind 4 gets the fixed 15,
    // while kind 9 goes on to the sequence. With one health point left record 14 replaces record
    // 0. While aiming, kinds 3, 9, 22 and 35 have fixed animations, and another kind falls back on
    // the linked hurt routine.
    const Row rows[] = {
        {"linked", 0, 6, 100, 0, false, false, 0},
        {"multiplayer, another kind", 4, 6, 0, 0, true, false, 15},
        {"multiplayer kind 9 walks the sequence", 9, 6, 0, 0, true, false, 1058},
        {"kind 22's own record", 22, 6, 0, 0, false, false, 1068},
        {"kind 35's own record", 35, 6, 0, 0, false, false, 1066},
        {"the last health point", 4, 1, 0, 0, false, false, 1014},
        {"record 0 otherwise", 4, 6, 0, 0, false, false, 1000},
        {"aiming, kind 3", 3, 6, 0, 1, false, true, 44},
        {"aiming, kind 35", 35, 6, 0, 1, false, true, 357},
        {"aiming, kind 9", 9, 6, 0, 1, false, true, 127},
        {"aiming, kind 22", 22, 6, 0, 1, false, true, 189},
        {"aiming, another kind", 4, 6, 0, 1, false, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        game::store(rdram, s, ps::action_kind, row.kind);
        game::store(rdram, s, ps::aim_look, row.aim);
        // A record leaves an absorb count of 2 behind, which would swallow the next row's hit, so
        // it is cleared each time.
        game::store(rdram, s, ps::reaction_absorb, 0);
        game::store(rdram, p, cr::life, row.life);
        game::store(rdram, p, cr::link, row.link);
        write_u8(game::character_frame::multiplayer_active, row.multiplayer);
        neighbours.fake(game::fn::player_idle_step_next, row.finished ? 1 : 0);
        neighbours.clear_calls();
        hit();
        const auto anims = calls_to(game::fn::char_set_animation);
        // The routine must have been called exactly once, and no animation may have been started
        // beside it.
        if (row.animation == 0) {
            EXPECT_EQ(calls(game::fn::player_stand_anim), 1u);
            EXPECT_TRUE(anims.empty());
            continue;
        }
        ASSERT_EQ(anims.size(), 1u);
        EXPECT_EQ(anims[0].u32("id"), row.animation);
        // Numbers from 1000 up come from the step records, so the record's scaled rate and blend
        // and its absorb count apply. The fixed animations below that are checked by number alone.
        if (row.animation >= 1000) {
            EXPECT_EQ(anims[0].f32("rate"), 2.0f);
            EXPECT_EQ(anims[0].f32("blend"), 3.0f);
            EXPECT_EQ(game::load(rdram, s, ps::reaction_absorb), 2);
        }
    }
}

TEST_F(HitReaction, ASequenceStepsThroughItsRecordsAndAbsorbs) {
    // Action 5's list plays records 2 then 3; set 1 offers only action 5.
    const vaddr list = 0x80591000;
    // Two records and the closing 0, so the sequence has a second step for the later hit to reach.
    write_bytes(list, {2, 3, 0});
    write_u32(id::step_lists + 4 * 5, list);
    write_f32(id::rate_unit, 0.5f);
    write_f32(id::blend_unit, 1.0f);
    // Record 2 plays 302 and absorbs 1 hit, record 3 plays 303 and absorbs 2. The rate byte 2 x
    // 0.5 makes the rate 1.
    for (uint32_t n : {2u, 3u}) {
        write_u16(id::steps + 8 * n, static_cast<uint16_t>(300 + n));
        write_u8(id::steps + 8 * n + 2, 2);
        write_u8(id::steps + 8 * n + 4, static_cast<uint8_t>(n - 1));
    }
    // With the length cut to 1, set 1 offers just its first entry, action 5, whatever the random
    // draw.
    write_u8(id::set_lengths + 1, 1);
    write_u8(s + ps::idle_phase, 1);
    // Long enough to pass the wait of phase 1, so the first hit can pick action 5 and not action
    // 0.
    write_u16(s + ps::reaction_ticks.offset, 1000);
    // No sequence is running yet, so this hit both chooses action 5 and plays its first record.
    hit();
    EXPECT_EQ(animations(), (std::vector<uint32_t>{302}));
    EXPECT_EQ(game::load(rdram, s, ps::reaction_absorb), 1);
    // Record 2 left an absorb count of 1, which this hit uses up without starting an animation.
    // The one after it finds 0 and moves on to record 3.
    hit();  // absorbed
    hit();
    EXPECT_EQ(animations(), (std::vector<uint32_t>{302, 303}));
    EXPECT_EQ(calls_to(game::fn::char_set_animation)[1].f32("rate"), 1.0f);
}

} // namespace faces_test
