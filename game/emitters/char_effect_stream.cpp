/*
 * Runs particle effects that cling to a character's joints. char_effect_attach picks a descriptor
 * by character type and char_effect_create builds the effect object with its own copy of that
 * descriptor, an optional light and a sound that follows the character. Updates and bursts fill an
 * accumulator, and char_effect_spawn_particles turns each whole unit into a sprite plus a follower
 * that holds it to a joint. When a follower lets go, follower_release gives the sprite a velocity
 * and a life of its own. Effect and light point at each other, so whichever ends first must leave
 * no stale link.
 */
#include "game/emitters/char_effect_stream.h"

#include <algorithm>

#include "game/characters/character_record.h"
#include "game/emitters/char_effect_dot.h"
#include "game/emitters/external_routines.h"
#include "game/frame.h"
#include "game/attach_effects/puffs.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/common/random.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/bound_groups.h"
#include "game/debris_effects/frame_scratch.h"
#include "game/gfx/leaf_maths.h"
#include "game/lights/light_controllers.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace ce = char_effect;
namespace eo = char_effect_obj;
namespace cd = char_effect_desc;
namespace jf = joint_follower;
namespace ss = stream_sprite;
namespace el = char_effect_light;
namespace tb = char_effect_tables;
namespace at = emitters_at;

constexpr uint32_t char_pos = 0x14, char_type = 0x04, char_id = 0x3B;
constexpr uint32_t char_view_bits = 0x74, char_joints = 0x1D4;
// Stored as the duration when the caller passes -1; a separate byte in each block then marks the
// effect or light as untimed.
constexpr uint32_t untimed_duration = 300;
constexpr uint8_t effect_class = 62, owner_gone = 42, kind_character_effect = 1;
constexpr uint8_t light_kind_byte = 18, light_routine_set = 37;

// Reads one position axis, 0 to 2 for x, y and z, and cuts it toward zero: -3.7 becomes -3.
int32_t whole(uint8_t* rdram, vaddr c, uint32_t axis) { return trunc_w_s(read_f32(rdram, c + char_pos + 4 * axis)); }

vaddr descriptor_of(vaddr e) { return e + eo::descriptor; }

// The light kind as the caller's signed byte: -1 and 24 and above give none.
bool light_kind_valid(uint32_t kind) { return (kind & 0xFF) < el::kinds; }

// Descriptor table of a character type, -1 for none; the bool tells whether
// the type also has a list of descriptor indices.
struct TypeTable {
    // Signed, so that -1 can stand for no table.
    int8_t table;
    bool listed;
};
// Many types share a table, and listed is independent of it: types 90 and 117 both use table 4,
// but just 117 has an index list.
TypeTable table_of_type(uint8_t type) {
    switch (type) {
    case 0: case 1: case 2: case 3: case 4: return {0, true};
    case 17: case 20: case 59: case 152: case 153: return {6, true};
    case 22: return {7, true};
    case 73: return {1, true};
    case 80: return {3, true};
    case 83: return {17, true};
    case 88: return {2, true};
    case 90: case 95: case 116: case 122: return {4, false};
    case 117: return {4, true};
    case 112: case 178: return {16, true};
    case 128: return {5, true};
    case 135: case 176: return {13, true};
    case 136: case 144: return {8, true};
    case 150: return {18, true};
    case 156: return {9, true};
    case 157: return {10, true};
    case 159: return {11, true};
    case 160: return {12, true};
    case 177: return {14, true};
    case 180: return {15, true};
    default: return {-1, false};
    }
}

// A record outside RAM reads as type 0xFF, which no case names, so it falls through to no table.
uint8_t type_of(uint8_t* rdram, vaddr c) { return in_ram(c, character_record::size) ? read_u8(rdram, c + char_type) : 0xFF; }

} // namespace

