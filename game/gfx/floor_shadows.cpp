/*
 * Draws a flat four-cornered shadow on the floor under a character or an object. shadow_create
 * sets up what stays the same, shadow_update works out place, slope, size and alpha from the
 * owner, and shadow_draw adds the commands to a display list. Each shadow has two quads and two
 * matrices, chosen by the frame parity, so update and draw must run under the same parity to meet
 * on the same quad. The valid byte links them: update sets it only when it gets to its end, and
 * draw does nothing without it.
 */
#include <cmath>
#include <utility>

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/display_list.h"
#include "game/gfx/matrix.h"
#include "game/gfx/scenery.h"
#include "game/gfx/shadows.h"
#include "game/kit.h"
#include "game/modes/frame_lists.h"
#include "game/screen_globals.h"
#include "game/characters/visibility.h"
#include "game/gfx/asset_loader.h"
#include "game/hud/angles.h"
#include "game/modes/object_lists.h"
#include "game/collision/height_queries.h"
#include "game/collision/probe.h"

namespace game {

using namespace shadow_data;

namespace {

constexpr vaddr frame_ticks = 0x800BE9E4;
constexpr uint8_t standing_type = 0x25;  // casts its shadow as if on the floor
constexpr uint32_t vertex_bytes = 16;
constexpr uint32_t quad_bytes = 4 * vertex_bytes;

uint32_t parity(uint8_t* rdram) { return read_u8(rdram, frame_parity) & 1; }

struct Point {
    float x, y, z;
};

// Point i of a triangle given either as 9 halfwords or as three pointers.
Point triangle_point(uint8_t* rdram, vaddr pointers, vaddr packed, uint32_t i) {
    const vaddr at = packed != 0 ? packed + 6 * i : read_u32(rdram, pointers + 4 * i);
    return {static_cast<float>(read_s16(rdram, at)), static_cast<float>(read_s16(rdram, at + 2)),
            static_cast<float>(read_s16(rdram, at + 4))};
}

// What the update reads of its owner.
struct Owner {
    float x, y, z, floor;
    vaddr pointer_triangle, packed_triangle;
    float size;
    uint8_t angle;
};

bool character_owner(uint8_t* rdram, vaddr c, Owner& out) {
    out.x = read_f32(rdram, c + character_record::pos.offset);
    out.y = read_f32(rdram, c + character_record::pos.offset + 4);
    out.z = read_f32(rdram, c + character_record::pos.offset + 8);
    out.floor = load(rdram, c, character_record::floor_y);
    if (load(rdram, c, character_record::type) == standing_type) out.y = out.floor;
    out.pointer_triangle = load(rdram, c, character_record::floor_tri);
    out.packed_triangle = c + character_record::floor_probe.offset;
    out.size = static_cast<float>(read_u16(rdram, c + character_record::type_value.offset)) *
               load(rdram, c, character_record::scale_x);
    // The top byte of the yaw plus an eighth of a turn, in 256ths of a turn. The corners start out
    // on the axes, so the extra 0x20 lines the quad's sides up with the character instead of its
    // points. The sum wraps: a yaw of 0xF000 gives 0x10.
    out.angle = static_cast<uint8_t>((load(rdram, c, character_record::yaw) >> 8) + 0x20);
    return true;
}

// Fails for an object without collision, which includes one that dbobj_clear has removed. The
// shadow must have been created with room for a triangle, since the floor triangle found here is
// kept there for the next update.
bool object_owner(uint8_t* rdram, recomp_context* ctx, vaddr o, Owner& out) {
    if (read_u8(rdram, o + dbobj::no_collision) == 1) return false;
    out.x = static_cast<float>(read_s16(rdram, o + dbobj::pos));
    out.y = static_cast<float>(read_s16(rdram, o + dbobj::pos + 2));
    out.z = static_cast<float>(read_s16(rdram, o + dbobj::pos + 4));
    const vaddr triangle = read_u32(rdram, o + dbobj::shadow_object) + floor_shadow::triangle;
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr floor = frame.at(0x18);
    // The buffered triangle is tried first; the probe runs only when the
    // object has left it.
    if (fn::col_tri_height_at(rdram, ctx, out.x, out.z, nullptr, ptr(triangle), into(floor)) == 0) {
        fn::col_probe_surfaces(rdram, ctx, nullptr, into(triangle), into(floor), nullptr, nullptr, nullptr, out.x, out.y,
                               out.z, out.y, read_u8(rdram, o + dbobj::index) + 1, nullptr,
                               read_f32(rdram, probe_reach), out.y);
    }
    out.floor = read_f32(rdram, floor);
    out.pointer_triangle = 0;
    out.packed_triangle = triangle;
    // A shadow size of 10 at scale 1.5 gives 60.
    out.size = static_cast<float>(4 * read_u8(rdram, o + dbobj::shadow_size)) * read_f32(rdram, o + dbobj::scale);
    out.angle = 0;
    return true;
}

// Brings a corner's length to `length`, its squared length first held
// between the corner's pair of limits.
Point scaled_corner(uint8_t* rdram, Point c, float k, vaddr limits) {
    float l = (c.x * c.x + c.y * c.y) + c.z * c.z;
    if (l > read_f32(rdram, limits)) l = read_f32(rdram, limits + 4);
    if (l < read_f32(rdram, limits + 8)) l = read_f32(rdram, limits + 12);
    l = std::sqrt(l);
    return {c.x * 100.0f * k / l, c.y * 100.0f * k / l, c.z * 100.0f * k / l};
}

// Fractions are cut toward zero, so -12.9 becomes -12. Only the three coordinates are written; the
// rest of the vertex stays as shadow_create left it.
void write_vertex(uint8_t* rdram, vaddr v, Point p) {
    write_u16(rdram, v, static_cast<uint16_t>(trunc_w_s(p.x)));
    write_u16(rdram, v + 2, static_cast<uint16_t>(trunc_w_s(p.y)));
    write_u16(rdram, v + 4, static_cast<uint16_t>(trunc_w_s(p.z)));
}

} // namespace

// Returns the new shadow, or 0 if no object could be made. Bit 0 of the fourth argument makes room
// for a floor triangle, which object_owner needs.
RECOMP_FUNC void shadow_create(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t kind = static_cast<uint8_t>(ctx->r4), texture = static_cast<uint8_t>(ctx->r6);
    const vaddr owner = U32(ctx->r5);
    const bool with_triangle = (U32(ctx->r7) & 1) != 0;
    const uint8_t fade = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const vaddr s = U32(fn::object_create(rdram, ctx, floor_shadow::object_class, 0u,
                                          with_triangle ? floor_shadow::size_with_triangle : floor_shadow::size, 1u, 0xFFu, 1u));
    ctx->r2 = reg_of(s);
    if (s == 0) return;
    static constexpr uint16_t st[4][2] = {{0x800, 0}, {0, 0}, {0, 0x800}, {0x800, 0x800}};
    // Both quads get their texture coordinates here, once, because the updates write nothing but
    // positions.
    for (uint32_t p = 0; p < 2; p++) {
        for (uint32_t q = 0; q < 4; q++) {
            const vaddr v = s + floor_shadow::quads + quad_bytes * p + vertex_bytes * q;
            write_u16(rdram, v + 6, 0);
            write_u16(rdram, v + 8, st[q][0]);
            write_u16(rdram, v + 10, st[q][1]);
        }
    }
    write_u8(rdram, s + floor_shadow::kind, kind);
    write_u32(rdram, s + floor_shadow::owner, owner);
    write_u8(rdram, s + floor_shadow::texture, texture);
    write_u8(rdram, s + floor_shadow::fade_flags, fade);
    if (with_triangle) {
        // All three points coincide at 32767, so the triangle has no area for an owner to stand on
        // until a probe fills it.
        for (uint32_t h = 0; h < 9; h++) write_u16(rdram, s + floor_shadow::triangle + 2 * h, 0x7FFF);
    }
}

RECOMP_FUNC void shadow_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    // Cleared first, so that each early return below leaves the shadow undrawn.
    write_u8(rdram, s + floor_shadow::valid, 0);
    const vaddr owner_at = read_u32(rdram, s + floor_shadow::owner);
    Owner o{};
    const bool found = read_u8(rdram, s + floor_shadow::kind) == 0 ? character_owner(rdram, owner_at, o)
                                                                : object_owner(rdram, ctx, owner_at, o);
    if (!found) return;
    write_f32(rdram, s + floor_shadow::floor_x, o.x);
    write_f32(rdram, s + floor_shadow::floor_z, o.z);
    write_f32(rdram, s + floor_shadow::floor_y, o.floor);
    // An owner below its floor casts no shadow.
    if (o.y < o.floor) return;

