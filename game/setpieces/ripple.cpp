/*
 * Animates a surface by rewriting its vertices: free ones circle around their source places, and
 * an impact adds a fading rise and fall weighted by distance from the middle. The first update
 * allocates the state block and per-vertex arrays that all later steps rely on. After that, an
 * impact request resets the wave, the wave step eases the heights, and the vertex loop adds them,
 * transforms each point and fills one of two buffers.
 */
#include "game/setpieces/ripple.h"

#include <cmath>

#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/kernel/heap.h"
#include "game/setpieces/external_routines.h"
#include "game/setpieces/handler_fields.h"
#include "game/setpieces/texture_frames.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"

namespace game {

namespace {

namespace rs = ripple_state;
namespace rd = ripple_data;
namespace at = setpiece_at;

constexpr uint32_t vertex_bytes = 16;

vaddr level_block(uint8_t* rdram, recomp_context* ctx, uint32_t size) {
    return heap::alloc(rdram, ctx, {size, heap::Owner::level});
}

uint32_t random_word(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

using setpieces::byte_cos;
using setpieces::byte_sin;

// Returns 0 if an allocation fails. The object's state word is written only once all five blocks
// exist, so a non-zero word means the array pointers are filled in, and a failed set-up is tried
// again next update.
vaddr set_up(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr state = level_block(rdram, ctx, rs::size);
    if (state == 0) return 0;
    const vaddr phases = level_block(rdram, ctx, n), heights = level_block(rdram, ctx, 4 * n),
                responses = level_block(rdram, ctx, 4 * n), weights = level_block(rdram, ctx, 4 * n);
    if (phases == 0 || heights == 0 || responses == 0 || weights == 0) return 0;
    write_u32(rdram, state + rs::phases, phases);
    write_u32(rdram, state + rs::heights, heights);
    write_u32(rdram, state + rs::responses, responses);
    write_u32(rdram, state + rs::weights, weights);
    write_u32(rdram, object + rd::state_word, state);

    const float r = static_cast<float>(read_u32(rdram, object + dbobj::routine_params) >> 16);
    const float inverse = r == 0.0f ? 1.0f : 1.0f / r;
    const float radial = read_f32(rdram, rd::radial_factor);
    const vaddr source = read_u32(rdram, object + dbobj::source_vertices);
    const auto coord = [&](uint32_t j, uint32_t k) { return read_s16(rdram, source + vertex_bytes * j + 2 * k); };
    for (uint32_t j = 0; j < n; j++) {
        const float x = coord(j, 0), z = coord(j, 2);
        const float d = std::sqrt(x * x + z * z);
        write_u8(rdram, phases + j, static_cast<uint8_t>(random_word(rdram, ctx) % 255u));
        // The weight is 1 at the centre, 0 at distance r and negative beyond: with r = 200, d = 50
        // gives 0.75 and d = 300 gives -0.5.
        write_f32(rdram, weights + 4 * j, (r - d) * inverse);
        const float response = (r - d * radial) * inverse;
        // This is the share of the gap to the wave level closed per step; a negative share would
        // push the height away from it.
        write_f32(rdram, responses + 4 * j, response < 0.0f ? 0.0f : response);
    }
    // Vertices at one place move as one.
    for (uint32_t j = 0; j < n; j++) {
        // Coincident vertices would pull apart if they circled on different phases. The last of a
        // group decides: if 2, 5 and 9 share a place, all three keep the phase drawn for 9.
        const uint8_t p = static_cast<uint8_t>(random_word(rdram, ctx));
        for (uint32_t k = 0; k < n; k++) {
            if (coord(k, 0) == coord(j, 0) && coord(k, 1) == coord(j, 1) && coord(k, 2) == coord(j, 2)) {
                write_u8(rdram, phases + k, p);
            }
        }
    }
    write_f32(rdram, state + rs::level, 0.0f);
    write_u8(rdram, state + rs::active, 0);
    for (uint32_t j = 0; j < n; j++) write_f32(rdram, heights + 4 * j, 0.0f);
    write_u32(rdram, state + rs::frames_cache, 0);
    write_u32(rdram, state + rs::frames_state, 0);
    return state;
}

void wave_step(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr state) {
    const uint32_t old = read_u8(rdram, state + rs::phase);
    const uint32_t phase = (old + read_u8(rdram, state + rs::phase_step) * U32(read_s32(rdram, at::frame_ticks))) & 0xFF;
    write_u8(rdram, state + rs::phase, static_cast<uint8_t>(phase));
    float amplitude = read_f32(rdram, state + rs::amplitude);
    const float f = amplitude < read_f32(rdram, state + rs::threshold) ? 0.5f : read_f32(rdram, rd::decay_factor);
    // The amplitude shrinks twice per turn, on wrapping past 0 and on reaching 129. With a step of
    // 20, 120 goes to 140 and decays, and 250 goes to 14, below the old phase, and decays too.
    if (phase < old || (old < 129 && phase >= 129)) amplitude *= f;
    write_f32(rdram, state + rs::amplitude, amplitude);
    float level = amplitude * byte_sin(rdram, ctx, phase);
    // The update reads the active byte after this call, so the vertices already lose their wave
    // height in the update that ends the wave.
    if (amplitude <= rd::end_amplitude) {
        level = 0.0f;
        write_u8(rdram, state + rs::active, 0);
    }
    write_f32(rdram, state + rs::level, level);
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr heights = read_u32(rdram, state + rs::heights), responses = read_u32(rdram, state + rs::responses);
    for (uint32_t j = 0; j < n; j++) {
        const float h = read_f32(rdram, heights + 4 * j);
        // With response 0.25 and the level held at 8, a height of 0 goes to 2 and then to 3.5.
        write_f32(rdram, heights + 4 * j, h + (level - h) * read_f32(rdram, responses + 4 * j));
    }
}

} // namespace

// Restarts from rest even when a wave is running. Without a state block the request is dropped,
// which is why the surface update builds the block first.
RECOMP_FUNC void ripple_impact_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const vaddr state = read_u32(rdram, object + rd::state_word);
    if (state == 0) return;
    write_u8(rdram, state + rs::active, 1);
    write_f32(rdram, state + rs::level, 0.0f);
    write_u8(rdram, state + rs::phase, 0);
    write_u8(rdram, state + rs::phase_step, rd::start_step);
    write_f32(rdram, state + rs::amplitude, rd::start_amplitude);
    write_f32(rdram, state + rs::threshold, rd::start_threshold);
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr heights = read_u32(rdram, state + rs::heights);
    for (uint32_t j = 0; j < n; j++) write_f32(rdram, heights + 4 * j, 0.0f);
}

RECOMP_FUNC void ripple_surface_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    vaddr state = read_u32(rdram, object + rd::state_word);
    if (state == 0 && (state = set_up(rdram, ctx, object)) == 0) return;

