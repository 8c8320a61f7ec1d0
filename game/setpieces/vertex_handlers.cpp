/*
 * Per-frame routines for display objects: some do nothing, the others move texture coordinates or
 * vertex positions. A working routine takes the object's address in r4 and is steered by the
 * parameter word on that object. An object has two vertex buffers, and the frame parity byte says
 * which one belongs to this frame; the scroll builds it from the other buffer, the morph from key
 * frames read from ROM. Whatever must last between ticks is kept in fields on the object.
 */
#include "game/setpieces/vertex_handlers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/gfx/dbobj.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/heap.h"
#include "game/setpieces/tex_scroll.h"

namespace game {

namespace {

namespace md = vertex_morph_data;
namespace ms = vertex_morph_state;

vaddr frame_buffer(uint8_t* rdram, vaddr object, uint32_t parity) {
    return read_u32(rdram, object + dbobj::vertex_buffers + 4 * (parity & 1));
}

uint32_t parity(uint8_t* rdram) { return read_u8(rdram, md::frame_parity) != 0 ? 1 : 0; }

// A ROM byte range and the number of equally long frames it is divided into; the defaults mean
// nothing to show.
struct KeyFrames {
    vaddr start = 0;
    uint32_t size = 0;
    uint32_t count = 0;
};

// A table row is two bytes, file index then frame count, and a file entry is a start and an end
// word. Row 3 is read at bytes 6 and 7; if it names file 5, the range comes from bytes 40 and 44
// of the file table. An end at or before the start gives size 0 instead of a huge wrapped one.
KeyFrames key_frames(uint8_t* rdram, uint32_t row) {
    const vaddr r = md::table + 2 * (row & 0xFFFF);
    const uint32_t file = read_u8(rdram, r);
    KeyFrames k;
    k.count = read_u8(rdram, r + 1);
    k.start = read_u32(rdram, md::rom_files + 8 * file);
    const vaddr end = read_u32(rdram, md::rom_files + 8 * file + 4);
    k.size = end > k.start ? end - k.start : 0;
    return k;
}

// Interpolates in float, adds the base, then drops the fraction towards zero. With 100 and 200,
// fraction 0.25 and base 10 the result is 135.
int16_t blend(uint8_t* rdram, vaddr a, vaddr b, float fraction, int32_t base) {
    const float va = read_s16(rdram, a), vb = read_s16(rdram, b);
    return static_cast<int16_t>(static_cast<int32_t>(va + (vb - va) * fraction + static_cast<float>(base)));
}

} // namespace

RECOMP_FUNC void dbobj_handler_unset(uint8_t*, recomp_context*) {}
RECOMP_FUNC void dbobj_handler_empty(uint8_t*, recomp_context*) {}
RECOMP_FUNC void dbobj_handler_empty_b(uint8_t*, recomp_context*) {}

// This frame's coordinates are the other buffer's plus a fixed step, so the scroll adds up as the
// buffers alternate, with no counter kept. The high half of the word steps s and the low half t,
// both wrapping at 16 bits: 0x0010FFF0 adds 16 to s and takes 16 from t.
RECOMP_FUNC void texture_scroll_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t word = read_u32(rdram, object + dbobj::routine_params);
    const uint16_t ds = static_cast<uint16_t>(word >> 16), dt = static_cast<uint16_t>(word);
    const uint32_t p = parity(rdram);
    const vaddr to = frame_buffer(rdram, object, p), from = frame_buffer(rdram, object, p ^ 1);
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    if (to == 0 || from == 0 || !in_ram(to, n * dl_vertex::size) || !in_ram(from, n * dl_vertex::size)) return;
    for (uint32_t i = 0; i < n; i++) {
        const vaddr s = from + dl_vertex::size * i, d = to + dl_vertex::size * i;
        write_u16(rdram, d + 8, static_cast<uint16_t>(read_u16(rdram, s + 8) + ds));
        write_u16(rdram, d + 10, static_cast<uint16_t>(read_u16(rdram, s + 10) + dt));
    }
}

// Starts a texture scroll once. The field the morph uses as its target holds the started effect
// here, and a nonzero value there makes later ticks return at once.
RECOMP_FUNC void event_start_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (read_u32(rdram, object + ms::target) != 0) return;
    const uint32_t word = read_u32(rdram, object + dbobj::routine_params);
    const vaddr started = U32(fn::tex_scroll_add_dbobj(rdram, ctx, ptr(object), word & 0x7FFF,
                                                       static_cast<uint32_t>(static_cast<int32_t>(word) >> 15),
                                                       0xFFFFFFFFu, 0u, word >> 24, (word >> 16) & 0xFF));
    write_u32(rdram, object + ms::target, started);
    write_u32(rdram, object + dbobj::routine_params, 0);
}

