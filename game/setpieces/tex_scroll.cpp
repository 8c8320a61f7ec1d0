/*
 * Scrolls textures by rewriting G_SETTILESIZE commands inside display lists. The add routines
 * search a list for tiles that draw an asset and tie them to a record of position, speed and wrap
 * length; tex_scroll_update walks the records, writes the current corner into the tied commands
 * and moves the position on. Slots hold bare indexes into lists passed to the update, while
 * chained patches hold a list address of their own. Records and patches sit on two global lists
 * that tex_scroll_reset frees, so a record address kept across it is stale.
 */
#include "game/setpieces/tex_scroll.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"

namespace game {

namespace {

namespace rec = tex_scroll_record;
namespace pat = tex_scroll_patch;
namespace g = tex_scroll_globals;

// Display lists handed to the registry come from level data and object
// records; a list without its end marker must not run the walk off.
constexpr int32_t command_cap = 0x4000;
// Lists only grow within a room; a damaged link must not loop forever.
constexpr uint32_t list_cap = 0x10000;

// A command is 8 bytes long and its opcode is the first of them.
uint8_t opcode(uint8_t* rdram, vaddr dl, int32_t i) { return read_u8(rdram, dl + 8 * static_cast<uint32_t>(i)); }

bool command_in_ram(vaddr dl, int32_t i) { return in_ram(dl + 8 * static_cast<uint32_t>(i), 8); }

// The next link is read before the node is freed, since the node's memory may not be touched
// afterwards. Clearing both ends leaves an empty list that heap_node_append can start again.
void free_list(uint8_t* rdram, recomp_context* ctx, vaddr head, vaddr tail) {
    vaddr node = read_u32(rdram, head);
    for (uint32_t n = 0; node != 0 && n < list_cap && in_ram(node, 8); n++) {
        const vaddr next = read_u32(rdram, node + 4);
        heap::free(rdram, ctx, node);
        node = next;
    }
    write_u32(rdram, head, 0);
    write_u32(rdram, tail, 0);
}

bool record_is_live(uint8_t* rdram, vaddr record) {
    vaddr r = read_u32(rdram, g::records_head);
    for (uint32_t n = 0; r != 0 && n < list_cap && in_ram(r, rec::size); n++, r = read_u32(rdram, r + rec::next)) {
        if (r == record) return true;
    }
    return false;
}

// Asset 0 accepts any image. Otherwise the command's second word, the image address, must equal
// the address the asset table holds now, so an image the table no longer points at does not match.
bool image_matches(uint8_t* rdram, vaddr dl, int32_t i, uint32_t asset) {
    if (asset == 0) return true;
    if (asset >= g::asset_count) return false;
    return read_u32(rdram, dl + 8 * static_cast<uint32_t>(i) + 4) == read_u32(rdram, g::asset_addresses + 4 * asset);
}

// The n-th tile drawing the asset's texture: the index of its first
// G_SETTILESIZE and its level count, or -1.
int32_t find_tile(uint8_t* rdram, vaddr dl, uint32_t asset, int32_t n, uint32_t& levels) {
    levels = 0;
    if (dl == 0) return -1;
    int32_t i = 0;
    for (;; i++) {
        if (i >= command_cap || !command_in_ram(dl, i)) return -1;
        const uint8_t op = opcode(rdram, dl, i);
        if (op == gbi_op::enddl) return -1;
        if (op != gbi_op::settimg || !image_matches(rdram, dl, i, asset)) continue;
        // n counts down over matching images, so n = 0 takes the first one and n = 2 skips two.
        if (n == 0) break;
        n--;
    }
    // The tile size follows its image; a list that never gives one has no tile.
    while (opcode(rdram, dl, i) != gbi_op::settilesize) {
        if (++i >= command_cap || !command_in_ram(dl, i)) return -1;
    }
    levels = 1;
    // Further mipmap levels follow as pairs of G_SETTILE and G_SETTILESIZE. With sizes at commands
    // 14 and 16, a G_SETTILE at 15 and something else at 17, the result is index 14 and 2 levels.
    // The fixed distance of two commands is what patch relies on.
    for (int32_t k = i; k + 2 < command_cap && command_in_ram(dl, k + 2) &&
                        opcode(rdram, dl, k + 1) == gbi_op::settile && opcode(rdram, dl, k + 2) == gbi_op::settilesize;
         k += 2) {
        levels++;
    }
    return i;
}

// A record shared by several tiles keeps the deepest level count among them, so that update_record
// builds enough words for all; patch trims the number for shallower tiles.
void raise_levels(uint8_t* rdram, vaddr record, uint32_t levels) {
    if (read_u8(rdram, record + rec::levels) < levels) write_u8(rdram, record + rec::levels, static_cast<uint8_t>(levels));
}

// Just the low byte of a speed is kept, and update_record reads it back as signed: 255 scrolls as
// -1.
void set_speeds(uint8_t* rdram, vaddr record, uint32_t s, uint32_t t) {
    write_u8(rdram, record + rec::speed_s, static_cast<uint8_t>(s));
    write_u8(rdram, record + rec::speed_t, static_cast<uint8_t>(t));
}

// New records go to the tail, so among records of one key this gives the oldest. The result is 0
// when none has the key.
vaddr find_record(uint8_t* rdram, int16_t key) {
    vaddr r = read_u32(rdram, g::records_head);
    for (uint32_t n = 0; r != 0 && n < list_cap && in_ram(r, rec::size); n++, r = read_u32(rdram, r + rec::next)) {
        if (read_s16(rdram, r + rec::key) == key) return r;
    }
    return 0;
}

// A nonzero asset serves as its own key. For asset 0 the key comes from next_key, which a reset
// puts at -2 and spend_key counts down; -1 is left out, as tex_scroll_add_dl searches for it when
// it wants no match.
int16_t tile_key(uint8_t* rdram, uint32_t asset) {
    return asset != 0 ? static_cast<int16_t>(asset) : static_cast<int16_t>(read_s32(rdram, g::next_key));
}

// Runs after the loop over the tiles, so the tiles of one call share a key. An asset's key
// normally differs from next_key and leaves the counter alone.
void spend_key(uint8_t* rdram, int16_t key) {
    if (key == static_cast<int16_t>(read_s32(rdram, g::next_key))) {
        write_u32(rdram, g::next_key, static_cast<uint32_t>(read_s32(rdram, g::next_key) - 1));
    }
}

// index is that of the first G_SETTILESIZE, or negative when there is no such tile; first and
// second, the two words of that command, are filled in only when it was found.
struct Tile {
    int32_t index;
    uint32_t levels;
    uint32_t first, second;
};

bool next_tile(uint8_t* rdram, recomp_context* ctx, vaddr dl, uint32_t asset, int32_t k, Tile& tile) {
    StackFrame frame(rdram, ctx, 0x18);
    const vaddr levels = frame.at(0x10);
    // The level count comes back through a slot on the guest stack, because the routine writes its
    // result to guest memory.
    tile.index = S32(fn::dl_find_texture_tile(rdram, ctx, ptr(dl), asset, k, into(levels)));
    tile.levels = read_u32(rdram, levels);
    if (tile.index < 0) return false;
    const vaddr at = dl + 8 * static_cast<uint32_t>(tile.index);
    tile.first = read_u32(rdram, at);
    tile.second = read_u32(rdram, at + 4);
    return true;
}

// Makes a new record for each tile it visits, unlike tex_scroll_add_dl, which lets tiles share
// one. A which of -1 visits all matching tiles; another value visits that tile alone. The result
// is the last record made, or 0 as soon as one cannot be made, with the earlier ones left on the
// list.
vaddr add_level(uint8_t* rdram, recomp_context* ctx, vaddr dl, uint32_t asset, uint32_t doubled, int32_t which,
                uint32_t array, uint32_t s_speed, uint32_t t_speed) {
    if (dl == 0) return 0;
    const int16_t key = tile_key(rdram, asset);
    const uint32_t slots = array == 0 ? rec::slots_a : rec::slots_b;
    const uint32_t counts = array == 0 ? rec::counts_a : rec::counts_b;
    vaddr last = 0;
    Tile tile{};
    for (int32_t k = which == -1 ? 0 : which; k < command_cap && next_tile(rdram, ctx, dl, asset, k, tile); k++) {
        const vaddr r = U32(fn::tex_scroll_create(rdram, ctx, key, tile.second, tile.first, doubled));
        if (r == 0) return 0;
        set_speeds(rdram, r, s_speed, t_speed);
        raise_levels(rdram, r, tile.levels);
        last = r;
        for (uint32_t s = 0; s < rec::slot_count; s++) {
            // tex_scroll_create sets the slots to -1, which marks them free. The slot stores no
            // list address, so the caller must hand the matching list to tex_scroll_update.
            if (read_s16(rdram, r + slots + 2 * s) != -1) continue;
            write_u16(rdram, r + slots + 2 * s, static_cast<uint16_t>(tile.index));
            write_u8(rdram, r + counts + s, static_cast<uint8_t>(tile.levels));
            break;
        }
        if (which != -1) break;
    }
    spend_key(rdram, key);
    return last;
}

// Builds the first word of a G_SETTILESIZE, the upper left corner in quarter texels, with s in
// bits 12 to 23 and t in bits 0 to 11: s = 6 and t = 2 give 0xF2006002.
uint32_t tile_word(int32_t s, int32_t t) {
    return 0xF2000000u | (static_cast<uint32_t>(s) & 0xFFF) << 12 | (static_cast<uint32_t>(t) & 0xFFF);
}

// One wrap of a moved offset into [0, 8 x period).
uint16_t wrap_offset(int32_t v, int32_t period) {
    // Positions carry three more fraction bits than tile corners, hence the factor of 8. With a
    // period of 128 the span is 1024, so 1030 becomes 6 and -4 becomes 1020. One correction is
    // made, so a single move must stay shorter than the span.
    const int32_t span = 8 * period;
    if (v < 0) v += span;
    else if (v >= span) v -= span;
    return static_cast<uint16_t>(v);
}

void patch(uint8_t* rdram, vaddr base, uint32_t index, uint32_t count, const uint32_t* words, uint32_t built) {
    if (base == 0) return;
    // Words past built were never filled in by update_record, so a larger count must not reach
    // them.
    const uint32_t n = std::min(count, built);
    for (uint32_t k = 0; k < n; k++) {
        // The step is 16 bytes because a G_SETTILE stands between two sizes: index 14 with 2
        // levels writes at offsets 112 and 128. The second word of the command, the lower right
        // corner, stays as it was.
        const vaddr at = base + 8 * index + 16 * k;
        if (in_ram(at, 8)) write_u32(rdram, at, words[k]);
    }
}

void patch_slots(uint8_t* rdram, vaddr record, vaddr base, uint32_t slots, uint32_t counts, const uint32_t* words,
                 uint32_t built) {
    for (uint32_t s = 0; s < rec::slot_count; s++) {
        const int16_t index = read_s16(rdram, record + slots + 2 * s);
        // Slots fill from the front, so the first free one ends the list.
        if (index == -1) break;
        patch(rdram, base, static_cast<uint16_t>(index), read_u8(rdram, record + counts + s), words, built);
    }
}

// The words are built from the position as it stood before this call's move, so a move shows up at
// the next update. While the game is paused the position holds, but the commands are still
// rewritten.
void update_record(uint8_t* rdram, vaddr r, vaddr list_a, vaddr list_b) {
    const int32_t w = read_s16(rdram, r + rec::wrap_s), h = read_s16(rdram, r + rec::wrap_t);
    const int32_t S = read_u16(rdram, r + rec::pos_s), T = read_u16(rdram, r + rec::pos_t);
    // Dropping three bits turns the position into quarter texels. With w = 128, a position of 1020
    // gives 127, then 129 after the offset of 2, and 1 after the wrap.
    int32_t s = (S >> 3) + 2, t = (T >> 3) + 2;
    if (s >= w) s -= w;
    if (t >= h) t -= h;
    uint32_t words[rec::max_levels];
    const uint32_t built = std::min<uint32_t>(read_u8(rdram, r + rec::levels), rec::max_levels);
    for (uint32_t k = 0; k < built; k++) {
        words[k] = tile_word(s, t);
        // Each mipmap level is half the size of the one before, so its corner moves half as far.
        s /= 2;
        t /= 2;
    }
    if (read_u8(rdram, g::game_paused) == 0) {
        const int32_t ticks = read_s32(rdram, g::frame_ticks);
        // A speed counts in 1/32 texel per tick, so 32 moves the corner by one texel a tick.
        write_u16(rdram, r + rec::pos_s, wrap_offset(S + read_s8(rdram, r + rec::speed_s) * ticks, w));
        write_u16(rdram, r + rec::pos_t, wrap_offset(T + read_s8(rdram, r + rec::speed_t) * ticks, h));
    }
    patch_slots(rdram, r, list_a, rec::slots_a, rec::counts_a, words, built);
    patch_slots(rdram, r, list_b, rec::slots_b, rec::counts_b, words, built);
    // These entries name their own display list, so they are patched even when both list arguments
    // are 0.
    vaddr e = read_u32(rdram, r + rec::patches);
    for (uint32_t n = 0; e != 0 && n < list_cap && in_ram(e, pat::size); n++, e = read_u32(rdram, e + pat::chain)) {
        patch(rdram, read_u32(rdram, e + pat::dl), read_u16(rdram, e + pat::index), read_u8(rdram, e + pat::count),
              words, built);
    }
}

} // namespace

// Appends a node to a doubly linked list whose first word links back and whose second links
// forward; free_list depends on that layout. Only the links are written here, so the caller must
// fill in the remaining fields. Returns 0, with the list unchanged, when the allocation fails.
RECOMP_FUNC void heap_node_append(uint8_t* rdram, recomp_context* ctx) {
    // Records are released by the reset, never by the level-block sweep of a
    // room change (which runs just before the reset and would leave it
    // freeing memory that is no longer ours).
    const uint32_t size = U32(ctx->r4);
    const vaddr head = U32(ctx->r5), tail = U32(ctx->r6);
    const vaddr node = heap::alloc(rdram, ctx, {size, heap::Owner::permanent});
    ctx->r2 = reg_of(node);
    if (node == 0) return;
    write_u32(rdram, node + 4, 0);
    const vaddr last = read_u32(rdram, tail);
    write_u32(rdram, node, last);
    if (last != 0) write_u32(rdram, last + 4, node);
    else write_u32(rdram, head, node);
    write_u32(rdram, tail, node);
}

RECOMP_FUNC void tex_scroll_reset(uint8_t* rdram, recomp_context* ctx) {
    free_list(rdram, ctx, g::patches_head, g::patches_tail);
    free_list(rdram, ctx, g::records_head, g::records_tail);
    // Keys for asset 0 may start over here because the records that used them are gone.
    write_u32(rdram, g::next_key, static_cast<uint32_t>(-2));
}

RECOMP_FUNC void dl_find_texture_tile(uint8_t* rdram, recomp_context* ctx) {
    uint32_t levels = 0;
    const int32_t index = find_tile(rdram, U32(ctx->r4), U32(ctx->r5), S32(ctx->r6), levels);
    // The level count is written only if the out address lies in RAM; the index is returned either
    // way.
    if (const vaddr out = U32(ctx->r7); in_ram(out, 4)) write_u32(rdram, out, levels);
    ctx->r2 = index;
}

// Takes the command's second word before its first. The record starts with zero speed, one level
// and no tied commands, so the caller must set the speeds, raise the level count and add slots or
// patches.
RECOMP_FUNC void tex_scroll_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t key = U32(ctx->r4), second = U32(ctx->r5), first = U32(ctx->r6), doubled = U32(ctx->r7);
    const vaddr r = U32(fn::heap_node_append(rdram, ctx, rec::size, into(g::records_head), into(g::records_tail)));
    ctx->r2 = reg_of(r);
    if (r == 0) return;
    write_u32(rdram, r + rec::patches, 0);
    for (uint32_t k = 0; k < rec::slot_count; k++) {
        write_u16(rdram, r + rec::slots_a + 2 * k, 0xFFFF);
        write_u16(rdram, r + rec::slots_b + 2 * k, 0xFFFF);
        write_u8(rdram, r + rec::counts_a + k, 0);
        write_u8(rdram, r + rec::counts_b + k, 0);
    }
    write_u16(rdram, r + rec::key, static_cast<uint16_t>(key));
    const int32_t scale = doubled != 0 ? 2 : 1;
    // The wrap length comes from the lower right corner: a field of 126 gives 128, or 256 when
    // doubled.
    write_u16(rdram, r + rec::wrap_s, static_cast<uint16_t>((((second >> 12) & 0xFFF) + 2) * scale));
    write_u16(rdram, r + rec::wrap_t, static_cast<uint16_t>(((second & 0xFFF) + 2) * scale));
    // The starting position is the corner the command already has, in eighths of a quarter texel,
    // so the texture starts from its authored place.
    write_u16(rdram, r + rec::pos_s, static_cast<uint16_t>(((first >> 12) & 0xFFF) * 8));
    write_u16(rdram, r + rec::pos_t, static_cast<uint16_t>((first & 0xFFF) * 8));
    write_u8(rdram, r + rec::speed_s, 0);
    write_u8(rdram, r + rec::speed_t, 0);
    write_u8(rdram, r + rec::levels, 1);
    ctx->r2 = reg_of(r);
}

