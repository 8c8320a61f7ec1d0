#include <map>
#include <tuple>

#include "game/scripting/script_lists.h"
#include "game/scripting/script_timers.h"
#include "game/scripting/task_progress.h"
#include "game/framework/asset_tree.h"
#include "script_fixture.h"
#include "support/level_builder.h"
#include "game/framework/save_records.h"
#include "game/gfx/leaf_maths.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/scripting/camera_commands.h"

namespace script_lists_test {

using game::vaddr;
using namespace test;
namespace sl = game::script_lists;
namespace tp = game::task_progress;
namespace sh = game::script_header;
namespace sc = game::script_commands;

struct Seen {
    uint32_t code, x, y, count;
    std::vector<uint32_t> block;
};

// Command calls from scripts and from game code.
TEST_F(ScriptVm, CommandCallsReachTheirDispatcherWithTheBlock) {
    std::vector<Seen> seen;
    auto recorder = [&](gpr answer) {
        return [&seen, answer](uint8_t* r, recomp_context* c) {
            Seen s{U32(c->r4), U32(c->r5), U32(c->r6), game::read_u32(r, game::script_vm::arg_count), {}};
            for (uint32_t i = 0; i < 4; i++) s.block.push_back(game::read_u32(r, sc::command_block + 4 * i));
            seen.push_back(s);
            c->r2 = answer;
        };
    };
    dispatcher_fake(sc::table_2, 2, recorder(11));
    dispatcher_fake(sc::table_b, 3, recorder(12));
    dispatcher_fake(sc::table_b, 2, recorder(13));

    // A native with the word 0x00012005: dispatcher 2, bits 16-31 kept.
    const vaddr block = 0x80720000;
    write_u32(block, 0x00012005);
    EXPECT_EQ(U32(call(game::script_native_command_2, block)), 11u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, 0x00010005u);
    EXPECT_EQ(seen[0].x, block);

    write_u32(game::script_vm::arg_count, 6);
    EXPECT_EQ(U32(call(game::script_command_call_b, 0u, 0x3007u, 9u)), 12u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].code, 7u);
    EXPECT_EQ(seen[1].x, 9u);
    EXPECT_EQ(seen[1].y, sc::command_block);
    EXPECT_EQ(seen[1].count, 2u);
    EXPECT_EQ(read_u32(game::script_vm::arg_count), 6u);

    call(game::script_command_call_b, 2u, 0x2000u, 0x36u, 0u, 1u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].block, (std::vector<uint32_t>{0, 0x36, 0, 1}));
    EXPECT_EQ(seen[2].count, 4u);

    // Dispatcher 0 and more than 18 arguments: nothing runs.
    std::string log = stderr_of([&] { EXPECT_EQ(U32(call(game::script_command_call_b, 0u, 0x0007u, 9u)), 0u); });
    EXPECT_NE(log.find("names no dispatcher"), std::string::npos);
    log = stderr_of([&] { EXPECT_EQ(U32(call(game::script_command_call_b, 19u, 0x2000u, 1u)), 0u); });
    EXPECT_NE(log.find("refused"), std::string::npos);
    write_u32(block, 0x00000005);
    EXPECT_EQ(U32(call(game::script_native_command_b, block)), 0u);
    EXPECT_EQ(seen.size(), 3u);
}

// Each command native reaches its own table: tables 1 and 2 hand the block
// itself, tables A and B the first argument and then the block.
TEST_F(ScriptVm, EachCommandNativeReachesItsTableWithItsArguments) {
    const struct {
        recomp_func_t* native;
        vaddr table;
        bool with_first;
    } natives[] = {
        {game::script_native_command_1, sc::table_1, false},
        {game::script_native_command_2, sc::table_2, false},
        {game::script_native_command_a, sc::table_a, true},
        {game::script_native_command_b, sc::table_b, true},
    };
    const vaddr block = 0x80720000;
    write_u32(block, 0xABCD5123);
    write_u32(block + 4, 0x77);
    for (uint32_t t = 0; t < 4; t++) {
        for (uint32_t k = 0; k < 4; k++) {
            dispatcher_fake(natives[k].table, 5, [k](uint8_t*, recomp_context* c) { c->r2 = 100 + k; });
        }
        uint32_t code = 0, x = 0, y = 0;
        dispatcher_fake(natives[t].table, 5, [&](uint8_t*, recomp_context* c) {
            code = U32(c->r4), x = U32(c->r5), y = U32(c->r6);
            c->r2 = 200 + t;
        });
        EXPECT_EQ(U32(call(natives[t].native, block)), 200u + t) << t;
        EXPECT_EQ(code, 0xABCD0123u) << t;
        EXPECT_EQ(x, natives[t].with_first ? 0x77u : block) << t;
        if (natives[t].with_first) { EXPECT_EQ(y, block) << t; }
    }
}

