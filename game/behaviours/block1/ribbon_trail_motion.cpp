/*
 * Keeps a ribbon trail's points in a ring buffer: ribbon_trail_emit writes the points owed for the
 * frame at the write index, and ribbon_trail_age flies, widens and expires the points already
 * there. Both ask ring_of first and leave the points alone when it refuses. The trail record holds
 * the indices and the live count, while its tail holds the rates, the fractions carried between
 * frames and the starting values of new points. One slot stays free, so equal write and oldest
 * indices mean an empty ring.
 */
#include "game/behaviours/block1/ribbon_trail.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/refusal_log.h"
#include "game/kit.h"

namespace game {

namespace {

namespace rt = ribbon_trail;
namespace rp = ribbon_point;
namespace tl = ribbon_tail;

RefusalLog ring_log("ribbon trail ring out of shape: left as it is");

struct Ring {
    vaddr points;
    uint32_t size;
    vaddr at(uint32_t i) const { return points + rp::size * i; }
    uint32_t before(uint32_t i) const { return i == 0 ? size - 1 : i - 1; }
    uint32_t after(uint32_t i) const { return i + 1 >= size ? 0 : i + 1; }
};

// The trail's ring, or nothing (logged once) when its size or indices could
// not have come from the trail's own routines.
bool ring_of(uint8_t* rdram, vaddr trail, Ring& ring) {
    ring = {load(rdram, trail, rt::ring), load(rdram, trail, rt::ring_size)};
    const int32_t live = load(rdram, trail, rt::live);
    const int32_t oldest = load(rdram, trail, rt::oldest), write = load(rdram, trail, rt::write);
    const auto inside = [&](int32_t i) { return i >= 0 && static_cast<uint32_t>(i) < ring.size; };
    // The size is bounded before in_ram gets a byte count multiplied from it. Negative indices are
    // refused here, so the later casts of write and oldest to uint8_t keep their values.
    if (ring.size == 0 || ring.size > rt::max_ring_size || live < 0 || !inside(oldest) || !inside(write) ||
        !in_ram(ring.points, rp::size * ring.size)) {
        ring_log.report();
        return false;
    }
    return true;
}

// The point's step over `dt`: its lift on the y velocity, then the move.
void fly(uint8_t* rdram, vaddr point, float lift, float dt) {
    // The move uses the velocity just updated: y velocity 3 with lift 2 and dt 0.5 becomes 4, and
    // the point rises by 2.
    Vec3 v = read_vec3(rdram, point + rp::velocity);
    v.y += lift * dt;
    write_vec3(rdram, point + rp::velocity, v);
    const Vec3 p = read_vec3(rdram, point + rp::position);
    write_vec3(rdram, point + rp::position, {p.x + v.x * dt, p.y + v.y * dt, p.z + v.z * dt});
}

} // namespace

// The points owed this frame are spread as if emitted at even times within
// it: the first flies a whole frame, each later one less, and the speed
// scale moves evenly from its last value to the new target.
RECOMP_FUNC void ribbon_trail_emit(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), tail = load(rdram, trail, rt::tail);
    StackFrame frame(rdram, ctx, 24);
    Ring ring;
    // The result is acted on only after phase, target scale and owed are stored, so these keep
    // advancing in frames where no point can be written.
    const bool usable = ring_of(rdram, trail, ring);
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    const uint32_t steps = draw_u32(rdram, ctx) % (uint32_t{load(rdram, tail, tl::phase_range)} + 1);
    // steps runs from 0 to phase_range inclusive, and the cast wraps the phase: 250 plus 3 steps
    // of 4 ticks is 262, kept as 6.
    const auto phase = static_cast<uint8_t>(load(rdram, tail, tl::phase) + steps * static_cast<uint32_t>(ticks));
    store(rdram, tail, tl::phase, phase);
    const float target = sine_of_byte_angle(rdram, ctx, phase) * load(rdram, tail, tl::scale_amplitude) +
                         load(rdram, tail, tl::scale_base);
    store(rdram, tail, tl::target_scale, target);
    const float frame_time = read_f32(rdram, character_frame::frame_time);
    float owed = load(rdram, tail, tl::owed) + load(rdram, tail, tl::rate) * frame_time;
    store(rdram, tail, tl::owed, owed);
    ctx->r2 = 1;
    if (!(owed > 1.0f) || !usable) return;
    // With owed at 3.5 the loop writes three points, at 3.5, 2.5 and 1.5, and carries 0.5 to the
    // next frame. Their flights last 1, 0.714 and 0.429 of the frame time, and scale ends three
    // steps of 1/3.5 along the way to target.
    const float k = 1.0f / owed, step_t = frame_time * k;
    float scale = load(rdram, tail, tl::scale), dt = frame_time;
    const float step_s = (target - scale) * k;
    const Vec3 emitter = read_vec3(rdram, trail + rt::emitter), emission = read_vec3(rdram, tail + tl::emission);
    while (owed > 1.0f) {
        const float sparks = load(rdram, tail, tl::sparks_owed) + load(rdram, tail, tl::spark_rate);
        store(rdram, tail, tl::sparks_owed, sparks);
        // The new count is stored before this call, which gets only the trail, and is read from
        // the tail again for the next point.
        if (sparks > 1.0f) fn::ribbon_emitter_shed_chunks(rdram, ctx, ptr(trail));
        uint32_t write = static_cast<uint8_t>(load(rdram, trail, rt::write));
        const vaddr point = ring.at(write);
        write_vec3(rdram, point + rp::position, emitter);
        write_vec3(rdram, point + rp::velocity, {emission.x * scale, emission.y * scale, emission.z * scale});
        store(rdram, point, rp::half_width, load(rdram, tail, tl::new_half_width));
        store(rdram, point, rp::alpha, int16_t{255});
        store(rdram, point, rp::life, load(rdram, tail, tl::new_life));
        const uint8_t coordinate = load(rdram, tail, tl::coordinate);
        store(rdram, point, rp::coordinate, coordinate);
        const float spread = draw_unit(rdram, ctx) * load(rdram, tail, tl::coordinate_range);
        store(rdram, tail, tl::coordinate,
              static_cast<uint8_t>(trunc_w_s(float(coordinate) + float(load(rdram, tail, tl::coordinate_step)) + spread)));
        fly(rdram, point, load(rdram, tail, tl::lift), dt);
        write = ring.after(write);
        store(rdram, trail, rt::write, static_cast<int8_t>(write));
        int32_t live = load(rdram, trail, rt::live) + 1;
        // A full ring overwrites its oldest point.
        if (write == static_cast<uint8_t>(load(rdram, trail, rt::oldest))) {
            // Here write has caught up with oldest, which would read as an empty ring, so the
            // oldest point is given up. In a ring of 8 with 7 live, write moving to 5 while oldest
            // is 5 sends oldest to 6 and leaves live at 7.
            store(rdram, trail, rt::oldest, static_cast<int8_t>(ring.after(write)));
            live--;
        }
        store(rdram, trail, rt::live, static_cast<int8_t>(live));
        owed -= 1.0f;
        scale += step_s;
        dt -= step_t;
    }
    store(rdram, tail, tl::owed, owed);
    store(rdram, tail, tl::scale, scale);
}

