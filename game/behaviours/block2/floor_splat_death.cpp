/*
 * Leaves the remains of a character on the floor beneath it: a splat on the floor surface, a small
 * object and a burst of pieces. It looks for the floor near the character's recorded floor height
 * and uses the height it finds for the effects. Without a usable floor the splat is skipped, while
 * the object and the burst still appear at the recorded height.
 */
#include "game/behaviours/block2/floor_splat_death.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/attach_effects/piece_bursts.h"
#include "game/behaviours/block3/surface_impacts.h"
#include "game/hud/floor_contact.h"

namespace game {

namespace {

namespace sd = floor_splat_data;
namespace chr = character_record;

constexpr uint32_t contact_triangle = 0x04, contact_flags = 0x1C;

// Clears whole words, so a size of 6 would clear 8 bytes.
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}

} // namespace

RECOMP_FUNC void type_death_floor_splat(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const float floor = load(rdram, c, chr::floor_y);
    Vec3 p{load(rdram, c, chr::pos[0]), floor, load(rdram, c, chr::pos[2])};
    StackFrame frame(rdram, ctx, 0xE0);
    // The blocks sit end to end: contact has 0x28 bytes before point, and ring has 0x80 up to the
    // end of the frame. A larger record needs new offsets.
    const vaddr q = frame.at(0x18), contact = frame.at(0x28), point = frame.at(0x50), ring = frame.at(0x50 + 0x10);
    // The search point is 100 above the recorded floor and the limit passed is 200 below it: for
    // floor 50, 150 and -150.
    write_vec3(rdram, q, {p.x, p.y + 100.0f, p.z});
    zero(rdram, contact, floor_contact::size);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    const bool found = U32(fn::floor_find_cached(rdram, ctx, ptr(q), 0u, floor - 200.0f, into(contact))) != 0;
    if (found && (read_u8(rdram, contact + contact_flags) & sd::usable_floor) != 0) {
        p = {p.x, read_f32(rdram, contact), p.z};
        write_vec3(rdram, point, p);
        // These draws happen only on a usable floor, so later random results depend on the
        // contact. They give a size from 140 to 249, then 170 to 255 and 500 to 750 in the call.
        const float r1 = draw_unit(rdram, ctx);
        const uint32_t r2 = draw_u32(rdram, ctx);
        const uint32_t r3 = draw_u32(rdram, ctx);
        // The size goes in f12 (a leading float argument) as well.
        const float size = 140.0f + 109.0f * r1;
        fn::splat_random_on_surface(rdram, ctx, size, 170 + r2 % 86, ptr(contact + contact_triangle), ptr(point), 500 + r3 % 251,
                                    0u, 1u, 0u, 0u, 0u, 255u, 0u);
    }
    // Written again because the branch above may not have run.
    write_vec3(rdram, point, p);
    fn::simple_object_with_payload(rdram, ctx, ptr(point), 120 + draw_u32(rdram, ctx) % 62, 0xFFu, 1u);

    zero(rdram, ring, sd::ring_size);
    const auto h = [&](uint32_t o, int16_t v) { write_u16(rdram, ring + o, static_cast<uint16_t>(v)); };
    h(0x00, 26);
    h(0x02, 7);
    write_u8(rdram, ring + 0x04, 108);
    write_u16(rdram, ring + 0x06, 0x5103);
    write_u32(rdram, ring + 0x08, 0x00200005);
    h(0x10, 30);
    h(0x12, 10);
    // Ten bytes fill 0x1C to 0x25, right up to the halfword at 0x26.
    const uint8_t colours[] = {185, 199, 196, 255, 149, 145, 126, 100, 155, 255};
    for (uint32_t i = 0; i < 10; i++) write_u8(rdram, ring + 0x1C + i, colours[i]);
    h(0x26, 30);
    h(0x28, 8);
    h(0x2A, 30);
    write_f32(rdram, ring + 0x2C, read_f32(rdram, sd::piece_resize));
    write_f32(rdram, ring + 0x30, 150.0f);
    write_f32(rdram, ring + 0x34, 298.0f);
    write_vec3(rdram, ring + 0x38, {p.x, p.y + 35.0f, p.z});
    h(0x44, 0);
    h(0x46, -16);
    h(0x48, 255);
    h(0x4A, 20);
    write_f32(rdram, ring + 0x4C, 18.0f);
    write_f32(rdram, ring + 0x50, 18.0f);
    write_f32(rdram, ring + 0x54, read_f32(rdram, sd::piece_rise));
    write_f32(rdram, ring + 0x58, read_f32(rdram, sd::piece_rise + 4));
    write_u32(rdram, ring + 0x5C, 0x00840E07);
    const uint8_t ends[] = {16, 0xFF, 8, 6, 1};
    for (uint32_t i = 0; i < 5; i++) write_u8(rdram, ring + 0x60 + i, ends[i]);
    write_f32(rdram, ring + 0x68, read_f32(rdram, sd::piece_tail));
    fn::ring_effect_burst(rdram, ctx, ptr(ring), 0xFFu, 0xFFu, 1u);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(type_death_floor_splat, 0x150D85AC, 0),
};
} // namespace

extern const FunctionTable floor_splat_death_functions = functions;

} // namespace game
