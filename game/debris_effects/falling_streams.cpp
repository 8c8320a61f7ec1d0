/*
 * Runs falling columns that are drawn as ribbons through a ring of points. A listener object ties
 * an entity to a channel: a start event makes it create a column, a stop event winds the column
 * down, and the ended event, sent when the column is destroyed, clears its link. The emit step
 * adds points at the top, the fall step moves them and cuts the ring off at the floor, and the
 * fade step sets their alpha by height. The steps share the ring and the payload, which holds
 * phases, last emitted values and the floor height. The hit test finds the column by its channel
 * and compares heights.
 */
#include "game/debris_effects/falling_streams.h"

#include <cmath>

#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/ribbon_strip.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/tables.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/render_state_cache.h"
#include "game/characters/attacks.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"

namespace game {

namespace {
namespace lo = lit_object;
namespace ld = lit_object_desc;
namespace se = stream_column_entity;
namespace sl = stream_column_listener;
namespace sc = stream_column;
namespace sp = stream_column_payload;
namespace pt = stream_column_point;
namespace sd = stream_column_data;
using point_ring::Ring;

constexpr vaddr frame_time = 0x800BE9A4;

float data_f(uint8_t* rdram, vaddr a, uint32_t i = 0) { return read_f32(rdram, a + 4 * i); }
float dt(uint8_t* rdram) { return read_f32(rdram, frame_time); }
vaddr payload_of(uint8_t* rdram, vaddr s) { return load(rdram, s, lo::tail); }

// Event `code` with the channel in a stack word, for channels 0 to 3 only.
void broadcast_channel(uint8_t* rdram, recomp_context* ctx, uint32_t code) {
    // Read as signed so that a negative channel is turned away along with those of 4 and above.
    const auto channel = static_cast<int32_t>(U32(ctx->r4));
    if (channel < 0 || channel >= 4) return;
    StackFrame frame(rdram, ctx, 0x20);
    // Listeners receive event data as an address, so the channel must sit in console memory; the
    // word is valid while the broadcast runs.
    write_u32(rdram, frame.at(0x18), static_cast<uint32_t>(channel));
    fn::broadcast_event(rdram, ctx, ptr(frame.at(0x18)), code);
}

float wrapped_angle(uint8_t* rdram, recomp_context* ctx, float a) {
    return fn::wrap_angle_360(rdram, ctx, a);
}

void end_stream(uint8_t* rdram, recomp_context* ctx, const auto& end) {
    const vaddr s = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x18);
    // The broadcast comes before the destroy call because the channel word lies in the column's
    // own payload. It also lets the listener drop its link while the column still exists.
    fn::broadcast_event(rdram, ctx, ptr(payload_of(rdram, s) + sp::channel), sc::ended_code);
    end(rdram, ctx, ptr(s));
}

// Gives the ribbon drawer what is particular to these columns: the render state for the texture
// picked by the selector, and the position, half width, texel and alpha of one ring point.
class StreamLook final : public ribbon_strip::Look {
public:
    StreamLook(uint32_t selector) : selector_(selector) {}
    vaddr states(uint8_t* rdram, recomp_context* ctx, vaddr dl, vaddr sync) const override {
        const uint32_t t = read_u32(rdram, sd::texture_numbers + 4 * selector_);
        // Each call takes the display list address and returns the place after what it wrote, so
        // dl must be carried from call to call or later commands would overwrite earlier ones.
        dl = U32(fn::rs_set_texture(rdram, ctx, into(dl), ptr(sd::texture_records + 12 * t), 0u, 0u, 0u, 0u, t, 0u,
                                    nullptr, into(sync), 3u));
        dl = U32(fn::rs_set_combine(rdram, ctx, into(dl), sd::combiner, into(sync)));
        dl = U32(fn::rs_set_geometry_mode(rdram, ctx, into(dl), sd::geometry_set, sd::geometry_clear));
        return U32(fn::rs_set_othermode(rdram, ctx, into(dl),
                                        read_u32(rdram, sd::texture_lookup_mode) | sd::othermode_high,
                                        read_u32(rdram, sd::othermode_words) | read_u32(rdram, sd::othermode_words + 4),
                                        into(sync)));
    }
    StripPair pair(uint8_t* rdram, const Ring& ring, int i) const override {
        // i is a slot in the ring, not an age; the drawer has to walk the slots in ring order.
        const vaddr p = ring.at(i);
        StripPair pair{read_vec3(rdram, p), {0.0f, 0.0f, 0.0f}, load(rdram, p, pt::half_width), 0,
                       static_cast<uint8_t>(load(rdram, p, pt::alpha))};
        pair.texel = load(rdram, p, pt::texel);
        return pair;
    }

private:
    uint32_t selector_;
};

} // namespace

