/*
 * Updates three kinds of set piece: a lift that runs to a target height and rocks while it rests,
 * a piece whose offset follows a character's animation, and a piece that turns once and stops. The
 * lift derives a new height and new angles from its record, then writes the moved vertices into
 * the current frame's buffer. The lift and the swinging piece also write into the record after
 * their own, so that neighbour has to exist. State 3 marks a lift that has arrived and a turning
 * piece that is done.
 */
#include <cmath>

#include "game/behaviours/block1/level_objects.h"
#include "game/frame.h"
#include "game/gfx/dbobj.h"
#include "game/setpieces/handler_fields.h"
#include "game/tables.h"
#include "game/audio/sound_channels.h"
#include "game/characters/character_life.h"
#include "game/characters/character_services.h"
#include "game/characters/placements.h"
#include "game/gfx/matrix.h"
#include "game/hud/trig.h"
#include "game/setpieces/boards.h"
#include "game/setpieces/hatches.h"
#include "game/setpieces/tex_scroll.h"
#include "game/hud/matrices.h"

namespace game {

namespace {

namespace ld = level_object_data;
using setpieces::Object;

// Fields of the lift and of the record that follows it in the table.
constexpr uint32_t target = 0x3C, height = 0x7C, bob_phase = 0x80, speed = 0x84;
constexpr uint32_t next = dbobj::size;
// The tilt and the handle are the same word of the following record: the lift stores a float in
// it, the swinging piece a handle that is zero until it has been made.
constexpr uint32_t next_target = next + 0x3C, next_tilt = next + 0x84, next_handle = next + 0x84;
constexpr uint32_t swing_offset = next + 0x08;
constexpr uint32_t go_flag = 0x04;

float datum(uint8_t* rdram, vaddr base, uint32_t i) { return read_f32(rdram, base + 4 * i); }

float sine(uint8_t* rdram, recomp_context* ctx, float a) { return fn::sinf(rdram, ctx, a); }
float cosine(uint8_t* rdram, recomp_context* ctx, float a) { return fn::cosf(rdram, ctx, a); }

void sound(uint8_t* rdram, recomp_context* ctx, const Object& o, int32_t id, uint32_t volume, uint32_t near,
           uint32_t far, uint32_t flags) {
    fn::object_sound_update(rdram, ctx, into(o.at), U32(id), volume, near, far, flags);
}

// Any cutscene but the first holds the set pieces.
bool held_by_cutscene(uint8_t* rdram) {
    return read_u8(rdram, ld::cutscene_flag) != 0 && read_u8(rdram, ld::cutscene_number) != 1;
}

// The piece's vertices for this frame's buffer: lifted by h in its own
// frame, then rotated, scaled and placed.
void rebuild_vertices(uint8_t* rdram, recomp_context* ctx, const Object& o, float h) {
    // Room for three 64-byte matrices, then 16 bytes where the transformed point comes back as
    // three floats.
    StackFrame frame(rdram, ctx, 3 * 64 + 16);
    const vaddr t = frame.at(0), r = frame.at(64), m = frame.at(128), out = frame.at(192);
    fn::mtx_translate(rdram, ctx, into(t), 0.0f, h, 0.0f);
    const auto angle = [&](uint32_t k) { return read_f32(rdram, o.at + dbobj::angles + 4 * k); };
    const auto scale = [&](uint32_t k) { return read_f32(rdram, o.at + dbobj::scale + 4 * k); };
    const auto pos = [&](uint32_t k) { return static_cast<float>(o.s16(dbobj::pos + 2 * k)); };
    fn::mtx_rotate_scale_translate(rdram, ctx, into(r), angle(0), angle(1), angle(2), scale(0), scale(1), scale(2),
                                   pos(0), pos(1), pos(2));
    fn::mtx_mul(rdram, ctx, ptr(t), ptr(r), into(m));
    const vaddr source = o.u32(dbobj::source_vertices);
    // The low bit of the frame parity picks one of two buffers. Positions are computed afresh from
    // the source vertices, so rounding does not build up from frame to frame.
    const vaddr buffer = o.u32(dbobj::vertex_buffers + 4 * (read_u8(rdram, ld::frame_parity) & 1));
    const uint32_t count = read_u16(rdram, o.at + dbobj::vertex_count);
    for (uint32_t i = 0; i < count; i++) {
        float p[3];
        for (uint32_t k = 0; k < 3; k++) p[k] = static_cast<float>(read_s16(rdram, source + 16 * i + 2 * k));
        fn::mtx_xform_point(rdram, ctx, ptr(m), p[0], p[1], p[2], into(out), into(out + 4), into(out + 8));
        for (uint32_t k = 0; k < 3; k++) {
            // Vertices lie 16 bytes apart and just the first three halfwords, the position, are
            // written; the other ten bytes keep what the buffer already held.
            write_u16(rdram, buffer + 16 * i + 2 * k, static_cast<uint16_t>(setpieces::trunc(read_f32(rdram, out + 4 * k))));
        }
    }
}

// Takes one step towards the target, where d is the distance still to go and h is updated in place
// for the caller to draw with. Speed changes before the distance test, so the test uses the new
// speed.
void lift_move(uint8_t* rdram, recomp_context* ctx, const Object& o, float& h, float d) {
    float v = o.f32(speed);
    const float dt = read_f32(rdram, ld::frame_time);
    if (d < 0.0f) {
        // From rest the fall gains 5 per update and stops gaining at -60; the rise below gains 0.5
        // and stops at 6.
        if (v > -60.0f) v -= 5.0f;
    } else {
        if (v < 6.0f) v += 0.5f;
        sound(rdram, ctx, o, 185, 32000, 500, 2000, 1);
    }
    // With d = -100 and v = -30 the lift moves on by v times the frame time. With d = -40 and v =
    // -45 the step would reach past the goal, so the height is set to the target instead.
    if (std::fabs(v) < std::fabs(d)) {
        h += v * dt;
        o.f32(next_tilt, v < -25.0f ? -10.0f : v * datum(rdram, ld::lift_floats, 3));
        o.state(2);
        o.u32(next_target, 32000);
        if (read_u16(rdram, o.at + dbobj::sound) == 0) sound(rdram, ctx, o, 185, 16000, 1000, 4000, 0);
        fn::dbobj_sounds_retune(rdram, ctx, ptr(o.at), 16000, U32(setpieces::trunc(v * 500.0f)));
    } else {
        // The same int-to-float conversion as in dbobj_lift_update, so the next update finds a
        // distance of exactly 0 and treats the lift as resting.
        h = static_cast<float>(o.s32(target));
        // Only a lift that arrives going down lowers this value; after a rise it stays at the
        // 32000 set on the way.
        if (v < 0.0f) o.u32(next_target, 128);
        o.f32(next_tilt, 0.0f);
        o.state(3);
        sound(rdram, ctx, o, -1, 0, 0, 0, 0);
    }
    o.f32(speed, v);
    o.f32(height, h);
}

// The three angles each move the fraction w of the way to their goal.
void rock(uint8_t* rdram, recomp_context* ctx, const Object& o, float a, float w) {
    // With a = 0 all three goals are 0, so a moving lift eases back to level. If w were 0.25, an
    // angle of 8 would become 6, then 4.5.
    const float p = o.f32(bob_phase);
    const float goals[3] = {3.0f * a * sine(rdram, ctx, p),
                            4.0f * a * sine(rdram, ctx, p * datum(rdram, ld::lift_floats, 4)),
                            3.0f * a * cosine(rdram, ctx, p)};
    for (uint32_t k = 0; k < 3; k++) {
        const float angle = o.f32(dbobj::angles + 4 * k);
        o.f32(dbobj::angles + 4 * k, angle + (goals[k] - angle) * w);
    }
}

} // namespace

RECOMP_FUNC void dbobj_lift_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    const float k0 = datum(rdram, ld::lift_floats, 0);
    float h = o.f32(height), a = 0.0f, w = k0;
    // On a room's first frame the lift is put at its target at once, with no travel and no sound
    // of moving.
    if (read_u8(rdram, ld::room_first_frame) != 0) {
        h = static_cast<float>(o.s32(target));
        o.f32(height, h);
    }
    if (held_by_cutscene(rdram)) {
        // A held lift is still drawn, at height 0, while its stored height, speed and angles stay
        // as they were.
        rebuild_vertices(rdram, ctx, o, 0.0f);
        return;
    }
    const float d = static_cast<float>(o.s32(target)) - h;
    if (d == 0.0f) {
        o.f32(speed, 0.0f);
        o.f32(bob_phase, o.f32(bob_phase) + k0);
        // The rocking grows with h divided by a float from the data; a height of minus that float
        // gives 0, and the clamp below keeps lower ones from rocking in reverse.
        a = (h / datum(rdram, ld::lift_floats, 1) + 1.0f) * read_f32(rdram, ld::frame_time);
        if (a < 0.0f) a = 0.0f;
        sound(rdram, ctx, o, -1, 32000, 500, 2000, 0);
    } else {
        w = datum(rdram, ld::lift_floats, 2);
        o.f32(bob_phase, 0.0f);
        lift_move(rdram, ctx, o, h, d);
    }
    rock(rdram, ctx, o, a, w);
    rebuild_vertices(rdram, ctx, o, h);
}

