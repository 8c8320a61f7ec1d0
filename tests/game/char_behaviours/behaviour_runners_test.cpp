/*
 * Drives the animation event runner and the move script interpreter over lists and scripts written
 * into game memory, with small recording handlers entered in the dispatch tables. The event tests
 * give the runner a target frame and check which events ran, the index left in the record and the
 * frame returned in f0. The move tests advance a script by the frame step held in game data and
 * check the operand words, the timer and the script position. Handlers steer the routines through
 * shared cells such as the continue flag, the move timer and the script pointer, so the order in
 * which those are written matters.
 */
#include <string>

#include "behaviour_fixture.h"
#include "game/char_behaviours/move_control.h"
#include "game/frame.h"

namespace behaviour_runners_test {

using game::vaddr;
using namespace test;
namespace bf = game::behaviour_frame;
namespace cr = game::character_record;

class AnimationEvents : public Behaviours {
protected:
    // Kind k's handler records (kind, parameter) and runs `then`.
    void recording_kind(uint8_t k, std::function<void()> then = {}) {
        // The kind arrives in r4, but the parameter comes from the command word cell, which the
        // runner has to fill before it calls the handler.
        handler(bf::anim_event_handlers, k, [this, then](uint8_t* r, recomp_context* c) {
            ran.push_back({static_cast<uint8_t>(U32(c->r4)), game::read_u32(r, bf::current_command_word)});
            if (then) then();
        });
    }
    // The target time is passed as float bits in an integer argument, and the result is read from
    // f0.
    float run_to(vaddr c, float t, uint32_t filter = 0) {
        call(game::char_anim_events_run, c, game::float_bits(t), filter);
        return ctx.f0.fl;
    }
    struct Ran {
        uint8_t kind;
        uint32_t param;
        bool operator==(const Ran&) const = default;
    };
    std::vector<Ran> ran;
};

TEST_F(AnimationEvents, EventsDueRunInOrderAndALoopStartsTheListAgain) {
    const vaddr c = character(3, 10);
    recording_kind(1);
    recording_kind(2);
    write_u32(c + cr::anim_events, write_anim_events(rdram, data_at, {{0.0f, 1, 10}, {5.0f, 2, 20}, {5.0f, 1, 30}}));
    // Index 1 marks the event at frame 0 as passed. Going from 4 to 5 then runs both events at 5,
    // since the target frame itself is included, and leaves the index at 3, past the list.
    write_u8(c + cr::anim_event_next, 1);
    write_f32(c + cr::anim_frame, 4.0f);
    EXPECT_EQ(run_to(c, 5.0f), 0.0f);
    EXPECT_EQ(ran, (std::vector<Ran>{{2, 20}, {1, 30}}));
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 3);
    // Read as an integer the float cell gives 30, so it holds the same bits as the command word
    // and not a converted number.
    EXPECT_EQ(read_u32(bf::current_command_float), 30u);
    // 20 -> 2: the index starts again and the event at 0 runs.
    ran.clear();
    write_f32(c + cr::anim_frame, 20.0f);
    run_to(c, 2.0f);
    EXPECT_EQ(ran, (std::vector<Ran>{{1, 10}}));
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 1);
}

TEST_F(AnimationEvents, ContinueZeroDefersTheRestAndAResultIsReturned) {
    const vaddr c = character(0, 10);
    recording_kind(1, [this] {
        write_u32(bf::anim_event_continue, 0);
        write_f32(bf::anim_event_result, 12.0f);
    });
    recording_kind(2);
    write_u32(c + cr::anim_events, write_anim_events(rdram, data_at, {{1.0f, 1, 1}, {2.0f, 2, 2}}));
    EXPECT_EQ(run_to(c, 3.0f), 12.0f);
    EXPECT_EQ(ran, (std::vector<Ran>{{1, 1}}));
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 1);  // the stopping event counts as passed
}

