// The polyline emitters (kinds 26 and 27), the twin-nozzle jets (kind 28)
// and the effect-and-pieces emission callback. One emission path serves
// both polylines; only the owner's transform differs. A segment pick whose
// value exceeds the weights (game data whose total is larger than their
// sum) stays on the last segment instead of reading past the table, and a
// callback index whose table entry is 0 calls nothing.
#include "game/behaviours/block4/polyline_emitters.h"

#include <functional>

#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/particles.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/vectors.h"
#include "game/gfx/dbobj.h"

namespace game {

namespace {

namespace je = polyline_joint_emitter;
namespace sc = scenery_emitter;
namespace tj = twin_jet_emitter;
namespace pd = polyline_data;
namespace so = simple_object;
namespace et = effect_template;
namespace cr = character_record;

// Address of the float that scales the emission rates, so the rates count per unit of this time
// and not per update.
constexpr vaddr frame_time = 0x800BE9A4;
constexpr uint32_t matrix_bytes = 64;

uint32_t tag_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x0C); }
uint32_t group_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x01); }
float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }
Vec3 lerp(Vec3 a, Vec3 b, float f) { return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f}; }

// The owner's transform of one local point.
struct Frame {
    // Selects the transform: true for a matrix in the owner's joint array, false for one built
    // from a scenery object.
    bool joint;
    vaddr matrix;
};

// The joint routine takes the point by address and writes one vector; the matrix routine takes
// three floats and writes three separate addresses. Both leave the world point at out.
void to_world(uint8_t* rdram, recomp_context* ctx, const Frame& f, vaddr local, vaddr out) {
    if (f.joint) {
        fn::joint_point_to_world(rdram, ctx, ptr(local), into(out), ptr(f.matrix));
        return;
    }
    const Vec3 p = read_vec3(rdram, local);
    fn::mtx_xform_point(rdram, ctx, ptr(f.matrix), p.x, p.y, p.z, into(out), into(out + 4), into(out + 8));
}

// Weighted pick: r is a share of the total, and each weight passed is taken off it. With weights
// 2, 3 and 5 and r = 4, the first leaves r = 2 and i = 1; 3 is not below 2, so segment 1 is
// returned.
uint32_t pick_segment(uint8_t* rdram, recomp_context* ctx) {
    float r = draw_unit(rdram, ctx) * k(rdram, pd::total_weight);
    uint32_t i = 0;
    while (i + 1 < pd::segments && read_f32(rdram, pd::weights + 4 * i) < r) {
        r -= read_f32(rdram, pd::weights + 4 * i);
        i++;
    }
    return i;
}

// The index is not checked here. It is signed, and -1 would read the word before the table, so
// callers test for -1 before they call.
void call_entry(uint8_t* rdram, recomp_context* ctx, vaddr table, int8_t index, vaddr o, vaddr p = 0, vaddr a = 0,
                vaddr b = 0, vaddr c = 0, vaddr d = 0) {
    const vaddr routine = read_u32(rdram, table + 4 * U32(static_cast<int32_t>(index)));
    if (routine != 0) call_address(rdram, ctx, routine, o, p, a, b, c, d);
}

