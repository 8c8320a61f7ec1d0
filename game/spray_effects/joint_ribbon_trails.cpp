/*
 * Draws a fading ribbon behind a character's joint and adds the effects that go with it.
 * char_sound_effect_group4 fills the parameters and starts the trail, a joint effect, a burst
 * emitter, a voice and a light. Each trail keeps its points in a ring buffer: joint_trail_sample
 * lays points by distance moved, func_151A361C ages them, and joint_trail_draw turns them into a
 * camera-facing strip. When the joint cannot be read, the trail is released to fade out, and a
 * waiter object holding the same parameters starts a new one later. Owner messages release,
 * destroy or rebind these objects.
 */
#include "game/spray_effects/joint_ribbon_trails.h"

#include <cmath>

#include "game/behaviours/common/camera_strip.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/character_sounds.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/emitters.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {
namespace jp = joint_trail_params;
namespace js = joint_trail_state;
namespace pt = joint_trail_point;
namespace jt = joint_trail;
namespace jd = joint_trail_data;
namespace re = ring_emitter;
namespace lo = lit_object;
namespace lod = lit_object_desc;
namespace so = simple_object;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;
constexpr uint32_t removed = 0, exchanged = 45;
constexpr uint8_t object_tag = 0x0C, object_group = 0x01;

// The tail begins with a copy of the joint_trail_params block, followed by the running state. That
// is why jp:: and js:: fields are both read from this one address.
vaddr tail_of(uint8_t* rdram, vaddr trail) { return load(rdram, trail, lo::tail); }

// A kept character: its slot still holds a character with the id it had.
bool owner_live(uint8_t* rdram, vaddr owner, uint8_t id) {
    // The id check catches a slot that has since been given to another character. The RAM check
    // comes first, so a null or stray pointer counts as gone and is not read.
    return in_ram(owner, character_record::size) && load(rdram, owner, cr::class_word) != 0 && load(rdram, owner, cr::id) == id;
}

// The owner's joint matrices can be read this frame.
bool joints_shown(uint8_t* rdram, vaddr owner) {
    // Only all four low bits together hide the joints: idle_bits of 0x0E still allows reading,
    // 0x0F and 0x1F do not.
    return in_ram(owner, character_record::size) && load(rdram, owner, cr::joints) != 0 &&
           (load(rdram, owner, cr::idle_bits) & 0x0F) != 0x0F;
}

// Works in whole words, so a length that is not a multiple of 4 is rounded up: 10 bytes would copy
// 12.
void copy_words(uint8_t* rdram, vaddr to, vaddr from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

void clear_words(uint8_t* rdram, vaddr to, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, to + i, 0);
}

// The trail's points: from the oldest index up to the write index, wrapping.
struct Ring {
    vaddr points;
    // next is the slot to be written, not the last one used. A ring therefore holds at most
    // capacity - 1 points, because next equal to oldest has to mean empty.
    int count, oldest, next, capacity;
    vaddr at(int i) const { return points + pt::size * static_cast<uint32_t>(i); }
    // The % operator keeps the sign of its left side, so stepping back from 0 needs the extra
    // capacity: with 20 slots, -1 becomes 19.
    int wrap(int i) const { return ((i % capacity) + capacity) % capacity; }
    int newest() const { return wrap(next - 1); }
    // A full ring drops its oldest point.
    vaddr add() {
        const vaddr p = at(next);
        next = wrap(next + 1);
        count++;
        // With 4 slots, oldest 0, next 3 and count 3, a new point goes into slot 3 and next wraps
        // to 0. That meets oldest, so oldest moves to 1 and count returns to 3.
        if (next == oldest) {
            oldest = wrap(oldest + 1);
            count--;
        }
        return p;
    }
};

// Returns a working copy; changes to count, oldest or next reach the trail only through
// store_ring. A capacity of 0 is treated as 1 so that the modulo never divides by zero.
Ring ring_of(uint8_t* rdram, vaddr trail) {
    const int capacity = load(rdram, trail, lo::part_count);
    const int c = capacity > 0 ? capacity : 1;
    auto index = [&](int v) { return ((v % c) + c) % c; };
    // Indices out of the ring (never the game's own) are read as inside it.
    return {load(rdram, trail, lo::parts), load(rdram, trail, lo::live), index(load(rdram, trail, lo::first_part)),
            index(load(rdram, trail, lo::end_part)), c};
}

// Count and indices are kept as signed bytes, which limits the capacity to 128 slots.
void store_ring(uint8_t* rdram, vaddr trail, const Ring& r) {
    store(rdram, trail, lo::live, static_cast<int8_t>(r.count));
    store(rdram, trail, lo::first_part, static_cast<int8_t>(r.oldest));
    store(rdram, trail, lo::end_part, static_cast<int8_t>(r.next));
}

