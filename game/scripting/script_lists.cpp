// The loaded-script list and its passes. Script images come from the
// cartridge: an empty or short asset and a block whose size does not fit its
// 16-bit size word refuse the load with one "[game]" line.
#include "game/scripting/script_lists.h"

#include <algorithm>
#include <cstdio>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/scripting/script_commands.h"
#include "game/scripting/script_vm.h"
#include "game/scripting/task_progress.h"
#include "game/kit.h"
#include "game/framework/save_records.h"
#include "game/scripting/camera_commands.h"

namespace game {

using namespace script_lists;
namespace sh = script_header;

namespace {

// Keeps the loaded scripts in a doubly linked list, sorted by rising id, and runs their numbered
// entries. task_exec_pass loads the room's scripts whose prerequisites are done; script_load reads
// the image, moves it into a block with a data area, links it in and runs entry 0.
// scripts_frame_update then runs the later entries and records task states, and scripts_run_pass
// takes out scripts that are done, finished or bound to another room. A script's progress bit
// marks it as done and steers all these passes. The list's first, last and count words must change
// together.
constexpr uint32_t no_scripted_room = 50;
// While this progress bit is set, script_progress_command sends 0.
constexpr int32_t progress_off_bit = 120;
constexpr uint16_t rooms_without_autosave[] = {3,  5,  9,  13, 15, 17, 21, 22, 24, 26, 29, 31, 32,
                                               33, 34, 36, 37, 42, 43, 45, 48, 51, 52, 56, 62, 63};

uint16_t count(uint8_t* rdram) { return read_u16(rdram, script_list); }
int32_t id_of(uint8_t* rdram, vaddr s) { return load(rdram, s, sh::id_flags) & sh::id_bits; }
uint16_t flags_of(uint8_t* rdram, vaddr s) { return load(rdram, s, sh::id_flags); }
// Clearing comes after setting, so a bit named in both ends up clear. The id shares this halfword,
// so neither mask may touch the id bits.
void set_flags(uint8_t* rdram, vaddr s, uint16_t set, uint16_t clear = 0) {
    store(rdram, s, sh::id_flags, static_cast<uint16_t>((flags_of(rdram, s) | set) & ~clear));
}
uint16_t room_now(uint8_t* rdram) { return static_cast<uint16_t>(read_u32(rdram, current_room)); }

// run_phase holds the given phase only while the entry runs, then returns to 0.
void run_entry(uint8_t* rdram, recomp_context* ctx, vaddr s, uint32_t entry, uint32_t phase) {
    write_u32(rdram, run_phase, phase);
    fn::func_150ADAF0(rdram, ctx, ptr(s), entry);
    write_u32(rdram, run_phase, 0);
}

// Bounded by the count as well as by a null link, so a circular chain cannot hang the search.
// Returns 0 when the id is not loaded.
vaddr find(uint8_t* rdram, int32_t id) {
    vaddr s = read_u32(rdram, list_first);
    for (uint32_t i = 0, n = count(rdram); i < n && s != 0; i++, s = load(rdram, s, sh::next)) {
        if (id_of(rdram, s) == id) return s;
    }
    return 0;
}

// Takes ownership of the image and frees it, so the caller must not touch it afterwards.
void refuse_load(uint8_t* rdram, recomp_context* ctx, int32_t id, vaddr image, const char* why) {
    std::fprintf(stderr, "[game] script %d not loaded: %s\n", id, why);
    if (image != 0) heap::free(rdram, ctx, image);
    ctx->r2 = 0;  // not what the free leaves in v0
}

} // namespace

RECOMP_FUNC void script_find(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(find(rdram, static_cast<int16_t>(U32(ctx->r4))));
}

// The data area sits inside the script's own block, so this address dies with script_unload.
RECOMP_FUNC void script_data(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = find(rdram, static_cast<int16_t>(U32(ctx->r4)));
    ctx->r2 = reg_of(s == 0 ? 0 : s + load(rdram, s, sh::data_offset));
}

// Moves an image into a permanent block with its data area behind it, both ends padded to 8 bytes.
// An image at 0x1000 with size 20 and 10 data bytes gets its data at 20 + 8 - 4 = 24, ends at 34
// and totals 34 - 2 + 8 = 40. An already aligned size still gains a full 8 bytes.
RECOMP_FUNC void script_block_prepare(uint8_t* rdram, recomp_context* ctx) {
    const vaddr image = U32(ctx->r4);
    const uint32_t size = load(rdram, image, sh::size);
    const uint32_t dsize = load(rdram, image, sh::data_size);
    const uint32_t doff = size + 8 - ((image + size) & 7);
    const uint32_t end = doff + dsize;
    const uint32_t total = end - ((image + end) & 7) + 8;
    const int32_t id = id_of(rdram, image);
    ctx->r2 = 0;
    if (total > 0xFFFF) return refuse_load(rdram, ctx, id, image, "its image and data block pass 65,535 bytes");
    // Both fields are written into the image before the copy, so the block inherits them. The
    // local size keeps the old length, which is what memcpy needs.
    store(rdram, image, sh::data_offset, doff);
    store(rdram, image, sh::size, total);
    // A level's scripts are its logic: a heap without room for one stops the
    // game rather than playing on without it.
    const vaddr block = heap::alloc(rdram, ctx, {total, heap::Owner::permanent, heap::Align::mode2,
                                                 heap::Direction::lowest, heap::Policy::fatal});
    fn::memcpy(rdram, ctx, into(block), ptr(image), size);
    // Scripts start with zeroed data.
    fn::bzero(rdram, ctx, into(block + doff), S32(dsize));
    // The image is spent once copied; from here the caller owns only the block, which
    // script_unload frees.
    heap::free(rdram, ctx, image);
    ctx->r2 = reg_of(block);
}

RECOMP_FUNC void script_read(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = static_cast<int16_t>(U32(ctx->r4));
    StackFrame frame(rdram, ctx, 0x28);
    const RecordField<uint32_t> size_slot{0x18};
    // Cleared first, so a size that is never filled in counts as an empty asset.
    frame.set(rdram, size_slot, 0u);
    const vaddr image =
        U32(fn::asset_load(rdram, ctx, into(frame.at(size_slot)), 2u, asset_dir, static_cast<uint32_t>(id)));
    const uint32_t bytes = frame.get(rdram, size_slot);
    ctx->r2 = 0;
    if (image == 0 || bytes == 0) return refuse_load(rdram, ctx, id, image, "its asset is empty");
    // The asset must be long enough for the size field before that field is read, so the order of
    // these tests matters. A header claiming 120 bytes in a 100-byte asset is refused.
    if (bytes < sh::size_bytes || load(rdram, image, sh::size) < sh::size_bytes || load(rdram, image, sh::size) > bytes) {
        return refuse_load(rdram, ctx, id, image, "its header does not match its asset");
    }
    // The id is ORed in, so the image must not carry other id bits of its own.
    store(rdram, image, sh::id_flags, static_cast<uint16_t>(flags_of(rdram, image) | (id & sh::id_bits)));
    // The room at load time, against which the room_bound and room_local tests later compare.
    store(rdram, image, sh::room, room_now(rdram));
    ctx->r2 = reg_of(fn::script_block_prepare(rdram, ctx, into(image)));
}

// Walks back from the last script to the first one with a smaller id and links in behind it.
// Adding 7 to 3, 7, 9 steps over 9 and 7 and stops at 3, so the new 7 stands before the old one.
RECOMP_FUNC void script_list_insert(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const int32_t id = id_of(rdram, s);
    const uint16_t n = count(rdram);
    store(rdram, s, sh::next, 0u);
    store(rdram, s, sh::prev, 0u);
    if (n == 0) {
        write_u32(rdram, list_first, s);
        write_u32(rdram, list_last, s);
    } else {
        vaddr p = read_u32(rdram, list_last);
        for (uint32_t i = 0; i < n && p != 0 && id_of(rdram, p) >= id; i++) p = load(rdram, p, sh::prev);
        // Tested again because the walk can also end on its count or at the front of the list.
        if (p != 0 && id_of(rdram, p) < id) {
            const vaddr after = load(rdram, p, sh::next);
            store(rdram, s, sh::prev, p);
            store(rdram, s, sh::next, after);
            store(rdram, p, sh::next, s);
            if (after != 0) store(rdram, after, sh::prev, s);
            else write_u32(rdram, list_last, s);
        } else {
            // No smaller id exists, so the script becomes the new first. The list is not empty
            // here, so first must be a valid block.
            const vaddr first = read_u32(rdram, list_first);
            store(rdram, s, sh::next, first);
            store(rdram, first, sh::prev, s);
            write_u32(rdram, list_first, s);
        }
    }
    write_u16(rdram, script_list, static_cast<uint16_t>(n + 1));
}

// Unlinks and frees the block without running any entry; a caller that wants entry 3 runs it
// beforehand.
RECOMP_FUNC void script_unload(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    if (count(rdram) <= 1) {
        write_u32(rdram, list_first, 0);
        write_u32(rdram, list_last, 0);
    } else {
        const vaddr prev = load(rdram, s, sh::prev), next = load(rdram, s, sh::next);
        if (prev != 0) store(rdram, prev, sh::next, next);
        else write_u32(rdram, list_first, next);
        if (next != 0) store(rdram, next, sh::prev, prev);
        else write_u32(rdram, list_last, prev);
    }
    heap::free(rdram, ctx, s);
    // Held at 0, since a 16-bit count would otherwise wrap to 65,535.
    write_u16(rdram, script_list, static_cast<uint16_t>(std::max<int>(count(rdram) - 1, 0)));
}

RECOMP_FUNC void script_load(uint8_t* rdram, recomp_context* ctx) {
    const int32_t id = static_cast<int16_t>(U32(ctx->r4));
    const uint32_t flag = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x20);
    vaddr s = U32(fn::script_find(rdram, ctx, static_cast<int16_t>(id)));
    ctx->r2 = 0;
    // With flag 0 a script already done returns 0, even if it is still in the list.
    if (flag == 0 && progress_bit(rdram, id)) return;
    if (s != 0) {
        const uint16_t f = flags_of(rdram, s);
        // Asking again for a loaded room_bound script with a nonzero flag wipes its data unless
        // keep_data is set. Entry 0 does not run a second time.
        if (flag != 0 && (f & room_bound) != 0 && (f & keep_data) == 0) {
            const vaddr data = s + load(rdram, s, sh::data_offset);
            fn::bzero(rdram, ctx, into(data), int32_t{load(rdram, s, sh::data_size)});
        }
        ctx->r2 = reg_of(s);
        return;
    }
    s = U32(fn::script_read(rdram, ctx, static_cast<uint32_t>(id)));
    if (s == 0) return;
    fn::script_list_insert(rdram, ctx, into(s));
    // Runs after the insertion, so script_find and script_data already see the script during its
    // entry 0.
    if (!progress_bit(rdram, id)) run_entry(rdram, ctx, s, 0, phase_entry + 0);
    // start_flag makes scripts_frame_update run entry 1 once. With a nonzero flag only
    // no_room_entry scripts need it, because the kind 1 pass leaves them out.
    if (flag == 0 || (flags_of(rdram, s) & no_room_entry) != 0) set_flags(rdram, s, start_flag);
    ctx->r2 = reg_of(s);
}

