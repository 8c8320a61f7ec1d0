// Room 52's power switch and the emitters it powers, and the sparks of a
// shot that ends on a surface. The emitters are handler objects the level
// entities' initialisers make; they keep no state outside their payloads
// and hear each other only through broadcast events, so an emitter that
// missed an event simply stays as it was.
#include "game/audio/character_sounds.h"
#include "game/behaviours/block4/power_emitters.h"

#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/modes/object_lists.h"
#include "game/scripting/level_entity.h"
#include "game/tables.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/shot_marks.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/fire_effects/impact_effects.h"
#include "game/scripting/bot_board.h"
#include "game/hud/floor_contact.h"

namespace game {

namespace {

namespace pe = power_events;
namespace pd = power_data;
namespace ge = ground_arc_emitter;
namespace re = rect_arc_emitter;
namespace se = spark_emitter;
namespace ap = arc_params;
namespace cr = arc_chain_ranges;
namespace ent = level_entity;

// The two globals have different types: count_down reads frame_ticks as a whole number to take off
// timers, while rate reads frame_time as a float to scale amounts per frame.
constexpr vaddr frame_ticks = 0x800BE9E4, frame_time = 0x800BE9A4;

// Whatever an emitter spawns is given the emitter's own tag and group, so each create call below
// ends with these two bytes. shot_hit_sparks reads them from a tracer at the same offsets.
uint32_t tag_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x0C); }
uint32_t group_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x01); }

Vec3 entity_position(uint8_t* rdram, vaddr entity) {
    return {static_cast<float>(load(rdram, entity, ent::pos[0])), static_cast<float>(load(rdram, entity, ent::pos[1])),
            static_cast<float>(load(rdram, entity, ent::pos[2]))};
}

// An entity outside the collision tree has no region: such an emitter
// counts as seen, as the flickering ground sprites treat a missing owner,
// rather than reading a view mask at address 2.
bool hidden(uint8_t* rdram, recomp_context* ctx, vaddr region) {
    return region != 0 && fn::object_hidden_in_all_views(rdram, ctx, ptr(region)) != 0;
}

// Clears whole words, so a length that is not a multiple of four is rounded up and the address
// must be word aligned.
void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) write_u32(rdram, at + i, 0);
}

void broadcast(uint8_t* rdram, recomp_context* ctx, vaddr data, uint32_t code) {
    fn::broadcast_event(rdram, ctx, ptr(data), code);
}

// The first live character whose contact bit the collision code set on the
// switch, or 0.
vaddr touching_character(uint8_t* rdram, vaddr sw) {
    // The contact masks run parallel to the object array, one word per object, so the switch's
    // position in the array picks its mask. The comparison with the array's start has to come
    // first, because the unsigned subtraction would otherwise wrap to a huge index.
    const vaddr first = read_u32(rdram, dbobjs);
    if (sw < first) return 0;
    const uint32_t index = (sw - first) / dbobj::size;
    const vaddr mask_at = read_u32(rdram, dbobj_contact_masks) + 4 * index;
    if (!in_ram(mask_at, 4)) return 0;
    const uint32_t mask = read_u32(rdram, mask_at);
    // Bit n of the mask stands for character record n, and a record whose first word is 0 is not
    // live. With bits 1 and 2 set and record 1 empty, record 2 is returned. The count must stay at
    // 32 or below for the shift to be defined.
    for (uint32_t n = 0; n < pd::searched_characters; n++) {
        const vaddr c = character_data::character_records + character_record::size * n;
        if ((mask >> n & 1) != 0 && read_u32(rdram, c) != 0) return c;
    }
    return 0;
}

// Writes eight bytes, x at out and z just after it. Callers mask the angle to 0..255 first.
void polar(uint8_t* rdram, recomp_context* ctx, uint32_t angle, float radius, vaddr out) {
    fn::polar_to_xz(rdram, ctx, angle, radius, into(out), into(out + 4));
}

void put(uint8_t* rdram, vaddr at, Vec3 v) { write_vec3(rdram, at, v); }

