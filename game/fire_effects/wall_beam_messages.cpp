// Wall beams, messages and their end: a player's touch (code 32) and the
// entity switch (code 58), the body test, the break (sprays, flashes,
// scorches, shake, rumble, hit and sounds, then the destroy), the destroy
// handlers that take the beam's light, hum, glows and emitters with it, and
// the two senders of the messages.
#include <initializer_list>

#include "game/fire_effects/wall_beams.h"
#include "game/tables.h"
#include "game/attach_effects/bursts.h"
#include "game/audio/positioned_sounds.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/behaviours/common/geometry.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/attacks.h"
#include "game/characters/character_services.h"
#include "game/debris_effects/rumble.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/lights/light_controllers.h"
#include "game/lights/view_shake.h"
#include "game/modes/object_lists.h"
#include "wall_beam_kit.h"

namespace game {

namespace {

using namespace wall_beam_kit;
namespace wb = wall_beam;
namespace wd = wall_beam_data;

// Byte offsets from the start of the beam object, not from its payload. Each end is three floats,
// and span is the vector that leads from end a towards end b.
constexpr uint32_t tag_byte = 0x0C, group_byte = 0x01, end_a = 0x34, end_b = 0x40, span = 0x4C;
// CharacterRecord fields.
constexpr uint32_t char_type = 0x04, char_pos = 0x14, char_scale = 0x14C, char_camera = 0x318, camera_view = 0x23D;
// Types 0 to 186 look up a record in the type table; 187 and above, 255 included, keep the default
// radius.
constexpr uint8_t last_typed = 187, no_type = 255;
constexpr float default_radius = 50.0f;

// A link of 0 means there is no such child, so callers can pass a payload link straight in.
void destroy_if(uint8_t* rdram, recomp_context* ctx, vaddr object) {
    if (object != 0) fn::object_destroy(rdram, ctx, into(object));
}

// Both destroy handlers: what the beam owns goes first.
void release_children(uint8_t* rdram, recomp_context* ctx, vaddr beam) {
    // The links are read out of the payload, so this has to run while the beam's memory is still
    // its own. They are not cleared afterwards, so it must run once per beam.
    const vaddr w = payload_of(beam);
    if (const vaddr light = load(rdram, w, wb::light)) {
        fn::object_destroy(rdram, ctx, into(light));
        // The sound is found by its callback and its owner. The owner is the payload address, the
        // same value the hum gate reads from its sound slot, and not the address of the beam
        // object.
        fn::sound_stop_positional_by_owner(rdram, ctx, fn::wall_beam_hum_gate.address, w, 0u);
    }
    destroy_if(rdram, ctx, load(rdram, w, wb::glow_a));
    destroy_if(rdram, ctx, load(rdram, w, wb::glow_b));
    // Takes six words in a row from emitters_a, so the emitter links must stay next to each other
    // in the payload.
    for (uint32_t i = 0; i < 6; i++) destroy_if(rdram, ctx, read_u32(rdram, w + wb::emitters_a + 4 * i));
}

// Fills 12 bytes with whole signed words cut towards zero: 12.7 becomes 12 and -12.7 becomes -12.
void write_trunc(uint8_t* rdram, vaddr to, const Vec3& p) {
    write_u32(rdram, to, trunc_word(p.x));
    write_u32(rdram, to + 4, trunc_word(p.y));
    write_u32(rdram, to + 8, trunc_word(p.z));
}

} // namespace

// A beam acts on a message only when the entity named in it equals its own entity_message. Touch
// data is the character and then the entity; switch data is the entity and then a command byte, so
// the match is read at a different offset for each code.
RECOMP_FUNC void wall_beam_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4), data = U32(ctx->r5), w = payload_of(beam);
    const uint8_t code = static_cast<uint8_t>(ctx->r6);
    const vaddr entity = load(rdram, w, wb::entity_message);
    if (code == wb::message_touch) {
        if (!(load(rdram, w, wb::flags) & wb::touch_live) || read_u32(rdram, data + 4) != entity) return;
        const vaddr character = read_u32(rdram, data);
        // The break ends by destroying the beam, so nothing after it may read the payload.
        if (fn::wall_beam_char_test(rdram, ctx, ptr(character), ptr(beam)) == 1) fn::wall_beam_break(rdram, ctx, into(character),
                                                                                             into(beam));
    } else if (code == wb::message_switch) {
        if (read_u32(rdram, data) != entity) return;
        const uint8_t flags = load(rdram, w, wb::flags);
        // On a blinking beam the update works the on bit out again from its timer, so switch_on
        // and switch_off hold there just until the next update. The other flag bits are kept.
        switch (read_u8(rdram, data + 4)) {
        case wb::switch_on: store(rdram, w, wb::flags, static_cast<uint8_t>(flags | wb::on)); break;
        case wb::switch_off: store(rdram, w, wb::flags, static_cast<uint8_t>(flags & ~wb::on)); break;
        // With a null character the break leaves out the shake, the rumble and the hit, while the
        // sprays, flashes, scorches and sounds still come.
        case wb::switch_break: fn::wall_beam_break(rdram, ctx, nullptr, into(beam)); break;
        default: break;
        }
    }
}