    // Both low bits must be set. Clearing them afterwards makes one request start one wave instead
    // of restarting it on every update.
    if ((read_u8(rdram, object + dbobj::set_up_byte) & 3) == 3) {
        fn::ripple_impact_start(rdram, ctx, ptr(object));
        write_u8(rdram, object + dbobj::set_up_byte, read_u8(rdram, object + dbobj::set_up_byte) & ~3u);
    }
    if (read_u8(rdram, state + rs::active) != 0) wave_step(rdram, ctx, object, state);

    StackFrame frame(rdram, ctx, 0x70);
    const vaddr m = frame.at(0x20), out = frame.at(0x60);
    fn::dbobj_build_matrix(rdram, ctx, into(m), ptr(object));

    const uint32_t clocks = read_u32(rdram, object + rd::clocks);
    const uint32_t word = read_u32(rdram, object + dbobj::routine_params);
    const float radius = static_cast<float>(word & 0xFF);
    const bool active = read_u8(rdram, state + rs::active) != 0;
    const uint32_t n = read_u16(rdram, object + dbobj::vertex_count);
    const vaddr source = read_u32(rdram, object + dbobj::source_vertices);
    const vaddr to = read_u32(rdram, object + dbobj::vertex_buffers + 4 * (read_u8(rdram, 0x800BE9C0) != 0 ? 1 : 0));
    const vaddr phases = read_u32(rdram, state + rs::phases), heights = read_u32(rdram, state + rs::heights),
                weights = read_u32(rdram, state + rs::weights);
    // If either range lies outside memory the vertices are left alone, but the clocks and texture
    // frames still step.
    if (in_ram(source, n * vertex_bytes) && in_ram(to, n * vertex_bytes)) {
        for (uint32_t j = 0; j < n; j++) {
            const vaddr s = source + vertex_bytes * j, v = to + vertex_bytes * j;
            const int32_t x = read_s16(rdram, s), y = read_s16(rdram, s + 2), z = read_s16(rdram, s + 4);
            float px = static_cast<float>(x), py = static_cast<float>(y), pz = static_cast<float>(z);
            // The flag comes from the destination vertex, where this loop writes only the six
            // position bytes. A fixed vertex skips the ripple but is still transformed.
            if ((read_u16(rdram, v + 6) & rd::fixed_vertex) == 0) {
                const uint32_t p = read_u8(rdram, phases + j);
                // The low two bits of the phase pick one of four clocks, and the top bit reverses
                // the circling. For p = 133 with clock 1 at 10, b is 143 and then 256 - 143 = 113,
                // which falls as the clock rises.
                uint32_t b = (((clocks >> (8 * (p & 3))) & 0xFF) + p) & 0xFF;
                if ((p & 0x80) != 0) b = (256 - b) & 0xFF;
                px += byte_sin(rdram, ctx, b) * radius;
                pz += byte_cos(rdram, ctx, b) * radius;
                const int32_t dy = active ? setpieces::trunc(read_f32(rdram, weights + 4 * j) * read_f32(rdram, heights + 4 * j)) : 0;
                py = static_cast<float>(y + dy);
            }
            fn::mtx_xform_point(rdram, ctx, ptr(m), px, py, pz, into(out), into(out + 4), into(out + 8));
            for (uint32_t k = 0; k < 3; k++) {
                write_u16(rdram, v + 2 * k, static_cast<uint16_t>(setpieces::trunc(read_f32(rdram, out + 4 * k))));
            }
        }
    }
    uint32_t next = 0;
    // The clocks gain 1, 2, 3 and 4 per update. Masking each one before packing wraps it within
    // its byte, so 0xFF plus 1 gives 0 without a carry into the next clock.
    for (uint32_t k = 0; k < 4; k++) next |= (((clocks >> (8 * k)) + k + 1) & 0xFF) << (8 * k);
    write_u32(rdram, object + rd::clocks, next);
    fn::dbobj_texture_frames_step(rdram, ctx, ptr(object), into(state + rs::frames_cache), into(state + rs::frames_state));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ripple_impact_start, 0x1511A7C0, 120),
    GAME_FUNC(ripple_surface_update, 0x1511A838, 1784),
};
} // namespace

extern const FunctionTable ripple_functions = functions;

} // namespace game