    StackFrame frame(rdram, ctx, 0x20);
    const vaddr gx_at = frame.at(0x18), gz_at = frame.at(0x1C);
    if (fn::tri_plane_gradients(rdram, ctx, ptr(o.pointer_triangle), ptr(o.packed_triangle), into(gx_at), into(gz_at)) == 0) return;
    const float gx = read_f32(rdram, gx_at), gz = read_f32(rdram, gz_at);

    const float size = o.size == 0.0f ? 1.0f : o.size;
    // Size and alpha both fall with height above the floor. At size 100, k is 0.5 on the floor,
    // 0.25 at height 200, and 0.125 from height 600 up, where d stops at 800.
    float d = 200.0f + (o.y - o.floor);
    if (d == 0.0f) d = read_f32(rdram, zero_distance);
    if (d > 800.0f) d = 800.0f;
    const float k = size / d;

    if ((read_u8(rdram, s + floor_shadow::fade_flags) & floor_shadow::fades_in) == 0) {
        // Gives 160 on the floor, 80 at height 200 and 40 from height 600 up.
        const int32_t a = trunc_w_s(32000.0f / d);
        write_u8(rdram, s + floor_shadow::alpha, static_cast<uint8_t>(a < 160 ? a : 160));
    } else if (read_u8(rdram, s + floor_shadow::alpha) != 0xFF) {
        // A shadow that fades in ignores the height and gains 5 for each tick up to 255: from 250,
        // two ticks give 260, which is held at 255.
        const int32_t a = read_u8(rdram, s + floor_shadow::alpha) + 5 * read_s32(rdram, frame_ticks);
        write_u8(rdram, s + floor_shadow::alpha, static_cast<uint8_t>(a < 0xFF ? a : 0xFF));
    }

