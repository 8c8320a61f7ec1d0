// Wall beams, creation: the entity's start handler finds the two walls, the
// creator builds the beam sprite and its payload, the light with its hum,
// the three emitters at each end (oriented by the wall) and the end glows.
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "game/fire_effects/wall_beams.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/collision/point_queries.h"
#include "game/collision/segment_test.h"
#include "game/collision/world.h"
#include "game/effects/halos.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "wall_beam_kit.h"

namespace game {

namespace {

using namespace wall_beam_kit;
namespace wb = wall_beam;
namespace we = wall_beam_entity;
namespace wd = wall_beam_data;

// The entity fields the start handler reads.
constexpr uint32_t entity_pos = 0x00, entity_length = 0x08, entity_angle_a = 0x0C, entity_angle_b = 0x10,
                   entity_state = 0x14;

// One cast from the middle to a wall: the hit point and the wall triangle.
bool cast_to_wall(uint8_t* rdram, recomp_context* ctx, const Vec3& from, const Vec3& along, vaddr point,
                  vaddr triangle, vaddr distance, vaddr object) {
    // Under the MIPS calling convention the first two float arguments travel in f12 and f14, so
    // the context registers are set to match the values passed.
    ctx->f12.fl = from.x;
    ctx->f14.fl = from.y;
    return fn::col_segment_test(rdram, ctx, from.x, from.y, from.z, along.x, along.y, along.z, nullptr, into(triangle), into(point),
                                into(point + 4), into(point + 8), into(distance), into(object), nullptr, 0.0f) != 0;
}

// Zero entries are skipped, so a caller can pass handles of things that were never made.
void destroy_each(uint8_t* rdram, recomp_context* ctx, std::initializer_list<vaddr> objects) {
    for (const vaddr o : objects)
        if (o != 0) fn::object_destroy(rdram, ctx, into(o));
}

// One field of a template block: offset, width and raw bits. A float has to go through fb first,
// since a plain number given as f32 would be stored as an integer's bits.
struct Put {
    uint32_t at;
    enum { b8, h16, w32, f32 } kind;
    uint32_t value;
};

// Narrow kinds keep just the low bits of the value. w32 and f32 store the same way, and the
// separate names only tell the reader what the word holds. Bytes not listed keep their contents,
// so callers clear the block first when they need zeros.
void put(uint8_t* rdram, vaddr base, std::initializer_list<Put> fields) {
    for (const Put& p : fields) {
        switch (p.kind) {
        case Put::b8: write_u8(rdram, base + p.at, static_cast<uint8_t>(p.value)); break;
        case Put::h16: write_u16(rdram, base + p.at, static_cast<uint16_t>(p.value)); break;
        case Put::w32: case Put::f32: write_u32(rdram, base + p.at, p.value); break;
        }
    }
}

uint32_t fb(float f) { return float_bits(f); }

// The start handler's work; it answers 1 whatever this does.
void start_beam(uint8_t* rdram, recomp_context* ctx, vaddr e) {
    // wall_beam_create writes this state for beams that are not touch-live, so a second start of
    // the same entity builds nothing.
    if (read_u8(rdram, e + entity_state) == we::state_done) return;
    StackFrame frame(rdram, ctx, 0xB0);
    const vaddr m = frame.at(0), p1 = frame.at(0x40), end_a = frame.at(0x50), end_b = frame.at(0x60);
    const vaddr tri_a = frame.at(0x70), tri_b = frame.at(0x88), distance = frame.at(0xA0), object = frame.at(0xA4);
    const Vec3 p0{static_cast<float>(read_s16(rdram, e + entity_pos)), static_cast<float>(read_s16(rdram, e + entity_pos + 2)),
                  static_cast<float>(read_s16(rdram, e + entity_pos + 4))};
    // The beam runs along the local Y axis: the point (0, length, 0) is turned by the entity's two
    // angles and then moved to its position.
    fn::mtx_from_angles(rdram, ctx, into(m), read_f32(rdram, e + entity_angle_a), read_f32(rdram, e + entity_angle_b), 0.0f);
    const float length = static_cast<float>(read_s16(rdram, e + entity_length));
    fn::mtx_xform_point(rdram, ctx, ptr(m), 0.0f, length, 0.0f, into(p1), into(p1 + 4), into(p1 + 8));
    // Adding p0 and taking it away again is not a no-op in floats. It rounds d to the precision of
    // the world position, so simplifying it can change the low bits.
    const Vec3 d = minus(add(read_vec3(rdram, p1), p0), p0);
    const Vec3 mid = add(p0, scaled(d, 0.5f));
    // The two triangles lie 0x18 bytes apart, so 0x30 clears both at once, from 0x70 up to
    // distance at 0xA0.
    zero(rdram, tri_a, 0x30);
    // End A is sought back towards the entity's position and end B away from it. Both casts get
    // the whole of d, although mid is only half of d from either end. A miss on either side gives
    // up before anything is created or the entity is marked as done. The distance and object slots
    // are scratch that the second cast reuses.
    if (!cast_to_wall(rdram, ctx, mid, {-d.x, -d.y, -d.z}, end_a, tri_a, distance, object)) return;
    if (!cast_to_wall(rdram, ctx, mid, d, end_b, tri_b, distance, object)) return;

    const uint32_t f = read_u32(rdram, e + we::flag_word), colour = read_u32(rdram, e + we::colour_word);
    const uint32_t pulse = read_u32(rdram, e + we::pulse_word);
    // The low byte of the pulse word is the starting phase and the next byte the speed, both in
    // steps scaled by a data value. A word of 0x0A40 gives 64 phase steps and 10 speed steps.
    const float phase = static_cast<float>(pulse & 0xFF) * read_f32(rdram, wd::pulse_phase_step);
    const float speed = static_cast<float>((pulse >> 8) & 0xFF) * read_f32(rdram, wd::pulse_speed_step);
    // Gives exactly 1 or 0, which lets the call below invert the flags that are worded as
    // negatives with 1u - bit(...).
    const auto bit = [f](uint32_t b) { return (f & b) != 0 ? 1u : 0u; };
    // The argument order must match the a[] indices in wall_beam_create. Colour is packed with red
    // lowest: 0x00FF8020 gives red 0x20, green 0x80 and blue 0xFF. The low three bytes of the flag
    // word become the on time, the off time and the starting timer.
    fn::wall_beam_create(rdram, ctx, ptr(end_a), ptr(tri_a), ptr(end_b), ptr(tri_b), into(e), e, colour & 0xFF, (colour >> 8) & 0xFF,
                         (colour >> 16) & 0xFF, bit(we::light), f & 0xFF, (f >> 8) & 0xFF, (f >> 16) & 0xFF,
                         bit(we::blink), bit(we::starts_off), 1u - bit(we::always_drawn), 1u - bit(we::no_glows),
                         bit(we::hit_kind), bit(we::pulse), phase, speed, 1u - bit(we::not_touch_live), 255u,
                         1u);
}

} // namespace

RECOMP_FUNC void wall_beam_entity_start(uint8_t* rdram, recomp_context* ctx) {
    start_beam(rdram, ctx, U32(ctx->r4));
    // Set last because the calls made by start_beam leave their own results in r2, such as the
    // beam's address.
    ctx->r2 = 1;
}

// Builds a beam from 24 argument words and answers its address, or 0. The payload is assembled on
// the stack while the emitters and the light are made, then copied into the new sprite object. A
// failure on the way destroys what was already created. The glows and the hum come last because
// they need the live beam or its payload, and the beam stays even if a glow is not made.
RECOMP_FUNC void wall_beam_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[24];
    for (unsigned i = 0; i < 24; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr end_a = a[0], tri_a = a[1], end_b = a[2], tri_b = a[3], entity = a[4], entity_again = a[5];
    const uint32_t red = a[6] & 0xFF, green = a[7] & 0xFF, blue = a[8] & 0xFF;
    const bool light = (a[9] & 0xFF) != 0, blink = (a[13] & 0xFF) != 0, starts_off = (a[14] & 0xFF) != 0;
    const bool culled = (a[15] & 0xFF) != 0, glows = (a[16] & 0xFF) != 0, pulse = (a[18] & 0xFF) != 0;
    const bool touch_live = (a[21] & 0xFF) != 0;
    const uint32_t tag = a[22] & 0xFF, group = a[23];
    // Every early end gives 0: the calls before it leave their own results in v0.
    const auto none = [&] { ctx->r2 = 0; };

    const Vec3 pa = read_vec3(rdram, end_a), pb = read_vec3(rdram, end_b);
    fn::col_select_set(rdram, ctx, 0u);
    // Regions are looked up by x and z alone, cut to whole units. An end without a region stops
    // here, while there is still nothing to undo.
    const vaddr region_a = U32(fn::coltree_find_region(rdram, ctx, trunc_word(pa.x), trunc_word(pa.z)));
    const vaddr region_b = U32(fn::coltree_find_region(rdram, ctx, trunc_word(pb.x), trunc_word(pb.z)));
    if (region_a == 0 || region_b == 0) return none();
    // The on bit is the inverse of starts_off, so a beam starts lit unless told otherwise.
    const uint8_t flags = static_cast<uint8_t>((touch_live ? wb::touch_live : 0) | (blink ? wb::blink : 0) |
                                               (starts_off ? 0 : wb::on) | (culled ? wb::region_culled : 0) |
                                               (pulse ? wb::pulse : 0));
    // Offset 0x14 is the entity_state that start_beam tests. It is written before the objects are
    // made, so from here on the entity counts as done even if a later step fails.
    if (!touch_live) write_u8(rdram, entity + 0x14, we::state_done);

    StackFrame frame(rdram, ctx, 0x190);
    const vaddr w = frame.at(0), templ = frame.at(0xA0), light_t = frame.at(0xF8), mi = frame.at(0x100);
    const vaddr away = frame.at(0x110), points = frame.at(0x120);
    // w is a scratch copy of the payload. Stores into it count only until the memcpy below, and
    // anything later must go to the beam's own payload.
    zero(rdram, w, wb::size);
    const int16_t on_time = static_cast<int16_t>(a[10] & 0xFFFF), off_time = static_cast<int16_t>(a[11] & 0xFFFF);
    store(rdram, w, wb::on_time, on_time);
    store(rdram, w, wb::off_time, off_time);
    store(rdram, w, wb::timer, static_cast<int16_t>(a[12] & 0xFFFF));
    // The period is the sum cut to 16 bits: 60 on and 30 off give 90. Values from the start
    // handler are bytes, so their sum is at most 510.
    store(rdram, w, wb::period, static_cast<int16_t>(on_time + off_time));
    store(rdram, w, wb::flags, flags);
    store(rdram, w, wb::entity, entity);
    store(rdram, w, wb::entity_message, entity_again);
    store(rdram, w, wb::region_a, region_a);
    store(rdram, w, wb::region_b, region_b);
    // The triangles are copied by value because the start handler keeps its own in a stack frame
    // that ends when it returns.
    copy(rdram, w + wb::triangle_a, tri_a, wb::triangle_size);
    copy(rdram, w + wb::triangle_b, tri_b, wb::triangle_size);
    store(rdram, w, wb::hit_kind, static_cast<uint8_t>(a[17]));
    store(rdram, w, wb::pulse_phase, bits_float(a[19]));
    store(rdram, w, wb::pulse_speed, bits_float(a[20]));
    // The drawn value is stored twice, as the current one and as its base. For a draw between 0
    // and 1, s_b falls between -512 and 512 and s_a between 3584 and 4608, so their midpoints are
    // 4096 apart. Reordering these draws would hand the same random sequence to different fields.
    const float s_b = unit(rdram, ctx) * 1024.0f - 512.0f;
    store(rdram, w, wb::s_b, s_b);
    store(rdram, w, wb::s_b_base, s_b);
    const float s_a = unit(rdram, ctx) * 1024.0f + 3584.0f;
    store(rdram, w, wb::s_a, s_a);
    store(rdram, w, wb::s_a_base, s_a);
    store(rdram, w, wb::wobble_b, unit(rdram, ctx) * 768.0f + 768.0f);
    store(rdram, w, wb::wobble_a, unit(rdram, ctx) * 768.0f + 768.0f);
    store(rdram, w, wb::phase_b, unit(rdram, ctx) * read_f32(rdram, wd::phase_scale_b));
    store(rdram, w, wb::phase_a, unit(rdram, ctx) * read_f32(rdram, wd::phase_scale_a));
    store(rdram, w, wb::phase_speed_b, (unit(rdram, ctx) * 80.0f + 50.0f) * read_f32(rdram, wd::speed_scale_b));
    store(rdram, w, wb::phase_speed_a, (unit(rdram, ctx) * 80.0f + 50.0f) * read_f32(rdram, wd::speed_scale_a));

    const Vec3 d = minus(pb, pa);
    // The comparison is strict, so equal red and blue, as in white, count as not bluish.
    const uint32_t bluish = red < blue ? 1u : 0u;
    write_vec3(rdram, away, {-d.x, -d.y, -d.z});
    fn::wall_beam_end_emitters(rdram, ctx, into(w + wb::emitters_a), ptr(end_a), ptr(tri_a), ptr(away), region_a, bluish,
                               culled ? 1u : 0u, tag, 0u);
    write_vec3(rdram, away, d);
    fn::wall_beam_end_emitters(rdram, ctx, into(w + wb::emitters_b), ptr(end_b), ptr(tri_b), ptr(away), region_b, bluish,
                               culled ? 1u : 0u, tag, 0u);
    vaddr emitters[6];
    bool all = true;
    // Reads all six handles starting from emitters_a, which relies on the three slots of
    // emitters_b following directly. A zero in any of them fails the whole beam.
    for (uint32_t i = 0; i < 6; i++) {
        emitters[i] = read_u32(rdram, w + wb::emitters_a + 4 * i);
        all = all && emitters[i] != 0;
    }
    const auto drop_emitters = [&] {
        for (const vaddr o : emitters)
            if (o != 0) fn::object_destroy(rdram, ctx, into(o));
    };
    // Only emitters exist at this point, so they are all there is to undo. An end whose triangle
    // gives no normal also arrives here, because its three slots are zero.
    if (!all) {
        drop_emitters();
        return none();
    }
    store(rdram, w, wb::flip_clock, 0.0f);
    store(rdram, w, wb::flip, uint8_t{0});
    store(rdram, w, wb::entity_message, entity_again);

    const Vec3 middle = add(pa, scaled(d, 0.5f));
    const uint32_t mx = trunc_word(middle.x), my = trunc_word(middle.y), mz = trunc_word(middle.z);
    write_u32(rdram, mi, mx);
    write_u32(rdram, mi + 4, my);
    write_u32(rdram, mi + 8, mz);
    vaddr controller = 0;
    if (light) {
        put(rdram, light_t, {{0, Put::b8, 2}, {1, Put::b8, 2}, {2, Put::h16, 300}, {4, Put::b8, 0}, {5, Put::b8, 0}});
        controller = U32(fn::light_at_position_ex(rdram, ctx, ptr(light_t), ptr(mi), red, green, blue, 255u, 0u, 0u, 16u, tag,
                                                  group));
    }
    // Zero means either that no light was asked for or that it could not be made. The beam goes on
    // in both cases, but without its hum.
    store(rdram, w, wb::light, controller);

    const bool plain = read_s32(rdram, wd::current_room) == wb::plain_room;
    // The 88 bytes end exactly where light_t begins, 0xA0 + 0x58 = 0xF8, so a larger template
    // needs a new frame layout.
    zero(rdram, templ, 88);
    put(rdram, templ, {{0x00, Put::b8, wb::sprite_index}, {0x01, Put::b8, wb::behaviour_kind}, {0x02, Put::h16, 0x5A03},
                       {0x04, Put::h16, 300}, {0x10, Put::b8, red}, {0x11, Put::b8, green}, {0x12, Put::b8, blue},
                       {0x13, Put::b8, 255}, {0x14, Put::f32, fb(0.0f)}, {0x18, Put::f32, fb(20.0f)},
                       {0x40, Put::w32, plain ? wb::sprite_flags_room54 : wb::sprite_flags}, {0x44, Put::b8, 255},
                       {0x45, Put::b8, 255}, {0x46, Put::b8, 0}, {0x47, Put::b8, 6}});
    write_vec3(rdram, templ + 0x1C, pa);
    write_vec3(rdram, templ + 0x28, pb);
    write_vec3(rdram, templ + 0x34, d);
    const vaddr beam = U32(fn::sprite_effect_create_c(rdram, ctx, ptr(templ), ptr(wd::vertex_colours),
                                                      uint32_t{wb::update_handler}, 0u, 0u,
                                                      uint32_t{wb::vertex_builder}, 0u, wb::size, tag, group));
    // By now the light may exist as well, so it goes along with the emitters. destroy_each ignores
    // a zero controller.
    if (beam == 0) {
        drop_emitters();
        destroy_each(rdram, ctx, {controller});
        return none();
    }
    const vaddr payload = payload_of(beam);
    // The size must equal the one given to the sprite creator above, which is told to make a
    // payload of wb::size bytes.
    fn::memcpy(rdram, ctx, into(payload), ptr(w), wb::size);

    write_vec3(rdram, away, d);
    // The normalise call stands first, so it runs even when glows are off. No glows are made when
    // it answers 0.
    if (fn::vec3_normalize(rdram, ctx, ptr(away), into(points), nullptr, nullptr) != 0 && glows) {
        // The direction is read out first because the same buffer is then filled with the four
        // glow points.
        const Vec3 dir = read_vec3(rdram, points);
        // Each glow starts 20 units in from its wall and points 500 units further along the beam.
        // For a beam from x = 0 to x = 2000, the first runs from 20 to 520 and the second from
        // 1980 back to 1480. Under 1040 units of length the two spans overlap.
        const Vec3 p = add(pa, scaled(dir, 20.0f)), q = add(p, scaled(dir, 500.0f));
        const Vec3 r = minus(pb, scaled(dir, 20.0f)), s = minus(r, scaled(dir, 500.0f));
        write_vec3(rdram, points, p);
        write_vec3(rdram, points + 12, q);
        write_vec3(rdram, points + 24, r);
        write_vec3(rdram, points + 36, s);
        const uint32_t c = culled ? 1u : 0u;
        // Stored straight into the live payload, since w has already been copied. A glow that
        // could not be made leaves 0 here.
        store(rdram, payload, wb::glow_a, U32(fn::wall_beam_end_glow(rdram, ctx, beam, ptr(points), ptr(points + 12), red, green,
                                                                     blue, region_a, c, tag, group)));
        store(rdram, payload, wb::glow_b, U32(fn::wall_beam_end_glow(rdram, ctx, beam, ptr(points + 24), ptr(points + 36), red,
                                                                     green, blue, region_b, c, tag, group)));
    }
    // The hum depends on the light that was really created, not on the flag asking for it. The
    // random draw sits inside this branch, so a beam without a light uses one number less.
    if (load(rdram, payload, wb::light) != 0) {
        const uint32_t r = u32(rdram, ctx);
        fn::sound_play_at_position(rdram, ctx, wb::hum_sound, trunc_half(middle.x), trunc_half(middle.y),
                                   trunc_half(middle.z), 8000u, 250u, 100u, fn::wall_beam_hum_gate.address, payload, 0u,
                                   8u, r & 0xFF);
    }
    ctx->r2 = reg_of(beam);
}

// Spawns three particles at one beam end, all with the same position and wall-based angles, and
// writes their handles to the three slots, zero for each one that failed. It returns no status, so
// the caller has to check the slots.
RECOMP_FUNC void wall_beam_end_emitters(uint8_t* rdram, recomp_context* ctx) {
    const vaddr slots = U32(ctx->r4), end = U32(ctx->r5), triangle = U32(ctx->r6);
    const vaddr region = arg_word(rdram, ctx, 4);
    const bool bluish = (arg_word(rdram, ctx, 5) & 0xFF) != 0, culled = (arg_word(rdram, ctx, 6) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 7) & 0xFF, group = arg_word(rdram, ctx, 8);
    StackFrame frame(rdram, ctx, 0xD0);
    const vaddr plane = frame.at(0), edge = frame.at(0x0C), normal = frame.at(0x18), angles = frame.at(0x24);
    const vaddr t = frame.at(0x30), tail = frame.at(0xB0);
    // Without a normal there is nothing to orient by. The slots are cleared so that the caller
    // sees the failure.
    if (fn::triangle_normal(rdram, ctx, ptr(triangle), into(plane), into(edge), into(normal)) == 0) {
        for (uint32_t i = 0; i < 3; i++) write_u32(rdram, slots + 4 * i, 0);
        return;
    }
    fn::angles_from_vector(rdram, ctx, ptr(normal), into(angles), into(angles + 4));
    // The angles are in degrees, and the pitch gets a quarter turn on top of the normal's own: a
    // pitch of 0 becomes 90.
    const float yaw = read_f32(rdram, angles), pitch = read_f32(rdram, angles + 4) + 90.0f;
    zero(rdram, t, 0x7C);
    const uint32_t size = read_u32(rdram, wall_beam_data::emitter_size);
    put(rdram, t, {{0x00, Put::f32, fb(1.0f)}, {0x04, Put::f32, fb(1.0f)}, {0x08, Put::w32, size}, {0x0C, Put::w32, size},
                   {0x10, Put::f32, fb(pitch)}, {0x14, Put::f32, fb(yaw)}, {0x18, Put::f32, fb(0.0f)},
                   {0x1C, Put::f32, fb(1.0f)}, {0x20, Put::f32, fb(1.0f)}, {0x24, Put::f32, fb(1.0f)},
                   {0x50, Put::w32, wb::emitter_flags | (culled ? wb::emitter_region_culled : 0u)},
                   {0x54, Put::h16, 300}, {0x56, Put::h16, 54}, {0x5C, Put::w32, region}, {0x60, Put::b8, 255},
                   {0x68, Put::b8, 2}, {0x69, Put::b8, 0xFF}, {0x72, Put::h16, 1}, {0x74, Put::h16, 255}});
    // The end position fills the 12 bytes at 0x28, directly after the three floats at 0x1C to
    // 0x24.
    copy(rdram, t + 0x28, end, 12);
    vaddr made[3];
    made[0] = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, 0u, tag, group));
    write_u32(rdram, slots, made[0]);
    // The template is reused for the other two particles, so only the fields that differ are
    // rewritten. The first one was spawned with no tail.
    put(rdram, t, {{0x68, Put::b8, 0}, {0x69, Put::b8, 2}});
    // Looks 135..138 for a bluish beam, 139..142 otherwise.
    const uint32_t first_look = bluish ? 135 : 139;
    // The second particle gets 55 at 0x56 and the first pair of looks, the third gets 56 and the
    // next pair. For a bluish beam that means 135 and 136, then 137 and 138.
    for (uint32_t k = 1; k < 3; k++) {
        write_u16(rdram, t + 0x56, static_cast<uint16_t>(54 + k));
        zero(rdram, tail, wb::emitter_tail_size);
        const uint32_t look = first_look + 2 * (k - 1);
        put(rdram, tail, {{0x00, Put::b8, 2}, {0x04, Put::h16, look}, {0x06, Put::b8, 4}, {0x08, Put::w32, 62},
                          {0x0C, Put::h16, look + 1}, {0x0E, Put::b8, 6}, {0x10, Put::w32, 62}});
        made[k] = U32(fn::particle_spawn_simple(rdram, ctx, ptr(t), 3u, 255u, wb::emitter_tail_size, tag, group));
        write_u32(rdram, slots + 4 * k, made[k]);
        // The spawn call is given only the size of the tail, so its contents are copied in
        // afterwards, and only if the particle exists.
        if (made[k] != 0) fn::memcpy(rdram, ctx, into(made[k] + wb::emitter_tail), ptr(tail), wb::emitter_tail_size);
    }
    // Placed from their first frame: both parities' matrices filled now.
    for (const vaddr e : made) {
        if (e == 0) continue;
        // The two matrices sit 0x40 bytes apart, the size of one 4x4 matrix of 32-bit words.
        fn::particle_matrix_plain(rdram, ctx, into(e + 0x90), ptr(e));
        fn::particle_matrix_plain(rdram, ctx, into(e + 0xD0), ptr(e));
    }
}

