// Sprite motion handlers, which move, spin and grow a sprite from values in
// its tail, and the setters of a live sprite's or decal's handler kinds.
#include "game/characters/character_frame.h"
#include "game/effects/decals.h"
#include "game/effects/sprite_effects.h"
#include "game/frame.h"
#include "game/kit.h"

namespace game {

namespace {

namespace se = sprite_effect;
namespace sf = sprite_flags;
namespace cf = character_frame;

// Each of three floats at `to` += rate at `rates` × dt.
void advance3(uint8_t* rdram, vaddr to, vaddr rates, float dt) {
    // The index counts bytes, so 0, 4 and 8 reach the three floats in turn.
    for (uint32_t i = 0; i < 12; i += 4) write_f32(rdram, to + i, read_f32(rdram, to + i) + read_f32(rdram, rates + i) * dt);
}

// Tail offsets of sprite_motion_by_flags and sprite_motion_drag.
constexpr uint32_t flags_velocity = 0x08, flags_spin = 0x14, flags_growth = 0x20, flags_gravity = 0x2C;
// Tail layouts belong to the handler: 0x0C is the gravity here, but the middle velocity component
// (0x08 + 4) in the layout above. A tail filled for one handler must not be run by the other.
constexpr uint32_t drag_velocity = 0x00, drag_gravity = 0x0C, drag_factor = 0x10, drag_spin = 0x14;
constexpr uint32_t grow_rate = 0x18;

} // namespace

RECOMP_FUNC void sprite_motion_by_flags(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail = sprite + se::tail;
    const uint32_t flags = load(rdram, sprite, se::flags);
    const float dt = read_f32(rdram, cf::frame_time);
    const vaddr vy = tail + flags_velocity + 4;
    // Gravity changes the vertical velocity before the move reads it, so the position steps by the
    // new speed. With speed 10, gravity -2 and dt 0.5 the speed becomes 9 and the sprite moves
    // 4.5. Without the moves flag only the stored velocity changes.
    if (flags & sf::gravity) write_f32(rdram, vy, read_f32(rdram, vy) + read_f32(rdram, tail + flags_gravity) * dt);
    if (flags & sf::moves) advance3(rdram, sprite + se::position, tail + flags_velocity, dt);
    if (flags & sf::spins) advance3(rdram, sprite + se::angles, tail + flags_spin, dt);
    if (flags & sf::grows) advance3(rdram, sprite + se::scales, tail + flags_growth, dt);
    // Written whatever the flags are, so a grey level set elsewhere lasts only until this handler
    // next runs.
    store(rdram, sprite, se::grey_level, 0xFF);
    ctx->r2 = 1;
}

// Adds one step to both half sizes, so their difference stays the same but their ratio does not:
// rate 4 over dt 0.5 takes 10 by 6 to 12 by 8.
RECOMP_FUNC void sprite_grow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const float step = read_f32(rdram, sprite + se::tail + grow_rate) * read_f32(rdram, cf::frame_time);
    store(rdram, sprite, se::half_width, load(rdram, sprite, se::half_width) + step);
    store(rdram, sprite, se::half_height, load(rdram, sprite, se::half_height) + step);
    ctx->r2 = 1;
}

RECOMP_FUNC void sprite_motion_drag(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4), tail = sprite + se::tail, velocity = tail + drag_velocity;
    const float dt = read_f32(rdram, cf::frame_time), inverse = read_f32(rdram, cf::frame_time_inverse);
    const int32_t ticks = read_s32(rdram, cf::frame_ticks);
    const float drag = read_f32(rdram, tail + drag_factor);
    float v[3], old[3];
    for (uint32_t i = 0; i < 3; i++) old[i] = v[i] = read_f32(rdram, velocity + 4 * i);
    // The drag factor is per whole tick, not per second: a factor of 0.5 over two ticks leaves a
    // quarter of the velocity, and zero ticks leave it unchanged.
    for (int32_t t = 0; t < ticks; t++) {
        for (float& c : v) c *= drag;
    }
    // Added after the drag loop, so this frame's gravity is not damped until the next call.
    v[1] += read_f32(rdram, tail + drag_gravity) * dt;
    for (uint32_t i = 0; i < 3; i++) {
        write_f32(rdram, velocity + 4 * i, v[i]);
        // Moves by the mean of the old and new velocity when inverse is 1 / dt. Old 4, new 2, dt
        // 0.5: a is -4, the mean is 3 and the step 1.5. The copy in old is needed because the
        // stored velocity has just been overwritten.
        const float a = (v[i] - old[i]) * inverse;
        const vaddr p = sprite + se::position + 4 * i;
        write_f32(rdram, p, read_f32(rdram, p) + (old[i] + (0.5f * a) * dt) * dt);
    }
    advance3(rdram, sprite + se::angles, tail + drag_spin, dt);
    ctx->r2 = 1;
}

// Replaces all four kinds at once, so a caller wanting to keep one must pass its present value.
// Only the low byte of each argument counts, and the fourth kind is the fifth argument, fetched by
// arg_word.
RECOMP_FUNC void sprite_set_handler_kinds(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    store(rdram, sprite, se::motion, static_cast<uint8_t>(ctx->r5));
    store(rdram, sprite, se::motion2, static_cast<uint8_t>(ctx->r6));
    store(rdram, sprite, se::end, static_cast<uint8_t>(ctx->r7));
    store(rdram, sprite, se::builder, static_cast<uint8_t>(arg_word(rdram, ctx, 4)));
}

RECOMP_FUNC void decal_set_handler_kinds(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, U32(ctx->r4), decal::motion, static_cast<uint8_t>(ctx->r5));
    store(rdram, U32(ctx->r4), decal::end, static_cast<uint8_t>(ctx->r6));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(sprite_motion_by_flags, 0x1513E6E8, 0),
    GAME_FUNC(sprite_set_handler_kinds, 0x1513F680, 0),
    GAME_FUNC(decal_set_handler_kinds, 0x1513F6C0, 0),
    GAME_FUNC(sprite_grow, 0x1513F6E8, 0),
    GAME_FUNC(sprite_motion_drag, 0x1513F728, 0),
};
} // namespace

// A const at namespace scope is private to its source file by default; extern lets other files
// link to the table.
extern const FunctionTable sprite_motion_functions = functions;

} // namespace game
