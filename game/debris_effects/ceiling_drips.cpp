/*
 * Spawns drops that fall from ceilings, moves falling sprites, and places short-lived objects on
 * the floor ahead of a camera. The emitter adds a random, time-scaled amount to an accumulator
 * each frame and owes one drop for each whole unit in it. A drop is built as a sprite template on
 * the stack and created only where a ceiling is found. The tuning values come from game data, and
 * the spawn choices come from the shared random draws.
 */
#include "game/behaviours/common/random.h"
#include "game/characters/character_frame.h"
#include "game/debris_effects/ambient_effects.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/floor_contact.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace de = drip_emitter;
namespace dd = drip_data;

constexpr vaddr last_view_index_at = 0x80082FA0;

constexpr uint32_t char_camera = 0x318, camera_view = 0x23D;
constexpr uint32_t sprite_y = 0x38, sprite_acceleration = 0x40, sprite_speed = 0x44;
constexpr uint32_t sprite_growth_rate = 0x4C, sprite_growth = 0x50;

float rd(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }

} // namespace

RECOMP_FUNC void ceiling_drip_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const float dt = rd(rdram, character_frame::frame_time);
    float acc = load(rdram, e, de::accumulator);
    const float r = draw_unit(rdram, ctx);
    // The random rate is scaled by frame time and by the emitter's own rate. A total of 1.3 yields
    // one drop and carries 0.3 over to the next frame.
    acc += (rd(rdram, dd::rate_base) + r * rd(rdram, dd::rate_random)) * rd(rdram, dd::rate_scale) * dt *
           load(rdram, e, de::rate);
    // Exactly 1.0 still waits. Written this way, a NaN also returns here.
    if (!(acc > 1.0f)) {
        store(rdram, e, de::accumulator, acc);
        return;
    }
    // Views 0 to the last one in use; none while the index is negative.
    const int32_t last_view = read_s32(rdram, last_view_index_at);
    // One bit per view: a last view of 1 gives (2 << 1) - 1 = 3, views 0 and 1. From 31 up the
    // mask is simply full, which avoids shift counts that C++ leaves undefined.
    const uint32_t mask = last_view < 0 ? 0u : last_view >= 31 ? 0xFFFFFFFFu : (2u << last_view) - 1;
    const vaddr leaf = load(rdram, e, de::leaf);
    // The region's half at offset 2 is tested as one bit per view. A leaf outside RAM counts as
    // unseen.
    const uint32_t seen = in_ram(leaf, 4) ? read_u16(rdram, leaf + 2) : 0;
    if ((seen & mask) == 0) {
        // Nobody sees the region: the drops it owes are not kept for later.
        while (acc > 1.0f) acc -= 1.0f;
        store(rdram, e, de::accumulator, acc);
        return;
    }
    StackFrame frame(rdram, ctx, 0x30 + de::template_size + 8);
    const vaddr t = frame.at(0x30), top = t + de::template_size;
    const float e2 = rd(rdram, dd::time_scale);
    while (acc > 1.0f) {
        // Drawn into locals to fix their order: r3 and r4 fill earlier template fields than r1 and
        // r2, so drawing inside the list would hand out the values differently.
        const float r1 = draw_unit(rdram, ctx), r2 = draw_unit(rdram, ctx);
        const float r3 = draw_unit(rdram, ctx), r4 = draw_unit(rdram, ctx);
        zero_words(rdram, t, de::template_size / 4);
        fill_block(rdram, t,
                   {block_byte(0x00, 106), block_half(0x02, 0x2203), block_half(0x04, 100), block_byte(0x10, 255),
                    block_byte(0x11, 255), block_byte(0x12, 255), block_byte(0x13, 255),
                    block_float(0x14, 10.0f + r3 * 25.0f), block_float(0x18, 60.0f + r4 * 60.0f),
                    block_float(0x28, (rd(rdram, dd::fall_base) + r1 * rd(rdram, dd::fall_random)) * e2),
                    block_float(0x34, (23.0f + r2 * 121.0f) * e2), block_float(0x3C, 1.0f), block_word(0x40, 0x01CC0061),
                    block_byte(0x45, 255), block_byte(0x47, 7), block_word(0x48, leaf)});
        fn::entity_random_point(rdram, ctx, ptr(load(rdram, e, de::entity)), into(t + 0x1C), into(t + 0x24), into(top),
                                into(t + 0x20));
        // The drop's height is replaced by that of the ceiling found. Without a ceiling no sprite
        // is made, but the unit is still used up below, so the loop ends.
        if (fn::ceiling_find_cached_static(rdram, ctx, ptr(t + 0x1C), read_f32(rdram, top), into(e + de::contact)) != 0) {
            write_u32(rdram, t + 0x20, read_u32(rdram, e + de::contact));
            // Gives 155 to 255, which just fits the byte.
            write_u8(rdram, t + 0x44, static_cast<uint8_t>(155 + draw_u32(rdram, ctx) % 101));
            fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(dd::motion), 28u, 0u, 0u, 34u, 0u, 0u, 0u, 0u,
                                     uint32_t{read_u8(rdram, e + 0x0C)}, uint32_t{read_u8(rdram, e + 0x01)});
        }
        acc -= 1.0f;
    }
    store(rdram, e, de::accumulator, acc);
}

