// Progress bits, task states and the task records' walks. The lists come from
// game data; the walks stop at a cycle (each task is open once per walk),
// skip task numbers beyond the tables and never read past console RAM.
#include "game/scripting/task_progress.h"

#include <algorithm>
#include <bitset>
#include <cstdio>

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/hud/refusal_log.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"
#include "game/gfx/leaf_maths.h"

namespace game {

using namespace task_progress;

namespace {

// Ends the walk of a list that has no end marker. progress_table_query uses the same number as the
// largest count it accepts.
constexpr uint32_t max_list = 256;
// Marks the last record of a run in its second word; progress_table_load stops relocating after
// the record that carries it.
constexpr uint32_t listed_records_bit = 0x80000000;

RefusalLog cycle_log("a task list leads back to a task it started from; the walk stops there");
RefusalLog range_log("a task list names a task beyond the task table; it is passed over");

// The number is signed, so a register holding 0xFFFFFFFF arrives as -1 and is refused instead of
// indexing far beyond the table.
bool valid_task(int32_t n) { return n >= 0 && n < static_cast<int32_t>(task_count); }
vaddr record_of(int32_t n) { return task_records + record_size * static_cast<uint32_t>(n); }

// Calls f(v) for each task of a list ended by 0xFFFF, at most 256 of them.
template <typename F>
void for_each_listed(uint8_t* rdram, vaddr list, F&& f) {
    // The RAM check is made per entry because a list's length isn't known beforehand. The cap
    // counts positions, so entries that are passed over use it up too.
    for (uint32_t i = 0; i < max_list && list != 0 && in_ram(list + 2 * i, 2); i++) {
        const uint16_t v = read_u16(rdram, list + 2 * i);
        // The end marker must be tested before the range check, which would otherwise take it for
        // one more task number and walk on.
        if (v == list_end) return;
        if (!valid_task(v)) {
            range_log.report();
            continue;
        }
        // A callback that returns false ends the walk early; prereqs_done uses this to stop at the
        // first prerequisite that isn't met.
        if (!f(static_cast<int32_t>(v))) return;
    }
}

// Tasks whose walk is in progress: a list naming one of them again is a cycle.
std::bitset<task_count> checking, marking;

// Each prerequisite's own list is asked of the routine again, through its
// declaration, so a replacement answers at every depth.
bool prereqs_done(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    // A number outside the table answers false, while a task with a null or empty list answers
    // true, since no entry is there to clear the result.
    if (!valid_task(n)) return false;
    // If A needs B and B needs A, the inner question about A answers false, so B and then A come
    // out as not done, whatever their progress bits say.
    if (checking[n]) {
        cycle_log.report();
        return false;
    }
    // Held only while this task's own list is walked, so two branches may share a prerequisite
    // without being taken for a cycle. It must be cleared on the way out, or later queries for
    // this task would fail.
    checking[n] = true;
    StackFrame frame(rdram, ctx, 0x18);
    bool all = true;
    for_each_listed(rdram, load(rdram, record_of(n), task_record::prerequisites), [&](int32_t p) {
        // Asked before p's own bit is tested, so the routine runs for p even when that bit is
        // clear. Both p and everything below it must be done.
        const bool below = S32(fn::task_prereqs_done(rdram, ctx, p)) != 0;
        all = progress_bit(rdram, p) && below;
        return all;
    });
    checking[n] = false;
    return all;
}

uint32_t record_word(uint8_t* rdram, recomp_context* ctx, RecordField<uint32_t> f) {
    const int32_t n = S32(ctx->r4);
    return valid_task(n) ? load(rdram, record_of(n), f) : 0;
}

} // namespace

bool progress_bit(uint8_t* rdram, int32_t n) {
    // Read anew on each use because script_progress_relocate can move the bits to another block; a
    // cached address could point into freed memory.
    const vaddr bits = read_u32(rdram, progress_bits);
    if (n < 0 || n >= static_cast<int32_t>(bit_count) || !in_ram(bits, progress_bytes)) return false;
    // Eight bits to a byte, lowest first: n = 13 reads byte 1, bit 5.
    return (read_u8(rdram, bits + (n >> 3)) >> (n & 7) & 1) != 0;
}

void set_progress_bit(uint8_t* rdram, int32_t n) {
    const vaddr bits = read_u32(rdram, progress_bits);
    if (n < 0 || n >= static_cast<int32_t>(bit_count) || !in_ram(bits, progress_bytes)) return;
    // Reads the byte back first so its seven neighbours survive: n = 13 ORs 0x20 into byte 1.
    write_u8(rdram, bits + (n >> 3), static_cast<uint8_t>(read_u8(rdram, bits + (n >> 3)) | 1u << (n & 7)));
}

void set_task_state(uint8_t* rdram, int32_t n, uint8_t state) {
    if (valid_task(n)) write_u8(rdram, task_states + n, state);
}

RECOMP_FUNC void task_record_name(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = reg_of(record_word(rdram, ctx, task_record::name)); }
RECOMP_FUNC void task_record_id(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = reg_of(record_word(rdram, ctx, task_record::key)); }

RECOMP_FUNC void task_record_room(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    ctx->r2 = valid_task(n) ? load(rdram, record_of(n), task_record::room) : 0;
}

RECOMP_FUNC void task_record_entrance(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    // Only the low 12 bits are returned, so a stored 0x5012 gives 0x012.
    ctx->r2 = valid_task(n) ? load(rdram, record_of(n), task_record::entrance) & 0xFFF : 0;
}

RECOMP_FUNC void task_index_of(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t v = U32(ctx->r4);
    uint32_t n = 0;
    for (; n < task_count; n++) {
        const vaddr r = record_of(static_cast<int32_t>(n));
        // A match compares the key's low 29 bits plus one: key 0x20000005 is found by the value 6.
        // The sum is at least 1, so 0 finds nothing. Records without a name are passed over.
        if (load(rdram, r, task_record::name) != 0 && (load(rdram, r, task_record::key) & 0x1FFFFFFF) + 1 == v) break;
    }
    // The lowest matching number wins; task_count itself means that no record matched, so callers
    // must test for it before indexing.
    ctx->r2 = n;
}

RECOMP_FUNC void task_table_count(uint8_t* rdram, recomp_context* ctx) {
    uint32_t count = 0;
    // Adds 1 for each record with a name. Gaps are allowed, so the count can be lower than the
    // highest task number in use.
    for (uint32_t n = 0; n < task_count; n++) count += load(rdram, record_of(static_cast<int32_t>(n)), task_record::name) != 0;
    ctx->r2 = count;
}

RECOMP_FUNC void task_prereqs_done(uint8_t* rdram, recomp_context* ctx) { ctx->r2 = prereqs_done(rdram, ctx, S32(ctx->r4)); }

RECOMP_FUNC void task_mark_prerequisites(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x18);
    fn::task_mark_prereqs_rec(rdram, ctx, S32(ctx->r4));
}

