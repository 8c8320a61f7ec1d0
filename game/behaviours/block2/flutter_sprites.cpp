/*
 * Keeps sprites fluttering down through the scene. The emitter update turns a rate into bursts
 * placed on a circle, skips directions outside a window round the camera's back, and passes each
 * burst to sprite_piece_burst as a block of ranges. The spawner builds one sprite from a parameter
 * block and gives it a tail with velocity, spin and sway. The motion update advances that tail,
 * and the vertex routine turns the result into a quad for one view. These last two must agree that
 * sway counts only while the vertical velocity is negative.
 */
#include <cmath>

#include "game/behaviours/block2/ambient_effects.h"
#include "game/behaviours/common/random.h"
#include "game/camera/camera_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/trig.h"
#include "game/behaviours/common/angles.h"

namespace game {

namespace {

namespace af = ambient_frame;
namespace fe = flutter_emitter;
namespace ft = flutter_tail;
namespace fs = flutter_sprite;

// Game-data constants of the emitter, the sprites' spins and their sway.
constexpr vaddr spin_constants = 0x800A0710;  // nine floats: A1, B1, C1, A2, ...
constexpr vaddr sway_growth_scale = 0x800A0734, phase_rate_a = 0x800A0738, phase_rate_b = 0x800A073C;
constexpr vaddr amplitude_a = 0x800A0740, amplitude_b = 0x800A0744, amplitude_scale = 0x800A0748;
constexpr vaddr sway_pitch = 0x800A074C, phase_wrap = 0x800A0750, rate_scale = 0x800A0754;
constexpr vaddr damping = 0x800A0758, terminal_speed = 0x800A075C;
constexpr vaddr radius_base = 0x800A0760, radius_spread = 0x800A0768;  // doubles
constexpr vaddr yaw_spread = 0x800A0770, camera_scale = 0x800A0774, window = 0x800A0778;
constexpr vaddr height_spread = 0x800A077C, height_base = 0x800A0780, size_spread = 0x800A0784;
constexpr vaddr yaw_add = 0x800A0788, yaw_sub = 0x800A078C, yaw_to_bytes = 0x800A0790;
constexpr vaddr speed_base = 0x800A0794, speed_spread = 0x800A0798, gravity_base = 0x800A079C;
constexpr vaddr gravity_spread = 0x800A07A0, level_scale = 0x800A07A4;

// FlutterBurstParams, as the burst routine hands one to the spawner.
namespace fp {
// The colour is four bytes: the spawner puts the first three in the template's colour and the
// fourth at its byte 0x44.
inline constexpr uint32_t position = 0x00, velocity = 0x0C, colour = 0x20;
inline constexpr RecordField<float> damping{0x18}, gravity{0x1C}, width{0x28}, height{0x2C}, terminal{0x30};
inline constexpr RecordField<uint32_t> life{0x24};
} // namespace fp


float f32(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
// Reinterprets the 64 stored bits without converting them, as the two radius constants are
// doubles.
double f64(uint8_t* rdram, vaddr a) { return std::bit_cast<double>(read_u64(rdram, a)); }

// Clears the whole block first, so fields not set here reach the burst as zero. Speed and gravity
// go in as a base followed by its spread, while damping and terminal speed are single values.
void fill_ranges(uint8_t* rdram, vaddr d, const Vec3& position, int16_t yaw_base) {
    zero_words(rdram, d, fe::ranges_size / 4);
    write_u32(rdram, d + 0x00, 15);
    write_u32(rdram, d + 0x04, 20);
    write_vec3(rdram, d + 0x08, position);
    write_u16(rdram, d + 0x14, static_cast<uint16_t>(yaw_base));
    write_u16(rdram, d + 0x16, 12);
    write_u16(rdram, d + 0x18, static_cast<uint16_t>(-23));
    write_u16(rdram, d + 0x1A, 6);
    write_f32(rdram, d + 0x1C, f32(rdram, speed_base));
    write_f32(rdram, d + 0x20, f32(rdram, speed_spread));
    write_f32(rdram, d + 0x24, f32(rdram, damping));
    write_f32(rdram, d + 0x28, f32(rdram, gravity_base));
    write_f32(rdram, d + 0x2C, f32(rdram, gravity_spread));
    write_u8(rdram, d + 0x30, 0);
    write_u16(rdram, d + 0x32, 550);
    write_u16(rdram, d + 0x34, 0);
    write_f32(rdram, d + 0x38, 15.0f);
    write_f32(rdram, d + 0x3C, 15.0f);
    write_f32(rdram, d + 0x40, f32(rdram, size_spread));
    write_f32(rdram, d + 0x44, f32(rdram, size_spread));
    write_f32(rdram, d + 0x48, f32(rdram, terminal_speed));
}

// The camera's backward yaw, in the emitter's yaw units.
float camera_back_yaw(uint8_t* rdram) {
    const uint32_t view = read_u32(rdram, af::current_view_index);
    // The loops below bring the angle into 0 to 360 before scaling: a view yaw of 90 gives -90,
    // then 270.
    float c = load(rdram, camera_of_view(rdram, view), camera_record::view_yaw) - 180.0f;
    while (c > 360.0f) c -= 360.0f;
    while (c < 0.0f) c += 360.0f;
    return c * f32(rdram, camera_scale);
}

// Places one burst at the given yaw. A single draw sets both height and radius, so the two rise
// and fall together instead of varying apart. The emitter supplies only the two bytes passed on
// with the burst; its position is not used.
void flutter_burst(uint8_t* rdram, recomp_context* ctx, vaddr emitter, float yaw) {
    const float u = draw_unit(rdram, ctx);
    const float height = u * f32(rdram, height_spread) + f32(rdram, height_base) + 500.0f;
    const auto radius = static_cast<float>(u * f64(rdram, radius_spread) + f64(rdram, radius_base));
    StackFrame frame(rdram, ctx, fe::ranges_size + 8);
    const vaddr d = frame.at(0), xz = frame.at(fe::ranges_size);
    fn::polar_to_xz_rad(rdram, ctx, yaw, radius, into(xz), into(xz + 4));
    // Turns the burst's yaw, offset by two constants, into the whole-number angle the range block
    // holds, truncated toward zero.
    const auto yaw_base = static_cast<int16_t>(
        trunc_w_s((yaw + f32(rdram, yaw_add) - f32(rdram, yaw_sub)) * f32(rdram, yaw_to_bytes)));
    fill_ranges(rdram, d, {read_f32(rdram, xz), height, read_f32(rdram, xz + 4)}, yaw_base);
    fn::sprite_piece_burst(rdram, ctx, ptr(d), uint32_t{read_u8(rdram, emitter + 0x0C)},
                           uint32_t{read_u8(rdram, emitter + 0x01)});
}

} // namespace

// Sets the emitter's rate from a level of 0 to 255. Other levels, or a call while no emitter
// exists, change nothing. Level 0 stops the accumulator growing but keeps the fraction already
// there.
RECOMP_FUNC void ambient_object_level_set(uint8_t* rdram, recomp_context* ctx) {
    const int32_t level = static_cast<int32_t>(U32(ctx->r4));
    const vaddr emitter = read_u32(rdram, fe::emitter);
    if (level < 0 || level >= 256 || emitter == 0) return;
    store(rdram, emitter, fe::rate, static_cast<float>(level) * f32(rdram, level_scale));
}

// Builds up rate times frame time and spends it in whole units. An accumulator at 2.4 gives two
// tries and keeps 0.4, while exactly 1 waits for the next call.
RECOMP_FUNC void flutter_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr emitter = U32(ctx->r4);
    float acc = load(rdram, emitter, fe::accumulator) +
                f32(rdram, rate_scale) * f32(rdram, af::frame_time) * load(rdram, emitter, fe::rate);
    store(rdram, emitter, fe::accumulator, acc);
    while (acc > 1.0f) {
        // Picks one of five base directions, then spreads it by a second draw.
        const uint32_t k = draw_u32(rdram, ctx) % 5;
        const float yaw = f32(rdram, fe::yaws + 4 * k) + draw_unit(rdram, ctx) * f32(rdram, yaw_spread);
        // A direction outside the window around the camera's back uses its
        // unit all the same.
        if (std::fabs(yaw - camera_back_yaw(rdram)) < f32(rdram, window)) flutter_burst(rdram, ctx, emitter, yaw);
        // Read back from the record instead of the local copy, so a change made to it during the
        // burst would count.
        acc = load(rdram, emitter, fe::accumulator) - 1.0f;
        store(rdram, emitter, fe::accumulator, acc);
    }
}

// Builds the template and the tail on the stack, creates the sprite, then copies the tail in.
// Returns the sprite's address in r2, or 0 when creation fails.
RECOMP_FUNC void flutter_sprite_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr p = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6) & 0xFF;
    StackFrame frame(rdram, ctx, sprite_template::size + ft::size);
    const vaddr t = frame.at(0), tail = frame.at(sprite_template::size);
    zero_words(rdram, t, sprite_template::size / 4);
    write_u8(rdram, t + 0x00, fs::sprite_set);
    write_u16(rdram, t + 0x02, 0x2D03);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(load(rdram, p, fp::life)));
    copy_bytes(rdram, t + 0x10, p + fp::colour, 3);
    write_u8(rdram, t + 0x13, 255);
    write_f32(rdram, t + 0x14, load(rdram, p, fp::width));
    write_f32(rdram, t + 0x18, load(rdram, p, fp::height));
    copy_words(rdram, t + 0x1C, p + fp::position, 3);
    // Each of the three angles starts anywhere in a full turn, so sprites of one burst do not move
    // in step.
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x28 + 4 * i, draw_unit(rdram, ctx) * 360.0f);
    write_u32(rdram, t + 0x40, 0x000C03E1);
    write_u8(rdram, t + 0x44, read_u8(rdram, p + fp::colour + 3));
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x46, 0);
    write_u8(rdram, t + 0x47, 6);

    // The tail as the sprite keeps it (tail offsets from its +0x110).
    const auto tf = [&](uint32_t offset, float v) { write_f32(rdram, tail + offset, v); };
    zero_words(rdram, tail, ft::size / 4);
    copy_words(rdram, tail + 0x00, p + fp::velocity, 3);
    tf(0x0C, load(rdram, p, fp::gravity));
    tf(0x10, load(rdram, p, fp::damping));
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr c = spin_constants + 12 * i;
        const float u = draw_unit(rdram, ctx);
        // Each axis has its own three constants, 12 bytes apart, used as (u x A + B) x C.
        tf(0x14 + 4 * i, (u * f32(rdram, c) + f32(rdram, c + 4)) * f32(rdram, c + 8));
    }
    tf(0x24, 0.0f);
    // The draw spans 58 to 264 before scaling.
    tf(0x28, (draw_unit(rdram, ctx) * 206.0f + 58.0f) * f32(rdram, sway_growth_scale));
    tf(0x2C, draw_unit(rdram, ctx) * 360.0f);
    tf(0x30, 0.0f);
    tf(0x34, draw_unit(rdram, ctx) * f32(rdram, phase_rate_a) * f32(rdram, phase_rate_b));
    tf(0x38, (draw_unit(rdram, ctx) * f32(rdram, amplitude_a) + f32(rdram, amplitude_b)) * f32(rdram, amplitude_scale));
    tf(0x3C, load(rdram, p, fp::terminal));

    // Kind 0 is no end handler: the sprite simply goes when its life runs out.
    const vaddr sprite = U32(fn::sprite_effect_create_std(rdram, ctx, ptr(t), uint32_t{fs::first_callback},
                                                          uint32_t{fs::update_callback}, 0u, uint32_t{fs::draw_callback},
                                                          0u, ft::size, tag, group));
    // The tail can be copied only once the sprite exists. The copy is word for word, so the
    // offsets written above must match the fields that the motion update reads.
    if (sprite != 0) copy_words(rdram, sprite + ft::at, tail, ft::size / 4);
    ctx->r2 = reg_of(sprite);
}