    // Two neighbouring corners are enough, as the quad is centred on the floor point and the other
    // two are their negatives.
    Point corners[2] = {{0.0f, 0.0f, -100.0f}, {-100.0f, 0.0f, 0.0f}};
    float sn = 0.0f, cs = 1.0f;
    if (o.angle != 0) {
        fn::byte_angle_sinf(rdram, ctx, static_cast<uint32_t>(o.angle));
        sn = ctx->f0.fl;
        fn::byte_angle_cosf(rdram, ctx, static_cast<uint32_t>(o.angle));
        cs = ctx->f0.fl;
    }
    for (uint32_t n = 0; n < 2; n++) {
        Point& c = corners[n];
        if (o.angle != 0) {
            const float x = c.x * cs + c.z * sn, z = c.z * cs - c.x * sn;
            c.x = x;
            c.z = z;
        }
        // The height of the floor plane at this corner, relative to the centre. It must come after
        // the turn, because it depends on the turned x and z.
        c.y = c.z * gz + gx * c.x;
        c = scaled_corner(rdram, c, k, corner_limits + 16 * n);
    }
    const vaddr quad = s + floor_shadow::quads + quad_bytes * parity(rdram);
    write_vertex(rdram, quad, corners[0]);
    write_vertex(rdram, quad + vertex_bytes, corners[1]);
    write_vertex(rdram, quad + 2 * vertex_bytes, {-corners[0].x, -corners[0].y, -corners[0].z});
    write_vertex(rdram, quad + 3 * vertex_bytes, {-corners[1].x, -corners[1].y, -corners[1].z});
    write_u8(rdram, s + floor_shadow::valid, 1);
}