// One emission: segment, point on it, direction blend, in that draw order.
void emit(uint8_t* rdram, recomp_context* ctx, vaddr o, int8_t emit_cb, const Frame& f, vaddr points, vaddr targets,
          std::function<void()> before) {
    // The draws for segment and place come before the transforms and the draw for direction after
    // them. Reordering them would hand different random values to each use.
    const uint32_t i = pick_segment(rdram, ctx);
    const float t = draw_unit(rdram, ctx);
    StackFrame frame(rdram, ctx, 12 * 6);
    const vaddr local = frame.at(0), p = frame.at(12), a = frame.at(24), b = frame.at(36), c = frame.at(48),
                d = frame.at(60);
    // Segment i runs from point i to point i + 1, so the point table needs one entry more than
    // there are segments, while targets need one per segment.
    write_vec3(rdram, local, lerp(read_vec3(rdram, points + 12 * i), read_vec3(rdram, points + 12 * (i + 1)), t));
    // The scenery emitter builds its matrix here, so this must stay ahead of the first to_world
    // call.
    if (before) before();
    to_world(rdram, ctx, f, local, p);
    to_world(rdram, ctx, f, points + 12 * i, a);
    to_world(rdram, ctx, f, points + 12 * (i + 1), b);
    to_world(rdram, ctx, f, targets + 12 * i, c);
    // Picks a place between the segment's end b and its target c, then aims at it from the
    // segment's start a. With g = 0 the direction runs along the segment; with g = 1 it points
    // from a to the target.
    const float g = draw_unit(rdram, ctx);
    const Vec3 blend = lerp(read_vec3(rdram, b), read_vec3(rdram, c), g), start = read_vec3(rdram, a);
    write_vec3(rdram, d, {blend.x - start.x, blend.y - start.y, blend.z - start.z});
    // Normalized in place: d is both input and output.
    fn::vec3_normalize(rdram, ctx, ptr(d), into(d), nullptr, nullptr);
    // The callback sees the object as argument 0, the point as 1 and the direction as 5, which is
    // where the two emit callbacks below read them.
    call_entry(rdram, ctx, pd::emit_callbacks, emit_cb, o, p, a, b, c, d);
}

// An owner counts as gone when its first word is 0 or its id differs from the one saved at spawn,
// which catches a record that now holds another id. The timer is then set to -1, and the caller
// must return without emitting.
bool owner_gone(uint8_t* rdram, vaddr o, vaddr owner, uint8_t check) {
    if (read_u32(rdram, owner) != 0 && load(rdram, owner, cr::id) == check) return false;
    store(rdram, o, so::timer, int16_t{-1});
    return true;
}

// A negative lifetime means a lasting emitter: the timer is set to 300 and the countdown flag is
// left out. With always_counts the flag is kept and the lifetime is passed on as given, even when
// negative.
vaddr spawn(uint8_t* rdram, recomp_context* ctx, int16_t lifetime, int8_t update, uint8_t kind, uint32_t size,
            uint32_t tag, uint32_t group, bool always_counts = false) {
    const bool lasting = lifetime < 0 && !always_counts;
    return U32(fn::spawn_simple_object(rdram, ctx, U32(lasting ? 300 : int32_t{lifetime}), U32(-1),
                                       U32(static_cast<int32_t>(update)), U32(-1),
                                       lasting ? 0u : uint32_t{so::counts_down}, uint32_t{kind}, size, tag, group));
}

// Message 45 carries two owner addresses at 0 and 4 and their ids at 8 and 9, hence the ten-byte
// check. An emitter on either owner moves to the other. An emitter on neither is left unchanged.
void swap_message(uint8_t* rdram, recomp_context* ctx) {
    // The offsets are those of the joint emitter, so an object that receives this message must
    // keep its owner and owner id at the same places in its payload.
    const vaddr p = U32(ctx->r4) + so::payload, data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != 45 || !in_ram(data, 10)) return;
    const vaddr owner = load(rdram, p, je::owner), a = read_u32(rdram, data), b = read_u32(rdram, data + 4);
    if (owner == a) {
        store(rdram, p, je::owner, b);
        // The id has to change together with the owner; otherwise owner_gone would find a mismatch
        // at the next update and end the emitter.
        store(rdram, p, je::owner_check, read_u8(rdram, data + 9));
    } else if (owner == b) {
        store(rdram, p, je::owner, a);
        store(rdram, p, je::owner_check, read_u8(rdram, data + 8));
    }
}

// Clears whole words, so a size that is not a multiple of 4 is rounded up and the buffer must have
// room for that.
void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, at + i, 0);
}

// Fills in what is the same for each puff of a batch. The caller still has to set flags, timer,
// size, position and velocity before it spawns from the template.
void jet_template(uint8_t* rdram, vaddr t) {
    zero(rdram, t, et::size);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, 0x0E);
    store(rdram, t, et::render_mode, 3);
    const uint8_t a[4] = {221, 211, 205, 255}, b[3] = {87, 85, 90};
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + et::colour_a.offset + i, a[i]);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + et::colour_b.offset + i, b[i]);
    store(rdram, t, et::colour_b_alpha, 255);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, 41);
    store(rdram, t, et::fade_start, 25);
    store(rdram, t, et::fade_rate, 10);
    store(rdram, t, et::resize_start, 25);
    store(rdram, t, et::resize_factor, k(rdram, pd::jet_grow));
    store(rdram, t, et::colour_mode_a, 3);
    store(rdram, t, et::colour_mode_b, 3);
    store(rdram, t, et::update_callback, 16);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
}

