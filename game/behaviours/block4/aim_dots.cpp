// Aim dots. Both dots live as long as the aim dot and never move by
// themselves: each frame the update puts them at the ray's end and shows
// at most one of them through its draw-check entry.
#include "game/behaviours/block4/aim_dots.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/characters/attacks.h"
#include "game/effects/template_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/tables.h"
#include "game/attach_effects/attach_list.h"
#include "game/behaviours/common/angles.h"
#include "game/characters/visibility.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace ad = aim_dot;
namespace so = simple_object;
namespace et = effect_template;

// The dots are held back only when this byte is exactly 1.
constexpr vaddr cutscene_flag = 0x800C35EA;
constexpr vaddr shared_zero_vector = 0x800A5480;
// Added to the character's y for the start of the ray, so a character at height 100 aims from 146.
constexpr float muzzle_height = 46.0f;

// The draw-check byte of a dot (object +0x74).
void show(uint8_t* rdram, vaddr dot, int8_t check) { store(rdram, dot + 0x10, et::draw_callback, check); }

// Changes only the three colour bytes and leaves the rest of the template alone, which lets one
// template serve both dots. Two bytes of the aim object are passed on, so the dots share them with
// their object.
vaddr make_dot(uint8_t* rdram, recomp_context* ctx, vaddr t, vaddr o, uint32_t rgb) {
    write_u8(rdram, t + et::colour_b.offset, static_cast<uint8_t>(rgb >> 16));
    write_u8(rdram, t + et::colour_b.offset + 1, static_cast<uint8_t>(rgb >> 8));
    write_u8(rdram, t + et::colour_b.offset + 2, static_cast<uint8_t>(rgb));
    return U32(fn::effect_from_template(rdram, ctx, ptr(t), 1u, nullptr, 0u, uint32_t{read_u8(rdram, o + 0x0C)},
                                        uint32_t{read_u8(rdram, o + 0x01)}));
}

} // namespace

// Creates the controlling object and then its two dots, and returns the object, or 0 if it could
// not be made. The character must not be null, since its id is read without a check.
RECOMP_FUNC void aim_dot_create_command(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx, 300u, U32(-1), U32(ad::update_index), U32(-1), 0u,
                                                uint32_t{ad::kind}, ad::payload_size, 0xFFu, 1u));
    ctx->r2 = 0;
    if (o == 0) return;
    const vaddr p = o + so::payload;
    // Zeroes the dot pointers and flags before anything is stored, so the payload holds no
    // leftovers if a later step fails.
    for (uint32_t i = 0; i < ad::payload_size; i += 4) write_u32(rdram, p + i, 0);
    store(rdram, p, ad::owner, c);
    // The id is kept beside the address because a record can be taken over by another character;
    // the update compares both.
    store(rdram, p, ad::owner_id, read_u8(rdram, c + 0x3B));

    StackFrame frame(rdram, ctx, et::size);
    const vaddr t = frame.at(0);
    for (uint32_t i = 0; i < et::size; i += 4) write_u32(rdram, t + i, 0);
    store(rdram, t, et::geometry_set, 0x00200004u);
    store(rdram, t, et::combiner, 0x44);
    store(rdram, t, et::render_mode, 0x17);
    store(rdram, t, et::timer, 300);
    write_u32(rdram, t + et::colour_a.offset, 0xFFFFFFFF);
    store(rdram, t, et::colour_b_alpha, 255);
    store(rdram, t, et::intensity, 255);
    store(rdram, t, et::animation, 100);
    store(rdram, t, et::fade_start, 1);
    store(rdram, t, et::fade_rate, 255);
    store(rdram, t, et::resize_start, 1);
    store(rdram, t, et::resize_factor, 1.0f);
    // One value is used for width and height, so the dot is square.
    const float size = read_f32(rdram, ad::dot_size);
    store(rdram, t, et::width, size);
    store(rdram, t, et::height, size);
    for (uint32_t field : {et::position, et::draw_offset, et::velocity}) {
        for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, t + field + i, read_u32(rdram, shared_zero_vector + i));
    }
    store(rdram, t, et::flags, 0x0064C000u);
    store(rdram, t, et::colour_mode_a, 8);
    store(rdram, t, et::colour_mode_b, 6);
    store(rdram, t, et::update_callback, -1);
    store(rdram, t, et::expire_callback, -1);
    // Both dots start hidden, so neither appears before the first update has found a place for it.
    store(rdram, t, et::draw_callback, ad::hidden);
    store(rdram, t, et::viewport_mask, 255);
    store(rdram, t, et::min_screen_size, 10);
    store(rdram, t, et::max_screen_size, 20.0f);
    // The dot for scenery is blue and the one for characters red. The second call overwrites the
    // colour left by the first, so the template needs no reset between them.
    store(rdram, p, ad::world_dot, make_dot(rdram, ctx, t, o, 0x0000FF));
    store(rdram, p, ad::character_dot, make_dot(rdram, ctx, t, o, 0xFF0000));
    ctx->r2 = reg_of(o);
}