// Hands the task's list to task_list_mark_done with its own address as the callback, and that
// routine calls back here for each entry. The two recurse in turn, so the deepest prerequisites
// are marked first; the starting task is marked only if a cycle names it.
RECOMP_FUNC void task_mark_prereqs_rec(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    if (!valid_task(n)) return;
    // The walk goes no deeper here, but the list that named the open task still marks it done once
    // this call returns.
    if (marking[n]) return cycle_log.report();
    marking[n] = true;
    fn::task_list_mark_done(rdram, ctx, ptr(load(rdram, record_of(n), task_record::prerequisites)),
                            fn::task_mark_prereqs_rec.address);
    marking[n] = false;
}

RECOMP_FUNC void task_list_mark_done(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4);
    const vaddr callback = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x20);
    for_each_listed(rdram, list, [&](int32_t v) {
        // Runs before the entry is marked, and also for entries already done, so prerequisites
        // below a finished task are marked too.
        call_address(rdram, ctx, callback, static_cast<uint32_t>(v));
        set_task_state(rdram, v, done);
        set_progress_bit(rdram, v);
        return true;
    });
}

RECOMP_FUNC void task_mark_implied_done(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    ctx->r2 = 0;
    if (!valid_task(n)) return;
    StackFrame frame(rdram, ctx, 0x18);
    int32_t count = 0;
    for_each_listed(rdram, load(rdram, record_of(n), task_record::implied), [&](int32_t v) {
        // Set even if the state is already done, which brings a missing bit back in line with the
        // state.
        set_progress_bit(rdram, v);
        if (read_u8(rdram, task_states + v) != done) {
            set_task_state(rdram, v, done);
            fn::task_mark_prereqs_rec(rdram, ctx, v);
            // Counts implied tasks whose state changed, not prerequisites marked along the way.
            // One change is enough to make task_done_closure sweep again, and that sweep finds the
            // others by their state.
            count++;
        }
        return true;
    });
    ctx->r2 = count;
}

