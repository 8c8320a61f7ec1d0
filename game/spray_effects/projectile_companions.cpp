/*
 * Gives a projectile particle its companion effects: a one-off flash, a streak behind it and a
 * trail emitter that throws droplets. The routines take guest addresses from the register context,
 * and the spawners build a zeroed parameter block in a stack frame before handing it to an effect
 * constructor. The streak keeps the particle's address in its own record, and its follow routine
 * reads the position through that link until the word is cleared. The flash and the streak copy
 * the particle's tag and group, and droplets copy those of the emitter piece that released them.
 */
#include "game/spray_effects/projectile_companions.h"

#include "game/behaviours/common/random.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/effects/emitters.h"
#include "game/effects/sprite_effects.h"
#include "game/effects/template_effects.h"
#include "game/type_effects/ranged_sprays.h"

namespace game {

namespace {

namespace cd = projectile_companion_data;
namespace pp = projectile_particle;
namespace ts = tracer_sprite;

// Byte sizes of the parameter blocks. They have to stay multiples of four because the blocks are
// cleared by words: 88 bytes are 22 words, and the tracer's last field, the half at 0x56, ends
// exactly there.
constexpr uint32_t flash_size = 112, tracer_size = 88, trail_size = 28;
constexpr uint32_t flash_kind = 1;

uint32_t tag_of(uint8_t* rdram, vaddr object) { return load(rdram, object, pp::tag); }
uint32_t group_of(uint8_t* rdram, vaddr object) { return load(rdram, object, pp::group); }

} // namespace

RECOMP_FUNC void projectile_flash_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4);
    StackFrame frame(rdram, ctx, flash_size);
    const vaddr t = frame.at(0);
    zero_words(rdram, t, flash_size / 4);  // bytes 0x67 on are not set by the game
    // The low two bits choose one of four table words, so a draw of 7 takes entry 3. Only the low
    // byte is kept because the block stores the sprite in one byte.
    const uint32_t sprite = read_u32(rdram, cd::flash_sprites + 4 * (draw_u32(rdram, ctx) & 3)) & 0xFF;
    const float size = 500.0f * draw_unit(rdram, ctx) + 900.0f;
    // Two separate draws decide bits 0x40 and 0x80, which gives four equally simple variants. Two
    // odd draws make 0x0084C0C0.
    uint32_t flags = 0x0084C000;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    fill_block(rdram, t,
               {block_word(0x00, 0x00200005), block_half(0x08, 0x1303), block_half(0x0A, 300),
                block_half(0x1E, 1), block_half(0x20, 255), block_half(0x22, 1), block_float(0x24, 1.0f),
                block_float(0x28, size), block_float(0x2C, size), block_float(0x54, 0.0f), block_word(0x58, flags),
                block_byte(0x60, 6), block_byte(0x61, 5), block_byte(0x62, 0xFF), block_byte(0x63, 0xFF),
                block_byte(0x64, 0xFF), block_byte(0x65, 0), block_byte(0x66, 0xFF)});
    // Fills 0x14 to 0x1C and stops just short of 0x1D, which takes the sprite number.
    for (uint32_t i = 0; i < 9; i++) write_u8(rdram, t + 0x14 + i, 255);
    write_u8(rdram, t + 0x1D, static_cast<uint8_t>(sprite));
    copy_words(rdram, t + 0x30, particle + pp::position, 3);
    // Both vectors come from the same constant, so the flash takes its place from the particle but
    // nothing from its velocity.
    copy_words(rdram, t + 0x3C, cd::still_vector, 3);
    copy_words(rdram, t + 0x48, cd::still_vector, 3);
    ctx->r2 = reg_of(fn::effect_from_template(rdram, ctx, ptr(t), flash_kind, nullptr, 0u, tag_of(rdram, particle),
                                              group_of(rdram, particle)));
}