// Position callback of the effect's sound. It returns 1 once the character's record is outside RAM
// or its first word is 0, and otherwise returns 0 after copying the position.
RECOMP_FUNC void char_effect_sound_follow(uint8_t* rdram, recomp_context* ctx) {
    const vaddr record = U32(ctx->r4);
    const vaddr c = read_u32(rdram, record + 0x1C);
    if (!in_ram(c, character_record::size) || read_u32(rdram, c) == 0) {
        ctx->r2 = 1;
        return;
    }
    for (uint32_t axis = 0; axis < 3; axis++) {
        // Coordinates are kept as 16-bit values, so -5 is stored as 0xFFFB.
        write_u16(rdram, record + 2 + 2 * axis, static_cast<uint16_t>(whole(rdram, c, axis)));
    }
    ctx->r2 = 0;
}

// Finds the descriptor table for a character's type. The table number is written for any known
// type, but the result is 1 for index 0 alone, so callers must test the result and not the written
// byte.
RECOMP_FUNC void func_1518FDC4(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), table_out = U32(ctx->r5);
    const uint32_t index = U32(ctx->r6) & 0xFF;
    const TypeTable t = table_of_type(type_of(rdram, c));
    if (t.table < 0) {
        ctx->r2 = 0;
        return;
    }
    write_u8(rdram, table_out, static_cast<uint8_t>(t.table));
    ctx->r2 = index == 0 ? 1 : 0;
}

// Gives the address of the type's word in the list table and a count of 1, or 0 for both when the
// type has no list. Table 4 for type 117 yields type_lists + 16.
RECOMP_FUNC void func_1519003C(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), count_out = U32(ctx->r5);
    const TypeTable t = table_of_type(type_of(rdram, c));
    const bool listed = t.table >= 0 && t.listed;
    write_u32(rdram, count_out, listed ? 1 : 0);
    ctx->r2 = listed ? reg_of(tb::type_lists + 4 * static_cast<uint32_t>(t.table)) : 0;
}

RECOMP_FUNC void char_effect_attach(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[10];
    // Arguments past the fourth lie on the caller's stack, so they are read before the new frame
    // is opened.
    for (uint32_t i = 0; i < 10; i++) a[i] = arg_word(rdram, ctx, i);
    StackFrame frame(rdram, ctx, 0x40);
    const vaddr table_out = frame.at(0x38);
    const vaddr c = a[0];
    if (c == 0) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t index = a[1] & 0xFF;
    write_u8(rdram, table_out, 0);
    if (fn::func_1518FDC4(rdram, ctx, ptr(c), into(table_out), index) == 0) {
        ctx->r2 = 0;
        return;
    }
    const vaddr table = read_u32(rdram, tb::descriptor_tables + 4 * read_u8(rdram, table_out));
    // func_1518FDC4 accepts index 0 alone, so this lands on the first descriptor of the table.
    const vaddr descriptor = table + cd::size * index;
    ctx->r2 = reg_of(fn::char_effect_create(rdram, ctx, ptr(c), ptr(descriptor), a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]));
}