RECOMP_FUNC void task_done_closure(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x18);
    const auto mark_implied = [&](int32_t t) { return S32(fn::task_mark_implied_done(rdram, ctx, t)); };
    // Starts from n whatever its state is. If 5 implies 2 and 2 implies 1, this marks 2, the first
    // sweep marks 1, and the second changes nothing and ends the loop.
    mark_implied(n);
    // Each round that changes something moves a task to done, so at most
    // task_count rounds change anything.
    for (;;) {
        int32_t changed = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(task_count); i++) {
            if (read_u8(rdram, task_states + i) == done) changed += mark_implied(i);
        }
        if (changed == 0) break;
    }
}

RECOMP_FUNC void progress_table_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t set = U32(ctx->r4);
    const vaddr count_out = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x30);
    const RecordField<uint32_t> count_slot{0x24};
    // Cleared beforehand, so a download that leaves the count unwritten is handled as a failure.
    frame.set(rdram, count_slot, 0u);
    const vaddr t = U32(fn::asset_download(rdram, ctx, nullptr, 0u, into(frame.at(count_slot)), 3u, 8u, 0u, set));
    // Stored before the checks, so progress_table_free can release the block even after a load
    // that returns 0.
    write_u32(rdram, progress_table, t);
    // The table lies in a heap block of its own: its walk stays inside it.
    constexpr uint32_t header = heap_globals::block_header_size;
    const uint32_t size = t != 0 && in_ram(t - header, header) ? std::min(heap::data_size(rdram, t), ram_end - t) : 0;
    uint32_t k = frame.get(rdram, count_slot);
    // The product is taken in 64 bits: in 32 bits, a count of 0x20000001 would wrap to 8 bytes and
    // pass.
    if (t == 0 || k == 0 || !in_ram(t, size) || 8ull * k > size) {
        if (t != 0 && k != 0) std::fprintf(stderr, "[game] progress table %u: %u entries do not fit its %u bytes\n", set, k, size);
        if (count_out != 0) write_u32(rdram, count_out, 0);
        ctx->r2 = 0;
        return;
    }
    // Entry 0 is the table's own header, so five entries leave four usable ones.
    // progress_table_query checks its index against this word.
    write_u32(rdram, t + 4, k - 1);
    if (count_out != 0) write_u32(rdram, count_out, k - 1);
    const vaddr end = t + size;
    for (uint32_t i = 1; i < k; i++) {
        // Entries already hold addresses, while the first word of each record is still an offset
        // from the start of its run.
        const vaddr records = read_u32(rdram, t + 8 * i);
        if (records < t || records >= end) continue;
        for (vaddr r = records; r + 8 <= end; r += 8) {
            // Kept in a local because the mask below wipes the end bit from memory. The offsets
            // must be relocated just once; a second pass would add the base again.
            const uint32_t info = read_u32(rdram, r + 4);
            write_u32(rdram, r, read_u32(rdram, r) + records);
            write_u32(rdram, r + 4, info & 0x0FFFFFFF);
            if ((info & listed_records_bit) != 0) break;
        }
        // The second record's length is halved, 6 becoming 3, because progress_table_query steps
        // through that list in 16-bit entries.
        if (records + 16 <= end) write_u32(rdram, records + 12, (read_u32(rdram, records + 12) & 0x0FFFFFFF) >> 1);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void progress_table_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = read_u32(rdram, progress_table);
    if (t == 0) return;
    heap::free(rdram, ctx, t);
    // Cleared so that a second call returns early instead of freeing the block twice.
    write_u32(rdram, progress_table, 0);
}

