/*
 * Loads packed assets from the cartridge on demand, shares them by number and frees them some
 * sweeps after their last release. Each asset has a key (its address, not_loaded or NULL_ASSET), a
 * state byte and a reference count. Loading raises the state and may add a reference; the last
 * release turns the state into a short countdown, which texture_slots_sweep lowers and ends by
 * freeing the block. A dirty range of asset numbers limits what a sweep visits. Display lists are
 * patched here with loaded addresses, and a small table supplies segment override commands.
 */
#include "game/gfx/asset_loader.h"

#include "game/frame.h"
#include "game/framework/asset_tree.h"
#include "game/host_hooks.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kernel/inflate.h"
#include "game/kernel/standard_library.h"
#include "game/kit.h"

namespace game {

using namespace assets;

namespace {

constexpr uint8_t op_set_texture_image = 0xFD;
constexpr uint8_t op_end_display_list = 0xDF;
// The texture loader's frame: its size word at +0x18, then one bit per asset.
constexpr uint32_t seen_at = 0x1C;
constexpr uint32_t seen_bytes = (asset_count + 7) / 8;  // 971

bool valid(int32_t n) { return n >= 0 && n < static_cast<int32_t>(asset_count); }
vaddr key_of(int32_t n) { return texture_slot_keys + 4 * static_cast<uint32_t>(n); }
vaddr state_of(int32_t n) { return texture_slot_state + static_cast<uint32_t>(n); }
vaddr refs_of(int32_t n) { return texture_ref_counts + static_cast<uint32_t>(n); }

// Widens the range the next sweep visits. Empty is low 65535 and high -1, so a first mark of 40
// gives 40 to 40 and a later 12 gives 12 to 40.
void mark_dirty(uint8_t* rdram, int32_t n) {
    if (n < read_s32(rdram, texture_dirty_low)) write_u32(rdram, texture_dirty_low, U32(n));
    if (n > read_s32(rdram, texture_dirty_high)) write_u32(rdram, texture_dirty_high, U32(n));
}

// Frees only a real address, and always leaves the key at not_loaded so that the next request
// loads again. State and reference count are left to the caller.
void free_asset(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    const uint32_t key = read_u32(rdram, key_of(n));
    if (key != NULL_ASSET && key != not_loaded) heap::free(rdram, ctx, key);
    write_u32(rdram, key_of(n), not_loaded);
}

// Loads asset n into a new level block; NULL_ASSET when the heap is full.
vaddr load_from_cartridge(uint8_t* rdram, recomp_context* ctx, int32_t n) {
    const uint32_t rom = U32(fn::asset_rom_offset(rdram, ctx, U32(n)));
    const uint32_t odd = rom & 1;
    // Assets can start at an odd offset, so the read begins one byte early and is one byte longer.
    // A size of 32 at an odd offset becomes 33, then 34, then 48 after rounding up to 16; inflate
    // starts at temp + odd to skip the extra byte.
    uint32_t m = read_u16(rdram, asset_packed_sizes + 2 * static_cast<uint32_t>(n)) + odd;
    m = ((m + (m & 1)) + 15) & ~15u;
    // The packed copy is short-lived and is requested from the opposite end of the heap to the
    // block that stays.
    const vaddr temp = heap::alloc(rdram, ctx, {m, heap::Owner::level, heap::Align::mode2, heap::Direction::highest, heap::Policy::may_fail});
    if (temp == 0) return NULL_ASSET;
    fn::rom_dma_read(rdram, ctx, rom - odd, into(temp), m, 1u);
    const uint32_t unpacked = read_u16(rdram, asset_unpacked_sizes + 2 * static_cast<uint32_t>(n));
    const vaddr dest = heap::alloc_block(rdram, ctx, {unpacked, heap::Owner::level, heap::Align::mode1, heap::Direction::lowest, heap::Policy::may_fail});
    if (dest == 0) {
        heap::free(rdram, ctx, temp);
        return NULL_ASSET;
    }
    fn::inflate(rdram, ctx, ptr(temp + odd), into(dest), into(read_u32(rdram, inflate_work_area)));
    heap::free(rdram, ctx, temp);
    write_u32(rdram, key_of(n), dest);
    write_u8(rdram, refs_of(n), 0);
    return dest;
}

// Drops one reference; an invalid number, an unused slot or a count already at zero is ignored. On
// the last one the countdown replaces the state, however high it was.
void release(uint8_t* rdram, recomp_context* ctx, int32_t n, uint32_t countdown) {
    if (!valid(n) || read_u8(rdram, state_of(n)) == 0 || read_u8(rdram, refs_of(n)) == 0) return;
    const uint8_t refs = read_u8(rdram, refs_of(n)) - 1;
    write_u8(rdram, refs_of(n), refs);
    if (refs != 0) return;
    // Sweeps visit only the dirty range, so without this mark the countdown might never run.
    mark_dirty(rdram, n);
    fn::texture_slot_countdown_set(rdram, ctx, U32(n), countdown);
}

} // namespace

// Returns the asset's address, loading it first if needed, or NULL_ASSET for an invalid number, an
// empty asset or a full heap.
RECOMP_FUNC void asset_load_inflate(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    const vaddr size_out = U32(ctx->r5);
    int8_t retain = static_cast<int8_t>(ctx->r6);
    const bool add_ref = U32(ctx->r7) != 0;
    const gpr saved_s0 = ctx->r16;
    // Marked before the range check, so a number at or past asset_count also widens the range, and
    // texture_slots_sweep then raises its fatal error.
    mark_dirty(rdram, n);
    vaddr result = NULL_ASSET;
    if (valid(n)) {
        const uint32_t index = static_cast<uint32_t>(n);
        bool loaded = true;
        // A packed size of 0 means there is nothing to load. It still counts as loaded, so size,
        // state and references are updated although the result is NULL_ASSET.
        if (read_u16(rdram, asset_packed_sizes + 2 * index) == 0) {
            write_u32(rdram, key_of(n), NULL_ASSET);
        } else if (read_u32(rdram, key_of(n)) == not_loaded) {
            // Lets the next five sweeps go ahead even while the sweep hold is set.
            write_u8(rdram, texture_load_grace, 5);
            // Applies only when the asset has to be read in; one already in memory can still take
            // 0x3F.
            if (retain == 0x3F) retain = 0x3E;
            loaded = load_from_cartridge(rdram, ctx, n) != NULL_ASSET;
        }
        if (loaded) {
            if (size_out != 0) write_u32(rdram, size_out, read_u16(rdram, asset_unpacked_sizes + 2 * index));
            // The state is only ever raised here, so a weaker request cannot shorten a stronger
            // one. It can also rescue a slot in countdown: state 1 requested with 5 becomes 5,
            // which sweeps leave alone.
            if (read_s8(rdram, state_of(n)) < retain) write_u8(rdram, state_of(n), static_cast<uint8_t>(retain));
            result = read_u32(rdram, key_of(n));
            const uint8_t refs = read_u8(rdram, refs_of(n));
            // Stops at 255, because wrapping to 0 would make the releases ignore the slot.
            if (add_ref && refs < 255) write_u8(rdram, refs_of(n), refs + 1);
        }
    }
    ctx->r2 = reg_of(result);
    // The hook gets the asset number in r16 and the result in r2. Both are set again afterwards,
    // so the caller sees its own r16 and the right return value.
    ctx->r16 = reg_of(U32(n));
    hooks::prompt_asset_fix(rdram, ctx);
    ctx->r2 = reg_of(result);
    ctx->r16 = saved_s0;
}

// Assets lie back to back, so the offset is the base plus the packed sizes before n: sizes 10, 7
// and 4 put asset 2 at base + 17. A negative n gives the base, and one past the end gives the end
// of the data.
RECOMP_FUNC void asset_rom_offset(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    uint32_t rom = asset_rom_base;
    const int32_t end = n < static_cast<int32_t>(asset_count) ? n : static_cast<int32_t>(asset_count);
    for (int32_t i = 0; i < end; i++) rom += read_u16(rdram, asset_packed_sizes + 2 * static_cast<uint32_t>(i));
    ctx->r2 = reg_of(rom);
}

// Walks a display list, loads the assets its texture commands name and overwrites each number with
// an address. Returns 1 if they all loaded, otherwise 0. If ids_out is set, it also receives a
// list of the distinct numbers for texture_release_list.
RECOMP_FUNC void gfx_dl_load_textures(uint8_t* rdram, recomp_context* ctx) {
    vaddr cmd = U32(ctx->r4);
    const uint32_t add_ref = U32(ctx->r6);
    const uint32_t retain = U32(ctx->r7) & 0xFF;
    const vaddr ids_out = read_u32(rdram, U32(ctx->r29) + 0x10);
    // The frame holds the loader's size word and the set of numbers seen,
    // one bit per asset.
    StackFrame frame(rdram, ctx, seen_at + seen_bytes);
    const vaddr size_word = frame.at(0x18);
    const vaddr seen = frame.at(seen_at);
    const auto seen_byte = [&](uint32_t n) { return seen + (n >> 3); };
    const auto was_seen = [&](uint32_t n) { return (read_u8(rdram, seen_byte(n)) >> (n & 7) & 1) != 0; };
    uint32_t count = 0;
    if (ids_out != 0) fn::bzero(rdram, ctx, into(seen), S32(seen_bytes));
    bool all_loaded = true;
    // Commands are read up to the end command, never past the end of RAM.
    for (; cmd >= 0x80000000 && cmd + 8 <= ram_end && read_u8(rdram, cmd) != op_end_display_list; cmd += 8) {
        const uint32_t w1 = read_u32(rdram, cmd + 4);
        // Asset numbers have a zero top byte. RAM addresses do not, so commands already patched
        // are passed over if the list is walked again.
        if (read_u8(rdram, cmd) != op_set_texture_image || (w1 >> 24) != 0) continue;
        const uint32_t n = w1 & 0x3FFFFF;
        // A failed load leaves this word alone, so it must not keep the previous asset's size.
        write_u32(rdram, size_word, 0);
        const vaddr a = U32(fn::asset_load_inflate(rdram, ctx, n, into(size_word), retain, add_ref));
        if (a == NULL_ASSET) all_loaded = false;
        if (ids_out != 0 && n < asset_count && !was_seen(n)) {
            write_u8(rdram, seen_byte(n), static_cast<uint8_t>(read_u8(rdram, seen_byte(n)) | 1u << (n & 7)));
            count++;
        }
        const uint32_t size = read_u32(rdram, size_word);
        // Bits 22 and 23 select the last 512 or 32 bytes instead of the start: an asset at
        // 0x80200000 of 2080 bytes with bit 23 gives 0x80200800.
        write_u32(rdram, cmd + 4, (w1 & (1u << 22)) ? a + size - 512 : (w1 & (1u << 23)) ? a + size - 32 : a);
    }
    if (ids_out != 0) {
        // The list is a count followed by the numbers in ascending order: textures 7, 3, 7 give 2,
        // 3, 7 in 6 bytes. If the allocation fails, ids_out receives 0.
        const vaddr list = heap::alloc(rdram, ctx, {2 * (count + 1), heap::Owner::level, heap::Align::mode0, heap::Direction::lowest, heap::Policy::may_fail});
        write_u32(rdram, ids_out, list);
        if (list != 0) {
            write_u16(rdram, list, static_cast<uint16_t>(count));
            uint32_t k = 1;
            for (uint32_t n = 0; n < asset_count; n++) {
                if (was_seen(n)) write_u16(rdram, list + 2 * k++, static_cast<uint16_t>(n));
            }
        }
    }
    ctx->r2 = all_loaded ? 1 : 0;
}

RECOMP_FUNC void texture_release(uint8_t* rdram, recomp_context* ctx) {
    release(rdram, ctx, S32(ctx->r4), 3);
}

RECOMP_FUNC void char_asset_release(uint8_t* rdram, recomp_context* ctx) {
    release(rdram, ctx, S32(ctx->r4), 2);
}

// Frees on the last release without a countdown. The state goes straight to 0, so no sweep is
// needed and no mark is made.
RECOMP_FUNC void texture_release_now(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    if (!valid(n) || read_u8(rdram, state_of(n)) == 0 || read_u8(rdram, refs_of(n)) == 0) return;
    const uint8_t refs = read_u8(rdram, refs_of(n)) - 1;
    write_u8(rdram, refs_of(n), refs);
    if (refs != 0) return;
    free_asset(rdram, ctx, n);
    write_u8(rdram, state_of(n), 0);
}

// Consumes the list: it releases each number once and then frees the list itself, so the caller
// must not use it again.
RECOMP_FUNC void texture_release_list(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ids = U32(ctx->r4);
    const int32_t count = read_s16(rdram, ids);
    for (int32_t i = 0; i < count; i++) {
        fn::texture_release(rdram, ctx,
                            U32(static_cast<int32_t>(read_s16(rdram, ids + 2 + 2 * static_cast<uint32_t>(i)))));
    }
    heap::free(rdram, ctx, ids);
}

RECOMP_FUNC void texture_slot_countdown_set(uint8_t* rdram, recomp_context* ctx) {
    const int32_t n = S32(ctx->r4);
    // State 0 is an unused slot, and a countdown must not make it look used.
    if (valid(n) && read_u8(rdram, state_of(n)) != 0) write_u8(rdram, state_of(n), static_cast<uint8_t>(ctx->r5));
}

RECOMP_FUNC void texture_slots_sweep(uint8_t* rdram, recomp_context* ctx) {
    if (read_s32(rdram, texture_dirty_high) == -1) return;
    const uint8_t grace = read_u8(rdram, texture_load_grace);
    // The hold blocks sweeping only once the grace count has run out; until then each sweep uses
    // up one.
    if (grace == 0 && read_u8(rdram, texture_sweep_hold) != 0) return;
    if (grace != 0) write_u8(rdram, texture_load_grace, grace - 1);
    const int32_t lo = read_s32(rdram, texture_dirty_low);
    const int32_t hi = read_s32(rdram, texture_dirty_high);
    // The range is emptied before the loop because the loop marks slots that are still counting
    // down, and those marks must last until the next sweep.
    write_u32(rdram, texture_dirty_low, 65535);
    write_u32(rdram, texture_dirty_high, U32(-1));
    if (lo < 0 || hi >= static_cast<int32_t>(asset_count)) {
        raise_fatal(rdram, ctx, FatalCode::INVALID_TEXTURE_NUMBER, fn::texture_slots_sweep.address);
        return;
    }
    for (int32_t n = lo; n <= hi; n++) {
        const int8_t s = read_s8(rdram, state_of(n));
        // Only states 1 to 3 count down. A slot set to 3 goes to 2, then 1, and is freed on the
        // third sweep; higher states drop out of the range until marked again. The reference count
        // is not consulted.
        if (s < 1 || s > 3) continue;
        write_u8(rdram, state_of(n), static_cast<uint8_t>(s - 1));
        if (s - 1 == 0) free_asset(rdram, ctx, n);
        else mark_dirty(rdram, n);
    }
}

RECOMP_FUNC void segment_override_add(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t count = read_u8(rdram, segment_override_count);
    // When the table is full the new entry is dropped without notice.
    if (count >= segment_override_max) return;
    const vaddr e = segment_override_table + 16 * count;
    write_u32(rdram, e, U32(ctx->r4));
    write_u32(rdram, e + 4, U32(ctx->r5));
    write_u32(rdram, e + 8, U32(ctx->r6));
    write_u8(rdram, e + 0xC, static_cast<uint8_t>(ctx->r7));
    // The fifth argument is a word on the caller's stack at 0x10; its low byte, at 0x13, is the
    // second segment number.
    write_u8(rdram, e + 0xD, read_u8(rdram, U32(ctx->r29) + 0x13));
    write_u8(rdram, segment_override_count, static_cast<uint8_t>(count + 1));
}

// Writes commands for the entries matching key and returns the advanced list pointer, unchanged if
// none match. Entries go out in the order added, so the last one for a segment takes effect.
RECOMP_FUNC void segment_override_emit(uint8_t* rdram, recomp_context* ctx) {
    vaddr list = U32(ctx->r4);
    const uint32_t key = U32(ctx->r5);
    const uint32_t count = read_u8(rdram, segment_override_count);
    const auto move_word = [&](uint32_t segment, vaddr address) {
        // The segment number times 4 is the offset in the command, so segment 6 gives 0xDB060018.
        write_u32(rdram, list, 0xDB060000 | ((segment * 4) & 0xFFFF));
        write_u32(rdram, list + 4, address);
        list += 8;
    };
    for (uint32_t i = 0; i < count && i < segment_override_max; i++) {
        const vaddr e = segment_override_table + 16 * i;
        if (read_u32(rdram, e) != key) continue;
        move_word(read_u8(rdram, e + 0xC), read_u32(rdram, e + 4));
        // A second address of 0 means the entry sets just one segment.
        if (read_u32(rdram, e + 8) != 0) move_word(read_u8(rdram, e + 0xD), read_u32(rdram, e + 8));
    }
    ctx->r2 = reg_of(list);
}

// Resetting the count is enough, since entries beyond it are never read and later adds overwrite
// them.
RECOMP_FUNC void segment_override_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, segment_override_count, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(gfx_dl_load_textures, 0x1510CE60, 0),
    GAME_FUNC(asset_load_inflate, 0x1510D0EC, 0),
    GAME_FUNC(asset_rom_offset, 0x1510D374, 0),
    GAME_FUNC(texture_slots_sweep, 0x1510D404, 0),
    GAME_FUNC(texture_slot_countdown_set, 0x1510D608, 0),
    GAME_FUNC(texture_release_list, 0x1510D630, 0),
    GAME_FUNC(texture_release, 0x1510D694, 0),
    GAME_FUNC(char_asset_release, 0x1510D720, 0),
    GAME_FUNC(texture_release_now, 0x1510D7AC, 0),
    GAME_FUNC(segment_override_clear, 0x1510D864, 0),
    GAME_FUNC(segment_override_add, 0x1510D874, 0),
    GAME_FUNC(segment_override_emit, 0x1510D8C0, 0),
};
} // namespace

extern const FunctionTable asset_loader_functions = functions;

} // namespace game
