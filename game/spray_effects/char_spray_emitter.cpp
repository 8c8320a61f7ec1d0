/*
 * Runs an emitter object that throws spray drops off a character at a random rate. Creation ties
 * the object to the character by pointer, placement id and serial, and the update checks these
 * before it uses the character. The update adds to a fractional count of sprays owed, sends out
 * whole ones and carries the rest over to the next call. The message routine ends the emitter
 * together with its character, or moves it to the other character when two are exchanged.
 */
#include "game/spray_effects/char_spray_emitter.h"

#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/debris_effects/drops.h"
#include "game/debris_effects/image_passes.h"
#include "game/hud/floor_contact.h"
#include "game/modes/object_lists.h"

namespace game {

namespace {

namespace se = char_spray_emitter;
namespace sd = char_spray_data;
namespace cr = character_record;

constexpr vaddr frame_time = 0x800BE9A4;
constexpr uint8_t handed_over = 45;

// The byte-angle table routine (0x151423D8) the sprays are written in.
float sin_b(uint8_t* rdram, recomp_context* ctx, uint32_t a) { return cosine_of_byte_angle(rdram, ctx, a & 0xFF); }

// The character is the one the emitter was made for: the slot is still
// taken and holds the same placement id and serial.
bool still_there(uint8_t* rdram, vaddr o, vaddr c) {
    if (!in_ram(c, character_record::size) || load(rdram, c, cr::class_word) == 0) return false;
    return load(rdram, c, cr::id) == load(rdram, o, se::id) && uint32_t{load(rdram, c, cr::anim_id)} == load(rdram, o, se::serial);
}

// One spray effect from a point on the ellipsoid round the upper body.
void spray_one(uint8_t* rdram, recomp_context* ctx, vaddr o, vaddr c, vaddr contact) {
    const uint32_t a = draw_u32(rdram, ctx) & 0xFF;
    // The remainder is 0 to 45, so b is -63 to -18, which the mask turns into byte angles 193 to
    // 238. Taking 64 off an angle turns the routine's cosine into a sine, so sb is the horizontal
    // share and sb64, negative over this range, the vertical one.
    const uint32_t b = (draw_u32(rdram, ctx) % 46 - 63) & 0xFF;
    const float sb = sin_b(rdram, ctx, b), sa64 = sin_b(rdram, ctx, a - 64), sb64 = sin_b(rdram, ctx, b - 64);
    const float sa = sin_b(rdram, ctx, a);
    const Vec3 p = read_vec3(rdram, c + cr::pos.offset);
    const float s = (draw_unit(rdram, ctx) * read_f32(rdram, sd::speed_range) + 500.0f) * read_f32(rdram, sd::speed_scale);
    const float r2 = draw_unit(rdram, ctx);
    // The draws go into locals because C++ does not fix the order in which call arguments are
    // evaluated; inside the call below, the sequence of random values could change.
    const uint32_t k1 = draw_u32(rdram, ctx), k2 = draw_u32(rdram, ctx);
    const float r3 = draw_unit(rdram, ctx);
    StackFrame frame(rdram, ctx, 0x70);
    const vaddr point = frame.at(0x48), velocity = frame.at(0x58);
    // The radius is 30 sideways and 75 upright. As sb64 is negative, subtracting 75 * sb64 puts
    // the point above the character's position, and the velocity points up and outward by the same
    // angles.
    write_vec3(rdram, point, {p.x + 30.0f * sb * sa64, p.y - 75.0f * sb64, p.z + 30.0f * sb * sa});
    write_vec3(rdram, velocity, {s * sb * sa64, -s * sb64, s * sb * sa});
    fn::drop_effect_create(rdram, ctx, ptr(point), ptr(velocity), uint32_t{load(rdram, o, se::variant)},
                           r2 * 0.5f - 1.0f, 32u + k1 % 26, 100u + k2 % 101, r3 * 34.0f + 52.0f, 1u, 1.0f, 1.0f, 1u,
                           ptr(contact), 1u, 0u, uint32_t{read_u8(rdram, o + 0x0C)}, uint32_t{read_u8(rdram, o + 0x01)});
}

} // namespace

RECOMP_FUNC void char_spray_emitter_create(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!in_ram(c, character_record::size)) return;
    // The payload is put together before the object is asked for.
    const uint8_t variant = static_cast<uint8_t>(fn::room_effect_variant(rdram, ctx));
    const vaddr o = U32(fn::spawn_simple_object_nq(rdram, ctx, uint32_t{se::lifetime}, 0xFFFFFFFFu,
                                                   uint32_t{se::update}, 1u, uint32_t{se::kind}, se::payload_size, 255u,
                                                   0u));
    if (!in_ram(o, se::end)) return;
    // The payload's padding is written as zero, not left from the heap.
    for (uint32_t i = 0; i < se::payload_size; i += 4) write_u32(rdram, o + se::character.offset + i, 0);
    store(rdram, o, se::character, c);
    // The record's slot can pass to another character later, so id and serial are kept beside the
    // pointer for still_there to compare.
    store(rdram, o, se::id, load(rdram, c, cr::id));
    store(rdram, o, se::serial, uint32_t{load(rdram, c, cr::anim_id)});
    store(rdram, o, se::owed, 0.0f);
    store(rdram, o, se::rate_base, read_f32(rdram, sd::rate_base));
    store(rdram, o, se::rate_range, 3.0f);
    store(rdram, o, se::variant, variant);
}