// The kind picks the pass: 1 and 2 run the entry of the same number, and 4 closes scripts whose
// progress bit is set.
RECOMP_FUNC void scripts_frame_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    vaddr s = read_u32(rdram, list_first);
    fn::camera_shots_update(rdram, ctx);
    if (read_u8(rdram, multiplayer_mode) == 0 && read_u32(rdram, current_room) != no_scripted_room) {
        const gpr r = fn::script_command_call_a(rdram, ctx, 0u, 0x2000u, 0x93u);
        // Only the kind 2 pass is dropped on a zero answer; the other kinds carry on.
        if (U32(r) == 0 && kind == 2) return;
    }
    fn::script_progress_command(rdram, ctx);
    // The count and the next link are read after the entries have run, so scripts linked in behind
    // this one are still visited. The block must therefore outlive its own entries; unloading
    // belongs to scripts_run_pass.
    for (uint32_t visited = 0; s != 0 && visited < count(rdram); visited++, s = load(rdram, s, sh::next)) {
        const int32_t id = id_of(rdram, s);
        write_u32(rdram, script_current_id, static_cast<uint32_t>(id));
        if ((flags_of(rdram, s) & finished) != 0) continue;
        if (kind == 4) {
            if (progress_bit(rdram, id)) {
                run_entry(rdram, ctx, s, 4, phase_entry + 2);
                set_task_state(rdram, id, state_done);
                // The flag keeps entry 4 from running again on a later pass.
                set_flags(rdram, s, finished);
            }
            continue;
        }
        if (progress_bit(rdram, id)) {
            set_task_state(rdram, id, state_done);
            continue;
        }
        if ((flags_of(rdram, s) & start_flag) != 0) {
            run_entry(rdram, ctx, s, 1, phase_entry + 3);
            // Cleared only after entry 1 returns. That entry can finish the script, hence the
            // second look at the flag.
            set_flags(rdram, s, 0, start_flag);
            if ((flags_of(rdram, s) & finished) != 0) continue;
        }
        // A room_local script from another room stays loaded but idle, and is marked as away.
        if ((flags_of(rdram, s) & room_local) != 0 && load(rdram, s, sh::room) != room_now(rdram)) {
            set_task_state(rdram, id, state_away);
            continue;
        }
        if (kind == 2 || (kind == 1 && (flags_of(rdram, s) & no_room_entry) == 0)) {
            run_entry(rdram, ctx, s, kind, phase_entry + 4);
        }
        if (kind == 2) set_task_state(rdram, id, state_ran);
    }
    if (read_u32(rdram, task_pass_request) != 0) {
        // Cleared before the pass, so a request raised during it survives until the next call.
        write_u32(rdram, task_pass_request, 0);
        fn::task_exec_pass(rdram, ctx, static_cast<uint32_t>(static_cast<int16_t>(room_now(rdram))), 0u);
    }
    write_u32(rdram, script_vm::unwind_sp, 0);
}