// Treats the body as an upright ellipsoid with horizontal radius r and half the body's height as
// its vertical one. The beam's heights are scaled about the body's middle by r / half, which turns
// the ellipsoid into a sphere of radius r, and the scaled beam is then tested against that sphere.
RECOMP_FUNC void wall_beam_char_test(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4), beam = U32(ctx->r5);
    ctx->r2 = 0;
    // A message naming no character record touches nothing.
    if (!in_ram(c, char_camera + 4)) return;
    float r = default_radius;
    const uint8_t type = read_u8(rdram, c + char_type);
    if (type < last_typed && type != no_type) {
        const vaddr record = read_u32(rdram, wd::char_type_data + 4u * type);
        // A type without its record is measured as an unknown one.
        if (in_ram(record + wd::type_radius, 2)) {
            // The record's radius is a signed whole number that grows with the character's scale:
            // 40 at scale 1.5 gives 60.
            r = static_cast<float>(read_s16(rdram, record + wd::type_radius)) * read_f32(rdram, c + char_scale);
        }
    }
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr sizes = frame.at(0), a2 = frame.at(0x08), dir = frame.at(0x14), centre = frame.at(0x20);
    const vaddr length = frame.at(0x2C), hit1 = frame.at(0x30), hit2 = frame.at(0x3C), t1 = frame.at(0x48),
                t2 = frame.at(0x4C);
    // Cleared first, so that a size left unwritten reads as 0 and takes the early exit below.
    for (uint32_t i = 0; i < 8; i += 2) write_u16(rdram, sizes + i, 0);
    fn::func_1507C3E0(rdram, ctx, ptr(c), into(sizes), into(sizes + 2), into(sizes + 4));
    const int16_t h = read_s16(rdram, sizes);
    // A height of 0 would make half 0, and r / half would divide by zero.
    if (h == 0) {
        ctx->r2 = 0;  // again: the size call leaves v0 as it ends
        return;
    }
    const float half = static_cast<float>(h) * 0.5f;
    const Vec3 feet = read_vec3(rdram, c + char_pos);
    // The position is at the feet, so the centre lies half a height above it: a body 180 high
    // standing at y 10 has its middle at y 100.
    const Vec3 mid{feet.x, feet.y + half, feet.z};
    const float k = r / half;
    Vec3 a = read_vec3(rdram, beam + end_a), b = read_vec3(rdram, beam + end_b);
    // With r 50 and half 90, k is about 0.556, so an end 90 above the middle moves to 50 above it,
    // right on the sphere. x and z need no change because the radius is already r there.
    a.y = (a.y - mid.y) * k + mid.y;
    b.y = (b.y - mid.y) * k + mid.y;
    write_vec3(rdram, a2, a);
    // Direction and length are taken after the scaling, which changes both.
    write_vec3(rdram, dir, minus(b, a));
    write_vec3(rdram, centre, mid);
    // Two ends at one point give no direction to test along.
    if (fn::vec3_normalize(rdram, ctx, ptr(dir), into(dir), into(length), nullptr) == 0) return;
    // Any non-zero result is folded to 1, because the message handler compares with exactly 1. The
    // hit points and the two t values are not used.
    ctx->r2 = reg_of(fn::segment_sphere_hit(rdram, ctx, ptr(a2), ptr(dir), ptr(centre), r, read_f32(rdram, length),
                                            into(hit1), into(hit2), into(t1), into(t2))) != 0
                  ? 1
                  : 0;
}

