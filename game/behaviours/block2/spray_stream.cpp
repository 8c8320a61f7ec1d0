/*
 * Runs a stream sprayed by a character as a ring of points in flight. stream_create builds the
 * object with its tail and an empty ring, stream_emit_update lays new points between the last
 * nozzle pose and the current one, and stream_integrate_update moves the live points and counts
 * shots. stream_stop ends emission but leaves the points already laid in flight. The tail carries
 * what has to last between frames: the owner, the speed, the previous pose and the fractions still
 * owed.
 */
#include "game/behaviours/block2/spray_stream.h"

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/lit_objects.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/player/player_state.h"
#include "game/audio/music_tracks.h"
#include "game/audio/positioned_sounds.h"
#include "game/kernel/segment_library.h"
#include "stream_ring.h"

namespace game {

namespace {

namespace ss = spray_stream;
namespace st = stream_tail;
namespace sp = stream_point;
namespace sd = spray_stream_data;
namespace lo = lit_object;
namespace cr = character_record;
namespace ps = player_state;
using stream_ring::Ring;

constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4, current_room = 0x800BE9F0;
constexpr uint8_t stream_weapon = 3;
// The counter compared with this is a signed byte. From a count of 60, a frame of up to 67 ticks
// still fits below its limit of 127.
constexpr int8_t ticks_per_shot = 61;

float f32(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

// The nozzle sits 20 units above the character's position and takes no account of its facing.
Vec3 nozzle_of(uint8_t* rdram, vaddr character) {
    const Vec3 p = read_vec3(rdram, character + cr::pos.offset);
    return {p.x, p.y + 20.0f, p.z};
}

// The offset passed on depends on the room flag. The first two results share one scratch area
// because they are not needed; only the third is read back.
Vec3 aim_of(uint8_t* rdram, recomp_context* ctx, vaddr character) {
    StackFrame frame(rdram, ctx, 40);
    const vaddr scratch = frame.at(0), out = frame.at(12);
    const vaddr offset = read_u8(rdram, sd::room_flag) != 0 ? sd::aim_pitch_room_flag : sd::aim_pitch;
    fn::aim_offset_ahead(rdram, ctx, ptr(character), into(scratch), into(scratch), into(out), f32(rdram, offset));
    return read_vec3(rdram, out);
}

// Advances one point under constant vertical acceleration. The position uses the speed from before
// the step, so the velocity is read before it is changed. With a speed of 10, a dt of 0.5 and
// rates of -4 and -8, y gains 5 - 1 = 4 and the speed falls to 6. The horizontal speeds do not
// change.
void ballistic_step(uint8_t* rdram, vaddr position, vaddr velocity, float dt) {
    const Vec3 w = read_vec3(rdram, velocity);
    Vec3 p = read_vec3(rdram, position);
    p.x += w.x * dt;
    p.y += w.y * dt + f32(rdram, sd::fall_position_rate) * dt * dt;
    p.z += w.z * dt;
    write_vec3(rdram, position, p);
    write_f32(rdram, velocity + 4, w.y + f32(rdram, sd::fall_speed_rate) * dt);
}

// A character's nozzle point or aim, asked of its routine.
Vec3 point_of(uint8_t* rdram, recomp_context* ctx, RoutineOf<void(Ptr, Out)> routine, vaddr character) {
    // The routine writes its result to an address in game memory, so a frame is needed to receive
    // it.
    StackFrame frame(rdram, ctx, 16);
    routine(rdram, ctx, ptr(character), into(frame.at(0)));
    return read_vec3(rdram, frame.at(0));
}

// The count may be fractional and must not be zero; the emit update calls this only with counts
// above 1.
Vec3 lerp_step(const Vec3& from, const Vec3& to, float count) {
    return {(to.x - from.x) / count, (to.y - from.y) / count, (to.z - from.z) / count};
}
Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

} // namespace

RECOMP_FUNC void stream_nozzle_point(uint8_t* rdram, recomp_context* ctx) {
    write_vec3(rdram, U32(ctx->r5), nozzle_of(rdram, U32(ctx->r4)));
}

RECOMP_FUNC void stream_aim_vector(uint8_t* rdram, recomp_context* ctx) {
    const vaddr out = U32(ctx->r5);
    write_vec3(rdram, out, aim_of(rdram, ctx, U32(ctx->r4)));
}

RECOMP_FUNC void stream_ballistic_step(uint8_t* rdram, recomp_context* ctx) {
    // The time step follows two addresses in the argument list, so it arrives in an integer
    // register as the raw bits of a float.
    ballistic_step(rdram, U32(ctx->r4), U32(ctx->r5), bits_float(ctx->r6));
}

// Starts a stream for a character that has a player state; without one nothing happens, not even
// the sound.
RECOMP_FUNC void stream_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const vaddr state = load(rdram, character, cr::player_state);
    if (state == 0) return;
    if (read_s32(rdram, current_room) == 10) fn::music_crossfade(rdram, ctx, 10u, 55u, 0u);
    const Vec3 nozzle = point_of(rdram, ctx, fn::stream_nozzle_point, character);
    const Vec3 aim = point_of(rdram, ctx, fn::stream_aim_vector, character);
    const auto r = static_cast<int32_t>(U32(fn::util_random(rdram, ctx)));
    const int32_t id = 438 + r % 2;
    const auto sound = static_cast<uint16_t>(fn::sound_play_3d(rdram, ctx, static_cast<uint32_t>(id), 32767u, 0u, 0u,
                                                               0u, 0u, 0u, 0u, 500u, 5000u));