TEST_F(AnimationEvents, AHandlerStartingAnotherAnimationGoesOnWithItsEvents) {
    const vaddr c = character(0, 10);
    const vaddr second = write_anim_events(rdram, data_at + 0x100, {{0.0f, 2, 7}, {4.0f, 2, 8}});
    // Does what an animation start does to the record: another data key, frame 0, a new list and
    // index 0. The runner then takes the new list's event at 0, leaves the one at 4 for later and
    // drops event 99 of the old list.
    recording_kind(1, [this, c, second] {
        const vaddr a = read_u32(c + cr::anim_state);
        write_u32(a + game::anim_state::data_key, 0x80002000);
        write_f32(a + game::anim_state::frame, 0.0f);
        write_u32(c + cr::anim_events, second);
        write_u8(c + cr::anim_event_next, 0);
    });
    recording_kind(2);
    write_u32(c + cr::anim_events, write_anim_events(rdram, data_at, {{1.0f, 1, 1}, {2.0f, 2, 99}}));
    run_to(c, 3.0f);
    EXPECT_EQ(ran, (std::vector<Ran>{{1, 1}, {2, 7}}));
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 1);
}

TEST_F(AnimationEvents, CutscenesFiltersAndMissingListsPassEventsWithoutHandlers) {
    const vaddr c = character(0, 10);
    recording_kind(7);
    recording_kind(9);
    write_u32(c + cr::anim_events, write_anim_events(rdram, data_at, {{0.0f, 7}, {0.0f, 9}, {0.0f, 250}}));
    // With the flag at 2 the events are passed over without their handlers, yet the index still
    // moves to 3, so they do not run late once the flag is cleared.
    write_u8(bf::cutscene_flag, 2);
    run_to(c, 1.0f);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(read_u8(c + cr::anim_event_next), 3);
    write_u8(bf::cutscene_flag, 0);
    write_u8(c + cr::anim_event_next, 0);
    // The filter is a list of kinds ended by 0, in force because the run below passes 1 as its
    // filter. Kind 9 is listed and runs; kind 7 has a handler too but is not listed.
    write_u8(bf::anim_event_kind_filter, 9);
    write_u8(bf::anim_event_kind_filter + 1, 0);
    run_to(c, 800.0f, 1);
    EXPECT_EQ(ran, (std::vector<Ran>{{9, 0}}));  // kind 250 lies beyond the handler table: nothing
    write_u32(c + cr::anim_events, 0);
    // Cleared beforehand to show that the runner sets the flag to 1 even when there is no event
    // list.
    write_u32(bf::anim_event_continue, 0);
    EXPECT_EQ(run_to(c, 1.0f), 0.0f);
    EXPECT_EQ(read_u32(bf::anim_event_continue), 1u);
    // Life state 4: nothing, the result cell untouched.
    write_f32(bf::anim_event_result, 3.0f);
    write_u8(c + cr::sub_kind, 4);
    EXPECT_EQ(run_to(c, 1.0f), 0.0f);
    EXPECT_EQ(read_f32(bf::anim_event_result), 3.0f);
}

class MoveScripts : public Behaviours {
protected:
    void SetUp() override {
        Behaviours::SetUp();
        c = character(2, 30);
        // Opcode 1 records its operand word and waits; opcode 2 records and
        // goes on; opcode 3 holds.
        handler(bf::move_op_handlers, 1, [this](uint8_t* r, recomp_context*) {
            ops.push_back(game::read_u32(r, bf::move_operand));
            game::write_u16(r, c + cr::move_timer, 300);
        });
        handler(bf::move_op_handlers, 2, [this](uint8_t* r, recomp_context*) { ops.push_back(game::read_u32(r, bf::move_operand)); });
        write_u32(bf::move_op_handlers + 4 * 5, 0x15075400 + 0x2000);  // unused
        write_u16(bf::char_frame_step, 100);
    }

    // The type's move key list with (key, script) entries, behind a table.
    void type_moves(uint8_t type, std::initializer_list<std::pair<uint8_t, vaddr>> keys) {
        // Entries are 8 bytes, the script's address and then its key, and the list is found
        // through the word 16 bytes before the type's table. A script address of 0 ends the list;
        // its key 0xEE lets a test ask for a key that matches the terminator.
        const vaddr list = data_at + 0x800, table = data_at + 0x900;
        vaddr e = list;
        for (auto [k, s] : keys) {
            write_u32(e, s), write_u8(e + 4, k), e += 8;
        }
        write_u32(e, 0), write_u8(e + 4, 0xEE);
        write_u32(table - 16, list);
        write_u32(bf::char_type_anim_tables + 4 * type, table);
    }

