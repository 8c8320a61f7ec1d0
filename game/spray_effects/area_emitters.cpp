/*
 * Creates and runs emitters that spawn things at random points in a level entity or a circle. A
 * creator fills an emitter block on the stack, and region_handler_object copies it into a new
 * object and works out its area and culling region. The update turns rate, time and area into a
 * budget, and for each unit picks a point, finds its height and calls the spawn hook chosen by
 * index. Switch messages turn emitters on and off by id. The remaining routines spawn decals and
 * sprites, pair an emitter with a light, or scatter points on the floor directly.
 */
#include "game/spray_effects/area_emitters.h"

#include <cmath>

#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/scripting/level_entity.h"
#include "game/attach_effects/puffs.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/entities.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/collision/point_queries.h"
#include "game/collision/world.h"
#include "game/effects/decals.h"
#include "game/lights/light_controllers.h"

namespace game {

namespace {

namespace ae = area_emitter;
namespace ad = area_emitter_data;
namespace as = area_sprite_params;
namespace fc = floor_contact;
namespace le = level_entity;

constexpr vaddr frame_time = 0x800BE9A4;
constexpr int16_t simple_timer_at = 0x0E;
constexpr uint8_t lit_prop_message_mode = 2;

// An index outside the table gives 0, the same as an empty slot, so callers need a single test.
vaddr table_entry(uint8_t* rdram, vaddr table, uint32_t entries, int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= entries) return 0;
    return read_u32(rdram, table + 4 * static_cast<uint32_t>(index));
}

// The flag alone is not enough: without an entity the emitter falls back to its circle.
bool follows(uint8_t* rdram, vaddr e) {
    return (load(rdram, e, ae::flags) & ae::follows_entity) && load(rdram, e, ae::entity) != 0;
}

int32_t truncate(float f) { return trunc_w_s(f); }

// Fills an emitter block at `block` (block offsets).
struct Block {
    uint8_t flags;
    // Zero for an emitter that works from a circle.
    vaddr entity;
    // Emissions per unit of area and time; the update draws anew between base and base plus range.
    float rate_base, rate_range;
    Vec3 centre;
    // Used only for the circle; an emitter that follows an entity gets its bottom and extent from
    // there.
    float bottom, radius;
    uint8_t message_mode;
    // Indices into the condition and spawn hook tables, where -1 means no hook.
    int8_t condition, spawn;
};

void write_block(uint8_t* rdram, vaddr block, const Block& b) {
    // The field offsets count from the start of an emitter object, but this block stands alone.
    // Stepping back gives the address where such an object would begin; only fields inside the
    // block may be reached through it.
    const vaddr o = block - ae::block_at;
    // Fields that Block does not carry start at zero.
    for (uint32_t i = 0; i < ae::block_size; i += 4) write_u32(rdram, block + i, 0);
    store(rdram, o, ae::flags, b.flags);
    store(rdram, o, ae::entity, b.entity);
    store(rdram, o, ae::rate_base, b.rate_base);
    store(rdram, o, ae::rate_range, b.rate_range);
    write_vec3(rdram, o + ae::centre.offset, b.centre);
    store(rdram, o, ae::bottom, b.bottom);
    store(rdram, o, ae::radius, b.radius);
    store(rdram, o, ae::message_mode, b.message_mode);
    store(rdram, o, ae::condition, b.condition);
    store(rdram, o, ae::spawn, b.spawn);
}

} // namespace

