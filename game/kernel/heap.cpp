#include "game/kernel/heap.h"

#include "game/kernel/fatal.h"
#include "game/kernel/interrupt_mask.h"
#include "game/kit.h"
#include "game/hud/text_queue.h"

#ifndef NDEBUG
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "osemu/vi.h"
#endif

namespace game {

using namespace heap_globals;

namespace {

// A free block holds its two free-list words, so a remainder smaller than
// this is never split off.
constexpr uint32_t min_free_block = 20;
constexpr uint32_t owner_shift = 24;
constexpr uint32_t size_bits = 0x00FFFFFF;
constexpr int32_t refuse_threshold = 30720;

// One block header in console memory.
struct Block {
    uint8_t* rdram;
    vaddr at;

    vaddr next() const { return read_u32(rdram, at); }
    vaddr prev() const { return read_u32(rdram, at + 4); }
    uint32_t word() const { return read_u32(rdram, at + 8); }
    uint32_t size() const { return word() & size_bits; }
    uint32_t owner() const { return word() >> owner_shift; }
    vaddr next_free() const { return read_u32(rdram, at + 12); }
    vaddr prev_free() const { return read_u32(rdram, at + 16); }
    vaddr data_end() const { return at + block_header_size + size(); }

    void set_next(vaddr v) const { write_u32(rdram, at, v); }
    void set_prev(vaddr v) const { write_u32(rdram, at + 4, v); }
    void set_word(uint32_t v) const { write_u32(rdram, at + 8, v); }
    void set_next_free(vaddr v) const { write_u32(rdram, at + 12, v); }
    void set_prev_free(vaddr v) const { write_u32(rdram, at + 16, v); }
};

// Takes b out of the free list, linking its neighbours (or the head and
// tail words) to each other.
void unlink_free(uint8_t* rdram, vaddr prev_free, vaddr next_free) {
    if (prev_free != 0) Block{rdram, prev_free}.set_next_free(next_free);
    else write_u32(rdram, free_head, next_free);
    if (next_free != 0) Block{rdram, next_free}.set_prev_free(prev_free);
    else write_u32(rdram, free_tail, prev_free);
}

// Puts r in the free list where b was.
void replace_free(uint8_t* rdram, vaddr r, vaddr prev_free, vaddr next_free) {
    const Block block{rdram, r};
    block.set_next_free(next_free);
    block.set_prev_free(prev_free);
    if (prev_free != 0) Block{rdram, prev_free}.set_next_free(r);
    else write_u32(rdram, free_head, r);
    if (next_free != 0) Block{rdram, next_free}.set_prev_free(r);
    else write_u32(rdram, free_tail, r);
}

// The bytes between a block's old header b and its new one h go to the
// previous block; without one they belong to no block.
void give_gap_to_previous(uint8_t* rdram, vaddr prev, vaddr h) {
    if (prev == 0) {
        write_u32(rdram, first_block, h);
        return;
    }
    const Block p{rdram, prev};
    p.set_word((p.word() & ~size_bits) | (h - prev - block_header_size));
    p.set_next(h);
}

// A pointer heap_free may act on: the data of a live block whose neighbours
// name it back. Anything else would corrupt the lists.
bool is_live_block(uint8_t* rdram, vaddr h) {
    const vaddr first = read_u32(rdram, first_block);
    const vaddr end = read_u32(rdram, heap_end);
    const auto in_heap = [&](vaddr a) { return (a & 3) == 0 && a >= first && a < end && end - a >= block_header_size; };
    if (!in_heap(h)) return false;
    const Block b{rdram, h};
    if (b.owner() == 0) return false;
    const vaddr prev = b.prev();
    if (prev == 0 ? h != first : !(in_heap(prev) && prev < h && Block{rdram, prev}.next() == h)) return false;
    const vaddr next = b.next();
    if (next == 0) return b.data_end() <= end && b.data_end() > h;
    return next == b.data_end() && in_heap(next) && Block{rdram, next}.prev() == h;
}

#ifndef NDEBUG
// The debug and sanitizer builds guard the bytes of each block past the data
// its caller asked for (the rounding of the size, a remainder too small to
// split off) with a pattern, and check them and the header after the block
// when it is freed and at each ageing (once a game frame): a write past a
// block's data stops the program, naming the routine that asked for the
// block. The heap's layout is the release build's; a block with no bytes to
// spare is guarded by the header after it alone.
struct GuardedBlock {
    uint32_t asked;
    uint32_t size;
    CallPlace by;
};
struct HeapGuards {
    std::mutex lock;
    std::unordered_map<vaddr, GuardedBlock> blocks;  // by data address
    uint64_t loads = 0;  // the console memory loads seen: a loaded state's blocks were asked for elsewhere
};
HeapGuards& heap_guards() {
    static HeapGuards guards;
    return guards;
}

// The innermost declared call that is not the heap's own.
CallPlace asker() {
    const std::span<const CallPlace> calls = calls_in_progress();
    for (size_t k = calls.size(); k-- > 0;) {
        if (!std::string_view(calls[k].file_name()).ends_with("kernel/heap.cpp")) return calls[k];
    }
    return {"(no declared call)", 0, "?"};
}

// The guards' table as it stands for this console memory.
std::unordered_map<vaddr, GuardedBlock>& guarded_blocks(HeapGuards& guards) {
    if (const uint64_t loads = osemu::console_memory_loads(); loads != guards.loads) {
        guards.blocks.clear();
        guards.loads = loads;
    }
    return guards.blocks;
}

void guard_block(uint8_t* rdram, vaddr data, uint32_t asked) {
    const Block b{rdram, data - block_header_size};
    asked = std::min(asked, b.size());
    fill_guard(rdram, data + asked, b.size() - asked);
    HeapGuards& guards = heap_guards();
    const std::lock_guard hold(guards.lock);
    guarded_blocks(guards)[data] = {asked, b.size(), asker()};
}

[[noreturn]] void stop_at_block(vaddr data, const GuardedBlock& g, const char* what, vaddr at, uint8_t held) {
    const CallPlace found = calls_in_progress().empty() ? CallPlace{"?", 0, "?"} : calls_in_progress().back();
    std::fprintf(stderr,
                 "[game] heap block 0x%08X of %u bytes asked for by %s:%u (%s): a write past its data: %s at 0x%08X "
                 "(data + %u) holds 0x%02X (found by %s:%u (%s))\n",
                 data, g.asked, source_path(g.by.file_name()), g.by.line(), g.by.function_name(), what, at, at - data,
                 held, source_path(found.file_name()), found.line(), found.function_name());
    std::fflush(stderr);
    std::abort();
}

// Checks a live block's guard bytes and the header after it; `forget`
// drops it from the table (a block being freed).
void check_block(uint8_t* rdram, vaddr data, bool forget) {
    HeapGuards& guards = heap_guards();
    const std::lock_guard hold(guards.lock);
    auto& blocks = guarded_blocks(guards);
    const auto it = blocks.find(data);
    const Block b{rdram, data - block_header_size};
    if (it == blocks.end() || it->second.size != b.size()) return;  // not asked for in this memory
    const GuardedBlock g = it->second;
    if (forget) blocks.erase(it);
    const uint32_t spare = g.size - g.asked;
    if (const uint32_t k = first_broken_guard(rdram, data + g.asked, spare); k != spare) {
        stop_at_block(data, g, "the guard byte", data + g.asked + k, read_u8(rdram, data + g.asked + k));
    }
    const vaddr n = b.next();
    if (n == 0) return;
    const Block after{rdram, n};
    if (n != b.data_end() || after.prev() != b.at || (after.next() != 0 && after.next() != after.data_end())) {
        stop_at_block(data, g, "the next block's header", n, read_u8(rdram, n));
    }
}

void forget_blocks() {
    HeapGuards& guards = heap_guards();
    const std::lock_guard hold(guards.lock);
    guarded_blocks(guards).clear();
}
#endif

} // namespace

RECOMP_FUNC void heap_init(uint8_t* rdram, recomp_context* ctx) {
    const Block first{rdram, heap_start};
    write_u32(rdram, first_block, heap_start);
    write_u32(rdram, free_head, heap_start);
    write_u32(rdram, free_tail, heap_start);
    write_u32(rdram, largest_block, heap_start);
    first.set_next(0);
    first.set_prev(0);
    first.set_word(read_u32(rdram, heap_end) - heap_start - min_free_block);
    first.set_next_free(0);
    first.set_prev_free(0);
#ifndef NDEBUG
    forget_blocks();
#endif
}

RECOMP_FUNC void heap_alloc(uint8_t* rdram, recomp_context* ctx) {
    fn::heap_alloc_block(rdram, ctx, U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), 0u, U32(ctx->r7));
}

