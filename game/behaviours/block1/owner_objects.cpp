/*
 * Runs the objects that hang effects on an owner: arcs and flashes on a character, pieces shed
 * from it, arcs around an entity and puffs at a point. The emitters with a rate add to a stored
 * accumulator and spawn one effect for each whole unit, carrying the rest over to the next update.
 * Objects tied to a character keep its address together with its id byte and end themselves when
 * the two no longer match. Creation takes a reference to an effect asset that the destroy handlers
 * give back. A message handler moves an object to another owner or destroys it.
 */
#include "game/behaviours/block1/owner_objects.h"

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "point_puffs.h"
#include "game/tables.h"
#include "game/attach_effects/char_bounds.h"
#include "game/behaviours/block4/arcs.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/modes/object_lists.h"
#include "game/emitters/lit_tumbler.h"

namespace game {

namespace {

namespace oo = owner_object;
namespace ea = entity_arc_emitter;

namespace at {
inline constexpr vaddr frame_time = 0x800BE9A4;
} // namespace at

// Rates and looks the game keeps in its read-only data.
namespace k {
inline constexpr vaddr arc_rate = 0x8009FCBC, arc_rate_range = 0x8009FCC0, arc_look = 0x8009FCC4,
                       arc_width = 0x8009FCC8;
// R(n) in owner_piece_shed_update indexes these: 0 and 1 are the shedding rate and its range, and
// the others shape the piece.
inline constexpr vaddr shed = 0x8009FE30;  // eleven floats
inline constexpr vaddr arc_tint_rate = 0x8009FC20, arc_tint_rate_range = 0x8009FC24, flash_rate = 0x8009FC28,
                       flash_rate_range = 0x8009FC2C;
} // namespace k

// The values go in by position, so they follow the field order of PuffLook; literal numbers stand
// beside addresses of floats in the game's data.
constexpr block1_puffs::PuffLook smoke_puffs = {
    0x8009F8E0, 0.0f, 0x8009F8E4, 0, 1,
    {103, 108, 108, 255, 22, 11, 0}, 80, 3, 80, 0x8009F8EC, 0x0090DE07,
    27.0f, 0x8009F8E8, 0x8009F8FC, 0x8009F8F8, 126, 77,
    0x8009F8F4, 0x8009F8F0, 0.0f, 0.0f, true,
};

// acc += (rate + R x range) x frame time, kept at `at`.
float accumulate(uint8_t* rdram, recomp_context* ctx, vaddr slot, vaddr rate, vaddr range) {
    // With 0.8 stored, a rate of 0.5, no range and a frame time of 2, the sum is 1.8: the caller
    // spawns one effect and 0.8 is left. Scaling by the frame time keeps the rate per unit of time
    // the same when frames take longer.
    const float acc = read_f32(rdram, slot) +
                      (read_f32(rdram, rate) + draw_unit(rdram, ctx) * read_f32(rdram, range)) * read_f32(rdram, at::frame_time);
    // Stored before the caller spawns anything, so a caller that returns without spawning loses
    // nothing, and one that does spawn has to store the remainder itself.
    write_f32(rdram, slot, acc);
    return acc;
}

float rom_f(uint8_t* rdram, vaddr a) { return read_f32(rdram, a); }
uint32_t tag_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x0C); }
uint32_t group_of(uint8_t* rdram, vaddr o) { return read_u8(rdram, o + 0x01); }

constexpr uint32_t record_in_use = 0x00, id_byte = 0x3B, facing = 0x76, bounds_scale = 0xF0, size_a = 0x14C,
                   size_b = 0x150, joint_matrices = 0x1D4;

} // namespace

RECOMP_FUNC void point_effect_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    block1_puffs::emit_point_puffs(rdram, ctx, U32(ctx->r4), smoke_puffs);
}