class ScriptListsTest : public ScriptVm {
protected:
    void SetUp() override {
        ScriptVm::SetUp();
        write_u32(tp::progress_bits, 0x80720000);
        for (uint32_t i = 0; i < tp::progress_bytes; i++) write_u8(0x80720000 + i, 0);
        // Entry runs are recorded by what the scripts store: each entry n
        // adds 1 << (4n) to data word 0.
        fake_neighbours_of_passes();
    }

    void fake_neighbours_of_passes() {
        neighbours.fake(game::fn::camera_shots_update);  // camera shots
        neighbours.fake(game::fn::camera_shots_clear);
        neighbours.fake(game::fn::save_request);  // save request
        dispatcher_fake(sc::table_a, 2, [this](uint8_t*, recomp_context* c) { c->r2 = query_answer; });
        dispatcher_fake(sc::table_b, 2, [](uint8_t*, recomp_context*) {});
    }

    // A script image whose entries count their runs in its data block.
    static ScriptAssembler counting_script(uint16_t id_flags) {
        ScriptAssembler a;
        a.set_id(id_flags);
        a.set_data_size(8);
        for (unsigned e = 0; e <= 4; e++) {
            const uint32_t at = a.op(op_add, {data(0), data(0), imm(1 << (4 * e))});
            a.op(op_end);
            if (e > 0) a.set_entry(e, at);
        }
        return a;
    }

    // Runs of entry e so far.
    uint32_t runs_of(vaddr s, unsigned e) { return (static_cast<uint32_t>(data_word(s, 0)) >> (4 * e)) & 0xF; }

    // The images copied into heap blocks (as the list holds them) and
    // inserted, in order.
    std::vector<vaddr> listed_in_heap(std::initializer_list<vaddr> images) {
        std::vector<vaddr> blocks;
        for (vaddr img : images) {
            const uint32_t size = read_u16(img + 4);
            const vaddr b = game::heap::alloc(rdram, &ctx, {size, game::heap::Owner::permanent});
            for (uint32_t i = 0; i < size; i++) write_u8(b + i, read_u8(img + i));
            call(game::script_list_insert, b);
            blocks.push_back(b);
        }
        return blocks;
    }

    vaddr loaded(uint16_t id_flags, vaddr at) {
        const vaddr s = place(counting_script(id_flags), at);
        call(game::script_list_insert, s);
        return s;
    }

    std::vector<int> list_ids() {
        std::vector<int> ids;
        vaddr s = read_u32(sl::list_first);
        for (uint32_t i = 0; i < read_u16(sl::script_list); i++, s = read_u32(s + 0x18)) {
            ids.push_back(read_u16(s) & 0x3FF);
        }
        return ids;
    }

    gpr query_answer = 1;
};

TEST_F(ScriptListsTest, InsertKeepsIdOrderWithNewScriptsBeforeOlderOnesOfTheirId) {
    const vaddr a = loaded(5, 0x80730000), b = loaded(2, 0x80730400), c = loaded(9, 0x80730800), d = loaded(5, 0x80730C00);
    EXPECT_EQ(list_ids(), (std::vector<int>{2, 5, 5, 9}));
    EXPECT_EQ(read_u32(b + 0x18), d);
    EXPECT_EQ(read_u32(d + 0x18), a);
    EXPECT_EQ(read_u32(a + 0x1C), d);
    EXPECT_EQ(read_u32(sl::list_last), c);
    EXPECT_EQ(U32(call(game::script_find, 5u)), d);
    EXPECT_EQ(U32(call(game::script_find, 0xFFFFu)), 0u);
}

TEST_F(ScriptListsTest, ARoomLocalScriptWaitsOutsideItsRoomAndRunsBackInIt) {
    write_u32(sl::current_room, 7);
    const vaddr s = loaded(4 | sl::room_local, 0x80730000);
    write_u16(s + 2, 7);
    write_u32(sl::current_room, 8);
    call(game::scripts_frame_update, 2u);
    EXPECT_EQ(read_u8(tp::task_states + 4), sl::state_away);
    EXPECT_EQ(runs_of(s, 2), 0u);
    write_u32(sl::current_room, 7);
    call(game::scripts_frame_update, 2u);
    EXPECT_EQ(read_u8(tp::task_states + 4), sl::state_ran);
    EXPECT_EQ(runs_of(s, 2), 1u);
}