RECOMP_FUNC void heap_alloc_block(uint8_t* rdram, recomp_context* ctx) {
    uint32_t size = U32(ctx->r4);
    const uint32_t owner = U32(ctx->r5);
    const uint32_t mode = U32(ctx->r6);
    const uint32_t direction = U32(ctx->r7);
    const uint32_t policy = U32(MEM_W(0x10, ctx->r29));
    const uint32_t request[5] = {size, owner, mode, direction, policy};
    for (uint32_t i = 0; i < 5; i++) {
        write_u32(rdram, last_request + 4 * i, request[i]);
    }

    if (mode == 2) size = (size + 15) & ~15u;
    if (size < 8) size = 8;
    size = (size + 3) & ~3u;
    const uint32_t addend = U32(read_s16(rdram, align_addends + 2 * mode));
    const uint32_t mask = U32(read_s16(rdram, align_masks + 2 * mode));
    ctx->r2 = 0;

    if (policy == 1 && read_s32(rdram, largest_size) < refuse_threshold) return;

    MaskedSection masked(rdram, ctx);
    vaddr b = read_u32(rdram, direction == 0 ? free_head : free_tail);
    vaddr start = 0;
    while (b != 0) {
        const Block block{rdram, b};
        start = (b + block_header_size + addend) & mask;
        if (block.data_end() >= start + size) break;
        b = direction == 0 ? block.next_free() : block.prev_free();
    }
    if (b == 0) {
        masked.restore();
        if (policy == 0) {
            raise_fatal(rdram, ctx, FatalCode::HEAP_RAN_OUT_OF_MEMORY, fn::heap_alloc_block.address);
        }
        ctx->r2 = 0;
        return;
    }

    // Everything about b is read before any header is written: the new
    // header may lie on top of b's.
    const Block old{rdram, b};
    const vaddr end = old.data_end();
    const vaddr b_next = old.next();
    const vaddr b_prev = old.prev();
    const vaddr b_next_free = old.next_free();
    const vaddr b_prev_free = old.prev_free();
    const uint32_t tag = owner << owner_shift;
    vaddr h = 0;

    // Takes the whole of b, the data aligned from its bottom.
    const auto take_whole = [&](vaddr data) {
        h = data - block_header_size;
        unlink_free(rdram, b_prev_free, b_next_free);
        give_gap_to_previous(rdram, b_prev, h);
        const Block block{rdram, h};
        block.set_next(b_next);
        block.set_prev(b_prev);
        block.set_word((end - data) | tag);
        if (b_next != 0) Block{rdram, b_next}.set_prev(h);
    };

    if (direction == 0) {
        const uint32_t rest = end - (start + size);
        if (rest < min_free_block) {
            take_whole(start);
        } else {
            h = start - block_header_size;
            const vaddr r = start + size;
            const Block remainder{rdram, r};
            remainder.set_next(b_next);
            remainder.set_prev(h);
            remainder.set_word(rest - block_header_size);
            if (b_next != 0) Block{rdram, b_next}.set_prev(r);
            replace_free(rdram, r, b_prev_free, b_next_free);
            give_gap_to_previous(rdram, b_prev, h);
            const Block block{rdram, h};
            block.set_next(r);
            block.set_prev(b_prev);
            block.set_word(size | tag);
        }
    } else {
        const vaddr top_start = (end - size) & mask;
        const int32_t gap = S32(top_start - block_header_size - b);
        if (gap >= S32(min_free_block)) {
            h = top_start - block_header_size;
            const Block block{rdram, h};
            block.set_prev(b);
            block.set_next(b_next);
            block.set_word((end - top_start) | tag);
            if (b_next != 0) Block{rdram, b_next}.set_prev(h);
            old.set_next(h);
            old.set_word(U32(gap) - block_header_size);
        } else {
            take_whole(start);
        }
    }

    if (b == read_u32(rdram, largest_block)) {
        fn::heap_find_largest(rdram, ctx);
    }
#ifndef NDEBUG
    // Mode 2's rounding is the caller's to use (a transfer in 16-byte units).
    guard_block(rdram, h + block_header_size, mode == 2 ? (request[0] + 15) & ~15u : request[0]);
#endif
    masked.restore();
    ctx->r2 = reg_of(h + block_header_size);
}

