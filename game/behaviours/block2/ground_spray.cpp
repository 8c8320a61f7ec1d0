/*
 * Spawns an object tied to a character and, while that character moves slowly over one kind of
 * floor, emits puffs at a random side of it. The spawn stores the character, its id and an
 * accumulator of zero in the object. Each update adds a random amount scaled by frame time to the
 * accumulator and spends 1.0 of it per puff. The update works only while the stored id matches the
 * character's own, so the message handler moves owner and id to a new character together, or
 * destroys the object when a message names its owner.
 */
#include "game/behaviours/block2/ground_spray.h"

#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/console_blocks.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/effects/template_effects.h"
#include "game/modes/object_lists.h"
#include "owner_messages.h"
#include "puff_template.h"

namespace game {

namespace {

namespace gs = ground_spray;
namespace gd = ground_spray_data;
namespace so = simple_object;
namespace et = effect_template;
namespace cr = character_record;
namespace om = owner_messages;

constexpr vaddr frame_time = 0x800BE9A4;
constexpr uint32_t owner_speed = 0x28;
constexpr float side_offset = 35.0f, behind = 90.0f, spread = 180.0f;

} // namespace

RECOMP_FUNC void char_draw_handler_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5), group = U32(ctx->r6);
    const StagedTail payload(rdram, ctx, gs::owner.offset, gs::payload_size);
    // The payload is filled before the spawn and copied only if the spawn returns an object; after
    // a failed spawn it is simply dropped.
    store(rdram, payload.fields(), gs::owner, character);
    store(rdram, payload.fields(), gs::id, load(rdram, character, cr::id));
    store(rdram, payload.fields(), gs::accumulator, 0.0f);
    const vaddr object = U32(fn::spawn_simple_object(rdram, ctx, 300, -1, int32_t{gs::update_handler}, -1, 0u,
                                                     uint32_t{gs::kind}, gs::payload_size, tag, group));
    if (object != 0) payload.copy_into(rdram, ctx, object);
}