TEST_F(ScriptListsTest, PassKindsRunTheirEntries) {
    const vaddr start = loaded(1 | sl::start_flag, 0x80730000);
    const vaddr plain = loaded(2 | sl::no_room_entry, 0x80730400);
    const vaddr done = loaded(3, 0x80730800);
    game::set_progress_bit(rdram, 3);
    call(game::scripts_frame_update, 1u);
    EXPECT_EQ(runs_of(start, 1), 2u);  // through the start flag, then as the room-entry pass
    EXPECT_EQ(runs_of(plain, 1), 0u);
    EXPECT_EQ(read_u8(tp::task_states + 3), sl::state_done);
    call(game::scripts_frame_update, 4u);
    EXPECT_EQ(runs_of(done, 4), 1u);
    EXPECT_NE(read_u16(done) & sl::finished, 0);
    // A per-frame pass stops at once when the query command answers 0.
    query_answer = 0;
    call(game::scripts_frame_update, 2u);
    EXPECT_EQ(runs_of(plain, 2), 0u);
    query_answer = 1;
    call(game::scripts_frame_update, 2u);
    EXPECT_EQ(runs_of(plain, 2), 1u);
}

TEST_F(ScriptListsTest, RunPassUnloadsFinishedScriptsAndForceEmptiesTheList) {
    const size_t blocks = live_blocks();
    const vaddr done = place(counting_script(3), 0x80730000);
    const vaddr bound = place(counting_script(6 | sl::room_bound), 0x80730400);
    const vaddr stays = place(counting_script(8), 0x80730800);
    const std::vector<vaddr> in_heap = listed_in_heap({done, bound, stays});
    write_u32(sl::current_room, 1);
    write_u16(in_heap[1] + 2, 2);
    game::set_progress_bit(rdram, 3);
    call(game::scripts_run_pass, 0u);
    EXPECT_EQ(list_ids(), (std::vector<int>{8}));
    EXPECT_EQ(read_u8(tp::task_states + 3), sl::state_done);
    EXPECT_EQ(read_u8(tp::task_states + 6), sl::state_unloaded);
    EXPECT_EQ(runs_of(in_heap[2], 3), 0u);
    call(game::scripts_run_pass, 1u);
    EXPECT_TRUE(list_ids().empty());
    EXPECT_EQ(live_blocks(), blocks);
}

// A script leaves through its entry 3, run under the leaving phase word:
// when it is finished (bit 15), bound to another room, or the pass is
// forced; its state is then 3 when its progress bit is set, else 0.
TEST_F(ScriptListsTest, LeavingScriptsRunTheirLeaveEntryUnderTheLeavingPhase) {
    // (script id, entry, run_phase during the run, the entry's runs so far)
    using Run = std::tuple<int, int32_t, uint32_t, uint32_t>;
    std::vector<Run> runs;
    neighbours.fake(game::fn::func_150ADAF0, [&](uint8_t* r, recomp_context* c) {
        const vaddr s = U32(c->r4);
        const int32_t entry = S32(c->r5);
        const uint32_t phase = game::read_u32(r, game::run_phase);
        game::func_150ADAF0(r, c);
        runs.emplace_back(game::read_u16(r, s) & 0x3FF, entry, phase, runs_of(s, 3));
    });
    const std::vector<vaddr> in_heap =
        listed_in_heap({place(counting_script(4 | sl::finished), 0x80730000), place(counting_script(5 | sl::room_bound), 0x80730400),
                        place(counting_script(6 | sl::room_bound), 0x80730800), place(counting_script(7), 0x80730C00)});
    write_u32(sl::current_room, 1);
    write_u16(in_heap[1] + 2, 1);
    write_u16(in_heap[2] + 2, 2);
    for (uint32_t id = 4; id <= 7; id++) write_u8(tp::task_states + id, 9);

    call(game::scripts_run_pass, 0u);
    const uint32_t leaving = game::script_lists::phase_entry + 1;
    EXPECT_EQ(runs, (std::vector<Run>{{4, 3, leaving, 1}, {6, 3, leaving, 1}}));
    EXPECT_EQ(read_u32(game::run_phase), 0u);
    EXPECT_EQ(list_ids(), (std::vector<int>{5, 7})) << "a script of the current room stays";
    EXPECT_EQ((std::vector<uint32_t>{read_u8(tp::task_states + 4), read_u8(tp::task_states + 5), read_u8(tp::task_states + 6),
                                     read_u8(tp::task_states + 7)}),
              (std::vector<uint32_t>{0, 9, 0, 9}));

    // Forced: a script whose bit is set leaves too, through its entry, done.
    runs.clear();
    game::set_progress_bit(rdram, 7);
    call(game::scripts_run_pass, 1u);
    EXPECT_EQ(runs, (std::vector<Run>{{5, 3, leaving, 1}, {7, 3, leaving, 1}}));
    EXPECT_TRUE(list_ids().empty());
    EXPECT_EQ(read_u8(tp::task_states + 5), sl::state_unloaded);
    EXPECT_EQ(read_u8(tp::task_states + 7), sl::state_done);
}