// Two separate draws, x first and then y, so that the two mirror bits vary independently.
uint32_t mirrors(uint8_t* rdram, recomp_context* ctx) {
    uint32_t flags = (draw_u32(rdram, ctx) & 1) != 0 ? effect_flags::mirror_x : 0;
    if (draw_u32(rdram, ctx) & 1) flags |= effect_flags::mirror_y;
    return flags;
}

} // namespace

// Spawns the emitter that follows a joint. The payload is staged first and copied in once the
// object exists. A null owner returns 0 and spawns nothing.
RECOMP_FUNC void type_spawn_handler_e(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    const int16_t lifetime = static_cast<int16_t>(ctx->r5);
    const int8_t frame_cb = static_cast<int8_t>(ctx->r6), emit_cb = static_cast<int8_t>(ctx->r7);
    const float rate = arg_float(rdram, ctx, 4);
    const uint32_t extra = arg_word(rdram, ctx, 5), tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    ctx->r2 = 0;
    if (owner == 0) return;
    const StagedTail payload(rdram, ctx, 0, je::payload_size);
    const vaddr p = payload.fields();
    store(rdram, p, je::owner, owner);
    // The id saved here is what owner_gone compares at each update.
    store(rdram, p, je::owner_check, load(rdram, owner, cr::id));
    store(rdram, p, je::rate, rate);
    store(rdram, p, je::frame_cb, frame_cb);
    store(rdram, p, je::emit_cb, emit_cb);
    // extra enlarges the object beyond the emitter's own fields, which leaves room after them for
    // data of the callbacks.
    const vaddr o = spawn(rdram, ctx, lifetime, je::update_index, je::kind, je::payload_size + extra, tag, group);
    // Without an object there is nowhere to copy to, and r2 then reports the failure.
    if (o != 0) payload.copy_into(rdram, ctx, o + so::payload);
    ctx->r2 = reg_of(o);
}

// Same steps as the joint version, with its own update index and kind, but it stores no owner id
// because its update makes no id comparison.
RECOMP_FUNC void type_spawn_handler_f(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    const int16_t lifetime = static_cast<int16_t>(ctx->r5);
    const int8_t frame_cb = static_cast<int8_t>(ctx->r6), emit_cb = static_cast<int8_t>(ctx->r7);
    const float rate = arg_float(rdram, ctx, 4);
    const uint32_t extra = arg_word(rdram, ctx, 5), tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    ctx->r2 = 0;
    if (owner == 0) return;
    const StagedTail payload(rdram, ctx, 0, sc::payload_size);
    const vaddr p = payload.fields();
    store(rdram, p, sc::owner, owner);
    store(rdram, p, sc::rate, rate);
    store(rdram, p, sc::frame_cb, frame_cb);
    store(rdram, p, sc::emit_cb, emit_cb);
    const vaddr o = spawn(rdram, ctx, lifetime, sc::update_index, sc::kind, sc::payload_size + extra, tag, group);
    if (o != 0) payload.copy_into(rdram, ctx, o + so::payload);
    ctx->r2 = reg_of(o);
}

