// A badge an event script parks off the left of the screen and later slides
// to a given x along a small hop; on arrival it throws a few sparkles that
// fall, bounce and fade in screen space.
#include "game/behaviours/block2/screen_badge.h"

#include <cmath>

#include "game/attach_effects/external_routines.h"
#include "game/attach_effects/screen_template.h"
#include "game/effects/particles.h"
#include "game/frame.h"
#include "game/kernel/standard_library.h"
#include "game/modes/object_lists.h"
#include "game/tables.h"
#include "game/behaviours/common/angles.h"
#include "game/gfx/leaf_maths.h"
#include "game/hud/trig.h"

namespace game {

namespace {

namespace sb = screen_badge;
namespace se = screen_effect;

uint32_t rnd(uint8_t* rdram, recomp_context* ctx) { return U32(fn::rand_u32(rdram, ctx)); }
float unit(uint8_t* rdram, recomp_context* ctx) {
    fn::rand_unit(rdram, ctx);
    return ctx->f0.fl;
}

// The look both elements share; `t` is the template on the stack.
void screen_template(uint8_t* rdram, vaddr t, float x, float y, float half, uint8_t image, uint16_t life, uint16_t flags,
                     uint16_t fade_start, uint16_t fade_step, uint8_t message, uint8_t alpha) {
    // The template sits on the stack, so fields not set below would otherwise hold leftovers.
    for (uint32_t i = 0; i < se::template_size; i += 4) write_u32(rdram, t + i, 0);
    write_f32(rdram, t + 0x00, x);
    write_f32(rdram, t + 0x04, y);
    write_f32(rdram, t + 0x08, half);
    write_f32(rdram, t + 0x0C, half);
    write_u8(rdram, t + 0x10, image);
    write_u16(rdram, t + 0x12, life);
    write_u16(rdram, t + 0x14, flags);
    write_u16(rdram, t + 0x16, fade_start);
    write_u16(rdram, t + 0x18, fade_step);
    write_u8(rdram, t + 0x1A, message);
    // Fills 0x1B to 0x22, so the alpha at 0x1E has to be written after it.
    for (uint32_t i = 0; i < 8; i++) write_u8(rdram, t + 0x1B + i, 255);
    write_u8(rdram, t + 0x1E, alpha);
    write_u8(rdram, t + 0x23, 255);
    write_u32(rdram, t + 0x28, 0x00200004);
    write_u32(rdram, t + 0x2C, 0x009F0601);
    write_u32(rdram, t + 0x30, 23);
    write_u32(rdram, t + 0x34, 68);
    write_u32(rdram, t + 0x38, 128);
    write_u32(rdram, t + 0x3C, 32);
    write_u8(rdram, t + 0x41, 10);
    write_u8(rdram, t + 0x44, static_cast<uint8_t>(read_u32(rdram, particle_globals::last_view_index)));
    write_f32(rdram, t + 0x48, 1.0f);
    write_f32(rdram, t + 0x4C, 1.0f);
}

// Both the badge and its sparkles are made here; callers must test the result for 0 before writing
// to the element.
vaddr create(uint8_t* rdram, recomp_context* ctx, vaddr t, uint8_t kind, uint32_t tag, uint32_t group) {
    return U32(fn::effect_template_create(rdram, ctx, ptr(t), uint32_t{kind}, nullptr, 0u, 16u, tag, group));
}

// The sparkles start from the badge's x and y as last stored and take its tag and group.
// badge_slide_update calls this before it writes the final position, so they begin at the place of
// the update before.
void throw_sparkles(uint8_t* rdram, recomp_context* ctx, vaddr badge) {
    const float x = load(rdram, badge, se::x), y = load(rdram, badge, se::y);
    const uint32_t tag = read_u8(rdram, badge + listed_object::tag), group = read_u8(rdram, badge + listed_object::group);
    // Gives 2 to 5 sparkles.
    const uint32_t n = (rnd(rdram, ctx) & 3) + 2;
    for (uint32_t i = 0; i < n; i++) {
        // The draws keep the game's order: alpha, image, angle, radius, gravity, size, life, two flag bits.
        const uint8_t alpha = static_cast<uint8_t>(155 + rnd(rdram, ctx) % 101);
        const uint8_t image = static_cast<uint8_t>(call_address(rdram, ctx, read_u32(rdram, sb::image_pickers + 8)));
        // The mask turns the unsigned wrap into a byte angle: a draw of 0 gives -160, kept as 96,
        // and 64 gives -96, kept as 160. The fan is therefore centred on 128, half a turn.
        const uint32_t angle = (rnd(rdram, ctx) % 65 - 160) & 0xFF;
        const float radius = unit(rdram, ctx) * 2.0f + 2.5f;
        StackFrame frame(rdram, ctx, se::template_size + 16);
        const vaddr t = frame.at(0), motion = frame.at(se::template_size);
        // Fills the first two floats of the motion block; gravity and the floor follow at +8 and
        // +12.
        fn::polar_to_xz(rdram, ctx, angle, radius, into(motion), into(motion + 4));
        const float gravity = unit(rdram, ctx) * read_f32(rdram, sb::gravity_range) + read_f32(rdram, sb::gravity_base);
        const float size = unit(rdram, ctx) * read_f32(rdram, sb::size_range) + read_f32(rdram, sb::size_base);
        const uint16_t life = static_cast<uint16_t>(30 + rnd(rdram, ctx) % 26);
        uint16_t flags = 0x39;
        if (rnd(rdram, ctx) & 1) flags |= se::mirror_a;
        if (rnd(rdram, ctx) & 1) flags |= se::mirror_b;
        screen_template(rdram, t, x, y, size, image, life, flags, 12, 21, 0, alpha);
        write_f32(rdram, motion + 8, gravity);
        // y grows downwards, so the floor lies 15 below the starting point.
        write_f32(rdram, motion + 12, y + 15.0f);
        const vaddr s = create(rdram, ctx, t, sb::sparkle_kind, tag, group);
        // All four floats are copied at once from speed_x on, so the block's order must match the
        // fields badge_sparkle_update reads.
        if (s != 0) fn::memcpy(rdram, ctx, into(s + sb::speed_x), ptr(motion), 16u);
    }
}

} // namespace

// Takes the life in r4, the tag in the low byte of r5 and the group in r6. The badge starts at
// rest_x with its slide flag clear, so badge_slide_update leaves it there until a slide message
// comes.
RECOMP_FUNC void type_spawn_template87(uint8_t* rdram, recomp_context* ctx) {
    const uint16_t life = static_cast<uint16_t>(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    StackFrame frame(rdram, ctx, se::template_size + 16);
    const vaddr t = frame.at(0), slide = frame.at(se::template_size);
    screen_template(rdram, t, sb::rest_x, sb::line_y, 7.5f, 193, life, 0x31, 1, 255, sb::message_index, 255);
    const vaddr badge = create(rdram, ctx, t, sb::badge_kind, tag, group);
    if (badge == 0) return;
    // Offsets are taken from sliding, so this block is an image of the badge's slide fields and
    // can be copied over them whole.
    write_u32(rdram, slide + sb::sliding - sb::sliding, 0);
    write_f32(rdram, slide + sb::progress - sb::sliding, 0.0f);
    write_f32(rdram, slide + sb::start_x - sb::sliding, sb::rest_x);
    write_f32(rdram, slide + sb::distance - sb::sliding, 0.0f);
    fn::memcpy(rdram, ctx, into(badge + sb::sliding), ptr(slide), 16u);
}

RECOMP_FUNC void type_spawn_event82(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 8);
    // The target x travels as a float in this frame, and badge_slide_message reads it through the
    // data pointer, so the frame must last until the broadcast returns.
    write_f32(rdram, frame.at(0), ctx->f12.fl);
    fn::broadcast_event_table(rdram, ctx, ptr(frame.at(0)), uint32_t{sb::slide_message});
}

RECOMP_FUNC void badge_slide_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr badge = U32(ctx->r4), data = U32(ctx->r5);
    if ((U32(ctx->r6) & 0xFF) != sb::slide_message) return;
    // A new order restarts the slide from wherever the badge is.
    const float x = load(rdram, badge, se::x);
    write_u8(rdram, badge + sb::sliding, read_u8(rdram, badge + sb::sliding) | 1);
    write_f32(rdram, badge + sb::progress, 0.0f);
    write_f32(rdram, badge + sb::start_x, x);
    // Kept as a distance, not a target: going from -20 to 60 stores 80, and start plus progress
    // times distance ends at 60.
    write_f32(rdram, badge + sb::distance, read_f32(rdram, data) - x);
}