// Ends in the same tick its character leaves, is replaced (another id
// byte) or is being cleared (type 0xFF), before any tint or arc.
RECOMP_FUNC void char_arc_tint_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr c = read_u32(rdram, o + oo::owner);
    // The address alone is not enough, since the record may already belong to someone else; the id
    // byte read at creation tells them apart.
    if (read_u32(rdram, c + record_in_use) == 0 || read_u8(rdram, c + id_byte) != read_u8(rdram, o + oo::owner_id) ||
        read_u8(rdram, c + 0x04) == 0xFF) {
        write_u16(rdram, o + 0x0E, 0xFFFF);
        return;
    }
    const uint32_t tag = tag_of(rdram, o), group = group_of(rdram, o);
    StackFrame frame(rdram, ctx, 0x40);
    // Set again on every update while the character qualifies, whether or not an arc is due.
    fn::char_tint_set(rdram, ctx, into(c), 255u, 255u, 255u, 30u, 0u, 10u);
    float arcs = accumulate(rdram, ctx, o + oo::accumulator_a, k::arc_tint_rate, k::arc_tint_rate_range);
    // The comparison is strict: a sum of exactly 1 waits for the next update. A long frame can
    // give several arcs in one pass.
    while (arcs > 1.0f) {
        // The arc takes its colour through a pointer: the four bytes sit in this frame.
        const uint32_t colour = 0xBAD2FF00u | static_cast<uint32_t>(draw_range(rdram, ctx, 130, 125));
        write_u32(rdram, frame.at(0x3C), colour);
        // Each value is drawn in its own statement, which fixes the order of the draws; as call
        // arguments they could be evaluated in any order.
        const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
        const int32_t pitch = draw_range(rdram, ctx, -63, 100);
        // Between 15 and 30.
        const uint32_t life = (draw_u32(rdram, ctx) & 15) + 15;
        const float speed = draw_unit(rdram, ctx) * 75.0f + 35.0f;
        fn::char_type_effect_block4(rdram, ctx, ptr(c), yaw, pitch, life, 4, 129.0f, speed, 0, 1, ptr(frame.at(0x3C)),
                                    tag, group);
        arcs -= 1.0f;
    }
    // Replaces the full sum that accumulate stored. Without this the arcs just made would still be
    // counted and would be made again on the next update.
    write_f32(rdram, o + oo::accumulator_a, arcs);
    float flashes = accumulate(rdram, ctx, o + oo::accumulator_b, k::flash_rate, k::flash_rate_range);
    while (flashes > 1.0f) {
        const uint32_t yaw = draw_u32(rdram, ctx) & 0xFF;
        const int32_t pitch = draw_range(rdram, ctx, -63, 100);
        fn::char_flash_burst(rdram, ctx, ptr(c), yaw, static_cast<uint32_t>(pitch), tag, group);
        flashes -= 1.0f;
    }
    write_f32(rdram, o + oo::accumulator_b, flashes);
}

// Makes an object bound to the owner and returns its address in r2, or 0 when there is no owner or
// no object could be made. The owner's id byte is stored beside its address for the checks in the
// update and the message handler.
RECOMP_FUNC void owner_asset6_object_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    const int16_t lifetime = static_cast<int16_t>(U32(ctx->r5));
    const uint32_t tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    if (owner == 0) return;
    // A lifetime of -1 means no time limit: the object gets the stand-by value untimed_lifetime
    // and a 0 where a timed object gets a 1.
    const bool untimed = lifetime == -1;
    StackFrame frame(rdram, ctx, 24);
    const vaddr o = U32(fn::spawn_simple_object(rdram, ctx,
                                                static_cast<uint32_t>(untimed ? oo::untimed_lifetime : lifetime),
                                                0xFFFFFFFFu, uint32_t{oo::update_handler}, 0xFFFFFFFFu,
                                                untimed ? 0u : 1u, uint32_t{oo::kind}, oo::payload_size, tag, group));
    if (o != 0) {
        write_u32(rdram, o + oo::owner, owner);
        write_u32(rdram, o + oo::owner_id, 0);  // the id byte and three bytes left zero
        write_u8(rdram, o + oo::owner_id, read_u8(rdram, owner + id_byte));
        write_f32(rdram, o + oo::accumulator_a, 0.0f);
        write_f32(rdram, o + oo::accumulator_b, 0.0f);
        // Taken only when an object exists, so that the one asset6_release in its destroy handler
        // balances it.
        fn::effect_asset_get(rdram, ctx, oo::effect_asset);
    }
    // Set last, because the asset call above can leave a result of its own in r2.
    ctx->r2 = reg_of(o);
}

