/*
 * Checks three routines against planted memory: the one that takes a request to change mode, the
 * one that hands a finished display list to the scheduler, and the one that loads microcode.
 * Routines they call are fakes that record their arguments, so the tests read results from memory
 * and from the recorded calls. Parity, 0 or 1, picks the display list buffer, frame buffer, task
 * record and reply message of a frame, and a submit with a swap flips it. Tests that submit must
 * therefore set the cursor for the parity in force.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/characters/character_record.h"
#include "game/framework/controllers.h"
#include "game/framework/main_loop.h"
#include "game/framework/state_resets.h"
#include "game/gfx/frame_routine.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"
#include "game/modes/game_modes.h"
#include "game/sections/console_library.h"
#include "support/game_fixture.h"
#include "support/game_neighbours.h"
#include "support/hook_recorder.h"
#include "support/record_dump.h"

namespace game_modes_test {

using game::vaddr;
using namespace game::mode_data;
using namespace game::submit_data;
using namespace game::main_loop_data;
namespace task = game::gfx_task_record;

class ModeRequests : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        neighbours.fake_all(game::fn::rumble_stop_all);
    }
};

TEST_F(ModeRequests, EachModeWritesItsRequest) {
    struct Row {
        const char* what;
        uint32_t mode;
        int32_t room;
        uint8_t entrance;
        bool multiplayer;
        uint8_t transition;
        uint32_t pending;
        uint8_t entrance_after;
        uint16_t air;
        uint32_t arg4, arg5, entrances;
    };
    // Before each row: transition 0, pending room 0x77, entrance 0x66, room
    // change words 0xAA and 0xBB, the entrance table at 0x80123456, player
    // 0's carried value 0x1234.
    const Row rows[] = {
        {"mode 0", 0, 10, 3, false, 0, 0x77, 0x66, 0, 0xAA, 0xBB, 0x80123456},
        {"mode 1", 1, 10, 3, false, 3, 10, 0x66, 0x1234, 0xAA, 0xBB, 0x80123456},
        {"mode 2", 2, 10, 3, false, 3, 10, 3, 0x1234, 0xAA, 0xBB, 0x80123456},
        {"mode 3", 3, 10, 3, false, 4, 0x77, 0x66, 0, 0xAA, 0xBB, 0},
        {"mode 3 in multiplayer", 3, 10, 3, true, 0, 0x77, 0x66, 0, 0xAA, 0xBB, 0x80123456},
        {"mode 4", 4, 29, 1, false, 2, 29, 1, 0, 7, 8, 0x80123456},
        {"mode 5 ignores the room", 5, 12, 3, false, 1, 5, 0x66, 0, 0xAA, 0xBB, 0x80123456},
        {"mode 6", 6, 33, 2, false, 2, 33, 2, 0, 7, 8, 0x80123456},
        {"mode 9", 9, 10, 3, false, 0, 0x77, 0x66, 0, 0xAA, 0xBB, 0x80123456},
    };
    for (const Row& row : rows) {
        write_u8(game_transition, 0);
        write_u32(pending_room, 0x77);
        write_u8(pending_entrance, 0x66);
        write_u32(room_change_args[0], 0xAA);
        write_u32(room_change_args[1], 0xBB);
        write_u32(room_entrances, 0x80123456);
        // 0x5555 is in no row: each request has to replace it, with player 0's 0x1234 for modes 1
        // and 2 and with 0 for the others, even mode 9, which leaves the other words alone.
        write_u16(carried_air, 0x5555);
        write_u16(game::character_of_slot(0) + game::character_record::carried, 0x1234);
        write_u8(multiplayer_active, row.multiplayer);
        neighbours.clear_calls();
        // The last two arguments, 7 and 8, reach room_change_args in modes 4 and 6 only; the other
        // rows keep 0xAA and 0xBB.
        call(game::func_1501C730, row.mode, static_cast<uint32_t>(row.room), uint32_t{row.entrance}, 7u, 8u);
        EXPECT_EQ(neighbours.count(game::fn::rumble_stop_all), 1u) << row.what;
        EXPECT_EQ(read_u8(game_transition), row.transition) << row.what;
        EXPECT_EQ(read_u32(pending_room), row.pending) << row.what;
        EXPECT_EQ(read_u8(pending_entrance), row.entrance_after) << row.what;
        EXPECT_EQ(read_u16(carried_air), row.air) << row.what;
        EXPECT_EQ(read_u32(room_change_args[0]), row.arg4) << row.what;
        EXPECT_EQ(read_u32(room_change_args[1]), row.arg5) << row.what;
        EXPECT_EQ(read_u32(room_entrances), row.entrances) << row.what;
    }
}

TEST_F(ModeRequests, TheGotoProbeSeesTheRequestAsCalledAndMayChangeIt) {
    // The hook runs before the room is stored, so r5, the second argument, can still be replaced;
    // the recorder keeps the registers from before this change, which is why r5 is 29 below while
    // pending_room ends as 37.
    test::HookRecorder probe(game::hooks::goto_probe, [](uint8_t*, recomp_context* c) { c->r5 = 37; });
    call(game::func_1501C730, 6u, 29u, 0u, 0u, 1u);
    ASSERT_EQ(probe.count(), 1u);
    const recomp_context& seen = probe.calls()[0];
    EXPECT_EQ(U32(seen.r4), 6u);
    EXPECT_EQ(U32(seen.r5), 29u);
    EXPECT_EQ(U32(seen.r6), 0u);
    EXPECT_EQ(U32(seen.r7), 0u);
    // Four arguments travel in registers and the fifth lies 0x10 above the stack pointer, past the
    // room set aside for those four. The word is read from memory after the call has returned.
    EXPECT_EQ(static_cast<uint32_t>(MEM_W(0x10, seen.r29)), 1u) << "the fifth argument on the caller's stack";
    EXPECT_EQ(read_u32(pending_room), 37u) << "the request goes on with what the probe left";
}

constexpr vaddr lists = 0x80400000;
constexpr int32_t capacity = 1000;  // commands per parity
constexpr vaddr level_info_record = 0x80320000;

// Two display-list buffers of 1,000 commands, parity 0, the preamble 8
// commands long, microcode records planted for level byte 1.
class FrameSubmission : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        using namespace game::frame_data;
        neighbours.fake_all(game::fn::dcache_writeback_all_recomp, game::fn::message_send_recomp,
                            game::fn::rom_dma_read);
        // Stands in for writing the preamble: it only moves each resume address 64 bytes, 8
        // commands, past the start of its buffer, which is where a rebuilt list goes on.
        neighbours.fake(game::fn::gfx_frame_lists_begin, [](uint8_t* r, recomp_context*) {
            for (uint32_t p = 0; p < 2; p++) {
                game::write_u32(r, frame_dl_resume + 4 * p, game::read_u32(r, frame_display_lists + 4 * p) + 64);
            }
        });
        write_u32(frame_display_lists, lists);
        write_u32(frame_display_lists + 4, lists + 8 * capacity);
        write_u32(frame_dl_resume, lists + 64);
        write_u32(frame_dl_resume + 4, lists + 8 * capacity + 64);
        write_u8(game::frame_parity, 0);
        write_u32(game::state_data::level_info_header, level_info_record);
        write_u8(level_info_record + level_ucode_byte, 1);
        // Six records are enough for level byte 1, which reaches record 1 + 4. Each holds two
        // pairs of start and end offsets: record 1 has 0x1000 to 0x1200 and 0x1800 to 0x1880, so
        // its reads are 0x200 and 0x80 bytes long.
        for (uint32_t i = 0; i < 6; i++) {
            const vaddr r = gfx_ucode_table + 16 * i;
            write_u32(r, 0x1000 * i);
            write_u32(r + 4, 0x1000 * i + 0x200);
            write_u32(r + 8, 0x1000 * i + 0x800);
            write_u32(r + 12, 0x1000 * i + 0x880);
        }
        // 0xFF matches none of the records, so the first load cannot pass for one already done.
        write_u8(gfx_ucode_loaded, 0xFF);
        write_u32(game::framebuffer_table, 0x80200000);
        write_u32(game::framebuffer_table + 4, 0x80280000);
        write_u32(output_buffer_words, 0x8037A000);
        write_u32(output_buffer_words + 4, 0x6000);
    }

    void set_used(int32_t commands, uint32_t parity = 0) {
        const vaddr start = read_u32(game::frame_data::frame_display_lists + 4 * parity);
        // A negative count wraps as unsigned and still lands right: -3 becomes -24 bytes, three
        // commands before the start.
        write_u32(game::frame_data::frame_dl_cursor, start + static_cast<uint32_t>(commands * 8));
    }

};

TEST_F(FrameSubmission, ListsNearOrPastTheirEndAreCutOrRebuilt) {
    struct Row {
        const char* what;
        int32_t used;
        bool rebuilt;
        int32_t closed_at;  // command index of the full-sync and end, -1 none
        int32_t sent;       // commands in the task
    };
    // The safety line is at command 600. A list of 600 goes out as it is; one of 601 is cut at
    // 600, where a full sync and an end are written, so 602 are sent. A cursor outside the buffer,
    // 1,001 or -3, gives a rebuilt list of 8 preamble commands and the same two, 10 in all.
    const Row rows[] = {
        {"in use", 10, false, -1, 10},
        {"at the safety line", capacity - 400, false, -1, capacity - 400},
        {"one past the safety line", capacity - 399, false, capacity - 400, capacity - 398},
        {"past the buffer", capacity + 1, true, 8, 10},
        {"before the buffer", -3, true, 8, 10},
    };
    for (const Row& row : rows) {
        // Zeroing the buffer keeps the sync and end of an earlier row from passing for this row's.
        for (vaddr a = lists; a < lists + 8 * capacity; a += 4) write_u32(a, 0);
        neighbours.clear_calls();
        set_used(row.used);
        // The swap asked for below flips the parity at each submit, so without this every other
        // row would use the other buffer.
        write_u8(game::frame_parity, 0);
        call(game::gfx_frame_submit, 0u, 1u);
        EXPECT_EQ(neighbours.calls_to(game::fn::gfx_frame_lists_begin).size(), row.rebuilt ? 1u : 0u) << row.what;
        if (row.closed_at >= 0) {
            const vaddr at = lists + 8 * static_cast<uint32_t>(row.closed_at);
            EXPECT_EQ(read_u32(at), 0xE9000000u) << row.what;
            EXPECT_EQ(read_u32(at + 8), 0xDF000000u) << row.what;
        }
        const vaddr record = gfx_task_records;
        EXPECT_EQ(read_u32(record + task::data_ptr), lists) << row.what;
        EXPECT_EQ(read_u32(record + task::data_size), static_cast<uint32_t>(row.sent) * 8) << row.what;
    }
}

TEST_F(FrameSubmission, TheTaskRecordIsFilledAndSentBlocking) {
    set_used(20);
    write_u8(gfx_ucode_use_a, 1);
    write_u8(game::viewport_layout_changed, 1);
    write_u32(game::last_view_index, 1);
    write_u16(gfx_tasks_pending, 41);
    write_u32(gfx_task_records, 0xDEAD);
    call(game::gfx_frame_submit, 0u, 1u);

    const vaddr record = gfx_task_records;
    EXPECT_EQ(read_u32(gfx_task_current), record);
    // The flags are 0x23, 0x40 for the swap and 2 << 16 for the views, last index 1 plus 1, which
    // makes 0x20063; the data size is 20 commands of 8 bytes, 160.
    const std::pair<game::RecordField<uint32_t>, uint32_t> expected[] = {
        {task::link, 0},
        {task::sched_flags, 0x23 | 0x40 | (2 << 16)},
        {task::frame_buffer, 0x80200000},
        {task::type, 1},
        {task::flags, 4},
        {task::ucode_boot, 0x100290D0},
        {task::ucode_boot_size, 0xD0},
        {task::ucode, gfx_ucode_slot_a},
        {task::ucode_data, gfx_ucode_slot_a + 0x200},
        {task::ucode_data_size, 0x800},
        {task::dram_stack, 0x800CBE10},
        {task::dram_stack_size, 0x400},
        {task::output_buff, 0x8037A000},
        {task::output_buff_size, 0x6000},
        {task::data_ptr, lists},
        {task::data_size, 160},
        {task::yield_data, 0x8003A5E8},
        {task::yield_data_size, 0xC00},
        {task::reply_queue, frame_queue},
        {task::reply_message, reply_messages[0]},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(read_u32(record + field), value) << std::hex << field.offset;
    EXPECT_EQ(read_u8(game::viewport_layout_changed), 0) << "the view count goes with one task";
    EXPECT_EQ(read_u8(game::frame_parity), 1);
    EXPECT_EQ(read_u16(gfx_tasks_pending), 42) << "tasks sent";

    ASSERT_GE(neighbours.calls().size(), 2u);
    EXPECT_EQ(neighbours.calls().back().vram, game::fn::message_send_recomp.address);
    const auto sent = neighbours.calls_to(game::fn::message_send_recomp).back();
    EXPECT_EQ(sent.address("queue"), game::sched::gfx_queue);
    EXPECT_EQ(sent.u32("message"), record);
    EXPECT_EQ(sent.u32("flag"), 1u) << "blocking";
    // The cache is written back directly before the send: the graphics processor reads the record
    // and the list from memory, and could otherwise find stale data.
    EXPECT_EQ(neighbours.calls()[neighbours.calls().size() - 2].vram, game::fn::dcache_writeback_all_recomp.address);
}

TEST_F(FrameSubmission, WithoutASwapTheParityAndItsFlagStay) {
    write_u8(game::frame_parity, 1);
    // With parity 1 the submit measures from the second buffer, so the cursor is set there; one
    // left in the first would count as before the buffer and force a rebuild.
    set_used(5, 1);
    write_u8(gfx_ucode_use_a, 0);
    call(game::gfx_frame_submit, 0u, 0u);
    const vaddr record = gfx_task_records + task::size;
    EXPECT_EQ(read_u8(game::frame_parity), 1);
    EXPECT_EQ(read_u32(record + task::sched_flags), 0x23u);
    EXPECT_EQ(read_u32(record + task::ucode), gfx_ucode_slot_b);
    EXPECT_EQ(read_u32(record + task::reply_message), reply_messages[1]);
    EXPECT_EQ(read_u32(record + task::frame_buffer), 0x80280000u);
    EXPECT_EQ(read_u32(record + task::data_ptr), lists + 8 * capacity);
}

TEST_F(FrameSubmission, MicrocodeIsReadFromTheCartridgeOnlyWhenItChanges) {
    struct Read {
        uint32_t rom, destination, length;
        bool operator==(const Read&) const = default;
    };
    // Takes the reads since the last use and then forgets them, so each load is judged by itself.
    auto reads = [&] {
        std::vector<Read> out;
        for (const auto& c : neighbours.calls_to(game::fn::rom_dma_read)) {
            EXPECT_EQ(c.u32("wait"), 1u) << "waits for each read";
            out.push_back({c.u32("addr"), c.address("dst"), c.u32("size")});
        }
        neighbours.clear_calls();
        return out;
    };
    // Level byte 1: record 1 into slot A, record 1 + 4 into slot B.
    call(game::gfx_ucode_load);
    // Offsets count from 0x2D4B0 in the cartridge. Each slot gets its 0x200 bytes first and the
    // 0x80 right behind them; slot B's come from record 5, at 0x5000.
    const std::vector<Read> first = {
        {0x2D4B0 + 0x1000, gfx_ucode_slot_a, 0x200},
        {0x2D4B0 + 0x1800, gfx_ucode_slot_a + 0x200, 0x80},
        {0x2D4B0 + 0x5000, gfx_ucode_slot_b, 0x200},
        {0x2D4B0 + 0x5800, gfx_ucode_slot_b + 0x200, 0x80},
    };
    EXPECT_EQ(reads(), first);
    EXPECT_EQ(read_u32(gfx_ucode_slot_a_data), gfx_ucode_slot_a + 0x200);
    EXPECT_EQ(read_u32(gfx_ucode_slot_b_data), gfx_ucode_slot_b + 0x200);
    call(game::gfx_ucode_load);
    EXPECT_TRUE(reads().empty()) << "the same pair is loaded";

    // Level byte 3: index 1 again with offset 0, so both slots get record 1;
    // the raise word then moves both to record 3.
    write_u8(level_info_record + level_ucode_byte, 3);
    call(game::gfx_ucode_load);
    // Slot A wants record 1 as before, yet four reads are expected: a change in one slot loads
    // both again.
    auto second = reads();
    ASSERT_EQ(second.size(), 4u);
    // Entry 2 is slot B's first read, now at 0x1000 where level byte 1 gave 0x5000.
    EXPECT_EQ(second[2].rom, 0x2D4B0u + 0x1000);
    write_u32(gfx_ucode_raise, 1);
    call(game::gfx_ucode_load);
    auto third = reads();
    ASSERT_EQ(third.size(), 4u);
    EXPECT_EQ(third[0].rom, 0x2D4B0u + 0x3000);
    EXPECT_EQ(third[2].rom, 0x2D4B0u + 0x3000);
}

} // namespace game_modes_test