    StackFrame frame(rdram, ctx, st::size + lit_object_desc::size);
    const vaddr tail = frame.at(0), desc = frame.at(st::size);
    // One loop clears both the tail and the descriptor, which works because the descriptor starts
    // exactly where the tail ends.
    for (uint32_t i = 0; i < st::size + lit_object_desc::size; i += 4) write_u32(rdram, tail + i, 0);
    store(rdram, tail, st::owner, character);
    // The id is kept beside the address so that the emit update can tell when the address has come
    // to hold a different character.
    store(rdram, tail, st::owner_id, load(rdram, character, cr::id));
    write_vec3(rdram, tail + st::start, nozzle);
    // Starting with the current pose as the previous one keeps the first points from being spread
    // out from a zero position.
    write_vec3(rdram, tail + st::previous_nozzle, nozzle);
    write_vec3(rdram, tail + st::previous_aim, aim);
    // The collision update uses this handle to move the sound to the point of impact.
    store(rdram, tail, st::sound, sound);
    // This is the low end of the range within which the collision update wraps the scroll.
    store(rdram, tail, st::scroll, -16384.0f);
    store(rdram, tail, st::speed, f32(rdram, sd::initial_speed));
    // Bit 0 lets the buttons change the speed. Under scripted control it stays clear, and the
    // stream keeps its initial speed.
    store(rdram, tail, st::flags, static_cast<uint8_t>(load(rdram, state, ps::scripted_control) != 0 ? 0 : 1));

