/*
 * Places the effects of a heavy footfall on the floor and animates the print it leaves. The stomp
 * routine takes a joint of the character to world space, drops that point onto the floor, and
 * there creates a tinted print sprite, two spawn rings, a shock ring and a rumble. It also leaves
 * eight bytes on the print, a life threshold and a growth rate, which the sprite update reads to
 * decide how long and how fast the print grows. The floor ring burst is separate and shares only
 * the ring helper. Random draws come from one sequence, so their number and order are part of the
 * behaviour.
 */
#include "game/behaviours/block2/stomp_bursts.h"

#include "game/behaviours/block2/footprints.h"
#include "game/behaviours/block2/ground_tint.h"
#include "game/behaviours/block2/shock_ring.h"
#include "game/behaviours/common/footsteps.h"
#include "game/behaviours/common/random.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/kit.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/rumble.h"
#include "game/hud/floor_contact.h"
#include "game/effects/sprite_effects.h"
#include "game/attach_effects/spawn_patterns.h"

namespace game {

namespace {

namespace at = footprint_at;
namespace sd = stomp_data;

// Print sprite fields.
constexpr uint32_t life = 0x1C, width = 0x2C, height = 0x30, flags = 0x58, alpha = 0x5C;

// Fills in the arguments that the bursts here have in common. A colour of 0 stands for no colour
// address; otherwise it points at three bytes in RAM.
void ring(uint8_t* rdram, recomp_context* ctx, const Vec3& p, float radius, uint32_t count, uint32_t kind, uint32_t tag,
          vaddr colour = 0) {
    fn::ring_spawn_callback(rdram, ctx, p.x, p.y, p.z, radius, 0u, 255u, count, kind, 0u, 0.0f, colour, tag);
}

// Clears whole words, so a size that is not a multiple of four is rounded up: 6 would clear 8
// bytes.
void zero(uint8_t* rdram, vaddr a, uint32_t size) {
    for (uint32_t i = 0; i < size; i += 4) write_u32(rdram, a + i, 0);
}

// The stomp's own small shock ring: 12 segments over 40 ticks, no rim
// spawns, no knock test.
void stomp_ring(uint8_t* rdram, recomp_context* ctx, vaddr t, const Vec3& p) {
    namespace st = shock_ring_template;
    zero(rdram, t, st::size);
    write_vec3(rdram, t + st::centre.offset, p);
    store(rdram, t, st::flags, st::counts_down);
    store(rdram, t, st::end_test, int8_t{-1});
    store(rdram, t, st::growth, read_f32(rdram, sd::ring_growth));
    store(rdram, t, st::segments, 12);
    store(rdram, t, st::life, int16_t{40});
    // Thresholds and divisors belong together: from life 40 down to 30 there are 10 ticks at f /
    // 10, and from 25 down to 0 there are 25 ticks at f / 25, each adding up to f. Changing the
    // life or a threshold means changing its divisor too.
    const float f = read_f32(rdram, sd::ring_height);
    store(rdram, t, st::ramp_in_above, int16_t{30});
    store(rdram, t, st::ramp_in_rate, f / 10.0f);
    store(rdram, t, st::fade_below, int16_t{25});
    store(rdram, t, st::fade_rate, f / 25.0f);
    store(rdram, t, st::density, 0.0f);
    store(rdram, t, st::spawn_callback, int8_t{-1});
    store(rdram, t, st::hook, int8_t{-1});
    fn::shock_ring_create(rdram, ctx, ptr(t), 0u, 255u, 1u);
}

} // namespace

RECOMP_FUNC void stomp_dust_sprite_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr s = U32(ctx->r4);
    ctx->r2 = 1;
    if ((read_u32(rdram, s + flags) & 1) == 0) return;
    const int32_t left = read_s16(rdram, s + life);
    // Over the last 31 ticks the alpha is capped at eight times the life left: 248 at 31, 80 at
    // 10, 0 at 0. The cap only ever lowers the alpha, so a print that began fainter is not
    // brightened.
    if (left < 32 && left * 8 < int32_t{read_u8(rdram, s + alpha)}) write_u8(rdram, s + alpha, static_cast<uint8_t>(left * 8));
    // Growth runs only while more life is left than the threshold stored at creation. Width and
    // height gain the same amount, scaled by the frame time so that the rate does not depend on
    // the frame rate.
    if (read_s16(rdram, s + sd::print_tail) < left) {
        const float grow = read_f32(rdram, s + sd::print_tail + 4) * read_f32(rdram, at::frame_time);
        write_f32(rdram, s + width, read_f32(rdram, s + width) + grow);
        write_f32(rdram, s + height, read_f32(rdram, s + height) + grow);
    }
}