// Takes the block in r4, a life in r5 with -1 for unlimited, the number of extra payload bytes in
// r6, and tag and group. The new object is returned in r2.
RECOMP_FUNC void region_handler_object(uint8_t* rdram, recomp_context* ctx) {
    const vaddr block = U32(ctx->r4);
    const int16_t life = static_cast<int16_t>(ctx->r5);
    const uint32_t extra = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF, group = arg_word(rdram, ctx, 4);
    // Set first so that the early returns report failure.
    ctx->r2 = 0;
    if (!in_ram(block, ae::block_size)) return;
    const bool timed = life != -1;
    const int16_t timer = timed ? life : ae::unlimited_life;
    // The extra bytes follow the emitter's own payload, and a spawn hook can find its parameters
    // there.
    const vaddr e = U32(fn::spawn_simple_object(rdram, ctx, static_cast<uint32_t>(int32_t{timer}), 0xFFFFFFFFu,
                                                uint32_t{ae::update_handler}, 0xFFFFFFFFu, timed ? 1u : 0u,
                                                uint32_t{ae::kind}, ae::payload_size + extra, tag, group));
    if (e == 0) return;
    // The block is copied, so the caller may build it in a stack frame that ends soon after.
    for (uint32_t i = 0; i < ae::block_size; i += 4) write_u32(rdram, e + ae::block_at + i, read_u32(rdram, block + i));
    store(rdram, e, ae::accumulator, 0.0f);
    const vaddr contact = e + ae::contact.offset;
    store(rdram, contact, fc::height, read_f32(rdram, ad::contact_start_height));
    store(rdram, contact, fc::surface, 0u);
    store(rdram, contact, fc::flags, uint8_t{0});
    store(rdram, contact, fc::source, uint8_t{0});
    write_u16(rdram, contact + 0x1E, 0);
    store(rdram, contact, fc::object, 0u);
    const vaddr entity = load(rdram, e, ae::entity);
    store(rdram, e, ae::region, 0u);
    if (load(rdram, e, ae::flags) & ae::culled) {
        // The region is looked up once, at creation, from x and z. An emitter that follows an
        // entity uses the entity's position at this moment.
        float x = load(rdram, e, ae::centre[0]), z = load(rdram, e, ae::centre[2]);
        if (follows(rdram, e)) {
            x = static_cast<float>(load(rdram, entity, le::pos[0]));
            z = static_cast<float>(load(rdram, entity, le::pos[2]));
        }
        // Made just ahead of the tree search below; keep the two together and in this order.
        fn::col_select_set(rdram, ctx, 0u);
        store(rdram, e, ae::region,
              U32(fn::coltree_find_region(rdram, ctx, static_cast<uint32_t>(truncate(x)),
                                          static_cast<uint32_t>(truncate(z)))));
    }
    if (follows(rdram, e)) {
        fn::object_scale_by_mode(rdram, ctx, ptr(entity));
        // The routine returns the entity's area in f0, so it must be stored before another call
        // can replace it.
        store(rdram, e, ae::area, ctx->f0.fl);
    } else {
        const float r = load(rdram, e, ae::radius);
        // The circle's area is the squared radius times a stored factor, so doubling the radius
        // makes four times as many spawns.
        store(rdram, e, ae::area, r * r * read_f32(rdram, ad::circle_area));
    }
    ctx->r2 = reg_of(e);
}