// Update of the joint polyline. The rate is multiplied by the total weight, so it counts emissions
// per unit of weight and a heavier line emits more. The fraction left over is kept in accum for
// the next update.
RECOMP_FUNC void func_151094FC(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload, owner = load(rdram, p, je::owner);
    if (owner_gone(rdram, o, owner, load(rdram, p, je::owner_check))) return;
    float acc = load(rdram, p, je::accum) + load(rdram, p, je::rate) * k(rdram, pd::total_weight) * k(rdram, frame_time);
    const int8_t emit_cb = load(rdram, p, je::emit_cb);
    const vaddr joints = load(rdram, owner, cr::joints);
    // With a null joint array this address means nothing; the test in the loop keeps it from being
    // used.
    const Frame f{true, joints + pd::joint_matrix_offset};
    // An accumulator of 2.5 emits twice and keeps 0.5, while exactly 1.0 waits. The count is
    // drained even when nothing can be emitted, so no backlog bursts out once joints exist again.
    for (; acc > 1.0f; acc -= 1.0f) {
        if (emit_cb != -1 && joints != 0) emit(rdram, ctx, o, emit_cb, f, pd::joint_points, pd::joint_targets, nullptr);
    }
    store(rdram, p, je::accum, acc);
    // Runs once per update, after the emissions, and also when there were none. It gets only the
    // object.
    if (const int8_t frame_cb = load(rdram, p, je::frame_cb); frame_cb != -1) call_entry(rdram, ctx, pd::frame_callbacks, frame_cb, o);
}

// Keeps the same accumulator scheme as the joint version but uses a matrix built on the stack from
// the owner.
RECOMP_FUNC void scenery_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload, owner = load(rdram, p, sc::owner);
    float acc = load(rdram, p, sc::accum) + load(rdram, p, sc::rate) * k(rdram, pd::total_weight) * k(rdram, frame_time);
    const int8_t emit_cb = load(rdram, p, sc::emit_cb);
    StackFrame frame(rdram, ctx, matrix_bytes);
    // The matrix is still unfilled here; the function handed to emit writes it before the first
    // point is transformed.
    const Frame f{false, frame.at(0)};
    for (; acc > 1.0f; acc -= 1.0f) {
        // continue still takes 1 off acc, so the loop ends without a callback too.
        if (emit_cb == -1) continue;
        // The lambda captures by reference, which is fine because emit calls it before returning.
        // The matrix is rebuilt for each emission, and not at all when none is due.
        emit(rdram, ctx, o, emit_cb, f, pd::scenery_points, pd::scenery_targets,
             [&] { fn::dbobj_build_matrix(rdram, ctx, into(f.matrix), ptr(owner)); });
    }
    store(rdram, p, sc::accum, acc);
    if (const int8_t frame_cb = load(rdram, p, sc::frame_cb); frame_cb != -1) call_entry(rdram, ctx, pd::frame_callbacks, frame_cb, o);
}

RECOMP_FUNC void emitter_swap_message(uint8_t* rdram, recomp_context* ctx) { swap_message(rdram, ctx); }
RECOMP_FUNC void emitter_swap_message_b(uint8_t* rdram, recomp_context* ctx) { swap_message(rdram, ctx); }