// params may be a bare parameter block or a trail's tail, since the tail starts with the same
// block. On false, out has not been written.
bool joint_point(uint8_t* rdram, recomp_context* ctx, vaddr params, vaddr out) {
    return fn::joint_trail_joint_point(rdram, ctx, ptr(params), into(out)) != 0;
}

// Message 0 names the owner by record or id; message 45 swaps two owners.
enum class OwnerNews { none, removed, rebound };

// Shared by trails and simple objects, which keep the owner pointer and id at different places;
// hence the two addresses. Message 0 carries a pointer and an id byte, 5 bytes in all, while
// message 45 carries two pointers and then two id bytes, 10 in all. With follow false, message 45
// is ignored.
OwnerNews owner_news(uint8_t* rdram, vaddr owner_at, vaddr id_at, vaddr data, uint32_t code, bool follow) {
    if (code == removed) {
        if (!in_ram(data, 5)) return OwnerNews::none;
        // Either match is enough, so an id can identify the owner when the pointers differ.
        const bool named = read_u32(rdram, owner_at) == read_u32(rdram, data) || read_u8(rdram, id_at) == read_u8(rdram, data + 4);
        return named ? OwnerNews::removed : OwnerNews::none;
    }
    if (code != exchanged || !follow || !in_ram(data, 10)) return OwnerNews::none;
    const vaddr owner = read_u32(rdram, owner_at);
    if (owner == read_u32(rdram, data)) {
        // Pointer and id change together; with only one of them changed, owner_live would take the
        // new owner for a stranger. Returning at once keeps the second test from swapping the
        // owner straight back.
        write_u32(rdram, owner_at, read_u32(rdram, data + 4));
        write_u8(rdram, id_at, read_u8(rdram, data + 9));
        return OwnerNews::rebound;
    }
    if (owner == read_u32(rdram, data + 4)) {
        write_u32(rdram, owner_at, read_u32(rdram, data));
        write_u8(rdram, id_at, read_u8(rdram, data + 8));
        return OwnerNews::rebound;
    }
    return OwnerNews::none;
}

// Marks the object as expired and leaves its memory alone, so an update function can call this on
// its own object and still return normally. The other flag bits are kept.
void end_simple_object(uint8_t* rdram, vaddr object) {
    store(rdram, object, so::timer, -1);
    store(rdram, object, so::flags, static_cast<uint8_t>(load(rdram, object, so::flags) | so::counts_down));
}

// The draw's end fades: alpha set to 0, step, 2 step, ... from the oldest
// point on, and scaled by 0, step, 2 step, ... from the newest back; a
// length of 0 covers every live point.
void fade_ends(uint8_t* rdram, const Ring& r, vaddr t) {
    // The old-end fade overwrites alpha and the new-end fade multiplies it, so they must run in
    // this order; reversed, the old-end pass would wipe out the scaling wherever the two overlap.
    const uint8_t flags = load(rdram, t, js::flags);
    if (flags & js::old_fade) {
        const int length = load(rdram, t, jp::old_fade_length);
        const uint8_t step = load(rdram, t, jp::old_fade_step);
        uint8_t level = 0;
        // The level is a byte and wraps past 255, so step times the number of steps taken has to
        // stay within that. A length of 1 touches just the oldest point and sets it to 0, whatever
        // the step.
        for (int n = 0, i = r.oldest; n < r.count && (length == 0 || n < length); n++, i = r.wrap(i + 1)) {
            store(rdram, r.at(i), pt::alpha, level);
            level = static_cast<uint8_t>(level + step);
        }
    }
    if (flags & js::new_fade) {
        const int length = load(rdram, t, jp::new_fade_length);
        const uint8_t step = load(rdram, t, jp::new_fade_step);
        uint8_t level = 0;
        for (int n = 0, i = r.newest(); n < r.count && (length == 0 || n < length); n++, i = r.wrap(i - 1)) {
            const vaddr p = r.at(i);
            // With step 31 the third-newest point has level 62, so an alpha of 255 becomes 255 *
            // 62 >> 8 = 61. The newest point itself is scaled to 0.
            store(rdram, p, pt::alpha, static_cast<uint8_t>((uint32_t{load(rdram, p, pt::alpha)} * level) >> 8));
            level = static_cast<uint8_t>(level + step);
        }
    }
}

// The band takes its texture coordinate along s and runs from t 62 texels on
// the plus side to 0 on the minus side.
constexpr StripTexture band_texture{0x7C0, 0, true, CameraFacingStrip::wrap_s, false};