// Hands the tile's index back unchanged as a signed 16-bit value and looks at no other argument.
RECOMP_FUNC void tex_scroll_join_record(uint8_t*, recomp_context* ctx) {
    ctx->r2 = static_cast<int16_t>(U32(ctx->r4));
}

// Word 5 chooses the slot array: 0 files the tile in slots_a, anything else in slots_b.
RECOMP_FUNC void tex_scroll_add_level(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(add_level(rdram, ctx, arg_word(rdram, ctx, 0), arg_word(rdram, ctx, 1), arg_word(rdram, ctx, 2),
                               static_cast<int32_t>(arg_word(rdram, ctx, 3)), arg_word(rdram, ctx, 5),
                               arg_word(rdram, ctx, 6), arg_word(rdram, ctx, 7)));
}

// Adds one command to a record's own chain. The same list and index are not added twice, and a
// repeat keeps the level count of the first entry.
RECOMP_FUNC void tex_scroll_add_dl_entry(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4), dl = U32(ctx->r5);
    const uint16_t index = static_cast<uint16_t>(U32(ctx->r6));
    const uint8_t levels = static_cast<uint8_t>(U32(ctx->r7));
    if (!in_ram(record, rec::size)) return;
    vaddr last = 0;
    vaddr e = read_u32(rdram, record + rec::patches);
    for (uint32_t n = 0; e != 0 && n < list_cap && in_ram(e, pat::size); n++, e = read_u32(rdram, e + pat::chain)) {
        if (read_u32(rdram, e + pat::dl) == dl && read_u16(rdram, e + pat::index) == index) return;
        last = e;
    }
    // The node is on two lists at once: the global one, by which the reset frees it, and the
    // record's chain, by which the update finds it.
    const vaddr node = U32(fn::heap_node_append(rdram, ctx, pat::size, into(g::patches_head), into(g::patches_tail)));
    if (node == 0) return;
    write_u32(rdram, (last == 0 ? record + rec::patches : last + pat::chain), node);
    write_u32(rdram, node + pat::dl, dl);
    write_u16(rdram, node + pat::index, static_cast<uint16_t>(index));
    write_u8(rdram, node + pat::count, static_cast<uint8_t>(levels));
    write_u32(rdram, node + pat::chain, 0);
}

