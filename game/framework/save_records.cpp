/*
 * Keeps game saves, multiplayer settings and front-end options in EEPROM as records that start
 * with a checksum. A save goes to a physical slot that no current save uses, and its counter tells
 * the newer of two copies. Long writes form a single background job that sends one 8-byte block
 * per timer message; a new write or read through the block routines finishes that job first. After
 * save_slots_reset_info, reading the physical slots up to 3 rebuilds the summaries. The request
 * routines only leave a code and a slot number in memory.
 */
#include "game/framework/asset_tree.h"
#include "game/framework/save_records.h"

#include <algorithm>
#include <bit>

#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/characters/player_stats.h"
#include "game/framework/script_progress.h"
#include "game/menus/frontend.h"
#include "game/sections/console_library.h"

namespace game {

using namespace save_data;

namespace {

namespace lib {
inline constexpr uint32_t width_table_asset = 7;
inline constexpr uint32_t stat_total = 6, set_total = 9;
} // namespace lib

namespace job {
// The state of the one write job: the queue, the next block, the next source address and the bytes
// left. A queue of 0 means that no job is open.
inline constexpr vaddr queue = eeprom_write_state;
inline constexpr vaddr block = eeprom_write_state + 4;  // byte
inline constexpr vaddr source = eeprom_write_state + 8;
inline constexpr vaddr left = eeprom_write_state + 12;  // s32
} // namespace job

constexpr uint8_t mp_byte5[10] = {3, 5, 5, 0, 0, 20, 0, 20, 3, 3};

vaddr summary(uint32_t s) { return slot_summaries + slot_summary::size * s; }
vaddr task_bits(uint8_t* rdram) { return read_u32(rdram, task_progress_ptr); }
bool writes_stopped(uint8_t* rdram) { return read_u8(rdram, serial_io_stop) != 0; }

// Starts a one-shot timer that posts to pacing_queue. Multiplying before dividing keeps the
// precision: a rate of 46875000 and 1000 microseconds would give 46875 ticks. The 64-bit count is
// passed as two 32-bit halves, high half first.
void arm_pacing(uint8_t* rdram, recomp_context* ctx) {
    const uint64_t countdown = read_u64(rdram, count_rate) * pacing_microseconds / 1000000u;
    fn::timer_set_recomp(rdram, ctx, into(pacing_timer), 0u, static_cast<uint32_t>(countdown >> 32),
                         static_cast<uint32_t>(countdown), 0u, 0u, ptr(pacing_queue), pacing_message);
}

// Argument 1 makes the call wait for the timer message, so the loop sends block after block until
// the job ends. With no job open it returns at once.
void finish_writes(uint8_t* rdram, recomp_context* ctx) {
    while (fn::eeprom_write_save(rdram, ctx, 1u) != 0) {
    }
}

// The checksum sits in bytes 0 and 1 and the sum starts at byte 2, so storing it does not change
// its own input. last is the index of the final byte covered, not a length.
void store_checksum(uint8_t* rdram, vaddr record, uint32_t last) {
    write_u16(rdram, record, save_record_checksum(rdram, record, last));
}
bool checksum_holds(uint8_t* rdram, vaddr record, uint32_t last) {
    return read_u16(rdram, record) == save_record_checksum(rdram, record, last);
}

// There is room for one request, so a later one replaces an earlier one that has not been handled.
void request(uint8_t* rdram, int8_t code, int8_t slot) {
    write_u8(rdram, save_request_byte, static_cast<uint8_t>(code));
    write_u8(rdram, save_request_slot, static_cast<uint8_t>(slot));
}

// The field-width table, loaded by the first record routine that needs it.
// A missing asset leaves it absent: every room then has width 0.
void load_width_table(uint8_t* rdram, recomp_context* ctx) {
    if (read_u32(rdram, save_width_table) != 0) return;
    const vaddr asset = U32(fn::asset_load(rdram, ctx, nullptr, 1u, lib::width_table_asset));
    // The widths begin 8 bytes into the asset. A missing asset stores 0, so the next call tries to
    // load it again.
    write_u32(rdram, save_width_table, asset != 0 ? asset + 8 : 0);
}

// Capped at 64 because a room's flags are one 64-bit set, and a shift by more than 63 would be
// undefined.
uint32_t width_of(uint8_t* rdram, uint32_t room) {
    const vaddr table = read_u32(rdram, save_width_table);
    return table != 0 ? std::min<uint32_t>(read_u8(rdram, table + room), 64) : 0;
}

// The room flag sets as one bit stream in bytes 51..119, most significant
// saved bit first; the stream stops at byte 119 whatever the widths add up to.
class FlagStream {
public:
    // end_ is the last byte of the stream itself, not the one after it, hence the tests with a
    // greater-than sign.
    FlagStream(uint8_t* rdram, vaddr record) : rdram_(rdram), byte_(record + flags_first), end_(record + flags_last) {}