// Unloads scripts that are done, finished or bound to another room, or the whole list when force
// is nonzero.
RECOMP_FUNC void scripts_run_pass(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t force = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28);
    const uint16_t n = count(rdram);
    vaddr s = read_u32(rdram, list_first);
    if (read_u8(rdram, progress_command_request) != 0) {
        fn::script_progress_command(rdram, ctx);
        write_u8(rdram, progress_command_request, 0);
    }
    for (uint32_t i = 0; i < n && s != 0; i++) {
        // The link, id and flags are taken now because script_unload frees the block.
        const vaddr next = load(rdram, s, sh::next);
        const int32_t id = id_of(rdram, s);
        const uint16_t f = flags_of(rdram, s);
        // A done script leaves without entry 3 unless the pass is forced.
        if (progress_bit(rdram, id) && force == 0) {
            fn::script_unload(rdram, ctx, into(s));
            set_task_state(rdram, id, state_done);
        } else if (force != 0 || (f & finished) != 0 || ((f & room_bound) != 0 && load(rdram, s, sh::room) != room_now(rdram))) {
            run_entry(rdram, ctx, s, 3, phase_entry + 1);
            fn::script_unload(rdram, ctx, into(s));
            // The progress bit is read afresh, since entry 3 may have set it.
            set_task_state(rdram, id, progress_bit(rdram, id) ? state_done : state_unloaded);
        }
        s = next;
    }
}

