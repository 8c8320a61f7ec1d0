#include "game/hud/message_ring.h"

#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

namespace {

// Walks count bytes of the ring from offset in pieces that end at the
// buffer's end, handing each piece (ring offset, bytes done, length) to
// take; returns the offset after them. A ring without bytes, an offset
// outside the buffer or a negative count walks nothing, so a damaged record
// can neither loop for ever nor move bytes outside the buffer.
template <typename Take>
int32_t walk_ring(int32_t size, int32_t offset, int32_t count, Take take) {
    if (size <= 0 || offset < 0 || offset >= size || count < 0) return offset;
    int32_t done = 0;
    while (count != 0) {
        const int32_t chunk = count > size - offset ? size - offset : count;
        take(offset, done, chunk);
        offset += chunk;
        done += chunk;
        count -= chunk;
        if (offset >= size) offset = 0;
    }
    return offset;
}

struct Ring {
    vaddr base;
    int32_t size, read, write;
};

Ring ring_at(uint8_t* rdram, vaddr ring) {
    return {read_u32(rdram, ring + msg_ring::base), read_s32(rdram, ring + msg_ring::size),
            read_s32(rdram, ring + msg_ring::read), read_s32(rdram, ring + msg_ring::write)};
}

int32_t copy_in(uint8_t* rdram, recomp_context* ctx, const Ring& r, int32_t offset, vaddr from, int32_t count) {
    return S32(fn::ring_copy_wrap(rdram, ctx, into(r.base), r.size, offset, ptr(from), count));
}
int32_t copy_out(uint8_t* rdram, recomp_context* ctx, const Ring& r, int32_t offset, vaddr to, int32_t count) {
    return S32(fn::ring_copy_out(rdram, ctx, ptr(r.base), r.size, offset, into(to), count));
}

} // namespace

RECOMP_FUNC void msg_ring_init(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = U32(ctx->r4);
    if (ring != 0) {
        write_u32(rdram, ring + msg_ring::base, U32(ctx->r5));
        write_u32(rdram, ring + msg_ring::size, U32(ctx->r6));
        write_u32(rdram, ring + msg_ring::read, 0);
        write_u32(rdram, ring + msg_ring::write, 0);
    }
}

RECOMP_FUNC void ring_copy_wrap(uint8_t* rdram, recomp_context* ctx) {
    const vaddr base = U32(ctx->r4), source = U32(ctx->r7);
    ctx->r2 = walk_ring(S32(ctx->r5), S32(ctx->r6), S32(arg_word(rdram, ctx, 4)),
                        [&](int32_t at, int32_t done, int32_t length) {
                            fn::memcpy(rdram, ctx, into(base + U32(at)), ptr(source + U32(done)), length);
                        });
}

RECOMP_FUNC void ring_copy_out(uint8_t* rdram, recomp_context* ctx) {
    const vaddr base = U32(ctx->r4), destination = U32(ctx->r7);
    ctx->r2 = walk_ring(S32(ctx->r5), S32(ctx->r6), S32(arg_word(rdram, ctx, 4)),
                        [&](int32_t at, int32_t done, int32_t length) {
                            fn::memcpy(rdram, ctx, into(destination + U32(done)), ptr(base + U32(at)), length);
                        });
}

RECOMP_FUNC void ring_skip(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = walk_ring(S32(ctx->r5), S32(ctx->r6), S32(ctx->r7), [](int32_t, int32_t, int32_t) {});
}

RECOMP_FUNC void msg_ring_push(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = U32(ctx->r4), data = U32(ctx->r5);
    const int32_t length = S32(ctx->r6);
    // A negative length is nothing to store, like 0.
    if (length <= 0 || data == 0) {
        ctx->r2 = 0;
        return;
    }
    const Ring r = ring_at(rdram, ring);
    // The length word and the data filled up to whole words.
    const int64_t total = (int64_t{length} + 4 + 3) & ~int64_t{3};
    const bool fits = r.write < r.read ? r.write + total < r.read : r.write + total - r.size < r.read;
    if (!fits) {
        ctx->r2 = 1;
        return;
    }
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr word = frame.at(0x18), filler = frame.at(0x1C);
    const int32_t stored = static_cast<int32_t>(total - 4);
    write_u32(rdram, word, U32(stored));
    write_u32(rdram, filler, 0);
    int32_t at = copy_in(rdram, ctx, r, r.write, word, 4);
    // Only the caller's bytes are read; the filler up to the word is 0.
    at = copy_in(rdram, ctx, r, at, data, length);
    at = copy_in(rdram, ctx, r, at, filler, stored - length);
    write_u32(rdram, ring + msg_ring::write, U32(at));
    ctx->r2 = 0;
}

RECOMP_FUNC void msg_ring_pop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ring = U32(ctx->r4), destination = U32(ctx->r5);
    const int32_t capacity = S32(ctx->r6);
    const Ring r = ring_at(rdram, ring);
    if (r.read == r.write) {
        ctx->r2 = 0;
        return;
    }
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr word = frame.at(0x18);
    int32_t at = copy_out(rdram, ctx, r, r.read, word, 4);
    const int32_t stored = read_s32(rdram, word);
    if (capacity < stored) {
        // Cut to the buffer with a terminating 0; a buffer without room for
        // the 0 takes nothing.
        const int32_t kept = capacity > 0 ? capacity - 1 : 0;
        at = copy_out(rdram, ctx, r, at, destination, kept);
        if (capacity > 0) write_u8(rdram, destination + U32(kept), 0);
        at = S32(fn::ring_skip(rdram, ctx, ptr(r.base), r.size, at, stored - kept));
    } else {
        at = copy_out(rdram, ctx, r, at, destination, stored);
    }
    write_u32(rdram, ring + msg_ring::read, U32(at));
    ctx->r2 = stored;
}

namespace {
// Sizes run to the next routine the game's tables name.
const GameFunction functions[] = {
    GAME_FUNC(msg_ring_init, 0x15043A00, 0x20),
    GAME_FUNC(ring_copy_wrap, 0x15043A20, 0xA8),
    GAME_FUNC(ring_copy_out, 0x15043AC8, 0xA8),
    GAME_FUNC(ring_skip, 0x15043B70, 0x48),
    GAME_FUNC(msg_ring_push, 0x15043BB8, 0xEC),
    GAME_FUNC(msg_ring_pop, 0x15043CA4, 0xEC),
};
} // namespace

extern const FunctionTable message_ring_functions = functions;

} // namespace game