RECOMP_FUNC void heap_find_largest(uint8_t* rdram, recomp_context* ctx) {
    uint32_t best = 0;
    for (vaddr b = read_u32(rdram, free_head); b != 0;) {
        const Block block{rdram, b};
        if (block.size() > best) {
            best = block.size();
            write_u32(rdram, largest_block, b);
        }
        b = block.next_free();
    }
    write_u32(rdram, largest_size, best);
}

RECOMP_FUNC void heap_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    if (p == 0) return;
    const vaddr h = p - block_header_size;
    if (!is_live_block(rdram, h)) {
        raise_fatal(rdram, ctx, FatalCode::HEAP_BLOCK_ERROR, fn::heap_free.address);
        return;
    }

#ifndef NDEBUG
    check_block(rdram, p, true);
#endif
    MaskedSection masked(rdram, ctx);
    const Block freed{rdram, h};
    freed.set_word(freed.size());
    bool merged = false;
    vaddr c = h;

    const vaddr prev = freed.prev();
    if (prev != 0 && Block{rdram, prev}.owner() == 0) {
        const Block p_block{rdram, prev};
        p_block.set_next(freed.next());
        p_block.set_word(p_block.word() + freed.size() + block_header_size);
        if (freed.next() != 0) Block{rdram, freed.next()}.set_prev(prev);
        c = prev;
        merged = true;
    }

    const Block cb{rdram, c};
    const vaddr n = cb.next();
    if (n != 0 && Block{rdram, n}.owner() == 0) {
        const Block nb{rdram, n};
        cb.set_word(cb.word() + nb.size() + block_header_size);
        cb.set_next(nb.next());
        if (nb.next() != 0) Block{rdram, nb.next()}.set_prev(c);
        cb.set_next_free(nb.next_free());
        if (nb.next_free() != 0) Block{rdram, nb.next_free()}.set_prev_free(c);
        if (nb.prev_free() == 0) {
            write_u32(rdram, free_head, c);
            cb.set_prev_free(0);
        } else if (nb.prev_free() != c) {
            cb.set_prev_free(nb.prev_free());
            Block{rdram, nb.prev_free()}.set_next_free(c);
        }
        merged = true;
    }

    if (!merged) {
        const vaddr head = read_u32(rdram, free_head);
        if (head == 0 || c < head) {
            cb.set_next_free(head);
            cb.set_prev_free(0);
            if (head != 0) Block{rdram, head}.set_prev_free(c);
            write_u32(rdram, free_head, c);
        } else {
            vaddr f = head;
            while (Block{rdram, f}.next_free() != 0 && Block{rdram, f}.next_free() < c) {
                f = Block{rdram, f}.next_free();
            }
            const vaddr following = Block{rdram, f}.next_free();
            cb.set_next_free(following);
            cb.set_prev_free(f);
            if (following != 0) Block{rdram, following}.set_prev_free(c);
            Block{rdram, f}.set_next_free(c);
        }
    }

    if (cb.next_free() == 0) write_u32(rdram, free_tail, c);
    if (read_u32(rdram, largest_size) < cb.size()) {
        write_u32(rdram, largest_size, cb.size());
        write_u32(rdram, largest_block, c);
    }
}