// The order of the tests matters: the condition runs even while the emitter is hidden or switched
// off, and so can still end it. Hidden or off, the emitter gains no budget.
RECOMP_FUNC void area_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    const int8_t condition = load(rdram, e, ae::condition);
    if (condition != -1) {
        const vaddr hook = table_entry(rdram, ad::condition_handlers, ad::condition_entries, condition);
        // Only a hook that answers 0 stops the emitter, by setting its timer to 0xFFFF. An index
        // without a hook counts as passed.
        if (hook != 0 && U32(call_address(rdram, ctx, hook, e)) == 0) {
            write_u16(rdram, e + simple_timer_at, 0xFFFF);
            return;
        }
    }
    const uint8_t flags = load(rdram, e, ae::flags);
    const vaddr region = load(rdram, e, ae::region);
    // A region of 0, as when culling was not asked for, leaves the emitter running from any view.
    if ((flags & ae::culled) && region != 0 && U32(fn::object_hidden_in_all_views(rdram, ctx, ptr(region))) != 0) {
        return;
    }
    if (!(flags & ae::on)) return;
    const float rate = load(rdram, e, ae::rate_base) + draw_unit(rdram, ctx) * load(rdram, e, ae::rate_range);
    // With 0.5 left over and 2.0 added, the budget is 2.5: two spawns follow, and 0.5 is carried
    // on.
    float budget = load(rdram, e, ae::accumulator) + rate * read_f32(rdram, frame_time) * load(rdram, e, ae::area);
    store(rdram, e, ae::accumulator, budget);
    StackFrame frame(rdram, ctx, 0x30);
    const vaddr point = frame.at(0x10), bottom = frame.at(0x20), start = frame.at(0x24);
    const bool in_entity = follows(rdram, e);
    for (uint32_t spawned = 0; budget > 1.0f && spawned < ae::spawn_limit; spawned++) {
        // Both pick routines take the same arguments, and fill the point, the height the search
        // starts from and the lowest height allowed.
        pick(in_entity, fn::area_pick_in_entity, fn::area_pick_in_circle)(rdram, ctx, ptr(e), into(point), into(start),
                                                                          into(bottom));
        // Passed to the hook as its last argument. It stays 1 when the search finds nothing, and
        // also when the at_bottom flag skips the search.
        uint8_t no_floor = 1;
        if (flags & ae::at_bottom) {
            write_f32(rdram, point + 4, read_f32(rdram, bottom));
        } else if (U32(fn::floor_find_cached(rdram, ctx, ptr(point), 0u, read_f32(rdram, bottom), into(e + ae::contact.offset))) != 0) {
            write_f32(rdram, point + 4, load(rdram, e + ae::contact.offset, fc::height));
            no_floor = 0;
        } else {
            write_f32(rdram, point + 4, read_f32(rdram, bottom));
        }
        const int8_t spawn = load(rdram, e, ae::spawn);
        if (spawn != -1) {
            const vaddr hook = table_entry(rdram, ad::spawn_handlers, ad::spawn_entries, spawn);
            if (hook != 0) call_address(rdram, ctx, hook, e, point, read_u32(rdram, start), uint32_t{no_floor});
        }
        // A hook may have changed the accumulator, so it is read again before the unit is taken
        // off.
        budget = load(rdram, e, ae::accumulator) - 1.0f;
        store(rdram, e, ae::accumulator, budget);
    }
}

RECOMP_FUNC void area_pick_in_entity(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), point = U32(ctx->r5), start = U32(ctx->r6), bottom = U32(ctx->r7);
    fn::entity_random_point(rdram, ctx, ptr(load(rdram, e, ae::entity)), into(point), into(point + 8), into(start),
                            into(bottom));
    // The entity routine fills x and z only; y is set to the start height so that the floor search
    // begins there.
    write_f32(rdram, point + 4, read_f32(rdram, start));
}

// The angle is a byte, 256 to the turn, and the distance is a plain draw times the radius, so an
// even draw crowds points towards the centre. The search starts at the centre's height.
RECOMP_FUNC void area_pick_in_circle(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), point = U32(ctx->r5), start = U32(ctx->r6), bottom = U32(ctx->r7);
    const uint32_t angle = draw_u32(rdram, ctx) & 0xFF;
    const float r = draw_unit(rdram, ctx) * load(rdram, e, ae::radius);
    StackFrame frame(rdram, ctx, 0x10);
    fn::polar_to_xz(rdram, ctx, angle, r, into(frame.at(0)), into(frame.at(4)));
    const Vec3 c = read_vec3(rdram, e + ae::centre.offset);
    write_vec3(rdram, point, {c.x + read_f32(rdram, frame.at(0)), c.y, c.z + read_f32(rdram, frame.at(4))});
    write_f32(rdram, start, c.y);
    write_f32(rdram, bottom, load(rdram, e, ae::bottom));
}

