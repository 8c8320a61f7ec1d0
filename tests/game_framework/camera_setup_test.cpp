/*
 * Drives the camera's creation, entrance placement and preset routines against simulated console
 * memory and checks the fields they leave in the camera record. The routines these call into are
 * replaced by fakes that log their arguments, so a test can check both the memory written and the
 * calls made. Where order matters, a fake reads the record during the call, which shows what had
 * been written by then. Records are filled with zeros or markers beforehand, so a field left alone
 * can be told from one that was written.
 */
#include <array>
#include <gtest/gtest.h>

#include <cmath>

#include "framework_fixture.h"
#include "game/camera/camera.h"
#include "game/characters/character_record.h"
#include "game/characters/player_life.h"
#include "game/collision/probe.h"
#include "game/framework/camera_setup.h"
#include "game/gfx/viewports.h"
#include "game/kernel/scheduler.h"
#include "game/scripting/script_commands.h"
#include "game/sections.h"
#include "support/level_builder.h"

namespace camera_setup_test {

using namespace framework_test;
using namespace game::camera_data;
namespace cr = game::character_record;

// SetUp replaces all of these with fakes, so the routine under test runs for real while its
// helpers only log their arguments. A test that needs a helper to write memory or return a value
// installs its own fake over the plain one. The preset routines are not in the list and run for
// real unless a test fakes them.
const test::RoutineList camera_routines = test::routines(
    game::fn::camera_pop_mode,        game::fn::camera_push_mode,         game::fn::camera_apply_distance_preset, game::fn::camera_update_basis,
    game::fn::camera_mode_from_flags, game::fn::camera_queue_clear,       game::fn::camera_aux_reset,     game::fn::camera_shake_stop,
    game::fn::camera_underwater_mode_update, game::fn::player_place_at_entry, game::fn::camera_init_level,         game::fn::camera_load_data,
    game::fn::col_probe_surfaces,     game::fn::camera_yaw_to_target,     game::fn::camera_pitch_to_target,       game::fn::camera_yaw_behind_target,
    game::fn::camera_queue_command,   game::fn::script_command_call_b);

// A record at a fixed address for tests that call a routine on one camera directly; the setup test
// uses the records the game allocates. Tests fill the whole record, so other data they place
// nearby, such as the player state at 0x80671000 and the eye at 0x80672000, has to lie past its
// end.
constexpr vaddr camera = 0x80670000;

class Cameras : public FrameworkFixture {
protected:
    void SetUp() override {
        FrameworkFixture::SetUp();
        neighbours.fake_all(camera_routines);
        write_u32(game::screen_height, 240);
        write_u32(game::screen_width, 320);
    }

