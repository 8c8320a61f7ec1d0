// A character's joint drip trail and its emission callback. Without the
// floor a drop's contact is left empty but for the no-floor height, so the
// drop falls through everything.
#include "game/behaviours/block4/joint_drips.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/hud/floor_contact.h"
#include "game/tables.h"
#include "game/debris_effects/drops.h"
#include "game/effects/emitters.h"
#include "game/effects/piece_landing.h"

namespace game {

namespace {

namespace jd = joint_drip_data;

// Offset of the word in the running trail that holds the character; it differs from the 0x04 used
// for the character in the creation template.
constexpr uint32_t trail_owner = 0x1C;

} // namespace

// Builds a trail template for the character in r4, with the lifetime taken from the low 16 bits of
// r5. Clearing the template first means fields not set below are zero instead of old stack
// contents.
RECOMP_FUNC void type_spawn_class41_a(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const int16_t lifetime = static_cast<int16_t>(ctx->r5);
    StackFrame frame(rdram, ctx, jd::template_size + 4);
    const vaddr t = frame.at(0);
    for (uint32_t i = 0; i < jd::template_size; i += 4) write_u32(rdram, t + i, 0);
    // The id is stored beside the address, so the pair names one particular character and not just
    // a place in memory.
    write_u8(rdram, t + 0x00, load(rdram, c, character_record::id));
    write_u32(rdram, t + 0x04, c);
    write_u8(rdram, t + 0x08, jd::joint);
    write_vec3(rdram, t + 0x18, {0.0f, read_f32(rdram, jd::segment_y), 8.5f});
    write_u8(rdram, t + 0x24, 2);
    write_u16(rdram, t + 0x26, static_cast<uint16_t>(jd::burst_ticks));
    write_u16(rdram, t + 0x28, static_cast<uint16_t>(jd::pause_ticks));
    write_u16(rdram, t + 0x2A, static_cast<uint16_t>(lifetime));
    write_u8(rdram, t + 0x2E, jd::burst_start_callback);
    write_u8(rdram, t + 0x2F, jd::emission_callback);
    write_u8(rdram, t + 0x30, 0xFF);
    write_f32(rdram, t + 0x34, 1.0f);
    write_u8(rdram, t + 0x39, 0xFF);
    fn::effect_class41_create(rdram, ctx, ptr(t), 0u);
}

// Emits one drop. The shared burst settings supply position, velocity, gravity, life, alpha and
// size; this callback then enlarges the size and decides whether the drop gets a floor.
RECOMP_FUNC void joint_drip_emit(uint8_t* rdram, recomp_context* ctx) {
    uint32_t a[6];
    // All six arguments are fetched before the first call, since calls reuse the argument
    // registers. The fifth is a float passed as raw bits and the sixth is the trail.
    for (unsigned i = 0; i < 6; i++) a[i] = arg_word(rdram, ctx, i);
    const vaddr trail = a[5];
    StackFrame frame(rdram, ctx, 52 + floor_contact::size);
    // Three vectors of 12 bytes and four single values fill the first 52 bytes, so the contact
    // starts at 52. Moving one output means moving those after it.
    const vaddr out_a = frame.at(0), out_b = out_a + 12, velocity = out_a + 24, gravity = out_a + 36,
                life = out_a + 40, alpha = out_a + 44, size = out_a + 48, contact = frame.at(52);
    fn::swept_burst_settings(rdram, ctx, ptr(a[0]), ptr(a[1]), ptr(a[2]), ptr(a[3]), bits_float(a[4]), ptr(trail), into(out_a),
                             into(out_b), into(velocity), into(gravity), into(life), into(alpha), into(size));
    // Scales the size by 1 to 3 for draws from 0 to 1: a size of 2 with a draw of 0.25 becomes 3.
    write_f32(rdram, size, read_f32(rdram, size) * (1.0f + 2.0f * draw_unit(rdram, ctx)));
    uint32_t taken = 0, second = 0;
    if (draw_unit(rdram, ctx) < read_f32(rdram, jd::floor_chance)) {
        // The contact is looked up from the trail's character, not from the drop's position. The
        // draw for second happens only on this branch, so the two branches use up different
        // amounts of the random sequence.
        fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(read_u32(rdram, trail + trail_owner)));
        taken = 1;
        second = draw_unit(rdram, ctx) < 0.5f ? 1 : 0;
    } else {
        for (uint32_t i = 0; i < floor_contact::size; i += 4) write_u32(rdram, contact + i, 0);
        store(rdram, contact, floor_contact::height, read_f32(rdram, jd::no_floor_height));
    }
    const float k = read_f32(rdram, jd::drop_float);
    // Life is read as a signed halfword and alpha as a byte although each has a four-byte slot; a
    // full word read would take in stack bytes that do not belong to the value.
    fn::drop_effect_create(rdram, ctx, ptr(out_a), ptr(velocity), 1u, read_f32(rdram, gravity),
                           U32(static_cast<int32_t>(read_s16(rdram, life))), uint32_t{read_u8(rdram, alpha)},
                           read_f32(rdram, size), taken, k, k, 1u, ptr(contact), 1u, second,
                           uint32_t{read_u8(rdram, trail + 0x0C)}, uint32_t{read_u8(rdram, trail + 0x01)});
}

namespace {
// Lists both handlers with their guest addresses and lengths, 0x150F6890 plus 204 giving
// 0x150F695C.
const GameFunction functions[] = {
    GAME_FUNC(type_spawn_class41_a, 0x150F6890, 204),
    GAME_FUNC(joint_drip_emit, 0x150F695C, 420),
};
} // namespace

extern const FunctionTable joint_drip_functions = functions;

} // namespace game