// Messages reach the switch only for emitters created in the switched mode; others ignore them.
RECOMP_FUNC void area_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    if (load(rdram, e, ae::message_mode) == ae::switched)
        fn::area_emitter_switch(rdram, ctx, into(e), ptr(U32(ctx->r5)), U32(ctx->r6));
}

// The first data byte names a switch id, so one message works on every emitter with that id that
// receives it. Other codes, or data outside RAM, change nothing.
RECOMP_FUNC void area_emitter_switch(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t code = U32(ctx->r6) & 0xFF;
    if ((code != ae::switch_on && code != ae::switch_off) || !in_ram(data, 1)) return;
    if (read_u8(rdram, data) != load(rdram, e, ae::switch_id)) return;
    const uint8_t flags = load(rdram, e, ae::flags);
    // Only the on bit changes. The accumulator is left alone, so an emitter switched on again
    // resumes with its old remainder.
    store(rdram, e, ae::flags, static_cast<uint8_t>(code == ae::switch_on ? flags | ae::on : flags & ~ae::on));
}

// Marks the entity and runs the routine its first parameter selects. The answer is 1 even if the
// index is out of range or the slot empty.
RECOMP_FUNC void entity_emitter_event(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    store(rdram, entity, le::flags, static_cast<uint8_t>(load(rdram, entity, le::flags) | 0x04));
    const uint32_t index = load(rdram, entity, le::param_a);
    if (index < ad::event_entries) {
        const vaddr routine = read_u32(rdram, ad::event_routines + 4 * index);
        if (routine != 0) call_address(rdram, ctx, routine, entity, index);
    }
    ctx->r2 = 1;
}