struct BandPoint {
    Vec3 at;
    float half_width;
    uint8_t coordinate, alpha;
};

// Combines the end fades with the point's remaining life: alpha 255 at life 170 gives 169. Adding
// scroll in a byte lets the texture coordinate wrap round at 256.
BandPoint band_point(uint8_t* rdram, vaddr p, uint8_t scroll) {
    const int32_t alpha = (int32_t{load(rdram, p, pt::alpha)} * load(rdram, p, pt::life)) >> 8;
    return {read_vec3(rdram, p + pt::position), load(rdram, p, pt::half_width),
            static_cast<uint8_t>(load(rdram, p, pt::coordinate) + scroll), static_cast<uint8_t>(alpha)};
}

// The strip direction at a point runs from that point towards its newer neighbour, so neighbours
// must be supplied newest first.
StripPair pair_of(const BandPoint& q, const Vec3& newer, float half_width) {
    return {q.at, sub3(newer, q.at), half_width, q.coordinate, q.alpha, 0,
            static_cast<float>(q.coordinate * CameraFacingStrip::coordinate_scale)};
}

} // namespace

// Gives the world position of the owner's joint plus the offset in the parameters. It returns 1 on
// success, and 0 with out untouched when the joints cannot be read.
RECOMP_FUNC void joint_trail_joint_point(uint8_t* rdram, recomp_context* ctx) {
    const vaddr params = U32(ctx->r4), out = U32(ctx->r5);
    const vaddr owner = load(rdram, params, jp::owner);
    ctx->r2 = 0;
    if (!joints_shown(rdram, owner)) return;
    // Joint matrices are 64 bytes each, so joint 1 uses the one starting 64 bytes into the array.
    const vaddr matrix = load(rdram, owner, cr::joints) + 64 * uint32_t{load(rdram, params, jp::joint)};
    fn::joint_point_to_world(rdram, ctx, ptr(params + jp::offset), into(out), ptr(matrix));
    ctx->r2 = 1;
}

// Creates a trail from a parameter block and returns its address, or 0 if there is no owner or the
// object could not be made. The block is copied, so the caller may build it on its stack.
RECOMP_FUNC void func_151A3504(uint8_t* rdram, recomp_context* ctx) {
    const vaddr params = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    ctx->r2 = 0;
    if (load(rdram, params, jp::owner) == 0) return;
    StackFrame frame(rdram, ctx, 0x30 + js::size + lod::size);
    const vaddr t = frame.at(0x30), desc = t + js::size;
    clear_words(rdram, t, js::size + lod::size);
    copy_words(rdram, t, params, jp::size);
    // Both fades start enabled. func_151A361C drops the old-end fade once a point runs out of
    // life.
    store(rdram, t, js::flags, js::old_fade | js::new_fade);
    uint16_t flags = jt::attached;
    // The first point waits for the joint when it cannot be placed yet.
    if (joint_point(rdram, ctx, params, desc + lod::position)) {
        // last must start at the joint along with the flag; left at zero, the first sample would
        // lay points all the way from the world origin.
        copy_words(rdram, t + js::last, desc + lod::position, 12);
        flags |= jt::first_point;
    }
    store(rdram, desc, lod::timer, jt::lifetime);
    store(rdram, desc, lod::flags, flags);
    store(rdram, desc, lod::kind, jt::message_kind);
    store(rdram, desc, lod::part_count, jt::capacity);
    const vaddr trail = U32(fn::lit_object_create(rdram, ctx, ptr(desc), js::size, pt::size, uint32_t{jt::handler},
                                                  uint32_t{jt::handler}, uint32_t{jt::handler}, 0u, 0u, nullptr, tag,
                                                  0u));
    // The tail exists only after the object does, so the state is prepared in the frame and copied
    // over here.
    if (trail != 0) copy_words(rdram, tail_of(rdram, trail), t, js::size);
    ctx->r2 = reg_of(trail);
}

