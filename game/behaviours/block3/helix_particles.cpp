/*
 * Spawns and runs particles that circle around a point gliding along a straight line, and plays an
 * ambient sound on certain surfaces. The spawn routine builds a template and a helix block on the
 * stack, then copies the block into the new particle, where the update, fade and message routines
 * read and change it. An emitter tied to a camera picks points on both sides of the view and feeds
 * them to the spawn routine, at a rate held as credit in its object. It may first ask a gate
 * routine from a table; a separate one-shot flag is set by one routine and consumed by another.
 */
#include <cmath>

#include "emitter_kit.h"
#include "game/hud/refusal_log.h"
#include "game/audio/listeners.h"
#include "game/audio/positioned_sounds.h"
#include "game/audio/sound_channels.h"
#include "game/behaviours/block3/ambient_emitters.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/vectors.h"
#include "game/gfx/matrix.h"
#include "game/effects/particles.h"
#include "game/hud/trig.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace ef = emitter_frame;
namespace hx = helix;
namespace ce = crossing_emitter;
using namespace block3_emitters;

constexpr vaddr player_record = 0x800CC2D0;
constexpr uint32_t record_surface = 0x184, camera_view = 0x23D, camera_yaw = 0x380;
// Below fade_near a fading particle is invisible and from fade_far on it is opaque; a sound starts
// only within sound_near of the eye.
constexpr float fade_near = 500.0f, fade_far = 1200.0f, sound_near = 200.0f;

RefusalLog crossing_log("view-crossing emitter with a gate or preset past its table, or an empty preset: nothing made");

double f64(uint8_t* rdram, vaddr a) { return std::bit_cast<double>(read_u64(rdram, a)); }

// The eye is requested with argument 0, not with a view number taken from the particle.
float distance_to_eye(uint8_t* rdram, recomp_context* ctx, vaddr particle) {
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, 0u)));
    const Vec3 p = read_vec3(rdram, particle + hx::position);
    return vec3_length_of(rdram, ctx, {p.x - eye.x, p.y - eye.y, p.z - eye.z});
}

// Truncates toward zero, keeps the low 16 bits and sign-extends them again: -5.7 becomes
// 0xFFFFFFFB, while 40000 wraps to -25536.
uint32_t s16_word(float f) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(trunc_w_s(f)))); }

} // namespace