TEST_F(ScriptListsTest, AnAutosaveWaitsForARoomThatAllowsIt) {
    write_u8(sl::autosave_pending, 1);
    write_u32(sl::current_room, 3);
    call(game::progress_autosave_check);
    EXPECT_EQ(read_u8(sl::autosave_pending), 1);
    EXPECT_EQ(neighbours.count(game::fn::save_request), 0u);
    write_u32(sl::current_room, 4);
    write_u32(sl::pending_room, 12);
    write_u8(sl::save_slot, 2);
    call(game::progress_autosave_check);
    EXPECT_EQ(read_u8(sl::autosave_pending), 0);
    EXPECT_EQ(read_u8(sl::resume_room), 12);
    ASSERT_EQ(neighbours.count(game::fn::save_request), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::save_request)[0].u32("slot"), 2u);
}

// Loads read images from the cartridge's script directory.
TEST_F(ScriptListsTest, LoadsRunEntryZeroAndRefuseBadImages) {
    ScriptAssembler good = counting_script(0x0400);
    std::vector<AssetNode> scripts(8);
    scripts[1] = AssetNode::plain(good.image());
    ScriptAssembler big = counting_script(0);
    big.set_data_size(0xFFF0);
    scripts[2] = AssetNode::plain(big.image());
    scripts[3] = AssetNode::plain(Bytes{});
    Bytes short_image = good.image();
    short_image.resize(16);
    scripts[4] = AssetNode::plain(short_image);
    for (uint32_t id : {5u, 6u}) scripts[id] = AssetNode::plain(counting_script(0).image());
    std::vector<AssetNode> root(0x15);
    root[0x14] = AssetNode::dir(scripts);
    cartridge.put_tree(AssetNode::dir(root));
    const size_t blocks = live_blocks();

    const vaddr s = U32(call(game::script_load, 1u, 1u));
    ASSERT_NE(s, 0u);
    EXPECT_EQ(runs_of(s, 0), 1u);
    EXPECT_NE(read_u16(s) & sl::start_flag, 0);  // bit 10 with the flag set
    EXPECT_EQ((s + read_u16(s + 0x0A)) % 8, 0u);
    for (uint32_t id : {2u, 3u, 4u}) {
        const std::string log = stderr_of([&] { EXPECT_EQ(U32(call(game::script_load, id, 1u)), 0u); });
        EXPECT_NE(log.find("not loaded"), std::string::npos) << id;
    }
    EXPECT_EQ(live_blocks(), blocks + 1);
    // Done tasks are not loaded with the flag 0.
    game::set_progress_bit(rdram, 1);
    EXPECT_EQ(U32(call(game::script_load, 1u, 0u)), 0u);
    // A script without the start bit of its own starts at once only when
    // loaded with the flag 0.
    for (auto [id, flag, started] : {std::tuple{5u, 1u, false}, {6u, 0u, true}}) {
        const vaddr loaded = U32(call(game::script_load, id, flag));
        ASSERT_NE(loaded, 0u) << id;
        EXPECT_EQ((read_u16(loaded) & sl::start_flag) != 0, started) << "flag " << flag;
    }
}

// A loaded script asked for again with the flag set loses its data only
// when it is room-bound and does not keep it; asked for with the flag 0 it
// is returned as it is.
TEST_F(ScriptListsTest, LoadingALoadedScriptClearsTheDataOfARoomBoundOne) {
    struct Row {
        uint16_t flags;
        uint32_t load_flag;
        int32_t data;
    } rows[] = {
        {sl::room_bound | sl::keep_data, 1, 0x0055},
        {sl::room_bound, 1, 0},
        {0, 1, 0x0055},
        {sl::room_bound, 0, 0x0055},
    };
    vaddr at = 0x80730000;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.flags << " " << r.load_flag);
        for (vaddr w : {sl::script_list, sl::list_first, sl::list_last}) write_u32(w, 0);
        const vaddr s = loaded(static_cast<uint16_t>(r.flags | 7), at);
        at += 0x400;
        write_u32(s + read_u16(s + 0x0A), 0x0055);
        EXPECT_EQ(U32(call(game::script_load, 7u, r.load_flag)), s);
        EXPECT_EQ(data_word(s, 0), r.data);
        EXPECT_EQ(list_ids(), (std::vector<int>{7})) << "not loaded again";
    }
}

TEST_F(ScriptListsTest, UnloadingTheLastScriptMovesTheListsEnd) {
    const vaddr first = place(counting_script(2), 0x80730000);
    const vaddr middle = place(counting_script(5), 0x80730400);
    const vaddr last = place(counting_script(9), 0x80730800);
    const std::vector<vaddr> in_heap = listed_in_heap({first, middle, last});
    call(game::script_unload, in_heap[2]);
    EXPECT_EQ(list_ids(), (std::vector<int>{2, 5}));
    EXPECT_EQ(read_u32(sl::list_last), in_heap[1]);
    EXPECT_EQ(read_u32(in_heap[1] + 0x18), 0u) << "the new end links to nothing";
}