// Builds the effect in two stack blocks: an owner block that the group creator takes, and a tail
// copied into the object once it exists. The light, the point set and the sound come last because
// they need the finished object. A failure before that point returns 0 with none of the three
// acquired.
RECOMP_FUNC void char_effect_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[10];
    for (uint32_t i = 0; i < 10; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr c = a[0], descriptor = a[1];
    // Only the low 16 bits count, so 0xFFFF and 0xFFFFFFFF both mean untimed.
    const bool untimed = static_cast<int16_t>(a[2]) == -1;
    const uint32_t extra = a[7], tag = a[8] & 0xFF, group = a[9];
    StackFrame frame(rdram, ctx, 0x30 + eo::owner_block_size + eo::tail_size);
    const vaddr owner = frame.at(0x30), tail = owner + eo::owner_block_size;
    if (!in_ram(descriptor, cd::size) || !in_ram(c, character_record::size)) {
        ctx->r2 = 0;
        return;
    }
    for (uint32_t i = 0; i < eo::tail_size; i += 4) write_u32(rdram, tail + i, 0);
    // Copying the descriptor lets later steps read their settings from the effect itself through
    // descriptor_of.
    for (uint32_t i = 0; i < cd::size; i += 4) write_u32(rdram, tail + 4 + i, read_u32(rdram, descriptor + i));
    write_u8(rdram, tail + 0x58, static_cast<uint8_t>(a[3]));
    write_u8(rdram, tail + 0x59, static_cast<uint8_t>(a[4]));
    write_u8(rdram, tail + 0x5A, static_cast<uint8_t>(a[6]));
    for (uint32_t i = 0; i < eo::owner_block_size; i += 4) write_u32(rdram, owner + i, 0);
    write_u32(rdram, owner, c);
    write_u8(rdram, owner + 4, read_u8(rdram, c + char_id));
    // A duration of 120 is stored as 120 with flag 1 below; -1 becomes 300 with flag 0.
    write_u16(rdram, owner + 6, static_cast<uint16_t>(untimed ? untimed_duration : a[2]));
    write_u8(rdram, owner + 8, untimed ? 0 : 1);
    write_u8(rdram, owner + 0xD, kind_character_effect);
    // The caller's extra bytes are added to the base size, leaving room behind the effect's own
    // fields.
    const vaddr e = U32(fn::bound_group_create(rdram, ctx, ptr(owner), eo::base_extra + extra, tag, group));
    if (e == 0) {
        ctx->r2 = 0;
        return;
    }
    for (uint32_t i = 0; i < eo::tail_size; i += 4) write_u32(rdram, e + eo::tail + i, read_u32(rdram, tail + i));
    const uint32_t light_kind = a[5];
    vaddr light = 0;
    // Kind -1 asks for no light. Other kinds outside the table are turned down by the creator, and
    // the link then stays 0.
    if (static_cast<int8_t>(light_kind) != -1) {
        light = U32(fn::char_effect_light_create(rdram, ctx, e, ptr(c), light_kind, a[2], tag, group));
    }
    store(rdram, e, eo::light, light);
    // Paired with block_release_tag in char_effect_release, which uses the same point set id.
    fn::effect_asset_get(rdram, ctx, load(rdram, descriptor_of(e), cd::point_set));
    // The callback address and the effect identify this sound later, when char_effect_release
    // stops it.
    fn::sound_play_at_position(rdram, ctx, tb::sound, static_cast<uint32_t>(whole(rdram, c, 0)),
                               static_cast<uint32_t>(whole(rdram, c, 1)), static_cast<uint32_t>(whole(rdram, c, 2)),
                               15000u, 2000u, 800u, fn::char_effect_sound_follow.address, e, c, 0u, 0u);
    ctx->r2 = reg_of(e);
}

// Creates a light at the character's position and adds the owner, the flicker values and the link
// back to the effect. It returns 0 for an unknown kind, a record outside RAM or a failed creation,
// and char_effect_create stores that 0 as no light.
RECOMP_FUNC void char_effect_light_create(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[6];
    for (uint32_t i = 0; i < 6; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr e = a[0], c = a[1];
    const uint32_t kind = a[2] & 0xFF;
    const bool untimed = static_cast<int16_t>(a[3]) == -1;
    StackFrame frame(rdram, ctx, 0x60);
    const vaddr tmpl = frame.at(0x48), point = frame.at(0x50);
    if (!light_kind_valid(kind) || !in_ram(c, character_record::size)) {
        ctx->r2 = 0;
        return;
    }
    // The first template byte follows the duration: 2 for an untimed light, 3 for a timed one.
    write_u8(rdram, tmpl, untimed ? 2 : 3);
    write_u8(rdram, tmpl + 1, light_kind_byte);
    write_u16(rdram, tmpl + 2, static_cast<uint16_t>(untimed ? untimed_duration : a[3]));
    write_u8(rdram, tmpl + 4, light_routine_set);
    write_u8(rdram, tmpl + 5, 0);
    // The character's position as three integers, by address.
    for (uint32_t k = 0; k < 3; k++) write_u32(rdram, point + 4 * k, static_cast<uint32_t>(whole(rdram, c, k)));
    const vaddr controller = U32(fn::light_at_position(rdram, ctx, ptr(tmpl), ptr(point), 0u, 255u, 209u, 0u, 255u, 0u,
                                                       el::tail_size, a[4] & 0xFF, a[5]));
    if (controller == 0) {
        ctx->r2 = 0;
        return;
    }
    // Record address and character id are both kept, since char_effect_light_message accepts a
    // match on either.
    write_u32(rdram, controller + el::owner_block, c);
    write_u32(rdram, controller + el::owner_block + 4, 0);
    write_u8(rdram, controller + el::owner_block + 4, read_u8(rdram, c + char_id));
    const vaddr f = controller + el::flicker;
    // The order is the layout of the flicker block that light_flicker_step receives. The first
    // three values depend on the light kind; the rest are the same for every kind.
    const float values[8] = {read_f32(rdram, tb::light_base + 4 * kind), read_f32(rdram, tb::light_low + 4 * kind),
                             read_f32(rdram, tb::light_high + 4 * kind), 1.0f, 0.0f, 5.0f,
                             read_f32(rdram, tb::flicker_rate), 0.0f};
    for (uint32_t i = 0; i < 8; i++) write_f32(rdram, f + 4 * i, values[i]);
    store(rdram, controller, el::effect, e);
    ctx->r2 = reg_of(controller);
}

// Steps the flicker first and then follows the character, whose step decides the returned value.
RECOMP_FUNC void char_effect_light_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::light_flicker_step(rdram, ctx, ptr(controller), into(controller + el::flicker));
    ctx->r2 = reg_of(fn::light_follow_char_step(rdram, ctx, ptr(controller), ptr(controller + el::owner_block)));
}

