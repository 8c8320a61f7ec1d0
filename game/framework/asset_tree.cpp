/*
 * Resolves index paths through a tree of directories on the cartridge and brings the entries they
 * name into console memory. A directory entry is two words: an offset from the start of its
 * directory, and an info word holding a size and kind bits. The walk goes down one level per index
 * through asset_dir_entry, which answers from a small cache in console memory before it reads the
 * cartridge. The cart address and info word it ends with then go to asset_read_entry, which fills
 * a new heap block, or to asset_read_into, which fills the caller's memory; both inflate
 * compressed data. Routines take their arguments in r4 to r7 and further argument words, and
 * return through r2.
 */
#include "game/framework/asset_tree.h"

#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/fatal.h"
#include "game/kernel/heap.h"
#include "game/kernel/inflate.h"
#include "game/kit.h"

namespace game {

using namespace asset_tree;

namespace {

// Requests made here may fail, so a caller has to test the returned address for 0 before using the
// block.
heap::Request level_block(uint32_t size, heap::Align align = heap::Align::mode2) {
    return {size, heap::Owner::level, align, heap::Direction::lowest, heap::Policy::may_fail};
}

// Callers keep addr even and pass a size that is a multiple of 16, rounding up where the data is
// shorter, so dst must have room for the rounded size.
void read_rom(uint8_t* rdram, recomp_context* ctx, uint32_t addr, vaddr dst, uint32_t size) {
    fn::rom_dma_read(rdram, ctx, addr, into(dst), size, 1u);
}

// Sizes are rounded up to an even number of bytes: 5 gives 6, and 6 stays 6.
uint32_t stored_size(uint32_t info) { return ((info & size_bits) + 1) & ~1u; }
bool is_compressed(uint32_t info) { return (info & kind_bits) == compressed; }

// An index path, read from the argument words before the routine opens its
// frame (the later words lie in the caller's frame).
struct Path {
    uint32_t index[32];
    uint32_t count;
};

// Words past the 32nd are dropped, so a deeper path resolves to its 32nd level.
Path read_path(uint8_t* rdram, const recomp_context* ctx, uint32_t first, uint32_t count) {
    Path p{{}, count < 32 ? count : 32};
    for (uint32_t i = 0; i < p.count; i++) p.index[i] = arg_word(rdram, ctx, first + i);
    return p;
}

// Walks the path from `node`. The validity word (console address) ends as
// the last entry's size; `info` receives the last info word. 0 when absent.
vaddr walk(uint8_t* rdram, recomp_context* ctx, vaddr node, const Path& path, vaddr validity, vaddr info_word,
           uint32_t& info) {
    // Starting at 1 lets the first step run. An empty path therefore returns the starting node
    // with an info of 0.
    write_u32(rdram, validity, 1);
    write_u32(rdram, info_word, 0);
    for (uint32_t i = 0; i < path.count; i++) {
        // An entry of size 0 ends the search: validity stays 0 and the remaining indexes are
        // skipped without a lookup.
        if (read_u32(rdram, validity) != 0) {
            // Offsets count from the directory that holds the entry, so adding one to the current
            // node gives the cart address of the child.
            node += U32(fn::asset_dir_entry(rdram, ctx, node, path.index[i], into(info_word)));
            write_u32(rdram, validity, read_u32(rdram, info_word) & size_bits);
        }
    }
    info = read_u32(rdram, info_word);
    return read_u32(rdram, validity) == 0 ? 0 : node;
}

// The relocation writes every entry it walks, so a table whose entries (the
// count asked for, or up to its marked last one) run past the data it lies
// in would write into the heap header after the block: such a table is
// refused as absent data.
bool relocation_fits(uint8_t* rdram, vaddr table, uint32_t entries, uint32_t relocate) {
    // A negative count passes because asset_relocate_table then has no entry to write. A positive
    // one must not exceed the entries that fit.
    if (relocate != 0) return static_cast<int32_t>(relocate) < 0 || relocate <= entries;
    for (uint32_t i = 0; i < entries; i++) {
        if ((read_u32(rdram, table + 8 * i + 4) & last_entry) != 0) return true;
    }
    return false;
}

} // namespace

RECOMP_FUNC void gfx_bank_sizes_load(uint8_t* rdram, recomp_context* ctx) {
    using namespace gfx_bank;
    // This request uses the fatal policy instead of may_fail, which is why the address is not
    // tested.
    const vaddr buf = heap::alloc(rdram, ctx, {16, heap::Owner::level, heap::Align::mode2, heap::Direction::lowest, heap::Policy::fatal});
    uint32_t a = rom_base;
    for (uint32_t i = 0; i < entries; i++) {
        // Cartridge DMA works from even addresses, while the packed entries may start on odd ones.
        // For an odd address the read begins one byte earlier and skip moves the byte picks along
        // by one.
        const uint32_t skip = a & 1;
        read_rom(rdram, ctx, a - skip, buf, 16);
        // The size is the big-endian halfword at bytes 2 and 3 of the entry, put together from
        // single bytes because it may lie on an odd address: 0x12 and 0x34 give 0x1234.
        const uint16_t size = static_cast<uint16_t>((read_u8(rdram, buf + skip + 2) << 8) | read_u8(rdram, buf + skip + 3));
        write_u16(rdram, gfx_bank_sizes + 2 * i, size);
        // Entries lie back to back, so the packed size of this one leads to the start of the next.
        a += read_u16(rdram, packed_sizes + 2 * i);
    }
    heap::free(rdram, ctx, buf);
}

RECOMP_FUNC void download_reset_stub(uint8_t* rdram, recomp_context* ctx) {}

RECOMP_FUNC void download_room_stub(uint8_t* rdram, recomp_context* ctx) {
    // Stores the first argument in the word at the stack pointer, the caller's slot for it, and
    // does nothing else.
    write_u32(rdram, U32(ctx->r29), U32(ctx->r4));
}

// Appends n consecutive directory entries at the end of the cache. The slots are kept in order of
// use with the oldest first, so the n front slots are the ones lost. Each slot holds the entry's
// address, a stamp, the offset and the info word. An n of 0 or above cache_slots changes nothing.
RECOMP_FUNC void asset_dir_cache_insert(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const vaddr source = U32(ctx->r5);
    const uint32_t stamp = U32(ctx->r6);
    const uint32_t address = U32(ctx->r7);
    if (n == 0 || n > cache_slots) return;
    // Source and destination overlap, which bcopy allows. With n = 2, slot 2 moves to slot 0, slot
    // 3 to slot 1 and so on, which frees the last two slots.
    fn::bcopy(rdram, ctx, ptr(asset_dir_cache + 16 * n), into(asset_dir_cache), 16 * (cache_slots - n));
    for (uint32_t k = 0; k < n; k++) {
        const vaddr slot = asset_dir_cache + 16 * (cache_slots - n + k);
        write_u32(rdram, slot, address + 8 * k);
        write_u32(rdram, slot + 4, stamp);
        write_u32(rdram, slot + 8, read_u32(rdram, source + 8 * k));
        write_u32(rdram, slot + 12, read_u32(rdram, source + 8 * k + 4));
    }
}

RECOMP_FUNC void asset_dir_entry(uint8_t* rdram, recomp_context* ctx) {
    // The key is the entry's cart address with the top bit set. The insert below stores the same
    // form, so both sides of the comparison match.
    const uint32_t key = (U32(ctx->r4) + 8 * U32(ctx->r5)) | 0x80000000;
    const vaddr info_out = U32(ctx->r6);
    for (uint32_t j = 0; j < cache_slots; j++) {
        const vaddr slot = asset_dir_cache + 16 * j;
        if (read_u32(rdram, slot) != key) continue;
        // Offset and info are saved before the shift, which overwrites this slot.
        const uint32_t offset = read_u32(rdram, slot + 8);
        const uint32_t info = read_u32(rdram, slot + 12);
        // Closing the gap and writing the entry into the last slot marks it as the most recently
        // used, so it is the last to be pushed out.
        for (uint32_t k = j; k + 1 < cache_slots; k++) {
            for (uint32_t w = 0; w < 16; w += 4) {
                write_u32(rdram, asset_dir_cache + 16 * k + w, read_u32(rdram, asset_dir_cache + 16 * (k + 1) + w));
            }
        }
        const vaddr last = asset_dir_cache + 16 * (cache_slots - 1);
        write_u32(rdram, last, key);
        write_u32(rdram, last + 4, read_u32(rdram, asset_dir_cache_stamp));
        write_u32(rdram, last + 8, offset);
        write_u32(rdram, last + 12, info);
        write_u32(rdram, info_out, info);
        ctx->r2 = reg_of(offset);
        return;
    }
    const uint32_t stamp = read_u32(rdram, asset_dir_cache_stamp) + 1;
    write_u32(rdram, asset_dir_cache_stamp, stamp);
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr buf = (frame.at(0x20) + 15) & ~15u;
    // The read starts at the 16-byte boundary at or below the entry and covers the entry and its
    // neighbour. With low bits 0 it takes 0x10 bytes; with low bits 8 it takes 0x20, since the two
    // entries then occupy bytes 8 to 23.
    read_rom(rdram, ctx, key & 0x7FFFFFF0, buf, ((key & 0xE) + 0x1F) & ~0xFu);
    const vaddr entry = buf + (key & 0xF);
    // Two entries are cached per miss, so asking for the next index of the same directory can be
    // answered without another cartridge read.
    fn::asset_dir_cache_insert(rdram, ctx, 2u, ptr(entry), stamp, key);
    write_u32(rdram, info_out, read_u32(rdram, entry + 4));
    ctx->r2 = reg_of(read_u32(rdram, entry));
}

// Reads count entries starting at the given index and returns where they begin, which can lie past
// the start of buffer. The buffer needs room for the alignment at both ends as well as for 8 *
// count bytes.
RECOMP_FUNC void asset_dir_read_range(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t dir = U32(ctx->r4);
    const vaddr buffer = U32(ctx->r5);
    const uint32_t a = dir + 8 * U32(ctx->r6);
    const uint32_t count = U32(ctx->r7);
    // An 8-byte aligned buffer is moved up to a 16-byte boundary: one ending in 8 moves up by 8,
    // one ending in 0 stays.
    const vaddr b = (buffer + 8) & ~15u;
    // For a start address ending in 8 and a count of 2, this is (8 + 16 + 15) & ~15 = 32 bytes,
    // with the entries beginning at b + 8.
    read_rom(rdram, ctx, a & ~15u, b, ((a & 0xE) + 8 * count + 15) & ~15u);
    const vaddr entries = b + (a & 0xF);
    // Adding dir turns each offset into a full cart address, the form asset_read_into and
    // asset_read_entry take. The info words stay as read.
    for (uint32_t k = 0; k < count; k++) write_u32(rdram, entries + 8 * k, read_u32(rdram, entries + 8 * k) + dir);
    ctx->r2 = reg_of(entries);
}

// (size out or 0, depth n, then the n path words)
// contract: 2 words ... a1 -> v0; writes a0
RECOMP_FUNC void asset_find(uint8_t* rdram, recomp_context* ctx) {
    const vaddr size_out = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const Path path = read_path(rdram, ctx, 2, n);
    uint32_t info = 0;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr node = walk(rdram, ctx, asset_root, path, frame.at(0x10), frame.at(0x14), info);
    // This is the size as stored, without rounding, and for a compressed entry it is the packed
    // size. asset_size gives the rounded or unpacked one.
    if (size_out != 0) write_u32(rdram, size_out, node == 0 ? 0 : info & size_bits);
    ctx->r2 = reg_of(node);
}

// (directory, first, buffer, n, then n words: the path and the count)
// contract: 4 words ... a3 -> v0
RECOMP_FUNC void asset_read_entries(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t dir = U32(ctx->r4);
    const uint32_t k = U32(ctx->r5);
    const vaddr buffer = U32(ctx->r6);
    const uint32_t n = U32(ctx->r7);
    ctx->r2 = 0;
    if (n == 0) return;
    // The last of the n words is the number of entries to read, so the path itself has n - 1
    // indexes.
    const uint32_t last = arg_word(rdram, ctx, 4 + n - 1);
    const Path path = read_path(rdram, ctx, 4, n - 1);
    uint32_t info = 0;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr node = walk(rdram, ctx, dir == 0 ? asset_root : dir, path, frame.at(0x10), frame.at(0x14), info);
    if (node == 0) return;
    fn::asset_dir_read_range(rdram, ctx, node, into(buffer), last, k);
}

// Returns the number of bytes delivered, or 0 when no block could be had for the compressed data.
// A limit of 0 means no limit. The limit caps the stored bytes, not the inflated output, so for
// compressed data dst must hold the whole unpacked size.
RECOMP_FUNC void asset_read_into(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t addr = U32(ctx->r4);
    const vaddr dst = U32(ctx->r5);
    const uint32_t info = U32(ctx->r6);
    const uint32_t limit = U32(ctx->r7);
    uint32_t size = stored_size(info);
    if (limit != 0 && limit < size) size = limit;
    if (!is_compressed(info)) {
        // The transfer is rounded up to 16 but the result is not: a size of 0x12 writes 0x20 bytes
        // to dst and returns 0x12.
        read_rom(rdram, ctx, addr, dst, (size + 15) & ~15u);
        ctx->r2 = size;
        return;
    }
    const vaddr block = heap::alloc(rdram, ctx, level_block(size));
    if (block == 0) {
        ctx->r2 = 0;
        return;
    }
    read_rom(rdram, ctx, addr, block, (size + 15) & ~15u);
    // A compressed entry starts with its unpacked size; the top bit is not part of the number.
    const uint32_t expected = read_u32(rdram, block) & 0x7FFFFFFF;
    const uint32_t produced = U32(fn::inflate(rdram, ctx, ptr(block), into(dst), into(read_u32(rdram, inflate_work_area))));
    if (produced != expected) raise_fatal(rdram, ctx, FatalCode::DODOWNLOAD_SIZE_MISMATCH, fn::asset_read_into.address);
    heap::free(rdram, ctx, block);
    ctx->r2 = produced;
}

// Returns a new heap block that the caller must free, or 0. The size output is left untouched when
// the first allocation fails, so callers have to look at the address as well.
RECOMP_FUNC void asset_read_entry(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t addr = U32(ctx->r4);
    const uint32_t info = U32(ctx->r5);
    const vaddr size_out = U32(ctx->r6);
    const auto set_size = [&](uint32_t v) {
        if (size_out != 0) write_u32(rdram, size_out, v);
    };
    const uint32_t stored = stored_size(info);
    const vaddr raw = heap::alloc(rdram, ctx, level_block(stored));
    ctx->r2 = 0;
    if (raw == 0) return;
    read_rom(rdram, ctx, addr, raw, (stored + 15) & ~15u);
    if (!is_compressed(info)) {
        set_size(stored);
        ctx->r2 = raw;
        return;
    }
    const uint32_t unpacked = read_u32(rdram, raw) & 0x7FFFFFFF;
    vaddr block = 0;
    uint32_t produced = 0;
    // The size comes from the data itself, so it is checked against max_unpacked before it is used
    // for an allocation.
    if (unpacked != 0 && unpacked < max_unpacked) {
        block = heap::alloc(rdram, ctx, level_block(unpacked));
        if (block != 0) {
            produced = U32(fn::inflate(rdram, ctx, ptr(raw), into(block), into(read_u32(rdram, inflate_work_area))));
            // A stream that does not decode is absent data, not a block of
            // whatever the destination held.
            if (produced == 0) {
                heap::free(rdram, ctx, block);
                block = 0;
            }
        }
    }
    // The packed copy has to stay until inflate has read it, so both blocks exist at once for a
    // while.
    heap::free(rdram, ctx, raw);
    set_size(block == 0 ? 0 : produced);
    ctx->r2 = reg_of(block);
}

// Turns offsets from the table start into addresses and returns the count used. It must run once
// per table, as a second pass would add the table address again.
RECOMP_FUNC void asset_relocate_table(uint8_t* rdram, recomp_context* ctx) {
    const vaddr table = U32(ctx->r4);
    int32_t count = S32(ctx->r5);
    if (count == 0) {
        // Up to and including the marked entry; a table with no mark inside
        // RAM relocates nothing.
        vaddr e = table;
        while (e >= 0x80000000 && e < 0x807FFFF8 && (read_u32(rdram, e + 4) & last_entry) == 0) e += 8;
        // With the mark on the third entry, e - table is 16 and the count is 16 / 8 + 1 = 3.
        count = (e >= 0x80000000 && e < 0x807FFFF8) ? static_cast<int32_t>((e - table) / 8 + 1) : 0;
    }
    for (int32_t i = 0; i < count; i++) {
        const vaddr e = table + 8 * static_cast<uint32_t>(i);
        const uint32_t size = read_u32(rdram, e + 4) & size_bits;
        const uint32_t offset = read_u32(rdram, e);
        write_u32(rdram, e + 4, size);
        // An offset of 0xFFFFFFFF or a size of 0 becomes a null address. Otherwise a table at
        // 0x80200000 with offset 0x40 gives 0x80200040.
        write_u32(rdram, e, offset == 0xFFFFFFFF || size == 0 ? 0 : table + offset);
    }
    ctx->r2 = reg_of(U32(count));
}

// (size out or 0, depth n, then the n path words)
// contract: 2 words ... a1 -> v0; writes a0
RECOMP_FUNC void asset_load(uint8_t* rdram, recomp_context* ctx) {
    const vaddr size_out = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const Path path = read_path(rdram, ctx, 2, n);
    uint32_t info = 0;
    StackFrame frame(rdram, ctx, 0x20);
    // The same word serves the walk as its validity word and asset_read_entry as its size output,
    // so a path that is absent leaves 0 in the caller's size.
    const vaddr size_word = size_out != 0 ? size_out : frame.at(0x10);
    const vaddr node = walk(rdram, ctx, asset_root, path, size_word, frame.at(0x14), info);
    ctx->r2 = 0;
    if (node == 0) return;
    fn::asset_read_entry(rdram, ctx, node, info, into(size_word));
}

// (size out or 0, relocation, count out or 0, depth n, then the n path words)
// contract: 4 words ... a3 -> v0; writes a0 a2
RECOMP_FUNC void asset_download(uint8_t* rdram, recomp_context* ctx) {
    const vaddr size_out = U32(ctx->r4);
    const uint32_t relocate = U32(ctx->r5);
    const vaddr count_out = U32(ctx->r6);
    const uint32_t n = U32(ctx->r7);
    const Path path = read_path(rdram, ctx, 4, n);
    uint32_t info = 0;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr size_word = size_out != 0 ? size_out : frame.at(0x10);
    const vaddr node = walk(rdram, ctx, asset_root, path, size_word, frame.at(0x14), info);
    ctx->r2 = 0;
    if (node == 0) return;
    vaddr data = U32(fn::asset_read_entry(rdram, ctx, node, info, into(size_word)));
    uint32_t count = 0;
    if (data != 0 && read_u32(rdram, size_word) != 0) {
        // asset_read_entry has by now replaced the stored size with the size in memory, so the
        // entry limit fits the unpacked data: 0x40 bytes hold at most 8 entries.
        if (relocation_fits(rdram, data, read_u32(rdram, size_word) / 8, relocate)) {
            count = U32(fn::asset_relocate_table(rdram, ctx, into(data), relocate));
        } else {
            // A refused table is given back to the heap and reported as address 0, size 0 and
            // count 0.
            heap::free(rdram, ctx, data);
            write_u32(rdram, size_word, 0);
            data = 0;
        }
    }
    if (count_out != 0) write_u32(rdram, count_out, count);
    ctx->r2 = reg_of(data);
}

// (address out, depth n, then the n path words)
// contract: 2 words ... a1 -> v0; writes a0
RECOMP_FUNC void asset_load_into(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const Path path = read_path(rdram, ctx, 2, n);
    uint32_t info = 0;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr node = walk(rdram, ctx, asset_root, path, frame.at(0x10), frame.at(0x14), info);
    if (node == 0) {
        write_u32(rdram, out, 0);
        ctx->r2 = 0;
        return;
    }
    const vaddr local = frame.at(0x18);
    // Cleared first because asset_read_entry does not write the size when its first allocation
    // fails; the result is then 0.
    write_u32(rdram, local, 0);
    write_u32(rdram, out, U32(fn::asset_read_entry(rdram, ctx, node, info, into(local))));
    ctx->r2 = reg_of(read_u32(rdram, local));
}

// (destination, limit, depth n, then the n path words)
// contract: 3 words ... a2 -> v0
RECOMP_FUNC void asset_load_to(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dst = U32(ctx->r4);
    const uint32_t limit = U32(ctx->r5);
    const uint32_t n = U32(ctx->r6);
    const Path path = read_path(rdram, ctx, 3, n);
    uint32_t info = 0;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr node = walk(rdram, ctx, asset_root, path, frame.at(0x10), frame.at(0x14), info);
    ctx->r2 = 0;
    if (node == 0) return;
    fn::asset_read_into(rdram, ctx, node, into(dst), info, limit);
}

// (depth n, then the n path words)
// contract: 1 word ... a0 -> v0
RECOMP_FUNC void asset_size(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t n = U32(ctx->r4);
    const Path path = read_path(rdram, ctx, 1, n);
    uint32_t info = 0;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr node = walk(rdram, ctx, asset_root, path, frame.at(0x10), frame.at(0x14), info);
    ctx->r2 = 0;
    if (node == 0) return;
    if (!is_compressed(info)) {
        ctx->r2 = stored_size(info);
        return;
    }
    // The 0x40 frame leaves room for the rounding: at most 0x18 + 15 + 16 = 0x37 bytes are used.
    const vaddr buf = (frame.at(0x18) + 15) & ~15u;
    // The unpacked size is the first word of a compressed entry, so one 16-byte read is enough.
    read_rom(rdram, ctx, node, buf, 16);
    ctx->r2 = reg_of(read_u32(rdram, buf));
}

namespace {
// Pairs each routine with its console address. A routine added above needs its own row to be part
// of asset_tree_functions.
const GameFunction functions[] = {
    GAME_FUNC(gfx_bank_sizes_load, 0x15003570, 0),
    GAME_FUNC(download_reset_stub, 0x1502AAF0, 0x8),
    GAME_FUNC(download_room_stub, 0x1502AAF8, 0xC),
    GAME_FUNC(asset_dir_cache_insert, 0x1502AB04, 0),
    GAME_FUNC(asset_dir_entry, 0x1502AC88, 0),
    GAME_FUNC(asset_dir_read_range, 0x1502AF04, 0),
    GAME_FUNC(asset_find, 0x1502B020, 0),
    GAME_FUNC(asset_read_entries, 0x1502B110, 0),
    GAME_FUNC(asset_read_into, 0x1502B224, 0),
    GAME_FUNC(asset_read_entry, 0x1502B350, 0),
    GAME_FUNC(asset_relocate_table, 0x1502B4A8, 0),
    GAME_FUNC(asset_load, 0x1502B5C8, 0),
    GAME_FUNC(asset_download, 0x1502B6BC, 0),
    GAME_FUNC(asset_load_into, 0x1502B7F0, 0),
    GAME_FUNC(asset_load_to, 0x1502B8E0, 0),
    GAME_FUNC(asset_size, 0x1502B9B4, 0),
};
} // namespace

extern const FunctionTable asset_tree_functions = functions;

} // namespace game
