/*
 * Throws a random number of sparks and one glow from a point above a character and keeps them
 * attached to it as it moves. The burst fills one stack template twice, first for the sparks and
 * then for the glow, and gives each created effect a tail naming its owner by record address and
 * id. The two updates compare that pair with the live record, refresh the anchor, and then advance
 * a spark's travel or a glow's size and fade. The message handler rewrites the pair when owners
 * are exchanged, so address and id have to change together.
 */
#include "game/behaviours/block2/following_sparks.h"

#include <cmath>

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/modes/object_lists.h"
#include "owner_messages.h"

namespace game {

namespace {

namespace et = effect_template;
namespace sf = spark_follow;
namespace gf = glow_follow;
namespace fe = following_effect;
namespace fd = following_spark_data;
namespace cr = character_record;
namespace om = owner_messages;

constexpr vaddr frame_time = 0x800BE9A4, frame_time_inv = 0x800BE9A8;

// Holds just the template values that differ between spark and glow; what both share is written as
// literals in write_template.
struct Look {
    uint8_t combiner;
    uint8_t colour_a[4], colour_b[3];
    uint8_t animation;
    int16_t fade_start, fade_rate;
    uint8_t modes[2], update, kind;
};
constexpr Look spark_look{0x51, {75, 75, 75, 255}, {20, 20, 20}, 108, 15, 17, {8, 6}, fd::spark_update, fd::spark_kind};
constexpr Look glow_look{0x44, {255, 255, 255, 255}, {255, 255, 223}, 121, 1, 255, {6, 6}, fd::glow_update, fd::glow_kind};

// The template's position is the owner's anchor, written by the caller.
void write_template(uint8_t* rdram, vaddr t, const Look& look) {
    // The clear matters on the second use of the same memory: without it the glow would inherit
    // the last spark's velocity and acceleration wherever no later store replaces them.
    zero_words(rdram, t, et::size / 4);
    store(rdram, t, et::geometry_set, 0x00200005u);
    store(rdram, t, et::combiner, look.combiner);
    store(rdram, t, et::render_mode, 0x03);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + et::colour_a.offset + i, look.colour_a[i]);
    for (uint32_t i = 0; i < 3; i++) write_u8(rdram, t + et::colour_b.offset + i, look.colour_b[i]);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, look.animation);
    store(rdram, t, et::fade_start, look.fade_start);
    store(rdram, t, et::fade_rate, look.fade_rate);
    store(rdram, t, et::colour_mode_a, look.modes[0]);
    store(rdram, t, et::colour_mode_b, look.modes[1]);
    store(rdram, t, et::update_callback, static_cast<int8_t>(look.update));
    store(rdram, t, et::expire_callback, -1);
    store(rdram, t, et::draw_callback, -1);
    store(rdram, t, et::sub_kind, look.kind);
    store(rdram, t, et::viewport_mask, 255);
}

// A non-zero first word is not enough, because the record may by now hold another character; the
// id saved at spawn tells the two apart.
bool owner_gone(uint8_t* rdram, vaddr owner, uint8_t id) {
    return read_u32(rdram, owner) == 0 || load(rdram, owner, cr::id) != id;
}

// Messages 0 and 45 about the owner, for both kinds (their blocks start alike).
void follow_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    const vaddr owner = load(rdram, effect, sf::owner);
    // The new record and its id are stored as a pair. With just one of them changed, owner_gone
    // would report the owner lost on the next update.
    if (om::Owner taker; message == om::exchanged && om::exchanged_owner(rdram, data, owner, taker)) {
        store(rdram, effect, sf::owner, taker.record);
        store(rdram, effect, sf::id, taker.id);
    } else if (message == om::removed && om::names_owner(rdram, data, owner, load(rdram, effect, sf::id))) {
        fn::object_destroy(rdram, ctx, into(effect));
    }
}

} // namespace

// Raises the character's position by a fixed height in y. The burst and both updates use it, so an
// effect starts at the same point it later follows.
RECOMP_FUNC void spark_glow_anchor(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p = read_vec3(rdram, U32(ctx->r4) + cr::pos.offset);
    write_vec3(rdram, U32(ctx->r5), {p.x, p.y + fd::anchor_height, p.z});
}

