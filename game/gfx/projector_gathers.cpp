/*
 * Gathers collision triangles that may lie inside a projector's view and writes a record of three
 * projected corners for each one that passes. The world gather walks a bit mask and the object
 * gather a list of object ids, and both use the same triangle tests. Between entries the state
 * lives in the s registers and f16 to f31. An outer entry opens the frame and fills them, then an
 * internal entry copies them into a Gather, runs to the end, closes the frame and returns the end
 * of the records in r2. The internal entries therefore need the frame already open.
 */
#include "game/gfx/projector_gathers.h"

#include <cmath>

#include "game/collision/world.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/display_list_reader.h"
#include "game/kit.h"
#include "routine_frame.h"

namespace game {

using namespace routine_frame;
using namespace projector;

namespace {

// The saved areas meet without gaps: eight s registers from 0x10 to 0x50, ra up to 0x58, then six
// float doublewords up to 0x88, which is the whole frame.
constexpr Layout gather_frame{0x88, 0x10, 0x50, 0x58};

struct Projected {
    float px, py, pz;
    uint32_t code;
};

// The projector as projector_vertex_code finds it in float registers.
struct ProjectorRegs {
    float m[12];  // m0 m1 m2 m4 m5 m6 m8 m9 m10 m12 m13 m14
    float sx, sy, near, far;

    static ProjectorRegs load(const recomp_context* ctx) {
        ProjectorRegs p;
        for (int i = 0; i < 12; i++) p.m[i] = freg(ctx, 20 + i).fl;
        p.sx = ctx->f16.fl, p.sy = ctx->f17.fl, p.near = ctx->f18.fl, p.far = ctx->f19.fl;
        return p;
    }
    void store(recomp_context* ctx) const {
        for (int i = 0; i < 12; i++) freg(ctx, 20 + i).fl = m[i];
        ctx->f16.fl = sx, ctx->f17.fl = sy, ctx->f18.fl = near, ctx->f19.fl = far;
    }

    // Transforms a vertex and codes the view planes it lies outside of. There is no division by
    // depth: the view looks along negative z, so px and py are compared with -z instead. With px =
    // 30 and z = -20 the vertex is outside (30 > 20) and gets 0x08; with px = 20 it is still
    // inside.
    Projected project(uint8_t* rdram, vaddr vertex) const {
        const auto v = dl_read::vertex_at(rdram, vertex);
        const float X = v[0], Y = v[1], Z = v[2];
        const float x = ((m[0] * X + m[3] * Y) + m[6] * Z) + m[9];
        const float y = ((m[1] * X + m[4] * Y) + m[7] * Z) + m[10];
        const float z = ((m[2] * X + m[5] * Y) + m[8] * Z) + m[11];
        const float px = x * sx, py = y * sy;
        uint32_t code = z <= far ? 0x10 : z >= near ? 0x20 : 0;
        if (std::fabs(px) > -z) code |= x < 0.0f ? 0x02 : 0x08;
        if (std::fabs(py) > -z) code |= py < 0.0f ? 0x04 : 0x01;
        return {px, py, z, code};
    }
};

struct Gather {
    uint8_t* rdram;
    ProjectorRegs p;
    vaddr next;       // s0
    vaddr out;        // s1
    vaddr limit;      // s3
    uint32_t tri;     // s4 (objects) / the current word's bits (world)
    uint32_t left;    // s5: triangles left (objects) / word's first triangle (world)
    uint32_t objects; // s6
    vaddr buffer;     // s7
    bool full = false;

    static Gather load(uint8_t* rdram, const recomp_context* ctx) {
        return {rdram, ProjectorRegs::load(ctx), U32(ctx->r16), U32(ctx->r17), U32(ctx->r19), U32(ctx->r20),
                U32(ctx->r21), U32(ctx->r22), U32(ctx->r23)};
    }

