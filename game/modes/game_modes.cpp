/*
 * Records requests for a room change and sends finished frames to the graphics scheduler. A
 * request only writes pending values and a transition code; it does not load the room itself.
 * Submitting a frame repairs an overlong list, fills in the task record for the current parity,
 * makes sure the right microcode is loaded, and sends the record as a message. Both parts work
 * through shared game memory.
 */
#include "game/modes/game_modes.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/framework/main_loop.h"
#include "game/framework/state_resets.h"
#include "game/gfx/viewports.h"
#include "game/host_hooks.h"
#include "game/kernel/scheduler.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "game/framework/controllers.h"
#include "game/gfx/frame_routine.h"
#include "game/kernel/cart_reads.h"
#include "game/sections/console_library.h"

namespace game {

using namespace mode_data;
using namespace submit_data;
using main_loop_data::game_transition;
using main_loop_data::pending_room;
using main_loop_data::room_change_args;
namespace task = gfx_task_record;

namespace {

constexpr vaddr gfx_tasks_sent = main_loop_data::gfx_tasks_pending;  // s16
constexpr vaddr gfx_task_views_pending = viewport_layout_changed;

void set_transition(uint8_t* rdram, Transition t) { write_u8(rdram, game_transition, static_cast<uint8_t>(t)); }

// G_RDPFULLSYNC and G_ENDDL at the cursor.
void close_list(uint8_t* rdram) {
    FrameListWriter out(rdram, read_u32(rdram, frame_data::frame_dl_cursor));
    out.put(dl::full_sync());
    out.put(dl::end_display_list());
    write_u32(rdram, frame_data::frame_dl_cursor, out.position());
}

// Reads one microcode record's text into a slot and its data behind it; the
// slot's data word says where the data went.
void load_ucode(uint8_t* rdram, recomp_context* ctx, vaddr record, vaddr slot, vaddr data_word) {
    // A record is four offsets from the microcode base in ROM: text start and end, then data start
    // and end.
    const uint32_t text_start = read_u32(rdram, record), text_end = read_u32(rdram, record + 4);
    const uint32_t data_start = read_u32(rdram, record + 8), data_end = read_u32(rdram, record + 12);
    fn::rom_dma_read(rdram, ctx, ucode_rom_base + text_start, into(slot), text_end - text_start, 1u);
    // The data goes directly behind the text, so a text of 0x1000 bytes puts it at slot + 0x1000.
    // The slot must have room for both.
    const vaddr data = slot + (text_end - text_start);
    write_u32(rdram, data_word, data);
    fn::rom_dma_read(rdram, ctx, ucode_rom_base + data_start, into(data), data_end - data_start, 1u);
}

} // namespace

// Mode selects which pending values are written. An unlisted mode changes no transition, though
// rumble is still stopped and carried_air still cleared.
RECOMP_FUNC void func_1501C730(uint8_t* rdram, recomp_context* ctx) {
    // The host's probe sees the request as called and may change it.
    hooks::goto_probe(rdram, ctx);
    const uint32_t mode = U32(ctx->r4);
    const int32_t room = S32(ctx->r5);
    const uint8_t entrance = static_cast<uint8_t>(ctx->r6);
    const uint32_t fourth = U32(ctx->r7);
    const uint32_t fifth = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 24);
    fn::rumble_stop_all(rdram, ctx);
    // Cleared for each request; only modes 1 and 2 then fill it again, from the character in slot
    // 0.
    write_u16(rdram, carried_air, 0);
    switch (mode) {
    case 1:
    case 2:
        set_transition(rdram, Transition::setup);
        write_u32(rdram, pending_room, static_cast<uint32_t>(room));
        write_u16(rdram, carried_air, load(rdram, character_of_slot(0), character_record::carried));
        // Mode 1 leaves the pending entrance as it was.
        if (mode == 2) write_u8(rdram, pending_entrance, entrance);
        break;
    case 3:
        // While multiplayer is active, this request changes neither the transition nor the
        // entrances.
        if (read_u8(rdram, multiplayer_active) == 0) {
            set_transition(rdram, Transition::hold);
            write_u32(rdram, room_entrances, 0);
        }
        break;
    case 4:
    case 6:
        write_u32(rdram, room_change_args[1], fifth);
        write_u32(rdram, room_change_args[0], fourth);
        write_u32(rdram, pending_room, static_cast<uint32_t>(room));
        write_u8(rdram, pending_entrance, entrance);
        set_transition(rdram, Transition::room);
        break;
    case 5:
        // The room argument is ignored here; the destination is fixed.
        write_u32(rdram, pending_room, frontend_room);
        set_transition(rdram, Transition::frontend_room);
        break;
    default:
        break;
    }
}

