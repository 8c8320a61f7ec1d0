/*
 * Spawns handler objects whose payload is mostly the entity's address plus a few values read or
 * measured from it. A handler takes the entity in r4, sets one or both of its marks, fills a
 * StackBlock and ends in finish, which spawns the object and reports 1. The volume handler can
 * leave early, with the entity already marked. Payload sizes and offsets differ between objects
 * that otherwise look alike, so they are not interchangeable.
 */
#include "game/behaviours/common/entity_handler_objects.h"

#include "entity_setup_kit.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/random.h"

namespace game {

namespace {
namespace od = entity_object_data;
namespace ent = level_entity;
using namespace entity_setup_kit;

// The callee returns its float in f0, which has to be read before another call can overwrite it.
float area_of(uint8_t* rdram, recomp_context* ctx, vaddr entity) {
    fn::object_scale_by_mode(rdram, ctx, ptr(entity));
    return ctx->f0.fl;
}
float volume_of(uint8_t* rdram, recomp_context* ctx, vaddr entity) {
    fn::entity_shape_volume(rdram, ctx, ptr(entity));
    return ctx->f0.fl;
}
// Unsigned, so 0xFFFF reads as 65535 and not as -1.
float halfword(uint8_t* rdram, vaddr entity, uint32_t offset) { return static_cast<float>(read_u16(rdram, entity + offset)); }

// Drops the spawn's result: r2 is 1 whether or not an object was made.
void finish(uint8_t* rdram, recomp_context* ctx, const HandlerObject& object, const StackBlock& payload) {
    spawn_with(rdram, ctx, object, payload);
    ctx->r2 = 1;
}
} // namespace

// Stores the measured value at +0x04 and the region at +0x0C. The similar object 68 keeps its
// region at +0x08 and marks the entity's state as well.
RECOMP_FUNC void entity_area_object_33(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    const StackBlock p(rdram, ctx, 52);
    p.word(0x00, entity);
    p.f32(0x04, area_of(rdram, ctx, entity));
    p.word(0x0C, region_under(rdram, ctx, entity));
    finish(rdram, ctx, {33, 0, 1}, p);
}

// The entity's address goes to +0x04 here, not to the start of the payload as in the other
// handlers.
RECOMP_FUNC void entity_flag_object_38(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    const StackBlock p(rdram, ctx, 12);
    p.word(0x04, entity);
    p.byte(0x08, 1);
    finish(rdram, ctx, {38, 36, 0}, p);
}

// Marks only the entity's state, without the set-up mark.
RECOMP_FUNC void entity_kind44_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_state(rdram, entity);
    const StackBlock p(rdram, ctx, 20);
    p.word(0x00, entity);
    // The console is big-endian, so byte 3 of the word is its lowest: a parameter of 0x105 stores
    // 5.
    p.byte(0x04, read_u8(rdram, entity + ent::param_b + 3));
    p.word(0x08, region_under(rdram, ctx, entity));
    // Any non-zero parameter C counts the same and stores 3.
    p.byte(0x0C, load(rdram, entity, ent::param_c) != 0 ? 3 : 0);
    finish(rdram, ctx, {-1, 44, 0}, p);
}

// Copies position, first two extents and a stored float into the payload, so those values stay as
// they were at spawn time even though the entity's address is kept too.
RECOMP_FUNC void entity_box_object_60(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    mark_state(rdram, entity);
    const StackBlock p(rdram, ctx, 72);
    p.word(0x00, entity);
    p.half(0x08, 0xFFFF);
    p.vec3(0x0C, position_of(rdram, entity));
    p.f32(0x18, static_cast<float>(load(rdram, entity, ent::extent[0])));
    p.f32(0x1C, static_cast<float>(load(rdram, entity, ent::extent[1])));
    p.f32(0x20, read_f32(rdram, od::box_float));
    p.word(0x44, region_under(rdram, ctx, entity));
    finish(rdram, ctx, {60, 45, 0}, p);
}

RECOMP_FUNC void entity_area_object_68(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    mark_state(rdram, entity);
    const StackBlock p(rdram, ctx, 16);
    p.word(0x00, entity);
    p.f32(0x04, area_of(rdram, ctx, entity));
    p.word(0x08, region_under(rdram, ctx, entity));
    finish(rdram, ctx, {68, 47, 0}, p);
}

RECOMP_FUNC void entity_volume_object_41(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    ctx->r2 = 1;
    // Both exits come after the mark and after r2 is set, so a skipped entity still reports 1.
    if (many_views(rdram) || finale_reached(rdram)) return;
    const float k = read_f32(rdram, od::volume_rate), k2 = read_f32(rdram, od::volume_scale);
    const float v = volume_of(rdram, ctx, entity);
    const StackBlock p(rdram, ctx, 24);
    p.word(0x00, entity);
    // The first two rates grow with the entity's volume and the last two do not: doubling the
    // volume doubles only +0x04 and +0x08. Within each pair the halfwords are taken in reverse,
    // 0x1E before 0x1C and 0x22 before 0x20.
    p.f32(0x04, halfword(rdram, entity, 0x1E) * k * v * k2);
    p.f32(0x08, halfword(rdram, entity, 0x1C) * k * v * k2);
    p.f32(0x0C, halfword(rdram, entity, 0x22) * k);
    p.f32(0x10, halfword(rdram, entity, 0x20) * k);
    finish(rdram, ctx, {41, 0, 0}, p);
}

// The start value lies in lo .. lo + range: a range of 0xFFFF divides by
// 65536, never by 0.
RECOMP_FUNC void entity_matrix_object_49(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    mark_set_up(rdram, entity);
    const StackBlock p(rdram, ctx, 84);
    const uint32_t lo = read_u16(rdram, entity + 0x1A), range = read_u16(rdram, entity + 0x18);
    p.word(0x00, entity);
    p.word(0x04, lo);
    p.word(0x08, range);
    p.word(0x0C, draw_range(rdram, ctx, static_cast<int32_t>(lo), static_cast<int32_t>(range)));
    // The matrix fills +0x10 .. +0x4F of the payload directly.
    rotation_of(rdram, ctx, p.at(0x10), entity);
    // This is the matrix's translation row, 0x30 bytes into it. It has to be written after
    // rotation_of, which would otherwise overwrite it.
    p.vec3(0x40, position_of(rdram, entity));
    // Only the lowest bit of parameter B is used, so 2 stores 0 and 3 stores 1.
    p.byte(0x50, load(rdram, entity, ent::param_b) & 1);
    p.byte(0x51, read_u8(rdram, entity + ent::param_c + 3));
    finish(rdram, ctx, {49, 42, 0}, p);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(entity_area_object_33, 0x15014094, 176),
    GAME_FUNC(entity_flag_object_38, 0x15014220, 140),
    GAME_FUNC(entity_volume_object_41, 0x150142EC, 460),
    GAME_FUNC(entity_matrix_object_49, 0x15014F6C, 312),
    GAME_FUNC(entity_kind44_object, 0x15015104, 208),
    GAME_FUNC(entity_box_object_60, 0x150151D4, 300),
    GAME_FUNC(entity_area_object_68, 0x15015644, 176),
};
} // namespace

// The array above is local to this file; this table is how other code reaches it.
extern const FunctionTable entity_handler_object_functions = functions;

} // namespace game
