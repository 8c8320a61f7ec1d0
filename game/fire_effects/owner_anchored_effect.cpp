// A puff made on a segment from A to B that drifts along it under a damped
// velocity and a fall, fades and resizes over 25 to 42 ticks, and is drawn
// relative to its owner: its draw offset follows the character every frame,
// so the puff travels with it while it drifts. It ends with its owner.
// Also two small age counters the game's tables use.
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/fire_effects/char_effect_sets.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/effects/template_effects.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {
namespace oa = owner_anchored;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4;
// Offsets into the source record. The scale is the furthest field read, so the memory check on the
// source reaches four bytes past its offset.
constexpr uint32_t source_owner = 0x1C, source_scale = 0x74;
// The base value has neither mirror bit set, so ORing them in changes just those bits: both
// together give 0xDEC7.
constexpr uint32_t timed = 0xDE07, mirror_x = 0x40, mirror_y = 0x80;

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 scale(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }

} // namespace

// Draws the random parts, fills a cleared template in a stack frame, creates the effect from it
// and then writes the fields the template does not carry. Bad addresses and unsuitable owners
// return before the first random draw, so they leave the random sequence untouched.
RECOMP_FUNC void owner_anchored_effect_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5);
    const float t = arg_float(rdram, ctx, 4);
    const vaddr source = arg_word(rdram, ctx, 5);
    if (!in_ram(source, source_scale + 4) || !in_ram(a, 12) || !in_ram(b, 12)) return;
    const vaddr owner = read_u32(rdram, source + source_owner);
    // All four low bits must be set to refuse the owner: 0x0F is refused, 0x07 is not.
    if (!in_ram(owner, cr::size) || (load(rdram, owner, cr::idle_bits) & 0x0F) == 0x0F) return;

    const float fall = (44.0f + 251.0f * draw_unit(rdram, ctx)) * read_f32(rdram, oa::fall_scale);
    uint32_t flags = timed;
    // Each mirror bit has its own draw, so all four combinations can occur.
    if (draw_u32(rdram, ctx) & 1) flags |= mirror_x;
    if (draw_u32(rdram, ctx) & 1) flags |= mirror_y;
    // Gives 100 to 255; it becomes the eighth of the colour bytes below.
    const uint32_t faded = 100 + draw_u32(rdram, ctx) % 156;
    const uint32_t life = 25 + draw_u32(rdram, ctx) % 18;
    const float size = 49.0f + 53.0f * draw_unit(rdram, ctx);

    StackFrame frame(rdram, ctx, 0x18 + effect_template::size);
    const vaddr e = frame.at(0x18);
    // Template fields that are not written below stay 0.
    for (uint32_t i = 0; i < effect_template::size; i += 4) write_u32(rdram, e + i, 0);
    const Vec3 pa = read_vec3(rdram, a), at_owner = read_vec3(rdram, owner + cr::pos.offset);
    // The segment times the source's scale: from x 0 to x 10 at scale 0.5 gives a velocity of 5.
    const Vec3 velocity = scale(sub(read_vec3(rdram, b), pa), read_f32(rdram, source + source_scale));
    write_u32(rdram, e + 0x00, 0x00200005);
    write_u8(rdram, e + 0x08, 0x0E);
    write_u8(rdram, e + 0x09, 0x03);
    write_u16(rdram, e + 0x0A, static_cast<uint16_t>(life));
    const uint8_t colours[] = {221, 211, 205, 255, 87, 85, 90, static_cast<uint8_t>(faded), 255, 41};
    for (uint32_t i = 0; i < 10; i++) write_u8(rdram, e + 0x14 + i, colours[i]);
    write_u16(rdram, e + 0x1E, 20);
    write_u16(rdram, e + 0x20, 12);
    write_u16(rdram, e + 0x22, 34);
    write_u32(rdram, e + 0x24, read_u32(rdram, oa::resize));
    write_f32(rdram, e + 0x28, size);
    write_f32(rdram, e + 0x2C, size);
    // The start is kept relative to the owner, and the owner's position goes into the next field.
    // With A at x 110, the owner at 100, velocity 5 and t 2, the relative x is 10 + 10 = 20, which
    // stands for 120 in the world.
    write_vec3(rdram, e + 0x30, add(sub(pa, at_owner), scale(velocity, t)));
    write_vec3(rdram, e + 0x3C, at_owner);
    write_vec3(rdram, e + 0x48, velocity);
    write_f32(rdram, e + 0x54, fall);
    write_u32(rdram, e + 0x58, flags);
    const uint8_t tail_bytes[] = {3, 3, 19, 0xFF, 0xFF, 7};
    for (uint32_t i = 0; i < 6; i++) write_u8(rdram, e + 0x60 + i, tail_bytes[i]);
    const vaddr effect = U32(fn::effect_from_template_std(rdram, ctx, ptr(e), 1u, oa::tail_size,
                                                          uint32_t{read_u8(rdram, source + 0x0C)},
                                                          uint32_t{read_u8(rdram, source + 0x01)}));
    // The writes below go into the new object, so a failed creation has to stop here.
    if (effect == 0) return;
    write_u32(rdram, effect + oa::damping.offset, read_u32(rdram, oa::damping_factor));
    store(rdram, effect, oa::owner, owner);
    // The id is kept beside the address, since the message helper is given both.
    store(rdram, effect, oa::owner_id, load(rdram, owner, cr::id));
}

