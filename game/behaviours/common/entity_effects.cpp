/*
 * Turns level entities into live effects: a handler gets the entity's address in r4, builds a
 * parameter block in a guest stack frame and passes it on. Three handlers spawn a simple object
 * first and then copy the block into it through fill_object; the other three give the block's
 * address straight to an effect routine. The block lives only as long as the handler's frame, so
 * the copy has to happen before the handler returns. Handlers leave 1 in r2 even when nothing was
 * made, except the region one, which passes on its callee's result.
 */
#include "game/behaviours/common/entity_effects.h"

#include <cmath>

#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/level_entity_pass.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/framework/room_data.h"
#include "game/gfx/viewports.h"
#include "game/scripting/level_entity.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block4/ground_sprites.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/gfx/dbobj.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/spray_effects/area_emitters.h"
#include "game/spray_effects/hanging_ropes.h"
#include "game/audio/character_sounds.h"

namespace game {

using namespace entity_effect_data;
namespace ent = level_entity;

namespace {

constexpr uint8_t no_tag = 0xFF;

// Works byte by byte, so neither the address nor the length needs any alignment.
void zero(uint8_t* rdram, vaddr at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, at + i, 0);
}

// Copies upwards from the first byte, so a target that overlaps the end of its source would read
// bytes already overwritten. The callers here use separate ranges.
void copy(uint8_t* rdram, vaddr from, vaddr to, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i++) write_u8(rdram, to + i, read_u8(rdram, from + i));
}

// Entity coordinates and extents are signed halfwords, which a float holds exactly.
float coord(uint8_t* rdram, vaddr e, RecordField<int16_t> f) { return static_cast<float>(load(rdram, e, f)); }

void write_position(uint8_t* rdram, vaddr out, vaddr e) {
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, out + 4 * k, coord(rdram, e, ent::pos[k]));
}

// ORs the bit in, so the entity's other flags survive.
void mark_served(uint8_t* rdram, vaddr e) {
    store(rdram, e, ent::flags, load(rdram, e, ent::flags) | level_entity_registers::served_by_object);
}

// The entity's turn (its two angles) into a float matrix at `matrix`.
void turn_of(uint8_t* rdram, recomp_context* ctx, vaddr e, vaddr matrix) {
    fn::mtx_from_angles(rdram, ctx, into(matrix), load(rdram, e, ent::tilt), load(rdram, e, ent::yaw), 0.0f);
}

// The point (0, y, 0) through the matrix into out.
void up_through(uint8_t* rdram, recomp_context* ctx, vaddr matrix, float y, vaddr out) {
    fn::mtx_xform_point(rdram, ctx, ptr(matrix), 0.0f, y, 0.0f, into(out), into(out + 4), into(out + 8));
}

// Copies a payload into a new handler object with memcpy, when one was made.
void fill_object(uint8_t* rdram, recomp_context* ctx, vaddr object, vaddr payload, uint32_t bytes) {
    // A zero object address means the spawn failed; the payload is then dropped and the handler
    // carries on.
    if (object != 0) fn::memcpy(rdram, ctx, into(object + simple_object::payload), ptr(payload), bytes);
}

} // namespace