// Ages the trail for one frame. A result of 0 means that it is released and has fewer than two
// points, so nothing is left to draw. An attached trail returns 1 even when empty, because
// sampling can still add points.
RECOMP_FUNC void func_151A361C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    Ring r = ring_of(rdram, trail);
    ctx->r2 = 0;
    if (r.count < 2 && (load(rdram, t, js::flags) & js::released)) return;
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const float dt = read_f32(rdram, frame_time);
    // The sum is cut to a byte, so the scroll runs round endlessly.
    store(rdram, t, js::scroll_offset,
          static_cast<uint8_t>(load(rdram, t, js::scroll_offset) + int32_t{load(rdram, t, jp::scroll)} * ticks));
    const float growth = load(rdram, t, jp::growth);
    const int32_t loss = load(rdram, t, jp::life_loss);
    // Walks from newest to oldest, so the first point found with its life used up marks where the
    // ribbon now ends.
    for (int n = 0, i = r.newest(); n < r.count; n++, i = r.wrap(i - 1)) {
        const vaddr p = r.at(i);
        const int16_t delay = load(rdram, p, pt::delay);
        // Life is held until the delay has run out. With delay 40, life 170, loss 7 and one tick
        // per frame, a point keeps full life for 40 frames, is down to 2 after 24 more, and
        // reaches -5 on the 25th.
        if (delay > 0) store(rdram, p, pt::delay, static_cast<int16_t>(delay - ticks));
        else store(rdram, p, pt::life, static_cast<int16_t>(load(rdram, p, pt::life) - ticks * loss));
        // Alpha is reset on each update because fade_ends scales the stored value; otherwise the
        // scaling would build up from frame to frame.
        store(rdram, p, pt::alpha, 255);
        store(rdram, p, pt::half_width, load(rdram, p, pt::half_width) + dt * growth);
        if (load(rdram, p, pt::life) < 0) {
            // The life fade takes over from the old-end fade; every older
            // point goes and this one stays as the oldest.
            store(rdram, t, js::flags, static_cast<uint8_t>(load(rdram, t, js::flags) & ~js::old_fade));
            r.oldest = i;
            // n counts the newer points already visited, so if the sixth from the front expires, n
            // is 5 and 6 points remain. Its life is raised to 0 because a negative one would
            // corrupt the alpha product in band_point.
            r.count = n + 1;
            store(rdram, p, pt::life, 0);
            break;
        }
    }
    store_ring(rdram, trail, r);
    // The light position follows the oldest point, not the joint, and falls back to the origin
    // when the ring is empty.
    write_vec3(rdram, trail + lo::light_position, r.count > 0 ? read_vec3(rdram, r.at(r.oldest)) : Vec3{0.0f, 0.0f, 0.0f});
    ctx->r2 = 1;
}

namespace {

// Sampling of a trail whose owner is still there: the first point, the
// release when the joint is lost, and the points laid by distance.
void sample_owner(uint8_t* rdram, recomp_context* ctx, vaddr trail, vaddr t) {
    StackFrame frame(rdram, ctx, 24);
    const vaddr live = trail + lo::position;
    const uint16_t flags = load(rdram, trail, lo::flags);
    if (!(flags & jt::first_point)) {
        // A trail created while the joint was unreadable waits here. Once the joint appears, last
        // is set to the same place, so the distance below is zero and no points are laid on that
        // call.
        if (!joint_point(rdram, ctx, t, live)) return;
        copy_words(rdram, t + js::last, live, 12);
        store(rdram, trail, lo::flags, static_cast<uint16_t>(flags | jt::first_point));
    } else if (!joint_point(rdram, ctx, t, live)) {
        // The joint is gone for now: this trail fades out and a waiter
        // starts a fresh one when it comes back.
        fn::joint_trail_release(rdram, ctx, into(trail));
        const vaddr w = U32(fn::spawn_simple_object_nq(rdram, ctx, uint32_t(jt::waiter_lifetime), 0xFFFFFFFFu,
                                                       uint32_t{jt::waiter_update}, 0u, uint32_t{jt::waiter_kind},
                                                       jp::size, uint32_t{read_u8(rdram, trail + object_tag)}, 0u));
        // Only the parameters are handed to the waiter. The later trail therefore starts with an
        // empty ring and fresh state, while this one keeps its points and fades by itself.
        if (w != 0) copy_words(rdram, w + so::payload, t, jp::size);
        return;
    }
    const Vec3 p = read_vec3(rdram, live), last = read_vec3(rdram, t + js::last);
    const Vec3 d{p.x - last.x, p.y - last.y, p.z - last.z};
    const float threshold = read_f32(rdram, jd::threshold);
    float budget = load(rdram, t, js::budget);
    // Movement must exceed the threshold on at least one axis to count, so small jitter of a
    // resting joint adds no points.
    if (std::fabs(d.x) > threshold || std::fabs(d.y) > threshold || std::fabs(d.z) > threshold) {
        budget += std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * load(rdram, t, jp::density);
        store(rdram, t, js::budget, budget);
    }
    // Written as a negated test so that a NaN budget also stops here. Passing it guarantees n
    // above 1, which makes the divisions below valid.
    if (!(budget > 1.0f)) return;
    const float n = budget, base = load(rdram, t, jp::half_width);
    float t0 = load(rdram, t, js::carried_time) + read_f32(rdram, frame_time);
    // With a move of 10 units and a budget of 3.5, the step is about 2.86. Three points land at 0,
    // 2.86 and 5.71, leaving a budget of 0.5 and last at 8.57. The gap that remains is the half
    // step still owed.
    const Vec3 step{d.x / n, d.y / n, d.z / n};
    const float time_step = t0 / n;
    // Points laid first stand for earlier moments, so they begin as wide as if they had already
    // grown for t0. The width then falls evenly, reaching the base half-width at the joint.
    float h = base + load(rdram, t, jp::growth) * t0;
    const float h_step = (base - h) / n;
    Vec3 at_point = last;
    Ring r = ring_of(rdram, trail);
    while (budget > 1.0f) {
        // If the budget exceeds the room in the ring, add drops the oldest points, so the loop
        // cannot write past the array.
        const vaddr q = r.add();
        write_vec3(rdram, q + pt::position, at_point);
        store(rdram, q, pt::half_width, h);
        store(rdram, q, pt::life, load(rdram, t, jp::life));
        store(rdram, q, pt::delay, load(rdram, t, jp::delay));
        store(rdram, q, pt::coordinate, load(rdram, t, js::next_coordinate));
        store(rdram, q, pt::alpha, 255);
        // The point has already taken the current coordinate; this random advance applies to the
        // next one and wraps in a byte.
        const int32_t advance = draw_range(rdram, ctx, load(rdram, t, jp::advance), load(rdram, t, jp::advance_extra));
        store(rdram, t, js::next_coordinate, static_cast<uint8_t>(load(rdram, t, js::next_coordinate) + advance));
        h += h_step;
        at_point = {at_point.x + step.x, at_point.y + step.y, at_point.z + step.z};
        t0 -= time_step;
        budget -= 1.0f;
    }
    store_ring(rdram, trail, r);
    store(rdram, t, js::budget, budget);
    // last is the end of the final whole step, not the joint, so the next batch continues with no
    // gap. carried_time likewise keeps the share of time not yet turned into points.
    write_vec3(rdram, t + js::last, at_point);
    store(rdram, t, js::carried_time, t0);
}

} // namespace

