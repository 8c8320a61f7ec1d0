/*
 * Attaches a mirrored pair of pulsing emitters to two joints of a character, and launches single
 * burst effects from one point toward another. The pair is built from one template on the stack:
 * the common fields are filled once, then the joint, points and periods are rewritten for each
 * side before the emitter is created. Objects already tied to the character are messaged first, so
 * a new pair takes over from an earlier one.
 */
#include "game/behaviours/block2/joint_emitter_pair.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/effects/emitters.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/modes/object_messages.h"
#include "game/debris_effects/random_effects.h"

namespace game {

namespace {

namespace jd = joint_emitter_data;
namespace re = ribbon_emitter;
namespace cr = character_record;

// A field of the emitter as its template holds it (the object copies the
// template to +0x18).
template <typename T>
constexpr RecordField<T> in_template(RecordField<T> f) {
    // With the template copied to 0x18, a field at 0x30 in the object belongs at 0x18 here. This
    // holds only for fields that lie at or after the body.
    return RecordField<T>{f.offset - re::body};
}

struct Side {
    uint8_t joint;
    Vec3 from, towards;
};
// The sides mirror each other in x: the first points from 2 to -15, the second from -2 to 15.
constexpr Side sides[2] = {{jd::first_joint, {2, 0, 34}, {-15, 0, 34}}, {jd::second_joint, {-2, 0, 34}, {15, 0, 34}}};

} // namespace

RECOMP_FUNC void effect_class41_pair(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const auto duration = static_cast<int16_t>(ctx->r5);
    if (character == 0) return;
    // This has to come before the new emitters are created; sent afterwards, it would be addressed
    // to them as well.
    fn::object_broadcast_about(rdram, ctx, uint32_t{re::object_class}, ptr(character), uint32_t{jd::replaced_message});
    StackFrame frame(rdram, ctx, re::template_size);
    const vaddr t = frame.at(0);
    zero_words(rdram, t, re::template_size / 4);
    store(rdram, t, in_template(re::owner_id), load(rdram, character, cr::id));
    store(rdram, t, in_template(re::owner), character);
    // A duration of 0 means untimed: the timed flag stays clear and the life field gets a fixed
    // value instead. Only the low 16 bits of the argument count.
    store(rdram, t, in_template(re::flags), duration != 0 ? re::timed : uint8_t{0});
    store(rdram, t, in_template(re::life), duration != 0 ? duration : jd::untimed_life);
    store(rdram, t, in_template(re::restart), int8_t{-1});
    store(rdram, t, in_template(re::emit), static_cast<int8_t>(jd::launch_callback));
    store(rdram, t, in_template(re::value_routine), int8_t{-1});
    store(rdram, t, in_template(re::rate), read_f32(rdram, jd::rate));
    store(rdram, t, in_template(re::kind), jd::owner_messages);
    store(rdram, t, in_template(re::condition), int8_t{-1});
    for (const Side& side : sides) {
        store(rdram, t, in_template(re::joint), side.joint);
        write_vec3(rdram, t + re::point_a - re::body, side.from);
        write_vec3(rdram, t + re::point_b - re::body, side.towards);
        // The periods are drawn anew for each side, so the two emitters need not pulse in step.
        store(rdram, t, in_template(re::on_period), static_cast<int16_t>(draw_range(rdram, ctx, 35, 65)));
        store(rdram, t, in_template(re::off_period), static_cast<int16_t>(draw_range(rdram, ctx, 25, 25)));
        fn::effect_class41_create(rdram, ctx, ptr(t), 0u);
    }
}

RECOMP_FUNC void effect_launch_toward(uint8_t* rdram, recomp_context* ctx) {
    const vaddr a = U32(ctx->r4), b = U32(ctx->r5), emitter = arg_word(rdram, ctx, 5);
    const Vec3 from = read_vec3(rdram, a), to = read_vec3(rdram, b);
    const float speed = read_f32(rdram, jd::launch_speed);
    // Each draw has its own statement to fix the order in which random values are used; the call
    // below depends on that order for its fields.
    const int32_t life = draw_range(rdram, ctx, 42, 30);
    const float u1 = draw_unit(rdram, ctx);
    const float u2 = draw_unit(rdram, ctx);
    const float u3 = draw_unit(rdram, ctx);
    const int32_t alpha = draw_range(rdram, ctx, 155, 100);
    StackFrame frame(rdram, ctx, 12);
    const vaddr velocity = frame.at(0);
    // The offset between the points is scaled, not normalised, so a farther target gives a faster
    // launch and two equal points give no velocity.
    write_vec3(rdram, velocity, {(to.x - from.x) * speed, (to.y - from.y) * speed, (to.z - from.z) * speed});
    const auto f = [&](vaddr at) { return read_f32(rdram, at); };
    fn::effect_burst_random(rdram, ctx, 0u, ptr(a), ptr(velocity), 30.0f + 70.0f * u1, u2 * f(jd::size_range) + f(jd::size_base),
                            1.0f, u3 * f(jd::rise_range) + f(jd::rise_base), static_cast<uint32_t>(life),
                            static_cast<uint32_t>(alpha), static_cast<uint32_t>(life),
                            static_cast<uint32_t>(255 / life), 1u, uint32_t{read_u8(rdram, emitter + 0x0C)},
                            uint32_t{read_u8(rdram, emitter + 0x01)});
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(effect_class41_pair, 0x150C7020, 0),
    GAME_FUNC(effect_launch_toward, 0x150C71C0, 0),
};
} // namespace

extern const FunctionTable joint_emitter_pair_functions = functions;

} // namespace game
