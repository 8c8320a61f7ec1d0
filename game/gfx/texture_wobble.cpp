/*
 * Moves the texture coordinates of chosen room vertices round a small circle. Setup walks the
 * display lists of two geometry blocks to find the run of vertices drawn with a texture, and saves
 * their original (s, t) pairs in a single heap record. Each update advances the record's phase and
 * writes saved pair plus offset back into the live vertices, so the offsets never add up. Setup
 * has to succeed before update does anything, and the count byte tells both whether a record
 * exists.
 */
#include "game/gfx/texture_wobble.h"

#include <algorithm>

#include "game/frame.h"
#include "game/gfx/asset_loader.h"
#include "game/gfx/world_pass.h"
#include "game/kernel/heap.h"
#include "game/hud/trig.h"

namespace game {

namespace tw = texture_wobble;

namespace {

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint32_t vertex_bytes = 16;
constexpr uint8_t op_end = 0xDF, op_texture_image = 0xFD, op_vertex = 0x01, op_tri1 = 0x05, op_tri2 = 0x06;

// The last form is recognised by its top four bits alone, because the low half of its opcode byte
// already holds slot bits.
bool is_triangle(uint8_t op) { return op == op_tri1 || op == op_tri2 || (op & 0xF0) == 0x10; }

// The vertex slots a triangle command draws with.
void triangle_slots(uint32_t w0, uint32_t w1, uint8_t op, uint32_t& low, uint32_t& high) {
    uint32_t slots[12];
    uint32_t n = 0;
    auto halves = [&](uint32_t w) {
        // These commands store each slot doubled, so a byte of 0x0A is slot 5.
        for (unsigned shift : {16u, 8u, 0u}) slots[n++] = ((w >> shift) & 0xFF) / 2;
    };
    if (op == op_tri1) {
        halves(w0);
    } else if (op == op_tri2) {
        halves(w0);
        halves(w1);
    } else {
        // Four triangles are packed as twelve 5-bit slots: six in w1, five in w0, and one split
        // across both words.
        for (unsigned shift : {25u, 20u, 15u, 10u, 5u, 0u}) slots[n++] = (w1 >> shift) & 0x1F;
        for (unsigned shift : {10u, 5u, 0u, 23u, 18u}) slots[n++] = (w0 >> shift) & 0x1F;
        // The split slot takes its low two bits from the top of w1 and its high three from w0: 3
        // and 5 give 3 + 4 * 5 = 23.
        slots[n++] = (w1 >> 30) + 4 * ((w0 >> 15) & 7);
    }
    low = *std::min_element(slots, slots + n);
    high = *std::max_element(slots, slots + n);
}

uint8_t op_at(uint8_t* rdram, vaddr at) { return read_u8(rdram, at); }

// Returns how many vertices the run spans and writes the address of its first vertex to first_out.
// The early exits return 0 and leave first_out at 0.
uint32_t count_vertices(uint8_t* rdram, vaddr list, uint32_t key, uint32_t skip, vaddr first_out) {
    write_u32(rdram, first_out, 0);
    // Find the texture image: the list's end (or RAM's) means none.
    vaddr at = list;
    uint32_t matches = 0;
    for (;; at += 8) {
        if (!in_ram(at, 8) || op_at(rdram, at) == op_end) return 0;
        // skip counts earlier matches to pass over: 0 takes the first command that carries key, 1
        // the second.
        if (op_at(rdram, at) == op_texture_image && read_u32(rdram, at + 4) == key && matches++ == skip) break;
    }
    // Reach the first vertex load or triangle under it.
    vaddr start = at + 8;
    int32_t images = 0;
    bool pending = false;
    for (;; start += 8) {
        if (!in_ram(start, 8) || op_at(rdram, start) == op_end) return 0;
        if (op_at(rdram, start) == op_vertex) break;
        if (is_triangle(op_at(rdram, start))) {
            // Back to the vertex load these triangles use.
            while (start > list && op_at(rdram, start) != op_vertex) {
                // images goes negative by one for each texture command passed on the way back, the
                // match included. The forward walk counts them up again, so it is 0 under the
                // wanted texture and 1 at the next change.
                if (op_at(rdram, start) == op_texture_image) images--;
                start -= 8;
            }
            if (op_at(rdram, start) != op_vertex) return 0;
            pending = true;
            break;
        }
    }
    // Collect until the texture changes after the match.
    bool loaded = false;
    uint32_t base = 0, highest = 0, first = 0;
    for (vaddr c = start; in_ram(c, 8); c += 8) {
        const uint8_t op = op_at(rdram, c);
        if (op == op_end) break;
        if (op == op_texture_image && ++images > 0) break;
        if (op == op_vertex) {
            base = read_u32(rdram, c + 4);
            // Slots are counted from the latest load, so the highest slot starts again with each
            // one.
            highest = 0;
            loaded = true;
            if (first == 0 || base < first) first = base;
        } else if (is_triangle(op)) {
            uint32_t low = 0, high = 0;
            triangle_slots(read_u32(rdram, c), read_u32(rdram, c + 4), op, low, high);
            highest = std::max(highest, high);
            if (images == 0 && pending) {
                // The load came before the texture, so its first vertices may belong to other
                // triangles. The run begins at the lowest slot of the first triangle command under
                // the texture: slot 4 moves first on by 64 bytes.
                first += 16 * low;
                pending = false;
            }
        }
    }
    write_u32(rdram, first_out, first);
    // The run ends after the highest slot used in the last load, slot n being taken as base + 16n.
    // With loads at 0x80200000 and 0x80200100 and highest slot 5, that is (96 + 256) / 16 = 22
    // vertices.
    return loaded ? ((highest + 1) * 16 + base - first) / 16 : 0;
}

// Saves the (s, t) pairs of one block's run of the texture's vertices.
void save_block(uint8_t* rdram, recomp_context* ctx, vaddr rec, uint32_t b, uint32_t asset, vaddr first_word) {
    const uint32_t k = U32(fn::dl_count_texture_vertices(rdram, ctx,
                                                         ptr(read_u32(rdram, world_pass_state::room_geometry_lists + 4 * b)),
                                                         asset, into(first_word), 0u));
    // A block without the texture keeps its zeroed saved pointer, which update takes as nothing to
    // do.
    if (k == 0) return;
    const vaddr first = read_u32(rdram, first_word);
    write_u8(rdram, rec + tw::counts + b, static_cast<uint8_t>(k));
    // The run is kept as an index, not an address, so update can apply it to the block's current
    // vertex pointer. Index and count have one byte each, which holds up to 255.
    write_u8(rdram, rec + tw::firsts + b,
             static_cast<uint8_t>((first - read_u32(rdram, room_geometry_vertices + 4 * b)) / vertex_bytes));
    const vaddr pairs = heap::alloc(rdram, ctx, {4 * k, heap::Owner::level});
    write_u32(rdram, rec + tw::saved + 4 * b, pairs);
    // s and t are adjacent halfwords at vertex offset 8, so one word copies both.
    for (uint32_t j = 0; j < k; j++) write_u32(rdram, pairs + 4 * j, read_u32(rdram, first + vertex_bytes * j + 8));
}

} // namespace

RECOMP_FUNC void dl_count_texture_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr list = U32(ctx->r4), first_out = U32(ctx->r6);
    const uint32_t n = U32(ctx->r5), skip = U32(ctx->r7);
    StackFrame frame(rdram, ctx, 0x20);
    fn::asset_load_inflate(rdram, ctx, n, into(frame.at(0x18)), 3u, 0u);
    // An asset number outside the table gets NULL_ASSET as its key instead of a read past the
    // table's end.
    const uint32_t key = n < assets::asset_count ? read_u32(rdram, assets::texture_slot_keys + 4 * n) : assets::NULL_ASSET;
    ctx->r2 = count_vertices(rdram, list, key, skip, first_out);
}