RECOMP_FUNC void char_spark_glow_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF, group = U32(ctx->r6);
    const uint8_t id = load(rdram, character, cr::id);
    const int32_t count = draw_range(rdram, ctx, 15, 10);
    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    write_template(rdram, t, spark_look);
    fn::spark_glow_anchor(rdram, ctx, ptr(character), into(t + et::position));
    store(rdram, t, et::resize_factor, read_f32(rdram, fd::spark_resize));
    // The tail is the same for the whole burst, so it is staged once and copied into each spark
    // after creation.
    const StagedTail spark_block(rdram, ctx, sf::tail, sf::size);
    store(rdram, spark_block.fields(), sf::owner, character);
    store(rdram, spark_block.fields(), sf::id, id);
    store(rdram, spark_block.fields(), sf::damping, read_f32(rdram, fd::damping));
    for (int32_t n = 0; n < count; n++) {
        store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(draw_range(rdram, ctx, 100, 155)));
        const auto life = static_cast<int16_t>(draw_range(rdram, ctx, 8, 13));
        store(rdram, t, et::timer, life);
        // Timer and resize start share one draw, so the two agree whatever life the spark gets.
        store(rdram, t, et::resize_start, life);
        const float size = draw_unit(rdram, ctx) * 207.0f + 238.0f;
        store(rdram, t, et::width, size);
        store(rdram, t, et::height, size);
        // The draws are separate statements because C++ leaves the evaluation order of call
        // arguments open, and a different order would give the same random sequence other angles
        // and speeds.
        const uint32_t u1 = draw_u32(rdram, ctx);
        const uint32_t u2 = draw_u32(rdram, ctx);
        const float r = draw_unit(rdram, ctx);
        // The subtraction wraps in unsigned arithmetic and the narrowing cast brings back the
        // sign: a draw of 40 leaves 4, and 4 - 25 becomes -21. The result runs from -25 to 10.
        const auto pitch = static_cast<int16_t>(u2 % 36 - 25);
        fn::dir_from_angles(rdram, ctx, u1 & 0xFF, static_cast<uint32_t>(pitch), r * 30.0f + 25.0f,
                            into(t + et::velocity));
        // The product is zero, but the draw still advances the random sequence; dropping it would
        // shift the flags and every later spark.
        store(rdram, t, et::vertical_acceleration, draw_unit(rdram, ctx) * 0.0f);
        uint32_t flags = 0x0084DE01u & ~0xC0u;
        // Two independent draws set the two bits, so all four combinations occur.
        if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
        if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
        store(rdram, t, et::flags, flags);
        const vaddr spark = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, sf::size, tag, group));
        // A zero result means no spark was created. That one is skipped and the loop goes on with
        // fresh draws.
        if (spark != 0) spark_block.copy_into(rdram, ctx, spark);
    }

    const float duration = draw_unit(rdram, ctx) * 3.0f + 9.0f;
    const float alpha = draw_unit(rdram, ctx) * 80.0f + 100.0f;
    // This wipes the spark setup, position included, which is why the anchor has to be written
    // again.
    write_template(rdram, t, glow_look);
    fn::spark_glow_anchor(rdram, ctx, ptr(character), into(t + et::position));
    store(rdram, t, et::timer, 300);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(float_to_unsigned(alpha)));
    copy_words(rdram, t + et::draw_offset, fd::default_offset, 3);
    copy_words(rdram, t + et::velocity, fd::default_offset, 3);
    uint32_t flags = 0x0004C000u;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    store(rdram, t, et::flags, flags);
    const StagedTail block(rdram, ctx, gf::tail, gf::size);
    store(rdram, block.fields(), gf::owner, character);
    store(rdram, block.fields(), gf::id, id);
    store(rdram, block.fields(), gf::duration, duration);
    store(rdram, block.fields(), gf::size_factor, read_f32(rdram, fd::glow_size));
    store(rdram, block.fields(), gf::start_alpha, alpha);
    // Chosen so that start - rate x age² reaches zero exactly at the duration. With alpha 140 and
    // duration 10.5 the rate is about 1.27, and at half the duration the alpha is still 105.
    store(rdram, block.fields(), gf::alpha_rate, alpha / (duration * duration));
    const vaddr glow = U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, gf::size, tag, group));
    if (glow != 0) block.copy_into(rdram, ctx, glow);
}