// The low half of the word picks the key frame row and the high half is the speed. The stored
// position is drawn first and stepped afterwards, so the starting position is itself shown.
RECOMP_FUNC void vertex_morph_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint32_t word = read_u32(rdram, object + dbobj::routine_params);
    const KeyFrames k = key_frames(rdram, word);
    // A row without frames or data has nothing to show.
    if (k.count == 0 || k.size == 0) return;

    vaddr block = read_u32(rdram, object + ms::frames);
    if (block == 0) {
        // The frames are loaded on first use and the block is remembered on the object. If the
        // allocation fails nothing is stored, and the next tick tries again.
        block = heap::alloc(rdram, ctx, {k.size, heap::Owner::level, heap::Align::mode2});
        if (block == 0) return;
        write_u32(rdram, object + ms::frames, block);
        fn::rom_dma_read(rdram, ctx, k.start, into(block), k.size, 1u);
    }

    const int32_t position = read_s32(rdram, object + ms::position);
    const float f = static_cast<float>(position) * read_f32(rdram, md::position_scale) * static_cast<float>(k.count);
    // Clamping comes before the cast because converting an out-of-range float to an integer is
    // undefined in C++. An f of 2.25 gives frame 2 and fraction 0.25.
    int32_t frame = std::isfinite(f) ? static_cast<int32_t>(std::clamp(f, -1.0f, static_cast<float>(k.count))) : 0;
    float fraction = f - static_cast<float>(frame);
    if (frame >= static_cast<int32_t>(k.count)) {
        frame = static_cast<int32_t>(k.count) - 1;
        fraction = 1.0f;
    }
    if (frame < 0 || !std::isfinite(fraction)) {
        frame = 0;
        fraction = 0.0f;
    }
    // Rounded down to an even size so that the 16-bit reads stay aligned: 100 bytes over 3 frames
    // gives 32, not 33.
    const uint32_t frame_size = (k.size / k.count) & ~1u;
    const uint32_t n = std::min<uint32_t>(frame_size / md::key_vertex_bytes, read_u16(rdram, object + dbobj::vertex_count));
    const vaddr a = block + static_cast<uint32_t>(frame) * frame_size;
    // The last frame has no successor, so it is blended with itself and the fraction has no
    // effect.
    const vaddr b = static_cast<uint32_t>(frame) + 1 < k.count ? a + frame_size : a;
    const vaddr to = frame_buffer(rdram, object, parity(rdram));
    if (n > 0 && to != 0 && in_ram(to, n * dl_vertex::size)) {
        const int32_t x = read_s16(rdram, object + dbobj::pos), y = read_s16(rdram, object + dbobj::pos + 2),
                      z = read_s16(rdram, object + dbobj::pos + 4);
        for (uint32_t i = 0; i < n; i++) {
            const vaddr va = a + md::key_vertex_bytes * i, vb = b + md::key_vertex_bytes * i;
            const vaddr v = to + dl_vertex::size * i;
            // The object's y and z go in crosswise, as the key frames were made.
            write_u16(rdram, v + 0, static_cast<uint16_t>(blend(rdram, va, vb, fraction, x)));
            write_u16(rdram, v + 2, static_cast<uint16_t>(blend(rdram, va + 2, vb + 2, fraction, z)));
            write_u16(rdram, v + 4, static_cast<uint16_t>(blend(rdram, va + 4, vb + 4, fraction, y)));
        }
    }

    // Towards the target by the rate's size, never past it.
    const int32_t target = read_s32(rdram, object + ms::target);
    // Only the size of the rate counts, since the comparison below picks the direction. At
    // position 98 with target 100, a rate of 5 or -5 both end on 100.
    const int32_t rate = std::abs(static_cast<int32_t>(static_cast<int16_t>(word >> 16)));
    int32_t next = position;
    if (position < target) next = std::min(target, position + rate);
    else if (position > target) next = std::max(target, position - rate);
    write_u32(rdram, object + ms::position, static_cast<uint32_t>(next));
}

namespace {
// Name, game address and length in bytes: 0x15116058 plus 184 is 0x15116110, where the next
// routine begins.
const GameFunction functions[] = {
    GAME_FUNC(dbobj_handler_unset, 0x151150B0, 12),    GAME_FUNC(dbobj_handler_empty, 0x1511529C, 12),
    GAME_FUNC(dbobj_handler_empty_b, 0x15116924, 12),  GAME_FUNC(texture_scroll_update, 0x15116058, 184),
    GAME_FUNC(event_start_update, 0x15116110, 108),    GAME_FUNC(vertex_morph_update, 0x15116EA4, 1076),
};
} // namespace

extern const FunctionTable vertex_handler_functions = functions;

} // namespace game
