/*
 * Splits a mesh into the pieces that stand away from its vertical axis and bends them on each
 * update, swaying by default and leaning when the first player's character comes near.
 * mesh_pieces_prepare runs once per object: it floods connected vertices into numbered pieces,
 * turns each piece towards +z and replaces its number with a packed mark. folding_pieces_update
 * then tilts the marked vertices, turns them back to their bearing and writes world positions to a
 * vertex buffer. The marks and turned positions are kept in the source vertices themselves, so
 * preparing a mesh changes it for good.
 */
#include "game/setpieces/leaning_mesh.h"

#include <vector>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/handler_fields.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"
#include "game/kernel/segment_library.h"
#include "game/characters/character_services.h"

namespace game {

namespace {

namespace ld = leaning_mesh_data;
namespace at = setpiece_at;

constexpr uint32_t vertex_bytes = 16;

// A view onto game memory, not a copy, so writes to the vertices show in later reads. mesh_of sets
// count to 0 when the vertex range is outside RAM, which turns loops over the mesh into no-ops.
struct Mesh {
    uint8_t* rdram;
    vaddr source;
    uint32_t count;
    vaddr list;

    vaddr vertex(uint32_t i) const { return source + vertex_bytes * i; }
    int32_t x(uint32_t i) const { return read_s16(rdram, vertex(i)); }
    int32_t y(uint32_t i) const { return read_s16(rdram, vertex(i) + 2); }
    int32_t z(uint32_t i) const { return read_s16(rdram, vertex(i) + 4); }
    uint16_t mark(uint32_t i) const { return read_u16(rdram, vertex(i) + 6); }
    void mark(uint32_t i, uint32_t m) const { write_u16(rdram, vertex(i) + 6, static_cast<uint16_t>(m)); }
    bool outside(uint32_t i, int32_t r2) const {
        // The distance is measured from the vertical axis, ignoring y. 64-bit sums are needed
        // because two squares of -32768 add up to 2^31, one more than an int32_t can hold.
        const int64_t d = int64_t{x(i)} * x(i) + int64_t{z(i)} * z(i);
        return d > r2;
    }
};

Mesh mesh_of(uint8_t* rdram, vaddr object) {
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr source = read_u32(rdram, object + dbobj::source_vertices);
    return {rdram, source, in_ram(source, n * vertex_bytes) ? n : 0, read_u32(rdram, object + dbobj::display_list)};
}

// The triangles of the display list in walk order with their vertex numbers
// resolved against the last vertex load, and the vertex positions, read once:
// the flood revisits the list for every vertex it marks, and only the marks
// change while it runs.
struct Triangles {
    std::vector<int16_t> x, y, z;
    std::vector<uint32_t> tri;  // three vertex numbers per triangle
};

Triangles triangles_of(const Mesh& m) {
    Triangles t;
    t.x.resize(m.count);
    t.y.resize(m.count);
    t.z.resize(m.count);
    for (uint32_t i = 0; i < m.count; i++) {
        t.x[i] = static_cast<int16_t>(m.x(i));
        t.y[i] = static_cast<int16_t>(m.y(i));
        t.z[i] = static_cast<int16_t>(m.z(i));
    }
    uint32_t base = 0;
    for (uint32_t c = 0; c < ld::command_cap; c++) {
        const vaddr at = m.list + 8 * c;
        // The walk ends at command 0xDF, or at the edge of RAM or the command cap if that command
        // never turns up.
        if (!in_ram(at, 8) || read_u8(m.rdram, at) == 0xDF) break;
        const uint8_t op = read_u8(m.rdram, at);
        const uint32_t w1 = read_u32(m.rdram, at + 4);
        if (op == 0x01) {
            // The low 24 bits are taken as a byte offset into the vertex array, so 0x40 gives base
            // 4.
            base = (w1 & 0xFFFFFF) / 16;
        } else if (op == 0x05) {
            // Each byte holds ten times a vertex slot: 20 with base 4 means vertex 6. The lowest
            // byte comes first, and this order decides which vertex the flood visits first.
            for (uint32_t k = 0; k < 3; k++) t.tri.push_back(base + ((w1 >> (8 * k)) & 0xFF) / 10);
        }
    }
    return t;
}

// One level of the flood: the reference position, the triangle the walk
// stands at, and which of its vertices is looked at next (0: none yet).
struct FloodFrame {
    int16_t rx, ry, rz;
    uint32_t triangle;
    uint32_t next;
};

// The flood as the game's recursion runs it, with an explicit stack so deep
// meshes cannot exhaust the native one: a vertex found joins the piece and
// is flooded from before the next vertex of the same triangle is looked at.
// Vertex numbers past the mesh match nothing and are never marked.
void flood(const Mesh& m, const Triangles& t, int16_t rx, int16_t ry, int16_t rz, int32_t r2, uint16_t mark) {
    if (m.count == 0) return;
    const uint32_t triangles = static_cast<uint32_t>(t.tri.size() / 3);
    const auto outside = [&](uint32_t v) { return int64_t{t.x[v]} * t.x[v] + int64_t{t.z[v]} * t.z[v] > r2; };
    std::vector<FloodFrame> stack;
    stack.push_back({rx, ry, rz, 0, 0});
    while (!stack.empty()) {
        FloodFrame& f = stack.back();
        if (f.next == 0) {
            // Find the next triangle touching the reference; its first touching vertex takes the mark.
            bool touches = false;
            for (; f.triangle < triangles && !touches; f.triangle++) {
                for (uint32_t k = 0; k < 3; k++) {
                    const uint32_t v = t.tri[3 * f.triangle + k];
                    if (v < m.count && t.x[v] == f.rx && t.y[v] == f.ry && t.z[v] == f.rz) {
                        // This vertex takes the mark without a test, even if it already had one.
                        m.mark(v, mark);
                        touches = true;
                        break;
                    }
                }
            }
            if (!touches) {
                stack.pop_back();
                continue;
            }
            // The loop's increment ran once more after the match, so step back to the triangle
            // that touches.
            f.triangle--;
            f.next = 1;
        }
        const uint32_t v = t.tri[3 * f.triangle + f.next - 1];
        // The frame advances before any push, so it resumes at the following vertex once the
        // deeper levels are done.
        if (++f.next > 3) {
            f.next = 0;
            f.triangle++;
        }
        if (v < m.count && m.mark(v) == 0 && outside(v)) {
            m.mark(v, mark);
            stack.push_back({t.x[v], t.y[v], t.z[v], 0, 0});  // may move the vector: f is not used after this
        }
    }
}

using setpieces::byte_cos;
using setpieces::byte_sin;

uint32_t random_word(uint8_t* rdram, recomp_context* ctx) { return U32(fn::util_random(rdram, ctx)); }

} // namespace

// r5 points at the three 16-bit coordinates to flood from, r6 is the squared radius and r7 the
// mark. The triangle list is rebuilt on each call.
RECOMP_FUNC void mesh_piece_flood(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), reference = U32(ctx->r5);
    if (!in_ram(reference, 6)) return;
    const Mesh m = mesh_of(rdram, object);
    flood(m, triangles_of(m), read_s16(rdram, reference), read_s16(rdram, reference + 2), read_s16(rdram, reference + 4),
          S32(ctx->r6), static_cast<uint16_t>(U32(ctx->r7)));
}