// Advances one sprite by a frame: position, velocity, sway, then spin. Gravity, position and sway
// scale with frame time, while damping is applied once per tick, so both clocks matter here.
RECOMP_FUNC void flutter_sprite_motion(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float dt = f32(rdram, af::frame_time);
    const int32_t n = read_s32(rdram, af::frame_ticks);
    Vec3 v = read_vec3(rdram, s + ft::velocity);
    const float g = load(rdram, s, ft::gravity), k = load(rdram, s, ft::damping);
    Vec3 p = read_vec3(rdram, s + fs::position);
    p.x += v.x * dt;
    // Position uses the velocity from before this frame plus the gravity term. From rest, with
    // gravity -10 and dt 0.5, y drops by 1.25, and v.y then becomes -5.
    p.y += v.y * dt + 0.5f * g * dt * dt;
    p.z += v.z * dt;
    write_vec3(rdram, s + fs::position, p);
    v.y += g * dt;
    for (int32_t i = 0; i < n; i++) {
        // One multiplication per tick: 10 with damping 0.9 over 2 ticks becomes 8.1.
        v.x *= k;
        v.z *= k;
    }
    // Vertical damping acts only on the way up; the fall is held by the terminal speed instead.
    if (v.y > 0.0f) {
        for (int32_t i = 0; i < n; i++) v.y *= k;
    }
    const float terminal = load(rdram, s, ft::terminal);
    // The limit is a signed lower bound: with -5, a velocity of -6 is raised to -5.
    if (v.y < terminal) v.y = terminal;
    write_vec3(rdram, s + ft::velocity, v);
    if (v.y < 0.0f) {
        // The sway swings only while the sprite falls.
        const float phase = load(rdram, s, ft::phase);
        const float pitch = load(rdram, s, ft::amplitude) * fn::sinf(rdram, ctx, phase) +
                            f32(rdram, sway_pitch);
        const float yaw = load(rdram, s, ft::sway_yaw), length = load(rdram, s, ft::sway_length);
        // The sway is kept as a separate offset and never added to the position, so the path
        // itself stays free of it and the offset cannot build up from frame to frame.
        fn::dir_from_angles_rad(rdram, ctx, yaw, pitch, length, into(s + fs::sway));
        // Grows after use, so the swing widens from the next falling frame on.
        store(rdram, s, ft::sway_length, length + load(rdram, s, ft::sway_growth) * dt);
        // The loops keep the phase within 0 to w: with w at 6, 6.5 becomes 0.5. They need w above
        // zero to end.
        const float w = f32(rdram, phase_wrap);
        float next = phase + load(rdram, s, ft::phase_rate) * dt;
        while (next > w) next -= w;
        while (next < 0.0f) next += w;
        store(rdram, s, ft::phase, next);
    }
    for (uint32_t i = 0; i < 3; i++) {
        const vaddr a = s + fs::angles + 4 * i;
        // Added once per call, with neither dt nor ticks in it.
        write_f32(rdram, a, read_f32(rdram, a) + read_f32(rdram, s + ft::spin + 4 * i));
    }
    ctx->r2 = 1;
}

