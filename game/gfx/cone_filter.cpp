/*
 * Copies a display list while dropping triangles that the view cone cannot show. The vertices of a
 * vertex load are classified into small records in RAM, and a later triangle command looks up its
 * three slots there and is kept or skipped. Vertex and block loads that no kept triangle follows
 * can be taken back or blanked on the way. dl_copy_cull_triangles sets up the registers and enters
 * the loop; the other routines enter the same loop at a given step, from the registers alone. Each
 * entry closes the frame and returns the end of the output.
 */
#include "game/gfx/cone_filter.h"

#include <algorithm>
#include <cmath>

#include "game/frame.h"
#include "game/gfx/display_list_reader.h"
#include "game/gfx/view_setup.h"
#include "game/modes/frame_lists.h"
#include "game/kit.h"
#include "routine_frame.h"

namespace game {

using namespace routine_frame;

namespace {

constexpr Layout cull_frame{0x88, 0x10, 0x50, 0x58};
constexpr uint8_t load_block = 0xF3;

// Whether the command before `out` may be taken back: not when `out` starts
// a frame list (the command before it is not this list's).
bool may_take_back(uint8_t* rdram, vaddr out) {
    // The two frame lists are taken to lie side by side, so the distance between their starts is
    // the size of one. With an end of 0x2000 and a size of 0x1000, an output of 0x1000 gives false
    // and 0x1008 gives true.
    const vaddr end = frame_list_end(rdram, out);
    if (end == 0) return true;
    const vaddr a = read_u32(rdram, frame_data::frame_display_lists), b = read_u32(rdram, frame_data::frame_display_lists + 4);
    const uint32_t size = a < b ? b - a : a - b;
    return out - 8 >= end - size;
}

// The loop's whole state, with the register that holds each value at an entry. The order of the
// fields must match the initializer in load, which fills them by position.
struct Cull {
    uint8_t* rdram;
    vaddr src;          // s0
    vaddr out;          // a1
    vaddr block;        // s1
    uint32_t bias;      // s2
    float m0, m4, m8, m12, m2, m6, m10, m14, cone;
    uint32_t w0, w1;    // t0, t1
    vaddr vertex;       // t2
    uint32_t left;      // t3
    vaddr record;       // t4
    uint8_t flags[3];   // t5-t7

    enum class At { next, keep, copy, classify, store, end };

    static Cull load(uint8_t* rdram, const recomp_context* ctx) {
        return {rdram, U32(ctx->r16), U32(ctx->r5), U32(ctx->r17), U32(ctx->r18),
                ctx->f20.fl, ctx->f22.fl, ctx->f24.fl, ctx->f26.fl, ctx->f2.fl, ctx->f4.fl, ctx->f6.fl, ctx->f8.fl,
                ctx->f28.fl, U32(ctx->r8), U32(ctx->r9), U32(ctx->r10), U32(ctx->r11), U32(ctx->r12),
                {static_cast<uint8_t>(ctx->r13), static_cast<uint8_t>(ctx->r14), static_cast<uint8_t>(ctx->r15)}};
    }

    // Writes at the output, never past the frame list's end; false when
    // the command did not fit.
    bool write(uint32_t a, uint32_t b) {
        FrameListWriter w(rdram, out);
        w.put(a, b);
        const bool written = w.position() != out;
        out = w.position();
        return written;
    }

    uint8_t record_byte(uint32_t slot, uint32_t k) const { return read_u8(rdram, cone_vertex_flags + 4 * slot + k); }

    // A triangle fails when all its vertices are behind, or when all are outside the cone on the
    // same side of the eye. The vertex in front need not be the one inside. Outside the cone, a
    // negative count of 1 or 2 means that the triangle crosses from one side to the other and may
    // fill the view.
    bool passes() const {
        dl_read::SlotTriple t[4];
        dl_read::triangle_slots(w0, w1, t);
        uint32_t front = 0, inside = 0, negative = 0;
        for (const uint8_t slot : t[0]) {
            negative += record_byte(slot, 0);
            inside += record_byte(slot, 1);
            front += record_byte(slot, 2);
        }
        // In front, and inside the cone or spanning the eye's vertical plane.
        return front != 0 && (inside != 0 || (negative != 0 && negative != 3));
    }

    // Only view x and z are worked out, so height plays no part in the test. With a cone of 1, a
    // vertex at x = -5, z = -3 gets the flags 1, 0, 1: left of the eye, outside since 3 is not
    // above 5, and in front.
    void classify() {
        const auto v = dl_read::vertex_at(rdram, vertex);
        const float X = v[0], Y = v[1], Z = v[2];
        const float x = ((m0 * X + m4 * Y) + m8 * Z) + m12;
        const float z = ((m2 * X + m6 * Y) + m10 * Z) + m14;
        flags[0] = std::signbit(x) ? 1 : 0;
        flags[1] = std::fabs(z) > cone * std::fabs(x) ? 1 : 0;
        flags[2] = z < 0.0f ? 1 : 0;
    }

