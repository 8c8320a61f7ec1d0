/*
 * Makes dust puffs in two ways: an emitter that trails them from a character's two feet, and a
 * callback that builds one puff from its arguments. Both fill an effect template with fill_puff,
 * add position, velocity and flags, and let make_puff create the effect and leave a damping factor
 * in its tail, which dust_puff_damp_hook reads to slow the puff. The emitter carries a fractional
 * count of puffs owed from one update to the next. A second callback spawns debris chunks and does
 * not use the puff template.
 */
#include "game/spray_effects/foot_dust_puffs.h"

#include "game/behaviours/common/random.h"
#include "game/characters/character_record.h"
#include "game/frame.h"
#include "game/gfx/matrix.h"
#include "game/behaviours/common/angles.h"
#include "game/behaviours/common/handler_objects.h"
#include "game/behaviours/common/joints.h"
#include "game/debris_effects/debris.h"
#include "game/effects/template_effects.h"
#include "game/modes/object_lists.h"
#include "game/modes/object_messages.h"

namespace game {

namespace {

namespace fe = foot_dust_emitter;
namespace fd = foot_dust_puff_data;
namespace cr = character_record;

constexpr vaddr frame_time = 0x800BE9A4, frame_ticks = 0x800BE9E4;
// Each is the end of the last field used in its object, so one in_ram test covers the fields
// before they are touched.
constexpr uint32_t emitter_end = fe::owed.offset + 4, effect_end = fd::tail + 4;

float k(uint8_t* rdram, vaddr at) { return read_f32(rdram, at); }

// What differs between the two kinds of dust puff.
struct Dust {
    // life_range plays no part when life_masked is set. Ring puffs get 25 plus the low four bits
    // of the draw, 25 to 40; foot puffs get 30 to 69 by remainder.
    int32_t life_base, life_range;
    bool life_masked;  // AND 15 in place of a remainder
    int16_t ramps[3];
    // Addresses of game-data words, read anew for each puff. The word at value is copied bit for
    // bit into the template, and the one at damping goes into the effect's tail.
    vaddr value, damping;
    float size_base, size_range;
    uint8_t hook;
};
constexpr Dust foot_puff{30, 40, false, {30, 8, 50}, fd::dust, fd::dust + 4, 199.0f, 104.0f, fd::dust_hook};
constexpr Dust ring_puff{25, 0, true, {15, 17, 25}, fd::ring + 8, fd::ring + 12, 101.0f, 202.0f, fd::ring_hook};

// The template's fixed part and its three draws: lifetime, alpha, size.
void fill_puff(uint8_t* rdram, recomp_context* ctx, vaddr t, const Dust& d) {
    // Wipes the whole template, so position, velocity and flags have to be written after this
    // call. It also lets one template serve puff after puff without carrying anything over.
    for (uint32_t i = 0; i < effect_template::size; i += 4) write_u32(rdram, t + i, 0);
    write_u32(rdram, t + 0x00, 0x00200005);
    write_u16(rdram, t + 0x08, 0xE03);
    const uint32_t life = draw_u32(rdram, ctx);
    write_u16(rdram, t + 0x0A, static_cast<uint16_t>(d.life_masked ? d.life_base + static_cast<int32_t>(life & 15)
                                                                   : value_in_range(life, d.life_base, d.life_range)));
    // Seven bytes for 0x14 to 0x1A; the drawn alpha follows directly at 0x1B.
    constexpr uint8_t colours[] = {64, 11, 106, 255, 176, 160, 42};
    for (uint32_t i = 0; i < sizeof colours; i++) write_u8(rdram, t + 0x14 + i, colours[i]);
    write_u8(rdram, t + 0x1B, static_cast<uint8_t>(draw_range(rdram, ctx, 100, 155)));
    write_u8(rdram, t + 0x1C, 255);
    write_u8(rdram, t + 0x1D, 41);
    for (uint32_t i = 0; i < 3; i++) write_u16(rdram, t + 0x1E + 2 * i, static_cast<uint16_t>(d.ramps[i]));
    write_u32(rdram, t + 0x24, read_u32(rdram, d.value));
    const float size = d.size_base + d.size_range * draw_unit(rdram, ctx);
    write_f32(rdram, t + 0x28, size);
    write_f32(rdram, t + 0x2C, size);
    write_u8(rdram, t + 0x60, 3);
    write_u8(rdram, t + 0x61, 3);
    write_u8(rdram, t + 0x62, d.hook);
    write_u8(rdram, t + 0x63, 0xFF);
}

// The flags: 0xE05 with 0x40 and 0x80 each on a coin flip of its own.
void coin_flags(uint8_t* rdram, recomp_context* ctx, vaddr t) {
    uint32_t flags = 0xE05;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x40;
    if (draw_u32(rdram, ctx) & 1) flags |= 0x80;
    write_u32(rdram, t + 0x58, flags);
}

void make_puff(uint8_t* rdram, recomp_context* ctx, vaddr t, const Dust& d, uint32_t tag, uint32_t group) {
    const vaddr e = U32(fn::effect_from_template_std(rdram, ctx, ptr(t), 1u, 4u, tag, group));
    // The factory call above asks for 4 tail bytes, and the damping factor fills them. If no
    // effect was made, the puff is dropped silently.
    if (in_ram(e, effect_end)) write_u32(rdram, e + fd::tail, read_u32(rdram, d.damping));
}

} // namespace

RECOMP_FUNC void foot_dust_spawn(uint8_t* rdram, recomp_context* ctx) {
    const vaddr c = U32(ctx->r4);
    if (!in_ram(c, character_record::size)) return;
    const vaddr e = U32(fn::spawn_simple_object_nq(rdram, ctx, 60u, 0xFFFFFFFFu, uint32_t{fe::update}, 1u,
                                                   uint32_t{fe::kind}, fe::payload_size, 255u, 1u));
    if (!in_ram(e, emitter_end)) return;
    store(rdram, e, fe::character, c);
    // The full word is cleared first, so bytes that the id store does not cover are 0.
    write_u32(rdram, e + fe::character_id.offset, 0);
    store(rdram, e, fe::character_id, load(rdram, c, cr::id));
    store(rdram, e, fe::owed, 0.0f);
}

RECOMP_FUNC void foot_dust_update(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    if (!in_ram(e, emitter_end)) return;
    const vaddr c = load(rdram, e, fe::character);
    // The owed count grows by a random rate times the frame time. It is stored before the early
    // return, so small amounts add up over several updates.
    float owed = load(rdram, e, fe::owed) +
                 (k(rdram, fd::rate) + 342.0f * draw_unit(rdram, ctx)) * k(rdram, fd::rate + 4) * read_f32(rdram, frame_time);
    store(rdram, e, fe::owed, owed);
    if (owed <= 1.0f) return;
    const vaddr joints = in_ram(c, character_record::size) ? load(rdram, c, cr::joints) : 0;
    // Without usable joints a puff has no place to start, so whole puffs are discarded and the
    // fraction kept: 3.5 becomes 0.5. Left in the count, they would come out in one burst once the
    // joints are back. 32 is the higher of the two matrix indices used below.
    if (joints == 0 || !in_ram(joints + character_record::joint_matrix_size * 32, character_record::joint_matrix_size)) {
        while (owed > 1.0f) owed -= 1.0f;
        store(rdram, e, fe::owed, owed);
        return;
    }
    StackFrame frame(rdram, ctx, 0xB0);
    const vaddr t = frame.at(0x18), a = frame.at(0x88), b = frame.at(0x94), dx = frame.at(0xA0), dz = frame.at(0xA4);
    // Both foot points are worked out once, before the loop; each puff then picks one of them by a
    // coin flip.
    fn::joint_point_to_world(rdram, ctx, ptr(fd::foot_a), into(a), ptr(joints + character_record::joint_matrix_size * 32));
    fn::joint_point_to_world(rdram, ctx, ptr(fd::foot_b), into(b), ptr(joints + character_record::joint_matrix_size * 25));
    const uint32_t tag = read_u8(rdram, e + 0x0C), group = read_u8(rdram, e + 0x01);
    while (owed > 1.0f) {
        fill_puff(rdram, ctx, t, foot_puff);
        const Vec3 foot = read_vec3(rdram, (draw_u32(rdram, ctx) & 1) ? a : b);
        // The yaw's high byte plus a quarter turn, spread by -49 to 50. For a yaw byte of 64 the
        // centre is 128 and the result runs from 79 to 178; the mask wraps larger sums back into 0
        // to 255.
        const uint32_t angle = U32((load(rdram, c, cr::yaw) >> 8) + 64 + static_cast<int32_t>(draw_u32(rdram, ctx) % 100) - 49) & 0xFF;
        fn::polar_to_xz(rdram, ctx, angle, 36.0f, into(dx), into(dz));
        write_vec3(rdram, t + 0x30, {foot.x + read_f32(rdram, dx), foot.y, foot.z + read_f32(rdram, dz)});
        const float speed = (k(rdram, fd::dust + 8) * draw_unit(rdram, ctx) + k(rdram, fd::dust + 12)) * k(rdram, fd::dust + 16);
        // dx and dz are used a second time, so the offset has to be in the template before this
        // call. The angle is the same for both, so the puff moves along the line from the foot to
        // its starting point.
        fn::polar_to_xz(rdram, ctx, angle, speed, into(dx), into(dz));
        write_vec3(rdram, t + 0x48, {read_f32(rdram, dx), 0.0f, read_f32(rdram, dz)});
        coin_flags(rdram, ctx, t);
        make_puff(rdram, ctx, t, foot_puff, tag, group);
        owed -= 1.0f;
    }
    // The loop works on the local count, so what is left, 1.0 or less, has to be stored for the
    // next update.
    store(rdram, e, fe::owed, owed);
}

RECOMP_FUNC void foot_dust_message(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4), data = U32(ctx->r5);
    const uint32_t msg = U32(ctx->r6) & 0xFF;
    if (!in_ram(e, emitter_end) || !in_ram(data, 12)) return;
    // The emitter reads the notice itself; it does not hand it to the shared
    // owner-message routine.
    follow_owner_notice(rdram, ctx, e, data, msg, e + fe::character.offset, e + fe::character_id.offset);
}