// Does not look for the object itself: it broadcasts the character's address and id, and the
// message handler below decides whether it is meant.
RECOMP_FUNC void aim_dot_remove_command(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 8);
    const vaddr data = frame.at(0);
    write_u32(rdram, data, c);
    write_u32(rdram, data + 4, 0);
    write_u8(rdram, data + 4, read_u8(rdram, c + 0x3B));
    fn::broadcast_event(rdram, ctx, ptr(data), uint32_t{ad::remove_message});
}

// Checks the owner, casts a ray along its aim and picks a dot from what was hit. Nothing below
// shows a dot unless both exist, so if one failed to be made the other stays hidden as created.
RECOMP_FUNC void aim_dot_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    const vaddr c = load(rdram, p, ad::owner);
    // A zero first word marks the record as no longer in use, and a changed id marks a new
    // occupant: with 3 saved and 4 found, the dot ends instead of following a stranger.
    if (read_u32(rdram, c) == 0 || read_u8(rdram, c + 0x3B) != load(rdram, p, ad::owner_id)) {
        // Ends the object through its timer and returns at once, because the owner's data can no
        // longer be used.
        store(rdram, o, so::timer, -1);
        return;
    }
    const vaddr world = load(rdram, p, ad::world_dot), person = load(rdram, p, ad::character_dot);
    // Returns before the ray is cast, so the stored hit keeps its last contents while the flag is
    // set.
    if (read_u8(rdram, cutscene_flag) == 1) {
        if (world != 0 && person != 0) {
            show(rdram, world, ad::hidden);
            show(rdram, person, ad::hidden);
        }
        return;
    }
    const Vec3 at = read_vec3(rdram, c + 0x14);
    // The offset is written to a shared global vector, so it must be read back after this call.
    // The scaled direction is then stored in the same place, replacing the unscaled one.
    fn::aim_offset_ahead(rdram, ctx, ptr(c), into(ad::aim_vector), into(0u), into(0u), 0.0f);
    const float k = read_f32(rdram, ad::aim_scale);
    const Vec3 v = read_vec3(rdram, ad::aim_vector);
    const Vec3 dir{v.x * k, v.y * k, v.z * k};
    write_vec3(rdram, ad::aim_vector, dir);
    const vaddr hit = p + ad::hit;
    // The result goes into the object's payload and not onto the stack, so it stays available
    // after the update returns.
    fn::ray_cast_world_chars(rdram, ctx, ptr(c), at.x, at.y + muzzle_height, at.z, dir.x, dir.y, dir.z, into(hit),
                             read_f32(rdram, ad::aim_reach), 0u, 0u, 1u, U32(-1), 0u, 0u);
    // Records that a cast has filled the hit data. It is set before the test for missing dots, so
    // it holds even when nothing can be drawn.
    store(rdram, p, ad::flags, static_cast<uint8_t>(load(rdram, p, ad::flags) | ad::ray_cast));
    if (world == 0 || person == 0) return;
    const uint8_t kind = load(rdram, hit, ray_hit::kind);
    if (kind == ray_hit::nothing) {
        show(rdram, world, ad::hidden);
        show(rdram, person, ad::hidden);
        return;
    }
    const Vec3 end = read_vec3(rdram, hit + ray_hit::point);
    // Both dots are moved although at most one is shown, so a change from one to the other never
    // shows it at an old position.
    write_vec3(rdram, world + 0x10 + et::position, end);
    write_vec3(rdram, person + 0x10 + et::position, end);
    const vaddr struck = load(rdram, hit, ray_hit::character);
    // The order matters: for a world hit the || skips the alpha call, which needs a struck
    // character. A character at alpha 254 still gets the blue dot; only 255 gets the red one and
    // the tint.
    if (kind == ray_hit::world || U32(fn::char_view_alpha(rdram, ctx, ptr(struck), 0u)) < 255) {
        show(rdram, world, ad::shown);
        show(rdram, person, ad::hidden);
        return;
    }
    // Reached only for a fully opaque character, and repeated on each update that hits one.
    fn::char_tint_set(rdram, ctx, into(struck), 255u, 0u, 0u, 127u, 0u, 16u);
    show(rdram, world, ad::hidden);
    show(rdram, person, ad::shown);
}