RECOMP_FUNC void badge_slide_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr badge = U32(ctx->r4);
    // Set here for the early return and again at the end, since the calls between may overwrite
    // r2.
    ctx->r2 = 1;
    const uint8_t flags = read_u8(rdram, badge + sb::sliding);
    if (!(flags & 1)) return;
    float p = read_f32(rdram, badge + sb::progress) + read_f32(rdram, sb::slide_rate) * read_f32(rdram, attach_at::frame_time);
    write_f32(rdram, badge + sb::progress, p);
    if (p >= 1.0f) {
        // Clearing the bit on arrival makes the sparkles come once per slide, and holding progress
        // at 1 keeps the last x from passing the target.
        write_u8(rdram, badge + sb::sliding, flags & ~1u);
        p = 1.0f;
        write_f32(rdram, badge + sb::progress, p);
        throw_sparkles(rdram, ctx, badge);
    }
    store(rdram, badge, se::x, read_f32(rdram, badge + sb::start_x) + p * read_f32(rdram, badge + sb::distance));
    // The sine is 0 at progress 0, so the hop starts on the line; while it is positive, the
    // negative factor lifts the badge by up to 17.5.
    const float hop = fn::sinf(rdram, ctx, p * read_f32(rdram, sb::hop_phase));
    store(rdram, badge, se::y, sb::line_y + hop * -17.5f);
    ctx->r2 = 1;
}