// Works from copies of the ends, since the beam is gone once this returns. The random draws are
// made in a fixed order; moving or dropping one can change the values the later effects receive.
RECOMP_FUNC void wall_beam_break(uint8_t* rdram, recomp_context* ctx) {
    const vaddr ch = U32(ctx->r4), beam = U32(ctx->r5), w = payload_of(beam);
    const uint32_t tag = read_u8(rdram, beam + tag_byte), group = read_u8(rdram, beam + group_byte);
    const Vec3 pa = read_vec3(rdram, beam + end_a), pb = read_vec3(rdram, beam + end_b);
    StackFrame frame(rdram, ctx, 0xC0);
    const vaddr spray = frame.at(0), light_t = frame.at(0x78), pos = frame.at(0x80), rumble = frame.at(0x90);

    // Sprays from both walls, in cones about the normals turned towards the other wall.
    zero(rdram, spray, 0x78);
    const Vec3 ab = read_vec3(rdram, beam + span);
    write_u32(rdram, spray + 0x20, read_u32(rdram, wd::spray_radius));
    write_u32(rdram, spray + 0x24, 5);
    write_u32(rdram, spray + 0x28, 3);
    write_u32(rdram, spray + 0x38, read_u32(rdram, wd::spray_speed_min));
    write_u32(rdram, spray + 0x3C, read_u32(rdram, wd::spray_speed_range));
    write_f32(rdram, spray + 0x40, 30.0f);
    write_f32(rdram, spray + 0x44, 83.0f);
    write_f32(rdram, spray + 0x48, 211.0f);
    write_f32(rdram, spray + 0x4C, 150.0f);
    write_u32(rdram, spray + 0x50, 5);
    write_u32(rdram, spray + 0x54, 4);
    write_f32(rdram, spray + 0x58, 21.0f);
    for (uint32_t i = 0; i < 3; i++) write_u32(rdram, spray + 0x5C + 4 * i, read_u32(rdram, wd::spray_floats + 4 * i));
    const uint16_t shorts[6] = {18, 9, 100, 100, 12, 15};
    for (uint32_t i = 0; i < 6; i++) write_u16(rdram, spray + 0x68 + 2 * i, shorts[i]);
    // One block serves both calls. Direction, triangle and position are filled for end a and then
    // overwritten for end b, while the settings above carry over.
    write_vec3(rdram, spray, ab);
    copy(rdram, spray + 0x0C, w + wb::triangle_a, wb::triangle_size);
    write_vec3(rdram, spray + 0x2C, pa);
    fn::orient_from_triangle(rdram, ctx, ptr(spray), tag, group);
    write_vec3(rdram, spray, {-ab.x, -ab.y, -ab.z});
    copy(rdram, spray + 0x0C, w + wb::triangle_b, wb::triangle_size);
    write_vec3(rdram, spray + 0x2C, pb);
    fn::orient_from_triangle(rdram, ctx, ptr(spray), tag, group);

    // Two short orange flashes sharing one lifetime.
    const int16_t life = static_cast<int16_t>(17 + u32(rdram, ctx) % 9);
    write_u8(rdram, light_t, 3);
    write_u8(rdram, light_t + 1, 0xFF);
    write_u16(rdram, light_t + 2, static_cast<uint16_t>(life));
    write_u16(rdram, light_t + 4, 0);
    for (const Vec3& p : {pa, pb}) {
        write_trunc(rdram, pos, p);
        // Each flash draws its own range, from 5 to 13.
        const uint32_t range = 5 + u32(rdram, ctx) % 9;
        fn::light_at_position(rdram, ctx, ptr(light_t), ptr(pos), range, 255u, 89u, 0u, 255u, 0u, 0u, tag, group);
    }

    // Scorch marks on both walls.
    for (const uint32_t end : {0u, 1u}) {
        // The size is drawn before the second value. A unit draw of 0.5 gives a size of 105.5, and
        // a whole draw of 100 gives 34 + 190 = 224, within 190 to 255.
        const float s = unit(rdram, ctx);
        const uint32_t q = u32(rdram, ctx);
        // The mark's size travels in f12 (a leading float argument), not in
        // the first argument word.
        const float size = s * 101.0f + 55.0f;
        ctx->f12.fl = size;
        fn::splat_random_on_surface(rdram, ctx, size, q % 66 + 190, ptr(w + (end == 0 ? wb::triangle_a : wb::triangle_b)),
                                    ptr(beam + (end == 0 ? end_a : end_b)), -1, 1u, 1u, 0u, 0u, 0u, tag, 0u);
    }

    if (ch != 0) {
        const vaddr camera = read_u32(rdram, ch + char_camera);
        // A camera pointer outside memory is not followed; view 0 stands in for it.
        const uint32_t view = in_ram(camera + camera_view) ? read_u8(rdram, camera + camera_view) : 0u;
        fn::func_15164F0C(rdram, ctx, 2u, view, nullptr, tag, group);
        // Cleared first because bytes 1 and 7 of the block are not written below.
        zero(rdram, rumble, 8);
        write_u8(rdram, rumble, 1);
        write_u16(rdram, rumble + 2, 40);
        write_u8(rdram, rumble + 4, 8);
        write_u8(rdram, rumble + 5, 1);
        write_u8(rdram, rumble + 6, 0xFF);
        fn::rumble_start(rdram, ctx, ptr(rumble), 0u, 255u, 0u);
        // The hit kind is one bit of the entity's flags: the table has two words.
        const uint32_t kind = load(rdram, w, wb::hit_kind) & 1u;
        fn::char_hit_from_object(rdram, ctx, into(ch), read_u32(rdram, wd::hit_flag_words + 4 * kind), 0u, 0xFFFFFFFFu);
    }

    // The first sound plays at end a and takes its position as whole words. The second plays at
    // end b and takes sign-extended halfwords, so -300.5 is passed as 0xFFFFFED4. Each has its own
    // draw from 0 to 499.
    const uint32_t ra = u32(rdram, ctx);
    fn::sound_play_3d(rdram, ctx, wb::break_sound_a, 32767u,
                      static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ra % 500))), 0u, 0u,
                      trunc_word(pa.x), trunc_word(pa.y), trunc_word(pa.z), 2000u, 2200u);
    const uint32_t rb = u32(rdram, ctx);
    fn::sound_play_at_position(rdram, ctx, wb::break_sound_b, trunc_half(pb.x), trunc_half(pb.y), trunc_half(pb.z),
                               32767u, 2200u, 2000u, fn::sound_cb_delayed_one_shot.address, 5u, 0u, 0u, rb % 500);
    fn::object_destroy(rdram, ctx, into(beam));
}

