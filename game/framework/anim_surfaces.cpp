/*
 * Builds the quads for animated surfaces around the player and manages the texture frames they
 * need. The frame driver clears the per-kind use marks, runs anim_surface_update and then forgets
 * the textures of kinds that went unused. The update walks the sorted points, claims frames, lets
 * a point's callback adjust its quad, and leaves the result in the buffer and quad_count for the
 * draw pass. Claimed data is only staged in packed form, so anim_surface_inflate_pending has to
 * run after the driver and before the textures are drawn.
 */
#include "game/framework/anim_surfaces.h"

#include <algorithm>

#include "game/camera/camera_record.h"
#include "game/characters/character_record.h"
#include "game/division.h"
#include "game/frame.h"
#include "game/framework/scene_effect_routines.h"
#include "game/kernel/heap.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"
#include "game/kernel/cart_reads.h"
#include "game/kernel/inflate.h"
#include "game/kernel/segment_library.h"
#include "game/sprite_particles/particle_bursts.h"

namespace game {

namespace sp = surface_point;
namespace sq = surface_quad;
using namespace anim_surface_data;
using scene_fx_data::anim_hold;
using scene_fx_data::frame_ticks;

namespace {

constexpr int32_t no_distance = 0x7FFF;
constexpr int32_t camera_skip = 141, camera_fade_end = 240;
constexpr int32_t disturb_reach = 80, touch_reach = 48, spark_height = 68;

vaddr source_of(uint32_t k) { return kind_sources + source_stride * k; }
vaddr textures_of(uint32_t k) { return kind_textures + kind_textures_stride * k; }
// The kind's type selects the row; byte 1 of a row is the number of frames and the halfword at 2
// the bytes per frame.
vaddr type_row(uint8_t* rdram, uint32_t k) { return surface_types + surface_type_row * read_u8(rdram, kind_types + k); }
vaddr phase_at(uint32_t index) { return kind_phases + 2 * index; }
// Only the low four bits name the kind; the update pass also derives the vertex shade from this
// byte.
uint32_t kind_of(uint8_t* rdram, vaddr point) { return load(rdram, point, sp::kind) & 0x0F; }

int32_t dist3d(uint8_t* rdram, recomp_context* ctx, int32_t dx, int32_t dy, int32_t dz) {
    return S32(fn::dist3d_approx(rdram, ctx, dx, dy, dz));
}

int32_t random_value(uint8_t* rdram, recomp_context* ctx) { return S32(fn::util_random(rdram, ctx)); }

void spawn_spark(uint8_t* rdram, recomp_context* ctx, int32_t x, int32_t y, int32_t z, uint32_t single) {
    fn::surface_emitter_spawn(rdram, ctx, x, y + spark_height, z, 0u, single, 0xFFu, 0u);
}

// The kind's frames: loaded on first use (the data is inflated later in the
// frame), renewed for three more frames on every frame that uses them.
void claim_frames(uint8_t* rdram, recomp_context* ctx, uint32_t k) {
    const vaddr src = source_of(k), textures = textures_of(k);
    const vaddr block = read_u32(rdram, textures);
    if (block != 0) {
        // The driver clears the mark every frame that has points, so the block is retagged once
        // per frame however many points share the kind.
        if (read_u8(rdram, src + source_used) == 0) {
            write_u8(rdram, src + source_used, 1);
            heap::set_tag(rdram, ctx, block, heap::Owner::three_frames);
        }
        return;
    }
    const vaddr rom = read_u32(rdram, src + source_rom);
    if (rom == 0) return;
    const uint32_t packed = read_u32(rdram, src + source_size);
    // The packed copy is only needed until the inflate pass, which frees it.
    const vaddr staged = heap::alloc(rdram, ctx, {packed, heap::Owner::level, heap::Align::mode2, heap::Direction::highest});
    write_u32(rdram, src + source_staged, staged);
    if (staged == 0) return;
    const vaddr row = type_row(rdram, k);
    const uint32_t frame_bytes = read_u16(rdram, row + 2);
    const vaddr frames = heap::alloc_block(
        rdram, ctx, {read_u8(rdram, row + 1) * frame_bytes, heap::Owner::three_frames, heap::Align::mode1});
    write_u32(rdram, textures, frames);
    // With both pointers back at zero, the next point of this kind tries again from the start.
    if (frames == 0) {
        heap::free(rdram, ctx, staged);
        write_u32(rdram, src + source_staged, 0);
        return;
    }
    fn::rom_dma_read(rdram, ctx, rom, into(staged), packed, 1u);
    // Without the mark the driver would forget the new block at the end of this same frame.
    write_u8(rdram, src + source_used, 1);
    for (uint32_t j = 1; j < frames_per_kind; j++) write_u32(rdram, textures + 4 * j, frames + j * frame_bytes);
}

// The point's per-frame callback, 0 when its class row names none.
vaddr callback_of(uint8_t* rdram, vaddr point) {
    const uint32_t cls = read_u8(rdram, kind_callback_classes + kind_of(rdram, point));
    const uint32_t index = read_u16(rdram, callback_selectors + 32 * cls + 4 * load(rdram, point, sp::selector));
    return read_u32(rdram, callback_table + callback_row * index + 4);
}

struct Band {
    int16_t low, high;
};

int32_t axis_coordinate(uint8_t* rdram, vaddr points_at, int32_t index, uint32_t axis) {
    return read_s16(rdram, points_at + sp::size * static_cast<uint32_t>(index) + (axis == 0 ? 0 : 4));
}

// Advances the kinds' animation phases by this frame's ticks.
void animate_kinds(uint8_t* rdram, recomp_context* ctx) {
    const int32_t ticks = S32(read_u32(rdram, frame_ticks));
    const uint32_t ping_pong = read_u32(rdram, ping_pong_kinds), random_turns = read_u32(rdram, random_turn_kinds);
    for (uint32_t k = 0; k < kinds; k++) {
        const uint32_t frames = read_u8(rdram, kind_frame_counts + k);
        if (frames < 2) continue;
        const int32_t limit = static_cast<int32_t>(frames) * 256 - 1;
        if ((ping_pong >> k & 1) == 0) {
            for (uint32_t i = 0; i < 4; i++) {
                int32_t p = read_s16(rdram, phase_at(4 * k + i)) + 48 * ticks;
                // With 4 frames the limit is 1023, so 1000 + 48 becomes 25. One subtraction is
                // enough only while a step is shorter than the limit.
                if (p >= limit) p -= limit;
                write_u16(rdram, phase_at(4 * k + i), static_cast<uint16_t>(p));
            }
            continue;
        }
        int32_t step = 64 * ticks;
        uint8_t directions = read_u8(rdram, kind_directions + k);
        // Remainder 0 turns a random set of phases backwards and holds them for this frame;
        // remainder 1 turns a random set forwards and moves by 1. Otherwise they move at half the
        // usual step.
        if ((random_turns >> k & 1) != 0) {
            const int32_t r = rem_or(random_value(rdram, ctx), 10, 0);
            if (r == 0) {
                directions |= static_cast<uint8_t>(rem_or(random_value(rdram, ctx), 16, 0));
                step = 0;
            } else if (r == 1) {
                directions &= static_cast<uint8_t>(rem_or(random_value(rdram, ctx), 16, 0));
                step = 1;
            } else {
                step = 32 * ticks;
            }
        }
        for (uint32_t i = 0; i < 4; i++) {
            int32_t p = read_s16(rdram, phase_at(4 * k + i));
            if ((directions >> i & 1) != 0) {
                p -= step;
                if (p <= 0) {
                    // The overshoot is reflected, not cut off: 10 - 64 = -54 becomes 54, now
                    // running forwards.
                    p = -p;
                    directions &= static_cast<uint8_t>(~(1u << i));
                }
            } else {
                p += step;
                if (p >= limit) {
                    // The same at the upper end: with limit 1023, 1000 + 64 = 1064 becomes 982.
                    p = 2 * limit - p;
                    directions |= static_cast<uint8_t>(1u << i);
                }
            }
            write_u16(rdram, phase_at(4 * k + i), static_cast<uint16_t>(p));
        }
        write_u8(rdram, kind_directions + k, directions);
    }
}

// Turns every built quad to face along the heading, from its own position.
void face_quads(uint8_t* rdram, recomp_context* ctx, vaddr buffer, uint32_t built, float heading) {
    const float a = heading * read_f32(rdram, heading_to_radians);
    const auto cw = static_cast<int16_t>(trunc_w_s(fn::cosf(rdram, ctx, a) * 128.0f));
    const auto sw = static_cast<int16_t>(trunc_w_s(fn::sinf(rdram, ctx, a) * 128.0f));
    for (uint32_t q = 0; q < built; q++) {
        const vaddr quad = buffer + sq::size * q;
        const int32_t w = load(rdram, quad, sq::width), h = load(rdram, quad, sq::height);
        // Cosine and sine are scaled by 128, so the shift by 5 leaves four units per unit of
        // width: w = 10 at heading 0 gives dx = 40, a quad 80 wide.
        const int32_t dx = (w * cw) >> 5, dz = (w * sw) >> 5;
        const int32_t x = load(rdram, quad, sq::x), y = load(rdram, quad, sq::y), z = load(rdram, quad, sq::z);
        const int16_t s_extent = load(rdram, quad, sq::extent_s), t_extent = load(rdram, quad, sq::extent_t);
        struct Corner {
            int32_t x, y, z;
            int16_t s, t;
        };
        const Corner corners[4] = {{x + dx, y, z - dz, 0, 0},
                                   {x - dx, y, z + dz, s_extent, 0},
                                   {x - dx, y + 4 * h, z + dz, s_extent, t_extent},
                                   {x + dx, y + 4 * h, z - dz, 0, t_extent}};
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr vertex = quad + dl_vertex::size * v;
            write_u16(rdram, vertex, static_cast<uint16_t>(corners[v].x));
            write_u16(rdram, vertex + 2, static_cast<uint16_t>(corners[v].y));
            write_u16(rdram, vertex + 4, static_cast<uint16_t>(corners[v].z));
            write_u16(rdram, vertex + sq::s, static_cast<uint16_t>(corners[v].s));
            write_u16(rdram, vertex + sq::t, static_cast<uint16_t>(corners[v].t));
        }
    }
}

} // namespace