// The order matters: the list is closed before its size is taken, the microcode is loaded before
// its addresses are read, and the record is complete before the cache is written back and the
// message sent.
RECOMP_FUNC void gfx_frame_submit(uint8_t* rdram, recomp_context* ctx) {
    using namespace frame_data;
    const bool swap = U32(ctx->r5) != 0;
    StackFrame frame(rdram, ctx, 32);
    // Parity selects the task record, the display list, the reply message and the framebuffer
    // together.
    const uint32_t parity = read_u8(rdram, frame_parity) & 1;
    const vaddr record = gfx_task_records + parity * task::size;
    write_u32(rdram, gfx_task_current, record);
    store(rdram, record, task::link, 0u);

    const vaddr start = read_u32(rdram, frame_display_lists + 4 * parity);
    // The distance between the buffers is their capacity: starts 0x8000 bytes apart hold 4096
    // commands. The second buffer has to lie above the first.
    const int32_t capacity = S32(read_u32(rdram, frame_display_lists + 4) - read_u32(rdram, frame_display_lists)) / 8;
    // Reads the cursor anew at each call, since the repairs below move it.
    auto used = [&] { return S32(read_u32(rdram, frame_dl_cursor) - start) / 8; };
    if (used() < 0 || used() > capacity) {
        // The list is unusable: the frame goes out with the preamble only.
        fn::gfx_frame_lists_begin(rdram, ctx);
        write_u32(rdram, frame_dl_cursor, read_u32(rdram, frame_dl_resume + 4 * parity));
        close_list(rdram);
    }
    // A list that is nearly full is cut back to leave safety_commands free, so the sync and end
    // command written by close_list still fit. Whatever followed the cut is not drawn.
    if (used() < 0 || used() > capacity - static_cast<int32_t>(safety_commands)) {
        write_u32(rdram, frame_dl_cursor, start + static_cast<uint32_t>(capacity - static_cast<int32_t>(safety_commands)) * 8);
        close_list(rdram);
    }
    store(rdram, record, task::data_ptr, start);
    store(rdram, record, task::data_size, static_cast<uint32_t>(used()) * 8);

    // Must come before the data addresses are read below, because loading rewrites them.
    fn::gfx_ucode_load(rdram, ctx);
    store(rdram, record, task::type, 1u);
    store(rdram, record, task::flags, 4u);
    store(rdram, record, task::ucode_boot, 0x100290D0u);
    store(rdram, record, task::ucode_boot_size, 0xD0u);
    const bool slot_a = read_u8(rdram, gfx_ucode_use_a) != 0;
    store(rdram, record, task::ucode, slot_a ? gfx_ucode_slot_a : gfx_ucode_slot_b);
    store(rdram, record, task::ucode_data, read_u32(rdram, slot_a ? gfx_ucode_slot_a_data : gfx_ucode_slot_b_data));
    store(rdram, record, task::ucode_data_size, 0x800u);
    store(rdram, record, task::dram_stack, 0x800CBE10u);
    store(rdram, record, task::dram_stack_size, 0x400u);
    store(rdram, record, task::output_buff, read_u32(rdram, output_buffer_words));
    store(rdram, record, task::output_buff_size, read_u32(rdram, output_buffer_words + 4));
    store(rdram, record, task::yield_data, 0x8003A5E8u);
    store(rdram, record, task::yield_data_size, 0xC00u);
    uint32_t flags = 0x23;
    if (swap) flags |= sched::show_frame;
    if (read_u8(rdram, gfx_task_views_pending) != 0) {
        // The number of views goes into the upper half: a last index of 1 gives 2 << 16 = 0x20000.
        // Clearing the byte sends the count once for each time it is set.
        flags |= static_cast<uint32_t>(read_s32(rdram, last_view_index) + 1) << 16;
        write_u8(rdram, gfx_task_views_pending, 0);
    }
    store(rdram, record, task::sched_flags, flags);
    store(rdram, record, task::reply_queue, main_loop_data::frame_queue);
    store(rdram, record, task::reply_message, main_loop_data::reply_messages[parity]);
    store(rdram, record, task::frame_buffer, read_u32(rdram, framebuffer_table + 4 * parity));

    // The list and the record may still be in the CPU's data cache, which the graphics hardware
    // does not see; they must be in memory before the scheduler gets the message.
    fn::dcache_writeback_all_recomp(rdram, ctx);
    fn::message_send_recomp(rdram, ctx, into(sched::gfx_queue), record, 1u);
    // Parity flips only when the frame is to be shown; otherwise the next frame uses the same
    // buffers.
    if (swap) write_u8(rdram, frame_parity, static_cast<uint8_t>(parity ^ 1));
    write_u16(rdram, gfx_tasks_sent, static_cast<uint16_t>(read_u16(rdram, gfx_tasks_sent) + 1));
}

