// The player characters' trailing chain (joints 24 to 27): five simulated
// points that lag behind the body, bob with the running speed, sway while
// the character stands and swing towards an aiming camera; the four joint
// matrices are rebuilt as segments between them.
#include <algorithm>
#include <cmath>

#include "game/camera/camera_record.h"
#include "game/characters/character_frame.h"
#include "game/characters/character_record.h"
#include "game/chardraw/looks.h"
#include "game/frame.h"
#include "game/gfx/leaf_maths.h"
#include "game/gfx/matrix.h"
#include "game/gfx/viewports.h"
#include "game/hud/angles.h"
#include "game/hud/matrices.h"
#include "game/hud/trig.h"
#include "game/kernel/heap.h"
#include "game/kernel/standard_library.h"
#include "game/player/player_state.h"
#include "game/kit.h"

namespace game {

using namespace look_data;
namespace cr = character_record;
namespace cs = chain_state;

namespace {

// Segment lengths, one for each of the four segments between the five points, in units that the
// character's scale is still to multiply.
inline constexpr vaddr lengths_default = 0x800986F0;  // game data: four floats each
inline constexpr vaddr lengths_alt = 0x80098700;
// The share of the remaining distance to its target that a point covers in one update, with height
// kept apart from the two horizontal axes.
inline constexpr vaddr follow_xz = 0x80098710;
inline constexpr vaddr follow_y = 0x80098720;
// The largest angle each segment may make with its wanted direction before it is pulled back.
inline constexpr vaddr bend_limits = 0x80098730;
// How the lift of the standing pose is shared out over points 0 to 3. Which table applies depends
// on the character type and the animation.
inline constexpr vaddr lift_default = 0x80098740;
inline constexpr vaddr lift_crouch = 0x80098754;
inline constexpr vaddr lift_alt = 0x80098768;
inline constexpr vaddr slow_list = 0x8009877C;        // 90 animation ids: blend out
inline constexpr uint32_t slow_count = 90;
inline constexpr vaddr stop_list = 0x80098830;        // three ids: off at once
inline constexpr uint32_t stop_count = 3;
inline constexpr vaddr bob_factor = 0x80098838;
inline constexpr vaddr camera_angle_factor = 0x80098840;
inline constexpr vaddr swing_smoothing = 0x80098844;
inline constexpr vaddr facing_factor = 0x80098848;
inline constexpr vaddr facing_correction = 0x8009884C;
inline constexpr vaddr scene_lift_factor = 0x80098850;
inline constexpr vaddr sway_factor = 0x80098854;
inline constexpr vaddr bend_factor = 0x8009885C;
inline constexpr vaddr scene_lift_byte = 0x800C3C9D;
inline constexpr uint32_t first_joint = 24;
// The length of the fade back to the animated joints, and the divisor that turns the remaining
// hold into a weight.
inline constexpr uint8_t hold_ticks = 30;
inline constexpr uint8_t stop_chain = 0x02, blend_chain = 0x01;  // look_flags

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
// Multiplies axis by axis, for the character's separate horizontal and vertical scales.
Vec3 scaled(Vec3 a, Vec3 k) { return {a.x * k.x, a.y * k.y, a.z * k.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// a over its length from fast_vec3_length; a zero vector stays zero.
Vec3 unit(uint8_t* rdram, recomp_context* ctx, Vec3 a) {
    const float l = fast_vec3_length_of(rdram, ctx, a);
    return l != 0.0f ? a * (1.0f / l) : a;
}

// While this holds, the joints are still rebuilt from the stored points, but phases, timers and
// the follow step stand still.
bool still(uint8_t* rdram) {
    return read_u8(rdram, game_paused) != 0 || read_u8(rdram, character_frame::time_divisor) != 0;
}

uint32_t random(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }

float sine(uint8_t* rdram, recomp_context* ctx, float a) { return fn::sinf(rdram, ctx, a); }
float cosine(uint8_t* rdram, recomp_context* ctx, float a) { return fn::cosf(rdram, ctx, a); }

// The lists are unsorted as far as this search is concerned: it walks 16-bit ids until one
// matches.
bool listed(uint8_t* rdram, vaddr list, uint32_t count, uint16_t id) {
    for (uint32_t i = 0; i < count; i++) {
        if (read_u16(rdram, list + 2 * i) == id) return true;
    }
    return false;
}

// Points are three floats each, 12 bytes apart, numbered 0 at the root to 4 at the tip.
Vec3 point(uint8_t* rdram, vaddr s, uint32_t i) { return read_vec3(rdram, s + cs::points + 12 * i); }
void set_point(uint8_t* rdram, vaddr s, uint32_t i, Vec3 p) { write_vec3(rdram, s + cs::points + 12 * i, p); }

// Puts the sway back to its starting state with a fresh random wait of 0 to 29 ticks, so
// characters don't fall into step.
void restart_sway(uint8_t* rdram, recomp_context* ctx, vaddr s) {
    store(rdram, s, cs::sway_speed, 30.0f);
    store(rdram, s, cs::bob_phase, 0.0f);
    store(rdram, s, cs::sway_angle, 0.0f);
    store(rdram, s, cs::sway_amplitude, 100.0f);
    store(rdram, s, cs::sway_timer, random(rdram, ctx) % 30);
}

} // namespace

// Gives a player character its zeroed chain state and leaves other characters without one. The
// block belongs to the level and is reached through the player state, where char_chain_update
// looks for it.
RECOMP_FUNC void char_chain_state_alloc(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr p = load(rdram, c, cr::player_state);
    if (p == 0) return;
    // A full heap stops the game.
    const vaddr s = heap::alloc(rdram, ctx, {cs::size, heap::Owner::level});
    store(rdram, p, player_state::owned_block, s);
    fn::bzero(rdram, ctx, into(s), static_cast<int32_t>(cs::size));
    // After the clear, the speed and the wait are the two values that need a start other than
    // zero.
    store(rdram, s, cs::sway_speed, 30.0f);
    store(rdram, s, cs::sway_timer, random(rdram, ctx) % 30);
}

// Returns 1 when the chain may be simulated and 0 when the animation takes over. The stop flag
// also empties the hold, so the chain ends at once. The blend flag leaves the hold running, and
// char_chain_update uses what is left of it to fade out. Stop wins when both are set.
RECOMP_FUNC void char_chain_allowed(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = character_of_slot((U32(ctx->r4) & 0xFF) % character_data::slot_count);
    const vaddr s = U32(ctx->r5);
    const uint8_t flags = load(rdram, c, cr::look_flags);
    ctx->r2 = 1;
    if ((flags & stop_chain) != 0) {
        if (s != 0) store(rdram, s, cs::hold, 0);
        ctx->r2 = 0;
    } else if ((flags & blend_chain) != 0) {
        ctx->r2 = 0;
    }
}

// Sets the flags char_chain_allowed reads, from the animation now playing. Flags are added to
// those already present and are not cleared here. An id in both lists would count as a stop,
// because that list is tested first.
RECOMP_FUNC void player_look_anim_flags(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (load(rdram, c, cr::class_word) != 1) return;
    const uint16_t anim = load(rdram, c, cr::anim_id);
    if (listed(rdram, stop_list, stop_count, anim)) {
        store(rdram, c, cr::look_flags, load(rdram, c, cr::look_flags) | stop_chain);
    } else if (listed(rdram, slow_list, slow_count, anim)) {
        store(rdram, c, cr::look_flags, load(rdram, c, cr::look_flags) | blend_chain);
    }
}

// Rewrites the four chain matrices from the five stored points. Mode 1 uses the points as they
// are, and mode 2 mixes them with the animated joints by the blend weight. The mix stays in local
// copies, so the stored points remain those of the simulation.
RECOMP_FUNC void char_chain_joints_build(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    const uint32_t mode = U32(ctx->r5);
    const float blend = bits_float(ctx->r6);
    const vaddr s = U32(ctx->r7);
    const vaddr c = character_of_slot(slot % character_data::slot_count);
    const vaddr joints = load(rdram, c, cr::joints);
    if (joints == 0 || s == 0) return;
    StackFrame frame(rdram, ctx, 0x50);
    const vaddr r = frame.at(0x10);
    // Supplies the up direction for the first segment, which has no earlier chain joint to take it
    // from.
    fn::mtx_rotate_scale(rdram, ctx, into(r), load(rdram, c, cr::pitch), load(rdram, c, cr::facing),
                         load(rdram, c, cr::lean_angle), 1.0f, 1.0f, 1.0f);
    Vec3 animated[5];
    // All animated positions are read before the loop, because the loop overwrites the matrices
    // they come from.
    for (uint32_t i = 0; i < 4; i++) animated[i] = read_vec3(rdram, joints + 64 * (first_joint + i) + 48);
    // Four joints give four positions, so the tip is extended along the last segment. Heights of
    // 10 and then 8 give 6.
    animated[4] = animated[3] * 2.0f - animated[2];
    const float sx = load(rdram, c, cr::scale_x), sy = load(rdram, c, cr::scale_y);
    for (uint32_t i = 0; i < 4; i++) {
        const vaddr j = joints + 64 * (first_joint + i);
        // Each later segment takes its up direction from the joint just rebuilt, which carries the
        // twist along the chain. This is why the loop must run from root to tip.
        const vaddr up_row = i == 0 ? r + 16 : j - 64 + 16;
        const Vec3 row = read_vec3(rdram, up_row);
        const float row_length = fn::fast_vec3_length(rdram, ctx, ptr(up_row));
        // The row carries the vertical scale applied in the previous turn of the loop, so it is
        // brought back to unit length first.
        const Vec3 up = row_length != 0.0f ? row * (1.0f / row_length) : row;
        Vec3 from = point(rdram, s, i), to = point(rdram, s, i + 1);
        if (mode == 2) {
            // A weight of 0 keeps the simulated point and 1 gives the animated one.
            from = from + (animated[i] - from) * blend;
            to = to + (animated[i + 1] - to) * blend;
        }
        // A vertical or empty segment has no horizontal direction, so the start is moved by one
        // unit in x to give the look-at one. The joint is placed at the moved start as well.
        if (from.x == to.x && from.z == to.z) from.x += 1.0f;
        fn::mtx_look_at_unguarded(rdram, ctx, into(j), from.x, from.y, from.z, to.x, to.y, to.z, up.x, up.y, up.z);
        fn::mtx_scale_rows_set_trans(rdram, ctx, into(j), sx, sy, sx, from.x, from.y, from.z);
    }
    // Each fully simulated update refills the hold, so a later ban on the chain has the full 30
    // ticks to fade over.
    if (mode == 1) store(rdram, s, cs::hold, hold_ticks);
}

// Advances one character's chain and rebuilds its joints. It settles the mode first: 0 keeps the
// animated joints, 1 simulates, 2 simulates and fades out. Then it gathers offsets for bob, lift
// and sway, moves the points from root to tip, and passes them to char_chain_joints_build. It
// needs this frame's joint matrices, since the root and the anchor are read from them.
RECOMP_FUNC void char_chain_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t slot = U32(ctx->r4) & 0xFF;
    const vaddr c = character_of_slot(slot % character_data::slot_count);
    const vaddr p = load(rdram, c, cr::player_state);
    if (p == 0) return;
    if (load(rdram, p, player_state::owned_block) == 0) fn::char_chain_state_alloc(rdram, ctx, ptr(c));
    const vaddr s = load(rdram, p, player_state::owned_block);
    uint32_t mode = U32(fn::char_chain_allowed(rdram, ctx, slot, into(s)));
    const vaddr joints = load(rdram, c, cr::joints);
    const uint8_t bit = static_cast<uint8_t>(1u << (slot % 8));
    if (joints == 0) {
        // Without joints the stored points go stale. The bit makes the next update that has joints
        // start afresh, so the chain doesn't sweep over from an old position.
        write_u8(rdram, chain_reset_bits, read_u8(rdram, chain_reset_bits) | bit);
        return;
    }
    // A reset lets the points jump to their targets below, as the follow factors and the pull both
    // become 1.
    bool reset = (read_u8(rdram, chain_reset_bits) & bit) != 0 || read_u32(rdram, look_data::camera_timers) != 0 ||
                 load(rdram, c, cr::new_count) != 0;
    write_u8(rdram, chain_reset_bits, read_u8(rdram, chain_reset_bits) & ~bit);
    if (reset) restart_sway(rdram, ctx, s);
    const uint32_t ticks = read_u32(rdram, character_frame::frame_ticks);
    if (mode == 0) {
        const uint8_t hold = load(rdram, s, cs::hold);
        // The strict comparison keeps the hold at 1 or more, so the subtraction can't wrap. A hold
        // of 30 with 2 ticks leaves 28 and mode 2. During a pause the hold stays put, and so does
        // the fade.
        if (ticks < hold) {
            if (read_u8(rdram, game_paused) == 0) store(rdram, s, cs::hold, hold - ticks);
            mode = 2;
        } else {
            store(rdram, s, cs::hold, 0);
        }
    }
    // The anchor is the position of joint 0; it gives the first segment a direction to continue.
    write_vec3(rdram, chain_anchor, read_vec3(rdram, joints + 48));
    if (mode == 0) {
        // Keeps the points on the animated joints while the chain is off, so a later simulation
        // starts from where the joints are.
        for (uint32_t i = 0; i < 4; i++) set_point(rdram, s, i, read_vec3(rdram, joints + 64 * (first_joint + i) + 48));
        return;
    }
    const uint8_t type = load(rdram, c, cr::type);
    const bool alt_type = type == 128 || type == 176;
    const vaddr lengths = alt_type ? lengths_alt : lengths_default;
    // The root is pinned to the animated joint in each simulated update; the other four points
    // trail behind it.
    set_point(rdram, s, 0, read_vec3(rdram, joints + 64 * first_joint + 48));
    // Offsets from points 0 to 3, used to aim the segment that starts there. They bend the wanted
    // direction and are not stored in the points.
    Vec3 o[4] = {};
    const bool moving_still = still(rdram);
    // Bob.
    float v = std::clamp(load(rdram, c, cr::speed), 0.0f, 60.0f);
    if (load(rdram, c, cr::floor_dist) > 3.0f) v *= 0.5f;
    // The speed sets both the height of the bob and, through the phase step below, its pace.
    const float b = sine(rdram, ctx, load(rdram, s, cs::bob_phase) * read_f32(rdram, bob_factor)) * v;
    o[0].y += b;
    if (!moving_still) {
        float phase = load(rdram, s, cs::bob_phase) + v;
        // One subtraction is enough because the step is at most 60: 350 plus 40 gives 390, which
        // becomes 30.
        if (phase >= 360.0f) phase -= 360.0f;
        store(rdram, s, cs::bob_phase, phase);
    }
    // Camera swing.
    bool swing = false;
    const vaddr camera = load(rdram, c, cr::camera);
    const bool camera_condition = camera != 0 && load(rdram, camera, camera_record::mode_flags) == aiming &&
                                  load(rdram, camera, camera_record::pitch) > -17.0f;
    if (camera_condition) {
        const float ex = load(rdram, camera, camera_record::eye[0]) + load(rdram, camera, camera_record::aim_side_x);
        const float ez = load(rdram, camera, camera_record::eye[2]) + load(rdram, camera, camera_record::aim_side_z);
        // The direction from the character to the camera's eye, shifted by 90 and wrapped, so 400
        // becomes 40.
        float a = fn::atan2f_positive(rdram, ctx, ex - load(rdram, c, cr::pos[0]), ez - load(rdram, c, cr::pos[2])) *
                      read_f32(rdram, camera_angle_factor) + 90.0f;
        if (a >= 360.0f) a -= 360.0f;
        // The heading is a 16-bit turn, so 16384 stands for 90 degrees.
        const float yaw = static_cast<float>(load(rdram, c, cr::heading)) * 360.0f / 65536.0f;
        float d = fn::angle_delta_deg(rdram, ctx, yaw, a);
        // A camera more than a quarter turn away from the heading leaves the chain alone.
        if (std::fabs(d) < 90.0f) {
            if (std::fabs(d) < 0.5f) d = 0.0f;
            d = std::clamp(d, -15.0f, 15.0f);
            d = d > 0.0f ? 23.0f : -23.0f;
            const float angle = load(rdram, s, cs::sway_angle);
            // Moves part of the way to the target on each update, so the chain swings over
            // smoothly when aiming begins.
            store(rdram, s, cs::sway_angle, angle + (d - angle) * read_f32(rdram, swing_smoothing));
            // Keeps the idle sway waiting for 60 ticks after the last update in which the camera
            // swung the chain.
            store(rdram, s, cs::sway_timer, 60);
            store(rdram, s, cs::sway_amplitude, 200.0f);
            swing = true;
        }
    }
    // Heading.
    const uint16_t anim = load(rdram, c, cr::anim_id);
    float h = load(rdram, c, cr::facing) * read_f32(rdram, facing_factor);
    if (anim == 290 || anim == 296 || anim == 297 || anim == 298) h -= read_f32(rdram, facing_correction);
    const float sh = sine(rdram, ctx, h), ch = cosine(rdram, ctx, h);
    Vec3 anchor = read_vec3(rdram, chain_anchor);
    const Vec3 p0 = point(rdram, s, 0);
    // In these animations the anchor is levelled with the root, so the first segment takes no
    // slope from the body. With a positive pitch the anchor goes one unit ahead along the heading,
    // which aims the segment backwards. The bob moves from point 0 to point 1.
    if (anim == 36 || anim == 34 || anim == 209) {
        anchor.y = p0.y;
        if (load(rdram, c, cr::pitch) > 0.0f) {
            anchor.x = p0.x + sh;
            anchor.z = p0.z + ch;
        }
        o[0].y -= b;
        o[1].y += b;
    } else if (load(rdram, c, cr::floor_dist) < 0.5f) {
        const float w = std::clamp(load(rdram, c, cr::speed), 0.0f, 30.0f);
        // Full lift at rest, fading out with speed: 0 gives 60, 10 gives 40, and 30 or more gives
        // 0.
        float lift = 60.0f - 2.0f * w;
        if (read_u8(rdram, character_frame::scene_running) == 1 && read_u8(rdram, scene_lift_byte) < 100) {
            lift = lift * static_cast<float>(read_u8(rdram, scene_lift_byte)) * read_f32(rdram, scene_lift_factor);
        }
        vaddr table = lift_default;
        if (alt_type) {
            table = lift_alt;
        } else if (anim == 27 || anim == 395) {
            table = lift_crouch;
            // This animation pair drops the bob and uses the full lift, replacing any scaling by
            // the scene above.
            for (Vec3& off : o) off.y = 0.0f;
            lift = 60.0f;
        }
        if (load(rdram, p, player_state::action_kind) == 59 && camera_condition) lift = 0.0f;
        for (uint32_t i = 0; i < 4; i++) o[i].y += lift * read_f32(rdram, table + 4 * i);
        // Sway belongs to a character standing on the ground with no speed at all.
        if (w == 0.0f) {
            // A wait of zero means the sway is running. The value is taken before the countdown,
            // so a wait that ends in this update starts its sway in the next one.
            bool swaying = load(rdram, s, cs::sway_timer) == 0;
            if (!swaying && !swing) {
                const int32_t left = load(rdram, s, cs::sway_timer) - static_cast<int32_t>(ticks);
                store(rdram, s, cs::sway_timer, left);
                if (left <= 0) {
                    store(rdram, s, cs::sway_angle, 0.0f);
                    // Picks the next sway: an amplitude from 0 to 99 and a speed from 10 to 19 in
                    // a random direction.
                    store(rdram, s, cs::sway_amplitude, static_cast<float>(random(rdram, ctx) % 100));
                    const float speed = static_cast<float>(random(rdram, ctx) % 10 + 10);
                    store(rdram, s, cs::sway_speed, (random(rdram, ctx) & 1) != 0 ? -speed : speed);
                    store(rdram, s, cs::sway_timer, 0);
                }
            }
            if (swaying || swing) {
                const float sway = sine(rdram, ctx, load(rdram, s, cs::sway_angle) * read_f32(rdram, sway_factor)) *
                                   load(rdram, s, cs::sway_amplitude);
                // (ch, -sh) is at right angles to the heading, so the sway goes sideways. It is
                // given to point 0 alone, and the later segments pick it up as they follow.
                o[0].x += ch * sway;
                o[0].z -= sh * sway;
                if (!moving_still && !swing) {
                    float angle = load(rdram, s, cs::sway_angle) + load(rdram, s, cs::sway_speed);
                    if (angle < -360.0f || angle > 360.0f) {
                        const float speed = load(rdram, s, cs::sway_speed);
                        // A full turn at speed above 15 halves speed and amplitude and goes round
                        // again. A speed of 30 drops to 15, and the next full turn ends the sway
                        // with a new random wait of up to 199 ticks.
                        if (std::fabs(speed) > 15.0f) {
                            store(rdram, s, cs::sway_speed, speed * 0.5f);
                            store(rdram, s, cs::sway_amplitude, load(rdram, s, cs::sway_amplitude) * 0.5f);
                            angle += angle > 0.0f ? -360.0f : 360.0f;
                        } else {
                            store(rdram, s, cs::sway_timer, random(rdram, ctx) % 200);
                        }
                    }
                    store(rdram, s, cs::sway_angle, angle);
                }
            }
        } else if (!moving_still) {
            // Moving refills the wait, so the idle sway returns after 200 ticks of standing still.
            store(rdram, s, cs::sway_timer, 200);
        }
    }
    write_vec3(rdram, chain_anchor, anchor);
    // The weight grows as the hold runs down: 30 left gives 0, 15 left gives 0.5.
    const float blend = mode == 2 ? static_cast<float>(hold_ticks - load(rdram, s, cs::hold)) / hold_ticks : 0.0f;
    const Vec3 k{load(rdram, c, cr::scale_x), load(rdram, c, cr::scale_y), load(rdram, c, cr::scale_x)};
    // Works from root to tip, because each segment continues the direction of the one before it
    // and reads the point that was just stored.
    for (uint32_t i = 0; i < 4; i++) {
        const Vec3 pi = point(rdram, s, i);
        const Vec3 base = pi + scaled(o[i], k);
        const Vec3 prev = i == 0 ? anchor : point(rdram, s, i - 1);
        // The wanted direction runs from the previous point through this one with its offset
        // added, so with no offset the chain tends to straighten out.
        const Vec3 n = unit(rdram, ctx, base - prev);
        const float length = read_f32(rdram, lengths + 4 * i);
        const Vec3 q = pi + scaled(n * length, k);
        Vec3 next = point(rdram, s, i + 1);
        if (!moving_still) {
            // With a factor of 0.25, a point 10 units from its target moves 2.5 in this update. A
            // reset uses 1 and lands on the target.
            const float fx = reset ? 1.0f : read_f32(rdram, follow_xz + 4 * i), fy = reset ? 1.0f : read_f32(rdram, follow_y + 4 * i);
            next = {next.x + (q.x - next.x) * fx, next.y + (q.y - next.y) * fy, next.z + (q.z - next.z) * fx};
        }
        Vec3 m = unit(rdram, ctx, next - pi);
        // The angle between the wanted direction and the one the follow step produced.
        const float bend = std::fabs(fn::acos_table_f(rdram, ctx, dot(n, m)) * read_f32(rdram, bend_factor));
        const float limit = read_f32(rdram, bend_limits + 4 * i);
        if (!moving_still && bend > limit) {
            // Pulls the point back by the share of the angle that is over the limit: a bend of 40
            // with a limit of 30 moves it a quarter of the way to the target. The bend is above
            // the limit here, so the quotient stays below 1 for positive limits.
            const float f = reset ? 1.0f : 1.0f - limit / bend;
            next = next + (q - next) * f;
        }
        // Following and pulling both change the distance between the points, so the direction is
        // taken anew and the segment set back to its length.
        m = unit(rdram, ctx, next - pi);
        set_point(rdram, s, i + 1, pi + scaled(m * length, k));
    }
    fn::char_chain_joints_build(rdram, ctx, slot, mode, blend, into(s));
}

namespace {
// Ties the five chain routines to their game addresses.
const GameFunction functions[] = {
    GAME_FUNC(char_chain_state_alloc, 0x1503B7C0, 0),
    GAME_FUNC(player_look_anim_flags, 0x1503B840, 0),
    GAME_FUNC(char_chain_allowed, 0x1503B95C, 0),
    GAME_FUNC(char_chain_update, 0x1503B9BC, 0),
    GAME_FUNC(char_chain_joints_build, 0x1503CB98, 0),
};
} // namespace

extern const FunctionTable joint_chain_functions = functions;

} // namespace game