RECOMP_FUNC void spark_follow_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), owner = load(rdram, effect, sf::owner);
    if (owner_gone(rdram, owner, load(rdram, effect, sf::id))) {
        ctx->r2 = 0;
        return;
    }
    // The anchor is replaced each frame while the spark's own travel gathers in a separate offset,
    // so the owner's movement never mixes with the spark's velocity.
    fn::spark_glow_anchor(rdram, ctx, ptr(owner), into(effect + fe::anchor));
    const float dt = read_f32(rdram, frame_time);
    const vaddr velocity = effect + fe::velocity;
    // Taken before the rise and the damping, so that u and w are the velocities at the two ends of
    // this frame.
    const Vec3 u = read_vec3(rdram, velocity);
    write_f32(rdram, velocity + 4, u.y + load(rdram, effect, fe::rise) * dt);
    fn::vec3_damp_per_tick(rdram, ctx, into(velocity), load(rdram, effect, sf::damping));
    const Vec3 w = read_vec3(rdram, velocity);
    const float inverse = read_f32(rdram, frame_time_inv);
    // Moves by the average of old and new velocity. Going from 10 to 6 with a frame time of 0.5
    // and an inverse of 2 gives a = -8, so the step is 5 - 1 = 4, which is 8 x 0.5.
    const auto step = [&](float was, float now) {
        const float a = (now - was) * inverse;
        return was * dt + a * dt * dt * 0.5f;
    };
    // A frame without time moves nothing (its inverse would be no number).
    const Vec3 o = read_vec3(rdram, effect + fe::offset);
    if (dt != 0.0f) write_vec3(rdram, effect + fe::offset, {o.x + step(u.x, w.x), o.y + step(u.y, w.y), o.z + step(u.z, w.z)});
    ctx->r2 = 1;
}

RECOMP_FUNC void glow_follow_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr effect = U32(ctx->r4), owner = load(rdram, effect, gf::owner);
    if (owner_gone(rdram, owner, load(rdram, effect, gf::id))) {
        ctx->r2 = 0;
        return;
    }
    fn::spark_glow_anchor(rdram, ctx, ptr(owner), into(effect + fe::anchor));
    const float t = load(rdram, effect, gf::age);
    // Size follows the square root of age: it starts at zero, grows fast and then slows, and four
    // times the age gives twice the size.
    const float size = std::sqrt(t) * load(rdram, effect, gf::size_factor);
    store(rdram, effect, fe::width, size);
    store(rdram, effect, fe::height, size);
    // Uses the age before this frame is added. An age past the duration has already returned 0
    // below, so an update that follows a result of 1 does not compute a negative alpha here.
    const float alpha = load(rdram, effect, gf::start_alpha) - load(rdram, effect, gf::alpha_rate) * t * t;
    store(rdram, effect, fe::alpha, static_cast<uint8_t>(float_to_unsigned(alpha)));
    const float aged = t + read_f32(rdram, frame_time);
    store(rdram, effect, gf::age, aged);
    // An age exactly equal to the duration still counts as alive.
    ctx->r2 = aged > load(rdram, effect, gf::duration) ? 0 : 1;
}

// Both kinds can share one body because it touches nothing but the owner and id at the head of the
// tail.
RECOMP_FUNC void spark_message(uint8_t* rdram, recomp_context* ctx) { follow_message(rdram, ctx); }
RECOMP_FUNC void glow_message(uint8_t* rdram, recomp_context* ctx) { follow_message(rdram, ctx); }

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_spark_glow_burst, 0x150D6730, 0),
    GAME_FUNC(spark_glow_anchor, 0x150D6C98, 0),
    GAME_FUNC(spark_follow_update, 0x150D6CC4, 0),
    GAME_FUNC(spark_message, 0x150D6E60, 0),
    GAME_FUNC(glow_follow_update, 0x150D6F0C, 0),
    GAME_FUNC(glow_message, 0x150D7068, 0),
};
} // namespace

// A const at namespace scope has internal linkage by default; extern lets other translation units
// link to the table.
extern const FunctionTable following_spark_functions = functions;

} // namespace game