RECOMP_FUNC void handler_object_30(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, 0x30);
    // The new object is the entity's listener. It copies the channel and the selector, so
    // column_entity_message can compare channels without going to the entity.
    const vaddr l = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u,
                                                uint32_t{sl::kind}, sl::payload_size, tag, group));
    ctx->r2 = reg_of(l);
    if (l == 0) return;
    store(rdram, l, sl::entity, entity);
    store(rdram, l, sl::channel, load(rdram, entity, se::channel));
    // Zero means that no column is running, which is the state in which a start event is accepted.
    store(rdram, l, sl::stream, 0u);
    store(rdram, l, sl::selector, load(rdram, entity, se::selector));
    ctx->r2 = reg_of(l);
}

RECOMP_FUNC void broadcast_event_code23(uint8_t* rdram, recomp_context* ctx) {
    broadcast_channel(rdram, ctx, sc::start_code);
}

RECOMP_FUNC void broadcast_event_code24(uint8_t* rdram, recomp_context* ctx) {
    broadcast_channel(rdram, ctx, sc::stop_code);
}

RECOMP_FUNC void column_entity_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr l = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (code != sc::start_code && code != sc::stop_code && code != sc::ended_code) return;
    // A broadcast may carry another listener's channel, so the event is dropped unless its word
    // matches. The address is checked before it is read.
    if (!in_ram(data, 4) || read_u32(rdram, data) != load(rdram, l, sl::channel)) return;
    const vaddr entity = load(rdram, l, sl::entity), stream = load(rdram, l, sl::stream);
    StackFrame frame(rdram, ctx, 0x20);
    if (code == sc::start_code) {
        // A start is ignored while a column is linked, including one that is stopped but still
        // falling, so a listener holds at most one column.
        if (stream != 0) return;
        const vaddr made = U32(fn::column_create(rdram, ctx, ptr(entity), uint32_t{load(rdram, l, sl::selector)},
                                                 load(rdram, l, sl::channel), uint32_t{read_u8(rdram, l + 0x0C)},
                                                 uint32_t{read_u8(rdram, l + 0x01)}));
        // If creation fails this stores 0, and a later start can try again.
        store(rdram, l, sl::stream, made);
        store(rdram, entity, se::state, 0);
    } else if (code == sc::stop_code) {
        // The link is kept on a stop, because the column lives on until its remaining points have
        // fallen; the ended event clears it.
        if (stream != 0) fn::column_stop(rdram, ctx, into(stream));
    } else {
        store(rdram, l, sl::stream, 0u);
        // State 1 marks the entity as having no column any more; a start sets it back to 0.
        store(rdram, entity, se::state, 1);
    }
}

