// A character's beam toward the character with id 18: one parent sprite
// stretched from the beam joint to the target, with five children kept in
// the parent's payload slots (two trails, a spark emitter, a glow sprite
// and a light). Each child clears its own slot when it ends; the parent
// ends whatever children remain, in slot order, when it goes.
#include "game/behaviours/block3/owner_effects.h"

#include "game/behaviours/common/random.h"
#include "game/characters/attacks.h"
#include "game/characters/character_record.h"
#include "game/debris_effects/random_effects.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kernel/standard_library.h"
#include "game/tables.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/behaviours/common/vectors.h"
#include "game/characters/character_services.h"
#include "game/chardraw/tint_faces_riders.h"
#include "game/effects/halos.h"
#include "game/effects/sprite_effects.h"
#include "game/hud/trig.h"
#include "game/lights/light_controllers.h"
#include "game/spray_effects/bolts.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace rh = ray_hit;

namespace bd {
// Both offset tables hold one row of three floats per beam, so readers step 12 bytes per beam:
// beam 1 starts at 0x800A15FC here and at 0x800A162C in the table below.
inline constexpr vaddr start_offsets = 0x800A15F0;   // 2 x 3 floats
inline constexpr vaddr trail_offsets = 0x800A1620;   // 2 x 3 floats
inline constexpr vaddr beam_joints = 0x800A1638;     // 2 bytes
inline constexpr vaddr beam_masks = 0x800A163C;      // 2 bytes against the owner's item flags
inline constexpr vaddr phase_range = 0x800A1814, trail_value = 0x800A1818;
inline constexpr vaddr width_speed = 0x800A181C, alpha_speed = 0x800A1820;
inline constexpr vaddr spark_factor = 0x800A1824, spark_base = 0x800A1828, spark_scale = 0x800A182C;
inline constexpr vaddr glow_value_1c = 0x800A1830, glow_value_20 = 0x800A1834;
inline constexpr vaddr muzzle_speed = 0x800A1854, muzzle_value = 0x800A1858, muzzle_value_range = 0x800A185C;
inline constexpr vaddr glow_image_routine = 0x8008FD00;  // word: (owner, index) -> image byte
inline constexpr vaddr sprite_vertices = 0x800A4AA0, unit_vector = 0x800A5480;
inline constexpr vaddr frame_time = 0x800BE9A4, character_records = 0x800CC2D0;
inline constexpr uint32_t target_id = 18, hit_attack = 0x000A0038;
} // namespace bd

// BeamCompositePayload at parent +0x110.
namespace bp {
// The size must cover the last field: inverse at 0x40 plus 4 bytes gives 68. It sets the staging
// buffer, the extra space requested from the sprite and the length of the copy, so a new field
// needs all of them to grow through this constant.
inline constexpr uint32_t at = 0x110, size = 68;
// Each character address is stored together with the id it had at creation. The update compares
// the two, so a record that has since taken another id is not mistaken for the same character.
inline constexpr uint32_t owner = 0x00, owner_id = 0x04, second = 0x08, second_id = 0x0C, index = 0x0D;
// The five slot words run from 0x1C to 0x2F and end exactly where direction begins, so a sixth
// slot would overwrite the direction unless the later fields move.
inline constexpr uint32_t width_phase = 0x10, alpha_phase = 0x14, flags = 0x18, slots = 0x1C;
inline constexpr uint32_t direction = 0x30, length = 0x3C, inverse = 0x40;
// Set by the parent's update when the beam has a usable start and direction this frame. The
// trails, the spark emitter and the glow read it to decide whether to show or spawn anything.
inline constexpr uint8_t active = 1;
// Slots 0 and 1 belong to the two trails, which store their own slot number. The other children
// have these fixed numbers.
inline constexpr uint32_t spark_slot = 2, glow_slot = 3, light_slot = 4, slot_count = 5;
} // namespace bp

inline constexpr uint32_t start_point = 0x34, end_point = 0x40, width = 0x2C, alpha = 0x5C;
inline constexpr uint32_t char_type = 0x04, char_id = 0x3B, char_items = 0x94, char_joints = 0x1D4, char_pos = 0x14;
// Each kind of child keeps the parent's address in a different place: the glow at glow_link + 8,
// the light controller at light_follow, the spark emitter at payload, and a trail 8 bytes into the
// block that trail_tail points to.
inline constexpr uint32_t glow_link = 0x170, light_follow = 0x18, trail_tail = 0x60, payload = 0x28;

// Slot 2, for example, is at parent + 0x110 + 0x1C + 8 = parent + 0x134.
vaddr slot_word(vaddr parent, uint32_t k) { return parent + bp::at + bp::slots + 4 * k; }
vaddr payload_of(vaddr parent) { return parent + bp::at; }

// The mask is a single byte, so only the low eight bits of the owner's item flags can block a
// beam. One shared bit is enough.
bool beam_blocked(uint8_t* rdram, vaddr owner, uint32_t k) {
    return (read_u8(rdram, bd::beam_masks + k) & read_u32(rdram, owner + char_items)) != 0;
}

// Joint matrices are 64 bytes apart, so joint 5 is 320 bytes into the array. The array address is
// not tested here; callers check that char_joints is nonzero first.
vaddr beam_joint(uint8_t* rdram, vaddr owner, uint32_t k) {
    return read_u32(rdram, owner + char_joints) + 64 * read_u8(rdram, bd::beam_joints + k);
}