// Ties the tiles of a list to a record through patches. With new_record at 0 they join an existing
// record of their key if there is one; otherwise the first tile makes the record. Returns the last
// record used, or 0 for a null list, a paused game, no matching tile or a failed create.
RECOMP_FUNC void tex_scroll_add_dl(uint8_t* rdram, recomp_context* ctx) {
    const vaddr dl = arg_word(rdram, ctx, 0);
    const uint32_t asset = arg_word(rdram, ctx, 1), doubled = arg_word(rdram, ctx, 2);
    const int32_t which = static_cast<int32_t>(arg_word(rdram, ctx, 3));
    const uint32_t new_record = arg_word(rdram, ctx, 4);
    const uint32_t s_speed = arg_word(rdram, ctx, 5), t_speed = arg_word(rdram, ctx, 6);
    ctx->r2 = 0;
    if (dl == 0 || read_u8(rdram, g::game_paused) != 0) return;
    const int16_t key = tile_key(rdram, asset);
    vaddr last = 0, made = 0;
    Tile tile{};
    for (int32_t k = which == -1 ? 0 : which; k < command_cap && next_tile(rdram, ctx, dl, asset, k, tile); k++) {
        // The tiles after one that started a record join that record, not an
        // older one of the same key.
        vaddr r = made != 0 ? made : find_record(rdram, new_record != 0 ? int16_t{-1} : key);
        auto index = static_cast<uint16_t>(tile.index);
        if (r == 0) {
            r = made = U32(fn::tex_scroll_create(rdram, ctx, key, tile.second, tile.first, doubled));
            if (r == 0) {
                ctx->r2 = 0;
                return;
            }
            // Speeds are set only on a new record; tiles that join keep the speed the record
            // already has.
            set_speeds(rdram, r, s_speed, t_speed);
        } else {
            // A tile joining a record enters it at the index the join gives.
            index = static_cast<uint16_t>(
                fn::tex_scroll_join_record(rdram, ctx, static_cast<int16_t>(tile.index), ptr(r), tile.second, doubled));
        }
        raise_levels(rdram, r, tile.levels);
        fn::tex_scroll_add_dl_entry(rdram, ctx, into(r), ptr(dl), index, static_cast<uint8_t>(tile.levels));
        last = r;
        if (which != -1) break;
    }
    spend_key(rdram, key);
    ctx->r2 = reg_of(last);
}