// One arc from the emitter's point down to a random spot of the floor. A
// spot with no floor under it makes no arc.
void ground_strike(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    // The strike is a curve of four points: p0 at the emitter's height, p3 on the floor, and p1
    // and p2 between them pushed sideways at random. The order of the draws matters, since they
    // all come from the one random stream; that is why each angle is drawn in a statement of its
    // own before the distance that goes with it.
    const Vec3 origin = read_vec3(rdram, o + ge::origin);
    const float height = load(rdram, o, ge::height);
    StackFrame frame(rdram, ctx, 16 + 16 + ap::size);
    const vaddr xz = frame.at(0), foot_at = frame.at(16), params = frame.at(32);
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    // The foot lands in the outer half of the circle: a draw of 0 gives half the radius, and a
    // draw of 0.5 gives three quarters of it.
    const float distance = (draw_unit(rdram, ctx) * 0.5f + 0.5f) * load(rdram, o, ge::radius);
    polar(rdram, ctx, angle, distance, xz);
    const Vec3 foot{origin.x + read_f32(rdram, xz), origin.y + height, origin.z + read_f32(rdram, xz + 4)};
    put(rdram, foot_at, foot);
    // The search starts at the foot's x and z at the arc's upper height and leaves the floor
    // height in the emitter's payload, where it is read back only on success. Returning here also
    // skips the remaining draws.
    if (fn::floor_find_cached(rdram, ctx, ptr(foot_at), 0u, origin.y, into(o + ge::floor)) == 0) return;
    const float floor_y = read_f32(rdram, o + ge::floor);
    const uint32_t a_angle = draw_u32(rdram, ctx) & 0xFF;
    polar(rdram, ctx, a_angle, draw_unit(rdram, ctx) * 220.0f, xz);
    // The scratch pair is reused for the second offset, so these values must be read out before
    // the next polar call.
    const float ax = read_f32(rdram, xz), az = read_f32(rdram, xz + 4);
    const uint32_t b_angle = draw_u32(rdram, ctx) & 0xFF;
    polar(rdram, ctx, b_angle, draw_unit(rdram, ctx) * 220.0f, xz);
    const float bx = read_f32(rdram, xz), bz = read_f32(rdram, xz + 4);

    // Parameters not stored below are left at 0.
    zero(rdram, params, ap::size);
    // Lifetime is 8 to 20.
    store(rdram, params, ap::lifetime, static_cast<int16_t>(draw_u32(rdram, ctx) % 13 + 8));
    store(rdram, params, ap::flags, ap::counts_down);
    put(rdram, params + ap::p0, {origin.x, origin.y + height, origin.z});
    // p1 sits 180 under the top and p2 180 above the floor, each up to 220 off to the side. With
    // the top at 500 and the floor at 0 their heights are 320 and 180.
    put(rdram, params + ap::p1, {origin.x + ax, origin.y + height - 180.0f, origin.z + az});
    put(rdram, params + ap::p2, {foot.x + bx, floor_y + 180.0f, foot.z + bz});
    put(rdram, params + ap::p3, {foot.x, floor_y, foot.z});
    store(rdram, params, ap::frame_cb, -1);
    // Alpha is 100 to 255, which just fits the byte. It is drawn before the sample count, which is
    // 5 to 7, and the draws must keep that order.
    const uint8_t alpha = static_cast<uint8_t>(draw_u32(rdram, ctx) % 156 + 100);
    store(rdram, params, ap::samples, static_cast<int32_t>(draw_u32(rdram, ctx) % 3 + 5));
    store(rdram, params, ap::jitter, 25.0f);
    store(rdram, params, ap::half_width, 45.0f);
    store(rdram, params, ap::rejitter_min, 3);
    store(rdram, params, ap::rejitter_range, 4);
    write_u8(rdram, params + ap::color, 97);
    write_u8(rdram, params + ap::color + 1, 242);
    write_u8(rdram, params + ap::color + 2, 255);
    write_u8(rdram, params + ap::color + 3, alpha);
    store(rdram, params, ap::kind, static_cast<uint8_t>(arc_data::kind_ground_strike));
    fn::arc_create(rdram, ctx, ptr(params), 0u, tag_of(rdram, o), group_of(rdram, o));
}