    // Shifts bits in from the right and writes a byte when its eighth bit arrives: 1, 0, 1, 1, 0,
    // 0, 0, 1 gives 0xB1. Bits past the end are dropped.
    void put(uint32_t bit) {
        if (byte_ > end_) return;
        current_ = static_cast<uint8_t>(current_ << 1 | bit);
        if (++bits_ == 8) {
            write_u8(rdram_, byte_++, current_);
            current_ = 0;
            bits_ = 0;
        }
    }
    // Mirrors put, so 0xB1 comes back as 1, 0, 1, 1, 0, 0, 0, 1. Past the end it returns 0, which
    // makes the flags that did not fit read as clear.
    uint32_t get() {
        if (byte_ > end_) return 0;
        const uint32_t bit = read_u8(rdram_, byte_) >> (7 - bits_) & 1;
        if (++bits_ == 8) {
            ++byte_;
            bits_ = 0;
        }
        return bit;
    }

private:
    uint8_t* rdram_;
    vaddr byte_, end_;
    uint8_t current_ = 0;
    uint32_t bits_ = 0;
};

// Clears the area first, since the buffer is shared with other records and the stream may not
// reach the last byte.
void pack_room_flags(uint8_t* rdram, recomp_context* ctx, vaddr record) {
    fn::bzero(rdram, ctx, into(record + flags_first), S32(flags_last - flags_first + 1));
    FlagStream stream(rdram, record);
    for (uint32_t n = 0; n < room_flag_set_count; ++n) {
        const uint64_t set = read_u64(rdram, room_flag_sets + 8 * n);
        // Runs from the highest bit of the width down to bit 0: width 3 with set 5 puts 1, 0, 1.
        // Bits at or above the width are not saved.
        for (uint32_t b = width_of(rdram, n); b-- > 0;) stream.put(static_cast<uint32_t>(set >> b & 1));
    }
}

// The record holds no widths, so it can be read back only with the table it was packed with, in
// the same room order. load_width_table has to run first. Bits at or above a room's width become
// 0.
void unpack_room_flags(uint8_t* rdram, vaddr record) {
    FlagStream stream(rdram, record);
    for (uint32_t n = 0; n < room_flag_set_count; ++n) {
        uint64_t set = 0;
        for (uint32_t b = width_of(rdram, n); b-- > 0;) set |= static_cast<uint64_t>(stream.get()) << b;
        write_u64(rdram, room_flag_sets + 8 * n, set);
    }
}

// A copy to or from the task progress bits does nothing while they have no
// block (pointer 0).
void copy(uint8_t* rdram, vaddr to, vaddr from, uint32_t count) {
    if (to == 0 || from == 0) return;
    for (uint32_t i = 0; i < count; ++i) write_u8(rdram, to + i, read_u8(rdram, from + i));
}

// Big-endian values at any byte offset of a record (the record's fields
// are not aligned).
uint32_t get_be(uint8_t* rdram, vaddr at, uint32_t bytes) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i) v = v << 8 | read_u8(rdram, at + i);
    return v;
}
// Fills from the last byte backwards: 0x1234 in two bytes stores 0x12, then 0x34. Higher bits that
// do not fit are dropped.
void put_be(uint8_t* rdram, vaddr at, uint32_t bytes, uint32_t v) {
    for (uint32_t i = bytes; i-- > 0; v >>= 8) write_u8(rdram, at + i, static_cast<uint8_t>(v));
}