// Works in whole words, so size should be a multiple of 4: a size of 6 would copy 8 bytes. The
// same holds for zero below.
void copy(uint8_t* rdram, vaddr to, vaddr from, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, to + i, read_u32(rdram, from + i));
}
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}
float wrap360(uint8_t* rdram, recomp_context* ctx, float v) { return fn::wrap_angle_360(rdram, ctx, v); }
float sine(uint8_t* rdram, recomp_context* ctx, float v) { return fn::sinf(rdram, ctx, v); }

// The light template of light_at_position: flag byte, byte, duration, kind.
void light_template(uint8_t* rdram, vaddr t, uint8_t flag, uint16_t duration, uint8_t kind) {
    // Both words are cleared before the bytes are written, which leaves bytes 5 to 7 of the
    // template zero. Clearing afterwards would erase the fields.
    write_u32(rdram, t, 0);
    write_u32(rdram, t + 4, 0);
    write_u8(rdram, t, flag);
    write_u8(rdram, t + 1, 255);
    write_u16(rdram, t + 2, duration);
    write_u8(rdram, t + 4, kind);
}

// The end of one child: its slot in the parent is cleared first.
void clear_slot(uint8_t* rdram, vaddr parent, uint32_t k) { write_u32(rdram, slot_word(parent, k), 0); }

// Calls ender on each child still present and leaves the slots to the children's own clearing
// routines. Those write into the parent, so the parent must still exist while this runs. Empty
// slots, from a failed creation or a child that ended earlier, are skipped.
void end_children(uint8_t* rdram, recomp_context* ctx, vaddr parent, vaddr ender) {
    for (uint32_t k = 0; k < bp::slot_count; k++) {
        const vaddr child = read_u32(rdram, slot_word(parent, k));
        if (child != 0) call_address(rdram, ctx, ender, child);
    }
}

} // namespace

// Takes owner, beam index, three colour bytes, parent, tag and group, the last four of the words
// after r7 being read from the stack. Returns the sprite in r2, or 0 if it could not be made, and
// the caller stores that result in the glow slot as it is.
RECOMP_FUNC void beam_glow_sprite_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr owner = U32(ctx->r4);
    const uint32_t k = U32(ctx->r5) & 0xFF;
    const uint8_t c3 = static_cast<uint8_t>(ctx->r6), c4 = static_cast<uint8_t>(ctx->r7);
    const uint8_t c5 = static_cast<uint8_t>(arg_word(rdram, ctx, 4));
    const vaddr parent = arg_word(rdram, ctx, 5);
    const uint32_t tag = arg_word(rdram, ctx, 6) & 0xFF, group = arg_word(rdram, ctx, 7);
    // The image comes from a routine whose address is read from memory at run time. All arguments
    // are taken out of the context before this call, because argument registers do not survive a
    // call.
    const uint8_t image =
        static_cast<uint8_t>(call_address(rdram, ctx, read_u32(rdram, bd::glow_image_routine), owner, k));
    StackFrame frame(rdram, ctx, sprite_template::size + beam_glow_follow::size + 4);
    const vaddr t = frame.at(0), b = frame.at(sprite_template::size);
    zero(rdram, t, sprite_template::size);
    zero(rdram, b, beam_glow_follow::size);
    write_u8(rdram, t + 0x00, image);
    write_u8(rdram, t + 0x01, 3);
    write_u16(rdram, t + 0x02, 0x2203);
    write_u16(rdram, t + 0x04, 300);
    write_u8(rdram, t + 0x10, c3);
    write_u8(rdram, t + 0x11, c4);
    write_u8(rdram, t + 0x12, c5);
    write_u8(rdram, t + 0x13, 255);
    write_f32(rdram, t + 0x14, 100.0f);
    write_f32(rdram, t + 0x18, 100.0f);
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x34 + 4 * i, 1.0f);
    write_u32(rdram, t + 0x40, 0x00CD2002);
    write_u32(rdram, t + 0x44, 0xFFFF0006);

    const float floats[] = {160.0f, 160.0f, 80.0f, 80.0f, 0.5f, 0.5f, 1.0f, read_f32(rdram, bd::glow_value_1c),
                            read_f32(rdram, bd::glow_value_20)};
    // Nine floats fill b + 0x00 to 0x23, and the eight words that follow continue from 0x24 to
    // 0x43. The two loops depend on those counts to meet without overlap.
    for (uint32_t i = 0; i < 9; i++) write_f32(rdram, b + 4 * i, floats[i]);
    for (uint32_t i = 0; i < 8; i++) write_u32(rdram, b + 0x24 + 4 * i, 0xFFFFFFFF);
    write_f32(rdram, b + 0x48, 1.0f);
    write_u32(rdram, b + 0x54, 0xFFFFFFFF);
    write_u8(rdram, b + 0x58, 10);
    write_u8(rdram, b + 0x59, 255);
    const vaddr sprite = U32(
        fn::halo_create(rdram, ctx, ptr(b), beam_glow_follow::size, into(t), 30u, 0u, 0u, 0u, 0xFFFFFFFFu, tag, group));
    ctx->r2 = reg_of(sprite);
    if (sprite == 0) return;
    // The link block is filled only after creation succeeds. The parent address at + 8 is what the
    // update and the slot clearing rely on; without it they would read and write through a wrong
    // address.
    write_u32(rdram, sprite + glow_link, owner);
    write_u8(rdram, sprite + glow_link + 4, read_u8(rdram, owner + char_id));
    write_u8(rdram, sprite + glow_link + 5, static_cast<uint8_t>(k));
    write_u32(rdram, sprite + glow_link + 8, parent);
    ctx->r2 = reg_of(sprite);
}

