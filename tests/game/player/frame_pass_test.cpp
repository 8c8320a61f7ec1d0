/*
 * Runs the per-frame character pass against records built in emulated memory and checks what it
 * does to them and in which order. The routines the pass reaches through its tables are replaced
 * by fakes that copy the shared frame globals into a list at the moment of the call, because the
 * pass changes some of those globals for one record and puts them back before the next. A test
 * builds its records, runs a pass, then compares the list and the memory left behind. The
 * alternation state lives in emulated memory and carries over between passes of one test, so the
 * number of earlier passes matters. The later tests call neighbouring routines directly, without a
 * pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "characters/character_fixture.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/tank.h"
#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_sounds.h"
#include "game/characters/player_life.h"
#include "game/characters/player_stats.h"
#include "game/characters/talk.h"
#include "game/characters/turning.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/player/frame_pass.h"
#include "game/player/player_state.h"
#include "game/scripting/entity_volumes.h"
#include "support/hook_recorder.h"
#include "support/library_copies.h"
#include "support/record_dump.h"

namespace {

using game::vaddr;
namespace cr = game::character_record;
namespace cf = game::character_frame;
namespace fp = game::frame_pass_data;
namespace ps = game::player_state;

// These four values serve as keys: each is registered with a fake and stored in a routine table,
// so they have to differ from one another.
constexpr vaddr player_routine = 0x15600000;
constexpr vaddr other_routine = 0x15600100;
constexpr vaddr hook_before = 0x15600200;
constexpr vaddr hook_after = 0x15600300;

class CharacterFramePass : public test::CharacterFixture {
protected:
    // What the globals held when a faked routine was entered. Reading them after the pass would
    // miss per-record values such as the catch-up ticks.
    struct Seen {
        std::string what;
        uint32_t slot;
        float factor;
        int16_t step;
        uint32_t ticks;
        float time;
        vaddr pad;
        int32_t camera_yaw;
    };

    void SetUp() override {
        CharacterFixture::SetUp();
        life_neighbours();
        // Replaced so that tests can count the calls to them and read the arguments, as with the
        // life lost in the kill height test.
        fake_neighbours(neighbours, {"talk_dialogue_watch", "func_150A11C4", "char_warp_zones_check", "player_lose_life",
                                     "char_blink_allowed", "char_reset_expression", "tank_sight_mark"});
        for (const auto& [routine, what] : {std::pair{player_routine, "kind 1"}, {other_routine, "kind 4"},
                                            {hook_before, "before"}, {hook_after, "after"}}) {
            // The fake runs long after this loop has ended, so it captures its own copy of the
            // label.
            const std::string name = what;
            neighbours.fake(routine, [this, name](uint8_t* r, recomp_context* c) {
                seen.push_back({name, game::slot_of_character(U32(c->r4)), game::read_f32(r, game::turning_data::frame_factor),
                                static_cast<int16_t>(game::read_u16(r, game::turning_data::frame_step)),
                                game::read_u32(r, cf::frame_ticks), game::read_f32(r, cf::frame_time),
                                game::read_u32(r, fp::current_pad), static_cast<int32_t>(game::read_u32(r, fp::camera_yaw16))});
                // Called after the snapshot is stored, so a test's callback can alter or remove
                // the record without changing what was recorded for it.
                if (on_routine) on_routine(U32(c->r4));
            });
        }
        // The table holds 4-byte entries indexed by a record's kind. Kinds 1 and 4 are filled
        // because player() and live() create those by default.
        write_u32(fp::kind_routines + 4 * 1, player_routine);
        write_u32(fp::kind_routines + 4 * 4, other_routine);
        write_f32(cf::frame_time, 1.0f);
        write_u32(cf::frame_ticks, 2);
        pads = data(16);
        write_u32(fp::pad_table, pads);
        // Four ports get distinct pad addresses 0x10 apart, so a recorded pointer tells which port
        // was chosen. A player with index 4 has no entry here.
        for (uint32_t p = 0; p < 4; p++) write_u32(pads + 4 * p, 0x80730000 + 0x10 * p);
    }

    // Makes a kind 1 record with its own state block. Calling it again for the same slot attaches
    // a new block, so a state address read earlier no longer belongs to the record.
    vaddr player(uint32_t slot, uint8_t index) {
        const vaddr r = live(slot, 1);
        write_u8(r + cr::player, index);
        write_u32(r + cr::player_state, data(ps::size));
        return r;
    }
    vaddr live(uint32_t slot, uint32_t kind = 4) {
        const vaddr r = character(slot, 12, kind);
        write_u8(r + cr::active, 1);
        // A limit far below any height used here, so a record is not taken out by the kill height
        // unless a test raises the limit.
        write_u16(r + cr::low_height, static_cast<uint16_t>(-10000));
        return r;
    }
    // Empties the list first, so it describes the latest pass alone. The call counts kept by the
    // neighbours are not reset and add up over passes.
    void pass() {
        seen.clear();
        call(game::player_frame_update);
    }
    // Drops the "before" and "after" hook entries, leaving the slots whose own kind routine ran,
    // in call order.
    std::vector<uint32_t> kind_slots() {
        std::vector<uint32_t> slots;
        for (const Seen& s : seen) {
            if (s.what.rfind("kind", 0) == 0) slots.push_back(s.slot);
        }
        return slots;
    }

    std::vector<Seen> seen;
    std::function<void(vaddr)> on_routine;
    vaddr pads = 0;
};

TEST_F(CharacterFramePass, RecordsRunInSlotOrderBetweenTheLevelHooks) {
    const vaddr level = data(0x50);
    // One table read at three offsets: bytes 1 and 10 stay clear of the
    // kind routines of kinds 1 and 4.
    write_u8(level + fp::level_hook_before, 1);
    write_u8(level + fp::level_hook_after, 10);
    write_u32(fp::level_info, level);
    write_u32(fp::char_frame_routines + 4 * 1, hook_before);
    write_u32(fp::hooks_after + 4 * 10, hook_after);
    player(0, 0);
    live(5);
    const vaddr idle = live(3);
    write_u8(idle + cr::active, 0);
    const vaddr off = live(7);
    // This flag suppresses the kind routine but not the two level hooks, which is why slot 7 still
    // appears twice in the expected order.
    write_u32(off + cr::alert_flags, 0x200);
    // Set up just like slot 5, so its absence from the order comes from the slot number and not
    // from its state.
    live(25);
    pass();
    std::vector<std::string> order;
    for (const Seen& s : seen) order.push_back(s.what + "@" + std::to_string(s.slot));
    EXPECT_EQ(order, (std::vector<std::string>{"before@0", "kind 1@0", "after@0", "before@5", "kind 4@5", "after@5",
                                               "before@7", "after@7"}))
        << "inactive slot 3 skipped, slot 7's kind routine off, slot 25 never";
    EXPECT_EQ(read_u16(game::character_of_slot(5) + cr::update_count), 1);
    EXPECT_EQ(read_u8(game::character_of_slot(5) + cr::anim_blend), 1) << "starts blend from now on";
    EXPECT_EQ(read_u8(idle + cr::anim_blend), 0);
    // Slot 7 was the last one visited, yet the current character and slot are expected to point at
    // slot 0 again after the pass.
    EXPECT_EQ(read_u32(game::character_data::current_character), game::character_of_slot(0));
    EXPECT_EQ(read_u8(fp::char_update_slot), 0);
    EXPECT_EQ(read_u8(fp::update_parity), 1);
    EXPECT_EQ(neighbours.count(game::fn::talk_dialogue_watch), 1u);
    EXPECT_EQ(neighbours.count(game::fn::func_150A11C4), 1u) << "the player's trigger pass";
}

TEST_F(CharacterFramePass, FrameFactorIsTheTimeScaleTimesTheCappedFrameTime) {
    struct Row {
        const char* what;
        float frame_time, scale;
        uint8_t multiplayer;
        uint16_t options;
        float factor;
        int16_t step;
    };
    // The step is the factor times 100. The last row settles the order of operations: capping 3.0
    // to 2.0 and then halving gives 1.0, while halving first would give 1.5, which is under the
    // cap. The first row shows that the option bit has no effect outside multiplayer.
    const Row rows[] = {
        {"capped at 2.0", 3.0f, 1.0f, 0, 0x100, 2.0f, 200},
        {"multiplayer with option bit 8: capped at 5.0", 3.0f, 1.0f, 1, 0x100, 3.0f, 300},
        {"multiplayer without it", 3.0f, 1.0f, 1, 0, 2.0f, 200},
        {"a slow character", 1.0f, 0.5f, 0, 0, 0.5f, 50},
        {"a slow character in a long frame: the time is capped, then scaled", 3.0f, 0.5f, 0, 0, 1.0f, 100},
    };
    for (const Row& row : rows) {
        const vaddr r = live(4);
        write_f32(r + cr::anim_speed, row.scale);
        write_f32(cf::frame_time, row.frame_time);
        write_u8(cf::multiplayer_active, row.multiplayer);
        write_u16(cf::play_options, row.options);
        pass();
        ASSERT_EQ(seen.size(), 1u) << row.what;
        EXPECT_EQ(seen[0].factor, row.factor) << row.what;
        EXPECT_EQ(seen[0].step, row.step) << row.what;
    }
    // The floor kind: bits 28-30 of the floor word, 6 and 7 read 0.
    const vaddr r = live(4);
    // 0xF0000000 also has bit 31 set, which is not part of the field: bits 28-30 hold 7, so the
    // result is 0.
    for (const auto& [word, kind] : {std::pair{0x50000000u, 5}, {0x60000000u, 0}, {0xF0000000u, 0}}) {
        write_u32(r + cr::floor_word, word);
        pass();
        EXPECT_EQ(read_u8(fp::floor_kind), kind) << std::hex << word;
    }
}

TEST_F(CharacterFramePass, FallingBelowTheKillHeight) {
    const vaddr creature = live(4);
    write_f32(creature + cr::pos[1], -500.0f);
    // The height equals the limit exactly, and that already counts as fallen.
    write_u16(creature + cr::low_height, static_cast<uint16_t>(-500));
    const vaddr hero = player(0, 0);
    write_f32(hero + cr::pos[1], -600.0f);
    write_u16(hero + cr::low_height, static_cast<uint16_t>(-500));
    pass();
    EXPECT_TRUE(kind_slots().empty());
    EXPECT_EQ(read_u32(creature + cr::class_word), 0u) << "removed";
    EXPECT_EQ(neighbours.calls_to(game::fn::player_lose_life).at(0).u32("slot"), 0u);
    // Unlike the creature, the player keeps its record: a life is taken and the kind routine is
    // left out for this pass.
    EXPECT_EQ(read_u32(hero + cr::class_word), 1u);
    write_u8(cf::multiplayer_active, 1);
    pass();
    EXPECT_EQ(kind_slots(), std::vector<uint32_t>{0}) << "in multiplayer the player goes on";
}

TEST_F(CharacterFramePass, ASkippedMultiplayerPlayerCatchesUpItsTicks) {
    write_u8(cf::multiplayer_active, 1);
    write_s8(game::character_data::player_count, 2);
    const vaddr p0 = player(0, 0), p1 = player(1, 1);
    // A non-player runs in each pass and comes after the players, so it shows whether the enlarged
    // ticks and time were put back.
    live(2);
    pass();  // parity 1: player 1 runs, player 0 waits
    EXPECT_EQ(kind_slots(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(read_u8(read_u32(p0 + cr::player_state) + ps::skipped_ticks), 2);
    pass();  // parity 0: player 0 runs with both passes' ticks
    ASSERT_EQ(kind_slots(), (std::vector<uint32_t>{0, 2}));
    // Two ticks saved while waiting plus this pass's two make 4. The frame time grows in the same
    // proportion, from 1.0 to 2.0.
    EXPECT_EQ(seen[0].ticks, 4u);
    EXPECT_EQ(seen[0].time, 2.0f);
    EXPECT_EQ(seen[1].ticks, 2u) << "the next record sees this pass's ticks";
    EXPECT_EQ(seen[1].time, 1.0f);
    EXPECT_EQ(read_f32(cf::frame_time_inverse), 1.0f);
    EXPECT_EQ(read_u8(read_u32(p1 + cr::player_state) + ps::skipped_ticks), 2);

    // By alternation player 0 would wait in this third pass, so seeing both players run is due to
    // the room.
    write_u32(game::current_room, 0x33);
    pass();
    EXPECT_EQ(kind_slots(), (std::vector<uint32_t>{0, 1, 2})) << "room 0x33 updates everyone";
    EXPECT_EQ(read_u8(read_u32(p1 + cr::player_state) + ps::skipped_ticks), 0);
}

TEST_F(CharacterFramePass, ARecordRemovedByItsRoutineGetsNoneOfTheStepsAfterIt) {
    write_u8(cf::multiplayer_active, 1);
    const vaddr hero = player(0, 0);
    write_u8(hero + cr::life, 3);
    write_u8(game::player_stats_of(0) + game::player_stats::health, 6);
    write_u8(read_u32(hero + cr::player_state) + ps::skipped_ticks, 2);
    // The pass flips the parity before using it, so a stored 1 becomes 0, which is player 0's
    // turn.
    write_u8(fp::update_parity, 1);  // this pass is player 0's
    // A zero class word marks the slot as free, so the routine removes its own record while the
    // pass is still working on it.
    on_routine = [this](vaddr r) { write_u32(r + cr::class_word, 0); };
    pass();
    EXPECT_EQ(seen.at(0).ticks, 4u);
    EXPECT_EQ(read_u8(game::player_stats_of(0) + game::player_stats::health), 6) << "no health report";
    EXPECT_EQ(read_u32(cf::frame_ticks), 2u) << "the catch-up still ends";
    EXPECT_EQ(read_f32(cf::frame_time), 1.0f);

    on_routine = nullptr;
    write_u32(hero + cr::class_word, 1);
    // With multiplayer off the alternation cannot skip player 0, whose turn would otherwise have
    // passed. Life 3 should then replace the 6 in the statistics.
    write_u8(cf::multiplayer_active, 0);
    pass();
    EXPECT_EQ(read_u8(game::player_stats_of(0) + game::player_stats::health), 3) << "reported when it stays";
}

TEST_F(CharacterFramePass, PadsCameraYawAndHangMarks) {
    write_s8(game::character_data::player_count, 5);
    player(0, 0);
    const vaddr fifth = player(4, 4);
    write_u8(read_u32(fifth + cr::player_state) + ps::aimed_at_countdown, 1);
    live(6);
    std::vector<uint8_t> fifth_pad;
    // The zeroed pad record sits on the emulated stack of the running pass, so its six bytes have
    // to be copied from inside the routine. After the pass that memory may hold something else.
    on_routine = [&](vaddr r) {
        if (r == fifth) {
            const vaddr pad = read_u32(fp::current_pad);
            for (uint32_t i = 0; i < 6; i++) fifth_pad.push_back(read_u8(pad + i));
        }
    };
    test::watch_library_copies(neighbours);
    pass();
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_clear(test::on_stack, 6)})
        << "the record is cleared with bzero";
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].pad, 0x80730000u) << "port 0";
    EXPECT_EQ(fifth_pad, std::vector<uint8_t>(6, 0)) << "no port for player 4: a zeroed record";
    EXPECT_EQ(seen[2].pad, seen[1].pad) << "a non-player keeps the last pad";
    EXPECT_EQ(read_u8(read_u32(fifth + cr::player_state) + ps::aimed_at_countdown), 0) << "kept at 0";

    // The camera's yaw in 16-bit units.
    write_s8(game::character_data::player_count, 1);
    const vaddr hero = player(0, 0);
    const vaddr camera = data(game::camera_record_size);
    write_u32(hero + cr::camera, camera);
    // A swing yaw equal to this value means there is none, and the plain yaw is used: 12.34 times
    // 100 gives 1234. Any other swing yaw takes over with its own scale, so -7.9 times 10 gives
    // -79.
    write_f32(fp::yaw_unset, -1.0f);
    write_f32(fp::yaw_scale, 100.0f);
    write_f32(fp::swing_yaw_scale, 10.0f);
    write_f32(camera + game::camera_record::yaw, 12.34f);
    write_f32(camera + game::camera_record::swing_yaw, -1.0f);
    pass();
    EXPECT_EQ(seen.at(0).camera_yaw, 1234);
    EXPECT_EQ(seen.at(1).camera_yaw, 0) << "no camera";
    write_f32(camera + game::camera_record::swing_yaw, -7.9f);
    pass();
    EXPECT_EQ(seen.at(0).camera_yaw, -79) << "truncated towards zero";

    // A hanging player marks its object by its own table entry and bit; the
    // mark counts down afterwards. Player 1 hangs: entry 1, bit 1.
    write_s8(game::character_data::player_count, 2);
    const vaddr hanging = player(1, 1);
    const vaddr objects = data(160 * 3), masks = data(12);
    write_u32(game::dbobjs, objects);
    write_u32(fp::dbobj_hang_masks, masks);
    // One 16-bit object number per player, counted from 1. Player 1's entry is 3, so the third
    // object is marked, at offset 160 * 2, along with the third mask word at byte 8. The value
    // there is 1 shifted by the player index, which is 2.
    write_u16(fp::hang_objects, 1);
    write_u16(fp::hang_objects + 2, 3);
    write_u8(hanging + cr::ledge_state, 1);
    pass();
    const vaddr state = read_u32(hanging + cr::player_state);
    EXPECT_EQ(read_u8(objects + 160 * 2 + 0x4F), 0x84);
    EXPECT_EQ(read_u8(objects + 0x4F), 0) << "player 0 does not hang";
    EXPECT_EQ(read_u32(masks + 8), 2u);
    EXPECT_EQ(read_u32(masks), 0u);
    EXPECT_EQ(read_u8(state + ps::hang_mark), 5);
    write_u8(hanging + cr::ledge_state, 0);
    // The mark is 5 after the hanging pass and drops by one in each pass without hanging, so two
    // passes leave 3.
    pass();
    pass();
    EXPECT_EQ(read_u8(state + ps::hang_mark), 3);
}

TEST_F(CharacterFramePass, CarriedObjectsFollowTheirCarrier) {
    const vaddr objects = data(160 * 8);
    write_u32(game::dbobjs, objects);
    const vaddr object = objects + 160 * 5;
    const vaddr r = live(3);
    write_f32(r + cr::pos[0], 10.9f);
    write_f32(r + cr::pos[1], 20.0f);
    write_f32(r + cr::pos[2], -30.9f);
    write_u16(r + cr::placement_value, 15);
    struct Row {
        const char* what;
        uint16_t link;
        uint32_t release, drop;
        uint8_t holder;
        uint16_t link_after;
        bool follows;
    };
    // The low digits of the link select object 5 and the top digit the link kind. Setting 0x8000
    // holds the object back, so it neither follows nor gets a holder, though a release still
    // clears the holder. A release keeps the link, while a drop clears it as well.
    const Row rows[] = {
        {"carried", 0x3005, 0, 0, 103, 0x3005, true},
        {"released", 0x3005, 1, 0, 0, 0x3005, false},
        {"dropped", 0x3005, 0, 1, 0, 0, false},
        {"held back", 0xB005, 0, 0, 0xEE, 0xB005, false},
        {"held back, released", 0xB005, 1, 0, 0, 0xB005, false},
        {"another link kind", 0x2005, 0, 0, 0xEE, 0x2005, false},
    };
    for (const Row& row : rows) {
        // The record and object are reused by each row, so these bytes are reset first. 0xEE is a
        // marker: finding it afterwards proves the holder byte was not written.
        write_u8(object + 0x4E, 0xEE);
        write_u8(object + 0x4F, 0x40);
        write_u16(object + 0x10, 0);
        write_u16(r + cr::platform, row.link);
        call(game::char_release_platform, r, row.release, row.drop);
        EXPECT_EQ(read_u8(object + 0x4E), row.holder) << row.what;
        EXPECT_EQ(read_u16(r + cr::platform), row.link_after) << row.what;
        EXPECT_EQ(read_u8(object + 0x4F), row.follows ? 0x20 : 0x40) << row.what;
        if (row.follows) {
            // Coordinates are cut towards zero, 10.9 to 10 and -30.9 to -30. The height also gains
            // the carrier's placement value: 20 + 15 = 35.
            EXPECT_EQ(read_u16(object + 0x10), 10);
            EXPECT_EQ(read_u16(object + 0x12), 35);
            EXPECT_EQ(static_cast<int16_t>(read_u16(object + 0x14)), -30);
        }
    }
}

TEST_F(CharacterFramePass, TheBrainPassVisitsTwoTypes) {
    // Types 40 and 119 are to be marked. Type 41 sits in the last slot, so the pass must walk past
    // the marked ones and still record slot 3 as current.
    for (const auto& [slot, type] : {std::pair{1u, 40}, {2u, 119}, {3u, 41}}) {
        const vaddr r = character(slot, static_cast<uint8_t>(type));
        (void)r;
    }
    test::watch_library_copies(neighbours);
    call(game::chars_brain_pass);
    EXPECT_EQ(test::library_copies(neighbours, stack_top), std::vector<std::string>{test::library_clear(test::on_stack, 6)})
        << "the record for players without a port is cleared with bzero";
    std::vector<uint32_t> marked;
    for (const auto& c : neighbours.calls_to(game::fn::tank_sight_mark)) marked.push_back(c.address("character"));
    EXPECT_EQ(marked, (std::vector<uint32_t>{game::character_of_slot(1), game::character_of_slot(2)}));
    EXPECT_EQ(read_u8(game::character_data::current_slot), 3) << "left at the last live slot";
    write_u8(cf::scene_running, 1);
    // Calls from the first run would otherwise still be counted, and the check for zero would
    // fail.
    neighbours.clear_calls();
    call(game::chars_brain_pass);
    EXPECT_EQ(neighbours.count(game::fn::tank_sight_mark), 0u);
}

TEST_F(CharacterFramePass, SmallTableRoutines) {
    const vaddr r = live(2);
    struct Row {
        uint16_t yaw;
        float facing;
    };
    // The facing is the yaw in degrees plus 90, wrapped to start at -180 and stay below 180.
    // 0xC000 is 270 degrees, so 360 wraps to 0; 0x4000 is 90, so 180 becomes -180; one unit less
    // stays just under 180.
    for (const Row& row : {Row{0xC000, 0.0f}, {0x4000, -180.0f}, {0x0000, 90.0f}, {0x3FFF, 179.994507f}}) {
        write_u16(r + cr::yaw, row.yaw);
        call(game::char_update_facing_a, r);
        EXPECT_FLOAT_EQ(read_f32(r + cr::facing), row.facing) << std::hex << row.yaw;
        // Overwrites the first routine's result, so the second must compute the facing itself to
        // pass.
        write_f32(r + cr::facing, 1.0f);
        call(game::char_update_facing_b, r);
        EXPECT_FLOAT_EQ(read_f32(r + cr::facing), row.facing) << std::hex << row.yaw;
    }
    const test::RecordSnapshot before(rdram, r, cr::fields);
    game::fn::char_update_idle(rdram, &ctx, game::ptr(r));
    game::fn::char_update_idle_b(rdram, &ctx, game::ptr(r));
    EXPECT_TRUE(test::RecordSnapshot(rdram, r, cr::fields).changed_since(before).empty());

    test::HookRecorder trace(game::hooks::anim_trace);
    write_u16(r + cr::yaw, 0x2000);
    write_f32(r + cr::facing, 1.0f);
    call(game::char_reset_to_anim0, r);
    EXPECT_EQ(read_u8(r + cr::hit_immunity), 100);
    EXPECT_FLOAT_EQ(read_f32(r + cr::facing), 135.0f) << "the reset sets the facing from the yaw too";
    ASSERT_EQ(trace.count(), 1u);
    EXPECT_EQ(U32(trace.calls()[0].r5), 0u);
    EXPECT_EQ(game::bits_float(trace.calls()[0].r6), 1.0f);
    // Register 31 is the MIPS return address, so this pins the place the trace call is made from,
    // not just its arguments.
    EXPECT_EQ(U32(trace.calls()[0].r31), 0x15052EF0u);
}

TEST_F(CharacterFramePass, RandomPositionedSounds) {
    for (uint32_t i = 0; i < 6; i++) write_u16(fp::random_sounds + 2 * i, static_cast<uint16_t>(0x700 + i));
    std::vector<uint32_t> randoms, played;
    // Hands out the row's numbers in order. A row must list as many as the routine draws: too few
    // would read from an empty vector, and leftovers fail the check at the end of the loop.
    neighbours.fake(game::fn::rand_u32, [&](uint8_t*, recomp_context* c) {
        c->r2 = randoms.front();
        randoms.erase(randoms.begin());
    });
    neighbours.fake(game::fn::sound_play_3d, [&](uint8_t* r, recomp_context* c) {
        played = {U32(c->r4), U32(c->r5), U32(c->r6)};
        // Arguments from the fifth onwards are on the stack, starting 0x10 above the stack
        // pointer, after the space reserved for the four register arguments.
        for (uint32_t k = 0; k < 6; k++) played.push_back(game::read_u32(r, U32(c->r29) + 0x10 + 4 * k));
    });
    struct Row {
        uint32_t flag;
        std::vector<uint32_t> randoms;
        uint32_t id, variation, near;
    };
    // Flag 1 has a fixed sound and draws one number, for the variation: 1234 modulo 500 is 234.
    // The other flags draw the sound first, 9 modulo 6 selecting entry 3 (0x703), then the
    // variation, 1501 modulo 500 being 1. Flag 2 shows that a nonzero flag other than 1 acts like
    // 0.
    for (const Row& row : {Row{1, {1234}, 0x60D, 234, 100}, {0, {9, 1501}, 0x703, 1, 1000}, {2, {6, 499}, 0x700, 499, 1000}}) {
        randoms = row.randoms;
        call(game::sound_random_at, 0u, game::float_bits(10.5f), game::float_bits(-2.5f), game::float_bits(7.0f), row.flag);
        const std::vector<uint32_t> expected = {row.id, 32700, row.variation, 0, 10, static_cast<uint32_t>(-2), 7, row.near, 3000};
        EXPECT_EQ(played, expected) << "flag " << row.flag;
        EXPECT_TRUE(randoms.empty()) << row.flag;
    }
}

} // namespace