RECOMP_FUNC void drip_fall_step(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float dt = rd(rdram, character_frame::frame_time);
    const float a = rd(rdram, s + sprite_acceleration), v = rd(rdram, s + sprite_speed);
    // Uses the speed from before this step plus half the gain, which is exact for constant
    // acceleration. With speed 0, acceleration -10 and a step of 0.5, the height changes by -1.25
    // and the speed becomes -5.
    write_f32(rdram, s + sprite_y, rd(rdram, s + sprite_y) + (v + 0.5f * a * dt) * dt);
    write_f32(rdram, s + sprite_speed, v + a * dt);
    float growth = rd(rdram, s + sprite_growth) + rd(rdram, s + sprite_growth_rate) * dt;
    if (growth > 1.0f) growth = 1.0f;
    write_f32(rdram, s + sprite_growth, growth);
    ctx->r2 = 1;
}

// Picks a random point ahead of the character's camera, drops it to the floor and spawns an object
// there. It gives up without spawning if the camera is missing, the chance draw fails or no floor
// is found.
RECOMP_FUNC void view_relative_handler_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float start_height = bits_float(ctx->r5);
    const float lowest = bits_float(ctx->r6);
    if (!in_ram(c, char_camera + 4)) return;
    const vaddr camera = read_u32(rdram, c + char_camera);
    if (camera == 0 || !in_ram(camera, camera_view + 1)) return;
    if (!(draw_unit(rdram, ctx) < rd(rdram, dd::spawn_chance))) return;
    const uint32_t view = read_u8(rdram, camera + camera_view);
    const Vec3 eye = read_vec3(rdram, U32(fn::camera_eye_position(rdram, ctx, view)));
    fn::camera_yaw_360(rdram, ctx, view);
    // The yaw comes back in f0, so it is read before another call can overwrite the register.
    const float yaw = ctx->f0.fl;
    // Spreads the direction 40 degrees to either side of the view: a yaw of 90 and a draw of 0.25
    // give 70 degrees.
    const float angle = (yaw - 40.0f + draw_unit(rdram, ctx) * 80.0f) * rd(rdram, dd::degrees_to_radians);
    const float dist = draw_unit(rdram, ctx) * 2000.0f;
    const float sn = fn::sinf(rdram, ctx, angle), cn = fn::cosf(rdram, ctx, angle);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr point = frame.at(0x18);
    write_vec3(rdram, point, Vec3{eye.x - sn * dist, start_height, eye.z - cn * dist});
    // The search starts at start_height with lowest as its limit. The floor height found then
    // replaces the point's height.
    if (fn::floor_find_cached(rdram, ctx, ptr(point), 0u, lowest, into(dd::floor_cache)) == 0) return;
    write_u32(rdram, point + 4, read_u32(rdram, dd::floor_cache));
    // Fills the fourth word, since four words, the 16 payload bytes requested, are copied into the
    // object.
    write_f32(rdram, point + 12, 0.0f);
    // A lifetime from 51 to 181.
    const uint32_t life = 51 + draw_u32(rdram, ctx) % 131;
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, life, 0xFFFFFFFFu, 32u, 0xFFFFFFFFu, 1u, 0u, 16u, 0xFFu, 1u));
    if (o != 0) copy_words(rdram, o + 0x28, point, 4);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(ceiling_drip_emitter_update, 0x151CE6D0, 0),
    GAME_FUNC(drip_fall_step, 0x151CEA20, 0),
    GAME_FUNC(view_relative_handler_spawn, 0x151CF898, 0),
};
} // namespace

extern const FunctionTable ceiling_drip_emitter_functions = functions;

} // namespace game