// Counts the set bits of the progress block, or returns 0 while there is no block.
uint32_t task_count(uint8_t* rdram) {
    uint32_t count = 0;
    if (task_bits(rdram) == 0) return 0;
    for (uint32_t i = 0; i < task_progress_bytes; ++i) count += std::popcount(read_u8(rdram, task_bits(rdram) + i));
    return count;
}

} // namespace

// Shifts each byte by its index modulo 4, so swapping two unequal neighbours changes the sum.
// Bytes 2 and 3 both holding 1 add 4 and 8 to the start value, giving 0xD8. Because of the start
// value 0xCC, a record of zeros does not pass.
uint16_t save_record_checksum(uint8_t* rdram, vaddr record, uint32_t last) {
    uint32_t sum = 0xCC;
    for (uint32_t i = 2; i <= last; ++i) sum += static_cast<uint32_t>(read_u8(rdram, record + i)) << (i & 3);
    return static_cast<uint16_t>(sum);
}

// Advances the write job by at most one block and returns 1 if a block went out. With r4 equal to
// 1 it waits for the timer; otherwise it polls, and 0 may then mean that the timer has not fired
// yet, not that the job is done.
RECOMP_FUNC void eeprom_write_save(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = 0;
    const vaddr queue = read_u32(rdram, job::queue);
    if (queue == 0) return;
    StackFrame frame(rdram, ctx, 0x20);
    // Each block arms the timer once, so taking one message per block spaces the writes out.
    if (S32(fn::message_receive_recomp(rdram, ctx, into(pacing_queue), into(frame.at(0x18)), U32(ctx->r4) == 1 ? 1u : 0u)) == -1) {
        ctx->r2 = 0;
        return;
    }
    const auto end_job = [&] {
        write_u32(rdram, job::queue, 0);
        write_u32(rdram, job::left, 0);
        ctx->r2 = 0;
    };
    // Reached one timer message after the last block, so the job stays open until that block has
    // had its interval too.
    if (read_s32(rdram, job::left) <= 0) return end_job();
    const vaddr source = read_u32(rdram, job::source);
    const uint8_t block = read_u8(rdram, job::block);
    // A failed write closes the job and leaves the remaining blocks unsent.
    if (fn::osEepromWrite_recomp(rdram, ctx, ptr(queue), uint32_t{block}, ptr(source)) != 0) return end_job();
    // Counts down in whole blocks, so 10 bytes go out as two blocks and leave -6, which also ends
    // the job.
    write_u32(rdram, job::left, static_cast<uint32_t>(read_s32(rdram, job::left) - 8));
    write_u8(rdram, job::block, static_cast<uint8_t>(block + 1));
    write_u32(rdram, job::source, source + 8);
    arm_pacing(rdram, ctx);
    ctx->r2 = 1;
}

// Opens a job and returns before the first block is sent. The source is read block by block later
// and not copied, so it has to keep its contents until the job ends.
RECOMP_FUNC void eeprom_write_start(uint8_t* rdram, recomp_context* ctx) {
    // Read before finish_writes, because the calls made there use the same registers.
    const uint32_t queue = U32(ctx->r4), block = U32(ctx->r5), source = U32(ctx->r6), count = U32(ctx->r7);
    finish_writes(rdram, ctx);
    write_u32(rdram, job::queue, queue);
    write_u8(rdram, job::block, static_cast<uint8_t>(block));
    write_u32(rdram, job::source, source);
    write_u32(rdram, job::left, count);
    arm_pacing(rdram, ctx);
}

// Reads whole 8-byte blocks, so the destination needs room for the count rounded up to a multiple
// of 8. On an error it returns the status and leaves the rest of the destination as it was; the
// callers here judge the data by its checksum.
RECOMP_FUNC void eeprom_read_blocks(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t queue = U32(ctx->r4);
    uint32_t block = U32(ctx->r5) & 0xFF;
    vaddr destination = U32(ctx->r6);
    int32_t count = S32(ctx->r7);
    finish_writes(rdram, ctx);
    while (count > 0) {
        const uint32_t status = U32(fn::osEepromRead_recomp(rdram, ctx, ptr(queue), block, into(destination)));
        if (status != 0) {
            ctx->r2 = status;
            return;
        }
        block = (block + 1) & 0xFF;
        destination += 8;
        count -= 8;
    }
    ctx->r2 = 0;
}