// Spawns the twin jets. The rate and its random share come from the data table and not from
// arguments, and the last argument to spawn makes the lifetime count as given.
RECOMP_FUNC void type_spawn_handler_c(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    const int16_t lifetime = static_cast<int16_t>(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    if (owner == 0) return;
    const StagedTail payload(rdram, ctx, 0, tj::payload_size);
    const vaddr p = payload.fields();
    store(rdram, p, tj::owner, owner);
    store(rdram, p, tj::owner_check, load(rdram, owner, cr::id));
    store(rdram, p, tj::rate, k(rdram, pd::jet_rate));
    store(rdram, p, tj::rate_random, k(rdram, pd::jet_rate_random));
    const vaddr o = spawn(rdram, ctx, lifetime, tj::update_index, tj::kind, tj::payload_size, tag, group, true);
    if (o != 0) payload.copy_into(rdram, ctx, o + so::payload);
    ctx->r2 = reg_of(o);
}

// A new random share of the rate is drawn at each update, even when the accumulator stays at or
// below 1 and nothing is made, so the flow varies from one update to the next.
RECOMP_FUNC void twin_jet_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload, owner = load(rdram, p, tj::owner);
    if (owner_gone(rdram, o, owner, load(rdram, p, tj::owner_check))) return;
    float acc = load(rdram, p, tj::accum) +
                (load(rdram, p, tj::rate) + draw_unit(rdram, ctx) * load(rdram, p, tj::rate_random)) * k(rdram, frame_time);
    const vaddr joints = load(rdram, owner, cr::joints);
    // Points and template are prepared once per batch, and only when at least one puff is due and
    // the owner has joints.
    if (acc > 1.0f && joints != 0) {
        // 48 bytes hold four world points: the two nozzles at 0 and 12, then their aims at 24 and
        // 36.
        StackFrame frame(rdram, ctx, 48 + et::size);
        const vaddr w = frame.at(0), t = frame.at(48);
        const vaddr m = joints + pd::joint_matrix_offset;
        for (uint32_t n = 0; n < 2; n++) fn::joint_point_to_world(rdram, ctx, ptr(pd::nozzles + 12 * n),
                                                                  into(w + 12 * n), ptr(m));
        for (uint32_t n = 0; n < 2; n++) fn::joint_point_to_world(rdram, ctx, ptr(pd::aims + 12 * n),
                                                                  into(w + 24 + 12 * n), ptr(m));
        Vec3 from[2], dir[2];
        for (uint32_t n = 0; n < 2; n++) {
            from[n] = read_vec3(rdram, w + 12 * n);
            const Vec3 aim = read_vec3(rdram, w + 24 + 12 * n);
            // Left unnormalized, so a nozzle whose aim is farther away throws its puffs faster.
            dir[n] = {aim.x - from[n].x, aim.y - from[n].y, aim.z - from[n].z};
        }
        jet_template(rdram, t);
        for (; acc > 1.0f; acc -= 1.0f) {
            // Draws per puff run mirrors, nozzle, speed, timer, size; moving a line changes which
            // random value each one gets.
            const uint32_t flags = 0xCE05 | mirrors(rdram, ctx);
            const uint32_t n = draw_u32(rdram, ctx) & 1;
            // A draw of 0.5 gives 197.5 times the table's speed scale.
            const float speed = (draw_unit(rdram, ctx) * 203.0f + 96.0f) * k(rdram, pd::jet_speed);
            store(rdram, t, et::flags, flags);
            // The mask adds 0 to 15, so a puff lasts 20 to 35.
            store(rdram, t, et::timer, static_cast<int16_t>(20 + (draw_u32(rdram, ctx) & 15)));
            const float size = 60.0f + 60.0f * draw_unit(rdram, ctx);
            store(rdram, t, et::width, size);
            store(rdram, t, et::height, size);
            write_vec3(rdram, t + et::position, from[n]);
            write_vec3(rdram, t + et::velocity, {dir[n].x * speed, dir[n].y * speed, dir[n].z * speed});
            const vaddr made = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 4u, tag_of(rdram, o),
                                                                group_of(rdram, o)));
            // Writes the tail word into the first payload word of the new effect; skipped when the
            // spawn returned 0.
            if (made != 0) write_u32(rdram, made + template_effect::payload, read_u32(rdram, pd::jet_tail));
        }
    }
    while (acc > 1.0f) acc -= 1.0f;  // no model: drained, nothing made
    store(rdram, p, tj::accum, acc);
}