// Returns 0 when the owner is gone, without releasing the trail, and 1 otherwise, including when
// sampling found the joint lost and released it.
RECOMP_FUNC void joint_trail_sample(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    ctx->r2 = 0;
    if (!owner_live(rdram, load(rdram, t, jp::owner), load(rdram, t, jp::owner_id))) return;
    sample_owner(rdram, ctx, trail, t);
    ctx->r2 = 1;
}

// Detaches the trail from its owner but keeps its points. With the released bit set, func_151A361C
// reports the end once fewer than two are left. Calling it twice does no more than calling it
// once.
RECOMP_FUNC void joint_trail_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4);
    const vaddr t = tail_of(rdram, trail);
    store(rdram, trail, lo::second, 0);
    store(rdram, trail, lo::flags, static_cast<uint16_t>(load(rdram, trail, lo::flags) & ~jt::attached));
    store(rdram, t, js::flags, static_cast<uint8_t>(load(rdram, t, js::flags) | js::released | js::new_fade));
}

// Returns the end of the display list in r2. When there is nothing to draw or no scratch memory,
// that is the list exactly as passed in, so the caller can go on using the result.
RECOMP_FUNC void joint_trail_draw(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    ctx->r2 = reg_of(list);
    const Ring r = ring_of(rdram, trail);
    if (r.count < 2) return;
    const vaddr t = tail_of(rdram, trail);
    // Each slot gets 32 bytes, with 160 on top, so a ring of 20 slots asks for 800. The capacity
    // is used, not the live count, so the size does not change as points come and go.
    const uint32_t bytes = uint32_t{load(rdram, trail, lo::part_count)} * 32 + 160;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr out = frame.at(0x30), sync = frame.at(0x34);
    // Cleared beforehand so that a request that writes nothing reads back as 0.
    write_u32(rdram, out, 0);
    fn::frame_scratch_get(rdram, ctx, into(trail + lo::scratch_slots), static_cast<uint32_t>(int32_t{view}), bytes, into(out),
                          nullptr);
    const vaddr scratch = read_u32(rdram, out);
    ctx->r2 = reg_of(list);
    if (scratch == 0) return;
    // Placed after the scratch check, so a frame that cannot draw leaves the stored alphas alone.
    fade_ends(rdram, r, t);

    write_u8(rdram, sync, 1);
    vaddr dl = list;
    // Every setter returns the new end of the list, and that must go into the next call, or
    // commands already written would be overwritten.
    dl = U32(
        fn::rs_set_texture(rdram, ctx, into(dl), ptr(jd::texture), 0u, 0u, 0u, 0u, 31u, 0u, nullptr, into(sync), 3u));
    dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), 1u, 0x00160600u));
    dl = U32(fn::rs_set_env_color(rdram, ctx, into(dl), 255u, 255u, 255u, 255u, into(sync)));
    dl = U32(fn::rs_set_prim_color(rdram, ctx, into(dl), 0u, 0u, 0u, 0u, 0u, 0u, into(sync)));
    dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), 6u, into(sync)));
    dl = U32(fn::rs_set_othermode(rdram, ctx, into(dl), read_u32(rdram, jd::palette_mode) | 0x00082CA0u, 0x005049D8u,
                                  into(sync)));

    const vaddr camera = read_u32(rdram, jd::camera_records) + camera_record::size * static_cast<uint32_t>(int32_t{view});
    CameraFacingStrip strip(rdram, ctx, scratch, bytes, read_vec3(rdram, camera + jd::camera_eye), dl, band_texture);
    const uint8_t scroll = load(rdram, t, js::scroll_offset);
    // An attached trail reaches up to the joint; a released one starts at its
    // newest point. The first pair takes the half-width of the segment's
    // older end.
    int older = r.newest();
    BandPoint newer = band_point(rdram, r.at(older), scroll);
    if (load(rdram, trail, lo::flags) & jt::attached) {
        // Only the position is replaced by the joint's; coordinate and alpha still come from the
        // newest point. older stays on that point, so the first segment joins the joint to it.
        newer.at = read_vec3(rdram, trail + lo::position);
    } else {
        // Without a joint the newest point is itself the front end, so the other end is one back.
        // The count check at the top ensures that this point exists.
        older = r.wrap(older - 1);
    }
    BandPoint o = band_point(rdram, r.at(older), scroll);
    strip.add({newer.at, sub3(newer.at, o.at), o.half_width, newer.coordinate, newer.alpha, 0,
               static_cast<float>(newer.coordinate * CameraFacingStrip::coordinate_scale)});
    // The oldest point is added before the exit test, so it is part of the ribbon. Three live
    // points give four pairs when attached and three when released. The count bounds the loop as
    // well, and a refused pair ends the strip early.
    for (int segments = 0; segments < r.count; segments++) {
        if (!strip.add(pair_of(o, newer.at, o.half_width))) break;
        if (older == r.oldest) break;
        newer = o;
        older = r.wrap(older - 1);
        o = band_point(rdram, r.at(older), scroll);
    }
    ctx->r2 = reg_of(strip.display_list());
}