RECOMP_FUNC void heap_set_tag(uint8_t* rdram, recomp_context* ctx) {
    const vaddr word = U32(ctx->r4) - 4;
    const uint32_t tag = U32(ctx->r5) << owner_shift;
    MaskedSection masked(rdram, ctx);
    write_u32(rdram, word, tag | (read_u32(rdram, word) & size_bits));
}

namespace {
// Walks every block in address order; a block freed on the way keeps its own
// next word, so the walk goes on from it.
template <typename Visit>
void walk_blocks(uint8_t* rdram, Visit visit) {
    for (vaddr b = read_u32(rdram, first_block); b != 0; b = Block{rdram, b}.next()) {
        visit(Block{rdram, b});
    }
}
} // namespace

RECOMP_FUNC void heap_free_level_blocks(uint8_t* rdram, recomp_context* ctx) {
    MaskedSection masked(rdram, ctx);
    fn::text_init(rdram, ctx);
    walk_blocks(rdram, [&](const Block& b) {
        const uint32_t owner = b.owner();
        if (owner >= 1 && owner <= 4) fn::heap_free(rdram, ctx, into(b.at + block_header_size));
    });
}

RECOMP_FUNC void heap_age_blocks(uint8_t* rdram, recomp_context* ctx) {
    MaskedSection masked(rdram, ctx);
#ifndef NDEBUG
    walk_blocks(rdram, [&](const Block& b) {
        if (b.owner() != 0) check_block(rdram, b.at + block_header_size, false);
    });
#endif
    walk_blocks(rdram, [&](const Block& b) {
        const uint32_t owner = b.owner();
        if (owner == 2) {
            fn::heap_free(rdram, ctx, into(b.at + block_header_size));
        } else if (owner == 3 || owner == 4) {
            b.set_word(b.word() - (1u << owner_shift));
        }
    });
}