// Point on edge k of the plate: t = 0 is the corner itself and t = 1 the far end. Edges are stored
// as vectors from their corner, not as end points, so a corner at x = 10 with an edge of x = 100
// gives x = 35 for t = 0.25. k must be 0 to 3; the caller masks it.
Vec3 along(uint8_t* rdram, vaddr o, uint32_t k, float t) {
    const Vec3 c = read_vec3(rdram, o + re::corners + 12 * k), e = read_vec3(rdram, o + re::edges + 12 * k);
    return {c.x + e.x * t, c.y + e.y * t, c.z + e.z * t};
}

// Most values go in as a minimum and a range; jitter, pitch spread and colour are single values.
// Clearing first leaves anything not stored here at 0.
void fill_bolt_ranges(uint8_t* rdram, vaddr r) {
    zero(rdram, r, arc_chain::ranges_size);
    store(rdram, r, cr::width_min, 10.0f);
    store(rdram, r, cr::width_range, 15.0f);
    store(rdram, r, cr::jitter, 20.0f);
    store(rdram, r, cr::arm_min, 44.0f);
    store(rdram, r, cr::arm_range, 37.0f);
    store(rdram, r, cr::arm_pitch_spread, 100);
    store(rdram, r, cr::rejitter_min, 0);
    store(rdram, r, cr::rejitter_range, 10);
    store(rdram, r, cr::life_min, 1);
    store(rdram, r, cr::life_range, 10);
    store(rdram, r, cr::samples_min, 4);
    store(rdram, r, cr::samples_range, 2);
    write_u8(rdram, r + cr::rgb, 126);
    write_u8(rdram, r + cr::rgb + 1, 249);
    write_u8(rdram, r + cr::rgb + 2, 255);
    store(rdram, r, cr::alpha_min, 55);
    store(rdram, r, cr::alpha_range, 200);
}

// One chain between two different edges of the plate: the second edge is
// the next or the next but one after the first, round the rectangle.
void plate_bolt(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    // With draws below 1 the first edge is 0, 1 or 2, and edge 3 comes up only as the second. For
    // k1 = 2 and a second draw of 0.7 the sum is 4.4, which truncates to 4 and wraps to edge 0.
    // The bolt therefore always joins neighbouring or opposite edges, never an edge to itself.
    const int32_t k1 = trunc_w_s(draw_unit(rdram, ctx) * 3.0f);
    int32_t k2 = trunc_w_s(draw_unit(rdram, ctx) * 2.0f + 1.0f + static_cast<float>(k1));
    if (k2 >= 4) k2 -= 4;
    const Vec3 a = along(rdram, o, U32(k1) & 3, draw_unit(rdram, ctx));
    const Vec3 b = along(rdram, o, U32(k2) & 3, draw_unit(rdram, ctx));
    StackFrame frame(rdram, ctx, 24 + arc_chain::ranges_size);
    const vaddr ends = frame.at(0), ranges = frame.at(24);
    put(rdram, ends, a);
    put(rdram, ends + 12, b);
    fill_bolt_ranges(rdram, ranges);
    fn::arc_chain_create(rdram, ctx, ptr(ends), ptr(ends + 12), 3u, ptr(ranges), read_f32(rdram, pd::bolt_spread), 2u,
                         tag_of(rdram, o), group_of(rdram, o));
}

// The amount to add to an accumulator this frame. The rate is drawn afresh on each call, somewhere
// between base and base plus range, and then scaled by the frame's length.
float rate(uint8_t* rdram, recomp_context* ctx, vaddr base, vaddr range) {
    return (read_f32(rdram, base) + draw_unit(rdram, ctx) * read_f32(rdram, range)) * read_f32(rdram, frame_time);
}

// The result may go below 0, and the updates treat a negative timer as off. A timer of 2 less 2
// ticks is 0, which still counts as running; the next frame with ticks takes it negative.
int16_t count_down(uint8_t* rdram, int16_t timer) {
    return static_cast<int16_t>(timer - static_cast<int32_t>(read_u32(rdram, frame_ticks)));
}