    // Follows the pointer at camera_records, so it gives a usable address only once camera_setup
    // has run.
    vaddr record(uint32_t view) { return read_u32(game::camera_records) + game::camera_record_size * view; }
};

TEST_F(Cameras, OneCameraPerViewFollowingItsPlayer) {
    test::LevelBuilder level;
    // 72 bytes of camera data must be reported as 3 cameras below, which makes one entry 24 bytes
    // long.
    level.room_table(15, test::RoomTable::cameras, test::Bytes(72, 1));
    level.put(cartridge);
    // last_view is an index, not a count: 0 must give one record and 3 must give four, hence the
    // inclusive loop below. The log is cleared on each pass so that the call counts belong to one
    // setup.
    for (const uint32_t last_view : {0u, 3u}) {
        neighbours.clear_calls();
        write_u32(game::last_view_index, last_view);
        call(game::camera_setup, 15u, 2u);
        EXPECT_EQ(read_u16(room_camera_count), 3u);
        EXPECT_NE(read_u32(room_camera_table), 0u);
        const auto inits = neighbours.calls_to(game::fn::player_place_at_entry);
        ASSERT_EQ(inits.size(), last_view + 1);
        for (uint32_t v = 0; v <= last_view; v++) {
            const vaddr r = record(v);
            // The link has to hold in both directions: the record names its character at +0x3D0
            // and the character points back at the record. Later routines go either way, as the
            // placement fake in the next test does.
            EXPECT_EQ(read_u32(r + 0x3D0), game::character_of_slot(v));
            EXPECT_EQ(read_u32(game::character_of_slot(v) + cr::camera), r);
            EXPECT_EQ(read_u8(r + 0x23D), v);
            EXPECT_EQ(inits[v].address("character"), game::character_of_slot(v));
            EXPECT_EQ(inits[v].u32("entrance"), 2u);
            const vaddr line = read_u32(line_buffers + 4 * v);
            EXPECT_EQ(read_u32(r + 0x8BC), line);
            // The word ahead of the buffer is taken as its block size, with the top byte masked
            // off. 640 is twice the screen width of 320 written in SetUp.
            EXPECT_GE(read_u32(line - 4) & 0xFFFFFF, 640u);
        }
        EXPECT_NE(read_u32(second_records), 0u);
        // These two run once for the whole setup, so the count stays 1 even with four views.
        EXPECT_EQ(neighbours.count(game::fn::camera_init_level), 1u);
        EXPECT_EQ(neighbours.count(game::fn::camera_load_data), 1u);
    }
}

TEST_F(Cameras, InitialisationDefaults) {
    // Starts from all ones so that a field expected to be 0 afterwards proves that the
    // initialisation cleared it.
    for (uint32_t i = 0; i < game::camera_record_size; i += 4) write_u32(camera + i, 0xFFFFFFFF);
    write_f32(0x800959E0, 1.5f);
    write_f32(0x800959E4, 2.5f);
    // 40000 does not fit a signed half; read as one it would become -25536, and the check of
    // 40000.0 at +0x67C would fail.
    write_u16(header_block + 2, 40000);
    const vaddr player = game::character_of_slot(1);
    write_u32(player + cr::player_state, 0x80671000);
    // The entrance placement puts the camera's look-at point and eye, as the
    // real one does through camera_place_at_entry.
    const std::array<float, 3> look_at{12.5f, -7.25f, 300.0f}, eye{-40.0f, 95.5f, 261.0f};
    // Finds the record through the character's camera pointer, so the initialisation must have
    // linked the two before it asks for the placement. The copies checked at the end must in turn
    // be taken after this call, as the points do not exist earlier.
    neighbours.fake(game::fn::player_place_at_entry, [&](uint8_t* rdram, recomp_context*) {
        const vaddr placed = game::read_u32(rdram, neighbours.last(game::fn::player_place_at_entry).address("character") + cr::camera);
        for (uint32_t i = 0; i < 3; i++) {
            game::write_f32(rdram, placed + 0x2BC + 4 * i, look_at[i]);
            game::write_f32(rdram, placed + 0x2F8 + 4 * i, eye[i]);
        }
    });
    // The view is passed as 0x101 while the expectations use slot 1's character and state, so only
    // the low byte may select the slot.
    call(game::camera_init, camera, 0x101u, 15u, 2u);
    // The expected values are rounded to four decimals, hence a tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(read_f32(camera + 0x5D4), 66.6667f, 1e-3f);
    EXPECT_NEAR(read_f32(camera + 0x5D8), 44.4444f, 1e-3f);
    EXPECT_EQ(read_u16(camera + 0x1B4), 3u);
    EXPECT_EQ(read_u16(camera + 0x1E0), 13u);
    // 21 halves from +0x1B6 to +0x1DE, filling the space between the distance at +0x1B4 and the
    // half at +0x1E0. The pops are faked and write nothing, so the 999s do not come from them.
    for (uint32_t k = 0; k < 21; k++) EXPECT_EQ(read_u16(camera + 0x1B6 + 2 * k), 999u);
    EXPECT_EQ(read_u32(camera + 0x2C), 1u);
    EXPECT_EQ(read_u32(camera + 0x84), 14u);
    EXPECT_EQ(read_u32(camera + 0x5F0), 0x80000000u);
    EXPECT_EQ(read_f32(camera + 0x67C), 40000.0f);
    EXPECT_EQ(read_f32(camera + 0x384), 1.5f);
    EXPECT_EQ(read_f32(0x80671000 + 0x18C), 2.5f);
    EXPECT_EQ(read_u32(camera + 0x3D4), 0x80671000u);
    EXPECT_EQ(read_u16(camera + 0x5FE), 60u);
    EXPECT_EQ(read_u32(camera + 0x100), 0u);  // everything else cleared
    EXPECT_EQ(neighbours.count(game::fn::camera_pop_mode), 21u);
    // at(0) throws if the call was never made, which fails the test instead of reading an empty
    // list.
    const auto aux = neighbours.calls_to(game::fn::camera_aux_reset).at(0);
    EXPECT_EQ(aux.address("camera"), camera) << "its own auxiliary record";
    EXPECT_EQ(aux.u32("not_read_a"), 15u) << "the room, as the game hands it";
    // The look-at point and the eye the placement gave are kept in their copies.
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(read_f32(camera + 0x2E0 + 4 * i), look_at[i]) << i;
        EXPECT_EQ(read_f32(camera + 0x2EC + 4 * i), eye[i]) << i;
    }
    // No preset in the level: no callback, the defaults stay.
    EXPECT_EQ(neighbours.count(game::fn::camera_apply_distance_preset), 1u);
}