// The particle's life is the path length times time_factor, and its velocity is the unit direction
// times speed. A caller that passes 1 / speed as time_factor therefore gets a particle that
// expires as its path reaches the end point. The random draws come from one sequence, so moving
// one changes the values all later fields receive.
RECOMP_FUNC void helix_particle_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr start = U32(ctx->r4), end = U32(ctx->r5);
    const uint32_t sprite = U32(ctx->r6) & 0xFF;
    const float speed = bits_float(ctx->r7), time_factor = arg_float(rdram, ctx, 4), size = arg_float(rdram, ctx, 5);
    const uint32_t fade = arg_word(rdram, ctx, 6) & 0xFF, sound = arg_word(rdram, ctx, 7);
    const uint32_t tag = arg_word(rdram, ctx, 8) & 0xFF, group = arg_word(rdram, ctx, 9);
    const Vec3 a = read_vec3(rdram, start), b = read_vec3(rdram, end);
    // One frame holds the template, the helix block behind it, then the direction and the length.
    // The two pieces are built here because the particle does not exist yet.
    StackFrame frame(rdram, ctx, particle_template::size + 4 + hx::block_size + 24);
    const vaddr block = frame.at(particle_template::size + 4), dir = block + hx::block_size, length = dir + 12;
    write_vec3(rdram, dir, {b.x - a.x, b.y - a.y, b.z - a.z});
    // A direction that cannot be normalized ends the spawn before any random number is drawn.
    if (U32(fn::vec3_normalize(rdram, ctx, ptr(dir), into(dir), into(length), nullptr)) == 0) return;
    const Vec3 u = read_vec3(rdram, dir);
    // The helix block, with the particle's offsets less 0x170.
    const Block h(rdram, block, hx::block_size);
    // A path of 400 with a time_factor of 0.125 gives a life of 50. The second field is the moving
    // centre of the circle, which begins at the start point.
    h.f(0x00, read_f32(rdram, length) * time_factor).v3(0x04, a);
    h.f(0x10, draw_unit(rdram, ctx) * f32(rdram, 0x800A1A64));
    float rate = draw_unit(rdram, ctx) * f32(rdram, 0x800A1A68) + f32(rdram, 0x800A1A6C);
    // A coin toss reverses the turning rate, so particles wind in both directions.
    if (draw_u32(rdram, ctx) & 1) rate = -rate;
    // The last draw is the radius: 0.5 gives 0.5 * 21 + 13 = 23.5.
    h.f(0x14, rate).f(0x20, draw_unit(rdram, ctx) * 21.0f + 13.0f);
    // Picks the heading of the upright plane the circle lies in. Its cosine and sine are stored
    // once so that the update need not compute them per frame.
    const float plane = draw_unit(rdram, ctx) * f32(rdram, 0x800A1A70);
    h.f(0x18, fn::cosf(rdram, ctx, plane)).f(0x1C, fn::sinf(rdram, ctx, plane));
    // The muted bit is left clear here; helix_particle_message is what sets it.
    h.u8(0x24, (fade != 0 ? hx::fade : 0) | (sound != 0 ? hx::with_sound : 0));
    const Block t(rdram, frame.at(0), particle_template::size + 4);
    t.f(0x00, 1.0f).f(0x04, 1.0f).f(0x08, size).f(0x0C, size);
    for (uint32_t i = 0; i < 3; i++) t.f(0x10 + 4 * i, draw_unit(rdram, ctx) * 360.0f);
    t.f(0x1C, 1.0f).f(0x20, 1.0f).f(0x24, 1.0f).v3(0x28, a).v3(0x34, {u.x * speed, u.y * speed, u.z * speed});
    t.f(0x40, draw_unit(rdram, ctx) * f32(rdram, 0x800A1A74) + f32(rdram, 0x800A1A78));
    t.f(0x48, draw_unit(rdram, ctx) * f32(rdram, 0x800A1A7C) + f32(rdram, 0x800A1A80));
    t.u32(0x50, 0x00014900).u16(0x54, 300).u16(0x56, static_cast<int32_t>(sprite)).u8(0x58, 8).u8(0x60, 255);
    // The sound number is cut to 16 bits because helix_particle_fade_sound keeps the playing
    // handle in the upper half of its word, where zero means nothing has started.
    t.u8(0x61, hx::motion_routine).u8(0x62, 7).bytes(0x68, {2, 255, 2}).u16(0x72, 1).u16(0x74, 255).u32(0x78, sound & 0xFFFF);
    // The particle is requested with hx::block_size extra bytes, and the block lands from the life
    // field onward. A zero result means no particle, so the copy is skipped.
    const vaddr p = U32(fn::particle_spawn(rdram, ctx, ptr(t.at), 3u, 255u, nullptr, hx::block_size, tag, group));
    if (p != 0) fn::memcpy(rdram, ctx, into(p + hx::life.offset), ptr(block), hx::block_size);
}