// One lit spark off a random point of the entity's footprint; the draws in
// the order the game makes them.
void spark(uint8_t* rdram, recomp_context* ctx, vaddr o) {
    // Two records are built on the guest stack for lit_piece_spawn: desc holds the start point and
    // a few settings, piece the motion and look. Both are cleared first, so bytes not written
    // below are 0.
    const vaddr entity = load(rdram, o, se::entity);
    StackFrame frame(rdram, ctx, 32 + 64 + 16);
    const vaddr desc = frame.at(0), piece = frame.at(32), outs = frame.at(96);
    zero(rdram, desc, 28);
    zero(rdram, piece, 60);
    const uint8_t alpha = static_cast<uint8_t>(draw_u32(rdram, ctx) % 101 + 155);
    const uint8_t blocks = static_cast<uint8_t>((draw_u32(rdram, ctx) & 3) + 3);
    // Only x and z are kept, in the first and third words of desc; the other two results go to
    // scratch and are not read. The height comes from the entity's own position on the next line.
    fn::entity_random_point(rdram, ctx, ptr(entity), into(desc), into(desc + 8), into(outs), into(outs + 4));
    write_f32(rdram, desc + 4, static_cast<float>(load(rdram, entity, ent::pos[1])));
    write_u16(rdram, desc + 0x0C, static_cast<uint16_t>(draw_u32(rdram, ctx) % 31 + 30));
    write_u16(rdram, desc + 0x0E, 21);
    write_u32(rdram, desc + 0x10, 10);
    write_u8(rdram, desc + 0x14, 255);
    write_u8(rdram, desc + 0x15, blocks);

    write_f32(rdram, piece, draw_unit(rdram, ctx) * read_f32(rdram, pd::spark_a_range) + read_f32(rdram, pd::spark_a));
    const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
    // The pitch is -54 to -33, passed as the bits of a signed number in an unsigned argument: a
    // remainder of 5 gives -49. Speed is then 30 to 50.
    const uint32_t pitch = U32(static_cast<int32_t>(draw_u32(rdram, ctx) % 22) - 54);
    const float speed = draw_unit(rdram, ctx) * 20.0f + 30.0f;
    fn::dir_from_angles(rdram, ctx, yaw, pitch, speed, into(piece + 4));
    write_f32(rdram, piece + 0x10, draw_unit(rdram, ctx) * read_f32(rdram, pd::spark_b_range) + read_f32(rdram, pd::spark_b));
    // Bytes 3 to 5 are the same 97, 242, 255 colour the ground strikes use, followed by the alpha
    // drawn above, 155 to 255. The fourteen bytes fill 0x14 to 0x21.
    const uint8_t bytes[14] = {4, 2, 3, 97, 242, 255, alpha, 255, 255, 255, 255, 255, 3, 36};
    for (uint32_t i = 0; i < 14; i++) write_u8(rdram, piece + 0x14 + i, bytes[i]);
    write_u32(rdram, piece + 0x24, 0x00200005);
    write_u32(rdram, piece + 0x28, 0x00060600);
    write_u16(rdram, piece + 0x2C, 20);
    write_u16(rdram, piece + 0x2E, 12);
    write_u16(rdram, piece + 0x30, 1);
    write_f32(rdram, piece + 0x34, 1.0f);
    write_u8(rdram, piece + 0x38, 0xFF);
    fn::lit_piece_spawn(rdram, ctx, into(desc), 0u, ptr(piece), nullptr, tag_of(rdram, o), group_of(rdram, o));
}

// Takes the address of the probability, not its value. One draw is used up whether or not the test
// passes, and a probability of 0 never passes.
bool chance(uint8_t* rdram, recomp_context* ctx, vaddr probability) {
    return draw_unit(rdram, ctx) < read_f32(rdram, probability);
}

} // namespace

// Turns a finished switch into a broadcast chosen by its id. The base id sends power_on with the
// touching character in word 0; the next three ids send named_switch with the text's size, its
// address and the character in word 2. The character may be 0 in both, and other ids send nothing.
RECOMP_FUNC void switch_end_events(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sw = U32(ctx->r4);
    const vaddr character = touching_character(rdram, sw);
    const uint8_t id = read_u8(rdram, sw + dbobj::id);
    StackFrame frame(rdram, ctx, 16 + 12);
    const vaddr data = frame.at(0), text = frame.at(16);
    if (id == pd::switch_id_base) {
        write_u32(rdram, data, character);
        broadcast(rdram, ctx, data, pe::power_on);
        return;
    }
    if (id < pd::switch_id_base + 1 || id > pd::switch_id_base + 3) return;
    // The texts are stored in the reverse order of the ids: base + 1 takes entry 2 and base + 3
    // takes entry 0.
    const vaddr from = pd::switch_texts + pd::text_stride * (pd::switch_id_base + 3u - id);
    // The copy lives in this stack frame, so a listener that needs the text after the broadcast
    // must copy it. The frame sets aside 12 bytes for it, which text_size must not exceed.
    for (uint32_t i = 0; i < pe::text_size; i++) write_u8(rdram, text + i, read_u8(rdram, from + i));
    write_u32(rdram, data, pe::text_size);
    write_u32(rdram, data + 4, text);
    write_u32(rdram, data + 8, character);
    broadcast(rdram, ctx, data, pe::named_switch);
}