RECOMP_FUNC void progress_table_query(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t e = U32(ctx->r5);
    const vaddr first_out = U32(ctx->r6);
    const vaddr value_out = U32(ctx->r7);
    const vaddr t = read_u32(rdram, progress_table);
    // With four usable entries, index 3 reads entry 4 at offset 32, and index 4 is refused.
    const vaddr records = t != 0 && e + 1 <= read_u32(rdram, t + 4) ? read_u32(rdram, t + 8 * (e + 1)) : 0;
    if (records == 0 || !in_ram(records, 16)) {
        if (first_out != 0) write_u32(rdram, first_out, 0xBF);
        if (value_out != 0) write_u32(rdram, value_out, 0);
        ctx->r2 = 0;
        return;
    }
    // The first record points to a single value; the second holds the list's address and its entry
    // count.
    const vaddr value = read_u32(rdram, records);
    const vaddr list = read_u32(rdram, records + 8);
    const uint32_t count = read_u32(rdram, records + 12);
    const bool list_ok = in_ram(list, 2) && count <= max_list;
    if (first_out != 0) write_u32(rdram, first_out, list_ok ? static_cast<uint32_t>(read_s16(rdram, list)) : 0xBF);
    if (value_out != 0) write_u32(rdram, value_out, in_ram(value, 2) ? static_cast<uint32_t>(read_s16(rdram, value)) : 0);
    // Starts as 1, so a count of zero answers yes. An unusable list with a count above zero
    // answers no.
    uint32_t all = 1;
    for (uint32_t i = 0; i < count && all != 0; i++) {
        all = list_ok && in_ram(list + 2 * i, 2) && progress_bit(rdram, read_s16(rdram, list + 2 * i));
    }
    ctx->r2 = all;
}

RECOMP_FUNC void script_progress_relocate(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 0x28);
    const uint32_t k = U32(fn::rand_u32(rdram, ctx)) & 3;
    const vaddr old = read_u32(rdram, progress_bits);
    // Once the bits exist, they move only when this second draw has bit 2 set. The first call has
    // no block yet and always goes on.
    if (old != 0 && (U32(fn::rand_u32(rdram, ctx)) & 4) == 0) return;
    const heap::Request request{progress_bytes, heap::Owner::permanent, heap::Align::mode2};
    vaddr blocks[4] = {};
    // With k = 2, three blocks are allocated, the first two are freed and the third is kept, so
    // the draw decides which address the bits get.
    for (uint32_t i = 0; i <= k; i++) blocks[i] = heap::alloc(rdram, ctx, request);
    for (uint32_t i = 0; i < k; i++) heap::free(rdram, ctx, blocks[i]);
    write_u32(rdram, progress_bits, blocks[k]);
    if (old == 0) return;
    // The copy must come before the old block is freed, since that block holds the only record of
    // progress.
    fn::bcopy(rdram, ctx, ptr(old), into(blocks[k]), progress_bytes);
    heap::free(rdram, ctx, old);
}

RECOMP_FUNC void progress_variant_offset(uint8_t* rdram, recomp_context* ctx) {
    // An argument of 0x1000 gives 0x2800 when bit 24 is set and 0x2400 when it is clear.
    ctx->r2 = reg_of(U32(ctx->r4) + (progress_bit(rdram, 24) ? 0x1800u : 0x1400u));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(script_progress_relocate, 0x1509C120, 0),
    GAME_FUNC(progress_variant_offset, 0x1509C414, 0),
    GAME_FUNC(task_record_name, 0x1509CA10, 0),
    GAME_FUNC(task_record_room, 0x1509CA30, 0),
    GAME_FUNC(task_record_entrance, 0x1509CA50, 0),
    GAME_FUNC(task_record_id, 0x1509CA78, 0),
    GAME_FUNC(task_index_of, 0x1509CA98, 0),
    GAME_FUNC(task_table_count, 0x1509CB68, 0),
    GAME_FUNC(task_prereqs_done, 0x1509CBD4, 0),
    GAME_FUNC(task_mark_prerequisites, 0x1509CC94, 0),
    GAME_FUNC(task_mark_prereqs_rec, 0x1509CCB4, 0),
    GAME_FUNC(task_mark_implied_done, 0x1509CCF4, 0),
    GAME_FUNC(task_done_closure, 0x1509CDDC, 0),
    GAME_FUNC(task_list_mark_done, 0x1509CE64, 0),
    GAME_FUNC(progress_table_load, 0x1509CF28, 0),
    GAME_FUNC(progress_table_free, 0x1509D054, 0),
    GAME_FUNC(progress_table_query, 0x1509D08C, 0),
};
} // namespace

extern const FunctionTable task_progress_functions = functions;

} // namespace game