RECOMP_FUNC void texture_wobble_setup(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t asset = U32(ctx->r4);
    const uint8_t paused = static_cast<uint8_t>(ctx->r5);
    const uint16_t speed = static_cast<uint16_t>(ctx->r6), amplitude = static_cast<uint16_t>(ctx->r7);
    // There is one record at most: while it exists, a further call returns 0 and changes nothing.
    if (read_u8(rdram, texture_wobble_count) != 0) {
        ctx->r2 = 0;
        return;
    }
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr rec = heap::alloc(rdram, ctx, {tw::size, heap::Owner::level});
    // Zeroing gives a phase of 0 and null saved pointers, which save_block fills only for a block
    // where it finds vertices.
    for (uint32_t i = 0; i < tw::size; i += 4) write_u32(rdram, rec + i, 0);
    write_u32(rdram, texture_wobble_records, rec);
    write_u8(rdram, texture_wobble_count, 1);
    write_u8(rdram, rec + tw::paused, paused);
    write_u16(rdram, rec + tw::speed, speed);
    write_u16(rdram, rec + tw::amplitude, amplitude);
    save_block(rdram, ctx, rec, 0, asset, frame.at(0x18));
    save_block(rdram, ctx, rec, 1, read_u32(rdram, wobble_block1_texture), frame.at(0x18));
    ctx->r2 = reg_of(rec);
}