    namespace ld = lit_object_desc;
    write_vec3(rdram, desc, nozzle);
    store(rdram, desc, ld::timer, ss::life);
    store(rdram, desc, ld::flags, ss::created_flags);
    store(rdram, desc, ld::kind, ss::kind);
    store(rdram, desc, ld::third, ss::collide_index);
    store(rdram, desc, ld::part_count, ss::capacity);
    store(rdram, desc, ld::light_word, 0u);
    const vaddr object = U32(fn::lit_object_create(rdram, ctx, ptr(desc), st::size, sp::size,
                                                   uint32_t{ss::integrate_index}, uint32_t{ss::emit_index},
                                                   uint32_t{ss::draw_index}, ss::light_sets, ss::light_param, nullptr,
                                                   0xFFu, 1u));
    // Without an object the sound plays on unowned, as it always has.
    if (object == 0) return;
    const vaddr own_tail = load(rdram, object, lo::tail);
    // The object has its own tail, so the one in the frame must be copied before this call
    // returns.
    fn::memcpy(rdram, ctx, into(own_tail), ptr(tail), st::size);
    // The ring starts zeroed: no slot's colours or lengths are left from the heap.
    const vaddr ring = load(rdram, object, lo::parts);
    for (uint32_t i = 0; i < ss::capacity * sp::size; i += 4) write_u32(rdram, ring + i, 0);
}

// Moves every live point by one time step, then keeps the light and the shot count up to date. It
// answers 1 to go on, and 0 once the stream is stopped and has fewer than two points, too few to
// form a segment.
RECOMP_FUNC void stream_integrate_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const Ring ring(rdram, object, sp::size);
    ctx->r2 = 1;
    if (ring.live() < 2 && (load(rdram, object, lo::flags) & ss::stopped)) {
        ctx->r2 = 0;
        return;
    }
    if (!ring.sound()) return;
    const float dt = f32(rdram, frame_time);
    if (ring.live() > 0) {
        // The exit test stands after the work, so a ring with a single point, both newest and
        // oldest, is still moved once. Without the live check above, an empty ring would enter the
        // loop.
        for (uint32_t i = ring.newest();; i = ring.older(i)) {
            fn::stream_ballistic_step(rdram, ctx, into(ring.at(i) + sp::position), into(ring.at(i) + sp::velocity), dt);
            if (i == ring.oldest()) break;
        }
    }
    ctx->r2 = 1;  // the steps leave their own v0
    // The light follows the oldest point, the far end of the stream; with no points it goes to the
    // origin.
    const Vec3 light = ring.live() > 0 ? read_vec3(rdram, ring.at(ring.oldest())) : Vec3{0.0f, 0.0f, 0.0f};
    write_vec3(rdram, object + lo::light_position, light);
    const vaddr tail = load(rdram, object, lo::tail);
    const auto ticks = static_cast<int8_t>(load(rdram, tail, st::shot_ticks) + read_s32(rdram, frame_ticks));
    store(rdram, tail, st::shot_ticks, ticks);
    // At a count of 58, a frame of 4 ticks gives 62 and counts as one shot. The counter then
    // restarts at 0 and the extra tick is dropped, whether or not an owner was there to be
    // credited.
    if (ticks >= ticks_per_shot) {
        const vaddr owner = load(rdram, tail, st::owner);
        const vaddr state = owner != 0 ? load(rdram, owner, cr::player_state) : 0;
        if (state != 0) store(rdram, state, ps::shots_fired, static_cast<int16_t>(load(rdram, state, ps::shots_fired) + 1));
        store(rdram, tail, st::shot_ticks, int8_t{0});
    }
}

// Only flags and timer change here. The live points stay in the ring, and stream_integrate_update
// reports the end once fewer than two are left.
RECOMP_FUNC void stream_stop(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    store(rdram, object, lo::second, uint8_t{0});
    const uint16_t flags = load(rdram, object, lo::flags);
    store(rdram, object, lo::flags,
          static_cast<uint16_t>((flags & ~ss::emitting) | ss::stopped | ss::timer_running));
    store(rdram, object, lo::timer, ss::end_ticks);
}