// The requests other code leaves for the passes: a task pass at the end of
// the per-frame pass, the progress command at the start of the run pass;
// each is taken once.
TEST_F(ScriptListsTest, RequestedTaskPassAndProgressCommandRunOnce) {
    neighbours.fake(game::fn::task_exec_pass, [](uint8_t* r, recomp_context* c) { game::task_exec_pass(r, c); });
    neighbours.fake(game::fn::script_progress_command, [](uint8_t* r, recomp_context* c) { game::script_progress_command(r, c); });
    write_u32(sl::current_room, 0x12345);
    write_u8(sl::multiplayer_mode, 1);
    write_u32(sl::task_pass_request, 1);
    call(game::scripts_frame_update, 2u);
    ASSERT_EQ(neighbours.count(game::fn::task_exec_pass), 1u);
    EXPECT_EQ(neighbours.calls_to(game::fn::task_exec_pass)[0].u32("flag"), 0u);
    EXPECT_EQ(static_cast<uint16_t>(neighbours.calls_to(game::fn::task_exec_pass)[0].raw().args[0]), 0x2345u);
    EXPECT_EQ(read_u32(sl::task_pass_request), 0u);
    call(game::scripts_frame_update, 2u);
    EXPECT_EQ(neighbours.count(game::fn::task_exec_pass), 1u);

    neighbours.clear_calls();
    write_u8(sl::progress_command_request, 1);
    call(game::scripts_run_pass, 0u);
    EXPECT_EQ(neighbours.count(game::fn::script_progress_command), 1u);
    EXPECT_EQ(read_u8(sl::progress_command_request), 0u);
    call(game::scripts_run_pass, 0u);
    EXPECT_EQ(neighbours.count(game::fn::script_progress_command), 1u);
}