// Its one word is not read.
// contract: 1 word -> none
RECOMP_FUNC void asset6_release(uint8_t* rdram, recomp_context* ctx) {
    StackFrame frame(rdram, ctx, 24);
    fn::block_release_tag(rdram, ctx, oo::effect_asset);
}

// Gives back the asset, then lets the common handler retire the object.
// char_arc_holder_destroy_free does the same with the freeing handler, and an object should go
// through just one of the two, or the asset would be released twice.
RECOMP_FUNC void owner_asset6_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::asset6_release(rdram, ctx, o);
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}

RECOMP_FUNC void char_arc_holder_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::asset6_release(rdram, ctx, o);
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

// Reacts to two messages and ignores the rest. The data of the first holds a character's address
// and, at 4, its id; that of the second holds two addresses followed by two id bytes at 8 and 9.
RECOMP_FUNC void owner_object_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), d = U32(ctx->r5);
    const uint8_t message = static_cast<uint8_t>(U32(ctx->r6));
    const vaddr owner = read_u32(rdram, o + oo::owner);
    const uint8_t id = read_u8(rdram, o + oo::owner_id);
    StackFrame frame(rdram, ctx, 24);
    if (message == oo::gone_message) {
        // Either match is enough, so the object also goes when the address differs but the id is
        // the same.
        if (owner == read_u32(rdram, d) || id == read_u8(rdram, d + 4)) fn::object_destroy(rdram, ctx, into(o));
    } else if (message == oo::swap_message) {
        const vaddr a = read_u32(rdram, d), b = read_u32(rdram, d + 4);
        // Address and id change together. If only the address moved, the next update would compare
        // the new character's id with the old one, find a mismatch and end the object.
        if (owner == a) {
            write_u32(rdram, o + oo::owner, b);
            write_u8(rdram, o + oo::owner_id, read_u8(rdram, d + 9));
        } else if (owner == b) {
            write_u32(rdram, o + oo::owner, a);
            write_u8(rdram, o + oo::owner_id, read_u8(rdram, d + 8));
        }
    }
}

