/*
 * Updates scenery that follows something else: a part that tilts and wobbles, a mesh that joins
 * two neighbours, a texture that slides under a moving point, and an object that turns with the
 * camera. The two mesh routines rebuild vertices from the object's unchanged source data into one
 * of two vertex buffers, picked by the frame parity byte, so no error builds up from call to call.
 * The texture routine also keeps a private copy of the texture coordinates, made on first use. The
 * other routines only write angles.
 */
#include "game/setpieces/following.h"

#include <cmath>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/handler_fields.h"
#include "game/characters/character_services.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace fd = following_data;
namespace at = setpiece_at;

// Bytes 0 to 5 of a vertex are x, y and z, and bytes 8 to 11 are the texture coordinates s and t,
// all 16-bit.
constexpr uint32_t vertex_bytes = 16;
constexpr vaddr frame_parity = 0x800BE9C0;

// Each object has two vertex buffers, and a routine writes only the one this parity selects, so a
// change needs two frames to reach both.
vaddr this_frames_buffer(uint8_t* rdram, vaddr object) {
    return read_u32(rdram, object + dbobj::vertex_buffers + 4 * (read_u8(rdram, frame_parity) != 0 ? 1 : 0));
}

int32_t pos(uint8_t* rdram, vaddr object, uint32_t k) { return read_s16(rdram, object + dbobj::pos + 2 * k); }

// Shifts the texture so that it follows the point px, pz, then scales it by 1/su and 1/sv. The
// first call saves the source coordinates and fills both buffers; later calls rewrite only s and t
// in the current buffer, so x, y and z keep the object position of that first call.
void uv_follow(uint8_t* rdram, recomp_context* ctx, vaddr object, float px, float pz, float su, float sv) {
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr source = read_u32(rdram, object + dbobj::source_vertices);
    if (!in_ram(source, n * vertex_bytes)) return;
    vaddr saved = read_u32(rdram, object + fd::saved_st);
    if (saved == 0) {
        saved = heap::alloc(rdram, ctx, {4 * n, heap::Owner::level});
        // The field stays 0 after a failed allocation, so the next call tries again.
        if (saved == 0) return;
        write_u32(rdram, object + fd::saved_st, saved);
        for (uint32_t j = 0; j < n; j++) {
            const vaddr s = source + vertex_bytes * j;
            // One word takes s and t together.
            write_u32(rdram, saved + 4 * j, read_u32(rdram, s + 8));
            for (uint32_t b = 0; b < 2; b++) {
                const vaddr out = read_u32(rdram, object + dbobj::vertex_buffers + 4 * b);
                if (!in_ram(out, n * vertex_bytes)) continue;
                const vaddr d = out + vertex_bytes * j;
                fn::memcpy(rdram, ctx, into(d), ptr(s), vertex_bytes);
                for (uint32_t k = 0; k < 3; k++) {
                    // The buffers hold world positions, so the object's own position is added to
                    // each source coordinate.
                    write_u16(rdram, d + 2 * k, static_cast<uint16_t>(read_s16(rdram, d + 2 * k) + pos(rdram, object, k)));
                }
            }
        }
    }
    // The shift is the distance from the projection's origin in texels. The 1024 taken off here is
    // added back after scaling, which makes 1024 the fixed point of the scale.
    const float du = -(px - (static_cast<float>(pos(rdram, object, 0)) + read_f32(rdram, fd::projection_offset_x))) *
                         read_f32(rdram, fd::texels_per_x) - 1024.0f;
    const float dv = (pz - (static_cast<float>(pos(rdram, object, 2)) + read_f32(rdram, fd::projection_offset_z))) *
                         read_f32(rdram, fd::texels_per_z) - 1024.0f;
    // su and sv are divisors and must not be 0.
    const float is = su == 1.0f ? 1.0f : 1.0f / su, iv = sv == 1.0f ? 1.0f : 1.0f / sv;
    const vaddr out = this_frames_buffer(rdram, object);
    if (!in_ram(out, n * vertex_bytes)) return;
    for (uint32_t j = 0; j < n; j++) {
        const float s = read_s16(rdram, saved + 4 * j), t = read_s16(rdram, saved + 4 * j + 2);
        // With no shift and su at 2, an s of 1536 becomes (1536 - 1024) * 0.5 + 1024 = 1280, while
        // an s of 1024 stays where it is.
        write_u16(rdram, out + vertex_bytes * j + 8, static_cast<uint16_t>(setpieces::trunc((s + du) * is + 1024.0f)));
        write_u16(rdram, out + vertex_bytes * j + 10, static_cast<uint16_t>(setpieces::trunc((t + dv) * iv + 1024.0f)));
    }
}

} // namespace

