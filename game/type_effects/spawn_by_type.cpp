/*
 * Spawns sprites, particles, bursts, a surface handler object and timed link objects from
 * parameters its callers pass in. The sprite and particle spawners that take a record store its
 * address in the new effect, and the follow routines later copy size and position from it, so the
 * record has to outlive the effect. A link object counts down its ticks, clears its owner's link
 * word unless told to keep it, and destroys itself. Parameter blocks are built on the stack
 * because the create calls take them by address.
 */
#include "game/type_effects/spawn_by_type.h"

#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/attach_effects/bursts.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/collision/height_queries.h"
#include "game/effects/particles.h"
#include "game/effects/sprite_effects.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace sl = spawn_link;
namespace sd = spawn_by_type_data;
namespace cr = character_record;

constexpr vaddr frame_ticks = 0x800BE9E4;

// SpawnRecord fields.
constexpr uint32_t rec_position = 0x00, rec_second = 0x0C, rec_size_a = 0x18, rec_size_b = 0x1C;

// Moves the three floats as raw words, so their bits arrive unchanged.
void copy3(uint8_t* rdram, vaddr from, vaddr to) {
    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}

void zero(uint8_t* rdram, vaddr at, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) write_u8(rdram, at + i, 0);
}

} // namespace

// Creates a link object that remembers two block addresses, an owner and a lifetime in ticks.
// Returns its address in r2, or 0 when no object could be made. The blocks are kept by address,
// not copied.
RECOMP_FUNC void type_spawn_class38(uint8_t* rdram, recomp_context* ctx) {
    const int16_t ticks = static_cast<int16_t>(ctx->r4);
    const vaddr owner = U32(ctx->r5);
    const uint8_t keep = static_cast<uint8_t>(ctx->r6);
    const vaddr block_a = U32(ctx->r7);
    // Arguments past the fourth lie on the stack, so they are read before this routine opens its
    // own frame.
    const vaddr block_b = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 32);
    const vaddr link = U32(fn::object_create(rdram, ctx, sl::object_class, group, sl::size, 1u, tag, 1u));
    // The create call leaves its own result in r2, so the failure value is set only after it.
    ctx->r2 = 0;
    if (link == 0) return;
    store(rdram, link, sl::flags, 1u);
    store(rdram, link, sl::word_14, 0u);
    store(rdram, link, sl::block_a, block_a);
    store(rdram, link, sl::block_b, block_b);
    store(rdram, link, sl::ticks, ticks);
    store(rdram, link, sl::owner, owner);
    store(rdram, link, sl::keep, keep);
    ctx->r2 = reg_of(link);
}

// Counts the link down and ends it when the count falls below zero. Starting at 3 with one tick
// per update, it goes 2, 1, 0, -1 and is destroyed on the fourth update. A link whose lowest flag
// bit is clear does not count at all.
RECOMP_FUNC void spawn_link_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr link = U32(ctx->r4);
    if (!(load(rdram, link, sl::flags) & 1)) return;
    const int16_t left = static_cast<int16_t>(load(rdram, link, sl::ticks) - read_s32(rdram, frame_ticks));
    store(rdram, link, sl::ticks, left);
    if (left >= 0) return;
    const vaddr owner = load(rdram, link, sl::owner);
    // With keep at 0 the owner's link word is cleared, so it does not go on naming a destroyed
    // object. The range test guards that write against an owner address outside memory.
    if (load(rdram, link, sl::keep) == 0 && in_ram(owner, sl::owner_link + 4)) {
        write_u32(rdram, owner + sl::owner_link, 0);
    }
    StackFrame frame(rdram, ctx, 24);
    // Comes last, because owner and keep are read from the link itself.
    fn::object_destroy(rdram, ctx, into(link));
}

