/*
 * Fits a stream to the world after its points have moved. One pass from the nozzle outwards
 * measures segments, limits the total length and casts rays; a hit shortens the stream, starts the
 * impact effects and makes a struck character react. A second pass depends on the final length
 * from the first, and gives the surviving points their texture coordinate and alpha. Both passes
 * treat the newest point differently depending on whether the stream is still emitting.
 */
#include <cmath>

#include "game/behaviours/block2/spray_stream.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/hud/angles.h"
#include "game/audio/listeners.h"
#include "game/characters/attacks.h"
#include "game/characters/motion.h"
#include "stream_ring.h"

namespace game {

namespace {

namespace ss = spray_stream;
namespace st = stream_tail;
namespace sp = stream_point;
namespace sd = spray_stream_data;
namespace rh = ray_hit;
namespace lo = lit_object;
namespace cr = character_record;
using stream_ring::Ring;

constexpr vaddr frame_time = 0x800BE9A4;
constexpr uint32_t attack_kind = 0x000E0036;
// Scroll and coordinates share this lower bound, while their upper bounds are read separately from
// the data.
constexpr float low_wrap = -16384.0f;

float f32(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

float wrapped(uint8_t* rdram, recomp_context* ctx, float value, vaddr top) {
    return fn::wrap_float_range(rdram, ctx, value, f32(rdram, top), low_wrap);
}

void new_move(uint8_t* rdram, vaddr h, uint8_t move) {
    store(rdram, h, cr::default_key, move);
    store(rdram, h, cr::move_script, 0u);
}

// The routine takes the target in f12 and f14, the rate in a2 and the two
// addresses in a3 and on the stack; the character itself is not passed
// (a word before the target would land the rate's bits where an address
// is read).
void push(uint8_t* rdram, recomp_context* ctx, vaddr h, float dx, float dz, float rate) {
    fn::move_towards_xz(rdram, ctx, dx, dz, rate, into(h + cr::knock_vel.offset), into(h + cr::knock_vel.offset + 4));
}

// How a hit character answers the stream: four types are moved about
// without harm, every other takes the stream's attack facing along it.
void react(uint8_t* rdram, recomp_context* ctx, vaddr h, vaddr owner, const Vec3& hit, const Vec3& point,
           const Vec3& u, float length) {
    store(rdram, h, cr::type_word, 1u);
    const Vec3 hp = read_vec3(rdram, h + cr::pos.offset);
    switch (load(rdram, h, cr::type)) {
    case 58:
        new_move(rdram, h, 10);
        return;
    case 16:
        if (load(rdram, h, cr::shape_selector) == 1) {
            // The push weakens linearly with the stream's length beyond 50. At a length of 50 the
            // bracket is 1 and the rate is push_scale + push_base; shorter streams push harder if
            // the falloff is positive.
            const float r = (1.0f - (length - 50.0f) * f32(rdram, sd::push_falloff)) * f32(rdram, sd::push_scale) +
                            f32(rdram, sd::push_base);
            // The direction runs from the point of impact to the character's position, so the push
            // is away from the hit.
            push(rdram, ctx, h, hp.x - hit.x, hp.z - hit.z, r);
            if (load(rdram, h, cr::default_key) == 15) store(rdram, h, cr::move_script, 0u);
            return;
        }
        if (load(rdram, h, cr::default_key) == 16) {
            const Vec3 op = read_vec3(rdram, owner + cr::pos.offset);
            const float dx = point.x - op.x, dz = point.z - op.z;
            store(rdram, h, cr::speed, load(rdram, h, cr::speed) * f32(rdram, sd::drag_speed_scale));
            // Dividing by distance times divisor leaves a vector of fixed length, 1 / divisor,
            // however far the point is from the owner. For an offset of (3, 4) and a divisor of 2,
            // q is 10 and the result is (0.3, 0.4), of length 0.5.
            const float q = std::sqrt(dx * dx + dz * dz) * f32(rdram, sd::drag_divisor);
            push(rdram, ctx, h, dx / q, dz / q, 0.7f);
        }
        // The drag above applies even during immunity; only the change of move is held back by it.
        if (load(rdram, h, cr::hit_immunity) == 0) new_move(rdram, h, 15);
        return;
    case 145:
        new_move(rdram, h, 3);
        return;
    case 144:
        new_move(rdram, h, 44);
        return;
    default: {
        const float heading = fn::atan2f_positive(rdram, ctx, u.x, u.z);
        const int32_t a = trunc_w_s(heading * f32(rdram, sd::yaw_scale));
        // The angle is shifted back by 0x4000, made odd and kept to 16 bits, so it can never be
        // zero. For example, 0x1000 becomes 0xD001 and 0x4000 becomes 1.
        const uint32_t yaw = static_cast<uint32_t>((a - 0x4000) | 1) & 0xFFFF;
        fn::char_hit_from_object(rdram, ctx, into(h), attack_kind, yaw, slot_of_character(owner));
    }
    }
}

} // namespace

// Walks from the nozzle end outwards: each segment measured, the stream cut
// at its maximum length, each segment cast as a ray until the first hit,
// which ends the stream there. Then the scroll, coordinates and fade.
RECOMP_FUNC void stream_collide_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const Ring ring(rdram, object, sp::size);
    ctx->r2 = 1;
    if (ring.live() < 2 || !ring.sound()) return;
    const vaddr tail = load(rdram, object, lo::tail);
    const vaddr owner = load(rdram, tail, st::owner);
    const float max_length = f32(rdram, sd::max_length);
    const bool emitting = (load(rdram, object, lo::flags) & ss::emitting) != 0;
    StackFrame frame(rdram, ctx, rh::size + 12);
    const vaddr hit = frame.at(0), step = frame.at(rh::size);