    void run(At at) {
        while (at != At::end) {
            switch (at) {
            case At::next: {
                if (!in_ram(src, 8)) {
                    at = At::end;
                    continue;
                }
                w0 = read_u32(rdram, src), w1 = read_u32(rdram, src + 4);
                const uint8_t opcode = static_cast<uint8_t>(w0 >> 24);
                // The end command is not copied; the caller gets the position where it would go.
                if (opcode == dl_read::op::end) {
                    at = At::end;
                    continue;
                }
                if (opcode == dl_read::op::triangle) {
                    at = passes() ? At::keep : At::next;
                    if (at == At::next) src += 8;
                    continue;
                }
                if (opcode == dl_read::op::vertex) {
                    // The load before it found no triangle: this one takes
                    // its place.
                    if (may_take_back(rdram, out) && read_u8(rdram, out - 8) == dl_read::op::vertex) out -= 8;
                    // One record per slot the load fills; slots past 31 have
                    // none.
                    const dl_read::VertexLoad load = dl_read::vertex_load(w0);
                    // A load may start below slot 0. With first = -2 and count = 5, slots 0 to 2
                    // are classified, and the vertex address skips two vertices, 32 bytes. The
                    // bias is added just for reading here; the copied command keeps its own
                    // address.
                    const int32_t first = std::max(load.first, 0);
                    const int32_t last = std::min<int32_t>(load.first + static_cast<int32_t>(load.count), dl_read::vertex_slots);
                    left = last > first ? static_cast<uint32_t>(last - first) : 0;
                    vertex = w1 + bias + 16 * static_cast<uint32_t>(first - load.first);
                    record = cone_vertex_flags + 4 * static_cast<uint32_t>(first);
                    at = At::classify;
                    continue;
                }
                if (opcode == load_block) {
                    // `block` is the last copied block load with no kept triangle after it. A
                    // second load makes that one useless, so it is overwritten with zeros, which
                    // keeps the commands behind it in place.
                    if (block != 0) write_u64(rdram, block, 0);
                    const vaddr at_block = out;
                    block = write(w0, w1) ? at_block : 0;
                    src += 8;
                    continue;
                }
                at = At::copy;
                continue;
            }
            case At::keep:
                // The triangle uses the last block load, so a later one must not blank it.
                block = 0;
                write(w0, w1);
                break;
            case At::copy:
                write(w0, w1);
                break;
            case At::classify:
                // The vertex command itself goes out after its last vertex is classified, or at
                // once if it fills no slot.
                if (left == 0) {
                    write(w0, w1);
                    break;
                }
                classify();
                at = At::store;
                continue;
            case At::store:
                for (uint32_t k = 0; k < 3; k++) write_u8(rdram, record + k, flags[k]);
                record += 4;
                vertex += 16;
                left--;
                at = At::classify;
                continue;
            case At::end:
                continue;
            }
            src += 8;
            at = At::next;
        }
    }
};

// Expects the frame to be open with the same layout, as dl_copy_cull_triangles leaves it. The
// result is set after the close, from the loop's own copy of the output position.
void cull_entry(uint8_t* rdram, recomp_context* ctx, Cull::At at) {
    Cull c = Cull::load(rdram, ctx);
    c.run(at);
    close(rdram, ctx, cull_frame);
    ctx->r2 = reg_of(c.out);
}

} // namespace

RECOMP_FUNC void dl_copy_cull_triangles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr matrix = U32(ctx->r6);
    const uint32_t bias = arg_word(rdram, ctx, 5);
    open(rdram, ctx, cull_frame);
    auto m = [&](uint32_t i) { return read_f32(rdram, matrix + 4 * i); };
    // Elements 0, 4, 8, 12 give view x and 2, 6, 10, 14 give view z. The output position stays in
    // r5, where Cull::load looks for it. The frame opened here is closed by the entry called at
    // the end.
    ctx->f20.fl = m(0), ctx->f22.fl = m(4), ctx->f24.fl = m(8), ctx->f26.fl = m(12);
    ctx->f2.fl = m(2), ctx->f4.fl = m(6), ctx->f6.fl = m(10), ctx->f8.fl = m(14);
    ctx->f28.fl = read_f32(rdram, view_cone_x);
    ctx->r16 = ctx->r4;
    ctx->r17 = 0;
    ctx->r18 = bias;
    fn::cull_next_command(rdram, ctx);
}

RECOMP_FUNC void cull_next_command(uint8_t* rdram, recomp_context* ctx) { cull_entry(rdram, ctx, Cull::At::next); }
RECOMP_FUNC void cull_keep_triangle(uint8_t* rdram, recomp_context* ctx) { cull_entry(rdram, ctx, Cull::At::keep); }
RECOMP_FUNC void cull_copy_command(uint8_t* rdram, recomp_context* ctx) { cull_entry(rdram, ctx, Cull::At::copy); }
RECOMP_FUNC void cull_classify_vertex(uint8_t* rdram, recomp_context* ctx) { cull_entry(rdram, ctx, Cull::At::classify); }
RECOMP_FUNC void cull_classify_store(uint8_t* rdram, recomp_context* ctx) { cull_entry(rdram, ctx, Cull::At::store); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dl_copy_cull_triangles, 0x150A50C0, 0),
    GAME_FUNC(cull_keep_triangle, 0x150A515C, 0),
    GAME_FUNC(cull_next_command, 0x150A5174, 0),
    GAME_FUNC(cull_copy_command, 0x150A5198, 0),
    GAME_FUNC(cull_classify_vertex, 0x150A525C, 0),
    GAME_FUNC(cull_classify_store, 0x150A52F4, 0),
};
} // namespace

extern const FunctionTable cone_filter_functions = functions;

} // namespace game
