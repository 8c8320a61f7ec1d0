/*
 * Runs the falling stream: one update emits ribbon parts at a wobbling source, the other lets the
 * live parts fall and deals with the one that meets the floor. Both work on the same ring and the
 * same tail, which keeps fractions owed, phases and countdowns between calls. The emitter adds at
 * the newest end, while the drop update trims and fades the oldest end. Puffs, debris and marks
 * share one scheme: an accumulator gains a rate per call and pays out one item for each unit while
 * it stands above 1.
 */
#include "game/behaviours/block2/falling_stream.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/behaviours/common/random.h"
#include "game/debris_effects/landing.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/audio/sound_channels.h"
#include "game/modes/sprite_objects.h"
#include "game/debris_effects/debris.h"
#include "game/effects/decals.h"
#include "stream_ring.h"

namespace game {

namespace {

namespace fs = falling_stream;
namespace ft = fall_tail;
namespace fp = fall_part;
namespace fd = falling_stream_data;
namespace lo = lit_object;

constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;
constexpr uint8_t ramp[4] = {0, 63, 127, 190};

using stream_ring::Ring;

// Alpha 0, 63, 127, 190 over four slots from `from`, walking with `step`.
template <typename Step>
void ramp_from(const Ring& ring, uint32_t from, Step step) {
    // The four slots are written whatever the live count is. A slot the emitter takes later gets a
    // new alpha at that point.
    for (uint8_t a : ramp) {
        store(ring.rdram, ring.at(from), fp::alpha, static_cast<int16_t>(a));
        from = step(from);
    }
}

float sine(uint8_t* rdram, recomp_context* ctx, uint32_t a) { return sine_of_byte_angle(rdram, ctx, a); }
float cosine(uint8_t* rdram, recomp_context* ctx, uint32_t a) { return cosine_of_byte_angle(rdram, ctx, a); }

// base + rand_unit x range and base + U % (range + 1), from the tail.
float unit_range(uint8_t* rdram, recomp_context* ctx, vaddr t, RecordField<float> base, RecordField<float> range) {
    return load(rdram, t, base) + draw_unit(rdram, ctx) * load(rdram, t, range);
}
int32_t int_range(uint8_t* rdram, recomp_context* ctx, vaddr t, RecordField<int16_t> base, RecordField<int16_t> range) {
    return draw_range(rdram, ctx, load(rdram, t, base), load(rdram, t, range));
}
// A byte phase advanced by a draw of 0 .. range, times `times`.
void advance_phase(uint8_t* rdram, recomp_context* ctx, vaddr t, RecordField<uint8_t> phase, RecordField<int16_t> range,
                   int32_t times) {
    // One draw serves the whole call. A step of 3 over 4 ticks adds 12, so phase 250 wraps to 6 in
    // its byte.
    const int32_t step = draw_range(rdram, ctx, 0, load(rdram, t, range));
    store(rdram, t, phase, static_cast<uint8_t>(load(rdram, t, phase) + step * times));
}

// Names the tail fields one kind of puff reads, so that make_puffs can serve both the source and
// the floor. The template's halfword 0x22 is left out because the two kinds draw it differently,
// and make_puffs branches for it.
struct Puffs {
    RecordField<float> rate, owed, radius, speed, speed_range;
    RecordField<int16_t> pitch, pitch_range, w28, b2a, b2a_range, size;
    RecordField<float> size_range;
    RecordField<uint32_t> word, h0e;
    RecordField<int8_t> b1f;
};
constexpr Puffs source_puffs{ft::source_puff_rate, ft::source_puff_owed, ft::source_puff_radius, ft::source_speed,
                             ft::source_speed_range, ft::source_pitch, ft::source_pitch_range, ft::source_w28,
                             ft::source_b2a, ft::source_b2a_range, ft::source_size, ft::source_size_range,
                             ft::source_word, ft::source_h0e, ft::source_b1f};
constexpr Puffs floor_puffs{ft::floor_puff_rate, ft::floor_puff_owed, ft::floor_puff_radius, ft::floor_speed,
                            ft::floor_speed_range, ft::floor_pitch, ft::floor_pitch_range, ft::floor_w28,
                            ft::floor_b2a, ft::floor_b2a_range, ft::floor_size, ft::floor_size_range,
                            ft::floor_word, ft::floor_h0e, ft::floor_b1f};

// One random throw. The yaw is used twice, to place the item round its centre and to aim its
// velocity, so with a positive horizontal speed the item flies outward along its own radius.
struct Launch {
    float speed;
    uint32_t yaw, pitch;
    float r;
};

// The draws run in a fixed order: speed, yaw, pitch, then radius if asked for. Each one moves the
// shared random sequence on, so reordering them, or drawing a radius that is not needed, changes
// every later result.
Launch launch(uint8_t* rdram, recomp_context* ctx, vaddr t, RecordField<float> speed, RecordField<float> speed_range,
              RecordField<int16_t> pitch, RecordField<int16_t> pitch_range, float radius, bool draws_radius) {
    Launch l{};
    l.speed = load(rdram, t, speed) + draw_unit(rdram, ctx) * load(rdram, t, speed_range);
    l.yaw = draw_u32(rdram, ctx) & 0xFF;
    // The mask turns a negative pitch into its byte angle: -16 becomes 240.
    l.pitch = static_cast<uint32_t>(draw_range(rdram, ctx, load(rdram, t, pitch), load(rdram, t, pitch_range))) & 0xFF;
    l.r = draws_radius ? draw_unit(rdram, ctx) * radius : radius;
    return l;
}

Vec3 velocity_of(uint8_t* rdram, recomp_context* ctx, const Launch& l) {
    const float cp = cosine(rdram, ctx, l.pitch), sy = sine(rdram, ctx, l.yaw), cy = cosine(rdram, ctx, l.yaw);
    // The vertical part is negated, so pitches from 129 to 255 go upward. Speed 10 at pitch 192,
    // three quarters of a turn, gives 10 straight up and nothing sideways.
    return {l.speed * cp * sy, -(l.speed * sine(rdram, ctx, l.pitch)), l.speed * cp * cy};
}

// Truncates toward zero, so -2.7 is stored as -2, and keeps the low 16 bits.
void put_s16(uint8_t* rdram, vaddr at, float v) { write_u16(rdram, at, static_cast<uint16_t>(trunc_w_s(v))); }

// Puffs paced by their accumulator; a failed creation drops the rest owed.
// Source puffs sit on a circle round the base, floor puffs spread from the
// part that reached the floor.
void make_puffs(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr t, const Puffs& k, const Vec3& centre,
                bool from_floor) {
    // The rate is added once per call, with no frame time in it. With 0.5 owed and a rate of 2,
    // the total 2.5 makes two puffs and leaves 0.5; a total of exactly 1 makes none.
    float owed = load(rdram, t, k.owed) + load(rdram, t, k.rate);
    if (owed > 1.0f) {
        StackFrame frame(rdram, ctx, sprite_object::template_size);
        const vaddr p = frame.at(0);
        // The template is cleared and its fixed fields are filled once. The loop then rewrites
        // just the fields that differ from puff to puff.
        for (uint32_t b = 0; b < sprite_object::template_size; b += 4) write_u32(rdram, p + b, 0);
        write_u32(rdram, p + 0x00, load(rdram, t, k.word));
        write_u16(rdram, p + 0x0E, static_cast<uint16_t>(load(rdram, t, k.h0e)));
        put_s16(rdram, p + 0x12, centre.y);
        write_u8(rdram, p + 0x1F, static_cast<uint8_t>(load(rdram, t, k.b1f)));
        write_u16(rdram, p + 0x28, static_cast<uint16_t>(load(rdram, t, k.w28)));
        write_u32(rdram, p + 0x2C, 0xFFFFFFFFu);
        write_u16(rdram, p + 0x34, 18);
        const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
        bool failed = false;
        while (owed > 1.0f && !failed) {
            const float radius = load(rdram, t, k.radius);
            const Launch l = launch(rdram, ctx, t, k.speed, k.speed_range, k.pitch, k.pitch_range, radius, from_floor);
            put_s16(rdram, p + 0x10, centre.x + l.r * sine(rdram, ctx, l.yaw));
            put_s16(rdram, p + 0x14, centre.z + l.r * cosine(rdram, ctx, l.yaw));
            const Vec3 v = velocity_of(rdram, ctx, l);
            // The velocity is not stored in axis order: x and z lie side by side here, and y goes
            // to 0x20.
            put_s16(rdram, p + 0x16, v.x);
            put_s16(rdram, p + 0x18, v.z);
            put_s16(rdram, p + 0x20, v.y);
            if (from_floor) {
                write_u16(rdram, p + 0x22, static_cast<uint16_t>(int_range(rdram, ctx, t, ft::floor_w22, ft::floor_w22_range)));
            } else {
                put_s16(rdram, p + 0x22, load(rdram, t, ft::source_w22) +
                                              draw_unit(rdram, ctx) * load(rdram, t, ft::source_w22_range));
            }
            write_u8(rdram, p + 0x2A, static_cast<uint8_t>(int_range(rdram, ctx, t, k.b2a, k.b2a_range)));
            const float drawn = draw_unit(rdram, ctx) * load(rdram, t, k.size_range);
            const int32_t size = trunc_w_s(static_cast<float>(load(rdram, t, k.size)) + drawn);
            // One draw sets both halfwords, so the two sizes stay equal.
            write_u16(rdram, p + 0x24, static_cast<uint16_t>(size));
            write_u16(rdram, p + 0x26, static_cast<uint16_t>(size));
            failed = U32(fn::object_create_from_template56(rdram, ctx, ptr(p), 0u, 0u, 0xFFFFFFFFu, tag, group)) == 0;
            owed -= 1.0f;
        }
        while (owed > 1.0f) owed -= 1.0f;
    }
    store(rdram, t, k.owed, owed);
}

// Throws chunks from floor height within a random radius of the part. The spawn result is not
// looked at, so each unit owed is spent whether or not a chunk appears.
void make_debris(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr t, const Vec3& at_part) {
    float owed = load(rdram, t, ft::debris_owed) + load(rdram, t, ft::debris_rate);
    const float floor = load(rdram, t, ft::floor);
    // Texture set 24 passes 125 and 7 to the spawner where other sets pass 255 and 2.
    const bool set24 = load(rdram, t, ft::texture_set) == 24;
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    StackFrame frame(rdram, ctx, 24);
    const vaddr position = frame.at(0), velocity = frame.at(12);
    while (owed > 1.0f) {
        const Launch l = launch(rdram, ctx, t, ft::debris_speed, ft::debris_speed_range, ft::debris_pitch,
                                ft::debris_pitch_range, load(rdram, t, ft::debris_radius), true);
        write_vec3(rdram, position,
                   {at_part.x + l.r * sine(rdram, ctx, l.yaw), floor, at_part.z + l.r * cosine(rdram, ctx, l.yaw)});
        write_vec3(rdram, velocity, velocity_of(rdram, ctx, l));
        const float scale = unit_range(rdram, ctx, t, ft::debris_scale, ft::debris_scale_range);
        const float sixth = unit_range(rdram, ctx, t, ft::debris_sixth, ft::debris_sixth_range);
        const int32_t seventh = int_range(rdram, ctx, t, ft::debris_seventh, ft::debris_seventh_range);
        const float spin = read_f32(rdram, fd::debris_spin);
        fn::debris_chunk_spawn(rdram, ctx, ptr(position), ptr(velocity), scale,
                               static_cast<uint32_t>(load(rdram, t, ft::debris_kind)), set24 ? 125u : 255u, sixth,
                               static_cast<uint32_t>(seventh), 1u, spin, spin, 1u, set24 ? 7u : 2u, nullptr, 16u, 15u,
                               0u, tag, group);
        owed -= 1.0f;
    }
    store(rdram, t, ft::debris_owed, owed);
}

// Marks take x and z from the part but their height from the tail, since the part is already below
// the floor when this runs. As with puffs, a failed creation ends the loop and leaves just the
// fraction.
void make_marks(uint8_t* rdram, recomp_context* ctx, vaddr t, const Vec3& at_part) {
    float owed = load(rdram, t, ft::mark_owed) + load(rdram, t, ft::mark_rate);
    if (owed > 1.0f) {
        StackFrame frame(rdram, ctx, decal_template::size);
        const vaddr d = frame.at(0);
        bool failed = false;
        while (owed > 1.0f && !failed) {
            const float size = unit_range(rdram, ctx, t, ft::mark_size, ft::mark_size_range);
            // The template is rebuilt for each mark, because the creation call is handed its
            // address and might change it.
            for (uint32_t b = 0; b < decal_template::size; b += 4) write_u32(rdram, d + b, 0);
            write_u32(rdram, d + 0x00, 1);
            write_u16(rdram, d + 0x04, 100);
            write_u8(rdram, d + 0x06, (draw_u32(rdram, ctx) & 1) ? 30 : 29);
            const uint8_t colour[] = {255, 255, 0, 0, 0, 255};
            for (uint32_t b = 0; b < sizeof colour; b++) write_u8(rdram, d + 0x10 + b, colour[b]);
            write_u32(rdram, d + 0x18, 0x00030001);
            const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
            // Two separate draws are added below, giving 0, 1 or 2, with 1 twice as likely as
            // either end.
            const uint32_t flip_a = draw_u32(rdram, ctx) & 1;
            const uint32_t flip_b = draw_u32(rdram, ctx) & 1;
            failed = U32(fn::decal_create_flat(rdram, ctx, ptr(d), nullptr, 5u, 0u, at_part.x, load(rdram, t, ft::mark_height),
                                               at_part.z, size, size, angle, flip_a + flip_b, 0u, 255u, 0u)) == 0;
            owed -= 1.0f;
        }
        while (owed > 1.0f) owed -= 1.0f;
    }
    store(rdram, t, ft::mark_owed, owed);
}

} // namespace

// Adds this frame's parts at the newest end, then counts down the emission time. The parts are
// spread over the frame in both place and age, so the ribbon stays even when several are made at
// once.
RECOMP_FUNC void fall_stream_emit_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr t = load(rdram, o, lo::tail);
    const Ring ring(rdram, o, fp::size);
    ctx->r2 = 1;
    // A ring that fails sound() returns before anything moves, so the countdown stands still as
    // well.
    if (!ring.sound()) return;
    const int32_t ticks = read_s32(rdram, frame_ticks);
    const float dt = read_f32(rdram, frame_time);
    advance_phase(rdram, ctx, t, ft::phase_x, ft::phase_x_range, ticks);
    advance_phase(rdram, ctx, t, ft::phase_z, ft::phase_z_range, ticks);
    float owed = load(rdram, t, ft::owed) + load(rdram, t, ft::rate) * dt;
    // Stored at once, so the fraction builds up over calls that emit nothing.
    store(rdram, t, ft::owed, owed);
    const Vec3 base = read_vec3(rdram, o + lo::position);
    if (owed > read_f32(rdram, fd::emit_threshold)) {
        // Splits the frame into equal shares per unit owed. With 2.5 owed and dt 0.5 a share is
        // 0.2: the first part falls for 0.5, the second for 0.3, and the 0.1 left over matches the
        // 0.5 still owed.
        const float k = owed, step_time = dt / k;
        float remaining = dt;
        const float new_x = base.x + load(rdram, t, ft::wobble_x) * sine(rdram, ctx, load(rdram, t, ft::phase_x));
        const float new_z = base.z + load(rdram, t, ft::wobble_z) * sine(rdram, ctx, load(rdram, t, ft::phase_z));
        float x = load(rdram, t, ft::source_x), z = load(rdram, t, ft::source_z);
        // The source moves in the same shares. From x 0 toward 10 with 2.5 owed the step is 4, so
        // parts start at 0 and 4, and 8 is saved for the next emission.
        const float step_x = (new_x - x) / k, step_z = (new_z - z) / k;
        if (owed > 1.0f) {
            while (owed > 1.0f) {
                // Called once per part, so the source puff rate counts per emitted part and not
                // per frame.
                make_puffs(rdram, ctx, o, t, source_puffs, base, false);
                // next() names the slot to fill. It becomes the newest part only at advance()
                // below, after its fields are written.
                const uint32_t i = ring.next();
                const vaddr p = ring.at(i);
                write_vec3(rdram, p, {x, base.y, z});
                store(rdram, p, fp::fall_speed, load(rdram, t, ft::new_speed));
                advance_phase(rdram, ctx, t, ft::width_phase, ft::width_phase_range, 1);
                const float swing = sine(rdram, ctx, load(rdram, t, ft::width_phase));
                store(rdram, p, fp::half_width, load(rdram, t, ft::width_base) + load(rdram, t, ft::width_swing) * swing);
                store(rdram, p, fp::alpha, static_cast<int16_t>(load(rdram, t, ft::new_alpha)));
                store(rdram, p, fp::phase, load(rdram, t, ft::next_phase));
                const int32_t advance = load(rdram, t, ft::phase_step) +
                                        draw_range(rdram, ctx, 0, load(rdram, t, ft::phase_step_range));
                store(rdram, t, ft::next_phase, static_cast<uint8_t>(load(rdram, t, ft::next_phase) + advance));
                // A new part catches up on the time since its birth. Speed changes before y, in
                // the same order as in the drop update, so fresh and old parts move alike.
                const float speed = load(rdram, p, fp::fall_speed) + load(rdram, t, ft::pull) * remaining;
                store(rdram, p, fp::fall_speed, speed);
                store(rdram, p, fp::y, load(rdram, p, fp::y) + speed * remaining);
                ring.advance();
                x += step_x;
                z += step_z;
                remaining -= step_time;
                owed -= 1.0f;
            }
            store(rdram, t, ft::owed, owed);
            store(rdram, t, ft::source_x, x);
            store(rdram, t, ft::source_z, z);
        }
    }
    // The count is taken after emitting, so the last call still adds its parts. With 1 tick left
    // and 2 passed the result is -1 and emission ends; a result of 0 allows another call.
    const auto left = static_cast<int16_t>(load(rdram, t, ft::emit_ticks) - ticks);
    store(rdram, t, ft::emit_ticks, left);
    // The calls above leave their own v0.
    ctx->r2 = 1;
    if (left >= 0) return;
    // older(next()) is the newest part, including one made just above. The cut end gets alpha 0
    // and the three parts below it 63, 127 and 190.
    ramp_from(ring, ring.older(ring.next()), [&](uint32_t i) { return ring.older(i); });
    store(rdram, o, lo::second, uint8_t{0});
    // With this flag clear the ribbon draw starts at the newest part instead of the source base,
    // so the stream comes away from its source.
    store(rdram, o, lo::flags, static_cast<uint16_t>(load(rdram, o, lo::flags) & ~fs::from_source));
    ctx->r2 = 1;
}