TEST_F(Cameras, LevelPresetRunsItsRoutine) {
    // The real preset would change many fields; the fake leaves only its logged argument to look
    // at.
    neighbours.fake(game::fn::camera_preset_1, [this](uint8_t* rdram, recomp_context*) {
        game::write_u16(rdram, neighbours.last(game::fn::camera_preset_1).address("camera") + 0x1B4, 1);
    });
    // The header byte is the index into a table of routine addresses, 4 bytes each: 2 selects the
    // entry at preset_table + 8.
    write_u8(header_block + 0x0E, 2);
    write_u32(preset_table + 8, game::fn::camera_preset_1.address);
    call(game::camera_apply_level_preset, camera, 15u);
    const auto preset = neighbours.calls_to(game::fn::camera_preset_1).at(0);
    EXPECT_EQ(preset.address("camera"), camera);
    // Index 0 means that the level has no preset. The log is not cleared, so a count still at 1
    // shows that the second call ran nothing.
    write_u8(header_block + 0x0E, 0);
    call(game::camera_apply_level_preset, camera, 15u);
    EXPECT_EQ(neighbours.count(game::fn::camera_preset_1), 1u);
}

TEST_F(Cameras, EntrancePlacementQueuesCommandsOutsideFixedShots) {
    constexpr vaddr eye = 0x80672000;
    const vaddr player = game::character_of_slot(0);
    // Seen from the player at x 0, z 0, the eye at x 30, z 40 is sqrt(900 + 1600) = 50 away, which
    // is the distance expected at +0x374. The eye's height of 100 must not enter into it.
    write_f32(eye, 30.0f);
    write_f32(eye + 4, 100.0f);
    write_f32(eye + 8, 40.0f);
    write_f32(player + cr::pos, 0.0f);
    write_f32(player + cr::pos + 8, 0.0f);
    write_f32(camera + 0x37C, 9.0f);
    // Answers with a floor at 60 through the caller's output pointer. The eye at 100 is then 40
    // above it, the height expected at +0x348, and the floor itself goes to +0x358.
    neighbours.fake(game::fn::col_probe_surfaces, [this](uint8_t* rdram, recomp_context*) {
        game::write_f32(rdram, neighbours.last(game::fn::col_probe_surfaces).address("floor_out"), 60.0f);
    });
    struct Case {
        uint32_t room;
        uint8_t cutscene;
        bool queued;
    };
    // Room 0x21 and the cutscene flag each suppress the queued commands on their own. The
    // distance, the heights and the probe are the same in all three cases, so only the queueing
    // depends on them.
    for (const Case c : {Case{12, 0, true}, Case{0x21, 0, false}, Case{12, 1, false}}) {
        neighbours.clear_calls();
        write_u32(game::current_room, c.room);
        write_u8(game::cutscene_flag, c.cutscene);
        call(game::camera_place_at_entry, camera, player, eye);
        EXPECT_EQ(read_f32(camera + 0x374), 50.0f);
        EXPECT_EQ(read_f32(camera + 0x348), 40.0f);
        EXPECT_EQ(read_f32(camera + 0x358), 60.0f);
        const auto probe = neighbours.last(game::fn::col_probe_surfaces);
        EXPECT_EQ((std::array{probe.f32("x"), probe.f32("y"), probe.f32("z"), probe.f32("y_ref"), probe.f32("gather_hi")}),
                  (std::array{30.0f, 100.0f, 40.0f, 100.0f, 100.0f}))
            << "the floor under the eye, from the eye's height";
        EXPECT_EQ(read_u32(camera + 0x5F0) & 4, 4u);
        std::vector<Logged> expected;
        // Where nothing is to be queued the expected log stays empty, so a single queue call would
        // make the comparison fail.
        if (c.queued) expected = {{game::fn::camera_queue_command.address, {camera, 5, 0}}, {game::fn::camera_queue_command.address, {camera, 8, entry_flag_arg}},
                                  {game::fn::camera_queue_command.address, {camera, 6, 0}}};
        EXPECT_TRUE(same_log(log_of(expected, test::routines(game::fn::camera_queue_command)), expected)) << c.room;
    }
    // The 9.0 put at +0x37C before the loop, handed on through a global.
    EXPECT_EQ(read_f32(entry_flag_float), 9.0f);
}