RECOMP_FUNC void save_slot_write(uint8_t* rdram, recomp_context* ctx) {
    const int32_t s = S32(ctx->r4);
    if (s < 0 || s >= static_cast<int32_t>(logical_slots)) return;
    // The mask keeps the counter non-negative as a signed value: an unused summary holds
    // 0xFFFFFFFF and goes to 0, and 0x7FFFFFFF wraps to 0.
    const uint32_t counter = (read_u32(rdram, summary(s) + slot_summary::counter) + 1) & 0x7FFFFFFF;
    // Slots named by a valid summary count as taken, including the current copy of the save being
    // written, so that copy survives until the new one is out.
    bool free_slot[physical_slots] = {true, true, true, true};
    for (uint32_t t = 0; t < logical_slots; ++t) {
        const int8_t used = read_s8(rdram, summary(t) + slot_summary::physical);
        if (read_s32(rdram, summary(t) + slot_summary::counter) >= 0 && used >= 0 && used < 4) free_slot[used] = false;
    }
    // Takes the highest free slot: with saves in 0, 1 and 2 the record goes to 3. If none is free,
    // p ends at 0.
    uint32_t p = physical_slots - 1;
    while (p > 0 && !free_slot[p]) --p;
    write_u8(rdram, summary(s) + slot_summary::physical, static_cast<uint8_t>(p));
    write_u32(rdram, summary(s) + slot_summary::counter, counter);

    // The target's last block first, so that it fails its checksum until the
    // whole new record is out.
    if (!writes_stopped(rdram)) {
        for (uint32_t i = 0; i < 8; ++i) write_u8(rdram, save_buffer + i, 0xFE);
        // Sent directly and not as a job; slot 0 uses block 19 and slot 3 block 67. The buffer
        // bytes used for it are filled again below.
        fn::osEepromWrite_recomp(rdram, ctx, ptr(controller_queue), 16 * p + 19, ptr(save_buffer));
    }
    load_width_table(rdram, ctx);
    // Record layout: checksum at 0, save number at 2, counter at 3, progress bits at 7, trigger
    // bits at 34, room at 43, entrance at 44, total at 45, play time at 47 and room flags from 51.
    // save_slot_read uses the same offsets, so the two have to change together.
    write_u8(rdram, save_buffer + 2, static_cast<uint8_t>(s));
    put_be(rdram, save_buffer + 3, 4, counter);
    copy(rdram, save_buffer + 7, task_bits(rdram), task_progress_bytes);
    copy(rdram, save_buffer + 34, trigger_bits, trigger_bytes);
    write_u8(rdram, save_buffer + 43, read_u8(rdram, resume_room));
    write_u8(rdram, save_buffer + 44, read_u8(rdram, resume_entrance));
    const uint32_t total = U32(fn::func_150859AC(rdram, ctx, 0u, lib::stat_total));
    write_u32(rdram, saved_total, total);
    // The record keeps the low 16 bits of the total, while saved_total holds the full value.
    put_be(rdram, save_buffer + 45, 2, total & 0xFFFF);
    put_be(rdram, save_buffer + 47, 4, read_u32(rdram, play_time));
    pack_room_flags(rdram, ctx, save_buffer);
    // Comes after the last field is in place, since a later change would make the record fail its
    // check.
    store_checksum(rdram, save_buffer, slot_bytes - 1);
    if (!writes_stopped(rdram)) {
        fn::eeprom_write_start(rdram, ctx, ptr(controller_queue), first_block(p), ptr(save_buffer), slot_bytes);
    }
}