RECOMP_FUNC void wall_beam_destroy_retire(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4);
    release_children(rdram, ctx, beam);
    fn::sprite_effect_destroy_retire(rdram, ctx, into(beam));
}

// Differs from the retire handler in its last call alone. A new kind of child belongs in
// release_children, so that both ways out destroy it.
RECOMP_FUNC void wall_beam_destroy_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr beam = U32(ctx->r4);
    release_children(rdram, ctx, beam);
    fn::sprite_effect_destroy_free(rdram, ctx, into(beam));
}

RECOMP_FUNC void entity_touch_broadcast(uint8_t* rdram, recomp_context* ctx) {
    const vaddr character = U32(ctx->r4), entity = U32(ctx->r5);
    if (character == 0) return;
    StackFrame frame(rdram, ctx, 8);
    // Laid out as wall_beam_message reads a touch: character at 0, entity at 4. The words sit in
    // this call's stack frame, so a receiver must not keep their address.
    write_u32(rdram, frame.at(0), character);
    write_u32(rdram, frame.at(4), entity);
    fn::broadcast_halo_classes(rdram, ctx, ptr(frame.at(0)), uint32_t{wb::message_touch});
}

RECOMP_FUNC void broadcast_message4_wrap(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t command = U32(ctx->r4) & 0xFF;
    const vaddr entity = U32(ctx->r5);
    StackFrame frame(rdram, ctx, 8);
    write_u32(rdram, frame.at(0), entity);
    // Clears the three bytes after the command, which the receiver reads as the single byte at
    // offset 4. A command of 0x102 is cut to 2.
    write_u32(rdram, frame.at(4), 0);
    write_u8(rdram, frame.at(4), static_cast<uint8_t>(command));
    fn::broadcast_halo_classes(rdram, ctx, ptr(frame.at(0)), uint32_t{wb::message_switch});
}

namespace {
// Each row gives a function, its console address and its length in bytes: 0x151C8674 plus 56 is
// 0x151C86AC, where wall_beam_message begins.
const GameFunction functions[] = {
    GAME_FUNC(entity_touch_broadcast, 0x151C8674, 56),
    GAME_FUNC(wall_beam_message, 0x151C86AC, 256),
    GAME_FUNC(wall_beam_char_test, 0x151C87E0, 444),
    GAME_FUNC(wall_beam_break, 0x151C899C, 1584),
    GAME_FUNC(wall_beam_destroy_retire, 0x151C94D4, 260),
    GAME_FUNC(wall_beam_destroy_free, 0x151C95D8, 260),
    GAME_FUNC(broadcast_message4_wrap, 0x151C970C, 52),
};
} // namespace

// A const at namespace scope is private to its unit by default; extern lets other units link to
// the table.
extern const FunctionTable wall_beam_message_functions = functions;

} // namespace game