RECOMP_FUNC void ground_arc_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    if ((U32(ctx->r6) & 0xFF) != pe::power_on) return;
    const vaddr entity = load(rdram, o, ge::entity);
    // Power is taken up only while the entity's state is 1; otherwise the timer and the sound are
    // left alone.
    if (load(rdram, entity, ent::state) != 1) return;
    store(rdram, o, ge::hum_timer, pe::powered_ticks);
    // Any hum this entity already has is stopped first, so a repeated power_on restarts it instead
    // of adding another. The update stops it by the same owner pair, so the two calls must keep
    // using the same key.
    fn::sound_stop_positional_by_owner(rdram, ctx, fn::sound_owner_hold.address, entity, 0u);
    // Coordinates go over as their low 16 bits, so -5 is passed as 0xFFFB.
    const auto coordinate = [&](uint32_t i) { return U32(load(rdram, entity, ent::pos[i])) & 0xFFFF; };
    fn::sound_play_at_position(rdram, ctx, ge::hum_sound, coordinate(0), coordinate(1), coordinate(2), 0x4000u, 1500u,
                               1000u, fn::sound_owner_hold.address, entity, 0u, 8u, 0u);
}

RECOMP_FUNC void ground_arc_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    int16_t timer = load(rdram, o, ge::hum_timer);
    if (timer < 0) return;
    timer = count_down(rdram, timer);
    store(rdram, o, ge::hum_timer, timer);
    // The strikes of the frame the hum ends in still happen.
    if (timer < 0) {
        fn::sound_stop_positional_by_owner(rdram, ctx, fn::sound_owner_hold.address, load(rdram, o, ge::entity), 0u);
    }
    // This test comes after the countdown, so the hum runs out on time even out of view. A hidden
    // emitter leaves its accumulator alone, so no backlog of strikes bursts out when it is seen
    // again.
    if (hidden(rdram, ctx, load(rdram, o, ge::region))) return;
    // The fraction left over is carried to the next frame, so the average rate does not depend on
    // frame length. An accumulator of 0.6 plus 1.5 makes two strikes and keeps about 0.1; exactly
    // 1.0 waits.
    float acc = load(rdram, o, ge::rate_acc) + rate(rdram, ctx, pd::strike_rate, pd::strike_rate_range);
    for (; acc > 1.0f; acc -= 1.0f) ground_strike(rdram, ctx, o);
    store(rdram, o, ge::rate_acc, acc);
}

RECOMP_FUNC void rect_arc_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != pe::power_on) return;
    // The update holds the state at 0 while power is on, so a power_on that arrives then neither
    // extends the timer nor replaces the recorded character.
    if (load(rdram, load(rdram, o, re::entity), ent::state) != 1) return;
    store(rdram, o, re::power_timer, pe::powered_ticks);
    // Keeps the character address from the event's first word, which is itself 0 when nobody was
    // touching the switch. Data outside RAM also gives 0.
    store(rdram, o, re::switcher, in_ram(data, 4) ? read_u32(rdram, data) : 0u);
}