// Collects the points within radius of the given position, in order along the axis nearest to the
// heading, and builds one quad for each that passes the camera test and its callback. It stops at
// quad_limit.
RECOMP_FUNC void anim_surface_update(uint8_t* rdram, recomp_context* ctx) {
    const int32_t px = S32(ctx->r4), py = S32(ctx->r5), pz = S32(ctx->r6), radius = S32(ctx->r7);
    const float heading = arg_float(rdram, ctx, 4);
    const int32_t ex = S32(arg_word(rdram, ctx, 5)), ey = S32(arg_word(rdram, ctx, 6)), ez = S32(arg_word(rdram, ctx, 7));
    StackFrame frame(rdram, ctx, 0x60);
    // Callbacks take the phase by address, so it has to live in game memory and not in a local
    // variable.
    const RecordField<int32_t> phase_slot{0x50};
    // Cleared first, so the early returns below leave no quads from an earlier frame to draw.
    write_u32(rdram, quad_count, 0);
    const Band band_x{static_cast<int16_t>(px - radius), static_cast<int16_t>(px + radius)};
    const Band band_z{static_cast<int16_t>(pz - radius), static_cast<int16_t>(pz + radius)};

    uint32_t axis;
    int32_t direction;
    // Heading 100 walks up x, 200 walks down z and 10 walks up z.
    if ((45.0f < heading && heading < 135.0f) || (225.0f < heading && heading < read_f32(rdram, heading_bound))) {
        axis = 0;
        direction = heading > 180.0f ? -1 : 1;
    } else {
        axis = 1;
        direction = 90.0f < heading && heading < 270.0f ? -1 : 1;
    }
    const int32_t count = S32(read_u32(rdram, point_count));
    if (read_u32(rdram, sort_axis) != axis) {
        // The sort reads the axis from memory, so it must be written first. Until the axis changes
        // the points are taken to be in order still.
        write_u32(rdram, sort_axis, axis);
        fn::anim_surface_sort(rdram, ctx, 0u, static_cast<uint32_t>(count - 1));
    }
    const vaddr points_at = read_u32(rdram, points);
    const Band band = axis == 0 ? band_x : band_z;

    // The walk starts where a binary search for the band's near edge ends.
    const int32_t key = direction > 0 ? band.low : band.high;
    // The search may end one record to either side of the edge: keys 10 20 30 40 with edge 25 end
    // at 30. A record outside the near edge is left to the distance test, as in_band checks the
    // far edge only.
    int32_t lo = 0, hi = count - 1, index = 0;
    while (lo <= hi) {
        index = (lo + hi) / 2;
        const int32_t c = axis_coordinate(rdram, points_at, index, axis);
        if (key < c) hi = index - 1;
        else if (key > c) lo = index + 1;
        else break;
    }
    for (uint32_t k = 0; k < kinds; k++) write_u32(rdram, kind_nearest + 4 * k, no_distance);

    auto in_band = [&](int32_t i) {
        if (i < 0 || i >= count) return false;
        const int32_t c = axis_coordinate(rdram, points_at, i, axis);
        return direction > 0 ? c < band.high : c > band.low;
    };
    const vaddr buffer_word = quad_buffers + 4 * (read_u8(rdram, frame_parity) & 1);
    if (!in_band(index)) {
        // A zero here makes the draw pass return at once.
        write_u32(rdram, buffer_word, 0);
        return;
    }
    const auto limit = static_cast<int32_t>(read_u32(rdram, quad_limit));
    // Room for the flipbook quads the draw pass adds behind the surfaces.
    const int32_t capacity = std::min(count + static_cast<int32_t>(flipbook_capacity), limit);
    const vaddr buffer = heap::alloc(rdram, ctx, {static_cast<uint32_t>(std::max(capacity, 0)) * sq::size,
                                                  heap::Owner::three_frames, heap::Align::mode2});
    write_u32(rdram, buffer_word, buffer);
    if (buffer == 0) return;

    const int16_t dist_x = read_s16(rdram, disturbance_point), dist_y = read_s16(rdram, disturbance_point + 2),
                  dist_z = read_s16(rdram, disturbance_point + 4);
    uint32_t built = 0;
    for (; in_band(index) && static_cast<int32_t>(built) < limit; index += direction) {
        const vaddr point = points_at + sp::size * static_cast<uint32_t>(index);
        const int32_t x = load(rdram, point, sp::x), y = load(rdram, point, sp::y), z = load(rdram, point, sp::z);
        const uint32_t k = kind_of(rdram, point);
        int32_t d = dist3d(rdram, ctx, x - px, y - py, z - pz);
        if (d >= radius) continue;
        // Recorded before the camera test, so a point hidden for being too close to the eye still
        // counts as nearest.
        if (d < S32(read_u32(rdram, kind_nearest + 4 * k))) write_u32(rdram, kind_nearest + 4 * k, static_cast<uint32_t>(d));
        const int32_t c = dist3d(rdram, ctx, x - ex, y - ey, z - ez);
        if (c < camera_skip) continue;
        // Near the camera the distance is pushed out towards radius so that the quad fades. With
        // radius 1000, d = 200 and c = 190, d becomes 1000 - 800 * 50 / 100 = 600. The touch test
        // below uses this raised value as well.
        if (c < camera_fade_end) d = radius - (radius - d) * (c - 140) / 100;
        claim_frames(rdram, ctx, k);

        const vaddr quad = buffer + sq::size * built;
        frame.set(rdram, phase_slot, std::max<int32_t>(read_s16(rdram, phase_at(load(rdram, point, sp::phase_index))), 0));
        const bool reacts = read_u8(rdram, kind_types + k) == 0;
        uint8_t state = load(rdram, point, sp::disturbed);
        // A disturbance puts the point straight into disturbed_state; a touch sets one above it,
        // which the next visit lowers. Nothing here takes a point out of disturbed_state, so it
        // sparks once and keeps the disturbed frame.
        if (dist_x != 0 && reacts && dist3d(rdram, ctx, x - dist_x, y - dist_y, z - dist_z) < disturb_reach &&
            state != sp::disturbed_state) {
            state = sp::disturbed_state;
            store(rdram, point, sp::disturbed, state);
            spawn_spark(rdram, ctx, x, y, z, 0);
        }
        if (state >= sp::disturbed_state) {
            if (state > sp::disturbed_state) store(rdram, point, sp::disturbed, --state);
        } else if (d < touch_reach && reacts) {
            state = sp::disturbed_state + 1;
            store(rdram, point, sp::disturbed, state);
            spawn_spark(rdram, ctx, x, y, z, 0);
        }
        store(rdram, quad, sq::height, load(rdram, point, sp::height));
        store(rdram, quad, sq::width, load(rdram, point, sp::width));
        // Half the distance left to the edge, capped at a byte: with radius 1000, d = 900 gives 50
        // and any d up to 490 gives 255.
        store(rdram, quad, sq::opacity, std::min((radius - d) >> 1, 255));

        // Size and opacity are stored before the call because the callback may change them. It
        // must also set the position, which is copied here only when there is no callback. A
        // non-zero result drops the quad: built stays as it was and the next point reuses the
        // slot.
        if (const vaddr callback = callback_of(rdram, point); callback != 0) {
            if (call_address(rdram, ctx, callback, point, quad, frame.at(phase_slot), quad + sq::opacity) != 0) continue;
        } else {
            store(rdram, quad, sq::x, x);
            store(rdram, quad, sq::y, y);
            store(rdram, quad, sq::z, z);
        }
        // Only bits 5 and 6 of the kind byte can vary the shade, giving 0x9F, 0xBF, 0xDF or 0xFF.
        const uint8_t shade = load(rdram, point, sp::kind) | 0x9F, alpha = load(rdram, quad, sq::opacity);
        for (uint32_t v = 0; v < 4; v++) {
            const vaddr vertex = quad + dl_vertex::size * v;
            for (uint32_t i = 0; i < 3; i++) write_u8(rdram, vertex + sq::colour + i, shade);
            write_u8(rdram, vertex + sq::colour + 3, alpha);
        }
        // The high byte of the phase is the frame, so 0x2C0 shows frame 2, after any change the
        // callback made to it.
        const uint32_t shown = state >= sp::disturbed_state ? read_u8(rdram, kind_disturbed_frames + k)
                                                             : static_cast<uint32_t>(frame.get(rdram, phase_slot) >> 8);
        store(rdram, quad, sq::texture, frames_per_kind * k + shown);
        store(rdram, quad, sq::layer, read_u8(rdram, kind_draw_modes + k));
        const vaddr extents = kind_extents + 4 * k;
        store(rdram, quad, sq::extent_s, read_s16(rdram, extents));
        store(rdram, quad, sq::extent_t, read_s16(rdram, extents + 2));
        built++;
    }
    write_u32(rdram, quad_count, built);

    if (read_u8(rdram, anim_hold) == 0) animate_kinds(rdram, ctx);
    if (limit != 0) {
        // Drawn over the limit and not over built, so sparks grow more likely as more quads are
        // built: 20 quads with limit 100 match remainders 0 to 19.
        const int32_t r = rem_or(random_value(rdram, ctx), limit, 0);
        if (r < static_cast<int32_t>(built)) {
            const vaddr quad = buffer + sq::size * static_cast<uint32_t>(r);
            const uint32_t texture = load(rdram, quad, sq::texture);
            if (texture % frames_per_kind == 0 && read_u8(rdram, kind_types + texture / frames_per_kind) == 0)
                spawn_spark(rdram, ctx, load(rdram, quad, sq::x), load(rdram, quad, sq::y), load(rdram, quad, sq::z), 1);
        }
    }
    // Runs last, once callbacks have settled the positions and the spark above has read them.
    face_quads(rdram, ctx, buffer, built, heading);
    // A zero x marks that no disturbance is waiting. The early returns above skip this, so a
    // disturbance then stays for a later frame.
    write_u16(rdram, disturbance_point, 0);
}