// The five presets from a record with flags 0x14, +0x134 77 and +0x73C
// marked; the push sets a flag bit of its own, which a flags write after it
// keeps; the apply sees the fields written before it.
TEST_F(Cameras, PresetsOfTheTable) {
    using Routine = recomp_func_t*;
    // The fields as they are checked: flags_after is +0x84, mode +0x2C, distance +0x1B4 and
    // allowed +0x1E0. heights stands for both +0x348 and +0x34C, and follow is +0x374. An empty
    // applied_at means that the distance preset must not run.
    struct Case {
        const char* name;
        Routine routine;
        uint32_t room;
        uint32_t flags_after, mode, saved_134;
        uint16_t distance, allowed, at_73c;
        float heights, follow;
        std::vector<uint32_t> applied_at;  // +0x1B4 and +0x134 at each apply
    };
    constexpr uint16_t marked = 0x5555;
    // Preset 2 shows the order: the apply must see distance 1 with +0x134 still 77, and only
    // afterwards is +0x134 cleared. Preset 3 shows how the flags combine: 0x14 becomes 0x54
    // through the push, then bit 4 is dropped and 0x01000000 added, giving 0x01000050. Had the
    // flags been computed before the push, its 0x40 would be lost. Preset 4 acts only in room 50.
    const Case cases[] = {
        {"preset 1", game::camera_preset_1, 12, 0x4014, 0, 77, 1, 3, marked, 230.0f, 290.0f, {}},
        {"preset 2", game::camera_preset_2, 12, 0x300010, 8, 0, 1, 3, marked, 0.0f, 0.0f, {1, 77}},
        {"preset 3", game::camera_preset_3, 12, 0x01000050, 0, 77, 0, 0, 0, 500.0f, 800.0f, {}},
        {"preset 4 elsewhere", game::camera_preset_4, 12, 0x14, 0, 77, 0, 0, marked, 0.0f, 0.0f, {}},
        {"preset 4 in room 50", game::camera_preset_4, 50, 0x14, 0, 77, 2, 4, marked, 0.0f, 0.0f, {2, 77}},
        {"preset 5", game::camera_preset_5, 12, 0x14, 0, 1, 1, 15, marked, 0.0f, 0.0f, {1, 77}},
    };
    std::vector<uint32_t> applied_at;
    // r4 carries the first argument, the camera. Two values are added per call, so a second apply
    // would also show up as a longer list.
    neighbours.fake(game::fn::camera_apply_distance_preset, [&](uint8_t* r, recomp_context* x) {
        applied_at.push_back(game::read_u16(r, U32(x->r4) + 0x1B4));
        applied_at.push_back(game::read_u32(r, U32(x->r4) + 0x134));
    });
    // A push into a free slot sets its own mode bits.
    neighbours.fake(game::fn::camera_push_mode, [](uint8_t* r, recomp_context* x) {
        const vaddr flags = U32(x->r4) + 0x84;
        game::write_u32(r, flags, game::read_u32(r, flags) | 0x40);
        x->r2 = 1;
    });
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < game::camera_record_size; i += 4) write_u32(camera + i, 0);
        write_u32(camera + 0x84, 0x14);
        write_u32(camera + 0x134, 77);
        write_u16(camera + 0x73C, marked);
        write_u32(game::current_room, c.room);
        applied_at.clear();
        call(c.routine, camera);
        EXPECT_EQ((std::vector<uint32_t>{read_u32(camera + 0x84), read_u32(camera + 0x2C), read_u32(camera + 0x134),
                                         read_u16(camera + 0x1B4), read_u16(camera + 0x1E0), read_u16(camera + 0x73C)}),
                  (std::vector<uint32_t>{c.flags_after, c.mode, c.saved_134, c.distance, c.allowed, c.at_73c}))
            << c.name;
        EXPECT_EQ((std::vector<float>{read_f32(camera + 0x348), read_f32(camera + 0x34C), read_f32(camera + 0x374)}),
                  (std::vector<float>{c.heights, c.heights, c.follow}))
            << c.name;
        EXPECT_EQ(applied_at, c.applied_at) << c.name;
    }
    // Preset 3 pushes mode 8 with the record's +0x134 into slot 3; with the
    // slot taken the push changes nothing and the fields are still written.
    neighbours.fake(game::fn::camera_push_mode, 0u);
    neighbours.clear_calls();
    write_u32(camera + 0x84, 0x14);
    write_u32(camera + 0x134, 77);
    call(game::camera_preset_3, camera);
    const auto p = neighbours.calls_to(game::fn::camera_push_mode).at(0);
    EXPECT_EQ((std::vector<uint32_t>{p.u32("flags"), p.u32("kind"), p.u32("preset"), p.u32("slot")}), (std::vector<uint32_t>{8, 0, 77, 3}));
    // The same sum as in the table without the push's 0x40: 0x14 loses bit 4 and gains 0x01000000.
    EXPECT_EQ(read_u32(camera + 0x84), 0x01000010u);
    // Preset 5, the last case of the loop, left this field at 0, so the 800 comes from this call.
    EXPECT_EQ(read_f32(camera + 0x374), 800.0f);
}