RECOMP_FUNC void badge_sparkle_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    const float dt = read_f32(rdram, attach_at::frame_time);
    // The move uses the speeds from the start of the frame: with vy 2, gravity 1 and dt 1, y gains
    // 2.5 and the stored speed becomes 3.
    const float vx = read_f32(rdram, s + sb::speed_x), vy = read_f32(rdram, s + sb::speed_y);
    const float g = read_f32(rdram, s + sb::gravity), floor = read_f32(rdram, s + sb::floor_y);
    store(rdram, s, se::x, load(rdram, s, se::x) + vx * dt);
    // The fall is summed whole before it joins y.
    float y = load(rdram, s, se::y) + (vy * dt + 0.5f * g * dt * dt);
    write_f32(rdram, s + sb::speed_y, vy + g * dt);
    if (y > floor) {
        y = floor;
        write_f32(rdram, s + sb::speed_x, vx * read_f32(rdram, sb::bounce_x));
        // Replaces the speed stored above. fabs drops the incoming sign, so the direction after a
        // bounce depends on the sign of bounce_y alone.
        write_f32(rdram, s + sb::speed_y, std::fabs(vy + g * dt) * read_f32(rdram, sb::bounce_y));
    }
    store(rdram, s, se::y, y);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_template87, 0x150CF680, 0),
    GAME_FUNC(badge_slide_update, 0x150CF800, 0),
    GAME_FUNC(badge_slide_message, 0x150CFBEC, 0),
    GAME_FUNC(type_spawn_event82, 0x150CFC38, 0),
    GAME_FUNC(badge_sparkle_update, 0x150CFC60, 0),
};
} // namespace

// Without extern, a const at namespace scope would be private to this source file.
extern const FunctionTable screen_badge_functions = functions;

} // namespace game