RECOMP_FUNC void anim_surface_frame_driver(uint8_t* rdram, recomp_context* ctx) {
    if (read_u32(rdram, point_count) == 0) return;
    for (uint32_t k = 0; k < kinds; k++) write_u8(rdram, source_of(k) + source_used, 0);
    const vaddr player = character_of_slot(0), camera = camera_of_view(rdram, 0);
    auto whole = [&](vaddr a) { return static_cast<uint32_t>(trunc_w_s(read_f32(rdram, a))); };
    fn::anim_surface_update(rdram, ctx, whole(player + character_record::pos[0]),
                            whole(player + character_record::pos[1]), whole(player + character_record::pos[2]),
                            update_radius, read_f32(rdram, camera + camera_record::view_yaw),
                            whole(camera + camera_record::eye[0]), whole(camera + camera_record::eye[1]),
                            whole(camera + camera_record::eye[2]));
    // Blocks of kinds not seen this frame are only forgotten here: the
    // heap's ageing and the level's release reclaim them.
    for (uint32_t k = 0; k < kinds; k++) {
        // claim_frames takes a non-zero pointer as a loaded block, so one kept past the life of
        // its three-frame block would be used as a texture.
        if (read_u32(rdram, textures_of(k)) == 0 || read_u8(rdram, source_of(k) + source_used) != 0) continue;
        write_u32(rdram, textures_of(k), 0);
        write_u32(rdram, source_of(k) + source_staged, 0);
    }
}