// Emission callback that makes one template effect and one burst of pieces at the same point. The
// effect flies along the direction; the burst descriptor gets only the position.
RECOMP_FUNC void emit_cb_effect_pieces(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), point = U32(ctx->r5), direction = arg_word(rdram, ctx, 5);
    const uint32_t tag = tag_of(rdram, o), group = group_of(rdram, o);
    // Three floats in a row: random range, base and overall scale.
    const float speed = (draw_unit(rdram, ctx) * k(rdram, pd::piece_speed) + k(rdram, pd::piece_speed + 4)) *
                        k(rdram, pd::piece_speed + 8);
    const Vec3 at = read_vec3(rdram, point), d = read_vec3(rdram, direction);
    StackFrame frame(rdram, ctx, et::size + 116 + 4);
    const vaddr t = frame.at(0), desc = frame.at(et::size);
    zero(rdram, t, et::size);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::geometry_clear, 0x00020000u);
    store(rdram, t, et::combiner, 0x44);
    store(rdram, t, et::render_mode, 1);
    // 10 to 25, from the masked draw.
    store(rdram, t, et::timer, static_cast<int16_t>(10 + (draw_u32(rdram, ctx) & 15)));
    // Nine bytes of 255 from the start of colour_a, running on past its own four.
    for (uint32_t i = 0; i < 9; i++) write_u8(rdram, t + et::colour_a.offset + i, 255);
    store(rdram, t, et::animation, 43);
    store(rdram, t, et::fade_start, 5);
    store(rdram, t, et::fade_rate, 51);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    const float size = 35.0f + 25.0f * draw_unit(rdram, ctx);
    store(rdram, t, et::width, size);
    store(rdram, t, et::height, size);
    write_vec3(rdram, t + et::position, at);
    write_vec3(rdram, t + et::velocity, {d.x * speed, d.y * speed, d.z * speed});
    store(rdram, t, et::flags, 0xC205u | mirrors(rdram, ctx));
    store(rdram, t, et::colour_mode_a, 6);
    store(rdram, t, et::colour_mode_b, 6);
    store(rdram, t, et::update_callback, -1);
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::sub_kind, 4);
    fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 0u, tag, group);

    // The descriptor is 116 bytes, 0x74, and the last byte set below is 0x73. Clearing it first
    // matters because several offsets in between are never written.
    zero(rdram, desc, 116);
    write_u32(rdram, desc + 0x00, 1);
    write_u32(rdram, desc + 0x04, 4);
    write_vec3(rdram, desc + 0x08, at);
    for (uint32_t i = 0; i < 4; i++) write_u32(rdram, desc + 0x14 + 4 * i, read_u32(rdram, pd::piece_floats + 4 * i));
    write_f32(rdram, desc + 0x24, 2.0f);
    write_f32(rdram, desc + 0x28, 6.0f);
    write_u16(rdram, desc + 0x2C, 0);
    write_u16(rdram, desc + 0x2E, 255);
    // -64 is stored as its 16-bit pattern, 0xFFC0.
    write_u16(rdram, desc + 0x30, static_cast<uint16_t>(-64));
    write_u16(rdram, desc + 0x32, 46);
    write_u32(rdram, desc + 0x34, 4);
    write_u32(rdram, desc + 0x38, 3);
    write_u16(rdram, desc + 0x3C, 20);
    write_u16(rdram, desc + 0x3E, 15);
    write_u16(rdram, desc + 0x40, 1);
    write_u8(rdram, desc + 0x42, 12);
    write_u8(rdram, desc + 0x43, 2);
    write_u8(rdram, desc + 0x44, 3);
    // Fills 0x45 to 0x48 and 0x4D to 0x50; the four bytes between the two groups stay 0.
    for (uint32_t i = 0; i < 4; i++) {
        write_u8(rdram, desc + 0x45 + i, 255);
        write_u8(rdram, desc + 0x4D + i, 255);
    }
    write_u8(rdram, desc + 0x55, 255);
    write_u8(rdram, desc + 0x57, 3);
    write_u8(rdram, desc + 0x58, 36);
    write_u32(rdram, desc + 0x5C, 0x00200005);
    write_u32(rdram, desc + 0x60, 0x00060600);
    write_u16(rdram, desc + 0x64, 10);
    write_u16(rdram, desc + 0x66, 25);
    write_u16(rdram, desc + 0x68, 1);
    write_f32(rdram, desc + 0x6C, 1.0f);
    write_u8(rdram, desc + 0x70, 0xFF);
    write_u8(rdram, desc + 0x72, 0xFF);
    write_u8(rdram, desc + 0x73, 0xFF);
    fn::lit_piece_burst(rdram, ctx, ptr(desc), tag, group);
}