// Advances the centre along the path and places the particle on its circle around it. The result
// is 0 once life is used up, with position and rotation left as they were, and 1 otherwise.
RECOMP_FUNC void helix_particle_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const float t = frame_time(rdram);
    const float life = load(rdram, p, hx::life) - t;
    store(rdram, p, hx::life, life);
    ctx->r2 = 0;
    if (life <= 0.0f) return;
    StackFrame frame(rdram, ctx, 8);
    const float angle = load(rdram, p, hx::angle), radius = load(rdram, p, hx::radius);
    fn::polar_to_xz_rad(rdram, ctx, angle, radius, into(frame.at(0)), into(frame.at(4)));
    const float px = read_f32(rdram, frame.at(0)), pz = read_f32(rdram, frame.at(4));
    // The next angle is stored after the offset was computed from the old one, so the first update
    // shows the angle chosen at spawn.
    store(rdram, p, hx::angle, angle + load(rdram, p, hx::rate) * t);
    const Vec3 v = read_vec3(rdram, p + hx::velocity);
    Vec3 path = read_vec3(rdram, p + hx::path);
    path = {path.x + v.x * t, path.y + v.y * t, path.z + v.z * t};
    // The centre is stored apart from the drawn position; adding the circle offset to the centre
    // itself would make the path drift.
    write_vec3(rdram, p + hx::path, path);
    // The first polar component runs horizontally along the plane's heading and the second goes
    // straight up. With plane_cos 1 and plane_sin 0, offsets 3 and 4 move the particle by 3 in x
    // and 4 in y. The plane stays upright whatever the direction of the path.
    write_vec3(rdram, p + hx::position,
               {path.x + px * load(rdram, p, hx::plane_cos), path.y + pz, path.z - px * load(rdram, p, hx::plane_sin)});
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr r = p + hx::rotation + 4 * i;
        write_f32(rdram, r, read_f32(rdram, r) + read_f32(rdram, p + hx::spin + 4 * i) * t);
    }
    ctx->r2 = 1;
}

// Sets alpha from the distance to the eye and starts or moves the particle's sound. The result is
// 1 on all paths, so this routine never signals an end.
RECOMP_FUNC void helix_particle_fade_sound(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint8_t flags = load(rdram, p, hx::flags);
    ctx->r2 = 1;
    // Leaves before the distance is worked out when neither feature is wanted, as with the
    // particles from view_crossing_emitter_update.
    if ((flags & (hx::fade | hx::with_sound)) == 0) return;
    const float d = distance_to_eye(rdram, ctx, p);
    if (flags & hx::fade) {
        uint32_t alpha = 255;
        if (d < fade_near) {
            alpha = 0;
        } else if (d < fade_far) {
            // Alpha climbs with distance from 500, so a particle vanishes as it nears the eye. The
            // two factors are doubles in game memory, and the product is truncated.
            const double a = (static_cast<double>(d) - fade_near) * f64(rdram, 0x800A1A88) * f64(rdram, 0x800A1A90);
            alpha = truncation_to_unsigned(a);
        }
        store(rdram, p, hx::alpha, static_cast<uint8_t>(alpha));
    }
    if ((flags & hx::with_sound) != 0 && (flags & hx::muted) == 0) {
        const uint32_t word = load(rdram, p, hx::sound);
        const Vec3 pos = read_vec3(rdram, p + hx::position);
        // An upper half that is not zero is the handle of a sound already started. From then on
        // the sound follows the particle at any distance, as the 200 limit applies to starting
        // alone.
        if ((word >> 16) != 0) {
            fn::sound_update_pan(rdram, ctx, word >> 16, s16_word(pos.x), s16_word(pos.y), s16_word(pos.z));
        } else if (d < sound_near) {
            // The volume falls between 0x4000 and 0x7FFF.
            const uint32_t volume = 0x4000 + (draw_u32(rdram, ctx) & 0x3FFF);
            const uint32_t handle = U32(fn::sound_play_3d(rdram, ctx, word & 0xFFFF, volume, 0u, 0u, 0xFFFFFFFFu,
                                                          static_cast<uint32_t>(trunc_w_s(pos.x)),
                                                          static_cast<uint32_t>(trunc_w_s(pos.y)),
                                                          static_cast<uint32_t>(trunc_w_s(pos.z)), 10000u, 20000u));
            // The upper half is known to be zero here, so the OR stores the handle cleanly beside
            // the sound number. A handle of 0 leaves the word unchanged, and the next call within
            // range tries again.
            store(rdram, p, hx::sound, word | (handle << 16));
        }
    }
    ctx->r2 = 1;
}