// Unpacks what claim_frames staged this frame. Clearing the staged pointer makes sure that each
// packed copy is inflated and freed only once.
RECOMP_FUNC void anim_surface_inflate_pending(uint8_t* rdram, recomp_context* ctx) {
    for (uint32_t k = 0; k < kinds; k++) {
        const vaddr src = source_of(k);
        const vaddr staged = read_u32(rdram, src + source_staged);
        if (staged == 0) continue;
        if (const vaddr frames = read_u32(rdram, textures_of(k)); frames != 0) {
            fn::inflate(rdram, ctx, ptr(staged), into(frames), into(read_u32(rdram, inflate_work_area)));
            heap::free(rdram, ctx, staged);
        }
        write_u32(rdram, src + source_staged, 0);
    }
}

// Holds one point at a time: a second call before the next update replaces the first.
RECOMP_FUNC void anim_surface_set_point(uint8_t* rdram, recomp_context* ctx) {
    write_u16(rdram, disturbance_point, static_cast<uint16_t>(ctx->r4));
    write_u16(rdram, disturbance_point + 2, static_cast<uint16_t>(ctx->r5));
    write_u16(rdram, disturbance_point + 4, static_cast<uint16_t>(ctx->r6));
}

namespace {

// Addresses in game memory: phase is a 32-bit word in the update's stack frame, opacity a byte
// inside the quad.
struct Callback {
    vaddr point, quad, phase, opacity;
};

Callback callback_args(const recomp_context* ctx) { return {U32(ctx->r4), U32(ctx->r5), U32(ctx->r6), U32(ctx->r7)}; }

void copy_position(uint8_t* rdram, const Callback& c) {
    store(rdram, c.quad, sq::x, load(rdram, c.point, sp::x));
    store(rdram, c.quad, sq::y, load(rdram, c.point, sp::y));
    store(rdram, c.quad, sq::z, load(rdram, c.point, sp::z));
}

// A random step of 4 - (r mod 8), away from or towards 41 by how far the
// height stands from it.
int32_t wobble_height(uint8_t* rdram, recomp_context* ctx, int32_t d) {
    constexpr int32_t rest = 41;
    // Handled apart because the remainder below would divide by zero.
    if (d == rest) return rest - rem_or(random_value(rdram, ctx), 8, 0) + 4;
    // Two separate statements fix which draw becomes the pull and which the jitter; inside one
    // expression the order would be open.
    const int32_t r1 = random_value(rdram, ctx), r2 = random_value(rdram, ctx);
    // From 51, with remainders 6 and 5, the height becomes 51 - 3 - 5 + 4 = 47.
    if (d > rest) return d - (rem_or(r2, d - rest, 0) >> 1) - rem_or(r1, 8, 0) + 4;
    return d + (rem_or(r2, rest - d, 0) >> 1) + rem_or(r1, 8, 0) - 4;
}

} // namespace