// Makes one halo at a beam end from a sprite template and a 100-byte halo block, ties it to the
// beam and answers its address, or 0 on failure.
RECOMP_FUNC void wall_beam_end_glow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), from = U32(ctx->r5), to = U32(ctx->r6);
    const uint32_t red = U32(ctx->r7) & 0xFF, green = arg_word(rdram, ctx, 4) & 0xFF, blue = arg_word(rdram, ctx, 5) & 0xFF;
    const vaddr region = arg_word(rdram, ctx, 6);
    const bool culled = (arg_word(rdram, ctx, 7) & 0xFF) != 0;
    const uint32_t tag = arg_word(rdram, ctx, 8) & 0xFF, group = arg_word(rdram, ctx, 9);
    StackFrame frame(rdram, ctx, 0xC0);
    const vaddr t = frame.at(0), block = frame.at(0x58);
    zero(rdram, t, 88);
    put(rdram, t, {{0x00, Put::b8, wb::glow_sprite}, {0x01, Put::b8, 3}, {0x02, Put::h16, 0x3403}, {0x04, Put::h16, 300},
                   {0x10, Put::b8, red}, {0x11, Put::b8, green}, {0x12, Put::b8, blue}, {0x13, Put::b8, 255},
                   {0x34, Put::f32, fb(1.0f)}, {0x38, Put::f32, fb(1.0f)}, {0x3C, Put::f32, fb(1.0f)},
                   {0x40, Put::w32, wb::glow_flags | (culled ? wb::glow_region_culled : 0u)}, {0x44, Put::b8, 255},
                   {0x45, Put::b8, 255}, {0x46, Put::b8, 0}, {0x47, Put::b8, 6}, {0x48, Put::w32, region}});
    // The start and aim points use the same offsets, 0x1C and 0x28, as the two ends in the beam's
    // own template.
    copy(rdram, t + 0x1C, from, 12);
    copy(rdram, t + 0x28, to, 12);
    zero(rdram, block, 100);
    const uint32_t extent = read_u32(rdram, wall_beam_data::glow_extent);
    put(rdram, block, {{0x00, Put::w32, extent}, {0x04, Put::w32, extent}, {0x08, Put::f32, fb(40.0f)},
                       {0x0C, Put::f32, fb(40.0f)}, {0x18, Put::f32, fb(1.0f)},
                       {0x1C, Put::w32, read_u32(rdram, wall_beam_data::glow_floats)},
                       {0x20, Put::w32, read_u32(rdram, wall_beam_data::glow_floats + 4)}, {0x48, Put::f32, fb(1.0f)}});
    const vaddr glow = U32(fn::halo_create(rdram, ctx, ptr(block), 100u, into(t), 0u, 0u, 0u, 0u, uint32_t{wb::glow_predicate},
                                           tag, group));
    // The creator is not given the beam, so the link is written once the halo exists. A failed
    // halo must be skipped, or the write would land at a low offset from address zero.
    if (glow != 0) write_u32(rdram, glow + wb::glow_beam, beam);
    ctx->r2 = reg_of(glow);
}

namespace {
// The last number is the length in bytes: 0x151C71A0 plus 972 is 0x151C756C, the start of
// wall_beam_create.
const GameFunction functions[] = {
    GAME_FUNC(wall_beam_entity_start, 0x151C71A0, 972),
    GAME_FUNC(wall_beam_create, 0x151C756C, 2348),
    GAME_FUNC(wall_beam_end_glow, 0x151C8FCC, 460),
    GAME_FUNC(wall_beam_end_emitters, 0x151C9198, 828),
};
} // namespace

extern const FunctionTable wall_beam_create_functions = functions;

} // namespace game