RECOMP_FUNC void char_effect_light_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4), data = U32(ctx->r5);
    // Only message 0 is handled, and the payload must have its full 8 bytes in RAM: a record
    // address followed by an id byte.
    if ((U32(ctx->r6) & 0xFF) != 0 || !in_ram(data, 8)) return;
    if (read_u32(rdram, data) == load(rdram, controller, el::owner) ||
        read_u8(rdram, data + 4) == load(rdram, controller, el::owner_id)) {
        fn::object_destroy(rdram, ctx, into(controller));
    }
}

// Clears the effect's link to this light. Without it char_effect_release would destroy an object
// that has already gone.
RECOMP_FUNC void char_effect_light_unlink(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = load(rdram, U32(ctx->r4), el::effect);
    if (in_ram(e, eo::light.offset + 4)) store(rdram, e, eo::light, 0u);
}

RECOMP_FUNC void char_effect_light_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // The link is read from the controller, so it must be undone before the controller is
    // destroyed.
    fn::char_effect_light_unlink(rdram, ctx, ptr(controller));
    fn::light_controller_destroy_retire(rdram, ctx, into(controller));
}

// Same order as the retire variant; the two differ just in how the controller is finally given up.
RECOMP_FUNC void char_effect_light_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr controller = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    fn::char_effect_light_unlink(rdram, ctx, ptr(controller));
    fn::light_controller_destroy_free(rdram, ctx, into(controller));
}

RECOMP_FUNC void char_effect_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    // The controller's destroy routine clears +0x84, so a light that ended
    // first is never destroyed twice.
    const vaddr light = load(rdram, e, eo::light);
    if (light != 0) fn::object_destroy(rdram, ctx, into(light));
    // Stopping the sound here keeps its callback from running on for an effect that no longer
    // exists.
    fn::sound_stop_positional_by_owner(rdram, ctx, fn::char_effect_sound_follow.address, e, load(rdram, e, ce::owner));
    fn::block_release_tag(rdram, ctx, load(rdram, descriptor_of(e), cd::point_set));
}

// Sends the character's record address and id to the objects of class 62 as message 42. An address
// outside RAM is still sent, with id 0.
RECOMP_FUNC void broadcast_class_62_42(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 0x20);
    const vaddr data = frame.at(0x18);
    write_u32(rdram, data, c);
    write_u32(rdram, data + 4, 0);
    write_u8(rdram, data + 4, in_ram(c, character_record::size) ? read_u8(rdram, c + char_id) : 0);
    fn::object_broadcast_class(rdram, ctx, uint32_t{effect_class}, ptr(data), uint32_t{owner_gone});
}