TEST_F(Cameras, TableCallbacksRunTheirSteps) {
    // The callbacks are entered under their addresses; run two through the
    // function lookup as the level preset does.
    for (const auto& table : game::game_function_tables()) {
        // LOOKUP_FUNC finds a routine by its address, so each one has to be entered before it is
        // called that way.
        for (const auto& f : table) {
            if (f.vram == 0x15005C80 || f.vram == 0x15005B70 || f.vram == 0x15005AF0) enter(f.vram, f.func);
        }
    }
    for (uint32_t i = 0; i < game::camera_record_size; i += 4) write_u32(camera + i, 0);
    call(LOOKUP_FUNC(0x15005C80), camera);
    EXPECT_EQ(read_u32(camera + 0x2C), 8u);
    EXPECT_EQ(read_u32(camera + 0x84), 0x1300000u);
    EXPECT_EQ(read_f32(camera + 0x348), 117.0f);
    EXPECT_EQ(read_f32(camera + 0x374), 370.0f);
    EXPECT_EQ(read_u32(camera + 0x5F0), 0x10u);
    EXPECT_EQ(read_u8(camera + 0x23C), 1u);
    // This callback writes its distance and height directly and must not run the distance preset
    // as well.
    EXPECT_EQ(neighbours.count(game::fn::camera_apply_distance_preset), 0u);
    call(LOOKUP_FUNC(0x15005B70), camera);
    std::vector<uint32_t> commands;
    for (const auto& c : neighbours.calls_to(game::fn::script_command_call_b)) commands.push_back(c.u32("word"));
    EXPECT_EQ(commands, (std::vector<uint32_t>{0x4014, 0x400C, 0x400D, 0x400E}));
    // 0x55 is a marker: this callback must leave the flags as it found them.
    write_u32(camera + 0x84, 0x55);
    call(LOOKUP_FUNC(0x15005AF0), camera);
    EXPECT_EQ(read_u32(camera + 0x84), 0x55u);
}

