/*
 * Emits display-list state commands only where the requested state differs from the copy cached in
 * game memory at cache::base. An rs_ setter takes a display-list cursor, compares its arguments
 * with the cached cells, on a mismatch writes the command and updates the cells, and returns the
 * resulting cursor in r2. A flag byte owned by the caller carries an owed pipe sync from setter to
 * setter: the first one that emits pays it, and a texture load clears it. The cache has to match
 * what the display list really holds, so render_state_cache_reset must run whenever that can no
 * longer be assumed.
 */
#include "game/behaviours/common/render_state_cache.h"

#include <algorithm>

#include "game/behaviours/common/external_routines.h"
#include "game/frame.h"
#include "game/framework/room_change.h"
#include "game/gfx/display_list.h"
#include "game/gfx/viewports.h"
#include "game/kit.h"
#include "game/hud/sprites.h"

namespace game {

namespace cache = render_state_cache;
using namespace render_state_data;

namespace {

template <typename T, typename V>
void set_cell(uint8_t* rdram, RecordField<T> cell, V value) {
    store(rdram, cache::base, cell, value);
}
template <typename T>
T cell(uint8_t* rdram, RecordField<T> f) {
    return load(rdram, cache::base, f);
}

// An owed pipe sync goes before the first RDP state command of a draw.
void pay_sync(uint8_t* rdram, DisplayListWriter& out, vaddr flag) {
    // Only the value 1 counts as owed. Clearing the byte after the sync lets later setters handed
    // the same flag go without another one.
    if (read_u8(rdram, flag) != 1) return;
    out.put(dl::pipe_sync());
    write_u8(rdram, flag, 0);
}

// A colour: its four requested halfwords against the cached ones.
bool same_halfwords(uint8_t* rdram, RecordField<int16_t> cells, const int16_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        if (cell(rdram, cells[i]) != values[i]) return false;
    }
    return true;
}
void store_halfwords(uint8_t* rdram, RecordField<int16_t> cells, const int16_t* values, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) set_cell(rdram, cells[i], values[i]);
}
uint32_t colour_of(const int16_t* rgba) {
    return dl::color_word(U32(rgba[0]), U32(rgba[1]), U32(rgba[2]), U32(rgba[3]));
}

// Cuts the argument to a signed halfword before it is compared, so the value tested is exactly the
// value a cell can hold: 65537 becomes 1, and 0xFFFF becomes -1.
int16_t halfword_arg(uint8_t* rdram, const recomp_context* ctx, unsigned n) {
    return static_cast<int16_t>(arg_word(rdram, ctx, n));
}

} // namespace

// Zeroing comes first because the sentinels overwrite some of the cells just cleared. A geometry
// mask of 0 means that no bit has been asked for yet, so the next request for a bit is emitted.
void render_state_cache_reset(uint8_t* rdram) {
    for (const FieldInfo& f : cache::fields) {
        for (uint32_t i = 0; i < f.count * field_width(f.kind); i++) write_u8(rdram, cache::base + f.offset + i, 0);
    }
    // No real request matches -1: colours and levels are 0..255, images
    // and tile values are never all ones.
    for (RecordField<uint32_t> word : {cache::texture_image, cache::sprite_image, cache::sprite_frame,
                                       cache::texture_clamp_mode, cache::texture_s_offset, cache::texture_t_offset}) {
        set_cell(rdram, word, 0xFFFFFFFF);
    }
    for (uint32_t i = 0; i < 4; i++) {
        set_cell(rdram, cache::prim_color[i], -1);
        set_cell(rdram, cache::env_color[i], -1);
    }
    set_cell(rdram, cache::prim_min_level, -1);
    set_cell(rdram, cache::prim_level_fraction, -1);
    write_u32(rdram, cache::sprite_words, 0);
    write_u32(rdram, cache::sprite_words + 4, 2);
    write_u32(rdram, cache::sprite_words + 8, 0);
}