// Lays the glow along the first 500 units of the beam, using the start point and unit direction
// the parent's update stored. A start of (0, 0, 0) with direction (0, 0, 1) gives a second point
// of (0, 0, 500), however far away the target is.
RECOMP_FUNC void beam_glow_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4), parent = read_u32(rdram, s + glow_link + 8), q = payload_of(parent);
    uint32_t flags = read_u32(rdram, s + 0x58);
    if ((read_u8(rdram, q + bp::flags) & bp::active) != 0) {
        const Vec3 start = read_vec3(rdram, parent + start_point), d = read_vec3(rdram, q + bp::direction);
        write_vec3(rdram, s + 0x34, start);
        write_vec3(rdram, s + 0x40, {start.x + 500.0f * d.x, start.y + 500.0f * d.y, start.z + 500.0f * d.z});
        // Bits 2 and 4 go on and off together with the beam's active bit. While it is off, the two
        // points keep their last values.
        flags |= 6;
    } else {
        flags &= ~6u;
    }
    write_u32(rdram, s + 0x58, flags);
    ctx->r2 = 1;
}

// Makes the light at the origin with the given range and colour. Its real position is written by
// beam_composite_update, which reaches the light through the parent's light slot.
RECOMP_FUNC void beam_light_create(uint8_t* rdram, recomp_context* ctx) {
    const uint32_t range = U32(ctx->r4) & 0xFF, r = U32(ctx->r5) & 0xFF, g = U32(ctx->r6) & 0xFF, b = U32(ctx->r7) & 0xFF;
    const vaddr parent = arg_word(rdram, ctx, 4);
    const uint32_t tag = arg_word(rdram, ctx, 5) & 0xFF, group = arg_word(rdram, ctx, 6);
    StackFrame frame(rdram, ctx, 24);
    const vaddr t = frame.at(0), p = frame.at(8);
    light_template(rdram, t, 2, 300, 33);
    zero(rdram, p, 12);
    const vaddr c = U32(fn::light_at_position(rdram, ctx, ptr(t), ptr(p), range, r, g, b, 255u, 0u, 4u, tag, group));
    ctx->r2 = reg_of(c);
    if (c == 0) return;
    // Needed by beam_light_slot_clear, which finds the parent through this word when the light
    // ends.
    write_u32(rdram, c + light_follow, parent);
    ctx->r2 = reg_of(c);
}

// Copies the beam's current line into the trail and adds the vector from the beam's start to a
// second point on the same joint. It returns 1 in both the shown and the hidden case.
RECOMP_FUNC void beam_trail_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr t = U32(ctx->r4), tail = read_u32(rdram, t + trail_tail), parent = read_u32(rdram, tail + 8);
    const vaddr q = payload_of(parent), owner = read_u32(rdram, q + bp::owner);
    ctx->r2 = 1;
    // The joint array is tested as well as the active bit, because the joint matrix is read below
    // and a null array would give a bad address. Clearing bit 2 leaves the trail in place, ready
    // to be turned on again.
    if ((read_u8(rdram, q + bp::flags) & bp::active) == 0 || read_u32(rdram, owner + char_joints) == 0) {
        write_u8(rdram, t + 0x1C, read_u8(rdram, t + 0x1C) & ~2);
        return;
    }
    // The 24 bytes are the start and end points together, since end_point (0x40) follows directly
    // after the 12 bytes of start_point (0x34).
    fn::memcpy(rdram, ctx, into(t + 0x30), ptr(parent + start_point), 24u);
    // Payload offsets 0x3C and 0x40 are bp::length and bp::inverse, the values stored with the
    // direction by the last normalisation.
    write_u32(rdram, t + 0x54, read_u32(rdram, q + 0x3C));
    write_u32(rdram, t + 0x58, read_u32(rdram, q + 0x40));
    const uint32_t k = read_u8(rdram, q + bp::index);
    fn::joint_point_to_world(rdram, ctx, ptr(bd::trail_offsets + 12 * k), into(t + 0x48),
                             ptr(beam_joint(rdram, owner, k)));
    const Vec3 j = read_vec3(rdram, t + 0x48), s = read_vec3(rdram, t + 0x30);
    // Turns the world point into an offset from the beam's start. With a start of (10, 0, 0) and a
    // joint point of (10, 5, 0), the trail stores (0, 5, 0).
    write_vec3(rdram, t + 0x48, {j.x - s.x, j.y - s.y, j.z - s.z});
    write_u8(rdram, t + 0x1C, read_u8(rdram, t + 0x1C) | 2);
    ctx->r2 = 1;
}