RECOMP_FUNC void rect_arc_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), entity = load(rdram, o, re::entity);
    int16_t timer = load(rdram, o, re::power_timer);
    // While off, the state is put back to 1 on every update, which is what lets the message
    // handler accept the next power_on. The frame in which the timer runs out still leaves it at
    // 0; the change comes one update later.
    if (timer < 0) {
        store(rdram, entity, ent::state, uint8_t{1});
        return;
    }
    store(rdram, entity, ent::state, uint8_t{0});
    timer = count_down(rdram, timer);
    store(rdram, o, re::power_timer, timer);
    // This happens once per powering, because the next update returns at the top. It comes before
    // the visibility test so that power ends for the listeners even when the plate is out of view.
    // power_off goes first: it clears the spark emitters' active bit, and power_ended then
    // destroys the objects that use destroy_on_event_75. This emitter must outlive both
    // broadcasts, as its payload is read again below.
    if (timer < 0) {
        broadcast(rdram, ctx, 0, pe::power_off);
        broadcast(rdram, ctx, 0, pe::power_ended);
    }
    if (hidden(rdram, ctx, load(rdram, o, re::region))) return;
    float acc = load(rdram, o, re::rate_acc) + rate(rdram, ctx, pd::bolt_rate, pd::bolt_rate_range);
    // Works as in the ground emitter: one bolt for each whole unit passed, with the rest carried
    // over.
    for (; acc > 1.0f; acc -= 1.0f) plate_bolt(rdram, ctx, o);
    store(rdram, o, re::rate_acc, acc);
}

// A message handler for objects that should last only as long as the power does. It ignores the
// event's data and every other code.
RECOMP_FUNC void destroy_on_event_75(uint8_t* rdram, recomp_context* ctx) {
    if ((U32(ctx->r6) & 0xFF) == pe::power_ended) fn::object_destroy(rdram, ctx, into(U32(ctx->r4)));
}

// Searches the lists of both event classes in every group and returns the first match in r2, or 0
// when there is none.
RECOMP_FUNC void rect_arc_emitter_find(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    ctx->r2 = 0;
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t cls = read_u32(rdram, simple_object_data::event_classes + 4 * i);
        for (uint32_t group = 0; group < object_data::group_count; group++) {
            // The list must be checked before its head is read; one that fails is skipped and the
            // search goes on.
            if (!object_list_valid(group, cls, "rect_arc_emitter_find")) continue;
            for (vaddr o = read_u32(rdram, object_list_head(group, cls)); o != 0;
                 o = load(rdram, o, listed_object::next)) {
                // The kind is tested first because these lists can hold other handler objects,
                // whose payload need not have an entity at that offset.
                if (load(rdram, o, simple_object::kind) == re::kind && load(rdram, o, re::entity) == entity) {
                    ctx->r2 = reg_of(o);
                    return;
                }
            }
        }
    }
}

RECOMP_FUNC void spark_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    // Each power_on makes a burst, even when the emitter is already active. The burst may decline
    // because the emitter is hidden, but the active bit is set all the same. Only bit 0 is
    // changed, so the other bits of the byte survive.
    if (code == pe::power_on) {
        fn::spark_emitter_burst(rdram, ctx, ptr(o));
        store(rdram, o, se::active, static_cast<uint8_t>(load(rdram, o, se::active) | 1));
    } else if (code == pe::power_off) {
        store(rdram, o, se::active, static_cast<uint8_t>(load(rdram, o, se::active) & ~1));
    }
}

// While active, adds a danger sphere around the entity on every update. It makes no sparks itself
// and does not look at visibility, so the sphere is there out of view too.
RECOMP_FUNC void spark_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    if ((load(rdram, o, se::active) & 1) == 0) return;
    const Vec3 p = entity_position(rdram, load(rdram, o, se::entity));
    fn::danger_sphere_add(rdram, ctx, p.x, p.y, p.z, se::guard_radius);
}

RECOMP_FUNC void spark_emitter_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    if (hidden(rdram, ctx, load(rdram, o, se::region))) return;
    // The count is random and scaled per emitter. The loop runs while it is above 1, so 3.2 makes
    // three sparks, 3.0 makes two, and 1.0 or less none. Unlike the arc emitters, nothing is
    // carried over.
    float count = (draw_unit(rdram, ctx) * read_f32(rdram, pd::spark_count_range) + read_f32(rdram, pd::spark_count)) *
                  load(rdram, o, se::scale);
    for (; count > 1.0f; count -= 1.0f) spark(rdram, ctx, o);
}