RECOMP_FUNC void column_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    const uint32_t selector = U32(ctx->r5) & 0xFF, channel = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0xB0);
    const vaddr desc = frame.at(0x30), payload = frame.at(0x50);
    for (uint32_t i = 0; i < ld::size; i += 4) write_u32(rdram, desc + i, 0);  // its pad is copied too
    const float x = load(rdram, entity, se::x), y = load(rdram, entity, se::y), z = load(rdram, entity, se::z);
    const float s = load(rdram, entity, se::size);
    // The column begins at the entity's height above its base, while the base y itself is stored
    // below as the floor where points land.
    write_vec3(rdram, desc, {x, y + static_cast<float>(load(rdram, entity, se::height)), z});
    store(rdram, desc, ld::timer, 300);
    store(rdram, desc, ld::flags, sc::flags);
    store(rdram, desc, ld::kind, sc::kind);
    store(rdram, desc, ld::third, static_cast<int8_t>(sc::third_stage));
    // The ring's capacity is fixed here, with sc::point_size bytes for each point.
    store(rdram, desc, ld::part_count, sc::capacity);
    store(rdram, desc, ld::light_word, 0u);
    for (uint32_t i = 0; i < sc::payload_size; i += 4) write_u32(rdram, payload + i, 0);
    // Sway and width derive from the entity's size: size 80 gives a sway of 10 on x and z, a base
    // width of 70 and a width swing of 5.
    store(rdram, payload, sp::amplitude_x, s * 0.125f);
    store(rdram, payload, sp::amplitude_z, s * 0.125f);
    store(rdram, payload, sp::speed_x, data_f(rdram, sd::phase_speeds, 0));
    store(rdram, payload, sp::speed_z, data_f(rdram, sd::phase_speeds, 1));
    // The last emitted position and width start at their rest values, so the first points lead
    // away from the centre without a jump.
    store(rdram, payload, sp::last_x, x);
    store(rdram, payload, sp::last_z, z);
    store(rdram, payload, sp::base_width, s * 0.875f);
    store(rdram, payload, sp::width_amplitude, s * 0.0625f);
    store(rdram, payload, sp::width_speed, data_f(rdram, sd::phase_speeds, 2));
    store(rdram, payload, sp::last_width, s * 0.875f);
    // The last texel and the scroll start equal, so their first difference is just the scroll
    // gained since creation.
    store(rdram, payload, sp::last_texel, sc::no_texel);
    store(rdram, payload, sp::scroll, sc::no_texel);
    store(rdram, payload, sp::floor, y);
    store(rdram, payload, sp::channel, channel);
    store(rdram, payload, sp::selector, static_cast<uint8_t>(selector));
    const vaddr o = U32(fn::lit_object_create(rdram, ctx, ptr(desc), sc::payload_size, sc::point_size,
                                              uint32_t{sc::first_stage}, uint32_t{sc::second_stage}, uint32_t{sc::draw},
                                              0u, 0u, nullptr, tag, group));
    // The payload was built on the stack and is copied in once the object exists. On failure the
    // copy is skipped and 0 is returned.
    if (o != 0) fn::memcpy(rdram, ctx, into(payload_of(rdram, o)), ptr(payload), sc::payload_size);
    ctx->r2 = reg_of(o);
}

RECOMP_FUNC void stream_fall_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    Ring ring = point_ring::ring_of(rdram, s, sc::point_size);
    ctx->r2 = 0;
    // Returns 0 when a stopped column has fewer than two points left, too few to span a strip. A
    // running column with an empty ring carries on, since points may still be added.
    if (ring.count < 2 && (load(rdram, s, lo::flags) & sc::stopped)) return;
    const float t = dt(rdram), accel = data_f(rdram, sd::fall_accel), square = data_f(rdram, sd::fall_square);
    const float floor = load(rdram, payload_of(rdram, s), sp::floor);
    int landed = -1;
    // Walks from the top of the column downwards. Once one point is below the floor the rest are
    // skipped, as they are older and about to be dropped.
    ring.walk_newest_first([&](int i) {
        if (landed >= 0) return;
        const vaddr p = ring.at(i);
        const float speed = load(rdram, p, pt::fall_speed);
        // Uses the speed from before this frame; the speed is raised afterwards. Swapping the two
        // would make points fall further per frame.
        const float y = load(rdram, p, pt::y) + (speed * t + square * t * t);
        store(rdram, p, pt::y, y);
        store(rdram, p, pt::fall_speed, speed + accel * t);
        if (y < floor) landed = i;
    });
    if (landed >= 0) {
        // The point that reached the floor stays on it; everything older is gone.
        ring.keep_from(landed);
        // Set to the floor height exactly, so the column's lower end does not dip below it. The
        // fade and hit test both take the oldest point as that end.
        store(rdram, ring.at(landed), pt::y, floor);
        // ring is a local copy of the indices, so a cut has no effect on the object until it is
        // written back.
        point_ring::store_ring(rdram, s, ring);
    }
    write_vec3(rdram, s + lo::light_position, read_vec3(rdram, s + lo::position));
    ctx->r2 = 1;
}