RECOMP_FUNC void char_effect_stream_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), d = descriptor_of(e);
    StackFrame frame(rdram, ctx, 24);
    const float r = draw_unit(rdram, ctx);
    // The rate is drawn anew on each update. With rate 20, extra 10 and a draw of 0.5 it is 25,
    // and a frame time of 0.1 adds 2.5 particles.
    const float rate = load(rdram, d, cd::rate) + r * load(rdram, d, cd::rate_extra);
    store(rdram, e, eo::accumulator, load(rdram, e, eo::accumulator) + rate * read_f32(rdram, at::frame_time));
    fn::char_effect_spawn_particles(rdram, ctx, into(e));
    const int8_t routine = load(rdram, e, ce::routine_a);
    if (routine == -1) {
        ctx->r2 = 1;
        return;
    }
    const vaddr target = read_u32(rdram, tb::routines_a + 4 * static_cast<uint8_t>(routine));
    // The chosen routine's result becomes the update's result; with no routine the update returns
    // 1.
    ctx->r2 = target == 0 ? 1 : call_address(rdram, ctx, target, e);
}

// Uses the effect's second routine number and its own table; -1 or a zero entry does nothing.
RECOMP_FUNC void char_effect_hook_b(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 24);
    const int8_t routine = load(rdram, e, ce::routine_b);
    if (routine == -1) return;
    const vaddr target = read_u32(rdram, tb::routines_b + 4 * static_cast<uint8_t>(routine));
    if (target != 0) call_address(rdram, ctx, target, e);
}

RECOMP_FUNC void char_effect_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), d = descriptor_of(e);
    StackFrame frame(rdram, ctx, 24);
    const float r = draw_unit(rdram, ctx);
    // Replaces the accumulator instead of adding to it, so any fraction left by the stream is
    // dropped.
    store(rdram, e, eo::accumulator, load(rdram, d, cd::burst) + r * load(rdram, d, cd::burst_extra));
    fn::char_effect_spawn_particles(rdram, ctx, into(e));
}