// Spawns sparks at the beam's end by saving up fractional credit: every update adds a random
// amount and each spark costs 1. Credit is kept in the word after the parent address, so a rate
// that is not a whole number per frame evens out over time.
RECOMP_FUNC void beam_spark_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), parent = read_u32(rdram, e + payload), q = payload_of(parent);
    const float u = draw_unit(rdram, ctx);
    float credit = read_f32(rdram, e + payload + 4) + (364.0f + 300.0f * u) * read_f32(rdram, bd::spark_factor);
    // While the beam is inactive, whole units are thrown away and the remainder is kept. Otherwise
    // credit would pile up and come out as one large burst when the beam returns.
    if (credit > 1.0f && (read_u8(rdram, q + bp::flags) & bp::active) == 0) {
        while (credit > 1.0f) credit -= 1.0f;
    } else if (credit > 1.0f) {
        const uint32_t tag = read_u8(rdram, e + 0x0C), group = read_u8(rdram, e + 0x01);
        constexpr uint32_t block_size = 60;
        StackFrame frame(rdram, ctx, lit_object_desc::size + block_size);
        const vaddr d = frame.at(0), b = frame.at(lit_object_desc::size);
        zero(rdram, d, lit_object_desc::size);
        zero(rdram, b, block_size);
        // Every spark of this update starts from the same end point, so the position and the
        // constant fields are written once and only the varying fields are rewritten in the loop.
        write_vec3(rdram, d, read_vec3(rdram, parent + end_point));
        write_u16(rdram, d + 0x0E, 5);
        write_u32(rdram, d + 0x10, 10);
        const uint8_t bytes[] = {4, 2, 3, 157, 114, 46, 0, 0, 0, 0, 0, 255, 3, 36};
        // These fill b + 0x14 to 0x21. The zero that lands at 0x1A is only a placeholder, because
        // the loop writes a random value there before each spawn.
        for (uint32_t i = 0; i < 14; i++) write_u8(rdram, b + 0x14 + i, bytes[i]);
        write_u32(rdram, b + 0x24, 0x00200005);
        write_u32(rdram, b + 0x28, 0x00060600);
        write_u16(rdram, b + 0x2C, 12);
        write_u16(rdram, b + 0x2E, 21);
        write_u16(rdram, b + 0x30, 1);
        write_f32(rdram, b + 0x34, 1.0f);
        write_u8(rdram, b + 0x38, 0xFF);
        const float scale = read_f32(rdram, bd::spark_scale), base = read_f32(rdram, bd::spark_base);
        // The test is strictly greater than 1. Credit of 2.5 gives two sparks and leaves 0.5,
        // while credit of exactly 1 gives none and waits for the next update.
        while (credit > 1.0f) {
            write_u8(rdram, d + 0x15, static_cast<uint8_t>(3 + draw_u32(rdram, ctx) % 3));
            // The mask gives 0 to 15, so the stored value runs from 40 to 55.
            write_u16(rdram, d + 0x0C, static_cast<uint16_t>(40 + (draw_u32(rdram, ctx) & 15)));
            write_f32(rdram, b + 0x00, 22.0f + 10.0f * draw_unit(rdram, ctx));
            const uint32_t yaw = draw_u32(rdram, ctx) & 255;
            // The remainder is 0 to 30, so pitch runs from -55 to -25. It is computed as a signed
            // number and passed on as its 32-bit pattern.
            const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) % 31) - 55;
            const float length = 25.0f + 15.0f * draw_unit(rdram, ctx);
            fn::dir_from_angles(rdram, ctx, yaw, U32(pitch), length, into(b + 0x04));
            write_f32(rdram, b + 0x10, (740.0f * draw_unit(rdram, ctx) + base) * scale);
            // Gives 155 to 255, which just fits the byte.
            write_u8(rdram, b + 0x1A, static_cast<uint8_t>(155 + draw_u32(rdram, ctx) % 101));
            fn::lit_piece_spawn(rdram, ctx, into(d), 0u, ptr(b), nullptr, tag, group);
            credit -= 1.0f;
        }
    }
    write_f32(rdram, e + payload + 4, credit);
}

// Builds one burst record on the stack around the given world point and hands it to
// lit_piece_burst. The record is zeroed first, so fields not written below are zero.
RECOMP_FUNC void beam_muzzle_spark_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr point = U32(ctx->r4);
    constexpr uint32_t size = 0x74;
    StackFrame frame(rdram, ctx, size);
    const vaddr r = frame.at(0);
    zero(rdram, r, size);
    write_u32(rdram, r + 0x00, 9);
    write_u32(rdram, r + 0x04, 6);
    write_vec3(rdram, r + 0x08, read_vec3(rdram, point));
    // The same speed word goes into both neighbouring fields.
    write_u32(rdram, r + 0x14, read_u32(rdram, bd::muzzle_speed));
    write_u32(rdram, r + 0x18, read_u32(rdram, bd::muzzle_speed));
    write_u32(rdram, r + 0x1C, read_u32(rdram, bd::muzzle_value));
    write_u32(rdram, r + 0x20, read_u32(rdram, bd::muzzle_value_range));
    write_f32(rdram, r + 0x24, 39.0f);
    write_f32(rdram, r + 0x28, 35.0f);
    const int16_t angles[] = {0, 255, -31, 80};
    // The angles are signed 16-bit values, so -31 is stored as 0xFFE1.
    for (uint32_t i = 0; i < 4; i++) write_u16(rdram, r + 0x2C + 2 * i, static_cast<uint16_t>(angles[i]));
    write_u32(rdram, r + 0x34, 3);
    write_u32(rdram, r + 0x38, 4);
    write_u16(rdram, r + 0x3C, 20);
    write_u16(rdram, r + 0x3E, 30);
    write_u16(rdram, r + 0x40, 1);
    write_u8(rdram, r + 0x42, 4);
    write_u8(rdram, r + 0x43, 2);
    write_u8(rdram, r + 0x44, 3);
    // Fills two groups of four bytes, 0x45 to 0x48 and 0x4D to 0x50. The four bytes between them
    // stay zero.
    for (uint32_t i = 0; i < 4; i++) {
        write_u8(rdram, r + 0x45 + i, 255);
        write_u8(rdram, r + 0x4D + i, 255);
    }
    write_u8(rdram, r + 0x55, 255);
    write_u8(rdram, r + 0x57, 3);
    write_u8(rdram, r + 0x58, 36);
    write_u32(rdram, r + 0x5C, 0x00200005);
    write_u32(rdram, r + 0x60, 0x00060600);
    write_u16(rdram, r + 0x64, 8);
    write_u16(rdram, r + 0x66, 31);
    write_u16(rdram, r + 0x68, 1);
    write_f32(rdram, r + 0x6C, 1.0f);
    write_u8(rdram, r + 0x70, 0xFF);
    fn::lit_piece_burst(rdram, ctx, ptr(r), 255u, 1u);
}