// Walks the base angle to a tilt set by the signed parameter, one unit per call, and only then
// adds a random wobble that eases toward changing targets. The angle written is the sum of the
// two.
RECOMP_FUNC void tilt_wobble_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const float p = static_cast<float>(static_cast<int32_t>(read_u32(rdram, object + dbobj::routine_params)));
    const float target = 75.0f * p * read_f32(rdram, fd::tilt_factor);
    float b = read_f32(rdram, object + fd::base);
    if (b != target) {
        // Landing exactly on the target is what lets the equality test above pass. From 10 to 12.5
        // the base goes 11, 12, 12.5.
        if (std::fabs(target - b) < 1.0f) b = target;
        else b += target > b ? 1.0f : -1.0f;
        write_f32(rdram, object + fd::base, b);
        write_f32(rdram, object + fd::offset, 0.0f);
    } else {
        const uint32_t r = U32(fn::rand_u32(rdram, ctx)) % 1000u;
        // About half the calls pick a new wobble target and the rest go on easing toward the old
        // one. The draw is never negative, so for a given p the wobble leans to one side.
        if (r < 500) {
            write_f32(rdram, object + fd::target, static_cast<float>(r) * 5.0f * p * read_f32(rdram, fd::wobble_factor_a) *
                                                      read_f32(rdram, fd::wobble_factor_b));
        }
        const float o = read_f32(rdram, object + fd::offset);
        write_f32(rdram, object + fd::offset,
                  o + (read_f32(rdram, object + fd::target) - o) * read_f32(rdram, fd::wobble_easing));
    }
    write_f32(rdram, object + dbobj::angles, b + read_f32(rdram, object + fd::offset));
}