// The trail's message handler. When the owner is removed, the ribbon is released to fade out where
// it is; a swap of owners is dealt with inside owner_news and needs nothing more here.
RECOMP_FUNC void func_151A4CE0(uint8_t* rdram, recomp_context* ctx) {
    const vaddr trail = U32(ctx->r4), data = U32(ctx->r5);
    const vaddr t = tail_of(rdram, trail);
    if (owner_news(rdram, t + jp::owner, t + jp::owner_id, data, U32(ctx->r6) & 0xFF, true) == OwnerNews::removed) {
        fn::joint_trail_release(rdram, ctx, into(trail));
    }
}

// For objects that should vanish at once with their owner. It passes follow as false, so the
// object keeps its owner through an exchange message.
RECOMP_FUNC void owner_message_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5);
    if (owner_news(rdram, object + re::owner, object + re::owner_id, data, U32(ctx->r6) & 0xFF, false) == OwnerNews::removed) {
        fn::object_destroy(rdram, ctx, into(object));
    }
}

// Differs from owner_message_destroy in that an exchange message rebinds the object to the other
// character.
RECOMP_FUNC void owner_message_destroy_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5);
    if (owner_news(rdram, object + re::owner, object + re::owner_id, data, U32(ctx->r6) & 0xFF, true) == OwnerNews::removed) {
        fn::object_destroy(rdram, ctx, into(object));
    }
}

// Polls until the owner's joints can be read, then starts a new trail with the saved parameters
// and the waiter's own tag. It ends after that single attempt, even if no trail could be made, and
// also when the owner has gone.
RECOMP_FUNC void joint_trail_waiter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr w = U32(ctx->r4);
    const vaddr params = w + so::payload;
    const vaddr owner = load(rdram, params, jp::owner);
    bool done = !owner_live(rdram, owner, load(rdram, params, jp::owner_id));
    if (!done && joints_shown(rdram, owner)) {
        fn::func_151A3504(rdram, ctx, ptr(params), uint32_t{read_u8(rdram, w + object_tag)});
        done = true;
    }
    if (done) end_simple_object(rdram, w);
}