// Spends the accumulator one unit per particle while it is above 1: 2.5 makes two attempts and
// leaves 0.5 for the next call. An attempt that fails still costs its unit, so the loop ends even
// when nothing can be made.
RECOMP_FUNC void char_effect_spawn_particles(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), d = descriptor_of(e);
    float acc = load(rdram, e, eo::accumulator);
    if (!(acc > 1.0f)) return;
    const vaddr owner = load(rdram, e, ce::owner);
    // A character without joints, or with all four low view bits set, gets no particles.
    const bool shown = in_ram(owner, character_record::size) && read_u32(rdram, owner + char_joints) != 0 &&
                       (read_u8(rdram, owner + char_view_bits) & 0xF) != 0xF;
    // The whole units are thrown away while the character is not shown, so it does not reappear
    // with a backlog of particles.
    if (!shown) {
        while (acc > 1.0f) acc -= 1.0f;
        store(rdram, e, eo::accumulator, acc);
        return;
    }
    StackFrame frame(rdram, ctx, 0x80);
    const vaddr world = frame.at(0x20), sizes = frame.at(0x30), block = frame.at(0x38);
    const uint32_t set = load(rdram, d, cd::point_set);
    // A set id past the tables or a set without points makes nothing; the
    // counts are clamped to what a set can hold.
    uint32_t count = 0;
    vaddr points = 0;
    if (set < tb::point_set_ids) {
        count = std::min<uint32_t>(read_u16(rdram, tb::point_set_counts + 2 * set), tb::most_points);
        points = read_u32(rdram, tb::point_sets + 4 * set);
        if (!in_ram(points, 16 * count)) count = 0;
    }
    const vaddr joints = read_u32(rdram, owner + char_joints);
    const uint32_t tag = load(rdram, e, eo::tag), group = load(rdram, e, eo::group);
    while (acc > 1.0f) {
        // The limit counts followers still attached to a joint, as recorded in the effect.
        if (count != 0 && load(rdram, e, eo::live_followers) < load(rdram, d, cd::most)) {
            // Each point takes 16 bytes: a joint number in the first byte and a position relative
            // to that joint in three floats from +4.
            const vaddr point = points + 16 * (draw_u32(rdram, ctx) % count);
            const float ra = draw_unit(rdram, ctx);
            write_f32(rdram, sizes, load(rdram, d, cd::size_a) + ra * load(rdram, d, cd::size_a_extra));
            const float rb = draw_unit(rdram, ctx);
            write_f32(rdram, sizes + 4, load(rdram, d, cd::size_b) + rb * load(rdram, d, cd::size_b_extra));
            const uint8_t joint = read_u8(rdram, point);
            const vaddr matrix = joints + character_record::joint_matrix_size * joint;
            // The joint number comes from data, so the matrix it leads to is checked before use.
            if (in_ram(matrix, character_record::joint_matrix_size)) {
                fn::joint_point_to_world(rdram, ctx, ptr(point + 4), into(world), ptr(matrix));
                const uint32_t r = draw_u32(rdram, ctx);
                const uint32_t sprite_id = (draw_u32(rdram, ctx) & 1) ? 19 : 20;
                // Adding 1 makes the range inclusive and keeps the divisor above 0: base 200 with
                // range 40 gives 200 to 240. A sum past 255 wraps to its low byte.
                const uint32_t alpha =
                    (r % (uint32_t{load(rdram, d, cd::alpha_range)} + 1) + load(rdram, d, cd::alpha)) & 0xFF;
                const vaddr sprite = U32(fn::puff_sprite_create(rdram, ctx, ptr(world), ptr(sizes), 0xFFFFFFFFu, alpha,
                                                                ptr(tb::life_curve), 0.0f, 1.0f,
                                                                load(rdram, d, cd::life_argument), 0u, 35u, 0u,
                                                                sprite_id, 1u, 1u, 255u, 0u, tag, group));
                // A follower needs a sprite to move, so none is created when the sprite could not
                // be made.
                if (sprite != 0) {
                    for (uint32_t i = 0; i < jf::block_size; i += 4) write_u32(rdram, block + i, 0);
                    write_u32(rdram, block, owner);
                    write_u8(rdram, block + 4, read_u8(rdram, owner + char_id));
                    // The joint-relative point is stored, not the world position, so the place can
                    // be worked out again as the joint moves.
                    for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, block + 8 + i, read_u32(rdram, point + 4 + i));
                    write_u8(rdram, block + 0x14, joint);
                    write_u16(rdram, block + 0x16, static_cast<uint16_t>(draw_range(
                                                       rdram, ctx, load(rdram, d, cd::follow_time),
                                                       load(rdram, d, cd::follow_range))));
                    write_u8(rdram, block + 0x18, 1);
                    // The same option bit later selects the sprite's routine in follower_release.
                    write_u8(rdram, block + 0x19, load(rdram, d, cd::options) & 1);
                    write_u32(rdram, block + 0x1C, sprite);
                    // This becomes the parent through which follower_release reaches the
                    // descriptor.
                    write_u32(rdram, block + 0x20, e);
                    fn::bound_member_create(rdram, ctx, ptr(block), ptr(world), 0u, tag, group);
                }
            }
        }
        acc -= 1.0f;
    }
    store(rdram, e, eo::accumulator, acc);
}

namespace {
// The held sprite at the position, then its trail point placed by the
// sprite's own trail routine; keeps the follower.
void move_sprite(uint8_t* rdram, recomp_context* ctx, RoutineOf<void(Out)> trail) {
    const vaddr s = load(rdram, U32(ctx->r4), jf::sprite), position = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 24);
    // The range runs to the end of tail_b, so a sprite partly outside RAM is left untouched.
    if (in_ram(s, ss::tail_b.offset + 4) && in_ram(position, 12)) {
        for (uint32_t i = 0; i < 12; i += 4) write_u32(rdram, s + ss::position + i, read_u32(rdram, position + i));
        trail(rdram, ctx, into(s));
    }
    ctx->r2 = 1;
}
} // namespace

// The two move routines differ only in the trail routine they hand to move_sprite.
RECOMP_FUNC void follower_move_trail(uint8_t* rdram, recomp_context* ctx) { move_sprite(rdram, ctx, fn::puff_tail_trail); }

RECOMP_FUNC void follower_move_up(uint8_t* rdram, recomp_context* ctx) { move_sprite(rdram, ctx, fn::puff_tail_up); }