// Code 78 clears the motion byte, turns on distance fading even for a particle spawned without it,
// and mutes it, which blocks both starting a sound and moving one. Code 79 destroys the particle;
// other codes do nothing.
RECOMP_FUNC void helix_particle_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (code == 78) {
        store(rdram, p, hx::motion, uint8_t{0});
        store(rdram, p, hx::flags, static_cast<uint8_t>(load(rdram, p, hx::flags) | hx::fade | hx::muted));
    } else if (code == 79) {
        fn::object_destroy(rdram, ctx, into(p));
    }
}

// Creates the emitter object with 12 bytes of payload. The gate is stored as a signed byte, so 255
// reads back as -1, meaning no gate. Neither index is checked here; the update does that before
// using them.
RECOMP_FUNC void view_crossing_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr camera = U32(ctx->r4);
    const uint32_t gate = U32(ctx->r5) & 0xFF, preset = U32(ctx->r6) & 0xFF;
    const uint32_t tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{ce::update_handler},
                                                0xFFFFFFFFu, 0u, 0u, 12u, tag, group));
    if (o == 0) return;
    zero_words(rdram, o + 0x28, 3);
    store(rdram, o, ce::camera, camera);
    store(rdram, o, ce::credit, 0.0f);
    store(rdram, o, ce::gate, static_cast<int8_t>(gate));
    store(rdram, o, ce::preset, static_cast<uint8_t>(preset));
}

RECOMP_FUNC void view_crossing_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int8_t gate = load(rdram, o, ce::gate);
    const uint32_t preset = load(rdram, o, ce::preset);
    const vaddr q = ce::presets + ce::preset_size * preset;
    const bool gate_ok = gate == -1 || (gate >= 0 && static_cast<uint32_t>(gate) < ce::gate_count);
    // Both indexes must be inside their tables before anything is read through them. The preset's
    // first byte is its item count, and a zero there would make the later remainder divide by
    // zero.
    if (!gate_ok || preset >= ce::preset_count || read_u8(rdram, q) == 0) return crossing_log.report();
    if (gate != -1) {
        // The gate routine receives the emitter object. While it returns 0, or its table entry is
        // empty, no credit is gained.
        const vaddr routine = read_u32(rdram, ce::gate_routines + 4 * static_cast<uint32_t>(gate));
        if (routine == 0 || U32(call_address(rdram, ctx, routine, o)) == 0) return;
    }
    const float rate = f32(rdram, 0x800A1A98) + draw_unit(rdram, ctx) * f32(rdram, 0x800A1A9C);
    // The loop below makes a particle before it asks spend for another, so it may be entered only
    // when gain has returned true.
    if (!gain(rdram, o + ce::credit.offset, rate)) return;
    const vaddr camera = load(rdram, o, ce::camera);
    const Vec3 eye =
        read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, uint32_t{read_u8(rdram, camera + camera_view)})));
    // Turns the yaw half round and converts it to the angle unit of polar_to_xz. The two sides lie
    // 21 units either way: a value of 128 gives 149 and 107.
    const int32_t a = trunc_w_s((read_f32(rdram, camera + camera_yaw) + 180.0f) * f32(rdram, 0x800A1AA0));
    const auto side_a = static_cast<int16_t>(a + 21), side_b = static_cast<int16_t>(a - 21);
    const uint32_t count = read_u8(rdram, q);
    const vaddr items = read_u32(rdram, q + 4), factors = read_u32(rdram, q + 8);
    StackFrame frame(rdram, ctx, 32);
    const vaddr first = frame.at(0), second = frame.at(12), xz = frame.at(24);
    // Picks a point around the eye at the given angle. The radius starts at 254, and the height is
    // offset from the eye by -133 to 79; a draw of 0.5 gives -27.
    const auto point = [&](int16_t angle, vaddr out) {
        const float radius = draw_unit(rdram, ctx) * f32(rdram, 0x800A1AA4) + 254.0f;
        fn::polar_to_xz(rdram, ctx, static_cast<uint32_t>(int32_t{angle}), radius, into(xz), into(xz + 4));
        const float y = draw_unit(rdram, ctx) * 212.0f - 133.0f;
        write_vec3(rdram, out, {eye.x + read_f32(rdram, xz), eye.y + y, eye.z + read_f32(rdram, xz + 4)});
    };
    do {
        point(side_a, first);
        point(side_b, second);
        vaddr from = first, to = second;
        // Swapping the ends at random makes particles cross the view in both directions.
        if (draw_u32(rdram, ctx) & 1) std::swap(from, to);
        const uint32_t i = draw_u32(rdram, ctx) % count;
        const float speed = draw_unit(rdram, ctx) * 10.0f + 5.0f;
        const float base = f32(rdram, 0x800A1AA8);
        // The sum yields one to two times the base, which is then scaled by the factor of the
        // chosen item; a draw of 0.5 gives 1.5 times the base.
        const float size = (draw_unit(rdram, ctx) * base + base) * read_f32(rdram, factors + 4 * i);
        // Items are two bytes long and the second is the sprite number. With 1 / speed as time
        // factor, a path of 400 at speed 8 lives 50 and covers 8 * 50 = 400. Fade and sound are
        // both passed as 0.
        fn::helix_particle_spawn(rdram, ctx, ptr(from), ptr(to), uint32_t{read_u8(rdram, items + 2 * i + 1)}, speed,
                                 1.0f / speed, size, 0u, 0u, tag_of(rdram, o), group_of(rdram, o));
    } while (spend(rdram, o + ce::credit.offset));
}

