/*
 * Keeps sound data loaded from the cartridge in a fixed set of records that move between four
 * lists: free, pending, ready and idle. audio_data_get turns a slot's token into a record and
 * starts a transfer; audio_data_service collects finished transfers, frees idle buffers and
 * carries out a requested flush. While a record is cached its slot holds the record's address, and
 * the token goes back into the slot when the record is evicted, retired or flushed. Callers get 0
 * until the data has arrived and have to ask again.
 */
#include "game/audio/data_cache.h"

#include "game/audio/data_guard.h"
#include "game/audio/names.h"
#include "game/audio/records.h"
#include "game/frame.h"
#include "game/kernel/fatal.h"
#include "game/kernel/kernel_remnants.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/sections/console_library.h"

namespace game {

using namespace audio;
namespace rec = audio_data_record;
namespace cache = audio_data_cache;

namespace {

constexpr uint32_t max_in_flight = 40;
// Offset of the RAM address in the I/O message, by which audio_data_service tells which buffer a
// finished transfer filled.
constexpr RecordField<uint32_t> io_dram_address{0x08};
// A table record: its entry count, then one word per entry. Each entry's
// record names a further record whose busy byte the synthesizer sets while
// it renders from it.
constexpr RecordField<int16_t> table_count{0x0E};
constexpr uint32_t table_entries = 0x10;
constexpr RecordField<uint32_t> entry_inner{0x08};
constexpr RecordField<uint8_t> inner_busy{0x0A};

DataFault table_entry_outside{"a table record's entry lies outside console RAM"};

constexpr vaddr head_of(RecordField<uint32_t> list) { return audio_at::audio_data_cache + list; }

// A word of a slot that is one of the cache's own records.
bool is_cache_record(vaddr word) {
    // Slots hold tokens, record addresses or plain data addresses, so the test is exact: an
    // address inside the array but between two record starts is refused as well.
    const vaddr first = audio_at::audio_data_records;
    return word >= first && word < first + rec::size * rec::count && (word - first) % rec::size == 0;
}

// A record joins a list right after its head, or as the head of an empty one.
void join(uint8_t* rdram, RecordField<uint32_t> list, vaddr r) {
    // The head stays in place and the newcomer goes second: joining A, B and C in turn gives A, C,
    // B. Both links of r are written on either path, so stale ones do no harm.
    const vaddr head = read_u32(rdram, head_of(list));
    if (head == 0) {
        store(rdram, r, rec::next, 0);
        store(rdram, r, rec::prev, 0);
        write_u32(rdram, head_of(list), r);
        return;
    }
    const vaddr after = load(rdram, head, rec::next);
    store(rdram, r, rec::next, after);
    store(rdram, r, rec::prev, head);
    if (after != 0) store(rdram, after, rec::prev, r);
    store(rdram, head, rec::next, r);
}

// The record must be on the list named here, because that list's head is the one that gets moved
// on. r keeps its old links, and a following join overwrites them.
void leave(uint8_t* rdram, RecordField<uint32_t> list, vaddr r) {
    const vaddr next = load(rdram, r, rec::next);
    const vaddr prev = load(rdram, r, rec::prev);
    if (read_u32(rdram, head_of(list)) == r) write_u32(rdram, head_of(list), next);
    if (next != 0) store(rdram, next, rec::prev, prev);
    if (prev != 0) store(rdram, prev, rec::next, next);
}

// The slot gets its token again, so the next request for it loads the data anew. An owner of 0
// means there is no slot to restore.
void give_token_back(uint8_t* rdram, vaddr r) {
    const vaddr owner = load(rdram, r, rec::owner);
    if (owner != 0) write_u32(rdram, owner, load(rdram, r, rec::token));
}

// Retiring a slot's token instead of a record means the callers lost track
// of the slot: the game stops rather than write through the token.
constexpr uint32_t fatal_retire_token = 0x0F000004;

// The entries of a table record that lie in its buffer.
uint32_t entries_in(uint8_t* rdram, vaddr r, vaddr buffer) {
    const int16_t count = load(rdram, buffer, table_count);
    // The count comes from the loaded data, so it is capped by what the token's size has room for:
    // a low token byte of 3 gives 128 bytes, (128 - 16) / 4 = 28 entries, and a count of 40 is cut
    // to 28.
    const uint32_t room = (token_size(load(rdram, r, rec::token), rec::table) - table_entries) / 4;
    return count <= 0 ? 0 : static_cast<uint32_t>(count) < room ? static_cast<uint32_t>(count) : room;
}

// Clears the busy bytes of a table record's entries; true when one was set.
bool clear_busy(uint8_t* rdram, vaddr r) {
    const vaddr buffer = load(rdram, r, rec::buffer);
    bool busy = false;
    // The loop goes on after a busy entry so that the remaining bytes are cleared too; a byte
    // found set at the next call was then set again in between.
    for (uint32_t i = 0, n = entries_in(rdram, r, buffer); i < n; i++) {
        const vaddr entry = read_u32(rdram, buffer + table_entries + 4 * i);
        const vaddr inner = in_ram(entry, entry_inner + 4) ? load(rdram, entry, entry_inner) : 0;
        if (!in_ram(inner, inner_busy + 1)) {
            table_entry_outside.report(entry);
            continue;
        }
        if (load(rdram, inner, inner_busy) != 0) {
            store(rdram, inner, inner_busy, 0);
            busy = true;
        }
    }
    return busy;
}

// Later matches replace earlier ones, so the one nearest the tail wins: with A, C, B the choice is
// B, and the head goes only when nothing behind it qualifies. A record still marked arrived is
// passed over, since no one has retained it yet.
vaddr evictable(uint8_t* rdram) {
    vaddr chosen = 0;
    for (vaddr r = read_u32(rdram, head_of(cache::ready)); r != 0; r = load(rdram, r, rec::next)) {
        if (load(rdram, r, rec::references) == 0 && load(rdram, r, rec::kind) == rec::plain &&
            load(rdram, r, rec::state) == rec::taken) {
            chosen = r;
        }
    }
    return chosen;
}

} // namespace

namespace audio {
// Both kinds keep their size in the token's low byte. Plain data counts bytes, 1 to 256; a table
// counts steps of 128 bytes and ignores bit 0. A low byte of 0x7F means 128 bytes as plain data
// and 0x7E << 6 = 8064 bytes as a table.
uint32_t token_size(uint32_t token, uint8_t kind) {
    return kind == rec::plain ? (token & 0xFF) + 1 : (token & 0xFE) << 6;
}
} // namespace audio

RECOMP_FUNC void audio_data_cache_new(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = audio_at::audio_data_cache;
    // A second call leaves the lists alone, so loaded records survive it. Just the heads are
    // written: the free list is as long as the links already present in the records make it.
    if (load(rdram, c, cache::initialised) == 0) {
        store(rdram, c, cache::ready, 0);
        store(rdram, c, cache::pending, 0);
        store(rdram, c, cache::idle, 0);
        store(rdram, c, cache::free_list, audio_at::audio_data_records);
        store(rdram, c, cache::initialised, 1);
    }
    ctx->r2 = reg_of(fn::audio_data_get.address);
}

RECOMP_FUNC void audio_data_get(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slot = U32(ctx->r4);
    const uint8_t kind = static_cast<uint8_t>(ctx->r5);
    ctx->r2 = 0;
    const uint32_t word = read_u32(rdram, slot);
    if (!is_token(word)) {
        // A record the bank already holds in memory is answered as it is.
        if (!is_cache_record(word)) {
            ctx->r2 = in_ram(word, 4) ? reg_of(word) : 0;
            return;
        }
        const uint8_t state = load(rdram, word, rec::state);
        if (state == rec::pending) return;
        // For a table the get itself counts the use: the first one after arrival takes over the
        // reference audio_data_service added, later ones add their own. Plain data is not counted
        // here; audio_data_retain does that.
        if (kind == rec::table) {
            if (state == rec::arrived) store(rdram, word, rec::state, rec::taken);
            else store(rdram, word, rec::references, load(rdram, word, rec::references) + 1);
        }
        ctx->r2 = reg_of(load(rdram, word, rec::buffer));
        return;
    }

    const uint32_t size = token_size(word, kind);
    vaddr r = read_u32(rdram, head_of(cache::free_list));
    if (r != 0) {
        leave(rdram, cache::free_list, r);
    } else {
        r = evictable(rdram);
        if (r == 0) return;
        // The buffer may still be read by this frame's commands: it goes
        // with the blocks freed three game frames from now.
        give_token_back(rdram, r);
        heap::set_tag(rdram, ctx, load(rdram, r, rec::buffer), heap::Owner::three_frames);
        store(rdram, r, rec::buffer, 0);
        store(rdram, r, rec::owner, 0);
        leave(rdram, cache::ready, r);
    }
    join(rdram, cache::pending, r);
    store(rdram, r, rec::token, word);
    store(rdram, r, rec::references, 0);
    store(rdram, r, rec::kind, kind);
    store(rdram, r, rec::state, rec::pending);
    store(rdram, r, rec::owner, slot);

    const uint32_t in_flight = read_u32(rdram, audio_at::audio_data_loads_in_flight);
    // The record is not there yet: 0 on the paths below.
    ctx->r2 = 0;
    // With 40 transfers out the request is withdrawn. The slot has not been written yet and still
    // holds its token, so the caller can simply ask again.
    if (in_flight >= max_in_flight) {
        leave(rdram, cache::pending, r);
        store(rdram, r, rec::owner, 0);
        join(rdram, cache::free_list, r);
        return;
    }
    // Rounded up to whole 16-byte data cache lines, the unit the cache calls below work in: 100
    // bytes become 112.
    const uint32_t length = (size + 15) & ~15u;
    // Cache buffers live for the run; running out of heap is the heap's
    // fatal error.
    const vaddr buffer = heap::alloc(rdram, ctx, {length, heap::Owner::permanent, heap::Align::mode2});
    store(rdram, r, rec::buffer, buffer);
    fn::bzero(rdram, ctx, into(buffer), length);
    // The zeroes must leave the data cache before the transfer starts, or a dirty line written
    // back later would overwrite the loaded data. The invalidate makes later reads fetch from RAM.
    fn::dcache_writeback_recomp(rdram, ctx, ptr(buffer), S32(length));
    fn::dcache_invalidate_recomp(rdram, ctx, ptr(buffer), S32(length));
    fn::pi_start_dma_recomp(rdram, ctx, into(audio_at::audio_data_io + pi_io_message_size * in_flight), 1u, 0u,
                            token_rom_address(word), into(buffer), length, ptr(audio_at::audio_data_queue));
    write_u32(rdram, audio_at::audio_data_loads_in_flight, in_flight + 1);
    // From now on another request for this slot finds a pending record and starts no second
    // transfer.
    write_u32(rdram, slot, r);
    ctx->r2 = 0;
}

RECOMP_FUNC void audio_data_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr word = U32(ctx->r4);
    if (is_cache_record(word)) store(rdram, word, rec::references, load(rdram, word, rec::references) - 1);
}