RECOMP_FUNC void anim_surface_cb_wobble(uint8_t* rdram, recomp_context* ctx) {
    const Callback c = callback_args(ctx);
    const int32_t frames = read_u8(rdram, surface_types + surface_type_row * load(rdram, c.point, sp::surface_type) + 1);
    // Runs the animation at one and a half times the shared phase. With 8 frames, 1600 becomes
    // 2400 and wraps to 352, frame 1.
    int32_t phase = S32(read_u32(rdram, c.phase)) * 3 / 2;
    if (phase >= frames * 256) phase -= frames * 256;
    write_u32(rdram, c.phase, static_cast<uint32_t>(phase));
    // The new height stays in the point, but the quad already has the old one, so the change shows
    // on the next update.
    store(rdram, c.point, sp::height, wobble_height(rdram, ctx, load(rdram, c.point, sp::height)));
    copy_position(rdram, c);
    ctx->r2 = 0;
}

RECOMP_FUNC void anim_surface_cb_hold(uint8_t* rdram, recomp_context* ctx) {
    const Callback c = callback_args(ctx);
    int32_t phase = S32(read_u32(rdram, c.phase));
    // Phases 0x300 to 0x500 all show the start of frame 3. Later ones move back by 0x200, so 0x501
    // goes on from 0x301 without a jump.
    if (phase > 0x500) phase -= 0x200;
    else if (phase >= 0x300) phase = 0x300;
    write_u32(rdram, c.phase, static_cast<uint32_t>(phase));
    copy_position(rdram, c);
    ctx->r2 = 0;
}