RECOMP_FUNC void stream_emit_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), p = payload_of(rdram, s);
    const float t = dt(rdram);
    StackFrame frame(rdram, ctx, 0x30);
    // The three phases advance by speed times frame time and are wrapped to one turn, so they do
    // not grow without limit and lose precision.
    store(rdram, p, sp::phase_x, wrapped_angle(rdram, ctx, load(rdram, p, sp::phase_x) + load(rdram, p, sp::speed_x) * t));
    store(rdram, p, sp::phase_z, wrapped_angle(rdram, ctx, load(rdram, p, sp::phase_z) + load(rdram, p, sp::speed_z) * t));
    store(rdram, p, sp::width_phase,
          wrapped_angle(rdram, ctx, load(rdram, p, sp::width_phase) + load(rdram, p, sp::width_speed) * t));
    // Points are owed in fractions, so the emission rate does not depend on the frame rate. With
    // 0.4 left over and 2.3 gained, 2.7 are owed: two points are made and 0.7 is kept.
    float owed = load(rdram, p, sp::owed) + data_f(rdram, sd::rate) * t;
    const float r = draw_unit(rdram, ctx);
    float scroll = load(rdram, p, sp::scroll) +
                   (data_f(rdram, sd::scroll_speeds, 0) + r * data_f(rdram, sd::scroll_speeds, 1)) *
                       data_f(rdram, sd::scroll_speeds, 2) * t;
    while (scroll >= sc::texel_span) scroll -= sc::texel_span;
    // Scroll and debt are saved before the early return below, so frames that emit nothing still
    // count.
    store(rdram, p, sp::scroll, scroll);
    store(rdram, p, sp::owed, owed);
    ctx->r2 = 1;
    // Needs more than one whole point; exactly 1.0 waits for the next frame.
    if (!(owed > 1.0f)) return;

    const auto sine = [&](float a) { return fn::sinf(rdram, ctx, a); };
    const Vec3 at_now = read_vec3(rdram, s + lo::position);
    const float n = owed;
    // The distance from the last emitted x to where the swaying source is now; z and width are
    // worked out the same way. Spreading it over the new points keeps the ribbon smooth at low
    // frame rates.
    const float dx = sine(load(rdram, p, sp::phase_x)) * load(rdram, p, sp::amplitude_x) + at_now.x - load(rdram, p, sp::last_x);
    const float dz = sine(load(rdram, p, sp::phase_z)) * load(rdram, p, sp::amplitude_z) + at_now.z - load(rdram, p, sp::last_z);
    const float dw = sine(load(rdram, p, sp::width_phase)) * load(rdram, p, sp::width_amplitude) +
                     load(rdram, p, sp::base_width) - load(rdram, p, sp::last_width);
    const float dv = scroll - load(rdram, p, sp::last_texel);
    // Divides by the full debt, fraction included. With 2.7 owed, two steps cover 2 / 2.7, about
    // 74 percent of the way, and the rest is made up at the next emission.
    const float step_x = dx / n, step_z = dz / n, step_w = dw / n, step_v = dv / n;
    const float g0 = data_f(rdram, sd::new_speed), g1 = data_f(rdram, sd::new_accel), g2 = data_f(rdram, sd::new_square);
    float cx = load(rdram, p, sp::last_x), cz = load(rdram, p, sp::last_z), w = load(rdram, p, sp::last_width);
    float v = scroll;
    Ring ring = point_ring::ring_of(rdram, s, sc::point_size);
    while (owed > 1.0f) {
        // next is the free slot, so the point has to be filled before push moves next on. The
        // points made in one call share the same height and differ in x, z, width and texel.
        const vaddr e = ring.at(ring.next);
        // One frame of fall for the new point.
        write_vec3(rdram, e, {cx, at_now.y + (g0 * t + g2 * t * t), cz});
        store(rdram, e, pt::fall_speed, g0 + g1 * t);
        store(rdram, e, pt::half_width, w);
        // A starting value; column_fade_ramp overwrites it from the point's height.
        store(rdram, e, pt::alpha, 255);
        store(rdram, e, pt::texel, v);
        w += step_w;
        v += step_v;
        ring.push();
        cx += step_x;
        cz += step_z;
        owed -= 1.0f;
    }
    // The new points become part of the object's ring here. Without this the next step would not
    // see them.
    point_ring::store_ring(rdram, s, ring);
    // These are the values for the next point, not for the last one written, so the next emission
    // carries on from here without a repeated point.
    store(rdram, p, sp::last_x, cx);
    store(rdram, p, sp::last_z, cz);
    store(rdram, p, sp::last_width, w);
    store(rdram, p, sp::last_texel, v);
    store(rdram, p, sp::owed, owed);
    ctx->r2 = 1;
}