RECOMP_FUNC void tracer_sprite_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4);
    StackFrame frame(rdram, ctx, tracer_size);
    const vaddr t = frame.at(0);
    zero_words(rdram, t, tracer_size / 4);
    fill_block(rdram, t,
               {block_byte(0x00, 255), block_half(0x02, 0x5901), block_half(0x04, 50), block_byte(0x10, 255),
                block_byte(0x11, 230), block_byte(0x12, 182), block_byte(0x13, 255), block_float(0x14, 9.0f),
                block_float(0x18, 1.0f), block_word(0x40, 0x0CCC0000), block_byte(0x44, 200), block_byte(0x45, 255),
                block_byte(0x46, 0), block_byte(0x47, 6), block_byte(0x4C, 255), block_half(0x54, 50),
                block_half(0x56, 5)});
    // Head and tail start at the same point, so the streak has no length at first. The tail gets a
    // quarter of the particle's velocity: at 400 units it drifts at 100, and the streak grows by
    // 300 per time unit while the particle keeps its speed.
    const Vec3 p = read_vec3(rdram, particle + pp::position), v = read_vec3(rdram, particle + pp::velocity);
    write_vec3(rdram, t + 0x1C, p);
    write_vec3(rdram, t + 0x28, p);
    write_vec3(rdram, t + 0x34, {v.x * 0.25f, v.y * 0.25f, v.z * 0.25f});
    const gpr made = fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(cd::tracer_animation), cd::tracer_behaviour, 0u, 0u,
                                              cd::tracer_shape, 0u, 0u, 0u, 4u, tag_of(rdram, particle),
                                              group_of(rdram, particle));
    // A failed creation leaves nothing to link, and the zero still goes back to the caller in r2.
    if (const vaddr sprite = U32(made); sprite != 0) store(rdram, sprite, ts::projectile, particle);
    ctx->r2 = made;
}

RECOMP_FUNC void tracer_sprite_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    // An address whose bytes up to the end of the velocity do not all lie in RAM is handled like a
    // cleared link.
    const vaddr particle = load(rdram, sprite, ts::projectile);
    ctx->r2 = 1;
    // Once the projectile has ended its end routine clears the word: the
    // streak stops following and its own life counts down.
    if (particle == 0 || !in_ram(particle, pp::velocity + 12)) {
        // The bit is ORed in, so setting it again on later calls changes nothing.
        store(rdram, sprite, ts::flags, load(rdram, sprite, ts::flags) | ts::counts_down);
        return;
    }
    // The head is copied, not integrated, so a change in the particle's course shows at once. The
    // tail moves on its own stored velocity: 100 units over a frame time of 0.5 is a step of 50.
    copy_words(rdram, sprite + ts::head, particle + pp::position, 3);
    const float dt = read_f32(rdram, cd::frame_time);
    const Vec3 tail = read_vec3(rdram, sprite + ts::tail), v = read_vec3(rdram, sprite + ts::tail_velocity);
    write_vec3(rdram, sprite + ts::tail, {tail.x + v.x * dt, tail.y + v.y * dt, tail.z + v.z * dt});
}

RECOMP_FUNC void tracer_sprite_quad(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = reg_of(fn::sprite_quad_beam_turned(rdram, ctx, into(U32(ctx->r4)), U32(ctx->r5)));
}

RECOMP_FUNC void projectile_trail_piece(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4);
    // Tag and group come from the caller here, not from the particle as they do for the flash and
    // the streak.
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, trail_size + 4);
    const vaddr b = frame.at(0);
    zero_words(rdram, b, trail_size / 4);
    // These words are the addresses of x, y and z, not their values. A position stored at
    // 0x80100020 gives 0x80100020, 0x80100024 and 0x80100028.
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, b + 4 * i, particle + pp::position + 4 * i);
    const float rate = read_f32(rdram, cd::trail_rate) * read_f32(rdram, cd::effect_detail_scale);
    fill_block(rdram, b,
               {block_float(0x0C, 10.0f), block_float(0x10, rate), block_half(0x14, 300), block_byte(0x16, 0),
                block_byte(0x17, cd::trail_droplet_callback), block_byte(0x18, 0)});
    ctx->r2 = reg_of(fn::effect_class42_create(rdram, ctx, into(b), 0u, tag, group));
}