// Sheds tumbling pieces from the surface of the owner's bounds, each flying outwards from the
// centre. The bounds are measured once, so all pieces of one update share the same centre and
// radius.
RECOMP_FUNC void owner_piece_shed_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr c = read_u32(rdram, o + oo::owner);
    if (read_u32(rdram, c + record_in_use) == 0 || read_u8(rdram, c + id_byte) != read_u8(rdram, o + oo::owner_id)) {
        write_u16(rdram, o + 0x0E, 0xFFFF);
        return;
    }
    // Returning before accumulate means that no pieces are saved up while the character has no
    // joint matrices.
    if (read_u32(rdram, c + joint_matrices) == 0) return;
    auto R = [&](uint32_t n) { return rom_f(rdram, k::shed + 4 * n); };
    const vaddr acc_at = o + 0x30;
    float acc = accumulate(rdram, ctx, acc_at, k::shed, k::shed + 4);
    if (!(acc > 1.0f)) return;
    const float size = (read_f32(rdram, c + size_a) + read_f32(rdram, c + size_b)) * 0.5f;
    // The top byte of the 16-bit facing counts 256 to the turn, and 64 less is a quarter turn. A
    // facing of 0x4000 gives 64 - 64 = 0, and the yaw drawn below then starts at -63 with a range
    // of 126, about half a circle.
    const int32_t base = static_cast<int32_t>(read_u16(rdram, c + facing) >> 8) - 64;
    StackFrame frame(rdram, ctx, 0xC0);
    const vaddr centre = frame.at(0x60), radius = frame.at(0x6C), height = frame.at(0x70), d = frame.at(0x74),
                pos = frame.at(0x80), rot = frame.at(0x8C), vel = frame.at(0x98), spin = frame.at(0xA4);
    fn::char_bounds(rdram, ctx, ptr(c), into(centre), into(radius), into(height));
    const float scale_y = read_f32(rdram, c + bounds_scale);
    while (acc > 1.0f) {
        const int32_t yaw = draw_range(rdram, ctx, base - 63, 126);
        const int32_t pitch = draw_range(rdram, ctx, -50, 30);
        fn::dir_from_angles(rdram, ctx, static_cast<uint32_t>(yaw), static_cast<uint32_t>(pitch),
                            read_f32(rdram, radius), into(d));
        // Stretching only the vertical part turns the sphere of start points into an ellipsoid
        // that follows the character's scale.
        const float dv[3] = {read_f32(rdram, d), read_f32(rdram, d + 4) * scale_y, read_f32(rdram, d + 8)};
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, pos + 4 * i, read_f32(rdram, centre + 4 * i) + dv[i]);
        for (uint32_t i = 0; i < 3; i++) write_f32(rdram, rot + 4 * i, draw_unit(rdram, ctx) * 360.0f);
        // One factor for all three axes, so the piece keeps its outward direction and only its
        // speed varies.
        const float kv = draw_unit(rdram, ctx) * R(4) + R(5);
        // The offset taken back from the position: (c + d) - c is not d in floats.
        for (uint32_t i = 0; i < 3; i++) {
            write_f32(rdram, vel + 4 * i, (read_f32(rdram, pos + 4 * i) - read_f32(rdram, centre + 4 * i)) * kv);
        }
        write_f32(rdram, spin, draw_unit(rdram, ctx) * R(3) + R(2));
        // Pieces tumble about two axes; the middle one gets no spin.
        write_f32(rdram, spin + 4, 0.0f);
        write_f32(rdram, spin + 8, draw_unit(rdram, ctx) * R(3) + R(2));
        // Both are drawn ahead of the life so that the order of the draws does not depend on how
        // the call below evaluates its arguments.
        const float u = draw_unit(rdram, ctx), v = draw_unit(rdram, ctx);
        const int32_t life = draw_range(rdram, ctx, 60, 40);
        fn::lit_tumbler_spawn(rdram, ctx, ptr(pos), ptr(rot), (u * R(6) + R(7)) * size, ptr(vel), ptr(spin), v * R(8) + R(9), R(10), 7u,
                              static_cast<uint32_t>(life), 0u, 0u, tag_of(rdram, o), group_of(rdram, o));
        acc -= 1.0f;
    }
    write_f32(rdram, acc_at, acc);
}