// Entry point for firing beam k of a character: creates the lasting composite, then adds a
// one-time flash and spark burst at the beam joint. Nothing happens if the owner's item flags
// block that beam.
RECOMP_FUNC void beam_start(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t k = U32(ctx->r5) & 0xFF;
    if (beam_blocked(rdram, c, k)) return;
    fn::beam_composite_create(rdram, ctx, ptr(c), k, 255u, 1u);
    // The composite is created even when the owner has no joint matrices, and its update waits for
    // them. The flash needs a joint position now, so it is skipped.
    if (read_u32(rdram, c + char_joints) == 0) return;
    StackFrame frame(rdram, ctx, 40);
    const vaddr p = frame.at(0), ip = frame.at(12), t = frame.at(24);
    fn::joint_point_to_world(rdram, ctx, ptr(bd::start_offsets + 12 * k), into(p), ptr(beam_joint(rdram, c, k)));
    const Vec3 v = read_vec3(rdram, p);
    // light_at_position is given whole-number coordinates, so each one is cut toward zero: 12.7
    // becomes 12 and -12.7 becomes -12. The spark burst below uses the uncut floats in p.
    write_u32(rdram, ip, U32(trunc_w_s(v.x)));
    write_u32(rdram, ip + 4, U32(trunc_w_s(v.y)));
    write_u32(rdram, ip + 8, U32(trunc_w_s(v.z)));
    // The remainder is 0 to 2, so the flash gets a duration of 4 to 6.
    light_template(rdram, t, 3, static_cast<uint16_t>(4 + draw_u32(rdram, ctx) % 3), 0);
    fn::light_at_position(rdram, ctx, ptr(t), ptr(ip), 255u, 255u, 255u, 255u, 255u, 0u, 0u, 255u, 1u);
    fn::beam_muzzle_spark_burst(rdram, ctx, ptr(p));
}