// The presets that only set fields, from a record with flags 0x14, +0x134
// 77 and marked preset halves; the distance the apply found is the one set
// before it.
TEST_F(Cameras, FieldPresetsOfTheLevelTable) {
    // Both halves start with this value, so a preset that leaves one alone can be told from one
    // that writes 0.
    constexpr uint16_t kept = 0xEEEE;
    struct Case {
        vaddr routine;
        uint32_t flags, mode, saved;
        uint16_t distance, allowed;
        uint8_t active;
        std::vector<uint16_t> applied_at;
    };
    // The record exactly as each pass sets it up, which makes it the expected result for a routine
    // that touches none of the checked fields and runs no apply.
    const Case none{0, 0x14, 0, 77, kept, kept, 0, {}};
    std::vector<Case> cases;
    for (vaddr v : {0x15005AF0u, 0x15005B00u, 0x15005B50u, 0x15005B60u, 0x15005CF0u, 0x15005DA0u, 0x15005FA0u}) {
        Case c = none;
        c.routine = v;
        cases.push_back(c);
    }
    // For 0x15005B10 the flags go from 0x14 to 0x10 as bit 4 is dropped, and the apply must
    // already find distance 3. Had the distance been set after the apply, the log would hold
    // 0xEEEE.
    for (const Case& c : {Case{0x15005B10, 0x10, 0, 77, 3, 8, 0, {3}}, Case{0x15005C30, 0x100010, 0, 77, 2, 5, 0, {2}},
                          Case{0x15005D00, 0x300010, 8, 0, 1, 3, 0, {1}}, Case{0x15005FB0, 0x300010, 8, 0, 1, 3, 0, {1}},
                          Case{0x15005D60, 0x4014, 0, 0, 2, 5, 0, {2}}, Case{0x15005E70, 0x14, 0, 77, 2, kept, 1, {2}},
                          Case{0x15005EE0, 0x14, 0, 1, 2, 15, 0, {2}}, Case{0x15005F20, 0x14, 0, 1, 3, 15, 0, {3}},
                          Case{0x15005F60, 0x4014, 0, 77, 2, kept, 0, {2}}, Case{0x15006140, 0x14, 0, 77, 2, 5, 0, {2}},
                          Case{0x15006170, 0x4014, 0, 77, 2, 5, 0, {2}}}) {
        cases.push_back(c);
    }
    // Enters only the routines named in the cases, so the list has to be complete before this loop
    // runs.
    for (const auto& table : game::game_function_tables()) {
        for (const auto& f : table) {
            for (const Case& c : cases) {
                if (f.vram == c.routine) enter(f.vram, f.func);
            }
        }
    }
    std::vector<uint16_t> applied_at;
    neighbours.fake(game::fn::camera_apply_distance_preset,
                    [&](uint8_t* r, recomp_context* x) { applied_at.push_back(game::read_u16(r, U32(x->r4) + 0x1B4)); });
    for (const Case& c : cases) {
        // The cases have no names, so a failure is reported with the routine's address in hex.
        SCOPED_TRACE(testing::Message() << std::hex << c.routine);
        for (uint32_t i = 0; i < game::camera_record_size; i += 4) write_u32(camera + i, 0);
        write_u32(camera + 0x84, 0x14);
        write_u32(camera + 0x134, 77);
        write_u16(camera + 0x1B4, kept);
        write_u16(camera + 0x1E0, kept);
        applied_at.clear();
        call(LOOKUP_FUNC(c.routine), camera);
        EXPECT_EQ((std::vector<uint32_t>{read_u32(camera + 0x84), read_u32(camera + 0x2C), read_u32(camera + 0x134),
                                         read_u16(camera + 0x1B4), read_u16(camera + 0x1E0), read_u8(camera + 0x23C)}),
                  (std::vector<uint32_t>{c.flags, c.mode, c.saved, c.distance, c.allowed, c.active}));
        EXPECT_EQ(applied_at, c.applied_at);
    }
}