RECOMP_FUNC void char_spray_emitter_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4);
    if (!in_ram(o, se::end)) return;
    const vaddr c = load(rdram, o, se::character);
    if (!still_there(rdram, o, c)) {
        // A lifetime of -1 ends the object once this update is over.
        write_u16(rdram, o + 0x0E, 0xFFFF);
        return;
    }
    // The random rate is scaled by the frame time, so the number of sprays follows elapsed time
    // and not the number of updates.
    const float r = draw_unit(rdram, ctx);
    float owed = load(rdram, o, se::owed) +
                 (load(rdram, o, se::rate_base) + r * load(rdram, o, se::rate_range)) * read_f32(rdram, frame_time);
    store(rdram, o, se::owed, owed);
    // Exactly 1.0 waits for a later call, and the negated form also returns here for a NaN.
    if (!(owed > 1.0f)) return;
    StackFrame frame(rdram, ctx, 0x48);
    const vaddr contact = frame.at(0x18);
    for (uint32_t i = 0; i < floor_contact::size; i += 4) write_u32(rdram, contact + i, 0);
    // Looked up only when something will be sprayed, and shared by the drops of this update.
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    // An owed count of 2.4 gives two sprays and leaves 0.4 in the object.
    while (load(rdram, o, se::owed) > 1.0f) {
        spray_one(rdram, ctx, o, c, contact);
        store(rdram, o, se::owed, load(rdram, o, se::owed) - 1.0f);
    }
}

RECOMP_FUNC void char_spray_emitter_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr o = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t message = U32(ctx->r6) & 0xFF;
    if (!in_ram(o, se::end) || !in_ram(data, 12)) return;
    const vaddr c = load(rdram, o, se::character);
    // Message 0 ends the emitter if the notice names its character either by pointer or by id.
    if (message == 0) {
        if (read_u32(rdram, data) == c || read_u8(rdram, data + 4) == load(rdram, o, se::id)) {
            fn::object_destroy(rdram, ctx, into(o));
        }
    } else if (message == handed_over) {
        // Two pointers come first, then the id of the first at byte 8 and of the second at byte 9.
        // Pointer and id are replaced as a pair, since still_there compares the stored id with the
        // record the pointer leads to.
        const vaddr first = read_u32(rdram, data), second = read_u32(rdram, data + 4);
        if (first == c) {
            store(rdram, o, se::character, second);
            store(rdram, o, se::id, read_u8(rdram, data + 9));
        } else if (second == c) {
            store(rdram, o, se::character, first);
            store(rdram, o, se::id, read_u8(rdram, data + 8));
        }
    }
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_spray_emitter_create, 0x151AB930, 0x98),
    GAME_FUNC(char_spray_emitter_update, 0x151AB9C8, 0x38C),
    GAME_FUNC(char_spray_emitter_message, 0x151ABD54, 0xAC),
};
} // namespace

extern const FunctionTable char_spray_emitter_functions = functions;

} // namespace game