namespace {

// Character 20 exists afterwards when its placement could spawn it.
vaddr ensure_character(uint8_t* rdram, recomp_context* ctx, vaddr c) {
    // An existing character is returned as it is. Otherwise byte 2 of its 48-byte placement record
    // is cleared before the spawn attempt, and a new lookup gives the result, which can still be
    // 0.
    if (c != 0) return c;
    const int32_t i = S32(fn::room_placement_index(rdram, ctx, ld::swing_character));
    if (i < 0) return 0;
    write_u8(rdram, read_u32(rdram, ld::room_placements) + 48 * U32(i) + 2, 0);
    fn::room_placement_try_spawn(rdram, ctx, U32(i), 0u);
    return U32(fn::char_lookup(rdram, ctx, ld::swing_character));
}

// Does nothing when the move is already set, so calling it on every update does not keep clearing
// the word at 0x218.
void give_move(uint8_t* rdram, vaddr c, uint32_t move) {
    if (c == 0 || read_u8(rdram, c + 0x232) == move) return;
    write_u8(rdram, c + 0x232, static_cast<uint8_t>(move));
    write_u32(rdram, c + 0x218, 0);
}

} // namespace

RECOMP_FUNC void dbobj_swing_char_sync(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (read_u8(rdram, ld::cutscene_flag) == 1 && read_u8(rdram, ld::cutscene_number) != 1) return;
    fn::level_group_setpiece(rdram, ctx, into(o.at));
    // Made once, on the first update that finds no handle; a result of 0 would lead to another
    // attempt next time.
    if (o.u32(next_handle) == 0) {
        o.u32(next_handle, U32(fn::tex_scroll_add_dbobj(rdram, ctx, ptr(o.at), read_u32(rdram, ld::swing_event_word), 1,
                                                        U32(-1), 0, 0, U32(-8))));
    }
    vaddr c = U32(fn::char_lookup(rdram, ctx, ld::swing_character));
    float t = 0.0f;
    if (c != 0) {
        const vaddr anim = read_u32(rdram, c + 0x2D0);
        // Progress reaches 1 two units before the end: 30 of 42 gives 30 / 40 = 0.75. Without a
        // character or animation it stays 0.
        if (anim != 0) t = read_f32(rdram, anim + 0x08) / (read_f32(rdram, anim + 0x18) - 2.0f);
    }
    o.f32(swing_offset, 0.0f);
    const vaddr f = ld::swing_floats;
    switch (o.state()) {
    case 2:
        if (t <= 0.75f) o.f32(swing_offset, -10.0f * sine(rdram, ctx, t * datum(rdram, f, 0) * datum(rdram, f, 1)));
        give_move(rdram, ensure_character(rdram, ctx, c), 2);
        break;
    case 3:
        if (c != 0 && t >= 1.0f) fn::char_remove(rdram, ctx, into(c), 0);
        break;
    case 0:
        // The sine's argument is 0 at t = 1, so the offset has returned to 0 when the character is
        // removed.
        if (t >= 0.25f) o.f32(swing_offset, 10.0f * sine(rdram, ctx, t * datum(rdram, f, 2) - datum(rdram, f, 2)));
        if (c != 0 && t >= 1.0f) fn::char_remove(rdram, ctx, into(c), 0);
        break;
    default:
        if (t >= 0.25f) o.f32(swing_offset, 10.0f * sine(rdram, ctx, t * datum(rdram, f, 3) - datum(rdram, f, 3)));
        give_move(rdram, ensure_character(rdram, ctx, c), 3);
        break;
    }
}