    // The three tests on triangle t, with corners at reference + base; a
    // record when it passes, unless the record would reach the limit.
    void triangle(uint32_t t, vaddr base) {
        // Mask bits or object ranges that run past the end of the triangle table are dropped here,
        // before any table is read.
        if (t >= read_u32(rdram, col_triangle_count)) return;
        const vaddr bounds = read_u32(rdram, col_xz_bounds) + tri_xz_bounds::size * t;
        // The order is least x, least z, greatest x, greatest z, while the box holds its two x
        // values first and then its two z values.
        const int32_t b[4] = {read_s16(rdram, bounds), read_s16(rdram, bounds + 2), read_s16(rdram, bounds + 4),
                              read_s16(rdram, bounds + 6)};
        const int32_t x0 = read_s32(rdram, box), x1 = read_s32(rdram, box + 4), z0 = read_s32(rdram, box + 8),
                      z1 = read_s32(rdram, box + 12);
        // Touching counts as overlap: a triangle spanning x 10 to 20 passes against a box spanning
        // 20 to 40.
        if (b[0] > x1 || b[1] > z1 || b[2] < x0 || b[3] < z0) return;
        const vaddr record = read_u32(rdram, triangles) + collision_tri::size * t;
        vaddr corners[3];
        Projected c[3];
        // Starts with the six code bits set, so that after the ANDs a bit survives only if all
        // three corners lie outside that same plane. Codes 0x02, 0x06, 0x02 leave 0x02 and reject;
        // 0x02, 0x08, 0 leave 0 and go on, since the triangle may cross the view.
        uint32_t all = 0x3F;
        for (uint32_t k = 0; k < 3; k++) {
            corners[k] = read_u32(rdram, record + 4 * k) + base;
            c[k] = p.project(rdram, corners[k]);
            all &= c[k].code;
        }
        if (all != 0) return;
        // Keeps one winding only. Corners (0,0), (1,0), (0,1) give 1 against 0 and pass; swapping
        // the last two gives 0 against 1 and fails. A triangle with no projected area gives equal
        // sides and is dropped too.
        if ((c[0].py - c[2].py) * (c[0].px - c[1].px) <= (c[0].px - c[2].px) * (c[0].py - c[1].py)) return;
        // The sum is made in 64 bits so that it cannot wrap round. A record ending exactly at the
        // limit is refused as well, and full then stops both walks.
        if (uint64_t{out} + record_size >= limit) {
            full = true;
            return;
        }
        for (uint32_t k = 0; k < 3; k++) {
            const vaddr e = out + entry_size * k;
            write_f32(rdram, e, c[k].px);
            write_f32(rdram, e + 4, c[k].py);
            write_f32(rdram, e + 8, c[k].pz);
            write_u32(rdram, e + 12, corners[k]);
            write_u32(rdram, e + 16, c[k].code);
        }
        out += record_size;
    }

    // From the word at `next` on, each set bit from bit 0 upward.
    void world() {
        // left must be the number of the first triangle in the word at next, and so rises by 32
        // with each word. Bit 5 of the third word is triangle 64 + 5 = 69.
        const vaddr end = read_u32(rdram, mask_end);
        for (; next < end && in_ram(next, 4) && !full; next += 4, left += 32) {
            // The AND with bits - 1 clears the lowest set bit, so the loop runs once per set bit
            // and not 32 times.
            for (uint32_t bits = read_u32(rdram, next); bits != 0 && !full; bits &= bits - 1) {
                triangle(left + static_cast<uint32_t>(__builtin_ctz(bits)), 0);
            }
        }
    }

    enum class At { next_object, test, next_triangle, triangle };

    // Each state matches one internal entry, so a walk entered partway through an object finishes
    // that object and then goes on through the rest of the list.
    void objects_from(At at) {
        for (;;) {
            switch (at) {
            case At::next_object: {
                if (objects == 0 || !in_ram(next, 2)) return;
                const uint32_t id = read_u16(rdram, next);
                next += 2;
                objects--;
                // An object the table does not hold, or whose world buffer
                // was not made, has no triangles to give.
                const vaddr buffers = read_u32(rdram, dbobj_vertex_buffers);
                // A zero buffer leaves the triangle count at zero, so the test state moves
                // straight on and the record address of an id outside the table is not read.
                buffer = id < read_u32(rdram, dbobj_count) && buffers != 0 ? read_u32(rdram, buffers + 4 * id) : 0;
                const vaddr o = dbobj_at(rdram, id);
                tri = buffer != 0 ? read_u16(rdram, o + dbobj::set2_first) : 0;
                left = buffer != 0 ? read_u16(rdram, o + dbobj::set2_triangles) : 0;
                at = At::test;
                break;
            }
            case At::test:
                at = left > 0 ? At::triangle : At::next_object;
                break;
            case At::triangle:
                triangle(tri, buffer);
                if (full) return;
                at = At::next_triangle;
                break;
            case At::next_triangle:
                // Needs left to be at least 1, which the test state ensures inside the walk; an
                // entry made directly at this state must bring such a count, as it is unsigned.
                tri++;
                left--;
                at = At::test;
                break;
            }
        }
    }
};

// The registers a gather keeps the projector in, from the matrix and the
// globals.
void load_projector(uint8_t* rdram, recomp_context* ctx, vaddr matrix) {
    ProjectorRegs p;
    // Skips the fourth element of each row, which project does not use. Register f23, for example,
    // takes element 4, at byte 16.
    const uint32_t elements[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int i = 0; i < 12; i++) p.m[i] = read_f32(rdram, matrix + 4 * elements[i]);
    p.sx = read_f32(rdram, scale_x), p.sy = read_f32(rdram, scale_y);
    p.near = read_f32(rdram, near_z), p.far = read_f32(rdram, far_z);
    p.store(ctx);
}

// Takes out by value because close restores the caller's s1, where the position was kept.
void finish(uint8_t* rdram, recomp_context* ctx, vaddr out) {
    close(rdram, ctx, gather_frame);
    ctx->r2 = reg_of(out);
}

void world_entry(uint8_t* rdram, recomp_context* ctx) {
    Gather g = Gather::load(rdram, ctx);
    g.world();
    finish(rdram, ctx, g.out);
}

void objects_entry(uint8_t* rdram, recomp_context* ctx, Gather::At at) {
    Gather g = Gather::load(rdram, ctx);
    g.objects_from(at);
    finish(rdram, ctx, g.out);
}

// Opens the frame, loads the projector and the four arguments into s0, s1
// and s3.
void start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr first = U32(ctx->r4), out = U32(ctx->r5), matrix = U32(ctx->r6), limit = U32(ctx->r7);
    // The frame must be opened before the projector and the s registers are loaded, since open
    // saves the caller's values of the registers overwritten below.
    open(rdram, ctx, gather_frame);
    load_projector(rdram, ctx, matrix);
    ctx->r16 = reg_of(first);
    ctx->r17 = reg_of(out);
    ctx->r19 = reg_of(limit);
}

} // namespace