// Spawns arcs between points on a circle around an entity until the entity's state byte reaches
// the settled value. The entity's address is used without a test, so it has to stay valid as long
// as the object runs.
RECOMP_FUNC void entity_arc_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    const vaddr e = read_u32(rdram, o + ea::entity);
    const uint8_t previous = read_u8(rdram, o + ea::previous_state), state = read_u8(rdram, e + 0x14);
    // Stored before the test below, so the next update sees the settled state as the previous one
    // and the message goes out once, on the change.
    write_u8(rdram, o + ea::previous_state, state);
    StackFrame frame(rdram, ctx, 0x90);
    if (state == ea::settled_state) {
        if (previous != ea::settled_state) fn::broadcast_event(rdram, ctx, ptr(0u), uint32_t{ea::settled_message});
        return;
    }
    float acc = accumulate(rdram, ctx, o + ea::accumulator, k::arc_rate, k::arc_rate_range);
    if (!(acc > 1.0f)) return;
    const vaddr look = frame.at(0x20), a_end = frame.at(0x50), b_end = frame.at(0x5C), xz = frame.at(0x68);
    // All 48 bytes are cleared first because the fields written below leave gaps, such as 0x1E and
    // 0x2D to 0x2F, which would otherwise hold old stack contents.
    for (uint32_t i = 0; i < 48; i += 4) write_u32(rdram, look + i, 0);
    const float floats[] = {35.0f, 35.0f, 76.0f, 103.0f, rom_f(rdram, k::arc_look)};
    for (uint32_t i = 0; i < 5; i++) write_f32(rdram, look + 4 * i, floats[i]);
    const int16_t halves[] = {40, 0, 4, 3, 7};
    for (uint32_t i = 0; i < 5; i++) write_u16(rdram, look + 0x14 + 2 * i, static_cast<uint16_t>(halves[i]));
    write_u32(rdram, look + 0x20, 4);
    write_u32(rdram, look + 0x24, 3);
    const uint8_t bytes[] = {126, 249, 255, 127, 128};
    for (uint32_t i = 0; i < 5; i++) write_u8(rdram, look + 0x28 + i, bytes[i]);
    const float x = read_s16(rdram, e), z = read_s16(rdram, e + 4), r = read_s16(rdram, e + 6);
    // The two halfwords are added as integers, and both ends of an arc use this one height, so its
    // ends are always level.
    const float y = static_cast<float>(read_s16(rdram, e + 2) + read_s16(rdram, e + 8));
    // Writes one end point. The pair at xz is scratch that the next call overwrites, which is why
    // the result is copied out at once.
    auto end_at = [&](vaddr out, uint32_t angle) {
        // Whole numbers taken as radians: two independent points of the circle.
        fn::polar_to_xz_rad(rdram, ctx, static_cast<float>(angle), r, into(xz), into(xz + 4));
        write_f32(rdram, out, x + read_f32(rdram, xz));
        write_f32(rdram, out + 4, y);
        write_f32(rdram, out + 8, z + read_f32(rdram, xz + 4));
    };
    while (acc > 1.0f) {
        const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
        end_at(a_end, a);
        // Lands 64 to 192 steps after a and wraps at 256: a = 200 with a remainder of 100 gives
        // 364, which becomes 108.
        const uint32_t b = (a + draw_u32(rdram, ctx) % 129 + 64) & 0xFF;
        end_at(b_end, b);
        fn::arc_chain_create(rdram, ctx, ptr(a_end), ptr(b_end), 4u, ptr(look), rom_f(rdram, k::arc_width), 1u,
                             tag_of(rdram, o), group_of(rdram, o));
        acc -= 1.0f;
    }
    write_f32(rdram, o + ea::accumulator, acc);
}

// Destroys its object on the message that entity_arc_emitter_update broadcasts when its entity
// settles; other messages leave the object alone.
RECOMP_FUNC void msg74_destroy_handler(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    if ((U32(ctx->r6) & 0xFF) != ea::settled_message) return;
    StackFrame frame(rdram, ctx, 24);
    fn::object_destroy(rdram, ctx, into(o));
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(point_effect_emitter_update, 0x150B1F90, 944),
    GAME_FUNC(owner_asset6_object_create, 0x150B53D0, 216),
    GAME_FUNC(char_arc_tint_update, 0x150B54A8, 796),
    GAME_FUNC(asset6_release, 0x150B57C4, 36),
    GAME_FUNC(owner_asset6_destroy_retire, 0x150B57E8, 44),
    GAME_FUNC(char_arc_holder_destroy_free, 0x150B5814, 44),
    GAME_FUNC(owner_object_message, 0x150B5840, 176),
    GAME_FUNC(entity_arc_emitter_update, 0x150B6110, 832),
    GAME_FUNC(msg74_destroy_handler, 0x150B6450, 60),
    GAME_FUNC(owner_piece_shed_update, 0x150BA55C, 0),
};
} // namespace

extern const FunctionTable owner_object_functions = functions;

} // namespace game