// Builds a payload holding the entity's address, up to set_rows objects found by id and the
// placement of a partner entity. The payload is cleared first, because several paths below leave
// fields unwritten and count on zero there.
RECOMP_FUNC void entity_dbobj_set_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28 + dbobj_set_payload + ent::size);
    // The search record for the partner sits directly behind the payload in the same frame.
    const vaddr payload = frame.at(0x28), partner_of = payload + dbobj_set_payload;
    fn::bzero(rdram, ctx, into(payload), S32(dbobj_set_payload));
    const uint8_t variant = static_cast<uint8_t>(load(rdram, e, ent::param_b));
    write_u32(rdram, payload, e);
    write_u8(rdram, payload + 4, variant);
    // Splits the variants in two groups: variant 3 stores 0 here, variant 4 stores 1.
    write_u8(rdram, payload + 5, variant >= 4 ? 1 : 0);
    // The draw lies in 300 .. 420, well within the halfword.
    write_u16(rdram, payload + 6, static_cast<uint16_t>(draw_range(rdram, ctx, 300, 120)));
    // The id table has eight variants: a later one finds no objects.
    if (variant < set_variants) {
        for (uint32_t i = 0; i < set_rows; i++) {
            // The table is stored row by row, one byte per variant: with eight variants, row 2 of
            // variant 3 is byte 8 * 2 + 3 = 19.
            const uint32_t id = read_u8(rdram, dbobj_set_ids + set_variants * i + variant);
            write_u32(rdram, payload + 0x0C + 4 * i, U32(fn::dbobj_find(rdram, ctx, id)));
        }
    }
    // The partner: the last entity whose kind field (the search compares it
    // with the kind) is 3, sub-kind 21 and parameter A the variant, all
    // three matching.
    zero(rdram, partner_of, ent::size);
    store(rdram, partner_of, ent::kind_shape, uint8_t{3});
    store(rdram, partner_of, ent::sub_kind, uint8_t{21});
    store(rdram, partner_of, ent::param_a, uint32_t{variant});
    const vaddr partner =
        U32(fn::entity_find_by_fields(rdram, ctx, 0u, read_u32(rdram, room_data::entity_count), 0x11A0u,
                                      ptr(partner_of)));
    // Without a partner only the third value gets a default, 10; the x and z at +0x40 and +0x44
    // keep the zeros from the clearing.
    if (partner != 0) {
        write_f32(rdram, payload + 0x40, coord(rdram, partner, ent::pos[0]));
        write_f32(rdram, payload + 0x44, coord(rdram, partner, ent::pos[2]));
        write_f32(rdram, payload + 0x48, coord(rdram, partner, ent::extent[0]));
    } else {
        write_f32(rdram, payload + 0x48, 10.0f);
    }
    const vaddr object = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u,
                                                     uint32_t{dbobj_set_kind}, dbobj_set_payload, uint32_t{no_tag}, 1u));
    fill_object(rdram, ctx, object, payload, dbobj_set_payload);
    ctx->r2 = 1;
}

// Describes the entity as a line: its position, a direction of length one, and a length of twice
// its second extent. Tilt and yaw are stored as well, with 0 for the third angle.
RECOMP_FUNC void entity_axis_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    ctx->r2 = 1;
    const int32_t h = load(rdram, e, ent::extent[1]);
    // The length is a divisor below, so a zero extent has to leave here; r2 already holds 1 for
    // this exit.
    if (h == 0) return;
    const float length = static_cast<float>(2 * h);
    StackFrame frame(rdram, ctx, 0x28 + 64 + 16 + axis_payload);
    const vaddr matrix = frame.at(0x28), axis = matrix + 64, payload = axis + 16;
    turn_of(rdram, ctx, e, matrix);
    up_through(rdram, ctx, matrix, length, axis);
    write_position(rdram, payload, e);
    // Dividing the turned point by the length leaves the bare direction. With h = 50 and no turn,
    // (0, 100, 0) / 100 gives (0, 1, 0).
    for (uint32_t k = 0; k < 3; k++) write_f32(rdram, payload + 0x0C + 4 * k, read_f32(rdram, axis + 4 * k) / length);
    write_f32(rdram, payload + 0x18, length);
    write_f32(rdram, payload + 0x1C, coord(rdram, e, ent::extent[0]));
    write_f32(rdram, payload + 0x20, load(rdram, e, ent::tilt));
    write_f32(rdram, payload + 0x24, load(rdram, e, ent::yaw));
    write_f32(rdram, payload + 0x28, 0.0f);
    write_u32(rdram, payload + 0x2C, read_u32(rdram, axis_constants));
    write_u32(rdram, payload + 0x30, read_u32(rdram, axis_constants + 4));
    const vaddr object = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{uint8_t(axis_update)},
                                                     0xFFFFFFFFu, 0u, uint32_t{axis_kind}, axis_payload,
                                                     uint32_t{no_tag}, 0u));
    fill_object(rdram, ctx, object, payload, axis_payload);
    // The sound plays whether or not the object was made.
    const auto word = [&](RecordField<int16_t> f) { return U32(int32_t{load(rdram, e, f)}); };
    fn::sound_play_at_position(rdram, ctx, axis_sound, word(ent::pos[0]), U32(load(rdram, e, ent::pos[1]) + h),
                               word(ent::pos[2]), 12000u, U32(2 * h), U32(h / 2), fn::sound_owner_hold.address, 0u, 0u,
                               8u, 0u);
    // The calls above share the register context and may have changed r2, so the result is set
    // again.
    ctx->r2 = 1;
}