RECOMP_FUNC void mesh_pieces_prepare(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const uint16_t group = read_u16(rdram, object + dbobj::model_id);
    // A squared radius: 20 units for groups 33 and 34, otherwise 10. Vertices within it keep mark
    // 0 and stay rigid.
    const int32_t r2 = group == 33 || group == 34 ? 400 : 100;
    write_u32(rdram, object + ld::prepared, 1);
    const Mesh m = mesh_of(rdram, object);

    uint32_t pieces = 0;
    // Once the cap is reached, the remaining vertices also keep mark 0 and do not bend.
    for (uint32_t i = 0; i < m.count && pieces < ld::piece_cap; i++) {
        if (m.mark(i) != 0 || !m.outside(i, r2)) continue;
        const uint16_t p = static_cast<uint16_t>(++pieces);
        m.mark(i, p);
        fn::mesh_piece_flood(rdram, ctx, ptr(object), ptr(m.vertex(i)), r2, p);
    }

    const float factor = read_f32(rdram, ld::bearing_factor);
    // Piece numbers and final marks share one field, so pieces are finished from the highest
    // number down, and only when b is greater than p. A new mark then cannot equal a number still
    // to come. For piece 5 with b = 3 the mark would be 3, and piece 3 would later pick up its
    // vertices, so piece 5 is left as it is.
    for (uint32_t p = pieces; p >= 1; p--) {
        int32_t sx = 0, sz = 0;
        for (uint32_t i = 0; i < m.count; i++) {
            if (m.mark(i) == p) {
                sx += m.x(i);
                sz += m.z(i);
            }
        }
        // The sums give the piece's average direction from the axis; when both are 0 there is no
        // bearing to take.
        if (sx == 0 && sz == 0) continue;
        const float bearing = fn::atan2f_positive(rdram, ctx, static_cast<float>(sx), static_cast<float>(sz));
        const uint32_t b = U32(setpieces::trunc(bearing * factor)) & 0xFF;
        if (b <= p) continue;
        // A full turn is 256 steps. Turning by the remainder brings the bearing to 0, so one tilt
        // formula in the y-z plane fits every turned piece.
        const uint32_t turn = (256 - b) & 0xFF;
        const float sn = byte_sin(rdram, ctx, turn), cs = byte_cos(rdram, ctx, turn);
        // The low byte keeps the bearing and the next two bits a class from 0 to 3. Piece 6 with
        // bearing 64 gets 1 * 256 + 64 = 320.
        const uint32_t mark = ((p - 1) & 3) * 256 + b;
        for (uint32_t i = 0; i < m.count; i++) {
            if (m.mark(i) != p) continue;
            const float x = static_cast<float>(m.x(i)), z = static_cast<float>(m.z(i));
            write_u16(rdram, m.vertex(i), static_cast<uint16_t>(setpieces::trunc(x * cs + z * sn)));
            write_u16(rdram, m.vertex(i) + 4, static_cast<uint16_t>(setpieces::trunc(z * cs - x * sn)));
            m.mark(i, mark);
        }
    }
}

