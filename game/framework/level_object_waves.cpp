/*
 * Makes the vertices of level objects ripple. Creation works out a phase for each base vertex,
 * plus weights and angles where the flags ask for them, and keeps them in level-owned blocks
 * behind a record in a small global table. The per-frame update lets vertex kernels write the
 * rippled vertices into the object's buffer for the current frame, then a second pass moves them
 * from model space to the object's place in the world. Records name their object by id, so the
 * object table has to exist before a wave is created.
 */
#include "game/framework/level_object_waves.h"

#include <cmath>
#include <cstdlib>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/gfx/vertex_waves.h"
#include "game/kernel/heap.h"
#include "game/screen_globals.h"
#include "game/hud/angles.h"
#include "game/hud/trig.h"

namespace game {

namespace w = dbobj_wave;
using namespace dbobj_wave_data;

namespace {

// Fill and place use the start of a vertex: x, y and z as signed 16-bit values at offsets 0, 2 and
// 4.
constexpr uint32_t vertex_bytes = 16;

vaddr level_block(uint8_t* rdram, recomp_context* ctx, uint32_t size) {
    return heap::alloc(rdram, ctx, {size, heap::Owner::level});
}

float s16_at(uint8_t* rdram, vaddr a) { return static_cast<float>(read_s16(rdram, a)); }

// Phase, weight and angle of every base vertex.
void fill_vertex_arrays(uint8_t* rdram, recomp_context* ctx, vaddr rec, vaddr o, float direction, float k,
                        const float centre[3]) {
    const uint8_t flags = read_u8(rdram, rec + w::flags);
    const bool along = (flags & w::directional) != 0;
    float s = 0.0f, c = 0.0f;
    uint8_t direction_byte = 0;
    if (along) {
        // The angle is negated, so s is minus the sine of the direction and d below works out as k
        // * (dx * sin + dz * cos). Direction 0 therefore runs along +z and a quarter turn along
        // +x.
        const float angle = -(direction * read_f32(rdram, direction_to_radians));
        s = fn::sinf(rdram, ctx, angle);
        c = fn::cosf(rdram, ctx, angle);
        direction_byte = static_cast<uint8_t>(trunc_w_s(direction * read_f32(rdram, direction_to_byte)));
    }
    // Brings the radius into the same scaled units as the distances, so the two can be subtracted
    // directly.
    const float radius_k = static_cast<float>(read_u16(rdram, rec + w::radius)) * k;
    const float strength = read_f32(rdram, rec + w::weight_factor) * read_f32(rdram, rec + w::amplitude);
    const int8_t scale = read_s8(rdram, rec + w::phase_scale);
    const vaddr base = read_u32(rdram, o + dbobj::source_vertices);
    const uint32_t count = read_u16(rdram, o + dbobj::vertex_count);
    for (uint32_t v = 0; v < count; v++) {
        const vaddr at = base + vertex_bytes * v;
        const float dx = s16_at(rdram, at) - centre[0], dy = s16_at(rdram, at + 2) - centre[1],
                    dz = s16_at(rdram, at + 4) - centre[2];
        int32_t d = 0, a = 0;
        // A directional wave gives a signed distance, so its phase runs on from one side of the
        // centre to the other, while the weight uses the absolute value and fades alike on both
        // sides. A round wave measures the distance in three dimensions, height included.
        if (along) {
            d = trunc_w_s(k * (-dx * s + dz * c));
            a = std::abs(d);
        } else {
            const float sum = dx * dx + dy * dy + dz * dz;
            d = sum == 0.0f ? 0 : trunc_w_s(k * std::sqrt(sum));
            a = d;
        }
        // The scale is signed and the low byte of the product is kept, so phases wrap at 256:
        // scale -2 with d = 100 gives -200, stored as 56. The 64-bit product keeps the
        // multiplication from overflowing.
        write_u8(rdram, read_u32(rdram, rec + w::phases) + v, static_cast<uint8_t>(low32(static_cast<int64_t>(scale) * d)));
        if ((flags & w::weighted) != 0) {
            // e is negative inside the radius, and the weight falls with its square to 0 at the
            // edge. With radius_k = 50, a vertex at the centre has e = -50 and gets the full
            // amplitude, one at a = 25 gets a quarter of it, and one at 50 or beyond gets 0.
            const int32_t e = trunc_w_s(static_cast<float>(a) - radius_k);
            // The square first, then the product: factor x amplitude x e^2.
            const float ef = static_cast<float>(e);
            write_f32(rdram, read_u32(rdram, rec + w::weights) + 4 * v, e >= 0 ? 0.0f : strength * (ef * ef));
        }
        if ((flags & w::mode_bits) == 2) {
            const uint8_t angle =
                along ? direction_byte
                      : static_cast<uint8_t>(trunc_w_s(fn::atan2f_positive(rdram, ctx, dx * dx, dz * dz) *
                                                       read_f32(rdram, slope_to_byte)));
            write_u8(rdram, read_u32(rdram, rec + w::angles) + v, angle);
        }
    }
}

// The object holds two buffer addresses side by side, and the low bit of the frame parity picks
// this frame's.
vaddr current_buffer(uint8_t* rdram, vaddr o) {
    return read_u32(rdram, o + dbobj::vertex_buffers + 4 * (read_u8(rdram, frame_parity) & 1));
}

// The low four state bits gate the animation: with none of them set, an object is neither waved
// nor placed.
bool in_frame(uint8_t* rdram, vaddr o) { return (read_u8(rdram, o + dbobj::state) & 0x0F) != 0; }

// Clamps the stored count, so a value beyond the capacity cannot make the update read past the
// record table.
uint32_t animators(uint8_t* rdram) {
    const uint32_t n = read_u8(rdram, dbobj_wave_count);
    return n < dbobj_wave_capacity ? n : dbobj_wave_capacity;
}

void run_wave(uint8_t* rdram, recomp_context* ctx, vaddr rec, vaddr o) {
    const uint32_t count = read_u16(rdram, o + dbobj::vertex_count);
    if (count == 0) return;
    const vaddr dst = current_buffer(rdram, o);
    // The first wave of an object starts from the untouched model vertices, which keeps the motion
    // from piling up frame after frame. A later wave on the same object reads what the earlier one
    // has just written to the buffer, so its ripple goes on top.
    const vaddr src = read_u8(rdram, rec + w::shared) != 0 ? dst : read_u32(rdram, o + dbobj::source_vertices);
    const vaddr state = rec + w::kernel_state;
    const uint8_t flags = read_u8(rdram, rec + w::flags);
    const bool weighted = (flags & w::weighted) != 0;
    const vaddr phases = read_u32(rdram, rec + w::phases), weights = read_u32(rdram, rec + w::weights);
    switch (flags & w::mode_bits) {
        case 0:
            if (weighted) fn::wave_height_per_vertex(rdram, ctx, into(dst), count, into(state), ptr(phases), ptr(weights), ptr(src));
            else fn::wave_height_uniform(rdram, ctx, into(dst), count, into(state), ptr(phases), ptr(src));
            break;
        case 1:
            if (weighted) fn::wave_height_colour_per_vertex(rdram, ctx, into(dst), count, into(state), ptr(rec + w::colours), ptr(phases),
                                                            ptr(weights), ptr(src));
            else fn::wave_height_colour_uniform(rdram, ctx, into(dst), count, into(state), ptr(rec + w::colours), ptr(phases), ptr(src));
            break;
        case 2:
            if (weighted) fn::wave_height_normals(rdram, ctx, into(dst), count, into(state), ptr(read_u32(rdram, rec + w::angles)),
                                                  ptr(phases), ptr(weights), ptr(src));
            break;
        default: break;
    }
}

// Takes x and z from the model vertices but y from the current buffer, where the wave left its
// height, and writes the world position over the buffer. A second run in the same frame would
// shift the height twice: with the object at y = 300 it would end up 300 too high.
void place(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    const vaddr cur = current_buffer(rdram, o);
    const vaddr base = read_u32(rdram, o + dbobj::source_vertices);
    const uint32_t count = read_u16(rdram, o + dbobj::vertex_count);
    bool plain = true;
    for (uint32_t k = 0; k < 3; k++) {
        plain = plain && read_f32(rdram, o + dbobj::angles + 4 * k) == 0.0f && read_f32(rdram, o + dbobj::scale + 4 * k) == 1.0f;
    }
    // Without rotation and with unit scale, adding the position gives the result in integers and
    // needs no matrix.
    if (plain) {
        const int16_t ox = read_s16(rdram, o + dbobj::pos), oy = read_s16(rdram, o + dbobj::pos + 2),
                      oz = read_s16(rdram, o + dbobj::pos + 4);
        for (uint32_t v = 0; v < count; v++) {
            const vaddr b = base + vertex_bytes * v, c = cur + vertex_bytes * v;
            write_u16(rdram, c, static_cast<uint16_t>(read_s16(rdram, b) + ox));
            write_u16(rdram, c + 2, static_cast<uint16_t>(read_s16(rdram, c + 2) + oy));
            write_u16(rdram, c + 4, static_cast<uint16_t>(read_s16(rdram, b + 4) + oz));
        }
        return;
    }
    // The matrix takes 64 bytes from 0x28, and the transformed point, three floats, fits in the 16
    // bytes after it.
    StackFrame frame(rdram, ctx, 0x28 + 64 + 16);
    const vaddr m = frame.at(0x28), out = m + 64;
    fn::dbobj_build_matrix(rdram, ctx, into(m), ptr(o));
    for (uint32_t v = 0; v < count; v++) {
        const vaddr b = base + vertex_bytes * v, c = cur + vertex_bytes * v;
        fn::mtx_xform_point(rdram, ctx, ptr(m), s16_at(rdram, b), s16_at(rdram, c + 2), s16_at(rdram, b + 4), into(out),
                            into(out + 4), into(out + 8));
        for (uint32_t k = 0; k < 3; k++) write_u16(rdram, c + 2 * k, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, out + 4 * k))));
    }
}

} // namespace