RECOMP_FUNC void dust_puff_ring_callback(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p{arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4)};
    const uint32_t angle = arg_word(rdram, ctx, 8) & 0xFF, tag = arg_word(rdram, ctx, 14) & 0xFF;
    StackFrame frame(rdram, ctx, 0x90);
    const vaddr t = frame.at(0x18);
    fill_puff(rdram, ctx, t, ring_puff);
    write_vec3(rdram, t + 0x30, p);
    // The cast to signed comes before the subtraction, so the pitch is -20 to 0 and not a huge
    // unsigned number.
    const int32_t pitch = static_cast<int32_t>(draw_u32(rdram, ctx) % 21) - 20;
    const float speed = (k(rdram, fd::ring) * draw_unit(rdram, ctx) + 500.0f) * k(rdram, fd::ring + 4);
    fn::dir_from_angles(rdram, ctx, angle, U32(pitch), speed, into(t + 0x48));
    coin_flags(rdram, ctx, t);
    make_puff(rdram, ctx, t, ring_puff, tag, 1u);
    ctx->r2 = 1;
}

// Slows a puff's horizontal velocity and leaves the vertical part at 0x5C alone. r2 is 1 even for
// an effect that fails the range check.
RECOMP_FUNC void dust_puff_damp_hook(uint8_t* rdram, recomp_context* ctx) {
    const vaddr e = U32(ctx->r4);
    ctx->r2 = 1;
    if (!in_ram(e, effect_end)) return;
    const float factor = read_f32(rdram, e + fd::tail);
    float vx = read_f32(rdram, e + 0x58), vz = read_f32(rdram, e + 0x60);
    // One multiplication per elapsed tick ties the slowing to game time: a factor of 0.5 over 2
    // ticks turns 8 into 2, and 0 ticks change nothing.
    for (int32_t n = read_s32(rdram, frame_ticks); n > 0; n--) vx *= factor, vz *= factor;
    write_f32(rdram, e + 0x58, vx);
    write_f32(rdram, e + 0x60, vz);
}