// Builds the sprite's parameter block from a record's sizes and two vectors, then ties the sprite
// to that record for sprite_follow_source.
RECOMP_FUNC void type_spawn_sprite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const uint8_t first = static_cast<uint8_t>(ctx->r5);
    const uint16_t half = static_cast<uint16_t>(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr t = frame.at(0x30);
    // Fields not written below are passed as zero; without this they would hold whatever the stack
    // had.
    zero(rdram, t, 88);
    write_u8(rdram, t + 0x00, first);
    write_u16(rdram, t + 0x02, 0x3B03);
    write_u16(rdram, t + 0x04, half);
    for (uint32_t i = 0; i < 4; i++) write_u8(rdram, t + 0x10 + i, 255);
    // The factor of 10 is the same one sprite_follow_source uses, so the size does not jump when
    // following begins.
    write_f32(rdram, t + 0x14, read_f32(rdram, record + rec_size_a) * 10.0f);
    write_f32(rdram, t + 0x18, read_f32(rdram, record + rec_size_b) * 10.0f);
    copy3(rdram, record + rec_position, t + 0x1C);
    copy3(rdram, record + rec_second, t + 0x28);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x34 + 4 * i, 1.0f);
    write_u32(rdram, t + 0x40, 0x045C0081);
    write_u8(rdram, t + 0x44, 255);
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, 7);
    write_u8(rdram, t + 0x4C, 255);
    write_u16(rdram, t + 0x54, 1);
    write_u16(rdram, t + 0x56, 255);
    const vaddr sprite = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(sd::default_animation), 39u, 0u, 0u, 23u, 0u, 3u,
                                                      255u, 4u, tag, group));
    // Only the address is stored. It is skipped when creation fails, since the write would
    // otherwise go to a low address.
    if (sprite != 0) write_u32(rdram, sprite + 0x110, record);
}

// Refreshes the sprite's size and its two vectors from the record, so changes to the record show
// up here. The record address is used without a test, so it must still be valid. Returns 1 in r2.
RECOMP_FUNC void sprite_follow_source(uint8_t* rdram, recomp_context* ctx) {
    const vaddr sprite = U32(ctx->r4);
    const vaddr r = read_u32(rdram, sprite + 0x110);
    write_f32(rdram, sprite + 0x2C, read_f32(rdram, r + rec_size_a) * 10.0f);
    write_f32(rdram, sprite + 0x30, read_f32(rdram, r + rec_size_b) * 10.0f);
    copy3(rdram, r + rec_second, sprite + 0x40);
    copy3(rdram, r + rec_position, sprite + 0x34);
    ctx->r2 = 1;
}

RECOMP_FUNC void particle_follow_source(uint8_t* rdram, recomp_context* ctx) {
    const vaddr particle = U32(ctx->r4);
    const vaddr r = read_u32(rdram, particle + 0x170);
    // type_spawn_particle_b scales by its own separate value, so the two have to match if a
    // followed particle is to keep its starting size.
    const float k = read_f32(rdram, sd::particle_follow_scale);
    write_f32(rdram, particle + 0x18, read_f32(rdram, r + rec_size_a) * k);
    write_f32(rdram, particle + 0x1C, read_f32(rdram, r + rec_size_b) * k);
    copy3(rdram, r + rec_second, particle + 0x20);
    copy3(rdram, r + rec_position, particle + 0x38);
    ctx->r2 = 1;
}

// Creates a timed handler object at the character's x and z but at floor height. Does nothing for
// a null character or while the cutscene flag is 1.
RECOMP_FUNC void surface_handler_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int16_t lifetime = static_cast<int16_t>(ctx->r5);
    const uint32_t tag = U32(ctx->r6) & 0xFF;
    const uint32_t group = U32(ctx->r7);
    if (c == 0 || read_u8(rdram, sd::cutscene_flag) == 1) return;
    const float x = load(rdram, c, cr::pos[0]);
    const float z = load(rdram, c, cr::pos[2]);
    const float floor = load(rdram, c, cr::floor_y);
    StackFrame frame(rdram, ctx, 32);
    const uint32_t kind = U32(fn::col_surface_kind(rdram, ctx, load(rdram, c, cr::floor_word)));
    // Surface kinds 15 and 17 give 1 and the rest give 0; the handler carries the result at offset
    // 0x34.
    const uint8_t flag = kind == 15 || kind == 17 ? 1 : 0;
    const vaddr h = U32(fn::spawn_simple_object_nq(rdram, ctx, static_cast<int32_t>(lifetime), 0xFFFFFFFFu, 1u, 1u, 0u,
                                                   20u, tag, group));
    if (h == 0) return;
    write_f32(rdram, h + 0x28, x);
    write_f32(rdram, h + 0x2C, floor);
    write_f32(rdram, h + 0x30, z);
    // The whole word is cleared first, so the three bytes beside the flag are zero too.
    write_u32(rdram, h + 0x34, 0);
    write_u8(rdram, h + 0x34, flag);
    write_f32(rdram, h + 0x38, 0.0f);
}