TEST_F(Cameras, CloseFollowPresetByCharacterState) {
    const vaddr player = game::character_of_slot(0);
    // bounce is the character's flag, kind the camera's byte at +0x23E and push_answer what the
    // faked push returns. The rest are the expected results, with offset read from +0x190.
    struct Case {
        uint8_t bounce, kind;
        uint32_t push_answer;
        uint32_t pops;
        float height, distance, offset;
        uint32_t flags;
    };
    // The bounce flag writes its height, distance and offset even when the push is refused, while
    // kind 59 then writes nothing. In both, the flags change from 0x14 to 0x100010 only if the
    // push succeeds. With neither condition the mode is popped once and the fields stay 0.
    for (const Case c : {Case{1, 0, 1, 0, 143.0f, 150.0f, -38.0f, 0x100010}, Case{1, 0, 0, 0, 143.0f, 150.0f, -38.0f, 0x14},
                         Case{0, 59, 1, 0, 155.0f, 178.0f, 30.0f, 0x100010}, Case{0, 59, 0, 0, 0.0f, 0.0f, 0.0f, 0x14},
                         Case{0, 0, 1, 1, 0.0f, 0.0f, 0.0f, 0x14}}) {
        neighbours.clear_calls();
        neighbours.fake(game::fn::camera_push_mode, c.push_answer);
        for (uint32_t i = 0; i < game::camera_record_size; i += 4) write_u32(camera + i, 0);
        // The routine reaches the bounce flag through this pointer, and the clearing above has
        // just wiped it.
        write_u32(camera + 0x3D0, player);
        write_u32(camera + 0x84, 0x14);
        write_u8(camera + 0x23E, c.kind);
        write_u8(player + cr::bounce_flag, c.bounce);
        call(game::func_15006010, camera);
        // int{} makes the bytes print as numbers; a uint8_t would be streamed as a character.
        EXPECT_EQ(read_f32(camera + 0x348), c.height) << int{c.bounce} << int{c.kind} << c.push_answer;
        EXPECT_EQ(read_f32(camera + 0x374), c.distance);
        EXPECT_EQ(read_f32(camera + 0x190), c.offset);
        EXPECT_EQ(read_u32(camera + 0x84), c.flags);
        EXPECT_EQ(neighbours.count(game::fn::camera_pop_mode), c.pops);
        // The close follow is pushed as flags 8 of kind 0, preset 0, slot 0.
        for (const auto& p : neighbours.calls_to(game::fn::camera_push_mode)) {
            EXPECT_EQ(p.words({"flags", "kind", "preset", "slot"}), (std::vector<uint32_t>{8, 0, 0, 0}));
        }
    }
}

} // namespace camera_setup_test