RECOMP_FUNC void anim_surface_cb_hop(uint8_t* rdram, recomp_context* ctx) {
    const Callback c = callback_args(ctx);
    int32_t phase = S32(read_u32(rdram, c.phase));
    // Hides the quad for the rest of the cycle, as the update drops it on a non-zero result.
    if (phase >= 0xD00) {
        ctx->r2 = 1;
        return;
    }
    copy_position(rdram, c);
    if (phase >= 0x100) {
        // A parabola over the phase: 0 at 0x100, 213 units up at 0x600 and 0 again at 0xB00, after
        // which it dips below the point. It needs the phase as it was before the change below.
        const int32_t from_top = phase - 0x600;
        store(rdram, c.quad, sq::y, load(rdram, c.point, sp::y) + (0x190000 - from_top * from_top) / 0x1E00);
    }
    // Frame 2 is held from 0x200 to 0xA00, and 0xA01 then goes on from 0x201.
    if (phase > 0xA00) phase -= 0x800;
    else if (phase >= 0x200) phase = 0x200;
    write_u32(rdram, c.phase, static_cast<uint32_t>(phase));
    ctx->r2 = 0;
}

// Copies a position and, once the word behind r6 reaches 1536, drifts it and fades the alpha. Both
// offsets start from zero: 1536 >> 6 is 24 and 1536 >> 8 is 6, while 2048 gives y + 8 and x + 2.
RECOMP_FUNC void offset_by_distance(uint8_t* rdram, recomp_context* ctx) {
    const vaddr source = U32(ctx->r4), destination = U32(ctx->r5), distance = U32(ctx->r6), alpha = U32(ctx->r7);
    const int32_t d = S32(read_u32(rdram, distance));
    int32_t x = read_s16(rdram, source), y = read_s16(rdram, source + 2);
    if (d >= 1536) {
        y += (d >> 6) - 24;
        x += (d >> 8) - 6;
        // The divisor is 1 at 1536, which makes the result larger than alpha, and the test below
        // keeps alpha from being raised. Fading starts at 2048: alpha 200 gives 25600 / 9 = 2844,
        // and 2844 >> 4 = 177.
        const int32_t faded = div_or(read_u8(rdram, alpha) * 128, (d >> 6) - 23, 0) >> 4;
        if (faded < read_u8(rdram, alpha)) write_u8(rdram, alpha, static_cast<uint8_t>(faded));
        // The caller gets the word back held at 1536.
        write_u32(rdram, distance, 1536);
    }
    write_u16(rdram, destination, static_cast<uint16_t>(x));
    write_u16(rdram, destination + 2, static_cast<uint16_t>(y));
    write_u16(rdram, destination + 4, read_u16(rdram, source + 4));
    ctx->r2 = 0;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(anim_surface_cb_wobble, 0x1517B500, 0),
    GAME_FUNC(offset_by_distance, 0x1517B6E8, 0),
    GAME_FUNC(anim_surface_cb_hold, 0x1517B7A8, 0),
    GAME_FUNC(anim_surface_cb_hop, 0x1517B7F8, 0),
    GAME_FUNC(anim_surface_update, 0x1517BBAC, 0),
    GAME_FUNC(anim_surface_inflate_pending, 0x1517CFC4, 0),
    GAME_FUNC(anim_surface_frame_driver, 0x1517DE5C, 0),
    GAME_FUNC(anim_surface_set_point, 0x1517E05C, 0),
};
} // namespace

extern const FunctionTable anim_surface_functions = functions;

} // namespace game