// Picks a table entry for each of the two slots. Level byte 1 gives entry 1 for slot A and 1 + 4 =
// 5 for slot B. Byte 3 becomes index 1 with offset 0, so both slots get entry 1, or entry 3 when
// the raise adds 2.
RECOMP_FUNC void gfx_ucode_load(uint8_t* rdram, recomp_context* ctx) {
    int32_t index = read_u8(rdram, read_u32(rdram, state_data::level_info_header) + level_ucode_byte);
    int32_t offset = 4;
    if (index >= 2) {
        index -= 2;
        offset = 0;
    }
    if (read_s32(rdram, gfx_ucode_raise) == 1) index += 2;
    // Index and offset are compared together, because the same index with another offset needs
    // different contents in slot B.
    if (index == read_s8(rdram, gfx_ucode_loaded) && offset == read_s8(rdram, gfx_ucode_loaded + 4)) return;
    StackFrame frame(rdram, ctx, 32);
    load_ucode(rdram, ctx, gfx_ucode_table + 16 * static_cast<uint32_t>(index), gfx_ucode_slot_a, gfx_ucode_slot_a_data);
    write_u8(rdram, gfx_ucode_loaded, static_cast<uint8_t>(index));
    write_u8(rdram, gfx_ucode_loaded + 4, static_cast<uint8_t>(offset));
    load_ucode(rdram, ctx, gfx_ucode_table + 16 * static_cast<uint32_t>(index + offset), gfx_ucode_slot_b,
               gfx_ucode_slot_b_data);
}

// Does nothing, but keeps its entry in the function table below.
RECOMP_FUNC void frame_update_stub_a(uint8_t* rdram, recomp_context* ctx) {}
RECOMP_FUNC void frame_update_stub_b(uint8_t* rdram, recomp_context* ctx) {}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(func_1501C730, 0x1501C730, 0),
    GAME_FUNC(frame_update_stub_a, 0x1501C860, 0),
    GAME_FUNC(frame_update_stub_b, 0x1501C870, 0),
    GAME_FUNC(gfx_frame_submit, 0x1501C880, 0),
    GAME_FUNC(gfx_ucode_load, 0x1501CC3C, 0),
};
} // namespace

extern const FunctionTable game_mode_functions = functions;

} // namespace game