RECOMP_FUNC void owner_anchored_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), previous = U32(ctx->r5);
    const vaddr owner = load(rdram, effect, oa::owner);
    // The offset is refreshed just while the owner is in memory, has a nonzero first word and has
    // a type. Otherwise the last offset stays, so the puff holds its place; the damping runs
    // either way.
    if (in_ram(owner, cr::size) && read_u32(rdram, owner) != 0 && load(rdram, owner, cr::type) != cr::no_type) {
        write_vec3(rdram, effect + oa::draw_offset, read_vec3(rdram, owner + cr::pos.offset));
    }
    fn::vec3_damp_wrap(rdram, ctx, into(effect), ptr(previous));
    ctx->r2 = 1;
}

RECOMP_FUNC void owner_anchored_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4);
    // The owner and its id are passed by address inside the effect, not by value, so the helper
    // works on the stored fields themselves.
    fn::object_message_owner_helper(rdram, ctx, ptr(U32(ctx->r5)), U32(ctx->r6) & 0xFF, into(effect + oa::owner.offset),
                                    into(effect + oa::owner_id.offset), into(effect));
}

RECOMP_FUNC void age_counter_reset(uint8_t* rdram, recomp_context* ctx) {
    store(rdram, U32(ctx->r4), oa::age, 0);
    ctx->r2 = 1;
}

RECOMP_FUNC void age_counter_value(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const int16_t h = load(rdram, o, oa::age);
    // The value comes from the age before this frame's ticks are added, so the first call after a
    // reset gives exactly the base. With age 3, scale 0.5 and base 1 it is 3 * 2 * 0.5 + 1 = 4.
    ctx->f0.fl = static_cast<float>(h) * 2.0f * read_f32(rdram, oa::age_scale) + read_f32(rdram, oa::age_base);
    // The sum is cut to 16 bits, so an age past 32767 turns negative.
    store(rdram, o, oa::age, static_cast<int16_t>(h + read_s32(rdram, frame_ticks)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(age_counter_reset, 0x151BD42C, 16),
    GAME_FUNC(owner_anchored_effect_create, 0x151BD43C, 788),
    GAME_FUNC(age_counter_value, 0x151BD750, 76),
    GAME_FUNC(owner_anchored_follow, 0x151BD79C, 88),
    GAME_FUNC(owner_anchored_message, 0x151BE558, 172),
};
} // namespace

extern const FunctionTable owner_anchored_functions = functions;

} // namespace game