// Writes the sprite's four vertices for one view and returns their address in r2, or 0 when no
// scratch memory is to be had.
RECOMP_FUNC void flutter_sprite_vertices(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const auto view = static_cast<int16_t>(ctx->r5);
    StackFrame frame(rdram, ctx, 8 + 64 + 12);
    const vaddr block_word = frame.at(0), fresh = frame.at(4), m = frame.at(8), out = frame.at(72);
    write_u8(rdram, fresh, 0);
    fn::frame_scratch_get(rdram, ctx, into(s + fs::scratch_slots), static_cast<uint32_t>(view), 64u, into(block_word),
                          into(fresh));
    const vaddr block = read_u32(rdram, block_word);
    ctx->r2 = 0;
    if (block == 0) return;
    // A fresh slot has two halves of 64 bytes, and both get the sprite's stored vertices. Later
    // calls rewrite only the first 8 bytes of each vertex, so texture coordinates and colour must
    // already be in place in either half.
    if (read_u8(rdram, fresh) != 0) {
        const vaddr first = read_u32(rdram, s + fs::scratch_slots + 4 * static_cast<uint32_t>(view));
        for (vaddr half : {first, first + 64}) copy_words(rdram, half, s + fs::vertices, 16);
    }
    const float w = load(rdram, s, fs::width), h = load(rdram, s, fs::height);
    fn::mtx_from_angles(rdram, ctx, into(m), read_f32(rdram, s + fs::angles), read_f32(rdram, s + fs::angles + 4),
                        read_f32(rdram, s + fs::angles + 8));
    Vec3 origin = read_vec3(rdram, s + fs::position);
    // The same test as in the motion update, which computes the sway only for a falling sprite; a
    // rising one is drawn at its plain position.
    if (read_f32(rdram, s + ft::velocity + 4) < 0.0f) {
        const Vec3 sway = read_vec3(rdram, s + fs::sway);
        origin = {origin.x + sway.x, origin.y + sway.y, origin.z + sway.z};
    }
    // Offset 0x30 is the translation row of the 4x4 float matrix. It is written after
    // mtx_from_angles, which fills the matrix.
    write_vec3(rdram, m + 0x30, origin);
    // Width and height are measured from the centre, so a width of 15 gives a quad 30 across.
    const float corners[4][2] = {{w, h}, {-w, h}, {-w, -h}, {w, -h}};
    for (uint32_t i = 0; i < 4; i++) {
        fn::mtx_xform_point(rdram, ctx, ptr(m), corners[i][0], corners[i][1], 0.0f, into(out), into(out + 4),
                            into(out + 8));
        const vaddr v = block + 16 * i;
        for (uint32_t c = 0; c < 3; c++) write_u16(rdram, v + 2 * c, static_cast<uint16_t>(trunc_w_s(read_f32(rdram, out + 4 * c))));
        write_u16(rdram, v + 6, 0);
    }
    ctx->r2 = reg_of(block);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(flutter_sprite_spawn, 0x150CCEB0, 0),
    GAME_FUNC(flutter_sprite_motion, 0x150CD17C, 0),
    GAME_FUNC(flutter_sprite_vertices, 0x150CD59C, 0),
    GAME_FUNC(flutter_emitter_update, 0x150CD7F8, 0),
    GAME_FUNC(ambient_object_level_set, 0x150CDB6C, 0),
};
} // namespace

// A const object has internal linkage by default in C++, so extern is what lets other files reach
// this table.
extern const FunctionTable flutter_sprite_functions = functions;

} // namespace game