RECOMP_FUNC void texture_wobble_update(uint8_t* rdram, recomp_context* ctx) {
    if (read_u8(rdram, texture_wobble_count) == 0) return;
    const vaddr rec = read_u32(rdram, texture_wobble_records);
    if (read_u8(rdram, rec + tw::paused) != 0) return;
    // The phase wraps at 16 bits: 65000 with speed 300 and 2 ticks makes 65600, stored as 64.
    const uint16_t phase = static_cast<uint16_t>(
        read_u16(rdram, rec + tw::phase) + read_u16(rdram, rec + tw::speed) * read_u32(rdram, frame_ticks));
    write_u16(rdram, rec + tw::phase, phase);
    const float a = static_cast<float>(phase) * read_f32(rdram, wobble_phase_to_angle);
    const float amplitude = static_cast<float>(read_u16(rdram, rec + tw::amplitude));
    // Sine for s and cosine for t trace a circle. At phase 0 and amplitude 32 the offsets are 0
    // and 32.
    const int16_t ds = static_cast<int16_t>(trunc_w_s(amplitude * fn::sinf(rdram, ctx, a)));
    const int16_t dt = static_cast<int16_t>(trunc_w_s(amplitude * fn::cosf(rdram, ctx, a)));
    for (uint32_t b = 0; b < 2; b++) {
        const vaddr pairs = read_u32(rdram, rec + tw::saved + 4 * b);
        if (pairs == 0) continue;
        const vaddr first = read_u32(rdram, room_geometry_vertices + 4 * b) + vertex_bytes * read_u8(rdram, rec + tw::firsts + b);
        for (uint32_t j = 0; j < read_u8(rdram, rec + tw::counts + b); j++) {
            write_u16(rdram, first + vertex_bytes * j + 8, static_cast<uint16_t>(read_s16(rdram, pairs + 4 * j) + ds));
            write_u16(rdram, first + vertex_bytes * j + 10, static_cast<uint16_t>(read_s16(rdram, pairs + 4 * j + 2) + dt));
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dl_count_texture_vertices, 0x1510BF60, 0),
    GAME_FUNC(texture_wobble_setup, 0x1510C4AC, 0),
    GAME_FUNC(texture_wobble_update, 0x1510C8A8, 0),
};
} // namespace

extern const FunctionTable texture_wobble_functions = functions;

} // namespace game