// Ends a follower's hold on its sprite. With a parent effect the sprite flies on by itself, using
// values from the effect's descriptor; without one there are no settings to use, so the sprite is
// destroyed.
RECOMP_FUNC void follower_release(uint8_t* rdram, recomp_context* ctx) {
    const vaddr f = U32(ctx->r4), position = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 24);
    const vaddr s = load(rdram, f, jf::sprite), e = load(rdram, f, jf::parent);
    if (e == 0) {
        fn::object_destroy(rdram, ctx, into(s));
        return;
    }
    if (!in_ram(s, ss::tail_b.offset + 4) || !in_ram(e, eo::descriptor + cd::size) || !in_ram(position, 12)) return;
    const vaddr d = descriptor_of(e);
    const float factor = load(rdram, d, cd::release_velocity);
    for (uint32_t i = 0; i < 12; i += 4) {
        // The velocity comes from the movement since the last stored position, so the sprite
        // carries on in the joint's direction: a move of 2.0 with factor 0.5 gives 1.0 on that
        // axis.
        const float moved = read_f32(rdram, position + i) - read_f32(rdram, f + jf::last_position + i);
        write_f32(rdram, s + ss::velocity + i, moved * factor);
    }
    const float r = draw_unit(rdram, ctx);
    store(rdram, s, ss::tail_a, load(rdram, d, cd::tail_a) + r * load(rdram, d, cd::tail_a_extra));
    store(rdram, s, ss::tail_b, load(rdram, d, cd::tail_b));
    store(rdram, s, ss::fade_start, load(rdram, d, cd::fade_start));
    store(rdram, s, ss::fade_rate, load(rdram, d, cd::fade_rate));
    // The life is drawn per sprite, so particles released together need not vanish together.
    store(rdram, s, ss::life,
          static_cast<int16_t>(draw_range(rdram, ctx, load(rdram, d, cd::life), load(rdram, d, cd::life_range))));
    store(rdram, s, ss::routine_a, static_cast<uint8_t>((load(rdram, d, cd::options) & 1) ? 0x21 : 0x20));
    store(rdram, s, ss::routine_b, uint8_t{0x24});
    // The released bits are added and the sprite's other flags are kept.
    store(rdram, s, ss::flags, load(rdram, s, ss::flags) | ss::released_flags);
}

namespace {
// From char_effect_attach on, the entries lie back to back in address order: 0x1518F51C plus 180
// is 0x1518F5D0, the start of char_effect_create.
const GameFunction functions[] = {
    GAME_FUNC(char_effect_sound_follow, 0x1518E298, 112),
    GAME_FUNC(char_effect_attach, 0x1518F51C, 180),
    GAME_FUNC(char_effect_create, 0x1518F5D0, 500),
    GAME_FUNC(char_effect_stream_update, 0x1518F7C4, 148),
    GAME_FUNC(char_effect_hook_b, 0x1518F858, 68),
    GAME_FUNC(char_effect_burst, 0x1518F89C, 68),
    GAME_FUNC(char_effect_spawn_particles, 0x1518F8E0, 804),
    GAME_FUNC(follower_move_trail, 0x1518FC04, 64),
    GAME_FUNC(follower_move_up, 0x1518FC44, 64),
    GAME_FUNC(follower_release, 0x1518FC84, 320),
    GAME_FUNC(func_1518FDC4, 0x1518FDC4, 632),
    GAME_FUNC(func_1519003C, 0x1519003C, 480),
    GAME_FUNC(char_effect_light_create, 0x1519021C, 436),
    GAME_FUNC(char_effect_light_update, 0x151903D0, 48),
    GAME_FUNC(char_effect_light_message, 0x15190400, 84),
    GAME_FUNC(char_effect_light_unlink, 0x15190454, 16),
    GAME_FUNC(char_effect_light_destroy_retire, 0x15190464, 44),
    GAME_FUNC(char_effect_light_destroy_free, 0x15190490, 44),
    GAME_FUNC(char_effect_release, 0x151904BC, 92),
    GAME_FUNC(broadcast_class_62_42, 0x15190518, 56),
};
} // namespace

extern const FunctionTable char_effect_stream_functions = functions;

} // namespace game