// A heap without room for a script's block stops the game as every other
// request of its kind does; the image is not freed behind the stop.
TEST_F(ScriptListsTest, AFullHeapStopsTheGameWhenAScriptBlockIsMade) {
    namespace heap = game::heap;
    for (uint32_t size = 0x100000; size >= 0x10; size >>= 4) {
        while (heap::alloc(rdram, &ctx, {size, heap::Owner::permanent, heap::Align::mode0, heap::Direction::lowest,
                                         heap::Policy::may_fail}) != 0) {
        }
    }
    const vaddr image = place(counting_script(7), 0x80730000);
    const auto stop = stop_of([&] { call(game::script_block_prepare, image); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->trap, game::fn::fatal_error_trap.address);
    EXPECT_EQ(read_u32(game::run_phase), game::fatal_word(game::FatalCode::HEAP_RAN_OUT_OF_MEMORY));
}

class TaskRecords : public ScriptListsTest {
protected:
    // Record n with a list of prerequisites and implied tasks.
    void record(uint32_t n, std::vector<uint16_t> prereqs, std::vector<uint16_t> implied, uint32_t key = 0) {
        const vaddr r = tp::task_records + tp::record_size * n;
        write_u32(r, 0x80000010);
        write_u32(r + 4, key);
        write_u32(r + 12, list(prereqs));
        write_u32(r + 16, list(implied));
    }
    vaddr list(std::vector<uint16_t> v) {
        const vaddr at = next;
        v.push_back(0xFFFF);
        for (uint16_t t : v) write_u16(next, t), next += 2;
        next = (next + 3) & ~3u;
        return at;
    }
    uint8_t state(uint32_t n) { return read_u8(tp::task_states + n); }
    vaddr next = 0x80740000;
};

TEST_F(TaskRecords, IndexPrerequisitesAndClosure) {
    record(10, {}, {}, 41);
    record(12, {}, {}, 41);
    EXPECT_EQ(U32(call(game::task_index_of, 42u)), 10u);
    EXPECT_EQ(U32(call(game::task_index_of, 7u)), 204u);

    record(20, {21}, {});
    record(21, {22}, {});
    record(22, {}, {});
    game::set_progress_bit(rdram, 21);
    EXPECT_EQ(U32(call(game::task_prereqs_done, 22u)), 1u);
    EXPECT_EQ(U32(call(game::task_prereqs_done, 20u)), 0u);  // 21 is done, but its 22 is not
    game::set_progress_bit(rdram, 22);
    EXPECT_EQ(U32(call(game::task_prereqs_done, 20u)), 1u);

    record(30, {}, {31});
    record(31, {33}, {32});
    record(32, {}, {});
    record(33, {}, {});
    call(game::task_done_closure, 30u);
    EXPECT_EQ(state(31), tp::done);
    EXPECT_EQ(state(32), tp::done);
    EXPECT_EQ(state(33), tp::done);
    EXPECT_EQ(state(30), 0);
    EXPECT_TRUE(game::progress_bit(rdram, 32));
}

TEST_F(TaskRecords, ImpliedDoneSetsEveryListedBitButCountsOnlyNewlyDoneTasks) {
    record(50, {}, {51, 52, 53});
    record(51, {54}, {});
    record(52, {}, {});
    record(53, {}, {});
    record(54, {}, {});
    write_u8(tp::task_states + 52, tp::done);
    EXPECT_EQ(U32(call(game::task_mark_implied_done, 50u)), 2u);
    for (uint32_t t : {51u, 52u, 53u}) {
        EXPECT_EQ(state(t), tp::done) << t;
        EXPECT_TRUE(game::progress_bit(rdram, static_cast<int32_t>(t))) << t;
    }
    EXPECT_EQ(state(54), tp::done) << "a newly done task's prerequisites";
    EXPECT_EQ(state(50), 0);
    EXPECT_EQ(U32(call(game::task_mark_implied_done, 50u)), 0u);
}

TEST_F(TaskRecords, CyclicListsAndTasksBeyondTheTableEndTheWalk) {
    record(40, {41}, {41});
    record(41, {40, 250}, {40});
    EXPECT_EQ(U32(call(game::task_prereqs_done, 40u)), 0u);
    call(game::task_mark_prerequisites, 40u);
    call(game::task_done_closure, 40u);
    EXPECT_EQ(state(41), tp::done);
    EXPECT_EQ(U32(call(game::task_record_room, 204u)), 0u);
}

TEST_F(TaskRecords, EachPrerequisitesOwnListIsAskedOfTheRoutineAgain) {
    record(20, {21, 23}, {});
    record(21, {22}, {});
    record(22, {}, {});
    record(23, {}, {});
    game::set_progress_bit(rdram, 21);
    game::set_progress_bit(rdram, 23);
    // A replacement at the routine's address answers for the inner tasks:
    // 21's undone 22 no longer holds 20 back.
    std::vector<uint32_t> asked;
    neighbours.fake(game::fn::task_prereqs_done, [&](uint8_t*, recomp_context* x) {
        asked.push_back(U32(x->r4));
        x->r2 = 1;
    });
    EXPECT_EQ(U32(call(game::task_prereqs_done, 20u)), 1u);
    EXPECT_EQ(asked, (std::vector<uint32_t>{21, 23}));
    // It is asked even of a prerequisite that is not done.
    asked.clear();
    record(24, {22}, {});
    EXPECT_EQ(U32(call(game::task_prereqs_done, 24u)), 0u);
    EXPECT_EQ(asked, (std::vector<uint32_t>{22}));
}

// An entry of the progress table: a value halfword and a task list, behind
// two records whose info words carry stray top bits.
Bytes progress_entry(int16_t value, const std::vector<uint16_t>& tasks) {
    Bytes b;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
    };
    const auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    };
    u32(16);
    u32(0x70000002);
    u32(20);
    u32(0xF0000000 | static_cast<uint32_t>(2 * tasks.size()));  // bit 31: the last record
    u16(static_cast<uint16_t>(value));
    u16(0);
    for (uint16_t t : tasks) u16(t);
    if (b.size() & 2) u16(0xFFFF);
    return b;
}