    void step() { call(game::char_move_advance, c); }

    vaddr c = 0;
    std::vector<uint32_t> ops;
};

TEST_F(MoveScripts, TimersHoldWrapAndWaitForTheAnimation) {
    const vaddr move = MoveScript().op(2, 1, 2, 3, 4).op(1, 9).write(rdram, data_at);
    write_u32(c + cr::move_script, move);
    write_u16(c + cr::move_timer, bf::hold_timer);
    // The hold value is no ordinary count: neither a large step nor a negative one changes it.
    for (int16_t s : {100, 30000, -5}) {
        write_u16(bf::char_frame_step, static_cast<uint16_t>(s));
        step();
        EXPECT_EQ(read_u16(c + cr::move_timer), bf::hold_timer);
    }
    EXPECT_TRUE(ops.empty());
    // 150 with a step of 200 wraps to 65,486: expired, the move goes on.
    write_u16(bf::char_frame_step, 200);
    write_u16(c + cr::move_timer, 150);
    step();
    EXPECT_EQ(ops, (std::vector<uint32_t>{0x01020304, 0x09000000}));
    // Two instructions of five bytes, an opcode and four operands, have been run.
    EXPECT_EQ(read_u32(c + cr::move_script), move + 10);
    // Bit 0x400: the wait becomes a wait for the animation's end.
    write_u32(c + cr::state_flags, 0x400);
    write_u16(c + cr::move_timer, 100);
    write_u16(bf::char_frame_step, 100);
    step();
    EXPECT_EQ(read_u16(c + cr::move_timer), bf::anim_end_timer);
    EXPECT_EQ(read_u32(c + cr::state_flags), 0x4u);
    EXPECT_EQ(ops.size(), 2u);
}

TEST_F(MoveScripts, MarkersCostNothingAndLookupsPreferTheTypesList) {
    const vaddr own = MoveScript().marker(0xF8).marker(0xFF).op(2, 1).op(1, 2).write(rdram, data_at);
    const vaddr shared = MoveScript().op(1, 0x33).write(rdram, data_at + 0x40);
    type_moves(30, {{4, own}});
    write_u32(bf::move_keys_default, shared);
    write_u8(bf::move_keys_default + 4, 4);
    write_u32(bf::move_keys_default + 8, 0);
    write_u8(c + cr::default_key, 4);
    write_u16(c + cr::move_timer, 500);  // no move yet: the timer is not counted
    step();
    EXPECT_EQ(ops, (std::vector<uint32_t>{0x01000000, 0x02000000}));
    EXPECT_EQ(read_u16(c + cr::move_timer), 300);
    // A missing animation table runs the fallback for every key.
    write_u32(bf::char_type_anim_tables + 4 * 30, 0);
    EXPECT_EQ(U32(call(game::char_type_find_move, 0u, 4u)), bf::move_fallback);
}

TEST_F(MoveScripts, TheOperandWordHasOperandZeroHighest) {
    write_bytes(bf::move_operand, {0x12, 0x34, 0x56, 0x78});
    EXPECT_EQ(U32(call(game::move_operand_word)), 0x12345678u);
}

TEST_F(MoveScripts, UnknownKeysAndRunawayMovesAreRefusedWithOneLine) {
    type_moves(30, {{4, data_at}});
    write_u32(bf::move_keys_default, 0);
    write_u8(bf::move_keys_default + 4, 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(U32(call(game::char_type_find_move, 0u, 9u)), bf::move_fallback);
    EXPECT_EQ(U32(call(game::char_type_find_move, 0u, 0xEEu)), bf::move_fallback);  // a terminator's key gives 0
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("type 30 has no move for key 9"), std::string::npos) << log;
    EXPECT_NE(log.find("key 238"), std::string::npos) << log;
    // A move that never waits stops after 10,000 instructions and holds.
    MoveScript loop;
    for (int i = 0; i < 4; i++) loop.op(2);
    const vaddr endless = loop.write(rdram, data_at + 0x100);
    handler(bf::move_op_handlers, 4, [this, endless](uint8_t* r, recomp_context*) {
        // The interpreter adds the instruction size after a handler returns, so the jump aims one
        // instruction before its target.
        game::write_u32(r, c + cr::move_script, endless - bf::instruction_size);
    });
    // Byte 15 is the opcode of the fourth instruction, which becomes the jump back. Three of every
    // four instructions record, which makes 7,500 of the 10,000.
    write_u8(endless + 15, 4);
    write_u32(c + cr::move_script, endless);
    ::testing::internal::CaptureStderr();
    step();
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_u16(c + cr::move_timer), bf::hold_timer);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(ops.size(), 7500u);
}