namespace heap {

vaddr alloc(uint8_t* rdram, recomp_context* ctx, const Request& r, CallPlace where) {
    if (r.direction != Direction::lowest) return alloc_block(rdram, ctx, r, where);
    return U32(fn::heap_alloc(rdram, ctx, r.size, static_cast<uint32_t>(r.owner), static_cast<uint32_t>(r.align),
                              static_cast<uint32_t>(r.policy), where));
}

vaddr alloc_block(uint8_t* rdram, recomp_context* ctx, const Request& r, CallPlace where) {
    return U32(fn::heap_alloc_block(rdram, ctx, r.size, static_cast<uint32_t>(r.owner), static_cast<uint32_t>(r.align),
                                    static_cast<uint32_t>(r.direction), static_cast<uint32_t>(r.policy), where));
}

void free(uint8_t* rdram, recomp_context* ctx, vaddr data, CallPlace where) {
    fn::heap_free(rdram, ctx, into(data), where);
}

void set_tag(uint8_t* rdram, recomp_context* ctx, vaddr data, Owner owner) {
    fn::heap_set_tag(rdram, ctx, into(data), static_cast<uint32_t>(owner));
}

uint32_t data_size(uint8_t* rdram, vaddr data) {
    return Block{rdram, data - block_header_size}.size();
}

} // namespace heap

namespace {
// Sizes run to the next routine of the boot segment.
const GameFunction functions[] = {
    GAME_FUNC(heap_init, 0x10003BD0, 0x70),
    GAME_FUNC(heap_alloc, 0x10003C40, 0x2C),
    GAME_FUNC(heap_alloc_block, 0x10003C6C, 0x408),
    GAME_FUNC(heap_free, 0x10004074, 0x1DC),
    GAME_FUNC(heap_age_blocks, 0x10004250, 0xB8),
    GAME_FUNC(heap_free_level_blocks, 0x10004308, 0xAC),
    GAME_FUNC(heap_set_tag, 0x100043B4, 0x58),
    GAME_FUNC(heap_find_largest, 0x1000440C, 0x64),
};
} // namespace

extern const FunctionTable heap_functions = functions;

} // namespace game