RECOMP_FUNC void dbobj_turn_once_update(uint8_t* rdram, recomp_context* ctx) {
    const Object o{rdram, U32(ctx->r4)};
    if (o.state() == 3) return;
    fn::setpiece_sound_loop(rdram, ctx, into(o.at), 1, 1580, 500.0f);
    // Here the slot named speed holds the angle turned so far.
    float angle = o.f32(speed);
    if ((o.u8(dbobj::collision_flags) & go_flag) != 0) {
        angle += o.f32(0x64);
    } else if (angle > 270.0f) {
        // Without the go flag the piece waits at 270. Once the flag is set, a step of 4 takes it
        // from 270 to 358 and then 362, which ends the turn.
        angle = 270.0f;
    }
    o.f32(speed, angle);
    if (angle > 360.0f) {
        o.state(3);
        o.f32(0x64, 0.0f);
        // The loop call above has already run in this update, so the sound is stopped after it;
        // later updates return at the state test and do not start it again.
        fn::sound_stop(rdram, ctx, read_u16(rdram, o.at + dbobj::sound));
        write_u16(rdram, o.at + dbobj::sound, 0);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dbobj_turn_once_update, 0x150BE210, 216),
    GAME_FUNC(dbobj_lift_update, 0x150BF21C, 1348),
    GAME_FUNC(dbobj_swing_char_sync, 0x150BF760, 796),
};
} // namespace

extern const FunctionTable lift_setpiece_functions = functions;

} // namespace game