// Loads a physical slot into the live game state. During a scan it also updates the summaries and
// keeps the progress bits of the save with the most tasks, putting the earlier bits back when a
// record does not beat it.
RECOMP_FUNC void save_slot_read(uint8_t* rdram, recomp_context* ctx) {
    const int32_t p = S32(ctx->r4);
    if (p < 0 || p >= static_cast<int32_t>(physical_slots)) return;
    // The task progress bits are kept in the frame while the record is read;
    // the restore writes to the bit set as it is then (a reset moves it).
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr backup = frame.at(0x18);
    if (task_bits(rdram) != 0) fn::bcopy(rdram, ctx, ptr(task_bits(rdram)), into(backup), task_progress_bytes);
    const auto restore = [&] {
        if (task_bits(rdram) != 0) fn::bcopy(rdram, ctx, ptr(backup), into(task_bits(rdram)), task_progress_bytes);
    };
    load_width_table(rdram, ctx);
    fn::eeprom_read_blocks(rdram, ctx, ptr(controller_queue), first_block(p), into(save_buffer), slot_bytes);
    const bool scan = read_u8(rdram, save_scan_flag) != 0;
    if (!checksum_holds(rdram, save_buffer, slot_bytes - 1)) {
        fn::game_state_reset(rdram, ctx);
        // The best count starts at -1, so the earlier progress is put back only if this scan has
        // already found a good record. Otherwise the state stays as reset.
        if (read_s16(rdram, save_best_tasks) >= 0 && scan) restore();
    } else {
        const uint32_t logical = read_u8(rdram, save_buffer + 2);
        const int32_t counter = static_cast<int32_t>(get_be(rdram, save_buffer + 3, 4));
        copy(rdram, task_bits(rdram), save_buffer + 7, task_progress_bytes);
        copy(rdram, trigger_bits, save_buffer + 34, trigger_bytes);
        write_u8(rdram, resume_room, read_u8(rdram, save_buffer + 43));
        write_u8(rdram, resume_entrance, read_u8(rdram, save_buffer + 44));
        const uint32_t total = get_be(rdram, save_buffer + 45, 2);
        write_u32(rdram, saved_total, total);
        fn::func_15085710(rdram, ctx, 0u, lib::set_total, total);
        write_u32(rdram, play_time, get_be(rdram, save_buffer + 47, 4));
        unpack_room_flags(rdram, save_buffer);
        if (scan && logical < logical_slots) {
            // Noted for older copies as well, so that save_slot_erase can find each copy of a
            // save.
            write_u8(rdram, save_slot_map + p, static_cast<uint8_t>(logical));
            const vaddr sum = summary(logical);
            // The higher counter is the newer copy: with counters 4 and 5 the summary ends up
            // describing 5, whichever is read first. An empty summary holds -1 and loses to
            // counter 0.
            if (read_s32(rdram, sum + slot_summary::counter) < counter) {
                const uint32_t tasks = task_count(rdram);
                write_u32(rdram, sum + slot_summary::play_time, read_u32(rdram, play_time));
                write_u32(rdram, sum + slot_summary::total, read_u32(rdram, saved_total));
                write_u32(rdram, sum + slot_summary::counter, static_cast<uint32_t>(counter));
                write_u8(rdram, sum + slot_summary::room, read_u8(rdram, resume_room));
                write_u8(rdram, sum + slot_summary::tasks, static_cast<uint8_t>(tasks));
                write_u8(rdram, sum + slot_summary::physical, static_cast<uint8_t>(p));
                // On a tie the record read later wins and its progress bits stay live.
                if (static_cast<int32_t>(tasks) >= read_s16(rdram, save_best_tasks)) {
                    write_u16(rdram, save_best_tasks, static_cast<uint16_t>(tasks));
                    if ((read_u8(rdram, best_flag_byte) & 0x20) != 0) write_u8(rdram, save_best_flag, 1);
                } else {
                    restore();
                }
            } else {
                restore();
            }
        }
    }
    // Slot 3 closes the scan, so it has to be read last; later reads are plain loads.
    if (p == 3) write_u8(rdram, save_scan_flag, 0);
}

// Overwrites the first 16 bytes of each matching copy, which hold its checksum, save number and
// counter. The copies are found through save_slot_map, where 0xFF marks a physical slot with no
// known save.
RECOMP_FUNC void save_slot_erase(uint8_t* rdram, recomp_context* ctx) {
    const int8_t slot = static_cast<int8_t>(U32(ctx->r4));
    for (uint32_t i = 0; i < 8; ++i) write_u8(rdram, save_buffer + i, 0xFF);
    fn::dcache_writeback_all_recomp(rdram, ctx);
    if (writes_stopped(rdram)) return;
    for (uint32_t r = 0; r < physical_slots; ++r) {
        if (read_s8(rdram, save_slot_map + r) != slot) continue;
        for (uint32_t b : {first_block(r), first_block(r) + 1}) {
            fn::osEepromWrite_recomp(rdram, ctx, ptr(controller_queue), b, ptr(save_buffer));
        }
    }
}