RECOMP_FUNC void crossing_gate_open(uint8_t* rdram, recomp_context* ctx) {
    (void)ctx;
    write_u8(rdram, ce::crossing_gate, 1);
}

// Returns 1 once after the gate was opened and clears it, so several openings before a take count
// as one.
RECOMP_FUNC void crossing_gate_take(uint8_t* rdram, recomp_context* ctx) {
    const bool open = read_u8(rdram, ce::crossing_gate) != 0;
    if (open) write_u8(rdram, ce::crossing_gate, 0);
    ctx->r2 = open ? 1 : 0;
}

// Runs for surface kinds 3 and 4, read from the low five bits of the player's surface word. On
// other kinds the timer keeps its value and resumes later.
RECOMP_FUNC void surface_ambient_sound_update(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t kind = read_u32(rdram, player_record + record_surface) & 0x1F;
    if (kind != 3 && kind != 4) return;
    const uint32_t timer = read_u8(rdram, ce::surface_sound_timer);
    const int32_t ticks = read_s32(rdram, ef::frame_ticks);
    // A timer of 5 with 2 ticks drops to 3, while a timer of 2 with 2 ticks is due and falls
    // through to the sound.
    if (ticks < static_cast<int32_t>(timer)) {
        // The timer stands still in a cutscene.
        if (read_u8(rdram, ef::cutscene_flag) != 1) write_u8(rdram, ce::surface_sound_timer, static_cast<uint8_t>(timer - ticks));
        return;
    }
    // The new wait is 192 to 255 ticks, which just fits the byte it is stored in.
    write_u8(rdram, ce::surface_sound_timer, static_cast<uint8_t>(192 + (draw_u32(rdram, ctx) & 63)));
    const uint32_t pan = 32 + (draw_u32(rdram, ctx) & 63);
    fn::sound_play(rdram, ctx, 15u, 18000u, pan, 0u, 0u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(helix_particle_spawn, 0x150F4570, 0),
    GAME_FUNC(helix_particle_update, 0x150F48D0, 0),
    GAME_FUNC(helix_particle_fade_sound, 0x150F4A38, 0),
    GAME_FUNC(helix_particle_message, 0x150F4CFC, 0),
    GAME_FUNC(view_crossing_emitter_create, 0x150F4D5C, 0),
    GAME_FUNC(view_crossing_emitter_update, 0x150F4DEC, 0),
    GAME_FUNC(crossing_gate_open, 0x150F51A0, 0),
    GAME_FUNC(crossing_gate_take, 0x150F51BC, 0),
    GAME_FUNC(surface_ambient_sound_update, 0x150F51E8, 0),
};
} // namespace

extern const FunctionTable helix_particle_functions = functions;

} // namespace game