RECOMP_FUNC void ring_chunk_callback(uint8_t* rdram, recomp_context* ctx) {
    const Vec3 p{arg_float(rdram, ctx, 2), arg_float(rdram, ctx, 3), arg_float(rdram, ctx, 4)};
    const uint32_t angle = arg_word(rdram, ctx, 8), bound = arg_word(rdram, ctx, 9);
    const uint32_t tag = arg_word(rdram, ctx, 14) & 0xFF;
    StackFrame frame(rdram, ctx, 0x98);
    const vaddr point = frame.at(0x70), velocity = frame.at(0x80);
    write_vec3(rdram, point, p);
    const float speed = draw_unit(rdram, ctx) * k(rdram, fd::chunk) + k(rdram, fd::chunk + 4);
    // Only the low 16 bits of bound count, read as a signed number: 0xFFFF becomes -1.
    fn::dir_from_angles(rdram, ctx, U32(static_cast<int16_t>(bound)), angle, speed, into(velocity));
    const int32_t life = draw_range(rdram, ctx, 31, 19), alpha = draw_range(rdram, ctx, 155, 100);
    const float size = draw_unit(rdram, ctx) * k(rdram, fd::chunk + 12) + k(rdram, fd::chunk + 16);
    // One random bit makes this 3 or 4 pieces.
    const uint32_t pieces = 3 + (draw_u32(rdram, ctx) & 1);
    fn::debris_chunk_spawn(rdram, ctx, ptr(point), ptr(velocity), read_f32(rdram, fd::chunk + 8), U32(life), U32(alpha), size,
                           pieces, 1u, 1.0f, 1.0f, 0u, 0u, nullptr, 16u, 15u, 0u, tag, 1u);
    ctx->r2 = 1;
}

namespace {
const GameFunction functions[] = {
    GAME_FUNC(dust_puff_ring_callback, 0x151AFC88, 540),
    GAME_FUNC(dust_puff_damp_hook, 0x151AFEA4, 428),
    GAME_FUNC(ring_chunk_callback, 0x151B0050, 360),
    GAME_FUNC(foot_dust_spawn, 0x151B1AB0, 132),
    GAME_FUNC(foot_dust_update, 0x151B1B34, 1144),
    GAME_FUNC(foot_dust_message, 0x151B1FAC, 180),
};
} // namespace

extern const FunctionTable foot_dust_puff_functions = functions;

} // namespace game