// Prepares the payload on the stack, creates the parent sprite, copies the payload in and then
// attaches the children. Returns the parent, or 0 for bad input or a failed sprite. A child that
// cannot be made leaves a zero in its slot and the rest are still created.
RECOMP_FUNC void beam_composite_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t k = U32(ctx->r5) & 0xFF, tag = U32(ctx->r6) & 0xFF, group = U32(ctx->r7);
    ctx->r2 = 0;
    // Bad input: only beams 0 and 1 have offsets, joints and masks.
    if (c == 0 || k >= 2) return;
    StackFrame frame(rdram, ctx, bp::size + 4 + sprite_template::size + bolt::block_size);
    const vaddr q = frame.at(0), t = frame.at(bp::size + 4), tr = frame.at(bp::size + 4 + sprite_template::size);
    // The payload, sprite template and trail template lie one after another in the frame, so one
    // call clears them all. It also leaves the active bit clear, which keeps the children idle
    // until the first successful update.
    zero(rdram, q, bp::size + 4 + sprite_template::size + bolt::block_size);
    write_u32(rdram, q + bp::owner, c);
    write_u8(rdram, q + bp::owner_id, read_u8(rdram, c + char_id));
    const float range = read_f32(rdram, bd::phase_range);
    // Separate random starting phases keep the width and alpha of different beams from pulsing in
    // step.
    write_f32(rdram, q + bp::width_phase, draw_unit(rdram, ctx) * range);
    write_f32(rdram, q + bp::alpha_phase, draw_unit(rdram, ctx) * range);
    // The lookup result is stored without a test. If it is 0, the first update sees a null target
    // and returns 0.
    write_u32(rdram, q + bp::second, U32(fn::char_lookup(rdram, ctx, bd::target_id)));
    write_u8(rdram, q + bp::second_id, bd::target_id);
    write_u8(rdram, q + bp::index, static_cast<uint8_t>(k));
    copy(rdram, q + bp::direction, bd::unit_vector, 12);
    write_f32(rdram, q + bp::inverse, 1.0f);

    write_u8(rdram, t + 0x00, 148);
    write_u8(rdram, t + 0x01, 7);
    write_u16(rdram, t + 0x02, 0x2203);
    write_u16(rdram, t + 0x04, 300);
    write_u32(rdram, t + 0x10, 0xFFFFFFFF);
    write_f32(rdram, t + 0x14, 100.0f);
    write_f32(rdram, t + 0x18, 1.0f);
    copy(rdram, t + 0x1C, bd::unit_vector, 12);
    copy(rdram, t + 0x28, bd::unit_vector, 12);
    write_u32(rdram, t + 0x40, 0x046C0008);
    write_u32(rdram, t + 0x44, 0xFFFF0007);
    write_u8(rdram, t + 0x4C, 255);
    write_u16(rdram, t + 0x54, 1);
    write_u16(rdram, t + 0x56, 255);
    const vaddr parent = U32(fn::sprite_effect_create(rdram, ctx, ptr(t), ptr(bd::sprite_vertices), 29u, 0u, 0u, 28u, 0u, 0u, 0u,
                                                      bp::size, tag, group));
    if (parent == 0) return;
    // This must come before any child is attached: the staged payload has zeroed slots, and
    // copying it later would wipe the child addresses.
    fn::memcpy(rdram, ctx, into(payload_of(parent)), ptr(q), bp::size);

    write_u16(rdram, tr + 0x00, 300);
    write_u16(rdram, tr + 0x02, 9);
    write_f32(rdram, tr + 0x04, 1.0f);
    write_f32(rdram, tr + 0x08, 1.0f);
    write_u32(rdram, tr + 0x10, read_u32(rdram, bd::trail_value));
    write_u32(rdram, tr + 0x14, 0xFFDCA0C8);
    write_f32(rdram, tr + 0x18, 40.0f);
    write_u8(rdram, tr + 0x1D, 255);
    write_f32(rdram, tr + 0x48, 1.0f);
    write_u8(rdram, tr + 0x4C, 1);
    // Both trails are made from the same template. Only the slot number in their tail block tells
    // them apart, and beam_trail_slot_clear uses it to pick the right slot.
    for (uint32_t i = 0; i < 2; i++) {
        const vaddr trail = U32(fn::class45_effect_create(rdram, ctx, ptr(tr), 16u, tag, group));
        write_u32(rdram, slot_word(parent, i), trail);
        if (trail == 0) continue;
        const vaddr tail = read_u32(rdram, trail + trail_tail);
        zero(rdram, tail, 16);
        write_u32(rdram, tail, c);
        write_u8(rdram, tail + 4, read_u8(rdram, c + char_id));
        write_u32(rdram, tail + 8, parent);
        write_u8(rdram, tail + 12, static_cast<uint8_t>(i));
    }
    const vaddr sparks = U32(fn::spawn_simple_object(rdram, ctx, 300u, 0xFFFFFFFFu, 34u, 0xFFFFFFFFu, 0u, 32u, 8u, tag,
                                                     group));
    write_u32(rdram, slot_word(parent, bp::spark_slot), sparks);
    if (sparks != 0) {
        write_u32(rdram, sparks + payload, parent);
        // Spark credit starts at zero, so the first spark waits until enough has been added.
        write_f32(rdram, sparks + payload + 4, 0.0f);
    }
    write_u32(rdram, slot_word(parent, bp::glow_slot),
              U32(fn::beam_glow_sprite_create(rdram, ctx, ptr(c), k, 255u, 217u, 160u, ptr(parent), tag, group)));
    write_u32(rdram, slot_word(parent, bp::light_slot),
              U32(fn::beam_light_create(rdram, ctx, 70u, 255u, 130u, 0u, ptr(parent), tag, group)));
    ctx->r2 = reg_of(parent);
}