// Fills a descriptor of ranges on the stack and hands it on for a burst at the given position. The
// sprite id and the size go as one-element lists, which is why they are stored in memory and
// passed by address with a count of 1.
RECOMP_FUNC void type_spawn_particle_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr position = U32(ctx->r4);
    const uint32_t sprite = U32(ctx->r5) & 0xFFFF;
    const uint32_t size = U32(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr d = frame.at(0x28), ids = frame.at(0x64), scales = frame.at(0x68);
    write_u32(rdram, d + 0x00, 10);
    write_u32(rdram, d + 0x04, 7);
    copy3(rdram, position, d + 0x08);
    write_u16(rdram, d + 0x14, 0);
    write_u16(rdram, d + 0x16, 255);
    write_u16(rdram, d + 0x18, static_cast<uint16_t>(-53));
    write_u16(rdram, d + 0x1A, 24);
    write_f32(rdram, d + 0x1C, 10.0f);
    write_f32(rdram, d + 0x20, 8.0f);
    // These floats are copied as words, without passing through a float register.
    write_u32(rdram, d + 0x24, read_u32(rdram, sd::burst_floats + 0x0));
    write_u32(rdram, d + 0x28, read_u32(rdram, sd::burst_floats + 0x4));
    write_u16(rdram, d + 0x2C, 50);
    write_u16(rdram, d + 0x2E, 20);
    write_u32(rdram, d + 0x30, read_u32(rdram, sd::burst_floats + 0x8));
    write_u32(rdram, d + 0x34, read_u32(rdram, sd::burst_floats + 0xC));
    write_u32(rdram, d + 0x38, read_u32(rdram, sd::burst_floats + 0x10));
    write_u32(rdram, ids, sprite);
    write_u32(rdram, scales, size);
    fn::particle_burst_from_ranges(rdram, ctx, ptr(d), ptr(ids), ptr(scales), 1u, 0.0f, 0u, tag, group);
}

// Spawns one particle sized from the record and at the record's position, then links it to the
// record so that particle_follow_source can keep it up to date.
RECOMP_FUNC void type_spawn_particle_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const uint16_t sprite = static_cast<uint16_t>(ctx->r5);
    const uint16_t life = static_cast<uint16_t>(ctx->r6);
    const uint32_t tag = U32(ctx->r7) & 0xFF;
    const uint32_t group = arg_word(rdram, ctx, 4);
    StackFrame frame(rdram, ctx, 0xA8);
    const vaddr t = frame.at(0x20);
    zero(rdram, t, 124);
    const float k = read_f32(rdram, sd::particle_b_scale);
    write_f32(rdram, t + 0x00, 1.0f);
    write_f32(rdram, t + 0x04, 1.0f);
    write_f32(rdram, t + 0x08, read_f32(rdram, record + rec_size_a) * k);
    write_f32(rdram, t + 0x0C, read_f32(rdram, record + rec_size_b) * k);
    copy3(rdram, record + rec_second, t + 0x10);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x1C + 4 * i, 1.0f);
    copy3(rdram, record + rec_position, t + 0x28);
    // Both vectors after the position are filled from the same constant.
    copy3(rdram, sd::still_velocity, t + 0x34);
    copy3(rdram, sd::still_velocity, t + 0x40);
    write_f32(rdram, t + 0x4C, 0.0f);
    write_u32(rdram, t + 0x50, 0x980);
    write_u16(rdram, t + 0x54, life);
    write_u16(rdram, t + 0x56, sprite);
    write_u8(rdram, t + 0x60, 255);
    write_u8(rdram, t + 0x61, 21);
    write_u8(rdram, t + 0x68, 2);
    write_u16(rdram, t + 0x72, 1);
    write_u16(rdram, t + 0x74, 255);
    const vaddr p = U32(fn::particle_spawn(rdram, ctx, ptr(t), 3u, 255u, nullptr, 4u, tag, group));
    // This is the offset particle_follow_source reads, so the two must change together.
    if (p != 0) write_u32(rdram, p + 0x170, record);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_class38, 0x1519E970, 148),
    GAME_FUNC(spawn_link_update, 0x1519EA04, 116),
    GAME_FUNC(type_spawn_particle_burst, 0x1519EA78, 0),
    GAME_FUNC(type_spawn_particle_b, 0x1519EB8C, 0),
    GAME_FUNC(particle_follow_source, 0x1519ED24, 96),
    GAME_FUNC(type_spawn_sprite, 0x1519ED84, 384),
    GAME_FUNC(sprite_follow_source, 0x1519EF04, 108),
    GAME_FUNC(surface_handler_effect, 0x151A0A10, 232),
};
} // namespace

// Without extern this const table would be private to its source file.
extern const FunctionTable spawn_by_type_functions = functions;

} // namespace game