RECOMP_FUNC void column_fade_ramp(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    ctx->r2 = 1;
    const Ring ring = point_ring::ring_of(rdram, s, sc::point_size);
    if (ring.count <= 0) return;
    const float oldest = load(rdram, ring.at(ring.oldest), pt::y);
    const float span = std::fabs(load(rdram, ring.at(ring.newest()), pt::y) - oldest);
    // Guards the divisions by span below, for instance with a single point, which is both oldest
    // and newest.
    if (span == 0.0f) return;
    const float low = data_f(rdram, sd::fade_floats, 0), high = data_f(rdram, sd::fade_floats, 1);
    const float low_scale = data_f(rdram, sd::fade_floats, 2);
    for (int i = ring.oldest; i != ring.next; i = ring.wrap(i + 1)) {
        const vaddr p = ring.at(i);
        // Height above the oldest point, which is the lower end: 0 there and equal to span at the
        // newest.
        const float d = load(rdram, p, pt::y) - oldest;
        uint32_t alpha = 255;
        // Alpha rises from 0 at the lower end, and the branch below lets it fall to 0 again at the
        // upper end. There, a point 5 percent of the span below the top gets 0.05 * 10 * 255,
        // about 127, if it lies in the upper band.
        if (d < span * low) alpha = float_to_unsigned(d * (1.0f / span) * low_scale * 255.0f);
        else if (d > span - span * high) alpha = float_to_unsigned((span - d) * (10.0f / span) * 255.0f);
        store(rdram, p, pt::alpha, static_cast<uint16_t>(alpha & 0xFF));
    }
}

RECOMP_FUNC void func_151CDE20(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), list = U32(ctx->r5);
    const auto view = static_cast<int16_t>(ctx->r6);
    // The low two bits choose one of four sine and cosine entries, so view 5 uses entry 1; the
    // drawer still gets the full view number.
    const uint32_t v = static_cast<uint32_t>(view) & 3;
    StripTexture texture{0, 0x7FF, false, static_cast<int32_t>(sc::texel_span), false, true,
                         read_f32(rdram, sd::view_yaw_sin + 4 * v), read_f32(rdram, sd::view_yaw_cos + 4 * v)};
    const StreamLook look(load(rdram, payload_of(rdram, s), sp::selector));
    ribbon_strip::draw(rdram, ctx, s, list, view, sc::point_size, texture, look);
}

RECOMP_FUNC void column_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    store(rdram, s, lo::second, 0);
    // With the stopped flag set, stream_fall_step ends the column once fewer than two points
    // remain, and column_hit_test switches to its upper end.
    store(rdram, s, lo::flags, static_cast<uint16_t>((load(rdram, s, lo::flags) & ~sc::attached) | sc::stopped));
}