RECOMP_FUNC void audio_data_retain(uint8_t* rdram, recomp_context* ctx) {
    const vaddr word = U32(ctx->r4);
    ctx->r2 = 0;
    if (!is_cache_record(word)) return;
    // The reference added on arrival becomes the first caller's, so plain data gets no further one
    // here, while a table gets one on top. A pending record may be retained too, and its arrival
    // adds to that count: 1 becomes 2.
    if (load(rdram, word, rec::state) == rec::arrived) {
        store(rdram, word, rec::state, rec::taken);
        if (load(rdram, word, rec::kind) == rec::table) {
            store(rdram, word, rec::references, load(rdram, word, rec::references) + 1);
        }
    } else {
        store(rdram, word, rec::references, load(rdram, word, rec::references) + 1);
    }
    ctx->r2 = 1;
}

RECOMP_FUNC void audio_data_release_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr word = U32(ctx->r4);
    if (!is_cache_record(word)) return;
    // The record must be on the ready list when this reaches 0, because sample_cache_retire
    // unlinks it from there.
    const int8_t left = static_cast<int8_t>(load(rdram, word, rec::references) - 1);
    store(rdram, word, rec::references, left);
    if (left == 0) call(rdram, ctx, sample_cache_retire, word);
}

RECOMP_FUNC void sample_cache_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr r = U32(ctx->r4);
    if (is_token(r)) {
        write_u32(rdram, run_phase, fatal_retire_token);
        ctx->r31 = reg_of(fn::audio_data_release_free.address);
        fn::fatal_error_trap_boot(rdram, ctx);
        return;
    }
    // The slot is restored now, but the buffer lives on until audio_data_service frees it from the
    // idle list, which gives a table still being rendered time to finish.
    give_token_back(rdram, r);
    leave(rdram, cache::ready, r);
    join(rdram, cache::idle, r);
}