// Returns 0 once the trail is stopped with fewer than two points, otherwise 1, even if the ring is
// unusable. An expired point is kept as the trail's end, so ageing alone shrinks a trail to one
// point and not to none; hence the test against 2.
RECOMP_FUNC void ribbon_trail_age(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), tail = load(rdram, trail, rt::tail);
    ctx->r2 = 0;
    if (load(rdram, trail, rt::live) < 2 && (load(rdram, tail, tl::flags) & tl::stopped)) return;
    ctx->r2 = 1;
    Ring ring;
    if (!ring_of(rdram, trail, ring)) return;
    const int32_t ticks = read_s32(rdram, character_frame::frame_ticks);
    const float t = read_f32(rdram, character_frame::frame_time);
    const float lift = load(rdram, tail, tl::lift), growth = load(rdram, tail, tl::growth);
    const uint32_t write = static_cast<uint8_t>(load(rdram, trail, rt::write));
    uint32_t oldest = static_cast<uint8_t>(load(rdram, trail, rt::oldest));
    if (write != oldest) {
        for (uint32_t i = ring.before(write);; i = ring.before(i)) {
            const vaddr point = ring.at(i);
            store(rdram, point, rp::alpha, int16_t{255});
            const auto life = static_cast<int16_t>(load(rdram, point, rp::life) - ticks);
            store(rdram, point, rp::life, life);
            fly(rdram, point, lift, t);
            store(rdram, point, rp::half_width, load(rdram, point, rp::half_width) + growth * t);
            if (life < 0) {
                // Every older point goes; this one stays as the trail's end.
                int32_t live = load(rdram, trail, rt::live);
                // In a ring of 8 with oldest 6 and write 2 the walk visits 1, 0, 7, 6. If 0 has
                // expired, oldest steps through 7 to 0 and live falls from 4 to 2.
                for (; oldest != i; oldest = ring.after(oldest)) live--;
                store(rdram, trail, rt::oldest, static_cast<int8_t>(oldest));
                store(rdram, trail, rt::live, static_cast<int8_t>(live));
                break;
            }
            if (i == oldest) break;
        }
    }
    // Uses the local oldest, already moved past the dropped points, so the light sits at the
    // trail's present end.
    const Vec3 end = load(rdram, trail, rt::live) > 0 ? read_vec3(rdram, ring.at(oldest)) : Vec3{0, 0, 0};
    write_vec3(rdram, trail + lit_object::light_position, end);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ribbon_trail_age, 0x150B40E8, 0),
    GAME_FUNC(ribbon_trail_emit, 0x150B4294, 0),
};
} // namespace

extern const FunctionTable ribbon_trail_motion_functions = functions;

} // namespace game