RECOMP_FUNC void dbobj_wave_create(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t flags = static_cast<uint8_t>(ctx->r4), id = static_cast<uint8_t>(ctx->r5);
    const int16_t x = static_cast<int16_t>(ctx->r6), y = static_cast<int16_t>(ctx->r7);
    const int16_t z = static_cast<int16_t>(arg_word(rdram, ctx, 4));
    const float direction = arg_float(rdram, ctx, 5);
    const uint16_t radius = static_cast<uint16_t>(arg_word(rdram, ctx, 6));
    const float amplitude = arg_float(rdram, ctx, 7);
    const uint8_t step = static_cast<uint8_t>(arg_word(rdram, ctx, 8)), scale = static_cast<uint8_t>(arg_word(rdram, ctx, 9));
    uint8_t colours[6];
    for (uint32_t i = 0; i < 6; i++) colours[i] = static_cast<uint8_t>(arg_word(rdram, ctx, 10 + i));
    // The table holds two animators: a third would write its pointer over
    // the count byte. An id that names no object animates nothing.
    const uint32_t n = read_u8(rdram, dbobj_wave_count);
    if (n >= dbobj_wave_capacity) return;
    const vaddr o = U32(fn::dbobj_find(rdram, ctx, static_cast<uint32_t>(id)));
    if (o == 0) return;
    const uint32_t count = read_u16(rdram, o + dbobj::vertex_count);
    const vaddr rec = level_block(rdram, ctx, w::size);
    if (rec == 0) return;
    // Some fields are set in certain cases alone and rely on this clearing: shared stays 0 for an
    // object's first wave, and weight_factor stays 0 when the radius is 0.
    for (uint32_t i = 0; i < w::size; i += 4) write_u32(rdram, rec + i, 0);
    const uint32_t mode = flags & w::mode_bits;
    const vaddr phases = level_block(rdram, ctx, count);
    const vaddr angles = mode == 2 ? level_block(rdram, ctx, count) : 0;
    const vaddr weights = (flags & w::weighted) != 0 ? level_block(rdram, ctx, 4 * count) : 0;
    if (phases == 0 || (mode == 2 && angles == 0) || ((flags & w::weighted) != 0 && weights == 0)) return;
    // The record enters the table after the last check that can fail, so running out of memory
    // leaves the table and the count as they were.
    write_u32(rdram, dbobj_waves + 4 * n, rec);
    write_u8(rdram, dbobj_wave_count, static_cast<uint8_t>(n + 1));

    write_u8(rdram, rec + w::id, id);
    write_u8(rdram, rec + w::flags, flags);
    // n is the count from before this record was added, so the new record does not match itself.
    for (uint32_t i = 0; i < n; i++) {
        if (read_u8(rdram, read_u32(rdram, dbobj_waves + 4 * i) + w::id) == id) write_u8(rdram, rec + w::shared, 1);
    }
    // Base vertices are relative to the object, so its position is taken off the given centre: x =
    // 500 with the object at 450 gives 50.
    const float centre[3] = {static_cast<float>(x - read_s16(rdram, o + dbobj::pos)),
                             static_cast<float>(y - read_s16(rdram, o + dbobj::pos + 2)),
                             static_cast<float>(z - read_s16(rdram, o + dbobj::pos + 4))};
    for (uint32_t k = 0; k < 3; k++) write_u16(rdram, rec + w::centre + 2 * k, static_cast<uint16_t>(trunc_w_s(centre[k])));
    write_u16(rdram, rec + w::radius, radius);
    write_f32(rdram, rec + w::amplitude, amplitude);
    write_u8(rdram, rec + w::step, step);
    write_u8(rdram, rec + w::phase_scale, scale);
    float k = read_f32(rdram, phase_per_unit);
    // The factor is the reciprocal of the scaled radius squared, which brings the squared term of
    // the weights to about 1 at the centre.
    if (radius != 0) {
        k = read_f32(rdram, phase_per_unit_radius);
        const float r = static_cast<float>(radius) * k;
        write_f32(rdram, rec + w::weight_factor, 1.0f / (r * r));
    }
    if (mode == 1) {
        for (uint32_t i = 0; i < 6; i++) write_u8(rdram, rec + w::colours + i, colours[i]);
    }
    write_u32(rdram, rec + w::phases, phases);
    write_u32(rdram, rec + w::angles, angles);
    write_u32(rdram, rec + w::weights, weights);
    // Runs last because it reads the flags, radius, factor, amplitude and block addresses back
    // from the record.
    fill_vertex_arrays(rdram, ctx, rec, o, direction, k, centre);
}