// Returns the position after the added commands, or the one it was given if the shadow is not
// valid. Just the low two bits of the third argument choose the view.
RECOMP_FUNC void shadow_draw(uint8_t* rdram, recomp_context* ctx) {
    vaddr at = U32(ctx->r4);
    const vaddr s = U32(ctx->r5);
    const uint32_t view = static_cast<uint32_t>(static_cast<int16_t>(U32(ctx->r6))) & 3;
    ctx->r2 = reg_of(at);
    if (read_u8(rdram, s + floor_shadow::valid) == 0) return;
    // Each command gets a fresh writer that starts where the last one stopped, so `at` is the
    // current end of the list at any moment.
    auto put = [&](DlCommand c) {
        FrameListWriter dl(rdram, at);
        dl.put(c);
        at = dl.position();
    };
    const uint32_t p = parity(rdram);
    // The quad's vertices are relative to its centre; this matrix moves them to the floor point.
    // It has one copy per parity, like the quads.
    const vaddr m = s + floor_shadow::matrices + 64 * p;
    fn::mtx_translate_fixed(rdram, ctx, into(m), read_f32(rdram, s + floor_shadow::floor_x),
                            read_f32(rdram, s + floor_shadow::floor_y), read_f32(rdram, s + floor_shadow::floor_z));
    put(dl::matrix(dl::mtx_load | dl::mtx_no_push, m));

    const uint32_t texture = read_u8(rdram, s + floor_shadow::texture);
    // The last texture is remembered across shadows, so a run of shadows with the same texture
    // loads it once. This holds as long as other code that replaces the loaded texture also
    // changes texture_key.
    if (read_u32(rdram, texture_key) != texture) {
        write_u32(rdram, texture_key, texture);
        const vaddr image = U32(fn::asset_load_inflate(rdram, ctx, read_u32(rdram, textures + 4 * texture),
                                                       nullptr, 0x3Eu, 0u));
        put(dl::pipe_sync());
        put({0xFD900000, image});
        put(dl::load_block(7, 0x7FF));
    }
    put(dl::pipe_sync());
    put(dl::geometry_mode(0xFFF9FF, 0));

    const vaddr owner = read_u32(rdram, s + floor_shadow::owner);
    uint32_t f = 0;
    if (read_u8(rdram, s + floor_shadow::kind) == 0) {
        f = U32(fn::char_view_alpha(rdram, ctx, ptr(owner), view));
    } else {
        // Adding 0xFF before the shift keeps the ends exact: 255 * 255 gives 255, a zero factor
        // gives 0, and the smallest nonzero product gives 1.
        f = (read_u8(rdram, owner + dbobj::view_fades + view) * read_u8(rdram, owner + dbobj::opacity) + 0xFF) >> 8;
    }
    const uint32_t a = (read_u8(rdram, s + floor_shadow::alpha) * f + 0xFF) >> 8;
    // The primitive colour is sent only when the alpha changes. The stored value is read with its
    // sign, so a negative one matches no alpha and forces the command.
    if (read_s16(rdram, prim_alpha) != static_cast<int32_t>(a)) {
        write_u16(rdram, prim_alpha, static_cast<uint16_t>(a));
        put(dl::pipe_sync());
        put(dl::prim_color(1, 0, a));
    }
    // The same parity as in shadow_update picks the quad that was just written.
    put({0x01004008, s + floor_shadow::quads + quad_bytes * p});
    put({0x05000204, 0});
    put({0x05000406, 0});
    put(dl::pipe_sync());
    ctx->r2 = reg_of(at);
}

// Finds how much a triangle's plane rises per unit of x and of z. Returns 0 with both slopes at 0
// if there is no triangle or no pair of edges can be solved, as with an upright one.
RECOMP_FUNC void tri_plane_gradients(uint8_t* rdram, recomp_context* ctx) {
    const vaddr pointers = U32(ctx->r4), packed = U32(ctx->r5);
    const vaddr gx_at = U32(ctx->r6), gz_at = U32(ctx->r7);
    write_f32(rdram, gx_at, 0.0f);
    write_f32(rdram, gz_at, 0.0f);
    ctx->r2 = 0;
    if (pointers == 0 && packed == 0) return;
    const Point p[3] = {triangle_point(rdram, pointers, packed, 0), triangle_point(rdram, pointers, packed, 1),
                        triangle_point(rdram, pointers, packed, 2)};
    // Tries each vertex as the start and then again with the two edges swapped, since the division
    // needs edges that are not parallel from above and a second edge with some x extent.
    for (uint32_t t = 0; t < 6; t++) {
        const uint32_t i = t % 3, j = (i + 1) % 3, k = (i + 2) % 3;
        Point d1{p[j].x - p[i].x, p[j].y - p[i].y, p[j].z - p[i].z};
        Point d2{p[k].x - p[i].x, p[k].y - p[i].y, p[k].z - p[i].z};
        if (t >= 3) std::swap(d1, d2);
        if (d1.x * d2.z == d2.x * d1.z || d2.x == 0.0f) continue;
        // For the points (0, 0, 0), (0, 5, 10) and (10, 20, 0), gz is 50 / 100 = 0.5 and gx is
        // then 20 / 10 = 2.
        const float gz = (d2.x * d1.y - d1.x * d2.y) / (d2.x * d1.z - d1.x * d2.z);
        write_f32(rdram, gz_at, gz);
        write_f32(rdram, gx_at, (d2.y - gz * d2.z) / d2.x);
        ctx->r2 = 1;
        return;
    }
}

// The second and third words are not read.
// contract: 3 words -> v0; writes a0
RECOMP_FUNC void shadow_static_matrix(uint8_t* rdram, recomp_context* ctx) {
    FrameListWriter dl(rdram, U32(ctx->r4));
    dl.put(dl::matrix(dl::mtx_load | dl::mtx_no_push, static_matrix));
    ctx->r2 = reg_of(dl.position());
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(shadow_create, 0x1510D970, 0),
    GAME_FUNC(shadow_update, 0x1510DA84, 0),
    GAME_FUNC(shadow_draw, 0x1510E120, 0),
    GAME_FUNC(tri_plane_gradients, 0x1510E388, 0),
    GAME_FUNC(shadow_static_matrix, 0x1510E634, 0),
};
} // namespace

extern const FunctionTable shadow_functions = functions;

} // namespace game