// Writes the default settings: ten entries of ten bytes, alike except for byte 2 of entry 5 and
// byte 5, which comes from mp_byte5.
RECOMP_FUNC void func_15007168(uint8_t* rdram, recomp_context* ctx) {
    fn::bzero(rdram, ctx, into(mp_settings_record), S32(mp_settings_checked));
    const vaddr entries = read_u32(rdram, mp_settings_ptr);
    for (uint32_t e = 0; e < 10; ++e) {
        const vaddr entry = entries + 10 * e;
        const uint8_t bytes[10] = {0, 3, static_cast<uint8_t>(e == 5 ? 0 : 10), 2, 1, mp_byte5[e], 0, 0, 0, 0};
        write_bytes(rdram, entry, bytes, sizeof bytes);
    }
}

// Falls back to the defaults in memory when the checksum fails; the defaults are not written to
// EEPROM here.
RECOMP_FUNC void mode_settings_load(uint8_t* rdram, recomp_context* ctx) {
    fn::eeprom_read_blocks(rdram, ctx, ptr(controller_queue), mp_settings_block, into(mp_settings_record),
                           mp_settings_transfer);
    if (!checksum_holds(rdram, mp_settings_record, mp_settings_checked - 1)) fn::func_15007168(rdram, ctx);
}

// The job sends the live record and not a copy, so a setting changed before the job ends could
// leave a record that does not match its checksum.
RECOMP_FUNC void mode_settings_save(uint8_t* rdram, recomp_context* ctx) {
    store_checksum(rdram, mp_settings_record, mp_settings_checked - 1);
    if (writes_stopped(rdram)) return;
    fn::eeprom_write_start(rdram, ctx, ptr(controller_queue), mp_settings_block, ptr(mp_settings_record),
                           mp_settings_transfer);
}

RECOMP_FUNC void frontend_options_load(uint8_t* rdram, recomp_context* ctx) {
    fn::eeprom_read_blocks(rdram, ctx, ptr(controller_queue), 0u, into(save_buffer), frontend_record_bytes);
    // Read before the setup bytes are replaced and put back afterwards, so neither the stored
    // record nor the 0xFF fill changes it.
    const uint8_t kept = read_u8(rdram, frontend_kept_byte);
    const uint32_t count = frontend_record_checked - 2;
    if (checksum_holds(rdram, save_buffer, frontend_record_checked - 1)) {
        copy(rdram, frontend_setup_bytes, save_buffer + 2, count);
    } else {
        for (uint32_t i = 0; i < count; ++i) write_u8(rdram, frontend_setup_bytes + i, 0xFF);
    }
    write_u8(rdram, frontend_kept_byte, kept);
    // Has to follow the copy or fill, so that it works on the new bytes, including a setup made up
    // of 0xFF.
    fn::frontend_setup_validate(rdram, ctx);
    write_u8(rdram, frontend_options_loaded, 1);
}

RECOMP_FUNC void frontend_options_save(uint8_t* rdram, recomp_context* ctx) {
    // Leaves bytes 0 and 1 free for the checksum, which is why the count is two less than the
    // checked length.
    copy(rdram, save_buffer + 2, frontend_setup_bytes, frontend_record_checked - 2);
    store_checksum(rdram, save_buffer, frontend_record_checked - 1);
    if (writes_stopped(rdram)) return;
    fn::eeprom_write_start(rdram, ctx, ptr(controller_queue), 0u, ptr(save_buffer), frontend_record_bytes);
}

// Puts the game in its new-game state. save_slot_read also ends up here when a record fails its
// checksum, so a damaged slot loads as a new game.
RECOMP_FUNC void game_state_reset(uint8_t* rdram, recomp_context* ctx) {
    fn::game_progress_clear(rdram, ctx);
    for (uint32_t n = 0; n < room_flag_set_count; ++n) write_u64(rdram, room_flag_sets + 8 * n, 0);
    write_u8(rdram, resume_room, new_game_room);
    write_u32(rdram, play_time, 0);
    write_u8(rdram, new_game_byte, 1);
}