// Differs from column_destroy_free just in the final destroy call; both announce the end on the
// column's channel first.
RECOMP_FUNC void column_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    end_stream(rdram, ctx, fn::lit_object_destroy_retire);
}

RECOMP_FUNC void column_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    end_stream(rdram, ctx, fn::lit_object_destroy_free);
}

RECOMP_FUNC void column_hit_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), entity = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 0x38);
    const vaddr s = U32(fn::stream_find_by_channel(rdram, ctx, load(rdram, entity, se::channel)));
    // No column on this channel, so there is nothing to hit.
    if (s == 0) return;
    const vaddr centre = frame.at(0x18), radius = frame.at(0x24), height = frame.at(0x28);
    fn::char_bounds_b(rdram, ctx, ptr(character), into(centre), into(radius), into(height));
    const Ring ring = point_ring::ring_of(rdram, s, sc::point_size);
    if (ring.count <= 0) return;
    // c is the y of the character's centre and h the reach above and below it. A running column
    // hits when its lowest point is at or below c + h, a stopped one while its top is at or above
    // c - h. With c 100 and h 40, a falling front hits from 140 down, and a stopped column misses
    // once its top is below 60.
    const float c = read_f32(rdram, centre + 4), h = read_f32(rdram, height);
    // Only heights count: the trigger's volume decides who is inside.
    const bool reached = (load(rdram, s, lo::flags) & sc::stopped)
                             ? c - h <= load(rdram, ring.at(ring.newest()), pt::y)
                             : load(rdram, ring.at(ring.oldest), pt::y) <= c + h;
    if (reached) fn::char_hit_from_object(rdram, ctx, into(character), 0x60019u, 0u, 0xFFFFFFFFu);
}

RECOMP_FUNC void stream_find_by_channel(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t channel = U32(ctx->r4);
    // Set first, so a search that finds nothing returns 0.
    ctx->r2 = 0;
    for (uint32_t k = 0; k < 2; k++) {
        const uint32_t cls = read_u32(rdram, sd::searched_classes + 4 * k);
        // An entry outside the class range is skipped, as it would index past the list heads.
        if (cls >= object_data::class_count) continue;
        for (uint32_t group = 0; group < object_data::group_count; group++) {
            // Follows the link at offset 0x08 and ends the list at 0 or at an address outside RAM.
            for (vaddr o = read_u32(rdram, object_list_head(group, cls)); o != 0 && in_ram(o, lo::header_size);
                 o = read_u32(rdram, o + 0x08)) {
                // The kind is checked before the payload is read, because in an object of another
                // kind the channel offset may hold something else.
                if (load(rdram, o, lo::kind) != sc::kind) continue;
                const vaddr p = payload_of(rdram, o);
                // The first match wins, in order of class entry, group and place in the list.
                if (in_ram(p, sc::payload_size) && load(rdram, p, sp::channel) == channel) {
                    ctx->r2 = reg_of(o);
                    return;
                }
            }
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(handler_object_30, 0x151CD2C0, 156),
    GAME_FUNC(broadcast_event_code23, 0x151CD35C, 56),
    GAME_FUNC(broadcast_event_code24, 0x151CD394, 56),
    GAME_FUNC(column_entity_message, 0x151CD3CC, 244),
    GAME_FUNC(column_create, 0x151CD4C0, 436),
    GAME_FUNC(stream_fall_step, 0x151CD674, 328),
    GAME_FUNC(stream_emit_step, 0x151CD7BC, 984),
    GAME_FUNC(column_fade_ramp, 0x151CDB94, 652),
    GAME_FUNC(func_151CDE20, 0x151CDE20, 1628),
    GAME_FUNC(column_stop, 0x151CE47C, 32),
    GAME_FUNC(column_destroy_retire, 0x151CE49C, 64),
    GAME_FUNC(column_destroy_free, 0x151CE4DC, 64),
    GAME_FUNC(column_hit_test, 0x151CE51C, 280),
    GAME_FUNC(stream_find_by_channel, 0x151CE634, 156),
};
} // namespace

extern const FunctionTable stream_column_functions = functions;

} // namespace game