RECOMP_FUNC void tex_scroll_add_dbobj(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = arg_word(rdram, ctx, 0);
    // An object outside RAM yields list 0, which tex_scroll_add_dl answers with 0.
    const vaddr dl = in_ram(object, dbobj::size) ? read_u32(rdram, object + dbobj::display_list) : 0;
    ctx->r2 = reg_of(U32(fn::tex_scroll_add_dl(rdram, ctx, ptr(dl), arg_word(rdram, ctx, 1), arg_word(rdram, ctx, 2),
                                               static_cast<int32_t>(arg_word(rdram, ctx, 3)), arg_word(rdram, ctx, 4),
                                               static_cast<int8_t>(arg_word(rdram, ctx, 5)),
                                               static_cast<int8_t>(arg_word(rdram, ctx, 6)))));
}

// The two arguments are the lists that the indexes in slots_a and slots_b refer to. Either may be
// 0, and patch then skips that array.
RECOMP_FUNC void tex_scroll_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list_a = U32(ctx->r4), list_b = U32(ctx->r5);
    vaddr r = read_u32(rdram, g::records_head);
    for (uint32_t n = 0; r != 0 && n < list_cap && in_ram(r, rec::size); n++, r = read_u32(rdram, r + rec::next)) {
        update_record(rdram, r, list_a, list_b);
    }
}