// Recomputes the beam from the owner's joint to the target's position, pulses its look, moves the
// light and tests for a hit. Returns 0 when the owner or target is no longer valid or the beam has
// become blocked, and 1 otherwise, even on frames when the beam is inactive.
RECOMP_FUNC void beam_composite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), q = payload_of(e);
    const vaddr o = read_u32(rdram, q + bp::owner), s = read_u32(rdram, q + bp::second);
    const uint32_t k = read_u8(rdram, q + bp::index);
    ctx->r2 = 0;
    // The owner must still have its stored id, a nonzero first word and a type other than 0xFF.
    if (read_u8(rdram, q + bp::owner_id) != read_u8(rdram, o + char_id) || read_u32(rdram, o) == 0 ||
        read_u8(rdram, o + char_type) == 0xFF) {
        return;
    }
    if (s == 0 || read_u8(rdram, q + bp::second_id) != read_u8(rdram, s + char_id) || read_u32(rdram, s) == 0) return;
    if (beam_blocked(rdram, o, k)) return;
    // The active bit is dropped first and has to be earned again each frame, so losing the joints
    // or failing to normalise turns the children off without further work.
    uint8_t flags = read_u8(rdram, q + bp::flags) & ~bp::active;
    if (read_u32(rdram, o + char_joints) != 0) {
        fn::joint_point_to_world(rdram, ctx, ptr(bd::start_offsets + 12 * k), into(e + start_point),
                                 ptr(beam_joint(rdram, o, k)));
        const Vec3 a = read_vec3(rdram, e + start_point), b = read_vec3(rdram, s + char_pos);
        write_vec3(rdram, e + end_point, b);
        // The raw difference is stored and then normalised in place. From (0, 0, 0) to (30, 0, 40)
        // it becomes (0.6, 0, 0.8) with a length of 50. A target exactly at the start point has no
        // direction to normalise.
        write_vec3(rdram, q + bp::direction, {b.x - a.x, b.y - a.y, b.z - a.z});
        if (U32(fn::vec3_normalize(rdram, ctx, ptr(q + bp::direction), into(q + bp::direction), into(q + bp::length),
                                   into(q + bp::inverse))) != 0) {
            flags |= bp::active;
        }
    }
    write_u8(rdram, q + bp::flags, flags);
    const float t = read_f32(rdram, bd::frame_time);
    // The phases are kept in degrees and go to the sine as radians.
    const float wp = wrap360(rdram, ctx, read_f32(rdram, q + bp::width_phase) + read_f32(rdram, bd::width_speed) * t);
    write_f32(rdram, q + bp::width_phase, wp);
    // Since a sine lies between -1 and 1, the width stays between 11 and 21.
    write_f32(rdram, e + width, 5.0f * sine(rdram, ctx, wp) + 16.0f);
    const float ap = wrap360(rdram, ctx, read_f32(rdram, q + bp::alpha_phase) + read_f32(rdram, bd::alpha_speed) * t);
    write_f32(rdram, q + bp::alpha_phase, ap);
    // The result ranges from 205 to 255, so it fits the alpha byte without wrapping.
    write_u8(rdram, e + alpha, static_cast<uint8_t>(truncation_to_unsigned(25.0f * sine(rdram, ctx, ap) + 230.0f)));
    // The slot is read anew on each update. A light that has ended has cleared it, so 0 here means
    // there is nothing to move.
    const vaddr light_controller = read_u32(rdram, slot_word(e, bp::light_slot));
    const vaddr light = light_controller != 0 ? read_u32(rdram, light_controller + 0x14) : 0;
    ctx->r2 = 1;
    if ((flags & bp::active) == 0) {
        // Byte 9 of the light is 1 while the beam is inactive and 0 while it is active.
        if (light != 0) write_u8(rdram, light + 9, 1);
        return;
    }
    const Vec3 a = read_vec3(rdram, e + start_point);
    if (light != 0) {
        write_u8(rdram, light + 9, 0);
        // The light holds 16-bit coordinates: the fraction is cut off and only the low 16 bits are
        // kept.
        write_u16(rdram, light + 0x0E, static_cast<uint16_t>(trunc_w_s(a.x)));
        write_u16(rdram, light + 0x10, static_cast<uint16_t>(trunc_w_s(a.y)));
        write_u16(rdram, light + 0x12, static_cast<uint16_t>(trunc_w_s(a.z)));
    }
    StackFrame frame(rdram, ctx, rh::size);
    const vaddr r = frame.at(0);
    const Vec3 d = read_vec3(rdram, q + bp::direction);
    // The ray runs from the joint along the unit direction and no further than the distance to the
    // target, with the owner passed as the first argument.
    fn::ray_cast_world_chars(rdram, ctx, ptr(o), a.x, a.y, a.z, d.x, d.y, d.z, into(r), read_f32(rdram, q + bp::length), 1u, 0u,
                             1u, 4u, 0u, 0u);
    // Kinds from body upward carry a character. It is the one the ray reports, which may be
    // somebody standing between the owner and the target.
    if (load(rdram, r, rh::kind) >= rh::body) {
        const vaddr h = load(rdram, r, rh::character);
        fn::char_tint_set(rdram, ctx, into(h), 255u, 0u, 0u, 144u, 0u, 1u);
        // The attacker is passed as an index into the record table, found by dividing the owner's
        // distance from the table start by the record size. The owner must therefore be an entry
        // of that table.
        fn::char_hit_from_object(rdram, ctx, into(h), bd::hit_attack, 0u,
                                 (o - bd::character_records) / character_record::size);
    }
    ctx->r2 = 1;
}

// Sends the halo classes an 8-byte message: the character's address, its id and the low byte of
// the second argument. The second word is zeroed before its two bytes are set, so the last two
// bytes are 0.
RECOMP_FUNC void broadcast_message4_code67(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    StackFrame frame(rdram, ctx, 8);
    const vaddr b = frame.at(0);
    write_u32(rdram, b, c);
    write_u32(rdram, b + 4, 0);
    write_u8(rdram, b + 4, read_u8(rdram, c + char_id));
    write_u8(rdram, b + 5, static_cast<uint8_t>(ctx->r5));
    fn::broadcast_halo_classes(rdram, ctx, ptr(b), uint32_t{owner_ref::stop_effect});
}

RECOMP_FUNC void char_is_type40(uint8_t* rdram, recomp_context* ctx) {
    ctx->r2 = read_u8(rdram, U32(ctx->r4) + char_type) == 40 ? 1 : 0;
}

// Children go first because ending them writes to slots inside the parent. beam_composite_free
// follows the same order with the freeing routines.
RECOMP_FUNC void beam_composite_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr parent = U32(ctx->r4);
    end_children(rdram, ctx, parent, fn::object_destroy.address);
    fn::sprite_effect_destroy_retire(rdram, ctx, into(parent));
}

RECOMP_FUNC void beam_composite_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr parent = U32(ctx->r4);
    end_children(rdram, ctx, parent, fn::object_free.address);
    fn::sprite_effect_destroy_free(rdram, ctx, into(parent));
}