RECOMP_FUNC void char_stomp_effect(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t variant = U32(ctx->r5) & 0xFF, group = U32(ctx->r6), tag = U32(ctx->r7) & 0xFF;
    // The word at 0x1D4 is the base of the joint matrices used below, so without it there is no
    // point to start from. Leaving here also leaves the random sequence untouched.
    if (c == 0 || read_u32(rdram, c + 0x1D4) == 0) return;
    StackFrame frame(rdram, ctx, 0x130);
    const vaddr contact = frame.at(0x20), point = frame.at(0x48), probe = frame.at(0x58), tint = frame.at(0x68);
    // The areas lie back to back: the template at 0xA0 is 0x58 bytes long and ends where the tail
    // starts at 0xF8, and the tail's 8 bytes end at 0x100 where the ring template begins.
    // Enlarging one means moving the next.
    const vaddr rgb = frame.at(0x74), colours = frame.at(0x78), t = frame.at(0xA0), tail = frame.at(0xF8);
    const vaddr ring_t = frame.at(0x100);
    zero(rdram, contact, floor_contact::size);
    fn::floor_contact_from_object(rdram, ctx, into(contact), ptr(c));
    const vaddr v = sd::variants + sd::variant_size * variant;
    // Joint matrices are 64 bytes apart and the variant's second byte picks one, so joint 3 lies
    // 192 bytes past the base.
    fn::joint_point_to_world(rdram, ctx, ptr(v + 0x04), into(point),
                             ptr(read_u32(rdram, c + 0x1D4) + 64 * uint32_t{read_u8(rdram, v + 0x01)}));
    Vec3 p = read_vec3(rdram, point);
    // The search starts 200 above the joint, so a joint that has sunk a little into the floor
    // still begins above it. If no floor is found, nothing is created and nothing is drawn from
    // the random sequence.
    write_vec3(rdram, probe, {p.x, p.y + 200.0f, p.z});
    if (U32(fn::floor_find_cached(rdram, ctx, ptr(probe), 0u, p.y - 2000.0f, into(contact))) == 0) return;
    p.y = read_f32(rdram, contact);
    write_vec3(rdram, point, p);

    const GroundTint g = ground_tint_bytes(rdram, ctx, p.z, tint);
    ground_tint_corners(rdram, colours, g);
    zero(rdram, t, 0x58);
    write_u8(rdram, t + 0x00, read_u8(rdram, v + 0x00));
    write_u16(rdram, t + 0x02, 0x2601);
    // Gives a life of 132 to 182 ticks. The growth threshold below is measured back from this same
    // value, so it has to be drawn first.
    const int32_t life = 132 + S32(draw_u32(rdram, ctx) % 51);
    write_u16(rdram, t + 0x04, static_cast<uint16_t>(life));
    for (uint32_t i = 0x10; i < 0x14; i++) write_u8(rdram, t + i, 255);
    const float size = read_f32(rdram, v + 0x18) + draw_unit(rdram, ctx) * read_f32(rdram, v + 0x1C);
    write_f32(rdram, t + 0x14, size);
    write_f32(rdram, t + 0x18, size);
    write_vec3(rdram, t + 0x1C, {p.x, p.y + 10.0f, p.z});
    for (uint32_t i = 0; i < 3; i++) write_f32(rdram, t + 0x34 + 4 * i, 1.0f);
    write_u32(rdram, t + 0x40, 0x001C0001);
    write_u8(rdram, t + 0x44, static_cast<uint8_t>(draw_range(rdram, ctx, read_u8(rdram, v + 0x10), read_u8(rdram, v + 0x11))));
    write_u8(rdram, t + 0x45, 255);
    write_u8(rdram, t + 0x47, 6);
    zero(rdram, tail, 8);
    // With a life of 150 and a draw of 20 the threshold is 130, so the print grows for its first
    // 20 ticks and then keeps its size.
    const int32_t until = life - draw_range(rdram, ctx, read_s16(rdram, v + 0x12), read_s16(rdram, v + 0x14));
    write_u16(rdram, tail, static_cast<uint16_t>(until));
    // The rate is a multiple of the drawn size, so large and small prints of a variant swell in
    // the same proportion.
    const float growth = (read_f32(rdram, v + 0x20) + draw_unit(rdram, ctx) * read_f32(rdram, v + 0x24)) * size;
    write_f32(rdram, tail + 4, growth);
    // The 16-bit heading is cut to 256 steps a turn before the variant's offset is added, and the
    // mask wraps the sum: 0x4000 gives 64, and with an offset of 200 the 264 becomes 8.
    const uint32_t facing = U32((int32_t{read_s16(rdram, c + 0x7A)} >> 8) + read_s16(rdram, v + 0x28)) & 0xFF;
    const vaddr print = U32(fn::sprite_effect_create_b(rdram, ctx, ptr(t), ptr(colours), 0u, sd::print_callback, 0u, 0u, facing,
                                                       500.0f, 500.0f, nullptr, ptr(contact + 4), 1u, 8u, tag, group));
    // The tail lives on the sprite itself, so it can be copied only once creation has returned
    // one; a result of 0 skips the copy, and the other effects still go ahead.
    if (print != 0) {
        for (uint32_t i = 0; i < 8; i += 4) write_u32(rdram, print + sd::print_tail + i, read_u32(rdram, tail + i));
    }
    draw_u32(rdram, ctx);  // drawn and dropped: every later value depends on it
    ring(rdram, ctx, p, 80.0f + draw_unit(rdram, ctx) * 50.0f, 41, sd::stomp_dust_kind, tag);
    stomp_ring(rdram, ctx, ring_t, p);
    // Between 15 and 28 pieces. This draw has to stay ahead of the radius draw in the ring call
    // below.
    const uint32_t count = 15 + draw_u32(rdram, ctx) % 14;
    write_u8(rdram, rgb, g.r);
    write_u8(rdram, rgb + 1, g.g);
    write_u8(rdram, rgb + 2, g.b);
    ring(rdram, ctx, p, 70.0f + draw_unit(rdram, ctx) * 70.0f, count, sd::stomp_debris_kind, tag, rgb);
    fn::rumble_at_position(rdram, ctx, ptr(point), 500.0f, 5000.0f, 0.0002f, 12u, 15u, tag, group);
}