RECOMP_FUNC void tex_scroll_set_speed(uint8_t* rdram, recomp_context* ctx) {
    // Callers keep record addresses across room starts; one freed by the
    // reset is no longer in the list and is left alone.
    const vaddr record = U32(ctx->r4);
    if (record == 0 || !record_is_live(rdram, record)) return;
    set_speeds(rdram, record, U32(ctx->r5), U32(ctx->r6));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(heap_node_append, 0x151957B0, 124),     GAME_FUNC(tex_scroll_reset, 0x1519582C, 60),
    GAME_FUNC(dl_find_texture_tile, 0x15195868, 284), GAME_FUNC(tex_scroll_create, 0x15195984, 256),
    GAME_FUNC(tex_scroll_join_record, 0x15195A84, 36), GAME_FUNC(tex_scroll_add_level, 0x15195AA8, 600),
    GAME_FUNC(tex_scroll_add_dl_entry, 0x15195D00, 212), GAME_FUNC(tex_scroll_add_dl, 0x15195DD4, 476),
    GAME_FUNC(tex_scroll_add_dbobj, 0x15195FB0, 64),  GAME_FUNC(tex_scroll_update, 0x15195FF0, 808),
    GAME_FUNC(tex_scroll_set_speed, 0x15196318, 24),
};
} // namespace

extern const FunctionTable tex_scroll_functions = functions;

} // namespace game
