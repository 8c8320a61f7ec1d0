/*
 * Sheds drops from around a character's body at a random rate for as long as that character
 * exists. The update adds a random amount scaled by the frame time to an accumulator kept in the
 * object, then creates one drop for each whole unit, starting it around the character's bounds and
 * sending it outwards. Owner pointer and id together identify the character: the update compares
 * them on every call, and the message handler destroys the object when the owner is removed or
 * moves both fields to the new owner on an exchange.
 */
#include "game/behaviours/block2/joint_emitter_pair.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/char_bounds.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"
#include "game/debris_effects/drops.h"
#include "owner_messages.h"

namespace game {

namespace {

namespace bb = body_burst;
namespace bd = body_burst_data;
namespace so = simple_object;
namespace cr = character_record;
namespace om = owner_messages;

constexpr vaddr frame_time = 0x800BE9A4;

} // namespace

RECOMP_FUNC void char_body_burst_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), owner = load(rdram, object, bb::owner);
    // A record can be reused by another character, so a non-zero first word is not enough and the
    // id must match too. The update only sets the timer to -1 here; it does not destroy the object
    // itself.
    if (read_u32(rdram, owner) == 0 || load(rdram, owner, cr::id) != load(rdram, object, bb::id)) {
        store(rdram, object, so::timer, -1);
        return;
    }
    if (load(rdram, owner, cr::joints) == 0) return;
    const auto f = [&](vaddr a) { return read_f32(rdram, a); };
    float accumulator = load(rdram, object, bb::accumulator);
    accumulator += (f(bd::rate_base) + draw_unit(rdram, ctx) * f(bd::rate_range)) * f(frame_time);
    store(rdram, object, bb::accumulator, accumulator);

    StackFrame frame(rdram, ctx, 0x28 + floor_contact::size + 2 * 12);
    const vaddr centre = frame.at(0), radius = frame.at(12), height = frame.at(16), contact = frame.at(0x28);
    const vaddr position = frame.at(0x28 + floor_contact::size), velocity = position + 12;
    fn::char_bounds(rdram, ctx, ptr(owner), into(centre), into(radius), into(height));
    // Half of radius plus height is the distance from the centre at which drops start: radius 30
    // and height 90 give 60.
    const float half = (read_f32(rdram, radius) + read_f32(rdram, height)) * 0.5f;
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(owner));
    const Vec3 c = read_vec3(rdram, centre);
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    // An accumulator of 2.4 makes two drops and keeps 0.4 for the next call, so fractions are not
    // lost. Exactly 1.0 makes none yet, as the test is strict.
    while (accumulator > 1.0f) {
        const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
        const int32_t out_pitch = draw_range(rdram, ctx, -64, 75);
        fn::dir_from_angles(rdram, ctx, yaw, static_cast<uint32_t>(out_pitch), half, into(position));
        const Vec3 offset = read_vec3(rdram, position);
        write_vec3(rdram, position, {c.x + offset.x, c.y + offset.y, c.z + offset.z});
        const int32_t pitch = draw_range(rdram, ctx, -56, 53);
        const float speed = draw_unit(rdram, ctx) * f(bd::speed_range) + f(bd::speed_base);
        // Reusing the yaw of the starting offset keeps the drop heading away from the body; only
        // the pitch is drawn again.
        fn::dir_from_angles(rdram, ctx, yaw, static_cast<uint32_t>(pitch), speed, into(velocity));
        const float size = draw_unit(rdram, ctx) * f(bd::size_range) + f(bd::size_base);
        // Both draws are made in their own statements because C++ leaves the order of evaluating
        // call arguments open, and swapping them would change which random number each value gets.
        const uint32_t u1 = draw_u32(rdram, ctx);
        const uint32_t u2 = draw_u32(rdram, ctx);
        const float scale = draw_unit(rdram, ctx) * 50.0f + 48.0f;
        fn::drop_effect_create(rdram, ctx, ptr(position), ptr(velocity), uint32_t{bd::puff_look}, size,
                               static_cast<uint32_t>(value_in_range(u1, 30, 20)),
                               static_cast<uint32_t>(value_in_range(u2, 100, 155)), scale, 1u, 1.0f, 1.0f, 0u, ptr(contact),
                               1u, 0u, tag, group);
        accumulator -= 1.0f;
        store(rdram, object, bb::accumulator, accumulator);
    }
}

RECOMP_FUNC void char_body_burst_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    const vaddr owner = load(rdram, object, bb::owner);
    if (message == om::removed) {
        if (om::names_owner(rdram, data, owner, load(rdram, object, bb::id))) {
            fn::object_destroy(rdram, ctx, into(object));
        }
    } else if (om::Owner taker; message == om::exchanged && om::exchanged_owner(rdram, data, owner, taker)) {
        // Record and id must change together: with just one of them replaced, the next update
        // would find a mismatch and end the burst.
        store(rdram, object, bb::owner, taker.record);
        store(rdram, object, bb::id, taker.id);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_body_burst_update, 0x150CF140, 0),
    GAME_FUNC(char_body_burst_message, 0x150CF484, 0),
};
} // namespace

extern const FunctionTable body_burst_functions = functions;

} // namespace game
