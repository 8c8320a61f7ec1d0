/*
 * Unpacks run-length coded glyphs from ROM into header and image areas in game memory. The loader
 * looks up where a set starts and ends, reads it whole into a temporary heap block, walks the
 * records and hands each to the decoder with a running glyph number. The decoder writes a
 * four-byte header and a zero-padded image into slots chosen by set and glyph number.
 */
#include "game/framework/font_glyphs.h"

#include <cstdio>

#include "game/frame.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/heap.h"
#include "game/kit.h"

namespace game {

using namespace font_glyph_data;

namespace {

constexpr uint32_t record_header = 8;
constexpr uint32_t min_record = 16;

// The length is big-endian in bytes 4 to 7 and counts from the start of the record, header
// included, because the loader adds it to the record's address.
uint32_t record_length(uint8_t* rdram, vaddr record) {
    uint32_t length = 0;
    for (uint32_t i = 0; i < 4; i++) length = (length << 8) | read_u8(rdram, record + 4 + i);
    return length;
}

} // namespace

RECOMP_FUNC void font_glyphs_load(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t set = static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r4)));
    const uint32_t start = read_u32(rdram, set_ranges + 8 * set);
    const uint32_t end = read_u32(rdram, set_ranges + 8 * set + 4);
    const uint32_t size = end - start;
    // The set is read into one fixed block: a set that does not fit is not
    // loaded rather than written past the block.
    if (end < start || size > read_block_size) {
        std::fprintf(stderr, "[game] font set %d: %u bytes of glyphs, more than the %u-byte block; not loaded\n",
                     static_cast<int32_t>(set), size, read_block_size);
        return;
    }
    StackFrame frame(rdram, ctx, 32);
    const vaddr block = heap::alloc(rdram, ctx, {read_block_size, heap::Owner::level, heap::Align::mode2, heap::Direction::highest});
    fn::rom_dma_read(rdram, ctx, start, into(block), size, 1u);
    const vaddr limit = block + size;
    uint32_t glyph = 0;
    // A tail shorter than 16 bytes is ignored. The glyph number goes up even when the decoder
    // refuses a record, which keeps the later glyphs in their own slots.
    for (vaddr record = block; record + (min_record - 1) < limit; glyph++) {
        fn::font_glyph_decode(rdram, ctx, ptr(record), glyph, set);
        const uint32_t length = record_length(rdram, record);
        // A record that does not advance would be decoded for ever.
        if (length == 0 || length > limit - record) break;
        record += length;
    }
    heap::free(rdram, ctx, block);
}

RECOMP_FUNC void font_glyph_decode(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const uint32_t glyph = U32(ctx->r5);
    const uint32_t set = U32(ctx->r6);
    const uint32_t w = static_cast<uint8_t>(read_u8(rdram, record) + 1);
    const uint32_t h = static_cast<uint8_t>(read_u8(rdram, record + 1) + 1);
    // Rows are padded to a multiple of 8 bytes, so w = 9 gives 16. With w and h both 12, the 14
    // rows of 16 bytes fill the 224 exactly.
    const uint32_t stride = (w + 7) & 0xFFF8;
    // A glyph's image has 224 bytes: a larger one would run into the next.
    if ((h + 2) * stride > image_size) {
        std::fprintf(stderr, "[game] font set %u glyph %u: %u x %u does not fit its image; not decoded\n", set, glyph, w, h);
        return;
    }
    const vaddr header = read_u32(rdram, header_areas + 4 * set) + 4 * glyph;
    write_u8(rdram, header, static_cast<uint8_t>(w));
    write_u8(rdram, header + 1, static_cast<uint8_t>(h));
    write_u8(rdram, header + 2, read_u8(rdram, record + 2));
    write_u8(rdram, header + 3, read_u8(rdram, record + 3));
    const vaddr image = read_u32(rdram, image_areas + 4 * set) + image_size * glyph;
    for (uint32_t c = 0; c < w; c++) write_u8(rdram, image + c, 0);
    vaddr data = record + record_header;
    for (uint32_t r = 1; r <= h; r++) {
        // Odd rows have the two 4-byte halves of every 8 bytes exchanged, as the RDP's texture
        // memory expects of odd lines. Column 1 lands at byte 5, column 6 at byte 2.
        const uint32_t swap = (r & 1) != 0 ? 4 : 0;
        const vaddr row = image + r * stride;
        write_u8(rdram, row + swap, 0);
        uint32_t c = 1;
        while (c < w) {
            // The high nibble is the texel value and the low nibble the length less one: 0x93
            // gives four texels of 0x90. Column 0 stays blank, and a run never carries over into
            // the next row.
            const uint8_t run = read_u8(rdram, data++);
            const uint32_t length = (run & 0x0F) + 1u;
            // Texels of a run past the row's end are not kept.
            for (uint32_t t = c; t < c + length && t < stride; t++) write_u8(rdram, row + (t ^ swap), run & 0xF0);
            c += length;
        }
        for (; c < stride; c++) write_u8(rdram, row + (c ^ swap), 0);
    }
    for (uint32_t c = 0; c < stride; c++) write_u8(rdram, image + (h + 1) * stride + c, 0);
}

RECOMP_FUNC void text_flag_clear(uint8_t* rdram, recomp_context* ctx) {
    write_u8(rdram, text_flag, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(text_flag_clear, 0x15015910, 0),
    GAME_FUNC(font_glyphs_load, 0x15015920, 0),
    GAME_FUNC(font_glyph_decode, 0x15015A38, 0),
};
} // namespace

extern const FunctionTable font_glyph_functions = functions;

} // namespace game