// Combines a parameter row, chosen by parameter A, with the size of the entity's shape. Two bytes
// of the row, +0x33 and +0x34, are switches read here and not copied: they decide whether a sound
// starts and whether the collision region is looked up.
RECOMP_FUNC void entity_volume_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    mark_served(rdram, e);
    StackFrame frame(rdram, ctx, 0x28 + volume_payload);
    const vaddr payload = frame.at(0x28);
    zero(rdram, payload, volume_payload);
    const vaddr row = volume_params + volume_row_size * load(rdram, e, ent::param_a);
    const int32_t r = load(rdram, e, ent::extent[0]), depth = load(rdram, e, ent::extent[2]);
    const int32_t y = load(rdram, e, ent::pos[1]), h = load(rdram, e, ent::extent[1]);
    const uint8_t shape = ent::shape_of(rdram, e);
    // A gate has no footprint of its own and keeps these fixed values.
    float footprint = 1.0f, top = 1000.0f;
    if (shape != ent::gate) {
        // Extents are half sizes, so a box covers 2r * 2depth: r = 10 and depth = 20 give 200 * 4
        // = 800. Other shapes use r squared times a stored factor. The integer products of two
        // halfwords fit in 32 bits.
        footprint = shape == ent::box ? static_cast<float>(r * depth) * 4.0f
                                      : static_cast<float>(r * r) * read_f32(rdram, footprint_round);
        top = static_cast<float>(y + h);
    }
    write_u32(rdram, payload, e);
    write_f32(rdram, payload + 0x04, footprint);
    write_u32(rdram, payload + 0x08, read_u32(rdram, row));
    write_f32(rdram, payload + 0x10, top);
    // Row +0x04 .. +0x32 lands field for field at +0x14 .. +0x42: four
    // floats, two halfwords, six floats and a colour.
    copy(rdram, row + 0x04, payload + 0x14, 0x2F);
    write_u32(rdram, payload + 0x48, read_u32(rdram, volume_payload_constant));
    const int16_t x = load(rdram, e, ent::pos[0]), z = load(rdram, e, ent::pos[2]);
    if (read_u8(rdram, row + 0x34) != 0) {
        // The collision selection is made before the lookup, which itself is given only x and z.
        // With the switch off, +0x6C stays 0.
        fn::col_select_set(rdram, ctx, 0u);
        write_u32(rdram, payload + 0x6C, U32(fn::coltree_find_region(rdram, ctx, U32(int32_t{x}), U32(int32_t{z}))));
    }
    // The sound starts before the object is spawned so that its handle can travel in the payload;
    // 0 stands for no sound.
    uint16_t sound = 0;
    if (read_u8(rdram, row + 0x33) != 0) {
        sound = static_cast<uint16_t>(fn::sound_play_at_position(rdram, ctx, volume_sound, U32(int32_t{x}), U32(y),
                                                                 U32(int32_t{z}), 24000u, 1000u, 300u, 0u, 0u, 0u, 0u,
                                                                 0u));
    }
    write_u16(rdram, payload + 0x44, sound);
    const vaddr object = U32(fn::spawn_simple_object_nq(rdram, ctx, 300u, 0xFFFFFFFFu, uint32_t{uint8_t(volume_update)},
                                                        0u, uint32_t{volume_kind}, volume_payload, uint32_t{no_tag}, 0u));
    // Without its object the started sound plays on, as the game leaves it.
    fill_object(rdram, ctx, object, payload, volume_payload);
    ctx->r2 = 1;
}

// Fills a sprite descriptor from the entity's position and its first two extents, then hands it to
// the ground sprite effect. Fields not written below stay zero.
RECOMP_FUNC void entity_ground_sprite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    mark_served(rdram, e);
    StackFrame frame(rdram, ctx, 0x28 + ground_descriptor);
    const vaddr d = frame.at(0x28);
    zero(rdram, d, ground_descriptor);
    const float a = coord(rdram, e, ent::extent[0]) * read_f32(rdram, ground_sizes);
    const float b = coord(rdram, e, ent::extent[1]) * read_f32(rdram, ground_sizes + 4);
    const auto k = [&](uint32_t i) { return read_f32(rdram, ground_extents + 4 * i); };
    write_position(rdram, d, e);
    // The first extent takes factors 0 and 1, the second takes 2, 3 and 4; the two alternate in
    // the descriptor, so the factor numbers do not follow the field order.
    write_f32(rdram, d + 0x0C, a * k(0));
    write_f32(rdram, d + 0x10, b * k(2));
    write_f32(rdram, d + 0x14, a * k(1));
    write_f32(rdram, d + 0x18, b * k(3));
    write_f32(rdram, d + 0x1C, b * k(4));
    write_u16(rdram, d + 0x20, 25137);
    write_u16(rdram, d + 0x22, 6733);
    write_u16(rdram, d + 0x24, 300);
    write_u8(rdram, d + 0x29, 255);
    write_u8(rdram, d + 0x2D, 255);
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, d + 0x3C + 4 * i, read_u32(rdram, ground_tail + 4 * i));
    // Drawn from 200 .. 255, so the top of the range just fits the byte.
    write_u8(rdram, d + 0x2C, static_cast<uint8_t>(draw_range(rdram, ctx, 200, 55)));
    const uint32_t look = load(rdram, e, ent::param_a) != 0 ? 2 : 1;
    fn::ground_sprite_effect(rdram, ctx, ptr(d), 10u, 1u, look, uint32_t{no_tag}, 1u);
    ctx->r2 = 1;
}