RECOMP_FUNC void char_joint_effect_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    if (c == 0) return;
    StackFrame frame(rdram, ctx, 0x18 + 48);
    const vaddr e = frame.at(0x18);
    // The record is built in stack memory, so fields not written below depend on this clear for
    // their zeros.
    clear_words(rdram, e, 48);
    write_u8(rdram, e + 0x08, load(rdram, c, cr::id));
    write_u32(rdram, e + 0x0C, c);
    write_u8(rdram, e + 0x10, 1);
    write_f32(rdram, e + 0x20, read_f32(rdram, jd::joint_effect_scale));
    write_f32(rdram, e + 0x24, 3.0f);
    write_u16(rdram, e + 0x28, 100);
    write_u8(rdram, e + 0x2A, 10);  // follow the owner's joint (bit 1) and bit 3
    write_u8(rdram, e + 0x2B, 1);
    write_u8(rdram, e + 0x2C, 0xFF);
    fn::joint_effect_create(rdram, ctx, ptr(e), 0u, tag, 0u);
}

// Needs a readable character, since its id is fetched without a check. Nothing happens if the
// object cannot be made.
RECOMP_FUNC void joint_ring_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    const vaddr e = U32(fn::spawn_simple_object_nq(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{re::update}, 0u,
                                                   uint32_t{re::kind}, re::payload_size, tag, 0u));
    if (e == 0) return;
    // This also leaves the joint offset at zero, so bursts start at the joint itself.
    clear_words(rdram, e + so::payload, re::payload_size);
    store(rdram, e, re::owner, c);
    store(rdram, e, re::owner_id, load(rdram, c, cr::id));
    store(rdram, e, re::rate, read_f32(rdram, jd::burst_rate));
    store(rdram, e, re::budget, 0.0f);
    store(rdram, e, re::joint, 1);
}

// Builds up a budget over time and spends its whole part as one burst, so the number of pieces
// follows elapsed time and not the frame rate.
RECOMP_FUNC void joint_ring_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const vaddr owner = load(rdram, e, re::owner);
    if (!owner_live(rdram, owner, load(rdram, e, re::owner_id)) || load(rdram, owner, cr::class_word) == 8) {
        end_simple_object(rdram, e);
        return;
    }
    // Leaving before the budget is touched means that time with unreadable joints saves up no
    // burst for later.
    if (!joints_shown(rdram, owner)) return;
    float budget = load(rdram, e, re::budget) + load(rdram, e, re::rate) * read_f32(rdram, frame_time);
    store(rdram, e, re::budget, budget);
    if (!(budget > 1.0f)) return;
    constexpr uint32_t size = 0x6C;
    StackFrame frame(rdram, ctx, 0x18 + size);
    const vaddr d = frame.at(0x18);
    clear_words(rdram, d, size);
    fn::joint_point_to_world(rdram, ctx, ptr(e + re::offset), into(d + 0x38),
                             ptr(load(rdram, owner, cr::joints) + 64 * uint32_t{load(rdram, e, re::joint)}));
    const auto count = static_cast<int32_t>(budget);
    // The fraction is carried over: a budget of 3.4 emits 3 and keeps 0.4. A budget of exactly 1.0
    // waits for the next update.
    budget -= static_cast<float>(count);
    store(rdram, e, re::budget, budget);
    write_u16(rdram, d + 0x00, static_cast<uint16_t>(count));
    write_u8(rdram, d + 0x04, 40);
    write_u16(rdram, d + 0x06, 0x0C01);
    write_u32(rdram, d + 0x08, 0x00200005);
    write_u16(rdram, d + 0x10, 23);
    write_u16(rdram, d + 0x12, 13);
    write_u8(rdram, d + 0x1F, 255);  // the fourth colour byte
    write_u8(rdram, d + 0x23, 255);
    write_u8(rdram, d + 0x25, 255);
    write_u16(rdram, d + 0x26, 1);
    write_u16(rdram, d + 0x2A, 1);
    write_f32(rdram, d + 0x2C, 1.0f);
    write_f32(rdram, d + 0x30, 300.0f);
    write_f32(rdram, d + 0x34, 400.0f);
    // The shift turns a 16-bit heading into 256 units per turn. A heading of 0x4000 becomes 64,
    // and 64 - 89 = -25 is stored as 0xFFE7.
    write_u16(rdram, d + 0x44, static_cast<uint16_t>((load(rdram, owner, cr::heading) >> 8) - 89));
    write_u16(rdram, d + 0x46, static_cast<uint16_t>(-44));
    write_u16(rdram, d + 0x48, 50);
    write_u16(rdram, d + 0x4A, 50);
    write_f32(rdram, d + 0x50, 15.0f);
    write_f32(rdram, d + 0x54, -0.5f);
    write_f32(rdram, d + 0x58, -0.5f);
    // Two separate draws toggle 0x40 and 0x80, so the flags come out as 0x07, 0x47, 0x87 or 0xC7.
    uint32_t flags = 7;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    write_u32(rdram, d + 0x5C, flags);
    write_u8(rdram, d + 0x60, 0xFF);
    write_u8(rdram, d + 0x61, 0xFF);
    write_u8(rdram, d + 0x62, 1);
    write_u8(rdram, d + 0x63, 0);
    write_u8(rdram, d + 0x64, 0);
    fn::ring_effect_burst(rdram, ctx, ptr(d), 255u, uint32_t{read_u8(rdram, e + object_tag)},
                          uint32_t{read_u8(rdram, e + object_group)});
}