// The lowest bit of n picks one of two rate pairs, and its low byte becomes the switch id: 5 uses
// the odd pair and answers to id 5.
RECOMP_FUNC void entity_emitter_switchable(uint8_t* rdram, recomp_context* ctx) {
    const vaddr entity = U32(ctx->r4);
    const uint32_t n = U32(ctx->r5);
    const bool odd = (n & 1) != 0;
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr block = frame.at(0x18);
    // The on flag is left out, so the emitter stays silent until a switch message with its id
    // arrives. It follows the entity, so centre, bottom and radius can be zero.
    write_block(rdram, block,
                {ae::follows_entity, entity, read_f32(rdram, odd ? ad::odd_rate_base : ad::even_rate_base),
                 read_f32(rdram, odd ? ad::odd_rate_range : ad::even_rate_range), {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f,
                 ae::switched, -1, 0});
    const vaddr e = U32(fn::region_handler_object(rdram, ctx, ptr(block), 0xFFFFFFFFu, 1u, 255u, 0u));
    // Block has no switch id, so it is set on the finished object.
    if (e != 0) store(rdram, e, ae::switch_id, static_cast<uint8_t>(n));
}

// Places a decal of a random size from 50 to 100, with one of three ids, at the chosen point. The
// surface comes from the emitter's contact, so this relies on the floor search made before the
// hook is called.
RECOMP_FUNC void area_spawn_decal(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), point = U32(ctx->r5);
    const float size = draw_unit(rdram, ctx) * 50.0f + 50.0f;
    const int16_t id = read_s16(rdram, ad::decal_ids + 2 * (draw_u32(rdram, ctx) % 3));
    // Drawn in separate statements to fix their order. The sum of two single bits below gives 0, 1
    // or 2, with 1 twice as likely when the bits are even.
    const uint32_t p = draw_u32(rdram, ctx), q = draw_u32(rdram, ctx), r = draw_u32(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr t = frame.at(0x10);
    for (uint32_t i = 0; i < 0x1C; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t, 0x1701);
    write_u16(rdram, t + 4, 60);
    write_u8(rdram, t + 6, static_cast<uint8_t>(id));
    const uint8_t colours[] = {160, 255, 0, 0, 0, 255};
    for (uint32_t i = 0; i < 6; i++) write_u8(rdram, t + 0x10 + i, colours[i]);
    write_u8(rdram, t + 0x17, 7);
    write_u32(rdram, t + 0x18, 0x003B0002);
    const Vec3 at = read_vec3(rdram, point);
    fn::decal_on_surface(rdram, ctx, ptr(t), 1u, 0u, ptr(e + ae::contact.offset + fc::triangle.offset), at.x, at.y, at.z, size,
                         size, p & 0xFF, (q & 1) + (r & 1), 3u, 255u, 0u, uint32_t{read_u8(rdram, e + 0x0C)},
                         uint32_t{read_u8(rdram, e + 0x01)});
}

// Works only for an emitter created with sprite parameters behind its payload, as
// lit_prop_with_light does; they give the base and range for the draws.
RECOMP_FUNC void area_spawn_sprite(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), point = U32(ctx->r5);
    const vaddr s = e + ae::extra;
    const float sx = load(rdram, s, as::size_base[0]) + draw_unit(rdram, ctx) * load(rdram, s, as::size_range[0]);
    const float sy = load(rdram, s, as::size_base[1]) + draw_unit(rdram, ctx) * load(rdram, s, as::size_range[1]);
    const float value_f = load(rdram, s, as::float_base) + draw_unit(rdram, ctx) * load(rdram, s, as::float_range);
    const int32_t value = draw_range(rdram, ctx, load(rdram, s, as::value_base), load(rdram, s, as::value_range));
    const int32_t life = draw_range(rdram, ctx, load(rdram, s, as::life_base), load(rdram, s, as::life_range));
    const uint32_t alpha = static_cast<uint32_t>(draw_range(rdram, ctx, load(rdram, s, as::alpha_base), load(rdram, s, as::alpha_range))) & 0xFF;
    const uint8_t flags = load(rdram, s, as::flags);
    uint32_t sprite = 113;
    // The choice between the two sprites uses up a draw only when the emitter has no sprite of its
    // own, so the flag also shifts the later random numbers.
    if (!(flags & as::own_sprite)) sprite = (draw_u32(rdram, ctx) & 1) ? 19 : 20;
    StackFrame frame(rdram, ctx, 0x10);
    write_f32(rdram, frame.at(0), sx);
    write_f32(rdram, frame.at(4), sy);
    const vaddr made = U32(fn::puff_sprite_create(rdram, ctx, ptr(point), ptr(frame.at(0)), static_cast<uint32_t>(life),
                                                  alpha, nullptr, 0.0f, 1.0f, 1.0f, 33u, 35u, 2u, sprite,
                                                  (flags & as::class28) ? 0u : 2u,
                                                  static_cast<uint32_t>(int32_t{load(rdram, s, as::fade_window)}),
                                                  static_cast<uint32_t>(int32_t{load(rdram, s, as::fade_step)}), 8u,
                                                  uint32_t{read_u8(rdram, e + 0x0C)},
                                                  uint32_t{read_u8(rdram, e + 0x01)}));
    // Without a puff there is nothing to attach the remaining values to; the draws have been spent
    // all the same.
    if (made == 0) return;
    // These values are not among the creation arguments, so they are written straight into the new
    // object.
    write_f32(rdram, made + 0x160, value_f);
    write_u16(rdram, made + 0x164, static_cast<uint16_t>(value));
    write_u16(rdram, made + 0x166, 0);
}