// Works on registers alone and opens no frame. The vertex address comes in r12, the code goes out
// in r11, and r18 gathers the AND over successive vertices.
RECOMP_FUNC void projector_vertex_code(uint8_t* rdram, recomp_context* ctx) {
    const Projected v = ProjectorRegs::load(ctx).project(rdram, U32(ctx->r12));
    ctx->f13.fl = v.px, ctx->f14.fl = v.py, ctx->f15.fl = v.pz;
    ctx->r11 = v.code;
    ctx->r18 = reg_of(U32(ctx->r18) & v.code);
}

RECOMP_FUNC void projector_gather_world(uint8_t* rdram, recomp_context* ctx) {
    start(rdram, ctx);
    // The first mask word begins at triangle 0.
    ctx->r21 = 0;
    fn::projector_world_next_word(rdram, ctx);
}

RECOMP_FUNC void projector_world_next_word(uint8_t* rdram, recomp_context* ctx) { world_entry(rdram, ctx); }

RECOMP_FUNC void projector_gather_objects(uint8_t* rdram, recomp_context* ctx) {
    start(rdram, ctx);
    // s4, s5 and s7 need no value here, because the next_object state sets them before a triangle
    // is tested.
    ctx->r22 = read_u32(rdram, object_count);
    fn::projector_objects_next_object(rdram, ctx);
}

RECOMP_FUNC void projector_objects_next_object(uint8_t* rdram, recomp_context* ctx) { objects_entry(rdram, ctx, Gather::At::next_object); }
RECOMP_FUNC void projector_objects_test(uint8_t* rdram, recomp_context* ctx) { objects_entry(rdram, ctx, Gather::At::test); }
RECOMP_FUNC void projector_objects_next_triangle(uint8_t* rdram, recomp_context* ctx) { objects_entry(rdram, ctx, Gather::At::next_triangle); }
RECOMP_FUNC void projector_objects_triangle(uint8_t* rdram, recomp_context* ctx) { objects_entry(rdram, ctx, Gather::At::triangle); }

RECOMP_FUNC void projector_objects_return(uint8_t* rdram, recomp_context* ctx) { finish(rdram, ctx, U32(ctx->r17)); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(projector_gather_world, 0x150A5B90, 0),
    GAME_FUNC(projector_world_next_word, 0x150A5C88, 0),
    GAME_FUNC(projector_gather_objects, 0x150A5E44, 0),
    GAME_FUNC(projector_objects_next_object, 0x150A5F48, 0),
    GAME_FUNC(projector_objects_test, 0x150A5F80, 0),
    GAME_FUNC(projector_objects_next_triangle, 0x150A5F88, 0),
    GAME_FUNC(projector_objects_triangle, 0x150A5FA4, 0),
    GAME_FUNC(projector_objects_return, 0x150A60C4, 0),
    GAME_FUNC(projector_vertex_code, 0x150A613C, 0),
};
} // namespace

extern const FunctionTable projector_gather_functions = functions;

} // namespace game