RECOMP_FUNC void shot_hit_sparks(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tracer = U32(ctx->r4);
    const vaddr point = tracer + 0x140, direction = tracer + 0x170, triangle = tracer + 0x17C;
    const uint32_t surface = read_u32(rdram, tracer + 0x198);
    const uint32_t tag = tag_of(rdram, tracer), group = group_of(rdram, tracer);
    // Three draws in fixed order set up the mark: size 15 to 40, colour 200 to 255 and life 50 to
    // 130. The mark is requested for every hit, before the surface kind decides on further
    // effects.
    const float size = draw_unit(rdram, ctx) * 25.0f + 15.0f;
    const uint32_t colour = draw_u32(rdram, ctx) % 56 + 200;
    const uint32_t life = draw_u32(rdram, ctx) % 81 + 50;
    fn::surface_kind_decal(rdram, ctx, size, colour, ptr(triangle), ptr(point), life, 1u, 1u, surface, tag, group);
    // The low five bits of the surface word hold its kind, so 41 (32 + 9) also matches. This kind
    // has its own flash chance and never gets the spray.
    if ((surface & 31) == 9) {
        if (chance(rdram, ctx, pd::kind9_flash_chance)) fn::flash_burst_spawn(rdram, ctx, ptr(point), tag, group);
        return;
    }
    if (chance(rdram, ctx, pd::flash_chance)) fn::flash_burst_spawn(rdram, ctx, ptr(point), tag, group);
    if (!chance(rdram, ctx, pd::spray_chance)) return;
    StackFrame frame(rdram, ctx, 0x58 + 8);
    const vaddr spray = frame.at(0), sprites = frame.at(0x58), sizes = frame.at(0x5C);
    zero(rdram, spray, 0x58);
    write_u32(rdram, spray + 0x00, 1);
    write_u32(rdram, spray + 0x04, 3);
    put(rdram, spray + 0x08, read_vec3(rdram, point));
    const Vec3 d = read_vec3(rdram, direction);
    // The spray heads back against the shot: a direction of (0, 0, 1) becomes (0, 0, -1).
    put(rdram, spray + 0x14, {-d.x, -d.y, -d.z});
    // Nine halfwords, 18 bytes, of the triangle go to 0x20 to 0x31. The two bytes after them stay
    // 0, and the floats start at 0x34.
    for (uint32_t i = 0; i < 18; i += 2) write_u16(rdram, spray + 0x20 + i, read_u16(rdram, triangle + i));
    // The floats are moved as raw words, so their bits arrive unchanged.
    for (uint32_t i = 0; i < 5; i++) write_u32(rdram, spray + 0x34 + 4 * i, read_u32(rdram, pd::spray_floats + 4 * i));
    write_u16(rdram, spray + 0x48, 15);
    write_u16(rdram, spray + 0x4A, 15);
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, spray + 0x4C + 4 * i, read_u32(rdram, pd::spray_size_floats + 4 * i));
    // Sprites and sizes are passed as arrays with one entry each, matching the count of 1 in the
    // call; a longer list needs more room in the frame.
    write_u32(rdram, sprites, read_u32(rdram, pd::spray_sprite));
    write_u32(rdram, sizes, read_u32(rdram, pd::spray_size));
    fn::surface_particle_spray(rdram, ctx, ptr(spray), ptr(sprites), ptr(sizes), 1u, tag, group);
}

namespace {
// The last number of an entry is a length in bytes: the first is 452, and the second entry's
// address lies exactly that far past the first. The entries follow one another without gaps, in
// address order.
const GameFunction functions[] = {
    GAME_FUNC(switch_end_events, 0x15104A80, 452),
    GAME_FUNC(ground_arc_emitter_update, 0x15104C44, 948),
    GAME_FUNC(ground_arc_emitter_message, 0x15104FF8, 184),
    GAME_FUNC(rect_arc_emitter_update, 0x151050B0, 1116),
    GAME_FUNC(destroy_on_event_75, 0x1510550C, 60),
    GAME_FUNC(rect_arc_emitter_message, 0x15105548, 68),
    GAME_FUNC(shot_hit_sparks, 0x1510558C, 700),
    GAME_FUNC(spark_emitter_message, 0x15105848, 108),
    GAME_FUNC(spark_emitter_burst, 0x151058B4, 788),
    GAME_FUNC(spark_emitter_update, 0x15105BC8, 92),
    GAME_FUNC(rect_arc_emitter_find, 0x15105C24, 188),
};
} // namespace

extern const FunctionTable block4_power_emitter_functions = functions;

} // namespace game