// Prepares a scan. Counters and the best task count start at -1, so the first good record wins
// both comparisons, even with counter 0 and no tasks done.
RECOMP_FUNC void save_slots_reset_info(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t s = 0; s < logical_slots; ++s) {
        write_u32(rdram, summary(s) + slot_summary::counter, 0xFFFFFFFF);
        write_u8(rdram, summary(s) + slot_summary::physical, 0xFF);
    }
    write_u16(rdram, save_best_tasks, 0xFFFF);
    write_u8(rdram, save_best_flag, 0);
    write_u8(rdram, save_scan_flag, 1);
    if (const vaddr bits = task_bits(rdram); bits != 0) fn::bzero(rdram, ctx, into(bits), S32(task_progress_bytes));
    fn::bzero(rdram, ctx, into(trigger_bits), S32(trigger_bytes));
    for (uint32_t p = 0; p < physical_slots; ++p) write_u8(rdram, save_slot_map + p, 0xFF);
}

// A negative index resets the game at once, even while transitions are blocked. Indexes 0 to 3
// match the physical slots of save_slot_read, whereas save_request takes save numbers 0 to 2.
RECOMP_FUNC void load_request(uint8_t* rdram, recomp_context* ctx) {
    const int32_t index = S32(ctx->r4);
    if (index < 0) {
        fn::game_state_reset(rdram, ctx);
    } else if (index < 4 && read_u8(rdram, transitions_blocked) == 0) request(rdram, 1, static_cast<int8_t>(index));
}

RECOMP_FUNC void save_request(uint8_t* rdram, recomp_context* ctx) {
    const int32_t s = S32(ctx->r4);
    if (s >= 0 && s < 3 && read_u8(rdram, transitions_blocked) == 0) request(rdram, 2, static_cast<int8_t>(s));
}

// Unlike loading and saving, this is accepted while transitions are blocked.
RECOMP_FUNC void save_erase_request(uint8_t* rdram, recomp_context* ctx) {
    const int32_t s = S32(ctx->r4);
    if (s >= 0 && s < 3) request(rdram, 3, static_cast<int8_t>(s));
}

// Codes 4 to 7 concern single records, so the slot number is just 0.
RECOMP_FUNC void mp_settings_load_request(uint8_t* rdram, recomp_context* ctx) { request(rdram, 4, 0); }
RECOMP_FUNC void mode_settings_save_request(uint8_t* rdram, recomp_context* ctx) { request(rdram, 5, 0); }
RECOMP_FUNC void frontend_options_load_request(uint8_t* rdram, recomp_context* ctx) { request(rdram, 6, 0); }
RECOMP_FUNC void frontend_setup_save_request(uint8_t* rdram, recomp_context* ctx) { request(rdram, 7, 0); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(game_state_reset, 0x150064E0, 0),
    GAME_FUNC(save_slot_read, 0x15006590, 0),
    GAME_FUNC(save_slot_write, 0x15006BEC, 0),
    GAME_FUNC(save_slot_erase, 0x1500707C, 0),
    GAME_FUNC(func_15007168, 0x15007168, 0),
    GAME_FUNC(mode_settings_load, 0x1500727C, 0),
    GAME_FUNC(mode_settings_save, 0x15007360, 0),
    GAME_FUNC(frontend_options_load, 0x15007440, 0),
    GAME_FUNC(frontend_options_save, 0x15007558, 0),
    GAME_FUNC(frontend_options_load_request, 0x1500764C, 0),
    GAME_FUNC(frontend_setup_save_request, 0x15007668, 0),
    GAME_FUNC(mp_settings_load_request, 0x15007684, 0),
    GAME_FUNC(mode_settings_save_request, 0x150076A0, 0),
    GAME_FUNC(load_request, 0x150076BC, 0),
    GAME_FUNC(save_request, 0x15007718, 0),
    GAME_FUNC(save_erase_request, 0x15007750, 0),
    GAME_FUNC(save_slots_reset_info, 0x15007778, 0),
    GAME_FUNC(eeprom_write_start, 0x151DCEF0, 0),
    GAME_FUNC(eeprom_write_save, 0x151DCFD8, 0),
    GAME_FUNC(eeprom_read_blocks, 0x151DD3A0, 0),
};
} // namespace

extern const FunctionTable save_record_functions = functions;

} // namespace game