TEST_F(ScriptListsTest, TheProgressTableLoadsRelocatedAndAnswersByItsLists) {
    AssetTreeBuilder tree;
    // Entry 0's own bytes, right after the leading table, read as the
    // pointer of an entry past the last.
    const Bytes first_item = {0x80, 0x00, 0x04, 0x00};
    tree.set({8, 0, 2}, AssetNode::plain(loaded_table(
                            {first_item, progress_entry(-3, {5, 7}), progress_entry(9, {}), progress_entry(0, {0xFFFE}), std::nullopt})));
    cartridge.put_tree(tree.build());
    fakes->clear();
    const size_t blocks = live_blocks();
    const vaddr out = 0x80730000;
    const auto query = [&](uint32_t e) {
        write_u32(out, 0xAAAA);
        write_u32(out + 4, 0xAAAA);
        const uint32_t all = U32(call(game::progress_table_query, 0u, e, out, out + 4));
        return std::vector<uint32_t>{all, read_u32(out), read_u32(out + 4)};
    };
    constexpr uint32_t none = 0xBF;

    // An empty entry at the set's path: nothing loaded, a count of 0.
    write_u32(out + 8, 0xAAAA);
    EXPECT_EQ(U32(call(game::progress_table_load, 1u, out + 8)), 0u);
    EXPECT_EQ(read_u32(out + 8), 0u);
    EXPECT_EQ(read_u32(tp::progress_table), 0u);
    EXPECT_EQ(query(0), (std::vector<uint32_t>{0, none, 0}));

    // The download gets its service's words: no size word, no relocation
    // count, the pair count, and the path (8, 0, set).
    std::vector<uint32_t> handed;
    neighbours.fake(game::fn::asset_download, [&](uint8_t* m, recomp_context* x) {
        handed = {U32(x->r4), U32(x->r5), U32(x->r6), U32(x->r7)};
        for (uint32_t k = 0; k < 3; k++) handed.push_back(game::read_u32(m, U32(x->r29) + 0x10 + 4 * k));
        game::asset_download(m, x);
    });
    ASSERT_EQ(U32(call(game::progress_table_load, 2u, out + 8)), 1u);
    ASSERT_EQ(handed.size(), 7u);
    EXPECT_EQ(handed[0], 0u);
    EXPECT_EQ(handed[1], 0u);
    EXPECT_NE(handed[2], 0u);
    EXPECT_EQ(std::vector<uint32_t>(handed.begin() + 3, handed.end()), (std::vector<uint32_t>{3, 8, 0, 2}));
    EXPECT_EQ(read_u32(out + 8), 4u);
    const vaddr t = read_u32(tp::progress_table);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(read_u32(t + 4), 4u);
    // Each record points into its own table, its info word's top bits
    // cleared; the list's byte size became a count.
    const vaddr records = read_u32(t + 8);
    EXPECT_EQ(read_u32(records), records + 16);
    EXPECT_EQ(read_u32(records + 4), 2u);
    EXPECT_EQ(read_u32(records + 8), records + 20);
    EXPECT_EQ(read_u32(records + 12), 2u);

    EXPECT_EQ(query(0), (std::vector<uint32_t>{0, 5, static_cast<uint32_t>(-3)}));
    game::set_progress_bit(rdram, 5);
    EXPECT_EQ(query(0), (std::vector<uint32_t>{0, 5, static_cast<uint32_t>(-3)})) << "task 7 is still open";
    game::set_progress_bit(rdram, 7);
    EXPECT_EQ(query(0)[0], 1u);
    EXPECT_EQ(query(1)[0], 1u) << "an empty list is done";
    EXPECT_EQ(query(1)[2], 9u);
    EXPECT_EQ(query(2), (std::vector<uint32_t>{0, static_cast<uint32_t>(-2), 0})) << "the first task as a signed half";
    EXPECT_EQ(query(3), (std::vector<uint32_t>{0, none, 0})) << "an entry without records";
    EXPECT_EQ(query(4), (std::vector<uint32_t>{0, none, 0})) << "past the last entry";
    EXPECT_EQ(U32(call(game::progress_table_query, 0u, 0u, 0u, 0u)), 1u) << "null outputs are skipped";

    EXPECT_EQ(live_blocks(), blocks + 1);
    call(game::progress_table_free);
    EXPECT_EQ(read_u32(tp::progress_table), 0u);
    EXPECT_EQ(live_blocks(), blocks);
    call(game::progress_table_free);
    EXPECT_EQ(live_blocks(), blocks);
}

TEST_F(ScriptListsTest, RelocatedProgressReadsTheSame) {
    // Draws of 6: two throw-away blocks, and the set moves.
    neighbours.fake(game::fn::rand_u32, 6);
    const size_t blocks = live_blocks();
    write_u32(tp::progress_bits, 0);
    call(game::script_progress_relocate);
    const vaddr first = read_u32(tp::progress_bits);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(live_blocks(), blocks + 1);
    game::set_progress_bit(rdram, 7);
    game::set_progress_bit(rdram, 200);
    call(game::script_progress_relocate);
    EXPECT_NE(read_u32(tp::progress_bits), first);
    EXPECT_EQ(live_blocks(), blocks + 1);
    EXPECT_TRUE(game::progress_bit(rdram, 7));
    EXPECT_TRUE(game::progress_bit(rdram, 200));
    EXPECT_FALSE(game::progress_bit(rdram, 8));
    // A draw without bit 2 keeps the set where it is.
    neighbours.fake(game::fn::rand_u32, 3);
    const vaddr kept = read_u32(tp::progress_bits);
    call(game::script_progress_relocate);
    EXPECT_EQ(read_u32(tp::progress_bits), kept);
    EXPECT_EQ(U32(call(game::progress_variant_offset, 5u)), 0x1405u);
}

namespace st = game::script_timers;