    float total = 0.0f;
    // While emitting, the stream begins at the object's position and the newest point closes the
    // first segment. Afterwards nothing joins it to the nozzle, so it begins at the newest point
    // and the first segment ends at the next older one.
    Vec3 s = emitting ? read_vec3(rdram, object + lo::position) : read_vec3(rdram, ring.at(ring.newest()));
    for (uint32_t i = emitting ? ring.newest() : ring.older(ring.newest());; i = ring.older(i)) {
        const vaddr p = ring.at(i);
        Vec3 position = read_vec3(rdram, p);
        const Vec3 d = sub3(position, s);
        write_vec3(rdram, step, d);
        const float len = fn::vec3_length(rdram, ctx, ptr(step));
        total += len;
        store(rdram, p, sp::length, len);
        Vec3 u{0.0f, 0.0f, 0.0f};
        // Two points in the same place have no direction. Their zero length also skips the ray
        // below.
        if (len != 0.0f) u = {d.x / len, d.y / len, d.z / len};
        if (total > max_length) {
            // The total was within the limit before this segment was added, so len is above zero
            // here. With a limit of 100, a total of 110 and a segment of 20, over is 0.5: the end
            // moves back by half the segment, its length becomes 10 and the total 100.
            const float over = (total - max_length) / len;
            position = {position.x - d.x * over, position.y - d.y * over, position.z - d.z * over};
            write_vec3(rdram, p, position);
            store(rdram, p, sp::length, len * (1.0f - over));
            total = max_length;
            ring.drop_older_than(i);
        }
        const float segment = load(rdram, p, sp::length);
        if (segment != 0.0f) {
            // The record is cleared before every cast, so a nonzero kind can only come from this
            // ray and not from an earlier segment.
            for (uint32_t k = 0; k < rh::size; k += 4) write_u32(rdram, hit + k, 0);
            fn::ray_cast_world_chars(rdram, ctx, ptr(owner), s.x, s.y, s.z, u.x, u.y, u.z, into(hit), segment, 0u, 0u, 1u,
                                     0xFFFFFFFFu, 0u, 0u);
            if (load(rdram, hit, rh::kind) != 0) {
                StackFrame direction(rdram, ctx, 12);
                write_vec3(rdram, direction.at(0), u);
                fn::stream_impact_effects(rdram, ctx, ptr(object), ptr(hit), ptr(direction.at(0)));
                const Vec3 at_hit = read_vec3(rdram, hit + rh::point);
                // Kinds of 2 and above carry a character to react; a kind of 1 gets only the
                // impact effects and the cut.
                if (load(rdram, hit, rh::kind) >= 2) {
                    // The length passed is the total to the end of the whole segment, because the
                    // total is shortened to the hit only afterwards.
                    react(rdram, ctx, load(rdram, hit, rh::character), owner, at_hit, position, u, total);
                }
                const float distance = load(rdram, hit, rh::distance);
                write_vec3(rdram, p, at_hit);
                // The segment's full length is replaced by the part before the hit: a total of 80
                // with a segment of 20 hit at distance 5 becomes 65.
                total = total - segment + distance;
                store(rdram, p, sp::length, distance);
                ring.drop_older_than(i);
                const uint16_t sound = load(rdram, tail, st::sound);
                if (sound != 0) {
                    fn::sound_update_position(rdram, ctx, uint32_t{sound}, 32767u, 0u, 0u, 0u, U32(trunc_w_s(at_hit.x)),
                                              U32(trunc_w_s(at_hit.y)), U32(trunc_w_s(at_hit.z)), 500u, 5000u);
                }
            }
        }
        s = read_vec3(rdram, p);
        if (i == ring.oldest()) break;
    }
    ctx->r2 = 1;
    // The cut or a hit may have left a single point, which has no segment to draw or fade.
    if (ring.live() < 2) return;

    const float ft = f32(rdram, frame_time);
    const float scroll = wrapped(rdram, ctx, load(rdram, tail, st::scroll) + f32(rdram, sd::scroll_rate) * ft,
                                 sd::scroll_top);
    store(rdram, tail, st::scroll, scroll);
    // Alpha holds at 155 up to fade_from and then falls linearly to 0 at the stream's end. With a
    // total of 100 and a share of 0.6, a point at 80 gets 155 * 20 / 40, cut to 77. If the total
    // is 0, every point takes the constant branch and nothing is divided by the zero span.
    const float fade_from = total * f32(rdram, sd::fade_share);
    const float fade_span = total - fade_from;
    float c = 0.0f;
    for (uint32_t i = ring.newest();; i = ring.older(i)) {
        const vaddr p = ring.at(i);
        // This must follow the same rule as the first pass: once emission has ended, the newest
        // point is the start, and its stored length belongs to no segment.
        if (emitting || i != ring.newest()) c += load(rdram, p, sp::length);
        store(rdram, p, sp::coordinate,
              wrapped(rdram, ctx, scroll + c * f32(rdram, sd::coordinate_scale), sd::coordinate_top));
        const uint8_t alpha =
            c <= fade_from ? 155 : static_cast<uint8_t>(trunc_w_s(155.0f * (fade_span - (c - fade_from)) / fade_span));
        store(rdram, p, sp::alpha, alpha);
        if (i == ring.oldest()) break;
    }
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stream_collide_update, 0x150D942C, 0),
};
} // namespace

extern const FunctionTable spray_stream_collision_functions = functions;

} // namespace game