// Moves the parts, trims the ring at the floor, then refreshes the fade, the sound and the light.
// The trim must come first, since fade and light both start from the oldest part that is left.
RECOMP_FUNC void fall_stream_drop_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr t = load(rdram, o, lo::tail);
    const Ring ring(rdram, o, fp::size);
    ctx->r2 = 1;
    if (!ring.sound()) return;
    const float dt = read_f32(rdram, frame_time);
    const float floor = load(rdram, t, ft::floor);
    // Equal indices mean an empty ring, and the walk below would then start on a slot that holds
    // no live part.
    if (ring.next() != ring.oldest()) {
        // Walking from newest to oldest means the first part found below the floor is the newest
        // one to have landed.
        for (uint32_t i = ring.older(ring.next());; i = ring.older(i)) {
            const vaddr p = ring.at(i);
            const float speed = load(rdram, p, fp::fall_speed) + load(rdram, t, ft::pull) * dt;
            store(rdram, p, fp::fall_speed, speed);
            store(rdram, p, fp::y, load(rdram, p, fp::y) + speed * dt);
            if (load(rdram, p, fp::y) < floor) {
                // Copied before the clamp. The puffs take the floor height instead of this y, and
                // debris and marks use only its x and z.
                const Vec3 at_part = read_vec3(rdram, p);
                make_debris(rdram, ctx, o, t, at_part);
                make_puffs(rdram, ctx, o, t, floor_puffs, {at_part.x, floor, at_part.z}, true);
                make_marks(rdram, ctx, t, at_part);
                // Parts older than this one leave the ring without being moved in this call, which
                // is why the walk can stop here.
                ring.drop_older_than(i);
                // The landed part stays as the foot of the ribbon. While its speed points down it
                // crosses the floor again next call, unless a newer part does so first, and so
                // keeps the floor effects running.
                store(rdram, p, fp::y, floor);
                break;
            }
            if (i == ring.oldest()) break;
        }
    }
    // Redone on each call because the trim can change which part is oldest. The foot gets alpha 0
    // and the next three parts 63, 127 and 190.
    ramp_from(ring, ring.oldest(), [&](uint32_t i) { return ring.newer(i); });
    const int16_t first_sound = load(rdram, t, ft::sound);
    if (first_sound != 0) {
        // Counts down in frame ticks. A wait of 4 with 2 ticks per call stores 2, then reaches 0
        // and plays on the second call.
        const int32_t left = load(rdram, t, ft::sound_ticks) - read_s32(rdram, frame_ticks);
        if (left > 0) {
            store(rdram, t, ft::sound_ticks, static_cast<uint8_t>(left));
        } else {
            // Picks one of ten consecutive ids, from first_sound to first_sound + 9.
            const int32_t id = first_sound + static_cast<int32_t>(draw_u32(rdram, ctx) % 10);
            fn::sound_play(rdram, ctx, static_cast<uint32_t>(id), 0x7FFFu, 0x40u, 0u, 0u);
            // The mask leaves a wait of 0, 4, 8 or 12 ticks.
            store(rdram, t, ft::sound_ticks, static_cast<uint8_t>(draw_u32(rdram, ctx) & 12));
        }
    }
    // The light follows the lowest end of the stream; an empty ring puts it at the origin.
    const Vec3 light = ring.live() > 0 ? read_vec3(rdram, ring.at(ring.oldest())) : Vec3{0.0f, 0.0f, 0.0f};
    write_vec3(rdram, o + lo::light_position, light);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(fall_stream_drop_update, 0x150DC558, 0),
    GAME_FUNC(fall_stream_emit_update, 0x150DCEA0, 0),
};
} // namespace

extern const FunctionTable falling_stream_update_functions = functions;

} // namespace game