// Handles the remove message itself and passes other codes to the default handler, together with
// the addresses of the owner fields.
RECOMP_FUNC void aim_dot_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5), p = o + so::payload;
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if (code == ad::remove_message) {
        // Either match is enough, the address or the id. A remove message that matches neither
        // ends here and does not reach the default handler.
        if (read_u32(rdram, data) == load(rdram, p, ad::owner) || read_u8(rdram, data + 4) == load(rdram, p, ad::owner_id)) {
            fn::object_destroy(rdram, ctx, into(o));
        }
        return;
    }
    fn::effect_message_default(rdram, ctx, ptr(data), code, into(p + ad::owner.offset), into(p + ad::owner_id.offset),
                               into(o));
}

// Ends the dots and detaches the object from its owner, but leaves the object itself to the
// caller. Zero pointers are skipped.
RECOMP_FUNC void aim_dot_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), p = o + so::payload;
    if (const vaddr d = load(rdram, p, ad::world_dot)) fn::object_destroy(rdram, ctx, into(d));
    if (const vaddr d = load(rdram, p, ad::character_dot)) fn::object_destroy(rdram, ctx, into(d));
    fn::char_attachment_remove(rdram, ctx, o, into(load(rdram, p, ad::owner)));
}

// The release must come first, since it reads the dot pointers and owner from the payload that the
// second call may give up.
RECOMP_FUNC void aim_dot_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::aim_dot_release(rdram, ctx, ptr(o));
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}

// Same order as the retiring version, for the same reason; only the final call differs.
RECOMP_FUNC void aim_dot_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::aim_dot_release(rdram, ctx, ptr(o));
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

namespace {
// Rows run in address order, each address plus its length giving the next: 0x150F6DB0 plus 52 is
// 0x150F6DE4.
const GameFunction functions[] = {
    GAME_FUNC(aim_dot_remove_command, 0x150F6DB0, 52),
    GAME_FUNC(aim_dot_create_command, 0x150F6DE4, 648),
    GAME_FUNC(aim_dot_update, 0x150F706C, 676),
    GAME_FUNC(aim_dot_message, 0x150F7310, 140),
    GAME_FUNC(aim_dot_release, 0x150F739C, 112),
    GAME_FUNC(aim_dot_destroy_retire, 0x150F740C, 44),
    GAME_FUNC(aim_dot_destroy_free, 0x150F7438, 56),
};
} // namespace

extern const FunctionTable aim_dot_functions = functions;

} // namespace game