RECOMP_FUNC void audio_data_service(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t in_flight = read_u32(rdram, audio_at::audio_data_loads_in_flight);
    uint32_t received = 0;
    {
        // A word of this routine's frame receives each message.
        const StackFrame frame(rdram, ctx, 0x20);
        const vaddr message = frame.at(0x18);
        for (uint32_t i = 0; i < in_flight; i++) {
            if (S32(fn::message_receive_recomp(rdram, ctx, into(audio_at::audio_data_queue), into(message), 0u)) == -1) {
                continue;
            }
            received++;
            const vaddr buffer = load(rdram, read_u32(rdram, message), io_dram_address);
            // The transfer's RAM address identifies its record. Without a match the message still
            // counts as received, so the number in flight goes down.
            vaddr r = read_u32(rdram, head_of(cache::pending));
            while (r != 0 && load(rdram, r, rec::buffer) != buffer) r = load(rdram, r, rec::next);
            if (r == 0) continue;
            leave(rdram, cache::pending, r);
            join(rdram, cache::ready, r);
            if (load(rdram, r, rec::kind) == rec::table) {
                // Entries arrive as offsets from the table's start and become addresses once,
                // before the record is marked arrived: offset 0x40 in a buffer at 0x80200000
                // becomes 0x80200040.
                for (uint32_t e = 0, n = entries_in(rdram, r, buffer); e < n; e++) {
                    const vaddr at = buffer + table_entries + 4 * e;
                    write_u32(rdram, at, read_u32(rdram, at) + buffer);
                }
            }
            store(rdram, r, rec::state, rec::arrived);
            // This reference keeps new data from being evicted or flushed before its first user
            // has come for it.
            store(rdram, r, rec::references, load(rdram, r, rec::references) + 1);
        }
    }
    write_u32(rdram, audio_at::audio_data_loads_in_flight, in_flight - received);

    vaddr next;
    for (vaddr r = read_u32(rdram, head_of(cache::idle)); r != 0; r = next) {
        // Read first, because join overwrites the link when the record moves.
        next = load(rdram, r, rec::next);
        // clear_busy also resets the bytes, so a busy table waits here and is freed by a later
        // call that finds none set again.
        if (load(rdram, r, rec::kind) == rec::table && clear_busy(rdram, r)) continue;
        store(rdram, r, rec::references, 0);
        store(rdram, r, rec::state, rec::pending);
        heap::free(rdram, ctx, load(rdram, r, rec::buffer));
        store(rdram, r, rec::buffer, 0);
        store(rdram, r, rec::owner, 0);
        leave(rdram, cache::idle, r);
        join(rdram, cache::free_list, r);
    }

    // Done after the idle list has been walked, so records flushed here keep their buffers until
    // the next call at least.
    if (read_u32(rdram, audio_at::audio_data_flush_request) != 0) {
        fn::audio_data_flush_unused(rdram, ctx);
        write_u32(rdram, audio_at::audio_data_flush_request, 0);
    }
}

RECOMP_FUNC void audio_data_flush_unused(uint8_t* rdram, recomp_context* ctx) {
    vaddr next;
    for (vaddr r = read_u32(rdram, head_of(cache::ready)); r != 0; r = next) {
        next = load(rdram, r, rec::next);
        if (load(rdram, r, rec::references) != 0 || load(rdram, r, rec::kind) != rec::plain) continue;
        give_token_back(rdram, r);
        store(rdram, r, rec::owner, 0);
        leave(rdram, cache::ready, r);
        join(rdram, cache::idle, r);
    }
}

} // namespace game