// Loads each script listed for the room whose prerequisites are done, handing flag on to
// script_load, and then checks for an autosave.
RECOMP_FUNC void task_exec_pass(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t flag = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x20);
    write_u32(rdram, run_phase, phase_tasks);
    fn::script_progress_relocate(rdram, ctx);
    fn::camera_shots_clear(rdram, ctx);
    // The count and the id table are read again on each turn, so a change made while a script
    // loads takes effect at once.
    for (uint32_t i = 0; i < read_u8(rdram, room_script_count); i++) {
        const uint16_t id = read_u16(rdram, read_u32(rdram, room_script_ids) + 2 * i);
        if (U32(fn::task_prereqs_done(rdram, ctx, static_cast<uint32_t>(static_cast<int16_t>(id)))) == 1) {
            fn::script_load(rdram, ctx, static_cast<uint32_t>(static_cast<int16_t>(id)), flag);
        }
    }
    fn::progress_autosave_check(rdram, ctx);
    write_u32(rdram, run_phase, 0);
}

RECOMP_FUNC void script_progress_command(uint8_t* rdram, recomp_context* ctx) {
    // Sends 1 normally, and 0 when either the flag bit or the progress bit turns it off.
    const uint32_t v = (read_u8(rdram, progress_flags) & 0x08) != 0 || progress_bit(rdram, progress_off_bit) ? 0 : 1;
    StackFrame frame(rdram, ctx, 0x20);
    fn::script_command_call_b(rdram, ctx, 2u, 0x2000u, 0x36u, v, 1u);
}