// Takes no sync flag, unlike the other setters: geometry mode is RSP state, and the pipe sync
// belongs to RDP commands.
RECOMP_FUNC void rs_set_geometry_mode(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const uint32_t set = U32(ctx->r5), clear = U32(ctx->r6);
    // A bit once set (or cleared) in this class draw stays so in the cache:
    // asking for it again emits nothing, even after the other direction.
    const uint32_t cleared = cell(rdram, cache::geometry_cleared);
    // One new bit is enough to send the whole mask. With 0x01 cached and clear = 0x03, bit 0x02 is
    // new, the command clears 0x03 and the cache becomes 0x03.
    if ((clear & ~cleared) != 0) {
        out.put(dl::geometry_mode(~clear, 0));
        set_cell(rdram, cache::geometry_cleared, cleared | clear);
    }
    const uint32_t already_set = cell(rdram, cache::geometry_set);
    if ((set & ~already_set) != 0) {
        // The all-ones mask keeps the existing bits. Because this command follows the clearing
        // one, a bit that is new in both masks ends up set.
        out.put(dl::geometry_mode(0xFFFFFF, set));
        set_cell(rdram, cache::geometry_set, already_set | set);
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void rs_set_othermode(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const uint32_t high = U32(ctx->r5), low = U32(ctx->r6);
    const vaddr flag = U32(ctx->r7);
    // The cache keeps the request as it came in, not the word sent. A high word of 0x10 goes out
    // as 0x1F but is stored as 0x10; storing 0x1F would make the same request miss next time.
    if (high != cell(rdram, cache::othermode_high) || low != cell(rdram, cache::othermode_low)) {
        pay_sync(rdram, out, flag);
        out.put(dl::other_mode(high | 0xF, low));
        set_cell(rdram, cache::othermode_high, high);
        set_cell(rdram, cache::othermode_low, low);
    }
    ctx->r2 = reg_of(out.position());
}

// The second word is not read.
// contract: 2 words -> v0
RECOMP_FUNC void combine_cache_key(uint8_t* rdram, recomp_context* ctx) {
    // Mode 0 gives 32767 and mode 255 gives 32512, so two modes never share a key and no key
    // equals a zeroed cell.
    ctx->r2 = static_cast<int16_t>(32767 - static_cast<int32_t>(U32(ctx->r4) & 0xFF));
}

RECOMP_FUNC void rs_set_combine(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const uint32_t mode = U32(ctx->r5) & 0xFF;
    const vaddr flag = U32(ctx->r6);
    const int16_t key = static_cast<int16_t>(fn::combine_cache_key(rdram, ctx, mode, 0u));
    if (key != cell(rdram, cache::combine_key)) {
        pay_sync(rdram, out, flag);
        uint8_t inputs[16];
        // The table holds 16 input bytes per mode, so mode 3 is read from offset 48.
        read_bytes(rdram, combine_modes + 16 * mode, inputs, sizeof inputs);
        out.put(dl::combine_inputs(inputs));
        set_cell(rdram, cache::combine_key, key);
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void rs_set_env_color(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const int16_t rgba[4] = {halfword_arg(rdram, ctx, 1), halfword_arg(rdram, ctx, 2), halfword_arg(rdram, ctx, 3),
                             halfword_arg(rdram, ctx, 4)};
    const vaddr flag = arg_word(rdram, ctx, 5);
    if (!same_halfwords(rdram, cache::env_color, rgba, 4)) {
        pay_sync(rdram, out, flag);
        out.put(dl::env_color(colour_of(rgba)));
        store_halfwords(rdram, cache::env_color, rgba, 4);
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void rs_set_prim_color(uint8_t* rdram, recomp_context* ctx) {
    DisplayListWriter out(rdram, U32(ctx->r4));
    const int16_t level = halfword_arg(rdram, ctx, 1), fraction = halfword_arg(rdram, ctx, 2);
    const int16_t rgba[4] = {halfword_arg(rdram, ctx, 3), halfword_arg(rdram, ctx, 4), halfword_arg(rdram, ctx, 5),
                             halfword_arg(rdram, ctx, 6)};
    const vaddr flag = arg_word(rdram, ctx, 7);
    // One command carries both levels and the colour, so a change in a single value, alpha for
    // instance, resends all six and stores all six.
    if (level != cell(rdram, cache::prim_min_level) || fraction != cell(rdram, cache::prim_level_fraction) ||
        !same_halfwords(rdram, cache::prim_color, rgba, 4)) {
        pay_sync(rdram, out, flag);
        out.put(dl::prim_color(U32(level), U32(fraction), colour_of(rgba)));
        set_cell(rdram, cache::prim_min_level, level);
        set_cell(rdram, cache::prim_level_fraction, fraction);
        store_halfwords(rdram, cache::prim_color, rgba, 4);
    }
    ctx->r2 = reg_of(out.position());
}

RECOMP_FUNC void rs_set_texture(uint8_t* rdram, recomp_context* ctx) {
    uint32_t words[11];
    // All eleven words are taken before the first call, since calls pass their own arguments
    // through the same ctx registers.
    for (unsigned i = 0; i < 11; i++) words[i] = arg_word(rdram, ctx, i);
    const vaddr cursor = words[0], header = words[1];
    const int32_t frame = S32(words[2]);
    const uint32_t clamp_mode = words[3], s_offset = words[4], t_offset = words[5], selector = words[6];
    const uint32_t kind = words[7] & 0xFF;
    const vaddr record = words[8], flag = words[9];
    uint32_t retention = words[10];
    // The upper half of the frame word is the whole frame number, while the loader below also gets
    // 8 fraction bits: 0x00028000 gives 2 here and 0x280 there. Requests that differ only in the
    // fraction therefore count as the same image.
    const uint32_t image = U32(fn::func_1514306C(rdram, ctx, ptr(header), selector, frame >> 16, kind));
    // Replaces the image left in r2 by the call above, so that the early return hands back the
    // cursor unmoved.
    ctx->r2 = reg_of(cursor);
    if (image == cell(rdram, cache::texture_image) && clamp_mode == cell(rdram, cache::texture_clamp_mode) &&
        s_offset == cell(rdram, cache::texture_s_offset) && t_offset == cell(rdram, cache::texture_t_offset) &&
        record == cell(rdram, cache::texture_record)) {
        return;
    }
    // The load begins with its own sync: an owed one is dropped.
    if (read_u8(rdram, flag) == 1) write_u8(rdram, flag, 0);
    const uint32_t room = read_u32(rdram, current_room);
    // Retention is settled after the cache test and is not part of it, so a different retention
    // alone causes no reload.
    if (std::ranges::find(short_retention_rooms, room) != std::end(short_retention_rooms) ||
        read_u8(rdram, room_state::mp_room_flag) != 0) {
        retention = short_retention;
    }
    const gpr next = fn::sprite_load_texture(rdram, ctx, into(cursor), ptr(header), frame >> 8, into(record), 0, 0, 0,
                                             clamp_mode, s_offset, t_offset, retention);
    set_cell(rdram, cache::texture_image, image);
    set_cell(rdram, cache::texture_clamp_mode, clamp_mode);
    set_cell(rdram, cache::texture_s_offset, s_offset);
    set_cell(rdram, cache::texture_t_offset, t_offset);
    set_cell(rdram, cache::texture_record, record);
    ctx->r2 = next;
}

// Works out the image word that rs_set_texture compares. It loads nothing; the kind decides
// whether selector, header or frame are looked at.
RECOMP_FUNC void func_1514306C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr header = U32(ctx->r4);
    const uint32_t selector = U32(ctx->r5), frame = U32(ctx->r6), kind = U32(ctx->r7) & 0xFF;
    uint32_t image;
    switch (kind) {
        case 1: image = 0; break;
        case 2: image = read_u32(rdram, numbered_images + 4 * selector); break;
        case 3: image = read_u32(rdram, single_image_a); break;
        case 4: image = read_u32(rdram, single_image_b); break;
        case 5: image = selector; break;
        case 6: {
            // An asset id below 0x10000000, else a frame table.
            const uint32_t w = read_u32(rdram, header);
            image = w < 0x10000000 ? w : read_u32(rdram, w + 4 * frame);
            break;
        }
        // Kind 0 and kinds above 6 land here. Records are 12 bytes and begin with a pointer to a
        // frame list: selector 2, frame 3 reads the record at offset 24, then the word at offset
        // 12 of its list.
        default: {
            const vaddr frames = read_u32(rdram, effect_sprites + 12 * selector);
            image = read_u32(rdram, frames + 4 * frame);
            break;
        }
    }
    ctx->r2 = reg_of(image);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(rs_set_combine, 0x1513F4E4, 0),
    GAME_FUNC(rs_set_geometry_mode, 0x15142B7C, 0),
    GAME_FUNC(rs_set_env_color, 0x15142C10, 224),
    GAME_FUNC(rs_set_prim_color, 0x15142CF0, 308),
    GAME_FUNC(rs_set_texture, 0x15142E24, 408),
    GAME_FUNC(rs_set_othermode, 0x15142FBC, 0),
    GAME_FUNC(combine_cache_key, 0x15143044, 0),
    GAME_FUNC(func_1514306C, 0x1514306C, 200),
};
} // namespace

extern const FunctionTable render_state_cache_functions = functions;

} // namespace game