// The mode bits are 0x01 culled, 0x02 at the bottom, 0x04 with a light, 0x08 own sprite and 0x10
// class28. Mode 0x0D asks for a culled emitter with its own sprite and a light.
RECOMP_FUNC void lit_prop_with_light(uint8_t* rdram, recomp_context* ctx) {
    const uint8_t mode = static_cast<uint8_t>(ctx->r4), kind = static_cast<uint8_t>(ctx->r5);
    const vaddr entity = U32(ctx->r6), position = U32(ctx->r7);
    const uint32_t bottom = arg_word(rdram, ctx, 4), radius = arg_word(rdram, ctx, 5);
    const int16_t life = static_cast<int16_t>(arg_word(rdram, ctx, 6));
    const uint32_t tag = arg_word(rdram, ctx, 7) & 0xFF, group = arg_word(rdram, ctx, 8);
    if (kind >= ad::lit_prop_kind_count) return;
    // A kind row starts with the rate base and range, goes on with byte settings for the light,
    // and has the address of the sprite parameters at 0x10.
    const vaddr k = ad::lit_prop_kinds + ad::lit_prop_kind_size * kind;
    const bool placed = position != 0 && in_ram(position, 12);
    const Vec3 centre = placed ? read_vec3(rdram, position) : Vec3{0.0f, 0.0f, 0.0f};
    // An entity takes precedence for the emitter even when a position is given too, while the
    // light below prefers the position.
    const uint8_t flags = static_cast<uint8_t>(ae::on | (entity != 0 ? ae::follows_entity : 0) |
                                               ((mode & 0x01) ? ae::culled : 0) | ((mode & 0x02) ? ae::at_bottom : 0));
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr block = frame.at(0x18), controller = frame.at(0x40), where = frame.at(0x48);
    // Bottom and radius arrive as raw words, so their bits are read as floats, not converted.
    write_block(rdram, block,
                {flags, entity, read_f32(rdram, k), read_f32(rdram, k + 4), centre, bits_float(bottom), bits_float(radius),
                 lit_prop_message_mode, -1, 1});
    const vaddr e = U32(fn::region_handler_object(rdram, ctx, ptr(block), static_cast<uint32_t>(int32_t{life}),
                                                  as::size, tag, group));
    if (e != 0) {
        const vaddr sprite = read_u32(rdram, k + 0x10);
        const bool known = in_ram(sprite, as::size);
        // The extra bytes are filled in either case: a parameter address outside RAM gives zeros,
        // not leftovers from the allocation.
        for (uint32_t i = 0; i < as::size; i += 4) write_u32(rdram, e + ae::extra + i, known ? read_u32(rdram, sprite + i) : 0);
        const uint8_t f = load(rdram, e + ae::extra, as::flags);
        // The mode can add these two flags to those of the kind but cannot clear them.
        store(rdram, e + ae::extra, as::flags,
              static_cast<uint8_t>(f | ((mode & 0x08) ? as::own_sprite : 0) | ((mode & 0x10) ? as::class28 : 0)));
    }
    // A light needs a place: a request with neither position nor entity
    // makes none.
    if (!(mode & 0x04) || (!placed && entity == 0)) return;
    // The light does not depend on the emitter: it is made even if that object could not be
    // created. Its life follows the same rule, with -1 for unlimited.
    const bool timed = life != -1;
    write_u32(rdram, controller, 0);
    write_u32(rdram, controller + 4, 0);
    write_u8(rdram, controller, timed ? 3 : 2);
    write_u8(rdram, controller + 1, 2);
    write_u16(rdram, controller + 2, static_cast<uint16_t>(timed ? life : ae::unlimited_life));
    write_u8(rdram, controller + 4, read_u8(rdram, k + 0x0B));
    // The light takes whole coordinates, so a given position loses its fractions.
    const int32_t xyz[3] = {placed ? truncate(centre.x) : load(rdram, entity, le::pos[0]),
                            placed ? truncate(centre.y) : load(rdram, entity, le::pos[1]),
                            placed ? truncate(centre.z) : load(rdram, entity, le::pos[2])};
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, where + 4 * i, static_cast<uint32_t>(xyz[i]));
    fn::light_at_position_ex(rdram, ctx, ptr(controller), ptr(where), uint32_t{read_u8(rdram, k + 8)},
                             uint32_t{read_u8(rdram, k + 9)}, uint32_t{read_u8(rdram, k + 10)}, 255u, 0u, 0u,
                             uint32_t{read_u8(rdram, k + 0x0C)}, 255u, 1u);
}