// Finds the two ends of a column along the entity's turned up axis and makes a hanging rope
// between them, upper end first.
RECOMP_FUNC void entity_column_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    ctx->r2 = 1;
    const uint32_t kind = load(rdram, e, ent::param_a);
    const uint32_t room = read_u32(rdram, current_room);
    // In these rooms the lowest kinds make nothing: room 11 skips kinds 0 to 5 and lets kind 6
    // through. The handler still reports 1.
    if ((room == 11 && kind < 6) || (room == 44 && kind < 7) || (room == 38 && kind < 2)) return;
    StackFrame frame(rdram, ctx, 0x28 + 64 + 16 + 16 + column_block);
    const vaddr matrix = frame.at(0x28), p = matrix + 64, t = p + 16, block = t + 16;
    turn_of(rdram, ctx, e, matrix);
    // Writes the translation row of the matrix. It must follow turn_of, which fills the matrix,
    // and precede up_through, so that the transformed point is a world position.
    write_position(rdram, matrix + 0x30, e);
    write_position(rdram, p, e);
    up_through(rdram, ctx, matrix, coord(rdram, e, ent::extent[1]), t);
    const float py = read_f32(rdram, p + 4), ty = read_f32(rdram, t + 4);
    zero(rdram, block, column_block);
    write_u8(rdram, block, static_cast<uint8_t>(kind));
    // Sorts the ends by height, so a negative extent works too. With p at y = 100 and an upright
    // extent of 40, t is at 140: t goes to +0x04, p to +0x10, and the length is 40. At equal
    // heights both compares fail and p fills both slots.
    copy(rdram, py < ty ? t : p, block + 0x04, 12);
    copy(rdram, ty < py ? t : p, block + 0x10, 12);
    // The vertical distance, not the slanted one, so a tilted column gets less than its extent.
    write_f32(rdram, block + 0x1C, std::fabs(ty - py));
    fn::hanging_rope_create(rdram, ctx, ptr(block), 0u);
    ctx->r2 = 1;
}

// The second word is not read.
// contract: 2 words -> v0
RECOMP_FUNC void entity_region_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x28 + region_block);
    const vaddr block = frame.at(0x28);
    zero(rdram, block, region_block);
    write_u8(rdram, block, 7);  // position and shape from the entity, its region looked up
    write_u32(rdram, block + 0x04, e);
    write_u32(rdram, block + 0x08, read_u32(rdram, region_constants));
    write_u32(rdram, block + 0x0C, read_u32(rdram, region_constants + 4));
    write_u8(rdram, block + 0x25, 255);
    write_u8(rdram, block + 0x26, 3);
    // Here r2 carries what the region handler call returned instead of a fixed 1.
    ctx->r2 = reg_of(fn::region_handler_object(rdram, ctx, ptr(block), 0xFFFFFFFFu, 0u, uint32_t{no_tag}, 0u));
}

namespace {
// Binds each handler to its address in the game; a handler missing from this list is not in the
// table published below.
const GameFunction functions[] = {
    GAME_FUNC(entity_dbobj_set_object, 0x15011D60, 0),
    GAME_FUNC(entity_region_object, 0x15012020, 0),
    GAME_FUNC(entity_axis_object, 0x15013778, 0),
    GAME_FUNC(entity_volume_object, 0x150139AC, 0),
    GAME_FUNC(entity_ground_sprite, 0x15013DE8, 0),
    GAME_FUNC(entity_column_effect, 0x150156F4, 0),
};
} // namespace

// A namespace-level const is private to its file by default; extern makes the table visible to
// other files.
extern const FunctionTable entity_effect_functions = functions;

} // namespace game