struct SkipCase {
    const char* name;
    uint8_t n;
    uint32_t expected_offset;  // where the interpreter goes on
};

TEST_F(MoveScripts, SkipsPassInstructionsOrFindTheirMarker) {
    MoveScript s;
    s.op(2).op(2).marker(0xF8).marker(0xF9).op(2).op(2).op(2);
    const vaddr at = s.write(rdram, data_at);
    // The markers lie at bytes 10 and 11, and a marker skip goes on right behind its marker. A
    // counted skip is plain arithmetic, 3 * 5 + 5 = 20, and does not allow for the marker bytes on
    // the way.
    const SkipCase cases[] = {{"skip 0", 0, 5}, {"skip 3", 3, 20}, {"marker 0xF9", 0xF9, 12}, {"marker 0xF8", 0xF8, 11}};
    for (const SkipCase& k : cases) {
        write_u32(c + cr::move_script, at);
        call(game::move_script_skip, static_cast<uint32_t>(k.n));
        EXPECT_EQ(read_u32(c + cr::move_script) + bf::instruction_size, at + k.expected_offset) << k.name;
    }
}

struct StepCase {
    uint8_t count, speed, anim;
    uint16_t timer;
    float step_speed;
    uint16_t step_anim;
    uint32_t state;
};

TEST_F(MoveScripts, StepBeginningsSetTimerSpeedAnimationAndFlags) {
    // The timer is the count times 100. Speed 255 and animation 0x7F keep the old 7.0 and 9, speed
    // 1 stands for 0.5, and animation 0x85 stores 5 without its top bit. The bits of 0x143E are
    // cleared before the new ones are set, while bit 0 survives.
    const StepCase cases[] = {
        {255, 255, 0x7F, 25500, 7.0f, 9, 0},     // the speed and animation kept
        {250, 1, 0x05, 25000, 0.5f, 5, 0x22},
        {251, 2, 0x85, 25100, 2.0f, 5, 0x14},
        {3, 10, 0x00, 300, 10.0f, 0, 0},
    };
    for (const StepCase& k : cases) {
        write_f32(c + cr::speed_target, 7.0f);
        write_u16(c + cr::move_anim, 9);
        write_u32(c + cr::state_flags, 0x143E | 0x1);
        write_u8(c + cr::move_mode, 5);
        write_bytes(bf::move_operand, {k.count, 0, k.speed, k.anim});
        call(game::move_op_step_k3);
        EXPECT_EQ(read_u16(c + cr::move_timer), k.timer) << int(k.count);
        EXPECT_EQ(read_f32(c + cr::speed_target), k.step_speed) << int(k.count);
        EXPECT_EQ(read_u16(c + cr::move_anim), k.step_anim) << int(k.count);
        EXPECT_EQ(read_u32(c + cr::state_flags), k.state | 0x1) << int(k.count);
        EXPECT_EQ(read_u8(c + cr::move_mode), 3) << int(k.count);
    }
}

TEST_F(MoveScripts, GotoMoveSwitchesInTheSameStep) {
    const vaddr other = MoveScript().op(1, 0x42).write(rdram, data_at + 0x80);
    type_moves(30, {{6, other}});
    handler(bf::move_op_handlers, 7, [](uint8_t* r, recomp_context* x) { game::move_op_goto_move(r, x); });
    // The opcode 2 behind the goto must not run: the next operand recorded is the new move's 0x42.
    const vaddr move = MoveScript().op(7, 0, 6, 0, 6).op(2).write(rdram, data_at);
    write_u32(c + cr::move_script, move);
    step();
    EXPECT_EQ(ops, (std::vector<uint32_t>{0x42000000}));
    EXPECT_EQ(read_u8(c + cr::default_key), 6);
}

} // namespace behaviour_runners_test