// Bends the mesh so that chosen vertices turn with one neighbour or the other. It works only when
// a z angle of a neighbour has changed, and the rest of the vertices are left as they are in the
// buffer.
RECOMP_FUNC void connector_mesh_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    if (read_u32(rdram, object + dbobj::routine_params) != 0) return;
    // The two parts it joins are the two objects before it in the table.
    const vaddr table = read_u32(rdram, dbobjs);
    // The object needs two records before it and must itself lie within the table, or the
    // neighbour addresses would be wrong.
    if (object < table + 2 * dbobj::size || (object - table) / dbobj::size >= read_u32(rdram, dbobj_count)) return;
    const vaddr neighbours[2] = {object - dbobj::size, object - 2 * dbobj::size};
    const float za = read_f32(rdram, neighbours[0] + dbobj::angles + 8), zb = read_f32(rdram, neighbours[1] + dbobj::angles + 8);
    if (read_f32(rdram, object + fd::last_a) != za || read_f32(rdram, object + fd::last_b) != zb) {
        write_f32(rdram, object + fd::last_a, za);
        write_f32(rdram, object + fd::last_b, zb);
        // One rebuild for each of the two vertex buffers; with only one, the picture would flip
        // between the old and the new shape.
        write_u32(rdram, object + fd::frames_left, 2);
    }
    const int32_t left = read_s32(rdram, object + fd::frames_left);
    if (left == 0) return;
    write_u32(rdram, object + fd::frames_left, static_cast<uint32_t>(left - 1));
    const uint32_t count = read_u8(rdram, fd::connector_table);
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr source = read_u32(rdram, object + dbobj::source_vertices), out = this_frames_buffer(rdram, object);
    if (!in_ram(source, n * vertex_bytes) || !in_ram(out, n * vertex_bytes)) return;
    for (uint32_t i = 0; i < count; i++) {
        // After the count byte the table holds pairs: a vertex number, then 0 for the record just
        // before this one or 1 for the one before that. Pairs out of range are skipped.
        const uint32_t v = read_u8(rdram, fd::connector_table + 1 + 2 * i);
        const uint32_t side = read_u8(rdram, fd::connector_table + 2 + 2 * i);
        if (v >= n || side > 1) continue;
        const vaddr nb = neighbours[side];
        const float theta = -read_f32(rdram, nb + dbobj::angles + 8) * read_f32(rdram, fd::connector_radians);
        const float sn = fn::sinf(rdram, ctx, theta), cs = fn::cosf(rdram, ctx, theta);
        // The neighbour's origin seen from this object, since the source vertices are relative to
        // the object.
        const int32_t ox = pos(rdram, nb, 0) - pos(rdram, object, 0), oy = pos(rdram, nb, 1) - pos(rdram, object, 1);
        const vaddr s = source + vertex_bytes * v, d = out + vertex_bytes * v;
        const float dx = static_cast<float>(read_s16(rdram, s) - ox), dy = static_cast<float>(read_s16(rdram, s + 2) - oy);
        // Turns the vertex about the neighbour's origin. With theta at minus a quarter turn, dx 10
        // and dy 0 become x 0 and y 10.
        const int32_t x = setpieces::trunc(dx * cs + dy * sn), y = setpieces::trunc(dy * cs - dx * sn);
        // Adding ox and then the object's position takes the turned vertex back to world space.
        write_u16(rdram, d, static_cast<uint16_t>(x + ox + pos(rdram, object, 0)));
        write_u16(rdram, d + 2, static_cast<uint16_t>(y + oy + pos(rdram, object, 1)));
        write_u16(rdram, d + 4, static_cast<uint16_t>(read_s16(rdram, s + 4) + pos(rdram, object, 2)));
    }
}

RECOMP_FUNC void projected_uv_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = arg_word(rdram, ctx, 0);
    uv_follow(rdram, ctx, object, arg_float(rdram, ctx, 1), arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3),
              arg_float(rdram, ctx, 4));
}

RECOMP_FUNC void projected_uv_follow_character(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    vaddr character = read_u32(rdram, object + fd::followed);
    // The result is not stored, so without a followed character the lookup by the parameter's low
    // byte runs on each call.
    if (character == 0) {
        character = U32(fn::char_lookup(rdram, ctx, read_u32(rdram, object + dbobj::routine_params) & 0xFF));
    }
    // The range of 0x20 bytes just covers the last float read, at 0x1C.
    if (character == 0 || !in_ram(character, 0x20)) return;
    fn::projected_uv_follow(rdram, ctx, into(object), read_f32(rdram, character + 0x14), read_f32(rdram, character + 0x1C),
                            1.0f, 1.0f);
}

// Sets only the yaw, to the direction from the camera's eye to the object, so the object's other
// two angles stay as they are.
RECOMP_FUNC void dbobj_face_camera(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const vaddr camera = read_u32(rdram, at::camera_records);
    if (!in_ram(camera, fd::eye_z + 4)) return;
    const float dx = static_cast<float>(pos(rdram, object, 0)) - read_f32(rdram, camera + fd::eye_x);
    const float dz = static_cast<float>(pos(rdram, object, 2)) - read_f32(rdram, camera + fd::eye_z);
    // With dx first, an object straight along +z from the eye gets angle 0.
    const float yaw = fn::atan2f_positive(rdram, ctx, dx, dz);
    write_f32(rdram, object + dbobj::angles + 4, yaw * read_f32(rdram, fd::yaw_degrees));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(tilt_wobble_update, 0x1511AF30, 332),     GAME_FUNC(connector_mesh_update, 0x1511B7D4, 592),
    GAME_FUNC(projected_uv_follow, 0x1511BB04, 752),    GAME_FUNC(projected_uv_follow_character, 0x1511BDF4, 104),
    GAME_FUNC(dbobj_face_camera, 0x1511BE5C, 96),
};
} // namespace

extern const FunctionTable following_scenery_functions = functions;

} // namespace game