// Returns 1 only for a room outside the list while autosave is not blocked.
RECOMP_FUNC void room_allows_autosave(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t room = read_u32(rdram, current_room);
    const bool listed = std::find(std::begin(rooms_without_autosave), std::end(rooms_without_autosave), room) !=
                        std::end(rooms_without_autosave);
    ctx->r2 = !listed && read_u8(rdram, autosave_blocked) == 0;
}

// When the room or the block forbids saving, autosave_pending stays set, so the next
// task_exec_pass tries again.
RECOMP_FUNC void progress_autosave_check(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, autosave_pending) == 0 || read_u8(rdram, autosave_blocked) != 0) return;
    StackFrame frame(rdram, ctx, 0x18);
    if (U32(fn::room_allows_autosave(rdram, ctx)) != 1) return;
    write_u8(rdram, resume_room, static_cast<uint8_t>(read_u32(rdram, pending_room)));
    // A nonzero pending_entry records the resume room without requesting a save; the pending mark
    // is cleared either way.
    if (read_u8(rdram, pending_entry) == 0) {
        fn::save_request(rdram, ctx, static_cast<uint32_t>(static_cast<int32_t>(read_s8(rdram, save_slot))));
    }
    write_u8(rdram, autosave_pending, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(task_exec_pass, 0x1509B4A0, 0),
    GAME_FUNC(script_data, 0x1509B570, 0),
    GAME_FUNC(script_load, 0x1509B5AC, 0),
    GAME_FUNC(script_find, 0x1509B704, 0),
    GAME_FUNC(script_unload, 0x1509B764, 0),
    GAME_FUNC(script_list_insert, 0x1509B810, 0),
    GAME_FUNC(script_read, 0x1509B8FC, 0),
    GAME_FUNC(script_block_prepare, 0x1509B950, 0),
    GAME_FUNC(scripts_run_pass, 0x1509BA04, 0),
    GAME_FUNC(scripts_frame_update, 0x1509BBA0, 0),
    GAME_FUNC(script_progress_command, 0x1509C228, 0),
    GAME_FUNC(room_allows_autosave, 0x1509C2A4, 0),
    GAME_FUNC(progress_autosave_check, 0x1509C3A0, 0),
};
} // namespace

extern const FunctionTable script_list_functions = functions;

} // namespace game