// Finds the parent and the slot number through the trail's tail block, so that block must still be
// readable when either hook below runs.
RECOMP_FUNC void beam_trail_slot_clear(uint8_t* rdram, recomp_context* ctx) {
    const vaddr tail = read_u32(rdram, U32(ctx->r4) + trail_tail);
    clear_slot(rdram, read_u32(rdram, tail + 8), read_u8(rdram, tail + 12));
}
RECOMP_FUNC void beam_trail_destroy_hook(uint8_t* rdram, recomp_context* ctx) { fn::beam_trail_slot_clear(rdram, ctx,
                                                                                                          ptr(U32(ctx->r4))); }
RECOMP_FUNC void beam_trail_free_hook(uint8_t* rdram, recomp_context* ctx) { fn::beam_trail_slot_clear(rdram, ctx,
                                                                                                       ptr(U32(ctx->r4))); }

RECOMP_FUNC void beam_spark_emitter_slot_clear(uint8_t* rdram, recomp_context* ctx) {
    clear_slot(rdram, read_u32(rdram, U32(ctx->r4) + payload), bp::spark_slot);
}
// The slot is cleared while the emitter still holds its parent address; after the object is
// released, that word can no longer be relied on. The glow and light endings below keep the same
// order.
RECOMP_FUNC void beam_spark_emitter_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::beam_spark_emitter_slot_clear(rdram, ctx, ptr(o));
    fn::simple_object_destroy_retire(rdram, ctx, into(o));
}
RECOMP_FUNC void beam_spark_emitter_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::beam_spark_emitter_slot_clear(rdram, ctx, ptr(o));
    fn::simple_object_destroy_free(rdram, ctx, ptr(o));
}

RECOMP_FUNC void beam_glow_sprite_slot_clear(uint8_t* rdram, recomp_context* ctx) {
    clear_slot(rdram, read_u32(rdram, U32(ctx->r4) + glow_link + 8), bp::glow_slot);
}
RECOMP_FUNC void beam_glow_sprite_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::beam_glow_sprite_slot_clear(rdram, ctx, ptr(o));
    fn::sprite_destroy_retire_wrap(rdram, ctx, into(o));
}
RECOMP_FUNC void beam_glow_sprite_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::beam_glow_sprite_slot_clear(rdram, ctx, ptr(o));
    fn::sprite_destroy_free_wrap(rdram, ctx, into(o));
}

// Emptying this slot also stops beam_composite_update from following the address of a light
// controller that has ended.
RECOMP_FUNC void beam_light_slot_clear(uint8_t* rdram, recomp_context* ctx) {
    clear_slot(rdram, read_u32(rdram, U32(ctx->r4) + light_follow), bp::light_slot);
}
RECOMP_FUNC void beam_light_destroy(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::beam_light_slot_clear(rdram, ctx, ptr(o));
    fn::light_controller_destroy_retire(rdram, ctx, into(o));
}
RECOMP_FUNC void beam_light_free(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    fn::beam_light_slot_clear(rdram, ctx, ptr(o));
    fn::light_controller_destroy_free(rdram, ctx, into(o));
}

namespace {
// Pairs each routine with its game address, in ascending order of address.
const GameFunction functions[] = {
    GAME_FUNC(beam_start, 0x150EEE00, 0),
    GAME_FUNC(broadcast_message4_code67, 0x150EEF40, 0),
    GAME_FUNC(beam_composite_create, 0x150EEF80, 0),
    GAME_FUNC(beam_composite_update, 0x150EF38C, 0),
    GAME_FUNC(char_is_type40, 0x150EF784, 0),
    GAME_FUNC(beam_composite_destroy, 0x150EF7B0, 0),
    GAME_FUNC(beam_composite_free, 0x150EF860, 0),
    GAME_FUNC(beam_trail_update, 0x150EFA4C, 0),
    GAME_FUNC(beam_spark_emitter_update, 0x150EFB80, 0),
    GAME_FUNC(beam_glow_sprite_create, 0x150EFEC8, 0),
    GAME_FUNC(beam_glow_sprite_update, 0x150F00EC, 0),
    GAME_FUNC(beam_light_create, 0x150F0198, 0),
    GAME_FUNC(beam_trail_destroy_hook, 0x150F0260, 0),
    GAME_FUNC(beam_trail_free_hook, 0x150F0280, 0),
    GAME_FUNC(beam_trail_slot_clear, 0x150F02A0, 0),
    GAME_FUNC(beam_spark_emitter_destroy, 0x150F02C0, 0),
    GAME_FUNC(beam_spark_emitter_free, 0x150F02EC, 0),
    GAME_FUNC(beam_spark_emitter_slot_clear, 0x150F0318, 0),
    GAME_FUNC(beam_glow_sprite_destroy, 0x150F0328, 0),
    GAME_FUNC(beam_glow_sprite_free, 0x150F0354, 0),
    GAME_FUNC(beam_glow_sprite_slot_clear, 0x150F0380, 0),
    GAME_FUNC(beam_light_destroy, 0x150F0390, 0),
    GAME_FUNC(beam_light_free, 0x150F03BC, 0),
    GAME_FUNC(beam_light_slot_clear, 0x150F03E8, 0),
    GAME_FUNC(beam_muzzle_spark_burst, 0x150F0A24, 0),
};
} // namespace

// A const object at namespace scope is private to its source file by default in C++; extern makes
// the table visible to the code that registers it.
extern const FunctionTable beam_composite_functions = functions;

} // namespace game