RECOMP_FUNC void char_floor_ring_burst(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    const uint32_t tag = U32(ctx->r5) & 0xFF;
    if (c == 0) return;
    StackFrame frame(rdram, ctx, floor_contact::size);
    const vaddr contact = frame.at(0);
    for (uint32_t i = 0; i < floor_contact::size; i += 4) write_u32(rdram, contact + i, 0);
    // Without a floor under the character neither ring is spawned and no random number is drawn.
    if (foot_floor_search(rdram, ctx, c + 0x14, c, contact, 1000.0f, read_f32(rdram, sd::landing_depth)) == 0) return;
    const Vec3 at_c = read_vec3(rdram, c + 0x14);
    const Vec3 p{at_c.x, read_f32(rdram, contact), at_c.z};
    // The first ring gets 35 to 50 spawns and the second 30 to 50, both at the character's x and z
    // but at the height of the floor.
    ring(rdram, ctx, p, 251.0f, 35 + (draw_u32(rdram, ctx) & 15), sd::dust_ring_kind, tag);
    ring(rdram, ctx, p, 290.0f, 30 + draw_u32(rdram, ctx) % 21, sd::debris_ring_kind, tag);
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(char_stomp_effect, 0x150CBF80, 0),
    GAME_FUNC(stomp_dust_sprite_update, 0x150CC638, 0),
    GAME_FUNC(char_floor_ring_burst, 0x150CDBB0, 0),
};
} // namespace

extern const FunctionTable stomp_burst_functions = functions;

} // namespace game