// Emission callback that makes one spinning particle. It reads the point and the direction and
// ignores the segment's ends and target.
RECOMP_FUNC void emit_cb_particle(uint8_t* rdram, recomp_context* ctx) {
    namespace pt = particle_template;
    const vaddr o = U32(ctx->r4), point = U32(ctx->r5), direction = arg_word(rdram, ctx, 5);
    const vaddr f = pd::particle_floats;  // speed range, base, scale; size range, base, scale; spin x, z triples; gravity
    // Triple i starts at 12 * i. A range of 10, base of 5 and scale of 2 with a draw of 0.5 give
    // (5 + 5) * 2 = 20. Each call uses up one random draw, so the order of the calls matters.
    const auto ranged = [&](uint32_t i) {
        return (draw_unit(rdram, ctx) * k(rdram, f + 12 * i) + k(rdram, f + 12 * i + 4)) * k(rdram, f + 12 * i + 8);
    };
    const float speed = ranged(0);
    StackFrame frame(rdram, ctx, pt::size + 4);
    const vaddr t = frame.at(0);
    zero(rdram, t, pt::size + 4);
    store(rdram, t, pt::radius, 1.0f);
    store(rdram, t, pt::rebound, 1.0f);
    // One draw serves both width and height, which keeps the particle square.
    const float scale = ranged(1);
    store(rdram, t, pt::width, scale);
    store(rdram, t, pt::height, scale);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + pt::angles + 4 * i, draw_unit(rdram, ctx) * 360.0f);
    write_vec3(rdram, t + pt::scale, {1.0f, 1.0f, 1.0f});
    write_vec3(rdram, t + pt::position, read_vec3(rdram, point));
    const Vec3 d = read_vec3(rdram, direction);
    write_vec3(rdram, t + pt::velocity, {d.x * speed, d.y * speed, d.z * speed});
    const float spin_x = ranged(2);
    const float spin_z = ranged(3);
    write_vec3(rdram, t + pt::spin, {spin_x, 0.0f, spin_z});
    // The scale sits at 48, right after the four triples. A draw of 0.5 gives 62 - 231 = -169
    // before scaling.
    store(rdram, t, pt::gravity, (draw_unit(rdram, ctx) * 124.0f - 231.0f) * k(rdram, f + 48));
    store(rdram, t, pt::flags, 0x29E8u);
    // The remainder is 0 to 14, so life is 20 to 34.
    store(rdram, t, pt::life, static_cast<int16_t>(20 + draw_u32(rdram, ctx) % 15));
    store(rdram, t, pt::sprite, static_cast<uint16_t>((draw_u32(rdram, ctx) & 1) != 0 ? 35 : 36));
    store(rdram, t, pt::alpha, 255);
    store(rdram, t, pt::motion, 8);
    store(rdram, t, pt::matrix, 2);
    // Reads the payload's first word as the owner, so both polyline emitters must keep their owner
    // field at the start of the payload.
    const vaddr owner = read_u32(rdram, o + so::payload);
    // Mode 1 for the joint emitter's kind, 2 for any other.
    store(rdram, t, pt::light_mode, static_cast<uint8_t>(load(rdram, o, so::kind) == je::kind ? 1 : 2));
    store(rdram, t, pt::owner, owner);
    // An owner address outside RAM gives id 0 and the byte is not read.
    store(rdram, t, pt::owner_id, in_ram(owner + 0x3B) ? read_u8(rdram, owner + 0x3B) : uint8_t{0});
    store(rdram, t, pt::fade_start, 10);
    store(rdram, t, pt::fade_factor, 25);
    fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, 0u, tag_of(rdram, o), group_of(rdram, o));
}

namespace {
// The last number of a row is a length in bytes: 0x15109410 plus 236 is 0x151094FC, the address in
// the next row.
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_handler_e, 0x15109410, 236),
    GAME_FUNC(func_151094FC, 0x151094FC, 844),
    GAME_FUNC(emit_cb_effect_pieces, 0x15109848, 984),
    GAME_FUNC(emit_cb_particle, 0x15109C20, 692),
    GAME_FUNC(type_spawn_handler_f, 0x15109ED4, 228),
    GAME_FUNC(scenery_emitter_update, 0x15109FB8, 908),
    GAME_FUNC(type_spawn_handler_c, 0x1510A344, 200),
    GAME_FUNC(twin_jet_emitter_update, 0x1510A40C, 1124),
    GAME_FUNC(emitter_swap_message, 0x1510A870, 92),
    GAME_FUNC(emitter_swap_message_b, 0x1510A8CC, 100),
};
} // namespace

// A const at namespace scope is internal to its file by default; extern makes the table visible to
// the others.
extern const FunctionTable polyline_emitter_functions = functions;

} // namespace game