RECOMP_FUNC void char_ground_spray_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), owner = load(rdram, object, gs::owner);
    // A zero first word or a different id means the record no longer holds the character this
    // object was made for. The id covers a record that is in use again for another character.
    if (read_u32(rdram, owner) == 0 || load(rdram, owner, cr::id) != load(rdram, object, gs::id)) {
        store(rdram, object, so::timer, -1);
        return;
    }
    // This return and the next leave the accumulator as it was, so a fraction earned earlier still
    // counts once both conditions hold again.
    if (read_f32(rdram, owner + owner_speed) >= gd::slow_speed) return;
    if ((load(rdram, owner, cr::floor_word) & 0x1F) != gd::surface_kind) return;
    float accumulator = load(rdram, object, gs::accumulator);
    accumulator += (read_f32(rdram, gd::rate_base) + draw_unit(rdram, ctx)) * read_f32(rdram, frame_time);
    store(rdram, object, gs::accumulator, accumulator);
    // A total of exactly 1.0 emits nothing yet and stays stored for the next update.
    if (!(accumulator > 1.0f)) return;

    const Vec3 v = read_vec3(rdram, char_attachment_drift(rdram, ctx, owner, gd::default_motion));
    StackFrame frame(rdram, ctx, 8 + et::size);
    const vaddr sx_at = frame.at(0), sz_at = frame.at(4), t = frame.at(8);
    const float facing = read_f32(rdram, owner + cr::facing.offset);
    // Radius 1 gives a unit vector (sx, sz) along the facing. Its perpendicular (sz, -sx) carries
    // the sideways offset and velocity in the loop.
    fn::polar_to_xz_rad(rdram, ctx, facing * read_f32(rdram, gd::facing_to_radians), 1.0f, into(sx_at), into(sz_at));
    const float sx = read_f32(rdram, sx_at), sz = read_f32(rdram, sz_at);
    const auto f = [&](vaddr a) { return read_f32(rdram, a); };
    puff_template::write(rdram, t, {40, 5, 51, 6, 8, 0});
    const uint32_t tag = read_u8(rdram, object + 0x0C), group = read_u8(rdram, object + 0x01);
    // An accumulator of 2.5 gives two puffs and leaves 0.5 for later updates.
    while (accumulator > 1.0f) {
        const bool right = (draw_u32(rdram, ctx) & 1) != 0;
        const float r1 = draw_unit(rdram, ctx);
        const float r2 = draw_unit(rdram, ctx);
        const float s = right ? side_offset : -side_offset;
        const Vec3 p = read_vec3(rdram, owner + cr::pos.offset);
        // With sx = 0, sz = 1 and the right side, the puff starts at x + 35 and between z - 90 (r1
        // = 0) and z + 90 (r1 = 1). Its height is the owner's floor_y, not the owner's own y.
        write_vec3(rdram, t + et::position,
                   {p.x + sz * s - behind * sx + spread * sx * r1, load(rdram, owner, cr::floor_y),
                    p.z - sx * s - behind * sz + spread * sz * r1});
        const float m = r2 * f(gd::speed_range) + f(right ? gd::speed_right : gd::speed_left);
        const float signed_m = right ? m : -m;
        // Only the sideways part takes the sign of the side. The rise uses the unsigned m, so left
        // and right puffs do not move in opposite vertical directions.
        write_vec3(rdram, t + et::velocity,
                   {signed_m * sz - v.x * f(gd::push_x), m * f(gd::rise), -signed_m * sx - v.z * f(gd::push_z)});
        store(rdram, t, et::timer, static_cast<int16_t>(draw_range(rdram, ctx, 31, 9)));
        store(rdram, t, et::colour_b_alpha, static_cast<uint8_t>(draw_range(rdram, ctx, 180, 75)));
        const float size = draw_unit(rdram, ctx) * 364.0f + 111.0f;
        store(rdram, t, et::width, size);
        store(rdram, t, et::height, size);
        store(rdram, t, et::vertical_acceleration, draw_unit(rdram, ctx) * f(gd::fall_range) + f(gd::fall_base));
        store(rdram, t, et::flags, puff_template::mirrored(rdram, ctx, 0x0084C207u));
        fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 0u, tag, group);
        accumulator -= 1.0f;
        store(rdram, object, gs::accumulator, accumulator);
    }
}

RECOMP_FUNC void char_ground_spray_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr object = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    const vaddr owner = load(rdram, object, gs::owner);
    if (message == om::removed || message == 3 || message == 47) {
        if (om::names_owner(rdram, data, owner, load(rdram, object, gs::id))) {
            fn::object_destroy(rdram, ctx, into(object));
        }
    } else if (om::Owner taker; message == om::exchanged && om::exchanged_owner(rdram, data, owner, taker)) {
        // Owner and id must change together, because the next update compares them and would give
        // up on a mismatch.
        store(rdram, object, gs::owner, taker.record);
        store(rdram, object, gs::id, taker.id);
    }
}

RECOMP_FUNC void char_ground_spray_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    fn::simple_object_destroy_retire(rdram, ctx, into(U32(ctx->r4)));
}

RECOMP_FUNC void char_ground_spray_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    fn::simple_object_destroy_free(rdram, ctx, ptr(U32(ctx->r4)));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_draw_handler_object, 0x150D5440, 0),
    GAME_FUNC(char_ground_spray_update, 0x150D54C8, 0),
    GAME_FUNC(char_ground_spray_message, 0x150D596C, 0),
    GAME_FUNC(char_ground_spray_destroy_retire, 0x150D5A2C, 0),
    GAME_FUNC(char_ground_spray_destroy_free, 0x150D5A4C, 0),
};
} // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other source files.
extern const FunctionTable ground_spray_functions = functions;

} // namespace game