// An owner without a PlayerState (a stream handed over by message 45) holds
// no weapon: the stream stops instead of reading the state at address 0.
RECOMP_FUNC void stream_emit_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4);
    const vaddr tail = load(rdram, object, lo::tail);
    const vaddr owner = load(rdram, tail, st::owner);
    const vaddr state = owner != 0 ? load(rdram, owner, cr::player_state) : 0;
    // The state test must come first: a nonzero state implies a nonzero owner, so the later loads
    // never use address 0. Stopping does not end this call, and points owed this frame can still
    // be laid.
    if (state == 0 || load(rdram, state, ps::action_kind) != stream_weapon || load(rdram, owner, cr::life) == 0) {
        fn::stream_stop(rdram, ctx, into(object));
    }
    // The owner is gone if its class word is zero or its id no longer matches the one saved at
    // creation. The answer 0 is given before any nozzle is computed from it.
    if (owner == 0 || load(rdram, owner, cr::class_word) == 0 ||
        load(rdram, owner, cr::id) != load(rdram, tail, st::owner_id)) {
        ctx->r2 = 0;
        return;
    }
    const Vec3 nozzle = point_of(rdram, ctx, fn::stream_nozzle_point, owner);
    const Vec3 aim = point_of(rdram, ctx, fn::stream_aim_vector, owner);
    // While the stream is emitting, the collision update measures its first segment from this
    // position.
    write_vec3(rdram, object + lo::position, nozzle);
    const float ft = f32(rdram, frame_time);
    // The speed climbs while the button bit is held and sinks otherwise, within the two limits. It
    // affects only points laid from now on, because a point takes its velocity when it is laid.
    if ((load(rdram, tail, st::flags) & 1) && state != 0) {
        float speed = load(rdram, tail, st::speed);
        if (load(rdram, state, ps::buttons) & 0x2000) {
            speed += f32(rdram, sd::speed_rise) * ft;
            if (speed > f32(rdram, sd::speed_max)) speed = f32(rdram, sd::speed_max);
        } else {
            speed -= f32(rdram, sd::speed_fall) * ft;
            if (speed < f32(rdram, sd::speed_min)) speed = f32(rdram, sd::speed_min);
        }
        store(rdram, tail, st::speed, speed);
    }
    float owed = load(rdram, tail, st::emission) + f32(rdram, sd::emission_rate) * ft;
    store(rdram, tail, st::emission, owed);
    // Every routine called here leaves its own v0: the answer is set after them.
    ctx->r2 = 1;
    const Ring ring(rdram, object, sp::size);
    // Written as a negation so that a NaN also returns here and does not reach the divisions.
    if (!(owed > 1.0f) || !ring.sound()) return;
    // The steps divide by the whole amount owed, fraction included. With 2.5 owed, two points are
    // laid: the first at the old nozzle with the full time t, the second 40% of the way along with
    // 0.6 t. The path then stands at 80%, and 0.5 of a point and 0.2 t are carried over.
    const float count = owed;
    float t = load(rdram, tail, st::carried_time) + ft;
    const float step = t / count;
    Vec3 point = read_vec3(rdram, tail + st::previous_nozzle);
    Vec3 along = read_vec3(rdram, tail + st::previous_aim);
    const Vec3 point_step = lerp_step(point, nozzle, count);
    const Vec3 aim_step = lerp_step(along, aim, count);
    const float speed = load(rdram, tail, st::speed);
    while (owed > 1.0f) {
        const vaddr p = ring.at(ring.next());
        // The slot is filled completely before advance() makes it part of the ring, so nothing
        // from its earlier use remains.
        write_vec3(rdram, p + sp::position, point);
        write_vec3(rdram, p + sp::velocity, {speed * along.x, speed * along.y, speed * along.z});
        store(rdram, p, sp::length, 0.0f);
        store(rdram, p, sp::alpha, uint8_t{255});
        store(rdram, p, sp::coordinate, 0.0f);
        // Points due earlier in the frame have been in flight longer, so each is moved on by its
        // own remaining time. This spaces them along the arc instead of bunching them at the
        // nozzle.
        fn::stream_ballistic_step(rdram, ctx, into(p + sp::position), into(p + sp::velocity), t);
        ring.advance();
        t -= step;
        point = plus(point, point_step);
        along = plus(along, aim_step);
        owed -= 1.0f;
    }
    store(rdram, tail, st::emission, owed);
    // The path is saved where it stopped, not at the current nozzle, so that the next batch
    // continues without a gap.
    write_vec3(rdram, tail + st::previous_nozzle, point);
    write_vec3(rdram, tail + st::previous_aim, along);
    store(rdram, tail, st::carried_time, t);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(stream_nozzle_point, 0x150D8B10, 0),
    GAME_FUNC(stream_aim_vector, 0x150D8B3C, 0),
    GAME_FUNC(stream_create, 0x150D8B88, 0),
    GAME_FUNC(stream_ballistic_step, 0x150D8D84, 0),
    GAME_FUNC(stream_stop, 0x150D8E1C, 0),
    GAME_FUNC(stream_integrate_update, 0x150D8E4C, 0),
    GAME_FUNC(stream_emit_update, 0x150D8FAC, 0),
};
} // namespace

extern const FunctionTable spray_stream_functions = functions;

} // namespace game
