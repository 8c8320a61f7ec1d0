/*
 * Serves sample data from cartridge ROM through a pool of fixed-size RAM windows, so that voices
 * reading nearby addresses share one transfer. Records move between a free list and a used list,
 * and the used list is kept in ascending order of ROM start address, which the lookup relies on. A
 * fetch answers from a window that covers the request or starts a transfer without waiting for it.
 * Once per frame, sample_dma_new_frame collects the completion messages, returns stale windows to
 * the free list and advances the frame counter that stamps each use. Setup must run before the
 * first fetch.
 */
#include "game/audio/sample_dma.h"

#include "game/audio/command_list.h"
#include "game/audio/links.h"
#include "game/audio/names.h"
#include "game/frame.h"
#include "game/sections/console_library.h"

namespace game {

using namespace audio;
namespace buf = sample_dma_buffer;
namespace state = sample_dma_state;

namespace {

constexpr uint32_t receive_polling = 0, receive_blocking = 1;

constexpr vaddr head_of(RecordField<uint32_t> list) { return audio_at::sample_dma_state + list; }

// The lists' heads are words of their own, not links: a first record has
// previous 0.
void take_out(uint8_t* rdram, RecordField<uint32_t> list, vaddr r) {
    // unlink only joins the neighbours, so a head that names r has to be moved on first, while r
    // still holds its next pointer.
    if (read_u32(rdram, head_of(list)) == r) write_u32(rdram, head_of(list), load(rdram, r, buf::next));
    unlink(rdram, r);
}

// Links r right after `after`, or as the list's head when after is 0.
void put_after(uint8_t* rdram, RecordField<uint32_t> list, vaddr after, vaddr r) {
    if (after != 0) {
        link_after(rdram, r, after);
        return;
    }
    const vaddr head = read_u32(rdram, head_of(list));
    store(rdram, r, buf::next, head);
    store(rdram, r, buf::prev, 0);
    if (head != 0) store(rdram, head, buf::prev, r);
    write_u32(rdram, head_of(list), r);
}

} // namespace

RECOMP_FUNC void sample_dma_setup(uint8_t* rdram, recomp_context* ctx) {
    // The lists are built on the first call only. Later calls just zero the caller's word and hand
    // back the fetch routine's address, leaving windows in use untouched.
    if (read_u8(rdram, audio_at::sample_dma_state + state::initialised) == 0) {
        write_u32(rdram, head_of(state::used), 0);
        write_u32(rdram, head_of(state::free_list), audio_at::sample_dma_buffers);
        write_u8(rdram, audio_at::sample_dma_state + state::initialised, 1);
    }
    write_u32(rdram, U32(ctx->r4), 0);
    ctx->r2 = fn::sample_dma_fetch.address;
}

RECOMP_FUNC void sample_dma_fetch(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t address = U32(ctx->r4);
    const int32_t length = S32(ctx->r5);
    const uint32_t frame = read_u32(rdram, audio_at::audio_frame_counter);

    vaddr before = 0;
    for (vaddr r = read_u32(rdram, head_of(state::used)); r != 0; r = load(rdram, r, buf::next)) {
        const uint32_t start = load(rdram, r, buf::start);
        // Starts ascend, so no later window can cover the address. At this point `before` is the
        // last record starting at or below it, and inserting after that one keeps the order.
        if (start > address) break;
        before = r;
        if (static_cast<int32_t>(start + buf::window) >= static_cast<int32_t>(address + length)) {
            store(rdram, r, buf::last_use, frame);
            ctx->r2 = audio::physical(rdram, ctx, load(rdram, r, buf::buffer) + address - start);
            return;
        }
    }

    const vaddr r = read_u32(rdram, head_of(state::free_list));
    const uint32_t started = read_u32(rdram, audio_at::sample_dma_transfers);
    // Zero tells the caller that the data cannot be had this frame. The transfer limit also keeps
    // `started` a valid index for the io messages below.
    if (r == 0 || started >= sample_dma_max_transfers) {
        ctx->r2 = 0;
        return;
    }
    take_out(rdram, state::free_list, r);
    put_after(rdram, state::used, before, r);
    // Cartridge transfers need an even ROM address. A request for 0x1235 loads from 0x1234, and
    // the result below adds the odd byte back.
    store(rdram, r, buf::start, address & ~1u);
    store(rdram, r, buf::last_use, frame);
    const vaddr buffer = load(rdram, r, buf::buffer);
    fn::pi_start_dma_recomp(rdram, ctx, into(audio_at::sample_dma_io + pi_io_message_size * started), 1u, 0u, address & ~1u,
                            into(buffer), buf::window, ptr(audio_at::sample_dma_queue));
    write_u32(rdram, audio_at::sample_dma_transfers, started + 1);
    ctx->r2 = audio::physical(rdram, ctx, buffer) + (address & 1);
}

RECOMP_FUNC void sample_dma_new_frame(uint8_t* rdram, recomp_context* ctx) {
    {
        const StackFrame frame(rdram, ctx, 8);
        const vaddr message = frame.at(0);
        for (uint32_t i = 0, n = read_u32(rdram, audio_at::sample_dma_transfers); i < n; i++) {
            // Takes one message for each transfer started, blocking only when polling finds none.
            // This must precede the recycling below, as a free buffer and its io message may be
            // reused in the next frame.
            if (S32(fn::message_receive_recomp(rdram, ctx, into(audio_at::sample_dma_queue), into(message),
                                               receive_polling)) == -1) {
                fn::message_receive_recomp(rdram, ctx, into(audio_at::sample_dma_queue), into(message), receive_blocking);
            }
        }
    }
    const uint32_t frame = read_u32(rdram, audio_at::audio_frame_counter);
    vaddr next;
    for (vaddr r = read_u32(rdram, head_of(state::used)); r != 0; r = next) {
        // Read ahead, because put_after overwrites r's next pointer when the record changes lists.
        next = load(rdram, r, buf::next);
        // A window survives one frame without use: at frame 10, a last use of 9 stays and one of 8
        // is freed.
        if (load(rdram, r, buf::last_use) + 1 >= frame) continue;
        take_out(rdram, state::used, r);
        put_after(rdram, state::free_list, read_u32(rdram, head_of(state::free_list)), r);
    }
    write_u32(rdram, audio_at::sample_dma_transfers, 0);
    write_u32(rdram, audio_at::audio_frame_counter, frame + 1);
}

RECOMP_FUNC void audio_stop(uint8_t* rdram, recomp_context* ctx) {
    // Without the started flag there is no running thread to stop, and the call does nothing.
    if (read_u8(rdram, audio_at::audio_started) != 0) {
        fn::thread_stop_recomp(rdram, ctx, into(audio_at::audio_thread));
    }
}

} // namespace game