TEST_F(ScriptVm, TimersStepOncePerUnitPeriodAndWrap) {
    write_u16(st::unit_periods + 2, 60);
    write_u16(st::unit_moduli + 2, 60);
    write_u32(st::frame_ticks, 3);
    const vaddr block = 0x80720000;
    write_u32(block + 4, 1);
    EXPECT_EQ(U32(call(game::script_timer_start, 2u, block)), 1u);
    EXPECT_EQ(U32(call(game::script_timer_start, 2u, block)), 0u);
    EXPECT_EQ(U32(call(game::script_timer_start, 12u, block)), 0u);
    call(game::script_timer_control, 2u, 0u, block);
    for (int f = 0; f < 19; f++) call(game::script_timers_update);
    EXPECT_EQ(U32(call(game::script_timer_query, 2u, 3u, block)), 0u);
    call(game::script_timers_update);
    EXPECT_EQ(U32(call(game::script_timer_query, 2u, 3u, block)), 1u);
    for (int f = 0; f < 20 * 59; f++) call(game::script_timers_update);
    EXPECT_EQ(U32(call(game::script_timer_query, 2u, 3u, block)), 0u);  // 60 wrapped
    write_u32(block + 8, 33);
    call(game::script_timer_control, 2u, 2u, block);
    EXPECT_EQ(U32(call(game::script_timer_query, 2u, 3u, block)), 33u);
    call(game::script_timers_reset);
    EXPECT_EQ(U32(call(game::script_timer_start, 2u, block)), 1u);
    EXPECT_EQ(U32(call(game::script_timer_query, 2u, 3u, block)), 0u);

    // A period shorter than the frame still steps once a frame: the timer
    // falls behind and its accumulator grows.
    write_u16(st::unit_periods + 4, 1);
    write_u16(st::unit_moduli + 4, 0);
    write_u32(st::frame_ticks, 2);
    write_u32(block + 4, 2);
    EXPECT_EQ(U32(call(game::script_timer_start, 5u, block)), 1u);
    call(game::script_timer_control, 5u, 0u, block);
    for (int f = 0; f < 3; f++) call(game::script_timers_update);
    EXPECT_EQ(U32(call(game::script_timer_query, 5u, 3u, block)), 3u);
    EXPECT_EQ(read_u32(st::timers + 5 * st::size + 8), 3u);
}

// A paused timer holds its value and its ticks; operations past the ones a
// command knows answer 0 and change nothing; the reset frees a running timer,
// which keeps its run bit and unit but is advanced no more; a value set on a
// free timer is cleared by the next start, which waits for a run.
TEST_F(ScriptVm, TimersPauseHoldAndFreedTimersRest) {
    write_u16(st::unit_periods + 6, 3);
    write_u16(st::unit_moduli + 6, 0);
    write_u32(st::frame_ticks, 1);
    const vaddr block = 0x80720000, t = st::timers + 4 * st::size;
    write_u32(block + 4, 0x13);  // unit 3, the bits above cut
    write_u32(block + 8, 55);
    const auto state = [&] { return std::vector<uint32_t>{read_u8(t), read_u32(t + 4), read_u32(t + 8)}; };
    const auto frames = [&](int n) {
        for (int f = 0; f < n; f++) call(game::script_timers_update);
    };
    EXPECT_EQ(U32(call(game::script_timer_start, 4u, block)), 1u);
    EXPECT_EQ(U32(call(game::script_timer_control, 4u, 0u, block)), 1u);
    frames(4);
    EXPECT_EQ(state(), (std::vector<uint32_t>{0xCC, 1, 1}));
    EXPECT_EQ(U32(call(game::script_timer_control, 4u, 1u, block)), 1u);
    frames(5);
    EXPECT_EQ(state(), (std::vector<uint32_t>{0x8C, 1, 1})) << "paused";
    EXPECT_EQ(U32(call(game::script_timer_control, 4u, 3u, block)), 0u);
    EXPECT_EQ(U32(call(game::script_timer_query, 4u, 2u, block)), 0u);
    EXPECT_EQ(state(), (std::vector<uint32_t>{0x8C, 1, 1})) << "unknown operations";
    call(game::script_timer_control, 4u, 0u, block);
    frames(2);
    EXPECT_EQ(state(), (std::vector<uint32_t>{0xCC, 2, 0})) << "run again";

    call(game::script_timers_reset);
    frames(6);
    EXPECT_EQ(state(), (std::vector<uint32_t>{0x4C, 0, 0})) << "freed while running";
    EXPECT_EQ(U32(call(game::script_timer_control, 4u, 2u, block)), 1u);
    EXPECT_EQ(U32(call(game::script_timer_query, 4u, 3u, block)), 55u);
    EXPECT_EQ(U32(call(game::script_timer_start, 4u, block)), 1u);
    frames(4);
    EXPECT_EQ(state(), (std::vector<uint32_t>{0x8C, 0, 0})) << "started, waiting for a run";
}

} // namespace script_lists_test