RECOMP_FUNC void projectile_trail_droplet(uint8_t* rdram, recomp_context* ctx) {
    // Float arguments arrive in f12 and f14 first. Later ones come as raw bits in integer
    // registers or stack words and must be reinterpreted, not converted.
    const Vec3 at{ctx->f12.fl, ctx->f14.fl, bits_float(ctx->r6)};
    const Vec3 back{bits_float(ctx->r7), arg_float(rdram, ctx, 4), arg_float(rdram, ctx, 5)};
    const vaddr piece = arg_word(rdram, ctx, 6);
    const float k1 = read_f32(rdram, cd::droplet_factors), k2 = read_f32(rdram, cd::droplet_factors + 4);
    const float k3 = read_f32(rdram, cd::droplet_factors + 8), k4 = read_f32(rdram, cd::droplet_factors + 12);
    // Each draw has its own initializer, which fixes the order in which random numbers are
    // consumed. Moving draws into one argument list would leave that order to the compiler.
    const uint32_t r1 = draw_u32(rdram, ctx), r2 = draw_u32(rdram, ctx);
    const float u1 = draw_unit(rdram, ctx);
    constexpr uint32_t pos_off = 0, zero_off = 12, vel_off = 24, size = 36;
    StackFrame frame(rdram, ctx, size);
    const vaddr pos = frame.at(pos_off), zero = frame.at(zero_off), vel = frame.at(vel_off);
    // Within 32 byte-angle steps of straight up.
    const uint32_t pitch = U32(static_cast<int32_t>(r2 % 65) - 32);
    fn::dir_from_angles(rdram, ctx, r1 & 0xFF, pitch, u1 * k1 * k2, into(vel));
    const float k = (draw_unit(rdram, ctx) * 157.0f + 604.0f) * k3;
    const float g = read_f32(rdram, cd::frame_time_inverse);
    const Vec3 dir = read_vec3(rdram, vel);
    // The inverse frame time turns a movement over one frame into a speed. With back.x 2, g 30 and
    // k 0.5, dir.x loses 30.
    write_vec3(rdram, vel, {dir.x - back.x * g * k, dir.y - back.y * g * k, dir.z - back.z * g * k});
    write_vec3(rdram, pos, at);
    write_vec3(rdram, zero, {0.0f, 0.0f, 0.0f});
    const float u3 = draw_unit(rdram, ctx), u4 = draw_unit(rdram, ctx);
    const uint32_t r3 = draw_u32(rdram, ctx), r4 = draw_u32(rdram, ctx);
    const float gravity = (u3 * 157.0f - 151.0f) * k4;
    // The remainders make both ends reachable: 25 to 50 for the first and 100 to 200 for the
    // second. The three vectors live in this call's frame.
    fn::effect_spray_random(rdram, ctx, ptr(pos), ptr(zero), ptr(vel), 1.0f, gravity, u4 * 55.0f + 75.0f, 25 + r3 % 26, 100 + r4 % 101,
                            10u, 25u, 0u, 0xFFFFFFFFu, 0u, 0u, 0u, tag_of(rdram, piece), group_of(rdram, piece));
}

namespace {
// Entries run in address order, which is why the flash, defined first, comes last.
const GameFunction functions[] = {
    GAME_FUNC(tracer_sprite_spawn, 0x151B8400, 0),
    GAME_FUNC(tracer_sprite_follow, 0x151B85AC, 0),
    GAME_FUNC(tracer_sprite_quad, 0x151B863C, 0),
    GAME_FUNC(projectile_trail_piece, 0x151B8668, 0),
    GAME_FUNC(projectile_trail_droplet, 0x151B86F4, 0),
    GAME_FUNC(projectile_flash_spawn, 0x151B8908, 0),
};
} // namespace

extern const FunctionTable projectile_companion_functions = functions;

} // namespace game