RECOMP_FUNC void folding_pieces_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const setpieces::Object o{rdram, object};
    const float px = o.s16(dbobj::pos), py = o.s16(dbobj::pos + 2), pz = o.s16(dbobj::pos + 4);
    const float sx = o.f32(dbobj::scale), sy = o.f32(dbobj::scale + 4), sz = o.f32(dbobj::scale + 8);
    const uint32_t yaw = U32(setpieces::trunc(o.f32(dbobj::angles + 4) * read_f32(rdram, ld::yaw_factor)));
    const vaddr out = o.u32(dbobj::vertex_buffers + 4 * (read_u8(rdram, at::frame_parity) != 0 ? 1 : 0));
    if (o.s32(ld::prepared) == 0) fn::mesh_pieces_prepare(rdram, ctx, into(object));

    int32_t n = o.s32(ld::counter);
    float f = o.f32(ld::phase);
    const float dt = read_f32(rdram, at::frame_time);
    const bool leaning = n >= ld::lean_base;
    if (leaning) {
        // While leaning, the phase is the tilt itself and eases towards n - lean_base; while
        // swaying it is running time.
        f += (static_cast<float>(n - ld::lean_base) - f) * read_f32(rdram, ld::ease_rate) * dt;
        // A held lean never counts down here. Any other loses 1 per call, and on reaching
        // lean_base the piece goes back to swaying from phase 0.
        if (n != ld::lean_held && --n == ld::lean_base) {
            n = 0;
            f = 0.0f;
        }
    } else {
        const uint32_t r = random_word(rdram, ctx);
        // Time advances at a random rate of 5 to 10 256ths, scaled by the frame time, which keeps
        // the sway from looking mechanical.
        f += (0.01953125f + 0.00390625f * static_cast<float>(r % 6)) * dt;
        n -= static_cast<int32_t>(random_word(rdram, ctx) % 3);
        // Half of n is the angle of the sway's strength. 236 and 20 give 118 and 10, which have
        // the same sine, so the strength does not jump when the count wraps.
        if (n < 20) n = 236;
    }

    float tsin[4], tcos[4];
    for (uint32_t k = 0; k < 4; k++) {
        uint32_t t;
        if (leaning) {
            t = static_cast<uint32_t>(trunc_w_s(f)) & 0xFF;
        } else {
            // Each class starts later than the one before it and rests at a tilt of 5 until its
            // own time comes.
            const float q = f * read_f32(rdram, ld::sway_rate) - static_cast<float>(k) * read_f32(rdram, ld::class_offset);
            if (q <= 0.0f) {
                t = 5;
            } else {
                const float amp = byte_sin(rdram, ctx, (U32(n) >> 1) & 0xFF);
                const float s = fn::sinf(rdram, ctx, q);
                // The tilt swings around 5 and stays between 3 and 7 steps of a 256-step turn.
                t = static_cast<uint32_t>(trunc_w_s(5.0f + 2.0f * amp * s)) & 0xFF;
            }
        }
        tsin[k] = byte_sin(rdram, ctx, t);
        tcos[k] = byte_cos(rdram, ctx, t);
    }

    if (n != ld::lean_held) {
        const vaddr c = U32(fn::char_of_player(rdram, ctx, 0));
        if (c != 0 && in_ram(c, character_record::size)) {
            const float dx = read_f32(rdram, c + 0x14) - px, dy = read_f32(rdram, c + 0x18) - py,
                        dz = read_f32(rdram, c + 0x1C) - pz;
            // The count is set again on each call within reach, so a release starts running out
            // only after the character has left. Once the lean is held, this test is skipped and
            // nothing here ends it.
            if (dx * dx + dy * dy + dz * dz < ld::reach_squared) {
                const vaddr ps = read_u32(rdram, c + 0x31C);
                n = ps != 0 && in_ram(ps, 0x58) && read_u8(rdram, ps + 0x57) == 1 ? ld::lean_held : ld::lean_release;
            }
        }
    }
    // Stored before the buffer check, so the motion keeps its time even when no vertices can be
    // written.
    o.u32(ld::counter, U32(n));
    o.f32(ld::phase, f);

    const Mesh m = mesh_of(rdram, object);
    if (m.count == 0 || !in_ram(out, m.count * vertex_bytes)) return;
    for (uint32_t i = 0; i < m.count; i++) {
        const float x = static_cast<float>(m.x(i)), y = static_cast<float>(m.y(i)), z = static_cast<float>(m.z(i));
        const uint32_t mark = m.mark(i);
        float wx = x, wh = y, wz = z;
        if (mark != 0) {
            // Keeping the low byte drops the class bits: mark 320 with yaw 16 gives bearing 80 and
            // class 1.
            const uint32_t beta = (mark + yaw) & 0xFF, k = (mark >> 8) & 3;
            float r = y * tsin[k] + z * tcos[k];
            wh = y * tcos[k] - z * tsin[k];
            // A point that would sink below height 1 is pushed outwards by the amount it lost, as
            // if the piece lay along the floor. With r = 30 and wh = -4 it ends at r = 34, wh = 1.
            if (wh < 1.0f) {
                r -= wh;
                wh = 1.0f;
            }
            const float bs = byte_sin(rdram, ctx, beta), bc = byte_cos(rdram, ctx, beta);
            wx = x * bc + r * bs;
            wz = r * bc - x * bs;
        }
        // Only the position is written; the other 10 bytes of each output vertex are left as they
        // are.
        const vaddr v = out + vertex_bytes * i;
        write_u16(rdram, v, static_cast<uint16_t>(setpieces::trunc(wx * sx + px)));
        write_u16(rdram, v + 2, static_cast<uint16_t>(setpieces::trunc(wh * sy + py)));
        write_u16(rdram, v + 4, static_cast<uint16_t>(setpieces::trunc(wz * sz + pz)));
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(mesh_piece_flood, 0x151194D4, 512),
    GAME_FUNC(mesh_pieces_prepare, 0x151196D4, 612),
    GAME_FUNC(folding_pieces_update, 0x15119938, 1672),
};
} // namespace

extern const FunctionTable leaning_mesh_functions = functions;

} // namespace game