// Tries count random points around a centre, and calls the chosen handler for those that have a
// floor beneath them.
RECOMP_FUNC void scatter_on_floor(uint8_t* rdram, recomp_context* ctx) {
    const vaddr centre = U32(ctx->r4);
    const uint32_t bottom = U32(ctx->r5);
    const float radius = bits_float(ctx->r6);
    vaddr contact = U32(ctx->r7);
    const int32_t count = static_cast<int32_t>(arg_word(rdram, ctx, 4));
    const uint32_t handler = arg_word(rdram, ctx, 5) & 0xFF, word = arg_word(rdram, ctx, 6);
    const uint32_t tag = arg_word(rdram, ctx, 7) & 0xFF, group = arg_word(rdram, ctx, 8);
    StackFrame frame(rdram, ctx, 0x30 + fc::size);
    const vaddr search = frame.at(0x10), offsets = frame.at(0x20), local = frame.at(0x30);
    // Without a contact from the caller a local one serves for this call; a contact passed in is
    // updated by the searches and keeps their last result.
    if (contact == 0) {
        contact = local;
        for (uint32_t i = 0; i < fc::size; i += 4) write_u32(rdram, local + i, 0);
        store(rdram, local, fc::height, read_f32(rdram, ad::scatter_start_height));
        store(rdram, local, fc::flags, uint8_t{7});
    }
    const Vec3 c = read_vec3(rdram, centre);
    const float scale = read_f32(rdram, ad::scatter_angle_scale);
    // The count is signed, so zero or a negative number does nothing.
    for (int32_t i = 0; i < count; i++) {
        // Two statements keep the draw order fixed: the first sets the angle, the second the
        // distance.
        const float a = draw_unit(rdram, ctx);
        const float b = draw_unit(rdram, ctx);
        ctx->f12.fl = 2.0f * a * scale;
        ctx->f14.fl = b * radius;
        fn::polar_to_xz_rad(rdram, ctx, ctx->f12.fl, ctx->f14.fl, into(offsets), into(offsets + 4));
        const float x = c.x + read_f32(rdram, offsets), z = c.z + read_f32(rdram, offsets + 4);
        write_vec3(rdram, search, {x, c.y, z});
        // A point without floor is dropped and not tried again, so the handler may run fewer times
        // than count.
        if (fn::floor_find_cached(rdram, ctx, ptr(search), 0u, bits_float(bottom), into(contact)) == 0) continue;
        // The handler gets the point at floor height. The next pass writes the centre's height
        // back before searching.
        write_vec3(rdram, search, {x, load(rdram, contact, fc::height), z});
        const vaddr routine = read_u32(rdram, ad::scatter_handlers + 4 * handler);
        if (routine != 0) call_address(rdram, ctx, routine, search, contact, word, tag, group);
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(region_handler_object, 0x151A8B20, 460),
    GAME_FUNC(area_emitter_update, 0x151A8CEC, 560),
    GAME_FUNC(area_pick_in_entity, 0x151A8F1C, 80),
    GAME_FUNC(area_pick_in_circle, 0x151A8F6C, 184),
    GAME_FUNC(area_emitter_message, 0x151A9024, 60),
    GAME_FUNC(entity_emitter_event, 0x151A9060, 96),
    GAME_FUNC(entity_emitter_switchable, 0x151A90C0, 236),
    GAME_FUNC(area_spawn_decal, 0x151A91AC, 368),
    GAME_FUNC(area_emitter_switch, 0x151A931C, 116),
    GAME_FUNC(lit_prop_with_light, 0x151A9390, 676),
    GAME_FUNC(area_spawn_sprite, 0x151A9634, 512),
    GAME_FUNC(scatter_on_floor, 0x151A9834, 412),
};
} // namespace

extern const FunctionTable area_emitter_functions = functions;

} // namespace game