RECOMP_FUNC void dbobj_waves_update(uint8_t* rdram, recomp_context* ctx) {
    // The waves of the whole table run before anything is placed, because a second wave on an
    // object must still find model-space vertices in the buffer. Placing then goes through the
    // record not marked shared, so it happens once per object.
    for (bool placing : {false, true}) {
        for (uint32_t i = 0; i < animators(rdram); i++) {
            const vaddr rec = read_u32(rdram, dbobj_waves + 4 * i);
            const vaddr o = U32(fn::dbobj_find(rdram, ctx, static_cast<uint32_t>(read_u8(rdram, rec + w::id))));
            if (o == 0 || !in_frame(rdram, o)) continue;
            if (!placing) run_wave(rdram, ctx, rec, o);
            else if (read_u8(rdram, rec + w::shared) == 0) place(rdram, ctx, o);
        }
    }
}

// Forgets the records without freeing their blocks, which were allocated with the level as owner.
// The next creation starts again at slot 0.
RECOMP_FUNC void dbobj_waves_clear(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    write_u32(rdram, dbobj_waves, 0);
    write_u32(rdram, dbobj_waves + 4, 0);
    write_u8(rdram, dbobj_wave_count, 0);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_waves_clear, 0x15012780, 0),
    GAME_FUNC(dbobj_wave_create, 0x15177410, 0),
    GAME_FUNC(dbobj_waves_update, 0x15177A94, 0),
};
} // namespace

extern const FunctionTable level_object_wave_functions = functions;

} // namespace game