// Entry point for the whole effect. The trail and joint effect calls cope with a null character by
// themselves, while the emitter reads the record directly, hence the check before it.
RECOMP_FUNC void char_sound_effect_group4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    StackFrame frame(rdram, ctx, 0x48 + jp::size + 12);
    const vaddr params = frame.at(0x48), offset = params + jp::size;
    // The 12 bytes after the parameters form a zero vector, which is passed to the light as its
    // offset.
    clear_words(rdram, params, jp::size + 12);
    store(rdram, params, jp::owner, c);
    if (in_ram(c, character_record::size)) store(rdram, params, jp::owner_id, load(rdram, c, cr::id));
    store(rdram, params, jp::joint, 1);
    store(rdram, params, jp::density, read_f32(rdram, jd::density));
    store(rdram, params, jp::life, 170);
    store(rdram, params, jp::delay, 40);
    store(rdram, params, jp::life_loss, 7);
    store(rdram, params, jp::half_width, 30.0f);
    store(rdram, params, jp::growth, read_f32(rdram, jd::growth));
    store(rdram, params, jp::advance, 2);
    store(rdram, params, jp::advance_extra, 4);
    store(rdram, params, jp::scroll, 1);
    // The old-end fade covers a single point, so only the tip of the tail is transparent at first.
    // At the front, 8 points with step 31 rise from level 0 to 217.
    store(rdram, params, jp::old_fade_length, 1);
    store(rdram, params, jp::old_fade_step, 255);
    store(rdram, params, jp::new_fade_length, 8);
    store(rdram, params, jp::new_fade_step, 31);
    fn::func_151A3504(rdram, ctx, ptr(params), tag);
    fn::char_joint_effect_spawn(rdram, ctx, ptr(c), tag);
    // Callers pass a live character; a null one gets no emitter rather than
    // a read of address 0.
    if (!in_ram(c, character_record::size)) return;
    fn::joint_ring_emitter_create(rdram, ctx, ptr(c), tag);
    fn::sound_play_character_voice(rdram, ctx, jd::voice, into(c), 22000u, 1000u, 4000u);
    fn::light_at_character(rdram, ctx, ptr(c), 1u, ptr(offset), 2u, 300u, 80u, 255u, 255u, 117u, 255u, 0u, 0xFFFFFFFFu, 0u, 0u,
                           tag, 1u);
}

namespace {
// The order differs from the definitions above: entries run by ascending start, and where two are
// adjacent, start plus length gives the next, as with the 372 bytes of char_sound_effect_group4
// before func_151A3504.
const GameFunction functions[] = {
    GAME_FUNC(char_sound_effect_group4, 0x151A3390, 372),
    GAME_FUNC(func_151A3504, 0x151A3504, 280),
    GAME_FUNC(func_151A361C, 0x151A361C, 420),
    GAME_FUNC(joint_trail_sample, 0x151A37C0, 1060),
    GAME_FUNC(joint_trail_draw, 0x151A3BE4, 2476),
    GAME_FUNC(char_joint_effect_spawn, 0x151A4590, 168),
    GAME_FUNC(joint_ring_emitter_create, 0x151A499C, 156),
    GAME_FUNC(joint_ring_emitter_update, 0x151A4A38, 680),
    GAME_FUNC(func_151A4CE0, 0x151A4CE0, 168),
    GAME_FUNC(owner_message_destroy_follow, 0x151A4D88, 172),
    GAME_FUNC(joint_trail_joint_point, 0x151A4E34, 104),
    GAME_FUNC(joint_trail_release, 0x151A4E9C, 48),
    GAME_FUNC(joint_trail_waiter_update, 0x151A4ECC, 176),
    GAME_FUNC(owner_message_destroy, 0x151A4F7C, 84),
};
} // namespace

// extern is needed here too, as a namespace-scope const would otherwise stay private to this
// translation unit.
extern const FunctionTable joint_ribbon_trail_functions = functions;

} // namespace game
